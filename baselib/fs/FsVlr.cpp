// Variable-length-record files: header, index blocks and records.
#include "baselib/fs/FsVlr.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/UtBits.h"
#include "baselib/fs/FsAreas.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDescriptor.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsNames.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsUtil.h"

using namespace Fs;

namespace {

// Header magic word; swappedMagic is the same value as read from a file of the other byte order,
// which makes fs_vlrhead_ set byteSwapped and swap the header.
constexpr int32_t headerMagic = 0x3d293d29;
constexpr int32_t swappedMagic = 0x293d293d;
constexpr int32_t blockMagic = 0x3d283d28;
// This is also what room() gives for the default block size: (16384 / 4 - 8) / 4 = 1022.
constexpr int32_t entriesPerBlock = 1022;
// Header word that fs_writevlr_ raises to the largest record count written.
constexpr int32_t longestWord = 75;  // header offset 300

FsVlrRecord& vlrOf(FsIdent& i) { return *i.vlr(); }

// Each block image starts with these head words: magic, block number, head length, first record
// number and entry count in words 0 to 4, followed by entries of 4 words each.
constexpr int32_t headWords = 8;

// The number of entries a block holds.
int32_t capacity(FsVlrRecord::Block const& b) { return b.count; }

// The most entries a block of the file's block size has room for.
int32_t room(FsVlrRecord const& v) { return std::max(0, (v.blockSize / 4 - headWords) / 4); }

// Entries are numbered from 1, so entry k starts at word 8 + 4(k - 1), and entry 1 is at word 8.
// Its words are the record length, the data offset, the status bits given back on read, and a
// nonzero mark once the entry is written.
int32_t* entry(FsVlrRecord::Block& b, int32_t k) { return b.image.data() + headWords + 4 * (k - 1); }

// The offset of the next block: after the data of the last entry of the
// block before (the last block keeps its image).
int64_t nextBlockOffset(FsVlrRecord& v) {
  // With no block yet, the first block sits at the offset in header word 2, which is 512 for a
  // file made by fs_makevlr_.
  if (v.blocks.empty()) return v.header[2];
  FsVlrRecord::Block& last = v.blocks.back();
  int32_t n = capacity(last);
  // A block without entries, or one whose image was let go, puts the next block right after
  // itself.
  if (n == 0 || last.image.empty()) return last.offset + v.blockSize;
  int32_t const* e = entry(last, n);
  // Offset and length are read as unsigned 32-bit values and added in 64 bits; a last entry of 100
  // bytes at 20000 puts the next block at 20100.
  return int64_t(static_cast<uint32_t>(e[1])) + static_cast<uint32_t>(e[0]);
}

// A positioned transfer of the ident's descriptor; the status of the transfer.
int32_t transfer(int32_t* ident, int32_t opcode, int64_t at, void* buffer, int32_t count, int32_t& done) {
  FsIdent& i = FsIdent::of(*ident);
  int32_t status = 0;
  // Callers pass opcode 4 to read and 5 to write; the ident's VLR offset field goes along with the
  // position.
  fs_seekio_(&opcode, ident, &i.unit, &at, buffer, &count, &done, &status, &vlrOf(i).offset);
  return status;
}

// A write that asks for room and repeats while room is made.
void writeWithSpace(int32_t* ident, int64_t at, void const* buffer, int32_t count, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  // Only FS_NOSPACE is retried, and only after FsAreas grants room for the count; any other
  // result, or a refusal of room, is ORed into status and ends the write.
  for (;;) {
    int32_t done = 0;
    int32_t local = transfer(ident, 5, at, const_cast<void*>(buffer), count, done);
    if (local != FS_NOSPACE) {
      *status |= local;
      return;
    }
    int32_t asked = FsAreas::askSpaceFor(i.name, count);
    if (asked != FS_SUCCESS) {
      *status |= asked;
      return;
    }
  }
}

void swapBlock(FsVlrRecord::Block& b) {
  // Every word of the image is swapped, head and entries alike.
  int32_t bytes = static_cast<int32_t>(b.image.size() * 4);
  fs_swapvlrindex_(b.image.data(), &bytes);
}

// Reads the image of a block whose place and entry count are known (a block
// in use again); the status of the read.
int32_t loadImage(int32_t* ident, FsVlrRecord::Block& b) {
  FsIdent& i = FsIdent::of(*ident);
  // Only the head and the b.count entries are read, not the whole block size.
  std::vector<int32_t> image(static_cast<size_t>(headWords + 4 * b.count), 0);
  int32_t done = 0;
  int32_t local = transfer(ident, 4, b.offset, image.data(), static_cast<int32_t>(image.size() * 4), done);
  if (local != 0) return local;
  b.image.swap(image);
  if (i.byteSwapped) swapBlock(b);
  // The head must repeat the first record and the count already known for this place; a mismatch
  // leaves the image empty, so the block stays unloaded.
  if (b.image[0] != blockMagic || b.image[3] != b.first || b.image[4] != b.count) {
    b.image.clear();
    i.setError("Bad magic number in index block. This file is corrupted!!!");
    return FS_ERROR;
  }
  b.dirty = false;
  return 0;
}

// Lets go of the images of the blocks that are not in use (all but the
// block given and the last), writing back those that changed.
void releaseImages(int32_t* ident, int32_t inUse, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsVlrRecord& v = vlrOf(i);
  int32_t last = static_cast<int32_t>(v.blocks.size());
  // n runs over the 1-based block numbers below the last one, so the last block always keeps its
  // image.
  for (int32_t n = 1; n < last; ++n) {
    FsVlrRecord::Block& b = v.blocks[static_cast<size_t>(n - 1)];
    if (n == inUse || b.image.empty()) continue;
    // A read-only file never writes its changes back, but the image is still dropped.
    if (b.dirty && !i.readOnly) fs_writeib_(ident, &n, status);
    // Swapping with an empty vector frees the storage; an empty image is the unloaded mark that
    // fs_findib_ reloads and fs_writeib_ skips.
    std::vector<int32_t>().swap(b.image);
  }
}

}  // namespace

