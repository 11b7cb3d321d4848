/*
 * Reads a SEG-Y disk file as a trace store. Opening reads the binary header twice, first at byte 0
 * to refuse a VLR marker and then at byte 3200, and requires format code 1, 5 or 6. It then
 * converts the EBCDIC text header to ASCII, picks a layout (SegyShotFormat, or SegyFormatFile from
 * a spec) and, for .dsegy files, a Tressal mapper; last it counts traces and builds the record
 * buffer and key list. A TRACE range goes straight from file to values where myReadTraces can.
 * Other reads fill the RecordBuffer, extract the field, put it in host order and convert it with
 * SegyValueConversion.
 */
#include "stores/trace/SegyDiskStore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "baselib/base/FS.h"
#include "baselib/base/FcConvert.h"
#include "framework/Project.h"
#include "framework/RecordBuffer.h"
#include "model/AttributeMatch.h"
#include "naming/AttributeDefinition.h"
#include "naming/StoreDescription.h"
#include "stores/trace/SegyFormatFile.h"
#include "stores/trace/SegyShotFormat.h"
#include "stores/trace/SegyValueConversion.h"
#include "stores/trace/TraceRecordWindow.h"
#include "utility/ByteSwap.h"
#include "utility/DataType.h"
#include "utility/Message.h"
#include "utility/hInstance.h"
#include "utility/hUtl.h"

namespace {

const hUCString nameTRACE("TRACE");
const hLCString EXTENSION_TRESSAL_FORMAT("dsegy");
const int SEGY_BINARY_LENGTH = 400;
const int SEGY_TEXT_LENGTH = 3200;
// 3200 text bytes plus the 400-byte binary header: the first trace record starts here.
const long long SEGY_HEADER_LENGTH = 3600;
// Each trace record is this header followed by 4 bytes a sample.
const int TRACE_HEADER_LENGTH = 240;
char const* const DEFAULT_KEY = "CMP";
char const* const notOpen = "Segy Disk File has not been opened yet!";

}  // namespace

SegyDiskStore::SegyDiskStore(hHandle<Project> project)
    : FlatTraceStore(project, "SegyDiskStore", notOpen), myNInstances(0), mySamplesPerTrace(0), myTraceSize(0) {}

SegyDiskStore::~SegyDiskStore() = default;

void SegyDiskStore::open(StoreDescription const& description) {
  if (!description.isFlatFile())
    Message::fatal("SegyDiskStore::open(StoreDescription)", 0, "StoreDescription must contain a flat file.");
  hFilename const file = description.getFlatFileName();
  myLayoutSpecName = description.getFormatSpec();
  // With no spec named, a file data.sgy uses data.syf beside it if that exists; otherwise the
  // built-in layout is used.
  if (myLayoutSpecName.isBlank()) {
    hFilename beside(file);
    beside.setExtension("syf");
    if (FS::exists(beside)) myLayoutSpecName = beside.getFilename();
  }
  // A spec named in the description must exist; one found beside the file already does.
  if (!myLayoutSpecName.isBlank() && !FS::exists(hFilename(myLayoutSpecName)))
    Message::fatal("SegyDiskStore::open(StoreDescription)", 0, "Store format spec file '%s' doesn't exist.",
                   myLayoutSpecName.c_str());
  open(file);
}

void SegyDiskStore::open(hFilename const& file) {
  // A refused file leaves the store closed, not half open.
  try {
    myOpen(file);
  } catch (...) {
    // Any exception from myOpen, fatal refusals included, is passed on only after close().
    close();
    throw;
  }
}

