/*
 * Checks QvdFormat's classification of codes and its conversions between stored and caller
 * formats. Most tests write caller values with store into a byte buffer and read them back with
 * load, possibly in another format, so each case crosses the little-endian stored form in both
 * directions. The cases cover rounding, saturation, NaN and infinities for numbers, cutting and
 * zero-padding for character fields, and refusals between numbers and characters.
 */
#include "qvd/QvdFormat.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Built once with their natural widths (4, 4 and 8) and shared by every test as both stored and
// caller formats.
QvdFormat const INT = QvdFormat::number(qvd::formatINT);
QvdFormat const FLT = QvdFormat::number(qvd::formatFLT);
QvdFormat const DBL = QvdFormat::number(qvd::formatDBL);

TEST(QvdFormat, KindsAndWidths) {
  EXPECT_EQ(QvdFormat::kindOf(qvd::formatINT), QvdFormat::int32);
  EXPECT_EQ(QvdFormat::kindOf(qvd::formatFLT), QvdFormat::float32);
  EXPECT_EQ(QvdFormat::kindOf(qvd::formatDBL), QvdFormat::float64);
  EXPECT_EQ(QvdFormat::kindOf(qvd::formatPAR), QvdFormat::parameterSet);
  EXPECT_EQ(QvdFormat::kindOf(qvd::code4('C', 'H', '1', '6')), QvdFormat::characters);
  EXPECT_EQ(QvdFormat::kindOf(0), QvdFormat::unknown);
  EXPECT_TRUE(QvdFormat::widthFits(qvd::formatDBL, 8));
  EXPECT_FALSE(QvdFormat::widthFits(qvd::formatDBL, 4));
  EXPECT_TRUE(QvdFormat::widthFits(qvd::formatPAR, 0));
  EXPECT_TRUE(QvdFormat::widthFits(qvd::code4('S', 'T', 'R', 0), 4096));
  EXPECT_FALSE(QvdFormat::widthFits(qvd::code4('S', 'T', 'R', 0), 0));
  EXPECT_FALSE(QvdFormat::widthFits(qvd::code4('S', 'T', 'R', 0), 4097));
  // PAR is not a number, so number gives the default format, whose code is 0.
  EXPECT_EQ(QvdFormat::number(qvd::formatPAR).code(), 0);
}

// Stored values are little-endian whatever the host.
TEST(QvdFormat, StoredBytesAreLittleEndian) {
  // Four distinct bytes show the order: the low byte 4 must land first and the high byte 1 last.
  std::int32_t const value = 0x01020304;
  std::uint8_t stored[4];
  std::string why;
  ASSERT_TRUE(QvdFormat::store(INT, &value, INT, stored, 1, why));
  EXPECT_EQ(stored[0], 4);
  EXPECT_EQ(stored[3], 1);
  double const d = 1.0;
  std::uint8_t storedDouble[8];
  ASSERT_TRUE(QvdFormat::store(DBL, &d, DBL, storedDouble, 1, why));
  // 1.0 as an IEEE double is 0x3FF0000000000000, so its two high bytes land at indices 7 and 6.
  EXPECT_EQ(storedDouble[7], 0x3F);
  EXPECT_EQ(storedDouble[6], 0xF0);
}

