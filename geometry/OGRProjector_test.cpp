/*
 * Checks the GDAL and PROJ projector from outside. Its conversions are compared against cs2cs and,
 * bit for bit, against GDAL's own transformations between the systems the projector describes.
 * Further tests cover failures that leave the arrays untouched, the 18-degree central-meridian
 * rule, the four description kinds, rebuilds triggered by projection changes and kept after a
 * failure, the trace lines of rebuilds and conversions, and the release's list of geographic
 * systems. Each test reads reported errors and trace output through the ProjectorTest fixture,
 * clearing myErrors where setters' own rebuilds would report first.
 */
#include "geometry/OGRProjector.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "geometry/testing/ProjectorTestSupport.h"

namespace {

using Projector = std::unique_ptr<CoordinateProjector>;

// Built through the base class's factory, so the tests reach the projector only through
// CoordinateProjector's interface, as its users do.
Projector newProjector() { return Projector(CoordinateProjector::newInstance()); }

// Turns an hString into a std::string, so results compare with literals and gtest can print them.
std::string str(hString const& s) { return testText(s); }

// Splits the points into the projector's two arrays and back.
struct Arrays {
  // Copies the points' x and y into separate vectors in point order; the conversions overwrite
  // these copies, never the points given.
  explicit Arrays(std::vector<XY> const& points) {
    for (XY const& p : points) {
      x.push_back(p.x);
      y.push_back(p.y);
    }
  }
  // The count as the int the conversions take.
  int n() const { return static_cast<int>(x.size()); }
  std::vector<double> x, y;
};

// A grid of longitudes and latitudes.
std::vector<XY> grid(std::vector<double> const& longitudes, std::vector<double> const& latitudes) {
  // Latitude is the outer loop, so points run row by row: longitudes {a, b} and latitudes {c, d}
  // give (a,c), (b,c), (a,d), (b,d).
  std::vector<XY> points;
  for (double lat : latitudes)
    for (double lon : longitudes) points.push_back({lon, lat});
  return points;
}

// The texts reported for a missing projected and a missing geographic system; reports arrive
// prefixed with ERROR: and the reporting function's name.
constexpr char const* kUndefinedProjected = "The projected coordinate system has not been defined.";
constexpr char const* kUndefinedGeographic = "The geographic coordinate system has not been defined.";

// --- an unconfigured projector ----------------------------------------------------------

using OGRProjectorTest = ProjectorTest;

// A conversion on a projector with no settings first tries a rebuild, which reports the missing
// projected system from the description and the missing geographic system from the transformation
// build.
TEST_F(OGRProjectorTest, UnconfiguredItReportsBothErrorsInOrderAndConvertsNothing) {
  Projector p = newProjector();
  EXPECT_FALSE(p->isValid());
  EXPECT_TRUE(myErrors.empty());  // nothing is built until it is needed
  double x[2] = {-93, -92};
  double y[2] = {30, 31};
  EXPECT_FALSE(p->convertLatLongToRW(2, x, y, 0));
  EXPECT_EQ(myErrors, (std::vector<std::string>{"ERROR:OGRProjector::getDescription:" + std::string(kUndefinedProjected),
                                                "ERROR:createCoordinateTransformations:" +
                                                    std::string(kUndefinedGeographic)}));
  EXPECT_EQ(x[0], -93);
  EXPECT_EQ(y[1], 31);
  EXPECT_FALSE(p->isValid());
  myErrors.clear();
  // The failed rebuild left no transformation, so the inverse rebuilds again and reports two
  // errors again.
  EXPECT_FALSE(p->convertRWToLatLong(2, x, y));
  EXPECT_EQ(myErrors.size(), 2u);
  EXPECT_EQ(x[1], -92);

  // A datum without a zone: the description's error, then the rebuild's own.
  myErrors.clear();
  p->getProjection().setGeodeticDatum("NAD27");
  EXPECT_EQ(myErrors, (std::vector<std::string>{"ERROR:OGRProjector::getDescription:" + std::string(kUndefinedProjected),
                                                "ERROR:createCoordinateTransformations:" +
                                                    std::string(kUndefinedProjected)}));
  // A datum alone still builds no transformation.
  EXPECT_FALSE(p->isValid());
}

// --- the peer check -----------------------------------------------------------------------

struct PeerCase {
  char const* name;
  // An EPSG projected code. 0 leaves the zone, hemisphere and datum in force; a non-zero code
  // overrides them, as the ignored zones and datums of the EPSG cases show.
  int pcs;
  int zone;
  bool north;
  char const* datum;
  // Real-world units in feet instead of meters.
  bool feet;
  // Passed to the forward conversion; only the polar case sets AllLongitudes, since its longitudes
  // circle the pole.
  int flags;
  // The same conversion for cs2cs, and its axis orders.
  char const* geographic;
  char const* projected;
  // Axis orders cs2cs must be told for the EPSG definitions; the +proj strings are longitude and
  // easting first, so their cases say false.
  bool latitudeFirst;
  bool northingFirst;
  // Given longitude first, latitude second.
  std::vector<XY> points;
};

std::vector<PeerCase> peerCases() {
  // Five longitudes 3 degrees apart around zone 15's central meridian of -93, each at three
  // latitudes: 15 points per hemisphere.
  std::vector<double> const zone15 = {-99, -96, -93, -90, -87};
  std::vector<XY> const north = grid(zone15, {25, 35.5, 45});
  std::vector<XY> const south = grid(zone15, {-5, -25.25, -45});
  // The feet cases are checked against +proj=utm strings with +units=ft, so the projector must
  // scale EPSG systems as well as UTM zones.
  return {
      {"UTM 15N on NAD27", 0, 15, true, "NAD27", false, 0, "EPSG:4267", "EPSG:26715", true, false, north},
      {"UTM 15S on NAD27", 0, 15, false, "NAD27", false, 0, "+proj=longlat +ellps=clrk66",
       "+proj=utm +zone=15 +south +ellps=clrk66", false, false, south},
      {"UTM 15N on WGS84 in feet", 0, 15, true, "WGS84", true, 0, "+proj=longlat +datum=WGS84",
       "+proj=utm +zone=15 +datum=WGS84 +units=ft", false, false, north},
      {"EPSG:26715, zone and datum ignored", 26715, 10, false, "WGS84", false, 0, "EPSG:4267", "EPSG:26715", true,
       false, north},
      {"EPSG:26715 in feet", 26715, 10, false, "WGS84", true, 0, "+proj=longlat +ellps=clrk66",
       "+proj=utm +zone=15 +ellps=clrk66 +units=ft", false, false, north},
      {"EPSG:32615 in feet", 32615, 33, false, "NAD27", true, 0, "+proj=longlat +datum=WGS84",
       "+proj=utm +zone=15 +datum=WGS84 +units=ft", false, false, north},
      {"EPSG:2193, northing first", 2193, 0, true, "", false, 0, "EPSG:4167", "EPSG:2193", true, true,
       grid({167, 170.5, 173, 175, 178}, {-35, -41.5, -47})},
      {"EPSG:2154, conic", 2154, 0, true, "", false, 0, "EPSG:4171", "EPSG:2154", true, false,
       grid({-4, 0, 3, 5.5, 8}, {42.5, 46, 51})},
      {"EPSG:3031, polar, all longitudes", 3031, 0, true, "", false, CoordinateProjector::AllLongitudes, "EPSG:4326",
       "EPSG:3031", true, false, grid({-150, -120, -90, -60, -30, 30, 60, 90, 120, 150, 180}, {-65, -75.5, -85})},
  };
}

// A projector set to the case's system.
Projector projectorFor(PeerCase const& c) {
  // Each setter may rebuild on its own, so intermediate settings can report errors before the last
  // one completes the system.
  Projector p = newProjector();
  CoordinateProjection& projection = p->getProjection();
  projection.setGeodeticDatum(c.datum);
  projection.setUTMZone(c.zone);
  projection.setNorthernHemisphere(c.north);
  projection.setPCSCode(c.pcs);
  projection.setFeet(c.feet);
  return p;
}

TEST_F(OGRProjectorTest, ConversionsAgreeWithCs2cs) {
  for (PeerCase const& c : peerCases()) {
    SCOPED_TRACE(c.name);
    Projector p = projectorFor(c);
    // Drops what the intermediate rebuilds of projectorFor reported, so only conversion errors
    // count below.
    myErrors.clear();

    // Forward.
    std::vector<XY> const expected = cs2cs(myDir, c.geographic, c.projected, c.latitudeFirst, c.northingFirst, c.points);
    Arrays a(c.points);
    // ASSERT ends the whole test body at the first case that fails to convert, since the
    // comparisons below index the converted arrays.
    ASSERT_TRUE(p->convertLatLongToRW(a.n(), a.x.data(), a.y.data(), c.flags));
    EXPECT_TRUE(p->isValid());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // The tolerance is 1e-6 in the system's units (meters or feet); degrees below get 1e-9.
      EXPECT_NEAR(a.x[i], expected[i].x, 1e-6) << i;
      EXPECT_NEAR(a.y[i], expected[i].y, 1e-6) << i;
    }

    // Inverse, from the peer's real-world points.
    std::vector<XY> const back = cs2cs(myDir, c.projected, c.geographic, c.northingFirst, c.latitudeFirst, expected);
    Arrays r(expected);
    ASSERT_TRUE(p->convertRWToLatLong(r.n(), r.x.data(), r.y.data()));
    for (std::size_t i = 0; i < back.size(); ++i) {
      EXPECT_NEAR(r.x[i], back[i].x, 1e-9) << i;
      EXPECT_NEAR(r.y[i], back[i].y, 1e-9) << i;
      EXPECT_NEAR(r.y[i], c.points[i].y, 1e-9) << i;  // and the round trip closes
    }
    // Neither direction may report anything.
    EXPECT_TRUE(myErrors.empty());
  }
}

