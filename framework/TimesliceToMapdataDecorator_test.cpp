/*
 * Exercises the decorator with gtest over in-memory time-slice stores that the timeslicetest
 * helpers build from a Layout. Grid recomputes the expected map independently from the layout. It
 * keeps sorted line values and a sorted sample axis, and finds each amplitude by scanning the
 * traces in store order. The fixture writes the naming definitions and a three-line, two-slice
 * example that most cases start from and change. Refusals are checked with expectUtlExcept,
 * raisedBy and raisedReason, while ErrorRecorder captures error reports that let a call go on.
 */
#include "framework/TimesliceToMapdataDecorator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "framework/testing/TimesliceTestStore.h"
#include "model/Property.h"
#include "model/testing/AttributeTestSupport.h"
#include "naming/testing/NamingTables.h"
#include "utility/ErrorHandler.h"
#include "utility/testing/TestSupport.h"

namespace {

using timeslicetest::Layout;
using timeslicetest::makeStore;
using timeslicetest::sampleOf;

std::string text(hString const& s) { return testText(s); }

std::vector<std::string> namesOf(std::list<Attribute> const& attributes) {
  std::vector<std::string> names;
  for (Attribute const& a : attributes) names.push_back(text(a.getName()));
  return names;
}

// Reads instances first to last of the named map attribute.
std::vector<double> readMap(Store const& map, char const* name, DataType type, unsigned int first, unsigned int last) {
  // One value per instance; the read resizes it to the range.
  Attribute values(name, "", type, 1, 0.0, 0.0);
  map.read(values, first, last);
  return attributeValues(values);
}

// The grid as the layout defines it, worked out from the stored traces: the
// values of map instance k of the line axis, the sample axis and the
// amplitude map of slice (0-based, in ascending slice time).
struct Grid {
  // Sorted copies make the indexes match the decorator's distinct ascending line values and slice
  // times; layout keeps the store order for the trace scan.
  explicit Grid(Layout const& l) : layout(l), lines(l.lines), times(l.sliceTimes) {
    std::sort(lines.begin(), lines.end());
    std::sort(times.begin(), times.end());
    // Sorted after it is built, so a negative rate gives the same ascending axis the decorator
    // builds.
    for (int j = 0; j < l.nSamples; ++j) axis.push_back(static_cast<int>(l.firstTime + l.sampleRate * j));
    std::sort(axis.begin(), axis.end());
  }
  unsigned int size() const { return static_cast<unsigned int>(lines.size() * axis.size()); }
  // Same mapping as the decorator: with three lines, instance 5 has line index 1 and axis index 1.
  int line(unsigned int k) const { return lines[(k - 1) % lines.size()]; }
  int sampleAxis(unsigned int k) const { return axis[(k - 1) / lines.size()]; }
  double amplitude(unsigned int k, std::size_t slice) const {
    // The stored trace of this slice and line, and its sample at this time.
    float sliceTime = times[slice];
    unsigned int trace = 0;
    // Walks the traces in the order the store holds them, slice after slice and line after line,
    // counting trace numbers from 1.
    for (std::size_t s = 0; s < layout.sliceTimes.size(); ++s) {
      for (std::size_t r = 0; r < layout.lines.size(); ++r) {
        ++trace;
        if (layout.sliceTimes[s] == sliceTime && layout.lines[r] == line(k)) {
          // The sample whose time is the axis value: axis 100 with first time 106 and rate -2 is
          // sample 3.
          int sample = static_cast<int>(std::lround((sampleAxis(k) - layout.firstTime) / layout.sampleRate));
          return sampleOf(trace, sample);
        }
      }
    }
    ADD_FAILURE() << "no trace for instance " << k;
    return 0.0;
  }
  std::vector<double> all(std::function<double(unsigned int)> f, unsigned int first, unsigned int last) const {
    std::vector<double> v;
    for (unsigned int k = first; k <= last; ++k) v.push_back(f(k));
    return v;
  }

