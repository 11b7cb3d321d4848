// The sample codings of the trace files: the coding's own vectors, scaling,
// saturation, bit fields, and round trips over random inputs.
#include "stores/trace/Yconvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "utility/testing/VectorExtensions.h"

namespace {

uint32_t bitsOf(float f) { return __builtin_bit_cast(uint32_t, f); }

float floatOf(uint32_t w) { return __builtin_bit_cast(float, w); }

// The output is preset to a value no case expects, so a call that wrote nothing cannot pass.
uint32_t ibmDecoded(uint32_t ibm) {
  int32_t word = static_cast<int32_t>(ibm), n = 1;
  float out = 12345.0f;
  yibm2i3e_(&word, &out, &n);
  return bitsOf(out);
}

uint32_t ibmEncoded(float value) {
  // The word is preset to a pattern that differs from every expected IBM word.
  int32_t word = 0x12345678, n = 1;
  yi3e2ibm_(&value, &word, &n);
  return static_cast<uint32_t>(word);
}

uint16_t i16Encoded(float value, int32_t e = 0) {
  // The unit and the status are preset, so the status check shows the routine set it to 0 and the
  // unit shows it was written.
  int16_t unit = 0x5555;
  int32_t status = -1, n = 1;
  yflt2i16_(&status, &value, &unit, &n, &e);
  EXPECT_EQ(status, 0);
  return static_cast<uint16_t>(unit);
}

float i16Decoded(uint16_t unit, int32_t e = 0) {
  int16_t in = static_cast<int16_t>(unit);
  float out = 0;
  int32_t status = -1, n = 1;
  yi162flt_(&status, &in, &out, &n, &e);
  EXPECT_EQ(status, 0);
  return out;
}

uint16_t gainEncoded(float value, int32_t e = 0) {
  int16_t unit = 0x5555;
  int32_t n = 1, stride = 1;
  yflt2bgn_(&value, &unit, &stride, &n, &e);
  return static_cast<uint16_t>(unit);
}

float gainDecoded(uint16_t unit, int32_t e = 0) {
  int16_t in = static_cast<int16_t>(unit);
  float out = 0;
  int32_t status = -1, n = 1;
  ybgn2flt_(&status, &in, &out, &n, &e);
  EXPECT_EQ(status, 0);
  return out;
}

// One 8-bit floating sample encoded at bit 0 of a word, the byte returned.
using Encoder = void (*)(int32_t const*, float const*, int32_t const*, int32_t*, int32_t const*);
using Decoder = void (*)(int32_t const*, int32_t const*, float*, int32_t const*);

// The sample is written from bit 0, which is the most significant byte of the word, so shifting
// right by 24 yields the coded byte.
uint32_t byteEncoded(Encoder encode, float value, int32_t e = 0) {
  int32_t word = 0, n = 1, start = 0;
  encode(&n, &value, &start, &word, &e);
  return static_cast<uint32_t>(word) >> 24;
}

float byteDecoded(Decoder decode, uint32_t byte, int32_t e = 0) {
  // Sample 0 of packed words is read from bits 31-24, so the byte is placed there.
  int32_t word = static_cast<int32_t>(byte << 24), n = 1;
  float out = 0;
  decode(&n, &word, &out, &e);
  return out;
}

uint8_t offsetEncoded(float value) {
  int32_t n = 1, unused = 0;
  // The output is preset, so each case shows that a byte was written.
  uint8_t out = 0x55;
  yflt2i8u_(&n, &value, &unused, &out);
  return out;
}

float const notANumber = std::numeric_limits<float>::quiet_NaN();

}  // namespace

// Traced for 0x41100000: fraction 0x100000 as a float is exponent field 147. The IBM exponent 0x41
// doubled gives 260. Then 147 + 260 - 280 = 127, which is 1.0.
TEST(Yconvert, IbmToIeeeVectors) {
  struct Case {
    uint32_t ibm;
    uint32_t ieee;
  };
  Case const cases[] = {
      {0x41100000, bitsOf(1.0f)},
      {0xC1100000, bitsOf(-1.0f)},
      {0x42640000, bitsOf(100.0f)},
      {0x00000000, 0},
      {0x80000000, 0},
      {0x21100000, 0},  // tiny: +0.0 whatever the sign
      {0xA1100000, 0},
      {0x7FFFFFFF, 0x7FFFFFFF},
      {0xFFFFFFFF, 0xFFFFFFFF},  // overflow with its sign
      {0x62000000, 0x7FFFFFFF},
      {0xE2100000, 0xFFFFFFFF},
      {0x61100000, 0x7F800000},  // all-ones exponent
  };
  for (Case const& c : cases) EXPECT_EQ(ibmDecoded(c.ibm), c.ieee) << std::hex << c.ibm;
}

