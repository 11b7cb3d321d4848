// Record helpers: positions, padding, end of data, write checks and partial reads.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsUtil.h"

using namespace Fs;

extern "C" {

// Builds the record number from one word, or from two words when *wide is nonzero, with record[0]
// as the low half. A value of zero leaves the position untouched and status unchanged. A negative
// value sets FS_BADRECNUM. Any other value is split back into low and high words and passed to
// fs_setinfo_ as FS_POSITION.
void fs_prec_(int32_t* ident, int32_t* record, int32_t* wide, int32_t* status) {
  // The low word goes through uint32_t so its sign bit cannot spread into the high half. For
  // example, record = {5, 1} with *wide set gives 0x100000005, which is 4294967301.
  int64_t value = *wide != 0 ? (int64_t(record[1]) << 32) | uint32_t(record[0]) : int64_t(record[0]);
  if (value == 0) return;
  if (value < 0) {
    FsIdent::of(*ident).setError(formatted("Negative record number%lld.", static_cast<long long>(value)));
    *status |= FS_BADRECNUM;
    return;
  }
  int32_t format = 9;
  int32_t list = ir_new_(&format);
  int32_t low = static_cast<int32_t>(static_cast<uint32_t>(value)), high = static_cast<int32_t>(value >> 32);
  ir_puti_(&list, &low);
  ir_puti_(&list, &high);
  int32_t about = FS_POSITION, local = 0;
  // The item list is removed whether or not the call succeeds. A failing code is ORed into status,
  // so bits the caller set earlier are kept.
  fs_setinfo_(" ", ident, &about, &list, &local, 1);
  ss_remove_(&list);
  if (local != FS_SUCCESS) *status |= local;
}

// Zeroes the bytes after *bytes up to the next multiple of 4. For 10 bytes it clears bytes 10 and
// 11, so the buffer must have room for them. Lengths that are zero, negative or already aligned
// write nothing.
void fs_pad_(void* buffer, int32_t* bytes) {
  if (*bytes <= 0 || *bytes % 4 == 0) return;
  std::memset(static_cast<char*>(buffer) + *bytes, 0, static_cast<size_t>(4 - *bytes % 4));
}

void fs_fixnread_(int32_t* ident, int32_t* count, int32_t* status) {
  // Only with failMode -1 does an end-of-volume bit become the count -3. The bit is then cleared
  // so the caller sees no error; every other case is left unchanged.
  if (FsIdent::of(*ident).failMode == -1 && (*status & FS_ENDVOLUME) != 0) {
    *count = -3;
    *status &= ~FS_ENDVOLUME;
  }
}

// A record number of 0 means the next sequential record. The limit check applies only when
// header[5] is -1, and header[6] then holds the last allowed record.
void fs_wrc_(int32_t* ident, int32_t* record, int32_t* recordOut, int32_t* bytes, int32_t* done, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  *recordOut = *record != 0 ? *record : d.nextRecord;
  d.afterEnd = 0;
  if (d.header[5] != -1) return;
  int32_t limit = d.header[6];
  // This is the last record the write touches. For example, with a record size of 512, recordOut
  // 10 and 1024 bytes: 10 + 1023/512 = 11, which fails against a limit of 10.
  int64_t last = int64_t(*recordOut) + (int64_t(*bytes) - 1) / d.recordSize();
  if (last <= limit) return;
  // An explicit record past the limit is an error. A sequential write instead sets done to -1, and
  // with failMode 0 it also reports end of volume.
  if (*record != 0) {
    i.setError(formatted("Trying to write record%12d, beyond limit of%12d records.", *recordOut, limit));
    *status |= FS_BADRECNUM;
  } else {
    *done = -1;
    if (i.failMode == 0) *status |= FS_ENDVOLUME;
  }
  // In both cases the file is marked as past its end, and the next sequential record is set just
  // beyond the limit.
  d.afterEnd = 1;
  d.nextRecord = limit + 1;
}

// Copies the slice [offset, offset+bytes) of each record from first to last into buffer, back to
// back. It goes through d.partial, a cache of whole records partialFirst..partialLast, where
// partialFirst 0 means nothing is held.
void fs_partialrd_(int32_t* ident, int32_t* offset, int32_t* bytes, int32_t* first, int32_t* last, void* buffer,
                   int32_t* done, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  int32_t length = d.recordSize();
  // The status on entry is kept so that the buffer-size error is raised only when none of the
  // checks before it added a bit.
  int32_t entry = *status;
  if (*offset < 0 || *offset >= length) {
    i.setError(formatted("offset%12d must be within record size%12d.", *offset, length));
    *status |= FS_BADPARAM;
  }
  if (*bytes < 0) {
    i.setError(formatted("NBytes must be >0%d.", *bytes));
    *status |= FS_BADRECNUM;
  }
  if (int64_t(*offset) + *bytes > length) {
    i.setError(formatted("offset+nbytes%12lld must be within record size%12d.",
                         static_cast<long long>(*offset) + *bytes, length));
    *status |= FS_BADRECNUM;
  }
  if (*offset % 4 != 0) {
    i.setError(formatted("Offset%12d must be a multiple of 4.", *offset));
    *status |= FS_BADPARAM;
  }
  if (*bytes % 4 != 0) {
    i.setError(formatted("NBytes%12d must be a multiple of 4.", *bytes));
    *status |= FS_BADPARAM;
  }
  // The number of whole records the buffer holds. For example, 250000 words is 1000000 bytes,
  // which holds 244 records of 4096 bytes.
  int64_t perBuffer = length > 0 ? int64_t(d.partialWords) * 4 / length : 0;
  if (perBuffer < 1 && *status == entry) {
    // A buffer that holds no whole record cannot serve a partial read.
    i.setError(formatted("Partial-read buffer of%12d words holds no record of%12d bytes.", d.partialWords, length));
    *status |= FS_BADPARAM;
  }
  // Any status bit stops the read, including bits the caller set before the call.
  if (*status != 0) return;
  // The cache is allocated once, at first use, in 32-bit words rounded up. Its size stays fixed
  // while it is non-empty.
  if (d.partial.empty()) {
    d.partialRecords = static_cast<int32_t>(perBuffer);
    d.partial.assign(static_cast<size_t>((perBuffer * length + 3) / 4), 0);
    d.partialFirst = d.partialLast = 0;
  }
  char* out = static_cast<char*>(buffer);
  char const* held = reinterpret_cast<char const*>(d.partial.data());
  // Record r sits (r - heldFirst) whole records into the held data.
  auto copySlices = [&](int32_t from, int32_t to, int32_t heldFirst) {
    for (int32_t r = from; r <= to; ++r) {
      std::memcpy(out, held + (int64_t(r) - heldFirst) * length + *offset, static_cast<size_t>(*bytes));
      out += *bytes;
    }
  };
  // On a hit the whole range is already held. done is assigned here rather than added to.
  if (d.partialFirst != 0 && *first >= d.partialFirst && *last <= d.partialLast) {
    copySlices(*first, *last, d.partialFirst);
    *done = *bytes * (*last - *first + 1);
    return;
  }
  // On a miss the records are read in chunks of up to partialRecords. Each chunk replaces the
  // cache, and done grows from its value on entry.
  for (int32_t k = *first; k <= *last; k += d.partialRecords) {
    int32_t to = static_cast<int32_t>(std::min<int64_t>(int64_t(k) + d.partialRecords - 1, *last));
    int32_t count = (to - k + 1) * length, got = 0, sync = FS_SYNC, local = 0, record = k;
    fs_read_(ident, &record, d.partial.data(), &count, &got, &sync, &local);
    // A failed read leaves the cache marked empty and replaces status. Slices copied from earlier
    // chunks stay in the buffer.
    if (local != FS_SUCCESS) {
      d.partialFirst = d.partialLast = 0;
      *status = local;
      return;
    }
    d.partialFirst = k;
    d.partialLast = to;
    copySlices(k, to, k);
    *done += *bytes * (to - k + 1);
  }
}
}
