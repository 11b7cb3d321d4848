/*
 * Manages the workspace, made of blocks of 32-bit words carved from the WorkspaceArena. Each block
 * is a size word, a state word, the n data words and a trailer word, so n words take 4n + 12
 * bytes. Allocation, release, resizing and the full check all run under the arena's own mutex and
 * update the counters in theRecord. From debug level 1, every live block also sits on a doubly
 * linked tracking list that memcheckLocked walks. Callers get either addresses or 1-based word
 * indices counted from base32 or base64. When the arena is exhausted, UT_moremem gives back a
 * spare megabyte and asks the operator whether to continue.
 */
#include "baselib/base/UtMemory.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "baselib/base/BaseSeams.h"
#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/Traceback.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/base/UtProcess.h"

namespace {

using UtMemory::inUseState;
using UtMemory::releasedState;
using UtMemory::trailerWord;

// A live block as the tracking list knows it.
struct TrackNode {
  TrackNode* previous;
  int32_t* block;  // word 0 of the block
  TrackNode* next;
  // The block's word count as recorded when it was allocated. The full check compares the block's
  // own size word against it.
  int32_t n;
  // The allocation count at the time of tracking, printed as Segment in the check's reports.
  int64_t sequence;
};

constexpr int nodesPerChunk = 1000;
// Nodes come in chunks of 1000 linked through link, and no chunk is handed back to the arena.
// Freed nodes go onto theFreeNodes and are reused.
struct NodeChunk {
  NodeChunk* link;
  TrackNode nodes[nodesPerChunk];
};

// The spare block held back so the operator dialogue has memory to run in when the arena is
// exhausted.
constexpr size_t spareBytes = 1048576;
constexpr int32_t largestRequest = int32_t(1) << 29;  // 4n must fit a signed 32-bit integer
// 262144 words of 4 bytes make one megabyte of 1048576 bytes.
constexpr int32_t wordsPerMegabyte = 262144;
constexpr size_t messageBufferSize = 128;

// Holds the counters, debug level and check state that record() exposes. All are zero until the
// manager is set up.
UtMemory::Record theRecord = {};
int32_t theInit = 0;  // ut_init: the manager has been initialised
void* theSpare = nullptr;
TrackNode* theFirstNode = nullptr;
TrackNode* theLastNode = nullptr;
TrackNode* theFreeNodes = nullptr;
NodeChunk* theNodeChunks = nullptr;
int theDepth = 0;          // nesting of UT_allocate
bool theDialogue = false;  // the operator is being asked for memory

// One lock over allocation, release, resize and the full check: the
// allocator's own mutex, so that the manager's state and the allocator's are
// kept under one lock (the allocator's operations are called with Held).
WorkspaceArena::Mutex theLock;
using Guard = std::unique_lock<WorkspaceArena::Mutex>;
constexpr WorkspaceArena::Held held{};

WorkspaceArena& arena() { return WorkspaceArena::instance(); }

// The block begins two words, the size and the state, before the address handed out.
int32_t* blockOf(void* address) { return static_cast<int32_t*>(address) - 2; }

// Index of a data word in the 32-bit workspace.
int32_t indexOf(void const* address) {
  // The index is 1-based. For example, an address 8 bytes past base32 is word 3.
  return static_cast<int32_t>((static_cast<char const*>(address) - UtMemory::base32()) / 4 + 1);
}

// A node is tracked after its allocation is counted, so its sequence number includes that
// allocation.
int64_t sequenceNumber() { return theRecord.allocations; }

// A counter as a 32-bit result: the largest value beyond it.
int32_t clamped(int64_t value) { return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value); }

// Also raises the high-water mark whenever the live total exceeds it.
void countAllocation(int32_t n) {
  theRecord.words += n;
  theRecord.blocks += 1;
  theRecord.allocations += 1;
  if (theRecord.words > theRecord.maximum) theRecord.maximum = theRecord.words;
}

void addNodeChunk() {
  auto* chunk = static_cast<NodeChunk*>(arena().allocate(sizeof(NodeChunk), true, held));
  if (chunk == nullptr) ErFacility::failCall("UT_memnew", 1, "No memory left for the block tracking list.");
  chunk->link = theNodeChunks;
  theNodeChunks = chunk;
  // Threads the new nodes into one list and puts it ahead of any nodes that are still free.
  for (int i = 0; i < nodesPerChunk - 1; ++i) chunk->nodes[i].next = &chunk->nodes[i + 1];
  chunk->nodes[nodesPerChunk - 1].next = theFreeNodes;
  theFreeNodes = &chunk->nodes[0];
}

