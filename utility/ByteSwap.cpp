/*
 * Reverses the byte order of 2-, 4- and 8-byte elements, in place or from one buffer to another,
 * behind the hUtl::swapBytes overloads. Each entry picks an unsigned integer type of the element's
 * width and hands the bytes to one of two loops, which move each element through memcpy and
 * reverse it with a compiler builtin. On x86-64 with a GCC-compatible compiler the loops are also
 * built for AVX2 and chosen at run time; elsewhere the plain loops run. Any other element size is
 * fatal.
 */
#include "utility/ByteSwap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "utility/CpuFeatures.h"
#include "utility/Message.h"

namespace {

// One overload per width lets the templates below reach the matching builtin through U.
KELVO_VECTOR_LOOP std::uint16_t reversed(std::uint16_t v) { return __builtin_bswap16(v); }
KELVO_VECTOR_LOOP std::uint32_t reversed(std::uint32_t v) { return __builtin_bswap32(v); }
KELVO_VECTOR_LOOP std::uint64_t reversed(std::uint64_t v) { return __builtin_bswap64(v); }

// Elements are moved through memcpy, which the compiler turns into single
// (vectorisable) loads and stores that need no alignment.

// n elements of type U reversed in place.
template <class U>
KELVO_VECTOR_LOOP void swapInPlace(unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    U v;
    std::memcpy(&v, p + i * sizeof(U), sizeof(U));
    v = reversed(v);
    std::memcpy(p + i * sizeof(U), &v, sizeof(U));
  }
}

// n elements of type U reversed from s to d (distinct buffers).
template <class U>
KELVO_VECTOR_LOOP void swapCopy(unsigned char const* s, unsigned char* d, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    U v;
    std::memcpy(&v, s + i * sizeof(U), sizeof(U));
    v = reversed(v);
    std::memcpy(d + i * sizeof(U), &v, sizeof(U));
  }
}

// Element sizes other than 2, 4 and 8 end here, reported through Message::fatal with the size.
[[noreturn]] void badSize(int size) {
  Message::fatal("ByteSwap::swapBytes()", 0, "Invalid datatype, datasize =%d.", size);
}

// The compiler vectorises both loops: on a processor with AVX2 the wider
// forms are taken (asked once), which reverse a long array about twice as
// fast in place and several times as fast in a copy (the copy's byte swap
// is not vectorised without them).
#if defined(__x86_64__) && defined(__GNUC__)
template <class U>
KELVO_VECTOR_COPY("avx2") void swapInPlaceAvx2(unsigned char* p, std::size_t n) {
  swapInPlace<U>(p, n);
}

template <class U>
KELVO_VECTOR_COPY("avx2") void swapCopyAvx2(unsigned char const* s, unsigned char* d, std::size_t n) {
  swapCopy<U>(s, d, n);
}

template <class U>
void swapInPlaceFast(unsigned char* p, std::size_t n) {
  if (hUtl::hasAvx2())
    swapInPlaceAvx2<U>(p, n);
  else
    swapInPlace<U>(p, n);
}

template <class U>
void swapCopyFast(unsigned char const* s, unsigned char* d, std::size_t n) {
  if (hUtl::hasAvx2())
    swapCopyAvx2<U>(s, d, n);
  else
    swapCopy<U>(s, d, n);
}
#else
template <class U>
void swapInPlaceFast(unsigned char* p, std::size_t n) {
  swapInPlace<U>(p, n);
}

template <class U>
void swapCopyFast(unsigned char const* s, unsigned char* d, std::size_t n) {
  swapCopy<U>(s, d, n);
}
#endif