namespace FsVlr {

char const* propertyName(int32_t about) {
  switch (about) {
    case FS_PARTNO:
      return "FS_PARTNO";
    case FS_TAPENAME:
      return "FS_TAPENAME";
    case FS_PREVIOUS:
      return "FS_PREVIOUS";
    // Any value other than the three named ones is reported as FS_NEXT.
    default:
      return "FS_NEXT";
  }
}

}  // namespace FsVlr

extern "C" {

void fs_openvlr_(int32_t* option, char const* name, int32_t* prepared, int32_t* status, int32_t* ident,
                 int32_t nameLength) {
  FsRoot& root = FsRoot::get();
  // The count of open VLR files rises only on a successful open here and falls in fs_closevlr_.
  if (root.openVlr >= root.maxVlr) {
    root.errorText = "Too many VLR files open.";
    *status |= FS_OSHIT;
    return;
  }
  int32_t opt = *option;
  // Option errors are ORed into status, and the open stops only after all of them are checked,
  // before anything touches the file.
  if ((opt & ~0xef06) != 0) *status |= FS_BADPARAM;
  bool sync = (opt & FS_SYNC) != 0, async = (opt & FS_ASYNC) != 0;
  // ASYNC alone selects one allowed-modes value; SYNC, neither flag, or both flags (also a
  // parameter error) select the other.
  int32_t mode = async && !sync ? 0x6000 : 0x2000;
  if (sync && async) *status |= FS_BADPARAM;
  FsIdent& p = FsIdent::of(*prepared);
  std::string file = FixedText::trimmed(name, nameLength);
  // Access passed to FsDescriptor::open: 1 to create, 2 for read only, 4 otherwise.
  int32_t access = p.create ? 1 : (p.readOnly ? 2 : 4);
  if (*status != 0) return;
  // A file to be created is first removed, so it starts empty.
  if (p.create) ::unlink(file.c_str());
  p.option = opt;
  int fd = FsDescriptor::open(*prepared, file, access, *status);
  if (*status != 0) {
    p.option = 0;
    return;
  }
  std::unique_ptr<FsVlrRecord> record(new FsVlrRecord);
  record->offset = 0;
  record->nextRecord = 1;
  // -1 has bit 1 set, which fs_vlrstat_ uses to drop FS_OVERRUN; it is chosen only with the
  // overrun option in fail mode -1.
  record->acceptOverrun = (opt & FS_OVERRUN_OPTION) != 0 && p.failMode == -1 ? -1 : 0;
  record->fileMarks = 0;
  // Two file marks in a row count as the end of the data in fs_vlrstat_.
  record->endOfData = 2;
  record->allowedModes = mode;
  record->maxSize = root.maxVlrSize;
  *ident = fs_newid_(*prepared, tableVlr, std::move(record));
  FsIdent& i = FsIdent::of(*ident);
  i.unit = fd;
  i.name = file;
  i.option = opt;
  // A new file gets its header and first index block written; an existing file has its header and
  // first index block read.
  if (i.create)
    fs_makevlr_(ident, status);
  else
    fs_vlrhead_(ident, status);
  if (*status == 0) ++root.openVlr;
}

void fs_vlrhead_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsVlrRecord& v = vlrOf(i);
  std::fill(std::begin(v.header), std::end(v.header), 0);
  int32_t done = 0;
  // The header is 512 bytes (128 words) at offset 0.
  int32_t local = transfer(ident, 4, 0, v.header, 512, done);
  if (local != 0) {
    *status |= local;
    return;
  }
  if (v.header[0] == swappedMagic) {
    // From here on, each header and block read or written is swapped.
    i.byteSwapped = true;
    fs_swapvlrhead_(v.header);
  } else if (v.header[0] != headerMagic) {
    i.setError("Bad magic number in VLR header. This file is corrupted!!!");
    *status |= FS_ERROR;
    return;
  }
  int32_t size = v.header[3];
  // 48 bytes is the smallest block with room for one entry: its 12 words minus the 8 head words
  // leave 4. The first block's offset in word 2 must not be negative.
  if (size < 48 || size % 4 != 0 || size > (64 << 20) || v.header[2] < 0) {
    i.setError("Bad index block size in VLR header. This file is corrupted!!!");
    *status |= FS_ERROR;
    return;
  }
  v.blockSize = size;
  // A first block that fails to load always ends as an error, even when no status came back.
  if (fs_readib_(ident, status) == 0 && *status == 0) *status |= FS_ERROR;
}

