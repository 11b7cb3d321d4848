#include "baselib/base/FcConvert.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "baselib/base/ErFacility.h"
#include "utility/CpuFeatures.h"

namespace {

// The word of 4 bytes in big-endian order.
inline uint32_t loadBigEndian(unsigned char const* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  word = __builtin_bswap32(word);
#endif
  return word;
}

// One IBM word as the bits of an IEEE single. With Swapped, word holds the
// stored bytes b0 b1 b2 b3 as a big-endian number (b0 the sign and base-16
// exponent, b1 to b3 the fraction); otherwise it holds them as loaded on a
// little-endian host (b3 b2 b1 b0 from the top), and the fields are taken
// out with shifts and masks, which vectorise on every x86-64 processor (a
// vectorised byte swap needs newer ones).
//
// The IBM value is f * 2^(4E - 280) for the 24-bit fraction f and the 7-bit
// exponent E. Converting f to float is exact (f < 2^24) and normalises it:
// its bits are the IEEE fraction, and its exponent field only needs 4E - 280
// added. The sum is a normal single exactly when it lies in 0x00800000 ...
// 0x7F7FFFFF (the exponent cannot wrap far enough to re-enter that range);
// anything else, and a zero fraction, gives +0.0. No branches, so that the
// loops vectorise.
template <bool Swapped>
KELVO_VECTOR_LOOP uint32_t ibmToIeee(uint32_t word) {
  uint32_t sign;
  uint32_t exponentBits;  // E in bits 31 ... 25
  uint32_t fraction;
  if (Swapped) {
    sign = word & 0x80000000u;
    exponentBits = (word << 1) & 0xFE000000u;
    fraction = word & 0x00FFFFFFu;
  } else {
    sign = (word << 24) & 0x80000000u;
    exponentBits = (word << 25) & 0xFE000000u;
    fraction = ((word & 0xFF00u) << 8) | ((word >> 8) & 0xFF00u) | (word >> 24);
  }
  uint32_t const bits = __builtin_bit_cast(uint32_t, static_cast<float>(static_cast<int32_t>(fraction)));
  uint32_t const sum = bits + exponentBits - (280u << 23);  // exponent field + 4E - 280
  // Normal: sum + 2^23 in 2^24 ... 2^31 - 1 as a signed word; a zero
  // fraction has bits 0, which the minimum brings below 2^24.
  int32_t const shifted = static_cast<int32_t>(sum + 0x00800000u);
  int32_t const test = shifted < static_cast<int32_t>(bits) ? shifted : static_cast<int32_t>(bits);
  return test > 0x00FFFFFF ? (sign | sum) : 0u;
}

// The word at p in the form ibmToIeee<Swapped> takes.
template <bool Swapped>
KELVO_VECTOR_LOOP uint32_t loadIbm(unsigned char const* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (Swapped) word = __builtin_bswap32(word);
#endif
  return word;
}

template <bool Swapped>
KELVO_VECTOR_LOOP void ibmInPlace(unsigned char* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t const value = ibmToIeee<Swapped>(loadIbm<Swapped>(data + 4 * i));
    std::memcpy(data + 4 * i, &value, 4);
  }
}

template <bool Swapped>
KELVO_VECTOR_LOOP void ibmCopy(unsigned char const* __restrict in, unsigned char* __restrict out, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t const value = ibmToIeee<Swapped>(loadIbm<Swapped>(in + 4 * i));
    std::memcpy(out + 4 * i, &value, 4);
  }
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool genericSwapped = false;
#else
constexpr bool genericSwapped = true;  // the native load is the stored order
#endif

void ibmInPlaceGeneric(unsigned char* data, size_t n) { ibmInPlace<genericSwapped>(data, n); }
void ibmCopyGeneric(unsigned char const* in, unsigned char* out, size_t n) { ibmCopy<genericSwapped>(in, out, n); }

#if defined(__x86_64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The same loops for processors with AVX2: twice the words per instruction
// and a one-instruction byte swap.
KELVO_VECTOR_COPY("avx2") void ibmInPlaceAvx2(unsigned char* data, size_t n) { ibmInPlace<true>(data, n); }
KELVO_VECTOR_COPY("avx2") void ibmCopyAvx2(unsigned char const* in, unsigned char* out, size_t n) {
  ibmCopy<true>(in, out, n);
}

// Copies far larger than the caches: the output goes to memory with
// non-temporal stores, so that its lines are not first read into the cache.
constexpr size_t streamingWords = size_t(1) << 21;  // 8 MiB of output

KELVO_VECTOR_COPY("avx2") void ibmStreamAvx2(unsigned char const* __restrict in, unsigned char* __restrict out,
                                             size_t n) {
  // Words up to the first 32-byte boundary of the output are converted plainly.
  size_t const misalignment = reinterpret_cast<uintptr_t>(out) % 32;
  size_t const head = misalignment == 0 ? 0 : (32 - misalignment) / 4;
  ibmCopy<true>(in, out, head);
  constexpr size_t blockWords = 64;
  size_t i = head;
  for (; i + blockWords <= n; i += blockWords) {
    alignas(32) uint32_t block[blockWords];
    for (size_t j = 0; j < blockWords; ++j) block[j] = ibmToIeee<true>(loadIbm<true>(in + 4 * (i + j)));
    for (size_t j = 0; j < blockWords; j += 8) {
      _mm256_stream_si256(reinterpret_cast<__m256i*>(out + 4 * (i + j)),
                          _mm256_load_si256(reinterpret_cast<__m256i const*>(block + j)));
    }
  }
  _mm_sfence();
  ibmCopy<true>(in + 4 * i, out + 4 * i, n - i);
}

