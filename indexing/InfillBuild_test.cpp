/*
 * Tests the infill build. Rows are read into one template per group, each group's values are
 * completed onto an evenly stepped grid, and the grid's positions are numbered with virtual
 * instances. A padded position carries store instance 0. The helpers build the secondary key's
 * template straight from rows, and typed suites repeat the build over every pair in
 * InfillTypePairs and over two integer types. Later tests cover the completion alone, read
 * batching, rebuilds and rollback after failures, the group index derived from the key's
 * numbering, laying another template onto that index, and mapping a grid position to its group.
 */
#include "indexing/InfillBuild.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "indexing/testing/InfillTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

// A group's positions as (value, store instance) pairs, compared against positionsOf; the value is
// a double so one type serves templates of every value type, and store instance 0 marks a padded
// position.
typedef std::vector<std::pair<double, unsigned int>> Positions;
// One group's numbering as (store instance, virtual instance) pairs: {3, 4} means store instance 3
// sits at virtual instance 4 on the completed grid.
typedef InfillInstancePairs Pairs;

// Instances 1: (100, 10), 2: (100, 20), 3: (100, 40), 4: (200, 10), 5: (200, 30).
std::vector<InfillRow> const twoGroups = {{100, 10}, {100, 20}, {100, 40}, {200, 10}, {200, 30}};

// The secondary key's template over rows, built with the pad settings, which
// a common-range build writes back.
template <class T1, class T2>
GroupSizeInfillTemplate<T1, T2> buildKey(std::vector<InfillRow> const& rows, AttrPadType padType,
                                         std::pair<double, double>& limits, double& increment) {
  // The table's group and value columns take the types under test, so the same rows are read as
  // int, float, int64 and so on.
  RowTableSet set(IndexValueType<T1>::dataType, IndexValueType<T2>::dataType, rows);
  BasicDataAdaptor adaptor(&set);
  InfillTemplateMap<T1, T2> map;
  // The 1000 is the batch size (the fixture below passes 2 and its reads come two instances at a
  // time), so these five rows are read in one batch; true builds the key, which also numbers the
  // grid.
  myBuildInfillGroup<T1, T2>(adaptor, set.group(), set.value(), map, 1000, true, limits, increment, padType);
  // Only the value attribute is built here, so exactly one template is expected; begin() would
  // otherwise pick an arbitrary one.
  EXPECT_EQ(map.size(), 1u);
  return map.begin()->second;
}

template <class T1, class T2>
GroupSizeInfillTemplate<T1, T2> buildKey(std::vector<InfillRow> const& rows, AttrPadType padType) {
  // Zero limits and increment leave PAD_COMMON_RANGE free to fill them and have no effect under
  // PAD_OWN_RANGE.
  std::pair<double, double> limits(0.0, 0.0);
  double increment = 0.0;
  return buildKey<T1, T2>(rows, padType, limits, increment);
}

template <class T1, class T2>
Pairs numberingOf(GroupSizeInfillTemplate<T1, T2> const& infill, T1 group) {
  // A group without numbering yields empty Pairs rather than a failure, so a test can tell an
  // unnumbered group from a wrong numbering.
  auto found = infill.myVirtualInstances.find(group);
  return found == infill.myVirtualInstances.end() ? Pairs() : found->second;
}

class InfillBuildEmptyTest : public QuietTest {};
class InfillCompletionTest : public QuietTest {};
class InfillFindGroupNumberTest : public QuietTest {};
class InfillGroupIndexTest : public QuietTest {};
class InfillLayoutTest : public QuietTest {};

// --- the build and its numbering over the sixteen type pairs -----------------

template <class Pair>
class InfillBuildTyped : public QuietTest {
 protected:
  typedef typename Pair::first_type T1;
  typedef typename Pair::second_type T2;
};

// Every test below runs once per pair of group type and value type.
TYPED_TEST_SUITE(InfillBuildTyped, InfillTypePairs);

// Each group within its own range at its own step; the pad limits stay 0.
TYPED_TEST(InfillBuildTyped, OwnRangeAndStep) {
  typedef typename TestFixture::T1 T1;
  typedef typename TestFixture::T2 T2;
  std::pair<double, double> limits(0.0, 0.0);
  double increment = 0.0;
  auto infill = buildKey<T1, T2>(twoGroups, PAD_OWN_RANGE, limits, increment);
  // Group 100's gaps are 10 and 20, so its step is 10 and 30 is padded; group 200 has one gap of
  // 20 and needs no padding.
  EXPECT_EQ(positionsOf(infill, T1(100)), (Positions{{10, 1}, {20, 2}, {30, 0}, {40, 3}}));
  EXPECT_EQ(positionsOf(infill, T1(200)), (Positions{{10, 4}, {30, 5}}));
  // Virtual instances run across groups in position order: the padded 30 takes 3, so store
  // instance 3 (value 40) gets 4, and group 200 continues at 5 and 6.
  EXPECT_EQ(numberingOf(infill, T1(100)), (Pairs{{1, 1}, {2, 2}, {3, 4}}));
  EXPECT_EQ(numberingOf(infill, T1(200)), (Pairs{{4, 5}, {5, 6}}));
  // Seven is one past the last virtual instance (6) and six is one past the last store instance
  // (5).
  EXPECT_EQ(infill.myNextVirtualInstance, 7u);
  EXPECT_EQ(infill.myNextInstance, 6u);
  EXPECT_EQ(infill.myPadded, 0);
  EXPECT_EQ(limits, std::make_pair(0.0, 0.0));
  EXPECT_EQ(increment, 0.0);
}

