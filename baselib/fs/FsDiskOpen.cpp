// Opening, creating and closing disk files and their data volumes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/fs/FsAreas.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDescriptor.h"
#include "baselib/fs/FsDirectory.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsLock.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsUtil.h"

using namespace Fs;

namespace {

// Every option bit fs_opend_ understands. A bit outside this mask makes the open FS_BADPARAM.
constexpr int32_t accepted = FS_DISK | FS_CREATE | FS_DELETE | FS_STATUS | FS_READONLY | FS_SYNC | FS_ASYNC |
                             FS_LOCK | FS_NOEXTEND | FS_NOHEADER | FS_DATA | FS_SPOOL | FS_SCR | FS_ZERO | FS_CACHE |
                             FS_BYPASS;

// The DV header length: the larger of FS_SZHEAD and 256, rounded up to the optimal transfer size.
int32_t dvHeaderLength() {
  // Rounds up to a whole number of transfers, so any wanted size up to one transfer gives exactly
  // one transfer. For example, 256 with a 65536-byte transfer gives 65536, and 300 with a 256-byte
  // transfer gives 512.
  int32_t wanted = std::max(FsRoot::get().minHeaderSize, 256);
  return (wanted + optimalTransfer - 1) / optimalTransfer * optimalTransfer;
}

// Closes the descriptors of a disk file that failed to open.
void closeVolumes(FsDiskRecord& d) {
  // Descriptor 0 stands for none here, so only positive descriptors are closed.
  if (d.currentFd > 0) ::close(d.currentFd);
  d.currentFd = 0;
  d.currentVolume = 0;
  // Kept entries with position 0 are free slots left by fs_dvall_ and hold no open descriptor.
  for (FsDiskRecord::Kept& k : d.kept)
    if (k.position != 0 && k.fd >= 0) ::close(k.fd);
  d.kept.clear();
}

}  // namespace

namespace FsDiskOpen {
// Uses find, so an unknown ident, or one without a disk record, is passed over.
void closeVolumesOf(int32_t ident) {
  if (FsIdent* i = FsIdent::find(ident))
    if (FsDiskRecord* d = i->disk()) closeVolumes(*d);
}
}  // namespace FsDiskOpen

