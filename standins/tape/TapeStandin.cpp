// The stand-in tape drive over medium files.
#include "standins/tape/TapeStandin.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mtio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "baselib/fs/TapeDevice.h"
#include "standins/tape/TapeMedium.h"

namespace TapeStandin {

namespace {

// The format attribute lets the compiler check each call's arguments against its printf format.
void logLine(char const* format, ...) __attribute__((format(printf, 1, 2)));

// Appends one line to the file named by KELVO_TAPE_LOG, opening and closing it each time, and does
// nothing when the variable is unset or empty; errno is restored because callers log after a
// failing call and then return with errno still meant for their own caller.
void logLine(char const* format, ...) {
  char const* path = std::getenv("KELVO_TAPE_LOG");
  if (path == nullptr || *path == '\0') return;
  int saved = errno;
  FILE* f = std::fopen(path, "a");
  if (f != nullptr) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(f, format, arguments);
    va_end(arguments);
    std::fputc('\n', f);
    std::fclose(f);
  }
  errno = saved;
}

// The drive state lives only in the medium file: each call loads it, changes it and saves it, so
// separate opens and other processes see the same tape; in memory only the descriptor-to-path map
// is kept.
class Driver : public TapeDevice::Driver {
 public:
  int open(char const* path, int flags, mode_t) override {
    int result = openDevice(path, flags);
    logLine("open %s %s -> %d %d", path, (flags & O_ACCMODE) == O_RDONLY ? "r" : "rw", result, result < 0 ? errno : 0);
    return result;
  }

  // Only a writable descriptor whose last operation was a write gets the closing mark; entries
  // past the position are dropped first, so the mark ends the data.
  int close(int fd) override {
    // After writes the driver ends the data with a file mark, as st(4) does.
    withMedium(fd, [](TapeMedium& m, Open const& o) {
      if (o.writable && m.lastWasWrite) {
        m.entries.resize(static_cast<size_t>(m.position));
        m.entries.push_back({true, std::string()});
        ++m.position;
      }
      m.lastWasWrite = false;
      return 0;
    });
    // The descriptor is forgotten before ::close, so a later open that gets the same number cannot
    // find this record.
    forget(fd);
    int result = ::close(fd);
    logLine("close %d -> %d %d", fd, result, result < 0 ? errno : 0);
    return result;
  }

  // A read returns 0 at a tape mark and at the end of the data, so errno is logged for 0 as well
  // as for -1.
  ssize_t read(int fd, void* buffer, size_t count) override {
    ssize_t result = transfer(fd, buffer, nullptr, count);
    logLine("read %d %p %zu -> %zd %d", fd, buffer, count, result, result <= 0 ? errno : 0);
    return result;
  }

  ssize_t write(int fd, void const* buffer, size_t count) override {
    ssize_t result = transfer(fd, nullptr, buffer, count);
    logLine("write %d %p %zu -> %zd %d", fd, buffer, count, result, result < 0 ? errno : 0);
    return result;
  }

  // Passes straight through to the /dev/null descriptor that stands for the drive.
  int fcntl(int fd, int command, int argument) override {
    int result = ::fcntl(fd, command, argument);
    logLine("fcntl %d %d %d -> %d %d", fd, command, argument, result, result < 0 ? errno : 0);
    return result;
  }

  // Only MTIOCTOP and MTIOCGET reach the medium; any other request fails with -1 and ENOTTY.
  int ioctl(int fd, unsigned long request, void* argument) override {
    int result = -1;
    if (request == MTIOCTOP) {
      mtop* op = static_cast<mtop*>(argument);
      result = operation(fd, op->mt_op, op->mt_count);
      logLine("mtop %d %d %d -> %d %d", fd, op->mt_op, op->mt_count, result, result < 0 ? errno : 0);
    } else if (request == MTIOCGET) {
      result = status(fd, static_cast<mtget*>(argument));
      logLine("mtget %d -> %d %d", fd, result, result < 0 ? errno : 0);
    } else {
      errno = ENOTTY;
      logLine("ioctl %d %lu -> -1 %d", fd, request, ENOTTY);
    }
    return result;
  }

 private:
  struct Open {
    std::string path;
    bool writable = false;
  };
  std::mutex lock_;
  std::map<int, Open> open_;

  // Copies the record out under the lock so the caller can use it after the lock is released.
  bool find(int fd, Open& o) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = open_.find(fd);
    if (found == open_.end()) return false;
    o = found->second;
    return true;
  }

  void forget(int fd) {
    std::lock_guard<std::mutex> hold(lock_);
    open_.erase(fd);
  }

  // The scripted error of the call, used up once: true when there is one
  // (errno set, result the call's answer).
  static bool scripted(TapeMedium& m, std::string const& call, int& result) {
    // The first script, in file order, for this call with times not 0 applies; times -1 never
    // counts down and stays, so with times 2 two calls fail and the script is then erased.
    for (size_t k = 0; k < m.scripts.size(); ++k) {
      TapeMedium::Script& s = m.scripts[k];
      if (s.call != call || s.times == 0) continue;
      result = s.result;
      errno = s.error;
      if (s.times > 0 && --s.times == 0) m.scripts.erase(m.scripts.begin() + static_cast<long>(k));
      return true;
    }
    return false;
  }

