// The unit table of Fortran-unit files.
#include "baselib/fs/FortranUnits.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>

namespace {

// One table entry: the file name given to open, its stdio stream, and whether it is one of units
// 0, 5 or 6, which close leaves connected.
struct Unit {
  std::string file;
  FILE* stream = nullptr;
  bool standard = false;
};

// Guards only the table; readLine and writeLine hold it just long enough to look up the stream, so
// the transfer itself runs unlocked.
std::mutex theLock;

std::map<int32_t, Unit>& units() {
  // Built once on the first call as a function-local static, so units 0, 5 and 6 are present
  // before any lookup.
  static std::map<int32_t, Unit> table = [] {
    std::map<int32_t, Unit> standard;
    standard[0] = Unit{"stderr", stderr, true};
    standard[5] = Unit{"stdin", stdin, true};
    standard[6] = Unit{"stdout", stdout, true};
    return standard;
  }();
  return table;
}

}  // namespace

int32_t FortranUnits::open(int32_t unit, std::string const& file, std::string const& status,
                           std::string const& access, std::string const& form, int32_t, bool readOnly) {
  std::lock_guard<std::mutex> hold(theLock);
  // Any unit already in the table, standard units included, refuses a second open and leaves the
  // entry untouched.
  if (units().count(unit) != 0) return readOnly ? 131 : 135;
  int flags = readOnly ? O_RDONLY : O_RDWR;
  // "new" fails with EEXIST on an existing file; "unknown" and "replace" create a missing one; any
  // other status adds no create flag, so a missing file fails with ENOENT.
  if (status == "new") flags |= O_CREAT | O_EXCL;
  if (status == "unknown" || status == "replace") flags |= O_CREAT;
  if (access == "append") flags |= O_APPEND;
  int fd = ::open(file.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    int e = errno;
    // Permission failures map to 13, or to 127 for a read-only open; e.g. EROFS on a read-only
    // open answers 127.
    if (e == EACCES || e == EPERM || e == EROFS) return readOnly ? 127 : 13;
    return e != 0 ? e : 1;
  }
  // The stdio mode must agree with the open flags: "r" for O_RDONLY, "r+" for O_RDWR without
  // truncation, "a+" for appending.
  char const* mode = readOnly ? "r" : (access == "append" ? "a+" : "r+");
  (void)form;
  FILE* stream = fdopen(fd, mode);
  // On failure the descriptor still belongs to this call, so it is closed here; errno is read
  // first because close could overwrite it.
  if (stream == nullptr) {
    int e = errno;
    ::close(fd);
    return e != 0 ? e : 1;
  }
  // The unit is registered only once the stream exists, so a failed open leaves no entry.
  units()[unit] = Unit{file, stream, false};
  return 0;
}

int32_t FortranUnits::close(int32_t unit, std::string const& disposition) {
  std::lock_guard<std::mutex> hold(theLock);
  auto found = units().find(unit);
  if (found == units().end() || found->second.standard) return 0;
  // The entry is copied and erased before fclose, so the unit is disconnected even when fclose
  // reports an error.
  Unit u = found->second;
  units().erase(found);
  int32_t iostat = std::fclose(u.stream) == 0 ? 0 : (errno != 0 ? errno : 1);
  // The file is removed only after its stream is closed; an unlink error is returned only when
  // fclose succeeded, so the first failure wins.
  if (disposition == "delete" && ::unlink(u.file.c_str()) != 0 && iostat == 0) iostat = errno != 0 ? errno : 1;
  return iostat;
}

int32_t FortranUnits::readLine(int32_t unit, std::string& line) {
  line.clear();
  FILE* stream;
  {
    std::lock_guard<std::mutex> hold(theLock);
    auto found = units().find(unit);
    if (found == units().end()) return EBADF;
    stream = found->second.stream;
  }
  int c;
  bool any = false;
  // Bytes up to '\n' go into line without the '\n'; a last line with no line end still answers 0,
  // so "a\nb" gives "a", then "b", then -1.
  while ((c = std::getc(stream)) != EOF) {
    any = true;
    if (c == '\n') return 0;
    line.push_back(static_cast<char>(c));
  }
  if (std::ferror(stream)) {
    // The error flag is cleared so that later reads on the unit are not stuck on it.
    std::clearerr(stream);
    return errno != 0 ? errno : EIO;
  }
  return any ? 0 : -1;
}

int32_t FortranUnits::writeLine(int32_t unit, std::string const& text) {
  FILE* stream;
  {
    std::lock_guard<std::mutex> hold(theLock);
    auto found = units().find(unit);
    if (found == units().end()) return EBADF;
    stream = found->second.stream;
  }
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fputc('\n', stream) == EOF)
    return errno != 0 ? errno : EIO;
  // Each line is flushed at once, and a flush failure is returned like a write failure.
  return std::fflush(stream) == 0 ? 0 : (errno != 0 ? errno : EIO);
}

bool FortranUnits::connected(int32_t unit) {
  std::lock_guard<std::mutex> hold(theLock);
  return units().count(unit) != 0;
}

std::string FortranUnits::file(int32_t unit) {
  std::lock_guard<std::mutex> hold(theLock);
  auto found = units().find(unit);
  // Standard units answer their table names, e.g. unit 6 gives "stdout".
  return found == units().end() ? std::string() : found->second.file;
}
