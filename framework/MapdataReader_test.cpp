/*
 * Tests MapdataReader against in-memory stores from makeStore, whose values follow a fixed rule so
 * that expected points can be written out, and against time-slice stores from the test support.
 * NamePasses and PropertiesOverrideThePasses check how roles are chosen, and
 * BadPropertiesFailInTheStoreOrTheProperty checks failures raised from the constructor. The
 * remaining cases cover point and attribute reads, empty and invalid stores, and decorator
 * ownership, measured through the store's master reference count. Each case gets fresh naming
 * tables from the fixture.
 */
#include "framework/MapdataReader.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "framework/InMemoryStore.h"
#include "framework/Project.h"
#include "framework/testing/TimesliceTestStore.h"
#include "model/Property.h"
#include "naming/testing/NamingTables.h"
#include "utility/testing/TestSupport.h"

namespace {

// Turns a store string into std::string so EXPECT_EQ can compare and print it.
std::string text(hString const& s) { return testText(s); }

// One attribute of a test store: its name, type and number of values per instance.
struct Column {
  char const* name;
  DataType type;
  int length;
};

// An in-memory store of the class with the columns, n instances; instance i
// of a column holds 10 * (position of the column) + i, in each value of a
// (Float32) vector, and "v" in a text column.
hHandle<Store> makeStore(char const* className, char const* subClass, std::vector<Column> const& columns,
                         unsigned int n = 3) {
  // The raw pointer is kept alongside the handle that owns the store, for the set-up calls below.
  InMemoryStore* store = new InMemoryStore(hHandle<Project>());
  hHandle<Store> handle(store);
  store->create(hLCString("points"), hLCString(className), hLCString(subClass), KeyList(), nullptr);
  store->addInstances(n);
  int position = 0;
  for (Column const& c : columns) {
    // Positions count from 1, so with n = 3 the first column holds 11, 12, 13 and the second 21,
    // 22, 23.
    ++position;
    Attribute a(c.name, "", c.type, c.length, 0.0, 0.0);
    store->addAttribute(a);
    // With no instances nothing is written, and the attribute exists only as a description.
    if (n == 0) continue;
    // The description, already added to the store, is resized to n instances so it can hold values
    // before the write.
    a.resize(n, nullptr, nullptr, nullptr);
    for (unsigned int i = 1; i <= n; ++i) {
      double v = 10.0 * position + i;
      if (c.type == hSTRING)
        a.setString(i, hString("v"));
      else if (c.length == 1)
        a.setValue(i, v);
      else  // vectors are Float32 here
        for (int j = 0; j < c.length; ++j) a.getFloat32Pointer(i)[j] = static_cast<float>(v);
    }
    store->write(a, 1, n);
  }
  return handle;
}

// Collects the four role names in the order x, y, value, locator.
std::vector<std::string> namesOf(MapdataReader const& reader) {
  hString x, y, value, locator;
  reader.getNames(x, y, value, locator);
  return {text(x), text(y), text(value), text(locator)};
}

std::vector<std::string> texts(std::vector<hUCString> const& names) {
  std::vector<std::string> v;
  for (hUCString const& n : names) v.push_back(text(n));
  return v;
}

// A text property with one element per string, numbered from 1 in the order given.
Property textProperty(char const* name, std::vector<char const*> const& elements) {
  std::vector<hString> values(elements.begin(), elements.end());
  return Property(hUCString(name), static_cast<unsigned int>(values.size()), values.data());
}

class MapdataReaderTest : public QuietTest {
  // First made and last gone: the naming tables are fresh for the case.
  NamingTablesScope myNamingTables;
};

// Stores not of class "seismic": the name passes, their order and the
// locator default, and the type checks. Blank names when not map data.
TEST_F(MapdataReaderTest, NamePasses) {
  // The four blank names that an invalid reader reports.
  std::vector<std::string> const none{"", "", "", ""};
  struct Case {
    char const* title;
    std::vector<Column> columns;
    std::vector<std::string> names;
  } const cases[] = {
      {"pass 1", {{"XVAL", hFLOAT32, 1}, {"YVAL", hFLOAT32, 1}, {"ATVAL", hFLOAT32, 1}},
       {"XVAL", "YVAL", "ATVAL", "ATVAL"}},
      {"pass 1 locator",
       {{"XVAL", hFLOAT32, 1}, {"YVAL", hFLOAT32, 1}, {"ATVAL", hFLOAT32, 1}, {"LOCATOR", hINT32, 1}},
       {"XVAL", "YVAL", "ATVAL", "LOCATOR"}},
      {"pass 1 static and value",
       {{"VALUE", hINT64, 1}, {"STATIC", hFLOAT64, 1}, {"XVAL", hINT32, 1}, {"YVAL", hINT64, 1}},
       {"XVAL", "YVAL", "STATIC", "VALUE"}},
      {"text value", {{"XVAL", hFLOAT32, 1}, {"YVAL", hFLOAT32, 1}, {"ATVAL", hSTRING, 1}}, none},
      {"Int16 x", {{"XVAL", hINT16, 1}, {"YVAL", hFLOAT32, 1}, {"ATVAL", hFLOAT32, 1}}, none},
      {"text locator",
       {{"XVAL", hFLOAT32, 1}, {"YVAL", hFLOAT32, 1}, {"ATVAL", hFLOAT32, 1}, {"LOCATOR", hSTRING, 1}}, none},
      {"pass 2 replaces pass 1",
       {{"XVAL", hFLOAT32, 1}, {"YVAL", hFLOAT32, 1}, {"X", hFLOAT64, 1}, {"Y", hFLOAT64, 1}, {"Z", hINT32, 1}},
       {"X", "Y", "Z", "Z"}},
      {"pass 3, later value wins",
       {{"XCOORD", hFLOAT64, 1}, {"TIME", hFLOAT32, 1}, {"YCOORD", hFLOAT64, 1}, {"DEPTH", hFLOAT32, 1}},
       {"XCOORD", "YCOORD", "DEPTH", "DEPTH"}},
      {"pass 3, TIME after DEPTH",
       {{"DEPTH", hFLOAT32, 1}, {"XCOORD", hFLOAT64, 1}, {"YCOORD", hFLOAT64, 1}, {"TIME", hFLOAT32, 1}},
       {"XCOORD", "YCOORD", "TIME", "TIME"}},
      {"pass 3 replaces pass 1's value",
       {{"ATVAL", hFLOAT32, 1}, {"TIME", hFLOAT32, 1}, {"XCOORD", hFLOAT64, 1}, {"YCOORD", hFLOAT64, 1}},
       {"XCOORD", "YCOORD", "TIME", "TIME"}},
      {"pass 4", {{"XLINE", hINT32, 1}, {"INLINE", hINT32, 1}, {"CMP.FOLD", hINT32, 1}},
       {"XLINE", "INLINE", "CMP.FOLD", "CMP.FOLD"}},
      {"pass 4 crossline", {{"INLINE", hINT32, 1}, {"CROSSLINE", hINT32, 1}, {"DEPTH", hFLOAT32, 1}},
       {"CROSSLINE", "INLINE", "DEPTH", "DEPTH"}},
      {"pass 5", {{"CMP.X", hFLOAT64, 1}, {"CMP.Y", hFLOAT64, 1}, {"CMP.FOLD", hINT32, 1}},
       {"CMP.X", "CMP.Y", "CMP.FOLD", "CMP.FOLD"}},
      {"pass 5 last match",
       {{"CMP.RW.Y", hFLOAT64, 1}, {"CMP.X", hFLOAT64, 1}, {"CMP.Y", hFLOAT64, 1}, {"CMP.RW.X", hFLOAT64, 1},
        {"ATVAL", hFLOAT32, 1}},
       {"CMP.RW.X", "CMP.Y", "ATVAL", "ATVAL"}},
      {"pass 5 keeps a found x", {{"XVAL", hFLOAT32, 1}, {"CMP.Y", hFLOAT32, 1}, {"ATVAL", hFLOAT32, 1}},
       {"XVAL", "CMP.Y", "ATVAL", "ATVAL"}},
      {"no value, no pass 5", {{"CMP.X", hFLOAT64, 1}, {"CMP.Y", hFLOAT64, 1}}, none},
      {"no y", {{"XVAL", hFLOAT32, 1}, {"ATVAL", hFLOAT32, 1}}, none},
      {"nothing", {{"CDP", hINT32, 1}}, none},
  };
  // Class 'mapdata' with subclass 'scattered' means no decorator, and every pass may run. In 'pass
  // 5 last match', CMP.Y comes after CMP.RW.Y, so y is CMP.Y, and CMP.RW.X comes after CMP.X, so x
  // is CMP.RW.X.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.title);
    MapdataReader reader(makeStore("mapdata", "scattered", c.columns));
    EXPECT_EQ(namesOf(reader), c.names);
    // Validity matches exactly the cases with non-blank names, since an invalid reader keeps all
    // four blank.
    EXPECT_EQ(reader.isValid(), c.names != none);
  }
}

