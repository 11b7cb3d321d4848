// The shapefile disk store: names, layouts by shape type, range reads,
// properties from the .prj text, its refusals, and creating shapefiles.
#include "stores/text/ShapefileDiskStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/Project.h"
#include "model/Property.h"
#include "naming/StoreDescription.h"
#include "stores/text/testing/ShapefileTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

using shapetest::Shape;

class ShapefileDiskStoreTest : public ::testing::Test {
 protected:
  ShapefileDiskStoreTest() : handling(MessageHandling::optionException, new MessageRecorder(log)) {}

  // Gives the path of a file in the release's own directory without an extension; helpers such as
  // writeShapes and writeTable add the extension, and tests add ".prj" or ".dbf" themselves when
  // checking for a file.
  std::string base(std::string const& name) const { return release.localPath(name); }
  hFilename file(std::string const& name) const { return hFilename(hString(base(name).c_str())); }
  // The description has no store class set, and open accepts it for any of the .shp, .shx and .dbf
  // names or the bare name, as the first test shows.
  StoreDescription flat(std::string const& name) const { return StoreDescription(file(name)); }
  // The description of a new file of the store class "shapes", as the store factory makes it.
  StoreDescription shapes(std::string const& name) const {
    StoreDescription d(file(name));
    d.setStoreClass(hLCString("shapes"));
    return d;
  }

  // A polygon file of 3 records holding 5 rings (2, 1, 2), with fields.
  void writePolygons(std::string const& name) const {
    // The store reads these rings back with vertex counts 4, 5, 3, 4, 4, in file order; the Y
    // values of rings 2 and 3 are 5,5,6,7,5 and 9,9,9.
    shapetest::writeShapes(base(name), SHPT_POLYGON,
                           {shapetest::vertices({0, 0, 1, 0, 1, 1, 0, 0, 5, 5, 6, 5, 6, 6, 7, 7, 5, 5}),
                            shapetest::vertices({9, 9, 8, 9, 9, 9}),
                            shapetest::vertices({2, 2, 3, 2, 3, 3, 2, 2, 4, 4, 4, 5, 5, 5, 4, 4})});
    // There is one table row per record, not per ring, so every ring of a record reads the same
    // NAME, AREA and ID, for example IDs 10,10,20,30,30 for the five rings.
    shapetest::writeTable(base(name), {{"Name", 'C', 6, 0}, {"AREA", 'N', 8, 2}, {"ID", 'N', 4, 0}},
                          {{"one", "1.50", "10"}, {"two", "2.25", "20"}, {"three", "3.00", "30"}});
  }

  // Reads the inclusive 1-based range first..last into a fresh attribute from the store and
  // returns all values flattened in instance order. For a variable-length attribute the vertices
  // of each instance follow one another, so Y over 2..3 of the polygon file gives 5 values and
  // then 3.
  static std::vector<double> doubles(ShapefileDiskStore const& store, char const* name, unsigned int first,
                                     unsigned int last) {
    Attribute a = store.getAttribute(name);
    store.read(a, first, last);
    std::vector<double> v;
    a.getValues(v);
    return v;
  }
  // Instances are numbered from 1, so the loop runs 1..N inclusive and collects each instance's
  // value count.
  static std::vector<int> lengths(Attribute const& a) {
    std::vector<int> v;
    for (unsigned int i = 1; i <= a.getNInstances(); ++i) v.push_back(a.getLength(i));
    return v;
  }

  shapetest::ShapeRelease release;
  // Declared before handling, so it already exists when handling's constructor hands it to the
  // recorder; every reported message lands here as text such as "ERROR:Shapefile:...", and tests
  // clear it just before the calls whose messages they count.
  std::vector<std::string> log;
  MessageHandling handling;
};

// The shapefile is written as "Roads" but every name the store reports is lower-cased to "roads".
// There is one attribute set, named after the file.
TEST_F(ShapefileDiskStoreTest, EveryFileOfTheShapefileOpensIt) {
  writePolygons("Roads");
  for (char const* name : {"Roads.shp", "Roads.shx", "Roads.dbf", "Roads"}) {
    SCOPED_TRACE(name);
    ShapefileDiskStore store{hHandle<Project>()};
    store.open(flat(name));
    ASSERT_TRUE(store.isOpen());
    EXPECT_EQ(testText(store.getName()), "roads");
    EXPECT_EQ(testText(store.getAttributeSetName()), "roads");
    EXPECT_EQ(store.getAttributeSetList(), std::list<hLCString>{hLCString("roads")});
    std::list<hLCString> names{hLCString("old")};
    // The list is replaced, not appended to: "old" is gone afterwards.
    store.getAttributeSetList(names);
    EXPECT_EQ(names, std::list<hLCString>{hLCString("roads")});
    // The five rings of the three records give five instances, not three.
    EXPECT_EQ(store.getNInstances(), 5u);
    // Both the set's own name and a blank name are accepted without a message.
    store.openAttributeSet(hLCString("roads"));
    store.openAttributeSet(hLCString());
    EXPECT_EQ(store.getKeyList().getNKeys(), 0u);
  }
}

