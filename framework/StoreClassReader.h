#ifndef FRAMEWORK_STORECLASSREADER_H
#define FRAMEWORK_STORECLASSREADER_H

#include "framework/Store.h"
#include "utility/hHandle.h"

// The base of the readers that interpret one store by its class: it holds the
// store through a master handle and leaves to the derived reader whether the
// store is one it can read. A derived reader may put a handle of a decorator
// over the store in myStore and read through that from then on.
class StoreClassReader {
 public:
  // Keeps a master copy of the handle.
  explicit StoreClassReader(hHandle<Store> const& store);
  // Releases the store (which goes when this was its last master handle).
  virtual ~StoreClassReader();

  StoreClassReader(StoreClassReader const&) = delete;
  StoreClassReader& operator=(StoreClassReader const&) = delete;

  // Whether the store is one this reader can read.
  virtual bool isValid() const = 0;

 protected:
  hHandle<Store> myStore;
};

#endif
