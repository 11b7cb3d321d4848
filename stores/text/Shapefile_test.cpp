// The shapefile access classes over files laid down through shapelib's own
// calls: numbering of logical shapes, range buffers, DBF getters, .prj text,
// writing, and records shapelib cannot read.
#include "stores/text/Shapefile.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "stores/text/ShapefileReader.h"
#include "stores/text/ShapefileWriter.h"
#include "stores/text/testing/ShapefileTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

// The records shapelib has read in this process, counted on from case to case.
long long recordReads = 0;

}  // namespace

// Counts the record reads of the code under test and passes them on to
// shapelib: this definition, linked into the test program with the static
// library, takes the place of the shared library's for that code.
extern "C" SHPObject* SHPReadObject(SHPHandle handle, int shape) {
  using Read = SHPObject* (*)(SHPHandle, int);
  // Resolved once, on the first call, to the next definition in the dynamic search order, which is
  // shapelib's own.
  static Read const real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "SHPReadObject"));
  // Every call in the process is counted, so cases compare differences taken around the calls they
  // measure.
  ++recordReads;
  return real(handle, shape);
}

namespace {

using shapetest::Field;
using shapetest::Shape;

class ShapefileTest : public ::testing::Test {
 protected:
  // Messages go to a recorder that appends to log; the expectations show each one as
  // ERROR:source:text.
  ShapefileTest() : handling(MessageHandling::optionException, new MessageRecorder(log)) {}

  std::string base(std::string const& name) const { return release.localPath(name); }
  hFilename name(std::string const& n) const { return hFilename(hString(base(n).c_str())); }

  // Copies n values so that whole buffers compare at once; a null buffer becomes an empty vector
  // and fails any nonempty expectation.
  static std::vector<double> values(double const* p, std::size_t n) {
    return p == nullptr ? std::vector<double>() : std::vector<double>(p, p + n);
  }
  static std::vector<int> lengths(Shapefile const& file, std::size_t n) {
    int const* p = file.getLengths();
    return p == nullptr ? std::vector<int>() : std::vector<int>(p, p + n);
  }

