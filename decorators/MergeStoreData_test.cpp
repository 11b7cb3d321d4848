/*
 * Tests the merge's per-store data: the key scan that cuts a store's primary keys into groups of
 * equal adjacent value, the read-ahead buffers behind that scan and behind attribute reads, reads
 * through a single group, key comparison, and the growable key array. The fixture wraps an
 * in-memory store in a recording store, so a test can check both the groups found and the exact
 * range reads the store received. Groups are turned into "index:key@first+count" text so whole
 * scans compare as one vector. The key-array tests swap in a realloc that fails from a chosen call
 * on.
 */
#include "decorators/MergeStoreData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "decorators/MergeKeyArray.h"
#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/RecordingStore.h"
#include "model/AttributeHelper.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef Merge::MergeMethodNoSecondarySort::StoreData StoreData;
typedef Merge::MergeMethodNoSecondarySort::Group Group;
typedef std::vector<double> Values;
typedef std::vector<std::string> Texts;

double const nan = std::numeric_limits<double>::quiet_NaN();

// Integer division makes runs of step equal values: ramp(6, 1, 3) gives {1, 1, 1, 2, 2, 2}.
Values ramp(unsigned int n, double from = 1, unsigned int step = 1) {
  Values v(n);
  for (unsigned int i = 0; i < n; ++i) v[i] = from + static_cast<double>(i / step);
  return v;
}