// Strides are byte distances between group starts, not element counts.
template <class U>
void swapGroups(unsigned char const* s, std::ptrdiff_t srcStride, unsigned char* d, std::ptrdiff_t dstStride,
                std::size_t nPerGroup, std::size_t nGroups) {
  std::ptrdiff_t const groupBytes = std::ptrdiff_t(nPerGroup * sizeof(U));
  // The same buffer with the same stride means the groups are reversed in place; any other pairing
  // is handled as a copy between distinct buffers.
  if (s == d && srcStride == dstStride) {
    // When the stride equals the group's byte length the groups touch, so one run covers them all:
    // 3 four-byte elements per group, stride 12 and 5 groups make one run of 15 elements, while
    // stride 16 leaves gaps and goes group by group.
    if (srcStride == groupBytes) return swapInPlaceFast<U>(d, nPerGroup * nGroups);
    for (std::size_t g = 0; g < nGroups; ++g, d += dstStride) swapInPlaceFast<U>(d, nPerGroup);
    return;
  }
  // A copy runs as one span only when neither stride leaves a gap.
  if (srcStride == groupBytes && dstStride == groupBytes) return swapCopyFast<U>(s, d, nPerGroup * nGroups);
  for (std::size_t g = 0; g < nGroups; ++g, s += srcStride, d += dstStride) swapCopyFast<U>(s, d, nPerGroup);
}

template <class U>
void swapArray(void* data, int n) {
  // A zero or negative count leaves the data untouched.
  if (n > 0) swapInPlaceFast<U>(static_cast<unsigned char*>(data), std::size_t(n));
}

template <class T>
void swapValue(T& value) {
  // Only 4- and 8-byte types compile here, matching int, long and long long.
  static_assert(sizeof(T) == 4 || sizeof(T) == 8, "4- or 8-byte values only");
  using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
  // A single value goes through the plain loop, without the AVX2 check.
  swapInPlace<U>(reinterpret_cast<unsigned char*>(&value), 1);
}

}  // namespace

namespace hUtl {

void swapBytes(short* data, int n) { swapArray<std::uint16_t>(data, n); }
void swapBytes(unsigned short* data, int n) { swapArray<std::uint16_t>(data, n); }
void swapBytes(int* data, int n) { swapArray<std::uint32_t>(data, n); }
void swapBytes(unsigned int* data, int n) { swapArray<std::uint32_t>(data, n); }
void swapBytes(float* data, int n) { swapArray<std::uint32_t>(data, n); }
void swapBytes(long* data, int n) { swapArray<std::uint64_t>(data, n); }
void swapBytes(unsigned long* data, int n) { swapArray<std::uint64_t>(data, n); }
void swapBytes(long long* data, int n) { swapArray<std::uint64_t>(data, n); }
void swapBytes(unsigned long long* data, int n) { swapArray<std::uint64_t>(data, n); }
void swapBytes(double* data, int n) { swapArray<std::uint64_t>(data, n); }

void swapBytes(int& value) { swapValue(value); }
void swapBytes(long& value) { swapValue(value); }
void swapBytes(long long& value) { swapValue(value); }

void swapBytes(void* data, int n, int size) {
  // A count of zero or less returns before the size is checked, so a bad size is fatal only when
  // there are elements to swap.
  if (n <= 0) return;
  switch (size) {
    case 2: return swapArray<std::uint16_t>(data, n);
    case 4: return swapArray<std::uint32_t>(data, n);
    case 8: return swapArray<std::uint64_t>(data, n);
    default: badSize(size);
  }
}

void swapBytes(void const* src, int nPerGroup, int srcStride, unsigned int nGroups, int size, void* dst,
               int dstStride) {
  // Empty groups or no groups return early, again before the size check; nPerGroup is positive
  // from here, so its conversion to size_t keeps its value.
  if (nPerGroup <= 0 || nGroups == 0) return;
  auto const* s = static_cast<unsigned char const*>(src);
  auto* d = static_cast<unsigned char*>(dst);
  std::size_t const perGroup = std::size_t(nPerGroup);
  switch (size) {
    case 2: return swapGroups<std::uint16_t>(s, srcStride, d, dstStride, perGroup, nGroups);
    case 4: return swapGroups<std::uint32_t>(s, srcStride, d, dstStride, perGroup, nGroups);
    case 8: return swapGroups<std::uint64_t>(s, srcStride, d, dstStride, perGroup, nGroups);
    default: badSize(size);
  }
}

}  // namespace hUtl
