// A range read of a 256 MiB TRACE attribute through the data-server client
// and the data-server stand-in over a Unix-domain channel, against a raw
// socket read loop of the same bytes between two processes.
//
// Setup (untimed): a project root with one project, the stand-in as the
// catalog's data server, and a store "big" of 65536 instances of a TRACE of
// 1024 Float32 samples written through the client in slices. A round reads
// instances 1 to 65536 with one range read (the client's request 224: the
// server sends the attribute from its store; the client receives it into the
// caller's attribute), then, as the baseline, has a child process write the
// same number of bytes into a Unix-domain socket pair that this process
// reads into an array.
//
// The first round reads into a new attribute and a new array, whose pages
// are touched for the first time, as a real call meets them; the timed
// iterations read into the same attribute and array again (steady state).
// The counters "vs_raw" (steady state) and "first_vs_raw" are the client's
// throughput divided by the raw loop's (goal: at least 0.7).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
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

std::string scratchDirectory() {
  char pattern[] = "/tmp/kelvo-clientbench-XXXXXX";
  char* made = ::mkdtemp(pattern);
  return made != nullptr ? made : "";
}

void BM_ClientRangeRead(benchmark::State& state) {
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  std::string const dir = scratchDirectory();
  ::mkdir((dir + "/rel").c_str(), 0700);
  ::mkdir((dir + "/rel/SystemFiles").c_str(), 0700);
  std::FILE* table = std::fopen((dir + "/rel/SystemFiles/SystemPropertyTable2.txt").c_str(), "w");
  if (table != nullptr) std::fclose(table);
  ::mkdir((dir + "/projects").c_str(), 0700);
  ::mkdir((dir + "/projects/bench").c_str(), 0700);
  ::setenv("HREL", (dir + "/rel").c_str(), 1);
  ::setenv("HESK_DOMAIN", "example.org", 1);
  ::setenv("HDATABASES_DATABASECONFIG", (dir + "/missing.ini").c_str(), 1);
  ::setenv("KELVO_STANDIN_PROJECTS", (dir + "/projects").c_str(), 1);
  ::setenv("KELVO_STANDIN_IDLE", "600", 1);
  ::setenv("SP_CAPI_DATASERVER", KELVO_DATASERVER_STANDIN, 1);
  ::unsetenv("KELVO_STANDIN_LOG");
  ::unsetenv("KELVO_STANDIN_SCRIPT");

  RawSocketLoop raw(kBytes);
  {
    hHandle<ClientProjectCatalog> catalog(new ClientProjectCatalog(hUtl::gethostname(), ProjectType::KELVO, hString()));
    hHandle<ClientProject> project(new ClientProject(catalog));
    project->open(hLCString("bench"));
    writeBigTraceStore(project, kInstances, kSamples);
    ClientAttributeSet set(project);
    set.open(hLCString("big"), -1, hLCString("seismic"), hLCString("3d"), nullptr);
    Attribute trace("TRACE", "", hFLOAT32, int(kSamples), 0.0, 0.0);
    std::unique_ptr<char[]> rawBytes(new char[kBytes]);
    bool ok = true;
    auto timed = [](auto&& step) {
      auto const t0 = Clock::now();
      step();
      return secondsBetween(t0, Clock::now());
    };
    auto clientRead = [&] { set.read(trace, 1, kInstances); };
    auto rawRead = [&] { ok = raw.read(rawBytes.get()) && ok; };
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
    if (!ok || trace.getNInstances() != kInstances ||
        trace.getFloat32Pointer(kInstances)[kSamples - 1] != bigTraceSample(kInstances - 1, kSamples - 1, kSamples))
      state.SkipWithError("a read failed or gave other values");
    reportRatio(state, "vs_raw", "ClientRangeRead, steady state", ratioOf(median(rawSeconds), median(clientSeconds)));
    reportRatio(state, "first_vs_raw", "ClientRangeRead, first round", ratioOf(firstRaw, firstClient));
    state.counters["client_median_ms"] = median(clientSeconds) * 1000;
    state.counters["raw_median_ms"] = median(rawSeconds) * 1000;
    state.counters["client_first_ms"] = firstClient * 1000;
    state.counters["raw_first_ms"] = firstRaw * 1000;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
    set.close();
    project->deleteStore(hLCString("big"), -1, hLCString(), hLCString());
  }
  std::string const remove = "rm -rf '" + dir + "'";
  int removed = std::system(remove.c_str());
  (void)removed;
}

BENCHMARK(BM_ClientRangeRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (!runBenchmarks(argc, argv)) return 1;
  printRatios("Client range read against the raw socket loop (goal >= 0.70x)", 32);
  return 0;
}
