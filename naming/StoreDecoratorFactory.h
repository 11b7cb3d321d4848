#ifndef NAMING_STOREDECORATORFACTORY_H
#define NAMING_STOREDECORATORFACTORY_H

#include "utility/hHandle.h"

class AttributeSelectDecorator;
class Store;

// Builders that put store decorators on stores. A builder takes the store
// by value, wraps it in one new decorator (which keeps a handle to the
// store) and returns the decorator as the new top store; the caller keeps
// that in place of the store it passed and stacks further decorators by
// passing the top on. No builder opens, checks or reads the store.
//
// The decorator is held by a new master handle (plain deletion, single
// threaded); the returned top and, where a builder has one, the caller's
// typed handle share it. A builder with a typed handle sets that handle only
// once the decorator is built: when construction fails, the typed handle
// still holds what it held and the caller's store is untouched.
class StoreDecoratorFactory {
 public:
  StoreDecoratorFactory() = delete;

  // An attribute-selection decorator over the store, also handed out through
  // decorator so that the caller can choose the attributes it shows.
  static hHandle<Store> addAttributeSelect(hHandle<Store> store, hHandle<AttributeSelectDecorator>& decorator);
};

#endif
