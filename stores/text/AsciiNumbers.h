#ifndef STORES_TEXT_ASCIINUMBERS_H
#define STORES_TEXT_ASCIINUMBERS_H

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
  static bool toDouble(char const* begin, char const* end, double& value, bool fast);
  // As toDouble, as strtof() reads it.
  static bool toFloat(char const* begin, char const* end, float& value, bool fast);
};

#endif
