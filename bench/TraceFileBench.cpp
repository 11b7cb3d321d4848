// Blocked trace files of 1 GiB (blocking factor 256, 1000 samples a
// record): every record read through Yreadtr in data formats 21 (IEEE, file
// format 2) and 3 (IBM, file format 1, in which it reads back as IBM)
// against a plain read() loop over the same file, and
// the IEEE file written through Ywritetr against plain write()s of the same
// bytes. The files are in the page cache for the reads after the first
// pass. Goals: reads of 21 at least 0.8 times as fast as read() (vs_read at
// most 1.25), of 3 at least 0.5 (at most 2); writes at least 0.7 (vs_write
// at most 1.43). Every record read through the interface must hold the
// samples written (in format 3, as IBM singles hold them), and the plain
// loop must read or write the whole file.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "stores/trace/YstgDiagnostics.h"
#include "stores/trace/Ytraceio.h"

namespace {

constexpr int32_t samples = 1000;
constexpr int32_t words = 64 + samples;
constexpr int64_t recordBytes = 4608;  // 256 + 4000, rounded up to 512
constexpr int32_t records = static_cast<int32_t>((int64_t(1) << 30) / recordBytes);
constexpr int64_t fileBytes = recordBytes * records;

// The scratch directory, removed at exit.
class Directory {
 public:
  Directory() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/kelvo-tracebench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    myPath = pattern;
  }
  ~Directory() {
    std::error_code ignored;
    std::filesystem::remove_all(myPath, ignored);
  }
  std::string file(char const* name) const { return myPath + "/" + name; }

 private:
  std::string myPath;
};

Directory const& directory() {
  static Directory d;
  return d;
}

std::vector<int32_t> const& testTrace() {
  static std::vector<int32_t> const t = [] {
    std::vector<int32_t> r(words, 0);
    Ystgcreatrace(4 * samples, 4, 7, r.data());
    return r;
  }();
  return t;
}

// The file format of a file of the data format: 1 for IBM samples (3),
// which file format 2 would read back as data format 7 (its word 10 gives
// both the same code), else 2.
int32_t fileFormatOf(int32_t dataFormat) { return dataFormat == 3 ? 1 : 2; }

// Writes the whole file through the interface; false on a failure.
bool writeThroughInterface(std::string const& path, int32_t dataFormat) {
  int32_t status = 0, unit = 0;
  if (Ycrefil_ff(&status, &unit, path.c_str(), 0, fileFormatOf(dataFormat), dataFormat, 256) < 0) return false;
  bool ok = true;
  for (int32_t n = 0; n < records && ok; ++n) ok = Ywritetr(&status, unit, testTrace().data(), words, 0) == -4;
  return Yclosefil(&status, unit, "KEEP") == -4 && ok;
}

// The file's records through the interface; the number read. check, when
// given, gets each record read.
int32_t readThroughInterface(std::string const& path,
                             std::function<void(std::vector<int32_t> const&)> const& check = nullptr) {
  int32_t status = 0, unit = 0, headerWords = 64;
  std::vector<int32_t> record(words);
  if (Ygetfil_ff(&status, &unit, path.c_str(), record.data(), &headerWords, 256) != -4) return -1;
  int32_t n = 0;
  while (Yreadtr(&status, unit, record.data(), words, 0) == -4) {
    ++n;
    if (check) check(record);
  }
  benchmark::DoNotOptimize(record.data());
  Yclosefil(&status, unit, "KEEP");
  return n;
}

