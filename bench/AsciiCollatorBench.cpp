// Recognising and collating a 1,000,000-line XYZ file image (the marker
// test over its first bytes, the format loaded from its specification, the
// collator's line scan and record count) against a memchr() scan for the
// line feeds of the same bytes; the records counted must be the lines after
// the header. Goal: at least half as fast (vs_memchr at most 2.0).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchSupport.h"
#include "stores/text/AsciiCollator.h"
#include "stores/text/AsciiFormat.h"

namespace {

constexpr int lines = 1000000;

// A release in a scratch directory (removed at exit) with the XYZ
// specification and an attribute-definition table, and the file image.
class Release {
 public:
  Release() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/kelvo-asciibench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    myDirectory = pattern;
    std::filesystem::create_directories(myDirectory + "/SupportFiles/Capi");
    std::filesystem::create_directories(myDirectory + "/SystemFiles");
    std::ofstream(myDirectory + "/SupportFiles/Capi/Quarnel_XYZ.txf")
        << "<Header Lines=\"1-4\"></Header>\n<SingleLineRecords>X Y Z</SingleLineRecords>\n";
    std::ofstream(myDirectory + "/SystemFiles/AttributeDefTable4.txt") << "INLINE HINT32 1\n";
    setenv("HREL", myDirectory.c_str(), 1);
    image = "Quarnel XYZ data file\nATTRIBUTE X\nATTRIBUTE Y\nATTRIBUTE Z\n";
    char line[64];
    for (int k = 0; k < lines; ++k) {
      int n = std::snprintf(line, sizeof line, "%d.5 %d.25 %g\n", 400000 + k % 1000, 6000000 + k / 1000, 1.5 + k % 77);
      image.append(line, static_cast<std::size_t>(n));
    }
  }
  ~Release() {
    std::error_code ignored;
    std::filesystem::remove_all(myDirectory, ignored);
  }
  std::string image;

 private:
  std::string myDirectory;
};

Release& release() {
  static Release r;
  return r;
}

int collate() {
  std::string const& image = release().image;
  std::string const head = image.substr(0, 256);
  AsciiFormat format(AsciiFormat::getSpecification(head.c_str()));
  AsciiCollator collator(image.data(), static_cast<int>(image.size()), format);
  return collator.getNumberOfDataRecords();
}

int scan() {
  std::string const& image = release().image;
  char const* p = image.data();
  char const* const end = p + image.size();
  int count = 0;
  while (p < end) {
    void const* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (newline == nullptr) break;
    ++count;
    p = static_cast<char const*>(newline) + 1;
  }
  return count;
}

void collatorAgainstMemchr(benchmark::State& state) {
  release();
  int records = 0, newlines = 0;
  benchsupport::Steps steps;
  steps.op = [&] { records = collate(); };
  steps.baseline = [&] { newlines = scan(); };
  // Every line after the four of the header is a record.
  steps.compare = [&] {
    std::string const d = benchsupport::differenceOf("records and lines after the header", records, newlines - 4);
    return d.empty() ? benchsupport::differenceOf("records", records, lines) : d;
  };
  benchsupport::runAgainst(state, "AsciiCollator 1,000,000-line XYZ vs memchr", "vs_memchr",
                           static_cast<std::int64_t>(release().image.size()), steps);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("AsciiCollator XYZ image", &collatorAgainstMemchr)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to a memchr() line scan (goal: at most 2.0)", 45);
  return 0;
}
