#ifndef FRAMEWORK_STOREFACTORY_H
#define FRAMEWORK_STOREFACTORY_H

#include <list>

#include "framework/Store.h"
#include "utility/hHandle.h"

class Project;

// Where a store object is made for a project: create gives a new, unopened
// store of the class that serves the project's type (the caller opens or
// creates it). Static operations only.
//
// Stores handed in by pushStore are returned by create first, oldest first,
// whatever project is passed (an empty handle included). The queue is
// process-wide and unguarded; it is released at exit.
class StoreFactory {
 public:
  // The oldest pushed store, else an in-memory store for a unit-test
  // project, a Tamsu store for a Tamsu project and the store core over
  // attribute sets for every other type. With nothing queued, an empty
  // project handle is fatal.
  static hHandle<Store> create(hHandle<Project> project);
  static void pushStore(hHandle<Store> store);
  // Releases every queued store.
  static void clearStores();

  StoreFactory() = delete;

 private:
  static std::list<hHandle<Store> > myPushedStores;
};

#endif
