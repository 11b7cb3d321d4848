/*
 * Each FS call turns its hFilename or hString arguments into std::string fields passed with
 * explicit lengths to the file system's entry points. The calls hand back status words, and
 * fixed-width output fields come back as stripped hStrings. Opens and creates go through the
 * fileOpen seam of BaseSeams::current(), and each builds a handle from the name, the ident, the
 * file type and the open's status. Read-only opens add FS_READONLY, creates add FS_CREATE and the
 * disk area, and updates add neither.
 */
#include "baselib/base/FS.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/BaseSeams.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/Kelvo.h"
#include "baselib/base/SsStructure.h"
#include "baselib/fs/FsAreas.h"
#include "baselib/fs/FsDecode.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsLock.h"
#include "baselib/fs/FsRemote.h"
#include "baselib/fs/FsUtil.h"
#include "utility/hUtl.h"

using namespace Fs;

namespace {

// Exactly length() characters are copied, not just the characters up to the first null.
std::string text(hString const& s) { return std::string(s.c_str(), static_cast<size_t>(s.length())); }

// One open of the file system; the handle is made from the name as given.
template <class Handle>
Handle opened(hFilename const& name, FS::FileType type, int32_t option, int32_t recordLength, int32_t size) {
  std::string field = name.c_str();
  // An empty name becomes one blank, so &field[0] is valid and the fixed field has length 1.
  if (field.empty()) field = " ";
  int32_t ident = 0, status = 0;
  BaseSeams::current().fileOpen(&option, &field[0], &recordLength, &size, &ident, &status,
                                static_cast<int32_t>(field.size()));
  return Handle(name, ident, type, status);
}

// A create whose size the file system's 32-bit open cannot take gives a handle that is not good.
template <class Handle>
Handle created(hFilename const& name, FS::FileType type, int options, int recordLength, long long size,
               FS::DiskArea area) {
  // A size outside the int32 range, for example 3000000000, skips the open and gives a handle with
  // ident 0 and status FS_BADPARAM.
  if (size < INT32_MIN || size > INT32_MAX) return Handle(name, 0, type, FS_BADPARAM);
  return opened<Handle>(name, type, (type | options | area) | FS_CREATE, recordLength, static_cast<int32_t>(size));
}

}  // namespace

