#include "indexing/InfillAttributeSetIndexingTable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "indexing/InfillBuild.h"
#include "indexing/testing/InfillTestSupport.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<unsigned int> List;
typedef std::list<std::pair<unsigned int, unsigned int>> PairList;
typedef std::vector<std::pair<double, unsigned int>> Positions;
typedef InfillAttributeSetIndexingTablePeer Peer;

// Instances 1: (100, 10), 2: (100, 20), 3: (100, 40), 4: (200, 10), 5: (200, 30).
std::vector<InfillRow> const twoGroups = {{100, 10}, {100, 20}, {100, 40}, {200, 10}, {200, 30}};

std::vector<double> padLimits(InfillAttributeSetIndexingTable const& table) {
  double lower = -1, upper = -1, increment = -1;
  table.getAttributePadLimits(lower, upper, increment);
  return {lower, upper, increment};
}

// The store instances of virtual instances 1 to n.
List storeInstances(InfillAttributeSetIndexingTable const& table, unsigned int n) {
  List virtualInstances;
  for (unsigned int v = 1; v <= n; ++v) virtualInstances.push_back(v);
  List store;
  PairList pairs;
  table.doTranslateInstList(virtualInstances, store, pairs);
  return store;
}

Attribute describe(char const* name, DataType type) { return Attribute(name, "", type, 1, 0.0, 0.0); }

class InfillTableTest : public QuietTest {
 protected:
  RowTableSet set{hINT32, hINT32, twoGroups};
};

// --- keys and pad settings --------------------------------------------------

TEST_F(InfillTableTest, KeysOnceEachReadOnce) {
  InfillAttributeSetIndexingTable table(set, PAD_OWN_RANGE);
  EXPECT_EQ(padLimits(table), (std::vector<double>{0, 0, 0}));
  table.addKeyAttributes(set.group(), set.value());
  EXPECT_EQ(set.reads, (std::vector<std::string>{"GROUP 1 5", "VALUE 1 5", "GROUP 1 5", "GROUP 1 5"}));
  InfillGroupIndex const expected = {{{100.0, 4}, {{1, 1}, {2, 2}, {3, 4}}}, {{200.0, 2}, {{4, 5}, {5, 6}}}};
  EXPECT_EQ(Peer::groupIndex(table), expected);
  EXPECT_EQ(padLimits(table), (std::vector<double>{0, 0, 0}));

  EXPECT_EQ(failure([&] { table.addKeyAttributes(set.group(), set.value()); }),
            "InfillAttributeSetIndexingTable::addKeyAttributes: Can't reset infilled attribute name. Currently using "
            "attribute VALUE");
}

// Limits given before the keys are only kept; the keys then use them.
TEST_F(InfillTableTest, PaddingLimitsBeforeTheKeys) {
  InfillAttributeSetIndexingTable table(set, PAD_COMMON_RANGE);
  table.applyPaddingLimits(10, 50, 5);
  EXPECT_EQ(Peer::padType(table), PAD_USER_LIMITS);
  EXPECT_EQ(padLimits(table), (std::vector<double>{10, 50, 5}));
  EXPECT_TRUE(set.reads.empty());
  table.addKeyAttributes(set.group(), set.value());
  EXPECT_EQ(padLimits(table), (std::vector<double>{10, 50, 5}));
  EXPECT_EQ(Peer::groupIndex(table)[1].second, (InfillInstancePairs{{4, 10}, {5, 14}}));
  EXPECT_EQ(storeInstances(table, 19), (List{1, 0, 2, 0, 0, 0, 3, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0, 0}));
}

