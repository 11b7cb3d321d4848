/*
 * Implements CoordinateProjector over GDAL's OGRSpatialReference and PROJ. Each update rebuilds a
 * projected system from the projection in force, from either an EPSG projected code or a
 * geographic code plus a UTM zone. It then clones the system's geographic base and creates PROJ
 * transformations in both directions within the projector's own PROJ context. Conversions go
 * through myTransform, which keeps copies of the input so that a batch with any failure is
 * restored, and which records the success of each point for the trace. getDescription combines the
 * settings with the system built last.
 */
#include "geometry/OGRProjector.h"

#include <cpl_conv.h>
#include <ogr_spatialref.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "geometry/GeodeticDatumTable.h"
#include "utility/Message.h"
#include "utility/hFilename.h"
#include "utility/hUtl.h"

namespace {

char const* const kUndefinedProjected = "The projected coordinate system has not been defined.";
char const* const kUndefinedGeographic = "The geographic coordinate system has not been defined.";

// Half-width in degrees of the band about the central meridian in which a
// longitude lets a conversion go ahead.
constexpr double kCentralMeridianBand = 18.0;

// Turns a C string into an hString so that + chains of mixed pieces build hStrings.
hString text(char const* s) { return hString(s); }

// Frees the transformation and nulls the pointer, so isValid and the lazy rebuild in the
// conversions see that it is gone.
void destroy(PJ*& transformation) {
  proj_destroy(transformation);
  transformation = nullptr;
}

// The PROJ system of a GDAL one (null when it has none). WKT2 carries the
// system as GDAL holds it: the transformations between two such systems are
// those GDAL's own would use.
PJ* systemOf(PJ_CONTEXT* context, OGRSpatialReference const& srs) {
  char* wkt = nullptr;
  char const* const options[] = {"FORMAT=WKT2_2019", nullptr};
  // The WKT buffer is allocated by GDAL and freed with CPLFree whether or not the export
  // succeeded.
  PJ* system = srs.exportToWkt(&wkt, options) == OGRERR_NONE ? proj_create(context, wkt) : nullptr;
  CPLFree(wkt);
  return system;
}

// The transformation from one system to the other, longitude and easting
// first (null when there is none).
PJ* transformationBetween(PJ_CONTEXT* context, OGRSpatialReference const& from, OGRSpatialReference const& to) {
  PJ* source = systemOf(context, from);
  PJ* target = systemOf(context, to);
  // The raw transformation and both systems are freed here; the normalized transformation returned
  // is the only object kept.
  PJ* raw = source != nullptr && target != nullptr
                ? proj_create_crs_to_crs_from_pj(context, source, target, nullptr, nullptr)
                : nullptr;
  PJ* transformation = raw != nullptr ? proj_normalize_for_visualization(context, raw) : nullptr;
  proj_destroy(raw);
  proj_destroy(source);
  proj_destroy(target);
  return transformation;
}

// PROJ's own messages of points it cannot convert are not passed on: the
// conversion's result says so.
void quiet(void*, int, char const*) {}

}  // namespace

// Each projector creates its own PROJ context; every transformation it builds, and the silenced
// logging, belong to that context.
OGRProjector::OGRProjector()
    : myProjectedSRS(nullptr), myContext(proj_context_create()), myLatLongToRW(nullptr), myRWToLatLong(nullptr) {
  hString tables = hUtl::supportFilesDirectory() + "Grid";
  // GEOTIFF_CSV is a process-wide GDAL configuration option; here it points at the Grid directory
  // of the support files.
  CPLSetConfigOption("GEOTIFF_CSV", tables.c_str());
  proj_log_func(myContext, nullptr, quiet);
}

// The transformations are destroyed before the context they were created in.
OGRProjector::~OGRProjector() {
  delete myProjectedSRS;
  destroy(myLatLongToRW);
  destroy(myRWToLatLong);
  proj_context_destroy(myContext);
}

void OGRProjector::update() { myCreateCoordinateTransformations(); }

