// Feeds arbitrary bytes to the 16-bit trace compression. Input: a flag byte
// (bit 0: exchanged pairs; bits 1-2: what to do), a count n (2 bytes,
// little-endian, at most 4096), then the bytes of an area. What to do:
//   0  read the area as the block form, bounded by its size;
//   1  read it in the scaled form: a scale factor, then 16-bit values;
//   2  compress the area's bytes taken as float32 samples (NaNs, infinities
//      and all) in both forms and read them back: the scaled form must
//      come back within one quantum for a finite trace.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzLines.h"
#include "stores/offload/TraceCompression.h"
#include "utility/UtlExcept.h"

using fuzzing::check;

namespace {

// memcpy that copies nothing without touching its arguments.
void copy(void* to, void const* from, std::size_t bytes) {
  if (bytes > 0) std::memcpy(to, from, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  fuzzQuietReports();
  if (size < 3) return 0;
  int32_t const exchanged = data[0] & 1;
  int const mode = (data[0] >> 1) & 3;
  int32_t const n = (data[1] | (data[2] << 8)) % 4097;
  data += 3;
  size -= 3;
  std::vector<float> values(static_cast<std::size_t>(n) + 1, -1.0f);

  if (mode == 0) {
    std::vector<int16_t> area(size / 2);
    copy(area.data(), data, area.size() * 2);
    compression_moffld_int16read(n, values.data(), exchanged, area.data(), static_cast<int64_t>(area.size()));
  } else if (mode == 1) {
    float scale = 0.0f;
    copy(&scale, data, std::min<std::size_t>(size, 4));
    std::size_t const m = static_cast<std::size_t>(n + (n & 1));
    std::vector<int16_t> q(m, 0);
    if (size > 4) copy(q.data(), data + 4, std::min(m * 2, size - 4));
    (exchanged ? ds_int16tofloat32withswap_ : ds_int16tofloat32_)(&scale, q.data(), values.data(), &n);
  } else {
    int32_t count = static_cast<int32_t>(std::min<std::size_t>(size / 4, static_cast<std::size_t>(n)));
    std::vector<float> x(static_cast<std::size_t>(count));
    copy(x.data(), data, x.size() * 4);
    std::vector<int16_t> q(static_cast<std::size_t>(count + 1));
    float scale = 0.0f;
    (exchanged ? ds_float32toint16withswap_ : ds_float32toint16_)(&scale, q.data(), x.data(), &count);
    std::vector<float> back(x.size() + 1);
    (exchanged ? ds_int16tofloat32withswap_ : ds_int16tofloat32_)(&scale, q.data(), back.data(), &count);
    bool finite = true;
    float peak = 0.0f;
    for (float v : x) {
      finite = finite && std::isfinite(v);
      peak = std::fmax(peak, std::fabs(v));
    }
    if (finite && scale > 1.0e-20f) {
      for (std::size_t k = 0; k < x.size(); ++k)
        check(std::fabs(static_cast<double>(back[k]) - x[k]) <= 1.001 / scale + std::fabs(x[k]) * 1.2e-7);
    }
    int32_t const width = size > 0 ? static_cast<int32_t>(data[0] & 0x3e) : 0;  // even
    std::vector<int16_t> area(2 * static_cast<std::size_t>(compression_moffld_int16Tlen(count, width)));
    compression_moffld_int16(count, x.data(), exchanged, area.data(), width, 1);
    compression_moffld_int16(count, back.data(), exchanged, area.data(), 0, 0);
  }
  return 0;
}