// PROJ is called directly on the systems GDAL made: the results are those of
// GDAL's own transformation between the same systems, bit for bit, and the
// points that fail are the ones GDAL fails.
TEST_F(OGRProjectorTest, ConversionsEqualGdalsOwnTransformationBitForBit) {
  double const nan = std::nan("");
  double const inf = std::numeric_limits<double>::infinity();
  for (PeerCase const& c : peerCases()) {
    SCOPED_TRACE(c.name);
    Projector p = projectorFor(c);
    OGRSpatialReference projected;
    // GDAL's reference is read back from the projector's own Wkt description, so both sides work
    // from the same definition.
    ASSERT_EQ(projected.importFromWkt(str(p->getDescription(CoordinateProjector::Wkt)).c_str()), OGRERR_NONE);
    std::unique_ptr<OGRSpatialReference> geographic(projected.CloneGeogCS());
    // Traditional GIS order puts longitude and easting first, matching the projector's arrays;
    // without it, the EPSG geographic systems would take latitude first.
    projected.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    geographic->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> forward(
        OGRCreateCoordinateTransformation(geographic.get(), &projected));
    std::unique_ptr<OGRCoordinateTransformation> inverse(
        OGRCreateCoordinateTransformation(&projected, geographic.get()));
    ASSERT_TRUE(forward && inverse);

    // Converts points both ways, through the projector and through GDAL:
    // the same outcome and, where every point converted, the same bits.
    auto expectAsGdal = [&](std::vector<double> const& longitudes, std::vector<double> const& latitudes) {
      int const n = static_cast<int>(longitudes.size());
      std::vector<double> x = longitudes, y = latitudes;
      for (int direction = 0; direction < 2; ++direction) {
        // GDAL works on copies, and its per-point success flags decide what the projector must
        // return.
        std::vector<double> gx = x, gy = y;
        std::vector<int> converted(x.size());
        (direction == 0 ? forward : inverse)->Transform(n, gx.data(), gy.data(), nullptr, converted.data());
        // True only when GDAL converted every point.
        bool const all = std::find(converted.begin(), converted.end(), 0) == converted.end();
        std::vector<double> px = x, py = y;
        bool const ours = direction == 0
                              ? p->convertLatLongToRW(n, px.data(), py.data(), CoordinateProjector::AllLongitudes)
                              : p->convertRWToLatLong(n, px.data(), py.data());
        // The projector's result must match GDAL's: true exactly when every point converted.
        EXPECT_EQ(ours, all) << "direction " << direction;
        // With any failed point the lambda returns false before comparing values or trying the
        // inverse.
        if (!all) return false;
        for (std::size_t i = 0; i < px.size(); ++i) {
          // memcmp compares bit patterns, so even -0.0 against 0.0 counts as a difference.
          EXPECT_EQ(std::memcmp(&px[i], &gx[i], sizeof(double)), 0) << i << ": " << px[i] << " " << gx[i];
          EXPECT_EQ(std::memcmp(&py[i], &gy[i], sizeof(double)), 0) << i << ": " << py[i] << " " << gy[i];
        }
        x = gx;  // the inverse starts from the real-world points
        y = gy;
      }
      return true;
    };
    Arrays const points(c.points);
    EXPECT_TRUE(expectAsGdal(points.x, points.y));
    // Far from the system's area: whatever GDAL makes of them.
    std::vector<double> farX, farY;
    // Five points spread across the globe, each latitude its longitude over 2.1, which keeps it
    // within ±90: 179.75 gives about 85.6.
    for (double d : {-170.0, -60.5, 0.25, 90.0, 179.75}) {
      farX.push_back(d);
      farY.push_back(d / 2.1);
    }
    // The outcome is not checked; whether these convert is up to GDAL, and the projector only has
    // to agree.
    expectAsGdal(farX, farY);
    // Points that cannot be converted fail the conversion, as in GDAL.
    for (double bad : {nan, inf, -inf, 95.0}) {
      std::vector<double> x = points.x, y = points.y;
      (bad == 95.0 ? y : x)[1] = bad;
      // Each spoiled case must fail the forward direction, so the lambda returns false.
      EXPECT_FALSE(expectAsGdal(x, y)) << bad;
    }
  }
}

