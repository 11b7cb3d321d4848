/*
 * Implements hString, a length-counted string whose heap block always holds myLength characters
 * followed by a NUL, while every empty string points at one shared static block that is never
 * freed or written. Growth and replacement go through myResize, myAssign and myAppend, which keep
 * that rule and throw UtlExcept when memory runs out; many editing methods build a new string and
 * swapContents it in, so inputs that point into this string stay valid. Searching and case changes
 * mostly work on the C-string part up to the first NUL, while length-based methods cover the whole
 * block. The file also holds glob matching, numeric reading, fixed-field writing, formatted
 * printing through hUtl::rewriteFormat, ${NAME} expansion and stream reading.
 */
#include "utility/hString.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>

#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/hUtl.h"

namespace {

// The one block that every empty string points at. It is never written.
char gEmptyBlock[1] = {0};

// Handed out instead of the shared empty block (or the terminator) where a
// caller asks for a modifiable character, so that a write cannot reach them.
char& scratchChar() {
  // thread_local gives each thread its own scratch character, and it is reset to 0 on every call,
  // so a later read sees a NUL even after an earlier write through it.
  thread_local char scratch = 0;
  scratch = 0;
  return scratch;
}

// Size of the formatting buffer: at most 10239 characters and the terminator.
const int kFormatBufferSize = 10240;

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Separator for capitalizeEveryWord: outside ASCII, punctuation or white space.
bool isWordSeparator(unsigned char c) { return c > 127 || std::ispunct(c) || std::isspace(c); }

// Folds only ASCII 'A' to 'Z' and does not depend on the locale, unlike std::tolower.
char foldLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Length of the C-string part of a block (up to the first NUL or n).
int cLength(char const* p, int n) {
  // memchr is bounded by n, so the search never goes past the block; for "ab\0cd" with n 5 the
  // result is 2.
  void const* z = std::memchr(p, 0, size_t(n));
  return z ? int(static_cast<char const*>(z) - p) : n;
}

[[noreturn]] void allocationFailed(char const* method) {
  throw UtlExcept("Could not allocate memory for the string", method, __LINE__, __FILE__);
}

// Length of a C text, which must fit the 32-bit length of a string.
int textLength(char const* s) {
  size_t n = std::strlen(s);
  // Texts longer than INT_MAX do not fit the int length and are reported as an allocation failure.
  if (n > size_t(INT_MAX)) allocationFailed("hString::hString");
  return int(n);
}

// Matches one text character c against the pattern element at p ('?', a
// class or a literal; never '*'). Sets next to the element after it.
bool globOne(char const* p, char c, char const*& next) {
  if (*p == '?') {
    next = p + 1;
    return true;
  }
  // There is no escape character: anything other than '?' and '[' is matched literally.
  if (*p != '[') {
    next = p + 1;
    return *p == c;
  }
  ++p;
  bool negate = false;
  if (*p == '^') {
    negate = true;
    ++p;
  }
  bool found = false;
  // Bytes compare as signed char, so a range such as "[a-z]" never takes a byte above 127.
  signed char sc = static_cast<signed char>(c);
  // A ']' right after '[' or "[^" closes an empty class; a class that is
  // never closed ends with the pattern.
  while (*p && *p != ']') {
    signed char lo = static_cast<signed char>(*p);
    // A '-' just before ']' or at the end of the pattern is a literal member, so "[a-]" takes 'a'
    // and '-'.
    if (p[1] == '-' && p[2] && p[2] != ']') {
      signed char hi = static_cast<signed char>(p[2]);
      if (sc >= lo && sc <= hi) found = true;
      p += 3;
    } else {
      if (sc == lo) found = true;
      ++p;
    }
  }
  // The ']' is skipped only when present; an unclosed class leaves next at the pattern's end.
  if (*p == ']') ++p;
  next = p;
  return found != negate;
}

// Glob matching of a whole C text against a whole C pattern; see
// hString::match. Every element other than '*' takes exactly one character,
// so on a mismatch it is enough to let the last '*' take one more character:
// the answer is that of trying every tail at every '*', without the
// exponential cost of doing so.
bool globMatch(char const* p, char const* t) {
  char const* starP = nullptr;  // pattern just after the last '*'
  char const* starT = nullptr;  // text position that '*' currently stops at
  while (*t) {
    if (*p == '*') {
      while (*p == '*') ++p;
      // A run of '*' at the end of the pattern takes whatever text remains.
      if (*p == 0) return true;
      starP = p;
      starT = t;
      continue;
    }
    char const* next = nullptr;
    // Checking *p first means that text left over after the pattern has ended cannot match.
    if (*p && globOne(p, *t, next)) {
      p = next;
      ++t;
      continue;
    }
    if (!starP) return false;
    p = starP;
    // Retry at the last '*' with one more character taken; for "*b" against "aab", '*' takes "",
    // then "a", then "aa", and 'b' then matches.
    t = ++starT;
  }
  while (*p == '*') ++p;
  // Once the text is used up, only '*' elements may remain in the pattern.
  return *p == 0;
}

}  // namespace

const hString hString::blank;

// ---------------------------------------------------------------------------
// Block management

void hString::myResize(int n) {
  // A length of 0 or less frees the block and returns to the shared empty block.
  if (n <= 0) {
    if (myPointer != gEmptyBlock) std::free(myPointer);
    myPointer = gEmptyBlock;
    myLength = 0;
    return;
  }
  char* block;
  // The shared block is static, so the first real block comes from malloc instead of realloc.
  if (myPointer == gEmptyBlock) {
    block = static_cast<char*>(std::malloc(size_t(n) + 1));
    if (!block) allocationFailed("hString::myResize");
    std::memset(block, 0, size_t(n) + 1);
  } else {
    block = static_cast<char*>(std::realloc(myPointer, size_t(n) + 1));
    if (!block) allocationFailed("hString::myResize");
    // Grown bytes are zeroed: growing "abc" to 5 gives "abc\0\0", and the terminator is set on the
    // next line.
    if (n > myLength) std::memset(block + myLength, 0, size_t(n - myLength));
  }
  block[n] = 0;
  myPointer = block;
  myLength = n;
}

