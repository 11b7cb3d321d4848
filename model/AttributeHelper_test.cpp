/*
 * Exercises the AttributeHelper routines on small Attribute objects: copies by count, by range or
 * by index list, keeping and reallocating instances, filling, noise, checksums, time and value
 * searches, time gating, text listings, name look-ups and the interactive selection loop. Small
 * builders make fixed- and variable-length attributes from literal vectors. Readers flatten all
 * values from instance 1 onward, so a whole attribute compares as one vector. Instance numbers
 * count from 1 throughout. Refusals are checked through reasonAndMethod, whose expected strings
 * join the raised reason and the method name with a bar; the selection tests run in a child
 * console fed scripted input and compare its whole output.
 */
#include "model/AttributeHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/base/testing/ConsoleChild.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/hUtl.h"
#include "utility/testing/TestSupport.h"

namespace {

// Every fixture test derives from QuietTest; the selection tests further down use plain TEST
// because their work runs in a child console instead.
class AttributeHelperTest : public QuietTest {};

// An Int32 attribute of the length holding the values (instances in order).
Attribute ints(char const* name, int length, std::vector<int> const& values) {
  Attribute a(name, "CLS", hINT32, length, 0.0, 0.0);
  // The instance count is the integer quotient of values by length, so eight values of length 2
  // give 4 instances; no per-instance lengths are passed because every instance has the same
  // length.
  a.copyData(static_cast<unsigned int>(values.size() / length), values.data(), nullptr);
  return a;
}

// Same as ints for hSTRING: the hString values are laid out instance by instance, so four texts of
// length 2 make two instances.
Attribute texts(char const* name, int length, std::vector<hString> const& values) {
  Attribute a(name, "CLS", hSTRING, length, 0.0, 0.0);
  a.copyData(static_cast<unsigned int>(values.size() / length), values.data(), nullptr);
  return a;
}

// Builds a variable-length attribute: lengths holds one entry per instance and values holds all
// instances' values back to back, so lengths {1, 2} with values {1, 2, 3} gives instance 1 = {1}
// and instance 2 = {2, 3}; every call here passes exactly as many values as the lengths add up to.
template <class T>
Attribute variable(char const* name, DataType type, std::vector<int> lengths, std::vector<T> const& values) {
  Attribute a(name, "CLS", type, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  a.copyData(static_cast<unsigned int>(lengths.size()), values.data(), lengths.data());
  return a;
}

// Gives an attribute of n instances without supplying values; tests that later read it first call
// fill or overwrite every value, since the resized contents are not set here.
Attribute sized(char const* name, DataType type, int length, unsigned int n) {
  Attribute a(name, "CLS", type, length, 0.0, 0.0);
  a.resize(n, nullptr, nullptr, nullptr);
  return a;
}

// Flattens an Int32 attribute by reading getTotalLength values from instance 1's pointer, which
// relies on all instances lying contiguously in instance order; no instances or no values yields
// an empty vector, so an attribute of only zero-length instances compares as {}.
std::vector<int> intValues(Attribute const& a) {
  if (a.getNInstances() == 0 || a.getTotalLength() == 0) return {};
  int const* p = a.getInt32Pointer(1);
  return std::vector<int>(p, p + a.getTotalLength());
}

// Text counterpart of intValues: walks the total length from instance 1 and converts each hString
// to std::string so results compare with string literals; empty hStrings become "".
std::vector<std::string> textValues(Attribute const& a) {
  std::vector<std::string> out;
  if (a.getNInstances() == 0) return out;
  hString const* p = a.getStringPointer(1);
  for (long long i = 0; i < a.getTotalLength(); ++i) out.push_back(p[i].c_str());
  return out;
}

// Overwrites every value of an Int32 attribute, mostly with -1 as a sentinel so untouched values
// can be told apart from copied ones.
void fill(Attribute& a, int value) {
  int* p = a.getInt32Pointer(1);
  std::fill(p, p + a.getTotalLength(), value);
}

// --- copy of consecutive instances ----------------------------------------------------------

TEST_F(AttributeHelperTest, CopyConsecutiveInstances) {
  // Source instances are {1,2},{3,4},{5,6},{7,8}; copying 3 of them from source 2 to destination 1
  // puts {3,4},{5,6},{7,8} into all three destination instances.
  Attribute source = ints("S", 2, {1, 2, 3, 4, 5, 6, 7, 8});
  Attribute destination = sized("D", hINT32, 2, 3);
  AttributeHelper::copy(source, 2, destination, 1, 3);
  EXPECT_EQ(intValues(destination), (std::vector<int>{3, 4, 5, 6, 7, 8}));

  fill(destination, -1);
  // Source instance 1 lands in destination instance 3, the last one, so only the final two values
  // change; the zero-count call that follows may start at the last source instance without being
  // refused.
  AttributeHelper::copy(source, 1, destination, 3, 1);
  AttributeHelper::copy(source, 4, destination, 1, 0);  // nothing
  EXPECT_EQ(intValues(destination), (std::vector<int>{-1, -1, -1, -1, 1, 2}));

  Attribute words = texts("W", 2, {"a", "b", "c", "d"});
  Attribute wordsTo = sized("WT", hSTRING, 2, 2);
  // Strings go through the same path: two instances of length 2 from source 1 fill wordsTo
  // completely.
  AttributeHelper::copy(words, 1, wordsTo, 1, 2);
  EXPECT_EQ(textValues(wordsTo), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(AttributeHelperTest, CopyConsecutiveRefusals) {
  Attribute source = ints("S", 2, {1, 2, 3, 4, 5, 6, 7, 8});
  Attribute destination = sized("D", hINT32, 2, 3);
  struct Case {
    unsigned int s, d, n;
    char const* reason;
  };
  // Each case breaks one precondition: 2..4 overruns the 3 destination instances, 3..5 overruns
  // the 4 source instances, and start 0 is invalid on either side because instances count from 1.
  Case const cases[] = {
      {2, 2, 3, "Destination Attribute too small for copy."},
      {3, 1, 3, "Source Attribute too small for copy."},
      {0, 1, 1, "Bad Source start instance number."},
      {1, 0, 1, "Bad Destination start instance number."},
  };
  for (Case const& c : cases) {
    fill(destination, -1);
    EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::copy(source, c.s, destination, c.d, c.n); }),
              std::string(c.reason) + "|AttributeHelper::copy()");
    // Checked after every case: a refused copy leaves all six destination values at the -1
    // sentinel.
    EXPECT_EQ(intValues(destination), std::vector<int>(6, -1));
  }

  // The remaining refusals concern the attributes rather than the instance numbers: the data types
  // must match, the destination length must be at least the source length, and a variable-length
  // source is refused.
  Attribute floats = sized("F", hFLOAT32, 2, 3);
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::copy(source, 1, floats, 1, 1); }),
            "Method cannot be used with attributes S and F of different data types|AttributeHelper::copy");
  Attribute shorter = sized("SH", hINT32, 1, 3);
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::copy(source, 1, shorter, 1, 1); }),
            "Method cannot be used with attribute S longer than attribute SH|AttributeHelper::copy");
  Attribute var = variable<int>("V", hINT32, {1, 2}, {1, 2, 3});
  Attribute varTo = variable<int>("VT", hINT32, {1, 2}, {0, 0, 0});
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::copy(var, 1, varTo, 1, 1); }),
            "Source Attribute can't be variable length for now.|AttributeHelper::copy()");
}