  // A scripted open failure is saved back so its use is counted, with errno kept across the save;
  // otherwise the medium is not changed and is not written.
  int openDevice(char const* path, int flags) {
    TapeMedium m;
    if (!m.load(path)) {
      errno = ENOENT;
      return -1;
    }
    bool const writable = (flags & O_ACCMODE) != O_RDONLY;
    int result = 0;
    if (scripted(m, writable ? "openrw" : "open", result)) {
      int e = errno;
      m.save(path);
      errno = e;
      return -1;
    }
    // The write protection check comes after the script, so a scripted error takes precedence over
    // EACCES.
    if (writable && m.protect) {
      errno = EACCES;
      return -1;
    }
    int fd = ::open("/dev/null", O_RDWR);  // a descriptor of this process that stands for the drive
    if (fd < 0) return -1;
    std::lock_guard<std::mutex> hold(lock_);
    open_[fd] = {path, writable};
    return fd;
  }

  // Runs f on the medium of the open descriptor and keeps the medium, with
  // errno as f left it; -1 with EBADF for a descriptor that is not open here.
  template <class F>
  auto withMedium(int fd, F f) -> decltype(f(std::declval<TapeMedium&>(), std::declval<Open const&>())) {
    // The medium is saved even when f fails, so used-up scripts, the residual and the seen flags
    // persist for the next call and for status reports.
    Open o;
    if (!find(fd, o)) {
      errno = EBADF;
      return -1;
    }
    TapeMedium m;
    if (!m.load(o.path)) {
      errno = EIO;
      return -1;
    }
    auto result = f(m, o);
    int e = errno;
    m.save(o.path);
    errno = e;
    return result;
  }

  // One block in (into) or out (from).
  ssize_t transfer(int fd, void* into, void const* from, size_t count) {
    return withMedium(fd, [&](TapeMedium& m, Open const& o) { return move(m, o, into, from, count); });
  }

  // atEndOfData is taken before the flags are cleared, so a read after a 0-byte end-of-data read
  // fails with EIO instead of reading 0 again.
  static ssize_t move(TapeMedium& m, Open const& o, void* into, void const* from, size_t count) {
    int scriptedResult = 0;
    bool const atEndOfData = m.endOfDataSeen;
    m.tapeMarkSeen = false;
    m.endOfDataSeen = false;
    m.lastWasWrite = false;
    m.residual = 0;
    // Scripts are checked before the online check, so a scripted error fires even on an offline
    // drive; its residual is the whole count.
    if (scripted(m, into != nullptr ? "read" : "write", scriptedResult)) {
      m.residual = static_cast<int32_t>(count);
      return scriptedResult;
    }
    if (!m.online) {
      errno = EIO;
      return -1;
    }
    if (into != nullptr) {
      if (m.position >= static_cast<int32_t>(m.entries.size())) {
        // The end of the data reads 0 bytes once, as a file mark does; a
        // read after that fails.
        m.residual = static_cast<int32_t>(count);
        if (!atEndOfData) {
          m.endOfDataSeen = true;
          return 0;
        }
        m.endOfDataSeen = true;
        errno = EIO;
        return -1;
      }
      // The position advances before the size check, so an oversize block is passed over: with a
      // 10-byte block and a count of 4 the read fails with residual -6 and the next read starts at
      // the following entry.
      TapeMedium::Entry const& e = m.entries[static_cast<size_t>(m.position++)];
      if (e.mark) {
        m.tapeMarkSeen = true;
        return 0;
      }
      if (e.data.size() > count) {
        m.residual = static_cast<int32_t>(count) - static_cast<int32_t>(e.data.size());
        errno = m.oversizeError;
        return -1;
      }
      std::memcpy(into, e.data.data(), e.data.size());
      return static_cast<ssize_t>(e.data.size());
    }
    if (!o.writable) {
      errno = EBADF;
      return -1;
    }
    if (m.protect) {
      errno = EACCES;
      return -1;
    }
    if (m.position >= m.capacity) {
      m.residual = static_cast<int32_t>(count);
      errno = ENOSPC;
      return -1;
    }
    // A write drops every entry after the position, so writing in the middle of the data discards
    // the rest of the tape.
    m.entries.resize(static_cast<size_t>(m.position));
    m.entries.push_back({false, std::string(static_cast<char const*>(from), count)});
    ++m.position;
    m.lastWasWrite = true;
    return static_cast<ssize_t>(count);
  }

  int operation(int fd, int op, int count) {
    return withMedium(fd, [&](TapeMedium& m, Open const& o) { return control(m, o, op, count); });
  }

