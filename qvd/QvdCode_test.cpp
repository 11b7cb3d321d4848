/*
 * Checks packing, unpacking and dictionary keys against hand-packed hexadecimal codes, including
 * null, empty, over-long and non-ASCII input.
 */
#include "qvd/QvdCode.h"

#include <gtest/gtest.h>

namespace {

TEST(QvdCode, PacksTheFirstFourCharactersMostSignificantFirst) {
  EXPECT_EQ(qvd::packCode("TIME"), 0x54494D45);
  EXPECT_EQ(qvd::packCode("INT"), 0x494E5400);
  EXPECT_EQ(qvd::packCode("*"), qvd::wildcardCode);
  // Only four characters are packed, so the fifth is ignored.
  EXPECT_EQ(qvd::packCode("TIMES"), 0x54494D45);
  EXPECT_EQ(qvd::packCode(""), 0);
  EXPECT_EQ(qvd::packCode(static_cast<char const*>(nullptr)), 0);
  // Bytes above 0x7F pack as unsigned, so this code is a negative int.
  EXPECT_EQ(qvd::packCode("\xC3\xA9"), static_cast<int>(0xC3A90000u));
}

TEST(QvdCode, TextStopsAtTheFirstZeroByte) {
  EXPECT_EQ(qvd::codeText(0x54494D45), "TIME");
  EXPECT_EQ(qvd::codeText(0x494E5400), "INT");
  EXPECT_EQ(qvd::codeText(0), "");
  EXPECT_EQ(qvd::codeText(0x41004200), "A");
}

TEST(QvdCode, DictionaryKeysCutOrZeroTheOtherCharacters) {
  struct Case {
    char const* text;
    bool cut;
    int expected;
  };
  // Each case gives a text, a cut flag and the expected key. Only the first four bytes reach the
  // key, so "TIME.X" and the ten-letter text keep four characters.
  Case const cases[] = {
      {"3D", false, 0x33440000},         {"SGD ", true, 0x53474400},  {"A-B", true, 0x41000000},
      {"A-B", false, 0x41004200},        {"*", false, 0},             {"*", true, 0},
      {"TIME.X", false, 0x54494D45},     {"", true, 0},               {"V I", false, 0x56004900},
      {"ABCDEFGHIJ", false, 0x41424344}, {"seis", true, 0x73656973},
  };
  for (Case const& c : cases)
    EXPECT_EQ(qvd::dictionaryKey(c.text, c.cut), c.expected) << c.text << (c.cut ? " cut" : " zeroed");
}

}  // namespace
