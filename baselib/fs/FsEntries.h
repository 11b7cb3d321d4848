#ifndef BASELIB_FS_FSENTRIES_H
#define BASELIB_FS_FSENTRIES_H

#include <cstdint>

// The general entry points of the base library's file system. A file is
// opened into an ident with an option word (object type and option bits,
// FsConstants.h), read and written through it, queried and changed by about
// codes through item lists, and closed. Every routine ORs its outcome into a
// status word: exactly 1 (FS_SUCCESS) when nothing went wrong. A caller that
// opened without FS_STATUS never sees a failing status: the failure is
// reported through the error facility and the process stopped.
//
//   char name[128] = "/data/line7.sgy";  // blank-padded
//   int32_t option = FS_C | FS_READONLY | FS_STATUS, length = 0, size = 0, ident = 0, status = 0;
//   fs_open_(&option, name, &length, &size, &ident, &status, sizeof name);
//   int32_t position = 3601, count = 240, done = 0, sync = FS_SYNC;
//   fs_read_(&ident, &position, buffer, &count, &done, &sync, &status);   // bytes 3600 on
//   int32_t none = 0;
//   fs_close_(&ident, &none, &status);
//
// The by-reference routines take every argument by address, texts as
// blank-padded fields whose lengths come last; the value entry points
// (upper-case prefix) take values and NUL-terminated texts.
extern "C" {

// --- opening, transfers, closing ------------------------------------------------------
// Opens a file of any object type; the name is written back when the file
// system chose it ("????") or for a tape.
void fs_open_(int32_t* option, char* name, int32_t* recordLength, int32_t* size, int32_t* ident, int32_t* status,
              int32_t nameLength);
// The value form; a name "????" is replaced by the name chosen, so its buffer
// must hold 129 bytes.
int32_t FS_open(int32_t option, char* name, int32_t recordLength, int32_t size, int32_t* ident, int32_t* status);
// Reads (writes) up to count bytes at the record (stream files: the byte
// position + 1, 0 for the current position; bit 0x10000 of the options makes
// the record a 64-bit pair); done receives the count or an end code (-1 end
// of file, -2 end of data, -3 end of volume). A read fills the buffer's last
// word: buffers are whole 32-bit words long.
void fs_read_(int32_t* ident, int32_t* record, void* buffer, int32_t* count, int32_t* done, int32_t* options,
              int32_t* status);
void fs_write_(int32_t* ident, int32_t* record, void const* buffer, int32_t* count, int32_t* done, int32_t* options,
               int32_t* status);
int32_t FS_read(int32_t ident, int32_t record, void* buffer, int32_t count, int32_t* done, int32_t options,
                int32_t* status);
int32_t FS_write(int32_t ident, int32_t record, void const* buffer, int32_t count, int32_t* done, int32_t options,
                 int32_t* status);
// Reads bytes offset .. offset + bytes - 1 of every record first .. last of a disk file, packed.
void fs_partialr_(int32_t* ident, int32_t* offset, int32_t* bytes, int32_t* first, int32_t* last, void* buffer,
                  int32_t* done, int32_t* status);
// Completes the oldest asynchronous request of the ident.
void fs_waitio_(int32_t* ident, int32_t* done, int32_t* status);
// Closes the ident (options FS_KEEP, FS_DELETE); the ident is gone when the status is 1.
void fs_close_(int32_t* ident, int32_t* option, int32_t* status);
int32_t FS_close(int32_t ident, int32_t option, int32_t* status);

// --- properties -----------------------------------------------------------------------
// A new item list answering the about code for the ident or the name; 0 for none.
int32_t fs_getinfo_(char const* name, int32_t* ident, int32_t* about, int32_t nameLength);
int32_t FS_getinfo(char const* name, int32_t ident, int32_t about);
// Sets the property of the about code from the item list.
void fs_setinfo_(char const* name, int32_t* ident, int32_t* about, int32_t* list, int32_t* status, int32_t nameLength);
int32_t FS_setinfo(char const* name, int32_t ident, int32_t about, int32_t list, int32_t* status);
void fs_sfailmode_(int32_t* ident, int32_t* mode, int32_t* status);
// Rebuilds the combined list of the area directories.
void fs_sgall_();
// The record length of a disk ident; 0 for other types.
int32_t fs_rsize_(int32_t* ident);
// Sets the size of a stream file in bytes (truncating or extending with zeros).
void fs_setsize_(int32_t* ident, int64_t* size, int32_t* status);
// Truncates the file behind a descriptor.
void fs_trunc_(int32_t* ident, int32_t* fd, int64_t* length, int32_t* status);
void FS_trunc(int32_t ident, int32_t fd, int64_t length, int32_t* status);
// Extends the open file from its current size to the new size with zeros
// (every byte with the zero option FS_ZERO, else the last byte of each block).
void fs_zeroex_(int32_t* ident, int64_t* current, int64_t* size, int32_t* zero, int32_t* status);
void FS_zeroex(int32_t ident, int64_t current, int64_t size, int32_t zero, int32_t* status);
// Reads the next block of a tape image.
void fs_readti_(int32_t* ident, int32_t* record, void* buffer, int32_t* count, int32_t* done, int32_t* status);
// Closes a tape image.
void fs_closeti_(int32_t* ident, int32_t* status);

// --- files by name --------------------------------------------------------------------
int32_t fs_exist_(char const* name, int32_t nameLength);
int32_t FS_exist(char const* name);
// Copies a file: scope 1 stream, 2 disk file; 0x100 switches byte swapping off.
void fs_cp_(int32_t* scope, char const* from, char const* to, int32_t* status, int32_t fromLength, int32_t toLength);
// Renames: scope 1, 4, 0x80 a file, 2 a multi-volume disk file with its volumes, 0x10 a disk volume.
void fs_mv_(int32_t* scope, char const* from, char const* to, int32_t* status, int32_t fromLength, int32_t toLength);
// An item list: true when all volumes are present, then each volume's name and presence.
int32_t fs_mvexist_(char const* name, int32_t* ident, int32_t nameLength);
void FS_mvex(char const* name, int32_t list);
void fs_mvex_(char const* name, int32_t* list, int32_t nameLength);
void fs_mkdir_(char const* name, int32_t* status, int32_t nameLength);
// Removes: scope 1 a file, 2 a disk file with its volumes, 4 an empty
// directory, 12 a directory tree; a name that does not exist is a pattern.
void fs_rm_(int32_t* scope, char const* name, int32_t* status, int32_t nameLength);

// --- shutdown ---------------------------------------------------------------------------
// Closes every file, ends the spools and leaves thread-safe mode; 1 when all went well.
void fs_unwind_(int32_t* status);
// Ends one spool of the root's list.
void fs_spoolend_(int32_t* spool);

// --- configuration ------------------------------------------------------------------------
// Reads the FS_* site parameters into the root.
void fs_reinit_();
// Reads the host configuration (pools of hosts and this host's cluster).
void fs_readconfig_();
// The pool name of the host; blank when no pool holds it.
void fs_getclustername_(char const* host, char* cluster, int32_t hostLength, int32_t clusterLength);
// The same into a buffer of size bytes (size - 1 characters, terminated, trailing blanks cut).
void FS_getclustername(char const* host, char* buffer, int32_t size);
// True when files written on the host have the other byte order.
int32_t fs_hostswaps_(char const* host, int32_t hostLength);
// Seconds since the start of the day (UTC), to the microsecond.
double fs_seconds_();
}

#endif
