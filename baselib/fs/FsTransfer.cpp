// Reading and writing through idents, sizes, zero extension, tape images
// and waiting for asynchronous requests.
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/fs/FsAreas.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDescriptor.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsNames.h"
#include "baselib/fs/FsRemote.h"
#include "baselib/fs/FsReport.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsStream.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/FsUtil.h"
#include "baselib/fs/FsVlr.h"

using namespace Fs;

namespace {

// The mode check of a tape or VLR transfer against the object's modes and requests.
void modeCheck(int32_t mode, FsTypeRecord const& object, int32_t& status) {
  // The mode must be one the object allows. FS_SYNC also needs no request in progress or finished
  // but not yet waited for. Any mode other than exactly FS_SYNC or FS_ASYNC, such as both bits, is
  // a bad parameter. Flags accumulate, so several may be set.
  if ((mode & object.allowedModes) == 0) status |= FS_BADPARAM;
  if (mode == FS_SYNC) {
    if (object.inProgress != 0 || object.finished != 0) status |= FS_MUSTWAIT;
  } else if (mode != FS_ASYNC) {
    status |= FS_BADPARAM;
  }
}

// Positions a stream file before a transfer at its record argument.
bool positionStream(int32_t* ident, int32_t* record, int32_t* options, int32_t* status) {
  // With FS_POSITION64 the record argument is two words, low then high: record {5, 1} gives
  // 4294967301. Without it only record[0] is read.
  int32_t wide = (*options & FS_POSITION64) != 0 ? 1 : 0;
  int64_t value = wide != 0 ? (int64_t(record[1]) << 32) | uint32_t(record[0]) : int64_t(record[0]);
  // Position zero means the current position, so no seek is made.
  if (value != 0) {
    fs_prec_(ident, record, &wide, status);
    if (*status != 0) return false;
  }
  *options &= ~FS_POSITION64;
  return true;
}

// The record a transfer of the ident starts at: the record argument, or for
// a stream file (positioned first) current, which holds zero: the current
// position. Null when positioning failed: the call is then finished.
int32_t* startRecord(FsIdent const& i, int32_t* ident, int32_t* record, int32_t* options, int32_t routine,
                     int32_t* status, int32_t* current) {
  // Only stream files are positioned. Every other type uses the record argument as given.
  if (i.type != FS_C) return record;
  if (!positionStream(ident, record, options, status)) {
    // A failed position finishes the call here, so callers return at once on null.
    fs_finish_(ident, &routine, status);
    return nullptr;
  }
  *current = 0;
  return current;
}

// The stand-in transfer of an asynchronous tape or VLR request refused before it
// started, so that its wait still finds a request (kind 4 read, 5 write).
void refusedRequest(int32_t kind, int32_t* ident, int32_t options, int32_t* count, int32_t* status) {
  if ((options & FS_ASYNC) != 0) fs_dummyio_(&kind, ident, count, status);
}

}  // namespace

