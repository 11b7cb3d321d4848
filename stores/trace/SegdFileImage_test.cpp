// Files of the SEG-D test generator decoded with the header decoders and the
// sample converters: the generator and the decoders agree on the layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "baselib/base/FcConvert.h"
#include "stores/trace/SegdGeneralHeader.h"
#include "stores/trace/SegdTraceHeader.h"
#include "stores/trace/testing/SegdTestSupport.h"

namespace {

// Values centred on zero, small enough to survive both conversions exactly.
std::vector<float> ramp(int n, float scale) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(scale * static_cast<float>(i - n / 2));
  return v;
}

struct Layout {
  int format;
  // Record size is the 20-byte trace header plus the samples: 340 bytes for 8015 and 532 for 8058
  // at 128 samples.
  int recordBytes;  // per trace
  bool block2;
  bool blocked;
};

TEST(SegdFileImage, HeadersTraceHeadersAndSamplesDecodeToWhatWasWritten) {
  // r = 5: 256 ms; at 2 ms, 128 samples, a multiple of 4 for 8015.
  int const samples = 128;
  const Layout layouts[] = {
      {8015, 20 + samples / 4 * 10, false, false},
      {8058, 20 + 4 * samples, false, false},
      {8058, 20 + 4 * samples, true, true},
  };
  std::vector<segdtest::Trace> const traces = {
      {1234, 2, 1, false, ramp(samples, 3.0f)},
      {1234, 2, 2, true, ramp(samples, 0.0f)},
      {123456, 258, 9999, false, ramp(samples, -7.0f)},
      {5, 3, 4, false, ramp(samples, 500.0f)},  // mantissas near the 16-bit limits
  };
  for (Layout const& l : layouts) {
    SCOPED_TRACE(l.format);
    segdtest::FileImage image(l.format, 5, 5, 2);
    if (l.block2) image.withBlock2(3, 1);
    // Taken before withBlock, so it counts only the general headers; the 2048-byte block is added
    // on top below.
    std::size_t const header = image.headerBytes();
    if (l.blocked) image.withBlock();
    for (segdtest::Trace const& t : traces) image.add(t);
    std::vector<unsigned char> const& bytes = image.bytes();

    SegdGeneralHeader general(bytes.data());
    // Block 2 is the 32 bytes right after block 1, the same place the store reads it from.
    if (l.block2) general.setGeneralHeader2(bytes.data() + 32);
    EXPECT_EQ(general.getFormatCode(), l.format);
    // r = 5 gives 5/10 · 512 = 256 ms.
    EXPECT_EQ(general.getTraceLength(), 256);
    EXPECT_EQ(general.getSampleRate(), 2.0f);
    ASSERT_EQ(static_cast<std::size_t>(general.getHeaderSize()), header);
    std::size_t const first = header + (l.blocked ? 2048 : 0);
    // The image holds nothing past the last record: headers, optional block, then whole records.
    ASSERT_EQ(bytes.size(), first + traces.size() * l.recordBytes);

    for (std::size_t i = 0; i < traces.size(); ++i) {
      SCOPED_TRACE(i);
      unsigned char const* record = bytes.data() + first + i * l.recordBytes;
      SegdTraceHeader th;
      th.setHeader(record);
      EXPECT_EQ(th.getHeaderValue(SegdTraceHeader::FILE_NUMBER), traces[i].fileNumber);
      EXPECT_EQ(th.getHeaderValue(SegdTraceHeader::CHANNEL_SET), traces[i].channelSet);
      EXPECT_EQ(th.getHeaderValue(SegdTraceHeader::TRACE_NUMBER), traces[i].traceNumber);
      EXPECT_EQ(th.getHeaderValue(SegdTraceHeader::TRACE_EDIT), traces[i].dead ? 2 : 0);
      std::vector<float> decoded(samples);
      int32_t n = samples;
      if (l.format == 8015) {
        // Mode 1, the same value the store passes for demultiplexed data.
        int32_t demultiplexed = 1;
        fc_8015toieee_(&n, record + 20, decoded.data(), &demultiplexed);
      } else {
        fc_8058toieee_(&n, record + 20, decoded.data());
      }
      // Exact equality: these ramps convert back without loss in both formats.
      EXPECT_EQ(decoded, traces[i].samples);
    }
  }
}

}  // namespace
