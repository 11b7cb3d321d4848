// Matching names, listing directories, file-system space, directories,
// renaming and file status.
#include "baselib/fs/FsDirectory.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsRemote.h"
#include "baselib/fs/FsRoot.h"

using namespace Fs;

namespace {

// True when the text holds any of *, ? or [. Components without these are joined directly instead
// of being matched against a directory listing.
bool hasWildcard(std::string const& s) { return s.find_first_of("*?[") != std::string::npos; }

// Holds one FS_glob expansion: its flags, the whole-pattern inversion, the negation character, the
// error callback, a stop flag and the paths found, in walk order.
struct Matcher {
  int32_t flags;
  bool invertAll;
  char negation;
  int (*errorFunction)(char const*, int);
  bool failed = false;
  std::vector<std::string> found;

  bool matches(std::string const& component, std::string const& name) const {
    std::string pattern = component;
    bool invert = invertAll;
    // A component can carry its own negation. With '!', "!*.o" inverts the match of *.o, but
    // "!abc" is matched literally because abc has no wildcard.
    if (!pattern.empty() && pattern[0] == negation && hasWildcard(pattern.substr(1))) {
      invert = true;
      pattern.erase(0, 1);
    }
    // A hidden name matches only a component that begins with '.'.
    if (!name.empty() && name[0] == '.' && (pattern.empty() || pattern[0] != '.')) return false;
    // Flag 0x80 lets a backslash escape the next character; without it a backslash is literal. The
    // hidden-name test runs before inversion, so an inverted component never yields a name
    // beginning with '.'.
    int options = (flags & 0x80) != 0 ? 0 : FNM_NOESCAPE;
    bool hit = fnmatch(pattern.c_str(), name.c_str(), options) == 0;
    return invert ? !hit : hit;
  }

  // Expands the components from k on below the directory prefix.
  void expand(std::string const& prefix, std::vector<std::string> const& components, size_t k) {
    // Once a directory error has stopped the expansion, every pending branch returns at once.
    if (failed) return;
    if (k == components.size()) {
      struct stat s;
      // With all components used, a path counts only if lstat finds it. A dangling symbolic link
      // therefore counts, but a missing literal name does not.
      if (::lstat(prefix.c_str(), &s) != 0) return;
      std::string path = prefix;
      // With flag 0x10 a directory, or a link that resolves to one, gets a trailing '/'. FS_dirl
      // relies on that mark.
      if ((flags & 0x10) != 0) {
        struct stat target;
        if (S_ISDIR(s.st_mode) || (S_ISLNK(s.st_mode) && ::stat(prefix.c_str(), &target) == 0 &&
                                   S_ISDIR(target.st_mode)))
          path += '/';
      }
      found.push_back(path);
      return;
    }
    std::string const& component = components[k];
    // An empty prefix stays empty, so relative results carry no "./". A prefix of "/" is not
    // doubled, and "usr" becomes "usr/".
    std::string joint = prefix.empty() || prefix.back() == '/' ? prefix : prefix + "/";
    if (!hasWildcard(component)) {
      expand(joint + component, components, k + 1);
      return;
    }
    std::string directory = prefix.empty() ? "." : prefix;
    DIR* d = ::opendir(directory.c_str());
    if (d == nullptr) {
      int e = errno;
      // Flag 0x4 stops the whole expansion at an unreadable directory. Otherwise a nonzero return
      // from the callback stops it, and with neither the directory is just skipped.
      bool stop = (flags & 0x4) != 0;
      if (errorFunction != nullptr && errorFunction(directory.c_str(), e) != 0) stop = true;
      if (stop) failed = true;
      return;
    }
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(d)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (matches(component, name)) names.push_back(name);
    }
    ::closedir(d);
    // Sorting each directory's matches keeps the depth-first output in name order.
    std::sort(names.begin(), names.end());
    for (std::string const& name : names) expand(joint + name, components, k + 1);
  }
};

// Frees every stored string, the offset slots included, and then the array itself. A null array
// means there is nothing to free.
void freeStrings(FsGlob* result) {
  if (result->paths == nullptr) return;
  for (int32_t k = 0; k < result->offset + result->count; ++k) std::free(result->paths[k]);
  std::free(static_cast<void*>(result->paths));
  result->paths = nullptr;
}

