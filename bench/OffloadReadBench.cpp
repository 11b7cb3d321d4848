// Offload attribute file reads over 100,000 traces of 2,000 samples (a grid
// of 1,000 x 100 bins, every trace live), in ranges of 1,000 traces:
// - TRACE through readRange against a plain read of the same records through
//   the file-system face (goal: at least 0.8 times its speed, vs_read at
//   most 1.25);
// - TRACE of the same traces stored compressed against the uncompressed
//   read (goal: vs_uncompressed at most 1.3);
// - one header word (CDP) over all traces through extractRange against
//   range reads of the whole records (vs_records).
// Files are in the page cache for both paths. After the first iteration
// and after the last, an untimed pass of the same reads compares what the
// two sides read: the same samples (the compressed within one step of its
// 16-bit scale), the same CDP numbers.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "baselib/base/FS.h"
#include "baselib/base/Kelvo.h"
#include "bench/BenchSupport.h"
#include "stores/offload/OffloadAttributeFile.h"
#include "stores/offload/testing/OffloadFileTestSupport.h"
#include "stores/offload/testing/OffloadSystemFiles.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

namespace {

constexpr unsigned int crosslines = 1000;
constexpr unsigned int inlines = 100;
constexpr unsigned int traces = crosslines * inlines;
constexpr int samples = 2000;
constexpr unsigned int step = 1000;

// A release tree with the system files the offload files need and a working
// directory with the data area, in a scratch directory removed at exit.
class Scratch {
 public:
  Scratch() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/kelvo-offloadbench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    myPath = pattern;
    std::filesystem::path const system = myPath / "rel" / "SystemFiles";
    std::filesystem::create_directories(system);
    write(system / "AttributeDefTable4.txt", std::string("ATTRIBUTESET.SEQUENCE HINT32 1\n") +
                                                 OffloadSystemFiles::definitions +
                                                 OffloadFileSystemFiles::moreDefinitions);
    write(system / "KelvoAttributeTranslations3.txt",
          std::string(OffloadSystemFiles::kelvoTranslations) + OffloadFileSystemFiles::moreTranslations);
    write(system / "SystemPropertyTable2.txt", "");
    std::filesystem::create_directories(myPath / "work" / "data");
    std::filesystem::create_directories(myPath / "work" / "scratch");
    std::filesystem::current_path(myPath / "work");
    ::setenv("HREL", (myPath / "rel").c_str(), 1);
    ::setenv("HESK_DOMAIN", "example.org", 1);
    ::setenv("HDATABASES_DATABASECONFIG", (system / "none.ini").c_str(), 1);
    ::setenv("SG_FS_DATADIR", (myPath / "work" / "data").c_str(), 1);
    ::setenv("SG_FS_SCRATCHDIR", (myPath / "work" / "scratch").c_str(), 1);
    Kelvo::initialise();
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(myPath, ignored);
  }

 private:
  static void write(std::filesystem::path const& file, std::string const& content) { std::ofstream(file) << content; }
  std::filesystem::path myPath;
};

hFilename makeFile(char const* name, bool compressed) {
  hFilename const path(hString((std::filesystem::current_path() / name).string().c_str()));
  {
    OffloadAttributeFile file(path, AttributeFile::CREATE);
    file.addAttribute(Attribute("ILINE", "", hINT32, 1, 0.0, 0.0));
    file.addAttribute(Attribute("CDP", "", hINT32, 1, 0.0, 0.0));
    file.addAttribute(Attribute("TRACE", "", hFLOAT32, samples, 4.0, 0.0));
    file.setGrid(offloadTestGrid(crosslines, inlines));
    file.setCompression(compressed ? OffloadAttributeFile::INT16 : OffloadAttributeFile::NONE);
    file.create();
  }
  OffloadAttributeFile file(path, AttributeFile::UPDATE);
  Attribute fold = file.getAttribute(hUCString("CMP.FOLD"));
  fold.resize(traces, nullptr, nullptr, nullptr);
  for (unsigned int i = 1; i <= traces; ++i) fold.setInt32(i, 1);
  file.writeRange(fold, 1, traces);
  Attribute trace = file.getAttribute(hUCString("TRACE"));
  Attribute cdp = file.getAttribute(hUCString("CDP"));
  trace.resize(step, nullptr, nullptr, nullptr);
  cdp.resize(step, nullptr, nullptr, nullptr);
  for (unsigned int first = 1; first <= traces; first += step) {
    for (unsigned int k = 1; k <= step; ++k) {
      float* values = trace.getFloat32Pointer(k);
      for (int s = 0; s < samples; ++s) values[s] = static_cast<float>(std::sin(0.01 * s + first + k) * 1000.0);
      cdp.setInt32(k, static_cast<int>(first + k));
    }
    file.writeRange(trace, first, first + step - 1);
    file.writeRange(cdp, first, first + step - 1);
  }
  file.flush();
  return path;
}

