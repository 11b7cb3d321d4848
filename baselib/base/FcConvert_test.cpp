/*
 * Tests the format conversions through their C entry points, checking each result against exact
 * bit patterns or exact floats rather than tolerances. Helpers write 32-bit words out as
 * big-endian tape bytes and read converted results back with memcpy, so buffers may start at any
 * byte address and the expectations do not depend on host byte order. The IBM conversion gets the
 * most coverage: a table of edge cases run with each vector-extension copy, unaligned, in-place
 * and overlapping buffers, an array large enough to stream, and a million words compared with
 * segyio. The EBCDIC table, SEG-D 8015 groups, 8058 words, word reversal and the packing scaler
 * follow with smaller case tables.
 */
#include "baselib/base/FcConvert.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"
#include "utility/testing/VectorExtensions.h"

namespace {

// The words as stored on tape: 4 big-endian bytes each.
std::vector<unsigned char> bigEndianBytes(std::vector<uint32_t> const& words) {
  // Most significant byte first, so 0x41100000 becomes 41 10 00 00 whatever the host order; the
  // result is always four bytes per word.
  std::vector<unsigned char> bytes;
  for (uint32_t w : words) {
    bytes.push_back(static_cast<unsigned char>(w >> 24));
    bytes.push_back(static_cast<unsigned char>(w >> 16));
    bytes.push_back(static_cast<unsigned char>(w >> 8));
    bytes.push_back(static_cast<unsigned char>(w));
  }
  return bytes;
}

// memcpy reads the float's bits without breaking aliasing rules; floatOf does the reverse and is
// used only to print a readable value in failure messages.
uint32_t bitsOf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

float floatOf(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// The native words at p.
std::vector<uint32_t> nativeWords(unsigned char const* p, size_t n) {
  // Copying out byte by byte lets p be any address, including the odd offsets used below, and
  // yields the words in host order as the converter wrote them.
  std::vector<uint32_t> words(n);
  std::memcpy(words.data(), p, 4 * n);
  return words;
}

// Converts into a separate buffer prefilled with 0xEE, so a word the converter never wrote shows
// up as 0xEEEEEEEE rather than as a plausible zero.
std::vector<uint32_t> convertIbm(std::vector<uint32_t> const& ibm) {
  std::vector<unsigned char> in = bigEndianBytes(ibm);
  std::vector<unsigned char> out(in.size(), 0xEE);
  FC_ibmtoieee(static_cast<int32_t>(ibm.size()), in.data(), out.data());
  return nativeWords(out.data(), ibm.size());
}

// The IBM conversion has copies of its loops for AVX2 and AVX-512: each case
// below runs with each copy the processor has, against the same values.
class FcConvertCopies : public WithVectorExtension<> {};
// Registers the fixture so every TEST_P below is repeated once for each extension it reports.
KELVO_FOR_EACH_VECTOR_EXTENSION(FcConvertCopies);

TEST_P(FcConvertCopies, IbmWordsConvertByTheRules) {
  struct Case {
    uint32_t ibm;
    uint32_t ieee;
    char const* what;
  };
  // Worked example for the first case: exponent byte 0x41 is 65, fraction 0x100000 is 1/16, and
  // 1/16 times 16^(65-64) is 1.0. Every expected zero is +0.0, so the sign is dropped whenever the
  // result is zero, including underflow and overflow.
  Case const cases[] = {
      {0x41100000u, bitsOf(1.0f), "one"},
      {0xC2640000u, bitsOf(-100.0f), "minus one hundred"},
      {0x42640000u, bitsOf(100.0f), "one hundred"},
      {0x40800000u, bitsOf(0.5f), "a half, fraction 0x80"},
      {0x00000000u, 0u, "zero"},
      {0x80000000u, 0u, "negative zero gives positive zero"},
      {0x00FFFFFFu, 0u, "exponent 0 gives zero whatever the fraction"},
      {0x80123456u, 0u, "negative, exponent 0"},
      {0x7FFFFFFFu, 0u, "beyond the IEEE range"},
      {0xFFFFFFFFu, 0u, "negative, beyond the IEEE range"},
      {0x21100000u, 0u, "below the IEEE range"},
      {0x21400000u, 0x00800000u, "smallest normal single"},
      {0xA1400000u, 0x80800000u, "smallest normal single, negative"},
      {0x213FFFFFu, 0u, "just below the smallest normal single"},
      {0x60FFFFFFu, bitsOf(FLT_MAX), "largest single"},
      {0xE0FFFFFFu, bitsOf(-FLT_MAX), "largest single, negative"},
      {0x61100000u, 0u, "two to the 128th overflows to zero"},
      {0x4110000Fu, 0x3F800078u, "low fraction bits kept"},
      {0x41FFFFFFu, 0x417FFFFFu, "full fraction, top hexadecimal digit 15"},
      // Unnormalised fractions are normalised, also over the whole fraction.
      {0x41010000u, bitsOf(0.0625f), "first hexadecimal digit 0"},
      {0x42001000u, bitsOf(0.0625f), "first fraction byte 0"},
      {0x41000001u, bitsOf(std::ldexp(1.0f, -20)), "only the last fraction bit"},
      {0xC1000001u, bitsOf(-std::ldexp(1.0f, -20)), "only the last fraction bit, negative"},
      {0x41000000u, 0u, "zero fraction with an exponent"},
      {0xC6000000u, 0u, "zero fraction with an exponent, negative"},
      {0x26000001u, 0u, "unnormalised below the IEEE range"},
      {0x65000001u, bitsOf(std::ldexp(1.0f, 124)), "unnormalised, in range although the exponent is large"},
  };
  for (Case const& c : cases) {
    // Each word is converted alone first, so a failure names a single case before the batch checks
    // below mix them together.
    std::vector<uint32_t> out = convertIbm({c.ibm});
    EXPECT_EQ(out[0], c.ieee) << std::hex << c.ibm << " (" << c.what << ") gave " << floatOf(out[0]);
  }
  // All cases in one array, copied and in place, each case in several places
  // of the vector loops' lanes and in their tails.
  size_t const nCases = sizeof cases / sizeof cases[0];
  std::vector<Case> order;
  // 27 cases over five rounds give 135 words; each round rotates the start by 7 modulo 27 (offsets
  // 0, 7, 14, 21, 1), so each case lands at several lane positions. Since 135 is no multiple of 8
  // or 16, some cases also fall into the tails.
  for (size_t round = 0; round < 5; ++round)
    for (size_t i = 0; i < nCases; ++i) order.push_back(cases[(i + 7 * round) % nCases]);
  std::vector<uint32_t> words;
  for (Case const& c : order) words.push_back(c.ibm);
  std::vector<uint32_t> const copied = convertIbm(words);
  std::vector<unsigned char> inPlace = bigEndianBytes(words);
  // The same words are converted with input and output as one buffer; the results must match the
  // copying call word for word.
  FC_ibmtoieee(static_cast<int32_t>(words.size()), inPlace.data(), inPlace.data());
  std::vector<uint32_t> const converted = nativeWords(inPlace.data(), words.size());
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(copied[i], order[i].ieee) << "copied, word " << i << " (" << order[i].what << ")";
    EXPECT_EQ(converted[i], order[i].ieee) << "in place, word " << i << " (" << order[i].what << ")";
  }
}

TEST_P(FcConvertCopies, IbmConversionInPlaceMatchesTheCopyAndReadsUnalignedBytes) {
  // More words than one pass of the converter, starting at an odd address.
  std::mt19937 random(7);
  std::vector<uint32_t> ibm(1500);
  // Raw random words cover every bit pattern, including exponent 0, zero and unnormalised
  // fractions, and values outside the IEEE range.
  for (uint32_t& w : ibm) w = static_cast<uint32_t>(random());
  std::vector<unsigned char> bytes = bigEndianBytes(ibm);

  // The input sits at offset 1 and the output at offset 3. Vector storage is aligned for any
  // scalar type, so neither pointer is 4-byte aligned.
  std::vector<unsigned char> copyIn(bytes.size() + 1);
  std::memcpy(copyIn.data() + 1, bytes.data(), bytes.size());
  std::vector<unsigned char> copyOut(bytes.size() + 3, 0);
  int32_t count = static_cast<int32_t>(ibm.size());
  fc_ibmtoieee_(&count, copyIn.data() + 1, copyOut.data() + 3);
  // The copying call must leave its input bytes unchanged.
  EXPECT_EQ(0, std::memcmp(copyIn.data() + 1, bytes.data(), bytes.size())) << "input changed";

  std::vector<unsigned char> inPlace(bytes.size() + 1);
  std::memcpy(inPlace.data() + 1, bytes.data(), bytes.size());
  FC_ibmtoieee(count, inPlace.data() + 1, inPlace.data() + 1);
  // The in-place result at offset 1 must equal the copied result at offset 3 byte for byte.
  EXPECT_EQ(0, std::memcmp(inPlace.data() + 1, copyOut.data() + 3, bytes.size()));

  // Each word converts as it would alone, and as the plain loops convert it.
  std::vector<uint32_t> converted = nativeWords(copyOut.data() + 3, ibm.size());
  // A stride of 97 samples sixteen of the 1500 words (indices 0 through 1455).
  for (size_t i = 0; i < ibm.size(); i += 97) EXPECT_EQ(converted[i], convertIbm({ibm[i]})[0]) << i;
  EXPECT_TRUE(converted == plainly([&] { return convertIbm(ibm); }));
}

TEST(FcConvert, IbmConversionIntoOverlappingStorage) {
  // Output a word before or after the input: every word still converts from
  // its own input (such calls take a plainer road through the same rules).
  std::mt19937 random(11);
  std::vector<uint32_t> ibm(3000);
  for (uint32_t& w : ibm) w = static_cast<uint32_t>(random());
  // The expected words come from a separate conversion in which the buffers do not overlap.
  std::vector<uint32_t> expected = convertIbm(ibm);
  std::vector<unsigned char> bytes = bigEndianBytes(ibm);
  int32_t const count = static_cast<int32_t>(ibm.size());
  // Shifts of -4 and 4 overlap by exactly one word, while -1, 1 and 6 also move the output off the
  // input's alignment. The input starts 8 bytes into a buffer with 8 spare bytes after the data,
  // so any shift from -8 to 8 stays inside it.
  for (int shift : {-4, -1, 1, 4, 6}) {
    std::vector<unsigned char> buffer(bytes.size() + 16, 0);
    unsigned char* in = buffer.data() + 8;
    std::memcpy(in, bytes.data(), bytes.size());
    unsigned char* out = in + shift;
    FC_ibmtoieee(count, in, out);
    EXPECT_EQ(nativeWords(out, ibm.size()), expected) << "output shifted by " << shift << " bytes";
  }
}

TEST_P(FcConvertCopies, IbmConversionOfALargeArrayCopyingAndInPlaceAgree) {
  // Large copies stream their output past the caches; the output starts
  // off any 32-byte boundary and the count is no round number.
  size_t const n = (size_t(1) << 21) + 101;
  std::mt19937 random(5);
  std::vector<uint32_t> ibm(n);
  for (uint32_t& w : ibm) w = static_cast<uint32_t>(random());
  std::vector<unsigned char> bytes = bigEndianBytes(ibm);
  std::vector<unsigned char> out(bytes.size() + 64, 0);
  // Whatever the allocation's alignment, target lands 4 bytes past a 32-byte boundary. If
  // out.data() % 32 is 0 the offset is 36; if it is 31 the offset is 5. The 64 spare bytes cover
  // both.
  unsigned char* target = out.data() + (36 - reinterpret_cast<uintptr_t>(out.data()) % 32);
  FC_ibmtoieee(static_cast<int32_t>(n), bytes.data(), target);
  std::vector<uint32_t> copied = nativeWords(target, n);
  // The in-place run happens only after the copying call has read bytes, so both runs start from
  // the same tape words.
  FC_ibmtoieee(static_cast<int32_t>(n), bytes.data(), bytes.data());
  EXPECT_TRUE(nativeWords(bytes.data(), n) == copied);
  // Every 4099th word is checked against a one-word call, and the final word is checked below; it
  // sits in the leftover words after the last full block.
  for (size_t i = 0; i < n; i += 4099) EXPECT_EQ(copied[i], convertIbm({ibm[i]})[0]) << i;
  EXPECT_EQ(copied[n - 1], convertIbm({ibm[n - 1]})[0]);
  EXPECT_TRUE(copied == plainly([&] { return convertIbm(ibm); }));
}

TEST(FcConvert, IbmCountOfZeroOrLessConvertsNothing) {
  std::vector<unsigned char> in = bigEndianBytes({0x41100000u});
  std::vector<unsigned char> out(4, 0xEE);
  // Both entry points run for each count, the lower-case one taking the count by address; the 0xEE
  // fill must survive all six calls.
  for (int32_t count : {0, -1, -1000}) {
    FC_ibmtoieee(count, in.data(), out.data());
    fc_ibmtoieee_(&count, in.data(), out.data());
    EXPECT_EQ(out, std::vector<unsigned char>(4, 0xEE));
  }
}

// A million normalised IBM words over the whole exponent range, converted
// here and by segyio's conversion (run by the system's Python).
//
// Inside the range of normal IEEE singles the two must agree bit for bit.
// Outside it the rules differ on purpose: here such words give 0.0, while
// segyio gives denormals just below the range and infinities, NaNs or clamped
// values above it; those words are checked against the rule instead.
TEST(FcConvertPeer, MillionNormalisedWordsAgreeWithSegyio) {
  constexpr size_t n = 1000000;
  std::mt19937 random(20240611);
  std::vector<uint32_t> ibm(n);
  for (uint32_t& w : ibm) {
    // Builds each word from a sign, a 7-bit exponent, a first hexadecimal digit of 1 to 15 and 20
    // random bits. The non-zero first digit keeps the fraction non-zero, which the __builtin_clz
    // below relies on, since clz of 0 is undefined.
    uint32_t const sign = random() & 1u;
    uint32_t const exponent = random() & 0x7Fu;
    uint32_t const firstDigit = 1 + random() % 15;  // normalised: a non-zero first hexadecimal digit
    uint32_t const restOfFraction = random() & 0x000FFFFFu;
    w = (sign << 31) | (exponent << 24) | (firstDigit << 20) | restOfFraction;
  }
  std::vector<unsigned char> bytes = bigEndianBytes(ibm);

  // The tape bytes go to a scratch file for the Python script, which writes its converted words to
  // outPath.
  TestDirectory scratch;
  std::string const dir = scratch.path();
  ASSERT_FALSE(dir.empty());
  std::string const inPath = dir + "/ibm.bin";
  std::string const outPath = dir + "/segyio.bin";
  {
    std::ofstream file(inPath, std::ios::binary);
    file.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good());
  }
  // The script is located through this environment variable; when it is unset the test fails
  // instead of being skipped.
  char const* sourceDir = std::getenv("KELVO_TEST_SOURCE_DIR");
  ASSERT_NE(sourceDir, nullptr);
  std::string const script = std::string(sourceDir) + "/testing/ibm_to_float.py";
  // A non-zero status fails the test here, before any output file is read.
  ASSERT_EQ(runBounded("/usr/bin/python3 " + script + " " + inPath + " " + outPath), 0)
      << "segyio's conversion did not run (Debian packages python3-segyio and python3-numpy)";

