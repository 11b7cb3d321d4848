/*
 * Tests of MergeMethodNoSecondarySort, which merges keyed stores into one view ordered by primary
 * key while keeping each run of equal keys from one store together. The fixture builds in-memory
 * stores of KEY and ID and reads the view into float64 descriptions, by range or by list.
 * Equal-key groups from different stores have no set order, so the checks accept either order of
 * such groups. The tests cover dropped empty stores, NaN keys, refused ranges and lists,
 * validation and reset, the counter of group searches, the read-ahead budget and the group dump.
 */
#include "decorators/MergeMethodNoSecondarySort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "decorators/testing/IdentifierOrder.h"
#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/RecordingStore.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/MessageHandling.h"
#include "utility/testing/MessageRecorder.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<double> Values;
typedef std::vector<std::string> Texts;
typedef std::vector<unsigned int> List;

double const nan = std::numeric_limits<double>::quiet_NaN();

// A store of KEY (the key) and ID.
hHandle<Store> store(char const* name, Values const& keys, Values const& ids, DataType keyType = hINT32) {
  // ID is always hINT32; only the key's type can be chosen, and it defaults to hINT32.
  return InMemoryStoreBuilder(name).key("KEY", keyType, keys).attribute("ID", hINT32, ids).build();
}

// A one-value float64 description, so every key and attribute type is read and compared as
// doubles.
Attribute named(char const* name) { return Attribute(name, "", hFLOAT64, 1, 0.0, 0.0); }

class MergeMethodTest : public QuietTest {
 protected:
  // View instances first..last, counted from 1 and inclusive.
  Values range(char const* name, unsigned int first, unsigned int last) {
    Attribute values = named(name);
    merge.read(values, first, last);
    return attributeValues(values);
  }
  // Values come back in the list's order, repeats included.
  Values listed(char const* name, List const& instances) {
    Attribute values = named(name);
    merge.read(values, instances);
    return attributeValues(values);
  }
  // getNInstances validates the stores on first use, so this also runs validation.
  Values all(char const* name) { return range(name, 1, merge.getNInstances()); }

  // A and B of the worked example: keys 1, 1, 2 and 1, 3.
  void worked(bool reverse) {
    // Reverse mode has to be set before validation, which refuses it afterwards. Ascending, the
    // view's keys are 1, 1, 1, 2, 3.
    merge.setReverse(reverse);
    merge.addStore(store("a", {1, 1, 2}, {11, 12, 13}));
    merge.addStore(store("b", {1, 3}, {21, 22}));
  }

  Merge::MergeMethodNoSecondarySort merge;
};

// The key-1 instances: A's group (11, 12) and B's (21) in either order.
bool keyOneInEitherOrder(Values const& ids) { return ids == Values{11, 12, 21} || ids == Values{21, 11, 12}; }

TEST_F(MergeMethodTest, MergesTwoStoresAscending) {
  // A's key-1 run (11, 12) stays whole, and B's 21 may come before or after it; keys 2 and 3 then
  // give 13 and 22.
  worked(false);
  EXPECT_EQ(merge.getNInstances(), 5u);
  EXPECT_EQ(merge.getNStores(), 2u);
  EXPECT_EQ(all("KEY"), (Values{1, 1, 1, 2, 3}));
  Values ids = all("ID");
  EXPECT_TRUE(keyOneInEitherOrder(Values(ids.begin(), ids.begin() + 3))) << testing::PrintToString(ids);
  EXPECT_EQ(Values(ids.begin() + 3, ids.end()), (Values{13, 22}));
  EXPECT_EQ(range("ID", 4, 5), (Values{13, 22}));
}

TEST_F(MergeMethodTest, MergesTwoStoresDescending) {
  // Descending reverses the order of the groups but not the order inside a group, so 11 still
  // comes before 12.
  worked(true);
  EXPECT_EQ(all("KEY"), (Values{3, 2, 1, 1, 1}));
  Values ids = all("ID");
  EXPECT_EQ(Values(ids.begin(), ids.begin() + 2), (Values{22, 13}));
  EXPECT_TRUE(keyOneInEitherOrder(Values(ids.begin() + 2, ids.end()))) << testing::PrintToString(ids);
}