// Appends at the tail, so the list runs from the oldest to the newest allocation.
void track(int32_t* block, int32_t n) {
  if (theFreeNodes == nullptr) addNodeChunk();
  TrackNode* node = theFreeNodes;
  theFreeNodes = node->next;
  node->previous = theLastNode;
  node->block = block;
  node->next = nullptr;
  node->n = n;
  node->sequence = sequenceNumber();
  if (theLastNode)
    theLastNode->next = node;
  else
    theFirstNode = node;
  theLastNode = node;
}

// Takes the block's node out of the list, searching from the newest.
void untrack(int32_t* block) {
  // Searching from the newest makes releasing recently allocated blocks cheap. A block that is not
  // found is left alone.
  TrackNode* node = theLastNode;
  while (node && node->block != block) node = node->previous;
  if (node == nullptr) return;
  if (node->previous)
    node->previous->next = node->next;
  else
    theFirstNode = node->next;
  if (node->next)
    node->next->previous = node->previous;
  else
    theLastNode = node->previous;
  node->next = theFreeNodes;
  node->n = 0;
  node->previous = nullptr;
  theFreeNodes = node;
}

std::string hostName() {
  char name[256] = {};
  UT_hostname(name, sizeof name - 1);
  return name;
}

// The full check; the lock is held.
int32_t memcheckLocked() {
  // Nothing is checked while checking is off (level 0, or after a fatal damage report, a dialogue
  // failure or exhausted reports) or while no block is tracked.
  if (theRecord.checking == 0 || theFirstNode == nullptr) return 0;
  bool bad = false;
  int64_t visited = 0;
  std::string host;
  // The host name is fetched only when a report is printed, and then only once.
  auto hostOnce = [&host]() -> char const* {
    if (host.empty()) host = hostName();
    return host.c_str();
  };
  for (TrackNode* node = theFirstNode; node; node = node->next) {
    ++visited;
    int32_t* block = node->block;
    int32_t k = indexOf(block + 2);
    // The state word is checked first, then the size word, then the trailer. The trailer is read
    // at the node's own count, so a damaged size word cannot move the read, and each block gives
    // at most one message.
    if (block[1] != inUseState) {
      std::printf("UT_memcheck:%s Overwritten at ih(%d-1) Segment:%lld #Words:%d, with %8x(hex).\n", hostOnce(), k,
                  static_cast<long long>(node->sequence), node->n, static_cast<unsigned>(block[1]));
      bad = true;
    } else if (block[0] != node->n) {
      std::printf("UT_memcheck:%sOverwritten at ih(%d-2) Segment:%lld #Words:%d, with %8x(hex).\n", hostOnce(), k,
                  static_cast<long long>(node->sequence), node->n, static_cast<unsigned>(block[0]));
      bad = true;
    } else if (block[node->n + 2] != trailerWord) {
      std::printf("UT_memcheck:%s Overwritten at ih(%d+%d) Segment:%lld #Words:%d, with %8x(hex).\n", hostOnce(), k,
                  node->n, static_cast<long long>(node->sequence), node->n, static_cast<unsigned>(block[node->n + 2]));
      bad = true;
    }
  }
  // Every live block should have been visited, so a count that differs from the block counter is
  // reported as well.
  if (visited != theRecord.blocks) {
    std::printf("UT_memcheck:%s Memory segment miscount: expected %lld, inspected %lld.\n", hostOnce(),
                static_cast<long long>(theRecord.blocks), static_cast<long long>(visited));
    bad = true;
  }
  // From level 2, each failed check uses up one of the five reports set at start-up. When they run
  // out, checking is switched off.
  if (bad && theRecord.level >= 2 && --theRecord.reportsLeft <= 0) {
    std::printf("UT_memcheck:%s Memory errors will not be reported anymore.\n", hostOnce());
    theRecord.checking = 0;
  }
  std::fflush(stdout);
  return bad ? -1 : 0;
}

// The texts of the block checks of a release and of a resize.
struct CheckTexts {
  char const* stateDamaged;
  char const* sizeDamaged;
  char const* trailerDamaged;
  bool releaseForm;  // the release texts also print the damaged words
};
constexpr CheckTexts releaseTexts = {" Memory overwritten at ih(%d-1), with %8x(hex).\n",
                                     " Memory overwritten at ih(%d-2),with %8x(hex).\n",
                                     " Memory overwritten at ih(%d+%d) or ih(%d-2), with %8x or %8x(hex).\n", true};
constexpr CheckTexts resizeTexts = {" Memory overwritten at ih(%d-1).\n", " Memory overwritten at ih(%d-2).\n",
                                    " Memory overwritten at ih(%d+%d) or ih(%d-2).\n", false};

// Checking is switched off before the fatal report. er_fatal_ is passed the lengths of both
// strings explicitly.
[[noreturn]] void damaged(char const* name, int32_t mnemonic, char const* text) {
  theRecord.checking = 0;
  int32_t number = mnemonic;
  er_fatal_(name, &number, text, static_cast<int32_t>(std::strlen(name)), static_cast<int32_t>(std::strlen(text)));
}

