// The merge and bind store decorators against plain baselines, in the same
// run.
//
// Merge: N in-memory stores (N = 2, 8, 32) of 10^6 instances in all, each
// with an int32 KEY (ascending in runs of ten equal values, or random) and
// an int32 ID. The decorator's validation (key scans, sort of the groups)
// plus a range read of ID over every instance of the merged view, against
// the baseline: each store's KEY and ID read whole, (key, store, instance)
// tuples sorted with std::sort and the ID values gathered in that order.
// Goal: within 1.5x ("vs_std_sort"). Both sides build tables of 10^6
// entries afresh each time; where the allocator hands such blocks back to
// the system on every free, first-touch page faults weigh on both (the
// merge touches more: groups, sort records, key arrays), so the ratio is
// also worth taking with the allocator keeping its memory:
//   MALLOC_TRIM_THRESHOLD_=4000000000 MALLOC_MMAP_THRESHOLD_=2000000000 MergeBindBench
//
// Bind: a list read of 10^5 view instances spread at random over N bound
// stores of 10^5 instances each, against one list read of the same 10^5
// instances from one store holding all N x 10^5. Goal: within 2x
// ("vs_one_store").
//
// Both sides of each must read the same IDs: the merge's in the same order
// of keys (ties in either order, the baseline's sort being unstable), the
// bind's in the same order.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "bench/BenchSupport.h"
#include "decorators/BindStoreDecorator.h"
#include "decorators/MergeStoreDecorator.h"
#include "framework/InMemoryStore.h"
#include "framework/Project.h"
#include "utility/MessageHandling.h"

namespace {

enum Keys { Runs, Random };

Attribute described(char const* name) { return Attribute(name, "", hINT32, 1, 0.0, 0.0); }

// An open store of n instances: KEY (a key) and ID with the values given.
hHandle<Store> makeStore(std::vector<int> const& keys, std::vector<int> const& ids) {
  InMemoryStore* store = new InMemoryStore(hHandle<Project>());
  hHandle<Store> handle(store);
  KeyList keyList;
  keyList.addKey(described("KEY"));
  store->create(hLCString("bench"), hLCString("seismic"), hLCString("3d"), keyList, nullptr);
  unsigned int n = static_cast<unsigned int>(keys.size());
  store->addInstances(n);
  store->addAttribute(described("ID"));
  Attribute key = described("KEY");
  Attribute id = described("ID");
  key.copyData(n, keys.data(), nullptr);
  id.copyData(n, ids.data(), nullptr);
  store->write(key, 1, n);
  store->write(id, 1, n);
  return handle;
}

std::vector<hHandle<Store> > mergeStores(int nStores, Keys keys) {
  unsigned int const total = 1000000;
  unsigned int const each = total / static_cast<unsigned int>(nStores);
  std::mt19937 random(5);
  std::uniform_int_distribution<int> wide(-1000000000, 1000000000);
  std::vector<hHandle<Store> > stores;
  for (int s = 0; s < nStores; ++s) {
    std::vector<int> k(each);
    std::vector<int> id(each);
    for (unsigned int i = 0; i < each; ++i) {
      k[i] = keys == Runs ? static_cast<int>(i / 10) : wide(random);
      id[i] = static_cast<int>(s * each + i);
    }
    stores.push_back(makeStore(k, id));
  }
  return stores;
}

void merge(benchmark::State& state, std::string const& name, int nStores, Keys keys) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  std::vector<hHandle<Store> > stores = mergeStores(nStores, keys);
  // Each side's ID in merged order, of the last iteration.
  Attribute mergedIds = described("ID"), sortedIds = described("ID");
  benchsupport::Steps steps;
  steps.op = [&] {
    MergeStoreDecorator merged(stores[0], 64, true);
    for (std::size_t s = 1; s < stores.size(); ++s) merged.addStore(stores[s]);
    Attribute ids = described("ID");
    merged.read(ids, 1, merged.getNInstances());
    benchmark::DoNotOptimize(ids.getInt32Pointer(1));
    mergedIds.transferData(ids);
  };
  steps.baseline = [&] {
    typedef std::tuple<int, unsigned int, unsigned int> Tuple;
    std::vector<Tuple> tuples;
    std::vector<Attribute> values(stores.size(), described("ID"));
    for (std::size_t s = 0; s < stores.size(); ++s) {
      unsigned int n = stores[s]->getNInstances();
      Attribute key = described("KEY");
      stores[s]->read(key, 1, n);
      stores[s]->read(values[s], 1, n);
      int const* k = key.getInt32Pointer(1);
      for (unsigned int i = 0; i < n; ++i) tuples.emplace_back(k[i], static_cast<unsigned int>(s), i);
    }
    std::sort(tuples.begin(), tuples.end(),
              [](Tuple const& a, Tuple const& b) { return std::get<0>(a) < std::get<0>(b); });
    Attribute ids = described("ID");
    ids.resize(static_cast<unsigned int>(tuples.size()), nullptr, nullptr, nullptr);
    int* out = ids.getInt32Pointer(1);
    for (Tuple const& t : tuples) *out++ = values[std::get<1>(t)].getInt32Pointer(1)[std::get<2>(t)];
    benchmark::DoNotOptimize(ids.getInt32Pointer(1));
    sortedIds.transferData(ids);
  };
  // The same IDs in the same order of keys (ties in either order); the IDs
  // are the instances' places in the stores one after another, from 0.
  steps.compare = [&] {
    std::vector<int> keyOf;
    for (hHandle<Store> const& store : stores) {
      Attribute key = described("KEY");
      store->read(key, 1, store->getNInstances());
      keyOf.insert(keyOf.end(), key.getInt32Pointer(1), key.getInt32Pointer(1) + key.getNInstances());
    }
    if (mergedIds.getNInstances() != keyOf.size() || sortedIds.getNInstances() != keyOf.size())
      return benchsupport::differenceOf("IDs read", mergedIds.getNInstances(), sortedIds.getNInstances());
    return benchsupport::differenceUpToTies("the IDs", mergedIds.getInt32Pointer(1), sortedIds.getInt32Pointer(1),
                                            keyOf.size(), [&](int x, int y) { return keyOf[x] == keyOf[y]; });
  };
  benchsupport::runAgainst(state, name, "vs_std_sort", 0, steps);
}