void SegyDiskStore::myOpen(hFilename const& file) {
  char const* const origin = "SegyDiskStore::open";
  if (isOpen()) close();
  // A store opened again starts from an empty key list: the keys are added
  // afresh below and a duplicate would be refused.
  myKeyList.clear();
  openFile(file);
  // Read at byte 0 only to compare the first four bytes with the VLR marker; getHeader runs no
  // byte-order detection, so nothing is latched from these bytes.
  myCreateBinaryHeader(0);
  if (std::memcmp(myBinaryHeader->getHeader(), "=)=)", 4) == 0)
    Message::fatal(origin, 0, "VLR datafiles not supported yet!");
  // The same buffer now takes the real binary header at byte 3200; getFormatCode is the first
  // accessor call, so detection runs on these bytes.
  myCreateBinaryHeader(SEGY_TEXT_LENGTH);
  int const code = myBinaryHeader->getFormatCode();
  if (code != 5 && code != 6 && code != 1)
    Message::fatal(origin, 0, "Can only read IEEE and IBM format files at present.");

  std::vector<char> ebcdic(SEGY_TEXT_LENGTH);
  // Positions given to myFile.read are one-based: 1 is the first byte, just as
  // myCreateBinaryHeader passes offset + 1.
  long long const got = myFile.read(1, ebcdic.data(), SEGY_TEXT_LENGTH, Fs::FS_SYNC);
  if (!myFile.isGood() || got != SEGY_TEXT_LENGTH)
    Message::fatal(origin, 0, "Only read %d bytes from header of file %s.", myFile.isGood() ? static_cast<int>(got) : 0,
                   myFileName.c_str());
  myAsciiHeader.assign(SEGY_TEXT_LENGTH, ' ');
  int32_t count = SEGY_TEXT_LENGTH;
  // fc_ebctoasc_ takes its count by pointer and writes into the ASCII buffer, which is sized and
  // blank-filled just above.
  fc_ebctoasc_(&count, ebcdic.data(), myAsciiHeader.data());

  if (myLayoutSpecName.isBlank()) {
    myLayout.reset(new SegyShotFormat());
    // The layout gets the same binary header handle this store keeps.
    myLayout->setBinaryHeader(myBinaryHeader);
  } else {
    SegyFormatFile* layout = new SegyFormatFile();
    myLayout.reset(layout);
    layout->setBinaryHeader(myBinaryHeader);
    if (!layout->loadFormat(myLayoutSpecName))
      Message::fatal(origin, 0, "Store format spec file '%s' doesn't exist.", myLayoutSpecName.c_str());
  }

  myMapper.reset();
  // Compared case-insensitively, so .DSEGY also gets the mapper.
  if (hString::stricmp(myFileName.getExtension().c_str(), EXTENSION_TRESSAL_FORMAT.c_str()) == 0)
    myMapper.reset(new SegyTressalInstanceMapper());

  // Order matters: myGetNInstances sets myTraceSize, which myInitializeRecordBuffer needs, and the
  // key list comes from the layout chosen above.
  setAttributes(myLayout->getAttributeList());
  myGetNInstances();
  myInitializeRecordBuffer();
  myBuildKeyList();
  nameAttributeSet();
}

void SegyDiskStore::myCreateBinaryHeader(long long offset) {
  // Created when close() has emptied the handle; the second call in myOpen reuses its buffer.
  if (myBinaryHeader.isEmpty()) myBinaryHeader = new SegyBinaryHeader(nullptr);
  long long const n = myFile.read(offset + 1, myBinaryHeader->getHeader(), SEGY_BINARY_LENGTH, Fs::FS_SYNC);
  if (!myFile.isGood() || n != SEGY_BINARY_LENGTH) {
    int const shown = myFile.isGood() ? static_cast<int>(n) : 0;
    Message::fatal("SegyDiskStore::myCreateBinaryHeader", 0, "Only read %d bytes from header of file %s.", shown,
                   myFileName.c_str());
  }
}

