// The shapefile store against independent peers, both ways: files made by
// GDAL's ogr2ogr and by shapelib's command-line tools read through the
// store give what ogrinfo, shpdump and dbfdump list; files the store writes
// are read back by ogrinfo and shpdump. Every peer call runs under a time
// limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Project.h"
#include "model/Property.h"
#include "naming/StoreDescription.h"
#include "stores/text/ShapefileDiskStore.h"
#include "stores/text/testing/ShapefileTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

using Vertex = std::array<double, 3>;
using Group = std::vector<Vertex>;

// One feature as ogrinfo -al lists it: its fields (name to text) and the
// coordinate lists of its geometry (the innermost parentheses of the WKT).
struct OgrFeature {
  // Field name as ogrinfo prints it (the source's lower case) mapped to its value text.
  std::map<std::string, std::string> fields;
  // One group per innermost parenthesis of the geometry's WKT, so a polygon with a hole gives two
  // and a multipolygon one per ring.
  std::vector<Group> groups;
};

struct OgrLayer {
  std::string geometry;
  // Stays -1 when the output has no "Feature Count: " line.
  int featureCount = -1;
  std::vector<OgrFeature> features;
};

std::vector<Group> wktGroups(std::string const& wkt) {
  std::vector<Group> groups;
  // Matches parenthesised runs with no parentheses inside, that is the innermost lists. For
  // example, "POLYGON ((0 0,10 0),(2 2,2 4))" gives two groups of two vertices.
  static std::regex const inner("\\(([^()]*)\\)");
  for (std::sregex_iterator it(wkt.begin(), wkt.end(), inner), end; it != end; ++it) {
    Group group;
    std::stringstream points((*it)[1].str());
    std::string point;
    while (std::getline(points, point, ',')) {
      std::stringstream values(point);
      Vertex v{0, 0, 0};
      // A vertex with only x and y leaves z at its initial 0, which matches the 0 that instance
      // fills in.
      values >> v[0] >> v[1] >> v[2];
      group.push_back(v);
    }
    groups.push_back(group);
  }
  return groups;
}

OgrLayer ogrinfo(std::string const& shp) {
  std::string const out = shp + ".ogrinfo";
  // EXPECT rather than ASSERT, so a failed run still returns whatever was parsed, with the peer's
  // output shown.
  EXPECT_EQ(shapetest::peer("ogrinfo -al '" + shp + "'", out), 0) << shapetest::readText(out);
  OgrLayer layer;
  std::stringstream text(shapetest::readText(out));
  std::string line;
  // A field line is indented two spaces, then the name, a parenthesised type, and " = " followed
  // by the value.
  static std::regex const field("^  (\\S+) \\([A-Za-z0-9()]+\\) = (.*)$");
  static std::regex const geometry("^  (POINT|LINESTRING|MULTILINESTRING|POLYGON|MULTIPOLYGON)\\b.*");
  while (std::getline(text, line)) {
    std::smatch m;
    // 10 and 15 are the lengths of the prefixes "Geometry: " and "Feature Count: ".
    if (line.rfind("Geometry: ", 0) == 0) layer.geometry = line.substr(10);
    if (line.rfind("Feature Count: ", 0) == 0) layer.featureCount = std::stoi(line.substr(15));
    if (line.rfind("OGRFeature(", 0) == 0) layer.features.emplace_back();
    // Lines before the first "OGRFeature(" header belong to the layer, so they can't attach fields
    // or geometry to a feature.
    if (layer.features.empty()) continue;
    if (std::regex_match(line, m, field)) layer.features.back().fields[m[1].str()] = m[2].str();
    else if (std::regex_match(line, geometry)) layer.features.back().groups = wktGroups(line);
  }
  return layer;
}

// The vertices of each shape as shpdump lists them (x, y and z).
std::vector<Group> shpdump(std::string const& shp) {
  std::string const out = shp + ".shpdump";
  EXPECT_EQ(shapetest::peer("shpdump '" + shp + "'", out), 0) << shapetest::readText(out);
  std::vector<Group> shapes;
  std::stringstream text(shapetest::readText(out));
  std::string line;
  // A vertex line is indented, with an optional "+" marking the start of a new part, and then
  // "(x,y, z"; only the first three values are kept.
  static std::regex const vertex("^\\s+\\+?\\s*\\(([^,]+),([^,]+), ([^,)]+).*\\).*");
  while (std::getline(text, line)) {
    std::smatch m;
    // Each "Shape:" line starts a group. Parts are not split, so one group holds every ring of a
    // record, and the tools test cuts them apart by hand.
    if (line.rfind("Shape:", 0) == 0) shapes.emplace_back();
    else if (!shapes.empty() && std::regex_match(line, m, vertex))
      shapes.back().push_back({std::stod(m[1].str()), std::stod(m[2].str()), std::stod(m[3].str())});
  }
  return shapes;
}

