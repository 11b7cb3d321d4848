// Whole-file operations by name: existence, copy, rename, volume checks,
// directories and removal.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/Osd.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtDate.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDecode.h"
#include "baselib/fs/FsDescriptor.h"
#include "baselib/fs/FsDirectory.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsLock.h"
#include "baselib/fs/FsNames.h"
#include "baselib/fs/FsRemote.h"
#include "baselib/fs/FsReport.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsUtil.h"

using namespace Fs;

namespace {

// Opens a file with a status: the ident (0 on failure).
int32_t openFile(std::string const& name, int32_t option, int32_t& recordLength, int32_t& status) {
  // Builds a blank-padded field of at least one character, so an empty name passes a length of 1
  // to fs_open_.
  std::vector<char> field(std::max<size_t>(name.size(), 1), ' ');
  std::memcpy(field.data(), name.data(), name.size());
  int32_t size = 0, ident = 0;
  fs_open_(&option, field.data(), &recordLength, &size, &ident, &status, static_cast<int32_t>(field.size()));
  // The ident is returned only on FS_SUCCESS. Any other status gives 0, and the status is left in
  // status.
  return status == FS_SUCCESS ? ident : 0;
}

void closeFile(int32_t ident) {
  // Closes the file and keeps it. The close status is discarded.
  int32_t keep = FS_KEEP, ignored = 0;
  fs_close_(&ident, &keep, &ignored);
}

// Switches byte swapping off on an ident right after its open.
bool noByteSwap(int32_t ident) {
  int32_t about = FS_NOBYTESWAP, none = 0, status = 0;
  fs_setinfo_(" ", &ident, &about, &none, &status, 1);
  return status == FS_SUCCESS;
}

int32_t integerInfo(int32_t ident, int32_t about) {
  int32_t list = fs_getinfo_(" ", &ident, &about, 1);
  return ir_getisr_(&list);
}

// The "not found" message applies only to the source. A target that is not found falls through to
// the general message with its decoded status.
void openError(std::string const& name, int32_t status, bool source = true) {
  if (status == FS_NOTFOUND && source)
    ErFacility::error("FS_cp", 0, "File not found : %s", name.c_str());
  else if (status == FS_PROTECTED)
    ErFacility::error("FS_cp", 0, "File protected : %s", name.c_str());
  else
    ErFacility::error("FS_cp", 0, "Error (%s) file: %s", FsDecode::statusNames(status).c_str(), name.c_str());
}

}  // namespace

