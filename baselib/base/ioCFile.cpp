/*
 * Gives the read and write handle byte-range access over fixed-length records. cread is
 * byteRangeRead under its own name, and cwrite splits the range the same way into a head, whole
 * records and a tail. Partial records go through patchRecord, and whole records go through write
 * in groups. Shortfalls are printed on standard output, with step letters A and B for the head, C
 * for whole records, and D and E for the tail.
 */
#include "baselib/base/ioCFile.h"

#include <algorithm>

#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsUtil.h"

using Fs::formatted;

namespace FS {

long long ioCFile::cread(long long offset, void* buffer, long long count) {
  return byteRangeRead("ioCFile::cread()", offset, buffer, count);
}

// Unlike reads, a bad range returns 0 rather than failed, while FS_BADPARAM and the error text are
// kept.
long long ioCFile::cwrite(long long offset, void const* buffer, long long count) {
  int length = getRecordLength();
  if (count <= 0) return 0;
  if (length < 1 || offset < 0) {
    myStatus = Fs::FS_BADPARAM;
    fail("ioCFile::cwrite: a byte range needs records and an offset of 0 or more.");
    return 0;
  }
  long long first = offset / length + 1, head = offset - (first - 1) * length;
  long long last = (offset + count - 1) / length + 1, tail = offset + count - (last - 1) * length;
  char const* in = static_cast<char const*>(buffer);
  if (first == last) {
    long long put = patchRecord("ioCFile::cwrite", "AB", first, length, static_cast<int>(head),
                                static_cast<int>(count), in);
    return put < 0 ? 0 : put;
  }
  long long total = 0, whole = first;
  if (head > 0) {
    long long asked = length - head;
    if (patchRecord("ioCFile::cwrite", "AB", first, length, static_cast<int>(head), static_cast<int>(asked), in) < 0)
      return 0;
    // The head part is counted as fully written because patchRecord returned without a shortfall.
    total += asked;
    in += asked;
    whole = first + 1;
  }
  long long lastWhole = tail < length ? last - 1 : last;
  if (lastWhole >= whole) {
    long long asked = (lastWhole - whole + 1) * length, put = 0;
    // Whole records go in writes that the file system's 32-bit count can take.
    long long perWrite = std::max(1LL, 268435456LL / length);
    // Each group writes whole records at once; a short or failed write ends the part, and the
    // bytes written so far are returned after the C line.
    for (long long r = whole; r <= lastWhole; r += perWrite) {
      long long bytes = (std::min(lastWhole, r + perWrite - 1) - r + 1) * length;
      long long done = write(r, in + (r - whole) * length, static_cast<int>(bytes), Fs::FS_SYNC);
      if (done > 0) put += done;
      if (done != bytes) break;
    }
    if (put != asked) {
      say(formatted("ioCFile::cwrite(C) - stat != (lastRecord - firstRecord + 1) * reclen (%lld,%lld)\n", put, asked));
      return total + put;
    }
    total += asked;
    in += asked;
  }
  if (tail < length) {
    // A failed tail returns only the head and whole-record bytes already written.
    if (patchRecord("ioCFile::cwrite", "DE", last, length, 0, static_cast<int>(tail), in) < 0) return total;
    total += tail;
  }
  return total;
}

}  // namespace FS