// True when address is a block of the workspace whose state word, size and
// trailer are intact (a size that reaches past the block's memory cannot be
// the block's own).
bool blockIntact(WorkspaceArena const& region, void const* address) {
  // Foreign or misaligned addresses are refused before anything is read, and owns keeps the reads
  // below inside the arena.
  if (!region.owns(address) || reinterpret_cast<uintptr_t>(address) % 8 != 0) return false;
  int32_t const* block = static_cast<int32_t const*>(address) - 2;
  int32_t n = block[0];
  if (block[1] != inUseState || n < 1) return false;
  // The block's 4n + 12 bytes must fit the memory the arena gave it. For n = 10 that is 52 bytes,
  // so a size word damaged to a large value fails here instead of sending the trailer read past
  // the block.
  if (4 * static_cast<size_t>(n) + 12 > region.usableSize(block)) return false;
  return block[n + 2] == trailerWord;
}

// Reports what is wrong with the block at address, which failed
// blockIntact: a call failure or the end of the process.
__attribute__((noinline, cold)) void reportDamage(char const* name, void* address, CheckTexts const& texts,
                                                  Guard& guard) {
  // The checks run in the same order as in blockIntact, so the report names the first check that
  // failed. The lock is let go before each report.
  if (!arena().owns(address) || reinterpret_cast<uintptr_t>(address) % 8 != 0) {
    guard.unlock();
    ErFacility::failCall(name, 4, "Address %p is not a workspace block.", address);
  }
  int32_t* block = blockOf(address);
  int32_t k = indexOf(address);
  char text[messageBufferSize];
  auto damagedBlock = [&](int32_t mnemonic) {
    guard.unlock();
    damaged(name, mnemonic, text);
  };
  if (block[1] != inUseState) {
    // A released state means a second release or resize of the same address, reported with
    // mnemonic 3. Any other wrong state is damage, reported with mnemonic 4.
    if (block[1] == releasedState) {
      std::snprintf(text, sizeof text, "Memory at ih(%d) already freed once.", k);
      damagedBlock(3);
    }
    std::snprintf(text, sizeof text, texts.stateDamaged, k, static_cast<unsigned>(block[1]));
    damagedBlock(4);
  }
  int32_t n = block[0];
  if (n < 1) {
    std::snprintf(text, sizeof text, texts.sizeDamaged, k, static_cast<unsigned>(n));
    damagedBlock(4);
  }
  // When the size reaches past the block, the trailer is not read and 0 is reported in its place.
  bool sizeFits = 4 * static_cast<size_t>(n) + 12 <= arena().usableSize(block);
  int32_t trailer = sizeFits ? block[n + 2] : 0;
  if (trailer != trailerWord) {
    // The release texts also print the trailer and the size that were found, while the resize
    // texts print only the indices.
    if (texts.releaseForm)
      std::snprintf(text, sizeof text, texts.trailerDamaged, k, n, k, static_cast<unsigned>(trailer),
                    static_cast<unsigned>(n));
    else
      std::snprintf(text, sizeof text, texts.trailerDamaged, k, n, k);
    damagedBlock(4);
  }
}

// Checks the guard words of the block at address; damage ends the process.
// The caller holds the allocator's lock (the size of a block is read from
// the arena, which other threads change), which is let go before a report.
inline void checkBlock(WorkspaceArena const& region, char const* name, void* address, CheckTexts const& texts,
                       Guard& guard) {
  // Only a block that fails the quick check leaves the inline path for the out-of-line report.
  if (!blockIntact(region, address)) reportDamage(name, address, texts, guard);
}

// The trailer goes at word n + 2, right after the n data words.
void writeGuards(int32_t* block, int32_t n) {
  block[0] = n;
  block[1] = inUseState;
  block[n + 2] = trailerWord;
}

void meminitLocked() {
  // Setup runs only once, unless the spare allocation below fails.
  if (theInit != 0) return;
  theInit = 1;
  theRecord.trace = 0;
  if (char const* value = std::getenv("SG_UT_MEMDEBUG")) {
    // The value is lowercased, so LEVEL2 and level2 mean the same. An unknown value is reported on
    // stderr and leaves the level at 0, and trace sets tracing without changing the level.
    std::string level(value, strnlen(value, 128));
    for (char& c : level) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (level == "level0")
      theRecord.level = 0;
    else if (level == "level1")
      theRecord.level = 1;
    else if (level == "level2")
      theRecord.level = 2;
    else if (level == "level3")
      theRecord.level = 3;
    else if (level == "trace")
      theRecord.trace = 1;
    else
      std::fprintf(stderr, "FATAL:UT_meminit - bad debug level '%s'.\n", level.c_str());
  }
  malloc_action(3);
  // The spare megabyte is taken at setup so that UT_moremem can give it back before asking the
  // operator.
  theSpare = arena().allocate(spareBytes, false, held);
  if (theSpare == nullptr) {
    traceback_();
    std::printf("Could not make initial memory allocation.\n");
    std::fflush(stdout);
    theInit = 0;  // a later call tries again
    ErFacility::failCall("UT_meminit", 1, "Could not make initial memory allocation.");
  }
  // The tracking list and the full check exist only from level 1, and a nonzero checking value
  // allows five reports.
  if (theRecord.level >= 1) {
    addNodeChunk();
    theRecord.checking = -1;
    theRecord.reportsLeft = 5;
  }
  if (char const* value = std::getenv("SG_UT_THRESHOLD")) {
    int threshold = 0;
    // A threshold above 0 makes each larger request print its size and a traceback.
    if (std::sscanf(value, "%d", &threshold) == 1) theRecord.threshold = threshold;
  }
}

