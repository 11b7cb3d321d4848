/*
 * Tests a SelectStoreDecorator over a RecordingStore that answers from a forty-instance in-memory
 * store, so each test checks both the view's answers and the exact calls the decorator makes on
 * the store. Operators are added to the decorator or to the collection it holds. The selection
 * they give numbers the view's instances from 1, and reads of the view turn into list reads of the
 * store instances behind those numbers. The tests cover out-of-range and write refusals,
 * recomputing the selection, retry after a failed selection, grouped and keyed reads in the view's
 * numbering, and what passes straight to the store.
 */
#include "decorators/SelectStoreDecorator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "decorators/testing/SelectTestOperators.h"
#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/RecordingStore.h"
#include "framework/testing/StoreValues.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

// Values holds attribute values as doubles, List holds instance numbers, and Calls holds the
// recorded store calls as text.
typedef std::vector<double> Values;
typedef std::vector<unsigned int> List;
typedef std::vector<std::string> Calls;
typedef SelectOperatorBase Op;
using selecttest::atLeast;
using selecttest::callsOf;
using selecttest::instances;
using selecttest::logic;

// 40 instances: ID 1 to 40, GROUP the tens of the ID (0 to 4), OFFSET ten
// times the ID.
InMemoryStoreBuilder fortyInstances() {
  Values ids;
  Values groups;
  Values offsets;
  for (int i = 1; i <= 40; ++i) {
    ids.push_back(i);
    // Integer division puts IDs 1 to 9 in group 0 and 10 to 19 in group 1, and so on, so group 4
    // holds only ID 40 and groups 3 and 4 hold IDs 30 to 40.
    groups.push_back(i / 10);
    offsets.push_back(10 * i);
  }
  InMemoryStoreBuilder builder("forty");
  builder.key("ID", hINT32, ids).attribute("GROUP", hINT32, groups).attribute("OFFSET", hFLOAT32, offsets);
  return builder;
}

class SelectStoreDecoratorTest : public QuietTest {
 protected:
  // The fixture keeps its own handle to the collection, so tests can change the collection the
  // decorator holds. It also keeps a raw pointer to the recording store, which the decorator
  // receives through a handle, to inspect the calls it records.
  SelectStoreDecoratorTest() : collection(new SelectOperatorCollection) {
    recording = new RecordingStore;
    recording->answeredBy(fortyInstances().build());
    select.reset(new SelectStoreDecorator(hHandle<Store>(recording), collection));
  }

  // The values of the named attribute for the view's instances first to last, read through the
  // decorator.
  Values range(char const* name, unsigned int first, unsigned int last) {
    return valuesRead(*select, name, first, last);
  }
  Values listed(char const* name, List const& list) { return valuesRead(*select, name, list); }

  hHandle<SelectOperatorCollection> collection;
  RecordingStore* recording;
  std::unique_ptr<SelectStoreDecorator> select;
};

TEST_F(SelectStoreDecoratorTest, ReadsOfTheViewAreListReadsOfTheSelectedInstances) {
  select->addOperator(instances({5, 9, 12, 40}));
  EXPECT_EQ(select->getNInstances(), 4u);
  EXPECT_EQ(select->getCurrentSelection(), (List{5, 9, 12, 40}));
  // Clears the calls recorded while the selection was computed, so only the reads below are
  // compared.
  recording->take();
  // View instances 2 and 3 are the selection's second and third entries, store instances 9 and 12,
  // read as one list.
  EXPECT_EQ(range("ID", 2, 3), (Values{9, 12}));
  EXPECT_EQ(range("OFFSET", 1, 4), (Values{50, 90, 120, 400}));
  EXPECT_EQ(listed("ID", {3, 1}), (Values{12, 5}));
  // A repeated view instance is read twice, not merged.
  EXPECT_EQ(listed("ID", {2, 2}), (Values{9, 9}));
  EXPECT_EQ(recording->takeReads(), (Calls{"read(list) ID [9,12]", "read(list) OFFSET [5,9,12,40]",
                                           "read(list) ID [12,5]", "read(list) ID [9,9]"}));
  // An empty list reads nothing.
  EXPECT_EQ(listed("ID", {}), Values{});
  EXPECT_EQ(recording->takeReads(), Calls{});
}

