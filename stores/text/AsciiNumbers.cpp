/*
 * Implements the strtod()/strtof() side of AsciiNumbers, together with the check of the locale's
 * decimal point and the rounding mode that tells callers when they may skip it. The item is
 * copied, NUL-terminated, and read by the C library. A stack buffer holds short items and a string
 * holds longer ones.
 */
#include "stores/text/AsciiNumbers.h"

#include <cfenv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The unnamed third argument only selects strtod or strtof through the type of T().
double slowly(char const* text, char** stop, double) { return std::strtod(text, stop); }
float slowly(char const* text, char** stop, float) { return std::strtof(text, stop); }

template <typename T>
bool bySlowPath(char const* begin, char const* end, T& value) {
  if (end < begin) end = begin;
  std::size_t const n = static_cast<std::size_t>(end - begin);
  char small[256];
  std::string large;
  char* copy = small;
  // An item of 255 characters or fewer fits the 256-byte buffer together with its NUL. A longer
  // one goes to a string, whose storage is NUL-terminated.
  if (n >= sizeof small) {
    large.assign(begin, n);
    copy = &large[0];
  } else {
    std::memcpy(small, begin, n);
    small[n] = '\0';
  }
  char* stop = nullptr;
  T const v = slowly(copy, &stop, T());
  if (stop == copy) return false;
  value = v;
  return true;
}

}  // namespace

bool AsciiNumbers::decimalPointHolds() {
  std::lconv const* const conventions = std::localeconv();
  return conventions != nullptr && conventions->decimal_point != nullptr &&
         std::strcmp(conventions->decimal_point, ".") == 0 && std::fegetround() == FE_TONEAREST;
}

bool AsciiNumbers::byStrtod(char const* begin, char const* end, double& value) {
  return bySlowPath(begin, end, value);
}

bool AsciiNumbers::byStrtof(char const* begin, char const* end, float& value) {
  return bySlowPath(begin, end, value);
}