TEST_F(ShapefileDiskStoreTest, LayoutFollowsTheShapeType) {
  struct Case {
    int type;
    char const* storeClass;
    char const* subClass;
    std::vector<std::string> names;
    int coordinateLength;
  };
  int const variable = Attribute::VARIABLE_LENGTH;
  // Plain points, lines and polygons give class "shapes" with X and Y of length 1 or variable. The
  // Z and M points give "mapdata"/"normal" with an extra Z. Multipoint gets no class, no
  // coordinates and only the table's fields.
  Case const cases[] = {
      {SHPT_POINT, "shapes", "points", {"X", "Y", "NAME", "AREA", "ID"}, 1},
      {SHPT_ARC, "shapes", "polylines", {"X", "Y", "NAME", "AREA", "ID"}, variable},
      {SHPT_POLYGON, "shapes", "polygons", {"X", "Y", "NAME", "AREA", "ID"}, variable},
      {SHPT_POINTZ, "mapdata", "normal", {"X", "Y", "Z", "NAME", "AREA", "ID"}, 1},
      {SHPT_POINTM, "mapdata", "normal", {"X", "Y", "Z", "NAME", "AREA", "ID"}, 1},
      {SHPT_MULTIPOINT, "", "", {"NAME", "AREA", "ID"}, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type);
    // Naming each file after its numeric shape type keeps the cases' files apart within one
    // release directory.
    std::string const n = "t" + std::to_string(c.type);
    shapetest::writeShapes(base(n), c.type, {shapetest::vertices({1, 1, 2, 2, 3, 1, 1, 1})});
    // The lower-case field "name" is listed as "NAME". The C field maps to hSTRING, the N field
    // with 2 decimals to hFLOAT64, and the N field with 0 decimals to hINT32, as the check below
    // expects.
    shapetest::writeTable(base(n), {{"name", 'C', 6, 0}, {"AREA", 'N', 8, 2}, {"ID", 'N', 4, 0}},
                          {{"a", "1.5", "7"}});
    ShapefileDiskStore store{hHandle<Project>()};
    store.open(flat(n + ".shp"));
    // Cleared after open, so the two multipoint messages checked below come from the queries that
    // follow, not from opening.
    log.clear();
    EXPECT_EQ(testText(store.getClass()), c.storeClass);
    EXPECT_EQ(testText(store.getSubClass()), c.subClass);
    std::list<Attribute> const attributes = store.getAttributeList();
    EXPECT_EQ(elementNames(attributes), c.names);
    EXPECT_EQ(store.getNAttributes(), c.names.size());
    for (Attribute const& a : attributes) {
      // Every attribute, coordinate or field, has a blank class; the class filter in the refusals
      // test relies on this.
      EXPECT_TRUE(a.getClass().isBlank());
      std::string const name = testText(a.getName());
      DataType const expected = name == "NAME" ? hSTRING : name == "ID" ? hINT32 : hFLOAT64;
      EXPECT_EQ(a.getDataType(), expected) << name;
      if (name == "X" || name == "Y") {
        EXPECT_EQ(a.getDataType(), hFLOAT64);
        EXPECT_EQ(a.getLength(), c.coordinateLength);
      }
    }
    if (c.type == SHPT_MULTIPOINT) {
      std::string const message = "ERROR:Shapefile:Shape Type 8 is not yet supported";
      EXPECT_EQ(log, (std::vector<std::string>{message, message}));
    } else {
      EXPECT_TRUE(log.empty());
    }
  }
}

