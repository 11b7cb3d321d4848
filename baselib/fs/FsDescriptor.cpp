// The descriptor layer: open, read, write, position, size and close.
#include "baselib/fs/FsDescriptor.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "baselib/base/FixedText.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtProcess.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsListing.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/FsUtil.h"
#include "baselib/fs/TapeDevice.h"

using namespace Fs;

namespace {

// The file a descriptor of the ident belongs to: the ident's file, or the
// current volume of a disk file whose descriptor is not the ident's own.
std::string fileOf(int32_t ident, int32_t fd) {
  FsIdent* i = FsIdent::find(ident);
  if (i == nullptr) return std::string();
  // Only a disk ident whose unit differs from the descriptor looks at its current volume; an
  // unknown ident gives an empty name.
  if (i->type == FS_DISK && i->unit != fd)
    if (FsDiskRecord* disk = i->disk())
      if (FsDiskRecord::Volume* v = disk->current()) return v->name;
  return i->name;
}

}  // namespace

namespace FsDescriptor {

void setError(int32_t ident, std::string const& text) {
  // Without a known ident, the text is kept on the root instead.
  if (FsIdent* i = FsIdent::find(ident))
    i->setError(text);
  else
    FsRoot::get().errorText = text;
}

int open(int32_t ident, std::string const& path, int32_t mode, int32_t& status) {
  // The descriptor is returned, and the status bits are added to the caller's.
  int32_t fd = 0;
  FS_copen(ident, path.c_str(), mode, &fd, &status);
  return fd;
}

}  // namespace FsDescriptor

using FsDescriptor::setError;

