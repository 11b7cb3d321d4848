/*
 * Tests the parsing of the datum table on in-memory text. It also tests the file reading through
 * OGRProjector and CoordinateDatum, writing the table into the fixture's directory.
 */
#include "geometry/GeodeticDatumTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/OGRProjector.h"
#include "geometry/testing/ProjectorTestSupport.h"

namespace {

// Runs parse over the whole string and turns each hString entry into a std::string for comparison.
std::vector<std::string> parsed(std::string const& text) {
  std::vector<hString> out;
  GeodeticDatumTable::parse(text.data(), static_cast<long long>(text.size()), out);
  std::vector<std::string> texts;
  for (hString const& s : out) texts.push_back(testText(s));
  return texts;
}

using Lines = std::vector<std::string>;
// parse skips this first line whatever its text, so its fields never become an entry.
char const* const kHeader = "COORD_REF_SYS_CODE,COORD_REF_SYS_NAME,DATUM_CODE,DATUM_NAME\r\n";

TEST(GeodeticDatumTable, LinesBecomeEntries) {
  struct Case {
    char const* name;
    std::string text;
    Lines entries;
  } const cases[] = {
      {"empty", "", {}},
      {"header without a line feed", "CODE,NAME", {}},
      {"header only", kHeader, {}},
      {"CRLF lines", std::string(kHeader) + "4267,NAD27,6267,North American Datum 1927\r\n4326,WGS 84,6326,WGS84\r\n",
       {"EPSG:4267 NAD27 (North American Datum 1927)", "EPSG:4326 WGS 84 (WGS84)"}},
      // A line feed alone: the line's last character goes.
      {"LF line", std::string(kHeader) + "4267,NAD27,6267,North American Datum 1927\n",
       {"EPSG:4267 NAD27 (North American Datum 192)"}},
      {"no final line feed", std::string(kHeader) + "4267,NAD27,6267,NAD27 datum\r\n4326,WGS 84,6326,WGS84",
       {"EPSG:4267 NAD27 (NAD27 datum)"}},
      // Quotation marks do not protect a comma: the fields shift.
      {"quoted comma", std::string(kHeader) + "4999,\"Name, with comma\",6999,Datum\r\n",
       {"EPSG:4999 \"Name (6999)"}},
      {"short lines", std::string(kHeader) + "4267,NAD27\r\n4268\r\n4269,NAD83,6269\r\n",
       {"EPSG:4267 NAD27 ()", "EPSG:4268  ()", "EPSG:4269 NAD83 ()"}},
      {"empty lines", std::string(kHeader) + "\r\n\n4267,NAD27,6267,D\r\n",
       {"EPSG:  ()", "EPSG:  ()", "EPSG:4267 NAD27 (D)"}},
      {"more than four fields", std::string(kHeader) + "4267,NAD27,6267,D,extra,more\r\n", {"EPSG:4267 NAD27 (D)"}},
      {"a trailing comma", std::string(kHeader) + "4267,NAD27,6267,\r\n", {"EPSG:4267 NAD27 ()"}},
  };
  // Trace of "short lines": for "4268\r" the stop excludes the '\r', field 0 is "4268", and the
  // loop ends with the later fields empty. The entry is "EPSG:4268  ()", with two spaces.
  for (auto const& c : cases) EXPECT_EQ(parsed(c.text), c.entries) << c.name;
}

using GeodeticDatumTableFile = ProjectorTest;

TEST_F(GeodeticDatumTableFile, ReadsTheReleaseTableThroughTheFileLayer) {
  myDir.write("rel/SupportFiles/Grid/gcs.csv", std::string(kHeader) + "4267,NAD27,6267,North American Datum 1927\r\n" +
                                                   "4326,WGS 84,6326,World Geodetic System 1984\r\n");
  // Both readers append, leaving "first" in place; each adds the table's two entries, so five in
  // all.
  std::vector<hString> out = {"first"};
  OGRProjector::getGeodeticDatumDescriptions(out);
  CoordinateDatum::getGeodeticDatumDescriptions(out);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_STREQ(out[0].c_str(), "first");
  EXPECT_STREQ(out[1].c_str(), "EPSG:4267 NAD27 (North American Datum 1927)");
  EXPECT_STREQ(out[2].c_str(), "EPSG:4326 WGS 84 (World Geodetic System 1984)");
  EXPECT_STREQ(out[4].c_str(), "EPSG:4326 WGS 84 (World Geodetic System 1984)");

  // An empty file gives nothing: read makes no read call for a zero length, and parse finds no
  // header line.
  myDir.write("rel/SupportFiles/Grid/gcs.csv", "");
  out.clear();
  OGRProjector::getGeodeticDatumDescriptions(out);
  EXPECT_TRUE(out.empty());
}

TEST_F(GeodeticDatumTableFile, AMissingTableIsTheFileLayersFatalReport) {
  // Removing the table makes the open fail; raisedBy captures the fatal report so its text can be
  // checked.
  std::remove(myDir.file("rel/SupportFiles/Grid/gcs.csv").c_str());
  std::vector<hString> out;
  Raised r = raisedBy([&] { OGRProjector::getGeodeticDatumDescriptions(out); });
  ASSERT_TRUE(r.raised);
  EXPECT_NE(r.reason.find("File-:" + myDir.file("rel/SupportFiles/Grid/gcs.csv") + " Last error ("), std::string::npos)
      << r.reason;
  EXPECT_NE(r.reason.find("has not been cleared."), std::string::npos) << r.reason;
  // Nothing is appended when the open fails.
  EXPECT_TRUE(out.empty());
}

}  // namespace
