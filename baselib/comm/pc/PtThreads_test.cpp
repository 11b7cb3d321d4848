// Thread wrappers: handles, the spin lock, the thread counter, attributes,
// condition variables and the printing helpers.
#include "baselib/comm/pc/PtThreads.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "utility/testing/TestSupport.h"

namespace {

// Counts the calls made to countingTryLock; each test sets it back to 0 before spinning.
int theTries = 0;
int theSuccessAt = 0;  // the attempt that succeeds; 0: none

// Stands in for pthread_mutex_trylock through PtThreads::tryLock() and never locks anything. It
// answers EBUSY on every call except the theSuccessAt-th. Since theTries is at least 1 after the
// increment, a theSuccessAt of 0 makes every call fail.
int countingTryLock(pthread_mutex_t*) {
  ++theTries;
  return theTries == theSuccessAt ? 0 : EBUSY;
}

// A thread body that hands its argument back unchanged, for creating threads that finish at once.
void* echoArgument(void* argument) { return argument; }

// pt_self_ must equal pthread_self cast to intptr_t, both here and inside a second thread. The
// second thread's value must match the pthread_t filled in by pthread_create and differ from the
// main thread's.
TEST(PtThreads, HandlesAndThreadIdsArePointerSized) {
  static_assert(sizeof(intptr_t) == sizeof(void*), "a handle holds an address");
  static_assert(std::is_same<decltype(pt_self_()), intptr_t>::value, "pt_self_ answers a pointer-sized integer");
  EXPECT_EQ(pt_self_(), static_cast<intptr_t>(pthread_self()));
  intptr_t other = 0;
  pthread_t thread;
  pthread_create(
      &thread, nullptr,
      [](void* out) -> void* {
        *static_cast<intptr_t*>(out) = pt_self_();
        return nullptr;
      },
      &other);
  pthread_join(thread, nullptr);
  EXPECT_EQ(other, static_cast<intptr_t>(thread));
  EXPECT_NE(other, pt_self_());
}

TEST(PtThreads, SpinLockTriesAsOftenAsAskedThenBlocks) {
  struct Case {
    int32_t tries;
    int attempts;
  } const cases[] = {{0, 100}, {-3, 100}, {1, 1}, {7, 7}};
  for (Case const& c : cases) {
    intptr_t mutex = 0, none = 0;
    // The attribute handle holds 0, which initialises the mutex with default attributes.
    ASSERT_EQ(pt_mutex_init_(&mutex, &none), 0);
    // The hook is swapped only for the spin and put back straight after it, so the checks that
    // follow run on the system's trylock.
    PtThreads::tryLock() = countingTryLock;
    theTries = 0;
    theSuccessAt = 0;
    int32_t tries = c.tries;
    EXPECT_EQ(pt_mutex_spin_lock_(&mutex, &tries), 0) << c.tries;
    PtThreads::tryLock() = pthread_mutex_trylock;
    EXPECT_EQ(theTries, c.attempts) << c.tries;
    // The hook never took the mutex, so an EBUSY here can only come from the blocking lock the
    // spin fell back to.
    EXPECT_EQ(pt_mutex_trylock_(&mutex), EBUSY) << "the blocking lock holds it";
    EXPECT_EQ(pt_mutex_unlock_(&mutex), 0);
    EXPECT_EQ(pt_mutex_destroy_(&mutex), 0);
  }
}

// With theSuccessAt 3 and tries 10, calls 1 and 2 answer EBUSY and call 3 answers 0. The spin
// stops after 3 attempts without locking anything, so the real trylock below succeeds.
TEST(PtThreads, SpinLockStopsAtTheFirstSuccess) {
  intptr_t mutex = 0, none = 0;
  ASSERT_EQ(pt_mutex_init_(&mutex, &none), 0);
  PtThreads::tryLock() = countingTryLock;
  theTries = 0;
  theSuccessAt = 3;
  int32_t tries = 10;
  EXPECT_EQ(pt_mutex_spin_lock_(&mutex, &tries), 0);
  PtThreads::tryLock() = pthread_mutex_trylock;
  EXPECT_EQ(theTries, 3);
  EXPECT_EQ(pt_mutex_trylock_(&mutex), 0) << "no blocking lock was taken";
  pt_mutex_unlock_(&mutex);
  pt_mutex_destroy_(&mutex);
}

// The main thread holds the mutex while the second thread spins once (tries 1). The thread then
// has to block until the main thread unlocks.
TEST(PtThreads, SpinLockWaitsForTheHolder) {
  intptr_t mutex = 0;
  ASSERT_EQ(pt_mutex_init_(&mutex, nullptr), 0);
  ASSERT_EQ(pt_mutex_lock_(&mutex), 0);
  pthread_t thread;
  struct Shared {
    intptr_t* mutex;
    // Stays -1 until the thread stores what the spin lock returned.
    int32_t result = -1;
  } shared{&mutex};
  pthread_create(
      &thread, nullptr,
      [](void* s) -> void* {
        auto* shared = static_cast<Shared*>(s);
        int32_t tries = 1;
        shared->result = pt_mutex_spin_lock_(shared->mutex, &tries);
        pt_mutex_unlock_(shared->mutex);
        return nullptr;
      },
      &shared);
  // Unlocking releases the thread's blocking lock. The result is read only after the join, so the
  // thread's write is visible.
  pt_mutex_unlock_(&mutex);
  pthread_join(thread, nullptr);
  EXPECT_EQ(shared.result, 0);
  EXPECT_EQ(pt_mutex_destroy_(&mutex), 0);
}

// A failed destroy must leave the handle usable, while a successful destroy sets the handle to 0.
TEST(PtThreads, DestroyingALockedMutexFailsAndKeepsTheHandle) {
  intptr_t mutex = 0, none = 0;
  ASSERT_EQ(pt_mutex_init_(&mutex, &none), 0);
  ASSERT_NE(mutex, 0);
  ASSERT_EQ(pt_mutex_lock_(&mutex), 0);
  intptr_t before = mutex;
  EXPECT_EQ(pt_mutex_destroy_(&mutex), EBUSY);
  EXPECT_EQ(mutex, before);
  EXPECT_EQ(pt_mutex_unlock_(&mutex), 0) << "the handle still works";
  EXPECT_EQ(pt_mutex_destroy_(&mutex), 0);
  EXPECT_EQ(mutex, 0);
}

// The thread counter belongs to the process (a failed create stays counted):
// a case reads what it changed.
TEST(PtThreads, AZeroHandleIsRefused) {
  // The counter is shared by the whole process, so only its change within this test is compared.
  int32_t const threads = pt_nthreads_();
  intptr_t none = 0;
  int32_t tries = 1;
  // Each wrapper refuses a 0 handle with EINVAL before it touches any pthread object.
  EXPECT_EQ(pt_mutex_lock_(&none), EINVAL);
  EXPECT_EQ(pt_mutex_unlock_(&none), EINVAL);
  EXPECT_EQ(pt_mutex_trylock_(&none), EINVAL);
  EXPECT_EQ(pt_mutex_spin_lock_(&none, &tries), EINVAL);
  EXPECT_EQ(pt_mutex_destroy_(&none), EINVAL);
  EXPECT_EQ(pt_join_(&none), EINVAL) << "a join of no thread";
  EXPECT_EQ(pt_nthreads_(), threads);
}

TEST(PtThreads, TheCounterCountsThreadsUntilJoined) {
  int32_t const threads = pt_nthreads_();
  intptr_t thread = 0, defaults = 0;
  int value = 5;
  // A successful create sets a nonzero handle and adds one to the counter. The join takes that one
  // off again and sets the handle back to 0.
  EXPECT_EQ(pt_create_(&thread, &defaults, echoArgument, &value), 0);
  EXPECT_NE(thread, 0);
  EXPECT_EQ(pt_nthreads_(), threads + 1);
  EXPECT_EQ(pt_join_(&thread), 0);
  EXPECT_EQ(thread, 0);
  EXPECT_EQ(pt_nthreads_(), threads);
}

TEST(PtThreads, TheCounterCountsACreateThatFailed) {
  intptr_t attributes = 0;
  ASSERT_EQ(pt_attr_init_(&attributes), 0);
  // 1 << 50 bytes, a quarter of a binary petabyte.
  intptr_t huge = intptr_t(1) << 50;  // no stack of this size can be had
  ASSERT_EQ(pt_attr_setstacksize_(&attributes, &huge), 0);
  intptr_t thread = 0;
  int32_t const threads = pt_nthreads_();
  // The create fails, yet the counter still goes up by one.
  EXPECT_NE(pt_create_(&thread, &attributes, echoArgument, nullptr), 0);
  EXPECT_EQ(pt_nthreads_(), threads + 1);
  std::free(reinterpret_cast<void*>(thread));  // no thread to join
  EXPECT_EQ(pt_attr_destroy_(&attributes), 0);
  // Destroying the attributes sets their handle back to 0.
  EXPECT_EQ(attributes, 0);
}

TEST(PtThreads, AttributeCodes) {
  intptr_t attributes = 0;
  ASSERT_EQ(pt_attr_init_(&attributes), 0);
  auto* a = reinterpret_cast<pthread_attr_t*>(attributes);
  // Scope codes: 2 selects PTHREAD_SCOPE_SYSTEM, 1 selects process scope, and any other value
  // gives EINVAL.
  int32_t code = 2;
  EXPECT_EQ(pt_attr_setscope_(&attributes, &code), 0);
  int scope = -1;
  pthread_attr_getscope(a, &scope);
  EXPECT_EQ(scope, PTHREAD_SCOPE_SYSTEM);
  code = 1;
  int32_t process = pt_attr_setscope_(&attributes, &code);
  // Many systems (Linux among them) support only system scope and refuse process scope with
  // ENOTSUP.
  EXPECT_TRUE(process == 0 || process == ENOTSUP) << process;
  code = 3;
  EXPECT_EQ(pt_attr_setscope_(&attributes, &code), EINVAL);

  int state = -1;
  // Detach codes: 2 selects detached, 1 selects joinable, and any other value gives EINVAL.
  code = 2;
  EXPECT_EQ(pt_attr_setdetachstate_(&attributes, &code), 0);
  pthread_attr_getdetachstate(a, &state);
  EXPECT_EQ(state, PTHREAD_CREATE_DETACHED);
  code = 1;
  EXPECT_EQ(pt_attr_setdetachstate_(&attributes, &code), 0);
  pthread_attr_getdetachstate(a, &state);
  EXPECT_EQ(state, PTHREAD_CREATE_JOINABLE);
  code = 0;
  EXPECT_EQ(pt_attr_setdetachstate_(&attributes, &code), EINVAL);

  // 1 << 20 is 1048576 bytes.
  intptr_t size = 1 << 20;
  EXPECT_EQ(pt_attr_setstacksize_(&attributes, &size), 0);
  size_t read = 0;
  pthread_attr_getstacksize(a, &read);
  EXPECT_EQ(read, size_t(1) << 20);
  EXPECT_EQ(pt_attr_destroy_(&attributes), 0);
}

TEST(PtThreads, ConditionVariablesWakeAWaiter) {
  struct Shared {
    intptr_t mutex = 0, condition = 0;
    bool ready = false;
  } shared;
  ASSERT_EQ(pt_mutex_init_(&shared.mutex, nullptr), 0);
  intptr_t none = 0;
  ASSERT_EQ(pt_cond_init_(&shared.condition, &none), 0);
  intptr_t thread = 0;
  // The main thread locks before creating the thread. The thread's signal therefore cannot come
  // before the wait below has released the mutex, and the loop guards against spurious wakeups.
  pt_mutex_lock_(&shared.mutex);
  ASSERT_EQ(pt_create_(&thread, &none,
                       [](void* s) -> void* {
                         auto* shared = static_cast<Shared*>(s);
                         pt_mutex_lock_(&shared->mutex);
                         shared->ready = true;
                         pt_cond_signal_(&shared->condition);
                         pt_mutex_unlock_(&shared->mutex);
                         return nullptr;
                       },
                       &shared),
            0);
  while (!shared.ready) ASSERT_EQ(pt_cond_wait_(&shared.condition, &shared.mutex), 0);
  pt_mutex_unlock_(&shared.mutex);
  EXPECT_EQ(pt_join_(&thread), 0);
  EXPECT_TRUE(shared.ready);
  EXPECT_EQ(pt_mutex_destroy_(&shared.mutex), 0);
  auto* condition = reinterpret_cast<pthread_cond_t*>(shared.condition);  // the wrappers have no destroy
  pthread_cond_destroy(condition);
  std::free(condition);
}

// pt_error_ writes "PT_error " followed by strerror's text for the code. pt_printi_ writes the
// label, a space and the value, and each helper ends its output with a newline.
TEST(PtThreads, PrintingHelpersWriteOnStandardOutput) {
  testing::internal::CaptureStdout();
  int32_t busy = EBUSY, value = -42;
  pt_error_(&busy);
  pt_printi_("count", &value);
  EXPECT_EQ(capturedStdout(), std::string("PT_error ") + std::strerror(EBUSY) + "\ncount -42\n");
}

// A zero-second sleep leaves no seconds unslept.
TEST(PtThreads, SleepReturnsTheSecondsLeft) {
  int32_t none = 0;
  EXPECT_EQ(pt_sleep_(&none), 0);
}

}  // namespace
