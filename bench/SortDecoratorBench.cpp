// The sort store decorator's set-up plus a full read of the sorted view (one
// attribute over all instances), by one key and by two, over in-memory stores
// of 10^6 and 10^7 instances whose primary keys are random, already sorted or
// of few distinct values. The baseline does the same work as one would
// write it with std::sort: it reads the keys whole, packs each instance's
// keys and number into one record, sorts the records with std::sort (the
// keys in their orders, then the instance number) and reads the attribute
// by the sorted instance numbers. The time reported is the decorator's; the
// counter "vs_std_sort" is its time divided by the baseline's, measured in
// alternation in the same run; each side starts from nothing in every
// iteration, so the first round is the first iteration. The two sorted
// reads must agree: the same keys in the same order and, within each run
// of equal keys, the same instances (the decorator keeps the heap sort's
// order of ties, which its results depend on, and the baseline does not).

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

// One instance's keys and number, as the baseline sorts them.
struct Record {
  int key;
  float second;
  unsigned int instance;
};

void sortAndRead(benchmark::State& state, std::string const& name, unsigned int n, Distribution distribution,
                 int nKeys) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  hHandle<Store> store = makeStore(n, distribution);
  Attribute decorated = described("ID", hINT32);
  Attribute baseline = described("ID", hINT32);
  benchsupport::Steps steps;
  steps.op = [&] {
    SortStoreDecorator sorted(store);
    sorted.addSortKey(hUCString("KEY"), hUtlSort::SortOrder::ASCENDING);
    if (nKeys == 2) sorted.addSortKey(hUCString("SECOND"), hUtlSort::SortOrder::DESCENDING);
    sorted.read(decorated, 1, n);
    benchmark::DoNotOptimize(decorated.getInt32Pointer(1));
  };
  steps.baseline = [&] {
    Attribute key = described("KEY", hINT32);
    Attribute second = described("SECOND", hFLOAT32);
    store->read(key, 1, n);
    int const* k = key.getInt32Pointer(1);
    std::vector<Record> records(n);
    if (nKeys == 1) {
      for (unsigned int i = 0; i < n; ++i) records[i] = {k[i], 0.0f, i + 1};
      std::sort(records.begin(), records.end(), [](Record const& a, Record const& b) {
        return a.key < b.key || (a.key == b.key && a.instance < b.instance);
      });
    } else {
      store->read(second, 1, n);
      float const* s = second.getFloat32Pointer(1);
      for (unsigned int i = 0; i < n; ++i) records[i] = {k[i], s[i], i + 1};
      std::sort(records.begin(), records.end(), [](Record const& a, Record const& b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.second != b.second) return b.second < a.second;
        return a.instance < b.instance;
      });
    }
    std::vector<unsigned int> index(n);
    for (unsigned int i = 0; i < n; ++i) index[i] = records[i].instance;
    store->read(baseline, index);
    benchmark::DoNotOptimize(baseline.getInt32Pointer(1));
  };
  steps.compare = [&] {
    Attribute key = described("KEY", hINT32);
    Attribute second = described("SECOND", hFLOAT32);
    store->read(key, 1, n);
    store->read(second, 1, n);
    int const* k = key.getInt32Pointer(1);
    float const* s = second.getFloat32Pointer(1);
    if (decorated.getNInstances() != n || baseline.getNInstances() != n)
      return benchsupport::differenceOf("instances read", decorated.getNInstances(), baseline.getNInstances());
    return benchsupport::differenceUpToTies("the instances read", decorated.getInt32Pointer(1), baseline.getInt32Pointer(1), n,
                                            [&](int x, int y) { return k[x - 1] == k[y - 1] && (nKeys == 1 || s[x - 1] == s[y - 1]); });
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
        // The first iteration is the first round; the steady state needs more.
        b->Iterations(n == 10000000u ? 3 : 6);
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
