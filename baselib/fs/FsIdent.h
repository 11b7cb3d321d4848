#ifndef BASELIB_FS_FSIDENT_H
#define BASELIB_FS_FSIDENT_H

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// An ident: one open object of the file system (a Fortran unit, a stream
// file, a multi-volume disk file, a tape, a tape image or a variable-length-
// record file). Callers hold its id, the id of a 44-element structure of the
// 32-bit workspace defined under the file-system root; the ident's state and
// the type record of its object type live here, found by that id.
//
//   int32_t id = fs_newcmn_(&root.id);       // a prepared ident
//   FsIdent& ident = FsIdent::of(id);
//   ident.setError("File is corrupted.");   // the text fs_report_ prints

// A queued transfer of an asynchronous request chain.
struct FsRequest {
  int32_t kind = 0;    // 4 read, 5 write
  int32_t count = 0;   // bytes asked for
  int32_t done = 0;    // bytes moved
  int32_t status = 0;  // its status word
  int32_t state = 1;   // 1 complete, 2 in progress, 3 queued (or failed)
  void* buffer = nullptr;  // the caller's buffer
  int32_t record = 0;      // the caller's record number
};

// What every type record shares: the chain of asynchronous requests with its
// counters and the transfer modes the object allows.
struct FsTypeRecord {
  virtual ~FsTypeRecord();
  std::deque<FsRequest> requests;
  int32_t inProgress = 0;  // requests started and not complete
  int32_t finished = 0;    // requests complete and not yet waited for
  int32_t allowedModes = 0x2000;
};

// A stream file (FS_C) or a tape image read through one.
struct FsStreamRecord : FsTypeRecord {
  FILE* stream = nullptr;  // FS_filep's stream, made on first use
  int64_t position = 0;    // bytes moved since the open
  int64_t size = 0;        // size at the open, raised by writes
  int32_t lockState = 0;   // -1 while this process holds the file's lock
};

// A multi-volume (or no-header) disk file: the images of its headers and the
// state of its volumes, read cache and partial reads.
struct FsDiskRecord : FsTypeRecord {
  struct Volume {
    int32_t record[64] = {};  // the volume record image
    int32_t dv[64] = {};      // the DV header image
    bool hasDv = false;       // the DV header image is filled
    std::string name;
    int64_t position = 0;     // offset of its descriptor after the last transfer; -1 forces a seek
  };
  struct Kept {
    int32_t position = 0;  // 0: an empty slot
    int fd = -1;
  };
  struct CacheSlot {
    int32_t first = 0;  // 0 while empty
    int32_t last = 0;
    std::vector<char> buffer;
    int32_t bytes = 0;
  };

  std::vector<Volume> volumes;
  int32_t nextRecord = 1;
  int32_t afterEnd = 0;
  int32_t lockState = 0;
  int32_t header[64] = {};  // the MV header image
  int32_t transferMode = 0x2000;
  int currentFd = 0;
  int32_t currentVolume = 0;  // position from 1, 0 none
  int32_t accessMode = 4;     // 2 read-only, 4 read and write
  int32_t layout = 1;         // 1 multi-volume, 2 no header
  int32_t highestVolume = 0;
  bool zeroFill = false;
  int32_t recordsInHeader = 0;
  std::vector<CacheSlot> cache;
  int32_t cacheSize = 0;
  int32_t cacheCount = 0;
  int32_t nextVictim = 1;
  int64_t headerPosition = 0;
  int32_t headerTime = 0;
  int32_t writtenLowest = 0, writtenHighest = 0;
  bool headerDirty = false;
  bool keepVolumes = false;
  std::vector<Kept> kept;
  int32_t partialWords = 0;
  std::vector<int32_t> partial;  // the partial-read buffer, made on first use
  int32_t partialRecords = 0, partialFirst = 0, partialLast = 0;
  bool byteSwapped = false;
  bool readAhead = true;
  int32_t waitWord = 0;  // 2 while a routine waits for a signal, set to 1 by the SIGIO handler

  int32_t recordSize() const { return header[3]; }
  Volume* current() { return currentVolume >= 1 && currentVolume <= int32_t(volumes.size()) ? &volumes[currentVolume - 1] : nullptr; }
};

