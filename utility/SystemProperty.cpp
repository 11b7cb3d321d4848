/*
 * Holds one system property: a package, a name, a description and an ordered list of text values.
 * The typed getters check the index first, which is fatal when out of range, then convert the
 * chosen value. operator>> parses one "<SystemProperty ... SystemProperty>" block of
 * case-insensitive keywords, each followed by a word or quoted text, and is fatal on malformed
 * blocks. operator<< writes the same keywords with the description and values quoted.
 */
#include "utility/SystemProperty.h"

#include <climits>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <string>

#include "utility/Message.h"

namespace {

char const* const kStreamOrigin = "SystemProperty::istream operator";

bool isWhite(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads one word delimited by white space; false when the input ended first.
// Reaching the end of the input after a word is not a failure of the stream.
bool readWord(std::istream& in, hString& word) {
  word = "";
  int c;
  do {
    c = in.get();
  } while (c != EOF && isWhite(c));
  if (c == EOF) return false;
  std::string text(1, static_cast<char>(c));
  for (;;) {
    c = in.get();
    if (c == EOF || isWhite(c)) break;
    text += static_cast<char>(c);
  }
  // get() at end of input sets both eofbit and failbit; only failbit is cleared, so a word ending
  // the input still counts as read while eof() remains visible to callers.
  if (c == EOF) in.clear(in.rdstate() & ~std::ios::failbit);
  word = hString(static_cast<int>(text.size()), text.data());
  return true;
}

// Reads a quoted text or one word; false when the input ended first.
bool readText(std::istream& in, hString& text) {
  // Success is taken from the stream's fail state after the read, not from the text itself.
  text.getQuotedString(in, false);
  return !in.fail();
}

// Matching is case-insensitive, so "<systemproperty" and "NAME=" are accepted as well.
bool isKey(hString const& word, char const* key) { return hString::stricmp(word.c_str(), key) == 0; }

}  // namespace

SystemProperty::SystemProperty() = default;

SystemProperty::SystemProperty(hUCString const& package, hUCString const& name, hString const& value,
                               hString const& description) {
  setComponents(package, name, value, description);
}

SystemProperty::SystemProperty(hUCString const& package, hUCString const& name, std::deque<hString> const& values,
                               hString const& description) {
  setComponents(package, name, values, description);
}

SystemProperty::SystemProperty(SystemProperty const& other) = default;

SystemProperty& SystemProperty::operator=(SystemProperty const& other) = default;

SystemProperty::~SystemProperty() = default;

void SystemProperty::setComponents(hUCString const& package, hUCString const& name, hString const& value,
                                   hString const& description) {
  // A single value becomes a one-element list, so both setters share one path.
  setComponents(package, name, std::deque<hString>{value}, description);
}

void SystemProperty::setComponents(hUCString const& package, hUCString const& name,
                                   std::deque<hString> const& values, hString const& description) {
  myPackage = package;
  myName = name;
  myDescription = description;
  myValues = values;
}

int SystemProperty::getNValues() const { return static_cast<int>(myValues.size()); }

void SystemProperty::myCheckIndex(char const* origin, int i) const {
  // The cast to unsigned turns a negative index into a huge one, so -1 fails the same check as an
  // index past the end.
  if (static_cast<unsigned>(i) >= myValues.size())
    Message::fatal(origin, 0, "The value at index %d does not exists! ", i);
}

hString SystemProperty::getValue(int i) const {
  myCheckIndex("SystemProperty::getValue(idx)", i);
  return myValues[static_cast<unsigned>(i)];
}

void SystemProperty::getValue(int i, hString& out) const {
  myCheckIndex("SystemProperty::getValue(idx,str)", i);
  out = myValues[static_cast<unsigned>(i)];
}

int SystemProperty::getInt32Value(int i) const {
  myCheckIndex("SystemProperty::getInt32Value", i);
  hString const& value = myValues[static_cast<unsigned>(i)];
  if (!value.isInteger())
    Message::fatal("SystemProperty::getInt32Value", 0, "The value '%s' of SystemProperty %s:%s is not an integer.",
                   value.c_str(), myPackage.c_str(), myName.c_str());
  // readi gives a long, which is clamped to the int range; where long is 64-bit, "3000000000"
  // yields 2147483647.
  long n = value.readi();
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

double SystemProperty::getFloat64Value(int i) const {
  myCheckIndex("SystemProperty::getFloat64Value", i);
  return myValues[static_cast<unsigned>(i)].readd();
}

bool SystemProperty::getBoolValue(int i) const {
  myCheckIndex("SystemProperty::getBoolValue", i);
  hString const& value = myValues[static_cast<unsigned>(i)];
  // An integer is true only when positive, so "0" and "-3" are false.
  if (value.isInteger()) return value.readi() > 0;
  // The comparison ignores case, so "Yes", "TRUE" and "ON" are true.
  static char const* const trueWords[] = {"y", "yes", "t", "true", "e", "enabled", "on"};
  for (char const* word : trueWords)
    if (hString::stricmp(value.c_str(), word) == 0) return true;
  // Anything else is judged by strtol's leading digits: "2x" reads 2 and is true, while "no" reads
  // 0 and is false.
  return std::strtol(value.c_str(), nullptr, 10) > 0;
}

bool SystemProperty::operator==(SystemProperty const& other) const {
  // Every field must match, and the values must match one by one in the same order.
  if (!(myName == other.myName && myPackage == other.myPackage && myDescription == other.myDescription)) return false;
  if (myValues.size() != other.myValues.size()) return false;
  for (std::size_t k = 0; k < myValues.size(); ++k)
    if (myValues[k] != other.myValues[k]) return false;
  return true;
}

bool SystemProperty::operator!=(SystemProperty const& other) const { return !(*this == other); }

std::istream& operator>>(std::istream& in, SystemProperty& property) {
  // Clearing first means that an empty input or a rejected block leaves the property empty.
  property.myPackage = "";
  property.myName = "";
  property.myDescription = "";
  property.myValues.clear();

  hString word;
  bool read = readWord(in, word);
  if (!read || !isKey(word, "<SystemProperty")) {
    // When the input has ended, or the stray word ran up to the end of the input, the stream is
    // returned quietly with the property empty; only a stray word followed by more input is fatal.
    if (!read || in.eof()) return in;
    Message::fatal(kStreamOrigin, 0, "Expected '<SystemProperty' in input, but found=%s.", word.c_str());
  }

  bool havePackage = false;
  bool haveName = false;
  bool haveDescription = false;
  // The loop ends at the closing word or at the end of input; a key with nothing after it breaks
  // out, and the required-key checks below then decide.
  while (readWord(in, word) && !isKey(word, "SystemProperty>")) {
    if (isKey(word, "package=")) {
      if (havePackage)
        Message::fatal(kStreamOrigin, 0, "Property with package %s has got two package= keys",
                       property.myPackage.c_str());
      if (!readWord(in, word)) break;
      property.myPackage = word;
      havePackage = true;
    } else if (isKey(word, "name=")) {
      if (haveName) Message::fatal(kStreamOrigin, 0, "Property %s has already got the name", property.myName.c_str());
      if (!readWord(in, word)) break;
      property.myName = word;
      haveName = true;
    } else if (isKey(word, "description=")) {
      if (haveDescription)
        Message::fatal(kStreamOrigin, 0, "Property with description '%s' has got two description= keys",
                       property.myDescription.c_str());
      hString text;
      if (!readText(in, text)) break;
      // Line breaks in the description become spaces before stripping, so "two\nlines " is stored
      // as "two lines".
      text.replace('\n', ' ');
      text.replace('\r', ' ');
      text.strip();
      if (text.isBlank())
        Message::fatal(kStreamOrigin, 0, "SystemProperty %s %s does not have a description",
                       property.myPackage.c_str(), property.myName.c_str());
      property.myDescription = text;
      haveDescription = true;
    } else if (isKey(word, "value=")) {
      hString text;
      if (!readText(in, text)) break;
      // Environment expansion runs only on values that contain "${"; other values are stored as
      // read.
      if (text.search("${", 0) >= 0) text.expandEnvironment();
      // Values may repeat and are kept in the order read.
      property.myValues.push_back(text);
    } else {
      Message::fatal(kStreamOrigin, 0, "Unknown key=%s.", word.c_str());
    }
  }
  // A block that ends with the input is still a block.
  in.clear(in.rdstate() & ~std::ios::failbit);

  // These checks run after the loop, so even a block cut off by the end of input must have a
  // package, a name, a description and at least one value.
  if (!havePackage)
    Message::fatal(kStreamOrigin, 0, "SystemProperty with name '%s' did not get a package", property.myName.c_str());
  if (!haveName)
    Message::fatal(kStreamOrigin, 0, "SystemProperty for package '%s' did not get a name",
                   property.myPackage.c_str());
  if (!haveDescription)
    Message::fatal(kStreamOrigin, 0, "SystemProperty with name '%s' did not get a description",
                   property.myName.c_str());
  if (property.myValues.empty())
    Message::fatal(kStreamOrigin, 0, "SystemProperty with name '%s' did not get any values", property.myName.c_str());
  return in;
}

std::ostream& operator<<(std::ostream& out, SystemProperty const& property) {
  // Each keyword is followed by a space, and the description and every value are written in double
  // quotes, so values containing white space are read back by readText as one text.
  out << "<SystemProperty\n"
      << "package= " << property.myPackage << "\n"
      << "name= " << property.myName << "\n"
      << "description= \"" << property.myDescription << "\"";
  for (hString const& value : property.myValues) out << "\n" << "value= \"" << value << "\"";
  out << "\nSystemProperty>\n";
  return out;
}
