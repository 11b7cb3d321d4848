// Reading a Zov store: whole trace records into the record buffer (from the
// trace-file layer, a tape image, a tape set or, header only, the index),
// the sample decoding of tape images and tape sets, and the extraction of
// one attribute's values from the buffered records.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>

#include "framework/Project.h"
#include "baselib/base/FcConvert.h"
#include "baselib/base/iFile.h"
#include "baselib/fs/FsConstants.h"
#include "stores/trace/TapeSetReader.h"
#include "stores/trace/Yfswrapper.h"
#include "stores/trace/Ytraceio.h"
#include "stores/trace/ZovDiskStore.h"
#include "stores/trace/ZovDiskStoreRecord.h"
#include "utility/Message.h"
#include "utility/hInstance.h"

namespace {

enum Named { CMP, SHOT_UNIQUE_ID, CHANNEL, INLINE, CROSSLINE, CMP_X, CMP_Y, OFFSET, TRACE, NOT_NAMED };

int32_t word(unsigned char const* record, int n) {
  int32_t w;
  std::memcpy(&w, record + 4 * (n - 1), 4);
  return w;
}

// value x 2^e as the float division by 1/2^e (exact powers of two stay exact).
float gained(float value, int32_t e) {
  if (e == 0) return value;
  double const divisor = std::ldexp(1.0, -std::max(-300, std::min(300, e)));
  float const d = static_cast<float>(divisor);
  if (d == 0.0f || std::isinf(d)) return std::ldexp(value, std::max(-300, std::min(300, e)));
  return value / d;
}

// A 16-bit sample of mantissa (top 12 bits, two's complement) and exponent x
// (low 4 bits) as the single value m x 2^(15 - x), built bit by bit.
float format2(uint16_t sample) {
  if ((sample & 0xFFF0u) == 0) return 0.0f;
  int32_t const shifted = static_cast<int32_t>(static_cast<uint32_t>(sample & 0xFFF0u) << 16);
  uint32_t const sign = shifted < 0 ? 0x80000000u : 0u;
  uint32_t magnitude = shifted < 0 ? 0u - static_cast<uint32_t>(shifted) : static_cast<uint32_t>(shifted);
  uint32_t exponent = 153u - (sample & 0xFu);
  while ((magnitude & 0x80000000u) == 0) {
    magnitude <<= 1;
    --exponent;
  }
  uint32_t const bits = sign | (exponent << 23) | ((magnitude << 1) >> 9);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

bool hostIsBigEndian() { return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__; }

}  // namespace

void ZovDiskStore::myCheckRange(unsigned int first, unsigned int last) const {
  if (first == 0 || first > last || first > myNInstances || last > myNInstances)
    Message::fatal("ZovDiskStore::read", 0, "Instance range %u,%u is bad, NInstances is %u", first, last,
                   myNInstances);
}

void ZovDiskStore::read(Attribute& values, unsigned int first, unsigned int last) const {
  myGuard("read(range)");
  myCheckRange(first, last);
  values.resize(last - first + 1, nullptr, nullptr, nullptr);
  myExtractData(values, first, last);
}

void ZovDiskStore::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  myGuard("read(list)");
  for (unsigned int instance : instances) myCheckRange(instance, instance);
  if (!instances.empty() && hUtl::isListARange(instances)) {
    read(values, instances.front(), instances.back());
    return;
  }
  values.resize(static_cast<unsigned int>(instances.size()), nullptr, nullptr, nullptr);
  myExtractData(values, std::vector<uint32_t>(instances.begin(), instances.end()));
}

int32_t ZovDiskStore::myStoredTraceBytes() const {
  Record const& r = *myRecord;
  int32_t const step = r.myTraceStepB > 0 ? r.myTraceStepB : r.myIntRecordLengthB;
  return std::min(step, r.myExtRecordLengthB);
}

uint64_t ZovDiskStore::myGetBytePositionOfInstance(unsigned int instance) const {
  Record const& r = *myRecord;
  uint64_t const step = static_cast<uint64_t>(r.myTraceStepB > 0 ? r.myTraceStepB : r.myIntRecordLengthB);
  uint32_t const perBlock = static_cast<uint32_t>(std::max(1, myInstancesPerBlock));
  uint32_t const k = instance - 1;
  uint64_t const position = mySeismicStartPosition + static_cast<uint64_t>(k / perBlock) * myBlockSizeInBytes +
                            static_cast<uint64_t>(k % perBlock) * step;
  if (isDebug()) std::cout << "myGetBytePositionOfInstance " << instance << " = " << position << std::endl;
  return position;
}

