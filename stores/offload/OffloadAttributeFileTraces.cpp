// The trace records of an offload attribute file: reading and writing
// through the record cache, compressed traces, scattered reads, the CMP
// window and the group locator. The layout, the open and the attribute
// mapping are in OffloadAttributeFile.cpp.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/RecordBuffer.h"
#include "geometry/BinPos.h"
#include "stores/offload/KelvoAttributeTranslator.h"
#include "stores/offload/OffloadAttributeFile.h"
#include "utility/Message.h"
#include "utility/hInstance.h"

namespace {

// Transfer mode passed to every whole-record read and write of the file system; the partial reads
// of extractRange do not take it.
constexpr int transfer = Fs::FS_SYNC;
// Values of header word 89 that mark the two block shapes. A file of either shape decodes TRACE
// with myDecodeBlockForm, and myRefuseWrite refuses any write to it.
constexpr int shapeRectangular = 991;
constexpr int shapePolygonal = 995;
// The CMP window reaches this many instances beyond the one asked for.
constexpr unsigned int cmpWindow = 4096;
// A scale factor at or below this reads back as zeros.
constexpr float smallestScale = 1.0e-20f;
// One write of the record cache moves at most this many bytes.
constexpr long long largestWrite = 1LL << 30;
// Bytes of records a piecewise range read takes at a time: small enough to
// stay in the processor's caches until their values are extracted.
constexpr long long pieceBytes = 1LL << 20;

// An attribute of the same kind without instances.
Attribute describedAs(Attribute const& a) {
  // Copies the name, class, type, length, sample rate and first time, but no instances. The
  // scratch attributes are reset with it, so values from an earlier read never reach a new one.
  Attribute d(a.getName(), a.getClass(), a.getDataType(), a.getLength(), a.getSampleRate(), a.getFirstTime());
  // The original data type is set as well, so the copy describes the same kind as the source.
  d.setOriginalDataType(a.getOriginalDataType());
  return d;
}

// n instances, all bytes zero when the count had to change.
void sized(Attribute& a, unsigned int n) {
  // When the count already matches, the values are kept. The list decoders rely on this to leave
  // an entry 0 untouched. For example, sized(a, 5) on a 5-instance attribute changes nothing,
  // while on a 3-instance one it resizes to 5 and clears every byte.
  if (a.getNInstances() == n) return;
  a.resize(n, nullptr, nullptr, nullptr);
  // The memset covers all instances (getTotalNBytes). It is guarded because an attribute with no
  // instances has no first pointer to clear from.
  if (n > 0) std::memset(a.getPointer(1), 0, static_cast<std::size_t>(a.getTotalNBytes()));
}

// n instances, all bytes zero.
void zeroed(Attribute& a, unsigned int n) {
  // Unlike sized, this clears the values even when the count is already right.
  if (a.getNInstances() != n) a.resize(n, nullptr, nullptr, nullptr);
  if (n > 0) std::memset(a.getPointer(1), 0, static_cast<std::size_t>(a.getTotalNBytes()));
}

// A list that names its instances consecutively from a first one above 0.
bool isRange(std::vector<unsigned int> const& list) {
  // Entry 0 names no trace, so a list starting with it is never treated as a range. For example,
  // {4,5,6} goes through readRange(4, 6), while {0,1,2} stays a list.
  return !list.empty() && list.front() != 0 && hUtl::isListARange(list);
}

}  // namespace

// --- checks ----------------------------------------------------------------------------------

unsigned int OffloadAttributeFile::myNTraces() const {
  // The grid's count, bounded by the fold map's size, so no instance index can run past myFold. A
  // grid of 1000 bins with a fold map of 800 entries gives 800.
  unsigned int const n = getNInstances();
  return std::min(n, static_cast<unsigned int>(myFold.size()));
}

// Takes long long so that readRangeScattered's first + positions.size() - 1 can exceed the
// unsigned range and still be compared with n without wrapping.
void OffloadAttributeFile::myCheckFirstLast(long long first, long long last, long long n) const {
  char const* const origin = "OffloadAttributeFile::myCheckFirstLast()";
  if (first == 0) Message::fatal(origin, 0, "First instance must be >0, yours was %lld", first);
  if (first > last) Message::fatal(origin, 0, "First instance %lld must be <= last instance %lld.", first, last);
  if (last > n) Message::fatal(origin, 0, "Last instance %lld must be <= number of instances %lld.", last, n);
}

// last is a reference: 0 becomes N. With first 3, last 0 and N 10, the check covers 3..10 and last
// comes back as 10.
void OffloadAttributeFile::myCheckRange(char const* origin, Attribute const& attribute, unsigned int first,
                                        unsigned int& last) const {
  myMustHaveAttribute(origin, attribute);
  unsigned int const n = myNTraces();
  if (last == 0) {
    myCheckFirstLast(first, n, n);
    last = n;
  } else {
    myCheckFirstLast(first, last, n);
  }
}

// Checks only the upper bound: entry 0 passes, and the readers and writers treat it as naming no
// trace.
void OffloadAttributeFile::myCheckList(std::vector<unsigned int> const& instances) const {
  unsigned int const n = myNTraces();
  for (unsigned int i : instances)
    if (i > n)
      Message::fatal("OffloadAttributeFile::myCheckFirstLast()", 0,
                     "Last instance %lld must be <= number of instances %lld.", static_cast<long long>(i),
                     static_cast<long long>(n));
}

// --- the record cache --------------------------------------------------------------------------

void OffloadAttributeFile::getBufferRange(unsigned int& first, unsigned int& last) const {
  // Both are 0 until the file is open and the cache exists, which also tells cacheRange that
  // nothing is held.
  first = last = 0;
  if (!myIsOpen || !myRecordBuffer) return;
  // The cache numbers its records by instance, so these are the first and last instances held.
  first = myRecordBuffer->getFirstRecord();
  last = myRecordBuffer->getLastRecord();
}

void OffloadAttributeFile::myLoadBuffer(unsigned int first, unsigned int last) {
  // A range is served from a range cache only: a list cache may hold the
  // instances in another order, and is never dirty, so it is reloaded.
  RecordBuffer& buffer = *myRecordBuffer;
  // Any held range that contains the request serves it without I/O. For example, a cache of 10..50
  // serves 20..30.
  if (!buffer.isEmpty() && buffer.isRange() && buffer.inside(first, last)) return;
  // The changed records are written back before the cache is replaced; otherwise the changes would
  // be lost.
  myWriteBuffer();
  myReadBuffer(first, last);
}

void OffloadAttributeFile::myLoadBuffer(std::vector<unsigned int> const& instances) {
  RecordBuffer& buffer = *myRecordBuffer;
  // Any held cache (range or list) that contains every listed instance serves the list.
  if (!buffer.isEmpty() && buffer.inside(instances)) return;
  myWriteBuffer();
  myReadBuffer(instances);
}

void OffloadAttributeFile::myReadRecords(long long record, void* destination, long long nRecords) {
  long long const length = myRecordBuffer->getRecordLength();
  long long const bytes = nRecords * length;
  // Counts every call, failed ones included.
  ++myRecordReads;
  long long const got = myFile->read(record, destination, bytes, transfer);
  // The read must be good and return every byte; a short read counts as a failure.
  if (myFile->isGood() && got == bytes) return;
  // Zeros must never pass for the records. The failure is reported here;
  // the file stays usable.
  myRecordBuffer->empty();
  myDirtyRecords.clear();
  // The status is taken with clear(0) before clear(-1), so the message names the failure, then the
  // file's state is cleared for later reads.
  int const status = myFile->clear(0);
  myFile->clear(-1);
  Message::fatal("OffloadAttributeFile::myReadBuffer", 0, "Failed to read records %lld to %lld of %s (status=%d).",
                 record, record + nRecords - 1, myFilename.c_str(), status);
}