void hString::myAssign(char const* p, int n) {
  if (n <= 0) {
    myResize(0);
    return;
  }
  // The new block is filled before the old one is freed, so p may point into this string's own
  // content; a null p gives n NUL characters.
  char* block = static_cast<char*>(std::malloc(size_t(n) + 1));
  if (!block) allocationFailed("hString::myAssign");
  if (p)
    std::memcpy(block, p, size_t(n));
  else
    std::memset(block, 0, size_t(n));
  block[n] = 0;
  if (myPointer != gEmptyBlock) std::free(myPointer);
  myPointer = block;
  myLength = n;
}

void hString::myAppend(char const* p, int n) {
  if (n <= 0) return;
  int old = myLength;
  // Checked before adding, so old + n cannot overflow the int length.
  if (n > INT_MAX - old) allocationFailed("hString::myAppend");  // the length is a 32-bit int
  std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
  std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(myPointer);
  // The inclusive upper bound also catches a pointer to the terminator; myResize may move the
  // block with realloc, which would leave p dangling.
  if (myPointer != gEmptyBlock && at >= begin && at <= begin + std::uintptr_t(myLength)) {
    // Appending a piece of ourselves: copy it aside before the block moves.
    hString copy(n, static_cast<char const*>(nullptr));
    std::memcpy(copy.myPointer, p, size_t(n));
    myResize(old + n);
    std::memcpy(myPointer + old, copy.myPointer, size_t(n));
    return;
  }
  myResize(old + n);
  std::memcpy(myPointer + old, p, size_t(n));
}

// ---------------------------------------------------------------------------
// Construction

hString::hString() : myPointer(gEmptyBlock), myLength(0) {}

// Unlike operator+=(char), a NUL character here gives a string of length 1.
hString::hString(char c) : myPointer(gEmptyBlock), myLength(0) { myAssign(&c, 1); }

hString::hString(char const* s) : myPointer(gEmptyBlock), myLength(0) {
  // A null text gives the empty string.
  if (s) myAssign(s, textLength(s));
}

hString::hString(int n, char const* s) : myPointer(gEmptyBlock), myLength(0) {
  if (n <= 0) return;
  myResize(n);  // zero-filled
  if (s) {
    // Copies up to the first NUL within n and leaves the rest zero, so n 5 with "ab" gives
    // "ab\0\0\0" of length 5.
    size_t k = strnlen(s, size_t(n));
    std::memcpy(myPointer, s, k);
  }
}

hString::hString(int n, char c) : myPointer(gEmptyBlock), myLength(0) {
  if (n <= 0) return;
  myResize(n);
  std::memset(myPointer, c, size_t(n));
}

hString::hString(hString const& other) : myPointer(gEmptyBlock), myLength(0) {
  // Copies by length, so embedded NUL characters are kept.
  myAssign(other.myPointer, other.myLength);
}

hString::~hString() {
  if (myPointer != gEmptyBlock) std::free(myPointer);
}

hString hString::number(int value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d", value);
  return hString(buf);
}

hString hString::number(double value) {
  char buf[64];
  // %.15G keeps 15 significant digits and writes an upper-case exponent: 1e20 gives "1E+20" and
  // 0.1 gives "0.1".
  std::snprintf(buf, sizeof buf, "%.15G", value);
  return hString(buf);
}

hString hString::number(float value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7G", double(value));
  return hString(buf);
}

hString hString::number(long long value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld", value);
  return hString(buf);
}

int hString::stricmp(char const* a, char const* b) {
  // A null pointer compares as the empty text.
  if (!a) a = "";
  if (!b) b = "";
  for (;; ++a, ++b) {
    int ca = static_cast<unsigned char>(foldLower(*a));
    int cb = static_cast<unsigned char>(foldLower(*b));
    // The result is cb minus ca, so ("a", "B") gives 1; the loop ends at the first difference or
    // at the end of a, where equal texts end together.
    if (ca != cb || *a == 0) return cb - ca;
  }
}

// ---------------------------------------------------------------------------
// Assignment and appending

hString& hString::operator=(hString const& other) {
  // Self-assignment is skipped, though myAssign would also cope with it.
  if (this != &other) myAssign(other.myPointer, other.myLength);
  return *this;
}

hString& hString::operator=(char const* s) {
  if (!s || !*s) {
    myResize(0);
  } else if (s >= myPointer && s <= myPointer + myLength) {
    hString copy(s);
    swapContents(copy);
  } else {
    myAssign(s, textLength(s));
  }
  return *this;
}

hString& hString::operator=(char c) {
  myAssign(&c, 1);
  return *this;
}

hString& hString::operator+=(hString const& s) {
  myAppend(s.myPointer, s.myLength);
  return *this;
}

hString& hString::operator+=(char const* s) {
  if (s) myAppend(s, textLength(s));
  return *this;
}

hString& hString::operator+=(char c) {
  char text[2] = {c, 0};
  // Goes through the C-text append, so appending '\0' adds nothing.
  return hString::operator+=(static_cast<char const*>(text));
}

hString& hString::append(hString const& s) { return operator+=(s); }

hString& hString::operator<<(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", v);
  return hString::operator+=(static_cast<char const*>(buf));
}

hString& hString::operator<<(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7G", double(v));
  return hString::operator+=(static_cast<char const*>(buf));
}

hString& hString::operator<<(int v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d", v);
  return hString::operator+=(static_cast<char const*>(buf));
}

// Routed through number(long long), which formats with %lld.
hString& hString::operator<<(long long v) { return hString::operator+=(number(v)); }

hString& hString::operator<<(char const* s) { return operator+=(s); }

hString& hString::operator<<(char c) { return operator+=(c); }

