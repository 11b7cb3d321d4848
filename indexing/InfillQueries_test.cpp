#include "indexing/InfillQueries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "indexing/testing/InfillTestSupport.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<double> Values;
typedef std::vector<unsigned int> List;
typedef hUtlSort::SortOrder::SortOrderType Order;

Order const up = hUtlSort::SortOrder::ASCENDING;
Order const down = hUtlSort::SortOrder::DESCENDING;
Order const none = hUtlSort::SortOrder::NONE;

Attribute describe(char const* name, DataType type) { return Attribute(name, "", type, 1, 0.0, 0.0); }

std::string typeText(DataType type) { return testText(hUtl::dataTypeName(type)); }

class InfillQueriesTest : public QuietTest {};

// Groups 10 (secondary 2, 4) and 20 (4, 8) under pad type 1: both become 2,
// 4, 6, 8. OTHER holds 5 and 7 in each group. Each case runs over key and
// attribute types that put every type in every role.
TEST_F(InfillQueriesTest, DistinctValuesOverTheGrid) {
  struct Types {
    DataType group, value, other;
  };
  for (Types const& types : {Types{hINT32, hINT32, hFLOAT64}, Types{hINT64, hFLOAT32, hINT32},
                             Types{hFLOAT32, hFLOAT64, hINT64}, Types{hFLOAT64, hINT64, hFLOAT32}}) {
    SCOPED_TRACE(typeText(types.group) + " " + typeText(types.value) + " " + typeText(types.other));
    RowTableSet set(types.group, types.value, {{10, 2}, {10, 4}, {20, 4}, {20, 8}});
    set.addColumn("OTHER", types.other, {5, 7, 5, 7});
    InfillAttributeSetIndexingTable table(set, PAD_COMMON_RANGE);
    table.addKeyAttributes(set.group(), set.value());
    struct Case {
      char const* name;
      DataType type;
      Order order;
      Values expected;
    };
    std::vector<Case> const cases = {
        {"VALUE", types.value, up, {2, 4, 6, 8}},  {"VALUE", types.value, none, {2, 4, 6, 8}},
        {"VALUE", types.value, down, {8, 6, 4, 2}}, {"OTHER", types.other, none, {0, 5, 7}},
        {"OTHER", types.other, down, {7, 5, 0}},    {"GROUP", types.group, up, {10, 20}},
        {"GROUP", types.group, down, {20, 10}},
    };
    for (Case const& c : cases) {
      Attribute values = describe(c.name, c.type);
      table.getUnique(values, c.order);
      EXPECT_EQ(attributeValues(values), c.expected) << c.name << " order " << c.order;
      EXPECT_EQ(values.getDataType(), c.type);
    }
  }

  // Without a padded position no 0 joins the values.
  RowTableSet full(hINT32, hINT32, {{10, 2}, {10, 4}, {20, 2}, {20, 4}});
  full.addColumn("OTHER", hFLOAT64, {5, 7, 5, 7});
  InfillAttributeSetIndexingTable table(full, PAD_COMMON_RANGE);
  table.addKeyAttributes(full.group(), full.value());
  Attribute other = describe("OTHER", hFLOAT64);
  table.getUnique(other, up);
  EXPECT_EQ(attributeValues(other), (Values{5, 7}));
}

// Groups 10 and 20 with 3 and 5 positions (own ranges: 1, 2, 3 and 1, 2,
// 3p, 4p, 5).
TEST_F(InfillQueriesTest, GroupsAndSizes) {
  RowTableSet set(hFLOAT64, hINT32, {{10, 1}, {10, 2}, {10, 3}, {20, 1}, {20, 2}, {20, 5}});
  InfillAttributeSetIndexingTable table(set, PAD_OWN_RANGE);
  table.addKeyAttributes(set.group(), set.value());
  struct Case {
    Order order;
    Values groups;
    List sizes;
  };
  for (Case const& c : {Case{up, {10, 20}, {3, 5}}, Case{none, {10, 20}, {3, 5}}, Case{down, {20, 10}, {5, 3}}}) {
    Attribute groups = describe("GROUP", hFLOAT64);
    List sizes = {7, 7, 7};
    table.getGroupsAndSizes(groups, sizes, c.order);
    EXPECT_EQ(attributeValues(groups), c.groups) << c.order;
    EXPECT_EQ(sizes, c.sizes) << c.order;
  }
  // Another attribute of the grid has the same groups and sizes.
  Attribute values = describe("VALUE", hINT32);
  List sizes;
  table.getGroupsAndSizes(values, sizes, up);
  EXPECT_EQ(attributeValues(values), (Values{10, 20}));
  EXPECT_EQ(sizes, (List{3, 5}));
}

