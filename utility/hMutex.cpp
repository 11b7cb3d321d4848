#include "utility/hMutex.h"

#include <pthread.h>

#include <mutex>
#include <new>

#include "utility/Message.h"

struct hMutex::MutexData {
  pthread_mutex_t mutex;
  pthread_mutexattr_t attributes;
};

namespace {

// Serialises the creation of POSIX mutexes, so that two threads making the
// first lock of one mutex at the same time create it once.
std::mutex& creationLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

hMutex::hMutex(bool createNow, LockPolicy policy) : myData(nullptr), myLastError(0), myPolicy(policy) {
  if (createNow) myMutexData();
}

hMutex::~hMutex() {
  MutexData* data = myData.load(std::memory_order_acquire);
  if (data) {
    pthread_mutex_destroy(&data->mutex);
    pthread_mutexattr_destroy(&data->attributes);
    delete data;
  }
}

void hMutex::initialize(LockPolicy policy) {
  CreateFailure failure{createDone, 0};
  {
    std::lock_guard<std::mutex> guard(creationLock());
    if (myData.load(std::memory_order_acquire)) return;
    myPolicy = policy;
    failure = myCreateMutex();
  }
  myReport(failure);
}

hMutex::MutexData* hMutex::myMutexData() {
  MutexData* data = myData.load(std::memory_order_acquire);
  if (data) return data;
  CreateFailure failure{createDone, 0};
  {
    std::lock_guard<std::mutex> guard(creationLock());
    data = myData.load(std::memory_order_acquire);
    if (data) return data;
    failure = myCreateMutex();
  }
  myReport(failure);
  return myData.load(std::memory_order_acquire);
}

// Called with the creation lock held and no mutex made yet. On failure
// nothing is kept (the mutex stays not created) and the failure is returned,
// to be reported once the creation lock is given back.
hMutex::CreateFailure hMutex::myCreateMutex() {
  MutexData* data = new (std::nothrow) MutexData;
  if (!data) return CreateFailure{createNoMemory, 0};

  int r = pthread_mutexattr_init(&data->attributes);
  myLastError.store(r, std::memory_order_relaxed);
  if (r != 0) {
    delete data;
    return CreateFailure{createAttributes, r};
  }

  int type = PTHREAD_MUTEX_ERRORCHECK;
  if (myPolicy == lockPolicyRecursive)
    type = PTHREAD_MUTEX_RECURSIVE;
  else if (myPolicy == lockPolicyPlain)
    type = PTHREAD_MUTEX_DEFAULT;
  r = pthread_mutexattr_settype(&data->attributes, type);
  myLastError.store(r, std::memory_order_relaxed);
  if (r != 0) {
    pthread_mutexattr_destroy(&data->attributes);
    delete data;
    return CreateFailure{createType, r};
  }

  r = pthread_mutex_init(&data->mutex, &data->attributes);
  myLastError.store(r, std::memory_order_relaxed);
  if (r != 0) {
    pthread_mutexattr_destroy(&data->attributes);
    delete data;
    return CreateFailure{createMutex, r};
  }

  myData.store(data, std::memory_order_release);
  return CreateFailure{createDone, 0};
}

void hMutex::myReport(CreateFailure const& failure) {
  char const* origin = "hMutex::myCreateMutex";
  switch (failure.step) {
    case createDone:
      return;
    case createNoMemory:
      Message::fatal(origin, 0, "Could not allocate the memory for the mutex data!");
    case createAttributes:
      Message::fatal(origin, 0, "Error %d while calling pthread_mutexattr_init!", failure.code);
    case createType:
      Message::fatal(origin, 0, "Could not set the type of mutex, error %d!", failure.code);
    case createMutex:
      Message::fatal(origin, 0, "Could not create the mutex, error %d!", failure.code);
  }
}

bool hMutex::lock() {
  MutexData* data = myMutexData();
  int r = pthread_mutex_lock(&data->mutex);
  myLastError.store(r, std::memory_order_relaxed);
  return r == 0;
}

bool hMutex::tryLock() {
  MutexData* data = myMutexData();
  int r = pthread_mutex_trylock(&data->mutex);
  myLastError.store(r, std::memory_order_relaxed);
  return r == 0;
}

bool hMutex::spinLock(unsigned n) {
  MutexData* data = myMutexData();
  if (n == 0) n = 5;
  for (unsigned i = 0; i < n; ++i) {
    int r = pthread_mutex_lock(&data->mutex);
    myLastError.store(r, std::memory_order_relaxed);
    if (r == 0) return true;
  }
  return false;
}

bool hMutex::unlock() {
  MutexData* data = myData.load(std::memory_order_acquire);
  if (!data) Message::fatal("hMutex::unlock", 0, "Calling unlock on a non-allocated mutex!");
  // The success is recorded while the mutex is still held: once it is given
  // back, another thread may own it and destroy this object (the last
  // release of a multi-threaded handle does so).
  myLastError.store(0, std::memory_order_relaxed);
  int r = pthread_mutex_unlock(&data->mutex);
  if (r != 0) {
    // Nothing was released: the object is still ours to write.
    myLastError.store(r, std::memory_order_relaxed);
  }
  return r == 0;
}

bool hMutex::hasInitialized() const { return myData.load(std::memory_order_acquire) != nullptr; }

int hMutex::getLastError() const { return myLastError.load(std::memory_order_relaxed); }

hMutex::LockPolicy hMutex::getLockPolicy() const { return myPolicy; }
