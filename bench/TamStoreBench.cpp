// The Tamsu dataset store over a velocity dataset of 10^6 rows in 3-D (10^5
// functions of 10 samples, keyed by inline and crossline) and a plain table
// of 10^6 rows, each against a baseline in the same run:
// - the store's open and first value access, which loads the whole
//   dataset, against the open and plain read of the dataset's file plus
//   memcpy of its four columns (goal: at least 0.5x the speed, a time ratio
//   of at most 2); every iteration opens the store anew;
// - a read by a random list of 10^6 instances against a plain gather loop
//   (goal: at least 0.5x, a ratio of at most 2);
// - getGroupsAndSizes of 10^6 integers against std::sort plus a counting
//   pass (goal: a ratio of at most 2);
// - a read by keys of 10^5 combinations against a std::unordered_map built
//   over the keys and looked up (goal: a ratio of at most 2).
// Each pair's outputs are compared whole before the ratio is reported.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchSupport.h"
#include "qvd/Qvd.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "qvd/testing/QvdReleaseTree.h"
#include "tamsu/TamClassNamesTranslator.h"
#include "tamsu/TamProject.h"
#include "tamsu/TamProjectCatalog.h"
#include "tamsu/TamStoreQVD.h"
#include "utility/hDatabases.h"

namespace {

using namespace benchsupport;

// Builds one shared fixture, then times four store operations, each against a hand-written
// baseline over the same data. fixture() constructs the fixture once; main calls it before any
// benchmark runs. Each benchmark opens its own store by dataset name through openStore. It then
// fills a Steps with op, baseline, compare and sometimes beforeOp, and passes it to runAgainst or
// runAlternating. The compare step must return an empty string before the ratio is counted. main
// prints all ratios together at the end.
constexpr int kRows = 1000000;
constexpr int kSamples = 10;
constexpr int kFunctions = kRows / kSamples;
constexpr int kInlines = 250;  // kFunctions / kInlines crosslines each

// Accepts any printf-style call and prints nothing; it is assigned to QvdPrintf once the datasets
// are written.
int quiet(char const*, ...) { return 0; }

// The environment variables and system files are set before the database and class-name caches are
// cleared and before the project opens, so the project is opened against this release.
struct Fixture {
  QvdReleaseTree tree;
  std::string velocityFile;
  hHandle<TamProject> project;
  Fixture() {
    std::string release = tree.release();
    // tree.release() ends with a separator, as the paths built below show, so HREL gets the
    // release path without that last character.
    release.pop_back();
    setenv("HREL", release.c_str(), 1);
    setenv("HESK_DOMAIN", "main", 1);
    std::ofstream(tree.release() + "SystemFiles/DatabaseConfig.ini") << "[main]\ndescription=The main centre\n";
    std::ofstream(tree.release() + "SystemFiles/SystemPropertyTable2.txt");
    std::ofstream(tree.release() + "SystemFiles/TamClassTranslations.txt") << "seismic 3d SEIS 3D\n";
    std::ofstream(tree.release() + "SystemFiles/AttributeDefTable4.txt")
        << "INLINE HINT32 1\nCROSSLINE HINT32 1\nTIMES.RMSVELS HINT32 variable\nVELOCITIES.RMS HFLOAT32 variable\n";
    hDatabases::clear();
    TamClassNamesTranslator::dropTable();

    QvdServerFolder server = tree.server("main");
    server.addProject("bench");
    std::vector<QvdDatasetBuilder::Row> rows;
    rows.reserve(kRows);
    // Function f gets inline 1 + f % 250 and crossline 1 + f / 250: f = 0 to 249 fill crossline 1,
    // f = 250 starts crossline 2. Each function has 10 rows with times 0, 100, …, 900 and
    // velocities 1500 to 1509.
    for (int f = 0; f < kFunctions; ++f)
      for (int s = 0; s < kSamples; ++s)
        rows.push_back({1 + f % kInlines, 1 + f / kInlines, 100.0 * s, 1500.0 + s});
    server.put("bench", QvdDatasetBuilder::velocity(tree.dictionary(), "v", "i", "3D", rows));
    // The first-access baseline reads this file whole.
    velocityFile = server.file("bench", "VI", "v", "i");
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, 9999);
    std::vector<double> sp(kRows), elevation(kRows);
    // SP takes at most 10,000 distinct values over 10^6 rows, which gives the group benchmark many
    // groups of repeated values; ELEV is the row index.
    for (int i = 0; i < kRows; ++i) {
      sp[i] = pick(random);
      elevation[i] = i;
    }
    server.put("bench",
               QvdDatasetBuilder(tree.dictionary(), "TST", "v", "i").table("TST", "2D").column("SP", sp).column("ELEV", elevation));
    QvdPrintf = &quiet;
    project = hHandle<TamProject>(new TamProject(hHandle<TamProjectCatalog>(new TamProjectCatalog("host1", "main"))));
    project->open("bench");
  }
};

