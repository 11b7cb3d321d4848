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
#include "stores/trace/Ystgio.h"
#include "stores/trace/Ytraceio.h"
#include "stores/trace/ZovDiskStore.h"
#include "stores/trace/ZovDiskStoreRecord.h"
#include "utility/ByteSwap.h"
#include "utility/CpuFeatures.h"
#include "utility/Message.h"
#include "utility/hInstance.h"

namespace {

enum Named { CMP, SHOT_UNIQUE_ID, CHANNEL, INLINE, CROSSLINE, CMP_X, CMP_Y, OFFSET, TRACE, NOT_NAMED };

int32_t word(unsigned char const* record, int n) {
  int32_t w;
  std::memcpy(&w, record + 4 * (n - 1), 4);
  return w;
}

// value x 2^e as the float division by 1/2^e (exact powers of two stay
// exact); the divisor is worked out once for a trace's exponent.
class Gain {
 public:
  enum Kind { NONE, DIVIDE, SCALE };
  explicit Gain(int32_t e) : myE(std::max(-300, std::min(300, e))) {
    myDivisor = static_cast<float>(std::ldexp(1.0, -myE));
    myKind = e == 0 ? NONE : myDivisor == 0.0f || std::isinf(myDivisor) ? SCALE : DIVIDE;
  }
  Kind kind() const { return myKind; }
  float divisor() const { return myDivisor; }
  float operator()(float value) const {
    if (myKind == NONE) return value;
    if (myKind == SCALE) return std::ldexp(value, myE);
    return value / myDivisor;
  }

