#ifndef STORES_TRACE_YFSWRAPPER_H
#define STORES_TRACE_YFSWRAPPER_H

#include <sys/stat.h>

#include <cstdint>

// A byte-stream file interface in the shape of the POSIX calls over the base
// library's file system, whose idents are its handles. The blocked trace
// files do all their file access through it, and the trace stores read raw
// tape-image files with it. Files are the file system's byte-stream files
// (FS_C, opened with FS_STATUS and FS_BYPASS); offsets are 0-based bytes,
// 64-bit. Every failure gives -1; nothing is printed here (the file system
// keeps its error text with the ident, and a handle that is no ident is
// reported by the file system before the -1).
//
//   int32_t f = ZOVFSopen2("/data/line7.trc", O_RDONLY);
//   ZOVFSlseek(f, 3600, 0);
//   int32_t got = ZOVFSread(f, buffer, 4096);  // 0 at the end of the file
extern "C" {

// Opens the file: read only when the access bits (flags & 3) are 0, else
// read-write, created (and emptied) when O_CREAT is set too; other flags
// have no effect. The handle, or -1.
int32_t ZOVFSopen2(char const* name, int32_t flags);
// As ZOVFSopen2; the mode is not used.
int32_t ZOVFSopen3(char const* name, int32_t flags, int32_t mode);
// Reads up to count bytes at the current position, never writing past
// count bytes of the buffer: the bytes read, 0 at the end of the file, -1.
int32_t ZOVFSread(int32_t handle, void* buffer, int32_t count);
// Writes count bytes at the current position: the bytes written, or -1.
int32_t ZOVFSwrite(int32_t handle, void const* buffer, int32_t count);
// Moves the position to offset from the start (whence 0 and any value but
// 1 and 2), from the current position (1) or from the end (2): 0 (not the
// new offset), or -1 for a position before the start or one the file
// system refuses, when the position is left where it was.
int32_t ZOVFSlseek(int32_t handle, int64_t offset, int32_t whence);
// Closes the file, which is kept: 0, or -1.
int32_t ZOVFSclose(int32_t handle);
// Clears the record and sets its size (64-bit): 0, or -1.
int32_t ZOVFSfstat(int32_t handle, struct stat* record);
}

#endif
