#ifndef BASELIB_BASE_UTBITS_H
#define BASELIB_BASE_UTBITS_H

#include <cstdint>

// Bits, bytes and byte order of the utility library: bit tests and masks on
// 32-bit words, bit arrays, byte-order reversal, byte and word copies,
// comparison and clearing, the machine's byte order, IEEE conversion and
// random numbers. The lower-case routines take every argument by reference;
// the upper-case forms pass values. A logical result is -1 for true, 0 for false.
//
// Bit n of a bit array lies in 32-bit word n / 32 at position n % 32 counted
// from the most significant bit (bit 0 is the highest bit of the first word).
extern "C" {

int32_t ut_andbits_(int32_t* word, int32_t* mask);
int32_t UT_andbits(int32_t word, int32_t mask);
int32_t ut_setbits_(int32_t* word, int32_t* mask);
int32_t ut_clrbits_(int32_t* word, int32_t* mask);
// True when any (no) bit of the mask is set in the word.
int32_t ut_bitsset_(int32_t* word, int32_t* mask);
int32_t ut_bitsclr_(int32_t* word, int32_t* mask);
// True when bit n of the bit array is set; a negative n fails the call.
int32_t ut_bitno_(int32_t* bits, int32_t* n);
int32_t UT_bitno(int32_t* bits, int32_t n);
// Number of set bits.
int32_t ut_bitscnt_(int32_t* word);

// In-place byte-order reversal of n items; a negative n fails the call.
void ut_byteswapi_(void* array, int32_t* n);    // 32-bit words: 3 2 1 0
void UT_byteswapi(void* array, int32_t n);
void ut_byteswapd_(void* array, int32_t* n);    // 64-bit items: 7 6 5 4 3 2 1 0
void UT_byteswapd(void* array, int32_t n);
void ut_byteswapi16_(void* array, int32_t* n);  // 16-bit values: 1 0
void UT_byteswapi16(void* array, int32_t n);
void ut_byteswapf_(void* array, int32_t* n);    // 32-bit words, 16-bit halves swapped inside: 1 0 3 2
void UT_byteswapf(void* array, int32_t n);

// True on a little-endian machine.
int32_t UT_islitend();
int32_t ut_islitend_();

// Word-by-word conversion of n 32-bit reals between IEEE and the native
// format (through the system-dependent conversion routines); n <= 0 does nothing.
void ut_ieee2ntv_(void* array, int32_t* n);
void UT_ieee2ntv(void* array, int32_t n);
void ut_ntv2ieee_(void* array, int32_t* n);
void UT_ntv2ieee(void* array, int32_t n);

// Copies of n bytes (words); counts <= 0 copy nothing.
void UT_bcopy(void const* source, void* destination, int32_t n);
void ut_bcopy_(void const* source, void* destination, int32_t* n);
// n bytes from source + sourceOffset to destination + destinationOffset (byte offsets from 0).
void ut_bocopy_(void const* source, int32_t* sourceOffset, void* destination, int32_t* destinationOffset,
                int32_t* n);
void ut_wcopy_(void const* source, void* destination, int32_t* n);

// Compares n bytes as unsigned values: -1, 0 or 1 by the first difference.
int32_t ut_bcmp_(void const* a, void const* b, int32_t* n);

// Clear n words; ut_bzero_ clears n bytes.
void UT_zero(void* area, int32_t n);
void ut_zero_(void* area, int32_t* n);
void ut_bzero_(void* area, int32_t* n);

// Fills n reals with low + r * (high - low), r uniform in [0, 1), from a
// generator started from the seed (the process id when the seed is 0).
void ut_rand_(float* low, float* high, int32_t* seed, int32_t* n, float* array);
}

#endif
