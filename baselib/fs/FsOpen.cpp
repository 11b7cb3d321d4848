// The one door through which every object of the file system is opened.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDecode.h"
#include "baselib/fs/FsDirectory.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsLock.h"
#include "baselib/fs/FsNames.h"
#include "baselib/fs/FsRemote.h"
#include "baselib/fs/FsReport.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsStream.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/FsUtil.h"
#include "baselib/fs/FsVlr.h"

using namespace Fs;

namespace FsDiskOpen {
// Declared here for undo, which closes the volumes of a disk ident that failed to open.
void closeVolumesOf(int32_t ident);
}

namespace {

// Gives back what an open that failed (or raised) leaves: the descriptors of
// a filed ident and the ident, and a prepared ident that was never filed.
void undo(int32_t& ident, int32_t& prepared) {
  // A nonzero ident means a type opener already filed an ident; find may come back empty, and then
  // only the variable is cleared.
  if (ident != 0) {
    if (FsIdent* i = FsIdent::find(ident)) {
      if (i->type == FS_TAPE) {
        int32_t ignored = 0;
        FS_dismount(ident, 0, 0, &ignored);
        // openTape goes down only for a tape that was counted, so a failed tape open does not
        // lower the count of tapes held.
        FsTapeRecord* t = tapeOf(*i);
        if (t != nullptr && t->counted) --FsRoot::get().openTape;
      } else if (i->type != FS_FORTRAN && i->unit > 0) {
        ::close(i->unit);
      }
      // The descriptor is marked gone before the ident is removed, so nothing that still reaches
      // the ident closes it a second time.
      i->unit = -1;
      if (i->type == FS_DISK) FsDiskOpen::closeVolumesOf(ident);
      fs_remid_(&ident);
    }
    // Zeroing both arguments makes a second call to undo do nothing, which the final discard in
    // fs_open_ depends on.
    ident = 0;
  }
  if (prepared != 0) {
    FsIdents::discard(prepared);
    prepared = 0;
  }
}

// The host of a nearline name: the component after the nearline root.
bool nearlineHost(FsRoot& root, std::string& name, std::string& host, int32_t& status) {
  // The name is taken to begin with the nearline root; rest holds what follows it, host and path.
  std::string rest = name.substr(root.nearlineRoot.size());
  size_t slash = rest.find('/');
  // A nearline name with no slash after the host is reported with code 42, FS_BADNAME is added to
  // the status, and the caller skips the host setup.
  if (slash == std::string::npos) {
    root.errorText = "Could not find an expected / in the name:" + rest;
    ErFacility::error("FS_open", 42, "%s", root.errorText.c_str());
    status |= FS_BADNAME;
    return false;
  }
  host = rest.substr(0, slash);
  char cluster[20];
  // Asks for the cluster of the host in a 20-byte blank-padded field.
  fs_getclustername_(host.data(), cluster, static_cast<int32_t>(host.size()), sizeof cluster);
  std::string name20 = FixedText::trimmed(cluster, sizeof cluster);
  // When a cluster name comes back, it replaces the host in both the name and the host; for
  // example root "/nl/", name "/nl/h1/f" and cluster "c1" give "/nl/c1/f" and host "c1". A blank
  // answer leaves both unchanged.
  if (!name20.empty()) {
    name = root.nearlineRoot + name20 + rest.substr(slash);
    host = name20;
  }
  return true;
}

}  // namespace