// --- failures leave the arrays alone --------------------------------------------------------

TEST_F(OGRProjectorTest, AFailedConversionLeavesEveryPointUntouched) {
  Projector p = newProjector();
  p->getProjection().setPCSCode(26715);
  std::vector<double> x = {-93, -92, -93};
  std::vector<double> y = {30, 95, 31};  // 95 degrees north cannot be projected
  std::vector<double> const x0 = x, y0 = y;
  EXPECT_FALSE(p->convertLatLongToRW(3, x.data(), y.data(), 0));
  EXPECT_EQ(x, x0);
  EXPECT_EQ(y, y0);

  // An infinite easting makes the second point non-finite, which fails the inverse.
  std::vector<double> e = {500000, std::numeric_limits<double>::infinity()};
  std::vector<double> n = {3000000, 3000000};
  std::vector<double> const e0 = e, n0 = n;
  EXPECT_FALSE(p->convertRWToLatLong(2, e.data(), n.data()));
  EXPECT_EQ(e, e0);
  EXPECT_EQ(n, n0);

  // The same projector then converts good points.
  y[1] = 31;
  // The failures left the projector usable: with point 1 back at 31, -93, zone 15's central
  // meridian, maps to easting 500000.
  EXPECT_TRUE(p->convertLatLongToRW(3, x.data(), y.data(), 0));
  EXPECT_NEAR(x[0], 500000, 1e-6);
  // A negative count is refused even with AllLongitudes, which only skips the central-meridian
  // test.
  EXPECT_FALSE(p->convertLatLongToRW(-1, x.data(), y.data(), CoordinateProjector::AllLongitudes));
}

