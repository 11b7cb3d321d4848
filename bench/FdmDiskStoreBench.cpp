// Reading every trace of an FDM velocity file through the FDM store, one
// inline a read, against plain reads of the file in chunks of one inline,
// in the same run: over the file's own grid (goal: at least 0.8 of the plain
// read's throughput, read/store 0.8x or more) and interpolated onto a grid
// at the file's own node spacing (goal: read/store 0.4x or more). The file
// is 1 GiB (KELVO_FDM_BENCH_MB sets another size) of 512 crosslines of 512
// samples a trace, in the scratch directory (TMPDIR, else /tmp). Both read
// in turns, each first in every other iteration, the file in the page
// cache; every trace the store reads must be the file's.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/Project.h"
#include "naming/StoreDescription.h"
#include "stores/text/FdmDiskStore.h"
#include "stores/text/testing/FdmTestFiles.h"
#include "utility/MessageHandling.h"

namespace {

const int crosslines = 512;
const int samples = 512;
const long long inlineBytes = 4LL * crosslines * samples;

std::string scratch() {
  char const* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/kelvo-fdm-bench-" + std::to_string(::getpid());
}

int inlines() {
  char const* mb = std::getenv("KELVO_FDM_BENCH_MB");
  long long const v = mb ? std::atoll(mb) : 1024;
  long long const n = (v > 0 ? v : 1024) * 1024 * 1024 / inlineBytes;
  return static_cast<int>(n > 1 ? n : 2);
}

// Nodes 25 m apart numbered by 4, so a step of 4 is the node spacing.
fdmtest::Grid grid() {
  fdmtest::Grid g;
  g.nx = crosslines;
  g.ny = inlines();
  g.nz = samples;
  g.xIncrement = 25.0f;
  g.yIncrement = 25.0f;
  g.crosslineIncrement = 4.0f;
  g.inlineIncrement = 4.0f;
  return g;
}

std::string writeFile(std::string const& dir) {
  std::string const path = dir + "/bench.fdm";
  fdmtest::Grid const g = grid();
  std::ofstream out(path, std::ios::binary);
  std::vector<unsigned char> const header = fdmtest::header(g);
  out.write(reinterpret_cast<char const*>(header.data()), static_cast<std::streamsize>(header.size()));
  std::vector<float> line(static_cast<std::size_t>(crosslines) * samples);
  for (int y = 0; y < g.ny; ++y) {
    for (int x = 0; x < crosslines; ++x)
      for (int z = 0; z < samples; ++z) line[static_cast<std::size_t>(x) * samples + z] = 1500.0f + y + x + z;
    out.write(reinterpret_cast<char const*>(line.data()), static_cast<std::streamsize>(inlineBytes));
  }
  return path;
}

void makeRelease(std::string const& dir) {
  std::filesystem::create_directories(dir + "/rel/SystemFiles");
  std::ofstream(dir + "/rel/SystemFiles/AttributeDefTable4.txt")
      << "ATTRIBUTESET.SEQUENCE HINT32 1\nINLINE HINT32 1\nCROSSLINE HINT32 1\n";
  ::setenv("HREL", (dir + "/rel").c_str(), 1);
}

// Reads every trace, one inline a read; calls check(first instance, trace)
// after each read when given.
void storeRead(FdmDiskStore const& store, Attribute& trace,
               std::function<void(unsigned int, Attribute const&)> const& check = nullptr) {
  unsigned int const n = store.getNInstances();
  float sum = 0;
  for (unsigned int first = 1; first <= n; first += crosslines) {
    store.read(trace, first, first + crosslines - 1);
    sum += trace.getFloat32Pointer(1)[0];
    if (check) check(first, trace);
  }
  benchmark::DoNotOptimize(sum);
}

// Reads the file after its 512-byte header, one inline a read; calls
// check(inline from 0, its samples) after each read when given.
void plainRead(std::string const& path, std::function<void(long long, std::vector<char> const&)> const& check = nullptr) {
  int const fd = ::open(path.c_str(), O_RDONLY);
  std::vector<char> buffer(static_cast<std::size_t>(inlineBytes));
  long long total = 0;
  if (::read(fd, buffer.data(), 512) == 512) total += 512;
  for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
    if (check) check((total - 512) / inlineBytes, buffer);
    total += got;
  }
  ::close(fd);
  benchmark::DoNotOptimize(total);
}

std::string* file = nullptr;

// "" when the store reads every trace as the file holds it; else the first
// that differs.
std::string differenceOfTraces(FdmDiskStore const& store, Attribute& trace) {
  std::vector<std::vector<char>> inlines;
  plainRead(*file, [&](long long, std::vector<char> const& bytes) { inlines.push_back(bytes); });
  std::string difference;
  std::size_t read = 0;
  storeRead(store, trace, [&](unsigned int first, Attribute const& values) {
    std::size_t const y = (first - 1) / crosslines;
    if (!difference.empty()) return;
    if (y >= inlines.size() || values.getNInstances() != unsigned(crosslines)) {
      difference = "inline " + std::to_string(y) + " is not in the file or has other crosslines";
      return;
    }
    difference = benchsupport::firstDifference("the samples of inline " + std::to_string(y),
                                               values.getFloat32Pointer(1),
                                               reinterpret_cast<float const*>(inlines[y].data()),
                                               std::size_t(crosslines) * samples);
    ++read;
  });
  return difference.empty() ? benchsupport::differenceOf("inlines read", read, inlines.size()) : difference;
}

void ReadAgainstPlainRead(benchmark::State& state, char const* specification, char const* name) {
  StoreDescription description(hFilename(file->c_str()));
  description.setFileFormat("fdm");
  description.setFormatSpec(specification);
  FdmDiskStore store{hHandle<Project>()};
  store.open(description);
  Attribute trace = store.getAttributeList().back();
  long long const bytes = static_cast<long long>(store.getNInstances()) * 4 * samples;
  plainRead(*file);  // into the page cache
  benchsupport::Steps steps;
  steps.op = [&] { storeRead(store, trace); };
  steps.baseline = [&] { plainRead(*file); };
  steps.compare = [&] { return differenceOfTraces(store, trace); };
  steps.throughput = true;
  benchsupport::runAlternating(state, name, "read/store", bytes, steps);
}

}  // namespace

int main(int argc, char** argv) {
  MessageHandling handling(MessageHandling::optionException, nullptr);
  std::string const dir = scratch();
  std::filesystem::create_directories(dir);
  makeRelease(dir);
  std::string path = writeFile(dir);
  file = &path;
  benchmark::RegisterBenchmark("FdmStore/fileGrid", ReadAgainstPlainRead, "time_rms", "file grid (goal 0.8)")
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  benchmark::RegisterBenchmark("FdmStore/interpolatedAtNodeSpacing", ReadAgainstPlainRead, "rms/intrp/4",
                               "interpolated at the node spacing (goal 0.4)")
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  bool const ran = benchsupport::runBenchmarks(argc, argv);
  if (ran) benchsupport::printRatios("Plain read time / store time (throughput of the store against read)", 44);
  std::filesystem::remove_all(dir);
  return ran ? 0 : 1;
}
