// The SEG-Y binary header and trace-header layouts checked against segyio,
// the SEG-Y library that Debian packages (python3-segyio, run by the
// system's Python), both ways and in both byte orders with sample formats 1
// and 5: files that segyio writes read here as segyio reads them, and files
// written here at the layouts' offsets read by segyio as they were written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "stores/trace/SegyBinaryHeader.h"
#include "stores/trace/SegyFormatFile.h"
#include "stores/trace/SegyShotFormat.h"
#include "stores/trace/testing/SegyTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

using segytest::fieldValue;
using segytest::readBytes;
using segytest::scriptPath;

const int nSamples = 25;
const int nTraces = 3;

struct Variant {
  char const* file;
  char const* endian;
  bool bigEndian;
  int format;
};
const Variant variants[] = {
    {"big1.sgy", "big", true, 1},
    {"big5.sgy", "big", true, 5},
    {"little1.sgy", "little", false, 1},
    {"little5.sgy", "little", false, 5},
};

// A layout attribute and where segyio finds the same field: the 1-based
// byte of a field it names, or (raw) the 0-based offset of the 4 bytes the
// peer script decodes for fields that lie where segyio names other ones.
struct PeerField {
  char const* attribute;
  int byte;
  bool raw;
};

const PeerField shotFields[] = {
    {"SEGY.REEL.COUNT", 5, false}, {"FFID", 9, false},       {"CHANNEL", 13, false},
    {"SHOT.UNIQUE.ID", 17, false}, {"CMP", 21, false},       {"CMP_NUMBER", 25, false},
    {"SHOT.RW.X", 73, false},      {"SHOT.RW.Y", 77, false}, {"RCVR.RW.X", 81, false},
    {"RCVR.RW.Y", 85, false},      {"RCVR.LINE", 197, true}, {"RCVR.BIN", 201, true},
    {"RCVR.UNIQUE.ID", 201, true},
};

// A format file naming fields at the bytes segyio calls CDP_X, CDP_Y,
// INLINE_3D, CROSSLINE_3D, SourceGroupScalar and TRACE_SAMPLE_COUNT.
char const* const formatFile =
    "FORMAT RULM\n"
    "CDP_X  cdpx   trace 181 int4\n"
    "CDP_Y  cdpy   trace 185 int4\n"
    "ILINE  il     trace 189 int4\n"
    "XLINE  xl     trace 193 int4\n"
    "SCALCO scalco trace 71  int2\n"
    "NS     ns     trace 115 int2\n";
const PeerField formatFields[] = {
    {"CMP.X", 181, false},     {"CMP.Y", 185, false}, {"INLINE", 189, false},
    {"CROSSLINE", 193, false}, {"SCALCO", 71, false}, {"NS", 115, false},
};

using segytest::PeerReading;

class SegyPeerTest : public QuietTest {
 protected:
  // The files lie in the working directory, where the format file is found.
  SegyPeerTest() : dir(std::filesystem::current_path().string() + "/") {
    release.local("peer.syf", formatFile);
  }

  // segyio's reading of a file of the working directory.
  PeerReading peerReading(Variant const& v) { return segytest::segyioDump(dir + v.file, v.endian); }

  // Checks that this side reads the file as segyio did: every binary-header
  // field, and every field of the shot layout and of the format-file layout
  // in every trace; non-zero values everywhere show that the fields were set.
  void expectSameReading(Variant const& v, std::vector<unsigned char> const& file, PeerReading const& peer) {
    SCOPED_TRACE(v.file);
    ASSERT_GE(file.size(), 3600u);
    hHandle<SegyBinaryHeader> header(new SegyBinaryHeader(reinterpret_cast<char const*>(file.data()) + 3200));
    EXPECT_EQ(header->isByteSwapped(), v.bigEndian != segytest::hostIsBigEndian());
    EXPECT_EQ(header->getFormatCode(), v.format);
    for (segytest::BinaryField const& f : segytest::binaryFields()) {
      ASSERT_EQ(peer.bin.count(3201 + f.offset), 1u) << f.name;
      long long expected = peer.bin.at(3201 + f.offset);
      if (f.offset == 16) expected &= 0xFFFF;  // segyio reads the interval signed
      EXPECT_EQ(f.get(*header), expected) << f.name;
      EXPECT_NE(expected, 0) << f.name;
    }
    EXPECT_EQ(header->getSampleInterval(), 40000);
    EXPECT_EQ(header->getNumberSamplePerTrace(), peer.samples);

    SegyShotFormat shot;
    shot.setBinaryHeader(header);
    SegyFormatFile layout;
    layout.setBinaryHeader(header);
    ASSERT_TRUE(layout.loadFormat("peer"));

    Attribute const trace = shot.getAttributeList().front();
    EXPECT_EQ(trace.getLength(), peer.samples);
    EXPECT_DOUBLE_EQ(trace.getSampleRate(), 40.0);
    EXPECT_EQ(layout.getAttributeList().back().getName(), "CMP");

    long long const traceLength = 240 + 4 * header->getNumberSamplePerTrace();
    ASSERT_EQ(static_cast<long long>(file.size()), 3600 + nTraces * traceLength);
    for (int i = 0; i < nTraces; ++i) {
      unsigned char const* record = file.data() + 3600 + i * traceLength;
      auto check = [&](SegyFormatBase const& l, PeerField const& f) {
        long long ours = fieldValue(record, l.getAttributeOffset(f.attribute), l.getSegyType(f.attribute), v.bigEndian);
        long long theirs = peer.traceValue(i, f.byte, f.raw);
        EXPECT_EQ(ours, theirs) << "trace " << i << " " << f.attribute;
        EXPECT_NE(theirs, 0) << "trace " << i << " " << f.attribute;
      };
      for (PeerField const& f : shotFields) check(shot, f);
      for (PeerField const& f : formatFields) check(layout, f);
    }
  }