// TRACE has five values per instance and is left out. NAME is text yet still listed, and X is
// listed by pass 1 by its length alone. No value role is found, so the reader is invalid.
TEST_F(MapdataReaderTest, OneValueNamesOfTheFirstPass) {
  MapdataReader reader(makeStore(
      "mapdata", "scattered",
      {{"XVAL", hFLOAT32, 1}, {"TRACE", hFLOAT32, 5}, {"YVAL", hFLOAT32, 1}, {"NAME", hSTRING, 1}, {"X", hINT32, 1}}));
  EXPECT_EQ(texts(reader.getNames()), (std::vector<std::string>{"XVAL", "YVAL", "NAME", "X"}));
  EXPECT_FALSE(reader.isValid());
}

// The store properties name the roles over the passes, for every class.
TEST_F(MapdataReaderTest, PropertiesOverrideThePasses) {
  // Seven numeric one-value columns, so for a non-seismic store the passes alone find XVAL, YVAL
  // and ATVAL.
  std::vector<Column> const columns{{"XVAL", hFLOAT32, 1}, {"YVAL", hFLOAT32, 1}, {"ATVAL", hFLOAT32, 1},
                                    {"CDP_X", hFLOAT64, 1}, {"CDP_Y", hFLOAT64, 1}, {"AMP", hFLOAT32, 1},
                                    {"CDP", hINT32, 1}};
  struct Case {
    char const* title;
    char const* className;
    std::vector<std::vector<char const*>> plot;  // empty: none; else its elements
    std::vector<char const*> locator;            // empty: no LOCATOR_ATTRIBUTE
    std::vector<std::string> names;
  } const cases[] = {
      {"map, plot", "mapdata", {{"cdp_x", "CDP_Y", "AMP"}}, {}, {"CDP_X", "CDP_Y", "AMP", "AMP"}},
      {"map, plot and locator", "mapdata", {{"CDP_X", "CDP_Y", "AMP"}}, {"CDP"}, {"CDP_X", "CDP_Y", "AMP", "CDP"}},
      {"map, locator only", "mapdata", {}, {"CDP"}, {"XVAL", "YVAL", "ATVAL", "CDP"}},
      {"map, blank plot element", "mapdata", {{"CDP_X", " ", "AMP"}}, {}, {"", "", "", ""}},
      {"seismic", "seismic", {}, {}, {"", "", "", ""}},
      {"seismic, plot", "seismic", {{"CDP_X", "CDP_Y", "AMP"}}, {}, {"CDP_X", "CDP_Y", "AMP", "AMP"}},
      {"seismic, plot and locator", "seismic", {{"CDP_X", "CDP_Y", "AMP", "XVAL"}}, {"CDP", "AMP"},
       {"CDP_X", "CDP_Y", "AMP", "CDP"}},
  };
  // Subclass '3d' keeps seismic stores unwrapped, so class alone decides whether the passes run.
  // In 'seismic, plot and locator' the fourth plot element and the second locator element are
  // ignored, because only elements 1 to 3 and element 1 are read.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.title);
    hHandle<Store> store = makeStore(c.className, "3d", columns);
    if (!c.plot.empty()) store->addProperty(textProperty("XYZ_PLOT_ATTRIBUTES", c.plot.front()));
    if (!c.locator.empty()) store->addProperty(textProperty("LOCATOR_ATTRIBUTE", c.locator));
    MapdataReader reader(store);
    EXPECT_EQ(namesOf(reader), c.names);
    // Seismic stores skip the passes, and with them the one-value names.
    EXPECT_EQ(reader.getNames().size(), std::string(c.className) == "seismic" ? 0u : columns.size());
  }
}

