/*
 * Tests the scaled and block forms of trace compression against plain reference computations. The
 * compress and decompress helpers call either the plain or the exchanging routine into buffers
 * pre-filled with sentinels, so any unwritten position shows up. The reference and referenceScale
 * helpers recompute the expected values and scale without the vectorized paths. Separate tests
 * cover scale factors, the zero-scale thresholds, pair exchange, randomized round trips within one
 * quantum, block layout and area sizes, bounded reads of short areas, how the first float is read,
 * and refused block widths.
 */
#include "stores/offload/TraceCompression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "utility/testing/TestSupport.h"

namespace {

float const notANumber = std::numeric_limits<float>::quiet_NaN();
float const infinity = std::numeric_limits<float>::infinity();

struct Packed {
  // The scale starts at -1 so that a routine which never sets it is caught.
  float scale = -1.0f;
  std::vector<int16_t> q;
};

// Compresses with the plain or the exchanging routine into exactly the
// values it writes (n, or n rounded up to even for the exchanging one).
Packed compress(std::vector<float> const& x, bool swap) {
  int32_t n = static_cast<int32_t>(x.size());
  Packed p;
  // For the exchanging routine, n = 5 gives 6 values. The fill value -7 shows any position the
  // routine did not write.
  p.q.assign(swap ? (x.size() + 1) / 2 * 2 : x.size(), int16_t(-7));
  (swap ? ds_float32toint16withswap_ : ds_float32toint16_)(&p.scale, p.q.data(), x.data(), &n);
  return p;
}

std::vector<float> decompress(Packed const& p, int32_t n, bool swap) {
  // The fill value -7 marks any sample the decompressor leaves unwritten.
  std::vector<float> x(static_cast<std::size_t>(n), -7.0f);
  (swap ? ds_int16tofloat32withswap_ : ds_int16tofloat32_)(&p.scale, p.q.data(), x.data(), &n);
  return x;
}

// q = x * s truncated, computed the plain way: the reference of the routines.
int16_t reference(float x, double s) {
  double const p = static_cast<double>(x) * s;
  if (std::isnan(p)) return 0;
  // The product is truncated first and clamped after, so 1e10 at scale 1 gives 32767 and -5.7
  // gives -5.
  return static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, std::trunc(p))));
}

double referenceScale(std::vector<float> const& x) {
  // A NaN in the first position gives scale 1.0, as the routines do. Later NaNs never raise the
  // peak, because the comparison with NaN is false.
  if (x.empty() || std::isnan(x[0])) return 1.0;
  float peak = 0.0f;
  for (float v : x)
    if (std::fabs(v) > peak) peak = std::fabs(v);
  if (peak == 0.0f) return 1.0;
  // Peaks at or below 1e-30 take the float32 value of 3.2766e34 as their scale.
  if (peak <= 1.0e-30f) return static_cast<double>(3.2766e34f);
  return 32766.0 / static_cast<double>(peak);
}

// The float at word position at occupies the 16-bit words at and at + 1.
void setFloat(std::vector<int16_t>& words, std::size_t at, float f) { std::memcpy(&words[at], &f, 4); }
float floatAt(std::vector<int16_t> const& words, std::size_t at) {
  float f;
  std::memcpy(&f, &words[at], 4);
  return f;
}

}  // namespace

