/*
 * Instantiates the lower-case folding string and defines its blank, copy assignment and quoted
 * stream input.
 */
#include "utility/hLCString.h"

template class hCaseFoldedString<hLCStringFold>;

const hLCString hLCString::blank;

hLCString& hLCString::operator=(hLCString const& other) {
  hString::operator=(other);
  return *this;
}

std::istream& operator>>(std::istream& in, hLCString& s) { return s.getQuotedString(in, true); }
