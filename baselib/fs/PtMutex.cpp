// Thread wrappers: mutexes held by handles.
#include "baselib/fs/PtMutex.h"

#include <errno.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The handle holds the mutex's address as an integer; a handle of 0 gives a null pointer, which
// each wrapper answers with EINVAL.
pthread_mutex_t* mutexOf(int64_t const* handle) {
  return reinterpret_cast<pthread_mutex_t*>(static_cast<intptr_t>(*handle));
}

}  // namespace

extern "C" {

int32_t pt_mutex_init_(int64_t* mutex, int64_t* attributes) {
  // Allocated with calloc so that pt_mutex_destroy_ can release it with free; the handle is set
  // before initialisation, so it holds the block even when pthread_mutex_init fails.
  auto* m = static_cast<pthread_mutex_t*>(std::calloc(1, sizeof(pthread_mutex_t)));
  if (m == nullptr) return ENOMEM;
  *mutex = static_cast<int64_t>(reinterpret_cast<intptr_t>(m));
  pthread_mutexattr_t const* a =
      attributes != nullptr && *attributes != 0
          ? reinterpret_cast<pthread_mutexattr_t const*>(static_cast<intptr_t>(*attributes))
          : nullptr;
  return pthread_mutex_init(m, a);
}

int32_t pt_mutex_destroy_(int64_t* mutex) {
  pthread_mutex_t* m = mutexOf(mutex);
  if (m == nullptr) return EINVAL;
  int32_t result = pthread_mutex_destroy(m);
  // A mutex that could not be destroyed (for example one still locked) keeps its memory and its
  // handle, so it stays usable.
  if (result == 0) {
    std::free(m);
    *mutex = 0;
  }
  return result;
}

int32_t pt_mutex_lock_(int64_t* mutex) {
  pthread_mutex_t* m = mutexOf(mutex);
  return m == nullptr ? EINVAL : pthread_mutex_lock(m);
}

int32_t pt_mutex_unlock_(int64_t* mutex) {
  pthread_mutex_t* m = mutexOf(mutex);
  return m == nullptr ? EINVAL : pthread_mutex_unlock(m);
}

int32_t pt_mutex_trylock_(int64_t* mutex) {
  pthread_mutex_t* m = mutexOf(mutex);
  return m == nullptr ? EINVAL : pthread_mutex_trylock(m);
}

void pt_error_(int32_t* number) {
  std::printf("PT_error %s\n", std::strerror(*number));
  std::fflush(stdout);
}

int64_t pt_self_() { return static_cast<int64_t>(pthread_self()); }
}
