#include "indexing/InfillReads.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "indexing/testing/InfillTestSupport.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<double> Values;
typedef std::vector<unsigned int> List;
typedef InfillAttributeSetIndexingTablePeer Peer;

Attribute describe(char const* name, DataType type) { return Attribute(name, "", type, 1, 0.0, 0.0); }

// Pad type 1 with a smallest secondary value of 0: group 10 is 0, 10
// (padded), 20 and group 20 is 5, 15; virtual instances 1 to 5. OTHER holds
// 1.5 to 4.5 at the four store instances, THIRD 7 to 10.
std::vector<InfillRow> const threeAndTwo = {{10, 0}, {10, 20}, {20, 5}, {20, 15}};

template <class Pair>
class InfillReadsTyped : public QuietTest {
 protected:
  typedef typename Pair::first_type T1;
  typedef typename Pair::second_type T2;
  RowTableSet set{IndexValueType<T1>::dataType, IndexValueType<T2>::dataType, threeAndTwo};
  InfillAttributeSetIndexingTable table{set, PAD_COMMON_RANGE};
  void SetUp() override {
    set.addColumn("OTHER", IndexValueType<T2>::dataType, {1.5, 2.5, 3.5, 4.5});
    table.addKeyAttributes(set.group(), set.value());
  }
  Values range(char const* name, DataType type, unsigned int first, unsigned int last) {
    Attribute values = describe(name, type);
    table.doReadRange(values, first, last);
    EXPECT_EQ(values.getDataType(), type);
    return attributeValues(values);
  }
  Values listed(char const* name, DataType type, List const& list) {
    Attribute values = describe(name, type);
    table.doReadList(values, list);
    EXPECT_EQ(values.getDataType(), type);
    return attributeValues(values);
  }
};
TYPED_TEST_SUITE(InfillReadsTyped, InfillTypePairs);

// The store's values where the grid has them; at the padded virtual instance
// 2 the primary key reads its group value, the secondary key the completed
// value and any other attribute 0.
TYPED_TEST(InfillReadsTyped, RangesAndLists) {
  DataType const t1 = IndexValueType<typename TestFixture::T1>::dataType;
  DataType const t2 = IndexValueType<typename TestFixture::T2>::dataType;
  // Integer attributes hold the stored halves as read through the store.
  Values other = {1.5, 0, 2.5, 3.5, 4.5};
  if (t2 == hINT32 || t2 == hINT64) other = {1, 0, 2, 3, 4};
  EXPECT_EQ(this->range("VALUE", t2, 1, 5), (Values{0, 10, 20, 5, 15}));
  EXPECT_EQ(this->range("GROUP", t1, 1, 5), (Values{10, 10, 10, 20, 20}));
  EXPECT_EQ(this->range("OTHER", t2, 1, 5), other);
  // Virtual instances 2 to 5: places 1 and 2 of group 10, 0 and 1 of group 20.
  EXPECT_EQ(this->range("VALUE", t2, 2, 5), (Values{10, 20, 5, 15}));
  EXPECT_EQ(this->range("VALUE", t2, 3, 3), (Values{20}));
  EXPECT_EQ(this->listed("VALUE", t2, {5, 1, 5}), (Values{15, 0, 15}));
  EXPECT_EQ(this->listed("OTHER", t2, {2, 5, 2}), (Values{0, other[4], 0}));
  EXPECT_EQ(this->listed("GROUP", t1, {2, 4}), (Values{10, 20}));
  EXPECT_EQ(this->listed("VALUE", t2, {}), (Values{}));
}

class InfillReadsTest : public QuietTest {
 protected:
  RowTableSet set{hINT32, hFLOAT64, threeAndTwo};
  InfillAttributeSetIndexingTable table{set, PAD_COMMON_RANGE};
  void SetUp() override {
    set.addColumn("OTHER", hFLOAT32, {1.5, 2.5, 3.5, 4.5});
    set.addColumn("THIRD", hINT64, {7, 8, 9, 10});
    table.addKeyAttributes(set.group(), set.value());
  }
  Values range(char const* name, DataType type, unsigned int first, unsigned int last) {
    Attribute values = describe(name, type);
    table.doReadRange(values, first, last);
    return attributeValues(values);
  }
};

