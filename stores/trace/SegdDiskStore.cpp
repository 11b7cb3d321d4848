/*
 * Opens a SEG-D disk file, decodes its general header, and from it works out the sample format,
 * the samples per trace, the header size, the trace-record size and how many whole records the
 * file holds. Opening runs in a fixed order. The header must come first, because the attribute
 * list needs the sample count and the record count needs the header size and format. The record
 * buffer is created last, once the record size is known. Each read first loads raw records into
 * the record buffer through TraceRecordWindow. myExtractData then decodes header fields or
 * converts samples from those buffered records into the caller's attribute.
 */
#include "stores/trace/SegdDiskStore.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "baselib/base/FcConvert.h"
#include "framework/Project.h"
#include "framework/RecordBuffer.h"
#include "model/AttributeMatch.h"
#include "naming/AttributeDefinition.h"
#include "naming/StoreDescription.h"
#include "stores/trace/SegdTraceHeader.h"
#include "stores/trace/TraceRecordWindow.h"
#include "utility/Message.h"
#include "utility/hInstance.h"

namespace {

const hUCString nameFFID("FFID");
const hUCString nameCHANNELSET("CHANNELSET");
const hUCString nameTRACENUMBER("TRACENUMBER");
const hUCString nameCHANNEL("CHANNEL");
const hUCString nameSEQUENCE("SEQUENCE");
const hUCString nameTRACE("TRACE");
// Files with this extension are treated as holding a BLOCK_LENGTH-byte block between the headers
// and the first trace record.
char const* const TRESSAL_EXTENSION = "dsegd";
// Size of the block skipped before the first record in blocked files; myGetNInstances also uses it
// to recognise the blocked layout from the file size.
const long long BLOCK_LENGTH = 2048;
// The mode of the 8015 conversion for demultiplexed data: the adjustment
// added to negative mantissas.
const int32_t formatDEMUX = 1;
// Value of trace-header byte 11 for which myExtractData writes zeros instead of converting
// samples.
const int DEAD_TRACE = 2;
// Reason text passed to the base class; the tests see it raised by members used on a store that is
// not open.
char const* const notOpen = "Segd Disk File has not been opened yet!";

// The one key list of every SEG-D store of the process, filled by the first
// store that opens.
KeyList& sharedKeys() {
  // A function-local static created on first use; close never clears it, so it outlives every
  // store.
  static KeyList keys;
  return keys;
}

}  // namespace

SegdDiskStore::SegdDiskStore(hHandle<Project> project)
    : FlatTraceStore(project, "SegdDiskStore", notOpen),
      myNInstances(0),
      mySamplesPerTrace(0),
      myRecordSize(0),
      myIsBlocked(false) {}

SegdDiskStore::~SegdDiskStore() = default;

void SegdDiskStore::open(StoreDescription const& description) {
  if (!description.isFlatFile())
    Message::fatal("SegdDiskStore::open(StoreDescription)", 0, "StoreDescription must contain a flat file.");
  open(description.getFlatFileName());
}

void SegdDiskStore::open(hFilename const& file) {
  // A refused file leaves the store closed, not half open.
  try {
    // Every step of opening runs inside this call, so a fatal message from any of them reaches the
    // handler below.
    myOpen(file);
  } catch (...) {
    close();
    // The original exception is rethrown unchanged, so the caller still sees why the file was
    // refused.
    throw;
  }
}

void SegdDiskStore::myOpen(hFilename const& file) {
  // Reopening an open store first releases the previous file and header.
  if (isOpen()) close();
  // The extension only sets the flag up front; myGetNInstances can still switch it on for other
  // names when the file size fits.
  myIsBlocked = file.getExtension() == TRESSAL_EXTENSION;
  openFile(file);
  myCreateBinaryHeader();
  myBuildAttributeList();
  myGetNInstances();
  // The buffer is created after myGetNInstances has set myRecordSize, which gives the size of each
  // record it holds.
  myRecordBuffer = new RecordBuffer(myRecordSize);
  nameAttributeSet();
}