void SegyDiskStore::myGetNInstances() {
  char const* const origin = "SegyDiskStore::myGetNInstances";
  requireOpen("myGetNInstances");
  // The field is 16 bits; counts above 32767 are taken as the unsigned
  // number they are.
  mySamplesPerTrace = static_cast<unsigned short>(myBinaryHeader->getNumberSamplePerTrace());
  // Every sample is taken as 4 bytes whatever the format code: 1501 samples give 6004 + 240 = 6244
  // bytes a trace.
  myTraceSize = 4 * mySamplesPerTrace + TRACE_HEADER_LENGTH;
  long long const size = myFile.getNRecords();
  if (myMapper) {
    myMapper->calculateNBlocks(myFileName.c_str(), size, myBinaryHeader->getNumberDataTracesPerRecord(),
                               myTraceSize);
    myNInstances = myMapper->getNInstances();
    return;
  }
  // A file of 3600 + 10 * 6244 = 66040 bytes gives 10; bytes short of a whole trace are dropped,
  // and the size check below reports them.
  long long const n = (size - SEGY_HEADER_LENGTH) / myTraceSize;
  if (n > static_cast<long long>(0xFFFFFFFFu))
    Message::fatal(origin, 0, "The file '%s' holds more traces than can be counted.", myFileName.c_str());
  // A negative quotient, from a file shorter than its headers, counts as 0 traces.
  myNInstances = static_cast<unsigned int>(n < 0 ? 0 : n);
  long long const expected = SEGY_HEADER_LENGTH + static_cast<long long>(myNInstances) * myTraceSize;
  if (expected != size)
    Message::error(origin, 0,
                   "The file '%s' is either incomplete or corrupt.\nFilesize is %s bytes but we expect %s when the "
                   "tracelength is %d",
                   myFileName.c_str(), hString::number(size).c_str(), hString::number(expected).c_str(),
                   mySamplesPerTrace);
}

void SegyDiskStore::myInitializeRecordBuffer() {
  // Records stay in the file's byte order: each field is put into this
  // machine's order by its own width when it is extracted (myToHostOrder),
  // since a layout may name one byte as fields of different widths.
  myRecordBuffer = new RecordBuffer(myTraceSize);
}

void SegyDiskStore::myToHostOrder(Attribute& values, DataType fileType) const {
  // Only a header found in the other byte order needs its fields turned.
  if (!myBinaryHeader->isByteSwapped()) return;
  // IBM samples stay in file order: their conversion handles byte order.
  if (values.getName() == nameTRACE && myBinaryHeader->getFormatCode() == 1) return;
  int const size = hUtl::dataTypeSize(fileType);
  // Single bytes have no order, and an empty attribute has no first instance to point at.
  if (size <= 1 || values.getNInstances() == 0) return;
  // The raw values lie packed from the first instance on, one record's
  // field after another.
  unsigned char* raw = static_cast<unsigned char*>(values.getPointer(1));
  std::size_t const field = static_cast<std::size_t>(size) * static_cast<std::size_t>(values.getLength());
  // Each instance holds getLength() values of size bytes: a 4-byte field of length 1 over 10
  // instances is turned as 10 words.
  for (unsigned int i = 0; i < values.getNInstances(); ++i) hUtl::swapBytes(raw + i * field, values.getLength(), size);
}

void SegyDiskStore::myBuildKeyList() {
  SegyFormatBase::KeyNames const& names = myLayout->getKeyNames();
  // A layout that names no keys still gets one, CMP.
  if (names.empty()) {
    myKeyList.addKey(AttributeDefinition::getDefinition(DEFAULT_KEY, 0, 0.0, 0.0));
    return;
  }
  for (hUCString const& name : names) myKeyList.addKey(AttributeDefinition::getDefinition(name, 0, 0.0, 0.0));
}

unsigned int SegyDiskStore::getNInstances() const { return myNInstances; }

int SegyDiskStore::getLength() const { return mySamplesPerTrace; }

hLCString SegyDiskStore::getClass() const {
  if (myLayout && !myLayout->getStoreClass().isBlank()) return myLayout->getStoreClass();
  return hLCString("seismic");
}

hLCString SegyDiskStore::getSubClass() const {
  if (myLayout && !myLayout->getStoreSubClass().isBlank()) return myLayout->getStoreSubClass();
  return hLCString("segydisk");
}

int SegyDiskStore::getVersion() const { return 1; }

// The key list stays as it is until the next open clears it.
void SegyDiskStore::close() {
  closeFile();
  myBinaryHeader = hHandle<SegyBinaryHeader>();
  myLayout.reset();
  myMapper.reset();
}

KeyList SegyDiskStore::getKeyList() const { return myKeyList; }

void SegyDiskStore::getKeyList(KeyList& keys) const { keys = myKeyList; }

SegyFormatBase const* SegyDiskStore::getFormatFile() const { return myLayout.get(); }

