#ifndef FRAMEWORK_TESTING_FACTORYQUEUES_H
#define FRAMEWORK_TESTING_FACTORYQUEUES_H

// For tests: the store factory and the attribute-set factory hand out pushed
// stores and sets from process-wide queues. A fixture that pushes calls
// clearFactoryQueues when it ends (TearDown), so that nothing it queued,
// which may point into the fixture, outlives it in the queues and reaches
// the next test of the same process or the exit.

#include "framework/StoreFactory.h"
#include "naming/AttributeSetFactory.h"

// Releases every queued store and set.
inline void clearFactoryQueues() {
  StoreFactory::clearStores();
  AttributeSetFactory::clearAttributeSets();
}

#endif
