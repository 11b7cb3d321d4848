// Opening a Zov store: the kind of source by its name, the layout of tape
// images and tape sets, and the adoption of an index file.

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>

#include "framework/Project.h"
#include "baselib/base/FS.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/iFile.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "stores/trace/TapeSetReader.h"
#include "stores/trace/Yfswrapper.h"
#include "stores/trace/Ytraceio.h"
#include "stores/trace/ZovDiskStore.h"
#include "stores/trace/ZovDiskStoreRecord.h"
#include "utility/Message.h"
#include "utility/SystemPropertyManager.h"
#include "utility/hTokenizer.h"

namespace {

// Reverses the four bytes of a word, for the tests of the first words against 30 and 10 in either
// order.
uint32_t swapped(uint32_t w) { return __builtin_bswap32(w); }

// Word k (0-based) of a byte array in this machine's order, copied out so any alignment is
// allowed.
int32_t wordAt(unsigned char const* bytes, int k) {
  int32_t w;
  std::memcpy(&w, bytes + 4 * k, 4);
  return w;
}

// The devices of a tape-set name, or false when the name is no tape set.
// The keyword ends at its '=' or blank; the rest is cut at ',', ':' and '='.
bool tapeSetDevices(std::string const& name, std::list<hString>& devices) {
  // Names shorter than six characters are never tape sets, so "T=a" alone is not one; the
  // upper-case copy is only for matching the keyword.
  if (name.size() < 6) return false;
  std::string upper;
  for (char c : name) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  static char const* const keywords[] = {"TAPES=", "TAPES ", "TAPE=", "TAPE ", "T=", "T "};
  for (char const* keyword : keywords) {
    size_t const n = std::strlen(keyword);
    if (upper.compare(0, n, keyword) != 0) continue;
    // The devices are cut from the original name, so they keep their case: "tape=a,b" gives a and
    // b, "TAPE=a:b=c" gives a, b and c.
    hTokenizer pieces(hString(name.substr(n).c_str()), hString(",:="));
    hString piece;
    while (pieces.next(piece)) devices.push_back(piece);
    return true;
  }
  return false;
}

// Reads exactly n bytes from the descriptor.
bool readFully(int32_t descriptor, void* buffer, int32_t n) { return ZOVFSread(descriptor, buffer, n) == n; }

// The file's size in bytes as the file system tells it (0 when it cannot).
uint64_t fileSize(std::string const& name) {
  // Only the size is asked for; a two-item result is read as the low then the high 32 bits, so
  // sizes above 4 GiB survive.
  int32_t id = 0, about = Fs::FS_SIZE;
  int32_t list = fs_getinfo_(name.c_str(), &id, &about, static_cast<int32_t>(name.size()));
  uint64_t size = 0;
  if (list != 0) {
    int32_t const n = ir_n_(&list);
    uint32_t const low = static_cast<uint32_t>(ir_geti_(&list));
    size = low;
    if (n >= 2) size |= static_cast<uint64_t>(static_cast<uint32_t>(ir_geti_(&list))) << 32;
    ss_remove_(&list);
  }
  return size;
}

}  // namespace

void ZovDiskStore::open(hFilename const& file) {
  // One file per store: a second open without close is fatal and leaves the first file as it was.
  if (!myRecord.isEmpty())
    Message::fatal("ZovDiskStore::open", 0, "A Zov disk file is already open '%s'!", myFilename.getFilename().c_str());
  try {
    myOpen(file);
  } catch (...) {
    // A failed open leaves the store closed, holding nothing of the file.
    try {
      // close works from whatever the partial open set up; its own failure is swallowed so that
      // the original exception is the one rethrown.
      close();
    } catch (...) {
    }
    throw;
  }
}