void bindList(benchmark::State& state, std::string const& name, int nStores) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  unsigned int const each = 100000;
  std::vector<hHandle<Store> > stores;
  std::vector<int> allKeys;
  std::vector<int> allIds;
  for (int s = 0; s < nStores; ++s) {
    std::vector<int> k(each);
    std::vector<int> id(each);
    for (unsigned int i = 0; i < each; ++i) {
      k[i] = static_cast<int>(i);
      id[i] = static_cast<int>(s * each + i);
    }
    allKeys.insert(allKeys.end(), k.begin(), k.end());
    allIds.insert(allIds.end(), id.begin(), id.end());
    stores.push_back(makeStore(k, id));
  }
  hHandle<Store> one = makeStore(allKeys, allIds);
  BindStoreDecorator bound(stores[0]);
  for (std::size_t s = 1; s < stores.size(); ++s) bound.addStore(stores[s]);
  std::mt19937 random(9);
  std::uniform_int_distribution<unsigned int> anywhere(1, each * static_cast<unsigned int>(nStores));
  std::vector<unsigned int> list(100000);
  for (unsigned int& i : list) i = anywhere(random);

  Attribute boundIds = described("ID"), oneIds = described("ID");
  benchsupport::Steps steps;
  steps.op = [&] {
    Attribute ids = described("ID");
    bound.read(ids, list);
    benchmark::DoNotOptimize(ids.getInt32Pointer(1));
    boundIds.transferData(ids);
  };
  steps.baseline = [&] {
    Attribute ids = described("ID");
    one->read(ids, list);
    benchmark::DoNotOptimize(ids.getInt32Pointer(1));
    oneIds.transferData(ids);
  };
  steps.compare = [&] {
    if (boundIds.getNInstances() != list.size() || oneIds.getNInstances() != list.size())
      return benchsupport::differenceOf("IDs read", boundIds.getNInstances(), oneIds.getNInstances());
    return benchsupport::firstDifference("the IDs", boundIds.getInt32Pointer(1), oneIds.getInt32Pointer(1), list.size());
  };
  benchsupport::runAgainst(state, name, "vs_one_store", 0, steps);
}

void registerAll() {
  for (int n : {2, 8, 32}) {
    for (Keys keys : {Runs, Random}) {
      std::string name = "merge " + std::to_string(n) + " stores, 1e6 " + (keys == Runs ? "ascending runs" : "random");
      benchmark::RegisterBenchmark(name.c_str(), &merge, name, n, keys)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(6);
    }
  }
  for (int n : {2, 8, 32}) {
    std::string name = "bind list 1e5 over " + std::to_string(n) + " stores";
    benchmark::RegisterBenchmark(name.c_str(), &bindList, name, n)->UseManualTime()->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to the baseline", 40);
  return 0;
}