// --- the central-meridian rule ----------------------------------------------------------------

TEST_F(OGRProjectorTest, OnlyPointsNearTheCentralMeridianLetAConversionGoAhead) {
  double const nan = std::nan("");
  struct Case {
    char const* name;
    std::vector<double> longitudes;
    int flags;
    bool converts;
  } const cases[] = {
      {"all beyond 18 degrees", {-111.5, -74.9, 0}, 0, false},
      {"one at exactly 18 degrees east", {-111.5, -75, 0}, 0, true},
      {"one at exactly 18 degrees west", {-120, -111}, 0, true},
      {"all beyond, all longitudes", {-111.5, -74.9, 0}, CoordinateProjector::AllLongitudes, true},
      {"NaN is never near", {nan, -60}, 0, false},
      {"no points", {}, 0, false},
  };
  Projector p = newProjector();
  p->getProjection().setGeodeticDatum("NAD27");
  p->getProjection().setUTMZone(15);  // central meridian -93
  // Worked example: zone 15's central meridian is -93, so -75 and -111 lie exactly 18 degrees off
  // and qualify, while -74.9 and -111.5 do not. One qualifying point lets the whole array convert.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> x = c.longitudes;
    // All points are at latitude 40, whose northing in zone 15 exceeds 4e6 meters, so a converted
    // y stands apart from an untouched 40.
    std::vector<double> y(x.size(), 40.0);
    std::vector<double> const x0 = x;
    EXPECT_EQ(p->convertLatLongToRW(static_cast<int>(x.size()), x.data(), y.data(), c.flags), c.converts);
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (c.converts) {
        EXPECT_GT(y[i], 4e6) << i;  // every point, far ones too
      } else if (!std::isnan(x0[i])) {
        EXPECT_EQ(x[i], x0[i]) << i;
      }
    }
  }
}