// The depth counter of UT_allocate, lowered on every way out and while the
// call waits for the growth dialogue (whose own allocations are no
// recursion).
class Depth {
 public:
  Depth(int32_t n, int32_t clear) {
    // A depth above 0 on entry means an earlier UT_allocate has not returned. It is reported, not
    // refused.
    if (theDepth > 0) std::fprintf(stderr, "Recursive call to ut_allocate(%d, %d) count = %d\n", n, clear, theDepth);
    ++theDepth;
  }
  ~Depth() { --theDepth; }
  Depth(Depth const&) = delete;
  Depth& operator=(Depth const&) = delete;
  // The growth dialogue for n words with the lock given up meanwhile.
  void waitForMemory(Guard& lock, int32_t n) {
    // Again's destructor restores the lock and the depth even when UT_moremem throws, so the
    // caller's Guard and Depth unwind consistently.
    --theDepth;
    lock.unlock();
    struct Again {
      Guard& lock;
      ~Again() {
        lock.lock();
        ++theDepth;
      }
    } again{lock};
    UT_moremem(n);
  }
};

// After a dialogue that failed its request the process goes on: the spare
// block is taken again for the next dialogue when there is room.
void retakeSpare() {
  // Called without the lock, so the arena is asked without held. If the spare cannot be taken,
  // none is kept.
  if (theSpare == nullptr) theSpare = arena().allocate(spareBytes, false);
}

// Requests whose byte size overflows a signed 32-bit integer are refused
// before the allocator is asked.
[[noreturn]] void refuseOverflow(size_t bytes) {
  // The byte count is printed as 16 hex digits. For example, n = 2^29 words prints
  // 0x0000000080000000.
  ErFacility::failCall("UT_moremem", 1,
                       "UT_moremem: Requested allocation of 0x%16.16zX bytes can not be serviced since it "
                       "overflows a FORTRAN INTEGER",
                       bytes);
}

}  // namespace

namespace UtMemory {

// Both bases are fixed offsets from the arena's base, and word indices are counted from them.
char* base32() { return arena().base() + WorkspaceArena::commonArea32Offset; }
char* base64() { return arena().base() + WorkspaceArena::commonArea64Offset; }
Record const& record() { return theRecord; }

}  // namespace UtMemory

