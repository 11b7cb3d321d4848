// The multi-volume disk-file format: MV header, volume records, DV headers.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/UtBits.h"
#include "baselib/fs/FsAreas.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDescriptor.h"
#include "baselib/fs/FsDirectory.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsUtil.h"

using namespace Fs;

namespace {

constexpr int32_t mvMagic = static_cast<int32_t>(0x80000002u);
// The MV magic with its bytes reversed, as a reader of the other byte order sees it.
constexpr int32_t mvSwapped = 0x02000080;
constexpr int32_t dvMagic = static_cast<int32_t>(0x80000001u);

void swapWords(int32_t* image, int32_t first, int32_t last) {
  // The word range is inclusive: 0 to 11 swaps 12 words.
  int32_t n = last - first + 1;
  ut_byteswapi_(image + first, &n);
}

// The numeric words of each image that a reader of the other byte order reverses.
void swapHeader(int32_t* h) {
  // Words 0–11 are the numeric fields (bytes 0–47) and 44–63 the fill. The file name in words
  // 12–43 is text and stays as it is.
  swapWords(h, 0, 11);
  swapWords(h, 44, 63);
}
void swapVolumeRecord(int32_t* r) {
  // The volume name in words 5–36 (bytes 20–147) is left out of the swap.
  swapWords(r, 0, 4);
  swapWords(r, 37, 63);
}
void swapDvHeader(int32_t* h) {
  // The header file name in words 11–42 (bytes 44–171) is left out of the swap.
  swapWords(h, 0, 10);
  swapWords(h, 43, 63);
}

}  // namespace

