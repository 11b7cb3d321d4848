// Removing, renaming, sizing and extending disk files.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDescriptor.h"
#include "baselib/fs/FsDirectory.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsNames.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsUtil.h"

using namespace Fs;

namespace {

// Unlinks a file with the warnings of a deletion; the error number or 0.
int removeWarned(std::string const& name, char const* missing) {
  // Success returns 0 with no warning. A file that is already gone is warned with the caller's
  // prefix and still counts as deleted, so only other failures reach the caller as an error
  // number.
  if (::unlink(name.c_str()) == 0) return 0;
  // errno is copied at once because the warning calls below may change it.
  int e = errno;
  if (e == ENOENT) {
    ErFacility::warn("FS_unlink", 54, "%s%s", missing, name.c_str());
    return 0;
  }
  ErFacility::warn("FS_unlink", 54, "Error%3d Deleting \"%s\".", e, name.c_str());
  return e;
}

// Splits a path at each slash and drops empty pieces, so "/d1//p/" gives d1 and p. The loop runs
// while from is at most the length so that the piece after the last slash is taken; from then
// moves past the end, which ends the loop.
std::vector<std::string> componentsOf(std::string const& name) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= name.size()) {
    size_t slash = name.find('/', from);
    if (slash == std::string::npos) slash = name.size();
    if (slash > from) parts.push_back(name.substr(from, slash - from));
    from = slash + 1;
  }
  return parts;
}

}  // namespace

namespace FsDisk {

// Builds a data volume's name for a renamed file: the old volume's directory, then up to the last
// three components of the new name joined by dashes, then the old volume's suffix from its last
// dash. For "/d1/p/q/new" and "/v/x-q-old-V00001" the directory is "/v/", the suffix is "-V00001"
// and the pieces d1, p, q, new give "/v/p-q-new-V00001".
std::string changedVolumeName(std::string const& newName, std::string const& oldVolume) {
  size_t slash = oldVolume.rfind('/');
  std::string directory = slash == std::string::npos ? "" : oldVolume.substr(0, slash + 1);
  size_t dash = oldVolume.rfind('-');
  // A dash inside the directory part is not a suffix, so the suffix is empty then; an old name
  // with no slash at all takes its suffix from any last dash.
  std::string suffix = dash == std::string::npos || (slash != std::string::npos && dash < slash) ? ""
                                                                                               : oldVolume.substr(dash);
  std::string result = directory;
  // A new name without a slash adds no pieces: "new" with "/v/x-V00001" gives "/v/-V00001". A name
  // of one or two components adds only those, so "/n" with "v" gives "n".
  if (newName.find('/') != std::string::npos) {
    std::vector<std::string> parts = componentsOf(newName);
    size_t n = parts.size();
    if (n >= 3) result += parts[n - 3] + "-";
    if (n >= 2) result += parts[n - 2] + "-";
    if (n >= 1) result += parts[n - 1];
  }
  return result + suffix;
}

}  // namespace FsDisk