extern "C" {

// Opens or creates a disk file on an ident the caller prepared. Options are checked first, and
// every refusal returns before the disk is touched. When creating, any old file of that name is
// removed. A new ident then gets a disk record, and the file is handled by fs_nhopen_ (no header),
// fs_openmv_ (existing header file) or fs_makemv_ (new header file). The open count grows only on
// success.
void fs_opend_(int32_t* option, char const* name, int32_t* recordSize, int32_t* fileSize, int32_t* prepared,
               int32_t* status, int32_t* ident, int32_t nameLength) {
  FsRoot& root = FsRoot::get();
  std::string file = FixedText::trimmed(name, nameLength);
  if (root.openDisk >= root.maxDisk) {
    root.errorText = "Too many disk files open.";
    *status |= FS_OSHIT;
    return;
  }
  int32_t opt = *option;
  bool noExtend = false, zero = false, bypass = false, lock = false;
  int32_t areaBits = 0;
  // Flags are read only from a valid option word. With unknown bits, the checks below still run
  // and add their own bits.
  if ((opt & ~accepted) != 0) {
    *status |= FS_BADPARAM;
  } else {
    noExtend = (opt & FS_NOEXTEND) != 0;
    areaBits = opt & (FS_DATA | FS_SPOOL | FS_SCR);
    zero = (opt & FS_ZERO) != 0;
    bypass = (opt & FS_BYPASS) != 0;
    lock = (opt & FS_LOCK) != 0;
  }
  bool sync = (opt & FS_SYNC) != 0, async = (opt & FS_ASYNC) != 0;
  if (async && !sync) ErFacility::failCall("FS_opend", 44, "Need code for async disk files.");
  if (async && sync) {
    root.errorText = "Bad flags, use either FS_SYNC or FS_ASYNC.";
    *status |= FS_BADPARAM;
  }
  // A file that may not grow needs a size to be fixed at.
  if (noExtend && *fileSize == 0) {
    root.errorText = "FS_NOEXTEND but no fsize = 0.";
    *status |= FS_BADPARAM;
  }
  if ((opt & FS_NOHEADER) != 0 && (opt & FS_ZERO) != 0) *status |= FS_BADPARAM;
  // Caching is allowed only for read-only, synchronous opens.
  if ((opt & FS_CACHE) != 0 && ((opt & FS_READONLY) == 0 || async)) *status |= FS_BADPARAM;

  FsIdent& p = FsIdent::of(*prepared);
  bool noHeader = (opt & FS_NOHEADER) != 0;
  // Mode 1 creates, 2 opens read-only and 4 opens for update, as the prepared ident decides.
  int32_t mode = p.create ? 1 : (p.readOnly ? 2 : 4);
  if (*status != 0) return;
  // A name the header cannot hold is refused before an old file of that
  // name is replaced, so the refusal never costs the old file.
  if (!noHeader && p.create && file.size() > 128) {
    root.errorText = "File name longer than 128 characters: " + file;
    *status |= FS_BADNAME;
    return;
  }
  if (p.create) {
    int32_t scope = noHeader ? 1 : 2, ignored = 0;
    // Scope 2 removes an old header file together with its volumes, and scope 1 removes only the
    // named file. A failed removal is not reported here.
    if (pathExists(file)) fs_rm_(&scope, file.data(), &ignored, static_cast<int32_t>(file.size()));
  }
  int fd = FsDescriptor::open(*prepared, file, mode, *status);
  if (*status != 0) return;

  std::unique_ptr<FsDiskRecord> record(new FsDiskRecord);
  FsDiskRecord& d = *record;
  // Volumes are later opened with access mode 2 for read-only files and 4 otherwise. New volumes
  // are opened with mode 1 in fs_dvcreate_.
  d.transferMode = FS_SYNC;
  d.accessMode = mode == 2 ? 2 : 4;
  d.nextRecord = 1;
  d.layout = 1;
  d.zeroFill = zero;
  d.cacheCount = root.cacheCount;
  d.partialWords = root.partialBufferWords;
  *ident = fs_newid_(*prepared, tableDisk, std::move(record));
  FsIdent& i = FsIdent::of(*ident);
  i.unit = fd;
  i.name = file;
  i.option = opt;
  i.bypass = bypass;

  int32_t area = 0;
  if (noHeader) {
    // Flags are passed as -1 for true and 0 for false.
    int32_t noExt = noExtend ? -1 : 0, lk = lock ? -1 : 0;
    fs_nhopen_(ident, recordSize, fileSize, &noExt, &lk, &areaBits, status);
    if (*status == 0) ++root.openDisk;
    return;
  }
  // Only a new file picks an area. Nearline files take the nearline area. Others need exactly one
  // of FS_DATA, FS_SPOOL or FS_SCR, defaulting to FS_SCR for scratch files and FS_DATA otherwise,
  // and a scratch file must use FS_SCR. An existing file may not name an area.
  if (i.create) {
    if (i.nearline) {
      area = areaNearline;
    } else {
      int32_t areas = areaBits == 0 ? (i.scratch ? FS_SCR : FS_DATA) : areaBits;
      bool single = areas == FS_DATA || areas == FS_SPOOL || areas == FS_SCR;
      if (!single || (i.scratch && areas != FS_SCR)) *status |= FS_BADPARAM;
      area = areas == FS_DATA ? areaData : areas == FS_SPOOL ? areaSpool : areaScratch;
    }
    // A record size of 0 takes the chosen area's block size.
    if (*recordSize == 0 && *status == 0) fs_blksize_(&area, " ", status, recordSize, 1);
  } else if (areaBits != 0) {
    *status |= FS_BADPARAM;
  }
  if (*status != 0) return;

  // Whether volume descriptors are kept open after use comes from the root setting.
  d.keepVolumes = root.keepOpen;
  if (!i.create) {
    fs_openmv_(ident, file.data(), status, static_cast<int32_t>(file.size()));
    // An existing file returns its record size from header word 3, whatever the caller passed.
    if (*status == 0) *recordSize = d.header[3];
  } else {
    int32_t noExt = noExtend ? -1 : 0, lk = lock ? -1 : 0;
    fs_makemv_(ident, &noExt, fileSize, recordSize, &lk, &area, status);
  }
  if (*status != 0) {
    // Volume descriptors opened so far are closed. The ident itself remains.
    closeVolumes(d);
    return;
  }
  int32_t rs = d.recordSize();
  // The cache holds whole records below the root's cache size: 401 with 100-byte records gives
  // 400, while exactly 400 gives 300.
  d.cacheSize = rs > 0 ? rs * ((root.cacheSize - 1) / rs) : 0;
  if (lock) {
    // Locking works only on a file created with a lock (header word 4 is -1). Otherwise the status
    // is set to FS_NOTLOCK.
    if (d.header[4] == -1)
      FS_alock(*ident, opt & FS_READONLY, status);
    else
      *status = FS_NOTLOCK;
  }
  fs_makecache_(ident);
  if (*status == 0) ++root.openDisk;
}

// Sets up a file without a header by filling the header words a header file would carry: record
// size in word 3, first record 1 in word 7, highest record in word 8, header length 0 in word 2
// and the lock flag in word 4. An existing file's highest record is its byte size rounded up to
// whole records, so 250 bytes of 100-byte records give 3 and an empty file gives 0.
void fs_nhopen_(int32_t* ident, int32_t* recordSize, int32_t* fileSize, int32_t* noExtend, int32_t* lock,
                int32_t* area, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  d.header[3] = *recordSize;
  d.header[7] = 1;
  d.header[8] = 0;
  d.header[2] = 0;
  d.header[4] = *lock != 0 ? -1 : 0;
  if (*area != 0) {
    i.setError("Cannot specify FS_SCR,FS_SPOOL or FS_DATA.");
    *status |= FS_BADPARAM;
  }
  if (*recordSize == 0) {
    i.setError("Record size cannot be 0.");
    *status |= FS_BADPARAM;
  }
  if (*status != 0) return;
  // Layout 2 is set only after the parameters pass. After a refusal, the record keeps the layout
  // fs_opend_ gave it.
  d.layout = 2;
  if (!i.create) {
    int64_t size = 0;
    int32_t local = 0;
    FS_fdsize(i.unit, &size, &local);
    if (local != FS_SUCCESS)
      *status |= local;
    else
      d.header[8] = static_cast<int32_t>((size + *recordSize - 1) / *recordSize);
  } else {
    if (*noExtend != 0) {
      // Words 5 and 6 hold the no-extend flag and the record limit, as they do in a header file.
      d.header[5] = -1;
      d.header[6] = *fileSize;
    }
    if (*fileSize != 0) {
      d.header[8] = *fileSize;
      // The byte count is computed in 64 bits: 30000000 records of 100 bytes are 3000000000 bytes,
      // beyond a 32-bit int.
      int64_t from = 0, to = int64_t(*fileSize) * *recordSize;
      int32_t zero = d.zeroFill ? FS_ZERO : 0;
      fs_zeroex_(ident, &from, &to, &zero, status);
    }
  }
  if (*lock != 0 && *status == 0) FS_alock(*ident, i.option & FS_READONLY, status);
}

// Reads the multi-volume header, checks that it belongs to the name it was opened by, then checks
// that each volume file exists. Each missing volume adds FS_NOTFOUND | FS_ERROR and an error text.
// A failure in the first two steps returns at once.
void fs_openmv_(int32_t* ident, char const* name, int32_t* status, int32_t nameLength) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  int32_t local = 0;
  fs_readmvh_(ident, &local);
  if (local == 0) fs_mvcorrect_(ident, name, &local, nameLength);
  *status |= local;
  if (local != 0) return;
  for (size_t n = d.volumes.size(); n-- > 0;) {
    if (pathExists(d.volumes[n].name)) continue;
    *status |= FS_NOTFOUND | FS_ERROR;
    i.setError("Volume not found:" + d.volumes[n].name);
  }
}

