/*
 * Exercises the workspace memory manager through its C entry points with GoogleTest: block layout
 * and counters, the by-reference and workspace-index forms, guard-word checks, debug levels and
 * thresholds taken from the environment, the mutex shared with the allocator's lock hook, the
 * operator growth dialogue, allocator-option records and System V shared memory segments. The
 * manager's counters belong to the whole process, so cases compare Counts snapshots taken before
 * and after rather than absolute values. Printed reports are checked by capturing standard output
 * and error. Death tests install a fatal hook that writes the report to standard error, the only
 * stream EXPECT_EXIT matches.
 */
#include "baselib/base/UtMemory.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/testing/TestDoubles.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

using UtMemory::inUseState;
using UtMemory::releasedState;
using UtMemory::trailerWord;

// Byte distance from base32 divided by 4, plus 1, so base32 itself is index 1 and base32 + 8 is
// index 3; the death tests use it to build the ih(k) text that the reports contain.
int32_t indexOf(void* address) { return static_cast<int32_t>((static_cast<char*>(address) - UtMemory::base32()) / 4 + 1); }

// This host's name, as the manager's reports give it.
std::string host() {
  // The buffer starts zeroed and gethostname gets one byte less than its size, so the name stays
  // terminated even when it is truncated.
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// Tracebacks printed on standard error.
int tracebacks(std::string const& err) {
  int count = 0;
  // Each search resumes one byte past the last match, so every occurrence is counted once; three
  // failing calls that each print a traceback give 3.
  for (size_t at = err.find(" Traceback:\n"); at != std::string::npos; at = err.find(" Traceback:\n", at + 1)) ++count;
  return count;
}

// Death tests: the fatal hook shows the report on standard error.
void fatalToStderr(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength, int32_t textLength) {
  // Module and text arrive as length-counted strings with no terminator, hence %.*s with the given
  // lengths.
  std::fprintf(stderr, "FATAL <%.*s> %d <%.*s>\n", moduleLength, module, *mnemonic, textLength, text);
}

// Errors that reached the error hook: module, mnemonic and text.
std::vector<std::string>& errors() {
  // A function-local static, so the list exists before the first hook call and outlives each case;
  // a case that checks its exact contents clears it first.
  static std::vector<std::string> list;
  return list;
}

void recordError(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength, int32_t textLength) {
  // One entry per report, for example "UT_MEMINFO 5 Unknown scope flag given.".
  errors().push_back(std::string(module, moduleLength) + " " + std::to_string(*mnemonic) + " " +
                     std::string(text, textLength));
}

std::string hex8(int32_t value) {
  char text[16];
  // %8x pads to eight characters with leading spaces, as in the manager's "(hex)" fields; the
  // unsigned cast prints a negative value as its 32-bit pattern.
  std::snprintf(text, sizeof text, "%8x", static_cast<unsigned>(value));
  return text;
}

// The manager's counters belong to the process: a case reads what it changed.
struct Counts {
  // The difference between two snapshots, field by field.
  struct Change {
    int32_t blocks, words, allocations;
    bool operator==(Change const& other) const {
      return blocks == other.blocks && words == other.words && allocations == other.allocations;
    }
  };
  // The members are read at construction, so `Counts const before;` freezes the counters at that
  // point and a later temporary Counts() reads them afresh.
  int32_t blocks = UT_meminfo(1), words = UT_meminfo(2), allocations = UT_meminfo(3);
  Change since(Counts const& before) const {
    // Before {3, 20, 10} and after {4, 25, 11} give {1, 5, 1}.
    return {blocks - before.blocks, words - before.words, allocations - before.allocations};
  }
};

// Found by argument-dependent lookup, so a failing EXPECT_EQ on Change prints the three fields
// instead of raw bytes.
void PrintTo(Counts::Change const& c, std::ostream* out) {
  *out << "{blocks " << c.blocks << ", words " << c.words << ", allocations " << c.allocations << "}";
}

// Runs statement in a death test with standard output sent to standard error.
#define EXPECT_EXIT_WITH_STDOUT(statement, code, pattern) \
  EXPECT_EXIT(                                            \
      {                                                   \
        dup2(2, 1);                                       \
        statement;                                        \
      },                                                  \
      testing::ExitedWithCode(code), pattern)

TEST(UtMemory, AllocationWritesSizeStateAndTrailerAndCounts) {
  Counts const before;
  // No clearing and no waiting: a failure would answer null instead of opening the growth
  // dialogue, which the next line checks.
  auto* words = static_cast<int32_t*>(UT_allocate(5, 0, 0));
  ASSERT_NE(words, nullptr);
  // Index -2 reaches the size word and -1 the state word; with data in words[0..4] the trailer
  // sits at words[5].
  EXPECT_EQ(words[-2], 5);
  EXPECT_EQ(words[-1], inUseState);
  EXPECT_EQ(words[5], trailerWord);
  // The case requires the first data word on an 8-byte boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(words) % 8, 0u);
  // Guard words are not counted: five data words give words + 5.
  EXPECT_EQ(Counts().since(before), (Counts::Change{1, 5, 1}));
  // Scope 4, the limit, reads 0 for no limit.
  EXPECT_EQ(UT_meminfo(4), 0);
  EXPECT_GE(UT_meminfo(6), UT_meminfo(2));

  auto* more = static_cast<int32_t*>(UT_calloc(3));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(more[i], 0);
  // Cumulative since the snapshot: two blocks holding 5 + 3 words after two allocations.
  EXPECT_EQ(Counts().since(before), (Counts::Change{2, 8, 2}));
  int32_t const maximum = UT_meminfo(6);
  EXPECT_GE(maximum, UT_meminfo(2));

  UT_free(words);
  EXPECT_EQ(words[-1], releasedState);  // left in memory until reused
  EXPECT_EQ(Counts().since(before), (Counts::Change{1, 3, 2}));
  EXPECT_EQ(UT_meminfo(6), maximum);  // the maximum stays

  for (int i = 0; i < 3; ++i) more[i] = 100 + i;
  // Growing from 3 to 1000 keeps min(3, 1000) = 3 words, so grown[2] still holds 102 and the
  // trailer moves to word 1000.
  auto* grown = static_cast<int32_t*>(UT_realloc(more, 1000));
  EXPECT_EQ(grown[-2], 1000);
  EXPECT_EQ(grown[-1], inUseState);
  EXPECT_EQ(grown[1000], trailerWord);
  EXPECT_EQ(grown[2], 102);
  EXPECT_EQ(Counts().since(before), (Counts::Change{1, 1000, 3}));  // a resize counts as an allocation
  // Shrinking to 2 keeps words 0 and 1 and writes the new trailer at word 2, over the former 102.
  auto* shrunk = static_cast<int32_t*>(UT_realloc(grown, 2));
  EXPECT_EQ(shrunk[-2], 2);
  EXPECT_EQ(shrunk[2], trailerWord);
  EXPECT_EQ(shrunk[1], 101);
  EXPECT_EQ(Counts().since(before).words, 2);
  UT_free(shrunk);
  // Both blocks are gone, so blocks and words are back where they started, while allocations keeps
  // all four: two allocations and two resizes.
  EXPECT_EQ(Counts().since(before), (Counts::Change{0, 0, 4}));
}

TEST(UtMemory, ByReferenceEntriesForwardToTheValueForms) {
  Counts const before;
  int32_t n = 4;
  // The trailing-underscore forms take n by reference and otherwise behave like UT_alloc,
  // UT_calloc, UT_realloc and UT_free.
  auto* a = static_cast<int32_t*>(ut_alloc_(&n));
  auto* c = static_cast<int32_t*>(ut_calloc_(&n));
  EXPECT_EQ(a[-2], 4);
  EXPECT_EQ(c[3], 0);
  int32_t bigger = 6;
  a = static_cast<int32_t*>(ut_realloc_(a, &bigger));
  EXPECT_EQ(a[-2], 6);
  // A logical true is -1.
  EXPECT_EQ(ut_memvalid_(a), -1);
  ut_free_(a);
  ut_free_(c);
  int32_t scope = 1;
  // With both blocks released, the live count matches the snapshot again.
  EXPECT_EQ(ut_meminfo_(&scope), before.blocks);
}

TEST(UtMemory, WorkspaceIndexesCountWordsFromTheCommonAreas) {
  Counts const before;
  int32_t n = 7;
  int32_t k = ut_walloc_(&n);
  // Index k maps back to the byte address base32 + 4 * (k - 1), the inverse of indexOf.
  char* address = UtMemory::base32() + 4 * (k - 1);
  EXPECT_GT(k, 0);
  EXPECT_EQ(reinterpret_cast<int32_t*>(address)[-2], 7);
  // ut_wihoff_ applies the same formula in the other direction and gives back k.
  EXPECT_EQ(ut_wihoff_(address, UtMemory::base32()), k);
  ss_ih_();
  ih[k] = 42;
  EXPECT_EQ(reinterpret_cast<int32_t*>(address)[0], 42);
  int32_t grown = 50;
  // A resize may move the block, so the case reads through the returned index k2; k2 - 2 is that
  // block's size word.
  int32_t k2 = ut_wrealloc_(&k, &grown);
  EXPECT_EQ(ih[k2], 42);
  EXPECT_EQ(ih[k2 - 2], 50);
  ut_wfree_(&k2);
  EXPECT_EQ(UT_meminfo(1), before.blocks);

  // n is still 7; the cleared block must read zero in all seven words.
  int32_t cleared = ut_wcalloc_(&n);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ih[cleared + i], 0);
  UT_wfree(cleared);

  // 64-bit workspace: 8-byte words from its own common area.
  int32_t three = 3;
  // Three 64-bit words; q counts 8-byte words from base64.
  int64_t q = ut_walloc64_(&three);
  char* address64 = UtMemory::base64() + 8 * (q - 1);
  // The size word counts 32-bit words: three 64-bit words give 6, and five give 10 below.
  EXPECT_EQ(reinterpret_cast<int32_t*>(address64)[-2], 6);  // 2n 32-bit words
  EXPECT_EQ(reinterpret_cast<uintptr_t>(address64) % 8, 0u);
  int32_t five = 5;
  int64_t q2 = ut_wrealloc64_(&q, &five);
  EXPECT_EQ(reinterpret_cast<int32_t*>(UtMemory::base64() + 8 * (q2 - 1))[-2], 10);
  ut_wfree64_(&q2);
  int64_t q3 = ut_wcalloc64_(&three);
  // Index [2] is the third and last 64-bit data word, zero because the block was cleared.
  EXPECT_EQ(reinterpret_cast<int64_t*>(UtMemory::base64() + 8 * (q3 - 1))[2], 0);
  UT_wfree64(q3);

  // n 32-bit words: an odd n takes one word more and gives an odd index.
  int32_t odd = 5;
  // Five 32-bit words take ceil(5 / 2) = 3 64-bit words starting at q; the answer 2q - 1 is odd
  // whatever q is.
  int64_t j = ut_walloc32_(&odd);
  EXPECT_EQ(j % 2, 1);
  // A 32-bit index counts 4-byte words from base64, not from base32.
  char* address32 = UtMemory::base64() + 4 * (j - 1);
  EXPECT_EQ(reinterpret_cast<int32_t*>(address32)[-2], 6);
  ut_wfree32_(&j);
  int64_t j2 = UT_walloc32(4);
  // An even request of 4 takes exactly two 64-bit words, so the size word reads 4.
  EXPECT_EQ(reinterpret_cast<int32_t*>(UtMemory::base64() + 4 * (j2 - 1))[-2], 4);
  UT_wfree32(j2);
  EXPECT_EQ(UT_meminfo(1), before.blocks);
}

