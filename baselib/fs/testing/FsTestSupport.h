#ifndef BASELIB_FS_TESTING_FSTESTSUPPORT_H
#define BASELIB_FS_TESTING_FSTESTSUPPORT_H

// Test support of the file system: reports caught from the error facility,
// the general entry points called with values, and child processes.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDecode.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsLock.h"
#include "baselib/fs/FsNames.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsUtil.h"
#include "baselib/comm/oc/OcDaemon.h"
#include "baselib/comm/oc/OcState.h"
#include "baselib/comm/oc/testing/OcTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace FsTest {

using namespace Fs;

// The service file of the test program (its name is given to the site
// parameter CC_SERVICEFILE for the whole program, since the name is read
// once per process): a case that starts the operator-daemon stand-in writes
// the stand-in's port into it.
inline std::string const& processServiceFile() {
  static std::string const name = "/tmp/kelvo-fs-services." + std::to_string(::getpid());
  return name;
}

// A report of the error facility.
struct Report {
  std::string level;  // "error" or "warning"
  std::string module;
  int32_t mnemonic;
  std::string text;
};

inline std::vector<Report>& reports() {
  static std::vector<Report> list;
  return list;
}

inline void recordError(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                        int32_t textLength) {
  reports().push_back({"error", FixedText::trimmed(module, moduleLength), *mnemonic, std::string(text, textLength)});
}

inline void recordWarning(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                          int32_t textLength) {
  reports().push_back({"warning", FixedText::trimmed(module, moduleLength), *mnemonic, std::string(text, textLength)});
}

// Errors and warnings of the facility go to reports() instead of the printer.
inline void catchReports() {
  er_seterror_(recordError);
  er_setwarn_(recordWarning);
}

// The texts of the reports, "module:mnemonic:text".
inline std::vector<std::string> reportTexts() {
  std::vector<std::string> texts;
  for (Report const& r : reports()) texts.push_back(r.module + ":" + std::to_string(r.mnemonic) + ":" + r.text);
  return texts;
}

inline bool reported(std::string const& part) {
  for (Report const& r : reports())
    if (r.text.find(part) != std::string::npos) return true;
  return false;
}

struct Opened {
  int32_t ident = 0;
  int32_t status = 0;
  std::string name;  // as written back
};

// fs_open_ with values; the name field is 4096 characters.
inline Opened openFile(std::string const& name, int32_t option, int32_t recordLength = 0, int32_t size = 0) {
  std::vector<char> field(4096, ' ');
  std::memcpy(field.data(), name.data(), name.size());
  Opened o;
  fs_open_(&option, field.data(), &recordLength, &size, &o.ident, &o.status, static_cast<int32_t>(field.size()));
  o.name = FixedText::trimmed(field.data(), static_cast<int32_t>(field.size()));
  return o;
}

// The record length an open hands back.
inline int32_t openedRecordLength(std::string const& name, int32_t option, int32_t& ident, int32_t& status) {
  std::vector<char> field(4096, ' ');
  std::memcpy(field.data(), name.data(), name.size());
  int32_t recordLength = 0, size = 0;
  fs_open_(&option, field.data(), &recordLength, &size, &ident, &status, static_cast<int32_t>(field.size()));
  return recordLength;
}

inline int32_t closeFile(int32_t ident, int32_t option = 0) {
  int32_t status = 0;
  fs_close_(&ident, &option, &status);
  return status;
}

inline int32_t readAt(int32_t ident, int32_t record, void* buffer, int32_t count, int32_t& done,
                    int32_t options = FS_SYNC) {
  int32_t status = 0;
  fs_read_(&ident, &record, buffer, &count, &done, &options, &status);
  return status;
}

inline int32_t writeAt(int32_t ident, int32_t record, void const* buffer, int32_t count, int32_t& done,
                     int32_t options = FS_SYNC) {
  int32_t status = 0;
  fs_write_(&ident, &record, buffer, &count, &done, &options, &status);
  return status;
}

