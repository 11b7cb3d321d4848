#include "utility/hLCString.h"

#include <cstdarg>
#include <istream>

namespace {

// ASCII folding of one character, the same rule as for the whole text, so
// that a character searched for folds as the text it is searched in.
char foldChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// A folded copy of a text argument.
hString foldText(hString const& s) {
  hString folded(s);
  folded.hString::toLowerCase();
  return folded;
}

}  // namespace

const hLCString hLCString::blank;

hLCString::hLCString() : hString() {}

hLCString::hLCString(int n, char c) : hString(n, foldChar(c)) {}

hLCString::hLCString(int n, char const* s) : hString(n, s) { myFold(); }

hLCString::hLCString(char const* s) : hString(s) { myFold(); }

hLCString::hLCString(char c) : hString(foldChar(c)) {}

hLCString::hLCString(hString const& s) : hString(s) { myFold(); }

hLCString::hLCString(hLCString const& other) : hString(other) {}

hLCString::~hLCString() = default;

void hLCString::myFold() { hString::toLowerCase(); }

hLCString& hLCString::operator=(hLCString const& other) {
  hString::operator=(other);
  return *this;
}

// --- character arguments folded first ---------------------------------------

hLCString& hLCString::center(int n, char c) {
  hString::center(n, foldChar(c));
  return *this;
}

hLCString& hLCString::right(int n, char c) {
  hString::right(n, foldChar(c));
  return *this;
}

hLCString& hLCString::extendTo(int n, char c) {
  hString::extendTo(n, foldChar(c));
  return *this;
}

void hLCString::fill(char c) { hString::fill(foldChar(c)); }

int hLCString::fill(int n, char c) { return hString::fill(n, foldChar(c)); }

int hLCString::search(char c) const { return hString::search(foldChar(c)); }

int hLCString::count(char c) const { return hString::count(foldChar(c)); }

int hLCString::replace(char a, char b) { return hString::replace(foldChar(a), foldChar(b)); }

int hLCString::removeAll(char c) { return hString::removeAll(foldChar(c)); }

int hLCString::searchForLast(char c, int& pos) const { return hString::searchForLast(foldChar(c), pos); }

hLCString& hLCString::operator+=(char c) {
  hString::operator+=(foldChar(c));
  return *this;
}

hLCString& hLCString::operator<<(char c) {
  hString::operator+=(foldChar(c));
  return *this;
}

// The written number itself is not folded.
int hLCString::write(float value, int from, int to, long flags, char fill, int precision, int clip) {
  return hString::write(value, from, to, flags, foldChar(fill), precision, clip);
}

int hLCString::write(int value, int from, int to, long flags, char fill, int /*precision*/, int clip) {
  return hString::write(value, from, to, flags, foldChar(fill), 0, clip);
}

// --- text arguments folded first --------------------------------------------

int hLCString::search(hString const& s, int start) const {
  hString folded = foldText(s);
  return hString::search(folded.c_str(), start);
}

int hLCString::search(char const* s, int start) const {
  hString folded = foldText(hString(s));
  return hString::search(folded.c_str(), start);
}

int hLCString::searchForLast(hString const& s, int& pos) const {
  return hString::searchForLast(foldText(s), pos);
}

int hLCString::replace(hString const& from, hString const& to) {
  return hString::replace(foldText(from), foldText(to));
}

hString hLCString::pop(hString const& sep) { return hString::pop(foldText(sep)); }

hLCString& hLCString::operator+=(hString const& s) {
  hString::operator+=(foldText(s));
  return *this;
}

hLCString& hLCString::operator<<(hString const& s) {
  hString::operator+=(foldText(s));
  return *this;
}

hLCString& hLCString::append(hString const& s) {
  hString::operator+=(foldText(s));
  return *this;
}

int hLCString::find_first_not_of(hString const& set, unsigned int start) const {
  return hString::find_first_not_of(foldText(set), start);
}

int hLCString::find_first_of(hString const& set, unsigned int start) const {
  return hString::find_first_of(foldText(set), start);
}

int hLCString::splitAtToken(hString& left, hString& right, char sep) const {
  return hString::splitAtToken(left, right, hString(foldChar(sep)));
}

// --- result folded after ----------------------------------------------------

hLCString& hLCString::operator=(hString const& other) {
  hString::operator=(other);
  myFold();
  return *this;
}

hLCString& hLCString::operator=(char const* s) {
  hString::operator=(s);
  myFold();
  return *this;
}

hLCString& hLCString::operator=(char c) {
  hString::operator=(c);
  myFold();
  return *this;
}

hLCString& hLCString::operator+=(char const* s) {
  hString::operator+=(s);
  myFold();
  return *this;
}

hLCString& hLCString::operator<<(char const* s) {
  hString::operator+=(s);
  myFold();
  return *this;
}

hLCString& hLCString::operator<<(double v) {
  hString::operator<<(v);
  myFold();
  return *this;
}

hLCString& hLCString::operator<<(float v) {
  hString::operator<<(v);
  myFold();
  return *this;
}

std::istream& hLCString::getQuotedString(std::istream& in, bool noQuotes) {
  hString::getQuotedString(in, noQuotes);
  myFold();
  return in;
}

void hLCString::swapContents(hString& other) {
  hString::swapContents(other);
  myFold();
}

hLCString& hLCString::replace(unsigned int pos, unsigned int count, hString const& text, unsigned int textPos,
                              unsigned int textCount) {
  hString::replace(pos, count, foldText(text), textPos, textCount);
  myFold();
  return *this;
}

hLCString& hLCString::printf(char const* format, ...) {
  va_list args;
  va_start(args, format);
  try {
    vprintf("hLCString::printf", format, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  myFold();
  return *this;
}

// --- no folding -------------------------------------------------------------

hLCString& hLCString::operator<<(int v) {
  hString::operator<<(v);
  return *this;
}

hLCString& hLCString::operator<<(long long v) {
  hString::operator<<(v);
  return *this;
}

char* hLCString::get(char* buf, int outlen, int offset) const { return hString::get(buf, outlen, offset); }

// The base splits; its search is the folding one.
int hLCString::splitAtToken(hString& left, hString& right, hString const& sep) const {
  return hString::splitAtToken(left, right, sep);
}

// --- pieces -----------------------------------------------------------------

hString hLCString::get(int from, int to) const {
  hString piece = hString::get(from, to);
  piece.hString::toLowerCase();
  return piece;
}

// The text between the first a and the next b, popped with the folding pop.
hString hLCString::get(hString const& a, hString const& b) const {
  if (search(a, 0) < 0) return hString();
  hLCString copy(*this);
  copy.pop(a);
  return copy.pop(b);
}

// --- the text keeps its case ------------------------------------------------

hLCString& hLCString::toUpperCase() { return *this; }

hLCString& hLCString::capitalize() { return *this; }

hLCString& hLCString::capitalizeEveryWord() { return *this; }

std::istream& operator>>(std::istream& in, hLCString& s) { return s.getQuotedString(in, true); }