void fs_vlrhw_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsVlrRecord& v = vlrOf(i);
  if (i.readOnly) {
    *status |= FS_PROTECTED;
    return;
  }
  int32_t image[128];
  // The header is swapped in a copy, so the one in memory stays in host order.
  std::memcpy(image, v.header, sizeof image);
  if (i.byteSwapped) fs_swapvlrhead_(image);
  writeWithSpace(ident, 0, image, 512, status);
}

void fs_vlrprev_(int32_t* ident, int32_t* done, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsVlrRecord& v = vlrOf(i);
  *done = 0;
  // Kept conditions are reported only in fail mode -1.
  if (i.failMode != -1) return;
  // pendingCode holds a condition that an earlier read returning data could not report in done;
  // the next read reports it before reading on.
  switch (v.pendingCode) {
    case 0:
      break;
    case -1:
    case -2:
      // A file mark, or the one that reached the end of the data, read with
      // the data of its record.
      *status |= FS_ENDFILE;
      break;
    case -3:
      *status |= FS_AFTEREND;
      break;
    case -4:
      *status |= FS_BEFOREBEG;
      break;
    default:
      ErFacility::fatal("FS_vlrprev", 42, "Unexpected previous status.");
  }
}

void fs_readvlr_(int32_t* ident, void* buffer, int32_t* count, int32_t* done, int32_t* options, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsVlrRecord& v = vlrOf(i);
  fs_vlrprev_(ident, done, status);
  // Any status already set, including one fs_vlrprev_ just reported, skips the read, but
  // fs_vlrstat_ below still runs.
  if (*status == 0) {
    int32_t block = 0, k = 0;
    fs_findib_(ident, &v.nextRecord, &block, &k, status);
    int32_t* e = block != 0 ? entry(v.blocks[static_cast<size_t>(block - 1)], k) : nullptr;
    // No block for the record, or an entry not yet written, means the read is after the end.
    if (e == nullptr || e[3] == 0) {
      *status |= FS_AFTEREND;
    } else {
      int32_t length = e[0];
      if (length >= 1) {
        // A negative count reads nothing; with a record of 100 bytes and a count of 60, want is 60
        // and FS_OVERRUN follows.
        int32_t want = std::min(length, std::max(*count, 0));
        int32_t local = transfer(ident, 4, static_cast<uint32_t>(e[1]), buffer, want, *done);
        *status |= local;
        // Data that the file does not hold to the record's length make a
        // corrupt file, not a short record.
        if (local == 0 && *done < want) {
          i.setError(formatted("Record %d runs past the end of the file. This file is corrupted!!!", v.nextRecord));
          *status |= FS_ERROR;
        }
        if (*count < length) *status |= FS_OVERRUN;
        // fs_pad_ is called when the bytes read are not a whole number of words.
        if (*done > 0 && *done % 4 != 0) fs_pad_(buffer, done);
      } else {
        *done = 0;
      }
      *status |= e[2];
      // The position moves past the record even when its read failed.
      ++v.nextRecord;
    }
  }
  int32_t forward = 1;
  fs_vlrstat_(ident, done, &forward, status);
  // With ASYNC the caller sees success and the full count; the outcome was already recorded by
  // fs_vlrstat_.
  if ((*options & FS_ASYNC) != 0) {
    int32_t kind = 4;
    fs_dummyio_(&kind, ident, count, status);
    *status = 0;
    *done = *count;
  }
}

