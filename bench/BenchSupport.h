#ifndef BENCH_BENCHSUPPORT_H
#define BENCH_BENCHSUPPORT_H

// What the benchmark programs share: a project path timed against its
// baseline in alternation within each iteration, the comparison of their
// outputs, the ratio of the two times kept as a counter and for the table
// printed after the run, and the run itself.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iomanip>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace benchsupport {

using Clock = std::chrono::steady_clock;

inline double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// CPU seconds of the calling thread so far. On a shared machine the wall
// time of a step includes the time other processes held the core; the CPU
// time does not.
inline double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The ratio of each benchmark, by name, for the table after the run.
inline std::map<std::string, double>& ratios() {
  static std::map<std::string, double> r;
  return r;
}

// numerator / denominator; 0 when the denominator is not positive.
inline double ratioOf(double numerator, double denominator) { return denominator > 0 ? numerator / denominator : 0.0; }

// The median of the values (the mean of the middle two for an even count);
// 0 for none.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  std::size_t const n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Sets the counter to ratio and keeps the ratio under name for the table.
inline void reportRatio(benchmark::State& state, char const* counter, std::string const& name, double ratio) {
  state.counters[counter] = ratio;
  ratios()[name] = ratio;
}

// Sets the counter <counter>_first to the ratio of the first iteration
// alone: the first round of the benchmark's run.
inline void reportFirstRatio(benchmark::State& state, char const* counter, double ratio) {
  state.counters[std::string(counter) + "_first"] = ratio;
}

// Comparisons of outputs that failed in this run: a run with any ends with
// a failure (runBenchmarks).
inline int& failedComparisons() {
  static int n = 0;
  return n;
}

// True when difference is empty. Otherwise the benchmark ends with an error
// that names the difference, which also goes to stderr and counts as a
// failed comparison; the caller then reports no ratio.
inline bool agree(benchmark::State& state, std::string const& label, std::string const& difference) {
  if (difference.empty()) return true;
  ++failedComparisons();
  std::string const text = "the outputs differ: " + difference;
  std::fprintf(stderr, "%s: %s\n", label.c_str(), text.c_str());
  state.SkipWithError(text.c_str());
  return false;
}

// A value as text, every digit that tells it from its neighbours.
template <class T>
std::string textOf(T const& value) {
  std::ostringstream out;
  if constexpr (std::is_floating_point<T>::value)
    out << std::setprecision(std::numeric_limits<T>::max_digits10) << value;
  else if constexpr (std::is_integral<T>::value && sizeof(T) == 1)
    out << static_cast<int>(value);
  else
    out << value;
  return out.str();
}

// "" when a and b are the same; else what differs. Floating values compare
// by bit pattern (0.0 and -0.0 differ, a NaN matches the same NaN).
template <class T>
std::string differenceOf(std::string const& what, T const& a, T const& b) {
  bool same;
  if constexpr (std::is_floating_point<T>::value)
    same = std::memcmp(&a, &b, sizeof(T)) == 0;
  else
    same = a == b;
  return same ? std::string() : what + ": " + textOf(a) + " against " + textOf(b);
}

// "" when the n values at a and at b are the same, bit for bit; else the
// first that differs, with its place (from 0).
template <class T>
std::string firstDifference(std::string const& what, T const* a, T const* b, std::size_t n) {
  if (n == 0 || std::memcmp(a, b, n * sizeof(T)) == 0) return std::string();
  std::size_t k = 0;
  while (k < n && std::memcmp(a + k, b + k, sizeof(T)) == 0) ++k;
  return differenceOf(what + " at " + std::to_string(k), a[k], b[k]);
}

// The same of two arrays, their lengths first.
template <class T>
std::string firstDifference(std::string const& what, std::vector<T> const& a, std::vector<T> const& b) {
  if (a.size() != b.size()) return differenceOf(what + ", count", a.size(), b.size());
  return firstDifference(what, a.data(), b.data(), a.size());
}

// "" when each of the n values at a lies within tolerance of the one at b;
// else the first that does not.
template <class T>
std::string firstDifferenceBeyond(std::string const& what, T const* a, T const* b, std::size_t n, double tolerance) {
  for (std::size_t k = 0; k < n; ++k)
    if (!(std::fabs(double(a[k]) - double(b[k])) <= tolerance))
      return what + " at " + std::to_string(k) + ": " + textOf(a[k]) + " against " + textOf(b[k]) +
             " (more than " + textOf(tolerance) + " apart)";
  return std::string();
}

