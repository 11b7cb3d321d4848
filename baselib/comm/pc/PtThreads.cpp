// Thread wrappers: POSIX threads, attributes, mutexes and condition variables
// held by handles.
#include "baselib/comm/pc/PtThreads.h"

#include <errno.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Implements the pt_ wrappers. allocateInto callocs each object and stores its address in the
// caller's handle, and objectOf turns a handle back into a pointer, giving null when the handle
// pointer is null. The destroy calls free the object only when the pthread destroy succeeded. A
// counter guarded by its own mutex rises in pt_create_ and falls in pt_join_. The spin lock calls
// through PtThreads::tryLock, a replaceable function pointer, before falling back to a blocking
// lock.
template <class T>
T* objectOf(intptr_t const* handle) {
  return handle == nullptr ? nullptr : reinterpret_cast<T*>(*handle);
}

// A zero-filled object of type T stored in the handle; null when memory is short.
template <class T>
T* allocateInto(intptr_t* handle) {
  auto* object = static_cast<T*>(std::calloc(1, sizeof(T)));
  // When calloc fails, the handle is left as it was.
  if (object != nullptr) *handle = reinterpret_cast<intptr_t>(object);
  return object;
}

// The thread counter and its mutex. The mutex is initialised statically, so
// it exists before the first pt_create_ and a join before any create is safe.
pthread_mutex_t theCounterMutex = PTHREAD_MUTEX_INITIALIZER;
int32_t theThreads = 0;

void count(int32_t change) {
  pthread_mutex_lock(&theCounterMutex);
  // The counter changes only under theCounterMutex, so creates and joins on different threads do
  // not lose updates.
  theThreads += change;
  pthread_mutex_unlock(&theCounterMutex);
}

}  // namespace

namespace PtThreads {

TryLock& tryLock() {
  // Being a function-local static, a replacement written through the returned reference stays in
  // place until it is written back.
  static TryLock call = pthread_mutex_trylock;
  return call;
}

}  // namespace PtThreads

