#ifndef STANDINS_TAPE_TAPEMEDIUM_H
#define STANDINS_TAPE_TAPEMEDIUM_H

#include <cstdint>
#include <string>
#include <vector>

// The medium of the stand-in tape drive, kept in one file so that it
// survives a close, a reopen and other processes: the recorded blocks and
// tape marks, the position, the capacity, the drive's condition and the
// errors scripted for its next calls. The file is text: one setting or
// entry a line, block data in hexadecimal.
struct TapeMedium {
  // One recorded entry: a block of data, or a tape mark.
  struct Entry {
    bool mark = false;
    std::string data;
  };
  // An error scripted for a call: the call ("open", "openrw", "read",
  // "write", "mtget", "mtop" with the driver operation, as "mtop6"), the
  // error number, how many more times (-1 always) and the result the call
  // returns meanwhile (-1, or 0 for a read that moves nothing).
  struct Script {
    std::string call;
    int32_t error = 0;
    int32_t times = 1;
    int32_t result = -1;
  };

  std::vector<Entry> entries;
  int32_t position = 0;          // index of the next entry
  int32_t capacity = 1000000;    // entries before the end of the medium
  bool online = true;
  bool protect = false;          // write-protected
  bool reserveAccepted = true;   // reserve and release (101, 102) succeed
  bool tapeMarkSeen = false;     // the last operation met a tape mark
  bool endOfDataSeen = false;    // the last read met the end of the data (a 0-byte read)
  bool lastWasWrite = false;     // the last operation wrote a block (a close then writes a mark)
  int32_t residual = 0;          // driver residual of the last transfer
  int32_t oversizeError = 12;    // error of a block longer than the read (ENOMEM)
  std::vector<Script> scripts;

  // Reads the medium file; false when it is missing or unreadable.
  bool load(std::string const& path);
  // Writes it whole (through a temporary file and a rename).
  bool save(std::string const& path) const;

  // The driver's file and block number of the position.
  int32_t fileNumber() const;
  int32_t blockNumber() const;

  // A medium from a description, one item per entry: "*" a tape mark,
  // anything else a block of those bytes.
  static TapeMedium described(std::vector<std::string> const& items);
  // The entries as such a description ("*" for a mark), for assertions.
  std::vector<std::string> described() const;
};

#endif
