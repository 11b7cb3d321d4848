// Index files of a Zov store: a header record (version 1, byte-order
// marker 1) and one 256-byte copy of every trace header, in this machine's
// byte order, written in batches of 16,384 records.

#include <cerrno>
#include <cstring>
#include <string>

#include "baselib/base/FS.h"
#include "baselib/base/ioFile.h"
#include "baselib/fs/FsConstants.h"
#include "framework/Project.h"
#include "stores/trace/Yfswrapper.h"
#include "stores/trace/Ytraceio.h"
#include "stores/trace/ZovDiskStore.h"
#include "stores/trace/ZovDiskStoreRecord.h"
#include "stores/trace/ZovIndexWriter.h"
#include "utility/Message.h"

// Rebuilds the index from scratch: record 1 is the header record and record k + 1 holds the 64
// header words of instance k in this machine's order, so n instances give n + 1 records of 256
// bytes; on success the new file becomes the store's open index.
void ZovDiskStore::generateIndexFile() {
  char const* const origin = "ZovDiskStore::generateIndexFile";
  int const fileFormat = myRecord->myFileFormat;
  // File format -2 marks a tape set, which is read only forward and cannot be revisited instance
  // by instance.
  if (fileFormat == -2) Message::fatal(origin, 0, "Cannot generate an index file for tapes!");
  if (myIndexFilename.getFilename().isEmpty()) myGenerateIndexFilename(myFilename, myIndexFilename);
  std::string const index = myIndexFilename.getFilename().c_str();
  std::string const data = myFilename.getFilename().c_str();
  // The old index is closed and released before it is removed, so a longer old file leaves no
  // tail: three instances always give exactly four records.
  if (!myIndexFile.isEmpty() && myIndexFile->isGood()) myIndexFile->close();
  myIndexFile = hHandle<FS::iFile>();
  FS::rm(1, myIndexFilename);
  FS::ioFile file = FS::create(myIndexFilename, Fs::FS_DISK | Fs::FS_NOHEADER, Fs::FS_STATUS, HEADER_LENGTHB, 0, 0);
  if (!file.isGood()) {
    Message::error(origin, 0, "Failed to create the index file '%s'!", index.c_str());
    return;
  }
  // Records are numbered from 1; a write counts only when every byte went out and the file is
  // still good.
  auto put = [&file](long long record, void const* bytes, int count) {
    return file.write(record, bytes, count, Fs::FS_SYNC) == count && file.isGood();
  };
  // Both words are written as native 1s; myAdoptIndex takes a second word other than 1 to mean an
  // index in the other byte order.
  unsigned char header[HEADER_LENGTHB] = {};
  int32_t const one = 1;
  std::memcpy(header, &one, 4);
  std::memcpy(header + 4, &one, 4);
  if (!put(1, header, HEADER_LENGTHB)) {
    file.close();
    Message::fatal(origin, 0, "Failed to write header record to index file '%s'!", index.c_str());
  }
  // The writer hands out slots and writes them in batches through put; a failed batch closes the
  // file before the fatal report.
  ZovIndexWriter writer(put);
  auto refuseBatch = [&]() {
    file.close();
    Message::fatal(origin, 0, "Failed to write record %d to index file '%s'!",
                   static_cast<int>(writer.batchRecord()), index.c_str());
  };
  unsigned int const n = getNInstances();
  for (unsigned int k = 1; k <= n; ++k) {
    unsigned char* slot = writer.nextSlot();
    if (fileFormat == -1) {
      // Tape images: the first 256 bytes of the trace's record, at its 64-bit position.
      uint64_t const position = myGetBytePositionOfInstance(k);
      bool const placed = ZOVFSlseek(myUnit, static_cast<int64_t>(position), 0) == 0;
      int32_t const got = placed ? ZOVFSread(myUnit, slot, HEADER_LENGTHB) : -1;
      if (got != HEADER_LENGTHB) {
        int const error = errno;
        file.close();
        Message::fatal(origin, 0, "Failed to read %d bytes from the file '%s' ... status %d:%s!", HEADER_LENGTHB,
                       data.c_str(), error, std::strerror(error));
      }
      // Slots are byte-reversed when the data is, so the index is native whatever the data's order
      // and myIndexByteSwap can be cleared below.
      if (myByteSwap) myByteReverseWords(slot, HEADER_LENGTHW);
    } else {
      int32_t status = 0;
      int32_t words[HEADER_LENGTHW];
      // Yreadtr returns -4 on success; the words are those the trace-file layer's read delivers,
      // the same words the store reads without an index.
      if (Yreadtr(&status, myUnit, words, HEADER_LENGTHW, static_cast<int32_t>(k)) != -4) {
        file.close();
        Message::fatal(origin, 0, "Failed to read the instance %s from the file '%s' ... status %d!",
                       std::to_string(k).c_str(), data.c_str(), status);
      }
      std::memcpy(slot, words, HEADER_LENGTHB);
    }
    if (!writer.writeIfFull()) refuseBatch();
  }
  // writeRest writes the last partial batch; with no instances the file holds only the header
  // record.
  if (!writer.writeRest()) refuseBatch();
  myIndexByteSwap = false;
  myIndexFile = new FS::iFile(file);
}

void ZovDiskStore::generateIndexFile(hHandle<Project> project, hFilename const& file) {
  // The destructor alone would leave the data file open, so the Closer closes the store even when
  // generation throws.
  ZovDiskStore store(project);
  store.open(file);
  // The temporary store closes what it opened: the data file and the index.
  struct Closer {
    ZovDiskStore& s;
    ~Closer() { s.close(); }
  } closer{store};
  store.generateIndexFile();
}