void ZovDiskStore::myReadDatInstance(unsigned int instance, unsigned char* record, int32_t bytes) const {
  char const* const origin = "ZovDiskStore::myReadDatInstance";
  std::string const name = myFilename.getFilename().c_str();
  uint64_t const position = myGetBytePositionOfInstance(instance);
  if (ZOVFSlseek(myUnit, static_cast<int64_t>(position), 0) != 0)
    Message::fatal(origin, 0, "Failed to position the file '%s' at byte %s for instance %u!", name.c_str(),
                   std::to_string(position).c_str(), instance);
  int32_t const got = ZOVFSread(myUnit, record, bytes);
  if (got != bytes) {
    int const error = errno;
    Message::fatal(origin, 0, "Failed to read %d bytes from the file '%s' for instance %d, got %d bytes ... status %d:%s!",
                   bytes, name.c_str(), static_cast<int>(instance), got, error, std::strerror(error));
  }
  myDecodeDatData(record);
}

void ZovDiskStore::myReadCstInstance(unsigned int instance, unsigned char* record) const {
  int32_t status = 0;
  int32_t const result = Yreadtr(&status, myUnit, reinterpret_cast<int32_t*>(record), 0, static_cast<int32_t>(instance));
  if (result != -4)
    Message::fatal("ZovDiskStore::myReadCstInstance", 0,
                   "Failed to read the instance %s from the file '%s' for instance %d ... status %d!",
                   std::to_string(instance).c_str(), myFilename.getFilename().c_str(), static_cast<int>(instance),
                   status);
}

void ZovDiskStore::myDecodeDatData(unsigned char* record) const {
  myWorkRecord->borrow(record);
  if (myByteSwap) myByteReverseWords(record, HEADER_LENGTHW);
  int32_t const e = word(record, 13);
  uint32_t const n = myRecord->myNSamplesPerTrace;
  unsigned char* samples = record + HEADER_LENGTHB;
  switch (myRecord->myDataFormat) {
    case 1:
      for (uint32_t j = n; j-- > 0;) {
        uint16_t raw;
        std::memcpy(&raw, samples + 2 * j, 2);
        if (myByteSwap) raw = __builtin_bswap16(raw);
        float const f = gained(static_cast<float>(static_cast<int16_t>(raw)), e);
        std::memcpy(samples + 4 * j, &f, 4);
      }
      break;
    case 2:
      for (uint32_t j = n; j-- > 0;) {
        uint16_t raw;
        std::memcpy(&raw, samples + 2 * j, 2);
        if (myByteSwap) raw = __builtin_bswap16(raw);
        float const f = gained(format2(raw), e);
        std::memcpy(samples + 4 * j, &f, 4);
      }
      break;
    case 3:
      // The converter takes big-endian words: the file's words as the host holds them, in that order.
      if (myByteSwap == hostIsBigEndian()) myByteReverseWords(samples, static_cast<int>(n));
      FC_ibmtoieee(static_cast<int32_t>(n), samples, samples);
      break;
    case 5:
    case 7:
      if (myByteSwap) myByteReverseWords(samples, static_cast<int>(n));
      break;
    default:
      Message::fatal("ZovDiskStore::myDecodeDatData", 0, "Unhandled data format %d detected!", myRecord->myDataFormat);
  }
}

