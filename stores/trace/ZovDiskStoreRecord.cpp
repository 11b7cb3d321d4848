/*
 * Manages the byte buffer of one layout record and derives its lengths and instance count from the
 * file's formats and size. validateHeader turns the data format and sample count into stored
 * lengths (bytes a sample times samples, cut to whole 4-byte words) and delivered lengths (4 bytes
 * a sample). It then counts instances: for trace files by 512-byte physical records that must
 * divide the file exactly, and for tape images and sets from whole and partial blocks. It ends by
 * growing the buffer with myResize, which keeps the bytes already there. myOwnData decides whether
 * the copy constructor, destructor and myResize duplicate or free the buffer.
 */
#include "stores/trace/ZovDiskStoreRecord.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>

#include "utility/Message.h"

ZovDiskStore::Record::Record() = default;

ZovDiskStore::Record::Record(Record const& other)
    : myFileFormat(other.myFileFormat),
      myDataFormat(other.myDataFormat),
      myData(other.myData),
      myIntRecordLengthB(other.myIntRecordLengthB),
      myIntTraceLengthW(other.myIntTraceLengthW),
      myIntTraceLengthB(other.myIntTraceLengthB),
      myExtRecordLengthB(other.myExtRecordLengthB),
      myExtTraceLengthW(other.myExtTraceLengthW),
      myExtTraceLengthB(other.myExtTraceLengthB),
      myPhysicalRecordLengthB(other.myPhysicalRecordLengthB),
      myNInstances(other.myNInstances),
      myAllocatedLengthB(other.myAllocatedLengthB),
      myNSamplesPerTrace(other.myNSamplesPerTrace),
      myOwnData(other.myOwnData),
      myTraceAttribute(other.myTraceAttribute),
      myTraceStepB(other.myTraceStepB) {
  // A borrowed buffer keeps the pointer copied above and is shared. An owned one is duplicated at
  // myAllocatedLengthB bytes, so each record frees only its own.
  if (myOwnData && other.myData != nullptr) {
    myData = new unsigned char[static_cast<size_t>(myAllocatedLengthB)];
    std::memcpy(myData, other.myData, static_cast<size_t>(myAllocatedLengthB));
  }
}

ZovDiskStore::Record::~Record() {
  if (myOwnData) delete[] myData;
}

void ZovDiskStore::Record::initialise() {
  myExtRecordLengthB = ZovDiskStore::HEADER_LENGTHB;
  myPhysicalRecordLengthB = ZovDiskStore::HEADER_LENGTHB;
  // A borrowed buffer is dropped without being freed. The delete below then sees null, and from
  // here on the record owns its buffer.
  if (!myOwnData) {
    myData = nullptr;
    myOwnData = true;
  }
  delete[] myData;
  myAllocatedLengthB = ZovDiskStore::HEADER_LENGTHB;
  // The trailing () zeroes all 256 header bytes.
  myData = new unsigned char[static_cast<size_t>(myAllocatedLengthB)]();
}

void ZovDiskStore::Record::borrow(unsigned char* data) {
  // myAllocatedLengthB is left unchanged, so it need not describe the borrowed memory.
  if (myOwnData) delete[] myData;
  myOwnData = false;
  myData = data;
}

int ZovDiskStore::Record::bytesPerSample(int df) {
  switch (df) {
    case 3: case 5: case 7: case 21:
      return 4;
    case 1: case 2:
      return 2;
    case 17: case 18: case 19:
      // The trace-file layer packs four samples of these formats into a word.
      return 1;
    default:
      return 0;
  }
}

// At most the smaller of the old and new lengths is copied, so growing keeps the header and
// shrinking truncates. A borrowed source is copied but not freed, and the record owns the new
// buffer either way.
void ZovDiskStore::Record::myResize(int32_t n) {
  unsigned char* data = new unsigned char[static_cast<size_t>(n)]();
  if (myData != nullptr) {
    int32_t const kept = std::min(n, myAllocatedLengthB);
    if (kept > 0) std::memcpy(data, myData, static_cast<size_t>(kept));
    if (myOwnData) delete[] myData;
  }
  myData = data;
  myOwnData = true;
  myAllocatedLengthB = n;
}

