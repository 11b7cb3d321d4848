#ifndef BASELIB_BASE_WORKSPACEARENA_H
#define BASELIB_BASE_WORKSPACEARENA_H

#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" {
// The allocator lock hook: 1 locks and 2 unlocks the allocator's mutex (both
// only while locking is enabled; the answer is an error-checking mutex's: 0,
// EDEADLK for a second lock by its holder, EPERM for an unlock by a thread
// that does not hold it through the hook), 3 enables locking, 4 disables it
// (disabled at load). Other actions do nothing. Every public operation of the
// workspace allocator locks as 1 does on entry and unlocks as 2 does on exit,
// except those the workspace manager calls holding the mutex itself; called
// by the thread that holds the mutex through the hook, it runs inside that
// hold and leaves it held.
int malloc_action(int action);
}

// The one contiguous region from which the base library's workspace memory
// comes.
//
// The base library names its memory by 32-bit word indexes counted from its
// common areas: word k of the 32-bit workspace lies 4 * (k - 1) bytes after
// the 32-bit common area, word q of the 64-bit workspace 8 * (q - 1) bytes
// after the 64-bit common area, and a block anywhere is reached through the
// index of its first word. In a 64-bit process inside a Java virtual machine
// the heap, the library's static data and the per-thread arenas of the C
// library lie far apart, so such indexes would not fit 32 bits. The workspace
// therefore has its own region: address space is reserved once (PROT_NONE,
// no swap reserved) and committed on demand (mprotect) as the heap inside it
// grows. The region's first bytes hold both common areas, and every workspace
// block is handed out from the region by this allocator, so every index is a
// positive word offset of at most 2^31. The process's malloc is left alone.
//
// The allocator: chunks with a 16-byte header (size and in-use flags, the
// size of a free predecessor, free-list links), exact-size free lists for
// small chunks and size-class lists above, neighbours merged on release (as
// far as a header's 32-bit size allows), the rest of the region as the top
// chunk. A chunk's payload is never written by the allocator while it is
// free, so the words a block leaves behind stay readable until the memory is
// handed out again. Every public operation is bracketed by the allocator lock
// hook (malloc_action 1 and 2), except those taking Held: their caller holds
// the allocator's mutex itself (through Mutex), so that the workspace manager
// takes one lock an operation for its own state and the allocator's.
//
// Pointers are never kept in 32-bit words: headers link chunks by their
// offsets from the region's start in 8-byte units.
class WorkspaceArena {
 public:
  // Byte offsets of the two common areas and of the heap in the region.
  static constexpr size_t commonArea32Offset = 64;
  static constexpr size_t commonArea64Offset = 256;
  static constexpr size_t heapOffset = 512;
  // Bytes of a chunk's header before its payload, and the flag bits of the
  // header's size word.
  static constexpr size_t headerBytes = 16;
  static constexpr uint32_t flagBits = 7;
  // Largest region reserved: 2^31 words of 4 bytes from the 32-bit common area.
  static constexpr size_t maximumReserve = size_t(1) << 33;

  // The process's region, reserved on first use (a smaller one when the
  // address space is tight) and kept for the life of the process.
  static WorkspaceArena& instance() {
    WorkspaceArena* made = theInstance.load(std::memory_order_acquire);
    return made != nullptr ? *made : firstInstance();
  }

  // A region of reserveBytes of address space (rounded to pages).
  explicit WorkspaceArena(size_t reserveBytes);
  ~WorkspaceArena();
  WorkspaceArena(WorkspaceArena const&) = delete;
  WorkspaceArena& operator=(WorkspaceArena const&) = delete;

 private:
  // Brackets a public operation with the lock hook's lock and unlock (see
  // the .cpp file).
  class HookLock;

 public:
  // The allocator's mutex as a lockable object. It locks whether or not the
  // hook's locking is enabled; the hook and this share the one mutex.
  // Holding it costs one atomic exchange and a release store: a waiter spins
  // briefly, then yields, then polls at short sleeps (the mutex is held for
  // the span of one allocator operation, or of a debugging walk), so that
  // letting it go needs no check for sleepers.
  // A thread that holds it through the hook may still call the workspace
  // routines and the allocator's operations: their lock and unlock then nest
  // inside the hook's hold, which lasts until the hook lets it go (an
  // operation lets go only a hold it took).
  class Mutex {
   public:
    void lock() {
      if (theLocked.exchange(true, std::memory_order_acquire)) waitOrNest();
    }
    void unlock() {
      if (theHookHeld.load(std::memory_order_relaxed) && leaveNested()) return;
      theLocked.store(false, std::memory_order_release);
    }