TEST_F(SelectStoreDecoratorTest, InstancesOutsideTheSelectionAreRefusedWithoutReading) {
  select->addOperator(instances({5, 9, 12, 40}));
  struct Case {
    std::function<void()> read;
    char const* text;
  };
  Attribute ids("ID", "", hINT32, 1, 0.0, 0.0);
  // The range cases refuse first 0, a last beyond the 4 selected, first after last, and last 0. A
  // list is reported by its first offending instance, given as both first and last.
  std::vector<Case> const cases = {
      {[&] { select->read(ids, 3, 5); }, "Instance out of range first 3 last 5 (size 4)"},
      {[&] { select->read(ids, 5, 5); }, "Instance out of range first 5 last 5 (size 4)"},
      {[&] { select->read(ids, 0, 2); }, "Instance out of range first 0 last 2 (size 4)"},
      {[&] { select->read(ids, 3, 2); }, "Instance out of range first 3 last 2 (size 4)"},
      {[&] { select->read(ids, 1, 0); }, "Instance out of range first 1 last 0 (size 4)"},
      {[&] {
         select->read(ids, List{1, 0});
       },
       "Instance out of range first 0 last 0 (size 4)"},
      {[&] {
         select->read(ids, List{2, 5});
       },
       "Instance out of range first 5 last 5 (size 4)"},
  };
  // Forces the selection now, so take() clears its reads and the empty log below shows that none
  // of the refused reads reached the store.
  select->getNInstances();
  recording->take();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    expectUtlExcept(c.read, c.text, "SelectStoreDecorator::read");
  }
  EXPECT_EQ(recording->takeReads(), Calls{});
}

TEST_F(SelectStoreDecoratorTest, AnEmptySelectionHasNoInstancesToRead) {
  select->addOperator(instances({}));
  EXPECT_EQ(select->getNInstances(), 0u);
  EXPECT_EQ(select->getCurrentSelection(), List{});
  Attribute ids("ID", "", hINT32, 1, 0.0, 0.0);
  // With nothing selected, even instance 1 is out of range.
  expectUtlExcept([&] { select->read(ids, 1, 1); }, "Instance out of range first 1 last 1 (size 0)",
                  "SelectStoreDecorator::read");
}

TEST_F(SelectStoreDecoratorTest, WithoutOperatorsEveryInstanceIsSelected) {
  // With no operator the selection is every store instance in order, so view instance 39 is store
  // instance 39.
  EXPECT_EQ(select->getNInstances(), 40u);
  EXPECT_EQ(range("ID", 39, 40), (Values{39, 40}));
}

TEST_F(SelectStoreDecoratorTest, NewOperatorsAndCollectionsComputeTheSelectionAgain) {
  hHandle<Op> chosen = instances({5, 9, 12, 40});
  select->addOperator(chosen);
  EXPECT_EQ(range("ID", 1, 4), (Values{5, 9, 12, 40}));
  EXPECT_EQ(range("ID", 1, 1), (Values{5}));
  // callsOf counts evaluations of the operator. Two reads after one addOperator evaluate it once,
  // so the selection is kept between reads.
  EXPECT_EQ(callsOf(chosen).size(), 1u);

  select->addOperator(logic(Op::LOGIC_AND));
  select->addOperator(atLeast("OFFSET", 100));
  // The AND keeps the chosen instances whose OFFSET is at least 100, that is ID at least 10: 12
  // and 40.
  EXPECT_EQ(range("ID", 1, 2), (Values{12, 40}));
  EXPECT_EQ(callsOf(chosen).size(), 2u);

  // The collection held: computed again, here after a change made through
  // another handle.
  collection->setNegateSelection(true);
  // The flag set through the fixture's handle is not seen yet: the count stays 2 until the
  // collection is set again.
  EXPECT_EQ(select->getNInstances(), 2u);
  select->setSelection(collection);
  // Negated, the selection is the 40 instances less the 2 chosen, 38, found by a third evaluation
  // of the chosen operator.
  EXPECT_EQ(select->getNInstances(), 38u);
  EXPECT_EQ(callsOf(chosen).size(), 3u);

  hHandle<SelectOperatorCollection> other(new SelectOperatorCollection);
  other->addOperator(atLeast("GROUP", 4));
  select->setSelection(other);
  EXPECT_EQ(range("ID", 1, 1), (Values{40}));
  // The operator of the replaced collection is not evaluated again.
  EXPECT_EQ(callsOf(chosen).size(), 3u);
}

TEST_F(SelectStoreDecoratorTest, AFailedSelectionIsTriedAgainByTheNextOperation) {
  // An instance filter of 39 entries, one short of the store's 40, makes the selection fail at the
  // first operation that needs it.
  hHandle<SelectOperatorCollection> filtered(new SelectOperatorCollection(List(39, 1)));
  filtered->addOperator(atLeast("GROUP", 3));
  select->setSelection(filtered);
  expectUtlExcept([&] { select->getNInstances(); },
                  "Supplied instance filter is too small -- 39 instances in filter -- 40 instances in store",
                  "SelectStoreDecorator::doSelection");
  // The filter is zero-based, so entry 35 excludes store instance 36. GROUP at least 3 then keeps
  // IDs 30 to 40 less 36, 10 instances, and view instances 6 and 7 are 35 and 37.
  List filter(40, 1);
  filter[35] = 0;
  filtered->setInstanceFilter(filter);
  EXPECT_EQ(select->getNInstances(), 10u);
  EXPECT_EQ(range("ID", 6, 7), (Values{35, 37}));
}