void SegdDiskStore::myCreateBinaryHeader() {
  char const* const origin = "SegdDiskStore::myCreateBinaryHeader";
  // The nullptr constructor allocates the header's own 32-byte buffer, which the read below fills
  // in place; getHeader also clears the cached format code so it is decoded from the new bytes.
  if (myGeneralHeader.isEmpty()) myGeneralHeader = new SegdGeneralHeader(nullptr);
  long long const n = myFile.read(1, myGeneralHeader->getHeader(), SegdGeneralHeader::LENGTH, Fs::FS_SYNC);
  // Either a failed stream or a short read is fatal; when the stream is bad, the count reported is
  // 0.
  if (!myFile.isGood() || n != SegdGeneralHeader::LENGTH)
    Message::fatal(origin, 0, "Only read %d bytes from header of file %s.", myFile.isGood() ? static_cast<int>(n) : 0,
                   myFileName.c_str());
  // General header block 2 holds the extended and external header counts
  // when block 1 gives FF for them; a file too short for it keeps none.
  unsigned char block2[32];
  // A failed read here is not an error; getHeaderSize raises later only if block 1 says the counts
  // live in block 2.
  if (TraceRecordWindow::read(myFile, SegdGeneralHeader::LENGTH, block2, sizeof block2))
    myGeneralHeader->setGeneralHeader2(block2);
  int const code = myGeneralHeader->getFormatCode();
  // Any other code is fatal at open, for example 8036 in the tests.
  if (code != 8015 && code != 8058) Message::fatal(origin, 0, "Unsupported file format %d!", code);
}

void SegdDiskStore::myBuildAttributeList() {
  float const interval = myGeneralHeader->getSampleRate();
  int const recordLength = myGeneralHeader->getTraceLength();
  // Samples per trace: the record length over the sample interval; a
  // header without an interval leaves the record length as the count.
  mySamplesPerTrace = interval > 0.0f ? static_cast<int>(recordLength / static_cast<double>(interval)) : recordLength;
  // FFID and CHANNEL come from the central definitions; CHANNELSET, TRACENUMBER and SEQUENCE are
  // built here as single 32-bit integers.
  Attribute const ffid = AttributeDefinition::getDefinition(nameFFID, 0, 0.0, 0.0);
  Attribute const channel = AttributeDefinition::getDefinition(nameCHANNEL, 0, 0.0, 0.0);
  setAttributes({ffid, Attribute(nameCHANNELSET, "", hINT32, 1, 0.0, 0.0),
                 Attribute(nameTRACENUMBER, "", hINT32, 1, 0.0, 0.0), channel,
                 Attribute(nameSEQUENCE, "", hINT32, 1, 0.0, 0.0),
                 AttributeDefinition::getDefinition(nameTRACE, mySamplesPerTrace + 1, interval, 0.0)});
  KeyList& keys = sharedKeys();
  // Only the first store that opens fills the shared list; every later store gets the same two
  // keys.
  if (keys.getNKeys() == 0) {
    keys.addKey(ffid);
    keys.addKey(channel);
  }
}

long long SegdDiskStore::myDataOffset() const {
  // Example: a 96-byte header puts the first record at byte 96, or at 2144 in a blocked file.
  return myGeneralHeader->getHeaderSize() + (myIsBlocked ? BLOCK_LENGTH : 0);
}

