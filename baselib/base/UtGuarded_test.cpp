/*
 * Exercises the guarded allocator through its public calls. It reads the size and guard words
 * around the pointers it gets back, damages them on purpose and compares the exact fatal report,
 * which arrives as a UtlExcept with a method and a reason. Heap sizes are checked against
 * AddressSanitizer's recorded size when the sanitizer is on, and otherwise only as a lower bound
 * of malloc_usable_size. Flushing is tested in forked children that write into a pipe, since only
 * text flushed before _exit reaches the parent.
 */
#include "baselib/base/UtGuarded.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "baselib/base/UtMemory.h"
#include "utility/UtlExcept.h"

#if defined(__SANITIZE_ADDRESS__)
// The size AddressSanitizer's allocator records for a block: exactly the request.
extern "C" size_t __sanitizer_get_allocated_size(void const volatile* p);
#endif

namespace {

// Reads a 64-bit word at a byte offset from p. The offset may be negative to reach the head words,
// and memcpy keeps the read free of alignment and aliasing rules.
uint64_t word(void* p, long offset) {
  uint64_t value;
  std::memcpy(&value, static_cast<char*>(p) + offset, sizeof value);
  return value;
}

void setWord(void* p, long offset, uint64_t value) { std::memcpy(static_cast<char*>(p) + offset, &value, sizeof value); }

// Formats a pointer with %lx, as the allocator's reports do, so expected messages can be built
// from the same address.
std::string hex(void const* p) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

// The bytes the heap handed out for the block of user pointer p.
void expectHeapBytes(void* p, size_t bytes) {
  // The heap block begins 16 bytes before the user pointer, at the size word, and that is the
  // address the heap knows.
  void* start = static_cast<char*>(p) - 16;
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__sanitizer_get_allocated_size(start), bytes);
#else
  // Without the sanitizer the heap may hand out more than was asked for, so only a lower bound
  // holds.
  EXPECT_GE(malloc_usable_size(start), bytes);
#endif
}

// The reason of the UtlExcept raised by call, with its origin checked.
template <typename Call>
std::string failure(char const* origin, Call call) {
  // Returns the reason of the first UtlExcept. When nothing is thrown, it records a test failure
  // and returns an empty reason, which matches none of the expected messages.
  try {
    call();
  } catch (UtlExcept const& e) {
    EXPECT_EQ(std::string(e.getMethod().c_str()), origin);
    return e.getReason().c_str();
  }
  ADD_FAILURE() << "no exception from " << origin;
  return "";
}

TEST(UtGuarded, BlocksTakeTheRoundedSizePlus32BytesWithGuardsAndSizesAtBothEnds) {
  struct Case {
    uint32_t n;
    size_t heapBytes;
  } const cases[] = {{0, 32}, {1, 40}, {7, 40}, {8, 40}, {9, 48}, {15, 48}, {100, 136}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.n);
    auto* p = static_cast<char*>(UT::malloc(c.n));
    expectHeapBytes(p, c.heapBytes);
    // The tail guard sits round8(n) bytes past the user pointer, which is the heap size less the
    // 32 bytes of overhead. For n = 100 that is 136 - 32 = 104.
    long tail = static_cast<long>(c.heapBytes) - 32;
    EXPECT_EQ(word(p, -16), c.n);
    EXPECT_EQ(word(p, -8), 0xF0F0F0F0F0F0F0F0ull);
    EXPECT_EQ(word(p, tail), 0xF1F1F1F1F1F1F1F1ull);
    EXPECT_EQ(word(p, tail + 8), c.n);
    std::memset(p, 0xAB, c.n);  // the whole user area is usable
    UT::free(p);
  }
  void* big = UT::bigMalloc(9);
  expectHeapBytes(big, 48);
  UT::free(big);
  void* tried = UT::tryAlloc(3);
  ASSERT_NE(tried, nullptr);
  expectHeapBytes(tried, 40);
  UT::free(tried);
}