// Resets the forward-reading state, opens the source by its kind, then builds the buffers and the
// attribute model from the layout record that step produced; the index is looked for last, once
// the instance count is known.
void ZovDiskStore::myOpen(hFilename const& file) {
  std::string const name = file.getFilename().c_str();
  if (isDebug()) std::cout << "Opening '" << name << "'" << std::endl;
  myFilename = file;
  // These positions serve tape reads and must start fresh even when the store held a file before.
  myLastTapeInstance = 0;
  mySeismicStartPosition = 0;
  myEndOfTape = false;
  myNextBlockPosition = 0;
  std::list<hString> devices;
  bool const tapeSet = tapeSetDevices(name, devices);
  if (tapeSet) {
    myOpenTapeSet(devices);
  } else {
    if (!FS::exists(file)) Message::fatal("ZovDiskStore::open", 0, "The file '%s' does not exist!", name.c_str());
    hString extension = file.getExtension();
    extension.toUpperCase();
    // Only the extension DAT, in any case, makes a tape image; every other name is opened as a
    // trace file.
    if (extension == hString("DAT"))
      myOpenDatFile();
    else
      myOpenCstFile();
  }
  // The work record starts as a copy of the layout, and each buffered record holds a 256-byte
  // header plus the stored trace bytes.
  myWorkRecord = new Record(*myRecord);
  myRecordBuffer = new RecordBuffer(myRecord->myExtTraceLengthB + HEADER_LENGTHB);
  myBufferDirty = false;
  myResetAttributeModel();
  myBuildAttributeList();
  // The store and its one attribute set take the root of the file's name.
  myName = hLCString(file.getRoot());
  if (SystemPropertyManager::hasSystemProperty("ZOVDISKSTORE", "BLOCKINGFACTOR")) {
    int32_t const factor = SystemPropertyManager::getSystemProperty("ZOVDISKSTORE", "BLOCKINGFACTOR").getInt32Value(0);
    // The blocking factor belongs to trace files; tape images and sets have no unit of the trace-file layer.
    if (factor > 1 && myRecord->myFileFormat >= 0) {
      int32_t status = 0;
      // Ysetbf reports success with -4, like the other calls into the trace-file layer; a factor
      // of 1 or less is ignored.
      if (Ysetbf(&status, myUnit, factor) != -4)
        Message::fatal("ZovDiskStore::open", 0, "Failed to set the blocking factor to %d for '%s' ... status %d!",
                       factor, name.c_str(), status);
      Message::info("ZovDiskStore::open", 0, "Setting blocking factor to %d.", factor);
    }
  }
  // Tape sets skip the index because they are read only forward.
  if (tapeSet) return;
  myAdoptIndex();
}

void ZovDiskStore::myOpenTapeSet(std::list<hString> const& devices) {
  myRecord = new Record();
  myRecord->initialise();
  myTapeSetReader = new TapeSetReader(devices);
  // myGetTapeDetails counts positions from 30 to match this initial skip.
  myTapeSetReader->setInitialSkip(30);
  int fileFormat = -2, dataFormat = 5;
  unsigned int samples = 0;
  int64_t perBlock = 1;
  uint64_t start = 0;
  myGetTapeDetails(*myTapeSetReader, fileFormat, dataFormat, samples, start, myByteSwap, perBlock, myFirstHeader,
                   myNextBlockPosition);
  mySeismicStartPosition = start;
  myInstancesPerBlock = static_cast<int32_t>(perBlock);
  // The layout record's data starts with the first trace header, as for the other kinds of source.
  std::memcpy(myRecord->myData, myFirstHeader, HEADER_LENGTHB);
  // Reading resumes at the first trace, where myGetTapeDetails left the reader.
  myTapePosition = mySeismicStartPosition;
  myRecord->validateHeader(-2, dataFormat, samples, 0, mySeismicStartPosition, 0, perBlock);
  std::cout << "********************ZovDiskStore: setting myNInstances=1,700,000,000" << std::endl;
  // A tape set's count is not read from the tapes; this fixed count is what the store reports.
  myNInstances = 1700000000u;
}

