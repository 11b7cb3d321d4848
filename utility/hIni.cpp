/*
 * Reads ini-style text from a file or from memory into an ordered list of sections, each with an
 * ordered list of key/value entries, and answers look-ups on it. myRead splits the input into
 * lines and hands each to myReadLine, which carries the current section from one line to the next
 * by reference. Look-ups are linear scans by mySection and myEntry. getString first asks the
 * environment, then the entries, then the default. The typed getters and the list getters all
 * build on getString or on the stored entries.
 */
#include "utility/hIni.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "utility/hUCString.h"
#include "utility/hUtl.h"

namespace {

// Longest line that is read; a longer line ends the reading.
constexpr std::size_t maxLineLength = 1023;

// Only used to skip the blanks before a line's first significant character; blanks inside a line
// are never tested with it.
bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

hIni::hIni() : myFromMemory(false) {}

hIni::~hIni() = default;

void hIni::myClear() { mySections.clear(); }

void hIni::loadFromFile(char const* name) {
  myClear();
  // A null name is taken as empty; whether the open then fails or not, the content was already
  // cleared.
  myFileName = name != nullptr ? name : "";
  myFromMemory = false;
  // Binary mode does no newline translation, so a carriage return stays part of the line and of
  // the value read from it.
  std::ifstream in(myFileName.c_str(), std::ios::in | std::ios::binary);
  // An unopenable file leaves the content empty, because myClear already ran.
  if (!in) return;
  myRead(in);
}

void hIni::loadFromFile(hString const& name) { loadFromFile(name.c_str()); }

void hIni::loadFromMemory(char const* text) { loadFromMemory(hString(text != nullptr ? text : "")); }

void hIni::loadFromMemory(hString const& text) {
  myClear();
  myFileName = "";
  myFromMemory = true;
  // The explicit length passes the whole text, even past an embedded zero byte.
  std::istringstream in(std::string(text.c_str(), static_cast<std::size_t>(text.length())));
  myRead(in);
}

void hIni::myRead(std::istream& in) {
  Section* current = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    // The size excludes the newline but includes a carriage return. The first line over the limit
    // stops reading, so every later line and section is lost, e.g. "b=" plus 1022 characters is
    // 1024 and stops the loop.
    if (line.size() > maxLineLength) break;
    // current starts null, so key lines are ignored until the first section line.
    myReadLine(line.data(), static_cast<int>(line.size()), current);
  }
}

void hIni::myReadLine(char const* line, int length, Section*& current) {
  int b = 0;
  while (b < length && isWhite(line[b])) ++b;
  // Only a leading ';' or '#' makes a comment; inside a value both are kept as text.
  if (b == length || line[b] == ';' || line[b] == '#') return;

  // "[name]" with nothing after the bracket, not even a blank or a carriage return.
  if (length - b >= 3 && line[b] == '[' && line[length - 1] == ']') {
    // The brackets are dropped and any blanks inside them are kept. For example, "[Alpha]" at b =
    // 0 with length 7 gives the 5 characters from index 1. Because of the length test of 3, "[]"
    // is never a section, and "[x]y]" gives the name "x]y".
    hLCString name(length - b - 2, line + b + 1);
    // A name seen before reopens its existing section, so later entries join it rather than
    // forming a second section.
    for (Section& section : mySections) {
      if (section.name == name) {
        current = &section;
        return;
      }
    }
    mySections.push_back(Section{name, {}});
    // std::list keeps element addresses stable on push_back, so current stays valid while more
    // sections are added.
    current = &mySections.back();
    return;
  }

  // Also reached after a bracket line that failed the test above (e.g. "[Gamma] " with a trailing
  // blank); current is unchanged, so following keys go to the previous section.
  if (current == nullptr) return;  // key lines before the first section

  hLCString key;
  hString value;
  if (line[b] == '=') {
    // No key: the value runs from after the leading '=' characters to the next '='.
    int from = b;
    while (from < length && line[from] == '=') ++from;
    int to = from;
    while (to < length && line[to] != '=') ++to;
    // For example, "==lead=tail" gives from = 2 and to = 6, so the value is "lead"; the key stays
    // empty and the text after the next '=' is dropped.
    value = hString(to - from, line + from);
  } else {
    // Only the first '=' splits, so a value may itself hold '=' ("eq=x=y" gives "x=y").
    char const* equals = static_cast<char const*>(std::memchr(line + b, '=', static_cast<std::size_t>(length - b)));
    if (equals == nullptr) return;  // not a key=value line
    int at = static_cast<int>(equals - line);
    key = hLCString(at - b, line + b);
    // The key loses its surrounding blanks but the value keeps all of its own, including any
    // carriage return.
    key.strip();
    value = hString(length - at - 1, line + at + 1);
  }
  // Keys compare after lower-casing, so "KEY" after "Key" is dropped, as is a repeat in a reopened
  // section.
  if (myEntry(*current, key) != nullptr) return;  // the first occurrence wins
  current->entries.push_back(Entry{key, value});
}

hIni::Section const* hIni::mySection(hLCString const& name) const {
  for (Section const& section : mySections)
    if (section.name == name) return &section;
  return nullptr;
}

hIni::Entry const* hIni::myEntry(Section const& section, hLCString const& key) {
  for (Entry const& entry : section.entries)
    if (entry.key == key) return &entry;
  return nullptr;
}

