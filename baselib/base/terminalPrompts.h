#ifndef BASELIB_BASE_TERMINALPROMPTS_H
#define BASELIB_BASE_TERMINALPROMPTS_H

// Prompts on the terminal: a text and an integer prompt that show a default
// (accepted by an empty answer) over a minimal line reader on the standard
// streams. The reader and its history call are named inside the namespace
// baselib so that they never stand in for the C library's or a line-editing
// library's readline and add_history in the host process.

namespace baselib {

// Writes the prompt (no newline) to standard output and reads one line from
// standard input. The line, without its newline and cut to 255 characters
// (the rest of a longer line is read and dropped), is returned in a new
// 256-byte block that the caller frees with free(). Returns null at the end
// of the input, and also when the wait for the first character was
// interrupted by a signal, with errno EINTR (a read interrupted later in the
// line is resumed).
char* readline(char const* prompt);

// Keeps no history: does nothing.
void add_history(char const* line);

}  // namespace baselib

extern "C" {

// Creates the process-wide prompt and default buffers once.
void UT_enter();
void ut_enter_();

// Reads one answer under prompt. A lone backslash gives the empty text; an
// empty line gives a copy of the current default, or no answer (null) when
// the default is empty; the end of the input gives no answer. The caller
// frees the answer with free().
char* UT_readline(char const* prompt);

// Text prompt on a blank-padded field: the label's whole field is shown and
// the answer's text without trailing blanks is the default. The reply is
// copied into the answer field, blank-padded and cut at answerLength; at
// the end of the input an error is reported and the field stays as it was.
void ut_enterc_(char const* label, char* answer, int labelLength, int answerLength);

// ut_enterc_ on terminated texts: the answer is padded to n blanks, asked
// for, and its trailing blanks removed. answer must have room for n + 1 bytes.
void UT_enterc(char const* label, char* answer, int n);

// Integer prompt: asks until the answer is an integer (optionally followed
// by a blank and anything), which becomes the value. "stop" ends the
// process with status 1; the 51st bad answer is a fatal error (number 6).
// At the end of the input an error is reported and the value stays as it was.
void UT_enteri(char const* label, int* value);

// UT_enteri with the label given as a blank-padded field (blanks kept).
void ut_enteri_(char const* label, int* value, int labelLength);

}  // extern "C"

#endif