TEST_F(ShapefileDiskStoreTest, PolygonRingsReadAsVariableLengthInstances) {
  writePolygons("poly");
  ShapefileDiskStore store{hHandle<Project>()};
  store.open(flat("poly.shp"));
  ASSERT_EQ(store.getNInstances(), 5u);
  Attribute x = store.getAttribute("X");
  store.read(x, 1, 5);
  EXPECT_EQ(lengths(x), (std::vector<int>{4, 5, 3, 4, 4}));
  EXPECT_EQ(doubles(store, "Y", 2, 3), (std::vector<double>{5, 5, 6, 7, 5, 9, 9, 9}));
  Attribute id = store.getAttribute("ID");
  store.read(id, 1, 5);
  // The five one-value IDs are read as one contiguous block starting at instance 1.
  EXPECT_EQ((std::vector<int>(id.getInt32Pointer(1), id.getInt32Pointer(1) + 5)),
            (std::vector<int>{10, 10, 20, 30, 30}));
  // Ring 3 belongs to record 2 (2.25) and ring 4 to record 3 (3.00).
  EXPECT_EQ(doubles(store, "AREA", 3, 4), (std::vector<double>{2.25, 3.0}));
  Attribute name = store.getAttribute("NAME");
  store.read(name, 4, 5);
  // Rings 4 and 5 both come from the third record, so both read "three".
  EXPECT_EQ(testText(name.getString(1)) + "," + testText(name.getString(2)), "three,three");
}

TEST_F(ShapefileDiskStoreTest, PointsReadTheirCoordinatesAndZ) {
  // The null shape between the two points takes no instance, so three shapes give two instances,
  // and instance 2 holds the point (4, 5, 6).
  shapetest::writeShapes(base("pz"), SHPT_POINTZ,
                         {shapetest::point(1, 2, 3), shapetest::null(), shapetest::point(4, 5, 6)});
  shapetest::writeShapes(base("pm"), SHPT_POINTM, {shapetest::point(1, 2, 3, 30), shapetest::point(4, 5, 6, 60)});
  ShapefileDiskStore z{hHandle<Project>()};
  z.open(flat("pz.shp"));
  ASSERT_EQ(z.getNInstances(), 2u);
  EXPECT_EQ(doubles(z, "X", 1, 2), (std::vector<double>{1, 4}));
  EXPECT_EQ(doubles(z, "Z", 1, 2), (std::vector<double>{3, 6}));
  ShapefileDiskStore m{hHandle<Project>()};
  m.open(flat("pm.shp"));
  // For the M file, Z reads the fourth value passed to point (30, 60), not the third.
  EXPECT_EQ(doubles(m, "Z", 1, 2), (std::vector<double>{30, 60}));
  EXPECT_EQ(doubles(m, "Y", 2, 2), (std::vector<double>{5}));
}

