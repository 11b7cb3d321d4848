#ifndef BASELIB_BASE_UTMEMORY_H
#define BASELIB_BASE_UTMEMORY_H

#include <cstdint>

#include "baselib/base/WorkspaceArena.h"

// The workspace memory manager: every object of the base library lives in
// blocks of 32-bit words handed out here from the workspace region (see
// WorkspaceArena.h). A block of n data words is wrapped by a size word, a
// state word and a trailer:
//
//   word 0      n
//   word 1      0x35B5648D in use, 0xCA4A9B73 once released
//   word 2...   the caller's n words (the caller gets this address)
//   word n+2    0x35B5648E
//
// Fortran callers name a block by the workspace index of its first data word
// (word k of the 32-bit workspace lies at the 32-bit common area plus
// 4 * (k - 1) bytes; the 64-bit workspace counts 8-byte words from its own
// common area). The manager keeps counters, optionally tracks every live
// block (SG_UT_MEMDEBUG level1 to level3, or trace), checks the guard words
// on every release and resize, and asks the operator for more memory when
// the region runs dry. Blocks never come from memory mappings (the region
// has none), so no allocation needs to lower the allocator's mapping maximum
// around its request. The lower-case routines take their arguments by
// reference; a logical result is -1 for true and 0 for false.
extern "C" {

// Allocation of n words; clear != 0 zeroes them; wait != 0 asks for more
// memory instead of answering 0.
void* UT_allocate(int32_t n, int32_t clear, int32_t wait);
void* UT_alloc(int32_t n);
void* ut_alloc_(int32_t* n);
void* UT_calloc(int32_t n);
void* ut_calloc_(int32_t* n);
// Release by the address of the first data word (ut_free_: the word itself).
void UT_free(void* address);
void ut_free_(void* firstWord);
// Resize to n words, keeping min(old, new) words.
void* UT_realloc(void* address, int32_t n);
void* ut_realloc_(void* firstWord, int32_t* n);

// Allocation by 32-bit workspace index.
int32_t ut_walloc_(int32_t* n);
int32_t ut_wcalloc_(int32_t* n);
int32_t ut_wrealloc_(int32_t* k, int32_t* n);
void ut_wfree_(int32_t* k);
int32_t UT_walloc(int32_t n);
void UT_wfree(int32_t k);
// The same in 64-bit words of the 64-bit workspace (no address check);
// ut_walloc64_ answers 0 when nothing was allocated.
int64_t ut_walloc64_(int32_t* n);
int64_t ut_wcalloc64_(int32_t* n);
int64_t ut_wrealloc64_(int64_t* k, int32_t* n);
void ut_wfree64_(int64_t* k);
int64_t UT_walloc64(int32_t n);
void UT_wfree64(int64_t k);
// n 32-bit words in the 64-bit workspace: the 32-bit index 2q - 1 of a block
// of ceil(n / 2) 64-bit words starting at q.
int64_t ut_walloc32_(int32_t* n);
void ut_wfree32_(int64_t* k);
int64_t UT_walloc32(int32_t n);
void UT_wfree32(int64_t k);

// Index of an address counted in 4-byte words from base (from 1).
int32_t ut_wihoff_(void* address, void* base);
int32_t ut_wihoffn_(int32_t* n, void* base, int32_t* wait);
int32_t ut_wihoffnc_(int32_t* n, void* base, int32_t* wait);
int32_t ut_wihoffnr_(void* address, int32_t* n, void* base);
// Index of the block at address from base, checked to reach its last word
// within 2^31 words.
int32_t UT_checkaddr(void* address, void* base, char const* name, int32_t n);

// True when the block's state word, size and trailer are intact.
int32_t UT_memvalid(void* address);
int32_t ut_memvalid_(void* firstWord);
// Checks a block as a release does; a damaged block ends the process with name.
void UT_memok(char const* name, void* address);
// Walks the tracked blocks: 0, or -1 when damage was printed.
int32_t UT_memcheck();
int32_t ut_memcheck_();
// Runs the walk (checking on, level 1 and above); " UT Memory checked OK." when clean.
void UT_verify();
void ut_verify_();
// Prints the counters.
void UT_memlist();
void ut_memlist_();
// 1 live blocks, 2 words allocated, 3 allocations so far, 4 limit, 6 maximum
// (a count beyond 32 bits reads as INT32_MAX).
int32_t UT_meminfo(int32_t scope);
int32_t ut_meminfo_(int32_t* scope);
void UT_meminit();
void UT_memnew();
// The growth dialogue for n words: returns when the caller may try again;
// a request the operator gives up fails the call (UtlExcept), whatever its size.
void UT_moremem(int32_t n);
// Asks the operator for memory; abortFlag becomes -1 when the operator
// aborts. An unexpected reply fails the call.
void ut_morememf_(int32_t* wordsAllocated, int32_t* wordsWanted, int32_t* abortFlag);

// A pointer-sized value kept in two consecutive workspace words.
void* UT_getpoint(int32_t const* word);
void UT_putpoint(int32_t* word, void* value);
void ut_putpoint_(int32_t* word, void* value);

// Memory-mapping parameters of the allocator underneath, set around an allocation.
struct UTMalloptRec {
  int32_t mode;
  int64_t mmapThreshold[2];
  int64_t mmapMax[2];
};
UTMalloptRec* UT_mallopt_construct();
void UT_mallopt_destruct(UTMalloptRec* record);
int32_t UT_mallopt_getMode(UTMalloptRec const* record);
void UT_mallopt_setMode(UTMalloptRec* record, int32_t mode);
int64_t UT_mallopt_getMmapThreshold(UTMalloptRec const* record);
void UT_mallopt_setMmapThreshold(UTMalloptRec* record, int64_t value);
int64_t UT_mallopt_getMmapMax(UTMalloptRec const* record);
void UT_mallopt_setMmapMax(UTMalloptRec* record, int64_t value);
int64_t UT_mallopt_getDefaultMmapThreshold();
int64_t UT_mallopt_getDefaultMmapMax();
// Sets the process default, applies it to the allocator and enables its locking.
void UT_mallopt_setDefaultMmapMax(int64_t value);

// System V shared memory: a segment of 4n bytes with one semaphore, listed in
// a registry structure; the entry's id is returned.
int32_t ut_smalloc_(int32_t* n);
void ut_smfree_(int32_t* entry);
void UT_sminit();
void UT_smunwind();
}

// What the rest of the base library reads of the manager.
namespace UtMemory {

constexpr int32_t inUseState = 0x35B5648D;
constexpr int32_t releasedState = -0x35B5648D;
constexpr int32_t trailerWord = 0x35B5648E;

// Address of word 1 of the 32-bit workspace (its common area) and of word 1
// of the 64-bit workspace.
char* base32();
char* base64();

// The manager's record.
struct Record {
  int32_t limit;          // always 0: no limit
  int64_t words;          // words currently allocated
  int64_t blocks;         // live blocks
  int64_t allocations;    // allocations and resizes so far
  int64_t maximum;        // largest value of words
  int32_t threshold;      // requests above it print a notice (0 none)
  int32_t level;          // debug level 0-3
  int32_t limitWarnings;  // always 0
  int32_t checking;       // -1 on, 0 off
  int32_t reportsLeft;    // failing checks before checking switches itself off
  int32_t trace;          // nonzero prints one line per operation
};
Record const& record();

}  // namespace UtMemory

#endif