// "" when the n items of a and of b (instance numbers, say) follow each
// other in the same order of keys and, within each run of equal keys, are
// the same items in any order, as two sorts that order ties differently
// give them; else what differs. sameKeys(x, y) tells whether items x and y
// have equal keys.
template <class T, class SameKeys>
std::string differenceUpToTies(std::string const& what, T const* a, T const* b, std::size_t n, SameKeys sameKeys) {
  std::vector<T> runA, runB;
  for (std::size_t p = 0; p < n;) {
    if (!sameKeys(a[p], b[p])) return what + " at " + std::to_string(p) + ": " + textOf(a[p]) + " against " + textOf(b[p]) + ", of other keys";
    std::size_t q = p + 1;
    while (q < n && sameKeys(a[q], a[p])) ++q;
    runA.assign(a + p, a + q);
    runB.assign(b + p, b + q);
    std::sort(runA.begin(), runA.end());
    std::sort(runB.begin(), runB.end());
    std::string const d = firstDifference(what + " in the run of equal keys from " + std::to_string(p), runA, runB);
    if (!d.empty()) return d;
    p = q;
  }
  return std::string();
}

// The value of an IBM single-precision word (sign, 7-bit excess-64
// hexadecimal exponent, 24-bit fraction): exact for a word whose value a
// float holds.
inline float ibmValue(std::uint32_t word) {
  double const magnitude = std::ldexp(double(word & 0x00FFFFFFu), 4 * (int((word >> 24) & 0x7F) - 64) - 24);
  return float(word & 0x80000000u ? -magnitude : magnitude);
}

// The IBM word of a float, its fraction truncated to the 24 bits the
// hexadecimal exponent leaves (0 for both zeros).
inline std::uint32_t ibmWord(float v) {
  if (v == 0.0f) return 0;
  int exponent = 0;
  double const fraction = std::frexp(std::fabs(double(v)), &exponent);  // in [0.5, 1)
  int const hex = (exponent + 3) >> 2;                                   // exponent / 4, upwards
  double const normalised = std::ldexp(fraction, exponent - 4 * hex);    // in [1/16, 1)
  std::uint32_t const fraction24 = static_cast<std::uint32_t>(std::ldexp(normalised, 24));
  return (v < 0 ? 0x80000000u : 0u) | std::uint32_t(hex + 64) << 24 | fraction24;
}

// The steps of one iteration: op and baseline are timed, each apart; the
// preparations (either may be empty) are not. compare tells whether the
// outputs of op and baseline agree ("" when they do, else what differs);
// it runs, untimed, after the first iteration and after the last, and a
// ratio is reported only when both times they agree. A benchmark without
// it fails: every ratio is one of two paths that give the same values.
// throughput turns the ratios over: the baseline's time divided by op's.
struct Steps {
  Steps() = default;
  Steps(std::function<void()> op, std::function<void()> baseline, std::function<void()> beforeOp = nullptr,
        std::function<void()> beforeBaseline = nullptr, std::function<std::string()> compare = nullptr)
      : op(std::move(op)),
        baseline(std::move(baseline)),
        beforeOp(std::move(beforeOp)),
        beforeBaseline(std::move(beforeBaseline)),
        compare(std::move(compare)) {}

  std::function<void()> op;
  std::function<void()> baseline;
  std::function<void()> beforeOp;
  std::function<void()> beforeBaseline;
  std::function<std::string()> compare;
  bool throughput = false;
};

// The counter of op's CPU time divided by the baseline's: the counter's
// name with "_cpu" after it.
inline void reportCpuRatio(benchmark::State& state, char const* counter, double opCpu, double baseCpu) {
  state.counters[std::string(counter) + "_cpu"] = ratioOf(opCpu, baseCpu);
}

