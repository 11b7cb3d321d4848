/*
 * Tests the merged store over small in-memory stores with an INT32 KEY and ID: a closed store is
 * refused at construction, the ascending flag orders the merged view, stores join only until the
 * first query, the read-ahead budget decides how the key scan reads, queries split between the
 * merge and the first store, and each refused operation reports its own origin.
 */
#include "decorators/MergeStoreDecorator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "decorators/testing/IdentifierOrder.h"
#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/RecordingStore.h"
#include "model/Property.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<double> Values;
typedef std::vector<std::string> Texts;

hHandle<Store> store(char const* name, Values const& keys, Values const& ids) {
  return InMemoryStoreBuilder(name).key("KEY", hINT32, keys).attribute("ID", hINT32, ids).build();
}

// Reads an INT32 attribute over a range and returns its values as doubles, so views compare as
// plain vectors.
Values read(Store const& s, char const* name, unsigned int first, unsigned int last) {
  Attribute values(name, "", hINT32, 1, 0.0, 0.0);
  s.read(values, first, last);
  return attributeValues(values);
}

class MergeStoreDecoratorTest : public QuietTest {};

TEST_F(MergeStoreDecoratorTest, AStoreThatIsNotOpenIsRefusedAtConstruction) {
  RecordingStore* closed = new RecordingStore;
  // The recording store then reports itself closed, so the merge rejects it while the constructor
  // adds it.
  closed->openAnswer = false;
  hHandle<Store> handle(closed);
  expectUtlExcept([&] { MergeStoreDecorator merged(handle, 0, true); },
                  "Trying to add the store 'survey_b.7' but it's not been opened!",
                  "MergeMethodNoSecondarySort::myDoAddStore");
}

TEST_F(MergeStoreDecoratorTest, TheAscendingFlagSetsTheOrder) {
  for (bool ascending : {true, false}) {
    SCOPED_TRACE(ascending);
    MergeStoreDecorator merged(store("a", {2, 9}, {1, 2}), 0, ascending);
    merged.addStore(store("b", {5}, {3}));
    // Keys 2 and 9 from a and 5 from b interleave, so IDs follow as 1, 3, 2 and reverse when
    // descending.
    EXPECT_EQ(read(merged, "KEY", 1, 3), ascending ? (Values{2, 5, 9}) : (Values{9, 5, 2}));
    EXPECT_EQ(read(merged, "ID", 1, 3), ascending ? (Values{1, 3, 2}) : (Values{2, 3, 1}));
  }
}

TEST_F(MergeStoreDecoratorTest, StoresJoinUntilTheFirstQuery) {
  MergeStoreDecorator merged(store("a", {1, 3}, {1, 2}), 16, true);
  merged.addStore(store("b", {2}, {3}));
  // This first query validates the merge, so the next addStore is refused and the count stays 3.
  EXPECT_EQ(merged.getNInstances(), 3u);
  expectUtlExcept([&] { merged.addStore(store("c", {4}, {4})); }, "Cannot add stores after we've validated everything!",
                  "MergeMethodBase::addStore");
  EXPECT_EQ(merged.getNInstances(), 3u);
  Attribute ids(merged.getAttribute(hUCString("ID")));
  merged.read(ids, std::vector<unsigned int>{3, 1});
  // Merged keys are 1, 2, 3; instance 3 is a's key 3 with ID 2 and instance 1 is a's key 1 with ID
  // 1.
  EXPECT_EQ(attributeValues(ids), (Values{2, 1}));
}

TEST_F(MergeStoreDecoratorTest, ABudgetOfZeroScansTheKeysChunkByChunk) {
  Values keys(25000);
  for (unsigned int i = 0; i < keys.size(); ++i) keys[i] = i;
  struct Case {
    unsigned int megabytes;
    Texts reads;
  };
  for (Case const& c :
       {Case{0, {"read(range) KEY 1 10240", "read(range) KEY 10241 20480", "read(range) KEY 20481 25000"}},
        Case{1, {"read(range) KEY 1 25000"}}}) {
    SCOPED_TRACE(c.megabytes);
    RecordingStore* recording = new RecordingStore;
    recording->answeredBy(store("a", keys, keys));
    MergeStoreDecorator merged(hHandle<Store>(recording), c.megabytes, true);
    // Asking for the count triggers the key scan whose reads are checked next.
    EXPECT_EQ(merged.getNInstances(), 25000u);
    EXPECT_EQ(recording->takeReads(), c.reads);
  }
}

