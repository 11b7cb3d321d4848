#ifndef UTILITY_HMUTEX_H
#define UTILITY_HMUTEX_H

#include <atomic>

// The system's mutex: a POSIX mutex created on its first use (or by
// initialize), recursive, plain or error-checking.
//
// POSIX errors of lock, tryLock, spinLock and unlock are not reported: the
// call answers false and keeps the code as the last error. Creating the
// mutex is safe when several threads make their first lock at the same time.
class hMutex {
 public:
  // Holds any int: every value other than 0 and 1 means error-checking, where
  // relocking by the owner and unlocking by another thread fail.
  enum LockPolicy : int {
    lockPolicyRecursive = 0,  // the owner may lock again; each lock needs its unlock
    lockPolicyPlain = 1,      // the POSIX default type
    lockPolicyErrorCheck = 2
  };

  // Creates the POSIX mutex at once only when createNow is true.
  explicit hMutex(bool createNow = false, LockPolicy policy = lockPolicyRecursive);
  virtual ~hMutex();

  // When not yet created: takes the policy and creates the mutex; else nothing.
  virtual void initialize(LockPolicy policy);
  // Blocking lock; true on success.
  virtual bool lock();
  // Non-blocking lock; false when the mutex is held elsewhere (EBUSY).
  virtual bool tryLock();
  // Up to n blocking attempts (0 means 5), stopping at the first success.
  virtual bool spinLock(unsigned n);
  // True on success; unlocking a mutex never created is a fatal error.
  virtual bool unlock();
  virtual bool hasInitialized() const;
  // The result of the last POSIX call.
  virtual int getLastError() const;
  virtual LockPolicy getLockPolicy() const;

  hMutex(hMutex const&) = delete;
  hMutex& operator=(hMutex const&) = delete;

 private:
  struct MutexData;
  enum CreateStep { createDone, createNoMemory, createAttributes, createType, createMutex };
  struct CreateFailure {
    CreateStep step;
    int code;  // the POSIX result of the failed step
  };

  // The POSIX mutex, created when there is none yet.
  MutexData* myMutexData();
  CreateFailure myCreateMutex();
  // The fatal report of a failed creation; nothing for createDone.
  static void myReport(CreateFailure const& failure);

  std::atomic<MutexData*> myData;  // null until created; owned
  // Written and read relaxed: the code is not ordered with anything else, and
  // a full fence on every lock and unlock would cost more than the lock.
  std::atomic<int> myLastError;
  LockPolicy myPolicy;
};

#endif
