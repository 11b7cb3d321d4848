// Setting properties of idents and of the file system.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDescriptor.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsRemote.h"
#include "baselib/fs/FsReport.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/FsUtil.h"
#include "baselib/fs/FsVlr.h"

using namespace Fs;

namespace {

// The items of a list as integers (a list id of 0 has none).
std::vector<int32_t> integers(int32_t list) {
  // Reads the items one after another with ir_geti_, ir_n_ times.
  std::vector<int32_t> values;
  if (list == 0) return values;
  int32_t n = ir_n_(&list);
  for (int32_t k = 0; k < n; ++k) values.push_back(ir_geti_(&list));
  return values;
}


// Returns the first integer of the list, or 0 when the list is empty or the id is 0.
int32_t first(int32_t list) {
  std::vector<int32_t> values = integers(list);
  return values.empty() ? 0 : values.front();
}

}  // namespace

namespace {
// A property set at the slave; its success reads as a local one's (0).
void remoteSetinfo(int32_t* ident, int32_t* about, int32_t* list, int32_t* status) {
  // Success from the slave is turned into 0 so that the end of fs_setinfo_ can still combine bits
  // and finish as it does for local properties.
  fs_rfsetinfo_(" ", ident, about, list, status, 1);
  if (*status == FS_SUCCESS) *status = 0;
}
}  // namespace

