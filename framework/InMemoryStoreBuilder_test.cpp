// The test support that store decorator tests share: stores built in memory
// and recording stores that pass calls on to them.
#include "framework/testing/InMemoryStoreBuilder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/testing/RecordingStore.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

// Recorded calls as text, compared with what takeReads and take hand back.
typedef std::vector<std::string> Calls;
typedef std::vector<double> Values;

// The range 1 to 0 reads every instance: TRACE's three instances of two samples give all six
// values below.
Values valuesIn(Store const& store, char const* name) {
  Attribute a = store.getAttribute(hUCString(name));
  store.read(a, 1, 0);
  return attributeValues(a);
}

class InMemoryStoreBuilderTest : public QuietTest {};

// The first set gets three instances from the length of its value lists. attributeSet starts a
// further set that the following calls fill, and "empty" takes its count from instances(4) alone,
// with no attributes.
TEST_F(InMemoryStoreBuilderTest, BuildsOpenWritableStoresWithTypedKeysAndSets) {
  InMemoryStoreBuilder builder("lines", "seismic", "2d");
  builder.key("LINE", hINT16, {1, 1, 2})
      .key("CDP", hINT64, {10, 20, 10})
      .attribute("OFFSET", hFLOAT32, {1.5, 2.5, 3.5})
      .samples("TRACE", hINT32, 2, 4.0, 8.0, {1, 2, 3, 4, 5, 6})
      .texts("NAME", {"a", "b", "c"})
      .attributeSet("gathers")
      .key("GATHER", hINT32, {7, 8})
      .attributeSet("empty")
      .instances(4);
  hHandle<Store> store = builder.build();
  EXPECT_TRUE(store->isOpen());
  EXPECT_EQ(testText(store->getName()), "lines");
  EXPECT_EQ(testText(store->getSubClass()), "2d");
  EXPECT_EQ(store->getNInstances(), 3u);
  EXPECT_EQ(elementNames(store->getKeyList()), (std::vector<std::string>{"LINE", "CDP"}));
  EXPECT_EQ(store->getAttribute(hUCString("CDP")).getDataType(), hINT64);
  Attribute trace = store->getAttribute(hUCString("TRACE"));
  EXPECT_EQ(trace.getLength(), 2);
  // samples takes the length and two times: the last time given, 8.0, is the one reported as the
  // first time.
  EXPECT_EQ(trace.getFirstTime(), 8.0);
  EXPECT_EQ(valuesIn(*store, "TRACE"), (Values{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(valuesIn(*store, "OFFSET"), (Values{1.5, 2.5, 3.5}));
  Attribute names = store->getAttribute(hUCString("NAME"));
  // Instance 3 alone is read, so the first value of names, at index 1, is "c".
  store->read(names, 3, 3);
  EXPECT_EQ(testText(names.getString(1)), "c");
  // Writable, and every store built is a store of its own.
  store->write(scalars("OFFSET", "", hFLOAT32, {9}), 2, 2);
  // The write at instance 2 is not seen in a store built afterwards, so the builder's values do
  // not depend on the stores it has built.
  EXPECT_EQ(valuesIn(*builder.build(), "OFFSET"), (Values{1.5, 2.5, 3.5}));

  // The further sets are opened by the names given to attributeSet.
  store->openAttributeSet(hLCString("gathers"));
  EXPECT_EQ(valuesIn(*store, "GATHER"), (Values{7, 8}));
  store->openAttributeSet(hLCString("empty"));
  EXPECT_EQ(store->getNInstances(), 4u);
  EXPECT_EQ(store->getNAttributes(), 0u);
}

// Both the copy-constructed and the assigned builder must still hold the further set "more" and
// its values.
TEST_F(InMemoryStoreBuilderTest, ACopiedBuilderBuildsTheSameStores) {
  InMemoryStoreBuilder original;
  original.key("CDP", hINT32, {1, 2}).attributeSet("more").attribute("OFFSET", hFLOAT64, {3.5});
  InMemoryStoreBuilder copy(original);
  InMemoryStoreBuilder assigned;
  assigned = original;
  for (InMemoryStoreBuilder const* builder : {&copy, &assigned}) {
    hHandle<Store> store = builder->build();
    EXPECT_EQ(valuesIn(*store, "CDP"), (Values{1, 2}));
    store->openAttributeSet(hLCString("more"));
    EXPECT_EQ(valuesIn(*store, "OFFSET"), (Values{3.5}));
  }
}

// Each refused call must throw without spoiling the builder: one value for a set that already has
// two instances, an instance count that disagrees with it, "a" next to "A", three samples where
// two per instance need a multiple of two, and numbers for a string attribute.
TEST_F(InMemoryStoreBuilderTest, RefusesWhatItCannotBuild) {
  InMemoryStoreBuilder builder;
  builder.attribute("A", hINT32, {1, 2});
  EXPECT_THROW(builder.attribute("B", hINT32, {1}), std::invalid_argument);
  EXPECT_THROW(builder.instances(3), std::invalid_argument);
  EXPECT_THROW(builder.attribute("a", hFLOAT64, {1, 2}), std::invalid_argument);
  EXPECT_THROW(builder.samples("T", hFLOAT32, 2, 4.0, 0.0, {1, 2, 3}), std::invalid_argument);
  EXPECT_THROW(builder.attribute("S", hSTRING, {1, 2}), std::invalid_argument);
}

// The recording store passes each call on to the store it is answered by and keeps the call as
// text.
TEST_F(InMemoryStoreBuilderTest, ARecordingStoreRecordsWhatItPassesOn) {
  RecordingStore recording;
  recording.answeredBy(InMemoryStoreBuilder("kept").key("CDP", hINT32, {5, 6, 7}).attributeSet("more").build());
  Attribute cdp = recording.getAttribute(hUCString("CDP"));
  // A list read returns values in the order listed, so instances 3 and 1 give 7 and 5.
  recording.read(cdp, std::vector<unsigned int>{3, 1});
  EXPECT_EQ(attributeValues(cdp), (Values{7, 5}));
  recording.read(cdp, 2, 3);
  EXPECT_EQ(attributeValues(cdp), (Values{6, 7}));
  EXPECT_EQ(recording.getNInstances(), 3u);
  EXPECT_EQ(testText(recording.getName()), "kept");
  std::list<hLCString> sets = recording.getAttributeSetList();
  // The store's own set "kept" and the further set "more".
  EXPECT_EQ(sets.size(), 2u);
  // Reads come back from takeReads as "read(list) NAME [instances]" and "read(range) NAME first
  // last"; take then has nothing to return.
  EXPECT_EQ(recording.takeReads(), (Calls{"read(list) CDP [3,1]", "read(range) CDP 2 3"}));
  EXPECT_EQ(recording.take(), Calls{});
  recording.addInstances(2);
  // The added instances reach the store behind it: 3 + 2 gives 5.
  EXPECT_EQ(recording.answering()->getNInstances(), 5u);
  EXPECT_EQ(recording.take(), (Calls{"addInstances 2"}));
  // Without a store behind it, the fixed answers.
  recording.answeredBy(hHandle<Store>());
  EXPECT_EQ(recording.getNInstances(), 42u);
}

}  // namespace