hString& hString::operator<<(hString const& s) { return operator+=(s); }

hString hString::operator+(hString const& s) {
  hString r(*this);
  r.hString::operator+=(s);
  return r;
}

hString hString::operator+(hString const& s) const {
  hString r(*this);
  r.hString::operator+=(s);
  return r;
}

void hString::swapContents(hString& other) {
  // Only the pointer and length move, with no allocation, which the rebuild-and-swap methods rely
  // on.
  char* p = myPointer;
  int n = myLength;
  myPointer = other.myPointer;
  myLength = other.myLength;
  other.myPointer = p;
  other.myLength = n;
}

// ---------------------------------------------------------------------------
// Size and access

int hString::getSize() const { return myLength; }
int hString::size() const { return myLength; }
int hString::length() const { return myLength; }
char const* hString::pointer() const { return myPointer; }
char const* hString::c_str() const { return myPointer; }
char const* hString::string() const { return myPointer; }

char* hString::spointer() {
  // An empty string hands out the scratch character, so a write through the result cannot change
  // the shared empty block.
  if (myPointer == gEmptyBlock) return &scratchChar();
  return myPointer;
}

char& hString::operator[](int i) {
  if (myLength == 0) return scratchChar();
  // An index out of range returns the first character instead of failing.
  if (i < 0 || i >= myLength) return myPointer[0];
  return myPointer[i];
}

char const& hString::operator[](int i) const {
  // On an empty string this returns the shared block's NUL, which is only read through a const
  // reference.
  if (i < 0 || i >= myLength) return myPointer[0];
  return myPointer[i];
}

char& hString::at(unsigned int i) {
  // Position myLength is allowed here, unlike in the const version below.
  if (i > unsigned(myLength))
    throw UtlExcept("Trying to index beyond end of string", "hString::at()", __LINE__, __FILE__);
  // The terminator itself is handed out as a scratch character, so that a
  // write there cannot remove it.
  if (i == unsigned(myLength)) return scratchChar();
  return myPointer[i];
}

char const& hString::at(unsigned int i) const {
  if (i >= unsigned(myLength))
    throw UtlExcept("Requested position is out of range.", "hString::at()", __LINE__, __FILE__);
  return myPointer[i];
}

bool hString::isBlank() const {
  // The scan stops at the first NUL, so "  \0x" counts as blank.
  for (int i = 0; i < myLength && myPointer[i]; ++i)
    if (!isBlankOrTab(myPointer[i])) return false;
  return true;
}

// Same as isBlank, so a string of blanks and tabs also counts as empty.
bool hString::isEmpty() const { return isBlank(); }

void hString::print() const { std::fprintf(stdout, "\"%s\"\n", myPointer); }

// ---------------------------------------------------------------------------
// Comparison

bool hString::operator==(hString const& s) const {
  // Equal lengths are required first, then strcmp compares only up to the first NUL.
  return myLength == s.myLength && std::strcmp(myPointer, s.myPointer) == 0;
}
// A null text compares equal to the empty string.
bool hString::operator==(char const* s) const { return std::strcmp(myPointer, s ? s : "") == 0; }
bool hString::operator!=(hString const& s) const { return !(*this == s); }
bool hString::operator!=(char const* s) const { return !(*this == s); }
bool hString::operator<(hString const& s) const { return std::strcmp(myPointer, s.myPointer) < 0; }
bool hString::operator<(char const* s) const { return std::strcmp(myPointer, s ? s : "") < 0; }
bool hString::operator<=(hString const& s) const { return std::strcmp(myPointer, s.myPointer) <= 0; }
bool hString::operator<=(char const* s) const { return std::strcmp(myPointer, s ? s : "") <= 0; }
bool hString::operator>(hString const& s) const { return std::strcmp(myPointer, s.myPointer) > 0; }
bool hString::operator>(char const* s) const { return std::strcmp(myPointer, s ? s : "") > 0; }
bool hString::operator>=(hString const& s) const { return std::strcmp(myPointer, s.myPointer) >= 0; }
bool hString::operator>=(char const* s) const { return std::strcmp(myPointer, s ? s : "") >= 0; }

bool operator==(char const* a, hString const& b) { return std::strcmp(a ? a : "", b.c_str()) == 0; }

int hString::stricmp(hString const& s) const { return stricmp(myPointer, s.c_str()); }
int hString::stricmp(char const* s) const { return stricmp(myPointer, s); }

// ---------------------------------------------------------------------------
// Search and count

int hString::search(char c) const {
  // strchr would find the terminator for c == 0, so NUL is excluded.
  if (myLength == 0 || c == 0) return -1;
  char const* p = std::strchr(myPointer, c);
  return p ? int(p - myPointer) : -1;
}

int hString::count(char c) const {
  int n = 0;
  // Counts over the whole block, including characters after an embedded NUL.
  for (int i = 0; i < myLength; ++i)
    if (myPointer[i] == c) ++n;
  return n;
}

int hString::search(char const* s, int start) const {
  if (!s || !*s || myLength == 0 || start < 0 || start >= myLength) return -1;
  // A start past the first NUL is refused because strstr would only see text beyond it.
  if (start > cLength(myPointer, myLength)) return -1;
  char const* p = std::strstr(myPointer + start, s);
  return p ? int(p - myPointer) : -1;
}

int hString::search(hString const& s, int start) const { return search(s.c_str(), start); }

int hString::searchInteger(hString const& s, int start) const {
  int n = s.length();
  int pos = search(s, start);
  while (pos >= 0) {
    // Past the end of the string the following character counts as 0, which is not a digit.
    char after = (pos + n < myLength) ? myPointer[pos + n] : 0;
    bool digitAfter = after >= '0' && after <= '9';
    bool digitBefore = pos > 0 && myPointer[pos - 1] >= '0' && myPointer[pos - 1] <= '9';
    // Only a hit with no digit on either side counts: for "12" in "112 12" the hit at 1 has '1'
    // before it, the search goes on from 3, and 4 is returned.
    if (!digitAfter && !digitBefore) return pos;
    int next = pos + (n > 0 ? n : 1);
    if (next >= myLength) return -1;
    pos = search(s, next);
  }
  return -1;
}

