#ifndef BASELIB_COMM_PC_PTTHREADS_H
#define BASELIB_COMM_PC_PTTHREADS_H

#include <pthread.h>

#include <cstdint>

// The thread wrappers of the base library's by-reference routines: POSIX
// threads, attributes, mutexes and condition variables held by the caller as
// handles, pointer-sized variables that store the address of an object the
// wrapper allocated (zero-filled). Every wrapper takes its arguments by
// reference and returns the pthread result (0 on success, an error number
// otherwise); the caller reports a failure (pt_error_) and decides. A handle
// of 0 given to a wrapper that uses the object answers EINVAL.
//
//   intptr_t mutex = 0, attributes = 0;   // attributes 0: the defaults
//   if (int32_t e = pt_mutex_init_(&mutex, &attributes)) pt_error_(&e);
//   pt_mutex_lock_(&mutex); ... pt_mutex_unlock_(&mutex);
//   pt_mutex_destroy_(&mutex);
extern "C" {

// --- thread attributes ---------------------------------------------------------
// Allocates a thread-attribute object into the handle and initialises it.
int32_t pt_attr_init_(intptr_t* attributes);
// Destroys it; frees it (and clears the handle) only when that succeeded.
int32_t pt_attr_destroy_(intptr_t* attributes);
// Scope code 1 process, 2 system; any other code answers EINVAL.
int32_t pt_attr_setscope_(intptr_t* attributes, int32_t* scope);
// State code 1 joinable, 2 detached; any other code answers EINVAL.
int32_t pt_attr_setdetachstate_(intptr_t* attributes, int32_t* state);
// Sets the stack size in bytes.
int32_t pt_attr_setstacksize_(intptr_t* attributes, intptr_t* size);

// --- threads -------------------------------------------------------------------------
// Allocates a thread cell into the handle and starts the routine with the
// argument as given, with the attributes of the handle (0: the defaults);
// the thread counter rises by 1 whatever pthread_create answered.
int32_t pt_create_(intptr_t* thread, intptr_t* attributes, void* (*start)(void*), void* argument);
// Joins the thread (its exit value is dropped), frees the cell and clears
// the handle; the thread counter falls by 1.
int32_t pt_join_(intptr_t* thread);
// Ends the calling thread with the value as given.
[[noreturn]] void pt_exit_(void* value);
// The calling thread's id.
intptr_t pt_self_();
// Threads made by pt_create_ and not yet joined.
int32_t pt_nthreads_();
// Sleeps; the seconds left when a signal ended the sleep early.
int32_t pt_sleep_(int32_t* seconds);

// --- mutexes -------------------------------------------------------------------------
// Allocates a mutex into the handle and initialises it; an attribute handle
// of 0 (or a null pointer) means the default attributes.
int32_t pt_mutex_init_(intptr_t* mutex, intptr_t* attributes);
// Destroys the mutex; frees it (and clears the handle) only when that
// succeeded, so a locked mutex keeps its handle.
int32_t pt_mutex_destroy_(intptr_t* mutex);
int32_t pt_mutex_lock_(intptr_t* mutex);
int32_t pt_mutex_unlock_(intptr_t* mutex);
int32_t pt_mutex_trylock_(intptr_t* mutex);
// Tries the lock up to tries times back to back (100 for 0 or less), then
// blocks. A blocking lock that answers EBUSY prints "mutex lock error" and
// ends the process with status 1.
int32_t pt_mutex_spin_lock_(intptr_t* mutex, int32_t* tries);

// --- condition variables ---------------------------------------------------------
// Allocates a condition variable into the handle and initialises it (an
// attribute handle of 0 means the defaults).
int32_t pt_cond_init_(intptr_t* condition, intptr_t* attributes);
int32_t pt_cond_wait_(intptr_t* condition, intptr_t* mutex);
int32_t pt_cond_signal_(intptr_t* condition);

// --- printing ----------------------------------------------------------------------
// Prints "PT_error <system text>" on standard output.
void pt_error_(int32_t* number);
// Prints "<text> <value>" on standard output.
void pt_printi_(char const* text, int32_t* value);
}

namespace PtThreads {
// The try-lock call of the spin lock: pthread_mutex_trylock until a test
// puts a counting stand-in in its place.
using TryLock = int (*)(pthread_mutex_t*);
TryLock& tryLock();
}  // namespace PtThreads

#endif
