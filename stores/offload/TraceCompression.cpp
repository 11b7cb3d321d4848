#include "stores/offload/TraceCompression.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "utility/Message.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Below (plain) or at (exchanging, block form) this scale factor a trace reads as zeros.
constexpr float zeroScale = 1.0e-20f;
// At or below this peak a trace gets the largest scale factor.
constexpr float tinyPeak = 1.0e-30f;
constexpr double tinyPeakScale = static_cast<double>(3.2766e34f);

// The largest magnitude of x[0 .. n), NaNs after the first value skipped;
// NaN when the first value is one (n >= 1).
float peakOf(float const* x, int32_t n) {
  float const first = x[0];
  if (std::isnan(first)) return first;
  float peak = std::fabs(first);
  int32_t k = 1;
#if defined(__SSE2__)
  // max(a, p) keeps p when a is NaN: the running comparison a > p.
  __m128 const magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  __m128 p0 = _mm_set1_ps(peak), p1 = p0, p2 = p0, p3 = p0;
  for (; k + 16 <= n; k += 16) {
    p0 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(x + k), magnitude), p0);
    p1 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(x + k + 4), magnitude), p1);
    p2 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(x + k + 8), magnitude), p2);
    p3 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(x + k + 12), magnitude), p3);
  }
  float lanes[4];
  _mm_storeu_ps(lanes, _mm_max_ps(_mm_max_ps(p0, p1), _mm_max_ps(p2, p3)));
  for (float lane : lanes) peak = lane > peak ? lane : peak;
#endif
  for (; k < n; ++k) {
    float const a = std::fabs(x[k]);
    peak = a > peak ? a : peak;
  }
  return peak;
}

// The scale factor of n samples, unrounded: 1.0 for no samples, a zero or NaN
// peak; the largest factor for a tiny peak; else 32766 / peak.
double scalerOf(float const* x, int32_t n) {
  if (n < 1) return 1.0;
  float const peak = peakOf(x, n);
  if (std::isnan(peak) || peak == 0.0f) return 1.0;
  if (peak <= tinyPeak) return tinyPeakScale;
  return 32766.0 / static_cast<double>(peak);
}

// x * s truncated toward zero, for every product: NaN gives 0, the 16-bit
// range its nearest bound.
inline int16_t packed(float x, double s) {
  double const p = static_cast<double>(x) * s;
  if (std::isnan(p)) return 0;
  if (p >= 32767.0) return 32767;
  if (p <= -32768.0) return -32768;
  return static_cast<int16_t>(static_cast<int32_t>(p));
}

inline float unpacked(int16_t q, double inverse) { return static_cast<float>(static_cast<double>(q) * inverse); }

// q[j] = packed(x[j ^ swap]) for j in [0, n), n even when swap is 1.
void packRun(int16_t* q, float const* x, int32_t n, double s, int swap) {
  int32_t k = 0;
#if defined(__SSE2__)
  __m128d const scale = _mm_set1_pd(s);
  __m128d const low = _mm_set1_pd(-32768.0);
  __m128d const high = _mm_set1_pd(32767.0);
  auto two = [&](__m128 f) {
    __m128d p = _mm_mul_pd(_mm_cvtps_pd(f), scale);
    p = _mm_and_pd(p, _mm_cmpord_pd(p, p));  // NaN -> 0.0
    return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(p, low), high));
  };
  auto four = [&](float const* from) {
    __m128 const f = _mm_loadu_ps(from);
    return _mm_unpacklo_epi64(two(f), two(_mm_movehl_ps(f, f)));
  };
  for (; k + 8 <= n; k += 8) {
    __m128i v = _mm_packs_epi32(four(x + k), four(x + k + 4));
    if (swap) v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xb1), 0xb1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q + k), v);
  }
#endif
  for (; k < n; ++k) q[k] = packed(x[k ^ swap], s);
}

// x[j] = unpacked(q[j ^ swap]) for j in [0, n), n even when swap is 1.
void unpackRun(float* x, int16_t const* q, int32_t n, double inverse, int swap) {
  int32_t k = 0;
#if defined(__SSE2__)
  __m128d const factor = _mm_set1_pd(inverse);
  auto four = [&](__m128i words) {  // four int32 -> four floats
    __m128 const a = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(words), factor));
    __m128 const b = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(words, words)), factor));
    return _mm_movelh_ps(a, b);
  };
  for (; k + 8 <= n; k += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(q + k));
    if (swap) v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xb1), 0xb1);
    _mm_storeu_ps(x + k, four(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16)));
    _mm_storeu_ps(x + k + 4, four(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16)));
  }
