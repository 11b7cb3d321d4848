// Feeds arbitrary bytes to the check of a record batch that a remote-file
// slave sends; every record it accepts must lie inside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "baselib/fs/FsRecordBatch.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  if (size > (1u << 24)) return 0;
  std::vector<char> bytes(data, data + size);
  FsRecordBatch batch;
  int32_t n = static_cast<int32_t>(size);
  if (!batch.parse(bytes.data(), n)) return 0;
  int64_t table = 8LL * batch.records();
  for (int32_t k = 1; k <= batch.records(); ++k) {
    int64_t end = static_cast<int64_t>(batch.start(k)) + (batch.length(k) > 0 ? batch.length(k) : 0);
    if (batch.start(k) < 4 || end > n - table) std::abort();
  }
  return 0;
}
