#ifndef TAMSU_TAMSTORE_H
#define TAMSU_TAMSTORE_H

// The store that the Tamsu factory hands out for a Tamsu project: an
// unopened facade. open, update and create make the real store, a
// TamStoreQVD holding one Qvd dataset in memory, share its property list
// and pass every store operation on to it; close closes and drops it, and
// the facade may be opened again. Before open, and after close, the data
// operations are refused with "The store has not been opened yet!" from
// "TamStore::<operation>".
//
// The class also keeps the process-wide data-conversion value that the
// process switches read and set (Capi::setDataConversion).
//
//   hHandle<Store> store = CapiTamFactory::createStore(project);
//   store->open("vi,v1,alice,3d", 0, "", "", nullptr);

#include <list>
#include <memory>
#include <vector>

#include "client/Capi.h"
#include "framework/Store.h"
#include "tamsu/TamProject.h"
#include "tamsu/TamStoreQVD.h"
#include "utility/hHandle.h"

class TamStore : public Store {
 public:
  // No implementation yet; keeps the project for its life.
  explicit TamStore(hHandle<TamProject> const& project);
  // Destroys the implementation without closing it: nothing is written back.
  ~TamStore() override;
  TamStore(TamStore const&) = delete;
  TamStore& operator=(TamStore const&) = delete;

  // The property changes, on the list shared with the implementation.
  void addProperty(Property const& property) override;
  void addProperties(PropertyI const& other) override;
  void removeProperty(hUCString const& name) override;
  void removeProperty(iterator position) override;
  void clearProperties() override;
  void setPropertyList(PropertyI const& other) override;

  // Whether the implementation is open.
  bool isOpen() const override;
  // A new implementation, created; the project's dataset cache is emptied.
  void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  void create(FullStoreName const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  // A new implementation, opened; a store the project does not hold is
  // refused before one is made.
  void open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  // The store-name form with version 0.
  void open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  // A new implementation, updated.
  void update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  void update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  // Closes and drops the implementation; empties the property list.
  void close() override;
  // The implementation's when open; else nothing, false.
  void flush() override;
  bool prepareBuffer(AttributeSetBuffer& buffer) const override;
  bool operator==(Store const& other) const override;
  bool operator!=(Store const& other) const override;
  // Does nothing.
  Store& operator=(PropertyI const& properties) override;
  // The project, as given.
  hHandle<Project> getProject() const override;

  // Passed on to the open implementation; refused before.
  unsigned int getNInstances() const override;
  hLCString getClass() const override;
  hLCString getSubClass() const override;
  hLCString getName() const override;
  int getVersion() const override;
  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;
  void addInstances(unsigned int n) override;
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, KeyList const& keys) override;
  void addAttribute(Attribute const& description) override;
  void getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const override;
  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  std::list<Attribute> getAttributeList(hUCString const& className, AttributeMatch::AttributeMatchType mode) const override;
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, KeyList const& keys) const override;
  Attribute getAttribute(hUCString const& name) const override;
  bool hasAttribute(hUCString const& name) const override;
  void setAttributeClass(hUCString const& name, hUCString const& className) override;
  unsigned int getNAttributes() const override;
  void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes, hUtlSort::SortOrder::SortOrderType order) const override;
  void readBufferRange(AttributeSetBuffer& buffer, unsigned int first, unsigned int last) const override;
  void createAttributeSet(hLCString const& name, KeyList const& keys) override;
  void openAttributeSet(hLCString const& name) override;
  void updateAttributeSet(hLCString const& name) override;
  std::list<hLCString> getAttributeSetList() const override;
  void getAttributeSetList(std::list<hLCString>& names) const override;
  hLCString getAttributeSetName() const override;
  hLCString getPrimaryAttributeSetName() const override;

  // The process-wide data-conversion value (1 at load); the setter answers
  // the previous one.
  static Capi::eDataConversion getDataConversion();
  static Capi::eDataConversion setDataConversion(Capi::eDataConversion value);

 private:
  // The implementation when it is open; else fatal "The store has not been opened yet!" from origin.
  TamStoreQVD& myOpened(char const* origin) const;
  // Fatal "The store has already been opened!" from origin when the implementation is open.
  void myMustBeClosed(char const* origin) const;
  // A new implementation in place of any other.
  TamStoreQVD& myNewImplementation();

  hHandle<TamProject> myProject;
  std::unique_ptr<TamStoreQVD> myStore;

  static Capi::eDataConversion myDataConversion;
};

#endif