extern "C" {

// Deletes the file an ident describes. For a disk file with a header (layout 1), every volume that
// is present is first checked to carry this file's own volume header, and only then are the
// volumes deleted. If the name is a symbolic link, only the link is removed and the volumes are
// left. The name itself is unlinked last, and the last failing error number becomes the call's
// error.
void fs_unlink_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  // Idents of other types get no record, so only their name is unlinked.
  FsDiskRecord* d = i.type == FS_DISK ? i.disk() : nullptr;
  int remembered = 0;
  if (d != nullptr && d->layout == 1) {
    struct stat target, link;
    // stat follows a link and lstat does not. The two agree on device and inode only when the name
    // is the file itself.
    if (::stat(i.name.c_str(), &target) != 0) {
      i.setError("Could not get FS_stat() for named file: " + i.name + " not deleted");
      *status |= FS_OSHIT;
      return;
    }
    if (::lstat(i.name.c_str(), &link) != 0) {
      i.setError("Could not get FS_lstat() for named file: " + i.name + " not deleted");
      *status |= FS_OSHIT;
      return;
    }
    if (target.st_dev == link.st_dev && target.st_ino == link.st_ino) {
      // Every volume that is there must show the file's own volume header
      // before anything is deleted: a header that names another file (one
      // with no volume header, or another file's volume) deletes nothing.
      std::string refused;
      for (FsDiskRecord::Volume const& v : d->volumes) {
        // A volume that is already gone is left out of the check. It is later only warned about as
        // not found.
        if (!entryExists(v.name)) continue;
        std::string problem = FsDisk::foreignVolume(*d, v);
        if (problem.empty()) continue;
        ErFacility::warn("FS_unlink", 54, "%s, not deleted.", problem.c_str());
        // Every refusal is warned, but the error text keeps only the first one.
        if (refused.empty()) refused = problem;
      }
      if (!refused.empty()) {
        i.setError(i.name + " not deleted, FS_unlink: " + refused + ".");
        *status |= FS_ERROR;
        return;
      }
      // Every volume is tried even after one fails. remembered keeps the last error number, and
      // the name below is still unlinked.
      for (FsDiskRecord::Volume const& v : d->volumes)
        if (int e = removeWarned(v.name, "Volume not found ")) remembered = e;
    } else {
      // The name is a link: both identities are printed, inode before device. The volumes stay,
      // because the file behind the link still uses them.
      std::printf(" %s %llu %llu\n", i.name.c_str(), static_cast<unsigned long long>(target.st_ino),
                  static_cast<unsigned long long>(target.st_dev));
      std::printf(" Link: %llu %llu\n", static_cast<unsigned long long>(link.st_ino),
                  static_cast<unsigned long long>(link.st_dev));
      std::fflush(stdout);
      ErFacility::warn("FS_unlink", 54, "The file did not have its data volumes removed.");
    }
  }
  // A missing name here only warns, as a missing volume does.
  if (int e = removeWarned(i.name, "Not found ")) remembered = e;
  if (remembered != 0) {
    // The number shown is the last non-zero one from any unlink above.
    i.setError(formatted("%s not deleted, FS_unlink: return=%4d.", i.name.c_str(), remembered));
    *status |= FS_ERROR;
  }
}

// Removes a file by the type the caller names and assigns the status rather than or-ing into it.
// Type 0, FS_FORTRAN, FS_C and a disk file without a header are unlinked as one path, with EACCES
// giving FS_PROTECTED. A disk file with a header goes through fs_rmmv_ together with its volumes.
// FS_TAPE succeeds and leaves the file in place. Any other type gives FS_BADPARAM.
void fs_remove_(char const* name, int32_t* type, int32_t* status, int32_t nameLength) {
  std::string file = FixedText::trimmed(name, nameLength);
  // Existence is checked before the type, so even FS_TAPE or an unknown type reports FS_NOTFOUND
  // for a missing name.
  if (!entryExists(file)) {
    *status = FS_NOTFOUND;
    return;
  }
  switch (*type) {
    case 0:
    case FS_FORTRAN:
    case FS_C:
    case FS_DISK | FS_NOHEADER:
      if (::unlink(file.c_str()) == 0)
        *status = FS_SUCCESS;
      else
        *status = errno == EACCES ? FS_PROTECTED : FS_ERROR;
      return;
    case FS_DISK: {
      // A separate status keeps the caller's earlier bits out of fs_rmmv_. Its 0 becomes
      // FS_SUCCESS and any other value is passed on as it is.
      int32_t local = 0;
      fs_rmmv_(file.data(), &local, static_cast<int32_t>(file.size()));
      *status = local == 0 ? FS_SUCCESS : local;
      return;
    }
    case FS_TAPE:
      *status = FS_SUCCESS;
      return;
    default:
      *status = FS_BADPARAM;
      return;
  }
}

int32_t FS_remove(char const* name, int32_t type, int32_t* status) {
  // The length comes from strlen, so the name must be terminated. The status is also returned.
  fs_remove_(name, &type, status, static_cast<int32_t>(std::strlen(name)));
  return *status;
}