// Each property names a role the store cannot supply, and the failure is raised from inside the
// constructor.
TEST_F(MapdataReaderTest, BadPropertiesFailInTheStoreOrTheProperty) {
  struct Case {
    char const* title;
    Property property;
    char const* reasonStart;
  } const cases[] = {
      {"missing attribute", textProperty("XYZ_PLOT_ATTRIBUTES", {"XVAL", "NOSUCH", "ATVAL"}), "Attribute NOSUCH"},
      {"short plot", textProperty("XYZ_PLOT_ATTRIBUTES", {"XVAL", "YVAL"}), "Requesting element 3"},
      {"missing locator", textProperty("LOCATOR_ATTRIBUTE", {"GONE"}), "Attribute GONE"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.title);
    hHandle<Store> store =
        makeStore("mapdata", "scattered", {{"XVAL", hFLOAT32, 1}, {"YVAL", hFLOAT32, 1}, {"ATVAL", hFLOAT32, 1}});
    store->addProperty(c.property);
    // The reader is built inside raisedBy, which records whether it raised and with what reason.
    Raised r = raisedBy([&] { MapdataReader reader(store); });
    EXPECT_TRUE(r.raised);
    // rfind at position 0 returns 0 only when the reason starts with reasonStart.
    EXPECT_EQ(r.reason.rfind(c.reasonStart, 0), 0u) << r.reason;
    // A failed construction leaves no extra reference to the store.
    EXPECT_EQ(store.getMasterReferenceCount(), 1);
  }
}