// --- descriptions -----------------------------------------------------------------------------

// The Verbose lines a projinfo text of the same system gives, with the units line given.
std::string verboseFromProjinfo(std::string const& wkt, std::string const& units) {
  // Assembles the expected Verbose text from the nodes and parameters of projinfo's WKT1 for the
  // same system: the geographic system, then the projected one, then the units line.
  std::string text = "\nGeographic Coordinate System\n";
  text += "  Datum: " + wktNode(wkt, "DATUM") + "\n";
  text += "    Spheroid: " + wktNode(wkt, "SPHEROID") + "\n";
  text += "      Semi Major Axis = " + wktNumber(wkt, "SPHEROID", 0) + "\n";
  text += "      Inverse Flattening = " + wktNumber(wkt, "SPHEROID", 1) + "\n";
  text += "  Prime Meridian: " + wktNumber(wkt, "PRIMEM", 0) + " (" + wktNode(wkt, "PRIMEM") + ")\n";
  text += "  Angular Units: " + wktNode(wkt, "UNIT") + "\n";
  text += "\nProjected Coordinate System\n";
  text += "  Method: " + wktNode(wkt, "PROJECTION") + "\n";
  text += "    Latitude Of Origin = " + wktParameter(wkt, "latitude_of_origin") + "\n";
  text += "    Central Meridian = " + wktParameter(wkt, "central_meridian") + "\n";
  text += "    Scale Factor = " + wktParameter(wkt, "scale_factor") + "\n";
  text += "    False Easting = " + wktParameter(wkt, "false_easting") + "\n";
  text += "    False Northing = " + wktParameter(wkt, "false_northing") + "\n";
  return text + "  Units: " + units + "\n";
}

TEST_F(OGRProjectorTest, DescriptionsOfAnEpsgSystem) {
  Projector p = newProjector();
  p->getProjection().setPCSCode(26715);
  p->getProjection().setGeodeticDatum("WGS84");  // ignored with a code
  EXPECT_EQ(str(p->getDescription(CoordinateProjector::Terse)), "EPSG:26715\n");
  // Concise is the system's name followed by its units in capitals.
  EXPECT_EQ(str(p->getDescription(CoordinateProjector::Concise)), "NAD27 / UTM zone 15N (METERS)\n");
  std::string const wkt1 = projinfoWkt1(myDir, "EPSG:26715");
  std::string const verbose = verboseFromProjinfo(wkt1, "METERS; Per/Meter = 1");
  EXPECT_EQ(str(p->getDescription(CoordinateProjector::Verbose)), verbose);

  std::string const wkt = str(p->getDescription(CoordinateProjector::Wkt));
  // Wkt is WKT1 on a single line ending in a newline; the first 30 characters cover the PROJCS
  // opening and the name.
  EXPECT_EQ(wkt.substr(0, 30), "PROJCS[\"NAD27 / UTM zone 15N\",");
  EXPECT_NE(wkt.find("UNIT[\"METERS\",1]"), std::string::npos);
  EXPECT_EQ(wkt.back(), '\n');
  EXPECT_EQ(std::count(wkt.begin(), wkt.end(), '\n'), 1);

  // Kinds combine in the order Terse, Concise, Verbose, Wkt.
  EXPECT_EQ(str(p->getDescription(CoordinateProjector::Wkt | CoordinateProjector::Terse)), "EPSG:26715\n" + wkt);
  // 15 sets all four kinds, and the result joins their texts in order.
  EXPECT_EQ(str(p->getDescription(15)), "EPSG:26715\nNAD27 / UTM zone 15N (METERS)\n" + verbose + wkt);
  // Asking for no kinds gives an empty text and no error.
  EXPECT_EQ(str(p->getDescription(0)), "");

  // Feet are applied to an EPSG system too.
  p->getProjection().setFeet(true);
  EXPECT_EQ(str(p->getDescription(CoordinateProjector::Concise)), "NAD27 / UTM zone 15N (FEET)\n");
  std::string const feet = str(p->getDescription(CoordinateProjector::Verbose));
  // Worked number: the false easting of 500000 meters over 0.3048 meters per foot is
  // 1640419.94750656 feet.
  EXPECT_NE(feet.find("    False Easting = 1640419.94750656\n"), std::string::npos) << feet;
  EXPECT_NE(feet.find("  Units: FEET; Per/Meter = 0.3048\n"), std::string::npos) << feet;
  EXPECT_TRUE(myErrors.empty());
}