long long OffloadAttributeFile::myPolygonRecord(unsigned int instance) const {
  // The mask gives each bin a record position counted from the first data record, negative for
  // none. With position 7 and word 34 at 3, the record is 10. Callers ask only for live traces.
  int32_t const position = myPolygonMask[instance - 1];
  if (position < 0)
    Message::fatal("OffloadAttributeFile::myReadBuffer", 0, "The polygon mask of %s gives no record to live trace %u.",
                   myFilename.c_str(), instance);
  return static_cast<long long>(myFirstRecord()) + position;
}

void OffloadAttributeFile::myReadBuffer(unsigned int first, unsigned int last) {
  RecordBuffer& buffer = *myRecordBuffer;
  // The flags of the records being replaced go first. They are rebuilt below for the new range.
  myDirtyRecords.clear();
  // Without a polygon mask one read fills every record (a failed read empties
  // the cache), so the records need no zeroing first.
  bool const oneRead = myPolygonMask.empty();
  // The polygon path reads only the runs of live bins, so it takes allocate; a dead bin's record
  // is left as allocate prepared it.
  if (oneRead)
    buffer.allocateUnfilled(first, last);
  else
    buffer.allocate(first, last);
  // One flag per instance of first..last: a range of 10..14 gives 5 flags, all clear.
  myDirtyRecords.assign(static_cast<std::size_t>(last) - first + 1, 0);
  if (oneRead) {
    // Instance i sits at record word 34 + i - 1, so the whole range is one contiguous read.
    myReadRecords(static_cast<long long>(myFirstRecord()) + first - 1, buffer.getBuffer(first, 0),
                  static_cast<long long>(last) - first + 1);
    return;
  }
  // One read per run of live bins; a run's records follow each other.
  unsigned int i = first;
  while (i <= last) {
    // A dead bin has no record in the mask, so it is skipped.
    if (myFold[i - 1] == 0) {
      ++i;
      continue;
    }
    unsigned int const runFirst = i;
    long long const record = myPolygonRecord(i);
    while (i < last && myFold[i] != 0 && myPolygonRecord(i + 1) == record + (i + 1 - runFirst)) ++i;
    myReadRecords(record, buffer.getBuffer(runFirst, 0), static_cast<long long>(i) - runFirst + 1);
    // Moves past the run's last bin.
    ++i;
  }
}

void OffloadAttributeFile::myReadBuffer(std::vector<unsigned int> const& instances) {
  RecordBuffer& buffer = *myRecordBuffer;
  myDirtyRecords.clear();
  buffer.allocate(instances);
  // A list cache holds the records in list order: entry k at byte k x record length.
  unsigned char* const block = static_cast<unsigned char*>(buffer.getBuffer(0, 0));
  long long const length = buffer.getRecordLength();
  for (std::size_t k = 0; k < instances.size(); ++k) {
    unsigned int const i = instances[k];
    // Entry 0 and dead bins are not read; their slots are left as allocate prepared them.
    if (i == 0 || myFold[i - 1] == 0) continue;
    // Without a mask the record follows from the instance, as in the range read.
    long long const record = myPolygonMask.empty() ? static_cast<long long>(myFirstRecord()) + i - 1 : myPolygonRecord(i);
    myReadRecords(record, block + static_cast<long long>(k) * length, 1);
  }
}

void OffloadAttributeFile::myMarkDirty(unsigned int first, unsigned int n) {
  unsigned int const base = myRecordBuffer->getFirstRecord();
  // Indexes from the cache's first instance. at() throws std::out_of_range for an instance outside
  // the cached range.
  for (unsigned int k = 0; k < n; ++k) myDirtyRecords.at(first - base + k) = 1;
}

void OffloadAttributeFile::myMarkDirty(std::vector<unsigned int> const& instances) {
  unsigned int const base = myRecordBuffer->getFirstRecord();
  for (unsigned int i : instances)
    if (i != 0) myDirtyRecords.at(i - base) = 1;
}

void OffloadAttributeFile::myWriteBuffer() {
  // With nothing changed (which includes an empty flag vector after a list load or a failed read),
  // there is no lock and no I/O.
  if (std::find(myDirtyRecords.begin(), myDirtyRecords.end(), 1) == myDirtyRecords.end()) return;
  char const* const origin = "OffloadAttributeFile::myWriteBuffer";
  // myIOFile is null for a read-only open, so changed records there are fatal.
  if (myIOFile == nullptr)
    Message::fatal(origin, 0, "File %s is opened read only: its changed records cannot be written.",
                   myFilename.c_str());
  RecordBuffer& buffer = *myRecordBuffer;
  unsigned int const first = buffer.getFirstRecord();
  long long const length = buffer.getRecordLength();
  // Caps each write at largestWrite bytes: with 4096-byte records, that is 262144 records per
  // write. The max calls keep one record per write even when a record is longer than the cap, and
  // guard a zero length.
  long long const perWrite = std::max(1LL, largestWrite / std::max(1LL, length));
  // Every write happens under the lock; a bad state after any step terminates.
  myIOFile->lock();
  if (!myIOFile->isGood()) myIOFile->terminate();
  // Only the runs of changed records: another writer's traces in between stay.
  std::size_t k = 0;
  while (k < myDirtyRecords.size()) {
    if (myDirtyRecords[k] == 0) {
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < myDirtyRecords.size() && myDirtyRecords[end] != 0 &&
           static_cast<long long>(end - k) < perWrite)
      ++end;
    // Flag k belongs to the cache's instance first + k, whose record is word 34 + instance - 1.
    unsigned int const instance = first + static_cast<unsigned int>(k);
    long long const count = static_cast<long long>(end - k);
    // The byte count fits an int because perWrite holds it to largestWrite or one record.
    myIOFile->write(static_cast<long long>(myFirstRecord()) + instance - 1, buffer.getBuffer(instance, 0),
                    static_cast<int>(count * length), transfer);
    if (!myIOFile->isGood()) myIOFile->terminate();
    k = end;
  }
  myIOFile->unlock();
  if (!myIOFile->isGood()) myIOFile->terminate();
  // The flags are cleared only after every run has been written.
  std::fill(myDirtyRecords.begin(), myDirtyRecords.end(), 0);
}

void OffloadAttributeFile::cacheRange(unsigned int first, unsigned int last) {
  myOpenIfNeeded();
  unsigned int heldFirst = 0, heldLast = 0;
  getBufferRange(heldFirst, heldLast);
  // A held range equal to the request returns before any check. heldFirst != 0 keeps an empty
  // cache (0, 0) from matching a request of 0..0.
  if (heldFirst == first && heldLast == last && heldFirst != 0) return;
  myCheckFirstLast(first, last, myNTraces());
  unsigned int liveFirst = 0, liveLast = 0;
  // myCalcLive returns true when the range has no live trace, and then nothing is loaded.
  // Otherwise only the live span is cached: a request of 1..100 with live traces 20..80 caches
  // 20..80.
  if (!myCalcLive(first, last, liveFirst, liveLast)) myLoadBuffer(liveFirst, liveLast);
}

