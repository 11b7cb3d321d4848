#include "decorators/InfillStoreDecorator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/InMemoryStore.h"
#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/RecordingStore.h"
#include "model/KeyList.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<std::string> Calls;
typedef std::vector<double> Values;
typedef std::vector<unsigned int> List;
typedef std::vector<std::pair<double, double>> Rows;

hUtlSort::SortOrder::SortOrderType const up = hUtlSort::SortOrder::ASCENDING;
hUtlSort::SortOrder::SortOrderType const down = hUtlSort::SortOrder::DESCENDING;

// A store keyed by LINE (the groups) and CDP, one instance per row (LINE,
// CDP), with OFFSET (float32) 100 x the instance number and SAMPLES, three
// float32 values an instance: 10 x the instance number plus 1, 2 and 3.
InMemoryStoreBuilder twoKeys(Rows const& rows, DataType lineType = hINT32, DataType cdpType = hINT32) {
  Values lines, cdps, offsets, samples;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    double const instance = static_cast<double>(i + 1);
    lines.push_back(rows[i].first);
    cdps.push_back(rows[i].second);
    offsets.push_back(100 * instance);
    for (int k = 1; k <= 3; ++k) samples.push_back(10 * instance + k);
  }
  InMemoryStoreBuilder builder("lines");
  builder.key("LINE", lineType, lines).key("CDP", cdpType, cdps).attribute("OFFSET", hFLOAT32, offsets);
  builder.samples("SAMPLES", hFLOAT32, 3, 0.0, 0.0, samples);
  if (rows.empty()) builder.instances(0);
  return builder;
}

class InfillStoreDecoratorTest : public QuietTest {
 protected:
  void over(InMemoryStoreBuilder const& builder, bool padCommonRange = false) {
    recording = new RecordingStore;
    recording->answeredBy(builder.build());
    infill.reset(new InfillStoreDecorator(hHandle<Store>(recording), padCommonRange));
  }

  Values range(char const* name, unsigned int first, unsigned int last) {
    Attribute values = infill->getAttribute(hUCString(name));
    infill->read(values, first, last);
    return attributeValues(values);
  }
  Values listed(char const* name, List const& instances) {
    Attribute values = infill->getAttribute(hUCString(name));
    infill->read(values, instances);
    return attributeValues(values);
  }
  // The values of the store itself.
  Values stored(char const* name, unsigned int first, unsigned int last) {
    Attribute values = recording->answering()->getAttribute(hUCString(name));
    recording->answering()->read(values, first, last);
    return attributeValues(values);
  }
  std::vector<double> padLimits() const {
    double lower = -1, upper = -1, increment = -1;
    infill->getAttributePadLimits(lower, upper, increment);
    return {lower, upper, increment};
  }
  std::pair<Values, List> groupsAndSizes(hUtlSort::SortOrder::SortOrderType order = up) {
    Attribute groups = infill->getAttribute(hUCString("LINE"));
    List sizes;
    infill->getGroupsAndSizes(groups, sizes, order);
    return {attributeValues(groups), sizes};
  }

  RecordingStore* recording = nullptr;
  std::unique_ptr<InfillStoreDecorator> infill;
};

// The samples of virtual instances that stand for the store instances given
// (0 for a padded one).
Values samplesOf(List const& storeInstances) {
  Values out;
  for (unsigned int s : storeInstances)
    for (int k = 1; k <= 3; ++k) out.push_back(s == 0 ? 0 : 10.0 * s + k);
  return out;
}

// Key tuples (LINE, CDP), one per entry of the two lists.
KeyList keyTuples(Values const& lines, Values const& cdps) {
  KeyList keys;
  keys.addKey(Attribute("LINE", "", hINT32, 1, 0.0, 0.0));
  keys.addKey(Attribute("CDP", "", hINT32, 1, 0.0, 0.0));
  keys.beginKey()->copyData(scalars("LINE", "", hINT32, lines));
  (keys.beginKey() + 1)->copyData(scalars("CDP", "", hINT32, cdps));
  return keys;
}