// A destination longer than the source is allowed: each copied instance fills its first
// source-length values and the rest keep their old contents, here 0 for ints and "-" for texts.
TEST_F(AttributeHelperTest, CopyIntoALongerDestinationFillsEachInstanceFromItsStart) {
  Attribute source = ints("S", 2, {1, 2, 3, 4});
  Attribute destination = sized("D", hINT32, 3, 3);
  fill(destination, 0);
  // Source instances 1 and 2 go to destination instances 2 and 3, so {1,2} becomes {1,2,0} and
  // {3,4} becomes {3,4,0}, while instance 1 stays all zero.
  AttributeHelper::copy(source, 1, destination, 2, 2);
  EXPECT_EQ(intValues(destination), (std::vector<int>{0, 0, 0, 1, 2, 0, 3, 4, 0}));

  Attribute words = texts("W", 1, {"a", "b"});
  Attribute wordsTo = texts("WT", 2, {"-", "-", "-", "-"});
  AttributeHelper::copy(words, 1, wordsTo, 1, 2);
  EXPECT_EQ(textValues(wordsTo), (std::vector<std::string>{"a", "-", "b", "-"}));
}

TEST_F(AttributeHelperTest, CopyWithinOneAttributeReadsTheOldValues) {
  Attribute a = ints("A", 1, {1, 2, 3, 4});
  // Source 1..3 overlaps destination 2..4 in the same attribute; the result {1,1,2,3} shows each
  // value is taken from the contents before the copy, where copying forward one by one would have
  // spread the 1 into every instance.
  AttributeHelper::copy(a, 1, a, 2, 3);
  EXPECT_EQ(intValues(a), (std::vector<int>{1, 1, 2, 3}));
  Attribute w = texts("W", 1, {"a", "b", "c"});
  AttributeHelper::copy(w, 1, w, 2, 2);
  EXPECT_EQ(textValues(w), (std::vector<std::string>{"a", "a", "b"}));
}

// --- copy of a range ------------------------------------------------------------------------

TEST_F(AttributeHelperTest, CopyRangeConvertsNumbers) {
  // Int16 values {1,-2},{300,4},{5,6} in three instances of length 2; copyRange converts them into
  // the Float32 destination, a type mismatch that copy refuses.
  Attribute source("S", "CLS", hINT16, 2, 0.0, 0.0);
  short values[] = {1, -2, 300, 4, 5, 6};
  source.copyData(3, values, nullptr);
  Attribute destination = sized("D", hFLOAT32, 2, 3);
  std::fill(destination.getFloat32Pointer(1), destination.getFloat32Pointer(1) + 6, 9.0f);
  // Source instances 2 to 3 inclusive go to destination instances 1 and 2, so 300, 4, 5, 6 arrive
  // and instance 3 keeps its 9s.
  AttributeHelper::copyRange(source, 2, 3, destination, 1);
  float const* f = destination.getFloat32Pointer(1);
  EXPECT_EQ(std::vector<float>(f, f + 6), (std::vector<float>{300, 4, 5, 6, 9, 9}));

  // Unlike copy, copyRange requires equal lengths: a destination of length 3 is refused even
  // though it is longer.
  Attribute longer = sized("L", hFLOAT32, 3, 3);
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::copyRange(source, 1, 1, longer, 1); }),
            "Method cannot be used with attributes S and L of different lengths|AttributeHelper::copyRange");
}

TEST_F(AttributeHelperTest, CopyRangeClipsInTheLongForm) {
  Attribute source("S", "CLS", hFLOAT64, 1, 0.0, 0.0);
  double values[] = {1.5, 40000.0, -40000.0, 7.0};
  source.copyData(4, values, nullptr);
  Attribute destination = sized("D", hINT16, 1, 4);
  int clipped = -1;
  // The long form takes a clip flag and reports through the int reference how many values fell
  // outside the Int16 range: 40000 and -40000 become 32767 and -32768, so clipped becomes 2, while
  // 1.5 is truncated to 1 without being counted.
  AttributeHelper::copyRange(source, 1, 4, destination, 1, true, clipped);
  short const* s = destination.getInt16Pointer(1);
  EXPECT_EQ(std::vector<short>(s, s + 4), (std::vector<short>{1, 32767, -32768, 7}));
  EXPECT_EQ(clipped, 2);
  // The count is reset on each call rather than added to: copying only the 1.5 again reports 0,
  // not 2.
  AttributeHelper::copyRange(source, 1, 1, destination, 1, true, clipped);
  EXPECT_EQ(clipped, 0);
}

TEST_F(AttributeHelperTest, CopyRangeRefusals) {
  Attribute source = ints("S", 1, {1, 2, 3});
  Attribute destination = sized("D", hINT32, 1, 3);
  struct Case {
    unsigned int f, l, d;
    char const* reason;
  };
  // Destination start 2 with three instances would need 2..4; the source range is refused as a
  // whole when first is below 1, last is past the instance count or first comes after last, and
  // the message names both the requested and the valid range.
  Case const cases[] = {
      {1, 3, 2, "Destination attribute D does not have enough space"},
      {0, 1, 1, "Instances 0 to 1 are outside the range 1 to 3 of attribute S"},
      {2, 4, 1, "Instances 2 to 4 are outside the range 1 to 3 of attribute S"},
      {3, 2, 1, "Instances 3 to 2 are outside the range 1 to 3 of attribute S"},
      {1, 1, 0, "Bad Destination start instance number."},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::copyRange(source, c.f, c.l, destination, c.d); }),
              std::string(c.reason) + "|AttributeHelper::copyRange");
  }
  // No conversion is tried between text and numbers; the data type check refuses it.
  Attribute words = texts("W", 1, {"a"});
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::copyRange(words, 1, 1, destination, 1); }),
            "Method cannot be used with attributes W and D of different data types|AttributeHelper::copyRange");
}

