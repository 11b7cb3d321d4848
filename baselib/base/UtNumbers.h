#ifndef BASELIB_BASE_UTNUMBERS_H
#define BASELIB_BASE_UTNUMBERS_H

#include <cstdint>

// Numbers to fields and back, for the utility library. Text is read from the
// field without its trailing blanks; numbers are written into a field of n
// characters without a NUL unless stated, and a number whose text is longer
// than the field fills it with "*". Reading stops at the first character
// that does not belong to the number and uses what came before; a field
// without a number reads 0. Texts are those of the "C" locale whatever the
// process's locale. The lower-case routines take every argument by
// reference, with the field's length last.
extern "C" {

// Decimal integer: leading blanks and a sign accepted; values beyond the
// 32-bit range are held at its ends.
void UT_atoi(char const* field, int32_t* value, int32_t n);
void ut_atoi_(char const* field, int32_t* value, int32_t fieldLength);
// Decimal or exponent notation, rounded to single (double) precision.
void UT_atof(char const* field, float* value, int32_t n);
void ut_atof_(char const* field, float* value, int32_t fieldLength);
void UT_atod(char const* field, double* value, int32_t n);
void ut_atod_(char const* field, double* value, int32_t fieldLength);

// Right-justified decimal in n columns.
void UT_itoa(int32_t value, char* field, int32_t n);
void ut_itoa_(int32_t* value, char* field, int32_t fieldLength);
// Left-justified decimal in n columns followed by a NUL (n + 1 bytes).
void UT_litoa(int32_t value, char* field, int32_t n);
// Left-justified in the first n - 1 columns, the last column blank.
void ut_litoa_(int32_t* value, char* field, int32_t fieldLength);
// Right-justified in general format with 7 (15) significant digits: fixed
// or exponent notation with a capital E, trailing zeros dropped.
void UT_ftoa(float value, char* field, int32_t n);
void ut_ftoa_(float* value, char* field, int32_t fieldLength);
void UT_dtoa(double value, char* field, int32_t n);
void ut_dtoa_(double* value, char* field, int32_t fieldLength);

// The byte's value as a signed integer (-128 ... 127).
int32_t UT_ltoi(int8_t byte);
int32_t ut_ltoi_(int8_t const* byte);
}

#endif
