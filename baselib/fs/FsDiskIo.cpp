// Reading and writing disk files across their data volumes.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/UtBits.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDescriptor.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsLock.h"
#include "baselib/fs/FsNames.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsUtil.h"

using namespace Fs;

namespace {

// The byte offset of record r in volume v.
int64_t offsetOf(FsDiskRecord const& d, FsDiskRecord::Volume const& v, int32_t r) {
  // Worked example: dv[2] = 512, record[2] = 101, record size 4096, r = 103 gives 512 + 2 * 4096 =
  // 8704. Both terms are widened to 64 bits before the multiply, so offsets past 2 GiB do not
  // wrap.
  return int64_t(v.dv[2]) + (int64_t(r) - v.record[2]) * d.recordSize();
}

// The zero-filling piece: the optimal transfer size (131072 on the sx4).
int64_t fillPiece() {
  // MACHINE is read on every call, so a change to the environment applies to the next zero fill.
  char const* machine = std::getenv("MACHINE");
  return machine != nullptr && std::string(machine) == "sx4" ? 131072 : optimalTransfer;
}

// Counts nothing unless both the shared statistics switch and this ident's statistics block are
// set. A request for record 0, the next record, always counts as sequential.
void countTransfer(FsIdent& i, int32_t record, int32_t bytes, int32_t rs, bool write) {
  if (!fsCommon().statistics || !i.statistics) return;
  FsStatistics& s = *i.statistics;
  int64_t& last = write ? s.lastWrite : s.lastRead;
  bool sequential = record == 0 || record == last + 1;
  (write ? s.writes : s.reads) += 1;
  (write ? s.bytesWritten : s.bytesRead) += bytes;
  if (sequential) (write ? s.sequentialWrites : s.sequentialReads) += 1;
  // last becomes the final record the transfer touches. For example, record 10 with 8192 bytes and
  // record size 4096 gives 10 + 8191 / 4096 = 11, so a following request for record 12 counts as
  // sequential. The rs > 0 test keeps a zero record size from dividing.
  if (rs > 0) last = int64_t(record) + (bytes - 1) / rs;
}

// A positioned transfer on the current volume.
void volumeTransfer(int32_t* ident, FsDiskRecord& d, int32_t opcode, int64_t at, void* buffer, int32_t count,
                    int32_t& done, int32_t& status) {
  // Requires a current volume, so callers run fs_dvopen_ or fs_dvcreate_ first. The volume's
  // position is passed by pointer, so fs_seekio_ can read and update the tracked offset for that
  // descriptor.
  FsDiskRecord::Volume& v = *d.current();
  fs_seekio_(&opcode, ident, &d.currentFd, &at, buffer, &count, &done, &status, &v.position);
}

}  // namespace

namespace FsDisk {

// Writes zeros over the byte range [from, to) of fd. reached reports how far the writes got, and
// any failure is ORed into status. Sparse mode writes one byte at the end of each piece-aligned
// block, then one at to - 1. Example: from 100, to 300, piece 128 writes bytes 127 and 255, which
// leaves reached at 256, then writes byte 299 and ends with reached at 300.
void writeZeros(int32_t ident, int fd, int64_t from, int64_t to, bool sparse, int64_t piece, int32_t& status,
                int64_t& reached) {
  reached = from;
  if (to <= from) return;
  // One 1 MiB zero buffer is built once and shared by every call. Dense writes are capped at its
  // size.
  static std::vector<char> const zeros(1 << 20, '\0');
  // No volume position is tracked here, so a local placeholder of -1 is passed.
  int64_t current = -1;
  if (sparse) {
    for (int64_t next = from / piece * piece; to - piece + 1 > next; next += piece) {
      int64_t at = next + piece - 1;
      if (at < from) continue;
      int32_t opcode = 5, one = 1, done = 0, local = 0;
      fs_seekio_(&opcode, &ident, &fd, &at, const_cast<char*>(zeros.data()), &one, &done, &local, &current);
      if (local != 0) {
        status |= local;
        return;
      }
      reached = at + 1;
    }
    // Without this last byte the file would end at the final block boundary instead of exactly at
    // to.
    if (reached != to) {
      int64_t at = to - 1;
      int32_t opcode = 5, one = 1, done = 0, local = 0;
      fs_seekio_(&opcode, &ident, &fd, &at, const_cast<char*>(zeros.data()), &one, &done, &local, &current);
      if (local != 0) {
        status |= local;
        return;
      }
    }
    reached = to;
    return;
  }
  // Each transfer moves the smallest of the piece, the buffer size and the bytes left. The loop
  // advances by the bytes actually written, so a short write resumes where it stopped.
  for (int64_t at = from; at < to;) {
    int32_t count = static_cast<int32_t>(std::min<int64_t>(std::min<int64_t>(piece, int64_t(zeros.size())), to - at));
    int32_t opcode = 5, done = 0, local = 0;
    fs_seekio_(&opcode, &ident, &fd, &at, const_cast<char*>(zeros.data()), &count, &done, &local, &current);
    at += done;
    reached = at;
    if (local != 0) {
      status |= local;
      return;
    }
    // A transfer that writes nothing and reports no error ends the loop. The caller then sees
    // reached short of to while status is unchanged.
    if (done == 0) return;
  }
}

}  // namespace FsDisk