// Group 200's step 20 is refined to the common 10 over the common range, which
// becomes the pad limits.
TYPED_TEST(InfillBuildTyped, CommonRangeAndStep) {
  typedef typename TestFixture::T1 T1;
  typedef typename TestFixture::T2 T2;
  std::pair<double, double> limits(0.0, 0.0);
  double increment = 0.0;
  auto infill = buildKey<T1, T2>(twoGroups, PAD_COMMON_RANGE, limits, increment);
  EXPECT_EQ(positionsOf(infill, T1(100)), (Positions{{10, 1}, {20, 2}, {30, 0}, {40, 3}}));
  // Both groups span 10 to 40 at step 10, so group 200 gains padded 20 and 40 and has four
  // positions like group 100.
  EXPECT_EQ(positionsOf(infill, T1(200)), (Positions{{10, 4}, {20, 0}, {30, 5}, {40, 0}}));
  EXPECT_EQ(numberingOf(infill, T1(100)), (Pairs{{1, 1}, {2, 2}, {3, 4}}));
  // Group 200 starts after group 100's four positions, so its values 10 and 30 land on virtual
  // instances 5 and 7; the grid ends at 8 and the next is 9.
  EXPECT_EQ(numberingOf(infill, T1(200)), (Pairs{{4, 5}, {5, 7}}));
  EXPECT_EQ(infill.myNextVirtualInstance, 9u);
  EXPECT_EQ(infill.myPadded, 1);
  // The common range and step are written back through the reference arguments for the other
  // attributes' builds to use.
  EXPECT_EQ(limits, std::make_pair(10.0, 40.0));
  EXPECT_EQ(increment, 10.0);
}

// User limits 10 to 50 at 5: nine positions per group, virtual instances 1 to
// 18; the limits are left as they were.
TYPED_TEST(InfillBuildTyped, UserLimits) {
  typedef typename TestFixture::T1 T1;
  typedef typename TestFixture::T2 T2;
  std::pair<double, double> limits(10.0, 50.0);
  double increment = 5.0;
  auto infill = buildKey<T1, T2>(twoGroups, PAD_USER_LIMITS, limits, increment);
  Positions first, second;
  for (double v = 10; v <= 50; v += 5) {
    // Positions 10, 15, 20, ... 50: value 10 is the first, 20 the third and 40 the seventh, which
    // gives the virtual instances 1, 3 and 7 below.
    first.emplace_back(v, v == 10 ? 1 : v == 20 ? 2 : v == 40 ? 3 : 0);
    second.emplace_back(v, v == 10 ? 4 : v == 30 ? 5 : 0);
  }
  EXPECT_EQ(positionsOf(infill, T1(100)), first);
  EXPECT_EQ(positionsOf(infill, T1(200)), second);
  EXPECT_EQ(numberingOf(infill, T1(100)), (Pairs{{1, 1}, {2, 3}, {3, 7}}));
  // Group 200 starts after group 100's nine positions: 10 is virtual instance 10 and 30, four
  // steps on, is 14.
  EXPECT_EQ(numberingOf(infill, T1(200)), (Pairs{{4, 10}, {5, 14}}));
  EXPECT_EQ(infill.myNextVirtualInstance, 19u);
  EXPECT_EQ(limits, std::make_pair(10.0, 50.0));
  EXPECT_EQ(increment, 5.0);

  // Integer values take the limits truncated: 10.9, 50.9 and 5.7 act as 10,
  // 50 and 5.
  if (std::is_integral<T2>::value) {
    std::pair<double, double> fractional(10.9, 50.9);
    double step = 5.7;
    // The template is compared position by position with the integral expectation built above, so
    // truncation must give exactly 10 to 50 at 5.
    auto truncated = buildKey<T1, T2>(twoGroups, PAD_USER_LIMITS, fractional, step);
    EXPECT_EQ(positionsOf(truncated, T1(100)), first);
    EXPECT_EQ(numberingOf(truncated, T1(200)), (Pairs{{4, 10}, {5, 14}}));
  }
}

// A group read as 40, 20, 10 runs downward: completed and numbered from 40 down.
TYPED_TEST(InfillBuildTyped, DownwardGroup) {
  typedef typename TestFixture::T1 T1;
  typedef typename TestFixture::T2 T2;
  auto infill = buildKey<T1, T2>({{100, 40}, {100, 20}, {100, 10}}, PAD_OWN_RANGE);
  // The completed group keeps the read order, falling from 40 at step 10, and the padded 30 sits
  // between 40 and 20.
  EXPECT_EQ(positionsOf(infill, T1(100)), (Positions{{40, 1}, {30, 0}, {20, 2}, {10, 3}}));
  EXPECT_EQ(numberingOf(infill, T1(100)), (Pairs{{1, 1}, {2, 3}, {3, 4}}));
}

