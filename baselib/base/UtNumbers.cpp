/*
 * Converts between numbers and fixed-width, blank-padded character fields that carry no
 * terminator, through C-callable functions; each trailing-underscore variant takes its arguments
 * by pointer and forwards to its upper-case twin. Parsing copies the field without trailing
 * blanks, then reads it. Formatting goes through formatInto, which fills the whole field, or fills
 * it with "*" when the number does not fit. Both directions use the "C" locale, so the decimal
 * point is always '.'.
 */
#include "baselib/base/UtNumbers.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The "C" locale, made once: the library runs inside a process (a Java
// virtual machine) that may have set another locale with another decimal
// point.
locale_t cLocale() {
  // Created once on first call and kept for the life of the process.
  static locale_t const locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// The field without its trailing blanks as a terminated text.
std::string trimmed(char const* field, int32_t n) {
  // Null or non-positive length gives empty text, which every parser reads as zero.
  if (field == nullptr || n <= 0) return std::string();
  size_t length = static_cast<size_t>(n);
  while (length > 0 && field[length - 1] == ' ') --length;
  return std::string(field, length);
}

// Formats into a work area one byte longer than the field; the field gets
// the text, or "*" throughout when the text is longer than the field.
__attribute__((format(printf, 3, 4))) void formatInto(char* field, int32_t n, char const* format, ...) {
  if (field == nullptr || n < 0) return;
  size_t const width = static_cast<size_t>(n);
  // vsnprintf always writes a terminator, so the area needs width + 1 bytes; only width bytes are
  // copied, so no terminator reaches the field.
  std::vector<char> area(width + 1);
  // uselocale changes only this thread's locale, and it is restored right after formatting.
  locale_t const previous = uselocale(cLocale());
  va_list args;
  va_start(args, format);
  int const length = std::vsnprintf(area.data(), area.size(), format, args);
  va_end(args);
  uselocale(previous);
  // vsnprintf returns the untruncated length: n = 3 and 12345 gives length 5 > 3, so the field
  // becomes "***".
  if (length < 0 || static_cast<size_t>(length) > width) {
    std::memset(field, '*', width);
  } else {
    std::memcpy(field, area.data(), width);
  }
}

}  // namespace

extern "C" {

void UT_atoi(char const* field, int32_t* value, int32_t n) {
  std::string const text = trimmed(field, n);
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t magnitude = 0;
  // Clamping at INT32_MAX + 1 lets "-2147483648" reach INT32_MIN, while "99999999999" ends as
  // INT32_MAX. Reading stops at the first non-digit.
  constexpr int64_t limit = int64_t(INT32_MAX) + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) magnitude = limit;  // held at the range's end
  }
  int64_t const signedValue = negative ? -magnitude : magnitude;
  *value = static_cast<int32_t>(signedValue > INT32_MAX ? INT32_MAX : signedValue);
}

void ut_atoi_(char const* field, int32_t* value, int32_t fieldLength) { UT_atoi(field, value, fieldLength); }

void UT_atof(char const* field, float* value, int32_t n) {
  std::string const text = trimmed(field, n);
  *value = strtof_l(text.c_str(), nullptr, cLocale());
}

void ut_atof_(char const* field, float* value, int32_t fieldLength) { UT_atof(field, value, fieldLength); }

void UT_atod(char const* field, double* value, int32_t n) {
  std::string const text = trimmed(field, n);
  *value = strtod_l(text.c_str(), nullptr, cLocale());
}

void ut_atod_(char const* field, double* value, int32_t fieldLength) { UT_atod(field, value, fieldLength); }

void UT_itoa(int32_t value, char* field, int32_t n) { formatInto(field, n, "%*d", n, value); }

void ut_itoa_(int32_t* value, char* field, int32_t fieldLength) { UT_itoa(*value, field, fieldLength); }

void UT_litoa(int32_t value, char* field, int32_t n) {
  if (field == nullptr || n < 0) return;
  // A negative width left-justifies; the terminator at field[n] means field must hold n + 1 bytes.
  formatInto(field, n, "%*d", -n, value);
  field[n] = '\0';
}

void ut_litoa_(int32_t* value, char* field, int32_t fieldLength) {
  if (field == nullptr || fieldLength <= 0) return;
  // For fieldLength 5 and value 42, the first four bytes get "42" plus two blanks and the
  // terminator lands in the last byte. That byte is then set to a blank, giving "42   ".
  UT_litoa(*value, field, fieldLength - 1);
  field[fieldLength - 1] = ' ';
}

// %G keeps 7 significant digits and uses an exponent for very large or small magnitudes.
void UT_ftoa(float value, char* field, int32_t n) { formatInto(field, n, "%*.7G", n, static_cast<double>(value)); }

void ut_ftoa_(float* value, char* field, int32_t fieldLength) { UT_ftoa(*value, field, fieldLength); }

void UT_dtoa(double value, char* field, int32_t n) { formatInto(field, n, "%*.15G", n, value); }

void ut_dtoa_(double* value, char* field, int32_t fieldLength) { UT_dtoa(*value, field, fieldLength); }

// The byte is sign-extended, so -1 stays -1.
int32_t UT_ltoi(int8_t byte) { return byte; }

int32_t ut_ltoi_(int8_t const* byte) { return *byte; }
}
