#ifndef UTILITY_HCASEFOLDEDSTRING_H
#define UTILITY_HCASEFOLDEDSTRING_H

#include <cstdarg>
#include <iosfwd>

#include "utility/hString.h"

// A text that keeps its ASCII letters in one case: the shared body of
// hLCString and hUCString. It folds on construction, on every assignment and
// append, and folds the characters and texts it is asked to search for, so
// searches and splits in it ignore case.
//
// Fold is a rule type with
//   static constexpr bool toUpper;              // fold to upper (else lower) case
//   static constexpr char const* printfOrigin;  // names printf in fatal reports
//
// Folding is ASCII only; other bytes are kept. Operations not overridden here
// are hString's, which call the overrides through the virtual table. The
// numbers written by write() are not folded.
template <class Fold>
class hCaseFoldedString : public hString {
 public:
  hCaseFoldedString() : hString() {}
  hCaseFoldedString(int n, char c) : hString(n, foldChar(c)) {}
  hCaseFoldedString(int n, char const* s) : hString(n, s) { myFold(); }
  hCaseFoldedString(char const* s) : hString(s) { myFold(); }
  hCaseFoldedString(char c) : hString(foldChar(c)) {}
  hCaseFoldedString(hString const& s) : hString(s) { myFold(); }

  // --- character arguments folded first -------------------------------------

  hCaseFoldedString& center(int n, char c) override {
    hString::center(n, foldChar(c));
    return *this;
  }
  hCaseFoldedString& right(int n, char c) override {
    hString::right(n, foldChar(c));
    return *this;
  }
  hCaseFoldedString& extendTo(int n, char c) override {
    hString::extendTo(n, foldChar(c));
    return *this;
  }
  void fill(char c) override { hString::fill(foldChar(c)); }
  int fill(int n, char c) override { return hString::fill(n, foldChar(c)); }
  int search(char c) const override { return hString::search(foldChar(c)); }
  int count(char c) const override { return hString::count(foldChar(c)); }
  int replace(char a, char b) override { return hString::replace(foldChar(a), foldChar(b)); }
  int removeAll(char c) override { return hString::removeAll(foldChar(c)); }
  int searchForLast(char c, int& pos) const override { return hString::searchForLast(foldChar(c), pos); }
  hCaseFoldedString& operator+=(char c) override {
    hString::operator+=(foldChar(c));
    return *this;
  }
  hCaseFoldedString& operator<<(char c) override {
    hString::operator+=(foldChar(c));
    return *this;
  }
  // The written number itself is not folded.
  int write(float value, int from, int to, long flags, char fill, int precision, int clip) override {
    return hString::write(value, from, to, flags, foldChar(fill), precision, clip);
  }
  int write(int value, int from, int to, long flags, char fill, int /*precision*/, int clip) override {
    return hString::write(value, from, to, flags, foldChar(fill), 0, clip);
  }

  // --- text arguments folded first ------------------------------------------

  int search(hString const& s, int start) const override {
    hString folded = foldText(s);
    return hString::search(folded.c_str(), start);
  }
  int search(char const* s, int start) const override {
    hString folded = foldText(hString(s));
    return hString::search(folded.c_str(), start);
  }
  int searchForLast(hString const& s, int& pos) const override {
    return hString::searchForLast(foldText(s), pos);
  }
  int replace(hString const& from, hString const& to) override {
    return hString::replace(foldText(from), foldText(to));
  }
  hString pop(hString const& sep) override { return hString::pop(foldText(sep)); }
  hCaseFoldedString& operator+=(hString const& s) override {
    hString::operator+=(foldText(s));
    return *this;
  }
  hCaseFoldedString& operator<<(hString const& s) override {
    hString::operator+=(foldText(s));
    return *this;
  }
  hCaseFoldedString& append(hString const& s) override {
    hString::operator+=(foldText(s));
    return *this;
  }
  int find_first_not_of(hString const& set, unsigned int start) const override {
    return hString::find_first_not_of(foldText(set), start);
  }
  int find_first_of(hString const& set, unsigned int start) const override {
    return hString::find_first_of(foldText(set), start);
  }
  int splitAtToken(hString& left, hString& right, char sep) const override {
    return hString::splitAtToken(left, right, hString(foldChar(sep)));
  }

