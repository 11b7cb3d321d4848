// Tape block transfers: synchronous reads and writes, the judgement of
// queued ones, and the end-of-volume bookkeeping around every transfer.
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsNames.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/FsUtil.h"
#include "baselib/fs/TapeDevice.h"

using namespace Fs;

namespace {

// Zero bytes behind count bytes up to the next whole word of the caller's buffer.
void padToWord(void* buffer, int32_t count) {
  // Rounds count up to a multiple of four and zeroes the gap: count 10 gives end 12, so bytes 10
  // and 11 become zero, while count 12 zeroes nothing. The buffer must have room up to end.
  int32_t const end = (count + 3) / 4 * 4;
  if (end > count) std::memset(static_cast<char*>(buffer) + count, 0, static_cast<size_t>(end - count));
}

// The C library's error line under the text, errno being e.
void errorLine(std::string const& text, int e) {
  // Flushing first keeps earlier standard output ahead of the line that perror writes to standard
  // error.
  std::fflush(stdout);
  // perror prints the message for the current errno, so e is placed there just before the call.
  errno = e;
  std::perror(text.c_str());
}

// What a failed queued transfer reports for an error number.
enum class Judgement { unknown, text, parity, endVolume, severed, busy, noSpace, error };

// One row per error number, giving what a failed read and a failed write of that number report.
// judgementOf takes the first row whose number matches, and any number in no row reports as text.
struct Row {
  int error;
  Judgement read, write;
};

Row const judgements[] = {
    {0, Judgement::unknown, Judgement::unknown},
    {EINTR, Judgement::text, Judgement::severed},
    {EPIPE, Judgement::text, Judgement::severed},
    {EIO, Judgement::parity, Judgement::error},
    {ENXIO, Judgement::endVolume, Judgement::text},
    {ENODATA, Judgement::endVolume, Judgement::text},
    {EBADF, Judgement::severed, Judgement::severed},
    {EAGAIN, Judgement::severed, Judgement::severed},
    {EFAULT, Judgement::severed, Judgement::severed},
    {EINVAL, Judgement::severed, Judgement::severed},
    {ENOLINK, Judgement::severed, Judgement::severed},
    {EISDIR, Judgement::severed, Judgement::text},
    {EBUSY, Judgement::busy, Judgement::busy},
    {EFBIG, Judgement::text, Judgement::noSpace},
    {ENOSPC, Judgement::text, Judgement::endVolume},
};

Judgement judgementOf(int error, bool read) {
  for (Row const& row : judgements)
    if (row.error == error) return read ? row.read : row.write;
  return Judgement::text;
}

void judgeFailure(int32_t ident, FsIdent& i, FsRequest& request, int32_t& count, int e) {
  // Kind 4 is judged as a read, and every other kind as a write.
  bool const read = request.kind == 4;
  int32_t& rs = request.status;
  switch (judgementOf(e, read)) {
    case Judgement::unknown:
      ErFacility::error("FS_checkt", 54, read ? "Unknown read error" : "Unknown write error");
      rs |= FS_ERROR;
      break;
    case Judgement::severed:
      ErFacility::error("FS_checkt", 54, read ? "Link has been severed during read" : "Link has been severed during write");
      rs |= FS_ERROR;
      break;
    case Judgement::busy:
      ErFacility::error("FS_checkt", 54, "Device busy");
      rs |= FS_ERROR;
      break;
    case Judgement::parity: {
      FsTapeStatus const& s = tapeOf(i)->status;
      // If the residual equals the whole request, nothing moved, so the read ends with count 0 and
      // no flag. Otherwise the moved part is reported with FS_PARITY: a request of 100 with
      // residual 30 gives count 70.
      if (s.residual == request.count) {
        count = 0;
      } else {
        rs |= FS_PARITY;
        count = request.count - s.residual;
      }
      break;
    }
    case Judgement::endVolume:
      rs |= FS_ENDVOLUME;
      break;
    case Judgement::noSpace:
      rs |= FS_NOSPACE;
      break;
    case Judgement::error:
      rs |= FS_ERROR;
      break;
    case Judgement::text: {
      // Error numbers with no judgement of their own are stored as text on the ident and passed to
      // fs_pstat_, which takes the ident through a pointer, hence the local copy.
      std::string const text = formatted(read ? "Read error %d in FS_checkt." : "Write error %d in FS_checkt.", e);
      i.setError(text);
      rs |= FS_OSHIT;
      int32_t id = ident;
      fs_pstat_(&id, text.data(), static_cast<int32_t>(text.size()));
      break;
    }
  }
}

}  // namespace

