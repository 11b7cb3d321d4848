#ifndef BASELIB_BASE_PLACEHOLDERS_H
#define BASELIB_BASE_PLACEHOLDERS_H

#include <cstdint>

// Routines of base-library facilities that are built later, as the workspace
// memory manager, the error facility, the bit routines and the structure
// system call them. Until their own code exists, placeholders.cpp gives each
// a weak stand-in that reports plainly that the facility is not available.
extern "C" {

// Message printer of the error facility: prints one report block.
void er_message_(char const* level, char const* module, int32_t* mnemonic, char const* text, int32_t levelLength,
                 int32_t moduleLength, int32_t textLength);

// Utility abort: flushes the output, prints a traceback and ends the process
// with status 1. UT_abort is its value form.
[[noreturn]] void ut_abort_();
[[noreturn]] void UT_abort();

// This host's name into buffer (at most n characters and a NUL); 0 on success, -1 on failure.
int32_t UT_hostname(char* buffer, int32_t n);

// Environment variable name into buffer (at most n characters and a NUL);
// -1 when set, 0 (and an empty buffer) when not.
int32_t UT_getenv(char const* name, char* buffer, int32_t n);

// Puts a question to the operator: kind, question, structure whose element 4
// holds explanation lines, two counts, response codes, their descriptions,
// reply (16 continue, 4 abort), a second reply word, then the text lengths.
void oc_interact_(int32_t* kind, char const* question, int32_t* structure, int32_t* count1, int32_t* count2,
                  char const* codes, char const* descriptions, int32_t* reply, int32_t* reply2,
                  int32_t questionLength, int32_t codesLength, int32_t descriptionsLength);

// The file system's one opener: option word, name (written back when the file
// system chose it), record length, size, ident (out), status (out, 1 success).
void fs_open_(int32_t* option, char* name, int32_t* recordLength, int32_t* size, int32_t* ident, int32_t* status,
              int32_t nameLength);

// Copies entry n of the text array of element k from the source structure to the target.
void ss_txtacpy_(int32_t* source, int32_t* target, int32_t* k, int32_t* n);
void s8_txtacpy_(int64_t* source, int64_t* target, int32_t* k, int32_t* n);
}

#endif
