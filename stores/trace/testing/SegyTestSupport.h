#ifndef STORES_TRACE_TESTING_SEGYTESTSUPPORT_H
#define STORES_TRACE_TESTING_SEGYTESTSUPPORT_H

// Test support for the SEG-Y classes (included by tests only): a release
// with the attribute definitions and Rulm translations the layouts use, the
// segyio peer script and the samples segyio reads, the bytes of files,
// integers put into and read from byte buffers in a chosen byte order, and
// binary headers built field by field.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "stores/trace/SegyBinaryHeader.h"
#include "utility/DataType.h"
#include "utility/testing/TestSupport.h"

namespace segytest {

// The attribute definitions the layouts name (a few with a type of their
// own, to show that the definition's type is used).
inline char const* definitions() {
  return "TRACE HFLOAT32 vector\n"
         "CMP HINT32 1\nFFID HINT32 1\nCHANNEL HINT32 1\nSHOT.UNIQUE.ID HINT32 1\n"
         "SHOT.RW.X HFLOAT64 1\nSHOT.RW.Y HFLOAT64 1\nRCVR.RW.X HFLOAT64 1\nRCVR.RW.Y HFLOAT64 1\n"
         "RCVR.LINE HINT32 1\nRCVR.BIN HINT32 1\nRCVR.UNIQUE.ID HINT32 1\nSEGY.REEL.COUNT HINT32 1\n"
         "CMP.X HFLOAT64 1\nCMP.Y HFLOAT64 1\nMID.X HFLOAT64 1\nMID.Y HFLOAT64 1\n"
         "CMP.MEAN.X HFLOAT64 1\nCMP.MEAN.Y HFLOAT64 1\n"
         "OFFSET HFLOAT32 1\nINLINE HINT32 1\nCROSSLINE HINT32 1\nSTATIC HINT16 1\n";
}

// Rulm header names with a Hesk attribute of their own: OFFSET, INLINE,
// CROSSLINE and STATIC are the Hesk sides of OFFS, ILINE, XLINE and STAT.
inline char const* rulmTranslations() {
  return "OFFSET Hesk(float32()) Local(int32()) OFFS HINT32 1\n"
         "INLINE Hesk(int32()) Local(int32()) ILINE HINT32 1\n"
         "CROSSLINE Hesk(int32()) Local(int32()) XLINE HINT32 1\n"
         "STATIC Hesk(null()) Local(null()) STAT HINT16 1\n";
}

// A release (HREL) holding those two system files, and a working directory.
// The definitions and the Rulm translations, which the process keeps, are
// read from this release; at the end they are left unread for the next case.
class SegyRelease : public TestSystemFiles {
 public:
  SegyRelease() {
    system("AttributeDefTable4.txt", definitions());
    system("RulmAttributeTranslations3.txt", rulmTranslations());
    NamingTables::resetNaming();
  }
  ~SegyRelease() {
    removeSystem("AttributeDefTable4.txt");
    removeSystem("RulmAttributeTranslations3.txt");
    NamingTables::resetNaming();
  }
};

// The peer script that runs segyio (testdata/segyio_peer.py; run it with
// /usr/bin/python3, under which Debian's python3-segyio imports).
inline std::string scriptPath() {
  char const* sourceDir = std::getenv("KELVO_TEST_SOURCE_DIR");
  return std::string(sourceDir ? sourceDir : ".") + "/testdata/segyio_peer.py";
}

// The bits of the samples segyio reads from a SEG-Y file of the given byte
// order ("big" or "little"), in file order.
inline std::vector<std::uint32_t> segyioFloats(std::string const& file, char const* endian = "big") {
  std::string const out = file + ".txt";
  EXPECT_EQ(runBounded("/usr/bin/python3 " + scriptPath() + " floats " + out + " " + file + " " + endian), 0)
      << "segyio did not read " << file << " (Debian packages python3-segyio and python3-numpy)";
  std::vector<std::uint32_t> bits;
  std::ifstream in(out);
  std::string word;
  while (in >> word) bits.push_back(static_cast<std::uint32_t>(std::stoul(word, nullptr, 16)));
  return bits;
}

// The bytes of a file (none when it cannot be read).
inline std::vector<unsigned char> readBytes(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool hostIsBigEndian() {
  std::uint16_t const one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 0;
}

// Writes the low width bytes (2 or 4) of value at p in the byte order asked.
inline void putInt(unsigned char* p, int width, long long value, bool bigEndian) {
  for (int i = 0; i < width; ++i) {
    unsigned char byte = static_cast<unsigned char>(static_cast<unsigned long long>(value) >> (8 * i));
    p[bigEndian ? width - 1 - i : i] = byte;
  }
}

// The signed integer of width bytes (2 or 4) at p in the byte order asked.
inline long long getInt(unsigned char const* p, int width, bool bigEndian) {
  unsigned long long v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | p[bigEndian ? i : width - 1 - i];
  unsigned long long const sign = 1ULL << (8 * width - 1);
  return static_cast<long long>((v ^ sign)) - static_cast<long long>(sign);
}

// The value a trace-header layout places at offset with its SEG-Y type
// (hINT16 or hINT32) in a record of the given byte order.
inline long long fieldValue(unsigned char const* record, int offset, DataType type, bool bigEndian) {
  return getInt(record + offset, type == hINT16 ? 2 : 4, bigEndian);
}

// 400 header bytes in a byte order, set field by field (the rest zero).
class BinaryHeaderBytes {
 public:
  explicit BinaryHeaderBytes(bool bigEndian) : myBytes(400, 0), myBigEndian(bigEndian) {}
  BinaryHeaderBytes& set(int offset, int width, long long value) {
    putInt(myBytes.data() + offset, width, value, myBigEndian);
    return *this;
  }
  std::vector<unsigned char> const& bytes() const { return myBytes; }
  char const* data() const { return reinterpret_cast<char const*>(myBytes.data()); }

 private:
  std::vector<unsigned char> myBytes;
  bool myBigEndian;
};

// An accessor of the binary header with the offset and width of its field
// and a value that tells byte orders and signedness apart (a valid format
// code, a sample interval above 32767).
struct BinaryField {
  char const* name;
  int offset;
  int width;
  long long value;
  long long (*get)(SegyBinaryHeader const&);
};

#define SEGYTEST_FIELD(accessor, offset, width, value) \
  { #accessor, offset, width, value, [](SegyBinaryHeader const& h) -> long long { return h.accessor(); } }

inline std::vector<BinaryField> const& binaryFields() {
  static const std::vector<BinaryField> fields = {
      SEGYTEST_FIELD(getJobIdentNumber, 0, 4, -123456789),
      SEGYTEST_FIELD(getLineNumber, 4, 4, 0x01020304),
      SEGYTEST_FIELD(getReelNumber, 8, 4, 2000000001),
      SEGYTEST_FIELD(getNumberDataTracesPerRecord, 12, 2, 96),
      SEGYTEST_FIELD(getNumberAuxiliaryTracesPerRecord, 14, 2, -2),
      SEGYTEST_FIELD(getSampleInterval, 16, 2, 40000),
      SEGYTEST_FIELD(getSampleIntervalInField, 18, 2, 1000),
      SEGYTEST_FIELD(getNumberSamplePerTrace, 20, 2, 1501),
      SEGYTEST_FIELD(getNumberSamplePerTraceInField, 22, 2, 3001),
      SEGYTEST_FIELD(getFormatCode, 24, 2, 5),
      SEGYTEST_FIELD(getCdpFold, 26, 2, 48),
      SEGYTEST_FIELD(getTraceSortingCode, 28, 2, 4),
      SEGYTEST_FIELD(getVerticalSumCode, 30, 2, 1),
      SEGYTEST_FIELD(getSweepFrequencyStart, 32, 2, 8),
      SEGYTEST_FIELD(getSweepFrequencyEnd, 34, 2, 120),
      SEGYTEST_FIELD(getSweepLength, 36, 2, 12000),
      SEGYTEST_FIELD(getSweepTypeCode, 38, 2, 3),
      SEGYTEST_FIELD(getSweepTraceNumber, 40, 2, 7),
      SEGYTEST_FIELD(getSweepTaperlengthStart, 42, 2, 250),
      SEGYTEST_FIELD(getSweepTaperlengthEnd, 44, 2, 300),
      SEGYTEST_FIELD(getSweepTaperType, 46, 2, 2),
      SEGYTEST_FIELD(getCorrelatedDataTraces, 48, 2, 1),
      SEGYTEST_FIELD(getBinaryGainRecovered, 50, 2, 2),
      SEGYTEST_FIELD(getAmplitudeRecoveryMethod, 52, 2, 4),
      SEGYTEST_FIELD(getMeasurementSystem, 54, 2, 1),
      SEGYTEST_FIELD(getImpulseSignalPolarity, 56, 2, -1),
      SEGYTEST_FIELD(getVibratoryPolarityCode, 58, 2, 8),
  };
  return fields;
}

#undef SEGYTEST_FIELD

// A SEG-Y file built in memory: a textual header (EBCDIC), a binary header
// in the byte order asked, and trace records of 240 + 4 x samples bytes
// whose header fields and sample words the test sets.
class SegyFileBytes {
 public:
  SegyFileBytes(bool bigEndian, int formatCode, int samples, int traces)
      : myBigEndian(bigEndian), mySamples(samples), myBytes(3600 + traces * traceLength(), 0) {
    std::memset(myBytes.data(), 0x40, 3200);  // EBCDIC blanks
    BinaryHeaderBytes binary(bigEndian);
    binary.set(20, 2, samples).set(24, 2, formatCode).set(16, 2, 2000);
    std::memcpy(myBytes.data() + 3200, binary.data(), 400);
  }
  long long traceLength() const { return 240 + 4LL * static_cast<unsigned short>(mySamples); }
  // Sets a binary-header field (offset within the 400 bytes).
  SegyFileBytes& binary(int offset, int width, long long value) {
    putInt(myBytes.data() + 3200 + offset, width, value, myBigEndian);
    return *this;
  }
  // Sets a trace-header field of trace (from 0).
  SegyFileBytes& field(int trace, int offset, int width, long long value) {
    putInt(record(trace) + offset, width, value, myBigEndian);
    return *this;
  }
  // Sets sample k of trace to the 32-bit word (an IEEE or IBM pattern).
  SegyFileBytes& sample(int trace, int k, std::uint32_t word) {
    putInt(record(trace) + 240 + 4 * k, 4, word, myBigEndian);
    return *this;
  }
  SegyFileBytes& sample(int trace, int k, float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, 4);
    return sample(trace, k, word);
  }
  unsigned char* record(int trace) { return myBytes.data() + 3600 + trace * traceLength(); }
  std::vector<unsigned char>& bytes() { return myBytes; }
  // Writes the bytes (a prefix of size bytes when size >= 0) to path.
  void write(std::string const& path, long long size = -1) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(myBytes.data()),
              static_cast<std::streamsize>(size < 0 ? static_cast<long long>(myBytes.size()) : size));
  }

