#ifndef STORES_TEXT_ASCIINUMBERS_H
#define STORES_TEXT_ASCIINUMBERS_H

#include <charconv>
#include <system_error>

// The leading number of an item of text, read exactly as strtod() and
// strtof() read it from a NUL-terminated copy of the item, but without the
// copy and, for plain decimal numbers, through std::from_chars, which is
// several times faster and gives the same correctly rounded value. Items
// that from_chars reads otherwise or not at all (leading blanks, "inf",
// "nan", hexadecimal, out of range) and every item while the locale's
// decimal point is not '.' or the rounding is not to nearest go through
// strtod() itself.
//
//   bool const fast = AsciiNumbers::decimalPointHolds();   // once a pass
//   double v = 0;
//   if (AsciiNumbers::toDouble(item, itemEnd, v, fast)) ...
class AsciiNumbers {
 public:
  // True when plain decimal numbers may bypass strtod(): the current
  // locale's decimal point is "." and floating-point rounding is to nearest.
  static bool decimalPointHolds();
  // The leading number of [begin, end) as strtod() reads it; false (value
  // unchanged) when the item starts with no number. fast as given by
  // decimalPointHolds(); false sends every item through strtod().
  static bool toDouble(char const* begin, char const* end, double& value, bool fast) {
    return (fast && byFromChars(begin, end, value)) || byStrtod(begin, end, value);
  }
  // As toDouble, as strtof() reads it.
  static bool toFloat(char const* begin, char const* end, float& value, bool fast) {
    return (fast && byFromChars(begin, end, value)) || byStrtof(begin, end, value);
  }

 private:
  // A plain decimal number read by from_chars; false for any other item.
  template <typename T>
  static bool byFromChars(char const* begin, char const* end, T& value) {
    if (end <= begin) return false;
    // from_chars takes a '-' but no '+'; strtod takes either, once.
    char const* const start = begin + (*begin == '+' ? 1 : 0);
    char const* const digits = start + (start == begin && *start == '-' ? 1 : 0);
    if (digits >= end || !((*digits >= '0' && *digits <= '9') || *digits == '.')) return false;
    T v;
    std::from_chars_result const r = std::from_chars(start, end, v);
    // A number that stops at 'x' may be strtod's hexadecimal; out of
    // range, strtod gives infinity or a rounded zero.
    if (r.ec != std::errc() || (r.ptr < end && (*r.ptr == 'x' || *r.ptr == 'X'))) return false;
    value = v;
    return true;
  }
  // strtod()/strtof() on a NUL-terminated copy of [begin, end).
  static bool byStrtod(char const* begin, char const* end, double& value);
  static bool byStrtof(char const* begin, char const* end, float& value);
};

#endif
