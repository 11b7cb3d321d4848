/*
 * Tests the value-to-instance grouping table for each of its four value types. It checks 1-based
 * instance numbering in order of addition, the first-appearance and ascending orders of groups,
 * and look-ups of absent values. It also checks that every NaN forms one group placed last and
 * that -0.0 joins 0. An ordered map with the same comparator serves as the reference. Stress sets
 * are added in chunks of varying size, with full comparisons between chunks, so the table's
 * deferred filling of lists and its incremental sorting are checked at many split points.
 */
#include "indexing/GroupSizeTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned int> List;

template <class T>
class GroupSizeTemplateTest : public ::testing::Test {};
// Each typed test runs once per type, so every integer literal below is converted to the table's
// own value type.
typedef ::testing::Types<int, long long, float, double> ValueTypes;
TYPED_TEST_SUITE(GroupSizeTemplateTest, ValueTypes);

TYPED_TEST(GroupSizeTemplateTest, GroupsInBothOrders) {
  GroupSizeTemplate<TypeParam> table;
  EXPECT_EQ(table.getNGroups(), 0u);
  // An empty table answers null, because its sixteen empty slots end the probe at the first slot
  // looked at.
  EXPECT_EQ(table.find(1), nullptr);
  // Instances are numbered 1 to 6 in order of addition: 3 gets 1 and 3, 1 gets 2 and 6, 2 gets 4,
  // and -4 gets 5, which is what the walk below must report.
  for (TypeParam v : {3, 1, 3, 2, -4, 1}) table.add(v);
  EXPECT_EQ(table.getNGroups(), 4u);
  // First appearance decides this order, not value; the ascending walk is sorted separately.
  EXPECT_EQ(table.getValuesInOrder(), (std::vector<TypeParam>{3, 1, 2, -4}));
  std::vector<TypeParam> ascending;
  std::vector<List> lists;
  // The range-for calls begin, which fills the pending lists and sorts the groups on first use.
  for (auto const& group : table) {
    ascending.push_back(group.first);
    lists.push_back(group.second);
  }
  EXPECT_EQ(ascending, (std::vector<TypeParam>{-4, 1, 2, 3}));
  EXPECT_EQ(lists, (std::vector<List>{{5}, {2, 6}, {4}, {1, 3}}));
  ASSERT_NE(table.find(3), nullptr);
  EXPECT_EQ(*table.find(3), (List{1, 3}));
  EXPECT_EQ(table.getInstanceList(1), (List{2, 6}));
  EXPECT_EQ(table.find(7), nullptr);
  EXPECT_TRUE(table.getInstanceList(7).empty());
}

template <class T>
class GroupSizeTemplateFloatTest : public ::testing::Test {};
typedef ::testing::Types<float, double> FloatTypes;
TYPED_TEST_SUITE(GroupSizeTemplateFloatTest, FloatTypes);

// All NaNs make one group, ordered after every number; the other groups are
// unaffected by them.
TYPED_TEST(GroupSizeTemplateFloatTest, NaNIsOneGroupAfterAllNumbers) {
  TypeParam const nan = std::numeric_limits<TypeParam>::quiet_NaN();
  TypeParam const inf = std::numeric_limits<TypeParam>::infinity();
  GroupSizeTemplate<TypeParam> table;
  // NaN opens a group at instance 1 and 2 opens one at 2. -NaN joins the NaN group at 3 despite
  // its sign bit, inf opens one at 4 and -1 at 5. NaN again takes 6 and 2 takes 7, giving four
  // groups.
  for (TypeParam v : {nan, TypeParam(2), -nan, inf, TypeParam(-1), nan, TypeParam(2)}) table.add(v);
  ASSERT_EQ(table.getNGroups(), 4u);
  std::vector<TypeParam> ascending;
  for (auto const& group : table) ascending.push_back(group.first);
  EXPECT_EQ(ascending[0], TypeParam(-1));
  EXPECT_EQ(ascending[1], TypeParam(2));
  EXPECT_EQ(ascending[2], inf);
  // NaN sorts after infinity too, so it is the last group.
  EXPECT_TRUE(std::isnan(ascending[3]));
  ASSERT_NE(table.find(nan), nullptr);
  EXPECT_EQ(*table.find(nan), (List{1, 3, 6}));
  EXPECT_EQ(table.getInstanceList(2), (List{2, 7}));
  EXPECT_EQ(table.getValuesInOrder().size(), 4u);
  EXPECT_TRUE(std::isnan(table.getValuesInOrder()[0]));
}

