/*
 * Implements the read handle over the file system's entry points. Each operation checks the handle
 * under its own name, calls the file system, keeps the returned status in myStatus and, on
 * failure, stores an error text and returns failed through fail. Byte-stream files (FS_C) are read
 * by read in chunks, with a seek first for positions past 32 bits; other files take one readExact
 * call. readExact shapes each transfer so the file system never fills words beyond the caller's
 * count. byteRangeRead splits a byte range over fixed-length records into a head slice,
 * whole-record reads and a tail slice, using recordSlice and read.
 */
#include "baselib/base/iFile.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/FS.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/fs/FsDirectory.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsLock.h"
#include "baselib/fs/FsUtil.h"
#include "utility/Message.h"

using namespace Fs;

namespace {

// Reads of byte-stream files go to the file system in chunks of this size.
constexpr long long chunkBytes = 268435456;
// Byte positions up to this one go to the file system's read and write as they stand.
constexpr long long largestPosition32 = INT32_MAX;
// Reads of this size or less whose count is not a whole number of words go
// through a buffer of whole words.
constexpr int32_t bounceLimit = 1 << 20;

std::string decimal(long long value) { return std::to_string(value); }

// Euclid's algorithm on non-negative values; readExact uses it to get the least common multiple of
// the record length and 4, e.g. gcd(6, 4) = 2.
long long gcd(long long a, long long b) { return b == 0 ? a : gcd(b, a % b); }

}  // namespace