// The keys keep their values at padded positions through any number of reads
// of other attributes.
TEST_F(InfillReadsTest, KeysKeepTheirPaddedValues) {
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(range("OTHER", hFLOAT32, 1, 5), (Values{1.5, 0, 2.5, 3.5, 4.5}));
    EXPECT_EQ(range("THIRD", hINT64, 2, 2), (Values{0}));
    EXPECT_EQ(range("GROUP", hINT32, 1, 5), (Values{10, 10, 10, 20, 20}));
    EXPECT_EQ(range("VALUE", hFLOAT64, 1, 5), (Values{0, 10, 20, 5, 15}));
  }
  // Everything was read from the source once.
  EXPECT_EQ(set.readsOf("OTHER").size(), 1u);
  EXPECT_EQ(set.readsOf("THIRD").size(), 1u);
}

// A range may run beyond the last position: those places read 0. Its first
// must be on the grid, as every entry of a list; the attribute is then left
// as it was.
TEST_F(InfillReadsTest, VirtualInstancesOffTheGrid) {
  EXPECT_EQ(range("VALUE", hFLOAT64, 4, 7), (Values{5, 15, 0, 0}));
  EXPECT_EQ(range("OTHER", hFLOAT32, 5, 9), (Values{4.5, 0, 0, 0, 0}));
  struct Case {
    unsigned int first, last;
    List list;
    std::string failure;
  };
  char const* range = "InfillAttributeSetIndexingTable::doReadRange: ";
  char const* list = "InfillAttributeSetIndexingTable::doReadList: ";
  std::vector<Case> const cases = {
      {0, 2, {}, std::string(range) + "Virtual instance <0> is outside the grid of <5> virtual instances"},
      {6, 6, {}, std::string(range) + "Virtual instance <6> is outside the grid of <5> virtual instances"},
      {1, 0, {1, 0, 2}, std::string(list) + "Virtual instance <0> is outside the grid of <5> virtual instances"},
      {1, 0, {5, 6}, std::string(list) + "Virtual instance <6> is outside the grid of <5> virtual instances"},
  };
  for (Case const& c : cases) {
    Attribute values = scalars("VALUE", "", hFLOAT64, {42});
    EXPECT_EQ(failure([&] {
                if (c.last == 0)
                  table.doReadList(values, c.list);
                else
                  table.doReadRange(values, c.first, c.last);
              }),
              c.failure);
    EXPECT_EQ(attributeValues(values), (Values{42}));
  }
}

// A group that the grid does not pad is laid out whole; each template is laid
// onto a grid once, and again onto a new grid.
TEST_F(InfillReadsTest, LaidOutOncePerGrid) {
  RowTableSet full(hINT32, hINT32, {{1, 10}, {1, 20}, {2, 10}, {2, 20}});
  full.addColumn("OTHER", hINT32, {5, 6, 7, 8});
  InfillAttributeSetIndexingTable fullTable(full, PAD_OWN_RANGE);
  fullTable.addKeyAttributes(full.group(), full.value());
  Attribute other = describe("OTHER", hINT32);
  fullTable.doReadRange(other, 1, 4);
  EXPECT_EQ(attributeValues(other), (Values{5, 6, 7, 8}));
  auto const* laid = Peer::find<int, int>(fullTable, "OTHER");
  ASSERT_NE(laid, nullptr);
  unsigned int const grid = laid->laidOnGrid();
  EXPECT_NE(grid, 0u);
  fullTable.doReadList(other, {4, 1});
  EXPECT_EQ(attributeValues(other), (Values{8, 5}));
  EXPECT_EQ(laid->laidOnGrid(), grid);

  fullTable.applyPaddingLimits(5, 25, 5);
  EXPECT_NE(laid->laidOnGrid(), grid);
  fullTable.doReadRange(other, 1, 10);
  EXPECT_EQ(attributeValues(other), (Values{0, 5, 0, 6, 0, 0, 7, 0, 8, 0}));
  Attribute value = describe("VALUE", hINT32);
  fullTable.doReadRange(value, 1, 10);
  EXPECT_EQ(attributeValues(value), (Values{5, 10, 15, 20, 25, 5, 10, 15, 20, 25}));
}