extern "C" {

// Validates a read and resolves record 0 to d.nextRecord. It returns the resolved record and also
// stores it in *actual. Reads past the end take one of two paths. An explicit record number is an
// FS_BADRECNUM error. A sequential read sets *done to -1, adds FS_ENDVOLUME unless failMode is
// set, and sets afterEnd, so the next sequential read gets FS_AFTEREND.
int32_t fs_rrc_(int32_t* ident, int32_t* record, int32_t* actual, int32_t* bytes, int32_t* done, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  if (d.afterEnd == 1 && *record == 0) {
    *status |= FS_AFTEREND;
    return 0;
  }
  int32_t r = *record != 0 ? *record : d.nextRecord;
  *actual = r;
  int32_t first = d.header[7], last = d.header[8], rs = d.recordSize();
  // A first record of 0 means the file holds no records yet, so every read is rejected.
  if (r < first || first == 0) {
    i.setError(formatted("Attempt to read record %d which is before the first record %d.", r, first));
    *status |= FS_BADRECNUM;
    return r;
  }
  // Example: r = 5, 10000 bytes, record size 4096 gives 5 + 9999 / 4096 = 7. The read succeeds
  // only if the file's last record is at least 7.
  int64_t lastAsked = int64_t(r) + (int64_t(*bytes) - 1) / rs;
  if (lastAsked <= last) return r;
  if (*record != 0) {
    if (*bytes <= rs)
      i.setError(formatted("Cannot read record %d which is after last record %d.", r, last));
    else
      i.setError(formatted("Cannot read records %d - %lld which are after last record %d.", r,
                           static_cast<long long>(lastAsked), last));
    *status |= FS_BADRECNUM;
    return r;
  }
  *done = -1;
  if (i.failMode == 0) *status |= FS_ENDVOLUME;
  d.afterEnd = 1;
  return r;
}

// Statistics are counted before validation, so failed reads count too. Only synchronous reads are
// handled. The data comes from one of three sources: the record cache when one exists and the
// request fits it, a single positioned read for layout 2, or fs_domvi_ across the volumes.
void fs_readd_(int32_t* ident, int32_t* record, void* buffer, int32_t* bytes, int32_t* done, int32_t* options,
               int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  int32_t rs = d.recordSize();
  countTransfer(i, *record, *bytes, rs, false);
  if ((*options & FS_SYNC) == 0) ErFacility::failCall("FS_readd", 44, "Need code for async disk read.");
  int32_t r = 0;
  fs_rrc_(ident, record, &r, bytes, done, status);
  // status and done are only ever ORed or set on failure, so callers must pass both as zero.
  // fs_rrc_ reports the end-of-data case through a nonzero *done.
  if (*status != 0 || *done != 0) return;
  bool locked = false;
  // When header[4] is -1 and no lock is held, a read-only lock is taken for this read alone.
  if (d.header[4] == -1 && d.lockState == 0) {
    FS_alock(*ident, FS_READONLY, status);
    if (*status != 0) return;
    locked = true;
  }
  if (!d.cache.empty() && *bytes <= d.cacheSize) {
    fs_fromcache_(ident, &r, buffer, bytes, done, status);
  } else if (d.layout == 2) {
    int32_t opcode = 4;
    // Layout 2 keeps record 1 at byte 0 of the unit. Example: r = 3, record size 4096 reads from
    // byte 8192. If 5000 bytes arrive, nextRecord becomes 3 + 9095 / 4096 = 5, because a partly
    // read record counts as passed.
    int64_t at = (int64_t(r) - 1) * rs;
    fs_seekio_(&opcode, ident, &i.unit, &at, buffer, bytes, done, status, &d.headerPosition);
    d.nextRecord = static_cast<int32_t>(r + (int64_t(*done) + rs - 1) / rs);
  } else {
    fs_domvi_(ident, &r, buffer, bytes, done, status);
  }
  // The lock is released even when the transfer failed.
  if (locked) FS_alock(*ident, -1, status);
  // Records of the other byte order come back word-swapped, unless the
  // caller switched swapping off after the open (as for a remote file).
  if (d.byteSwapped && !i.noByteSwap && *done > 0) {
    // Only whole 4-byte words are swapped. Trailing bytes of a count that is not a multiple of 4
    // are left as read.
    int32_t words = *done / 4;
    ut_byteswapi_(buffer, &words);
  }
}

// Unlike reads, writes need an existing lock when header[4] is -1. In that case status is assigned
// FS_NOTLOCK rather than ORed. An asynchronous request also goes through fs_dummyio_ before
// returning.
void fs_writed_(int32_t* ident, int32_t* record, void const* buffer, int32_t* bytes, int32_t* done, int32_t* options,
                int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  int32_t rs = d.recordSize();
  countTransfer(i, *record, *bytes, rs, true);
  if (d.header[4] == -1 && d.lockState == 0) {
    *status = FS_NOTLOCK;
    if ((*options & FS_ASYNC) != 0) {
      int32_t kind = 5;
      fs_dummyio_(&kind, ident, bytes, status);
    }
    return;
  }
  if ((*options & FS_SYNC) == 0) ErFacility::failCall("FS_writed", 44, "Need code for async disk writes.");
  int32_t r = 0;
  // fs_wrc_ is called with the same early-return convention as fs_rrc_ on the read path.
  fs_wrc_(ident, record, &r, bytes, done, status);
  if (*status != 0 || *done != 0) return;
  // Records held by the partial reads may change now.
  d.partialFirst = d.partialLast = 0;
  // Every cache slot is emptied, since any of them may hold a record this write changes.
  for (FsDiskRecord::CacheSlot& slot : d.cache) slot.first = 0;
  if (d.layout == 2) {
    int32_t opcode = 5;
    int64_t at = (int64_t(r) - 1) * rs;
    fs_seekio_(&opcode, ident, &i.unit, &at, const_cast<void*>(buffer), bytes, done, status, &d.headerPosition);
    // Example: r = 3, 8192 bytes written, record size 4096 gives nextRecord 5. header[8] then
    // rises to at least 4, and header[7] becomes 1 if no record had been written.
    d.nextRecord = static_cast<int32_t>(r + (int64_t(*done) + rs - 1) / rs);
    d.header[8] = std::max(d.header[8], d.nextRecord - 1);
    if (d.header[7] == 0) d.header[7] = 1;
  } else {
    fs_domvo_(ident, &r, buffer, bytes, done, status);
  }
}

// Returns the 1-based index of the first volume whose record[2]..record[3] range holds the record.
// Failing that, it returns the last volume when that volume's record[3] is 0 and the record is at
// or after its first record. Otherwise it returns 0, as it always does when there are no volumes.
int32_t fs_whichv_(int32_t* ident, int32_t* record) {
  FsDiskRecord& d = *FsIdent::of(*ident).disk();
  for (size_t n = 0; n < d.volumes.size(); ++n) {
    int32_t const* r = d.volumes[n].record;
    if (r[2] <= *record && *record <= r[3]) return static_cast<int32_t>(n + 1);
  }
  if (d.volumes.empty()) return 0;
  int32_t const* last = d.volumes.back().record;
  if (*record >= last[2] && last[3] == 0) return static_cast<int32_t>(d.volumes.size());
  return 0;
}

// By-value wrapper around fs_whichv_.
int32_t FS_whichv(int32_t ident, int32_t record) { return fs_whichv_(&ident, &record); }

// Reads *bytes starting at *record, moving through consecutive volumes. Each volume supplies at
// most the records from r up to its record[3]. nextRecord and afterEnd are kept current after each
// piece, so sequential reads continue from the right place.
void fs_domvi_(int32_t* ident, int32_t* record, void* buffer, int32_t* bytes, int32_t* done, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  int32_t rs = d.recordSize();
  *done = 0;
  int64_t left = *bytes;
  int32_t r = *record;
  int32_t position = fs_whichv_(ident, &r);
  char* into = static_cast<char*>(buffer);
  while (left > 0) {
    // Running past the last volume, or starting where no volume holds r, is an error.
    if (position < 1 || position > static_cast<int32_t>(d.volumes.size())) {
      i.setError(formatted("No volume holds record %d.", r));
      *status |= FS_ERROR;
      return;
    }
    fs_dvopen_(ident, &position, status);
    if (*status != 0) return;
    FsDiskRecord::Volume& v = *d.current();
    int64_t room = (int64_t(v.record[3]) - r + 1) * rs;
    int32_t n = static_cast<int32_t>(std::min(left, room));
    // n is zero or negative when r lies beyond the open volume's last record.
    if (n <= 0) {
      i.setError(formatted("No volume holds record %d.", r));
      *status |= FS_ERROR;
      return;
    }
    int64_t at = offsetOf(d, v, r);
    int32_t got = 0, local = 0;
    volumeTransfer(ident, d, 4, at, into + *done, n, got, local);
    if (local != 0) {
      *status |= local;
      return;
    }
    if (got < n) {
      std::printf(" **********************************************\n");
      std::printf(" **********************************************\n");
      std::printf(" POSSIBLE BAD READ OF DATA.\n");
      std::printf(" nbytes     %12d Record %12d\n", *bytes, *record);
      std::printf(" ndone      %12d\n", *done);
      std::printf(" nleft      %12lld\n", static_cast<long long>(left));
      std::printf(" Requested  %12d\n", n);
      std::printf(" Read       %12d\n", got);
      std::printf(" Start rec  %12d %20lld\n", r, static_cast<long long>(at));
      std::printf(" Volume idx %12d\n", position);
      std::printf(" End pos    %20lld\n", static_cast<long long>(v.position));
      std::printf(" Record size%12d\n", rs);
      std::printf(" Next record%12d\n", r + (n - 1) / rs + 1);
      std::printf(" Zero bytes %12d\n", ((n - 1) / rs) * rs - got + rs);
      std::printf(" MISSING DATA ZEROED.\n");
      std::printf(" **********************************************\n");
      std::fflush(stdout);
      // The missing tail is zeroed and still counted in *done. FS_ERROR is set, but the loop
      // carries on with the next volume.
      std::memset(into + *done + got, 0, static_cast<size_t>(n - got));
      // The zeros are delivered, and the caller can tell them from data.
      i.setError(formatted("Short read of record %d in volume %s: %d of %d bytes, the rest zeroed.", r,
                           v.name.c_str(), got, n));
      *status |= FS_ERROR;
    }
    *done += n;
    left -= n;
    // Advances by the records covered. For example, n = 10000 with record size 4096 gives 9999 /
    // 4096 + 1 = 3 records.
    r += (n - 1) / rs + 1;
    d.nextRecord = r;
    d.afterEnd = 0;
    ++position;
  }
}

// Writes *bytes starting at *record across volumes. Before the loop it prepares the record range.
// With no volumes, fs_firstvol_ creates the first one. A gap after the last written record is
// zero-filled by fs_forward_ up to r - 1. A record before the first is covered by fs_backward_.
// Each volume then takes what fits, and a full disk moves the rest to a new volume.
void fs_domvo_(int32_t* ident, int32_t* record, void const* buffer, int32_t* bytes, int32_t* done, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  int32_t rs = d.recordSize();
  *done = 0;
  int32_t r = *record;
  int64_t left = *bytes;
  int32_t last = 0;
  if (d.volumes.empty()) {
    fs_firstvol_(ident, &r, bytes, status);
  } else if (r - 1 > d.header[8]) {
    int32_t to = r - 1;
    fs_forward_(ident, &to, status);
  } else if (r < d.header[7]) {
    fs_backward_(ident, &r, status);
  }
  if (*status != 0) return;
  // A record past the last written one goes to the last volume. If fs_whichv_ finds nothing, the
  // last volume is used as well.
  int32_t position = r > d.header[8] ? static_cast<int32_t>(d.volumes.size()) : fs_whichv_(ident, &r);
  if (position == 0) position = static_cast<int32_t>(d.volumes.size());
  char const* from = static_cast<char const*>(buffer);
  int32_t created = 0;
  while (left > 0) {
    fs_dvopen_(ident, &position, status);
    if (*status != 0) return;
    FsDiskRecord::Volume* v = d.current();
    // The last volume may grow up to header[9] records from its first record. Example: header[9] =
    // 100, record[2] = 201, r = 250 leaves room for 51 records, 250 through 300. Any earlier
    // volume ends at its record[3].
    int64_t room = position == static_cast<int32_t>(d.volumes.size())
                       ? (int64_t(d.header[9]) - (int64_t(r) - v->record[2])) * rs
                       : (int64_t(v->record[3]) - r + 1) * rs;
    // Zero room leads to a new volume at r. After two creations in a row that still give no room,
    // the third attempt reports FS_NOSPACE instead of looping.
    int32_t n = static_cast<int32_t>(std::max<int64_t>(std::min(left, room), 0));
    if (n == 0) {
      if (++created > 2) {
        i.setError(formatted("No room for record %d in a new volume.", r));
        *status |= FS_NOSPACE;
        return;
      }
      fs_dvcreate_(ident, &r, &position, status);
      if (*status != 0) return;
      continue;
    }
    created = 0;
    int64_t at = offsetOf(d, *v, r);
    int32_t got = 0, local = 0;
    volumeTransfer(ident, d, 5, at, const_cast<char*>(from + *done), n, got, local);
    if (local == 0) {
      *done += got;
      left -= got;
      last = static_cast<int32_t>(r + (int64_t(got) - 1) / rs);
      if (got > 0) fs_written_(ident, &r, &last);
      if (got < n) {
        i.setError(formatted("Short write of record %d: %d of %d bytes.", r, got, n));
        *status |= FS_ERROR;
        return;
      }
    } else if ((local & FS_NOSPACE) != 0 && (local & ~FS_NOSPACE) == 0) {
      // The volume keeps its whole records; the rest goes to a new volume.
      fs_roundoff_(ident, status);
      if (*status != 0) return;
      last = v->record[3];
      int64_t k = std::min<int64_t>((int64_t(last) - r + 1) * rs, n);
      if (k > 0) {
        *done += static_cast<int32_t>(k);
        left -= k;
        fs_written_(ident, &r, &last);
      }
      // Nothing was kept and the volume holds no whole record, so a new volume would not help.
      if (k <= 0 && v->record[3] < v->record[2]) {
        i.setError(formatted("No room for record %d in volume %s.", r, v->name.c_str()));
        *status |= FS_NOSPACE;
        return;
      }
      // Keeps r from moving backward when the trimmed volume ends before r.
      if (last < r - 1) last = r - 1;
    } else {
      *status |= local;
      return;
    }
    d.afterEnd = 0;
    d.nextRecord = last + 1;
    r = last + 1;
    ++position;
    // Data remains but there are no more volumes, so a new one is created starting at r.
    if (left > 0 && position > static_cast<int32_t>(d.volumes.size())) {
      fs_dvcreate_(ident, &r, &position, status);
      if (*status != 0) return;
    }
  }
  // A request that is not a whole number of records may end in a partial final record. When that
  // record is the last one in the current volume, fs_padout_ makes sure the volume holds it in
  // full. Example: 10000 bytes with record size 4096 leaves a 1808-byte tail, passed from its
  // start in the buffer.
  int32_t partial = *bytes % rs;
  if (partial != 0 && d.current() != nullptr && last == d.current()->record[3]) {
    fs_padout_(ident, &last, from + *bytes - partial, &partial, status);
  }
}

// Widens the file's written range in header[7] and header[8], where a header[7] of 0 means nothing
// has been written yet. It also widens the current volume's record[3], and lowers record[4] toward
// *first but never below record[2].
void fs_written_(int32_t* ident, int32_t* first, int32_t* last) {
  FsDiskRecord& d = *FsIdent::of(*ident).disk();
  d.header[7] = d.header[7] == 0 ? *first : std::min(d.header[7], *first);
  d.header[8] = std::max(d.header[8], *last);
  if (FsDiskRecord::Volume* v = d.current()) {
    if (v->record[4] == 0 || v->record[4] > *first) v->record[4] = std::max(v->record[2], *first);
    v->record[3] = std::max(v->record[3], *last);
  }
}

// Creates the first volume and zero-fills it up to the last requested record. Its first record is
// aligned to a multiple of header[9] plus one. Example: record 250 with header[9] = 100 gives
// first = 250 - 49 = 201, and wanted = min(300, last requested record).
void fs_firstvol_(int32_t* ident, int32_t* record, int32_t* bytes, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  int32_t rs = d.recordSize(), rpv = d.header[9];
  int32_t first = *record - ((*record - 1) % rpv);
  int32_t wanted = static_cast<int32_t>(
      std::min<int64_t>(int64_t(first) + rpv - 1, int64_t(*record) + (int64_t(*bytes) - 1) / rs));
  int32_t position = 0;
  fs_dvcreate_(ident, &first, &position, status);
  if (*status != 0) return;
  FsDiskRecord::Volume& v = *d.current();
  int64_t from = v.dv[2], to = from + (int64_t(wanted) - first + 1) * rs, reached = from;
  int32_t local = 0;
  FsDisk::writeZeros(*ident, d.currentFd, from, to, false, optimalTransfer, local, reached);
  int32_t last = wanted;
  v.record[2] = first;
  // On a full disk the volume keeps only whole records. If that range no longer reaches *record,
  // the volume's first record is moved so the kept capacity starts no earlier than *record.
  if ((local & FS_NOSPACE) != 0 && (local & ~FS_NOSPACE) == 0) {
    v.record[3] = first + static_cast<int32_t>((reached - from) / rs) - 1;
    fs_roundoff_(ident, status);
    int32_t fits = v.record[3] - first + 1;
    last = v.record[3];
    if (last < *record) {
      // Move the volume so that it still holds the record.
      first = std::max(wanted - fits + 1, *record);
      last = first + fits - 1;
      v.record[2] = first;
      v.dv[7] = first;
    }
  } else if (local != 0) {
    *status |= local;
    return;
  }
  v.record[3] = last;
  v.record[4] = 0;
  // The file's written range is cleared, because the zero fill only reserved space. fs_domvo_
  // records the real data through fs_written_.
  d.header[7] = d.header[8] = 0;
  fs_dvhwrite_(ident, status);
}

// Extends the records that exist up to *toRecord by zero-filling forward from the last written
// record. It starts with the last volume, then creates new volumes as each one reaches header[9]
// records. Example: record[2] = 201, record[3] = 250, header[9] = 100, toRecord 400. Records 251
// to 300 are filled first, then a new volume starting at 301 is filled up to 400.
void fs_forward_(int32_t* ident, int32_t* toRecord, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  int32_t rpv = d.header[9];
  if (d.header[8] >= *toRecord) return;
  int32_t cur = d.header[8];
  int32_t position = static_cast<int32_t>(d.volumes.size());
  while (cur < *toRecord) {
    if (position > static_cast<int32_t>(d.volumes.size()) || position == 0) {
      int32_t first = cur + 1;
      fs_dvcreate_(ident, &first, &position, status);
    } else {
      fs_dvopen_(ident, &position, status);
    }
    if (*status != 0) return;
    FsDiskRecord::Volume& v = *d.current();
    int32_t end = static_cast<int32_t>(std::min<int64_t>(*toRecord, int64_t(v.record[2]) + rpv - 1));
    if (end > v.record[3]) {
      // In an empty volume, record[3] is below record[2], so filling starts at the volume's first
      // record.
      int32_t present = v.record[3] >= v.record[2] ? v.record[3] : v.record[2] - 1;
      int64_t from = offsetOf(d, v, present + 1), to = offsetOf(d, v, end + 1), reached = from;
      int32_t local = 0;
      FsDisk::writeZeros(*ident, d.currentFd, from, to, false, fillPiece(), local, reached);
      if ((local & FS_NOSPACE) != 0 && (local & ~FS_NOSPACE) == 0) {
        fs_roundoff_(ident, status);
        if (*status != 0) return;
        end = std::max(v.record[3], present);
        // No progress was made and the volume holds no whole record, so the loop would never
        // advance.
        if (end <= cur && v.record[3] < v.record[2]) {
          i.setError(formatted("No room for record %d.", cur + 1));
          *status |= FS_NOSPACE;
          return;
        }
      } else if (local != 0) {
        *status |= local;
        return;
      }
    }
    v.record[3] = std::max(v.record[3], end);
    if (v.record[4] == 0) v.record[4] = v.record[2];
    cur = std::max(cur, v.record[3]);
    ++position;
  }
}

// Makes volume 1 reach back to *toRecord. Each round adds a new volume 1 covering up to header[9]
// records just before the old first record, zero-filled. Example: first record 201 with header[9]
// = 100 creates records 101 to 200. A first record of 50 instead starts the new volume at 1.
void fs_backward_(int32_t* ident, int32_t* toRecord, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  int32_t rs = d.recordSize(), rpv = d.header[9];
  int32_t one = 1;
  fs_dvopen_(ident, &one, status);
  if (*status != 0) return;
  // If the record is already at or after volume 1's start, only record[4] is moved down to it.
  if (*toRecord >= d.volumes[0].record[2]) {
    d.volumes[0].record[4] = *toRecord;
    return;
  }
  while (d.volumes[0].record[2] > *toRecord) {
    int32_t cur = d.volumes[0].record[2];
    d.volumes[0].record[4] = cur;
    int32_t first = std::max(cur - rpv, 1), position = 0;
    fs_dvcreate_(ident, &first, &position, status);
    if (*status != 0) return;
    if (position != 1) ErFacility::fatal("FS_backward", 42, "Expected to have volume 1, got volume%6d.", position);
    FsDiskRecord::Volume& v = d.volumes[0];
    int64_t from = v.dv[2], to = offsetOf(d, v, cur), reached = from;
    int32_t local = 0;
    FsDisk::writeZeros(*ident, d.currentFd, from, to, false, optimalTransfer, local, reached);
    v.record[3] = cur - 1;
    // On a full disk the new volume keeps its whole records and is shifted so that it still ends
    // at cur - 1. The headers are written once the volume reaches *toRecord.
    if ((local & FS_NOSPACE) != 0 && (local & ~FS_NOSPACE) == 0) {
      v.record[3] = first + static_cast<int32_t>((reached - from) / rs) - 1;
      fs_roundoff_(ident, status);
      int32_t fits = v.record[3] - v.record[2] + 1;
      v.record[2] = cur - fits;
      v.dv[7] = v.record[2];
      v.record[3] = cur - 1;
      if (fits <= 0) {
        i.setError(formatted("No room for records before record %d.", cur));
        *status |= FS_NOSPACE;
        return;
      }
      if (v.record[2] <= *toRecord) {
        fs_dvhwrite_(ident, status);
        fs_writemvh_(ident, status);
      }
    } else if (local != 0) {
      *status |= local;
      return;
    }
  }
}

// Writes a single zero byte at the last byte of *record, so the volume holds that record in full
// even when only part of it was written. Success, or any failure other than pure out-of-space,
// returns with local ORed into status. On out-of-space, the partial record is trimmed and
// rewritten in a new last volume. This is tried up to 8 times before FS_NOSPACE is reported.
void fs_padout_(int32_t* ident, int32_t* record, void const* buffer, int32_t* bytes, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  int32_t rs = d.recordSize();
  char const zero = 0;
  FsDiskRecord::Volume* v = d.current();
  int32_t got = 0, local = 0;
  volumeTransfer(ident, d, 5, offsetOf(d, *v, *record + 1) - 1, const_cast<char*>(&zero), 1, got, local);
  if ((local & FS_NOSPACE) == 0 || (local & ~FS_NOSPACE) != 0) {
    *status |= local;
    return;
  }
  fs_roundoff_(ident, status);
  if (*status != 0) return;
  for (int attempt = 0; attempt < 8; ++attempt) {
    int32_t position = 0;
    fs_dvcreate_(ident, record, &position, status);
    if (*status != 0) return;
    if (position != static_cast<int32_t>(d.volumes.size()))
      ErFacility::fatal("FS_padout", 42, "Did not create latest volume.");
    v = d.current();
    local = 0;
    volumeTransfer(ident, d, 5, offsetOf(d, *v, *record), const_cast<void*>(buffer), *bytes, got, local);
    if (local == 0) {
      fs_written_(ident, record, record);
      volumeTransfer(ident, d, 5, offsetOf(d, *v, *record + 1) - 1, const_cast<char*>(&zero), 1, got, local);
    }
    if (local == 0) return;
    if ((local & FS_NOSPACE) == 0 || (local & ~FS_NOSPACE) != 0) {
      *status |= local;
      return;
    }
    // No room here either: drop this volume and try another.
    std::string name = v->name;
    FS_cclose(*ident, d.currentFd, status);
    ::unlink(name.c_str());
    d.volumes.erase(d.volumes.begin() + (position - 1));
    d.currentVolume = 0;
    d.currentFd = 0;
    d.headerDirty = true;
    (void)rs;
  }
  i.setError(formatted("No room for record %d.", *record));
  *status |= FS_NOSPACE;
}

// Truncates the current volume's file to whole records after dv[2] and sets record[3] to match.
// Example: dv[2] = 512, file size 10000, record size 4096 gives 2 records, length 8704, and
// record[3] = record[2] + 1. With no whole record, record[3] becomes 0. The tracked position is
// reset to -1.
void fs_roundoff_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  FsDiskRecord::Volume* v = d.current();
  if (v == nullptr) return;
  int64_t size = 0;
  int32_t local = 0;
  FS_fdsize(d.currentFd, &size, &local);
  if (local != FS_SUCCESS) {
    *status |= local;
    return;
  }
  int64_t c = size > v->dv[2] ? (size - v->dv[2]) / d.recordSize() : 0;
  int64_t length = int64_t(v->dv[2]) + c * d.recordSize();
  int32_t unit = d.currentFd;
  fs_trunc_(ident, &unit, &length, status);
  v->position = -1;
  v->record[3] = c > 0 ? static_cast<int32_t>(v->record[2] + c - 1) : 0;
}