// The rows of dbfdump, split at blanks (the header row first).
std::vector<std::vector<std::string>> dbfdump(std::string const& dbf) {
  std::string const out = dbf + ".dbfdump";
  EXPECT_EQ(shapetest::peer("dbfdump '" + dbf + "'", out), 0) << shapetest::readText(out);
  std::vector<std::vector<std::string>> rows;
  std::stringstream text(shapetest::readText(out));
  std::string line;
  while (std::getline(text, line)) {
    std::stringstream words(line);
    std::vector<std::string> row;
    std::string word;
    while (words >> word) row.push_back(word);
    // Blank lines are dropped, so rows[0] is the header and rows[1..] are the records.
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

class ShapefilePeerTest : public ::testing::Test {
 protected:
  ShapefilePeerTest() : handling(MessageHandling::optionException, new MessageRecorder(log)) {}

  std::string path(std::string const& name) const { return release.localPath(name); }
  StoreDescription flat(std::string const& name) const { return StoreDescription(hFilename(hString(path(name).c_str()))); }
  void convert(std::string const& target, std::string const& source, std::string const& options) {
    // ogr2ogr's output goes to a ".ogr2ogr" file beside the target and is shown when the exit code
    // is not 0.
    std::string const out = path(target + ".ogr2ogr");
    ASSERT_EQ(shapetest::peer("ogr2ogr -f 'ESRI Shapefile' '" + path(target) + "' '" + path(source) + "' " + options,
                              out),
              0)
        << shapetest::readText(out);
  }

  // Instance i's vertices (x, y, z) read through the store; z 0 where the
  // store has none.
  static Group instance(ShapefileDiskStore const& store, unsigned int i) {
    Attribute x = store.getAttribute("X");
    Attribute y = store.getAttribute("Y");
    store.read(x, i, i);
    store.read(y, i, i);
    // z is sized to the vertex count. Only z[0] comes from the store's Z, which exists just for
    // one-vertex point layouts; polygons and lines keep all z at 0.
    std::vector<double> z(static_cast<std::size_t>(x.getLength(1)), 0.0);
    if (store.hasAttribute("Z")) {
      Attribute za = store.getAttribute("Z");
      store.read(za, i, i);
      z[0] = za.getFloat64(1);
    }
    Group g;
    for (int j = 0; j < x.getLength(1); ++j)
      g.push_back({x.getFloat64Pointer(1)[j], y.getFloat64Pointer(1)[j], z[static_cast<std::size_t>(j)]});
    return g;
  }
  static std::string text(ShapefileDiskStore const& store, char const* name, unsigned int i) {
    Attribute a = store.getAttribute(name);
    store.read(a, i, i);
    // Ints use to_string and floats default stream formatting (1.5 prints "1.5"); any other type
    // is read as text.
    switch (a.getDataType()) {
      case hINT32:
        return std::to_string(a.getInt32(1));
      case hFLOAT64: {
        std::ostringstream s;
        s << a.getFloat64(1);
        return s.str();
      }
      default:
        return testText(a.getString(1));
    }
  }
  static std::string property(ShapefileDiskStore const& store, char const* name) {
    if (!store.hasProperty(hUCString(name))) return "<none>";
    return testText(store.findProperty(hUCString(name))->getString(1));
  }

  shapetest::ShapeRelease release;
  std::vector<std::string> log;
  MessageHandling handling;
};

TEST_F(ShapefilePeerTest, GdalPolygonsWithHolesAndANullGeometry) {
  // Three features: a polygon with one hole (2 rings), a null geometry (no rings), and a
  // multipolygon of 2 single rings, giving 4 instances. The null feature's row belongs to no
  // instance.
  shapetest::writeText(
      path("poly.geojson"),
      R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"hole","n":7,"f":1.5,"d":"2024-01-31"},
 "geometry":{"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]],[[2,2],[2,4],[4,4],[4,2],[2,2]]]}},
{"type":"Feature","properties":{"name":"none","n":8,"f":2.25,"d":"1999-12-31"},"geometry":null},
{"type":"Feature","properties":{"name":"pair","n":-9,"f":-0.125,"d":"2000-02-29"},
 "geometry":{"type":"MultiPolygon","coordinates":[[[[20,20],[21,20],[21,21],[20,20]]],[[[30,30],[31,30],[30.5,31],[30,30]]]]}}
]})");
  // A UTM code makes ogr2ogr write a PROJCS .prj, which gives the domain "Real World X/Y" checked
  // at the end.
  convert("poly.shp", "poly.geojson", "-a_srs EPSG:32631");
  OgrLayer const layer = ogrinfo(path("poly.shp"));
  EXPECT_EQ(layer.geometry, "Polygon");
  ASSERT_EQ(layer.featureCount, 3);
  ASSERT_EQ(layer.features.size(), 3u);

  ShapefileDiskStore store{hHandle<Project>()};
  store.open(flat("poly.shp"));
  ASSERT_TRUE(store.isOpen());
  EXPECT_EQ(testText(store.getSubClass()), "polygons");
  // Each ring of a feature with a geometry is one instance, in file order.
  unsigned int i = 0;
  for (OgrFeature const& feature : layer.features) {
    for (Group const& ring : feature.groups) {
      ++i;
      SCOPED_TRACE("instance " + std::to_string(i));
      ASSERT_LE(i, store.getNInstances());
      EXPECT_EQ(instance(store, i), ring);
      // ogrinfo keeps the source's lower-case field names; the store lists the same fields
      // upper-cased, so "name" is read as "NAME".
      EXPECT_EQ(text(store, "NAME", i), feature.fields.at("name"));
      EXPECT_EQ(text(store, "N", i), feature.fields.at("n"));
      // Compared as numbers, because ogrinfo and the stream may format the same value differently.
      EXPECT_EQ(std::stod(text(store, "F", i)), std::stod(feature.fields.at("f")));
      std::string date = feature.fields.at("d");
      // Stripping '/' from the listed date, for example 2024/01/31 to 20240131, gives the integer
      // text the store reads from the date field.
      date.erase(std::remove(date.begin(), date.end(), '/'), date.end());
      EXPECT_EQ(text(store, "D", i), date);
    }
  }
  EXPECT_EQ(i, 4u);
  EXPECT_EQ(store.getNInstances(), 4u);
  EXPECT_EQ(store.getAttribute("D").getDataType(), hINT32);
  EXPECT_EQ(property(store, "COORDINATE_DOMAIN"), "Real World X/Y");
  EXPECT_EQ(property(store, "COORDINATE_SYSTEM"), shapetest::readText(path("poly.prj")));
  EXPECT_EQ(property(store, "COORDINATE_SYSTEM").rfind("PROJCS", 0), 0u);
}

