#ifndef STORES_TEXT_ASCIINUMBERS_H
#define STORES_TEXT_ASCIINUMBERS_H

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <system_error>

// The leading number of an item of text, read exactly as strtod() and
// strtof() read it from a NUL-terminated copy of the item, but without the
// copy and, for plain decimal numbers, through std::from_chars, which is
// several times faster and gives the same correctly rounded value; the
// commonest items (a sign, at most 15 digits (7 for float) with a decimal
// point, an exponent that leaves at most 22 powers of ten (10 for float))
// take one exact integer and one multiplication or division by an exact
// power of ten, which rounds once and so gives the same value again. Items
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
    return (fast && byFromChars(begin, end, value) != nullptr) || byStrtod(begin, end, value);
  }
  // As toDouble, as strtof() reads it.
  static bool toFloat(char const* begin, char const* end, float& value, bool fast) {
    return (fast && byFromChars(begin, end, value) != nullptr) || byStrtof(begin, end, value);
  }
  // The leading number of [begin, end) when it is a plain decimal number,
  // read as toDouble (toFloat) reads it with fast: where it stops. Null
  // (value unchanged) for any other item, which toDouble (toFloat) reads
  // through strtod (strtof). A number holds no whitespace: it stops alike
  // whether end is where its item ends or beyond.
  static char const* plainDecimal(char const* begin, char const* end, double& value) {
    return byFromChars(begin, end, value);
  }
  static char const* plainDecimal(char const* begin, char const* end, float& value) {
    return byFromChars(begin, end, value);
  }

 private:
  // A plain decimal number read by from_chars: where it stops; null for
  // any other item.
  template <typename T>
  static char const* byFromChars(char const* begin, char const* end, T& value) {
    if (end <= begin) return nullptr;
    // from_chars takes a '-' but no '+'; strtod takes either, once.
    char const* const start = begin + (*begin == '+' ? 1 : 0);
    char const* const digits = start + (start == begin && *start == '-' ? 1 : 0);
    if (digits >= end || !((*digits >= '0' && *digits <= '9') || *digits == '.')) return nullptr;
    if (char const* const stop = byOneDivision(digits, end, digits != start, value)) return stop;
    T v;
    std::from_chars_result const r = std::from_chars(start, end, v);
    // A number that stops at 'x' may be strtod's hexadecimal; out of
    // range, strtod gives infinity or a rounded zero.
    if (r.ec != std::errc() || (r.ptr < end && (*r.ptr == 'x' || *r.ptr == 'X'))) return nullptr;
    value = v;
    return r.ptr;
  }
  // Digits with at most one decimal point, as few as the type's mantissa
  // holds exactly, and an exponent: their integer multiplied or divided by
  // the power of ten that the exponent and fraction leave, both exact,
  // which rounds once; where they stop. Null for any other item.
  template <typename T>
  static char const* byOneDivision(char const* p, char const* end, bool negative, T& value) {
#if FLT_EVAL_METHOD == 0
    constexpr int most = sizeof(T) == sizeof(double) ? 15 : 7;  // digits below 2^53, 2^24
    constexpr int powers = sizeof(T) == sizeof(double) ? 22 : 10;  // 10^n exact in the type
    static constexpr T tens[] = {T(1e0),  T(1e1),  T(1e2),  T(1e3),  T(1e4),  T(1e5),  T(1e6),  T(1e7),
                                 T(1e8),  T(1e9),  T(1e10), T(1e11), T(1e12), T(1e13), T(1e14), T(1e15),
                                 T(1e16), T(1e17), T(1e18), T(1e19), T(1e20), T(1e21), T(1e22)};
    std::uint64_t m = 0;
    int n = 0, fraction = 0;
    for (; p < end && static_cast<unsigned>(*p - '0') < 10u; ++p, ++n) m = m * 10 + static_cast<unsigned>(*p - '0');
    if (p < end && *p == '.')
      for (++p; p < end && static_cast<unsigned>(*p - '0') < 10u; ++p, ++n, ++fraction)
        m = m * 10 + static_cast<unsigned>(*p - '0');
    if (n == 0 || n > most) return nullptr;
    // An exponent without digits is no part of the number.
    int exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
      char const* q = p + 1;
      bool const below = q < end && *q == '-';
      if (q < end && (*q == '-' || *q == '+')) ++q;
      if (q < end && static_cast<unsigned>(*q - '0') < 10u) {
        for (int digits = 0; q < end && static_cast<unsigned>(*q - '0') < 10u; ++q) {
          if (++digits > 4) return nullptr;
          exponent = exponent * 10 + (*q - '0');
        }
        if (below) exponent = -exponent;
        p = q;
      }
    }
    // strtod's hexadecimal: not this path's.
    if (p < end && (*p == 'x' || *p == 'X')) return nullptr;
    int const k = exponent - fraction;
    if (k > powers || k < -powers) return nullptr;
    T const v = k >= 0 ? T(m) * tens[k] : T(m) / tens[-k];
    value = negative ? -v : v;
    return p;
#else
    (void)p;
    (void)end;
    (void)negative;
    (void)value;
    return nullptr;
#endif
  }
  // strtod()/strtof() on a NUL-terminated copy of [begin, end).
  static bool byStrtod(char const* begin, char const* end, double& value);
  static bool byStrtof(char const* begin, char const* end, float& value);
};

#endif