int hString::searchForLast(char c, int& pos) const {
  // pos is set to 0 even when nothing is found.
  pos = 0;
  if (myLength == 0 || c == 0) return -1;
  char const* p = std::strrchr(myPointer, c);
  if (!p) return -1;
  pos = int(p - myPointer);
  return 0;
}

int hString::searchForLast(hString const& s, int& pos) const {
  pos = 0;
  if (s.length() == 0 || myLength == 0) return -1;
  char const* needle = s.c_str();
  char const* last = nullptr;
  // Advances one character after each hit, so overlapping hits count: the last "aa" in "aaa" is at
  // 1.
  for (char const* p = std::strstr(myPointer, needle); p; p = std::strstr(p + 1, needle)) last = p;
  if (!last) return -1;
  pos = int(last - myPointer);
  return 0;
}

int hString::find_first_of(hString const& set, unsigned int start) const {
  if (start >= unsigned(myLength)) return -1;
  char const* members = set.c_str();
  // The scan stops at the first NUL of this string.
  for (int i = int(start); i < myLength && myPointer[i]; ++i)
    if (std::strchr(members, myPointer[i])) return i;
  return -1;
}

int hString::find_first_not_of(hString const& set, unsigned int start) const {
  if (start >= unsigned(myLength)) return -1;
  char const* members = set.c_str();
  for (int i = int(start); i < myLength && myPointer[i]; ++i)
    if (!std::strchr(members, myPointer[i])) return i;
  return -1;
}

// ---------------------------------------------------------------------------
// Changing the characters

int hString::replace(char a, char b) {
  int replaced = 0;
  for (int i = 0; i < myLength; ++i)
    if (myPointer[i] == a) {
      myPointer[i] = b;
      ++replaced;
    }
  // Returns 0 when at least one character changed, -1 when none did.
  return replaced ? 0 : -1;
}

int hString::replace(hString const& from, hString const& to) {
  // The texts are searched as C strings; either may be this very string, so
  // both are copied before the content is moved aside.
  hString needle(from.c_str());
  hString insert(to);
  // An empty needle or empty string leaves the content as it is and still returns 0.
  if (needle.length() == 0 || myLength == 0) return 0;
  hString source;
  swapContents(source);  // this string is rebuilt from the old content
  hString result;
  char const* base = source.c_str();
  // Hits are searched only in the C-string part; anything after its end is copied unchanged by the
  // final append.
  int textEnd = cLength(base, source.length());
  int at = 0;
  while (at < textEnd) {
    char const* hit = std::strstr(base + at, needle.c_str());
    if (!hit) break;
    int pos = int(hit - base);
    result.myAppend(base + at, pos - at);
    result.myAppend(insert.c_str(), insert.length());
    // Hits are taken left to right without overlap, so "aa" to "b" in "aaa" gives "ba".
    at = pos + needle.length();
  }
  result.myAppend(base + at, source.length() - at);
  swapContents(result);
  return 0;
}

hString& hString::replace(unsigned int pos, unsigned int count, hString const& text, unsigned int textPos,
                          unsigned int textCount) {
  hString piece = text.substr(textPos, textCount);
  // A position past the end is clamped to the length, so the piece is appended.
  long long p = pos > unsigned(myLength) ? myLength : pos;
  long long tail = (long long)pos + (long long)count;
  hString result(int(p), static_cast<char const*>(nullptr));
  if (p > 0) std::memcpy(result.myPointer, myPointer, size_t(p));
  result.myAppend(piece.myPointer, piece.myLength);
  // Nothing of the old text follows when pos + count reaches the end; for "abcdef" with pos 2,
  // count 2 and piece "XY" the result is "abXYef".
  if (tail < myLength) result.myAppend(myPointer + tail, int(myLength - tail));
  swapContents(result);
  return *this;
}

int hString::removeAll(char c) {
  int w = 0;
  // Compacts in place: w trails r and receives every character that is kept.
  for (int r = 0; r < myLength; ++r)
    if (myPointer[r] != c) myPointer[w++] = myPointer[r];
  if (w != myLength) myResize(w);
  return 0;
}

int hString::replaceNonAscii() {
  int n = cLength(myPointer, myLength);
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(myPointer[i]);
    // A carriage return becomes NUL, which ends the C-string part there while the length stays the
    // same.
    if (c == '\r')
      myPointer[i] = 0;
    else if (c > 127 || (std::iscntrl(c) && !std::isspace(c)))
      myPointer[i] = ' ';
  }
  return 0;
}

int hString::setSize(int n) {
  if (n == myLength) return n;
  // Sizes below 1 are refused with -1 unless they equal the current length.
  if (n < 1) return -1;
  myResize(n);
  // Only the first character is cleared: "abc" resized to 5 holds "\0bc\0\0", which reads as an
  // empty C text.
  myPointer[0] = 0;
  return n;
}

int hString::truncate(int n) {
  if (n < 0) return -1;
  // truncate only shortens; a larger n changes nothing and still returns 0.
  if (n >= myLength) return 0;
  myResize(n);
  return 0;
}

void hString::erase() { truncate(0); }

void hString::fill(char c) {
  if (myLength > 0) std::memset(myPointer, c, size_t(myLength));
}

int hString::fill(int n, char c) {
  if (n < 1) return -1;
  // The whole content is replaced by n copies of c, whatever the old length.
  hString filled(n, c);
  swapContents(filled);
  return n;
}