// Deletes a header file and its data volumes through a temporary ident. The header is opened
// read-only and read by fs_openmv_; the ident is then closed with fs_closed_ and the files are
// unlinked with fs_unlink_. A header that cannot be read, for any reason other than missing
// volumes, makes the name be removed as a plain file with fs_rm_.
void fs_rmmv_(char const* name, int32_t* status, int32_t nameLength) {
  FsRoot& root = FsRoot::get();
  std::string file = FixedText::trimmed(name, nameLength);
  int32_t ident = fs_newcmn_(&root.id);
  FsIdent& i = FsIdent::of(ident);
  i.type = FS_DISK;
  i.name = file;
  // Deleting needs no header write: the header is only read, which also lets
  // a file of the other byte order go.
  i.readOnly = true;
  i.option = FS_DISK | FS_READONLY;
  // Mode 2 is the read-only open that fs_opend_ uses. If the open fails, its status is left for
  // the caller and the ident is dropped.
  int fd = FsDescriptor::open(ident, file, 2, *status);
  if (*status != 0) {
    FsIdents::discard(ident);
    return;
  }
  i.unit = fd;
  i.object.reset(new FsDiskRecord);
  FsDiskRecord& d = *i.disk();
  // Layout 1 and access mode 2 match what fs_opend_ sets for a read-only header file, so the
  // volume calls and fs_unlink_ treat this ident like any opened one.
  d.layout = 1;
  d.accessMode = 2;
  int32_t local = 0;
  fs_openmv_(&ident, file.data(), &local, static_cast<int32_t>(file.size()));
  // Missing volumes, reported as FS_NOTFOUND | FS_ERROR, do not stop the deletion. The remaining
  // volumes are still removed and the missing ones are only warned.
  if (local != 0 && local != (FS_NOTFOUND | FS_ERROR)) {
    std::printf("Multi-volumn header corrupted or not a multi-volumn file, force deleting ...\n");
    std::fflush(stdout);
    int32_t ignored = 0;
    FS_cclose(ident, fd, &ignored);
    FsIdents::discard(ident);
    // Scope 1 is the scope fs_opend_ passes for files without a header, so only the named file is
    // removed.
    int32_t plain = 1;
    *status = 0;
    fs_rm_(&plain, file.data(), status, static_cast<int32_t>(file.size()));
    return;
  }
  // Closed, then deleted here rather than by the close, so that a deletion
  // that fails (a volume that is not the file's) fails the call.
  int32_t open = root.openDisk;
  ++root.openDisk;
  fs_closed_(&ident, status);
  root.openDisk = open;
  fs_unlink_(&ident, status);
  FsIdents::discard(ident);
}

