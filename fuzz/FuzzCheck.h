#ifndef FUZZ_FUZZCHECK_H
#define FUZZ_FUZZCHECK_H

#include "utility/UtlExcept.h"

// The two checks every fuzz target makes: a broken promise stops the run at
// once, and a refusal through the system's exception is an accepted outcome.
namespace fuzzing {

// Stops the run (and so reports the input) when condition is false.
inline void check(bool condition) {
  if (!condition) __builtin_trap();
}

// Runs f; a UtlExcept it raises is a refusal, which is allowed.
template <class F>
void attempt(F f) {
  try {
    f();
  } catch (UtlExcept const&) {
  }
}

}  // namespace fuzzing

#endif