void fs_vlrstat_(int32_t* ident, int32_t* done, int32_t*, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsVlrRecord& v = vlrOf(i);
  // A clean transfer ends any run of file marks and clears any kept condition.
  if (*status == 0) {
    v.fileMarks = 0;
    v.lastDone = *done;
    v.pendingCode = 0;
    return;
  }
  int32_t code = 0;
  if ((*status & FS_ENDFILE) == 0) {
    v.fileMarks = 0;
  } else {
    // A mark kept from the read before was counted there.
    if (v.pendingCode != -1 && v.pendingCode != -2) ++v.fileMarks;
    // With endOfData 2, the first mark gives -1 and the second gives -2 (end of data); a further
    // mark after a done of -2 gives -3 with FS_ENDVOLUME.
    if (v.fileMarks >= v.endOfData) {
      if (v.lastDone == -2) {
        code = -3;
        *status |= FS_ENDVOLUME;
      } else {
        code = -2;
      }
    } else {
      code = -1;
    }
  }
  // The first FS_AFTEREND after a status without FS_ENDVOLUME, and not after a done of -3, is
  // reported as FS_ENDVOLUME; later ones stay FS_AFTEREND.
  if ((*status & FS_AFTEREND) != 0 && (i.lastStatus & FS_ENDVOLUME) == 0 && v.lastDone != -3)
    *status = (*status & ~FS_AFTEREND) | FS_ENDVOLUME;
  if ((*status & FS_ENDVOLUME) != 0) code = -3;
  // In the same way, the first FS_BEFOREBEG becomes FS_BEGVOLUME.
  if ((*status & FS_BEFOREBEG) != 0 && (i.lastStatus & FS_BEGVOLUME) == 0 && v.lastDone != -4)
    *status = (*status & ~FS_BEFOREBEG) | FS_BEGVOLUME;
  if ((*status & FS_BEGVOLUME) != 0) code = -4;
  if ((v.acceptOverrun & 1) != 0) *status &= ~FS_OVERRUN;
  // In fail mode -1 these conditions reach the caller only as done codes.
  if (i.failMode == -1) *status &= ~(FS_ENDFILE | FS_ENDVOLUME | FS_BEGVOLUME);
  if (code != 0) {
    // A read with no data carries the code in done; a read with data keeps it for fs_vlrprev_ on
    // the next read.
    if (*done < 1) {
      *done = code;
      v.pendingCode = 0;
    } else {
      v.pendingCode = code;
    }
  }
  v.lastDone = *done;
}

