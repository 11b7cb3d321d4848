// Tape drive control: opening the device, control and status requests and
// their judgement into status bits.
#include <errno.h>
#include <fcntl.h>
#include <sys/mtio.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/UtProcess.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/FsUtil.h"
#include "baselib/fs/TapeDevice.h"

using namespace Fs;

namespace {

void systemSleep(unsigned seconds) { ::sleep(seconds); }
// Delay before FS_tpopen retries an open; FsTape::setSleep replaces it, as the tests do to record
// the seconds.
void (*sleeper)(unsigned) = systemSleep;

// The error text of the ident, errno left as it was.
void setErrorKeepingErrno(FsIdent& i, std::string const& text) {
  // errno is restored after setError so that FS_tstatus, called next by the rewind, skip and
  // tape-mark routines, saves the failed request's errno in savedErrno.
  int saved = errno;
  i.setError(text);
  errno = saved;
}

}  // namespace

namespace FsTape {

// A non-tape ident goes to failCall under the caller's routine name.
FsTapeRecord& record(FsIdent& ident, char const* routine) {
  FsTapeRecord* t = tapeOf(ident);
  if (t == nullptr) ErFacility::failCall(routine, 42, "Bad type of object.");
  return *t;
}

void setSleep(void (*sleep)(unsigned)) { sleeper = sleep != nullptr ? sleep : systemSleep; }

}  // namespace FsTape