extern "C" {

void UT_meminit() {
  std::lock_guard<WorkspaceArena::Mutex> lock(theLock);
  meminitLocked();
}

void UT_memnew() {
  std::lock_guard<WorkspaceArena::Mutex> lock(theLock);
  addNodeChunk();
}

// A nonzero clear asks for zeroed memory. With wait 0, an exhausted arena gives null; with any
// other value, the operator dialogue runs until the allocation succeeds or the dialogue fails the
// call.
void* UT_allocate(int32_t n, int32_t clear, int32_t wait) {
  WorkspaceArena& region = arena();
  Guard lock(theLock);
  // Setup happens under the same lock, so concurrent first calls set up once.
  if (theInit == 0) meminitLocked();
  Depth depth(n, clear);
  if (n < 1) {
    std::printf("Tried to allocate %d words!.\n", n);
    std::fflush(stdout);
    traceback_();
    ErFacility::failCall("UT_allocate", 1, "Tried to allocate %d words!.", n);
  }
  if (theRecord.threshold > 0 && n > theRecord.threshold) {
    std::printf("UT_allocate: %d words\n", n);
    std::fflush(stdout);
    traceback_();
  }
  // A count of 2^29 words or more would make 4n overflow a signed 32-bit byte count. The lock is
  // given up before the report.
  if (n >= largestRequest) {
    lock.unlock();
    refuseOverflow(4 * static_cast<size_t>(n));
  }
  // For example, n = 10 words needs 52 bytes: the size, the state, ten data words and the trailer.
  size_t bytes = 4 * static_cast<size_t>(n) + 12;
  int32_t* block;
  while ((block = static_cast<int32_t*>(region.allocate(bytes, clear != 0, held))) == nullptr) {
    if (wait == 0) return nullptr;
    // The dialogue runs with the lock released, and the allocation is then tried again.
    depth.waitForMemory(lock, n);
  }
  writeGuards(block, n);
  countAllocation(n);
  if (theRecord.trace) {
    std::printf("\nUT: %8" PRIxPTR " %10d : allocate %lld\n", reinterpret_cast<uintptr_t>(block + 2), n,
                static_cast<long long>(sequenceNumber()));
    std::fflush(stdout);
  }
  if (theRecord.level >= 1) {
    track(block, n);
    if (theRecord.level >= 3) memcheckLocked();
  }
  // The caller gets the first data word, two words into the block.
  return block + 2;
}

// These forms pass -1 for wait, so an exhausted arena leads to the operator dialogue instead of
// null. The trailing-underscore forms take their arguments by pointer.
void* UT_alloc(int32_t n) { return UT_allocate(n, 0, -1); }
void* ut_alloc_(int32_t* n) { return UT_alloc(*n); }
void* UT_calloc(int32_t n) { return UT_allocate(n, -1, -1); }
void* ut_calloc_(int32_t* n) { return UT_calloc(*n); }

void UT_free(void* address) {
  WorkspaceArena& region = arena();
  Guard lock(theLock);
  // The guards are checked before anything is read or changed, and damage ends in a fatal report.
  checkBlock(region, "UT_free", address, releaseTexts, lock);
  int32_t* block = blockOf(address);
  int32_t n = block[0];
  if (theRecord.trace) {
    std::printf("\nUT: %8" PRIxPTR " %10d : free\n", reinterpret_cast<uintptr_t>(address), n);
    std::fflush(stdout);
  }
  // The released mark is what lets reportDamage recognise a second release of this address.
  block[1] = releasedState;
  theRecord.words -= n;
  theRecord.blocks -= 1;
  if (theRecord.level >= 1) untrack(block);
  // From level 2 the freed data are zeroed.
  if (theRecord.level >= 2) std::memset(block + 2, 0, 4 * static_cast<size_t>(n));
  if (theRecord.level >= 3) memcheckLocked();
  region.release(block, held);
}

void ut_free_(void* firstWord) { UT_free(firstWord); }

void* UT_realloc(void* address, int32_t n) {
  // The count and threshold checks run before the lock is taken.
  if (n < 1) ErFacility::failCall("UT_realloc", 1, "Tried to allocate %d words!.", n);
  if (theRecord.threshold > 0 && n > theRecord.threshold) {
    std::printf("UT_realloc: %d words\n", n);
    std::fflush(stdout);
    traceback_();
  }
  if (n >= largestRequest) refuseOverflow(4 * static_cast<size_t>(n));
  Guard lock(theLock);
  checkBlock(arena(), "UT_realloc", address, resizeTexts, lock);
  int32_t* block = blockOf(address);
  int32_t oldN = block[0];
  if (theRecord.trace) {
    std::printf("\nUT: %8" PRIxPTR " %10d : free\n", reinterpret_cast<uintptr_t>(address), oldN);
    std::fflush(stdout);
  }
  // The block keeps its place when it can; otherwise it moves to a new
  // block, and the old one is marked released so that a later release of
  // the old address is recognised.
  size_t bytes = 4 * static_cast<size_t>(n) + 12;
  // Resizing in place keeps the data and the leading words. Otherwise a new block is tried, and
  // failing that the dialogue runs and resizing in place is tried again.
  int32_t* moved = static_cast<int32_t*>(arena().resizeInPlace(block, bytes, held));
  while (moved == nullptr) {
    moved = static_cast<int32_t*>(arena().allocate(bytes, false, held));
    if (moved != nullptr) {
      // Copies the two leading words and the shorter of the old and new data. For example,
      // shrinking 10 words to 4 copies 24 bytes, and the trailer is rewritten below.
      std::memcpy(moved, block, 4 * (static_cast<size_t>(oldN < n ? oldN : n) + 2));
      block[1] = releasedState;
      arena().release(block, held);
      break;
    }
    lock.unlock();
    UT_moremem(n);
    lock.lock();
    moved = static_cast<int32_t*>(arena().resizeInPlace(block, bytes, held));
  }
  // The resize counts as a release of oldN words followed by a new allocation of n, so the
  // allocation count grows by one.
  theRecord.words -= oldN;
  theRecord.blocks -= 1;
  // The old node is replaced by a fresh one at the list's end that carries a new sequence number.
  if (theRecord.level >= 1) untrack(block);
  writeGuards(moved, n);
  if (theRecord.trace) {
    std::printf("\nUT: %8" PRIxPTR " %10d : reallocate\n", reinterpret_cast<uintptr_t>(moved + 2), oldN);
    std::fflush(stdout);
  }
  countAllocation(n);
  if (theRecord.level >= 1) {
    track(moved, n);
    if (theRecord.level >= 3) memcheckLocked();
  }
  return moved + 2;
}

void* ut_realloc_(void* firstWord, int32_t* n) { return UT_realloc(firstWord, *n); }

// Turns an address into a 1-based word index from base. For example, 40 bytes past base gives k0 =
// 10 and index 11. An index whose last word would pass INT32_MAX fails the call after the memory
// list and a traceback are printed.
int32_t UT_checkaddr(void* address, void* base, char const* name, int32_t n) {
  int64_t k0 = (static_cast<char*>(address) - static_cast<char*>(base)) / 4;
  // The index of the block's last word, k0 + n, must fit a positive 32-bit index.
  if (k0 < 0 || k0 + n > INT32_MAX) {
    // An offset beyond 2^32 words is reported as an invalid address, and anything else as running
    // out of memory.
    if (k0 > (int64_t(1) << 32))
      std::printf("%s: Starting address 0x%16.16" PRIxPTR " is not valid for use in ih(%lld+%d)\n\n", name,
                  reinterpret_cast<uintptr_t>(address), static_cast<long long>(k0), n);
    else
      std::printf("%s: Ran out of memory: Starting address 0x%16.16" PRIxPTR
                  " is not valid for use in ih(%lld+%d)\n\n",
                  name, reinterpret_cast<uintptr_t>(address), static_cast<long long>(k0), n);
    UT_memlist();
    traceback_();
    ErFacility::failCall(name, 1, "Starting address 0x%16.16" PRIxPTR " is not valid for use in ih(%lld+%d)",
                         reinterpret_cast<uintptr_t>(address), static_cast<long long>(k0), n);
  }
  return static_cast<int32_t>(k0 + 1);
}

// These forms return a word index from base32 instead of an address.
int32_t ut_walloc_(int32_t* n) { return UT_checkaddr(UT_allocate(*n, 0, -1), UtMemory::base32(), "UT_walloc", *n); }

int32_t ut_wcalloc_(int32_t* n) {
  return UT_checkaddr(UT_allocate(*n, -1, -1), UtMemory::base32(), "UT_wcalloc", *n);
}

int32_t ut_wrealloc_(int32_t* k, int32_t* n) {
  // Index k names the word at base32 + 4(k - 1), the inverse of UT_checkaddr's k0 + 1.
  void* address = UtMemory::base32() + 4 * (static_cast<int64_t>(*k) - 1);
  return UT_checkaddr(UT_realloc(address, *n), UtMemory::base32(), "UT_wrealloc", *n);
}

void ut_wfree_(int32_t* k) { UT_free(UtMemory::base32() + 4 * (static_cast<int64_t>(*k) - 1)); }

int32_t UT_walloc(int32_t n) { return ut_walloc_(&n); }
void UT_wfree(int32_t k) { ut_wfree_(&k); }

}