// Renames a file and, when it is a header file, its data volumes too. New volume names come from
// changedVolumeName, and every volume is checked by opening it before anything changes. Only then
// are the new names written into the header, each volume header and each volume record, and each
// volume file renamed. The header file itself is renamed last.
void fs_rename_(char const* oldName, char const* newName, int32_t* status, int32_t oldLength, int32_t newLength) {
  FsRoot& root = FsRoot::get();
  std::string from = FixedText::trimmed(oldName, oldLength), to = FixedText::trimmed(newName, newLength);
  if (!entryExists(from)) {
    *status = FS_NOTFOUND;
    return;
  }
  int32_t local = 0;
  // Both checks add to one local status, so a bad name on either side stops the call before
  // anything is opened.
  FsNames::check(from, root.nameCheckIdent, local);
  FsNames::check(to, root.nameCheckIdent, local);
  if (local != 0) {
    *status |= local;
    return;
  }
  char field[4096];
  // fs_open_ takes the name as a fixed-length field, so the name is padded into a 4096-byte
  // buffer.
  FixedText::fill(field, sizeof field, from);
  int32_t option = FS_DISK | FS_STATUS, length = 0, size = 0, ident = 0, opened = 0;
  fs_open_(&option, field, &length, &size, &ident, &opened, sizeof field);
  int32_t result = 0;
  // Any other result of the open skips the volume work and falls through to the single rename at
  // the end.
  if (opened == FS_PROTECTED) {
    *status = FS_PROTECTED;
    return;
  }
  if (opened == FS_SUCCESS) {
    FsIdent& i = FsIdent::of(ident);
    FsDiskRecord& d = *i.disk();
    std::vector<std::string> names;
    // The header stores 128 characters of a name, for the file and for each volume. A longer new
    // name or volume name closes the file and renames nothing.
    bool fits = to.size() <= 128;
    for (FsDiskRecord::Volume const& v : d.volumes) {
      names.push_back(FsDisk::changedVolumeName(to, v.name));
      if (names.back().size() > 128) fits = false;
    }
    if (!fits) {
      int32_t keep = FS_KEEP, ignored = 0;
      fs_close_(&ident, &keep, &ignored);
      root.errorText = "Name longer than 128 characters in renaming " + from + " to " + to;
      *status |= FS_BADNAME;
      return;
    }
    // With volumes not kept, each fs_dvclose_ closes the descriptor after writing the volume
    // header, so no descriptor stays open on a volume whose file is renamed.
    d.keepVolumes = false;
    // Every volume must show the file's own volume header before anything is
    // renamed: a header that names another file renames nothing.
    for (size_t n = 0; n < d.volumes.size(); ++n) {
      int32_t position = static_cast<int32_t>(n + 1), vs = 0;
      fs_dvopen_(&ident, &position, &vs);
      // fs_dvopen_ leaves a volume current only when its header was read and belongs to the file,
      // so it is closed again here. A volume that failed stops the whole rename, using the ident's
      // error text.
      if (d.currentVolume == position) fs_dvclose_(&ident, &vs);
      if (vs == 0) continue;
      std::string reason = FsIdent::of(ident).errorText;
      int32_t keep = FS_KEEP, ignored = 0;
      fs_close_(&ident, &keep, &ignored);
      ErFacility::error("FS_rename", 54, "%s not renamed: %s", from.c_str(), reason.c_str());
      root.errorText = from + " not renamed: " + reason;
      *status = FS_ERROR;
      return;
    }
    // The new name goes into the header text at byte 48, and the header is marked for writing at
    // the close below.
    FsDisk::putText(d.header, 48, to);
    d.headerDirty = true;
    for (size_t n = 0; n < d.volumes.size(); ++n) {
      int32_t position = static_cast<int32_t>(n + 1), vs = 0;
      fs_dvopen_(&ident, &position, &vs);
      // A failure here, after every volume passed the check above, only marks the result; the
      // remaining volumes are still renamed.
      if (vs != 0) {
        result |= FS_ERROR;
        continue;  // a volume that cannot be opened now keeps its name
      }
      FsDiskRecord::Volume& v = d.volumes[n];
      FsDisk::putText(v.dv, 44, to);
      FsDisk::putText(v.record, 20, names[n]);
      // Closing writes the volume header with its new names before the volume file is renamed.
      if (d.currentVolume == position) fs_dvclose_(&ident, &vs);
      if (vs != 0) result |= FS_ERROR;
      int32_t rs = 0;
      FS_dorename(v.name.c_str(), names[n].c_str(), &rs);
      // A failed file rename replaces the result, while failures to open or close a volume are
      // or-ed into it.
      if (rs != 0) result = rs;
      v.name = names[n];
    }
    int32_t keep = FS_KEEP, closed = 0;
    fs_close_(&ident, &keep, &closed);
    if (closed != FS_SUCCESS) result |= FS_ERROR;
  }
  // Reached either after the volume work or when the open did not succeed. This rename's status is
  // added to the result in both cases.
  FS_dorename(from.c_str(), to.c_str(), &result);
  *status = result == 0 ? FS_SUCCESS : result;
}

int32_t FS_rename(char const* oldName, char const* newName, int32_t* status) {
  fs_rename_(oldName, newName, status, static_cast<int32_t>(std::strlen(oldName)),
             static_cast<int32_t>(std::strlen(newName)));
  return *status;
}