// --- dead traces and the mute --------------------------------------------------------------------

void OffloadAttributeFile::myZapDead(Attribute& attribute, unsigned int first, unsigned int last,
                                     unsigned int liveFirst, unsigned int liveLast) const {
  // Clears only the instances outside the live span; the bins inside it are left as read. With
  // first 10, last 20 and live 12..18, instances 1..2 (traces 10 and 11) and 10..11 (traces 19 and
  // 20) are cleared.
  std::size_t const nb = static_cast<std::size_t>(attribute.getNBytes());
  if (liveFirst > first) std::memset(attribute.getPointer(1), 0, nb * (liveFirst - first));
  if (last > liveLast) std::memset(attribute.getPointer(liveLast - first + 2), 0, nb * (last - liveLast));
}

void OffloadAttributeFile::myZapDead(Attribute& attribute, std::vector<unsigned int> const& instances) const {
  std::size_t const nb = static_cast<std::size_t>(attribute.getNBytes());
  // Bounded by both counts. An entry 0 keeps its value.
  unsigned int const n = std::min(attribute.getNInstances(), static_cast<unsigned int>(instances.size()));
  for (unsigned int k = 1; k <= n; ++k) {
    unsigned int const i = instances[k - 1];
    if (i != 0 && myFold[i - 1] == 0) std::memset(attribute.getPointer(k), 0, nb);
  }
}

// The values arrive packed at the stored size per instance and are spread to full length in place,
// each with m leading zero bytes. Word 18 counts the muted elements.
void OffloadAttributeFile::myExpandMute(Attribute& attribute) const {
  long long const m = static_cast<long long>(attribute.getElementNBytes()) * myHeader[18];
  unsigned int const n = attribute.getNInstances();
  if (m == 0 || n == 0) return;
  long long const stored = attribute.getNBytes() - m;
  unsigned char* const base = static_cast<unsigned char*>(attribute.getPointer(1));
  // Goes from the last instance down, because the target of instance k starts at or after its
  // packed start. Float32, 10 stored samples and a mute of 2 give 48 bytes full and 40 stored, so
  // instance 2 moves from byte 40 to byte 56.
  for (unsigned int k = n; k >= 1; --k) {
    unsigned char* const place = static_cast<unsigned char*>(attribute.getPointer(k));
    // memmove, because the source and target overlap for the low instances.
    std::memmove(place + m, base + (k - 1) * stored, static_cast<std::size_t>(stored));
    std::memset(place, 0, static_cast<std::size_t>(m));
  }
}

// --- reading ---------------------------------------------------------------------------------------

void OffloadAttributeFile::readRange(Attribute& attribute, unsigned int first, unsigned int last) {
  myOpenIfNeeded();
  myCheckRange("OffloadAttributeFile::readRange", attribute, first, last);
  // Generated attributes (CMP, INLINE, CROSSLINE, CMP.FOLD, OFFSET.BIN) come from the grid and the
  // fold map without touching records.
  if (myGeneratedAttribute(attribute, first, last)) return;
  unsigned int liveFirst = 0, liveLast = 0;
  if (myCalcLive(first, last, liveFirst, liveLast)) {
    // No live trace in the range gives all zeros: first 5, last 9 gives 5 zero instances.
    zeroed(attribute, last - first + 1);
    return;
  }
  // The piecewise path is tried first; when it does not apply, the live span is cached and
  // extracted.
  if (myReadLiveInPieces(attribute, first, last, liveFirst, liveLast)) return;
  myLoadBuffer(liveFirst, liveLast);
  myReadLive(attribute, myRangeKelvoAttribute, first, last, liveFirst, liveLast);
}

bool OffloadAttributeFile::myReadLiveInPieces(Attribute& attribute, unsigned int first, unsigned int last,
                                              unsigned int liveFirst, unsigned int liveLast) {
  RecordBuffer& buffer = *myRecordBuffer;
  // When the cache already holds the live span, there is no I/O to save, so the cached path is
  // used.
  if (!buffer.isEmpty() && buffer.isRange() && buffer.inside(liveFirst, liveLast)) return false;
  // A polygon mask breaks the one-record-per-instance layout, a compressed file needs decoding,
  // and a restored mute needs expanding, so each goes through myReadLive.
  if (!myPolygonMask.empty() || myIsCompressed() || (getRestoreMute() && attribute.getNameID() == myTraceID))
    return false;
  Attribute& kelvo = myRangeKelvoAttribute;
  myGetKelvoAttribute(attribute, kelvo);
  // The caller's attribute must have the stored type and length, unconverted, so that bytes can go
  // straight from the records into it.
  if (myNeedsConversionOf(kelvo) || attribute.getDataType() != kelvo.getDataType() ||
      attribute.getLength() != kelvo.getLength() || attribute.isVariableLength())
    return false;
  int const offset = myGetAttributeOffset(attribute);
  unsigned int const n = last - first + 1;
  // Resized without clearing: the live span is extracted over it and myZapDead clears the ends.
  if (attribute.getNInstances() != n) attribute.resize(n, nullptr, nullptr, nullptr);
  // The records come into the cache a piece at a time and each piece's
  // values go to the attribute while the processor's caches still hold it.
  myWriteBuffer();
  myDirtyRecords.clear();
  // Afterwards the cache holds the whole live span, clean, so later reads inside it come from the
  // cache.
  buffer.allocateUnfilled(liveFirst, liveLast);
  myDirtyRecords.assign(static_cast<std::size_t>(liveLast) - liveFirst + 1, 0);
  long long const length = buffer.getRecordLength();
  // Records per piece: with 8000-byte records, 1 MiB gives 131. It is never less than one.
  unsigned int const perRead = static_cast<unsigned int>(std::max(1LL, pieceBytes / std::max(1LL, length)));
  for (unsigned int i = liveFirst; i <= liveLast;) {
    unsigned int const k = std::min(perRead, liveLast - i + 1);
    myReadRecords(static_cast<long long>(myFirstRecord()) + i - 1, buffer.getBuffer(i, 0), k);
    // Trace i lands at the attribute's instance i - first + 1, the same place myReadLive would put
    // it.
    buffer.extractRange(attribute.getPointer(i - first + 1), attribute.getNBytes(), k, offset, i);
    i += k;
  }
  myZapDead(attribute, first, last, liveFirst, liveLast);
  return true;
}