// Checks that the name a header file was opened by matches the name stored at byte 48 of its
// header. Equal names pass, as do names containing "-DEL". Otherwise both names go to FS_stat, and
// the check passes when the first two result words agree, which lets a link to the same file
// through.
void fs_mvcorrect_(int32_t* ident, char const* name, int32_t* status, int32_t nameLength) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  std::string opened = FixedText::trimmed(name, nameLength);
  std::string inside = FsDisk::textOf(d.header, 48);
  if (opened == inside) return;
  if (opened.find("-DEL") != std::string::npos) return;
  int32_t mine[11], theirs[11], local = 0;
  FS_stat(opened.c_str(), mine, &local);
  if (local != FS_SUCCESS) {
    i.setError("Could not get FS_stat() for named file." + opened);
    *status |= FS_OSHIT;
    return;
  }
  FS_stat(inside.c_str(), theirs, &local);
  if (local == FS_SUCCESS && mine[0] == theirs[0] && mine[1] == theirs[1]) return;
  // FS_SUCCESS here means the stored name is another file, and FS_NOTFOUND means it is gone; both
  // are reported as a wrong rename. Any other failure reports that the stored name could not be
  // checked.
  if (local == FS_SUCCESS || local == FS_NOTFOUND) {
    i.setError(opened + ": File has been renamed incorrectly from " + inside);
    *status |= FS_OSHIT;
    return;
  }
  i.setError("Could not get FS_stat() for internal filename." + inside);
  *status |= FS_OSHIT;
}

