#ifndef DECORATORS_CONCATSTOREDECORATOR_H
#define DECORATORS_CONCATSTOREDECORATOR_H

#include <list>
#include <map>
#include <vector>

#include "decorators/ConcatStoreDecoratorData.h"
#include "decorators/ConcatStoreDecoratorLocation.h"
#include "framework/StoreDecorator.h"
#include "model/Attribute.h"
#include "model/KeyList.h"
#include "utility/hUCString.h"
#include "utility/hUCStringTable.h"

// A read-only store decorator that presents all attribute sets of one store
// as a single attribute set: the instances of the store's first set, then
// those of the second, and so on in the order of the store's set list. The
// first set is the primary set: the view's set name, keys and attributes are
// its own, and every other set must have the same keys and attribute names.
// Unless the primary set has a key or attribute OFFSET.BIN, the view adds a
// generated attribute ATTRIBUTESET.SEQUENCE (described by the attribute
// definition of that name) holding, for each instance, the number of the set
// it comes from (from 1), and makes it the first key; offload stores
// (subclass "offloadheader" or "moffldheader") list it but keep their keys.
// The descriptions of the view's attributes are the primary set's; those of
// later sets are not compared beyond their names.
//   ConcatStoreDecorator concat(store);  // an open store of several sets
//   Attribute offsets = concat.getAttribute(hUCString("OFFSET"));
//   concat.read(offsets, 1, concat.getNInstances());  // set after set
//
// The store is walked and checked once, by the first call that needs the
// view (a failed walk is tried again by the next one); later changes of the
// store are not seen. Reads switch the decorated store from set to set and
// leave it switched; getNAttributes, and getAttribute and hasAttribute of a
// name the primary set lacks, answer from whichever set it stands switched
// to. Writes, new attributes and instances, and reads by groups and keys are
// refused ("Has not been written yet!").
class ConcatStoreDecorator : public StoreDecorator {
 public:
  // Reads nothing.
  explicit ConcatStoreDecorator(hHandle<Store> const& store);
  ~ConcatStoreDecorator() override;

  // The sum of the sets' instance counts.
  unsigned int getNInstances() const override;
  // The view's keys.
  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;
  // Refused.
  void addInstances(unsigned int n) override;
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, KeyList const& keys) override;
  void addAttribute(Attribute const& description) override;
  // The primary set's attributes, then the generated one when added.
  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  // Those of the class (mode 1: also those without a class), in list order.
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  // Instances first to last of the view (from 1, both within the view);
  // one value per instance in the order asked for.
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  // The listed instances of the view, in list order; every entry from 1 to
  // the view's count.
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  // Refused.
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, KeyList const& keys) const override;
  // The generated attribute's description, else the primary set's, else
  // the decorated store's.
  Attribute getAttribute(hUCString const& name) const override;
  bool hasAttribute(hUCString const& name) const override;
  // Accepts a blank name or the primary set's name and does nothing else;
  // any other name is refused.
  void openAttributeSet(hLCString const& name) override;
  // The primary set's name, alone.
  std::list<hLCString> getAttributeSetList() const override;
  void getAttributeSetList(std::list<hLCString>& names) const override;
  hLCString getAttributeSetName() const override;
  // The decorated store gets the properties.
  Store& operator=(PropertyI const& properties) override;

  // "OFFSET.BIN".
  static const hUCString myOffsetBinName;

 protected:
  typedef std::vector<ConcatStoreDecoratorLocation> Locations;

  // Appends the pieces of view instances first to last (checked first).
  virtual void myConvertRangeToLocations(unsigned int first, unsigned int last, Locations& locations) const;
  // Completes the view's attributes and keys at the end of the walk.
  virtual void myAddKeys(std::list<Attribute>& attributes, KeyList& keys) const;
  // Reads the pieces, in order, into values (resized to their total count).
  virtual void myAppend(Attribute& values, Locations const& locations) const;
  // Refuses sets the view cannot present, at the end of the walk; the
  // concat view takes any.
  virtual void myCheckSets(std::vector<ConcatStoreDecoratorData> const& sets) const;

  // Walks the store unless walked.
  void myValidateStore() const;
  // Refuses a range outside the view or running backwards.
  void myValidateRange(unsigned int first, unsigned int last) const;
  // Switches the decorated store to the named set.
  void mySwitchTo(hLCString const& setName) const;
  // Copies bytes of values; texts (hSTRING) are assigned one by one.
  static void myCopyValues(void* to, void const* from, long long bytes, bool texts);
  // The attribute sets in sequence order (after the walk).
  std::vector<ConcatStoreDecoratorData> const& mySets() const { return myData; }

 private:
  // Refuses a description of a primary set's attribute that differs from it.
  void myValidateAttribute(Attribute const& values) const;
  bool myIsGenerated(Attribute const& values) const;
  // The primary set's description of the name, or null.
  Attribute const* myPrimaryAttribute(hUCString const& name) const;
  // The runs of consecutive numbers of a list, in list order.
  static std::vector<std::pair<unsigned int, unsigned int> > myRuns(std::vector<unsigned int> const& instances);

  mutable bool myIsValidated;
  mutable KeyList myKeyList;
  mutable std::list<hLCString> myAttributeSetNames;
  mutable std::list<Attribute> myAttributes;
  mutable unsigned int myNInstances;
  mutable std::vector<ConcatStoreDecoratorData> myData;
  mutable Attribute myGeneratedAttribute;
  mutable bool myHasGeneratedAttribute;
  mutable std::map<hUCStringTable::ID, Attribute> myAttributeMap;
};

#endif