// Only the forward transformation is checked; the inverse one is not consulted.
bool OGRProjector::isValid() const { return myLatLongToRW != nullptr; }

void OGRProjector::myCreateCoordinateTransformations() {
  bool const tracing = myDebug.isEnabled();
  HeskDebug& trace = myDebug;
  if (tracing) trace.entry("Create coordinate transformations");

  // The system of the previous rebuild is dropped first, so on every path below myProjectedSRS is
  // a fresh object.
  delete myProjectedSRS;
  myProjectedSRS = new OGRSpatialReference();
  myProjectedSRS->SetProjCS(getDescription(Concise).c_str());

  CoordinateProjection const& p = getProjection();
  // A projected EPSG code wins. Otherwise a geographic code and a UTM zone are both needed; for
  // example, GCS 4267 with zone 15 and north builds UTM 15N on that datum.
  if (p.getPCSCode() != 0) {
    myProjectedSRS->importFromEPSG(p.getPCSCode());
  } else if (p.getGCSCode() == 0) {
    Message::error("createCoordinateTransformations", 0, kUndefinedGeographic);
    if (tracing) trace.exit();
    return;
  } else {
    myProjectedSRS->importFromEPSG(p.getGCSCode());
    if (p.getUTMZone() == 0) {
      Message::error("createCoordinateTransformations", 0, kUndefinedProjected);
      if (tracing) trace.exit();
      return;
    }
    // SetUTM takes GDAL's TRUE/FALSE int flag for the northern hemisphere.
    myProjectedSRS->SetUTM(p.getUTMZone(), p.isNorthernHemisphere() ? TRUE : FALSE);
  }

  // G: the geographic system the projected one is built on; null when the
  // import failed and there is none.
  OGRSpatialReference* g = myProjectedSRS->CloneGeogCS();
  // Feet here are international feet of 0.3048 m; GDAL's call also rescales linear parameters such
  // as the false easting into the new unit.
  if (p.isFeet())
    myProjectedSRS->SetLinearUnitsAndUpdateParameters("FEET", 0.3048);
  else
    myProjectedSRS->SetLinearUnitsAndUpdateParameters("METERS", 1.0);

  // Longitude and easting first on both sides, whatever the EPSG axis order.
  myProjectedSRS->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  if (g != nullptr) g->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  // Each transformation is destroyed before it is rebuilt. When g is null both stay null, so
  // isValid answers false and the next conversion tries a rebuild.
  destroy(myLatLongToRW);
  if (g != nullptr) myLatLongToRW = transformationBetween(myContext, *g, *myProjectedSRS);
  destroy(myRWToLatLong);
  if (g != nullptr) myRWToLatLong = transformationBetween(myContext, *myProjectedSRS, *g);

  if (tracing) {
    int north = 0;
    int zone = 0;
    if (p.getPCSCode() != 0) {
      trace.printf("Projected coordinate system: EPSG:%d", p.getPCSCode());
    } else if ((zone = myProjectedSRS->GetUTMZone(&north)) != 0) {
      trace.printf("Projected coordinate system: %s, UTM%d%s ", text(myProjectedSRS->GetAttrValue("DATUM")).c_str(),
                   zone, north ? "N" : "S");
    } else {
      trace.printf("ERROR: %s", kUndefinedProjected);
    }
    trace.printf("Geographic coordinate system: %s", g != nullptr ? text(g->GetAttrValue("DATUM")).c_str() : "");
    trace.printf("Lat/Lon to RW X/Y transformation %s",
                 myLatLongToRW != nullptr ? "created successfully" : "creation failed");
    trace.printf("RW X/Y to Lat/Lon transformation %s",
                 myRWToLatLong != nullptr ? "created successfully" : "creation failed");
    trace.exit();
  }
  delete g;  // the transformations hold what they need
}

