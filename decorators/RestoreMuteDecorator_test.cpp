/*
 * Tests RestoreMuteDecorator over an in-memory store seen through a RecordingStore. Sampled
 * attributes that start after time 0 are described and read from time 0 with leading zeros, other
 * attributes pass through, changes are refused, and a closed store gives empty lists. Each fixture
 * test builds a fresh decorator, so the descriptions it keeps are taken anew for every test.
 */
#include "decorators/RestoreMuteDecorator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/RecordingStore.h"
#include "model/testing/AttributeTestSupport.h"
#include "naming/FullStoreName.h"
#include "utility/testing/TestSupport.h"

namespace {

// Values are compared as doubles whatever the attribute's element type; List holds instance
// numbers and Calls the call names a RecordingStore records.
typedef std::vector<double> Values;
typedef std::vector<unsigned int> List;
typedef std::vector<std::string> Calls;

// Samples start, start + 1, ... of each instance, instance after instance.
Values ramp(int instances, int length, double start) {
  Values v;
  for (int i = 0; i < instances; ++i) {
    // Instance i (from 0) holds start + 1000 * i + k. With start 1 and length 250 the first
    // instance is 1..250 and the second 1001..1250, so a read shows which instance a value came
    // from.
    for (int k = 0; k < length; ++k) v.push_back(start + 1000 * i + k);
  }
  return v;
}

// The three properties the decorator rewrites; comparing them shows whether an attribute was
// restored.
struct Description {
  int length;
  double firstTime;
  double sampleRate;
};

Description describe(Attribute const& a) { return {a.getLength(), a.getFirstTime(), a.getSampleRate()}; }

bool operator==(Description const& a, Description const& b) {
  // Exact comparison is meant: a restored first time must be exactly 0.0 and the rate unchanged.
  return a.length == b.length && a.firstTime == b.firstTime && a.sampleRate == b.sampleRate;
}
// Lets gtest print a Description when an expectation fails.
std::ostream& operator<<(std::ostream& out, Description const& d) {
  return out << "length " << d.length << " from " << d.firstTime << " every " << d.sampleRate;
}

class RestoreMuteDecoratorTest : public QuietTest {
 protected:
  RestoreMuteDecoratorTest() {
    // Kept as a raw pointer so tests can reach the recorded calls and the answering store behind
    // the decorator.
    recording = new RecordingStore;
    // Judging by the expected results, the arguments are length, rate and first time. TRACE has
    // 250 samples every 4.0 from 12.0, so 12 / 4 = 3 zeros lead it, and LATE has 3 samples every
    // 0.7 from 0.7, so one zero leads it. PAIR has rate 0, SINGLE one sample and FROMZERO starts
    // at 0, so those three stay as stored.
    recording->answeredBy(InMemoryStoreBuilder("muted")
                              .key("CDP", hINT32, {1, 2})
                              .samples("TRACE", hFLOAT32, 250, 4.0, 12.0, ramp(2, 250, 1))
                              .samples("LATE", hINT16, 3, 0.7, 0.7, ramp(2, 3, 1))
                              .samples("PAIR", hFLOAT64, 2, 0.0, 5.0, ramp(2, 2, 1))
                              .samples("SINGLE", hINT32, 1, 4.0, 12.0, {7, 8})
                              .samples("FROMZERO", hFLOAT32, 4, 2.0, 0.0, ramp(2, 4, 1))
                              .build());
    restored.reset(new RestoreMuteDecorator(hHandle<Store>(recording)));
  }

  // Reads instances first to last into values, which keeps them, and returns them flattened
  // instance after instance.
  Values read(Attribute& values, unsigned int first, unsigned int last) {
    restored->read(values, first, last);
    return attributeValues(values);
  }

