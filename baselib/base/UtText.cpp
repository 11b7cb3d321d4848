#include "baselib/base/UtText.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtMemory.h"

namespace {

constexpr int32_t logicalTrue = -1;
constexpr int32_t logicalFalse = 0;

// Last non-blank position, 0 when there is none.
int32_t lastNonBlank(char const* field, int32_t length) {
  if (field == nullptr) return 0;
  int32_t last = length;
  while (last > 0 && field[last - 1] == ' ') --last;
  return last;
}

// First position not equal to c, 0 when there is none.
int32_t firstOther(char const* field, int32_t length, char c) {
  if (field == nullptr) return 0;
  for (int32_t i = 0; i < length; ++i) {
    if (field[i] != c) return i + 1;
  }
  return 0;
}

// The first word of the field delimited by c: start and end positions, 0 and 0 for none.
void findWord(char const* field, int32_t length, char c, int32_t* start, int32_t* end) {
  int32_t const first = firstOther(field, length, c);
  *start = first;
  *end = 0;
  if (first == 0) return;
  int32_t i = first;
  while (i < length && field[i] != c) ++i;
  *end = i;
}

void changeCase(char* text, size_t length, char from, char to) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] >= from && text[i] <= from + 25) text[i] = static_cast<char>(text[i] - from + to);
  }
}

size_t count(int32_t n) { return n > 0 ? static_cast<size_t>(n) : 0; }

// Glob matching. Every pattern item other than "*" matches exactly one
// character, so the match keeps only the last "*" as its point of return:
// when an item fails, that "*" takes one more character. This gives the
// same answers as trying every split after every "*", without its
// exponential cost on patterns with many stars.
class Glob {
 public:
  Glob(char const* text, char const* pattern) : myText(text), myPattern(pattern) {}

  bool matches() const {
    char const* t = myText;
    char const* p = myPattern;
    char const* starNext = nullptr;  // the pattern after the last "*"
    char const* starText = nullptr;  // where that "*"'s run ends so far
    while (*t != '\0') {
      if (*p == '*') {
        starNext = ++p;
        starText = t;
        continue;
      }
      char const* next = nullptr;
      if (*p != '\0' && matchOne(p, *t, &next)) {
        p = next;
        ++t;
        continue;
      }
      if (starNext == nullptr) return false;
      p = starNext;
      t = ++starText;
    }
    while (*p == '*') ++p;
    return *p == '\0';
  }

 private:
  // Whether the pattern item at p matches c; *next is the item after it.
  static bool matchOne(char const* p, char c, char const** next) {
    if (*p == '?') {
      *next = p + 1;
      return true;
    }
    if (*p != '[') {
      *next = p + 1;
      return *p == c;
    }
    ++p;
    bool negated = false;
    if (*p == '^') {
      negated = true;
      ++p;
    }
    bool member = false;
    // A "]" right after the "[" (or the "^") closes an empty class; a class
    // that is never closed runs to the end of the pattern.
    while (*p != '\0' && *p != ']') {
      signed char const low = static_cast<signed char>(*p);
      if (p[1] == '-' && p[2] != '\0' && p[2] != ']') {
        signed char const high = static_cast<signed char>(p[2]);
        signed char const value = static_cast<signed char>(c);
        if (value >= low && value <= high) member = true;
        p += 3;
      } else {
        if (*p == c) member = true;
        ++p;
      }
    }
    *next = *p == ']' ? p + 1 : p;
    return member != negated;
  }

  char const* myText;
  char const* myPattern;
};

}  // namespace

extern "C" {

int32_t ut_ltext_(char const* field, int32_t length) {
  int32_t const last = lastNonBlank(field, length);
  return last > 0 ? last : 1;
}

int32_t ut_ljust_(char const* field, int32_t length) {
  int32_t const first = firstOther(field, length, ' ');
  return first > 0 ? first : 1;
}

void ut_strlimits_(char const* field, int32_t* first, int32_t* last, int32_t length) {
  *first = firstOther(field, length, ' ');
  *last = *first > 0 ? lastNonBlank(field, length) : 0;
}

void ut_strword_(char const* field, int32_t* start, int32_t* end, int32_t length) {
  findWord(field, length, ' ', start, end);
}

void ut_strtok_(char const* field, char const* delimiter, int32_t* start, int32_t* end, int32_t length,
                int32_t delimiterLength) {
  char const c = delimiter != nullptr && delimiterLength > 0 ? delimiter[0] : ' ';
  findWord(field, length, c, start, end);
}

void ut_lower_(char* field, int32_t length) {
  if (field != nullptr) changeCase(field, count(length), 'A', 'a');
}

void ut_up_(char* field, int32_t length) {
  if (field != nullptr) changeCase(field, count(length), 'a', 'A');
}

void UT_lower(char* text) {
  if (text != nullptr) changeCase(text, std::strlen(text), 'A', 'a');
}

void UT_up(char* text) {
  if (text != nullptr) changeCase(text, std::strlen(text), 'a', 'A');
}

void UT_trunc(char* text, int32_t n) {
  if (text == nullptr || n < 0) return;
  size_t const length = std::strlen(text);
  size_t end = n == 0 || static_cast<size_t>(n) > length ? length : static_cast<size_t>(n);
  while (end > 0 && text[end - 1] == ' ') text[--end] = '\0';
}

char* UT_nullt(char const* field, int32_t n) {
  size_t const length = static_cast<size_t>(field != nullptr && n > 0 ? lastNonBlank(field, n) : 0);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) ErFacility::failCall("UT_nullt", 1, "No memory for a copy of %zu characters.", length);
  if (length > 0) std::memcpy(copy, field, length);
  copy[length] = '\0';
  return copy;
}

