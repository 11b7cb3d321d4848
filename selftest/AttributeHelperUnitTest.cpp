/*
 * Unit tests for AttributeHelper, run by the TestCaller framework: suite() turns a table of names
 * and member pointers into one caller per test, and setUp gives each case a fresh unit-test
 * project first. The helpers in the anonymous namespace fill Attributes with known values and then
 * check copy, reallocate and time-gate results value by value. Instance numbers are 1-based
 * throughout, so instance i of a fixed-length attribute starts at getPointer(i). Expected failures
 * go through UnitTestAssertRaises, which swallows only UtlExcept.
 */
#include "selftest/AttributeHelperUnitTest.h"

#include <list>
#include <sstream>
#include <vector>

#include "framework/ProjectCatalog.h"
#include "framework/ProjectType.h"
#include "framework/UTProject.h"
#include "framework/UTProjectCatalog.h"
#include "model/Attribute.h"
#include "model/AttributeHelper.h"
#include "selftest/TestCaller.h"
#include "selftest/TestSuite.h"
#include "utility/DataType.h"
#include "utility/UtlExcept.h"

// A call that must raise UtlExcept: the check behind it fails, with the
// label in its condition text, when the call returns.
#define UnitTestAssertRaises(call, label) \
  try {                                   \
    call;                                 \
    UnitTestAssert(hString(label).isBlank()); \
  } catch (UtlExcept const&) {            \
  }