void OffloadAttributeFile::myReadLive(Attribute& attribute, Attribute& kelvo, unsigned int first, unsigned int last,
                                      unsigned int liveFirst, unsigned int liveLast) {
  // A compressed TRACE is decoded by myCompressedTrace, which also handles dead traces.
  if (myCompressedTrace(attribute, first, last, liveFirst, liveLast)) return;
  int const offset = myGetAttributeOffset(attribute);
  myGetKelvoAttribute(attribute, kelvo);
  unsigned int const n = last - first + 1;
  // A caller's attribute that already has the stored form and the count
  // takes the values in place, without a scratch copy.
  bool const direct = !myNeedsConversionOf(kelvo) && attribute.getNInstances() == n &&
                      attribute.getDataType() == kelvo.getDataType() &&
                      attribute.getLength() == kelvo.getLength() && !attribute.isVariableLength();
  // Otherwise the values go through myRangeKelvoAttribute (or the scatter scratch) and are
  // converted into the caller's attribute.
  Attribute& target = direct ? attribute : kelvo;
  // Not zeroed: the live range is extracted over it and the ends are zeroed
  // after the conversion.
  if (target.getNInstances() != n) target.resize(n, nullptr, nullptr, nullptr);
  unsigned int const live = liveLast - liveFirst + 1;
  RecordBuffer const& buffer = *myRecordBuffer;
  if (getRestoreMute() && attribute.getNameID() == myTraceID) {
    // The file stores word 2 - word 18 elements per trace, the samples after the mute.
    long long const stored = static_cast<long long>(myHeader[2] - myHeader[18]) * target.getElementNBytes();
    unsigned char* const data = static_cast<unsigned char*>(target.getPointer(1));
    // The packed values start at (liveFirst - first) x stored bytes, so myExpandMute puts trace
    // liveFirst at instance liveFirst - first + 1.
    buffer.extractRange(data + (liveFirst - first) * stored, static_cast<int>(stored), live, offset, liveFirst);
    myExpandMute(target);
  } else {
    buffer.extractRange(target.getPointer(liveFirst - first + 1), target.getNBytes(), live, offset, liveFirst);
  }
  // Conversion rewrites every instance of the caller's attribute, so the ends are cleared after
  // it.
  if (!direct) myConvertAttribute(kelvo, attribute);
  myZapDead(attribute, first, last, liveFirst, liveLast);
}

void OffloadAttributeFile::readList(Attribute& attribute, std::vector<unsigned int> const& instances) {
  myOpenIfNeeded();
  myMustHaveAttribute("OffloadAttributeFile::readList", attribute);
  myDoReadList(attribute, instances);
}

void OffloadAttributeFile::myDoReadList(Attribute& attribute, std::vector<unsigned int> const& instances) {
  myCheckList(instances);
  // A consecutive list goes through readRange, which can use the piecewise path and serve it from
  // a range cache.
  if (isRange(instances)) {
    readRange(attribute, instances.front(), instances.back());
    return;
  }
  if (myGeneratedAttribute(attribute, instances)) return;
  myLoadBuffer(instances);
  if (!myCompressedTrace(attribute, instances)) {
    int const offset = myGetAttributeOffset(attribute);
    myGetKelvoAttribute(attribute, myListKelvoAttribute);
    unsigned int const n = static_cast<unsigned int>(instances.size());
    // An entry 0 names no trace: its instance reads as zeros.
    zeroed(myListKelvoAttribute, n);
    RecordBuffer const& buffer = *myRecordBuffer;
    if (getRestoreMute() && attribute.getNameID() == myTraceID) {
      // Bytes per instance that the file stores: the full length less the muted elements.
      int const stored = myListKelvoAttribute.getNBytes() - myListKelvoAttribute.getElementNBytes() * myHeader[18];
      buffer.extractList(n > 0 ? myListKelvoAttribute.getPointer(1) : nullptr, stored, n, offset, instances);
      myExpandMute(myListKelvoAttribute);
    } else {
      buffer.extractList(n > 0 ? myListKelvoAttribute.getPointer(1) : nullptr, myListKelvoAttribute.getNBytes(), n,
                         offset, instances);
    }
    // Converts to the caller's form; dead bins are cleared afterwards by myZapDead.
    myConvertAttribute(myListKelvoAttribute, attribute);
  }
  myZapDead(attribute, instances);
}

void OffloadAttributeFile::extractRange(Attribute& attribute, unsigned int first, unsigned int last) {
  myOpenIfNeeded();
  myCheckRange("OffloadAttributeFile::extractRange", attribute, first, last);
  // The path reads the attribute's field from each record by partial reads, without loading whole
  // records into the cache.
  if (myGeneratedAttribute(attribute, first, last)) return;
  unsigned int const n = last - first + 1;
  unsigned int liveFirst = 0, liveLast = 0;
  if (myCalcLive(first, last, liveFirst, liveLast)) {
    // The all-dead answer has TRACE's description, so its zeros have the file's trace length.
    if (myIsCompressed() && attribute.getNameID() == myTraceID) myDescribeTrace(attribute);
    zeroed(attribute, n);
    return;
  }
  RecordBuffer const& buffer = *myRecordBuffer;
  // Cached ranges, and the files whose records the partial read cannot
  // find or decode, go through the cache.
  if ((!buffer.isEmpty() && buffer.isRange() && buffer.inside(first, last)) || !myPolygonMask.empty() ||
      myIsBlockForm()) {
    // readRange uses the cache in these cases: a held range, a polygon mask (records not in
    // instance order), or a block form (whole-record decoding).
    readRange(attribute, first, last);
    return;
  }
  // The file must hold what the cache changed.
  myWriteBuffer();
  if (myIsCompressed() && attribute.getNameID() == myTraceID) {
    myDescribeTrace(attribute);
    sized(attribute, n);
    unsigned int const live = liveLast - liveFirst + 1;
    sized(myTraceI16ScalerAttribute, live);
    sized(myTraceI16Attribute, live);
    // Each record of a compressed trace holds a float scale at byte 0 and its int16 samples from
    // byte 4. Both are read packed from instance 1 of the scratch attributes, as myDecompressRange
    // expects.
    myPartialRead(myTraceI16ScalerAttribute, liveFirst, liveLast, 1, 0);
    myPartialRead(myTraceI16Attribute, liveFirst, liveLast, 1, 4);
    myDecompressRange(attribute, first, last, liveFirst, liveLast);
    // The scratch attributes are emptied after decoding so they hold no memory between calls.
    myTraceI16ScalerAttribute.resize(0, nullptr, nullptr, nullptr);
    myTraceI16Attribute.resize(0, nullptr, nullptr, nullptr);
    return;
  }
  myGetKelvoAttribute(attribute, myExtractKelvoAttribute);
  sized(myExtractKelvoAttribute, n);
  int const offset = myGetAttributeOffset(attribute);
  if (getRestoreMute() && myExtractKelvoAttribute.getNameID() == myTraceID) {
    // The stored form is the Kelvo description shortened by the mute. The partial read fetches
    // only that many elements per record.
    myExtractStoredAttribute = describedAs(myExtractKelvoAttribute);
    myExtractStoredAttribute.setLength(myExtractKelvoAttribute.getLength() - myHeader[18]);
    sized(myExtractStoredAttribute, n);
    // The live traces land at liveFirst - first + 1, aligned with the range. The ends are cleared
    // at the end by myZapDead.
    myPartialRead(myExtractStoredAttribute, liveFirst, liveLast, liveFirst - first + 1, offset);
    // Copying the stored attribute's total bytes to the start of the full attribute gives the
    // packed layout that myExpandMute spreads out.
    std::memcpy(myExtractKelvoAttribute.getPointer(1), myExtractStoredAttribute.getPointer(1),
                static_cast<std::size_t>(myExtractStoredAttribute.getTotalNBytes()));
    myExpandMute(myExtractKelvoAttribute);
  } else {
    myPartialRead(myExtractKelvoAttribute, liveFirst, liveLast, liveFirst - first + 1, offset);
  }
  myConvertAttribute(myExtractKelvoAttribute, attribute);
  myZapDead(attribute, first, last, liveFirst, liveLast);
}