TEST(TraceCompression, ScaleFactorsAndStoredValues) {
  struct Case {
    char const* what;
    std::vector<float> x;
    float scale;
    std::vector<int16_t> q;
  } const cases[] = {
      {"all zeros", {0.0f, -0.0f, 0.0f}, 1.0f, {0, 0, 0}},
      {"a tiny peak", {5.0e-31f, -1.0e-31f}, 3.2766e34f, {16383, -3276}},
      {"peak 2: truncation, not rounding",
       {2.0f, -2.0f, 1.5f, -1.5f, 0.99999f, -0.99999f},
       16383.0f,
       {32766, -32766, 24574, -24574, 16382, -16382}},
      // 32766 / 7 rounded to float32 would store 32765.
      {"the scale unrounded", {7.0f, -7.0f, 3.5f}, static_cast<float>(32766.0 / 7.0), {32766, -32766, 16383}},
      {"a NaN first: scale 1, products bounded", {notANumber, 1e10f, -1e10f, 5.7f, -5.7f}, 1.0f, {0, 32767, -32768, 5, -5}},
      {"a NaN later is passed over", {2.0f, notANumber, -1.0f}, 16383.0f, {32766, 0, -16383}},
      {"an infinity: scale 0", {1.0f, infinity, -infinity}, 0.0f, {0, 0, 0}},
  };
  // Worked cases: at the tiny scale, -1e-31 gives -3276.6, which truncates to -3276. At scale
  // 16383, 1.5 gives 24574.5, which becomes 24574. An infinite peak gives scale 32766 / inf = 0,
  // so 1 * 0 stores 0 and inf * 0 is NaN, which also stores 0.
  for (Case const& c : cases) {
    Packed p = compress(c.x, false);
    EXPECT_EQ(p.scale, c.scale) << c.what;
    EXPECT_EQ(p.q, c.q) << c.what;
  }
  // The tiny-peak scale is the float32 constant widened to double, not the decimal 3.2766e34.
  EXPECT_EQ(static_cast<double>(compress({5.0e-31f}, false).scale), 3.276599998197189e34);
  EXPECT_EQ(decompress(compress({0.0f, 0.0f}, false), 2, false), (std::vector<float>{0.0f, 0.0f}));
  // The value 5e-31 packs to 16383 and comes back as 16383 / 3.2766e34, which is about 5.0e-31.
  EXPECT_NEAR(decompress(compress({5.0e-31f}, false), 1, false)[0], 5.0e-31f, 1e-35f);
}

TEST(TraceCompression, NoSamplesReadsNothing) {
  int32_t n = 0;
  float scale = -1.0f;
  // With n = 0, null pointers are never touched, yet the scale is still set to 1.0.
  ds_float32toint16_(&scale, nullptr, nullptr, &n);
  EXPECT_EQ(scale, 1.0f);
  ds_float32toint16withswap_(&scale, nullptr, nullptr, &n);
  EXPECT_EQ(scale, 1.0f);
  ds_int16tofloat32_(&scale, nullptr, nullptr, &n);
  ds_int16tofloat32withswap_(&scale, nullptr, nullptr, &n);
}

// The plain decompressor converts at a scale of exactly 1.0e-20, while the exchanging one needs a
// scale above it. Every scale below the threshold, including zero, negative and NaN, gives zeros
// in both.
TEST(TraceCompression, ZerosBelowTheSmallestScale) {
  Packed p;
  p.q = {1, -2, 3, 4};
  struct Case {
    float scale;
    bool plainConverts, exchangingConverts;
  } const cases[] = {
      {1.0e-20f, true, false},
      {std::nextafter(1.0e-20f, 1.0f), true, true},
      {std::nextafter(1.0e-20f, 0.0f), false, false},
      {0.0f, false, false},
      {-3.0f, false, false},
      {notANumber, false, false},
  };
  for (Case const& c : cases) {
    p.scale = c.scale;
    std::vector<float> plain = decompress(p, 4, false), exchanged = decompress(p, 4, true);
    // Position 1 holds -2 for the plain routine and 1 for the exchanging one, so a nonzero result
    // there means the routine converted.
    EXPECT_EQ(plain[1] != 0.0f, c.plainConverts) << c.scale;
    EXPECT_EQ(exchanged[1] != 0.0f, c.exchangingConverts) << c.scale;
    if (!c.plainConverts) {
      EXPECT_EQ(plain, std::vector<float>(4, 0.0f)) << c.scale;
    }
    if (!c.exchangingConverts) {
      EXPECT_EQ(exchanged, std::vector<float>(4, 0.0f)) << c.scale;
    }
  }
  p.scale = 1.0e-20f;
  // q[0] = 1 comes back as the double inverse of float32 1e-20, rounded to float.
  EXPECT_EQ(decompress(p, 4, false)[0], static_cast<float>(1.0 * (1.0 / static_cast<double>(1.0e-20f))));

  // The block form, one scale factor exactly at the limit.
  std::vector<int16_t> area(6, 1);
  setFloat(area, 0, 1.0e-20f);
  std::vector<float> values(3, -1.0f);
  // The block reader also needs h > 1e-20, so a scale exactly at the limit reads as zeros. The
  // area's 6 words cover the float and 3 values rounded up to 4.
  compression_moffld_int16(3, values.data(), 0, area.data(), 0, 0);
  EXPECT_EQ(values, std::vector<float>(3, 0.0f));
}