char* UT_strdup(char const* field, int32_t n, int32_t trim) {
  size_t const width = count(n);
  // (n + 4) / 4 words hold the n characters and the NUL.
  char* copy = static_cast<char*>(UT_alloc(static_cast<int32_t>((width + 4) / 4)));
  if (copy == nullptr) ErFacility::failCall("UT_strdup", 1, "No workspace for a copy of %zu characters.", width);
  size_t length = field != nullptr ? strnlen(field, width) : 0;
  if (length > 0) std::memcpy(copy, field, length);
  if (trim != 0) {
    while (length > 0 && copy[length - 1] == ' ') --length;
  }
  copy[length] = '\0';
  return copy;
}

void UT_strfort(char const* text, char* field, int32_t n) {
  if (text == nullptr || field == nullptr || n < 0) return;
  size_t const width = static_cast<size_t>(n);
  size_t const length = strnlen(text, width);
  std::memcpy(field, text, length);
  std::memset(field + length, ' ', width - length);
}

void UT_getstr(char* field, void const* area, int32_t m, int32_t n) {
  size_t const width = count(n);
  size_t const copied = count(m) < width ? count(m) : width;
  if (copied > 0) std::memcpy(field, area, copied);
  if (width > copied) std::memset(field + copied, ' ', width - copied);
}

void ut_getstr_(char* field, void const* area, int32_t* m, int32_t fieldLength) {
  UT_getstr(field, area, *m, fieldLength);
}

void UT_putstr(void* area, char const* field, int32_t m, int32_t n) {
  char* bytes = static_cast<char*>(area);
  size_t const size = count(m);
  size_t const copied = count(n) < size ? count(n) : size;
  if (copied > 0) std::memcpy(bytes, field, copied);
  if (size > copied) std::memset(bytes + copied, ' ', size - copied);
}

void ut_putstr_(void* area, char const* field, int32_t* m, int32_t fieldLength) {
  UT_putstr(area, field, *m, fieldLength);
}

void ut_reptab_(char* field, int32_t length) {
  if (field == nullptr || length <= 0) return;
  int32_t const n = length;
  std::string rest;
  // Segment s ... s + 7 expands its first tab to the stop t; a second tab
  // of the same segment is moved into the next one and expanded there.
  for (int32_t s = 1, t = 9; t <= n; s += 8, t += 8) {
    int32_t const last = lastNonBlank(field, n);
    if (s > last) break;
    int32_t const segmentEnd = s + 7 < last ? s + 7 : last;
    int32_t p = 0;
    for (int32_t column = s; column <= segmentEnd; ++column) {
      if (field[column - 1] == '\t') {
        p = column;
        break;
      }
    }
    if (p == 0) continue;
    // The rest after the tab moves to the stop, cut at the field's end.
    rest.assign(field + p, static_cast<size_t>(n - p));
    size_t const room = static_cast<size_t>(n - t + 1);
    std::memcpy(field + t - 1, rest.data(), room < rest.size() ? room : rest.size());
    std::memset(field + p - 1, ' ', static_cast<size_t>(t - p));
  }
}

void ut_format_(int32_t* id, int32_t* k) {
  int32_t const entries = ss_asize_(id, k);
  std::string text;
  for (int32_t n = 1; n <= entries; ++n) {
    // The whole text is read, however long (entry n holds the id of its
    // block, whose first data word is its length).
    int32_t const textId = ss_getnth_(id, k, &n);
    int32_t const length = textId != 0 ? ih[textId] : 0;
    if (length <= 0) continue;
    text.assign(static_cast<size_t>(length), ' ');
    ss_getatext_(text.data(), length, id, k, &n);
    for (char& c : text) {
      if (c == '#') c = ' ';
    }
    // Stored without its trailing blanks; a text left blank becomes no text.
    ss_putatext_(id, k, &n, text.data(), lastNonBlank(text.data(), length));
  }
}

void UT_format(int32_t id, int32_t k) { ut_format_(&id, &k); }

int32_t UT_match(char const* text, char const* pattern) {
  Glob const glob(text != nullptr ? text : "", pattern != nullptr ? pattern : "");
  return glob.matches() ? logicalTrue : logicalFalse;
}

int32_t ut_match_(char const* text, char const* pattern, int32_t textLength, int32_t patternLength) {
  std::string const t(text != nullptr ? text : "", static_cast<size_t>(lastNonBlank(text, textLength)));
  std::string const p(pattern != nullptr ? pattern : "", static_cast<size_t>(lastNonBlank(pattern, patternLength)));
  return UT_match(t.c_str(), p.c_str());
}

int32_t S8_textcmp(int64_t a, int64_t /*ignored*/, int64_t b) {
  // Each text: a 64-bit length at its index, its characters from the next word.
  int64_t const lengthA = i8h[a];
  int64_t const lengthB = i8h[b];
  unsigned char const* textA = reinterpret_cast<unsigned char const*>(i8h + a + 1);
  unsigned char const* textB = reinterpret_cast<unsigned char const*>(i8h + b + 1);
  int64_t const common = lengthA < lengthB ? lengthA : lengthB;
  for (int64_t i = 0; i < common; ++i) {
    if (textA[i] != textB[i]) return static_cast<int32_t>(textA[i]) - static_cast<int32_t>(textB[i]);
    if (textA[i] == '\0') break;
  }
  if (lengthA == lengthB) return 0;
  return lengthA < lengthB ? -1 : 1;
}
}