// The 11-word status array from a stat result.
void fill(struct stat const& s, int32_t* array) {
  // The device and inode numbers pass through unsigned 32 bits, so only their low words are kept.
  array[0] = static_cast<int32_t>(static_cast<uint32_t>(s.st_dev));
  array[1] = static_cast<int32_t>(static_cast<uint32_t>(s.st_ino));
  array[2] = static_cast<int32_t>(s.st_mode);
  array[3] = static_cast<int32_t>(s.st_nlink);
  array[4] = static_cast<int32_t>(s.st_uid);
  array[5] = static_cast<int32_t>(s.st_gid);
  // The size is split, with the low word here and the high word in element 10. For 5 GiB
  // (0x140000000) that gives 0x40000000 and 1.
  array[6] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(s.st_size)));
  array[7] = static_cast<int32_t>(s.st_atime);
  array[8] = static_cast<int32_t>(s.st_mtime);
  array[9] = static_cast<int32_t>(s.st_ctime);
  array[10] = static_cast<int32_t>(static_cast<uint64_t>(s.st_size) >> 32);
}

// ENOENT gives FS_NOTFOUND, EACCES gives FS_PROTECTED, and any other errno gives FS_ERROR.
int32_t statStatus(int e) { return e == ENOENT ? FS_NOTFOUND : (e == EACCES ? FS_PROTECTED : FS_ERROR); }

// Walks the tree below the directory open as dirFd, summing its entries.
void walk(int dirFd, std::string const& path, int64_t& bytes, int64_t& blocks, int64_t& space) {
  // fdopendir takes over dirFd, so closedir releases it later. When fdopendir fails, the
  // descriptor is closed here instead.
  DIR* d = ::fdopendir(dirFd);
  if (d == nullptr) {
    ::close(dirFd);
    return;
  }
  while (dirent* entry = ::readdir(d)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat s;
    // Entries are examined relative to the open directory without following links, so a link
    // counts as itself. An entry that vanished meanwhile (ENOENT) is skipped without a message.
    if (::fstatat(::dirfd(d), name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) {
      int e = errno;
      if (e != ENOENT) {
        std::perror("FS_lsinfo");
        std::printf("FS_lsinfo: file=%s errno=%d\n", (path + "/" + name).c_str(), e);
      }
      continue;
    }
    bytes += static_cast<int64_t>(s.st_size);
    blocks += static_cast<int64_t>(s.st_blocks);
    // Space takes the larger of the size and the allocated bytes. A sparse 1 GiB file holding 8
    // blocks counts 1 GiB, and a 100-byte file holding 8 blocks counts 4096.
    space += std::max<int64_t>(static_cast<int64_t>(s.st_size), static_cast<int64_t>(s.st_blocks) * 512);
    if (S_ISDIR(s.st_mode)) {
      // O_NOFOLLOW keeps the walk from descending through a link. The new descriptor passes to the
      // recursive call, which closes it.
      int sub = ::openat(::dirfd(d), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) walk(sub, path + "/" + name, bytes, blocks, space);
    }
  }
  ::closedir(d);
}

int32_t clampKilobytes(int64_t value) {
  // Clamps a kilobyte count into the int32 range, so 3000000000 becomes 2147483647.
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(value, INT32_MIN), INT32_MAX));
}

}  // namespace

