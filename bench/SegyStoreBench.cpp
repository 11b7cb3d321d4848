// Reading the traces of a SEG-Y file through the SEG-Y disk store, in
// sample formats 1 (IBM, converted) and 5 (IEEE), against segyio
// (python3-segyio, run by the system's Python) reading the same file in the
// same run, and against plain reads of the file. Against segyio, both
// readers take the samples three ways: every trace in runs of 1000, the
// whole file in one range (trace.raw[:], into a new array, as a viewer's
// first look), and 10,000 single traces in a scattered order; segyio's
// time is the time it reports for its reads alone (its start-up is not
// counted). Against the plain reads (runs of 1000 traces): at most 1.5
// times their time. The file is 1 GiB
// (KELVO_SEGY_BENCH_MB sets another size) and lies in the scratch directory
// (TMPDIR, else /tmp); goal: at least segyio's throughput (segyio/store
// ratio 1.0 or more).
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/Project.h"
#include "naming/StoreDescription.h"
#include "stores/trace/SegyDiskStore.h"
#include "utility/MessageHandling.h"

namespace {

const int samplesPerTrace = 1000;
const long long traceBytes = 240 + 4LL * samplesPerTrace;
const unsigned int tracesPerRead = 1000;

std::string scratch() {
  char const* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/kelvo-segy-bench-" + std::to_string(::getpid());
}

long long fileMegabytes() {
  char const* mb = std::getenv("KELVO_SEGY_BENCH_MB");
  long long const v = mb ? std::atoll(mb) : 1024;
  return v > 0 ? v : 1024;
}

void putBig32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// The IBM single of v (exact for the values written here).
std::uint32_t ibmOf(float v) {
  if (v == 0.0f) return 0;
  std::uint32_t sign = v < 0 ? 0x80000000u : 0;
  double m = std::fabs(v);
  int e = 64;
  while (m >= 1.0) m /= 16.0, ++e;
  while (m < 1.0 / 16.0) m *= 16.0, --e;
  return sign | static_cast<std::uint32_t>(e) << 24 | static_cast<std::uint32_t>(m * 16777216.0);
}

// A big-endian file of whole traces of about the size asked, samples of
// the format (1 IBM, 5 IEEE).
std::string writeFile(std::string const& dir, int format) {
  std::string const path = dir + "/bench" + std::to_string(format) + ".sgy";
  long long const traces = fileMegabytes() * 1024 * 1024 / traceBytes;
  std::vector<unsigned char> header(3600, 0);
  std::memset(header.data(), 0x40, 3200);
  header[3200 + 16] = 0x03, header[3200 + 17] = 0xE8;  // 1000 microseconds
  header[3200 + 20] = samplesPerTrace >> 8, header[3200 + 21] = samplesPerTrace & 0xFF;
  header[3200 + 25] = static_cast<unsigned char>(format);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<char const*>(header.data()), 3600);
  std::vector<unsigned char> block(traceBytes * 256, 0);
  for (long long t = 0; t < traces;) {
    long long const n = std::min<long long>(256, traces - t);
    for (long long k = 0; k < n; ++k) {
      unsigned char* record = block.data() + k * traceBytes;
      putBig32(record + 20, static_cast<std::uint32_t>(t + k + 1));
      for (int s = 0; s < samplesPerTrace; ++s) {
        float const v = static_cast<float>((s * 37 + t + k) % 2001 - 1000) / 8.0f;
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        putBig32(record + 240 + 4 * s, format == 1 ? ibmOf(v) : bits);
      }
    }
    out.write(reinterpret_cast<char const*>(block.data()), static_cast<std::streamsize>(n * traceBytes));
    t += n;
  }
  return path;
}

// The attribute definitions the shot layout names, in a release of the
// scratch directory.
void makeRelease(std::string const& dir) {
  std::filesystem::create_directories(dir + "/rel/SystemFiles");
  std::ofstream(dir + "/rel/SystemFiles/AttributeDefTable4.txt")
      << "TRACE HFLOAT32 vector\nCMP HINT32 1\nFFID HINT32 1\nCHANNEL HINT32 1\nSHOT.UNIQUE.ID HINT32 1\n"
         "SHOT.RW.X HFLOAT64 1\nSHOT.RW.Y HFLOAT64 1\nRCVR.RW.X HFLOAT64 1\nRCVR.RW.Y HFLOAT64 1\n"
         "RCVR.LINE HINT32 1\nRCVR.BIN HINT32 1\nRCVR.UNIQUE.ID HINT32 1\nSEGY.REEL.COUNT HINT32 1\n"
         "CMP_NUMBER HINT32 1\n";
  ::setenv("HREL", (dir + "/rel").c_str(), 1);
}

// How a reader takes the samples: every trace in runs of 1000, the whole
// file in one read, or single traces in a scattered order.
enum class Access { runs, whole, single };

constexpr unsigned int singleReads = 10000;

// The k-th trace (0-based) of the scattered single-trace reads over n traces.
unsigned int scattered(unsigned int k, unsigned int n) {
  return static_cast<unsigned int>((static_cast<unsigned long long>(k) * 7919u) % n);
}

