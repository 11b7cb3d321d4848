// Formats completed from horizon and fold-map headers, formats inferred
// from data images, attribute descriptions and the grid of a format.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "naming/StoreDescription.h"
#include "stores/text/AsciiCollator.h"
#include "stores/text/AsciiFormat.h"
#include "stores/text/testing/AsciiTestRelease.h"
#include "utility/UtlExcept.h"
#include "utility/testing/MessageLog.h"
#include "utility/testing/TestSupport.h"

namespace {

// Joins "NAME:type" with single spaces, the type being the integer value of the data type.
std::string names(std::list<Attribute> const& list) {
  std::string text;
  for (Attribute const& a : list) {
    if (!text.empty()) text += ' ';
    text += std::string(a.getName().c_str()) + ":" + std::to_string(a.getDataType());
  }
  return text;
}

// Writes each pair as "(first,second)" with no separator, for example "(1,12)".
std::string ranges(AsciiFormat::RangeList const& list) {
  std::string text;
  for (auto const& r : list) text += "(" + std::to_string(r.first) + "," + std::to_string(r.second) + ")";
  return text;
}

class AsciiDynamicTest : public ::testing::Test {
 protected:
  AsciiDynamicTest() { release.installSpecifications(); }

  StoreDescription describe(std::string const& data, std::string const& specification) {
    // Each call writes a fresh file data0.dat, data1.dat, and so on, so descriptions within a test
    // never share a file.
    return release.describe("data" + std::to_string(myCount++) + ".dat", data, specification);
  }

  // Completing the format from the text is refused with a reason holding reason.
  void expectRefused(std::string const& text, char const* specification, char const* reason) {
    try {
      // The constructor completes the format from the described data and must throw UtlExcept.
      // Only a substring of the reason is checked.
      AsciiFormat format(describe(text, specification));
      ADD_FAILURE() << "accepted";
    } catch (UtlExcept const& e) {
      EXPECT_NE(testText(e.getReason()).find(reason), std::string::npos) << testText(e.getReason());
    }
  }

