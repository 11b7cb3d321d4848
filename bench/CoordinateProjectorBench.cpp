// The coordinate projector's two conversions of 10^6 points, UTM 15N on
// NAD27 and an EPSG system (NZTM 2000, EPSG:2193), against PROJ called
// directly in the same run (proj_create_crs_to_crs, normalised for
// visualisation, proj_trans_generic on arrays of the same points). Copying
// the points into the arrays is not timed; both must give every point
// alike (to a micrometre, or 10^-9 degree). The counter "vs_proj" is the projector's
// time divided by PROJ's; the goal is at most 1.1.

#include <benchmark/benchmark.h>
#include <proj.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "geometry/CoordinateProjector.h"
#include "utility/MessageHandling.h"

namespace {

constexpr int kPoints = 1000000;

// A release with an empty system-property table, for the projector's trace
// set-up and GDAL's table directory.
void makeRelease() {
  static bool made = false;
  if (made) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-bench-XXXXXX").string();
  char* dir = ::mkdtemp(pattern.data());
  if (dir == nullptr) std::abort();
  std::filesystem::create_directories(std::string(dir) + "/SystemFiles");
  std::filesystem::create_directories(std::string(dir) + "/SupportFiles/Grid");
  std::ofstream(std::string(dir) + "/SystemFiles/SystemPropertyTable2.txt");
  ::setenv("HREL", dir, 1);
  ::setenv("HESK_DOMAIN", "example.org", 1);
  ::setenv("HDATABASES_DATABASECONFIG", (std::string(dir) + "/missing.ini").c_str(), 1);
  made = true;
}

struct Case {
  char const* name;
  int pcs;          // or a UTM zone on NAD27
  char const* geographic;
  char const* projected;
  double longitude;  // the centre of the points
  double latitude;
};

Case const kUtm = {"UTM 15N on NAD27", 0, "EPSG:4267", "EPSG:26715", -93, 38};
Case const kEpsg = {"EPSG:2193", 2193, "EPSG:4167", "EPSG:2193", 173, -41};

// Points within 3 degrees of the centre, and their projected form.
struct Points {
  std::vector<double> lon, lat, x, y;
};

Points pointsOf(Case const& c, CoordinateProjector& projector) {
  Points p;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> spread(-3.0, 3.0);
  for (int i = 0; i < kPoints; ++i) {
    p.lon.push_back(c.longitude + spread(random));
    p.lat.push_back(c.latitude + spread(random));
  }
  p.x = p.lon;
  p.y = p.lat;
  if (!projector.convertLatLongToRW(kPoints, p.x.data(), p.y.data(), 0)) std::abort();
  return p;
}

std::unique_ptr<CoordinateProjector> projectorOf(Case const& c) {
  makeRelease();
  std::unique_ptr<CoordinateProjector> projector(CoordinateProjector::newInstance());
  // The datum comes before the zone: that rebuild's report is not wanted here.
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  if (c.pcs != 0) {
    projector->getProjection().setPCSCode(c.pcs);
  } else {
    projector->getProjection().setGeodeticDatum("NAD27");
    projector->getProjection().setUTMZone(15);
  }
  return projector;
}

// PROJ's transformation between the same systems, longitude and easting first.
struct Proj {
  explicit Proj(Case const& c) : context(proj_context_create()) {
    PJ* raw = proj_create_crs_to_crs(context, c.geographic, c.projected, nullptr);
    transformation = proj_normalize_for_visualization(context, raw);
    proj_destroy(raw);
    if (transformation == nullptr) std::abort();
  }
  ~Proj() {
    proj_destroy(transformation);
    proj_context_destroy(context);
  }
  void run(PJ_DIRECTION direction, std::vector<double>& x, std::vector<double>& y) const {
    proj_trans_generic(transformation, direction, x.data(), sizeof(double), x.size(), y.data(), sizeof(double),
                       y.size(), nullptr, 0, 0, nullptr, 0, 0);
  }
  PJ_CONTEXT* context;
  PJ* transformation;
};

void convert(benchmark::State& state, Case const& c, bool forward) {
  std::unique_ptr<CoordinateProjector> projector = projectorOf(c);
  Points const points = pointsOf(c, *projector);
  Proj const proj(c);
  std::vector<double> const& fromX = forward ? points.lon : points.x;
  std::vector<double> const& fromY = forward ? points.lat : points.y;
  std::vector<double> x, y, px, py;
  bool converted = true;
  benchsupport::Steps steps;
  steps.beforeOp = [&] {
    x = fromX;
    y = fromY;
  };
  steps.op = [&] {
    converted = forward ? projector->convertLatLongToRW(kPoints, x.data(), y.data(), 0)
                        : projector->convertRWToLatLong(kPoints, x.data(), y.data());
  };
  steps.beforeBaseline = [&] {
    px = fromX;
    py = fromY;
  };
  steps.baseline = [&] { proj.run(forward ? PJ_FWD : PJ_INV, px, py); };
  // Both give every point to a micrometre (projected) or 10^-9 degree.
  steps.compare = [&] {
    if (!converted) return std::string("the projector did not convert the points");
    double const tolerance = forward ? 1e-6 : 1e-9;
    std::string const d = benchsupport::firstDifferenceBeyond("x", x.data(), px.data(), kPoints, tolerance);
    return d.empty() ? benchsupport::firstDifferenceBeyond("y", y.data(), py.data(), kPoints, tolerance) : d;
  };
  std::string const name = std::string(c.name) + (forward ? " lat/long to RW" : " RW to lat/long");
  benchsupport::runAgainst(state, name, "vs_proj", 0, steps);
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kPoints);
}

}  // namespace

int main(int argc, char** argv) {
  for (Case const* c : {&kUtm, &kEpsg}) {
    for (bool forward : {true, false}) {
      std::string const name = std::string(c->name) + (forward ? " lat/long to RW 10^6" : " RW to lat/long 10^6");
      benchmark::RegisterBenchmark(name.c_str(), [c, forward](benchmark::State& s) { convert(s, *c, forward); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Projector time relative to PROJ over the same 10^6 points (goal: at most 1.1x)", 40);
  return 0;
}