// The seconds segyio takes for the reads of the access (its start-up not counted).
double segyioSeconds(std::string const& path, Access access) {
  std::string const out = path + ".seconds";
  char const* const reads = access == Access::runs    ? "    for i in range(0, n, 1000):\n"
                                                       "        s += float(f.trace.raw[i:min(i + 1000, n)][0, 0])\n"
                            : access == Access::whole ? "    s += float(f.trace.raw[:][0, 0])\n"
                                                      : "    for k in range(10000):\n"
                                                        "        s += float(f.trace.raw[k * 7919 % n][0])\n";
  std::string const command = std::string("/usr/bin/python3 -c \"import sys, time, segyio\n"
                                          "with segyio.open(sys.argv[1], ignore_geometry=True) as f:\n"
                                          "    n = f.tracecount\n"
                                          "    t0 = time.perf_counter()\n"
                                          "    s = 0.0\n") +
                              reads +
                              "    t1 = time.perf_counter()\n"
                              "open(sys.argv[2], 'w').write(repr(t1 - t0))\n\" " +
                              path + " " + out;
  if (std::system(command.c_str()) != 0) return 0.0;
  double seconds = 0.0;
  std::ifstream(out) >> seconds;
  return seconds;
}

void storeRead(SegyDiskStore const& store, Attribute& trace) {
  unsigned int const n = store.getNInstances();
  float sum = 0;
  for (unsigned int first = 1; first <= n; first += tracesPerRead) {
    unsigned int const last = std::min(n, first + tracesPerRead - 1);
    store.read(trace, first, last);
    sum += trace.getFloat32Pointer(1)[0];
  }
  benchmark::DoNotOptimize(sum);
}

// The whole file in one range, into a new attribute as a viewer's first look takes it.
void storeReadWhole(SegyDiskStore const& store) {
  Attribute trace = store.getAttribute("TRACE");
  store.read(trace, 1, store.getNInstances());
  benchmark::DoNotOptimize(trace.getFloat32Pointer(1)[0]);
}

void storeReadSingle(SegyDiskStore const& store, Attribute& trace) {
  unsigned int const n = store.getNInstances();
  float sum = 0;
  for (unsigned int k = 0; k < singleReads; ++k) {
    unsigned int const i = scattered(k, n) + 1;
    store.read(trace, i, i);
    sum += trace.getFloat32Pointer(1)[0];
  }
  benchmark::DoNotOptimize(sum);
}

void plainRead(std::string const& path) {
  int const fd = ::open(path.c_str(), O_RDONLY);
  std::vector<char> buffer(tracesPerRead * traceBytes);
  long long total = 0;
  for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) total += got;
  ::close(fd);
  benchmark::DoNotOptimize(total);
}

struct Files {
  std::string dir = scratch();
  std::string ibm, ieee;
  Files() {
    std::filesystem::create_directories(dir);
    makeRelease(dir);
    ibm = writeFile(dir, 1);
    ieee = writeFile(dir, 5);
  }
  ~Files() { std::filesystem::remove_all(dir); }
};

Files* files = nullptr;

void ReadAgainstSegyio(benchmark::State& state, int format, Access access) {
  std::string const& path = format == 1 ? files->ibm : files->ieee;
  SegyDiskStore store{hHandle<Project>()};
  store.open(StoreDescription(hFilename(hString(path.c_str()))));
  Attribute trace = store.getAttribute("TRACE");
  long long const bytes =
      static_cast<long long>(access == Access::single ? singleReads : store.getNInstances()) * traceBytes;
  double storeSeconds = 0, peerSeconds = 0, firstRatio = -1;
  plainRead(path);  // into the page cache
  for (auto _ : state) {
    auto const t0 = benchsupport::Clock::now();
    if (access == Access::runs)
      storeRead(store, trace);
    else if (access == Access::whole)
      storeReadWhole(store);
    else
      storeReadSingle(store, trace);
    double const s = benchsupport::secondsBetween(t0, benchsupport::Clock::now());
    double const peer = segyioSeconds(path, access);
    storeSeconds += s;
    peerSeconds += peer;
    if (firstRatio < 0) firstRatio = benchsupport::ratioOf(peer, s);
    state.SetIterationTime(s);
  }
  char const* const how = access == Access::runs ? "" : access == Access::whole ? "whole file, " : "single traces, ";
  std::string const name = std::string("segyio/store, ") + how + "format " + std::to_string(format);
  benchsupport::reportRatio(state, "segyio/store", name, benchsupport::ratioOf(peerSeconds, storeSeconds));
  benchsupport::reportFirstRatio(state, "segyio/store", firstRatio);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

void ReadAgainstPlainRead(benchmark::State& state, int format) {
  std::string const& path = format == 1 ? files->ibm : files->ieee;
  SegyDiskStore store{hHandle<Project>()};
  store.open(StoreDescription(hFilename(hString(path.c_str()))));
  Attribute trace = store.getAttribute("TRACE");
  long long const bytes = static_cast<long long>(store.getNInstances()) * traceBytes;
  benchsupport::runAgainst(state, std::string("store/read, format ") + std::to_string(format), "store/read", bytes,
                           {[&] { storeRead(store, trace); }, [&] { plainRead(path); }, nullptr, nullptr});
}

}  // namespace

int main(int argc, char** argv) {
  MessageHandling handling(MessageHandling::optionException, nullptr);
  Files made;
  files = &made;
  for (int format : {1, 5}) {
    for (auto const& [label, access] : {std::make_pair("", Access::runs), std::make_pair("Whole", Access::whole),
                                         std::make_pair("Single", Access::single)})
      benchmark::RegisterBenchmark(("SegyStoreVsSegyio" + std::string(label) + "/format" + std::to_string(format)).c_str(),
                                   ReadAgainstSegyio, format, access)
          ->UseManualTime()
          ->Iterations(3)
          ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("SegyStoreVsRead/format" + std::to_string(format)).c_str(), ReadAgainstPlainRead,
                                 format)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
  }
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("SEG-Y store reading every trace (segyio/store above 1.0: the store is faster)", 28);
  return 0;
}
