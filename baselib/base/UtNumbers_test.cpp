/*
 * Checks the fixed-field number conversions, calling each upper-case routine and its by-reference
 * lower-case twin on the same case and expecting the same result. Output fields are strings one
 * byte longer than the columns written, filled with "#", so the trailing guard shows that nothing
 * lands past the field. Input fields are read through their string length, never through a
 * terminator.
 */
#include "baselib/base/UtNumbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// Field length in the 32-bit count the routines take.
int32_t len(std::string const& s) { return static_cast<int32_t>(s.size()); }

TEST(UtNumbers, IntegersIntoRightJustifiedFields) {
  struct Case {
    int32_t value;
    int32_t n;
    std::string field;  // n columns, then the untouched guard "#"
  };
  // 12345 needs five columns and -42 three, so both fill their fields with stars. The most
  // negative value takes eleven characters, so it fits 11 columns but not 10. With n = 0 only the
  // guard remains.
  Case const cases[] = {
      {12345, 3, "***#"},
      {-5, 4, "  -5#"},
      {0, 1, "0#"},
      {42, 2, "42#"},
      {-42, 2, "**#"},
      {std::numeric_limits<int32_t>::min(), 11, "-2147483648#"},
      {std::numeric_limits<int32_t>::min(), 10, "**********#"},
      {7, 0, "#"},
  };
  for (Case const& c : cases) {
    std::string field(static_cast<size_t>(c.n) + 1, '#');
    UT_itoa(c.value, field.data(), c.n);
    EXPECT_EQ(field, c.field) << c.value << " in " << c.n;
    std::string field2(static_cast<size_t>(c.n) + 1, '#');
    int32_t value = c.value;
    ut_itoa_(&value, field2.data(), c.n);
    EXPECT_EQ(field2, c.field);
  }
}

TEST(UtNumbers, IntegersIntoLeftJustifiedFields) {
  struct Case {
    int32_t value;
    int32_t n;
    std::string terminated;  // UT_litoa into n columns: n + 1 bytes
    std::string field;       // ut_litoa_ into a field of n
  };
  // ut_litoa_ keeps the last column blank, so the number gets n - 1 columns: 42 in 2 gets one
  // column and becomes "*", and 5 in 1 gets none and leaves just the blank. UT_litoa still fits 42
  // in 2 and ends it with its NUL.
  Case const cases[] = {
      {42, 6, std::string("42    \0", 7), "42    "},
      {42, 3, std::string("42 \0", 4), "42 "},
      {42, 2, std::string("42\0", 3), "* "},
      {-1234, 5, std::string("-1234\0", 6), "**** "},
      {5, 1, std::string("5\0", 2), " "},
      {5, 0, std::string("\0", 1), ""},
  };
  for (Case const& c : cases) {
    std::string terminated(static_cast<size_t>(c.n) + 2, '#');
    UT_litoa(c.value, terminated.data(), c.n);
    EXPECT_EQ(terminated, c.terminated + "#") << c.value << " in " << c.n;
    std::string field(static_cast<size_t>(c.n) + 1, '#');
    int32_t value = c.value;
    ut_litoa_(&value, field.data(), c.n);
    EXPECT_EQ(field, c.field + "#") << c.value << " in " << c.n;
  }
}

TEST(UtNumbers, RealsInGeneralFormat) {
  struct Case {
    double value;
    bool single;
    int32_t n;
    std::string field;
  };
  // With 15 significant digits, 123456789012345678 becomes 1.23456789012346E+17, twenty
  // characters, so 19 columns are starred. Single precision keeps 7 digits, turning 12345678 into
  // the twelve characters 1.234568E+07, too wide for 8 columns.
  Case const cases[] = {
      {0.1, false, 10, "       0.1"},
      {1e20, false, 10, "     1E+20"},
      {1.0 / 3.0, false, 20, "   0.333333333333333"},
      {123456789012345678.0, false, 20, "1.23456789012346E+17"},
      {123456789012345678.0, false, 19, "*******************"},
      {-0.5, false, 5, " -0.5"},
      {100.0, false, 4, " 100"},
      {1.5e-7, false, 8, " 1.5E-07"},
      {0.1, true, 10, "       0.1"},
      {1e20, true, 8, "   1E+20"},
      {1.5, true, 8, "     1.5"},
      {1234567.0, true, 10, "   1234567"},
      {12345678.0, true, 12, "1.234568E+07"},
      {12345678.0, true, 8, "********"},
      {-2.5e-3, true, 8, " -0.0025"},
  };
  for (Case const& c : cases) {
    std::string field(static_cast<size_t>(c.n) + 1, '#');
    if (c.single) {
      UT_ftoa(static_cast<float>(c.value), field.data(), c.n);
      std::string field2(static_cast<size_t>(c.n) + 1, '#');
      float value = static_cast<float>(c.value);
      ut_ftoa_(&value, field2.data(), c.n);
      EXPECT_EQ(field2, field);
    } else {
      UT_dtoa(c.value, field.data(), c.n);
      std::string field2(static_cast<size_t>(c.n) + 1, '#');
      double value = c.value;
      ut_dtoa_(&value, field2.data(), c.n);
      EXPECT_EQ(field2, field);
    }
    EXPECT_EQ(field, c.field + "#") << c.value << (c.single ? " single" : " double") << " in " << c.n;
  }
}