// --- the grid -------------------------------------------------------------------

// Groups that fill their grids already (CDP 1, 2, 3 in every line): the view
// is the store.
TEST_F(InfillStoreDecoratorTest, FullGroupsReadLikeTheStore) {
  over(twoKeys({{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}));
  EXPECT_EQ(infill->getNInstances(), 6u);
  for (char const* name : {"LINE", "CDP", "OFFSET", "SAMPLES"}) {
    EXPECT_EQ(range(name, 1, 6), stored(name, 1, 6)) << name;
    EXPECT_EQ(range(name, 2, 4), stored(name, 2, 4)) << name;
  }
  EXPECT_EQ(listed("OFFSET", {6, 1, 3}), (Values{600, 100, 300}));
  EXPECT_EQ(listed("SAMPLES", {6, 1}), samplesOf({6, 1}));
  EXPECT_EQ(padLimits(), (std::vector<double>{0, 0, 0}));
}

// A line whose CDPs are 10, 20 and 40 has the grid 10, 20, 30, 40; the third
// position is padded: the group value, the grid value, 0 and zero samples.
TEST_F(InfillStoreDecoratorTest, PaddedPosition) {
  Values trace(3000);
  for (std::size_t i = 0; i < trace.size(); ++i) trace[i] = 1 + static_cast<double>(i % 1000);
  InMemoryStoreBuilder builder = twoKeys({{7, 10}, {7, 20}, {7, 40}});
  builder.samples("TRACE", hFLOAT32, 1000, 4.0, 0.0, trace);
  over(builder);
  EXPECT_EQ(infill->getNInstances(), 4u);
  EXPECT_EQ(range("LINE", 1, 4), (Values{7, 7, 7, 7}));
  EXPECT_EQ(range("CDP", 1, 4), (Values{10, 20, 30, 40}));
  EXPECT_EQ(range("OFFSET", 1, 4), (Values{100, 200, 0, 300}));
  EXPECT_EQ(range("SAMPLES", 1, 4), samplesOf({1, 2, 0, 3}));
  Values const padded = range("TRACE", 3, 3);
  EXPECT_EQ(padded, Values(1000, 0.0));
  Values const real = range("TRACE", 4, 4);
  EXPECT_EQ(real, Values(trace.begin() + 2000, trace.end()));
  EXPECT_EQ(listed("CDP", {3}), (Values{30}));
  EXPECT_EQ(listed("LINE", {3}), (Values{7}));
}

// Each group at its own step: virtual instances 1 to 4 and 5 to 8.
TEST_F(InfillStoreDecoratorTest, GroupsWithTheirOwnSteps) {
  over(twoKeys({{1, 10}, {1, 20}, {1, 40}, {2, 5}, {2, 10}, {2, 20}}));
  EXPECT_EQ(infill->getNInstances(), 8u);
  EXPECT_EQ(range("CDP", 1, 8), (Values{10, 20, 30, 40, 5, 10, 15, 20}));
  EXPECT_EQ(range("OFFSET", 1, 8), (Values{100, 200, 0, 300, 400, 500, 0, 600}));
  EXPECT_EQ(groupsAndSizes(), (std::pair<Values, List>{{1, 2}, {4, 4}}));
  EXPECT_EQ(groupsAndSizes(down), (std::pair<Values, List>{{2, 1}, {4, 4}}));
}

// The common range and step: 10 to 60 at 10 for both lines.
TEST_F(InfillStoreDecoratorTest, CommonRange) {
  over(twoKeys({{1, 10}, {1, 20}, {1, 40}, {2, 20}, {2, 30}, {2, 60}}), true);
  EXPECT_EQ(padLimits(), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(infill->getNInstances(), 12u);
  EXPECT_EQ(padLimits(), (std::vector<double>{10, 60, 10}));
  EXPECT_EQ(range("CDP", 1, 12), (Values{10, 20, 30, 40, 50, 60, 10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(range("OFFSET", 1, 12), (Values{100, 200, 0, 300, 0, 0, 0, 400, 500, 0, 0, 600}));
  Attribute cdps = infill->getAttribute(hUCString("CDP"));
  infill->getUnique(cdps, down);
  EXPECT_EQ(attributeValues(cdps), (Values{60, 50, 40, 30, 20, 10}));
  Attribute offsets = infill->getAttribute(hUCString("OFFSET"));
  infill->getUnique(offsets, up);
  EXPECT_EQ(attributeValues(offsets), (Values{0, 100, 200, 300, 400, 500, 600}));
}

// A smallest CDP of 0: the common range is not applied; line 1 keeps its own
// range at the common step 5, which divides its own 10; line 2 at its own 5.
TEST_F(InfillStoreDecoratorTest, CommonRangeFromZero) {
  over(twoKeys({{1, 0}, {1, 10}, {2, 5}, {2, 10}, {2, 15}}), true);
  EXPECT_EQ(range("CDP", 1, infill->getNInstances()), (Values{0, 5, 10, 5, 10, 15}));
  EXPECT_EQ(padLimits(), (std::vector<double>{0, 15, 5}));
}

// Lines in ascending order whatever the store's; a line whose CDPs fall in
// store order is numbered from its largest CDP down.
TEST_F(InfillStoreDecoratorTest, GroupOrderAndFallingGroups) {
  over(twoKeys({{9, 40}, {9, 20}, {9, 10}, {3, 1}, {3, 2}, {3, 4}}));
  EXPECT_EQ(range("LINE", 1, 8), (Values{3, 3, 3, 3, 9, 9, 9, 9}));
  EXPECT_EQ(range("CDP", 1, 8), (Values{1, 2, 3, 4, 40, 30, 20, 10}));
  EXPECT_EQ(range("OFFSET", 1, 8), (Values{400, 500, 0, 600, 100, 0, 200, 300}));
  EXPECT_EQ(listed("SAMPLES", {6, 5}), samplesOf({0, 1}));
}

// User limits 100 to 200 at 5 over lines on multiples of 10: 21 positions
// each, whether set before the first use or after it.
TEST_F(InfillStoreDecoratorTest, PaddingLimits) {
  InMemoryStoreBuilder const builder = twoKeys({{1, 100}, {1, 110}, {1, 200}, {2, 150}, {2, 160}});
  Values cdps;
  for (int v = 100; v <= 200; v += 5) cdps.push_back(v);
  Values expected = cdps;
  expected.insert(expected.end(), cdps.begin(), cdps.end());

  over(builder);
  infill->applyPaddingLimits(100, 200, 5);
  EXPECT_EQ(padLimits(), (std::vector<double>{100, 200, 5}));
  EXPECT_EQ(infill->getNInstances(), 42u);
  EXPECT_EQ(range("CDP", 1, 42), expected);
  EXPECT_EQ(listed("OFFSET", {3, 41, 22, 32, 34}), (Values{200, 0, 0, 400, 500}));

  over(builder);
  EXPECT_EQ(infill->getNInstances(), 13u);
  EXPECT_EQ(range("OFFSET", 1, 13), (Values{100, 200, 0, 0, 0, 0, 0, 0, 0, 0, 300, 400, 500}));
  infill->applyPaddingLimits(100, 200, 5);
  EXPECT_EQ(infill->getNInstances(), 42u);
  EXPECT_EQ(range("CDP", 1, 42), expected);
  EXPECT_EQ(listed("OFFSET", {3, 41, 22, 32, 34}), (Values{200, 0, 0, 400, 500}));
  EXPECT_EQ(listed("SAMPLES", {34, 33}), samplesOf({5, 0}));
}

// New pad limits change the view: the values the index had found before are
// found again from the new view.
TEST_F(InfillStoreDecoratorTest, PaddingLimitsReachTheIndexedQueries) {
  over(twoKeys({{1, 100}, {1, 110}, {1, 200}, {2, 150}, {2, 160}}));
  Attribute cdps = infill->getAttribute(hUCString("CDP"));
  Attribute const line2 = scalars("LINE", "", hINT32, {2});
  infill->getUnique(cdps, up);
  EXPECT_EQ(cdps.getNInstances(), 11u);
  infill->read(cdps, line2, 1, 0);
  EXPECT_EQ(attributeValues(cdps), (Values{150, 160}));
  infill->applyPaddingLimits(100, 200, 5);
  Values every;
  for (int v = 100; v <= 200; v += 5) every.push_back(v);
  infill->getUnique(cdps, up);
  EXPECT_EQ(attributeValues(cdps), every);
  infill->read(cdps, line2, 1, 0);
  EXPECT_EQ(attributeValues(cdps), every);
}

TEST_F(InfillStoreDecoratorTest, ListsNamingAnInstanceTwice) {
  over(twoKeys({{1, 10}, {1, 20}, {1, 40}}));
  EXPECT_EQ(listed("OFFSET", {4, 4, 1}), (Values{300, 300, 100}));
  recording->take();
  EXPECT_EQ(listed("SAMPLES", {4, 3, 4}), samplesOf({3, 0, 3}));
  EXPECT_EQ(recording->takeReads(), (Calls{"read(list) SAMPLES [3,3]"}));
}

// For an attribute of another length than 1 a number that is no virtual
// instance reads as zero bytes; for one of length 1 it is refused.
TEST_F(InfillStoreDecoratorTest, NumbersThatAreNoVirtualInstance) {
  over(twoKeys({{1, 10}, {1, 20}, {1, 40}}));
  EXPECT_EQ(listed("SAMPLES", {0, 1, 5}), samplesOf({0, 1, 0}));
  Attribute offsets = infill->getAttribute(hUCString("OFFSET"));
  expectUtlExcept([&] { infill->read(offsets, List{1, 5}); },
                  "Virtual instance <5> is outside the grid of <4> virtual instances",
                  "InfillAttributeSetIndexingTable::doReadList");
  // Ranges: the first must be on the grid, for every attribute; the places
  // beyond the last virtual instance read as zeros.
  EXPECT_EQ(range("OFFSET", 2, 6), (Values{200, 0, 300, 0, 0}));
  EXPECT_EQ(range("SAMPLES", 2, 6), samplesOf({2, 0, 3, 0, 0}));
  struct Case {
    char const* name;
    unsigned int first, last;
    std::string failure;
  };
  std::vector<Case> const cases = {
      {"OFFSET", 0, 2,
       "InfillAttributeSetIndexingTable::doReadRange: Virtual instance <0> is outside the grid of <4> virtual "
       "instances"},
      {"OFFSET", 5, 6,
       "InfillAttributeSetIndexingTable::doReadRange: Virtual instance <5> is outside the grid of <4> virtual "
       "instances"},
      {"SAMPLES", 0, 2,
       "InfillStoreDecorator::doReadRange: Virtual instance <0> is outside the grid of <4> virtual instances"},
      {"SAMPLES", 5, 6,
       "InfillStoreDecorator::doReadRange: Virtual instance <5> is outside the grid of <4> virtual instances"},
      {"SAMPLES", 3, 2,
       "InfillStoreDecorator::doReadRange: First instance value <3>is greater than last instance value <2>"},
      {"OFFSET", 3, 2,
       "InfillAttributeSetIndexingTable::doReadRange: Requested last instance <2> is less than request first "
       "instance <3>"},
  };
  for (Case const& c : cases) {
    Attribute values = infill->getAttribute(hUCString(c.name));
    EXPECT_EQ(failure([&] { infill->read(values, c.first, c.last); }), c.failure);
    EXPECT_EQ(values.getNInstances(), 0u);
  }
}

// A range padded throughout asks the store for nothing; an empty list gives
// no instance.
TEST_F(InfillStoreDecoratorTest, ReadsThatNeedNoStoreInstance) {
  over(twoKeys({{1, 10}, {1, 20}, {1, 50}, {2, 10}, {2, 20}}));
  EXPECT_EQ(infill->getNInstances(), 7u);
  recording->take();
  EXPECT_EQ(range("SAMPLES", 3, 4), samplesOf({0, 0}));
  EXPECT_EQ(listed("SAMPLES", {}), Values{});
  Attribute samples = infill->getAttribute(hUCString("SAMPLES"));
  infill->read(samples, List{});
  EXPECT_EQ(samples.getNInstances(), 0u);
  EXPECT_TRUE(recording->takeReads().empty());
  EXPECT_EQ(range("SAMPLES", 5, 7), samplesOf({3, 4, 5}));
  EXPECT_EQ(recording->takeReads(), (Calls{"read(list) SAMPLES [3,4,5]"}));
}

// Only numbers of a fixed length are copied as whole instances.
TEST_F(InfillStoreDecoratorTest, AttributesThatCannotBeCopied) {
  InMemoryStoreBuilder builder = twoKeys({{1, 1}, {1, 2}});
  Attribute ragged("RAGGED", "", hFLOAT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  int lengths[] = {1, 2};
  ragged.copyData(2, std::vector<float>{1, 2, 3}.data(), lengths);
  builder.attribute(ragged);
  over(builder);
  Attribute values = infill->getAttribute(hUCString("RAGGED"));
  EXPECT_EQ(failure([&] { infill->read(values, 1, 2); }),
            "InfillStoreDecorator::doReadRange: Attribute RAGGED of type hFLOAT32 and variable length can't be read "
            "through the infilled view");
  Attribute texts("NAMES", "", hSTRING, 2, 0.0, 0.0);
  EXPECT_EQ(failure([&] { infill->read(texts, List{1}); }),
            "InfillStoreDecorator::doReadList: Attribute NAMES of type hSTRING and length 2 can't be read through "
            "the infilled view");
}

// Reads by keys and by groups come through the base over the infilled view.
TEST_F(InfillStoreDecoratorTest, ReadsByKeysAndGroups) {
  over(twoKeys({{1, 10}, {1, 20}, {1, 40}, {2, 10}, {2, 20}}));
  KeyList keys = keyTuples({2, 1, 1}, {20, 30, 40});
  Attribute offsets = infill->getAttribute(hUCString("OFFSET"));
  infill->read(offsets, keys);
  // (1, 30) is padded: a virtual instance whose offset is 0.
  EXPECT_EQ(attributeValues(offsets), (Values{500, 0, 300}));
  Attribute samples = infill->getAttribute(hUCString("SAMPLES"));
  infill->read(samples, keys);
  EXPECT_EQ(attributeValues(samples), samplesOf({5, 0, 3}));
  // A key tuple that no virtual instance holds is no instance.
  KeyList const missing = keyTuples({3}, {10});
  EXPECT_EQ(failure([&] { infill->read(offsets, missing); }),
            "InfillAttributeSetIndexingTable::doReadList: Virtual instance <0> is outside the grid of <6> virtual "
            "instances");
  Attribute lines = scalars("LINE", "", hINT32, {2, 1});
  Attribute cdps = infill->getAttribute(hUCString("CDP"));
  infill->read(cdps, lines, 1, 0);
  EXPECT_EQ(attributeValues(cdps), (Values{10, 20, 10, 20, 30, 40}));
}

// --- the store's conditions -----------------------------------------------------

TEST_F(InfillStoreDecoratorTest, OneKeyRefusedByEveryOperationThatNeedsTheGrid) {
  InMemoryStoreBuilder builder("single");
  builder.key("LINE", hINT32, {1, 1}).attribute("CDP", hINT32, {1, 2});
  over(builder);
  char const* text = "Store must have at least two keys";
  Attribute values = infill->getAttribute(hUCString("CDP"));
  List sizes;
  expectUtlExcept([&] { infill->getNInstances(); }, text, "InfillStoreDecorator::getNInstances()");
  expectUtlExcept([&] { infill->getUnique(values, up); }, text, "InfillStoreDecorator::getUnique");
  expectUtlExcept([&] { infill->getGroupsAndSizes(values, sizes, up); }, text,
                  "InfillStoreDecorator::getGroupsAndSizes");
  expectUtlExcept([&] { infill->read(values, 1, 1); }, text, "InfillStoreDecorator::doReadRange");
  expectUtlExcept([&] { infill->read(values, List{1}); }, text, "InfillStoreDecorator::doReadList");
  // What the store answers itself is unaffected.
  EXPECT_EQ(testText(infill->getName()), "single");
  EXPECT_EQ(infill->getKeyList().getNKeys(), 1u);
  EXPECT_EQ(elementNames(infill->getAttributeList()), (std::vector<std::string>{"LINE", "CDP"}));
  EXPECT_TRUE(infill->hasAttribute(hUCString("CDP")));
}

TEST_F(InfillStoreDecoratorTest, ThreeKeysUseTheFirstTwo) {
  InMemoryStoreBuilder builder("three");
  builder.key("LINE", hINT32, {1, 1, 1, 2, 2})
      .key("CDP", hINT32, {10, 20, 40, 10, 20})
      .key("SHOT", hINT32, {5, 4, 3, 2, 1})
      .attribute("OFFSET", hFLOAT32, {1, 2, 3, 4, 5});
  over(builder);
  EXPECT_EQ(range("CDP", 1, infill->getNInstances()), (Values{10, 20, 30, 40, 10, 20}));
  EXPECT_EQ(range("SHOT", 1, 6), (Values{5, 4, 0, 3, 2, 1}));
  EXPECT_EQ(infill->getKeyList().getNKeys(), 3u);
}

// Stores the grid cannot be made of are refused clearly; an empty store has
// no instance, and a one-position line keeps its one position.
TEST_F(InfillStoreDecoratorTest, StoresWithoutARegularGrid) {
  struct Case {
    Rows rows;
    DataType cdpType;
    std::string failure;
  };
  double const nan = std::nan("");
  std::vector<Case> const cases = {
      {{{1, 10}, {1, 30}, {1, 20}},
       hINT32,
       "GroupSizeInfillTemplate::findInclusiveRange: Sub-set values in group <1.000000> both rise and fall: they must "
       "run one way\n"},
      {{{1, 10}, {1, nan}}, hFLOAT64,
       "GroupSizeInfillTemplate::findInclusiveRange: Sub-set value nan in group <1.000000> is not a finite number"},
      {{{1, 10}, {1, 20}, {1, 20}},
       hINT32,
       "GroupSizeInfillTemplate::findInclusiveRange: Duplicate sub-set value found in group <1.000000>\n"},
  };
  for (Case const& c : cases) {
    over(twoKeys(c.rows, hINT32, c.cdpType));
    EXPECT_EQ(failure([&] { infill->getNInstances(); }), c.failure);
  }

  over(twoKeys({}));
  EXPECT_EQ(infill->getNInstances(), 0u);
  EXPECT_EQ(groupsAndSizes(), (std::pair<Values, List>{{}, {}}));

  over(twoKeys({{1, 10}, {2, 5}, {2, 15}}));
  EXPECT_EQ(range("CDP", 1, infill->getNInstances()), (Values{10, 5, 15}));
}

// A failed hand-over leaves the grid unmade: every later call repeats the
// table's report (it takes the keys once), until new pad limits make a grid.
TEST_F(InfillStoreDecoratorTest, AfterAFailedHandOver) {
  over(twoKeys({{1, 10}, {1, 30}, {2, 15}, {2, 25}}), true);
  char const* boundary = "User set limit 10.000000 is not on a 10.000000 boundary";
  char const* origin = "GroupSizeInfillTemplate::templateInfillValues";
  Attribute lines = infill->getAttribute(hUCString("LINE"));
  List sizes = {5};
  expectUtlExcept([&] { infill->getGroupsAndSizes(lines, sizes, up); }, boundary, origin);
  EXPECT_EQ(sizes, (List{5}));
  expectUtlExcept([&] { infill->getGroupsAndSizes(lines, sizes, up); }, boundary, origin);
  expectUtlExcept([&] { infill->getNInstances(); }, boundary, origin);
  expectUtlExcept([&] { range("OFFSET", 1, 1); }, boundary, origin);
  expectUtlExcept([&] { listed("SAMPLES", {1}); }, boundary, origin);
  EXPECT_EQ(sizes, (List{5}));

  infill->applyPaddingLimits(5, 35, 5);
  EXPECT_EQ(infill->getNInstances(), 14u);
  EXPECT_EQ(listed("OFFSET", {2, 6, 10, 12}), (Values{100, 200, 300, 400}));
}

// --- refused operations and the pad limits ---------------------------------------

TEST_F(InfillStoreDecoratorTest, WritesAndAttributeChangesRefused) {
  over(twoKeys({{1, 10}, {1, 30}}));
  Attribute offsets = scalars("OFFSET", "", hFLOAT32, {1});
  KeyList keys;
  std::vector<std::pair<std::function<void()>, char const*>> const calls = {
      {[&] { infill->addInstances(1); }, "InfillStoreDecorator::addInstances"},
      {[&] { infill->write(offsets, 1, 1); }, "InfillStoreDecorator::write(const Attribute&,hInstance,hInstance)"},
      {[&] { infill->write(offsets, List{1}); }, "InfillStoreDecorator::write(const Attribute&, const hInstanceList&)"},
      {[&] { infill->write(offsets, offsets, 1, 1); },
       "InfillStoreDecorator::write(const Attribute&,const Attribute&,hInstance,hInstance)"},
      {[&] { infill->write(offsets, keys); }, "InfillStoreDecorator::write(const Attribute&,const KeyList&)"},
      {[&] { infill->addAttribute(Attribute("NEW", "", hINT32, 1, 0.0, 0.0)); }, "InfillStoreDecorator::addAttribute"},
      {[&] { infill->setAttributeClass(hUCString("OFFSET"), hUCString("OTHER")); },
       "InfillStoreDecorator::setAttributeClass(AttributeName&, AttributeClass& "},
  };
  recording->take();
  for (auto const& call : calls) expectUtlExcept(call.first, "Not implemented", call.second);
  EXPECT_TRUE(recording->take().empty());
  EXPECT_EQ(stored("OFFSET", 1, 2), (Values{100, 200}));
}

// --- the store's attributes -----------------------------------------------------

// After its first read an attribute is read from its template, one instance
// at a time, asking the store only whether its attributes have changed. Once
// the store no longer holds the attribute (deleted, renamed, the store
// closed), reads of it are refused as a first read would be; after any other
// change of the store's attributes the next read asks for it by name once
// and reads on.
TEST_F(InfillStoreDecoratorTest, ReadsFollowTheStoresAttributes) {
  std::string const missing = "Attribute OFFSET is not in the AttributeSet 'lines'.";
  struct Case {
    char const* change;
    std::function<void(InMemoryStore&)> make;
    std::string reason;  // empty: OFFSET reads on
    char const* rangeOrigin;
    char const* listOrigin;
  };
  char const* const rangeRead = "InfillAttributeSetIndexingTable::doReadRange";
  char const* const listRead = "InfillAttributeSetIndexingTable::doReadList";
  std::vector<Case> const cases = {
      {"deleted", [](InMemoryStore& s) { s.deleteAttribute(hUCString("OFFSET")); }, missing, rangeRead, listRead},
      {"renamed", [](InMemoryStore& s) { s.renameAttribute(hUCString("OFFSET"), hUCString("OFFSETS")); }, missing,
       rangeRead, listRead},
      {"store closed", [](InMemoryStore& s) { s.close(); },
       "The store has not been opened yet ... Attribute=OFFSET", "StoreImp::getAttribute", "StoreImp::getAttribute"},
      {"another attribute added", [](InMemoryStore& s) { s.addAttribute(Attribute("NEW", "", hINT32, 1, 0.0, 0.0)); },
       "", nullptr, nullptr},
  };
  Attribute const offset("OFFSET", "", hFLOAT32, 1, 0.0, 0.0);
  auto inRange = [&](unsigned int v) {
    Attribute values(offset);
    infill->read(values, v, v);
    return attributeValues(values);
  };
  auto inList = [&](unsigned int v) {
    Attribute values(offset);
    infill->read(values, List{v});
    return attributeValues(values);
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.change);
    over(twoKeys({{1, 10}, {1, 20}, {1, 40}}));
    EXPECT_EQ(inRange(1), (Values{100}));
    recording->take();
    EXPECT_EQ(inRange(2), (Values{200}));
    EXPECT_EQ(inList(4), (Values{300}));
    EXPECT_EQ(recording->take(), (Calls{"attributeChanges", "attributeChanges"}));

    c.make(dynamic_cast<InMemoryStore&>(*recording->answering()));
    if (c.reason.empty()) {
      EXPECT_EQ(inRange(4), (Values{300}));
      Calls const asked = recording->take();
      EXPECT_NE(std::find(asked.begin(), asked.end(), "hasAttribute OFFSET"), asked.end());
      EXPECT_EQ(inList(1), (Values{100}));
      EXPECT_EQ(recording->take(), (Calls{"attributeChanges"}));
    } else {
      expectUtlExcept([&] { inRange(2); }, c.reason, c.rangeOrigin);
      expectUtlExcept([&] { inList(4); }, c.reason, c.listOrigin);
    }
  }
}

// The grid is made once, from the first two keys, when first needed.
TEST_F(InfillStoreDecoratorTest, GridMadeOnceOnFirstUse) {
  over(twoKeys({{1, 10}, {1, 20}, {1, 40}}));
  EXPECT_EQ(padLimits(), (std::vector<double>{0, 0, 0}));
  EXPECT_TRUE(recording->takeReads().empty());
  EXPECT_EQ(infill->getNInstances(), 4u);
  EXPECT_EQ(infill->getNInstances(), 4u);
  EXPECT_EQ(range("OFFSET", 1, 4), (Values{100, 200, 0, 300}));
  EXPECT_EQ(range("OFFSET", 1, 4), (Values{100, 200, 0, 300}));
  // The keys for the grid, the key values of the primary key's template
  // (LINE with LINE), and OFFSET with the groups.
  EXPECT_EQ(recording->takeReads(), (Calls{"read(range) LINE 1 3", "read(range) CDP 1 3", "read(range) LINE 1 3",
                                          "read(range) LINE 1 3", "read(range) LINE 1 3", "read(range) OFFSET 1 3"}));
}

TEST_F(InfillStoreDecoratorTest, FindEquivalentIndex) {
  std::list<std::pair<unsigned int, unsigned int>> const pairs = {{4, 7}, {5, 8}, {4, 7}, {6, 9}};
  auto third = std::next(pairs.begin(), 2);
  EXPECT_EQ(findEquivalentIndex(pairs, third), 3u);
  EXPECT_EQ(findEquivalentIndex(pairs, pairs.begin()), 1u);
  EXPECT_EQ(failure([&] { findEquivalentIndex(pairs, pairs.end()); }),
            "findEquivalentIndex: Can't locate equivalent list instance");
  std::list<std::pair<unsigned int, unsigned int>> const other = {{4, 7}};
  EXPECT_EQ(failure([&] { findEquivalentIndex(pairs, other.begin()); }),
            "findEquivalentIndex: Can't locate equivalent list instance");
}

}  // namespace