void fs_writevlr_(int32_t* ident, void const* buffer, int32_t* count, int32_t* done, int32_t* options,
                  int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsVlrRecord& v = vlrOf(i);
  v.header[longestWord] = std::max(v.header[longestWord], *count);
  int32_t block = 0, k = 0;
  fs_findib_(ident, &v.nextRecord, &block, &k, status);
  if (block == 0) {
    i.setError("No index block for the record.");
    *status |= FS_ERROR;
    return;
  }
  FsVlrRecord::Block* b = &v.blocks[static_cast<size_t>(block - 1)];
  int32_t* e = entry(*b, k);
  int64_t at;
  // Writing over a used entry, or into a block that is not the last, cuts the file and the index
  // at that entry: this record and every later one are lost, and the new data go where the old
  // data began.
  if (e[3] != 0 || block != static_cast<int32_t>(v.blocks.size())) {
    at = static_cast<uint32_t>(e[1]);
    fs_vlrtrunc_(ident, &block, &k, status);
    // The block and the entry are fetched again after fs_vlrtrunc_ shrinks the block list.
    b = &v.blocks[static_cast<size_t>(block - 1)];
    e = entry(*b, k);
  } else if (k > 1) {
    int32_t const* previous = entry(*b, k - 1);
    at = int64_t(static_cast<uint32_t>(previous[1])) + static_cast<uint32_t>(previous[0]);
  } else {
    at = b->offset + v.blockSize;
  }
  // A record that would pass maxSize is not written and gives FS_ENDVOLUME.
  if (at + *count > v.maxSize) {
    *status |= FS_ENDVOLUME;
    if ((*options & FS_ASYNC) != 0) {
      int32_t kind = 5;
      fs_dummyio_(&kind, ident, count, status);
      *done = *count;
      *status = 0;
    }
    return;
  }
  // The entry is filled and marked written before the data go out; the offset is kept in 32 bits.
  e[0] = *count;
  e[1] = static_cast<int32_t>(at);
  e[2] = 0;
  e[3] = 1;
  b->dirty = true;
  v.indexChanged = true;
  v.written = true;
  int32_t local = 0;
  // This repeats writeWithSpace's retry on FS_NOSPACE, but counts into done.
  for (;;) {
    local = transfer(ident, 5, at, const_cast<void*>(buffer), *count, *done);
    if (local != FS_NOSPACE) break;
    int32_t asked = FsAreas::askSpaceFor(i.name, *count);
    if (asked != FS_SUCCESS) {
      *status |= asked;
      return;
    }
  }
  *status |= local;
  // A write clears any condition kept from an earlier read.
  v.pendingCode = 0;
  ++v.nextRecord;
  if ((*options & FS_ASYNC) != 0) {
    int32_t kind = 5;
    fs_dummyio_(&kind, ident, count, status);
    *done = *count;
    *status = 0;
  }
}

void fs_makevlr_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsVlrRecord& v = vlrOf(i);
  std::fill(std::begin(v.header), std::end(v.header), 0);
  // The new header holds the magic, 1 in word 1, the first block at 512 (just after the header)
  // and a block size of 16384 bytes, which holds exactly entriesPerBlock entries.
  v.header[0] = headerMagic;
  v.header[1] = 1;
  v.header[2] = 512;
  v.header[3] = 16384;
  char* bytes = reinterpret_cast<char*>(v.header);
  // Bytes 16 to 35 and 40 to 295 are filled with blanks; fs_swapvlrhead_ leaves these words
  // unswapped.
  std::memset(bytes + 16, ' ', 20);
  std::memset(bytes + 40, ' ', 256);
  v.blockSize = 16384;
  fs_vlrhw_(ident, status);
  if (*status == 0) fs_vlrib_(ident, status);
}

int32_t fs_vlrib_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsVlrRecord& v = vlrOf(i);
  FsVlrRecord::Block b;
  // The new block follows the data of the last block's last entry, and its records follow the last
  // block's: after a block with first 1 and count 1022, it starts at 1023.
  b.offset = nextBlockOffset(v);
  b.first = v.blocks.empty() ? 1 : v.blocks.back().first + v.blocks.back().count;
  // Block sizes smaller than the default hold fewer entries than entriesPerBlock.
  b.count = std::min(entriesPerBlock, room(v));
  b.image.assign(static_cast<size_t>(headWords + 4 * b.count), 0);
  int32_t number = static_cast<int32_t>(v.blocks.size()) + 1;
  b.image[0] = blockMagic;
  b.image[1] = number;
  b.image[2] = headWords;
  b.image[3] = b.first;
  b.image[4] = b.count;
  v.blocks.push_back(b);
  // The block is written from a swapped copy, so the image kept in blocks stays in host order.
  FsVlrRecord::Block image = b;
  if (i.byteSwapped) swapBlock(image);
  int32_t bytes = static_cast<int32_t>(image.image.size() * 4);
  writeWithSpace(ident, b.offset, image.image.data(), bytes, status);
  // The file holds the whole block, also where the entries do not reach.
  if (bytes < v.blockSize) {
    char zero = 0;
    // fs_readib_ rejects a block that ends past the file size, and this last byte prevents that.
    writeWithSpace(ident, b.offset + v.blockSize - 1, &zero, 1, status);
  }
  // Block numbers are 1-based.
  return number;
}

