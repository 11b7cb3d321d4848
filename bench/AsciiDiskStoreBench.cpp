// The ASCII store over a 1,000,000-line file of four columns: reading
// every attribute (open, load, collate, parse X, Y, Z and W) against the
// file read whole and a std::from_chars() loop over its bytes into four
// arrays, and writing
// a three-column XYZ file through a created store against a buffered
// std::ofstream of the same text. X, Y and Z are short exact decimals; W
// holds long ones (17 significant digits) and exponent forms across a wide
// range. Every value read must be the loop's, bit for bit; the written
// text must be the stream's. Goals: reading at most 1.5 times the
// from_chars() loop's time, writing at least half as fast (at most 2.0).
//
// Both sides make blocks of tens of megabytes afresh each time. The
// allocator keeps the memory given back here (mallopt), so that in the
// steady state (the median) neither pays first touches of new pages while
// the other reuses its own, as the two sides' ways of allocating would
// otherwise have it; the sides take turns first. The first round is the
// process's first: the store meets new memory, the loop after it may reuse
// some the store gave back.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>
#include <memory>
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
char const* const headerW = "Quarnel XYZW data file\nATTRIBUTE X\nATTRIBUTE Y\nATTRIBUTE Z\nATTRIBUTE W\n";
char const* const names[] = {"X", "Y", "Z", "W"};

// A release in a scratch directory (removed at exit) with the XYZ and XYZW
// specifications, the data file and its values.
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
    specificationW = myDirectory + "/SupportFiles/Capi/Quarnel_XYZW.txf";
    std::ofstream(specificationW) << "<Header Lines=\"1-5\"></Header>\n<SingleLineRecords>X Y Z W</SingleLineRecords>\n";
    std::ofstream(myDirectory + "/SystemFiles/AttributeDefTable4.txt") << "INLINE HINT32 1\n";
    setenv("HREL", myDirectory.c_str(), 1);
    dataFile = myDirectory + "/points.xyz";
    written = myDirectory + "/written.xyz";
    baselineFile = myDirectory + "/baseline.xyz";
    // X, Y and Z are binary fractions of few digits: 17 significant digits
    // print them exactly and in their fewest digits, as the store writes
    // them. W is printed with 17 significant digits whatever it takes,
    // from 1e-300 to 1e300, in exponent form where %g chooses it.
    std::ostringstream text;
    text << std::setprecision(17) << headerW;
    for (int k = 0; k < lines; ++k) {
      x.push_back(400000 + k % 1000 + 0.5);
      y.push_back(6000000 + k / 1000);
      z.push_back(1.25 + k % 77);
      double const w = (k % 2 ? -1 : 1) * (1 + 0.6180339887498949 * (k % 997)) * std::pow(10.0, k % 601 - 300);
      text << x.back() << ' ' << y.back() << ' ' << z.back() << ' ' << w << '\n';
    }
    image = text.str();
    std::ofstream(dataFile, std::ios::binary) << image;
  }
  ~Release() {
    std::error_code ignored;
    std::filesystem::remove_all(myDirectory, ignored);
  }
  std::string specification, specificationW, dataFile, written, baselineFile, image;
  std::vector<double> x, y, z;

 private:
  std::string myDirectory;
};

Release& release() {
  static Release r;
  return r;
}

StoreDescription describe(std::string const& file, std::string const& specification) {
  StoreDescription d(hFilename(file.c_str()));
  d.setFormatSpec(hString(specification.c_str()));
  return d;
}

// The four columns, as read: each side reads into new arrays, which it
// then hands over as they are.
struct Columns {
  std::vector<double> values[4];
};

void readThroughStore(std::vector<std::unique_ptr<Attribute>>& out) {
  AsciiDiskStore store((hHandle<Project>()));
  store.open(describe(release().dataFile, release().specificationW));
  out.clear();
  for (char const* name : names) {
    Attribute a = store.getAttribute(hUCString(name));
    store.read(a, 1, store.getNInstances());
    out.emplace_back(new Attribute(a.getName(), "", a.getDataType(), 1, 0.0, 0.0));
    out.back()->transferData(a);
  }
  store.close();
}