extern "C" {

int32_t FS_glob(char const* pattern, int32_t flags, int (*errorFunction)(char const*, int), FsGlob* result) {
  // Without flag 0x1 the earlier results are freed and the counts cleared. Flag 0x2 also keeps the
  // caller's offset of leading slots.
  if ((flags & 0x1) == 0) {
    freeStrings(result);
    result->count = 0;
    result->matches = 0;
    if ((flags & 0x2) == 0) result->offset = 0;
  }
  result->flags = flags;
  result->errorFunction = errorFunction;
  char negation = (flags & 0x200) != 0 ? '^' : '!';
  // At most 4096 characters of the pattern are read.
  std::string text(pattern, strnlen(pattern, 4096));
  Matcher m{flags, false, negation, errorFunction, false, {}};
  // A leading negation character inverts the match of every component.
  if (!text.empty() && text[0] == negation) {
    m.invertAll = true;
    text.erase(0, 1);
  }
  std::vector<std::string> components;
  // Empty components are dropped, so "a//b/" splits into a and b. An absolute pattern starts from
  // "/".
  std::string prefix = text.size() > 0 && text[0] == '/' ? "/" : "";
  size_t start = prefix.size();
  while (start <= text.size()) {
    size_t slash = text.find('/', start);
    std::string component = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!component.empty()) components.push_back(component);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // A pattern with no components, such as "" or "/", finds nothing.
  if (!components.empty()) m.expand(prefix, components, 0);
  // An expansion stopped by a directory error returns 1, and the result stays as the reset above
  // left it.
  if (m.failed) return 1;
  std::vector<std::string>& found = m.found;
  // When nothing is found, flag 0x20 returns the pattern itself, and flag 0x100 does so only for a
  // pattern without wildcards. The text stored is the original, negation included.
  if (found.empty() && ((flags & 0x20) != 0 || ((flags & 0x100) != 0 && !hasWildcard(text))))
    found.push_back(pattern);
  // Flag 0x40 keeps the walk order; otherwise the whole list is sorted once more.
  if ((flags & 0x40) == 0) std::sort(found.begin(), found.end());
  // New paths go after the offset slots and any earlier matches, and one extra null entry closes
  // the array.
  int32_t old = result->offset + result->count;
  char** paths = static_cast<char**>(std::realloc(result->paths, sizeof(char*) * (old + found.size() + 1)));
  // When the allocation fails, 2 is returned and the old array stays in place.
  if (paths == nullptr) return 2;
  result->paths = paths;
  for (int32_t k = 0; k < result->offset && old == 0; ++k) paths[k] = nullptr;
  for (size_t k = 0; k < found.size(); ++k) paths[old + k] = strdup(found[k].c_str());
  paths[old + found.size()] = nullptr;
  result->count += static_cast<int32_t>(found.size());
  result->matches += static_cast<int32_t>(found.size());
  return 0;
}

void FS_globfree(FsGlob* result) {
  freeStrings(result);
  result->count = 0;
}

int32_t FS_filel(char const* pattern) {
  FsGlob g;
  int32_t list = 0;
  // Flags 0 ask for a fresh, sorted result. The list is made only when something matched, so a
  // return of 0 means no match.
  if (FS_glob(pattern, 0, nullptr, &g) == 0 && g.count > 0) {
    FsRoot* root = FsRoot::find();
    int32_t format = 12;
    list = ir_new_(&format);
    for (int32_t k = 0; k < g.count; ++k) {
      std::string path = g.paths[g.offset + k];
      // Under a slave root each path is prefixed with this host's name and a colon.
      if (root != nullptr && root->slave) path = root->thisHost + ":" + path;
      ir_putt_(&list, path.data(), static_cast<int32_t>(path.size()));
    }
  }
  FS_globfree(&g);
  return list;
}

int32_t fs_filel_(char const* pattern, int32_t patternLength) {
  // The trailing-underscore forms take the text together with its length and pass
  // FixedText::trimmed of it to the C routine.
  return FS_filel(FixedText::trimmed(pattern, patternLength).c_str());
}

int32_t FS_dirl(char const* pattern) {
  FsGlob g;
  int32_t list = 0;
  // Flag 0x10 marks directories with '/', and only those entries are kept. The list is created at
  // the first directory, so a return of 0 means none was found.
  if (FS_glob(pattern, 0x10, nullptr, &g) == 0) {
    for (int32_t k = 0; k < g.count; ++k) {
      std::string path = g.paths[g.offset + k];
      if (path.empty() || path.back() != '/') continue;
      if (list == 0) {
        int32_t format = 12;
        list = ir_new_(&format);
      }
      ir_putt_(&list, path.data(), static_cast<int32_t>(path.size()));
    }
  }
  FS_globfree(&g);
  return list;
}

int32_t fs_dirl_(char const* pattern, int32_t patternLength) {
  return FS_dirl(FixedText::trimmed(pattern, patternLength).c_str());
}

void fs_lsinfo2(char const* path, double* size, double* used, double* available) {
  FsRoot& root = FsRoot::get();
  *size = *used = *available = 0;
  std::string name = path;
  // Remote names are measured by fs_rflsinfo2_. Local names are measured by statfs or by the tree
  // walk in FS_lsholes, depending on root.holesForbidden.
  if (FsRemote::isRemoteName(name)) {
    fs_rflsinfo2_(name.c_str(), size, used, available, static_cast<int32_t>(name.size()));
  } else if (root.holesForbidden) {
    struct statfs s;
    for (;;) {
      if (::statfs(name.c_str(), &s) == 0) {
        // Dividing the block size by 1024 turns block counts into kilobytes; a 4096-byte block
        // counts 4.
        double kb = static_cast<double>(s.f_bsize) / 1024.0;
        *size = static_cast<double>(s.f_blocks) * kb;
        *used = *size - static_cast<double>(s.f_bfree) * kb;
        *available = static_cast<double>(s.f_bavail) * kb;
        break;
      }
      // A missing path is measured at its nearest existing ancestor: /data/new/f becomes
      // /data/new, then /data, and finally "/". Any other error leaves all three values 0.
      if (errno != ENOENT || name == "/") return;
      size_t slash = name.rfind('/');
      name = slash == std::string::npos || slash == 0 ? "/" : name.substr(0, slash);
    }
  } else {
    int32_t s = 0, u = 0, a = 0;
    FS_lsholes(name.c_str(), &s, &u, &a);
    *size = s;
    *used = u;
    *available = a;
  }
  // The reserve is the size times root.reserve, truncated to a whole number: size 1001 with a
  // reserve of 0.1 withdraws 100. Available never drops below 0.
  double reserve = static_cast<double>(static_cast<int64_t>(*size * static_cast<double>(root.reserve)));
  *available -= reserve;
  if (*available < 0) *available = 0;
}

void fs_lsinfo2_(char const* path, double* size, double* used, double* available, int32_t pathLength) {
  fs_lsinfo2(FixedText::trimmed(path, pathLength).c_str(), size, used, available);
}

void FS_lsholes(char const* path, int32_t* size, int32_t* used, int32_t* available) {
  *size = *used = *available = 0;
  std::string name = path;
  // Only the first path component is measured, so /data/x/y gives /data.
  size_t slash = name.find('/', 1);
  std::string first = slash == std::string::npos ? name : name.substr(0, slash);
  struct statfs s;
  if (::statfs(first.c_str(), &s) != 0) {
    std::perror("FS_lsinfo");
    return;
  }
  // The block size is turned into whole kilobytes before the multiplication.
  int64_t total = static_cast<int64_t>(s.f_bsize / 1024) * static_cast<int64_t>(s.f_blocks);
  int64_t bytes = 0, blocks = 0, space = 0;
  FS_lsdoit(first.c_str(), &bytes, &blocks, &space);
  // Used is the space the tree walk sums below that component. Available is 90% of the total minus
  // used, so a total of 1000000 with 300000 used gives 600000.
  int64_t usedKb = space / 1024;
  *size = clampKilobytes(total);
  *used = clampKilobytes(usedKb);
  *available = clampKilobytes(total * 9 / 10 - usedKb);
}

void FS_lsdoit(char const* directory, int64_t* bytes, int64_t* blocks, int64_t* space) {
  // The walk uses descriptors, never the current directory, which the other
  // threads of the process share.
  int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // If the directory cannot be opened, the sums keep whatever values the caller set.
  if (fd < 0) return;
  walk(fd, directory, *bytes, *blocks, *space);
}

void FS_checkdir(char const* path, int32_t* status) {
  std::string name = path;
  // Makes the parent directory of the path, so /a/b/c/f needs /a/b/c. A name with no '/', or with
  // only a leading one, sets the status to exactly FS_ERROR.
  size_t slash = name.rfind('/');
  if (slash == std::string::npos || slash == 0) {
    *status = FS_ERROR;
    return;
  }
  std::string directory = name.substr(0, slash);
  struct stat s;
  if (::stat(directory.c_str(), &s) == 0) return;
  // When mkdir fails, for example because /a/b is missing too, the parent is made recursively and
  // mkdir is tried once more. The retry needs the status still at 0, so a nonzero word on entry
  // ends in FS_ERROR.
  if (FS_domkdir(directory.c_str()) == 0) return;
  FS_checkdir(directory.c_str(), status);
  if (*status == 0 && FS_domkdir(directory.c_str()) == 0) return;
  *status |= FS_ERROR;
}

void fs_checkdir_(char const* path, int32_t* status, int32_t pathLength) {
  FS_checkdir(FixedText::trimmed(path, pathLength).c_str(), status);
}

int32_t FS_domkdir(char const* path) {
  // Mode 0777 is narrowed by the umask. An existing directory counts as success, but an existing
  // file of another type returns EEXIST.
  if (::mkdir(path, 0777) == 0) return 0;
  int e = errno;
  struct stat s;
  if (e == EEXIST && ::stat(path, &s) == 0 && S_ISDIR(s.st_mode)) return 0;
  return e;
}

int32_t fs_domkdir_(char const* path, int32_t pathLength) {
  return FS_domkdir(FixedText::trimmed(path, pathLength).c_str());
}

// 0 on success, otherwise the errno from rmdir.
int32_t FS_dormdir(char const* path) { return ::rmdir(path) == 0 ? 0 : errno; }

int32_t fs_dormdir_(char const* path, int32_t pathLength) {
  return FS_dormdir(FixedText::trimmed(path, pathLength).c_str());
}

void FS_dorename(char const* oldName, char const* newName, int32_t* status) {
  // Bits are OR-ed into the caller's word. EACCES and EPERM give FS_PROTECTED; EFAULT and
  // ENAMETOOLONG give FS_OSHIT plus a root error text; anything else gives FS_ERROR.
  if (::rename(oldName, newName) == 0) return;
  int e = errno;
  switch (e) {
    case EACCES:
    case EPERM:
      *status |= FS_PROTECTED;
      return;
    case EFAULT:
    case ENAMETOOLONG: {
      char text[1024];
      std::snprintf(text, sizeof text, "Error %d renaming %s to %s.", e, oldName, newName);
      FsRoot::get().errorText = text;
      *status |= FS_OSHIT;
      return;
    }
    case EXDEV: {
      // Another file system: copy in this process, then remove the original
      // (no shell line is ever built from file names).
      namespace fs = std::filesystem;
      std::error_code error;
      // Copies recursively, with symbolic links kept as links and existing targets overwritten.
      // The source is removed only after a successful copy, so a failed copy leaves the original
      // where it was.
      fs::copy(oldName, newName,
               fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing,
               error);
      if (!error) fs::remove_all(oldName, error);
      if (error) *status |= FS_ERROR;
      return;
    }
    default:
      *status |= FS_ERROR;
      return;
  }
}

void fs_dorename_(char const* oldName, char const* newName, int32_t* status, int32_t oldLength, int32_t newLength) {
  FS_dorename(FixedText::trimmed(oldName, oldLength).c_str(), FixedText::trimmed(newName, newLength).c_str(),
              status);
}

void FS_stat(char const* name, int32_t* array, int32_t* status) {
  struct stat s;
  // Unlike the rename routine, the stat routines assign the status rather than OR-ing it in.
  if (::stat(name, &s) != 0) {
    *status = statStatus(errno);
    return;
  }
  fill(s, array);
  *status = FS_SUCCESS;
}

// Works like FS_stat, except that a symbolic link is described itself rather than its target.
void FS_lstat(char const* name, int32_t* array, int32_t* status) {
  struct stat s;
  if (::lstat(name, &s) != 0) {
    *status = statStatus(errno);
    return;
  }
  fill(s, array);
  *status = FS_SUCCESS;
}

void fs_stat_(char const* name, int32_t* array, int32_t* status, int32_t nameLength) {
  FS_stat(FixedText::trimmed(name, nameLength).c_str(), array, status);
}

void fs_lstat_(char const* name, int32_t* array, int32_t* status, int32_t nameLength) {
  FS_lstat(FixedText::trimmed(name, nameLength).c_str(), array, status);
}

void FS_fstat(int32_t ident, int32_t* array, int32_t* status) {
  // The ident's unit is the descriptor that gets examined.
  FsIdent& i = FsIdent::of(ident);
  struct stat s;
  if (::fstat(i.unit, &s) != 0) {
    *status = statStatus(errno);
    return;
  }
  fill(s, array);
  *status = FS_SUCCESS;
}

void fs_fstat_(int32_t* ident, int32_t* array, int32_t* status) { FS_fstat(*ident, array, status); }
}
