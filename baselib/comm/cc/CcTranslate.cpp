// The names of CC codes: a code turned into its names, and names read back
// into a code, over the tables of the shared block.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcState.h"

namespace {

// The names of a scope: the first entry of the code-name table (from 0)
// and their count; the kind names for scopes 6 and 7.
struct Names {
  int32_t first;
  int32_t count;
  bool kinds;
};

// Scope 4 values 1 to 7 use entries 0 to 6, and scopes 6 and 7 read the kind-name table. Any other
// scope returns false, and the callers fail.
bool namesOf(int32_t scope, Names& names) {
  switch (scope) {
    case 1: names = {34, 28, false}; return true;
    case 2: names = {7, 22, false}; return true;
    case 3: names = {29, 5, false}; return true;
    case 4: names = {0, 7, false}; return true;
    case 5: names = {62, 17, false}; return true;
    case 6:
    case 7: names = {0, 18, true}; return true;
    default: return false;
  }
}

std::string nameAt(Names const& names, int32_t n) {
  // Table entries are blank-padded, 12 characters for kinds and 16 for codes, so the trailing
  // blanks are trimmed before any use.
  if (names.kinds) return FixedText::trimmed(cc_common_.kindNames[n], 12);
  return FixedText::trimmed(cc_common_.codeNames[names.first + n], 16);
}

[[noreturn]] void unknownScope(int32_t scope) {
  ErFacility::failCall("CC_translate", 1, "Unknown scope (%d) flag.", scope);
}

// A field being filled from position 0; nothing is written past its end.
class Field {
 public:
  Field(char* text, int32_t length) : myText(text), myLength(length) {
    // Blanking the whole field first means anything not written stays blank.
    std::memset(text, ' ', static_cast<size_t>(length));
  }
  bool full() const { return myAt >= myLength; }
  bool atStart() const { return myAt == 0; }
  void put(std::string const& value) {
    for (char c : value) {
      // A value that does not fit is cut off at the field's end, without any marker.
      if (full()) return;
      myText[myAt++] = c;
    }
  }

 private:
  char* myText;
  int32_t myLength;
  int32_t myAt = 0;
};

void forwardBits(Names const& names, int32_t code, Field& field) {
  uint32_t remainder = static_cast<uint32_t>(code);
  // Bits at or above count have no name, so they stay in remainder. Scope 3 has five names, so
  // code -1 gives five names plus Unknown(FFFFFFE0x).
  for (int32_t n = 0; n < names.count; ++n) {
    uint32_t bit = 1u << n;
    if ((remainder & bit) == 0) continue;
    remainder &= ~bit;
    if (!field.atStart()) field.put("+");
    // Once the field is full, even just after a "+", the rest is dropped, including any Unknown
    // part; width 11 for code 3 gives "CC_SUCCESS+".
    if (field.full()) return;
    field.put(nameAt(names, n));
    if (field.full()) return;
  }
  if (remainder == 0) return;
  if (!field.atStart()) field.put("+");
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", remainder);
  field.put(std::string("Unknown(") + hex + "x)");
}

void forwardObject(int32_t id, Field& field) {
  // An id that is not an object reads as kind 0, which matches no name and gives "Bad object(0)".
  int32_t kind = CcState::isObject(id) ? CcState::word(id, CcState::kind) : 0;
  bool deleted = kind < 0;
  // A negative kind marks a deleted object. It is negated in unsigned arithmetic, which cannot
  // overflow.
  uint32_t bits = deleted ? 0u - static_cast<uint32_t>(kind) : static_cast<uint32_t>(kind);
  for (int32_t n = 0; n < 18; ++n) {
    // Only a kind with exactly one bit set has a name; kind 3 falls through to "Bad object(3)".
    if (bits != (1u << n)) continue;
    if (deleted) field.put("Deleted ");
    field.put(FixedText::trimmed(cc_common_.kindNames[n], 12));
    return;
  }
  field.put("Bad object(" + std::to_string(kind) + ")");
}

int32_t back(int32_t scope, char const* text, int32_t length) {
  Names names{};
  // Scope 7 can be translated forward but not back, so it fails here.
  if (scope == 7 || !namesOf(scope, names)) unknownScope(scope);
  // At most 256 characters are read. Matching is done on an upper-cased copy, so the caller's text
  // is left unchanged.
  std::string work(text, static_cast<size_t>(length < 256 ? length : 256));
  for (char& c : work) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (scope == 4) {
    std::string whole = FixedText::trimmed(work.data(), static_cast<int32_t>(work.size()));
    for (int32_t n = 0; n < names.count; ++n)
      if (whole == nameAt(names, n)) return n + 1;
    return 0;
  }
  if (scope == 6) {
    for (int32_t n = 0; n < names.count; ++n)
      if (work.find(nameAt(names, n)) != std::string::npos) return 1 << n;
    return 0;
  }
  uint32_t code = 0;
  for (int32_t n = 0; n < names.count; ++n) {
    std::string name = nameAt(names, n);
    // Every name found as a substring sets its bit. Empty names are skipped, since find("")
    // matches any text.
    if (!name.empty() && work.find(name) != std::string::npos) code |= 1u << n;
  }
  return static_cast<int32_t>(code);
}

}  // namespace

extern "C" {

void cc_translate_(int32_t* scope, int32_t* code, char* text, int32_t length) {
  if (length < 0) length = 0;
  // A zero code asks for the reverse direction: the text is read and the code is written.
  if (*code == 0) {
    *code = back(*scope, text, length);
    return;
  }
  Names names{};
  if (!namesOf(*scope, names)) unknownScope(*scope);
  Field field(text, length);
  if (*scope == 4) {
    // Values 1 to 7 use entries 0 to 6; any other value, negative ones included, is printed as
    // Unknown(value).
    if (*code >= 1 && *code <= 7)
      field.put(nameAt(names, *code - 1));
    else
      field.put("Unknown(" + std::to_string(*code) + ")");
  } else if (*scope == 6) {
    forwardObject(*code, field);
  } else {
    forwardBits(names, *code, field);
  }
}

void CC_translate(int32_t scope, int32_t* code, char* buffer, int32_t length) {
  cc_translate_(&scope, code, buffer, length);
  // Trailing blanks become NULs. A name that fills the field gets no NUL, and nothing past length
  // is touched.
  for (int32_t k = length - 1; k >= 0 && buffer[k] == ' '; --k) buffer[k] = '\0';
}
}
