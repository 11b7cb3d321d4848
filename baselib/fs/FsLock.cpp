// File locks, lock queries and the file system's mutex.
#include "baselib/fs/FsLock.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtDate.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/base/UtProcess.h"
#include "baselib/comm/oc/OcInteract.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDescriptor.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsRemote.h"
#include "baselib/fs/FsSlave.h"
#include "baselib/fs/FsReport.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/comm/pc/PtThreads.h"

using namespace Fs;

namespace {

void oneSecond() { ::sleep(1); }

// The current date and time in the standard style, as "date time".
std::string now() {
  // UT_date fills fixed-width fields; both are trimmed and joined by one space.
  char date[20], time[20];
  UT_date(date, time, "STANDARD", "STANDARD", sizeof date, sizeof time);
  return FixedText::trimmed(date, sizeof date) + " " + FixedText::trimmed(time, sizeof time);
}

// The format attribute lets the compiler check each call's arguments. Every message is flushed at
// once, so it appears while the process is still waiting.
void say(char const* format, ...) __attribute__((format(printf, 1, 2)));
void say(char const* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

// The lock word of the ident's type record; a type without one is a program error.
int32_t& lockWord(FsIdent& i) {
  // Stream and tape-image objects keep the lock state in the stream record, and disk objects in
  // the disk record. Any other type, or a missing record, ends in ErFacility::fatal.
  if (i.type == FS_C || i.type == FS_TIMAGE)
    if (FsStreamRecord* s = i.stream()) return s->lockState;
  if (i.type == FS_DISK)
    if (FsDiskRecord* d = i.disk()) return d->lockState;
  ErFacility::fatal("FS_alock", 42, "Bad object type.");
}

// Writes the lock-information file beside the locked file; false when it
// cannot be opened.
bool writeLockInformation(std::string const& name) {
  // The file's name is the locked file's name plus ".info", and it is truncated on each lock. Host
  // and user fall back to "N/A"; HPMID is empty unless UT_getenv fills it.
  std::string info = name + ".info";
  std::ofstream out(info, std::ios::trunc);
  if (!out) {
    say("Failed to open %s to log process info, skipping ... (%s)\n", info.c_str(), now().c_str());
    return false;
  }
  char host[64] = "N/A", user[64] = "N/A", hpmid[64] = "";
  if (UT_hostname(host, 63) != 0 || host[0] == '\0') std::strcpy(host, "N/A");
  if (UT_getuser(user, 63) == nullptr || user[0] == '\0') std::strcpy(user, "N/A");
  UT_getenv("HPMID", hpmid, 63);
  char text[512];
  std::snprintf(text, sizeof text, "PID   = %d\nHOST  = %s\nUSER  = %s\nHPMID = %s\nTIME  = %s", static_cast<int>(getpid()),
                host, user, hpmid, now().c_str());
  out << text;
  return true;
}

// The depth of fs_tlock_ calls in this thread; only the outermost call takes or releases the
// mutex.
thread_local int32_t theNesting = 0;

}  // namespace

namespace FsLock {

// Returned by reference, so the function FS_alock calls after each busy attempt can be replaced;
// it starts as a one-second sleep.
Sleep& sleepBetweenAttempts() {
  static Sleep sleep = oneSecond;
  return sleep;
}

// The mutex is taken only while thread safety is on. myTaken makes the destructor release exactly
// what the constructor took, even if the setting changes in between.
Guard::Guard() : myTaken(false) {
  FsRoot& root = FsRoot::get();
  if (root.threadSafe) {
    fs_tlock_();
    myTaken = true;
  }
}

Guard::~Guard() {
  if (myTaken) fs_tunlock_();
}

}  // namespace FsLock

extern "C" {

// Request 0 asks for a write lock, a positive request for a read lock, and a negative one unlocks.
// On success the lock word becomes -1 for a lock and 0 for an unlock. Failures set the ident's
// error text and add FS_OSHIT to the status.
void FS_alock(int32_t ident, int32_t request, int32_t* status) {
  FsRoot& root = FsRoot::get();
  FsIdent& i = FsIdent::of(ident);
  short type = request == 0 ? F_WRLCK : (request > 0 ? F_RDLCK : F_UNLCK);
  int32_t state = request < 0 ? 0 : -1;
  // With read locks disabled, a read request does nothing, not even set the lock word.
  if (type == F_RDLCK && root.readLocksDisabled) return;
  int32_t& word = lockWord(i);
  // Bypassed idents, and every ident while locking is off, only record the state.
  if (i.bypass || !root.locking) {
    word = state;
    return;
  }
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  // A start and length of 0 cover the whole file, whatever its size.
  lock.l_start = 0;
  lock.l_len = 0;
  int32_t attempt = 0;
  bool announced = false;
  for (;;) {
    if (::fcntl(i.unit, F_SETLK, &lock) == 0) break;
    int e = errno;
    // An interrupted call is retried at once, without the pause, but still counts as an attempt.
    if (e == EINTR) {
      ++attempt;
      continue;
    }
    if (e == EAGAIN || e == EACCES) {
      FsLock::sleepBetweenAttempts()();
      // Attempts 0 to 600 each pause and retry, and attempt 10 prints the notice. Attempt 601
      // pauses and then asks the operator, so about ten minutes pass with one-second pauses.
      if (attempt == 10) {
        say("Failed to get lock %s, retrying ... (%s)\n", i.name.c_str(), now().c_str());
        announced = true;
        ++attempt;
        continue;
      }
      if (attempt <= 600) {
        ++attempt;
        continue;
      }
      say("Retrial lasts for over 10 minutes, requesting operator for help ... (%s)\n", now().c_str());
      int32_t response = -1;
      fs_lockhelp_(i.name.data(), &response, static_cast<int32_t>(i.name.size()));
      switch (response) {
        case 2:
          say("Operator chose to retry for another 10 minutes. (%s)\n", now().c_str());
          // Retry resets the count, so another full round follows, with the notice again at
          // attempt 10.
          attempt = 0;
          continue;
        case 1:
          say("Operator chose to ignore the lock and continue with success. (%s)\n", now().c_str());
          // Ignoring the lock returns with the status untouched and the lock word left as it was.
          return;
        case 3:
          say("Operator chose to return with an error status. (%s)\n", now().c_str());
          i.setError("FS_alock: Failed to obtain lock.");
          *status |= FS_OSHIT;
          return;
        default:
          say("FS_alock: Bad response from OC_interact (%s)\n", now().c_str());
          i.setError("FS_alock: Bad response from OC_interact");
          *status |= FS_OSHIT;
          return;
      }
    }
    char text[256];
    if (e == EBADF) {
      std::snprintf(text, sizeof text, "FS_alock: Bad file descriptor fd=%d lock=%d. (%s)", i.unit, request,
                    now().c_str());
    } else if (e == ENOLCK) {
      std::snprintf(text, sizeof text, "FS_alock: No more locks available.");
      // Only the no-locks case is also reported through the error facility; the other texts go to
      // the ident alone.
      ErFacility::error("FS_alock", 73, "%s", text);
    } else {
      std::snprintf(text, sizeof text, "Unknown error return %d in FS_alock. (%s)", e, now().c_str());
    }
    i.setError(text);
    *status |= FS_OSHIT;
    return;
  }
  word = state;
  std::string const& pattern = root.lockPattern;
  // Lock information is written only when lockInfo is 1 and the name ends with lockPattern. If
  // that file can't be opened, the success notice is skipped.
  if (root.lockInfo == 1 && i.name.size() >= pattern.size() &&
      i.name.compare(i.name.size() - pattern.size(), pattern.size(), pattern) == 0) {
    if (!writeLockInformation(i.name)) return;
  }
  if (announced) say("Succeeded to get lock %s, continuing ... (%s)\n", i.name.c_str(), now().c_str());
}

void fs_alock_(int32_t* ident, int32_t* request, int32_t* status) { FS_alock(*ident, *request, status); }

// Asks the operator through oc_interact_ what to do about a lock held too long, and returns the
// choice in response. When nothing is chosen the response is 3, the error return.
void fs_lockhelp_(char const* name, int32_t* response, int32_t nameLength) {
  std::string lines[7] = {"This process encounters a held lock",
                          "and is stuck for over 10 minutes, ",
                          "The lock is located at:",
                          FixedText::trimmed(name, nameLength),
                          "Please contact user about this. The",
                          "job will hang until you choose a",
                          "proper action from below.\\n"};
  int32_t workspace = ss_init_();
  int32_t length = 5;
  int32_t codes[1] = {0x1118C000};  // element 4: text(*)
  int32_t message = ss_define_(&workspace, &length, codes);
  int32_t element = 4;
  // The seven message lines go into element 4 of the new structure, indexed from 1.
  for (int32_t k = 1; k <= 7; ++k)
    ss_putatext_(&message, &element, &k, lines[k - 1].data(), static_cast<int32_t>(lines[k - 1].size()));
  char brief[64];
  FixedText::fill(brief, sizeof brief, std::string("Problem waiting on lock, reply for more info"));
  char answers[6];
  // Six characters hold three two-character answers, each matched in order with a 30-column
  // description.
  std::memcpy(answers, "coreer", 6);
  char descriptions[90];
  FixedText::fill(descriptions, 30, std::string("Ignore the lock and continue."));
  FixedText::fill(descriptions + 30, 30, std::string("Retry for another 10 mins."));
  FixedText::fill(descriptions + 60, 30, std::string("Flag error and continue."));
  int32_t kind = 4, count = 3, result = 0, list = 0;
  oc_interact_(&kind, brief, &message, &element, &count, answers, descriptions, &result, &list, sizeof brief, 2, 30);
  // The message structure is removed in every case, before the result is examined.
  ss_remove_(&message);
  if (result == 0) {
    // Nobody could be asked (or nothing was chosen): the lock is reported as not obtained.
    if (list != 0) ss_remove_(&list);
    *response = 3;
    return;
  }
  // Result 4 aborts the process. Other results take the first integer of the returned list, or 0
  // without a list; FS_alock treats 0 as a bad response.
  if (result == 4) {
    say("Operator chose the option Abort. Aborting ... (%s)", now().c_str());
    ut_abort_();
  }
  *response = list != 0 ? ir_getisr_(&list) : 0;
}

// Returns -1 when FS_testlock finds a lock conflicting with the scope asked for (0 for write,
// FS_READONLY for read), else 0. Remote names are passed to fs_rfislock_.
int32_t fs_islocked_(char const* name, int32_t* kind, int32_t nameLength) {
  FsRoot& root = FsRoot::get();
  if (*kind != 0 && *kind != FS_READONLY) ErFacility::failCall("FS_islocked", 42, "Illegal scope value.");
  std::string file = FixedText::trimmed(name, nameLength);
  if (FsRemote::isRemote(file)) {
    int32_t status = 0;
    if (!FsRemote::allowed("FS_islocked", file, 0, status)) return 0;
    return fs_rfislock_(file.c_str(), kind, static_cast<int32_t>(file.size()));
  }
  // A throwaway ident opens the file, with mode 2 for the read scope and 4 otherwise. The ident is
  // discarded afterwards, and a failed open reports unlocked.
  int32_t ident = fs_newcmn_(&root.id);
  int32_t status = 0, result = 0;
  int fd = FsDescriptor::open(ident, file, *kind == FS_READONLY ? 2 : 4, status);
  if (status == 0 && fd > 0) {
    FS_testlock(fd, *kind, &result);
    ::close(fd);
  }
  FsIdents::discard(ident);
  return result == -1 ? -1 : 0;
}

void fs_lockit_(int32_t* ident, int32_t* status) {
  *status = 0;
  FsIdents::check(*ident, "FS_lockit");
  FsIdent& i = FsIdent::of(*ident);
  // A non-disk ident gets FS_CANTUSE, and outstanding requests add FS_MUSTWAIT. A local lock is
  // taken only with a clean status and no lock held; the FS_READONLY bit of the open options picks
  // its kind. fs_finish_ sees the status in every case.
  FsDiskRecord* disk = i.type == FS_DISK ? i.disk() : nullptr;
  if (disk == nullptr) {
    *status |= FS_CANTUSE;
  } else {
    if (disk->inProgress != 0 || disk->finished != 0) *status |= FS_MUSTWAIT;
    if (i.remote)
      fs_rflockit_(ident, status);
    else if (*status == 0 && disk->lockState == 0)
      FS_alock(*ident, i.option & FS_READONLY, status);
  }
  int32_t routine = FS_lockitCode;
  fs_finish_(ident, &routine, status);
}

void fs_unlockit_(int32_t* ident, int32_t* status) {
  *status = 0;
  FsIdents::check(*ident, "FS_unlockit");
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord* disk = i.type == FS_DISK ? i.disk() : nullptr;
  if (disk == nullptr) {
    *status |= FS_CANTUSE;
  } else {
    if (disk->inProgress != 0 || disk->finished != 0) *status |= FS_MUSTWAIT;
    if (i.remote) {
      fs_rfunlockit_(ident, status);
    } else if (*status == 0 && disk->lockState == -1) {
      // The header is written while the lock is still held, and only then is the lock dropped;
      // read-only idents skip the write.
      if (!i.readOnly) fs_writemvh_(ident, status);
      FS_alock(*ident, -1, status);
    }
  }
  int32_t routine = FS_unlockitCode;
  fs_finish_(ident, &routine, status);
}

void FS_testlock(int32_t fd, int32_t option, int32_t* result) {
  *result = 0;
  // With locking off, every file reads as unlocked.
  if (!FsRoot::get().locking) return;
  if (option != 0 && option != FS_READONLY) ErFacility::failCall("FS_testlock", 42, "Bad option.");
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = option == 0 ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  // F_GETLK asks without taking: this process's own locks stay as they are.
  for (int attempt = 0;; ++attempt) {
    if (::fcntl(fd, F_GETLK, &lock) == 0) {
      if (lock.l_type != F_UNLCK) *result = -1;
      return;
    }
    int e = errno;
    // Up to ten interrupted calls are retried; an eleventh interruption fails the call.
    if (e == EINTR && attempt < 10) continue;
    if (e == EINTR) ErFacility::failCall("FS_testlock", 72, "Repeated interupts,cannot test lock.");
    if (e == EBADF) ErFacility::failCall("FS_testlock", 42, "Bad file descriptor.");
    if (e == ENOLCK) ErFacility::failCall("FS_testlock", 72, "No more locks available.");
    ErFacility::failCall("FS_testlock", 72, "Unknown error returned, errno=%d.", e);
  }
}

void fs_testlock_(int32_t* fd, int32_t* option, int32_t* result) { FS_testlock(*fd, *option, result); }

void fs_readlocks_(int32_t* flag) {
  FsIdents::check(-1, "FS_readlocks");
  FsRoot& root = FsRoot::get();
  // Only bit 0 of the flag counts. A setting equal to the current one returns without telling the
  // slaves.
  bool disable = (*flag & 1) != 0;
  if (disable == root.readLocksDisabled) return;
  root.readLocksDisabled = disable;
  // Every running slave is told (no reply).
  for (auto& slave : FsSlave::all()) {
    if (slave->channel == 0) continue;
    int32_t flag = disable ? -1 : 0;
    fs_sendrf_(*slave, FsSlave::disablerl, &flag, 4);
  }
}

void FS_readlocks(int32_t flag) {
  // Any nonzero flag becomes the logical -1, whose bit 0 is set.
  int32_t logical = flag != 0 ? -1 : 0;
  fs_readlocks_(&logical);
}

int32_t FS_getrlflag() { return FsRoot::get().readLocksDisabled ? -1 : 0; }

int32_t fs_getrlflag_() { return FsRoot::get().readLocksDisabled ? -1 : 0; }

void fs_threadsafe_(int32_t* on) {
  FsRoot& root = FsRoot::get();
  // Turning the switch on creates the mutex and turning it off destroys it. A failed create is
  // fatal, while a failed destroy is only reported and the switch still goes off.
  bool wanted = (*on & 1) != 0;
  if (wanted && !root.threadSafe) {
    int64_t attributes = 0;
    if (int32_t e = pt_mutex_init_(&root.mutex, &attributes)) {
      pt_error_(&e);
      ErFacility::fatal("FS_threadsafe", 74, "Could not init the mutex.");
    }
    root.threadSafe = true;
  } else if (!wanted && root.threadSafe) {
    if (int32_t e = pt_mutex_destroy_(&root.mutex)) {
      pt_error_(&e);
      ErFacility::error("FS_threadsafe", 74, "Could not destroy the mutex.");
    }
    root.mutex = 0;
    root.threadSafe = false;
  }
}

void fs_tlock_() {
  FsRoot& root = FsRoot::get();
  // Only the outermost call locks. If locking fails, the depth is set back before the fatal
  // report.
  if (++theNesting != 1) return;
  if (int32_t e = pt_mutex_lock_(&root.mutex)) {
    --theNesting;
    pt_error_(&e);
    ErFacility::fatal("FS_tlock", 74, "Could not lock the mutex.");
  }
}

void fs_tunlock_() {
  FsRoot& root = FsRoot::get();
  if (--theNesting > 0) return;
  // Inner calls only lower the depth, and the reset keeps extra unlocks from pushing it below 0.
  // Lock, lock, unlock, unlock gives depths 1, 2, 1, 0, and the mutex is released at 0.
  theNesting = 0;
  if (int32_t e = pt_mutex_unlock_(&root.mutex)) {
    pt_error_(&e);
    ErFacility::error("FS_tunlock", 74, "Could not unlock the mutex.");
  }
}
}