TEST(UtMemory, OffsetsDivideTowardZero) {
  char area[64];
  // 8 / 4 + 1 = 3.
  EXPECT_EQ(ut_wihoff_(area + 8, area), 3);
  // 11 / 4 truncates to 2, so the index is still 3.
  EXPECT_EQ(ut_wihoff_(area + 11, area), 3);
  EXPECT_EQ(ut_wihoff_(area, area + 6), 0);  // -6 / 4 is -1 toward zero
  int32_t n = 4, wait = -1;
  // Allocates n words and answers the index of the block relative to the given base; wait is -1, a
  // logical true.
  int32_t k = ut_wihoffn_(&n, UtMemory::base32(), &wait);
  char* address = UtMemory::base32() + 4 * (k - 1);
  EXPECT_EQ(reinterpret_cast<int32_t*>(address)[-2], 4);
  // The c form clears the block; [3] is its last data word.
  int32_t kc = ut_wihoffnc_(&n, UtMemory::base32(), &wait);
  EXPECT_EQ(reinterpret_cast<int32_t*>(UtMemory::base32() + 4 * (kc - 1))[3], 0);
  int32_t eight = 8;
  // Resizes the block at address to eight words and answers the new index; k is not released
  // separately because the resize takes over that block.
  int32_t kr = ut_wihoffnr_(address, &eight, UtMemory::base32());
  EXPECT_EQ(reinterpret_cast<int32_t*>(UtMemory::base32() + 4 * (kr - 1))[-2], 8);
  ut_wfree_(&kr);
  ut_wfree_(&kc);
}

TEST(UtMemory, AddressCheckRefusesIndexesBeyond32Bits) {
  char* base = UtMemory::base32();
  auto at = [base](uint64_t offset) {
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(base) + offset);
  };
  // Offset 40 bytes gives index 40 / 4 + 1 = 11.
  EXPECT_EQ(UT_checkaddr(at(40), base, "UT_walloc", 10), 11);
  // The last word's index must fit a positive 32-bit index.
  EXPECT_EQ(UT_checkaddr(at(4 * uint64_t(INT32_MAX - 11)), base, "UT_walloc", 10), INT32_MAX - 10);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // In the passing call above k is INT32_MAX - 10 and n is 10, so the last word's index is
  // INT32_MAX - 1; here k is INT32_MAX - 9 and n is 11, so the last index would be INT32_MAX + 1,
  // which does not fit.
  EXPECT_THROW(UT_checkaddr(at(4 * uint64_t(INT32_MAX - 10)), base, "UT_walloc", 11), UtlExcept);
  // An offset of 2^33 bytes gives a starting index of 2^31 + 1, already beyond INT32_MAX before n
  // is added.
  EXPECT_THROW(UT_checkaddr(at(uint64_t(4) << 31), base, "UT_wcalloc", 2), UtlExcept);
  EXPECT_THROW(UT_checkaddr(at(uint64_t(4) << 33), base, "UT_wcalloc", 1), UtlExcept);
  std::string out = captured(testing::internal::GetCapturedStdout);
  std::string err = captured(testing::internal::GetCapturedStderr);
  EXPECT_NE(out.find("UT_wcalloc: Ran out of memory: Starting address 0x"), std::string::npos) << out;
  EXPECT_NE(out.find("is not valid for use in ih(2147483648+2)\n\n"), std::string::npos) << out;
  EXPECT_NE(out.find("UT_wcalloc: Starting address 0x"), std::string::npos) << out;
  EXPECT_NE(out.find("Number of segments"), std::string::npos);
  // Each refused call prints one traceback on standard error: three refusals, three tracebacks.
  EXPECT_EQ(tracebacks(err), 3) << err;
}