// Builds a new file's header in memory and writes it. A non-zero size first creates the volume for
// record 1 and then extends forward to the size, so a size of 3 leaves first record 1 in word 7
// and highest record 3 in word 8.
void fs_makemv_(int32_t* ident, int32_t* noExtend, int32_t* fileSize, int32_t* recordSize, int32_t* lock,
                int32_t* area, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  // Words not set below stay 0, including the first and highest records of a file created with no
  // size.
  std::fill(std::begin(d.header), std::end(d.header), 0);
  d.header[0] = static_cast<int32_t>(0x80000002u);
  d.header[1] = 2;
  d.header[2] = 256;
  d.header[3] = *recordSize;
  d.header[4] = *lock != 0 ? -1 : 0;
  d.header[5] = *noExtend != 0 ? -1 : 0;
  d.header[6] = *noExtend != 0 ? *fileSize : 0;
  d.header[9] = fs_rpv_(recordSize);
  d.header[10] = *area;
  d.header[11] = 256;
  FsDisk::putText(d.header, 48, i.name);
  d.header[44] = d.zeroFill ? -1 : 0;
  d.headerPosition = 0;
  if (*fileSize != 0) {
    int32_t one = 1, bytes = *recordSize;
    fs_firstvol_(ident, &one, &bytes, status);
    if (*status != 0) return;
    fs_written_(ident, &one, &one);
    fs_forward_(ident, fileSize, status);
    if (*status != 0) return;
    fs_written_(ident, &one, fileSize);
  }
  d.headerDirty = true;
  fs_writemvh_(ident, status);
}

// Gives the file cacheCount slots, each a buffer of cacheSize rounded up to a multiple of 4 (402
// becomes 404). This happens only when caching is on, the file was opened with FS_CACHE and the
// cache size is positive; a negative count gives no slots.
void fs_makecache_(int32_t* ident) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  if (!FsRoot::get().caching || (i.option & FS_CACHE) == 0 || d.cacheSize <= 0) return;
  d.cache.assign(static_cast<size_t>(std::max(d.cacheCount, 0)), FsDiskRecord::CacheSlot());
  for (FsDiskRecord::CacheSlot& slot : d.cache) slot.buffer.assign(static_cast<size_t>((d.cacheSize + 3) / 4 * 4), 0);
}

