#ifndef DECORATORS_BINDECORATOR_H
#define DECORATORS_BINDECORATOR_H

#include <vector>

#include "decorators/Binner.h"
#include "decorators/StoreDecoratorImp.h"
#include "model/Attribute.h"

// A store decorator that presents one attribute's values replaced by bin
// values: every read of that attribute (by range, list, groups or keys)
// passes the values read from the decorated store through a Binner, so the
// unique values and groups of the attribute are its bin values. Other
// attributes read unchanged, and everything else (descriptions, counts,
// writes, which are not unbinned) is the decorated store's.
//   BinDecorator binned(store);
//   binned.open(binner, Attribute("OFFSET", "", hFLOAT32, 1, 0.0, 0.0));
//   binned.getUnique(offsets, hUtlSort::SortOrder::ASCENDING);  // bin values
// Until open(Binner, Attribute) it passes every value through unchanged.
class BinDecorator : public StoreDecoratorImp {
 public:
  // Reads nothing; bins nothing.
  explicit BinDecorator(hHandle<Store> const& store);
  ~BinDecorator() override;

  // The decorated store's opens, beside the open below.
  void open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  void open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  Store& operator=(PropertyI const& properties) override;

  // The store's instances, the binned attribute's values binned.
  void doReadList(Attribute& values, std::vector<unsigned int> const& instances) const override;
  // As the list read; with first and last both 0 (last 0 standing for the
  // number of instances) the binned attribute is returned empty.
  void doReadRange(Attribute& values, unsigned int first, unsigned int last) const override;

  // Bins the attribute of attribute's name with a copy of binner from now
  // on (sharing its bins). Checks nothing; may be called again to rebin,
  // though groups already built from binned values are kept.
  virtual void open(Binner const& binner, Attribute const& attribute);

 private:
  // Bins every value of every instance held.
  void doDecoration(Attribute& values) const;

  Binner myBinner;
  Attribute myAttribute;
};

#endif
