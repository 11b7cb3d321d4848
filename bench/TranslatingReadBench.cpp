// Range reads through the translating attribute-set decorator against the
// same reads from the in-memory set that it wraps, in the same run. One case
// reads an attribute without translation (TRACE, 1000 Float32 samples an
// instance), whose values the decorator moves to the caller; the other a
// translated scalar (CDP_NO, Float64 in the set, CDP Int32 for the caller),
// whose values it converts. The untranslated case is measured also against
// direct reads into a new attribute each time, since the decorator reads
// into a new attribute of its own and hands its values over. The set holds
// 256 MiB of TRACE values (the environment variable KELVO_BENCH_MIB gives
// another size in MiB); each read takes the next range of 256 instances,
// wrapping around, and the direct read the range half the set away. The
// counter "vs_direct" is the decorated read's time divided by the direct
// read's. The values the decorator reads must be those of a direct read of
// the same range, converted where translated.
//
// The translation and definition tables are written to a scratch release
// directory that HREL names for the run.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/InMemoryAttributeSet.h"
#include "framework/UTProject.h"
#include "framework/UTProjectCatalog.h"
#include "naming/TranslatingAttributeSetDecorator.h"
#include "utility/MessageHandling.h"

namespace {

constexpr int kSamples = 1000;
constexpr unsigned int kPerRead = 256;

using namespace benchsupport;

unsigned int nInstances() {
  static unsigned int const n = [] {
    char const* mib = std::getenv("KELVO_BENCH_MIB");
    long long m = mib != nullptr ? std::atoll(mib) : 256;
    std::size_t bytes = std::size_t(m > 0 ? m : 256) << 20;
    return static_cast<unsigned int>(bytes / (kSamples * sizeof(float)));
  }();
  return n;
}

// A release directory with the tables, named by HREL.
void writeRelease() {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelvo-translating-bench";
  std::filesystem::create_directories(dir / "SystemFiles");
  std::ofstream(dir / "SystemFiles" / "AttributeDefTable4.txt")
      << "ATTRIBUTESET.SEQUENCE HINT32 1\nCDP HINT32 1\n";
  std::ofstream(dir / "SystemFiles" / "KelvoAttributeTranslations3.txt")
      << "CDP Hesk(int32()) Local(float64()) CDP_NO HFLOAT64 1\n";
  ::setenv("HREL", dir.c_str(), 1);
}

struct Sets {
  hHandle<AttributeSet> direct;
  hHandle<AttributeSet> translated;
};

Sets& theSets() {
  static Sets* sets = [] {
    writeRelease();
    hHandle<Project> project(
        new UTProject(hHandle<ProjectCatalog>(new UTProjectCatalog("host", ProjectType::KELVO))));
    auto* set = new InMemoryAttributeSet(project);
    set->create(hLCString("bench"), hLCString("seismic"), hLCString("3d"), KeyList(), nullptr);
    set->addInstances(nInstances());
    set->addAttribute(Attribute("TRACE", "", hFLOAT32, kSamples, 4.0, 0.0));
    set->addAttribute(Attribute("CDP_NO", "", hFLOAT64, 1, 0.0, 0.0));
    float* trace = set->getFloat32Pointer(hUCString("TRACE"), 1);
    std::size_t const n = std::size_t(nInstances()) * kSamples;
    for (std::size_t i = 0; i < n; ++i) trace[i] = float(i % 4093) * 0.25f;
    Attribute& cdp = set->updateAttributeAndData(hUCString("CDP_NO"));
    for (unsigned int i = 1; i <= nInstances(); ++i) cdp.setFloat64(i, double(i % 977));
    auto* sets = new Sets;
    sets->direct = hHandle<AttributeSet>(set);
    sets->translated = hHandle<AttributeSet>(new TranslatingAttributeSetDecorator(sets->direct));
    return sets;
  }();
  return *sets;
}

void readRanges(benchmark::State& state, std::string const& name, char const* capiName, char const* heskName,
                DataType capiType, DataType heskType, int length, std::int64_t bytesPerRead,
                bool freshBaseline = false) {
  Sets& sets = theSets();
  Attribute capi(capiName, "", capiType, length, 0.0, 0.0);
  Attribute hesk(heskName, "", heskType, length, 0.0, 0.0);
  // The descriptions are fetched and the tables loaded before timing.
  sets.translated->read(hesk, 1, kPerRead);
  unsigned int const nRanges = nInstances() / kPerRead;
  unsigned int next = 0;
  unsigned int first = 1;
  // The direct read takes the range half the set away, so that neither
  // finds its values in the cache because the other has just read them.
  unsigned int other = 1;
  // The decorated read's values must be those of the direct read of the
  // same range (CDP_NO's values converted to CDP's Int32).
  auto compare = [&] {
    Attribute direct(capiName, "", capiType, length, 0.0, 0.0);
    sets.direct->read(direct, first, first + kPerRead - 1);
    if (hesk.getNInstances() != kPerRead || direct.getNInstances() != kPerRead)
      return differenceOf("instances read", hesk.getNInstances(), direct.getNInstances());
    if (heskType == hFLOAT32)
      return firstDifference("TRACE", hesk.getFloat32Pointer(1), direct.getFloat32Pointer(1), std::size_t(kPerRead) * length);
    std::vector<int> converted(kPerRead);
    for (unsigned int i = 0; i < kPerRead; ++i) converted[i] = static_cast<int>(direct.getFloat64Pointer(1)[i]);
    return firstDifference("CDP", hesk.getInt32Pointer(1), converted.data(), kPerRead);
  };
  runAgainst(state, name, "vs_direct", bytesPerRead,
             Steps{[&] { sets.translated->read(hesk, first, first + kPerRead - 1); },
                   [&] {
                     if (freshBaseline) {
                       Attribute fresh(capiName, "", capiType, length, 0.0, 0.0);
                       sets.direct->read(fresh, other, other + kPerRead - 1);
                     } else {
                       sets.direct->read(capi, other, other + kPerRead - 1);
                     }
                   },
                   [&] {
                     unsigned int const range = next++ % nRanges;
                     first = range * kPerRead + 1;
                     other = ((range + nRanges / 2) % nRanges) * kPerRead + 1;
                   },
                   nullptr, compare});
}

void BM_UntranslatedTrace(benchmark::State& state) {
  readRanges(state, "untranslated TRACE (moved)", "TRACE", "TRACE", hFLOAT32, hFLOAT32, kSamples,
             std::int64_t(kPerRead) * kSamples * 4);
}

void BM_UntranslatedTraceFresh(benchmark::State& state) {
  readRanges(state, "untranslated TRACE (moved), direct into a new attribute", "TRACE", "TRACE", hFLOAT32, hFLOAT32,
             kSamples, std::int64_t(kPerRead) * kSamples * 4, true);
}

void BM_TranslatedScalar(benchmark::State& state) {
  readRanges(state, "translated CDP (converted)", "CDP_NO", "CDP", hFLOAT64, hINT32, 1, std::int64_t(kPerRead) * 8);
}

BENCHMARK(BM_UntranslatedTrace)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UntranslatedTraceFresh)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TranslatedScalar)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  theSets();
  if (!runBenchmarks(argc, argv)) return 1;
  printRatios("Decorated read time against the direct read", 56);
  return 0;
}
