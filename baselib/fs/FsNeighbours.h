#ifndef BASELIB_FS_FSNEIGHBOURS_H
#define BASELIB_FS_FSNEIGHBOURS_H

#include <cstdint>

// The routines of the base communication (operator communications, command
// channels) that the file system calls; process communication has its own
// interface (baselib/comm/pc/PcInterface.h). Until their own code exists, FsPlaceholders.cpp gives each a weak stand-in that reports
// plainly that the facility is not available and answers as a caller can
// handle it; oc_debug_ and oc_interact_ are declared with the base library's
// placeholders.
extern "C" {

// Switches the operator communications to fake mode (no daemon is contacted).
void oc_fake_();
// Writes a line (text without trailing blanks) to the operator log named;
// flag 2 is the mount log.
void oc_log_(int32_t* flags, char const* text, char const* file, int32_t textLength, int32_t fileLength);
// Asks the operator to make megabytes free on the directories of the text
// array in element k of the structure (or on the one disk named when the
// structure is 0) and waits; bit 0 of the reply is set when he gave up.
void oc_makespace_(int32_t* megabytes, int32_t* structure, int32_t* element, char const* disk, int32_t* reply,
                   int32_t diskLength);
// Information about a command channel as a new item list (about 7: a one-item
// logical list, true when the peer's words must be swapped); 0 when none.
int32_t cc_getinfo_(int32_t* channel, int32_t* about, char const* text, int32_t* count, int32_t textLength);
}

#endif
