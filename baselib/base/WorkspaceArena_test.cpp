#include "baselib/base/WorkspaceArena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr size_t oneMiB = size_t(1) << 20;

bool filledWith(void const* p, size_t bytes, unsigned char value) {
  unsigned char const* c = static_cast<unsigned char const*>(p);
  for (size_t i = 0; i < bytes; ++i)
    if (c[i] != value) return false;
  return true;
}

TEST(WorkspaceArena, ProcessRegionHoldsTheCommonAreasBeforeItsHeap) {
  WorkspaceArena& arena = WorkspaceArena::instance();
  ASSERT_TRUE(arena.isReady());
  EXPECT_EQ(&arena, &WorkspaceArena::instance());
  EXPECT_GE(arena.reservedBytes(), size_t(64) << 20);
  EXPECT_LE(arena.reservedBytes(), WorkspaceArena::maximumReserve);
  EXPECT_TRUE(filledWith(arena.base(), WorkspaceArena::heapOffset, 0));
  void* p = arena.allocate(40, true);
  ASSERT_NE(p, nullptr);
  EXPECT_GE(static_cast<char*>(p), arena.base() + WorkspaceArena::heapOffset);
  EXPECT_TRUE(arena.owns(p));
  EXPECT_FALSE(arena.owns(arena.base()));
  EXPECT_FALSE(arena.owns(arena.base() + arena.committedBytes()));
  int local = 0;
  EXPECT_FALSE(arena.owns(&local));
  arena.release(p);
}

TEST(WorkspaceArena, BlocksAreAlignedDisjointAndClearedOnRequest) {
  WorkspaceArena arena(16 * oneMiB);
  ASSERT_TRUE(arena.isReady());
  std::vector<std::pair<unsigned char*, size_t>> blocks;
  for (size_t bytes : {1, 7, 8, 16, 17, 100, 1000, 1024, 1025, 5000, 70000}) {
    auto* p = static_cast<unsigned char*>(arena.allocate(bytes, true));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    EXPECT_GE(arena.usableSize(p), bytes);
    EXPECT_TRUE(filledWith(p, bytes, 0));
    std::memset(p, static_cast<int>(blocks.size() + 1), bytes);
    blocks.emplace_back(p, bytes);
  }
  for (size_t i = 0; i < blocks.size(); ++i)
    EXPECT_TRUE(filledWith(blocks[i].first, blocks[i].second, static_cast<unsigned char>(i + 1))) << i;
}

TEST(WorkspaceArena, ReleasedPayloadIsLeftAsItWasUntilReused) {
  WorkspaceArena arena(4 * oneMiB);
  void* keep1 = arena.allocate(64, false);
  void* freed = arena.allocate(64, false);
  void* keep2 = arena.allocate(64, false);
  void* neighbour = arena.allocate(64, false);
  std::memset(freed, 0x5A, 64);
  std::memset(neighbour, 0x6B, 64);
  arena.release(freed);
  arena.release(neighbour);  // merges with nothing: keep2 lies between
  EXPECT_TRUE(filledWith(freed, 64, 0x5A));
  EXPECT_TRUE(filledWith(neighbour, 64, 0x6B));
  arena.release(keep1);  // merges with the freed chunk behind it
  EXPECT_TRUE(filledWith(freed, 64, 0x5A));
  arena.release(keep2);
}

TEST(WorkspaceArena, ExhaustionFailsAndReleasedNeighboursMergeAgain) {
  WorkspaceArena arena(2 * oneMiB);
  std::vector<void*> blocks;
  for (;;) {
    void* p = arena.allocate(1000, false);
    if (p == nullptr) break;
    blocks.push_back(p);
  }
  ASSERT_GT(blocks.size(), 1000u);
  EXPECT_EQ(arena.allocate(100000, false), nullptr);
  // Release every other block, then the rest: all merge into one free run.
  for (size_t i = 0; i < blocks.size(); i += 2) arena.release(blocks[i]);
  EXPECT_EQ(arena.allocate(100000, false), nullptr);
  for (size_t i = 1; i < blocks.size(); i += 2) arena.release(blocks[i]);
  void* big = arena.allocate(blocks.size() * 1000, false);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big, blocks.front());
  arena.release(big);
}

// A request no free chunk of its own size class can serve takes one of the
// nearest larger class, wherever its class lies among the size classes; with
// none larger free it comes from the top.
TEST(WorkspaceArena, RequestTakesAFreeChunkOfTheNearestLargerClass) {
  struct Case {
    size_t freeBytes, wantedBytes;
  };
  for (Case c : {Case{200, 40}, Case{1000, 40}, Case{1000, 900}, Case{5000, 40}, Case{5000, 2000},
                 Case{size_t(70) << 20, 40}, Case{size_t(70) << 20, 100000}}) {
    WorkspaceArena arena(256 * oneMiB);
    void* smaller = arena.allocate(16, false);
    void* separator1 = arena.allocate(16, false);
    void* free = arena.allocate(c.freeBytes, false);
    void* separator2 = arena.allocate(16, false);
    ASSERT_NE(free, nullptr);
    arena.release(smaller);
    arena.release(free);
    void* taken = arena.allocate(c.wantedBytes, false);
    EXPECT_EQ(taken, free) << c.freeBytes << " " << c.wantedBytes;
    // The rest of the split chunk, then nothing larger than it: the top.
    void* beyond = arena.allocate(c.freeBytes, false);
    EXPECT_GT(beyond, separator2) << c.freeBytes << " " << c.wantedBytes;
    arena.release(taken);
    arena.release(beyond);
    arena.release(separator1);
    arena.release(separator2);
  }
}

