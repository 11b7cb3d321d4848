// Numeric helpers, dumps and console prompts of hUtl.

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "baselib/base/terminalPrompts.h"
#include "utility/UtlExcept.h"
#include "utility/hUtl.h"

namespace {

// The table is built once, on first use, through a function-local static set by a lambda; C++11
// runs such an initialization once even with concurrent callers. Entry i is i after eight
// shift-right steps, each xoring in the constant when the low bit was set.
std::uint32_t const* crcTable() {
  static std::uint32_t table[256];
  static bool const filled = [] {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      table[i] = c;
    }
    return true;
  }();
  (void)filled;
  return table;
}

// Rounds to nearest with halves away from zero. std::round forms the sum
// exactly, so 0.49999999999999994 gives 0, not 1.
int toNearestInt(double value) {
  double r = std::round(value);
  // The test is written as a negation so that NaN, for which every comparison is false, also
  // fails. Out-of-range values, such as 3e9, give INT_MIN rather than being converted.
  if (!(r >= -2147483648.0 && r < 2147483648.0)) return INT_MIN;
  return static_cast<int>(r);
}

long long toNearestInt64(double value) {
  double r = std::round(value);
  // 2^63 itself is excluded because long long cannot hold it, while -2^63 fits exactly.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return LLONG_MIN;
  return static_cast<long long>(r);
}

// The number of a byte-size text, as read by hString::readf, times scale
// and truncated; false when that is not a number that fits.
bool scaledSize(float number, double scale, double add, long long& out) {
  // The float is widened first, so a value like 1.5 stays exact, but 0.1 carries float rounding
  // into the product.
  double value = static_cast<double>(number) * scale + add;
  // Both bounds are open and NaN fails the test too. On failure, out is left as it was.
  if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0)) return false;
  out = static_cast<long long>(value);
  return true;
}

// Printable ASCII only, from space through '~'. hexDump shows every other byte as '.'.
bool isPrintable(unsigned char c) { return c >= 0x20 && c < 0x7f; }

}  // namespace

