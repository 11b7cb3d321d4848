/*
 * Tests SortStoreDecorator over a RecordingStore that answers from small in-memory stores,
 * checking both the sorted view's values and the store calls behind them. The expected orders are
 * those of the heap sort, including where it places ties, for one key, two keys and every key
 * type. Other tests check several things: reads map view instances through the index in one list
 * read, and group, unique and key-list answers follow the sorted view. Keys are read in batches of
 * 1024. Bad keys, missing keys, empty stores, out-of-range instances and writes are refused,
 * mostly before any value is read.
 */
#include "decorators/SortStoreDecorator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/RecordingStore.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<std::string> Calls;
typedef std::vector<double> Values;
typedef std::vector<unsigned int> List;

// Short names for the three sort orders used in the cases.
hUtlSort::SortOrder::SortOrderType const up = hUtlSort::SortOrder::ASCENDING;
hUtlSort::SortOrder::SortOrderType const down = hUtlSort::SortOrder::DESCENDING;
hUtlSort::SortOrder::SortOrderType const none = hUtlSort::SortOrder::NONE;

// Five instances: KEY (3, 1, 3, 2, 1), SECOND (1, 9, 0, 4, 9), ID 1 to 5, and
// a text and a two-valued attribute.
InMemoryStoreBuilder fiveInstances(DataType keyType = hINT32, DataType secondType = hFLOAT64) {
  InMemoryStoreBuilder builder("five");
  // Ascending on KEY gives index (2, 5, 4, 3, 1): the tied 1s come out as instances 2, 5 and the
  // tied 3s as 3, 1.
  builder.key("KEY", keyType, {3, 1, 3, 2, 1})
      .attribute("SECOND", secondType, {1, 9, 0, 4, 9})
      .attribute("ID", hINT32, {1, 2, 3, 4, 5})
      .texts("NAME", {"a", "b", "c", "d", "e"})
      .samples("PAIR", hFLOAT32, 2, 0.0, 0.0, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5});
  return builder;
}

class SortStoreDecoratorTest : public QuietTest {
 protected:
  // Each case gets a fresh recording store and decorator, because the decorator builds its index
  // only once.
  void over(InMemoryStoreBuilder const& builder) {
    recording = new RecordingStore;
    recording->answeredBy(builder.build());
    sorted.reset(new SortStoreDecorator(hHandle<Store>(recording)));
  }

  // The values of the view's instances first to last.
  Values range(char const* name, unsigned int first, unsigned int last) {
    Attribute values(name, "", hINT32, 1, 0.0, 0.0);
    values = sorted->getAttribute(hUCString(name));
    sorted->read(values, first, last);
    return attributeValues(values);
  }
  Values listed(char const* name, List const& instances) {
    Attribute values = sorted->getAttribute(hUCString(name));
    sorted->read(values, instances);
    return attributeValues(values);
  }

  RecordingStore* recording = nullptr;
  std::unique_ptr<SortStoreDecorator> sorted;
};

TEST_F(SortStoreDecoratorTest, OneKeyGivesTheHeapSortOrderAndDescendingItsExactReverse) {
  struct Case {
    hUtlSort::SortOrder::SortOrderType order;
    Values ids;
  };
  // NONE sorts as ascending. DESCENDING is the ascending index reversed, so the tie order flips
  // too: 1, 3 and 5, 2.
  for (Case const& c : {Case{up, {2, 5, 4, 3, 1}}, Case{down, {1, 3, 4, 5, 2}}, Case{none, {2, 5, 4, 3, 1}}}) {
    SCOPED_TRACE(c.order);
    over(fiveInstances());
    sorted->addSortKey(hUCString("KEY"), c.order);
    recording->take();
    EXPECT_EQ(range("ID", 1, 5), c.ids);
    // The keys read once, then one list read of the store in the sorted order.
    Calls reads = recording->takeReads();
    ASSERT_EQ(reads.size(), 2u);
    // The single key is read as one range, since five instances fit in one batch.
    EXPECT_EQ(reads[0], "read(range) KEY 1 5");
    std::string order;
    // Joins the expected IDs as text, such as "2,5,4,3,1".
    for (double id : c.ids) order += (order.empty() ? "" : ",") + std::to_string(static_cast<int>(id));
    EXPECT_EQ(reads[1], "read(list) ID [" + order + "]");
  }
}

TEST_F(SortStoreDecoratorTest, EveryKeyTypeSortsAlike) {
  for (DataType type : {hINT16, hINT32, hINT64, hFLOAT32, hFLOAT64}) {
    SCOPED_TRACE(type);
    over(fiveInstances(type));
    sorted->addSortKey(hUCString("KEY"), up);
    // last 0 reads to the end, and the KEY values confirm the order 1, 1, 2, 3, 3 for each type.
    EXPECT_EQ(range("ID", 1, 0), (Values{2, 5, 4, 3, 1}));
    EXPECT_EQ(range("KEY", 1, 0), (Values{1, 1, 2, 3, 3}));
  }
}

