/*
 * Tests the decorator that interleaves equal attribute sets into one read-only view. Each test
 * builds the decorated store as a recording store, either over an in-memory store or as a scripted
 * set store, and then checks values read through the view. It also checks the store calls the
 * cache makes, how the read-ahead count follows the cache size and the environment variable, and
 * which reads, writes, set switches and store shapes are refused. The fixture keeps a raw pointer
 * to the recording store, which the decorator owns through its handle, so the calls can be taken
 * after each step.
 */
#include "decorators/GatherStoreDecorator.h"

#include <gtest/gtest.h>

#include <climits>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "decorators/testing/IdentifierOrder.h"
#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/RecordingStore.h"
#include "framework/testing/StoreValues.h"
#include "model/testing/AttributeTestSupport.h"
#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "utility/testing/MessageLog.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<double> Values;
typedef std::vector<unsigned int> List;
typedef std::vector<std::string> Calls;

// The fixture clears this variable, so every test starts from the 256 megabyte default unless it
// sets the variable itself.
char const* const sizeVariable = "GATHERSTOREDECORATOR_CACHESIZE";

// Three sets of four instances; OFFSET tells the set (tens) and the
// instance (ones), TRACE holds two samples an instance.
InMemoryStoreBuilder threeSetsOfFour() {
  // The builder's own set is the primary one, named "gathers", so names[0] is never used; later
  // sets are opened as "two" and "three".
  InMemoryStoreBuilder builder("gathers");
  char const* const names[] = {"", "two", "three"};
  for (int s = 1; s <= 3; ++s) {
    if (s > 1) builder.attributeSet(names[s - 1]);
    Values offsets;
    Values samples;
    for (int i = 1; i <= 4; ++i) {
      // For set 2, instance 3, OFFSET is 23 and TRACE is {203, -203}, so every value read back
      // shows where it came from.
      offsets.push_back(10 * s + i);
      samples.push_back(100 * s + i);
      samples.push_back(-(100 * s + i));
    }
    builder.key("CDP", hINT32, {1, 2, 3, 4}).attribute("OFFSET", hINT16, offsets);
    builder.samples("TRACE", hFLOAT64, 2, 4.0, 0.0, samples);
  }
  return builder;
}

// A store of named sets, each of count instances of the same attributes,
// that records every call and answers reads with sized, unset values.
class SetsStore : public RecordingStore {
 public:
  SetsStore(std::list<hLCString> const& names, std::list<Attribute> const& attributes, unsigned int count)
      : myNames(names), myAttributes(attributes) {
    // Every set answers the same instance count, so these stores always pass the equal-count
    // check.
    nInstancesAnswer = count;
  }

  void getAttributeSetList(std::list<hLCString>& names) const override {
    RecordingStore::getAttributeSetList(names);
    names = myNames;
  }
  void openAttributeSet(hLCString const& name) override {
    RecordingStore::openAttributeSet(name);
    // The set last opened is remembered, so the name the decorator asks for is the one it switched
    // to.
    myActive = name;
  }
  hLCString getAttributeSetName() const override {
    RecordingStore::getAttributeSetName();
    return myActive;
  }
  void getKeyList(KeyList& keys) const override {
    RecordingStore::getKeyList(keys);
    // No keys are answered: only the attribute list matters to the cache.
    keys = KeyList();
  }
  void getAttributeList(std::list<Attribute>& list) const override {
    RecordingStore::getAttributeList(list);
    list = myAttributes;
  }

 private:
  std::list<hLCString> myNames;
  std::list<Attribute> myAttributes;
  hLCString myActive;
};

class GatherStoreDecoratorTest : public QuietTest {
 protected:
  GatherStoreDecoratorTest() {
    // The size variable is removed again here, so a value set by an earlier test cannot leak into
    // this one.
    files.releaseDefinitions();
    ::unsetenv(sizeVariable);
  }

