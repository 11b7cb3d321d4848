#ifndef UTILITY_HLCSTRING_H
#define UTILITY_HLCSTRING_H

#include <iosfwd>

#include "utility/hString.h"

// A text that keeps its ASCII letters lower case. It folds on construction,
// on every assignment and append, and folds the characters and texts it is
// asked to search for, so searches and splits in it ignore case.
// For ini sections and keys, catalog, project, store and class names.
//
// Folding is ASCII only ('A'-'Z' to 'a'-'z'); other bytes are kept. Operations
// not overridden here are hString's, which call the overrides through the
// virtual table. The numbers written by write() are not folded.
class hLCString : public hString {
 public:
  static const hLCString blank;

  hLCString();
  hLCString(int n, char c);
  hLCString(int n, char const* s);
  hLCString(char const* s);
  hLCString(char c);
  hLCString(hString const& s);
  hLCString(hLCString const& other);
  ~hLCString() override;

  // Copies; the text of an hLCString is folded already.
  hLCString& operator=(hLCString const& other);

  hLCString& center(int n, char c) override;
  // Takes the other's text folded; the other string keeps what it receives.
  void swapContents(hString& other) override;
  hLCString& right(int n, char c) override;
  hLCString& extendTo(int n, char c) override;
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
  // The text stays lower case: these change nothing.
  hLCString& toUpperCase() override;
  hLCString& capitalize() override;
  hLCString& capitalizeEveryWord() override;
  int splitAtToken(hString& left, hString& right, char sep) const override;
  int splitAtToken(hString& left, hString& right, hString const& sep) const override;
  hString pop(hString const& sep) override;
  hLCString& operator=(hString const& other) override;
  hLCString& operator=(char const* s) override;
  hLCString& operator=(char c) override;
  hLCString& operator+=(hString const& s) override;
  hLCString& operator+=(char const* s) override;
  hLCString& operator+=(char c) override;
  hLCString& operator<<(double v) override;
  hLCString& operator<<(float v) override;
  hLCString& operator<<(int v) override;
  hLCString& operator<<(long long v) override;
  hLCString& operator<<(char const* s) override;
  hLCString& operator<<(char c) override;
  hLCString& operator<<(hString const& s) override;
  std::istream& getQuotedString(std::istream& in, bool noQuotes) override;
  int find_first_not_of(hString const& set, unsigned int start) const override;
  int find_first_of(hString const& set, unsigned int start) const override;
  hLCString& replace(unsigned int pos, unsigned int count, hString const& text, unsigned int textPos,
                     unsigned int textCount) override;
  hLCString& append(hString const& s) override;
  // hString's printf, reporting as "hLCString::printf", then folded.
  hLCString& printf(char const* format, ...) override;

 private:
  // Folds the whole text.
  void myFold();
};

// Reads one white-space-delimited word, folded.
std::istream& operator>>(std::istream& in, hLCString& s);

#endif