void OffloadAttributeFile::myPartialRead(Attribute& attribute, unsigned int first, unsigned int last,
                                         unsigned int startInstance, int byteOffset) {
  // count bytes from byteOffset of every record firstRecord..lastRecord go to consecutive
  // instances from startInstance. 50 records of a 4-byte field must return 200 bytes.
  int const count = attribute.getNBytes();
  long long const firstRecord = static_cast<long long>(myFirstRecord()) + first - 1;
  long long const lastRecord = static_cast<long long>(myFirstRecord()) + last - 1;
  int const got = myFile->partialRead(byteOffset, count, firstRecord, lastRecord, attribute.getPointer(startInstance));
  long long const expected = static_cast<long long>(count) * (last - first + 1);
  if (!myFile->isGood() || got != expected) {
    int const status = myFile->clear(0);
    // The failure is reported here; the file stays usable.
    myFile->clear(-1);
    Message::fatal("OffloadAttributeFile::myPartialRead", 0,
                   "Failed to do a partial read against the datafile (fileOffset=%d, nbytes=%d, frecord=%d, "
                   "lrecord=%d, status=%d)!",
                   byteOffset, count, static_cast<int>(firstRecord), static_cast<int>(lastRecord), status);
  }
  // Values fetched this way did not come through the cache, so they go through the record buffer's
  // fixExternalData with their element count and type size.
  if (attribute.getNInstances() > 0)
    myRecordBuffer->fixExternalData(attribute.getPointer(1), static_cast<int>(attribute.getTotalLength()),
                                    attribute.getDataTypeSize());
}

bool OffloadAttributeFile::prepareBuffer(AttributeSetBuffer&) const { return false; }

void OffloadAttributeFile::readBufferRange(AttributeSetBuffer&, unsigned int, unsigned int) {
  Message::fatal("OffloadAttributeFile::readBufferRange", 0, "OffloadAttributeFile needs to implement this method.");
}

// --- writing ---------------------------------------------------------------------------------------

void OffloadAttributeFile::myRefuseWrite(char const* origin) const {
  // A restored mute with a nonzero word 18, either block shape, and a read-only open are refused
  // in that order, before the range is checked.
  if (getRestoreMute() && myHeader[18] != 0)
    Message::fatal(origin, 0, "Writing muted data when restoring is enabled is not supported yet!");
  if (myHeader[89] == shapePolygonal) Message::fatal(origin, 0, "Writing to a polygon moffload file is not supported yet!");
  if (myHeader[89] == shapeRectangular)
    Message::fatal(origin, 0, "Writing to a rectangular moffload file is not supported yet!");
  if (myIOFile == nullptr) Message::fatal(origin, 0, "File %s is opened read only and cannot be written.", myFilename.c_str());
}

void OffloadAttributeFile::writeRange(Attribute const& attribute, unsigned int first, unsigned int last) {
  char const* const origin = "OffloadAttributeFile::writeRange";
  myOpenIfNeeded();
  myRefuseWrite(origin);
  myCheckRange(origin, attribute, first, last);
  if (myWriteSpecialAttribute(attribute, first, last)) return;
  // An attribute without instances writes nothing. CMP.FOLD and OFFSET.BIN were already taken
  // above.
  if (attribute.getNInstances() == 0) return;
  // Checked and converted before any record changes.
  hHandle<Attribute> stored;
  bool const compressed = myIsCompressed() && attribute.getNameID() == myTraceID;
  if (!compressed) {
    // The record buffer may hold more than the range: its own check would let
    // the extra instances overwrite the records after last.
    if (attribute.getNInstances() > last - first + 1)
      Message::fatal(origin, 0, "%u instances of %s do not fit the %u instances from %u.", attribute.getNInstances(),
                     attribute.getName().c_str(), last - first + 1, first);
    // Converted and checked before the cache is loaded or changed, so a refused attribute leaves
    // the records as they were.
    stored = myStoredForm(origin, attribute);
  }
  // Loads first..last so insertRange finds every record in a range cache. This may write back and
  // replace the current cache.
  myLoadBuffer(first, last);
  if (myWriteCompressedTrace(origin, attribute, first, last)) return;
  int const offset = myGetAttributeOffset(attribute);
  // Fewer instances than the range change only the leading records: 3 instances written to 10..20
  // change and mark 10..12.
  unsigned int const n = stored->getNInstances();
  myRecordBuffer->insertRange(stored->getPointer(1), stored->getNBytes(), n, offset, first);
  myMarkDirty(first, n);
}

void OffloadAttributeFile::writeList(Attribute const& attribute, std::vector<unsigned int> const& instances) {
  char const* const origin = "OffloadAttributeFile::writeList";
  myOpenIfNeeded();
  myRefuseWrite(origin);
  myMustHaveAttribute(origin, attribute);
  myDoWriteList(attribute, instances);
}

void OffloadAttributeFile::myDoWriteList(Attribute const& attribute, std::vector<unsigned int> const& instances) {
  char const* const origin = "OffloadAttributeFile::writeList";
  myCheckList(instances);
  if (isRange(instances)) {
    writeRange(attribute, instances.front(), instances.back());
    return;
  }
  if (myWriteSpecialAttribute(attribute, instances)) return;
  unsigned int low = 0, high = 0;
  // high is 0 only when every entry is 0.
  hUtl::getLimits(instances, low, high);
  if (high == 0) return;  // no entry names a trace
  hHandle<Attribute> stored;
  bool const compressed = myIsCompressed() && attribute.getNameID() == myTraceID;
  if (!compressed) stored = myStoredForm(origin, attribute);
  // A range cache of low..high is loaded instead of a list cache, so myMarkDirty can index the
  // flags by instance. The list {3, 9, 5} loads 3..9.
  myLoadBuffer(low, high);
  if (myWriteCompressedTrace(origin, attribute, instances)) return;
  int const offset = myGetAttributeOffset(attribute);
  unsigned int const n = stored->getNInstances();
  myRecordBuffer->insertList(n > 0 ? stored->getPointer(1) : nullptr, stored->getNBytes(), n, offset, instances);
  myMarkDirty(instances);
}

bool OffloadAttributeFile::myWriteSpecialAttribute(Attribute const& attribute, unsigned int first, unsigned int last) {
  hUCStringTable::ID const id = attribute.getNameID();
  if (id == myOffsetBinID) return true;
  if (id != myCmpFoldID) return false;
  unsigned int const n = std::min(attribute.getNInstances(), last - first + 1);
  // CMP.FOLD changes the fold map in memory; flush merges it into the file. An attribute shorter
  // than the range changes only its own instances.
  for (unsigned int k = 0; k < n; ++k) myFold[first + k - 1] = attribute.getInt32(k + 1);
  return true;
}

bool OffloadAttributeFile::myWriteSpecialAttribute(Attribute const& attribute,
                                                   std::vector<unsigned int> const& instances) {
  hUCStringTable::ID const id = attribute.getNameID();
  if (id == myOffsetBinID) return true;
  if (id != myCmpFoldID) return false;
  unsigned int const n = std::min(attribute.getNInstances(), static_cast<unsigned int>(instances.size()));
  for (unsigned int k = 0; k < n; ++k)
    if (instances[k] != 0) myFold[instances[k] - 1] = attribute.getInt32(k + 1);
  return true;
}