// Fixed-length form of changedVolumeName: the result is written, padded, into the caller's field
// of newVolumeLength characters.
void fs_chgvol_(char const* newName, char const* oldVolume, char* newVolume, int32_t newNameLength,
                int32_t oldVolumeLength, int32_t newVolumeLength) {
  FixedText::fill(newVolume, newVolumeLength,
                  FsDisk::changedVolumeName(FixedText::trimmed(newName, newNameLength),
                                            FixedText::trimmed(oldVolume, oldVolumeLength)));
}

// Renames one data volume file. Its first 256 bytes are read. When they start with the word
// fs_nextvol_ writes at the start of a volume header, the header file named at byte 44 is opened,
// and each volume record whose number equals word 9 takes the new name. Any other file is only
// renamed.
void fs_mvdv_(char const* oldVolume, char const* newVolume, int32_t* status, int32_t oldLength, int32_t newLength) {
  std::string from = FixedText::trimmed(oldVolume, oldLength), to = FixedText::trimmed(newVolume, newLength);
  char field[4096];
  FixedText::fill(field, sizeof field, from);
  int32_t option = FS_C | FS_READONLY | FS_STATUS, length = 0, size = 0, ident = 0, local = 0;
  fs_open_(&option, field, &length, &size, &ident, &local, sizeof field);
  if (local != FS_SUCCESS) {
    *status |= local;
    return;
  }
  // The 64 words hold exactly the 256 bytes asked for. A shorter read is an error.
  int32_t image[64] = {}, record = 0, count = 256, done = 0, sync = FS_SYNC, keep = FS_KEEP;
  fs_read_(&ident, &record, image, &count, &done, &sync, &local);
  int32_t closed = 0;
  fs_close_(&ident, &keep, &closed);
  if (local != FS_SUCCESS || closed != FS_SUCCESS) {
    *status |= (local != FS_SUCCESS ? local : 0) | (closed != FS_SUCCESS ? closed : 0);
    return;
  }
  if (done < 256) {
    *status |= FS_ERROR;
    return;
  }
  if (image[0] == static_cast<int32_t>(0x80000001u)) {
    // Only version 2 volume headers are handled; any other version fails the whole call.
    if (image[1] != 2) ErFacility::failCall("FS_mvdv", 44, "Bad DV version number.");
    std::string header = FsDisk::textOf(image, 44);
    FixedText::fill(field, sizeof field, header);
    option = FS_DISK | FS_STATUS;
    ident = 0;
    local = 0;
    fs_open_(&option, field, &length, &size, &ident, &local, sizeof field);
    if (local != FS_SUCCESS) {
      *status |= local;
      return;
    }
    FsDiskRecord& d = *FsIdent::of(ident).disk();
    // A new name over 128 characters is not written into any volume record. The header is still
    // marked for writing and the file is still renamed.
    if (to.size() <= 128)
      for (FsDiskRecord::Volume& v : d.volumes)
        if (v.record[0] == image[9]) {
          v.name = to;
          FsDisk::putText(v.record, 20, to);
        }
    d.headerDirty = true;
    fs_close_(&ident, &keep, &closed);
  }
  int32_t renamed = 0;
  FS_dorename(from.c_str(), to.c_str(), &renamed);
  *status = renamed == 0 ? FS_SUCCESS : renamed;
}

