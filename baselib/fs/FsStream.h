#ifndef BASELIB_FS_FSSTREAM_H
#define BASELIB_FS_FSSTREAM_H

#include <cstdint>
#include <cstdio>

// Stream files (FS_C: a byte stream on a POSIX descriptor, read and written
// at the current position, with an optional standard-library stream) and
// Fortran-unit files (FS_FORTRAN: a file connected to a unit of the unit
// table, FortranUnits.h, on the unit number the file system hands out).
// The general open, read, write and close entry points dispatch here.
extern "C" {

// Opens or creates a stream file on the prepared ident.
void fs_openc_(int32_t* option, char const* name, int32_t* prepared, int64_t* size, int32_t* status, int32_t* ident,
               int32_t nameLength);
// Moves bytes at the current position; the record must be 0. A read of
// nothing gives the count -3 (and FS_ENDVOLUME for a caller with FS_STATUS).
void fs_readc_(int32_t* ident, int32_t* record, void* buffer, int32_t* count, int32_t* done, int32_t* status);
void fs_writec_(int32_t* ident, int32_t* record, void const* buffer, int32_t* count, int32_t* done, int32_t* status);
void fs_closec_(int32_t* ident, int32_t* status);
// The standard-library stream of a stream file, made on first use; null for other types.
FILE* FS_filep(int32_t ident);
void FS_flush(int32_t ident);
void fs_flush_(int32_t* ident);
void FS_fpclose(int32_t ident, int32_t* status);
void fs_fpclose_(int32_t* ident, int32_t* status);
// Opens a Fortran-unit file on the prepared ident.
void fs_openf_(int32_t* option, char const* name, int32_t* recordLength, int32_t* prepared, int32_t* status,
               int32_t* ident, int32_t nameLength);
// The unit of a Fortran ident: its position in the Fortran table.
int32_t fs_flun_(int32_t* ident);
void fs_closef_(int32_t* ident, int32_t* status);
// Connects the unit read-only with the keywords and ORs the outcome into the status.
void fs_oro2_(int32_t* ident, int32_t* unit, char const* name, char const* access, char const* state, char const* form,
              int32_t* recordLength, int32_t* status, int32_t nameLength, int32_t accessLength, int32_t stateLength,
              int32_t formLength);
}

#endif
