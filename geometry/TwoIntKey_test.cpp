/*
 * Checks TwoIntKey's no-value defaults, its signed prime-first order, its interpolation ratio and
 * distances, and BinPos and ExactBinPos in the roles the key uses them in. Cases at the 32-bit
 * limits show that differences and squares are taken wide enough not to wrap.
 */
#include "geometry/TwoIntKey.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "geometry/BinPos.h"
#include "geometry/ExactBinPos.h"
#include "utility/NoValue.h"

namespace {

// The value the tests expect hUtl::noValue::int32 to hold.
constexpr int kNoValue = -16843010;

TEST(TwoIntKey, PartsNotGivenHoldTheNoValueMarker) {
  EXPECT_EQ(TwoIntKey().getPrime(), kNoValue);
  EXPECT_EQ(TwoIntKey().getSecondary(), kNoValue);
  // Only the secondary defaults to no-value when a prime is given.
  EXPECT_EQ(TwoIntKey(7).getPrime(), 7);
  EXPECT_EQ(TwoIntKey(7).getSecondary(), kNoValue);
  EXPECT_TRUE(hUtl::isNoValue(TwoIntKey(7).getSecondary()));
}

TEST(TwoIntKey, OrderAndEqualityAreSignedAndPrimeFirst) {
  struct Case {
    TwoIntKey a, b;
    bool less, equal;
  } const cases[] = {
      {{1, 5}, {1, 6}, true, false},   {{1, 6}, {2, 0}, true, false},   {{2, 0}, {1, 6}, false, false},
      {{-1, 9}, {0, -9}, true, false}, {{3, -2}, {3, -1}, true, false}, {{4, 4}, {4, 4}, false, true},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(c.a < c.b, c.less);
    EXPECT_EQ(c.a == c.b, c.equal);
  }
  EXPECT_TRUE(TwoIntKey(3, 1).isSamePrime(TwoIntKey(3, 99)));
  EXPECT_FALSE(TwoIntKey(3, 1).isSamePrime(TwoIntKey(4, 1)));
}

TEST(TwoIntKey, InterpolationRatioAlongTheSecondaryOrThePrime) {
  struct Case {
    TwoIntKey self, a, b;
    double ratio;
  } const cases[] = {
      {TwoIntKey(7), {5, 100}, {9, -3}, 0.5},  // only this key's secondary decides the axis
      {{3, 4}, {1, 2}, {1, 2}, 0.0},           // equal ends
      {{0, 15}, {0, 10}, {0, 30}, 0.25},
      {{0, 5}, {0, 10}, {0, 30}, -0.25},       // outside the ends
      {TwoIntKey(7), TwoIntKey(5), TwoIntKey(5), 0.0},
      // Differences beyond 32 bits: exact in 64 bits.
      {{0, INT_MAX}, {0, INT_MIN}, {0, INT_MAX}, 1.0},
      {{0, 0}, {0, INT_MIN}, {0, INT_MAX}, 2147483648.0 / 4294967295.0},
  };
  for (auto const& c : cases)
    EXPECT_DOUBLE_EQ(c.self.computeInterpRatio(c.a, c.b), c.ratio)
        << c.self.getPrime() << "," << c.self.getSecondary();
}

TEST(TwoIntKey, Distances) {
  // The result is the square of the distance 5, not its root.
  EXPECT_EQ(TwoIntKey(0, 0).euclidianDistanceTo(TwoIntKey(3, 4)), 25.0);
  EXPECT_EQ(TwoIntKey(3, 4).euclidianDistanceTo(TwoIntKey(0, 0)), 25.0);
  EXPECT_EQ(TwoIntKey(0, 0).manhattanDistanceTo(TwoIntKey(3, 4)), 7);
  // |-2 - 1| + |5 - 1| = 3 + 4 = 7.
  EXPECT_EQ(TwoIntKey(-2, 5).manhattanDistanceTo(TwoIntKey(1, 1)), 7);
  // The squared distance of keys far apart does not wrap.
  EXPECT_EQ(TwoIntKey(0, 0).euclidianDistanceTo(TwoIntKey(100000, 0)), 1e10);
  // A difference of 4294967295 squared exceeds the 64-bit signed range; both sides compute the
  // square in double.
  EXPECT_EQ(TwoIntKey(INT_MIN, 0).euclidianDistanceTo(TwoIntKey(INT_MAX, 0)), 4294967295.0 * 4294967295.0);
}

TEST(BinPos, ValuesOrderAndTheKeyRoundTrip) {
  // A default BinPos is (0, 0), not no-value.
  EXPECT_EQ(BinPos(), BinPos(0, 0));
  BinPos bin(100, 200);
  EXPECT_EQ(bin.getInline(), 100);
  EXPECT_EQ(bin.getCrossline(), 200);
  bin.setInline(-5);
  bin.setCrossline(6);
  EXPECT_EQ(bin, BinPos(-5, 6));
  EXPECT_NE(bin, BinPos(-5, 7));
  EXPECT_TRUE(BinPos(1, 5) < BinPos(1, 6));
  EXPECT_TRUE(BinPos(1, 6) < BinPos(2, 0));
  EXPECT_TRUE(BinPos(-1, 6) < BinPos(0, -7));
  EXPECT_FALSE(BinPos(2, 0) < BinPos(2, 0));

  TwoIntKey const key(BinPos(-12, 34));
  EXPECT_EQ(key, TwoIntKey(-12, 34));
  // The crossline of a key's no-value secondary carries over into the BinPos unchanged.
  EXPECT_EQ(BinPos(key), BinPos(-12, 34));
  EXPECT_EQ(BinPos(TwoIntKey(7)).getCrossline(), kNoValue);
}

TEST(BinPos, PrintsWithoutBlanks) {
  std::ostringstream out;
  out << BinPos(100, 200) << BinPos(-1, 0);
  // Each bin prints as "[inline,crossline]" with no blanks or separator between bins.
  EXPECT_EQ(out.str(), "[100,200][-1,0]");
}

TEST(ExactBinPos, KeepsItsFractionalNumbers) {
  ExactBinPos const p(10.25, -3.5);
  ExactBinPos const copy(p);
  EXPECT_EQ(copy.getInline(), 10.25);
  EXPECT_EQ(copy.getCrossline(), -3.5);
}

}  // namespace