TYPED_TEST(GroupSizeTemplateTest, EmptyTableHasNoGroups) {
  GroupSizeTemplate<TypeParam> table;
  table.finish();
  EXPECT_EQ(table.getNGroups(), 0u);
  EXPECT_TRUE(table.begin() == table.end());
  EXPECT_TRUE(table.getValuesInOrder().empty());
  EXPECT_EQ(table.find(0), nullptr);
}

// Equal values: NaNs are one, and so are numbers that compare equal.
template <class T>
bool sameGroupValue(T a, T b) {
  if constexpr (std::is_floating_point<T>::value) {
    // NaN never equals itself under ==, so two NaNs count as the same group value here; -0.0 and
    // 0.0 already compare equal.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  }
  return a == b;
}

// The table as an ordered map would keep it, for comparison.
template <class T>
struct Reference {
  // Ordered by the table's own comparator, so every NaN is one key and -0.0 is equivalent to 0.0.
  // Emplace keeps the key that came first, as the table keeps the value that opened a group.
  std::map<T, List, GroupValueLess<T>> groups;
  std::vector<T> inOrder;
  unsigned int next = 1;
  void add(T v) {
    auto it = groups.find(v);
    if (it == groups.end()) {
      it = groups.emplace(v, List()).first;
      inOrder.push_back(v);
    }
    it->second.push_back(next++);
  }
};

template <class T>
void expectSame(GroupSizeTemplate<T> const& table, Reference<T> const& reference, std::string const& where) {
  SCOPED_TRACE(where);
  // An ASSERT failure returns from this helper only; SCOPED_TRACE names the set and count at which
  // it happened.
  ASSERT_EQ(table.getNGroups(), reference.groups.size());
  ASSERT_EQ(table.getValuesInOrder().size(), reference.inOrder.size());
  for (std::size_t i = 0; i < reference.inOrder.size(); ++i)
    ASSERT_TRUE(sameGroupValue(table.getValuesInOrder()[i], reference.inOrder[i])) << i;
  auto expected = reference.groups.begin();
  // Walks the table's ascending order in step with the map's, comparing each value and its
  // instance list.
  for (auto const& group : table) {
    ASSERT_TRUE(expected != reference.groups.end());
    ASSERT_TRUE(sameGroupValue(group.first, expected->first));
    ASSERT_EQ(group.second, expected->second);
    ++expected;
  }
  EXPECT_TRUE(expected == reference.groups.end());
  for (auto const& group : reference.groups) {
    ASSERT_NE(table.find(group.first), nullptr);
    ASSERT_EQ(*table.find(group.first), group.second);
  }
}

// Values that stress the grouping: few groups, many groups, runs of one
// value, multiples of large powers of two (which share their low bits), and
// the extremes of the type (for floats NaNs of both signs, zeros of both
// signs, infinities and denormals).
template <class T>
std::vector<std::vector<T>> stressValues() {
  // A fixed seed makes every set the same on each run.
  std::mt19937 random(5);
  std::vector<std::vector<T>> sets;
  std::vector<T> few, many, runs, powers, extremes;
  for (int i = 0; i < 3000; ++i) few.push_back(T(int(random() % 7) - 3));
  // Up to 5000 distinct values over 20000 additions make the slot table grow many times from its
  // initial 16 slots.
  for (int i = 0; i < 20000; ++i) many.push_back(T(int(random() % 5000) * 37 - 90000));
  // Runs of 50 equal values cycle through 13 values, so most additions take the shortcut of the
  // last key.
  for (int i = 0; i < 3000; ++i) runs.push_back(T((i / 50) % 13));
  for (int i = 0; i < 3000; ++i) {
    // Multiples of 2 to the 16th up to 2 to the 25th share their low bits, so their keys stay
    // apart in the slots only through the hash's spreading. The largest magnitude, 2 to the 25th
    // times 32, still fits int.
    T base = T(std::int64_t(1) << (16 + random() % 10));
    powers.push_back(T(base * T(int(random() % 64) - 32)));
  }
  T const lowest = std::numeric_limits<T>::lowest();
  T const highest = std::numeric_limits<T>::max();
  std::vector<T> edges = {lowest, highest, T(0), T(-1), T(1), lowest, highest};
  if constexpr (std::is_floating_point<T>::value) {
    T const nan = std::numeric_limits<T>::quiet_NaN();
    T const inf = std::numeric_limits<T>::infinity();
    edges.insert(edges.end(), {nan, -nan, T(-0.0), -inf, inf, std::numeric_limits<T>::denorm_min(),
                               -std::numeric_limits<T>::denorm_min(), T(0.0), nan, T(-0.0)});
  }
  for (int i = 0; i < 2000; ++i) extremes.push_back(edges[random() % edges.size()]);
  sets = {few, many, runs, powers, extremes};
  return sets;
}

// Values are added in chunks, with look-ups and walks between them: the table
// keeps agreeing with an ordered map, however its work is split.
TYPED_TEST(GroupSizeTemplateTest, AgreesWithAnOrderedMapWhileValuesArrive) {
  std::vector<std::vector<TypeParam>> const sets = stressValues<TypeParam>();
  for (std::size_t s = 0; s < sets.size(); ++s) {
    GroupSizeTemplate<TypeParam> table;
    Reference<TypeParam> reference;
    // Chunk sizes cycle through 1, 7, 300, 2500 and 100000. A comparison therefore sometimes
    // follows fewer additions than there are groups, and sometimes a batch at least as large as
    // the group count, reaching both branches of the list fill.
    std::size_t const chunks[] = {1, 7, 300, 2500, 100000};
    std::size_t at = 0;
    for (std::size_t c = 0; at < sets[s].size(); ++c) {
      std::size_t const end = std::min(sets[s].size(), at + chunks[c % 5]);
      for (; at < end; ++at) {
        table.add(sets[s][at]);
        reference.add(sets[s][at]);
      }
      expectSame(table, reference, "set " + std::to_string(s) + " after " + std::to_string(at) + " values");
    }
  }
}

TYPED_TEST(GroupSizeTemplateFloatTest, MinusZeroIsTheGroupOfZero) {
  GroupSizeTemplate<TypeParam> table;
  for (TypeParam v : {TypeParam(-0.0), TypeParam(1), TypeParam(0.0), TypeParam(-0.0)}) table.add(v);
  ASSERT_EQ(table.getNGroups(), 2u);
  // The group keeps the value that opened it.
  EXPECT_TRUE(std::signbit(table.begin()->first));
  EXPECT_EQ(table.begin()->second, (List{1, 3, 4}));
  ASSERT_NE(table.find(TypeParam(0.0)), nullptr);
  EXPECT_EQ(*table.find(TypeParam(0.0)), (List{1, 3, 4}));
}

TEST(GroupValueLessTest, TotalOrderWithNaNLast) {
  GroupValueLess<double> less;
  double const nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(less(1.0, 2.0));
  EXPECT_FALSE(less(2.0, 1.0));
  EXPECT_TRUE(less(std::numeric_limits<double>::infinity(), nan));
  EXPECT_FALSE(less(nan, 1.0));
  EXPECT_FALSE(less(nan, nan));
  // -0.0 < 0.0 is false in both directions, so the two are equivalent and share one group.
  EXPECT_FALSE(less(-0.0, 0.0));
}

}  // namespace
