// The property query of idents, named files, disk areas and tape drives.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/fs/FsAreas.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDescriptor.h"
#include "baselib/fs/FsDirectory.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsNames.h"
#include "baselib/fs/FsRemote.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/FsVlr.h"

using namespace Fs;

namespace {

// Makes an empty item list of the given format code through ir_new_; each helper below returns the
// new list's id, which fs_getinfo_ hands back to its caller.
int32_t newList(int32_t format) { return ir_new_(&format); }

int32_t integerList(int32_t value) {
  int32_t list = newList(1);
  ir_puti_(&list, &value);
  return list;
}

// Stores a 64-bit value as two integers, low word first: 0x100000005 gives low 5 and high 1. The
// low word is cut through uint32_t, so its bits are kept whatever the sign.
int32_t pairList(int64_t value) {
  int32_t list = newList(-9);
  int32_t low = static_cast<int32_t>(static_cast<uint32_t>(value)), high = static_cast<int32_t>(value >> 32);
  ir_puti_(&list, &low);
  ir_puti_(&list, &high);
  return list;
}

int32_t textList(std::string const& text) {
  int32_t list = newList(4);
  ir_putt_(&list, text.data(), static_cast<int32_t>(text.size()));
  return list;
}

// The values are a copy, so each one can be passed to ir_puti_ through a non-const pointer.
int32_t integersList(std::vector<int32_t> values) {
  int32_t list = newList(9);
  for (int32_t& v : values) ir_puti_(&list, &v);
  return list;
}

int32_t textsList(std::vector<std::string> const& values) {
  int32_t list = newList(12);
  for (std::string const& v : values) ir_putt_(&list, v.data(), static_cast<int32_t>(v.size()));
  return list;
}

// The units of a family: first .. first + drives - 1, the longest list counting.
std::vector<int32_t> unitsOf(FsRoot::Family const& f) {
  // A family may keep several drive lists, and the longest one sets the drive count: lists of 3
  // and 5 names with firstDrive 10 give units 10 to 14. A negative firstDrive yields no units.
  size_t drives = 0;
  for (std::vector<std::string> const& list : f.lists) drives = std::max(drives, list.size());
  std::vector<int32_t> units;
  if (f.firstDrive < 0) return units;
  for (size_t k = 0; k < drives; ++k) units.push_back(f.firstDrive + static_cast<int32_t>(k));
  return units;
}

// First and last unit of a family's drives.
int32_t rangeList(FsRoot& root, int32_t code) {
  // A missing family gives first -1 and count 0. With count 0, last is first - 1: firstDrive 10
  // with no names gives 10 and 9.
  FsRoot::Family const* f = root.family(code);
  int32_t count = 0;
  if (f != nullptr)
    for (std::vector<std::string> const& list : f->lists) count = std::max(count, static_cast<int32_t>(list.size()));
  int32_t first = f != nullptr ? f->firstDrive : -1;
  return integersList({first, first + count - 1});
}

// The drive-list entry of a unit: the name of that drive in its family's first list.
int32_t driveEntry(FsRoot& root, int32_t unit) {
  // Families are searched in this order, and the first whose range holds the unit wins; the list
  // stays empty when none does. For cartridges the second list names the drives when there is one.
  int32_t const order[] = {FS_ROUND, FS_SQUARE, FS_CARTRIDGE, FS_3490, FS_3590, FS_DLT,
                           FS_3590E, FS_SDLT600, FS_LTO, FS_LTO2, FS_LTO3};
  int32_t list = newList(12);
  for (int32_t code : order) {
    FsRoot::Family const* f = root.family(code);
    if (f == nullptr || f->lists.empty()) continue;
    std::vector<std::string> const& names = code == FS_CARTRIDGE && f->lists.size() > 1 ? f->lists[1] : f->lists[0];
    int32_t first = f->firstDrive, last = first + static_cast<int32_t>(names.size()) - 1;
    // With firstDrive 20 and four names the range is 20 to 23, so unit 22 takes names[2].
    if (first < 0 || unit < first || unit > last) continue;
    std::string const& name = names[static_cast<size_t>(unit - first)];
    ir_putt_(&list, name.data(), static_cast<int32_t>(name.size()));
    break;
  }
  return list;
}

[[noreturn]] void unknown(int32_t about) {
  ErFacility::failCall("FS_getinfo", 42, "Unknown or illegal about code (%d).", about);
}

// Reports through the error facility under the mnemonic given and yields 0, the no-list result
// that fs_getinfo_ returns for a refused query.
int32_t refuse(int32_t mnemonic, std::string const& text) {
  ErFacility::error("FS_getinfo", mnemonic, "%s", text.c_str());
  return 0;
}

}  // namespace

