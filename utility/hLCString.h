#ifndef UTILITY_HLCSTRING_H
#define UTILITY_HLCSTRING_H

#include <iosfwd>

#include "utility/hCaseFoldedString.h"

// The folding rule of hLCString: ASCII lower case ('A'-'Z' to 'a'-'z').
struct hLCStringFold {
  static constexpr bool toUpper = false;
  static constexpr char const* printfOrigin = "hLCString::printf";
};

extern template class hCaseFoldedString<hLCStringFold>;

// A text that keeps its ASCII letters lower case (see hCaseFoldedString).
// For ini sections and keys, catalog, project, store and class names.
class hLCString : public hCaseFoldedString<hLCStringFold> {
 public:
  static const hLCString blank;

  using hCaseFoldedString::hCaseFoldedString;
  hLCString() = default;
  hLCString(hLCString const& other) = default;

  using hCaseFoldedString::operator=;
  // Copies; the text of an hLCString is folded already.
  hLCString& operator=(hLCString const& other);
};

// Reads one white-space-delimited word, folded.
std::istream& operator>>(std::istream& in, hLCString& s);

#endif
