#include "stores/text/AsciiNumbers.h"

#include <cfenv>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace {

double slowly(char const* text, char** stop, double) { return std::strtod(text, stop); }
float slowly(char const* text, char** stop, float) { return std::strtof(text, stop); }

// strtod()/strtof() on a NUL-terminated copy of [begin, end).
template <typename T>
bool bySlowPath(char const* begin, char const* end, T& value) {
  std::size_t const n = static_cast<std::size_t>(end - begin);
  char small[256];
  std::string large;
  char* copy = small;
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

template <typename T>
bool convert(char const* begin, char const* end, T& value, bool fast) {
  if (end <= begin) return false;
  if (fast) {
    // from_chars takes a '-' but no '+'; strtod takes either, once.
    char const* const start = begin + (*begin == '+' ? 1 : 0);
    char const* const digits = start + (start == begin && *start == '-' ? 1 : 0);
    if (digits < end && ((*digits >= '0' && *digits <= '9') || *digits == '.')) {
      T v;
      std::from_chars_result const r = std::from_chars(start, end, v);
      // A number that stops at 'x' may be strtod's hexadecimal; out of
      // range, strtod gives infinity or a rounded zero.
      if (r.ec == std::errc() && !(r.ptr < end && (*r.ptr == 'x' || *r.ptr == 'X'))) {
        value = v;
        return true;
      }
    }
  }
  return bySlowPath(begin, end, value);
}

}  // namespace

bool AsciiNumbers::decimalPointHolds() {
  std::lconv const* const conventions = std::localeconv();
  return conventions != nullptr && conventions->decimal_point != nullptr &&
         std::strcmp(conventions->decimal_point, ".") == 0 && std::fegetround() == FE_TONEAREST;
}

bool AsciiNumbers::toDouble(char const* begin, char const* end, double& value, bool fast) {
  return convert(begin, end, value, fast);
}

bool AsciiNumbers::toFloat(char const* begin, char const* end, float& value, bool fast) {
  return convert(begin, end, value, fast);
}