// Runs the steps in every iteration, op first or, in every other iteration
// when alternate holds, the baseline first. The iteration's time is op's.
// The counter is op's total time divided by the baseline's over the
// iterations after the first (the steady state; over the first alone when
// it is the only one), the counter with "_first" the same of the first
// iteration alone and the counter with "_cpu" the steady ratio of the
// thread's CPU times (all turned over for Steps::throughput). bytes, when
// above 0, are what one iteration processes.
inline void runSteps(benchmark::State& state, std::string const& name, char const* counter, std::int64_t bytes,
                     Steps const& steps, bool alternate) {
  if (!steps.compare) {
    agree(state, name, "nothing compares the outputs of the two paths");
    return;
  }
  double opSeconds = 0;
  double baseSeconds = 0;
  double opCpu = 0;
  double baseCpu = 0;
  double firstRatio = -1;
  std::vector<double> first;  // the first iteration's seconds and CPU seconds of op and baseline
  bool baselineFirst = false;
  // Wall seconds of the step; its CPU seconds are added to cpu.
  auto timed = [](std::function<void()> const& prepare, std::function<void()> const& step, double& cpu) {
    if (prepare) prepare();
    double const c0 = threadSeconds();
    auto const t0 = Clock::now();
    step();
    benchmark::ClobberMemory();
    double const s = secondsBetween(t0, Clock::now());
    cpu += threadSeconds() - c0;
    return s;
  };
  for (auto _ : state) {
    double s = 0;
    double b = 0;
    if (baselineFirst) {
      b = timed(steps.beforeBaseline, steps.baseline, baseCpu);
      s = timed(steps.beforeOp, steps.op, opCpu);
    } else {
      s = timed(steps.beforeOp, steps.op, opCpu);
      b = timed(steps.beforeBaseline, steps.baseline, baseCpu);
    }
    state.SetIterationTime(s);
    if (firstRatio < 0) {
      firstRatio = steps.throughput ? ratioOf(b, s) : ratioOf(s, b);
      first = {s, b, opCpu, baseCpu};
      opCpu = baseCpu = 0;
      if (!agree(state, name, steps.compare())) return;
    } else {
      opSeconds += s;
      baseSeconds += b;
    }
    baselineFirst = alternate && !baselineFirst;
  }
  if (state.iterations() == 1) {
    opSeconds = first[0];
    baseSeconds = first[1];
    opCpu = first[2];
    baseCpu = first[3];
  }
  if (!agree(state, name, steps.compare())) return;
  if (steps.throughput) {
    std::swap(opSeconds, baseSeconds);
    std::swap(opCpu, baseCpu);
  }
  reportRatio(state, counter, name, ratioOf(opSeconds, baseSeconds));
  reportCpuRatio(state, counter, opCpu, baseCpu);
  reportFirstRatio(state, counter, firstRatio);
  if (bytes > 0) state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}

// runSteps with op first in every iteration.
inline void runAgainst(benchmark::State& state, std::string const& name, char const* counter, std::int64_t bytes,
                       Steps const& steps) {
  runSteps(state, name, counter, bytes, steps, false);
}

// runSteps with the baseline first in every other iteration, for paths
// where whichever runs first in an iteration is favoured or held back (the
// page cache after the other's files).
inline void runAlternating(benchmark::State& state, std::string const& name, char const* counter, std::int64_t bytes,
                           Steps const& steps) {
  runSteps(state, name, counter, bytes, steps, true);
}

// The whole file, read with plain read calls (empty when it cannot be opened).
inline std::vector<std::uint8_t> readWholeFile(std::string const& path) {
  int const fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return {};
  struct stat status;
  fstat(fd, &status);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t const n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  return bytes;
}

// Runs the registered benchmarks; false when the command line holds an
// argument they do not know or when the outputs of two paths differed.
inline bool runBenchmarks(int& argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (failedComparisons() > 0) {
    std::fprintf(stderr, "%d comparison(s) of outputs failed: no ratio of theirs is reported\n", failedComparisons());
    return false;
  }
  return true;
}

// The title, then one line a ratio: the name left-aligned in nameWidth
// columns, the ratio in valueWidth.
inline void printRatios(std::string const& title, int nameWidth, int valueWidth = 6) {
  std::printf("\n%s:\n", title.c_str());
  for (auto const& [name, ratio] : ratios()) std::printf("  %-*s %*.2fx\n", nameWidth, name.c_str(), valueWidth, ratio);
}

}  // namespace benchsupport

#endif