  AsciiTestRelease release;
  MessageLog log;
  int myCount = 0;
};

TEST_F(AsciiDynamicTest, HorizonHeaderCompletesTheFormat) {
  std::string const text = horizonHeader() + "SURFACE 2 top\n10 1 5\n10 3 6\n";
  AsciiFormat format(describe(text, "SolvaneHorizon2.txf"));
  // The cast selects the const accessor, which throws on an empty grid, so success here shows the
  // header filled the grid.
  CMPBasicGrid const& grid = static_cast<AsciiFormat const&>(format).getCMPBasicGrid();
  EXPECT_EQ(grid.getNumCrosslines(), 5);
  EXPECT_EQ(grid.getNumInlines(), 5);
  EXPECT_EQ(grid.getFirstCrossline(), 1);
  EXPECT_EQ(grid.getCrosslineInc(), 2);
  EXPECT_EQ(grid.getFirstInline(), 10);
  EXPECT_EQ(grid.getInlineInc(), 5);
  EXPECT_FLOAT_EQ(grid.getCrosslineInterval(), 25.0f);
  EXPECT_FLOAT_EQ(grid.getInlineInterval(), 50.0f);
  EXPECT_DOUBLE_EQ(grid.getSurveyOrigin().getX(), 1000.5);
  EXPECT_DOUBLE_EQ(grid.getSurveyOrigin().getY(), 2000.0);
  EXPECT_DOUBLE_EQ(grid.getRotationAngle(), 0.0);
  EXPECT_EQ(grid.getFirstCMP(), 1);
  EXPECT_EQ(grid.getUnits(), CMPBasicGrid::METERS);
  EXPECT_EQ(grid.getOrdering(), CMPBasicGrid::ALONG_INLINES);
  EXPECT_TRUE(format.areRecordsSingleLine());
  EXPECT_EQ(std::string(format.getZAttributeName().c_str()), "TIME");
  EXPECT_EQ(format.getNumberOfRecordSets(), 1);
  // XLINE is CROSSLINE; time differs from the value name TIME and stays float64.
  EXPECT_EQ(names(format.getAttributeList()), "INLINE:5 CROSSLINE:5 TIME:12");
  EXPECT_EQ(ranges(format.getHeaderRangesList()), "(1,12)");
  EXPECT_TRUE(log.take().empty());

  AsciiFormat upper(describe(horizonHeader("1 2 9", "10 5 30", "time", "1",
                                           "NUMATTR 2\nATTRIBUTE TIME\nATTRIBUTE DEPTH\n") + "SURFACE 1 a\n1 2\n",
                             "SolvaneHorizon2.txf"));
  EXPECT_EQ(names(upper.getAttributeList()), "TIME:11 DEPTH:7");
  EXPECT_EQ(ranges(upper.getHeaderRangesList()), "(1,11)");
}

TEST_F(AsciiDynamicTest, HorizonWithoutADomain) {
  // Ten header lines, from the marker to ATTRIBUTE, give the range (1,10). An empty DOMAIN yields
  // an empty Z attribute name, and trailing blanks after values are tolerated.
  std::string const text = "SOLVANE HORIZON V1.0\nLINEX 1 1 2\nLINEY 1 1 2\nSTEPX 1\nSTEPY 1\nORIGIN 0 0 \nDOMAIN \n"
                           "NUMSURFACES 1         \nNUMATTR 1\nATTRIBUTE TIME\nSURFACE 1 a\n1\n";
  AsciiFormat format(describe(text, "SolvaneHorizon2.txf"));
  EXPECT_EQ(std::string(format.getZAttributeName().c_str()), "");
  EXPECT_EQ(format.getNumberOfRecordSets(), 1);
  EXPECT_EQ(names(format.getAttributeList()), "TIME:12");
  EXPECT_EQ(ranges(format.getHeaderRangesList()), "(1,10)");
}

TEST_F(AsciiDynamicTest, HorizonReadsBackWhatTheStoreWrites) {
  std::string const text = horizonHeader("1 1 3", "100 1 101", "TIME", "2") + "SURFACE 3 top\n100 1 1.5\n100 2 1.5\n"
                           "100 3 1.5\nSURFACE 2 base\n101 1 2\n101 2 2\n";
  AsciiFormat format(describe(text, "SolvaneHorizon2.txf"));
  // The collator walks the in-memory text with the completed format; findRecordSet counts sets
  // from 1.
  AsciiCollator collator(text.data(), static_cast<int>(text.size()), format);
  EXPECT_EQ(std::string(collator.getRecordSetName().c_str()), "top");
  EXPECT_EQ(collator.getNumberOfDataRecords(), 3);
  collator.findRecordSet(2);
  EXPECT_EQ(std::string(collator.getRecordSetName().c_str()), "base");
  EXPECT_EQ(collator.getFirstDataLine(), 17);
  EXPECT_EQ(collator.getNumberOfDataRecords(), 2);
  EXPECT_TRUE(log.take().empty());
}

TEST_F(AsciiDynamicTest, HorizonHeadersThatDescribeNoGridAreRefused) {
  struct Case {
    char const* label;
    std::string text;
    char const* reason;
  };
  // One surface with one data line, enough to pass every check except the one each case breaks.
  std::string const body = "SURFACE 1 a\n1 1 1\n";
  // "9 2 1" puts the first crossline after the last. "3" surfaces meet a body with only one, and
  // the huge count is echoed in the reason.
  std::vector<Case> const cases = {
      {"zero crossline increment", horizonHeader("1 0 9") + body, "neither may be 0"},
      {"zero inline increment", horizonHeader("1 2 9", "10 0 30") + body, "neither may be 0"},
      {"negative attribute count", horizonHeader("1 2 9", "10 5 30", "time", "1", "NUMATTR -2\n") + body,
       "negative attribute count"},
      {"a letter for a number", horizonHeader("1 x 9") + body, "crossline increment is missing or not a number"},
      {"a header cut short", "SOLVANE HORIZON V1.0\nLINEX 1 2 9\nLINEY 10 5", "last inline is missing"},
      {"missing attribute lines", horizonHeader("1 2 9", "10 5 30", "time", "1", "NUMATTR 4\nATTRIBUTE A\n"),
       "ends before its ATTRIBUTE"},
      {"no surface", horizonHeader("1 2 9", "10 5 30", "time", "0") + body, "gives 0 surfaces"},
      {"more surfaces than lines left", horizonHeader("1 2 9", "10 5 30", "time", "3") + body, "gives 3 surfaces"},
      {"a huge surface count", horizonHeader("1 2 9", "10 5 30", "time", "2000000000") + body, "2000000000"},
      {"lines that describe no grid", horizonHeader("9 2 1") + body, "describe no grid"},
      {"an empty file", "", "ends before its LINEX"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    expectRefused(c.text, "SolvaneHorizon2.txf", c.reason);
  }
}

TEST_F(AsciiDynamicTest, SurfaceCountOfLargeFilesIsBoundedByTheirSize) {
  // More than the 10000 bytes read: the surface count may exceed the lines read.
  std::string text = horizonHeader("1 1 2", "1 1 2", "TIME", "400");
  // Each surface adds two lines. findRecordSet(400) reaches the last one, whose name is s399
  // because the names count from 0.
  for (int s = 0; s < 400; ++s) text += "SURFACE 1 s" + std::to_string(s) + "\n1 1 1.0000000000\n";
  ASSERT_GT(text.size(), 10000u);
  AsciiFormat format(describe(text, "SolvaneHorizon2.txf"));
  EXPECT_EQ(format.getNumberOfRecordSets(), 400);
  AsciiCollator collator(text.data(), static_cast<int>(text.size()), format);
  collator.findRecordSet(400);
  EXPECT_EQ(std::string(collator.getRecordSetName().c_str()), "s399");
}

TEST_F(AsciiDynamicTest, FoldMapHeaderCompletesTheFormat) {
  std::string const text = foldHeader() + "1,1,3;2,1,4;\n";
  AsciiFormat format(describe(text, "TovrinFoldMap.txf"));
  CMPBasicGrid const& grid = static_cast<AsciiFormat const&>(format).getCMPBasicGrid();
  EXPECT_EQ(grid.getNumCrosslines(), 40000);
  EXPECT_EQ(grid.getNumInlines(), 40000);
  EXPECT_EQ(grid.getFirstCrossline(), 11);
  EXPECT_EQ(grid.getFirstInline(), -11);
  EXPECT_EQ(grid.getCrosslineInc(), 2);
  EXPECT_EQ(grid.getInlineInc(), 1);
  EXPECT_FLOAT_EQ(grid.getCrosslineInterval(), 12.5f);
  EXPECT_FLOAT_EQ(grid.getInlineInterval(), 25.0f);
  EXPECT_DOUBLE_EQ(grid.getRWOrigin().getX(), 500000.5);
  EXPECT_DOUBLE_EQ(grid.getRWOrigin().getY(), 6000000.25);
  EXPECT_DOUBLE_EQ(grid.getSurveyOrigin().getX(), 0.0);
  // The rotation read from the header is a quarter turn.
  EXPECT_NEAR(grid.getRotationAngle(), M_PI / 2, 1e-12);
  EXPECT_TRUE(format.areLinesMultiRecord());
  EXPECT_EQ(format.getRecordSeparator(), ';');
  EXPECT_EQ(format.getItemSeparator(), ',');
  EXPECT_EQ(std::string(format.getZAttributeName().c_str()), "CMP.FOLD");
  EXPECT_EQ(names(format.getAttributeList()), "INLINE:5 CROSSLINE:5 XCOORD:12 YCOORD:12 CMP.FOLD:5");
  EXPECT_EQ(ranges(format.getHeaderRangesList()), "(1,15)");

  // Written back, the multi-record layout becomes repeating records.
  hFilename const written(release.localPath("fold.txf").c_str());
  format.write(written);
  AsciiFormat back(written);
  // The written specification answers false to all three layout queries.
  EXPECT_FALSE(back.areRecordsSingleLine() || back.areRecordsMultiLine() || back.areLinesMultiRecord());
  EXPECT_TRUE(log.take().empty());
}

TEST_F(AsciiDynamicTest, FoldMapRounding) {
  // The third and fourth arguments become the first crossline and first inline. Here -10.5 rounds
  // to -11 and 10.4999 to 10.
  AsciiFormat up(describe(foldHeader("0", "0", "-10.5", "10.4999"), "TovrinFoldMap.txf"));
  EXPECT_EQ(static_cast<AsciiFormat const&>(up).getCMPBasicGrid().getFirstCrossline(), -11);
  EXPECT_EQ(static_cast<AsciiFormat const&>(up).getCMPBasicGrid().getFirstInline(), 10);
}

TEST_F(AsciiDynamicTest, FoldMapHeadersWithoutTheirTokensAreRefused) {
  std::string const full = foldHeader();
  struct Case {
    char const* label;
    std::string text;
    char const* reason;
  };
  // The "datatype:" token is matched in lower case only, so "Datatype:" is refused. Refusal
  // reasons name the token position that ran out or failed to parse.
  std::vector<Case> const cases = {
      {"no datatype:", "description: fold map\n1 2 3\n", "holds no \"datatype:\""},
      {"datatype: in other case", "description:\nDatatype: 1 2 3", "holds no \"datatype:\""},
      {"cut short", full.substr(0, full.find("12.5")), "ends before token 21"},
      {"a word for a number", foldHeader("east"), "Token 10 after"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    expectRefused(c.text, "TovrinFoldMap.txf", c.reason);
  }
}

TEST_F(AsciiDynamicTest, OtherDynamicSpecificationsAndMissingDataFilesStayAsSpecified) {
  // A dynamic specification other than horizon or fold map keeps its specified attributes.
  AsciiFormat shapes(describe("size 2\ncolour 1 0 0\ncircle 1 2 3 4\n", "SolvaneShapes.txf"));
  EXPECT_TRUE(shapes.isDynamic());
  EXPECT_EQ(names(shapes.getAttributeList()), "X:12 Y:12 Z:12");
  StoreDescription missing(hFilename(release.localPath("none.dat").c_str()));
  missing.setFormatSpec(AsciiFormat::getDirectory() + "SolvaneHorizon2.txf");
  // With its data file missing, the horizon format stays uncompleted: no attributes, and the const
  // grid accessor throws.
  AsciiFormat horizon(missing);
  EXPECT_TRUE(horizon.getAttributeList().empty());
  EXPECT_THROW(static_cast<AsciiFormat const&>(horizon).getCMPBasicGrid(), UtlExcept);
}

TEST_F(AsciiDynamicTest, DataImages) {
  // A data image with three numeric columns and no header matches the XYZ specification by path.
  AsciiFormat numeric("1 2 3\n4 5 6\n");
  EXPECT_TRUE(numeric.getHeaderRangesList().empty());
  EXPECT_EQ(std::string(numeric.getFilename().c_str()), capiPath("Quarnel_XYZ.txf"));
  EXPECT_EQ(names(numeric.getAttributeList()), "X:12 Y:12 Z:12");

  // Five numeric columns after two text lines get attributes named 1 to 5, and still no header
  // range.
  AsciiFormat five("title line\nunits\n1 2 3 4 5\n6 7 8 9 10\n");
  EXPECT_EQ(names(five.getAttributeList()), "1:12 2:12 3:12 4:12 5:12");
  EXPECT_TRUE(five.getHeaderRangesList().empty());

  AsciiFormat none("1 2 3");
  EXPECT_TRUE(none.getAttributeList().empty());

  // A last line without a line feed is never looked at: no numeric line, no header.
  AsciiFormat text("a b\n1 2");
  EXPECT_TRUE(text.getHeaderRangesList().empty());
  EXPECT_TRUE(text.getAttributeList().empty());
}

TEST_F(AsciiDynamicTest, DataImagesMatchingAPredefinedSpecification) {
  // Installs a five-column specification that the same image now matches, taking its names and
  // types from the specification.
  release.capi("Five.txf",
               "<Header Lines=\"1-9\"></Header><SingleLineRecords Columns=\"1-2 3-4 5-6 7-8 9-10\" "
               "Formats=\"i32 f32 f64 i64 i32\">A B C D E</SingleLineRecords>");
  AsciiFormat five("title line\nunits\n1 2 3 4 5\n6 7 8 9 10\n");
  EXPECT_EQ(names(five.getAttributeList()), "A:5 B:11 C:12 D:7 E:5");
  EXPECT_EQ(five.getFormatsList().size(), 5u);
  EXPECT_FALSE(five.hasFixedColumns());
  // The header range is cut to the two text lines before the first numeric line, not the specified
  // 1-9.
  EXPECT_EQ(ranges(five.getHeaderRangesList()), "(1,2)");
}

TEST_F(AsciiDynamicTest, AttributeDescriptions) {
  std::list<Attribute> const attributes = {Attribute("CROSSLINE", "", hINT32, 1, 0, 0), Attribute("TIME", "", hFLOAT32, 1, 0, 0)};
  struct Case {
    char const* root;
    char const* text;
  };
  // The horizon form writes CROSSLINE as XLINE after a NUMATTR count, the map form keeps the names
  // with a count, and the XYZ form has no count.
  std::vector<Case> const cases = {
      {"SolvaneHorizon2", "NUMATTR 2\nATTRIBUTE XLINE\nATTRIBUTE TIME\n"},
      {"SolvaneMapData", "NUMATTR 2\nATTRIBUTE CROSSLINE\nATTRIBUTE TIME\n"},
      {"Quarnel_XYZ", "ATTRIBUTE CROSSLINE\nATTRIBUTE TIME\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.root);
    AsciiFormat format(hFilename(capiPath(std::string(c.root) + ".txf").c_str()));
    EXPECT_EQ(std::string(format.getAttributeDescriptions(attributes).c_str()), c.text);
  }
  AsciiFormat xyz(hFilename(capiPath("Quarnel_XYZ.txf").c_str()));
  // Without a list, the format describes its own attributes.
  EXPECT_EQ(std::string(xyz.getAttributeDescriptions().c_str()), "ATTRIBUTE X\nATTRIBUTE Y\nATTRIBUTE Z\n");
}

TEST_F(AsciiDynamicTest, DefaultGridAndTheConstAccessor) {
  AsciiFormat format(hFilename(capiPath("Quarnel_XYZ.txf").c_str()));
  AsciiFormat const& constant = format;
  try {
    // The const accessor throws while the grid is empty.
    constant.getCMPBasicGrid();
    ADD_FAILURE() << "no throw";
  } catch (UtlExcept const& e) {
    expectRaised(e, "Attempt to access empty grid.", "AsciiFormat::getCMPBasicGrid");
  }
  // The non-const accessor creates a default grid of one crossline and one inline, with unit
  // interval and metre units.
  CMPBasicGrid& grid = format.getCMPBasicGrid();
  EXPECT_EQ(grid.getNumCrosslines(), 1);
  EXPECT_EQ(grid.getNumInlines(), 1);
  EXPECT_EQ(grid.getFirstInline(), 1);
  EXPECT_FLOAT_EQ(grid.getInlineInterval(), 1.0f);
  EXPECT_EQ(grid.getUnits(), CMPBasicGrid::METERS);
  // Afterwards the const accessor returns that same object instead of throwing.
  EXPECT_EQ(&constant.getCMPBasicGrid(), &grid);
}

}  // namespace