TEST_F(ShapefileDiskStoreTest, UnknownFieldsReadZerosAndOtherTypesStayUntouched) {
  writePolygons("poly");
  ShapefileDiskStore store{hHandle<Project>()};
  store.open(flat("poly.shp"));
  Attribute ints("NOSUCH", "", hINT32, 1, 0.0, 0.0);
  // A field the file lacks is still read without a message: each instance in the range becomes 0
  // for int and float types and empty text for strings.
  store.read(ints, 1, 2);
  EXPECT_EQ((std::vector<int>{ints.getInt32(1), ints.getInt32(2)}), (std::vector<int>{0, 0}));
  Attribute reals("NOSUCH", "", hFLOAT64, 1, 0.0, 0.0);
  store.read(reals, 1, 2);
  EXPECT_EQ((std::vector<double>{reals.getFloat64(1), reals.getFloat64(2)}), (std::vector<double>{0, 0}));
  Attribute texts("NOSUCH", "", hSTRING, 1, 0.0, 0.0);
  store.read(texts, 1, 2);
  EXPECT_EQ(testText(texts.getString(1)) + testText(texts.getString(2)), "");
  // Another data type, even for a field the file holds, leaves the attribute as it was.
  Attribute narrow("AREA", "", hFLOAT32, 1, 0.0, 0.0);
  // Seeding -1 makes it visible that the read changes neither the value nor the instance count.
  float const before[] = {-1.0f};
  narrow.copyData(1, before, nullptr);
  store.read(narrow, 1, 1);
  EXPECT_EQ(narrow.getNInstances(), 1u);
  EXPECT_EQ(narrow.getFloat32(1), -1.0f);
  Attribute narrowX("X", "", hFLOAT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  // The read adds no instances to a float32 coordinate; it stays empty.
  store.read(narrowX, 1, 1);
  EXPECT_EQ(narrowX.getNInstances(), 0u);
}

TEST_F(ShapefileDiskStoreTest, WithoutATableOrPrj) {
  shapetest::writeShapes(base("bare"), SHPT_POINT, {shapetest::point(1, 2)});
  ShapefileDiskStore store{hHandle<Project>()};
  store.open(flat("bare.shp"));
  EXPECT_EQ(elementNames(store.getAttributeList()), (std::vector<std::string>{"X", "Y"}));
  // With no .prj there is no coordinate system property, yet the domain is still present with its
  // default.
  EXPECT_FALSE(store.hasProperty(hUCString("COORDINATE_SYSTEM")));
  ASSERT_TRUE(store.hasProperty(hUCString("COORDINATE_DOMAIN")));
  EXPECT_EQ(testText(store.findProperty(hUCString("COORDINATE_DOMAIN"))->getString(1)), "Latitude/Longitude");
  // A field name without a table reads zeros.
  Attribute ints("ID", "", hINT32, 1, 0.0, 0.0);
  store.read(ints, 1, 1);
  EXPECT_EQ(ints.getInt32(1), 0);
}

TEST_F(ShapefileDiskStoreTest, PrjTextGivesTheCoordinateProperties) {
  struct Case {
    char const* text;
    bool hasSystem;
    char const* domain;
  };
  // The domain becomes "Real World X/Y" only when the text starts with upper-case "PROJCS" at its
  // first character; a leading blank or lower case still stores the text but keeps
  // Latitude/Longitude. Text of only blanks and tabs gives no system property.
  Case const cases[] = {
      {"GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\"]]", true, "Latitude/Longitude"},
      {"PROJCS[\"WGS 84 / UTM zone 31N\"]", true, "Real World X/Y"},
      {" PROJCS[\"x\"]", true, "Latitude/Longitude"},
      {"projcs[\"x\"]", true, "Latitude/Longitude"},
      {" \t ", false, "Latitude/Longitude"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case rewrites the same "prj" files and opens a fresh store, so nothing carries over
    // from the previous case.
    shapetest::writeShapes(base("prj"), SHPT_POINT, {shapetest::point(1, 2)});
    shapetest::writeText(base("prj") + ".prj", c.text);
    ShapefileDiskStore store{hHandle<Project>()};
    store.open(flat("prj.shp"));
    EXPECT_EQ(store.hasProperty(hUCString("COORDINATE_SYSTEM")), c.hasSystem);
    if (c.hasSystem) {
      Property const& system = *store.findProperty(hUCString("COORDINATE_SYSTEM"));
      EXPECT_EQ(system.getNElements(), 1u);
      // The system property holds the .prj text unchanged, as one element.
      EXPECT_EQ(testText(system.getString(1)), c.text);
    }
    // findProperty also finds the domain when given a whole Property carrying that name and an
    // empty value.
    EXPECT_EQ(testText(store.findProperty(Property("COORDINATE_DOMAIN", hString("")))->getString(1)), c.domain);
    // The store's own properties are reached only through has and find; adding does nothing.
    store.addProperty(Property("EXTRA", 1));
    EXPECT_FALSE(store.hasProperty(hUCString("EXTRA")));
    // has and find see the two coordinate properties, but the count reports none.
    EXPECT_EQ(store.getNProperties(), 0u);
  }
}

TEST_F(ShapefileDiskStoreTest, ALogicalFieldOpensAsText) {
  shapetest::writeShapes(base("flags"), SHPT_POINT, {shapetest::point(1, 2), shapetest::point(3, 4)});
  // An L field and a D field: "T" and "?" are kept as text, and the eight digits are read as the
  // integer 20000101.
  shapetest::writeTable(base("flags"), {{"OK", 'L', 1, 0}, {"WHEN", 'D', 8, 0}}, {{"T", "20240131"}, {"?", "20000101"}});
  ShapefileDiskStore store{hHandle<Project>()};
  store.open(flat("flags.dbf"));
  EXPECT_EQ(store.getAttribute("OK").getDataType(), hSTRING);
  EXPECT_EQ(store.getAttribute("WHEN").getDataType(), hINT32);
  Attribute ok = store.getAttribute("OK");
  store.read(ok, 1, 2);
  EXPECT_EQ(testText(ok.getString(1)) + testText(ok.getString(2)), "T?");
  Attribute when = store.getAttribute("WHEN");
  store.read(when, 1, 2);
  EXPECT_EQ(when.getInt32(2), 20000101);
}

TEST_F(ShapefileDiskStoreTest, RefusalsAndReports) {
  writePolygons("poly");
  ShapefileDiskStore closed{hHandle<Project>()};
  ShapefileDiskStore store{hHandle<Project>()};
  store.open(flat("poly.shp"));
  Attribute x = store.getAttribute("X");
  // A default description holds no flat file, so both open and create refuse it.
  StoreDescription project;
  struct Case {
    char const* what;
    std::function<void()> call;
    // The exact message expected. Empty means any raised message is accepted, as long as something
    // is raised.
    std::string outcome;
  };
  // The range checks need 1 <= first <= last <= 5: "5,6" runs past the end, "3,2" is reversed, and
  // "0,1" starts below the 1-based first instance.
  Case const cases[] = {
      {"open not flat", [&] { closed.open(project); },
       "ShapefileDiskStore::open(StoreDescription): StoreDescription must contain a flat file."},
      {"create not flat", [&] { closed.create(project, hLCString("points")); },
       "ShapefileDiskStore::create(StoreDescription): StoreDescription must contain a flat file."},
      {"name", [&] { closed.getName(); },
       "ShapefileDiskStore::getName: Shapefile Disk File has not been opened yet!"},
      {"list", [&] { closed.getAttributeList(); },
       "ShapefileDiskStore::getAttributeList: Shapefile Disk File has not been opened yet!"},
      {"list to fill", [&] {
         std::list<Attribute> l;
         closed.getAttributeList(l);
       },
       "ShapefileDiskStore::getAttributeList: Shapefile Disk File has not been opened yet!"},
      {"list by class", [&] { closed.getAttributeList(hUCString(""), AttributeMatch::CLASS_OR_BLANK); },
       "ShapefileDiskStore::getAttributeList: Shapefile Disk File has not been opened yet!"},
      {"other set", [&] { store.openAttributeSet(hLCString("other")); },
       "ShapefileDiskStore::openAttributeSet: File 'poly' does not have AttributeSet names 'other'."},
      {"range past the end", [&] { store.read(x, 5, 6); },
       "ShapefileDiskStore::read: Instance range 5,6 is bad, NInstances is 5"},
      {"range reversed", [&] { store.read(x, 3, 2); },
       "ShapefileDiskStore::read: Instance range 3,2 is bad, NInstances is 5"},
      {"first instance 0", [&] { store.read(x, 0, 1); },
       "ShapefileDiskStore::read: Instance range 0,1 is bad, NInstances is 5"},
      {"by list", [&] { store.read(x, std::vector<unsigned int>{1}); },
       "\"ShapefileDiskStore::read(attribute,ilist)\": Need code"},
      {"by key list", [&] { store.read(x, KeyList()); }, ""},
      {"no attribute", [&] { store.getAttribute("NOSUCH"); },
       "ShapefileDiskStore::getAttribute: Attribute NOSUCH does not exist in file " + base("poly") + "."},
      {"several values per instance", [&] {
         // Three values per instance are refused for a table field, which holds one value per
         // record.
         Attribute wide("ID", "", hINT32, 3, 0.0, 0.0);
         store.read(wide, 1, 1);
       },
       "ShapefileDiskStore::read: Attribute ID must hold one value per instance to be read from file " + base("poly") +
           "."},
      {"open by name", [&] { store.open(hLCString("a"), 0, hLCString(), hLCString(), nullptr); },
       "DiskStore::Open: Usage: open(filename)"},
      {"create by name", [&] { store.create(hLCString("a"), hLCString(), hLCString(), KeyList(), nullptr); },
       "DiskStore::create: Not Implement yet!"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // failure runs the call and returns the raised message, or "<nothing raised>" when the call
    // returns normally.
    std::string const got = failure(c.call);
    if (c.outcome.empty()) {
      EXPECT_NE(got, "<nothing raised>");
    } else {
      EXPECT_EQ(got, c.outcome);
    }
  }
  EXPECT_TRUE(store.hasAttribute("NAME"));
  EXPECT_FALSE(store.hasAttribute("NOSUCH"));
  // A blank class with CLASS_OR_BLANK matches all five attributes; EXACT_CLASS with "OTHER"
  // matches none.
  EXPECT_EQ(elementNames(store.getAttributeList(hUCString(""), AttributeMatch::CLASS_OR_BLANK)).size(), 5u);
  EXPECT_TRUE(store.getAttributeList(hUCString("OTHER"), AttributeMatch::EXACT_CLASS).empty());

  log.clear();
  // Adding a name the file already has passes silently. An unknown name is logged rather than
  // raised, and the attribute count stays at 5.
  store.addAttribute(Attribute("NAME", "", hSTRING, 1, 0.0, 0.0));
  store.addAttribute(Attribute("NEW", "", hSTRING, 1, 0.0, 0.0));
  EXPECT_EQ(log, std::vector<std::string>{
                     "ERROR:ShapefileDiskStore::addAttribute:Attribute NEW is not defined in the file format."});
  EXPECT_EQ(store.getNAttributes(), 5u);
}

TEST_F(ShapefileDiskStoreTest, AnUnopenableFileLeavesTheStoreClosed) {
  ShapefileDiskStore store{hHandle<Project>()};
  store.open(flat("absent.shp"));
  EXPECT_FALSE(store.isOpen());
  ASSERT_EQ(log.size(), 1u);
  // rfind at position 0 checks the message as a prefix, so any text after the path is allowed. The
  // failure is logged, not raised, and the store stays closed.
  EXPECT_EQ(log[0].rfind("ERROR:ShapefileReader:Could not open shapefile " + base("absent") + ".", 0), 0u);
  EXPECT_EQ(failure([&] { store.getName(); }),
            "ShapefileDiskStore::getName: Shapefile Disk File has not been opened yet!");
}

TEST_F(ShapefileDiskStoreTest, AddInstancesReplacesTheCount) {
  ShapefileDiskStore store{hHandle<Project>()};
  store.create(shapes("count.shp"), hLCString("points"));
  // Each call sets the count rather than adding to it: 5 then 3 gives 3, not 8.
  store.addInstances(5);
  store.addInstances(3);
  EXPECT_EQ(store.getNInstances(), 3u);
}

using shapetest::writeWhole;

TEST_F(ShapefileDiskStoreTest, CreatingShapes) {
  struct Case {
    char const* storeClass;
    char const* subClass;
    int type;
    std::vector<int> lengths;
    char const* reclass;
  };
  // A blank store class still creates "shapes". The "points" subclass writes point Z, which reads
  // back with subclass "normal", as in the layout test.
  Case const cases[] = {
      {"shapes", "polygons", SHPT_POLYGON, {4, 5}, "polygons"},
      {"shapes", "polylines", SHPT_ARC, {2, 3}, "polylines"},
      {"shapes", "points", SHPT_POINTZ, {1, 1}, "normal"},
      {"", "polygons", SHPT_POLYGON, {4, 3}, "polygons"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.storeClass) + "/" + c.subClass);
    // Class and subclass joined, for example "newshapespolygons" and "newpolygons", keep each
    // case's files apart.
    std::string const n = std::string("new") + c.storeClass + c.subClass;
    std::vector<double> x, y;
    // x = 10*i + j and y = -j for vertex j of shape i. With lengths {4, 5}, x is
    // 0,1,2,3,10,11,12,13,14 and y restarts at 0 for each shape.
    for (std::size_t i = 0; i < c.lengths.size(); ++i)
      for (int j = 0; j < c.lengths[i]; ++j) {
        x.push_back(10.0 * static_cast<double>(i) + j);
        y.push_back(-static_cast<double>(j));
      }
    {
      StoreDescription d = flat(n + ".shp");
      d.setStoreClass(hLCString(c.storeClass));
      ShapefileDiskStore store{hHandle<Project>()};
      store.create(d, hLCString(c.subClass));
      ASSERT_TRUE(store.isOpen());
      EXPECT_EQ(testText(store.getClass()), "shapes");
      EXPECT_EQ(elementNames(store.getAttributeList()), (std::vector<std::string>{"X", "Y"}));
      store.addInstances(static_cast<unsigned int>(c.lengths.size()));
      writeWhole(store, "X", x, c.lengths);
      writeWhole(store, "Y", y, c.lengths);
      store.close();
      EXPECT_FALSE(store.isOpen());
    }
    // Created shapefiles get neither a table nor a .prj.
    EXPECT_FALSE(std::filesystem::exists(base(n) + ".dbf"));
    EXPECT_FALSE(std::filesystem::exists(base(n) + ".prj"));
    ShapefileDiskStore back{hHandle<Project>()};
    back.open(flat(n + ".shp"));
    EXPECT_EQ(testText(back.getSubClass()), c.reclass);
    ASSERT_EQ(back.getNInstances(), c.lengths.size());
    // Every case has two shapes, so the range 1..2 covers the whole file and must give back the
    // written values in order.
    EXPECT_EQ(doubles(back, "X", 1, 2), x);
    EXPECT_EQ(doubles(back, "Y", 1, 2), y);
  }
}

TEST_F(ShapefileDiskStoreTest, CreatingMapdataWritesPointZ) {
  // A blank class with subclass "normal" also becomes "mapdata".
  for (char const* storeClass : {"mapdata", ""}) {
    SCOPED_TRACE(storeClass);
    {
      StoreDescription d = flat("map.shp");
      d.setStoreClass(hLCString(storeClass));
      ShapefileDiskStore store{hHandle<Project>()};
      store.create(d, hLCString("normal"));
      EXPECT_EQ(testText(store.getClass()), "mapdata");
      std::list<Attribute> const layout = store.getAttributeList();
      // Four attributes make up the mapdata layout. ATVAL is written as each point's z and read
      // back as Z; LOCATOR is not written here.
      EXPECT_EQ(elementNames(layout), (std::vector<std::string>{"XVAL", "YVAL", "ATVAL", "LOCATOR"}));
      EXPECT_EQ(store.getAttribute("LOCATOR").getDataType(), hINT32);
      store.addInstances(3);
      writeWhole(store, "XVAL", {1, 2, 3}, {1, 1, 1});
      writeWhole(store, "YVAL", {4, 5, 6}, {1, 1, 1});
      writeWhole(store, "ATVAL", {7.5, 8.5, 9.5}, {1, 1, 1});
      store.close();
    }
    EXPECT_FALSE(std::filesystem::exists(base("map") + ".dbf"));
    ShapefileDiskStore back{hHandle<Project>()};
    back.open(flat("map.shp"));
    EXPECT_EQ(testText(back.getClass()), "mapdata");
    EXPECT_EQ(doubles(back, "Z", 1, 3), (std::vector<double>{7.5, 8.5, 9.5}));
    EXPECT_EQ(doubles(back, "X", 1, 3), (std::vector<double>{1, 2, 3}));
  }
}

TEST_F(ShapefileDiskStoreTest, OnlyWholeWritesOfKnownAttributesAreKept) {
  ShapefileDiskStore store{hHandle<Project>()};
  store.create(shapes("part.shp"), hLCString("points"));
  store.addInstances(3);
  Attribute x = store.getAttribute("X");
  double const v[] = {1, 2, 3};
  x.copyData(3, v, nullptr);
  log.clear();
  // A range short of the full 1..3 is logged and not kept, and an unknown attribute is logged too;
  // neither raises.
  store.write(x, 1, 2);
  store.write(Attribute("Q", "", hFLOAT64, 1, 0.0, 0.0), 1, 3);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "ERROR:ShapefileDiskStore::write:At this time, this file format only supports writing of the "
                     "entire attribute, first to last.",
                     "ERROR:ShapefileDiskStore::write:Attribute Q is not in the store."}));
  store.close();
  ShapefileDiskStore back{hHandle<Project>()};
  back.open(flat("part.shp"));
  // With neither write kept, the closed file holds no shapes.
  EXPECT_EQ(back.getNInstances(), 0u);
}