extern "C" {

void fs_open_(int32_t* option, char* name, int32_t* recordLength, int32_t* size, int32_t* ident, int32_t* status,
              int32_t nameLength) {
  *ident = 0;
  *status = 0;
  FsIdents::check(-1, "FS_open");
  FsRoot& root = FsRoot::get();
  FsCommon& common = fsCommon();
  FsLock::Guard guard;  // the counts and tables change under it
  // Too many open files raises through failCall even when FS_STATUS is given; no status comes
  // back.
  if (root.openCount >= root.maxOpen) ErFacility::failCall("FS_open", 40, "Too many files open.");
  // given keeps the caller's trimmed name for error messages, while work may be rewritten by the
  // nearline and name-completion steps.
  std::string given = FixedText::trimmed(name, nameLength);
  std::string work = given;
  if (common.trace) std::printf("FS_open:%s\n", work.c_str());

  // Both checks only add to the status, and every later step runs only while the status is still
  // 0.
  bool nearline = FsRemote::isNearline(work, *status);
  fs_chkopts_(option, size, status);
  // The prepared ident carries the open's settings to whichever type opener runs; the filed ident
  // comes back in *ident.
  int32_t prepared = fs_newcmn_(&root.id);
  try {
    FsIdent& p = FsIdent::of(prepared);
    // With FS_STATUS failures are returned as statuses (fail mode 0); without it the fail mode is
    // -1.
    p.failMode = (*option & FS_STATUS) != 0 ? 0 : -1;
    p.type = *option & typeMask;
    p.scratch = work == "????";
    p.create = (*option & FS_CREATE) != 0;
    p.readOnly = (*option & FS_READONLY) != 0;
    p.deleteOnClose = (*option & FS_DELETE) != 0;
    p.nearline = nearline;
    p.remote = false;

    if (*status == 0 && nearline) {
      std::string host = root.thisHost;
      if (nearlineHost(root, work, host, *status)) {
        // The host is cut to 20 characters, and every nearline directory, trimmed of trailing
        // blanks, gets "/" and that host appended.
        p.nearlineHost = host.substr(0, 20);
        p.nearlineDirs.clear();
        for (std::string directory : root.nearlineDirs) {
          while (!directory.empty() && directory.back() == ' ') directory.pop_back();
          p.nearlineDirs.push_back(directory + "/" + p.nearlineHost);
        }
      }
    }
    bool remote = false;
    if (*status == 0 && FsRemote::isRemote(work)) {
      remote = true;
      if (FsRemote::allowed("FS_open", work, prepared, *status))
        fs_rfopen_(*option, work, recordLength, size, prepared, ident, status);
      // A remote FS_SUCCESS is turned back into 0, so the remote path joins the same success
      // handling at the end, where 0 becomes FS_SUCCESS again.
      if (*status == FS_SUCCESS) *status = 0;
    } else if (*status == 0) {
      FsNames::check(work, prepared, *status);
      p.background = -1;
      // The generated scratch name is written back into the caller's field at the end, so a name
      // longer than that field is refused here, before any file is opened.
      if (*status == 0 && p.scratch && static_cast<int32_t>(work.size()) > nameLength) {
        root.errorText = "The name chosen does not fit the caller's field: " + work;
        *status |= FS_BADNAME;
      }
      if (*status == 0 && nearline) FS_checkdir(work.c_str(), status);
    }
    if (*status == 0 && !remote) {
      int32_t length = static_cast<int32_t>(work.size());
      // The stream opener takes the size as a 64-bit byte count.
      int64_t bytes = *size;
      switch (*option & typeMask) {
        case FS_DISK:
          fs_opend_(option, work.data(), recordLength, size, &prepared, status, ident, length);
          break;
        case FS_TAPE:
          // Nearline tapes are refused.
          if (nearline)
            *status |= FS_BADPARAM;
          else
            FsTape::open(*option, work, prepared, *ident, *status);
          break;
        case FS_FORTRAN:
          fs_openf_(option, work.data(), recordLength, &prepared, status, ident, length);
          break;
        case FS_C:
          fs_openc_(option, work.data(), &prepared, &bytes, status, ident, length);
          break;
        case FS_TIMAGE: {
          // A tape image is opened as a stream file with its type bits replaced by FS_C, and only
          // after a good open is the ident given the FS_TIMAGE type and the caller's options.
          int32_t asStream = (*option & ~typeMask) | FS_C;
          fs_openc_(&asStream, work.data(), &prepared, &bytes, status, ident, length);
          if (*status == 0) {
            FsIdent& i = FsIdent::of(*ident);
            i.type = FS_TIMAGE;
            i.option = *option;
            // Tape images go when they are closed, unless they were opened to be read only.
            i.deleteOnClose = !i.readOnly;
          }
          break;
        }
        case FS_VLR:
          fs_openvlr_(option, work.data(), &prepared, status, ident, length);
          break;
        default:
          break;
      }
    }
  } catch (...) {
    // Gives back any ident and descriptor before rethrowing, so an exception from a type opener
    // leaves nothing filed.
    undo(*ident, prepared);
    throw;
  }

  // lastOpenStatus keeps the status of the last open, whether or not it succeeded.
  if (*status == 0) *status = FS_SUCCESS;
  root.lastOpenStatus = *status;
  if (*status == FS_SUCCESS) {
    ++root.openCount;
    FsIdent& i = FsIdent::of(*ident);
    // Only scratch and tape opens write the final name back into the caller's field, blank-padded
    // to its length.
    if (i.scratch || i.type == FS_TAPE) FixedText::fill(name, nameLength, i.name);
    int32_t routine = FS_openCode;
    fs_finish_(ident, &routine, status);
    fs_callback_(option, name, recordLength, size, ident, status, nameLength);
  } else {
    // The message is the filed ident's error text, or the prepared ident's, or the root's, in that
    // order, taking the first that is not blank. The name is added once: "FS_READONLY with
    // FS_CREATE or FS_DELETE." gets " " and the name, while "FS_copen:<name>:" already holds it
    // and is kept as it is.
    std::string message;
    if (*ident != 0) {
      FsIdent& i = FsIdent::of(*ident);
      message = blank(i.errorText) ? root.errorText : i.errorText;
    } else {
      FsIdent* p = FsIdent::find(prepared);
      message = p != nullptr && !blank(p->errorText) ? p->errorText : root.errorText;
    }
    while (!message.empty() && message.back() == ' ') message.pop_back();
    if (blank(message))
      message = given;
    else if (message.find(given) == std::string::npos)
      message += " " + given;
    root.errorText = message;
    // Done after the message is taken, because undo removes the idents whose error text it reads.
    undo(*ident, prepared);
    // Only callers without FS_STATUS have the failure passed to fs_finish_, with ident 0 because
    // the ident is already gone.
    if ((*option & FS_STATUS) == 0) {
      int32_t none = 0, routine = FS_openCode;
      fs_finish_(&none, &routine, status);
    }
  }
  // Any prepared ident still nonzero, on success as well, is discarded here, so none is left in
  // the table.
  if (prepared != 0) FsIdents::discard(prepared);
  if (common.trace) std::printf("FS_open:Status-%s\n", FsDecode::statusNames(*status).c_str());
}
}