  shapetest::ShapeRelease release;
  // log is declared before handling, so it is built before the recorder takes it and destroyed
  // after it.
  std::vector<std::string> log;
  MessageHandling handling;
};

TEST_F(ShapefileTest, NullRecordsAreSkippedAndFieldsFollowTheirRecords) {
  // Records 0 and 2 are null, so logical shapes 1 and 2 are records 1 and 3.
  shapetest::writeShapes(base("pts"), SHPT_POINT,
                         {shapetest::null(), shapetest::point(1, 2), shapetest::null(), shapetest::point(3, 4)});
  shapetest::writeTable(base("pts"), {{"NAME", 'C', 8, 0}, {"N", 'N', 5, 0}},
                        {{"zero", "0"}, {"one", "1"}, {"two", "2"}, {"three", "3"}});
  ShapefileReader file(name("pts"));
  ASSERT_TRUE(file.isOpen());
  ASSERT_EQ(file.getNumberOfShapes(), 2);
  // read takes the first and last logical shape, both 1-based, as the range cases below show.
  ASSERT_TRUE(file.read(1, 2));
  EXPECT_EQ(values(file.getX(), 2), (std::vector<double>{1, 3}));
  EXPECT_EQ(values(file.getY(), 2), (std::vector<double>{2, 4}));
  // A 2-D point type still fills a Z buffer, with zeros.
  EXPECT_EQ(values(file.getZ(), 2), (std::vector<double>{0, 0}));
  EXPECT_EQ(file.getLengths(), nullptr);
  int const* n = file.getIntegers("N");
  // Table rows follow the records, not the logical shapes: rows 1 and 3 give N values of 1 and 3.
  EXPECT_EQ((std::vector<int>{n[0], n[1]}), (std::vector<int>{1, 3}));
  hString const* s = file.getStrings("name");  // field names match without regard to case
  EXPECT_EQ(testText(s[0]), "one");
  EXPECT_EQ(testText(s[1]), "three");
  EXPECT_TRUE(log.empty());
}

TEST_F(ShapefileTest, PolygonRecordsAreCutIntoRingsByTheirVertices) {
  // Vertices as letters: A (0,0) B (1,0) C (1,1) D (5,5) E (6,5) F (6,6).
  std::vector<double> const A{0, 0}, B{1, 0}, C{1, 1}, D{5, 5}, E{6, 5}, F{6, 6};
  auto seq = [](std::vector<std::vector<double>> const& vs) {
    std::vector<double> xy;
    for (auto const& v : vs) xy.insert(xy.end(), v.begin(), v.end());
    return xy;
  };
  struct Case {
    char const* name;
    std::vector<double> xy;
    std::vector<int> lengths;
  };
  // Trace of AABCA: the second A repeats its predecessor and adds to the length only, and the last
  // A ends a ring of 5. In ABCD no vertex returns to A, so the record's end closes a ring of 4. A
  // alone never reaches two non-repeated vertices.
  Case const cases[] = {
      {"ABCADEFD", seq({A, B, C, A, D, E, F, D}), {4, 4}},
      {"AABCA", seq({A, A, B, C, A}), {5}},
      {"ABA", seq({A, B, A}), {3}},
      {"ABCAE", seq({A, B, C, A, E}), {4}},
      {"ABCD", seq({A, B, C, D}), {4}},
      {"AB", seq({A, B}), {2}},
      {"A", seq({A}), {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // The record's part table plays no part: each case is written as one part.
    shapetest::writeShapes(base(c.name), SHPT_POLYGON, {shapetest::vertices(c.xy)});
    ShapefileReader file(name(c.name));
    ASSERT_EQ(file.getNumberOfShapes(), static_cast<int>(c.lengths.size()));
    // A record with no ring leaves nothing to read.
    if (c.lengths.empty()) continue;
    ASSERT_TRUE(file.read(1, static_cast<unsigned int>(c.lengths.size())));
    EXPECT_EQ(lengths(file, c.lengths.size()), c.lengths);
    std::size_t total = 0;
    for (int n : c.lengths) total += static_cast<std::size_t>(n);
    EXPECT_EQ(file.getNumberOfValues(), total);
    // The vertices of the rings, in order, from the start of the record.
    std::vector<double> x;
    // Rings are contiguous from vertex 0 and only trailing vertices are dropped, so the expected
    // values are the record's first total x values.
    for (std::size_t i = 0; i < total; ++i) x.push_back(c.xy[2 * i]);
    EXPECT_EQ(values(file.getX(), total), x);
  }
}

TEST_F(ShapefileTest, NumberingPolygonRingsIsTracedWhenAsked) {
  std::string const trace = base("shapes.trace");
  // The variable names the file the trace is expected in; the 1 replaces any earlier value.
  ASSERT_EQ(::setenv("SP_SHAPEFILE_HESKDEBUGOUTPUT", trace.c_str(), 1), 0);
  // A A B C A, then D E F D: a duplicate, a ring closed on its start, a ring at the record's end.
  shapetest::writeShapes(base("traced"), SHPT_POLYGON,
                         {shapetest::vertices({0, 0, 0, 0, 1, 0, 1, 1, 0, 0, 5, 5, 6, 5, 6, 6, 5, 5})});
  {
    // Built and destroyed inside the block, before the variable is unset and the trace is read.
    ShapefileReader file(name("traced"));
    EXPECT_EQ(file.getNumberOfShapes(), 2);
  }
  ::unsetenv("SP_SHAPEFILE_HESKDEBUGOUTPUT");
  std::string const text = shapetest::readText(trace);
  std::size_t at = 0;
  // Each line must appear at or after the previous match, so the order of the trace is checked as
  // well as its content. The ninth vertex is the record's last, so the second ring ends as End of
  // ESRI shape rather than as a sub-shape.
  for (char const* line : {"Adjust number of polygon shapes", "ESRI shape index 0", "nvertices=9", "0, 0",
                           "***WARNING*** Duplicate point", "***INFO*** End of sub-shape", "6, 6",
                           "***INFO*** End of ESRI shape"}) {
    SCOPED_TRACE(line);
    std::size_t const found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << text;
    at = found;
  }
}

TEST_F(ShapefileTest, RingsOfOneRecordShareItsFieldValues) {
  // Record 0 has parts at 0 and 4 holding two rings, and record 1 holds one ring, giving three
  // logical shapes; the part table is ignored and the rings come from the vertices.
  shapetest::writeShapes(base("rings"), SHPT_POLYGON,
                         {shapetest::vertices({0, 0, 1, 0, 1, 1, 0, 0, 5, 5, 6, 5, 6, 6, 5, 5}, {0, 4}),
                          shapetest::vertices({9, 9, 8, 9, 8, 8, 9, 9})});
  shapetest::writeTable(base("rings"), {{"ID", 'N', 4, 0}}, {{"10"}, {"20"}});
  ShapefileReader file(name("rings"));
  ASSERT_EQ(file.getNumberOfShapes(), 3);
  // Shapes 2 and 3 are record 0's second ring and record 1.
  ASSERT_TRUE(file.read(2, 3));
  EXPECT_EQ(values(file.getX(), 8), (std::vector<double>{5, 6, 6, 5, 9, 8, 8, 9}));
  int const* id = file.getIntegers("ID");
  // Shape 2 takes record 0's ID, 10, and shape 3 takes record 1's, 20.
  EXPECT_EQ((std::vector<int>{id[0], id[1]}), (std::vector<int>{10, 20}));
}

TEST_F(ShapefileTest, PolylinePartsAreJoinedIntoOneInstance) {
  // Only polygons are cut, so the two parts of record 0 stay one shape of 7 vertices.
  shapetest::writeShapes(base("lines"), SHPT_ARC,
                         {shapetest::vertices({0, 0, 1, 1, 2, 2, 10, 10, 11, 11, 12, 12, 13, 13}, {0, 3}),
                          shapetest::vertices({7, 7, 8, 8})});
  ShapefileReader file(name("lines"));
  ASSERT_EQ(file.getNumberOfShapes(), 2);
  ASSERT_TRUE(file.read(1, 2));
  EXPECT_EQ(lengths(file, 2), (std::vector<int>{7, 2}));
  EXPECT_EQ(values(file.getY(), 9), (std::vector<double>{0, 1, 2, 10, 11, 12, 13, 7, 8}));
  // A 2-D line type gives no Z values.
  EXPECT_EQ(file.getNumberOfZValues(), 0u);
}

TEST_F(ShapefileTest, ZComesFromTheShapeType) {
  struct Case {
    int type;
    double z;
  };
  // The same point is written with z 7.5 and m -3.25: a 2-D point reads 0, PointZ reads its z and
  // PointM reads its m.
  for (Case const c : {Case{SHPT_POINT, 0.0}, Case{SHPT_POINTZ, 7.5}, Case{SHPT_POINTM, -3.25}}) {
    SCOPED_TRACE(c.type);
    std::string const n = "z" + std::to_string(c.type);
    shapetest::writeShapes(base(n), c.type, {shapetest::point(1, 2, 7.5, -3.25)});
    ShapefileReader file(name(n));
    ASSERT_TRUE(file.read(1, 1));
    EXPECT_EQ(values(file.getZ(), 1), std::vector<double>{c.z});
  }
}

TEST_F(ShapefileTest, ClassAndSubclassFollowTheShapeType) {
  struct Case {
    int type;
    char const* storeClass;
    char const* subClass;
    bool reported;
  };
  Case const cases[] = {
      {SHPT_POINT, "shapes", "points", false},      {SHPT_ARC, "shapes", "polylines", false},
      {SHPT_POLYGON, "shapes", "polygons", false},  {SHPT_POINTZ, "mapdata", "normal", false},
      {SHPT_POINTM, "mapdata", "normal", false},    {SHPT_MULTIPOINT, "", "", true},
      {SHPT_ARCZ, "", "", true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type);
    std::string const n = "t" + std::to_string(c.type);
    shapetest::writeShapes(base(n), c.type, {shapetest::vertices({1, 1, 2, 2, 3, 1, 1, 1})});
    ShapefileReader file(name(n));
    // Cleared after opening so that only the messages of getShapeType are compared.
    log.clear();
    // Called twice: an unsupported type is reported on each call, which gives two identical
    // messages.
    for (int twice = 0; twice < 2; ++twice) {
      auto const kind = file.getShapeType();
      EXPECT_EQ(testText(kind.first), c.storeClass);
      EXPECT_EQ(testText(kind.second), c.subClass);
    }
    std::string const message = "ERROR:Shapefile:Shape Type " + std::to_string(c.type) + " is not yet supported";
    std::vector<std::string> const expected = c.reported ? std::vector<std::string>{message, message} : std::vector<std::string>();
    EXPECT_EQ(log, expected);
  }
}

TEST_F(ShapefileTest, ARepeatedRangeTouchesNoFile) {
  shapetest::writeShapes(base("cache"), SHPT_POINT,
                         {shapetest::point(1, 1), shapetest::point(2, 2), shapetest::point(3, 3)});
  // Differences of the global counter isolate this case's reads.
  long long const beforeOpen = recordReads;
  ShapefileReader file(name("cache"));
  long long const afterOpen = recordReads;
  EXPECT_EQ(afterOpen - beforeOpen, 3);  // numbering the shapes reads each record once
  ASSERT_TRUE(file.read(1, 2));
  EXPECT_EQ(recordReads - afterOpen, 2);
  // The same range again is served from the buffers, so the count stays at 2.
  ASSERT_TRUE(file.read(1, 2));
  EXPECT_EQ(recordReads - afterOpen, 2);
  EXPECT_EQ(values(file.getX(), 2), (std::vector<double>{1, 2}));
  // Range 2..3 overlaps the buffered one, but both records are read again: 2 + 2 = 4.
  ASSERT_TRUE(file.read(2, 3));
  EXPECT_EQ(recordReads - afterOpen, 4);
  EXPECT_EQ(values(file.getX(), 2), (std::vector<double>{2, 3}));
}

TEST_F(ShapefileTest, RingsOfOneRecordShareOneRead) {
  shapetest::writeShapes(base("two"), SHPT_POLYGON,
                         {shapetest::vertices({0, 0, 1, 0, 1, 1, 0, 0, 5, 5, 6, 5, 6, 6, 5, 5})});
  ShapefileReader file(name("two"));
  long long const afterOpen = recordReads;
  ASSERT_EQ(file.getNumberOfShapes(), 2);
  ASSERT_TRUE(file.read(1, 2));
  // Opening has already read the record, and the range adds exactly one read for both rings.
  EXPECT_EQ(recordReads - afterOpen, 1);
  EXPECT_EQ(lengths(file, 2), (std::vector<int>{4, 4}));
}

TEST_F(ShapefileTest, RangesOutsideTheShapesAreNotBuffered) {
  shapetest::writeShapes(base("few"), SHPT_POINT, {shapetest::point(1, 1), shapetest::point(2, 2)});
  ShapefileReader file(name("few"));
  // Shape 0 does not exist, 2..1 runs backwards, and 3 is past the two shapes.
  EXPECT_FALSE(file.read(0, 1));
  EXPECT_FALSE(file.read(2, 1));
  EXPECT_FALSE(file.read(1, 3));
  // A range of one shape, the last one, is valid.
  EXPECT_TRUE(file.read(2, 2));
}

TEST_F(ShapefileTest, FieldTypesAreMappedByShapelibsClassification) {
  shapetest::writeShapes(base("fields"), SHPT_POINT, {shapetest::point(1, 1), shapetest::point(2, 2)});
  // N fields map to int or double by width and decimals as shapelib classifies them: INT (6, 0)
  // gives int, while REAL (8, 3) and WIDE (12, 0) give double. D fields give int and L fields give
  // string.
  shapetest::writeTable(base("fields"),
                        {{"TEXT", 'C', 6, 0},
                         {"INT", 'N', 6, 0},
                         {"REAL", 'N', 8, 3},
                         {"FLOAT", 'F', 8, 2},
                         {"WIDE", 'N', 12, 0},
                         {"WHEN", 'D', 8, 0},
                         {"FLAG", 'L', 1, 0}},
                        {{"abc", "-42", "1.250", "-0.50", "12345678901", "20240131", "T"},
                         {"", "7", "2.000", "3.25", "-5", "19991231", "F"}});
  ShapefileReader file(name("fields"));
  std::vector<hString> names;
  std::vector<DataType> types;
  file.getAttributeNamesAndFormats(names, types);
  std::vector<std::string> shown;
  for (hString const& n : names) shown.push_back(testText(n));
  EXPECT_EQ(shown, (std::vector<std::string>{"TEXT", "INT", "REAL", "FLOAT", "WIDE", "WHEN", "FLAG"}));
  EXPECT_EQ(types, (std::vector<DataType>{hSTRING, hINT32, hFLOAT64, hFLOAT64, hFLOAT64, hINT32, hSTRING}));

  ASSERT_TRUE(file.read(1, 2));
  int const* i = file.getIntegers("INT");
  EXPECT_EQ((std::vector<int>{i[0], i[1]}), (std::vector<int>{-42, 7}));
  int const* when = file.getIntegers("WHEN");
  EXPECT_EQ((std::vector<int>{when[0], when[1]}), (std::vector<int>{20240131, 19991231}));
  double const* wide = file.getDoubles("WIDE");
  // WIDE's first value exceeds the int range, which is why a double is needed.
  EXPECT_EQ((std::vector<double>{wide[0], wide[1]}), (std::vector<double>{12345678901.0, -5.0}));
  double const* f = file.getDoubles("FLOAT");
  EXPECT_EQ((std::vector<double>{f[0], f[1]}), (std::vector<double>{-0.5, 3.25}));
  hString const* flag = file.getStrings("FLAG");
  // Logical fields come back as their text, T and F.
  EXPECT_EQ(testText(flag[0]) + testText(flag[1]), "TF");
  // A name the table lacks reads zeros and empty texts.
  int const* none = file.getIntegers("NOSUCH");
  EXPECT_EQ((std::vector<int>{none[0], none[1]}), (std::vector<int>{0, 0}));
  hString const* empty = file.getStrings("NOSUCH");
  EXPECT_EQ(testText(empty[0]) + testText(empty[1]), "");
}

// Logical fields map to strings and date fields to integers; an invalid field type has no data
// type.
TEST_F(ShapefileTest, DataTypesOfEveryFieldType) {
  struct Case {
    DBFFieldType type;
    DataType expected;
  };
  for (Case const c : {Case{FTString, hSTRING}, Case{FTInteger, hINT32}, Case{FTDouble, hFLOAT64},
                       Case{FTLogical, hSTRING}, Case{FTDate, hINT32}, Case{FTInvalid, hNOTYPE}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    EXPECT_EQ(Shapefile::dataTypeOf(c.type), c.expected);
  }
}

// With no .dbf and no .prj, every table getter and the coordinate system answer null, and the name
// list stays empty.
TEST_F(ShapefileTest, WithoutTableOrPrjTheGettersAnswerNull) {
  shapetest::writeShapes(base("bare"), SHPT_POINT, {shapetest::point(1, 1)});
  ShapefileReader file(name("bare"));
  ASSERT_TRUE(file.read(1, 1));
  EXPECT_EQ(file.getIntegers("A"), nullptr);
  EXPECT_EQ(file.getDoubles("A"), nullptr);
  EXPECT_EQ(file.getStrings("A"), nullptr);
  EXPECT_EQ(file.getCoordinateSystem(), nullptr);
  std::vector<hString> names;
  std::vector<DataType> types;
  file.getAttributeNamesAndFormats(names, types);
  EXPECT_TRUE(names.empty());
}

TEST_F(ShapefileTest, ThePrjTextIsReadAsItStands) {
  // The text is kept byte for byte, with its trailing newline and blanks; an empty .prj still
  // gives an empty string, not null.
  for (std::string const& text : {std::string("GEOGCS[\"WGS 84\"]"), std::string("PROJCS[\"x\"]\n"),
                                 std::string("   "), std::string("")}) {
    SCOPED_TRACE(text);
    // Each pass overwrites the same files, so each reader sees only its own .prj.
    shapetest::writeShapes(base("prj"), SHPT_POINT, {shapetest::point(1, 1)});
    shapetest::writeText(base("prj") + ".prj", text);
    ShapefileReader file(name("prj"));
    ASSERT_NE(file.getCoordinateSystem(), nullptr);
    EXPECT_EQ(std::string(file.getCoordinateSystem()), text);
  }
}

TEST_F(ShapefileTest, ANameWithADotInItsRootOpensThatFile) {
  shapetest::writeShapes(base("my.roads"), SHPT_POINT, {shapetest::point(4, 5)});
  shapetest::writeShapes(base("my"), SHPT_POINT, {shapetest::point(1, 1), shapetest::point(2, 2)});
  hFilename dotted(hString((base("my.roads") + ".shp").c_str()));
  // clearExtension removes only .shp, so the root keeps .roads and the one-point file opens, not
  // the two-point my.
  dotted.clearExtension();
  ShapefileReader file(dotted);
  ASSERT_TRUE(file.isOpen());
  EXPECT_EQ(file.getNumberOfShapes(), 1);
}

TEST_F(ShapefileTest, AnUnopenableFileIsReportedAndLeftClosed) {
  ShapefileReader file(name("absent"));
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.getNumberOfShapes(), 0);
  EXPECT_FALSE(file.read(1, 1));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "ERROR:ShapefileReader:Could not open shapefile " + base("absent") +
                        ".\nCheck the spelling, the permissions, and that both data (.shp) and index (.shx) files "
                        "are present.");
  // Cleared so the refusals below are checked alone; they are reported even on an unopened reader.
  log.clear();
  double x = 1, y = 2;
  file.addShape(1, &x, &y);
  file.addShape(1.0, 2.0, 3.0);
  EXPECT_EQ(log, std::vector<std::string>(2, "ERROR:ShapefileReader:Cannot add shapes to a file opened for read-only."));
}

TEST_F(ShapefileTest, RecordsShapelibCannotReadAreReportedAsNullShapes) {
  shapetest::writeShapes(base("bad"), SHPT_POINT,
                         {shapetest::point(1, 1), shapetest::point(2, 2), shapetest::point(3, 3)});
  shapetest::writeTable(base("bad"), {{"ID", 'N', 3, 0}}, {{"1"}, {"2"}, {"3"}});
  // Point record 1 of the index far beyond the end of the .shp.
  {
    // Four bytes of the index are overwritten in place; the stream closes at the end of the block,
    // before the reader opens the files.
    std::fstream shx(base("bad") + ".shx", std::ios::in | std::ios::out | std::ios::binary);
    shx.seekp(100 + 8);
    unsigned char const far[4] = {0x00, 0x10, 0x00, 0x00};
    shx.write(reinterpret_cast<char const*>(far), 4);
  }
  ShapefileReader file(name("bad"));
  ASSERT_TRUE(file.isOpen());
  // Record 1 is dropped with one error, and records 0 and 2 remain.
  EXPECT_EQ(file.getNumberOfShapes(), 2);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "ERROR:Shapefile:Record 1 of shapefile " + base("bad") +
                        " cannot be read; it is taken as a null shape.");
  ASSERT_TRUE(file.read(1, 2));
  EXPECT_EQ(values(file.getX(), 2), (std::vector<double>{1, 3}));
  int const* id = file.getIntegers("ID");
  // IDs still follow the records: 1 and 3.
  EXPECT_EQ((std::vector<int>{id[0], id[1]}), (std::vector<int>{1, 3}));
}

TEST_F(ShapefileTest, TheWriterAppendsShapesOfItsSubclassType) {
  struct Case {
    char const* subClass;
    int type;
  };
  // points and the empty subclass both fall through to PointZ.
  for (Case const c : {Case{"polygons", SHPT_POLYGON}, Case{"polylines", SHPT_ARC}, Case{"points", SHPT_POINTZ},
                       Case{"", SHPT_POINTZ}}) {
    SCOPED_TRACE(c.subClass);
    std::string const n = std::string("w") + c.subClass;
    {
      // The writer lives in this block so that it is destroyed, and its files complete, before
      // shapelib reopens them.
      ShapefileWriter writer(name(n), hLCString(c.subClass));
      ASSERT_TRUE(writer.isOpen());
      double x[] = {0, 4, 4, 0};
      double y[] = {0, 0, 3, 0};
      // PointZ takes a single vertex and the other types take the four given; the 2-D call gives
      // PointZ a z of 0.
      writer.addShape(c.type == SHPT_POINTZ ? 1 : 4, x, y);
      // The 3-D call appends a one-vertex shape of the file's type; only its x is checked for
      // every type, and its z only for PointZ.
      writer.addShape(7.0, 8.0, 9.0);
      EXPECT_EQ(writer.getNumberOfShapes(), 2);
      EXPECT_FALSE(writer.read(1, 1));  // nothing to read in a created file
    }
    EXPECT_FALSE(std::filesystem::exists(base(n) + ".dbf"));
    EXPECT_FALSE(std::filesystem::exists(base(n) + ".prj"));
    SHPHandle h = SHPOpen((base(n) + ".shp").c_str(), "rb");
    ASSERT_NE(h, nullptr);
    int count = 0, type = 0;
    // Only the count and type are wanted, so no bounds are passed.
    SHPGetInfo(h, &count, &type, nullptr, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(type, c.type);
    SHPObject* first = SHPReadObject(h, 0);
    EXPECT_EQ(first->nVertices, c.type == SHPT_POINTZ ? 1 : 4);
    EXPECT_EQ(first->padfY[first->nVertices - 1], c.type == SHPT_POINTZ ? 0.0 : 0.0);
    if (c.type == SHPT_POINTZ) {
      EXPECT_EQ(first->padfZ[0], 0.0);
    }
    SHPDestroyObject(first);
    SHPObject* second = SHPReadObject(h, 1);
    EXPECT_EQ(second->padfX[0], 7.0);
    if (c.type == SHPT_POINTZ) {
      EXPECT_EQ(second->padfZ[0], 9.0);
    }
    SHPDestroyObject(second);
    SHPClose(h);
  }
}

TEST_F(ShapefileTest, AWriterThatCannotCreateReportsAndWritesNothing) {
  // The directory does not exist, so creation fails.
  ShapefileWriter writer(name("no/such/dir/out"), hLCString("polygons"));
  EXPECT_FALSE(writer.isOpen());
  double x = 1, y = 1;
  writer.addShape(1, &x, &y);
  // The refused shape is not counted, and the only message is the creation error.
  EXPECT_EQ(writer.getNumberOfShapes(), 0);
  EXPECT_EQ(log, std::vector<std::string>{"ERROR:ShapefileWriter:Could not create new shapefile " +
                                          base("no/such/dir/out")});
}

}  // namespace
