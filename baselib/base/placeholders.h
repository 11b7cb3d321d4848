#ifndef BASELIB_BASE_PLACEHOLDERS_H
#define BASELIB_BASE_PLACEHOLDERS_H

#include <cstdint>

// Routines of base-library facilities that are built later, as the workspace
// memory manager, the error facility, the bit routines and the structure
// system call them. Until their own code exists, placeholders.cpp gives each
// a weak stand-in that reports plainly that the facility is not available.
extern "C" {

// Usage accounting: the start record of the process, and the end record with
// the exit status when accounting is on.
void ut_initaccnt_();
void ut_endaccnt_(int32_t* status);

// Switches operator communications to debug mode.
void oc_debug_();

// Puts a question to the operator: kind, question, structure whose element 4
// holds explanation lines, two counts, response codes, their descriptions,
// reply (16 continue, 4 abort), a second reply word, then the text lengths.
void oc_interact_(int32_t* kind, char const* question, int32_t* structure, int32_t* count1, int32_t* count2,
                  char const* codes, char const* descriptions, int32_t* reply, int32_t* reply2,
                  int32_t questionLength, int32_t codesLength, int32_t descriptionsLength);

// Structure files: attach a file (attachment id, 0 when it could not be
// opened), import its tree under parent, export a tree as its new version,
// commit (close, rename, remove the attachment), and the three in one.
int32_t ss_attach_(int32_t* parent, int32_t* options, char const* name, int32_t nameLength);
int32_t ss_import_(int32_t* parent, int32_t* attachment);
void ss_export_(int32_t* id, int32_t* attachment);
void ss_commit_(int32_t* attachment);
void ss_inputopt_(char const* name, int32_t* options, int32_t* result, int32_t nameLength);
}

namespace Placeholders {
// True after the operator placeholder answered a question that no operator
// could be asked; a caller clears it before asking and looks at it after.
bool& operatorUnavailable();
}  // namespace Placeholders

#endif