#endif
  for (; k < n; ++k) x[k] = unpacked(q[k ^ swap], inverse);
}

void zero(float* x, int64_t n) {
  if (n > 0) std::memset(x, 0, static_cast<size_t>(n) * sizeof(float));
}

// --- block form -------------------------------------------------------------------

float floatAt(int16_t const* words, int64_t position) {
  float f;
  std::memcpy(&f, words + position, sizeof f);
  return f;
}

// The blocks that the first float h of an area of n >= 1 values names: nb = 0
// for one scale factor in h itself (h >= 0 or NaN); else w samples per block
// in nb blocks, where -h at or beyond n (an infinity included), or below 1,
// makes one block of n.
void blockLayout(int32_t n, float h, int64_t& w, int64_t& nb) {
  if (!(h < 0.0f)) {
    w = n;
    nb = 0;
    return;
  }
  w = -h >= static_cast<float>(n) ? n : static_cast<int64_t>(-h);
  if (w == 0) w = n;
  nb = (n - 1) / w + 1;
}

void setFloatAt(int16_t* words, int64_t position, float f) { std::memcpy(words + position, &f, sizeof f); }

// c values from the area's position start on (pairs exchanged with swap),
// those beyond the area's areaWords positions 0.0.
void blockRun(float* values, int64_t c, int16_t const* words, int64_t start, int64_t areaWords, double inverse,
              int swap) {
  int64_t const inside = std::min<int64_t>(c, std::max<int64_t>(areaWords - start, 0));
  int64_t whole = swap ? inside & ~int64_t(1) : inside;  // a pair needs both of its positions
  if (whole > 0) unpackRun(values, words + start, static_cast<int32_t>(whole), inverse, swap);
  for (int64_t k = whole; k < c; ++k) {
    int64_t const at = start + (k ^ swap);
    values[k] = at < areaWords ? unpacked(words[at], inverse) : 0.0f;
  }
}

void blockPack(float const* values, int64_t c, int16_t* words, int64_t start, double s, int swap) {
  int64_t const pairs = c & ~int64_t(1);
  packRun(words + start, values, static_cast<int32_t>(pairs), s, swap);
  if (c & 1) {  // the odd last value beside a 0
    words[start + pairs + swap] = packed(values[pairs], s);
    words[start + pairs + (1 - swap)] = 0;
  }
}

void blockCompress(int32_t n, float const* values, int swap, int16_t* words, int32_t samplesPerBlock) {
  if (samplesPerBlock < 0)
    Message::fatal("compression_moffld_int16", 0, "Samples per block (%d) must not be negative.", samplesPerBlock);
  if (n < 1) return;
  int64_t w = samplesPerBlock;
  int64_t const nb = w == 0 ? 1 : (n - 1) / w + 1;
  if (nb == 1) {
    w = n;
  } else if (w % 2 != 0) {
    Message::fatal("compression_moffld_int16", 0,
                   "Samples per block (%d) must be even: the pairs of an odd block overlap the next block.",
                   samplesPerBlock);
  }
  int64_t const samples = nb == 1 ? 2 : 2 + 2 * nb;
  if (nb > 1) setFloatAt(words, 0, static_cast<float>(-(static_cast<double>(w) + 0.1)));
  float peak = 0.0f;
  for (int64_t b = 0; b < nb; ++b) {
    int64_t const f = b * w;
    int64_t const c = std::min<int64_t>(w, n - f);
    for (int64_t k = 0; k < c; ++k) {
      float const a = std::fabs(values[f + k]);
      peak = a > peak ? a : peak;
    }
    double const s = peak >= tinyPeak ? 32766.0 / static_cast<double>(peak) : 1.0;
    blockPack(values + f, c, words, samples + f, s, swap);
    setFloatAt(words, nb == 1 ? 0 : 2 + 2 * b, static_cast<float>(s));
  }
}

}  // namespace

