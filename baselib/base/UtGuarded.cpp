#include "baselib/base/UtGuarded.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <unordered_map>

#include "baselib/base/ErFacility.h"
#include "baselib/base/UtMemory.h"

namespace {

constexpr uint64_t headGuard = 0xF0F0F0F0F0F0F0F0ull;
constexpr uint64_t tailGuard = 0xF1F1F1F1F1F1F1F1ull;
constexpr uint64_t releasedHead = 0x7070707070707070ull;
constexpr uint64_t releasedTail = 0x7171717171717171ull;
constexpr uint64_t overhead = 32;
// No block can be larger than the largest object the process can address.
constexpr uint64_t largestBlock = uint64_t(PTRDIFF_MAX);

uint64_t round8(uint64_t n) { return (n + 7) & ~uint64_t(7); }

// The blocks handed out and not yet released, with their user sizes.
struct LiveBlocks {
  std::mutex lock;
  std::unordered_map<void*, uint64_t> blocks;
};

LiveBlocks& live() {
  static LiveBlocks* theBlocks = new LiveBlocks;  // kept for the life of the process
  return *theBlocks;
}

void enter(void* user, uint64_t n) {
  LiveBlocks& l = live();
  std::lock_guard<std::mutex> guard(l.lock);
  l.blocks[user] = n;
}

// Takes the block out of the set and gives its size; false when it was not there.
bool leave(void* user, uint64_t& n) {
  LiveBlocks& l = live();
  std::lock_guard<std::mutex> guard(l.lock);
  auto found = l.blocks.find(user);
  if (found == l.blocks.end()) return false;
  n = found->second;
  l.blocks.erase(found);
  return true;
}

uint64_t load(char const* at) {
  uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void store(char* at, uint64_t value) { std::memcpy(at, &value, sizeof value); }

// Writes the ends of a block of n user bytes; the user pointer.
void* writeEnds(void* block, uint64_t n) {
  char* start = static_cast<char*>(block);
  char* tail = start + 16 + round8(n);
  store(start, n);
  store(start + 8, headGuard);
  store(tail, tailGuard);
  store(tail + 8, n);
  enter(start + 16, n);
  return start + 16;
}

unsigned long address(void const* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

// The checks of a release or a resize, in their order. A pointer that was
// never handed out (or was released already) is refused before its memory
// is read, and the tail is looked for where the block really ends, so that
// a damaged size word never leads outside the block. The block's size.
uint64_t check(char const* origin, char const* firstMessage, void* p) {
  uint64_t n = 0;
  if (!leave(p, n)) ErFacility::failCall(origin, 0, firstMessage, address(p));
  char* start = static_cast<char*>(p) - 16;
  char* tail = start + 16 + round8(n);
  uint64_t head = load(start + 8);
  uint64_t headSize = load(start);
  uint64_t tailSize = load(tail + 8);
  if (head != headGuard || load(tail) != tailGuard || headSize != tailSize) enter(p, n);  // still the caller's
  // A second release is refused by the first check (the set no longer holds
  // the block), so the report "Tried to free memory after it has already
  // been freed once." of a handler that returns is never reached.
  if (head != headGuard) ErFacility::failCall(origin, 0, firstMessage, address(p));
  if (load(tail) != tailGuard)
    ErFacility::failCall(origin, 0, "Memory at 0x%lx[-2] or [%lld nbytes] has been overwritten.", address(p),
                         static_cast<long long>(headSize));
  if (headSize != tailSize)
    ErFacility::failCall(origin, 0, "Memory at 0x%lx[-2] has been overwritten. x[-2]=%lld x[end]=%lld.",
                         address(p), static_cast<long long>(headSize), static_cast<long long>(tailSize));
  return n;
}

void markReleased(void* p, uint64_t n) {
  char* start = static_cast<char*>(p) - 16;
  store(start + 8, releasedHead);
  store(start + 16 + round8(n), releasedTail);
}

void* allocate(uint64_t n, bool clear) {
  if (n > largestBlock - overhead - 7) return nullptr;
  uint64_t bytes = round8(n) + overhead;
  void* block = clear ? std::calloc(1, bytes) : std::malloc(bytes);
  return block == nullptr ? nullptr : writeEnds(block, n);
}

}  // namespace

namespace UT {

void* malloc(uint32_t n) {
  void* p = allocate(n, false);
  if (p == nullptr) ErFacility::failCall("UT::malloc", 0, "Unable to allocate %ud bytes of memory.", n);
  return p;
}

void* bigMalloc(uint32_t n) { return UT::malloc(n); }

void* calloc(uint32_t n, uint32_t m) {
  void* p = allocate(uint64_t(n) * m, true);
  if (p == nullptr) ErFacility::failCall("UT::calloc", 0, "Unable to allocate %udx%ud bytes of memory.", n, m);
  return p;
}

void* tryAlloc(uint32_t n) { return allocate(n, false); }

void free(void* p) {
  uint64_t n = check("UT::free", "Either tried to free invalid memory or memory at 0x%lx[-1] has been overwritten.", p);
  markReleased(p, n);
  std::free(static_cast<char*>(p) - 16);
}

void* realloc(void* p, uint32_t n) {
  if (p == nullptr) {
    void* fresh = allocate(n, false);
    if (fresh == nullptr) ErFacility::failCall("UT::realloc", 0, "Unable to allocate %ud bytes of memory.", n);
    return fresh;
  }
  uint64_t oldSize = check("UT::realloc",
                           "Either tried to realloc memory invalid memory or memory 0x%lx[-1] has been overwritten.", p);
  char* start = static_cast<char*>(p) - 16;
  markReleased(p, oldSize);
  void* block = std::realloc(start, round8(n) + overhead);
  if (block == nullptr) {
    // The old block is left as it was, still the caller's.
    writeEnds(start, oldSize);
    ErFacility::failCall("UT::realloc", 0, "Unable to allocate %ud bytes of memory.", n);
  }
  return writeEnds(block, n);
}

void* bigRealloc(void* p, uint32_t n) { return UT::realloc(p, n); }

void verify() { UT_verify(); }

void fortranFlush(int unit) {
  if (unit == 6) {
    std::cout.flush();
    std::fflush(stdout);
  } else if (unit == 0) {
    std::cerr.flush();
    std::fflush(stderr);
  }
}

void flushPrintOutputs() {
  fortranFlush(6);
  std::cout.flush();
  std::fflush(stdout);
  std::cerr.flush();
  std::fflush(stderr);
}

}  // namespace UT