TEST_F(ShapefilePeerTest, GdalPolylinesJoinTheirParts) {
  shapetest::writeText(
      path("lines.geojson"),
      R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"road":"A1"},"geometry":{"type":"LineString","coordinates":[[0,0],[1,1],[2,0]]}},
{"type":"Feature","properties":{"road":"B2"},"geometry":{"type":"MultiLineString",
 "coordinates":[[[5,5],[6,6],[7,5]],[[10,10],[11,11],[12,10],[13,11]]]}}
]})");
  convert("lines.shp", "lines.geojson", "-a_srs EPSG:4326");
  OgrLayer const layer = ogrinfo(path("lines.shp"));
  EXPECT_EQ(layer.geometry, "Line String");
  ASSERT_EQ(layer.features.size(), 2u);

  ShapefileDiskStore store{hHandle<Project>()};
  // Opened through the .dbf name; the store finds the .shp beside it.
  store.open(flat("lines.dbf"));
  ASSERT_EQ(store.getNInstances(), 2u);
  for (unsigned int i = 1; i <= 2; ++i) {
    Group joined;
    // A polyline's parts are joined into one instance, unlike polygon rings: the MultiLineString's
    // 3 + 4 vertices become one instance of 7.
    for (Group const& part : layer.features[i - 1].groups) joined.insert(joined.end(), part.begin(), part.end());
    EXPECT_EQ(instance(store, i), joined);
    EXPECT_EQ(text(store, "ROAD", i), layer.features[i - 1].fields.at("road"));
  }
  EXPECT_EQ(instance(store, 2).size(), 7u);
  EXPECT_EQ(property(store, "COORDINATE_DOMAIN"), "Latitude/Longitude");
  EXPECT_EQ(property(store, "COORDINATE_SYSTEM").rfind("GEOGCS", 0), 0u);
}