extern "C" {

// Codes 0 to 8 index the table (5 gives MTREW, 6 MTOFFL); 14 and 15 pass on as 101 and 102; any
// other code, negatives included, goes to failCall.
int32_t FS_translateop(int32_t code) {
  static int32_t const operations[] = {MTWEOF, MTFSF, MTBSF, MTFSR, MTBSR, MTREW, MTOFFL, MTNOP, MTERASE};
  if (code >= 0 && code <= 8) return operations[code];
  if (code == 14) return 101;
  if (code == 15) return 102;
  ErFacility::failCall("FS_translateop", 42, "Unknown FS_TO option (%d), cannot translate.", code);
}

int32_t fs_translateop_(int32_t* code) { return FS_translateop(*code); }

int32_t FS_mtop(int32_t ident, int32_t code, int32_t count) {
  // Code 8 succeeds before the ident is looked up, so an erase never reaches the drive.
  if (code == 8) return 0;
  FsIdent& i = FsIdent::of(ident);
  mtop request{};
  request.mt_op = static_cast<short>(FS_translateop(code));
  request.mt_count = count;
  // No descriptor, as after a failed FS_tpopen: success with nothing sent, though an unknown code
  // has already failed above.
  if (i.unit < 0) return 0;
  if (TapeDevice::ioctl(i.unit, MTIOCTOP, &request) == 0) return 0;
  int e = errno;
  setErrorKeepingErrno(i, formatted("FS_mtop: Operation %d on unit %d by pid %d failed: %s.\n", request.mt_op, i.unit,
                                    static_cast<int>(::getpid()), UT_strerror(e)));
  return -1;
}

int32_t fs_mtop_(int32_t* ident, int32_t* code, int32_t* count) { return FS_mtop(*ident, *code, *count); }

void FS_tstatus(int32_t ident, int32_t* status) {
  FsIdent& i = FsIdent::of(ident);
  FsTapeStatus& s = FsTape::record(i, "FS_tstatus").status;
  // Keeps the errno of the previous request for the callers to judge, then clears errno for this
  // request.
  s.savedErrno = errno;
  errno = 0;
  mtget get{};
  s.result = TapeDevice::ioctl(i.unit, MTIOCGET, &get) == 0 ? 0 : -1;
  if (s.result != 0) {
    // One retry; perror shows the second error if the retry fails too, else the first.
    int first = errno;
    s.result = TapeDevice::ioctl(i.unit, MTIOCGET, &get) == 0 ? 0 : -1;
    int second = errno;
    errno = s.result != 0 ? second : first;
    std::fflush(stdout);
    std::perror("FS_tstatus:");
    errno = second;
    if (s.result != 0) {
      s.savedErrno = second;
      if (second == EIO) {
        *status |= FS_ERROR;
      } else if (second == EACCES) {
        *status |= FS_PROTECTED;
      } else {
        i.setError(formatted("FS_tstatus: Error %d getting status, fd=%d.", second, i.unit));
        *status |= FS_OSHIT;
      }
      // Returns before the fields below, so state and positions keep their earlier values.
      return;
    }
  }
  s.driveType = static_cast<int32_t>(get.mt_type);
  // requested 10 with transferred 4 gives 6, with transferred -1 gives 10; requested 0 or below
  // gives 0.
  if (s.requested >= 1)
    s.residual = s.transferred >= 0 ? s.requested - s.transferred : s.requested;
  else
    s.residual = 0;
  unsigned long const g = static_cast<unsigned long>(get.mt_gstat);
  int32_t state = 0;
  if (GMT_ONLINE(g)) state |= FsTape::online;
  if (GMT_EOF(g)) state |= FsTape::tapeMark;
  if (GMT_WR_PROT(g)) state |= FsTape::writeProtected;
  if (get.mt_resid != 0) state |= FsTape::shortTransfer;
  if (GMT_BOT(g)) state |= FsTape::beginning;
  if (GMT_EOT(g)) state |= FsTape::endOfTape;
  // Replaced whole, and requested is cleared next, so bits and counts of an earlier request do not
  // linger.
  s.state = state;
  s.requested = 0;
  s.errorRegister = 0;
  s.fileNumber = static_cast<int32_t>(get.mt_fileno);
  s.blockNumber = static_cast<int32_t>(get.mt_blkno);
}

void fs_tstatus_(int32_t* ident, int32_t* status) { FS_tstatus(*ident, status); }

void fs_pstat_(int32_t* ident, char const* title, int32_t titleLength) {
  FsIdent& i = FsIdent::of(*ident);
  FsTapeStatus const& s = FsTape::record(i, "FS_pstat").status;
  std::string const heading = FixedText::trimmed(title, titleLength);
  std::printf(" FS Tape Status:%s\n", heading.c_str());
  // %5xx prints hex then a literal x: state 0x41 shows as '   41x'.
  std::printf("  Dsreg:%5xx  Erreg:%5xx  Resid:%8d\n", static_cast<unsigned>(s.state),
              static_cast<unsigned>(s.errorRegister), s.residual);
  std::printf(" Fileno:%5d  Blkno:%6d\n", s.fileNumber, s.blockNumber);
  std::fflush(stdout);
}

void FS_tpopen(int32_t ident, int32_t* status) {
  FsIdent& i = FsIdent::of(ident);
  FsTapeRecord& t = FsTape::record(i, "FS_tpopen");
  FsRoot& root = FsRoot::get();
  char const* path = t.device.c_str();
  int fd = -1;
  // Only an EIO with offlineDelay above 0 earns one retry after that many seconds; a second EIO
  // ends as FS_OFFLINE.
  for (bool retried = false;;) {
    i.unit = -1;
    fd = TapeDevice::open(path, O_RDONLY, 0777);
    if (fd >= 0) break;
    int const e = errno;
    if (e == EIO && !retried && root.offlineDelay > 0) {
      retried = true;
      sleeper(static_cast<unsigned>(root.offlineDelay));
      continue;
    }
    if (e == EIO || e == ENXIO) {
      *status |= FS_OFFLINE;
    } else if (e == EBUSY || e == 0) {
      *status |= FS_INUSE;
    } else {
      i.setError(formatted("FS_tpopen: Error %d from open().", e));
      *status |= FS_OSHIT;
    }
    return;
  }
  bool const readOnly = i.readOnly || (i.option & FS_READONLY) != 0;
  if (!readOnly) {
    // The read-only open comes first; a writing open then reopens read-write, which a
    // write-protected tape refuses.
    TapeDevice::close(fd);
    fd = TapeDevice::open(path, O_RDWR, 0777);
    if (fd < 0) {
      int const e = errno;
      *status = e == EIO || e == EACCES ? FS_PROTECTED : FS_OSHIT;
      return;
    }
  }
  if ((i.option & FS_ASYNC) != 0) {
    try {
      // If FS_asm throws, the descriptor is closed and the unit stays -1.
      FS_asm(ident, fd, status);
    } catch (...) {
      TapeDevice::close(fd);
      throw;
    }
  }
  i.unit = fd;
  // Only a read-only open in a slave process keeps the descriptor across exec.
  if (readOnly && root.slave) {
    if (fsCommon().debugPrint) {
      std::printf(" FS_tpopen:Close on exec not set for %s\n", path);
      std::fflush(stdout);
    }
  } else if (TapeDevice::fcntl(fd, F_SETFD, FD_CLOEXEC) == -1) {
    i.setError(formatted("FS_tpopen: Error %d from fcntl().", errno));
    *status |= FS_OSHIT;
  }
}

void fs_tpopen_(int32_t* ident, int32_t* status) { FS_tpopen(*ident, status); }

void fs_trewind_(int32_t* ident, int32_t* unload, int32_t* status, int32_t* wait) {
  FsIdent& i = FsIdent::of(*ident);
  FsTapeStatus const& s = FsTape::record(i, "FS_trewind").status;
  int32_t const code = (*unload & 1) != 0 ? 6 : 5;
  for (int retries = 0;; ++retries) {
    int32_t const result = FS_mtop(*ident, code, 1);
    // Without bit 0 of wait nothing is judged and status is left as passed in.
    if ((*wait & 1) == 0) return;
    FS_tstatus(*ident, status);
    if (s.result != 0) {
      if (s.savedErrno == EIO) {
        *status &= ~FS_OSHIT;
        *status |= FS_ERROR;
      }
    } else if (result != 0) {
      // Judged from the drive state and the saved errno: offline or EACCES gives FS_OFFLINE, EIO,
      // ENOLINK or EBUSY FS_ERROR, anything else FS_OSHIT with a text.
      if ((s.state & FsTape::online) == 0) {
        *status |= FS_OFFLINE;
      } else if (s.savedErrno == EIO || s.savedErrno == ENOLINK || s.savedErrno == EBUSY) {
        *status |= FS_ERROR;
      } else if (s.savedErrno == EACCES) {
        *status |= FS_OFFLINE;
      } else {
        i.setError(formatted("FS_trewind: ioctl() failed. errno=%3d fd=%3d.", s.savedErrno, i.unit));
        *status |= FS_OSHIT;
      }
    }
    // Only a status of exactly FS_ERROR is retried, up to ten times: EBUSY twice then success
    // takes three requests and returns 0.
    if (*status != FS_ERROR || retries >= 10) return;
    *status = 0;
  }
}

void fs_tskipfile_(int32_t* ident, int32_t* direction, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsTapeStatus const& s = FsTape::record(i, "FS_tskipfile").status;
  int32_t const result = FS_mtop(*ident, *direction == 1 ? 1 : 2, 1);
  FS_tstatus(*ident, status);
  if (s.result != 0) return;
  if ((s.state & FsTape::online) == 0) {
    *status |= FS_OFFLINE;
    return;
  }
  if (result == 0) {
    int32_t const before = *status;
    if ((s.state & FsTape::endOfTape) != 0) *status |= FS_ENDVOLUME;
    if ((s.state & FsTape::beginning) != 0) *status |= FS_BEGVOLUME;
    // A successful skip that met neither an end nor a tape mark is a system failure; before spots
    // only bits added here.
    if (*status == before && (s.state & FsTape::tapeMark) == 0) {
      i.setError("Error in FS_tskipfile.");
      *status |= FS_OSHIT;
    }
  } else if (s.savedErrno == EIO) {
    if ((s.state & FsTape::endOfTape) != 0) *status |= FS_ENDVOLUME;
    if ((s.state & FsTape::beginning) != 0) *status |= FS_BEGVOLUME;
  } else {
    fs_pstat_(ident, "FS_tskipfile", 12);
    i.setError(formatted("FS_tskipfile error=%4d.", s.savedErrno));
    *status |= FS_OSHIT;
  }
}

void fs_weof_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsTapeStatus const& s = FsTape::record(i, "FS_weof").status;
  int32_t const result = FS_mtop(*ident, 0, 1);
  FS_tstatus(*ident, status);
  if (s.result != 0) return;
  bool const online = (s.state & FsTape::online) != 0;
  // Online success reports only the end of the tape; online failure is FS_ERROR for EIO, else
  // FS_OSHIT; offline success is FS_OSHIT, offline failure FS_OFFLINE.
  if (online && result == 0) {
    if ((s.state & FsTape::endOfTape) != 0) *status |= FS_ENDVOLUME;
  } else if (online) {
    if (s.savedErrno == EIO) {
      *status |= FS_ERROR;
    } else {
      fs_pstat_(ident, "FS_weof", 7);
      *status |= FS_OSHIT;
      i.setError("Drive is online but write failed.");
    }
  } else if (result == 0) {
    *status |= FS_OSHIT;
    i.setError("Offline but write successful.");
  } else {
    *status |= FS_OFFLINE;
  }
}
}