TEST(UtMemory, MeminfoReportsUnknownScopes) {
  errors().clear();
  // With recordError installed as the error hook, each report lands in errors().
  er_seterror_(recordError);
  // Only scopes 1, 2, 3, 4 and 6 are known; each of 0, 5 and 7 answers 0 and reports mnemonic 5
  // once.
  for (int32_t scope : {0, 5, 7}) EXPECT_EQ(UT_meminfo(scope), 0);
  EXPECT_EQ(errors(), std::vector<std::string>(3, "UT_MEMINFO 5 Unknown scope flag given."));
}

TEST(UtMemory, MemlistPrintsTheCounters) {
  void* a = UT_alloc(10);
  void* b = UT_alloc(20);
  // The expected text is built from UT_meminfo after the print, so it matches whatever earlier
  // cases left in the process.
  UT_free(a);
  testing::internal::CaptureStdout();
  ut_memlist_();
  EXPECT_EQ(captured(testing::internal::GetCapturedStdout),
            "Number of segments        : " + std::to_string(UT_meminfo(1)) + "\n" +
                "Current memory allocated  : " + std::to_string(UT_meminfo(2)) + " words\n" +
                "Allocations so far        : " + std::to_string(UT_meminfo(3)) + "\n" +
                "Maximum memory allocated  : " + std::to_string(UT_meminfo(6)) + " words\n" +
                "Limit on memory allocation: None\n");
  UT_free(b);
}

TEST(UtMemory, RequestsBelowOneWordOrOverflowingFailTheCall) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  try {
    // Wait is true here, but the size check fails the call in UT_allocate itself, before any
    // growth dialogue could start.
    UT_allocate(0, 0, -1);
    ADD_FAILURE() << "no exception";
  } catch (UtlExcept const& e) {
    EXPECT_EQ(e.getMethod(), "UT_allocate");
    EXPECT_EQ(e.getReason(), "Tried to allocate 0 words!.");
  }
  EXPECT_EQ(captured(testing::internal::GetCapturedStdout), "Tried to allocate 0 words!.\n");
  EXPECT_EQ(tracebacks(captured(testing::internal::GetCapturedStderr)), 1);

  Counts const before;
  void* block = UT_alloc(3);
  try {
    UT_realloc(block, -2);
    ADD_FAILURE() << "no exception";
  } catch (UtlExcept const& e) {
    EXPECT_EQ(e.getMethod(), "UT_realloc");
    EXPECT_EQ(e.getReason(), "Tried to allocate -2 words!.");
  }
  // 2^29 words are 2^31 bytes and INT32_MAX words even more; both are refused by UT_moremem, which
  // is the method the exception names.
  for (int32_t n : {int32_t(1) << 29, INT32_MAX}) {
    try {
      UT_allocate(n, 0, 0);
      ADD_FAILURE() << "no exception";
    } catch (UtlExcept const& e) {
      EXPECT_EQ(e.getMethod(), "UT_moremem");
      EXPECT_NE(std::string(e.getReason().c_str()).find("overflows a FORTRAN INTEGER"), std::string::npos);
    }
  }
  try {
    UT_realloc(block, int32_t(1) << 29);
    ADD_FAILURE() << "no exception";
  } catch (UtlExcept const& e) {
    // 2^29 words times 4 bytes is 0x80000000 bytes, one past INT32_MAX.
    EXPECT_EQ(e.getReason(),
              "UT_moremem: Requested allocation of 0x0000000080000000 bytes can not be serviced since it overflows "
              "a FORTRAN INTEGER");
  }
  // A negative request is refused by the dialogue as well.
  EXPECT_THROW(UT_moremem(-1), UtlExcept);
  // The block and the counters are as they were.
  EXPECT_EQ(UT_memvalid(block), -1);
  // The refused resize left the block where it was, still valid and still counted.
  EXPECT_EQ(Counts().since(before).blocks, 1);
  UT_free(block);
}

TEST(UtMemory, ForeignAddressesAreNotWorkspaceBlocks) {
  int32_t local[4] = {0, 0, 0, 0};
  // local[1], the word before the address, holds 0 rather than the in-use state, so this is not a
  // block.
  EXPECT_EQ(UT_memvalid(local + 2), 0);
  // Null answers false instead of being dereferenced.
  EXPECT_EQ(UT_memvalid(nullptr), 0);
  // Releasing or resizing an address that is not a block fails the call with UtlExcept, and the
  // case goes on.
  EXPECT_THROW(UT_free(local + 2), UtlExcept);
  EXPECT_THROW(UT_realloc(nullptr, 4), UtlExcept);
}

TEST(UtMemory, PointersTakeTwoWords) {
  int32_t words[3] = {0, 0, 77};
  int marker = 0;
  // The pointer fills words[0] and words[1]; words[2] keeps 77.
  UT_putpoint(words, &marker);
  EXPECT_EQ(UT_getpoint(words), &marker);
  EXPECT_EQ(words[2], 77);
  // A pointer to the very words it is stored in still reads back unchanged.
  ut_putpoint_(words, words);
  EXPECT_EQ(UT_getpoint(words), words);
}

TEST(UtMemory, MemvalidSeesDamage) {
  auto* words = static_cast<int32_t*>(UT_alloc(4));
  EXPECT_EQ(UT_memvalid(words), -1);
  words[4] = 0;  // the trailer
  EXPECT_EQ(UT_memvalid(words), 0);
  words[4] = trailerWord;
  words[-2] = 100000;  // a size past the block
  EXPECT_EQ(UT_memvalid(words), 0);
  words[-2] = 4;
  // 1 is neither the in-use nor the released state.
  words[-1] = 1;
  EXPECT_EQ(UT_memvalid(words), 0);
  words[-1] = inUseState;
  UT_free(words);
  // After the release the state word reads releasedState, so the block no longer counts as valid.
  EXPECT_EQ(UT_memvalid(words), 0);
}

TEST(UtMemoryDeathTest, SecondReleaseEndsTheProcess) {
  auto* words = static_cast<int32_t*>(UT_alloc(4));
  // The index is computed in the parent because the regular expression must be built before the
  // child runs.
  std::string k = std::to_string(indexOf(words));
  // In the child the first release succeeds; the second finds the released state and ends the
  // process with mnemonic 3, printed by fatalToStderr.
  EXPECT_EXIT(
      {
        er_setfatal_(fatalToStderr);
        UT_free(words);
        UT_free(words);
      },
      testing::ExitedWithCode(1), "FATAL <UT_free> 3 <Memory at ih\\(" + k + "\\) already freed once\\.>");
  // The death test ran in a child process, so in this process the block is still live and is
  // released here.
  UT_free(words);
}

