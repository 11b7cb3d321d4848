#ifndef BASELIB_BASE_FSTYPES_H
#define BASELIB_BASE_FSTYPES_H

#include <cstdint>

// The value types of the file-system face (FS.h): words of the file
// system's option word and scopes handed to it as they stand.
namespace FS {

// The object type and type flags of an option word (2 FS_C, 3 FS_DISK, with
// flags such as FS_NOHEADER: 0x20003), kept in the handle as it stands.
typedef int32_t FileType;
// A disk-area bit of the option word (FS_DATA, FS_SPOOL, FS_SCR) or 0.
typedef int32_t DiskArea;
// The scope of removing, moving and copying (fs_rm_, fs_mv_, fs_cp_).
typedef int32_t DeleteType;
// The kind of lock a lock test asks about (0 write, FS_READONLY read).
typedef int32_t LockedType;

// The result of a handle operation that failed (the handle keeps the error).
constexpr int failed = -989;

}  // namespace FS

#endif
