/*
 * Tests SelectOperatorCollection against recorded in-memory stores. Each test builds a collection
 * from the helper operators and runs doSelection on a store from over(), which wraps a freshly
 * built store in a RecordingStore. The tests then check the chosen instances and what the
 * operators and the store were asked. The four-instance store gives known marks (A chooses {1, 2},
 * B chooses {2, 3}), so each expected selection can be worked out by hand from the join rules.
 */
#include "decorators/SelectOperatorCollection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decorators/testing/SelectTestOperators.h"
#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/RecordingStore.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<unsigned int> Selection;
typedef std::vector<std::string> Texts;
typedef SelectOperatorBase Op;
using selecttest::atLeast;
using selecttest::Call;
using selecttest::callsOf;
using selecttest::instances;
using selecttest::logic;

// Four instances: A marks 1 and 2, B marks 2 and 3 (at least 1 each);
// TRACE holds two values an instance.
InMemoryStoreBuilder fourInstances() {
  InMemoryStoreBuilder builder("four");
  // A is non-zero on instances 1 and 2 and B on 2 and 3, so at-least-1 operators mark exactly
  // those.
  builder.attribute("A", hINT32, {1, 1, 0, 0})
      .attribute("B", hFLOAT32, {0, 1, 1, 0})
      .samples("TRACE", hFLOAT32, 2, 4.0, 0.0, {1, 2, 3, 4, 5, 6, 7, 8});
  return builder;
}

// The getAttribute calls among what the store was asked.
Texts attributeRequests(RecordingStore& recording) {
  Texts kept;
  for (std::string const& call : recording.take()) {
    // getAttributeList shares the twelve-letter prefix getAttribute, so it is excluded explicitly.
    if (call.compare(0, 12, "getAttribute") == 0 && call.compare(0, 16, "getAttributeList") != 0) kept.push_back(call);
  }
  return kept;
}

class SelectOperatorCollectionTest : public QuietTest {
 protected:
  hHandle<Store> over(InMemoryStoreBuilder const& builder) {
    // Every call replaces recording with a new store. The returned handle owns it, and recording
    // stays a plain pointer for inspecting the latest store.
    recording = new RecordingStore;
    recording->answeredBy(builder.build());
    return hHandle<Store>(recording);
  }

  RecordingStore* recording = nullptr;
};

TEST_F(SelectOperatorCollectionTest, LogicItemsJoinTheMarksInListOrder) {
  struct Case {
    char const* items;  // A and B select, N, O and D logic NOT, OR and AND
    Selection chosen;
  };
  // Worked cases: ADB gives {1, 2} and {2, 3}, which is {2}. DA drops the leading AND, giving A's
  // {1, 2}. ABO ignores the trailing OR, giving {1, 2, 3}.
  std::vector<Case> const cases = {
      {"ADB", {2}},       {"AB", {1, 2, 3}}, {"AOB", {1, 2, 3}}, {"NA", {3, 4}},
      {"ANB", {1, 2, 4}}, {"DA", {1, 2}},    {"ABO", {1, 2, 3}}, {"A", {1, 2}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.items);
    SelectOperatorCollection collection;
    for (char const* p = c.items; *p != '\0'; ++p) {
      switch (*p) {
        case 'A':
          collection.addOperator(atLeast("A", 1));
          break;
        case 'B':
          collection.addOperator(atLeast("B", 1));
          break;
        case 'N':
          collection.addOperator(logic(Op::LOGIC_NOT));
          break;
        case 'O':
          collection.addOperator(logic(Op::LOGIC_OR));
          break;
        default:
          collection.addOperator(logic(Op::LOGIC_AND));
          break;
      }
    }
    EXPECT_EQ(collection.doSelection(over(fourInstances())), c.chosen);
  }
}

TEST_F(SelectOperatorCollectionTest, ALogicItemFirstIsReportedOncePerBatch) {
  std::vector<std::string> log;
  MessageHandling handling(MessageHandling::optionException, new MessageRecorder(log));
  SelectOperatorCollection collection;
  // Batch size 3 over four instances makes two batches, and myJoin reports once per batch, hence
  // two notices.
  collection.setBatchSize(3);
  collection.addOperator(logic(Op::LOGIC_AND, "both"));
  collection.addOperator(atLeast("A", 1));
  EXPECT_EQ(collection.doSelection(over(fourInstances())), (Selection{1, 2}));
  std::string const notice =
      "INFO:SelectStoreDecorator::doEvaluate:Logic operator: both as first item in selection list has no effect";
  EXPECT_EQ(log, (Texts{notice, notice}));
}