namespace {
// Counts 8-byte words from base64, and a null address gives 0.
int64_t index64(void* address) {
  if (address == nullptr) return 0;
  return (static_cast<char*>(address) - UtMemory::base64()) / 8 + 1;
}
void* address64(int64_t k) { return UtMemory::base64() + 8 * (k - 1); }
// n 64-bit words are 2n 32-bit words. From n = 2^28 the request is refused, since 8n would
// overflow a signed 32-bit byte count.
int32_t doubled(int32_t n) {
  if (n >= largestRequest / 2) refuseOverflow(8 * static_cast<size_t>(n));
  return 2 * n;
}
}  // namespace

extern "C" {

int64_t ut_walloc64_(int32_t* n) { return index64(UT_allocate(doubled(*n), 0, -1)); }
int64_t ut_wcalloc64_(int32_t* n) { return index64(UT_allocate(doubled(*n), -1, -1)); }
int64_t ut_wrealloc64_(int64_t* k, int32_t* n) { return index64(UT_realloc(address64(*k), doubled(*n))); }
void ut_wfree64_(int64_t* k) { UT_free(address64(*k)); }
int64_t UT_walloc64(int32_t n) { return ut_walloc64_(&n); }
void UT_wfree64(int64_t k) { ut_wfree64_(&k); }

int64_t ut_walloc32_(int32_t* n) {
  // Rounds n 32-bit words up to whole 64-bit words, so 5 becomes 3. The 64-bit index q then
  // becomes the 32-bit index 2q - 1 of the same first word, still counted from base64.
  int32_t words64 = (*n + 1) / 2;
  int64_t q = ut_walloc64_(&words64);
  return q == 0 ? 0 : 2 * q - 1;
}

// The inverse of ut_walloc32_: 32-bit index k counted from base64 is the address base64 + 4(k -
// 1).
void ut_wfree32_(int64_t* k) { UT_free(UtMemory::base64() + 4 * (*k - 1)); }
int64_t UT_walloc32(int32_t n) { return ut_walloc32_(&n); }
void UT_wfree32(int64_t k) { ut_wfree32_(&k); }

int32_t ut_wihoff_(void* address, void* base) {
  int64_t k = (static_cast<char*>(address) - static_cast<char*>(base)) / 4 + 1;
  // Unlike UT_checkaddr, negative indices are allowed as long as they fit in 32 bits.
  if (k < INT32_MIN || k > INT32_MAX)
    ErFacility::failCall("UT_wihoff", 1, "Address 0x%" PRIxPTR " is out of reach of a 32-bit index.",
                         reinterpret_cast<uintptr_t>(address));
  return static_cast<int32_t>(k);
}

int32_t ut_wihoffn_(int32_t* n, void* base, int32_t* wait) {
  // wait is passed through, and a null allocation gives index 0 instead of a failed call.
  void* address = UT_allocate(*n, 0, *wait);
  return address ? UT_checkaddr(address, base, "UT_wihoffn", *n) : 0;
}

int32_t ut_wihoffnc_(int32_t* n, void* base, int32_t* wait) {
  void* address = UT_allocate(*n, -1, *wait);
  return address ? UT_checkaddr(address, base, "UT_wihoffnc", *n) : 0;
}

int32_t ut_wihoffnr_(void* address, int32_t* n, void* base) {
  return UT_checkaddr(UT_realloc(address, *n), base, "UT_wihoffnr", *n);
}

// Gives -1 for an intact block and 0 otherwise, without taking the lock and without a report.
int32_t UT_memvalid(void* address) { return blockIntact(arena(), address) ? -1 : 0; }

int32_t ut_memvalid_(void* firstWord) { return UT_memvalid(firstWord); }

void UT_memok(char const* name, void* address) {
  Guard lock(theLock);
  // Unlike UT_memvalid, damage here ends in the release-style fatal report.
  checkBlock(arena(), name, address, releaseTexts, lock);
}

int32_t UT_memcheck() {
  std::lock_guard<WorkspaceArena::Mutex> lock(theLock);
  return memcheckLocked();
}

int32_t ut_memcheck_() { return UT_memcheck(); }

void UT_verify() {
  // Prints only when the check passed. A failed check has already printed its own lines, and
  // nothing is printed below level 1 or while checking is off.
  if (theRecord.checking == 0 || theRecord.level < 1) return;
  if (UT_memcheck() == 0) {
    std::printf(" UT Memory checked OK.\n");
    std::fflush(stdout);
  }
}

void ut_verify_() { UT_verify(); }

void UT_memlist() {
  std::printf("Number of segments        : %lld\n", static_cast<long long>(theRecord.blocks));
  std::printf("Current memory allocated  : %lld words\n", static_cast<long long>(theRecord.words));
  std::printf("Allocations so far        : %lld\n", static_cast<long long>(sequenceNumber()));
  std::printf("Maximum memory allocated  : %lld words\n", static_cast<long long>(theRecord.maximum));
  std::printf("Limit on memory allocation: None\n");
  std::fflush(stdout);
}

void ut_memlist_() { UT_memlist(); }

int32_t UT_meminfo(int32_t scope) {
  // Scope 1 gives the blocks, 2 the words, 3 the allocations, 4 the limit field and 6 the maximum,
  // with 64-bit counters clamped to INT32_MAX. Scope 5 and any unlisted value report an error and
  // give 0.
  switch (scope) {
    case 1:
      return clamped(theRecord.blocks);
    case 2:
      return clamped(theRecord.words);
    case 3:
      return clamped(sequenceNumber());
    case 4:
      return theRecord.limit;
    case 6:
      return clamped(theRecord.maximum);
    default:
      ER_error("UT_MEMINFO", 5, "Unknown scope flag given.");
      return 0;
  }
}

int32_t ut_meminfo_(int32_t* scope) { return UT_meminfo(*scope); }

// Runs the operator dialogue for n words. The spare is released to give the dialogue room, and
// after each continue the spare is retaken. The call returns only when that succeeds, so the
// caller retries its allocation; an abort, or a call made while a dialogue is running, fails the
// call.
void UT_moremem(int32_t n) {
  if (n < 0) ErFacility::failCall("UT_moremem", 1, "UT_moremem: Requested allocation is negative n = %d", n);
  if (n >= largestRequest) refuseOverflow(4 * static_cast<size_t>(n));
  char text[messageBufferSize];
  // A dialogue that is already running means the dialogue itself ran out of memory, so no second
  // one is started.
  if (theDialogue) {
    std::snprintf(text, sizeof text, "UT_moremem: Recursive call, insufficient memory! %d words.\n", n);
  } else {
    // Give the spare block back so that the dialogue itself has room.
    if (theSpare) {
      arena().release(theSpare);
      theSpare = nullptr;
    }
    theDialogue = true;
    for (;;) {
      int32_t allocated = clamped(theRecord.words);
      int32_t abortFlag = 0;
      int32_t wanted = n;
      try {
        ut_morememf_(&allocated, &wanted, &abortFlag);
      } catch (...) {
        theDialogue = false;
        retakeSpare();
        throw;
      }
      if (abortFlag != 0) break;
      theSpare = arena().allocate(spareBytes, false);
      if (theSpare != nullptr) {
        theDialogue = false;
        return;
      }
      std::printf("UT_moremem:Could not reallocate spare memory.\n");
      std::fflush(stdout);
    }
    theDialogue = false;
    std::snprintf(text, sizeof text, "UT_moremem: Insufficient memory! %d words. Opertor abort.\n", n);
  }
  UT_memlist();
  // The request fails, whatever its size: the library lives inside the
  // application, which goes on.
  if (!theDialogue) retakeSpare();
  // Checking is switched off before the failure report.
  theRecord.checking = 0;
  // Both messages end in a newline, which is dropped before the text is passed on.
  text[std::strlen(text) - 1] = '\0';
  ErFacility::failCall("UT_moremem", 2, "%s", text);
}

// A pointer is kept in consecutive 32-bit words of the workspace, and memcpy reads it regardless
// of 8-byte alignment.
void* UT_getpoint(int32_t const* word) {
  void* value;
  std::memcpy(&value, word, sizeof value);
  return value;
}

void UT_putpoint(int32_t* word, void* value) { std::memcpy(word, &value, sizeof value); }

void ut_putpoint_(int32_t* word, void* value) { UT_putpoint(word, value); }
}