TEST_F(OGRProjectorTest, DescriptionsOfAUtmZone) {
  Projector p = newProjector();
  p->getProjection().setGeodeticDatum("NAD27");
  // Before the first complete rebuild only Terse has something to say.
  myErrors.clear();
  p->getProjection().setUTMZone(15);
  // Terse echoes the zone, hemisphere letter and datum as set; Concise takes the datum's name from
  // the built system.
  EXPECT_EQ(str(p->getDescription(CoordinateProjector::Terse)), "UTM 15N / NAD27\n");
  EXPECT_EQ(str(p->getDescription(CoordinateProjector::Concise)),
            "UTM 15N / North_American_Datum_1927 (METERS)\n");
  std::string const verbose = verboseFromProjinfo(projinfoWkt1(myDir, "EPSG:26715"), "METERS; Per/Meter = 1");
  EXPECT_EQ(str(p->getDescription(CoordinateProjector::Verbose)), verbose);
  // A system built from a zone has no name in its WKT.
  EXPECT_EQ(str(p->getDescription(CoordinateProjector::Wkt)).substr(0, 17), "PROJCS[\"unnamed\",");

  p->getProjection().setNorthernHemisphere(false);
  EXPECT_EQ(str(p->getDescription(CoordinateProjector::Terse | CoordinateProjector::Concise)),
            "UTM 15S / NAD27\nUTM 15S / North_American_Datum_1927 (METERS)\n");
  std::string const south = str(p->getDescription(CoordinateProjector::Verbose));
  // The southern hemisphere moves the false northing to 10000000 meters.
  EXPECT_NE(south.find("    False Northing = 10000000\n"), std::string::npos) << south;
  EXPECT_TRUE(myErrors.empty());
}

TEST_F(OGRProjectorTest, BeforeTheFirstRebuildOnlyTerseIsGiven) {
  Projector p = newProjector();
  // No rebuild has run yet, so the system-based kinds give nothing, and do so silently.
  EXPECT_EQ(str(p->getDescription(CoordinateProjector::Concise | CoordinateProjector::Verbose |
                                  CoordinateProjector::Wkt)),
            "");
  EXPECT_TRUE(myErrors.empty());
  // Terse reads only the settings; they are empty, so it reports the missing projected system.
  EXPECT_EQ(str(p->getDescription(CoordinateProjector::Terse)), "");
  EXPECT_EQ(myErrors, std::vector<std::string>{"ERROR:OGRProjector::getDescription:" + std::string(kUndefinedProjected)});
}

// --- rebuilds -----------------------------------------------------------------------------------