void SegdDiskStore::myGetNInstances() {
  char const* const origin = "SegdDiskStore::myGetNInstances";
  requireOpen("myGetNInstances");
  int const code = myGeneralHeader->getFormatCode();
  long long const samples = mySamplesPerTrace;
  long long record;
  if (code == 8015) {
    // Format 8015 packs four samples into 10 bytes: 128 samples take 320 bytes, followed by the
    // trace header. The integer division drops any remainder of samples not divisible by 4.
    record = samples / 4 * 10 + SegdTraceHeader::LENGTH;
  } else if (code == 8058) {
    // Four bytes per sample: 128 samples take 512 bytes plus the trace header.
    record = 4 * samples + SegdTraceHeader::LENGTH;
  } else {
    Message::fatal(origin, 0, "Unhandled format code %d!", code);
  }
  myRecordSize = static_cast<int>(record);
  long long const size = myFile.getNRecords();
  long long const start = myDataOffset();
  // Counts whole records behind the data offset; a file no longer than the offset holds none.
  // Example: 96 + 4·532 − 100 = 2124 bytes gives (2124 − 96) / 532 = 3.
  long long n = size > start ? (size - start) / record : 0;
  long long expected = start + n * record;
  // The blocked layout is tried only when the plain count leaves a remainder. It is taken only if
  // the file is long enough to hold the block and the remaining bytes are an exact multiple of the
  // record size.
  if (expected != size && !myIsBlocked && size >= start + BLOCK_LENGTH &&
      (size - start - BLOCK_LENGTH) % record == 0) {
    // The records fit exactly behind a 2048-byte block: the blocked variant
    // under another name (also where the records are shorter than the block).
    myIsBlocked = true;
    n = (size - start - BLOCK_LENGTH) / record;
    expected = size;
  }
  // The count must fit the unsigned 32-bit instance count the store reports.
  if (n > static_cast<long long>(0xFFFFFFFFu))
    Message::fatal(origin, 0, "The file '%s' holds more traces than can be counted.", myFileName.c_str());
  myNInstances = static_cast<unsigned int>(n);
  if (expected == size) return;
  // A leftover partial record is only reported. The store stays open with the whole records
  // counted, and each remains readable.
  Message::error(origin, 0,
                 "The file '%s' is either incomplete or corrupt.\nFilesize is %s bytes but we expect %s when the "
                 "tracelength is %d",
                 myFileName.c_str(), hString::number(size).c_str(), hString::number(expected).c_str(),
                 mySamplesPerTrace);
}

unsigned int SegdDiskStore::getNInstances() const { return myNInstances; }

int SegdDiskStore::getLength() const { return mySamplesPerTrace; }

hLCString SegdDiskStore::getClass() const { return hLCString("seismic"); }

hLCString SegdDiskStore::getSubClass() const { return hLCString("segddisk"); }

int SegdDiskStore::getVersion() const { return 1; }

void SegdDiskStore::close() {
  closeFile();
  // Dropping the header and the blocked flag makes the next open start again from the file's name
  // and bytes alone.
  myGeneralHeader = hHandle<SegdGeneralHeader>();
  myIsBlocked = false;
}

KeyList SegdDiskStore::getKeyList() const { return sharedKeys(); }

void SegdDiskStore::getKeyList(KeyList& keys) const { keys = sharedKeys(); }

void SegdDiskStore::read(Attribute& values, unsigned int first, unsigned int last) const {
  // Instances are numbered from 1; the range is checked against the count before the open check,
  // so 0..2 or 3..5 on four instances is refused.
  TraceRecordWindow::checkRange(first, last, myNInstances, "SegdDiskStore::read");
  requireOpen("read");
  // Loads records first..last into the buffer from the data offset. The origin string is the one
  // reported when the file no longer holds them.
  TraceRecordWindow::fillRange(myFile, *myRecordBuffer, myDataOffset(), first, last,
                               "SegdDiskStore::myAllocateRecordBuffer(range)");
  // Builds the instance list first..last so that a single extractor serves both read overloads.
  std::vector<unsigned int> instances(last - first + 1);
  std::iota(instances.begin(), instances.end(), first);
  values.resize(static_cast<unsigned int>(instances.size()), nullptr, nullptr, nullptr);
  myExtractData(values, instances, "SegdDiskStore::myExtractData(range)");
}