// The table numbers the grid the same way over every pair, and the primary
// key's template holds the group value at every position.
TYPED_TEST(InfillBuildTyped, TableGridOverEveryPair) {
  typedef typename TestFixture::T1 T1;
  typedef typename TestFixture::T2 T2;
  RowTableSet set(IndexValueType<T1>::dataType, IndexValueType<T2>::dataType, twoGroups);
  InfillAttributeSetIndexingTable table(set, PAD_COMMON_RANGE);
  table.addKeyAttributes(set.group(), set.value());
  // Each index entry keys a group by its value as a double and its number of positions, then lists
  // that group's (store, virtual) pairs.
  InfillGroupIndex const expected = {{{100.0, 4}, {{1, 1}, {2, 2}, {3, 4}}}, {{200.0, 4}, {{4, 5}, {5, 7}}}};
  EXPECT_EQ(InfillAttributeSetIndexingTablePeer::groupIndex(table), expected);
  std::vector<unsigned int> store;
  std::list<std::pair<unsigned int, unsigned int>> pairs;
  // Each virtual instance 1 to 9 maps to its store instance, 0 where the position is padded: 3 is
  // group 100's padded 30, and 6 and 8 are group 200's padded 20 and 40.
  table.doTranslateInstList({1, 2, 3, 4, 5, 6, 7, 8, 9}, store, pairs);
  EXPECT_EQ(store, (std::vector<unsigned int>{1, 2, 0, 3, 4, 0, 5, 0, 0}));
  // The primary key's template maps the group attribute onto itself, so each of its positions
  // holds the group value.
  auto const* primary = InfillAttributeSetIndexingTablePeer::find<T1, T1>(table, "GROUP");
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(positionsOf(*primary, T1(200)), (Positions{{200, 4}, {200, 0}, {200, 5}, {200, 0}}));
  // Only the row of the primary type is used: the key's map and the diagonal.
  EXPECT_EQ(InfillAttributeSetIndexingTablePeer::nMaps(table), (std::is_same<T1, T2>::value ? 1 : 2));
  double lower, upper, increment;
  // The common range and step from the key build are what the table reports as its pad limits.
  table.getAttributePadLimits(lower, upper, increment);
  EXPECT_EQ(std::vector<double>({lower, upper, increment}), std::vector<double>({10, 40, 10}));
}

// --- the completion of one group -----------------------------------------

template <class T>
class InfillIntegerTyped : public QuietTest {};
// Only integral types can overflow while walking to the top of their range or while taking a
// difference.
typedef ::testing::Types<int, long long> IntegerTypes;
TYPED_TEST_SUITE(InfillIntegerTyped, IntegerTypes);

// The walk ends at the type's largest value; it never steps past it.
TYPED_TEST(InfillIntegerTyped, WalkStopsAtTheLargestValue) {
  typedef TypeParam T;
  T const top = std::numeric_limits<T>::max();
  // A gap of 20 then 10 makes the step 10, so the walk adds top - 20 and stops on top itself; one
  // more step would wrap around.
  std::vector<std::pair<T, unsigned int>> values = {{T(top - 30), 1}, {T(top - 10), 2}, {top, 3}};
  templateInfillValues<T>(1.0, values, std::make_pair(T(), T()), T());
  EXPECT_EQ(values, (std::vector<std::pair<T, unsigned int>>{{T(top - 30), 1}, {T(top - 20), 0}, {T(top - 10), 2},
                                                             {top, 3}}));
  // Neighbours whose difference the type cannot hold are refused.
  T const bottom = std::numeric_limits<T>::min();
  // The difference between the lowest and highest value overflows the type, so the step cannot be
  // computed.
  std::vector<std::pair<T, unsigned int>> wide = {{bottom, 1}, {top, 2}};
  EXPECT_EQ(failure([&] { templateInfillValues<T>(7.0, wide, std::make_pair(T(), T()), T()); }),
            "GroupSizeInfillTemplate::templateInfillValues: Sub-set values " + std::to_string(double(bottom)) +
                " and " + std::to_string(double(top)) + " in group <7.000000> are too far apart for their data type");
}

TEST_F(InfillCompletionTest, TooManyPositionsRefusedBeforeWalking) {
  // At step 1, values 0 to 2^40 would give about 2^40 positions, past the limit in the message, so
  // nothing is walked or added.
  std::vector<std::pair<long long, unsigned int>> values = {{0, 1}, {1, 2}, {1LL << 40, 3}};
  EXPECT_EQ(failure([&] { templateInfillValues<long long>(5.0, values, std::make_pair(0LL, 0LL), 0LL); }),
            "GroupSizeInfillTemplate::templateInfillValues: Group <5.000000> would hold more than 4294967294 "
            "positions");
  EXPECT_EQ(values.size(), 3u);
  // A counter already past infillMaxPositions makes numbering even one position exceed the grid's
  // limit.
  unsigned int counter = infillMaxPositions + 1;
  GroupSizeInfillTemplate<int, int>::VirtualInstances numbering;
  std::vector<std::pair<int, unsigned int>> one = {{1, 1}};
  EXPECT_EQ(failure([&] { templateMakeInstanceToInfillIdxGroup<int, int>(counter, 1, one, numbering); }),
            "GroupSizeInfillTemplate::templateMakeInstanceToInfillIdxGroup: The infilled grid would hold more than "
            "4294967294 positions");
}