hString& hString::reverse() {
  // A string that starts with NUL is left as it is; otherwise the whole block is reversed,
  // embedded NULs included.
  if (myLength == 0 || myPointer[0] == 0) return *this;
  for (int i = 0, j = myLength - 1; i < j; ++i, --j) {
    char t = myPointer[i];
    myPointer[i] = myPointer[j];
    myPointer[j] = t;
  }
  return *this;
}

hString& hString::toUpperCase() {
  // Only ASCII letters change, and the scan stops at the first NUL, as in the next two methods.
  for (int i = 0; i < myLength && myPointer[i]; ++i)
    if (myPointer[i] >= 'a' && myPointer[i] <= 'z') myPointer[i] = char(myPointer[i] - 'a' + 'A');
  return *this;
}

hString& hString::toLowerCase() {
  for (int i = 0; i < myLength && myPointer[i]; ++i)
    if (myPointer[i] >= 'A' && myPointer[i] <= 'Z') myPointer[i] = char(myPointer[i] - 'A' + 'a');
  return *this;
}

hString& hString::capitalize() {
  if (myLength == 0 || myPointer[0] == 0) return *this;
  if (myPointer[0] >= 'a' && myPointer[0] <= 'z') myPointer[0] = char(myPointer[0] - 'a' + 'A');
  for (int i = 1; i < myLength && myPointer[i]; ++i)
    if (myPointer[i] >= 'A' && myPointer[i] <= 'Z') myPointer[i] = char(myPointer[i] - 'A' + 'a');
  return *this;
}

hString& hString::capitalizeEveryWord() {
  if (myLength == 0 || myPointer[0] == 0) return *this;
  if (myPointer[0] >= 'a' && myPointer[0] <= 'z') myPointer[0] = char(myPointer[0] - 'a' + 'A');
  for (int i = 1; i < myLength && myPointer[i]; ++i) {
    char& c = myPointer[i];
    // A letter is upper-cased after a separator and lower-cased otherwise: "o'neil mcDONALD"
    // becomes "O'Neil Mcdonald".
    if (isWordSeparator(static_cast<unsigned char>(myPointer[i - 1]))) {
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = char(c - 'A' + 'a');
    }
  }
  return *this;
}

// ---------------------------------------------------------------------------
// Pieces and splitting

hString hString::get(int from, int to) const {
  // A negative start and a start after the end are reported through Message::fatal.
  if (from < 0) Message::fatal("hString::get", 0, "negative startIndex %d for string %s", from, myPointer);
  if (from > to)
    Message::fatal("hString::get", 0, "startIndex %d greater than endIndex %d for string %s", from, to, myPointer);
  if (from >= myLength) return hString();
  // The end is clamped, so "hello".get(1, 10) gives "ello".
  if (to > myLength - 1) to = myLength - 1;
  // The length is always to - from + 1, but the copy stops at an embedded NUL and the rest stays
  // zero.
  return hString(to - from + 1, myPointer + from);
}

hString hString::getLeft(int n) const { return get(0, n - 1); }

hString hString::getMid(int pos, int n) const { return get(pos, pos + n - 1); }

hString hString::getRight(int n) const {
  // A negative n or one not below the length returns a copy of the whole string.
  if (n < 0 || n >= myLength) return hString(*this);
  if (n == 0) return hString();
  return get(myLength - n, myLength - 1);
}

hString hString::substr(unsigned int pos, unsigned int n) const {
  if (n == 0 || pos >= unsigned(myLength)) return hString();
  // UINT_MAX means up to the end; long long keeps pos + n - 1 from overflowing.
  long long last = (n == UINT_MAX) ? myLength - 1 : (long long)pos + n - 1;
  if (last > myLength - 1) last = myLength - 1;
  return get(int(pos), int(last));
}

hString hString::get(hString const& a, hString const& b) const {
  // Returns the text between the first a and the next b: for "x=[1];" with "[" and "]" the first
  // pop leaves "1];" and the second returns "1".
  if (search(a, 0) < 0) return hString();
  hString copy(*this);
  copy.pop(a);
  return copy.pop(b);
}

char* hString::get(char* buf, int outlen, int offset) const {
  // Up to outlen characters are copied and a NUL is written after them, so buf needs outlen + 1
  // bytes.
  if (!buf || outlen < 0) return buf;
  if (offset < 0 || offset >= myLength) {
    buf[0] = 0;
    return buf;
  }
  int i = 0;
  for (; i < outlen && offset + i < myLength && myPointer[offset + i]; ++i) buf[i] = myPointer[offset + i];
  buf[i] = 0;
  return buf;
}

int hString::splitAtToken(hString& left, hString& right, hString const& sep) const {
  int pos = search(sep, 0);
  // search gives -1 when sep is absent, and mySplitAt then puts the whole string in left.
  return mySplitAt(left, right, pos, sep.length());
}

int hString::splitAtToken(hString& left, hString& right, char sep) const {
  return splitAtToken(left, right, hString(sep));
}

int hString::splitAtLastToken(hString& left, hString& right, hString const& sep) const {
  int pos = 0;
  if (searchForLast(sep, pos) < 0) pos = -1;
  return mySplitAt(left, right, pos, sep.length());
}

int hString::splitAtLastToken(hString& left, hString& right, char sep) const {
  return splitAtLastToken(left, right, hString(sep));
}

int hString::mySplitAt(hString& left, hString& right, int pos, int n) const {
  if (pos < 0) {
    // The copy is taken first because left may be this very string.
    hString whole(*this);
    left = whole;
    right.erase();
    return -1;
  }
  // Both pieces are built before either output is assigned, since left or right may be this
  // string.
  hString l, r;
  if (pos > 0) l = get(0, pos - 1);
  // For "key=value" split at "=", pos 3 gives "key" and "value"; a separator at the end leaves
  // right empty.
  if (pos < myLength - n) r = get(pos + n, myLength - 1);
  left = l;
  right = r;
  return pos;
}

hString hString::pop(hString const& sep) {
  hString left, right;
  // Without a separator the whole text is returned and this string becomes empty.
  splitAtToken(left, right, sep);
  *this = right;
  return left;
}