// Returns the request from the first slot that covers records r through last. Otherwise the slot
// at nextVictim (1-based) is refilled with up to cacheSize bytes of whole records starting at r.
// Callers must ensure the cache is not empty.
void fs_fromcache_(int32_t* ident, int32_t* record, void* buffer, int32_t* bytes, int32_t* done, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  int32_t rs = d.recordSize(), r = *record;
  int32_t last = static_cast<int32_t>(r + (int64_t(*bytes) - 1) / rs);
  for (FsDiskRecord::CacheSlot& slot : d.cache) {
    if (slot.first == 0 || slot.first > r || last > slot.last) continue;
    std::memcpy(buffer, slot.buffer.data() + (int64_t(r) - slot.first) * rs, static_cast<size_t>(*bytes));
    *done = *bytes;
    d.nextRecord = last + 1;
    return;
  }
  FsDiskRecord::CacheSlot& slot = d.cache[static_cast<size_t>(d.nextVictim - 1)];
  // Round-robin choice of slot. With 4 slots, slot 4 is followed by 4 % 4 + 1 = 1.
  d.nextVictim = d.nextVictim % static_cast<int32_t>(d.cache.size()) + 1;
  // The slot is emptied before the fill, so a failed read leaves it unused rather than stale.
  slot.first = 0;
  // Example: cacheSize 65536, record size 4096, r = 10, last record 20 gives min(20, 25) - 10 + 1
  // = 11 records, or 45056 bytes.
  int32_t records = std::min(d.header[8], r + (d.cacheSize - 1) / rs) - r + 1;
  int32_t count = records * rs, got = 0, local = 0;
  if (d.layout == 2) {
    int32_t opcode = 4;
    int64_t at = (int64_t(r) - 1) * rs;
    fs_seekio_(&opcode, ident, &i.unit, &at, slot.buffer.data(), &count, &got, &local, &d.headerPosition);
  } else {
    fs_domvi_(ident, &r, slot.buffer.data(), &count, &got, &local);
  }
  *status |= local;
  if (local != 0 || got <= 0) return;
  slot.first = r;
  slot.bytes = got;
  slot.last = r + (got - 1) / rs;
  *done = std::min(*bytes, got);
  std::memcpy(buffer, slot.buffer.data(), static_cast<size_t>(*done));
  d.nextRecord = r + (*done - 1) / rs + 1;
}

