#ifndef BASELIB_FS_FSDESCRIPTOR_H
#define BASELIB_FS_FSDESCRIPTOR_H

#include <cstdint>
#include <string>

// The descriptor layer beneath every local file of the file system (stream
// files, the volumes of disk files, VLR files, tape images): open with an
// access mode, read and write whole byte counts, position, size and close a
// POSIX descriptor. Each routine turns a system error into status bits (OR-ed
// into the caller's word unless said otherwise) and files its message as the
// error text of the ident it works for (the root error text without one).
// Positions are 64-bit: a position is handed over as a low and a high word.
//
//   int32_t fd = 0, status = 0, done = 0;
//   FS_copen(ident, "/data/f", 2, &fd, &status);      // 2: read only
//   FS_cread(ident, fd, buffer, 4096, 0, &done, &status);
//   FS_cclose(ident, fd, &status);
extern "C" {

// Access modes: 1 create (read and write, truncate), 2 read only, 3 append,
// 4 read and write an existing file. The descriptor is 0 until an open
// succeeds; an unknown mode sets the status to exactly FS_OSHIT.
void FS_copen(int32_t ident, char const* path, int32_t mode, int32_t* fd, int32_t* status);
void fs_copen_(int32_t* ident, char const* path, int32_t* mode, int32_t* fd, int32_t* status, int32_t pathLength);
// Reads up to count bytes in at most five calls (a short count at the end of
// the file is no error); done is the count moved.
void FS_cread(int32_t ident, int32_t fd, void* buffer, int32_t count, int32_t async, int32_t* done, int32_t* status);
void fs_cread_(int32_t* ident, int32_t* fd, void* buffer, int32_t* count, int32_t* async, int32_t* done,
               int32_t* status);
// Writes count bytes, repeating interrupted calls; a full file system or a
// file-size limit gives FS_NOSPACE with the bytes that did fit in done.
void FS_cwrite(int32_t ident, int32_t fd, void const* buffer, int32_t count, int32_t async, int32_t* done,
               int32_t* status);
void fs_cwrite_(int32_t* ident, int32_t* fd, void const* buffer, int32_t* count, int32_t* async, int32_t* done,
                int32_t* status);
// Closes a descriptor; a negative one is ignored.
void FS_cclose(int32_t ident, int32_t fd, int32_t* status);
void fs_cclose_(int32_t* ident, int32_t* fd, int32_t* status);
// Positions at a 32-bit offset from the start.
void FS_lseek(int32_t ident, int32_t fd, int32_t offset, int32_t* status);
void fs_lseek_(int32_t* ident, int32_t* fd, int32_t* offset, int32_t* status);
// Positions at the 64-bit offset (high word, low word) minus the subtrahend.
void FS_lseek64(int32_t ident, int32_t fd, int32_t low, int32_t high, int32_t* status, int32_t subtrahend);
void fs_lseek64_(int32_t* ident, int32_t* fd, int32_t* low, int32_t* high, int32_t* status, int32_t* subtrahend);
// The current offset plus the addend: the low word returned, the high word
// in high; the system's negative result (high -1) when it fails.
int32_t FS_ftell64(int32_t fd, int32_t* high, int32_t addend);
int32_t fs_ftell64_(int32_t* fd, int32_t* high, int32_t* addend);
// The current offset.
int64_t FS_bpos(int32_t fd);
int32_t fs_bpos_(int32_t* fd);
// The size of the open file; the status is set (1, FS_NOTFOUND, FS_PROTECTED, FS_ERROR).
void FS_fdsize(int32_t fd, int64_t* size, int32_t* status);
void fs_fdsize_(int32_t* fd, int64_t* size, int32_t* status);
// The optimal transfer size, 65536, also stored in element field of the
// 32-bit structure given (none for 0).
int32_t FS_optsize(int32_t structure, int32_t field);
int32_t fs_optsize_(int32_t* structure, int32_t* field, int32_t* unused);
// Waits for signals until the flag word becomes 1 (SIGIO blocked meanwhile).
void FS_pause(int32_t volatile* flag);
void fs_pause_(int32_t volatile* flag);
// The positioned transfer: seeks to the byte position when it differs from
// the current position the caller keeps, reads (operation 4) or writes the
// count, and leaves the current position after the bytes moved (-1 after a
// failure).
void fs_seekio_(int32_t* operation, int32_t* ident, int32_t* fd, int64_t* position, void* buffer, int32_t* count,
                int32_t* done, int32_t* status, int64_t* current);
}

namespace FsDescriptor {
// The error text of the ident (the root error text without one) becomes text.
void setError(int32_t ident, std::string const& text);
// FS_copen on a C++ string.
int open(int32_t ident, std::string const& path, int32_t mode, int32_t& status);
}  // namespace FsDescriptor

#endif
