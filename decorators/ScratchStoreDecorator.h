#ifndef DECORATORS_SCRATCHSTOREDECORATOR_H
#define DECORATORS_SCRATCHSTOREDECORATOR_H

#include "framework/StoreDecorator.h"

// A store decorator for a scratch store, one that exists only while it is
// used: it behaves exactly like the decorated store, except that closing it,
// or destroying it while still open, closes the decorated store and deletes
// it from its project (by the name and version the store gave before it was
// closed).
//   hHandle<Store> scratch(new ScratchStoreDecorator(store));
//   scratch->read(values, 1, 10);
//   scratch->close();  // closed and deleted; a second close does nothing
class ScratchStoreDecorator : public StoreDecorator {
 public:
  explicit ScratchStoreDecorator(hHandle<Store> const& store);
  // Closes and deletes the store unless a close has run to its end; a
  // failure there is reported as an error and never leaves the destructor.
  ~ScratchStoreDecorator() override;

  // Takes the store's project, name and version, closes the store and asks
  // the project to delete it; once this has run to its end, a further close
  // does nothing. A project that answers that it did not delete the store is
  // reported as an error. A store without a project fails with the handle's
  // NULL error once closed, and the close counts as not done.
  void close() override;
  // The decorated store gets the properties.
  Store& operator=(PropertyI const& properties) override;

 private:
  bool myClosed;
};

#endif