int32_t fs_readib_(int32_t* ident, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsVlrRecord& v = vlrOf(i);
  FsVlrRecord::Block b;
  // Reads the block after those already loaded, at the place nextBlockOffset gives; the result is
  // its number, or 0 with status set.
  b.offset = nextBlockOffset(v);
  // The head first: only the entries it declares are read after it.
  b.image.assign(headWords, 0);
  int32_t done = 0;
  int32_t local = transfer(ident, 4, b.offset, b.image.data(), headWords * 4, done);
  if (local != 0) {
    *status |= local;
    return 0;
  }
  if (i.byteSwapped) swapBlock(b);
  if (done < headWords * 4 || b.image[0] != blockMagic) {
    i.setError("Bad magic number in index block. This file is corrupted!!!");
    *status |= FS_ERROR;
    return 0;
  }
  // A block must describe the records that follow those of the block before.
  int32_t expected = v.blocks.empty() ? 1 : v.blocks.back().first + v.blocks.back().count;
  // The block number must be the next one, its first record must continue from the last block, and
  // its count must lie between 1 and room(v).
  if (b.image[1] != static_cast<int32_t>(v.blocks.size()) + 1 || b.image[3] != expected || b.image[4] < 1 ||
      b.image[4] > room(v)) {
    i.setError("Bad index block header. This file is corrupted!!!");
    *status |= FS_ERROR;
    return 0;
  }
  // A block that the file cannot hold is a corrupt file.
  int64_t size = 0;
  local = 0;
  FS_fdsize(i.unit, &size, &local);
  if (local != FS_SUCCESS) {
    *status |= local;
    return 0;
  }
  if (b.offset + v.blockSize > size) {
    i.setError("Index block beyond the end of the file. This file is corrupted!!!");
    *status |= FS_ERROR;
    return 0;
  }
  b.first = b.image[3];
  b.count = b.image[4];
  // loadImage reads the head again together with the entries and checks it against first and
  // count.
  local = loadImage(ident, b);
  if (local != 0) {
    *status |= local;
    return 0;
  }
  v.blocks.push_back(b);
  return static_cast<int32_t>(v.blocks.size());
}

void fs_writeib_(int32_t* ident, int32_t* block, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsVlrRecord& v = vlrOf(i);
  // Block numbers are 1-based; any other number is fatal.
  if (*block < 1 || *block > static_cast<int32_t>(v.blocks.size()))
    ErFacility::fatal("FS_writeib", 42, "Asked to write bad index block number.");
  FsVlrRecord::Block& b = v.blocks[static_cast<size_t>(*block - 1)];
  if (b.image.empty()) return;  // not in use: unchanged since it was written
  FsVlrRecord::Block image = b;
  if (i.byteSwapped) swapBlock(image);
  int32_t local = 0;
  writeWithSpace(ident, image.offset, image.image.data(), static_cast<int32_t>(image.image.size() * 4), &local);
  // The block stays dirty when the write fails, so a later write-back tries again.
  if (local == 0) b.dirty = false;
  *status |= local;
}

void fs_findib_(int32_t* ident, int32_t* record, int32_t* block, int32_t* entryOut, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsVlrRecord& v = vlrOf(i);
  *block = 0;
  *entryOut = 0;
  if (v.blocks.empty()) ErFacility::fatal("FS_findib", 42, "Could not find index block.");
  int32_t found = 0;
  // The search runs from the last block back for the one whose first record is at most the record;
  // a record number below 1 finds none and is fatal.
  for (size_t n = v.blocks.size(); n-- > 0;)
    if (v.blocks[n].first <= *record) {
      found = static_cast<int32_t>(n + 1);
      break;
    }
  if (found == 0) ErFacility::fatal("FS_findib", 42, "Could not find index block.");
  // A record beyond the blocks loaded: load (or make) the blocks up to it one
  // by one; an entry is never taken from outside its block.
  for (;;) {
    FsVlrRecord::Block& b = v.blocks[static_cast<size_t>(found - 1)];
    if (*record < b.first + capacity(b)) break;
    // Only the last loaded block can be extended; a record past a full earlier block, or a block
    // of no entries, gives block 0.
    if (found != static_cast<int32_t>(v.blocks.size()) || capacity(b) == 0) return;
    int32_t next = 0, local = 0;
    // A file that is not being created is searched for its next block first.
    if (!i.create) next = fs_readib_(ident, &local);
    if (!i.readOnly) {
      // The block that was last before the read is written back before moving on.
      int32_t last = static_cast<int32_t>(v.blocks.size()) - (next != 0 ? 1 : 0);
      fs_writeib_(ident, &last, status);
    }
    if (next == 0 && !i.readOnly) {
      // A new block follows only a block whose last record was written.
      if (entry(v.blocks.back(), capacity(v.blocks.back()))[3] == 0) return;
      // With one block of records 1 to 1022 and record 1023 asked for, block 2 is read or made
      // with first 1023, and entry 1 is returned.
      next = fs_vlrib_(ident, status);
    }
    // A read-only file with no further block gives block 0, which fs_readvlr_ takes as after the
    // end and fs_writevlr_ as an error.
    if (next == 0) return;
    found = next;
  }
  FsVlrRecord::Block& b = v.blocks[static_cast<size_t>(found - 1)];
  // A block whose image was released is read again before use.
  if (b.image.empty()) {
    int32_t local = loadImage(ident, b);
    if (local != 0) {
      *status |= local;
      return;
    }
  }
  // Only the found block and the last block keep their images in memory.
  releaseImages(ident, found, status);
  *block = found;
  *entryOut = *record - b.first + 1;
}

