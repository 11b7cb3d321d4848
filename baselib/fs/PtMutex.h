#ifndef BASELIB_FS_PTMUTEX_H
#define BASELIB_FS_PTMUTEX_H

#include <cstdint>

// The thread wrappers of the base library's by-reference routines: a mutex
// is held by the caller as a handle, a 64-bit variable that stores the
// address of a mutex the wrapper allocated. Every wrapper takes its arguments
// by reference and returns the pthread result (0 on success, an error number
// otherwise); the caller reports a failure (pt_error_) and decides.
//
//   int64_t mutex = 0, attributes = 0;
//   if (int32_t e = pt_mutex_init_(&mutex, &attributes)) pt_error_(&e);
//   pt_mutex_lock_(&mutex); ... pt_mutex_unlock_(&mutex);
//   pt_mutex_destroy_(&mutex);
extern "C" {

// Allocates a zeroed mutex, stores it in the handle and initialises it; an
// attribute handle of 0 means default attributes.
int32_t pt_mutex_init_(int64_t* mutex, int64_t* attributes);
// Destroys the mutex; frees it (and clears the handle) only when that succeeded.
int32_t pt_mutex_destroy_(int64_t* mutex);
int32_t pt_mutex_lock_(int64_t* mutex);
int32_t pt_mutex_unlock_(int64_t* mutex);
int32_t pt_mutex_trylock_(int64_t* mutex);
// Prints "PT_error <system text>" on standard output.
void pt_error_(int32_t* number);
// The calling thread's id.
int64_t pt_self_();
}

#endif