void ZovDiskStore::myLoadTapeRange(unsigned int first, unsigned int& last) const {
  char const* const origin = "ZovDiskStore::myExtractData";
  if (myEndOfTape) Message::fatal(origin, 0, "Requesting data after hitting the end-of-tape!");
  if (myLastTapeInstance == 0) {
    if (first != 1) Message::fatal(origin, 0, "The first read must be from instance 1 ... not %d!", static_cast<int>(first));
  } else if (first != myLastTapeInstance + 1) {
    Message::fatal(origin, 0, "Only sequential reading is supported by tapes (%d != %d)", static_cast<int>(first),
                   static_cast<int>(myLastTapeInstance + 1));
  }
  RecordBuffer& buffer = *myRecordBuffer;
  buffer.allocate(first, last);
  TapeSetReader& reader = *myTapeSetReader;
  int32_t const extLength = myRecord->myExtRecordLengthB;
  unsigned int i = first;
  for (; i <= last; ++i) {
    bool ended = false;
    while (myTapePosition == myNextBlockPosition) {
      unsigned char block[40];
      if (!reader.read(block, 40)) {
        ended = true;
        break;
      }
      if (myByteSwap) myByteReverseWords(block, 10);
      int32_t const marker = word(block, 1);
      if (marker != 10)
        Message::fatal(origin, 0, "Internal error, read a block header but it contains the wrong marker! (%s:%d)",
                       std::to_string(myTapePosition).c_str(), marker);
      uint32_t const traces = static_cast<uint32_t>(word(block, 2));
      uint32_t const bytesPerTrace = static_cast<uint32_t>(word(block, 5));
      if (traces > 0 && bytesPerTrace < static_cast<uint32_t>(HEADER_LENGTHB))
        Message::fatal(origin, 0, "Unusable block of seismic traces: %u traces of %u bytes!", traces, bytesPerTrace);
      myTapePosition += 40;
      myNextBlockPosition = myTapePosition + static_cast<uint64_t>(traces) * bytesPerTrace;
      myTapeBytesPerTrace = bytesPerTrace;
    }
    if (ended) break;
    unsigned char* record = static_cast<unsigned char*>(buffer.getBuffer(i, 0));
    uint32_t const stored = myTapeBytesPerTrace;
    int32_t const placed = static_cast<int32_t>(std::min<uint32_t>(stored, static_cast<uint32_t>(extLength)));
    if (!reader.read(record, static_cast<uint32_t>(placed))) break;
    bool skipped = true;
    for (uint32_t rest = stored - static_cast<uint32_t>(placed); rest > 0 && skipped;) {
      int32_t const step = static_cast<int32_t>(std::min<uint32_t>(rest, 0x40000000u));
      skipped = reader.skip(step);
      rest -= static_cast<uint32_t>(step);
    }
    if (!skipped) break;
    myDecodeDatData(record);
    myTapePosition += stored;
  }
  if (i <= last) {
    myEndOfTape = true;
    // The buffer keeps only the records read, so that nothing beyond the end is served from it.
    if (i > first)
      buffer.deleteInstances(last - i + 1);
    else
      buffer.empty();
    last = i - 1;
  }
  myLastTapeInstance = last;
}

void ZovDiskStore::myExtractData(Attribute& values, unsigned int first, unsigned int last) const {
  RecordBuffer& buffer = *myRecordBuffer;
  bool const tape = myRecord->myFileFormat == -2;
  if (!buffer.inside(first, last)) {
    if (tape) {
      myLoadTapeRange(first, last);
    } else {
      buffer.allocate(first, last);
      bool const whole = values.getNameID() == myNamedIDs[TRACE] || myIndexFile.isEmpty();
      for (unsigned int i = first; i <= last; ++i) {
        unsigned char* record = static_cast<unsigned char*>(buffer.getBuffer(i, 0));
        if (whole) {
          if (myRecord->myFileFormat == -1)
            myReadDatInstance(i, record, myStoredTraceBytes());
          else
            myReadCstInstance(i, record);
        } else {
          FS::iFile& index = *myIndexFile;
          long long const got = index.read(static_cast<long long>(i) + 1, record, HEADER_LENGTHB, Fs::FS_SYNC);
          if (!index.isGood() || got != HEADER_LENGTHB)
            Message::fatal("ZovDiskStore::myExtractData", 0, "Failed to read the instance %d from the index file '%s'!",
                           static_cast<int>(i), myIndexFilename.getFilename().c_str());
          if (myIndexByteSwap) myByteReverseWords(record, HEADER_LENGTHW);
          buffer.setInstanceFlag(i, 1);
        }
      }
    }
  }
  if (tape && myEndOfTape) last = std::min(last, myLastTapeInstance);
  unsigned int const n = last >= first ? last - first + 1 : 0;
  if (tape) values.resize(n, nullptr, nullptr, nullptr);
  if (n == 0) return;
  std::vector<uint32_t> instances(n);
  for (unsigned int k = 0; k < n; ++k) instances[k] = first + k;
  myExtract(values, instances, "ZovDiskStore::myExtractData(range)");
}

