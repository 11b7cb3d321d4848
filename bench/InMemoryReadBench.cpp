// Range reads of a large Float32 TRACE attribute (1000 samples per instance)
// from an in-memory attribute set, against memcpy of the same bytes from the
// set's own storage, in the same run. The set holds 1 GiB of values (the
// environment variable KELVO_BENCH_MIB gives another size in MiB). Each read
// takes the next range of the set (wrapping around) into one values
// attribute kept from read to read, as a caller reading a set piece by piece
// does; the memcpy copies a range of the same size half the set away (so
// that neither finds its source in the cache because the other just read it)
// into a destination of its own whose pages are touched before timing. One case reads into a new attribute each
// time, so that its pages are touched for the first time, against memcpy
// into a new block. The time reported is the read's; the counter "vs_memcpy"
// is its time divided by the memcpy time, measured in alternation, over the
// iterations after the first (the first round, whose ratio is apart).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/InMemoryAttributeSet.h"
#include "framework/Project.h"
#include "utility/MessageHandling.h"

namespace {

constexpr int kSamples = 1000;
constexpr std::size_t kInstanceBytes = kSamples * sizeof(float);

using namespace benchsupport;

std::size_t setBytes() {
  static std::size_t const bytes = [] {
    char const* mib = std::getenv("KELVO_BENCH_MIB");
    long long n = mib != nullptr ? std::atoll(mib) : 1024;
    return std::size_t(n > 0 ? n : 1024) << 20;
  }();
  return bytes;
}

unsigned int nInstances() { return static_cast<unsigned int>(setBytes() / kInstanceBytes); }

Attribute trace() { return Attribute("TRACE", "SEISMIC", hFLOAT32, kSamples, 4.0, 0.0); }

// The set, every value written (so every page touched) before any timing.
InMemoryAttributeSet& theSet() {
  static InMemoryAttributeSet* set = [] {
    auto* s = new InMemoryAttributeSet(hHandle<Project>());
    s->create(hLCString("bench"), hLCString("seismic"), hLCString("3d"), KeyList(), nullptr);
    s->addInstances(nInstances());
    s->addAttribute(trace());
    float* values = s->getFloat32Pointer(hUCString("TRACE"), 1);
    std::size_t n = std::size_t(nInstances()) * kSamples;
    for (std::size_t i = 0; i < n; ++i) values[i] = float(i % 4093) * 0.25f;
    return s;
  }();
  return *set;
}

float const* stored(unsigned int instance) {
  InMemoryAttributeSet const& set = theSet();
  return set.getFloat32Pointer(hUCString("TRACE"), instance);
}

// Reads of ranges of nPerRead instances, one after another through the set.
// After the first iteration and after the last, the values read must be
// the set's own at the range read and the copy those of its source.
void readRanges(benchmark::State& state, std::string const& name, unsigned int nPerRead, bool freshAttribute) {
  InMemoryAttributeSet& set = theSet();
  std::size_t const bytes = std::size_t(nPerRead) * kInstanceBytes;
  std::vector<unsigned char> copyTo(bytes, 1);
  Attribute kept = trace();
  set.read(kept, 1, nPerRead);  // its storage is made (and touched) once
  unsigned int const nRanges = nInstances() / nPerRead;
  unsigned int next = 0;
  double readSeconds = 0, copySeconds = 0, firstRatio = -1;
  // The last iteration's outputs: the attribute read, the copy and the range
  // read and copied from.
  std::unique_ptr<Attribute> fresh;
  std::unique_ptr<unsigned char, decltype(&std::free)> block(nullptr, &std::free);
  Attribute const* read = &kept;
  unsigned char const* copied = copyTo.data();
  unsigned int first = 0;
  float const* copyFrom = nullptr;
  auto compare = [&] {
    if (read->getNInstances() != nPerRead) return differenceOf("instances read", read->getNInstances(), nPerRead);
    std::string const d = firstDifference("the values read", read->getFloat32Pointer(1), stored(first),
                                          std::size_t(nPerRead) * kSamples);
    return d.empty() ? firstDifference("the copy", copied, reinterpret_cast<unsigned char const*>(copyFrom), bytes) : d;
  };
  for (auto _ : state) {
    unsigned int const range = next++ % nRanges;
    first = 1 + range * nPerRead;
    unsigned int const last = first + nPerRead - 1;
    copyFrom = stored(1 + ((range + nRanges / 2) % nRanges) * nPerRead);
    double s = 0, c = 0;
    if (freshAttribute) {
      fresh.reset();
      block.reset();
      fresh = std::make_unique<Attribute>(trace());
      auto const t0 = Clock::now();
      set.read(*fresh, first, last);
      benchmark::ClobberMemory();
      s = secondsBetween(t0, Clock::now());
      auto const t2 = Clock::now();
      block.reset(static_cast<unsigned char*>(std::malloc(bytes)));
      std::memcpy(block.get(), copyFrom, bytes);
      benchmark::DoNotOptimize(block.get());
      benchmark::ClobberMemory();
      c = secondsBetween(t2, Clock::now());
      read = fresh.get();
      copied = block.get();
    } else {
      auto const t0 = Clock::now();
      set.read(kept, first, last);
      benchmark::ClobberMemory();
      auto const t1 = Clock::now();
      std::memcpy(copyTo.data(), copyFrom, bytes);
      benchmark::ClobberMemory();
      auto const t2 = Clock::now();
      s = secondsBetween(t0, t1);
      c = secondsBetween(t1, t2);
    }
    state.SetIterationTime(s);
    if (firstRatio < 0) {
      firstRatio = ratioOf(s, c);
      if (!agree(state, name, compare())) return;
    } else {
      readSeconds += s;
      copySeconds += c;
    }
  }
  if (!agree(state, name, compare())) return;
  reportRatio(state, "vs_memcpy", name, ratioOf(readSeconds, copySeconds));
  reportFirstRatio(state, "vs_memcpy", firstRatio);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

void registerAll() {
  struct Case {
    std::string name;
    unsigned int nPerRead;
    bool fresh;
  };
  unsigned int const all = nInstances();
  std::vector<Case> const cases = {
      {"whole set in one read", all, false},
      {"ranges of 64 MiB", (64u << 20) / kInstanceBytes, false},
      {"ranges of 1 MiB", (1u << 20) / kInstanceBytes, false},
      {"ranges of 16 traces (62.5 KiB)", 16, false},
      {"ranges of 1 trace (3.9 KiB)", 1, false},
      {"ranges of 64 MiB into a new attribute", (64u << 20) / kInstanceBytes, true},
  };
  for (Case const& c : cases) {
    if (c.nPerRead == 0 || c.nPerRead > all) continue;
    benchmark::RegisterBenchmark(c.name.c_str(), &readRanges, c.name, c.nPerRead, c.fresh)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  theSet();
  registerAll();
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  printRatios("Range reads of a " + std::to_string(setBytes() >> 20) +
                  " MiB Float32 TRACE attribute, time relative to memcpy of the same bytes",
              40, 0);
  return 0;
}
