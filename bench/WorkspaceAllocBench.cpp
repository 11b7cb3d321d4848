// The workspace memory manager on small blocks (1 to 16 words): batches of
// 1024 allocations released in an interleaved order, UT_allocate/UT_free
// against glibc malloc/free of the same byte counts (4n + 12) in the same
// run. The time reported is that of the measured path; the counter
// "vs_malloc" is the workspace time divided by the malloc time, measured in
// alternation within each iteration, over the iterations after the first
// (whose ratio is the first round's, after an untimed batch of each). After
// the first iteration and after the last, a batch of each is checked: every
// block there, of its bytes, none overlapping another.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "baselib/base/UtMemory.h"
#include "bench/BenchSupport.h"

namespace {

using namespace benchsupport;

constexpr int kBatch = 1024;

// Word counts of the blocks of one batch, and the order they are released in.
std::vector<int32_t> const& sizes() {
  static std::vector<int32_t> s = [] {
    std::vector<int32_t> v(kBatch);
    uint32_t x = 12345;
    for (int32_t& n : v) {
      x = x * 1103515245u + 12345u;
      n = 1 + static_cast<int32_t>((x >> 16) % 16);
    }
    return v;
  }();
  return s;
}

std::vector<int> const& releaseOrder() {
  static std::vector<int> order = [] {
    std::vector<int> v;
    for (int i = 0; i < kBatch; i += 2) v.push_back(i);
    for (int i = kBatch - 1; i > 0; i -= 2) v.push_back(i);
    return v;
  }();
  return order;
}

void workspaceBatch(std::vector<void*>& blocks) {
  for (int i = 0; i < kBatch; ++i) blocks[i] = UT_allocate(sizes()[i], 0, -1);
  benchmark::DoNotOptimize(blocks.data());
  for (int i : releaseOrder()) UT_free(blocks[i]);
}

void mallocBatch(std::vector<void*>& blocks) {
  for (int i = 0; i < kBatch; ++i) blocks[i] = std::malloc(4 * static_cast<size_t>(sizes()[i]) + 12);
  benchmark::DoNotOptimize(blocks.data());
  for (int i : releaseOrder()) std::free(blocks[i]);
}

// "" when a batch of blocks from allocate can each hold its bytes (the
// words asked for; for malloc 4n + 12 bytes) apart from every other block
// of the batch: each is filled with a byte of its own and read back after
// all are filled; else what is wrong.
std::string differenceOfBatch(char const* what, std::function<void*(int32_t)> const& allocate,
                              std::function<void(void*)> const& release, bool withHeader) {
  std::vector<void*> blocks(kBatch);
  std::string difference;
  auto bytesOf = [&](int i) { return 4 * static_cast<size_t>(sizes()[i]) + (withHeader ? 12 : 0); };
  for (int i = 0; i < kBatch; ++i) {
    blocks[i] = allocate(sizes()[i]);
    if (blocks[i] == nullptr) difference = std::string(what) + ": block " + std::to_string(i) + " was not given";
    else std::memset(blocks[i], i & 0xff, bytesOf(i));
  }
  for (int i = 0; i < kBatch && difference.empty(); ++i) {
    unsigned char const* p = static_cast<unsigned char const*>(blocks[i]);
    for (size_t k = 0; k < bytesOf(i); ++k)
      if (p[k] != (i & 0xff)) {
        difference = std::string(what) + ": block " + std::to_string(i) + " overlaps another";
        break;
      }
  }
  for (int i : releaseOrder())
    if (blocks[i] != nullptr) release(blocks[i]);
  return difference;
}

std::string differenceOfBatches() {
  std::string const d = differenceOfBatch(
      "the workspace", [](int32_t n) { return UT_allocate(n, 0, -1); }, [](void* b) { UT_free(b); }, false);
  return d.empty() ? differenceOfBatch(
                         "malloc", [](int32_t n) { return std::malloc(4 * static_cast<size_t>(n) + 12); },
                         [](void* b) { std::free(b); }, true)
                   : d;
}

// Runs the measured batch and the other one in each iteration; the reported
// time is the measured batch's, the counter the workspace/malloc ratio.
void run(benchmark::State& state, bool measureWorkspace) {
  std::vector<void*> blocks(kBatch);
  workspaceBatch(blocks);  // start-up of the manager and first touch of its pages
  mallocBatch(blocks);
  double workspaceSeconds = 0;
  double mallocSeconds = 0;
  double workspaceCpu = 0;
  double mallocCpu = 0;
  double firstRatio = -1;
  std::string const name = measureWorkspace ? "workspace" : "malloc";
  for (auto _ : state) {
    double const c0 = threadSeconds();
    auto const t0 = Clock::now();
    workspaceBatch(blocks);
    auto const t1 = Clock::now();
    double const c1 = threadSeconds();
    mallocBatch(blocks);
    auto const t2 = Clock::now();
    double const c2 = threadSeconds();
    double const w = secondsBetween(t0, t1);
    double const m = secondsBetween(t1, t2);
    state.SetIterationTime(measureWorkspace ? w : m);
    if (firstRatio < 0) {
      firstRatio = ratioOf(w, m);
      if (!agree(state, name, differenceOfBatches())) return;
      continue;
    }
    workspaceSeconds += w;
    mallocSeconds += m;
    workspaceCpu += c1 - c0;
    mallocCpu += c2 - c1;
  }
  if (!agree(state, name, differenceOfBatches())) return;
  state.counters["vs_malloc"] = ratioOf(workspaceSeconds, mallocSeconds);
  reportFirstRatio(state, "vs_malloc", firstRatio);
  reportCpuRatio(state, "vs_malloc", workspaceCpu, mallocCpu);
  state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}

void BM_WorkspaceAllocFree(benchmark::State& state) { run(state, true); }
void BM_MallocFree(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(BM_WorkspaceAllocFree)->UseManualTime();
BENCHMARK(BM_MallocFree)->UseManualTime();

int main(int argc, char** argv) { return benchsupport::runBenchmarks(argc, argv) ? 0 : 1; }
