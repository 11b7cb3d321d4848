// The ASCII store over a 1,000,000-line XYZ file: reading every attribute
// (open, load, collate, parse X, Y and Z) against a strtod() loop over the
// same bytes, and writing the same file through a created store against a
// buffered std::ofstream of the same text. Goals: reading at most 1.5 times
// the strtod() loop's time, writing at least half as fast (at most 2.0).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/Project.h"
#include "naming/StoreDescription.h"
#include "stores/text/AsciiDiskStore.h"

namespace {

constexpr int lines = 1000000;
char const* const header = "Quarnel XYZ data file\nATTRIBUTE X\nATTRIBUTE Y\nATTRIBUTE Z\n";

// A release in a scratch directory (removed at exit) with the XYZ
// specification, the data file and its values.
class Release {
 public:
  Release() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/kelvo-asciistorebench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    myDirectory = pattern;
    std::filesystem::create_directories(myDirectory + "/SupportFiles/Capi");
    std::filesystem::create_directories(myDirectory + "/SystemFiles");
    specification = myDirectory + "/SupportFiles/Capi/Quarnel_XYZ.txf";
    std::ofstream(specification) << "<Header Lines=\"1-4\"></Header>\n<SingleLineRecords>X Y Z</SingleLineRecords>\n";
    std::ofstream(myDirectory + "/SystemFiles/AttributeDefTable4.txt") << "INLINE HINT32 1\n";
    setenv("HREL", myDirectory.c_str(), 1);
    dataFile = myDirectory + "/points.xyz";
    written = myDirectory + "/written.xyz";
    baselineFile = myDirectory + "/baseline.xyz";
    // Every value is a binary fraction of few digits: 17 significant digits
    // print it exactly and in its fewest digits, as the store writes it.
    std::ostringstream text;
    text << std::setprecision(17) << header;
    for (int k = 0; k < lines; ++k) {
      x.push_back(400000 + k % 1000 + 0.5);
      y.push_back(6000000 + k / 1000);
      z.push_back(1.25 + k % 77);
      text << x.back() << ' ' << y.back() << ' ' << z.back() << '\n';
    }
    image = text.str();
    std::ofstream(dataFile, std::ios::binary) << image;
  }
  ~Release() {
    std::error_code ignored;
    std::filesystem::remove_all(myDirectory, ignored);
  }
  std::string specification, dataFile, written, baselineFile, image;
  std::vector<double> x, y, z;

 private:
  std::string myDirectory;
};

Release& release() {
  static Release r;
  return r;
}

StoreDescription describe(std::string const& file) {
  StoreDescription d(hFilename(file.c_str()));
  d.setFormatSpec(hString(release().specification.c_str()));
  return d;
}

double readThroughStore() {
  AsciiDiskStore store((hHandle<Project>()));
  store.open(describe(release().dataFile));
  double sum = 0;
  for (char const* name : {"X", "Y", "Z"}) {
    Attribute a = store.getAttribute(hUCString(name));
    store.read(a, 1, store.getNInstances());
    sum += a.getFloat64(a.getNInstances());
  }
  store.close();
  return sum;
}

double strtodLoop() {
  std::string const& image = release().image;
  char const* p = image.data() + std::strlen(header);
  char* end = nullptr;
  double sum = 0;
  for (;;) {
    double const v = std::strtod(p, &end);
    if (end == p) break;
    sum += v;
    p = end;
  }
  return sum;
}

Attribute column(char const* name, std::vector<double> const& values) {
  Attribute a(name, "", hFLOAT64, 1, 0.0, 0.0);
  a.copyData(static_cast<unsigned int>(values.size()), values.data(), nullptr);
  return a;
}

void writeThroughStore() {
  static Attribute const x = column("X", release().x), y = column("Y", release().y), z = column("Z", release().z);
  AsciiDiskStore store((hHandle<Project>()));
  store.create(describe(release().written));
  store.addInstances(lines);
  store.write(x, 1, lines);
  store.write(y, 1, lines);
  store.write(z, 1, lines);
  store.close();
}

void writeThroughOfstream() {
  Release const& r = release();
  std::ofstream out(r.baselineFile, std::ios::binary | std::ios::trunc);
  out << std::setprecision(17) << header;
  for (int k = 0; k < lines; ++k) out << r.x[k] << ' ' << r.y[k] << ' ' << r.z[k] << '\n';
}

void readAgainstStrtod(benchmark::State& state) {
  release();
  double store = 0, baseline = 0;
  benchsupport::runAgainst(state, "read 1,000,000-line XYZ vs strtod loop", "vs_strtod",
                           static_cast<std::int64_t>(release().image.size()),
                           {[&] { store = readThroughStore(); }, [&] { baseline = strtodLoop(); }, {}, {}});
  benchmark::DoNotOptimize(baseline);
  // The last line's three values as the text holds them.
  std::string const& image = release().image;
  char const* last = image.data() + image.rfind('\n', image.size() - 2) + 1;
  char* end = nullptr;
  double expected = 0;
  for (int k = 0; k < 3; ++k, last = end) expected += std::strtod(last, &end);
  if (store != expected) state.SkipWithError("the store did not read the last values");
}

void writeAgainstOfstream(benchmark::State& state) {
  release();
  benchsupport::runAlternating(state, "write 1,000,000-line XYZ vs ofstream", "vs_ofstream",
                               static_cast<std::int64_t>(release().image.size()),
                               {writeThroughStore, writeThroughOfstream, {}, {}});
  std::ifstream a(release().written, std::ios::binary), b(release().baselineFile, std::ios::binary);
  std::stringstream ta, tb;
  ta << a.rdbuf();
  tb << b.rdbuf();
  if (ta.str() != tb.str()) state.SkipWithError("the store wrote other text than the baseline");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("AsciiDiskStore read XYZ", &readAgainstStrtod)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  benchmark::RegisterBenchmark("AsciiDiskStore write XYZ", &writeAgainstOfstream)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to the baseline (goals: read at most 1.5, write at most 2.0)", 45);
  return 0;
}