// The coding's own tables, word by word, as the reference for every
// exponent: IBM to IEEE and IEEE to IBM.
uint32_t ibmByTheTables(uint32_t w) {
  static uint32_t const it[8] = {0x21800000, 0x21400000, 0x21000000, 0x21000000,
                                 0x20C00000, 0x20C00000, 0x20C00000, 0x20C00000};
  static uint32_t const mt[8] = {8, 4, 2, 2, 1, 1, 1, 1};
  // k is the top three fraction bits. Traced for 0x41100000: k = 0, so r = 0x100000 * 8 + 2 *
  // (0x41000000 - 0x21800000) = 0x3F800000, which is 1.0.
  uint32_t const f = w & 0x00FFFFFF, k = f >> 21;
  uint32_t r = f * mt[k] + 2 * ((w & 0x7F000000) - it[k]);
  uint32_t const a = w & 0x7FFFFFFF;
  if (a > 0x611FFFFF) r = 0x7FFFFFFF;
  r |= w & 0x80000000;
  return a < 0x21200000 ? 0 : r;
}

uint32_t ieeeByTheTables(uint32_t w) {
  static uint32_t const it[4] = {0x21200000, 0x21400000, 0x21800000, 0x22100000};
  static uint32_t const mt[4] = {2, 4, 8, 1};
  // k is the low two exponent bits. Traced for 1.0f (0x3F800000): k = 3, so 0x1F000000 +
  // 0x22100000 + 0 = 0x41100000.
  uint32_t const k = (w & 0x01800000) >> 23;
  uint32_t r = ((w & 0x7E000000) >> 1) + it[k] + (((w & 0x007FFFFF) * mt[k]) >> 3);
  r |= w & 0x80000000;
  return (w & 0x7FFFFFFF) == 0 ? 0 : r;
}

// The IBM codings and the binary-gain decoding have copies of their loops
// for AVX2: the cases over arrays run with each copy the processor has,
// against the same values.
class YconvertCopies : public WithVectorExtension<> {};
KELVO_FOR_EACH_VECTOR_EXTENSION(YconvertCopies);

TEST_P(YconvertCopies, BothIbmDirectionsFollowTheCodingsTablesForEveryExponent) {
  // Every sign and exponent of both codings (the IEEE one in bits 31-23,
  // the IBM one in bits 31-24), with edge and random fractions.
  std::mt19937 random(360);
  std::vector<uint32_t> const fractions = {0,        1,        0xFFFFF,  0x100000, 0x1FFFFF, 0x200000,
                                           0x3FFFFF, 0x400000, 0x7FFFFF, 0x800000, 0xFFFFFF};
  std::vector<uint32_t> words;
  // top runs over all 512 values of the IEEE sign and exponent. top >> 1 covers the IBM sign and
  // 7-bit exponent, each value twice.
  for (uint32_t top = 0; top < 512; ++top) {
    for (uint32_t f : fractions) {
      // The IEEE fraction has 23 bits, so the edge fractions are masked to fit.
      words.push_back((top << 23) | (f & 0x7FFFFF));
      words.push_back(((top >> 1) << 24) | f);
    }
    for (int i = 0; i < 32; ++i) {
      words.push_back((top << 23) | (random() & 0x7FFFFF));
      words.push_back(((top >> 1) << 24) | (random() & 0xFFFFFF));
    }
  }
  words.push_back(0x41100000);  // an odd count: the loops' tails too
  int32_t const n = static_cast<int32_t>(words.size());
  std::vector<int32_t> in(words.begin(), words.end()), ibm(words.size());
  std::vector<float> ieee(words.size());
  yibm2i3e_(in.data(), ieee.data(), &n);
  std::vector<float> asFloats(words.size());
  // The same bit patterns are read as floats, so the IEEE direction also meets zeros, subnormals,
  // infinities and not-a-numbers.
  std::memcpy(asFloats.data(), words.data(), 4 * words.size());
  yi3e2ibm_(asFloats.data(), ibm.data(), &n);
  for (size_t i = 0; i < words.size(); ++i) {
    // ASSERT stops at the first mismatching word, which is printed in hexadecimal.
    ASSERT_EQ(bitsOf(ieee[i]), ibmByTheTables(words[i])) << std::hex << words[i];
    ASSERT_EQ(static_cast<uint32_t>(ibm[i]), ieeeByTheTables(words[i])) << std::hex << words[i];
  }
}

