#ifndef GEOMETRY_TESTING_PROJECTORTESTSUPPORT_H
#define GEOMETRY_TESTING_PROJECTORTESTSUPPORT_H

// Test support (included by tests only): a release for the coordinate
// projector, the errors it reports, its trace, and PROJ's cs2cs and projinfo
// as peers.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "utility/MessageHandling.h"
#include "utility/testing/TestSupport.h"

// A release at <dir>/rel (an empty system-property table, the build's
// gcs.csv in SupportFiles/Grid) and the working directory <dir>; errors are
// recorded as "ERROR:origin:text" in myErrors, fatal reports raise.
class ProjectorTest : public testing::Test {
 protected:
  void SetUp() override {
    useTestRelease(myDir, "missing.ini");
    myDir.write("rel/SystemFiles/SystemPropertyTable2.txt", "");
    myDir.write("rel/SupportFiles/Grid/gcs.csv", TestDirectory::read(KELVO_GCS_TABLE));
    myDir.enter();
  }
  // Switches the projector's trace on (for projectors built afterwards); its file.
  std::string traceOn() {
    std::string const file = myDir.file("projector.trace");
    ::setenv("SP_COORDINATEPROJECTOR_HESKDEBUGOUTPUT", file.c_str(), 1);
    return file;
  }
  // The lines of a trace file: a line of the trace without its time stamp
  // and mark (from column 12 on, so nested lines keep two blanks a level),
  // blank ones dropped; the further lines of a multi-line text as they stand.
  static std::vector<std::string> traceLines(std::string const& file) {
    static std::regex const stamp("[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [ ><!] .*");
    std::vector<std::string> out;
    std::istringstream in(TestDirectory::read(file));
    for (std::string line; std::getline(in, line);) {
      if (std::regex_match(line, stamp)) line = line.substr(11);
      if (line.find_first_not_of(' ') != std::string::npos) out.push_back(line);
    }
    return out;
  }

  TestDirectory myDir;
  std::vector<std::string> myErrors;
  MessageHandling myHandling{MessageHandling::optionException, new MessageRecorder(myErrors)};
};

// A point as the projector takes it: longitude or easting first.
struct XY {
  double x;
  double y;
};

// Runs cs2cs from one system to the other over the points, which are given
// and answered longitude (or easting) first; reverse swaps the peer's input
// order (-r: the source system is latitude or northing first), swap its
// output order (-s). Systems are codes ("EPSG:4267") or PROJ strings
// ("+proj=longlat +ellps=clrk66", longitude first), both of one kind. A
// point the peer cannot convert comes back as NaN.
inline std::vector<XY> cs2cs(TestDirectory const& dir, std::string const& from, std::string const& to, bool reverse,
                             bool swap, std::vector<XY> const& points) {
  std::string const in = dir.file("cs2cs.in");
  std::string const out = dir.file("cs2cs.out");
  {
    std::ofstream input(in);
    input.precision(17);
    for (XY const& p : points) input << p.x << ' ' << p.y << '\n';
  }
  std::string options = "-f %.12f";
  if (reverse) options += " -r";
  if (swap) options += " -s";
  std::string const systems = from[0] == '+' ? from + " +to " + to : "'" + from + "' '" + to + "'";
  std::string const command = "cs2cs " + options + " " + systems + " < '" + in + "' > '" + out + "'";
  EXPECT_EQ(runBounded(command), 0) << command;
  std::vector<XY> result;
  std::istringstream output(TestDirectory::read(out));
  for (std::string line; std::getline(output, line);) {
    std::istringstream fields(line);
    std::string x, y;
    fields >> x >> y;
    auto number = [](std::string const& s) { return s == "*" || s == "inf" ? std::nan("") : std::stod(s); };
    result.push_back({number(x), number(y)});
  }
  EXPECT_EQ(result.size(), points.size()) << command;
  return result;
}

// The WKT1 text that projinfo gives for a system ("EPSG:26715").
inline std::string projinfoWkt1(TestDirectory const& dir, std::string const& system) {
  std::string const out = dir.file("projinfo.out");
  std::string const command = "projinfo -q -o WKT1_GDAL '" + system + "' > '" + out + "'";
  EXPECT_EQ(runBounded(command), 0) << command;
  return TestDirectory::read(out);
}

// The first value of a WKT node ("DATUM" in DATUM["North_American_Datum_1927",...]).
inline std::string wktNode(std::string const& wkt, std::string const& node) {
  std::smatch m;
  if (!std::regex_search(wkt, m, std::regex(node + "\\[\"([^\"]*)\""))) return "<no " + node + ">";
  return m[1];
}

// The n-th number of a WKT node (SPHEROID["Clarke 1866",6378206.4,294.97...] has 6378206.4 first).
inline std::string wktNumber(std::string const& wkt, std::string const& node, int n) {
  std::smatch m;
  if (!std::regex_search(wkt, m, std::regex(node + "\\[\"[^\"]*\"((?:,[-0-9.eE+]+)+)"))) return "<no " + node + ">";
  std::istringstream numbers(std::string(m[1]).substr(1));
  std::string number;
  for (int i = 0; i <= n && std::getline(numbers, number, ',');) ++i;
  return number;
}

// The value of a WKT1 parameter, as projinfo writes it.
inline std::string wktParameter(std::string const& wkt, std::string const& name) {
  std::smatch m;
  if (!std::regex_search(wkt, m, std::regex("PARAMETER\\[\"" + name + "\",([-0-9.eE+]+)\\]"))) return "<no " + name + ">";
  return m[1];
}

#endif