TEST(UtNumbers, IntegersFromFields) {
  struct Case {
    std::string field;
    int32_t value;
  };
  // "- 5" reads 0 because the blank after the sign ends the number before any digit. Values past
  // either end of the 32-bit range come back as that end.
  Case const cases[] = {
      {"12abc", 12},
      {"     ", 0},
      {"", 0},
      {"  -42  ", -42},
      {"+7", 7},
      {"- 5", 0},
      {"abc", 0},
      {"007", 7},
      {"12 34", 12},
      {"2147483647", 2147483647},
      {"99999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-99999999999", -2147483647 - 1},
  };
  for (Case const& c : cases) {
    // Starting from -7 shows that a field without a number still stores 0.
    int32_t value = -7;
    ut_atoi_(c.field.data(), &value, len(c.field));
    EXPECT_EQ(value, c.value) << '"' << c.field << '"';
    int32_t value2 = -7;
    UT_atoi(c.field.data(), &value2, len(c.field));
    EXPECT_EQ(value2, c.value);
  }
  // Only the field's length is read.
  int32_t value = 0;
  ut_atoi_("123456", &value, 3);
  EXPECT_EQ(value, 123);
}

TEST(UtNumbers, RealsFromFields) {
  struct Case {
    std::string field;
    double value;
  };
  // "2.5d0" reads 2.5 because reading stops at the d and keeps what came before it.
  Case const cases[] = {
      {"1.5E2", 150.0}, {"  -0.25  ", -0.25}, {"0.1", 0.1}, {"12abc", 12.0}, {"     ", 0.0},
      {"x", 0.0},       {"1e-3", 0.001},      {"-7", -7.0}, {"2.5d0", 2.5},  {"3.", 3.0},
  };
  for (Case const& c : cases) {
    double d = -7;
    ut_atod_(c.field.data(), &d, len(c.field));
    EXPECT_EQ(d, c.value) << '"' << c.field << '"';
    float f = -7;
    ut_atof_(c.field.data(), &f, len(c.field));
    EXPECT_EQ(f, static_cast<float>(c.value)) << '"' << c.field << '"';
  }
  // Rounded once, straight to single precision: 2^24 + 1 + 2^-30 lies above
  // the halfway point between two singles, but its double is the halfway
  // point itself, which would round down to even.
  std::string const text = "16777217.000000000931322574615478515625";
  float f = 0;
  UT_atof(text.data(), &f, len(text));
  EXPECT_EQ(f, 16777218.0f);
  double d = 0;
  // Only the eight characters "16777217" are read, so the double is exact.
  UT_atod(text.data(), &d, 8);
  EXPECT_EQ(d, 16777217.0);
}

TEST(UtNumbers, ByteToSignedInteger) {
  struct Case {
    uint8_t byte;
    int32_t value;
  };
  Case const cases[] = {{0x00, 0}, {0x7F, 127}, {0x80, -128}, {0xFF, -1}, {0x41, 65}};
  for (Case const& c : cases) {
    // Bytes above 0x7F become negative through the signed type: 0x80 gives -128 and 0xFF gives -1.
    int8_t const byte = static_cast<int8_t>(c.byte);
    EXPECT_EQ(UT_ltoi(byte), c.value);
    EXPECT_EQ(ut_ltoi_(&byte), c.value);
  }
}

}  // namespace