char const* SegyDiskStore::getEBCDICHeaderInASCII() const {
  // Null until an open has converted the text header.
  return myAsciiHeader.empty() ? nullptr : myAsciiHeader.data();
}

DataType SegyDiskStore::myCheckedFileType(Attribute const& values) const {
  requireOpen("read");
  DataType const fileType = myLayout->getSegyType(values.getName());
  // The raw values are extracted into the attribute's own storage before
  // they are converted, so a pair the conversion refuses is refused here,
  // before a byte moves.
  SegyValueConversion::check(values, fileType);
  return fileType;
}

void SegyDiskStore::read(Attribute& values, unsigned int first, unsigned int last) const {
  TraceRecordWindow::checkRange(first, last, myNInstances, "SegyDiskStore::read");
  DataType const fileType = myCheckedFileType(values);
  unsigned int const n = last - first + 1;
  // The direct path is tried only for TRACE without a mapper, and only when the record buffer does
  // not already hold the range.
  if (values.getName() == nameTRACE && !myMapper &&
      (myRecordBuffer->isEmpty() || !myRecordBuffer->isRange() || !myRecordBuffer->inside(first, last))) {
    values.resize(n, nullptr, nullptr, nullptr);
    // A false return means the path does not apply, and the read falls through to the record
    // buffer.
    if (myReadTraces(values, fileType, first, last)) return;
  }
  myAllocateRecordBuffer(first, last);
  values.resize(n, nullptr, nullptr, nullptr);
  // Bytes of the field in one record: a 4-byte type with 1501 samples gives 6004.
  int const bytes = hUtl::dataTypeSize(fileType) * values.getLength();
  int const offset = myLayout->getAttributeOffset(values.getName());
  myRecordBuffer->extractRange(values.getPointer(1), bytes, n, offset, first);
  myToHostOrder(values, fileType);
  SegyValueConversion::convert(values, fileType, *myBinaryHeader);
}

void SegyDiskStore::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  // A list that forms a contiguous range takes the range read, direct path included.
  if (hUtl::isListARange(instances)) {
    read(values, instances.front(), instances.back());
    return;
  }
  TraceRecordWindow::checkList(instances, myNInstances, "SegyDiskStore::read");
  DataType const fileType = myCheckedFileType(values);
  // An empty list still passes the type check first, so a refused pair is fatal even with nothing
  // to read.
  if (instances.empty()) {
    values.resize(0, nullptr, nullptr, nullptr);
    return;
  }
  myAllocateRecordBuffer(instances);
  unsigned int const n = static_cast<unsigned int>(instances.size());
  values.resize(n, nullptr, nullptr, nullptr);
  int const bytes = hUtl::dataTypeSize(fileType) * values.getLength();
  int const offset = myLayout->getAttributeOffset(values.getName());
  myRecordBuffer->extractList(values.getPointer(1), bytes, n, offset, instances);
  myToHostOrder(values, fileType);
  SegyValueConversion::convert(values, fileType, *myBinaryHeader);
}

