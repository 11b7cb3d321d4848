#ifndef CLIENT_CAPIATTRIBUTESETW_H
#define CLIENT_CAPIATTRIBUTESETW_H

// The attribute set of a project that the in-process maker serves itself
// (Tamsu projects on this host): its data are reached in this process, not
// through the data server. The wrapper exists before the real set does: it
// holds the project, and create, open and update make the real set through
// the in-process maker; from then on every operation is forwarded to it and
// the wrapper shares its property list. Before opening or updating a store
// whose class the caller did not give, it opens the store once in a
// temporary set to learn its stored class and subclass.
//
// A forwarding operation without a real set is fatal "The AttributeSet has
// not been opened yet." from "CapiAttributeSetW::<operation>()"; close
// without one is an error only.

#include <list>
#include <vector>

#include "model/AttributeSet.h"
#include "utility/hHandle.h"
#include "utility/hString.h"

class CapiAttributeSetW : public AttributeSet {
 public:
  // Keeps a copy of the project handle; no real set yet.
  explicit CapiAttributeSetW(hHandle<Project> const& project);
  // Lets go of the real set without closing it.
  ~CapiAttributeSetW() override;

  CapiAttributeSetW(CapiAttributeSetW const&) = delete;
  CapiAttributeSetW& operator=(CapiAttributeSetW const&) = delete;

  // --- properties, forwarded to the real set (whose list the wrapper shares)
  void addProperty(Property const& property) override;
  void addProperties(PropertyI const& other) override;
  void removeProperty(hUCString const& name) override;
  void removeProperty(iterator position) override;
  void clearProperties() override;
  // The real set shares other's list, and the wrapper the real set's.
  void setPropertyList(PropertyI const& other) override;

  // False without a real set, else the real set's answer.
  bool isOpen() const override;
  // Makes the real set for the class and subclass and creates the store in it.
  void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  // The name form with the full name's store name.
  void create(FullStoreName const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  // Makes the real set and opens the store in it; for another maker than
  // Tamsu (or Rulm) the class is found first as update does.
  void open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  // The name form with the full name's store name and version.
  void open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  // Finds the stored class when neither class nor subclass is given ("seismic"
  // without a subclass counts as not given), makes the real set for it and
  // updates the store in it.
  void update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  // The name form with the full name's store name and version.
  void update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  // Closes the real set and lets go of it; without one, an error report only.
  void close() override;
  // The project given to the constructor; needs no real set.
  hHandle<Project> getProject() const override;

  // --- forwarded to the real set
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
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, KeyList const& keys) const override;
  Attribute getAttribute(hUCString const& name) const override;
  bool hasAttribute(hUCString const& name) const override;
  void setAttributeClass(hUCString const& name, hUCString const& className) override;
  unsigned int getNAttributes() const override;
  void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                         hUtlSort::SortOrder::SortOrderType order) const override;

  // Gives the real set other's property list (as setPropertyList); the wrapper.
  virtual CapiAttributeSetW& operator=(PropertyI const& other);

 protected:
  // The in-process maker's new, unopened set on the project for the class
  // and subclass.
  virtual hHandle<AttributeSet> myNewAttributeSet(hHandle<Project> const& project, hLCString const& className,
                                                  hLCString const& subClass) const;
  // The name of the database kind the in-process maker serves.
  virtual hString myDataBaseName() const;

 private:
  bool myHaveAttributeSet() const;
  // The real set; fatal from origin when there is none.
  AttributeSet& myMustHaveAttributeSet(char const* origin) const;
  // Holds a new real set for the class and subclass and shares its properties.
  void myMakeAttributeSet(hLCString const& className, hLCString const& subClass);
  // The class and subclass to make the real set for: the given ones, or
  // when both are blank those of the store as a temporary set opens it.
  void myDetermineRealClass(hLCString const& name, int version, hLCString const& className,
                            hLCString const& subClass, hLCString& realClass, hLCString& realSubClass) const;
  // Makes the real set for the class found by myDetermineRealClass and
  // opens (update false) or updates the store in it with that class.
  void myOpenFindingClass(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                          StoreOpenOptions const* options, bool update);

  hHandle<AttributeSet> myAttributeSet;
  hHandle<Project> myProject;
};

#endif