 private:
  int32_t myE;
  Kind myKind = NONE;
  float myDivisor = 1.0f;
};

// A 16-bit sample of mantissa (top 12 bits, two's complement) and exponent x
// (low 4 bits): the single value m x 2^(15 - x), which is the top 12 bits
// taken as a 16-bit integer times 2^(11 - x), exactly.
KELVO_VECTOR_LOOP float format2(uint16_t sample) {
  uint32_t const scaleBits = (138u - (sample & 0xFu)) << 23;
  return static_cast<float>(static_cast<int16_t>(sample & 0xFFF0u)) * __builtin_bit_cast(float, scaleBits);
}

// A 16-bit integer sample as a single value.
KELVO_VECTOR_LOOP float format1(uint16_t sample) {
  return static_cast<float>(static_cast<int16_t>(sample));
}

// The 16-bit sample j at from, of the other byte order when Swap is set.
template <bool Swap>
KELVO_VECTOR_LOOP uint16_t sampleAt(unsigned char const* from, size_t j) {
  uint16_t r;
  std::memcpy(&r, from + 2 * j, 2);
  return Swap ? static_cast<uint16_t>(__builtin_bswap16(r)) : r;
}

// n 16-bit samples at from, of the other byte order when Swap is set,
// decoded by Code into floats at out, which does not overlap them, and
// divided by d when divide is set: a loop the compiler vectorises.
template <bool Swap, float (*Code)(uint16_t)>
KELVO_VECTOR_LOOP void expandLoop(unsigned char const* __restrict from, float* __restrict out, size_t n, bool divide,
                                  float d) {
  if (divide) {
    for (size_t j = 0; j < n; ++j) out[j] = Code(sampleAt<Swap>(from, j)) / d;
  } else {
    for (size_t j = 0; j < n; ++j) out[j] = Code(sampleAt<Swap>(from, j));
  }
}

template <bool Swap, float (*Code)(uint16_t)>
void expandPlain(unsigned char const* from, float* out, size_t n, bool divide, float d) {
  expandLoop<Swap, Code>(from, out, n, divide, d);
}

#if defined(__x86_64__)
// The same loops for processors with AVX2, eight samples at a time.
template <bool Swap, float (*Code)(uint16_t)>
KELVO_VECTOR_COPY("avx2") void expandAvx2(unsigned char const* from, float* out, size_t n, bool divide, float d) {
  expandLoop<Swap, Code>(from, out, n, divide, d);
}

#else
template <bool Swap, float (*Code)(uint16_t)>
void expandAvx2(unsigned char const* from, float* out, size_t n, bool divide, float d) {
  expandLoop<Swap, Code>(from, out, n, divide, d);
}
#endif

// n 16-bit samples at from, decoded by Code and gained into floats at to,
// which does not overlap them; the loop for this processor.
template <bool Swap, float (*Code)(uint16_t)>
void expand(unsigned char const* from, unsigned char* to, uint32_t n, Gain const& gain) {
  float* out = reinterpret_cast<float*>(to);
  if (gain.kind() == Gain::SCALE) {
    for (uint32_t j = 0; j < n; ++j) out[j] = gain(Code(sampleAt<Swap>(from, j)));
    return;
  }
  bool const divide = gain.kind() == Gain::DIVIDE;
  if (hUtl::hasAvx2())
    expandAvx2<Swap, Code>(from, out, n, divide, gain.divisor());
  else
    expandPlain<Swap, Code>(from, out, n, divide, gain.divisor());
}

// As expand, with to allowed to be from: then from the back, a piece at a
// time through a copy of its samples. The floats of a piece cover only the
// bytes of samples from the piece's first on, which are copied by then.
template <float (*Code)(uint16_t)>
void expand(unsigned char const* from, unsigned char* to, uint32_t n, bool swap, Gain const& gain) {
  constexpr uint32_t piece = 512;
  unsigned char copy[2 * piece];
  for (uint32_t end = n; end > 0;) {
    uint32_t const start = end > piece ? end - piece : 0;
    unsigned char const* samples = from + 2 * size_t(start);
    if (from == to) {
      std::memcpy(copy, samples, 2 * size_t(end - start));
      samples = copy;
    }
    if (swap)
      expand<true, Code>(samples, to + 4 * size_t(start), end - start, gain);
    else
      expand<false, Code>(samples, to + 4 * size_t(start), end - start, gain);
    end = start;
  }
}

bool hostIsBigEndian() { return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__; }

// Bytes that one read of a run of tape-image records takes at most (one
// record at least): small enough for the records to be decoded while the
// processor's caches still hold them.
constexpr int64_t runReadBytes = int64_t(1) << 20;

// Decodes n stored samples of the data format at from into floats at to,
// the samples' bytes turned first when swap is set; e is the gain exponent
// of the 16-bit codings. to may be from: 16-bit samples are then expanded
// from the back. Another data format is fatal.
void decodeSamples(unsigned char const* from, unsigned char* to, uint32_t n, int32_t df, bool swap, int32_t e) {
  Gain const gained(e);
  switch (df) {
    case 1:
      expand<format1>(from, to, n, swap, gained);
      break;
    case 2:
      expand<format2>(from, to, n, swap, gained);
      break;
    case 3:
    case 5:
    case 7: {
      // The IBM converter takes big-endian words: the file's words as the host holds them, in that order.
      bool const turn = df == 3 ? swap == hostIsBigEndian() : swap;
      if (to != from) std::memcpy(to, from, size_t(n) * 4);
      if (turn) hUtl::swapBytes(to, static_cast<int>(n), 4);
      if (df == 3) FC_ibmtoieee(static_cast<int32_t>(n), to, to);
      break;
    }
    default:
      Message::fatal("ZovDiskStore::myDecodeDatData", 0, "Unhandled data format %d detected!", df);
  }
}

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
  uint64_t const position = myPositionOf(instance);
  if (isDebug()) std::cout << "myGetBytePositionOfInstance " << instance << " = " << position << std::endl;
  return position;
}

uint64_t ZovDiskStore::myPositionOf(unsigned int instance) const {
  Record const& r = *myRecord;
  uint64_t const step = static_cast<uint64_t>(r.myTraceStepB > 0 ? r.myTraceStepB : r.myIntRecordLengthB);
  uint32_t const perBlock = static_cast<uint32_t>(std::max(1, myInstancesPerBlock));
  uint32_t const k = instance - 1;
  return mySeismicStartPosition + static_cast<uint64_t>(k / perBlock) * myBlockSizeInBytes +
         static_cast<uint64_t>(k % perBlock) * step;
}

void ZovDiskStore::myReadDatInstance(unsigned int instance, unsigned char* record, int32_t bytes) const {
  myReadDatBytes(myGetBytePositionOfInstance(instance), record, bytes, instance);
  myDecodeDatData(record);
}

