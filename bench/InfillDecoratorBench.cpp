// Reads through the infill store decorator over in-memory two-key stores of
// 10^5 and 10^6 instances (10^2 and 10^3 lines of 1000 CDPs each; every
// tenth position of a line's grid is missing from the store, so the view
// holds 1111 positions a line). Steady state: the grid is made and OFFSET
// laid onto it before the timing starts.
//
// "range": all virtual instances of OFFSET read as one range, against the
// store's own instances read as one range (goal: within 2x).
// "one at a time": every virtual instance read by a range of one, against
// every store instance read so; the time per instance should not grow with
// the size of the store.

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

struct Fixture {
  hHandle<Store> store;
  InfillStoreDecorator infill;
  unsigned int nVirtual;
  explicit Fixture(unsigned int nLines) : store(makeStore(nLines)), infill(store, false) {
    nVirtual = infill.getNInstances();
    Attribute warm = described("OFFSET", hFLOAT32);
    infill.read(warm, 1, 1);
  }
};

// Reads OFFSET over all n instances of set (the decorator or the store):
// as one range, or one instance at a time.
void readAll(Store const& set, unsigned int n, bool oneAtATime) {
  Attribute values = described("OFFSET", hFLOAT32);
  if (!oneAtATime) {
    set.read(values, 1, n);
    benchmark::DoNotOptimize(values.getFloat32Pointer(1));
    return;
  }
  for (unsigned int i = 1; i <= n; ++i) {
    set.read(values, i, i);
    benchmark::DoNotOptimize(values.getFloat32Pointer(1));
  }
}

void readThroughTheView(benchmark::State& state, std::string const& name, unsigned int nLines, bool oneAtATime) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  Fixture f(nLines);
  unsigned int const nStore = f.store->getNInstances();
  benchsupport::Steps steps;
  steps.op = [&] { readAll(f.infill, f.nVirtual, oneAtATime); };
  steps.baseline = [&] { readAll(*f.store, nStore, oneAtATime); };
  benchsupport::runAgainst(state, name, "vs_store", oneAtATime ? 0 : 4LL * f.nVirtual, steps);
  state.counters["ns_per_instance"] = benchmark::Counter(
      static_cast<double>(f.nVirtual), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void registerAll() {
  for (unsigned int nLines : {100u, 1000u}) {
    std::string const size = nLines == 100u ? "1e5" : "1e6";
    std::string const range = "range, " + size;
    std::string const single = "one at a time, " + size;
    benchmark::RegisterBenchmark(range.c_str(), &readThroughTheView, range, nLines, false)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(single.c_str(), &readThroughTheView, single, nLines, true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to reading the store's own instances", 22);
  return 0;
}