extern "C" {

void fs_read_(int32_t* ident, int32_t* record, void* buffer, int32_t* count, int32_t* done, int32_t* options,
              int32_t* status) {
  *status = 0;
  *done = 0;
  FsIdents::check(*ident, "FS_read");
  FsIdent& i = FsIdent::of(*ident);
  int32_t routine = FS_readCode, opts = *options, current = 0;
  if (*count <= 0) *status |= FS_BADPARAM;
  int32_t* rec = startRecord(i, ident, record, &opts, routine, status, &current);
  if (rec == nullptr) return;
  // A negative record is flagged, and the call still reaches the type dispatch. Tape, disk and VLR
  // skip their transfer when the status is already nonzero.
  if (*rec < 0) {
    i.setError(formatted("Negative record number%d.", *rec));
    *status |= FS_BADRECNUM;
  }
  if (i.remote) {
    fs_rfread_(ident, rec, buffer, count, done, &opts, status);
  } else {
    switch (i.type) {
      case FS_TAPE:
        modeCheck(opts, *i.object, *status);
        // A tape or VLR read refused by its checks still queues a dummy request for an
        // asynchronous caller.
        if (*status == 0)
          fs_readt_(ident, rec, buffer, count, done, &opts, status);
        else
          refusedRequest(4, ident, opts, count, status);
        break;
      case FS_DISK:
        if ((opts & FS_ASYNC) != 0) ErFacility::failCall("FS_read", 44, "Need code to check sync flag.");
        if (*status == 0) fs_readd_(ident, rec, buffer, count, done, &opts, status);
        break;
      case FS_TIMAGE:
        fs_readti_(ident, rec, buffer, count, done, status);
        break;
      case FS_C:
        fs_readc_(ident, rec, buffer, count, done, status);
        break;
      case FS_VLR:
        modeCheck(opts, *i.vlr(), *status);
        if (*status == 0)
          fs_readvlr_(ident, buffer, count, done, &opts, status);
        else
          refusedRequest(4, ident, opts, count, status);
        break;
      default:
        *status |= FS_CANTUSE;
        break;
    }
  }
  // For every type, a positive count that is not a multiple of four goes to fs_pad_ along with the
  // buffer.
  if (*done > 0 && *done % 4 != 0) fs_pad_(buffer, done);
  // fs_finish_ runs on every path that got past positioning, with the read's routine code.
  fs_finish_(ident, &routine, status);
}

void fs_write_(int32_t* ident, int32_t* record, void const* buffer, int32_t* count, int32_t* done, int32_t* options,
               int32_t* status) {
  *status = 0;
  *done = 0;
  FsIdents::check(*ident, "FS_write");
  FsIdent& i = FsIdent::of(*ident);
  int32_t routine = FS_writeCode, opts = *options, current = 0;
  int32_t* rec = startRecord(i, ident, record, &opts, routine, status, &current);
  if (rec == nullptr) return;
  if (*rec < 0) {
    i.setError(formatted("Bad record number%9d", *rec));
    *status |= FS_BADRECNUM;
  }
  // A read-only ident adds FS_PROTECTED, and the remote, tape, disk and VLR branches then skip the
  // transfer.
  if ((i.option & FS_READONLY) != 0) *status |= FS_PROTECTED;
  if (i.remote) {
    if (*status == 0) fs_rfwrite_(ident, rec, buffer, count, done, &opts, status);
  } else {
    switch (i.type) {
      case FS_TAPE:
        // The first write after the open calls fs_wansi_ with header 1 first. A failure there
        // stops the block from being written.
        if (i.lastOp == FS_openCode) {
          int32_t header = 1;
          fs_wansi_(ident, &header, status);
        }
        if (*status == 0) modeCheck(opts, *i.object, *status);
        if (*status == 0)
          fs_writet_(ident, rec, buffer, count, done, &opts, status);
        else
          refusedRequest(5, ident, opts, count, status);
        break;
      case FS_DISK:
        if ((opts & FS_ASYNC) != 0) ErFacility::failCall("FS_write", 44, "Need code to check sync flag.");
        if (*status == 0) fs_writed_(ident, rec, buffer, count, done, &opts, status);
        break;
      case FS_C:
        fs_writec_(ident, rec, buffer, count, done, status);
        break;
      case FS_VLR:
        if (*status == 0) modeCheck(opts, *i.vlr(), *status);
        if (*status == 0)
          fs_writevlr_(ident, buffer, count, done, &opts, status);
        else
          refusedRequest(5, ident, opts, count, status);
        break;
      default:
        *status |= FS_CANTUSE;
        break;
    }
  }
  fs_finish_(ident, &routine, status);
}

void fs_partialr_(int32_t* ident, int32_t* offset, int32_t* bytes, int32_t* first, int32_t* last, void* buffer,
                  int32_t* done, int32_t* status) {
  *status = 0;
  *done = 0;
  FsIdents::check(*ident, "FS_partialr");
  FsIdent& i = FsIdent::of(*ident);
  if (*bytes <= 0) *status |= FS_BADPARAM;
  if (*first < 0) {
    i.setError(formatted("Negative first record number%d.", *first));
    *status |= FS_BADRECNUM;
  }
  if (*last < *first) {
    i.setError(formatted("Last record number %12d less than%12d.", *last, *first));
    *status |= FS_BADRECNUM;
  }
  if (*status == 0) {
    // Partial reads exist only for disk objects, local or remote.
    if (i.type != FS_DISK)
      *status |= FS_CANTUSE;
    else if (i.remote)
      fs_rfpartialr_(ident, offset, bytes, first, last, buffer, done, status);
    else
      fs_partialrd_(ident, offset, bytes, first, last, buffer, done, status);
  }
  int32_t routine = FS_partialrCode;
  fs_finish_(ident, &routine, status);
}

void fs_waitio_(int32_t* ident, int32_t* done, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  if (i.type != FS_TAPE && i.type != FS_DISK && i.type != FS_VLR)
    ErFacility::failCall("FS_waitio", 42, "Bad type of object.");
  FsTypeRecord* object = i.object.get();
  // No object, or nothing in progress or finished, means there is nothing to wait for: FS_NOASYNC.
  if (object == nullptr || (object->inProgress == 0 && object->finished == 0)) {
    *status |= FS_NOASYNC;
    return;
  }
  if (object->requests.empty()) {
    i.setError("FS_waitio: No async structure.");
    *status |= FS_OSHIT;
    return;
  }
  if (i.remote) {
    // The transfer went to the slave, which holds its outcome.
    object->requests.pop_front();
    // The finished count is lowered only while it is positive.
    if (object->finished > 0) --object->finished;
    *status = 0;
    fs_rfwaitio_(ident, done, status);
    return;
  }
  // The front request is copied and removed only once handled. A request in state 3 stays queued
  // and is reported as an error.
  FsRequest request = object->requests.front();
  if (request.state == 3) {
    i.setError("FS_waitio: Async wait error.");
    *status |= FS_OSHIT;
    return;
  }
  *done = request.done;
  *status = request.status;
  // Disk and VLR requests report their stored done and status unchanged.
  if (i.type != FS_TAPE) {
    object->requests.pop_front();
    if (object->finished > 0) --object->finished;
    return;
  }
  // Tape requests go through the same end-of-volume bookkeeping as synchronous transfers: kind 4
  // through fs_treadend_, any other kind through fs_twritend_.
  if (request.kind == 4)
    fs_treadend_(ident, done, status);
  else
    fs_twritend_(ident, status);
  // A finished count that would drop below zero is printed along with the queue, then reset to
  // zero.
  if (object->finished - 1 < 0) {
    std::printf("FS_waitio: Done count was %d\n", object->finished);
    std::printf("FS_waitio: It is now %d\n", object->finished - 1);
    for (FsRequest const& r : object->requests)
      std::printf("Async struct\nState : %d\nNbytes: %d\nOp    : %d\nStatus: %d\nNret  : %d\nNdone : %d\nNext  : %d\n",
                  r.state, r.count, r.kind, r.status, r.done, r.done, &r == &object->requests.back() ? 0 : 1);
    std::printf("FS_waitio: Reset done to zero.\n");
    std::fflush(stdout);
    object->finished = 0;
  } else {
    --object->finished;
  }
  object->requests.pop_front();
}

int32_t fs_rsize_(int32_t* ident) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord* d = i.type == FS_DISK ? i.disk() : nullptr;
  // Non-disk idents, and disk idents without a disk record, give 0.
  return d != nullptr ? d->recordSize() : 0;
}

