/*
 * Tests the conversions of hInstanceMapper<long long> through Hundreds, whose doConvert maps
 * instance n to 100 n and records the ranges it was given. Both convert forms are checked: one
 * replaces the given out and returns it, the other returns a fresh result equal to it. A derived
 * compression is shown to change the ranges that doConvert sees.
 */
#include "utility/hInstanceMapper.h"

#include <gtest/gtest.h>

#include <list>
#include <tuple>
#include <utility>
#include <vector>

namespace {

typedef hInstanceMapper<long long> Mapper;
typedef std::vector<std::tuple<unsigned int, long long, long long>> Runs;

// Flattens mapped ranges into (count, first, last) tuples so that gtest can compare them.
Runs runsOf(Mapper::MappedRanges const& ranges) {
  Runs out;
  for (Mapper::MappedRange const& r : ranges) out.emplace_back(r.count, r.first, r.last);
  return out;
}

// Maps instance n to 100 n and keeps every range whole; records the ranges
// it was given.
class Hundreds : public Mapper {
 public:
  Ranges seen;

 protected:
  MappedRanges& doConvert(Ranges const& ranges, MappedRanges& out) override {
    seen = ranges;
    for (auto const& r : ranges) {
      // An inverted range such as (5, 4) maps to nothing, which is why convert(5u, 4u) gives an
      // empty result.
      if (r.first > r.second) continue;
      out.push_back({r.second - r.first + 1, 100LL * r.first, 100LL * r.second});
    }
    return out;
  }
};

TEST(hInstanceMapper, FirstAndLastBecomeOneRange) {
  Hundreds mapper;
  Mapper::MappedRanges out = {{9, 9, 9}};  // replaced, not appended to
  Mapper::MappedRanges& result = mapper.convert(3u, 7u, out);
  EXPECT_EQ(&result, &out);
  EXPECT_EQ(mapper.seen, (Mapper::Ranges{{3, 7}}));
  EXPECT_EQ(runsOf(out), (Runs{{5, 300, 700}}));
  EXPECT_EQ(runsOf(mapper.convert(3u, 7u)), runsOf(out));
  EXPECT_TRUE(mapper.convert(5u, 4u).empty());
}

TEST(hInstanceMapper, ListsAreCutIntoRunsInListOrder) {
  Hundreds mapper;
  std::vector<unsigned int> const list = {4, 5, 6, 1, 2, 9};
  Mapper::MappedRanges out = {{1, 1, 1}};
  mapper.convert(list, out);
  EXPECT_EQ(mapper.seen, (Mapper::Ranges{{4, 6}, {1, 2}, {9, 9}}));
  Runs const expected = {{3, 400, 600}, {2, 100, 200}, {1, 900, 900}};
  EXPECT_EQ(runsOf(out), expected);
  EXPECT_EQ(runsOf(mapper.convert(list)), expected);
}

// The conversions go through the (virtual) compression of the base, so a
// mapper may cut ranges its own way.
TEST(hInstanceMapper, CompressionIsTheMappersOwn) {
  class Halves : public Hundreds {
   public:
    void compressInstancesToRanges(unsigned int first, unsigned int last, Ranges& out) override {
      out.clear();
      // For 1 and 4 the middle is 1 + 3 / 2 = 2, so doConvert gets (1, 2) and (3, 4).
      unsigned int middle = first + (last - first) / 2;
      out.emplace_back(first, middle);
      out.emplace_back(middle + 1, last);
    }
  };
  Halves mapper;
  EXPECT_EQ(runsOf(mapper.convert(1u, 4u)), (Runs{{2, 100, 200}, {2, 300, 400}}));
}

}  // namespace