namespace FsDisk {

std::string volumeOwnerProblem(FsDiskRecord const& d, FsDiskRecord::Volume const& v, int32_t const* dv) {
  // The header length of the format: the larger of FS_SZHEAD and 256,
  // rounded up to a multiple of the optimal transfer size.
  if (dv[2] <= 0 || dv[2] % optimalTransfer != 0)
    return formatted("Bad header length %d (DV)", static_cast<int>(dv[2]));
  // Both names are compared after trailing blanks and NULs are trimmed, so a difference in padding
  // does not count as another owner.
  std::string owner = textOf(dv, 44), file = textOf(d.header, 48);
  if (owner != file || dv[9] != v.record[0])
    return formatted("%s is not volume %d of %s", v.name.c_str(), static_cast<int>(v.record[0]), file.c_str());
  return "";
}

// The volume's file is read directly with pread, so the ident's descriptor and position stay
// untouched. A volume is swapped when the MV header was, and a version-1 header is converted
// before the owner check, since only version 2 holds the volume number in word 9.
std::string foreignVolume(FsDiskRecord const& d, FsDiskRecord::Volume const& v) {
  int fd = ::open(v.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return formatted("%s cannot be read to check it: %s", v.name.c_str(), std::strerror(errno));
  int32_t dv[64] = {};
  ssize_t got = ::pread(fd, dv, sizeof dv, 0);
  ::close(fd);
  if (got != static_cast<ssize_t>(sizeof dv)) return v.name + " has no volume header";
  if (d.byteSwapped) swapDvHeader(dv);
  if (dv[0] != dvMagic) return v.name + " has no volume header";
  if (dv[1] == 1) {
    int32_t number = v.record[0];
    fs_dv1to2_(dv, &number);
  } else if (dv[1] != 2) {
    return v.name + " has a volume header of an unknown version";
  }
  return volumeOwnerProblem(d, v, dv);
}

std::string textOf(int32_t const* image, int32_t offset) {
  char field[128];
  std::memcpy(field, reinterpret_cast<char const*>(image) + offset, sizeof field);
  int32_t n = sizeof field;
  while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0')) --n;
  return std::string(field, static_cast<size_t>(n));
}

void putText(int32_t* image, int32_t offset, std::string const& value) {
  char field[128];
  std::memset(field, ' ', sizeof field);
  // Texts longer than 128 bytes are cut; no terminator is written.
  std::memcpy(field, value.data(), std::min(value.size(), sizeof field));
  std::memcpy(reinterpret_cast<char*>(image) + offset, field, sizeof field);
}

}  // namespace FsDisk

extern "C" {

// Reads the 256-byte MV header at offset 0 and then every volume record after it. The file size
// from FS_fstat limits how much is read. A swapped magic sets byteSwapped, which the volume
// records here and the DV headers in fs_dvhread_ also follow.
void fs_readmvh_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  int32_t array[11];
  int32_t local = 0;
  FS_fstat(*ident, array, &local);
  if (local != FS_SUCCESS) {
    *status |= local;
    return;
  }
  // The low word is widened as unsigned so that it does not sign-extend. For example, low −1 and
  // high 1 give 0x1FFFFFFFF.
  int64_t size = static_cast<int64_t>(static_cast<uint32_t>(array[6])) | (static_cast<int64_t>(array[10]) << 32);
  std::memset(d.header, 0, sizeof d.header);
  int32_t opcode = 4, count = 256, done = 0;
  int64_t at = 0;
  local = 0;
  fs_seekio_(&opcode, ident, &i.unit, &at, d.header, &count, &done, &local, &d.headerPosition);
  if (local != 0) {
    *status |= local;
    return;
  }
  if (d.header[0] == mvSwapped) {
    swapHeader(d.header);
    // A swapped file may only be read; opening it for writing fails the call.
    if (!i.readOnly)
      ErFacility::failCall("FS_readmvh", 44, "File is byte swapped, can only open these readonly at present.");
    d.byteSwapped = true;
  } else if (d.header[0] != mvMagic) {
    i.setError("FS_readmvh: Bad magic number.(MV) This file is corrupted!!!");
    *status |= FS_ERROR;
    return;
  }
  if (d.header[1] == 1) {
    fs_mv1to2_(d.header);
  } else if (d.header[1] != 2) {
    i.setError("FS_readmvh: Bad version number.(MV)");
    *status |= FS_ERROR;
    return;
  }
  // The header and each volume record take at least the 256 bytes the format
  // defines; shorter ones would make the reader take the header's own words,
  // or one volume entry for every few bytes of the file, as volume records.
  int32_t headerLength = d.header[2], recordLength = d.header[11];
  // Word 3 (record size) and word 9 (records per volume) must be positive, as well as the lengths.
  if (headerLength < 256 || recordLength < 256 || d.header[3] <= 0 || d.header[9] <= 0) {
    i.setError("FS_readmvh: Bad header lengths.(MV) This file is corrupted!!!");
    *status |= FS_ERROR;
    return;
  }
  d.nextRecord = d.header[7];
  // The volume records follow the header, one every recordLength bytes; the
  // last may be cut short. Only what the file holds is read.
  int64_t const available = size > headerLength ? size - headerLength : 0;
  // Rounds up to whole records. For example, a file of 856 bytes with header length 256 and record
  // length 256 leaves 600 bytes, which gives (600 + 255) / 256 = 3 records; the last one is 88
  // bytes and is zero-padded.
  int64_t records = (available + recordLength - 1) / recordLength;
  d.volumes.clear();
  d.highestVolume = 0;
  if (records > 0) {
    // At most 1 GiB of volume records is accepted, which bounds the allocation below.
    if (available > int64_t(1) << 30) {
      i.setError("FS_readmvh: Too many volume records.(MV) This file is corrupted!!!");
      *status |= FS_ERROR;
      return;
    }
    std::vector<int32_t> words(static_cast<size_t>((available + 3) / 4), 0);
    int32_t want = static_cast<int32_t>(available);
    at = headerLength;
    local = 0;
    fs_seekio_(&opcode, ident, &i.unit, &at, words.data(), &want, &done, &local, &d.headerPosition);
    if (local != 0) {
      *status |= local;
      return;
    }
    char const* base = reinterpret_cast<char const*>(words.data());
    for (int64_t n = 0; n < records; ++n) {
      FsDiskRecord::Volume v;
      int64_t const offset = n * recordLength;
      std::memset(v.record, 0, sizeof v.record);
      // Bytes of a record beyond its first 256 are ignored.
      std::memcpy(v.record, base + offset,
                  static_cast<size_t>(std::min<int64_t>({recordLength, 256, available - offset})));
      if (d.byteSwapped) swapVolumeRecord(v.record);
      if (v.record[1] == 1) {
        fs_vr1to2_(v.record);
      } else if (v.record[1] != 2) {
        i.setError("Bad version number. (VR)");
        *status |= FS_ERROR;
        return;
      }
      v.name = FsDisk::textOf(v.record, 20);
      // highestVolume is the largest volume number seen, which may differ from the number of
      // records.
      d.highestVolume = std::max(d.highestVolume, v.record[0]);
      d.volumes.push_back(v);
    }
  }
  // The count read is kept so that fs_mvwrite_ can tell when fewer records remain and truncate.
  d.recordsInHeader = static_cast<int32_t>(records);
  d.headerTime = array[8];
}

void fs_writemvh_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  if ((i.option & FS_READONLY) != 0 || i.readOnly) return;
  // The header is written only when the lowest or highest record written (words 7 and 8) differ
  // from the last values written, or when headerDirty is set.
  if (d.header[7] == d.writtenLowest && d.header[8] == d.writtenHighest && !d.headerDirty) return;
  int32_t local = 0;
  fs_mvwrite_(ident, &local);
  *status |= local;
  if (local != 0) return;
  int32_t array[11];
  FS_fstat(*ident, array, &local);
  if (local != FS_SUCCESS) {
    *status |= local;
    return;
  }
  // Word 8 of the status is the modification time, which is remembered after the write.
  d.headerTime = array[8];
  d.writtenLowest = d.header[7];
  d.writtenHighest = d.header[8];
  d.headerDirty = false;
}