// Candidate k is lower + k x step, and a stored value within a thousandth of
// a step counts as present: repeated addition of 0.1 would miss the stored 1.0.
TEST_F(InfillCompletionTest, FloatCandidatesDoNotDriftBesideStoredValues) {
  // The smallest gap here is 0.1, so ten candidates run from 0.1 to 1.0; the stored 0.1, 0.2 and
  // 1.0 fill three of them and seven are padded.
  std::vector<std::pair<float, unsigned int>> floats = {{0.1f, 1}, {0.2f, 2}, {1.0f, 3}};
  templateInfillValues<float>(1.0, floats, std::make_pair(0.0f, 0.0f), 0.0f);
  ASSERT_EQ(floats.size(), 10u);
  EXPECT_EQ(floats.back(), std::make_pair(1.0f, 3u));
  EXPECT_EQ(floats[1], std::make_pair(0.2f, 2u));
  int padded = 0;
  for (auto const& p : floats) padded += p.second == 0;
  EXPECT_EQ(padded, 7);

  std::vector<std::pair<double, unsigned int>> doubles = {{0.1, 1}, {0.2, 2}, {1.0, 3}};
  templateInfillValues<double>(1.0, doubles, std::make_pair(0.0, 0.0), 0.0);
  ASSERT_EQ(doubles.size(), 10u);
  EXPECT_EQ(doubles.back(), std::make_pair(1.0, 3u));
  // Under user limits the last candidate is the upper limit itself.
  std::vector<std::pair<double, unsigned int>> limited = {{0.2, 1}, {0.3, 2}};
  // The group's own step is 0.1, so 0.1 to 0.7 gives seven positions; the stored 0.2 and 0.3 fall
  // inside, and both ends are padded.
  templateInfillValues<double>(1.0, limited, std::make_pair(0.1, 0.7), 0.0);
  ASSERT_EQ(limited.size(), 7u);
  EXPECT_EQ(limited.front(), std::make_pair(0.1, 0u));
  EXPECT_EQ(limited.back(), std::make_pair(0.7, 0u));
}

TEST_F(InfillCompletionTest, IncrementRefinesOnlyASmallerDivisor) {
  struct Case {
    int increment;
    std::vector<int> values;
  };
  // Group 10, 30: own step 20.
  std::vector<Case> const cases = {{10, {10, 20, 30}}, {-10, {10, 20, 30}}, {40, {10, 30}},
                                   {15, {10, 30}},     {20, {10, 30}},      {INT_MIN, {10, 30}}};
  for (Case const& c : cases) {
    std::vector<std::pair<int, unsigned int>> values = {{10, 1}, {30, 2}};
    templateInfillValues<int>(1.0, values, std::make_pair(0, 0), c.increment);
    std::vector<int> got;
    for (auto const& p : values) got.push_back(p.first);
    EXPECT_EQ(got, c.values) << "increment " << c.increment;
  }
  std::vector<std::pair<double, unsigned int>> values = {{1.0, 1}, {2.0, 2}};
  // 0.3 does not divide the step 1.0 and is ignored; 0.25 does, giving 1.0, 1.25, 1.5, 1.75 and
  // 2.0.
  templateInfillValues<double>(1.0, values, std::make_pair(0.0, 0.0), 0.3);
  EXPECT_EQ(values.size(), 2u);
  templateInfillValues<double>(1.0, values, std::make_pair(0.0, 0.0), 0.25);
  EXPECT_EQ(values.size(), 5u);
}