TEST(Yconvert, IeeeToIbmVectors) {
  struct Case {
    float ieee;
    uint32_t ibm;
  };
  Case const cases[] = {
      {1.0f, 0x41100000},   {-1.0f, 0xC1100000}, {0.1f, 0x40199999}, {0.5f, 0x40800000},
      {100.0f, 0x42640000}, {0.0f, 0},           {-0.0f, 0},
  };
  for (Case const& c : cases) EXPECT_EQ(ibmEncoded(c.ieee), c.ibm) << c.ieee;
}

TEST_P(YconvertCopies, IeeeToIbmToIeeeLosesOnlyTruncatedBits) {
  std::mt19937 random(36);
  // Exponents 1 to 254 leave out zeros, subnormals, infinities and not-a-numbers, so every input
  // is a normal float.
  std::uniform_int_distribution<uint32_t> exponent(1, 254), fraction(0, 0x7FFFFF), sign(0, 1);
  int32_t const n = 4096;
  std::vector<float> in(n), back(n);
  std::vector<int32_t> ibm(n);
  for (float& x : in) x = floatOf((sign(random) << 31) | (exponent(random) << 23) | fraction(random));
  int32_t unused = 0;
  // The unused arguments of the four-argument forms get any value.
  yflt2ibm_(in.data(), ibm.data(), &unused, &n);
  yibm2flt_(ibm.data(), back.data(), &unused, &n);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t const x = bitsOf(in[i]), y = bitsOf(back[i]);
    ASSERT_EQ(y & ~x, 0u) << std::hex << x << " " << y;         // bits only cleared
    ASSERT_EQ((x ^ y) & ~7u, 0u) << std::hex << x << " " << y;  // and only the lowest three
  }
}

TEST(Yconvert, SixteenBitIntegers) {
  // 1234.9 truncates toward zero to 1234, and -1.9 to -1, whose low 16 bits are 0xFFFF.
  EXPECT_EQ(i16Encoded(1234.9f), 1234);
  EXPECT_EQ(i16Encoded(-1.9f), 0xFFFF);
  // 40000 is 0x9C40 in its low 16 bits, which is -25536 as a signed unit.
  EXPECT_EQ(static_cast<int16_t>(i16Encoded(40000.0f)), -25536);  // in-range wrap-around
  EXPECT_FLOAT_EQ(i16Decoded(i16Encoded(40000.0f)), -25536.0f);
  // Beyond the 32-bit range the value saturates before its low 16 bits are taken.
  EXPECT_EQ(i16Encoded(3.0e9f), 0xFFFF);   // 0x7FFFFFFF
  EXPECT_EQ(i16Encoded(-3.0e9f), 0x0000);  // 0x80000000
  EXPECT_EQ(i16Encoded(INFINITY), 0xFFFF);
  // NaN saturates to 0, so its low 16 bits are 0.
  EXPECT_EQ(i16Encoded(notANumber), 0x0000);
  // Scale exponent 2: encoding divides by 4, decoding with -2 multiplies by 4.
  EXPECT_EQ(i16Encoded(100.0f, 2), 25);
  EXPECT_FLOAT_EQ(i16Decoded(25, -2), 100.0f);
  EXPECT_FLOAT_EQ(i16Decoded(25, 2), 6.25f);
  EXPECT_FLOAT_EQ(i16Decoded(0x8000), -32768.0f);
}

