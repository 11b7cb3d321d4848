#ifndef STORES_TRACE_TESTING_TAPETESTSUPPORT_H
#define STORES_TRACE_TESTING_TAPETESTSUPPORT_H

// Test support for the tape-set reader (included by tests only): tape images
// written as variable-length-record files with the file system's own
// writer, and a scripted stand-in for the file-system calls of the reader.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "stores/trace/TapeSetReader.h"
#include "utility/Message.h"

namespace tapetest {

// One block of a tape image, or a tape mark.
struct TapeBlock {
  std::string bytes;
  bool mark = false;
};

inline TapeBlock block(std::string bytes) { return {std::move(bytes), false}; }
inline TapeBlock mark() { return {"", true}; }
// n bytes, byte k being (first + k) % 251.
inline std::string pattern(int n, int first = 0) {
  std::string bytes(static_cast<size_t>(n), '\0');
  for (int k = 0; k < n; ++k) bytes[static_cast<size_t>(k)] = static_cast<char>((first + k) % 251);
  return bytes;
}
// A label block: the text padded with blanks to the length.
inline std::string label(std::string const& text, int length = 80) {
  return text + std::string(static_cast<size_t>(length) - text.size(), ' ');
}

// Writes the blocks as a new variable-length-record file; false when the
// file system refused one of its calls.
inline bool writeTapeImage(std::string const& path, std::vector<TapeBlock> const& blocks) {
  using namespace Fs;
  std::vector<char> name(path.begin(), path.end());
  name.resize(name.size() + 129, '\0');
  int32_t ident = 0, status = 0;
  FS_open(FS_VLR | FS_CREATE | FS_STATUS, name.data(), 0, 0, &ident, &status);
  if (status != FS_SUCCESS) return false;
  bool good = true;
  for (TapeBlock const& b : blocks) {
    int32_t done = 0;
    FS_write(ident, 0, b.bytes.data(), static_cast<int32_t>(b.bytes.size()), &done, FS_SYNC, &status);
    good = good && status == FS_SUCCESS;
    if (b.mark) {
      int32_t format = 1, list = ir_new_(&format), value = FS_ENDFILE, about = FS_LASTSTATUS;
      ir_puti_(&list, &value);
      fs_setinfo_(" ", &ident, &about, &list, &status, 1);
      ss_remove_(&list);
      good = good && status == FS_SUCCESS;
    }
  }
  FS_close(ident, 0, &status);
  return good && status == FS_SUCCESS;
}

// The file-system calls of a reader, answered from a script: opens give
// idents 1, 2, ... with status 1 unless openStatuses holds one; reads take
// the next block of the open ident's tape (tapes[ident - 1]), a block
// given with a status answering that status with no bytes; closes answer
// closeStatus. Every call is logged; terminate logs and raises.
class ScriptedFileSystem : public TapeSetReader::FileSystem {
 public:
  struct Answer {
    std::string bytes;
    int32_t status = 1;
  };
  static Answer data(std::string bytes) { return {std::move(bytes), 1}; }
  static Answer status(int32_t status) { return {"", status}; }

  void open(int32_t option, hString const& name, int32_t& ident, int32_t& status) override {
    log.push_back("open " + hex(option) + " " + name.c_str());
    ident = ++opened;
    status = 1;
    if (!openStatuses.empty()) {
      status = openStatuses.front();
      openStatuses.pop_front();
      if (status != 1) ident = 0;
    }
  }

  void read(int32_t ident, void* buffer, int32_t count, int32_t& done, int32_t& status) override {
    log.push_back("read " + std::to_string(ident));
    std::deque<Answer>* tape = ident >= 1 && ident <= static_cast<int32_t>(tapes.size()) ? &tapes[ident - 1] : nullptr;
    if (tape == nullptr || tape->empty()) {  // past the script: the end of the volume
      done = -3;
      status = Fs::FS_ENDVOLUME;
      return;
    }
    Answer a = tape->front();
    tape->pop_front();
    done = a.status == 1 ? static_cast<int32_t>(a.bytes.size()) : -1;
    if (done > count) done = count;
    if (done > 0) std::memcpy(buffer, a.bytes.data(), static_cast<size_t>(done));
    status = a.status;
  }

  void close(int32_t ident, int32_t& status) override {
    log.push_back("close " + std::to_string(ident));
    status = closeStatus;
  }

  [[noreturn]] void terminate(int32_t ident) override {
    log.push_back("terminate " + std::to_string(ident));
    Message::fatal("ScriptedFileSystem::terminate", 0, "ident %d", ident);
  }

  static std::string hex(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
  }

  std::vector<std::deque<Answer>> tapes;
  std::deque<int32_t> openStatuses;
  int32_t closeStatus = 1;
  int32_t opened = 0;
  std::vector<std::string> log;
};

}  // namespace tapetest

#endif