extern "C" {

int32_t fs_exist_(char const* name, int32_t nameLength) {
  FsRoot& root = FsRoot::get();
  std::string file = FixedText::trimmed(name, nameLength);
  if (file == "????") return 0;
  int32_t status = 0;
  FsRemote::isNearline(file, status);
  if (status != 0) return 0;
  if (FsRemote::isRemote(file)) {
    if (!FsRemote::allowed("FS_exist", file, 0, status)) return 0;
    return fs_rfexist_(file.c_str(), static_cast<int32_t>(file.size()));
  }
  FsNames::check(file, root.nameCheckIdent, status);
  if (status != 0) return 0;
  int32_t array[11];
  FS_stat(file.c_str(), array, &status);
  return status == FS_NOTFOUND ? 0 : -1;
}

int32_t FS_exist(char const* name) { return fs_exist_(name, static_cast<int32_t>(std::strlen(name))); }

// The scope's low two bits choose the file kind: 1 means stream and 2 means disk. 0x100 turns byte
// swapping off on both files, and any other bit is rejected. For example, 0x102 copies a disk file
// without swapping. 3 and 0x104 are rejected.
void fs_cp_(int32_t* scope, char const* from, char const* to, int32_t* status, int32_t fromLength, int32_t toLength) {
  *status = 0;
  if ((*scope & ~0x103) != 0 || ((*scope & 3) != 1 && (*scope & 3) != 2))
    ErFacility::failCall("FS_cp", 42, "Invalid scope flags supplied:%d", *scope);
  std::string source = FixedText::trimmed(from, fromLength), target = FixedText::trimmed(to, toLength);
  bool disk = (*scope & 3) == 2, noSwap = (*scope & 0x100) != 0;
  int32_t recordLength = 0, local = 0;
  int32_t in = openFile(source, (disk ? FS_DISK : FS_C) | FS_STATUS | FS_READONLY, recordLength, local);
  if (in == 0) {
    openError(source, local);
    *status = local;
    return;
  }
  if (noSwap && !noByteSwap(in)) {
    closeFile(in);
    *status = FS_ERROR;
    return;
  }
  int32_t option = FS_C;
  if (!disk) {
    // Stream files are copied as bytes.
    recordLength = 1;
  } else {
    // The target is created with the source's options, minus FS_STATUS and FS_READONLY, plus its
    // fixed options. So a lockable source makes a lockable target.
    option = (integerInfo(in, FS_OPTIONS) & ~(FS_STATUS | FS_READONLY)) | integerInfo(in, FS_FIXOPTS);
    if ((option & FS_LOCK) != 0) {
      int32_t locked = 0;
      fs_lockit_(&in, &locked);
      // A source that cannot be locked fails the whole call.
      if (locked != FS_SUCCESS)
        ErFacility::failCall("FS_cp", 8, "Error (%s) locking file: %s", FsDecode::statusNames(locked).c_str(),
                             source.c_str());
    }
  }
  int32_t high = 0;
  int32_t low = fs_fsize64_(&in, " ", &high, 1);
  // Joins the two halves of the size. low is widened as unsigned so its sign cannot spread into
  // the high word. For example, high 1 and low -1 give 0x1FFFFFFFF.
  int64_t n = (int64_t(high) << 32) | uint32_t(low);
  // A disk file's records begin at its lowest record written, where its open
  // leaves the next record; the copy keeps their numbers.
  int64_t first = disk ? std::max(integerInfo(in, FS_POSITION), 1) : 1;
  local = 0;
  // fs_open_ receives a copy of the record length, so recordLength still holds the source's value
  // for the buffer sizes below.
  int32_t destinationLength = recordLength;
  int32_t out = openFile(target, option | FS_CREATE | FS_STATUS, destinationLength, local);
  if (out == 0) {
    openError(target, local, false);
    closeFile(in);
    *status = local;
    return;
  }
  // A copy that fails removes what it made.
  auto abandon = [&](int32_t failed) {
    closeFile(out);
    closeFile(in);
    int32_t removeScope = disk ? 2 : 1, removed = 0;
    fs_rm_(&removeScope, target.data(), &removed, static_cast<int32_t>(target.size()));
    *status = failed;
  };
  if (noSwap && !noByteSwap(out)) {
    abandon(FS_ERROR);
    return;
  }
  // When n is below first there are no records to copy, and the target is left empty.
  if (n >= first) {
    // Each transfer moves about 10,000,000 bytes' worth of records, and always at least one
    // record. The last transfer is capped by the records left. For example, 64-byte records and n
    // = 1000 (first = 1) give min(156250, 1000) = 1000, so one transfer. A record longer than the
    // limit goes one record at a time.
    int64_t perTransfer = std::min<int64_t>(std::max<int64_t>(10000000, recordLength) / recordLength, n - first + 1);
    // The buffer is counted in 4-byte words, rounded up to hold the transfer's bytes.
    std::vector<int32_t> buffer(static_cast<size_t>((recordLength * perTransfer + 3) / 4));
    for (int64_t r = first; r <= n; r += perTransfer) {
      int64_t records = std::min(perTransfer, n - r + 1);
      int32_t count = static_cast<int32_t>(records * recordLength), done = 0, sync = FS_SYNC, st = 0;
      // The record number is split into a low and a high word. FS_POSITION64 is added only when
      // the number is above INT32_MAX. The write uses the same position, so every record keeps its
      // number.
      int32_t position[2] = {static_cast<int32_t>(static_cast<uint32_t>(r)), static_cast<int32_t>(r >> 32)};
      int32_t options = sync | (r > INT32_MAX ? FS_POSITION64 : 0);
      fs_read_(&in, position, buffer.data(), &count, &done, &options, &st);
      if (st != FS_SUCCESS) {
        int32_t noFlag = 0;
        fs_report_(&in, &st, &noFlag);
        abandon(st);
        return;
      }
      int32_t written = 0;
      // Writes exactly the bytes the read returned.
      fs_write_(&out, position, buffer.data(), &done, &written, &options, &st);
      if (st != FS_SUCCESS) {
        int32_t noFlag = 0;
        fs_report_(&out, &st, &noFlag);
        abandon(st);
        return;
      }
    }
  }
  closeFile(out);
  closeFile(in);
  // A status still 0 means nothing failed.
  if (*status == 0) *status = FS_SUCCESS;
}

void fs_mv_(int32_t* scope, char const* from, char const* to, int32_t* status, int32_t fromLength, int32_t toLength) {
  *status = 0;
  std::string source = FixedText::trimmed(from, fromLength), target = FixedText::trimmed(to, toLength);
  if (FsRemote::isRemoteName(source)) {
    size_t colon = source.find(':');
    // Compares the two names up to and including the first colon, so "h:/a" to "h:/b" is renamed
    // remotely, while "h:/a" to "k:/b" is refused with FS_BADNAME.
    if (target.compare(0, colon + 1, source, 0, colon + 1) == 0) {
      if (FsRemote::allowed("FS_mv", source, 0, *status))
        fs_rfmv_(scope, source.c_str(), target.c_str(), status, static_cast<int32_t>(source.size()),
                 static_cast<int32_t>(target.size()));
    } else {
      ErFacility::error("FS_mv", 63, "Cannot rename files across machines.");
      *status = FS_BADNAME;
    }
    return;
  }
  // A local source with a remote target fails the call rather than returning a status.
  if (FsRemote::isRemoteName(target)) ErFacility::failCall("FS_mv", 63, "Cannot rename files across machines.");
  if (!pathExists(source)) {
    *status = FS_NOTFOUND;
    return;
  }
  switch (*scope) {
    case 1:
    case 4:
    case 0x80:
      FS_dorename(source.c_str(), target.c_str(), status);
      break;
    // A disk rename first checks the target name. It then opens the source as a disk file, so a
    // name that is not a disk file returns the open's status and nothing is renamed.
    case 2: {
      int32_t local = 0, length = 0;
      FsNames::check(target, FsRoot::get().nameCheckIdent, local);
      if (local != 0) {
        *status = local;
        return;
      }
      int32_t ident = openFile(source, FS_DISK | FS_STATUS, length, local);
      if (ident == 0) {
        *status = local;
        return;
      }
      closeFile(ident);
      fs_rename_(source.data(), target.data(), status, static_cast<int32_t>(source.size()),
                 static_cast<int32_t>(target.size()));
      // A successful sub-call is set back to 0 here, and the final line turns 0 into FS_SUCCESS. A
      // status that is neither 0 nor FS_SUCCESS is passed through unchanged.
      if (*status == FS_SUCCESS) *status = 0;
      break;
    }
    case 0x10:
      fs_mvdv_(source.data(), target.data(), status, static_cast<int32_t>(source.size()),
               static_cast<int32_t>(target.size()));
      if (*status == FS_SUCCESS) *status = 0;
      break;
    default:
      *status = FS_BADPARAM;
      break;
  }
  if (*status == 0) *status = FS_SUCCESS;
}

// Builds a fresh list that starts with an existence flag. The flag is followed by a name and
// presence flag for each volume when the disk file is read through its ident (layout 1), or by
// what FS_mvex adds when only a name is given. A name that does not exist gets only the false
// flag. An ident that is not a disk, or not of layout 1, gets only true.
int32_t fs_mvexist_(char const* name, int32_t* ident, int32_t nameLength) {
  std::string file = FixedText::trimmed(name, nameLength);
  int32_t format = 12, yes = -1, no = 0;
  int32_t list = ir_new_(&format);
  if (*ident == 0) {
    if (file.empty()) ErFacility::failCall("FS_mvexist", 61, "Need either name or ident.");
    if (!pathExists(file)) {
      ir_putl_(&list, &no);
      return list;
    }
    ir_putl_(&list, &yes);
    FS_mvex(file.c_str(), list);
    return list;
  }
  FsIdent& i = FsIdent::of(*ident);
  ir_putl_(&list, &yes);
  FsDiskRecord* d = i.type == FS_DISK ? i.disk() : nullptr;
  if (d == nullptr || d->layout != 1) return list;
  bool missing = false;
  for (FsDiskRecord::Volume const& v : d->volumes) {
    ir_putt_(&list, v.name.data(), static_cast<int32_t>(v.name.size()));
    int32_t present = pathExists(v.name) ? -1 : 0;
    if (present == 0) missing = true;
    ir_putl_(&list, &present);
  }
  if (missing) {
    int32_t one = 1;
    // When any volume is missing, ir_setput_ is called with 1 and a false flag is put.
    ir_setput_(&list, &one);
    ir_putl_(&list, &no);
  }
  return list;
}

void FS_mvex(char const* name, int32_t list) {
  std::string file = name;
  // A relative name is resolved against the current directory. If getcwd fails, the name gets only
  // a leading "/".
  if (file.empty() || file[0] != '/') {
    char cwd[4096];
    file = std::string(getcwd(cwd, sizeof cwd) != nullptr ? cwd : "") + "/" + file;
  }
  struct stat s;
  if (::lstat(file.c_str(), &s) != 0) ErFacility::failCall("FS_mvex", 62, "Could not get lstat().");
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened adds nothing to the list.
  if (fd < 0) return;
  int32_t image[64] = {};
  ssize_t got = ::pread(fd, image, 256, 0);
  // A short read, or a first word other than the marker, means the file is not the expected
  // multi-volume header, so nothing is added.
  if (got < 5 || image[0] != static_cast<int32_t>(0x80000002u)) {
    ::close(fd);
    return;
  }
  // The header's third word gives the byte offset of the first 256-byte volume record.
  off_t at = image[2];
  bool missing = false;
  for (;;) {
    int32_t record[64] = {};
    ssize_t n = ::pread(fd, record, 256, at);
    // End of file ends the loop. A partial record or a read error fails the call, after closing
    // the descriptor.
    if (n == 0) break;
    if (n < 0) {
      ::close(fd);
      ErFacility::failCall("FS_mvex", 62, "Could not read volume record.");
    }
    if (n < 256) {
      ::close(fd);
      ErFacility::failCall("FS_mvex", 62, "Could not read full volume record.");
    }
    at += 256;
    std::string volume = FsDisk::textOf(record, 20);
    ir_putt_(&list, volume.data(), static_cast<int32_t>(volume.size()));
    int32_t present = pathExists(volume) ? -1 : 0;
    if (present == 0) missing = true;
    ir_putl_(&list, &present);
  }
  if (missing) {
    int32_t one = 1, no = 0;
    ir_setput_(&list, &one);
    ir_putl_(&list, &no);
  }
  ::close(fd);
}

void fs_mvex_(char const* name, int32_t* list, int32_t nameLength) {
  FS_mvex(FixedText::trimmed(name, nameLength).c_str(), *list);
}

void fs_mkdir_(char const* name, int32_t* status, int32_t nameLength) {
  FsRoot& root = FsRoot::get();
  *status = 0;
  std::string directory = FixedText::trimmed(name, nameLength);
  if (FsRemote::isRemote(directory)) {
    if (FsRemote::allowed("FS_mkdir", directory, 0, *status))
      fs_rfmkdir_(directory.c_str(), status, static_cast<int32_t>(directory.size()));
    return;
  }
  FsNames::check(directory, root.nameCheckIdent, *status);
  if (*status != 0) return;
  *status = FS_domkdir(directory.c_str()) == 0 ? FS_SUCCESS : FS_ERROR;
}

void fs_rm_(int32_t* scope, char const* name, int32_t* status, int32_t nameLength) {
  FsRoot& root = FsRoot::get();
  *status = 0;
  std::string file = FixedText::trimmed(name, nameLength);
  bool nearline = FsRemote::isNearline(file, *status);
  if (*status != 0) return;
  // When nearline deletion is not allowed, the file is renamed instead of deleted. The new name
  // has "-DEL" and the elapsed time right-aligned in ten places, so 12345 gives "name-DEL
  // 12345". The rename uses the scope with bit 8 cleared.
  if (nearline && !root.nearlineDelete) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%10d", ut_etime_());
    std::string renamed = file + "-DEL" + suffix;
    int32_t moveScope = *scope & ~8;
    fs_mv_(&moveScope, file.data(), renamed.data(), status, static_cast<int32_t>(file.size()),
           static_cast<int32_t>(renamed.size()));
    return;
  }
  if (FsRemote::isRemote(file)) {
    if (FsRemote::allowed("FS_rm", file, 0, *status))
      fs_rfrm_(scope, file.c_str(), status, static_cast<int32_t>(file.size()));
    return;
  }
  FsNames::check(file, root.nameCheckIdent, *status, true);
  if (*status != 0) return;
  auto unlinkOne = [&](std::string const& one) {
    // Failures are OR'd into status, so a loop over several matches can gather both FS_PROTECTED
    // and FS_ERROR.
    if (::unlink(one.c_str()) == 0) return;
    *status |= errno == EACCES ? FS_PROTECTED : FS_ERROR;
  };
  auto removeMultiVolume = [&](std::string const& one) {
    int32_t local = 0;
    fs_rmmv_(one.data(), &local, static_cast<int32_t>(one.size()));
    *status |= local & ~FS_SUCCESS;
  };
  struct stat s;
  if (::lstat(file.c_str(), &s) != 0) {
    // A name that does not exist is expanded through FS_filel only for scopes 1 and 2. Other
    // scopes, or an expansion with no list, give FS_NOTFOUND.
    if (*scope != 1 && *scope != 2) {
      *status = FS_NOTFOUND;
      return;
    }
    int32_t list = FS_filel(file.c_str());
    if (list == 0) {
      *status = FS_NOTFOUND;
      return;
    }
    int32_t n = ir_n_(&list);
    for (int32_t k = 0; k < n; ++k) {
      char field[4096];
      ir_gett_(field, sizeof field, &list);
      // Each match is read into a fixed 4096-character field and trimmed before removal. The list
      // is freed after the loop.
      std::string match = FixedText::trimmed(field, sizeof field);
      if (*scope == 1)
        unlinkOne(match);
      else
        removeMultiVolume(match);
    }
    ss_remove_(&list);
  } else {
    switch (*scope) {
      case 1:
        unlinkOne(file);
        break;
      case 2:
        removeMultiVolume(file);
        break;
      case 4:
        // Scope 4 removes an empty directory, and scope 12 removes a directory tree. Any other
        // scope for an existing name returns FS_BADPARAM at once and skips the mapping to
        // FS_SUCCESS.
        if (::rmdir(file.c_str()) != 0) *status |= errno == EACCES ? FS_PROTECTED : FS_ERROR;
        break;
      case 12: {
        int32_t removed = 0;
        osd_dormdirrec_(file.data(), &removed, static_cast<int32_t>(file.size()));
        if (removed != 0) *status |= FS_ERROR;
        break;
      }
      default:
        *status = FS_BADPARAM;
        return;
    }
  }
  if (*status == 0) *status = FS_SUCCESS;
}
}