TEST(UtMemoryDeathTest, DamagedGuardWordsEndTheProcess) {
  struct Case {
    int word;       // index relative to the first data word
    int32_t value;  // written there
    char const* routine;
    std::string expected;
  };
  // With three data words, index 3 is the trailer, -1 the state word and -2 the size word.
  auto* words = static_cast<int32_t*>(UT_alloc(3));
  std::string k = std::to_string(indexOf(words));
  // A damaged trailer is reported with both the trailer's index and the size word's, since either
  // could be the one overwritten; UT_realloc's reports leave out the values, and UT_memok reports
  // under the caller's name.
  Case const cases[] = {
      {3, 0x1234, "UT_free",
       " Memory overwritten at ih\\(" + k + "\\+3\\) or ih\\(" + k + "-2\\), with     1234 or        3\\(hex\\)\\."},
      {-1, 0x77, "UT_free", " Memory overwritten at ih\\(" + k + "-1\\), with       77\\(hex\\)\\."},
      {-2, 0, "UT_free", " Memory overwritten at ih\\(" + k + "-2\\),with        0\\(hex\\)\\."},
      {3, 0x1234, "UT_realloc", " Memory overwritten at ih\\(" + k + "\\+3\\) or ih\\(" + k + "-2\\)\\."},
      {-1, 0x77, "UT_realloc", " Memory overwritten at ih\\(" + k + "-1\\)\\."},
      {-2, -4, "UT_realloc", " Memory overwritten at ih\\(" + k + "-2\\)\\."},
      {-1, releasedState, "UT_realloc", "Memory at ih\\(" + k + "\\) already freed once\\."},
      {3, 0x1234, "MY_caller", " Memory overwritten at ih\\(" + k + "\\+3\\)"},
  };
  // Each case damages and checks inside its own child, so the parent's block stays intact and is
  // released after the loop.
  for (Case const& c : cases) {
    EXPECT_EXIT(
        {
          er_setfatal_(fatalToStderr);
          words[c.word] = c.value;
          if (std::string(c.routine) == "UT_free")
            UT_free(words);
          else if (std::string(c.routine) == "UT_realloc")
            UT_realloc(words, 10);
          else
            UT_memok(c.routine, words);
        },
        testing::ExitedWithCode(1), std::string("FATAL <") + c.routine + "> [34] <" + c.expected)
        << c.routine << " " << c.word;
  }
  UT_free(words);
}

TEST(UtMemoryDeathTest, SecondReleaseAfterAMoveIsRecognised) {
  auto* words = static_cast<int32_t*>(UT_alloc(2));
  // blocker is allocated right after words so the growth is expected to move the block, which the
  // ASSERT below checks.
  void* blocker = UT_alloc(2);
  auto* moved = static_cast<int32_t*>(UT_realloc(words, 5000));
  ASSERT_NE(moved, words);
  // Moving released the old block, so freeing the old address afterwards is a second release.
  EXPECT_EQ(words[-1], releasedState);
  EXPECT_EXIT(
      {
        er_setfatal_(fatalToStderr);
        UT_free(words);
      },
      testing::ExitedWithCode(1), "already freed once");
  UT_free(moved);
  UT_free(blocker);
}

TEST(UtMemory, LevelZeroTracksNothingAndVerifiesSilently) {
  void* block = UT_alloc(3);
  static_cast<int32_t*>(block)[3] = 0;  // damage that no walk sees at level 0
  testing::internal::CaptureStdout();
  // Nothing is tracked at level 0 and checking is off, so the walk answers 0 and UT_verify prints
  // nothing, not even the OK line.
  EXPECT_EQ(UT_memcheck(), 0);
  UT_verify();
  EXPECT_EQ(captured(testing::internal::GetCapturedStdout), "");
  EXPECT_EQ(UtMemory::record().checking, 0);
  EXPECT_EQ(UtMemory::record().level, 0);
}

// Debug levels: each test sets the variable before its first allocation.
TEST(UtMemoryLevels, LevelOneWalkReportsEveryDamagedBlockEachTime) {
  // The variable is process-wide; each later case sets its own value.
  setenv("SG_UT_MEMDEBUG", "level1", 1);
  auto* a = static_cast<int32_t*>(UT_alloc(2));
  auto* b = static_cast<int32_t*>(UT_alloc(3));
  auto* c = static_cast<int32_t*>(UT_alloc(4));
  EXPECT_EQ(UtMemory::record().level, 1);
  EXPECT_EQ(UtMemory::record().checking, -1);
  testing::internal::CaptureStdout();
  UT_verify();
  EXPECT_EQ(captured(testing::internal::GetCapturedStdout), " UT Memory checked OK.\n");

  a[2] = 0x1111;   // a's trailer
  c[-1] = 0x2222;  // c's state word
  std::string ka = std::to_string(indexOf(a)), kc = std::to_string(indexOf(c));
  // The segment numbers follow the allocation order a, b, c, so the two damaged blocks are
  // reported as segments 1 and 3.
  std::string expected = "UT_memcheck:" + host() + " Overwritten at ih(" + ka + "+2) Segment:1 #Words:2, with " +
                         hex8(0x1111) + "(hex).\n" + "UT_memcheck:" + host() + " Overwritten at ih(" + kc +
                         "-1) Segment:3 #Words:4, with " + hex8(0x2222) + "(hex).\n";
  // At level 1 the same two reports come back on every walk; nothing here switches checking off,
  // unlike the capped reports at level 2.
  for (int round = 0; round < 7; ++round) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(ut_memcheck_(), -1);
    EXPECT_EQ(captured(testing::internal::GetCapturedStdout), expected);
  }
  a[2] = trailerWord;
  c[-1] = inUseState;
  b[-2] = 9;  // b's size word differs from its node
  testing::internal::CaptureStdout();
  EXPECT_EQ(UT_memcheck(), -1);
  EXPECT_EQ(captured(testing::internal::GetCapturedStdout), "UT_memcheck:" + host() + "Overwritten at ih(" +
                                                              std::to_string(indexOf(b)) +
                                                              "-2) Segment:2 #Words:3, with        9(hex).\n");
  b[-2] = 3;
  UT_free(b);
  UT_free(a);
  UT_free(c);
  // Once every block is released nothing is tracked, and the walk is clean.
  EXPECT_EQ(UT_memcheck(), 0);
}

TEST(UtMemoryLevels, LevelTwoClearsReleasedBlocksAndCapsRepeatedReports) {
  // The level is matched regardless of letter case: "LeVeL2" selects level 2.
  setenv("SG_UT_MEMDEBUG", "LeVeL2", 1);
  auto* keep = static_cast<int32_t*>(UT_alloc(2));
  auto* freed = static_cast<int32_t*>(UT_alloc(6));
  auto* next = static_cast<int32_t*>(UT_alloc(2));
  for (int i = 0; i < 6; ++i) freed[i] = 1000 + i;
  UT_free(freed);
  // At level 2 the released block's data words are cleared, while its state word still reads
  // releasedState.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(freed[i], 0) << i;
  EXPECT_EQ(freed[-1], releasedState);

  keep[2] = 5;  // damaged trailer
  // Four failing walks report normally.
  for (int round = 1; round <= 4; ++round) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(UT_memcheck(), -1);
    std::string out = captured(testing::internal::GetCapturedStdout);
    EXPECT_EQ(out.find("will not be reported"), std::string::npos) << round;
  }
  // The fifth failing walk adds the notice and switches checking off, so the next walk answers 0
  // and UT_verify prints nothing although keep's trailer is still damaged.
  testing::internal::CaptureStdout();
  EXPECT_EQ(UT_memcheck(), -1);
  std::string fifth = captured(testing::internal::GetCapturedStdout);
  EXPECT_NE(fifth.find("UT_memcheck:" + host() + " Memory errors will not be reported anymore.\n"), std::string::npos);
  testing::internal::CaptureStdout();
  EXPECT_EQ(UT_memcheck(), 0);
  UT_verify();
  EXPECT_EQ(captured(testing::internal::GetCapturedStdout), "");
  EXPECT_EQ(UtMemory::record().checking, 0);
  keep[2] = trailerWord;
  UT_free(keep);
  UT_free(next);
}

