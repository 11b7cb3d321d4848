/*
 * Tables of lists check two helpers. hUtl::isListARange is true only for a non-empty list that
 * rises by exactly one at each step. hUtl::getLimits returns whether a zero is present and sets
 * the bounds.
 */
#include "utility/hInstance.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using List = std::vector<unsigned int>;

TEST(hInstance, ListIsARangeOnlyWhenEachElementFollowsThePrevious) {
  struct Case {
    List list;
    bool range;
  };
  Case const cases[] = {
      {{}, false},
      {{7}, true},
      {{0}, true},
      {{1, 2, 4}, false},
      {{4, 5, 6}, true},
      {{6, 5, 4}, false},
      {{4, 4}, false},
      {{1, 2, 3, 5, 6}, false},
      {{UINT_MAX - 1, UINT_MAX}, true},
      {{UINT_MAX, 0}, false},  // no wrap past the largest number
  };
  for (Case const& c : cases) EXPECT_EQ(hUtl::isListARange(c.list), c.range) << ::testing::PrintToString(c.list);
}

TEST(hInstance, LimitsSkipZeroForTheLowEnd) {
  struct Case {
    List list;
    unsigned low, high;
    bool zero;
  };
  // The low bound skips zero unless nothing else is there: 0 7 3 gives 3 to 7, 0 0 gives 0 to 0,
  // and the empty list gives 0 and 0 with false.
  Case const cases[] = {
      {{0, 7, 3}, 3, 7, true},
      {{2, 9}, 2, 9, false},
      {{0, 0}, 0, 0, true},
      {{9, 2, 5}, 2, 9, false},
      {{5}, 5, 5, false},
      {{UINT_MAX, 0, 1}, 1, UINT_MAX, true},
      {{}, 0, 0, false},
  };
  for (Case const& c : cases) {
    unsigned low = 99, high = 99;
    EXPECT_EQ(hUtl::getLimits(c.list, low, high), c.zero) << ::testing::PrintToString(c.list);
    EXPECT_EQ(low, c.low) << ::testing::PrintToString(c.list);
    EXPECT_EQ(high, c.high) << ::testing::PrintToString(c.list);
  }
}

}  // namespace
