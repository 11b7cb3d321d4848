#ifndef DECORATORS_MERGESTOREDECORATOR_H
#define DECORATORS_MERGESTOREDECORATOR_H

#include <list>
#include <vector>

#include "decorators/MergeMethodNoSecondarySort.h"
#include "framework/StoreDecorator.h"

// A read-only store that presents several open stores sharing one key list
// as one store ordered by their primary key (see
// Merge::MergeMethodNoSecondarySort): its instances, key list, attributes,
// attribute sets and reads by range and by list are the merge's. It
// decorates the first store, which answers everything else (name, class,
// properties, open and close, unique values and groups, which describe the
// first store alone). Stores are added until the first query, which
// validates the merge; writes, new attributes or instances and reads by
// groups or keys are refused ("Has not been written yet!").
//   MergeStoreDecorator merged(lineA, 64, true);  // 64 MB read-ahead, ascending
//   merged.addStore(lineB);
//   merged.read(offsets, 1, merged.getNInstances());
class MergeStoreDecorator : public StoreDecorator {
 public:
  // Over store (which must be open, its primary key of one value of a
  // supported type), with a read-ahead budget in megabytes for the key
  // scans (0: none) and the order of the keys.
  MergeStoreDecorator(hHandle<Store> const& store, unsigned int cacheMegabytes, bool ascending);
  // Releases the merge's stores, then the first store.
  ~MergeStoreDecorator() override;

  // One more open store; refused once the merge has been queried.
  void addStore(hHandle<Store> const& store);

  unsigned int getNInstances() const override;
  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;
  // Refused: "Has not been written yet!"
  void addInstances(unsigned int n) override;
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, KeyList const& keys) override;
  void addAttribute(Attribute const& description) override;
  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  // Refused: "Has not been written yet!"
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, KeyList const& keys) const override;
  Attribute getAttribute(hUCString const& name) const override;
  bool hasAttribute(hUCString const& name) const override;
  void openAttributeSet(hLCString const& name) override;
  std::list<hLCString> getAttributeSetList() const override;
  void getAttributeSetList(std::list<hLCString>& names) const override;
  hLCString getAttributeSetName() const override;
  // The first store gets the properties.
  Store& operator=(PropertyI const& properties) override;

 private:
  Merge::MergeMethodNoSecondarySort myMergeMethod;
};

#endif