TEST_F(AttributeHelperTest, CopyRangeOfTextsAndOfVariableLengths) {
  Attribute words = texts("W", 2, {"a", "b", "c", "d"});
  Attribute wordsTo = texts("WT", 2, {"1", "2", "3", "4", "5", "6"});
  // wordsTo holds {"1","2"},{"3","4"},{"5","6"}; source 1..2 replaces its instances 2 and 3, and
  // instance 1 keeps "1","2".
  AttributeHelper::copyRange(words, 1, 2, wordsTo, 2);
  EXPECT_EQ(textValues(wordsTo), (std::vector<std::string>{"1", "2", "a", "b", "c", "d"}));

  // Destination instances 2 and 3 take the source's 1 and 2, with their lengths.
  Attribute source = variable<int>("S", hINT32, {3, 0, 1}, {1, 2, 3, 4});
  // Destination instances are {10},{20},{30},{40,41}; afterwards instance 2 holds three values and
  // instance 3 none, so the flattened values shift and 40, 41 follow directly after the 3.
  Attribute destination = variable<int>("D", hINT32, {1, 1, 1, 2}, {10, 20, 30, 40, 41});
  AttributeHelper::copyRange(source, 1, 2, destination, 2);
  EXPECT_EQ(attributeLengths(destination), (std::vector<int>{1, 3, 0, 2}));
  EXPECT_EQ(intValues(destination), (std::vector<int>{10, 1, 2, 3, 40, 41}));

  // VW holds {"x"} and {"y","z"}; copying its instance 2 over VWT's single two-value instance
  // gives "y","z".
  Attribute varWords = variable<hString>("VW", hSTRING, {1, 2}, {"x", "y", "z"});
  Attribute varWordsTo = variable<hString>("VWT", hSTRING, {2}, {"p", "q"});
  AttributeHelper::copyRange(varWords, 2, 2, varWordsTo, 1);
  EXPECT_EQ(textValues(varWordsTo), (std::vector<std::string>{"y", "z"}));

  // Variable-length attributes get the same type check as fixed ones: Float32 into Int32 is
  // refused.
  Attribute floats = variable<float>("VF", hFLOAT32, {1}, {1.0f});
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::copyRange(floats, 1, 1, destination, 1); }),
            "Method cannot be used with attributes VF and D of different data types|AttributeHelper::copyRange");
}

// --- copies by list ---------------------------------------------------------------------------

TEST_F(AttributeHelperTest, CopyListedSourceInstancesClearsForZero) {
  Attribute source = ints("S", 2, {1, 2, 3, 4, 5, 6});
  Attribute destination = sized("D", hINT32, 2, 3);
  fill(destination, -1);
  // Each list entry names the source instance for the next destination instance from the start,
  // and an entry of 0 clears that destination instance, so {3,0,1} yields {5,6},{0,0},{1,2}.
  AttributeHelper::copy(source, std::vector<unsigned int>{3, 0, 1}, destination, 1);
  EXPECT_EQ(intValues(destination), (std::vector<int>{5, 6, 0, 0, 1, 2}));

  fill(destination, -1);
  // The signed-list overload behaves alike; a single entry starting at destination 3 writes only
  // that instance.
  AttributeHelper::copy(source, std::vector<int>{2}, destination, 3);
  EXPECT_EQ(intValues(destination), (std::vector<int>{-1, -1, -1, -1, 3, 4}));

  Attribute words = texts("W", 2, {"a", "b", "c", "d", "e", "f"});
  Attribute wordsTo = texts("WT", 2, {"-", "-", "-", "-", "-", "-"});
  // For strings the cleared instance holds empty texts instead of zeros.
  AttributeHelper::copy(words, std::vector<unsigned int>{3, 0, 1}, wordsTo, 1);
  EXPECT_EQ(textValues(wordsTo), (std::vector<std::string>{"e", "f", "", "", "a", "b"}));
}

TEST_F(AttributeHelperTest, CopyListedSourceInstancesIntoALongerDestination) {
  Attribute source = ints("S", 2, {1, 2, 3, 4});
  Attribute destination = sized("D", hINT32, 3, 3);
  fill(destination, -1);
  // Source length 2 into destination length 3: entries 2 and 1 fill the first two values of
  // destination instances 1 and 2, whose third value stays -1.
  AttributeHelper::copy(source, std::vector<unsigned int>{2, 1, 0}, destination, 1);
  // Each value lands in its own destination instance; 0 clears all three values.
  EXPECT_EQ(intValues(destination), (std::vector<int>{3, 4, -1, 1, 2, -1, 0, 0, 0}));
}

TEST_F(AttributeHelperTest, CopyListedSourceInstancesRefusals) {
  Attribute source = ints("S", 1, {1, 2, 3});
  Attribute destination = sized("D", hINT32, 1, 3);
  struct Case {
    std::vector<int> list;
    unsigned int d;
    char const* reason;
  };
  // All entries are validated before anything is written: the destination needs one instance per
  // entry from its start, and each entry must lie between 1 and the source instance count, with a
  // negative signed entry reported just like 4.
  Case const cases[] = {
      {{1, 2, 3}, 2, "Destination Attribute too small for copy."},
      {{1}, 0, "Bad Destination start instance number."},
      {{1, 4}, 1, "Source Attribute too small for copy."},
      {{1, -1}, 1, "Source Attribute too small for copy."},
  };
  for (Case const& c : cases) {
    fill(destination, -1);
    EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::copy(source, c.list, destination, c.d); }),
              std::string(c.reason) + "|AttributeHelper::copy()");
    EXPECT_EQ(intValues(destination), std::vector<int>(3, -1));  // refused before any change
  }
  // The unsigned overload also refuses an entry past the last source instance.
  std::vector<unsigned int> beyond{4};
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::copy(source, beyond, destination, 1); }),
            "Source Attribute too small for copy.|AttributeHelper::copy()");
}

TEST_F(AttributeHelperTest, CopyListedVariableLengthInstances) {
  Attribute source = variable<int>("S", hINT32, {2, 0, 3}, {1, 2, 3, 4, 5});
  Attribute destination = variable<int>("D", hINT32, {1}, {9});
  // Source instances are {1,2},{},{3,4,5}; listing {3,1,2} into a one-instance variable
  // destination grows it to three instances that take the listed instances' lengths and values in
  // list order.
  AttributeHelper::copy(source, std::vector<unsigned int>{3, 1, 2}, destination, 1);
  EXPECT_EQ(attributeLengths(destination), (std::vector<int>{3, 2, 0}));
  EXPECT_EQ(intValues(destination), (std::vector<int>{3, 4, 5, 1, 2}));

  // Two refused calls follow; the values read back after them show neither changed the
  // destination.
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::copy(source, std::vector<unsigned int>{1}, destination, 2); }),
            "Need some code|AttributeHelper::copy(list)");
  EXPECT_NE(reasonAndMethod([&] { AttributeHelper::copy(source, std::vector<unsigned int>{0}, destination, 1); }),
            "<nothing raised>");
  EXPECT_EQ(intValues(destination), (std::vector<int>{3, 4, 5, 1, 2}));
}

