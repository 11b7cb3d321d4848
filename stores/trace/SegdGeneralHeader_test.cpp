/*
 * Checks SegdGeneralHeader on hand-built 32-byte blocks. It covers BCD decoding, decoding again
 * after bytes are written through getHeader, the scan interval from byte 22 and the header-size
 * sum. That sum includes counts taken from block 2, and the fatal messages when block 2 is absent
 * or was not handed over.
 */
#include "stores/trace/SegdGeneralHeader.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <utility>

#include "utility/testing/TestSupport.h"

namespace {

using Block = std::array<unsigned char, 32>;

// A block with the given bytes set, the rest zero.
Block block(std::initializer_list<std::pair<int, unsigned char>> bytes) {
  // Value-initialized, so every offset not listed is zero; an offset listed twice keeps its last
  // value.
  Block b{};
  for (auto const& [offset, value] : bytes) b[offset] = value;
  return b;
}

TEST(SegdGeneralHeader, BcdTakesTwoDigitsAByteHighNibbleFirst) {
  unsigned char const bytes[] = {0x12, 0x34, 0x80, 0x15, 0xFF, 0x09};
  EXPECT_EQ(SegdGeneralHeader::getBCD(bytes, 0, 2), 1234);
  EXPECT_EQ(SegdGeneralHeader::getBCD(bytes, 2, 2), 8015);
  EXPECT_EQ(SegdGeneralHeader::getBCD(bytes, 5, 1), 9);
  // 0xFF gives the digits 15 and 15, so 15 * 10 + 15 = 165.
  EXPECT_EQ(SegdGeneralHeader::getBCD(bytes, 4, 1), 165);  // nibbles above 9 enter as they are
  EXPECT_EQ(SegdGeneralHeader::getBCD(bytes, 0, 0), 0);
}

TEST(SegdGeneralHeader, FormatCodeIsDecodedAgainAfterTheBytesAreWritten) {
  Block const b = block({{2, 0x80}, {3, 0x15}});
  SegdGeneralHeader header(b.data());
  EXPECT_EQ(header.getFormatCode(), 8015);
  // The header holds a copy of b, so this write reaches only the object; 0x80 0x58 must then
  // decode to 8058, not the cached 8015.
  header.getHeader()[3] = 0x58;
  EXPECT_EQ(header.getFormatCode(), 8058);

  SegdGeneralHeader own(nullptr);
  unsigned char* bytes = own.getHeader();
  // A buffer of its own has unset contents, so every byte is cleared before the format code is
  // written.
  for (int i = 0; i < SegdGeneralHeader::LENGTH; ++i) bytes[i] = 0;
  bytes[2] = 0x80;
  bytes[3] = 0x58;
  EXPECT_EQ(own.getFormatCode(), 8058);
}

TEST(SegdGeneralHeader, RecordLengthCountsUnitsOf51Point2Milliseconds) {
  struct Case {
    unsigned char byte25;
    unsigned char byte26;
    int milliseconds;
  };
  // r = 125 gives 125 * 51.2 = 6400; r = 999 gives 51148.8, truncated to 51148.
  const Case cases[] = {
      {0x01, 0x25, 6400},   // r = 125
      {0xF1, 0x25, 6400},   // the high nibble of byte 25 is not part of it
      {0x00, 0x05, 256},    // r = 5
      {0x00, 0x01, 51},     // 51.2 truncated
      {0x09, 0x99, 51148},  // r = 999
      {0x00, 0x00, 0},
  };
  for (Case const& c : cases) {
    Block const b = block({{25, c.byte25}, {26, c.byte26}});
    SegdGeneralHeader header(b.data());
    EXPECT_EQ(header.getTraceLength(), c.milliseconds) << int(c.byte25) << " " << int(c.byte26);
  }
  // A length of 0 is not kept: the bytes are decoded again.
  Block const zero = block({});
  SegdGeneralHeader header(zero.data());
  EXPECT_EQ(header.getTraceLength(), 0);
  header.getHeader()[26] = 0x05;
  EXPECT_EQ(header.getTraceLength(), 256);
}

TEST(SegdGeneralHeader, SampleIntervalFromTheLowestSetBitOfByte22) {
  struct Case {
    unsigned char byte22;
    float milliseconds;
  };
  // The lowest set bit of 0x30 is bit 4, so it gives 1 ms as 0x10 does; powers of two compare
  // exactly as floats.
  const Case cases[] = {{0x10, 1.0f},  {0x20, 2.0f}, {0x08, 0.5f}, {0x30, 1.0f}, {0x01, 0.0625f},
                        {0x80, 8.0f},  {0x00, 0.0f}};
  for (Case const& c : cases) {
    Block const b = block({{22, c.byte22}});
    SegdGeneralHeader header(b.data());
    EXPECT_EQ(header.getSampleRate(), c.milliseconds) << int(c.byte22);
  }
}

TEST(SegdGeneralHeader, HeaderSizeCountsEveryBlockBeforeTheFirstTrace) {
  struct Case {
    Block b;
    int bytes;
  };
  // In blocks: 1 + 1 * 2 = 3; 1 + 2 * (16 + 1) = 35 for two scan types of sixteen channel sets and
  // a skew block each; and 17 for block 1, two more general blocks from byte 11 = 0x20, one
  // channel set, ten extended (BCD 0x10) and three external.
  const Case cases[] = {
      {block({{27, 0x01}, {28, 0x02}}), 96},
      {block({{27, 0x02}, {28, 0x16}, {29, 0x01}}), (17 * 2 + 1) * 32},
      {block({{11, 0x20}, {27, 0x01}, {28, 0x01}, {30, 0x10}, {31, 0x03}}), (1 + 10 + 3 + 2) * 32 + 32},
  };
  for (Case const& c : cases) {
    SegdGeneralHeader header(c.b.data());
    EXPECT_EQ(header.getHeaderSize(), c.bytes);
  }
}

TEST(SegdGeneralHeader, CountsHeldInBlock2AreReadFromIt) {
  char const* const origin = "SegdGeneralHeader::getHeaderSize";
  // Byte 11 = 0x10 announces block 2 and FF in bytes 30 and 31 sends both counts there, so the
  // size is fatal until setGeneralHeader2 is called.
  Block const b = block({{11, 0x10}, {27, 0x01}, {28, 0x01}, {30, 0xFF}, {31, 0xFF}});
  SegdGeneralHeader header(b.data());
  expectUtlExcept([&] { header.getHeaderSize(); }, "The 2nd general header has not been read.", origin);
  // Offsets 5-6 hold 0x0102 = 258 and offsets 7-8 hold 3; the expected 264 blocks are block 1,
  // block 2, one channel set, 258 extended and 3 external.
  Block const block2 = block({{5, 0x01}, {6, 0x02}, {7, 0x00}, {8, 0x03}});  // 258 extended, 3 external
  header.setGeneralHeader2(block2.data());
  EXPECT_EQ(header.getHeaderSize(), (1 + 258 + 3 + 1) * 32 + 32);

  // Byte 11 is zero here, so there is no block 2 to take the FF count from.
  Block const noBlock2 = block({{30, 0xFF}});
  SegdGeneralHeader extended(noBlock2.data());
  expectUtlExcept([&] { extended.getHeaderSize(); },
                  "Header format mismatch ... been told to use the number of extended headers in the 2nd general "
                  "header but we don't have one!",
                  origin);
  Block const noBlock2External = block({{31, 0xFF}});
  SegdGeneralHeader external(noBlock2External.data());
  expectUtlExcept([&] { external.getHeaderSize(); },
                  "Header format mismatch ... been told to use the number of external headers in the 2nd general "
                  "header but we don't have one!",
                  origin);
}

}  // namespace