// Limits given after the keys complete the grid again, without reading: the
// numbering is only the new one, and the primary key holds its group value
// at every position of the new grid.
TEST_F(InfillTableTest, PaddingLimitsAfterTheKeys) {
  InfillAttributeSetIndexingTable table(set, PAD_COMMON_RANGE);
  table.addKeyAttributes(set.group(), set.value());
  EXPECT_EQ(padLimits(table), (std::vector<double>{10, 40, 10}));
  EXPECT_EQ(storeInstances(table, 9), (List{1, 2, 0, 3, 4, 0, 5, 0, 0}));
  set.reads.clear();
  table.applyPaddingLimits(10, 50, 5);
  EXPECT_TRUE(set.reads.empty());
  EXPECT_EQ(padLimits(table), (std::vector<double>{10, 50, 5}));
  InfillGroupIndex const expected = {{{100.0, 9}, {{1, 1}, {2, 3}, {3, 7}}}, {{200.0, 9}, {{4, 10}, {5, 14}}}};
  EXPECT_EQ(Peer::groupIndex(table), expected);
  auto const* key = Peer::find<int, int>(table, "VALUE");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->myVirtualInstances.at(200), (InfillInstancePairs{{4, 10}, {5, 14}}));
  auto const* primary = Peer::find<int, int>(table, "GROUP");
  ASSERT_NE(primary, nullptr);
  Positions expected200(9, {200, 0});
  expected200[0].second = 4;
  expected200[4].second = 5;
  EXPECT_EQ(positionsOf(*primary, 200), expected200);
}

// Limits that the data refuse leave the previous limits, type and grid in
// force.
TEST_F(InfillTableTest, RefusedLimitsKeepTheGrid) {
  InfillAttributeSetIndexingTable table(set, PAD_COMMON_RANGE);
  table.addKeyAttributes(set.group(), set.value());
  InfillGroupIndex const before = Peer::groupIndex(table);
  auto const key = *Peer::find<int, int>(table, "VALUE");
  EXPECT_EQ(failure([&] { table.applyPaddingLimits(5, 40, 10); }),
            "GroupSizeInfillTemplate::templateInfillValues: User set limit 5.000000 is not on a 10.000000 boundary");
  EXPECT_EQ(padLimits(table), (std::vector<double>{10, 40, 10}));
  EXPECT_EQ(Peer::padType(table), PAD_COMMON_RANGE);
  EXPECT_EQ(Peer::groupIndex(table), before);
  EXPECT_EQ(positionsOf(*Peer::find<int, int>(table, "VALUE"), 200), positionsOf(key, 200));
  EXPECT_EQ(storeInstances(table, 9), (List{1, 2, 0, 3, 4, 0, 5, 0, 0}));
}

// When the grid changes, every other attribute is laid out afresh: nothing of
// the earlier lay-out stays at a position that the new grid pads. (Grid 10p,
// 20, 30, 40 becomes 20, 30, 40, 50p: the same size, moved.)
TEST_F(InfillTableTest, OtherAttributesLaidOutAfreshOnANewGrid) {
  RowTableSet moved(hINT32, hINT32, {{100, 20}, {100, 30}, {100, 40}});
  moved.addColumn("OTHER", hFLOAT64, {7, 8, 9});
  InfillAttributeSetIndexingTable table(moved, PAD_OWN_RANGE);
  table.applyPaddingLimits(10, 40, 10);
  table.addKeyAttributes(moved.group(), moved.value());
  Attribute other = describe("OTHER", hFLOAT64);
  table.getUnique(other, hUtlSort::SortOrder::NONE);
  EXPECT_EQ(attributeValues(other), (std::vector<double>{0, 7, 8, 9}));
  EXPECT_EQ(positionsOf(*Peer::find<int, double>(table, "OTHER"), 100),
            (Positions{{0, 0}, {7, 1}, {8, 2}, {9, 3}}));
  table.applyPaddingLimits(20, 50, 10);
  EXPECT_EQ(positionsOf(*Peer::find<int, double>(table, "OTHER"), 100),
            (Positions{{7, 1}, {8, 2}, {9, 3}, {0, 0}}));
  table.doReadRange(other, 1, 4);
  EXPECT_EQ(attributeValues(other), (std::vector<double>{7, 8, 9, 0}));
  EXPECT_EQ(positionsOf(*Peer::find<int, int>(table, "VALUE"), 100), (Positions{{20, 1}, {30, 2}, {40, 3}, {50, 0}}));
  EXPECT_EQ(positionsOf(*Peer::find<int, int>(table, "GROUP"), 100),
            (Positions{{100, 1}, {100, 2}, {100, 3}, {100, 0}}));
}