  GatherStoreDecorator& over(InMemoryStoreBuilder const& builder) {
    recording = new RecordingStore;
    // The built store answers every call the recording store records, so values come from the
    // builder while the calls stay visible.
    recording->answeredBy(builder.build());
    return over(recording);
  }
  GatherStoreDecorator& over(RecordingStore* store) {
    recording = store;
    // The decorator takes ownership through the handle, and recording stays valid only as long as
    // gather holds it.
    gather.reset(new GatherStoreDecorator(hHandle<Store>(store)));
    return *gather;
  }
  // Three sets of one attribute of 1000 bytes an instance, count instances
  // each.
  GatherStoreDecorator& overSetsOfSamples(unsigned int count) {
    std::list<hLCString> names = {hLCString("a"), hLCString("b"), hLCString("c")};
    // An instance holds 250 four-byte samples, 1000 bytes, so an instance of every set is 3000
    // bytes.
    return over(new SetsStore(names, {Attribute("SAMPLES", "", hFLOAT32, 250, 4.0, 0.0)}, count));
  }

  Values read(char const* name, unsigned int first, unsigned int last) {
    return valuesRead(*gather, name, first, last);
  }
  Values read(char const* name, List const& instances) { return valuesRead(*gather, name, instances); }

  TestSystemFiles files;
  NamingTablesReset tables;
  RecordingStore* recording = nullptr;
  std::unique_ptr<GatherStoreDecorator> gather;
};

TEST_F(GatherStoreDecoratorTest, TheSetsAreInterleaved) {
  over(threeSetsOfFour());
  EXPECT_EQ(gather->getNInstances(), 12u);
  // View instance 5 is instance (5 - 1) div 3 + 1 = 2 of set (5 - 1) mod 3 + 1 = 2, giving 22.
  EXPECT_EQ(read("OFFSET", 5, 5), (Values{22}));
  EXPECT_EQ(read("OFFSET", 10, 12), (Values{14, 24, 34}));
  EXPECT_EQ(read("OFFSET", 1, 12), (Values{11, 21, 31, 12, 22, 32, 13, 23, 33, 14, 24, 34}));
  // View 2 is set 2, instance 1; view 3 is set 3, instance 1; view 4 is set 1, instance 2. Each of
  // them yields both samples.
  EXPECT_EQ(read("TRACE", 2, 4), (Values{201, -201, 301, -301, 102, -102}));
  EXPECT_EQ(read("OFFSET", List{12, 1}), (Values{34, 11}));
  // A list may come in any order and repeat an instance, and the key is read per set instance like
  // any attribute.
  EXPECT_EQ(read("CDP", List{4, 5, 6, 12, 12}), (Values{2, 2, 2, 4, 4}));
}

// No attribute is generated: keys and attributes are the primary set's.
TEST_F(GatherStoreDecoratorTest, TheViewIsThePrimarySets) {
  over(threeSetsOfFour());
  EXPECT_EQ(elementNames(gather->getKeyList()), (std::vector<std::string>{"CDP"}));
  EXPECT_EQ(elementNames(gather->getAttributeList()), (std::vector<std::string>{"CDP", "OFFSET", "TRACE"}));
  EXPECT_FALSE(gather->hasAttribute(hUCString("ATTRIBUTESET.SEQUENCE")));
  EXPECT_EQ(testText(gather->getAttributeSetName()), "gathers");
  expectUtlExcept([&] { gather->openAttributeSet(hLCString("two")); }, "Invalid attribute set name!",
                  "ConcatStoreDecorator::openAttributeSet");
  Attribute cdp = scalars("CDP", "", hINT32, {1});
  expectUtlExcept([&] { gather->write(cdp, 1, 1); }, "Has not been written yet!", "ConcatStoreDecorator::write(range)");
}

// Each set's window is read once for all its attributes and serves until it
// runs out; the store is switched only to refill another set.
TEST_F(GatherStoreDecoratorTest, TheCacheReadsEachSetOnceAWindow) {
  over(threeSetsOfFour());
  // Counting the instances checks the sets first, so the calls of that check are taken away before
  // the reads are recorded.
  gather->getNInstances();
  recording->take();
  EXPECT_EQ(read("OFFSET", 1, 12), (Values{11, 21, 31, 12, 22, 32, 13, 23, 33, 14, 24, 34}));
  Calls calls;
  for (std::string const& call : recording->take()) {
    if (call.compare(0, 16, "openAttributeSet") == 0 || call.compare(0, 5, "read(") == 0) calls.push_back(call);
  }
  // The build visits every set; the windows are read by set in turn, the
  // attributes of a set in identifier order.
  Calls expected{"openAttributeSet gathers", "openAttributeSet two", "openAttributeSet three"};
  for (char const* set : {"gathers", "two", "three"}) {
    expected.push_back(std::string("openAttributeSet ") + set);
    for (std::string const& name : inIdentifierOrder({"CDP", "OFFSET", "TRACE"}))
      expected.push_back("read(range) " + name + " 1 4");
  }
  // Each set is opened and read only once, because a 256 megabyte window covers all four instances
  // of every set.
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(read("TRACE", 12, 12), (Values{304, -304}));
  // Instance 12 is set three, instance 4, which is already in its window, so no store call is
  // made.
  EXPECT_EQ(recording->take(), Calls{});
}