hHandle<Attribute> OffloadAttributeFile::myStoredForm(char const* origin, Attribute const& attribute) const {
  // The translator gives the stored (Kelvo) form of the caller's attribute.
  hHandle<Attribute> stored = KelvoAttributeTranslator::convertToKelvo(attribute);
  if (attribute.getNameID() == myTraceID) {
    // TRACE must match the stored trace exactly: word 2 - word 18 float32 samples.
    int const samples = myHeader[2] - myHeader[18];
    if (stored->getDataType() != hFLOAT32 || stored->getLength() != samples || stored->isVariableLength())
      Message::fatal(origin, 0, "TRACE written to %s must hold %d float32 samples per trace, yours holds %d.",
                     myFilename.c_str(), samples, stored->getLength());
    return stored;
  }
  // Every trace-header field is one 32-bit word.
  if (stored->getDataType() == hINT16 && stored->getLength() == 1 && !stored->isVariableLength()) {
    // An INT16 field is widened to INT32 value by value, keeping its sign, so it fills the field's
    // 32-bit word.
    Attribute* wide = new Attribute(stored->getName(), stored->getClass(), hINT32, 1, stored->getSampleRate(),
                                    stored->getFirstTime());
    hHandle<Attribute> widened(wide);
    unsigned int const n = stored->getNInstances();
    wide->resize(n, nullptr, nullptr, nullptr);
    for (unsigned int k = 1; k <= n; ++k) wide->setInt32(k, stored->getInt16(k));
    return widened;
  }
  // Any other field must take exactly 4 bytes.
  if (stored->getNBytes() != 4 || stored->isVariableLength())
    Message::fatal(origin, 0, "Attribute %s of %d bytes does not fit its 32-bit field in %s.",
                   attribute.getName().c_str(), stored->getNBytes(), myFilename.c_str());
  return stored;
}

// --- compressed traces -------------------------------------------------------------------------------

bool OffloadAttributeFile::myIsBlockForm() const {
  // The two block shapes are read by whole-record decoding.
  return myHeader[89] == shapeRectangular || myHeader[89] == shapePolygonal;
}

void OffloadAttributeFile::myDescribeTrace(Attribute& attribute) const {
  AttributeOffset const* entry = myFind(myTraceID);
  Attribute const& trace = myHeskAttributes[entry->index];
  // A caller's attribute that already is a float32 of TRACE's length keeps its instances. Any
  // other attribute is redescribed and loses them.
  if (attribute.getDataType() == hFLOAT32 && attribute.getLength() == trace.getLength() &&
      !attribute.isVariableLength())
    return;
  attribute = describedAs(trace);
}

void OffloadAttributeFile::myDecodeBlockForm(unsigned int instance, float* values, int count) {
  // The block area is 2 x word 8 int16 values, taken from the start of the instance's cached
  // record.
  long long const areaWords = 2LL * myHeader[8];
  myBlockArea.resize(static_cast<std::size_t>(areaWords));
  std::memcpy(myBlockArea.data(), myRecordBuffer->getBuffer(instance, 0), static_cast<std::size_t>(areaWords) * 2);
  if (mySwapped) {
    // Written as 32-bit words in the other order: each word reversed puts
    // the floats right and leaves the 16-bit values exchanged in pairs.
    unsigned char* bytes = reinterpret_cast<unsigned char*>(myBlockArea.data());
    // Each step covers one 32-bit word (two int16 values) and reverses its four bytes. The area
    // has an even count of int16 values, so every word is covered.
    for (long long w = 0; w + 1 < areaWords; w += 2) {
      std::swap(bytes[2 * w], bytes[2 * w + 3]);
      std::swap(bytes[2 * w + 1], bytes[2 * w + 2]);
    }
  }
  // The decoder is also told whether the file is swapped, since the 16-bit values are still
  // exchanged in pairs.
  compression_moffld_int16read(count, values, mySwapped ? 1 : 0, myBlockArea.data(), areaWords);
}

bool OffloadAttributeFile::myCompressedTrace(Attribute& attribute, unsigned int first, unsigned int last,
                                             unsigned int liveFirst, unsigned int liveLast) {
  // Only TRACE of a compressed file; every other attribute is read as stored.
  if (!myIsCompressed() || attribute.getNameID() != myTraceID) return false;
  myDescribeTrace(attribute);
  sized(attribute, last - first + 1);
  if (myIsBlockForm()) {
    int const length = attribute.getLength();
    for (unsigned int i = first; i <= last; ++i) {
      float* values = attribute.getFloat32Pointer(i - first + 1);
      // A trace outside the live span or of fold 0 decodes to zeros.
      if (i < liveFirst || i > liveLast || myFold[i - 1] == 0)
        std::fill(values, values + length, 0.0f);
      else
        myDecodeBlockForm(i, values, length);
    }
    return true;
  }
  unsigned int const live = liveLast - liveFirst + 1;
  sized(myTraceI16ScalerAttribute, live);
  sized(myTraceI16Attribute, live);
  RecordBuffer const& buffer = *myRecordBuffer;
  // Scale words from byte 0 and samples from byte 4 of each live record, packed from instance 1.
  buffer.extractRange(myTraceI16ScalerAttribute.getPointer(1), 4, live, 0, liveFirst);
  buffer.extractRange(myTraceI16Attribute.getPointer(1), myTraceI16Attribute.getNBytes(), live, 4, liveFirst);
  myDecompressRange(attribute, first, last, liveFirst, liveLast);
  return true;
}

void OffloadAttributeFile::myDecompressRange(Attribute& attribute, unsigned int first, unsigned int last,
                                             unsigned int liveFirst, unsigned int liveLast) {
  int const length = attribute.getLength();
  int const mute = getRestoreMute() ? myHeader[18] : 0;
  // Decodes the fewer of the caller's room after the mute and the stored samples, never below 0. A
  // length of 1000 with a restored mute of 100 and 900 stored samples gives 100 zeros, then 900
  // decoded.
  int32_t const samples = std::max(0, std::min(length - mute, myHeader[2] - myHeader[18]));
  for (unsigned int i = first; i <= last; ++i) {
    float* values = attribute.getFloat32Pointer(i - first + 1);
    if (i < liveFirst || i > liveLast || myFold[i - 1] == 0) {
      std::fill(values, values + length, 0.0f);
      continue;
    }
    // k indexes the packed live span: trace liveFirst is scratch instance 1.
    unsigned int const k = i - liveFirst + 1;
    // Cleared first, so the mute and any samples past the decoded count are zero.
    std::fill(values, values + length, 0.0f);
    myInt16ToFloat32Routine(myTraceI16ScalerAttribute.getFloat32Pointer(k), myTraceI16Attribute.getInt16Pointer(k),
                            values + mute, &samples);
  }
}