namespace hUtl {

// ---------------------------------------------------------------------------
// Checksums and rounding

unsigned calculateCRC(unsigned char const* data, unsigned n, unsigned crc) {
  // crc is both the starting value and the value carried between calls, so data can be fed in
  // pieces: calling again on b with the result for a equals one call over a followed by b. No
  // inversion is applied here.
  std::uint32_t const* table = crcTable();
  std::uint32_t c = crc;
  // Each byte xors into the low byte of c to pick the table entry, then c shifts down by 8.
  for (unsigned i = 0; i < n; ++i) c = (c >> 8) ^ table[(c ^ data[i]) & 0xFFu];
  return c;
}

// Widening a float to double is exact, so a float rounds the same as the equal double.
int nint(float value) { return toNearestInt(static_cast<double>(value)); }
int nint(double value) { return toNearestInt(value); }
long long nint64(double value) { return toNearestInt64(value); }

// out must have room for n entries; an n of zero or less writes nothing.
void nint(float const* in, int* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = toNearestInt(static_cast<double>(in[i]));
}

void nint(double const* in, int* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = toNearestInt(in[i]);
}

void nint64(float const* in, long long* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = toNearestInt64(static_cast<double>(in[i]));
}

void nint64(double const* in, long long* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = toNearestInt64(in[i]);
}

// Bytes are compared after toupper. At the first mismatch, the result is the difference of the raw
// bytes; equal bytes over all n give 0.
int memicmp(void const* a, void const* b, unsigned n) {
  unsigned char const* p = static_cast<unsigned char const*>(a);
  unsigned char const* q = static_cast<unsigned char const*>(b);
  for (unsigned i = 0; i < n; ++i) {
    if (std::toupper(p[i]) != std::toupper(q[i])) return static_cast<int>(p[i]) - static_cast<int>(q[i]);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Byte sizes and digit grouping

hString& formatByteSize(long long n, hString& out, bool align) {
  static struct {
    long long limit;  // the unit applies below this size
    double divisor;
    char unit;
  } const units[] = {
      {1000000LL, 1e3, 'K'},
      {1000000000LL, 1e6, 'M'},
      {1000000000000LL, 1e9, 'G'},
      {1000000000000000LL, 1e12, 'T'},
      {LLONG_MAX, 1e15, 'P'},
  };
  // Formatted here, not with hString::printf, whose fix-up would turn the
  // 64-bit conversion into a 32-bit one.
  char text[64] = "";
  // Values below 1000, including every negative value, print as plain bytes. align adds a second
  // space, so 999 gives "999  B" instead of "999 B".
  if (n < 1000) {
    std::snprintf(text, sizeof text, align ? "%lld  B" : "%lld B", n);
  } else {
    // The first unit whose limit is above n is used. Example: 1500000 is not below 1000000, so the
    // MB row gives 1500000/1e6, printed "1.500 MB". 'P' takes everything from 10^15 upward.
    for (auto const& u : units) {
      if (n < u.limit || u.unit == 'P') {
        std::snprintf(text, sizeof text, "%.03f %cB", static_cast<double>(n) / u.divisor, u.unit);
        break;
      }
    }
  }
  out = text;
  return out;
}

long long unFormatByteSize(long long& n, hString const& text) {
  // "?" stands for an unknown size and gives -1, which sorts below every real size.
  if (text == "?") {
    n = -1;
    return n;
  }
  hString number, unit;
  // The number and unit are split at the space, in the form formatByteSize writes them.
  text.splitAtToken(number, unit, ' ');
  float value = number.readf();
  long long kilo = 0;
  if (unit == "B") {
    // For "B" the number is truncated toward zero. If it does not fit, n keeps the value it came
    // in with, as it also does for an unknown unit.
    scaledSize(value, 1.0, 0.0, n);
    return n;
  }
  static struct {
    char const* unit;
    long long factor;  // times the value in KB
  } const units[] = {
      {"KB", 1LL}, {"MB", 1000LL}, {"GB", 1000000LL}, {"TB", 1000000000LL}, {"PB", 1000000000000LL},
  };
  for (auto const& u : units) {
    if (unit != u.unit) continue;
    // The value is scaled by 1000 and rounded by adding 0.5 before truncation, then multiplied by
    // the factor. Example "1.500 MB": 1.5*1000+0.5 = 1500.5, truncated to 1500, times 1000 gives
    // 1500000.
    if (!scaledSize(value, 1000.0, 0.5, kilo)) return n;
    // The overflow check happens before the multiplication, so a product that would overflow
    // leaves n unchanged.
    if (kilo > LLONG_MAX / u.factor || kilo < LLONG_MIN / u.factor) return n;
    n = kilo * u.factor;
    return n;
  }
  return n;
}

// x and y start at 0, so text that cannot be read compares as 0, and "?" compares as -1.
int compareFormatByteSize(hString const& a, hString const& b) {
  long long x = 0, y = 0;
  unFormatByteSize(x, a);
  unFormatByteSize(y, b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

hString& formatNumber(long long n, hString& out, char separator) {
  if (separator == '\0') separator = ',';
  // The magnitude as unsigned, so that the smallest value has one too.
  unsigned long long magnitude = n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  char digits[32];
  int count = std::snprintf(digits, sizeof digits, "%llu", magnitude);
  std::string text;
  if (n < 0) text += '-';
  for (int i = 0; i < count; ++i) {
    // A separator goes before each digit that starts a group of three counting from the right.
    // Example 1234567: count is 7, so separators go before i = 1 and i = 4, giving "1,234,567".
    if (i > 0 && (count - i) % 3 == 0) text += separator;
    text += digits[i];
  }
  out = text.c_str();
  return out;
}

// ---------------------------------------------------------------------------
// Hexadecimal dump

hString& hexDump(void const* data, unsigned n, hString& out) {
  static char const header[] = "Offset   -----------------  Hex Codes  -----------------  --ASCII Values--\n";
  static char const repeatNotice[] = "         ... bytes repeat ...\n";
  unsigned char const* bytes = static_cast<unsigned char const*>(data);
  std::string text(header);
  std::string previous;  // the byte and character columns of the line before
  int repeats = 0;       // lines in the current run of repeats
  for (unsigned start = 0; start < n; start += 16) {
    // The last row may be short; the positions for the missing bytes stay blank.
    unsigned count = n - start < 16 ? n - start : 16;
    char line[81];
    std::memset(line, ' ', 79);
    line[79] = '\n';
    line[80] = '\0';
    char field[16];
    // The offset field "%06x:  " is 9 characters. Hex byte i goes at 9+3i and its character at
    // 58+i, so the line is 79 characters plus a newline.
    std::snprintf(field, sizeof field, "%06x:  ", start);
    std::memcpy(line, field, 9);
    for (unsigned i = 0; i < count; ++i) {
      unsigned char b = bytes[start + i];
      std::snprintf(field, sizeof field, "%02hx ", static_cast<unsigned short>(b));
      std::memcpy(line + 9 + 3 * i, field, 3);
      line[58 + i] = isPrintable(b) ? static_cast<char>(b) : '.';
    }
    // The 71 characters from position 9 hold both columns and the newline but not the offset, so
    // the same bytes at different offsets count as a repeat.
    std::string columns(line + 9, 71);
    // The first repeat of a run is shown and the later ones are hidden, which makes repeats reach
    // 2 only when at least one line was hidden.
    if (start > 0 && columns == previous) {
      // The first repeat of a run is shown, the following ones are not.
      if (repeats == 0) text.append(line, 80);
      ++repeats;
      continue;
    }
    // The notice appears only when a differing line ends a run that hid lines.
    if (repeats >= 2) text += repeatNotice;
    repeats = 0;
    text.append(line, 80);
    previous = columns;
  }
  out = text.c_str();
  return out;
}

hString hexDump(void const* data, unsigned n) {
  hString out;
  hexDump(data, n, out);
  return out;
}

// ---------------------------------------------------------------------------
// Console prompts

void prompt(char const* text, hString& value, std::istream& in, std::ostream& out, bool showValue) {
  // A null text counts as empty. With showValue, the current value is shown in brackets as the
  // default.
  hString question(text != nullptr ? text : "");
  if (showValue) {
    question += " [";
    question += value;
    question += "] : ";
  }
  // Only the real console goes through readline and history; any other stream pair is read one
  // character at a time.
  if (&in == &std::cin && &out == &std::cout) {
    out.flush();
    std::fflush(stdout);
    char* answer = nullptr;
    for (;;) {
      answer = baselib::readline(question.c_str());
      // A null answer with EINTR asks again. Any other null answer means the input has ended, and
      // the call throws.
      if (answer != nullptr || errno != EINTR) break;  // ask again after an interruption
    }
    if (answer == nullptr) throw UtlExcept("End of input.", "hUtl::prompt()", __LINE__, __FILE__);
    // A leading backslash clears the value and an empty line keeps it. Any other answer replaces
    // the value and is added to the history.
    if (answer[0] == '\\') {
      value = "";
    } else if (answer[0] != '\0') {
      value = hString(answer);
      baselib::add_history(answer);
    }
    std::free(answer);
    return;
  }

  out << question;
  out.flush();
  std::string answer;
  bool any = false;
  char c;
  // Reads up to a newline. Bytes 8 and 127 remove the previous character, so "ab", backspace, "c"
  // gives "ac".
  while (in.get(c)) {
    any = true;
    if (c == '\n') break;
    if (c == 8 || c == 127) {
      if (!answer.empty()) answer.pop_back();
    } else {
      answer += c;
    }
  }
  // Nothing at all to read: the input has ended, so no answer will ever come.
  if (!any) throw UtlExcept("End of input.", "hUtl::prompt()", __LINE__, __FILE__);
  hString reply(static_cast<int>(answer.size()), answer.data());
  // Exactly one backslash clears the value; a blank reply keeps it.
  if (answer == "\\") {
    value = "";
  } else if (!reply.isBlank()) {
    value = reply;
  }
}

void enterc(char const* text, hString& value, std::istream& in, std::ostream& out) {
  hString question("Enter ");
  question += text != nullptr ? text : "";
  prompt(question.c_str(), value, in, out, true);
}

void enterd(char const* text, double& value, std::istream& in, std::ostream& out) {
  hString answer;
  // The current value, printed with %.15G, becomes the default shown, so an empty answer reads
  // back the same value to 15 significant digits.
  answer.printf("%.15G", value);
  enterc(text, answer, in, out);
  value = answer.readd();
}

void enteri(char const* text, int& value, std::istream& in, std::ostream& out) {
  // bad counts the rejected answers. The call throws after the 102nd, so endless bad input still
  // ends.
  for (int bad = 1;; ++bad) {
    hString answer;
    answer.printf("%d", value);
    enterc(text, answer, in, out);
    if (answer.isInteger()) {
      // A number beyond the range of int is a bad answer, not a wrapped value.
      errno = 0;
      long long number = std::strtoll(answer.c_str(), nullptr, 10);
      // strtoll sets ERANGE for values beyond long long. The range check then rejects values that
      // fit a long long but not an int, such as 3000000000.
      if (errno != ERANGE && number >= INT_MIN && number <= INT_MAX) {
        value = static_cast<int>(number);
        return;
      }
    } else if (answer.isBlank()) {
      return;
    }
    out << "Bad input: Enter an integer number\n";
    if (bad >= 102) throw UtlExcept("Too many error on input.", "hUtl::enteri()", __LINE__, __FILE__);
  }
}

}  // namespace hUtl
