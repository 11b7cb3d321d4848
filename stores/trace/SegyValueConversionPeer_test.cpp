// The samples of SEG-Y files that segyio (python3-segyio, run by the
// system's Python) writes, big- and little-endian in sample formats 1 (IBM)
// and 5 (IEEE), taken through the value conversion as the SEG-Y store hands
// them over, give the floats segyio reads from the same files, bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "stores/trace/SegyBinaryHeader.h"
#include "stores/trace/SegyValueConversion.h"
#include "stores/trace/testing/SegyTestSupport.h"
#include "utility/ByteSwap.h"
#include "utility/testing/TestSupport.h"

namespace {

// The samples of every trace of a file, through the conversion: the trace
// records as the store's record buffer holds them (IEEE samples of a file
// of the other byte order swapped, IBM samples left in the file's order),
// each trace's samples extracted into "TRACE" and converted.
std::vector<std::uint32_t> convertedSamples(std::string const& file) {
  std::vector<unsigned char> const bytes = segytest::readBytes(file);
  if (bytes.size() < 3600) {
    ADD_FAILURE() << file << " is too short";
    return {};
  }
  SegyBinaryHeader header(reinterpret_cast<char const*>(bytes.data() + 3200));
  bool const swapped = header.isByteSwapped();
  int const code = header.getFormatCode();
  int const samples = header.getNumberSamplePerTrace();
  std::size_t const traceBytes = 240 + 4 * static_cast<std::size_t>(samples);
  std::size_t const traces = (bytes.size() - 3600) / traceBytes;
  std::vector<std::uint32_t> bits;
  for (std::size_t t = 0; t < traces; ++t) {
    Attribute trace("TRACE", "", hFLOAT32, samples, 0.0, 0.0);
    trace.resize(1, nullptr, nullptr, nullptr);
    float* values = trace.getFloat32Pointer(1);
    std::memcpy(values, bytes.data() + 3600 + t * traceBytes + 240, 4 * static_cast<std::size_t>(samples));
    if (swapped && code != 1) hUtl::swapBytes(values, samples);
    SegyValueConversion::convert(trace, hFLOAT32, header);
    for (int k = 0; k < samples; ++k) {
      std::uint32_t b;
      std::memcpy(&b, values + k, 4);
      bits.push_back(b);
    }
  }
  return bits;
}

class SegyValueConversionPeer : public ::testing::Test {
 protected:
  TestDirectory directory;
  std::string const script = "/usr/bin/python3 " + segytest::scriptPath();
};

TEST_F(SegyValueConversionPeer, SamplesOfSegyioFilesInBothByteOrdersAndFormats) {
  ASSERT_EQ(runBounded(script + " write " + directory.path()), 0)
      << "segyio did not write its files (Debian packages python3-segyio and python3-numpy)";
  for (char const* endian : {"big", "little"}) {
    for (char const* format : {"1", "5"}) {
      std::string const file = directory.file(std::string(endian) + format + ".sgy");
      SCOPED_TRACE(file);
      std::vector<std::uint32_t> const theirs = segytest::segyioFloats(file, endian);
      ASSERT_EQ(theirs.size(), 3u * 25u);
      EXPECT_EQ(convertedSamples(file), theirs);
    }
  }
}

// Values of both signs over 60 decades, coded as IBM by segyio.
TEST_F(SegyValueConversionPeer, IbmSamplesOfManyMagnitudesInBothByteOrders) {
  for (char const* endian : {"big", "little"}) {
    std::string const file = directory.file(std::string("ibm-") + endian + ".sgy");
    SCOPED_TRACE(file);
    ASSERT_EQ(runBounded(script + " ibm " + file + " " + endian), 0)
        << "segyio did not write its file (Debian packages python3-segyio and python3-numpy)";
    std::vector<std::uint32_t> const theirs = segytest::segyioFloats(file, endian);
    ASSERT_EQ(theirs.size(), 4u * 500u);
    EXPECT_EQ(convertedSamples(file), theirs);
  }
}

}  // namespace