TEST_F(ShapefileDiskStoreTest, ShortAttributesAreReportedAndTheirMissingShapesNotWritten) {
  {
    ShapefileDiskStore store{hHandle<Project>()};
    store.create(shapes("short.shp"), hLCString("polylines"));
    store.addInstances(3);
    // X has shapes of 2, 2 and 3 vertices, and Y only the first two shapes, so close writes 2
    // shapes.
    writeWhole(store, "X", {0, 1, 2, 3, 4, 5, 6}, {2, 2, 3});
    writeWhole(store, "Y", {0, 1, 2, 3}, {2, 2});
    log.clear();
    store.close();
    EXPECT_EQ(log, (std::vector<std::string>{"ERROR:ShapefileDiskStore::close:Attribute Y holds 2 instances, fewer "
                                             "than the 3 of X; the shapes it lacks are not written."}));
  }
  {
    ShapefileDiskStore store{hHandle<Project>()};
    store.create(shapes("thin.shp"), hLCString("polylines"));
    store.addInstances(2);
    // Y's second instance has 2 values against X's 3, so only shape 1 is written.
    writeWhole(store, "X", {0, 1, 2, 3, 4}, {2, 3});
    writeWhole(store, "Y", {0, 1, 2, 3}, {2, 2});
    log.clear();
    store.close();
    EXPECT_EQ(log, (std::vector<std::string>{"ERROR:ShapefileDiskStore::close:Instance 2 of attribute Y holds 2 "
                                             "values, fewer than the 3 of X; the shape is not written."}));
  }
  {
    ShapefileDiskStore store{hHandle<Project>()};
    // A plain description with subclass "normal" creates mapdata, whose ATVAL is left unwritten,
    // so no shape is written.
    store.create(flat("few.shp"), hLCString("normal"));
    EXPECT_EQ(testText(store.getClass()), "mapdata");
    store.addInstances(2);
    writeWhole(store, "XVAL", {1, 2}, {1, 1});
    writeWhole(store, "YVAL", {1, 2}, {1, 1});
    log.clear();
    store.close();  // ATVAL never written
    EXPECT_EQ(log, (std::vector<std::string>{"ERROR:ShapefileDiskStore::close:Attribute ATVAL holds 0 instances, "
                                             "fewer than the 2 of XVAL; the shapes it lacks are not written."}));
  }
  // Shapes written per file, as derived in the three blocks above: 2, 1 and 0.
  for (auto const& expected : {std::make_pair("short", 2u), std::make_pair("thin", 1u), std::make_pair("few", 0u)}) {
    ShapefileDiskStore back{hHandle<Project>()};
    back.open(flat(std::string(expected.first) + ".shp"));
    EXPECT_EQ(back.getNInstances(), expected.second) << expected.first;
  }
}