// ---------------------------------------------------------------------------
// Trimming and filling

hString& hString::strip() {
  // Only blanks and tabs are stripped here, whereas trimLeft and trimRight also remove line ends
  // and the other white space.
  int b = 0, e = myLength;
  while (b < e && isBlankOrTab(myPointer[b])) ++b;
  while (e > b && isBlankOrTab(myPointer[e - 1])) --e;
  // Nothing to strip means no new block is made.
  if (b == 0 && e == myLength) return *this;
  hString piece(e - b, static_cast<char const*>(nullptr));
  if (e > b) std::memcpy(piece.myPointer, myPointer + b, size_t(e - b));
  swapContents(piece);
  return *this;
}

hString& hString::trimRight(hString const& src) {
  int e = src.myLength;
  while (e > 0 && isWhite(src.myPointer[e - 1])) --e;
  // On itself the string only shrinks in place; from another string the kept prefix is copied.
  if (&src == this) {
    myResize(e);
  } else {
    myAssign(src.myPointer, e);
  }
  return *this;
}

hString& hString::trimRight() { return trimRight(*this); }

hString& hString::trimLeft(hString const& src) {
  int b = 0;
  while (b < src.myLength && isWhite(src.myPointer[b])) ++b;
  // The piece is built before the swap, so src may be this very string.
  hString piece(src.myLength - b, static_cast<char const*>(nullptr));
  if (src.myLength > b) std::memcpy(piece.myPointer, src.myPointer + b, size_t(src.myLength - b));
  swapContents(piece);
  return *this;
}

hString& hString::trimLeft() { return trimLeft(*this); }

hString& hString::center(int n, char c) {
  // A NUL fill character or a width below 1 leaves the string unchanged and unstripped.
  if (c == 0 || n < 1) return *this;
  strip();
  int len = length();
  if (n > len) {
    // Odd padding puts the extra character on the right: "ab" centred in 5 with '*' gives "*ab**".
    int before = (n - len) / 2;
    hString r(n, c);
    std::memcpy(r.myPointer + before, c_str(), size_t(len));
    *this = r;
  }
  return *this;
}

hString& hString::right(int n, char c) {
  if (c == 0 || n < 1) return *this;
  strip();
  int len = length();
  if (n > len) {
    hString r(n, c);
    // Right-aligned: "ab" in 5 with '*' gives "***ab"; a text already as wide as n stays stripped
    // only.
    std::memcpy(r.myPointer + (n - len), c_str(), size_t(len));
    *this = r;
  }
  return *this;
}

hString& hString::extendTo(int n, char c) {
  // extendTo only grows the string.
  if (n > myLength) {
    int old = myLength;
    myResize(n);
    std::memset(myPointer + old, c, size_t(n - old));
  }
  return *this;
}

// ---------------------------------------------------------------------------
// Numeric reading

long hString::readi() const {
  if (myLength == 0) return 0;
  // strtol skips leading white space and stops at the first character that is not a digit.
  return std::strtol(myPointer, nullptr, 10);
}

long long hString::readi64() const {
  if (myLength == 0) return 0;
  int i = 0;
  bool negative = false;
  if (myPointer[0] == '+' || myPointer[0] == '-') {
    negative = myPointer[0] == '-';
    i = 1;
  }
  unsigned long long value = 0;  // wraps on overflow without undefined behaviour
  // No white space is skipped; digits are read up to the first non-digit, so " 5" reads as 0.
  for (; i < myLength && myPointer[i] >= '0' && myPointer[i] <= '9'; ++i)
    value = value * 10u + unsigned(myPointer[i] - '0');
  // Negating in unsigned arithmetic gives the two's-complement result without signed overflow.
  if (negative) value = 0u - value;
  return static_cast<long long>(value);
}

double hString::readd() const {
  if (myLength == 0) return 0.0;
  return std::strtod(myPointer, nullptr);
}

float hString::readf() const { return static_cast<float>(readd()); }

bool hString::readb() const {
  if (myLength == 0) return false;
  hString t;
  // Leading white space is trimmed into a copy, then trailing white space is trimmed in place.
  t.trimLeft(*this);
  t.trimRight();
  if (t.length() == 1) {
    char c = foldLower(t.myPointer[0]);
    // A single character is false only for 'f', 'n' or '0' in either case, so "x" reads true.
    return !(c == 'f' || c == 'n' || c == '0');
  }
  char const* p = t.c_str();
  // Longer texts are false only for these four words in any case; any other text reads true.
  if (stricmp(p, "no") == 0 || stricmp(p, "false") == 0 || stricmp(p, "negative") == 0 ||
      stricmp(p, "disabled") == 0)
    return false;
  return true;
}

bool hString::isInteger() const {
  if (isBlank()) return false;
  int i = 0;
  if (myPointer[0] == '+' || myPointer[0] == '-') i = 1;
  // Every position after an optional sign must be a digit, so " 12" and "1 " are rejected.
  for (; i < myLength; ++i)
    if (myPointer[i] < '0' || myPointer[i] > '9') return false;
  return true;
}

// ---------------------------------------------------------------------------
// Formatted output