TEST(UtGuarded, CallocZeroesAndGuardsTheProduct) {
  // 3 x 5 = 15 bytes round to 16, so the tail guard is at user offset 16 and the trailing size
  // word is at 24.
  auto* p = static_cast<unsigned char*>(UT::calloc(3, 5));
  expectHeapBytes(p, 48);
  EXPECT_EQ(word(p, -16), 15u);
  EXPECT_EQ(word(p, 24), 15u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(p[i], 0) << i;
  UT::free(p);
}

TEST(UtGuarded, CallocThatTheHeapCannotServeIsFatal) {
  // The product of the two counts is formed in 64 bits and comes to nearly 2^64, past the largest
  // block, so it is refused before the heap is asked. The message's %ud prints each number
  // followed by a literal d.
  EXPECT_EQ(failure("UT::calloc", [] { UT::calloc(0xFFFFFFFFu, 0xFFFFFFFFu); }),
            "Unable to allocate 4294967295dx4294967295d bytes of memory.");
}

TEST(UtGuarded, WritingPastTheRoundedAreaIsReportedOnRelease) {
  // Bytes 9 to 15 lie in the rounding padding and go unnoticed. Only a write at offset 16, into
  // the tail guard, is reported.
  auto* p = static_cast<char*>(UT::malloc(9));
  p[16] = 1;  // the first byte after the 16 rounded user bytes
  EXPECT_EQ(failure("UT::free", [p] { UT::free(p); }),
            "Memory at " + hex(p) + "[-2] or [9 nbytes] has been overwritten.");
  // The refused block is still the caller's: mended, it is released normally.
  setWord(p, 16, 0xF1F1F1F1F1F1F1F1ull);
  // This release succeeds only because the failed check put the block back into the live set.
  UT::free(p);
}

TEST(UtGuarded, DamagedHeadIsReported) {
  auto* p = static_cast<char*>(UT::malloc(24));
  setWord(p, -8, 0);
  EXPECT_EQ(failure("UT::free", [p] { UT::free(p); }),
            "Either tried to free invalid memory or memory at " + hex(p) + "[-1] has been overwritten.");
  setWord(p, -8, 0xF0F0F0F0F0F0F0F0ull);
  setWord(p, -16, 1000);  // a size that would lead far past the block
  // realloc runs the same checks as free. The tail is located from the size kept in the live set
  // (24), so the damaged head size shows up only in the size comparison and nothing past the block
  // is read.
  EXPECT_EQ(failure("UT::realloc", [p] { UT::realloc(p, 8); }),
            "Memory at " + hex(p) + "[-2] has been overwritten. x[-2]=1000 x[end]=24.");
  setWord(p, -16, 24);
  UT::free(p);
}

// Neither a stack address nor address 16 is in the live set, so both are refused before the words
// in front of them are read. For address 16, those words would start at address 0.
TEST(UtGuarded, ForeignPointersAreRefusedWithoutBeingRead) {
  int onStack = 0;
  void* foreign[] = {&onStack, reinterpret_cast<void*>(uintptr_t(16))};
  for (void* p : foreign) {
    EXPECT_EQ(failure("UT::free", [p] { UT::free(p); }),
              "Either tried to free invalid memory or memory at " + hex(p) + "[-1] has been overwritten.");
    EXPECT_EQ(failure("UT::realloc", [p] { UT::realloc(p, 4); }),
              "Either tried to realloc memory invalid memory or memory " + hex(p) + "[-1] has been overwritten.");
  }
  EXPECT_EQ(failure("UT::free", [] { UT::free(nullptr); }),
            "Either tried to free invalid memory or memory at 0x0[-1] has been overwritten.");
  // A block of the heap that did not come from here.
  char* plain = static_cast<char*>(std::malloc(64));
  // Filling the buffer with the head-guard byte makes it look guarded, which shows that refusal
  // rests on the live set and not on the memory's contents.
  std::memset(plain, 0xF0, 64);
  EXPECT_EQ(failure("UT::free", [plain] { UT::free(plain + 16); }),
            "Either tried to free invalid memory or memory at " + hex(plain + 16) + "[-1] has been overwritten.");
  std::free(plain);
}

TEST(UtGuarded, SecondReleaseIsRefused) {
  void* p = UT::malloc(40);
  UT::free(p);
  EXPECT_EQ(failure("UT::free", [p] { UT::free(p); }),
            "Either tried to free invalid memory or memory at " + hex(p) + "[-1] has been overwritten.");
  void* q = UT::malloc(40);
  void* moved = UT::realloc(q, 4000);
  // realloc may keep the block in place. Only when it moved is the old pointer surely gone from
  // the live set, so only then is its refusal tested.
  if (moved != q) {
    EXPECT_EQ(failure("UT::realloc", [q] { UT::realloc(q, 8); }),
              "Either tried to realloc memory invalid memory or memory " + hex(q) + "[-1] has been overwritten.");
  }
  UT::free(moved);
}

TEST(UtGuarded, ReallocOfNullAllocatesAndResizingKeepsTheBytes) {
  auto* p = static_cast<char*>(UT::realloc(nullptr, 5));
  ASSERT_NE(p, nullptr);
  expectHeapBytes(p, 40);
  // n = 5 rounds to 8, so the tail guard is at user offset 8.
  EXPECT_EQ(word(p, 8), 0xF1F1F1F1F1F1F1F1ull);
  std::memcpy(p, "abcde", 5);
  // 1000 is already a multiple of 8, which gives 1032 heap bytes and a tail guard at offset 1000.
  p = static_cast<char*>(UT::bigRealloc(p, 1000));
  expectHeapBytes(p, 1032);
  EXPECT_EQ(std::string(p, 5), "abcde");
  EXPECT_EQ(word(p, -16), 1000u);
  EXPECT_EQ(word(p, 1000), 0xF1F1F1F1F1F1F1F1ull);
  EXPECT_EQ(word(p, 1008), 1000u);
  // Shrinking to 2 bytes keeps the first two bytes and moves the tail guard back to offset 8.
  p = static_cast<char*>(UT::realloc(p, 2));
  expectHeapBytes(p, 40);
  EXPECT_EQ(std::string(p, 2), "ab");
  EXPECT_EQ(word(p, 8), 0xF1F1F1F1F1F1F1F1ull);
  UT::free(p);
}

TEST(UtGuarded, VerifyChecksTheWorkspaceMemory) {
  setenv("SG_UT_MEMDEBUG", "level1", 1);
  // The workspace manager reads SG_UT_MEMDEBUG when it is set up. level1 turns tracking on, and
  // UT::verify prints nothing without it.
  UT_free(UT_alloc(4));  // the manager reads its settings on first use
  testing::internal::CaptureStdout();
  UT::verify();
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " UT Memory checked OK.\n");
}

