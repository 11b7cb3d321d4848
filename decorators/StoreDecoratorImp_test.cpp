/*
 * Tests StoreDecoratorImp through a six-instance view decorator whose hooks record each call, over
 * a RecordingStore that records what reaches the decorated store. Most tests check which hook was
 * called with which instances, the values filled, and that the decorated store was asked nothing
 * about values. The last test checks that assignment and other operations are forwarded to the
 * decorated store. The fixture clears the recording after construction, so only calls made by a
 * test remain.
 */
#include "decorators/StoreDecoratorImp.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/testing/RecordingStore.h"
#include "model/Property.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<std::string> Calls;
typedef std::vector<unsigned int> List;
typedef std::vector<double> Values;

// An empty, one-value INT32 attribute carrying only the name; the hooks and the index pick the
// column by that name.
Attribute describe(char const* name) { return Attribute(name, "", hINT32, 1, 0.0, 0.0); }

Attribute holding(char const* name, Values const& values) {
  Attribute a = describe(name);
  a.resize(static_cast<unsigned int>(values.size()), nullptr, nullptr, nullptr);
  // Instances are numbered from 1, so vector element i goes to instance i + 1.
  for (unsigned int i = 0; i < values.size(); ++i) a.setValue(i + 1, values[i]);
  return a;
}

Values valuesOf(Attribute const& a) {
  Values out;
  for (unsigned int i = 1; i <= a.getNInstances(); ++i) out.push_back(a.getValue(i));
  return out;
}

// Gives text such as "[6,1]", the form in which recorded list hook calls are compared.
std::string listText(List const& instances) {
  std::ostringstream out;
  out << "[";
  for (size_t i = 0; i < instances.size(); ++i) out << (i ? "," : "") << instances[i];
  out << "]";
  return out.str();
}

// A view of six instances of its own, unlike the decorated store's, over
// which the hooks record each call and fill the attribute (0 for instance 0).
//   LINE  1  1  1  2  2  3
//   CDP  10 20 30 10 20 10
class ViewDecorator : public StoreDecoratorImp {
 public:
  using StoreDecoratorImp::StoreDecoratorImp;
  using StoreDecoratorImp::operator=;

  mutable Calls hooks;
  std::map<std::string, Values> columns{{"LINE", {1, 1, 1, 2, 2, 3}}, {"CDP", {10, 20, 30, 10, 20, 10}}};

  // The index sees the view through these overrides, so it counts six instances whatever the
  // decorated store holds.
  unsigned int getNInstances() const override { return 6; }
  unsigned int getNAttributes() const override { return static_cast<unsigned int>(columns.size()); }
  bool hasAttribute(hUCString const& name) const override { return columns.count(name.c_str()) != 0; }
  Attribute getAttribute(hUCString const& name) const override { return describe(name.c_str()); }

  void doReadRange(Attribute& values, unsigned int first, unsigned int last) const override {
    hooks.push_back("range " + std::string(values.getName().c_str()) + " " + std::to_string(first) + " " +
                    std::to_string(last));
    List instances;
    for (unsigned int i = first; i <= last; ++i) instances.push_back(i);
    fill(values, instances);
  }
  void doReadList(Attribute& values, List const& instances) const override {
    hooks.push_back("list " + std::string(values.getName().c_str()) + " " + listText(instances));
    fill(values, instances);
  }

 private:
  void fill(Attribute& values, List const& instances) const {
    Values const& column = columns.at(values.getName().c_str());
    values.resize(static_cast<unsigned int>(instances.size()), nullptr, nullptr, nullptr);
    // Instance 0 fills 0.0, which is how a missing key tuple shows in the values; column.at throws
    // for an instance above 6.
    for (unsigned int i = 0; i < instances.size(); ++i)
      values.setValue(i + 1, instances[i] == 0 ? 0.0 : column.at(instances[i] - 1));
  }
};

// The decorated store was asked nothing about its values: the decorator
// answered from its view.
void expectNoValuesAskedOf(RecordingStore& store) {
  for (std::string const& call : store.take()) {
    EXPECT_EQ(call.find("getUnique"), std::string::npos) << call;
    EXPECT_EQ(call.find("getGroupsAndSizes"), std::string::npos) << call;
    EXPECT_EQ(call.find("read"), std::string::npos) << call;
  }
}

class StoreDecoratorImpTest : public QuietTest {
 protected:
  // take() empties the recording of whatever constructing the view sent to the store.
  StoreDecoratorImpTest() : recording(new RecordingStore), view(hHandle<Store>(recording)) { recording->take(); }

  RecordingStore* recording;
  ViewDecorator view;
};

TEST_F(StoreDecoratorImpTest, RangeAndListReadsGoStraightToTheHooks) {
  Attribute cdp = describe("CDP");
  view.read(cdp, 2, 4);
  EXPECT_EQ(valuesOf(cdp), (Values{20, 30, 10}));
  // The call is recorded as given and not refused: the base passes first above last unchanged.
  view.read(cdp, 5, 2);  // the hook decides what first above last means
  view.read(cdp, List{6, 1});
  EXPECT_EQ(valuesOf(cdp), (Values{10, 10}));
  EXPECT_EQ(view.hooks, (Calls{"range CDP 2 4", "range CDP 5 2", "list CDP [6,1]"}));
  // Range and list reads send nothing at all to the decorated store.
  EXPECT_EQ(recording->take(), Calls{});
}

