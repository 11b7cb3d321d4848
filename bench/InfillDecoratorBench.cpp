// Reads through the infill store decorator over in-memory two-key stores of
// 10^5 and 10^6 instances (10^2 and 10^3 lines of 1000 CDPs each; every
// tenth position of a line's grid is missing from the store, so the view
// holds 1111 positions a line). Each run starts from a fresh decorator: its
// first iteration (the first round) counts the view's instances and reads
// them, which makes the grid and lays OFFSET onto it; the later iterations
// (the median) read what it holds.
//
// "range": all virtual instances of OFFSET read as one range, against the
// store's own instances read as one range (goal: within 1.5x).
// "one at a time": every virtual instance read by a range of one, against
// every store instance read so; the time per instance should not grow with
// the size of the store.
// The decorator's values must be the store's, in order, with 0 at every
// position the store does not hold.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "decorators/InfillStoreDecorator.h"
#include "framework/InMemoryStore.h"
#include "framework/Project.h"
#include "model/KeyList.h"
#include "utility/MessageHandling.h"

namespace {

Attribute described(char const* name, DataType type) { return Attribute(name, "", type, 1, 0.0, 0.0); }

// nLines lines (LINE 1 to nLines) of 1000 stored CDPs on a grid of 1111
// (CDP 1 to 1111, without those of a position that is 9 modulo 10), and
// OFFSET, float32.
hHandle<Store> makeStore(unsigned int nLines) {
  InMemoryStore* store = new InMemoryStore(hHandle<Project>());
  hHandle<Store> handle(store);
  Attribute line = described("LINE", hINT32);
  Attribute cdp = described("CDP", hINT32);
  Attribute offset = described("OFFSET", hFLOAT32);
  KeyList keys;
  keys.addKey(line);
  keys.addKey(cdp);
  store->create(hLCString("bench"), hLCString("seismic"), hLCString("3d"), keys, nullptr);
  unsigned int const n = nLines * 1000;
  store->addInstances(n);
  store->addAttribute(offset);
  for (Attribute* a : {&line, &cdp, &offset}) a->resize(n, nullptr, nullptr, nullptr);
  unsigned int i = 0;
  for (unsigned int l = 1; l <= nLines; ++l) {
    for (unsigned int p = 0; p < 1111; ++p) {
      if (p % 10 == 9) continue;
      line.getInt32Pointer(1)[i] = static_cast<int>(l);
      cdp.getInt32Pointer(1)[i] = static_cast<int>(p + 1);
      offset.getFloat32Pointer(1)[i] = static_cast<float>(i);
      ++i;
    }
  }
  for (Attribute* a : {&line, &cdp, &offset}) store->write(*a, 1, n);
  return handle;
}

// Reads OFFSET over the first n instances of set (the decorator or the
// store) into values: as one range, or one instance at a time.
void readAll(Store const& set, unsigned int n, bool oneAtATime, std::vector<float>& values) {
  Attribute read = described("OFFSET", hFLOAT32);
  if (!oneAtATime) {
    set.read(read, 1, n);
    float const* v = read.getFloat32Pointer(1);
    values.assign(v, v + read.getNInstances());
    return;
  }
  values.resize(n);
  for (unsigned int i = 1; i <= n; ++i) {
    set.read(read, i, i);
    values[i - 1] = read.getFloat32Pointer(1)[0];
  }
}

void readThroughTheView(benchmark::State& state, std::string const& name, unsigned int nLines, bool oneAtATime) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  hHandle<Store> store = makeStore(nLines);
  InfillStoreDecorator infill(store, false);
  unsigned int const nStore = store->getNInstances();
  unsigned int nVirtual = 0;
  std::vector<float> viewed, stored;
  benchsupport::Steps steps;
  steps.op = [&] {
    nVirtual = infill.getNInstances();
    readAll(infill, nVirtual, oneAtATime, viewed);
  };
  steps.baseline = [&] { readAll(*store, nStore, oneAtATime, stored); };
  steps.compare = [&] {
    // The store's values at its positions of each line's grid, 0 at the others.
    std::vector<float> expected;
    std::size_t k = 0;
    for (unsigned int l = 0; l < nLines; ++l)
      for (unsigned int p = 0; p < 1111; ++p) expected.push_back(p % 10 == 9 || k >= stored.size() ? 0.0f : stored[k++]);
    return benchsupport::firstDifference("OFFSET of the view", viewed, expected);
  };
  benchsupport::runAgainst(state, name, "vs_store", oneAtATime ? 0 : 4LL * nLines * 1111, steps);
  state.counters["ns_per_instance"] = benchmark::Counter(
      static_cast<double>(nLines * 1111), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void registerAll() {
  for (unsigned int nLines : {100u, 1000u}) {
    std::string const size = nLines == 100u ? "1e5" : "1e6";
    std::string const range = "range, " + size;
    std::string const single = "one at a time, " + size;
    // Fixed counts: the first iteration, which makes the grid, may take
    // longer than a run is given, and the steady state needs more.
    benchmark::RegisterBenchmark(range.c_str(), &readThroughTheView, range, nLines, false)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(nLines == 100u ? 200 : 30);
    benchmark::RegisterBenchmark(single.c_str(), &readThroughTheView, single, nLines, true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to reading the store's own instances", 22);
  return 0;
}