// And for processors with AVX-512 (byte and word forms): twice the words
// again. A conversion from a buffer the caches hold is bound by these
// instructions, not by the memory.
KELVO_VECTOR_COPY("avx512f,avx512bw,prefer-vector-width=512") void ibmInPlaceAvx512(unsigned char* data, size_t n) {
  ibmInPlace<true>(data, n);
}
KELVO_VECTOR_COPY("avx512f,avx512bw,prefer-vector-width=512") void ibmCopyAvx512(unsigned char const* in,
                                                                                unsigned char* out, size_t n) {
  ibmCopy<true>(in, out, n);
}

#endif

// Input and output overlapping without being equal: word by word, in the
// direction in which every input word is read before its bytes are written.
void ibmOverlapping(unsigned char const* in, unsigned char* out, size_t n) {
  auto one = [&](size_t i) {
    uint32_t const value = ibmToIeee<genericSwapped>(loadIbm<genericSwapped>(in + 4 * i));
    std::memcpy(out + 4 * i, &value, 4);
  };
  if (out < in) {
    for (size_t i = 0; i < n; ++i) one(i);
  } else {
    for (size_t i = n; i-- > 0;) one(i);
  }
}

// EBCDIC to ASCII: row = high hexadecimal digit of the EBCDIC byte.
unsigned char const ebcdicToAscii[256] = {
    0x00, 0x01, 0x02, 0x03, 0x9C, 0x09, 0x86, 0x7F, 0x97, 0x8D, 0x8E, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,  // 0x00
    0x10, 0x11, 0x12, 0x13, 0x9D, 0x85, 0x08, 0x87, 0x18, 0x19, 0x92, 0x8F, 0x1C, 0x1D, 0x1E, 0x1F,  // 0x10
    0x80, 0x81, 0x82, 0x83, 0x84, 0x0A, 0x17, 0x1B, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x05, 0x06, 0x07,  // 0x20
    0x90, 0x91, 0x16, 0x93, 0x94, 0x95, 0x96, 0x04, 0x98, 0x99, 0x9A, 0x9B, 0x14, 0x15, 0x9E, 0x1A,  // 0x30
    0x20, 0xA0, 0xA1, 0xA2, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0x5B, 0x2E, 0x3C, 0x28, 0x2B, 0x21,  // 0x40
    0x26, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0x5D, 0x24, 0x2A, 0x29, 0x3B, 0x5E,  // 0x50
    0x2D, 0x2F, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x7C, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,  // 0x60
    0x20, 0x20, 0x20, 0x20, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,  // 0x70
    0x20, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // 0x80
    0x20, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // 0x90
    0x20, 0x7E, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // 0xA0
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // 0xB0
    0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // 0xC0
    0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // 0xD0
    0x5C, 0x9F, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // 0xE0
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x20, 0x20, 0x20, 0x20, 0x20, 0xFF,  // 0xF0
};

// The SEG-D 8015 exponent factors 2^(e - 15), e = 0 ... 15.
struct Exponents8015 {
  float factor[16];
  Exponents8015() {
    for (int e = 0; e < 16; ++e) factor[e] = std::ldexp(1.0f, e - 15);
  }
};

Exponents8015 const& exponents8015() {
  static Exponents8015 const table;
  return table;
}

// One 8015 group of m (1 to 4) samples: its input bytes are all read before
// any output is written.
void convert8015Group(unsigned char const* in, unsigned char* out, int32_t m, float const* exponents,
                      int32_t adjustment) {
  unsigned const exponentBits = (static_cast<unsigned>(in[0]) << 8) | in[1];
  float samples[4];
  for (int32_t j = 0; j < m; ++j) {
    unsigned const e = (exponentBits >> (12 - 4 * j)) & 0xFu;
    int32_t mantissa = static_cast<int16_t>(static_cast<uint16_t>((in[2 + 2 * j] << 8) | in[3 + 2 * j]));
    if (mantissa < 0) {
      // Added in 32 bits and taken again as a signed 16-bit value.
      uint32_t const adjusted = static_cast<uint32_t>(mantissa) + static_cast<uint32_t>(adjustment);
      mantissa = static_cast<int16_t>(static_cast<uint16_t>(adjusted & 0xFFFFu));
    }
    samples[j] = static_cast<float>(mantissa) * exponents[e];
  }
  std::memcpy(out, samples, static_cast<size_t>(m) * 4);
}

}  // namespace

