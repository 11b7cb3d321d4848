#ifndef BASELIB_BASE_FCCONVERT_H
#define BASELIB_BASE_FCCONVERT_H

#include <cstdint>

// Format conversions: foreign sample and text encodings into native ones.
// IBM System/360 single-precision floats into IEEE singles, EBCDIC text into
// ASCII, SEG-D sample formats 8015 (20-bit binary) and 8058 (big-endian IEEE)
// into native reals, and the byte reversal of 4-byte words; and the scaler
// that packs an array of reals into 16-bit integers.
//
// Inputs are byte buffers in the foreign order and need no alignment; every
// conversion may be done in place (output equal to input). Counts are numbers
// of items; a count of 0 or less converts nothing. The lower-case routines
// take every argument by reference.
extern "C" {

// IBM single precision to native IEEE single precision. Each input word is
// read as 4 bytes in big-endian order (sign and 7-bit exponent of base 16,
// then a 24-bit fraction). A word with exponent 0 or fraction 0 gives 0.0; a
// word whose value is below the smallest normal IEEE single or above the
// largest gives 0.0 as well (no denormals, no infinities). Unnormalised
// fractions are normalised, so every other word converts exactly.
// The blocked trace files' sample coding has a second IBM conversion
// (yibm2i3e_, stores/trace/Yconvert.h) with that coding's own rules: native
// words in, the largest magnitudes give 0x7FFFFFFF with the sign, and an
// unnormalised fraction is read as if it were normalised. The two stay apart
// because the readers of each kind of file rely on its own rule; this one
// never hands out an infinity or a not-a-number.
void FC_ibmtoieee(int32_t count, void const* input, void* output);
void fc_ibmtoieee_(int32_t* count, void const* input, void* output);

// EBCDIC to ASCII, one byte for one byte.
void fc_ebctoasc_(int32_t* count, void const* input, void* output);

// SEG-D 8015: groups of 4 samples in 10 bytes (two bytes of 4-bit exponents,
// then four 16-bit big-endian mantissas); a sample is its mantissa times
// 2^(exponent - 15). A negative mantissa has the adjustment added and is
// taken again as a signed 16-bit value. The count must be a multiple of 4,
// else the call fails (module "FC").
void fc_8015toieee_(int32_t* count, void const* input, void* output, int32_t* adjustment);
// The conversion itself with the caller's table of 16 exponent factors, for
// any count: a last group of 1 to 3 samples has its two exponent bytes
// followed by its mantissas.
void fc8015_ieeel_(int32_t* count, void const* input, void* output, float const* exponents, int32_t* adjustment);

// SEG-D 8058: big-endian IEEE singles to native ones.
void fc_8058toieee_(int32_t* count, void const* input, void* output);
// Reverses the 4 bytes of each of count words.
void fc_4bytreverse_(int32_t* count, void const* input, void* output);

// The factor that maps the largest magnitude of count reals to 32766: 1.0
// when every value is 0, 3.2766E34 when the largest magnitude is at most
// 1.0E-30, else 32766 / magnitude. The first value is read even for a count
// below 1.
float ds_computescaler_(float const* values, int32_t* count);
}

#endif