namespace FsTape {

// Judges a queued transfer once it ends, with count being what the device moved. It fills
// request.status and request.done and may rewrite count: to -1 for a tape mark, or to the part
// moved before a parity error.
void checkTransfer(FsIdent& i, FsRequest& request, int32_t& count) {
  // errno is taken first, before the status and error calls below can change it.
  int const e = errno;
  FsTapeRecord& t = FsTape::record(i, "FS_checkt");
  FsTapeStatus const& s = t.status;
  // The sizes of this transfer are kept in the tape's status record.
  t.status.requested = request.count;
  t.status.transferred = count;
  int32_t& rs = request.status;
  int32_t ident = i.id;
  if (request.kind == 4) {
    // A read that moved bytes succeeds at once: the tail of its last word is zeroed and no status
    // is fetched.
    if (count > 0) {
      padToWord(request.buffer, count);
      request.done = count;
      return;
    }
    // FS_tstatus puts the drive status into rs. A nonzero result ends the check here, leaving
    // request.done unchanged.
    FS_tstatus(ident, &rs);
    if (rs != 0) return;
    // Zero bytes with the tape-mark bit set is a file mark: count becomes -1 and the status is
    // replaced by FS_ENDFILE alone.
    if (count == 0) {
      if ((s.state & FsTape::tapeMark) != 0) {
        count = -1;
        rs = FS_ENDFILE;
      } else {
        std::string const text = formatted("Error %d on FS_checkt async=%d.", e, FsRoot::get().asyncIo ? -1 : 0);
        i.setError(text);
        fs_pstat_(&ident, text.data(), static_cast<int32_t>(text.size()));
        // An errno of 0 or EAGAIN gives FS_ERROR, and any other value gives FS_OSHIT.
        rs |= e == 0 || e == EAGAIN ? FS_ERROR : FS_OSHIT;
      }
    } else if ((s.state & FsTape::online) == 0) {
      // An offline drive replaces the status rather than adding to it.
      rs = FS_OFFLINE;
    } else {
      judgeFailure(ident, i, request, count, e);
    }
  } else {
    // A write succeeds only when it moved the whole request, so a short write is judged like a
    // failure.
    if (count == request.count) {
      request.done = count;
      return;
    }
    FS_tstatus(ident, &rs);
    if (rs != 0) return;
    // On a write, end of tape is checked before offline and before the error number.
    if ((s.state & FsTape::endOfTape) != 0)
      rs |= FS_ENDVOLUME;
    else if ((s.state & FsTape::online) == 0)
      rs |= FS_OFFLINE;
    else
      judgeFailure(ident, i, request, count, e);
  }
  // Each judged path (not the early successful returns) adds FS_ENDVOLUME when the drive reports
  // end of tape, then stores the possibly rewritten count as done.
  if ((s.state & FsTape::endOfTape) != 0) rs |= FS_ENDVOLUME;
  request.done = count;
}

}  // namespace FsTape

