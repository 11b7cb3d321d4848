#include "baselib/base/WorkspaceArena.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

std::atomic<bool> theLockingEnabled{false};
// The thread that holds the mutex through the hook (0 for none): the hook
// answers as an error-checking mutex does, EDEADLK for a second lock by the
// holder and EPERM for an unlock by another thread, which leaves the mutex
// as it is.
std::atomic<pthread_t> theHookHolder{0};

constexpr uint32_t inUse = 1;
constexpr uint32_t previousInUse = 2;
constexpr uint32_t flagBits = WorkspaceArena::flagBits;
constexpr size_t headerBytes = WorkspaceArena::headerBytes;
constexpr size_t minimumChunk = 24;
constexpr size_t largestChunk = 0xFFFFFFF8u;
constexpr size_t commitStep = size_t(1) << 20;
constexpr size_t topKeep = size_t(1) << 20;       // top pages kept when trimming
constexpr size_t trimThreshold = size_t(32) << 20;  // free top above which pages are returned
constexpr size_t smallLimit = 1024;
constexpr int mmapThresholdParameter = -3;
constexpr int mmapMaxParameter = -4;
constexpr int largestMmapThreshold = 32 * 1024 * 1024;

size_t pageSize() {
  static size_t const size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

size_t roundUp(size_t value, size_t step) { return (value + step - 1) / step * step; }

// Chunk size for a payload of bytes; 0 when too large.
size_t chunkFor(size_t bytes) {
  if (bytes > largestChunk - headerBytes) return 0;
  size_t size = roundUp(bytes + headerBytes, 8);
  return size < minimumChunk ? minimumChunk : size;
}

// Exact classes of 8 bytes up to 1024, then four classes per power of two.
unsigned binIndex(size_t size) {
  if (size <= smallLimit) return static_cast<unsigned>(size >> 3);
  unsigned k = 63u - static_cast<unsigned>(__builtin_clzll(size));
  unsigned sub = static_cast<unsigned>(size >> (k - 2)) & 3u;
  return 129u + (k - 10u) * 4u + sub;
}

}  // namespace

// Brackets one public operation with the lock hook's lock and unlock, as
// malloc_action 1 and 2 do, except that it lets go only a hold it took: an
// operation called by the thread that holds the mutex through the hook runs
// inside that hold and leaves it as it was.
class WorkspaceArena::HookLock {
 public:
  HookLock() : myTook(theLockingEnabled.load() && Mutex::lockThroughHook() == 0) {}
  ~HookLock() {
    if (myTook) Mutex::unlockThroughHook();
  }
  HookLock(HookLock const&) = delete;
  HookLock& operator=(HookLock const&) = delete;

 private:
  bool const myTook;
};

int WorkspaceArena::Mutex::lockThroughHook() {
  if (pthread_equal(theHookHolder.load(std::memory_order_relaxed), pthread_self())) return EDEADLK;
  Mutex().lock();
  theHookHolder.store(pthread_self(), std::memory_order_relaxed);
  theHookHeld.store(true, std::memory_order_relaxed);
  return 0;
}

void WorkspaceArena::Mutex::unlockThroughHook() {
  theHookHeld.store(false, std::memory_order_relaxed);
  theHookHolder.store(0, std::memory_order_relaxed);
  theLocked.store(false, std::memory_order_release);
}

extern "C" int malloc_action(int action) {
  switch (action) {
    case 1:
      if (!theLockingEnabled.load()) return 0;
      return WorkspaceArena::Mutex::lockThroughHook();
    case 2:
      if (!theLockingEnabled.load()) return 0;
      if (!pthread_equal(theHookHolder.load(std::memory_order_relaxed), pthread_self())) return EPERM;
      WorkspaceArena::Mutex::unlockThroughHook();
      return 0;
    case 3:
      theLockingEnabled.store(true);
      return 0;
    case 4:
      theLockingEnabled.store(false);
      return 0;
    default:
      return 0;
  }
}

std::atomic<bool> WorkspaceArena::Mutex::theLocked{false};
std::atomic<bool> WorkspaceArena::Mutex::theHookHeld{false};

