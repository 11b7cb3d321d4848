// The Zov store reading TRACE over every instance of a 1 GiB trace file
// (data format 7) and of 1 GiB tape images (data formats 5 and 2), in ranges
// of 1,000 instances, against a plain read() loop over the same file in
// 1 MiB pieces; and a header attribute (INLINE) over 100,000 instances of
// 4,000-sample traces through the index against the same read without one.
// Goals: at least 0.8 times read()'s speed for float data (vs_read at most
// 1.25), 0.5 for format 2 (at most 2.0); the index at least 10 times faster
// (vs_no_index at most 0.1). Files are in the page cache for both paths.
// And writing a 1 GiB trace file through the store, TRACE of 1,000 samples
// range after range (1,000 instances a range) from create to close, against
// a plain write() loop of the same bytes in 1 MiB pieces: at least half
// write()'s speed (vs_write at most 2.0); neither syncs.
//
// Every value read through the store must be the one written (the tape
// images repeat one block of ten traces; a trace file's samples are its
// number plus the sample's place at every 50th place, else 0), the index
// must give the values of the traces' own headers (it holds copies of
// them), the plain loops must read or write the whole file, and the file
// the store wrote must read back as written.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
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
#include "stores/trace/Ytraceio.h"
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
    std::string pattern = std::filesystem::temp_directory_path().string() + "/kelvo-zovbench-XXXXXX";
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

// A trace file of about bytes bytes of data format 7, traces of 1,000 samples.
std::string traceFile(int64_t bytes) {
  std::string const path = scratch().file("line.cst");
  int32_t status = 0, unit = -1;
  if (Ycrefil_ff(&status, &unit, path.c_str(), 0, 2, 7, 0) < 0) std::abort();
  std::vector<int32_t> record(64 + 1000, 0);
  record[8] = 4;
  record[9] = 4000;
  int64_t const n = bytes / 4608;
  for (int64_t t = 1; t <= n; ++t) {
    record[0] = static_cast<int32_t>(t);
    for (int j = 0; j < 1000; j += 50) {
      float const f = static_cast<float>(t + j);
      std::memcpy(&record[64 + static_cast<size_t>(j)], &f, 4);
    }
    if (Ywritetr(&status, unit, record.data(), 0, static_cast<int32_t>(t)) != -4) std::abort();
  }
  Yclosefil(&status, unit, "KEEP");
  return path;
}

// The ten traces of a tape image's block: sample j of trace t (from 0)
// t + j, as an IEEE float (data format 5) or a binary-gain unit of gain
// code 3 (data format 2, the value (t + j) mod 2048 times 2^12).
std::vector<zovtest::Trace> blockTraces(int df, int samples) {
  return zovtest::traces(10, samples, df, [df](int t, int j) {
    return df == 2 ? static_cast<uint32_t>(((t + j) & 0x7FF) << 4 | 3) : zovtest::floatBits(float(t + j));
  });
}

// The value of sample j (from 0) of instance i (from 1) as written.
float writtenSample(int df, unsigned int i, int j) {
  int const t = static_cast<int>((i - 1) % 10);
  if (df == 2) return static_cast<float>(((t + j) & 0x7FF) * 4096);
  if (df == 5) return static_cast<float>(t + j);
  return j % 50 == 0 ? static_cast<float>(i + static_cast<unsigned int>(j)) : 0.0f;
}

// A tape image of about bytes bytes (or of n traces when n is not 0), 10 traces a block.
std::string tapeImage(char const* name, int df, int samples, int64_t bytes, int64_t n = 0) {
  std::string const path = scratch().file(name);
  std::ofstream out(path, std::ios::binary);
  zovtest::Layout l;
  l.dataFormat = df;
  l.tracesPerBlock = 10;
  l.traces = blockTraces(df, samples);
  std::string const whole = zovtest::tapeImage(l);
  size_t const head = 30 + 2256, block = whole.size() - head;
  out.write(whole.data(), static_cast<std::streamsize>(head));
  int64_t const blocks = n ? n / 10 : bytes / static_cast<int64_t>(block);
  for (int64_t b = 0; b < blocks; ++b) out.write(whole.data() + head, static_cast<std::streamsize>(block));
  return path;
}

