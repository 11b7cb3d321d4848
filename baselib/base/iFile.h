#ifndef BASELIB_BASE_IFILE_H
#define BASELIB_BASE_IFILE_H

#include <cstdint>
#include <string>

#include "baselib/base/FsTypes.h"
#include "utility/hDate.h"
#include "utility/hFilename.h"
#include "utility/hString.h"

namespace FS {

// A handle on one open file of the base library's file system (its ident),
// read side: the last status of the file system and the last error text,
// so that a store can open, read and close a file without speaking status
// words. The FS:: functions of FS.h make handles; copies share the open file,
// and destroying a handle never closes it.
//
// The uncleared-error rule: a handle is good while its ident is not 0 and
// its last status is exactly 1. Every operation that talks to the file
// system first checks the handle and, when it is not good, raises a fatal
// report (origin the operation, "File-:<name> Last error (<status names>)
// has not been cleared. <error text>"). An operation that fails keeps the
// status and the error text and returns FS::failed (-989); a caller that
// accepts a failure calls clear before the next operation.
//
//   FS::iFile in = FS::open(name, Fs::FS_C, Fs::FS_STATUS, 0);
//   if (!in.isGood()) in.terminate();
//   long long n = in.read(1, buffer, in.getNRecords(), Fs::FS_SYNC);
class iFile {
 public:
  // No file: ident 0, status 1, file type 1.
  iFile();
  // A handle on an ident the file system opened under that name.
  iFile(hFilename const& name, int32_t ident, FileType type, int32_t status);
  iFile(iFile const&) = default;
  iFile& operator=(iFile const&) = default;
  virtual ~iFile();

  // The ident is not 0 and the last status is exactly 1.
  bool isGood() const;
  // Raises the uncleared-error report (origin "iFile::terminate").
  [[noreturn]] void terminate() const;
  // Removes the bits of mask from the status (1 when nothing is left); the remaining bits, 0 when good.
  int clear(int mask);
  // Every operation traces to standard output while verbose mode is on.
  void setVerboseMode();
  void clearVerboseMode();

  // The record length in bytes (0 for a byte-stream file).
  int getRecordLength() const;
  // Records of the file (bytes of a byte-stream file), 64-bit.
  long long getNRecords() const;
  // The current record (byte offset of a byte-stream file), 64-bit.
  long long getPosition() const;
  // Does nothing: positions are given to read and write.
  void setPosition(long long position);
  // Switches the file system's byte swapping off (only directly after the open): 1 or FS::failed.
  int setNoByteSwapping();
  // Keeps the file's volumes open: 1 or FS::failed.
  int setKeepOpenMode();
  // Takes and releases the lock of a disk file: 1 or FS::failed.
  int lock();
  int unlock();
  // The user name of the file's owner; its numeric id when the id has no
  // user; "unknown" when the file cannot be looked at.
  hString getOwner() const;
  // The file's modification time (local); the current time when it cannot be looked at.
  hDate getCreatedDate() const;
  // count bytes at offset (a multiple of 4) of every record first .. last,
  // packed into the buffer: the bytes read or FS::failed.
  int partialRead(int offset, int count, long long firstRecord, long long lastRecord, void* buffer);
  // count bytes from the record on (a byte-stream file: the byte position + 1;
  // 0 the current position) into a buffer of exactly count bytes: the bytes
  // read (fewer at the end of the file) or FS::failed.
  long long read(long long record, void* buffer, long long count, int options);
  // Closes the file; the status of the close stays, the ident stays in the handle.
  void close();

 protected:
  // The uncleared-error rule under the operation's name.
  void check(char const* origin) const;
  // Records a failure of the operation: the error text; FS::failed.
  int fail(hString const& text) const;
  // An item list answer of fs_getinfo_ for the about code, as a 64-bit value
  // (one integer sign-extended, or low and high words); 0 without a list.
  long long infoValue(int about) const;
  // Reads count bytes of the byte range at offset over fixed-length records
  // (origin names the handle class in the lines printed on short parts).
  long long byteRangeRead(char const* origin, long long offset, void* buffer, long long count);
  // count bytes at byte offset of one record into the buffer, whatever the
  // alignment: the bytes placed, or FS::failed.
  long long recordSlice(long long record, int recordLength, int offset, int count, void* buffer);
  // Sets the byte position of a byte-stream file beyond 32 bits (a list of
  // its low and high words, about FS_POSITION); the status stays in the handle.
  void seekTo(long long record);
  // One read of the file system into a buffer of exactly count bytes.
  int32_t readExact(int32_t record, void* buffer, int32_t count, int32_t options);
  // The file's status words (FS_lstat of the name without its host): false when it cannot be looked at.
  bool lookAt(int32_t* array) const;
  // A line of the verbose trace or of a short part on standard output.
  static void say(std::string const& line);
  // fs_setinfo_ about the code with no list under the operation's name: 1 or FS::failed.
  int setFlag(char const* origin, int32_t about);
  // The status of a lock call under the operation's name: 1 or FS::failed.
  int locked(char const* origin, int32_t status);

  int32_t myIdent;
  mutable int32_t myStatus;
  bool myVerbose;
  mutable hString myError;
  FileType myFileType;
  hFilename myFile;
};

}  // namespace FS

#endif