// Reads of one virtual instance, alternating attributes and types, answer as
// their templates do on the grid in force, also after new limits move the
// grid; the source is read once per template, and a missing attribute stays
// refused.
TEST_F(InfillTableTest, ReadsOfOneInstanceFollowTheGrid) {
  RowTableSet moved(hINT32, hINT32, {{100, 20}, {100, 30}, {100, 40}});
  moved.addColumn("OTHER", hFLOAT64, {7, 8, 9});
  InfillAttributeSetIndexingTable table(moved, PAD_OWN_RANGE);
  table.applyPaddingLimits(10, 40, 10);
  table.addKeyAttributes(moved.group(), moved.value());
  struct Column {
    char const* name;
    DataType type;
  };
  std::vector<Column> const columns = {{"OTHER", hFLOAT64}, {"OTHER", hFLOAT32}, {"VALUE", hINT32}, {"GROUP", hINT32}};
  // Each column's values at virtual instances 1 to 4, read instance by
  // instance, by range and by list in turn.
  auto byInstance = [&] {
    std::vector<std::vector<double>> out(columns.size());
    for (unsigned int v = 1; v <= 4; ++v) {
      for (std::size_t c = 0; c < columns.size(); ++c) {
        Attribute range = describe(columns[c].name, columns[c].type);
        table.doReadRange(range, v, v);
        Attribute list = describe(columns[c].name, columns[c].type);
        table.doReadList(list, {v});
        EXPECT_EQ(attributeValues(list), attributeValues(range)) << columns[c].name << " at " << v;
        out[c].push_back(attributeValues(range).at(0));
      }
    }
    return out;
  };
  typedef std::vector<std::vector<double>> Table;
  EXPECT_EQ(byInstance(), (Table{{0, 7, 8, 9}, {0, 7, 8, 9}, {10, 20, 30, 40}, {100, 100, 100, 100}}));
  table.applyPaddingLimits(20, 50, 10);
  EXPECT_EQ(byInstance(), (Table{{7, 8, 9, 0}, {7, 8, 9, 0}, {20, 30, 40, 50}, {100, 100, 100, 100}}));
  EXPECT_EQ(moved.readsOf("OTHER"), (std::vector<std::string>{"OTHER 1 3", "OTHER 1 3"}));
  Attribute missing = describe("NOPE", hFLOAT64);
  expectUtlExcept([&] { table.doReadRange(missing, 1, 1); }, "Attribute NOPE is not in the AttributeSet 'rows'.",
                  "InfillAttributeSetIndexingTable::doReadRange");
}

TEST_F(InfillTableTest, GroupsOnDifferentGridsRefusedUnderEveryPadType) {
  RowTableSet grids(hINT32, hINT32, {{1, 5}, {1, 15}, {2, 10}, {2, 20}});
  for (AttrPadType padType : {PAD_OWN_RANGE, PAD_COMMON_RANGE, PAD_USER_LIMITS}) {
    InfillAttributeSetIndexingTable table(grids, padType);
    EXPECT_EQ(failure([&] { table.addKeyAttributes(grids.group(), grids.value()); }),
              "GroupSizeInfillTemplate::findInclusiveRange: The minumum <5.000000> and maximum <20.000000> of the "
              "attribute's values are incompatable with the determined increment <10.000000>\n")
        << "pad type " << padType;
  }
}

TEST_F(InfillTableTest, Duplicates) {
  RowTableSet rising(hINT32, hINT32, {{7, 10}, {7, 20}, {7, 20}});
  InfillAttributeSetIndexingTable table(rising, PAD_OWN_RANGE);
  EXPECT_EQ(failure([&] { table.addKeyAttributes(rising.group(), rising.value()); }),
            "GroupSizeInfillTemplate::findInclusiveRange: Duplicate sub-set value found in group <7.000000>\n");
  RowTableSet falling(hINT32, hINT32, {{7, 20}, {7, 10}, {7, 10}});
  InfillAttributeSetIndexingTable fallingTable(falling, PAD_OWN_RANGE);
  fallingTable.addKeyAttributes(falling.group(), falling.value());
  EXPECT_EQ(storeInstances(fallingTable, 4), (List{1, 2, 3, 0}));
}

