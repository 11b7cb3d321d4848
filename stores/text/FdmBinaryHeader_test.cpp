/*
 * Checks FdmBinaryHeader against headers that the fdmtest helpers build from a Grid. The tests
 * cover which mixes of byte order and marker are valid, reversed and extended, how word 1 alone
 * decides validity and order, how later counts are truncated without being tested, and how a short
 * or null buffer is zero-filled and refused. Each table case runs under SCOPED_TRACE, so a failure
 * names its case.
 */
#include "stores/text/FdmBinaryHeader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "stores/text/testing/FdmTestFiles.h"

namespace {

using fdmtest::Grid;

// One mix of file byte order and the four bytes written as word 18, with the three flags the
// header must report for it.
struct HeaderCase {
  char const* what;
  bool reversed;
  char const* marker;
  bool valid;
  bool changed;
  bool extended;
};

TEST(FdmBinaryHeader, ValidityByteOrderAndMarkerFromTheFile) {
  // In host order only "VFDM" marks an extension. In a reversed file both spellings do, because
  // reversing word 18 swaps one into the other. The same geometry is checked in every case, which
  // shows that reversed files are read back in host order.
  HeaderCase const cases[] = {
      {"host, no marker", false, "", true, false, false},
      {"host, marker", false, "VFDM", true, false, true},
      {"host, reversed marker", false, "MDFV", true, false, false},
      {"reversed, no marker", true, "", true, true, false},
      {"reversed, marker", true, "VFDM", true, true, true},
      {"reversed, reversed marker", true, "MDFV", true, true, true},
  };
  for (HeaderCase const& c : cases) {
    SCOPED_TRACE(c.what);
    Grid g;
    g.reversed = c.reversed;
    g.marker = c.marker;
    std::vector<unsigned char> const bytes = fdmtest::header(g);
    FdmBinaryHeader const h(bytes.data());
    EXPECT_EQ(h.isValidHeader(), c.valid);
    EXPECT_EQ(h.wasEndianChanged(), c.changed);
    EXPECT_EQ(h.hasExtendedHeader(), c.extended);
    // Geometry in host order, whatever the file's order.
    EXPECT_EQ(h.getNCrossline(), 3);
    EXPECT_EQ(h.getNInline(), 2);
    EXPECT_EQ(h.getNZ(), 4);
    EXPECT_EQ(h.getSpatialCrosslineOrigin(), 10.0f);
    EXPECT_EQ(h.getSpatialCrosslineIncrement(), 25.0f);
    EXPECT_EQ(h.getSpatialInlineOrigin(), 20.0f);
    EXPECT_EQ(h.getSpatialInlineIncrement(), 50.0f);
    EXPECT_EQ(h.getSpatialZOrigin(), 0.0f);
    EXPECT_EQ(h.getSpatialZIncrement(), 4.0f);
    EXPECT_EQ(h.getMinCrossline(), 100.0f);
    EXPECT_EQ(h.getMinInline(), 1.0f);
    EXPECT_EQ(h.getCrosslineIncrement(), 1.0f);
    EXPECT_EQ(h.getInlineIncrement(), 1.0f);
    // The extended words are integers (the version 2 read as a float would be a denormal).
    EXPECT_EQ(h.getVersion(), c.extended ? 2 : -1);
    EXPECT_EQ(h.getDistanceUnits(), c.extended ? 3 : -1);
    EXPECT_EQ(h.getAngleUnits(), c.extended ? 4 : -1);
    EXPECT_EQ(h.getNorthAngle(), c.extended ? 1.5f : 0.0f);
    EXPECT_EQ(h.getRotation(), c.extended ? 2.5f : 0.0f);
  }
}

// A value for word 1 alone, written in host or reversed order, with the validity, reversal flag
// and crossline count expected.
struct CountCase {
  char const* what;
  bool reversed;
  float word;
  bool valid;
  bool changed;
  int count;
};

TEST(FdmBinaryHeader, WordOneDecidesValidityAndOrder) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  // The bound of 100000 holds in host order only: 100001 fails in host order and again after
  // reversal, while 200000 written reversed is accepted. Zero, negatives, NaN and fractions fail
  // in either order.
  CountCase const cases[] = {
      {"host 1", false, 1.0f, true, false, 1},
      {"host 100000", false, 100000.0f, true, false, 100000},
      {"host 100000.5", false, 100000.5f, false, false, 0},
      {"host 100001 (only its reversal is tested)", false, 100001.0f, false, false, 0},
      {"reversed 100", true, 100.0f, true, true, 100},
      {"reversed 200000 (no upper limit)", true, 200000.0f, true, true, 200000},
      {"host 0", false, 0.0f, false, false, 0},
      {"reversed 0", true, 0.0f, false, false, 0},
      {"host -5", false, -5.0f, false, false, 0},
      {"reversed -5", true, -5.0f, false, false, 0},
      {"host NaN", false, nan, false, false, 0},
      {"reversed NaN", true, nan, false, false, 0},
      {"host 0.5", false, 0.5f, false, false, 0},
  };
  for (CountCase const& c : cases) {
    SCOPED_TRACE(c.what);
    Grid g;
    g.reversed = c.reversed;
    g.rawCount = true;
    g.countWord = c.word;
    // The marker is written in every case, so the extension follows validity: each valid case must
    // report it and each invalid one must not.
    g.marker = "VFDM";
    std::vector<unsigned char> const bytes = fdmtest::header(g);
    FdmBinaryHeader const h(bytes.data());
    EXPECT_EQ(h.isValidHeader(), c.valid);
    EXPECT_EQ(h.wasEndianChanged(), c.changed);
    EXPECT_EQ(h.getNCrossline(), c.count);
    if (!c.valid) {
      // Every accessor answers its invalid value; the copy stays reversed.
      EXPECT_FALSE(h.hasExtendedHeader());
      EXPECT_EQ(h.getNInline(), 0);
      EXPECT_EQ(h.getNZ(), 0);
      EXPECT_EQ(h.getSpatialCrosslineIncrement(), 0.0f);
      EXPECT_EQ(h.getMinInline(), 0.0f);
      EXPECT_EQ(h.getVersion(), -1);
      EXPECT_EQ(h.getRotation(), 0.0f);
      // A header that fails both tries keeps the reversal made for its second try, so the expected
      // bytes are the input reversed word by word.
      std::vector<unsigned char> reversedCopy = bytes;
      fdmtest::reverseWords(reversedCopy.data(), reversedCopy.size());
      EXPECT_EQ(std::memcmp(h.getBytes(), reversedCopy.data(), 512), 0);
    } else {
      EXPECT_EQ(h.getNInline(), 2);
      EXPECT_TRUE(h.hasExtendedHeader());
    }
  }
}