void ZovDiskStore::myExtractData(Attribute& values, std::vector<uint32_t> const& instances) const {
  char const* const origin = "ZovDiskStore::myExtractData(ilist)";
  if (myRecord->myFileFormat == -2) Message::fatal(origin, 0, "Tape reading via instance list is not supported!");
  RecordBuffer& buffer = *myRecordBuffer;
  if (!buffer.inside(instances)) {
    buffer.allocate(instances);
    for (uint32_t instance : instances) {
      unsigned char* record = static_cast<unsigned char*>(buffer.getBuffer(instance, 0));
      if (myRecord->myFileFormat == -1)
        myReadDatInstance(instance, record, myStoredTraceBytes());
      else
        myReadCstInstance(instance, record);
    }
  }
  if (instances.empty()) return;
  myExtract(values, instances, origin);
}

void ZovDiskStore::myExtract(Attribute& values, std::vector<uint32_t> const& instances, char const* origin) const {
  RecordBuffer& buffer = *myRecordBuffer;
  hUCStringTable::ID const id = values.getNameID();
  int named = NOT_NAMED;
  for (int k = 0; k < NOT_NAMED; ++k)
    if (myNamedIDs[static_cast<size_t>(k)] == id) named = k;
  int wordIndex = -1;
  if (named == NOT_NAMED && !myGetWord(values.getName(), wordIndex))
    Message::fatal(origin, 0, "Unsupported attribute '%s'!", values.getName().c_str());
  size_t const n = instances.size();
  auto record = [&](size_t k) {
    return static_cast<unsigned char const*>(buffer.getBuffer(instances[k], 0));
  };
  switch (named) {
    case CMP: {
      int* out = values.getInt32Pointer(1);
      for (size_t k = 0; k < n; ++k)
        out[k] = static_cast<int32_t>((static_cast<uint32_t>(word(record(k), 19)) - 1u) * 65536u +
                                      (static_cast<uint32_t>(word(record(k), 4)) & 0xFFFFu));
      break;
    }
    case SHOT_UNIQUE_ID: {
      long long* out = values.getInt64Pointer(1);
      for (size_t k = 0; k < n; ++k) out[k] = word(record(k), 2) & 0xFFFF;
      break;
    }
    case CHANNEL: {
      int* out = values.getInt32Pointer(1);
      for (size_t k = 0; k < n; ++k) out[k] = word(record(k), 17) & 0xFFFF;
      break;
    }
    case INLINE:
    case CROSSLINE: {
      int* out = values.getInt32Pointer(1);
      int const w = named == INLINE ? 19 : 4;
      for (size_t k = 0; k < n; ++k) out[k] = word(record(k), w);
      break;
    }
    case CMP_X:
    case CMP_Y:
    case OFFSET: {
      double* out = values.getFloat64Pointer(1);
      int const w = named == CMP_X ? 43 : named == CMP_Y ? 44 : 20;
      for (size_t k = 0; k < n; ++k) out[k] = static_cast<double>(word(record(k), w));
      break;
    }
    case TRACE: {
      float* out = values.getFloat32Pointer(1);
      int32_t const samples = myRecord->myExtTraceLengthW;
      if (values.getLength() != samples)
        Message::fatal(origin, 0, "Attribute TRACE has %d values per instance, the traces of '%s' have %d!",
                       values.getLength(), myFilename.getFilename().c_str(), samples);
      size_t const bytes = static_cast<size_t>(myRecord->myExtTraceLengthB);
      for (size_t k = 0; k < n; ++k) {
        uint32_t const instance = instances[k];
        if (buffer.hasInstanceFlags() && buffer.getInstanceFlag(instance) == 1) {
          if (myRecord->myFileFormat == -2) Message::fatal(origin, 0, "Internal error, trying to read from an indexed tape!");
          unsigned char* whole = static_cast<unsigned char*>(buffer.getBuffer(instance, 0));
          if (myRecord->myFileFormat == -1)
            myReadDatInstance(instance, whole, myStoredTraceBytes());
          else
            myReadCstInstance(instance, whole);
          buffer.setInstanceFlag(instance, 0);
        }
        std::memcpy(out + k * static_cast<size_t>(samples), record(k) + HEADER_LENGTHB, bytes);
      }
      break;
    }
    default:
      if (wordIndex == 13) {
        float* out = values.getFloat32Pointer(1);
        for (size_t k = 0; k < n; ++k) std::memcpy(out + k, record(k) + 4 * wordIndex, 4);
      } else {
        int* out = values.getInt32Pointer(1);
        for (size_t k = 0; k < n; ++k) std::memcpy(out + k, record(k) + 4 * wordIndex, 4);
      }
  }
}