void fs_setsize_(int32_t* ident, int64_t* size, int32_t* status) {
  if (*size < 0) ErFacility::failCall("FS_setsize", 42, "Size must be greater than or equal to zero.");
  FsIdents::check(*ident, "FS_setsize");
  FsIdent& i = FsIdent::of(*ident);
  // Only stream files with a stream record can be resized.
  if (i.type != FS_C || i.stream() == nullptr) {
    *status |= FS_CANTUSE;
    return;
  }
  int64_t current = 0;
  int32_t local = 0;
  FS_fdsize(i.unit, &current, &local);
  if (local != FS_SUCCESS) {
    *status |= local;
    return;
  }
  // A longer file is truncated to size. A shorter one is extended through fs_zeroex_, which is
  // passed the ident's FS_ZERO option bit.
  if (current > *size) {
    fs_trunc_(ident, &i.unit, size, status);
  } else if (current < *size) {
    int32_t zero = i.option & FS_ZERO;
    fs_zeroex_(ident, &current, size, &zero, status);
  }
  // The recorded size changes only after a fully successful change.
  if (*status == 0) i.stream()->size = *size;
  if (*status == 0) *status = FS_SUCCESS;
}

void fs_trunc_(int32_t* ident, int32_t* fd, int64_t* length, int32_t* status) { FS_trunc(*ident, *fd, *length, status); }

void FS_trunc(int32_t ident, int32_t fd, int64_t length, int32_t* status) {
  if (::ftruncate(fd, static_cast<off_t>(length)) == 0) return;
  FsDescriptor::setError(ident, formatted("FS_truc: Error %d from ftruncate().", errno));
  *status |= FS_OSHIT;
}

void fs_zeroex_(int32_t* ident, int64_t* current, int64_t* size, int32_t* zero, int32_t* status) {
  FS_zeroex(*ident, *current, *size, *zero, status);
}