TEST_F(OGRProjectorTest, AFailedRebuildKeepsTheTransformationsOfTheLastSuccess) {
  Projector p = newProjector();
  p->getProjection().setGeodeticDatum("NAD27");
  p->getProjection().setUTMZone(15);
  ASSERT_TRUE(p->isValid());
  myErrors.clear();
  // Zone 0 with a datum is incomplete: two errors, yet the transformations built for zone 15 stay
  // in force.
  p->getProjection().setUTMZone(0);
  EXPECT_EQ(myErrors.size(), 2u);
  EXPECT_TRUE(p->isValid());
  // The old transformation converts; the central meridian now reads 0 from
  // the new, incomplete system, so only points near 0 pass the test.
  double x[1] = {-93};
  double y[1] = {40};
  EXPECT_FALSE(p->convertLatLongToRW(1, x, y, 0));
  EXPECT_TRUE(p->convertLatLongToRW(1, x, y, CoordinateProjector::AllLongitudes));
  // The zone-15 transformation still converts: -93 is its central meridian, at easting 500000.
  EXPECT_NEAR(x[0], 500000, 1e-6);

  // An unknown code builds no transformation, and nothing breaks.
  myErrors.clear();
  // An unknown code fails at the transformation stage, which leaves no transformation and reports
  // nothing.
  p->getProjection().setPCSCode(99999);
  EXPECT_FALSE(p->isValid());
  x[0] = -93;
  y[0] = 40;
  EXPECT_FALSE(p->convertLatLongToRW(1, x, y, CoordinateProjector::AllLongitudes));
  EXPECT_FALSE(p->convertRWToLatLong(1, x, y));
  EXPECT_EQ(x[0], -93);
  // Terse still echoes the code as set.
  EXPECT_EQ(str(p->getDescription(CoordinateProjector::Terse)), "EPSG:99999\n");
  EXPECT_TRUE(myErrors.empty());
}

TEST_F(OGRProjectorTest, SetProjectionRebuildsAtOnceAndTheOwnProjectionStillTriggers) {
  std::string const trace = traceOn();
  auto rebuilds = [&] {
    // Each rebuild writes "Create coordinate transformations" to the trace, so counting that line
    // counts rebuilds.
    std::vector<std::string> lines = traceLines(trace);
    return std::count(lines.begin(), lines.end(), "Create coordinate transformations");
  };
  CoordinateProjection outside;
  outside.setPCSCode(32615);
  CoordinateProjection other;
  other.setPCSCode(2193);
  {
    Projector p = newProjector();
    EXPECT_EQ(rebuilds(), 0);
    // Adopting an outside projection rebuilds at once.
    p->setProjection(&outside);
    EXPECT_EQ(rebuilds(), 1);
    EXPECT_TRUE(p->isValid());
    EXPECT_EQ(&p->getProjection(), &outside);
    EXPECT_EQ(str(p->getDescription(CoordinateProjector::Terse)), "EPSG:32615\n");

    // Changes made to the adopted projection reach the projector.
    outside.setFeet(true);
    EXPECT_EQ(rebuilds(), 2);
    p->getDatum().setGeodeticDatum("NAD83");  // the own datum triggers, though it is not read
    EXPECT_EQ(rebuilds(), 3);
    p->setProjection(nullptr);  // the own projection, still empty
    CoordinateProjection* own = &p->getProjection();
    EXPECT_NE(own, &outside);
    EXPECT_EQ(rebuilds(), 4);
    // The own projection is empty, so its rebuild reports two errors.
    EXPECT_EQ(myErrors.size(), 2u);
    myErrors.clear();
    p->setProjection(&outside);
    EXPECT_EQ(rebuilds(), 5);
    own->setPCSCode(26715);  // no longer in force, still a rebuild
    EXPECT_EQ(rebuilds(), 6);
    // Terse follows the outside projection, which is still in force.
    EXPECT_EQ(str(p->getDescription(CoordinateProjector::Terse)), "EPSG:32615\n");

    // A replaced outside projection is let go of.
    p->setProjection(&other);
    EXPECT_EQ(rebuilds(), 7);
    // A replaced projection no longer triggers rebuilds.
    outside.setFeet(false);
    EXPECT_EQ(rebuilds(), 7);
    other.setFeet(true);
    EXPECT_EQ(rebuilds(), 8);
  }
  // The projector is gone: changing its last projection reaches nobody.
  other.setFeet(false);
  EXPECT_EQ(rebuilds(), 8);
  EXPECT_TRUE(myErrors.empty());
}

// --- the trace --------------------------------------------------------------------------------