TEST_F(SortStoreDecoratorTest, TwoKeysSortEachInItsOwnOrder) {
  struct Case {
    hUtlSort::SortOrder::SortOrderType primary;
    hUtlSort::SortOrder::SortOrderType secondary;
    Values ids;
  };
  std::vector<Case> const cases = {
      {up, up, {2, 5, 4, 3, 1}},     {up, down, {2, 5, 4, 1, 3}},   {down, up, {3, 1, 4, 5, 2}},
      {down, down, {1, 3, 4, 5, 2}}, {up, none, {1, 2, 3, 4, 5}}, {none, down, {1, 2, 3, 4, 5}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.primary) + "," + std::to_string(c.secondary));
    // KEY as hINT16 and SECOND as float64 exercise a mixed pair of types.
    over(fiveInstances(hINT16, hFLOAT64));
    sorted->addSortKey(hUCString("KEY"), c.primary);
    sorted->addSortKey(hUCString("SECOND"), c.secondary);
    EXPECT_EQ(range("ID", 1, 5), c.ids);
  }
  // Other pairs of types, the same permutation.
  over(fiveInstances(hFLOAT32, hINT64));
  sorted->addSortKey(hUCString("KEY"), down);
  sorted->addSortKey(hUCString("SECOND"), up);
  EXPECT_EQ(range("ID", 1, 5), (Values{3, 1, 4, 5, 2}));
}

TEST_F(SortStoreDecoratorTest, ReadsMapTheViewsInstancesThroughTheIndex) {
  over(fiveInstances());
  sorted->addSortKey(hUCString("KEY"), up);  // index (2, 5, 4, 3, 1)
  // The first read builds the index; take() then drops its key reads, so only the mapped reads are
  // compared.
  EXPECT_EQ(range("ID", 2, 3), (Values{5, 4}));
  recording->take();
  EXPECT_EQ(range("ID", 2, 3), (Values{5, 4}));
  // View instances 5 and 1 are store instances 1 and 2.
  EXPECT_EQ(listed("ID", {5, 1}), (Values{1, 2}));
  // PAIR has two values per instance, so view instance 3, which is store instance 4, read twice
  // gives four values.
  EXPECT_EQ(listed("PAIR", {3, 3}), (Values{4, 4, 4, 4}));
  Attribute names = sorted->getAttribute(hUCString("NAME"));
  sorted->read(names, List{2, 1});
  // View instances 2 and 1 are store instances 5 and 2, named "e" and "b".
  EXPECT_EQ(testText(names.getString(1)), "e");
  EXPECT_EQ(testText(names.getString(2)), "b");
  EXPECT_EQ(recording->takeReads(),
            (Calls{"read(list) ID [5,4]", "read(list) ID [1,2]", "read(list) PAIR [4,4]", "read(list) NAME [5,2]"}));
  // An empty range reads nothing.
  EXPECT_EQ(range("ID", 4, 3), Values{});
  EXPECT_EQ(recording->takeReads(), Calls{});
}

TEST_F(SortStoreDecoratorTest, GroupAndKeyReadsSeeTheSortedView) {
  over(fiveInstances());
  sorted->addSortKey(hUCString("KEY"), down);  // index (1, 3, 4, 5, 2)
  Attribute groups = scalars("KEY", "", hINT32, {1});
  Attribute ids = sorted->getAttribute(hUCString("ID"));
  sorted->read(ids, groups, 1, 1);
  // Group KEY 1 holds store instances 2 and 5; in the descending view they appear as 5 then 2.
  EXPECT_EQ(attributeValues(ids), (Values{5, 2}));
  Attribute unique = sorted->getAttribute(hUCString("SECOND"));
  sorted->getUnique(unique, down);
  // The unique values of SECOND (1, 9, 0, 4, 9) in descending order, unaffected by the view's
  // order.
  EXPECT_EQ(attributeValues(unique), (Values{9, 4, 1, 0}));
}