TEST(UtMemoryLevels, LevelThreeChecksOnEveryOperation) {
  setenv("SG_UT_MEMDEBUG", "level3", 1);
  auto* a = static_cast<int32_t*>(UT_alloc(2));
  // At level 3 the next operation, allocating b, walks the tracked blocks and prints a's damage.
  a[2] = 0x33;
  testing::internal::CaptureStdout();
  void* b = UT_alloc(1);
  std::string out = captured(testing::internal::GetCapturedStdout);
  EXPECT_NE(out.find("Overwritten at ih(" + std::to_string(indexOf(a)) + "+2) Segment:1 #Words:2"), std::string::npos)
      << out;
  a[2] = trailerWord;
  testing::internal::CaptureStdout();
  UT_free(b);
  b = UT_realloc(a, 40);
  UT_free(b);
  // With the trailer repaired, the free, the resize and the second free print nothing.
  EXPECT_EQ(captured(testing::internal::GetCapturedStdout), "");
}

TEST(UtMemoryLevels, LevelOneCountsBlocksAgainstTheList) {
  setenv("SG_UT_MEMDEBUG", "level1", 1);
  std::vector<void*> blocks;
  // Sizes cycle through i % 17 + 1, that is 1 to 17 words.
  for (int i = 1; i <= 2500; ++i) blocks.push_back(UT_alloc(i % 17 + 1));  // more than one chunk of nodes
  // Releasing every even position leaves 1250 blocks, each then resized to 30 words.
  for (size_t i = 0; i < blocks.size(); i += 2) UT_free(blocks[i]);
  for (size_t i = 1; i < blocks.size(); i += 2) blocks[i] = UT_realloc(blocks[i], 30);
  testing::internal::CaptureStdout();
  EXPECT_EQ(UT_memcheck(), 0);
  UT_verify();
  EXPECT_EQ(captured(testing::internal::GetCapturedStdout), " UT Memory checked OK.\n");
  EXPECT_EQ(UT_meminfo(1), 1250);
  // 1250 blocks of 30 words are 37500 words.
  EXPECT_EQ(UT_meminfo(2), 1250 * 30);
  for (size_t i = 1; i < blocks.size(); i += 2) UT_free(blocks[i]);
  EXPECT_EQ(UT_meminfo(1), 0);
}

TEST(UtMemoryLevels, TracePrintsOneLinePerOperation) {
  setenv("SG_UT_MEMDEBUG", "TRACE", 1);
  testing::internal::CaptureStdout();
  auto* a = static_cast<int32_t*>(UT_alloc(3));
  auto* b = static_cast<int32_t*>(UT_realloc(a, 4));
  UT_free(b);
  std::string out = captured(testing::internal::GetCapturedStdout);
  char expected[256];
  // A resize shows as a free of a and a reallocate line for b, both with the old size 3; the last
  // free shows b's new size 4.
  std::snprintf(expected, sizeof expected,
                "\nUT: %8lx          3 : allocate 1\n\nUT: %8lx          3 : free\n\nUT: %8lx          3 : reallocate\n"
                "\nUT: %8lx          4 : free\n",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(a)),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(a)),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(b)),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(b)));
  EXPECT_EQ(out, expected);
  // Tracing alone leaves the debug level at 0.
  EXPECT_EQ(UtMemory::record().level, 0);
}

TEST(UtMemoryLevels, BadLevelIsReportedAndLeavesLevelZero) {
  setenv("SG_UT_MEMDEBUG", "level9", 1);
  testing::internal::CaptureStderr();
  UT_free(UT_alloc(1));
  // The bad level is reported on standard error, and the manager continues with level 0 and no
  // tracing.
  EXPECT_EQ(captured(testing::internal::GetCapturedStderr), "FATAL:UT_meminit - bad debug level 'level9'.\n");
  EXPECT_EQ(UtMemory::record().level, 0);
  EXPECT_EQ(UtMemory::record().trace, 0);
}

TEST(UtMemoryLevels, ThresholdPrintsANoticeAndATraceback) {
  setenv("SG_UT_THRESHOLD", "100", 1);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // 100 equals the threshold and prints nothing; only requests above it do.
  void* small = UT_alloc(100);
  void* large = UT_alloc(101);
  // A resize to 200 words is checked against the threshold as well.
  large = UT_realloc(large, 200);
  std::string out = captured(testing::internal::GetCapturedStdout);
  EXPECT_EQ(out, "UT_allocate: 101 words\nUT_realloc: 200 words\n");
  // Each notice comes with one traceback: two notices, two tracebacks.
  EXPECT_EQ(tracebacks(captured(testing::internal::GetCapturedStderr)), 2);
  UT_free(small);
  UT_free(large);
}

TEST(UtMemoryLevels, UnparsableThresholdLeavesNone) {
  setenv("SG_UT_THRESHOLD", "lots", 1);
  testing::internal::CaptureStderr();
  UT_free(UT_alloc(1000));
  // "lots" does not parse, so the threshold stays 0 and not even 1000 words print a notice.
  EXPECT_EQ(UtMemory::record().threshold, 0);
  EXPECT_EQ(tracebacks(captured(testing::internal::GetCapturedStderr)), 0);
}

TEST(UtMemory, ThreadsShareTheManagerSafely) {
  // Level 1 tracks every block, so the final walk covers the blocks of all four threads.
  setenv("SG_UT_MEMDEBUG", "level1", 1);
  Counts const before;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      std::vector<int32_t*> mine;
      for (int i = 0; i < 2000; ++i) {
        // Sizes 1 to 9 words, varied per thread; the first word is written to touch each block.
        auto* p = static_cast<int32_t*>(UT_alloc(1 + (i + t) % 9));
        p[0] = t;
        mine.push_back(p);
        // Every third iteration releases this thread's oldest block, so releases interleave with
        // the other threads' allocations.
        if (i % 3 == 0) {
          UT_free(mine.front());
          mine.erase(mine.begin());
        }
      }
      for (int32_t* p : mine) UT_free(p);
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Each thread released all its blocks, so the net change is zero.
  EXPECT_EQ(Counts().since(before).blocks, 0);
  EXPECT_EQ(Counts().since(before).words, 0);
  EXPECT_EQ(UT_memcheck(), 0);
}

// The manager and the allocator's lock hook share one mutex: while a thread
// holds it through the hook, another thread's allocation waits (through the
// waiting stages of the mutex: spinning, yielding, sleeping), and that
// thread cannot unlock it through the hook.
TEST(UtMemory, AllocationWaitsWhileTheHookHoldsTheMutex) {
  // After the first allocation the hook's lock is a real lock, so the hold taken next blocks
  // others.
  UT_free(UT_alloc(1));  // the manager is started, so locking is on
  // 0 means this thread now holds the mutex.
  ASSERT_EQ(malloc_action(1), 0);
  std::atomic<bool> done{false};
  int unlockByOther = 0;
  std::thread other([&] {
    // The other thread does not hold the mutex, so its unlock answers nonzero, checked after the
    // join.
    unlockByOther = malloc_action(2);
    UT_free(UT_alloc(4));
    done = true;
  });
  // Time for the other thread to reach the sleeping stage; it cannot finish
  // before the unlock below, however long this takes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load());
  // This thread's own unlock succeeds and lets the waiting allocation proceed.
  EXPECT_EQ(malloc_action(2), 0);
  other.join();
  EXPECT_NE(unlockByOther, 0);
  EXPECT_TRUE(done.load());
}