bool hIni::doesSectionExist(hLCString const& section) const { return mySection(section) != nullptr; }

bool hIni::doesKeyExist(hLCString const& section, hLCString const& key) const {
  Section const* s = mySection(section);
  return s != nullptr && myEntry(*s, key) != nullptr;
}

hString hIni::getString(hLCString const& section, hLCString const& key, hString const& def) const {
  // Built in upper case, e.g. section "sec" and key "num" give "HINI_SEC_NUM".
  hUCString variable("HINI_");
  variable += section;
  variable += "_";
  variable += key;
  hString value;
  // A set but empty variable still wins and returns "", which makes the typed getters fall back to
  // their def.
  if (hUtl::getenv(variable.c_str(), value)) return value;
  Section const* s = mySection(section);
  Entry const* e = s != nullptr ? myEntry(*s, key) : nullptr;
  return e != nullptr ? e->value : def;
}

bool hIni::getBool(hLCString const& section, hLCString const& key, bool def) const {
  // The lower-cased copy makes the comparisons below case-insensitive.
  hLCString text(getString(section, key, hString()));
  if (text.length() == 0) return def;
  if (text.length() == 1) {
    char c = text[0];
    return c == 'e' || c == 't' || c == 'y' || (c >= '1' && c <= '9');
  }
  if (text == "yes" || text == "true" || text == "enabled") return true;
  // strtol skips leading blanks and stops at the first non-digit, so " 7" and "5a" are true while
  // "-3", "00" and "yes " are false.
  return std::strtol(text.c_str(), nullptr, 10) > 0;
}

int hIni::getInt32(hLCString const& section, hLCString const& key, int def) const {
  hString text = getString(section, key, hString());
  if (text.length() == 0) return def;
  // Parsing stops at the first non-digit, so "2.75" gives 2 and "1e3" gives 1; text without digits
  // gives 0.
  long value = std::strtol(text.c_str(), nullptr, 10);
  // Clamps values beyond int, e.g. "99999999999" gives INT_MAX.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

long long hIni::getInt64(hLCString const& section, hLCString const& key, long long def) const {
  hString text = getString(section, key, hString());
  if (text.length() == 0) return def;
  return text.readi64();
}

double hIni::getFloat64(hLCString const& section, hLCString const& key, double def) const {
  hString text = getString(section, key, hString());
  if (text.length() == 0) return def;
  // Text without a number gives 0; "1e3" gives 1000.
  return std::strtod(text.c_str(), nullptr);
}

float hIni::getFloat32(hLCString const& section, hLCString const& key, float def) const {
  hString text = getString(section, key, hString());
  if (text.length() == 0) return def;
  double value = std::strtod(text.c_str(), nullptr);
  // Beyond the float range the narrowing gives the infinity of that sign.
  if (value > FLT_MAX) return HUGE_VALF;
  if (value < -FLT_MAX) return -HUGE_VALF;
  return static_cast<float>(value);
}

int hIni::getStringDelimited(hLCString const& section, hLCString const& key, std::list<hString>& out,
                             hString const& def, hString const& delimiters) const {
  // def goes through the same splitting as a found value.
  hString text = getString(section, key, def);
  out.clear();
  // The single item may be the empty string.
  if (text.length() == 0 || delimiters.length() == 0) {
    out.push_back(text);
    return 1;
  }
  char const* p = text.c_str();
  int n = text.length();
  std::size_t nDelimiters = static_cast<std::size_t>(delimiters.length());
  int start = 0;
  for (int i = 0; i < n; ++i) {
    // Any one character of the set cuts the value; blanks around an item are kept.
    if (std::memchr(delimiters.c_str(), p[i], nDelimiters) != nullptr) {
      out.push_back(hString(i - start, p + start));
      start = i + 1;
    }
  }
  // Only a non-empty tail is added: "a,,b," gives "a", "", "b", and "," gives one empty item.
  if (start < n) out.push_back(hString(n - start, p + start));
  return static_cast<int>(out.size());
}

int hIni::getNKeys(hLCString const& section) const {
  Section const* s = mySection(section);
  return s != nullptr ? static_cast<int>(s->entries.size()) : 0;
}

int hIni::getSections(std::list<hLCString>& out) const {
  // Cleared first, so anything already in out is discarded.
  out.clear();
  for (Section const& section : mySections) out.push_back(section.name);
  return static_cast<int>(out.size());
}

int hIni::getKeysAndValues(hLCString const& section, std::list<hLCString>& keys,
                           std::list<hString>& values) const {
  // Both lists are cleared even when the section is missing.
  keys.clear();
  values.clear();
  Section const* s = mySection(section);
  if (s == nullptr) return 0;
  for (Entry const& entry : s->entries) {
    keys.push_back(entry.key);
    values.push_back(entry.value);
  }
  return static_cast<int>(keys.size());
}

int hIni::getKeys(hLCString const& section, std::list<hLCString>& keys) const {
  // The values are collected and thrown away.
  std::list<hString> values;
  return getKeysAndValues(section, keys, values);
}

int hIni::getValues(hLCString const& section, std::list<hString>& values) const {
  // The keys are collected and thrown away.
  std::list<hLCString> keys;
  return getKeysAndValues(section, keys, values);
}
