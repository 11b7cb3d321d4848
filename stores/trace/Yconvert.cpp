#include "stores/trace/Yconvert.h"

#include <cmath>
#include <cstring>

#include "utility/CpuFeatures.h"

namespace {

// A scale exponent from a trace header may be any word; beyond +-1000 every
// scaled value is 0 or infinite anyway, so it is bounded there before any
// arithmetic on it.
inline int32_t bounded(int32_t e) { return e < -1000 ? -1000 : (e > 1000 ? 1000 : e); }

// 2^-e as a float (0 or infinity when it does not fit).
inline float scaleOf(int32_t e) { return e == 0 ? 1.0f : std::ldexp(1.0f, -bounded(e)); }

KELVO_VECTOR_LOOP uint32_t bitsOf(float f) { return __builtin_bit_cast(uint32_t, f); }

KELVO_VECTOR_LOOP float floatOf(uint32_t w) { return __builtin_bit_cast(float, w); }

// Truncated toward zero, saturated to the 32-bit range; NaN gives 0.
inline int32_t saturated(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Halves away from zero, for magnitudes far below 2^31 (exact in double).
inline int32_t rounded(float v) {
  double const d = v;
  return static_cast<int32_t>(d < 0 ? d - 0.5 : d + 0.5);
}

// All ones when c holds, else 0: selections written with masks vectorise.
KELVO_VECTOR_LOOP uint32_t maskOf(bool c) { return 0u - static_cast<uint32_t>(c); }

// One IBM word to IEEE bits. The coding's tables, indexed by the top three
// fraction bits k, give f * MT[k] + 2 * ((w & 0x7F000000) - IT[k]) with
// MT = 8, 4, 2, 2, 1, 1, 1, 1 and IT = 0x21800000, 0x21400000, 0x21000000,
// 0x21000000, 0x20C00000 (k >= 4). For a normalised fraction (f >=
// 0x100000) that is the same word as the bits of f converted to float (an
// exact conversion that puts the leading bit in place) plus
// 2 * (w & 0x7F000000) - (280 << 23), whatever k is; an unnormalised one
// keeps the k = 0 row, f * 8 + 2 * (w & 0x7F000000) - 0x43000000. No table
// look-ups and no branches, so the loop vectorises.
KELVO_VECTOR_LOOP uint32_t ibmToIeee(uint32_t w) {
  int32_t const f = static_cast<int32_t>(w & 0x00FFFFFFu);
  uint32_t const exponent = (w & 0x7F000000u) << 1;
  uint32_t const normalised = bitsOf(static_cast<float>(f)) + exponent - (280u << 23);
  uint32_t const unnormalised = (static_cast<uint32_t>(f) << 3) + exponent - 0x43000000u;
  uint32_t const low = maskOf(f < 0x100000);
  uint32_t r = (normalised & ~low) | (unnormalised & low);
  int32_t const a = static_cast<int32_t>(w & 0x7FFFFFFFu);
  uint32_t const over = maskOf(a > 0x611FFFFF);
  r = (r & ~over) | (0x7FFFFFFFu & over);
  r |= w & 0x80000000u;
  return r & ~maskOf(a < 0x21200000);
}

// One IEEE word to IBM bits. The coding's tables, indexed by the low two
// exponent bits k, add IT = 0x21200000, 0x21400000, 0x21800000, 0x22100000
// and the fraction times MT = 2, 4, 8, 1 shifted right by 3 (the fraction
// shifted right by 2, 1, 0 and 3); selected with masks.
KELVO_VECTOR_LOOP uint32_t ieeeToIbm(uint32_t w) {
  int32_t const k = static_cast<int32_t>((w >> 23) & 3u);
  uint32_t const m = w & 0x007FFFFFu;
  uint32_t const k1 = maskOf(k == 1), k2 = maskOf(k == 2), k3 = maskOf(k == 3), k0 = ~(k1 | k2 | k3);
  uint32_t const fraction = ((m >> 2) & k0) | ((m >> 1) & k1) | (m & k2) | ((m >> 3) & k3);
  uint32_t const bias = 0x21200000u + (k1 & 0x200000u) + (k2 & 0x600000u) + (k3 & 0xF00000u);
  uint32_t const r = (((w & 0x7E000000u) >> 1) + bias + fraction) | (w & 0x80000000u);
  return r & ~maskOf((w & 0x7FFFFFFFu) == 0);
}

KELVO_VECTOR_LOOP void ibmLoop(int32_t const* __restrict in, float* __restrict out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = floatOf(ibmToIeee(static_cast<uint32_t>(in[i])));
}

KELVO_VECTOR_LOOP void ieeeLoop(float const* __restrict in, int32_t* __restrict out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = static_cast<int32_t>(ieeeToIbm(bitsOf(in[i])));
}

// Binary-gain units to floats: m * 2^(15 - c - e), the power built as float
// bits (|e| <= 100 keeps it a normal float).
KELVO_VECTOR_LOOP void gainLoop(int16_t const* __restrict in, float* __restrict out, int32_t n, int32_t e) {
  for (int32_t i = 0; i < n; ++i) {
    int32_t const unit = in[i];
    uint32_t const power = static_cast<uint32_t>(127 + 15 - (unit & 15) - e) << 23;
    out[i] = static_cast<float>(unit >> 4) * floatOf(power);
  }
}

void ibmPlain(int32_t const* in, float* out, int32_t n) { ibmLoop(in, out, n); }
void ieeePlain(float const* in, int32_t* out, int32_t n) { ieeeLoop(in, out, n); }
void gainPlain(int16_t const* in, float* out, int32_t n, int32_t e) { gainLoop(in, out, n, e); }

#if defined(__x86_64__)
// The same loops for processors with AVX2, which selects and shifts eight
// words at a time.
KELVO_VECTOR_COPY("avx2") void ibmAvx2(int32_t const* in, float* out, int32_t n) { ibmLoop(in, out, n); }
KELVO_VECTOR_COPY("avx2") void ieeeAvx2(float const* in, int32_t* out, int32_t n) { ieeeLoop(in, out, n); }
KELVO_VECTOR_COPY("avx2") void gainAvx2(int16_t const* in, float* out, int32_t n, int32_t e) {
  gainLoop(in, out, n, e);
}
#else
void ibmAvx2(int32_t const* in, float* out, int32_t n) { ibmLoop(in, out, n); }
void ieeeAvx2(float const* in, int32_t* out, int32_t n) { ieeeLoop(in, out, n); }
void gainAvx2(int16_t const* in, float* out, int32_t n, int32_t e) { gainLoop(in, out, n, e); }
#endif

// The byte of sample k of packed words.
inline uint32_t packedByte(int32_t const* words, int32_t k) {
  return (static_cast<uint32_t>(words[k >> 2]) >> (24 - 8 * (k & 3))) & 0xFFu;
}

// Writes the low width bits of value at bit position bit (1 <= width <= 32).
inline void putField(int32_t* packed, int64_t bit, int32_t width, uint32_t value) {
  uint64_t const fieldMask = (uint64_t(1) << width) - 1;
  uint64_t const v = value & fieldMask;
  int64_t const word = bit >> 5;
  int32_t const offset = static_cast<int32_t>(bit & 31);  // from the most significant bit
  int32_t const inFirst = 32 - offset < width ? 32 - offset : width;
  int32_t const rest = width - inFirst;
  // The first word takes the field's high inFirst bits, ending at bit 31 - offset - inFirst + 1.
  int32_t const shift = 32 - offset - inFirst;
  uint64_t const firstMask = ((uint64_t(1) << inFirst) - 1) << shift;
  uint32_t first = static_cast<uint32_t>(packed[word]);
  first = static_cast<uint32_t>((first & ~firstMask) | (((v >> rest) << shift) & firstMask));
  packed[word] = static_cast<int32_t>(first);
  if (rest > 0) {
    uint64_t const restMask = ((uint64_t(1) << rest) - 1) << (32 - rest);
    uint32_t second = static_cast<uint32_t>(packed[word + 1]);
    second = static_cast<uint32_t>((second & ~restMask) | ((v << (32 - rest)) & restMask));
    packed[word + 1] = static_cast<int32_t>(second);
  }
}

int32_t leadingZeros(uint32_t word) {
  uint32_t const low = word & 0x7FFFFFFFu;
  return low == 0 ? 32 : __builtin_clz(low);
}

// a shifted left by s bits, or right by -s.
inline uint32_t shifted(uint32_t a, int32_t s) { return s >= 0 ? a << s : a >> -s; }

// x clipped to -limit to limit (NaN gives limit) and rounded, halves away
// from zero: the value an 8-bit floating coding stores.
inline int32_t clippedRounded(float x, float limit) {
  if (!(x == x) || x > limit) x = limit;
  if (x < -limit) x = -limit;
  return rounded(x);
}

// The quaternary-exponent byte of one value (already scaled).
inline uint32_t quaternaryByte(float x) {
  int32_t const v = clippedRounded(x, 15360.0f);
  uint32_t const a = static_cast<uint32_t>(v < 0 ? -v : v);
  int32_t const q = (33 - leadingZeros(a)) / 2;
  uint32_t m = shifted(a, 4 - 2 * q);
  if (v < 0) m = ~m;
  return ((m & ~0x70u) | (static_cast<uint32_t>(q) << 4)) & 0xFFu;
}

// The hexadecimal-exponent byte of one value (already scaled).
inline uint32_t hexadecimalByte(float x) {
  int32_t const v = clippedRounded(x, 3965.0f);
  uint32_t const a = static_cast<uint32_t>(v < 0 ? -v : v);
  int32_t const q = (35 - leadingZeros(a)) / 4;
  uint32_t m = shifted(a, 5 - 4 * q);
  if (v < 0) m |= ~127u;
  return ((m & ~0x60u) | (static_cast<uint32_t>(q) << 5)) & 0xFFu;
}

// The largest binary-gain unit of a sign: mantissa +-2047 at gain code 0.
constexpr int16_t largestGain = static_cast<int16_t>(2047 << 4);
constexpr int16_t smallestGain = static_cast<int16_t>(0x8010);

inline int16_t binaryGainUnit(float input, float scale, int32_t e) {
  int32_t const v = saturated(static_cast<double>(input) * scale);
  uint32_t const a = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  int32_t const g = a < 2048 ? 0 : 31 - __builtin_clz(a) - 10;
  if (g > 15) return v < 0 ? smallestGain : largestGain;
  int32_t const m = saturated(static_cast<double>(input) * std::ldexp(1.0, -(g + bounded(e))));
  return static_cast<int16_t>(((static_cast<uint32_t>(m) & 0xFFFu) << 4) | static_cast<uint32_t>(15 - g));
}

}  // namespace

extern "C" {

void yibm2flt_(int32_t const* input, float* output, int32_t const*, int32_t const* count) {
  yibm2i3e_(input, output, count);
}

void yibm2i3e_(int32_t const* input, float* output, int32_t const* count) {
  if (*count <= 0) return;
  (hUtl::hasAvx2() ? ibmAvx2 : ibmPlain)(input, output, *count);
}

void yflt2ibm_(float const* input, int32_t* output, int32_t const*, int32_t const* count) {
  yi3e2ibm_(input, output, count);
}

void yi3e2ibm_(float const* input, int32_t* output, int32_t const* count) {
  if (*count <= 0) return;
  (hUtl::hasAvx2() ? ieeeAvx2 : ieeePlain)(input, output, *count);
}

void yi162flt_(int32_t* status, int16_t const* __restrict input, float* __restrict output, int32_t const* count,
               int32_t const* e) {
  *status = 0;
  int32_t const n = *count;
  if (*e == 0) {
    for (int32_t i = 0; i < n; ++i) output[i] = static_cast<float>(input[i]);
  } else {
    float const scale = scaleOf(*e);
    for (int32_t i = 0; i < n; ++i) output[i] = static_cast<float>(input[i]) * scale;
  }
}

void yflt2i16_(int32_t* status, float const* __restrict input, int16_t* __restrict output, int32_t const* count,
               int32_t const* e) {
  *status = 0;
  int32_t const n = *count;
  float const scale = scaleOf(*e);
  for (int32_t i = 0; i < n; ++i)
    output[i] = static_cast<int16_t>(static_cast<uint32_t>(saturated(input[i] * scale)) & 0xFFFFu);
}

void ybgn2flt_(int32_t* status, int16_t const* __restrict input, float* __restrict output, int32_t const* count,
               int32_t const* e) {
  *status = 0;
  int32_t const n = *count;
  if (n <= 0) return;
  if (*e >= -100 && *e <= 100) {
    (hUtl::hasAvx2() ? gainAvx2 : gainPlain)(input, output, n, *e);
    return;
  }
  float gains[16];
  for (int32_t c = 0; c < 16; ++c) gains[c] = std::ldexp(1.0f, 15 - c - bounded(*e));
  for (int32_t i = 0; i < n; ++i) {
    int32_t const unit = input[i];
    output[i] = static_cast<float>(unit >> 4) * gains[unit & 15];
  }
}

void yflt2bgn_(float const* input, int16_t* output, int32_t const* stride, int32_t const* count, int32_t const* e) {
  int32_t const n = *count;
  float const scale = scaleOf(*e);
  int64_t at = 0;
  for (int32_t i = 0; i < n; ++i, at += *stride) output[i] = binaryGainUnit(input[at], scale, *e);
}

void yq82fltu_(int32_t const* count, int32_t const* __restrict input, float* __restrict output, int32_t const* e) {
  float powers[8];
  for (int32_t x = 0; x < 8; ++x) powers[x] = std::ldexp(1.0f, 2 * x - 4 - bounded(*e));
  int32_t const n = *count;
  for (int32_t k = 0; k < n; ++k) {
    uint32_t const b = packedByte(input, k);
    bool const negative = (b & 0x80u) != 0;
    uint32_t const m = negative ? 15u - (b & 15u) : (b & 15u);
    float const value = static_cast<float>(m) * powers[(b >> 4) & 7u];
    output[k] = negative ? -value : value;
  }
}

void yflt2q8u_(int32_t const* count, float const* input, int32_t const* startBit, int32_t* output, int32_t const* e) {
  int32_t const n = *count;
  float const scale = scaleOf(*e);
  int64_t bit = *startBit;
  for (int32_t k = 0; k < n; ++k, bit += 8) putField(output, bit, 8, quaternaryByte(input[k] * scale));
}

void yh82fltu_(int32_t const* count, int32_t const* __restrict input, float* __restrict output, int32_t const* e) {
  float powers[4];
  for (int32_t x = 0; x < 4; ++x) powers[x] = std::ldexp(1.0f, 4 * x - 5 - bounded(*e));
  int32_t const n = *count;
  for (int32_t k = 0; k < n; ++k) {
    uint32_t const b = packedByte(input, k);
    float const value = static_cast<float>(b & 31u) * powers[(b >> 5) & 3u];
    output[k] = (b & 0x80u) != 0 ? -value : value;
  }
}

void yflt2h8u_(int32_t const* count, float const* input, int32_t const* startBit, int32_t* output, int32_t const* e) {
  int32_t const n = *count;
  float const scale = scaleOf(*e);
  int64_t bit = *startBit;
  for (int32_t k = 0; k < n; ++k, bit += 8) putField(output, bit, 8, hexadecimalByte(input[k] * scale));
}

void yi82fltu_(int32_t const* count, int32_t const* __restrict input, float* __restrict output) {
  int32_t const n = *count;
  for (int32_t k = 0; k < n; ++k) output[k] = static_cast<float>(packedByte(input, k));
}

void yflt2i8u_(int32_t const* count, float const* __restrict input, int32_t const*, uint8_t* __restrict output) {
  int32_t const n = *count;
  for (int32_t k = 0; k < n; ++k) {
    int32_t const v = saturated(static_cast<double>(input[k]) + 127.0);
    output[k] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
}

void yupdbufu_(int32_t const* width, int32_t* packed, int32_t* bit, int32_t const* value, int32_t* flag) {
  int32_t const w = *width;
  if (w >= 1 && w <= 32 && *bit >= 0 && *bit <= INT32_MAX - w) {
    int32_t v = *value;
    if (*flag == 1) v = saturated(static_cast<float>(v));
    putField(packed, *bit, w, static_cast<uint32_t>(v));
    *bit += w;
  }
  *flag = 0;
}

int32_t yleadz_(int32_t const* word) { return leadingZeros(static_cast<uint32_t>(*word)); }

void yimove_(int32_t const* __restrict input, float* __restrict output, int32_t const* count) {
  int32_t const n = *count;
  for (int32_t i = 0; i < n; ++i) output[i] = static_cast<float>(input[i]);
}
}
