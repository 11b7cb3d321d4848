#ifndef DECORATORS_GATHERSTOREDECORATOR_H
#define DECORATORS_GATHERSTOREDECORATOR_H

#include <list>
#include <memory>
#include <vector>

#include "decorators/ConcatStoreDecorator.h"

// A read-only store decorator that presents all attribute sets of one store
// interleaved: with N sets, view instance v is instance (v - 1) div N + 1 of
// set (v - 1) mod N + 1, so a run of N consecutive view instances gathers the
// instances at one place of every set. The sets must hold equally many
// instances. Keys, attributes, the set name, the checks and the refusals are
// the concat decorator's, without a generated attribute.
//   GatherStoreDecorator gather(store);  // an open store of equal sets
//   Attribute trace = gather.getAttribute(hUCString("TRACE"));
//   gather.read(trace, 1, gather.getNInstances());  // set 1, 2, ... in turn
//
// Reads go through a cache that holds, for every set, a window of
// consecutive instances of all its attributes: a missed instance refills its
// set's window with one read per attribute of that instance and the
// read-ahead count after it, so the store is switched between sets only
// when a window runs out. The read-ahead count is the cache size (256
// megabytes, or GATHERSTOREDECORATOR_CACHESIZE read at construction)
// divided by the bytes of one instance of every attribute of every set. The
// cache is built by the first read and kept; a build that fails is made
// anew by the next read.
class GatherStoreDecorator : public ConcatStoreDecorator {
 public:
  // Reads nothing from the store; takes the cache size from the environment
  // when GATHERSTOREDECORATOR_CACHESIZE is set (decimal, as strtol reads it;
  // below 1 is refused) and reports it.
  explicit GatherStoreDecorator(hHandle<Store> const& store);
  ~GatherStoreDecorator() override;

  // The decorated store gets the properties.
  Store& operator=(PropertyI const& properties) override;

  // The cache size in megabytes; below 1 is refused. Once the cache is
  // built, the read-ahead count follows the new size at once (a size too
  // small for two instances of everything is refused, keeping the old one);
  // the current size changes nothing.
  void setCacheSize(int megabytes);
  int getCacheSize() const;

 protected:
  // One piece of the view, checked.
  void myConvertRangeToLocations(unsigned int first, unsigned int last, Locations& locations) const override;
  // Changes nothing: no attribute is generated.
  void myAddKeys(std::list<Attribute>& attributes, KeyList& keys) const override;
  // Reads the view's instances through the cache.
  void myAppend(Attribute& values, Locations const& locations) const override;
  // Refuses sets of unequal instance counts.
  void myCheckSets(std::vector<ConcatStoreDecoratorData> const& sets) const override;

 private:
  class CacheAttribute;
  class CacheData;

  std::unique_ptr<CacheData> myCacheData;
};

#endif