// Extends a file from current to size with zeros, written through fs_seekio_ from one shared zero
// buffer. Whole mode writes every byte in pieces of 1048576. Otherwise only the last byte of each
// optimalTransfer block is written. The descriptor's seek position is restored at the end.
void FS_zeroex(int32_t ident, int64_t current, int64_t size, int32_t zero, int32_t* status) {
  FsIdent& i = FsIdent::of(ident);
  int fd = i.unit;
  off_t entry = ::lseek(fd, 0, SEEK_CUR);
  // Whole mode applies when zero equals FS_ZERO or optimalTransfer is at most 65535.
  bool whole = zero == FS_ZERO || optimalTransfer <= 65535;
  int64_t block = whole ? 1048576 : optimalTransfer;
  // The other mode starts at the block that holds current: with block 131072 and current 200000,
  // next is 131072.
  int64_t next = whole ? current : current / block * block;
  static std::vector<char> const zeros(1048576, '\0');
  int64_t position = -1;
  // Writes count zeros at at. On FS_NOSPACE it asks for space for what remains up to size,
  // retrying while that succeeds. Any other failure is ORed into status and ends the extension.
  auto put = [&](int64_t at, int32_t count) -> bool {
    for (;;) {
      int32_t local = 0, opcode = 5, done = 0, n = count;
      fs_seekio_(&opcode, &ident, &fd, &at, const_cast<char*>(zeros.data()), &n, &done, &local, &position);
      if (local == 0) return true;
      if ((local & FS_NOSPACE) != 0) {
        int32_t asked = FsAreas::askSpaceFor(i.name, size - at);
        if (asked == FS_SUCCESS) continue;
        *status |= asked;
        return false;
      }
      *status |= local;
      return false;
    }
  };
  int64_t lastWritten = -1;
  bool ok = true;
  // The loop covers whole blocks that end before size. Whole mode with current 100 and size
  // 3000000 writes at 100 and 1048676, leaving next 2097252, and the tail below writes the last
  // 902748 bytes.
  while (ok && size - block + 1 > next) {
    if (whole) {
      ok = put(next, static_cast<int32_t>(block));
      lastWritten = next + block - 1;
    } else {
      // With block 131072, current 200000 and size 500000, this writes bytes 262143 and 393215,
      // and the tail below writes byte 499999.
      ok = put(next + block - 1, 1);
      lastWritten = next + block - 1;
    }
    next += block;
  }
  if (ok) {
    if (whole) {
      if (size > next) put(next, static_cast<int32_t>(size - next));
    } else if (size > 0 && lastWritten != size - 1 && size > current) {
      put(size - 1, 1);
    }
  }
  // The position is restored only if it could be read on entry.
  if (entry >= 0) ::lseek(fd, entry, SEEK_SET);
}

// Reads one block of a tape image: an 8-byte header holding the length and a recorded status, then
// the data, then a 4-byte trailer.
void fs_readti_(int32_t* ident, int32_t* record, void* buffer, int32_t* count, int32_t* done, int32_t* status) {
  if (*record != 0) ErFacility::failCall("FS_readti", 0, "Need code to set record position.");
  FsIdent& i = FsIdent::of(*ident);
  FsStreamRecord* s = i.stream();
  *done = 0;
  int32_t head[2] = {}, got = 0, local = 0;
  FS_cread(*ident, i.unit, head, 8, 0, &got, &local);
  if (local != 0) {
    *status |= local;
    return;
  }
  // Finding nothing where a header should be is the end of the volume.
  if (got == 0) {
    *status |= FS_ENDVOLUME;
    return;
  }
  int32_t length = head[0], recorded = head[1];
  if (got != 8 || length < 0) {
    i.setError("Could not read image header.");
    *status |= FS_OSHIT;
    return;
  }
  int32_t added = 0;
  // Reads at most count bytes of the block, treating a negative count as zero.
  int32_t want = std::min(length, std::max(*count, 0));
  if (want > 0) {
    FS_cread(*ident, i.unit, buffer, want, 0, done, &added);
    if (added != 0) {
      *status |= added;
      return;
    }
  }
  // The rest of a longer block is skipped and FS_OVERRUN set: length 100 with count 60 reads 60
  // bytes and skips 40.
  if (want < length) {
    if (::lseek(i.unit, length - want, SEEK_CUR) < 0) {
      i.setError(formatted("Could not skip %d bytes of an image block.", length - want));
      added |= FS_OSHIT;
    }
    added |= FS_OVERRUN;
  }
  int32_t trailer = 0, tail = 0, trailerStatus = 0;
  FS_cread(*ident, i.unit, &trailer, 4, 0, &tail, &trailerStatus);
  if (trailerStatus != 0) {
    added |= FS_OSHIT;
  } else if (tail != 4) {
    i.setError("Could not read image trailer.");
    added |= FS_OSHIT;
  }
  // The position advances over header, data and trailer, 8 + 100 + 4 = 112 for a 100-byte block.
  // The status gets the failures met on the way, or, if there were none, the status recorded in
  // the header.
  if (s != nullptr) s->position += 8 + length + 4;
  *status |= added != 0 ? added : recorded;
}
}
