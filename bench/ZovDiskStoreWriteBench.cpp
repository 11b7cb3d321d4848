// Writing a Zov trace file of 1 GiB through the store: TRACE of 1,000
// samples written range after range (1,000 instances a range) from create
// to close, against a plain write() loop of the same number of bytes in
// 1 MiB pieces. Goal: at least half write()'s speed (vs_write at most 2.0).
// Both write into the page cache; neither syncs.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/Project.h"
#include "stores/trace/ZovDiskStore.h"
#include "stores/trace/testing/ZovTestSupport.h"
#include "utility/MessageHandling.h"

namespace {

constexpr int64_t gib = int64_t(1) << 30;
constexpr int samples = 1000;
constexpr unsigned perRange = 1000;
// Instances of a 1 GiB file: each record of 1,000 samples takes 4,608 bytes.
constexpr unsigned instances = static_cast<unsigned>(gib / 4608);

// A scratch directory, the release the store's lookups need, removed at exit.
class Scratch {
 public:
  Scratch() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/kelvo-zovwrite-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    myPath = pattern;
    std::filesystem::create_directories(myPath + "/rel/SystemFiles");
    std::ofstream(myPath + "/rel/SystemFiles/SystemPropertyTable2.txt");
    std::ofstream(myPath + "/DatabaseConfig.ini") << "[Example.org]\nProductionDatabase=proddb\n";
    setenv("HREL", (myPath + "/rel").c_str(), 1);
    setenv("HESK_DOMAIN", "example.org", 1);
    setenv("HDATABASES_DATABASECONFIG", (myPath + "/DatabaseConfig.ini").c_str(), 1);
    zovtest::defineAttributes();
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(myPath, ignored);
  }
  std::string file(char const* name) const { return myPath + "/" + name; }

 private:
  std::string myPath;
};

Scratch const& scratch() {
  static Scratch s;
  return s;
}

// One range of TRACE values, sample j of instance i = i + j.
Attribute const& range() {
  static Attribute const values = [] {
    Attribute a("TRACE", "TRACE", hFLOAT32, samples, 4.0, 0.0);
    a.resize(perRange, nullptr, nullptr, nullptr);
    for (unsigned i = 1; i <= perRange; ++i)
      for (int j = 0; j < samples; ++j) a.getFloat32Pointer(i)[j] = static_cast<float>(i + static_cast<unsigned>(j));
    return a;
  }();
  return values;
}

// The bytes of the file written.
int64_t throughStore(std::string const& path) {
  ZovDiskStore store;
  store.create(hFilename(path.c_str()));
  store.addAttribute(Attribute("TRACE", "TRACE", hFLOAT32, samples, 4.0, 0.0));
  store.addInstances(instances);
  Attribute const& values = range();
  for (unsigned first = 1; first <= instances; first += perRange) {
    unsigned const last = first + perRange - 1 < instances ? first + perRange - 1 : instances;
    store.write(values, first, last);
  }
  store.close();
  struct stat s;
  return ::stat(path.c_str(), &s) == 0 ? static_cast<int64_t>(s.st_size) : 0;
}

void plainWrite(std::string const& path, int64_t bytes) {
  int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  static std::vector<unsigned char> const buffer(1 << 20, 7);
  for (int64_t left = bytes; left > 0;) {
    size_t const n = static_cast<size_t>(left < int64_t(buffer.size()) ? left : int64_t(buffer.size()));
    if (::write(fd, buffer.data(), n) != static_cast<ssize_t>(n)) std::abort();
    left -= static_cast<int64_t>(n);
  }
  ::close(fd);
}

void writeBench(benchmark::State& state) {
  std::string const store = scratch().file("written.cst");
  std::string const plain = scratch().file("plain.bin");
  static int64_t const bytes = throughStore(store);
  if (bytes == 0) {
    state.SkipWithError("the store wrote nothing");
    return;
  }
  auto removeBoth = [&] {
    std::remove(store.c_str());
    std::remove(plain.c_str());
  };
  benchsupport::runAlternating(state, "TRACE, 1 GiB trace file, ranges of 1,000", "vs_write", bytes,
                               {[&] { throughStore(store); }, [&] { plainWrite(plain, bytes); }, removeBoth,
                                removeBoth});
}

}  // namespace

int main(int argc, char** argv) {
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  benchmark::RegisterBenchmark("Zov write, 1 GiB trace file", &writeBench)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to write() (goal: vs_write <= 2.0)", 45);
  return 0;
}