// Each requested kind appends its part in the order Terse, Concise, Verbose, Wkt, each line ending
// in a line feed. For example, kinds 3 with PCS 26715 gives "EPSG:26715", then the PROJCS name
// with its unit.
hString OGRProjector::getDescription(int kinds) const {
  hString description;
  CoordinateProjection const& p = getProjection();
  int const pcs = p.getPCSCode();
  int const zone = p.getUTMZone();
  hString const hemisphere = p.isNorthernHemisphere() ? "N" : "S";

  if ((kinds & Terse) != 0) {
    // Terse reads only the settings, so it works before any rebuild; without a code or a zone it
    // reports an error and adds nothing.
    if (pcs != 0)
      description += text("EPSG:") + hString::number(pcs) + "\n";
    else if (zone != 0)
      description += text("UTM ") + hString::number(zone) + hemisphere + text(" / ") + p.getGeodeticDatum() + "\n";
    else
      Message::error("OGRProjector::getDescription", 0, kUndefinedProjected);
  }
  // The other kinds need a built system; before the first rebuild only the terse part can appear.
  if (myProjectedSRS == nullptr) return description;
  OGRSpatialReference const& srs = *myProjectedSRS;

  if ((kinds & Concise) != 0) {
    char const* unit = nullptr;
    srs.GetLinearUnits(&unit);
    if (pcs != 0)
      description += text(srs.GetAttrValue("PROJCS")) + text(" (") + text(unit) + ")\n";
    else if (zone != 0)
      description += text("UTM ") + hString::number(zone) + hemisphere + text(" / ") + text(srs.GetAttrValue("DATUM")) + " (" +
                     text(unit) + ")\n";
    else
      Message::error("OGRProjector::getDescription", 0, kUndefinedProjected);
  }

  if ((kinds & Verbose) != 0) {
    char const* meridian = nullptr;
    // GetPrimeMeridian returns the meridian's longitude and sets its name; GetLinearUnits returns
    // metres per unit, 0.3048 for feet.
    double const meridianValue = srs.GetPrimeMeridian(&meridian);
    char const* angular = nullptr;
    srs.GetAngularUnits(&angular);
    char const* linear = nullptr;
    double const perMeter = srs.GetLinearUnits(&linear);
    // A projection parameter that the system lacks shows as 0.
    auto parameter = [&](char const* name) { return hString::number(srs.GetProjParm(name, 0.0)); };
    hString const lines[] = {
        "",
        "Geographic Coordinate System",
        text("  Datum: ") + text(srs.GetAttrValue("DATUM")),
        text("    Spheroid: ") + text(srs.GetAttrValue("SPHEROID")),
        text("      Semi Major Axis = ") + hString::number(srs.GetSemiMajor()),
        text("      Inverse Flattening = ") + hString::number(srs.GetInvFlattening()),
        text("  Prime Meridian: ") + hString::number(meridianValue) + text(" (") + text(meridian) + ")",
        text("  Angular Units: ") + text(angular),
        "",
        "Projected Coordinate System",
        text("  Method: ") + text(srs.GetAttrValue("PROJECTION")),
        text("    Latitude Of Origin = ") + parameter(SRS_PP_LATITUDE_OF_ORIGIN),
        text("    Central Meridian = ") + parameter(SRS_PP_CENTRAL_MERIDIAN),
        text("    Scale Factor = ") + parameter(SRS_PP_SCALE_FACTOR),
        text("    False Easting = ") + parameter(SRS_PP_FALSE_EASTING),
        text("    False Northing = ") + parameter(SRS_PP_FALSE_NORTHING),
        text("  Units: ") + text(linear) + text("; Per/Meter = ") + hString::number(perMeter),
    };
    for (hString const& line : lines) description += line + "\n";
  }

  if ((kinds & Wkt) != 0) {
    char* wkt = nullptr;
    // Without options, exportToWkt writes GDAL's default WKT form; the buffer is freed with
    // CPLFree.
    srs.exportToWkt(&wkt);
    description += text(wkt) + "\n";
    CPLFree(wkt);
  }
  return description;
}