TEST_F(MapdataReaderTest, PointsConvertedFromEachNumericType) {
  struct Case {
    DataType x;
    DataType y;
    DataType value;
  } const cases[] = {
      {hINT32, hINT64, hFLOAT32},
      {hFLOAT32, hFLOAT64, hFLOAT64},
      {hFLOAT64, hFLOAT32, hINT32},
      {hINT64, hINT32, hINT64},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.value));
    // CDP takes position 1, so XVAL holds 21 to 23, YVAL 31 to 33 and ATVAL 41 to 43.
    MapdataReader reader(makeStore("mapdata", "scattered",
                                   {{"CDP", hINT32, 1}, {"XVAL", c.x, 1}, {"YVAL", c.y, 1}, {"ATVAL", c.value, 1}}));
    ASSERT_TRUE(reader.isValid());
    // The output vectors start with other sizes and contents, to show that getData replaces them
    // with exactly three elements.
    std::vector<double> x{9.0};
    std::vector<double> y;
    std::vector<float> values(7, 5.0f);
    reader.getData(x, y, values);
    EXPECT_EQ(x, (std::vector<double>{21, 22, 23}));
    EXPECT_EQ(y, (std::vector<double>{31, 32, 33}));
    EXPECT_EQ(values, (std::vector<float>{41, 42, 43}));
  }
}

