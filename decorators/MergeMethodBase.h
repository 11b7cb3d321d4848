#ifndef DECORATORS_MERGEMETHODBASE_H
#define DECORATORS_MERGEMETHODBASE_H

#include <list>
#include <vector>

#include "framework/Store.h"
#include "model/Attribute.h"
#include "model/AttributeMatch.h"
#include "model/KeyList.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hUCString.h"

namespace Merge {

// The base of the ways of merging several stores that share one key list
// into one read-only view ordered by the primary key: it takes the stores,
// holds the read-ahead budget and the direction (ascending unless reversed)
// and gates validation. Stores are taken until the first query; that query
// validates and collates them once, and from then on the view is fixed:
// adding a store or changing the direction is refused. reset goes back to
// an empty merge that takes stores again.
//
// The queries are the implementation's (MergeMethodNoSecondarySort); each
// validates first when that has not been done.
//   Merge::MergeMethodNoSecondarySort merge;
//   merge.addStore(a);  merge.addStore(b);
//   merge.read(offsets, 1, merge.getNInstances());  // in primary-key order
class MergeMethodBase {
 public:
  // No store, a budget of 0, ascending, not validated.
  MergeMethodBase();
  virtual ~MergeMethodBase();
  MergeMethodBase(MergeMethodBase const&) = delete;
  MergeMethodBase& operator=(MergeMethodBase const&) = delete;

  // The instances of the view.
  virtual unsigned int getNInstances() const = 0;
  // Instances first to last of the view.
  virtual void read(Attribute& values, unsigned int first, unsigned int last) const = 0;
  // The listed instances of the view, in list order.
  virtual void read(Attribute& values, std::vector<unsigned int> const& instances) const = 0;
  // The descriptions of the merged attributes.
  virtual std::list<Attribute> getAttributeList() const = 0;
  virtual void getAttributeList(std::list<Attribute>& list) const = 0;
  virtual std::list<Attribute> getAttributeList(hUCString const& className,
                                                AttributeMatch::AttributeMatchType mode) const = 0;
  // The one attribute-set name of the view.
  virtual hLCString getAttributeSetName() const = 0;
  virtual std::list<hLCString> getAttributeSetList() const = 0;
  virtual void getAttributeSetList(std::list<hLCString>& names) const = 0;
  // The merge's key list (the first store's).
  virtual KeyList getKeyList() const = 0;
  virtual void getKeyList(KeyList& keys) const = 0;
  // Accepts a blank name or the view's set name; refuses any other.
  virtual void openAttributeSet(hLCString const& name) = 0;
  virtual bool hasAttribute(hUCString const& name) const = 0;
  virtual Attribute getAttribute(hUCString const& name) const = 0;

  // Takes one more store; refused once validated.
  void addStore(hHandle<Store> store);
  // Descending order when true; refused once validated.
  void setReverse(bool reverse);
  // An empty merge taking stores again, with a budget of 0; the direction stays.
  void reset();
  // Validates and collates the stores unless done; the const form changes
  // the merge all the same (validation is deferred work of a const query).
  void validateStores();
  void validateStores() const;

  // The read-ahead budget of validation's key scans, in megabytes.
  void setCacheMegabytes(unsigned int megabytes);
  unsigned int getCacheMegabytes() const;
  bool isValidated() const;
  bool isReverse() const;

 protected:
  virtual void myDoReset() = 0;
  virtual void myDoAddStore(hHandle<Store>& store) = 0;
  virtual void myDoValidateStores() = 0;
  // myDoValidateStores unless validated; validated only when it succeeds.
  void myValidateStores();

 private:
  unsigned int myCacheMegabytes;
  bool myValidated;
  bool myReverse;
};

}  // namespace Merge

#endif