TEST_F(AttributeHelperTest, CopyIntoListedDestinationInstances) {
  Attribute source = ints("S", 2, {1, 2, 3, 4, 5, 6});
  Attribute destination = sized("D", hINT32, 2, 3);
  fill(destination, -1);
  // Here the list is on the destination side: consecutive source instances from the start go to
  // the listed destination instances, so source 2 {3,4} goes to destination 3 and source 3 {5,6}
  // to destination 1, while unlisted destination 2 stays -1.
  AttributeHelper::copy(source, 2, destination, std::vector<unsigned int>{3, 1});
  EXPECT_EQ(intValues(destination), (std::vector<int>{5, 6, -1, -1, 3, 4}));

  fill(destination, -1);
  AttributeHelper::copy(source, 1, destination, std::vector<int>{2});
  EXPECT_EQ(intValues(destination), (std::vector<int>{-1, -1, 1, 2, -1, -1}));

  Attribute longer = sized("L", hINT32, 3, 2);
  fill(longer, -1);
  // With a longer destination each listed instance gets the source values at its start and keeps
  // its third value.
  AttributeHelper::copy(source, 1, longer, std::vector<unsigned int>{2, 1});
  EXPECT_EQ(intValues(longer), (std::vector<int>{3, 4, -1, 1, 2, -1}));

  Attribute words = texts("W", 1, {"a", "b"});
  Attribute wordsTo = texts("WT", 2, {"-", "-", "-", "-"});
  AttributeHelper::copy(words, 1, wordsTo, std::vector<unsigned int>{2, 1});
  EXPECT_EQ(textValues(wordsTo), (std::vector<std::string>{"b", "-", "a", "-"}));
}

TEST_F(AttributeHelperTest, CopyIntoListedDestinationInstancesRefusals) {
  Attribute source = ints("S", 1, {1, 2, 3});
  Attribute destination = sized("D", hINT32, 1, 2);
  // Range errors report the smallest and the largest entry against the destination's valid range
  // of 1 to 2, so list {3,0} reports 0 and 3.
  std::string range =
      "Instance number 0(smallest) and/or 3(largest) are outside \t\t\t\t\t\t\t\t\t\tthe allowed range of 1 to "
      "2|AttributeHelper::copy";
  EXPECT_EQ(reasonAndMethod([&] {
              AttributeHelper::copy(source, 1, destination, std::vector<unsigned int>{3, 0});
            }),
            range);
  // The signed list is checked the same way.
  EXPECT_EQ(reasonAndMethod([&] {
              AttributeHelper::copy(source, 1, destination, std::vector<int>{-1, 1});
            }),
            "Instance number -1(smallest) and/or 1(largest) are outside \t\t\t\t\t\t\t\t\t\tthe allowed range of 1 "
            "to 2|AttributeHelper::copy");
  Attribute words = texts("W", 1, {"a"});
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::copy(words, 1, destination, std::vector<int>{1}); }),
            "Method cannot be used with attributes W and D of different data types|AttributeHelper::copy");

  struct Case {
    unsigned int s;
    std::vector<unsigned int> list;
    char const* reason;
  };
  Attribute three = sized("T", hINT32, 1, 3);
  // Source start 3 with two entries needs source instances 3 and 4 of only three, and start 0 is
  // invalid.
  Case const cases[] = {
      {3, {1, 2}, "Source Attribute too small for copy."},
      {0, {1}, "Bad Source start instance number."},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::copy(source, c.s, three, c.list); }),
              std::string(c.reason) + "|AttributeHelper::copy()");
  }
  // The destination check counts entries, not distinct instances: three entries are refused for a
  // two-instance destination even though 1 and 2 are both valid and 1 merely repeats.
  EXPECT_EQ(reasonAndMethod([&] {
              AttributeHelper::copy(source, 1, destination, std::vector<unsigned int>{1, 2, 1});
            }),
            "Destination Attribute too small for copy.|AttributeHelper::copy()");
  Attribute var = variable<int>("V", hINT32, {1}, {1});
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::copy(var, 1, destination, std::vector<unsigned int>{1}); }),
            "Source Attribute can't be variable length for now.|AttributeHelper::copy()");
}

// --- keep and reallocate ------------------------------------------------------------------

TEST_F(AttributeHelperTest, KeepInstances) {
  Attribute a = ints("A", 2, {1, 2, 3, 4, 5, 6});
  // keepInstances reduces the attribute to the listed instances in list order; {2} leaves only
  // {3,4}.
  AttributeHelper::keepInstances(a, {2});
  EXPECT_EQ(a.getNInstances(), 1u);
  EXPECT_EQ(intValues(a), (std::vector<int>{3, 4}));

  Attribute b = ints("B", 1, {1, 2, 3});
  // Entries may repeat and come in any order: {3,3,1} keeps instance 3 twice and then instance 1,
  // so the count can stay the same while the contents change.
  AttributeHelper::keepInstances(b, {3, 3, 1});
  EXPECT_EQ(intValues(b), (std::vector<int>{3, 3, 1}));

  Attribute v = variable<int>("V", hINT32, {1, 2}, {1, 2, 3});
  // In a variable-length attribute the kept instance keeps its own length, here 2.
  AttributeHelper::keepInstances(v, {2});
  EXPECT_EQ(attributeLengths(v), std::vector<int>{2});
  EXPECT_EQ(intValues(v), (std::vector<int>{2, 3}));
}

TEST_F(AttributeHelperTest, ReallocateFixedLength) {
  Attribute a = ints("A", 1, {1, 2, 3, 4});
  // Growing from 4 to 6 instances keeps the first 4 values; the two new instances are not
  // inspected.
  AttributeHelper::reallocate(a, 6);
  ASSERT_EQ(a.getNInstances(), 6u);
  EXPECT_EQ(std::vector<int>(a.getInt32Pointer(1), a.getInt32Pointer(1) + 4), (std::vector<int>{1, 2, 3, 4}));
  // Shrinking drops instances from the end, and an attribute reallocated to 0 can grow again to 3.
  AttributeHelper::reallocate(a, 2);
  EXPECT_EQ(intValues(a), (std::vector<int>{1, 2}));
  AttributeHelper::reallocate(a, 0);
  EXPECT_EQ(a.getNInstances(), 0u);
  AttributeHelper::reallocate(a, 3);
  EXPECT_EQ(a.getNInstances(), 3u);

  Attribute w = texts("W", 1, {"a", "b"});
  // New string instances hold empty texts.
  AttributeHelper::reallocate(w, 3);
  EXPECT_EQ(textValues(w), (std::vector<std::string>{"a", "b", ""}));
}