Fixture& fixture() {
  // Allocated once and never deleted, so the release tree and the project live until the process
  // exits.
  static Fixture* f = new Fixture;
  return *f;
}

std::unique_ptr<TamStoreQVD> openStore(char const* name) {
  std::unique_ptr<TamStoreQVD> s(new TamStoreQVD(fixture().project));
  s->update(name, 0, "", "", nullptr);
  return s;
}

// The little-endian 32-bit word k of a column of the baseline's copy.
template <class T>
T columnValue(std::vector<std::uint8_t> const& columns, int column, std::size_t k) {
  // The baseline copy holds four columns one after another, each of kRows 4-byte words. For
  // example, column 2, k = 5 sits at byte (2 · 1000000 + 5) · 4 = 8000020.
  std::uint8_t const* p = columns.data() + (std::size_t(column) * kRows + k) * 4;
  // The word is assembled byte by byte, so it reads the same on any host order; memcpy then
  // reinterprets it as int32 or float.
  std::uint32_t const word = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
  T value;
  std::memcpy(&value, &word, 4);
  return value;
}

// "" when the store's functions hold the rows of the baseline's columns
// (inline, crossline, time, velocity, in row order); else what differs.
std::string differenceOfFunctions(TamStoreQVD const& store, std::vector<std::uint8_t> const& columns) {
  unsigned int const n = store.getNInstances();
  if (n != unsigned(kFunctions)) return differenceOf("functions", n, unsigned(kFunctions));
  Attribute inl = store.getAttribute("INLINE");
  Attribute crl = store.getAttribute("CROSSLINE");
  Attribute times = store.getAttribute("TIMES.RMSVELS");
  Attribute velocities = store.getAttribute("VELOCITIES.RMS");
  for (Attribute* a : {&inl, &crl, &times, &velocities}) store.read(*a, 1, n);
  // row counts the baseline rows used so far; each function takes as many rows as it has times, so
  // function 1 takes rows 0 to 9.
  std::size_t row = 0;
  for (unsigned int f = 1; f <= n; ++f) {
    std::string const at = "function " + std::to_string(f);
    if (times.getLength(f) != velocities.getLength(f)) return differenceOf(at + ", values", times.getLength(f), velocities.getLength(f));
    std::string d = differenceOf(at + ", inline", inl.getInt32(f), columnValue<std::int32_t>(columns, 0, row));
    if (d.empty()) d = differenceOf(at + ", crossline", crl.getInt32(f), columnValue<std::int32_t>(columns, 1, row));
    if (!d.empty()) return d;
    for (int k = 0; k < times.getLength(f); ++k, ++row) {
      if (row >= std::size_t(kRows)) return at + ": more values than rows";
      // The time is stored as int32 in the store but as float in the file's column, so both sides
      // are compared as double.
      d = differenceOf(at + ", time " + std::to_string(k), double(times.getInt32Pointer(f)[k]),
                       double(columnValue<float>(columns, 2, row)));
      if (d.empty())
        d = differenceOf(at + ", velocity " + std::to_string(k), velocities.getFloat32Pointer(f)[k],
                         columnValue<float>(columns, 3, row));
      if (!d.empty()) return d;
    }
  }
  // Checks that the functions used exactly kRows rows in total, no fewer.
  return differenceOf("rows", row, std::size_t(kRows));
}