bool OffloadAttributeFile::myCompressedTrace(Attribute& attribute, std::vector<unsigned int> const& instances) {
  if (!myIsCompressed() || attribute.getNameID() != myTraceID) return false;
  myDescribeTrace(attribute);
  unsigned int const n = static_cast<unsigned int>(instances.size());
  int const length = attribute.getLength();
  if (myIsBlockForm()) {
    sized(attribute, n);
    for (unsigned int k = 0; k < n; ++k) {
      unsigned int const i = instances[k];
      // Entry 0 keeps its values: sized changed nothing when the count was already right.
      if (i == 0) continue;
      float* values = attribute.getFloat32Pointer(k + 1);
      if (myFold[i - 1] == 0)
        std::fill(values, values + length, 0.0f);
      else
        myDecodeBlockForm(i, values, length);
    }
    return true;
  }
  sized(myTraceI16ScalerAttribute, n);
  sized(myTraceI16Attribute, n);
  RecordBuffer const& buffer = *myRecordBuffer;
  // The same record layout as the range read: the scale at byte 0, the samples from byte 4.
  buffer.extractList(n > 0 ? myTraceI16ScalerAttribute.getPointer(1) : nullptr, 4, n, 0, instances);
  buffer.extractList(n > 0 ? myTraceI16Attribute.getPointer(1) : nullptr, myTraceI16Attribute.getNBytes(), n, 4,
                     instances);
  sized(attribute, n);
  int const mute = getRestoreMute() ? myHeader[18] : 0;
  int32_t const samples = std::max(0, std::min(length - mute, myHeader[2] - myHeader[18]));
  for (unsigned int k = 1; k <= n; ++k) {
    unsigned int const i = instances[k - 1];
    // Entry 0 keeps its values; a dead entry is cleared by the caller.
    if (i == 0 || myFold[i - 1] == 0) continue;
    float* values = attribute.getFloat32Pointer(k);
    // Only the mute is cleared here; the decoder fills samples from there.
    std::fill(values, values + mute, 0.0f);
    myInt16ToFloat32Routine(myTraceI16ScalerAttribute.getFloat32Pointer(k), myTraceI16Attribute.getInt16Pointer(k),
                            values + mute, &samples);
  }
  return true;
}

void OffloadAttributeFile::myCheckCompressible(char const* origin, Attribute const& attribute) const {
  int const samples = myHeader[2] - myHeader[18];
  // Each written trace must have the stored sample count as float32, and every sample must be
  // finite.
  if (attribute.getDataType() != hFLOAT32 || attribute.getLength() != samples || attribute.isVariableLength())
    Message::fatal(origin, 0, "TRACE written to %s must hold %d float32 samples per trace, yours holds %d.",
                   myFilename.c_str(), samples, attribute.getLength());
  unsigned int const n = attribute.getNInstances();
  for (unsigned int k = 1; k <= n; ++k) {
    float const* values = attribute.getFloat32Pointer(k);
    for (int s = 0; s < samples; ++s)
      if (!std::isfinite(values[s]))
        Message::fatal(origin, 0, "Trace %u written to %s holds a sample that is not a finite number.", k,
                       myFilename.c_str());
  }
}

void OffloadAttributeFile::myCompressData(Attribute const& trace, Attribute& scalers, Attribute& samples) const {
  unsigned int const n = trace.getNInstances();
  sized(scalers, n);
  sized(samples, n);
  int32_t const length = trace.getLength();
  // Each trace is packed by itself into one scale and its int16 samples with
  // myFloat32ToInt16Routine (ds_float32toint16_ unless changed).
  for (unsigned int k = 1; k <= n; ++k)
    myFloat32ToInt16Routine(scalers.getFloat32Pointer(k), samples.getInt16Pointer(k), trace.getFloat32Pointer(k),
                            &length);
}

bool OffloadAttributeFile::myWriteCompressedTrace(char const* origin, Attribute const& attribute, unsigned int first,
                                                  unsigned int last) {
  if (!myIsCompressed() || attribute.getNameID() != myTraceID) return false;
  myCheckCompressible(origin, attribute);
  myCompressData(attribute, myTraceI16ScalerAttribute, myTraceI16Attribute);
  unsigned int const n = attribute.getNInstances();
  // Every scale must exceed smallestScale. The negated test also fails a NaN scale.
  for (unsigned int k = 1; k <= n; ++k)
    if (!(myTraceI16ScalerAttribute.getFloat32(k) > smallestScale))
      Message::fatal(origin, 0, "Trace %u written to %s is too large to be stored compressed.", k,
                     myFilename.c_str());
  if (n == 0) return true;
  // The traces must fit first..last; only the first n records are changed and marked.
  if (n > last - first + 1)
    Message::fatal(origin, 0, "%u traces do not fit the %u instances from %u.", n, last - first + 1, first);
  RecordBuffer& buffer = *myRecordBuffer;
  // Scales go at byte 0 and samples from byte 4, the layout the read paths decode.
  buffer.insertRange(myTraceI16ScalerAttribute.getPointer(1), 4, n, 0, first);
  buffer.insertRange(myTraceI16Attribute.getPointer(1), myTraceI16Attribute.getNBytes(), n, 4, first);
  myMarkDirty(first, n);
  return true;
}

bool OffloadAttributeFile::myWriteCompressedTrace(char const* origin, Attribute const& attribute,
                                                  std::vector<unsigned int> const& instances) {
  if (!myIsCompressed() || attribute.getNameID() != myTraceID) return false;
  myCheckCompressible(origin, attribute);
  unsigned int const n = attribute.getNInstances();
  // A list write needs exactly one trace per entry, unlike the range write, which takes fewer.
  if (n != instances.size())
    Message::fatal(origin, 0, "%u traces given for %u instances.", n, static_cast<unsigned int>(instances.size()));
  myCompressData(attribute, myTraceI16ScalerAttribute, myTraceI16Attribute);
  for (unsigned int k = 1; k <= n; ++k)
    if (instances[k - 1] != 0 && !(myTraceI16ScalerAttribute.getFloat32(k) > smallestScale))
      Message::fatal(origin, 0, "Trace %u written to %s is too large to be stored compressed.", k,
                     myFilename.c_str());
  if (n == 0) return true;
  RecordBuffer& buffer = *myRecordBuffer;
  buffer.insertList(myTraceI16ScalerAttribute.getPointer(1), 4, n, 0, instances);
  buffer.insertList(myTraceI16Attribute.getPointer(1), myTraceI16Attribute.getNBytes(), n, 4, instances);
  myMarkDirty(instances);
  return true;
}

void OffloadAttributeFile::myFloat32ToInt16(float& scale, short* packed, float const* samples, int n) const {
  int32_t const count = n;
  // Packs n samples and returns their scale through scale.
  ds_float32toint16_(&scale, packed, samples, &count);
}

void OffloadAttributeFile::myFloat32ToInt16WithSwap(float& scale, short* packed, float const* samples, int n) const {
  int32_t const count = n;
  // The same packing through the routine named with a swap.
  ds_float32toint16withswap_(&scale, packed, samples, &count);
}

// --- scattered reads --------------------------------------------------------------------------------

bool OffloadAttributeFile::myScatterRead(Attribute const& attribute, unsigned int first, unsigned int last,
                                         bool noLive, unsigned int liveFirst, unsigned int liveLast) {
  // Redescribed on every call, so the previous attribute's values and kind never carry over.
  myScatterAttribute = describedAs(attribute);
  if (myGeneratedAttribute(myScatterAttribute, first, last)) return true;
  // A range with no live trace gives false, and the caller places zeros.
  if (noLive) return false;
  myLoadBuffer(liveFirst, liveLast);
  myReadLive(myScatterAttribute, myScatterKelvoAttribute, first, last, liveFirst, liveLast);
  return true;
}