// Converts in place, keeping copies of the input in myX and myY. An n below zero fails at once,
// and an n of zero succeeds with nothing done.
bool OGRProjector::myTransform(PJ* transformation, int n, double* x, double* y) {
  if (n < 0) return false;
  std::size_t const count = static_cast<std::size_t>(n);
  myX.assign(x, x + count);
  myY.assign(y, y + count);
  // mySuccess is sized to this batch so that myTraceFailure can show one state per point.
  mySuccess.resize(count);
  if (count == 0) return true;
  // PROJ marks a point it cannot convert with HUGE_VAL (a NaN stays NaN);
  // one that is not finite to begin with counts as failed whatever comes out.
  proj_trans_generic(transformation, PJ_FWD, x, sizeof(double), count, y, sizeof(double), count, nullptr, 0, 0,
                     nullptr, 0, 0);
  bool all = true;
  for (std::size_t i = 0; i < count; ++i) {
    // Both the input and the output must be finite; for example, an input longitude of NaN marks
    // that point 0 and fails the whole batch.
    bool const converted =
        std::isfinite(myX[i]) && std::isfinite(myY[i]) && std::isfinite(x[i]) && std::isfinite(y[i]);
    mySuccess[i] = converted ? 1 : 0;
    all = all && converted;
  }
  // The caller's arrays keep the result only when every point converted.
  if (!all) {
    std::copy(myX.begin(), myX.end(), x);
    std::copy(myY.begin(), myY.end(), y);
  }
  return all;
}

bool OGRProjector::convertLatLongToRW(int n, double* x, double* y, int flags) {
  // A missing transformation triggers one rebuild; if that still fails, the method answers false
  // with no trace and the arrays untouched.
  if (myLatLongToRW == nullptr) update();
  if (myLatLongToRW == nullptr) return false;
  bool const tracing = myDebug.isEnabled();
  if (tracing) myDebug.entry("Transform %d points from Lat/Lon to RW X/Y", n);

  // The band is measured from the central meridian of the built system, or from 0 when the system
  // has none.
  double const centralMeridian = myProjectedSRS->GetProjParm(SRS_PP_CENTRAL_MERIDIAN, 0.0);
  // Unless AllLongitudes is set, one point within 18 degrees of the meridian is enough to convert
  // the whole batch. For example, with a meridian of -93, a longitude of -80 is inside and -120 is
  // outside. With n of 0 nothing is converted and the answer is false.
  bool transform = (flags & AllLongitudes) != 0;
  // A NaN longitude fails the comparison and so never counts as near.
  for (int i = 0; !transform && i < n; ++i) transform = std::fabs(x[i] - centralMeridian) <= kCentralMeridianBand;

  // When the batch is skipped, the arrays stay untouched and the answer is false.
  bool const converted = transform && myTransform(myLatLongToRW, n, x, y);
  if (tracing) {
    if (!transform)
      myDebug.printf("Shape is not close to central meridian--transformation skipped");
    else if (converted)
      myDebug.printf("Transformation successful");
    else
      myTraceFailure(n);
    myDebug.exit();
  }
  return converted;
}

void OGRProjector::myTraceFailure(int n) {
  myDebug.printf("Transformation failed; Point states follow (100 per numbered line):");
  std::string states;
  for (int i = 0; i < n; ++i) {
    if (i % 100 == 0) states += "\n" + std::to_string(i / 100) + " ";
    std::size_t const at = static_cast<std::size_t>(i);
    states += std::to_string(at < mySuccess.size() ? mySuccess[at] : 0);
  }
  myDebug.printf("%s", states.c_str());
}

// Unlike the forward conversion, this one has no central-meridian test and writes no trace.
bool OGRProjector::convertRWToLatLong(int n, double* x, double* y) {
  if (myRWToLatLong == nullptr) update();
  if (myRWToLatLong == nullptr) return false;
  return myTransform(myRWToLatLong, n, x, y);
}

// Appends the entries of gcs.csv, found in the Grid folder of the support files directory.
void OGRProjector::getGeodeticDatumDescriptions(std::vector<hString>& descriptions) {
  GeodeticDatumTable::read(hFilename(hUtl::supportFilesDirectory() + "Grid" + "/" + "gcs.csv"), descriptions);
}
