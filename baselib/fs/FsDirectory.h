#ifndef BASELIB_FS_FSDIRECTORY_H
#define BASELIB_FS_FSDIRECTORY_H

#include <cstdint>

// Directory listing, file-name matching and directory helpers of the file
// system: names that match a pattern (POSIX glob rules with an inverting
// '!'), the directories among them, the space of the file system that holds
// a path, making and removing directories, renaming and file status.
//
//   int32_t list = FS_filel("/data/*.sgy");   // text item list, 0 for none
//   double size, used, available;
//   fs_lsinfo2("/data/x", &size, &used, &available);
extern "C" {

// The result of FS_glob.
struct FsGlob {
  int32_t count = 0;    // paths
  int32_t offset = 0;   // leading empty slots
  char** paths = nullptr;  // ended by a null entry
  int32_t flags = 0;
  int (*errorFunction)(char const* path, int error) = nullptr;
  int32_t matches = 0;
};

// Flags: 0x1 append, 0x2 keep the offset slots, 0x4 stop on an unreadable
// directory, 0x10 mark directories with '/', 0x20 the pattern when nothing
// matches, 0x40 do not sort, 0x80 backslash quotes, 0x100 the pattern when it
// holds no wildcard and nothing matches, 0x200 '^' negates instead of '!'.
// 0 on success (also when nothing matched).
int32_t FS_glob(char const* pattern, int32_t flags, int (*errorFunction)(char const*, int), FsGlob* result);
void FS_globfree(FsGlob* result);
// The names matching the pattern as a text item list (format 12), sorted;
// host-prefixed in a slave process; 0 when none matches.
int32_t FS_filel(char const* pattern);
int32_t fs_filel_(char const* pattern, int32_t patternLength);
// The matching directories, each ending in '/'; 0 when none.
int32_t FS_dirl(char const* pattern);
int32_t fs_dirl_(char const* pattern, int32_t patternLength);
// Size, used and available kilobytes of the file system that holds the path
// (its nearest existing parent), available reduced by the site's reserve.
void fs_lsinfo2(char const* path, double* size, double* used, double* available);
void fs_lsinfo2_(char const* path, double* size, double* used, double* available, int32_t pathLength);
// The same figures by walking the tree of the path's first component (for
// file systems with sparse files): available is nine tenths of the size less used.
void FS_lsholes(char const* path, int32_t* size, int32_t* used, int32_t* available);
// Sums over the tree below the directory: bytes, 512-byte blocks and space.
void FS_lsdoit(char const* directory, int64_t* bytes, int64_t* blocks, int64_t* space);
// Makes the directory that is to hold the path, with its parents; the status
// is set to FS_ERROR for a path without a directory.
void FS_checkdir(char const* path, int32_t* status);
void fs_checkdir_(char const* path, int32_t* status, int32_t pathLength);
// 0 on success (an existing directory too), else the error number.
int32_t FS_domkdir(char const* path);
int32_t fs_domkdir_(char const* path, int32_t pathLength);
int32_t FS_dormdir(char const* path);
int32_t fs_dormdir_(char const* path, int32_t pathLength);
// Renames a file; across file systems the file (or tree) is copied and the
// original removed.
void FS_dorename(char const* oldName, char const* newName, int32_t* status);
void fs_dorename_(char const* oldName, char const* newName, int32_t* status, int32_t oldLength, int32_t newLength);
// File status in 11 words: device, inode, mode, links, user, group, size (low
// word), access, modification and change times, high word of the size. The
// status is set: 1, FS_NOTFOUND, FS_PROTECTED or FS_ERROR.
void FS_stat(char const* name, int32_t* array, int32_t* status);
void FS_lstat(char const* name, int32_t* array, int32_t* status);
void fs_stat_(char const* name, int32_t* array, int32_t* status, int32_t nameLength);
void fs_lstat_(char const* name, int32_t* array, int32_t* status, int32_t nameLength);
// The status of an open ident from its descriptor.
void FS_fstat(int32_t ident, int32_t* array, int32_t* status);
void fs_fstat_(int32_t* ident, int32_t* array, int32_t* status);
}

#endif