TEST_F(ShapefileDiskStoreTest, CoordinatesWithoutNumbersAreReportedAtClose) {
  {
    ShapefileDiskStore store{hHandle<Project>()};
    store.create(shapes("texts.shp"), hLCString("points"));
    store.addInstances(1);
    // A string X is accepted by write; the problem is reported only at close, and the file is left
    // with no shapes.
    Attribute x("X", "", hSTRING, 1, 0.0, 0.0);
    hString const text[] = {hString("a")};
    x.copyData(1, text, nullptr);
    store.write(x, 1, 1);
    writeWhole(store, "Y", {1}, {1});
    log.clear();
    store.close();
    EXPECT_EQ(log, (std::vector<std::string>{"ERROR:ShapefileDiskStore::close:Attribute X holds no numbers; no "
                                             "shapes are written to " + base("texts") + "."}));
  }
  ShapefileDiskStore back{hHandle<Project>()};
  back.open(flat("texts.shp"));
  EXPECT_EQ(back.getNInstances(), 0u);
}

TEST_F(ShapefileDiskStoreTest, DestroyingWithoutCloseDropsTheWrites) {
  {
    ShapefileDiskStore store{hHandle<Project>()};
    store.create(shapes("dropped.shp"), hLCString("points"));
    store.addInstances(1);
    writeWhole(store, "X", {1}, {1});
    writeWhole(store, "Y", {1}, {1});
  }
  ShapefileDiskStore back{hHandle<Project>()};
  back.open(flat("dropped.shp"));
  EXPECT_TRUE(back.isOpen());
  EXPECT_EQ(back.getNInstances(), 0u);
}

TEST_F(ShapefileDiskStoreTest, ACreatedStoreHasNoShapesToRead) {
  ShapefileDiskStore store{hHandle<Project>()};
  store.create(shapes("fresh.shp"), hLCString("points"));
  // addInstances does not make shapes readable: the new file is empty until close, so the read is
  // refused.
  store.addInstances(2);
  Attribute x = store.getAttribute("X");
  EXPECT_EQ(failure([&] { store.read(x, 1, 2); }),
            "ShapefileDiskStore::read: Shapefile " + base("fresh") + " holds no shapes to read.");
}

TEST_F(ShapefileDiskStoreTest, OpeningAgainDescribesTheNewFileOnly) {
  writePolygons("poly");
  shapetest::writeShapes(base("pts"), SHPT_POINT, {shapetest::point(1, 2)});
  ShapefileDiskStore store{hHandle<Project>()};
  store.open(flat("poly.shp"));
  // Opening a second file on the same store replaces the polygon layout and count with the point
  // file's.
  store.open(flat("pts.shp"));
  EXPECT_EQ(testText(store.getSubClass()), "points");
  EXPECT_EQ(elementNames(store.getAttributeList()), (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(store.getNInstances(), 1u);
}

}  // namespace