// The holder of the mutex through the hook may allocate and free itself:
// its operations nest inside the hold, which lasts until the hook's unlock.
TEST(UtMemory, TheHooksHolderAllocatesInsideItsHold) {
  UT_free(UT_alloc(1));  // the manager is started, so locking is on
  ASSERT_EQ(malloc_action(1), 0);
  void* const mine = UT_alloc(8);
  ASSERT_NE(mine, nullptr);
  std::atomic<bool> done{false};
  std::thread other([&] {
    UT_free(UT_alloc(4));
    done = true;
  });
  // The holder's own allocation and release go through without waiting for its hold to end.
  UT_free(UT_alloc(3));
  UT_free(mine);
  // Time for the other thread to reach the sleeping stage; it cannot finish
  // before the unlock below, however long this takes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load());
  EXPECT_EQ(malloc_action(2), 0);
  other.join();
  EXPECT_TRUE(done.load());
  // After the unlock nothing is held, so a further unlock answers nonzero.
  EXPECT_NE(malloc_action(2), 0);  // nothing held any more
}

// Every routine that brackets itself with the hook's lock and unlock,
// called by the thread that holds the mutex through the hook, runs inside
// that hold and leaves it held: afterwards the holder still holds it (its
// second lock answers EDEADLK) and its own unlock lets it go.
TEST(UtMemory, RoutinesCalledByTheHooksHolderKeepItsHold) {
  UT_free(UT_alloc(1));  // the manager is started, so locking is on
  // Initialises the structure system that the growth dialogue's structures are created under.
  ss_init_();            // the growth dialogue's structures go under the workspace root
  WorkspaceArena& arena = WorkspaceArena::instance();
  void* kept = arena.allocate(64, false);
  ASSERT_NE(kept, nullptr);
  struct Routine {
    char const* name;
    std::function<void()> call;
  };
  std::vector<Routine> const routines = {
      {"WorkspaceArena::allocate and release", [&] { arena.release(arena.allocate(100, true)); }},
      {"WorkspaceArena::resizeInPlace", [&] { EXPECT_EQ(arena.resizeInPlace(kept, 32), kept); }},
      {"WorkspaceArena::resize", [&] { kept = arena.resize(kept, 1 << 16); }},
      {"WorkspaceArena::setOption", [&] { EXPECT_EQ(arena.setOption(-4, arena.option(-4)), 1); }},
      {"UT_mallopt_construct and UT_mallopt_destruct", [] { UT_mallopt_destruct(UT_mallopt_construct()); }},
      {"UT_moremem's spare block", [] {
         // A scripted operator reply under which UT_moremem returns.
         TestDoubles::operatorReplies() = {16};
         UT_moremem(100);
       }},
  };
  for (Routine const& routine : routines) {
    ASSERT_EQ(malloc_action(1), 0) << routine.name;
    routine.call();
    // EDEADLK on the holder's second lock shows the hold is still in place after the routine.
    EXPECT_EQ(malloc_action(1), EDEADLK) << routine.name << " let the hold go";
    // Releases the hold so the next routine starts from the same state.
    EXPECT_EQ(malloc_action(2), 0) << routine.name;
  }
  ASSERT_NE(kept, nullptr);
  arena.release(kept);
}

TEST(UtMemory, FirstAllocationEnablesAllocatorLocking) {
  EXPECT_EQ(malloc_action(1), 0);
  // While locking is still disabled the lock takes nothing, so a second lock also answers 0.
  EXPECT_EQ(malloc_action(1), 0);  // disabled: nothing held
  UT_free(UT_alloc(1));
  EXPECT_EQ(malloc_action(1), 0);
  // Now the first lock holds the mutex and the second is refused.
  EXPECT_NE(malloc_action(1), 0);  // now it is a real lock
  EXPECT_EQ(malloc_action(2), 0);
}

// --- growth dialogue ---------------------------------------------------------

TEST(UtMemory, OperatorIsToldTheRequestInBytesOrMegabytes) {
  struct Case {
    int32_t allocated, wanted;
    char const* question;
    char const* line2;
    char const* line5;
  };
  ss_init_();  // the explanation structures go under the workspace root
  Counts const before;
  Case const cases[] = {
      {1000, 1000, "Need more memory (4000 bytes).", "The process would like 4000 bytes of extra memory.",
       "The process already has 1 megabytes of memory."},
      {262144, 262144, "Need more memory (1 megabytes).", "The process would like 1048576 bytes of extra memory.",
       "The process already has 1 megabytes of memory."},
      {262145, 262145, "Need more memory (1 megabytes).", "The process would like 1 megabytes of extra memory.",
       "The process already has 2 megabytes of memory."},
      {0, 5000000, "Need more memory (19 megabytes).", "The process would like 19 megabytes of extra memory.",
       "The process already has 0 megabytes of memory."},
  };
  for (Case const& c : cases) {
    int32_t allocated = c.allocated, wanted = c.wanted, abortFlag = 0;
    ut_morememf_(&allocated, &wanted, &abortFlag);
    EXPECT_EQ(abortFlag, 0);
    auto const& asked = TestDoubles::operatorQuestions().back();
    EXPECT_EQ(asked.kind, 4);
    // The question text is padded with spaces to 128 characters.
    EXPECT_EQ(asked.question.size(), 128u);
    EXPECT_EQ(asked.question.substr(0, std::strlen(c.question)), c.question);
    EXPECT_EQ(asked.question.find_first_not_of(' ', std::strlen(c.question)), std::string::npos);
    ASSERT_EQ(asked.lines.size(), 5u);
    EXPECT_EQ(asked.lines[0], "This process needs more memory.");
    EXPECT_EQ(asked.lines[1], c.line2);
    EXPECT_EQ(asked.lines[2], "If this is an unreasonable amount - abort the job.");
    // The host name is cut to 20 characters.
    EXPECT_EQ(asked.lines[3], "If this is reasonable then " + host().substr(0, 20) + " may have too many jobs running.");
    EXPECT_EQ(asked.lines[4], c.line5);
    EXPECT_EQ(asked.count1, 4);
    EXPECT_EQ(asked.count2, 1);
    // One choice, code "co", with a 30-character description.
    EXPECT_EQ(asked.codes, "co");
    EXPECT_EQ(asked.descriptions, "Tell process to continue.     ");
  }
  // Each dialogue's explanation structure is released again, so the live count is unchanged.
  EXPECT_EQ(UT_meminfo(1), before.blocks);  // the explanation structure is gone again
}

TEST(UtMemory, OperatorAbortSetsTheAbortFlag) {
  TestDoubles::operatorReplies() = {4};
  int32_t allocated = 10, wanted = 10, abortFlag = 0;
  // Reply 4 sets the abort flag to -1.
  ut_morememf_(&allocated, &wanted, &abortFlag);
  EXPECT_EQ(abortFlag, -1);
}

TEST(UtMemory, UnexpectedOperatorReplyFailsTheCall) {
  UT_free(UT_alloc(1));
  TestDoubles::operatorReplies() = {7};
  testing::internal::CaptureStdout();
  try {
    UT_moremem(10);
    ADD_FAILURE() << "no exception";
  } catch (UtlExcept const& e) {
    EXPECT_EQ(e.getMethod(), "UT_morememf");
    EXPECT_EQ(e.getReason(), "Unexpected response 7 from OC_interact.");
  }
  EXPECT_EQ(captured(testing::internal::GetCapturedStdout), "Unexpected response7 from OC_interact.\n");
  // The dialogue is over: the next request asks again.
  TestDoubles::operatorReplies() = {16};
  // After the failed dialogue a new request runs a fresh one, so two questions have been asked.
  UT_moremem(10);
  EXPECT_EQ(TestDoubles::operatorQuestions().size(), 2u);
}