struct Files {
  Scratch scratch;
  MessageHandling quiet{MessageHandling::optionException, nullptr};
  hFilename plain = makeFile("plain.dat", false);
  hFilename packed = makeFile("packed.dat", true);
};

Files& files() {
  try {
    static Files f;
    return f;
  } catch (UtlExcept const& e) {
    std::fprintf(stderr, "Making the offload files failed: %s: %s\n", e.getMethod().c_str(), e.getReason().c_str());
    std::exit(1);
  }
}

// What a pass over a file hands on: the first instance of a range and the
// values read for it.
using RangeCheck = std::function<void(unsigned int, Attribute const&)>;

// Reads the attribute over every trace in ranges (with extract, all in one
// extractRange); a checksum. check, when given, gets each range read.
double throughFile(hFilename const& path, char const* name, bool extract, RangeCheck const& check = nullptr) {
  OffloadAttributeFile file(path, AttributeFile::READONLY);
  Attribute a = file.getAttribute(hUCString(name));
  double sum = 0.0;
  if (extract) {
    file.extractRange(a, 1, traces);
    if (check) check(1, a);
    return *static_cast<unsigned char const*>(a.getPointer(traces));
  }
  for (unsigned int first = 1; first <= traces; first += step) {
    file.readRange(a, first, first + step - 1);
    sum += *static_cast<unsigned char const*>(a.getPointer(1));
    if (check) check(first, a);
  }
  return sum;
}

// The same records read plainly through the file-system face; the bytes
// read. check, when given, gets the first record's number (from 1) and the
// records of each read, and the offset of TRACE in a record.
long long plainRecords(hFilename const& path,
                       std::function<void(unsigned int, std::vector<char> const&, long long, int)> const& check = nullptr) {
  long long firstRecord = 0;
  int traceOffset = 0;
  {
    OffloadAttributeFile file(path, AttributeFile::READONLY);
    (void)file.getNInstances();
    firstRecord = OffloadAttributeFileProbe::header(file)[34];
    traceOffset = file.getOffset(file.getAttribute(hUCString("TRACE")));
  }
  FS::iFile file = FS::open(path, Fs::FS_DISK, Fs::FS_STATUS, 0);
  if (!file.isGood()) file.terminate();
  file.setNoByteSwapping();
  long long const length = file.getRecordLength();
  std::vector<char> buffer(static_cast<std::size_t>(length * step));
  long long total = 0;
  for (unsigned int first = 1; first <= traces; first += step) {
    total += file.read(firstRecord + first - 1, buffer.data(), static_cast<long long>(buffer.size()), Fs::FS_SYNC);
    benchmark::DoNotOptimize(buffer.data());
    if (check) check(first, buffer, length, traceOffset);
  }
  file.close();
  return total;
}

// "" when the traces read through the file are the samples of its records
// (as plainRecords reads them, the file being in this machine's order);
// else the first that differs.
std::string differenceOfTraces(hFilename const& path) {
  std::vector<std::vector<char>> records;
  long long recordLength = 0;
  int offset = 0;
  plainRecords(path, [&](unsigned int, std::vector<char> const& bytes, long long length, int traceOffset) {
    records.push_back(bytes);
    recordLength = length;
    offset = traceOffset;
  });
  std::string difference;
  throughFile(path, "TRACE", false, [&](unsigned int first, Attribute const& a) {
    std::vector<char> const& bytes = records[(first - 1) / step];
    for (unsigned int k = 0; k < step && difference.empty(); ++k)
      difference = benchsupport::firstDifference(
          "the samples of trace " + std::to_string(first + k), a.getFloat32Pointer(k + 1),
          reinterpret_cast<float const*>(bytes.data() + k * recordLength + offset), samples);
  });
  return difference;
}