// Only word 1 is tested for validity. Word 4, at byte offset 16, is taken as it is and truncated
// toward zero: 7.9 gives 7, -3.5 gives -3, 3e9 clamps to INT_MAX and NaN gives 0.
TEST(FdmBinaryHeader, CountsAfterTheFirstAreTruncatedNotTested) {
  struct Case {
    float ny;
    int expected;
  };
  for (Case const c : {Case{7.9f, 7}, Case{-3.5f, -3}, Case{0.0f, 0}, Case{3e9f, 2147483647},
                       Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
    SCOPED_TRACE(c.ny);
    std::vector<unsigned char> bytes = fdmtest::header(Grid());
    fdmtest::putFloat(bytes, 16, c.ny);
    FdmBinaryHeader const h(bytes.data());
    EXPECT_TRUE(h.isValidHeader());
    EXPECT_EQ(h.getNInline(), c.expected);
  }
}

// Sizes 0, 8 and 511 are all short of 512. The available bytes are copied, the rest stay zero, and
// the header is invalid without being reversed; a null pointer is refused too.
TEST(FdmBinaryHeader, AShortHeaderIsZeroFilledAndNotValid) {
  std::vector<unsigned char> const bytes = fdmtest::header(Grid());
  for (std::size_t available : {std::size_t(0), std::size_t(8), std::size_t(511)}) {
    SCOPED_TRACE(available);
    FdmBinaryHeader const h(bytes.data(), available);
    EXPECT_FALSE(h.isValidHeader());
    EXPECT_FALSE(h.wasEndianChanged());
    EXPECT_EQ(h.getNCrossline(), 0);
    EXPECT_EQ(std::memcmp(h.getBytes(), bytes.data(), available), 0);
    for (std::size_t i = available; i < 512; ++i) ASSERT_EQ(h.getBytes()[i], 0) << i;
  }
  FdmBinaryHeader const none(nullptr);
  EXPECT_FALSE(none.isValidHeader());
}

}  // namespace