TEST(Yconvert, BinaryGainWords) {
  struct Case {
    float value;
    uint16_t unit;
    float decoded;
  };
  Case const cases[] = {
      {1000.5f, 0x3E8F, 1000.0f},  // mantissa 1000, code 15
      {5000.0f, 0x4E2D, 5000.0f},  // gain 2, code 13
      {-5000.0f, 0xB1ED, -5000.0f},
      {0.0f, 0x000F, 0.0f},
      {-0.7f, 0x000F, 0.0f},
      {2047.0f, 0x7FFF, 2047.0f},
      {-2048.0f, 0xC00E, -2048.0f},        // gain 1: mantissa -1024
      {67076096.0f, 0x7FF0, 67076096.0f},  // 2047 * 2^15, the largest
      {67108800.0f, 0x7FF0, 67076096.0f},  // just below 2^26: still gain 15
      // From 2^26 on the coding has no gain left: saturated, not wrapped.
      {67108864.0f, 0x7FF0, 67076096.0f},
      {1.0e9f, 0x7FF0, 67076096.0f},
      {-1.0e9f, 0x8010, -67076096.0f},
      {-3.0e38f, 0x8010, -67076096.0f},
      {INFINITY, 0x7FF0, 67076096.0f},
      {notANumber, 0x000F, 0.0f},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(gainEncoded(c.value), c.unit) << c.value;
    EXPECT_FLOAT_EQ(gainDecoded(c.unit), c.decoded) << c.value;
  }
  // Scale exponent 2 divides 4000 by 4 before coding, so it codes like 1000.
  EXPECT_EQ(gainEncoded(4000.0f, 2), gainEncoded(1000.0f));
  EXPECT_FLOAT_EQ(gainDecoded(0x3E8F, -2), 4000.0f);
  EXPECT_FLOAT_EQ(gainDecoded(0x3E8F, 2), 250.0f);
}

TEST_P(YconvertCopies, BinaryGainDecodingOfEveryUnitAndScale) {
  std::vector<int16_t> units;
  for (int32_t u = -32768; u <= 32767; ++u) units.push_back(static_cast<int16_t>(u));
  int32_t const n = static_cast<int32_t>(units.size());
  std::vector<float> out(units.size());
  // e within -100 to 100 takes the per-copy loop. 101, -101 and 1000 take the table of 16 powers
  // instead. Both paths must match the formula.
  for (int32_t e : {0, 2, -2, 100, -100, 101, -101, 1000}) {
    int32_t status = -1;
    ybgn2flt_(&status, units.data(), out.data(), &n, &e);
    EXPECT_EQ(status, 0);
    for (size_t i = 0; i < units.size(); ++i) {
      int32_t const unit = units[i];
      // std::min(e, 1000) mirrors the bound the routine applies. No e here falls below -1000.
      float const expected = static_cast<float>(unit >> 4) * std::ldexp(1.0f, 15 - (unit & 15) - std::min(e, 1000));
      ASSERT_EQ(out[i], expected) << "unit " << unit << " e " << e;
    }
  }
}

// Stride 3 takes inputs 1, 4 and 7. Each is below 2048, so each is coded as mantissa = value with
// gain code 15.
TEST(Yconvert, BinaryGainTakesEveryStrideThInput) {
  float const in[] = {1, 2, 3, 4, 5, 6, 7};
  int16_t out[3] = {};
  int32_t stride = 3, n = 3, e = 0;
  yflt2bgn_(in, out, &stride, &n, &e);
  EXPECT_EQ(out[0], (1 << 4) | 15);
  EXPECT_EQ(out[1], (4 << 4) | 15);
  EXPECT_EQ(out[2], (7 << 4) | 15);
}

TEST(Yconvert, QuaternaryAndHexadecimalBytes) {
  struct Case {
    Encoder encode;
    Decoder decode;
    float value;
    uint32_t byte;
    float decoded;
  };
  Case const cases[] = {
      {yflt2q8u_, yq82fltu_, 100.0f, 0x46, 96.0f},        {yflt2q8u_, yq82fltu_, -100.0f, 0xC9, -96.0f},
      {yflt2q8u_, yq82fltu_, 0.0f, 0x00, 0.0f},           {yflt2q8u_, yq82fltu_, 0.4f, 0x00, 0.0f},
      {yflt2q8u_, yq82fltu_, 1.0f, 0x14, 1.0f},           {yflt2q8u_, yq82fltu_, 20000.0f, 0x7F, 15360.0f},
      {yflt2q8u_, yq82fltu_, -20000.0f, 0xF0, -15360.0f}, {yflt2q8u_, yq82fltu_, notANumber, 0x7F, 15360.0f},
      {yflt2h8u_, yh82fltu_, 100.0f, 0x4C, 96.0f},        {yflt2h8u_, yh82fltu_, -100.0f, 0xCC, -96.0f},
      {yflt2h8u_, yh82fltu_, 0.0f, 0x00, 0.0f},           {yflt2h8u_, yh82fltu_, 15.0f, 0x3E, 15.0f},
      {yflt2h8u_, yh82fltu_, 5000.0f, 0x7E, 3840.0f},     {yflt2h8u_, yh82fltu_, notANumber, 0x7E, 3840.0f},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(byteEncoded(c.encode, c.value), c.byte) << c.value;
    EXPECT_FLOAT_EQ(byteDecoded(c.decode, c.byte), c.decoded) << c.value;
  }
  // Scaled: e = 2 divides by 4 before coding; decoding with -2 multiplies by 4.
  EXPECT_EQ(byteEncoded(yflt2q8u_, 400.0f, 2), 0x46u);
  EXPECT_FLOAT_EQ(byteDecoded(yq82fltu_, 0x46, -2), 384.0f);
  EXPECT_EQ(byteEncoded(yflt2h8u_, 400.0f, 2), 0x4Cu);
  // Decoding with e = 2 divides the 96 by 4.
  EXPECT_FLOAT_EQ(byteDecoded(yh82fltu_, 0x4C, 2), 24.0f);
}

