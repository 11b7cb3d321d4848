#ifndef BASELIB_COMM_OC_OCLABEL_H
#define BASELIB_COMM_OC_OCLABEL_H

// The parser of a label line: the operator daemon writes one line a tape
// into its label file, twelve blank-separated fields (five texts, an
// integer, two texts, an integer, two texts, an integer). Every field is
// read with a bounded width, so a line from the file can never write past
// the caller's fields.
//
//   char f1[129], f2[129], f3[13], f4[13], f5[21], f7[129], f8[129], f10[129], f11[129];
//   int32_t f6, f9, f12;
//   int32_t n = OC_getlabel2(line, f1, f2, f3, f4, f5, &f6, f7, f8, &f9, f10, f11, &f12);

#include <cstdint>

// The widest text a field takes, apart from the third and fourth (12
// characters) and the fifth (20); a value entry's other text outputs must
// hold this many characters and the terminator.
constexpr int32_t ocLabelTextWidth = 128;

extern "C" {

// Parses line into the twelve fields in order (texts NUL-terminated); the
// twelfth is set to 0 first. Fields the line does not hold are left as they
// were. Returns the number of fields read.
int32_t OC_getlabel2(char const* line, char* f1, char* f2, char* f3, char* f4, char* f5, int32_t* f6, char* f7,
                     char* f8, int32_t* f9, char* f10, char* f11, int32_t* f12);

// OC_getlabel2 without the twelfth field (eleven fields at most).
int32_t OC_getlabel(char const* line, char* f1, char* f2, char* f3, char* f4, char* f5, int32_t* f6, char* f7,
                    char* f8, int32_t* f9, char* f10, char* f11);

// The by-reference entries: blank-padded fields with their lengths after the
// other arguments (the line's first, then the texts' in order). A text read
// is copied back blank-padded and cut to its field.
int32_t oc_getlabel2_(char const* line, char* f1, char* f2, char* f3, char* f4, char* f5, int32_t* f6, char* f7,
                      char* f8, int32_t* f9, char* f10, char* f11, int32_t* f12, int32_t lineLength, int32_t l1,
                      int32_t l2, int32_t l3, int32_t l4, int32_t l5, int32_t l7, int32_t l8, int32_t l10,
                      int32_t l11);

int32_t oc_getlabel_(char const* line, char* f1, char* f2, char* f3, char* f4, char* f5, int32_t* f6, char* f7,
                     char* f8, int32_t* f9, char* f10, char* f11, int32_t lineLength, int32_t l1, int32_t l2,
                     int32_t l3, int32_t l4, int32_t l5, int32_t l7, int32_t l8, int32_t l10, int32_t l11);

}  // extern "C"

#endif
