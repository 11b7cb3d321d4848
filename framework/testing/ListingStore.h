#ifndef FRAMEWORK_TESTING_LISTINGSTORE_H
#define FRAMEWORK_TESTING_LISTINGSTORE_H

// For tests of decorators that change what a store lists: a recording store
// whose attribute list and attribute-set names the test sets. Every other
// answer is RecordingStore's.

#include <list>

#include "framework/testing/RecordingStore.h"

class ListingStore : public RecordingStore {
 public:
  // The attributes listed, in order, and the names of the attribute sets.
  std::list<Attribute> attributes;
  std::list<hLCString> attributeSets{hLCString("prime")};

  std::list<Attribute> getAttributeList() const override {
    record("getAttributeList()");
    return attributes;
  }
  void getAttributeList(std::list<Attribute>& list) const override {
    record("getAttributeList(list)");
    list = attributes;
  }
  std::list<hLCString> getAttributeSetList() const override {
    record("getAttributeSetList()");
    return attributeSets;
  }
  void getAttributeSetList(std::list<hLCString>& names) const override {
    record("getAttributeSetList(names)");
    names = attributeSets;
  }
  using RecordingStore::getAttributeList;
};

#endif
