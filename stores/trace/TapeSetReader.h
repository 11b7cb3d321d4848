#ifndef STORES_TRACE_TAPESETREADER_H
#define STORES_TRACE_TAPESETREADER_H

#include <cstdint>
#include <list>
#include <memory>

#include "utility/hString.h"

// Reads a set of tapes, or of variable-length-record image files (names
// holding ".vlr"), as one continuous byte stream: they are opened one after
// the other through the file system, read a block at a time into one buffer
// of 1,000,000 bytes, and served by reads and skips of any length across
// block and tape boundaries. At the start of every tape, "VOL" and "HDR"
// label blocks and an initial number of bytes are passed over; tape marks
// and empty blocks are passed over everywhere. A name that is a drive-type
// word ("F3490", "FLTO2", ... in any case) is not opened: it sets the drive
// bits for the tapes named after it. Opening a tape prints "Open tape: '<name>'"
// or "Open vlr:<name>" to standard output.
//
//   std::list<hString> names = {"line7a.vlr", "line7b.vlr"};
//   TapeSetReader tapes(names);
//   tapes.setInitialSkip(30);
//   while (tapes.read(record, 4000)) ...
//
// Failures of the file system are reported through its last resort and
// raised (UtlExcept) as the failure of the call at hand; so are ten empty
// blocks in a row and a backward skip past the start of the buffer. One
// thread at a time.
class TapeSetReader {
 public:
  // The file-system calls the reader makes; tests replace them.
  class FileSystem {
   public:
    virtual ~FileSystem() = default;
    // FS_open of the name with the option word.
    virtual void open(int32_t option, hString const& name, int32_t& ident, int32_t& status);
    // FS_read of the next block (record 0, FS_SYNC).
    virtual void read(int32_t ident, void* buffer, int32_t count, int32_t& done, int32_t& status);
    // FS_close without options.
    virtual void close(int32_t ident, int32_t& status);
    // Reports the ident's failure (0: the last open's) and raises it.
    [[noreturn]] virtual void terminate(int32_t ident);
  };

  // Bytes of the block buffer.
  static const int32_t BUFFER_SIZE = 1000000;

  // Copies the names and allocates the buffer; nothing is opened yet. The
  // drive bits start as those of "F3590".
  explicit TapeSetReader(std::list<hString> const& names);
  // The same, making its calls through fileSystem, which must outlive it.
  TapeSetReader(std::list<hString> const& names, FileSystem& fileSystem);
  // Closes the open tape (a failure to close is reported, not raised).
  virtual ~TapeSetReader();
  TapeSetReader(TapeSetReader const&) = delete;
  TapeSetReader& operator=(TapeSetReader const&) = delete;

  // Whether a tape of the set is open.
  virtual bool isOpen() const;
  // Copies the next n bytes to destination, opening tapes as needed; false
  // when the set ended first (the bytes there were are delivered).
  virtual bool read(void* destination, uint32_t n);
  // Passes over the next n bytes (n >= 0; false when the set ended first),
  // or moves back by -n bytes inside the block last read (fatal beyond its start).
  virtual bool skip(int32_t n);
  // Closes the open tape and drops what is left of its block; the next read
  // opens the next name.
  virtual void close();

  // Bytes to pass over at the start of every tape opened from now on, and
  // of the open one while nothing of it has been delivered.
  void setInitialSkip(uint32_t bytes);

 private:
  bool myReadNext();
  bool myOpenNext();
  void myClose();

  std::list<hString> myNames;
  std::list<hString>::const_iterator myNextName;
  std::unique_ptr<unsigned char[]> myBuffer;
  FileSystem& myFileSystem;
  hString myTapeName;  // of the open tape
  int32_t myIdent = 0;
  int32_t myBytesInBuffer = 0;
  int32_t myPosition = 0;
  uint32_t myInitialSkip = 0;
  bool myAtStart = false;
  uint32_t myDeviceBits = 0x40000000;
};

#endif
