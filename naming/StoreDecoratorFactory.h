#ifndef NAMING_STOREDECORATORFACTORY_H
#define NAMING_STOREDECORATORFACTORY_H

#include "framework/Store.h"
#include "utility/hHandle.h"

class Attribute;
class AttributeSelectDecorator;
class Binner;
class BindStoreDecorator;
class ConcatStoreDecorator;
class SelectStoreDecorator;
class SortStoreDecorator;
class StoreDescription;
class hFilename;

// Builders that put store decorators on stores, and the two operations that
// take them off again. A builder takes the store by value, wraps it in one
// new decorator (which keeps a handle to the store) and returns the
// decorator as the new top store; the caller keeps that in place of the
// store it passed and stacks further decorators by passing the top on. No
// builder opens, checks or reads the store.
//   hHandle<SortStoreDecorator> sort;
//   hHandle<Store> top = StoreDecoratorFactory::addSort(store, sort);
//   sort->addSortKey(hUCString("CDP"), hUtlSort::SortOrder::ASCENDING);  // top reads in CDP order
//
// The decorator is held by a new master handle (plain deletion, single
// threaded); the returned top and, where a builder has one, the caller's
// typed handle share it. A builder sets the typed handle only once the
// decorator is built and its set-up step has run: when either fails, the
// failure passes to the caller, the half-built decorator is deleted, and the
// caller's store and typed handle are as they were.
class StoreDecoratorFactory {
 public:
  StoreDecoratorFactory() = delete;

  // An attribute-mapping decorator with the expressions of mapFile compiled;
  // when the file cannot be compiled the failure passes to the caller, whose
  // store stays as it was (open).
  static hHandle<Store> addAttributeMapping(hHandle<Store> store, hFilename const& mapFile);
  // An infill decorator, each group padded over its own range and step.
  static hHandle<Store> addInfill(hHandle<Store> store);
  // A bin decorator opened with binner for attribute.
  static hHandle<Store> addBin(hHandle<Store> store, Binner const& binner, Attribute const& attribute);
  // A merge decorator whose first store is store, with its read-ahead budget
  // in megabytes and its order; further stores are added to the decorator.
  static hHandle<Store> addMerge(hHandle<Store> store, unsigned int cacheMegabytes, bool ascending);
  static hHandle<Store> addRestoreMute(hHandle<Store> store);
  // A scratch decorator (through addDecorator): closing it deletes the store.
  static hHandle<Store> addScratch(hHandle<Store> store);
  static hHandle<Store> addGather(hHandle<Store> store);
  static hHandle<Store> addConcat(hHandle<Store> store);
  static hHandle<Store> addConcat(hHandle<Store> store, hHandle<ConcatStoreDecorator>& decorator);
  // An attribute-selection decorator, also handed out through decorator so
  // that the caller can choose the attributes it shows.
  static hHandle<Store> addAttributeSelect(hHandle<Store> store, hHandle<AttributeSelectDecorator>& decorator);
  // A sort decorator without keys; the caller adds them through decorator.
  static hHandle<Store> addSort(hHandle<Store> store, hHandle<SortStoreDecorator>& decorator);
  // A bind decorator; the caller adds further stores through decorator.
  static hHandle<Store> addBind(hHandle<Store> store, hHandle<BindStoreDecorator>& decorator);
  // A select decorator sharing a new, empty operator collection (every
  // instance until the caller adds operators through decorator).
  static hHandle<Store> addSelect(hHandle<Store> store, hHandle<SelectStoreDecorator>& decorator);
  // A decorator of class D, built from the store alone, also handed out
  // through decorator.
  template <class D>
  static hHandle<Store> addDecorator(hHandle<Store> store, hHandle<D>& decorator);
  // Refused, whatever the arguments: "Not supported ... no Hesk available!".
  static hHandle<Store> addOffloadCrosslines(hHandle<Store> store, unsigned int size, StoreDescription* description);
  static hHandle<Store> addOffloadGather(hHandle<Store> store, unsigned int size, StoreDescription* description);

  // The store below the top decorator, which gives it up (and then holds no
  // store); a new handle of store when it is no decorator. An empty handle,
  // here or given back by a decorator stripped before, is the handle's
  // "Trying to get a NULL pointer".
  static hHandle<Store> removeDecorator(hHandle<Store> store);
  // The first store below every decorator of the stack; each decorator on
  // the way gives up its store.
  static hHandle<Store> removeAllDecorators(hHandle<Store> store);

 private:
  // Sets the caller's typed handle to the decorator made and returns the
  // top that shares it.
  template <class D>
  static hHandle<Store> myHandOut(hHandle<D> const& made, hHandle<D>& decorator) {
    decorator = made;
    return myTop(made);
  }
  // A store handle sharing made's count.
  template <class D>
  static hHandle<Store> myTop(hHandle<D> const& made) {
    hHandle<Store> top;
    top.assign(made);
    return top;
  }
};

template <class D>
hHandle<Store> StoreDecoratorFactory::addDecorator(hHandle<Store> store, hHandle<D>& decorator) {
  hHandle<D> made(new D(store));
  return myHandOut(made, decorator);
}

#endif
