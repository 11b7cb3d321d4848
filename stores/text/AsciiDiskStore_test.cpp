/*
 * Tests AsciiDiskStore on text files, each opened under a format specification that the test
 * release installs and writes into the working directory. The tests check the class, the attribute
 * sets, the grid and shape properties, ranged reads, refusal messages and identification through
 * the store factory. The fixture constructor installs the specifications before any store opens.
 * opened() then writes the file and opens the fixture's single store on it, and the helpers read
 * from whatever set is current. failure() returns the text of the raised exception, or "<nothing
 * raised>" when the call returns normally.
 */
#include "stores/text/AsciiDiskStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Project.h"
#include "framework/StoreFactory.h"
#include "model/AttributeMatch.h"
#include "model/Property.h"
#include "naming/StoreDescription.h"
#include "stores/text/testing/AsciiTestRelease.h"
#include "utility/testing/MessageLog.h"
#include "utility/testing/TestSupport.h"

namespace {

// Three surfaces whose SURFACE counts (2, 1, 3) match the data lines after each. Each data line
// holds an inline, a crossline and a value; for example, base gives CROSSLINE 7, 7, 9 and top
// gives TIME 1.5, 2.5.
std::string const kHorizonData = "SURFACE 2 top\n10 1 1.5\n15 3 2.5\nSURFACE 1 middle\n20 5 3.5\n"
                                 "SURFACE 3 base\n10 7 4.5\n15 7 5.5\n20 9 6.5\n";

class AsciiDiskStoreTest : public ::testing::Test {
 protected:
  // Specifications must be installed before any describe() call, because describing a file names
  // one of them as its format.
  AsciiDiskStoreTest() { release.installSpecifications(); }

  // A store opened on a file of the working directory under a specification.
  AsciiDiskStore& opened(std::string const& name, std::string const& data, std::string const& specification) {
    // release.describe writes data to name in the working directory, so later tests can reread the
    // same bytes through release.localPath.
    store.open(release.describe(name, data, specification));
    return store;
  }
  // Keeps the order in which the store lists its sets, so tests compare positions as well as
  // names.
  std::vector<std::string> setNames() {
    std::vector<std::string> names;
    for (hLCString const& n : store.getAttributeSetList()) names.push_back(testText(n));
    return names;
  }
  // The property names, sorted (the list keeps them by name).
  std::vector<std::string> propertyNames() {
    std::vector<std::string> names;
    // Iterates the current set's property list; sorting afterwards lets the result be compared
    // with the sorted kGridProperties.
    for (auto p = store.beginProperty(); p != store.endProperty(); ++p) names.push_back(testText(p->getName()));
    std::sort(names.begin(), names.end());
    return names;
  }
  // Returns a copy of the named property of the set that is current at the time of the call.
  Property property(char const* name) { return *store.findProperty(hUCString(name)); }
  // Instances are numbered from 1 and the range is inclusive, so 1..getNInstances() reads the
  // whole current set.
  std::vector<double> values(char const* name) {
    Attribute a = store.getAttribute(hUCString(name));
    store.read(a, 1, store.getNInstances());
    std::vector<double> v;
    a.getValues(v);
    return v;
  }

