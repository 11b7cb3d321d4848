// Reading a 10^6-row Qvd table (an INT, a FLT and a DBL array) from a server
// folder after a fresh QvdInit: QvdInit, QvdOpen (the dataset file read and
// its objects built), the arrays bound and QvdRead of every row into the
// caller's buffers, QvdRemove and QvdExit; against a plain read of the
// dataset's file plus memcpy of its three columns into buffers of their own,
// in the same run. One case converts every array (INT and FLT read as DBL,
// DBL as FLT), one reads each in its stored format. The time reported is the
// client's; the counter "vs_read_memcpy" is its time divided by the plain
// read's (the goal is at most 2, that is at least half the plain speed).
// Every value the client read must be the stored column's, as the plain
// read copied it, in the format asked.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "qvd/Qvd.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "qvd/testing/QvdReleaseTree.h"

namespace {

using namespace benchsupport;

constexpr int kRows = 1000000;

int quiet(char const*, ...) { return 0; }

struct Fixture {
  QvdReleaseTree tree;
  std::string file;
  Fixture() {
    std::vector<double> sp(kRows), elevation(kRows), depth(kRows);
    for (int i = 0; i < kRows; ++i) {
      sp[i] = i;
      elevation[i] = i * 0.5;
      depth[i] = i * 0.125;
    }
    QvdServerFolder server = tree.server("main");
    QvdStoredDataset const d = QvdDatasetBuilder(tree.dictionary(), "TST", "v", "i")
                                   .table("TST", "2D")
                                   .column("SP", sp)
                                   .column("ELEV", elevation)
                                   .column("DEPT", depth)
                                   .dataset();
    server.put("bench", d);
    file = server.file("bench", "TST", "v", "i");
    tree.useServer("main", "bench");
    QvdPrintf = &quiet;
  }
};

Fixture& fixture() {
  static Fixture* f = new Fixture;
  return *f;
}

void readTable(benchmark::State& state, std::string const& name, bool convert) {
  Fixture& f = fixture();
  std::vector<double> sp(kRows), elevation(kRows), depthDouble(kRows);
  std::vector<std::int32_t> spInt(kRows);
  std::vector<float> elevationFloat(kRows), depth(kRows);
  // The plain read's destinations: the three columns as stored.
  std::vector<std::uint8_t> column4a(kRows * 4, 1), column4b(kRows * 4, 1), column8(kRows * 8, 1);
  Steps steps;
  steps.op = [&] {
    if (QvdInit() != 0) std::abort();
    QvdObject d = QvdOpen(qvdSession, QvdNident, "i", QvdNtype, QvdDtTyp("TST"), QvdNversion, "v", QvdNmode, 1, 0);
    QvdObject t = QvdFirst(d);
    auto bind = [t](char const* attribute, char const* format, void* values) {
      QvdSet(QvdFind(t, QvdNtype, QvdDtAtt(attribute), 0), QvdNfmt, qvd::packCode(format), QvdNvalues, values, 0);
    };
    if (convert) {
      bind("SP", "DBL", sp.data());
      bind("ELEV", "DBL", elevation.data());
      bind("DEPT", "FLT", depth.data());
    } else {
      bind("SP", "INT", spInt.data());
      bind("ELEV", "FLT", elevationFloat.data());
      bind("DEPT", "DBL", depthDouble.data());
    }
    if (QvdRead(t, kRows) != kRows) std::abort();
    QvdRemove(d);
    QvdExit();
  };
  steps.baseline = [&] {
    std::vector<std::uint8_t> const bytes = readWholeFile(f.file);
    std::size_t const data = bytes.size() - std::size_t(kRows) * 16;
    std::memcpy(column4a.data(), bytes.data() + data, column4a.size());
    std::memcpy(column4b.data(), bytes.data() + data + column4a.size(), column4b.size());
    std::memcpy(column8.data(), bytes.data() + data + 2 * column4a.size(), column8.size());
    benchmark::DoNotOptimize(column8.data());
  };
  // Every row the client read must be the stored columns' (little-endian
  // INT, FLT and DBL) in the formats asked.
  steps.compare = [&] {
    for (std::size_t i = 0; i < std::size_t(kRows); ++i) {
      std::int32_t s;
      float e;
      double d;
      std::memcpy(&s, column4a.data() + 4 * i, 4);
      std::memcpy(&e, column4b.data() + 4 * i, 4);
      std::memcpy(&d, column8.data() + 8 * i, 8);
      std::string const row = "row " + std::to_string(i) + ", ";
      std::string difference;
      if (convert) {
        difference = differenceOf(row + "SP", sp[i], double(s));
        if (difference.empty()) difference = differenceOf(row + "ELEV", elevation[i], double(e));
        if (difference.empty()) difference = differenceOf(row + "DEPT", depth[i], float(d));
      } else {
        difference = differenceOf(row + "SP", spInt[i], s);
        if (difference.empty()) difference = differenceOf(row + "ELEV", elevationFloat[i], e);
        if (difference.empty()) difference = differenceOf(row + "DEPT", depthDouble[i], d);
      }
      if (!difference.empty()) return difference;
    }
    return std::string();
  };
  runAgainst(state, name, "vs_read_memcpy", std::int64_t(kRows) * 16, steps);
}

}  // namespace

int main(int argc, char** argv) {
  fixture();
  benchmark::RegisterBenchmark("10^6 rows converted (INT, FLT to DBL; DBL to FLT)", &readTable,
                               std::string("converted"), true)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("10^6 rows in their stored formats", &readTable, std::string("stored formats"), false)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  if (!runBenchmarks(argc, argv)) return 1;
  printRatios("QvdInit, QvdOpen and QvdRead of a 10^6-row table, time relative to reading its file plus memcpy "
              "(goal: at most 2)",
              16);
  return 0;
}