void ZovDiskStore::myOpenDatFile() {
  std::string const name = myFilename.getFilename().c_str();
  myRecord = new Record();
  myRecord->initialise();
  // The unit is the plain file layer's from the start, so that closing after
  // a refused header releases it through that layer.
  myRecord->myFileFormat = -1;
  // Opened read-only through the plain file layer; myGetDatFileDetails then reads this descriptor
  // in sequence.
  myUnit = ZOVFSopen3(name.c_str(), O_RDONLY, 0);
  if (myUnit < 0) {
    // errno is saved before the report, which could change it.
    int const error = errno;
    myUnit = -1;
    Message::fatal("ZovDiskStore::open", 0, "Failed to open the file '%s' ... %d:%s", name.c_str(), error,
                   std::strerror(error));
  }
  int fileFormat = -1, dataFormat = 5;
  unsigned int samples = 0;
  uint64_t start = 0, blockSize = 0;
  int64_t perBlock = 1;
  myGetDatFileDetails(myUnit, fileFormat, dataFormat, samples, start, myByteSwap, blockSize, perBlock, myFirstHeader);
  mySeismicStartPosition = start;
  myBlockSizeInBytes = blockSize;
  myInstancesPerBlock = static_cast<int32_t>(perBlock);
  std::memcpy(myRecord->myData, myFirstHeader, HEADER_LENGTHB);
  // validateHeader gets the size with the start, block size and traces per block, and the instance
  // count is taken from the record afterwards.
  uint64_t const size = fileSize(name);
  myRecord->validateHeader(-1, dataFormat, samples, size, start, static_cast<int>(blockSize), perBlock);
  myNInstances = myRecord->myNInstances;
}

void ZovDiskStore::myOpenCstFile() {
  std::string const name = myFilename.getFilename().c_str();
  myRecord = new Record();
  myRecord->initialise();
  int32_t status = 0, unit = -1, words = 0;
  int32_t header[HEADER_LENGTHW] = {};
  // Ygetfil returns -4 on success; words counts the 64 header words with the samples, so 70 words
  // give 6 samples.
  int32_t const result = Ygetfil(&status, &unit, name.c_str(), header, &words);
  if (result != -4) Message::fatal("ZovDiskStore::open", 0, "Failed to open the file '%s' ... status %d!", name.c_str(), status);
  myUnit = unit;
  std::memcpy(myRecord->myData, header, HEADER_LENGTHB);
  int32_t fileFormat = -1, dataFormat = -1;
  // The file and data formats come from the trace-file layer's unit, not from the header.
  YgetUnitInfo(myUnit, &fileFormat, &dataFormat);
  // Reads through the trace-file layer are not byte-reversed by the store.
  myByteSwap = false;
  unsigned int const samples = static_cast<unsigned int>(words > HEADER_LENGTHW ? words - HEADER_LENGTHW : 0);
  uint64_t const size = fileSize(name);
  myRecord->validateHeader(fileFormat, dataFormat, samples, size, 0, static_cast<int>(myBlockSizeInBytes),
                           myInstancesPerBlock);
  myNInstances = myRecord->myNInstances;
}