TEST(QvdFormat, NumbersConvertEveryWay) {
  // Inputs and expected results are held as doubles, which hold every int32 and float value
  // exactly, so one table serves all three formats.
  struct Case {
    QvdFormat from;
    double in;
    QvdFormat to;
    double out;
  };
  // Far outside the int32 range, so it saturates to 2147483647 or -2147483648 when loaded as INT.
  double const big = 1e12;
  Case const cases[] = {
      {INT, 7, DBL, 7},           {INT, -7, FLT, -7},       {FLT, 2.5, INT, 3},
      {FLT, -2.5, INT, -3},       {DBL, 2.4999, INT, 2},    {DBL, big, INT, 2147483647.0},
      {DBL, -big, INT, -2147483648.0}, {DBL, 1e300, FLT, HUGE_VAL}, {DBL, -1e300, FLT, -HUGE_VAL},
      {DBL, 0.1, FLT, double(0.1f)}, {FLT, 0.25, DBL, 0.25}, {INT, 2147483647, DBL, 2147483647.0},
  };
  for (Case const& c : cases) {
    // Store the input in c.from, then load it as c.to.
    std::uint8_t stored[8] = {};
    std::string why;
    // The caller's double is converted on the way in; for instance 2.5 stored as FLT is exact, so
    // the load alone decides its rounding to 3. The 8-byte buffer fits the widest format.
    ASSERT_TRUE(QvdFormat::store(DBL, &c.in, c.from, stored, 1, why)) << why;
    double result = 0;
    // The caller's buffer must hold the native type of c.to, so the kind chooses an int32_t, a
    // float or the double itself.
    if (c.to.kind() == QvdFormat::int32) {
      std::int32_t v = 0;
      ASSERT_TRUE(QvdFormat::load(c.from, stored, c.to, &v, 1, why));
      result = v;
    } else if (c.to.kind() == QvdFormat::float32) {
      float v = 0;
      ASSERT_TRUE(QvdFormat::load(c.from, stored, c.to, &v, 1, why));
      result = v;
    } else {
      ASSERT_TRUE(QvdFormat::load(c.from, stored, c.to, &result, 1, why));
    }
    EXPECT_EQ(result, c.out) << c.in;
  }
}

TEST(QvdFormat, NanBecomesZeroInteger) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  std::uint8_t stored[8];
  std::string why;
  // DBL to DBL keeps the NaN as it is, so only the load converts it; v starts at 5, so 0 shows it
  // was written.
  ASSERT_TRUE(QvdFormat::store(DBL, &nan, DBL, stored, 1, why));
  std::int32_t v = 5;
  ASSERT_TRUE(QvdFormat::load(DBL, stored, INT, &v, 1, why));
  EXPECT_EQ(v, 0);
}

// Floats become integers by runs of any length, each value in any position
// of a run (runs are converted several values at a time, then one by one).
TEST(QvdFormat, FloatsRoundToIntegersInRunsOfAnyLength) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  float const inf = std::numeric_limits<float>::infinity();
  struct Case {
    float in;
    std::int32_t out;
  };
  Case const cases[] = {
      {0.0f, 0},
      {-0.0f, 0},
      {0.5f, 1},
      {-0.5f, -1},
      {1.5f, 2},
      {2.5f, 3},
      {-2.5f, -3},
      {0.49999997f, 0},
      {-0.49999997f, 0},
      {0.99999994f, 1},
      {1e-45f, 0},  // the smallest subnormal
      {-1e-45f, 0},
      {8388607.5f, 8388608},  // the last halves a float holds
      {-8388607.5f, -8388608},
      {16777217.0f, 16777216},  // rounded to a float when written
      {2147483520.0f, 2147483520},  // the largest float below 2^31
      {-2147483520.0f, -2147483520},
      {2147483648.0f, INT32_MAX},
      {-2147483648.0f, INT32_MIN},
      {-2147483904.0f, INT32_MIN},
      {FLT_MAX, INT32_MAX},
      {-FLT_MAX, INT32_MIN},
      {inf, INT32_MAX},
      {-inf, INT32_MIN},
      {nan, 0},
      {-nan, 0},
  };
  // 26 cases.
  std::size_t const kinds = sizeof cases / sizeof cases[0];
  std::string why;
  // n runs from 1 to 55 (2 x 26 + 3) and shift takes 0, 5, ..., 25, so runs both shorter and
  // longer than the table occur, wrapping around it, and each case appears at many positions of a
  // run.
  for (std::size_t n = 1; n <= 2 * kinds + 3; ++n)
    for (std::size_t shift = 0; shift < kinds; shift += 5) {
      std::vector<float> floats(n);
      std::vector<std::int32_t> expected(n);
      for (std::size_t i = 0; i < n; ++i) {
        floats[i] = cases[(i + shift) % kinds].in;
        expected[i] = cases[(i + shift) % kinds].out;
      }
      std::vector<std::uint8_t> stored(4 * n);
      ASSERT_TRUE(QvdFormat::store(FLT, floats.data(), FLT, stored.data(), n, why));
      // Filled with 7, which no case expects, so a value the load skipped shows as a mismatch.
      std::vector<std::int32_t> loaded(n, 7);
      ASSERT_TRUE(QvdFormat::load(FLT, stored.data(), INT, loaded.data(), n, why));
      EXPECT_EQ(loaded, expected) << n << " from " << shift;
      // The same rule when the caller's floats are stored as integers.
      std::vector<std::uint8_t> integers(4 * n);
      // Here the conversion happens on the store side and the INT-to-INT load only unpacks, so
      // both paths must give the same integers.
      ASSERT_TRUE(QvdFormat::store(FLT, floats.data(), INT, integers.data(), n, why));
      std::vector<std::int32_t> back(n, 7);
      ASSERT_TRUE(QvdFormat::load(INT, integers.data(), INT, back.data(), n, why));
      EXPECT_EQ(back, expected) << n << " from " << shift;
    }
}

