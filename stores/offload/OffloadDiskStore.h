#ifndef STORES_OFFLOAD_OFFLOADDISKSTORE_H
#define STORES_OFFLOAD_OFFLOADDISKSTORE_H

#include <list>
#include <ostream>
#include <vector>

#include "framework/DiskStore.h"
#include "geometry/CMPBasicGrid.h"
#include "stores/offload/OffloadAttributeFile.h"
#include "utility/hFilename.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hUCString.h"

class StoreDescription;

// The store over an offload data set: one or more offload data files (one
// per offset class, all on one CMP grid), of which exactly one, the current
// data file, answers every attribute-set question. Its instances are that
// file's bins, numbered 1..N; its attributes and keys (INLINE, CROSSLINE)
// are that file's. Opening reads a single data file; creating writes a new
// set (a header file naming one data file per offset, the first current);
// openAttributeSet switches the current file by its name (root and
// extension).
//
//   OffloadDiskStore store(hHandle<Project>());
//   store.open(hFilename("/data/line7_00100.offload"));
//   Attribute trace = store.getAttribute("TRACE");
//   store.read(trace, 1, 100);
//
// The grid keys INLINE and CROSSLINE answer unique values and groups from the
// grid numbers without reading data; other attributes go through the
// indexing table of the disk-store base, rebuilt whenever the current data
// file changes. Writes need a store that this object created. Failures are
// fatal reports (Message::fatal, origin "OffloadDiskStore::<operation>");
// the property changes of the Store interface only report.
class OffloadDiskStore : public DiskStore {
 public:
  // Closed, no data files, no grid; nothing is read.
  explicit OffloadDiskStore(hHandle<Project> project);
  // Closes a store still open, with an informational report naming the
  // current data file; a failure of that close is not raised.
  ~OffloadDiskStore() override;

  // Report only: information when the current data file has the property,
  // an error when not; no property list changes.
  void addProperty(Property const& property) override;
  // addProperty for each property of other, in order.
  void addProperties(PropertyI const& other) override;
  // Report an error only.
  void removeProperty(hUCString const& name) override;
  void removeProperty(iterator position) override;
  // Refused.
  void clearProperties() override;
  void setPropertyList(PropertyI const& other) override;

  bool isOpen() const override;

  // Creates a set in the project that myProject names, with store name name.
  void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  // Creates a new data set from the options (offsets, grid, attributes with
  // INLINE, CROSSLINE and TRACE, header file name, compression): the header
  // file, then one data file per offset in the header's directory, the first
  // one current; the store is then open for writing. keys is not used.
  void create(FullStoreName const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  // Refused: an offload store opens a data file by name.
  void open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  void open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  // Refused.
  void update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  void update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;

  // The current data file's number of bins.
  unsigned int getNInstances() const override;
  // "seismic", "offloaddisk", 1.
  hLCString getClass() const override;
  hLCString getSubClass() const override;
  int getVersion() const override;
  // The current data file's root, folded to lower case; empty while closed.
  hLCString getName() const override;
  // Flushes every data file, then releases them all; the first flush failure
  // is raised once the store is closed.
  void close() override;

  // INLINE, then CROSSLINE.
  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;

  // Does nothing: a data file has one instance per bin of its grid.
  void addInstances(unsigned int n) override;
  // Into the current data file of a created store.
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  // Refused.
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, KeyList const& keys) override;
  // Adds nothing; reports an error on a created store.
  void addAttribute(Attribute const& description) override;

  // INLINE and CROSSLINE: the NUM grid numbers FIRST + i x INCREMENT (from
  // the last down for DESCENDING); any other attribute: the indexing table.
  void getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const override;

  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;

  // The current data file's range and list reads.
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  // The instances of groups first..last (last 0: all), INLINE and CROSSLINE
  // from the grid, any other group attribute through the indexing table.
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override;
  // One value per key combination, in the order of the combinations; every
  // combination must be found exactly once, else nothing is read.
  void read(Attribute& values, KeyList const& keys) const override;

  // A copy of the named attribute's description; fatal when absent.
  Attribute getAttribute(hUCString const& name) const override;
  bool hasAttribute(hUCString const& name) const override;
  // Refused.
  void setAttributeClass(hUCString const& name, hUCString const& className) override;
  unsigned int getNAttributes() const override;
  // INLINE and CROSSLINE: the grid numbers ascending, each with the other
  // axis's count; any other attribute: the indexing table.
  void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                         hUtlSort::SortOrder::SortOrderType order) const override;

  // Checks that the data file of that name (root and extension) holds every
  // key; creates nothing, switches nothing, silent when no file matches.
  void createAttributeSet(hLCString const& name, KeyList const& keys) override;
  // Makes the data file of that name (root and extension) current; the last
  // match wins, no match changes nothing.
  void openAttributeSet(hLCString const& name) override;
  // The same as openAttributeSet.
  void updateAttributeSet(hLCString const& name) override;
  // Writes the current data file's changes.
  void flush() override;
  // One name: getName().
  std::list<hLCString> getAttributeSetList() const override;
  void getAttributeSetList(std::list<hLCString>& names) const override;
  hLCString getAttributeSetName() const override;

  // Offload stores on equal current data-file names.
  bool operator==(Store const& other) const override;
  bool operator!=(Store const& other) const override;
  // Does nothing.
  Store& operator=(PropertyI const& properties) override;

  // Opens the flat file that the description names; fatal for any other
  // description.
  void open(StoreDescription const& description);
  // Closes the store, then opens that one data file read-only and copies its
  // properties into the store's list.
  void open(hFilename const& file) override;

  // The full name of the current data file; empty while closed.
  hFilename getCurrentFilename() const;

  // The summary: the header file, then each data file with its fold of bin 1
  // and its number of attributes, then an empty line.
  friend std::ostream& operator<<(std::ostream& out, OffloadDiskStore const& store);

 private:
  friend class OffloadDiskStoreProbe;

  // Fatal reports under origin unless the condition holds.
  void myMustBeOpen(char const* origin) const;
  void myMustHaveAttribute(char const* origin, hUCString const& name) const;
  void myMustBeCreateOrUpdate(char const* origin) const;
  void myMustHaveValidAttributeFilePtr(char const* origin) const;
  // The current data file of an open store (both guards under origin).
  OffloadAttributeFile& myFile(char const* origin) const;
  // The number of key combinations of a valid key list.
  long long myKeysCheck(KeyList const& keys) const;
  void mySetupProperties();
  // Adds to the store's own list, replacing a property of the same name.
  void myAddProperty(Property const& property);
  void myDoReadList(Attribute& values, std::vector<unsigned int> const& instances) const;
  // Makes file current (null: none) and drops the group caches of another.
  void mySetCurrentFile(OffloadAttributeFile* file, hFilename const& name);
  // A grid number from the store's properties (else the current data file's).
  int myGridNumber(char const* origin, char const* name) const;
  // The grid values of an axis in values (ascending unless DESCENDING);
  // false when values names neither INLINE nor CROSSLINE.
  bool myGridKeyValues(char const* origin, Attribute& values, hUtlSort::SortOrder::SortOrderType order) const;

  hFilename myHeaderFilename;
  hFilename myCurrentFilename;
  bool myIsOpen = false;
  std::vector<hHandle<OffloadAttributeFile>> myAttributeFiles;
  OffloadAttributeFile* myCurrentFile = nullptr;
  hHandle<CMPBasicGrid> myGrid;
  bool myCreateOrUpdate = false;
};

#endif
