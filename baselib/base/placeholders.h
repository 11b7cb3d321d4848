#ifndef BASELIB_BASE_PLACEHOLDERS_H
#define BASELIB_BASE_PLACEHOLDERS_H

#include <cstdint>

// Routines of base-library facilities that are built later, as the workspace
// memory manager, the error facility, the bit routines and the structure
// system call them. Until their own code exists, placeholders.cpp gives each
// a weak stand-in that reports plainly that the facility is not available.
extern "C" {

// Utility abort: flushes the output, prints a traceback and ends the process
// with status 1. UT_abort is its value form.
[[noreturn]] void ut_abort_();
[[noreturn]] void UT_abort();

// Traceback of the running program.
void traceback_();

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

// Conversion of one 32-bit real between IEEE and the native format of another machine.
void ircvtr_(int32_t* word);
void rcvtir_(int32_t* word);

// Argument i of the program (0: the program's name) into the field, cut or
// blank padded.
void ut_getarg_(int32_t* i, char* field, int32_t fieldLength);

// Structure images: ss_locate_ rebuilds the image at the given address
// (imageWords words, root at rootOffset) as new structures under parent and
// returns the new root; ss_unlocate_ flattens the tree of id into the
// workspace from word base on.
int32_t ss_locate_(void const* image, int32_t* rootOffset, int32_t* parent, int32_t* imageWords);
int64_t s8_locate_(void const* image, int64_t* rootOffset, int64_t* parent, int64_t* imageWords);
void ss_unlocate_(int32_t* id, int32_t* base);
void s8_unlocate_(int64_t* id, int64_t* base);

// Structure files: attach a file (attachment id, 0 when it could not be
// opened), import its tree under parent, export a tree as its new version,
// commit (close, rename, remove the attachment), and the three in one.
int32_t ss_attach_(int32_t* parent, int32_t* options, char const* name, int32_t nameLength);
int32_t ss_import_(int32_t* parent, int32_t* attachment);
void ss_export_(int32_t* id, int32_t* attachment);
void ss_commit_(int32_t* attachment);
void ss_inputopt_(char const* name, int32_t* options, int32_t* result, int32_t nameLength);
}

#endif