  std::ifstream file(outPath, std::ios::binary);
  std::vector<char> peerBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // segyio must return exactly four bytes per input word.
  ASSERT_EQ(peerBytes.size(), 4 * n);
  std::vector<uint32_t> peer = nativeWords(reinterpret_cast<unsigned char const*>(peerBytes.data()), n);

  // The in-place conversion comes only now, after the original tape bytes were written to the
  // input file above.
  FC_ibmtoieee(static_cast<int32_t>(n), bytes.data(), bytes.data());
  std::vector<uint32_t> ours = nativeWords(bytes.data(), n);

  size_t compared = 0;
  size_t outOfRange = 0;
  size_t mismatches = 0;
  for (size_t i = 0; i < n; ++i) {
    // The exact value is fraction * 2^(4E - 280); it is a normal single
    // when the fraction's top bit lands at biased exponent 1 ... 254.
    uint32_t const fraction = ibm[i] & 0x00FFFFFFu;
    // Worked example: for 0x41100000 the fraction 0x100000 has 21 significant bits, so biased = 4
    // * 65 + 21 - 154 = 127, the biased exponent of 1.0.
    int const bits = 32 - __builtin_clz(fraction);
    int const biased = 4 * static_cast<int>((ibm[i] >> 24) & 0x7Fu) + bits - 154;
    // With a full 24-bit fraction this admits IBM exponents 33 to 96, which is 64 of the 128
    // values; that is why about half the words are expected on each side at the end.
    if (biased >= 1 && biased <= 254) {
      ++compared;
      // The counter advances only on a mismatch; every mismatch is counted, but only the first ten
      // are reported.
      if (ours[i] != peer[i] && ++mismatches <= 10) {
        ADD_FAILURE() << std::hex << "IBM " << ibm[i] << ": ours " << ours[i] << ", segyio " << peer[i];
      }
    } else {
      ++outOfRange;
      // This includes words whose exact value would be a denormal single; the converter gives 0.0
      // for those too.
      EXPECT_EQ(ours[i], 0u) << std::hex << "IBM " << ibm[i] << " is outside the range and must give 0.0";
    }
  }
  EXPECT_EQ(mismatches, 0u);
  // The exponents are spread evenly, so about half the words are in range.
  EXPECT_GT(compared, n * 4 / 10);
  EXPECT_GT(outOfRange, n * 4 / 10);
}