TEST(UtMemory, ContinueReturnsWithTheSpareBlockBack) {
  void* keep = UT_alloc(1);  // initialises: the spare block is taken
  ss_init_();
  int32_t blocks = UT_meminfo(1);
  TestDoubles::operatorReplies() = {16};
  UT_moremem(100);
  ASSERT_EQ(TestDoubles::operatorQuestions().size(), 1u);
  EXPECT_EQ(UT_meminfo(1), blocks);
  // The dialogue is over: another request asks again.
  UT_moremem(100);
  EXPECT_EQ(TestDoubles::operatorQuestions().size(), 2u);
  UT_free(keep);
}

// Whatever its size, a request the operator gives up (abort, or choice 0:
// no operator could be asked) fails the call; the process goes on.
TEST(UtMemory, OperatorAbortFailsTheCall) {
  UT_free(UT_alloc(1));
  // Small, 2^20 and 2^20 + 1 words, each with replies 4 and 0: six dialogues that all fail the
  // same way.
  for (int32_t n : {1, 1048576, 1048577}) for (int32_t choice : {4, 0}) {
    TestDoubles::operatorReplies() = {choice};
    testing::internal::CaptureStdout();
    try {
      UT_moremem(n);
      ADD_FAILURE() << "no exception";
    } catch (UtlExcept const& e) {
      EXPECT_EQ(e.getMethod(), "UT_moremem");
      EXPECT_EQ(std::string(e.getReason().c_str()),
                "UT_moremem: Insufficient memory! " + std::to_string(n) + " words. Opertor abort.");
    }
    std::string out = captured(testing::internal::GetCapturedStdout);
    EXPECT_NE(out.find("Number of segments"), std::string::npos);
    // After the operator gives up, checking is off.
    EXPECT_EQ(UtMemory::record().checking, 0);
  }
}

// Blocks of 2^29 - 1 words fill the process's region of 8 GiB (only their
// guard words are touched).
constexpr int32_t largestBlock = (int32_t(1) << 29) - 1;

bool apart(int32_t* a, int32_t* b) {
  // aEnd is one past a's trailer and b - 2 is b's size word: a at word 10 with 3 data words ends
  // at 14, so b must start at word 16 or later.
  int32_t* aEnd = a + a[-2] + 1;
  int32_t* bEnd = b + b[-2] + 1;
  return aEnd <= b - 2 || bEnd <= a - 2;
}

TEST(UtMemory, ReleasedNeighboursOfFourGiBNeverServeTwoBlocks) {
  // Three blocks of 2^29 - 1 words need more than 6 GiB, so the case needs the 8 GiB region.
  if (WorkspaceArena::instance().reservedBytes() < (size_t(8) << 30)) GTEST_SKIP() << "no 8 GiB region";
  Counts const before;
  void* a = UT_alloc(largestBlock);
  void* b = UT_alloc(largestBlock);
  void* c = UT_alloc(4);
  UT_free(a);
  UT_free(b);
  std::vector<int32_t*> blocks = {static_cast<int32_t*>(c)};
  for (int i = 0; i < 3; ++i) {
    auto* p = static_cast<int32_t*>(UT_allocate(largestBlock, 0, 0));
    ASSERT_NE(p, nullptr) << i;
    for (int32_t* q : blocks) EXPECT_TRUE(apart(p, q)) << i;
    blocks.push_back(p);
  }
  for (int32_t* p : blocks) EXPECT_EQ(UT_memvalid(p), -1);
  // 3 * (2^29 - 1) + 4 = 1610612737 words.
  EXPECT_EQ(Counts().since(before).words, 3 * largestBlock + 4);
  for (int32_t* p : blocks) UT_free(p);
}

// A small request in a full region: the operator is asked (the dialogue's
// own allocations are no recursion), the abort fails the call, and the
// manager goes on serving.
TEST(UtMemory, RunningOutOnASmallRequestFailsTheCall) {
  if (WorkspaceArena::instance().reservedBytes() < (size_t(8) << 30)) GTEST_SKIP() << "no 8 GiB region";
  ss_init_();  // the dialogue's structures need the workspace root
  int32_t const blocksBefore = UT_meminfo(1);
  std::vector<void*> filling;
  // Halves from largestBlock down to 2^20 words, filling the region at each size until allocation
  // answers null; 2097151 / 2 = 1048575 is raised to 1048576, which ends the loop.
  for (int32_t n = largestBlock;; n = std::max(n / 2, int32_t(1048576))) {
    while (void* p = UT_allocate(n, 0, 0)) filling.push_back(p);
    if (n == 1048576) break;
  }
  // Not even 2^20 words fit any more.
  ASSERT_EQ(UT_allocate(1048576, 0, 0), nullptr);
  TestDoubles::operatorReplies() = {4};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  try {
    // UT_alloc asks the operator, and the scripted reply 4 makes the dialogue give up.
    UT_alloc(1048576);
    ADD_FAILURE() << "no exception";
  } catch (UtlExcept const& e) {
    EXPECT_EQ(e.getMethod(), "UT_moremem");
    EXPECT_EQ(e.getReason(), "UT_moremem: Insufficient memory! 1048576 words. Opertor abort.");
  }
  captured(testing::internal::GetCapturedStdout);
  std::string err = captured(testing::internal::GetCapturedStderr);
  // The dialogue's own allocations in the full region do not re-enter the dialogue.
  EXPECT_EQ(err.find("Recursive call"), std::string::npos) << err;
  EXPECT_EQ(TestDoubles::operatorQuestions().size(), 1u);
  // Room made again is served.
  UT_free(filling.back());
  filling.pop_back();
  void* p = UT_alloc(1048576);
  EXPECT_EQ(UT_memvalid(p), -1);
  UT_free(p);
  for (void* q : filling) UT_free(q);
  EXPECT_EQ(UT_meminfo(1), blocksBefore);
}

// --- allocator options ----------------------------------------------------------

TEST(UtMallopt, RecordsKeepOneValuePerModeAndApplyIt) {
  // The process defaults: threshold 262144 and maximum 0.
  EXPECT_EQ(UT_mallopt_getDefaultMmapThreshold(), 262144);
  EXPECT_EQ(UT_mallopt_getDefaultMmapMax(), 0);
  UTMalloptRec* record = UT_mallopt_construct();
  ASSERT_NE(record, nullptr);
  // A new record starts in mode 1 with the default values.
  EXPECT_EQ(UT_mallopt_getMode(record), 1);
  EXPECT_EQ(UT_mallopt_getMmapThreshold(record), 262144);
  EXPECT_EQ(UT_mallopt_getMmapMax(record), 0);
  UT_mallopt_setMmapMax(record, 3);
  // Setting a value applies it to the arena at once, as option -4 for the maximum and -3 for the
  // threshold.
  EXPECT_EQ(WorkspaceArena::instance().option(-4), 3);
  UT_mallopt_setMode(record, 0);
  // Each mode keeps its own values: mode 0 still has maximum 0.
  EXPECT_EQ(UT_mallopt_getMmapMax(record), 0);
  UT_mallopt_setMmapThreshold(record, 4096);
  EXPECT_EQ(WorkspaceArena::instance().option(-3), 4096);
  UT_mallopt_setMode(record, 1);
  // Back in mode 1 its own threshold 262144 and maximum 3 return.
  EXPECT_EQ(UT_mallopt_getMmapThreshold(record), 262144);
  EXPECT_EQ(UT_mallopt_getMmapMax(record), 3);
  UT_mallopt_destruct(record);
}