void ZovDiskStore::myReadDatBytes(uint64_t position, unsigned char* to, int32_t bytes, unsigned int instance) const {
  char const* const origin = "ZovDiskStore::myReadDatInstance";
  if (ZOVFSlseek(myUnit, static_cast<int64_t>(position), 0) != 0)
    Message::fatal(origin, 0, "Failed to position the file '%s' at byte %s for instance %u!",
                   myFilename.getFilename().c_str(), std::to_string(position).c_str(), instance);
  int32_t const got = Ystg::readFully(myUnit, to, bytes);
  if (got != bytes) {
    int const error = errno;
    Message::fatal(origin, 0, "Failed to read %d bytes from the file '%s' for instance %d, got %d bytes ... status %d:%s!",
                   bytes, myFilename.getFilename().c_str(), static_cast<int>(instance), got, error,
                   std::strerror(error));
  }
}

void ZovDiskStore::myReadRun(unsigned int first, unsigned int last, float* samples) const {
  RecordBuffer& buffer = *myRecordBuffer;
  Record const& r = *myRecord;
  uint32_t const n = r.myNSamplesPerTrace;
  auto record = [&](unsigned int i) { return static_cast<unsigned char*>(buffer.getBuffer(i, 0)); };
  if (r.myFileFormat != -1) {
    // A trace file: its engine reads the run and converts every record.
    int32_t const count = static_cast<int32_t>(last - first + 1);
    int64_t const stride = buffer.getRecordLength();
    int32_t const read =
        samples != nullptr
            ? Ystgreadrun(myUnit, static_cast<int32_t>(first), count, record(first), stride,
                          reinterpret_cast<unsigned char*>(samples), int64_t(n) * 4, static_cast<int32_t>(n))
            : Ystgreadrun(myUnit, static_cast<int32_t>(first), count, record(first), stride,
                          record(first) + HEADER_LENGTHB, stride, r.myExtTraceLengthW);
    if (read != count) {
      unsigned int const failed = first + static_cast<unsigned int>(read > 0 ? read : 0);
      Message::fatal("ZovDiskStore::myReadCstInstance", 0,
                     "Failed to read the instance %s from the file '%s' for instance %d ... status %d!",
                     std::to_string(failed).c_str(), myFilename.getFilename().c_str(), static_cast<int>(failed), -1);
    }
    return;
  }
  int32_t const stored = myStoredTraceBytes();
  int32_t const extLength = r.myExtRecordLengthB;
  int64_t const coded = HEADER_LENGTHB + int64_t(n) * Record::bytesPerSample(r.myDataFormat);
  for (unsigned int i = first; i <= last;) {
    // Records i to j lie within one read.
    uint64_t const start = myPositionOf(i);
    unsigned int j = i;
    while (j < last && myPositionOf(j + 1) + static_cast<uint64_t>(stored) - start <= uint64_t(runReadBytes)) ++j;
    uint64_t const span = myPositionOf(j) + static_cast<uint64_t>(stored) - start;
    if (myStaging.size() < span) myStaging.resize(span);
    myReadDatBytes(start, myStaging.data(), static_cast<int32_t>(span), i);
    for (unsigned int k = i; k <= j; ++k) {
      unsigned char const* from = myStaging.data() + (myGetBytePositionOfInstance(k) - start);
      unsigned char* to = record(k);
      if (samples != nullptr && coded <= stored) {
        // The header to the record, the samples decoded straight into the values.
        std::memcpy(to, from, HEADER_LENGTHB);
        myWorkRecord->borrow(to);
        if (myByteSwap) myByteReverseWords(to, HEADER_LENGTHW);
        decodeSamples(from + HEADER_LENGTHB, reinterpret_cast<unsigned char*>(samples + size_t(k - first) * n), n,
                      r.myDataFormat, myByteSwap, word(to, 13));
      } else {
        // Bytes a short stored trace lacks are decoded as zeros.
        std::memcpy(to, from, static_cast<size_t>(stored));
        if (coded > stored) std::memset(to + stored, 0, static_cast<size_t>(std::min<int64_t>(coded, extLength) - stored));
        myDecodeDatData(to);
        if (samples != nullptr)
          std::memcpy(samples + size_t(k - first) * n, to + HEADER_LENGTHB, size_t(n) * 4);
      }
    }
    i = j + 1;
  }
}