extern "C" {

// Synchronous read of one block into the caller's buffer. *done gets the byte count, or -1 for a
// tape mark, and flags are ORed into *status. A negative count is passed to the device as 0.
void FS_ctread(int32_t ident, int32_t fd, void* buffer, int32_t count, int32_t* done, int32_t* status) {
  FsIdent& i = FsIdent::of(ident);
  FsTapeRecord& t = FsTape::record(i, "FS_ctread");
  FsTapeStatus const& s = t.status;
  ssize_t const got = TapeDevice::read(fd, buffer, static_cast<size_t>(std::max(count, 0)));
  *done = static_cast<int32_t>(got);
  t.status.requested = count;
  t.status.transferred = *done;
  if (got > 0) {
    padToWord(buffer, *done);
    return;
  }
  // Only a read that moved nothing fetches the drive status.
  FS_tstatus(ident, status);
  // When the fetched status has a nonzero result, the call ends with what FS_tstatus placed in
  // *status.
  if (s.result != 0) return;
  // End of tape is flagged before the error number is looked at, so the ENODATA case below can see
  // it was already set.
  if ((s.state & FsTape::endOfTape) != 0) *status |= FS_ENDVOLUME;
  // The error number comes from the one saved in the tape status, not from errno at this point.
  int const e = s.savedErrno;
  // Zero bytes: a tape mark gives done -1 and FS_ENDFILE. Otherwise the error becomes text on the
  // ident, with a buffer-size hint for EFAULT. The online state is not checked on this path.
  if (got == 0) {
    if ((s.state & FsTape::tapeMark) != 0) {
      *done = -1;
      *status |= FS_ENDFILE;
    } else {
      i.setError(e == EFAULT ? formatted("FS_ctread: Error %d. Buffer too small? (nbytes=%d).", e, count)
                             : formatted("Error %d in FS_ctread.", e));
      *status |= FS_OSHIT;
    }
    return;
  }
  // A failed read on an offline drive reports FS_OFFLINE without judging the error number.
  if ((s.state & FsTape::online) == 0) {
    *status |= FS_OFFLINE;
    return;
  }
  switch (e) {
    case ENXIO:
      *status |= FS_ENDVOLUME;
      break;
    case EIO:
      // A failed read counts as no bytes moved: the residual is the whole request.
      if (s.residual == count) {
        *done = 0;
      } else {
        *status |= FS_PARITY;
        *done = count - s.residual;
      }
      break;
    case ENODATA:
      // ENODATA when end of tape was already flagged above adds nothing, so the status stays
      // FS_ENDVOLUME alone.
      if ((*status & FS_ENDVOLUME) == 0) {
        std::string const text = formatted("FS_ctread: Error ENODATA(%d) fd=%d nbytes=%d.", e, fd, count);
        i.setError(text);
        *status |= FS_OSHIT;
        errorLine(text, e);
      }
      break;
    default: {
      std::string const text = formatted("FS_ctread: Error %d fd=%d nbytes=%d.", e, fd, count);
      i.setError(text);
      *status |= FS_OSHIT;
      errorLine(text, e);
      break;
    }
  }
}

void fs_ctread_(int32_t* ident, int32_t* fd, void* buffer, int32_t* count, int32_t* done, int32_t* status) {
  FS_ctread(*ident, *fd, buffer, *count, done, status);
}

// Synchronous write of one block. Any result other than the full count fetches the drive status
// and is judged. A short write with no matching error number falls to the text branch.
void FS_ctwrite(int32_t ident, int32_t fd, void const* buffer, int32_t count, int32_t* done, int32_t* status) {
  FsIdent& i = FsIdent::of(ident);
  FsTapeRecord& t = FsTape::record(i, "FS_ctwrite");
  FsTapeStatus const& s = t.status;
  // errno is cleared first, so any error number seen afterwards comes from this write or what
  // follows it.
  errno = 0;
  ssize_t const put = TapeDevice::write(fd, buffer, static_cast<size_t>(std::max(count, 0)));
  *done = static_cast<int32_t>(put);
  t.status.requested = count;
  t.status.transferred = *done;
  if (put == count) return;
  FS_tstatus(ident, status);
  if (s.result != 0) return;
  bool const atEnd = (s.state & FsTape::endOfTape) != 0;
  // Offline is reported before the error number is looked at, with FS_ENDVOLUME added when the
  // drive is also at end of tape.
  if ((s.state & FsTape::online) == 0) {
    *status |= FS_OFFLINE;
    if (atEnd) *status |= FS_ENDVOLUME;
    return;
  }
  int const e = s.savedErrno;
  switch (e) {
    case EFBIG:
      *status |= FS_NOSPACE;
      break;
    case ENOSPC:
      *status |= FS_ENDVOLUME;
      break;
    case EIO:
      *status |= FS_ERROR;
      if (atEnd) *status |= FS_ENDVOLUME;
      break;
    default: {
      // Unjudged errors record the descriptor, size and buffer address. %lx prints the address in
      // hex, and the x after it is literal text.
      std::string const text = formatted("Error %d in FS_ctwrite. fd=%d nbytes=%d buf=%lxx", e, fd, count,
                                         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(buffer)));
      i.setError(text);
      *status |= FS_OSHIT;
      errorLine(text, e);
      break;
    }
  }
}

