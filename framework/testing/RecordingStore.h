#ifndef FRAMEWORK_TESTING_RECORDINGSTORE_H
#define FRAMEWORK_TESTING_RECORDINGSTORE_H

// For tests of store decorators: a store that records every call of the
// store interface (the attribute-set and property calls as
// RecordingAttributeSet does, and the store's own) and answers with fixed,
// recognisable values.
//
// Over a real store (answeredBy, typically an in-memory store made with
// InMemoryStoreBuilder) it records each call and passes it on, so a test
// sees both the values a decorator presents and exactly what it asked of the
// store: each read's form and instances (takeReads). It answers the store's
// attribute change number (AttributeChangeCount, recorded as
// "attributeChanges"), 0 without a store that keeps one.
//   RecordingStore* recording = new RecordingStore;
//   recording->answeredBy(InMemoryStoreBuilder().key("CDP", hINT32, {3, 1, 2}).build());
//   SortStoreDecorator sorted{hHandle<Store>(recording)};

#include <list>
#include <string>
#include <vector>

#include "framework/testing/StoreTestStub.h"
#include "model/AttributeChangeCount.h"
#include "model/testing/RecordingAttributeSet.h"

class RecordingStore : public RecordingOps<StoreTestStub>, public AttributeChangeCount {
 public:
  // The answers of the comparisons.
  bool equalAnswer = true;
  bool notEqualAnswer = true;

  // Passes every store and attribute-set call, once recorded, on to store,
  // which this object then holds; an empty handle goes back to the fixed
  // answers.
  void answeredBy(hHandle<Store> const& store) {
    myAnswering = store;
    answeringSet = store.isEmpty() ? nullptr : store.get();
  }
  // The store that answers (an empty handle when none does).
  hHandle<Store> const& answering() const { return myAnswering; }

  void createAttributeSet(hLCString const& name, KeyList const& keys) override {
    record("createAttributeSet " + text(name) + " keys=" + std::to_string(keys.getNKeys()));
    if (answers()) myAnswering->createAttributeSet(name, keys);
  }
  void openAttributeSet(hLCString const& name) override {
    record("openAttributeSet " + text(name));
    if (answers()) myAnswering->openAttributeSet(name);
  }
  void updateAttributeSet(hLCString const& name) override {
    record("updateAttributeSet " + text(name));
    if (answers()) myAnswering->updateAttributeSet(name);
  }
  void flush() override {
    record("flush");
    if (answers()) myAnswering->flush();
  }
  std::list<hLCString> getAttributeSetList() const override {
    record("getAttributeSetList()");
    if (answers()) return myAnswering->getAttributeSetList();
    return attributeSetListAnswer();
  }
  void getAttributeSetList(std::list<hLCString>& names) const override {
    record("getAttributeSetList(names)");
    if (answers()) return myAnswering->getAttributeSetList(names);
    names = attributeSetListAnswer();
  }
  hLCString getAttributeSetName() const override {
    record("getAttributeSetName");
    if (answers()) return myAnswering->getAttributeSetName();
    return hLCString("gathers");
  }
  hLCString getPrimaryAttributeSetName() const override {
    record("getPrimaryAttributeSetName");
    if (answers()) return myAnswering->getPrimaryAttributeSetName();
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
  void writeIMSRange(InMemoryStore const& source, unsigned int first, unsigned int last) override {
    record("writeIMSRange " + std::to_string(first) + " " + std::to_string(last));
    if (answers()) myAnswering->writeIMSRange(source, first, last);
  }
  void writeIMSList(InMemoryStore const& source, std::vector<unsigned int> const& instances) override {
    record("writeIMSList" + list(instances));
    if (answers()) myAnswering->writeIMSList(source, instances);
  }

  unsigned long long attributeChanges() const override {
    record("attributeChanges");
    if (!answers()) return 0;
    auto counted = dynamic_cast<AttributeChangeCount const*>(myAnswering.get());
    return counted != nullptr ? counted->attributeChanges() : 0;
  }

  static std::list<hLCString> attributeSetListAnswer() { return {hLCString("prime"), hLCString("gathers")}; }

 private:
  bool answers() const { return !myAnswering.isEmpty(); }

  hHandle<Store> myAnswering;
};

#endif