bool SegyDiskStore::myReadTraces(Attribute& values, DataType fileType, unsigned int first, unsigned int last) const {
  int const code = myBinaryHeader->getFormatCode();
  int const offset = myLayout->getAttributeOffset(nameTRACE);
  int const samples = values.getLength();
  // Leaves to the record buffer anything but 4-byte samples of code 1, 5 or 6 that lie wholly
  // inside the trace record.
  if (hUtl::dataTypeSize(fileType) != 4 || samples <= 0 || offset < 0 ||
      static_cast<long long>(offset) + 4LL * samples > myTraceSize || (code != 1 && code != 5 && code != 6))
    return false;
  // The samples move from the file's bytes to the values in one pass: IEEE
  // samples of the other byte order are turned as they are copied, IBM words
  // converted as they are copied (those of a little-endian file turned into
  // the values first and converted there).
  bool const littleEndianFile = hUtl::isLittleEndian() != myBinaryHeader->isByteSwapped();
  // IBM words are turned only for a little-endian file, so the conversion always gets big-endian
  // words; IEEE samples are turned whenever the header was in the other order.
  bool const turn = code == 1 ? littleEndianFile : myBinaryHeader->isByteSwapped();
  // A piece of about 512 KiB: few enough calls for their cost not to count,
  // and the bytes still in the core's cache when they are converted.
  long long const traceSize = myTraceSize;
  // With 6244-byte traces, 524288 / 6244 = 83 traces a piece; a trace above 512 KiB still gives 1.
  long long const perRead = std::max(1LL, (1LL << 19) / traceSize);
  if (myStaging.size() < static_cast<size_t>(perRead * traceSize))
    myStaging.resize(static_cast<size_t>(perRead * traceSize));
  float* out = values.getFloat32Pointer(1);
  for (unsigned int i = first; i <= last;) {
    long long const count = std::min<long long>(perRead, static_cast<long long>(last - i) + 1);
    // The pieces follow each other in the file: only the first positions it.
    long long const at = SEGY_HEADER_LENGTH + static_cast<long long>(i - 1) * traceSize;
    bool const got = i == first ? TraceRecordWindow::read(myFile, at, myStaging.data(), count * traceSize)
                                : TraceRecordWindow::readOn(myFile, myStaging.data(), count * traceSize);
    if (!got)
      Message::fatal("SegyDiskStore::myAllocateRecordBuffer(range)", 0, "Failed to read instances %u:%u", first,
                     last);
    unsigned char const* from = myStaging.data() + offset;
    float* to = out + static_cast<long long>(i - first) * samples;
    if (turn) {
      // Turns the samples of all count traces into the values in one call, then for IBM converts
      // the count * samples words in place.
      hUtl::swapBytes(from, samples, myTraceSize, static_cast<unsigned int>(count), 4, to, 4 * samples);
      if (code == 1) FC_ibmtoieee(static_cast<int32_t>(count * samples), to, to);
    } else {
      for (long long k = 0; k < count; ++k) {
        // Big-endian IBM words convert straight from the staging buffer.
        if (code == 1)
          FC_ibmtoieee(samples, from + k * traceSize, to + k * samples);
        else
          std::memcpy(to + k * samples, from + k * traceSize, 4 * static_cast<size_t>(samples));
      }
    }
    i += static_cast<unsigned int>(count);
  }
  return true;
}

void SegyDiskStore::myAllocateRecordBuffer(unsigned int first, unsigned int last) const {
  if (!myMapper) {
    TraceRecordWindow::fillRange(myFile, *myRecordBuffer, SEGY_HEADER_LENGTH, first, last,
                                 "SegyDiskStore::myAllocateRecordBuffer(range)");
    return;
  }
  // Records already held for the range are not read again.
  if (!myRecordBuffer->isEmpty() && myRecordBuffer->isRange() && myRecordBuffer->inside(first, last)) return;
  char* buffer = static_cast<char*>(myRecordBuffer->allocate(first, last));
  SegyTressalInstanceMapper::MappedRanges runs;
  // The mapper turns the instance range into runs of file positions, which are read back to back
  // into the buffer.
  myMapper->convert(first, last, runs);
  for (auto const& run : runs) {
    // The distance from a run's first to its last position plus one trace record: a run from 3600
    // to 3600 + 2 * 6244 reads 3 * 6244 = 18732 bytes.
    long long const count = run.last - run.first + myTraceSize;
    if (!TraceRecordWindow::read(myFile, run.first, buffer, count)) {
      // Emptied before the fatal so that a later read does not take the partly filled buffer for
      // held records.
      myRecordBuffer->empty();
      Message::fatal("SegyDiskStore::myReadTressalData", 0,
                     "Failed to read %s bytes at position %s in the tressal segy file",
                     hString::number(count).c_str(), hString::number(run.first + 1).c_str());
    }
    buffer += count;
  }
}

void SegyDiskStore::myAllocateRecordBuffer(std::vector<unsigned int> const& instances) const {
  // A mapped file can only be read by range.
  if (myMapper) Message::fatal("SegyDiskStore::myAllocateRecordBuffer(ilist)", 0, "Tressal format not supported!");
  TraceRecordWindow::fillList(myFile, *myRecordBuffer, SEGY_HEADER_LENGTH, instances,
                              "SegyDiskStore::myAllocateRecordBuffer(ilist)");
}
