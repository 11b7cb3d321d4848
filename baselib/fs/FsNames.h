#ifndef BASELIB_FS_FSNAMES_H
#define BASELIB_FS_FSNAMES_H

#include <cstdint>
#include <string>

// The checks that the entry points of the file system share: completing a
// local file name (scratch names, drive prefixes, valid characters, home and
// current directory), checking the options of an open and of a close, the
// options a disk file fixes, the open callbacks, the completed request of an
// asynchronous call that failed before it started, and texts for a slave.
extern "C" {

// Completes the name field in place for the ident's object type; sets
// FS_BADNAME or FS_OSHIT (texts in the root error text). A scratch name of a
// disk file marks the ident to be deleted at close. A completed name longer
// than the field is refused with FS_BADNAME and the field left as it was.
void fs_chkname_(char* name, int32_t* ident, int32_t* status, int32_t nameLength);
// The name completed in place when the check passes; unchanged otherwise.
void fs_fullname_(char* name, int32_t nameLength);
// The value form: completes a terminated name of at most 128 characters in
// place (the buffer holds 129 bytes); returns the buffer.
char* FS_fullname(char* name);
// Checks the option word and size of an open (FS_BADPARAM).
void fs_chkopts_(int32_t* option, int32_t* size, int32_t* status);
// Checks the options of a close and records keep or delete on the ident.
void fs_clsopt_(int32_t* ident, int32_t* option, int32_t* status);
// The area, lock, zero-fill and no-extend bits a disk file fixes; 0 for
// other object types.
int32_t fs_fixopt_(int32_t* ident);
// Runs the open callbacks that match the type and name: 1 when all answered
// 1 (or there are none), else the first other answer.
int32_t FS_callback(int32_t option, char const* name, int32_t recordLength, int32_t size, int32_t ident,
                    int32_t status);
int32_t fs_callback_(int32_t* option, char const* name, int32_t* recordLength, int32_t* size, int32_t* ident,
                     int32_t* status, int32_t nameLength);
// Removes the list of open callbacks.
void fs_clearcallbacks_();
// Queues a completed request (kind 4 read, 5 write) with the count and
// status as they are, for a disk, tape or VLR ident.
void fs_dummyio_(int32_t* kind, int32_t* ident, int32_t* count, int32_t* status);
// Copies the text into the word buffer of byte count bytes, blank padded, and
// swaps its words when the ident's slave has the other byte order.
void fs_getstr_(int32_t* ident, void* words, char const* text, int32_t* bytes, int32_t textLength);
}

namespace FsNames {
// fs_chkname_ on a whole name (no field to fit); a pattern of names may also
// hold the wildcards "*?[]!".
void check(std::string& name, int32_t ident, int32_t& status, bool pattern = false);
// The type of object an ident is being opened as (for the name check).
int32_t typeOf(int32_t ident);
}  // namespace FsNames

#endif
