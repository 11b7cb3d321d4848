// Files that segyio (python3-segyio, run by the system's Python) writes,
// big- and little-endian, in sample formats 1 (IBM) and 5 (IEEE) and of two
// trace lengths, read through the SEG-Y disk store: the header words and
// samples are segyio's, exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/Project.h"
#include "naming/StoreDescription.h"
#include "stores/trace/SegyDiskStore.h"
#include "stores/trace/testing/SegyTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

// Shot-layout attributes and the 1-based byte (or raw 0-based offset) where
// the peer script finds the same field.
struct PeerField {
  char const* attribute;
  int byte;
  bool raw;
};
const PeerField fields[] = {
    {"SEGY.REEL.COUNT", 5, false}, {"FFID", 9, false},        {"CHANNEL", 13, false},
    {"SHOT.UNIQUE.ID", 17, false}, {"CMP", 21, false},        {"SHOT.RW.X", 73, false},
    {"SHOT.RW.Y", 77, false},      {"RCVR.RW.X", 81, false},  {"RCVR.RW.Y", 85, false},
    {"RCVR.LINE", 197, true},      {"RCVR.BIN", 201, true},
};

class SegyDiskStorePeerTest : public QuietTest {
 protected:
  std::string path(std::string const& name) const { return std::filesystem::current_path().string() + "/" + name; }

  void open(SegyDiskStore& store, std::string const& name) {
    store.open(StoreDescription(hFilename(hString(path(name).c_str()))));
  }

  // Every sample of every trace as the store reads them, as bits.
  static std::vector<std::uint32_t> storeSamples(SegyDiskStore const& store) {
    Attribute trace = store.getAttribute("TRACE");
    store.read(trace, 1, store.getNInstances());
    std::vector<std::uint32_t> bits(trace.getTotalLength());
    std::memcpy(bits.data(), trace.getFloat32Pointer(1), 4 * bits.size());
    return bits;
  }

  segytest::SegyRelease release;
  std::string const script = "/usr/bin/python3 " + segytest::scriptPath();
};

TEST_F(SegyDiskStorePeerTest, HeaderWordsAndSamplesOfSegyioFiles) {
  ASSERT_EQ(runBounded(script + " write " + std::filesystem::current_path().string()), 0)
      << "segyio did not write its files (Debian packages python3-segyio and python3-numpy)";
  for (char const* endian : {"big", "little"}) {
    for (char const* format : {"1", "5"}) {
      std::string const name = std::string(endian) + format + ".sgy";
      SCOPED_TRACE(name);
      SegyDiskStore store{hHandle<Project>()};
      open(store, name);
      segytest::PeerReading const peer = segytest::segyioDump(path(name), endian);
      ASSERT_EQ(store.getNInstances(), 3u);
      EXPECT_EQ(store.getLength(), peer.samples);
      for (PeerField const& f : fields) {
        Attribute values = store.getAttribute(f.attribute);
        store.read(values, std::vector<unsigned int>{3, 1, 2});
        for (unsigned int k = 0; k < 3; ++k) {
          int const trace = k == 0 ? 2 : static_cast<int>(k) - 1;
          long long const theirs = peer.traceValue(trace, f.byte, f.raw);
          long long const ours = values.getDataType() == hFLOAT64
                                     ? static_cast<long long>(values.getFloat64Pointer(1)[k])
                                     : values.getInt32Pointer(1)[k];
          EXPECT_EQ(ours, theirs) << f.attribute << " trace " << trace;
        }
      }
      EXPECT_EQ(storeSamples(store), segytest::segyioFloats(path(name), endian));
    }
  }
}

// A format file that names one byte as fields of two widths: each is read by
// its own width in either byte order (segyio's ShotPoint at byte 197 holds
// 0x01020304 + trace, so its two 16-bit halves differ).
TEST_F(SegyDiskStorePeerTest, FieldsOfTwoWidthsAtOneByte) {
  ASSERT_EQ(runBounded(script + " write " + std::filesystem::current_path().string()), 0)
      << "segyio did not write its files (Debian packages python3-segyio and python3-numpy)";
  for (char const* endian : {"big", "little"}) {
    std::string const name = std::string(endian) + "5";
    segytest::PeerReading const peer = segytest::segyioDump(path(name + ".sgy"), endian);
    bool const big = std::string(endian) == "big";
    for (char const* layout : {"SHOTPT a trace 197 int4\nSP16 b trace 197 int2\n",
                               "SP16 b trace 197 int2\nSHOTPT a trace 197 int4\n"}) {
      SCOPED_TRACE(name + ": " + layout);
      release.local(name + ".syf", layout);
      SegyDiskStore store{hHandle<Project>()};
      open(store, name + ".sgy");
      Attribute wide = store.getAttribute("SHOTPT");
      Attribute narrow = store.getAttribute("SP16");
      store.read(narrow, 1, 3);
      store.read(wide, 1, 3);
      for (int trace = 0; trace < 3; ++trace) {
        long long const theirs = peer.traceValue(trace, 197, false);
        auto const half = static_cast<std::int16_t>(big ? theirs >> 16 : theirs & 0xFFFF);
        EXPECT_EQ(wide.getInt32Pointer(1)[trace], theirs) << trace;
        EXPECT_EQ(narrow.getInt32Pointer(1)[trace], half) << trace;
      }
    }
  }
}

// Values of both signs over 60 decades, coded as IBM by segyio, in traces
// of 500 samples.
TEST_F(SegyDiskStorePeerTest, IbmSamplesOfManyMagnitudes) {
  for (char const* endian : {"big", "little"}) {
    std::string const name = std::string("ibm-") + endian + ".sgy";
    SCOPED_TRACE(name);
    ASSERT_EQ(runBounded(script + " ibm " + path(name) + " " + endian), 0)
        << "segyio did not write its file (Debian packages python3-segyio and python3-numpy)";
    SegyDiskStore store{hHandle<Project>()};
    open(store, name);
    EXPECT_EQ(store.getNInstances(), 4u);
    EXPECT_EQ(store.getLength(), 500);
    std::vector<std::uint32_t> const theirs = segytest::segyioFloats(path(name), endian);
    ASSERT_EQ(theirs.size(), 2000u);
    EXPECT_EQ(storeSamples(store), theirs);
  }
}

}  // namespace
