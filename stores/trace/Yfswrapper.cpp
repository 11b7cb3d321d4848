#include "stores/trace/Yfswrapper.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDirectory.h"
#include "baselib/fs/FsEntries.h"
#include "utility/UtlExcept.h"

using namespace Fs;

namespace {

int32_t const baseOption = FS_C | FS_STATUS | FS_BYPASS;

// Runs a file-system call that may fail the call outright (a handle that is
// no ident): the file system has reported it; the caller gets -1.
template <class F>
int32_t orFailure(F f) {
  try {
    return f();
  } catch (UtlExcept const&) {
    return -1;
  }
}

// One FS_read at the current position: the bytes read, 0 at the end, -1.
int32_t readSome(int32_t handle, void* buffer, int32_t count) {
  int32_t done = -1, status = 0;
  FS_read(handle, 0, buffer, count, &done, FS_SYNC, &status);
  if (done == -3) return 0;
  return done < -1 ? -1 : done;
}

// A 64-bit property of the handle (one item, or the low and high words of
// two); false when the file system answers none.
bool property(int32_t handle, int32_t about, int64_t& value) {
  int32_t list = fs_getinfo_(" ", &handle, &about, 1);
  if (list == 0) return false;
  int32_t const n = ir_n_(&list);
  int32_t const low = n >= 1 ? ir_geti_(&list) : -1;
  value = n >= 2 ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(ir_geti_(&list))) << 32) |
                                        static_cast<uint32_t>(low))
                 : low;
  ss_remove_(&list);
  return n >= 1 && value >= 0;
}

// Moves to the 0-based offset. The one place where offsets become the file
// system's 1-based positions (its position query answers the 0-based offset
// of the descriptor, its setter takes the position); both words are passed.
bool moveTo(int32_t handle, int64_t offset) {
  uint64_t const position = static_cast<uint64_t>(offset) + 1;
  int32_t list = IR_new(9);
  int32_t low = static_cast<int32_t>(static_cast<uint32_t>(position));
  int32_t high = static_cast<int32_t>(static_cast<uint32_t>(position >> 32));
  ir_puti_(&list, &low);
  ir_puti_(&list, &high);
  int32_t about = FS_POSITION, status = 0;
  fs_setinfo_(" ", &handle, &about, &list, &status, 1);
  ss_remove_(&list);
  return status == FS_SUCCESS;
}

}  // namespace

extern "C" {

int32_t ZOVFSopen2(char const* name, int32_t flags) {
  int32_t option = baseOption;
  if ((flags & 3) == 0)
    option |= FS_READONLY;
  else if ((flags & O_CREAT) != 0)
    option |= FS_CREATE;
  // FS_open writes back a name it chooses ("????"), so it gets a copy of 129 bytes at least.
  size_t const length = std::strlen(name);
  std::vector<char> copy(std::max(length + 1, size_t(129)), '\0');
  std::memcpy(copy.data(), name, length);
  int32_t handle = 0, status = 0;
  return orFailure([&] {
    FS_open(option, copy.data(), 0, 0, &handle, &status);
    return status == FS_SUCCESS ? handle : -1;
  });
}

int32_t ZOVFSopen3(char const* name, int32_t flags, int32_t) { return ZOVFSopen2(name, flags); }

int32_t ZOVFSread(int32_t handle, void* buffer, int32_t count) {
  if (count <= 0) return count == 0 ? 0 : -1;
  return orFailure([&] {
    // The file system zero-fills the rest of the last 32-bit word it reads
    // into; the ragged end of a count that is no whole number of words is
    // therefore read into a word of its own, so the fill stays off the
    // caller's memory past count.
    int32_t const whole = count & ~3, tail = count - whole;
    int32_t got = 0;
    if (whole > 0) {
      got = readSome(handle, buffer, whole);
      if (got < whole || tail == 0) return got;
    }
    unsigned char word[4];
    int32_t const more = readSome(handle, word, tail);
    if (more <= 0) return got > 0 ? got : more;
    std::memcpy(static_cast<unsigned char*>(buffer) + got, word, static_cast<size_t>(more));
    return got + more;
  });
}

int32_t ZOVFSwrite(int32_t handle, void const* buffer, int32_t count) {
  if (count <= 0) return count == 0 ? 0 : -1;
  return orFailure([&] {
    int32_t done = 0, status = 0;
    FS_write(handle, 0, buffer, count, &done, FS_SYNC, &status);
    return status == FS_SUCCESS || done > 0 ? done : -1;
  });
}

int32_t ZOVFSlseek(int32_t handle, int64_t offset, int32_t whence) {
  return orFailure([&] {
    int64_t base = 0;
    if (whence == 1 && !property(handle, FS_POSITION, base)) return -1;
    if (whence == 2 && !property(handle, FS_SIZE, base)) return -1;
    if (offset > INT64_MAX - base) return -1;
    int64_t const target = base + offset;
    if (target < 0 || target == INT64_MAX) return -1;  // the 1-based position must fit too
    return moveTo(handle, target) ? 0 : -1;
  });
}

int32_t ZOVFSclose(int32_t handle) {
  return orFailure([&] {
    int32_t status = 0;
    FS_close(handle, FS_KEEP, &status);
    return status == FS_SUCCESS ? 0 : -1;
  });
}

int32_t ZOVFSfstat(int32_t handle, struct stat* record) {
  return orFailure([&] {
    int32_t words[11] = {}, status = 0;
    FS_fstat(handle, words, &status);
    if (status != FS_SUCCESS) return -1;
    std::memset(record, 0, sizeof *record);
    // Word 6 holds the size's low 32 bits, word 10 its high ones.
    record->st_size = static_cast<off_t>((static_cast<uint64_t>(static_cast<uint32_t>(words[10])) << 32) |
                                         static_cast<uint32_t>(words[6]));
    return 0;
  });
}
}