TEST_F(InfillCompletionTest, LimitFailures) {
  char const* origin = "GroupSizeInfillTemplate::templateInfillValues: ";
  struct Case {
    std::vector<int> values;
    std::pair<int, int> limits;
    std::string failure;
  };
  // A lower limit above the lowest value or an upper limit below the highest value is refused, and
  // each limit must be a whole number of steps from the group's values.
  std::vector<Case> const cases = {
      {{10, 20}, {15, 40}, "User set limit 15.000000 is greater than attribute's lower value 10.000000"},
      {{10, 20}, {10, 15}, "User set limit 15.000000 is less than attribute's upper value 20.000000"},
      {{10, 20}, {5, 40}, "User set limit 5.000000 is not on a 10.000000 boundary"},
      {{10, 20}, {40, 5}, "User set limit 5.000000 is not on a 10.000000 boundary"},
      {{10, 20}, {10, 45}, "User set limit 45.000000 is not on a 10.000000 boundary. Determined end value <20.000000>"},
      // One position: the step is 0, and no limit is on a grid of 0.
      {{10}, {10, 40}, "User set limit 10.000000 is not on a 0.000000 boundary"},
  };
  for (Case const& c : cases) {
    std::vector<std::pair<int, unsigned int>> values;
    for (std::size_t i = 0; i < c.values.size(); ++i) values.emplace_back(c.values[i], unsigned(i + 1));
    auto const before = values;
    EXPECT_EQ(failure([&] { templateInfillValues<int>(1.0, values, c.limits, 0); }), origin + c.failure);
    // A refused completion leaves the group's values and instances exactly as they were.
    EXPECT_EQ(values, before);
  }
  // A limit of 0 puts the range out of force: the group keeps its own.
  std::vector<std::pair<int, unsigned int>> values = {{10, 1}, {30, 2}};
  // With a lower limit of 0 the range is ignored, but the increment 10 still refines the own step
  // of 20, so 20 is padded.
  templateInfillValues<int>(1.0, values, std::make_pair(0, 50), 10);
  EXPECT_EQ(values, (std::vector<std::pair<int, unsigned int>>{{10, 1}, {20, 0}, {30, 2}}));
  // A single position without limits stays as it is.
  std::vector<std::pair<int, unsigned int>> single = {{10, 1}};
  // One value has no gap to give a step, so the increment has nothing to refine and nothing is
  // added.
  templateInfillValues<int>(1.0, single, std::make_pair(0, 0), 10);
  EXPECT_EQ(single, (std::vector<std::pair<int, unsigned int>>{{10, 1}}));
}

// A group of two equal values after a fall (20, 10, 10) has the step 0: no
// padded position, and the order is kept.
TEST_F(InfillCompletionTest, StepZeroAddsNothing) {
  std::vector<std::pair<int, unsigned int>> values = {{20, 1}, {10, 2}, {10, 3}};
  // The repeated 10 gives a gap of 0, so the step is 0 and no walk is made.
  templateInfillValues<int>(1.0, values, std::make_pair(0, 0), 0);
  EXPECT_EQ(values, (std::vector<std::pair<int, unsigned int>>{{20, 1}, {10, 2}, {10, 3}}));
}

// The completion never walks with a negative step; NaN values are refused.
TEST_F(InfillCompletionTest, UnorderedAndNaNGroupsRefused) {
  // 10 to 30 rises and 30 to 20 falls; a single direction is needed to walk with one signed step.
  std::vector<std::pair<int, unsigned int>> values = {{10, 1}, {30, 2}, {20, 3}};
  EXPECT_EQ(failure([&] { templateInfillValues<int>(4.0, values, std::make_pair(0, 0), 0); }),
            "GroupSizeInfillTemplate::templateInfillValues: Sub-set values in group <4.000000> both rise and fall: "
            "they must run one way\n");
  EXPECT_EQ(values, (std::vector<std::pair<int, unsigned int>>{{10, 1}, {30, 2}, {20, 3}}));
  // A NaN has no place on a stepped grid, so the completion refuses it.
  std::vector<std::pair<float, unsigned int>> floats = {{1.0f, 1}, {std::nanf(""), 2}};
  EXPECT_EQ(failure([&] { templateInfillValues<float>(4.0, floats, std::make_pair(0.0f, 0.0f), 0.0f); }),
            "GroupSizeInfillTemplate::templateInfillValues: Sub-set value nan in group <4.000000> is not a finite "
            "number");
}

// --- the build's life cycle ---------------------------------------------------

class InfillBuildTest : public QuietTest {
 protected:
  // The five twoGroups rows as int group and int value columns; the set records each read so tests
  // can count them.
  RowTableSet set{hINT32, hINT32, twoGroups};
  BasicDataAdaptor adaptor{&set};
  InfillTemplateMap<int, int> map;
  std::pair<double, double> limits{0.0, 0.0};
  double increment = 0.0;

  void build(Attribute const& attribute, bool isKey, AttrPadType padType) {
    // Batch size 2 makes five instances read as 1-2, 3-4 and 5-5.
    myBuildInfillGroup<int, int>(adaptor, set.group(), attribute, map, 2, isKey, limits, increment, padType);
  }
  // The key's template is stored under the value attribute's name; callers must build the key
  // first or find() returns end.
  GroupSizeInfillTemplate<int, int>& key() { return map.find(hUCString("VALUE"))->second; }
};

// Reads in batches, once per template; later builds read nothing.
TEST_F(InfillBuildTest, ReadsOncePerTemplateInBatches) {
  set.addColumn("OTHER", hINT32, {5, 6, 7, 8, 9});
  build(set.getAttribute(hUCString("OTHER")), false, PAD_COMMON_RANGE);
  // The group and the attribute are read together batch by batch, the group first, so each
  // instance's group is known when its value is read.
  EXPECT_EQ(set.reads, (std::vector<std::string>{"GROUP 1 2", "OTHER 1 2", "GROUP 3 4", "OTHER 3 4", "GROUP 5 5",
                                                 "OTHER 5 5"}));
  auto const& other = map.find(hUCString("OTHER"))->second;
  EXPECT_EQ(positionsOf(other, 100), (Positions{{5, 1}, {6, 2}, {7, 3}}));
  EXPECT_EQ(positionsOf(other, 200), (Positions{{8, 4}, {9, 5}}));
  // A non-key build under the common range marks the template padded, and it has no numbering
  // since only the key numbers the grid.
  EXPECT_EQ(other.myPadded, 1);
  EXPECT_TRUE(other.myVirtualInstances.empty());
  set.reads.clear();
  // A template already in the map is rebuilt from what it holds, so the second build issues no
  // reads and only resets myPadded.
  build(set.getAttribute(hUCString("OTHER")), false, PAD_OWN_RANGE);
  EXPECT_TRUE(set.reads.empty());
  EXPECT_EQ(map.find(hUCString("OTHER"))->second.myPadded, 0);
}