TEST_F(SelectStoreDecoratorTest, GroupKeyAndUniqueReadsSeeTheViewsNumbering) {
  select->addOperator(instances({5, 9, 12, 40}));  // groups 0, 0, 1, 4
  Attribute unique = select->getAttribute(hUCString("GROUP"));
  // Unique values over the view: only the groups of 5, 9, 12 and 40, not all five of the store's.
  select->getUnique(unique, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(attributeValues(unique), (Values{0, 1, 4}));

  Attribute groups = select->getAttribute(hUCString("GROUP"));
  std::vector<unsigned int> sizes;
  select->getGroupsAndSizes(groups, sizes, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(attributeValues(groups), (Values{0, 1, 4}));
  // Group 0 holds two selected instances (5 and 9); groups 1 and 4 hold one each.
  EXPECT_EQ(sizes, (List{2, 1, 1}));

  Attribute ids = select->getAttribute(hUCString("ID"));
  // Reads the instances of group 0 within the view, from the first group to the first group.
  select->read(ids, scalars("GROUP", "", hINT32, {0}), 1, 1);
  EXPECT_EQ(attributeValues(ids), (Values{5, 9}));

  KeyList keys;
  keys.addKey(select->getAttribute(hUCString("ID")));
  keys.beginKey()->copyData(scalars("ID", "", hINT32, {40, 9}));
  Attribute offsets = select->getAttribute(hUCString("OFFSET"));
  // A keyed read answers in key order: ID 40 then 9, giving OFFSET 400 and 90.
  select->read(offsets, keys);
  EXPECT_EQ(attributeValues(offsets), (Values{400, 90}));

  // A new selection is a new view: its groups, not those found before.
  select->addOperator(instances({31}));  // 5, 9, 12, 31, 40
  select->getUnique(unique, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(attributeValues(unique), (Values{0, 1, 3, 4}));
  // Group 4 within the new view still holds only ID 40.
  select->read(ids, scalars("GROUP", "", hINT32, {4}), 1, 1);
  EXPECT_EQ(attributeValues(ids), (Values{40}));
  hHandle<SelectOperatorCollection> other(new SelectOperatorCollection);
  other->addOperator(instances({1, 2}));
  select->setSelection(other);
  // The groups are found again for the other collection's selection, IDs 1 and 2, both in group 0.
  select->getGroupsAndSizes(groups, sizes, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(attributeValues(groups), (Values{0}));
  EXPECT_EQ(sizes, (List{2}));
}

TEST_F(SelectStoreDecoratorTest, WritesAndAdditionsAreRefused) {
  Attribute values = scalars("ID", "", hINT32, {1});
  struct Case {
    std::function<void()> call;
    char const* origin;
  };
  std::vector<Case> const cases = {
      {[&] { select->write(values, 1, 1); }, "SelectStoreDecorator::write(range)"},
      {[&] { select->write(values, List{1}); }, "SelectStoreDecorator::write(list)"},
      {[&] { select->write(values, values, 1, 1); }, "SelectStoreDecorator::write(groups)"},
      {[&] { select->write(values, KeyList()); }, "SelectStoreDecorator::write(keys)"},
      {[&] { select->addAttribute(values); }, "SelectStoreDecorator::addAttribute"},
      {[&] { select->addInstances(1); }, "SelectStoreDecorator::addInstances"},
  };
  // Clears the construction's calls, so take() below shows that no refused call reached the store,
  // read or otherwise.
  recording->take();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.origin);
    expectUtlExcept(c.call, "Has not been written yet.", c.origin);
  }
  EXPECT_EQ(recording->take(), Calls{});
}

TEST_F(SelectStoreDecoratorTest, EverythingElseIsTheStores) {
  select->addOperator(instances({2}));
  // Name, attribute list and key list are the store's, even with a selection in place.
  EXPECT_EQ(testText(select->getName()), "forty");
  EXPECT_EQ(elementNames(select->getAttributeList()), (std::vector<std::string>{"ID", "GROUP", "OFFSET"}));
  EXPECT_EQ(elementNames(select->getKeyList()), std::vector<std::string>{"ID"});
  select->setDebugMode(true);
  EXPECT_TRUE(select->getDebugMode());
  // The debug mode set on the decorator reaches the held collection too.
  EXPECT_TRUE(collection->getDebugMode());
}

TEST_F(SelectStoreDecoratorTest, AnEmptyCollectionHandleIsTheHandlesError) {
  // Constructing with an empty collection handle raises nothing; each operation that uses the
  // collection raises the handle's own error instead.
  SelectStoreDecorator empty(fortyInstances().build(), hHandle<SelectOperatorCollection>());
  for (std::function<void()> const& call :
       std::vector<std::function<void()> >{[&] { empty.addOperator(instances({1})); }, [&] { empty.getNInstances(); },
                                           [&] { empty.setDebugMode(true); }}) {
    expectUtlExcept(call, "Trying to get a NULL pointer", "hHandle::get()");
  }
}

}  // namespace
