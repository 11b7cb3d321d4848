// Disk areas, free space and data-volume names.
#include "baselib/fs/FsAreas.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDirectory.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsNeighbours.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsUtil.h"

using namespace Fs;

namespace {

// The directory list an element names, with its start position.
std::vector<std::string>* listOf(int32_t element, FsIdent* ident, int32_t*& start) {
  // Maps a list code to one of the root's directory vectors and its round-robin cursor; the
  // nearline file list uses the ident's own directories but shares root.nearlineStart with the
  // nearline host list.
  FsRoot& root = FsRoot::get();
  switch (element) {
    case listData:
      start = &root.dataStart;
      return &root.dataDirs;
    case listSpool:
      start = &root.spoolStart;
      return &root.spoolDirs;
    case listScratch:
      start = &root.scratchStart;
      return &root.scratchDirs;
    case listNearlineHosts:
      start = &root.nearlineStart;
      return &root.nearlineHostDirs;
    case listFileNearline:
      if (ident == nullptr) ErFacility::fatal("FS_findspace", 42, "Must have file ident for nearline files.");
      start = &root.nearlineStart;
      return &ident->nearlineDirs;
    default:
      ErFacility::fatal("FS_findspace", 44, "No code for unknown data area");
  }
}

// Only the free figure of fs_lsinfo2 is used, in kilobytes as FS_lsinfo reports it.
double available(std::string const& directory) {
  double size = 0, used = 0, free = 0;
  fs_lsinfo2(directory.c_str(), &size, &used, &free);
  return free;
}

}  // namespace

namespace FsAreas {

std::string findSpace(int32_t identId, int32_t element, int64_t size) {
  FsRoot& root = FsRoot::get();
  FsIdent* ident = identId != 0 ? FsIdent::find(identId) : nullptr;
  // Need in kilobytes, rounded up and padded: size 10000000 gives 9766, and with a pad factor of
  // 1.1 gives about 10742.6.
  double need = static_cast<double>((size + 1023) / 1024) * root.diskPadFactor;
  bool nearline = element == listNearlineHosts || element == listFileNearline || (ident != nullptr && ident->nearline);
  int32_t* start = nullptr;
  std::vector<std::string>* list = listOf(element, ident, start);
  std::string chosen;
  // The "most" method scans every directory and keeps the one with the largest room that meets the
  // need; the strict comparison keeps the first of equal ones, and the cursor is not moved.
  if (root.diskMethodMost && !nearline) {
    double best = 0;
    for (std::string const& directory : *list) {
      double room = available(directory);
      if (room >= need && room > best) {
        best = room;
        chosen = directory;
      }
    }
  } else {
    int32_t n = static_cast<int32_t>(list->size());
    int32_t p = *start;
    std::vector<int32_t> order;
    if (nearline) {
      // Nearline lists try the cursor entry itself first: with n 4 and cursor 2 the order is
      // 2,3,4,1; with cursor 0 it is 1..4.
      for (int32_t k = std::max(p, 1); k <= n; ++k) order.push_back(k);
      for (int32_t k = 1; k <= std::min(p - 1, n); ++k) order.push_back(k);
    } else {
      // Other lists start after the cursor and wrap round to it: n 4 and cursor 2 give 3,4,1,2; a
      // cursor above n gives 1..n.
      for (int32_t k = p + 1; k <= n; ++k) order.push_back(k);
      for (int32_t k = 1; k <= std::min(p, n); ++k) order.push_back(k);
    }
    for (int32_t k : order) {
      if (nearline) {
        int32_t status = 0, owner = identId;
        // fs_checknear_ makes the directory if it is missing; one that cannot be made is skipped.
        fs_checknear_(&owner, &element, &k, &status);
        if (status != FS_SUCCESS) continue;
      }
      std::string const& directory = (*list)[static_cast<size_t>(k - 1)];
      if (available(directory) >= need) {
        // The cursor is set to the chosen entry, so the next search starts after it, or at it for
        // nearline lists.
        chosen = directory;
        *start = k;
        break;
      }
    }
  }
  while (!chosen.empty() && chosen.back() == ' ') chosen.pop_back();
  // Entries may carry the trailing blanks of fixed-width text, so they are trimmed and a "/"
  // appended; an empty answer stays empty so callers can test for no room.
  if (!chosen.empty() && chosen.back() != '/') chosen += '/';
  return chosen;
}

int32_t askSpaceFor(std::string const& name, int64_t bytes) {
  // The disk is the name cut at the first "/" after position 0: "/data3/run/x" gives "/data3", and
  // a name with no later "/" is used whole.
  size_t slash = name.find('/', 1);
  std::string disk = slash == std::string::npos ? name : name.substr(0, slash);
  // Megabytes are bytes/1048576 plus one, so at least 1: exactly 3145728 bytes asks for 4, and the
  // value is capped at INT32_MAX.
  int32_t megabytes = static_cast<int32_t>(std::min<int64_t>(bytes / 1048576 + 1, INT32_MAX)), area = 0, status = 0;
  fs_makespace_(&megabytes, &area, disk.data(), &status, static_cast<int32_t>(disk.size()));
  return status;
}

}  // namespace FsAreas

