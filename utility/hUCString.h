#ifndef UTILITY_HUCSTRING_H
#define UTILITY_HUCSTRING_H

#include <iosfwd>

#include "utility/hString.h"

// A text that keeps its ASCII letters upper case. It folds on construction,
// on every assignment and append, and folds the characters and texts it is
// asked to search for, so searches and splits in it ignore case.
// For attribute, property and table names and system-property names.
//
// Folding is ASCII only ('a'-'z' to 'A'-'Z'); other bytes are kept. Operations
// not overridden here are hString's, which call the overrides through the
// virtual table. The numbers written by write() are not folded.
class hUCString : public hString {
 public:
  static const hUCString blank;

  hUCString();
  hUCString(int n, char c);
  hUCString(int n, char const* s);
  hUCString(char const* s);
  hUCString(char c);
  hUCString(hString const& s);
  hUCString(hUCString const& other);
  ~hUCString() override;

  // Copies; the text of an hUCString is folded already.
  hUCString& operator=(hUCString const& other);

  hUCString& center(int n, char c) override;
  // Takes the other's text folded; the other string keeps what it receives.
  void swapContents(hString& other) override;
  hUCString& right(int n, char c) override;
  hUCString& extendTo(int n, char c) override;
  void fill(char c) override;
  int fill(int n, char c) override;
  hString get(int from, int to) const override;
  hString get(hString const& a, hString const& b) const override;
  char* get(char* buf, int outlen, int offset) const override;
  int search(char c) const override;
  int count(char c) const override;
  int replace(char a, char b) override;
  int replace(hString const& from, hString const& to) override;
  int removeAll(char c) override;
  int search(hString const& s, int start) const override;
  int search(char const* s, int start) const override;
  int searchForLast(char c, int& pos) const override;
  int searchForLast(hString const& s, int& pos) const override;
  int write(float value, int from, int to, long flags, char fill, int precision, int clip) override;
  int write(int value, int from, int to, long flags, char fill, int precision, int clip) override;
  // The text stays upper case: these change nothing.
  hUCString& toLowerCase() override;
  hUCString& capitalize() override;
  hUCString& capitalizeEveryWord() override;
  int splitAtToken(hString& left, hString& right, char sep) const override;
  int splitAtToken(hString& left, hString& right, hString const& sep) const override;
  hString pop(hString const& sep) override;
  hUCString& operator=(hString const& other) override;
  hUCString& operator=(char const* s) override;
  hUCString& operator=(char c) override;
  hUCString& operator+=(hString const& s) override;
  hUCString& operator+=(char const* s) override;
  hUCString& operator+=(char c) override;
  hUCString& operator<<(double v) override;
  hUCString& operator<<(float v) override;
  hUCString& operator<<(int v) override;
  hUCString& operator<<(long long v) override;
  hUCString& operator<<(char const* s) override;
  hUCString& operator<<(char c) override;
  hUCString& operator<<(hString const& s) override;
  std::istream& getQuotedString(std::istream& in, bool noQuotes) override;
  int find_first_not_of(hString const& set, unsigned int start) const override;
  int find_first_of(hString const& set, unsigned int start) const override;
  hUCString& replace(unsigned int pos, unsigned int count, hString const& text, unsigned int textPos,
                     unsigned int textCount) override;
  hUCString& append(hString const& s) override;
  // hString's printf, reporting as "hUCString::printf", then folded.
  hUCString& printf(char const* format, ...) override;

 private:
  // Folds the whole text.
  void myFold();
};

// Reads one white-space-delimited word, folded.
std::istream& operator>>(std::istream& in, hUCString& s);

#endif
