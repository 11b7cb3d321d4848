#ifndef FRAMEWORK_TESTING_RECORDINGSTORE_H
#define FRAMEWORK_TESTING_RECORDINGSTORE_H

// For tests of store decorators: a store that records every call of the
// store interface (the attribute-set and property calls as
// RecordingAttributeSet does, and the store's own) and answers with fixed,
// recognisable values.

#include <list>
#include <string>
#include <vector>

#include "framework/testing/StoreTestStub.h"
#include "model/testing/RecordingAttributeSet.h"

class RecordingStore : public RecordingOps<StoreTestStub> {
 public:
  // The answers of the comparisons.
  bool equalAnswer = true;
  bool notEqualAnswer = true;

  void createAttributeSet(hLCString const& name, KeyList const& keys) override {
    record("createAttributeSet " + text(name) + " keys=" + std::to_string(keys.getNKeys()));
  }
  void openAttributeSet(hLCString const& name) override { record("openAttributeSet " + text(name)); }
  void updateAttributeSet(hLCString const& name) override { record("updateAttributeSet " + text(name)); }
  void flush() override { record("flush"); }
  std::list<hLCString> getAttributeSetList() const override {
    record("getAttributeSetList()");
    return attributeSetListAnswer();
  }
  void getAttributeSetList(std::list<hLCString>& names) const override {
    record("getAttributeSetList(names)");
    names = attributeSetListAnswer();
  }
  hLCString getAttributeSetName() const override {
    record("getAttributeSetName");
    return hLCString("gathers");
  }
  hLCString getPrimaryAttributeSetName() const override {
    record("getPrimaryAttributeSetName");
    return hLCString("prime");
  }
  bool operator==(Store const&) const override {
    record("operator==");
    return equalAnswer;
  }
  bool operator!=(Store const&) const override {
    record("operator!=");
    return notEqualAnswer;
  }
  Store& operator=(PropertyI const& properties) override {
    record("operator=(properties)");
    PropertyI::setPropertyList(properties);
    return *this;
  }
  void writeIMSRange(InMemoryStore const&, unsigned int first, unsigned int last) override {
    record("writeIMSRange " + std::to_string(first) + " " + std::to_string(last));
  }
  void writeIMSList(InMemoryStore const&, std::vector<unsigned int> const& instances) override {
    record("writeIMSList" + list(instances));
  }

  static std::list<hLCString> attributeSetListAnswer() { return {hLCString("prime"), hLCString("gathers")}; }
};

#endif
