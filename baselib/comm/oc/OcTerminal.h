#ifndef BASELIB_COMM_OC_OCTERMINAL_H
#define BASELIB_COMM_OC_OCTERMINAL_H

// The operator's questions held on the process's own terminal (standard
// input and output) when no operator daemon is asked: a text and an integer
// with defaults, a one-word answer out of a set, the abort confirmation, a
// drive number in a range, and the bell. Every reader stops at the end of
// the input (the default stands), so a process without a terminal never
// waits for ever.

#include <cstdint>

extern "C" {

// Rings the terminal bell (no newline).
void oc_oibeep_();

// Prints " Enter <label> [<default>] : " unless the label is empty, reads a
// line and keeps at most length characters of it (the rest of the line is
// dropped). An empty line (or the end of the input) keeps the default in
// text; a lone backslash gives the empty text; any other line is the
// answer. text holds the default on entry and must hold length + 1 bytes.
void oc_oienterc(char const* label, char* text, int32_t length);

// By reference: label and text are blank-padded fields (trailing blanks of
// both removed first); at most min(length, textLength) characters are kept
// and the answer is copied back blank-padded.
void oc_oienterc_(char const* label, char* text, int32_t* length, int32_t labelLength, int32_t textLength);

// Prints " Enter <label> [<value>] : " unless the label is empty and reads up
// to 31 characters of a line: an empty line (or the end of the input) keeps
// the value, an integer replaces it, anything else asks again.
void oc_oienteri(char const* label, int32_t* value);
void oc_oienteri_(char const* label, int32_t* value, int32_t labelLength);

// Asks question until the answer's first word, lower-cased, is one of the
// blank-separated words of allowed; the default (at most 10 characters,
// occurring in allowed) is shown and stands for an empty line. The word is
// copied into answer, blank-padded. Bad arguments fail the call.
void oc_oigetresp_(char* answer, char const* question, char const* allowed, char const* fallback,
                   int32_t answerLength, int32_t questionLength, int32_t allowedLength, int32_t fallbackLength);

// "Do you really want to abort." with the bell: true (-1) for "y", false (0)
// for "n", the default.
int32_t oc_oicheckab_();

// Reads a drive number in lowest..highest (inclusive), or -1 for the menu,
// with the current value as the first default; a number out of range is
// answered " Bad drive number." and asked again.
void oc_oigetdrive_(int32_t* drive, int32_t* lowest, int32_t* highest);

}  // extern "C"

#endif