// An int64 group value beyond 2^53 comes back from the grid's index rounded:
// the primary key's lay-out finds no such group, and the keys fail.
TEST_F(InfillReadsTest, Int64GroupBeyondTwoToThe53) {
  RowTableSet wide(hINT64, hINT32, {{9007199254740993.0, 1}, {9007199254740993.0, 2}});
  // The row table holds doubles; the group value is set exactly.
  Attribute group = describe("GROUP", hINT64);
  group.resize(2, nullptr, nullptr, nullptr);
  group.setInt64(1, (1LL << 53) + 1);
  group.setInt64(2, (1LL << 53) + 1);
  wide.write(group, 1, 2);
  InfillAttributeSetIndexingTable table(wide, PAD_OWN_RANGE);
  expectUtlExcept([&] { table.addKeyAttributes(wide.group(), wide.value()); }, "Group 0 does not exist.",
                  "GroupSizeInfillTemplate::resizeGroupAndInstance(T1, Int32, list<...>)");
  Attribute values = describe("VALUE", hINT32);
  expectUtlExcept([&] { table.doReadRange(values, 1, 2); },
                  "Key attributes have to be added first before calling this method.",
                  "InfillAttributeSetIndexingTable::doReadRange");
}

// --- the families over templates made by hand -------------------------------

// Group 1 with 3 positions and group 2 with 2, not marked as laid on a grid.
InfillTemplateMap<long long, float> handMade() {
  InfillTemplateMap<long long, float> map;
  auto& infill = map[hUCString("OTHER")];
  infill.myGroupValues[1] = {{1.5f, 1}, {0, 0}, {2.5f, 2}};
  infill.myGroupValues[2] = {{3.5f, 3}, {4.5f, 4}};
  return map;
}

TEST_F(InfillReadsTest, FamiliesOverAnyTemplate) {
  auto const map = handMade();
  Attribute values = describe("OTHER", hFLOAT32);
  values.resize(7, nullptr, nullptr, nullptr);
  myReadRangeTemplate(values, map, 0, 6);
  EXPECT_EQ(attributeValues(values), (Values{0, 1.5, 0, 2.5, 3.5, 4.5, 0}));
  values.resize(4, nullptr, nullptr, nullptr);
  myReadListTemplate(values, map, {5, 0, 4, 9});
  EXPECT_EQ(attributeValues(values), (Values{4.5, 0, 3.5, 0}));

  Attribute absent = describe("ABSENT", hFLOAT32);
  absent.resize(1, nullptr, nullptr, nullptr);
  EXPECT_EQ(failure([&] { myReadRangeTemplate(absent, map, 1, 1); }),
            "myReadRangeTemplate: Requested attribute name <ABSENT> is not in the map");
  EXPECT_EQ(failure([&] { myReadListTemplate(absent, map, {1}); }),
            "myReadListTemplate: Requested attribute name <ABSENT> is not in the map");
  // The output must be sized, typed and shaped for the read.
  Attribute doubles = describe("OTHER", hFLOAT64);
  doubles.resize(1, nullptr, nullptr, nullptr);
  EXPECT_EQ(failure([&] { myReadRangeTemplate(doubles, map, 1, 1); }),
            "myReadRangeTemplate: Attribute OTHER must hold 1 values of type hFLOAT32, one an instance");
  EXPECT_EQ(failure([&] { myReadListTemplate(values, map, {1}); }),
            "myReadListTemplate: Attribute OTHER must hold 1 values of type hFLOAT32, one an instance");
}

// A laid template's values are gathered by the first range read and read
// from there; a change of its groups drops them with its runs.
TEST_F(InfillReadsTest, GatheredValuesFollowTheTemplate) {
  auto map = handMade();
  auto& infill = map.begin()->second;
  infill.markLaidOnGrid(1);
  Attribute values = describe("OTHER", hFLOAT32);
  values.resize(7, nullptr, nullptr, nullptr);
  myReadRangeTemplate(values, infill, 0, 6);
  EXPECT_EQ(attributeValues(values), (Values{0, 1.5, 0, 2.5, 3.5, 4.5, 0}));
  values.resize(2, nullptr, nullptr, nullptr);
  myReadRangeTemplate(values, infill, 4, 5);
  EXPECT_EQ(attributeValues(values), (Values{3.5, 4.5}));

  infill.removeNonStoreValues();  // group 1 loses its padded position
  EXPECT_EQ(infill.laidOnGrid(), 0u);
  infill.markLaidOnGrid(2);
  values.resize(5, nullptr, nullptr, nullptr);
  myReadRangeTemplate(values, infill, 1, 5);
  EXPECT_EQ(attributeValues(values), (Values{1.5, 2.5, 3.5, 4.5, 0}));
}

}  // namespace
