// The 16-bit trace compression of offload files over 10^8 samples in traces
// of 1000 to 4000 samples: compressing (ds_float32toint16_) and
// decompressing (ds_int16tofloat32_) trace by trace, each against memcpy of
// the same float bytes. Goals: compression within 3x, decompression within
// 2x of the copy. The counter "vs_memcpy" is the path's time divided by the
// copy's, both timed in alternation in the same run. Every trace
// decompressed must lie within about one step of its 16-bit scale (its
// largest magnitude over 32766) of the trace compressed, and the copy must
// be its source.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "stores/offload/TraceCompression.h"

namespace {

constexpr std::size_t samples = 100000000;

struct Traces {
  std::vector<float> values;
  std::vector<int32_t> lengths;  // summing to samples
  std::vector<float> scales;
  std::vector<int16_t> packed;
  std::vector<float> out;
  std::vector<float> copied;
};

// Traces of sines with random amplitudes; every page touched before timing.
Traces& traces() {
  static Traces t = [] {
    Traces r;
    r.values.resize(samples);
    std::mt19937 random(46);
    std::uniform_int_distribution<int32_t> length(1000, 4000);
    std::uniform_real_distribution<float> amplitude(1e-3f, 1e4f);
    std::size_t at = 0;
    while (at < samples) {
      int32_t const n = static_cast<int32_t>(std::min<std::size_t>(static_cast<std::size_t>(length(random)), samples - at));
      float const a = amplitude(random);
      for (int32_t k = 0; k < n; ++k) r.values[at + static_cast<std::size_t>(k)] = a * std::sin(0.01f * static_cast<float>(k) * (1 + k % 7));
      r.lengths.push_back(n);
      at += static_cast<std::size_t>(n);
    }
    r.scales.assign(r.lengths.size(), 0.0f);
    r.packed.assign(samples, 1);
    r.out.assign(samples, 1.0f);
    r.copied.assign(samples, 1.0f);
    return r;
  }();
  return t;
}

// Calls step(trace index, first sample) for every trace in order.
template <class Step>
void eachTrace(Step step) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < traces().lengths.size(); ++i) {
    step(i, at);
    at += static_cast<std::size_t>(traces().lengths[i]);
  }
}

void compressAll() {
  Traces& t = traces();
  eachTrace([&](std::size_t i, std::size_t at) {
    ds_float32toint16_(&t.scales[i], t.packed.data() + at, t.values.data() + at, &t.lengths[i]);
  });
}

void decompressAll() {
  Traces& t = traces();
  eachTrace([&](std::size_t i, std::size_t at) {
    ds_int16tofloat32_(&t.scales[i], t.packed.data() + at, t.out.data() + at, &t.lengths[i]);
  });
}

void copyAll() { std::memcpy(traces().copied.data(), traces().values.data(), samples * sizeof(float)); }

// "" when every decompressed sample lies within one step of its trace's
// scale of the sample compressed (the truncation), and a twentieth more
// (the scale stored as a float), and the copy is the values; else the
// first that does not.
std::string differenceOfTraces() {
  Traces& t = traces();
  std::string difference;
  eachTrace([&](std::size_t i, std::size_t at) {
    if (!difference.empty()) return;
    std::size_t const n = static_cast<std::size_t>(t.lengths[i]);
    float high = 0;
    for (std::size_t k = 0; k < n; ++k) high = std::max(high, std::fabs(t.values[at + k]));
    difference = benchsupport::firstDifferenceBeyond("trace " + std::to_string(i), t.out.data() + at,
                                                     t.values.data() + at, n, 1.05 * high / 32766);
  });
  return difference.empty() ? benchsupport::firstDifference("the copy", t.copied, t.values) : difference;
}

void compression(benchmark::State& state) {
  traces();
  benchsupport::runAgainst(state, "ds_float32toint16_ vs memcpy", "vs_memcpy", std::int64_t(samples * 4),
                           {compressAll, copyAll, {}, {}, [] {
                              decompressAll();
                              return differenceOfTraces();
                            }});
}

void decompression(benchmark::State& state) {
  traces();
  compressAll();
  benchsupport::runAgainst(state, "ds_int16tofloat32_ vs memcpy", "vs_memcpy", std::int64_t(samples * 4),
                           {decompressAll, copyAll, {}, {}, differenceOfTraces});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("compress 10^8", &compression)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("decompress 10^8", &decompression)->UseManualTime()->Unit(benchmark::kMillisecond);
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to memcpy of the same 10^8 float samples", 32);
  return 0;
}
