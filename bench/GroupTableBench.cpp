// The group table of an attribute (10^7 instances over 10^5 groups) against a
// group-by built with std::sort, and the heap sort with companions of 10^7
// keys against std::sort of the same keys with their companions. The time
// reported is the project's path; the counter "vs_std_sort" is its time
// divided by the baseline's, measured in alternation in the same run. Both
// must give the same groups and sizes, the same keys in order with every
// companion its key's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "indexing/GroupSizeTemplate.h"
#include "indexing/hUtlHeapSort.h"

namespace {

constexpr int nInstances = 10000000;
constexpr int nGroups = 100000;

// Times op and then baseline per iteration, with untimed preparations
// before each; compare tells whether their outputs agree.
void runAgainst(benchmark::State& state, std::string const& name, std::function<void()> const& prepare,
                std::function<void()> const& op, std::function<void()> const& prepareBaseline,
                std::function<void()> const& baseline, std::function<std::string()> const& compare) {
  benchsupport::runAgainst(state, name, "vs_std_sort", 0, {op, baseline, prepare, prepareBaseline, compare});
}

std::vector<int> const& groupValues() {
  static std::vector<int> values = [] {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, nGroups - 1);
    std::vector<int> v(nInstances);
    for (int& x : v) x = pick(random) * 37 - 1000000;
    return v;
  }();
  return values;
}

// The group table as the indexing table builds it, value by value in
// instance order, then finished and walked in ascending order with the size
// of each group; the baseline sorts (value, instance) pairs, cuts the runs
// into groups and walks them likewise.
void groupTable(benchmark::State& state) {
  std::vector<int> const& values = groupValues();
  std::vector<std::pair<int, unsigned int>> pairs;
  std::vector<int> groups;
  std::vector<unsigned int> starts;
  // The groups and sizes each side walked.
  std::vector<int> tableGroups, baseGroups;
  std::vector<std::size_t> tableSizes, baseSizes;
  runAgainst(
      state, "group table of 1e7 instances, 1e5 groups",
      [&] {
        tableGroups.clear();
        tableSizes.clear();
      },
      [&] {
        GroupSizeTemplate<int> table;
        table.reserve(values.size());
        for (int v : values) table.add(v);
        table.finish();
        for (auto const& group : table) {
          tableGroups.push_back(group.first);
          tableSizes.push_back(group.second.size());
        }
      },
      [&] {
        pairs.clear();
        groups.clear();
        starts.clear();
      },
      [&] {
        pairs.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) pairs[i] = {values[i], unsigned(i + 1)};
        std::sort(pairs.begin(), pairs.end());
        for (std::size_t i = 0; i < pairs.size(); ++i) {
          if (i == 0 || pairs[i].first != pairs[i - 1].first) {
            groups.push_back(pairs[i].first);
            starts.push_back(unsigned(i));
          }
        }
        starts.push_back(unsigned(pairs.size()));
        baseGroups.clear();
        baseSizes.clear();
        for (std::size_t g = 0; g < groups.size(); ++g) {
          baseGroups.push_back(groups[g]);
          baseSizes.push_back(starts[g + 1] - starts[g]);
        }
      },
      [&] {
        std::string const d = benchsupport::firstDifference("the groups", tableGroups, baseGroups);
        return d.empty() ? benchsupport::firstDifference("the sizes of the groups", tableSizes, baseSizes) : d;
      });
}

// "" when the values are the keys in ascending order and each companion
// names, once, the key's place (from 1) among the keys; else what differs.
template <class T>
std::string differenceOfSort(std::vector<T> const& keys, T const* values, unsigned int const* companions,
                             std::vector<T> const& sortedKeys) {
  std::string const d = benchsupport::firstDifference("the sorted keys", values, sortedKeys.data(), keys.size());
  if (!d.empty()) return d;
  std::vector<bool> named(keys.size() + 1, false);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    unsigned int const c = companions[i];
    if (c == 0 || c > keys.size() || named[c] || keys[c - 1] != values[i])
      return "companion " + std::to_string(c) + " at " + std::to_string(i) + " does not name its key once";
    named[c] = true;
  }
  return std::string();
}

template <class T>
void heapSortKeys(benchmark::State& state, std::string const& name) {
  std::mt19937 random(11);
  std::vector<T> keys(nInstances);
  for (T& k : keys) k = T(std::uniform_int_distribution<int>(-1000000000, 1000000000)(random));
  std::vector<T> values;
  std::vector<unsigned int> companions;
  struct Pair {
    T key;
    unsigned int companion;
  };
  std::vector<Pair> pairs;
  runAgainst(
      state, name,
      [&] {
        values = keys;
        companions.resize(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) companions[i] = unsigned(i + 1);
      },
      [&] { hUtl::heapSort(int(values.size()), values.data(), companions.data()); },
      [&] {
        pairs.resize(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) pairs[i] = {keys[i], unsigned(i + 1)};
      },
      [&] { std::sort(pairs.begin(), pairs.end(), [](Pair const& a, Pair const& b) { return a.key < b.key; }); },
      [&] {
        // Both sorts: the same keys in order, every companion its key's
        // (ties may come out in either order).
        std::vector<T> sorted(keys.size());
        std::vector<unsigned int> pairCompanions(keys.size());
        for (std::size_t i = 0; i < pairs.size(); ++i) {
          sorted[i] = pairs[i].key;
          pairCompanions[i] = pairs[i].companion;
        }
        std::string const d = differenceOfSort(keys, values.data(), companions.data(), sorted);
        return d.empty() ? differenceOfSort(keys, sorted.data(), pairCompanions.data(), sorted) : d;
      });
}

void registerAll() {
  benchmark::RegisterBenchmark("group table of 1e7 instances, 1e5 groups", &groupTable)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(4);
  // Fixed counts: one iteration takes longer than a run is given, and the
  // first is the first round, apart from the steady state.
  benchmark::RegisterBenchmark("heapSort of 1e7 int keys", &heapSortKeys<int>, std::string("heapSort of 1e7 int keys"))
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RegisterBenchmark("heapSort of 1e7 double keys", &heapSortKeys<double>,
                               std::string("heapSort of 1e7 double keys"))
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to the std::sort baseline", 45);
  return 0;
}