TEST_F(ShapefilePeerTest, GdalPointsWithZAndWithMeasures) {
  shapetest::writeText(path("pz.csv"), "x,y,z,label,count\n1.5,2.5,3.5,a,10\n4,5,6,b,-20\n");
  // The z column makes a 3D point layer, which the store classes as mapdata. No -a_srs is given,
  // so no .prj is written, and the checks below expect no system and the default domain.
  convert("pz.shp", "pz.csv",
          "-oo X_POSSIBLE_NAMES=x -oo Y_POSSIBLE_NAMES=y -oo Z_POSSIBLE_NAMES=z -oo AUTODETECT_TYPE=YES");
  shapetest::writeText(path("pm.csv"), "wkt,id\n\"POINT M (1 2 3)\",1\n\"POINT M (4 5 6.5)\",2\n");
  // The WKT column gives measured points. The store's Z reads the measures, and wktGroups puts the
  // listed measure in the third slot, so the two compare equal.
  convert("pm.shp", "pm.csv", "-oo GEOM_POSSIBLE_NAMES=wkt -oo KEEP_GEOM_COLUMNS=NO -nlt POINTM");

  OgrLayer const z = ogrinfo(path("pz.shp"));
  EXPECT_EQ(z.geometry, "3D Point");
  ShapefileDiskStore pz{hHandle<Project>()};
  pz.open(flat("pz.shp"));
  EXPECT_EQ(testText(pz.getClass()), "mapdata");
  ASSERT_EQ(pz.getNInstances(), z.features.size());
  for (unsigned int i = 1; i <= pz.getNInstances(); ++i) {
    EXPECT_EQ(instance(pz, i), z.features[i - 1].groups.at(0));
    EXPECT_EQ(text(pz, "LABEL", i), z.features[i - 1].fields.at("label"));
    EXPECT_EQ(text(pz, "COUNT", i), z.features[i - 1].fields.at("count"));
  }
  EXPECT_EQ(property(pz, "COORDINATE_SYSTEM"), "<none>");
  EXPECT_EQ(property(pz, "COORDINATE_DOMAIN"), "Latitude/Longitude");

  // ogrinfo lists the measures; shpdump gives them as the fourth value.
  OgrLayer const m = ogrinfo(path("pm.shp"));
  EXPECT_EQ(m.geometry, "Measured Point");
  ShapefileDiskStore pm{hHandle<Project>()};
  pm.open(flat("pm.shp"));
  ASSERT_EQ(pm.getNInstances(), 2u);
  for (unsigned int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    Vertex const listed = m.features[i - 1].groups.at(0).at(0);  // x y m
    EXPECT_EQ(instance(pm, i), (Group{listed}));
  }
}

TEST_F(ShapefilePeerTest, ShapelibToolsFilesReadAsTheirDumpsList) {
  std::string const base = path("tools");
  std::string const out = path("tools.log");
  // shpadd's "+" starts a second ring in the same record, giving one record of two five-vertex
  // rings and one record of four vertices.
  ASSERT_EQ(shapetest::peer("shpcreate '" + base + "' polygon", out), 0);
  ASSERT_EQ(shapetest::peer("shpadd '" + base + "' 0 0 0 10 10 10 10 0 0 0 + 2 2 4 2 4 4 2 4 2 2", out), 0);
  ASSERT_EQ(shapetest::peer("shpadd '" + base + "' 50 50 51 50 51 51 50 50", out), 0);
  // A 10-character text field, a number with 2 decimals and a number with 0 decimals; the two
  // dbfadd rows match the two shape records in order.
  ASSERT_EQ(shapetest::peer("dbfcreate '" + base + "' -s NAME 10 -n VAL 8 2 -n CNT 5 0", out), 0);
  ASSERT_EQ(shapetest::peer("dbfadd '" + base + "' hole 1.5 12", out), 0);
  ASSERT_EQ(shapetest::peer("dbfadd '" + base + "' tri -2.25 -3", out), 0);

  std::vector<Group> const shapes = shpdump(base + ".shp");
  ASSERT_EQ(shapes.size(), 2u);
  std::vector<std::vector<std::string>> const rows = dbfdump(base + ".dbf");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"NAME", "VAL", "CNT"}));

  ShapefileDiskStore store{hHandle<Project>()};
  // Opened through the .shx; the two records give three ring instances.
  store.open(flat("tools.shx"));
  ASSERT_EQ(store.getNInstances(), 3u);
  // Record 0 holds two rings of five vertices, record 1 one of four.
  Group const first(shapes[0].begin(), shapes[0].begin() + 5);
  Group const second(shapes[0].begin() + 5, shapes[0].end());
  EXPECT_EQ(instance(store, 1), first);
  EXPECT_EQ(instance(store, 2), second);
  EXPECT_EQ(instance(store, 3), shapes[1]);
  // Maps each instance to its record: rings 1 and 2 come from record 0, ring 3 from record 1.
  // Adding 1 skips dbfdump's header row.
  std::vector<std::size_t> const recordOf{0, 0, 1};
  for (unsigned int i = 1; i <= 3; ++i) {
    std::vector<std::string> const& row = rows[1 + recordOf[i - 1]];
    EXPECT_EQ(text(store, "NAME", i), row[0]);
    EXPECT_EQ(std::stod(text(store, "VAL", i)), std::stod(row[1]));
    EXPECT_EQ(text(store, "CNT", i), row[2]);
  }
}