extern "C" {

void FC_ibmtoieee(int32_t count, void const* input, void* output) {
  if (count <= 0) return;
  size_t const n = static_cast<size_t>(count);
  unsigned char const* in = static_cast<unsigned char const*>(input);
  unsigned char* out = static_cast<unsigned char*>(output);
  uintptr_t const inAt = reinterpret_cast<uintptr_t>(in);
  uintptr_t const outAt = reinterpret_cast<uintptr_t>(out);
  bool const apart = outAt + 4 * n <= inAt || inAt + 4 * n <= outAt;
  if (in != out && !apart) {
    ibmOverlapping(in, out, n);
    return;
  }
#if defined(__x86_64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (hUtl::hasAvx2()) {
    // Streaming needs whole words to reach a 32-byte boundary.
    bool const stream = in != out && n >= streamingWords && outAt % 4 == 0;
    if (stream)
      ibmStreamAvx2(in, out, n);
    else if (in == out)
      hUtl::hasAvx512bw() ? ibmInPlaceAvx512(out, n) : ibmInPlaceAvx2(out, n);
    else
      hUtl::hasAvx512bw() ? ibmCopyAvx512(in, out, n) : ibmCopyAvx2(in, out, n);
    return;
  }
#endif
  if (in == out) {
    ibmInPlaceGeneric(out, n);
  } else {
    ibmCopyGeneric(in, out, n);
  }
}

void fc_ibmtoieee_(int32_t* count, void const* input, void* output) { FC_ibmtoieee(*count, input, output); }

void fc_ebctoasc_(int32_t* count, void const* input, void* output) {
  unsigned char const* in = static_cast<unsigned char const*>(input);
  unsigned char* out = static_cast<unsigned char*>(output);
  for (int32_t i = 0; i < *count; ++i) out[i] = ebcdicToAscii[in[i]];
}

void fc_8015toieee_(int32_t* count, void const* input, void* output, int32_t* adjustment) {
  if (*count % 4 != 0) ErFacility::failCall("FC", 1, "8015 samples must be in groups of four.");
  fc8015_ieeel_(count, input, output, exponents8015().factor, adjustment);
}

void fc8015_ieeel_(int32_t* count, void const* input, void* output, float const* exponents, int32_t* adjustment) {
  int32_t const n = *count;
  if (n <= 0) return;
  unsigned char const* in = static_cast<unsigned char const*>(input);
  unsigned char* out = static_cast<unsigned char*>(output);
  // Each group's output (16 bytes) is longer than its input (10 bytes), so
  // the groups are converted from the last to the first: in place, a group's
  // output then covers only input that has been read already.
  size_t const groups = static_cast<size_t>(n / 4);
  int32_t const rest = n % 4;
  if (rest > 0) convert8015Group(in + 10 * groups, out + 16 * groups, rest, exponents, *adjustment);
  for (size_t g = groups; g-- > 0;) convert8015Group(in + 10 * g, out + 16 * g, 4, exponents, *adjustment);
}

void fc_8058toieee_(int32_t* count, void const* input, void* output) {
  unsigned char const* in = static_cast<unsigned char const*>(input);
  unsigned char* out = static_cast<unsigned char*>(output);
  for (int32_t i = 0; i < *count; ++i) {
    uint32_t const word = loadBigEndian(in + 4 * static_cast<size_t>(i));
    std::memcpy(out + 4 * static_cast<size_t>(i), &word, 4);
  }
}

void fc_4bytreverse_(int32_t* count, void const* input, void* output) {
  unsigned char const* in = static_cast<unsigned char const*>(input);
  unsigned char* out = static_cast<unsigned char*>(output);
  for (int32_t i = 0; i < *count; ++i) {
    uint32_t word;
    std::memcpy(&word, in + 4 * static_cast<size_t>(i), 4);
    word = __builtin_bswap32(word);
    std::memcpy(out + 4 * static_cast<size_t>(i), &word, 4);
  }
}

float ds_computescaler_(float const* values, int32_t* count) {
  // Sixteen running maxima and minima side by side, each taking a value only
  // when it is greater (smaller): the same answer as one running pair, NaNs
  // included, in a loop the compiler can vectorise.
  constexpr int32_t lanes = 16;
  float const first = values[0];
  float high[lanes];
  float low[lanes];
  for (int32_t j = 0; j < lanes; ++j) high[j] = low[j] = first;
  int32_t const n = *count;
  int32_t i = 1;
  for (; i + lanes <= n; i += lanes) {
    for (int32_t j = 0; j < lanes; ++j) {
      float const v = values[i + j];
      high[j] = v > high[j] ? v : high[j];
      low[j] = v < low[j] ? v : low[j];
    }
  }
  float maximum = first;
  float minimum = first;
  for (int32_t j = 0; j < lanes; ++j) {
    if (high[j] > maximum) maximum = high[j];
    if (low[j] < minimum) minimum = low[j];
  }
  for (; i < n; ++i) {
    if (values[i] > maximum) maximum = values[i];
    if (values[i] < minimum) minimum = values[i];
  }
  float const magnitude = maximum > -minimum ? maximum : -minimum;
  if (magnitude == 0.0f) return 1.0f;
  if (magnitude <= 1.0e-30f) return 3.2766e34f;
  return 32766.0f / magnitude;
}
}
