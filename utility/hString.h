#ifndef UTILITY_HSTRING_H
#define UTILITY_HSTRING_H

#include <cstdarg>
#include <iosfwd>

// The text type of the whole system.
//
// The characters live in a heap block of exactly length + 1 bytes (the
// terminator always follows the text); every empty string shares one static
// one-byte block. The length, not the first NUL, is the size of the text:
// embedded NULs are kept. All operations are virtual so that the case-folding
// texts (hLCString, hUCString) can take part wherever an hString& is passed.
class hString {
 public:
  static const hString blank;

  hString();
  hString(char c);
  hString(char const* s);
  hString(int n, char const* s);
  hString(int n, char c);
  hString(hString const& other);
  virtual ~hString();

  static hString number(int value);
  static hString number(double value);
  static hString number(float value);
  static hString number(long long value);
  static int stricmp(char const* a, char const* b);

  virtual hString& center(int n, char c);
  virtual void swapContents(hString& other);
  virtual hString& right(int n, char c);
  virtual hString& extendTo(int n, char c);
  virtual void fill(char c);
  virtual int fill(int n, char c);
  virtual hString get(int from, int to) const;
  virtual hString get(hString const& a, hString const& b) const;
  virtual char* get(char* buf, int outlen, int offset) const;
  virtual int getSize() const;
  virtual bool isBlank() const;
  virtual int search(char c) const;
  virtual int count(char c) const;
  virtual int replace(char a, char b);
  virtual int replace(hString const& from, hString const& to);
  virtual int replaceNonAscii();
  virtual int removeAll(char c);
  virtual int search(hString const& s, int start) const;
  virtual int search(char const* s, int start) const;
  virtual int searchInteger(hString const& s, int start) const;
  virtual int searchForLast(char c, int& pos) const;
  virtual int searchForLast(hString const& s, int& pos) const;
  virtual int setSize(int n);
  virtual int truncate(int n);
  virtual hString& strip();
  virtual hString& trimRight(hString const& src);
  virtual hString& trimRight();
  virtual hString& trimLeft(hString const& src);
  virtual hString& trimLeft();
  virtual void print() const;
  virtual int size() const;
  virtual int length() const;
  virtual char const* pointer() const;
  virtual char* spointer();
  virtual float readf() const;
  virtual double readd() const;
  virtual long readi() const;
  virtual long long readi64() const;
  virtual char const* string() const;
  virtual int write(float value, int from, int to, long flags, char fill, int precision, int clip);
  virtual int write(int value, int from, int to, long flags, char fill, int precision, int clip);
  virtual hString& toUpperCase();
  virtual hString& toLowerCase();
  virtual hString& capitalize();
  virtual hString& capitalizeEveryWord();
  virtual int splitAtToken(hString& left, hString& right, char sep) const;
  virtual int splitAtToken(hString& left, hString& right, hString const& sep) const;
  virtual int splitAtLastToken(hString& left, hString& right, char sep) const;
  virtual int splitAtLastToken(hString& left, hString& right, hString const& sep) const;
  virtual hString pop(hString const& sep);
  virtual bool isInteger() const;
  virtual bool match(hString const& pattern) const;
  virtual char& operator[](int i);
  virtual char const& operator[](int i) const;
  virtual hString& operator=(hString const& other);
  virtual hString& operator=(char const* s);
  virtual hString& operator=(char c);
  virtual hString& operator+=(hString const& s);
  virtual hString& operator+=(char const* s);
  virtual hString& operator+=(char c);
  virtual hString& operator<<(double v);
  virtual hString& operator<<(float v);
  virtual hString& operator<<(int v);
  virtual hString& operator<<(long long v);
  virtual hString& operator<<(char const* s);
  virtual hString& operator<<(char c);
  virtual hString& operator<<(hString const& s);
  virtual std::istream& getQuotedString(std::istream& in, bool noQuotes);
  virtual bool operator<(hString const& s) const;
  virtual bool operator<(char const* s) const;
  virtual bool operator<=(hString const& s) const;
  virtual bool operator<=(char const* s) const;
  virtual bool operator>(hString const& s) const;
  virtual bool operator>(char const* s) const;
  virtual bool operator>=(hString const& s) const;
  virtual bool operator>=(char const* s) const;
  virtual bool operator==(hString const& s) const;
  virtual bool operator==(char const* s) const;
  virtual bool operator!=(hString const& s) const;
  virtual bool operator!=(char const* s) const;
  virtual hString operator+(hString const& s);
  virtual hString operator+(hString const& s) const;
  virtual bool isEmpty() const;
  virtual void erase();
  virtual hString substr(unsigned int pos, unsigned int n) const;
  virtual char const* c_str() const;
  virtual int find_first_not_of(hString const& set, unsigned int start) const;
  virtual int find_first_of(hString const& set, unsigned int start) const;
  virtual hString& replace(unsigned int pos, unsigned int count, hString const& text, unsigned int textPos,
                           unsigned int textCount);
  virtual hString& append(hString const& s);
  virtual char& at(unsigned int i);
  virtual char const& at(unsigned int i) const;
  virtual hString& expandEnvironment();
  virtual hString& printf(char const* format, ...);
  virtual hString getLeft(int n) const;
  virtual hString getRight(int n) const;
  virtual hString getMid(int pos, int n) const;
  virtual int stricmp(hString const& s) const;
  virtual int stricmp(char const* s) const;
  virtual hString& reverse();
  virtual bool readb() const;

  // Formats into this string with an argument list; the shared worker of
  // printf and of its case-folding overrides. origin names the caller in the
  // fatal reports.
  hString& vprintf(char const* origin, char const* format, va_list args);

 protected:
  // Replaces the content by n bytes from p (p may hold NULs; null p gives n NULs).
  void myAssign(char const* p, int n);
  // Appends n bytes from p.
  void myAppend(char const* p, int n);
  // Resizes the block to n characters keeping the first min(n, length) and
  // terminating it; n = 0 returns to the shared empty block.
  void myResize(int n);

 private:
  // Splits at a separator of n characters found at pos (-1: not found).
  int mySplitAt(hString& left, hString& right, int pos, int n) const;
  // Writes an already formatted number into the field [from, to] or, for
  // to = -1, replaces the whole content.
  int myWriteText(char const* text, int n, int from, int to, long flags, char fill);

  char* myPointer;
  int myLength;
};

bool operator==(char const* a, hString const& b);
std::istream& operator>>(std::istream& in, hString& s);
std::ostream& operator<<(std::ostream& out, hString const& s);

#endif