TEST(TraceCompression, ExchangedPairs) {
  // n odd: position n - 1 (from 0) is the pad, the last sample follows it.
  std::vector<float> const x{2.0f, -1.0f, 0.5f, 1.0f, 1.5f};
  Packed p = compress(x, true);
  EXPECT_EQ(p.scale, 16383.0f);
  // With scale 16383, the pairs (32766, -16383) and (8191, 16383) appear swapped. Position 4 is
  // the pad 0, and the last sample, 1.5 * 16383 = 24574.5 truncated to 24574, sits at position 5.
  EXPECT_EQ(p.q, (std::vector<int16_t>{-16383, 32766, 16383, 8191, 0, 24574}));
  // The value 0.5 packed to 8191 (8191.5 truncated), so it reads back as 8191 / 16383 and not as
  // 0.5.
  std::vector<float> const back{2.0f, -1.0f, static_cast<float>(8191 / 16383.0), 1.0f, static_cast<float>(24574 / 16383.0)};
  EXPECT_EQ(decompress(p, 5, true), back);
  p.q[4] = 12345;  // the pad is never read back
  EXPECT_EQ(decompress(p, 5, true), back);
  // Plain routines keep the order and leave the pad of an odd count alone.
  Packed plain = compress(x, false);
  EXPECT_EQ(plain.q, (std::vector<int16_t>{32766, -16383, 8191, 16383, 24574}));
  // Swapping the pairs of a plain trace gives the exchanged one.
  Packed swapped = plain;
  // This is the plain trace rearranged by hand into the exchanged layout, with the pad inserted
  // before the last sample.
  swapped.q = {-16383, 32766, 16383, 8191, 0, 24574};
  EXPECT_EQ(decompress(swapped, 5, true), decompress(plain, 5, false));
}