extern "C" {

// Answers one property (the about code) of an open ident or of a named file. It returns the id of
// a new item list, or 0 when the query is refused or has no answer. Remote idents and remote names
// are passed on to fs_rfgetinfo_.
int32_t fs_getinfo_(char const* name, int32_t* ident, int32_t* about, int32_t nameLength) {
  FsRoot& root = FsRoot::get();
  std::string file = FixedText::trimmed(name, nameLength);
  FsIdent* i = nullptr;
  // About code 11 uses the ident argument as a drive unit, so it is not checked as an ident. For
  // every other code, a nonzero ident wins over the name.
  if (*ident != 0 && *about != 11) {
    FsIdents::check(*ident, "FS_getinfo");
    i = &FsIdent::of(*ident);
    if (i->remote) return fs_rfgetinfo_(ident, " ", about, 1);
  } else if (!file.empty() && FsRemote::isRemoteName(file)) {
    int32_t status = 0, none = 0;
    // A remote name that FsRemote::allowed refuses yields 0 without a query.
    if (!FsRemote::allowed("FS_getinfo", file, 0, status)) return 0;
    return fs_rfgetinfo_(&none, file.c_str(), about, static_cast<int32_t>(file.size()));
  }
  // Reports mnemonic 52 and returns false when the query got no ident; every ident-only case then
  // returns 0.
  auto required = [&](char const* property) {
    if (i != nullptr) return true;
    refuse(52, std::string("Ident argument is required for ") + property + ".");
    return false;
  };
  int32_t type = i != nullptr ? i->type : 0;
  switch (*about) {
    case FS_ACCESS:
      ErFacility::failCall("FS_getinfo", 44, "Need code for FS_ACCESS.");
    case FS_RECLEN:
      if (!required("the record length")) return 0;
      return integerList(fs_rsize_(ident));
    case FS_OPTIONS:
      if (!required("the options")) return 0;
      return integerList(fs_option_(ident));
    case FS_FAILMODE:
      if (!required("FS_FAILMODE")) return 0;
      return integerList(i->failMode);
    case FS_SIZE: {
      // Either ident or name is enough; fs_fsize64_ returns the low word and passes back the high
      // word through its third argument.
      if (i == nullptr && file.empty()) ErFacility::failCall("FS_fsize64", 42, "Either ident or name must be given.");
      int32_t high = 0;
      int32_t low = fs_fsize64_(ident, file.data(), &high, static_cast<int32_t>(file.size()));
      // The low word goes through uint32_t so it isn't sign-extended: low -1 and high 0 give
      // 4294967295, not -1.
      return pairList((int64_t(high) << 32) | uint32_t(low));
    }
    case FS_EXISTS:
      return integerList(fs_exist_(file.data(), static_cast<int32_t>(file.size())));
    case FS_UNIT:
      if (!required("the unit")) return 0;
      return integerList(fs_gunit_(ident));
    case FS_RESIDENT:
      if (!required("FS_RESIDENT")) return 0;
      if (type != FS_DISK) return refuse(10, "Disk type objects only.");
      return integersList({i->disk()->header[7], i->disk()->header[8]});
    case FS_DRIVENAME:
      if (!required("FS_DRIVENAME")) return 0;
      if (type == FS_TIMAGE || type == FS_VLR) return textList("disk");
      if (type == FS_TAPE) {
        FsTapeRecord const& t = *tapeOf(*i);
        char text[16];
        // The media code is cut to two characters and the drive padded to three digits: code "XY"
        // and drive 7 give "XY:007".
        std::snprintf(text, sizeof text, "%.2s:%03d", t.mediaCode.c_str(), t.drive);
        return textList(text);
      }
      return refuse(10, "FS_DRIVENAME only works on FS_TAPE objects.");
    case FS_POSITION:
      if (i == nullptr) return refuse(52, "Ident is required for FS_POSITION.");
      // Disk objects report their next record number. Stream objects report the byte offset from
      // FS_ftell64 as a two-word pair, like FS_SIZE.
      if (type == FS_DISK) return integerList(i->disk()->nextRecord);
      if (type == FS_C) {
        int32_t high = 0;
        int32_t low = FS_ftell64(i->unit, &high, 0);
        return pairList((int64_t(high) << 32) | uint32_t(low));
      }
      return refuse(10, "FS_POSITION only works on FS_DISK and FS_C objects.");
    case 11:
      return driveEntry(root, *ident);
    case 12:
      if (!required("FS_DRIVEUNIT")) return 0;
      // Image and VLR objects report the fixed unit 99; these are the same objects that
      // FS_DRIVENAME calls "disk".
      if (type == FS_TIMAGE || type == FS_VLR) return integerList(99);
      if (type == FS_TAPE) return integerList(tapeOf(*i)->drive);
      return refuse(10, "FS_DRIVEUNIT only works on FS_TAPE objects.");
    case 13:
    case 14: {
      std::vector<int32_t> units;
      std::vector<std::string> names;
      // Each family's units and their names are gathered in the same order, so code 13 (the
      // numbers) and code 14 (the names) line up entry for entry.
      for (int32_t code : {FS_ROUND, FS_SQUARE, FS_CARTRIDGE, FS_3490, FS_3590, FS_3590E, FS_DLT}) {
        FsRoot::Family const& f = *root.family(code);
        for (int32_t unit : unitsOf(f)) {
          units.push_back(unit);
          char text[16];
          std::snprintf(text, sizeof text, "%.2s:%03d", f.mediaCode.c_str(), unit);
          names.push_back(text);
        }
      }
      return *about == 13 ? integersList(units) : textsList(names);
    }
    case FS_FIXOPTS:
      if (!required("FS_FIXOPTS")) return 0;
      if (type != FS_DISK) return refuse(10, "Disk type objects only.");
      return integerList(fs_fixopt_(ident));
    case 16:
      // fs_sgall_ is called when the combined directory list is empty; code 17 checks that same
      // list before it returns the areas.
      if (root.combinedDirs.empty()) fs_sgall_();
      return textsList(root.combinedDirs);
    case 17:
      if (root.combinedDirs.empty()) fs_sgall_();
      return integersList(root.combinedAreas);
    case 18:
      return rangeList(root, FS_ROUND);
    case 19:
      return rangeList(root, FS_SQUARE);
    case 20:
      return rangeList(root, FS_CARTRIDGE);
    case 33:
      return rangeList(root, FS_3490);
    case 36:
      return rangeList(root, FS_3590);
    case 38:
      return rangeList(root, FS_DLT);
    case 45:
      return rangeList(root, FS_3590E);
    case FS_PARTNO:
    case FS_TAPENAME:
    case FS_PREVIOUS:
    case FS_NEXT: {
      char const* property = FsVlr::propertyName(*about);
      if (!required(property)) return 0;
      if (type != FS_VLR) return refuse(10, std::string(property) + " can only be used on FS_VLR objects.");
      // The header image is read as bytes. The part number is word 9 and the tape name is the 20
      // bytes from byte 16. The previous and next names are 128 bytes each, from byte 40 and from
      // byte 168.
      int32_t const* header = i->vlr()->header;
      char const* bytes = reinterpret_cast<char const*>(header);
      if (*about == FS_PARTNO) return integerList(header[9]);
      if (*about == FS_TAPENAME) return textList(FixedText::trimmed(bytes + 16, 20));
      return textList(FixedText::trimmed(bytes + (*about == FS_PREVIOUS ? 40 : 168), 128));
    }
    case FS_MATCHES:
      // An empty name yields 0 rather than a list.
      return file.empty() ? 0 : FS_filel(file.c_str());
    case FS_DIRECTORY:
      return file.empty() ? 0 : FS_dirl(file.c_str());
    case FS_VOLUMES:
      return fs_mvexist_(file.data(), ident, static_cast<int32_t>(file.size()));
    case FS_DEVICE:
      if (!required("FS_DEVICE")) return 0;
      if (type == FS_TIMAGE || type == FS_VLR) return textList("disk");
      if (type == FS_TAPE) return textList(tapeOf(*i)->device);
      return refuse(10, "FS_DEVICE can only be used on FS_TAPE, FS_VLR or FS_TIMAGE objects.");
    case FS_MAXRECLEN:
      if (!required("FS_MAXRECLEN")) return 0;
      if (type == FS_TIMAGE || type == FS_VLR) return integerList(2147483647);
      if (type == FS_TAPE) return integerList(tapeOf(*i)->maxRecordLength);
      return refuse(10, "FS_MAXRECLEN can only be used on FS_TAPE, FS_VLR or FS_TIMAGE objects.");
    case FS_TAPENDEOF:
      if (!required("FS_TAPENDEOF")) return 0;
      if (type == FS_VLR) return integerList(i->vlr()->endOfData);
      if (type == FS_TAPE) return integerList(tapeOf(*i)->endOfDataMarks);
      return refuse(10, "FS_TAPENDEOF can only be used on FS_TAPE or FS_VLR objects.");
    case FS_DATASPACE: {
      int32_t area = FS_DATA;
      return integerList(fs_totspace_(&area));
    }
    case FS_OWNER: {
      if (file.empty()) return 0;
      // FS_stat fills eleven words, and word 4 is passed as the owner. The 8-byte buffer is preset
      // to that number in decimal before ut_username_ is given the buffer and the number.
      int32_t array[11], status = 0;
      FS_stat(file.c_str(), array, &status);
      if (status != FS_SUCCESS) return 0;
      char user[9];
      FixedText::fill(user, 8, std::to_string(array[4]));
      ut_username_(user, 8, &array[4]);
      return textList(FixedText::trimmed(user, 8));
    }
    case 49:
      if (!required("the drive entry")) return 0;
      if (type != FS_TAPE) return refuse(10, "The drive entry only works on FS_TAPE objects.");
      return driveEntry(root, tapeOf(*i)->drive);
    default:
      // Any code without a case fails the call here.
      unknown(*about);
  }
}

// C entry point. The name must be a terminated string, since its length comes from strlen; ident
// and about are passed on by address.
int32_t FS_getinfo(char const* name, int32_t ident, int32_t about) {
  return fs_getinfo_(name, &ident, &about, static_cast<int32_t>(std::strlen(name)));
}
}
