#include "indexing/hUtlHeapSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

struct TieCase {
  std::vector<int> values;
  std::vector<unsigned int> companions;
  std::vector<int> sortedValues;
  std::vector<unsigned int> sortedCompanions;
};

// The exact placement of equal values, worked through the heap by hand.
TEST(HeapSortTest, ExactOrderOfCompanions) {
  std::vector<TieCase> const cases = {
      {{3, 1, 2}, {10, 20, 30}, {1, 2, 3}, {20, 30, 10}},
      {{5, 5}, {1, 2}, {5, 5}, {2, 1}},
      {{1, 1, 1}, {1, 2, 3}, {1, 1, 1}, {2, 3, 1}},
      {{2, 1, 2, 1}, {1, 2, 3, 4}, {1, 1, 2, 2}, {2, 4, 3, 1}},
      {{4, 4, 4, 4, 4}, {1, 2, 3, 4, 5}, {4, 4, 4, 4, 4}, {2, 3, 4, 5, 1}},
      {{3, 1, 3, 2, 1, 3, 2}, {1, 2, 3, 4, 5, 6, 7}, {1, 1, 2, 2, 3, 3, 3}, {5, 2, 7, 4, 6, 3, 1}},
      {{1, 2, 3, 4}, {7, 8, 9, 10}, {1, 2, 3, 4}, {7, 8, 9, 10}},
  };
  for (auto c : cases) {
    hUtl::heapSort(static_cast<int>(c.values.size()), c.values.data(), c.companions.data());
    EXPECT_EQ(c.values, c.sortedValues);
    EXPECT_EQ(c.companions, c.sortedCompanions);
  }
}

TEST(HeapSortTest, FewerThanTwoChangeNothing) {
  int value = 7;
  unsigned int companion = 3;
  hUtl::heapSort(1, &value, &companion);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(companion, 3u);
  hUtl::heapSort(0, &value, &companion);
  hUtl::heapSort(-5, &value, &companion);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(companion, 3u);
  hUtl::heapSort<double>(0, nullptr, nullptr);
}

// A NaN is never moved in its own favour: it stays where the sift leaves it.
TEST(HeapSortTest, NaNStaysWhereTheSiftLeavesIt) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> d = {nan, 1.0, 0.0};
  std::vector<unsigned int> dc = {1, 2, 3};
  hUtl::heapSort(3, d.data(), dc.data());
  EXPECT_EQ(d[0], 0.0);
  EXPECT_EQ(d[1], 1.0);
  EXPECT_TRUE(std::isnan(d[2]));
  EXPECT_EQ(dc, (std::vector<unsigned int>{3, 2, 1}));

  std::vector<float> f = {2.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.5f};
  std::vector<unsigned int> fc = {1, 2, 3, 4};
  hUtl::heapSort(4, f.data(), fc.data());
  EXPECT_TRUE(std::isnan(f[0]));
  EXPECT_EQ(f[1], 1.0f);
  EXPECT_EQ(f[2], 0.5f);
  EXPECT_EQ(f[3], 2.0f);
  EXPECT_EQ(fc, (std::vector<unsigned int>{2, 3, 4, 1}));
}

template <class T>
class HeapSortTypedTest : public ::testing::Test {};
typedef ::testing::Types<int, long long, float, double> ValueTypes;
TYPED_TEST_SUITE(HeapSortTypedTest, ValueTypes);

// Random arrays with many repeats (and the extremes of the type) come out
// ascending, every value still paired with its own companion.
TYPED_TEST(HeapSortTypedTest, SortsAndKeepsPairs) {
  std::mt19937 random(42);
  for (int n : {2, 3, 17, 1000, 4097}) {
    std::vector<TypeParam> values(n);
    std::vector<unsigned int> companions(n);
    std::vector<std::pair<TypeParam, unsigned int>> pairs;
    for (int i = 0; i < n; ++i) {
      values[i] = static_cast<TypeParam>(static_cast<int>(random() % 50) - 25);
      companions[i] = static_cast<unsigned int>(i);
    }
    values[0] = std::numeric_limits<TypeParam>::max();
    values[n - 1] = std::numeric_limits<TypeParam>::lowest();
    for (int i = 0; i < n; ++i) pairs.emplace_back(values[i], companions[i]);
    hUtl::heapSort(n, values.data(), companions.data());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    std::vector<std::pair<TypeParam, unsigned int>> after;
    for (int i = 0; i < n; ++i) after.emplace_back(values[i], companions[i]);
    std::sort(pairs.begin(), pairs.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, pairs);
  }
}

TYPED_TEST(HeapSortTypedTest, SmallCase) {
  std::vector<TypeParam> values = {3, 1, 2};
  std::vector<unsigned int> companions = {10, 20, 30};
  hUtl::heapSort(3, values.data(), companions.data());
  EXPECT_EQ(values, (std::vector<TypeParam>{1, 2, 3}));
  EXPECT_EQ(companions, (std::vector<unsigned int>{20, 30, 10}));
}

}  // namespace