TEST_F(MergeMethodTest, OneAscendingStoreReadsLikeItself) {
  merge.addStore(store("one", {1, 2, 2, 3, 5, 8}, {6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(all("ID"), (Values{6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(range("KEY", 2, 4), (Values{2, 2, 3}));
  // View instance 6 holds ID 1, instance 1 holds ID 6 and instance 3 holds ID 4, all in the list's
  // order.
  EXPECT_EQ(listed("ID", {6, 1, 3}), (Values{1, 6, 4}));
}

TEST_F(MergeMethodTest, RunsOfOneStoreAreOrderedAsGroups) {
  // Runs are only consecutive equal keys, so one store gives three groups here: 2 (ID 1), 1 (ID 2)
  // and 2 (ID 3). The two key-2 groups sort together, in either order.
  merge.addStore(store("runs", {2, 1, 2}, {1, 2, 3}));
  EXPECT_EQ(all("KEY"), (Values{1, 2, 2}));
  Values ids = all("ID");
  EXPECT_EQ(ids[0], 2);
  EXPECT_TRUE(
      (Values(ids.begin() + 1, ids.end()) == Values{1, 3} || Values(ids.begin() + 1, ids.end()) == Values{3, 1}));
}

TEST_F(MergeMethodTest, NanKeysComeLastAscendingAndFirstDescending) {
  // Many NaNs among numbers: the sort's order must stay a strict weak order.
  std::mt19937 random(7);
  Values keys;
  // About a third of the keys are NaN, each its own run because a NaN equals no value, itself
  // included.
  for (int i = 0; i < 3000; ++i) keys.push_back(random() % 3 == 0 ? nan : static_cast<double>(random() % 50));
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse);
    Merge::MergeMethodNoSecondarySort m;
    m.setReverse(reverse);
    // Float32 keys split 1000 and 2000 between the two stores; IDs are constant because only KEY
    // is checked.
    m.addStore(store("left", Values(keys.begin(), keys.begin() + 1000), Values(1000, 1), hFLOAT32));
    m.addStore(store("right", Values(keys.begin() + 1000, keys.end()), Values(2000, 2), hFLOAT32));
    Attribute merged = named("KEY");
    m.read(merged, 1, m.getNInstances());
    Values got = attributeValues(merged);
    ASSERT_EQ(got.size(), keys.size());
    // The NaN count comes from the input, so it also tells where the NaN block must start in the
    // output.
    std::size_t nans =
        static_cast<std::size_t>(std::count_if(keys.begin(), keys.end(), [](double v) { return std::isnan(v); }));
    // Ascending puts the numbers first and the NaNs at the end; descending puts the NaNs first.
    auto numbers = reverse ? got.begin() + nans : got.begin();
    auto nanPart = reverse ? got.begin() : got.end() - nans;
    EXPECT_TRUE(std::all_of(nanPart, nanPart + nans, [](double v) { return std::isnan(v); }));
    Values sortedNumbers(numbers, numbers + (got.size() - nans));
    Values expected = sortedNumbers;
    if (reverse)
      std::sort(expected.rbegin(), expected.rend());
    else
      std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedNumbers, expected);
  }
}

TEST_F(MergeMethodTest, EveryKeyTypeMerges) {
  for (DataType type : {hINT16, hINT32, hINT64, hFLOAT32, hFLOAT64}) {
    SCOPED_TRACE(type);
    Merge::MergeMethodNoSecondarySort m;
    // Whatever the key type, the merged keys are -4, -3, 5, 7, which belong to IDs 4, 1, 3 and 2.
    m.addStore(store("a", {-3, 7}, {1, 2}, type));
    m.addStore(store("b", {5, -4}, {3, 4}, type));
    Attribute ids = named("ID");
    m.read(ids, 1, 4);
    EXPECT_EQ(attributeValues(ids), (Values{4, 1, 3, 2}));
  }
}

TEST_F(MergeMethodTest, AStoreWithoutInstancesIsReportedAndLeftOut) {
  std::vector<std::string> log;
  // A recording handler in exception mode gathers messages into log, so the INFO about the empty
  // store can be checked.
  MessageHandling handling(MessageHandling::optionException, new MessageRecorder(log));
  merge.addStore(store("empty", {}, {}));
  merge.addStore(store("full", {4, 3}, {1, 2}));
  EXPECT_EQ(merge.getNInstances(), 2u);
  EXPECT_EQ(merge.getNStores(), 1u);
  EXPECT_EQ(log, (Texts{"INFO:MergeMethodNoSecondarySort::validateStores:The store empty.0 will be ignored as it "
                        "does not contain any data"}));
  // Keys 4 and 3 sort to 3 (ID 2) and then 4 (ID 1).
  EXPECT_EQ(all("ID"), (Values{2, 1}));
  // The set name and the attribute questions are the first kept store's.
  EXPECT_EQ(testText(merge.getAttributeSetName()), "full");
}

TEST_F(MergeMethodTest, AllStoresEmptyGiveNoInstanceAndRefuseEveryRange) {
  merge.addStore(store("e1", {}, {}));
  merge.addStore(store("e2", {}, {}));
  EXPECT_EQ(merge.getNInstances(), 0u);
  // All stores are dropped, so the view is 1:0 and any range is refused.
  EXPECT_EQ(merge.getNStores(), 0u);
  EXPECT_FALSE(merge.hasAttribute(hUCString("ID")));
  EXPECT_TRUE(merge.getAttributeList().empty());
  EXPECT_EQ(testText(merge.getAttributeSetName()), "");
  expectUtlExcept([&] { range("ID", 1, 1); }, "INvalid range specification 1:1 ... valid values are 1:0",
                  "MergeMethodNoSecondarySort::read(range)");
  expectUtlExcept(
      [&] {
        // The list {2, 1} is not an ascending consecutive run, so it is looked up instance by
        // instance, and with no groups the lookup fails.
        listed("ID", {2, 1});
      },
      "Internal error, could not find instance 2 in the group bins!", "MergeMethodNoSecondarySort::read(list)");
}

TEST_F(MergeMethodTest, RangesOutsideTheViewAreRefused) {
  worked(false);
  struct Case {
    unsigned int first;
    unsigned int last;
    char const* text;
  };
  // First 0, first after last, last past 5, and a range wholly past the view, all against the five
  // instances of the worked example.
  for (Case const& c : {Case{0, 3, "INvalid range specification 0:3 ... valid values are 1:5"},
                        Case{4, 3, "INvalid range specification 4:3 ... valid values are 1:5"},
                        Case{1, 6, "INvalid range specification 1:6 ... valid values are 1:5"},
                        Case{6, 6, "INvalid range specification 6:6 ... valid values are 1:5"}}) {
    expectUtlExcept([&] { range("ID", c.first, c.last); }, c.text, "MergeMethodNoSecondarySort::read(range)");
  }
}

TEST_F(MergeMethodTest, ARangeStartingWhereTheLastOneStartedSearchesNoGroup) {
  // Each key is one run per store, so the view is eight one-instance groups with keys 1, 1, 2, 2,
  // 3, 3, 4, 4.
  merge.addStore(store("a", {1, 2, 3, 4}, {1, 2, 3, 4}));
  merge.addStore(store("b", {1, 2, 3, 4}, {5, 6, 7, 8}));
  EXPECT_EQ(range("KEY", 3, 6), (Values{2, 2, 3, 3}));
  unsigned long long searches = merge.getNGroupSearches();
  // The first read at instance 3 needs one search for its group.
  EXPECT_EQ(searches, 1u);
  // Another read that starts at instance 3, even of another attribute or a shorter range, reuses
  // the remembered group and adds no search.
  EXPECT_EQ(range("KEY", 3, 6), (Values{2, 2, 3, 3}));
  Values ids = range("ID", 3, 4);
  EXPECT_TRUE((ids == Values{2, 6} || ids == Values{6, 2}));
  EXPECT_EQ(merge.getNGroupSearches(), searches);
  // A new first instance searches; instance 1 needs no search.
  range("ID", 4, 4);
  EXPECT_EQ(merge.getNGroupSearches(), searches + 1);
  // Starting at instance 1 starts at the first group, so no search is counted.
  range("ID", 1, 8);
  EXPECT_EQ(merge.getNGroupSearches(), searches + 1);
}

TEST_F(MergeMethodTest, ListsReadAsRangesOrInstanceByInstance) {
  worked(false);
  Values ids = all("ID");
  // A consecutive ascending list is read as the range 3..5.
  EXPECT_EQ(listed("ID", {3, 4, 5}), Values(ids.begin() + 2, ids.end()));
  EXPECT_EQ(listed("ID", {5, 1}), (Values{22, ids[0]}));
  // A repeated or unordered list goes instance by instance, repeats included.
  EXPECT_EQ(listed("ID", {4, 4, 2, 5, 4}), (Values{13, 13, ids[1], 22, 13}));
  EXPECT_EQ(listed("KEY", {5, 4, 3, 2, 1}), (Values{3, 2, 1, 1, 1}));
  char const* origin = "MergeMethodNoSecondarySort::read(list)";
  expectUtlExcept(
      [&] {
        listed("ID", {1, 6});
      },
      "Internal error, could not find instance 6 in the group bins!", origin);
  expectUtlExcept(
      [&] {
        listed("ID", {0, 2});
      },
      "Internal error, could not find instance 0 in the group bins!", origin);
  // An empty list is refused before any lookup.
  expectUtlExcept([&] { listed("ID", {}); }, "No list specified!", origin);
  // A list that is a range past the view is the range read's refusal.
  expectUtlExcept(
      [&] {
        // {5, 6} is consecutive, so it reaches the range check and fails with that check's message
        // and origin.
        listed("ID", {5, 6});
      },
      "INvalid range specification 5:6 ... valid values are 1:5", "MergeMethodNoSecondarySort::read(range)");
}

TEST_F(MergeMethodTest, AnAttributeOneStoreLacksReadsAsZeroBytesThere) {
  merge.addStore(store("a", {1, 3}, {1, 2}));
  merge.addStore(InMemoryStoreBuilder("b")
                     .key("KEY", hINT32, {2, 4})
                     .attribute("ID", hINT32, {3, 4})
                     .attribute("DEPTH", hFLOAT32, {250, 450})
                     .texts("NAME", {"x", "y"})
                     .build());
  // The keys interleave as 1 (a), 2 (b), 3 (a), 4 (b); a lacks DEPTH, so its instances read as
  // zero.
  EXPECT_EQ(all("DEPTH"), (Values{0, 250, 0, 450}));
  EXPECT_EQ(listed("DEPTH", {4, 1, 2}), (Values{450, 0, 250}));
  Attribute names("NAME", "", hSTRING, 1, 0.0, 0.0);
  merge.read(names, 1, 2);
  // A text that store a lacks reads as blank.
  EXPECT_EQ(testText(names.getString(1)), "");
  EXPECT_EQ(testText(names.getString(2)), "x");
  // The list holds both stores' attributes, each store's new ones in identifier
  // order; the questions are the first store's.
  EXPECT_EQ(elementNames(merge.getAttributeList()),
            joined(inIdentifierOrder({"KEY", "ID"}), inIdentifierOrder({"DEPTH", "NAME"})));
  // hasAttribute looks only at the first store, which lacks DEPTH.
  EXPECT_FALSE(merge.hasAttribute(hUCString("DEPTH")));
  EXPECT_TRUE(merge.hasAttribute(hUCString("ID")));
  EXPECT_EQ(testText(merge.getAttribute(hUCString("ID")).getName()), "ID");
}

TEST_F(MergeMethodTest, UnsupportedPrimaryKeysAreRefusedWhenTheFirstStoreIsAdded) {
  char const* origin = "MergeMethodNoSecondarySort::myDoAddStore";
  // A text key: of the attribute types, the one the merge cannot order
  // (attributes of the other types, hUINT32 among them, cannot be made).
  Merge::MergeMethodNoSecondarySort texts;
  // Resized to one instance so the store built from it has data; the key type is refused when the
  // store is added, not at validation.
  Attribute name("NAME", "", hSTRING, 1, 0.0, 0.0);
  name.resize(1, nullptr, nullptr, nullptr);
  expectUtlExcept([&] { texts.addStore(InMemoryStoreBuilder("texts").key(name).build()); },
                  "The store 'texts.0' contains a key of datatype hSTRING but we do not support this!", origin);
  Merge::MergeMethodNoSecondarySort pairs;
  // One int32 key with two values per instance: only length 1 is accepted.
  Attribute pair("KEY", "", hINT32, 2, 0.0, 0.0);
  pair.resize(1, nullptr, nullptr, nullptr);
  expectUtlExcept([&] { pairs.addStore(InMemoryStoreBuilder("pairs").key(pair).build()); },
                  "The store 'pairs.0' contains the primary key length of 2 ... we only support length = 1!!", origin);
  // A refused store is not kept.
  EXPECT_EQ(pairs.getNInstances(), 0u);
}

TEST_F(MergeMethodTest, AStoreThatIsNotOpenIsRefused) {
  // The store owns the recording store through the handle; openAnswer false makes it report as not
  // opened. The label in the message is its name and version.
  RecordingStore* closed = new RecordingStore;
  closed->openAnswer = false;
  expectUtlExcept([&] { merge.addStore(hHandle<Store>(closed)); },
                  "Trying to add the store 'survey_b.7' but it's not been opened!",
                  "MergeMethodNoSecondarySort::myDoAddStore");
}

TEST_F(MergeMethodTest, DifferencesAreEachReportedBeforeTheMergeIsRefused) {
  std::vector<std::string> log;
  MessageHandling handling(MessageHandling::optionException, new MessageRecorder(log));
  merge.addStore(store("a", {1}, {1}));
  // b's key is LINE, not KEY; c keeps KEY but its ID is float64. Both differences are logged
  // before one fatal error.
  merge.addStore(InMemoryStoreBuilder("b").key("LINE", hINT32, {1}).attribute("ID", hINT32, {1}).build());
  merge.addStore(InMemoryStoreBuilder("c").key("KEY", hINT32, {2}).attribute("ID", hFLOAT64, {1}).build());
  expectUtlExcept([&] { merge.getNInstances(); }, "Differences found, cannot continue!",
                  "MergeMethodNoSecondarySort::validateStores");
  EXPECT_EQ(log, (Texts{"ERROR:MergeMethodNoSecondarySort::validateStores:The keys for 'b.0' do not match 'a.0'!",
                        "ERROR:MergeMethodNoSecondarySort::validateStores:The attribute 'ID' is not the same in all "
                        "the stores!"}));
}

TEST_F(MergeMethodTest, AFailedValidationLeavesTheStoresAsAddedAndIsRepeated) {
  std::vector<std::string> log;
  MessageHandling handling(MessageHandling::optionException, new MessageRecorder(log));
  merge.addStore(store("a", {1}, {1}));
  merge.addStore(store("empty", {}, {}));
  merge.addStore(InMemoryStoreBuilder("b").key("LINE", hINT32, {1}).attribute("ID", hINT32, {1}).build());
  Texts const once = {
      "ERROR:MergeMethodNoSecondarySort::validateStores:The keys for 'b.0' do not match 'a.0'!",
      "INFO:MergeMethodNoSecondarySort::validateStores:The store empty.0 will be ignored as it does not contain any "
      "data",
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    log.clear();
    expectUtlExcept([&] { merge.getNInstances(); }, "Differences found, cannot continue!",
                    "MergeMethodNoSecondarySort::validateStores");
    // Sorting makes the check independent of the order of the two messages; ERROR sorts before
    // INFO.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, once);
    // A failed validation leaves the merge unvalidated, so the same checks run again with the same
    // result and stores can still be added.
    EXPECT_FALSE(merge.isValidated());
  }
  // Still taking stores.
  merge.addStore(store("d", {1}, {1}));
}

TEST_F(MergeMethodTest, VariableLengthAttributesAreRefusedAtValidation) {
  std::vector<std::string> log;
  MessageHandling handling(MessageHandling::optionException, new MessageRecorder(log));
  Attribute picks("PICKS", "", hFLOAT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  // Two instances of lengths 1 and 2 over three floats; the description takes ownership of the
  // arrays.
  picks.resize(2, new float[3]{1, 2, 3}, new int[2]{1, 2}, nullptr);  // adopted
  merge.addStore(InMemoryStoreBuilder("v").key("KEY", hINT32, {1, 2}).attribute(picks).build());
  expectUtlExcept([&] { merge.getNInstances(); }, "Differences found, cannot continue!",
                  "MergeMethodNoSecondarySort::validateStores");
  EXPECT_EQ(log, (Texts{"ERROR:MergeMethodNoSecondarySort::validateStores:The attribute 'PICKS' of the store 'v.0' is "
                        "of variable length: it cannot be merged!"}));
}

TEST_F(MergeMethodTest, ValidationFixesTheViewUntilReset) {
  worked(false);
  EXPECT_FALSE(merge.isValidated());
  merge.validateStores();
  EXPECT_TRUE(merge.isValidated());
  expectUtlExcept([&] { merge.addStore(store("c", {1}, {1})); }, "Cannot add stores after we've validated everything!",
                  "MergeMethodBase::addStore");
  expectUtlExcept([&] { merge.setReverse(true); }, "Cannot set reverse mode after we've validated everything!",
                  "MergeMethodBase::setReverse");
  // The cache size can still be set after validation; reset puts it back to 0.
  merge.setCacheMegabytes(3);
  merge.reset();
  EXPECT_FALSE(merge.isValidated());
  EXPECT_EQ(merge.getCacheMegabytes(), 0u);
  // reset also drops the earlier stores, so only c is merged: keys 2, 1 give IDs 2, 1.
  merge.addStore(store("c", {2, 1}, {1, 2}));
  EXPECT_EQ(all("ID"), (Values{2, 1}));
}

TEST_F(MergeMethodTest, KeysSetsAndAttributeSetNamesAreTheFirstStores) {
  worked(false);
  KeyList keys = merge.getKeyList();
  ASSERT_EQ(keys.getNKeys(), 1u);
  EXPECT_EQ(testText(keys.begin()->getName()), "KEY");
  KeyList filled;
  merge.getKeyList(filled);
  EXPECT_TRUE(filled == keys);
  EXPECT_EQ(merge.getAttributeSetList().size(), 1u);
  std::list<hLCString> names;
  merge.getAttributeSetList(names);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(testText(names.front()), "a");
  std::list<Attribute> attributes;
  merge.getAttributeList(attributes);
  EXPECT_EQ(elementNames(attributes), inIdentifierOrder({"KEY", "ID"}));
  // Both a blank name and "A" are accepted; any other name is refused.
  merge.openAttributeSet(hLCString(""));
  merge.openAttributeSet(hLCString("A"));
  expectUtlExcept([&] { merge.openAttributeSet(hLCString("gathers")); },
                  "Invalid attribute set name 'gathers' ... we expect blank or 'a'!",
                  "MergeMethodNoSecondarySort::openAttributeSet");
}

// The key scans' read-ahead: the budget shared by the stores, by the bytes
// of one instance of all merged attributes (KEY and ID: 8).
TEST_F(MergeMethodTest, TheReadAheadBudgetIsSharedByTheStoresIn64Bits) {
  struct Case {
    unsigned int megabytes;
    Texts reads;
  };
  // Keys 0..99999; the big store holds them in order, so its scan reads KEY in chunks.
  Values keys(100000);
  for (unsigned int i = 0; i < keys.size(); ++i) keys[i] = i;
  std::vector<Case> const cases = {
      // 1 MB / 8 bytes / 2 stores = 65,536 instances a refill.
      {1, {"read(range) KEY 1 65536", "read(range) KEY 65537 71680", "read(range) KEY 71681 100000"}},
      // 4096 MB would wrap to 0 in 32 bits; here it holds the whole store.
      {4096, {"read(range) KEY 1 100000"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.megabytes);
    Merge::MergeMethodNoSecondarySort m;
    m.setCacheMegabytes(c.megabytes);
    RecordingStore* recording = new RecordingStore;
    recording->answeredBy(store("big", keys, keys));
    m.addStore(hHandle<Store>(recording));
    m.addStore(store("small", {5}, {1}));
    // The 100000 instances of big and the one instance of small.
    EXPECT_EQ(m.getNInstances(), 100001u);
    EXPECT_EQ(recording->takeReads(), c.reads);
  }
}

TEST_F(MergeMethodTest, ManyGroupsOfInterleavedStores) {
  unsigned int const n = 30000;
  std::vector<Values> keys(3);
  // Keys 0..29999 are dealt to three stores in turn, so every key is its own group and the view
  // interleaves all three stores.
  for (unsigned int i = 0; i < n; ++i) keys[i % 3].push_back(static_cast<double>(i));
  for (auto& k : keys) merge.addStore(store("part", k, k));
  EXPECT_EQ(merge.getNInstances(), n);
  Values expected(n);
  for (unsigned int i = 0; i < expected.size(); ++i) expected[i] = i;
  EXPECT_EQ(range("ID", 1, n), expected);
  EXPECT_EQ(range("ID", 101, 103), (Values{100, 101, 102}));
  // View instance n - 1 is key 29998, instance 1 is key 0, and instance n / 2 is key 14999.
  EXPECT_EQ(listed("ID", {n - 1, 1, n / 2}), (Values{n - 2.0, 0, n / 2 - 1.0}));
}

TEST_F(MergeMethodTest, TheGroupDumpListsEveryGroupInViewOrder) {
  worked(false);
  merge.validateStores();
  testing::internal::CaptureStdout();
  // The dump needs validated stores, since the view numbers come from the sorted groups.
  merge.myDumpGroups();
  std::string out = capturedStdout();
  EXPECT_EQ(out.substr(0, 2), "\n\n");
  EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
  // Two leading blank lines, four group lines and two trailing newlines. The view's groups are A
  // key 1, B key 1, A key 2 and B key 3.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 8);
  EXPECT_NE(out.find("i#=4 - st=a.0("), std::string::npos) << out;
  // A's key-2 group is view instance 4, store instance 3, one instance, and B's key-3 group
  // follows as view instance 5.
  EXPECT_NE(out.find(") - si=3 - #i=1\ni#=5 - st=b.0("), std::string::npos) << out;
}

}  // namespace
