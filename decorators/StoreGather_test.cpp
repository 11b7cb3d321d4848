/*
 * Tests StoreGather, which fills one attribute's instances from several stores. Each source is
 * registered with addSource, add maps a run of that source's instances onto 1-based positions, and
 * flush performs the reads still pending. RecordingStore logs each read as text, so the tests
 * check both how the reads are grouped and the values that land.
 */
#include "decorators/StoreGather.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/RecordingStore.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<double> Values;
typedef std::vector<std::string> Texts;

// n consecutive values from `from` upward: ramp(3, 100) is 100, 101, 102.
Values ramp(unsigned int n, double from) {
  Values v(n);
  for (unsigned int i = 0; i < n; ++i) v[i] = from + i;
  return v;
}

class StoreGatherTest : public QuietTest {
 protected:
  StoreGatherTest() : a(new RecordingStore), b(new RecordingStore), aHandle(a), bHandle(b) {
    // Store a holds ID 100 to 119, PAIR at two values an instance (instance k holds 998+2k and
    // 999+2k) and NAME a1 to a20. Store b holds ID 200 to 219, so every value shows which store it
    // came from.
    a->answeredBy(InMemoryStoreBuilder("a")
                      .attribute("ID", hINT32, ramp(20, 100))
                      .samples("PAIR", hFLOAT64, 2, 0.0, 0.0, ramp(40, 1000))
                      .texts("NAME", {"a1",  "a2",  "a3",  "a4",  "a5",  "a6",  "a7",  "a8",  "a9",  "a10",
                                      "a11", "a12", "a13", "a14", "a15", "a16", "a17", "a18", "a19", "a20"})
                      .build());
    b->answeredBy(InMemoryStoreBuilder("b").attribute("ID", hINT32, ramp(20, 200)).build());
  }

  Attribute sized(char const* name, DataType type, unsigned int n, int length = 1) {
    Attribute values(name, "", type, length, 0.0, 0.0);
    values.resize(n, nullptr, nullptr, nullptr);
    return values;
  }

  RecordingStore* a;
  RecordingStore* b;
  hHandle<Store> aHandle;
  hHandle<Store> bHandle;
};

TEST_F(StoreGatherTest, DenseSharesAreReadAsOneRangeAndSparseOnesAsOneList) {
  Attribute values = sized("ID", hINT32, 6);
  // A window of ten instances: a span of more is read as a range only
  // when at least half of it is wanted.
  StoreGather gather(values, "test", 0, 40);
  std::size_t fromA = gather.addSource(*a, true);
  std::size_t fromB = gather.addSource(*b, true);
  gather.add(fromA, 5, 2, 1);   // a 5..6
  gather.add(fromB, 1, 1, 3);   // b 1
  gather.add(fromA, 3, 1, 4);   // a 3
  gather.add(fromB, 19, 1, 5);  // b 19: far from b 1
  gather.add(fromB, 20, 1, 6);  // joins b 19
  a->take();
  b->take();
  gather.flush();
  // Positions 1 to 6 take a5, a6, b1, a3, b19 and b20, in the order the add calls named them.
  EXPECT_EQ(attributeValues(values), (Values{104, 105, 200, 102, 218, 219}));
  // a wants 3, 5 and 6, three of the four instances in the span 3..6, so it gets one range. b
  // wants 1, 19 and 20, a span of twenty with few wanted, so it gets a list.
  EXPECT_EQ(a->takeReads(), (Texts{"read(range) ID 3 6"}));
  EXPECT_EQ(b->takeReads(), (Texts{"read(list) ID [1,19,20]"}));

  // With the default window, a span this small is taken whole.
  StoreGather whole(values, "test", 0);
  std::size_t again = whole.addSource(*b, true);
  whole.add(again, 20, 1, 1);
  whole.add(again, 1, 1, 2);
  whole.flush();
  // b 20 and b 1 span twenty instances, and here that whole span is one range.
  EXPECT_EQ(b->takeReads(), (Texts{"read(range) ID 1 20"}));
  // Only positions 1 and 2 were named, so positions 3 to 6 keep the previous gather's values.
  EXPECT_EQ(attributeValues(values), (Values{219, 200, 200, 102, 218, 219}));
}

