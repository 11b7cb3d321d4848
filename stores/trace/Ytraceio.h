#ifndef STORES_TRACE_YTRACEIO_H
#define STORES_TRACE_YTRACEIO_H

#include <cstdint>

// The interface through which the trace stores use blocked trace files: a
// thin layer over the unit engine that gives -4 for success and -5 for
// failure and fills a status word, and entry points (names ending in an
// underscore) for callers that pass every argument by reference and give
// names as blank-padded character fields followed by their length.
//
//   int32_t status, unit;
//   Ygetfil(&status, &unit, "line7.trc", header, &words);
//   while (Yreadtr(&status, unit, record, 0, 0) == -4) ...
//   Yclosefil(&status, unit, "KEEP");
//
// Failures show only in the result and the status word (the engine's
// messages go to standard error).
extern "C" {

// Creates the file (file format 2, data format 7, the default blocking
// factor): -4 (status 0), or -5 (status 1).
int32_t Ycrefil(int32_t* status, int32_t* unit, char const* name);
// Creates the file in the formats and blocking factor asked for; the status
// is 0 and the unit (negative on failure) is returned.
int32_t Ycrefil_ff(int32_t* status, int32_t* unit, char const* name, int32_t unused, int32_t fileFormat,
                   int32_t dataFormat, int32_t blockingFactor);
// Opens the file and reads the first trace header (words in: how many, 0
// for 64; out: the record's words): -4 (status 0), or -5 (status 1).
int32_t Ygetfil(int32_t* status, int32_t* unit, char const* name, int32_t* header, int32_t* words);
// Ygetfil with a blocking factor.
int32_t Ygetfil_ff(int32_t* status, int32_t* unit, char const* name, int32_t* header, int32_t* words,
                   int32_t blockingFactor);
// The unit's file and data format (both -1 for a unit not in use).
void YgetUnitInfo(int32_t unit, int32_t* fileFormat, int32_t* dataFormat);
// Reads the record (0: the next) into destination: -4 (status 0), or -5
// (status -1; the end of the file too).
int32_t Yreadtr(int32_t* status, int32_t unit, int32_t* destination, int32_t words, int32_t record);
// Yreadtr with word 10 as stored.
int32_t WRreadtr(int32_t* status, int32_t unit, int32_t* destination, int32_t words, int32_t record);
// Writes the record (0: the next): -4 (status 0), or -5 (status -1).
int32_t Ywritetr(int32_t* status, int32_t unit, int32_t const* source, int32_t words, int32_t record);
// Closes the unit, keeping the file for a disposition beginning with "K"
// or "k" and deleting it for "D" or "d" (any other: -5, status -1, the unit
// stays open): status the engine's result, -4 when it is 0, else -5.
int32_t Yclosefil(int32_t* status, int32_t unit, char const* disposition);
// Sets the unit's pending blocking factor (0: the default): status that
// value, -4; or status -1, -5.
int32_t Ysetbf(int32_t* status, int32_t unit, int32_t blockingFactor);
// Sets the default blocking factor; the previous default.
int32_t Ysetdefbf(int32_t blockingFactor);
// Interprets the unit's text header into text (capacity bytes), ints and
// reals: status the engine's result (0, 1, 4 or -1), also returned.
int32_t Ygethd(int32_t* status, int32_t* unit, char* text, int32_t capacity, int32_t* ints, float* reals);
// Fills a test trace; 0.
int32_t Ycreatetr(int32_t* traceLength, int32_t* sampleInterval, int32_t* cmp, int32_t* destination);

// --- every argument by reference ---------------------------------------------------------

// Ycrefil with the name field (up to its length or first blank); a name of
// 256 characters or more: -5, status 1.
int32_t ycrefilf_(int32_t* status, int32_t* unit, char const* name, int32_t* unused, int32_t nameLength);
// Ycrefil_ff with the name field; a name too long gives unit -1, status 0.
int32_t ycrefil_fff_(int32_t* status, int32_t* unit, char const* name, int32_t* unused, int32_t* fileFormat,
                     int32_t* dataFormat, int32_t* blockingFactor, int32_t nameLength);
// Ygetfil with the name field; a name too long: -5, status 1.
int32_t ygetfilf_(int32_t* status, int32_t* unit, char const* name, int32_t* header, int32_t* words,
                  int32_t nameLength);
int32_t yreadtrf_(int32_t* status, int32_t* unit, int32_t* destination, int32_t* words, int32_t* record);
int32_t wrreadtrf_(int32_t* status, int32_t* unit, int32_t* destination, int32_t* words, int32_t* record);
int32_t ywritetrf_(int32_t* status, int32_t* unit, int32_t const* source, int32_t* words, int32_t* record);
int32_t yclosefilf_(int32_t* status, int32_t* unit, char const* disposition, int32_t dispositionLength);
int32_t ysetbff_(int32_t* status, int32_t* unit, int32_t* blockingFactor);
// Ysetdefbf; the previous default, also stored in previous.
int32_t ysetdefbff_(int32_t* blockingFactor, int32_t* previous);
// The unit's record count, also stored in count.
int32_t ygetrecnf_(int32_t* unit, int32_t* count);
int32_t ycreatetrf_(int32_t* traceLength, int32_t* sampleInterval, int32_t* cmp, int32_t* destination);
}

#endif
