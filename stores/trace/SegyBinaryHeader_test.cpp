#include "stores/trace/SegyBinaryHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stores/trace/testing/SegyTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

using segytest::BinaryHeaderBytes;
using segytest::binaryFields;
using segytest::headerWithAllFields;
typedef segytest::BinaryField Field;

TEST(SegyBinaryHeader, EveryFieldReadsInEitherByteOrder) {
  for (bool bigEndian : {true, false}) {
    SegyBinaryHeader header(headerWithAllFields(bigEndian).data());
    for (Field const& f : binaryFields()) {
      EXPECT_EQ(f.get(header), f.value) << f.name << (bigEndian ? " big-endian" : " little-endian");
    }
    EXPECT_EQ(header.isByteSwapped(), bigEndian != segytest::hostIsBigEndian());
  }
}

// A big-endian header on a little-endian host (or the reverse): the integer
// fields are swapped in place on the first accessor and never again; the
// bytes outside them stay as read.
TEST(SegyBinaryHeader, SwapsOnceInPlaceOnFirstUse) {
  bool const otherOrder = !segytest::hostIsBigEndian();
  BinaryHeaderBytes file = headerWithAllFields(otherOrder);
  file.set(300, 2, 0x0100).set(302, 2, 1).set(304, 2, 3).set(306, 2, 0x0A0B).set(308, 2, 0x0C0D);
  std::vector<unsigned char> asRead = file.bytes();
  for (int i = 60; i < 300; ++i) asRead[i] = static_cast<unsigned char>(i * 7);
  for (int i = 310; i < 400; ++i) asRead[i] = static_cast<unsigned char>(i * 3);

  SegyBinaryHeader header(reinterpret_cast<char const*>(asRead.data()));
  EXPECT_EQ(std::memcmp(header.getHeader(), asRead.data(), 400), 0) << "getHeader runs no detection";

  EXPECT_EQ(header.getNumberSamplePerTrace(), 1501);
  std::vector<unsigned char> expected = BinaryHeaderBytes(!otherOrder).bytes();
  for (Field const& f : binaryFields()) segytest::putInt(expected.data() + f.offset, f.width, f.value, !otherOrder);
  int const words[] = {0x0100, 1, 3, 0x0A0B, 0x0C0D};
  for (int k = 0; k < 5; ++k) segytest::putInt(expected.data() + 300 + 2 * k, 2, words[k], !otherOrder);
  for (int i = 60; i < 300; ++i) expected[i] = asRead[i];
  for (int i = 310; i < 400; ++i) expected[i] = asRead[i];
  unsigned char const* now = reinterpret_cast<unsigned char const*>(header.getHeader());
  EXPECT_EQ(std::vector<unsigned char>(now, now + 400), expected);

  // Repeated use changes nothing.
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(header.isByteSwapped());
    EXPECT_EQ(header.getFormatCode(), 5);
    EXPECT_EQ(header.getJobIdentNumber(), -123456789);
  }
  EXPECT_EQ(std::vector<unsigned char>(now, now + 400), expected);
}

TEST(SegyBinaryHeader, FormatCodeInTheFilesByteOrder) {
  // The standard's big-endian codes 00 01 and 00 05 on a little-endian host.
  if (segytest::hostIsBigEndian()) GTEST_SKIP() << "written for a little-endian host";
  for (unsigned char code : {1, 5}) {
    std::vector<char> bytes(400, 0);
    bytes[24] = 0;
    bytes[25] = static_cast<char>(code);
    bytes[20] = 0x05;  // 1501 samples, big-endian
    bytes[21] = static_cast<char>(0xDD);
    SegyBinaryHeader header(static_cast<char const*>(bytes.data()));
    EXPECT_TRUE(header.isByteSwapped());
    EXPECT_EQ(header.getFormatCode(), code);
    EXPECT_EQ(header.getNumberSamplePerTrace(), 1501);
  }
}

// The code as read in host order decides: above 125 the header is taken for
// the other byte order; a value that reads negative counts as host order.
TEST(SegyBinaryHeader, ByteOrderThreshold) {
  struct Case {
    int hostOrderValue;
    bool swapped;
  };
  Case const cases[] = {{1, false}, {8, false}, {125, false}, {126, true}, {256, true}, {1280, true}, {-1, false}};
  for (Case const& c : cases) {
    std::vector<char> bytes(400, 0);
    short const v = static_cast<short>(c.hostOrderValue);
    std::memcpy(bytes.data() + 24, &v, 2);
    SegyBinaryHeader header(static_cast<char const*>(bytes.data()));
    EXPECT_EQ(header.isByteSwapped(), c.swapped) << c.hostOrderValue;
  }
}

TEST(SegyBinaryHeader, FormatCodes) {
  for (int code = 0; code <= 10; ++code) {
    SegyBinaryHeader header(BinaryHeaderBytes(false).set(24, 2, code).data());
    bool const known = code >= 1 && code <= 8 && code != 7;
    if (known) {
      EXPECT_EQ(header.getFormatCode(), code);
    } else {
      Raised r = quietlyRaisedBy([&] { header.getFormatCode(); });
      EXPECT_EQ(r.reason, "Unexpected format code " + std::to_string(code) + ".");
      EXPECT_EQ(r.method, "SegyBinaryHeader::getFormatCode");
    }
  }
  // 0xFFFF in host order is not swapped and is reported as the signed -1.
  SegyBinaryHeader negative(BinaryHeaderBytes(segytest::hostIsBigEndian()).set(24, 2, -1).data());
  Raised r = quietlyRaisedBy([&] { negative.getFormatCode(); });
  EXPECT_EQ(r.reason, "Unexpected format code -1.");
}

TEST(SegyBinaryHeader, BuffersAdoptedCopiedOrOwn) {
  BinaryHeaderBytes bytes = headerWithAllFields(true);

  char* adopted = new char[SegyBinaryHeader::LENGTH];
  std::memcpy(adopted, bytes.data(), 400);
  SegyBinaryHeader adopting(adopted);
  EXPECT_EQ(adopting.getHeader(), adopted);
  EXPECT_EQ(adopting.getCdpFold(), 48);

  std::vector<char> callers(bytes.data(), bytes.data() + 400);
  SegyBinaryHeader copying(static_cast<char const*>(callers.data()));
  EXPECT_NE(copying.getHeader(), callers.data());
  EXPECT_EQ(copying.getCdpFold(), 48);
  EXPECT_EQ(std::memcmp(callers.data(), bytes.data(), 400), 0) << "the caller's buffer is left alone";

  // Its own buffer, filled afterwards as a store reads the file into it.
  SegyBinaryHeader own(nullptr);
  std::memcpy(own.getHeader(), bytes.data(), 400);
  EXPECT_EQ(own.getCdpFold(), 48);
  EXPECT_EQ(own.getSampleInterval(), 40000);
}

}  // namespace