  Layout layout;
  std::vector<int> lines;
  std::vector<float> times;
  std::vector<int> axis;
};

// Records the error reports that reach it.
class ErrorRecorder : public ErrorHandler {
 public:
  explicit ErrorRecorder(std::vector<std::string>& log) : ErrorHandler(nullptr), myLog(log) {}

 protected:
  // Fatal and info reports are dropped; only error reports reach the log, as origin then text.
  void doFatal(char const*, int, char const*) override {}
  void doError(char const* origin, int, char const* text) override { myLog.push_back(std::string(origin) + ": " + text); }
  void doInfo(char const*, int, char const*) override {}

 private:
  std::vector<std::string>& myLog;
};

class TimesliceToMapdataDecoratorTest : public QuietTest {
  // First made and last gone: the naming tables are fresh for the case.
  NamingTablesScope myNamingTables;

 protected:
  TimesliceToMapdataDecoratorTest() {
    // The definitions are written before any store is made from the layout.
    timeslicetest::writeDefinitions(files);
    example.lines = {10, 20, 30};
    example.sliceTimes = {1000.0f, 1004.0f};
  }

  TestSystemFiles files;
  // Three crosslines, two slices, traces of four samples from 100 by 2.
  Layout example;
};

TEST_F(TimesliceToMapdataDecoratorTest, WorkedExample) {
  hHandle<Store> store = makeStore(example);
  TimesliceToMapdataDecorator map(store);

  // Four samples by three lines.
  EXPECT_EQ(map.getNInstances(), 12u);
  EXPECT_EQ(text(map.getClass()), "mapdata");
  EXPECT_EQ(text(map.getSubClass()), "gridded");
  // The store has CROSSLINE, so it comes first and INLINE becomes the sample axis; amplitude names
  // carry six digits after the point.
  EXPECT_EQ(namesOf(map.getAttributeList()),
            (std::vector<std::string>{"CROSSLINE", "INLINE", "AMPLITUDE.001000", "AMPLITUDE.001004"}));
  ASSERT_TRUE(map.hasProperty(hUCString("XYZ_PLOT_ATTRIBUTES")));
  Property const& plot = *map.findProperty(hUCString("XYZ_PLOT_ATTRIBUTES"));
  EXPECT_EQ(plot.getDataType(), hSTRING);
  ASSERT_EQ(plot.getNElements(), 3u);
  EXPECT_EQ(text(plot.getString(1)), "CROSSLINE");
  EXPECT_EQ(text(plot.getString(2)), "INLINE");
  EXPECT_EQ(text(plot.getString(3)), "AMPLITUDE.001000");

  // Instance 5: second crossline, second sample; its amplitude in the second
  // slice is sample 1 of the second trace of that slice (trace instance 5).
  EXPECT_EQ(readMap(map, "CROSSLINE", hINT32, 5, 5), std::vector<double>{20});
  EXPECT_EQ(readMap(map, "INLINE", hINT32, 5, 5), std::vector<double>{102});
  EXPECT_EQ(readMap(map, "AMPLITUDE.001004", hFLOAT32, 5, 5), std::vector<double>{sampleOf(5, 1)});

  // The whole grid.
  EXPECT_EQ(readMap(map, "CROSSLINE", hINT32, 1, 12),
            (std::vector<double>{10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30}));
  // Each axis value repeats across the three lines: 100 + 2 × sample index.
  EXPECT_EQ(readMap(map, "INLINE", hINT32, 1, 12),
            (std::vector<double>{100, 100, 100, 102, 102, 102, 104, 104, 104, 106, 106, 106}));
  // Slice 1000 is traces 1 to 3: the values step by 100 from line to line and by 1 from sample to
  // sample.
  EXPECT_EQ(readMap(map, "AMPLITUDE.001000", hFLOAT32, 1, 12),
            (std::vector<double>{100, 200, 300, 101, 201, 301, 102, 202, 302, 103, 203, 303}));
  // Slice 1004 is traces 4 to 6.
  EXPECT_EQ(readMap(map, "AMPLITUDE.001004", hFLOAT32, 1, 12),
            (std::vector<double>{400, 500, 600, 401, 501, 601, 402, 502, 602, 403, 503, 603}));
}

TEST_F(TimesliceToMapdataDecoratorTest, AttributeDescriptions) {
  TimesliceToMapdataDecorator map(makeStore(example));
  Attribute crossline = map.getAttribute(hUCString("CROSSLINE"));
  EXPECT_EQ(crossline.getDataType(), hINT32);
  EXPECT_EQ(crossline.getLength(), 1);
  EXPECT_EQ(text(crossline.getClass()), "CROSSLINE");
  Attribute amplitude = map.getAttribute(hUCString("AMPLITUDE.001004"));
  EXPECT_EQ(amplitude.getDataType(), hFLOAT32);
  EXPECT_EQ(amplitude.getLength(), 1);
  // Amplitude attributes are built with an empty class and a zero sample rate.
  EXPECT_EQ(text(amplitude.getClass()), "");
  EXPECT_EQ(amplitude.getSampleRate(), 0.0);
  // The decorated store's own attributes are still described, but are not
  // map attributes.
  Attribute trace = map.getAttribute(hUCString("TRACE"));
  EXPECT_EQ(trace.getLength(), 4);
  EXPECT_EQ(trace.getFirstTime(), 100.0);
  EXPECT_FALSE(map.hasAttribute(hUCString("TRACE")));
  EXPECT_FALSE(map.hasAttribute(hUCString("SLICE.TIME")));
  // Look-up goes by name ID, and the lowercase name finds the map attribute.
  EXPECT_TRUE(map.hasAttribute(hUCString("amplitude.001000")));
}

// The grid read whole and in parts, for several layouts (each store ordered
// as the decorator expects): an INLINE line attribute, a negative sample
// rate, negative slice times, a single slice, a single line, rounded and
// wide slice times.
TEST_F(TimesliceToMapdataDecoratorTest, GridsOfSeveralLayouts) {
  struct Case {
    char const* name;
    Layout layout;
    std::vector<std::string> attributes;
  };
  auto layout = [](char const* line, std::vector<int> lines, std::vector<float> times, int n, double first,
                   double rate) {
    Layout l;
    l.lineName = line;
    l.lines = lines;
    l.sliceTimes = times;
    l.nSamples = n;
    l.firstTime = first;
    l.sampleRate = rate;
    return l;
  };
  // The expected names show the naming rules: the store's line attribute leads. The times 99.6 and
  // 199.6 round to 100 and 200, times of 100000 and above take no padding, and negative times keep
  // five zeros before the sign.
  Case const cases[] = {
      {"example", layout("CROSSLINE", {10, 20, 30}, {1000, 1004}, 4, 100, 2),
       {"CROSSLINE", "INLINE", "AMPLITUDE.001000", "AMPLITUDE.001004"}},
      {"inline", layout("INLINE", {5, 6}, {8, 16, 24}, 3, 0, 4),
       {"INLINE", "CROSSLINE", "AMPLITUDE.000008", "AMPLITUDE.000016", "AMPLITUDE.000024"}},
      {"negative rate", layout("CROSSLINE", {1, 2, 3}, {-20, -10}, 5, 106, -2),
       {"CROSSLINE", "INLINE", "AMPLITUDE.00000-20", "AMPLITUDE.00000-10"}},
      // Zero-padded names of negative times are read from their sign on.
      {"negative slice times", layout("INLINE", {1, 2, 3}, {-5, 0, 5}, 2, 0, 1),
       {"INLINE", "CROSSLINE", "AMPLITUDE.00000-5", "AMPLITUDE.000000", "AMPLITUDE.000005"}},
      {"single slice", layout("CROSSLINE", {7, 8}, {1500}, 6, 50, 25),
       {"CROSSLINE", "INLINE", "AMPLITUDE.001500"}},
      {"single line", layout("INLINE", {42}, {99.6f, 199.6f}, 3, 10, 1),
       {"INLINE", "CROSSLINE", "AMPLITUDE.000100", "AMPLITUDE.000200"}},
      {"wide times", layout("CROSSLINE", {1, 2}, {99999, 100000, 100001}, 2, 0, 1),
       {"CROSSLINE", "INLINE", "AMPLITUDE.099999", "AMPLITUDE.100000", "AMPLITUDE.100001"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Grid grid(c.layout);
    TimesliceToMapdataDecorator map(makeStore(c.layout));
    // ASSERT, because the ranges below depend on n.
    ASSERT_EQ(map.getNInstances(), grid.size());
    std::vector<std::string> names = namesOf(map.getAttributeList());
    EXPECT_EQ(names, c.attributes);
    // The line attribute holds the line values, the other axis the sample
    // axis, whichever the store's line attribute is.
    std::string sampleAxis = std::string(c.layout.lineName) == "CROSSLINE" ? "INLINE" : "CROSSLINE";
    unsigned int n = grid.size();
    // The whole grid, the grid without its ends, and the last instance alone; in the single-line
    // case n is 3, so the middle range is instance 2 only.
    std::vector<std::pair<unsigned int, unsigned int>> ranges = {{1, n}, {2, n - 1}, {n, n}};
    for (auto const& range : ranges) {
      unsigned int first = range.first;
      unsigned int last = range.second;
      SCOPED_TRACE(std::to_string(first) + ".." + std::to_string(last));
      EXPECT_EQ(readMap(map, c.layout.lineName, hINT32, first, last),
                grid.all([&](unsigned int k) { return grid.line(k); }, first, last));
      EXPECT_EQ(readMap(map, sampleAxis.c_str(), hINT32, first, last),
                grid.all([&](unsigned int k) { return grid.sampleAxis(k); }, first, last));
      for (std::size_t s = 0; s < grid.times.size(); ++s) {
        // names[2 + s] is the amplitude of slice s: the two axes come first, then the slices in
        // ascending time.
        EXPECT_EQ(readMap(map, names[2 + s].c_str(), hFLOAT32, first, last),
                  grid.all([&](unsigned int k) { return grid.amplitude(k, s); }, first, last))
            << names[2 + s];
      }
    }
  }
}

TEST_F(TimesliceToMapdataDecoratorTest, NegativeSampleRateGivesAscendingAxisFromTheLastSample) {
  // The samples now run 106, 104, 102, 100.
  example.firstTime = 106.0;
  example.sampleRate = -2.0;
  TimesliceToMapdataDecorator map(makeStore(example));
  // The same ascending axis as with the positive rate of the example.
  EXPECT_EQ(readMap(map, "INLINE", hINT32, 1, 12),
            (std::vector<double>{100, 100, 100, 102, 102, 102, 104, 104, 104, 106, 106, 106}));
  // Time 100 is the last sample (3) of each trace; time 106 the first.
  EXPECT_EQ(readMap(map, "AMPLITUDE.001000", hFLOAT32, 1, 12),
            (std::vector<double>{103, 203, 303, 102, 202, 302, 101, 201, 301, 100, 200, 300}));
}

TEST_F(TimesliceToMapdataDecoratorTest, SingleSliceIsReadForAnyAmplitudeName) {
  // With one slice there is no second time from which to take a step.
  example.sliceTimes = {1500.0f};
  TimesliceToMapdataDecorator map(makeStore(example));
  EXPECT_EQ(text(map.findProperty(hUCString("XYZ_PLOT_ATTRIBUTES"))->getString(3)), "AMPLITUDE.001500");
  std::vector<double> const slice{100, 200, 300, 101, 201, 301, 102, 202, 302, 103, 203, 303};
  // The time after the point does not matter here: each name, even A.-77, reads the one slice.
  for (char const* name : {"AMPLITUDE.001500", "AMPLITUDE.000000", "AMPLITUDE.999999", "A.-77"}) {
    EXPECT_EQ(readMap(map, name, hFLOAT32, 1, 12), slice) << name;
  }
}

// Only the first character of the name decides what a read fills.
TEST_F(TimesliceToMapdataDecoratorTest, FirstCharacterOfTheNameChoosesTheRead) {
  TimesliceToMapdataDecorator map(makeStore(example));
  // CDP starts with 'C' and reads the line values, ILINE the sample axis, and ANY.1004 the
  // amplitude of slice time 1004.
  EXPECT_EQ(readMap(map, "CDP", hINT32, 1, 4), (std::vector<double>{10, 20, 30, 10}));
  EXPECT_EQ(readMap(map, "ILINE", hINT32, 1, 4), (std::vector<double>{100, 100, 100, 102}));
  EXPECT_EQ(readMap(map, "ANY.1004", hFLOAT32, 1, 4), (std::vector<double>{400, 500, 600, 401}));

  // Any other name leaves the attribute as it was.
  for (char const* name : {"TRACE", "SLICE.TIME", "XVAL"}) {
    Attribute values(name, "", hFLOAT32, 1, 0.0, 0.0);
    values.resize(2, nullptr, nullptr, nullptr);
    values.setFloat32(1, 1.5f);
    values.setFloat32(2, 2.5f);
    // The range is valid, but these names fail the first-character test before any range check, so
    // both preset values stay.
    map.read(values, 1, 12);
    EXPECT_EQ(attributeValues(values), (std::vector<double>{1.5, 2.5})) << name;
  }
}

TEST_F(TimesliceToMapdataDecoratorTest, PropertiesAskedOfTheDecoratorOrOfTheStore) {
  hHandle<Store> store = makeStore(example);
  // A property of the store itself, which the decorator's look-up does not see.
  store->addProperty(Property(hUCString("OWNER"), hString("survey")));
  TimesliceToMapdataDecorator map(store);
  Store const& constMap = map;

  // Presence and look-up: the decorator's own property only.
  EXPECT_TRUE(map.hasProperty(hUCString("XYZ_PLOT_ATTRIBUTES")));
  EXPECT_TRUE(constMap.hasProperty(hUCString("XYZ_PLOT_ATTRIBUTES")));
  EXPECT_TRUE(map.hasProperty(Property(hUCString("XYZ_PLOT_ATTRIBUTES"), 1)));
  EXPECT_TRUE(constMap.hasProperty(Property(hUCString("XYZ_PLOT_ATTRIBUTES"), 1)));
  EXPECT_FALSE(map.hasProperty(hUCString("OWNER")));
  EXPECT_FALSE(constMap.hasProperty(hUCString("OWNER")));
  EXPECT_EQ(text(constMap.findProperty(hUCString("XYZ_PLOT_ATTRIBUTES"))->getString(1)), "CROSSLINE");
  EXPECT_EQ(text(map.findProperty(Property(hUCString("XYZ_PLOT_ATTRIBUTES"), 1))->getString(2)), "INLINE");

  // Iteration and count: the decorated store's properties.
  EXPECT_EQ(map.getNProperties(), 1u);
  ASSERT_TRUE(map.beginProperty() != map.endProperty());
  EXPECT_EQ(text(map.beginProperty()->getName()), "OWNER");
  // So does adding.
  map.addProperty(Property(hUCString("EXTRA"), 1));
  EXPECT_TRUE(store->hasProperty(hUCString("EXTRA")));
  // Added to the store, yet hasProperty on the map checks only the plot property.
  EXPECT_FALSE(map.hasProperty(hUCString("EXTRA")));
}

TEST_F(TimesliceToMapdataDecoratorTest, OtherOperationsReachTheDecoratedStore) {
  hHandle<Store> store = makeStore(example);
  TimesliceToMapdataDecorator map(store);
  EXPECT_EQ(text(map.getName()), "slices");
  // The store's own CROSSLINE, SLICE.TIME and TRACE.
  EXPECT_EQ(map.getNAttributes(), 3u);
  Attribute times("SLICE.TIME", "", hFLOAT32, 1, 0.0, 0.0);
  map.getUnique(times, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(attributeValues(times), (std::vector<double>{1000, 1004}));
  // One count for the test's handle and one for the decorator's copy.
  EXPECT_EQ(store.getMasterReferenceCount(), 2);
}

TEST_F(TimesliceToMapdataDecoratorTest, RefusedReadsAndAssignment) {
  TimesliceToMapdataDecorator map(makeStore(example));
  // The same text the decorator passes to refuse and to its error reports.
  char const* const reason = "Programming problem--a non implemented method was used.";
  Attribute values("CROSSLINE", "", hINT32, 1, 0.0, 0.0);
  Attribute groups("CROSSLINE", "", hINT32, 1, 0.0, 0.0);
  KeyList keys;
  PropertyI properties;
  struct Case {
    std::function<void()> call;
    char const* origin;
  } const cases[] = {
      {[&] { map.read(values, std::vector<unsigned int>{1, 2}); },
       "TimesliceToMapdataDecorator::read(Attribute&, const hInstanceList&)const"},
      {[&] { map.read(values, groups, 1, 1); },
       "TimesliceToMapdataDecorator::read(Attribute&, const Attribute&, hInstance, hInstance)const"},
      {[&] { map.read(values, keys); }, "TimesliceToMapdataDecorator::read(Attribute&, const KeyList&)const"},
      {[&] { map = properties; }, "TimesliceToMapdataDecorator::read(const PropertyI &rhs)const"},
  };
  // Each call must raise with this reason and with the origin string exactly as the decorator
  // writes it.
  for (Case const& c : cases) expectUtlExcept(c.call, reason, c.origin);
  // No refused read changed the target.
  EXPECT_EQ(values.getNInstances(), 0u);
}

TEST_F(TimesliceToMapdataDecoratorTest, RefusedAttributeListsReportAnErrorAndGoOn) {
  TimesliceToMapdataDecorator map(makeStore(example));
  std::vector<std::string> log;
  // With the recorder installed, both error reports are logged and each call returns.
  MessageHandling scope(MessageHandling::optionException, new ErrorRecorder(log));
  std::list<Attribute> list{Attribute("KEEP", "", hINT32, 1, 0.0, 0.0)};
  map.getAttributeList(list);
  // The list passed in is left unchanged.
  EXPECT_EQ(namesOf(list), std::vector<std::string>{"KEEP"});
  EXPECT_TRUE(map.getAttributeList(hUCString("CROSSLINE"), AttributeMatch::CLASS_OR_BLANK).empty());
  std::string const error = "TimesliceToMapdataDecorator: Programming problem--a non implemented method was used.";
  // Origin and text joined by ErrorRecorder::doError, once per refused call.
  EXPECT_EQ(log, (std::vector<std::string>{error, error}));
}

// Ranges outside 1 to N are refused before anything changes; an empty range
// just after any instance gives no values.
TEST_F(TimesliceToMapdataDecoratorTest, RangesOutsideTheMapAreRefused) {
  TimesliceToMapdataDecorator map(makeStore(example));
  struct Case {
    unsigned int first;
    unsigned int last;
    char const* reason;
  } const cases[] = {
      {0, 3, "Cannot read instances 0 to 3 of %s: the map has instances 1 to 12."},
      {0, 0, "Cannot read instances 0 to 0 of %s: the map has instances 1 to 12."},
      {1, 13, "Cannot read instances 1 to 13 of %s: the map has instances 1 to 12."},
      {13, 13, "Cannot read instances 13 to 13 of %s: the map has instances 1 to 12."},
      {6, 4, "Cannot read instances 6 to 4 of %s: the map has instances 1 to 12."},
      {1, 4294967295u, "Cannot read instances 1 to 4294967295 of %s: the map has instances 1 to 12."},
  };
  // Every kind of read goes through the same range check.
  for (char const* name : {"CROSSLINE", "INLINE", "AMPLITUDE.001000"}) {
    for (Case const& c : cases) {
      DataType type = name[0] == 'A' ? hFLOAT32 : hINT32;
      Attribute values(name, "", type, 1, 0.0, 0.0);
      values.resize(1, nullptr, nullptr, nullptr);
      // A preset value that must survive each refused read.
      values.setValue(1, 77.0);
      hString expected;
      expected.printf(c.reason, name);
      expectUtlExcept([&] { map.read(values, c.first, c.last); }, text(expected),
                      "TimesliceToMapdataDecorator::read(range)");
      EXPECT_EQ(attributeValues(values), std::vector<double>{77.0}) << name << " " << c.first << ".." << c.last;
    }
    // first = 1, 7 and 13 with last = first - 1: 1..0 passes because the check only asks first ≤
    // last + 1, and 13..12 because last lies within the map.
    for (unsigned int first : {1u, 7u, 13u}) {
      Attribute values(name, "", name[0] == 'A' ? hFLOAT32 : hINT32, 1, 0.0, 0.0);
      values.resize(1, nullptr, nullptr, nullptr);
      map.read(values, first, first - 1);
      // An empty range still resizes the target to no instances.
      EXPECT_EQ(values.getNInstances(), 0u) << name << " " << first;
    }
  }
}

TEST_F(TimesliceToMapdataDecoratorTest, AmplitudeTimesOutsideTheSlicesAreRefused) {
  TimesliceToMapdataDecorator map(makeStore(example));
  // A time between slices selects the nearer one.
  EXPECT_EQ(readMap(map, "AMPLITUDE.001003", hFLOAT32, 1, 3), (std::vector<double>{400, 500, 600}));
  EXPECT_EQ(readMap(map, "AMPLITUDE.000998.5", hFLOAT32, 1, 3), (std::vector<double>{100, 200, 300}));
  // 1010 and 990 lie 2.5 steps above and below 1000, and 1006 lies half a step past the last
  // slice; a name without a point fails too. Each is refused inside myReadSliceToTraces.
  for (char const* name : {"AMPLITUDE.001010", "AMPLITUDE.000990", "AMPLITUDE", "AMPLITUDE.001006"}) {
    Attribute values(name, "", hFLOAT32, 1, 0.0, 0.0);
    Raised r = raisedBy([&] { map.read(values, 1, 3); });
    EXPECT_TRUE(r.raised) << name;
    EXPECT_EQ(r.method, "TimesliceToMapdataDecorator::myReadSliceToTraces") << name;
    EXPECT_NE(r.reason.find("selects no slice of the store 'slices'"), std::string::npos) << r.reason;
  }
}

// The checks of the attribute refuse targets of the wrong type or shape.
TEST_F(TimesliceToMapdataDecoratorTest, TargetsOfTheWrongTypeAreRefused) {
  TimesliceToMapdataDecorator map(makeStore(example));
  struct Case {
    char const* name;
    DataType type;
    int length;
  } const cases[] = {
      {"CROSSLINE", hFLOAT32, 1},
      {"INLINE", hINT64, 1},
      {"AMPLITUDE.001000", hINT32, 1},
      {"AMPLITUDE.001000", hFLOAT64, 1},
      {"CROSSLINE", hINT32, 3},
      {"AMPLITUDE.001000", hFLOAT32, 2},
  };
  // The range 1..12 is valid, so each refusal comes from the checked setter in fillRange: a wrong
  // data type, or more than one value per instance.
  for (Case const& c : cases) {
    Attribute values(c.name, "", c.type, c.length, 0.0, 0.0);
    EXPECT_TRUE(raisedBy([&] { map.read(values, 1, 12); }).raised) << c.name << " " << c.type << " " << c.length;
  }
}

TEST_F(TimesliceToMapdataDecoratorTest, StoresWithoutTimeSlicesAreRefusedWhenMade) {
  Layout noSlices = example;
  noSlices.sliceTimes.clear();
  hHandle<Store> empty = makeStore(noSlices);
  expectUtlExcept([&] { TimesliceToMapdataDecorator map(empty); },
                  "The store 'slices' has no slice times: it holds no time slice.",
                  "TimesliceToMapdataDecorator::TimesliceToMapdataDecorator");
  // Back to one reference: the decorator's copy of the handle is released when its constructor
  // fails.
  EXPECT_EQ(empty.getMasterReferenceCount(), 1);

  // A store without one of the attributes fails in the store.
  InMemoryStore* bare = new InMemoryStore(hHandle<Project>());
  hHandle<Store> bareStore(bare);
  bare->create(hLCString("bare"), hLCString("seismic"), hLCString("timeslice"), KeyList(), nullptr);
  EXPECT_TRUE(raisedBy([&] { TimesliceToMapdataDecorator map(bareStore); }).raised);
}

// Each amplitude map is named by its rounded slice time; slice times that
// round alike would give one name to two maps.
TEST_F(TimesliceToMapdataDecoratorTest, SliceTimesThatRoundAlikeAreRefusedWhenMade) {
  struct Case {
    std::vector<float> sliceTimes;
    std::string refusal;  // empty: made, with these amplitude names
    std::vector<std::string> amplitudes;
  } const cases[] = {
      {{1000.2f, 1000.4f},
       "The slice times 1000.2 and 1000.4 of the store 'slices' both give the amplitude attribute AMPLITUDE.001000: "
       "slice times must differ after rounding to whole numbers.",
       {}},
      {{1002.0f, 1000.4f, 1001.6f},
       "The slice times 1001.6 and 1002 of the store 'slices' both give the amplitude attribute AMPLITUDE.001002: "
       "slice times must differ after rounding to whole numbers.",
       {}},
      {{-0.4f, 0.4f},
       "The slice times -0.4 and 0.4 of the store 'slices' both give the amplitude attribute AMPLITUDE.000000: "
       "slice times must differ after rounding to whole numbers.",
       {}},
      {{1000.4f, 1000.6f}, "", {"AMPLITUDE.001000", "AMPLITUDE.001001"}},
      {{9.4f, 9.5f}, "", {"AMPLITUDE.000009", "AMPLITUDE.000010"}},
  };
  // The second case sorts to 1000.4, 1001.6, 1002 before rounding, so the clash is between 1001.6
  // and 1002, not the store's first two times. 9.4 and 9.5 round to 9 and 10, which take different
  // padding.
  for (Case const& c : cases) {
    Layout layout = example;
    layout.sliceTimes = c.sliceTimes;
    hHandle<Store> store = makeStore(layout);
    if (!c.refusal.empty()) {
      expectUtlExcept([&] { TimesliceToMapdataDecorator map(store); }, c.refusal,
                      "TimesliceToMapdataDecorator::TimesliceToMapdataDecorator");
      // The failed constructor holds no reference to the store.
      EXPECT_EQ(store.getMasterReferenceCount(), 1);
      continue;
    }
    TimesliceToMapdataDecorator map(store);
    std::vector<std::string> names = namesOf(map.getAttributeList());
    // The first two names are the axes.
    EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.end()), c.amplitudes);
  }
}

TEST_F(TimesliceToMapdataDecoratorTest, TracesWithoutAFixedLengthAreRefusedWhenMade) {
  InMemoryStore* store = new InMemoryStore(hHandle<Project>());
  hHandle<Store> handle(store);
  store->create(hLCString("vary"), hLCString("seismic"), hLCString("timeslice"), KeyList(), nullptr);
  store->addInstances(2);
  timeslicetest::writeInts(*store, "CROSSLINE", {1, 2});
  timeslicetest::writeFloats(*store, "SLICE.TIME", {8, 8});
  // A variable-length TRACE has a length below 1, which the constructor refuses and quotes in its
  // message.
  store->addAttribute(Attribute("TRACE", "", hFLOAT32, Attribute::VARIABLE_LENGTH, 4.0, 0.0));
  expectUtlExcept([&] { TimesliceToMapdataDecorator map(handle); },
                  "The TRACE attribute of the store 'vary' must have a fixed number of samples, not -111333111.",
                  "TimesliceToMapdataDecorator::TimesliceToMapdataDecorator");
}

TEST_F(TimesliceToMapdataDecoratorTest, EmptyHandleIsRefused) {
  // The reason comes from the empty handle itself, not from any check of the decorator.
  EXPECT_EQ(raisedReason([] { TimesliceToMapdataDecorator map{hHandle<Store>()}; }), "Trying to get a NULL pointer");
}

}  // namespace