extern "C" {

// Builds status as an OR of error bits starting from 0, and a final 0 becomes FS_SUCCESS. An ident
// of 0 is allowed for root-wide properties such as the directory lists. fs_finish_ runs only for a
// nonzero ident.
void fs_setinfo_(char const* name, int32_t* ident, int32_t* about, int32_t* list, int32_t* status, int32_t nameLength) {
  FsRoot& root = FsRoot::get();
  (void)name;
  (void)nameLength;
  *status = 0;
  FsIdent* i = nullptr;
  if (*ident != 0) {
    FsIdents::check(*ident, "FS_setinfo");
    i = &FsIdent::of(*ident);
  }
  int32_t type = i != nullptr ? i->type : 0;
  // Without an ident this reports an error and the property is skipped.
  auto required = [&](char const* property) {
    if (i != nullptr) return true;
    ErFacility::error("FS_setinfo", 52, "Ident argument is required for %s.", property);
    return false;
  };
  // Called only once i is known to be non-null. A read-only ident adds FS_PROTECTED.
  auto writable = [&]() {
    if (!i->readOnly) return true;
    *status |= FS_PROTECTED;
    return false;
  };
  switch (*about) {
    case FS_ACCESS:
      ErFacility::failCall("FS_setinfo", 44, "Need code for FS_ACCESS.");
    case FS_FAILMODE:
      if (required("FS_FAILMODE")) {
        // The status of fs_sfailmode_ goes to a local, so it never changes the caller's status.
        int32_t mode = first(*list), local = 0;
        fs_sfailmode_(ident, &mode, &local);
      }
      break;
    case FS_SIZE:
      if (i == nullptr) {
        *status |= FS_BADPARAM;
      } else if (i->remote) {
        remoteSetinfo(ident, about, list, status);
      } else if (writable()) {
        if (type != FS_C) {
          *status |= FS_CANTUSE;
        } else {
          std::vector<int32_t> v = integers(*list);
          // With two items, v[0] is the low 32 bits taken unsigned and v[1] is the high 32 bits.
          // {5, 1} gives 2^32 + 5 = 4294967301. A single item is taken as a signed value.
          int64_t size = v.size() >= 2 ? (int64_t(v[1]) << 32) | uint32_t(v[0]) : (v.empty() ? 0 : v[0]);
          fs_setsize_(ident, &size, status);
          if (*status == FS_SUCCESS) *status = 0;
        }
      }
      break;
    case FS_POSITION:
      if (i == nullptr) {
        *status |= FS_BADPARAM;
      } else if (i->remote) {
        remoteSetinfo(ident, about, list, status);
      } else if (type == FS_DISK) {
        // For disk files the position is the next record number, taken from the first item.
        i->disk()->nextRecord = first(*list);
      } else if (type == FS_C) {
        std::vector<int32_t> v = integers(*list);
        int64_t position = v.size() >= 2 ? (int64_t(v[1]) << 32) | uint32_t(v[0]) : (v.empty() ? 0 : v[0]);
        int32_t low = static_cast<int32_t>(static_cast<uint32_t>(position)), high = static_cast<int32_t>(position >> 32);
        int32_t one = 1, local = 0;
        fs_lseek64_(ident, &i->unit, &low, &high, &local, &one);
        *status |= local;
        // The stream position is stored one less than the value given, and only after a successful
        // seek.
        if (local == 0) i->stream()->position = position - 1;
      } else {
        *status |= FS_CANTUSE;
      }
      break;
    case FS_SCRATCHDIRS:
      // This replaces the list only. The combined directory list changes only when fs_sgall_ runs.
      root.scratchDirs = listTexts(*list);
      break;
    case FS_DATADIRS:
      root.dataDirs = listTexts(*list);
      break;
    case FS_PARTNO:
    case FS_TAPENAME:
    case FS_PREVIOUS:
    case FS_NEXT: {
      // PARTNO goes into header word 9. The tape name takes 20 bytes at byte 16, previous takes
      // 128 bytes at byte 40 and next takes 128 bytes at byte 168. fs_vlrhw_ then writes the
      // header.
      char const* property = FsVlr::propertyName(*about);
      if (!required(property)) break;
      if (type != FS_VLR) {
        *status |= FS_CANTUSE;
        break;
      }
      if (!writable()) break;
      FsVlrRecord& v = *i->vlr();
      char* bytes = reinterpret_cast<char*>(v.header);
      if (*about == FS_PARTNO) {
        v.header[9] = first(*list);
      } else {
        std::vector<std::string> t = listTexts(*list);
        std::string value = t.empty() ? "" : t.front();
        if (*about == FS_TAPENAME)
          FixedText::fill(bytes + 16, 20, value);
        else
          FixedText::fill(bytes + (*about == FS_PREVIOUS ? 40 : 168), 128, value);
      }
      fs_vlrhw_(ident, status);
      break;
    }
    case FS_LASTSTATUS: {
      if (!required("FS_LASTSTATUS")) break;
      if (type != FS_VLR) {
        *status |= FS_CANTUSE;
        break;
      }
      if (!writable()) break;
      FsVlrRecord& v = *i->vlr();
      // The last record is nextRecord - 1, so a value below 2 means there is no record to mark.
      if (v.nextRecord < 2) {
        *status |= FS_ERROR;
        break;
      }
      // fs_findib_ locates the index block and entry of the record. A block of 0 means the record
      // was not found.
      int32_t record = v.nextRecord - 1, block = 0, entry = 0;
      fs_findib_(ident, &record, &block, &entry, status);
      if (block == 0) {
        *status |= FS_ERROR;
        break;
      }
      FsVlrRecord::Block& b = v.blocks[static_cast<size_t>(block - 1)];
      // Index entries follow 8 header words, 4 words each, and the status is the third word of an
      // entry. Entry 3 gives word 8 + 8 + 2 = 18. The flags make the block and index get written.
      b.image[8 + 4 * (entry - 1) + 2] = first(*list);
      b.dirty = true;
      v.indexChanged = true;
      v.written = true;
      break;
    }
    case FS_NOREADCACHE:
      if (!required("FS_NOREADCACHE")) break;
      if (type != FS_DISK)
        *status |= FS_CANTUSE;
      else
        i->disk()->readAhead = false;
      break;
    case FS_KEEPOPEN:
      if (!required("FS_KEEPOPEN")) break;
      if (type != FS_DISK) {
        *status |= FS_CANTUSE;
      } else if (i->remote) {
        remoteSetinfo(ident, about, list, status);
      } else {
        i->disk()->keepVolumes = true;
        fs_keepdv_(ident);
      }
      break;
    case FS_KEEPSTATS:
      // Statistics are created only when the ident has none, so repeating the call keeps the
      // existing ones.
      if (required("FS_KEEPSTATS") && !i->statistics) fs_newstats_(ident);
      break;
    case FS_TAPENDEOF:
      if (!required("FS_TAPENDEOF")) break;
      if (type == FS_VLR)
        i->vlr()->endOfData = first(*list);
      else if (type == FS_TAPE)
        tapeOf(*i)->endOfDataMarks = first(*list);
      else
        *status |= FS_CANTUSE;
      break;
    case FS_NOBYTESWAP:
      // Unlike the other properties, a missing ident here fails the call. Setting the property is
      // allowed only directly after FS_open.
      if (i == nullptr) ErFacility::failCall("FS_setinfo", 52, "Ident argument is required for FS_NOBYTESWAP.");
      if (i->remote) {
        remoteSetinfo(ident, about, list, status);
      } else if (i->lastOp == FS_openCode) {
        i->noByteSwap = true;
      } else {
        ErFacility::failCall("FS_setinfo", 0, "Can not set NOBYTESWAP unless last call is to FS_open.");
      }
      break;
    case FS_PARTIALBUF:
      if (!required("FS_PARTIALBUF")) break;
      if (type != FS_DISK) {
        *status |= FS_CANTUSE;
      } else {
        FsDiskRecord& d = *i->disk();
        // The buffer holds at least one record in words, rounded up: a 10-byte record gives (10 +
        // 3) / 4 = 3 words. The buffered contents are then dropped.
        d.partialWords = std::max(first(*list), (d.recordSize() + 3) / 4);
        d.partial.clear();
        d.partialFirst = d.partialLast = 0;
      }
      break;
    case FS_REMOTEBUF:
      if (!required("FS_REMOTEBUF")) break;
      if (type != FS_DISK)
        *status |= FS_CANTUSE;
      else
        i->disk()->readAhead = first(*list) != 0;
      break;
    default:
      *status |= FS_BADPARAM;
      break;
  }
  if (*status == 0) *status = FS_SUCCESS;
  if (*ident != 0) {
    int32_t routine = FS_setinfoCode;
    fs_finish_(ident, &routine, status);
  }
}

// A by-value wrapper. The name length comes from strlen, so name must be NUL-terminated.
int32_t FS_setinfo(char const* name, int32_t ident, int32_t about, int32_t list, int32_t* status) {
  *status = 0;
  fs_setinfo_(name, &ident, &about, &list, status, static_cast<int32_t>(std::strlen(name)));
  return *status;
}

void fs_sfailmode_(int32_t* ident, int32_t* mode, int32_t* status) {
  FsIdents::check(*ident, "FS_sfailmode");
  FsIdent::of(*ident).failMode = *mode;
  *status = FS_SUCCESS;
}

// Merges the data, scratch and spool directories into one list in order of first appearance. A
// directory named in several areas gets one entry with their bits combined. For example, "/a" as
// both data and scratch gives FS_DATA | FS_SCR.
void fs_sgall_() {
  FsRoot& root = FsRoot::get();
  root.combinedDirs.clear();
  root.combinedAreas.clear();
  auto add = [&](std::vector<std::string> const& list, int32_t bit) {
    for (std::string const& directory : list) {
      auto at = std::find(root.combinedDirs.begin(), root.combinedDirs.end(), directory);
      if (at == root.combinedDirs.end()) {
        root.combinedDirs.push_back(directory);
        root.combinedAreas.push_back(bit);
      } else {
        root.combinedAreas[static_cast<size_t>(at - root.combinedDirs.begin())] |= bit;
      }
    }
  };
  add(root.dataDirs, FS_DATA);
  add(root.scratchDirs, FS_SCR);
  add(root.spoolDirs, FS_SPOOL);
}
}
