#ifndef BASELIB_FS_FSRECORDBATCH_H
#define BASELIB_FS_FSRECORDBATCH_H

#include <cstddef>
#include <cstdint>
#include <vector>

// A batch of variable-length records as a remote-file slave sends it ahead
// of the reads: the count N (0 to 10,000), the records' data one after the
// other (each max(length, 0) bytes), and at the end N (status, length)
// pairs, the pair of record 1 last. The batch comes from another process,
// so it is checked whole before any record is served from it.
//
//   FsRecordBatch b;
//   if (b.parse(bytes, n)) copy(bytes + b.start(3), b.length(3));
class FsRecordBatch {
 public:
  // True when the bytes hold a well-formed batch: the count in range, the
  // table inside the bytes and every record's data before the table.
  bool parse(char const* bytes, int32_t n);
  // The number of records of the last batch parsed.
  int32_t records() const { return static_cast<int32_t>(myStarts.size()); }
  // Record k (from 1): its status, its length (-1 and other negatives carry no data), its first byte.
  int32_t status(int32_t k) const { return myPairs[static_cast<size_t>(2 * (k - 1))]; }
  int32_t length(int32_t k) const { return myPairs[static_cast<size_t>(2 * (k - 1) + 1)]; }
  int32_t start(int32_t k) const { return myStarts[static_cast<size_t>(k - 1)]; }

 private:
  std::vector<int32_t> myPairs;
  std::vector<int32_t> myStarts;
};

#endif