void ZovDiskStore::Record::validateHeader(int ff, int df, unsigned int numSamplesPerTrace, uint64_t fileSize,
                                          uint64_t seismicStartPosition, int blockSize, int64_t tracesPerBlock) {
  char const* const origin = "ZovDiskStore::Record::validateHeader";
  bool const debug = ZovDiskStore::isDebug();
  myFileFormat = ff;
  myDataFormat = df;
  myNSamplesPerTrace = numSamplesPerTrace;
  if (debug)
    std::cout << origin << " - ff=" << ff << " df=" << df << " numSamplesPerTrace=" << numSamplesPerTrace
              << " seismicStartPosition=" << seismicStartPosition << " fileSize=" << fileSize << "\n";
  int const bytes = bytesPerSample(df);
  // The formats and sample count are already stored when this raises.
  if (bytes == 0) Message::fatal(origin, 0, "Data format %d is unsupported!", df);
  // Delivered records are 4 bytes a sample and must fit the 32-bit lengths;
  // the sample count of a tape image or tape set comes from a block header
  // alone, and a count beyond MAX_TAPE_SAMPLES is taken as a corrupt one.
  uint32_t const limit = ff < 0 ? ZovDiskStore::MAX_TAPE_SAMPLES
                                : static_cast<uint32_t>((std::numeric_limits<int32_t>::max() - 1024) / 4);
  if (numSamplesPerTrace > limit) Message::fatal(origin, 0, "A trace of %u samples is too long!", numSamplesPerTrace);
  // The product is taken in 64 bits before dividing. For df 1 and 1001 samples, 2 × 1001 = 2002
  // bytes gives 500 words, so the stored trace is 2000 bytes and the record 2256; the delivered
  // record is 4004 + 256 = 4260.
  myIntTraceLengthW = static_cast<int32_t>((static_cast<uint64_t>(bytes) * numSamplesPerTrace) / 4);
  myIntTraceLengthB = myIntTraceLengthW * 4;
  myIntRecordLengthB = myIntTraceLengthB + ZovDiskStore::HEADER_LENGTHB;
  myExtTraceLengthW = static_cast<int32_t>(numSamplesPerTrace);
  myExtTraceLengthB = myExtTraceLengthW * 4;
  myExtRecordLengthB = myExtTraceLengthB + ZovDiskStore::HEADER_LENGTHB;
  if (debug)
    std::cout << "myIntTraceLengthB=" << myIntTraceLengthB << "  myIntRecordLengthB=" << myIntRecordLengthB
              << "  myExtTraceLengthB=" << myExtTraceLengthB << "  myExtRecordLengthB=" << myExtRecordLengthB << "\n";
  if (ff >= 0) {
    // Rounds up to a multiple of 512, for example 4260 to 4608.
    myPhysicalRecordLengthB = (myIntRecordLengthB + 511) / 512 * 512;
    uint64_t const physical = static_cast<uint64_t>(myPhysicalRecordLengthB);
    uint64_t const n = fileSize / physical;
    myNInstances = static_cast<uint32_t>(n);
    if (debug) std::cout << "myPhysicalRecordLengthB=" << myPhysicalRecordLengthB << "\nmyNInstances=" << n << "\n";
    // For example 46080 / 4608 = 10 records passes, while 46081 leaves a remainder and raises.
    // myNInstances has already been set to 10 when it does.
    if (physical * n != fileSize || n > std::numeric_limits<uint32_t>::max())
      Message::fatal(origin, 0, "Calculation error, physical file size %s != calculated size %s!",
                     std::to_string(fileSize).c_str(), std::to_string(physical * n).c_str());
  } else {
    // Traces are stepped by the block header's bytes per trace when known.
    int64_t const step = myTraceStepB > 0 ? myTraceStepB : myIntRecordLengthB;
    uint64_t count = 0;
    if (blockSize != 0) {
      // A start beyond the file size gives no data rather than a negative size.
      int64_t const total = fileSize >= seismicStartPosition ? static_cast<int64_t>(fileSize - seismicStartPosition) : 0;
      int64_t const nBlocks = total / blockSize;
      int64_t const totalBlockSize = static_cast<int64_t>(blockSize) * nBlocks;
      // Traces of the last, partial block. For 250000 bytes in blocks of 100000 with 20 traces
      // each and a step of 4260: 2 blocks give 40 traces, and 50000 / 4260 adds 11, making 51.
      int64_t const rest = (total - totalBlockSize) / step;
      count = static_cast<uint64_t>(tracesPerBlock * nBlocks + rest);
      if (debug)
        std::cout << "total data size=" << total << "\nnBlocks=" << nBlocks << "\ntotalBlockSize=" << totalBlockSize
                  << "\nmyNInstances=" << tracesPerBlock * nBlocks << "\n(totalDataSize - totalBlockSize)="
                  << total - totalBlockSize << "\nmyNInstances=" << count << "\n";
    } else {
      uint64_t const k = static_cast<uint64_t>(tracesPerBlock);
      uint64_t const total = fileSize - seismicStartPosition;
      // Each block is K traces of step bytes behind a 40-byte header, and adding 40 lets the final
      // block count without the 40 bytes that would follow it. 42960 = 10 × 4260 + 9 × 40 gives
      // (42960 + 40) / 4300 = 10, while one byte less gives 9.
      count = k * ((total + 40) / (k * static_cast<uint64_t>(step) + 40));
      if (debug) std::cout << "myNInstances=" << count << "\n";
    }
    // Counts beyond 32 bits are clamped rather than wrapped.
    myNInstances = static_cast<uint32_t>(std::min<uint64_t>(count, std::numeric_limits<uint32_t>::max()));
  }
  if (debug) std::cout << "Allocating " << myExtRecordLengthB << "\n";
  myResize(myExtRecordLengthB);
  float const minusOne = -1.0f;
  // Word 14 (byte 52) holds -1.0; the write side stores the same value in blank records.
  std::memcpy(myData + 13 * 4, &minusOne, 4);
}
