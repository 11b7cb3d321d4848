#ifndef DECORATORS_CONCATSTOREDECORATORDATA_H
#define DECORATORS_CONCATSTOREDECORATORDATA_H

#include "utility/hLCString.h"

// One attribute set of a store as the concat and gather decorators see it:
// its name, its place in the sequence of sets and, for the concat view, the
// view instances it covers (first to last, numbered from 1). The counts are
// taken once, when the store is walked.
struct ConcatStoreDecoratorData {
  hLCString name;          // the set's name as the store reports it
  unsigned int first = 0;  // view number of the set's first instance
  unsigned int last = 0;   // view number of its last instance (first + count - 1)
  unsigned int count = 0;  // the set's instances
  int sequence = 0;        // position in the sequence of sets, from 1
};

#endif