// Makes volume position (counted from 1) current. Position 0 or beyond the list fails the call.
// The current volume is closed first, which writes its volume header. Then a kept descriptor is
// reused, or the volume file is opened and its volume header read once. A volume whose header is
// not the file's is closed again, leaving nothing current.
void fs_dvopen_(int32_t* ident, int32_t* position, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  if (*position == 0) ErFacility::failCall("FS_dvopen", 42, "Tried to open volume zero in file: %s", i.name.c_str());
  if (*position < 0 || *position > static_cast<int32_t>(d.volumes.size()))
    ErFacility::failCall("FS_dvopen", 42, "Tried to open volume %d of %d in file: %s", *position,
                         static_cast<int32_t>(d.volumes.size()), i.name.c_str());
  if (*position == d.currentVolume) return;
  fs_dvclose_(ident, status);
  if (*status != 0) return;
  // The kept entry stays in the list, so fs_keepdv_ finds the same slot by position when this
  // volume is closed.
  if (d.keepVolumes)
    for (FsDiskRecord::Kept const& k : d.kept)
      if (k.position == *position) {
        d.currentFd = k.fd;
        d.currentVolume = *position;
        return;
      }
  FsDiskRecord::Volume& v = d.volumes[static_cast<size_t>(*position - 1)];
  int fd = FsDescriptor::open(*ident, v.name, d.accessMode, *status);
  if (*status != 0) return;
  d.currentVolume = *position;
  d.currentFd = fd;
  // A freshly opened descriptor starts at offset 0 of the volume.
  v.position = 0;
  if (v.hasDv) return;
  int32_t local = 0;
  fs_dvhread_(ident, &local);
  *status |= local;
  if (v.hasDv) return;
  // A volume whose header could not be read, or that is not the file's, does
  // not stay current: nothing is ever written into it.
  int32_t ignored = 0;
  FS_cclose(*ident, fd, &ignored);
  d.currentVolume = 0;
  d.currentFd = 0;
}

int32_t FS_dvopen(int32_t ident, int32_t position, int32_t* status) {
  fs_dvopen_(&ident, &position, status);
  return *status;
}

// Adds a volume that starts at firstRecord and makes it current. fs_nextvol_ inserts it into the
// list. If naming or opening the volume fails, undo removes it and restores the highest volume
// number and the header's dirty flag, so a failed volume never reaches the header file. On success
// the volume header and then the multi-volume header are written.
void fs_dvcreate_(int32_t* ident, int32_t* firstRecord, int32_t* position, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  fs_dvclose_(ident, status);
  if (*status != 0) return;
  int32_t highest = d.highestVolume;
  bool dirty = d.headerDirty;
  *position = fs_nextvol_(ident, firstRecord, status);
  // A volume that could not be named or made never reaches the header file.
  auto undo = [&] {
    d.volumes.erase(d.volumes.begin() + (*position - 1));
    d.highestVolume = highest;
    d.headerDirty = dirty;
  };
  if (*status != 0) {
    undo();
    return;
  }
  // Inserting a volume moves every later volume up one position, so kept descriptors at or after
  // it are renumbered. After a failed open they are moved back; these are now the entries past
  // position.
  for (FsDiskRecord::Kept& k : d.kept)
    if (k.position >= *position) ++k.position;
  FsDiskRecord::Volume& v = d.volumes[static_cast<size_t>(*position - 1)];
  int fd = FsDescriptor::open(*ident, v.name, 1, *status);
  if (*status != 0) {
    for (FsDiskRecord::Kept& k : d.kept)
      if (k.position > *position) --k.position;
    undo();
    return;
  }
  v.position = 0;
  d.currentVolume = *position;
  d.currentFd = fd;
  fs_dvhwrite_(ident, status);
  fs_writemvh_(ident, status);
}

