#ifndef BASELIB_FS_FSLOCK_H
#define BASELIB_FS_FSLOCK_H

#include <cstdint>

// File locks and thread safety. Files that several processes share (stream
// files, disk files, tape images) are protected by advisory whole-file
// record locks: a process that cannot get one polls once a second, announces
// the delay after ten seconds and asks the operator after ten minutes. Beside
// the lock primitive stand the lock queries, taking and releasing the lock of
// an open disk file, the process-wide read-lock switch and the file system's
// own mutex of its thread-safe mode.
//
//   int32_t status = 0;
//   FS_alock(ident, FS_READONLY, &status);   // shared lock; 0 exclusive, -1 release
extern "C" {

// Takes (request 0 exclusive, above 0 shared) or releases (below 0) the lock
// of the open stream, disk or tape-image ident; failures add FS_OSHIT with a
// text in the ident's error text.
void FS_alock(int32_t ident, int32_t request, int32_t* status);
void fs_alock_(int32_t* ident, int32_t* request, int32_t* status);
// The operator dialogue of a lock held for ten minutes: the response 1
// (ignore the lock), 2 (retry) or 3 (fail). The operator's own Abort ends the
// process; when no operator can be asked the answer is 3.
void fs_lockhelp_(char const* name, int32_t* response, int32_t nameLength);
// True when another process holds a lock of that kind (0 write, FS_READONLY
// read) on the named file; a file that cannot be opened is not locked.
int32_t fs_islocked_(char const* name, int32_t* kind, int32_t nameLength);
// Takes the lock of an open disk ident (FS_CANTUSE for other types).
void fs_lockit_(int32_t* ident, int32_t* status);
// Releases the lock of an open disk ident, writing its header first.
void fs_unlockit_(int32_t* ident, int32_t* status);
// -1 in result when another process holds a conflicting lock (option 0
// write, FS_READONLY read) on the descriptor, else 0; the test never changes
// this process's own locks.
void FS_testlock(int32_t fd, int32_t option, int32_t* result);
void fs_testlock_(int32_t* fd, int32_t* option, int32_t* result);
// Switches read locks off (true) or on for the process and its slaves.
void fs_readlocks_(int32_t* flag);
void FS_readlocks(int32_t flag);
// -1 when read locks are switched off, else 0.
int32_t FS_getrlflag();
int32_t fs_getrlflag_();
// Thread-safe mode on or off: makes or destroys the file-system mutex.
void fs_threadsafe_(int32_t* on);
// Takes and releases the file-system mutex; nested takes of the holding
// thread are counted and pass.
void fs_tlock_();
void fs_tunlock_();
}

namespace FsLock {
// The wait between two attempts on a held lock (one second); tests shorten it.
typedef void (*Sleep)();
Sleep& sleepBetweenAttempts();

// Holds the file-system mutex for a scope when thread-safe mode is on.
class Guard {
 public:
  Guard();
  ~Guard();
  Guard(Guard const&) = delete;
  Guard& operator=(Guard const&) = delete;

 private:
  bool myTaken;
};
}  // namespace FsLock

#endif
