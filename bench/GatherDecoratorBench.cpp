// A range read of 10^5 view instances of a 1000-sample attribute through the
// gather store decorator over an in-memory store of three attribute sets, in
// steady state (the cache built; each read refills every set's window as it
// runs out). The baseline copies the same values, laid out as the view
// holds them (the sets' instances in turn), with memcpy into a fresh buffer, as the read fills a freshly
// sized attribute; the two must agree. The time reported is the
// decorator's; the counter "vs_memcpy" is its time divided by the
// baseline's, measured in alternation in the same run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "decorators/GatherStoreDecorator.h"
#include "framework/InMemoryStore.h"
#include "framework/Project.h"
#include "naming/AttributeDefinitionTable.h"
#include "utility/MessageHandling.h"

namespace {

unsigned int const nSets = 3;
unsigned int const perSet = 33334;
unsigned int const viewInstances = 100000;
int const nSamples = 1000;

Attribute trace() { return Attribute("TRACE", "", hFLOAT32, nSamples, 4.0, 0.0); }

// Three sets of perSet traces each.
hHandle<Store> makeStore() {
  InMemoryStore* store = new InMemoryStore(hHandle<Project>());
  hHandle<Store> handle(store);
  KeyList none;
  store->create(hLCString("bench"), hLCString("seismic"), hLCString("3d"), none, nullptr);
  for (unsigned int s = 1; s <= nSets; ++s) {
    if (s > 1) store->createAttributeSet(hLCString(("set" + std::to_string(s)).c_str()), none);
    store->addInstances(perSet);
    Attribute values = trace();
    store->addAttribute(values);
    values.resize(perSet, nullptr, nullptr, nullptr);
    float* samples = values.getFloat32Pointer(1);
    for (long long k = 0; k < static_cast<long long>(perSet) * nSamples; ++k) samples[k] = static_cast<float>(k % 977);
    store->write(values, 1, perSet);
  }
  store->updateAttributeSet(hLCString());
  return handle;
}

void gatherRange(benchmark::State& state) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  AttributeDefinitionTable::instance().addDefinition(
      Attribute("ATTRIBUTESET.SEQUENCE", "ATTRIBUTESET.SEQUENCE", hINT32, 1, 0.0, 0.0));
  hHandle<Store> store = makeStore();
  GatherStoreDecorator gather(store);
  long long const bytes = static_cast<long long>(viewInstances) * nSamples * sizeof(float);
  // View instance v (from 0) is instance v / nSets of set v % nSets.
  std::unique_ptr<float[]> source(new float[bytes / sizeof(float)]);
  for (unsigned int v = 0; v < viewInstances; ++v)
    for (int j = 0; j < nSamples; ++j)
      source[std::size_t(v) * nSamples + j] = static_cast<float>((static_cast<long long>(v / nSets) * nSamples + j) % 977);
  {
    Attribute warm = trace();
    gather.read(warm, 1, viewInstances);
  }

  // Each side's output of the last iteration, freed when the next takes its place.
  Attribute gathered = trace();
  std::unique_ptr<char[]> copied;
  benchsupport::Steps steps;
  steps.op = [&] {
    Attribute values = trace();
    gather.read(values, 1, viewInstances);
    benchmark::DoNotOptimize(values.getFloat32Pointer(1));
    gathered.transferData(values);
  };
  steps.baseline = [&] {
    std::unique_ptr<char[]> destination(new char[bytes]);
    std::memcpy(destination.get(), source.get(), static_cast<size_t>(bytes));
    benchmark::DoNotOptimize(destination.get());
    copied = std::move(destination);
  };
  steps.compare = [&] {
    if (gathered.getNInstances() != viewInstances) return benchsupport::differenceOf("instances", gathered.getNInstances(), viewInstances);
    return benchsupport::firstDifference("the samples", gathered.getFloat32Pointer(1),
                                         reinterpret_cast<float const*>(copied.get()), std::size_t(bytes / sizeof(float)));
  };
  benchsupport::runAgainst(state, "gather 1e5 x 1000 samples", "vs_memcpy", bytes, steps);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("gather range read, 3 sets, 1e5 x 1000 samples", &gatherRange)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to the memcpy baseline", 30);
  return 0;
}
