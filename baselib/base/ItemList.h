#ifndef BASELIB_BASE_ITEMLIST_H
#define BASELIB_BASE_ITEMLIST_H

#include <cstdint>

// Item lists: one typed value or one typed array of values carried between
// routines of the base library. A list is a structure of 10 elements under
// a common root in the structure workspace; the ir_ routines work on the
// 32-bit workspace, the i8_ twins on the 64-bit workspace (64-bit list ids,
// integer values still 32-bit).
//
//   element 4  the value, or the id of its text or array; its element code is
//              the list's format
//   element 6  get cursor: the next entry to read, from 1
//   element 7  put cursor: the next entry to write, from 1
//   element 9  the format word
//
// Formats:       32-bit list (ir_)     64-bit list (i8_)
//   1            integer               64-bit integer
//   2            real                  double
//   3            double                array of 32-bit integers (asked as -2)
//   4            text                  text
//   9            integer(*)            64-bit integer(*)
//   10           real(*)               double(*)
//   11           double(*)             array of 32-bit reals (asked as -3)
//   12           text(*)               text(*) (also asked as -4)
//
// Every getter and putter converts between the caller's type and the
// list's format: numbers become texts and back through the utility number
// conversions, reals become integers to the nearest (halves away from zero)
// on get and truncated toward zero on put. Texts handed out are
// 128-character fields; texts stored have no trailing blanks. Logicals are
// -1 for true and 0 for false; a logical given is true when its lowest bit
// is set. The single-read getters (*sr) remove the list and clear the
// caller's id once its last item has been read.
//
// The 32-bit routines ignore a list of an unknown format (defaults on get,
// nothing on put); the 64-bit routines fail the call with "Unknown type" or
// "Unknown code." from the routine's upper-case name ("I8_geti").
extern "C" {

int32_t ir_new_(int32_t* format);
int64_t i8_new_(int32_t* format);
int32_t ir_format_(int32_t* list);
int32_t i8_format_(int64_t* list);
// Items in the list (1 for a scalar format); rewinds the get cursor.
int32_t ir_n_(int32_t* list);
int32_t i8_n_(int64_t* list);
// Array formats: resizes to n entries. All formats: rewinds the get cursor.
void ir_setn_(int32_t* list, int32_t* n);
void i8_setn_(int64_t* list, int32_t* n);
void ir_setput_(int32_t* list, int32_t* p);
void i8_setput_(int64_t* list, int32_t* p);

int32_t ir_geti_(int32_t* list);
int32_t i8_geti_(int64_t* list);
float ir_getf_(int32_t* list);
float i8_getf_(int64_t* list);
double ir_getd_(int32_t* list);
double i8_getd_(int64_t* list);
int32_t ir_getl_(int32_t* list);
int32_t i8_getl_(int64_t* list);
void ir_gett_(char* field, int32_t fieldLength, int32_t* list);
void i8_gett_(char* field, int32_t fieldLength, int64_t* list);

// Single reads: a list id of 0 gives 0, 0.0, false or blanks.
int32_t ir_getisr_(int32_t* list);
int32_t i8_getisr_(int64_t* list);
float ir_getfsr_(int32_t* list);
float i8_getfsr_(int64_t* list);
int32_t ir_getlsr_(int32_t* list);
int32_t i8_getlsr_(int64_t* list);
void ir_gettsr_(char* field, int32_t fieldLength, int32_t* list);
void i8_gettsr_(char* field, int32_t fieldLength, int64_t* list);
// The removal rule of the single reads alone.
void i8_checksr_(int64_t* list);

void ir_puti_(int32_t* list, int32_t* value);
void i8_puti_(int64_t* list, int32_t* value);
void ir_putf_(int32_t* list, float* value);
void i8_putf_(int64_t* list, float* value);
void ir_putd_(int32_t* list, double* value);
void i8_putd_(int64_t* list, double* value);
void ir_putl_(int32_t* list, int32_t* value);
void i8_putl_(int64_t* list, int32_t* value);
void ir_putt_(int32_t* list, char const* text, int32_t textLength);
void i8_putt_(int64_t* list, char const* text, int32_t textLength);
// Puts entries 1 ... n of the text(*) array in element k of structure id.
void ir_putnt_(int32_t* list, int32_t* id, int32_t* k, int32_t* n);
void i8_putnt_(int64_t* list, int64_t* id, int32_t* k, int32_t* n);

// A 32-bit copy of a 64-bit list, which is removed (the caller's id is left
// as it is); 0 for id 0.
int32_t ir_convert_(int64_t* list);
// A 64-bit copy of a 32-bit list, which stays; 0 for id 0.
int64_t ir_convert8_(int32_t* list);
void ir_init_();

// Value forms.
int32_t IR_new(int32_t format);
int64_t I8_new(int32_t format);
// The next item as a text without trailing blanks in buffer (129 bytes).
// The single-read forms clear only their own copy of the id.
char* IR_gett(int32_t list, char* buffer);
char* IR_gettsr(int32_t list, char* buffer);
char* I8_gett(int64_t list, char* buffer);
char* I8_gettsr(int64_t list, char* buffer);
void IR_putnt(int32_t list, int32_t id, int32_t k, int32_t n);
void I8_putnt(int64_t list, int64_t id, int32_t k, int32_t n);
}

#endif