void fs_ctwrite_(int32_t* ident, int32_t* fd, void const* buffer, int32_t* count, int32_t* done, int32_t* status) {
  FS_ctwrite(*ident, *fd, buffer, *count, done, status);
}

void FS_checkt(int32_t ident, FsRequest* request, int32_t* count) {
  FsTape::checkTransfer(FsIdent::of(ident), *request, *count);
}

void fs_checkt_(int32_t* ident, FsRequest* request, int32_t* count) { FS_checkt(*ident, request, count); }

// Checks the end-of-data and end-of-tape state before a transfer. *action 0 lets the transfer go
// on. It becomes -2 once fileMarks equals endOfDataMarks, and -3 when end of tape was seen, which
// overrides -2. A condition reported a second time also sets FS_AFTEREND.
void fs_endchk_(int32_t* ident, int32_t* action, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsTapeRecord& t = FsTape::record(i, "FS_endchk");
  *action = 0;
  // With failMode -1 no action is returned, and an end of tape seen earlier shows only as
  // FS_AFTEREND.
  if (i.failMode == -1) {
    if (t.endOfTapeSeen > 0) *status |= FS_AFTEREND;
    return;
  }
  // The first report at the count sets endOfDataReported. Any later call before the counter is
  // reset adds FS_AFTEREND.
  if (t.fileMarks == t.endOfDataMarks) {
    if (t.endOfDataReported == 1) *status |= FS_AFTEREND;
    t.endOfDataReported = 1;
    *action = -2;
  }
  if (t.endOfTapeSeen > 0) {
    if (t.endOfTapeReported == 1) *status |= FS_AFTEREND;
    t.endOfTapeReported = 1;
    *action = -3;
  } else {
    // With no end of tape pending, a negative endOfTapeSeen is cleared here too, along with the
    // reported flag.
    t.endOfTapeSeen = 0;
    t.endOfTapeReported = 0;
  }
}

// Records an end of volume flagged in *status as endOfTapeSeen 1, not yet reported. With failMode
// -1 the flag is removed from *status, so the caller learns of it through FS_AFTEREND from
// fs_endchk_ on its next transfer.
void fs_endvol_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsTapeRecord& t = FsTape::record(i, "FS_endvol");
  if ((*status & FS_ENDVOLUME) != 0) {
    t.endOfTapeSeen = 1;
    t.endOfTapeReported = 0;
    if (i.failMode == -1) *status &= ~FS_ENDVOLUME;
  } else if (t.endOfTapeSeen < 0) {
    t.endOfTapeSeen = 0;
    t.endOfTapeReported = 0;
  }
}

// After a write the run of file marks is over, so the mark count and the end-of-data report start
// again.
void fs_twritend_(int32_t* ident, int32_t* status) {
  fs_endvol_(ident, status);
  FsTapeRecord& t = FsTape::record(FsIdent::of(*ident), "FS_twritend");
  t.fileMarks = 0;
  t.endOfDataReported = 0;
}

