/*
 * Tests both offset encodings through a fixture that holds one instance of each and a zeroed
 * 64-word header. The tests check the header words in integer and in float form, and confirm that
 * neighbouring words stay untouched. They also check the formatting and parsing of the offsets
 * record, and version 1's fatal report for values that fit no 32-bit integer.
 */
#include "stores/offload/OffloadVersionBits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "stores/offload/OffloadVersion1Bits.h"
#include "stores/offload/OffloadVersion2Bits.h"
#include "utility/testing/TestSupport.h"

namespace {

// This reads a word's bits as a float32 independently of the classes under test, so the test can
// inspect the stored pattern directly.
float wordAsFloat(int32_t const* words, int k) {
  float f;
  std::memcpy(&f, words + k, 4);
  return f;
}

class OffloadVersionBitsTest : public QuietTest {
 protected:
  OffloadVersion1Bits one;
  OffloadVersion2Bits two;
  // The header starts all zero, so any word a setter was not meant to touch can be checked as
  // still 0.
  int32_t words[64] = {};
};

}  // namespace

TEST_F(OffloadVersionBitsTest, Versions) {
  EXPECT_EQ(one.getVersion(), 1);
  EXPECT_EQ(two.getVersion(), 2);
}

TEST_F(OffloadVersionBitsTest, Version1HeaderWordsAreIntegers) {
  // Version 1 truncates toward zero, so -150.9 becomes -150 and not -151.
  one.setFileOffset(words, -150.9);
  EXPECT_EQ(words[22], -150);
  EXPECT_EQ(one.getFileOffset(words), -150.0);
  one.setFileOffsets(words, 100.7, 50.2, 2599.99);
  EXPECT_EQ(words[61], 100);
  EXPECT_EQ(words[62], 50);
  EXPECT_EQ(words[63], 2599);
  double first = 0, increment = 0, last = 0;
  one.getFileOffsets(words, first, increment, last);
  EXPECT_EQ(first, 100.0);
  EXPECT_EQ(increment, 50.0);
  EXPECT_EQ(last, 2599.0);
  // The words next to 22 and 61 to 63 stay 0, which shows that each setter writes only its own
  // words.
  EXPECT_EQ(words[21], 0);
  EXPECT_EQ(words[23], 0);
  EXPECT_EQ(words[60], 0);
}

TEST_F(OffloadVersionBitsTest, Version2HeaderWordsAreFloats) {
  two.setFileOffset(words, 12.5);
  EXPECT_EQ(wordAsFloat(words, 22), 12.5f);
  EXPECT_EQ(two.getFileOffset(words), 12.5);
  // The value 1e40 lies beyond the float32 range and lands in word 63 as +infinity. The value 0.1
  // reads back as float32 0.1, not as double 0.1.
  two.setFileOffsets(words, 0.1, 50.25, 1e40);
  EXPECT_EQ(wordAsFloat(words, 61), 0.1f);
  EXPECT_EQ(wordAsFloat(words, 62), 50.25f);
  EXPECT_EQ(wordAsFloat(words, 63), std::numeric_limits<float>::infinity());
  double first = 0, increment = 0, last = 0;
  two.getFileOffsets(words, first, increment, last);
  EXPECT_EQ(first, static_cast<double>(0.1f));
  EXPECT_EQ(increment, 50.25);
  EXPECT_EQ(words[60], 0);
}

TEST_F(OffloadVersionBitsTest, OffsetsRecords) {
  hString text("old");
  // The old text "old" is replaced, not appended to. The increment -50.9 truncates to -50 in the
  // "%d" form.
  one.writeOffsets(text, 12.5, -50.9, 3);
  EXPECT_EQ(testText(text), "12 -50 3");
  two.writeOffsets(text, 12.5, 0.1, 3);
  EXPECT_EQ(testText(text), "12.50 0.10 3");
  // 16777217 is 2^24 + 1, which has no float32 representation, so it prints as 16777216.
  two.writeOffsets(text, 16777217.0, 1.005, 1);  // each rounded to float32 first
  EXPECT_EQ(testText(text), "16777216.00 1.00 1");

  // A field left at -1 marks a value that was not read. A count of 99999999999 or a first offset
  // of 2147483648 exceeds the int32 range and stops reading there. The text "inf", "nan" or 1e39
  // is not finite in float32.
  struct Case {
    char const* text;
    bool floats;
    int read;
    double first, increment;
    int count;
  } const cases[] = {
      {"100 50 3", false, 3, 100, 50, 3},
      {"  -7\t8\n9 trailing", false, 3, -7, 8, 9},
      {"100.5 25.25 4", true, 3, 100.5, 25.25, 4},
      {"100 50", false, 2, 100, 50, -1},
      {"", false, 0, -1, -1, -1},
      {"x 1 2", true, 0, -1, -1, -1},
      {"2147483648 1 1", false, 0, -1, -1, -1},
      {"1 1 99999999999", false, 2, 1, 1, -1},
      {"100.7 50 3", false, 1, 100, -1, -1},  // "%d" stops at the point
      {"1e3 2.5e1 -2", true, 3, 1000, 25, -2},
      {"1 inf 2", true, 1, 1, -1, -1},
      {"nan 1 2", true, 0, -1, -1, -1},
      {"1e39 1 2", true, 0, -1, -1, -1},
  };
  for (Case const& c : cases) {
    double first = -1, increment = -1;
    int count = -1;
    // The cast gives both branches of the conditional the common base-reference type.
    OffloadVersionBits const& bits = c.floats ? static_cast<OffloadVersionBits const&>(two) : one;
    EXPECT_EQ(bits.getOffsets(c.text, first, increment, count), c.read) << c.text;
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(increment, c.increment) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
  }
}

TEST_F(OffloadVersionBitsTest, Version1RefusesOffsetsBeyondInt32) {
  // NaN truncates to no integer either, so it is refused like the two out-of-range values.
  for (double bad : {3e9, -3e9, std::numeric_limits<double>::quiet_NaN()}) {
    Raised r = raisedBy([&] { one.setFileOffset(words, bad); });
    EXPECT_EQ(r.method, "OffloadVersion1Bits::setFileOffset") << bad;
    EXPECT_NE(r.reason.find("cannot be stored as a 32-bit integer."), std::string::npos) << r.reason;
  }
  // The refused offset is printed with two decimals in the reason.
  EXPECT_EQ(raisedBy([&] { one.setFileOffsets(words, 1, 1, 1e10); }).reason,
            "Offset 10000000000.00 cannot be stored as a 32-bit integer.");
  // The first offset (1) is valid, yet it is not written either: the range check rejects the call
  // before any of the three words changes.
  EXPECT_EQ(words[61], 0);  // nothing written
  // Values at the edge of the range are accepted because they truncate into it: 2147483647.9 gives
  // INT32_MAX and -2147483648.9 gives INT32_MIN.
  one.setFileOffset(words, 2147483647.9);
  EXPECT_EQ(words[22], 2147483647);
  one.setFileOffset(words, -2147483648.9);
  EXPECT_EQ(words[22], INT32_MIN);
}