TEST(FcConvert, EbcdicToAscii) {
  struct Case {
    std::vector<unsigned char> ebcdic;
    std::string ascii;
  };
  Case const cases[] = {
      {{0xC1, 0x40, 0xF1}, "A 1"},
      {{0xC8, 0xC5, 0xD3, 0xD3, 0xD6, 0x40, 0xA6, 0x96, 0x99, 0x93, 0x84}, "HELLO world"},
      {{0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9}, "0123456789"},
      {{0xA9, 0xE9, 0x81, 0xC1, 0x91, 0xD1, 0xA2, 0xE2}, "zZaAjJsS"},
      {{0x4A, 0x5A, 0x4F, 0x5F, 0x6A, 0xA1, 0xC0, 0xD0, 0xE0}, "[]!^|~{}\\"},
      {{0x4B, 0x4C, 0x4D, 0x4E, 0x50, 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x61}, ".<(+&$*);-/"},
      {{0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F}, ",%_>?`:#@'=\""},
      {{0x00, 0x05, 0x25, 0x15, 0x0D}, std::string("\0\t\n\x85\r", 5)},
      {{0xB0, 0xCA, 0xFA, 0x62}, "    "},  // unassigned positions give blanks
      {{0xFF, 0x04, 0x41}, "\xFF\x9C\xA0"},
  };
  for (Case const& c : cases) {
    std::vector<unsigned char> out(c.ebcdic.size());
    int32_t count = static_cast<int32_t>(c.ebcdic.size());
    fc_ebctoasc_(&count, c.ebcdic.data(), out.data());
    EXPECT_EQ(std::string(out.begin(), out.end()), c.ascii);
    // Each case is converted once into a separate buffer and once in place, and the two must
    // agree.
    std::vector<unsigned char> inPlace = c.ebcdic;
    fc_ebctoasc_(&count, inPlace.data(), inPlace.data());
    EXPECT_EQ(inPlace, out);
  }
}

