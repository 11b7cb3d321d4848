#ifndef STORES_TRACE_YCONVERT_H
#define STORES_TRACE_YCONVERT_H

#include <cstdint>

// The sample codings of the blocked trace files: whole arrays of samples
// turned into 32-bit floats and back. IBM System/360 hexadecimal floats,
// 16-bit integers, 16-bit binary-gain words, the 8-bit quaternary-exponent
// (SEG-D 8022) and hexadecimal-exponent (SEG-D 8042) floats and 8-bit
// offset integers, the integer codings with a power-of-two scale exponent e:
// decoding multiplies by 2^-e, encoding multiplies the float by 2^-e before
// coding (e = 0: no scaling).
//
// Every argument is passed by reference (the callers pass all of them so).
// Words are native 32-bit words: the trace-file engine has brought a block
// into the processor's byte order before it decodes. Packed 8-bit samples
// are bit-addressed from the most significant bit of word 0 (sample k in
// bits 31-24 of word k / 4 for k % 4 = 0, bits 23-16 for 1 and so on). A
// count of 0 or less leaves the output untouched; inputs and outputs never
// overlap; nothing allocates memory. Status words are set to 0.
//
//   int32_t n = 1000, e = -header[12];
//   yibm2i3e_(record + 64, samples, &n);          // format 3 into floats
//   yi162flt_(&status, units, samples, &n, &e);   // format 1, scaled
//
// The IBM conversions here are not the base library's (FC_ibmtoieee,
// baselib/base/FcConvert.h, which the SEG-Y stores use): that one reads
// big-endian bytes, normalises unnormalised fractions exactly and gives
// +0.0 for every magnitude outside the IEEE range. These work on native words
// and keep the trace files' own coding rules (see yibm2i3e_): the largest
// magnitudes give 0x7FFFFFFF with the sign, tiny ones +0.0, and an
// unnormalised fraction is read as if it were normalised. The two stay apart
// because the readers of each kind of file rely on its own rule.
extern "C" {

// IBM to IEEE; the third argument is not used.
void yibm2flt_(int32_t const* input, float* output, int32_t const* unused, int32_t const* count);
// IBM to IEEE: in range exactly; |IBM| > 0x611FFFFF gives 0x7FFFFFFF with
// the sign, |IBM| < 0x21200000 gives +0.0 (both zeros included), and the
// magnitudes 0x61100000 to 0x611FFFFF give patterns with an all-ones
// exponent (infinities and not-a-numbers), as the coding's tables do.
void yibm2i3e_(int32_t const* input, float* output, int32_t const* count);
// IEEE to IBM; the third argument is not used.
void yflt2ibm_(float const* input, int32_t* output, int32_t const* unused, int32_t const* count);
// IEEE to IBM, truncating the fraction bits the hexadecimal normalisation
// drops; both zeros give 0.
void yi3e2ibm_(float const* input, int32_t* output, int32_t const* count);

// 16-bit two's-complement units to floats, times 2^-e.
void yi162flt_(int32_t* status, int16_t const* input, float* output, int32_t const* count, int32_t const* e);
// Floats times 2^-e, truncated toward zero and saturated to the 32-bit
// range (NaN gives 0), then their low 16 bits.
void yflt2i16_(int32_t* status, float const* input, int16_t* output, int32_t const* count, int32_t const* e);
// Binary-gain units (12-bit mantissa m in bits 15-4, gain code c in bits
// 3-0, value m * 2^(15 - c)) to floats, times 2^-e.
void ybgn2flt_(int32_t* status, int16_t const* input, float* output, int32_t const* count, int32_t const* e);
// Floats (every stride-th, starting with the first) times 2^-e to
// binary-gain units; magnitudes of 2^26 and beyond give the largest,
// mantissa +-2047 at gain code 0.
void yflt2bgn_(float const* input, int16_t* output, int32_t const* stride, int32_t const* count, int32_t const* e);

// Quaternary-exponent bytes (sign bit 7, exponent x in bits 6-4, one's
// complement mantissa m in bits 3-0, value m / 16 * 4^x) to floats, times 2^-e.
void yq82fltu_(int32_t const* count, int32_t const* input, float* output, int32_t const* e);
// Floats times 2^-e, clipped to +-15360 and rounded (halves away from zero),
// to quaternary-exponent bytes written from the start bit on (the caller's
// start position is left as it is).
void yflt2q8u_(int32_t const* count, float const* input, int32_t const* startBit, int32_t* output, int32_t const* e);
// Hexadecimal-exponent bytes (sign bit 7, exponent x in bits 6-5, mantissa
// m in bits 4-0, value m / 32 * 16^x) to floats, times 2^-e.
void yh82fltu_(int32_t const* count, int32_t const* input, float* output, int32_t const* e);
// As yflt2q8u_ for hexadecimal-exponent bytes, clipped to +-3965.
void yflt2h8u_(int32_t const* count, float const* input, int32_t const* startBit, int32_t* output, int32_t const* e);
// Offset bytes to floats 0 to 255 (no offset removed).
void yi82fltu_(int32_t const* count, int32_t const* input, float* output);
// Floats plus 127, truncated and clipped to 0 to 255, one byte a sample in
// sample order; the third argument is not used.
void yflt2i8u_(int32_t const* count, float const* input, int32_t const* unused, uint8_t* output);

// Writes the low width bits (1 to 32; other widths write nothing) of value
// at bit position bit of the packed words, splitting a field that crosses
// a word boundary, and adds width to bit. With flag 1 the value is first
// passed through a float. The flag is 0 on return.
void yupdbufu_(int32_t const* width, int32_t* packed, int32_t* bit, int32_t const* value, int32_t* flag);
// 32 minus (1 + the highest set bit among bits 0 to 30); 32 for none. Bit
// 31 is not looked at.
int32_t yleadz_(int32_t const* word);
// Each integer to the nearest float.
void yimove_(int32_t const* input, float* output, int32_t const* count);
}

#endif
