#ifndef STORES_TRACE_YSTGDIAGNOSTICS_H
#define STORES_TRACE_YSTGDIAGNOSTICS_H

#include <cstdint>

// The services beside the record traffic of the blocked trace files: the
// interpretation of the text header that some plain-block files carry
// (8-character fields, field k at bytes 8k to 8k + 7), a dump of a unit's
// layout, the engine's version banner and a generator of test traces.
// Output goes to standard error. One thread at a time (the scratch image of
// the engine and the counter of test traces are process-wide).
//
//   char text[4096];
//   int32_t ints[406] = {}; float reals[406] = {};
//   if (Ystggethd(unit, text, sizeof text, ints, reals) == 0) ... ints[47] ...
extern "C" {

// Reads the unit's text header into text (capacity bytes) and scans its
// fields into ints and reals (406 entries each, indexed by field; a field
// that does not scan leaves its entry): 0 interpreted; 1 unit not in use or
// its file cannot be positioned; 4 no text header, or one that cannot be
// read or does not fit the capacity; -1 nothing could be read.
int32_t Ystggethd(int32_t unit, char* text, int32_t capacity, int32_t* ints, float* reals);
// Prints the unit's layout (nine lines; fifteen with option above 1): 0, or
// -1 for a unit not in use.
int32_t Ystgdumptbl(int32_t unit, int32_t option);
// Prints the banner (option 0 or more), the current version's line (above
// 1) and the history (3 or more); the version, 9.
int32_t Ystgversion(int32_t option);
// Fills a test trace: word 0 trace length - sample interval, words 1 and 2
// the count of test traces made (this one included), word 3 the CMP number,
// words 8, 9, 10 and 12, and trace length / sample interval samples
// CMP * 10000 + 1, + 2, ...; other words are left alone. 0.
int32_t Ystgcreatrace(int32_t traceLength, int32_t sampleInterval, int32_t cmp, int32_t* destination);
}

#endif