TEST_F(AttributeHelperTest, ReallocateVariableLength) {
  Attribute v = variable<int>("V", hINT32, {2, 3, 1}, {1, 2, 3, 4, 5, 6});
  // w is constructed from v and then given v's data through copyData, so both start with instances
  // {1,2},{3,4,5},{6}.
  Attribute w(v);
  w.copyData(v);
  // Shrinking to 2 keeps the first two instances with their lengths; growing w to 4 appends an
  // instance of length 0 that adds no values.
  AttributeHelper::reallocate(v, 2);
  EXPECT_EQ(attributeLengths(v), (std::vector<int>{2, 3}));
  EXPECT_EQ(intValues(v), (std::vector<int>{1, 2, 3, 4, 5}));
  AttributeHelper::reallocate(w, 4);
  EXPECT_EQ(attributeLengths(w), (std::vector<int>{2, 3, 1, 0}));
  EXPECT_EQ(intValues(w), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(AttributeHelperTest, ReallocateAListRange) {
  std::list<Attribute> list;
  list.push_back(Attribute("A", "", hINT32, 1, 0.0, 0.0));
  list.push_back(Attribute("B", "", hFLOAT64, 2, 0.0, 0.0));
  list.push_back(Attribute("C", "", hINT32, 1, 0.0, 0.0));
  // The iterator range is half-open, from begin up to the last element, so A and B get 5 instances
  // and C stays at 0.
  AttributeHelper::reallocate(list.begin(), std::prev(list.end()), 5);
  EXPECT_EQ(list.front().getNInstances(), 5u);
  EXPECT_EQ(std::next(list.begin())->getNInstances(), 5u);
  EXPECT_EQ(list.back().getNInstances(), 0u);
}

// --- filling ---------------------------------------------------------------------------------

TEST_F(AttributeHelperTest, SetAndZero) {
  Attribute a = ints("A", 1, {1, 2, 3, 4});
  AttributeHelper::set(a, 2, 3, 7.9);  // truncated toward zero
  EXPECT_EQ(intValues(a), (std::vector<int>{1, 7, 7, 4}));
  // The list form sets only the listed instances, in any order, so 4 and 1 become -2; the range 4
  // to 5 reaches past the 4 instances and is raised.
  AttributeHelper::set(a, std::vector<unsigned int>{4, 1}, -2.0);
  EXPECT_EQ(intValues(a), (std::vector<int>{-2, 7, 7, -2}));
  EXPECT_NE(reasonAndMethod([&] { AttributeHelper::set(a, 4, 5, 0.0); }), "<nothing raised>");

  // zero clears every value, including each value of every variable-length instance, as the check
  // on the second value of instance 2 shows.
  AttributeHelper::zero(a);
  EXPECT_EQ(intValues(a), std::vector<int>(4, 0));
  Attribute v = variable<double>("V", hFLOAT64, {1, 2}, {1.0, 2.0, 3.0});
  AttributeHelper::zero(v);
  EXPECT_EQ(v.getFloat64Pointer(2)[1], 0.0);

  Attribute empty("E", "", hINT32, 1, 0.0, 0.0);
  // An attribute with no instances raises; only the first 24 characters, the reason and the bar,
  // are compared, so the method name is not checked. zero refuses strings and leaves the text as
  // it was.
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::zero(empty); }).substr(0, 24), "Attribute E has no data|");
  Attribute w = texts("W", 1, {"a"});
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::zero(w); }),
            "The datatype 17 (hSTRING) is not supported!|AttributeHelper::zero");
  EXPECT_EQ(textValues(w), std::vector<std::string>{"a"});
}

TEST_F(AttributeHelperTest, NoiseFollowsTheCLibraryGenerator) {
  Attribute i = ints("I", 2, {100, 100, 100, 100});
  Attribute f("F", "", hFLOAT32, 1, 0.0, 0.0);
  float fv[] = {1.0f, 2.0f};
  f.copyData(2, fv, nullptr);
  Attribute d("D", "", hFLOAT64, 1, 0.0, 0.0);
  d.resize(2, nullptr, nullptr, nullptr);

  std::srand(17);
  std::vector<double> noise;
  // The expected noise repeats the formula on the C library generator from the same seed: each
  // draw is masked to 31 bits, scaled to 0..1, shifted by -0.5 and multiplied by the amplitude, so
  // a draw of 0 gives -25 and all values lie within 25 of zero for amplitude 50.
  for (int k = 0; k < 8; ++k) noise.push_back(((std::rand() & 0x7fffffff) / 2147483647.0 - 0.5) * 50.0);

  // Reseeding makes the helper's draws match noise in order: the four Int32 values use draws 0 to
  // 3, the two Float32 values 4 and 5, and createNoise on the Float64 attribute 6 and 7, so these
  // calls must stay in this order.
  std::srand(17);
  AttributeHelper::addNoise(i, 50.0);
  AttributeHelper::addNoise(f, 50.0);
  AttributeHelper::createNoise(d, 50.0);
  // Int32 results add the noise truncated toward zero; Float32 adds it after conversion to float;
  // createNoise replaces the values with the noise itself rather than adding it.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(intValues(i)[k], 100 + static_cast<int>(noise[k])) << k;
  EXPECT_EQ(f.getFloat32Pointer(1)[0], 1.0f + static_cast<float>(noise[4]));
  EXPECT_EQ(f.getFloat32Pointer(1)[1], 2.0f + static_cast<float>(noise[5]));
  EXPECT_EQ(d.getFloat64Pointer(1)[0], noise[6]);
  EXPECT_EQ(d.getFloat64Pointer(1)[1], noise[7]);

  // A variable-length attribute is left unchanged even at amplitude 1000, and Int16 is refused.
  Attribute v = variable<int>("V", hINT32, {2}, {5, 6});
  AttributeHelper::addNoise(v, 1000.0);
  EXPECT_EQ(intValues(v), (std::vector<int>{5, 6}));
  Attribute s("S", "", hINT16, 1, 0.0, 0.0);
  s.resize(1, nullptr, nullptr, nullptr);
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::addNoise(s, 1.0); }),
            "The datatype 3 (hINT16) is not supported!|AttributeHelper::addNoise");
}

// --- checksum and searches ------------------------------------------------------------------

TEST_F(AttributeHelperTest, CRCOverAllValues) {
  // An attribute without values has CRC 0.
  EXPECT_EQ(AttributeHelper::calculateCRC(Attribute("E", "", hINT32, 1, 0.0, 0.0)), 0u);
  Attribute a = ints("A", 2, {1, 2, 3, 4});
  unsigned int crc = AttributeHelper::calculateCRC(a);
  // For Int32 the CRC runs over the raw bytes of all values from instance 1, here 4 values of 4
  // bytes, starting from 0.
  EXPECT_EQ(crc, hUtl::calculateCRC(reinterpret_cast<unsigned char const*>(a.getInt32Pointer(1)), 16, 0));
  a.getInt32Pointer(2)[1] = 5;  // one value changes
  EXPECT_NE(AttributeHelper::calculateCRC(a), crc);

  // For texts the characters are joined with no separator, so "ab", "" and "cde" hash the same as
  // the 5 bytes of "abcde" and the empty text adds nothing.
  Attribute w = texts("W", 1, {"ab", "", "cde"});
  char const joined[] = "abcde";
  EXPECT_EQ(AttributeHelper::calculateCRC(w),
            hUtl::calculateCRC(reinterpret_cast<unsigned char const*>(joined), 5, 0));

  Attribute s("S", "", hINT16, 1, 0.0, 0.0);
  s.resize(1, nullptr, nullptr, nullptr);
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::calculateCRC(s); }),
            "The datatype 3 (hINT16) is not supported!|AttributeHelper::calculateCRC");
}

