/*
 * Checks BinDecorator over an in-memory store of six instances by comparing its reads with the
 * undecorated store's. Before open, and for other attributes, the two match. The opened attribute
 * comes back binned through range, list, unique, group and key reads.
 */
#include "decorators/BinDecorator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/RecordingStore.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<double> Values;
typedef std::vector<unsigned int> List;
typedef std::vector<std::string> Calls;

// Bins of 100 centred on 100 to 500 (50..550).
Binner hundreds() {
  Binner binner;
  binner.putAttributeName(hUCString("OFFSET"));
  binner.addBins(100, 500, 100, 0);
  return binner;
}

class BinDecoratorTest : public QuietTest {
 protected:
  BinDecoratorTest() {
    store = InMemoryStoreBuilder("binned")
                .key("CDP", hINT32, {1, 2, 3, 4, 5, 6})
                .attribute("OFFSET", hFLOAT32, {90, 110, 260, 240, 505, 1000})
                .attribute("OTHER", hINT16, {90, 110, 260, 240, 505, 1000})
                .samples("TRACE", hINT32, 2, 4.0, 0.0, {90, 1, 110, 2, 260, 3, 240, 4, 505, 5, 1000, 6})
                .build();
    // The decorator shares store through its handle, so fromStore reads the same data undecorated.
    binned.reset(new BinDecorator(store));
  }

  Values range(BinDecorator& decorator, char const* name, unsigned int first, unsigned int last) {
    Attribute values = decorator.getAttribute(hUCString(name));
    decorator.read(values, first, last);
    return attributeValues(values);
  }
  Values fromStore(char const* name, unsigned int first, unsigned int last) {
    Attribute values = store->getAttribute(hUCString(name));
    store->read(values, first, last);
    return attributeValues(values);
  }

  hHandle<Store> store;
  std::unique_ptr<BinDecorator> binned;
};

TEST_F(BinDecoratorTest, BeforeOpenEveryValuePassesThrough) {
  for (char const* name : {"CDP", "OFFSET", "TRACE"}) EXPECT_EQ(range(*binned, name, 1, 0), fromStore(name, 1, 0));
}

TEST_F(BinDecoratorTest, OnlyTheNamedAttributeIsBinned) {
  // Opened with a lowercase name, yet the OFFSET reads below are still expected binned.
  binned->open(hundreds(), Attribute("offset", "", hFLOAT32, 1, 0.0, 0.0));
  // 90 and 110 go to the bin at 100, 240 to 200, 260 to 300 and 505 to 500. 1000 lies past the
  // last bin and is expected unchanged.
  EXPECT_EQ(range(*binned, "OFFSET", 1, 0), (Values{100, 100, 300, 200, 500, 1000}));
  EXPECT_EQ(range(*binned, "OFFSET", 2, 3), (Values{100, 300}));
  Attribute offsets = binned->getAttribute(hUCString("OFFSET"));
  binned->read(offsets, List{6, 4, 1});
  EXPECT_EQ(attributeValues(offsets), (Values{1000, 200, 100}));
  for (char const* name : {"CDP", "OTHER", "TRACE"}) EXPECT_EQ(range(*binned, name, 1, 0), fromStore(name, 1, 0));

  // Every value of every instance of a longer attribute.
  binned->open(hundreds(), Attribute("TRACE", "", hINT32, 2, 4.0, 0.0));
  // Opening again moves the binning to TRACE: both samples of each instance pass the binner, and
  // the small second samples are expected unchanged. OFFSET then reads plain again.
  EXPECT_EQ(range(*binned, "TRACE", 1, 0), (Values{100, 1, 100, 2, 300, 3, 200, 4, 500, 5, 1000, 6}));
  EXPECT_EQ(range(*binned, "OFFSET", 1, 0), fromStore("OFFSET", 1, 0));
}

TEST_F(BinDecoratorTest, GroupsUniqueValuesAndKeyReadsSeeTheBinValues) {
  binned->open(hundreds(), Attribute("OFFSET", "", hFLOAT32, 1, 0.0, 0.0));
  Attribute unique = binned->getAttribute(hUCString("OFFSET"));
  binned->getUnique(unique, hUtlSort::SortOrder::ASCENDING);
  // 90 and 110 share the bin at 100, so six instances give five unique values.
  EXPECT_EQ(attributeValues(unique), (Values{100, 200, 300, 500, 1000}));

  Attribute groups = scalars("OFFSET", "", hFLOAT32, {100});
  Attribute cdps = binned->getAttribute(hUCString("CDP"));
  // Group 1, the one value 100, selects the CDPs whose binned offset is 100: instances 1 and 2.
  binned->read(cdps, groups, 1, 1);
  EXPECT_EQ(attributeValues(cdps), (Values{1, 2}));

  KeyList keys;
  keys.addKey(binned->getAttribute(hUCString("CDP")));
  keys.beginKey()->copyData(scalars("CDP", "", hINT32, {3, 5}));
  Attribute offsets = binned->getAttribute(hUCString("OFFSET"));
  binned->read(offsets, keys);
  // CDPs 3 and 5 hold offsets 260 and 505, which read back as their bins.
  EXPECT_EQ(attributeValues(offsets), (Values{300, 500}));
}

TEST_F(BinDecoratorTest, ARangeOfNothingOnAnEmptyStoreIsEmpty) {
  RecordingStore* recording = new RecordingStore;
  // The store is empty, so last 0 stands for a count of 0 and the range 0 to 0 returns nothing.
  recording->nInstancesAnswer = 0;
  BinDecorator decorator{hHandle<Store>(recording)};
  Attribute cdp("CDP", "", hINT32, 1, 0.0, 0.0);
  decorator.open(hundreds(), cdp);
  // take drops the calls made so far, leaving only the read's calls to compare.
  recording->take();
  decorator.read(cdp, 0, 0);
  EXPECT_EQ(cdp.getNInstances(), 0u);
  // The read reaches the store unchanged first; the count is asked only afterwards.
  EXPECT_EQ(recording->take(), (Calls{"read(range) CDP 0 0", "getNInstances"}));
  // An empty list reaches the binning empty, too.
  decorator.read(cdp, List{});
  EXPECT_EQ(cdp.getNInstances(), 0u);
}

TEST_F(BinDecoratorTest, OpensOfTheStoreReachTheDecoratedStore) {
  RecordingStore* recording = new RecordingStore;
  BinDecorator decorator{hHandle<Store>(recording)};
  decorator.open(hLCString("shots"), 3, hLCString("seismic"), hLCString("raw"), nullptr);
  // The last recorded call is the open, passed on with its arguments and no options.
  EXPECT_EQ(recording->take().back(), "open(name) shots 3 seismic raw no-options");
}

}  // namespace
