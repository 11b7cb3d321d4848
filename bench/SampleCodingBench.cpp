// The sample codings of the trace files over 16 M samples: IBM to IEEE,
// 16-bit integer and binary-gain decoding and IEEE to IBM encoding, each
// against memcpy of the 64 MiB of floats that a decoder writes (the
// baseline any conversion pass over the same samples must beat). Goal:
// decoders at least half as fast as memcpy (vs_memcpy at most 2). Every
// sample coded must be what the coding's contract gives it (worked out
// value by value here), and the copy its source.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "stores/trace/Yconvert.h"

namespace {

constexpr int32_t samples = 16 * 1024 * 1024;
constexpr std::size_t floatBytes = std::size_t(samples) * 4;

// Normalised IBM words over the exponents of ordinary sample values.
std::vector<int32_t>& ibmWords() {
  static std::vector<int32_t> words = [] {
    std::vector<int32_t> w(static_cast<std::size_t>(samples));
    std::mt19937 random(1);
    for (int32_t& x : w)
      x = static_cast<int32_t>(((random() & 1u) << 31) | ((0x38u + random() % 16) << 24) | ((1 + random() % 15) << 20) |
                               (random() & 0x000FFFFFu));
    return w;
  }();
  return words;
}

std::vector<int16_t>& units() {
  static std::vector<int16_t> u = [] {
    std::vector<int16_t> v(static_cast<std::size_t>(samples));
    std::mt19937 random(2);
    for (int16_t& x : v) x = static_cast<int16_t>(random());
    return v;
  }();
  return u;
}

std::vector<float>& floats() {
  static std::vector<float> f = [] {
    std::vector<float> v(static_cast<std::size_t>(samples));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> spread(-1.0e6f, 1.0e6f);
    for (float& x : v) x = spread(random);
    return v;
  }();
  return f;
}

std::vector<float>& output() {
  static std::vector<float> o(static_cast<std::size_t>(samples), 1.0f);
  return o;
}

std::vector<int32_t>& words() {
  static std::vector<int32_t> w(static_cast<std::size_t>(samples), 1);
  return w;
}

std::vector<float>& copied() {
  static std::vector<float> c(static_cast<std::size_t>(samples), 1.0f);
  return c;
}

void memcpyFloats() { std::memcpy(copied().data(), floats().data(), floatBytes); }

void prepare() {
  ibmWords();
  units();
  floats();
  output();
  words();
  copied();
}

// "" when every output is the expected one for its input, and the copy
// is its source; else the first that is not.
template <class Out, class Expected>
std::string differenceOfCoding(Out const* out, Expected expected) {
  for (std::size_t i = 0; i < std::size_t(samples); ++i) {
    std::string const d = benchsupport::differenceOf("sample " + std::to_string(i), out[i], expected(i));
    if (!d.empty()) return d;
  }
  return benchsupport::firstDifference("the copy", copied(), floats());
}

void runAgainst(benchmark::State& state, std::string const& name, std::function<void()> const& op,
                std::function<std::string()> const& check) {
  prepare();
  benchsupport::runAgainst(state, name, "vs_memcpy", std::int64_t(floatBytes), {op, memcpyFloats, {}, {}, check});
}

void ibmDecoding(benchmark::State& state) {
  runAgainst(
      state, "yibm2i3e_ (IBM to IEEE) vs memcpy",
      [] {
        int32_t n = samples;
        yibm2i3e_(ibmWords().data(), output().data(), &n);
      },
      [] { return differenceOfCoding(output().data(), [](std::size_t i) { return benchsupport::ibmValue(uint32_t(ibmWords()[i])); }); });
}

// Units times 2^-e for e = -2: times 4.
void int16Decoding(benchmark::State& state) {
  runAgainst(
      state, "yi162flt_ (int16, scaled) vs memcpy",
      [] {
        int32_t n = samples, status = 0, e = -2;
        yi162flt_(&status, units().data(), output().data(), &n, &e);
      },
      [] { return differenceOfCoding(output().data(), [](std::size_t i) { return float(units()[i]) * 4.0f; }); });
}

// The signed 12-bit mantissa times 2^(15 - gain code), times 4.
void binaryGainDecoding(benchmark::State& state) {
  runAgainst(
      state, "ybgn2flt_ (binary gain, scaled) vs memcpy",
      [] {
        int32_t n = samples, status = 0, e = -2;
        ybgn2flt_(&status, units().data(), output().data(), &n, &e);
      },
      [] {
        return differenceOfCoding(output().data(), [](std::size_t i) {
          int32_t const unit = units()[i];
          return float(std::ldexp(double(unit >> 4), 15 - (unit & 15) + 2));
        });
      });
}

void ibmEncoding(benchmark::State& state) {
  runAgainst(
      state, "yi3e2ibm_ (IEEE to IBM) vs memcpy",
      [] {
        int32_t n = samples;
        yi3e2ibm_(floats().data(), words().data(), &n);
      },
      [] { return differenceOfCoding(words().data(), [](std::size_t i) { return int32_t(benchsupport::ibmWord(floats()[i])); }); });
}

}  // namespace

int main(int argc, char** argv) {
  for (auto const& [name, run] :
       std::vector<std::pair<char const*, void (*)(benchmark::State&)>>{{"yibm2i3e_ 16M", &ibmDecoding},
                                                                        {"yi162flt_ 16M", &int16Decoding},
                                                                        {"ybgn2flt_ 16M", &binaryGainDecoding},
                                                                        {"yi3e2ibm_ 16M", &ibmEncoding}})
    benchmark::RegisterBenchmark(name, run)->UseManualTime()->Unit(benchmark::kMillisecond);
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to memcpy of the 64 MiB of floats (goal for decoders: at most 2)", 45);
  return 0;
}
