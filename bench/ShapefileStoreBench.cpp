// Reading X and Y of every ring of a 100,000-ring polygon file through the
// shapefile store (ranges of 1000 rings, X then Y of each range) against a
// plain shapelib loop (SHPReadObject over every record, copying the x and y
// of its vertices) over the same file in the same run. The file holds
// 50,000 records of two rings of 16 vertices each and lies in the scratch
// directory. Goal: the store at least 0.8 times the loop's speed, that is a
// time ratio store/loop of at most 1.25. Every ring's vertices read
// through the store must be shapelib's.
#include <shapefil.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/Project.h"
#include "naming/StoreDescription.h"
#include "stores/text/ShapefileDiskStore.h"
#include "utility/MessageHandling.h"

namespace {

using namespace benchsupport;

int const records = 50000;
int const ringVertices = 16;
unsigned int const ringsPerRead = 1000;

// A scratch directory holding the release the store's lookups need and the
// shapefile, removed at exit.
class Scratch {
 public:
  Scratch() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/kelvo-shpbench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    myPath = pattern;
    std::filesystem::create_directories(myPath + "/rel/SystemFiles");
    std::ofstream(myPath + "/rel/SystemFiles/SystemPropertyTable2.txt");
    std::ofstream(myPath + "/DatabaseConfig.ini") << "[Example.org]\nProductionDatabase=proddb\n";
    setenv("HREL", (myPath + "/rel").c_str(), 1);
    setenv("HESK_DOMAIN", "example.org", 1);
    setenv("HDATABASES_DATABASECONFIG", (myPath + "/DatabaseConfig.ini").c_str(), 1);
    myWriteFile();
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(myPath, ignored);
  }
  std::string shapefile() const { return myPath + "/rings.shp"; }

 private:
  // Two closed rings per record: an outer one and a hole, both circles.
  void myWriteFile() const {
    SHPHandle h = SHPCreate(shapefile().c_str(), SHPT_POLYGON);
    if (h == nullptr) std::abort();
    std::vector<double> x, y;
    for (int r = 0; r < records; ++r) {
      x.clear();
      y.clear();
      for (double radius : {10.0, 4.0}) {
        for (int j = 0; j < ringVertices - 1; ++j) {
          double const a = 2 * M_PI * j / (ringVertices - 1);
          x.push_back(r * 100.0 + radius * std::cos(a));
          y.push_back(radius * std::sin(a));
        }
        x.push_back(x[x.size() - ringVertices + 1]);
        y.push_back(y[y.size() - ringVertices + 1]);
      }
      int const starts[] = {0, ringVertices};
      SHPObject* o = SHPCreateObject(SHPT_POLYGON, -1, 2, starts, nullptr, static_cast<int>(x.size()), x.data(),
                                     y.data(), nullptr, nullptr);
      SHPWriteObject(h, -1, o);
      SHPDestroyObject(o);
    }
    SHPClose(h);
  }

  std::string myPath;
};

Scratch const& scratch() {
  static Scratch s;
  return s;
}

void ringsBench(benchmark::State& state) {
  std::string const path = scratch().shapefile();
  ShapefileDiskStore store{hHandle<Project>()};
  store.open(StoreDescription(hFilename(path.c_str())));
  unsigned int const n = store.getNInstances();
  if (n != 2u * records) {
    state.SkipWithError("the store does not see every ring");
    return;
  }
  Attribute x = store.getAttribute("X");
  Attribute y = store.getAttribute("Y");
  SHPHandle h = SHPOpen(path.c_str(), "rb");
  std::vector<double> xs, ys;
  double sink = 0;
  auto readStore = [&](std::function<void(unsigned int)> const& check) {
    for (unsigned int first = 1; first <= n; first += ringsPerRead) {
      unsigned int const last = std::min(n, first + ringsPerRead - 1);
      store.read(x, first, last);
      store.read(y, first, last);
      sink += x.getFloat64Pointer(1)[0] + y.getFloat64Pointer(1)[0];
      if (check) check(first);
    }
  };
  // Every ring's vertices through the store, record by record as shapelib
  // gives them (each record's rings one after another).
  auto compare = [&] {
    std::string difference;
    readStore([&](unsigned int first) {
      for (unsigned int ring = first; ring < first + x.getNInstances() && difference.empty(); ++ring) {
        SHPObject* o = SHPReadObject(h, int((ring - 1) / 2));
        int const part = int((ring - 1) % 2);
        int const from = o->panPartStart[part];
        int const to = part + 1 < o->nParts ? o->panPartStart[part + 1] : o->nVertices;
        unsigned int const k = ring - first + 1;
        std::string const at = "ring " + std::to_string(ring);
        if (x.getLength(k) != to - from || y.getLength(k) != to - from)
          difference = differenceOf(at + ", vertices", x.getLength(k), to - from);
        else
          difference = firstDifference(at + ", X", x.getFloat64Pointer(k), o->padfX + from, std::size_t(to - from));
        if (difference.empty())
          difference = firstDifference(at + ", Y", y.getFloat64Pointer(k), o->padfY + from, std::size_t(to - from));
        SHPDestroyObject(o);
      }
    });
    return difference;
  };
  runAgainst(state, "X and Y of 100,000 rings", "store/loop", 0,
             {[&] { readStore(nullptr); },
              [&] {
                for (int r = 0; r < records; ++r) {
                  SHPObject* o = SHPReadObject(h, r);
                  xs.assign(o->padfX, o->padfX + o->nVertices);
                  ys.assign(o->padfY, o->padfY + o->nVertices);
                  sink += xs[0] + ys[0];
                  SHPDestroyObject(o);
                }
              },
              {},
              {},
              compare});
  benchmark::DoNotOptimize(sink);
  SHPClose(h);
  store.close();
}

}  // namespace

int main(int argc, char** argv) {
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  benchmark::RegisterBenchmark("Shapefile rings, X and Y", &ringsBench)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to the plain shapelib loop (goal: store/loop <= 1.25)", 30);
  return 0;
}
