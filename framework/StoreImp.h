#ifndef FRAMEWORK_STOREIMP_H
#define FRAMEWORK_STOREIMP_H

#include <list>
#include <utility>
#include <vector>

#include "framework/Store.h"
#include "model/PropertyI.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hUCString.h"

// The store core of every store that a project serves through attribute sets.
//
// A store is one or more attribute sets: the prime set, which bears the
// store's own name (opening, updating or creating the store does that to the
// prime set, and the store's name, version, class and subclass are the prime
// set's), and further sets added by createAttributeSet. A further set called
// N is stored under the full set name "N_" (older stores: "aset_N"), with
// class "attributeset" and the store's class as subclass; the prime set lists
// the further sets and their versions in its properties ATTRIBUTESET_NAMES
// and ATTRIBUTESET_VERSIONS, the only record of which further sets exist.
//
// One set is active: the prime set, or the further set opened, updated or
// created last (switching closes the previous further set). The attribute-set
// operations go to the active set. The store's own property list is shared
// with the prime set's properties without the two bookkeeping properties
// while the prime set is active, and with the further set's while one is.
//
// The sets come from four hooks for derived classes; the core makes its
// first set lazily, at the first operation that needs one. The further sets
// that the store creates stay with it for its life (until a new create), so
// that switching back to one reaches the set written, which matters for sets
// that hold their data only in memory.
//
// Failures are fatal reports with code 0; the checks run before anything of
// the store changes (apart from making the first set).
class StoreImp : public Store {
 public:
  static const hUCString ATTRIBUTESET_NAMES;
  static const hUCString ATTRIBUTESET_VERSIONS;
  static const hLCString ATTRIBUTESET_CLASS;

  // No attribute set is made here.
  explicit StoreImp(hHandle<Project> const& project);
  // Shares the source's project and copies its flags; no sets (a derived
  // class then calls initializeClone).
  StoreImp(StoreImp const& other);
  StoreImp& operator=(StoreImp const&) = delete;
  // Releases the sets without closing them.
  ~StoreImp() override;

  // Each first needs a writable store; the prime set's changes go to the
  // store's list and to the prime set, a further set's to that set.
  void addProperty(Property const& property) override;
  void addProperties(PropertyI const& other) override;
  void removeProperty(hUCString const& name) override;
  void removeProperty(iterator position) override;
  // With the prime set active, the prime set keeps its two bookkeeping
  // properties.
  void clearProperties() override;
  // Refused while the prime set is active.
  void setPropertyList(PropertyI const& other) override;

  bool isOpen() const override;
  // Creates a new prime set (the previous sets are released, not closed).
  void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  // With the store name only.
  void create(FullStoreName const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  void open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  // Also makes the full name's attribute set active when it names one.
  void open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  void update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  // Also makes the full name's attribute set active (opened for reading)
  // when it names one.
  void update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  unsigned int getNInstances() const override;
  hLCString getClass() const override;
  hLCString getSubClass() const override;
  hLCString getName() const override;
  int getVersion() const override;
  // Closes a further set, saves the prime-set properties (writable store),
  // closes the prime set. The sets stay with the store.
  void close() override;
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
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, KeyList const& keys) const override;
  Attribute getAttribute(hUCString const& name) const override;
  bool hasAttribute(hUCString const& name) const override;
  // Needs an open store only.
  void setAttributeClass(hUCString const& name, hUCString const& className) override;
  unsigned int getNAttributes() const override;
  void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                         hUtlSort::SortOrder::SortOrderType order) const override;
  hHandle<Project> getProject() const override;

  // Creates a further set, which becomes active, open for writing.
  void createAttributeSet(hLCString const& name, KeyList const& keys) override;
  // Make a further set (or, for the store's name or a blank name, the prime
  // set) active, opened for reading or for modification.
  void openAttributeSet(hLCString const& name) override;
  void updateAttributeSet(hLCString const& name) override;
  // The prime set's name, then the further sets in order of creation.
  std::list<hLCString> getAttributeSetList() const override;
  void getAttributeSetList(std::list<hLCString>& names) const override;
  // The active set's name with the set-name rule undone.
  hLCString getAttributeSetName() const override;
  hLCString getPrimaryAttributeSetName() const override;
  // Refused.
  bool operator==(Store const& other) const override;
  bool operator!=(Store const& other) const override;
  Store& operator=(PropertyI const& properties) override;

 protected:
  // A new set for the project, from the attribute-set factory.
  virtual hHandle<AttributeSet> doCreateAttributeSet(hHandle<Project> const& project) const;
  // A set that the caller then opens under the full set name: by default the
  // further set of that name that this store created, else a new one from
  // doCreateAttributeSet.
  virtual hHandle<AttributeSet> doFindAttributeSet(hLCString const& name);
  // Called at the start of create; nothing here.
  virtual void doCreate();
  // A copy of the given set for a cloned store; refused here.
  virtual hHandle<AttributeSet> doCreateAttributeSetClone(AttributeSet const& set);

  // The first set: made by doCreateAttributeSet, prime and active.
  void initialize(hHandle<Project> const& project) const;
  // The prime and active set of a copy: doCreateAttributeSetClone of the
  // source's prime set, with its properties.
  void initializeClone(StoreImp const& source);
  // The full set name: name followed by "_".
  hLCString myConstructSetName(hLCString const& name) const;
  // Refills the prime-set properties from the prime set.
  void myCopyPrimeSetProperties();

  // The active set and the prime set (one object while the prime set is
  // active); empty until the first set is made.
  mutable hHandle<AttributeSet> myActiveSet;
  mutable hHandle<AttributeSet> myPrimeSet;

 private:
  enum class Access { Open, Update };

  void myInitializeActiveSet() const;
  bool myMustBeOpen() const;
  bool myMustBeWritable() const;
  // "The store has not been opened yet", then "!" without a detail or
  // " ... " and the detail (a printf format and its arguments).
  [[noreturn]] void myMustBeOpenError(char const* origin, char const* detailFormat, ...) const;
  [[noreturn]] void myMustBeWritableError(char const* origin) const;
  void myMustNotBeOpen(char const* origin) const;
  void myMustHaveSet(char const* origin, hLCString const& name) const;
  void myMustNotHaveSet(char const* origin, hLCString const& name) const;
  bool myIsNamePrimeSet(hLCString const& name) const;
  bool myIsPrimeSetActive() const;
  // The name for messages: the prime set's, blank when it cannot give one.
  hString myStoreName() const;
  // Whether ATTRIBUTESET_NAMES lists the name.
  bool myIsListed(hLCString const& name) const;

  void mySwitchActiveSet(hLCString const& name, Access access);
  void myCloseActiveSetIfNotPrime();
  void mySetActiveProperties();
  int myGetVersionOfSet(hLCString const& name) const;
  void myUpdatePropertyWithName(hLCString const& name);
  void myUpdatePropertyWithVersion(int version);
  void mySavePrimeSetProperties();
  // Replaces the prime set's properties by the prime-set properties.
  void myCopyPrimeProperties();
  static hLCString myDeconstructSetName(hLCString const& name);

  mutable hHandle<Project> myProject;
  mutable bool myIsOpen;
  mutable bool myIsWritable;
  mutable PropertyI myPrimeSetProperties;
  // The further sets created by createAttributeSet, with their set names.
  std::vector<std::pair<hLCString, hHandle<AttributeSet> > > myCreatedSets;
};

#endif
