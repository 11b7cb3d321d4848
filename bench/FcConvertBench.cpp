// IBM to IEEE conversion (FC_ibmtoieee) of 10^8 samples, copying and in
// place, against memcpy of the same bytes; the 16-bit packing scaler
// (ds_computescaler_) of 10^8 reals against std::minmax_element over them.
// Each project path and its baseline are timed in alternation in the same
// run; the counter "vs_baseline" is the path's time divided by the baseline's.
// The converted samples must be the IBM words' values (exact here: every
// word's value is a float), the copy its source and the scaler 32766 over
// the largest magnitude.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "baselib/base/FcConvert.h"
#include "bench/BenchSupport.h"

namespace {

constexpr int32_t samples = 100000000;
constexpr std::size_t sampleBytes = std::size_t(samples) * 4;

// Normalised IBM words over the exponents of ordinary sample values, stored
// big-endian; every page is touched before any timing.
std::vector<unsigned char>& ibmSamples() {
  static std::vector<unsigned char> bytes = [] {
    std::vector<unsigned char> b(sampleBytes);
    std::mt19937 random(1);
    for (std::size_t i = 0; i < std::size_t(samples); ++i) {
      uint32_t const word = ((random() & 1u) << 31) | ((0x38u + random() % 16) << 24) | ((1 + random() % 15) << 20) |
                            (random() & 0x000FFFFFu);
      b[4 * i] = static_cast<unsigned char>(word >> 24);
      b[4 * i + 1] = static_cast<unsigned char>(word >> 16);
      b[4 * i + 2] = static_cast<unsigned char>(word >> 8);
      b[4 * i + 3] = static_cast<unsigned char>(word);
    }
    return b;
  }();
  return bytes;
}

std::vector<unsigned char>& output() {
  static std::vector<unsigned char> b(sampleBytes, 1);
  return b;
}

std::vector<unsigned char>& work() {
  static std::vector<unsigned char> b(sampleBytes, 1);
  return b;
}

std::vector<float>& reals() {
  static std::vector<float> v = [] {
    std::vector<float> r(static_cast<std::size_t>(samples));
    std::mt19937 random(2);
    std::uniform_real_distribution<float> spread(-1000.0f, 1000.0f);
    for (float& x : r) x = spread(random);
    return r;
  }();
  return v;
}

std::vector<unsigned char>& copied() {
  static std::vector<unsigned char> b(sampleBytes, 1);
  return b;
}

void memcpySamples() { std::memcpy(copied().data(), ibmSamples().data(), sampleBytes); }

// "" when the floats at converted are the values of the big-endian IBM
// words and the copy is the words; else the first that differs.
std::string differenceOfConversion(unsigned char const* converted) {
  std::vector<unsigned char> const& ibm = ibmSamples();
  for (std::size_t i = 0; i < std::size_t(samples); ++i) {
    unsigned char const* w = ibm.data() + 4 * i;
    uint32_t const word = uint32_t(w[0]) << 24 | uint32_t(w[1]) << 16 | uint32_t(w[2]) << 8 | w[3];
    float const expected = benchsupport::ibmValue(word);
    float got;
    std::memcpy(&got, converted + 4 * i, 4);
    std::string const d = benchsupport::differenceOf("sample " + std::to_string(i), got, expected);
    if (!d.empty()) return d;
  }
  return benchsupport::firstDifference("the copy", copied().data(), ibm.data(), sampleBytes);
}

// Times op and then baseline in every iteration; reports op's time.
void runAgainst(benchmark::State& state, std::string const& name, std::function<void()> const& op,
                std::function<void()> const& baseline, std::function<std::string()> const& compare) {
  benchsupport::runAgainst(state, name, "vs_baseline", std::int64_t(sampleBytes), {op, baseline, {}, {}, compare});
}

void ibmCopying(benchmark::State& state) {
  ibmSamples();
  output();
  copied();
  runAgainst(
      state, "FC_ibmtoieee copying vs memcpy", [] { FC_ibmtoieee(samples, ibmSamples().data(), output().data()); },
      memcpySamples, [] { return differenceOfConversion(output().data()); });
}

void ibmInPlace(benchmark::State& state) {
  ibmSamples();
  copied();
  work();
  // The in-place conversion works on a fresh copy each time; the copy is not timed.
  benchsupport::Steps steps;
  steps.beforeOp = [] { std::memcpy(work().data(), ibmSamples().data(), sampleBytes); };
  steps.op = [] { FC_ibmtoieee(samples, work().data(), work().data()); };
  steps.baseline = memcpySamples;
  steps.compare = [] { return differenceOfConversion(work().data()); };
  benchsupport::runAgainst(state, "FC_ibmtoieee in place vs memcpy", "vs_baseline", 0, steps);
}

void scaler(benchmark::State& state) {
  reals();
  float result = 0;
  float high = 0;
  runAgainst(
      state, "ds_computescaler_ vs std::minmax_element",
      [&] {
        int32_t n = samples;
        result = ds_computescaler_(reals().data(), &n);
      },
      [&] {
        auto const extremes = std::minmax_element(reals().begin(), reals().end());
        high = std::max(*extremes.second, -*extremes.first);
      },
      [&] { return benchsupport::differenceOf("the scaler", result, 32766.0f / high); });
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("FC_ibmtoieee copying 10^8", &ibmCopying)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("FC_ibmtoieee in place 10^8", &ibmInPlace)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ds_computescaler_ 10^8", &scaler)->UseManualTime()->Unit(benchmark::kMillisecond);
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to the baseline over the same 10^8 samples", 45);
  return 0;
}