extern "C" {

void ds_float32toint16_(float* scale, int16_t* q, float const* x, int32_t const* n) {
  double const s = scalerOf(x, *n);
  *scale = static_cast<float>(s);
  if (*n > 0) packRun(q, x, *n, s, 0);
}

void ds_float32toint16withswap_(float* scale, int16_t* q, float const* x, int32_t const* n) {
  int32_t const count = *n;
  double const s = scalerOf(x, count);
  *scale = static_cast<float>(s);
  if (count < 1) return;
  int32_t const pairs = count & ~1;
  packRun(q, x, pairs, s, 1);
  if (count & 1) {  // the last sample after the pad
    q[pairs] = 0;
    q[pairs + 1] = packed(x[pairs], s);
  }
}

void ds_int16tofloat32_(float const* scale, int16_t const* q, float* x, int32_t const* n) {
  float const s = *scale;
  if (*n < 1) return;
  if (!(s >= zeroScale)) return zero(x, *n);
  unpackRun(x, q, *n, 1.0 / static_cast<double>(s), 0);
}

void ds_int16tofloat32withswap_(float const* scale, int16_t const* q, float* x, int32_t const* n) {
  float const s = *scale;
  int32_t const count = *n;
  if (count < 1) return;
  if (!(s > zeroScale)) return zero(x, count);
  double const inverse = 1.0 / static_cast<double>(s);
  int32_t const pairs = count & ~1;
  unpackRun(x, q, pairs, inverse, 1);
  if (count & 1) x[pairs] = unpacked(q[pairs + 1], inverse);
}

void compression_moffld_int16(int32_t n, float* values, int32_t exchanged, int16_t* words, int32_t samplesPerBlock,
                              int32_t direction) {
  int const swap = exchanged != 0 ? 1 : 0;
  if (direction >= 1) return blockCompress(n, values, swap, words, samplesPerBlock);
  if (n < 1) return;
  int64_t w = 0, nb = 0;
  blockLayout(n, floatAt(words, 0), w, nb);
  // The area its first float asks for: the scale factors, then n values rounded up to even.
  int64_t const area = (nb == 0 ? 2 : 2 + 2 * nb) + n + (n & 1);
  compression_moffld_int16read(n, values, exchanged, words, area);
}

int32_t compression_moffld_int16Tlen(int32_t n, int32_t samplesPerBlock) {
  int64_t const count = n;
  int64_t size = (count - 1) / 2 + 2;
  if (samplesPerBlock != 0) {
    int64_t const nb = (count - 1) / samplesPerBlock + 1;
    if (nb > 1) size += nb;
  }
  if (size > INT32_MAX)
    Message::fatal("compression_moffld_int16Tlen", 0, "Area of %d samples in blocks of %d exceeds 2^31 words.", n,
                   samplesPerBlock);
  return static_cast<int32_t>(size);
}

int32_t compression_moffld_int16tlen_(int32_t const* n, int32_t const* samplesPerBlock, int32_t* result) {
  *result = compression_moffld_int16Tlen(*n, *samplesPerBlock);
  return *result;
}

}  // extern "C"

void compression_moffld_int16read(int32_t n, float* values, int32_t exchanged, int16_t const* words,
                                  int64_t areaWords) {
  if (n < 1) return;
  int const swap = exchanged != 0 ? 1 : 0;
  if (areaWords < 2) return zero(values, n);
  float const h = floatAt(words, 0);
  int64_t w = 0, nb = 0;
  blockLayout(n, h, w, nb);
  if (nb == 0) {  // one scale factor
    if (!(h > zeroScale)) return zero(values, n);
    return blockRun(values, n, words, 2, areaWords, 1.0 / static_cast<double>(h), swap);
  }
  int64_t const samples = 2 + 2 * nb;
  for (int64_t b = 0; b < nb; ++b) {
    int64_t const f = b * w;
    int64_t const c = std::min<int64_t>(w, n - f);
    int64_t const at = 2 + 2 * b;
    float const s = at + 2 <= areaWords ? floatAt(words, at) : 0.0f;
    if (!(s > zeroScale))
      zero(values + f, c);
    else
      blockRun(values + f, c, words, samples + f, areaWords, 1.0 / static_cast<double>(s), swap);
  }
}
