#ifndef BASELIB_FS_FSAREAS_H
#define BASELIB_FS_FSAREAS_H

#include <cstdint>
#include <string>

// Disk areas and free space. The data volumes of disk files are spread over
// the directories of the site's areas (data, spool, scratch and nearline
// lists of the root, or a nearline file's own directories): a new volume
// gets a directory with room ("most" free space, or round robin) and a name;
// when none has room the operator is asked to make some.
//
//   std::string directory = FsAreas::findSpace(0, Fs::listData, 10000000);   // "" when none has room
extern "C" {

// A directory of the list (58 data, 59 spool, 60 scratch, 61 nearline host
// directories, 43 the ident's nearline directories) whose available space is
// at least size bytes (times the pad factor), ending in "/"; blank for none.
void fs_findspace_(int32_t* ident, int32_t* list, int64_t* size, char* directory, int32_t directoryLength);
// Makes sure entry index of a nearline list exists as a directory: status 1,
// else FS_ERROR with a warning.
void fs_checknear_(int32_t* owner, int32_t* list, int32_t* index, int32_t* status);
// Asks the operator to free megabytes in an area (FS_DATA, FS_SPOOL, FS_SCR or
// the nearline area) or, with area 0, on the file system of one disk name:
// status 1 when room was made, FS_ABORT when he gave up.
void fs_makespace_(int32_t* megabytes, int32_t* area, char const* disk, int32_t* status, int32_t diskLength);
int32_t FS_makespace(int32_t megabytes, int32_t area, char const* disk, int32_t* status);
// Names a new data volume (its position in the volume list) of the open disk file.
void fs_volname_(int32_t* ident, int32_t* position, int32_t* number, int32_t* status);
// The block size of the first directory of area 1, 2 or 3, or of the named path.
void fs_blksize_(int32_t* area, char const* name, int32_t* status, int32_t* blockSize, int32_t nameLength);
// statfs of a path in six words: available, free and total blocks, block size,
// free and total file nodes; the status is set (1, FS_NOTFOUND, FS_PROTECTED, FS_ERROR).
void FS_statfs(char const* path, int32_t* information, int32_t* status);
void fs_statfs_(char const* name, int32_t* information, int32_t* status, int32_t nameLength);
// A directory of the area (FS_DATA, FS_SPOOL, FS_SCR) with room for size bytes; blank for none.
void fs_getspace_(char* result, int32_t resultLength, int32_t* area, int32_t* size);
// The free space of an area (FS_DATA, FS_SPOOL, FS_SCR, 63 nearline) in megabytes (millions of bytes).
int32_t fs_totspace_(int32_t* area);
// Kilobytes of the file system that holds the path: total, used, available.
void FS_lsinfo(char const* path, int32_t* total, int32_t* used, int32_t* available);
void fs_lsinfo_(char const* path, int32_t* total, int32_t* used, int32_t* available, int32_t pathLength);
}

namespace FsAreas {
// fs_findspace_ as a string.
std::string findSpace(int32_t ident, int32_t list, int64_t size);
// Asks for room for bytes on the disk that holds the file name (the name cut
// at its first "/" after the first character); the status of the request.
int32_t askSpaceFor(std::string const& name, int64_t bytes);
}  // namespace FsAreas

#endif
