/*
 * Provides the upper-case instantiation, the shared blank value, copy assignment and stream
 * extraction for hUCString.
 */
#include "utility/hUCString.h"

template class hCaseFoldedString<hUCStringFold>;

const hUCString hUCString::blank;

hUCString& hUCString::operator=(hUCString const& other) {
  hString::operator=(other);
  return *this;
}

std::istream& operator>>(std::istream& in, hUCString& s) { return s.getQuotedString(in, true); }