TEST_F(GatherStoreDecoratorTest, TheReadAheadCountFollowsTheCacheSize) {
  // 268,435,456 bytes for instances of 3 x 1000 bytes: 89,478 after the one
  // missed.
  overSetsOfSamples(100000);
  EXPECT_EQ(gather->getCacheSize(), 256);
  gather->getNInstances();
  recording->take();
  // View 4 is set 1, instance 2, so its window runs from 2 through 2 + 89,478, and only set 1 is
  // read.
  read("SAMPLES", 4, 4);
  EXPECT_EQ(recording->takeReads(), (Calls{"read(range) SAMPLES 2 89480"}));

  // The same size changes nothing; another takes effect with the next
  // refill.
  gather->setCacheSize(256);
  // View 268,441 is set 1, instance 89,481, past the first window; the refill reads 89,478 more
  // instances, clipped to the set's 100,000.
  read("SAMPLES", List{3 * 89480 + 1});
  EXPECT_EQ(recording->takeReads(), (Calls{"read(range) SAMPLES 89481 100000"}));
  // One megabyte over 3000 bytes is 349; view 3 is set 3, instance 1, which has no window yet, so
  // it is read as 1 through 350.
  gather->setCacheSize(1);
  EXPECT_EQ(gather->getCacheSize(), 1);
  read("SAMPLES", 3, 3);
  EXPECT_EQ(recording->takeReads(), (Calls{"read(range) SAMPLES 1 350"}));
}

TEST_F(GatherStoreDecoratorTest, ACacheTooSmallForTwoInstancesIsAnError) {
  std::list<hLCString> names = {hLCString("only")};
  // 300,000 two-byte samples make 600,000 bytes an instance, and one megabyte holds just one such
  // instance.
  over(new SetsStore(names, {Attribute("BIG", "", hINT16, 300000, 0.0, 0.0)}, 5));
  // Before the cache is built the size is only stored, so this is accepted and the error comes
  // with the first read.
  gather->setCacheSize(1);
  Attribute big = gather->getAttribute(hUCString("BIG"));
  expectUtlExcept([&] { gather->read(big, 1, 1); },
                  "Cache error, memory size too small for an efficient cache (mb 1/total instance size 600000/#ToCache "
                  "1).",
                  "GatherStoreDecorator::CacheData::read");
  // Nothing was kept of the failed build: a larger cache is built anew.
  gather->setCacheSize(2);
  recording->take();
  // Two megabytes give a read-ahead count of 3, so the window from 5 is clipped to the set's last
  // instance.
  gather->read(big, 5, 5);
  EXPECT_EQ(recording->takeReads(), (Calls{"read(range) BIG 5 5"}));
  gather->read(big, 1, 1);
  EXPECT_EQ(recording->takeReads(), (Calls{"read(range) BIG 1 4"}));
  // Once built, a size too small for the instances is refused and the old
  // one kept.
  expectUtlExcept([&] { gather->setCacheSize(1); },
                  "Cache error, memory size too small for an efficient cache (mb 1/total instance size 600000/#ToCache "
                  "1).",
                  "GatherStoreDecorator::CacheData::read");
  EXPECT_EQ(gather->getCacheSize(), 2);
}

// Sizes are counted in 64 bits: 4096 megabytes over 1000-byte instances.
TEST_F(GatherStoreDecoratorTest, LargeCachesReadWholeSets) {
  overSetsOfSamples(10);
  // 4096 megabytes is 4,294,967,296 bytes, past 32 bits; over 3000 bytes it gives 1,431,655, and
  // the window is clipped to the 10 instances.
  gather->setCacheSize(4096);
  recording->take();
  read("SAMPLES", 1, 1);
  EXPECT_EQ(recording->takeReads(), (Calls{"read(range) SAMPLES 1 10"}));
  gather->setCacheSize(INT_MAX);
  // View 30 is set 3, instance 10, which has no window yet, so it is read with the INT_MAX size.
  read("SAMPLES", 30, 30);
  EXPECT_EQ(recording->takeReads(), (Calls{"read(range) SAMPLES 10 10"}));
}

