// Record batches of remote variable-length-record and tape reads.
#include "baselib/fs/FsRecordBatch.h"

#include <cstring>

bool FsRecordBatch::parse(char const* bytes, int32_t n) {
  // Cleared first, so a batch that fails leaves no records.
  myPairs.clear();
  myStarts.clear();
  if (n < 4) return false;
  int32_t count;
  std::memcpy(&count, bytes, 4);
  if (count < 0 || count > 10000) return false;
  int64_t table = 8LL * count;
  // The count and the 8-byte pairs must fit in n bytes.
  if (4 + table > n) return false;
  std::vector<int32_t> pairs(static_cast<size_t>(2 * count)), starts(static_cast<size_t>(count));
  int64_t at = 4, dataEnd = n - table;
  for (int32_t k = 1; k <= count; ++k) {
    // Pair k lies 8k bytes from the end, so record 1's pair is last.
    int64_t pair = n - 8LL * k;
    int32_t st, len;
    std::memcpy(&st, bytes + pair, 4);
    std::memcpy(&len, bytes + pair + 4, 4);
    pairs[static_cast<size_t>(2 * (k - 1))] = st;
    pairs[static_cast<size_t>(2 * (k - 1) + 1)] = len;
    // Data starts after the count; a negative length takes no bytes. With lengths 3 and -1, record
    // 1 starts at 4 and record 2 at 7.
    starts[static_cast<size_t>(k - 1)] = static_cast<int32_t>(at);
    if (len > 0) at += len;
    // Every record's data must end before the table.
    if (at > dataEnd) return false;
  }
  // Kept only when the whole batch is well formed.
  myPairs.swap(pairs);
  myStarts.swap(starts);
  return true;
}