void SegdDiskStore::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  // A gapless ascending list is handed to the range read, which does its own checks.
  if (hUtl::isListARange(instances)) {
    read(values, instances.front(), instances.back());
    return;
  }
  TraceRecordWindow::checkList(instances, myNInstances, "SegdDiskStore::read");
  // Values are sized to the list before anything is read, so a list that reaches here empty
  // returns with zero instances before the open check or any file access.
  values.resize(static_cast<unsigned int>(instances.size()), nullptr, nullptr, nullptr);
  if (instances.empty()) return;
  requireOpen("read");
  TraceRecordWindow::fillList(myFile, *myRecordBuffer, myDataOffset(), instances,
                              "SegdDiskStore::myAllocateRecordBuffer(ilist)");
  myExtractData(values, instances, "SegdDiskStore::myExtractData(ilist)");
}

void SegdDiskStore::myExtractData(Attribute& values, std::vector<unsigned int> const& instances,
                                  char const* origin) const {
  hUCString const& name = values.getName();
  SegdTraceHeader header;
  // CHANNEL is the instance number itself; no record bytes are looked at, so it works even for
  // records whose headers cannot be decoded.
  if (name == nameCHANNEL) {
    int* out = values.getInt32Pointer(1);
    for (unsigned int instance : instances) *out++ = static_cast<int>(instance);
    return;
  }
  int selector = -1;
  if (name == nameFFID) selector = SegdTraceHeader::FILE_NUMBER;
  if (name == nameCHANNELSET) selector = SegdTraceHeader::CHANNEL_SET;
  if (name == nameTRACENUMBER) selector = SegdTraceHeader::TRACE_NUMBER;
  // Each of FFID, CHANNELSET and TRACENUMBER is decoded from the trace header at the start of that
  // instance's buffered record.
  if (selector >= 0) {
    int* out = values.getInt32Pointer(1);
    for (unsigned int instance : instances) {
      header.setHeader(static_cast<unsigned char const*>(myRecordBuffer->getBuffer(instance, 0)));
      *out++ = header.getHeaderValue(selector);
    }
    return;
  }
  // SEQUENCE is in the attribute list but ends here, so reading it is fatal.
  if (name != nameTRACE) Message::fatal(origin, 0, "Unsupported attribute '%s' requested!", name.c_str());
  int const code = myGeneralHeader->getFormatCode();
  if (code != 8015 && code != 8058) Message::fatal(origin, 0, "Unsupported file format %d!", code);
  // n counts the trailing slot, so n − 1 samples are converted per trace. For the default TRACE of
  // 129 that is 128; an attribute of 200 asks for 199 and is refused when the file holds 128.
  int const n = values.getLength();
  // The samples converted come from the record: never more than it holds.
  if (n < 1 || n - 1 > mySamplesPerTrace)
    Message::fatal(origin, 0, "TRACE holds %d samples a trace, the file %d.", n - 1, mySamplesPerTrace);
  float* out = values.getFloat32Pointer(1);
  for (unsigned int instance : instances) {
    unsigned char const* record = static_cast<unsigned char const*>(myRecordBuffer->getBuffer(instance, 0));
    header.setHeader(record);
    // When byte 11 of the trace header equals DEAD_TRACE, all n values are set to zero, the
    // trailing slot included.
    if (record[11] == DEAD_TRACE) {
      std::fill(out, out + n, 0.0f);
    } else {
      // Only n − 1 samples are converted, which may be fewer than the record holds; the samples
      // start right after the trace header.
      int32_t count = n - 1;
      if (code == 8015) {
        int32_t mode = formatDEMUX;
        // The converter takes its count and mode by pointer; mode 1 selects the demultiplexed
        // adjustment.
        fc_8015toieee_(&count, record + SegdTraceHeader::LENGTH, out, &mode);
      } else {
        fc_8058toieee_(&count, record + SegdTraceHeader::LENGTH, out);
      }
      out[n - 1] = 0.0f;
    }
    // Each instance takes n consecutive floats, in the order of the instance list.
    out += n;
  }
}
