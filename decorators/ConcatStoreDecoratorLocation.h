#ifndef DECORATORS_CONCATSTOREDECORATORLOCATION_H
#define DECORATORS_CONCATSTOREDECORATORLOCATION_H

struct ConcatStoreDecoratorData;

// One piece of a read of the concat or gather view: instances first to last
// (count of them). For the concat view they are counted within one attribute
// set, named by data; the gather view's pieces are ranges of the view itself
// and name no set (data null).
struct ConcatStoreDecoratorLocation {
  ConcatStoreDecoratorData const* data = nullptr;
  unsigned int first = 0;
  unsigned int last = 0;
  unsigned int count = 0;
};

#endif