TEST(TraceCompression, EverySampleComesBackWithinOneQuantum) {
  std::mt19937 random(46);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> length(1, 300), exponent(-34, 24);
  for (int trace = 0; trace < 400; ++trace) {
    // The first 40 traces take every length from 1 to 40, which covers odd counts and the tails
    // after the 8- and 16-wide vector loops. Exponents down to -34 reach the tiny-peak scale, and
    // the fixed seed makes any failure repeatable.
    std::size_t const n = trace < 40 ? static_cast<std::size_t>(trace + 1) : static_cast<std::size_t>(length(random));
    float const magnitude = std::pow(10.0f, static_cast<float>(exponent(random)));
    std::vector<float> x(n);
    for (float& v : x) v = unit(random) * magnitude;
    // Every seventh trace gets a zero placed in the middle.
    if (trace % 7 == 0) x[n / 2] = 0.0f;
    double const s = referenceScale(x);
    for (bool swap : {false, true}) {
      Packed p = compress(x, swap);
      ASSERT_EQ(p.scale, static_cast<float>(s));
      for (std::size_t k = 0; k < n; ++k) {
        // In the exchanged layout, sample k sits at k ^ 1, except that the last sample of an odd
        // count follows the pad. For n = 5, sample 4 sits at 5 and sample 2 at 3.
        std::size_t const at = swap ? (n % 2 == 1 && k == n - 1 ? n : k ^ 1) : k;
        ASSERT_EQ(p.q[at], reference(x[k], s)) << "trace " << trace << " sample " << k << " swap " << swap;
      }
      std::vector<float> back = decompress(p, static_cast<int32_t>(n), swap);
      for (std::size_t k = 0; k < n; ++k) {
        double const quantum = 1.0 / s;
        // The tolerance is one quantum, 1 / s, plus the float32 rounding of the result, which is
        // about 2^-23 relative.
        ASSERT_LE(std::fabs(static_cast<double>(back[k]) - x[k]), quantum * 1.001 + std::fabs(x[k]) * 1.2e-7)
            << "trace " << trace << " sample " << k << " swap " << swap;
        // This shows that decompression multiplies by the double inverse of the stored float32
        // scale, not of the unrounded one.
        ASSERT_EQ(back[k], static_cast<float>(p.q[swap ? (n % 2 == 1 && k == n - 1 ? n : k ^ 1) : k] *
                                              (1.0 / static_cast<double>(p.scale))));
      }
    }
  }
}

TEST(TraceCompression, BlockFormLayout) {
  int32_t const n = 250;
  // For n = 250, the base size is 249 / 2 + 2 = 126 words. Blocks of 100 make 249 / 100 + 1 = 3
  // blocks, which adds 3 words for 129. Width 0, or a width of 250 (one block), stays at 126.
  EXPECT_EQ(compression_moffld_int16Tlen(n, 100), 129);
  EXPECT_EQ(compression_moffld_int16Tlen(n, 0), 126);
  EXPECT_EQ(compression_moffld_int16Tlen(n, 250), 126);
  int32_t count = n, width = 100, result = 0;
  EXPECT_EQ(compression_moffld_int16tlen_(&count, &width, &result), 129);
  EXPECT_EQ(result, 129);

  // Block peaks 1, 4 and 2: the peak carries over, so blocks 2 and 3 share a scale.
  std::vector<float> x(n);
  for (std::size_t k = 0; k < x.size(); ++k) x[k] = (k % 2 ? -0.25f : 0.5f) * (k < 100 ? 2.0f : k < 200 ? 8.0f : 4.0f);
  x[3] = 1.0f;
  x[150] = -4.0f;
  std::vector<double> const scales{32766.0, 32766.0 / 4.0, 32766.0 / 4.0};
  for (int exchanged : {0, 1}) {
    // The fill value 0x5555 marks words the compressor did not write. The area has 2 * 129
    // sixteen-bit words.
    std::vector<int16_t> area(2 * 129, int16_t(0x5555));
    std::vector<float> values(x);
    compression_moffld_int16(n, values.data(), exchanged, area.data(), 100, 1);
    // The width is stored as -(100 + 0.1), so truncating -h gives 100 even after float rounding.
    EXPECT_EQ(floatAt(area, 0), -100.1f);
    for (std::size_t b = 0; b < 3; ++b) {
      // With three blocks, the scale factors sit at 2, 4 and 6, and the samples start at position
      // 8.
      EXPECT_EQ(floatAt(area, 2 + 2 * b), static_cast<float>(scales[b])) << b;
      for (std::size_t k = b * 100; k < std::min<std::size_t>(x.size(), b * 100 + 100); ++k)
        ASSERT_EQ(area[8 + (exchanged ? k ^ 1 : k)], reference(x[k], scales[b])) << k;
    }
    std::vector<float> back(n, -9.0f);
    // When reading, samplesPerBlock is ignored and the layout comes from the first float.
    compression_moffld_int16(n, back.data(), exchanged, area.data(), 0, 0);
    for (std::size_t k = 0; k < x.size(); ++k) ASSERT_NEAR(back[k], x[k], 1.001 / scales[k / 100]) << k;

    // One block: the scale factor at 0, samples from 2.
    std::vector<int16_t> one(2 * 126, int16_t(0x5555));
    // As a single block, the whole trace's peak of 4 sets one scale of 32766 / 4, and the samples
    // start at position 2.
    compression_moffld_int16(n, values.data(), exchanged, one.data(), 0, 1);
    EXPECT_EQ(floatAt(one, 0), static_cast<float>(32766.0 / 4.0));
    EXPECT_EQ(one[2 + (exchanged ? 1 : 0)], reference(x[0], 32766.0 / 4.0));
    std::vector<float> again(n, -9.0f);
    compression_moffld_int16(n, again.data(), exchanged, one.data(), 0, 0);
    for (std::size_t k = 0; k < x.size(); ++k) ASSERT_NEAR(again[k], x[k], 1.001 * 4.0 / 32766.0) << k;
  }
}