TEST(WorkspaceArena, ResizeInPlaceUsesFreeNeighboursAndTheTop) {
  WorkspaceArena arena(4 * oneMiB);
  void* a = arena.allocate(100, false);
  void* b = arena.allocate(100, false);
  void* c = arena.allocate(100, false);
  EXPECT_EQ(arena.resizeInPlace(a, 200), nullptr);  // b is in use
  arena.release(b);
  EXPECT_EQ(arena.resizeInPlace(a, 200), a);  // takes b's room
  EXPECT_EQ(arena.resizeInPlace(a, 40), a);   // shrinks where it lies
  EXPECT_EQ(arena.resizeInPlace(c, 500000), c);  // the last block grows into the top
  void* d = arena.allocate(150, false);
  EXPECT_GT(d, a);
  EXPECT_LT(d, c);  // the room a gave back is used again
}

TEST(WorkspaceArena, ResizeMovesAndKeepsTheContents) {
  WorkspaceArena arena(4 * oneMiB);
  auto* a = static_cast<unsigned char*>(arena.allocate(300, false));
  void* blocker = arena.allocate(10, false);
  for (int i = 0; i < 300; ++i) a[i] = static_cast<unsigned char>(i);
  auto* moved = static_cast<unsigned char*>(arena.resize(a, 5000));
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, a);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(moved[i], static_cast<unsigned char>(i));
  auto* shrunk = static_cast<unsigned char*>(arena.resize(moved, 10));
  EXPECT_EQ(shrunk, moved);
  EXPECT_EQ(shrunk[9], 9);
  arena.release(blocker);
  arena.release(shrunk);
}

// Random allocations, releases and resizes checked against a record of what
// each live block must hold.
TEST(WorkspaceArena, RandomUseKeepsEveryBlockIntact) {
  WorkspaceArena arena(64 * oneMiB);
  std::mt19937 random(12345);
  struct Live {
    size_t bytes;
    unsigned char fill;
  };
  std::map<unsigned char*, Live> live;
  unsigned char nextFill = 1;
  for (int step = 0; step < 20000; ++step) {
    int action = static_cast<int>(random() % 3);
    size_t bytes = (random() % 4 == 0) ? 1 + random() % 20000 : 1 + random() % 300;
    if (action == 0 || live.empty()) {
      auto* p = static_cast<unsigned char*>(arena.allocate(bytes, false));
      ASSERT_NE(p, nullptr);
      std::memset(p, nextFill, bytes);
      live[p] = {bytes, nextFill++};
    } else {
      auto it = live.begin();
      std::advance(it, random() % live.size());
      ASSERT_TRUE(filledWith(it->first, it->second.bytes, it->second.fill)) << "step " << step;
      if (action == 1) {
        arena.release(it->first);
        live.erase(it);
      } else {
        Live was = it->second;
        auto* p = static_cast<unsigned char*>(arena.resize(it->first, bytes));
        ASSERT_NE(p, nullptr);
        live.erase(it);
        size_t kept = was.bytes < bytes ? was.bytes : bytes;
        ASSERT_TRUE(filledWith(p, kept, was.fill));
        std::memset(p, nextFill, bytes);
        live[p] = {bytes, nextFill++};
      }
    }
    if (nextFill == 0) nextFill = 1;
  }
  // No two live blocks overlap.
  unsigned char* end = nullptr;
  for (auto const& [p, block] : live) {
    EXPECT_TRUE(end == nullptr || p >= end);
    end = p + block.bytes;
    EXPECT_TRUE(filledWith(p, block.bytes, block.fill));
  }
  for (auto const& entry : live) arena.release(entry.first);
  void* whole = arena.allocate(60 * oneMiB, false);
  EXPECT_NE(whole, nullptr);  // everything merged back
}

bool overlap(void* a, size_t aBytes, void* b, size_t bBytes) {
  char* x = static_cast<char*>(a);
  char* y = static_cast<char*>(b);
  return x < y + bBytes && y < x + aBytes;
}

