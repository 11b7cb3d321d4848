/*
 * Tests the int group table that addData fills. It checks that groups are reported ascending with
 * their sizes and that 1-based instance numbers keep counting over successive addData calls. It
 * also checks the method and reason raised when the instances of a missing group are asked for.
 */
#include "indexing/GroupSize.h"

#include <gtest/gtest.h>

#include <vector>

#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<unsigned int> List;

class GroupSizeTest : public QuietTest {};

TEST_F(GroupSizeTest, EmptyTable) {
  GroupSize table;
  EXPECT_EQ(table.getNGroups(), 0u);
  EXPECT_FALSE(table.hasGroup(0));
  EXPECT_EQ(table.getGroupSize(0), 0u);
}

TEST_F(GroupSizeTest, GroupsSizesAndInstances) {
  GroupSize table;
  int const values[] = {5, 7, 5};
  table.addData(values, 3);
  ASSERT_EQ(table.getNGroups(), 2u);
  std::vector<int> groups(2);
  table.getGroups(groups.data());
  EXPECT_EQ(groups, (std::vector<int>{5, 7}));
  std::vector<int> groups2(2);
  List sizes(2);
  table.getGroupsAndSizes(groups2.data(), sizes.data());
  EXPECT_EQ(groups2, (std::vector<int>{5, 7}));
  EXPECT_EQ(sizes, (List{2, 1}));
  EXPECT_EQ(table.getInstanceList(5), (List{1, 3}));
  EXPECT_EQ(table.getGroupSize(5), 2u);
  // A missing group answers size 0 and hasGroup false, while getInstanceList raises instead.
  EXPECT_EQ(table.getGroupSize(6), 0u);
  EXPECT_TRUE(table.hasGroup(7));
  EXPECT_FALSE(table.hasGroup(6));
  Raised const r = raisedBy([&] { table.getInstanceList(6); });
  EXPECT_EQ(r.reason, "Group 6 does not exist.");
  EXPECT_EQ(r.method, "GroupSize::getInstanceList()");
}

// Instance numbers keep counting across calls.
TEST_F(GroupSizeTest, NumberingContinuesAcrossCalls) {
  GroupSize table;
  int const first[] = {5, 7, 5};
  table.addData(first, 3);
  int const second[] = {7};
  table.addData(second, 1);
  // The first call numbers instances 1 to 3 and the second call's 7 becomes instance 4, hence 2
  // and 4.
  EXPECT_EQ(table.getInstanceList(7), (List{2, 4}));
  int const third[] = {-3, 5};
  table.addData(third, 2);
  EXPECT_EQ(table.getInstanceList(-3), (List{5}));
  EXPECT_EQ(table.getInstanceList(5), (List{1, 3, 6}));
  std::vector<int> groups(3);
  table.getGroups(groups.data());
  EXPECT_EQ(groups, (std::vector<int>{-3, 5, 7}));
  // A null pointer with a count of 0 must leave the three groups as they were.
  table.addData(nullptr, 0);
  EXPECT_EQ(table.getNGroups(), 3u);
}

}  // namespace