// Builds the store by hand so that each value can be set in its own type.
TEST_F(MapdataReaderTest, Float64ValuesAreNarrowedAndFloat32CoordinatesWidened) {
  InMemoryStore* store = new InMemoryStore(hHandle<Project>());
  hHandle<Store> handle(store);
  store->create(hLCString("points"), hLCString("mapdata"), hLCString("scattered"), KeyList(), nullptr);
  store->addInstances(1);
  Attribute x("XVAL", "", hFLOAT32, 1, 0.0, 0.0);
  Attribute y("YVAL", "", hFLOAT64, 1, 0.0, 0.0);
  Attribute v("ATVAL", "", hFLOAT64, 1, 0.0, 0.0);
  for (Attribute* a : {&x, &y, &v}) {
    store->addAttribute(*a);
    // Resized after being added, so the store keeps the description while the local copy holds the
    // one value to write.
    a->resize(1, nullptr, nullptr, nullptr);
  }
  x.setFloat32(1, 0.1f);
  y.setFloat64(1, 0.1);
  v.setFloat64(1, 0.1);
  for (Attribute* a : {&x, &y, &v}) store->write(*a, 1, 1);
  MapdataReader reader(handle);
  std::vector<double> xs, ys;
  std::vector<float> vs;
  reader.getData(xs, ys, vs);
  // The Float32 x is widened as stored, so it equals 0.1f as a double, not 0.1.
  EXPECT_EQ(xs, std::vector<double>{static_cast<double>(0.1f)});
  EXPECT_EQ(ys, std::vector<double>{0.1});
  // The Float64 value narrows to the nearest float.
  EXPECT_EQ(vs, std::vector<float>{0.1f});
}