void firstAccess(benchmark::State& state) {
  Fixture& f = fixture();
  std::unique_ptr<TamStoreQVD> store;
  // Sized for the four 4-byte columns; the initial bytes are all overwritten by the baseline.
  std::vector<std::uint8_t> columns(std::size_t(kRows) * 16, 1);
  unsigned int n = 0;
  Steps steps;
  // Drops the store left by the previous op, so each op opens a fresh store and triggers the full
  // load again.
  steps.beforeOp = [&] { store.reset(); };
  steps.op = [&] {
    store = openStore("vi,v,i,3d");
    n = store->getNInstances();
  };
  steps.baseline = [&] {
    std::vector<std::uint8_t> const bytes = readWholeFile(f.velocityFile);
    // The four columns are taken as the file's last kRows · 16 bytes.
    std::size_t const data = bytes.size() - columns.size();
    std::memcpy(columns.data(), bytes.data() + data, columns.size());
    benchmark::DoNotOptimize(columns.data());
  };
  steps.compare = [&] {
    std::string const d = differenceOf("instances at the first access", n, unsigned(kFunctions));
    return d.empty() ? differenceOfFunctions(*store, columns) : d;
  };
  // Passes kRows · 16 as the byte count of each round.
  runAlternating(state, "open and first access (load of 10^6 rows)", "vs_read_memcpy", std::int64_t(kRows) * 16, steps);
}

void readByList(benchmark::State& state) {
  std::unique_ptr<TamStoreQVD> store = openStore("tst,v,i,2d");
  unsigned int const n = store->getNInstances();
  std::mt19937 random(3);
  std::uniform_int_distribution<unsigned int> pick(1, n);
  std::vector<unsigned int> list(kRows);
  // Instance numbers run from 1 to n and may repeat; the list has 10^6 entries whatever n is.
  for (unsigned int& i : list) i = pick(random);
  Attribute all = store->getAttribute("ELEVATION");
  // The whole attribute is read once, outside the timed steps, so the baseline gathers from memory
  // only.
  store->read(all, 1, n);
  Attribute values = store->getAttribute("ELEVATION");
  std::vector<float> gathered(kRows);
  Steps steps;
  steps.op = [&] { store->read(values, list); };
  steps.baseline = [&] {
    float const* from = all.getFloat32Pointer(1);
    // list holds 1-based instance numbers, so each one is shifted by one to index from.
    for (std::size_t k = 0; k < list.size(); ++k) gathered[k] = from[list[k] - 1];
    benchmark::DoNotOptimize(gathered.data());
  };
  steps.compare = [&] {
    if (values.getNInstances() != list.size()) return differenceOf("instances read", values.getNInstances(), unsigned(list.size()));
    return firstDifference("ELEVATION by the list", values.getFloat32Pointer(1), gathered.data(), list.size());
  };
  runAgainst(state, "read by a random list of 10^6", "vs_gather", 0, steps);
}

void groupsAndSizes(benchmark::State& state) {
  std::unique_ptr<TamStoreQVD> store = openStore("tst,v,i,2d");
  unsigned int const n = store->getNInstances();
  // Three attributes of one name: all feeds the baseline, first holds instance 1 for the rewrite
  // in beforeOp, and groups receives the op's result.
  Attribute all = store->getAttribute("SHOT.POINT");
  store->read(all, 1, n);
  Attribute first = store->getAttribute("SHOT.POINT");
  store->read(first, 1, 1);
  Attribute groups = store->getAttribute("SHOT.POINT");
  std::vector<unsigned int> sizes;
  std::vector<int> sorted;
  std::vector<int> baseGroups;
  std::vector<unsigned int> baseSizes;
  Steps steps;
  // A write of the attribute drops its group table, so that every call builds it.
  steps.beforeOp = [&] { store->write(first, 1, 1); };
  steps.op = [&] { store->getGroupsAndSizes(groups, sizes, hUtlSort::SortOrder::ASCENDING); };
  steps.baseline = [&] {
    sorted.assign(all.getInt32Pointer(1), all.getInt32Pointer(1) + n);
    std::sort(sorted.begin(), sorted.end());
    baseGroups.clear();
    baseSizes.clear();
    // Run-length count over the sorted values: 3, 3, 7 gives groups 3, 7 and sizes 2, 1.
    for (int v : sorted) {
      if (baseGroups.empty() || baseGroups.back() != v) {
        baseGroups.push_back(v);
        baseSizes.push_back(0);
      }
      ++baseSizes.back();
    }
    benchmark::DoNotOptimize(baseSizes.data());
  };
  steps.compare = [&] {
    if (groups.getNInstances() != baseGroups.size()) return differenceOf("groups", groups.getNInstances(), unsigned(baseGroups.size()));
    std::string const d = firstDifference("group values", groups.getInt32Pointer(1), baseGroups.data(), baseGroups.size());
    return d.empty() ? firstDifference("group sizes", sizes, baseSizes) : d;
  };
  runAgainst(state, "getGroupsAndSizes of 10^6", "vs_sort_count", 0, steps);
}