int64_t plainRead(std::string const& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<unsigned char> buffer(1 << 20);
  int64_t total = 0;
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got <= 0) break;
    total += got;
  }
  ::close(fd);
  benchmark::DoNotOptimize(buffer.data());
  return total;
}

// Reads the attribute over every instance in ranges of 1,000; the instances
// read. check, when given, gets each range's first instance and values.
int64_t throughStore(std::string const& path, char const* name,
                     std::function<void(unsigned, Attribute const&)> const& check = nullptr) {
  ZovDiskStore store;
  store.open(hFilename(path.c_str()));
  Attribute a = store.getAttribute(name);
  unsigned const n = store.getNInstances();
  int64_t total = 0;
  for (unsigned first = 1; first <= n; first += 1000) {
    unsigned const last = first + 999 < n ? first + 999 : n;
    store.read(a, first, last);
    total += a.getNInstances();
    if (check) check(first, a);
  }
  store.close();
  return total;
}

// "" when every trace the store reads holds the samples of the data format
// as written (1000 of them); else the first that differs.
std::string differenceOfTraces(std::string const& path, int df) {
  std::string difference;
  std::vector<float> expected(samples);
  throughStore(path, "TRACE", [&](unsigned first, Attribute const& a) {
    for (unsigned k = 1; k <= a.getNInstances() && difference.empty(); ++k) {
      for (int j = 0; j < samples; ++j) expected[size_t(j)] = writtenSample(df, first + k - 1, j);
      difference = a.getLength(k) != samples
                       ? benchsupport::differenceOf("samples of instance " + std::to_string(first + k - 1), a.getLength(k), samples)
                       : benchsupport::firstDifference("instance " + std::to_string(first + k - 1), a.getFloat32Pointer(k),
                                                       expected.data(), size_t(samples));
    }
  });
  return difference;
}

void traceAgainstRead(benchmark::State& state, std::string const& name, std::string const& path, int df) {
  int64_t const bytes = plainRead(path);
  int64_t instances = 0, read = 0;
  benchsupport::Steps steps;
  steps.op = [&] { instances = throughStore(path, "TRACE"); };
  steps.baseline = [&] { read = plainRead(path); };
  steps.compare = [&] {
    std::string const d = benchsupport::differenceOf("bytes read", read, bytes);
    return d.empty() ? differenceOfTraces(path, df) : d;
  };
  benchsupport::runAgainst(state, name, "vs_read", bytes, steps);
}

void traceFileBench(benchmark::State& state) {
  static std::string const path = traceFile(gib);
  traceAgainstRead(state, "trace file, format 7", path, 7);
}
void imageFloatBench(benchmark::State& state) {
  static std::string const path = tapeImage("float.dat", 5, 1000, gib);
  traceAgainstRead(state, "tape image, format 5", path, 5);
}
void imageFormat2Bench(benchmark::State& state) {
  static std::string const path = tapeImage("format2.dat", 2, 1000, gib);
  traceAgainstRead(state, "tape image, format 2", path, 2);
}