// A group of one position keeps it under pad type 0; with limits in force it
// is not on a grid of step 0.
TEST_F(InfillTableTest, OnePositionGroups) {
  RowTableSet single(hINT32, hINT32, {{1, 10}, {2, 15}});
  InfillAttributeSetIndexingTable own(single, PAD_OWN_RANGE);
  own.addKeyAttributes(single.group(), single.value());
  EXPECT_EQ(storeInstances(own, 3), (List{1, 2, 0}));
  EXPECT_EQ(padLimits(own), (std::vector<double>{0, 0, 0}));

  char const* boundary =
      "GroupSizeInfillTemplate::templateInfillValues: User set limit 10.000000 is not on a 0.000000 boundary";
  InfillAttributeSetIndexingTable common(single, PAD_COMMON_RANGE);
  EXPECT_EQ(failure([&] { common.addKeyAttributes(single.group(), single.value()); }), boundary);
  InfillAttributeSetIndexingTable user(single, PAD_OWN_RANGE);
  user.applyPaddingLimits(10, 20, 5);
  EXPECT_EQ(failure([&] { user.addKeyAttributes(single.group(), single.value()); }), boundary);
}

// The upper limit may lie a thousandth of a step above the grid, not below it.
TEST_F(InfillTableTest, OneSidedLimitTolerance) {
  RowTableSet doubles(hINT32, hFLOAT64, {{1, 0.5}, {1, 1.5}, {1, 2.5}});
  struct Case {
    double upper;
    bool ok;
  };
  for (Case const& c : std::vector<Case>{{100.5001, true}, {100.502, false}, {100.4999, false}}) {
    InfillAttributeSetIndexingTable table(doubles, PAD_OWN_RANGE);
    table.applyPaddingLimits(0.5, c.upper, 1);
    Raised const r = raisedBy([&] { table.addKeyAttributes(doubles.group(), doubles.value()); });
    EXPECT_EQ(r.raised, !c.ok) << c.upper << ": " << r.reason;
    if (c.ok) {
      EXPECT_EQ(Peer::groupIndex(table)[0].first.second, 101u);
    }
  }
}

TEST_F(InfillTableTest, NaNSecondaryValuesRefused) {
  RowTableSet withNaN(hINT64, hFLOAT32, {{1, 1.0}, {1, std::nan("")}, {2, 3.0}});
  InfillAttributeSetIndexingTable table(withNaN, PAD_COMMON_RANGE);
  EXPECT_EQ(failure([&] { table.addKeyAttributes(withNaN.group(), withNaN.value()); }),
            "GroupSizeInfillTemplate::findInclusiveRange: Sub-set value nan in group <1.000000> is not a finite "
            "number");
}

