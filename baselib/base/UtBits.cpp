/*
 * Implements the bit, byte-order, copy, compare, clear and random routines declared in the header.
 * Where a routine has both a lower-case and an upper-case form, one forwards to the other, passing
 * the address of a by-value parameter or dereferencing a pointer. Logical results go through
 * logical(), so true is -1 and false is 0. All byte swaps share reverseItems, which checks the
 * count and then walks the array item by item. The IEEE conversions share convertWords, which
 * hands each 32-bit word to a conversion routine.
 */
#include "baselib/base/UtBits.h"

#include <unistd.h>

#include <cstring>
#include <random>
#include <utility>

#include "baselib/base/ErFacility.h"
#include "baselib/base/Osd.h"

namespace {

constexpr int32_t logicalTrue = -1;
constexpr int32_t logicalFalse = 0;

// True becomes -1, with every bit set, and false becomes 0; every test routine here returns
// through this.
int32_t logical(bool value) { return value ? logicalTrue : logicalFalse; }

// Reverses the bytes of n items of itemSize bytes in place; with halves set,
// the bytes of each 16-bit half of a 32-bit word are swapped instead.
void reverseItems(char const* module, void* array, int32_t n, size_t itemSize, bool halves) {
  // A negative count fails under the routine name the caller passes, such as "UT_byteswapi", which
  // is the same for both forms. The loop that follows then runs no pass.
  if (n < 0) ErFacility::failCall(module, 5, "Negative count.");
  unsigned char* bytes = static_cast<unsigned char*>(array);
  for (int32_t i = 0; i < n; ++i) {
    // Item i starts at byte i * itemSize. The product is taken in size_t so that it is not limited
    // to the int range.
    unsigned char* item = bytes + static_cast<size_t>(i) * itemSize;
    // With halves set, the item is treated as 4 bytes whatever itemSize says, so 1 2 3 4 becomes 2
    // 1 4 3.
    if (halves) {
      std::swap(item[0], item[1]);
      std::swap(item[2], item[3]);
    } else {
      // Two indices move toward each other. For itemSize 4 this swaps bytes 0 and 3, then 1 and 2,
      // giving 4 3 2 1. For itemSize 2 it swaps the one pair.
      for (size_t a = 0, b = itemSize - 1; a < b; ++a, --b) std::swap(item[a], item[b]);
    }
  }
}

void convertWords(void* array, int32_t n, void (*convert)(int32_t*)) {
  unsigned char* bytes = static_cast<unsigned char*>(array);
  for (int32_t i = 0; i < n; ++i) {
    int32_t word;
    // Each word goes through a local copy, so the array needs no 4-byte alignment and the
    // converter gets an int32_t. When n is 0 or less, no word is touched.
    std::memcpy(&word, bytes + 4 * static_cast<size_t>(i), 4);
    convert(&word);
    std::memcpy(bytes + 4 * static_cast<size_t>(i), &word, 4);
  }
}

}  // namespace