  AsciiTestRelease release;
  MessageLog log;
  // Built on an empty project handle; every test reopens this one object.
  AsciiDiskStore store{hHandle<Project>()};
};

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The grid properties that both horizon and fold-map sets expose, sorted so they compare equal to
// propertyNames().
std::vector<std::string> const kGridProperties = sorted({
    "HORIZONNAME",        "DOMAIN",           "CMP_INCREMENT",      "FIRST_CMP",           "CROSSLINE_INCREMENT",
    "FIRST_CROSSLINE",    "INLINE_INCREMENT", "FIRST_INLINE",       "NUM_CROSSLINES",      "NUM_INLINES",
    "CROSSLINE_INTERVAL", "INLINE_INTERVAL",  "ROTATION_ANGLE",     "UNITS",               "CMP_ORDERING",
    "X_REALWORLD_ORIGIN", "Y_REALWORLD_ORIGIN", "X_SURVEY_ORIGIN",  "Y_SURVEY_ORIGIN"});

TEST_F(AsciiDiskStoreTest, AnswersBeforeOpen) {
  EXPECT_EQ(testText(store.getClass()), "generic");
  EXPECT_EQ(testText(store.getSubClass()), "");
  EXPECT_EQ(store.getVersion(), 0);
  EXPECT_FALSE(store.isOpen());
  // Before open the attribute-set list is refused, and its message carries the getName prefix
  // rather than its own name.
  EXPECT_EQ(failure([&] { store.getAttributeSetList(); }),
            "AsciiDiskStore::getName: Ascii Disk File has not been opened yet!");
  EXPECT_EQ(failure([&] { store.getAttributeList(); }),
            "AsciiDiskStore::getAttributeList: Ascii Disk File has not been opened yet!");
}

TEST_F(AsciiDiskStoreTest, HorizonSetsAndTheirProperties) {
  // Crosslines "1 2 9" give 1,3,5,7,9 and inlines "10 5 30" give 10,15,20,25,30, so both counts
  // are 5. The domain "time" is reported as "TIME", and the header declares 3 surfaces.
  opened("hz.txt", horizonHeader("1 2 9", "10 5 30", "time", "3") + kHorizonData, "SolvaneHorizon2.txf");
  EXPECT_EQ(testText(store.getClass()), "horizon");
  EXPECT_EQ(testText(store.getName()), "hz");
  EXPECT_EQ(testText(store.getAttributeSetName()), "hz");
  // The first set takes the file stem and the others are named horizon_N by their position, not by
  // the surface name.
  EXPECT_EQ(setNames(), (std::vector<std::string>{"hz", "horizon_2", "horizon_3"}));
  EXPECT_EQ(propertyNames(), kGridProperties);
  EXPECT_EQ(testText(property("HORIZONNAME").getString(1)), "top");
  EXPECT_EQ(testText(property("DOMAIN").getString(1)), "TIME");
  EXPECT_EQ(property("FIRST_CROSSLINE").getInt32(1), 1);
  EXPECT_EQ(property("CROSSLINE_INCREMENT").getInt32(1), 2);
  EXPECT_EQ(property("NUM_CROSSLINES").getInt32(1), 5);
  EXPECT_EQ(property("FIRST_INLINE").getInt32(1), 10);
  EXPECT_EQ(property("NUM_INLINES").getInt32(1), 5);
  EXPECT_EQ(property("CROSSLINE_INTERVAL").getFloat32(1), 25.0f);
  EXPECT_EQ(property("UNITS").getDataType(), hINT32);
  EXPECT_EQ(property("UNITS").getInt32(1), 1);
  EXPECT_EQ(property("CMP_ORDERING").getInt32(1), 0);
  // The first set is surface "top", with two data lines whose third column is TIME.
  EXPECT_EQ(store.getNInstances(), 2u);
  EXPECT_EQ(values("TIME"), (std::vector<double>{1.5, 2.5}));

  store.openAttributeSet(hLCString("horizon_3"));
  EXPECT_EQ(testText(property("HORIZONNAME").getString(1)), "base");
  EXPECT_EQ(propertyNames(), kGridProperties);
  EXPECT_EQ(store.getNInstances(), 3u);
  EXPECT_EQ(values("CROSSLINE"), (std::vector<double>{7, 7, 9}));

  // An empty name, a blank name and the file stem all select the first set again.
  for (char const* first : {"", "   ", "hz"}) {
    store.openAttributeSet(hLCString(first));
    EXPECT_EQ(testText(property("HORIZONNAME").getString(1)), "top") << first;
    EXPECT_EQ(store.getNInstances(), 2u);
  }
  store.openAttributeSet(hLCString("horizon_2"));
  // "base" is a surface name, not a set name, so it is refused; afterwards the store still answers
  // "hz" as its set name.
  EXPECT_EQ(failure([&] { store.openAttributeSet(hLCString("base")); }),
            "AsciiDiskStore::openAttributeSet: File '" + release.localPath("hz.txt") +
                "' does not have AttributeSet name 'base'.");
  EXPECT_EQ(testText(store.getAttributeSetName()), "hz");
}

// Distinct values answer for the set that is current.
TEST_F(AsciiDiskStoreTest, SwitchingSetsResetsTheGroupCaches) {
  opened("hz.txt", horizonHeader("1 2 9", "10 5 30", "time", "3") + kHorizonData, "SolvaneHorizon2.txf");
  Attribute crossline = store.getAttribute(hUCString("CROSSLINE"));
  // Distinct crosslines of top are {1, 3}. The base set holds 7, 7, 9, so the second answer {7, 9}
  // shows that values cached for the first set are not reused.
  store.getUnique(crossline, hUtlSort::SortOrder::SortOrderType(1));
  std::vector<double> unique;
  crossline.getValues(unique);
  EXPECT_EQ(unique, (std::vector<double>{1, 3}));
  store.openAttributeSet(hLCString("horizon_3"));
  crossline = store.getAttribute(hUCString("CROSSLINE"));
  store.getUnique(crossline, hUtlSort::SortOrder::SortOrderType(1));
  crossline.getValues(unique);
  EXPECT_EQ(unique, (std::vector<double>{7, 9}));
}

TEST_F(AsciiDiskStoreTest, FoldMapProperties) {
  // Records are separated by ';' and items by ','; the third item of each record is the fold,
  // giving 5 and 7.
  opened("fold.txt", foldHeader() + "1,1,5;2,1,7;\n", "TovrinFoldMap.txf");
  EXPECT_EQ(propertyNames(), kGridProperties);
  EXPECT_EQ(testText(property("HORIZONNAME").getString(1)), "coverage");
  EXPECT_EQ(testText(property("DOMAIN").getString(1)), "CMP.FOLD");
  EXPECT_EQ(values("CMP.FOLD"), (std::vector<double>{5, 7}));
}

TEST_F(AsciiDiskStoreTest, ShapeSets) {
  // The text shape and the sphere land in separate sets. The text set reports SIZE 0 and the
  // sphere set reports SIZE 4, while opacity and colour appear on the first set.
  std::string const data =
      "size 4\nopacity 0.5\ncolour 1 0 0\ntext 1 2 3 hello\ntext 4 5 6 world\nsphere 7 8 9\n";
  opened("shapes.txt", data, "SolvaneShapes.txf");
  EXPECT_EQ(testText(store.getClass()), "shapes");
  EXPECT_EQ(setNames(), (std::vector<std::string>{"shapes", "horizon_2"}));
  EXPECT_EQ(propertyNames(), sorted({"TYPE", "SIZE", "OPACITY", "COLOR"}));
  EXPECT_EQ(testText(property("TYPE").getString(1)), "text");
  EXPECT_EQ(property("SIZE").getFloat32(1), 0.0f);
  EXPECT_EQ(property("OPACITY").getFloat32(1), 0.5f);
  Property const color = property("COLOR");
  ASSERT_EQ(color.getNElements(), 3u);
  EXPECT_EQ(color.getFloat32(1), 1.0f);
  EXPECT_EQ(color.getFloat32(2), 0.0f);
  // The text set has a VALUE attribute besides X, Y, Z, making four; the sphere set has three.
  EXPECT_EQ(store.getNAttributes(), 4u);
  Attribute text = store.getAttribute(hUCString("VALUE"));
  store.read(text, 1, 2);
  EXPECT_EQ(testText(text.getString(2)), "world");
  EXPECT_EQ(values("Y"), (std::vector<double>{2, 5}));

  store.openAttributeSet(hLCString("horizon_2"));
  EXPECT_EQ(testText(property("TYPE").getString(1)), "sphere");
  EXPECT_EQ(property("SIZE").getFloat32(1), 4.0f);
  EXPECT_EQ(store.getNAttributes(), 3u);
  EXPECT_EQ(values("Z"), (std::vector<double>{9}));
}

TEST_F(AsciiDiskStoreTest, PlainFilesRangesAndClasses) {
  opened("points.xyz", "Quarnel XYZ data file\nATTRIBUTE X\nATTRIBUTE Y\nATTRIBUTE Z\n1 2 3\n4 5 6\n7 8 9\n",
         "Quarnel_XYZ.txf");
  // A plain XYZ file has no properties, a length of 1 and a single set named after its stem.
  EXPECT_EQ(store.getNProperties(), 0u);
  EXPECT_EQ(store.getLength(), 1);
  EXPECT_EQ(setNames(), (std::vector<std::string>{"points"}));
  EXPECT_EQ(values("Z"), (std::vector<double>{3, 6, 9}));
  // The attributes carry a blank class: they match an exact blank class and CLASS_OR_BLANK for
  // "SEISMIC", but not an exact "SEISMIC".
  EXPECT_EQ(store.getAttributeList(hUCString(""), AttributeMatch::EXACT_CLASS).size(), 3u);
  EXPECT_EQ(store.getAttributeList(hUCString("SEISMIC"), AttributeMatch::CLASS_OR_BLANK).size(), 3u);
  EXPECT_EQ(store.getAttributeList(hUCString("SEISMIC"), AttributeMatch::EXACT_CLASS).size(), 0u);

  Attribute z = store.getAttribute(hUCString("Z"));
  store.read(z, 2, 3);
  // Values are indexed from the start of the read range, so after reading 2..3 index 1 holds
  // instance 2, whose Z is 6.
  EXPECT_EQ(z.getFloat64(1), 6.0);
  struct Range {
    unsigned int first, last;
  };
  // Refused ranges are first after last, last past the 3 instances, a first of 0, and both ends
  // past the count.
  for (Range const r : {Range{2, 1}, Range{1, 4}, Range{0, 2}, Range{4, 4}}) {
    EXPECT_EQ(failure([&] { store.read(z, r.first, r.last); }),
              "AsciiDiskStore::read: Instance range " + std::to_string(r.first) + "," + std::to_string(r.last) +
                  " is bad, NInstances is 3");
  }
  EXPECT_EQ(failure([&] { store.getAttribute(hUCString("W")); }),
            "AsciiDiskStore::getAttribute: Attribute W does not exist in file " + release.localPath("points.xyz") + ".");
  EXPECT_EQ(failure([&] { store.openAttributeSet(hLCString("horizon_2")); }),
            "AsciiDiskStore::openAttributeSet: File '" + release.localPath("points.xyz") +
                "' does not have AttributeSet name 'horizon_2'.");
}

TEST_F(AsciiDiskStoreTest, Refusals) {
  opened("points.xyz", "Quarnel XYZ data file\nATTRIBUTE X\nATTRIBUTE Y\nATTRIBUTE Z\n1 2 3\n4 5 6\n",
         "Quarnel_XYZ.txf");
  Attribute z = store.getAttribute(hUCString("Z"));
  Attribute groups = store.getAttribute(hUCString("X"));
  // X is read before it becomes the key, so the key list holds an attribute with values.
  store.read(groups, 1, 2);
  KeyList keys;
  keys.addKey(groups);
  std::string const needCode = "\"AsciiDiskStore::read(attribute,ilist)\": Need code";
  std::string const needsCode = "Function not implemented in derived class -- needs code.";
  struct Case {
    char const* label;
    std::function<void()> call;
    std::string outcome;
  };
  // Each case pairs a call with the exact message it must raise. Write by range is refused because
  // the store was opened for reading, not created.
  std::vector<Case> const cases = {
      {"read by list", [&] { store.read(z, std::vector<unsigned int>{1, 2}); }, needCode},
      {"read by groups", [&] { store.read(z, groups, 1, 1); }, needCode},
      {"open by name", [&] { store.open(hLCString("a"), 0, hLCString(), hLCString(), nullptr); },
       "DiskStore::Open: Usage: open(filename)"},
      {"create by name", [&] { store.create(hLCString("a"), hLCString(), hLCString(), keys, nullptr); },
       "DiskStore::create: Not Implement yet!"},
      {"update", [&] { store.update(hLCString("a"), 0, hLCString(), hLCString(), nullptr); },
       "DiskStore::update: Not Implement yet!"},
      {"write by list", [&] { store.write(z, std::vector<unsigned int>{1}); }, "DiskStore::write: " + needsCode},
      {"update set", [&] { store.updateAttributeSet(hLCString("a")); }, "DiskStore::updateAttributeSet: " + needsCode},
      {"primary set", [&] { store.getPrimaryAttributeSetName(); },
       "DiskStore::getPrimaryAttributeSetName: " + needsCode},
      {"create set on a static format", [&] { store.createAttributeSet(hLCString("a"), keys); },
       "DiskStore::createAttributeSet: " + needsCode},
      {"write while reading", [&] { store.write(z, 1, 2); },
       "AsciiDiskStore::write: The file '" + release.localPath("points.xyz") +
           "' has not been created by this store; it cannot be written."},
  };
  // The label is streamed so a mismatch names its case.
  for (Case const& c : cases) EXPECT_EQ(failure(c.call), c.outcome) << c.label;
}

TEST_F(AsciiDiskStoreTest, AFileThatCannotBeOpenedLeavesTheStoreClosed) {
  StoreDescription d(hFilename(release.localPath("missing.xyz").c_str()));
  d.setFormatSpec(hString(capiPath("Quarnel_XYZ.txf").c_str()));
  // A missing file raises nothing and logs nothing; the store simply stays closed.
  store.open(d);
  EXPECT_FALSE(store.isOpen());
  EXPECT_TRUE(log.take().empty());
  EXPECT_EQ(failure([&] { store.getAttributeList(); }),
            "AsciiDiskStore::getAttributeList: Ascii Disk File has not been opened yet!");
  // A description built from a full store name rather than a flat file is refused with its own
  // message.
  StoreDescription project((FullStoreName()));
  EXPECT_EQ(failure([&] { store.open(project); }),
            "AsciiDiskStore::open(StoreDescription): StoreDescription must contain a flat file.");
  // A horizon header the format refuses leaves it closed too.
  EXPECT_NE(failure([&] { opened("bad.txt", "SOLVANE HORIZON V1.0\nLINEX a\n", "SolvaneHorizon2.txf"); }),
            "<nothing raised>");
  EXPECT_FALSE(store.isOpen());
}

// Closing a store opened for reading writes nothing, whatever set is current.
TEST_F(AsciiDiskStoreTest, ClosingAReadStoreWritesNothing) {
  std::string const text = horizonHeader("1 2 9", "10 5 30", "time", "3") + kHorizonData;
  opened("hz.txt", text, "SolvaneHorizon2.txf");
  store.openAttributeSet(hLCString("horizon_3"));
  // Closing after switching to another set must leave the file byte for byte as written.
  store.close();
  EXPECT_FALSE(store.isOpen());
  std::ifstream in(release.localPath("hz.txt"), std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  EXPECT_EQ(read.str(), text);
}

// Every predefined format, recognised by its marker and opened through the
// store factory.
TEST_F(AsciiDiskStoreTest, EveryPredefinedFormatThroughTheFactory) {
  struct Case {
    char const* file;
    std::string data;
    char const* storeClass;
    char const* attribute;
    std::vector<double> values;
  };
  std::vector<Case> const cases = {
      {"hz.txt", horizonHeader("1 2 9", "10 5 30", "time", "3") + kHorizonData, "horizon", "TIME", {1.5, 2.5}},
      {"poly.txt", "SOLVANE POLYGONS V1.0\nATTRIBUTE X\nATTRIBUTE Y\n\n1 2\n3 4\n\n5 6\n", "shapes", "Y", {2, 4, 6}},
      {"line.txt", "SOLVANE POLYLINES V1.0\nATTRIBUTE X\nATTRIBUTE Y\n\n1 2\n3 4\n", "shapes", "X", {1, 3}},
      {"shapes.txt", "size 2\ncolour 0 1 0\nsphere 1 2 3\n", "shapes", "Z", {3}},
      {"map.txt", "SOLVANE MAPDATA V1.0\nNUMATTR 3\nATTRIBUTE X\nATTRIBUTE Y\nATTRIBUTE Z\n1 2 3\n", "generic", "Z", {3}},
      {"xyz.asc", "Quarnel XYZ data file\nATTRIBUTE X\nATTRIBUTE Y\nATTRIBUTE Z\n1 2 3\n4 5 6\n", "generic", "Y",
       {2, 5}},
      {"fold.txt", foldHeader() + "1,1,5;2,1,7;\n", "horizon", "CMP.FOLD", {5, 7}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.file);
    // release.file writes the data without naming a format, so the factory must recognise the
    // format from the data's marker.
    StoreDescription d(release.file(c.file, c.data));
    std::vector<double> v;
    std::string storeClass;
    EXPECT_EQ(failure([&] {
                hHandle<Store> opened = StoreFactory::openStore(d, hLCString(), nullptr);
                // ASSERT inside the lambda returns only from the lambda. The test still fails, and
                // failure() then reports nothing raised.
                ASSERT_NE(dynamic_cast<AsciiDiskStore*>(opened.get()), nullptr);
                ASSERT_TRUE(opened->isOpen());
                storeClass = testText(opened->getClass());
                Attribute a = opened->getAttribute(hUCString(c.attribute));
                opened->read(a, 1, opened->getNInstances());
                a.getValues(v);
              }),
              "<nothing raised>");
    EXPECT_EQ(storeClass, c.storeClass);
    EXPECT_EQ(v, c.values);
    // identifyFileFormat fills in a copy, so d keeps its original contents for the next steps.
    StoreDescription identified(d);
    // Identification must set the file format to "ascii" and agree with the store class found by
    // opening.
    EXPECT_TRUE(StoreFactory::identifyFileFormat(identified, nullptr));
    EXPECT_EQ(testText(identified.getFileFormat()), "ascii");
    EXPECT_EQ(testText(identified.getStoreClass()), c.storeClass);
  }
}

}  // namespace
