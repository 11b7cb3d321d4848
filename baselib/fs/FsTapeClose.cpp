// Giving a tape drive back and closing tapes and tape images.
#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/comm/pc/PcInterface.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDescriptor.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsNeighbours.h"
#include "baselib/fs/FsReport.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsStream.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/FsUtil.h"

using namespace Fs;

namespace {

// Sends the text as an operator message, passing its length with the bytes, so no terminating null
// is needed.
void tellOperator(std::string const& text) { oc_opmessage_(text.data(), static_cast<int32_t>(text.size())); }

}  // namespace

extern "C" {

// Freeing a drive needs no work; FS_dismount calls this only while a device path is still stored.
void FS_tpdealloc(int32_t, int32_t, int32_t*) {}

// The status is set to 0 on entry, so bits the caller passed in never survive; it ends as 0 or as
// whatever FS_cclose sets.
void FS_dismount(int32_t ident, int32_t unload, int32_t log, int32_t* status) {
  *status = 0;
  FsIdent& i = FsIdent::of(ident);
  FsTapeRecord& t = FsTape::record(i, "FS_dismount");
  // A negative unit means no descriptor is open, so nothing is sent to the drive and nothing is
  // closed.
  if (i.unit >= 0) {
    if (FsRoot::get().driveRelease) {
      int32_t result = FS_mtop(ident, 15, 1);
      if (result != 0) {
        // errno is saved because the warning and the flush may change it before perror reports it.
        int e = errno;
        ErFacility::warn("FS_dismount", 54, "Problem releasing drive, errno=%d, i=%d. \n", e, result);
        std::fflush(stdout);
        errno = e;
        std::perror("FS_dismount:Problem releasing drive");
      }
    }
    FS_cclose(ident, i.unit, status);
    // The unit is set to -1 after the close, so a second dismount skips this branch.
    i.unit = -1;
  }
  // The stored device path marks a mounted tape; clearing it means deallocation and the log line
  // happen once per mount.
  if (!blank(t.device)) {
    int32_t ignored = 0;
    FS_tpdealloc(ident, unload, &ignored);
    t.device.clear();
    if (log != 0) {
      // For example, 5242880 bytes logs as 5.000000 megabytes, beside the rate that fs_closet_
      // computed before the dismount.
      std::string line = formatted("Dismount %s (%5f@%5.2fMb/s)", t.mountName.c_str(), t.bytes / 1048576.0,
                                   static_cast<double>(t.rate));
      FS_log(line.c_str());
    }
  }
}

void fs_dismount_(int32_t* ident, int32_t* unload, int32_t* log, int32_t* status) {
  FS_dismount(*ident, *unload, *log, status);
}

void fs_closet_(int32_t* ident, int32_t* options, int32_t* status) {
  FsRoot& root = FsRoot::get();
  FsIdent& i = FsIdent::of(*ident);
  FsTapeRecord& t = FsTape::record(i, "FS_closet");
  // Trailer labels are written only for a labelled tape that is not read-only. The end-of-volume
  // counters are cleared while fs_wansi_ writes the trailer group (which 0 is even), then put back
  // as they were.
  if (!i.readOnly && t.labelled != 0) {
    int32_t marks = t.fileMarks, seen = t.endOfTapeSeen, reported = t.endOfTapeReported;
    t.fileMarks = t.endOfTapeSeen = t.endOfTapeReported = 0;
    int32_t trailer = 0;
    fs_wansi_(ident, &trailer, status);
    t.fileMarks = marks;
    t.endOfTapeSeen = seen;
    t.endOfTapeReported = reported;
  }
  int64_t seconds = FsTape::now() - t.mountTime;
  // The rate is in MB/s over the whole mount. A mount of zero seconds gives 0 instead of dividing
  // by zero; 10485760 bytes over 5 s gives 2.0.
  t.rate = seconds == 0 ? 0.0f : static_cast<float>(t.bytes * (1.0 / 1048576.0) / static_cast<double>(seconds));
  // Any value of FS_NOUNLOAD, even an empty one, sets the bit in the caller's own options word.
  if (std::getenv("FS_NOUNLOAD") != nullptr) *options |= FS_NOUNLOAD;
  if ((*options & FS_NOREWIND) == 0) {
    // wait 0 rewinds with no check or retry, and the rewind's status is dropped.
    int32_t unload = (*options & FS_NOUNLOAD) == 0 ? 1 : 0, wait = 0, ignored = 0;
    fs_trewind_(ident, &unload, &ignored, &wait);
  }
  int32_t off = 0;
  // The dismount's status goes to off, not to status, so the message below can tell an error from
  // a clean dismount. log -1 writes the dismount log line.
  FS_dismount(*ident, 0, -1, &off);
  // counted keeps openTape from being decremented for a tape the open did not count, or twice.
  if (t.counted) {
    --root.openTape;
    t.counted = false;
  }
  // For example, T00123 on drive 98 with media code mt gives "T00123" from drive mt:098.
  std::string const where =
      "\"" + trimmedRight(i.name.substr(0, 20)) + "\" from drive " + t.mediaCode + formatted(":%03d.", t.drive);
  if (off != 0) {
    *status |= off;
    tellOperator("Error dismounting " + where);
  } else if ((*options & FS_NOUNLOAD) == 0) {
    tellOperator("Dismount " + where);
  }
}

void fs_closeti_(int32_t* ident, int32_t* status) {
  FsRoot& root = FsRoot::get();
  FsIdent& i = FsIdent::of(*ident);
  // Names are compared with trailing blanks trimmed, the ident's name cut to 128 characters.
  std::string const name = trimmedRight(i.name.substr(0, 128));
  bool found = false;
  for (FsRoot::Spool& spool : root.spools) {
    for (FsRoot::Spool::File& file : spool.files) {
      if (trimmedRight(file.name) != name) continue;
      // Only the first spool file with that name is handled; found ends both loops.
      found = true;
      // Consumers are numbered from 1.
      size_t consumer = static_cast<size_t>(file.consumer);
      // A consumer index outside 1 to the size of the list, or a connection that is not positive,
      // gets no notice.
      if (consumer >= 1 && consumer <= spool.consumers.size() && spool.consumers[consumer - 1] > 0) {
        // The body: the name blank-padded to whole 4-byte words.
        std::string body = name;
        // For example, a 10-character name is padded to 12.
        body.resize((body.size() + 3) / 4 * 4, ' ');
        int32_t connection = spool.consumers[consumer - 1], code = 1005;
        int32_t bytes = static_cast<int32_t>(body.size()), ignored = 0;
        pc_send_(&connection, &code, &body[0], &bytes, &ignored);
      }
      // The file is marked -1 whether or not a consumer was told.
      file.state = -1;
      break;
    }
    if (found) break;
  }
  // A remote ident returns here without being closed locally.
  if (i.remote) return;
  // The ident is retyped as a stream file so that fs_closec_ closes it as one.
  i.type = FS_C;
  fs_closec_(ident, status);
}
}
