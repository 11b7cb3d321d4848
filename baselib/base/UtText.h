#ifndef BASELIB_BASE_UTTEXT_H
#define BASELIB_BASE_UTTEXT_H

#include <cstdint>

// Texts of the utility library in their two forms: fields, fixed-length
// texts padded with blanks whose length travels with them, and terminated
// texts ending with a NUL. Conversions between the two, limits and words of
// fields, case, tab expansion, glob matching and the order of workspace
// texts. Positions are counted from 1; a finder's 0 means "none".
//
// The lower-case routines take every argument by reference, with the
// lengths of their fields last (Fortran's hidden lengths); the upper-case
// routines take values and terminated texts. A logical result is -1 for true
// and 0 for false. No routine here reports errors.
extern "C" {

// Last non-blank position; 1 when the field is blank or empty.
int32_t ut_ltext_(char const* field, int32_t length);
// First non-blank position; 1 when the field is blank or empty.
int32_t ut_ljust_(char const* field, int32_t length);
// First and last non-blank positions; both 0 when the field is blank or empty.
void ut_strlimits_(char const* field, int32_t* first, int32_t* last, int32_t length);
// The first blank-delimited word: its first position and the position before
// the next blank (or the field's last); both 0 when the field is blank or empty.
void ut_strword_(char const* field, int32_t* start, int32_t* end, int32_t length);
// The same with the delimiter's first character in place of the blank.
void ut_strtok_(char const* field, char const* delimiter, int32_t* start, int32_t* end, int32_t length,
                int32_t delimiterLength);

// Letters A-Z to a-z (a-z to A-Z) over the whole field; other bytes stay.
void ut_lower_(char* field, int32_t length);
void ut_up_(char* field, int32_t length);
// The same over a terminated text.
void UT_lower(char* text);
void UT_up(char* text);

// Turns the trailing blanks among the first n characters of the text (n = 0:
// the whole text; n is cut to the text's length) into NULs.
void UT_trunc(char* text, int32_t n);
// A copy of the first n characters without trailing blanks, from the process
// allocator (give it back with free); n below 1 gives an empty text.
char* UT_nullt(char const* field, int32_t n);
// A copy of n characters in a workspace block of (n + 4) / 4 words (give it
// back with UT_free), stopping early at a NUL in the source; trailing blanks
// are removed when trim is not 0.
char* UT_strdup(char const* field, int32_t n, int32_t trim);
// Copies the text into the field of n characters, cut or blank-padded;
// nothing happens for a null address or a negative n.
void UT_strfort(char const* text, char* field, int32_t n);

// Copies min(m, n) bytes of the area of m bytes into the field of n
// characters and blank-pads the rest of the field.
void UT_getstr(char* field, void const* area, int32_t m, int32_t n);
void ut_getstr_(char* field, void const* area, int32_t* m, int32_t fieldLength);
// Copies min(m, n) characters of the field of n into the area of m bytes and
// blank-pads the rest of the area.
void UT_putstr(void* area, char const* field, int32_t m, int32_t n);
void ut_putstr_(void* area, char const* field, int32_t* m, int32_t fieldLength);

// Expands the tabs of the field in place, stops at columns 9, 17, 25, ...;
// text pushed past the field's end is lost.
void ut_reptab_(char* field, int32_t length);

// Rewrites every text of the text array in element k of structure id with
// each "#" turned into a blank (texts read at most 128 characters, stored
// without trailing blanks); the array keeps its order and its entries.
void ut_format_(int32_t* id, int32_t* k);
void UT_format(int32_t id, int32_t k);

// Glob match of the whole text against the whole pattern: "?" one character,
// "*" any run, "[...]" a class ("^" first negates, "a-z" a range of byte
// values compared as signed bytes, "]" first closes an empty class); every
// other character matches itself. -1 for a match, else 0.
int32_t UT_match(char const* text, char const* pattern);
// The same for fields, without their trailing blanks.
int32_t ut_match_(char const* text, char const* pattern, int32_t textLength, int32_t patternLength);

// Order of two texts of the 64-bit workspace, each a 64-bit length at its
// index followed by its characters: the sign of the first difference (as
// unsigned bytes, a NUL ending the comparison) of the common length, else -1,
// 0 or 1 as a is shorter, as long or longer than b. The middle argument is
// not used.
int32_t S8_textcmp(int64_t a, int64_t ignored, int64_t b);
}

#endif