TEST_F(AttributeHelperTest, NearestTime) {
  Attribute a("A", "", hFLOAT32, 10, 4.0, 0.0);
  struct Case {
    double time, nearest;
  };
  // Rate 4 from first time 0 puts samples at multiples of 4: 5.9 / 4 = 1.475 rounds to 1, giving
  // 4, while 6.0 / 4 = 1.5 rounds away from zero to 2, giving 8; negative times mirror this, and
  // 100 is not clamped to the ten samples.
  Case const cases[] = {{5.9, 4.0}, {6.0, 8.0}, {-6.0, -8.0}, {-5.9, -4.0}, {0.0, 0.0}, {100.0, 100.0}};
  for (Case const& c : cases) EXPECT_EQ(AttributeHelper::findNearestTime(a, c.time), c.nearest) << c.time;
  // With first time 1 and rate 2 the grid is 1, 3, 5, ...; (2.2 - 1) / 2 = 0.6 rounds to 1, giving
  // 1 + 2 = 3.
  Attribute shifted("B", "", hFLOAT32, 10, 2.0, 1.0);
  EXPECT_EQ(AttributeHelper::findNearestTime(shifted, 2.2), 3.0);
}

TEST_F(AttributeHelperTest, FindInstancesBetweenBounds) {
  Attribute a = ints("A", 2, {1, 9, 5, 5, 20, 30, 4, 6});
  std::vector<unsigned int> expected{2, 4};
  // Instances are {1,9},{5,5},{20,30},{4,6}; an instance is found when any of its values lies
  // within the bounds inclusive, so instance 4 counts through its 6 despite the 4, and instance 1
  // does not though 1 and 9 enclose the range.
  EXPECT_EQ(AttributeHelper::findInstances(a, 4.5, 6.0), expected);
  // Bounds may come in either order, equal bounds find exact values, and a range matching nothing
  // gives an empty list.
  EXPECT_EQ(AttributeHelper::findInstances(a, 6.0, 4.5), expected);
  EXPECT_EQ(AttributeHelper::findInstances(a, 9.0, 9.0), std::vector<unsigned int>{1});
  EXPECT_TRUE(AttributeHelper::findInstances(a, 100.0, 200.0).empty());
  // The zero-length instance 1 never matches; instance 2 matches through its 7.0 at the lower
  // bound. Text attributes raise.
  Attribute v = variable<double>("V", hFLOAT64, {0, 2}, {0.5, 7.0});
  EXPECT_EQ(AttributeHelper::findInstances(v, 7.0, 8.0), std::vector<unsigned int>{2});
  Attribute w = texts("W", 1, {"a"});
  EXPECT_NE(reasonAndMethod([&] { AttributeHelper::findInstances(w, 0.0, 1.0); }), "<nothing raised>");
}

// --- time gate ----------------------------------------------------------------------------

std::vector<float> floats(Attribute const& a, unsigned int instance) {
  // Reads one instance of a fixed-length Float32 attribute as a vector.
  float const* p = a.getFloat32Pointer(instance);
  return std::vector<float>(p, p + a.getLength());
}

// Builds n Float32 instances at sample rate 4 from time first; value k + 1 of instance i is base *
// i + k + 1, so base 100 gives 101..110 for instance 1 and 201..210 for instance 2.
Attribute trace(char const* name, double first, int length, unsigned int n, float base) {
  Attribute a(name, "", hFLOAT32, length, 4.0, first);
  a.resize(n, nullptr, nullptr, nullptr);
  for (unsigned int i = 1; i <= n; ++i) {
    for (int k = 0; k < length; ++k) a.getFloat32Pointer(i)[k] = base * i + static_cast<float>(k + 1);
  }
  return a;
}

TEST_F(AttributeHelperTest, TimegateLaterWindow) {
  Attribute source = trace("S", 0.0, 10, 2, 100.0f);
  Attribute destination("D", "", hFLOAT32, 10, 4.0, 8.0);
  // Source samples lie at 0, 4, ..., 36 and destination samples at 8, ..., 44. The destination
  // gets the source's instance count and each sample takes the source sample at the same time:
  // time 8 is source sample 3, so 103..110 fill the first eight and times 40 and 44, past the
  // source, get 0.
  AttributeHelper::timegate(source, destination);
  ASSERT_EQ(destination.getNInstances(), 2u);
  EXPECT_EQ(floats(destination, 1), (std::vector<float>{103, 104, 105, 106, 107, 108, 109, 110, 0, 0}));
  EXPECT_EQ(floats(destination, 2), (std::vector<float>{203, 204, 205, 206, 207, 208, 209, 210, 0, 0}));
}

TEST_F(AttributeHelperTest, TimegateEarlierAndWiderWindows) {
  Attribute source = trace("S", 8.0, 4, 1, 0.0f);
  Attribute earlier = trace("D", 0.0, 4, 3, 50.0f);  // times 0 ... 12: samples 1, 2 of the source at 8, 12
  // The destination's three instances are cut to the source's one; times 0 and 4 precede the
  // source and get 0.
  AttributeHelper::timegate(source, earlier);
  ASSERT_EQ(earlier.getNInstances(), 1u);
  EXPECT_EQ(floats(earlier, 1), (std::vector<float>{0, 0, 1, 2}));

  Attribute wider("W", "", hFLOAT32, 8, 4.0, 4.0);  // times 4 ... 32
  AttributeHelper::timegate(source, wider);
  // Times 4..32 cover the source's 8..20 in the middle with zeros on both sides; a window inside
  // the source, times 12 and 16, takes just samples 2 and 3.
  EXPECT_EQ(floats(wider, 1), (std::vector<float>{0, 1, 2, 3, 4, 0, 0, 0}));

  Attribute inside("I", "", hFLOAT32, 2, 4.0, 12.0);
  AttributeHelper::timegate(source, inside);
  EXPECT_EQ(floats(inside, 1), (std::vector<float>{2, 3}));
}

TEST_F(AttributeHelperTest, TimegateRefusals) {
  Attribute source = trace("S", 0.0, 10, 1, 0.0f);
  Attribute ints32("I", "", hINT32, 10, 4.0, 8.0);
  // Both attributes must share the data type; a destination with a sample interval of 16 is
  // refused as not fitting the source's samples and is left with no instances.
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::timegate(source, ints32); }),
            "Method cannot be used with attributes S and I of different data types|AttributeHelper::timegate");
  Attribute coarse("C", "", hFLOAT32, 3, 16.0, 0.0);  // 0 ... 32 in three samples
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::timegate(source, coarse); }),
            "Samples of attribute S do not fit into the time window of attribute C|AttributeHelper::timegate");
  EXPECT_EQ(coarse.getNInstances(), 0u);
  // Text attributes are refused even when both windows match.
  Attribute words("W", "", hSTRING, 10, 4.0, 0.0);
  Attribute wordsTo("WT", "", hSTRING, 10, 4.0, 0.0);
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::timegate(words, wordsTo); }),
            "The datatype 17 (hSTRING) is not supported!|AttributeHelper::timegate");
}

// --- listings --------------------------------------------------------------------------------