extern "C" {

void fs_findspace_(int32_t* ident, int32_t* list, int64_t* size, char* directory, int32_t directoryLength) {
  // FixedText::fill writes the answer into the caller's fixed-length character buffer, whose
  // length comes as the last argument.
  FixedText::fill(directory, directoryLength, FsAreas::findSpace(*ident, *list, *size));
}

void fs_checknear_(int32_t* owner, int32_t* list, int32_t* index, int32_t* status) {
  int32_t* start = nullptr;
  std::vector<std::string>* entries = listOf(*list, FsIdent::find(*owner), start);
  int32_t n = static_cast<int32_t>(entries->size());
  // The index is 1-based, as the Fortran callers count.
  if (*index < 1 || *index > n) ErFacility::fatal("FS_checknear", 42, "Index %4d was out of range 1-%4d", *index, n);
  std::string name = (*entries)[static_cast<size_t>(*index - 1)];
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // An entry that already exists, or that FS_domkdir makes, answers success.
  if (pathExists(name) || FS_domkdir(name.c_str()) == 0) {
    *status = FS_SUCCESS;
    return;
  }
  ErFacility::warn("FS_checknear", 78, "Cannot make directory:%s", name.c_str());
  *status = FS_ERROR;
}

void fs_makespace_(int32_t* megabytes, int32_t* area, char const* disk, int32_t* status, int32_t diskLength) {
  FsRoot& root = FsRoot::get();
  std::string diskName = FixedText::trimmed(disk, diskLength);
  if (*megabytes <= 0) ErFacility::failCall("FS_makespace", 7, "Negative or zero space requested.");
  int32_t element = 0;
  // Area 0 means the request is by disk name, not by area; each area code selects the root list
  // whose directories the operator is shown.
  switch (*area) {
    case 0:
      break;
    case FS_DATA:
      element = listData;
      break;
    case FS_SPOOL:
      element = listSpool;
      break;
    case FS_SCR:
      element = listScratch;
      break;
    case FS_NEARLINEAREA:
      element = listNearlineHosts;
      break;
    default:
      ErFacility::failCall("FS_makespace", 7, "Bad area argument.");
  }
  if (*area == 0 && diskName.empty()) ErFacility::failCall("FS_makespace", 7, "Disk or area must be supplied.");
  int32_t reply = 0;
  if (element != 0) {
    int32_t* start = nullptr;
    std::vector<std::string>& list = *listOf(element, nullptr, start);
    // The operator sees the area's directories and may add one.
    int32_t workspace = ss_init_();
    int32_t length = 5, codes[1] = {0x1118C000}, k = 4;
    int32_t structure = ss_define_(&workspace, &length, codes);
    for (size_t n = 0; n < list.size(); ++n) {
      int32_t at = static_cast<int32_t>(n + 1);
      // Each directory of the list is copied into text array k of the structure, at positions 1 to
      // n.
      ss_putatext_(&structure, &k, &at, list[n].data(), static_cast<int32_t>(list[n].size()));
    }
    int32_t before = static_cast<int32_t>(list.size());
    // Without a directory to show there is nothing to ask the operator.
    reply = 1;
    // The operator may append directories to the structure; entries beyond the old count are read
    // back below.
    if (before > 0) oc_makespace_(megabytes, &structure, &k, " ", &reply, 1);
    int32_t after = ss_asize_(&structure, &k);
    for (int32_t at = before + 1; at <= after; ++at) {
      char field[128];
      ss_getatext_(field, sizeof field, &structure, &k, &at);
      std::string added = FixedText::trimmed(field, sizeof field);
      // Only added directories that exist are kept, and they go into the root's own list, so later
      // findSpace calls can choose them.
      if (pathExists(added)) list.push_back(added);
    }
    ss_remove_(&structure);
  } else {
    int32_t none = 0, noElement = 0;
    oc_makespace_(megabytes, &none, &noElement, diskName.data(), &reply, static_cast<int32_t>(diskName.size()));
  }
  // Bit 0 of the reply means no room was made: the error text is set and FS_ABORT returned.
  if ((reply & 1) != 0) {
    root.errorText = formatted("Needed%5d Mbytes disk space.", *megabytes);
    *status = FS_ABORT;
    return;
  }
  *status = FS_SUCCESS;
}

int32_t FS_makespace(int32_t megabytes, int32_t area, char const* disk, int32_t* status) {
  // For C callers the disk is a NUL-terminated string, so its length is taken from it.
  fs_makespace_(&megabytes, &area, disk, status, static_cast<int32_t>(std::string(disk).size()));
  return *status;
}

void fs_volname_(int32_t* ident, int32_t* position, int32_t* number, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  int32_t element, option;
  // The file's area code chooses both the list to search and the area to name if the operator must
  // be asked.
  switch (d.header[10]) {
    case areaData:
      element = listData;
      option = FS_DATA;
      break;
    case areaSpool:
      element = listSpool;
      option = FS_SPOOL;
      break;
    case areaScratch:
      element = listScratch;
      option = FS_SCR;
      break;
    case areaNearline:
      element = listFileNearline;
      option = FS_NEARLINEAREA;
      break;
    default:
      ErFacility::failCall("FS_volname", 42, "Unknown area code.");
  }
  // position is 1-based in the file's volume list.
  FsDiskRecord::Volume& v = d.volumes[static_cast<size_t>(*position - 1)];
  if (i.name.size() > 128) {
    i.setError("Header file name longer than 128 characters: " + i.name);
    *status |= FS_BADNAME;
    return;
  }
  FsDisk::putText(v.dv, 44, i.name);

  std::string directory, file = i.name;
  size_t slash = i.name.rfind('/');
  if (slash != std::string::npos) {
    file = i.name.substr(slash + 1);
    // The directory keeps its slash when it is a drive root, so "C:/f" gives "C:/", while "/a/b/f"
    // gives "/a/b" and file "f".
    directory = i.name.substr(0, slash == 2 && i.name[1] == ':' ? slash + 1 : slash);
  }
  std::vector<std::string> components;
  // Splits on "/", keeping empty pieces: "/a/b" gives "", "a", "b"; an empty directory gives a
  // single "".
  for (size_t from = 0; from <= directory.size();) {
    size_t next = directory.find('/', from);
    if (next == std::string::npos) next = directory.size();
    components.push_back(directory.substr(from, next - from));
    from = next + 1;
  }
  std::string first, second;
  // For a data file under a directory ending in "/thf", e.g. "/u1/thf", second is "u1" and first
  // is the job project after its last ":", else "thf"; blanks become "unknown".
  bool thf = element == listData && directory.size() >= 4 && directory.compare(directory.size() - 4, 4, "/thf") == 0;
  if (thf) {
    second = components.size() > 1 ? components[1] : "";
    char project[21];
    ut_jobproject_(project, 20);
    first = FixedText::trimmed(project, 20);
    size_t colon = first.rfind(':');
    if (colon != std::string::npos) first.erase(0, colon + 1);
    if (first.find_first_not_of(' ') == std::string::npos) first = components.size() > 2 ? components[2] : "";
    if (second.find_first_not_of(' ') == std::string::npos) second = "unknown";
    if (first.find_first_not_of(' ') == std::string::npos) first = "unknown";
  } else {
    // Otherwise the last two directory components are used, "/a/b" giving first "b" and second
    // "a".
    first = components.empty() ? "" : components.back();
    second = components.size() > 1 ? components[components.size() - 2] : "";
  }

  int32_t rs = d.recordSize();
  int64_t records = d.header[9];
  // When header[5] is -1, the record count is capped by header[6] less this volume's record[2]
  // plus one; e.g. 1000 records of 512 bytes reserve 512256 bytes.
  if (d.header[5] == -1) records = std::min<int64_t>(records, int64_t(d.header[6]) - v.record[2] + 1);
  int64_t bytes = std::max<int64_t>(records, 0) * rs + 256;
  FsRoot& root = FsRoot::get();
  std::string chosen;
  // Tries the full size, then root.minDvSize; when neither fits the operator is asked and the
  // search repeats, until a directory is found, he gives up, or the request fails.
  for (;;) {
    chosen = FsAreas::findSpace(*ident, element, bytes);
    if (chosen.empty()) chosen = FsAreas::findSpace(*ident, element, root.minDvSize);
    if (!chosen.empty()) break;
    int32_t megabytes = static_cast<int32_t>(std::min<int64_t>(bytes / 1048576 + 1, INT32_MAX)), asked = 0;
    fs_makespace_(&megabytes, &option, " ", &asked, 1);
    if (asked == FS_ABORT) {
      int64_t held = 0;
      for (FsDiskRecord::Volume const& each : d.volumes)
        if (each.record[3] >= each.record[2]) held += (int64_t(each.record[3]) - each.record[2] + 1) * rs / 1048576;
      i.setError(formatted("Needed%5d Mbytes disk space, had%7lld Mbytes.", megabytes, static_cast<long long>(held)));
      *status |= FS_ABORT;
      return;
    }
    if (asked != FS_SUCCESS) {
      i.setError("Bad status back from FS_makespace.");
      *status |= FS_OSHIT;
      return;
    }
  }
  // The name is the directory, then second, first and file each followed by "-", then "V" and the
  // number in five digits, e.g. "/d1/a-b-f-V00007"; an existing name adds another "V", giving
  // "VV00007".
  std::string stem = chosen;
  if (!second.empty() && second.find_first_not_of(' ') != std::string::npos) stem += second + "-";
  if (!first.empty() && first.find_first_not_of(' ') != std::string::npos) stem += first + "-";
  stem += file + "-";
  std::string vs = "V", name;
  for (;;) {
    name = stem + vs + formatted("%05d", *number);
    if (!pathExists(name)) break;
    vs += "V";
  }
  if (name.size() > 128) {
    i.setError("Volume name longer than 128 characters: " + name);
    *status |= FS_BADNAME;
    return;
  }
  v.name = name;
  // The chosen name is kept in the volume and also written into its record.
  FsDisk::putText(v.record, 20, name);
}

void fs_blksize_(int32_t* area, char const* name, int32_t* status, int32_t* blockSize, int32_t nameLength) {
  FsRoot& root = FsRoot::get();
  std::string path = FixedText::trimmed(name, nameLength);
  std::vector<std::string> const* list = *area == areaData      ? &root.dataDirs
                                        : *area == areaSpool   ? &root.spoolDirs
                                        : *area == areaScratch ? &root.scratchDirs
                                                               : nullptr;
  // Areas 1 to 3 use the first directory of their list, or an empty path when the list is empty;
  // any other area uses the given name.
  if (list != nullptr) path = list->empty() ? std::string() : list->front();
  int32_t information[6] = {}, local = 0;
  FS_statfs(path.c_str(), information, &local);
  if (local != FS_SUCCESS) {
    root.errorText = "FS_blksize: Call to FS_stat() failed.";
    *status |= FS_OSHIT;
    *blockSize = 0;
    return;
  }
  *blockSize = information[3];
}

void FS_statfs(char const* path, int32_t* information, int32_t* status) {
  struct statfs s;
  if (::statfs(path, &s) != 0) {
    *status = errno == ENOENT ? FS_NOTFOUND : errno == EACCES ? FS_PROTECTED : FS_ERROR;
    return;
  }
  // Every field is clamped to INT32_MAX because the words are 32-bit.
  auto clamp = [](unsigned long long v) { return static_cast<int32_t>(std::min<unsigned long long>(v, INT32_MAX)); };
  information[0] = clamp(s.f_bavail);
  information[1] = clamp(s.f_bfree);
  information[2] = clamp(s.f_blocks);
  information[3] = clamp(static_cast<unsigned long long>(s.f_bsize));
  information[4] = clamp(s.f_ffree);
  information[5] = clamp(s.f_files);
  *status = FS_SUCCESS;
}

void fs_statfs_(char const* name, int32_t* information, int32_t* status, int32_t nameLength) {
  FS_statfs(FixedText::trimmed(name, nameLength).c_str(), information, status);
}

void fs_getspace_(char* result, int32_t resultLength, int32_t* area, int32_t* size) {
  // The search runs with ident 0, so no file's nearline setting applies; any area other than these
  // three fails the call.
  int32_t element = *area == FS_SPOOL ? listSpool : *area == FS_DATA ? listData : *area == FS_SCR ? listScratch : 0;
  if (element == 0) ErFacility::failCall("FS_getspace", 51, "Area argument is invalid.");
  FixedText::fill(result, resultLength, FsAreas::findSpace(0, element, *size));
}

int32_t fs_totspace_(int32_t* area) {
  FsRoot& root = FsRoot::get();
  std::vector<std::string> const* list = *area == FS_DATA    ? &root.dataDirs
                                        : *area == FS_SPOOL  ? &root.spoolDirs
                                        : *area == FS_SCR    ? &root.scratchDirs
                                        : *area == 63        ? &root.nearlineHostDirs
                                                             : nullptr;
  if (list == nullptr) ErFacility::failCall("FS_totspace", 42, "Unknown area code.");
  double kilobytes = 0;
  for (std::string const& directory : *list) kilobytes += available(directory);
  // Kilobytes to millions of bytes.
  return static_cast<int32_t>(std::min(kilobytes * 1024.0 / 1000000.0, static_cast<double>(INT32_MAX)));
}

void FS_lsinfo(char const* path, int32_t* total, int32_t* used, int32_t* available) {
  double size = 0, u = 0, a = 0;
  fs_lsinfo2(path, &size, &u, &a);
  // Values are clamped into 0 to INT32_MAX for the 32-bit words.
  auto clamp = [](double v) { return static_cast<int32_t>(std::max(std::min(v, double(INT32_MAX)), 0.0)); };
  *total = clamp(size);
  *used = clamp(u);
  *available = clamp(a);
}

void fs_lsinfo_(char const* path, int32_t* total, int32_t* used, int32_t* available, int32_t pathLength) {
  // The Fortran name is trimmed of its fixed-width blanks before the call.
  FS_lsinfo(FixedText::trimmed(path, pathLength).c_str(), total, used, available);
}
}
