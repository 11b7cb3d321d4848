#ifndef UTILITY_HUCSTRING_H
#define UTILITY_HUCSTRING_H

#include <iosfwd>

#include "utility/hCaseFoldedString.h"

// The folding rule of hUCString: ASCII upper case ('a'-'z' to 'A'-'Z').
struct hUCStringFold {
  static constexpr bool toUpper = true;
  static constexpr char const* printfOrigin = "hUCString::printf";
};

extern template class hCaseFoldedString<hUCStringFold>;

// A text that keeps its ASCII letters upper case (see hCaseFoldedString).
// For attribute, property and table names and system-property names.
class hUCString : public hCaseFoldedString<hUCStringFold> {
 public:
  static const hUCString blank;

  using hCaseFoldedString::hCaseFoldedString;
  hUCString() = default;
  hUCString(hUCString const& other) = default;

  using hCaseFoldedString::operator=;
  // Copies; the text of an hUCString is folded already.
  hUCString& operator=(hUCString const& other);
};

// Reads one white-space-delimited word, folded.
std::istream& operator>>(std::istream& in, hUCString& s);

#endif
