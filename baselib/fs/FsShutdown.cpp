// Shutting the file system down: closing everything it holds, ending spools.
#include <algorithm>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/pc/PcInterface.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsLock.h"
#include "baselib/fs/FsNames.h"
#include "baselib/fs/FsNeighbours.h"
#include "baselib/fs/FsReport.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsSlave.h"
#include "baselib/fs/FsTape.h"
#include "utility/UtlExcept.h"

using namespace Fs;

extern "C" {

void fs_unwind_(int32_t* status) {
  FsRoot* found = FsRoot::find();
  if (found == nullptr) {
    *status = FS_SUCCESS;
    return;
  }
  FsRoot& root = *found;
  *status = 0;
  int32_t open = root.openCount, closed = 0;
  int32_t off = 0;
  fs_threadsafe_(&off);
  int32_t format = 1, zero = 0;
  int32_t list = ir_new_(&format);
  ir_puti_(&list, &zero);
  fs_clearcallbacks_();
  auto closeAll = [&](std::vector<int32_t>& table, bool fortran) {
    for (size_t k = table.size(); k-- > 0;) {
      int32_t ident = table[k];
      if (ident == 0) continue;
      // Standard input and output stay, standard error too once it was registered.
      if (fortran && (k == 4 || k == 5 || (k == 6 && root.standardErrorRegistered))) continue;
      // A close that fails the call (a remote file whose slave cannot be
      // reached again) is a failure of the shutdown, which goes on with the
      // other files.
      try {
        int32_t about = FS_FAILMODE, st = 0, none = 0;
        fs_setinfo_(" ", &ident, &about, &list, &st, 1);
        if (st != FS_SUCCESS) *status |= FS_ERROR;
        st = 0;
        fs_close_(&ident, &none, &st);
        if (st == FS_SUCCESS)
          ++closed;
        else
          *status |= FS_ERROR;
      } catch (UtlExcept const&) {
        *status |= FS_ERROR;
      }
    }
  };
  closeAll(root.diskTable, false);
  closeAll(root.fortranTable, true);
  // Tapes stay loaded at shutdown while testing; they are not counted.
  int32_t tapeOptions = fsCommon().testing ? FS_NOUNLOAD : 0;
  fs_unwindt_(status, &tapeOptions);
  closeAll(root.vlrTable, false);
  closeAll(root.remoteTable, false);
  closeAll(root.cTable, false);
  for (size_t k = root.spools.size(); k-- > 0;) {
    int32_t id = root.spools[k].id;
    fs_spoolend_(&id);
  }
  // The slaves of remote files end, the last started first; one that cannot
  // be told is left behind with its channel closed.
  for (size_t k = FsSlave::all().size(); k-- > 0;) {
    FsSlave& slave = *FsSlave::all()[k];
    try {
      slave.stop();
    } catch (UtlExcept const&) {
      *status |= FS_ERROR;
      int32_t scope = 0, st = 0;
      if (slave.channel != 0) cc_close_(&slave.channel, &scope, &st);
      slave.channel = 0;
    }
  }
  FsSlave::all().clear();
  int32_t destroy = -1, unit = 6;
  fs_tprint_(&destroy, &unit, " ", 1);
  ss_remove_(&list);
  if (*status == 0 && closed == open) *status = FS_SUCCESS;
  if (*status != FS_SUCCESS) *status |= FS_ERROR;
}

void fs_spoolend_(int32_t* spool) {
  FsRoot& root = FsRoot::get();
  auto found = std::find_if(root.spools.begin(), root.spools.end(),
                            [&](FsRoot::Spool const& s) { return s.id == *spool; });
  if (found == root.spools.end()) ErFacility::fatal("FS_spoolend", 42, "Could not find spool structure.");
  for (int32_t connection : found->consumers) {
    int32_t code = 1004, bytes = 0, st = 0;
    pc_send_(&connection, &code, nullptr, &bytes, &st);
    pc_close_(&connection);
    pc_end_(&connection);
  }
  for (FsRoot::Spool::File const& file : found->files) {
    if (file.name.find_first_not_of(' ') == std::string::npos) continue;
    int32_t type = FS_C, st = 0;
    fs_remove_(file.name.data(), &type, &st, static_cast<int32_t>(file.name.size()));
  }
  root.spools.erase(found);
}
}
