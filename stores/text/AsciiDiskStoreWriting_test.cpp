// Creating ASCII files through the store: what the store writes, byte for
// byte, and reading it back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Project.h"
#include "framework/StoreFactory.h"
#include "model/KeyList.h"
#include "model/Property.h"
#include "naming/StoreDescription.h"
#include "stores/text/AsciiDiskStore.h"
#include "stores/text/testing/AsciiTestRelease.h"
#include "utility/testing/MessageLog.h"
#include "utility/testing/TestSupport.h"

namespace {

// An attribute of one value an instance holding the values.
Attribute column(char const* name, DataType type, std::vector<double> const& values) {
  // Sized to the number of values, then filled through 1-based setValue.
  Attribute a(name, "", type, 1, 0.0, 0.0);
  a.resize(static_cast<unsigned int>(values.size()), nullptr, nullptr, nullptr);
  for (unsigned int i = 1; i <= values.size(); ++i) a.setValue(i, values[i - 1]);
  return a;
}

// A variable-length float64 attribute: one list of values an instance.
Attribute lists(char const* name, std::vector<std::vector<double>> const& instances) {
  // The values are concatenated and the lengths kept per instance; copyData splits them back into
  // one list per instance.
  Attribute a(name, "", hFLOAT64, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  std::vector<double> values;
  std::vector<int> lengths;
  for (auto const& v : instances) {
    values.insert(values.end(), v.begin(), v.end());
    lengths.push_back(static_cast<int>(v.size()));
  }
  a.copyData(static_cast<unsigned int>(instances.size()), values.data(), lengths.data());
  return a;
}

class AsciiStoreWritingTest : public ::testing::Test {
 protected:
  AsciiStoreWritingTest() { release.installSpecifications(); }

  // A description of a new file of the working directory.
  StoreDescription described(std::string const& name, std::string const& specification) const {
    // The file lives in the working directory, and the given specification is its format.
    StoreDescription d(hFilename(release.localPath(name).c_str()));
    d.setFormatSpec(hString(specification.c_str()));
    return d;
  }
  std::string contents(std::string const& name) const {
    // Read in binary so that bytes, newlines included, are compared exactly as written.
    std::ifstream in(release.localPath(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // One column of a set: name, type and values (copying an Attribute
  // would keep its description only).
  struct Column {
    char const* name;
    DataType type;
    std::vector<double> values;
  };
  // Writes one set of a created store.
  static void writeSet(AsciiDiskStore& store, std::vector<Column> const& columns, unsigned int n) {
    // The order matters: attributes are added first (a dynamic horizon format builds its list from
    // them), then the count, then full-range writes that write accepts.
    for (Column const& c : columns) store.addAttribute(Attribute(c.name, "", c.type, 1, 0.0, 0.0));
    store.addInstances(n);
    for (Column const& c : columns) store.write(column(c.name, c.type, c.values), 1, n);
  }
  // The grid of the horizon tests, as properties.
  static void horizonProperties(AsciiDiskStore& store) {
    // These values give the grid that kHorizonHeader expects: LINEX 1 2 9, LINEY 10 5 30, STEPX
    // 25/2 = 12.5, STEPY 50/5 = 10 and ORIGIN 1000.5 2000.
    store.addProperty(Property(hUCString("DOMAIN"), hString("time")));
    store.addProperty(Property(hUCString("FIRST_CROSSLINE"), 1));
    store.addProperty(Property(hUCString("CROSSLINE_INCREMENT"), 2));
    store.addProperty(Property(hUCString("NUM_CROSSLINES"), 5));
    store.addProperty(Property(hUCString("FIRST_INLINE"), 10));
    store.addProperty(Property(hUCString("INLINE_INCREMENT"), 5));
    store.addProperty(Property(hUCString("NUM_INLINES"), 5));
    store.addProperty(Property(hUCString("CROSSLINE_INTERVAL"), 25.0f));
    store.addProperty(Property(hUCString("INLINE_INTERVAL"), 50.0f));
    store.addProperty(Property(hUCString("X_SURVEY_ORIGIN"), 1000.5));
    store.addProperty(Property(hUCString("Y_SURVEY_ORIGIN"), 2000.0));
  }
  static std::vector<double> read(AsciiDiskStore& store, char const* name) {
    // Reads every instance of the current set and returns the values flattened into one vector.
    Attribute a = store.getAttribute(hUCString(name));
    store.read(a, 1, store.getNInstances());
    std::vector<double> v;
    a.getValues(v);
    return v;
  }

  AsciiTestRelease release;
  MessageLog log;
};

// The NUMSURFACES line is left out of this header because each test checks its count separately.
std::string const kHorizonHeader =
    "SOLVANE HORIZON V1.0\nLINEX 1 2 9\nLINEY 10 5 30\nSTEPX 12.5\nSTEPY 10\nORIGIN 1000.5 2000 \nDOMAIN TIME\n";
std::string const kHorizonAttributes = "NUMATTR 3\nATTRIBUTE INLINE\nATTRIBUTE XLINE\nATTRIBUTE TIME\n";

TEST_F(AsciiStoreWritingTest, TwoSurfaceHorizonByteForByteAndBack) {
  {
    AsciiDiskStore store((hHandle<Project>()));
    store.create(described("hz.txt", capiPath("SolvaneHorizon2.txf")));
    horizonProperties(store);
    store.addProperty(Property(hUCString("HORIZONNAME"), hString("top")));
    writeSet(store,
             {Column{"INLINE", hINT32, {10, 15, 20}}, Column{"CROSSLINE", hINT32, {1, 3, 5}},
              Column{"TIME", hFLOAT32, {1.5, 2.5, 3.5}}},
             3);
    // Flushes the first set; the name given is not used, and reading back calls the second set
    // horizon_2.
    store.createAttributeSet(hLCString("ignored"), KeyList());
    store.addProperty(Property(hUCString("HORIZONNAME"), hString("base")));
    writeSet(store,
             {Column{"INLINE", hINT32, {25, 30}}, Column{"CROSSLINE", hINT32, {7, 9}},
              Column{"TIME", hFLOAT32, {4.5, 5.5}}},
             2);
    // Properties go to the grid, not to the store's list.
    EXPECT_EQ(store.getNProperties(), 0u);
    store.close();
  }
  // The count 2 was written over the header's 1 with its blanks kept, and each set follows its
  // SURFACE line.
  EXPECT_EQ(contents("hz.txt"), kHorizonHeader + "NUMSURFACES 2         \n" + kHorizonAttributes +
                                    "SURFACE 3 top\n10 1 1.5\n15 3 2.5\n20 5 3.5\nSURFACE 2 base\n25 7 4.5\n30 9 5.5\n");

  AsciiDiskStore store((hHandle<Project>()));
  store.open(described("hz.txt", capiPath("SolvaneHorizon2.txf")));
  ASSERT_TRUE(store.isOpen());
  EXPECT_EQ(store.getAttributeSetList().size(), 2u);
  EXPECT_EQ(testText(store.findProperty(hUCString("HORIZONNAME"))->getString(1)), "top");
  EXPECT_EQ(testText(store.findProperty(hUCString("DOMAIN"))->getString(1)), "TIME");
  EXPECT_EQ(store.findProperty(hUCString("FIRST_INLINE"))->getInt32(1), 10);
  EXPECT_EQ(store.findProperty(hUCString("NUM_CROSSLINES"))->getInt32(1), 5);
  EXPECT_EQ(store.findProperty(hUCString("INLINE_INTERVAL"))->getFloat32(1), 50.0f);
  // Only the sum is checked, so the check holds however reading splits 1000.5 between the two
  // origins.
  EXPECT_EQ(store.findProperty(hUCString("X_SURVEY_ORIGIN"))->getFloat64(1) +
                store.findProperty(hUCString("X_REALWORLD_ORIGIN"))->getFloat64(1),
            1000.5);
  EXPECT_EQ(read(store, "TIME"), (std::vector<double>{1.5, 2.5, 3.5}));
  store.openAttributeSet(hLCString("horizon_2"));
  EXPECT_EQ(testText(store.findProperty(hUCString("HORIZONNAME"))->getString(1)), "base");
  EXPECT_EQ(read(store, "INLINE"), (std::vector<double>{25, 30}));
  EXPECT_EQ(read(store, "CROSSLINE"), (std::vector<double>{7, 9}));
  // take() returns and clears the messages collected, so an empty result means nothing was
  // reported.
  EXPECT_TRUE(log.take().empty());
}

// The count is written in place at close: its digits replace the 1 and the
// blanks after it.
TEST_F(AsciiStoreWritingTest, SurfaceCountPatchedAtClose) {
  struct Case {
    int surfaces;
    char const* line;
  };
  // Each expected line is 23 bytes: "NUMSURFACES ", ten places for digits, and the newline.
  for (Case const& c : {Case{1, "NUMSURFACES 1         \n"}, Case{2, "NUMSURFACES 2         \n"},
                        Case{12, "NUMSURFACES 12        \n"}}) {
    SCOPED_TRACE(c.surfaces);
    AsciiDiskStore store((hHandle<Project>()));
    store.create(described("many.txt", capiPath("SolvaneHorizon2.txf")));
    horizonProperties(store);
    for (int s = 1; s <= c.surfaces; ++s) {
      // Every surface but the first starts a new set, which flushes the one before it.
      if (s > 1) store.createAttributeSet(hLCString(), KeyList());
      store.addProperty(Property(hUCString("HORIZONNAME"), hString(("s" + std::to_string(s)).c_str())));
      writeSet(store, {Column{"INLINE", hINT32, {10.0 + s}}, Column{"CROSSLINE", hINT32, {1}},
                       Column{"TIME", hFLOAT32, {0.5 * s}}},
               1);
    }
    store.close();
    std::string const text = contents("many.txt");
    // The count line comes right after the header.
    EXPECT_EQ(text.substr(kHorizonHeader.size(), 23), c.line);
    AsciiDiskStore back((hHandle<Project>()));
    back.open(described("many.txt", capiPath("SolvaneHorizon2.txf")));
    // Reading back finds every surface, so the count written at close matches the sets written.
    ASSERT_EQ(back.getAttributeSetList().size(), static_cast<std::size_t>(c.surfaces));
    back.openAttributeSet(back.getAttributeSetList().back());
    EXPECT_EQ(testText(back.findProperty(hUCString("HORIZONNAME"))->getString(1)), "s" + std::to_string(c.surfaces));
    EXPECT_EQ(read(back, "TIME"), (std::vector<double>{0.5 * c.surfaces}));
  }
}

// Columns hold fixed point with two decimals or integers; a value too wide
// for its columns is reported and leaves them blank.
TEST_F(AsciiStoreWritingTest, ColumnFileAndBack) {
  // Two fixed ranges, 1-8 as float and 9-14 as integer; no attribute is added, so the format's A
  // and B are used.
  hFilename const specification = release.capi(
      "cols.txf", "<Header Lines=\"1-2\"></Header><SingleLineRecords Columns=\"1-8 9-14\" Formats=\"F32 I32\">A B"
                  "</SingleLineRecords>");
  {
    AsciiDiskStore store((hHandle<Project>()));
    store.create(described("cols.txt", specification.c_str()));
    store.addInstances(3);
    // 1e9 is too wide for eight columns at two decimals.
    store.write(column("A", hFLOAT32, {1.5, -2.25, 1e9}), 1, 3);
    store.write(column("B", hINT32, {7, -3, 1}), 1, 3);
    store.close();
  }
  EXPECT_EQ(log.take(), (std::vector<std::string>{"ERROR:AsciiDiskStore:The value 1000000000 of attribute A at "
                                                  "instance 3 does not fit columns 1-8."}));
  // Lines are 14 bytes wide. In the third, columns 1-8 stay blank and B's 1 sits at the right of
  // 9-14.
  EXPECT_EQ(contents("cols.txt"), "ATTRIBUTE A\nATTRIBUTE B\n    1.50     7\n   -2.25    -3\n             1\n");
  AsciiDiskStore store((hHandle<Project>()));
  store.open(described("cols.txt", specification.c_str()));
  // Blank columns read back as 0.
  EXPECT_EQ(read(store, "A"), (std::vector<double>{1.5, -2.25, 0}));
  EXPECT_EQ(read(store, "B"), (std::vector<double>{7, -3, 1}));
}

// Without columns: each value in the fewest digits that read back to it,
// single blanks; an attribute not written gives 0.
TEST_F(AsciiStoreWritingTest, WordFileAndBack) {
  hFilename const specification =
      release.capi("words.txf", "<Header Lines=\"1-2\"></Header><SingleLineRecords>A B</SingleLineRecords>");
  {
    AsciiDiskStore store((hHandle<Project>()));
    store.create(described("words.txt", specification.c_str()));
    store.addInstances(2);
    // B is never written, so every line ends in 0. 1e-7 is written in its shortest form, "1e-07".
    store.write(column("A", hFLOAT64, {1e-7, 123456.5}), 1, 2);
    store.close();
  }
  EXPECT_EQ(contents("words.txt"), "ATTRIBUTE A\nATTRIBUTE B\n1e-07 0\n123456.5 0\n");
  AsciiDiskStore store((hHandle<Project>()));
  store.open(described("words.txt", specification.c_str()));
  EXPECT_EQ(read(store, "A"), (std::vector<double>{1e-7, 123456.5}));
}

// Values of every size come back from a file without columns as they were
// written: XYZ coordinates, horizon times of 32 bits, 64-bit integers.
TEST_F(AsciiStoreWritingTest, ValuesReadBackExactly) {
  // The values test the edges: -1e-300 and 5e-324 (the smallest positive double), -0.0, 1e15
  // (written with an exponent), and 4503599627370497, which is 2^52 + 1.
  std::vector<double> const x = {612345.25, 0.1, -1e-300, 2.0 / 3, 1e15, 123456789.125};
  std::vector<double> const y = {6123456.75, 1e300, 123456789, 5e-324, -0.0, 4503599627370497};
  {
    AsciiDiskStore store((hHandle<Project>()));
    store.create(described("xyz.txt", capiPath("Quarnel_XYZ.txf")));
    store.addInstances(static_cast<unsigned int>(x.size()));
    store.write(column("X", hFLOAT64, x), 1, static_cast<unsigned int>(x.size()));
    store.write(column("Y", hFLOAT64, y), 1, static_cast<unsigned int>(y.size()));
    store.close();
  }
  // Z, which is not written, appears as 0 after X and Y.
  EXPECT_NE(contents("xyz.txt").find("\n612345.25 6123456.75 0\n"), std::string::npos) << contents("xyz.txt");
  AsciiDiskStore xyz((hHandle<Project>()));
  xyz.open(described("xyz.txt", capiPath("Quarnel_XYZ.txf")));
  EXPECT_EQ(read(xyz, "X"), x);
  EXPECT_EQ(read(xyz, "Y"), y);

  // The largest finite float and the smallest positive one both read back to the same floats.
  std::vector<float> const times = {1234.5677f, 0.1f, 3.4028235e38f, 1e-45f};
  {
    AsciiDiskStore store((hHandle<Project>()));
    store.create(described("times.txt", capiPath("SolvaneHorizon2.txf")));
    horizonProperties(store);
    std::vector<double> wide(times.begin(), times.end());
    writeSet(store, {Column{"INLINE", hINT32, {10, 15, 20, 25}}, Column{"CROSSLINE", hINT32, {1, 3, 5, 7}},
                     Column{"TIME", hFLOAT32, wide}},
             4);
    store.close();
  }
  // Times are written in float precision, so 0.1f appears as "0.1".
  EXPECT_NE(contents("times.txt").find("\n10 1 1234.5677\n15 3 0.1\n"), std::string::npos) << contents("times.txt");
  AsciiDiskStore horizon((hHandle<Project>()));
  horizon.open(described("times.txt", capiPath("SolvaneHorizon2.txf")));
  std::vector<float> back;
  for (double t : read(horizon, "TIME")) back.push_back(static_cast<float>(t));
  EXPECT_EQ(back, times);

  hFilename const depths = release.capi("depths.txf", "<Header Lines=\"1-1\"></Header><SingleLineRecords>DEPTH"
                                                      "</SingleLineRecords>");
  // 2^53 + 1 has no exact double, and the int64 minimum needs all nineteen digits.
  std::vector<long long> const deep = {9007199254740993LL, -9223372036854775807LL - 1, 1000000};
  {
    AsciiDiskStore store((hHandle<Project>()));
    store.create(described("depths.txt", depths.c_str()));
    Attribute d("DEPTH", "", hINT64, 1, 0.0, 0.0);
    d.resize(3, nullptr, nullptr, nullptr);
    for (unsigned int i = 1; i <= 3; ++i) d.setInt64(i, deep[i - 1]);
    store.addInstances(3);
    store.write(d, 1, 3);
    store.close();
  }
  EXPECT_EQ(contents("depths.txt"), "ATTRIBUTE DEPTH\n9007199254740993\n-9223372036854775808\n1000000\n");
  AsciiDiskStore store((hHandle<Project>()));
  store.open(described("depths.txt", depths.c_str()));
  Attribute d = store.getAttribute(hUCString("DEPTH"));
  store.read(d, 1, 3);
  ASSERT_EQ(d.getDataType(), hINT64);
  // The values are compared as int64, so a trip through double would show.
  EXPECT_EQ(std::vector<long long>(d.getInt64Pointer(1), d.getInt64Pointer(1) + 3), deep);
  EXPECT_TRUE(log.take().empty());
}

// What the store writes for no instances, the header alone, reads back as a
// file of no records.
TEST_F(AsciiStoreWritingTest, AFileOfItsHeaderAloneHoldsNoRecords) {
  for (char const* format : {"Quarnel_XYZ.txf", "SolvaneMapData.txf"}) {
    SCOPED_TRACE(format);
    {
      AsciiDiskStore store((hHandle<Project>()));
      store.create(described("empty.txt", capiPath(format)));
      store.addInstances(0);
      // A range of 1..0 equals the count 0, so write accepts it and the file holds the header
      // alone.
      store.write(column("X", hFLOAT64, {}), 1, 0);
      store.close();
    }
    std::string const text = contents("empty.txt");
    // The file ends with the last attribute description and has no record lines.
    EXPECT_EQ(text.substr(text.size() - 12), "ATTRIBUTE Z\n");
    AsciiDiskStore store((hHandle<Project>()));
    EXPECT_EQ(failure([&] { store.open(described("empty.txt", capiPath(format))); }), "<nothing raised>");
    EXPECT_EQ(store.getNInstances(), 0u);
    EXPECT_TRUE(store.hasAttribute(hUCString("Z")));
  }
  EXPECT_TRUE(log.take().empty());
}

// Variable-length records: one line of values per group, each in the fewest
// digits that read back to it, and an empty line after each instance; the
// header ends in an empty line.
TEST_F(AsciiStoreWritingTest, VariableLengthFileAndBack) {
  hFilename const specification =
      release.capi("lists.txf", "<Header Lines=\"1-2\"></Header><MultiLineRecords>X Y ...</MultiLineRecords>");
  {
    AsciiDiskStore store((hHandle<Project>()));
    store.create(described("lists.txt", specification.c_str()));
    store.addInstances(2);
    store.write(lists("X", {{1, 0.1}, {5}}), 1, 2);
    store.write(lists("Y", {{2, 4}, {1.0 / 3}}), 1, 2);
    store.close();
  }
  // The header ends with an empty line. Each instance has one line per list position and then an
  // empty line, and 1/3 appears in its shortest form, "0.3333333333333333".
  EXPECT_EQ(contents("lists.txt"), "ATTRIBUTE X\nATTRIBUTE Y\n\n1 2\n0.1 4\n\n5 0.3333333333333333\n\n");
  AsciiDiskStore store((hHandle<Project>()));
  store.open(described("lists.txt", specification.c_str()));
  ASSERT_EQ(store.getNInstances(), 2u);
  Attribute x = store.getAttribute(hUCString("X"));
  store.read(x, 1, 2);
  // The lengths 2 and 1 survive the round trip.
  EXPECT_EQ(x.getLength(1), 2);
  EXPECT_EQ(x.getLength(2), 1);
  EXPECT_EQ(read(store, "Y"), (std::vector<double>{2, 4, 1.0 / 3}));
}

TEST_F(AsciiStoreWritingTest, WhatCreatedStoresRefuseOrIgnore) {
  hFilename const specification =
      release.capi("words.txf", "<Header Lines=\"1-2\"></Header><SingleLineRecords>A B</SingleLineRecords>");
  AsciiDiskStore store((hHandle<Project>()));
  store.create(described("w.txt", specification.c_str()));
  store.addInstances(5);
  store.addInstances(3);
  // The second addInstances replaced the first.
  EXPECT_EQ(store.getNInstances(), 3u);
  // Refused because this format is not dynamic.
  store.addAttribute(column("Q", hFLOAT64, {}));
  store.write(column("A", hFLOAT64, {1, 2}), 1, 2);
  // Refused because the range must start at 1.
  store.write(column("A", hFLOAT64, {1, 2, 3}), 0, 3);
  store.write(column("Q", hFLOAT64, {1, 2, 3}), 1, 3);
  EXPECT_EQ(log.take(),
            (std::vector<std::string>{
                "ERROR:AsciiDiskStore::addAttribute:Attribute Q is not defined in the file format.",
                "ERROR:AsciiDiskStore::write:At this time, this file format only supports writing of the entire "
                "attribute, first to last.",
                "ERROR:AsciiDiskStore::write:At this time, this file format only supports writing of the entire "
                "attribute, first to last.",
                "ERROR:AsciiDiskStore::write:Attribute Q is not in the store."}));
  // Only the format's A and B; Q was never added.
  EXPECT_EQ(store.getNAttributes(), 2u);
  // Not a horizon format: properties change nothing.
  store.addProperty(Property(hUCString("DOMAIN"), hString("time")));
  EXPECT_EQ(store.getNProperties(), 0u);
  // A format that is not dynamic falls back to the base class, which fails.
  EXPECT_EQ(failure([&] { store.createAttributeSet(hLCString("b"), KeyList()); }),
            "DiskStore::createAttributeSet: Function not implemented in derived class -- needs code.");
  Attribute a = store.getAttribute(hUCString("A"));
  // A store that is being written refuses to read.
  EXPECT_EQ(failure([&] { store.read(a, 1, 3); }),
            "AsciiDiskStore::read: The file '" + release.localPath("w.txt") + "' is being written; it cannot be read.");
  store.close();
  // Nothing was stored, so nothing but the header is written.
  EXPECT_EQ(contents("w.txt"), "");
  // After close the store no longer counts as created, so it refuses to write.
  EXPECT_EQ(failure([&] { store.write(a, 1, 3); }),
            "AsciiDiskStore::write: The file '" + release.localPath("w.txt") +
                "' has not been created by this store; it cannot be written.");
}

TEST_F(AsciiStoreWritingTest, UnitsAndOrderingCompareExactly) {
  struct Case {
    char const* units;
    CMPBasicGrid::UnitType expected;
  };
  // Units are compared exactly: "feet" gives meters. The property name "units" still matches.
  for (Case const& c : {Case{"FEET", CMPBasicGrid::FEET}, Case{"feet", CMPBasicGrid::METERS},
                        Case{"METERS", CMPBasicGrid::METERS}}) {
    AsciiDiskStore store((hHandle<Project>()));
    store.create(described("u.txt", capiPath("SolvaneHorizon2.txf")));
    store.addProperty(Property(hUCString("units"), hString(c.units)));
    // Only "ALONG_INLINES" exactly selects inline ordering.
    store.addProperty(Property(hUCString("CMP_ORDERING"), hString("along_inlines")));
    EXPECT_EQ(store.getFormat()->getCMPBasicGrid().getUnits(), c.expected) << c.units;
    EXPECT_EQ(store.getFormat()->getCMPBasicGrid().getOrdering(), CMPBasicGrid::ALONG_CROSSLINES);
    store.close();
  }
}

TEST_F(AsciiStoreWritingTest, CreatingThroughTheFactory) {
  StoreDescription d = described("made.txt", capiPath("Quarnel_XYZ.txf"));
  // Selects the ASCII store through the factory.
  d.setFileFormat("ascii");
  hHandle<Store> store = StoreFactory::createStore(d, hLCString(), KeyList(), nullptr);
  ASSERT_NE(dynamic_cast<AsciiDiskStore*>(store.get()), nullptr);
  store->addInstances(1);
  store->write(column("X", hFLOAT64, {1}), 1, 1);
  store->write(column("Z", hFLOAT64, {3}), 1, 1);
  store->close();
  // The format's identifier line comes first, and Y, which is not written, gives 0.
  EXPECT_EQ(contents("made.txt"), "Quarnel XYZ data file\nATTRIBUTE X\nATTRIBUTE Y\nATTRIBUTE Z\n1 0 3\n");
  hHandle<Store> back = StoreFactory::openStore(StoreDescription(hFilename(release.localPath("made.txt").c_str())),
                                                hLCString(), nullptr);
  Attribute z = back->getAttribute(hUCString("Z"));
  back->read(z, 1, 1);
  EXPECT_EQ(z.getFloat64(1), 3.0);
}

}  // namespace

namespace {

// A write that fails (a full device) stops with the file services' report
// instead of leaving a short file behind.
TEST_F(AsciiStoreWritingTest, AFailedWriteIsReported) {
  // The test only runs where a device exists on which every write fails.
  if (!std::ifstream("/dev/full")) GTEST_SKIP() << "no /dev/full";
  hFilename const specification =
      release.capi("words.txf", "<Header Lines=\"1-2\"></Header><SingleLineRecords>A B</SingleLineRecords>");
  AsciiDiskStore store((hHandle<Project>()));
  StoreDescription d(hFilename("/dev/full"));
  d.setFormatSpec(hString(specification.c_str()));
  std::string const created = failure([&] { store.create(d); });
  // The test is skipped when even creating the file fails there.
  if (created != "<nothing raised>") GTEST_SKIP() << created;
  store.addInstances(1);
  store.write(column("A", hFLOAT64, {1}), 1, 1);
  // The data is written at close; the failing write ends through the file's terminate report.
  EXPECT_EQ(failure([&] { store.close(); }).substr(0, 16), "iFile::terminate");
}

}  // namespace