int32_t FS_writemvh(int32_t ident, int32_t* status) {
  fs_writemvh_(&ident, status);
  return *status;
}

void fs_mvwrite_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  int32_t count = static_cast<int32_t>(d.volumes.size());
  // With fewer volumes than the file holds, the file is truncated to 0. Otherwise the stale
  // trailing records would be read back as volumes by fs_readmvh_.
  if (count < d.recordsInHeader) {
    if (::ftruncate(i.unit, 0) != 0) {
      i.setError(formatted("FS_truc: Error %d from ftruncate().", errno));
      *status |= FS_OSHIT;
      return;
    }
    d.headerPosition = -1;
  }
  d.recordsInHeader = count;
  int32_t headerLength = d.header[2], recordLength = d.header[11];
  // The header is followed by one record every recordLength bytes, with zero gaps. For example,
  // header 512 and record length 256 with 2 volumes give 1024 bytes, with records at 512 and 768.
  int64_t bytes = static_cast<int64_t>(headerLength) + static_cast<int64_t>(count) * recordLength;
  std::vector<char> buffer(static_cast<size_t>(bytes), '\0');
  std::memcpy(buffer.data(), d.header, static_cast<size_t>(std::min(headerLength, 256)));
  for (int32_t n = 0; n < count; ++n)
    std::memcpy(buffer.data() + headerLength + int64_t(n) * recordLength, d.volumes[static_cast<size_t>(n)].record,
                static_cast<size_t>(std::min(recordLength, 256)));
  // On FS_NOSPACE the areas are asked for room and the write is repeated. Any other outcome,
  // success included, ends the loop, and so does a failed request for space.
  for (;;) {
    int32_t local = 0, opcode = 5, want = static_cast<int32_t>(bytes), done = 0;
    int64_t at = 0;
    fs_seekio_(&opcode, ident, &i.unit, &at, buffer.data(), &want, &done, &local, &d.headerPosition);
    if ((local & FS_NOSPACE) == 0) {
      *status |= local;
      return;
    }
    int32_t asked = FsAreas::askSpaceFor(i.name, bytes);
    if (asked != FS_SUCCESS) {
      *status |= asked;
      return;
    }
  }
}

// Reads the current volume's DV header, then checks magic, version and owner. The last record is
// then recomputed from the volume's real size and does not rely on word 8.
void fs_dvhread_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  FsDiskRecord::Volume* v = d.current();
  if (v == nullptr) return;
  std::memset(v->dv, 0, sizeof v->dv);
  int32_t local = 0, opcode = 4, count = 256, done = 0;
  int64_t at = 0;
  fs_seekio_(&opcode, ident, &d.currentFd, &at, v->dv, &count, &done, &local, &v->position);
  if (local != 0) {
    *status |= local;
    return;
  }
  if (d.byteSwapped) swapDvHeader(v->dv);
  if (v->dv[0] != dvMagic) {
    i.setError(formatted("FS_dvhread: Bad magic number (DV),This File is corrupted!! vol=%6d %s", d.currentVolume,
                         v->name.c_str()));
    *status |= FS_ERROR;
    return;
  }
  if (v->dv[1] == 1) {
    fs_dv1to2_(v->dv, &v->record[0]);
  } else if (v->dv[1] != 2) {
    i.setError("FS_dvhread: Bad version number.(DV) " + v->name);
    *status |= FS_ERROR;
    return;
  }
  std::string problem = FsDisk::volumeOwnerProblem(d, *v, v->dv);
  if (!problem.empty()) {
    i.setError(formatted("FS_dvhread: %s,This File is corrupted!! vol=%6d", problem.c_str(), d.currentVolume));
    *status |= FS_ERROR;
    return;
  }
  v->hasDv = true;
  int64_t size = 0;
  FS_fdsize(d.currentFd, &size, &local);
  if (local != FS_SUCCESS) {
    *status |= local;
    return;
  }
  // For example, header length 4096, record size 400 and a file of 4096 + 1200 bytes give 3
  // records; with first record 101 the last is 103. An empty volume gives 0.
  int64_t present = size > v->dv[2] && d.recordSize() > 0 ? (size - v->dv[2]) / d.recordSize() : 0;
  int32_t last = present > 0 ? static_cast<int32_t>(v->dv[7] + present - 1) : 0;
  if (v->dv[8] != last) v->dv[8] = last;
  // Past the first volume, the first record and the lowest record must agree. A mismatch sets
  // FS_OSHIT, but the header stays loaded.
  if (d.currentVolume > 1 && v->record[2] != v->record[4]) {
    i.setError(formatted("FS_dvhread: Volume:%4d Frec:%12d Frecres:%12d", d.currentVolume, v->record[2], v->record[4]));
    *status |= FS_OSHIT;
  }
}