  static int control(TapeMedium& m, Open const& o, int op, int count) {
    int result = 0;
    // Scripts come before everything else, so a scripted operation neither writes the closing mark
    // nor clears the flags.
    if (scripted(m, "mtop" + std::to_string(op), result)) return result;
    m.residual = 0;
    m.endOfDataSeen = false;
    bool const afterWrites = m.lastWasWrite;
    m.lastWasWrite = false;
    // A rewind, an unload or a move after writes ends the data with a tape
    // mark first, as st(4) does.
    if (afterWrites && m.online && (op == MTREW || op == MTOFFL || op == MTBSF || op == MTBSR || op == MTBSFM ||
                                    op == MTFSF || op == MTFSR || op == MTFSFM || op == MTSEEK || op == MTEOM)) {
      m.entries.resize(static_cast<size_t>(m.position));
      m.entries.push_back({true, ""});
      ++m.position;
    }
    // Reserve and release are answered before the online check, so they succeed or fail with
    // EINVAL even on an offline drive.
    if (op == 101 || op == 102) {
      if (m.reserveAccepted) return 0;
      errno = EINVAL;
      return -1;
    }
    if (op == MTNOP) return 0;
    if (!m.online) {
      errno = EIO;
      return -1;
    }
    int32_t const size = static_cast<int32_t>(m.entries.size());
    m.tapeMarkSeen = false;
    switch (op) {
      case MTREW:
        m.position = 0;
        return 0;
      case MTOFFL:
        m.position = 0;
        m.online = false;
        return 0;
      case MTWEOF:
        if (!o.writable || m.protect) {
          errno = EACCES;
          return -1;
        }
        m.entries.resize(static_cast<size_t>(m.position));
        for (int k = 0; k < count; ++k) m.entries.push_back({true, ""});
        m.position += count;
        return 0;
      // Each count moves just past the next mark: with entries A, mark, B, mark, position 0 and
      // count 2, the position goes to 2 and then to 4; running off the end leaves the position at
      // the size with EIO.
      case MTFSF:
        for (int k = 0; k < count; ++k) {
          while (m.position < size && !m.entries[static_cast<size_t>(m.position)].mark) ++m.position;
          if (m.position >= size) {
            errno = EIO;
            return -1;
          }
          ++m.position;
        }
        m.tapeMarkSeen = true;
        return 0;
      // Each count stops on the previous mark itself: with A, mark, B and position 3, the position
      // goes to 2, then 1, where the mark is; passing the start sets the position to 0 with EIO.
      case MTBSF:
        for (int k = 0; k < count; ++k) {
          --m.position;
          while (m.position >= 0 && !m.entries[static_cast<size_t>(m.position)].mark) --m.position;
          if (m.position < 0) {
            m.position = 0;
            errno = EIO;
            return -1;
          }
        }
        m.tapeMarkSeen = true;
        return 0;
      case MTFSR:
      case MTBSR:
        for (int k = 0; k < count; ++k) {
          // A record move that meets a mark goes past it forwards or onto it backwards, sets
          // tapeMarkSeen and fails with EIO; at the start or end of the data nothing moves and the
          // call fails with EIO.
          int32_t next = op == MTFSR ? m.position : m.position - 1;
          if (next < 0 || next >= size || m.entries[static_cast<size_t>(next)].mark) {
            if (next >= 0 && next < size) {
              m.position = op == MTFSR ? next + 1 : next;
              m.tapeMarkSeen = true;
            }
            errno = EIO;
            return -1;
          }
          m.position = op == MTFSR ? next + 1 : next;
        }
        return 0;
      default:
        errno = EINVAL;
        return -1;
    }
  }

  int status(int fd, mtget* get) {
    return withMedium(fd, [&](TapeMedium& m, Open const&) { return report(m, get); });
  }

  // A scripted mtget returns its result and leaves get untouched; otherwise it reports beginning
  // of tape only when online at position 0, and end of tape once the position reaches the
  // capacity.
  static int report(TapeMedium& m, mtget* get) {
    int result = 0;
    if (scripted(m, "mtget", result)) return result;
    std::memset(get, 0, sizeof *get);
    get->mt_type = MT_ISSCSI2;
    get->mt_resid = m.residual;
    unsigned long state = 0;
    if (m.online) state |= GMT_ONLINE(~0UL);
    if (m.tapeMarkSeen) state |= GMT_EOF(~0UL);
    if (m.protect) state |= GMT_WR_PROT(~0UL);
    if (m.online && m.position == 0) state |= GMT_BOT(~0UL);
    if (m.position >= m.capacity) state |= GMT_EOT(~0UL);
    if (m.endOfDataSeen) state |= GMT_EOD(~0UL);
    get->mt_gstat = static_cast<long>(state);
    get->mt_fileno = m.fileNumber();
    get->mt_blkno = m.blockNumber();
    return 0;
  }
};

}  // namespace

// The single static Driver is made on the first call and shared by every directory routed to it;
// it is never deleted, because the routes keep its pointer.
void select(std::string const& directory) {
  static Driver* driver = new Driver;  // lives to the process end, as the routes do
  TapeDevice::route(directory, driver);
}

}  // namespace TapeStandin