void fs_treadend_(int32_t* ident, int32_t* done, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsTapeRecord& t = FsTape::record(i, "FS_treadend");
  // With failMode -1 a file mark is not returned as a status. It is counted, *done becomes -1, or
  // -2 once the count reaches endOfDataMarks, and FS_ENDFILE is cleared. With endOfDataMarks 2, a
  // first mark gives -1 and a second in a row gives -2.
  if (i.failMode == -1) {
    // FS_OVERRUN is dropped when the ident was opened with FS_OVERRUN_OPTION.
    if ((*status & FS_OVERRUN) != 0 && (i.option & FS_OVERRUN_OPTION) != 0) *status &= ~FS_OVERRUN;
    if ((*status & FS_ENDFILE) != 0) {
      ++t.fileMarks;
      t.afterMark = 1;
      *done = t.fileMarks >= t.endOfDataMarks ? -2 : -1;
      *status &= ~FS_ENDFILE;
    }
    fs_endvol_(ident, status);
    // A data block (done not negative) breaks the run of marks, so both counters restart.
    if (*done >= 0) {
      t.fileMarks = 0;
      t.afterMark = 0;
    }
    return;
  }
  // Other fail modes keep FS_ENDFILE. Reaching endOfDataMarks marks in a row also adds
  // FS_ENDVOLUME, which fs_endvol_ then records.
  bool const mark = (*status & FS_ENDFILE) != 0;
  if (mark) {
    ++t.fileMarks;
    if (t.fileMarks >= t.endOfDataMarks) *status |= FS_ENDVOLUME;
  } else {
    t.fileMarks = 0;
    t.afterMark = 0;
  }
  fs_endvol_(ident, status);
  // For an empty read the later tests win: end of volume with following volumes gives -3, else
  // reaching the mark count gives -2, else a mark gives -1.
  if (*done < 1) {
    if (mark) *done = -1;
    if (t.fileMarks >= t.endOfDataMarks) *done = -2;
    if ((*status & FS_ENDVOLUME) != 0 && t.followingVolumes > 0) *done = -3;
  }
}

// Tape read entry. The record must be zero, and fs_endchk_ may stop the read through a negative
// action written into *done. The block is read directly when the tape allows only synchronous
// transfers, and queued through fs_qio_ otherwise.
void fs_readt_(int32_t* ident, int32_t* record, void* buffer, int32_t* count, int32_t* done, int32_t* options,
               int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsTapeRecord& t = FsTape::record(i, "FS_readt");
  int32_t kind = 4;
  if (*record != 0) {
    i.setError("Record number must be zero.");
    *status |= FS_BADRECNUM;
    // An asynchronous caller still gets a dummy request queued, so its later wait finds one.
    if ((*options & FS_ASYNC) != 0) fs_dummyio_(&kind, ident, count, status);
    return;
  }
  fs_endchk_(ident, done, status);
  if (*done >= 0) {
    // A read never asks for more than the tape's maxBlock.
    int32_t wanted = std::min(*count, t.maxBlock);
    if (t.allowedModes == FS_SYNC) {
      fs_ctread_(ident, &i.unit, buffer, &wanted, done, status);
      fs_treadend_(ident, done, status);
    } else {
      fs_qio_(&kind, ident, buffer, &wanted, record, done, status);
      if ((*options & FS_SYNC) != 0) fs_waitio_(ident, done, status);
    }
  } else if ((*options & FS_ASYNC) != 0) {
    fs_dummyio_(&kind, ident, count, status);
  }
  // Bytes are tallied only for synchronous calls.
  if ((*options & FS_SYNC) != 0 && *done > 0) t.bytes += *done;
}

void fs_writet_(int32_t* ident, int32_t* record, void const* buffer, int32_t* count, int32_t* done,
                int32_t* options, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsTapeRecord& t = FsTape::record(i, "FS_writet");
  int32_t kind = 5;
  fs_endchk_(ident, done, status);
  // Writes only when fs_endchk_ returned action 0, so on -2 or -3 nothing is written.
  if (*done == 0) {
    if (t.allowedModes == FS_SYNC) {
      fs_ctwrite_(ident, &i.unit, buffer, count, done, status);
      fs_twritend_(ident, status);
    } else {
      fs_qio_(&kind, ident, const_cast<void*>(buffer), count, record, done, status);
      if ((*options & FS_SYNC) != 0) fs_waitio_(ident, done, status);
    }
    if ((*options & FS_SYNC) != 0 && *done > 0) t.bytes += *done;
  } else if ((*options & FS_ASYNC) != 0) {
    fs_dummyio_(&kind, ident, count, status);
  }
}
}