// A read or write at a 64-bit stream position (byte offset + 1).
inline int32_t readAt64(int32_t ident, int64_t position, void* buffer, int32_t count, int32_t& done) {
  int32_t pair[2] = {static_cast<int32_t>(static_cast<uint32_t>(position)), static_cast<int32_t>(position >> 32)};
  int32_t options = FS_POSITION64, status = 0;
  fs_read_(&ident, pair, buffer, &count, &done, &options, &status);
  return status;
}

inline int32_t writeAt64(int32_t ident, int64_t position, void const* buffer, int32_t count, int32_t& done) {
  int32_t pair[2] = {static_cast<int32_t>(static_cast<uint32_t>(position)), static_cast<int32_t>(position >> 32)};
  int32_t options = FS_POSITION64, status = 0;
  fs_write_(&ident, pair, buffer, &count, &done, &options, &status);
  return status;
}

// fs_getinfo_ on an ident (or a name): the list's items as integers / texts; the list is removed.
inline std::vector<int32_t> infoIntegers(int32_t ident, int32_t about, std::string const& name = " ") {
  int32_t list = fs_getinfo_(name.data(), &ident, &about, static_cast<int32_t>(name.size()));
  std::vector<int32_t> values;
  if (list == 0) return values;
  int32_t n = ir_n_(&list);
  for (int32_t k = 0; k < n; ++k) values.push_back(ir_geti_(&list));
  ss_remove_(&list);
  return values;
}

inline std::vector<std::string> infoTexts(int32_t ident, int32_t about, std::string const& name = " ") {
  int32_t list = fs_getinfo_(name.data(), &ident, &about, static_cast<int32_t>(name.size()));
  std::vector<std::string> values = listTexts(list);
  if (list != 0) ss_remove_(&list);
  return values;
}

// fs_setinfo_ with a list of integers (none for an empty vector): the status.
inline int32_t setInfo(int32_t ident, int32_t about, std::vector<int32_t> values) {
  int32_t list = 0;
  if (!values.empty()) {
    int32_t format = values.size() == 1 ? 1 : 9;
    list = ir_new_(&format);
    for (int32_t& v : values) ir_puti_(&list, &v);
  }
  int32_t status = 0;
  fs_setinfo_(" ", &ident, &about, &list, &status, 1);
  if (list != 0) ss_remove_(&list);
  return status;
}

inline int32_t setInfoTexts(int32_t ident, int32_t about, std::vector<std::string> const& values) {
  int32_t format = 12;
  int32_t list = ir_new_(&format);
  for (std::string const& v : values) ir_putt_(&list, v.data(), static_cast<int32_t>(v.size()));
  int32_t status = 0;
  fs_setinfo_(" ", &ident, &about, &list, &status, 1);
  ss_remove_(&list);
  return status;
}

inline std::string names(int32_t status) { return FsDecode::statusNames(status); }

// Writes bytes to a new file.
inline void writeFile(std::string const& path, std::string const& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline std::string readFile(std::string const& path) { return TestDirectory::read(path); }

inline int64_t fileSize(std::string const& path) {
  struct stat s;
  return ::stat(path.c_str(), &s) == 0 ? static_cast<int64_t>(s.st_size) : -1;
}

inline bool exists(std::string const& path) {
  struct stat s;
  return ::lstat(path.c_str(), &s) == 0;
}

// Runs f in a child process; the child's exit status (f's result), or -1
// when it did not exit normally.
inline int inChild(std::function<int()> f) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int code = 99;
    try {
      code = f();
    } catch (...) {
      code = 98;
    }
    std::fflush(nullptr);
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Drops to the unprivileged user "nobody" (CI runs as root, who may do anything).
inline bool dropPrivileges() {
  passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return false;
  return ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0;
}

// Limits the size of files this process may write; writes beyond fail with EFBIG.
inline void limitFileSize(rlim_t bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace FsTest

#endif