namespace {

// Lists of 1-based instance numbers for copy and keepInstances; testCopyWithZeros also passes 0,
// which writes zero into that destination slot.
typedef std::vector<unsigned int> Instances;

// The double tolerance of the time-gate checks.
double const TOLERANCE = 1e-05;

// The attributes are filled where they are made: a copy of an Attribute
// carries its description only.

// Gives the attribute one instance per value, holding it.
void setValues(Attribute& attribute, std::vector<double> const& values) {
  // No buffers are passed here; the instance count equals the value count, so {2, 3, 4} gives
  // three instances holding 2, 3 and 4.
  attribute.resize(static_cast<unsigned int>(values.size()), nullptr, nullptr, nullptr);
  // The vector index is 0-based but instances start at 1, hence i + 1.
  for (unsigned int i = 0; i < values.size(); ++i) attribute.setValue(i + 1, values[i]);
}

// The text source "Name 0", "Name 1", "Name 2"; the text destination of five
// instances with "Name 20" at 1 and "Name 25" at 5.
void setNameSource(Attribute& source) {
  source.resize(3, nullptr, nullptr, nullptr);
  // i - 1 makes the names start at "Name 0", matching the expected strings in testCopyRange and
  // testCopy.
  for (unsigned int i = 1; i <= 3; ++i) source.setString(i, hString("Name ") + hString::number(static_cast<int>(i - 1)));
}

// Instances 2 to 4 stay unset so the copy fills them; 1 and 5 are markers that show nothing
// outside the target range was written.
void setNameDestination(Attribute& destination) {
  destination.resize(5, nullptr, nullptr, nullptr);
  destination.setString(1, "Name 20");
  destination.setString(5, "Name 25");
}

// Writes values running from start into every sample of every instance.
template <class T>
void writeRunning(Attribute& attribute, T start) {
  // The value keeps counting across instances, so with length 10 instance 1 holds start to start+9
  // and instance 2 starts at start+10.
  T value = start;
  for (unsigned int i = 1; i <= attribute.getNInstances(); ++i) {
    T* samples = static_cast<T*>(attribute.getPointer(i));
    for (int s = 0; s < attribute.getLength(); ++s) samples[s] = value++;
  }
}

// Gives the traces 10 instances whose values all run from start.
template <class T>
void setRunningTraces(Attribute& traces, T start) {
  // Ten instances, so a length of 10 gives 100 running values.
  traces.resize(10, nullptr, nullptr, nullptr);
  writeRunning(traces, start);
}

// One destination value against its expected value, by the data type: the
// integers truncated toward zero, the floats within the tolerance (none when
// the expected value is 0).
template <class T>
void checkValue(AttributeHelperUnitTest& test, DataType type, T actual, T expected, T tolerance) {
  // hSTRING and other types fall through to default and check nothing.
  switch (type) {
    case hINT32:
      test.UnitTestAssertEquals(static_cast<long>(actual), static_cast<long>(expected), "actual", "expected", __LINE__,
                                __FILE__);
      break;
    case hINT64:
      test.UnitTestAssertEqualsInt64(static_cast<long long>(actual), static_cast<long long>(expected), "actual",
                                     "expected", __LINE__, __FILE__);
      break;
    case hFLOAT32:
    case hFLOAT64: {
      // A zero delta when 0 is expected means padding samples must be exact zeros, not just small
      // values.
      double delta = expected == T(0) ? 0.0 : static_cast<double>(tolerance);
      test.UnitTestAssertEquals(static_cast<double>(actual), static_cast<double>(expected), delta, "actual",
                                "expected", "delta", __LINE__, __FILE__);
      break;
    }
    default:
      break;
  }
}

// Every instance of the destination after a time gate: its first `zeros`
// samples are 0, the next count samples equal the source's from sample
// sourceFirst on, and the rest are 0.
template <class T>
void checkGated(AttributeHelperUnitTest& test, DataType type, Attribute const& source, Attribute const& destination,
                int zeros, int sourceFirst, int count, T tolerance) {
  for (unsigned int i = 1; i <= destination.getNInstances(); ++i) {
    T const* in = static_cast<T const*>(source.getPointer(i));
    T const* out = static_cast<T const*>(destination.getPointer(i));
    for (int s = 0; s < destination.getLength(); ++s) {
      // With zeros=10 and count=490, samples 10 to 499 come from the source and the rest must be
      // 0.
      bool inside = s >= zeros && s < zeros + count;
      // sourceFirst is a 1-based sample number, hence the -1: output sample 10 maps to in[0] when
      // sourceFirst is 1.
      checkValue(test, type, out[s], inside ? in[sourceFirst - 1 + s - zeros] : T(0), tolerance);
    }
  }
}

// A destination that overlaps one end of the source, then the other.
template <class T>
void TimeGatePartial(AttributeHelperUnitTest& test, DataType type, T start, T tolerance) {
  // The rate of 1 makes sample n sit at time n-1, so the time offsets below are also sample
  // counts.
  double const rate = 1.0;
  Attribute source("TRACE", "TRACE", type, 1000, rate, 0.0);
  setRunningTraces(source, start);

  Attribute early(source);
  early.setLength(500);
  // The window covers times -10 to 489: ten samples before the source starts, then source samples
  // 1 to 490.
  early.setFirstTime(-10 * rate);
  AttributeHelper::timegate(source, early);
  checkGated(test, type, source, early, 10, 1, 490, tolerance);

  // late starts as a copy of early, so it is also 500 samples long.
  Attribute late(early);
  late.setSampleRate(source.getSampleRate());
  // Times 510 to 1009: source samples 511 to 1000 fill the first 490 slots, and the last 10 lie
  // past the source's end at time 999.
  late.setFirstTime(510 * rate);
  AttributeHelper::timegate(source, late);
  checkGated(test, type, source, late, 0, 511, 490, tolerance);
}

// A destination window that holds the whole source.
template <class T>
void TimeGateContained(AttributeHelperUnitTest& test, DataType type, T start, T tolerance) {
  // Rate 4 is the time step between samples, since a first time of -4*rate pads exactly four
  // samples.
  double const rate = 4.0;
  Attribute source("TRACE", "TRACE", type, 1001, rate, 0.0);
  setRunningTraces(source, start);

  Attribute destination(source);
  destination.setLength(1011);
  // 1011 samples from -16 give 4 leading zeros, all 1001 source samples, then 1011-4-1001 = 6
  // trailing zeros.
  destination.setFirstTime(-4 * rate);
  AttributeHelper::timegate(source, destination);
  checkGated(test, type, source, destination, 4, 1, 1001, tolerance);
}

// One case of testTimegate: only the samples at T1 ... T2 are written, with
// values from start growing by step; the destination is exactly that window.
template <class T>
void timegateWindow(AttributeHelperUnitTest& test, DataType type, double firstTime, double t1, double t2, T start,
                    T step) {
  // 1000 samples 4 apart, so with firstTime 100 the last sample is at 100 + 999*4 = 4096.
  Attribute source("TRACE", "TRACE", type, 1000, 4.0, firstTime);
  source.resize(10, nullptr, nullptr, nullptr);
  // first and last are 1-based sample numbers, as the samples[s - 1] write shows.
  int const first = source.getSampleAtTime(t1);
  int const last = source.getSampleAtTime(t2);
  T value = start;
  for (unsigned int i = 1; i <= 10; ++i) {
    T* samples = static_cast<T*>(source.getPointer(i));
    // Samples outside first to last stay unwritten; the value runs on across instances, in the
    // same order the check below reads them.
    for (int s = first; s <= last; ++s, value += step) samples[s - 1] = value;
  }
  Attribute destination(source);
  // The destination is exactly the written window, so no zero padding is expected and every sample
  // is compared.
  destination.setFirstTime(t1);
  destination.setLength(last - first + 1);
  AttributeHelper::timegate(source, destination);
  T expected = start;
  for (unsigned int i = 1; i <= 10; ++i) {
    T const* actual = static_cast<T const*>(destination.getPointer(i));
    for (int s = 0; s < destination.getLength(); ++s, expected += step) {
      // Integer types must match exactly; floating types are checked within TOLERANCE.
      if (type == hINT32) {
        test.UnitTestAssertLongsEqual(actual[s], expected);
      } else if (type == hINT64) {
        test.UnitTestAssertInt64sEqual(actual[s], expected);
      } else {
        test.UnitTestAssertDoublesEqual(actual[s], expected, TOLERANCE);
      }
    }
  }
}

}  // namespace