void ZovDiskStore::myReadIndexRun(unsigned int first, unsigned int last) const {
  RecordBuffer& buffer = *myRecordBuffer;
  FS::iFile& index = *myIndexFile;
  // Index records are 256 bytes, record i + 1 of the file for instance i.
  unsigned int const perRead = static_cast<unsigned int>(runReadBytes / HEADER_LENGTHB);
  for (unsigned int i = first; i <= last;) {
    unsigned int const j = last - i < perRead ? last : i + perRead - 1;
    long long const bytes = static_cast<long long>(j - i + 1) * HEADER_LENGTHB;
    if (myStaging.size() < static_cast<size_t>(bytes)) myStaging.resize(static_cast<size_t>(bytes));
    long long const got = index.read(static_cast<long long>(i) + 1, myStaging.data(), bytes, Fs::FS_SYNC);
    for (unsigned int k = i; k <= j; ++k) {
      long long const at = static_cast<long long>(k - i) * HEADER_LENGTHB;
      if (!index.isGood() || got < at + HEADER_LENGTHB)
        Message::fatal("ZovDiskStore::myExtractData", 0, "Failed to read the instance %d from the index file '%s'!",
                       static_cast<int>(k), myIndexFilename.getFilename().c_str());
      unsigned char* record = static_cast<unsigned char*>(buffer.getBuffer(k, 0));
      std::memcpy(record, myStaging.data() + at, HEADER_LENGTHB);
      if (myIndexByteSwap) myByteReverseWords(record, HEADER_LENGTHW);
      buffer.setInstanceFlag(k, 1);
    }
    i = j + 1;
  }
}

void ZovDiskStore::myReadCstInstance(unsigned int instance, unsigned char* record) const {
  int32_t status = 0;
  // No more words than the buffer's record holds, whatever the trace's own header says.
  int32_t const result = Yreadtr(&status, myUnit, reinterpret_cast<int32_t*>(record), myRecord->myExtRecordLengthB / 4,
                                 static_cast<int32_t>(instance));
  if (result != -4)
    Message::fatal("ZovDiskStore::myReadCstInstance", 0,
                   "Failed to read the instance %s from the file '%s' for instance %d ... status %d!",
                   std::to_string(instance).c_str(), myFilename.getFilename().c_str(), static_cast<int>(instance),
                   status);
}

void ZovDiskStore::myDecodeDatData(unsigned char* record) const {
  myWorkRecord->borrow(record);
  if (myByteSwap) myByteReverseWords(record, HEADER_LENGTHW);
  unsigned char* samples = record + HEADER_LENGTHB;
  decodeSamples(samples, samples, myRecord->myNSamplesPerTrace, myRecord->myDataFormat, myByteSwap, word(record, 13));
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
  bool const trace = values.getNameID() == myNamedIDs[TRACE];
  if (!tape && trace && values.getLength() == myRecord->myExtTraceLengthW &&
      myRecord->myNSamplesPerTrace == static_cast<uint32_t>(myRecord->myExtTraceLengthW) &&
      (!buffer.inside(first, last) || myAnyHeaderOnly(first, last))) {
    // The samples go straight into the values, the headers to the buffer,
    // whose records then hold headers only.
    if (!buffer.inside(first, last)) buffer.allocateUnfilled(first, last);
    myFillRun(first, last, values.getFloat32Pointer(1));
    for (unsigned int i = first; i <= last; ++i) buffer.setInstanceFlag(i, 1);
    return;
  }
  if (!buffer.inside(first, last)) {
    if (tape) {
      myLoadTapeRange(first, last);
    } else {
      buffer.allocateUnfilled(first, last);
      if (trace || myIndexFile.isEmpty())
        myFillRun(first, last, nullptr);
      else
        myFillIndexRun(first, last);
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

bool ZovDiskStore::myAnyHeaderOnly(unsigned int first, unsigned int last) const {
  RecordBuffer& buffer = *myRecordBuffer;
  if (!buffer.hasInstanceFlags()) return false;
  for (unsigned int i = first; i <= last; ++i)
    if (buffer.getInstanceFlag(i) == 1) return true;
  return false;
}

void ZovDiskStore::myFillRun(unsigned int first, unsigned int last, float* samples) const {
  // Records not filled would be served from the buffer: it is emptied when the reading fails.
  try {
    myReadRun(first, last, samples);
  } catch (...) {
    myRecordBuffer->empty();
    throw;
  }
}

void ZovDiskStore::myFillIndexRun(unsigned int first, unsigned int last) const {
  try {
    myReadIndexRun(first, last);
  } catch (...) {
    myRecordBuffer->empty();
    throw;
  }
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