// A rebuild of the key after its padded positions were removed holds only the
// new numbering; a build with pad type 0 resets myPadded.
TEST_F(InfillBuildTest, RebuildAfterNewLimits) {
  build(set.value(), true, PAD_COMMON_RANGE);
  EXPECT_EQ(key().myPadded, 1);
  // Dropping the padded positions returns group 200 to its stored 10 and 30, the state a rebuild
  // under new limits starts from.
  key().removeNonStoreValues();
  EXPECT_EQ(positionsOf(key(), 200), (Positions{{10, 4}, {30, 5}}));
  set.reads.clear();
  limits = {0.0, 0.0};
  increment = 0.0;
  build(set.value(), true, PAD_OWN_RANGE);
  EXPECT_TRUE(set.reads.empty());
  EXPECT_EQ(key().myPadded, 0);
  // Group 200's own step is 20, so 10 and 30 now sit on virtual instances 5 and 6, and the old
  // numbering is gone.
  EXPECT_EQ(numberingOf(key(), 200), (Pairs{{4, 5}, {5, 6}}));
  EXPECT_EQ(key().myVirtualInstances.size(), 2u);
  EXPECT_EQ(key().myNextVirtualInstance, 7u);

  key().removeNonStoreValues();
  limits = {10.0, 50.0};
  increment = 5.0;
  // Calls the padded positions off again first, since a user-limit build starts from stored values
  // only.
  build(set.value(), true, PAD_USER_LIMITS);
  EXPECT_EQ(numberingOf(key(), 100), (Pairs{{1, 1}, {2, 3}, {3, 7}}));
  EXPECT_EQ(numberingOf(key(), 200), (Pairs{{4, 10}, {5, 14}}));
}

// A failed build changes nothing: no template is kept of a read that failed,
// and a key build that fails keeps the template and limits it had.
TEST_F(InfillBuildTest, FailedBuildsChangeNothing) {
  bool fail = true;
  // Fails every VALUE read after the first batch, so the build fails part way through its reads.
  set.onRead = [&](std::string const& name, unsigned int first, unsigned int) {
    if (fail && name == "VALUE" && first > 1) Message::fatal("RowTableSet::read", 0, "disk gone");
  };
  EXPECT_EQ(failure([&] { build(set.value(), true, PAD_COMMON_RANGE); }), "RowTableSet::read: disk gone");
  // The half-read template is discarded rather than left in the map.
  EXPECT_TRUE(map.empty());
  fail = false;
  build(set.value(), true, PAD_COMMON_RANGE);
  EXPECT_EQ(key().myNextInstance, 6u);

  // A copy of the good template to compare against after the failed rebuild.
  auto const kept = key();
  limits = {15.0, 40.0};
  increment = 10.0;
  EXPECT_EQ(failure([&] { build(set.value(), true, PAD_USER_LIMITS); }),
            "GroupSizeInfillTemplate::templateInfillValues: User set limit 15.000000 is greater than attribute's "
            "lower value 10.000000");
  EXPECT_EQ(positionsOf(key(), 100), positionsOf(kept, 100));
  EXPECT_EQ(key().myVirtualInstances, kept.myVirtualInstances);
  EXPECT_EQ(key().myPadded, 1);
  // The caller's limits were 15 and 40 before the call and are not reset by the failure.
  EXPECT_EQ(limits, std::make_pair(15.0, 40.0));
}

TEST_F(InfillBuildTest, AttributeChecks) {
  char const* origin = "InfillAttributeSetIndexingTable::myBuildInfillGroup: ";
  // A variable-length attribute and one of three values per instance, both refused since each
  // instance must hold exactly one value.
  set.addAttribute(Attribute("VAR", "", hINT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0));
  set.addAttribute(Attribute("VEC", "", hINT32, 3, 0.0, 0.0));
  Attribute const missing("NOPE", "", hINT32, 1, 0.0, 0.0);
  EXPECT_EQ(failure([&] { build(missing, false, PAD_OWN_RANGE); }),
            origin + std::string("Attribute NOPE is not in the AttributeSet 'rows'."));
  EXPECT_EQ(failure([&] { build(set.getAttribute(hUCString("VAR")), false, PAD_OWN_RANGE); }),
            origin + std::string("Attribute VAR is variable lenght: must be 1."));
  EXPECT_EQ(failure([&] { build(set.getAttribute(hUCString("VEC")), false, PAD_OWN_RANGE); }),
            origin + std::string("Attribute VEC has lenght 3: must be 1."));
  // The primary key is checked first.
  EXPECT_EQ(failure([&] {
              // Both attributes are passed, with the missing one as the group, and the error names
              // it before the value attribute is looked at.
              myBuildInfillGroup<int, int>(adaptor, missing, set.value(), map, 2, true, limits, increment,
                                           PAD_OWN_RANGE);
            }),
            origin + std::string("Attribute NOPE is not in the AttributeSet 'rows'."));
  EXPECT_TRUE(map.empty());
  // All checks run before any read and before the map is touched.
  EXPECT_TRUE(set.reads.empty());
}

