// Feeds arbitrary bytes to the parser of the operator daemon's label lines,
// through both entries: no field may be written past its width.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "baselib/comm/oc/OcLabel.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string line(reinterpret_cast<char const*>(data), size);
  line = line.substr(0, line.find('\0'));
  char t[9][ocLabelTextWidth + 1];
  int32_t f6 = 0, f9 = 0, f12 = 0;
  int32_t n = OC_getlabel2(line.c_str(), t[0], t[1], t[2], t[3], t[4], &f6, t[5], t[6], &f9, t[7], t[8], &f12);
  if (n < 0 || n > 12) __builtin_trap();
  // The by-reference entry into fields of exactly their widths.
  char a[ocLabelTextWidth], b[ocLabelTextWidth], c[12], d[12], e[20], g[ocLabelTextWidth], h[ocLabelTextWidth],
      j[ocLabelTextWidth], k[ocLabelTextWidth];
  int32_t m = oc_getlabel2_(line.data(), a, b, c, d, e, &f6, g, h, &f9, j, k, &f12, static_cast<int32_t>(line.size()),
                            ocLabelTextWidth, ocLabelTextWidth, 12, 12, 20, ocLabelTextWidth, ocLabelTextWidth,
                            ocLabelTextWidth, ocLabelTextWidth);
  if (m != n) __builtin_trap();
  return 0;
}