TEST_F(SelectOperatorCollectionTest, ALogicTypeItDoesNotKnowLeavesTheAggregate) {
  std::vector<std::string> log;
  MessageHandling handling(MessageHandling::optionException, new MessageRecorder(log));
  SelectOperatorCollection collection;
  collection.addOperator(atLeast("A", 1));
  // The expected notice shows that myJoin matches this type to none of its cases, so B's marks are
  // never joined and A's {1, 2} remain.
  collection.addOperator(logic(static_cast<Op::OperatorType>(3)));
  collection.addOperator(atLeast("B", 1));
  EXPECT_EQ(collection.doSelection(over(fourInstances())), (Selection{1, 2}));
  EXPECT_EQ(log, Texts{"INFO:SelectStoreDecorator::doEvaluate:Unknown logic operator enum"});
}

TEST_F(SelectOperatorCollectionTest, TwoLogicItemsInARowAreRefusedNamingTheFirst) {
  SelectOperatorCollection collection;
  for (hHandle<Op> const& item : {atLeast("A", 1), logic(Op::LOGIC_OR), logic(Op::LOGIC_AND), atLeast("B", 1)}) {
    collection.addOperator(item);
  }
  hHandle<Store> store = over(fourInstances());
  // The second run fails the same way, because nothing from the failed run is left in the
  // evaluation list.
  for (int run = 0; run < 2; ++run) {
    expectUtlExcept([&] { collection.doSelection(store); },
                    "Cannot specify logic operators one after another: OR followed by AND is illegal",
                    "SelectStoreDecorator::doEvaluate");
  }
}

TEST_F(SelectOperatorCollectionTest, NoOperatorsGiveEveryInstanceTheFilterLetsThrough) {
  // Without operators, negation changes nothing, and the filter, longer than the store, passes
  // instances whose entries are non-zero (7 included).
  for (bool negate : {false, true}) {
    SCOPED_TRACE(negate);
    SelectOperatorCollection plain;
    plain.setNegateSelection(negate);
    EXPECT_EQ(plain.doSelection(over(fourInstances())), (Selection{1, 2, 3, 4}));

    SelectOperatorCollection filtered(std::vector<unsigned int>{1, 0, 7, 0, 1});
    filtered.setNegateSelection(negate);
    hHandle<Store> store = over(fourInstances());
    EXPECT_EQ(filtered.doSelection(store), (Selection{1, 3}));
    // The shortcut answers without reading any attribute.
    EXPECT_TRUE(recording->takeReads().empty());
  }
}

TEST_F(SelectOperatorCollectionTest, OperatorsThatNameNoAttributeAreNeverCalled) {
  SelectOperatorCollection collection;
  // An operator of no attributes that is not of type NO_ATTRIBUTES.
  hHandle<Op> item(new selecttest::LogicOperator(static_cast<Op::OperatorType>(1)));
  item->setOperatorClass(Op::SELECTION);
  collection.addOperator(item);
  collection.setNegateSelection(true);
  EXPECT_EQ(collection.doSelection(over(fourInstances())), (Selection{1, 2, 3, 4}));
  EXPECT_TRUE(callsOf(item).empty());
}

TEST_F(SelectOperatorCollectionTest, NoAttributesOperatorsRunOverAnEmptyListWithoutReading) {
  SelectOperatorCollection collection;
  hHandle<Op> chosen = instances({2, 4});
  collection.addOperator(chosen);
  hHandle<Store> store = over(fourInstances());
  EXPECT_EQ(collection.doSelection(store), (Selection{2, 4}));
  // One batch of four instances, with a mark array and an empty attribute list, since nothing
  // names an attribute.
  EXPECT_EQ(callsOf(chosen), (std::vector<Call>{{4, true, 1, 4, {}}}));
  EXPECT_TRUE(recording->takeReads().empty());
  // Negated, and restricted by a filter that negation cannot undo.
  collection.setNegateSelection(true);
  collection.setInstanceFilter({1, 1, 0, 1});
  // Negated, {2, 4} becomes {1, 3}; the filter then drops instance 3.
  EXPECT_EQ(collection.doSelection(store), (Selection{1}));
}