TEST_F(OGRProjectorTest, TraceOfRebuildsAndConversions) {
  std::string const trace = traceOn();
  Projector p = newProjector();
  // Each setting rebuilds: the datum alone stops before the systems, zone 15 builds UTM15N, the
  // southern hemisphere UTM15S, and code 99999 overrides both and fails at the transformations.
  p->getProjection().setGeodeticDatum("EPSG:4267");
  p->getProjection().setUTMZone(15);
  p->getProjection().setNorthernHemisphere(false);
  p->getProjection().setPCSCode(99999);

  // 250 points need three numbered lines of flags in the failure trace.
  std::vector<double> x(250, -93.0);
  std::vector<double> y(250, 40.0);
  x[0] = -150;
  // This one-point conversion leaves only a failed rebuild in the trace, with no Transform lines.
  EXPECT_FALSE(p->convertLatLongToRW(1, x.data(), y.data(), 0));  // skipped: not near
  // A known code rebuilds, and the two points at -93 convert.
  p->getProjection().setPCSCode(26715);
  EXPECT_TRUE(p->convertLatLongToRW(2, x.data(), y.data(), 0));
  x.assign(250, -93.0);
  y.assign(250, 40.0);
  y[101] = 95;
  y[249] = -95;
  EXPECT_FALSE(p->convertLatLongToRW(250, x.data(), y.data(), 0));
  // With zero points no longitude is near the central meridian, so the conversion is traced as
  // skipped.
  EXPECT_FALSE(p->convertLatLongToRW(0, x.data(), y.data(), 0));

  std::string const ones(100, '1');
  std::string second = ones;
  second[1] = '0';
  std::string third(50, '1');
  third[49] = '0';
  // The trace of one rebuild that got as far as the transformations.
  auto rebuild = [](std::string const& projected, std::string const& geographic, bool made) {
    std::string const outcome = made ? "created successfully" : "creation failed";
    return std::vector<std::string>{"Create coordinate transformations",
                                    "  Projected coordinate system: " + projected,
                                    "  Geographic coordinate system: " + geographic,
                                    "  Lat/Lon to RW X/Y transformation " + outcome,
                                    "  RW X/Y to Lat/Lon transformation " + outcome,
                                    "  (exit)"};
  };
  std::vector<std::string> expected = {"Create coordinate transformations", "  (exit)"};  // the datum alone
  for (auto const& lines : {rebuild("North_American_Datum_1927, UTM15N ", "North_American_Datum_1927", true),
                            rebuild("North_American_Datum_1927, UTM15S ", "North_American_Datum_1927", true),
                            rebuild("EPSG:99999", "", false),
                            // The first conversion rebuilds first, and fails silently.
                            rebuild("EPSG:99999", "", false),
                            rebuild("EPSG:26715", "North_American_Datum_1927", true)})
    expected.insert(expected.end(), lines.begin(), lines.end());
  expected.insert(expected.end(), {"Transform 2 points from Lat/Lon to RW X/Y", "  Transformation successful",
                                   "  (exit)", "Transform 250 points from Lat/Lon to RW X/Y",
                                   "  Transformation failed; Point states follow (100 per numbered line):",
                                   "0 " + ones, "1 " + second, "2 " + third, "  (exit)",
                                   "Transform 0 points from Lat/Lon to RW X/Y",
                                   "  Shape is not close to central meridian--transformation skipped", "  (exit)"});
  EXPECT_EQ(traceLines(trace), expected);
}

// --- the datum list -------------------------------------------------------------------------------

TEST_F(OGRProjectorTest, TheReleaseListsTheEpsgGeographicSystems) {
  // An entry already present stays first: the list is appended to, not replaced.
  std::vector<hString> descriptions = {"kept"};
  OGRProjector::getGeodeticDatumDescriptions(descriptions);
  // gcs.csv is expected to give more than 100 lines.
  ASSERT_GT(descriptions.size(), 100u);
  EXPECT_EQ(str(descriptions[0]), "kept");
  std::vector<std::string> texts;
  for (hString const& d : descriptions) texts.push_back(str(d));
  for (char const* wanted : {"EPSG:4267 NAD27 (North American Datum 1927)", "EPSG:4167 NZGD2000 (New Zealand Geodetic Datum 2000)",
                             "EPSG:4269 NAD83 (North American Datum 1983)"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), wanted), texts.end()) << wanted;
}

}  // namespace