TEST(FcConvert, EbcdicTableIsAPermutationApartFromBlanks) {
  // Every byte value is reached, except that the unassigned positions share
  // the blank: the table loses no assigned character.
  std::vector<unsigned char> all(256);
  // All 256 byte values in order, converted in place.
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  int32_t count = 256;
  fc_ebctoasc_(&count, all.data(), all.data());
  std::vector<int> hits(256, 0);
  for (unsigned char c : all) ++hits[c];
  int missing = 0;
  for (int c = 0; c < 256; ++c) missing += hits[c] == 0;
  // Counting argument: 256 inputs give 256 outputs, and the blank's own position accounts for one
  // blank. Each further position that gives a blank takes a slot that no other value fills. So k
  // extra blanks leave exactly k values absent, provided no other values collide.
  EXPECT_EQ(hits[' '] - 1, missing) << "each value missing from the output is a position that gives a blank";
}

// A group of 8015 samples: exponents e1 ... e4, then mantissas.
std::vector<unsigned char> group8015(std::vector<unsigned> const& exponents, std::vector<uint16_t> const& mantissas) {
  unsigned bits = 0;
  // Exponent j goes into nibble 3 - j, so e1 is the top nibble: {14, 13, 12} gives 0xEDC0, written
  // as bytes ED C0, and any missing exponent leaves its nibble 0.
  for (size_t j = 0; j < exponents.size(); ++j) bits |= exponents[j] << (12 - 4 * j);
  std::vector<unsigned char> bytes = {static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
  // Mantissas follow big-endian, two bytes each, so a full group is 10 bytes and a group of three
  // is 8.
  for (uint16_t m : mantissas) {
    bytes.push_back(static_cast<unsigned char>(m >> 8));
    bytes.push_back(static_cast<unsigned char>(m));
  }
  return bytes;
}

std::vector<float> floatsAt(unsigned char const* p, size_t n) {
  std::vector<float> values(n);
  std::memcpy(values.data(), p, 4 * n);
  return values;
}

TEST(FcConvert, Seg8015Samples) {
  struct Case {
    std::vector<unsigned> exponents;
    std::vector<uint16_t> mantissas;
    int32_t adjustment;
    std::vector<float> samples;
  };
  // Each sample is int16(mantissa) * 2^(exponent - 15): exponent 15 gives the mantissa itself, and
  // exponent 0 turns 0x4000 into 16384 / 32768 = 0.5.
  Case const cases[] = {
      {{15, 0, 0, 0}, {0x4000, 0, 0, 0}, 0, {16384.0f, 0, 0, 0}},
      {{0, 0, 0, 0}, {0x4000, 0, 0, 0}, 0, {0.5f, 0, 0, 0}},
      {{15, 14, 1, 15}, {1, 0x7FFF, 0x0100, 0xFFFF}, 0, {1.0f, 16383.5f, 0.015625f, -1.0f}},
      {{15, 15, 15, 15}, {0x8000, 0xFFFF, 0xC000, 0x1234}, 0, {-32768.0f, -1.0f, -16384.0f, 4660.0f}},
      // The adjustment goes to negative mantissas only, and the sum is
      // taken again as a signed 16-bit value.
      {{15, 15, 15, 15}, {0x8000, 0xFFFF, 0xC000, 0x1234}, 1, {-32767.0f, 0.0f, -16383.0f, 4660.0f}},
      {{15, 15, 15, 15}, {0x8000, 0xFFFF, 0xC000, 0x0001}, 0xC000, {16384.0f, -16385.0f, -32768.0f, 1.0f}},
      {{13, 13, 13, 13}, {0x8000, 0xFFFF, 0xC000, 0x0001}, -1, {8191.75f, -0.5f, -4096.25f, 0.25f}},
  };
  for (Case const& c : cases) {
    std::vector<unsigned char> in = group8015(c.exponents, c.mantissas);
    std::vector<unsigned char> out(16, 0xEE);
    int32_t count = 4;
    int32_t adjustment = c.adjustment;
    fc_8015toieee_(&count, in.data(), out.data(), &adjustment);
    EXPECT_EQ(floatsAt(out.data(), 4), c.samples) << "adjustment " << c.adjustment;
  }
}

TEST(FcConvert, Seg8015ManyGroupsInPlace) {
  // Three groups read from the front of the buffer that receives the samples.
  std::vector<unsigned char> in;
  std::vector<float> expected;
  for (unsigned g = 0; g < 3; ++g) {
    // Exponents step down by one per group and mantissas vary with g, so a group read from the
    // wrong offset would give different values.
    std::vector<unsigned> exponents = {15 - g, 14 - g, 13 - g, 12 - g};
    std::vector<uint16_t> mantissas = {uint16_t(100 + g), uint16_t(0xFF00 + g), uint16_t(3 * g), uint16_t(0x7000)};
    std::vector<unsigned char> bytes = group8015(exponents, mantissas);
    in.insert(in.end(), bytes.begin(), bytes.end());
    for (size_t j = 0; j < 4; ++j) {
      // The expectation applies the header's rule directly: the mantissa taken as signed 16-bit,
      // times 2^(exponent - 15), with adjustment 0.
      expected.push_back(static_cast<float>(static_cast<int16_t>(mantissas[j])) *
                         std::ldexp(1.0f, static_cast<int>(exponents[j]) - 15));
    }
  }
  // The 30 input bytes sit at the front of a 48-byte buffer that receives twelve 4-byte samples,
  // so in place the output grows past the input.
  std::vector<unsigned char> buffer(48, 0xEE);
  std::memcpy(buffer.data(), in.data(), in.size());
  int32_t count = 12;
  int32_t adjustment = 0;
  std::vector<unsigned char> copy(48, 0);
  fc_8015toieee_(&count, in.data(), copy.data(), &adjustment);
  EXPECT_EQ(floatsAt(copy.data(), 12), expected);
  fc_8015toieee_(&count, buffer.data(), buffer.data(), &adjustment);
  EXPECT_EQ(floatsAt(buffer.data(), 12), expected);
}

TEST(FcConvert, Seg8015PartialLastGroupThroughTheConversionItself) {
  float exponents[16];
  // The table holds 2^(e - 15), the same factors as the 8015 rule, so these samples follow the
  // arithmetic of the groups above.
  for (int e = 0; e < 16; ++e) exponents[e] = std::ldexp(1.0f, e - 15);
  std::vector<unsigned char> in = group8015({15, 15, 15, 15}, {1, 2, 3, 4});
  // Worked: 2 * 2^-1 = 1; 0xFFFC is -4, and -4 * 2^-2 = -1; 16 * 2^-3 = 2. The short group is 2
  // exponent bytes plus 6 mantissa bytes, 18 bytes with the first full group.
  std::vector<unsigned char> last = group8015({14, 13, 12}, {0x0002, 0xFFFC, 0x0010});
  in.insert(in.end(), last.begin(), last.end());
  ASSERT_EQ(in.size(), 18u);
  int32_t count = 7;
  int32_t adjustment = 0;
  std::vector<unsigned char> out(28, 0xEE);
  fc8015_ieeel_(&count, in.data(), out.data(), exponents, &adjustment);
  EXPECT_EQ(floatsAt(out.data(), 7), (std::vector<float>{1, 2, 3, 4, 1.0f, -1.0f, 2.0f}));

  std::vector<unsigned char> buffer(28, 0xEE);
  std::memcpy(buffer.data(), in.data(), in.size());
  fc8015_ieeel_(&count, buffer.data(), buffer.data(), exponents, &adjustment);
  // All 28 bytes written in place must equal the copied output exactly.
  EXPECT_EQ(buffer, out);
}

TEST(FcConvert, Seg8015RefusesCountsOutsideGroupsOfFour) {
  std::vector<unsigned char> in(20, 0);
  std::vector<unsigned char> out(32, 0xEE);
  int32_t adjustment = 0;
  // Each count leaves a non-zero remainder when divided by 4, -3 included, and each refusal raises
  // UtlExcept naming module FC.
  for (int32_t count : {1, 3, 5, 6, -3}) {
    try {
      fc_8015toieee_(&count, in.data(), out.data(), &adjustment);
      ADD_FAILURE() << "count " << count << " was accepted";
    } catch (UtlExcept const& e) {
      EXPECT_EQ(e.getMethod(), "FC");
      EXPECT_EQ(e.getReason(), "8015 samples must be in groups of four.");
    }
  }
  // Checked after all five refused calls: the 0xEE fill must be intact, so no refused call wrote
  // any byte.
  EXPECT_EQ(out, std::vector<unsigned char>(32, 0xEE)) << "nothing is written by a refused call";
  int32_t zero = 0;
  // A count of 0 is accepted, not refused, and writes nothing.
  fc_8015toieee_(&zero, in.data(), out.data(), &adjustment);
  EXPECT_EQ(out, std::vector<unsigned char>(32, 0xEE));
}

TEST(FcConvert, Seg8058AndWordReversal) {
  // The first two words are the big-endian IEEE bits of 1.0 and -100.0; the third is a plain byte
  // pattern that makes the reversal visible.
  std::vector<unsigned char> in = {0x3F, 0x80, 0x00, 0x00, 0xC2, 0xC8, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04};
  std::vector<unsigned char> out(12, 0xEE);
  int32_t count = 3;
  fc_8058toieee_(&count, in.data(), out.data());
  // Only the first two results are checked as floats; the third converted word is not examined.
  std::vector<float> values = floatsAt(out.data(), 2);
  EXPECT_EQ(values[0], 1.0f);
  EXPECT_EQ(values[1], -100.0f);

  fc_4bytreverse_(&count, in.data(), out.data());
  EXPECT_EQ(out, (std::vector<unsigned char>{0, 0, 0x80, 0x3F, 0, 0, 0xC8, 0xC2, 4, 3, 2, 1}));
  std::vector<unsigned char> inPlace = in;
  count = 2;
  // Starting 4 bytes in reverses words two and three in place and leaves the first word's bytes as
  // they were.
  fc_4bytreverse_(&count, inPlace.data() + 4, inPlace.data() + 4);
  EXPECT_EQ(inPlace, (std::vector<unsigned char>{0x3F, 0x80, 0, 0, 0, 0, 0xC8, 0xC2, 4, 3, 2, 1}));
}

TEST(FcConvert, PackingScaler) {
  struct Case {
    std::vector<float> values;
    int32_t count;
    float scaler;
  };
  // For {-2, 1} the largest magnitude is 2, so 32766 / 2 = 16383. {-1e-30, 5e-31} sits at the
  // 1.0E-30 bound and still gets 3.2766E34, while 2e-30 is above the bound and gets the plain
  // quotient.
  Case const cases[] = {
      {{-2.0f, 1.0f}, 2, 16383.0f},         {{1.0f, -2.0f}, 2, 16383.0f},        {{0.0f}, 1, 1.0f},
      {{0.0f, -0.0f, 0.0f}, 3, 1.0f},       {{1.0e-31f}, 1, 3.2766e34f},         {{-1.0e-30f, 5.0e-31f}, 2, 3.2766e34f},
      {{2.0e-30f}, 1, 32766.0f / 2.0e-30f}, {{4.0f, 99.0f}, 1, 32766.0f / 4.0f},  // only count values are read
      {{4.0f, 99.0f}, 0, 32766.0f / 4.0f},  // the first is read even for a count of 0
      {{-32766.0f, 3.0f, 7.0f}, 3, 1.0f},
  };
  for (Case const& c : cases) {
    int32_t count = c.count;
    EXPECT_EQ(ds_computescaler_(c.values.data(), &count), c.scaler) << c.values[0] << ", count " << c.count;
  }
}

TEST(FcConvert, PackingScalerFindsTheExtremesAnywhereInALongArray) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> spread(-50.0f, 50.0f);
  // Lengths of 15, 16, 17, 33 and odd larger sizes place the extreme both inside full blocks and
  // among leftover elements.
  for (int32_t n : {2, 15, 16, 17, 33, 1000, 4099}) {
    std::vector<float> values(static_cast<size_t>(n));
    for (float& v : values) v = spread(random);
    for (size_t at : {size_t(0), size_t(n / 2), size_t(n - 1)}) {
      // The spread stays within ±50, so each planted value is the largest magnitude in the array;
      // 64 is a smaller positive extreme that still exceeds every other value.
      for (float extreme : {-80.0f, 80.0f, 64.0f}) {
        std::vector<float> v = values;
        v[at] = extreme;
        auto const [low, high] = std::minmax_element(v.begin(), v.end());
        // The larger of the maximum and the negated minimum is the largest magnitude, the quantity
        // the scaler divides 32766 by.
        float const magnitude = std::max(*high, -*low);
        int32_t count = n;
        // Exact equality is required: the result must round exactly as the float quotient 32766.0f
        // / magnitude does.
        EXPECT_EQ(ds_computescaler_(v.data(), &count), 32766.0f / magnitude) << n << " values, at " << at;
      }
    }
  }
}

}  // namespace