TEST_F(StoreDecoratorImpTest, KeyReadsPassTheViewsInstancesWithZeroForMissingTuples) {
  KeyList keys;
  keys.addKey(describe("LINE"));
  keys.addKey(describe("CDP"));
  // The tuples are (2,10), (3,99) and (1,30): (2,10) is view instance 4, (3,99) is in no instance,
  // and (1,30) is instance 3, hence [4,0,3].
  keys.beginKey()->copyData(holding("LINE", {2, 3, 1}));
  (keys.beginKey() + 1)->copyData(holding("CDP", {10, 99, 30}));

  Attribute cdp = describe("CDP");
  view.read(cdp, keys);
  ASSERT_FALSE(view.hooks.empty());
  EXPECT_EQ(view.hooks.back(), "list CDP [4,0,3]");
  EXPECT_EQ(valuesOf(cdp), (Values{10, 0, 30}));
  expectNoValuesAskedOf(*recording);
}

TEST_F(StoreDecoratorImpTest, GroupReadsPassTheInstancesOfTheGroups) {
  Attribute wanted = holding("LINE", {3, 1, 2});
  Attribute cdp = describe("CDP");
  view.read(cdp, wanted, 1, 2);
  ASSERT_FALSE(view.hooks.empty());
  EXPECT_EQ(view.hooks.back(), "list CDP [6,1,2,3]");
  EXPECT_EQ(valuesOf(cdp), (Values{10, 10, 20, 30}));
  // The group table is kept: a second read reads no attribute of the view.
  view.hooks.clear();
  // Position 3 holds group 2, instances 4 and 5; only the list hook is recorded, with no new range
  // read of LINE.
  view.read(cdp, wanted, 3, 3);
  EXPECT_EQ(view.hooks, (Calls{"list CDP [4,5]"}));
}

TEST_F(StoreDecoratorImpTest, ReadingIntoTheGroupsAttributeItselfIsRefused) {
  Attribute line = holding("LINE", {1, 2});
  // Every last, including 0 and one beyond the groups' two instances, is refused on the address
  // check alone.
  for (unsigned int last : {0u, 1u, 2u, 7u}) {
    SCOPED_TRACE(last);
    expectUtlExcept([&] { view.read(line, line, 1, last); },
                    "The address of the Attrbiute 'LINE' being read, cannot be the same as the groups Attribute.",
                    "StoreDecoratorImp::read(byGroups)");
  }
  EXPECT_EQ(view.hooks, Calls{});
}

TEST_F(StoreDecoratorImpTest, UniqueValuesAndGroupSizesAreThoseOfTheView) {
  Attribute unique = describe("CDP");
  // CDP holds 10, 20 and 30 among its six instances; in descending order they give 30, 20, 10.
  view.getUnique(unique, hUtlSort::SortOrder::DESCENDING);
  EXPECT_EQ(valuesOf(unique), (Values{30, 20, 10}));

  Attribute groups = describe("LINE");
  List sizes;
  view.getGroupsAndSizes(groups, sizes, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(valuesOf(groups), (Values{1, 2, 3}));
  EXPECT_EQ(sizes, (List{3, 2, 1}));
  // Each attribute was read once over the whole view, through the range hook.
  EXPECT_EQ(view.hooks, (Calls{"range CDP 1 6", "range LINE 1 6"}));
  expectNoValuesAskedOf(*recording);
}

TEST_F(StoreDecoratorImpTest, TheIndexRefusesWhatTheViewLacksBeforeAnyHook) {
  Attribute trace = describe("TRACE");
  Raised r = raisedBy([&] { view.getUnique(trace, hUtlSort::SortOrder::ASCENDING); });
  // The view's name is the decorated store's.
  EXPECT_EQ(r.reason, "Attribute TRACE is not in the AttributeSet 'survey_b'.");
  // The view's hasAttribute is false for TRACE, and the refusal comes before any hook is called.
  EXPECT_EQ(view.hooks, Calls{});
}

TEST_F(StoreDecoratorImpTest, PropertyAssignmentAndOtherOperationsReachTheDecoratedStore) {
  PropertyI properties;
  properties.addProperty(Property(hUCString("OWNER"), 1));
  Store& result = (view = properties);
  // The forwarded assignment returns the decorated store, not the view.
  EXPECT_EQ(&result, static_cast<Store*>(recording));
  view.write(describe("CDP"), 1, 2);
  EXPECT_EQ(testText(view.getClass()), "shots");
  EXPECT_EQ(recording->take(), (Calls{"operator=(properties)", "write(range) CDP 1 2", "getClass"}));
  // The property landed on the decorated recording store.
  EXPECT_TRUE(recording->PropertyI::hasProperty(hUCString("OWNER")));
}

}  // namespace