// Chunks whose merged size would not fit a header stay apart. Only headers
// are written, so the 8 GiB region costs a few pages.
TEST(WorkspaceArena, FreeNeighboursMergeOnlyAsFarAsAHeaderHolds) {
  WorkspaceArena arena(size_t(8) << 30);
  if (!arena.isReady()) GTEST_SKIP() << "no 8 GiB of address space";
  size_t const bytes = 4 * ((size_t(1) << 29) - 1) + 12;  // a block of 2^29 - 1 words
  void* a = arena.allocate(bytes, false);
  void* b = arena.allocate(bytes, false);
  void* c = arena.allocate(64, false);
  ASSERT_TRUE(a && b && c);
  arena.release(a);
  arena.release(b);  // 4 GiB and more together
  std::vector<void*> blocks = {c};
  for (int i = 0; i < 3; ++i) {
    void* p = arena.allocate(bytes, false);
    ASSERT_NE(p, nullptr) << i;
    EXPECT_GE(arena.usableSize(p), bytes);
    for (void* q : blocks) EXPECT_FALSE(overlap(p, arena.usableSize(p), q, arena.usableSize(q))) << i;
    blocks.push_back(p);
  }
  for (void* p : blocks) arena.release(p);
  // Everything went back to the top.
  void* whole = arena.allocate(bytes, false);
  EXPECT_EQ(whole, a);
  arena.release(whole);
}

TEST(WorkspaceArena, ResizeInPlaceNeverMakesAChunkAHeaderCannotHold) {
  WorkspaceArena arena(size_t(8) << 30);
  if (!arena.isReady()) GTEST_SKIP() << "no 8 GiB of address space";
  size_t const largest = 0xFFFFFFF8u - 16;  // the largest payload
  void* a = arena.allocate(size_t(1) << 31, false);
  void* next = arena.allocate((size_t(1) << 31) - 32, false);
  void* guard = arena.allocate(64, false);
  ASSERT_TRUE(a && next && guard);
  size_t had = arena.usableSize(a);
  arena.release(next);
  // Both together are 4 GiB: too much for one header, too little to split.
  EXPECT_EQ(arena.resizeInPlace(a, largest), nullptr);
  EXPECT_EQ(arena.usableSize(a), had);
  EXPECT_EQ(arena.allocate((size_t(1) << 31) - 32, false), next);
  // With room to split the rest off, the chunk grows.
  arena.release(next);
  EXPECT_EQ(arena.resizeInPlace(a, had + 1024), a);
  EXPECT_GE(arena.usableSize(a), had + 1024);
  void* rest = arena.allocate(1 << 20, false);
  EXPECT_FALSE(overlap(rest, arena.usableSize(rest), a, arena.usableSize(a)));
  EXPECT_FALSE(overlap(rest, arena.usableSize(rest), guard, arena.usableSize(guard)));
}

TEST(WorkspaceArena, LargeReleasedTopGoesBackToTheSystem) {
  WorkspaceArena arena(128 * oneMiB);
  void* small = arena.allocate(100, false);
  auto* big = static_cast<unsigned char*>(arena.allocate(48 * oneMiB, false));
  ASSERT_NE(big, nullptr);
  std::memset(big, 0xAA, 48 * oneMiB);
  arena.release(big);
  auto* again = static_cast<unsigned char*>(arena.allocate(48 * oneMiB, false));
  ASSERT_EQ(again, big);
  // Pages past the first MiB of the free top were dropped and read as zeros.
  EXPECT_TRUE(filledWith(again + 2 * oneMiB, 46 * oneMiB, 0));
  arena.release(again);
  arena.release(small);
}

TEST(WorkspaceArena, MappingOptionsAreKeptOrRefused) {
  WorkspaceArena arena(oneMiB);
  EXPECT_EQ(arena.setOption(-4, 0), 1);
  EXPECT_EQ(arena.option(-4), 0);
  EXPECT_EQ(arena.setOption(-3, 262144), 1);
  EXPECT_EQ(arena.option(-3), 262144);
  EXPECT_EQ(arena.setOption(-3, -1), 0);
  EXPECT_EQ(arena.setOption(-3, 64 * 1024 * 1024), 0);
  EXPECT_EQ(arena.option(-3), 262144);
  EXPECT_EQ(arena.setOption(-4, -2), 0);
  EXPECT_EQ(arena.setOption(1, 5), 0);
}

TEST(WorkspaceArena, LockHookLocksOnlyWhileEnabled) {
  EXPECT_EQ(malloc_action(1), 0);  // disabled at load: nothing happens
  EXPECT_EQ(malloc_action(2), 0);
  EXPECT_EQ(malloc_action(3), 0);
  EXPECT_EQ(malloc_action(1), 0);
  EXPECT_NE(malloc_action(1), 0);  // the same thread cannot take it twice
  EXPECT_EQ(malloc_action(2), 0);
  EXPECT_NE(malloc_action(2), 0);  // not held any more
  EXPECT_EQ(malloc_action(4), 0);
  EXPECT_EQ(malloc_action(7), 0);
  WorkspaceArena arena(oneMiB);
  EXPECT_EQ(malloc_action(3), 0);
  void* p = arena.allocate(10, false);  // operations take and give back the lock
  arena.release(p);
  EXPECT_EQ(malloc_action(1), 0);
  EXPECT_EQ(malloc_action(2), 0);
}

}  // namespace