// Inserts a volume record in order of first record, after every volume that starts at or before
// firstRecord. Its number is one more than the highest so far, so numbers follow creation order:
// writing 21, then 11, then 1 lists volumes numbered 3, 2, 1. The new volume header copies the
// record size, lock, no-extend and zero-fill words from the file header.
int32_t fs_nextvol_(int32_t* ident, int32_t* firstRecord, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  d.headerDirty = true;
  size_t at = 0;
  while (at < d.volumes.size() && d.volumes[at].record[2] <= *firstRecord) ++at;
  int32_t number = ++d.highestVolume;
  FsDiskRecord::Volume v;
  v.record[0] = number;
  v.record[1] = 2;
  v.record[2] = *firstRecord;
  d.volumes.insert(d.volumes.begin() + static_cast<long>(at), v);
  int32_t position = static_cast<int32_t>(at + 1);
  fs_volname_(ident, &position, &number, status);
  // After a naming failure the inserted record stays in place for the caller's undo; the returned
  // position says where it is.
  if (*status != 0) return position;
  FsDiskRecord::Volume& made = d.volumes[at];
  made.dv[0] = static_cast<int32_t>(0x80000001u);
  made.dv[1] = 2;
  made.dv[2] = dvHeaderLength();
  made.dv[3] = d.header[3];
  made.dv[4] = d.header[4];
  made.dv[5] = d.header[5];
  made.dv[6] = d.header[6];
  made.dv[7] = *firstRecord;
  made.dv[8] = 0;
  made.dv[9] = number;
  made.dv[10] = 0;
  made.dv[43] = d.header[44];
  made.hasDv = true;
  return position;
}

// With no current volume, nothing happens. Otherwise the volume header is written first, and then
// the descriptor is kept or closed.
void fs_dvclose_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  if (d.currentVolume == 0) return;
  fs_dvhwrite_(ident, status);
  if (d.keepVolumes) {
    fs_keepdv_(ident);
  } else {
    FS_cclose(*ident, d.currentFd, status);
  }
  d.currentVolume = 0;
  d.currentFd = 0;
}

// Moves the current volume's descriptor into the kept list instead of closing it. It goes into the
// slot already holding that position, else a free slot (position 0), else a new entry. Afterwards
// no volume is current, but the descriptor stays open.
void fs_keepdv_(int32_t* ident) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  if (d.layout != 1 || !d.keepVolumes || d.currentVolume == 0) return;
  FsDiskRecord::Kept* slot = nullptr;
  for (FsDiskRecord::Kept& k : d.kept)
    if (k.position == d.currentVolume) slot = &k;
  if (slot == nullptr)
    for (FsDiskRecord::Kept& k : d.kept)
      if (k.position == 0) {
        slot = &k;
        break;
      }
  if (slot == nullptr) {
    d.kept.push_back(FsDiskRecord::Kept());
    slot = &d.kept.back();
  }
  slot->position = d.currentVolume;
  slot->fd = d.currentFd;
  d.currentVolume = 0;
  d.currentFd = 0;
}

// Closes a range of volumes, kept ones included. A position of 0 or more means that position and
// every later one, so 0 means all. A negative position -p means volumes 1 to p, so -2 closes
// volumes 1 and 2. Closed kept entries become free slots.
void fs_dvall_(int32_t* ident, int32_t* position, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  auto affected = [&](int32_t p) { return *position >= 0 ? p >= *position : p <= -*position; };
  if (d.currentVolume != 0 && affected(d.currentVolume)) fs_dvclose_(ident, status);
  for (FsDiskRecord::Kept& k : d.kept) {
    if (k.position == 0 || !affected(k.position)) continue;
    FS_cclose(*ident, k.fd, status);
    k.position = 0;
    k.fd = -1;
  }
}

// Closes a disk file. For a header file, all volumes are closed and the header written; then the
// lock is released, the file's descriptor closed and the open count lowered. A file marked for
// deletion is then removed along with its volumes, and a failure there is only warned.
void fs_closed_(int32_t* ident, int32_t* status) {
  FsRoot& root = FsRoot::get();
  FsIdent& i = FsIdent::of(*ident);
  FsDiskRecord& d = *i.disk();
  // The header is written while the lock is still held, so that no other
  // process sees the file between the release and the header's update.
  if (d.layout == 1) {
    int32_t all = 0;
    fs_dvall_(ident, &all, status);
    fs_writemvh_(ident, status);
  }
  if (d.lockState == -1) FS_alock(*ident, -1, status);
  FS_cclose(*ident, i.unit, status);
  i.unit = -1;
  --root.openDisk;
  if (i.deleteOnClose) {
    int32_t local = 0;
    fs_unlink_(ident, &local);
    if (local != 0) ErFacility::warn("FS_closed", 0, "%s", i.errorText.c_str());
  }
}
}