void readByKeys(benchmark::State& state) {
  std::unique_ptr<TamStoreQVD> store = openStore("vi,v,i,3d");
  unsigned int const n = store->getNInstances();
  Attribute inl = store->getAttribute("INLINE");
  Attribute crl = store->getAttribute("CROSSLINE");
  store->read(inl, 1, n);
  store->read(crl, 1, n);
  // Every combination once, shuffled.
  std::vector<unsigned int> order(n);
  for (unsigned int i = 0; i < n; ++i) order[i] = i + 1;
  // n is 10^5 here, one instance per inline and crossline pair, so each pair appears once in the
  // shuffled order.
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  KeyList keys;
  keys.addKey(store->getAttribute("INLINE"));
  keys.addKey(store->getAttribute("CROSSLINE"));
  // Reading both keys by the shuffled list makes key j the pair of instance order[j].
  store->read(*keys.beginKey(), order);
  store->read(*(keys.beginKey() + 1), order);
  Attribute values = store->getAttribute("INLINE");
  std::vector<int> found(n);
  Steps steps;
  // Reads INLINE at the instance whose keys match each entry of keys, in the keys' order.
  steps.op = [&] { store->read(values, keys); };
  steps.baseline = [&] {
    std::unordered_map<std::uint64_t, unsigned int> index;
    index.reserve(n);
    int const* a = inl.getInt32Pointer(1);
    int const* b = crl.getInt32Pointer(1);
    // Packs inline into the high 32 bits and crossline into the low ones: (3, 7) becomes 3 · 2^32
    // + 7.
    auto key = [](int x, int y) { return (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(y); };
    for (unsigned int i = 0; i < n; ++i) index.emplace(key(a[i], b[i]), i);
    int const* ka = keys.beginKey()->getInt32Pointer(1);
    int const* kb = (keys.beginKey() + 1)->getInt32Pointer(1);
    // index.at throws when a pair is absent; the value found is the matched instance's inline,
    // which equals ka[j].
    for (unsigned int j = 0; j < n; ++j) found[j] = a[index.at(key(ka[j], kb[j]))];
    benchmark::DoNotOptimize(found.data());
  };
  steps.compare = [&] {
    if (values.getNInstances() != n) return differenceOf("instances read", values.getNInstances(), n);
    return firstDifference("INLINE by the keys", values.getInt32Pointer(1), found.data(), n);
  };
  runAgainst(state, "read by keys of 10^5", "vs_unordered_map", 0, steps);
}

}  // namespace

int main(int argc, char** argv) {
  // Builds the datasets and opens the project before any benchmark runs, so this set-up is never
  // timed.
  fixture();
  benchmark::RegisterBenchmark("first access: open and load of a 10^6-row VI 3-D dataset", &firstAccess)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("read by a random list of 10^6 instances", &readByList)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("getGroupsAndSizes of 10^6 integers", &groupsAndSizes)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("read by keys of 10^5 combinations", &readByKeys)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  if (!runBenchmarks(argc, argv)) return 1;
  printRatios("Tamsu dataset store, time relative to its baseline (goals: load at most 2, list at most 2, "
              "groups at most 2, keys at most 2)",
              34);
  return 0;
}
