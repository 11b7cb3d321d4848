// Recognition of the predefined formats, their specification files and what
// the formats tell by the root of their specification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "naming/StoreDescription.h"
#include "stores/text/AsciiCollator.h"
#include "stores/text/AsciiFormat.h"
#include "stores/text/testing/AsciiTestRelease.h"
#include "utility/testing/MessageLog.h"
#include "utility/testing/TestSupport.h"

namespace {

// Joins the attribute names with blanks; a name whose type is not hFLOAT64 gets ":" and its type
// number, so a float64 list reads "X Y Z" and a circle's list ends "RADIUS:11".
std::string names(std::list<Attribute> const& list) {
  std::string text;
  for (Attribute const& a : list) {
    if (!text.empty()) text += ' ';
    text += a.getName().c_str();
    if (a.getDataType() != hFLOAT64) text += ":" + std::to_string(a.getDataType());
  }
  return text;
}

// Each test gets a new release, which makes the files and paths the tests use, and a message log
// whose take() returns the reports made so far.
class AsciiRecognitionTest : public ::testing::Test {
 protected:
  AsciiTestRelease release;
  MessageLog log;
};

TEST_F(AsciiRecognitionTest, TheDirectoryIsCapiInTheSupportFiles) {
  // The expected directory is the release's system files directory with its last 12 characters
  // dropped, followed by "SupportFiles/Capi/".
  EXPECT_EQ(std::string(AsciiFormat::getDirectory().c_str()), release.systemFilesDirectory().substr(0, release.systemFilesDirectory().size() - 12) + "SupportFiles/Capi/");
}

TEST_F(AsciiRecognitionTest, MarkersInOrder) {
  struct Case {
    char const* text;
    char const* file;  // empty: no match
  };
  // Markers are case-sensitive and may sit anywhere in the text. Where a text holds several, the
  // table fixes the winner: a mapdata or polylines marker beats the "size" and "colour" words that
  // alone select the shapes format. An empty text matches nothing.
  std::vector<Case> const cases = {
      {"SOLVANE HORIZON V1.0\nLINEX 1 1 1", "SolvaneHorizon2.txf"},
      {"x SOLVANE POLYGONS V1.0", "SolvanePolygons.txf"},
      {"SOLVANE POLYLINES V1.0\n", "SolvanePolylines.txf"},
      {"colour 1 0 0\nsize 2\n", "SolvaneShapes.txf"},
      {"SOLVANE MAPDATA V1.0\n", "SolvaneMapData.txf"},
      {"Quarnel XYZ data file\n", "Quarnel_XYZ.txf"},
      {"header\ndescription: fold\n", "TovrinFoldMap.txf"},
      {"description: SOLVANE HORIZON V1.0", "SolvaneHorizon2.txf"},
      {"size 2 SOLVANE MAPDATA V1.0", "SolvaneMapData.txf"},
      {"size 2 colour SOLVANE POLYLINES V1.0", "SolvanePolylines.txf"},
      {"solvane horizon v1.0", ""},
      {"Size 2 Colour 1 0 0", ""},
      {"size 2 color 1 0 0", ""},
      {"quarnel xyz", ""},
      {"", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    // An empty file name in the table means no match, which getSpecification gives as an empty
    // name.
    std::string const expected = *c.file ? capiPath(c.file) : std::string();
    EXPECT_EQ(std::string(AsciiFormat::getSpecification(c.text).c_str()), expected);
  }
}

TEST_F(AsciiRecognitionTest, FilesAreRecognisedByTheirFirst256Bytes) {
  // Only the first 256 bytes are searched: the marker starting at byte 245 is found, and the one
  // starting at byte 250 is not.
  std::string const late = std::string(250, ' ') + "Quarnel XYZ data file\n";
  std::string const early = std::string(245, ' ') + "Quarnel XYZ data file\n";
  EXPECT_EQ(std::string(AsciiFormat::getSpecification(release.file("late.dat", late)).c_str()), "");
  EXPECT_EQ(std::string(AsciiFormat::getSpecification(release.file("early.dat", early)).c_str()), capiPath("Quarnel_XYZ.txf"));
  // An empty file and a file that does not exist both give an empty name.
  EXPECT_EQ(std::string(AsciiFormat::getSpecification(release.file("empty.dat", "")).c_str()), "");
  EXPECT_EQ(std::string(AsciiFormat::getSpecification(hFilename(release.localPath("missing.dat").c_str())).c_str()), "");
  // A NUL among the first bytes does not hide a later marker.
  std::string const withNul = std::string("ab\0cd ", 6) + "SOLVANE MAPDATA V1.0\n";
  EXPECT_EQ(std::string(AsciiFormat::getSpecification(release.file("nul.dat", withNul)).c_str()), capiPath("SolvaneMapData.txf"));
}

TEST_F(AsciiRecognitionTest, TheListedSpecificationsAreTheStaticOnesInNameOrder) {
  // After installSpecifications, only the four non-dynamic files are listed, sorted by name; the
  // dynamic horizon, fold-map and shapes files of the next test are left out.
  release.installSpecifications();
  std::vector<std::string> listed;
  for (hFilename const& f : AsciiFormat::getSpecifications()) listed.push_back(f.c_str());
  EXPECT_EQ(listed, (std::vector<std::string>{capiPath("Quarnel_XYZ.txf"), capiPath("SolvaneMapData.txf"),
                                              capiPath("SolvanePolygons.txf"), capiPath("SolvanePolylines.txf")}));
  // Kept for the life of the process.
  release.capi("AAA.txf", "<SingleLineRecords>A</SingleLineRecords>");
  // AAA.txf was written after the first listing, so the kept list still has four entries and does
  // not include it.
  EXPECT_EQ(AsciiFormat::getSpecifications().size(), 4u);
}

TEST_F(AsciiRecognitionTest, TheInstalledSpecificationsDescribeTheirFormats) {
  release.installSpecifications();
  struct Case {
    char const* file;
    bool dynamic;
    char const* attributes;
    int lastHeaderLine;
    char const* storeClass;
    char const* subClass;
    char const* identifier;
  };
  // Dynamic formats are completed from the data file's header, so their specifications list no
  // attributes, except shapes with X Y Z. The last header line counts the identification line, a
  // NUMATTR line where there is one, and the attribute lines: 1 + 2 = 3 for polygons, 1 + 1 + 3 =
  // 5 for mapdata.
  std::vector<Case> const cases = {
      {"SolvaneHorizon2.txf", true, "", 0, "horizon", "", "SOLVANE HORIZON V1.0\n"},
      {"TovrinFoldMap.txf", true, "", 0, "horizon", "", ""},
      {"SolvaneShapes.txf", true, "X Y Z", 0, "shapes", "generic", "size "},
      {"SolvanePolygons.txf", false, "X Y", 3, "shapes", "polygons", "SOLVANE POLYGONS V1.0\n"},
      {"SolvanePolylines.txf", false, "X Y", 3, "shapes", "polylines", "SOLVANE POLYLINES V1.0\n"},
      {"SolvaneMapData.txf", false, "X Y Z", 5, "generic", "", "SOLVANE MAPDATA V1.0\n"},
      {"Quarnel_XYZ.txf", false, "X Y Z", 4, "generic", "", "Quarnel XYZ data file\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.file);
    AsciiFormat format{hFilename(capiPath(c.file).c_str())};
    EXPECT_EQ(format.isDynamic(), c.dynamic);
    EXPECT_EQ(names(format.getAttributeList()), c.attributes);
    EXPECT_EQ(format.getLastHeaderLine(), c.lastHeaderLine);
    EXPECT_EQ(std::string(format.getStoreClass().c_str()), c.storeClass);
    EXPECT_EQ(std::string(format.getStoreSubClass().c_str()), c.subClass);
    EXPECT_EQ(std::string(format.getFormatIdentifier().c_str()), c.identifier);
    EXPECT_TRUE(format.hasClass());
    EXPECT_TRUE(format.hasSubClass());
  }
  // None of the installed specifications makes the parser report an error.
  EXPECT_TRUE(log.take().empty());
}

TEST_F(AsciiRecognitionTest, ClassesAndIdentifiersOfOtherRoots) {
  // Class, subclass and identifier go by the specification's root name: the root without the 2 is
  // of the generic class yet keeps the horizon identifier.
  AsciiFormat old(hFilename(capiPath("SolvaneHorizon.txf").c_str()));
  EXPECT_EQ(std::string(old.getStoreClass().c_str()), "generic");
  EXPECT_EQ(std::string(old.getFormatIdentifier().c_str()), "SOLVANE HORIZON V1.0\n");
  // An unknown root gives the generic class with an empty subclass and identifier.
  AsciiFormat other(hFilename(capiPath("Mine.txf").c_str()));
  EXPECT_EQ(std::string(other.getStoreClass().c_str()), "generic");
  EXPECT_EQ(std::string(other.getStoreSubClass().c_str()), "");
  EXPECT_EQ(std::string(other.getFormatIdentifier().c_str()), "");
}

// What the ASCII store writes for the static formats (identification line,
// attribute lines, values printed with %lg or, for variable-length
// records, %.15G blocks each followed by an empty line) reads back through
// the installed specifications: the header is skipped and every record found.
TEST_F(AsciiRecognitionTest, TheStaticSpecificationsReadWhatTheStoreWrites) {
  release.installSpecifications();
  struct Case {
    char const* name;
    std::string text;
    int firstDataLine;
    int records;
  };
  std::vector<Case> const cases = {
      {"xyz", "Quarnel XYZ data file\nATTRIBUTE X\nATTRIBUTE Y\nATTRIBUTE Z\n1 2 3\n4.5 5 6\n7 8 9\n", 4, 3},
      {"mapdata", "SOLVANE MAPDATA V1.0\nNUMATTR 3\nATTRIBUTE X\nATTRIBUTE Y\nATTRIBUTE Z\n1 2 3\n4 5 6\n", 5, 2},
      {"polygons", "SOLVANE POLYGONS V1.0\nATTRIBUTE X\nATTRIBUTE Y\n\n1 2\n3 4\n5 6\n\n7 8\n9 10\n\n", 3, 2},
      {"polylines", "SOLVANE POLYLINES V1.0\nATTRIBUTE X\nATTRIBUTE Y\n\n1 2\n3 4\n\n", 3, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    hFilename const data = release.file(std::string(c.name) + ".dat", c.text);
    AsciiFormat format(AsciiFormat::getSpecification(data));
    // The collator reads the text through the recognised format; the first data line equals the
    // number of header lines, and each blank-line-ended block counts as one polygon or polyline
    // record.
    AsciiCollator collator(c.text.data(), static_cast<int>(c.text.size()), format);
    EXPECT_EQ(collator.getFirstDataLine(), c.firstDataLine);
    EXPECT_EQ(collator.getNumberOfDataRecords(), c.records);
  }
  EXPECT_TRUE(log.take().empty());
}

TEST_F(AsciiRecognitionTest, ShapeAttributeLists) {
  // The shapes specification is written with X Y Z, so each case starts from those attributes.
  hFilename const shapes = release.capi("SolvaneShapes.txf", "<SingleLineRecords>X Y Z</SingleLineRecords>");
  struct Case {
    char const* type;
    char const* attributes;
  };
  // Each shape type swaps in its own list; a name without a type suffix is float64.
  std::vector<Case> const cases = {
      {"line", "X1 Y1 Z1 X2 Y2 Z2"},
      {"triangle", "X1 Y1 Z1 X2 Y2 Z2 X3 Y3 Z3"},
      {"circle", "X Y Z RADIUS:11"},
      {"sphere", "X Y Z"},
      {"text", "X Y Z VALUE:17"},
      {"well", "X Y Z HEIGHT"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.type);
    AsciiFormat format(shapes);
    EXPECT_EQ(names(format.getAttributeList(hString(c.type))), c.attributes);
  }
  // The circle list stays once set: the unknown type "hexagon" leaves X Y Z RADIUS in place.
  AsciiFormat format(shapes);
  format.getAttributeList(hString("circle"));
  EXPECT_EQ(names(format.getAttributeList(hString("hexagon"))), "X Y Z RADIUS:11");
  // Under a specification of another name the shape type is ignored, and the parsed attributes are
  // returned.
  AsciiFormat other(release.capi("Other.txf", "<SingleLineRecords>A B</SingleLineRecords>"));
  EXPECT_EQ(names(other.getAttributeList(hString("sphere"))), "A B");
}

}  // namespace
