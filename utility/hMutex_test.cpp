/*
 * Tests hMutex: creation on the first lock, tryLock or spinLock, or at construction; how
 * initialize fixes the policy; and how each policy answers relocking and unlocking, with the codes
 * kept by getLastError. Other threads show that a held mutex is busy for them and that first locks
 * made concurrently exclude each other.
 */
#include "utility/hMutex.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "utility/UtlExcept.h"

namespace {

// Runs f on another thread and answers its result.
template <class F>
bool onOtherThread(F f) {
  bool result = false;
  // The thread writes result by reference and is joined before result is read, so the call has
  // finished before the answer is taken.
  std::thread t([&] { result = f(); });
  t.join();
  return result;
}

TEST(hMutex, CreatedOnFirstLockOrAtOnce) {
  hMutex lazy;
  EXPECT_FALSE(lazy.hasInitialized());
  EXPECT_EQ(lazy.getLastError(), 0);
  EXPECT_EQ(lazy.getLockPolicy(), hMutex::lockPolicyRecursive);
  EXPECT_TRUE(lazy.lock());
  EXPECT_TRUE(lazy.hasInitialized());
  EXPECT_TRUE(lazy.unlock());

  hMutex now(true, hMutex::lockPolicyPlain);
  EXPECT_TRUE(now.hasInitialized());

  hMutex byTry(false, hMutex::lockPolicyErrorCheck);
  EXPECT_TRUE(byTry.tryLock());
  EXPECT_TRUE(byTry.unlock());
  hMutex bySpin(false, hMutex::lockPolicyErrorCheck);
  EXPECT_TRUE(bySpin.spinLock(1));
  EXPECT_TRUE(bySpin.unlock());
}

TEST(hMutex, InitializeTakesThePolicyOnlyBeforeCreation) {
  hMutex m(false, hMutex::lockPolicyRecursive);
  m.initialize(hMutex::lockPolicyErrorCheck);
  EXPECT_TRUE(m.hasInitialized());
  EXPECT_EQ(m.getLockPolicy(), hMutex::lockPolicyErrorCheck);
  m.initialize(hMutex::lockPolicyRecursive);
  EXPECT_EQ(m.getLockPolicy(), hMutex::lockPolicyErrorCheck);
  // Error-checking behaviour, so the second initialize did not recreate it.
  EXPECT_TRUE(m.lock());
  // The second initialize kept the error-check type, so the owner's relock fails with EDEADLK.
  EXPECT_FALSE(m.lock());
  EXPECT_EQ(m.getLastError(), EDEADLK);
  EXPECT_TRUE(m.unlock());
}

TEST(hMutex, RelockingByTheOwnerFollowsThePolicy) {
  hMutex recursive(false, hMutex::lockPolicyRecursive);
  EXPECT_TRUE(recursive.lock());
  EXPECT_TRUE(recursive.lock());
  EXPECT_TRUE(recursive.tryLock());
  EXPECT_TRUE(recursive.spinLock(0));
  // A lock, a relock, a tryLock and a spinLock make four holds, so four unlocks release the mutex
  // and a fifth fails with EPERM.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(recursive.unlock());
  EXPECT_FALSE(recursive.unlock());  // no longer owned
  EXPECT_EQ(recursive.getLastError(), EPERM);

  // Any policy value other than 0 and 1 checks errors.
  for (int policy : {2, 7}) {
    hMutex checking(false, static_cast<hMutex::LockPolicy>(policy));
    EXPECT_TRUE(checking.lock());
    // spinLock(0) makes five attempts, each an owner relock failing with EDEADLK, so it answers
    // false.
    EXPECT_FALSE(checking.spinLock(0));
    EXPECT_EQ(checking.getLastError(), EDEADLK);
    EXPECT_FALSE(checking.spinLock(3));
    // A tryLock by the owner reports EBUSY here, not EDEADLK.
    EXPECT_FALSE(checking.tryLock());
    EXPECT_EQ(checking.getLastError(), EBUSY);
    EXPECT_TRUE(checking.unlock());
    EXPECT_EQ(checking.getLastError(), 0);
    EXPECT_FALSE(checking.unlock());
    EXPECT_EQ(checking.getLastError(), EPERM);
  }
}

TEST(hMutex, TryLockFromAnotherThreadFailsWithBusy) {
  for (auto policy : {hMutex::lockPolicyRecursive, hMutex::lockPolicyPlain, hMutex::lockPolicyErrorCheck}) {
    hMutex m(false, policy);
    ASSERT_TRUE(m.lock());
    int error = 0;
    EXPECT_FALSE(onOtherThread([&] {
      bool locked = m.tryLock();
      error = m.getLastError();
      return locked;
    })) << "policy "
        << policy;
    EXPECT_EQ(error, EBUSY);
    // The mutex keeps one last error, whichever thread set it, so the main thread sees the other
    // thread's EBUSY.
    EXPECT_EQ(m.getLastError(), EBUSY);
    EXPECT_TRUE(m.unlock());
    // Free again: another thread gets it.
    EXPECT_TRUE(onOtherThread([&] { return m.tryLock() && m.unlock(); }));
  }
}

TEST(hMutex, UnlockFromAnotherThreadFailsOnCheckingMutexes) {
  // Only the recursive and error-checking types are tried here: for both, an unlock by a thread
  // that does not own the mutex returns EPERM.
  for (auto policy : {hMutex::lockPolicyRecursive, hMutex::lockPolicyErrorCheck}) {
    hMutex m(false, policy);
    ASSERT_TRUE(m.lock());
    EXPECT_FALSE(onOtherThread([&] { return m.unlock(); }));
    EXPECT_EQ(m.getLastError(), EPERM);
    EXPECT_TRUE(m.unlock());
  }
}

TEST(hMutex, UnlockOfANeverCreatedMutexIsFatal) {
  hMutex m;
  try {
    m.unlock();
    ADD_FAILURE() << "no UtlExcept";
  } catch (UtlExcept const& e) {
    EXPECT_STREQ(e.getReason().c_str(), "Calling unlock on a non-allocated mutex!");
    EXPECT_STREQ(e.getMethod().c_str(), "hMutex::unlock");
  }
  // The fatal report threw before anything was created, so the mutex stays uncreated.
  EXPECT_FALSE(m.hasInitialized());
}

TEST(hMutex, FirstLocksFromManyThreadsExcludeEachOther) {
  constexpr int threads = 8;
  constexpr int rounds = 5000;
  for (auto policy : {hMutex::lockPolicyRecursive, hMutex::lockPolicyPlain, hMutex::lockPolicyErrorCheck}) {
    hMutex m(false, policy);  // created by whichever thread locks first
    long counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        for (int i = 0; i < rounds; ++i) {
          // Every third round uses spinLock(0), so both paths into creation race; a failed lock
          // skips the increment and would show up as a short count.
          bool locked = (i % 3 == 0) ? m.spinLock(0) : m.lock();
          if (!locked) continue;
          ++counter;
          m.unlock();
        }
      });
    }
    for (auto& w : workers) w.join();
    // The exact count of 8 × 5000 = 40000 means no increment was lost to overlapping holders.
    EXPECT_EQ(counter, long(threads) * rounds);
  }
}

}  // namespace
