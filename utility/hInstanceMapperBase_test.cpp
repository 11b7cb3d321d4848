/*
 * Checks both compressions of the base mapper against expected ranges. It also checks that an
 * earlier out is replaced and that a call through a base reference reaches a derived override.
 */
#include "utility/hInstanceMapperBase.h"

#include <gtest/gtest.h>

#include <climits>
#include <list>
#include <utility>
#include <vector>

namespace {

using Ranges = std::list<std::pair<unsigned int, unsigned int>>;

TEST(hInstanceMapperBase, ListsAreCutIntoRunsInTheirOwnOrder) {
  struct Case {
    std::vector<unsigned int> list;
    Ranges ranges;
  };
  // Each case traces the cut: in 5 5 4 the repeat and the descent each close a run, giving three
  // runs; UINT_MAX, 0, 1 splits after UINT_MAX instead of wrapping.
  Case const cases[] = {
      {{3, 4, 5, 9, 10, 7}, {{3, 5}, {9, 10}, {7, 7}}},
      {{5, 5, 4}, {{5, 5}, {5, 5}, {4, 4}}},
      {{8}, {{8, 8}}},
      {{1, 2, 3, 4}, {{1, 4}}},
      {{10, 11, 1, 2, 3, 20}, {{10, 11}, {1, 3}, {20, 20}}},
      {{9, 8, 7}, {{9, 9}, {8, 8}, {7, 7}}},
      {{UINT_MAX, 0, 1}, {{UINT_MAX, UINT_MAX}, {0, 1}}},
      {{}, {}},
  };
  hInstanceMapperBase mapper;
  for (Case const& c : cases) {
    Ranges out = {{100, 200}};  // replaced, not appended to
    mapper.compressInstancesToRanges(c.list, out);
    EXPECT_EQ(out, c.ranges) << ::testing::PrintToString(c.list);
  }
}

TEST(hInstanceMapperBase, FirstAndLastGiveOneRange) {
  hInstanceMapperBase mapper;
  Ranges out = {{1, 1}, {2, 2}};
  mapper.compressInstancesToRanges(4u, 90u, out);
  EXPECT_EQ(out, (Ranges{{4, 90}}));
}

// A derived mapper reaches both forms through the base.
TEST(hInstanceMapperBase, FormsAreVirtual) {
  // Counting overrides only the list form and brings the pair form back with using, so the call
  // through base must land in the override and count once.
  struct Counting : hInstanceMapperBase {
    int calls = 0;
    void compressInstancesToRanges(std::vector<unsigned int> const& list, Ranges& out) override {
      ++calls;
      hInstanceMapperBase::compressInstancesToRanges(list, out);
    }
    using hInstanceMapperBase::compressInstancesToRanges;
  };
  Counting derived;
  hInstanceMapperBase& base = derived;
  Ranges out;
  base.compressInstancesToRanges(std::vector<unsigned int>{2, 3}, out);
  EXPECT_EQ(derived.calls, 1);
  EXPECT_EQ(out, (Ranges{{2, 3}}));
}

}  // namespace