namespace {
// How deep this thread's workspace operations nest inside its own hold of
// the mutex through the hook.
thread_local int tNestedInHook = 0;
}  // namespace

void WorkspaceArena::Mutex::waitOrNest() {
  if (theHookHeld.load(std::memory_order_relaxed) &&
      pthread_equal(theHookHolder.load(std::memory_order_relaxed), pthread_self())) {
    ++tNestedInHook;
    return;
  }
  waitAndLock();
}

bool WorkspaceArena::Mutex::leaveNested() {
  if (tNestedInHook == 0) return false;
  --tNestedInHook;
  return true;
}

void WorkspaceArena::Mutex::waitAndLock() {
  constexpr int spins = 100;
  constexpr int yields = 200;
  constexpr long sleepNanoseconds = 50000;
  for (int round = 0;; ++round) {
    if (!theLocked.load(std::memory_order_relaxed) && !theLocked.exchange(true, std::memory_order_acquire)) return;
    if (round < spins) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    } else if (round < spins + yields) {
      sched_yield();
    } else {
      timespec pause = {0, sleepNanoseconds};
      nanosleep(&pause, nullptr);
    }
  }
}

std::atomic<WorkspaceArena*> WorkspaceArena::theInstance{nullptr};

WorkspaceArena& WorkspaceArena::firstInstance() {
  static WorkspaceArena* const arena = [] {
    // Address space may be limited: halve the reservation until it succeeds.
    WorkspaceArena* made = nullptr;
    for (size_t size = maximumReserve; size >= (size_t(64) << 20); size /= 2) {
      made = new WorkspaceArena(size);
      if (made->isReady()) break;
      delete made;
      made = nullptr;
    }
    return made ? made : new WorkspaceArena(0);
  }();
  theInstance.store(arena, std::memory_order_release);
  return *arena;
}

WorkspaceArena::WorkspaceArena(size_t reserveBytes) : myTop(heapOffset), myDirtyEnd(heapOffset) {
  std::memset(myBinHeads, 0, sizeof myBinHeads);
  std::memset(myBinMap, 0, sizeof myBinMap);
  myMapWords = 0;
  if (reserveBytes == 0) return;
  size_t size = roundUp(reserveBytes, pageSize());
  if (size < commitStep) size = commitStep;
  void* region = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) return;
  myBase = static_cast<char*>(region);
  myReserved = size;
  if (!commitTo(heapOffset)) {
    munmap(myBase, myReserved);
    myBase = nullptr;
    myReserved = 0;
  }
}

WorkspaceArena::~WorkspaceArena() {
  if (myBase) munmap(myBase, myReserved);
}

uint32_t* WorkspaceArena::header(size_t chunk) const { return reinterpret_cast<uint32_t*>(myBase + chunk); }

size_t WorkspaceArena::chunkSize(size_t chunk) const { return header(chunk)[0] & ~flagBits; }

void WorkspaceArena::setHeader(size_t chunk, size_t size, uint32_t flags) {
  header(chunk)[0] = static_cast<uint32_t>(size) | flags;
}

void WorkspaceArena::insertFree(size_t chunk, size_t size) {
  unsigned bin = binIndex(size);
  uint32_t* h = header(chunk);
  uint32_t self = static_cast<uint32_t>(chunk >> 3);
  h[2] = myBinHeads[bin];
  h[3] = 0;
  if (h[2] != 0) header(size_t(h[2]) << 3)[3] = self;
  myBinHeads[bin] = self;
  myBinMap[bin / 64] |= uint64_t(1) << (bin % 64);
  myMapWords |= 1u << (bin / 64);
}

void WorkspaceArena::unlinkFree(size_t chunk) {
  uint32_t* h = header(chunk);
  uint32_t next = h[2], previous = h[3];
  if (previous != 0) {
    header(size_t(previous) << 3)[2] = next;
  } else {
    unsigned bin = binIndex(chunkSize(chunk));
    myBinHeads[bin] = next;
    if (next == 0 && (myBinMap[bin / 64] &= ~(uint64_t(1) << (bin % 64))) == 0)
      myMapWords &= ~(1u << (bin / 64));
  }
  if (next != 0) header(size_t(next) << 3)[3] = previous;
}