void indexBench(benchmark::State& state) {
  static std::string const withIndex = [] {
    std::string const path = tapeImage("indexed.dat", 5, 4000, 0, 100000);
    // The index holds a copy of every trace's header.
    std::vector<zovtest::Trace> const block = blockTraces(5, 4000);
    zovtest::Writer w(false);
    w.word(1);
    w.word(1);
    w.zeros(248);
    for (int i = 0; i < 100000; ++i)
      for (int32_t word : block[size_t(i % 10)].header) w.word(static_cast<uint32_t>(word));
    std::ofstream(path + ".idx", std::ios::binary).write(w.bytes.data(), static_cast<std::streamsize>(w.bytes.size()));
    std::filesystem::create_symlink(path, scratch().file("plain.dat"));
    return path;
  }();
  static std::string const without = scratch().file("plain.dat");
  plainRead(withIndex);
  // Both must read the same INLINE values.
  auto inlines = [](std::string const& path) {
    std::vector<int> values;
    throughStore(path, "INLINE", [&](unsigned, Attribute const& a) {
      values.insert(values.end(), a.getInt32Pointer(1), a.getInt32Pointer(1) + a.getNInstances());
    });
    return values;
  };
  benchsupport::Steps steps;
  steps.op = [&] { throughStore(withIndex, "INLINE"); };
  steps.baseline = [&] { throughStore(without, "INLINE"); };
  steps.compare = [&] {
    std::vector<int> const a = inlines(withIndex), b = inlines(without);
    std::string const d = benchsupport::differenceOf("instances", a.size(), std::size_t(100000));
    return d.empty() ? benchsupport::firstDifference("INLINE", a, b) : d;
  };
  benchsupport::runAgainst(state, "INLINE of 100,000 instances, index", "vs_no_index", 0, steps);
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

// Writes the file through the store; its size in bytes.
int64_t writtenThroughStore(std::string const& path) {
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

// "" when the file the store wrote reads back through the store as the
// ranges written; else the first that differs.
std::string differenceOfWritten(std::string const& path) {
  std::string difference;
  unsigned read = 0;
  Attribute const& values = range();
  throughStore(path, "TRACE", [&](unsigned first, Attribute const& a) {
    read += a.getNInstances();
    if (!difference.empty()) return;
    for (unsigned k = 1; k <= a.getNInstances() && difference.empty(); ++k) {
      unsigned const i = first + k - 1;
      unsigned const inRange = (i - 1) % perRange + 1;
      difference = benchsupport::firstDifference("instance " + std::to_string(i), a.getFloat32Pointer(k),
                                                 values.getFloat32Pointer(inRange), size_t(samples));
    }
  });
  return difference.empty() ? benchsupport::differenceOf("instances read back", read, instances) : difference;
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
  static int64_t const bytes = writtenThroughStore(store);
  if (bytes == 0) {
    state.SkipWithError("the store wrote nothing");
    return;
  }
  auto removeBoth = [&] {
    std::remove(store.c_str());
    std::remove(plain.c_str());
  };
  benchsupport::Steps steps;
  steps.op = [&] { writtenThroughStore(store); };
  steps.baseline = [&] { plainWrite(plain, bytes); };
  steps.beforeOp = removeBoth;
  steps.beforeBaseline = removeBoth;
  // Each step removes both files first (so that neither writer meets the
  // other's dirty pages): the comparison writes both again, untimed.
  steps.compare = [&] {
    removeBoth();
    writtenThroughStore(store);
    plainWrite(plain, bytes);
    std::error_code ignored;
    std::string const d = benchsupport::differenceOf("bytes written", int64_t(std::filesystem::file_size(plain, ignored)), bytes);
    return d.empty() ? differenceOfWritten(store) : d;
  };
  benchsupport::runAlternating(state, "TRACE, 1 GiB trace file, ranges of 1,000", "vs_write", bytes, steps);
}

}  // namespace

int main(int argc, char** argv) {
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  for (auto const& b : {std::make_pair("Zov TRACE, 1 GiB trace file (7)", &traceFileBench),
                        std::make_pair("Zov TRACE, 1 GiB tape image (5)", &imageFloatBench),
                        std::make_pair("Zov TRACE, 1 GiB tape image (2)", &imageFormat2Bench),
                        std::make_pair("Zov INLINE through the index", &indexBench),
                        std::make_pair("Zov write, 1 GiB trace file", &writeBench)})
    benchmark::RegisterBenchmark(b.first, b.second)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to the baseline (goals: vs_read <= 1.25 float, <= 2.0 format 2; "
                            "vs_no_index <= 0.1; vs_write <= 2.0)",
                            45);
  return 0;
}