extern "C" {

int32_t ut_andbits_(int32_t* word, int32_t* mask) { return *word & *mask; }
int32_t UT_andbits(int32_t word, int32_t mask) { return ut_andbits_(&word, &mask); }
int32_t ut_setbits_(int32_t* word, int32_t* mask) { return *word | *mask; }
int32_t ut_clrbits_(int32_t* word, int32_t* mask) { return *word & ~*mask; }
int32_t ut_bitsset_(int32_t* word, int32_t* mask) { return logical((*word & *mask) != 0); }
int32_t ut_bitsclr_(int32_t* word, int32_t* mask) { return logical((*word & *mask) == 0); }

int32_t ut_bitno_(int32_t* bits, int32_t* n) {
  if (*n < 0) ErFacility::failCall("UT_bitno", 5, "Negative bit number %d.", *n);
  // Word n / 32 holds the bit, counted from its top. For n = 33 that is word 1, shifted right by
  // 31 - 1 = 30, which is mask 0x40000000. The shift works on an unsigned copy, so the sign bit
  // comes down as a plain 1.
  uint32_t word = static_cast<uint32_t>(bits[*n / 32]);
  return logical((word >> (31 - *n % 32)) & 1u);
}

int32_t UT_bitno(int32_t* bits, int32_t n) { return ut_bitno_(bits, &n); }

// The count works on the unsigned value, so the sign bit counts like any other: -1 gives 32.
int32_t ut_bitscnt_(int32_t* word) { return __builtin_popcount(static_cast<uint32_t>(*word)); }

void ut_byteswapi_(void* array, int32_t* n) { reverseItems("UT_byteswapi", array, *n, 4, false); }
void UT_byteswapi(void* array, int32_t n) { ut_byteswapi_(array, &n); }
void ut_byteswapd_(void* array, int32_t* n) { reverseItems("UT_byteswapd", array, *n, 8, false); }
void UT_byteswapd(void* array, int32_t n) { ut_byteswapd_(array, &n); }
void ut_byteswapi16_(void* array, int32_t* n) { reverseItems("UT_byteswapi16", array, *n, 2, false); }
void UT_byteswapi16(void* array, int32_t n) { ut_byteswapi16_(array, &n); }
void ut_byteswapf_(void* array, int32_t* n) { reverseItems("UT_byteswapf", array, *n, 4, true); }
void UT_byteswapf(void* array, int32_t n) { ut_byteswapf_(array, &n); }

int32_t UT_islitend() {
  uint32_t const one = 1;
  unsigned char first;
  // The first byte in memory of the value 1 is 1 only when the least significant byte is stored
  // first.
  std::memcpy(&first, &one, 1);
  return logical(first == 1);
}

int32_t ut_islitend_() { return UT_islitend(); }

void ut_ieee2ntv_(void* array, int32_t* n) { convertWords(array, *n, ircvtr_); }
void UT_ieee2ntv(void* array, int32_t n) { ut_ieee2ntv_(array, &n); }
void ut_ntv2ieee_(void* array, int32_t* n) { convertWords(array, *n, rcvtir_); }
void UT_ntv2ieee(void* array, int32_t n) { ut_ntv2ieee_(array, &n); }

void UT_bcopy(void const* source, void* destination, int32_t n) {
  // memmove lets source and destination overlap, and zero or negative n copies nothing.
  if (n > 0) std::memmove(destination, source, static_cast<size_t>(n));
}

void ut_bcopy_(void const* source, void* destination, int32_t* n) { UT_bcopy(source, destination, *n); }

void ut_bocopy_(void const* source, int32_t* sourceOffset, void* destination, int32_t* destinationOffset,
                int32_t* n) {
  // Both offsets are in bytes and are added to their base before the copy.
  UT_bcopy(static_cast<char const*>(source) + *sourceOffset, static_cast<char*>(destination) + *destinationOffset,
           *n);
}

// Overlapping runs are allowed: queue routines move slots within one area.
void ut_wcopy_(void const* source, void* destination, int32_t* n) {
  // The count is in 4-byte words, so n = 3 moves 12 bytes.
  if (*n > 0) std::memmove(destination, source, 4 * static_cast<size_t>(*n));
}

int32_t ut_bcmp_(void const* a, void const* b, int32_t* n) {
  if (*n <= 0) return 0;
  int c = std::memcmp(a, b, static_cast<size_t>(*n));  // compares as unsigned char
  // memcmp only promises the sign of its result, so the result is folded to -1, 0 or 1.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void UT_zero(void* area, int32_t n) {
  // n counts 4-byte words, so n = 2 clears 8 bytes; ut_bzero_ counts bytes instead.
  if (n > 0) std::memset(area, 0, 4 * static_cast<size_t>(n));
}

void ut_zero_(void* area, int32_t* n) { UT_zero(area, *n); }

void ut_bzero_(void* area, int32_t* n) {
  if (*n > 0) std::memset(area, 0, static_cast<size_t>(*n));
}

void ut_rand_(float* low, float* high, int32_t* seed, int32_t* n, float* array) {
  // A seed of 0 takes the process id, so unseeded calls in different processes differ. Any other
  // seed repeats its sequence, and the seed argument is left unchanged.
  uint32_t start = *seed != 0 ? static_cast<uint32_t>(*seed) : static_cast<uint32_t>(getpid());
  std::mt19937 generator(start);
  float const lo = *low;
  float const span = *high - *low;
  for (int32_t i = 0; i < *n; ++i) {
    // 24 random bits make a float in [0, 1) exactly.
    float r = static_cast<float>(generator() >> 8) * (1.0f / 16777216.0f);
    // With low -2, high 3 and r 0.5, the value is -2 + 0.5 * 5 = 0.5. When n is 0 or less, nothing
    // is written.
    array[i] = lo + r * span;
  }
}
}