// Creates a shapefile through the store: class, subclass and the
// coordinate attributes' values (lengths for variable-length ones).
void create(std::string const& path, char const* storeClass, char const* subClass,
            std::vector<std::pair<char const*, std::vector<double>>> const& values, std::vector<int> const& lengths) {
  StoreDescription d(hFilename(hString(path.c_str())));
  d.setStoreClass(hLCString(storeClass));
  ShapefileDiskStore store{hHandle<Project>()};
  store.create(d, hLCString(subClass));
  ASSERT_TRUE(store.isOpen());
  store.addInstances(static_cast<unsigned int>(lengths.size()));
  // Every named attribute is written whole, 1 to N, with the same per-instance lengths.
  for (auto const& named : values) shapetest::writeWhole(store, named.first, named.second, lengths);
  store.close();
}

TEST_F(ShapefilePeerTest, FilesTheStoreWritesReadInThePeers) {
  struct Case {
    char const* name;
    char const* storeClass;
    char const* subClass;
    std::vector<std::pair<char const*, std::vector<double>>> values;
    std::vector<int> lengths;
    char const* geometry;
    std::vector<Group> expected;
  };
  // Each case lists the vertices each peer should give back: a polygon of a closed four-vertex
  // ring and a three-vertex ring, a two-part polyline, and three mapdata points whose ATVAL values
  // come back as z.
  Case const cases[] = {
      {"outpoly", "shapes", "polygons",
       {{"X", {0, 0, 5, 0, 20, 21, 20}}, {"Y", {0, 5, 5, 0, 20, 20, 21}}},
       {4, 3},
       "Polygon",
       {{{0, 0, 0}, {0, 5, 0}, {5, 5, 0}, {0, 0, 0}}, {{20, 20, 0}, {21, 20, 0}, {20, 21, 0}}}},
      {"outline", "shapes", "polylines",
       {{"X", {1, 2, 3, 7, 8}}, {"Y", {1.5, 2.5, 3.5, -7, -8}}},
       {3, 2},
       "Line String",
       {{{1, 1.5, 0}, {2, 2.5, 0}, {3, 3.5, 0}}, {{7, -7, 0}, {8, -8, 0}}}},
      {"outmap", "mapdata", "normal",
       {{"XVAL", {100, 200, 300}}, {"YVAL", {10, 20, 30}}, {"ATVAL", {1.5, 2.5, 3.5}}},
       {1, 1, 1},
       "3D Point",
       {{{100, 10, 1.5}}, {{200, 20, 2.5}}, {{300, 30, 3.5}}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    create(path(c.name), c.storeClass, c.subClass, c.values, c.lengths);
    OgrLayer const layer = ogrinfo(path(std::string(c.name) + ".shp"));
    EXPECT_EQ(layer.geometry, c.geometry);
    EXPECT_EQ(layer.featureCount, static_cast<int>(c.expected.size()));
    ASSERT_EQ(layer.features.size(), c.expected.size());
    std::vector<Group> const dumped = shpdump(path(std::string(c.name) + ".shp"));
    ASSERT_EQ(dumped.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      // Each written feature has one part, so its first WKT group holds all its vertices.
      EXPECT_EQ(layer.features[i].groups.at(0), c.expected[i]);
      EXPECT_EQ(dumped[i], c.expected[i]);
    }
  }
}

}  // namespace