TEST(TraceCompression, BlockFormOddCountsAndExchangedPairs) {
  // n = 5 in blocks of 2: the odd last value beside a 0, in the flag's order.
  std::vector<float> x{1.0f, 2.0f, -2.0f, 1.0f, 0.5f};
  for (int exchanged : {0, 1}) {
    // Here 5 samples in blocks of 2 make 3 blocks. The size is 4 / 2 + 2 + 3 = 7 words, or 14
    // sixteen-bit words, and the samples start at 8.
    std::vector<int16_t> area(2 * compression_moffld_int16Tlen(5, 2), int16_t(0x5555));
    ASSERT_EQ(area.size(), 14u);
    compression_moffld_int16(5, x.data(), exchanged, area.data(), 2, 1);
    // The width is stored as -(2 + 0.1).
    EXPECT_EQ(floatAt(area, 0), -2.1f);
    std::vector<int16_t> samples(area.begin() + 8, area.begin() + 14);
    if (exchanged)
      EXPECT_EQ(samples, (std::vector<int16_t>{32766, 16383, 16383, -32766, 0, 8191}));
    else
      EXPECT_EQ(samples, (std::vector<int16_t>{16383, 32766, -32766, 16383, 8191, 0}));
    std::vector<float> back(5);
    compression_moffld_int16(5, back.data(), exchanged, area.data(), 0, 0);
    EXPECT_EQ(back, (std::vector<float>{1.0f, 2.0f, -2.0f, 1.0f, static_cast<float>(8191 / 16383.0)}));
  }
}

TEST(TraceCompression, BlockFormReadsStayInsideTheArea) {
  std::vector<float> x(10);
  for (int k = 0; k < 10; ++k) x[static_cast<std::size_t>(k)] = static_cast<float>(k + 1);
  // Blocks of 4 over 10 samples make 3 blocks, so the size is 9 / 2 + 2 + 3 = 9 words, or 18
  // sixteen-bit words.
  std::vector<int16_t> full(2 * compression_moffld_int16Tlen(10, 4));
  compression_moffld_int16(10, x.data(), 0, full.data(), 4, 1);  // 3 blocks: samples from 8
  ASSERT_EQ(full.size(), 2u * (4 + 2 + 3));
  struct Case {
    std::size_t areaWords;
    int valuesKept;  // from the start; the rest read as 0
  } const cases[] = {{18, 10}, {17, 9}, {12, 4}, {7, 0}, {2, 0}, {1, 0}, {0, 0}};
  // With 17 words, the samples at 8 to 16 hold 9 values. With 12, only the first block (values 0
  // to 3) lies inside. With 7, block 2's scale at 6 would need word 7 as well. With 2, no scale
  // factor fits. An area shorter than 2 words cannot even hold h.
  for (Case const& c : cases) {
    // A heap area of exactly the size: the sanitizer sees a read beyond it.
    std::vector<int16_t> area(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.areaWords));
    std::vector<float> back(10, -1.0f);
    compression_moffld_int16read(10, back.data(), 0, area.data(), static_cast<int64_t>(area.size()));
    for (int k = 0; k < 10; ++k) {
      float const expected = k < c.valuesKept ? x[static_cast<std::size_t>(k)] : 0.0f;
      EXPECT_NEAR(back[static_cast<std::size_t>(k)], expected, 1e-3) << c.areaWords << " words, value " << k;
    }
  }
  // A first float asking for far more blocks than the area holds.
  std::vector<int16_t> liar(6, 0);
  // The value -1.9 truncates to a width of 1, which makes 1000 blocks. Their samples would start
  // at 2002, far beyond the 6 words, and the scale factors of blocks 1 onward lie outside, so
  // every value reads 0.
  setFloat(liar, 0, -1.9f);
  setFloat(liar, 2, 1.0f);
  std::vector<float> back(1000, -1.0f);
  compression_moffld_int16read(1000, back.data(), 1, liar.data(), 6);
  EXPECT_EQ(back, std::vector<float>(1000, 0.0f));
}