hString& hString::printf(char const* format, ...) {
  va_list args;
  va_start(args, format);
  // The catch makes sure va_end runs when vprintf throws before rethrowing.
  try {
    vprintf("hString::printf", format, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  return *this;
}

hString& hString::vprintf(char const* origin, char const* format, va_list args) {
  if (!format) format = "";
  // The format is passed through hUtl::rewriteFormat before vsnprintf uses it.
  hString fixed = hUtl::rewriteFormat(origin, format);
  char buffer[kFormatBufferSize];
  int n = std::vsnprintf(buffer, sizeof buffer, fixed.c_str(), args);
  if (n < 0) {
    // The base class reports the output error under its historical origin.
    char const* where = std::strcmp(origin, "hString::printf") == 0 ? "hStrinf::printf" : origin;
    Message::fatal(where, 0, "Error writing message with format '%s'", format);
  }
  // A result of kFormatBufferSize or more means the output was cut, which is reported.
  if (n >= kFormatBufferSize) Message::fatal(origin, 0, "Message buffer overflow for format '%s'", format);
  myAssign(buffer, n);
  return *this;
}

namespace {

// Builds the printf conversion for write(); returns the text length or -1.
int formatNumber(char* out, size_t outSize, bool isFloat, int ivalue, double fvalue, long flags, int precision) {
  char spec[32];
  char* s = spec;
  *s++ = '%';
  // Flag 512 selects upper case, 1024 a '+' sign, and for floats 256 the '#' form.
  bool upper = flags & 512;
  if (flags & 1024) *s++ = '+';
  if (isFloat) {
    if (flags & 256) *s++ = '#';
    // A precision of 0 or below falls back to 6.
    int prec = precision > 0 ? precision : 6;
    char conv = 'g';
    // Flag 2048 (e) wins over 4096 (f); with neither the conversion is g.
    if (flags & 2048)
      conv = 'e';
    else if (flags & 4096)
      conv = 'f';
    if (upper) conv = char(std::toupper(conv));
    std::snprintf(s, sizeof spec - size_t(s - spec), ".%d%c", prec, conv);
    return std::snprintf(out, outSize, spec, fvalue);
  }
  char conv = 'd';
  // Octal (32) wins over decimal (16), which wins over hex (64); with none the number is decimal.
  if (flags & 32)
    conv = 'o';
  else if (flags & 16)
    conv = 'd';
  else if (flags & 64)
    conv = upper ? 'X' : 'x';
  // '#' is added only for octal and hex output.
  if (conv != 'd' && (flags & 128)) *s++ = '#';
  *s++ = conv;
  *s = 0;
  if (conv == 'd') return std::snprintf(out, outSize, spec, ivalue);
  // Octal and hex take the value as unsigned int, so -1 with flag 64 prints as ffffffff where
  // unsigned int has 32 bits.
  return std::snprintf(out, outSize, spec, static_cast<unsigned int>(ivalue));
}

// Number of decimal digits of a magnitude.
int decimalDigits(unsigned long long v) {
  // 0 counts as one digit.
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

}  // namespace

int hString::myWriteText(char const* text, int n, int from, int to, long flags, char fill) {
  char pad = fill ? fill : ' ';
  // to == -1 selects whole mode, which replaces the string's content instead of writing into a
  // field.
  if (to == -1) {
    // Whole mode: left-adjusted in 50 characters, kept up to the first blank.
    if (n > 50) return -1;
    char field[51];
    std::memcpy(field, text, size_t(n));
    std::memset(field + n, pad, size_t(50 - n));
    field[50] = 0;
    int keep = 0;
    while (keep < 50 && field[keep] != ' ') ++keep;
    myAssign(field, keep);
    return 0;
  }
  // In field mode the field must lie inside the current content, which is written over in place.
  if (from < 0 || from > to || to > myLength - 1) return -1;
  int width = to - from + 1;
  // A text wider than the field fails with -1 and leaves the content unchanged.
  if (n > width) return -1;
  // Flag 2 left-aligns unless flag 4 is also set; otherwise the text is right-aligned.
  bool left = (flags & 2) && !(flags & 4);
  char* field = myPointer + from;
  if (left) {
    std::memcpy(field, text, size_t(n));
    std::memset(field + n, pad, size_t(width - n));
  } else {
    std::memset(field, pad, size_t(width - n));
    std::memcpy(field + width - n, text, size_t(n));
  }
  return 0;
}

int hString::write(int value, int from, int to, long flags, char fill, int precision, int clip) {
  bool field = to != -1;
  if (field && (from < 0 || from > to || to > myLength - 1)) return -1;
  // Decimal unless octal is asked for, or hex is asked for without flag 16.
  bool decimal = (flags & 32) == 0 && ((flags & 16) || (flags & 64) == 0);
  if (clip && field && decimal) {
    // One position of the field is kept for the minus sign of a negative value.
    int room = to - from + 1 - (value < 0 ? 1 : 0);
    // Taken in unsigned long long, so even the magnitude of INT_MIN can be represented.
    unsigned long long magnitude = value < 0 ? 0ull - (unsigned long long)(long long)value : (unsigned long long)value;
    if (decimalDigits(magnitude) > room) {
      long long nines = 0;
      // A value that does not fit becomes the largest one that does: 12345 in a 3-wide field gives
      // 999, -12345 gives -99.
      for (int i = 0; i < room; ++i) nines = nines * 10 + 9;
      value = int(value < 0 ? -nines : nines);
    }
  }
  char text[64];
  int n = formatNumber(text, sizeof text, false, value, 0.0, flags, precision);
  // A conversion that fails or fills the whole buffer fails with -1.
  if (n < 0 || n >= int(sizeof text)) return -1;
  return myWriteText(text, n, from, to, flags, fill);
}

int hString::write(float value, int from, int to, long flags, char fill, int precision, int clip) {
  bool field = to != -1;
  if (field && (from < 0 || from > to || to > myLength - 1)) return -1;
  double v = value;
  // Clipping applies only to fixed notation, flag 4096 without 2048.
  bool fixed = (flags & 4096) && !(flags & 2048);
  bool decimal = (flags & 32) == 0 && ((flags & 16) || (flags & 64) == 0);
  char text[512];
  int n;
  // Without clipping the plain conversion is used, and a result wider than the field fails in
  // myWriteText.
  if (!(clip && field && fixed && decimal && std::isfinite(v))) {
    n = formatNumber(text, sizeof text, true, 0, v, flags, precision);
    if (n < 0 || n >= int(sizeof text)) return -1;
    return myWriteText(text, n, from, to, flags, fill);
  }

  // Clipping: the value is limited to what the field can show and the digits
  // after the point fill the rest of the field.
  int width = to - from + 1;
  bool point = (flags & 256) != 0;
  bool sign = std::signbit(v) || (flags & 1024);
  // Width 6 with 3.14159 and no flags gives 6 digit positions, so after = 6 - 1 - 1 = 4 and the
  // text is "3.1416".
  int digits = width - (sign ? 1 : 0) - (point ? 1 : 0);  // positions for digits
  if (digits < 1) digits = 1;
  // The digit count is capped at 37.
  if (digits > 37) digits = 37;
  double magnitude = std::fabs(v);
  // A magnitude below 1 still shows one integer digit, the leading 0.
  int intDigits = magnitude >= 1.0 ? int(std::floor(std::log10(magnitude))) + 1 : 1;
  int after = 0;
  bool nines = intDigits > digits;
  if (nines) {
    // More integer digits than positions gives all nines: 12345.6 in width 4 becomes 9999.
    v = std::copysign(std::pow(10.0, digits) - 1.0, v);
  } else {
    // Without flag 256 a point is written only when digits follow it.
    after = digits - intDigits - (point ? 0 : 1);
    if (after < 0) after = 0;
    // A magnitude too small to show a digit in the field becomes 0.
    if (magnitude < 0.5 * std::pow(10.0, -after)) v = 0.0;
  }
  char spec[32];
  for (;;) {
    // Builds a conversion such as "%.4f" or "%+#.2F" from the flags and the decimal count.
    std::snprintf(spec, sizeof spec, "%%%s%s.%d%c", (flags & 1024) ? "+" : "", point ? "#" : "", after,
                  (flags & 512) ? 'F' : 'f');
    n = std::snprintf(text, sizeof text, spec, v);
    if (n < 0 || n >= int(sizeof text)) return -1;
    if (n <= width) break;
    // Rounding carried into one more integer digit: give up a decimal, and
    // when none is left, take the largest value the digits can show.
    if (after > 0) {
      // For 9.99 in width 3 one decimal gives "10.0", four characters, so the decimal is dropped
      // and "10" fits.
      --after;
    } else if (!nines) {
      nines = true;
      v = std::copysign(std::pow(10.0, digits) - 1.0, v);
    } else {
      return -1;  // not even one digit and the sign fit
    }
  }
  // The text is placed into the field with myWriteText's alignment and fill.
  return myWriteText(text, n, from, to, flags, fill);
}

// ---------------------------------------------------------------------------
// Patterns, environment references, streams

bool hString::match(hString const& pattern) const { return globMatch(pattern.c_str(), myPointer); }

hString& hString::expandEnvironment() {
  // References are looked for in the C-string part; whatever follows the
  // last one (embedded NULs included) is kept as it is.
  char const* base = myPointer;
  int textEnd = cLength(base, myLength);
  int at = 0;
  hString result;
  while (at < textEnd) {
    char const* open = std::strstr(base + at, "${");
    if (!open) break;
    int nameStart = int(open - base) + 2;
    // Copies the text before "${" unchanged.
    result.myAppend(base + at, nameStart - 2 - at);
    char const* close = std::strchr(base + nameStart, '}');
    // Without a closing '}' the name runs to the end of the C-string part.
    int nameEnd = close ? int(close - base) : textEnd;
    hString name;
    name.myAssign(base + nameStart, nameEnd - nameStart);
    hString value;
    // hUtl::getenv is taken as true when the name was found, with value filled in.
    if (hUtl::getenv(name.c_str(), value)) {
      result.myAppend(value.myPointer, value.myLength);
    } else {
      // An unknown reference stays as written (an unclosed one gains no '}').
      result.myAppend(base + nameStart - 2, nameEnd - nameStart + (close ? 3 : 2));
    }
    // Without a closing '}' the name took the rest of the text.
    at = close ? nameEnd + 1 : myLength;
  }
  // Copies what follows the last reference; with HOME set to /h, "${HOME}/x" becomes "/h/x".
  result.myAppend(base + at, myLength - at);
  swapContents(result);
  return *this;
}

std::istream& hString::getQuotedString(std::istream& in, bool noQuotes) {
  // Cleared first, so the string is empty when nothing is read.
  myResize(0);
  hString collected;
  auto store = [&collected](char c) {
    // Inside a token a newline is stored as a blank, and character 127 deletes the last collected
    // character.
    if (c == '\n') {
      collected.myAppend(" ", 1);
    } else if (c == 127) {
      if (collected.myLength > 0) collected.myResize(collected.myLength - 1);
    } else {
      collected.myAppend(&c, 1);
    }
  };
  int ch;
  do {
    ch = in.get();
  } while (ch != EOF && (ch == ' ' || ch == '\n' || ch == '\t'));
  // End of input before any token leaves the string empty and the stream state as in.get set it.
  if (ch == EOF) return in;
  char first = char(ch);
  // An unquoted token ends at a blank, tab or newline, and that ending character is consumed.
  if (noQuotes || (first != '"' && first != '\'')) {
    collected.myAppend(&first, 1);
    for (;;) {
      ch = in.get();
      if (ch == EOF || ch == ' ' || ch == '\t' || ch == '\n') break;
      store(char(ch));
    }
  } else {
    for (;;) {
      ch = in.get();
      // A quoted token runs to the same quote character, which is dropped, so "two words" is read
      // without its quotes.
      if (ch == EOF || ch == first) break;
      store(char(ch));
    }
  }
  // Something was read: reaching the end of the input is not a failure.
  if (ch == EOF) in.clear(in.rdstate() & ~std::ios::failbit);
  *this = collected;
  return in;
}

// >> always reads with noQuotes true, so quote characters are kept as ordinary characters.
std::istream& operator>>(std::istream& in, hString& s) { return s.getQuotedString(in, true); }

// Writes only up to the first NUL of the string.
std::ostream& operator<<(std::ostream& out, hString const& s) { return out << s.c_str(); }