  RecordingStore* recording;
  std::unique_ptr<RestoreMuteDecorator> restored;
};

TEST_F(RestoreMuteDecoratorTest, ATraceStartingLaterIsDescribedAndReadFromTimeZero) {
  Attribute trace = restored->getAttribute(hUCString("TRACE"));
  // The 250 samples plus 3 leading zeros give 253, and the last time stays 12 + 4 * 249 = 1008.
  EXPECT_EQ(describe(trace), (Description{253, 0.0, 4.0}));
  EXPECT_EQ(trace.getLastTime(), 1008.0);

  Values expected = Values(3, 0.0);
  Values stored = ramp(2, 250, 1);
  expected.insert(expected.end(), stored.begin(), stored.begin() + 250);
  EXPECT_EQ(read(trace, 1, 1), expected);
  // Two instances of 253 values each: positions 253 to 255 are the second instance's zeros and 256
  // is its first stored sample, 1001.
  Values both = read(trace, 1, 2);
  ASSERT_EQ(both.size(), 506u);
  EXPECT_EQ(Values(both.begin() + 253, both.begin() + 256), (Values{0, 0, 0}));
  EXPECT_EQ(both[256], 1001.0);

  // By list, and through the base's key read.
  restored->read(trace, List{2});
  // Instance 2 is read by list, and index 3 follows its three zeros.
  EXPECT_EQ(attributeValues(trace)[3], 1001.0);
  KeyList keys;
  keys.addKey(restored->getAttribute(hUCString("CDP")));
  keys.beginKey()->copyData(scalars("CDP", "", hINT32, {2}));
  // A key list with CDP 2 selects the second instance; the base's key read gives it the same
  // restored 253-value layout.
  restored->read(trace, keys);
  EXPECT_EQ(attributeValues(trace).size(), 253u);
  EXPECT_EQ(attributeValues(trace)[3], 1001.0);
}

TEST_F(RestoreMuteDecoratorTest, EveryDescriptionIsRestored) {
  std::list<Attribute> all = restored->getAttributeList();
  std::list<Attribute> filled;
  restored->getAttributeList(filled);
  // With an empty class name and match mode 1, the class query returns the same six restored
  // attributes.
  std::list<Attribute> classed = restored->getAttributeList(hUCString(""), AttributeMatch::AttributeMatchType(1));
  for (std::list<Attribute> const* list : {&all, &filled, &classed}) {
    ASSERT_EQ(list->size(), 6u);
    std::vector<Description> got;
    for (Attribute const& a : *list) got.push_back(describe(a));
    // In store order: CDP, then TRACE and LATE restored to start at 0, then PAIR, SINGLE and
    // FROMZERO unchanged.
    EXPECT_EQ(got, (std::vector<Description>{{1, 0, 0}, {253, 0, 4}, {4, 0, 0.7}, {2, 5, 0}, {1, 12, 4}, {4, 0, 2}}));
  }
}

// Whole sample intervals add exactly that many samples, also where the
// division falls a rounding error short (0.7 + 0.7 * 2 is 2.0999999999999996).
TEST_F(RestoreMuteDecoratorTest, NoSampleIsLostToRounding) {
  Attribute late = restored->getAttribute(hUCString("LATE"));
  // One whole interval before 0.7 adds exactly one sample: 3 + 1 = 4.
  EXPECT_EQ(describe(late), (Description{4, 0.0, 0.7}));
  // Each instance gains one leading zero: 0, 1, 2, 3, then 0, 1001, 1002, 1003.
  EXPECT_EQ(read(late, 1, 2), (Values{0, 1, 2, 3, 0, 1001, 1002, 1003}));
}

TEST_F(RestoreMuteDecoratorTest, WhatIsNotMutedPassesThrough) {
  // Length 1, rate 0, or starting at 0: described and read as stored.
  for (char const* name : {"SINGLE", "PAIR", "FROMZERO", "CDP"}) {
    SCOPED_TRACE(name);
    // The answering store's own description and values serve as the expected result.
    Attribute own = recording->answering()->getAttribute(hUCString(name));
    Attribute values = restored->getAttribute(hUCString(name));
    EXPECT_EQ(describe(values), describe(own));
    recording->answering()->read(own, 1, 2);
    EXPECT_EQ(read(values, 1, 2), attributeValues(own));
  }
}

TEST_F(RestoreMuteDecoratorTest, ACallersDescriptionDecidesTheLeadingZeros) {
  // The store's own description (250 samples from 12.0) adds no zeros.
  Attribute own("TRACE", "", hFLOAT32, 250, 4.0, 12.0);
  Values stored = ramp(1, 250, 1);
  EXPECT_EQ(read(own, 1, 1), stored);
  // 255 samples are 5 beyond the stored 250 and so give five leading zeros, whatever first time
  // this description states.
  Attribute longer("TRACE", "", hFLOAT32, 255, 4.0, 0.0);
  Values values = read(longer, 1, 1);
  EXPECT_EQ(Values(values.begin(), values.begin() + 6), (Values{0, 0, 0, 0, 0, 1}));

  std::vector<std::pair<Attribute, std::string>> refused;
  // 249 float samples are 996 bytes against the 1000 (250 * 4) stored.
  refused.emplace_back(Attribute("TRACE", "", hFLOAT32, 249, 4.0, 16.0),
                       "Attribute TRACE is described with 996 bytes an instance, fewer than the 1000 bytes the "
                       "store holds.");
  refused.emplace_back(Attribute("TRACE", "", hFLOAT64, 253, 4.0, 0.0),
                       "Attribute TRACE is described as hFLOAT64, but the store holds hFLOAT32.");
  refused.emplace_back(Attribute("TRACE", "", hFLOAT32, Attribute::VARIABLE_LENGTH, 4.0, 0.0),
                       "The source or dest is a variable length Attribute, this is not supported!");
  for (auto& r : refused) {
    // Each refusal names myTransferData as its origin and leaves the caller's attribute with no
    // instances.
    expectUtlExcept([&] { restored->read(r.first, 1, 1); }, r.second, "RestoreMuteDecorator::myTransferData");
    EXPECT_EQ(r.first.getNInstances(), 0u);
  }
}

TEST_F(RestoreMuteDecoratorTest, ChangesAreRefusedButInstancesReachTheStore) {
  Attribute cdp = scalars("CDP", "", hINT32, {5});
  KeyList keys;
  FullStoreName fullName;
  std::vector<std::pair<std::string, std::function<void()>>> const refused = {
      {"RestoreMuteDecorator::create(storename)",
       [&] { restored->create(hLCString("x"), hLCString(), hLCString(), keys, nullptr); }},
      {"RestoreMuteDecorator::create(fsn)",
       [&] { restored->create(fullName, hLCString(), hLCString(), keys, nullptr); }},
      {"RestoreMuteDecorator::update(storename)",
       [&] { restored->update(hLCString("x"), 1, hLCString(), hLCString(), nullptr); }},
      {"RestoreMuteDecorator::update(fsn)", [&] { restored->update(fullName, hLCString(), hLCString(), nullptr); }},
      {"RestoreMuteDecorator::write(range)", [&] { restored->write(cdp, 1, 1); }},
      {"RestoreMuteDecorator::write(list)", [&] { restored->write(cdp, List{1}); }},
      {"RestoreMuteDecorator::write(groups)", [&] { restored->write(cdp, cdp, 1, 1); }},
      {"RestoreMuteDecorator::write(keys)", [&] { restored->write(cdp, keys); }},
      {"RestoreMuteDecorator::addAttribute", [&] { restored->addAttribute(cdp); }},
  };
  // Empties the recorded calls, so only calls made by the refused methods could show.
  recording->take();
  for (auto const& r : refused) expectUtlExcept(r.second, "Not Supported.", r.first);
  // A refused call never reaches the store.
  EXPECT_EQ(recording->take(), Calls{});
  // addInstances is not refused and passes to the store: 2 + 3 = 5 instances.
  restored->addInstances(3);
  EXPECT_EQ(recording->take(), (Calls{"addInstances 3"}));
  EXPECT_EQ(restored->getNInstances(), 5u);
}

TEST_F(RestoreMuteDecoratorTest, TheKeyListIsTheStoresRestored) {
  KeyList keys;
  restored->getKeyList(keys);
  EXPECT_EQ(elementNames(keys), (std::vector<std::string>{"CDP"}));
  // Both getKeyList forms give the same list.
  EXPECT_EQ(restored->getKeyList(), keys);
}

// While the store is closed nothing is taken from it: the lists are empty
// and everything else comes from the store as it stands.
TEST(RestoreMuteDecoratorClosedTest, AClosedStoreGivesEmptyListsAndUnchangedAttributes) {
  RecordingStore* recording = new RecordingStore;
  recording->openAnswer = false;
  RestoreMuteDecorator restored{hHandle<Store>(recording)};
  EXPECT_EQ(restored.getKeyList().getNKeys(), 0u);
  EXPECT_TRUE(restored.getAttributeList().empty());
  Attribute trace = restored.getAttribute(hUCString("TRACE"));
  // This is the store's own description, not a restored one: nothing is taken from a closed store.
  EXPECT_EQ(describe(trace), (Description{3, 0.0, 4.0}));
  restored.read(trace, 2, 3);
  EXPECT_EQ(trace.getNInstances(), 2u);
  recording->openAnswer = true;
  // Once the store is open, the next request takes the descriptions, so nothing kept while it was
  // closed stands in the way.
  EXPECT_EQ(restored.getAttributeList().size(), 2u);
}

}  // namespace