TEST_F(SortStoreDecoratorTest, TheKeyListIsTheSortKeysAndALateKeyIsListedWithoutANewSort) {
  over(fiveInstances());
  EXPECT_EQ(sorted->getKeyList().getNKeys(), 0u);
  sorted->addSortKey(hUCString("SECOND"), up);
  // Sorting SECOND ascending puts 0, 1 and 4 at instances 3, 1 and 4, and the tied 9s come out as
  // 5, 2.
  EXPECT_EQ(range("ID", 1, 5), (Values{3, 1, 4, 5, 2}));
  recording->take();
  // A key added after the build is listed but does not trigger a new sort.
  sorted->addSortKey(hUCString("KEY"), down);
  KeyList keys;
  sorted->getKeyList(keys);
  EXPECT_EQ(elementNames(keys), (std::vector<std::string>{"SECOND", "KEY"}));
  // The key list holds the store's description, so SECOND is float64.
  EXPECT_EQ(keys.beginKey()->getDataType(), hFLOAT64);
  EXPECT_EQ(range("ID", 1, 5), (Values{3, 1, 4, 5, 2}));
  // The only store call is the list read, in the order built before.
  EXPECT_EQ(recording->takeReads(), (Calls{"read(list) ID [3,1,4,5,2]"}));
  // The store's own key list and answers otherwise.
  EXPECT_EQ(sorted->getNInstances(), 5u);
  EXPECT_EQ(elementNames(sorted->getAttributeList()), elementNames(recording->answering()->getAttributeList()));
}

TEST_F(SortStoreDecoratorTest, KeysAreReadInBatchesOf1024) {
  // A permutation of 0 to 2048; the store's instance of value v is at[v].
  Values keys;
  // 7919 and 2049 share no factor, so i * 7919 mod 2049 visits each of 0 to 2048 exactly once.
  std::vector<int> at(2049);
  for (int i = 0; i < 2049; ++i) {
    keys.push_back((i * 7919) % 2049);
    at[(i * 7919) % 2049] = i + 1;
  }
  over(InMemoryStoreBuilder().key("KEY", hINT32, keys).attribute("SECOND", hINT16, Values(keys.size(), 1)));
  // Descending on KEY puts the values 2048, 2047 and 2046 at view instances 1 to 3; SECOND is all
  // 1 and changes nothing.
  sorted->addSortKey(hUCString("KEY"), down);
  sorted->addSortKey(hUCString("SECOND"), up);
  recording->take();
  Values first = range("KEY", 1, 3);
  EXPECT_EQ(first, (Values{2048, 2047, 2046}));
  // Two full batches and one of a single instance, each reading KEY then SECOND, followed by one
  // list read of the store instances holding the top three values.
  EXPECT_EQ(recording->takeReads(),
            (Calls{"read(range) KEY 1 1024", "read(range) SECOND 1 1024", "read(range) KEY 1025 2048",
                   "read(range) SECOND 1025 2048", "read(range) KEY 2049 2049", "read(range) SECOND 2049 2049",
                   "read(list) KEY [" + std::to_string(at[2048]) + "," + std::to_string(at[2047]) + "," +
                       std::to_string(at[2046]) + "]"}));
}

TEST_F(SortStoreDecoratorTest, AReadWithoutKeysIsRefusedAndTheSetUpTriedAgain) {
  over(fiveInstances());
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Both attempts fail the same way, which shows a failed build is not kept.
    expectUtlExcept([&] { range("ID", 1, 5); }, "Need code to sort on 0 keys.", "SortStoreDecorator::mySetupRead");
  }
  sorted->addSortKey(hUCString("KEY"), up);
  EXPECT_EQ(range("ID", 1, 5), (Values{2, 5, 4, 3, 1}));
}

TEST_F(SortStoreDecoratorTest, AKeyIsRecordedOnlyOnceItsChecksPass) {
  over(fiveInstances());
  // An unknown name raises from the store's attribute lookup; the exact text is not checked.
  Raised missing = raisedBy([&] { sorted->addSortKey(hUCString("NOSUCH"), up); });
  EXPECT_TRUE(missing.raised);
  sorted->addSortKey(hUCString("KEY"), up);
  // A repeated key is refused by the key list, and nothing is recorded for it.
  expectUtlExcept([&] { sorted->addSortKey(hUCString("KEY"), down); }, "KEY already exists in this KeyList.",
                  "KeyList::addKey()");
  sorted->addSortKey(hUCString("SECOND"), up);
  // A third key is refused by the count check.
  expectUtlExcept([&] { sorted->addSortKey(hUCString("ID"), up); }, "Only two keys are allowed now.",
                  "SortStoreDecorator::addSortKey");
  EXPECT_EQ(elementNames(sorted->getKeyList()), (std::vector<std::string>{"KEY", "SECOND"}));
  // The list stays KEY, SECOND, and sorting both ascending gives (2, 5, 4, 3, 1).
  EXPECT_EQ(range("ID", 1, 5), (Values{2, 5, 4, 3, 1}));
}