TEST(Yconvert, EightBitSamplesArePackedFromTheMostSignificantByte) {
  float const in[] = {100, -100, 0, 100, -100};
  int32_t words[3] = {0x11111111, 0x22222222, 0x33333333};
  // Start bit 8 puts the first sample in the second byte of word 0. The five samples then fill
  // bytes 1 to 3 of word 0 and bytes 0 to 1 of word 1. The other bits stay as they were.
  int32_t n = 5, start = 8, e = 0;
  yflt2q8u_(&n, in, &start, words, &e);
  EXPECT_EQ(start, 8);  // the caller's start position stays
  EXPECT_EQ(static_cast<uint32_t>(words[0]), 0x1146C900u);
  EXPECT_EQ(static_cast<uint32_t>(words[1]), 0x46C92222u);
  EXPECT_EQ(static_cast<uint32_t>(words[2]), 0x33333333u);
  float out[8] = {};
  int32_t all = 8;
  // All eight bytes are decoded, so samples 1, 2, 4 and 5 are the ones written.
  yq82fltu_(&all, words, out, &e);
  EXPECT_FLOAT_EQ(out[1], 96.0f);
  EXPECT_FLOAT_EQ(out[2], -96.0f);
  EXPECT_FLOAT_EQ(out[4], 96.0f);
  EXPECT_FLOAT_EQ(out[5], -96.0f);
}

TEST(Yconvert, EightBitCodingsRoundTripWithinOneQuantum) {
  std::mt19937 random(8022);
  struct Coding {
    Encoder encode;
    Decoder decode;
    float limit;
    int base;  // the quantum at exponent q is base^q / range, at least 1 (the rounding)
    int range;
  };
  Coding const codings[] = {{yflt2q8u_, yq82fltu_, 15360.0f, 4, 16}, {yflt2h8u_, yh82fltu_, 3965.0f, 16, 32}};
  for (Coding const& c : codings) {
    std::uniform_real_distribution<float> value(-c.limit * 1.2f, c.limit * 1.2f);
    for (int i = 0; i < 20000; ++i) {
      float const x = i < 10000 ? value(random) : value(random) / 256;  // small values too
      uint32_t const byte = byteEncoded(c.encode, x);
      float const back = byteDecoded(c.decode, byte);
      int const q = c.base == 4 ? (byte >> 4) & 7 : (byte >> 5) & 3;
      // For example, quaternary exponent 4 gives a step of 4^4 / 16 = 16. Small exponents give
      // steps below 1, where the rounding to an integer sets the bound to 1.
      float const quantum = std::max(1.0f, std::pow(static_cast<float>(c.base), static_cast<float>(q)) / c.range);
      // The comparison is with the clipped input, because out-of-range values code as the limit.
      float const clipped = std::max(-c.limit, std::min(c.limit, x));
      ASSERT_LT(std::fabs(back - clipped), quantum) << x << " byte " << std::hex << byte;
    }
  }
}

TEST(Yconvert, OffsetBytes) {
  EXPECT_EQ(offsetEncoded(-200.0f), 0);
  EXPECT_EQ(offsetEncoded(300.0f), 255);
  // 0.9 + 127 = 127.9, which truncates to 127.
  EXPECT_EQ(offsetEncoded(0.9f), 127);
  EXPECT_EQ(offsetEncoded(-127.0f), 0);
  EXPECT_EQ(offsetEncoded(128.0f), 255);
  // NaN saturates to 0 before clipping.
  EXPECT_EQ(offsetEncoded(notANumber), 0);
  EXPECT_EQ(offsetEncoded(1.0e30f), 255);
  // Bytes from packed words, unsigned, nothing removed.
  int32_t word = static_cast<int32_t>(0x00FF7F80u), n = 4;
  float out[4] = {};
  yi82fltu_(&n, &word, out);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{0, 255, 127, 128}));
}