namespace FS {

iFile::iFile() : myIdent(0), myStatus(FS_SUCCESS), myVerbose(false), myFileType(1) {}

iFile::iFile(hFilename const& name, int32_t ident, FileType type, int32_t status)
    : myIdent(ident), myStatus(status), myVerbose(false), myFileType(type), myFile(name) {}

iFile::~iFile() = default;

void iFile::say(std::string const& line) {
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

bool iFile::isGood() const { return myIdent != 0 && myStatus == FS_SUCCESS; }

// Returns at once while the handle is good; otherwise decode turns the status word into names for
// the fatal report, which also carries the last error text stored by fail.
void iFile::check(char const* origin) const {
  if (isGood()) return;
  hString names;
  decode(myStatus, names);
  Message::fatal(origin, 0, "%s",
                 formatted("File-:%s Last error (%s) has not been cleared. %s", myFile.c_str(), names.c_str(),
                           myError.c_str())
                     .c_str());
}

void iFile::terminate() const {
  hString names;
  decode(myStatus, names);
  Message::fatal("iFile::terminate", 0, "%s",
                 formatted("File-:%s Last error (%s) has not been cleared. %s", myFile.c_str(), names.c_str(),
                           myError.c_str())
                     .c_str());
}

// Only stores the text (myError is mutable so const operations can fail); the status is left as
// the caller set it, so callers assign myStatus before calling this.
int iFile::fail(hString const& text) const {
  myError = text;
  return failed;
}

// With status 5 and mask 4, 5 & ~4 leaves 1, which is FS_SUCCESS, so 0 comes back; with status 6
// and mask 2 the 4 is left and returned. Clearing every bit gives 0, which is turned back into
// FS_SUCCESS.
int iFile::clear(int mask) {
  myStatus &= ~mask;
  if (myStatus == 0) myStatus = FS_SUCCESS;
  return myStatus == FS_SUCCESS ? 0 : myStatus;
}

void iFile::setVerboseMode() { myVerbose = true; }

void iFile::clearVerboseMode() { myVerbose = false; }

// No check runs here; getNRecords and getPosition check first. The first integer is the low word,
// and a second one is the high word; the low word is taken as unsigned so its sign does not spill
// into the high half (low -1 and high 1 give 8589934591). A single integer is sign-extended. The
// list is removed after reading.
long long iFile::infoValue(int about) const {
  int32_t ident = myIdent, code = about;
  int32_t list = fs_getinfo_(" ", &ident, &code, 1);
  if (list == 0) return 0;
  int32_t n = ir_n_(&list);
  int32_t low = ir_geti_(&list);
  long long value = low;
  if (n >= 2) value = (static_cast<long long>(ir_geti_(&list)) << 32) | static_cast<uint32_t>(low);
  ss_remove_(&list);
  return value;
}

// Takes only the first integer of the answer; an absent list gives 0.
int iFile::getRecordLength() const {
  check("iFile::getRecordLength");
  int32_t ident = myIdent, code = FS_RECLEN;
  int32_t list = fs_getinfo_(" ", &ident, &code, 1);
  if (list == 0) return 0;
  int32_t length = ir_geti_(&list);
  ss_remove_(&list);
  return length;
}

long long iFile::getNRecords() const {
  check("iFile::getNRecords");
  return infoValue(FS_SIZE);
}

long long iFile::getPosition() const {
  check("iFile::getPosition");
  return infoValue(FS_POSITION);
}

void iFile::setPosition(long long) {}

// Passes an empty list (0), so the about code alone switches the setting; the call's status
// replaces myStatus.
int iFile::setFlag(char const* origin, int32_t about) {
  check(origin);
  int32_t list = 0, status = 0;
  fs_setinfo_(" ", &myIdent, &about, &list, &status, 1);
  myStatus = status;
  return isGood() ? 1 : fail(origin);
}

int iFile::setNoByteSwapping() { return setFlag("iFile::setNoByteSwapping", FS_NOBYTESWAP); }

int iFile::setKeepOpenMode() { return setFlag("iFile::setKeepOpenMode", FS_KEEPOPEN); }

int iFile::locked(char const* origin, int32_t status) {
  myStatus = status;
  return isGood() ? 1 : fail(origin);
}

// The handle is checked before locking, so an uncleared error stops here; the lock call's status
// then decides the result through locked.
int iFile::lock() {
  check("iFile::lock");
  int32_t status = 0;
  fs_lockit_(&myIdent, &status);
  return locked("iFile::lock", status);
}

int iFile::unlock() {
  check("iFile::unlock");
  int32_t status = 0;
  fs_unlockit_(&myIdent, &status);
  return locked("iFile::unlock", status);
}

// The host part is cleared so FS_lstat looks at the name as a local path; the caller supplies room
// for 11 status words.
bool iFile::lookAt(int32_t* array) const {
  hFilename local(myFile);
  local.setHost(hString());
  int32_t status = 0;
  FS_lstat(local.c_str(), array, &status);
  return status == FS_SUCCESS;
}

// Word 4 of the status words is taken as the user id; getpwuid_r fills entry using the 16384-byte
// scratch buffer, and found stays null when no user has that id.
hString iFile::getOwner() const {
  int32_t array[11] = {};
  if (!lookAt(array)) return hString("unknown");
  uid_t uid = static_cast<uid_t>(array[4]);
  std::vector<char> text(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, text.data(), text.size(), &found) == 0 && found != nullptr)
    return hString(found->pw_name);
  // An id without a user (a file from another machine) is named by its number.
  return hString(std::to_string(uid).c_str());
}

// Word 8 is taken as unsigned 32 bits so values past 2^31 do not turn negative.
hDate iFile::getCreatedDate() const {
  int32_t array[11] = {};
  if (!lookAt(array)) return hDate(hDate::stateNOW);
  return hDate(static_cast<long>(static_cast<uint32_t>(array[8])), true);
}

int iFile::partialRead(int offset, int count, long long firstRecord, long long lastRecord, void* buffer) {
  // The trace comes before check, so a verbose handle prints the request even when check then
  // raises the fatal report.
  if (myVerbose)
    say(formatted("iFile::partialRead  : Offset:%d nbytes:%d frecord:%lld lrecord:%lld\n", offset, count,
                  firstRecord, lastRecord));
  check("iFile::partialRead");
  int32_t done = 0;
  // Out-of-range record numbers never reach fs_partialr_; done stays 0 and the failure text below
  // names them.
  if (firstRecord < INT32_MIN || firstRecord > INT32_MAX || lastRecord < INT32_MIN || lastRecord > INT32_MAX) {
    myStatus = FS_BADRECNUM;  // the file system numbers records in 32 bits
  } else {
    int32_t first = static_cast<int32_t>(firstRecord), last = static_cast<int32_t>(lastRecord), status = 0;
    fs_partialr_(&myIdent, &offset, &count, &first, &last, buffer, &done, &status);
    myStatus = status;
  }
  if (myVerbose) say(formatted("       Status:%d nRead:%d\n", myStatus, done));
  if (!isGood())
    return fail(formatted("%s FRecord: %s  LRecord: %s  nToRead:%d", "iFile::partialRead", decimal(firstRecord).c_str(),
                          decimal(lastRecord).c_str(), count)
                    .c_str());
  return done;
}

// Split examples for a count that is not a whole number of words. A byte-stream file with count 10
// reads 8 bytes at record, then the last 2 through one word at the current position. A disk file
// with 6-byte records and count 1048579 has unit 12, so 1048572 bytes (174762 records) go straight
// into the buffer and the last 7 bytes come through two words starting at record + 174762. Every
// other case reads the whole count through the word buffer.
int32_t iFile::readExact(int32_t record, void* buffer, int32_t count, int32_t options) {
  // The file system fills the last word of its buffer (up to three bytes past
  // a count that is not a whole number of words), so a count that is not
  // ends in a word of the handle's own.
  int32_t done = 0, status = 0;
  int32_t tail = count % 4;
  // Whole-word counts, and zero or negative ones, go to FS_read unchanged.
  if (tail == 0 || count <= 0) {
    FS_read(myIdent, record, buffer, count, &done, options, &status);
    myStatus = status;
    return done;
  }
  char* out = static_cast<char*>(buffer);
  int32_t direct = 0;
  int32_t next = record;
  if (myFileType == FS_C) {
    direct = count - tail;
    if (direct > 0) next = 0;  // the rest follows at the current position
  } else if ((myFileType & typeMask) == FS_DISK && count > bounceLimit) {
    // Whole records that make whole words go straight into the buffer; the
    // rest (less than four records and a word) through the handle's words.
    long long length = fs_rsize_(&myIdent);
    if (length > 0) {
      // unit is the least common multiple of the record length and 4: the shortest run of whole
      // records that is also whole words.
      long long unit = length / gcd(length, 4) * 4;
      direct = static_cast<int32_t>((count - 1) / unit * unit);
      // With record 0 (the current position) the rest simply follows; otherwise it starts at the
      // record after the direct part.
      if (record != 0) next = static_cast<int32_t>(record + direct / length);
    }
  }
  if (direct > 0) {
    FS_read(myIdent, record, out, direct, &done, options, &status);
    myStatus = status;
    // A failed or short direct part ends the read; the bytes it gave are returned and the status
    // tells which case it was.
    if (status != FS_SUCCESS || done < direct) return done;
  }
  int32_t rest = count - direct, got = 0;
  // The word buffer is rounded up to whole words so the file system may fill its last word; only
  // min(got, rest) bytes are copied out.
  std::vector<uint32_t> words(static_cast<size_t>((rest + 3) / 4));
  FS_read(myIdent, next, words.data(), rest, &got, options, &status);
  myStatus = status;
  if (got > 0) std::memcpy(out + direct, words.data(), static_cast<size_t>(std::min(got, rest)));
  // When a direct part was read, a failed second read still returns the direct bytes, with the
  // failure left in myStatus.
  if (direct == 0) return got;
  return direct + std::max(got, 0);
}

// Files that are not byte-stream files take one readExact. Byte-stream files are read chunk by
// chunk, each at most chunkBytes, so 600000000 bytes become 268435456, 268435456 and 63129088. A
// failure is reported with the size of the request that failed.
long long iFile::read(long long record, void* buffer, long long count, int options) {
  if (myVerbose)
    say(formatted("iFile::read : Record:%lld nToRead:%lld Options:%d\n", record, count, options));
  check("iFile::read");
  auto failure = [&](long long asked) {
    return fail(formatted("%s Record: %s nToRead:%lld Options:%d", "iFile::read", decimal(record).c_str(), asked,
                          options)
                    .c_str());
  };
  if (myFileType != FS_C) {
    // The file system's transfers count bytes and records in 32 bits.
    if (count > INT32_MAX || record < INT32_MIN || record > INT32_MAX) {
      myStatus = count > INT32_MAX ? FS_BADPARAM : FS_BADRECNUM;
      return failure(count);
    }
    int32_t done = readExact(static_cast<int32_t>(record), buffer, static_cast<int32_t>(count), options);
    if (myVerbose) say(formatted("       Status:%d nRead:%d\n", myStatus, done));
    if (!isGood()) return failure(count);
    return done;
  }
  int32_t position = 0;
  // Positions that fit 32 bits go to the first chunk as they stand. A larger position is reached
  // by seekTo unless the file is already there (getPosition gives a byte offset, hence record -
  // 1); after that every chunk reads at the current position 0.
  if (record <= largestPosition32) {
    position = static_cast<int32_t>(record);
  } else if (getPosition() != record - 1) {
    seekTo(record);
    if (!isGood()) return failure(std::min(count, chunkBytes));
  }
  char* out = static_cast<char*>(buffer);
  long long total = 0, remaining = count;
  while (remaining > 0) {
    int32_t chunk = static_cast<int32_t>(std::min(remaining, chunkBytes));
    if (myVerbose)
      say(formatted("       Record:%d  Reading:%d   Remaining:%lld   Offset: %lld   Dest: %p\n", position, chunk,
                    remaining, total, static_cast<void*>(out)));
    int32_t done = readExact(position, out, chunk, options);
    if (!isGood()) {
      if (myVerbose) say(formatted("       Status:%d nRead:%lld\n", myStatus, total));
      return failure(chunk);
    }
    // A chunk that brings nothing or less than asked ends the file: the
    // read stops there instead of asking again.
    if (done <= 0) break;
    total += done;
    out += done;
    remaining -= done;
    // Later chunks continue at the current position, where the previous one ended.
    position = 0;
    if (done < chunk) break;
  }
  if (myVerbose) say(formatted("       Status:%d nRead:%lld\n", myStatus, total));
  return total;
}

// The position is split into an unsigned low and a signed high word (4294967301 gives low 5, high
// 1). No check runs here; read checks before calling it, and write tests the status afterwards.
void iFile::seekTo(long long record) {
  int32_t format = 9, low = static_cast<int32_t>(static_cast<uint32_t>(record)),
          high = static_cast<int32_t>(record >> 32);
  int32_t list = ir_new_(&format);
  ir_puti_(&list, &low);
  ir_puti_(&list, &high);
  int32_t about = FS_POSITION, status = 0;
  fs_setinfo_(" ", &myIdent, &about, &list, &status, 1);
  myStatus = status;
  if (myVerbose) say(formatted("       Seek Status:%d\n", status));
  ss_remove_(&list);
}

// No check runs before closing, so a handle with an uncleared error can still be closed; the ident
// is not reset.
void iFile::close() {
  if (myVerbose) say(formatted("iFile::close  %s\n", myFile.c_str()));
  int32_t status = 0;
  FS_close(myIdent, 0, &status);
  myStatus = status;
  if (myVerbose) say(formatted("       Status:%d\n", myStatus));
}

// Aligned slices go to partialRead for that one record. Otherwise offset 5 and count 6 widen to
// the words at bytes 4 to 12, whose 8 bytes are read and bytes 1 to 6 of them copied. When the
// widened end passes the record (length 10, offset 6, count 4 rounds the end to 12), the whole
// record is read instead and the slice copied from it. A failed read's result is passed through; a
// short one places only the bytes that came back.
long long iFile::recordSlice(long long record, int recordLength, int offset, int count, void* buffer) {
  if (offset % 4 == 0 && count % 4 == 0) return partialRead(offset, count, record, record, buffer);
  // The file system's partial read takes whole words: the words around the
  // slice are read and the slice copied out of them.
  int first = offset / 4 * 4;
  long long end = (static_cast<long long>(offset) + count + 3) / 4 * 4;
  if (end <= recordLength) {
    std::vector<uint32_t> words(static_cast<size_t>((end - first) / 4));
    long long got = partialRead(first, static_cast<int>(end - first), record, record, words.data());
    if (got < 0) return got;
    long long placed = std::max(0LL, std::min<long long>(count, got - (offset - first)));
    std::memcpy(buffer, reinterpret_cast<char*>(words.data()) + (offset - first), static_cast<size_t>(placed));
    return placed;
  }
  std::vector<uint32_t> words(static_cast<size_t>((recordLength + 3) / 4));
  long long got = read(record, words.data(), recordLength, FS_SYNC);
  if (got < 0) return got;
  long long placed = std::max(0LL, std::min<long long>(count, got - offset));
  std::memcpy(buffer, reinterpret_cast<char*>(words.data()) + offset, static_cast<size_t>(placed));
  return placed;
}

// Records number from 1. With record length 100, offset 250 and count 300: first 3, head 50, last
// 6, tail 50. So 50 bytes come from record 3 at byte 50, records 4 and 5 are read whole, and 50
// bytes come from the start of record 6.
long long iFile::byteRangeRead(char const* origin, long long offset, void* buffer, long long count) {
  // getRecordLength checks the handle, so an uncleared error is fatal even for an empty range.
  int length = getRecordLength();
  if (count <= 0) return 0;
  if (length < 1 || offset < 0) {
    myStatus = FS_BADPARAM;
    return fail(formatted("%s: a byte range needs records (record length %d) and an offset of 0 or more (%lld).",
                          origin, length, offset)
                    .c_str());
  }
  // Short parts are only printed; the read goes on, and only a bad status ends it early.
  auto shortPart = [&](char const* what, long long got, long long asked) {
    say(formatted("%s - stat != %s (%lld,%lld)\n", origin, what, got, asked));
  };
  long long first = offset / length + 1, head = offset - (first - 1) * length;
  long long last = (offset + count - 1) / length + 1, tail = offset + count - (last - 1) * length;
  char* out = static_cast<char*>(buffer);
  if (first == last) {
    long long got = recordSlice(first, length, static_cast<int>(head), static_cast<int>(count), out);
    if (got != count) shortPart("preRecordOffsetLen", got, count);
    // A failed slice counts as 0 bytes; the failure stays in the status.
    return std::max(got, 0LL);
  }
  long long total = 0;
  long long whole = first;
  if (head > 0) {
    long long asked = length - head;
    long long got = recordSlice(first, length, static_cast<int>(head), static_cast<int>(asked), out);
    if (got != asked) shortPart("preRecordOffsetLen", got, asked);
    total += std::max(got, 0LL);
    if (!isGood()) return total;
    // The buffer advances by the full part, so later parts land at their own offsets even after a
    // short one.
    out += asked;
    whole = first + 1;
  }
  // A tail equal to the record length means the last record is whole and joins the whole-record
  // reads.
  long long lastWhole = tail < length ? last - 1 : last;
  if (lastWhole >= whole) {
    long long asked = (lastWhole - whole + 1) * length, got = 0;
    // Whole records are grouped so each read asks at most chunkBytes bytes (at least one record
    // per read), keeping the count within 32 bits.
    long long perRead = std::max(1LL, chunkBytes / length);
    for (long long r = whole; r <= lastWhole && isGood(); r += perRead) {
      long long bytes = (std::min(lastWhole, r + perRead - 1) - r + 1) * length;
      long long done = read(r, out + (r - whole) * length, bytes, FS_SYNC);
      if (done > 0) got += done;
      // A short or failed group ends the whole-record part.
      if (done != bytes) break;
    }
    if (got != asked) shortPart("(lastRecord - firstRecord + 1) * reclen", got, asked);
    total += got;
    if (!isGood()) return total;
    out += asked;
  }
  if (tail < length) {
    long long got = recordSlice(last, length, 0, static_cast<int>(tail), out);
    if (got != tail) shortPart("postRecordOffsetLen", got, tail);
    total += std::max(got, 0LL);
  }
  return total;
}

}  // namespace FS
