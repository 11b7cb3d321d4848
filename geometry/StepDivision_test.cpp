/*
 * Checks StepDivision against the built-in truncating `/` and `%` on long long. One helper,
 * expectAsDivision, holds the rules, and each test feeds it one kind of input: edge offsets over a
 * fixed list of divisors, seeded random offsets over random divisors, or the inputs a division
 * must refuse. The refusals cover a divisor of 0, an offset on the wrong side of 0, and an offset
 * of 2^32 or more in magnitude. Every output starts at the sentinel -7, so a refused call that
 * still wrote an output shows up as a failure.
 */
#include "geometry/StepDivision.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// As the divide instruction gives them, for an offset on the step's side of
// 0; refused for one on the other side. The whole-step division answers for
// whole numbers of steps only; the natural division, for a positive step and
// an offset from 0, answers as divide does.
void expectAsDivision(StepDivision const& division, long long offset, int d) {
  long long steps = -7;
  long long rest = -7;
  long long wholeSteps = -7;
  // An offset is on the step's side when it is 0 or has the divisor's sign. For example, -7 with d
  // = -3 is ahead, while 7 with d = -3 is not.
  bool const ahead = offset == 0 || (offset < 0) == (d < 0);
  ASSERT_EQ(division.divide(offset, steps, rest), ahead) << offset << " / " << d;
  // The whole-step answer needs a zero remainder as well. For example, -6 / -3 gives 2 whole
  // steps, but -7 / -3 is refused.
  bool const whole = ahead && offset % d == 0;
  ASSERT_EQ(division.divideWhole(offset, wholeSteps), whole) << offset << " / " << d;
  // A refused divideWhole must leave its output at the sentinel -7.
  EXPECT_EQ(wholeSteps, whole ? offset / d : -7) << offset << " / " << d;
  if (!ahead) {
    EXPECT_EQ(steps, -7);
    EXPECT_EQ(rest, -7);
    return;
  }
  // The quotient truncates toward 0, as `/` does. For example, -7 / -3 gives 2 steps and a rest of
  // -1.
  EXPECT_EQ(steps, offset / d) << offset << " / " << d;
  EXPECT_EQ(rest, offset % d) << offset << " % " << d;
  // The natural division takes an unsigned offset. It is checked only for a positive step, because
  // then ahead implies the offset is 0 or more.
  if (d > 0) {
    long long naturalSteps = -7;
    long long naturalRest = -7;
    division.divideNatural(static_cast<std::uint64_t>(offset), naturalSteps, naturalRest);
    EXPECT_EQ(naturalSteps, offset / d) << offset << " / " << d;
    EXPECT_EQ(naturalRest, offset % d) << offset << " % " << d;
  }
}

TEST(StepDivision, EqualsTruncatingDivisionAtTheEdges) {
  // The largest offset accepted; 2^32 itself is refused, as the last test shows.
  long long const top = (1LL << 32) - 1;
  std::vector<int> const divisors = {1,       -1,      2,        -2,       3,       -3,       7,      2003,
                                     -2003,   65536,   65537,    1 << 30,  INT_MAX, -INT_MAX, INT_MIN, 46341,
                                     1000003, -999983, 12345678, 99999989};
  for (int d : divisors) {
    StepDivision const division(d);
    EXPECT_EQ(division.divisor(), d);
    // The magnitude is taken in long long because negating INT_MIN as an int would overflow.
    long long const m = d < 0 ? -static_cast<long long>(d) : d;
    // Around 0, the multiples of d and the end of the range, both signs.
    std::vector<long long> values = {0, 1, 2, top, top - 1, m, m - 1, m + 1, 2 * m, 2 * m - 1, 2 * m + 1};
    // The last two multiples of m that still fit below top, with their neighbours. For d = 1, k*m
    // + 1 is top + 1, which the range check below drops.
    for (long long k : {top / m, top / m - 1}) {
      values.push_back(k * m);
      values.push_back(k * m - 1);
      values.push_back(k * m + 1);
    }
    for (long long v : values) {
      // Values above top are dropped. For m = 2^31 (INT_MIN), 2*m + 1 is 2^32 + 1, so it is
      // skipped.
      if (v > top) continue;
      expectAsDivision(division, v, d);
      expectAsDivision(division, -v, d);
    }
  }
}

TEST(StepDivision, EqualsTruncatingDivisionOnRandomOffsets) {
  // A fixed seed, so that a failure reproduces.
  std::mt19937_64 random(90);
  std::uniform_int_distribution<long long> offset(-(1LL << 32) + 1, (1LL << 32) - 1);
  std::uniform_int_distribution<int> divisor(INT_MIN, INT_MAX);
  std::uniform_int_distribution<int> small(-5000, 5000);
  for (int round = 0; round < 2000; ++round) {
    // Rounds alternate between divisors over the whole int range and small divisors, so that exact
    // multiples and nonzero quotients both occur often.
    int d = round % 2 == 0 ? divisor(random) : small(random);
    // A divisor of 0 refuses every offset, and `%` by 0 in the helper has no defined result.
    if (d == 0) d = 1;
    StepDivision const division(d);
    for (int i = 0; i < 50; ++i) expectAsDivision(division, offset(random), d);
  }
}

TEST(StepDivision, RefusesOffsetsOutOfRangeAndDividesByNothingUntilMade) {
  long long steps = 0;
  long long rest = 0;
  // A default-made division has divisor 0 and refuses even the offset 0.
  EXPECT_FALSE(StepDivision().divide(0, steps, rest));
  EXPECT_FALSE(StepDivision().divideWhole(0, steps));
  EXPECT_FALSE(StepDivision(0).divideWhole(0, steps));
  EXPECT_FALSE(StepDivision(4).divideWhole(1LL << 32, steps));
  EXPECT_FALSE(StepDivision(0).divide(0, steps, rest));
  EXPECT_FALSE(StepDivision(0).divide(5, steps, rest));
  EXPECT_EQ(StepDivision().divisor(), 0);
  EXPECT_FALSE(StepDivision(3).divide(1LL << 32, steps, rest));
  EXPECT_FALSE(StepDivision(-3).divide(-(1LL << 32), steps, rest));
  // -(2^32) + 1 is the most negative offset allowed. It truncates to (2^32 - 1) / 3 = 1431655765
  // steps.
  EXPECT_TRUE(StepDivision(-3).divide(-(1LL << 32) + 1, steps, rest));
  EXPECT_EQ(steps, ((1LL << 32) - 1) / 3);
}

}  // namespace