// A free chunk of at least size bytes, unlinked; 0 when none.
size_t WorkspaceArena::takeFree(size_t size) {
  unsigned bin = binIndex(size);
  if (size > smallLimit) {
    // Sizes in a large class differ: first fit within it.
    for (uint32_t c = myBinHeads[bin]; c != 0; c = header(size_t(c) << 3)[2]) {
      if (chunkSize(size_t(c) << 3) >= size) {
        unlinkFree(size_t(c) << 3);
        return size_t(c) << 3;
      }
    }
  } else if (myBinHeads[bin] != 0) {
    size_t c = size_t(myBinHeads[bin]) << 3;
    unlinkFree(c);
    return c;
  }
  // Every chunk of a higher class is large enough: the first non-empty one
  // above, found through the map words, then the summary of the words.
  unsigned b = bin + 1;
  unsigned word = b / 64;
  uint64_t bits = myBinMap[word] & (~uint64_t(0) << (b % 64));
  if (bits == 0) {
    unsigned above = myMapWords & (~0u << (word + 1));
    if (above == 0) return 0;
    word = static_cast<unsigned>(__builtin_ctz(above));
    bits = myBinMap[word];
  }
  size_t c = size_t(myBinHeads[word * 64 + static_cast<unsigned>(__builtin_ctzll(bits))]) << 3;
  unlinkFree(c);
  return c;
}

bool WorkspaceArena::commitTo(size_t end) {
  if (end <= myCommitEnd) return true;
  if (end > myReserved) return false;
  size_t newEnd = roundUp(end, commitStep);
  if (newEnd > myReserved) newEnd = myReserved;
  if (mprotect(myBase + myCommitEnd, newEnd - myCommitEnd, PROT_READ | PROT_WRITE) != 0) return false;
  myCommitEnd = newEnd;
  return true;
}

size_t WorkspaceArena::carveTop(size_t size) {
  if (size > myReserved - myTop || !commitTo(myTop + size)) return 0;
  size_t chunk = myTop;
  setHeader(chunk, size, inUse | previousInUse);
  myTop += size;
  if (myTop > myDirtyEnd) myDirtyEnd = myTop;
  return chunk;
}

// Marks the chunk (of have bytes, just unlinked) in use with wanted bytes;
// a large enough rest goes back as a free chunk.
void WorkspaceArena::splitUsed(size_t chunk, size_t have, size_t wanted) {
  uint32_t previous = header(chunk)[0] & previousInUse;
  if (have - wanted >= minimumChunk) {
    setHeader(chunk, wanted, inUse | previous);
    size_t rest = chunk + wanted;
    setHeader(rest, have - wanted, inUse | previousInUse);
    releaseChunk(rest);
  } else {
    setHeader(chunk, have, inUse | previous);
    size_t next = chunk + have;
    if (next != myTop) header(next)[0] |= previousInUse;
  }
}

// Free neighbours are merged as long as the merged size fits a header;
// beyond that two free chunks stay side by side (the flag and the size of a
// free predecessor stay exact, so either can merge later). The top has no
// header and takes every free chunk before it.
void WorkspaceArena::releaseChunk(size_t chunk) {
  size_t size = chunkSize(chunk);
  size_t next = chunk + size;
  if (next == myTop) {
    while ((header(chunk)[0] & previousInUse) == 0) {
      chunk -= header(chunk)[1];
      unlinkFree(chunk);
    }
    myTop = chunk;
    trimTop();
    return;
  }
  if ((header(chunk)[0] & previousInUse) == 0 && size + header(chunk)[1] <= largestChunk) {
    size_t previousSize = header(chunk)[1];
    chunk -= previousSize;
    unlinkFree(chunk);
    size += previousSize;
  }
  if ((header(next)[0] & inUse) == 0 && size + chunkSize(next) <= largestChunk) {
    size_t nextSize = chunkSize(next);
    unlinkFree(next);
    size += nextSize;
  }
  setHeader(chunk, size, header(chunk)[0] & previousInUse);
  size_t after = chunk + size;
  header(after)[1] = static_cast<uint32_t>(size);
  header(after)[0] &= ~previousInUse;
  insertFree(chunk, size);
}