extern "C" {

int32_t pt_attr_init_(intptr_t* attributes) {
  auto* a = allocateInto<pthread_attr_t>(attributes);
  return a == nullptr ? ENOMEM : pthread_attr_init(a);
}

int32_t pt_attr_destroy_(intptr_t* attributes) {
  auto* a = objectOf<pthread_attr_t>(attributes);
  if (a == nullptr) return EINVAL;
  int32_t result = pthread_attr_destroy(a);
  if (result == 0) {
    std::free(a);
    *attributes = 0;
  }
  return result;
}

int32_t pt_attr_setscope_(intptr_t* attributes, int32_t* scope) {
  auto* a = objectOf<pthread_attr_t>(attributes);
  if (a == nullptr) return EINVAL;
  switch (*scope) {
    case 1: return pthread_attr_setscope(a, PTHREAD_SCOPE_PROCESS);
    case 2: return pthread_attr_setscope(a, PTHREAD_SCOPE_SYSTEM);
    default: return EINVAL;
  }
}

int32_t pt_attr_setdetachstate_(intptr_t* attributes, int32_t* state) {
  auto* a = objectOf<pthread_attr_t>(attributes);
  if (a == nullptr) return EINVAL;
  switch (*state) {
    case 1: return pthread_attr_setdetachstate(a, PTHREAD_CREATE_JOINABLE);
    case 2: return pthread_attr_setdetachstate(a, PTHREAD_CREATE_DETACHED);
    default: return EINVAL;
  }
}

int32_t pt_attr_setstacksize_(intptr_t* attributes, intptr_t* size) {
  auto* a = objectOf<pthread_attr_t>(attributes);
  // A negative size is refused before the cast to size_t, where -1 would become the largest
  // possible size.
  if (a == nullptr || *size < 0) return EINVAL;
  size_t current = 0;
  pthread_attr_getstacksize(a, &current);  // read as the wrapper always did; the answer is not needed
  return pthread_attr_setstacksize(a, static_cast<size_t>(*size));
}

int32_t pt_create_(intptr_t* thread, intptr_t* attributes, void* (*start)(void*), void* argument) {
  auto* cell = allocateInto<pthread_t>(thread);
  int32_t result = ENOMEM;
  // A null handle pointer or a handle of 0 passes null, which means the default attributes.
  if (cell != nullptr) result = pthread_create(cell, objectOf<pthread_attr_t>(attributes), start, argument);
  count(1);
  return result;
}

int32_t pt_join_(intptr_t* thread) {
  auto* cell = objectOf<pthread_t>(thread);
  if (cell == nullptr) return EINVAL;
  // The cell is freed and the counter lowered whatever pthread_join answered.
  int32_t result = pthread_join(*cell, nullptr);
  std::free(cell);
  *thread = 0;
  count(-1);
  return result;
}

void pt_exit_(void* value) { pthread_exit(value); }

intptr_t pt_self_() { return static_cast<intptr_t>(pthread_self()); }

int32_t pt_nthreads_() { return theThreads; }

int32_t pt_sleep_(int32_t* seconds) {
  // A negative count is taken as 0, so -5 returns at once with 0.
  return static_cast<int32_t>(sleep(static_cast<unsigned>(*seconds < 0 ? 0 : *seconds)));
}

int32_t pt_mutex_init_(intptr_t* mutex, intptr_t* attributes) {
  auto* m = allocateInto<pthread_mutex_t>(mutex);
  if (m == nullptr) return ENOMEM;
  return pthread_mutex_init(m, objectOf<pthread_mutexattr_t>(attributes));
}

int32_t pt_mutex_destroy_(intptr_t* mutex) {
  auto* m = objectOf<pthread_mutex_t>(mutex);
  if (m == nullptr) return EINVAL;
  int32_t result = pthread_mutex_destroy(m);
  if (result == 0) {
    std::free(m);
    *mutex = 0;
  }
  return result;
}

int32_t pt_mutex_lock_(intptr_t* mutex) {
  auto* m = objectOf<pthread_mutex_t>(mutex);
  return m == nullptr ? EINVAL : pthread_mutex_lock(m);
}

int32_t pt_mutex_unlock_(intptr_t* mutex) {
  auto* m = objectOf<pthread_mutex_t>(mutex);
  return m == nullptr ? EINVAL : pthread_mutex_unlock(m);
}

int32_t pt_mutex_trylock_(intptr_t* mutex) {
  auto* m = objectOf<pthread_mutex_t>(mutex);
  return m == nullptr ? EINVAL : pthread_mutex_trylock(m);
}

int32_t pt_mutex_spin_lock_(intptr_t* mutex, int32_t* tries) {
  auto* m = objectOf<pthread_mutex_t>(mutex);
  if (m == nullptr) return EINVAL;
  int32_t attempts = *tries > 0 ? *tries : 100;
  // The pointer is read once per call, so a replacement during the spin does not affect this lock.
  PtThreads::TryLock tryLock = PtThreads::tryLock();
  for (int32_t k = 0; k < attempts; ++k)
    if (tryLock(m) == 0) return 0;
  // The blocking lock runs only after every try found the mutex busy.
  int32_t result = pthread_mutex_lock(m);
  if (result == EBUSY) {
    std::printf("mutex lock error\n");
    std::fflush(stdout);
    std::exit(1);
  }
  return result;
}

int32_t pt_cond_init_(intptr_t* condition, intptr_t* attributes) {
  auto* c = allocateInto<pthread_cond_t>(condition);
  if (c == nullptr) return ENOMEM;
  return pthread_cond_init(c, objectOf<pthread_condattr_t>(attributes));
}

int32_t pt_cond_wait_(intptr_t* condition, intptr_t* mutex) {
  auto* c = objectOf<pthread_cond_t>(condition);
  auto* m = objectOf<pthread_mutex_t>(mutex);
  return c == nullptr || m == nullptr ? EINVAL : pthread_cond_wait(c, m);
}

int32_t pt_cond_signal_(intptr_t* condition) {
  auto* c = objectOf<pthread_cond_t>(condition);
  return c == nullptr ? EINVAL : pthread_cond_signal(c);
}

void pt_error_(int32_t* number) {
  std::printf("PT_error %s\n", std::strerror(*number));
  std::fflush(stdout);
}

void pt_printi_(char const* text, int32_t* value) {
  std::printf("%s %d\n", text, *value);
  std::fflush(stdout);
}
}
