#ifndef BASELIB_BASE_UTDATE_H
#define BASELIB_BASE_UTDATE_H

#include <cstdint>

// Dates and times of the utility library in the local time zone of the
// process, with English day and month names. A time is a 32-bit count of
// seconds since 1 January 1970.
//
// Date styles (sample for Monday 5 January 2026 at 14:03:09, "_" a blank):
//   "STANDARD"  _5-Jan-2026       "MANUAL"   _5 January 2026
//   "UNIX"      Mon Jan  5 2026   "US"       _1-_5-26
//   "WORLD"     _5-_1-26          "REGULAR"  _5-Jan-26
// Time styles:
//   "STANDARD"  14:03:09          "MILITARY" 14:03
//   "REGULAR"   _2:03 pm          (09:30 am in the morning, 12:15 pm at noon)
// Style names are cut to 8 characters and compared without regard to case
// or trailing blanks; a name that matches none leaves its field untouched.
// Each text is written from the field's first character, cut at its end or
// blank-padded.
extern "C" {

// The time in the chosen styles. The lower-case routines take every argument
// by reference with the field lengths last (date, time, date style, time style).
void ut_dateof_(int32_t* time, char* date, char* timeOfDay, char const* dateStyle, char const* timeStyle,
                int32_t dateLength, int32_t timeLength, int32_t dateStyleLength, int32_t timeStyleLength);
// The same for the current time.
void ut_date_(char* date, char* timeOfDay, char const* dateStyle, char const* timeStyle, int32_t dateLength,
              int32_t timeLength, int32_t dateStyleLength, int32_t timeStyleLength);
// Value form of ut_date_ with terminated style names.
void UT_date(char* date, char* timeOfDay, char const* dateStyle, char const* timeStyle, int32_t dateLength,
             int32_t timeLength);

// The 24-character clock text of the time ("Mon Jan  5 14:03:09 2026") into
// the field, cut or blank-padded.
void ut_ctime_(char* field, int32_t fieldLength, int32_t* time);

// The current time.
int32_t ut_etime_();
int32_t UT_etime();
}

#endif
