#ifndef GEOMETRY_TESTING_GRIDTESTSUPPORT_H
#define GEOMETRY_TESTING_GRIDTESTSUPPORT_H

// Test support (included by tests only): the failures of bin-grid operations.

#include <string>

#include "utility/testing/TestSupport.h"

// "origin|text" of the UtlExcept that f raises in a quiet scope;
// "<nothing raised>" when it raises none.
template <class F>
std::string failureOf(F f) {
  Raised r = quietlyRaisedBy(f);
  return r.raised ? r.method + "|" + r.reason : r.reason;
}

#endif