namespace {

// A number written in a 12-character field, inserted without its blanks.
std::string number(long long value) { return std::to_string(value); }

}  // namespace

// Builds five explanation lines, shows them with a question through the operator seam, and sets
// abortFlag to -1 when the operator aborts or nobody answers. Reply 16 returns with the flag
// untouched, which lets UT_moremem try again for its spare.
extern "C" void ut_morememf_(int32_t* wordsAllocated, int32_t* wordsWanted, int32_t* abortFlag) {
  int32_t const allocated = *wordsAllocated;
  int32_t const wanted = *wordsWanted;
  char host[64] = {};
  UT_hostname(host, 20);
  std::string hostText = FixedText::trimmed(host, static_cast<int32_t>(strnlen(host, 20)));
  // Whole megabytes, rounded down, so 300000 words give 1. Requests of up to 262144 words are
  // described in bytes instead.
  long long megabytes = wanted / wordsPerMegabyte;
  // The amount already held is rounded up to whole megabytes, so a single word counts as one
  // megabyte.
  std::string lines[5] = {
      "This process needs more memory.",
      wanted <= wordsPerMegabyte
          ? "The process would like " + number(4LL * wanted) + " bytes of extra memory."
          : "The process would like " + number(megabytes) + " megabytes of extra memory.",
      "If this is an unreasonable amount - abort the job.",
      "If this is reasonable then " + hostText + " may have too many jobs running.",
      "The process already has " + number((allocated + wordsPerMegabyte - 1LL) / wordsPerMegabyte) +
          " megabytes of memory.",
  };
  // The explanation structure is built, its element 4 is filled with the five lines, and it is
  // removed after the operator's answer.
  int32_t root = ss_init_();
  int32_t length = 5;
  int32_t codes[1] = {0x1118C000};  // element 4: text(*)
  int32_t explanation = ss_define_(&root, &length, codes);
  int32_t element = 4;
  for (int32_t i = 1; i <= 5; ++i)
    ss_putatext_(&explanation, &element, &i, lines[i - 1].data(), static_cast<int32_t>(lines[i - 1].size()));

  char question[128];
  FixedText::fill(question, sizeof question,
                  megabytes != 0 ? "Need more memory (" + number(megabytes) + " megabytes)."
                                 : "Need more memory (" + number(4LL * wanted) + " bytes).");
  char description[30];
  FixedText::fill(description, sizeof description, std::string("Tell process to continue."));
  int32_t kind = 4, lineCount = 4, responseCount = 1, reply = 0, reply2 = 0;
  BaseSeams::current().operatorInteract(&kind, question, &explanation, &lineCount, &responseCount, "co", description,
                                        &reply, &reply2, sizeof question, 2, sizeof description);
  ss_remove_(&explanation);
  if (reply == 16) return;
  // Choice 0: no operator could be asked (or none chose), counted as abort.
  if (reply == 4 || reply == 0) {
    *abortFlag = -1;
    return;
  }
  // A broken operator channel fails the request; the process goes on.
  std::printf("Unexpected response%s from OC_interact.\n", number(reply).c_str());
  std::fflush(stdout);
  ErFacility::failCall("UT_morememf", 0, "Unexpected response %d from OC_interact.", reply);
}
