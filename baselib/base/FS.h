#ifndef BASELIB_BASE_FS_H
#define BASELIB_BASE_FS_H

#include <cstdint>
#include <vector>

#include "baselib/base/FsTypes.h"
#include "baselib/base/iCFile.h"
#include "baselib/base/iFile.h"
#include "baselib/base/ioCFile.h"
#include "baselib/base/ioFile.h"
#include "baselib/fs/FsConstants.h"
#include "utility/hFilename.h"
#include "utility/hString.h"

// The object-oriented face of the base library's file system for the rest
// of kelvoaccess: free functions that open, create, remove, move, copy and
// test files, ask for disk space, scratch directories and temporary names,
// switch read locks, list the files that match a pattern and name the
// cluster of a host, and the file handles (iFile.h and its relatives) that
// wrap one open file. Option words, status words and file types are those of
// the file system (baselib/fs/FsConstants.h: Fs::FS_C, Fs::FS_STATUS, ...).
//
// The first FS::getCluster of the process starts the base library
// (Kelvo::initialise): every road that opens a catalog comes through it.
//
//   FS::iFile in = FS::open(hFilename("/data/line7.sgy"), Fs::FS_C, Fs::FS_STATUS, 0);
//   if (!in.isGood()) in.terminate();                      // raises the decoded status
//   std::vector<char> head(3600);
//   in.read(1, head.data(), 3600, Fs::FS_SYNC);            // byte positions count from 1
//   in.close();
//
// Opening never reports by itself: with FS_STATUS (which the stores pass) a
// failed open only leaves the handle not good; without it the file system
// reports the failure as well.
namespace FS {

// --- opening ---------------------------------------------------------------------
// An existing file, read only (FS_READONLY is added to type and options).
iFile open(hFilename const& name, FileType type, int options, int recordLength);
// The same as a byte-range handle.
iCFile copen(hFilename const& name, FileType type, int options, int recordLength);
// An existing file for reading and writing.
ioFile update(hFilename const& name, FileType type, int options, int recordLength);
ioCFile cupdate(hFilename const& name, FileType type, int options);
// A new file (FS_CREATE and the area are added) of fixed-length records; the
// size is in the units of the file system's open and must fit 32 bits (a
// larger one gives a handle that is not good, with status FS_BADPARAM).
ioFile create(hFilename const& name, FileType type, int options, int recordLength, long long size, DiskArea area);
ioCFile ccreate(hFilename const& name, FileType type, int options, int recordLength, long long size, DiskArea area);

// --- space and names -------------------------------------------------------------
// A directory of the area with room for size, blanks stripped; empty when none has room.
hString getSpace(DiskArea area, int size);
// The scratch directory, ending in the file separator; empty when there is none.
hString scratchDirectory();
// "<scratch directory><prefix>HESK<pid>_<n>.tmp" (six digits each), n counting
// the calls of the process from 1; a null prefix counts as empty.
hString getTempFilename(char const* prefix);
// Total, used and available kilobytes of the file system that holds the path
// (FS_lsinfo; each 0 when it cannot tell).
void lsInfo(hFilename const& name, int& total, int& used, int& available);

// --- files by name ---------------------------------------------------------------
// fs_rm_: 1 when the file is gone, a missing file included; else the status.
int rm(DeleteType scope, hFilename const& name);
// fs_mv_ and fs_cp_: 1 on success, else the status.
int mv(DeleteType scope, hFilename const& oldName, hFilename const& newName);
int cp(DeleteType scope, hFilename const& source, hFilename const& target);
// True when the file or directory exists; a directory name may end in "/".
bool exists(hFilename const& name);
// True when another process holds a lock of that kind on the file.
bool isLocked(hFilename const& name, LockedType scope);
// The names of the bits of a status word ("FS_NOTFOUND+FS_ERROR").
void decode(int status, hString& text);
// Makes the directory; with recursive, every missing parent first. True when
// the directory could be made (or existed).
bool mkdir(hFilename const& name, bool recursive);
// The files that match the pattern, in the file system's order (emptied first).
void getMatchingFiles(hString const& pattern, std::vector<hFilename>& files);

// --- switches ----------------------------------------------------------------------
// The file system's thread-safe mode (its mutex); nothing in kelvoaccess switches it on.
void threadSafe(bool on);
void disableReadLocks();
void enableReadLocks();
bool areReadLocksDisabled();

// Starts the base library (once per process), then the cluster name of the
// host as the file system answers it: this host's name for a member of this
// host's pool, else the host itself; trailing blanks removed.
hString getCluster(hString const& host);

}  // namespace FS

#endif