// A variable-length-record file: its header, its loaded index blocks and
// the end codes of its reads.
struct FsVlrRecord : FsTypeRecord {
  // An index block: its place and the records it describes, and its image
  // (the head and the entries) while it is in use; only the block in use and
  // the last block keep their images.
  struct Block {
    std::vector<int32_t> image;  // empty while not in use
    int64_t offset = 0;
    int32_t first = 0;  // the first record it describes
    int32_t count = 0;  // its entries
    bool dirty = false;  // an entry changed since it was read or written
  };
  int32_t header[128] = {};
  int64_t offset = 0;       // current offset of the descriptor (-1 forces a seek)
  int32_t nextRecord = 1;
  bool indexChanged = false;
  int32_t lastDone = 0;
  int32_t acceptOverrun = 0;
  int32_t fileMarks = 0;
  int32_t endOfData = 2;
  int32_t pendingCode = 0;
  int32_t blockSize = 16384;
  int32_t maxSize = 2000000000;
  bool written = false;
  std::vector<Block> blocks;
};

// Statistics of one ident (FS_STATISTICS, the statistics switch).
struct FsStatistics {
  int32_t structure = 0;
  double reads = 0, writes = 0, sequentialReads = 0, sequentialWrites = 0;
  double bytesRead = 0, bytesWritten = 0;
  int64_t lastRead = -1, lastWrite = -1;
};

class FsIdent {
 public:
  int32_t id = 0;
  int32_t type = 0;
  int32_t unit = -1;  // descriptor, or Fortran unit
  std::string name;
  int32_t failMode = -1;  // -1 report through the error facility, 0 status only
  int32_t option = 0;
  int32_t lastOp = 0, lastStatus = 0, lastFailOp = 0, lastFailStatus = 0;
  std::string errorText;
  bool scratch = false, create = false, deleteOnClose = false, readOnly = false;
  int background = -1;  // descriptor of background transfers
  bool bypass = false;
  bool remote = false;
  bool noByteSwap = false;
  bool byteSwapped = false;
  bool nearline = false;
  std::string nearlineHost;
  std::vector<std::string> nearlineDirs;
  std::unique_ptr<FsStatistics> statistics;
  std::unique_ptr<FsTypeRecord> object;

  // The ident of that id; fails the call when the id is no ident.
  static FsIdent& of(int32_t id);
  // The ident of that id, or null.
  static FsIdent* find(int32_t id);

  void setError(std::string const& text) { errorText = text.size() > 512 ? text.substr(0, 512) : text; }
  template <class Record>
  Record* record() {
    return dynamic_cast<Record*>(object.get());
  }
  FsStreamRecord* stream() { return record<FsStreamRecord>(); }
  FsDiskRecord* disk() { return record<FsDiskRecord>(); }
  FsVlrRecord* vlr() { return record<FsVlrRecord>(); }
};

extern "C" {
// A new ident structure under the parent (the root); with the root's
// statistics flag on it gets its statistics.
int32_t fs_newcmn_(int32_t* parent);
// Starts statistics for the ident.
void fs_newstats_(int32_t* ident);
// Checks that the ident is usable (-1 always is): a bad one fails the call
// ("Bad SS id. ident=", "Not an FS file id. ident=") under the routine's name.
void fs_chkid_(int32_t* ident, char const* routine, int32_t routineLength);
// Forgets the ident: takes it out of its table and removes its structure.
void fs_remid_(int32_t* ident);
// The option word of an open ident (FS_LOCK added for a locked disk file).
int32_t fs_option_(int32_t* ident);
// The unit (descriptor or Fortran unit) of an ident.
int32_t fs_gunit_(int32_t* ident);
}

namespace FsIdents {
// fs_chkid_ with a terminated routine name.
void check(int32_t ident, char const* routine);
// Removes an ident structure that was never filed.
void discard(int32_t ident);
}  // namespace FsIdents

// Files the prepared ident in the table of its type with the type record
// given (none for a null record); returns it and clears the caller's variable.
int32_t fs_newid_(int32_t& prepared, int32_t tableElement, std::unique_ptr<FsTypeRecord> record);

#endif
