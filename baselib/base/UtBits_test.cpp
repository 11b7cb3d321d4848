/*
 * Checks the UtBits routines against hand-worked values: masks and logical results, bit numbering
 * across words, population counts, each byte-swap width, failure on negative counts, the machine's
 * byte order, the refused IEEE conversions, copies, unsigned comparison, clearing and seeded
 * random numbers. Failures are caught as UtlExcept, whose method and reason carry the routine name
 * and message given to the failure call. Several tests run a table of cases, and several call both
 * the by-reference and the by-value form.
 */
#include "baselib/base/UtBits.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "utility/UtlExcept.h"

namespace {

TEST(UtBits, MasksAndTests) {
  // The mask covers the whole low byte, and the word has only its upper four bits set there. AND
  // leaves 0xF0, OR adds 0x0F, and clearing the mask keeps only the upper bytes.
  int32_t word = 0x0F0F00F0;
  int32_t mask = 0x000000FF;
  EXPECT_EQ(ut_andbits_(&word, &mask), 0xF0);
  EXPECT_EQ(UT_andbits(word, mask), 0xF0);
  EXPECT_EQ(ut_setbits_(&word, &mask), 0x0F0F00FF);
  EXPECT_EQ(ut_clrbits_(&word, &mask), 0x0F0F0000);
  EXPECT_EQ(ut_bitsset_(&word, &mask), -1);
  EXPECT_EQ(ut_bitsclr_(&word, &mask), 0);
  // other shares no bit with word, so the set test gives 0 and the clear test gives -1.
  int32_t other = 0x0000000F;
  EXPECT_EQ(ut_bitsset_(&word, &other), 0);
  EXPECT_EQ(ut_bitsclr_(&word, &other), -1);
  // The sign bit takes part like any other.
  int32_t high = static_cast<int32_t>(0x80000000u);
  EXPECT_EQ(ut_bitsset_(&high, &high), -1);
}

TEST(UtBits, BitNumbersCountFromTheHighestBitOfTheFirstWord) {
  struct Case {
    int32_t n;
    std::array<uint32_t, 2> words;
    int32_t expected;
  };
  // Bit 0 is the top bit of the first word and bit 31 is its lowest. Bit 33 is the second-highest
  // bit of the second word and bit 63 is its lowest. Each position is tried once set among clear
  // bits and once clear among set bits.
  Case const cases[] = {
      {0, {0x80000000u, 0}, -1}, {0, {0x7FFFFFFFu, 0}, 0},          {31, {0x00000001u, 0}, -1},
      {31, {0xFFFFFFFEu, 0}, 0}, {33, {0, 0x40000000u}, -1},         {33, {0xFFFFFFFFu, 0xBFFFFFFFu}, 0},
      {63, {0, 1}, -1},          {32, {0xFFFFFFFFu, 0x7FFFFFFFu}, 0},
  };
  for (Case const& c : cases) {
    int32_t bits[2];
    // The unsigned patterns are copied into int32_t words, so values with the high bit set need no
    // narrowing cast.
    std::memcpy(bits, c.words.data(), sizeof bits);
    int32_t n = c.n;
    EXPECT_EQ(ut_bitno_(bits, &n), c.expected) << "bit " << c.n;
    EXPECT_EQ(UT_bitno(bits, c.n), c.expected) << "bit " << c.n;
  }
}

TEST(UtBits, NegativeBitNumberFailsTheCall) {
  int32_t bits[1] = {-1};
  int32_t n = -1;
  // A negative bit number is expected to throw UtlExcept through the failure call.
  EXPECT_THROW(ut_bitno_(bits, &n), UtlExcept);
}

TEST(UtBits, PopulationCount) {
  // 0x80000001 has the sign bit and bit 0 set, which gives 2; -1 has all 32 bits set.
  int32_t const words[] = {0, -1, 1, static_cast<int32_t>(0x80000001u), 0x0F0F0F0F};
  int32_t const counts[] = {0, 32, 1, 2, 16};
  for (size_t i = 0; i < 5; ++i) {
    int32_t w = words[i];
    EXPECT_EQ(ut_bitscnt_(&w), counts[i]);
  }
}

TEST(UtBits, ByteSwapFamilies) {
  using Bytes = std::vector<unsigned char>;
  struct Case {
    void (*swap)(void*, int32_t*);
    int32_t n;
    Bytes in;
    Bytes out;
  };
  // The byte lists spell out each layout: 4 3 2 1 for a word, 2 1 4 3 for a half-swapped word and
  // for two 16-bit values, and 8 down to 1 for a 64-bit item.
  Case const cases[] = {
      {ut_byteswapi_, 1, {1, 2, 3, 4}, {4, 3, 2, 1}},
      {ut_byteswapi_, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}},
      {ut_byteswapf_, 1, {1, 2, 3, 4}, {2, 1, 4, 3}},
      {ut_byteswapi16_, 2, {1, 2, 3, 4}, {2, 1, 4, 3}},
      {ut_byteswapd_, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
      // Only n items change; n = 0 changes nothing.
      {ut_byteswapi_, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 5, 6, 7, 8}},
      {ut_byteswapd_, 0, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (Case const& c : cases) {
    // Each case swaps a copy, so the table itself stays as written.
    Bytes data = c.in;
    int32_t n = c.n;
    c.swap(data.data(), &n);
    EXPECT_EQ(data, c.out);
  }
  Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
  UT_byteswapi(data.data(), 2);
  // Two word swaps restore the original order, so the chain below starts again from 1 to 8 and the
  // 64-bit swap reverses it whole.
  UT_byteswapi(data.data(), 2);
  UT_byteswapd(data.data(), 1);
  UT_byteswapi16(data.data(), 1);
  UT_byteswapf(data.data(), 1);
  EXPECT_EQ(data, (Bytes{8, 7, 5, 6, 4, 3, 2, 1}));  // 8 7 6 5 -> 7 8 6 5 -> 8 7 5 6
}

TEST(UtBits, NegativeSwapCountFailsTheCallNamingTheRoutine) {
  unsigned char data[8] = {};
  struct Case {
    void (*swap)(void*, int32_t);
    char const* module;
  };
  Case const cases[] = {{UT_byteswapi, "UT_byteswapi"},
                        {UT_byteswapd, "UT_byteswapd"},
                        {UT_byteswapf, "UT_byteswapf"},
                        {UT_byteswapi16, "UT_byteswapi16"}};
  for (Case const& c : cases) {
    try {
      // Each value form called with -1 must throw; a normal return is recorded as a failure. The
      // exception must carry the public routine's own name.
      c.swap(data, -1);
      ADD_FAILURE() << c.module << " returned";
    } catch (UtlExcept const& e) {
      EXPECT_EQ(e.getMethod(), c.module);
      EXPECT_EQ(e.getReason(), "Negative count.");
    }
  }
}

TEST(UtBits, MachineIsLittleEndian) {
  // This fixes the test machine as little-endian; on a big-endian machine both routines would
  // return 0.
  EXPECT_EQ(UT_islitend(), -1);
  EXPECT_EQ(ut_islitend_(), -1);
}

TEST(UtBits, IeeeConversionsOfAnotherMachineAreRefused) {
  int32_t words[2] = {1, 2};
  int32_t n = 2;
  for (auto convert : {ut_ieee2ntv_, ut_ntv2ieee_}) {
    try {
      // On this machine each conversion is expected to throw on the first word. The failure is
      // reported under one of the two conversion routine names.
      convert(words, &n);
      ADD_FAILURE() << "no exception";
    } catch (UtlExcept const& e) {
      EXPECT_EQ(e.getReason(), "Untested routine for SX4refer to support group");
      EXPECT_TRUE(e.getMethod() == "OSD IRCVTR" || e.getMethod() == "OSD RCVTIR");
    }
  }
  // The refused conversion leaves the first word as it was.
  EXPECT_EQ(words[0], 1);
  // Nothing to convert, nothing refused.
  UT_ieee2ntv(words, 0);
  UT_ntv2ieee(words, -4);
}

TEST(UtBits, CopiesMoveExactlyTheCount) {
  char const source[] = "abcdefgh";
  char target[9] = "........";
  int32_t n = 3;
  ut_bcopy_(source, target, &n);
  EXPECT_STREQ(target, "abc.....");
  int32_t sourceOffset = 5, targetOffset = 6, two = 2;
  // The two bytes at source offset 5 ("fg") land at target offsets 6 and 7. The zero-count copy
  // after them changes nothing.
  ut_bocopy_(source, &sourceOffset, target, &targetOffset, &two);
  EXPECT_STREQ(target, "abc...fg");
  UT_bcopy(source, target, 0);
  EXPECT_STREQ(target, "abc...fg");

  int32_t words[5] = {1, 2, 3, 4, 5};
  int32_t wordCount = 3;
  ut_wcopy_(words, words + 1, &wordCount);  // overlapping runs move like memmove
  // The overlapping word copy gives 1 1 2 3 5, not the smeared 1 1 1 1 that a forward
  // element-by-element copy would leave.
  EXPECT_EQ(std::vector<int32_t>(words, words + 5), (std::vector<int32_t>{1, 1, 2, 3, 5}));
}

TEST(UtBits, CompareIsUnsigned) {
  struct Case {
    std::vector<unsigned char> a, b;
    int32_t n;
    int32_t expected;
  };
  // 0x80 ranks above 0x7F, so bytes compare as unsigned. With n = 2 the differing third byte is
  // never reached, and n = 0 compares nothing.
  Case const cases[] = {
      {{0x80}, {0x7F}, 1, 1},         {{0x7F}, {0x80}, 1, -1},     {{1, 2, 3}, {1, 2, 4}, 3, -1},
      {{1, 2, 3}, {1, 2, 4}, 2, 0},   {{9}, {1}, 0, 0},            {{0xFF, 0}, {0xFF, 0}, 2, 0},
  };
  for (Case const& c : cases) {
    int32_t n = c.n;
    EXPECT_EQ(ut_bcmp_(c.a.data(), c.b.data(), &n), c.expected);
  }
}

TEST(UtBits, ZeroingClearsExactlyTheCount) {
  unsigned char bytes[12];
  std::memset(bytes, 0xAB, sizeof bytes);
  int32_t seven = 7;
  // Seven bytes are cleared; the last five keep 0xAB.
  ut_bzero_(bytes, &seven);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(bytes[i], i < 7 ? 0 : 0xAB) << i;

  int32_t words[4] = {-1, -1, -1, -1};
  int32_t two = 2;
  // ut_zero_ counts words, so 2 clears 8 bytes, which is the first two words.
  ut_zero_(words, &two);
  EXPECT_EQ(std::vector<int32_t>(words, words + 4), (std::vector<int32_t>{0, 0, -1, -1}));
  UT_zero(words + 2, 1);
  EXPECT_EQ(words[2], 0);
  EXPECT_EQ(words[3], -1);
}

TEST(UtBits, RandomNumbersStayInRangeAndFollowTheSeed) {
  // With low equal to high the span is 0, so every value is low whatever the seed; seed 0 falls
  // back to the process id.
  float low = 1.0f, high = 1.0f;
  int32_t seed = 0, n = 4;
  float values[4] = {};
  ut_rand_(&low, &high, &seed, &n, values);
  for (float v : values) EXPECT_EQ(v, 1.0f);

  low = -2.0f;
  high = 3.0f;
  seed = 12345;
  n = 1000;
  std::vector<float> first(1000), second(1000);
  ut_rand_(&low, &high, &seed, &n, first.data());
  // The same nonzero seed must give the same 1000 values, and the seed must come back unchanged.
  ut_rand_(&low, &high, &seed, &n, second.data());
  EXPECT_EQ(seed, 12345);
  EXPECT_EQ(first, second);
  // spread catches a constant fill, which would still pass the range checks.
  bool spread = false;
  for (float v : first) {
    EXPECT_GE(v, -2.0f);
    EXPECT_LT(v, 3.0f);
    if (v != first[0]) spread = true;
  }
  EXPECT_TRUE(spread);
}

}  // namespace
