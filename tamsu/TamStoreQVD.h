#ifndef TAMSU_TAMSTOREQVD_H
#define TAMSU_TAMSTOREQVD_H

// The store that serves one Tamsu store (one Qvd dataset of a Tamsu project)
// entirely in memory. open, update and create choose an adapter by the
// dataset's type (velocity, mute, horizon, grid, seismic, water depth, or
// any other table) and let it read the dataset's structure; the values of
// all attributes are read in one go on the first access that needs them,
// and every read and write then works on the attributes in memory. flush
// and close of a store opened by update or create write the whole dataset
// back through the adapter; close also empties the project's dataset cache
// so that the next listing sees the stored dataset.
//
// Reads and writes address instances by range, by list, by groups and by
// keys; groups and keys are resolved by an indexing table over the store
// itself. Distinct values and group sizes of 32-bit integer attributes come
// from a cache of group tables, dropped for an attribute whenever it is
// written and wholly on added instances and on every open.
//
// Failures are fatal reports from "TamStoreQVD::<operation>".
//
//   TamStoreQVD store(project);
//   store.update("vi,v1,alice,3d", 0, "", "", nullptr);
//   store.read(values, 1, store.getNInstances());
//   store.close();  // writes back

#include <list>
#include <map>
#include <memory>
#include <vector>

#include "client/Capi.h"
#include "framework/Store.h"
#include "indexing/AttributeSetIndexingTable.h"
#include "indexing/GroupSize.h"
#include "tamsu/NameDetails.h"
#include "tamsu/TamAdapterBase.h"
#include "tamsu/TamProject.h"
#include "utility/hHandle.h"
#include "utility/hUCString.h"

class TamStoreQVD : public Store {
 public:
  // Closed, no adapter, nothing cached; keeps the project for its life.
  explicit TamStoreQVD(hHandle<TamProject> const& project);
  // Writes nothing back: changes not flushed or closed are lost.
  ~TamStoreQVD() override;
  TamStoreQVD(TamStoreQVD const&) = delete;
  TamStoreQVD& operator=(TamStoreQVD const&) = delete;

  // The property changes of PropertyI, on the store's own list; a change
  // while open makes close and flush of a modifiable store write it.
  void addProperty(Property const& property) override;
  void addProperties(PropertyI const& other) override;
  void removeProperty(hUCString const& name) override;
  void removeProperty(iterator position) override;
  void clearProperties() override;
  void setPropertyList(PropertyI const& other) override;

  bool isOpen() const override;
  // A new store in memory holding the key attributes only (no instances);
  // only the name and the keys are used.
  void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  void create(FullStoreName const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  // Opens the dataset for reading (open) or reading and writing (update);
  // only the name is used, the FullStoreName form with version 0.
  void open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  void open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  void update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  void update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  // Loads the values if not yet loaded; the first attribute's instance count.
  unsigned int getNInstances() const override;
  hLCString getClass() const override;
  hLCString getSubClass() const override;
  // "type,version,ident,domain" in lower case, always three commas.
  hLCString getName() const override;
  // Always 1.
  int getVersion() const override;
  // Writes back when modifiable, empties the project's dataset cache, closes.
  void close() override;
  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;
  // Every attribute grows by n instances, keeping its values.
  void addInstances(unsigned int n) override;
  // The values' instances into the store instances first on (last at most
  // the store's instance count).
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  // Instance k+1 of values into the store instance list[k] (1 .. count).
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  // Modifiable only: into the instances of the groups first..last of groups.
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  // Modifiable only: instance j of values into the instance of combination j.
  void write(Attribute const& values, KeyList const& keys) override;
  // Appends a description (no instances); a present name is fatal.
  void addAttribute(Attribute const& description) override;
  // The distinct 32-bit integer values: 0 and 1 ascending, other orders descending.
  void getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const override;
  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  // The attributes of the class (blanks around it ignored); with
  // CLASS_OR_BLANK also those of a blank class.
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  // One instance per entry in the order of the non-zero entries; the
  // instances for 0 entries come last, cleared.
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override;
  // The values in the order of the key combinations.
  void read(Attribute& values, KeyList const& keys) const override;
  // A copy of the description; an unknown name is fatal.
  Attribute getAttribute(hUCString const& name) const override;
  bool hasAttribute(hUCString const& name) const override;
  // Always fatal.
  void setAttributeClass(hUCString const& name, hUCString const& className) override;
  unsigned int getNAttributes() const override;
  // The distinct 32-bit integer values ascending with their instance counts;
  // any non-zero order sorts ascending, -1 then reverses.
  void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                         hUtlSort::SortOrder::SortOrderType order) const override;
  hHandle<Project> getProject() const override;
  // False: the store keeps no buffer.
  bool prepareBuffer(AttributeSetBuffer& buffer) const override;
  // Refused.
  void readBufferRange(AttributeSetBuffer& buffer, unsigned int first, unsigned int last) const override;
  // Refused.
  void createAttributeSet(hLCString const& name, KeyList const& keys) override;
  // The adapter's (which do nothing).
  void openAttributeSet(hLCString const& name) override;
  void updateAttributeSet(hLCString const& name) override;
  // Writes the dataset back when open and modifiable.
  void flush() override;
  // The store's own name only.
  std::list<hLCString> getAttributeSetList() const override;
  void getAttributeSetList(std::list<hLCString>& names) const override;
  hLCString getAttributeSetName() const override;
  hLCString getPrimaryAttributeSetName() const override;
  // False / true: no two stores compare equal.
  bool operator==(Store const& other) const override;
  bool operator!=(Store const& other) const override;
  // Does nothing.
  Store& operator=(PropertyI const& properties) override;

  // The process-wide data-conversion value (1 at load): with 2, velocity and
  // mute datasets are served as plain tables. The setter answers the old one.
  static Capi::eDataConversion getDataConversion();
  static Capi::eDataConversion setDataConversion(Capi::eDataConversion value);

 private:
  void myOpen(hLCString const& name, bool forUpdate);
  // A new adapter for the dataset's type and domain, its record given details.
  std::unique_ptr<TamAdapterBase> myMakeAdapter(hHandle<NameDetails> const& details) const;
  void myLoadData() const;
  void myWriteData();
  // The store's attribute of that name; fatal "Attribute %s is not in the Store '%s'." without one.
  Attribute& myStoreAttribute(hUCString const& name, char const* origin) const;
  void myMustBeOpen(char const* origin) const;
  void myMustHaveAttribute(char const* origin, hUCString const& name) const;
  void myMustBeModifiable(char const* origin) const;
  unsigned int myKeysCheck(KeyList const& keys) const;
  // Every entry from 1 to the store's instance count.
  void myCheckList(Attribute const& values, std::vector<unsigned int> const& instances) const;
  void myCheckAndReadList(Attribute& values, std::vector<unsigned int> const& instances) const;
  void myCheckAndWriteList(Attribute const& values, std::vector<unsigned int> const& instances);
  AttributeSetIndexingTable& myGetASIT() const;
  GroupSize const& myBuildAndGetGroupSize(Attribute const& values, char const* origin) const;
  void myForgetGroups(hUCString const& name);
  void myPropertiesChanged();

  hHandle<TamProject> myProject;
  bool myIsOpen;
  bool myIsModifiable;
  std::unique_ptr<TamAdapterBase> myAdapter;
  mutable std::map<hUCString, GroupSize> myGroupSizes;
  mutable hHandle<AttributeSetIndexingTable> myIndexingTable;
  mutable bool myDataLoaded;
  // The properties changed since open, update or create.
  bool myPropertiesDirty;

  static Capi::eDataConversion myDataConversion;
};

#endif
