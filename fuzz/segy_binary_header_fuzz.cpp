// Feeds arbitrary bytes to the SEG-Y binary header and what stands on it.
// Input: the 400 header bytes (zeros where the input is shorter), then the
// size of a blocked file (8 bytes, little-endian, taken modulo 2^40) and a
// first instance and a count (4 bytes each). Every accessor is called (the
// format code may be refused); the shot layout lists its attributes and
// answers every one of them; the blocked mapping of a file of that size,
// from the header's traces per record and samples, must keep every run
// inside one block and inside the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFiles.h"
#include "model/Attribute.h"
#include "stores/trace/SegyBinaryHeader.h"
#include "stores/trace/SegyShotFormat.h"
#include "stores/trace/SegyTressalInstanceMapper.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

using fuzzing::check;

namespace {

char const* const definitions =
    "TRACE HFLOAT32 vector\nCMP HINT32 1\nFFID HINT32 1\nCHANNEL HINT32 1\nSHOT.UNIQUE.ID HINT32 1\n"
    "SHOT.RW.X HFLOAT64 1\nSHOT.RW.Y HFLOAT64 1\nRCVR.RW.X HFLOAT64 1\nRCVR.RW.Y HFLOAT64 1\n"
    "RCVR.LINE HINT32 1\nRCVR.BIN HINT32 1\nRCVR.UNIQUE.ID HINT32 1\nSEGY.REEL.COUNT HINT32 1\n";

template <class T>
T take(std::uint8_t const* data, std::size_t size, std::size_t at) {
  std::uint8_t bytes[sizeof(T)] = {};
  for (std::size_t i = 0; i < sizeof(T) && at + i < size; ++i) bytes[i] = data[at + i];
  T value = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | bytes[i]);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  static bool once = [] {
    FuzzFiles::instance().writeSystemFile("AttributeDefTable4.txt", definitions);
    return true;
  }();
  (void)once;

  char bytes[400] = {};
  std::memcpy(bytes, data, size < 400 ? size : 400);
  hHandle<SegyBinaryHeader> header(new SegyBinaryHeader(static_cast<char const*>(bytes)));
  bool const swapped = header->isByteSwapped();
  check(header->isByteSwapped() == swapped);
  header->getJobIdentNumber();
  header->getLineNumber();
  header->getReelNumber();
  header->getNumberAuxiliaryTracesPerRecord();
  header->getSampleIntervalInField();
  header->getNumberSamplePerTraceInField();
  header->getCdpFold();
  header->getTraceSortingCode();
  header->getVerticalSumCode();
  header->getSweepFrequencyStart();
  header->getSweepFrequencyEnd();
  header->getSweepLength();
  header->getSweepTypeCode();
  header->getSweepTraceNumber();
  header->getSweepTaperlengthStart();
  header->getSweepTaperlengthEnd();
  header->getSweepTaperType();
  header->getCorrelatedDataTraces();
  header->getBinaryGainRecovered();
  header->getAmplitudeRecoveryMethod();
  header->getMeasurementSystem();
  header->getImpulseSignalPolarity();
  header->getVibratoryPolarityCode();
  try {
    unsigned short code = header->getFormatCode();
    check(code >= 1 && code <= 8 && code != 7);
  } catch (UtlExcept const&) {
  }

  SegyShotFormat shot;
  shot.setBinaryHeader(header);
  try {
    std::list<Attribute> attributes = shot.getAttributeList();
    check(attributes.size() == 14);
    for (Attribute const& a : attributes) {
      int offset = shot.getAttributeOffset(a.getName());
      check(offset >= 4 && offset <= 240);
      shot.getSegyType(a.getName());
    }
  } catch (UtlExcept const&) {
    // A sample count the TRACE attribute cannot take.
  }

  long long const fileSize = static_cast<long long>(take<std::uint64_t>(data, size, 400) % (1ULL << 40));
  unsigned int const first = take<std::uint32_t>(data, size, 408);
  unsigned int const count = take<std::uint32_t>(data, size, 412) % 5000;
  long long const traceLength = 240 + 4LL * header->getNumberSamplePerTrace();
  SegyTressalInstanceMapper mapper;
  try {
    mapper.calculateNBlocks("fuzz.dsegy", fileSize, header->getNumberDataTracesPerRecord(), traceLength);
  } catch (UtlExcept const&) {
    return 0;
  }
  unsigned int const n = mapper.getNInstances();
  if (n == 0) return 0;
  unsigned int const from = 1 + first % n;
  unsigned int const to = from + count < n ? from + count : n;
  SegyTressalInstanceMapper::MappedRanges runs;
  mapper.convert(from, to, runs);
  unsigned long long covered = 0;
  for (auto const& run : runs) {
    covered += run.count;
    check(run.count >= 1 && run.count <= mapper.getTracesPerBlock());
    check(run.last - run.first == (run.count - 1) * traceLength);
    long long const inData = run.first - 3600;
    check(inData >= 0 && inData % mapper.getRecordLength() >= 2048);
    check(inData / mapper.getRecordLength() == (run.last - 3600) / mapper.getRecordLength());
    check(run.last + traceLength <= fileSize);
  }
  check(covered == to - from + 1ULL);
  return 0;
}
