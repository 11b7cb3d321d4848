#include "stores/offload/OffloadVersionBits.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// A decimal integer as "%d" reads it (white space, a sign, digits); false,
// with text unchanged, when there is none or it leaves the 32-bit range.
bool scanInteger(char const*& text, int& value) {
  char* end = nullptr;
  errno = 0;
  long long const v = std::strtoll(text, &end, 10);
  if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  text = end;
  return true;
}

// A float32 as "%f" reads it; false, with text unchanged, when there is none
// or it is no finite float32 (an infinity, a NaN, a value beyond the range),
// which no offsets record written again could hold.
bool scanFloat(char const*& text, double& value) {
  char* end = nullptr;
  float const v = std::strtof(text, &end);
  if (end == text || !std::isfinite(v)) return false;
  value = v;
  text = end;
  return true;
}

}  // namespace

OffloadVersionBits::~OffloadVersionBits() {}

int OffloadVersionBits::scanOffsets(char const* text, bool floats, double& first, double& increment, int& count) {
  double* offsets[] = {&first, &increment};
  int read = 0;
  for (double* offset : offsets) {
    if (floats) {
      if (!scanFloat(text, *offset)) return read;
    } else {
      int v = 0;
      if (!scanInteger(text, v)) return read;
      *offset = v;
    }
    ++read;
  }
  return scanInteger(text, count) ? read + 1 : read;
}