namespace FS {

iFile open(hFilename const& name, FileType type, int options, int recordLength) {
  // A read-only open passes a size of 0; only creates pass a size.
  return opened<iFile>(name, type, type | options | FS_READONLY, recordLength, 0);
}

iCFile copen(hFilename const& name, FileType type, int options, int recordLength) {
  return opened<iCFile>(name, type, type | options | FS_READONLY, recordLength, 0);
}

ioFile update(hFilename const& name, FileType type, int options, int recordLength) {
  return opened<ioFile>(name, type, type | options, recordLength, 0);
}

ioCFile cupdate(hFilename const& name, FileType type, int options) {
  // A cupdate always passes a record length of 0.
  return opened<ioCFile>(name, type, type | options, 0, 0);
}

ioFile create(hFilename const& name, FileType type, int options, int recordLength, long long size, DiskArea area) {
  return created<ioFile>(name, type, options, recordLength, size, area);
}

ioCFile ccreate(hFilename const& name, FileType type, int options, int recordLength, long long size, DiskArea area) {
  return created<ioCFile>(name, type, options, recordLength, size, area);
}

hString getSpace(DiskArea area, int size) {
  char directory[128];
  int32_t a = area, s = size;
  // The directory comes back as a 128-character field that is stripped of padding.
  fs_getspace_(directory, sizeof directory, &a, &s);
  hString result(static_cast<int>(sizeof directory), directory);
  result.strip();
  return result;
}

hString scratchDirectory() {
  hString directory = getSpace(FS_SCR, 0);
  // A separator is appended only to a non-blank directory that does not already end in one.
  if (!directory.isBlank() && directory[directory.length() - 1] != hFilename::fileSeparator)
    directory += hFilename::fileSeparator;
  return directory;
}

hString getTempFilename(char const* prefix) {
  static int counter = 0;
  hString directory = scratchDirectory();
  char name[64];
  // The name combines the process id and a per-process counter that each call increments; for
  // example, pid 42 on the first call gives "HESK000042_000001.tmp". The prefix goes between the
  // directory and this name.
  std::snprintf(name, sizeof name, "HESK%06d_%06d.tmp", hUtl::getpid(), ++counter);
  std::string result = (directory.isBlank() ? std::string() : text(directory)) + (prefix ? prefix : "") + name;
  return hString(result.c_str());
}

void lsInfo(hFilename const& name, int& total, int& used, int& available) {
  // The outputs are zeroed first and then set from the file system's values.
  total = used = available = 0;
  int32_t t = 0, u = 0, a = 0;
  FS_lsinfo(name.c_str(), &t, &u, &a);
  total = t;
  used = u;
  available = a;
}

int rm(DeleteType scope, hFilename const& name) {
  std::string file = name.c_str();
  int32_t s = scope, status = 0;
  fs_rm_(&s, file.data(), &status, static_cast<int32_t>(file.size()));
  // The FS_NOTFOUND bit is cleared, so removing a file that does not exist counts as success.
  status &= ~FS_NOTFOUND;
  return status == 0 ? FS_SUCCESS : status;
}

int mv(DeleteType scope, hFilename const& oldName, hFilename const& newName) {
  std::string from = oldName.c_str(), to = newName.c_str();
  int32_t s = scope, status = 0;
  fs_mv_(&s, from.data(), to.data(), &status, static_cast<int32_t>(from.size()), static_cast<int32_t>(to.size()));
  return status == 0 ? FS_SUCCESS : status;
}

int cp(DeleteType scope, hFilename const& source, hFilename const& target) {
  std::string from = source.c_str(), to = target.c_str();
  int32_t s = scope, status = 0;
  fs_cp_(&s, from.data(), to.data(), &status, static_cast<int32_t>(from.size()), static_cast<int32_t>(to.size()));
  return status == 0 ? FS_SUCCESS : status;
}

bool exists(hFilename const& name) {
  std::string file = name.c_str();
  // A trailing separator is dropped so the file system sees the bare name, unless the directory
  // part is at most one character long, as for the root.
  if (text(name.getDirectory()).size() > 1 && !file.empty() && file.back() == hFilename::fileSeparator)
    file.pop_back();
  return fs_exist_(file.data(), static_cast<int32_t>(file.size())) != 0;
}

bool isLocked(hFilename const& name, LockedType scope) {
  std::string file = name.c_str();
  int32_t kind = scope;
  return fs_islocked_(file.data(), &kind, static_cast<int32_t>(file.size())) != 0;
}

void decode(int status, hString& text) {
  char names[255];
  int32_t mode = 0, word = status;
  fs_decode_(&mode, &word, names, sizeof names);
  text = hString(static_cast<int>(sizeof names), names);
  text.strip();
}

bool mkdir(hFilename const& name, bool recursive) {
  // The whole name goes to the file system: nothing is cut.
  std::string directory = name.c_str();
  auto make = [](std::string const& path) {
    int32_t status = 0;
    fs_mkdir_(path.data(), &status, static_cast<int32_t>(path.size()));
    return status;
  };
  // The whole path is tried first. When recursive, each prefix ending just before a separator is
  // then made in turn, and their statuses are ignored because parents may already exist. For
  // example, "a/b/c" makes "a", then "a/b", then "a/b/c" again. Starting at index 1 avoids making
  // an empty prefix for a leading separator.
  if (make(directory) == FS_SUCCESS) return true;
  if (!recursive) return false;
  for (size_t i = 1; i < directory.size(); ++i)
    if (directory[i] == '/' || directory[i] == '\\') make(directory.substr(0, i));
  return make(directory) == FS_SUCCESS;
}

void getMatchingFiles(hString const& pattern, std::vector<hFilename>& files) {
  files.clear();
  std::string given = text(pattern);
  int32_t ident = 0, about = FS_MATCHES;
  int32_t list = fs_getinfo_(given.data(), &ident, &about, static_cast<int32_t>(given.size()));
  // A zero list leaves the vector empty. Otherwise the list's texts are copied out before the list
  // is removed.
  if (list == 0) return;
  std::vector<std::string> names = listTexts(list);
  ss_remove_(&list);
  files.reserve(names.size());
  for (std::string const& file : names) files.push_back(hFilename(hString(file.c_str())));
}

void threadSafe(bool on) {
  int32_t flag = on ? 1 : 0;
  fs_threadsafe_(&flag);
}

// The read-locks flag -1 disables read locks and 0 enables them, and areReadLocksDisabled tests
// for -1.
void disableReadLocks() { FS_readlocks(-1); }

void enableReadLocks() { FS_readlocks(0); }

bool areReadLocksDisabled() { return FS_getrlflag() == -1; }

hString getCluster(hString const& host) {
  // The cluster field is prefilled with blanks, and only its first 255 characters are trimmed into
  // the result.
  Kelvo::initialise();
  std::string given = text(host);
  if (given.empty()) given = " ";
  char cluster[256];
  std::memset(cluster, ' ', sizeof cluster);
  fs_getcluster_(given.data(), cluster, static_cast<int32_t>(given.size()), sizeof cluster);
  return hString(FixedText::trimmed(cluster, 255).c_str());
}

}  // namespace FS
