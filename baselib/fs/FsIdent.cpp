// Idents: their structures, the ident check and the ident tables.
#include "baselib/fs/FsIdent.h"

#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsLock.h"
#include "baselib/fs/FsRoot.h"

using namespace Fs;

namespace {

// The length and codes describe the structure ss_define_ creates for each ident.
constexpr int32_t identLength = 44;
int32_t const identCodes[7] = {0x11181111, 0x11111111, 0x11111111, 0x11111111,
                               0x11111111, 0x11111111, 0x11110000};

// Remote idents go in the remote table whatever their type; 0 means no table, which fs_remid_
// treats as fatal.
int32_t tableOf(FsIdent const& ident) {
  if (ident.remote) return tableRemote;
  switch (ident.type) {
    case FS_DISK:
      return tableDisk;
    case FS_TAPE:
      return tableTape;
    case FS_FORTRAN:
      return tableFortran;
    case FS_C:
    case FS_TIMAGE:
      return tableC;
    case FS_VLR:
      return tableVlr;
    default:
      return 0;
  }
}

}  // namespace

FsTypeRecord::~FsTypeRecord() = default;

// Only the look-up itself holds the lock; the pointer is used after the guard is released.
FsIdent* FsIdent::find(int32_t id) {
  FsRoot* root = FsRoot::find();
  if (root == nullptr) return nullptr;
  // In thread-safe mode the table changes under the file-system mutex (opens
  // and closes of other threads): every look-up holds it too.
  FsLock::Guard guard;
  auto found = root->idents.find(id);
  return found == root->idents.end() ? nullptr : found->second.get();
}

FsIdent& FsIdent::of(int32_t id) {
  FsIdent* ident = find(id);
  if (ident == nullptr) ErFacility::failCall("FS_ident", 35, "Not an FS file id. ident=%d", id);
  return *ident;
}

namespace FsIdents {

void check(int32_t ident, char const* routine) {
  FsRoot& root = FsRoot::get();
  if (ident == -1) return;
  // Accepted: -1 without checks, or a positive id inside the heap whose first word is itself,
  // whose third word is the root's id and which is registered.
  if (ident <= 0 || !Ss32::inHeap(ident, 4) || Ss32::word(ident) != ident)
    ErFacility::failCall(routine, 34, "Bad SS id. ident=%d", ident);
  if (Ss32::word(ident + 2) != root.id || FsIdent::find(ident) == nullptr)
    ErFacility::failCall(routine, 35, "Not an FS file id. ident=%d", ident);
}

void discard(int32_t ident) {
  FsRoot* root = FsRoot::find();
  // A zero or unknown ident is ignored; the ident tables are not searched or changed here.
  if (root == nullptr || ident == 0) return;
  FsLock::Guard guard;
  if (FsIdent::find(ident) == nullptr) return;
  root->idents.erase(ident);
  ss_remove_(&ident);
}

}  // namespace FsIdents

int32_t fs_newid_(int32_t& prepared, int32_t tableElement, std::unique_ptr<FsTypeRecord> record) {
  FsRoot& root = FsRoot::get();
  std::vector<int32_t>& table = root.table(tableElement);
  // The prepared ident takes the first zero slot; prepared is zeroed to show it now belongs to the
  // table, and the record becomes the ident's object.
  for (int32_t& entry : table) {
    if (entry != 0) continue;
    entry = prepared;
    int32_t ident = prepared;
    prepared = 0;
    if (record) FsIdent::of(ident).object = std::move(record);
    return ident;
  }
  // The callers check the open counts against the limits first.
  ErFacility::fatal("FS_newid", 38, "Program  bug");
}

extern "C" {

int32_t fs_newcmn_(int32_t* parent) {
  FsRoot& root = FsRoot::get();
  FsLock::Guard guard;
  int32_t length = identLength;
  // The structure is defined under parent and registered under the id it receives; statistics are
  // attached when the root asks for them.
  int32_t id = ss_define_(parent, &length, const_cast<int32_t*>(identCodes));
  std::unique_ptr<FsIdent> ident(new FsIdent);
  ident->id = id;
  root.idents[id] = std::move(ident);
  if (root.statisticsFlag) fs_newstats_(&id);
  return id;
}

void fs_newstats_(int32_t* ident) {
  FsIdent& i = FsIdent::of(*ident);
  // A second call keeps the existing statistics.
  if (!i.statistics) i.statistics.reset(new FsStatistics);
}

void fs_chkid_(int32_t* ident, char const* routine, int32_t routineLength) {
  FsIdents::check(*ident, FixedText::trimmed(routine, routineLength).c_str());
}

void fs_remid_(int32_t* ident) {
  FsRoot& root = FsRoot::get();
  FsLock::Guard guard;
  FsIdent* i = FsIdent::find(*ident);
  if (i == nullptr) ErFacility::fatal("FS_remid", 37, "Id not found when trying to remove. Program bug.");
  int32_t element = tableOf(*i);
  if (element == 0) ErFacility::fatal("FS_remid", 42, "Bad type of file.");
  std::vector<int32_t>& table = root.table(element);
  // The ident must be both registered and in its type's table; the slot is zeroed before the ident
  // is erased and its structure removed.
  for (int32_t& entry : table) {
    if (entry != *ident) continue;
    entry = 0;
    int32_t id = *ident;
    root.idents.erase(id);
    ss_remove_(&id);
    return;
  }
  ErFacility::fatal("FS_remid", 37, "Id not found when trying to remove. Program bug.");
}

int32_t fs_option_(int32_t* ident) {
  FsIdent& i = FsIdent::of(*ident);
  int32_t option = i.option;
  if (i.type == FS_DISK)
    if (FsDiskRecord* disk = i.disk())
      if (disk->header[4] == -1) option |= FS_LOCK;  // a lockable file
  return option;
}

int32_t fs_gunit_(int32_t* ident) {
  FsIdent& i = FsIdent::of(*ident);
  // Remote idents have no unit; asking for one stops the call.
  if (i.remote) ErFacility::failCall("FS_gunit", 44, "Need code for remote file.");
  return i.unit;
}
}