TEST_F(SelectOperatorCollectionTest, OperatorsGetTheSortedDistinctAttributesOfEveryOperator) {
  SelectOperatorCollection collection;
  hHandle<Op> b = atLeast("B", 1);
  hHandle<Op> a = atLeast("A", 1);
  // b now names B and A, and a names A, so every operator receives the sorted distinct list {A,
  // B}.
  b->addAttribute(hUCString("A"));
  hHandle<Op> or1 = logic(Op::LOGIC_OR);
  for (hHandle<Op> const& item : {b, or1, a}) collection.addOperator(item);
  hHandle<Store> store = over(fourInstances());
  EXPECT_EQ(collection.doSelection(store), (Selection{1, 2, 3}));
  Texts const names{"A", "B"};
  EXPECT_EQ(callsOf(a), (std::vector<Call>{{4, true, 1, 4, names}}));
  EXPECT_EQ(callsOf(or1), (std::vector<Call>{{4, false, 1, 4, names}}));
  // One range read per distinct attribute, in name order, though A is named twice.
  EXPECT_EQ(recording->takeReads(), (Texts{"read(range) A 1 4", "read(range) B 1 4"}));
  std::vector<hUCString> all = collection.getAllAttributeNames();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(std::string(all[0].c_str()), "A");
}

TEST_F(SelectOperatorCollectionTest, AnEmptyStoreGivesAnEmptySelection) {
  InMemoryStoreBuilder empty("empty");
  empty.attribute("A", hINT32, {});
  for (bool withOperator : {false, true}) {
    SCOPED_TRACE(withOperator);
    SelectOperatorCollection collection;
    collection.setNegateSelection(true);
    if (withOperator) collection.addOperator(atLeast("A", 1));
    // With no instances, the shortcut has nothing to list and the batch loop never starts, so
    // negation yields nothing either way.
    EXPECT_EQ(collection.doSelection(over(empty)), Selection{});
  }
}

TEST_F(SelectOperatorCollectionTest, ManyInstancesRunInBatchesWithTheirOwnFilterEntries) {
  std::vector<double> values(25000, 1.0);
  hHandle<Store> store = over(InMemoryStoreBuilder("big").attribute("A", hINT32, values));
  std::vector<unsigned int> filter(25000, 1);
  // Instance 20001 is the first of the third batch, so its filter entry must be taken by absolute
  // number, not by position in the batch.
  filter[20000] = 0;  // instance 20001
  SelectOperatorCollection collection(filter);
  hHandle<Op> a = atLeast("A", 1);
  collection.addOperator(a);
  Selection chosen = collection.doSelection(store);
  ASSERT_EQ(chosen.size(), 24999u);
  EXPECT_EQ(chosen[19999], 20000u);
  // With 20001 dropped, position 20000 holds 20002.
  EXPECT_EQ(chosen[20000], 20002u);
  Texts const names{"A"};
  EXPECT_EQ(callsOf(a), (std::vector<Call>{{10000, true, 1, 10000, names},
                                           {10000, true, 10001, 20000, names},
                                           {5000, true, 20001, 25000, names}}));
}

TEST_F(SelectOperatorCollectionTest, TheFilterMustCoverEveryInstance) {
  hHandle<Store> store = over(fourInstances());
  // The size check comes before the shortcut, so it applies even without operators; four entries
  // for four instances pass.
  SelectOperatorCollection exact(std::vector<unsigned int>{1, 1, 1, 1});
  EXPECT_EQ(exact.doSelection(store), (Selection{1, 2, 3, 4}));
  SelectOperatorCollection shorter(std::vector<unsigned int>{1, 1, 1});
  shorter.addOperator(atLeast("A", 1));
  expectUtlExcept([&] { shorter.doSelection(store); },
                  "Supplied instance filter is too small -- 3 instances in filter -- 4 instances in store",
                  "SelectStoreDecorator::doSelection");
}

TEST_F(SelectOperatorCollectionTest, AttributesOfMoreThanOneValueAreRefused) {
  SelectOperatorCollection collection;
  // TRACE holds two values an instance, which myBuildAttributeList refuses before any batch is
  // read.
  collection.addOperator(atLeast("TRACE", 1));
  expectUtlExcept([&] { collection.doSelection(over(fourInstances())); },
                  "Attribute 'TRACE' in Store 'four' has more than one element (2).",
                  "SelectStoreDecorator::mySetupRead");
}