TEST(Yconvert, BitFieldsSplitAcrossWords) {
  struct Case {
    int32_t width;
    int32_t bit;
    int32_t value;
    uint32_t first;
    uint32_t second;
  };
  // Written over words of all ones and of all zeros; the second pair of
  // expected words is for the zeros.
  Case const ones[] = {
      {8, 28, 0x00, 0xFFFFFFF0, 0x0FFFFFFF}, {8, 0, 0x12, 0x12FFFFFF, 0xFFFFFFFF}, {32, 0, 0, 0x00000000, 0xFFFFFFFF},
      {32, 4, 0, 0xF0000000, 0x0FFFFFFF},    {1, 31, 0, 0xFFFFFFFE, 0xFFFFFFFF},   {1, 32, 0, 0xFFFFFFFF, 0x7FFFFFFF},
  };
  Case const zeros[] = {
      {8, 28, 0xAB, 0x0000000A, 0xB0000000},
      {8, 24, 0x1AB, 0x000000AB, 0x00000000},  // only the low 8 bits
      {32, 4, static_cast<int32_t>(0x89ABCDEF), 0x089ABCDE, 0xF0000000},
      {12, 26, 0xFFF, 0x0000003F, 0xFC000000},
  };
  for (bool allOnes : {true, false}) {
    for (Case const& c : allOnes ? std::vector<Case>(std::begin(ones), std::end(ones))
                                 : std::vector<Case>(std::begin(zeros), std::end(zeros))) {
      int32_t words[2] = {allOnes ? -1 : 0, allOnes ? -1 : 0};
      int32_t bit = c.bit, flag = 0;
      yupdbufu_(&c.width, words, &bit, &c.value, &flag);
      EXPECT_EQ(static_cast<uint32_t>(words[0]), c.first) << c.width << "@" << c.bit;
      EXPECT_EQ(static_cast<uint32_t>(words[1]), c.second) << c.width << "@" << c.bit;
      EXPECT_EQ(bit, c.bit + c.width);
    }
  }
  // Flag 1: the value passes through a float first; the flag comes back 0.
  int32_t words[1] = {0}, bit = 0, width = 32, value = 16777217, flag = 1;
  yupdbufu_(&width, words, &bit, &value, &flag);
  // 16777217 = 2^24 + 1 has no exact float, so it comes back as 2^24.
  EXPECT_EQ(words[0], 16777216);
  EXPECT_EQ(flag, 0);
  // A width outside 1 to 32 writes nothing and leaves the position.
  int32_t none = 0;
  // The flag is already 0 from the call before, and the word keeps its value.
  bit = 0;
  yupdbufu_(&none, words, &bit, &value, &flag);
  EXPECT_EQ(bit, 0);
  EXPECT_EQ(words[0], 16777216);
}

TEST(Yconvert, LeadingZerosIgnoreBit31) {
  struct Case {
    uint32_t word;
    int32_t zeros;
  };
  // 100 has its highest set bit at 6, so 32 - 7 = 25. 0x80000001 counts as 1, because bit 31 is
  // not looked at.
  Case const cases[] = {{0, 32},         {1, 31},         {0x80000000, 32}, {0x80000001, 31},
                        {0x40000000, 1}, {0xFFFFFFFF, 1}, {100, 25}};
  for (Case const& c : cases) {
    int32_t const w = static_cast<int32_t>(c.word);
    EXPECT_EQ(yleadz_(&w), c.zeros) << std::hex << c.word;
  }
}

TEST(Yconvert, IntegersToNearestFloats) {
  int32_t const in[] = {16777217, -5, 2147483647};
  float out[3] = {};
  int32_t n = 3;
  yimove_(in, out, &n);
  EXPECT_EQ(out[0], 16777216.0f);
  EXPECT_EQ(out[1], -5.0f);
  // 2147483647 rounds up to 2^31, the nearest float.
  EXPECT_EQ(out[2], 2147483648.0f);
}