AttributeHelperUnitTest::AttributeHelperUnitTest(hString const& name) : TestCase(name) {}

AttributeHelperUnitTest::~AttributeHelperUnitTest() = default;

// Tests are added in the order of the table below; the suite is named "AttributeHelper".
TestSuite* AttributeHelperUnitTest::suite() {
  typedef TestCaller<AttributeHelperUnitTest> Caller;
  struct Entry {
    char const* name;
    Caller::TestMethod method;
  };
  // A test method runs only if it has a row here.
  static Entry const tests[] = {
      {"testReallocate", &AttributeHelperUnitTest::testReallocate},
      {"testCopyRange", &AttributeHelperUnitTest::testCopyRange},
      {"testCopy", &AttributeHelperUnitTest::testCopy},
      {"testCopyVariableLength", &AttributeHelperUnitTest::testCopyVariableLength},
      {"testNotVariableLength", &AttributeHelperUnitTest::testNotVariableLength},
      {"testLengthsValid", &AttributeHelperUnitTest::testLengthsValid},
      {"testKeepInstances", &AttributeHelperUnitTest::testKeepInstances},
      {"testTimegate", &AttributeHelperUnitTest::testTimegate},
      {"testTimegateExtend", &AttributeHelperUnitTest::testTimegateExtend},
      {"testTimeGatePartial", &AttributeHelperUnitTest::testTimeGatePartial},
      {"testDump", &AttributeHelperUnitTest::testDump},
      {"testFindInstances", &AttributeHelperUnitTest::testFindInstances},
      {"testCreateNoise", &AttributeHelperUnitTest::testCreateNoise},
      {"testCopyWithZeros", &AttributeHelperUnitTest::testCopyWithZeros},
      {"testCRC", &AttributeHelperUnitTest::testCRC},
      {"testFindNearestTime", &AttributeHelperUnitTest::testFindNearestTime},
      {"testCopyList", &AttributeHelperUnitTest::testCopyList},
  };
  TestSuite* suite = new TestSuite("AttributeHelper");
  for (Entry const& entry : tests) suite->addTest(new Caller(entry.name, entry.method));
  return suite;
}

// Runs before every case and replaces myProject with a project built on a "unittest" catalog of
// type NOTYPE.
void AttributeHelperUnitTest::setUp() {
  hHandle<ProjectCatalog> catalog(new UTProjectCatalog("unittest", ProjectType::NOTYPE));
  myProject = hHandle<Project>(new UTProject(catalog));
}

void AttributeHelperUnitTest::tearDown() {}