void fs_dvhwrite_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  if ((i.option & FS_READONLY) != 0 || i.readOnly) return;
  FsDiskRecord::Volume* v = d.current();
  if (v == nullptr) {
    std::string message = formatted("Could not get volume%12d struct id. #vols=%9d", d.currentVolume,
                                    static_cast<int32_t>(d.volumes.size()));
    ErFacility::error("FS_dvhwrite", 42, "%s", message.c_str());
    i.setError(message);
    *status |= FS_OSHIT;
    return;
  }
  // The volume record's last (word 3) and lowest (word 4) record are copied into the DV header
  // before it is written.
  v->dv[8] = v->record[3];
  v->dv[10] = v->record[4];
  int32_t opcode = 5, count = 256, done = 0;
  int64_t at = 0;
  fs_seekio_(&opcode, ident, &d.currentFd, &at, v->dv, &count, &done, status, &v->position);
}

void fs_mv1to2_(int32_t* header) {
  // Words 6–62 move up one place to make room, and the last word is dropped. Word 6 (fixed size)
  // then takes the old word 6 only when word 5 (no-extend) is −1, and is 0 otherwise.
  std::memmove(header + 7, header + 6, 57 * sizeof(int32_t));
  header[6] = header[5] == -1 ? header[7] : 0;
  header[1] = 2;
}

void fs_vr1to2_(int32_t* record) {
  // Word 4 is opened up for the lowest record, which starts equal to the first record. The volume
  // number becomes the name's last five characters when they are all digits, for example "…00007"
  // gives 7; otherwise it is kept.
  std::memmove(record + 5, record + 4, 59 * sizeof(int32_t));
  record[4] = record[2];
  std::string name = FsDisk::textOf(record, 20);
  if (name.size() >= 5) {
    std::string digits = name.substr(name.size() - 5);
    if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      record[0] = std::stoi(digits);
  }
  record[1] = 2;
}

void fs_dv1to2_(int32_t* header, int32_t* volumeNumber) {
  // Old words 8 and 9 are saved before the shift. Old word 8 becomes both the first record (7) and
  // the lowest record (10), old word 9 becomes the last record (8), and word 9 takes the caller's
  // volume number.
  int32_t old8 = header[8], old9 = header[9];
  std::memmove(header + 10, header + 9, 54 * sizeof(int32_t));
  header[7] = old8;
  header[10] = old8;
  header[8] = old9;
  header[9] = *volumeNumber;
  if (header[5] != -1) header[6] = 0;
  header[1] = 2;
}

int32_t fs_rpv_(int32_t* recordSize) {
  FsRoot& root = FsRoot::get();
  // For example, a volume size of 2,000,000,000 with 400-byte records gives 5,000,000. A record
  // size of 0 or less gives 0, which fails the call, and the result is capped at INT32_MAX.
  int64_t records = *recordSize > 0 ? root.dvSize / *recordSize : 0;
  if (records < 1)
    ErFacility::failCall("FS_rpv", 50, "Record size (%12d) larger that volume size (%12lld).", *recordSize,
                         static_cast<long long>(root.dvSize));
  return static_cast<int32_t>(std::min<int64_t>(records, INT32_MAX));
}
}