TEST_F(StoreGatherTest, AStretchOfTheWholeAttributeIsReadStraightIntoIt) {
  Attribute values = sized("PAIR", hFLOAT64, 3, 2);
  StoreGather gather(values, "test", 0);
  gather.add(gather.addSource(*a, true), 2, 3, 1);
  // Instances 2 to 4 fill positions 1 to 3, the whole attribute, so add reads at once, before
  // flush. Instance 2 holds 1002 and 1003, so the six values run 1002 to 1007.
  EXPECT_EQ(a->takeReads(), (Texts{"read(range) PAIR 2 4"}));
  gather.flush();
  EXPECT_EQ(attributeValues(values), ramp(6, 1002));
}

TEST_F(StoreGatherTest, ASourceWithoutTheAttributeGivesTheFillByte) {
  Attribute values = sized("ID", hINT32, 3);
  StoreGather gather(values, "test", 0xFE);
  gather.add(gather.addSource(*a, false), 1, 2, 1);
  gather.add(gather.addSource(*b, true), 4, 1, 3);
  gather.flush();
  // Four 0xFE bytes read as an Int32 give -16843010. Position 3 is b's instance 4, which holds
  // 203.
  EXPECT_EQ(attributeValues(values), (Values{-16843010, -16843010, 203}));
  EXPECT_TRUE(a->takeReads().empty());

  Attribute names = sized("NAME", hSTRING, 3);
  names.setString(1, hString("old"));
  StoreGather texts(names, "test", 0xFE);
  std::size_t withNames = texts.addSource(*a, true);
  texts.add(texts.addSource(*b, false), 7, 1, 1);
  texts.add(withNames, 4, 1, 2);
  texts.add(withNames, 1, 1, 3);
  texts.flush();
  // A string position filled from a source without NAME ends up empty, replacing the earlier
  // "old".
  EXPECT_EQ(testText(names.getString(1)), "");
  EXPECT_EQ(testText(names.getString(2)), "a4");
  EXPECT_EQ(testText(names.getString(3)), "a1");
}

TEST_F(StoreGatherTest, LargeReadsGoWindowByWindow) {
  // A window of three instances.
  Attribute values = sized("ID", hINT32, 10);
  StoreGather gather(values, "test", 0, 12);
  std::size_t fromA = gather.addSource(*a, true);
  std::size_t fromB = gather.addSource(*b, true);
  gather.add(fromB, 7, 1, 1);
  gather.add(fromA, 2, 9, 2);
  // a's nine instances go out as reads ending at 3, 6 and 9 while add runs, and b's instance 7 is
  // read too. Only instance 10 waits for flush.
  EXPECT_EQ(a->takeReads(), (Texts{"read(range) ID 2 3", "read(range) ID 4 6", "read(range) ID 7 9"}));
  EXPECT_EQ(b->takeReads(), (Texts{"read(range) ID 7 7"}));
  gather.flush();
  EXPECT_EQ(a->takeReads(), (Texts{"read(range) ID 10 10"}));
  // Position 1 is b's instance 7 (206), and positions 2 to 10 are a's instances 2 to 10 (101 to
  // 109).
  EXPECT_EQ(attributeValues(values), (Values{206, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
}

TEST_F(StoreGatherTest, PositionsOutsideTheAttributeAndVariableLengthsAreRefused) {
  Attribute values = sized("ID", hINT32, 2);
  StoreGather gather(values, "Test::read", 0);
  std::size_t source = gather.addSource(*a, true);
  // Positions are 1-based and must lie within the attribute. A two-instance run from position 2
  // overruns a two-instance attribute, and position 0 lies before the first.
  expectUtlExcept([&] { gather.add(source, 1, 2, 2); }, "Positions 2 to 3 are outside the 2 instances being read.",
                  "Test::read");
  expectUtlExcept([&] { gather.add(source, 1, 1, 0); }, "Positions 0 to 0 are outside the 2 instances being read.",
                  "Test::read");
  Attribute picks("PICKS", "", hFLOAT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  picks.resize(2, new float[2]{1, 2}, new int[2]{1, 1}, nullptr);
  // fill itself refuses a variable-length attribute, with no store involved.
  expectUtlExcept([&] { StoreGather::fill(picks, 1, 1, 0, "Test::read"); },
                  "Attribute 'PICKS' is of variable length: it cannot be gathered from several stores.", "Test::read");
}

}  // namespace