  segytest::SegyRelease release;
  std::string const dir;
};

TEST_F(SegyPeerTest, FilesWrittenBySegyio) {
  ASSERT_EQ(runBounded("/usr/bin/python3 " + scriptPath() + " write " + dir), 0)
      << "segyio did not write its files (Debian packages python3-segyio and python3-numpy)";
  for (Variant const& v : variants) {
    std::vector<unsigned char> const file = readBytes(dir + v.file);
    expectSameReading(v, file, peerReading(v));
  }
}

// The value written here for field k of a layout in trace i: 4-byte fields
// large and of both signs, 2-byte fields negative.
long long writtenValue(DataType type, int k, int i) {
  if (type == hINT16) return -(10 * k + i + 1);
  long long const v = (k + 1) * 100003LL * (i + 1) + 7;
  return k % 2 ? -v : v;
}

TEST_F(SegyPeerTest, FilesWrittenAtTheLayoutsOffsets) {
  for (Variant const& v : variants) {
    SCOPED_TRACE(v.file);
    segytest::BinaryHeaderBytes binary = segytest::headerWithAllFields(v.bigEndian);
    binary.set(20, 2, nSamples).set(24, 2, v.format);
    hHandle<SegyBinaryHeader> header(new SegyBinaryHeader(binary.data()));
    SegyShotFormat shot;
    shot.setBinaryHeader(header);
    SegyFormatFile layout;
    layout.setBinaryHeader(header);
    ASSERT_TRUE(layout.loadFormat("peer"));

    int const traceLength = 240 + 4 * nSamples;
    std::vector<unsigned char> file;
    file.reserve(3600 + static_cast<size_t>(nTraces) * static_cast<size_t>(traceLength));
    file.assign(3200, 0x40);  // EBCDIC blanks
    file.insert(file.end(), binary.bytes().begin(), binary.bytes().end());
    std::map<std::pair<int, std::string>, long long> written;  // (trace, attribute)
    for (int i = 0; i < nTraces; ++i) {
      std::vector<unsigned char> record(traceLength, 0);
      for (int s = 0; s < nSamples; ++s) segytest::putInt(record.data() + 240 + 4 * s, 4, 0x41100000 + s, v.bigEndian);
      auto put = [&](SegyFormatBase const& l, PeerField const& f, int k) {
        DataType const type = l.getSegyType(f.attribute);
        long long value = writtenValue(type, k, i);
        // RCVR.BIN and RCVR.UNIQUE.ID are the same four bytes.
        if (std::string(f.attribute) == "RCVR.UNIQUE.ID") value = written[{i, "RCVR.BIN"}];
        segytest::putInt(record.data() + l.getAttributeOffset(f.attribute), type == hINT16 ? 2 : 4, value,
                         v.bigEndian);
        written[{i, f.attribute}] = value;
      };
      int k = 0;
      for (PeerField const& f : shotFields) put(shot, f, k++);
      for (PeerField const& f : formatFields) put(layout, f, k++);
      file.insert(file.end(), record.begin(), record.end());
    }
    {
      std::ofstream out(dir + v.file, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<char const*>(file.data()), static_cast<std::streamsize>(file.size()));
    }

    PeerReading const peer = peerReading(v);
    // segyio finds what was written where the layouts put it ...
    for (segytest::BinaryField const& f : segytest::binaryFields()) {
      long long expected = f.offset == 20 ? nSamples : f.offset == 24 ? v.format : f.value;
      long long theirs = peer.bin.count(3201 + f.offset) ? peer.bin.at(3201 + f.offset) : -999999;
      if (f.offset == 16) theirs &= 0xFFFF;
      EXPECT_EQ(theirs, expected) << f.name;
    }
    for (int i = 0; i < nTraces; ++i) {
      for (PeerField const& f : shotFields) EXPECT_EQ(peer.traceValue(i, f.byte, f.raw), (written[{i, f.attribute}])) << f.attribute;
      for (PeerField const& f : formatFields) EXPECT_EQ(peer.traceValue(i, f.byte, f.raw), (written[{i, f.attribute}])) << f.attribute;
    }
    // ... and this side reads it as segyio does.
    expectSameReading(v, file, peer);
  }
}

}  // namespace