 private:
  bool myBigEndian;
  int mySamples;
  std::vector<unsigned char> myBytes;
};

// What the peer script's dump command read of a file: binary-header fields
// by file byte, trace-header fields by trace and (byte, raw), samples per trace.
struct PeerReading {
  std::map<int, long long> bin;
  std::map<int, std::map<std::pair<int, bool>, long long>> traces;
  int samples = -1;

  // The value of a field of trace, -999999 when segyio gave none.
  long long traceValue(int trace, int byte, bool raw) const {
    auto t = traces.find(trace);
    if (t == traces.end()) return -999999;
    auto v = t->second.find({byte, raw});
    return v == t->second.end() ? -999999 : v->second;
  }
};

// Runs the peer script's dump of file (byte order endian) into out and reads it.
inline PeerReading segyioDump(std::string const& file, std::string const& endian) {
  std::string const out = file + ".dump";
  int const status = runBounded("/usr/bin/python3 " + scriptPath() + " dump " + out + " " + endian + " " + file);
  EXPECT_EQ(status, 0) << "segyio did not read " << file << " (Debian packages python3-segyio and python3-numpy)";
  PeerReading reading;
  std::ifstream in(out);
  std::string kind;
  while (in >> kind) {
    if (kind == "bin") {
      int byte;
      long long value;
      in >> byte >> value;
      reading.bin[byte] = value;
    } else if (kind == "trace" || kind == "raw") {
      int trace, where;
      long long value;
      in >> trace >> where >> value;
      reading.traces[trace][{where, kind == "raw"}] = value;
    } else if (kind == "samples") {
      in >> reading.samples;
    }
  }
  return reading;
}

// A header with every field of binaryFields at its value.
inline BinaryHeaderBytes headerWithAllFields(bool bigEndian) {
  BinaryHeaderBytes bytes(bigEndian);
  for (BinaryField const& f : binaryFields()) bytes.set(f.offset, f.width, f.value);
  return bytes;
}

}  // namespace segytest

#endif