TEST(TraceCompression, BlockFormFirstFloats) {
  struct Case {
    char const* what;
    float h;
    float expected;  // every value
  } const cases[] = {
      {"zero", 0.0f, 0.0f},
      {"NaN", notANumber, 0.0f},
      {"tiny", 1.0e-20f, 0.0f},
      {"a scale", 2.0f, 1.0f},
      // -h beyond the count, or below 1: one block, its scale factor at 2.
      {"huge blocks", -1e30f, 0.5f},
      {"minus infinity", -infinity, 0.5f},
      {"width 0", -0.5f, 0.5f},
  };
  for (Case const& c : cases) {
    // All eight words hold 2. With one scale factor h, each value is 2 / h. With a block scale of
    // 4 at position 2 and samples from 4, each value is 2 / 4 = 0.5.
    std::vector<int16_t> area(4 + 4, 2);
    setFloat(area, 0, c.h);
    if (c.h < 0.0f) setFloat(area, 2, 4.0f);  // one block's scale factor; else samples from 2
    std::vector<float> back(4, -1.0f);
    compression_moffld_int16(4, back.data(), 0, area.data(), 0, 0);
    EXPECT_EQ(back, std::vector<float>(4, c.expected)) << c.what;
  }
}

TEST(TraceCompression, BlockWidthsThatOverlapAreRefused) {
  std::vector<float> x(12, 1.0f);
  std::vector<int16_t> area(64);
  // Each of these odd widths splits 12 samples into several blocks, for example width 3 gives 11 /
  // 3 + 1 = 4 blocks.
  for (int32_t width : {3, 5, 1}) {
    Raised r = quietlyRaisedBy([&] { compression_moffld_int16(12, x.data(), 0, area.data(), width, 1); });
    EXPECT_EQ(r.method, "compression_moffld_int16") << width;
    EXPECT_EQ(r.reason, "Samples per block (" + std::to_string(width) +
                            ") must be even: the pairs of an odd block overlap the next block.");
  }
  EXPECT_EQ(quietlyRaisedBy([&] { compression_moffld_int16(12, x.data(), 0, area.data(), -2, 1); }).reason,
            "Samples per block (-2) must not be negative.");
  // An odd width of one block is no overlap.
  compression_moffld_int16(3, x.data(), 1, area.data(), 5, 1);
  // With n = 3, width 5 gives a single block, so the width is replaced by n and the scale, 32766 /
  // 1, sits at position 0.
  EXPECT_EQ(floatAt(area, 0), 32766.0f);
  // For INT32_MAX samples in blocks of 1, the size is 1073741825 + 2147483647 words, which exceeds
  // the int32 range.
  EXPECT_EQ(quietlyRaisedBy([] { compression_moffld_int16Tlen(INT32_MAX, 1); }).method, "compression_moffld_int16Tlen");
}