// "" when the file holds records records, each with the samples of the
// test trace as the data format keeps them (3: as IBM singles hold them);
// else the first that differs. (The header words are the reader's to set.)
std::string differenceOfRecords(std::string const& path, int32_t dataFormat) {
  std::vector<int32_t> expected = testTrace();
  if (dataFormat == 3) {
    for (int32_t k = 64; k < words; ++k) {
      float v;
      std::memcpy(&v, &expected[size_t(k)], 4);
      v = benchsupport::ibmValue(benchsupport::ibmWord(v));
      std::memcpy(&expected[size_t(k)], &v, 4);
    }
  }
  std::string difference;
  int32_t const n = readThroughInterface(path, [&](std::vector<int32_t> const& record) {
    if (difference.empty())
      difference = benchsupport::firstDifference("a record's samples", record.data() + 64, expected.data() + 64, samples);
  });
  return difference.empty() ? benchsupport::differenceOf("records", n, records) : difference;
}

// The file read with read() in pieces of one block.
int64_t readPlain(std::string const& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<unsigned char> buffer(static_cast<size_t>(recordBytes * 256));
  int64_t total = 0;
  for (;;) {
    ssize_t const got = ::read(fd, buffer.data(), buffer.size());
    if (got <= 0) break;
    total += got;
  }
  ::close(fd);
  benchmark::DoNotOptimize(buffer.data());
  return total;
}

// The same bytes written with write() in pieces of one block; the bytes written.
int64_t writePlain(std::string const& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<unsigned char> block(static_cast<size_t>(recordBytes * 256), 1);
  int64_t left = fileBytes;
  while (left > 0) {
    size_t const n = static_cast<size_t>(left < int64_t(block.size()) ? left : int64_t(block.size()));
    if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) break;
    left -= static_cast<int64_t>(n);
  }
  ::close(fd);
  return fileBytes - left;
}

void readAgainstRead(benchmark::State& state, int32_t dataFormat, char const* name) {
  std::string const path = directory().file(dataFormat == 21 ? "ieee.trc" : "ibm.trc");
  if (!std::filesystem::exists(path) && !writeThroughInterface(path, dataFormat)) {
    state.SkipWithError("the file could not be written");
    return;
  }
  readPlain(path);  // into the page cache
  int32_t delivered = 0;
  int64_t read = 0;
  benchsupport::Steps steps;
  steps.op = [&] { delivered = readThroughInterface(path); };
  steps.baseline = [&] { read = readPlain(path); };
  steps.compare = [&] {
    std::string d = benchsupport::differenceOf("records read", delivered, records);
    if (d.empty()) d = benchsupport::differenceOf("bytes read", read, int64_t(std::filesystem::file_size(path)));
    return d.empty() ? differenceOfRecords(path, dataFormat) : d;
  };
  benchsupport::runAgainst(state, name, "vs_read", fileBytes, steps);
}

void writeAgainstWrite(benchmark::State& state) {
  std::string const ours = directory().file("written.trc"), plain = directory().file("written.raw");
  bool ok = true;
  int64_t written = 0;
  benchsupport::Steps steps;
  steps.op = [&] { ok = writeThroughInterface(ours, 21) && ok; };
  steps.baseline = [&] { written = writePlain(plain); };
  steps.compare = [&] {
    if (!ok) return std::string("the file could not be written");
    std::string const d = benchsupport::differenceOf("bytes written", written, fileBytes);
    return d.empty() ? differenceOfRecords(ours, 21) : d;
  };
  benchsupport::runAgainst(state, "Ywritetr 21 vs write()", "vs_write", fileBytes, steps);
  std::filesystem::remove(ours);
  std::filesystem::remove(plain);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("Yreadtr 1 GiB, data format 21",
                               [](benchmark::State& s) { readAgainstRead(s, 21, "Yreadtr 21 vs read()"); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(3.0);
  benchmark::RegisterBenchmark("Yreadtr 1 GiB, data format 3",
                               [](benchmark::State& s) { readAgainstRead(s, 3, "Yreadtr 3 vs read()"); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(3.0);
  benchmark::RegisterBenchmark("Ywritetr 1 GiB, data format 21", &writeAgainstWrite)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to plain read() and write() of the same bytes (goals: 21 at most 1.25, "
                            "3 at most 2, writes at most 1.43)",
                            30);
  return 0;
}