// The file read whole, its values after the header, four to a line, with
// from_chars.
void fromCharsLoop(Columns& columns) {
  Columns out;
  std::vector<std::uint8_t> const image = benchsupport::readWholeFile(release().dataFile);
  char const* p = reinterpret_cast<char const*>(image.data()) + std::strlen(headerW);
  char const* const end = reinterpret_cast<char const*>(image.data()) + image.size();
  for (std::vector<double>& column : out.values) column.resize(lines);
  for (int k = 0; k < lines; ++k) {
    for (std::vector<double>& column : out.values) {
      while (p < end && (*p == ' ' || *p == '\n')) ++p;
      std::from_chars_result const r = std::from_chars(p, end, column[static_cast<std::size_t>(k)]);
      if (r.ec != std::errc()) {
        for (std::vector<double>& c : out.values) c.resize(static_cast<std::size_t>(k));
        k = lines;
        break;
      }
      p = r.ptr;
    }
  }
  for (int c = 0; c < 4; ++c) columns.values[c].swap(out.values[c]);
}

Attribute column(char const* name, std::vector<double> const& values) {
  Attribute a(name, "", hFLOAT64, 1, 0.0, 0.0);
  a.copyData(static_cast<unsigned int>(values.size()), values.data(), nullptr);
  return a;
}

void writeThroughStore() {
  static Attribute const x = column("X", release().x), y = column("Y", release().y), z = column("Z", release().z);
  AsciiDiskStore store((hHandle<Project>()));
  store.create(describe(release().written, release().specification));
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

void readAgainstFromChars(benchmark::State& state) {
  release();
  std::vector<std::unique_ptr<Attribute>> store;
  Columns baseline;
  benchsupport::Steps steps;
  steps.op = [&] { readThroughStore(store); };
  steps.baseline = [&] { fromCharsLoop(baseline); };
  steps.compare = [&] {
    if (store.size() != 4) return benchsupport::differenceOf("attributes read", store.size(), std::size_t(4));
    for (int c = 0; c < 4; ++c) {
      std::vector<double> const& b = baseline.values[c];
      if (store[c]->getNInstances() != b.size() || b.size() != std::size_t(lines))
        return std::string(names[c]) + ": " + std::to_string(store[c]->getNInstances()) + " values against " +
               std::to_string(b.size()) + " of " + std::to_string(lines);
      std::string const d = benchsupport::firstDifference(names[c], store[c]->getFloat64Pointer(1), b.data(), b.size());
      if (!d.empty()) return d;
    }
    return std::string();
  };
  benchsupport::runAlternating(state, "read 1,000,000-line XYZW vs from_chars loop", "vs_from_chars",
                               static_cast<std::int64_t>(release().image.size()), steps);
}

// The whole text of a file.
std::string textOf(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeAgainstOfstream(benchmark::State& state) {
  release();
  benchsupport::Steps steps;
  steps.op = writeThroughStore;
  steps.baseline = writeThroughOfstream;
  steps.compare = [] {
    std::string const a = textOf(release().written), b = textOf(release().baselineFile);
    return a == b ? std::string()
                  : benchsupport::firstDifference("the text written", a.data(), b.data(), std::min(a.size(), b.size())) +
                        (a.size() != b.size() ? " (" + std::to_string(a.size()) + " bytes against " + std::to_string(b.size()) + ")" : "");
  };
  benchsupport::runAlternating(state, "write 1,000,000-line XYZ vs ofstream", "vs_ofstream",
                               static_cast<std::int64_t>(release().image.size()), steps);
}

}  // namespace

int main(int argc, char** argv) {
  // Freed memory stays with the allocator, none of it handed back to the
  // system or mapped apart.
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  mallopt(M_MMAP_THRESHOLD, std::numeric_limits<int>::max());
  benchmark::RegisterBenchmark("AsciiDiskStore read XYZW", &readAgainstFromChars)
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