void fs_vlrtrunc_(int32_t* ident, int32_t* block, int32_t* entryNumber, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsVlrRecord& v = vlrOf(i);
  if (*block < 1 || *block > static_cast<int32_t>(v.blocks.size()))
    ErFacility::fatal("FS_vlrtrunc", 42, "Could not find index block.");
  // Blocks after this one are dropped from memory without being written; they lie past this
  // block's data, so cutting the file removes them too.
  v.blocks.resize(static_cast<size_t>(*block));
  FsVlrRecord::Block& b = v.blocks.back();
  int32_t const* e = entry(b, *entryNumber);
  // The cut goes where the entry's data begin, computed as in fs_writevlr_.
  int64_t at;
  if (e[3] != 0) {
    at = static_cast<uint32_t>(e[1]);
  } else if (*entryNumber > 1) {
    int32_t const* previous = entry(b, *entryNumber - 1);
    at = int64_t(static_cast<uint32_t>(previous[1])) + static_cast<uint32_t>(previous[0]);
  } else {
    at = b.offset + v.blockSize;
  }
  fs_trunc_(ident, &i.unit, &at, status);
  int32_t n = capacity(b);
  // Entries from the cut one to the end of the block are zeroed, so they read as not written.
  for (int32_t k = *entryNumber; k <= n; ++k) std::memset(entry(b, k), 0, 4 * sizeof(int32_t));
  b.dirty = true;
  v.indexChanged = true;
}

void fs_swapvlrhead_(int32_t* header) {
  // Words 0 to 3, word 9 and words 74 to 127 are swapped; the blank-filled text bytes in words 4
  // to 8 and 10 to 73 keep their order.
  int32_t four = 4, one = 1, many = 54;
  ut_byteswapi_(header, &four);
  ut_byteswapi_(header + 9, &one);
  ut_byteswapi_(header + 74, &many);
}

void fs_swapvlrindex_(int32_t* image, int32_t* bytes) {
  int32_t words = *bytes / 4;
  ut_byteswapi_(image, &words);
}

void fs_closevlr_(int32_t* ident, int32_t* status) {
  FsRoot& root = FsRoot::get();
  FsIdent& i = FsIdent::of(*ident);
  FsVlrRecord& v = vlrOf(i);
  // Blocks and the header are written back only when the file was written to: the dirty earlier
  // blocks, then the last block whether or not it is dirty, then the header.
  if (v.written && !v.blocks.empty()) {
    int32_t last = static_cast<int32_t>(v.blocks.size());
    for (int32_t n = 1; n < last; ++n)
      if (v.blocks[static_cast<size_t>(n - 1)].dirty) fs_writeib_(ident, &n, status);
    fs_writeib_(ident, &last, status);
    fs_vlrhw_(ident, status);
  }
  FS_cclose(*ident, i.unit, status);
  i.unit = -1;
  // The count falls even when the close failed.
  --root.openVlr;
  if (i.deleteOnClose) {
    int32_t scope = 1, local = 0;
    // A failure to remove the file is ORed into status after the file is closed.
    fs_rm_(&scope, i.name.data(), &local, static_cast<int32_t>(i.name.size()));
    if (local != FS_SUCCESS) *status |= local;
  }
}
}