TEST(Yconvert, CountsOfZeroOrLessChangeNothing) {
  // Every routine with the count given, over buffers of a fixed pattern.
  std::vector<std::function<void(int32_t const*, void*, void*)>> const routines = {
      [](int32_t const* n, void* in, void* out) { yibm2flt_((int32_t*)in, (float*)out, n, n); },
      [](int32_t const* n, void* in, void* out) { yibm2i3e_((int32_t*)in, (float*)out, n); },
      [](int32_t const* n, void* in, void* out) { yflt2ibm_((float*)in, (int32_t*)out, n, n); },
      [](int32_t const* n, void* in, void* out) { yi3e2ibm_((float*)in, (int32_t*)out, n); },
      [](int32_t const* n, void* in, void* out) {
        int32_t s, e = 0;
        yi162flt_(&s, (int16_t*)in, (float*)out, n, &e);
      },
      [](int32_t const* n, void* in, void* out) {
        int32_t s, e = 0;
        yflt2i16_(&s, (float*)in, (int16_t*)out, n, &e);
      },
      [](int32_t const* n, void* in, void* out) {
        int32_t s, e = 0;
        ybgn2flt_(&s, (int16_t*)in, (float*)out, n, &e);
      },
      [](int32_t const* n, void* in, void* out) {
        int32_t st = 1, e = 0;
        yflt2bgn_((float*)in, (int16_t*)out, &st, n, &e);
      },
      [](int32_t const* n, void* in, void* out) {
        int32_t e = 0;
        yq82fltu_(n, (int32_t*)in, (float*)out, &e);
      },
      [](int32_t const* n, void* in, void* out) {
        int32_t b = 0, e = 0;
        yflt2q8u_(n, (float*)in, &b, (int32_t*)out, &e);
      },
      [](int32_t const* n, void* in, void* out) {
        int32_t e = 0;
        yh82fltu_(n, (int32_t*)in, (float*)out, &e);
      },
      [](int32_t const* n, void* in, void* out) {
        int32_t b = 0, e = 0;
        yflt2h8u_(n, (float*)in, &b, (int32_t*)out, &e);
      },
      [](int32_t const* n, void* in, void* out) { yi82fltu_(n, (int32_t*)in, (float*)out); },
      [](int32_t const* n, void* in, void* out) { yflt2i8u_(n, (float*)in, n, (uint8_t*)out); },
      [](int32_t const* n, void* in, void* out) { yimove_((int32_t*)in, (float*)out, n); },
  };
  for (int32_t count : {0, -1, -1000}) {
    for (size_t r = 0; r < routines.size(); ++r) {
      // The inputs hold IBM 1.0 words and the outputs a pattern, so any sample a routine wrote
      // would show as a changed output word.
      std::vector<uint32_t> in(8, 0x41100000u), out(8, 0xA5A5A5A5u);
      routines[r](&count, in.data(), out.data());
      EXPECT_EQ(out, std::vector<uint32_t>(8, 0xA5A5A5A5u)) << "routine " << r << " count " << count;
    }
  }
}

TEST(Yconvert, ScaleExponentsOfAnySizeAreSafe) {
  // A header word can hold any value; extreme exponents give 0 or saturate.
  for (int32_t e : {INT32_MIN, INT32_MAX, -2000, 2000}) {
    int32_t status = 0, n = 1, start = 0, word = 0, stride = 1;
    float x = 100.0f, out = -1;
    int16_t unit = 0;
    yflt2i16_(&status, &x, &unit, &n, &e);
    yflt2bgn_(&x, &unit, &stride, &n, &e);
    ybgn2flt_(&status, &unit, &out, &n, &e);
    yflt2q8u_(&n, &x, &start, &word, &e);
    yq82fltu_(&n, &word, &out, &e);
    yflt2h8u_(&n, &x, &start, &word, &e);
    yh82fltu_(&n, &word, &out, &e);
    yi162flt_(&status, &unit, &out, &n, &e);
  }
  // INT32_MIN is bounded to -1000, and 2^1000 overflows to an infinite float scale, so 100
  // saturates to INT32_MAX, whose low 16 bits are 0xFFFF. INT32_MAX gives a scale of 0.
  EXPECT_EQ(i16Encoded(100.0f, INT32_MIN), 0xFFFF);  // 100 * 2^1000: saturated
  EXPECT_EQ(i16Encoded(100.0f, INT32_MAX), 0);
}