   private:
    friend int ::malloc_action(int);
    friend class HookLock;
    // The hook's lock and unlock, locking enabled: lockThroughHook answers
    // EDEADLK, taking nothing, when this thread holds the mutex through the
    // hook already, else waits for it and answers 0; unlockThroughHook lets
    // the hook's hold go (its caller holds it).
    static int lockThroughHook();
    static void unlockThroughHook();
    static void waitOrNest();
    static void waitAndLock();
    static bool leaveNested();
    static std::atomic<bool> theLocked;
    // True while some thread holds the mutex through the hook.
    static std::atomic<bool> theHookHeld;
  };
  // Marks the operations whose caller holds the allocator's mutex.
  struct Held {};

  // False when no address space could be reserved: every allocation fails.
  bool isReady() const { return myBase != nullptr; }
  char* base() const { return myBase; }
  size_t reservedBytes() const { return myReserved; }
  size_t committedBytes() const { return myCommitEnd; }
  // True when p points into the committed heap part (readable, whether
  // handed out or free).
  bool owns(void const* p) const {
    char const* c = static_cast<char const*>(p);
    return myBase != nullptr && c >= myBase + heapOffset + headerBytes && c < myBase + myCommitEnd;
  }

  // A payload of at least bytes, 8-byte aligned; cleared when asked. Null
  // when the region is exhausted or memory cannot be committed.
  void* allocate(size_t bytes, bool clear);
  void* allocate(size_t bytes, bool clear, Held);
  // Grows or shrinks the payload at p where it lies; null (p unchanged) when
  // it cannot grow in place.
  void* resizeInPlace(void* p, size_t bytes);
  void* resizeInPlace(void* p, size_t bytes, Held);
  // Grows or shrinks the payload at p, moving it when needed (the contents
  // up to the smaller size are kept); null (p unchanged) when exhausted.
  void* resize(void* p, size_t bytes);
  void release(void* p);
  void release(void* p, Held);
  // Bytes usable at p.
  size_t usableSize(void const* p) const {
    return (reinterpret_cast<uint32_t const*>(static_cast<char const*>(p) - headerBytes)[0] & ~flagBits) -
           headerBytes;
  }

  // Memory-mapping parameters in the manner of mallopt: M_MMAP_THRESHOLD (-3)
  // and M_MMAP_MAX (-4). Blocks never come from memory mappings here, so the
  // values are kept and reported only. 1 when accepted, 0 when refused.
  int setOption(int parameter, int value);
  int option(int parameter) const;

 private:
  static constexpr unsigned binCount = 256;
  static std::atomic<WorkspaceArena*> theInstance;  // the process's region once made
  static WorkspaceArena& firstInstance();
  uint32_t* header(size_t chunk) const;
  size_t chunkSize(size_t chunk) const;
  void setHeader(size_t chunk, size_t size, uint32_t flags);
  void insertFree(size_t chunk, size_t size);
  void unlinkFree(size_t chunk);
  size_t takeFree(size_t size);
  size_t carveTop(size_t size);
  bool commitTo(size_t end);
  void splitUsed(size_t chunk, size_t size, size_t wanted);
  void releaseChunk(size_t chunk);
  void trimTop();

  char* myBase = nullptr;
  size_t myReserved = 0;
  size_t myCommitEnd = 0;  // bytes of the region readable and writable
  size_t myTop;            // start of the top chunk
  size_t myDirtyEnd;       // above this, top pages hold no data
  uint32_t myBinHeads[binCount];  // first free chunk of each size class (offset / 8, 0 for none)
  uint64_t myBinMap[binCount / 64];  // one bit per non-empty size class
  unsigned myMapWords;               // one bit per word of myBinMap that is not zero
  int myMmapThreshold = 128 * 1024;
  int myMmapMax = 65536;
};

#endif