// "" when the attribute of the two files agree, each value within
// tolerance (0: bit for bit), the first read whole with extractRange when
// extract holds; else the first that differs.
std::string differenceOfFiles(hFilename const& path, char const* name, bool extract, hFilename const& other,
                              double tolerance) {
  std::vector<float> floats;
  std::vector<int> ints;
  throughFile(other, name, false, [&](unsigned int, Attribute const& a) {
    if (a.getDataType() == hFLOAT32)
      floats.insert(floats.end(), a.getFloat32Pointer(1), a.getFloat32Pointer(1) + a.getTotalLength());
    else
      ints.insert(ints.end(), a.getInt32Pointer(1), a.getInt32Pointer(1) + a.getTotalLength());
  });
  std::string difference;
  std::size_t at = 0;
  throughFile(path, name, extract, [&](unsigned int, Attribute const& a) {
    std::size_t const n = static_cast<std::size_t>(a.getTotalLength());
    if (!difference.empty()) return;
    if (at + n > floats.size() + ints.size()) {
      difference = std::string(name) + ": more values than the other file's";
      return;
    }
    if (a.getDataType() == hFLOAT32)
      difference = benchsupport::firstDifferenceBeyond(name, a.getFloat32Pointer(1), floats.data() + at, n, tolerance);
    else
      difference = benchsupport::firstDifference(name, a.getInt32Pointer(1), ints.data() + at, n);
    at += n;
  });
  return difference.empty() ? benchsupport::differenceOf(std::string(name) + ", values", at, floats.size() + ints.size())
                             : difference;
}

// Runs a benchmark body; a fatal report ends the benchmark with its text.
template <class Body>
void guarded(benchmark::State& state, Body body) {
  try {
    body();
  } catch (UtlExcept const& e) {
    std::string const text = std::string(e.getMethod().c_str()) + ": " + e.getReason().c_str();
    state.SkipWithError(text.c_str());
  }
}

void traceBench(benchmark::State& state) {
  guarded(state, [&] {
    Files& f = files();
    double sum = 0;
    long long bytes = 0;
    benchsupport::Steps steps;
    steps.op = [&] { sum += throughFile(f.plain, "TRACE", false); };
    steps.baseline = [&] { bytes += plainRecords(f.plain); };
    steps.compare = [&] { return differenceOfTraces(f.plain); };
    benchsupport::runAlternating(state, "TRACE, readRange", "vs_read", static_cast<int64_t>(traces) * samples * 4, steps);
    benchmark::DoNotOptimize(sum);
  });
}

// The 16-bit compression keeps every sample within one step of its trace's
// scale (the largest magnitude, 1000 here, over 32766) of the value (the
// truncation), and a twentieth more (the scale stored as a float).
void compressedBench(benchmark::State& state) {
  guarded(state, [&] {
    Files& f = files();
    double sum = 0;
    benchsupport::Steps steps;
    steps.op = [&] { sum += throughFile(f.packed, "TRACE", false); };
    steps.baseline = [&] { sum += throughFile(f.plain, "TRACE", false); };
    steps.compare = [&] { return differenceOfFiles(f.packed, "TRACE", false, f.plain, 1.05 * 1000.0 / 32766); };
    benchsupport::runAlternating(state, "TRACE, compressed", "vs_uncompressed", static_cast<int64_t>(traces) * samples * 4,
                                 steps);
    benchmark::DoNotOptimize(sum);
  });
}

void extractBench(benchmark::State& state) {
  guarded(state, [&] {
    Files& f = files();
    double sum = 0;
    benchsupport::Steps steps;
    steps.op = [&] { sum += throughFile(f.plain, "CDP", true); };
    steps.baseline = [&] { sum += throughFile(f.plain, "CDP", false); };
    steps.compare = [&] { return differenceOfFiles(f.plain, "CDP", true, f.plain, 0); };
    benchsupport::runAlternating(state, "CDP, extractRange", "vs_records", 0, steps);
    benchmark::DoNotOptimize(sum);
  });
}

}  // namespace

int main(int argc, char** argv) {
  for (auto const& b : {std::make_pair("offload/trace_vs_read", traceBench),
                        std::make_pair("offload/compressed_vs_uncompressed", compressedBench),
                        std::make_pair("offload/extract_vs_records", extractBench)})
    benchmark::RegisterBenchmark(b.first, b.second)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Offload reads, ratio to the baseline", 36);
  return 0;
}