TEST(UtMallopt, RefusedValuesAndModesFailTheCall) {
  UTMalloptRec* record = UT_mallopt_construct();
  testing::internal::CaptureStdout();
  // The allocator refuses -1, and the failure is printed and thrown.
  EXPECT_THROW(UT_mallopt_setMmapThreshold(record, -1), UtlExcept);
  // Only modes 0 and 1 are accepted.
  EXPECT_THROW(UT_mallopt_setMode(record, 2), UtlExcept);
  EXPECT_THROW(UT_mallopt_setMode(record, -1), UtlExcept);
  std::string out = captured(testing::internal::GetCapturedStdout);
  EXPECT_NE(out.find("UT_mallopt_setMmapThreshold: mallopt(M_MMAP_THRESHOLD, -1) failed\n"), std::string::npos);
  EXPECT_NE(out.find(" UT_mallopt_setMode: Invalid mode 2\n"), std::string::npos);
  // The refused calls left the record in mode 1.
  EXPECT_EQ(UT_mallopt_getMode(record), 1);
  EXPECT_THROW(UT_mallopt_getMode(nullptr), UtlExcept);
  UT_mallopt_destruct(record);
}

TEST(UtMallopt, DefaultMaximumIsAppliedAndEnablesLocking) {
  UT_mallopt_setDefaultMmapMax(7);
  EXPECT_EQ(UT_mallopt_getDefaultMmapMax(), 7);
  EXPECT_EQ(WorkspaceArena::instance().option(-4), 7);
  UTMalloptRec* record = UT_mallopt_construct();
  EXPECT_EQ(UT_mallopt_getMmapMax(record), 7);
  UT_mallopt_destruct(record);
  EXPECT_EQ(malloc_action(1), 0);
  // Setting the default enabled the hook's locking, so a second lock is refused.
  EXPECT_NE(malloc_action(1), 0);
  EXPECT_EQ(malloc_action(2), 0);
  UT_mallopt_setDefaultMmapMax(0);  // the process default again
}

// --- shared memory ---------------------------------------------------------------

class UtSharedMemory : public testing::Test {
 protected:
  // Each case's scratch files go into its own temporary directory.
  void SetUp() override { TestDoubles::scratchDirectory() = myDirectory.path(); }
  void TearDown() override {
    // Removes any segments still listed, then every scratch file this case opened.
    UT_smunwind();
    for (std::string const& file : TestDoubles::openedFiles()) std::remove(file.c_str());
  }
  TestDirectory myDirectory;
};

TEST_F(UtSharedMemory, SegmentWithSemaphoreIsMadeListedAndRemoved) {
  testing::internal::CaptureStdout();
  int32_t n = 100;
  // 100 words give a 400-byte segment.
  int32_t entry = ut_smalloc_(&n);
  std::string out = captured(testing::internal::GetCapturedStdout);
  ASSERT_EQ(TestDoubles::openedFiles().size(), 1u);
  std::string name = TestDoubles::openedFiles()[0];
  EXPECT_EQ(out, "UT_smalloc scratch file name = " + name + "\n");
  ss_ih_();
  // The case reads the key, the segment id and the semaphore id at entry + 4, + 5 and + 8.
  key_t key = ih[entry + 4];
  int segment = ih[entry + 5], semaphore = ih[entry + 8];
  // The first key is ftok of the scratch file with project id 0; the next one uses 1.
  EXPECT_EQ(key, ftok(name.c_str(), 0));
  shmid_ds status = {};
  ASSERT_EQ(shmctl(segment, IPC_STAT, &status), 0);
  EXPECT_EQ(status.shm_segsz, 400u);
  // The semaphore starts at 1.
  EXPECT_EQ(semctl(semaphore, 0, GETVAL), 1);

  int32_t second = ut_smalloc_(&n);
  EXPECT_EQ(ih[second + 4], ftok(name.c_str(), 1));  // the next key
  EXPECT_EQ(TestDoubles::openedFiles().size(), 1u);  // one scratch file per process

  ut_smfree_(&entry);
  // After the free, both the segment and the semaphore are gone, so both queries answer -1.
  EXPECT_EQ(shmctl(segment, IPC_STAT, &status), -1);
  EXPECT_EQ(semctl(semaphore, 0, GETVAL), -1);
  er_seterror_(recordError);
  // The second free of the same entry is reported through the error hook rather than ending the
  // process.
  ut_smfree_(&entry);  // no longer listed
  ASSERT_FALSE(errors().empty());
  EXPECT_EQ(errors().back().substr(0, 10), "UT_smfree ");
  EXPECT_NE(errors().back().find(" Could not find shared memory in list."), std::string::npos);
  int second5 = ih[second + 5];
  UT_smunwind();
  // UT_smunwind removed the remaining segment.
  EXPECT_EQ(shmctl(second5, IPC_STAT, &status), -1);
}

// A scratch file that cannot be opened fails the segment, and the next
// segment opens one again.
TEST_F(UtSharedMemory, FailedScratchOpenIsNotKept) {
  // Opening a file in a directory that does not exist fails.
  TestDoubles::scratchDirectory() = myDirectory.path() + "/missing";
  int32_t n = 10;
  try {
    ut_smalloc_(&n);
    ADD_FAILURE() << "no exception";
  } catch (UtlExcept const& e) {
    EXPECT_EQ(e.getMethod(), "UT_smalloc");
    EXPECT_EQ(e.getReason(), "Could not open the scratch file that seeds the shared memory keys");
  }
  // The failed file is not recorded as opened.
  EXPECT_TRUE(TestDoubles::openedFiles().empty());
  TestDoubles::scratchDirectory() = myDirectory.path();
  testing::internal::CaptureStdout();
  int32_t entry = ut_smalloc_(&n);
  captured(testing::internal::GetCapturedStdout);
  ASSERT_EQ(TestDoubles::openedFiles().size(), 1u);
  ss_ih_();
  // The new file seeds its keys from project id 0 again.
  EXPECT_EQ(ih[entry + 4], ftok(TestDoubles::openedFiles()[0].c_str(), 0));
  ut_smfree_(&entry);
}

TEST_F(UtSharedMemory, KeyCollisionTriesTheNextKey) {
  // Takes the name the manager is expected to use and creates that file, so the case can occupy
  // its first key beforehand.
  std::string name = TestDoubles::nextScratchName();
  std::ofstream(name).flush();
  // An exclusive segment on project id 0 makes the manager's own shmget on that key fail.
  int existing = shmget(ftok(name.c_str(), 0), 4, IPC_CREAT | IPC_EXCL | 0600);
  ASSERT_NE(existing, -1);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int32_t n = 1;
  int32_t entry = ut_smalloc_(&n);
  std::string out = captured(testing::internal::GetCapturedStdout);
  std::string err = captured(testing::internal::GetCapturedStderr);
  // Removes the blocking segment before any expectation can stop the case.
  shmctl(existing, IPC_RMID, nullptr);
  ss_ih_();
  // After the collision the manager moved on to project id 1.
  EXPECT_EQ(ih[entry + 4], ftok(name.c_str(), 1));
  EXPECT_NE(err.find("UT_smalloc: shmget failed"), std::string::npos);
  EXPECT_NE(out.find("UT_smalloc shmget, pid=" + std::to_string(getpid())), std::string::npos);
}

}  // namespace
