// A range read of a 256 MiB TRACE attribute through the data-server client
// and the data-server stand-in over a Unix-domain channel, against a raw
// socket read loop of the same bytes between two processes, for the two
// stores of bench/BigTraceStore.h: "big", kept in the stand-in's memory and
// sent by reference, and "section", a SEG-Y file that the stand-in reads and
// converts at each read.
//
// Setup (untimed, once for both): a project root with one project, the
// stand-in as the catalog's data server, the store "big" of 65536 instances
// of a TRACE of 1024 Float32 samples written through the client in slices,
// and the SEG-Y file "section" of the same values. A round reads instances 1
// to 65536 with one range read (the client's request 224; the client
// receives the values into the caller's attribute), then, as the baseline,
// has a child process write the same values into a Unix-domain socket pair
// (both ends with the client's socket buffers) that this process reads into
// an array.
//
// The first round reads into a new attribute and a new array, whose pages
// are touched for the first time, as a real call meets them; the timed
// iterations read into the same attribute and array again (steady state).
// After the rounds every value the client read is compared with the values
// the raw loop moved, and those with the values written. The counter
// "vs_raw" is the raw loop's median time divided by the client's (goal: at
// least 0.7), "vs_raw_first" the same of the first round.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BigTraceStore.h"
#include "bench/RawSocketLoop.h"
#include "client/ClientAttributeSet.h"
#include "client/ClientProject.h"
#include "client/ClientProjectCatalog.h"
#include "utility/MessageHandling.h"
#include "utility/hUtl.h"

#ifndef KELVO_DATASERVER_STANDIN
#error "KELVO_DATASERVER_STANDIN must name the data-server stand-in program"
#endif

namespace {

using namespace benchsupport;

constexpr unsigned int kSamples = 1024;
constexpr unsigned int kInstances = 65536;
constexpr std::size_t kBytes = std::size_t(kSamples) * kInstances * sizeof(float);

// What both benchmarks share: the scratch projects with both stores, the
// values they hold, the raw loop (forked before anything else runs) and the
// client's project.
struct Setup {
  Setup()
      : quiet(MessageHandling::optionException, nullptr),
        dir(scratchDirectory("kelvo-clientbench")),
        expected(bigTraceBytes(kInstances, kSamples)),
        raw(expected) {
    prepareServedProjects(dir, KELVO_DATASERVER_STANDIN);
    catalog = hHandle<ClientProjectCatalog>(
        new ClientProjectCatalog(hUtl::gethostname(), ProjectType::KELVO, hString()));
    project = hHandle<ClientProject>(new ClientProject(catalog));
    project->open(hLCString("bench"));
    writeBigTraceStore(project, kInstances, kSamples);
    ok = writeBigSegyStore(dir + "/projects/bench", kInstances, kSamples);
  }
  ~Setup() {
    project->deleteStore(hLCString("big"), -1, hLCString(), hLCString());
    project = hHandle<ClientProject>();
    catalog = hHandle<ClientProjectCatalog>();
    std::string const remove = "rm -rf '" + dir + "'";
    int removed = std::system(remove.c_str());
    (void)removed;
  }

  MessageHandling quiet;
  std::string dir;
  std::vector<char> expected;
  RawSocketLoop raw;
  hHandle<ClientProjectCatalog> catalog;
  hHandle<ClientProject> project;
  bool ok = false;
};

std::unique_ptr<Setup>& setup() {
  static std::unique_ptr<Setup> made;
  return made;
}

void BM_ClientRangeRead(benchmark::State& state, char const* store) {
  if (!setup()) setup().reset(new Setup);
  Setup& s = *setup();
  if (!s.ok) {
    state.SkipWithError("the stores could not be written");
    return;
  }
  ClientAttributeSet set(s.project);
  set.open(hLCString(store), -1, hLCString("seismic"), hLCString("3d"), nullptr);
  Attribute trace("TRACE", "", hFLOAT32, int(kSamples), 0.0, 0.0);
  std::unique_ptr<char[]> rawBytes(new char[kBytes]);
  bool ok = true;
  auto timed = [](auto&& step) {
    auto const t0 = Clock::now();
    step();
    return secondsBetween(t0, Clock::now());
  };
  auto clientRead = [&] { set.read(trace, 1, kInstances); };
  auto rawRead = [&] { ok = s.raw.read(rawBytes.get()) && ok; };
  // The first round: new memory on both sides.
  double const firstClient = timed(clientRead);
  double const firstRaw = timed(rawRead);
  std::vector<double> clientSeconds;
  std::vector<double> rawSeconds;
  for (auto _ : state) {
    double const c = timed(clientRead);
    rawSeconds.push_back(timed(rawRead));
    clientSeconds.push_back(c);
    state.SetIterationTime(c);
  }
  // Every value of both sides, against each other and against the values
  // written.
  bool const same = ok && trace.getNInstances() == kInstances && trace.getNBytes() == int(kSamples * sizeof(float)) &&
                    std::memcmp(trace.getFloat32Pointer(1), rawBytes.get(), kBytes) == 0 &&
                    std::memcmp(rawBytes.get(), s.expected.data(), kBytes) == 0;
  set.close();
  if (!same) {
    state.SkipWithError("a read failed or gave other values");
    return;
  }
  std::string const name = std::string("ClientRangeRead ") + store;
  reportRatio(state, "vs_raw", name + ", steady state", ratioOf(median(rawSeconds), median(clientSeconds)));
  reportRatio(state, "vs_raw_first", name + ", first round", ratioOf(firstRaw, firstClient));
  state.counters["client_median_ms"] = median(clientSeconds) * 1000;
  state.counters["raw_median_ms"] = median(rawSeconds) * 1000;
  state.counters["client_first_ms"] = firstClient * 1000;
  state.counters["raw_first_ms"] = firstRaw * 1000;
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}

BENCHMARK_CAPTURE(BM_ClientRangeRead, memory, "big")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ClientRangeRead, segy, "section")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  bool const ran = runBenchmarks(argc, argv);
  setup().reset();
  if (!ran) return 1;
  printRatios("Client range read against the raw socket loop (goal >= 0.70x)", 40);
  return 0;
}
