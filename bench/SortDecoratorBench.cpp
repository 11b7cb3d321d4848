// The sort store decorator's set-up plus a full read of the sorted view (one
// attribute over all instances), by one key and by two, over in-memory stores
// of 10^6 and 10^7 instances whose primary keys are random, already sorted or
// of few distinct values. The baseline does the same work with std::sort:
// it reads the keys whole, sorts an index of the instances with the same
// comparator and reads the attribute by that index. The time reported is the
// decorator's; the counter "vs_std_sort" is its time divided by the
// baseline's, measured in alternation in the same run. (The decorator keeps
// the heap sort for its order of ties, which its results depend on.)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "decorators/SortStoreDecorator.h"
#include "framework/InMemoryStore.h"
#include "framework/Project.h"
#include "utility/MessageHandling.h"

namespace {

enum Distribution { Random, Sorted, FewValues };

char const* nameOf(Distribution d) { return d == Random ? "random" : d == Sorted ? "sorted" : "few values"; }

Attribute described(char const* name, DataType type) { return Attribute(name, "", type, 1, 0.0, 0.0); }

// A store of n instances: KEY (int32) by the distribution, SECOND (float32,
// few values for FewValues, else random) and ID (int32, 1 to n).
hHandle<Store> makeStore(unsigned int n, Distribution distribution) {
  InMemoryStore* store = new InMemoryStore(hHandle<Project>());
  hHandle<Store> handle(store);
  KeyList none;
  store->create(hLCString("bench"), hLCString("seismic"), hLCString("3d"), none, nullptr);
  store->addInstances(n);
  std::mt19937 random(23);
  Attribute key = described("KEY", hINT32);
  Attribute second = described("SECOND", hFLOAT32);
  Attribute id = described("ID", hINT32);
  for (Attribute* a : {&key, &second, &id}) {
    a->resize(n, nullptr, nullptr, nullptr);
    store->addAttribute(*a);
  }
  std::uniform_int_distribution<int> wide(-1000000000, 1000000000);
  int* keys = key.getInt32Pointer(1);
  float* seconds = second.getFloat32Pointer(1);
  int* ids = id.getInt32Pointer(1);
  for (unsigned int i = 0; i < n; ++i) {
    keys[i] = distribution == Random ? wide(random) : distribution == Sorted ? static_cast<int>(i) : wide(random) % 8;
    seconds[i] =
        distribution == FewValues ? static_cast<float>(wide(random) % 8) : static_cast<float>(wide(random)) * 1e-3f;
    ids[i] = static_cast<int>(i + 1);
  }
  for (Attribute* a : {&key, &second, &id}) store->write(*a, 1, n);
  return handle;
}

void sortAndRead(benchmark::State& state, std::string const& name, unsigned int n, Distribution distribution,
                 int nKeys) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  hHandle<Store> store = makeStore(n, distribution);
  benchsupport::Steps steps;
  // Each side starts from nothing, as a caller sorting once does.
  steps.op = [&] {
    SortStoreDecorator sorted(store);
    sorted.addSortKey(hUCString("KEY"), hUtlSort::SortOrder::ASCENDING);
    if (nKeys == 2) sorted.addSortKey(hUCString("SECOND"), hUtlSort::SortOrder::DESCENDING);
    Attribute values = described("ID", hINT32);
    sorted.read(values, 1, n);
    benchmark::DoNotOptimize(values.getInt32Pointer(1));
  };
  steps.baseline = [&] {
    Attribute key = described("KEY", hINT32);
    Attribute second = described("SECOND", hFLOAT32);
    store->read(key, 1, n);
    int const* k = key.getInt32Pointer(1);
    std::vector<unsigned int> index(n);
    std::iota(index.begin(), index.end(), 1u);
    if (nKeys == 1) {
      std::sort(index.begin(), index.end(), [k](unsigned int a, unsigned int b) { return k[a - 1] < k[b - 1]; });
    } else {
      store->read(second, 1, n);
      float const* s = second.getFloat32Pointer(1);
      std::sort(index.begin(), index.end(), [k, s](unsigned int a, unsigned int b) {
        return k[a - 1] < k[b - 1] || (k[a - 1] == k[b - 1] && s[b - 1] < s[a - 1]);
      });
    }
    Attribute values = described("ID", hINT32);
    store->read(values, index);
    benchmark::DoNotOptimize(values.getInt32Pointer(1));
  };
  benchsupport::runAgainst(state, name, "vs_std_sort", 0, steps);
}

void registerAll() {
  for (unsigned int n : {1000000u, 10000000u}) {
    for (int nKeys : {1, 2}) {
      for (Distribution d : {Random, Sorted, FewValues}) {
        std::string name = "sort by " + std::to_string(nKeys) + (nKeys == 1 ? " key, " : " keys, ") +
                           (n == 1000000u ? "1e6 " : "1e7 ") + nameOf(d);
        auto* b = benchmark::RegisterBenchmark(name.c_str(), &sortAndRead, name, n, d, nKeys)
                      ->UseManualTime()
                      ->Unit(benchmark::kMillisecond);
        if (n == 10000000u) b->Iterations(2);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to the std::sort baseline", 34);
  return 0;
}