TEST_F(SortStoreDecoratorTest, KeysTheSortCannotTakeAreRefusedBeforeAnyValueIsRead) {
  struct Case {
    std::vector<char const*> keys;
    std::string reason;
    std::string origin;
  };
  // NAME is a string, KEY is int16 here and PAIR has two values. The two-key messages name the
  // second key added and the first key's type.
  std::vector<Case> const cases = {
      {{"NAME"}, "Unable to sort Attribute NAME of type hSTRING.", "SortStoreDecorator::local_1keysort"},
      {{"NAME", "KEY"}, "Unable to sort Attribute KEY of type hINT16. Primary type is hSTRING",
       "SortStoreDecorator::local_2keysort"},
      {{"KEY", "NAME"}, "Unable to sort secondary Attribute NAME of type hSTRING. Primary type is hINT16",
       "SortStoreDecorator::local_2keysort"},
      {{"SECOND", "NAME"}, "Unable to sort Attribute NAME of type hSTRING. Primary type is hFLOAT64",
       "SortStoreDecorator::local_2keysort"},
      {{"PAIR"}, "Sort key PAIR has length 2: must be 1.", "SortStoreDecorator::mySetupRead"},
      {{"KEY", "PAIR"}, "Sort key PAIR has length 2: must be 1.", "SortStoreDecorator::mySetupRead"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.reason);
    over(fiveInstances(hINT16));
    for (char const* key : c.keys) sorted->addSortKey(hUCString(key), up);
    recording->take();
    expectUtlExcept([&] { range("ID", 1, 5); }, c.reason, c.origin);
    // None of these cases reads the store, because the checks run before the batches.
    EXPECT_EQ(recording->takeReads(), Calls{});
  }
}

TEST_F(SortStoreDecoratorTest, AnEmptyStoreIsRefused) {
  over(InMemoryStoreBuilder().key("KEY", hINT32, {}).attribute("ID", hINT32, {}));
  sorted->addSortKey(hUCString("KEY"), up);
  // With no instances, the build raises from Attribute when the sort takes the pointer to the
  // first value.
  expectUtlExcept([&] { range("ID", 1, 0); }, "Attribute KEY has no data", "Attribute::getPointer(atInstance)");
}

TEST_F(SortStoreDecoratorTest, InstancesOutsideTheViewAreRefused) {
  over(fiveInstances());
  sorted->addSortKey(hUCString("KEY"), up);
  recording->take();
  // 0, 6 and 4000000000 all lie outside the five view instances; only the part of the message
  // naming the bound is checked.
  for (List const& list : {List{0}, List{2, 6}, List{1, 4000000000u}}) {
    Raised r = raisedBy([&] { listed("ID", list); });
    EXPECT_EQ(r.method, "SortStoreDecorator::doReadList");
    EXPECT_NE(r.reason.find("outside the 5 instances"), std::string::npos) << r.reason;
  }
  // A first of 0, a last past 5, and a first two beyond last are refused, whereas (4, 3) would be
  // an empty read.
  for (List const& bounds : {List{0, 2}, List{4, 6}, List{5, 3}}) {
    expectUtlExcept([&] { range("ID", bounds[0], bounds[1]); },
                    "Instances " + std::to_string(bounds[0]) + " to " + std::to_string(bounds[1]) +
                        " are outside the 5 instances of the sorted store.",
                    "SortStoreDecorator::doReadRange");
  }
  // Only the build's key read reached the store. It ran on the first list read, before the mapping
  // refused the instance.
  EXPECT_EQ(recording->takeReads(), (Calls{"read(range) KEY 1 5"}));
}

TEST_F(SortStoreDecoratorTest, WritesAreRefused) {
  over(fiveInstances());
  Attribute id = scalars("ID", "", hINT32, {7});
  Attribute groups = scalars("KEY", "", hINT32, {1});
  KeyList keys;
  std::vector<std::pair<std::string, std::function<void()>>> const refused = {
      {"SortStoreDecorator::write(range)", [&] { sorted->write(id, 1, 1); }},
      {"SortStoreDecorator::write(list)", [&] { sorted->write(id, List{1}); }},
      {"SortStoreDecorator::write(groups)", [&] { sorted->write(id, groups, 1, 1); }},
      {"SortStoreDecorator::write(keys)", [&] { sorted->write(id, keys); }},
      {"SortStoreDecorator::addAttribute", [&] { sorted->addAttribute(id); }},
      {"SortStoreDecorator::addInstances", [&] { sorted->addInstances(1); }},
  };
  recording->take();
  // Each refusal carries the same text with its own origin, and none reaches the store.
  for (auto const& r : refused) expectUtlExcept(r.second, "Has not been written yet.", r.first);
  EXPECT_EQ(recording->take(), Calls{});
}

}  // namespace