TEST_F(InfillBuildTest, PadLimitsTheTypeCannotHold) {
  // 3e10 is beyond the range of a 32-bit int, so the value type cannot hold the upper limit.
  limits = {10.0, 3e10};
  increment = 5.0;
  EXPECT_EQ(failure([&] { build(set.value(), true, PAD_USER_LIMITS); }),
            "InfillAttributeSetIndexingTable::myBuildInfillGroup: Pad limit 30000000000.000000 can't be held by data "
            "type hINT32 of attribute VALUE");
}

// A source without instances gives an empty grid; under the common range its
// limits and increment are 0.
TEST_F(InfillBuildEmptyTest, SourceWithoutInstances) {
  std::pair<double, double> limits(0.0, 0.0);
  double increment = 0.0;
  // With no rows the map still gets one template, which has no groups, so the common range has
  // nothing to widen.
  auto infill = buildKey<int, double>({}, PAD_COMMON_RANGE, limits, increment);
  EXPECT_TRUE(infill.myGroupValues.empty());
  EXPECT_TRUE(infill.myVirtualInstances.empty());
  EXPECT_EQ(infill.myNextVirtualInstance, 1u);
  EXPECT_EQ(limits, std::make_pair(0.0, 0.0));
  EXPECT_EQ(increment, 0.0);
  // A stale entry shows that building the index from an empty template clears it.
  InfillGroupIndex index = {{{1.0, 1}, {{1, 1}}}};
  myGetGroupsAndInstancesLists2(infill, index);
  EXPECT_TRUE(index.empty());
}

// --- group index and lay-out --------------------------------------------------

// Group 10 with positions (store 1, padded, store 2), group 20 with (store 3,
// store 4), numbered 1 to 5.
GroupSizeInfillTemplate<int, int> smallGrid() {
  // A hand-made key with numbering already set, so the index and lay-out tests do not depend on
  // the build.
  GroupSizeInfillTemplate<int, int> key;
  key.myGroupValues[10] = {{100, 1}, {200, 0}, {300, 2}};
  key.myGroupValues[20] = {{100, 3}, {200, 4}};
  key.myVirtualInstances[10] = {{1, 1}, {2, 3}};
  key.myVirtualInstances[20] = {{3, 4}, {4, 5}};
  return key;
}

TEST_F(InfillGroupIndexTest, BuiltFromTheKeysNumbering) {
  // The stale entries are all replaced, not merged, by the two groups of smallGrid.
  InfillGroupIndex index = {{{7.0, 9}, {{9, 9}}}, {{8.0, 1}, {}}, {{9.0, 1}, {}}};
  myGetGroupsAndInstancesLists2(smallGrid(), index);
  InfillGroupIndex const expected = {{{10.0, 3}, {{1, 1}, {2, 3}}}, {{20.0, 2}, {{3, 4}, {4, 5}}}};
  EXPECT_EQ(index, expected);

  GroupSizeInfillTemplate<long long, int> wide;
  // 2^53 + 1 cannot be held by a double, so the index keys the group as 2^53.
  wide.myGroupValues[(1LL << 53) + 1] = {{1, 1}};
  wide.myVirtualInstances[(1LL << 53) + 1] = {{1, 1}};
  InfillGroupIndex wideIndex;
  myGetGroupsAndInstancesLists2(wide, wideIndex);
  EXPECT_EQ(wideIndex[0].first.first, 9007199254740992.0);

  GroupSizeInfillTemplate<int, int> unnumbered = smallGrid();
  unnumbered.myVirtualInstances.erase(20);
  // Every group needs a numbering; the failure leaves the index from the previous call untouched.
  EXPECT_EQ(failure([&] { myGetGroupsAndInstancesLists2(unnumbered, index); }),
            "GroupSizeInfillTemplate::InstanceToInfillIdxList: Requested group number 20 not locate in map");
  EXPECT_EQ(index, expected);
}