// Gives the pages of a large free top back to the system (they stay
// committed and read as zeros when used again).
void WorkspaceArena::trimTop() {
  if (myDirtyEnd <= myTop || myDirtyEnd - myTop <= trimThreshold) return;
  size_t from = roundUp(myTop + topKeep, pageSize());
  size_t to = roundUp(myDirtyEnd, pageSize());
  if (to > myCommitEnd) to = myCommitEnd;
  if (from < to) madvise(myBase + from, to - from, MADV_DONTNEED);
  myDirtyEnd = from;
}

void* WorkspaceArena::allocate(size_t bytes, bool clear) {
  HookLock lock;
  return allocate(bytes, clear, Held());
}

void* WorkspaceArena::allocate(size_t bytes, bool clear, Held) {
  size_t size = chunkFor(bytes);
  if (myBase == nullptr || size == 0) return nullptr;
  size_t chunk = takeFree(size);
  if (chunk != 0)
    splitUsed(chunk, chunkSize(chunk), size);
  else if ((chunk = carveTop(size)) == 0)
    return nullptr;
  void* payload = myBase + chunk + headerBytes;
  if (clear) std::memset(payload, 0, bytes);
  return payload;
}

void* WorkspaceArena::resizeInPlace(void* p, size_t bytes) {
  HookLock lock;
  return resizeInPlace(p, bytes, Held());
}

void* WorkspaceArena::resizeInPlace(void* p, size_t bytes, Held) {
  size_t wanted = chunkFor(bytes);
  if (p == nullptr || wanted == 0) return nullptr;
  size_t chunk = static_cast<size_t>(static_cast<char*>(p) - myBase) - headerBytes;
  size_t have = chunkSize(chunk);
  uint32_t previous = header(chunk)[0] & previousInUse;
  size_t next = chunk + have;
  if (wanted > have) {
    if (next == myTop) {
      if (wanted > myReserved - chunk || !commitTo(chunk + wanted)) return nullptr;
      setHeader(chunk, wanted, inUse | previous);
      myTop = chunk + wanted;
      if (myTop > myDirtyEnd) myDirtyEnd = myTop;
      return p;
    }
    if ((header(next)[0] & inUse) != 0 || have + chunkSize(next) < wanted) return nullptr;
    size_t nextSize = chunkSize(next);
    // What is not split off must fit the chunk's header.
    if (have + nextSize - wanted < minimumChunk && have + nextSize > largestChunk) return nullptr;
    unlinkFree(next);
    have += nextSize;
  }
  splitUsed(chunk, have, wanted);
  return p;
}

void* WorkspaceArena::resize(void* p, size_t bytes) {
  if (p == nullptr) return allocate(bytes, false);
  if (void* same = resizeInPlace(p, bytes)) return same;
  size_t kept = usableSize(p);
  void* moved = allocate(bytes, false);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, p, kept < bytes ? kept : bytes);
  release(p);
  return moved;
}

void WorkspaceArena::release(void* p) {
  if (p == nullptr) return;
  HookLock lock;
  release(p, Held());
}

void WorkspaceArena::release(void* p, Held) {
  if (p != nullptr) releaseChunk(static_cast<size_t>(static_cast<char*>(p) - myBase) - headerBytes);
}

int WorkspaceArena::setOption(int parameter, int value) {
  HookLock lock;
  if (parameter == mmapThresholdParameter && value >= 0 && value <= largestMmapThreshold) {
    myMmapThreshold = value;
    return 1;
  }
  if (parameter == mmapMaxParameter && value >= 0) {
    myMmapMax = value;
    return 1;
  }
  return 0;
}

int WorkspaceArena::option(int parameter) const {
  if (parameter == mmapThresholdParameter) return myMmapThreshold;
  if (parameter == mmapMaxParameter) return myMmapMax;
  return 0;
}