TEST_F(GatherStoreDecoratorTest, TheCacheSizeComesFromTheEnvironment) {
  struct Case {
    char const* value;
    int size;
  };
  // strtol skips leading blanks, takes the sign and stops at "mb"; a number beyond int is taken as
  // INT_MAX. Each accepted size is logged.
  for (Case const& c : {Case{"64", 64}, Case{" +12mb", 12}, Case{"99999999999", INT_MAX}}) {
    SCOPED_TRACE(c.value);
    ::setenv(sizeVariable, c.value, 1);
    MessageLog log;
    GatherStoreDecorator gathered{hHandle<Store>(new RecordingStore)};
    EXPECT_EQ(gathered.getCacheSize(), c.size);
    EXPECT_EQ(log.take(), (Calls{"INFO:GatherStoreDecorator::CacheData::CacheData:Cache set to " +
                                 std::to_string(c.size) + " megabytes"}));
  }
  for (char const* value : {"0", "", "many", "-5"}) {
    SCOPED_TRACE(value);
    ::setenv(sizeVariable, value, 1);
    // Empty or non-numeric text reads as 0, so only "-5" reports a value other than zero.
    int const given = value[0] == '-' ? -5 : 0;
    expectUtlExcept([] { GatherStoreDecorator gathered{hHandle<Store>(new RecordingStore)}; },
                    "The size of the cache must be greater than zero, not " + std::to_string(given) + "!",
                    "GatherStoreDecorator::CacheData::setCacheSize");
  }
  ::unsetenv(sizeVariable);
  MessageLog log;
  GatherStoreDecorator gathered{hHandle<Store>(new RecordingStore)};
  EXPECT_EQ(gathered.getCacheSize(), 256);
  // The default size is not logged; only a size taken from the environment is.
  EXPECT_EQ(log.take(), Calls{});
  expectUtlExcept([&] { gathered.setCacheSize(0); }, "The size of the cache must be greater than zero, not 0!",
                  "GatherStoreDecorator::CacheData::setCacheSize");
  EXPECT_EQ(gathered.getCacheSize(), 256);
}

TEST_F(GatherStoreDecoratorTest, WhatTheViewCannotPresentIsRefused) {
  over(threeSetsOfFour());
  // Each listed instance is checked against 1 through 12, the count of three sets of four.
  expectUtlExcept([&] { read("OFFSET", List{1, 13}); },
                  "The first instance (13) is out of range!   Valid values are 1 thru 12.",
                  "ConcatStoreDecorator::myValidateRange");
  expectUtlExcept([&] { read("OFFSET", List{2, 0}); },
                  "The first instance (0) is out of range!   Valid values are 1 thru 12.",
                  "ConcatStoreDecorator::myValidateRange");
  expectUtlExcept([&] { read("OFFSET", 3, 2); },
                  "The last instance (2) must be greater than or equal to the first (3)!",
                  "ConcatStoreDecorator::myValidateRange");
  // A name no set has is not in the cache.
  Attribute none("NONE", "", hINT32, 1, 0.0, 0.0);
  // The name passes the decorator's checks but is in no set's cache, so the cache refuses it and
  // names the primary set.
  expectUtlExcept([&] { gather->read(none, 1, 1); }, "Attribute NONE is not in attribute set gathers!",
                  "GatherStoreDecorator::CacheData::read");
  Attribute longer("TRACE", "", hFLOAT64, 3, 4.0, 0.0);
  // A length that differs from the primary set's is refused by validation, before the cache is
  // reached.
  expectUtlExcept([&] { gather->read(longer, 1, 1); }, "The attribute 'TRACE' was not found!",
                  "ConcatStoreDecorator::myValidateAttribute");
}

// The lengths of a later set's attributes are not compared with the primary
// set's, but an instance is never copied from fewer bytes than it takes.
TEST_F(GatherStoreDecoratorTest, ALaterSetsShorterAttributeIsNotCopiedFrom) {
  InMemoryStoreBuilder builder;
  builder.samples("TRACE", hFLOAT64, 2, 4.0, 0.0, {1, 2}).attributeSet("b").samples("TRACE", hFLOAT64, 1, 4.0, 0.0,
                                                                                     {3});
  over(builder);
  // View 1 is the primary set's instance 1 with both samples; view 2 would be set b's single
  // sample, which is too short to copy.
  EXPECT_EQ(read("TRACE", 1, 1), (Values{1, 2}));
  expectUtlExcept([&] { read("TRACE", 1, 2); },
                  "Attribute TRACE is read with 16 bytes an instance as hFLOAT64, where attribute set b holds 8 bytes "
                  "as hFLOAT64!",
                  "GatherStoreDecorator::CacheData::read");
}