// A source without instances has an empty grid.
TEST_F(InfillTableTest, EmptySource) {
  RowTableSet empty(hFLOAT64, hFLOAT32, {});
  InfillAttributeSetIndexingTable table(empty, PAD_COMMON_RANGE);
  table.addKeyAttributes(empty.group(), empty.value());
  EXPECT_TRUE(Peer::groupIndex(table).empty());
  EXPECT_EQ(padLimits(table), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(storeInstances(table, 2), (List{0, 0}));
  EXPECT_TRUE(empty.reads.empty());
}

// --- translation of virtual instances ---------------------------------------

// Pad type 1 with a smallest secondary value of 0: the range is not in force,
// but the common step refines group 10's own: group 10 is 0, 10 (padded), 20
// and group 20 is 5, 15.
TEST_F(InfillTableTest, TranslateOverARealGrid) {
  RowTableSet rows(hINT32, hINT32, {{10, 0}, {10, 20}, {20, 5}, {20, 15}});
  InfillAttributeSetIndexingTable table(rows, PAD_COMMON_RANGE);
  table.addKeyAttributes(rows.group(), rows.value());
  InfillGroupIndex const expected = {{{10.0, 3}, {{1, 1}, {2, 3}}}, {{20.0, 2}, {{3, 4}, {4, 5}}}};
  EXPECT_EQ(Peer::groupIndex(table), expected);
  EXPECT_EQ(padLimits(table), (std::vector<double>{0, 20, 10}));

  List store = {9};
  PairList pairs = {{77, 77}};
  table.doTranslateInstList({5, 2, 1, 6, 0, 3, 5}, store, pairs);
  EXPECT_EQ(store, (List{4, 0, 1, 0, 0, 2, 4}));
  EXPECT_EQ(pairs, (PairList{{77, 77}, {4, 5}, {1, 1}, {2, 3}, {4, 5}}));
  // The primary key's template is laid onto groups of unequal size without
  // rotating the second.
  EXPECT_EQ(positionsOf(*Peer::find<int, int>(table, "GROUP"), 20), (Positions{{20, 3}, {20, 4}}));

  // All padded: the store list is 0 over the virtual list's length and no
  // pair is added.
  store.assign(5, 8);
  table.doTranslateInstList({2, 2}, store, pairs);
  EXPECT_EQ(store, (List{0, 0}));
  EXPECT_EQ(pairs.size(), 5u);
}

// --- the operations before the keys, and their type dispatch -----------------

TEST_F(InfillTableTest, OperationsBeforeTheKeys) {
  InfillAttributeSetIndexingTable table(set, PAD_COMMON_RANGE);
  char const* text = "Key attributes have to be added first before calling this method.";
  Attribute values = describe("VALUE", hINT32);
  Attribute wanted = scalars("GROUP", "", hINT32, {100});
  List list = {3};
  List sizes;
  expectUtlExcept([&] { table.locateByGroups(wanted, 1, 0, list); }, text,
                  "InfillAttributeSetIndexingTable::locateByGroups");
  expectUtlExcept([&] { table.getGroupsAndSizes(values, sizes, hUtlSort::SortOrder::NONE); }, text,
                  "InfillAttributeSetIndexingTable::getGroupsAndSizes");
  expectUtlExcept([&] { table.getUnique(values, hUtlSort::SortOrder::NONE); }, text,
                  "InfillAttributeSetIndexingTable::getUnique");
  expectUtlExcept([&] { table.doReadRange(values, 1, 2); }, text, "InfillAttributeSetIndexingTable::doReadRange");
  expectUtlExcept([&] { table.doReadList(values, {1}); }, text, "InfillAttributeSetIndexingTable::doReadList");
  // The range check of locateByGroups comes first.
  expectUtlExcept([&] { table.locateByGroups(wanted, 0, 0, list); }, "first instance must be >0, yours was 0",
                  "AttributeSetIndexingTable::myCheckFirstLast()");
  EXPECT_EQ(list, (List{3}));
  EXPECT_TRUE(set.reads.empty());
  EXPECT_EQ(padLimits(table), (std::vector<double>{0, 0, 0}));
  List store;
  PairList pairs;
  table.doTranslateInstList({1, 2}, store, pairs);
  EXPECT_EQ(store, (List{0, 0}));
  EXPECT_TRUE(pairs.empty());
  EXPECT_EQ(Peer::nMaps(table), 0);
}

TEST_F(InfillTableTest, UnsupportedKeyTypes) {
  set.addColumn("SHORT", hINT16, {1, 2, 3, 4, 5});
  InfillAttributeSetIndexingTable table(set, PAD_OWN_RANGE);
  expectUtlExcept([&] { table.addKeyAttributes(set.getAttribute(hUCString("SHORT")), set.value()); },
                  "Can't handle data type hINT16 of primary Attribute",
                  "InfillAttributeSetIndexingTable::myAddAttribute");
  // The failed keys stay named; every operation that needs the grid refuses.
  expectUtlExcept([&] { table.addKeyAttributes(set.group(), set.value()); },
                  "Can't reset infilled attribute name. Currently using attribute VALUE",
                  "InfillAttributeSetIndexingTable::addKeyAttributes");
  Attribute values = describe("VALUE", hINT32);
  expectUtlExcept([&] { table.doReadRange(values, 1, 1); },
                  "Key attributes have to be added first before calling this method.",
                  "InfillAttributeSetIndexingTable::doReadRange");

  InfillAttributeSetIndexingTable secondary(set, PAD_OWN_RANGE);
  expectUtlExcept([&] { secondary.addKeyAttributes(set.group(), set.getAttribute(hUCString("SHORT"))); },
                  "Can't handle data type hINT16 of primary Attribute",
                  "AttributeSetIndexingTable::addKeyAttributes");
  EXPECT_TRUE(set.reads.empty());
}

// After failed keys, new limits build the grid. (The common range 10 to 30
// at 10 does not hold group 2's 15 and 25; 5 to 35 at 5 does.)
TEST_F(InfillTableTest, LimitsAfterFailedKeysBuildTheGrid) {
  RowTableSet rows(hINT32, hINT32, {{1, 10}, {1, 30}, {2, 15}, {2, 25}});
  InfillAttributeSetIndexingTable table(rows, PAD_COMMON_RANGE);
  expectUtlExcept([&] { table.addKeyAttributes(rows.group(), rows.value()); },
                  "User set limit 10.000000 is not on a 10.000000 boundary",
                  "GroupSizeInfillTemplate::templateInfillValues");
  EXPECT_EQ(padLimits(table), (std::vector<double>{0, 0, 0}));
  table.applyPaddingLimits(5, 35, 5);
  EXPECT_EQ(storeInstances(table, 15), (List{0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 4, 0, 0, 0}));
  Attribute values = describe("VALUE", hINT32);
  table.doReadList(values, {1, 2, 14});
  EXPECT_EQ(attributeValues(values), (std::vector<double>{5, 10, 35}));
}

// The grid is measured before it is made: one beyond the bound (a system
// property; by default a quarter of the physical memory) is refused, naming
// the group where it passes the bound and that group's run, and the table
// keeps the grid it had.
class InfillBoundTest : public QuietTest {
 protected:
  InfillBoundTest() {
    char const* value = std::getenv(variable);
    if (value != nullptr) myKept = value;
    unsetenv(variable);
  }
  ~InfillBoundTest() override {
    if (myKept.empty())
      unsetenv(variable);
    else
      setenv(variable, myKept.c_str(), 1);
  }
  static std::string refusal(char const* group, char const* run, unsigned long long positions,
                             unsigned long long megabytes) {
    return "The infilled grid of VALUE would hold " + std::to_string(positions) + " positions or more by group <" +
           group + ">, whose values run from " + run + ": more than the " + std::to_string(megabytes) +
           " megabytes it may take (40 bytes a position; system property MAXGRIDMEGABYTES of "
           "INFILLATTRIBUTESETINDEXINGTABLE).";
  }

  static constexpr char const* variable = "SP_INFILLATTRIBUTESETINDEXINGTABLE_MAXGRIDMEGABYTES";
  std::string myKept;
};

// One line whose values 0, 1 and 2e9 would pad to 2e9 + 1 positions (80 GB).
TEST_F(InfillBoundTest, AGridBeyondTheBoundIsRefusedBeforeItIsMade) {
  RowTableSet rows(hINT32, hINT32, {{1, 0}, {1, 1}, {1, 2e9}});
  setenv(variable, "3072", 1);
  InfillAttributeSetIndexingTable table(rows, PAD_OWN_RANGE);
  expectUtlExcept([&] { table.addKeyAttributes(rows.group(), rows.value()); },
                  refusal("1.000000", "0.000000 to 2000000000.000000 by 1.000000", 2000000001ULL, 3072),
                  "InfillAttributeSetIndexingTable::myBuildInfillGroup");
  Attribute values = describe("VALUE", hINT32);
  expectUtlExcept([&] { table.doReadRange(values, 1, 1); },
                  "Key attributes have to be added first before calling this method.",
                  "InfillAttributeSetIndexingTable::doReadRange");
}

// Under the default bound: 300 lines each padding to 2e9 + 1 positions pass
// a quarter of any machine's memory.
TEST_F(InfillBoundTest, TheDefaultBoundIsAQuarterOfThePhysicalMemory) {
  unsigned long long const quarter = static_cast<unsigned long long>(sysconf(_SC_PHYS_PAGES)) *
                                     static_cast<unsigned long long>(sysconf(_SC_PAGE_SIZE)) / 4;
  EXPECT_EQ(infillGridBoundBytes(), quarter);
  std::vector<InfillRow> lines;
  for (int line = 1; line <= 300; ++line) {
    lines.push_back({double(line), -1e9});
    lines.push_back({double(line), -1e9 + 1});
    lines.push_back({double(line), 1e9});
  }
  RowTableSet rows(hINT32, hINT32, lines);
  InfillAttributeSetIndexingTable table(rows, PAD_OWN_RANGE);
  Raised const raised = raisedBy([&] { table.addKeyAttributes(rows.group(), rows.value()); });
  EXPECT_EQ(raised.method, "InfillAttributeSetIndexingTable::myBuildInfillGroup");
  unsigned long long const lineSize = 2000000001ULL;
  unsigned long long const linesWithin = quarter / 40 / lineSize;
  EXPECT_EQ(raised.reason, refusal((std::to_string(linesWithin + 1) + ".000000").c_str(),
                                   "-1000000000.000000 to 1000000000.000000 by 1.000000", (linesWithin + 1) * lineSize,
                                   quarter >> 20));
}

// Limits that would make the grid too large leave the grid as it was.
TEST_F(InfillBoundTest, LimitsBeyondTheBoundKeepTheGrid) {
  setenv(variable, "1", 1);
  RowTableSet rows(hINT32, hINT32, twoGroups);
  InfillAttributeSetIndexingTable table(rows, PAD_OWN_RANGE);
  table.addKeyAttributes(rows.group(), rows.value());
  EXPECT_EQ(storeInstances(table, 6), (List{1, 2, 0, 3, 4, 5}));
  expectUtlExcept([&] { table.applyPaddingLimits(10, 100010, 1); },
                  refusal("100.000000", "10.000000 to 100010.000000 by 1.000000", 100001, 1),
                  "InfillAttributeSetIndexingTable::myBuildInfillGroup");
  EXPECT_EQ(padLimits(table), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(storeInstances(table, 6), (List{1, 2, 0, 3, 4, 5}));
}

TEST_F(InfillBoundTest, ABoundThatIsNoWholeNumberOfMegabytesIsRefused) {
  RowTableSet rows(hINT32, hINT32, twoGroups);
  for (char const* value : {"abc", "0", "-5", "12x", " 7", "", "99999999999999999999"}) {
    setenv(variable, value, 1);
    InfillAttributeSetIndexingTable table(rows, PAD_OWN_RANGE);
    expectUtlExcept([&] { table.addKeyAttributes(rows.group(), rows.value()); },
                    std::string("The system property MAXGRIDMEGABYTES of INFILLATTRIBUTESETINDEXINGTABLE must be a "
                                "whole number of megabytes above 0, not '") +
                        value + "'.",
                    "InfillAttributeSetIndexingTable::myBuildInfillGroup");
  }
}

class InfillDispatchTest : public QuietTest {
 protected:
  RowTableSet set{hFLOAT64, hINT32, twoGroups};
  void SetUp() override { set.addColumn("SHORT", hINT16, {1, 2, 3, 4, 5}); }
};

TEST_F(InfillDispatchTest, LocateByGroups) {
  InfillAttributeSetIndexingTable table(set, PAD_OWN_RANGE);
  table.addKeyAttributes(set.group(), set.value());
  char const* origin = "InfillAttributeSetIndexingTable::locateByGroups";
  List list = {42};
  struct Case {
    DataType type;
    char const* failure;
  };
  std::vector<Case> const cases = {
      {hINT64, "Add code hINT64"},
      {hFLOAT32, "Add code hFLOAT32"},
      {hFLOAT64, "Add code hFLOAT64"},
      {hINT16, "Can't handle this Attribute data type hINT16"},
  };
  for (Case const& c : cases)
    expectUtlExcept([&] { table.locateByGroups(scalars("GROUP", "", c.type, {100}), 1, 0, list); }, c.failure,
                    origin);
  EXPECT_EQ(list, (List{42}));
  // A double primary key with an int32 wanted attribute is served.
  table.locateByGroups(scalars("GROUP", "", hINT32, {200, 100}), 1, 0, list);
  EXPECT_EQ(list, (List{4, 5, 1, 2, 0, 3}));
  auto const* wanted = Peer::find<double, int>(table, "GROUP");
  ASSERT_NE(wanted, nullptr);
  EXPECT_EQ(positionsOf(*wanted, 100.0), (Positions{{100, 1}, {100, 2}, {0, 0}, {100, 3}}));

  // An int64 or float32 primary key is refused: the list stays as it was.
  for (DataType primary : {hINT64, hFLOAT32}) {
    RowTableSet other(primary, hINT32, twoGroups);
    InfillAttributeSetIndexingTable otherTable(other, PAD_OWN_RANGE);
    otherTable.addKeyAttributes(other.group(), other.value());
    expectUtlExcept([&] { otherTable.locateByGroups(scalars("GROUP", "", hINT32, {100}), 1, 1, list); },
                    "Can't handle data type " + testText(hUtl::dataTypeName(primary)) + " of primary Attribute",
                    origin);
    EXPECT_EQ(list, (List{4, 5, 1, 2, 0, 3}));
  }
  // An int32 primary key serves every wanted type, each read in its own type.
  RowTableSet ints(hINT32, hINT32, twoGroups);
  ints.addColumn("SHORT", hINT16, {1, 2, 3, 4, 5});
  InfillAttributeSetIndexingTable intTable(ints, PAD_OWN_RANGE);
  intTable.addKeyAttributes(ints.group(), ints.value());
  expectUtlExcept([&] { intTable.locateByGroups(scalars("SHORT", "", hINT16, {1}), 1, 0, list); },
                  "Can't handle this Attribute data type hINT16", origin);
  for (DataType type : {hINT32, hINT64, hFLOAT32, hFLOAT64}) {
    intTable.locateByGroups(scalars("GROUP", "", type, {300, 200, 100}), 1, 0, list);
    EXPECT_EQ(list, (List{4, 5, 1, 2, 0, 3})) << hUtl::dataTypeName(type).c_str();
  }
  // A wanted value that no int32 holds exactly is no group (its low 32 bits,
  // or its truncation, would be).
  for (auto const& wanted : {scalars("GROUP", "", hINT64, {4294967396.0}), scalars("GROUP", "", hFLOAT32, {100.5}),
                             scalars("GROUP", "", hFLOAT64, {100.5})}) {
    intTable.locateByGroups(wanted, 1, 0, list);
    EXPECT_TRUE(list.empty()) << hUtl::dataTypeName(wanted.getDataType()).c_str();
  }
}

TEST_F(InfillDispatchTest, QueriesAndReads) {
  InfillAttributeSetIndexingTable table(set, PAD_OWN_RANGE);
  table.addKeyAttributes(set.group(), set.value());
  Attribute shorts = describe("SHORT", hINT16);
  List sizes;
  expectUtlExcept([&] { table.getGroupsAndSizes(shorts, sizes, hUtlSort::SortOrder::NONE); },
                  "Can't handle data type hINT16 of Attribute", "AttributeSetIndexingTable::getGroupsAndSizes");
  expectUtlExcept([&] { table.getUnique(shorts, hUtlSort::SortOrder::NONE); },
                  "Can't handle the attribute's data type hINT16 ", "AttributeSetIndexingTable::getUniquw");
  expectUtlExcept([&] { table.doReadRange(shorts, 1, 2); }, "Can't handle the attribute's data type hINT16 ",
                  "memberName");
  expectUtlExcept([&] { table.doReadList(shorts, {1, 2}); }, "Can't handle the attribute's data type hINT16 ",
                  "memberName");
  Attribute values = describe("VALUE", hFLOAT32);
  expectUtlExcept([&] { table.doReadRange(values, 3, 2); },
                  "Requested last instance <2> is less than request first instance <3>",
                  "InfillAttributeSetIndexingTable::doReadRange");
  Attribute missing = describe("NOPE", hINT32);
  expectUtlExcept([&] { table.getUnique(missing, hUtlSort::SortOrder::NONE); },
                  "Attribute NOPE is not in the AttributeSet 'rows'.", "InfillAttributeSetIndexingTable::getUnique");
  expectUtlExcept([&] { table.doReadList(missing, {1}); }, "Attribute NOPE is not in the AttributeSet 'rows'.",
                  "InfillAttributeSetIndexingTable::doReadList");

  // The caller's attribute must describe one value an instance.
  Attribute pairs("VALUE", "", hINT32, 2, 0.0, 0.0);
  for (auto const& call : std::vector<std::function<void()>>{
           [&] { table.getGroupsAndSizes(pairs, sizes, hUtlSort::SortOrder::NONE); },
           [&] { table.getUnique(pairs, hUtlSort::SortOrder::NONE); }, [&] { table.doReadRange(pairs, 1, 1); },
           [&] { table.doReadList(pairs, {1}); }})
    EXPECT_EQ(raisedBy(call).reason, "Attribute VALUE has lenght 2: must be 1.");
  EXPECT_EQ(pairs.getNInstances(), 0u);

  // Each reaches the queries over the grid with its attribute laid out, and
  // reads it in its own type: the secondary key read as float32 is another
  // attribute, 0 where the grid pads.
  table.doReadRange(values, 2, 3);
  EXPECT_EQ(attributeValues(values), (std::vector<double>{20, 0}));
  auto const* asFloat = Peer::find<double, float>(table, "VALUE");
  ASSERT_NE(asFloat, nullptr);
  EXPECT_EQ(positionsOf(*asFloat, 100.0), (Positions{{10, 1}, {20, 2}, {0, 0}, {40, 3}}));
  EXPECT_EQ(asFloat->myPadded, 0);
}

}  // namespace
