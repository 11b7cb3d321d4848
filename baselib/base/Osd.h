#ifndef BASELIB_BASE_OSD_H
#define BASELIB_BASE_OSD_H

#include <cstdint>

// The system-dependent routines of the base library: text helpers of the
// by-reference routines, file and directory removal, the program's
// arguments, the terminal test, the environment setter and two conversions
// of another machine that this platform refuses. Texts are blank-padded
// fields whose lengths follow the other arguments. The traceback is in
// Traceback.h.
extern "C" {

// The length without trailing blanks: 0 for an all-blank text; a length of 0
// or less is returned as it is.
int32_t lnblnk_(char const* text, int32_t length);
// The position (from 1) of the last occurrence of the pattern in the text; 0
// when there is none.
int32_t rindex_(char const* text, char const* pattern, int32_t textLength, int32_t patternLength);
// Not available here: prints a warning line and returns -42.
int32_t ierrno_();
int32_t getpid_();

// Removes the file named by the text up to its first blank (or its length);
// 0 on success and -1 on failure, left in errno as well.
int32_t unlink_(char const* name, int32_t length);
int32_t osd_dounlink_(char const* name, int32_t length);
// Removes the directory and everything below it (the name without trailing
// blanks, at any length). Symbolic links are removed, never followed. The
// status is 0 when the whole tree is gone, -1 when anything could not be
// removed (what could be removed is gone).
void osd_dormdirrec_(char const* directory, int32_t* status, int32_t length);

// The program's arguments as the process was started with them (its command
// line): the count without argument 0, -1 when the command line cannot be
// read; argument n (0 is the program) into the text, blank padded (blanks
// beyond the count).
int32_t osd_iargc_();
void osd_getarg_(int32_t* number, char* text, int32_t length);

// The system's terminal test of the descriptor.
int32_t isatty_(int32_t* descriptor);

// Conversions of a 32-bit real of another machine: refused on this platform
// (the call fails with "Untested routine for SX4refer to support group").
void ircvtr_(int32_t* word);
void rcvtir_(int32_t* word);
}

namespace Osd {

// Puts a new text "name=value" from the heap into the environment (never
// freed, as the environment keeps it); an existing variable is replaced
// whatever overwrite says. The result of putenv.
int setenv(char const* name, char const* value, int overwrite);

}  // namespace Osd

#endif