// What a child process leaves in a pipe when it ends without flushing.
template <typename Write>
std::string leftInPipe(Write write) {
  // Forks a child whose standard output and standard error both go into the pipe. The child ends
  // with _exit, which does not flush stdio, so only text flushed by write reaches the parent.
  int ends[2];
  if (pipe(ends) != 0) return "no pipe";
  // Flushing every stream first keeps text buffered in the parent from being copied into the child
  // and written twice.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    dup2(ends[1], 1);
    dup2(ends[1], 2);
    // Buffered, so that the flush matters; with a buffer of its own, as a
    // stream written before keeps its one-byte buffer otherwise.
    static char buffer[4096];
    setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
    write();
    _exit(0);
  }
  close(ends[1]);
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = read(ends[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(ends[0]);
  waitpid(child, nullptr, 0);
  return text;
}

TEST(UtGuarded, FlushesReachTheOutputs) {
  // printf alone leaves its text in the buffer, so nothing arrives.
  EXPECT_EQ(leftInPipe([] { std::printf("out"); }), "");
  EXPECT_EQ(leftInPipe([] {
              std::printf("out");
              UT::fortranFlush(6);
            }),
            "out");
  EXPECT_EQ(leftInPipe([] {
              std::fprintf(stderr, "err");
              UT::fortranFlush(0);
            }),
            "err");
  EXPECT_EQ(leftInPipe([] {
              std::printf("out ");
              std::cout << "stream ";
              std::fprintf(stderr, "err");
              // flushPrintOutputs flushes both the C++ streams and the C streams, so the printf,
              // iostream and stderr text all arrive.
              UT::flushPrintOutputs();
            }),
            "out stream err");
}

}  // namespace