TEST_F(MapdataReaderTest, InvalidReaderLeavesThePointsAlone) {
  // Only XVAL is present, with no y and no value, so the reader is invalid.
  MapdataReader reader(makeStore("mapdata", "scattered", {{"XVAL", hFLOAT32, 1}}));
  ASSERT_FALSE(reader.isValid());
  std::vector<double> x{1.0, 2.0};
  std::vector<double> y{3.0};
  std::vector<float> values{4.0f};
  // Sizes and contents stay as set up, since an invalid reader returns at once.
  reader.getData(x, y, values);
  EXPECT_EQ(x, (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(y, std::vector<double>{3.0});
  EXPECT_EQ(values, std::vector<float>{4.0f});
}

TEST_F(MapdataReaderTest, EmptyStoreGivesNoPoints) {
  // With zero instances the roles and types are still found, so the reader is valid.
  MapdataReader reader(
      makeStore("mapdata", "scattered", {{"XVAL", hFLOAT32, 1}, {"YVAL", hFLOAT32, 1}, {"ATVAL", hFLOAT32, 1}}, 0));
  ASSERT_TRUE(reader.isValid());
  std::vector<double> x{1.0};
  std::vector<double> y{1.0};
  std::vector<float> values{1.0f};
  // Each vector is reassigned to zero elements.
  reader.getData(x, y, values);
  EXPECT_TRUE(x.empty() && y.empty() && values.empty());
  std::list<Attribute> data;
  // The attribute is still returned, as a description with no instances.
  reader.getData(std::vector<hUCString>{"XVAL"}, data);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data.front().getNInstances(), 0u);
}

TEST_F(MapdataReaderTest, NamedAttributesWithTheirValues) {
  // There is no YVAL and no value, so this reader is invalid, yet the name-based getData still
  // reads.
  MapdataReader reader(makeStore("mapdata", "scattered",
                                 {{"XVAL", hFLOAT32, 1}, {"TRACE", hFLOAT32, 2}, {"NAME", hSTRING, 1}}));
  std::list<Attribute> data;
  // This stale entry must disappear, since getData empties the list first.
  data.emplace_back("OLD", "", hINT32, 1, 0.0, 0.0);
  // NOSUCH is skipped, the lower-case 'xval' still finds XVAL, and the results follow the order
  // asked.
  reader.getData(std::vector<hUCString>{"NAME", "NOSUCH", "xval", "TRACE"}, data);
  ASSERT_EQ(data.size(), 3u);
  auto a = data.begin();
  EXPECT_EQ(text(a->getName()), "NAME");
  EXPECT_EQ(a->getNInstances(), 3u);
  // NAME sits at position 3 but is text, so each instance holds "v".
  EXPECT_EQ(text(a->getString(3)), "v");
  ++a;
  EXPECT_EQ(text(a->getName()), "XVAL");
  std::vector<double> v;
  a->getValues(v);
  EXPECT_EQ(v, (std::vector<double>{11, 12, 13}));
  ++a;
  EXPECT_EQ(text(a->getName()), "TRACE");
  a->getValues(v);
  // TRACE, at position 2 with two values per instance, repeats each of 21, 22 and 23.
  EXPECT_EQ(v, (std::vector<double>{21, 21, 22, 22, 23, 23}));
}

// A seismic time slice is read through its map-data decorator, which the
// reader owns.
TEST_F(MapdataReaderTest, TimeSliceIsReadAsMapData) {
  // The decorator needs the time-slice definitions that the test support writes.
  TestSystemFiles files;
  timeslicetest::writeDefinitions(files);
  timeslicetest::Layout layout;
  layout.lines = {10, 20, 30};
  layout.sliceTimes = {1000.0f, 1004.0f};
  hHandle<Store> store = timeslicetest::makeStore(layout);
  {
    MapdataReader reader(store);
    // The decorator holds a second reference to the store while the reader lives.
    EXPECT_EQ(store.getMasterReferenceCount(), 2);
    ASSERT_TRUE(reader.isValid());
    // No pass matches an AMPLITUDE name, so the value role here can only come from the decorator's
    // XYZ_PLOT_ATTRIBUTES property.
    EXPECT_EQ(namesOf(reader),
              (std::vector<std::string>{"CROSSLINE", "INLINE", "AMPLITUDE.001000", "AMPLITUDE.001000"}));
    // The passes ran over the decorator's attributes.
    EXPECT_EQ(texts(reader.getNames()),
              (std::vector<std::string>{"CROSSLINE", "INLINE", "AMPLITUDE.001000", "AMPLITUDE.001004"}));

    std::vector<double> x;
    std::vector<double> y;
    std::vector<float> values;
    reader.getData(x, y, values);
    EXPECT_EQ(x, (std::vector<double>{10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30}));
    EXPECT_EQ(y, (std::vector<double>{100, 100, 100, 102, 102, 102, 104, 104, 104, 106, 106, 106}));
    // The values come from the first slice only; the second slice's own values are checked below.
    EXPECT_EQ(values, (std::vector<float>{100, 200, 300, 101, 201, 301, 102, 202, 302, 103, 203, 303}));

    std::list<Attribute> data;
    // TRACE is not an attribute of the decorator and is skipped, leaving two entries.
    reader.getData(std::vector<hUCString>{"AMPLITUDE.001004", "TRACE", "INLINE"}, data);
    ASSERT_EQ(data.size(), 2u);
    std::vector<double> v;
    data.front().getValues(v);
    EXPECT_EQ(v, (std::vector<double>{400, 500, 600, 401, 501, 601, 402, 502, 602, 403, 503, 603}));
    EXPECT_EQ(text(data.back().getName()), "INLINE");
    EXPECT_EQ(data.back().getNInstances(), 12u);
  }
  // Leaving the scope deletes the reader and its decorator, which releases the extra reference.
  EXPECT_EQ(store.getMasterReferenceCount(), 1);
}

// A time-slice store the decorator refuses leaves the reader unmade.
TEST_F(MapdataReaderTest, RefusedTimeSliceFailsTheReader) {
  // A layout with no slice times, which the decorator refuses.
  TestSystemFiles files;
  timeslicetest::writeDefinitions(files);
  timeslicetest::Layout layout;
  layout.lines = {10};
  hHandle<Store> store = timeslicetest::makeStore(layout);
  // The decorator's exception passes through the reader's constructor.
  expectUtlExcept([&] { MapdataReader reader(store); }, "The store 'slices' has no slice times: it holds no time slice.",
                  "TimesliceToMapdataDecorator::TimesliceToMapdataDecorator");
  // No reference to the store outlives the failed construction.
  EXPECT_EQ(store.getMasterReferenceCount(), 1);
}

}  // namespace
