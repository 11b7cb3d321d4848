// Closing files of every kind.
#include <cstdio>
#include <string>

#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDecode.h"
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
#include "baselib/fs/FsVlr.h"

using namespace Fs;

extern "C" {

void fs_close_(int32_t* ident, int32_t* option, int32_t* status) {
  FsCommon& common = fsCommon();
  FsIdent* known = FsIdent::find(*ident);
  // Statistics print only when both the common block and the ident ask for them and at least one
  // read or write was counted. This runs before the ident check, so an unknown ident just skips
  // it.
  if (known != nullptr && common.statistics && known->statistics &&
      (known->statistics->reads != 0 || known->statistics->writes != 0)) {
    FsStatistics const& s = *known->statistics;
    std::printf("%s\n Nreads:%14.0f\n NBytes:%14.0f\n Seq Rd:%14.0f\n NWrite:%14.0f\n NBytes:%14.0f\n Seq Wr:%14.0f\n",
                known->name.c_str(), s.reads, s.bytesRead, s.sequentialReads, s.writes, s.bytesWritten,
                s.sequentialWrites);
  }
  if (known != nullptr && common.trace) std::printf("FS_close:%s\n", known->name.c_str());
  *status = 0;
  FsIdents::check(*ident, "FS_close");
  // The lock is held from here to the end of the call.
  FsLock::Guard guard;
  FsIdent& i = FsIdent::of(*ident);
  if (i.remote) {
    int32_t closeOptions = *option & ~FS_STATUS;
    fs_rfclose_(ident, &closeOptions, status);
    // The remote close's FS_SUCCESS becomes 0, the same value a clean local close leaves before
    // fs_finish_.
    if (*status == FS_SUCCESS) *status = 0;
  } else {
    // FS_STATUS in a close's options asks nothing more of it.
    int32_t closeOptions = *option & ~FS_STATUS;
    fs_clsopt_(ident, &closeOptions, status);
    // Outstanding or uncollected transfers on a tape, disk or VLR add FS_MUSTWAIT. The type's
    // close below is then skipped because the status is no longer 0.
    if ((i.type == FS_TAPE || i.type == FS_DISK || i.type == FS_VLR) && i.object &&
        (i.object->inProgress != 0 || i.object->finished != 0))
      *status |= FS_MUSTWAIT;
    if (*status == 0) {
      switch (i.type) {
        case FS_FORTRAN:
          fs_closef_(ident, status);
          break;
        case FS_C:
          fs_closec_(ident, status);
          break;
        case FS_DISK:
          fs_closed_(ident, status);
          break;
        case FS_TAPE: {
          int32_t tapeOptions = *option;
          fs_closet_(ident, &tapeOptions, status);
          // The close options the tape close added (FS_NOUNLOAD from the
          // environment) reach the caller.
          *option |= tapeOptions & FS_NOUNLOAD;
          break;
        }
        case FS_TIMAGE:
          fs_closeti_(ident, status);
          break;
        case FS_VLR:
          fs_closevlr_(ident, status);
          break;
        default:
          break;
      }
    }
  }
  int32_t routine = FS_closeCode;
  fs_finish_(ident, &routine, status);
  // Only an exact FS_SUCCESS after fs_finish_ lowers the open count and removes the ident; with
  // any other bit set, the ident stays registered.
  if (*status == FS_SUCCESS) {
    --FsRoot::get().openCount;
    fs_remid_(ident);
  }
  if (common.trace) std::printf("FS_close:%s\n", FsDecode::statusNames(*status).c_str());
}

int32_t FS_close(int32_t ident, int32_t option, int32_t* status) {
  fs_close_(&ident, &option, status);
  return *status;
}
}
