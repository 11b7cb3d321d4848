#ifndef BENCH_BENCHSUPPORT_H
#define BENCH_BENCHSUPPORT_H

// What the benchmark programs share: a project path timed against its
// baseline in alternation within each iteration, the ratio of the two kept
// as a counter and for the table printed after the run, and the run itself.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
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
// alone: in a program's first run, the cold round.
inline void reportFirstRatio(benchmark::State& state, char const* counter, double ratio) {
  state.counters[std::string(counter) + "_first"] = ratio;
}

// The steps of one iteration: op and baseline are timed, each apart; the
// preparations (either may be empty) are not.
struct Steps {
  std::function<void()> op;
  std::function<void()> baseline;
  std::function<void()> beforeOp;
  std::function<void()> beforeBaseline;  // after op
};

// The counter of op's CPU time divided by the baseline's: the counter's
// name with "_cpu" after it.
inline void reportCpuRatio(benchmark::State& state, char const* counter, double opCpu, double baseCpu) {
  state.counters[std::string(counter) + "_cpu"] = ratioOf(opCpu, baseCpu);
}

// Runs the steps in every iteration. The iteration's time is op's; the
// counter is op's total time divided by the baseline's, and the counter
// with "_cpu" the same of the thread's CPU time. bytes, when above 0, are
// what one iteration processes.
inline void runAgainst(benchmark::State& state, std::string const& name, char const* counter, std::int64_t bytes,
                       Steps const& steps) {
  double opSeconds = 0;
  double baseSeconds = 0;
  double opCpu = 0;
  double baseCpu = 0;
  double firstRatio = -1;
  for (auto _ : state) {
    if (steps.beforeOp) steps.beforeOp();
    double const c0 = threadSeconds();
    auto const t0 = Clock::now();
    steps.op();
    benchmark::ClobberMemory();
    auto const t1 = Clock::now();
    double const c1 = threadSeconds();
    auto t2 = t1;
    double c2 = c1;
    if (steps.beforeBaseline) {
      steps.beforeBaseline();
      c2 = threadSeconds();
      t2 = Clock::now();
    }
    steps.baseline();
    benchmark::ClobberMemory();
    auto const t3 = Clock::now();
    double const c3 = threadSeconds();
    double const s = secondsBetween(t0, t1);
    opSeconds += s;
    baseSeconds += secondsBetween(t2, t3);
    opCpu += c1 - c0;
    baseCpu += c3 - c2;
    if (firstRatio < 0) firstRatio = ratioOf(s, secondsBetween(t2, t3));
    state.SetIterationTime(s);
  }
  reportRatio(state, counter, name, ratioOf(opSeconds, baseSeconds));
  reportCpuRatio(state, counter, opCpu, baseCpu);
  reportFirstRatio(state, counter, firstRatio);
  if (bytes > 0) state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
}

// As runAgainst, but odd iterations run the baseline (with its preparation)
// before op, for paths where whichever runs first in an iteration is
// favoured or held back (the page cache after the other's files).
inline void runAlternating(benchmark::State& state, std::string const& name, char const* counter, std::int64_t bytes,
                           Steps const& steps) {
  double opSeconds = 0;
  double baseSeconds = 0;
  double opCpu = 0;
  double baseCpu = 0;
  double firstRatio = -1;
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
    opSeconds += s;
    baseSeconds += b;
    if (firstRatio < 0) firstRatio = ratioOf(s, b);
    state.SetIterationTime(s);
    baselineFirst = !baselineFirst;
  }
  reportRatio(state, counter, name, ratioOf(opSeconds, baseSeconds));
  reportCpuRatio(state, counter, opCpu, baseCpu);
  reportFirstRatio(state, counter, firstRatio);
  if (bytes > 0) state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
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
// argument they do not know.
inline bool runBenchmarks(int& argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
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
