/*
 * Checks the numeric and text helpers of hUtl: the CRC register, rounding to the nearest integer,
 * case-folding byte comparison, byte-size text both ways, digit grouping, the hex dump and the
 * interactive prompts. The stream tests pass an istringstream and an ostringstream, so the
 * question printed and the value assigned can both be compared exactly. The console tests run the
 * prompt in a child whose standard input is fed through a pipe, and then compare the whole
 * standard output and the exit status. The small helpers turn results into std::string so that
 * EXPECT_EQ can print them on failure.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

#include "baselib/base/testing/ConsoleChild.h"
#include "utility/UtlExcept.h"
#include "utility/hLCString.h"
#include "utility/hUtl.h"
#include "utility/testing/TestSupport.h"

namespace {

// Copies exactly length() bytes instead of stopping at the first NUL, so a value with embedded
// NULs is compared in full.
std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

// Feeds the bytes of text, without its terminating NUL, to calculateCRC from the given register;
// the default 0 means no starting inversion.
unsigned crcOf(char const* text, unsigned crc = 0) {
  return hUtl::calculateCRC(reinterpret_cast<unsigned char const*>(text), static_cast<unsigned>(std::strlen(text)),
                            crc);
}

// The reason and method of the UtlExcept that f raises, or "" when none.
template <class F>
std::string reasonOf(F f) {
  // The tests compare the answer as text of the form reason|method, as in "End of
  // input.|hUtl::prompt()".
  return reasonAndMethod(f, "");
}

// ---------------------------------------------------------------------------
// CRC

TEST(hUtlNumeric, CrcWithoutInversions) {
  EXPECT_EQ(crcOf("abc"), 0xCA6598D0u);
  EXPECT_EQ(crcOf("123456789"), 0x2DFD2D88u);
  // Empty input leaves the register as it was: a start of 0 stays 0, and the next line shows that
  // a nonzero start also passes through unchanged.
  EXPECT_EQ(crcOf(""), 0u);
  EXPECT_EQ(crcOf("", 0x12345678u), 0x12345678u);
  // Chained calls give the same register as one call.
  EXPECT_EQ(crcOf("bc", crcOf("a")), 0xCA6598D0u);
  // With the standard start and final inversion it is the common CRC-32.
  EXPECT_EQ(~crcOf("123456789", 0xFFFFFFFFu), 0xCBF43926u);
  // Each byte value 0 to 255 appears once and in order, so every possible input byte goes through
  // the register once.
  unsigned char all[256];
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  EXPECT_EQ(~hUtl::calculateCRC(all, 256, 0xFFFFFFFFu), 0x29058C73u);
}

// ---------------------------------------------------------------------------
// Rounding

TEST(hUtlNumeric, NintRoundsHalvesAwayFromZero) {
  // NaN, the infinities and anything outside the int range all give INT_MIN, which serves as the
  // one out-of-range answer.
  double const nan = std::numeric_limits<double>::quiet_NaN();
  double const inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int expected;
  };
  Case const cases[] = {
      {2.5, 3},
      {-2.5, -3},
      {2.4999, 2},
      {-0.4, 0},
      {0.5, 1},
      {-0.5, -1},
      {0.49999999999999994, 0},  // the largest double below one half
      {1e-300, 0},
      {2147483647.4, 2147483647},
      {2147483647.5, INT_MIN},  // out of range
      {-2147483648.4, INT_MIN},
      {-2147483648.5, INT_MIN},
      {1e20, INT_MIN},
      {nan, INT_MIN},
      {inf, INT_MIN},
      {-inf, INT_MIN},
  };
  // Streaming c.value names the failing input in the message.
  for (Case const& c : cases) EXPECT_EQ(hUtl::nint(c.value), c.expected) << c.value;

  EXPECT_EQ(hUtl::nint(2.5f), 3);
  EXPECT_EQ(hUtl::nint(-2.5f), -3);
  // 8388609 is 2^23 + 1; floats near it are spaced 1 apart, so 8388609.5 cannot be held as a float
  // and would round to the even 8388610.
  EXPECT_EQ(hUtl::nint(8388609.0f), 8388609);  // no float rounding of the sum
  // 3e9 is above INT_MAX (2147483647), so the float form also gives the INT_MIN answer.
  EXPECT_EQ(hUtl::nint(3e9f), INT_MIN);
  EXPECT_EQ(hUtl::nint(std::numeric_limits<float>::quiet_NaN()), INT_MIN);

  EXPECT_EQ(hUtl::nint64(2.5), 3);
  EXPECT_EQ(hUtl::nint64(-2.5), -3);
  // 4503599627370497 is 2^52 + 1, where doubles are spaced 1 apart; adding 0.5 in double would tie
  // to the even 4503599627370498.
  EXPECT_EQ(hUtl::nint64(4503599627370497.0), 4503599627370497LL);
  // -9.2e18 still lies inside long long, whose range ends near ±9.223e18, while the 9.3e18 on the
  // next line does not and gives LLONG_MIN.
  EXPECT_EQ(hUtl::nint64(-9.2e18), -9200000000000000000LL);
  EXPECT_EQ(hUtl::nint64(9.3e18), LLONG_MIN);
  EXPECT_EQ(hUtl::nint64(nan), LLONG_MIN);
}

TEST(hUtlNumeric, NintOverArrays) {
  float const f[] = {0.5f, -1.5f, 2.25f, 1e10f};
  double const d[] = {0.5, -1.5, 2.25, 1e10};
  // The 7s mark elements past count, which must stay untouched.
  int i32[5] = {7, 7, 7, 7, 7};
  long long i64[5] = {7, 7, 7, 7, 7};

  hUtl::nint(f, i32, 4);
  EXPECT_EQ(i32[0], 1);
  EXPECT_EQ(i32[1], -2);
  EXPECT_EQ(i32[2], 2);
  // 1e10 does not fit an int, so this element gets INT_MIN; the others round halves away from
  // zero, with -1.5 becoming -2.
  EXPECT_EQ(i32[3], INT_MIN);
  EXPECT_EQ(i32[4], 7);
  // Starting at d + 1 converts -1.5 and 2.25 into the first two slots; i32[2] keeps the 2 written
  // by the previous call.
  hUtl::nint(d + 1, i32, 2);
  EXPECT_EQ(i32[0], -2);
  EXPECT_EQ(i32[1], 2);
  EXPECT_EQ(i32[2], 2);

  hUtl::nint64(f, i64, 4);
  // 1e10 is exactly representable as a float (5^10 fits in 24 bits), so the 64-bit form gives the
  // exact value.
  EXPECT_EQ(i64[3], 10000000000LL);
  EXPECT_EQ(i64[4], 7);
  hUtl::nint64(d, i64, 1);
  EXPECT_EQ(i64[0], 1);

  int untouched[1] = {9};
  long long untouched64[1] = {9};
  // A count of zero or below writes nothing in either form.
  hUtl::nint(d, untouched, 0);
  hUtl::nint(f, untouched, -3);
  hUtl::nint64(d, untouched64, 0);
  hUtl::nint64(f, untouched64, -1);
  EXPECT_EQ(untouched[0], 9);
  EXPECT_EQ(untouched64[0], 9);
}

TEST(hUtlNumeric, MemicmpFoldsCaseButAnswersRawBytes) {
  // Letters match regardless of case, but the result is the difference of the original bytes: 'C'
  // - 'd' is 67 - 100 = -33, not 'c' - 'd' = -1.
  EXPECT_EQ(hUtl::memicmp("ABC", "abd", 3), 'C' - 'd');
  EXPECT_EQ(hUtl::memicmp("ABC", "abc", 3), 0);
  EXPECT_EQ(hUtl::memicmp("abd", "ABC", 3), 'd' - 'C');
  // Only the first two bytes are compared, so the differing third byte does not matter.
  EXPECT_EQ(hUtl::memicmp("abX", "abY", 2), 0);
  EXPECT_EQ(hUtl::memicmp("", "x", 0), 0);
  // The length is explicit, so a NUL is compared like any other byte and does not end the
  // comparison.
  EXPECT_EQ(hUtl::memicmp("a\0b", "A\0c", 3), 'b' - 'c');  // NULs are compared too
  unsigned char high[] = {0xE9}, low[] = {0x41};
  // Bytes above 0x7F count as unsigned: 233 - 65 gives a positive 168, and 0xE9 is not folded onto
  // 'A'.
  EXPECT_EQ(hUtl::memicmp(high, low, 1), 0xE9 - 0x41);
}

// ---------------------------------------------------------------------------
// Byte sizes and digit grouping

TEST(hUtlNumeric, FormatByteSize) {
  struct Case {
    long long n;
    bool align;
    char const* text;
  };
  // Below 1000 the count stays in bytes; aligned output adds a blank so that "B" lines up with
  // two-letter units. Negative values are never scaled, however large. From 1000 up the units step
  // by 1000, with three decimals: 1500 gives "1.500 KB", and LLONG_MAX stops at PB as 9223.372.
  Case const cases[] = {
      {0, false, "0 B"},
      {999, false, "999 B"},
      {999, true, "999  B"},
      {-5, false, "-5 B"},
      {-3000000000LL, false, "-3000000000 B"},
      {1000, false, "1.000 KB"},
      {1000, true, "1.000 KB"},
      {1500, false, "1.500 KB"},
      {999999, false, "999.999 KB"},
      {1000000, false, "1.000 MB"},
      {2500000000LL, false, "2.500 GB"},
      {1000000000000LL, false, "1.000 TB"},
      {1000000000000000LL, false, "1.000 PB"},
      {LLONG_MAX, false, "9223.372 PB"},
  };
  for (Case const& c : cases) {
    hString out("old");
    // The result is the out argument itself, and its old text "old" is replaced, not appended to.
    EXPECT_EQ(&hUtl::formatByteSize(c.n, out, c.align), &out);
    EXPECT_EQ(str(out), c.text) << c.n;
  }
}

TEST(hUtlNumeric, UnformatByteSize) {
  struct Case {
    char const* text;
    long long n;
  };
  long long const unchanged = 4242;
  // The text is split at its first blank into number and unit. An unknown or missing unit, empty
  // text or a value too large for long long leaves n as it was, while "?" sets it to -1.
  Case const cases[] = {
      {"1.500 KB", 1500},
      {"2.000 MB", 2000000},
      {"12 B", 12},
      {"12  B", unchanged},  // the aligned form splits at its first blank too: " B" is no unit
      {"?", -1},
      {"5 XB", unchanged},
      {"12", unchanged},
      {"", unchanged},
      {"999.999 KB", 999999},
      {"1.000 GB", 1000000000},
      {"1.000 TB", 1000000000000LL},
      {"2.000 PB", 2000000000000000LL},
      {"1e30 PB", unchanged},  // does not fit
      {"1e30 B", unchanged},
  };
  for (Case const& c : cases) {
    long long n = unchanged;
    // The return value equals n after the call in every case, whether n changed or not.
    long long answer = hUtl::unFormatByteSize(n, c.text);
    EXPECT_EQ(n, c.n) << c.text;
    EXPECT_EQ(answer, n) << c.text;
  }

  // Written and read back, to the three decimals of the text.
  struct Trip {
    long long n;
    long long back;
  };
  // Only three decimals survive the text: 123456789 is written "123.457 MB" and read back as
  // 123457000.
  Trip const trips[] = {{0, 0}, {999, 999}, {1000, 1000}, {1500, 1500}, {123456789, 123457000}, {7000000000LL, 7000000000LL}};
  for (Trip const& t : trips) {
    hString text;
    hUtl::formatByteSize(t.n, text, false);
    // Starting at -7, which none of the inputs yields, shows that the value really comes from the
    // text.
    long long n = -7;
    hUtl::unFormatByteSize(n, text);
    EXPECT_EQ(n, t.back) << str(text);
  }
}

TEST(hUtlNumeric, CompareFormatByteSize) {
  // The results match comparing the byte counts of both texts: 1000000 > 999999, and "1.000 KB"
  // and "1000 B" are both 1000.
  EXPECT_EQ(hUtl::compareFormatByteSize("1.000 MB", "999.999 KB"), 1);
  EXPECT_EQ(hUtl::compareFormatByteSize("999.999 KB", "1.000 MB"), -1);
  EXPECT_EQ(hUtl::compareFormatByteSize("1.000 KB", "1000 B"), 0);
  // Consistent with "?" reading as -1 above, it sorts below "0 B".
  EXPECT_EQ(hUtl::compareFormatByteSize("?", "0 B"), -1);
}

TEST(hUtlNumeric, FormatNumberGroupsDigits) {
  struct Case {
    long long n;
    char separator;
    char const* text;
  };
  // A '\0' separator gives commas. LLONG_MIN is included because its magnitude cannot be negated
  // inside long long.
  Case const cases[] = {
      {1234567, '\0', "1,234,567"},
      {-123456, '\0', "-123,456"},
      {999, '\0', "999"},
      {0, '\0', "0"},
      {1000, '.', "1.000"},
      {-1000, '\0', "-1,000"},
      {100000, ' ', "100 000"},
      {LLONG_MIN, '\0', "-9,223,372,036,854,775,808"},
      {LLONG_MAX, '\'', "9'223'372'036'854'775'807"},
  };
  for (Case const& c : cases) {
    hString out("old");
    EXPECT_EQ(&hUtl::formatNumber(c.n, out, c.separator), &out);
    EXPECT_EQ(str(out), c.text) << c.n;
  }
}

// ---------------------------------------------------------------------------
// Hexadecimal dump

std::string const kHeader = "Offset   -----------------  Hex Codes  -----------------  --ASCII Values--\n";
// The notice put in place of dropped repeated lines, just before the next different line.
std::string const kRepeat = "         ... bytes repeat ...\n";

// One dump line: content padded with blanks to 79 columns and a newline.
std::string dumpLine(std::string const& hex, std::string const& chars) {
  std::string line = hex;
  // A full hex part is 56 characters ("000000:" plus two blanks plus sixteen byte pairs), so
  // padding to 58 puts the ASCII column after two blanks; sixteen characters there end at column
  // 74, then blanks reach 79.
  line.resize(58, ' ');
  line += chars;
  line.resize(79, ' ');
  return line + "\n";
}

std::string zeroLine(char const* offset) {
  // A full line of sixteen zero bytes at the given offset.
  return dumpLine(std::string(offset) + ":  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "................");
}

TEST(hUtlNumeric, HexDumpLayout) {
  unsigned char data[17];
  std::memcpy(data, "ABCDEFGHIJKLMNOP", 16);
  data[16] = 0x01;
  // Seventeen bytes make one full line and a second line at offset 000010 (16) holding the single
  // byte 0x01, shown as '.'.
  std::string expected = kHeader +
                         dumpLine("000000:  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50", "ABCDEFGHIJKLMNOP") +
                         dumpLine("000010:  01", ".");
  EXPECT_EQ(str(hUtl::hexDump(data, 17)), expected);
  hString out("old");
  // The overload that writes into out returns out and replaces its earlier text.
  EXPECT_EQ(&hUtl::hexDump(data, 17, out), &out);
  EXPECT_EQ(str(out), expected);

  unsigned char mixed[] = {0x00, 0x1f, 0x20, 0x7e, 0x7f, 0x80, 0xff, 'z'};
  // Only 0x20 to 0x7e appear as themselves in the ASCII column; 0x1f, 0x7f and the high bytes show
  // as '.'.
  EXPECT_EQ(str(hUtl::hexDump(mixed, sizeof mixed)),
            kHeader + dumpLine("000000:  00 1f 20 7e 7f 80 ff 7a", ".. ~...z"));
  // A length of zero gives the header alone.
  EXPECT_EQ(str(hUtl::hexDump(mixed, 0)), kHeader);
}

TEST(hUtlNumeric, HexDumpShortensRepeatedLines) {
  // Only the first 64 bytes are dumped: four equal lines.
  unsigned char zeros[80] = {};
  // Four equal lines at the end: the second is shown, the rest dropped silently.
  EXPECT_EQ(str(hUtl::hexDump(zeros, 64)), kHeader + zeroLine("000000") + zeroLine("000010"));

  // A different line after two or more repeats is preceded by the notice.
  unsigned char data[80] = {};
  std::memset(data + 64, 0xff, 16);
  std::string lastLine = dumpLine("000040:  ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff", "................");
  EXPECT_EQ(str(hUtl::hexDump(data, 80)),
            kHeader + zeroLine("000000") + zeroLine("000010") + kRepeat + lastLine);

  // After a single repeat nothing was dropped, so there is no notice.
  std::memset(data + 32, 0xff, 48);
  EXPECT_EQ(str(hUtl::hexDump(data, 48)),
            kHeader + zeroLine("000000") + zeroLine("000010") +
                dumpLine("000020:  ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff", "................"));

  // A short last line is not a repeat of a full one.
  EXPECT_EQ(str(hUtl::hexDump(zeros, 20)),
            kHeader + zeroLine("000000") + dumpLine("000010:  00 00 00 00", "...."));

  // Offsets go on counting over dropped lines.
  unsigned char runs[112] = {};
  std::memset(runs + 96, 'x', 16);
  EXPECT_EQ(str(hUtl::hexDump(runs, 112)),
            kHeader + zeroLine("000000") + zeroLine("000010") + kRepeat +
                dumpLine("000060:  78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78", "xxxxxxxxxxxxxxxx"));
}

// ---------------------------------------------------------------------------
// Prompts on streams

TEST(hUtlNumeric, PromptOnStreams) {
  struct Case {
    char const* input;
    char const* value;
  };
  // Stream prompt rules: an empty or all-blank line keeps the old value, and a lone backslash
  // empties it. \b and 0x7f erase the previous character, and erasing at the start does nothing. A
  // last answer without a newline is still taken, and only the first line is consumed.
  Case const cases[] = {
      {"new\n", "new"},      {"\n", "old"},          {"\\\n", ""},       {"   \n", "old"},
      {"ab\bc\n", "ac"},     {"ab\x7f\n", "a"},      {"\b\bx\n", "x"},   {"abc", "abc"},
      {"\\x\n", "\\x"},      {" two words \n", " two words "},        {"a\nb\n", "a"},
  };
  for (Case const& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    hString value("old");
    // With the last argument true, the old value is shown in brackets after the question.
    hUtl::prompt("Name", value, in, out, true);
    EXPECT_EQ(str(value), c.value) << c.input;
    EXPECT_EQ(out.str(), "Name [old] : ");
  }
  std::istringstream in("x\n");
  std::ostringstream out;
  hString value("old");
  // With false, the question is printed exactly as given, with no old value.
  hUtl::prompt("Bare question? ", value, in, out, false);
  EXPECT_EQ(out.str(), "Bare question? ");
  EXPECT_EQ(str(value), "x");
}

TEST(hUtlNumeric, PromptAssignsThroughTheValuesOwnType) {
  std::istringstream in("MiXeD\n");
  std::ostringstream out;
  hLCString value("old");
  // enterc puts "Enter " before the question, and assigning to hLCString stores the answer in
  // lower case.
  hUtl::enterc("project", value, in, out);
  EXPECT_EQ(str(value), "mixed");
  EXPECT_EQ(out.str(), "Enter project [old] : ");
}

TEST(hUtlNumeric, PromptReportsTheEndOfTheInput) {
  std::istringstream in("");
  std::ostringstream out;
  hString value("old");
  // Empty input raises the end-of-input error and leaves the value as it was.
  EXPECT_EQ(reasonOf([&] { hUtl::prompt("Name", value, in, out, true); }), "End of input.|hUtl::prompt()");
  EXPECT_EQ(str(value), "old");

  // One answer without a newline is read; asking again then fails.
  std::istringstream once("last");
  // The answer without a newline is taken; the next call finds the stream at its end.
  EXPECT_EQ(reasonOf([&] { hUtl::enterc("name", value, once, out); }), "");
  EXPECT_EQ(str(value), "last");
  EXPECT_EQ(reasonOf([&] { hUtl::enterc("name", value, once, out); }), "End of input.|hUtl::prompt()");
  EXPECT_EQ(str(value), "last");
}

TEST(hUtlNumeric, EnterdShowsAndReadsNumbers) {
  struct Case {
    char const* input;
    double value;
  };
  // An empty line keeps 0.1, and a lone backslash gives 0.0.
  Case const cases[] = {{"2.5\n", 2.5}, {"\n", 0.1}, {"\\\n", 0.0}, {"-1e3\n", -1000.0}};
  for (Case const& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    double value = 0.1;
    hUtl::enterd("factor", value, in, out);
    EXPECT_EQ(value, c.value) << c.input;
    EXPECT_EQ(out.str(), "Enter factor [0.1] : ");
  }
  std::istringstream in("\n");
  std::ostringstream out;
  // 1/3 is shown with 15 significant digits, and keeping it assigns the number parsed from that
  // text, not the original 1/3.
  double value = 1.0 / 3.0;
  hUtl::enterd("third", value, in, out);
  EXPECT_EQ(out.str(), "Enter third [0.333333333333333] : ");
  EXPECT_EQ(value, 0.333333333333333);  // read back from the text shown
  std::istringstream empty("");
  EXPECT_EQ(reasonOf([&] { hUtl::enterd("x", value, empty, out); }), "End of input.|hUtl::prompt()");
}

TEST(hUtlNumeric, EnteriAsksUntilItGetsAnInteger) {
  struct Case {
    char const* input;
    int value;
    int badMessages;
  };
  // The whole answer must be one integer: "4 2", "1.5" and " 3" are refused, a leading sign is
  // allowed, and a value beyond int range is refused.
  Case const cases[] = {
      {"x\n42\n", 42, 1},
      {"\n", 7, 0},
      {"\\\n", 7, 0},  // a blank answer keeps the value
      {"-12\n", -12, 0},
      {"+5\n", 5, 0},
      {"4 2\n1.5\n 3\n9\n", 9, 3},
      {"99999999999\n2147483647\n", 2147483647, 1},  // too large for an int
      {"-2147483648\n", INT_MIN, 0},
  };
  for (Case const& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    int value = 7;
    hUtl::enteri("count", value, in, out);
    EXPECT_EQ(value, c.value) << c.input;
    std::string prompt = "Enter count [7] : ";
    std::string expected;
    // Each refused answer prints the question and then the message line, and the question follows
    // once more for the accepted answer.
    for (int i = 0; i < c.badMessages; ++i) expected += prompt + "Bad input: Enter an integer number\n";
    EXPECT_EQ(out.str(), expected + prompt) << c.input;
  }
}

TEST(hUtlNumeric, EnteriGivesUpAfterTooManyBadAnswers) {
  std::string bad;
  for (int i = 0; i < 101; ++i) bad += "no\n";
  {
    // 101 refused answers are still followed by a new question, and the 5 after them is accepted.
    std::istringstream in(bad + "5\n");
    std::ostringstream out;
    int value = 1;
    EXPECT_EQ(reasonOf([&] { hUtl::enteri("n", value, in, out); }), "");
    EXPECT_EQ(value, 5);
  }
  std::istringstream in(bad + "no\n5\n");
  std::ostringstream out;
  int value = 1;
  // The 102nd refusal raises the error with the value unchanged.
  EXPECT_EQ(reasonOf([&] { hUtl::enteri("n", value, in, out); }), "Too many error on input.|hUtl::enteri()");
  EXPECT_EQ(value, 1);
  std::string text = out.str();
  std::size_t messages = 0;
  // Counts every "Bad input" message; all 102 refusals print one before the error is raised.
  for (std::size_t p = text.find("Bad input"); p != std::string::npos; p = text.find("Bad input", p + 1)) ++messages;
  EXPECT_EQ(messages, 102u);
  // The last question was not answered.
  std::string rest;
  // The error comes before the next question, so the 5 is still unread.
  std::getline(in, rest);
  EXPECT_EQ(rest, "5");
}

TEST(hUtlNumeric, EnteriReportsTheEndOfTheInput) {
  // The input ends after zero, one or two refused answers ("y" without a newline is read and
  // refused); the error then comes from prompt.
  for (char const* input : {"", "x\n", "x\ny"}) {
    std::istringstream in(input);
    std::ostringstream out;
    int value = 3;
    EXPECT_EQ(reasonOf([&] { hUtl::enteri("n", value, in, out); }), "End of input.|hUtl::prompt()") << input;
    EXPECT_EQ(value, 3);
  }
}

// ---------------------------------------------------------------------------
// Prompts on the console: the standard streams, answered through a pipe

// Asks with prompt on the standard streams and prints "=<value>|" or
// "!<reason>|<method>" on standard output.
void consolePrompt(int times) {
  hString value("old");
  for (int i = 0; i < times; ++i) {
    try {
      hUtl::prompt("Name", value, std::cin, std::cout, true);
      // The leading "\n" keeps the result apart from the question on the same output line.
      std::printf("\n=%s|", value.c_str());
    } catch (UtlExcept const& e) {
      std::printf("\n!%s|%s", e.getReason().c_str(), e.getMethod().c_str());
    }
  }
}

TEST(hUtlNumeric, PromptOnTheConsole) {
  struct Case {
    char const* input;
    char const* output;
  };
  // The console reads differently from streams: any answer starting with a backslash empties the
  // value, and blanks are kept as typed.
  Case const cases[] = {
      {"new\n", "Name [old] : \n=new|"},
      {"\n", "Name [old] : \n=old|"},
      {"\\\n", "Name [old] : \n=|"},
      {"\\anything\n", "Name [old] : \n=|"},  // a leading backslash empties the value
      {"  \n", "Name [old] : \n=  |"},
      {"last", "Name [old] : \n=last|"},
      {"", "Name [old] : \n!End of input.|hUtl::prompt()"},
  };
  for (Case const& c : cases) {
    // Runs consolePrompt in a child whose standard input gets c.input, and returns its exit status
    // and everything it wrote to standard output.
    consoletest::Result r = consoletest::runConsole(c.input, [] { consolePrompt(1); });
    EXPECT_TRUE(consoletest::exitedWith(r.status, 0)) << c.input;
    EXPECT_EQ(r.output, c.output) << c.input;
  }
}

TEST(hUtlNumeric, ConsolePromptAfterTheInputEnded) {
  // Once the input has ended, each further question raises the error again, and the kept "a" is
  // shown in brackets.
  consoletest::Result r = consoletest::runConsole("a\n", [] { consolePrompt(3); });
  EXPECT_TRUE(consoletest::exitedWith(r.status, 0));
  EXPECT_EQ(r.output,
            "Name [old] : \n=a|"
            "Name [a] : \n!End of input.|hUtl::prompt()"
            "Name [a] : \n!End of input.|hUtl::prompt()");
}

TEST(hUtlNumeric, ConsoleLinesAreCutAt255Characters) {
  std::string longLine(300, 'a');
  // 'b' at index 254 is the last character kept and 'c' at index 255 the first dropped; the rest
  // of the line is discarded, so the second question reads "next".
  longLine[254] = 'b';
  longLine[255] = 'c';
  consoletest::Result r = consoletest::runConsole(longLine + "\nnext\n", [] { consolePrompt(2); });
  EXPECT_TRUE(consoletest::exitedWith(r.status, 0));
  std::string kept = longLine.substr(0, 255);
  EXPECT_EQ(r.output, "Name [old] : \n=" + kept + "|Name [" + kept + "] : \n=next|");
}

TEST(hUtlNumeric, EnteriOnTheConsole) {
  consoletest::Result r = consoletest::runConsole("x\n42\n", [] {
    int value = 7;
    hUtl::enteri("count", value, std::cin, std::cout);
    std::cout << "\n=" << value << "|";
  });
  EXPECT_TRUE(consoletest::exitedWith(r.status, 0));
  EXPECT_EQ(r.output, "Enter count [7] : Bad input: Enter an integer number\nEnter count [7] : \n=42|");

  // A refused answer followed by the end of the input raises the end-of-input error, and the value
  // stays 7.
  r = consoletest::runConsole("x\n", [] {
    int value = 7;
    try {
      hUtl::enteri("count", value, std::cin, std::cout);
    } catch (UtlExcept const& e) {
      std::cout << "\n!" << e.getReason() << "|" << value;
    }
  });
  EXPECT_TRUE(consoletest::exitedWith(r.status, 0));
  EXPECT_EQ(r.output,
            "Enter count [7] : Bad input: Enter an integer number\nEnter count [7] : \n!End of input.|7");
}

// SIGUSR1 would end the process by default; this empty handler lets the signal only interrupt the
// blocked read.
void ignoreSignal(int) {}

TEST(hUtlNumeric, ConsolePromptAsksAgainAfterAnInterruption) {
  consoletest::ConsoleChild child([] {
    struct sigaction action {};
    action.sa_handler = ignoreSignal;
    // Without SA_RESTART the interrupted read returns with EINTR instead of resuming.
    action.sa_flags = 0;  // no restart: the read is interrupted
    sigaction(SIGUSR1, &action, nullptr);
    consolePrompt(1);
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitForOutput("Name [old] : "));
  // The signal is sent only once the child is blocked reading, so it interrupts the read rather
  // than arriving earlier.
  ASSERT_TRUE(child.waitUntilReading());
  kill(child.pid(), SIGUSR1);
  // The question printed a second time shows that the prompt asks again after the interruption
  // instead of failing.
  ASSERT_TRUE(child.waitForOutput("Name [old] : Name [old] : "));
  // The answer given after the repeated question is accepted, as the expected output shows.
  child.write("late\n");
  int status = child.finish();
  EXPECT_TRUE(consoletest::exitedWith(status, 0));
  EXPECT_EQ(child.output(), "Name [old] : Name [old] : \n=late|");
}

}  // namespace
