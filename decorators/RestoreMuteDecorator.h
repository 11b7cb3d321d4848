#ifndef DECORATORS_RESTOREMUTEDECORATOR_H
#define DECORATORS_RESTOREMUTEDECORATOR_H

#include <list>
#include <map>
#include <vector>

#include "decorators/StoreDecoratorImp.h"
#include "model/Attribute.h"
#include "model/KeyList.h"
#include "utility/hUCStringTable.h"

// A read-only store decorator that presents sampled attributes (traces)
// restored to time 0: an attribute with a sample rate above 0 and more than
// one sample is described from time 0 to its last time, and each instance
// reads as the zero samples that fit between time 0 and its first time,
// followed by the samples the store holds. Other attributes pass through.
// Reads by groups and keys and the unique and group queries see the restored
// view; creating, updating, writing and adding attributes are refused ("Not
// Supported.").
//   RestoreMuteDecorator restored(store);
//   Attribute trace = restored.getAttribute(hUCString("TRACE"));  // from 0
//   restored.read(trace, 1, 10);  // leading zeros, then the samples
//
// The restored descriptions are taken from the store once, at the first
// request made while it is open, and kept; attributes added to the store
// later are not restored.
class RestoreMuteDecorator : public StoreDecoratorImp {
 public:
  // Reads nothing; store must not be empty.
  explicit RestoreMuteDecorator(hHandle<Store> const& store);
  ~RestoreMuteDecorator() override;

  // Refused: "Not Supported."
  void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  void create(FullStoreName const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  void update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  void update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  // The store's keys, restored (empty while the store is closed).
  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;
  // Refused: "Not Supported."
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, KeyList const& keys) override;
  void addAttribute(Attribute const& description) override;
  // The store's attributes, restored (the whole list is empty while the store
  // is closed).
  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  Attribute getAttribute(hUCString const& name) const override;
  // The decorated store gets the properties.
  Store& operator=(PropertyI const& properties) override;

  // The store's instances; a restored attribute gets, in front of each
  // instance, as many zero bytes as values' description holds beyond the
  // stored samples (none for the store's own length). A description shorter
  // than the stored one is refused.
  void doReadList(Attribute& values, std::vector<unsigned int> const& instances) const override;
  void doReadRange(Attribute& values, unsigned int first, unsigned int last) const override;

 private:
  // A sampled attribute with a rate above 0 that ends after it starts.
  bool myIsMuted(Attribute const& attribute) const;
  // Describes the attribute from time 0 to its last time.
  void myAdjustAttribute(Attribute& attribute) const;
  // Keeps the store's own description of a muted attribute (the first kept
  // for a name stays) and restores attribute.
  void myRestore(Attribute& attribute) const;
  void myRefreshKeyList() const;
  void myRefreshAttributeList() const;
  // Moves source's instances into destination, each behind the zero bytes
  // by which destination's instances are longer.
  void myTransferData(Attribute& destination, Attribute const& source) const;
  // The store's description of a muted attribute, or null.
  Attribute const* myMutedDescription(Attribute const& attribute) const;

  mutable std::list<Attribute> myAttributeList;
  mutable KeyList myKeyList;
  hHandle<Store> myStoreHandle;
  Store* myStore;
  mutable std::map<hUCStringTable::ID, Attribute> myMutedAttributes;
};

#endif