  // --- result folded after --------------------------------------------------

  hCaseFoldedString& operator=(hString const& other) override {
    hString::operator=(other);
    myFold();
    return *this;
  }
  hCaseFoldedString& operator=(char const* s) override {
    hString::operator=(s);
    myFold();
    return *this;
  }
  hCaseFoldedString& operator=(char c) override {
    hString::operator=(c);
    myFold();
    return *this;
  }
  hCaseFoldedString& operator+=(char const* s) override {
    hString::operator+=(s);
    myFold();
    return *this;
  }
  hCaseFoldedString& operator<<(char const* s) override {
    hString::operator+=(s);
    myFold();
    return *this;
  }
  hCaseFoldedString& operator<<(double v) override {
    hString::operator<<(v);
    myFold();
    return *this;
  }
  hCaseFoldedString& operator<<(float v) override {
    hString::operator<<(v);
    myFold();
    return *this;
  }
  std::istream& getQuotedString(std::istream& in, bool noQuotes) override {
    hString::getQuotedString(in, noQuotes);
    myFold();
    return in;
  }
  // Takes the other's text folded; the other string keeps what it receives.
  void swapContents(hString& other) override {
    hString::swapContents(other);
    myFold();
  }
  hCaseFoldedString& replace(unsigned int pos, unsigned int count, hString const& text, unsigned int textPos,
                             unsigned int textCount) override {
    hString::replace(pos, count, foldText(text), textPos, textCount);
    myFold();
    return *this;
  }
  // hString's printf, reporting as Fold::printfOrigin, then folded.
  hCaseFoldedString& printf(char const* format, ...) override {
    va_list args;
    va_start(args, format);
    try {
      vprintf(Fold::printfOrigin, format, args);
    } catch (...) {
      va_end(args);
      throw;
    }
    va_end(args);
    myFold();
    return *this;
  }

  // --- no folding -----------------------------------------------------------

  hCaseFoldedString& operator<<(int v) override {
    hString::operator<<(v);
    return *this;
  }
  hCaseFoldedString& operator<<(long long v) override {
    hString::operator<<(v);
    return *this;
  }
  char* get(char* buf, int outlen, int offset) const override { return hString::get(buf, outlen, offset); }
  // The base splits; its search is the folding one.
  int splitAtToken(hString& left, hString& right, hString const& sep) const override {
    return hString::splitAtToken(left, right, sep);
  }

  // --- pieces ---------------------------------------------------------------

  hString get(int from, int to) const override { return foldText(hString::get(from, to)); }
  // The text between the first a and the next b, popped with the folding pop.
  hString get(hString const& a, hString const& b) const override {
    if (search(a, 0) < 0) return hString();
    hCaseFoldedString copy(*this);
    copy.pop(a);
    return copy.pop(b);
  }

  // --- the text keeps its case ----------------------------------------------

  // Folding the other way changes nothing; folding this way refolds the text.
  hCaseFoldedString& toUpperCase() override {
    if (Fold::toUpper) myFold();
    return *this;
  }
  hCaseFoldedString& toLowerCase() override {
    if (!Fold::toUpper) myFold();
    return *this;
  }
  hCaseFoldedString& capitalize() override { return *this; }
  hCaseFoldedString& capitalizeEveryWord() override { return *this; }

 private:
  // The folding of one character, the same rule as for the whole text, so
  // that a character searched for folds as the text it is searched in.
  static char foldChar(char c) {
    if (Fold::toUpper) return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }

  // Folds the whole text.
  void myFold() {
    if (Fold::toUpper)
      hString::toUpperCase();
    else
      hString::toLowerCase();
  }

  // A folded copy of a text argument.
  static hString foldText(hString const& s) {
    hString folded(s);
    if (Fold::toUpper)
      folded.hString::toUpperCase();
    else
      folded.hString::toLowerCase();
    return folded;
  }
};

#endif
