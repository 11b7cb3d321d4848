#include "baselib/base/Osd.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"

namespace {

// Removes the entry name of the directory open as parent, and everything
// below it when it is a directory. The tree is walked through descriptors
// opened without following symbolic links, so a link is removed itself and
// a directory swapped for a link while the walk runs is not entered. False
// when anything could not be removed.
bool removeTree(int parent, char const* name) {
  struct stat status;
  if (fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISDIR(status.st_mode)) return unlinkat(parent, name, 0) == 0;
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* directory = fdopendir(fd);
  if (directory == nullptr) {
    close(fd);
    return false;
  }
  bool removed = true;
  // The names are taken first: removing entries while reading the directory
  // may make the reader skip some.
  std::vector<std::string> names;
  while (dirent* entry = readdir(directory)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  for (std::string const& entry : names)
    if (!removeTree(dirfd(directory), entry.c_str())) removed = false;
  closedir(directory);
  return unlinkat(parent, name, AT_REMOVEDIR) == 0 && removed;
}

// The process's command line, read once.
struct CommandLine {
  bool readable = false;
  std::vector<std::string> words;
};

CommandLine const& commandLine() {
  static CommandLine const line = [] {
    CommandLine result;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    if (!in) return result;
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    result.readable = !all.empty();
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find('\0', start);
      if (end == std::string::npos) end = all.size();
      result.words.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    return result;
  }();
  return line;
}

}  // namespace

extern "C" {

int32_t lnblnk_(char const* text, int32_t length) {
  if (length <= 0) return length;
  return FixedText::trimmedLength(text, length);
}

int32_t rindex_(char const* text, char const* pattern, int32_t textLength, int32_t patternLength) {
  if (patternLength <= 0 || textLength < patternLength) return 0;
  for (int32_t i = textLength - patternLength; i >= 0; --i)
    if (std::memcmp(text + i, pattern, static_cast<size_t>(patternLength)) == 0) return i + 1;
  return 0;
}

int32_t ierrno_() {
  std::printf(" Warning - this function don't seem to exist in linux!\n");
  std::fflush(stdout);
  return -42;
}

int32_t getpid_() { return static_cast<int32_t>(getpid()); }

int32_t unlink_(char const* name, int32_t length) {
  int32_t end = 0;
  while (end < length && name[end] != ' ') ++end;
  std::string path(name, static_cast<size_t>(end < 0 ? 0 : end));
  int32_t result = ::unlink(path.c_str()) == 0 ? 0 : -1;
  errno = result;
  return result;
}

int32_t osd_dounlink_(char const* name, int32_t length) { return unlink_(name, length); }

void osd_dormdirrec_(char const* directory, int32_t* status, int32_t length) {
  std::string path = FixedText::trimmed(directory, length);
  *status = !path.empty() && removeTree(AT_FDCWD, path.c_str()) ? 0 : -1;
}

int32_t osd_iargc_() {
  CommandLine const& line = commandLine();
  if (!line.readable) return -1;
  return static_cast<int32_t>(line.words.size()) - 1;
}

void osd_getarg_(int32_t* number, char* text, int32_t length) {
  CommandLine const& line = commandLine();
  int32_t n = *number;
  if (n >= 0 && static_cast<size_t>(n) < line.words.size())
    FixedText::fill(text, length, line.words[static_cast<size_t>(n)]);
  else
    FixedText::fill(text, length, "", 0);
}

int32_t isatty_(int32_t* descriptor) { return isatty(*descriptor); }

void ircvtr_(int32_t*) { ErFacility::failCall("OSD IRCVTR", 0, "Untested routine for SX4refer to support group"); }

void rcvtir_(int32_t*) { ErFacility::failCall("OSD RCVTIR", 0, "Untested routine for SX4refer to support group"); }
}

namespace Osd {

int setenv(char const* name, char const* value, int) {
  // Every text handed to the environment is kept: a value read earlier
  // through getenv may still be in use after it has been replaced.
  static std::mutex lock;
  static auto* kept = new std::vector<std::unique_ptr<char[]>>;
  size_t nameLength = std::strlen(name);
  size_t valueLength = std::strlen(value);
  std::unique_ptr<char[]> text(new (std::nothrow) char[nameLength + valueLength + 2]);
  if (!text) return -1;
  std::memcpy(text.get(), name, nameLength);
  text[nameLength] = '=';
  std::memcpy(text.get() + nameLength + 1, value, valueLength + 1);
  std::lock_guard<std::mutex> guard(lock);
  int result = putenv(text.get());
  kept->push_back(std::move(text));
  return result;
}

}  // namespace Osd