TEST_F(SelectOperatorCollectionTest, TheStoreIsAskedForAttributesOnlyWhenTheListChanges) {
  hHandle<Store> store = over(fourInstances());
  SelectOperatorCollection collection;
  collection.addOperator(atLeast("B", 1));
  EXPECT_EQ(collection.doSelection(store), (Selection{2, 3}));
  EXPECT_EQ(attributeRequests(*recording), Texts{"getAttribute B"});
  EXPECT_EQ(collection.doSelection(store), (Selection{2, 3}));
  // The same store name and the same names, so the cached descriptions are reused and nothing is
  // asked.
  EXPECT_EQ(attributeRequests(*recording), Texts{});

  // A new operator's attribute is asked for, on a store of the same name.
  collection.addOperator(logic(Op::LOGIC_AND));
  collection.addOperator(atLeast("A", 1));
  EXPECT_EQ(collection.doSelection(store), (Selection{2}));
  // The new name forces a full rebuild, so B is asked for again, after A in sorted order.
  EXPECT_EQ(attributeRequests(*recording), (Texts{"getAttribute A", "getAttribute B"}));
}

// A recording store whose name is blank.
class UnnamedStore : public RecordingStore {
 public:
  hLCString getName() const override { return hLCString(); }
};

// A blank name still compares equal between runs, so the second run reuses the cached list and
// gives the same result.
TEST_F(SelectOperatorCollectionTest, AnUnnamedStoreStillRunsItsOperators) {
  SelectOperatorCollection collection;
  collection.addOperator(atLeast("A", 1));
  UnnamedStore* unnamed = new UnnamedStore;
  unnamed->answeredBy(fourInstances().build());
  hHandle<Store> store(unnamed);
  EXPECT_EQ(collection.doSelection(store), (Selection{1, 2}));
  EXPECT_EQ(collection.doSelection(store), (Selection{1, 2}));
}

TEST_F(SelectOperatorCollectionTest, BatchSizesOfZeroOrBelowAreRefused) {
  SelectOperatorCollection collection;
  for (int size : {0, -5}) {
    expectUtlExcept([&] { collection.setBatchSize(size); },
                    "The batch size must be greater than zero, not " + std::to_string(size) + ".",
                    "SelectOperatorCollection::setBatchSize");
  }
  EXPECT_EQ(collection.getBatchSize(), 10000);
  collection.setBatchSize(1);
  collection.addOperator(atLeast("B", 1));
  // Size 1 runs four one-instance batches and must give the same result as one batch.
  EXPECT_EQ(collection.doSelection(over(fourInstances())), (Selection{2, 3}));
}

TEST_F(SelectOperatorCollectionTest, EveryRunStartsAfreshAfterAFailedOne) {
  SelectOperatorCollection collection;
  hHandle<Op> a = atLeast("A", 1);
  collection.addOperator(a);
  hHandle<Op> empty;
  collection.addOperator(empty);
  // getAllAttributeNames skips the empty handle, but the NO_ATTRIBUTES scan dereferences it, which
  // fails.
  expectUtlExcept([&] { collection.doSelection(over(fourInstances())); }, "Trying to get a NULL pointer",
                  "hHandle::get()");

  // A run that fails inside the batches leaves nothing behind either.
  SelectOperatorCollection failing;
  hHandle<Op> b = atLeast("B", 1);
  hHandle<Op> or1 = logic(Op::LOGIC_OR);
  // OR twice in a row passes setup and fails in myJoin, inside the first batch.
  for (hHandle<Op> const& item : {b, or1, or1, b}) failing.addOperator(item);
  hHandle<Store> store = over(fourInstances());
  EXPECT_FALSE(raisedBy([&] { failing.doSelection(store); }).reason.empty());
  // Forgets b's calls from the failed run, so the count below covers the next run only.
  callsOf(b).clear();
  // The same collection, its logic pair mended through the shared handle.
  or1->setOperatorClass(Op::SELECTION);
  // Through the shared handle, or1 becomes a select operator of type NO_ATTRIBUTES, so the next
  // run rebuilds the evaluation list with a mark array for it.
  or1->setOperatorType(Op::NO_ATTRIBUTES);
  EXPECT_EQ(failing.doSelection(store), (Selection{2, 3}));
  // b is in the list twice: one batch, two calls, nothing left of the failed run.
  EXPECT_EQ(callsOf(b).size(), 2u);
}

TEST_F(SelectOperatorCollectionTest, SettingsAreKept) {
  SelectOperatorCollection collection;
  EXPECT_EQ(collection.getBatchSize(), 10000);
  EXPECT_FALSE(collection.getNegateSelection());
  EXPECT_FALSE(collection.getDebugMode());
  collection.setDebugMode(true);
  EXPECT_TRUE(collection.getDebugMode());
}

}  // namespace