// Adopts an index only when it matches the data: 256-byte records, one per instance plus the
// header record, version 1; any mismatch is an information message, closes the index and leaves
// header reads to the data file.
void ZovDiskStore::myAdoptIndex() {
  myGenerateIndexFilename(myFilename, myIndexFilename);
  std::string const index = myIndexFilename.getFilename().c_str();
  if (!FS::exists(myIndexFilename)) {
    // Without an index file one is made only when AUTOGENERATEINDEX is set; failing to create it
    // is an error, not fatal.
    if (myAutoGenerateIndex()) generateIndexFile();
    return;
  }
  char const* const origin = "ZovDiskStore::open";
  FS::iFile file = FS::open(myIndexFilename, Fs::FS_DISK | Fs::FS_NOHEADER, Fs::FS_STATUS, HEADER_LENGTHB);
  if (!file.isGood()) {
    Message::info(origin, 0, "Failed to open the index file '%s'!", index.c_str());
    return;
  }
  auto refuse = [&]() { file.close(); };
  int const length = file.getRecordLength();
  if (length != HEADER_LENGTHB) {
    Message::info(origin, 0, "Index file '%s' does not contain the right record length, expected %d found %d!",
                  index.c_str(), HEADER_LENGTHB, length);
    return refuse();
  }
  long long const records = file.getNRecords();
  // Example: 3 instances need 4 records, so a 10-record file is refused.
  if (records != static_cast<long long>(getNInstances()) + 1) {
    Message::info(origin, 0, "Index file '%s' does not contain the right number of instances, expected %d found %d!",
                  index.c_str(), static_cast<int>(getNInstances() + 1), static_cast<int>(records));
    return refuse();
  }
  unsigned char first[HEADER_LENGTHB] = {};
  long long const got = file.read(1, first, HEADER_LENGTHB, Fs::FS_SYNC);
  if (got != HEADER_LENGTHB || !file.isGood()) {
    Message::info(origin, 0, "Failed to open the index file '%s'!", index.c_str());
    // A bad state is cleared before the file is closed.
    if (!file.isGood()) file.clear(~0);
    return refuse();
  }
  int32_t const version = wordAt(first, 0);
  if (version != 1) {
    Message::info(origin, 0, "Index file '%s' is not the correct version, we only support version 1, not %d!",
                  index.c_str(), version);
    return refuse();
  }
  // The writer stores 1 in its own order, so any other value marks an index whose words are in the
  // other byte order.
  myIndexByteSwap = wordAt(first, 1) != 1;
  myIndexFile = new FS::iFile(file);
}