namespace {

// The positions' bound: the target's instance count, or n for a target
// without instances; fatal when the target is smaller than the range or a
// position lies outside the bound.
unsigned int checkedBound(char const* origin, char const* badPosition, Attribute const& target,
                          std::vector<unsigned int> const& positions) {
  unsigned int const n = static_cast<unsigned int>(positions.size());
  unsigned int const count = target.getNInstances();
  if (count != 0 && count < n)
    Message::fatal(origin, 0, "Attribute too small, contains %d instances but we need %d and it's not safe to resize!",
                   static_cast<int>(count), static_cast<int>(n));
  // For an empty target the bound is the position count. Positions {3, 1, 2} into an empty target
  // give bound 3; a target of 10 instances accepts positions up to 10.
  unsigned int const bound = count == 0 ? n : count;
  for (unsigned int p : positions)
    if (p == 0 || p > bound) Message::fatal(origin, 0, badPosition, static_cast<int>(p), static_cast<int>(bound));
  return bound;
}

}  // namespace

void OffloadAttributeFile::readRangeScattered(Attribute& attribute, unsigned int first,
                                              std::vector<unsigned int> const& positions) {
  char const* const origin = "OffloadAttributeFile::readRangeScattered(attr)";
  myOpenIfNeeded();
  if (positions.empty()) Message::fatal(origin, 0, "No entries in list!");
  // Traces first..first + size - 1 go to the listed positions in order. first 20 with positions
  // {5, 1, 3} puts traces 20, 21 and 22 into instances 5, 1 and 3. Computed in long long so it
  // cannot wrap.
  long long const last = static_cast<long long>(first) + static_cast<long long>(positions.size()) - 1;
  myMustHaveAttribute(origin, attribute);
  myCheckFirstLast(first, last, myNTraces());
  checkedBound(origin, "Scattered write to instance %d is outsize of the range 1:%d!", attribute, positions);
  unsigned int liveFirst = 0, liveLast = 0;
  unsigned int const end = static_cast<unsigned int>(last);
  // The live span is found once and shared by every attribute read.
  bool const noLive = myCalcLive(first, end, liveFirst, liveLast);
  myPlaceScattered(origin, attribute, myScatterRead(attribute, first, end, noLive, liveFirst, liveLast), positions);
}

void OffloadAttributeFile::readRangeScattered(std::list<Attribute>& attributes, unsigned int first,
                                              std::vector<unsigned int> const& positions) {
  char const* const origin = "OffloadAttributeFile::readRangeScattered(alist)";
  myOpenIfNeeded();
  if (positions.empty()) Message::fatal(origin, 0, "No entries in list!");
  // An empty attribute list still opens the file and checks the positions, then returns.
  if (attributes.empty()) return;
  long long const last = static_cast<long long>(first) + static_cast<long long>(positions.size()) - 1;
  myMustHaveAttribute(origin, attributes.front());
  myCheckFirstLast(first, last, myNTraces());
  // Every attribute and position is checked before any value moves.
  for (Attribute const& a : attributes) {
    if (!myHasAttribute(a.getNameID()))
      Message::fatal("OffloadAttributeFile::myGetAttributeOffset", 0, "Attribute %s was not found in list.",
                     a.getName().c_str());
    checkedBound(origin, "Scattered write to position %d is outsize of the range 1:%d!", a, positions);
  }
  unsigned int liveFirst = 0, liveLast = 0;
  unsigned int const end = static_cast<unsigned int>(last);
  bool const noLive = myCalcLive(first, end, liveFirst, liveLast);
  // myScatterAttribute is rewritten for each attribute, so each one is placed before the next is
  // read. All of them share the record cache of the live span.
  for (Attribute& a : attributes)
    myPlaceScattered(origin, a, myScatterRead(a, first, end, noLive, liveFirst, liveLast), positions);
}

void OffloadAttributeFile::myPlaceScattered(char const* origin, Attribute& target, bool has,
                                            std::vector<unsigned int> const& positions) {
  // A size mismatch is fatal only when file values are to be copied; zeros fit any size.
  if (has && myScatterAttribute.getNBytes() != target.getNBytes())
    Message::fatal(origin, 0, "Attribute %s holds %d bytes per instance, the file gives %d.",
                   target.getName().c_str(), target.getNBytes(), myScatterAttribute.getNBytes());
  // A target without instances becomes one instance per position, cleared. The positions checked
  // against that same bound fit it.
  if (target.getNInstances() == 0) zeroed(target, static_cast<unsigned int>(positions.size()));
  std::size_t const nb = static_cast<std::size_t>(target.getNBytes());
  for (std::size_t k = 0; k < positions.size(); ++k) {
    void* place = target.getPointer(positions[k]);
    if (has)
      std::memcpy(place, myScatterAttribute.getPointer(static_cast<unsigned int>(k + 1)), nb);
    else
      std::memset(place, 0, nb);
  }
}

// --- the CMP window and the group locator -------------------------------------------------------

int OffloadAttributeFile::myReadCachedCMP(unsigned int instance) {
  // A file that stores no CMP offers no sample.
  if (!myHasAttribute(myCmpID)) return 0;
  // Reads a window of instance..min(instance + 4096, N) on a miss, up to 4097 instances.
  if (myCmpCacheFirst == 0 || instance < myCmpCacheFirst || instance > myCmpCacheLast) {
    unsigned int const n = myNTraces();
    unsigned int const first = instance;
    unsigned int const last =
        static_cast<unsigned int>(std::min<unsigned long long>(static_cast<unsigned long long>(instance) + cmpWindow, n));
    // The window is marked empty before the read, so a failing read leaves no stale bounds.
    myCmpCacheFirst = myCmpCacheLast = 0;
    readRange(myCmpAttribute, first, last);
    myCmpCacheFirst = first;
    myCmpCacheLast = last;
  }
  // With a window of 4000..8096, instance 5000 is value 1001.
  return myCmpAttribute.getInt32(instance - myCmpCacheFirst + 1);
}

bool OffloadAttributeFile::locateByGroups(Attribute const& groups, unsigned int first, unsigned int last,
                                          std::vector<unsigned int>& instances) {
  hUCStringTable::ID const id = groups.getNameID();
  if (id != myInlineID && id != myCrosslineID) return false;
  (void)myGrid.get();  // a file without a grid is refused here
  myOpenIfNeeded();
  CMPBasicGrid const* grid = myGrid.get();
  int32_t const* w = myHeader.data();
  // Counted in unsigned long long so that a last of UINT_MAX still ends the loop.
  for (unsigned long long group = first; group <= last; ++group) {
    unsigned int const g = static_cast<unsigned int>(group);
    if (id == myInlineID) {
      // The group's INLINE value, paired with word 11, gives the row's first instance; a position
      // off the grid skips the group. The row is word 9 consecutive instances.
      int const u = grid->convertBinToUV(BinPos(groups.getInt32(g), w[11]));
      if (!grid->isValidUV(u)) continue;
      for (int c = 0; c < w[9]; ++c) instances.push_back(static_cast<unsigned int>(u + c));
    } else {
      // The group's CROSSLINE value, paired with word 12, gives the column's first instance; the
      // column steps by word 9 for word 10 instances. With word 9 at 100, word 10 at 3 and u at 7,
      // that gives 7, 107 and 207.
      int const u = grid->convertBinToUV(BinPos(w[12], groups.getInt32(g)));
      if (!grid->isValidUV(u)) continue;
      for (int r = 0; r < w[10]; ++r)
        instances.push_back(static_cast<unsigned int>(u + static_cast<long long>(r) * w[9]));
    }
  }
  return true;
}
