/*
 * Checks SegdTraceHeader on a 20-byte record with a distinct value in each field: every selector,
 * the switch to the extended binary file and channel-set numbers on FF, and the three fatal
 * refusals.
 */
#include "stores/trace/SegdTraceHeader.h"

#include <gtest/gtest.h>

#include <array>

#include "utility/testing/TestSupport.h"

namespace {

using Record = std::array<unsigned char, 20>;

// File 1234, scan type 1, channel set 2, trace 567, timing word 0x000180
// (1.5 ms in 1/256 ms), no extensions, skew 7, trace edit 2, extended
// channel set 0x0102 and extended file number 0x012345.
Record record() {
  return Record{0x12, 0x34, 0x01, 0x02, 0x05, 0x67, 0x00, 0x01, 0x80, 0x00,
                0x07, 0x02, 0x00, 0x00, 0x00, 0x01, 0x02, 0x01, 0x23, 0x45};
}

TEST(SegdTraceHeader, EverySelectorDecodesItsField) {
  Record const r = record();
  SegdTraceHeader header;
  header.setHeader(r.data());
  int const expected[] = {1234, 1, 2, 567, 0x180, 0, 7, 2};
  // Selectors 0-7 in order; the timing word 00 01 80 is read as binary 0x180.
  for (int selector = 0; selector < 8; ++selector) EXPECT_EQ(header.getHeaderValue(selector), expected[selector]);
}

TEST(SegdTraceHeader, FfSwitchesToTheExtendedBinaryNumbers) {
  Record r = record();
  r[0] = r[1] = 0xFF;
  r[3] = 0xFF;
  SegdTraceHeader header;
  header.setHeader(r.data());
  EXPECT_EQ(header.getHeaderValue(SegdTraceHeader::FILE_NUMBER), 0x012345);
  EXPECT_EQ(header.getHeaderValue(SegdTraceHeader::CHANNEL_SET), 0x0102);
  // The view reads r itself, so changing r after setHeader changes the result: FF 34 gives the BCD
  // digits 15, 15, 3, 4, and 15000 + 1500 + 34 = 16534.
  r[1] = 0x34;  // only one FF byte: still BCD
  EXPECT_EQ(header.getHeaderValue(SegdTraceHeader::FILE_NUMBER), 16534);  // digits 15, 15, 3, 4
}

TEST(SegdTraceHeader, RefusesExtensionsUnknownSelectorsAndNoRecord) {
  Record r = record();
  r[9] = 0x01;
  SegdTraceHeader header;
  expectUtlExcept([&] { header.setHeader(r.data()); }, "Extended trace headers is not supported!",
                  "SegdDiskStore::TraceHeader::setHeader");
  char const* const origin = "SegdDiskStore::TraceHeader::getHeaderValue";
  // The refused record was never attached, so no record is held and the read is fatal.
  expectUtlExcept([&] { header.getHeaderValue(0); }, "Invalid pointer to header block supplied!", origin);
  Record const good = record();
  header.setHeader(good.data());
  expectUtlExcept([&] { header.getHeaderValue(8); }, "Unsupported header value: 8!", origin);
  expectUtlExcept([&] { header.getHeaderValue(-1); }, "Unsupported header value: -1!", origin);
}

}  // namespace