// A 64-bit value is held as two 32-bit words, with the low word in value[0] and the high word in
// value[1]. The low word is read as unsigned so it does not sign-extend. Example: low -1 and high
// 0 is 4294967295, and adding 1 gives low 0 and high 1.
void fs_64add_(int32_t* value, int32_t* n) {
  int64_t v = (int64_t(value[1]) << 32) | uint32_t(value[0]);
  v += *n;
  value[0] = static_cast<int32_t>(static_cast<uint32_t>(v));
  value[1] = static_cast<int32_t>(v >> 32);
}

// Sets the two words in the same low-then-high order used by fs_64add_.
void fs_64set_(int32_t* value, int32_t* low, int32_t* high) {
  value[0] = *low;
  value[1] = *high;
}

void fs_64split_(int32_t* value, int32_t* low, int32_t* high) {
  *low = value[0];
  *high = value[1];
}

// Compares both pairs as signed 64-bit values and copies the larger one into result. A tie copies
// a.
void fs_64max_(int32_t* result, int32_t* a, int32_t* b) {
  int64_t x = (int64_t(a[1]) << 32) | uint32_t(a[0]), y = (int64_t(b[1]) << 32) | uint32_t(b[0]);
  int32_t* larger = x >= y ? a : b;
  result[0] = larger[0];
  result[1] = larger[1];
}
}