TEST_F(GatherStoreDecoratorTest, SetsOfUnequalCountsAreRefused) {
  InMemoryStoreBuilder unequal;
  // The primary set holds two instances and set b holds one, so the count check refuses the view
  // when it is first counted.
  unequal.attribute("A", hINT32, {1, 2}).attributeSet("b").attribute("A", hINT32, {3});
  over(unequal);
  expectUtlExcept([&] { gather->getNInstances(); },
                  "The attribute set b holds 1 instances and memory holds 2: only sets of as many instances can be "
                  "gathered!",
                  "GatherStoreDecorator::myCheckSets");
}

TEST_F(GatherStoreDecoratorTest, SetsWithoutAttributesHaveNothingToCache) {
  InMemoryStoreBuilder bare;
  bare.instances(2).attributeSet("b").instances(2);
  over(bare);
  // Two sets of two instances give four view instances even though neither set has attributes.
  EXPECT_EQ(gather->getNInstances(), 4u);
  Attribute a("A", "", hINT32, 1, 0.0, 0.0);
  expectUtlExcept([&] { gather->read(a, 1, 1); },
                  "The attribute sets have no attributes to cache: an instance of them holds 0 bytes!",
                  "GatherStoreDecorator::CacheData::read");
}

TEST_F(GatherStoreDecoratorTest, AVariableLengthAttributeOfALaterSetIsRefusedByTheCache) {
  InMemoryStoreBuilder builder;
  Attribute variable("A", "", hINT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  int const lengths[] = {1};
  variable.copyData(1, nullptr, lengths);
  builder.attribute("A", hINT32, {1}).attributeSet("b").attribute(variable);
  over(builder);
  // The view counts both instances, but building the cache reads set b's attributes as well, so
  // even reading view 1, from the primary set, is refused.
  EXPECT_EQ(gather->getNInstances(), 2u);
  expectUtlExcept([&] { read("A", 1, 1); }, "Attribute A is variable length ... not supported!",
                  "GatherStoreDecorator::CacheAttribute::CacheAttribute");
}

// A build that fails part way keeps nothing; the next read builds anew.
TEST_F(GatherStoreDecoratorTest, AFailedBuildIsMadeAnew) {
  over(threeSetsOfFour());
  gather->getNInstances();
  recording->failOn = "openAttributeSet three";
  // The build fails on the third set after opening the first two; nothing is kept, so the next
  // read rebuilds and returns every value.
  expectUtlExcept([&] { read("OFFSET", 1, 1); }, "refused openAttributeSet three", "RecordingOps");
  recording->failOn.clear();
  EXPECT_EQ(read("OFFSET", 1, 12), (Values{11, 21, 31, 12, 22, 32, 13, 23, 33, 14, 24, 34}));
}

// A refill whose switch failed leaves the store's set unknown: the next
// refill switches again rather than read the set the store stands on.
TEST_F(GatherStoreDecoratorTest, AFailedSwitchIsMadeAgain) {
  over(threeSetsOfFour());
  EXPECT_EQ(read("OFFSET", 1, 1), (Values{11}));
  recording->failOn = "openAttributeSet two";
  // View 2 needs set two's window, and the refused switch leaves no window for that set.
  expectUtlExcept([&] { read("OFFSET", 2, 2); }, "refused openAttributeSet two", "RecordingOps");
  recording->failOn.clear();
  EXPECT_EQ(read("OFFSET", 2, 2), (Values{21}));
  // A refill whose read failed is made again too.
  recording->failOn = "read(range) OFFSET";
  // View 3 is set three, instance 1: the switch succeeds but the window read fails, so the
  // following read refills it.
  expectUtlExcept([&] { read("OFFSET", 3, 3); }, "refused read(range) OFFSET 1 4", "RecordingOps");
  recording->failOn.clear();
  EXPECT_EQ(read("OFFSET", 3, 6), (Values{31, 12, 22, 32}));
}

}  // namespace