extern "C" {

void FS_copen(int32_t ident, char const* path, int32_t mode, int32_t* fd, int32_t* status) {
  *fd = 0;
  int flags;
  // Mode 1 creates or truncates, 2 reads only, 3 appends read-write and 4 reads and writes. Any
  // other mode fails with FS_OSHIT and leaves fd at 0.
  switch (mode) {
    case 1: {
      flags = O_RDWR | O_CREAT | O_TRUNC;
      // Scratch names are predictable: a new scratch file is always a new
      // file, never one that somebody put in its place (nor a link to one).
      FsIdent* i = FsIdent::find(ident);
      // An existing scratch file then fails the open with EEXIST, which is reported as FS_OSHIT
      // below.
      if (i != nullptr && i->scratch) flags |= O_EXCL | O_NOFOLLOW;
      break;
    }
    case 2:
      flags = O_RDONLY;
      break;
    case 3:
      flags = O_RDWR | O_APPEND;
      break;
    case 4:
      flags = O_RDWR;
      break;
    default:
      setError(ident, "Unknown option in FS_copen");
      *status = FS_OSHIT;
      return;
  }
  int descriptor = -1;
  // Only an interrupted open is retried, at most ten times; success or any other error stops at
  // once.
  for (int attempt = 0; attempt < 10; ++attempt) {
    descriptor = ::open(path, flags, 0666);  // the umask decides, as for any new file
    if (descriptor >= 0 || errno != EINTR) break;
  }
  if (descriptor < 0) {
    int e = errno;
    // Every error but ENOENT first gets this generic text. Most cases below replace it, while
    // ENOTDIR, EISDIR, EINVAL and ENAMETOOLONG keep it.
    if (e != ENOENT) setError(ident, formatted("FS_copen: %s errno=%d %s", path, e, std::strerror(e)));
    // Status bits are OR'd into the caller's word, which is not cleared here.
    switch (e) {
      case EINTR:
        // Ten interrupted opens: a failure, never a descriptor 0 without status.
        *status |= FS_OSHIT;
        setError(ident, formatted("FS_copen: Interrupted ten times opening %s.", path));
        break;
      case ENOENT:
        *status |= FS_NOTFOUND;
        setError(ident, formatted("FS_copen:%s:", path));
        break;
      case EIO:
      case ENXIO:
      case EFAULT:
      case EEXIST:
      case ETXTBSY:
      case ENOSPC:
      case ELOOP:
        *status |= FS_OSHIT;
        setError(ident, formatted("Error %d in FS_copen.", e));
        break;
      case EACCES:
      case EROFS:
        *status |= FS_PROTECTED;
        setError(ident, formatted("File %s is protected.", path));
        break;
      case ENOTDIR:
      case EISDIR:
      case EINVAL:
      case ENAMETOOLONG:
        *status |= FS_BADNAME;
        break;
      case ENFILE:
        *status |= FS_OSHIT;
        setError(ident, "FS_copen: The system has too many files open.");
        // Running out of descriptors also prints what is open through FS_listall.
        FS_listall();
        break;
      case EMFILE:
        *status |= FS_OSHIT;
        setError(ident, "FS_copen: The process has too many files open.");
        FS_listall();
        break;
      case EOVERFLOW:
        *status |= FS_OSHIT;
        setError(ident, formatted("FS_copen: %s must be opened on a large file system (> 2gb).", path));
        std::printf("FS_copen: %s must be opened on a large file system (> 2gb).\n", path);
        FS_listall();
        break;
      default:
        *status |= FS_OSHIT;
        setError(ident, formatted("Unknown error %d in FS_copen.", e));
        break;
    }
    return;
  }
  *fd = descriptor;
  FsIdent* i = FsIdent::find(ident);
  if (i != nullptr && i->type == FS_VLR && mode == 2 && FsRoot::get().slave) {
    // A slave keeps read-only VLR files open across exec.
    if (fsCommon().debugPrint) std::printf(" FS_copen:Close on exec not set for %s\n", path);
    return;
  }
  // Close-on-exec is added to the descriptor's existing flags. If that fails, the status gets
  // FS_OSHIT, but the open descriptor is still returned in fd.
  int fdFlags = fcntl(descriptor, F_GETFD);
  if (fdFlags < 0 || fcntl(descriptor, F_SETFD, fdFlags | FD_CLOEXEC) < 0) {
    setError(ident, formatted("FS_copen: Error %d from fcntl().", errno));
    *status |= FS_OSHIT;
  }
}

void fs_copen_(int32_t* ident, char const* path, int32_t* mode, int32_t* fd, int32_t* status, int32_t pathLength) {
  // The path is a blank-padded field of pathLength characters, and its trailing blanks are
  // removed.
  std::string name = FixedText::trimmed(path, pathLength);
  FS_copen(*ident, name.c_str(), *mode, fd, status);
}

void FS_cread(int32_t ident, int32_t fd, void* buffer, int32_t count, int32_t async, int32_t* done, int32_t* status) {
  *done = 0;
  // Counts below 1 return at once with done 0 and the status untouched.
  if (count < 1) return;
  if (async != 0) FS_ast(ident);  // transfers completed in the background are not served
  char* into = static_cast<char*>(buffer);
  // At most five read calls that return data or end of file are made. A file shorter than asked
  // ends with done short and no status bit: 12 asked from 10 left gives a read of 10, then four of
  // 0, and done is 10.
  for (int call = 0; call < 5 && *done < count; ++call) {
    ssize_t got = ::read(fd, into + *done, static_cast<size_t>(count - *done));
    if (got > 0) {
      *done += static_cast<int32_t>(got);
      continue;
    }
    if (got == 0) continue;
    int e = errno;
    if (e == EINTR) {
      // The interrupted call is not counted, so interrupts never use up the five attempts.
      --call;  // an interrupted read is resumed
      continue;
    }
    *status |= FS_OSHIT;
    // Any other error sets FS_OSHIT and keeps the bytes already read in done.
    switch (e) {
      case EIO:
        // EIO also prints the file name, which for a disk file on another descriptor is its
        // current volume.
        std::printf("FS_cread: Probably a bad disk:%s\n", fileOf(ident, fd).c_str());
        std::fflush(stdout);
        [[fallthrough]];
      case EBADF:
      case EAGAIN:
      case EFAULT:
      case EISDIR:
      case EINVAL:
        setError(ident, formatted("Error %d in FS_cread. fd=%d nbytes=%d asio=%d", e, fd, count, async));
        break;
      default:
        setError(ident, formatted("Unknown error %d in FS_cread. fd=%d nbytes=%d asio=%d", e, fd, count, async));
        break;
    }
    return;
  }
}

void fs_cread_(int32_t* ident, int32_t* fd, void* buffer, int32_t* count, int32_t* async, int32_t* done,
               int32_t* status) {
  FS_cread(*ident, *fd, buffer, *count, *async, done, status);
}

void FS_cwrite(int32_t ident, int32_t fd, void const* buffer, int32_t count, int32_t async, int32_t* done,
               int32_t* status) {
  *done = 0;
  // Unlike the read, only a count of exactly 0 returns before FS_ast.
  if (count == 0) return;
  if (async != 0) FS_ast(ident);  // transfers completed in the background are not served
  char const* from = static_cast<char const*>(buffer);
  // Writes continue until every byte is out, and interrupted calls are retried without limit.
  while (*done < count) {
    ssize_t put = ::write(fd, from + *done, static_cast<size_t>(count - *done));
    if (put > 0) {
      *done += static_cast<int32_t>(put);
      continue;
    }
    // A write of 0 bytes ends the call with done short and no status bit.
    if (put == 0) return;
    int e = errno;
    if (e == EINTR) continue;
    // A full device or a file-size limit gives FS_NOSPACE without an error text.
    if (e == EFBIG || e == ENOSPC) {
      *status |= FS_NOSPACE;
      return;
    }
    *status |= FS_OSHIT;
    setError(ident, formatted("Error in FS_cwrite: %s fd=%d nbytes=%d", UT_strerror(e), fd, count));
    return;
  }
}

void fs_cwrite_(int32_t* ident, int32_t* fd, void const* buffer, int32_t* count, int32_t* async, int32_t* done,
                int32_t* status) {
  FS_cwrite(*ident, *fd, buffer, *count, *async, done, status);
}

void FS_cclose(int32_t ident, int32_t fd, int32_t* status) {
  // Negative descriptors are ignored, and the status is left untouched.
  if (fd < 0) return;
  // A tape drive's descriptor goes back to its driver.
  if (TapeDevice::close(fd) == 0) {
    // A closed descriptor that was the ident's background one is forgotten.
    if (FsIdent* i = FsIdent::find(ident))
      if (i->background == fd) i->background = -1;
    return;
  }
  int e = errno;
  *status |= FS_OSHIT;
  // EBADF is only recorded, while other errors are also printed through perror.
  if (e == EBADF) {
    setError(ident, formatted("EBADF in FS_cclose, fd=%d.", fd));
    return;
  }
  std::string text = formatted("FS_cclose: Error %d fd=%d\n", e, fd);
  setError(ident, text);
  // errno is restored so that perror reports the close's error and not one set by the calls in
  // between.
  errno = e;
  std::perror(text.c_str());
}

void fs_cclose_(int32_t* ident, int32_t* fd, int32_t* status) { FS_cclose(*ident, *fd, status); }

void FS_lseek(int32_t ident, int32_t fd, int32_t offset, int32_t* status) {
  off_t result = ::lseek(fd, offset, SEEK_SET);
  // Any result other than the requested offset, -1 included, sets FS_OSHIT.
  if (result != offset) {
    *status |= FS_OSHIT;
    setError(ident, formatted("FS_lseek: Error %d from lseek() fd=%d, pos=%d.", errno, fd, offset));
  }
}

void fs_lseek_(int32_t* ident, int32_t* fd, int32_t* offset, int32_t* status) {
  FS_lseek(*ident, *fd, *offset, status);
}

void FS_lseek64(int32_t ident, int32_t fd, int32_t low, int32_t high, int32_t* status, int32_t subtrahend) {
  // The halves form an unsigned 64-bit position from which the subtrahend is taken. High 1, low 16
  // and subtrahend 16 seek to 4294967296.
  off_t wanted = static_cast<off_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                    static_cast<uint32_t>(low)) -
                 subtrahend;
  off_t result = ::lseek(fd, wanted, SEEK_SET);
  // A short or failed seek is printed and flushed as well as recorded.
  if (result != wanted) {
    std::string text = formatted(
        "FS_lseek64: Could not seek to the requested position ... errno=%d, fd=%d, low=%d, high=%d, subtract=%d, "
        "rv=%lld.",
        errno, fd, low, high, subtrahend, static_cast<long long>(result));
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    *status |= FS_OSHIT;
    setError(ident, text);
  }
}