TEST(QvdFormat, CharacterFieldsAreCutOrPadded) {
  QvdFormat const ch16(qvd::code4('C', 'H', '1', '6'), 16);
  QvdFormat const chr(qvd::code4('C', 'H', 'A', 'R'), 8);
  // The first field holds 15 letters and its terminating zero, filling all 16 bytes; the second is
  // "xy" followed by 14 zero bytes.
  char const in[2][16] = {"abcdefghijklmno", "xy"};
  std::vector<std::uint8_t> stored(16 * 2);
  std::string why;
  ASSERT_TRUE(QvdFormat::store(ch16, in, ch16, stored.data(), 2, why));
  char out[2][8];
  // Filled with 'z' so the zero padding a load writes can be told apart from untouched bytes.
  std::memset(out, 'z', sizeof out);
  ASSERT_TRUE(QvdFormat::load(ch16, stored.data(), chr, out, 2, why));
  // Narrowing from 16 to 8 keeps the first 8 bytes, with no terminating zero.
  EXPECT_EQ(std::string(out[0], 8), "abcdefgh");
  EXPECT_EQ(std::string(out[1], 8), std::string("xy\0\0\0\0\0\0", 8));
  char back[2][16];
  std::memset(back, 'z', sizeof back);
  std::vector<std::uint8_t> narrow(8 * 2);
  ASSERT_TRUE(QvdFormat::store(chr, out, chr, narrow.data(), 2, why));
  ASSERT_TRUE(QvdFormat::load(chr, narrow.data(), ch16, back, 2, why));
  // Widening the full 8-byte field to 16 adds 8 zero bytes after it.
  EXPECT_EQ(std::string(back[0], 16), std::string("abcdefgh\0\0\0\0\0\0\0\0", 16));
}

TEST(QvdFormat, NumbersAndCharactersDoNotMix) {
  QvdFormat const ch16(qvd::code4('C', 'H', '1', '6'), 16);
  std::string why;
  EXPECT_FALSE(QvdFormat::convertible(INT, ch16, why));
  // The reason names both formats by the characters of their codes.
  EXPECT_EQ(why, "format INT cannot be converted to CH16");
  EXPECT_FALSE(QvdFormat::convertible(ch16, DBL, why));
  EXPECT_FALSE(QvdFormat::convertible(QvdFormat(qvd::formatPAR, 0), INT, why));
  EXPECT_FALSE(QvdFormat::convertible(QvdFormat(), INT, why));
  std::int32_t v = 1;
  std::uint8_t stored[16] = {};
  EXPECT_FALSE(QvdFormat::load(ch16, stored, INT, &v, 1, why));
  // A refused load writes nothing into the caller's buffer, so v keeps 1.
  EXPECT_EQ(v, 1);
}

}  // namespace