// src1 has length 5, so 5 instances hold 25 ints.
void AttributeHelperUnitTest::testReallocate() {
  Attribute src1("CMP", "CMPTYPE", hINT32, 5, 0.0, 0.0);
  AttributeHelper::reallocate(src1, 5);
  UnitTestAssert(src1.getNInstances() == 5);
  int* values = src1.getInt32Pointer(1);
  // All 25 ints are written through instance 1's pointer, which relies on the instances being
  // contiguous.
  for (int i = 0; i < 25; ++i) values[i] = i + 1;
  // Growing to 10 and then shrinking to 6 must both keep the first 25 values in place.
  for (unsigned int n : {10u, 6u}) {
    AttributeHelper::reallocate(src1, n);
    UnitTestAssertLongsEqual(src1.getNInstances(), n);
    values = src1.getInt32Pointer(1);
    bool check = true;
    for (int i = 0; i < 25; ++i) check = check && values[i] == i + 1;
    UnitTestAssert(check);
  }

  std::list<Attribute> attributes;
  attributes.push_back(Attribute(src1));
  attributes.push_back(Attribute("SHOT", "SHOTTYPE", hINT32, 1, 0.0, 0.0));
  // The range overload sets every listed attribute to 5 instances, whatever count each had (5 and
  // 1 here).
  AttributeHelper::reallocate(attributes.begin(), attributes.end(), 5);
  for (std::list<Attribute>::iterator iter = attributes.begin(); iter != attributes.end(); ++iter)
    UnitTestAssert((*iter).getNInstances() == 5);

  Attribute src2("NAMES", "NAMETYPE", hSTRING, 1, 0.0, 0.0);
  src2.resize(5, nullptr, nullptr, nullptr);
  for (unsigned int i = 1; i <= 5; ++i) src2.setString(i, hString("Name ") + hString::number(static_cast<int>(i - 1)));
  // Growing a string attribute keeps its texts: instance 5 still reads "Name 4".
  AttributeHelper::reallocate(src2, 10);
  UnitTestAssertStringsEqual(src2.getString(5), "Name 4");
  src2.setString(8, "Name 7");
  // Index 7 from instance 1's string pointer is instance 8, so string storage is contiguous too.
  UnitTestAssertStringsEqual(src2.getStringPointer(1)[7], "Name 7");

  // Variable-length attributes report VARIABLE_LENGTH as their length; new instances have length
  // 0.
  Attribute variable("NAMES", "NAMETYPE", hSTRING, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  AttributeHelper::reallocate(variable, 5);
  UnitTestAssert(variable.getNInstances() == 5);
  AttributeHelper::reallocate(variable, 10);
  UnitTestAssert(variable.getNInstances() == 10);
  UnitTestAssert(variable.getLength() == Attribute::VARIABLE_LENGTH);
  UnitTestAssertLongsEqual(variable.getLength(10), 0);
  // Only 10 instances exist, so asking for the length of instance 11 must raise.
  UnitTestAssertRaises(variable.getLength(11), "Accessed an invalid instance");
}

// copyRange(source, first, last, destination, destinationStart): source instances 1 to 3 go to 2
// to 4, leaving 1,2,3,4,5.
void AttributeHelperUnitTest::testCopyRange() {
  Attribute src("CMP", "CMPTYPE", hINT32, 1, 0.0, 0.0);
  setValues(src, {2, 3, 4});
  Attribute dst(src);
  dst.resize(5, nullptr, nullptr, nullptr);
  dst.setValue(1, 1.0);
  dst.setValue(5, 5.0);
  AttributeHelper::copyRange(src, 1, 3, dst, 2);
  int const* tap = dst.getInt32Pointer(1);
  UnitTestAssert(1 == tap[0]);
  UnitTestAssert(2 == tap[1]);
  UnitTestAssert(3 == tap[2]);
  UnitTestAssert(4 == tap[3]);
  UnitTestAssert(5 == tap[4]);

  Attribute names("NAMES", "NAMETYPE", hSTRING, 1, 0.0, 0.0);
  setNameSource(names);
  Attribute nameDst(names);
  setNameDestination(nameDst);
  AttributeHelper::copyRange(names, 1, 3, nameDst, 2);
  UnitTestAssertStringsEqual(nameDst.getString(1), "Name 20");
  UnitTestAssertStringsEqual(nameDst.getString(2), "Name 0");
  UnitTestAssertStringsEqual(nameDst.getString(3), "Name 1");
  UnitTestAssertStringsEqual(nameDst.getString(4), "Name 2");
  UnitTestAssertStringsEqual(nameDst.getString(5), "Name 25");

  // Each call must raise: source first 0, source last 6 past 3, destination start 0, start 8 past
  // 5, and start 4 needing instances 4 to 6 of 5.
  UnitTestAssertRaises(AttributeHelper::copyRange(src, 0, 3, dst, 2), "Invalid Instance");
  UnitTestAssertRaises(AttributeHelper::copyRange(src, 1, 6, dst, 2), "Invalid Instance");
  UnitTestAssertRaises(AttributeHelper::copyRange(src, 1, 3, dst, 0), "Invalid Instance");
  UnitTestAssertRaises(AttributeHelper::copyRange(src, 1, 3, dst, 8), "Invalid Instance");
  UnitTestAssertRaises(AttributeHelper::copyRange(src, 1, 3, dst, 4), "Invalid Instance");
}

// copy maps one source start to a list of destination instances, or a list of source instances to
// one destination start.
void AttributeHelperUnitTest::testCopy() {
  Attribute src("CMP", "CMPTYPE", hINT32, 1, 0.0, 0.0);
  setValues(src, {2, 3, 4});
  Attribute dst(src);
  dst.resize(5, nullptr, nullptr, nullptr);
  dst.setValue(1, 1.0);
  dst.setValue(5, 5.0);
  AttributeHelper::copy(src, 1, dst, Instances{2, 3, 4});
  for (unsigned int i = 1; i <= 5; ++i) UnitTestAssertLongsEqual(dst.getInt32(i), i);

  Attribute names("NAMES", "NAMETYPE", hSTRING, 1, 0.0, 0.0);
  setNameSource(names);
  Attribute nameDst(names);
  setNameDestination(nameDst);
  char const* const expectedNames[] = {"Name 20", "Name 0", "Name 1", "Name 2", "Name 25"};
  AttributeHelper::copy(names, 1, nameDst, Instances{2, 3, 4});
  for (unsigned int i = 1; i <= 5; ++i) UnitTestAssertStringsEqual(nameDst.getString(i), expectedNames[i - 1]);

  // dst is refilled with 10 to 50 so the second copy's result differs from the first: only 2 to 4
  // may change.
  for (unsigned int i = 1; i <= 5; ++i) dst.setValue(i, 10.0 * i);
  AttributeHelper::copy(src, Instances{1, 2, 3}, dst, 2);
  int const expected[] = {10, 2, 3, 4, 50};
  for (unsigned int i = 1; i <= 5; ++i) UnitTestAssertLongsEqual(dst.getInt32(i), expected[i - 1]);
  // Same mapping as before, so the names are unchanged.
  AttributeHelper::copy(names, Instances{1, 2, 3}, nameDst, 2);
  for (unsigned int i = 1; i <= 5; ++i) UnitTestAssertStringsEqual(nameDst.getString(i), expectedNames[i - 1]);

  Attribute x("X", "XTYPE", hFLOAT32, 1, 0.0, 0.0);
  x.resize(5, nullptr, nullptr, nullptr);
  // An int32 source into a float32 destination must raise in both forms.
  UnitTestAssertRaises(AttributeHelper::copy(src, Instances{1, 2, 3}, x, 2), "DataType mismatch");
  UnitTestAssertRaises(AttributeHelper::copy(src, 1, x, Instances{2, 3, 4}), "DataType mismatch");

  // With only 3 instances, a destination list reaching instance 4 must raise in both forms.
  dst.resize(3, nullptr, nullptr, nullptr);
  UnitTestAssertRaises(AttributeHelper::copy(src, 1, dst, Instances{2, 3, 4}), "Destination instance 4 beyond its 3");
  UnitTestAssertRaises(AttributeHelper::copy(src, Instances{1, 2, 3}, dst, 2), "Destination instance 4 beyond its 3");
}

// Fixed length 4 over a caller buffer of 16 ints: instance 2 begins at the fifth value, 5.
void AttributeHelperUnitTest::testCopyVariableLength() {
  Attribute src("CMP", "CMPTYPE", hINT32, 4, 0.0, 0.0);
  int* buffer = new int[16];
  for (int i = 0; i < 16; ++i) buffer[i] = i + 1;
  src.resize(4, buffer, nullptr, nullptr);
  UnitTestAssertLongsEqual(src.getInt32Pointer(2)[0], 5);

  Attribute dst("CMP", "CMPTYPE", hINT32, 4, 0.0, 0.0);
  dst.resize(4, nullptr, nullptr, nullptr);
  // Any UtlExcept is swallowed, so the checks below run even if copy raises; instance 3 is not
  // checked.
  try {
    AttributeHelper::copy(src, 1, dst, Instances{1, 2, 3, 4});
  } catch (UtlExcept const&) {
  }
  int const* first = dst.getInt32Pointer(1);
  int const* second = dst.getInt32Pointer(2);
  int const* fourth = dst.getInt32Pointer(4);
  for (int k = 0; k < 4; ++k) {
    UnitTestAssertLongsEqual(first[k], k + 1);
    UnitTestAssertLongsEqual(second[k], k + 5);
    UnitTestAssertLongsEqual(fourth[k], k + 13);
  }
}

// copyData with lengths 5, 2, 3 and 1 uses 11 values in total.
void AttributeHelperUnitTest::testNotVariableLength() {
  Attribute var("PICKS", "PICKTYPE", hINT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  int const lengths[] = {5, 2, 3, 1};
  int values[11];
  for (int i = 0; i < 11; ++i) values[i] = i;
  var.copyData(4, values, lengths);
  Attribute fixed("CMP", "CMPTYPE", hINT32, 1, 0.0, 0.0);
  fixed.resize(3, nullptr, nullptr, nullptr);

  // All three copy forms into a variable-length destination must raise.
  UnitTestAssertRaises(AttributeHelper::copy(fixed, 1, var, Instances{2, 3, 4}), "Variable length attribute");
  UnitTestAssertRaises(AttributeHelper::copy(fixed, Instances{2, 3, 4}, var, 1), "Variable length attribute");
  UnitTestAssertRaises(AttributeHelper::copyRange(fixed, 1, 3, var, 1), "Variable length attribute");
}

// Fixed lengths 5 and 3 differ, so all three copy forms must raise.
void AttributeHelperUnitTest::testLengthsValid() {
  Attribute a5("PICKS", "PICKTYPE", hINT32, 5, 0.0, 0.0);
  a5.resize(4, nullptr, nullptr, nullptr);
  Attribute a3("PICKS", "PICKTYPE", hINT32, 3, 0.0, 0.0);
  a3.resize(4, nullptr, nullptr, nullptr);

  UnitTestAssertRaises(AttributeHelper::copy(a5, 1, a3, Instances{2, 3, 4}), "Invalid length for copy");
  UnitTestAssertRaises(AttributeHelper::copy(a5, Instances{2, 3, 4}, a3, 1), "Invalid length for copy");
  UnitTestAssertRaises(AttributeHelper::copyRange(a5, 1, 3, a3, 1), "Invalid length for copyRange");
}

// Keeping instances 2 and 3 of 4 must leave two instances.
void AttributeHelperUnitTest::testKeepInstances() {
  // No guard: a raised exception reaches the framework as an error.
  Attribute att1("PICKS", "PICKTYPE", hINT32, 1, 0.0, 0.0);
  att1.resize(4, nullptr, nullptr, nullptr);
  AttributeHelper::keepInstances(att1, Instances{2, 3});
  UnitTestAssert(att1.getNInstances() == 2);
}

// Step 0 for float32 writes 2233 into every sample; the last two cases put the window at the
// source's first sample (time 100) and last sample (4096).
void AttributeHelperUnitTest::testTimegate() {
  timegateWindow<int>(*this, hINT32, 100.0, 2000.0, 3000.0, 1234, 1);
  timegateWindow<float>(*this, hFLOAT32, 100.0, 2000.0, 3000.0, 2233.0f, 0.0f);
  timegateWindow<long long>(*this, hINT64, 100.0, 2000.0, 3000.0, 666, 1);
  timegateWindow<double>(*this, hFLOAT64, 0.0, 2000.0, 3000.0, -123.123456789, 1.0);
  timegateWindow<double>(*this, hFLOAT64, 100.0, 100.0, 2000.0, -123.123456789, 1.0);
  timegateWindow<double>(*this, hFLOAT64, 100.0, 2000.0, 4096.0, -123.123456789, 1.0);
}

// Integer types use a tolerance of 0 and integer starts.
void AttributeHelperUnitTest::testTimegateExtend() {
  TimeGateContained<double>(*this, hFLOAT64, -123.123456789, 1e-05);
  TimeGateContained<float>(*this, hFLOAT32, static_cast<float>(-123.123456789), static_cast<float>(1e-05));
  TimeGateContained<int>(*this, hINT32, -123, 0);
  TimeGateContained<long long>(*this, hINT64, -123, 0);
}

void AttributeHelperUnitTest::testTimeGatePartial() {
  TimeGatePartial<double>(*this, hFLOAT64, -123.123456789, 1e-05);
  TimeGatePartial<float>(*this, hFLOAT32, static_cast<float>(-123.123456789), static_cast<float>(1e-05));
  TimeGatePartial<int>(*this, hINT32, -123, 0);
  TimeGatePartial<long long>(*this, hINT64, -123, 0);
}

// Only checks that dump wrote some text.
void AttributeHelperUnitTest::testDump() {
  Attribute trace("TRACE", "TRACE", hFLOAT32, 10, 4.0, 0.0);
  setRunningTraces(trace, static_cast<float>(-123.123456789));
  std::ostringstream out;
  AttributeHelper::dump(out, trace);
  assertImplementation(out.str().length() > 0, "String length should be > 0!", __LINE__, __FILE__);
}

// Values run from about -123.12 by 1 over 100 samples: each instance holds some value in -123 to
// -1, none lies in 0 to 123, and only instance 1 holds the exact start value.
void AttributeHelperUnitTest::testFindInstances() {
  Attribute trace("TRACE", "TRACE", hFLOAT64, 10, 4.0, 0.0);
  setRunningTraces(trace, -123.123456789);
  UnitTestAssertLongsEqual(AttributeHelper::findInstances(trace, -123.0, -1.0).size(), 10);
  // Swapped bounds must give the same count.
  UnitTestAssertLongsEqual(AttributeHelper::findInstances(trace, -1.0, -123.0).size(), 10);
  UnitTestAssertLongsEqual(AttributeHelper::findInstances(trace, 0.0, 123.0).size(), 0);
  UnitTestAssertLongsEqual(AttributeHelper::findInstances(trace, -123.123456789, -123.123456789).size(), 1);
}

// Passes if the ten noise values do not sum to exactly 0.
void AttributeHelperUnitTest::testCreateNoise() {
  Attribute trace("TRACE", "TRACE", hFLOAT32, 1, 0.0, 0.0);
  trace.resize(10, nullptr, nullptr, nullptr);
  AttributeHelper::createNoise(trace, 1000.0);
  double fValue = 0.0;
  for (unsigned int i = 1; i <= 10; ++i) fValue += trace.getFloat32(i);
  UnitTestAssert(fValue != 0.0);
}

// Source list {3, 0, 2} from destination 2: instance 2 gets 4, instance 3 gets 0 over the 99, and
// instance 4 gets 3.
void AttributeHelperUnitTest::testCopyWithZeros() {
  Attribute src("CMP", "CMPTYPE", hINT32, 1, 0.0, 0.0);
  setValues(src, {2, 3, 4});
  Attribute dst(src);
  dst.resize(5, nullptr, nullptr, nullptr);
  dst.setValue(1, 1.0);
  dst.setValue(3, 99.0);
  dst.setValue(5, 5.0);
  AttributeHelper::copy(src, Instances{3, 0, 2}, dst, 2);
  int const expected[] = {1, 4, 0, 3, 5};
  for (unsigned int i = 1; i <= 5; ++i) UnitTestAssertLongsEqual(dst.getInt32(i), expected[i - 1]);
}

void AttributeHelperUnitTest::testCRC() {
  // No instances have been given, and the CRC must be 0.
  Attribute empty("A", "", hINT32, 5, 0.0, 0.0);
  UnitTestAssertLongsEqual(AttributeHelper::calculateCRC(empty), 0);

  // Values as texts: numbers are read from them.
  struct Row {
    DataType type;
    std::vector<char const*> before;
    std::vector<char const*> after;
  } const rows[] = {
      {hINT32, {"1"}, {"2"}},         {hFLOAT32, {"1.1"}, {"1.2"}},     {hFLOAT64, {"2.1"}, {"2.0"}},
      {hSTRING, {"A"}, {"B"}},        {hINT32, {"1", "1"}, {"1", "2"}}, {hSTRING, {"A", "B"}, {"A", "C"}},
  };
  // Each row changes one value between before and after, and the CRC must change with it.
  for (Row const& row : rows) {
    Attribute attribute("A", "", row.type, 1, 0.0, 0.0);
    attribute.resize(static_cast<unsigned int>(row.before.size()), nullptr, nullptr, nullptr);
    auto write = [&attribute](std::vector<char const*> const& texts) {
      for (unsigned int i = 1; i <= texts.size(); ++i) {
        hString text(texts[i - 1]);
        if (attribute.getDataType() == hSTRING) {
          attribute.setValue(i, text);
        } else {
          // Numeric types read their number from the text through readd.
          attribute.setValue(i, text.readd());
        }
      }
    };
    write(row.before);
    unsigned int crc1 = AttributeHelper::calculateCRC(attribute);
    write(row.after);
    unsigned int crc2 = AttributeHelper::calculateCRC(attribute);
    UnitTestAssert(crc1 != crc2);
  }
}

// Times round to the nearest sample: whole numbers at rate 1, multiples of 4 at rate 4 from 0,
// such as 101.1 to 100 and -107.6 to -108.
void AttributeHelperUnitTest::testFindNearestTime() {
  Attribute fine("A", "A", hFLOAT64, 100, 1.0, 0.0);
  Attribute coarse("A", "A", hFLOAT64, 1000, 4.0, 0.0);
  struct Row {
    Attribute const* attribute;
    double time;
    double expected;
  } const rows[] = {
      {&fine, -101.1, -101.0},   {&fine, -101.6, -102.0},   {&fine, 101.1, 101.0},   {&fine, 101.6, 102.0},
      {&coarse, -104.1, -104.0}, {&coarse, -107.6, -108.0}, {&coarse, 101.1, 100.0}, {&coarse, 103.3, 104.0},
  };
  // Negative times before the first sample still round on the same grid rather than clamping.
  for (Row const& row : rows)
    UnitTestAssertDoublesEqual(AttributeHelper::findNearestTime(*row.attribute, row.time), row.expected, 0.001);
}

// Instances hold 0-4, 5-8, 9-11, 12-13 and 14.
void AttributeHelperUnitTest::testCopyList() {
  Attribute var("var", "", hINT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  int const lengths[] = {5, 4, 3, 2, 1};
  int values[15];
  for (int i = 0; i < 15; ++i) values[i] = i;
  var.copyData(5, values, lengths);
  Attribute copy(var);
  copy.resize(3, nullptr, nullptr, nullptr);
  // Copying instances 5, 3 and 2 gives lengths 1, 3 and 4 (8 in total) laid out as 14, 9, 10, 11,
  // 5, 6, 7, 8.
  AttributeHelper::copy(var, Instances{5, 3, 2}, copy, 1);
  UnitTestAssertLongsEqual(copy.getNInstances(), 3);
  UnitTestAssertLongsEqual(copy.getTotalLength(), 8);
  UnitTestAssertLongsEqual(copy.getLength(1), 1);
  UnitTestAssertLongsEqual(copy.getLength(2), 3);
  UnitTestAssertLongsEqual(copy.getLength(3), 4);
  int const* all = copy.getInt32Pointer(1);
  UnitTestAssertLongsEqual(all[0], 14);
  UnitTestAssertLongsEqual(all[1], 9);
  UnitTestAssertLongsEqual(all[3], 11);
  UnitTestAssertLongsEqual(all[4], 5);
  UnitTestAssertLongsEqual(all[7], 8);
}