TEST_F(InfillLayoutTest, LaysATemplateOntoTheGrid) {
  InfillGroupIndex index;
  myGetGroupsAndInstancesLists2(smallGrid(), index);
  // The attribute as read: one store position per instance.
  GroupSizeInfillTemplate<int, double> other;
  other.myGroupValues[10] = {{1.5, 1}, {2.5, 2}};
  other.myGroupValues[20] = {{3.5, 3}, {4.5, 4}};
  other.myPadded = 1;  // the groups differ in size: placed by their own start
  // Each store instance is placed at its virtual instance minus the group's first virtual
  // instance: in group 10, store 2 at virtual 3 goes to position 2, and position 1 is filled with
  // (0, 0).
  mySetInstancesLists2(other, index);
  EXPECT_EQ(positionsOf(other, 10), (Positions{{1.5, 1}, {0, 0}, {2.5, 2}}));
  EXPECT_EQ(positionsOf(other, 20), (Positions{{3.5, 3}, {4.5, 4}}));
  // Laid out again on the same grid: unchanged.
  mySetInstancesLists2(other, index);
  EXPECT_EQ(positionsOf(other, 10), (Positions{{1.5, 1}, {0, 0}, {2.5, 2}}));

  // A group that has the grid's number of positions keeps its padded values.
  GroupSizeInfillTemplate<int, int> key = smallGrid();
  mySetInstancesLists2(key, index);
  // Group 10 already has three positions, as the index says, so its padded 200 is kept rather than
  // zeroed.
  EXPECT_EQ(positionsOf(key, 10), (Positions{{100, 1}, {200, 0}, {300, 2}}));
}

TEST_F(InfillLayoutTest, Failures) {
  InfillGroupIndex index;
  myGetGroupsAndInstancesLists2(smallGrid(), index);
  GroupSizeInfillTemplate<int, int> other;
  other.myGroupValues[10] = {{1, 1}, {2, 2}};
  // One group fewer than the index: refused before any group is touched.
  EXPECT_EQ(failure([&] { mySetInstancesLists2(other, index); }), "mySetInstanceList2: Inconsistent sizes");
  EXPECT_EQ(positionsOf(other, 10), (Positions{{1, 1}, {2, 2}}));

  other.myGroupValues[30] = {{3, 3}, {4, 4}};
  EXPECT_EQ(failure([&] { mySetInstancesLists2(other, index); }),
            "GroupSizeInfillTemplate::resizeGroupAndInstance(T1, Int32, list<...>): Group 20 does not exist.");
  // The lay-out stops at the group missing from the index's terms and leaves group 30 unchanged.
  EXPECT_EQ(positionsOf(other, 30), (Positions{{3, 3}, {4, 4}}));

  auto const before = positionsOf(other, 10);
  // Arguments are the group, its size on the grid, its first virtual instance and its numbering;
  // store instance 7 is not in group 10.
  EXPECT_EQ(failure([&] { other.resizeGroupAndInstance(10, 3, 1, {{1, 1}, {7, 3}}); }),
            "GroupSizeInfillTempaate::resizeGroupAndInstance: Store instance <7> not located in template infill "
            "vector");
  EXPECT_EQ(positionsOf(other, 10), before);
  // Virtual instance 4 minus the start 1 gives position 3, one past the end of a three-position
  // group.
  EXPECT_EQ(failure([&] { other.resizeGroupAndInstance(10, 3, 1, {{1, 1}, {2, 4}}); }),
            "GroupSizeInfillTemplate::resizeGroupAndInstance(T1, Int32, list<...>): Index <3> beyond limit of "
            "container. Continer size <3>");
  // Virtual instance 4 minus the start 5 gives position -1.
  EXPECT_EQ(failure([&] { other.resizeGroupAndInstance(10, 3, 5, {{1, 4}}); }),
            "GroupSizeInfillTemplate::resizeGroupAndInstance(T1, Int32, list<...>): Index <-1> beyond limit of "
            "container. Continer size <3>");
  EXPECT_EQ(positionsOf(other, 10), before);

  // An int64 group value that a double cannot hold comes back rounded.
  GroupSizeInfillTemplate<long long, int> wide;
  wide.myGroupValues[(1LL << 53) + 1] = {{1, 1}};
  // The double literal rounds to 2^53, which converts back to a group value the template does not
  // have.
  InfillGroupIndex wideIndex = {{{9007199254740993.0, 1}, {{1, 1}}}};
  EXPECT_EQ(failure([&] { mySetInstancesLists2(wide, wideIndex); }),
            "GroupSizeInfillTemplate::resizeGroupAndInstance(T1, Int32, list<...>): Group 0 does not exist.");
}

// --- position to group --------------------------------------------------------

TEST_F(InfillFindGroupNumberTest, Positions) {
  std::vector<unsigned int> const sizes = {3, 2};
  std::vector<unsigned int> got;
  // Positions 1 to 3 fall in the first group of 3 and 4 to 5 in the second; 6 is past both and
  // gives 0xffffffff, and 0 also gives the first group.
  for (unsigned int position = 0; position <= 6; ++position) got.push_back(findGroupNumber(position, sizes));
  EXPECT_EQ(got, (std::vector<unsigned int>{0, 0, 0, 0, 1, 1, 0xffffffffU}));
  EXPECT_EQ(findGroupNumber(1, {}), 0xffffffffU);
  // The two sizes sum past the range of unsigned int, yet the position falls in the first group,
  // so the lookup must not wrap while adding sizes.
  EXPECT_EQ(findGroupNumber(0xffffffffU, {0xffffffffU, 0xffffffffU}), 0u);
}

}  // namespace
