// The Binner over the most bins its text block accepts (10^6 bins of width 1)
// binning 20,000 float64 values spread over them, against a baseline that
// finds each value's bin with std::upper_bound over the sorted lower bounds
// and writes the bin's centre. The time reported is the Binner's; the
// counter "vs_upper_bound" is its time divided by the baseline's, measured in
// alternation in the same run. "first call" bins with a Binner whose bins
// were made just before (untimed) in each iteration; "steady" bins with one
// Binner again and again. Both must give every value the same bin centre.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "decorators/Binner.h"

namespace {

constexpr unsigned int nValues = 20000;
constexpr double nBins = 1000000.0;

Binner const& fullBinner() {
  static Binner const binner = [] {
    Binner b;
    b.addBins(1.0, nBins, 1.0, 0.0);
    return b;
  }();
  return binner;
}

std::vector<double> const& values() {
  static std::vector<double> const v = [] {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> pick(0.5, nBins + 0.5);
    std::vector<double> out(nValues);
    for (double& x : out) x = pick(random);
    return out;
  }();
  return v;
}

// The lower bounds of the bins, ascending, as the baseline searches them.
std::vector<double> const& lowerBounds() {
  static std::vector<double> const bounds = [] {
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(nBins));
    for (double k = 1.0; k <= nBins; k += 1.0) out.push_back(k - 0.5);
    return out;
  }();
  return bounds;
}

void baselineSearch(std::vector<double>& buffer) {
  std::vector<double> const& bounds = lowerBounds();
  for (double& v : buffer) {
    auto const above = std::upper_bound(bounds.begin(), bounds.end(), v);
    if (above != bounds.begin()) v = *(above - 1) + 0.5;
  }
  benchmark::DoNotOptimize(buffer.data());
}

void binValues(benchmark::State& state, bool fresh, std::string const& name) {
  std::vector<double> binned, searched;
  Binner binner = fullBinner();
  if (!fresh) {
    // Steady state: the first binning (which makes the search structure) is
    // done before the timing starts.
    binned = values();
    binner.binValues(binned.data(), hFLOAT64, nValues);
  }
  benchsupport::Steps steps;
  steps.op = [&] {
    unsigned int const n = binner.binValues(binned.data(), hFLOAT64, nValues);
    benchmark::DoNotOptimize(n);
  };
  steps.baseline = [&] { baselineSearch(searched); };
  steps.beforeOp = [&] {
    binned = values();
    if (fresh) {
      binner = Binner();
      binner.addBins(1.0, nBins, 1.0, 0.0);
    }
  };
  steps.beforeBaseline = [&] { searched = values(); };
  steps.compare = [&] { return benchsupport::firstDifference("the binned values", binned, searched); };
  benchsupport::runAgainst(state, name, "vs_upper_bound", static_cast<std::int64_t>(nValues * sizeof(double)), steps);
}

void firstCall(benchmark::State& state) { binValues(state, true, "20,000 values over 1e6 bins, first call"); }
void steady(benchmark::State& state) { binValues(state, false, "20,000 values over 1e6 bins, steady"); }

BENCHMARK(firstCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(steady)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Binner against std::upper_bound (goal: well under a second a call)", 48);
  return 0;
}