// The group values are written in the attribute's own type, converted; a
// type that cannot hold a group value is refused, the attribute unchanged.
TEST_F(InfillQueriesTest, GroupValuesInTheAttributesOwnType) {
  RowTableSet halves(hFLOAT64, hINT32, {{10.5, 1}, {10.5, 2}, {-20.5, 1}, {-20.5, 2}, {-20.5, 3}});
  InfillAttributeSetIndexingTable table(halves, PAD_OWN_RANGE);
  table.addKeyAttributes(halves.group(), halves.value());
  struct Case {
    DataType type;
    Values expected;
  };
  for (Case const& c : {Case{hINT32, {-20, 10}}, Case{hINT64, {-20, 10}}, Case{hFLOAT32, {-20.5, 10.5}}}) {
    Attribute groups = describe("GROUP", c.type);
    List sizes;
    table.getGroupsAndSizes(groups, sizes, up);
    EXPECT_EQ(attributeValues(groups), c.expected) << typeText(c.type);
    EXPECT_EQ(sizes, (List{3, 2}));
  }

  // A wider attribute than the key gets whole values, not the key's bytes.
  RowTableSet ints(hINT32, hINT32, {{-7, 1}, {-7, 2}, {9, 1}, {9, 2}});
  InfillAttributeSetIndexingTable intTable(ints, PAD_OWN_RANGE);
  intTable.addKeyAttributes(ints.group(), ints.value());
  Attribute wide = describe("GROUP", hINT64);
  List sizes;
  intTable.getGroupsAndSizes(wide, sizes, down);
  EXPECT_EQ(attributeValues(wide), (Values{9, -7}));

  RowTableSet large(hINT64, hINT32, {{1099511627776.0, 1}, {1099511627776.0, 2}});
  InfillAttributeSetIndexingTable largeTable(large, PAD_OWN_RANGE);
  largeTable.addKeyAttributes(large.group(), large.value());
  Attribute narrow = scalars("GROUP", "", hINT32, {42});
  sizes = {3};
  EXPECT_EQ(failure([&] { largeTable.getGroupsAndSizes(narrow, sizes, up); }),
            "InfillAttributeSetIndexingTable::myGetGroupsAndSizes: Group value 1099511627776.000000 can't be held by "
            "data type hINT32 of attribute GROUP");
  EXPECT_EQ(attributeValues(narrow), (Values{42}));
  EXPECT_EQ(sizes, (List{3}));
}

// A source without instances: no groups. The groups query leaves its
// arguments; the distinct values end in the attribute's report of no data.
TEST_F(InfillQueriesTest, TemplateWithoutGroups) {
  RowTableSet empty(hINT32, hFLOAT32, {});
  InfillAttributeSetIndexingTable table(empty, PAD_OWN_RANGE);
  table.addKeyAttributes(empty.group(), empty.value());
  Attribute groups = scalars("GROUP", "", hINT32, {5});
  List sizes = {9};
  table.getGroupsAndSizes(groups, sizes, up);
  EXPECT_EQ(attributeValues(groups), (Values{5}));
  EXPECT_EQ(sizes, (List{9}));
  Attribute values = describe("VALUE", hFLOAT32);
  expectUtlExcept([&] { table.getUnique(values, up); }, "Attribute VALUE has no data",
                  "Attribute::getPointer(atInstance)");
}

// Group 10 with positions (store 1, padded, store 2) and group 20 with
// (store 3, store 4): pad type 1 with a smallest value of 0 keeps each group
// on its own range but refines group 10's step.
TEST_F(InfillQueriesTest, StoreInstancesOfWantedGroups) {
  RowTableSet set(hINT32, hINT32, {{10, 0}, {10, 20}, {20, 5}, {20, 15}});
  InfillAttributeSetIndexingTable table(set, PAD_COMMON_RANGE);
  table.addKeyAttributes(set.group(), set.value());
  struct Case {
    Values wanted;
    unsigned int first, last;
    List expected;
  };
  std::vector<Case> const cases = {
      {{20, 10, 20}, 1, 3, {3, 4, 1, 0, 2, 3, 4}},
      {{20, 10, 20}, 1, 0, {3, 4, 1, 0, 2, 3, 4}},
      {{20, 10, 20}, 2, 3, {1, 0, 2, 3, 4}},
      {{15}, 1, 1, {}},
      {{15, 20, 30}, 1, 0, {3, 4}},
  };
  for (Case const& c : cases) {
    List list = {99};
    table.locateByGroups(scalars("GROUP", "", hINT32, c.wanted), c.first, c.last, list);
    EXPECT_EQ(list, c.expected) << c.first << " " << c.last;
  }
  List list = {99};
  expectUtlExcept([&] { table.locateByGroups(scalars("GROUP", "", hINT32, {10, 20}), 2, 3, list); },
                  "last instance 3 must be <= number of instances 2.", "AttributeSetIndexingTable::myCheckFirstLast()");
  EXPECT_EQ(list, (List{99}));
}

// --- the families over templates made by hand -------------------------------

// NaN values count as one distinct value, above every number; each group's
// repeats are removed before the groups are merged.
TEST_F(InfillQueriesTest, DistinctValuesWithNaN) {
  InfillTemplateMap<int, double> map;
  auto& infill = map[hUCString("OTHER")];
  double const nan = std::nan("");
  infill.myGroupValues[1] = {{nan, 1}, {3, 2}, {nan, 3}, {3, 4}};
  infill.myGroupValues[2] = {{-1, 5}, {nan, 6}, {0, 0}};
  Attribute values = describe("OTHER", hFLOAT64);
  myGetUniqueTemplate(values, map, down);
  Values const got = attributeValues(values);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_TRUE(std::isnan(got[0]));
  EXPECT_EQ(Values(got.begin() + 1, got.end()), (Values{3, 0, -1}));

  // An attribute without a template is left as it is.
  Attribute absent = scalars("ABSENT", "", hFLOAT64, {8});
  myGetUniqueTemplate(absent, map, up);
  EXPECT_EQ(attributeValues(absent), (Values{8}));
  List sizes;
  EXPECT_EQ(failure([&] { myGetGroupsAndSizes(absent, sizes, up, map); }),
            "InfillAttributeSetIndexingTable::myGetGroupsAndSizes: Attribute ABSENT is not in map");
}

}  // namespace