// Walks a tape-image file from its start to the first trace of the first block of type 7,
// recording where traces begin, the swap, the block size and traces per block, and leaves the
// descriptor at that first trace.
void ZovDiskStore::myGetDatFileDetails(int32_t descriptor, int& fileFormat, int& dataFormat, unsigned int& samples,
                                       uint64_t& start, bool& byteSwap, uint64_t& blockSize, int64_t& perBlock,
                                       int32_t* firstHeader) {
  char const* const origin = "ZovDiskStore::myGetDatFileDetails";
  bool const debug = isDebug();
  fileFormat = -1;
  dataFormat = 5;
  byteSwap = false;
  unsigned char prefix[42];
  if (!readFully(descriptor, prefix, 4)) Message::fatal(origin, 0, "Failed to read the initial part of the file!");
  uint32_t first;
  std::memcpy(&first, prefix, 4);
  // A first word of 30 in either order means a 42-byte prefix and 8 more bytes after every block;
  // otherwise the prefix is 30 bytes.
  uint64_t pos = 30, additional = 0;
  if (first == 30 || swapped(first) == 30) {
    pos = 42;
    additional = 8;
  }
  // The rest of the prefix is read so that the stream stands at pos before the label.
  if (!readFully(descriptor, prefix + 4, static_cast<int32_t>(pos - 4)))
    Message::fatal(origin, 0, "Failed to read the initial part of the file!");
  if (debug) std::cout << "additionalBytes=" << additional << std::endl;
  unsigned char label[160];
  if (!readFully(descriptor, label, 160)) Message::fatal(origin, 0, "Failed to read the initial part of the file!");
  // A label starting "HDR" or "VOL" is passed over; otherwise the 160 bytes belong to what follows
  // and the descriptor goes back to pos.
  if (std::memcmp(label, "HDR", 3) == 0 || std::memcmp(label, "VOL", 3) == 0) {
    pos += 160;
  } else {
    if (debug) std::cout << "Repos to " << pos << std::endl;
    if (ZOVFSlseek(descriptor, static_cast<int64_t>(pos), 0) != 0)
      Message::fatal(origin, 0, "Failed to set the initial position in the file!");
  }
  // Without prefix word or label the first block header is at 30 + 2256 = 2286; with both, at 42 +
  // 160 + 8 + 2256 = 2466.
  pos += additional + 2256;
  if (debug) std::cout << "Repos to " << pos << std::endl;
  if (ZOVFSlseek(descriptor, static_cast<int64_t>(pos), 0) != 0)
    Message::fatal(origin, 0, "Failed to skip past the first \"special\" trace!");
  unsigned char block[40];
  bool firstBlock = true;
  for (;;) {
    if (debug) std::cout << "READING BLOCK HEADER: " << pos << std::endl;
    if (!readFully(descriptor, block, 40)) Message::fatal(origin, 0, "Failed to read block header from file!");
    if (firstBlock) {
      // Byte 15 is the last byte of word 3, the block type; its value on the first block sets the
      // swap for every block and for the first trace header.
      byteSwap = block[15] == 7 || block[15] == 15;
      firstBlock = false;
      if (debug) std::cout << "byteSwap=" << byteSwap << std::endl;
    }
    if (byteSwap) myByteReverseWords(block, 10);
    uint32_t const traces = static_cast<uint32_t>(wordAt(block, 1));
    uint32_t const bytesPerTrace = static_cast<uint32_t>(wordAt(block, 4));
    perBlock = traces;
    // Example: 3 traces of 272 bytes and no extra bytes give next = pos + 856 and a block size of
    // 856.
    uint64_t const next = pos + static_cast<uint64_t>(traces) * bytesPerTrace + additional + 40;
    blockSize = next - pos;
    pos += 40;
    if (debug) std::cout << "Block type=" << wordAt(block, 3) << "\nblockSizeInBytes=" << blockSize << std::endl;
    if (wordAt(block, 3) == 7) {
      // Traces are stepped by the bytes per trace; a trace shorter than its
      // header, an empty block or a block beyond 32-bit lengths cannot be read.
      if (bytesPerTrace < static_cast<uint32_t>(HEADER_LENGTHB) || traces == 0 ||
          blockSize > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        Message::fatal(origin, 0, "Unusable block of seismic traces: %u traces of %u bytes!", traces, bytesPerTrace);
      // Traces are stepped by the bytes per trace; samples is a byte count after the 256-byte
      // header until the format is known.
      myRecord->myTraceStepB = static_cast<int32_t>(bytesPerTrace);
      samples = bytesPerTrace - HEADER_LENGTHB;
      break;
    }
    if (debug) std::cout << "Repos to next block header at " << next << std::endl;
    // next is checked against the signed 64-bit seek range before the seek.
    if (next > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ||
        ZOVFSlseek(descriptor, static_cast<int64_t>(next), 0) != 0)
      Message::fatal(origin, 0, "Failed to move to the next block header at position %s in the file!",
                     std::to_string(next).c_str());
    pos = next;
  }
  // start is the byte after the type-7 block header, where the first trace header lies.
  start = pos;
  unsigned char header[HEADER_LENGTHB];
  if (!readFully(descriptor, header, HEADER_LENGTHB)) Message::fatal(origin, 0, "Failed to read trace header from file!");
  if (byteSwap) myByteReverseWords(header, HEADER_LENGTHW);
  std::memcpy(firstHeader, header, HEADER_LENGTHB);
  // The low three bits of WORD16 give the format: 3, 4, 5 and 7 divide the bytes by four, 1 and 2
  // by two, any other keeps one byte a sample; a 272-byte trace of format 5 has (272 - 256) / 4 =
  // 4 samples.
  dataFormat = firstHeader[15] & 7;
  if (dataFormat == 3 || dataFormat == 4 || dataFormat == 5 || dataFormat == 7)
    samples >>= 2;
  else if (dataFormat == 1 || dataFormat == 2)
    samples >>= 1;
  if (debug)
    std::cout << "seismicStartPosition=" << start << "\ninstancesPerBlock=" << perBlock << "\ndataFormat=" << dataFormat
              << "\nnumSamplesPerTrace=" << samples << std::endl;
  // The first header was read past, so the descriptor returns to it and reading starts at instance
  // 1.
  if (ZOVFSlseek(descriptor, static_cast<int64_t>(start), 0) != 0)
    Message::fatal(origin, 0, "Failed to move back to the first seismic trace!");
}

// The tape-set counterpart of myGetDatFileDetails: the reader only reads forward and skips, so
// positions are counted rather than sought, and samples per trace come from the block header, not
// from the trace length.
void ZovDiskStore::myGetTapeDetails(TapeSetReader& reader, int& fileFormat, int& dataFormat, unsigned int& samples,
                                    uint64_t& start, bool& byteSwap, int64_t& perBlock, int32_t* firstHeader,
                                    uint64_t& nextBlock) {
  char const* const origin = "ZovDiskStore::myGetTapeDetails";
  bool const debug = isDebug();
  fileFormat = -2;
  dataFormat = 5;
  byteSwap = false;
  nextBlock = 0;
  uint64_t pos = 30;
  bool settled = false;
  // Words 2256 bytes apart are tested until one reads 10 in either order; every other word and the
  // 2252 bytes after it are skipped.
  for (;;) {
    uint32_t word = 0;
    if (!reader.read(&word, 4)) Message::fatal(origin, 0, "Failed to read the first word out of the special history trace!");
    if (word == 10) break;
    // Any first word other than a native 10 settles the byte order here, so byte 15 of the first
    // block is consulted only when the very first word is 10.
    settled = true;
    if (swapped(word) == 10) {
      byteSwap = true;
      break;
    }
    if (!reader.skip(2252)) Message::fatal(origin, 0, "Failed to skip past the special history trace!");
    pos += 2256;
  }
  // The word just read starts the block header, so the reader steps back over it; pos never
  // counted it.
  reader.skip(-4);
  unsigned char block[40];
  bool firstBlock = true;
  for (;;) {
    if (debug) std::cout << "READING BLOCK HEADER: " << pos << std::endl;
    if (!reader.read(block, 40)) Message::fatal(origin, 0, "Failed to read block header from file!");
    if (firstBlock && !settled) byteSwap = block[15] == 7 || block[15] == 15;
    if (firstBlock && debug) std::cout << "byteSwap=" << byteSwap << std::endl;
    firstBlock = false;
    if (byteSwap) myByteReverseWords(block, 10);
    uint32_t const traces = static_cast<uint32_t>(wordAt(block, 1));
    // Tape blocks carry no extra bytes after their traces, unlike tape images with a 30 prefix.
    uint64_t const next = pos + 40 + static_cast<uint64_t>(traces) * static_cast<uint32_t>(wordAt(block, 4));
    perBlock = traces;
    pos += 40;
    if (debug) std::cout << "Block type=" << wordAt(block, 3) << std::endl;
    if (wordAt(block, 3) == 7) {
      // nextBlock is where the next block header lies, for reading on past this block.
      nextBlock = next;
      myTapeBytesPerTrace = static_cast<uint32_t>(wordAt(block, 4));
      // Samples come from word 2 of the block header; the bytes per trace are kept for stepping
      // through the block.
      samples = static_cast<uint32_t>(wordAt(block, 2));
      break;
    }
    if (debug) std::cout << "Repos to next block header at " << next << std::endl;
    uint64_t remaining = next - pos;
    while (remaining > 0) {
      // The skip is split into steps that fit the reader's 32-bit count.
      int32_t const step = static_cast<int32_t>(std::min<uint64_t>(remaining, std::numeric_limits<int32_t>::max()));
      if (!reader.skip(step))
        Message::fatal(origin, 0, "Failed to move to the next block header at position %s in the file!",
                       std::to_string(next).c_str());
      remaining -= static_cast<uint64_t>(step);
    }
    pos = next;
  }
  start = pos;
  unsigned char header[HEADER_LENGTHB];
  if (!reader.read(header, HEADER_LENGTHB)) Message::fatal(origin, 0, "Failed to read trace header from file!");
  if (byteSwap) myByteReverseWords(header, HEADER_LENGTHW);
  std::memcpy(firstHeader, header, HEADER_LENGTHB);
  dataFormat = firstHeader[15] & 7;
  if (debug)
    std::cout << "seismicStartPosition=" << start << "\ninstancesPerBlock=" << perBlock << "\ndataFormat=" << dataFormat
              << "\nnumSamplesPerTrace=" << samples << std::endl;
  // The reader goes back over the header so that the first trace read starts at its header.
  if (!reader.skip(-HEADER_LENGTHB)) Message::fatal(origin, 0, "Failed to move back to the first seismic trace!");
}
