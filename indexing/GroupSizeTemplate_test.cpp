#include "indexing/GroupSizeTemplate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

typedef std::vector<unsigned int> List;

template <class T>
class GroupSizeTemplateTest : public ::testing::Test {};
typedef ::testing::Types<int, long long, float, double> ValueTypes;
TYPED_TEST_SUITE(GroupSizeTemplateTest, ValueTypes);

TYPED_TEST(GroupSizeTemplateTest, GroupsInBothOrders) {
  GroupSizeTemplate<TypeParam> table;
  EXPECT_EQ(table.getNGroups(), 0u);
  EXPECT_EQ(table.find(1), nullptr);
  for (TypeParam v : {3, 1, 3, 2, -4, 1}) table.add(v);
  EXPECT_EQ(table.getNGroups(), 4u);
  EXPECT_EQ(table.getValuesInOrder(), (std::vector<TypeParam>{3, 1, 2, -4}));
  std::vector<TypeParam> ascending;
  std::vector<List> lists;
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
  for (TypeParam v : {nan, TypeParam(2), -nan, inf, TypeParam(-1), nan, TypeParam(2)}) table.add(v);
  ASSERT_EQ(table.getNGroups(), 4u);
  std::vector<TypeParam> ascending;
  for (auto const& group : table) ascending.push_back(group.first);
  EXPECT_EQ(ascending[0], TypeParam(-1));
  EXPECT_EQ(ascending[1], TypeParam(2));
  EXPECT_EQ(ascending[2], inf);
  EXPECT_TRUE(std::isnan(ascending[3]));
  ASSERT_NE(table.find(nan), nullptr);
  EXPECT_EQ(*table.find(nan), (List{1, 3, 6}));
  EXPECT_EQ(table.getInstanceList(2), (List{2, 7}));
  EXPECT_EQ(table.getValuesInOrder().size(), 4u);
  EXPECT_TRUE(std::isnan(table.getValuesInOrder()[0]));
}

TEST(GroupValueLessTest, TotalOrderWithNaNLast) {
  GroupValueLess<double> less;
  double const nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(less(1.0, 2.0));
  EXPECT_FALSE(less(2.0, 1.0));
  EXPECT_TRUE(less(std::numeric_limits<double>::infinity(), nan));
  EXPECT_FALSE(less(nan, 1.0));
  EXPECT_FALSE(less(nan, nan));
  EXPECT_FALSE(less(-0.0, 0.0));
}

}  // namespace