// Formats a key without trailing zeros: 1.5 gives "1.500000", which is cut to "1.5"; 3.0 gives
// "3.000000", then "3.", then "3". NaN is handled first so it always reads "NaN".
std::string number(double v) {
  if (std::isnan(v)) return "NaN";
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// Each group as "index:key@first+count", the key taken from the store
// data's key array at the group's index.
Texts describe(StoreData const& data, std::vector<Group> const& groups) {
  Texts out;
  for (Group const& g : groups) {
    double key = 0;
    // The lambda's argument has the key's element type, so decltype(zero) reinterprets the untyped
    // key array correctly for each key type.
    Merge::withKeyType(data.getKeyType(), [&](auto zero) {
      key = static_cast<double>(static_cast<decltype(zero) const*>(data.getPrimaryKeys())[g.myInstance]);
    });
    // Every group must point back at the store data it was cut from.
    EXPECT_EQ(g.myStoreData, &data);
    out.push_back(std::to_string(g.myInstance) + ":" + number(key) + "@" + std::to_string(g.myStoreInstance) + "+" +
                  std::to_string(g.myCount));
  }
  return out;
}

class MergeStoreDataTest : public QuietTest {
 protected:
  // A store of KEY (the key, of type) and ID (1, 2, ...), its reads
  // recorded, and its data.
  void over(DataType type, Values const& keys) {
    // The raw pointer stays usable for inspecting reads; the handle made below holds the store.
    recording = new RecordingStore;
    recording->answeredBy(InMemoryStoreBuilder("lines")
                              .key("KEY", type, keys)
                              .attribute("ID", hINT32, ramp(static_cast<unsigned int>(keys.size())))
                              .texts("NAME", Texts(keys.size(), "n"))
                              .build());
    store = hHandle<Store>(recording);
    data.reset(new StoreData(store, store->getKeyList()));
    // Discards the calls made while building, so later checks see only the reads the test itself
    // causes.
    recording->take();
  }

  Texts scan() {
    // Cleared so that each call describes only the groups of its own scan.
    groups.clear();
    data->collateMergeData(groups);
    return describe(*data, groups);
  }

  RecordingStore* recording = nullptr;
  hHandle<Store> store;
  std::unique_ptr<StoreData> data;
  std::vector<Group> groups;
};

TEST_F(MergeStoreDataTest, KnowsItsStoreByLabelCountAndAttributes) {
  over(hINT64, {4, 4, 9});
  EXPECT_EQ(testText(data->getLabel()), testText(store->getName()) + "." + std::to_string(store->getVersion()));
  EXPECT_EQ(data->getNInstances(), 3u);
  EXPECT_EQ(data->getKeyType(), hINT64);
  // Before any scan there is no read-ahead budget and no key array.
  EXPECT_EQ(data->getCacheSize(), 0u);
  EXPECT_EQ(data->getPrimaryKeys(), nullptr);
  EXPECT_EQ(data->getAttributeMap().size(), 3u);
  // ID is stored as INT32 but found when asked as FLOAT64, so the lookup does not require the type
  // to match.
  EXPECT_TRUE(data->hasAttribute(Attribute("ID", "", hFLOAT64, 1, 0.0, 0.0)));
  EXPECT_TRUE(data->hasAttribute(Attribute("KEY", "", hINT64, 1, 0.0, 0.0)));
  EXPECT_FALSE(data->hasAttribute(Attribute("OFFSET", "", hINT32, 1, 0.0, 0.0)));
}

TEST_F(MergeStoreDataTest, TheKeyScanCutsRunsOfEqualValueForEveryKeyType) {
  for (DataType type : {hINT16, hINT32, hINT64, hFLOAT32, hFLOAT64}) {
    SCOPED_TRACE(type);
    over(type, {5, 5, 5, 7, 5});
    // Only adjacent equal keys join: the last 5 follows a 7, so it starts a third group at
    // instance 5.
    EXPECT_EQ(scan(), (Texts{"0:5@1+3", "1:7@4+1", "2:5@5+1"}));
  }
}

TEST_F(MergeStoreDataTest, EveryNanIsAGroupOfItsOwn) {
  for (DataType type : {hFLOAT32, hFLOAT64}) {
    SCOPED_TRACE(type);
    over(type, {1.5, nan, nan, 1.5});
    // NaN never equals NaN, so the two adjacent NaNs are separate groups.
    EXPECT_EQ(scan(), (Texts{"0:1.5@1+1", "1:NaN@2+1", "2:NaN@3+1", "3:1.5@4+1"}));
  }
}

TEST_F(MergeStoreDataTest, ARunAcrossChunksStaysOneGroup) {
  Values keys(20000, 3.0);
  keys.push_back(4.0);
  over(hINT32, keys);
  EXPECT_EQ(scan(), (Texts{"0:3@1+20000", "1:4@20001+1"}));
  // The scan reads 10240 keys at a time, yet the run of 3.0 continues across the boundary at
  // 10240/10241.
  EXPECT_EQ(recording->takeReads(), (Texts{"read(range) KEY 1 10240", "read(range) KEY 10241 20001"}));
}

TEST_F(MergeStoreDataTest, AnEmptyStoreReadsNothingAndHasNoGroup) {
  over(hINT32, {});
  EXPECT_TRUE(scan().empty());
  EXPECT_TRUE(recording->takeReads().empty());
  EXPECT_EQ(data->getPrimaryKeys(), nullptr);
}

TEST_F(MergeStoreDataTest, ReleasingTheKeysLeavesTheGroups) {
  over(hINT32, {1, 2});
  EXPECT_EQ(scan().size(), 2u);
  ASSERT_NE(data->getPrimaryKeys(), nullptr);
  // A second release is accepted and leaves the keys released.
  data->releasePrimaryKeys();
  data->releasePrimaryKeys();
  EXPECT_EQ(data->getPrimaryKeys(), nullptr);
  // The groups already collected do not depend on the key array.
  EXPECT_EQ(groups.size(), 2u);
}

TEST_F(MergeStoreDataTest, ReadAheadServesChunksFromItsBufferAndRefillsPastIt) {
  over(hINT32, ramp(100000, 1, 3));  // runs of three
  data->setCacheSize(50000);
  Texts found = scan();
  // Chunks 1..40960 come wholly from the 50000-instance buffer; the chunk 40961..51200 takes
  // 40961..50000 from it and reads 50001..51200 past it; the refill then reads 51201 onward,
  // capped at the store's 100000 instances.
  EXPECT_EQ(recording->takeReads(),
            (Texts{"read(range) KEY 1 50000", "read(range) KEY 50001 51200", "read(range) KEY 51201 100000"}));
  // The values came through the buffer unchanged.
  ASSERT_EQ(found.size(), 33334u);
  EXPECT_EQ(found[0], "0:1@1+3");
  // Group 13653 starts at 13653 * 3 + 1 = 40960, so its run spans the chunk boundary at
  // 40960/40961.
  EXPECT_EQ(found[13653], "13653:13654@40960+3");
  // This run, 49999..50001, spans the end of the first buffer.
  EXPECT_EQ(found[16666], "16666:16667@49999+3");
  // This run, 51199..51201, spans the read past the buffer and the refill.
  EXPECT_EQ(found[17066], "17066:17067@51199+3");
  EXPECT_EQ(found.back(), "33333:33334@100000+1");
}

TEST_F(MergeStoreDataTest, AReadAheadBelowTheChunkReadsEveryChunkFromTheStore) {
  over(hINT32, ramp(100000, 1, 3));
  // A budget smaller than one 10240-key chunk is not used, so every chunk is read straight from
  // the store.
  data->setCacheSize(5000);
  EXPECT_EQ(scan().size(), 33334u);
  Texts expected;
  for (unsigned int first = 1; first <= 100000; first += 10240) {
    expected.push_back("read(range) KEY " + std::to_string(first) + " " +
                       std::to_string(std::min(first + 10239, 100000u)));
  }
  EXPECT_EQ(recording->takeReads(), expected);
}

TEST_F(MergeStoreDataTest, ReadsOfOtherAttributesKeepBuffersOfTheirOwn) {
  over(hINT32, ramp(40));
  data->setCacheSize(10);
  Attribute ids("ID", "", hINT32, 1, 0.0, 0.0);
  Attribute keys("KEY", "", hINT32, 1, 0.0, 0.0);
  // Fills an ID buffer of ten instances, 3..12.
  data->read(ids, 3, 5);
  data->read(keys, 1, 2);
  // Served from the ID buffer; the KEY read above did not replace it.
  data->read(ids, 6, 8);
  EXPECT_EQ(attributeValues(ids), (Values{6, 7, 8}));
  // Only 13..14 lie beyond the buffer, so only those are read from the store.
  data->read(ids, 11, 14);  // runs past the buffer of 3..12
  EXPECT_EQ(attributeValues(ids), (Values{11, 12, 13, 14}));
  data->read(ids, 15, 40);  // longer than the buffer: straight from the store
  EXPECT_EQ(attributeValues(ids), ramp(26, 15));
  EXPECT_EQ(recording->takeReads(),
            (Texts{"read(range) ID 3 12", "read(range) KEY 1 10", "read(range) ID 13 14", "read(range) ID 15 40"}));
}

// The group covers store instances 10..14; a read takes a 1-based offset into it, a position in
// the output and a count.
TEST_F(MergeStoreDataTest, AGroupReadsItsStretchStraightFromTheStore) {
  over(hINT32, ramp(20));
  data->setCacheSize(100);
  Group group;
  group.myInstance = 1;
  group.myStoreData = data.get();
  group.myStoreInstance = 10;
  group.myCount = 5;

  Attribute out("ID", "", hINT32, 1, 0.0, 0.0);
  out.resize(4, nullptr, nullptr, nullptr);
  // Every slot starts at -1, so untouched slots show which ones the read skipped.
  AttributeHelper::set(out, 1, 4, -1);
  Attribute scratch(out);
  // Offset 3 is store instance 12; the two values go to slots 2 and 3, read directly although the
  // budget is 100.
  group.read(3, out, 2, 2, scratch);
  EXPECT_EQ(attributeValues(out), (Values{-1, 12, 13, -1}));
  EXPECT_EQ(recording->takeReads(), (Texts{"read(range) ID 12 13"}));

  // An attribute the store lacks: zero bytes, blank texts, nothing read.
  Attribute missing("DEPTH", "", hFLOAT64, 2, 0.0, 0.0);
  missing.resize(3, nullptr, nullptr, nullptr);
  std::fill(missing.getFloat64Pointer(1), missing.getFloat64Pointer(1) + 6, 7.5);
  Attribute missingScratch(missing);
  group.read(1, missing, 2, 2, missingScratch);
  // Two elements per instance: instances 2 and 3 cover elements 3..6, which become zero while
  // elements 1 and 2 keep 7.5.
  EXPECT_EQ(attributeValues(missing), (Values{7.5, 7.5, 0, 0, 0, 0}));
  Attribute texts("REMARK", "", hSTRING, 1, 0.0, 0.0);
  texts.resize(2, nullptr, nullptr, nullptr);
  texts.setString(1, hString("kept"));
  texts.setString(2, hString("gone"));
  Attribute textScratch(texts);
  group.read(5, texts, 2, 1, textScratch);
  EXPECT_EQ(testText(texts.getString(1)), "kept");
  EXPECT_EQ(testText(texts.getString(2)), "");
  EXPECT_TRUE(recording->takeReads().empty());
}

TEST_F(MergeStoreDataTest, AGroupRefusesMoreInstancesThanItHasAndOffsetZero) {
  over(hINT32, ramp(20));
  Group group;
  group.myStoreData = data.get();
  group.myStoreInstance = 10;
  group.myCount = 5;
  Attribute out("ID", "", hINT32, 1, 0.0, 0.0);
  out.resize(10, nullptr, nullptr, nullptr);
  Attribute scratch(out);
  std::string const origin = "MergeMethodNoSecondarySort::Group::read";
  expectUtlExcept([&] { group.read(1, out, 1, 6, scratch); },
                  "Not enough data in the group, asked for 6 instances but we've only got 5!", origin);
  expectUtlExcept([&] { group.read(0, out, 1, 2, scratch); },
                  "Internal error ... group offset must be greater than zero, not 0!", origin);
  expectUtlExcept([&] { group.read(4, out, 1, 3, scratch); },
                  "Not enough data in the group, asked for 3 instances but we've only got 2!", origin);
  EXPECT_TRUE(recording->takeReads().empty());
}

TEST_F(MergeStoreDataTest, ADumpLineNamesTheGroup) {
  over(hINT32, ramp(3));
  Group group;
  group.myInstance = 7;
  group.myStoreData = data.get();
  group.myStoreInstance = 2;
  group.myCount = 3;
  testing::internal::CaptureStdout();
  group.dump();
  char expected[200];
  // The address goes through %p so the expected text matches how dump prints the pointer.
  std::snprintf(expected, sizeof expected, "i#=7 - st=%s(%p) - si=2 - #i=3\n", data->getLabel().c_str(),
                static_cast<void*>(data.get()));
  EXPECT_EQ(capturedStdout(), expected);
}

TEST_F(MergeStoreDataTest, ComparingAnInstanceGivesTheSignInTheKeyOrder) {
  struct Case {
    DataType type;
    Values stored;
    Values given;
    std::vector<int> signs;
  };
  // Twice this value exceeds the 32-bit range, so a subtracted difference would wrap.
  double const big = 2000000000;
  std::vector<Case> const cases = {
      // A 32-bit difference would wrap for the first two.
      {hINT32, {big, -big, -5, 3}, {-big, big, -5, 4}, {1, -1, 0, -1}},
      {hINT16, {-30000, 30000, 8}, {30000, -30000, 8}, {-1, 1, 0}},
      {hINT64, {9e15, -9e15, 1}, {-9e15, 9e15, 1}, {1, -1, 0}},
      // A NaN after every number, equal to a NaN.
      {hFLOAT32, {nan, 1, nan, -0.5}, {1, nan, nan, -0.25}, {1, -1, 0, -1}},
      {hFLOAT64, {nan, 1, nan, 2.5}, {1e300, nan, nan, 2.5}, {1, -1, 0, 0}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type);
    over(c.type, c.stored);
    Attribute given = scalars("KEY", "", c.type, c.given);
    std::vector<int> signs;
    // Instance i of the store is compared with element i of the given values; the sign is that of
    // stored minus given.
    for (unsigned int i = 1; i <= c.given.size(); ++i) signs.push_back(data->compareInstanceValue(given, i));
    EXPECT_EQ(signs, c.signs);
  }
  Attribute names("NAME", "", hSTRING, 1, 0.0, 0.0);
  names.resize(1, nullptr, nullptr, nullptr);
  expectUtlExcept([&] { data->compareInstanceValue(names, 1); }, "Unsupported data type!",
                  "MergeMethodNoSecondarySort::StoreData::compareInstanceValue");
}

TEST_F(MergeStoreDataTest, AnUnsupportedKeyTypeIsRefusedByTheScan) {
  InMemoryStoreBuilder builder("texts");
  hHandle<Store> texts = builder.texts("NAME", {"a", "b"}).build();
  KeyList keys;
  keys.addKey(texts->getAttribute(hUCString("NAME")));
  StoreData textData(texts, keys);
  std::vector<Group> none;
  expectUtlExcept([&] { textData.collateMergeData(none); }, "Internal error ... unsupported datatype!",
                  "MergeMethodNoSecondarySort::StoreData::collateMergeData");
}

// --- the key array -------------------------------------------------------------

int reallocations = 0;
int failFrom = 0;
void* failingRealloc(void* block, std::size_t bytes) {
  if (++reallocations >= failFrom) return nullptr;
  return std::realloc(block, bytes);
}

TEST(MergeKeyArrayTest, AFailedGrowthIsReportedAndKeepsTheArrayHeld) {
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  reallocations = 0;
  failFrom = 2;
  // With failFrom at 2, the first realloc succeeds and every later one returns null.
  Merge::KeyArray keys(sizeof(int), &failingRealloc);
  // These 64 appends succeed on at most the one realloc allowed; the 65th needs another, which
  // fails.
  for (int i = 0; i < 64; ++i) keys.append(i * 10);
  expectUtlExcept([&] { keys.append(640); }, "Memory allocation failure, failed to allocate space for 65 keys (4)!",
                  "Merge::MergeMethodNoSecondarySort::mySaveGroupAndKeyValue");
  // The 64 values are still there, and freed with the array.
  ASSERT_EQ(keys.size(), 64u);
  int const* values = static_cast<int const*>(keys.data());
  for (int i = 0; i < 64; ++i) ASSERT_EQ(values[i], i * 10);
}

TEST(MergeKeyArrayTest, GrowsAsNeededAndHandsItsArrayOver) {
  Merge::KeyArray keys(sizeof(double));
  for (int i = 0; i < 1000; ++i) keys.append(i * 0.5);
  ASSERT_EQ(keys.size(), 1000u);
  // The caller now owns the buffer and frees it with std::free; the array is left empty.
  double* values = static_cast<double*>(keys.release());
  EXPECT_EQ(keys.size(), 0u);
  EXPECT_EQ(keys.data(), nullptr);
  EXPECT_EQ(values[999], 499.5);
  std::free(values);
}

}  // namespace