void fs_lseek64_(int32_t* ident, int32_t* fd, int32_t* low, int32_t* high, int32_t* status, int32_t* subtrahend) {
  FS_lseek64(*ident, *fd, *low, *high, status, *subtrahend);
}

int32_t FS_ftell64(int32_t fd, int32_t* high, int32_t addend) {
  off_t offset = ::lseek(fd, 0, SEEK_CUR);
  // On failure, high is -1 and the lseek result is returned.
  if (offset < 0) {
    *high = -1;
    return static_cast<int32_t>(offset);
  }
  // The position plus the addend is split into two halves: offset 4294967300 with addend 0 returns
  // 4 and sets high to 1.
  int64_t value = static_cast<int64_t>(offset) + addend;
  *high = static_cast<int32_t>(value >> 32);
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

int32_t fs_ftell64_(int32_t* fd, int32_t* high, int32_t* addend) { return FS_ftell64(*fd, high, *addend); }

int64_t FS_bpos(int32_t fd) { return static_cast<int64_t>(::lseek(fd, 0, SEEK_CUR)); }

// The Fortran entry returns only the low 32 bits of the position.
int32_t fs_bpos_(int32_t* fd) { return static_cast<int32_t>(FS_bpos(*fd)); }

void FS_fdsize(int32_t fd, int64_t* size, int32_t* status) {
  struct stat s;
  // Success sets the word to FS_SUCCESS, not 0. On failure, ENOENT gives FS_NOTFOUND, EACCES gives
  // FS_PROTECTED and anything else gives FS_ERROR, and size is left unchanged.
  if (::fstat(fd, &s) == 0) {
    *size = static_cast<int64_t>(s.st_size);
    *status = FS_SUCCESS;
    return;
  }
  *status = errno == ENOENT ? FS_NOTFOUND : errno == EACCES ? FS_PROTECTED : FS_ERROR;
}

void fs_fdsize_(int32_t* fd, int64_t* size, int32_t* status) { FS_fdsize(*fd, size, status); }

int32_t FS_optsize(int32_t structure, int32_t field) {
  // The result is optimalTransfer, 65536, unless a nonzero structure is given, in which case
  // ss_putnth_ is called with the field and the value before returning.
  int32_t value = optimalTransfer;
  if (structure != 0) ss_putnth_(&structure, &field, &value, &value);
  return value;
}

// The third argument is ignored.
int32_t fs_optsize_(int32_t* structure, int32_t* field, int32_t*) { return FS_optsize(*structure, *field); }

void FS_pause(int32_t volatile* flag) {
  sigset_t block, previous, none;
  sigemptyset(&block);
  sigaddset(&block, SIGIO);
  // SIGIO is blocked before the flag is tested, so a signal that arrives between the test and the
  // sleep is held until sigsuspend rather than lost.
  sigprocmask(SIG_BLOCK, &block, &previous);
  // sigsuspend lets every signal in while asleep. The loop ends only when a handler has set the
  // flag to 1, as fs_sigc_ does to a waiting disk file's wait word.
  sigemptyset(&none);
  while (*flag != 1) sigsuspend(&none);
  // The caller's mask is restored, SIGIO included.
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void fs_pause_(int32_t volatile* flag) { FS_pause(flag); }

void fs_seekio_(int32_t* operation, int32_t* ident, int32_t* fd, int64_t* position, void* buffer, int32_t* count,
                int32_t* done, int32_t* status, int64_t* current) {
  *done = 0;
  // A seek is made only when the wanted position differs from the current one. Reading 50 bytes at
  // 100 with current at 100 skips the seek and leaves current at 150.
  if (*position != *current) {
    int32_t local = 0, low = static_cast<int32_t>(static_cast<uint32_t>(*position)),
            high = static_cast<int32_t>(*position >> 32);
    FS_lseek64(*ident, *fd, low, high, &local, 0);
    // A failed seek adds its bits and sets current to -1, so the next call seeks again.
    if (local != 0) {
      *status |= local;
      *current = -1;
      return;
    }
  }
  int32_t local = 0;
  // Operation 4 reads and any other value writes, always synchronously. Any failure leaves current
  // at -1, which forces a seek on the next call.
  if (*operation == 4)
    FS_cread(*ident, *fd, buffer, *count, 0, done, &local);
  else
    FS_cwrite(*ident, *fd, buffer, *count, 0, done, &local);
  *status |= local;
  *current = local == 0 ? *position + *done : -1;
}
}