TEST_F(AttributeHelperTest, MultiLineListing) {
  Attribute a("offset", "header", hFLOAT32, 1, 0.0, 0.0);
  a.setOriginalDataType(hINT16);
  a.setStatisticValues(-1.5, 2.0, 3);
  a.resize(2, nullptr, nullptr, nullptr);
  std::ostringstream out;
  out << a;
  // Each field goes on its own line with the label right-aligned to a colon in column 16, the name
  // and class upper-cased, and the original data type and statistic values as set above.
  EXPECT_EQ(out.str(),
            " Attribute Name:OFFSET\n"
            "          Class:HEADER\n"
            "       DataType:hFLOAT32\n"
            "  Orig DataType:hINT16\n"
            "         Length:1\n"
            "     SampleRate:0\n"
            "     First Time:0\n"
            "      Last Time:0\n"
            "    N Instances:2\n"
            "      Min Value:-1.5\n"
            "      Max Value:2\n"
            "        N Zeros:3\n");
  // A variable-length attribute prints "Variable Length" in the Length field instead of a number.
  Attribute v("V", "", hINT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  std::ostringstream var;
  var << v;
  EXPECT_NE(var.str().find("         Length:Variable Length\n"), std::string::npos);
}

TEST_F(AttributeHelperTest, OneLineListing) {
  Attribute trace("trace", "seis", hFLOAT32, 500, 4.0, 100.0);
  Attribute blankClass("offset", "", hINT32, 1, 0.0, 0.0);
  Attribute var("notes", "text", hSTRING, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  // Attribute1LineDump writes to std::cout, so the output is captured; its header is followed by a
  // blank line.
  testing::internal::CaptureStdout();
  Attribute1LineDump::printHeader();
  std::list<Attribute> list{trace, blankClass, var};
  // As a for_each functor it writes one line per attribute: name in 25 columns, class in 20 with
  // <None> for a blank class, data type, then the length right-aligned. Only the trace line goes
  // on to rate and first time; the other two end after the length, which reads VarLen for the
  // variable-length one.
  std::for_each(list.begin(), list.end(), Attribute1LineDump());
  std::cout << 12 << "|";  // the stream's alignment is left as it was
  std::cout.flush();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "Name                     Class               DType       Length   SRate 1stTime\n\n"
            "TRACE                    SEIS                hFLOAT32       500       4     100\n"
            "OFFSET                   <None>              hINT32           1\n"
            "NOTES                    TEXT                hSTRING     VarLen\n"
            "12|");
}

TEST_F(AttributeHelperTest, Dump) {
  Attribute a("amp", "trc", hINT32, 10, 2.0, 0.0);
  std::vector<int> values;
  // Values 11, 22, ..., 220 fill two instances of ten.
  for (int k = 1; k <= 20; ++k) values.push_back(k * 11);
  a.copyData(2, values.data(), nullptr);
  std::ostringstream out;
  AttributeHelper::dump(out, a);
  std::string blanks(20, ' ');
  // The dump starts with NAME/CLASS upper-cased in a 20-column field and the main properties; each
  // instance row puts [i] right-aligned in 19 columns, then values after a 20-column margin, eight
  // per line in 12-column fields, with the last two wrapped under 20 blanks.
  std::string expected =
      "AMP/TRC             DataType=hINT32 #Instances=2 Length=10 SampleRate=2\n"
      "                [1]           11          22          33          44          55          66          77"
      "          88\n" +
      blanks + "          99         110\n" +
      "                [2]          121         132         143         154         165         176         187"
      "         198\n" +
      blanks + "         209         220\n";
  EXPECT_EQ(out.str(), expected);

  // Float64 values use the same 12-column field, and 2.5 prints without trailing zeros.
  Attribute f("f", "", hFLOAT64, 1, 0.0, 0.0);
  double d = 2.5;
  f.copyData(1, &d, nullptr);
  std::ostringstream fo;
  AttributeHelper::dump(fo, f);
  EXPECT_EQ(fo.str(), "F/                  DataType=hFLOAT64 #Instances=1 Length=1 SampleRate=0\n"
                      "                [1]          2.5\n");

  Attribute w = texts("W", 1, {"x"});
  std::ostringstream wo;
  AttributeHelper::dump(wo, w);
  EXPECT_NE(wo.str().find("                [1]          ???\n"), std::string::npos);

  // A variable-length attribute gets only the header line, no instance rows; an attribute without
  // instances raises before anything is written.
  Attribute v = variable<int>("V", hINT32, {2}, {1, 2});
  std::ostringstream vo;
  AttributeHelper::dump(vo, v);
  EXPECT_EQ(vo.str(), "V/CLS               DataType=hINT32 #Instances=1 Length=-111333111 SampleRate=0\n");

  Attribute empty("E", "", hINT32, 1, 0.0, 0.0);
  std::ostringstream eo;
  EXPECT_EQ(reasonAndMethod([&] { AttributeHelper::dump(eo, empty); }).substr(0, 24), "Attribute E has no data|");
  EXPECT_EQ(eo.str(), "");
}

// --- look-ups -----------------------------------------------------------------------------------

TEST_F(AttributeHelperTest, LookUpsAndNameListings) {
  std::list<Attribute> list{Attribute("shot", "", hINT32, 1, 0.0, 0.0), Attribute("chan", "", hFLOAT32, 1, 0.0, 0.0)};
  std::list<Attribute> const& c = list;
  // has and find match attributes by name regardless of case, ignoring the probe's class, type and
  // length, so "CHAN" of type hSTRING finds "chan"; both work on const and non-const lists, and
  // find returns end() when nothing matches.
  EXPECT_TRUE(Capi::has(list, Attribute("CHAN", "x", hSTRING, 3, 0.0, 0.0)));
  EXPECT_EQ(Capi::find(c, hUCString("chan")), std::next(c.begin()));
  EXPECT_EQ(Capi::find(list, hUCString("shot")), list.begin());
  EXPECT_FALSE(Capi::has(c, hUCString("none")));
  EXPECT_EQ(Capi::find(list, Attribute("none", "", hINT32, 1, 0.0, 0.0)), list.end());

  // The same look-ups work on name vectors, also without regard to case.
  std::vector<hUCString> names{hUCString("a"), hUCString("b")};
  EXPECT_TRUE(Capi::has(names, hUCString("B")));
  EXPECT_EQ(Capi::find(names, hUCString("c")), names.end());
  std::vector<hUCString> const& cn = names;
  EXPECT_EQ(Capi::find(cn, hUCString("a")), cn.begin());

  std::ostringstream out;
  // Streaming a list or a vector writes each upper-cased name in single quotes followed by a
  // space.
  out << list << "|" << names;
  EXPECT_EQ(out.str(), "'SHOT' 'CHAN' |'A' 'B' ");
  std::ostringstream printed, expected;
  // print writes each element of the range as its own operator<< does, with no separator:
  // attributes in the full multi-line listing, names upper-cased without quotes.
  Capi::print(printed, c.begin(), c.end());
  Capi::print(printed, cn.begin(), cn.end());
  expected << list.front() << list.back() << "AB";
  EXPECT_EQ(printed.str(), expected.str());
}

// --- interactive selection ------------------------------------------------------------------

std::list<Attribute> allAttributes() {
  // Four Int32 attributes whose order decides the order in which pattern matches are added; x*
  // matches two of them and *line two.
  std::list<Attribute> all;
  for (char const* n : {"xline", "inline", "xcoord", "offset"}) all.push_back(Attribute(n, "", hINT32, 1, 0.0, 0.0));
  return all;
}

// Runs the selection in a child on the scripted input; the child prints
// "=" and the names of the selection at the end.
consoletest::Result select(std::string const& input, bool selectAll, std::vector<char const*> const& initial = {}) {
  return consoletest::runConsole(input, [&] {
    MessageHandling quietChild(MessageHandling::optionException, nullptr);
    std::list<Attribute> all = allAttributes();
    std::list<Attribute> selection;
    // Names in initial seed the selection before the loop starts, which makes the loop report the
    // current count before its first prompt.
    for (char const* n : initial) selection.push_back(Attribute(n, "", hINT32, 1, 0.0, 0.0));
    AttributeHelper::selectAttributes(all, selection, selectAll);
    std::cout << "=" << selection;
  });
}

// The exact prompt printed before each line is read; the expected outputs are built by joining it
// with the replies.
std::string const prompt = "Enter attribute name or -h for help [] : ";

TEST(AttributeHelperSelect, StarThenBlankSelectsAll) {
  // A lone * adds all four and reports only the new count; the blank line then ends the loop,
  // leaving the attributes in allAttributes order.
  consoletest::Result r = select("*\n\n", false);
  EXPECT_TRUE(consoletest::exitedWith(r.status, 0));
  EXPECT_EQ(r.output, prompt + "\nSelection currently contains 4 attributes.\n\n" + prompt + "='XLINE' 'INLINE' 'XCOORD' 'OFFSET' ");
}

TEST(AttributeHelperSelect, RemovalByPattern) {
  // -x* deletes both names matching x* and lists them; repeating it deletes nothing and prints no
  // count.
  consoletest::Result r = select("*\n-x*\n-x*\n\n", false);
  EXPECT_TRUE(consoletest::exitedWith(r.status, 0));
  EXPECT_EQ(r.output, prompt + "\nSelection currently contains 4 attributes.\n\n" + prompt +
                          "\nThe following attributes were deleted:\n\n\tXLINE\n\tXCOORD\n"
                          "\nSelection currently contains 2 attributes.\n\n" +
                          prompt + "\nNothing deleted.\n\n" + prompt + "='INLINE' 'OFFSET' ");
}

TEST(AttributeHelperSelect, AdditionsInListOrderWithoutDuplicates) {
  // Leading and trailing blanks and a leading + are ignored; *line matches XLINE and INLINE, but
  // INLINE is already selected, so only XLINE is appended after it. A name matching nothing prints
  // "Nothing added.", and a bare - prints nothing before the next prompt.
  consoletest::Result r = select("  +*line \noff*\nx*\nnothing\n-\n\n", false, {"inline"});
  EXPECT_TRUE(consoletest::exitedWith(r.status, 0));
  EXPECT_EQ(r.output, "\nSelection currently contains 1 attribute.\n\n" + prompt +
                          "\nThe following attributes were added:\n\n\tXLINE\n"
                          "\nSelection currently contains 2 attributes.\n\n" +
                          prompt +
                          "\nThe following attributes were added:\n\n\tOFFSET\n"
                          "\nSelection currently contains 3 attributes.\n\n" +
                          prompt +
                          "\nThe following attributes were added:\n\n\tXCOORD\n"
                          "\nSelection currently contains 4 attributes.\n\n" +
                          prompt + "\nNothing added.\n\n" + prompt + prompt + "='INLINE' 'XLINE' 'OFFSET' 'XCOORD' ");
}

TEST(AttributeHelperSelect, HelpAndListings) {
  // -h prints help; -l says when the selection is empty and otherwise lists it under the one-line
  // header; -a lists every attribute with the total; deleting the last entry reports "Nothing
  // selected." instead of a count.
  consoletest::Result r = select("-h\n-l\noffset\n-l\n-a\n-offset\n\n", false);
  EXPECT_TRUE(consoletest::exitedWith(r.status, 0));
  std::string header = "Name                     Class               DType       Length   SRate 1stTime\n\n";
  // Expected one-line listing of an allAttributes entry: the name padded to 25 columns, then
  // <None> for the blank class, the type and length 1.
  auto line = [](char const* name) {
    std::string n(name);
    return n + std::string(25 - n.size(), ' ') + "<None>              hINT32           1\n";
  };
  EXPECT_EQ(r.output,
            prompt +
                "\nEnter an attribute name to add to the selection list.   Wildcards are supported, e.g. use * to "
                "add all attributes.\nAlso use -l to list the currently selected attributes, -a to list all "
                "attributes, -<name> to remove an attribute\nor press return to quit out of the selection "
                "process.\n\n" +
                prompt + "\nSelection is empty!\n\n" + prompt +
                "\nThe following attributes were added:\n\n\tOFFSET\n\nSelection currently contains 1 attribute.\n\n" +
                prompt + "\n1 attribute has been selected:\n\n" + header + line("OFFSET") + "\n" + prompt +
                "\nHere is a list of all valid attributes (4) :\n\n" + header + line("XLINE") + line("INLINE") +
                line("XCOORD") + line("OFFSET") + "\n" + prompt +
                "\nThe following attributes were deleted:\n\n\tOFFSET\n\nNothing selected.\n\n" + prompt + "=");
}

TEST(AttributeHelperSelect, EmptySelectionAtTheEnd) {
  // With selectAll true, ending on an empty selection yields all four attributes; with false it
  // stays empty; a selection already holding offset is kept as it is despite selectAll.
  consoletest::Result all = select("\n", true);
  EXPECT_TRUE(consoletest::exitedWith(all.status, 0));
  EXPECT_EQ(all.output, prompt + "='XLINE' 'INLINE' 'XCOORD' 'OFFSET' ");
  consoletest::Result none = select("\n", false);
  EXPECT_EQ(none.output, prompt + "=");
  consoletest::Result kept = select("\n", true, {"offset"});
  EXPECT_EQ(kept.output, "\nSelection currently contains 1 attribute.\n\n" + prompt + "='OFFSET' ");
}

TEST(AttributeHelperSelect, EndOfInputIsRaised) {
  // The input ends after * without the closing blank line: UtlExcept is raised with reason "End of
  // input." and the four attributes already added stay in the selection.
  consoletest::Result r = consoletest::runConsole("*\n", [] {
    std::list<Attribute> all = allAttributes();
    std::list<Attribute> selection;
    try {
      AttributeHelper::selectAttributes(all, selection, false);
    } catch (UtlExcept const& e) {
      std::cout << "!" << e.getReason() << "|" << selection.size();
    }
  });
  EXPECT_TRUE(consoletest::exitedWith(r.status, 0));
  EXPECT_EQ(r.output, prompt + "\nSelection currently contains 4 attributes.\n\n" + prompt + "!End of input.|4");
}

}  // namespace