TEST_F(MergeStoreDecoratorTest, TheMergeAnswersForTheViewAndTheFirstStoreForTheRest) {
  RecordingStore* first = new RecordingStore;
  first->answeredBy(InMemoryStoreBuilder("a").key("KEY", hINT32, {4, 1}).attribute("ID", hINT32, {1, 2}).build());
  hHandle<Store> firstHandle(first);
  MergeStoreDecorator merged(firstHandle, 0, true);
  merged.addStore(InMemoryStoreBuilder("b")
                      .key("KEY", hINT32, {3})
                      .attribute("ID", hINT32, {3})
                      .attribute("DEPTH", hFLOAT32, {7})
                      .build());

  // DEPTH, present only in b, appears in the full list after the shared attributes, yet the
  // class-filtered list and hasAttribute below leave it out.
  EXPECT_EQ(elementNames(merged.getAttributeList()), joined(inIdentifierOrder({"KEY", "ID"}), {"DEPTH"}));
  std::list<Attribute> list;
  merged.getAttributeList(list);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(elementNames(merged.getAttributeList(hUCString(""), AttributeMatch::CLASS_OR_BLANK)), (Texts{"KEY", "ID"}));
  EXPECT_FALSE(merged.hasAttribute(hUCString("DEPTH")));
  EXPECT_EQ(elementNames(merged.getKeyList()), (Texts{"KEY"}));
  KeyList keys;
  merged.getKeyList(keys);
  EXPECT_EQ(keys.getNKeys(), 1u);
  EXPECT_EQ(testText(merged.getAttributeSetName()), "a");
  EXPECT_EQ(merged.getAttributeSetList().size(), 1u);
  std::list<hLCString> names;
  merged.getAttributeSetList(names);
  EXPECT_EQ(names.size(), 1u);
  merged.openAttributeSet(hLCString(""));
  // Only a blank name or the first store's set name, here "a", is accepted.
  expectUtlExcept([&] { merged.openAttributeSet(hLCString("other")); },
                  "Invalid attribute set name 'other' ... we expect blank or 'a'!",
                  "MergeMethodNoSecondarySort::openAttributeSet");
  // Merged keys 1, 3, 4 come from a, b and a, so their IDs read 2, 3, 1.
  EXPECT_EQ(read(merged, "ID", 1, 3), (Values{2, 3, 1}));

  // Unique values and groups describe the first store; close closes it alone.
  first->take();
  Attribute unique("ID", "", hINT32, 1, 0.0, 0.0);
  merged.getUnique(unique, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(attributeValues(unique), (Values{1, 2}));
  std::vector<unsigned int> sizes;
  merged.getGroupsAndSizes(unique, sizes, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(sizes, (std::vector<unsigned int>{1, 1}));
  EXPECT_EQ(testText(merged.getName()), "a");
  merged.close();
  Texts calls = first->take();
  // Each of these went to the first store alone, and closing it leaves the whole view closed.
  EXPECT_EQ(calls, (Texts{"getUnique ID 1", "getGroupsAndSizes ID 1", "getName", "close"}));
  EXPECT_FALSE(merged.isOpen());
}

TEST_F(MergeStoreDecoratorTest, WritesAndReadsByGroupsOrKeysAreRefused) {
  MergeStoreDecorator merged(store("a", {1}, {1}), 0, true);
  Attribute values("ID", "", hINT32, 1, 0.0, 0.0);
  values.resize(1, nullptr, nullptr, nullptr);
  Attribute groups("KEY", "", hINT32, 1, 0.0, 0.0);
  KeyList keys = merged.getKeyList();
  std::vector<unsigned int> list{1};
  struct Case {
    char const* origin;
    std::function<void()> call;
  };
  std::vector<Case> const cases = {
      {"MergeStoreDecorator::write(range)", [&] { merged.write(values, 1, 1); }},
      {"MergeStoreDecorator::write(list)", [&] { merged.write(values, list); }},
      {"MergeStoreDecorator::write(groups)", [&] { merged.write(values, groups, 1, 1); }},
      {"MergeStoreDecorator::write(keys)", [&] { merged.write(values, keys); }},
      {"MergeStoreDecorator::addAttribute", [&] { merged.addAttribute(values); }},
      {"MergeStoreDecorator::addInstances", [&] { merged.addInstances(1); }},
      {"MergeStoreDecorator::read(groups)", [&] { merged.read(values, groups, 1, 1); }},
      {"MergeStoreDecorator::read(keys)", [&] { merged.read(values, keys); }},
  };
  // Every refused operation gives the same text with its own origin.
  for (Case const& c : cases) expectUtlExcept(c.call, "Has not been written yet!", c.origin);
}

TEST_F(MergeStoreDecoratorTest, PropertiesAreTheFirstStores) {
  RecordingStore* first = new RecordingStore;
  first->answeredBy(store("a", {1}, {1}));
  MergeStoreDecorator merged(hHandle<Store>(first), 0, true);
  PropertyI properties;
  properties.addProperty(Property(hUCString("SURVEY"), 3));
  first->take();
  merged = properties;
  // The assignment reached the first store as a single call, and the property landed there.
  EXPECT_EQ(first->take(), (Texts{"operator=(properties)"}));
  EXPECT_TRUE(first->PropertyI::hasProperty(hUCString("SURVEY")));
}

}  // namespace
