#include "utility/hUCString.h"

#include <cstdarg>
#include <istream>

namespace {

// ASCII folding of one character, the same rule as for the whole text, so
// that a character searched for folds as the text it is searched in.
char foldChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// A folded copy of a text argument.
hString foldText(hString const& s) {
  hString folded(s);
  folded.hString::toUpperCase();
  return folded;
}

}  // namespace

const hUCString hUCString::blank;

hUCString::hUCString() : hString() {}

hUCString::hUCString(int n, char c) : hString(n, foldChar(c)) {}

hUCString::hUCString(int n, char const* s) : hString(n, s) { myFold(); }

hUCString::hUCString(char const* s) : hString(s) { myFold(); }

hUCString::hUCString(char c) : hString(foldChar(c)) {}

hUCString::hUCString(hString const& s) : hString(s) { myFold(); }

hUCString::hUCString(hUCString const& other) : hString(other) {}

hUCString::~hUCString() = default;

void hUCString::myFold() { hString::toUpperCase(); }

hUCString& hUCString::operator=(hUCString const& other) {
  hString::operator=(other);
  return *this;
}

// --- character arguments folded first ---------------------------------------

hUCString& hUCString::center(int n, char c) {
  hString::center(n, foldChar(c));
  return *this;
}

hUCString& hUCString::right(int n, char c) {
  hString::right(n, foldChar(c));
  return *this;
}

hUCString& hUCString::extendTo(int n, char c) {
  hString::extendTo(n, foldChar(c));
  return *this;
}

void hUCString::fill(char c) { hString::fill(foldChar(c)); }

int hUCString::fill(int n, char c) { return hString::fill(n, foldChar(c)); }

int hUCString::search(char c) const { return hString::search(foldChar(c)); }

int hUCString::count(char c) const { return hString::count(foldChar(c)); }

int hUCString::replace(char a, char b) { return hString::replace(foldChar(a), foldChar(b)); }

int hUCString::removeAll(char c) { return hString::removeAll(foldChar(c)); }

int hUCString::searchForLast(char c, int& pos) const { return hString::searchForLast(foldChar(c), pos); }

hUCString& hUCString::operator+=(char c) {
  hString::operator+=(foldChar(c));
  return *this;
}

hUCString& hUCString::operator<<(char c) {
  hString::operator+=(foldChar(c));
  return *this;
}

// The written number itself is not folded.
int hUCString::write(float value, int from, int to, long flags, char fill, int precision, int clip) {
  return hString::write(value, from, to, flags, foldChar(fill), precision, clip);
}

int hUCString::write(int value, int from, int to, long flags, char fill, int /*precision*/, int clip) {
  return hString::write(value, from, to, flags, foldChar(fill), 0, clip);
}

// --- text arguments folded first --------------------------------------------

int hUCString::search(hString const& s, int start) const {
  hString folded = foldText(s);
  return hString::search(folded.c_str(), start);
}

int hUCString::search(char const* s, int start) const {
  hString folded = foldText(hString(s));
  return hString::search(folded.c_str(), start);
}

int hUCString::searchForLast(hString const& s, int& pos) const {
  return hString::searchForLast(foldText(s), pos);
}

int hUCString::replace(hString const& from, hString const& to) {
  return hString::replace(foldText(from), foldText(to));
}

hString hUCString::pop(hString const& sep) { return hString::pop(foldText(sep)); }

hUCString& hUCString::operator+=(hString const& s) {
  hString::operator+=(foldText(s));
  return *this;
}

hUCString& hUCString::operator<<(hString const& s) {
  hString::operator+=(foldText(s));
  return *this;
}

hUCString& hUCString::append(hString const& s) {
  hString::operator+=(foldText(s));
  return *this;
}

int hUCString::find_first_not_of(hString const& set, unsigned int start) const {
  return hString::find_first_not_of(foldText(set), start);
}

int hUCString::find_first_of(hString const& set, unsigned int start) const {
  return hString::find_first_of(foldText(set), start);
}

int hUCString::splitAtToken(hString& left, hString& right, char sep) const {
  return hString::splitAtToken(left, right, hString(foldChar(sep)));
}

// --- result folded after ----------------------------------------------------

hUCString& hUCString::operator=(hString const& other) {
  hString::operator=(other);
  myFold();
  return *this;
}

hUCString& hUCString::operator=(char const* s) {
  hString::operator=(s);
  myFold();
  return *this;
}

hUCString& hUCString::operator=(char c) {
  hString::operator=(c);
  myFold();
  return *this;
}

hUCString& hUCString::operator+=(char const* s) {
  hString::operator+=(s);
  myFold();
  return *this;
}

hUCString& hUCString::operator<<(char const* s) {
  hString::operator+=(s);
  myFold();
  return *this;
}

hUCString& hUCString::operator<<(double v) {
  hString::operator<<(v);
  myFold();
  return *this;
}

hUCString& hUCString::operator<<(float v) {
  hString::operator<<(v);
  myFold();
  return *this;
}

std::istream& hUCString::getQuotedString(std::istream& in, bool noQuotes) {
  hString::getQuotedString(in, noQuotes);
  myFold();
  return in;
}

void hUCString::swapContents(hString& other) {
  hString::swapContents(other);
  myFold();
}

hUCString& hUCString::replace(unsigned int pos, unsigned int count, hString const& text, unsigned int textPos,
                              unsigned int textCount) {
  hString::replace(pos, count, foldText(text), textPos, textCount);
  myFold();
  return *this;
}

hUCString& hUCString::printf(char const* format, ...) {
  va_list args;
  va_start(args, format);
  try {
    vprintf("hUCString::printf", format, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  myFold();
  return *this;
}

// --- no folding -------------------------------------------------------------

hUCString& hUCString::operator<<(int v) {
  hString::operator<<(v);
  return *this;
}

hUCString& hUCString::operator<<(long long v) {
  hString::operator<<(v);
  return *this;
}

char* hUCString::get(char* buf, int outlen, int offset) const { return hString::get(buf, outlen, offset); }

// The base splits; its search is the folding one.
int hUCString::splitAtToken(hString& left, hString& right, hString const& sep) const {
  return hString::splitAtToken(left, right, sep);
}

// --- pieces -----------------------------------------------------------------

hString hUCString::get(int from, int to) const {
  hString piece = hString::get(from, to);
  piece.hString::toUpperCase();
  return piece;
}

// The text between the first a and the next b, popped with the folding pop.
hString hUCString::get(hString const& a, hString const& b) const {
  if (search(a, 0) < 0) return hString();
  hUCString copy(*this);
  copy.pop(a);
  return copy.pop(b);
}

// --- the text keeps its case ------------------------------------------------

hUCString& hUCString::toLowerCase() { return *this; }

hUCString& hUCString::capitalize() { return *this; }

hUCString& hUCString::capitalizeEveryWord() { return *this; }

std::istream& operator>>(std::istream& in, hUCString& s) { return s.getQuotedString(in, true); }