// Returns a size as two 32-bit halves: the low half as the result and the high half in high. For
// an open disk file the result is header word 8, the highest record rather than a byte count, and
// a tape gives 0. Otherwise stat's byte size is split, so 5000000000 bytes give high 1 and a
// result of 705032704.
int32_t fs_fsize64_(int32_t* ident, char const* name, int32_t* high, int32_t nameLength) {
  *high = 0;
  std::string file;
  if (*ident != 0) {
    FsIdent& i = FsIdent::of(*ident);
    if (i.type == FS_TAPE) return 0;
    if (i.type == FS_DISK)
      if (FsDiskRecord* d = i.disk()) return d->header[8];
    file = i.name;
  } else {
    file = FixedText::trimmed(name, nameLength);
    // With ident 0, a blank name fails the call.
    if (file.empty()) ErFacility::failCall("FS_fsize64", 42, "Either ident or name must be given.");
  }
  struct stat s;
  if (::stat(file.c_str(), &s) != 0) {
    // The message shows the file system status chosen from errno, not errno itself.
    int32_t st = errno == ENOENT ? FS_NOTFOUND : errno == EACCES ? FS_PROTECTED : FS_ERROR;
    ErFacility::failCall("FS_fsize", 42, "Error%9d from FS_stat64().", st);
  }
  uint64_t size = static_cast<uint64_t>(s.st_size);
  *high = static_cast<int32_t>(size >> 32);
  return static_cast<int32_t>(static_cast<uint32_t>(size));
}

// Makes a header file hold the records from record for bytes bytes. The last record is record +
// (bytes - 1) / record size, so record 31 with 500 bytes of 100-byte records gives 35. An empty
// file gets its first volume at record. A file that starts later gets volumes in front of it.
// Volumes are then added up to last, and the last volume's highest record is updated.
void fs_expand_(int32_t* ident, int32_t* record, int32_t* bytes, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  int32_t rs = d.recordSize();
  int32_t last = static_cast<int32_t>(*record + (int64_t(*bytes) - 1) / rs);
  // Files without a header (layout 2) are refused.
  if (d.layout != 1) {
    *status |= FS_CANTUSE;
    return;
  }
  // Header word 7 holds the file's first record; 0 means the file has no volume yet.
  if (d.header[7] == 0) {
    // The first volume, filled from its first record up to the record.
    fs_firstvol_(ident, record, bytes, status);
    if (*status != 0) return;
    fs_written_(ident, record, record);
  } else if (d.header[7] > *record) {
    // fs_backward_ adds the volumes in front. Then the first record, the first volume's lowest
    // written record, the volume header and the multi-volume header are updated, in that order.
    fs_backward_(ident, record, status);
    if (*status != 0) return;
    d.header[7] = *record;
    int32_t one = 1;
    fs_dvopen_(ident, &one, status);
    // The first volume's word 4 only ever moves down, to record.
    if (*status == 0 && d.volumes[0].record[4] > *record) d.volumes[0].record[4] = *record;
    fs_dvhwrite_(ident, status);
    d.headerDirty = true;
    fs_writemvh_(ident, status);
  }
  if (*status != 0) return;
  // Header word 8 is the highest record. Volumes are added only when last lies beyond it.
  if (last > d.header[8]) {
    fs_forward_(ident, &last, status);
    if (*status != 0) return;
  }
  int32_t position = static_cast<int32_t>(d.volumes.size());
  fs_dvopen_(ident, &position, status);
  if (*status != 0) return;
  // The last volume is opened because fs_highrec_ acts only on the current last volume. It takes
  // the larger of the file's and that volume's highest records. A flag of 0 leaves the volume's
  // lowest written record alone.
  int32_t reached = std::max(d.header[8], d.volumes.back().record[3]), none = 0;
  fs_highrec_(ident, &reached, &none);
}

// Raises the file's highest record and sets the current volume's highest record, but only while
// the current volume is the last one; otherwise nothing changes. With flag 1, a volume that has no
// lowest written record yet also takes record as that value.
void fs_highrec_(int32_t* ident, int32_t* record, int32_t* flag) {
  FsDiskRecord& d = *FsIdent::of(*ident).disk();
  FsDiskRecord::Volume* v = d.current();
  if (v == nullptr || d.currentVolume != static_cast<int32_t>(d.volumes.size())) return;
  // The header word takes the larger value, while the volume word takes record exactly as given.
  d.header[8] = d.header[8] == 0 ? *record : std::max(d.header[8], *record);
  v->record[3] = *record;
  if (*flag == 1 && v->record[4] == 0) v->record[4] = *record;
}
}
