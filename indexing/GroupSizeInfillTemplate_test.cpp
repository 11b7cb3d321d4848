#include "indexing/GroupSizeInfillTemplate.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "utility/testing/TestSupport.h"

namespace {

class GroupSizeInfillTemplateTest : public QuietTest {};

TEST_F(GroupSizeInfillTemplateTest, GridTest) {
  struct Case {
    double a, b, step;
    bool ok;
  };
  std::vector<Case> const cases = {
      {0, 10, 2.5, true},  {0, 10, 3, false},       {0, 10, 0, false},      {10, 0, 2.5, true},
      {0, 15, -10, true},  // a negative step passes
      // One-sided: a little above a multiple passes, a little below fails.
      {0, 100.0001, 1, true}, {0, 100.002, 1, false}, {0, 99.9999, 1, false},
  };
  for (Case const& c : cases)
    EXPECT_EQ(boundsCheckOk(c.a, c.b, c.step), c.ok) << c.a << " " << c.b << " on " << c.step;
  EXPECT_TRUE(boundsCheckOk(10, 40, 10));
  EXPECT_FALSE(boundsCheckOk(5, 20, 10));
  EXPECT_FALSE(boundsCheckOk(5, 20, 0));
  EXPECT_TRUE(boundsCheckOk(2.5f, 10.0f, 2.5f));
  // The distance of two integers is exact, however far apart they are.
  EXPECT_TRUE(boundsCheckOk(INT_MIN, INT_MAX, 1));
  EXPECT_TRUE(boundsCheckOk(std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min(), 1LL));
  EXPECT_FALSE(boundsCheckOk(INT_MIN, INT_MAX, 2));
}

// The common range and increment; each case lists its groups' values in
// vector order.
TEST_F(GroupSizeInfillTemplateTest, FindInclusiveRange) {
  char const* origin = "GroupSizeInfillTemplate::findInclusiveRange: ";
  struct Case {
    std::vector<std::vector<int>> groups;
    std::pair<int, int> range;
    int increment;
    std::string failure;
  };
  std::vector<Case> const cases = {
      {{{10, 20, 40}, {10, 30}}, {10, 40}, 10, ""},
      // Groups on different grids.
      {{{5, 15}, {10, 20}},
       {},
       0,
       "The minumum <5.000000> and maximum <20.000000> of the attribute's values are incompatable with the "
       "determined increment <10.000000>\n"},
      {{{10, 20, 20}}, {}, 0, "Duplicate sub-set value found in group <100.000000>\n"},
      // Falling: the smallest difference is -10, no duplicate.
      {{{20, 10, 10}}, {10, 20}, -10, ""},
      {{{40, 20, 10}}, {10, 40}, -20, ""},
      // Without a group of two positions: increment 0 and no grid test.
      {{{10}, {15}}, {10, 15}, 0, ""},
      {{}, {0, 0}, 0, ""},
      {{{10, 30, 20}}, {}, 0, "Sub-set values in group <100.000000> both rise and fall: they must run one way\n"},
      {{{-2000000000, 2000000000}},
       {},
       0,
       "Sub-set values -2000000000.000000 and 2000000000.000000 in group <100.000000> are too far apart for their "
       "data type"},
  };
  for (Case const& c : cases) {
    GroupSizeInfillTemplate<int, int> infill;
    int group = 100;
    unsigned int instance = 1;
    for (auto const& values : c.groups) {
      for (int v : values) infill.myGroupValues[group].emplace_back(v, instance++);
      group += 100;
    }
    std::pair<int, int> range(-1, -1);
    int increment = -1;
    std::string const got = failure([&] { infill.findInclusiveRange(range, increment); });
    if (c.failure.empty()) {
      EXPECT_EQ(got, "<nothing raised>");
      EXPECT_EQ(range, c.range);
      EXPECT_EQ(increment, c.increment);
    } else {
      EXPECT_EQ(got, origin + c.failure);
    }
  }
}

TEST_F(GroupSizeInfillTemplateTest, FindInclusiveRangeOfFloats) {
  GroupSizeInfillTemplate<double, float> infill;
  infill.myGroupValues[1.5] = {{0.5f, 1}, {1.0f, 2}};
  infill.myGroupValues[2.5] = {{0.75f, 3}, {1.25f, 4}, {1.5f, 5}};
  std::pair<float, float> range;
  float increment;
  infill.findInclusiveRange(range, increment);
  EXPECT_EQ(range, std::make_pair(0.5f, 1.5f));
  EXPECT_EQ(increment, 0.25f);

  for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
    infill.myGroupValues[2.5][1].first = bad;
    EXPECT_EQ(failure([&] { infill.findInclusiveRange(range, increment); }),
              "GroupSizeInfillTemplate::findInclusiveRange: Sub-set value " + std::string(std::isnan(bad) ? "nan" : "inf") +
                  " in group <2.500000> is not a finite number");
  }
}

TEST_F(GroupSizeInfillTemplateTest, RemoveNonStoreValues) {
  GroupSizeInfillTemplate<long long, double> infill;
  infill.myGroupValues[1] = {{40, 1}, {30, 0}, {20, 2}, {10, 0}};
  infill.myGroupValues[2] = {{5, 0}};
  infill.removeNonStoreValues();
  EXPECT_EQ(infill.myGroupValues[1], (std::vector<std::pair<double, unsigned int>>{{40, 1}, {20, 2}}));
  EXPECT_TRUE(infill.myGroupValues[2].empty());
}

// Under the padded rule, groups of 4 positions each: the second group's
// virtual instances 5 to 8 go to places 0 to 3; a group whose first pair has
// the virtual instance 21 places the pair of 23 at place 2.
TEST_F(GroupSizeInfillTemplateTest, ResizeGroupAndInstancePlaces) {
  GroupSizeInfillTemplate<int, int> infill;
  infill.myPadded = 1;
  infill.myGroupValues[2] = {{11, 3}, {12, 4}};
  infill.resizeGroupAndInstance(2, 4, 5, {{4, 6}, {3, 8}});
  EXPECT_EQ(infill.myGroupValues[2], (std::vector<std::pair<int, unsigned int>>{{0, 0}, {12, 4}, {0, 0}, {11, 3}}));
  infill.myPadded = 0;
  infill.myGroupValues[3] = {{7, 9}, {8, 10}};
  infill.resizeGroupAndInstance(3, 3, 21, {{9, 21}, {10, 23}});
  EXPECT_EQ(infill.myGroupValues[3], (std::vector<std::pair<int, unsigned int>>{{7, 9}, {0, 0}, {8, 10}}));
}

}  // namespace
