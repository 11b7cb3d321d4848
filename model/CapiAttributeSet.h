#ifndef MODEL_CAPIATTRIBUTESET_H
#define MODEL_CAPIATTRIBUTESET_H

#include <list>
#include <vector>

#include "model/AttributeSet.h"
#include "utility/hHandle.h"

class AttributeSetIndexingTable;

// The checking base of attribute sets that hold their data themselves.
//
// Every public operation validates the call (open state, writeable state,
// names and classes, instance ranges, instance lists, key lists) in a fixed
// order, reports the first violation as a fatal message and only then hands
// the call to a protected hook named after it with the prefix do
// (read(range) ends in doReadRange). A descendant writes only hooks; it never
// repeats a check, and no hook is called after a failed check.
//
// A set is closed, open read-only (after open) or open and writeable (after
// create or update). Reads need an open set; addInstances, addAttribute and
// the writes need an open and writeable set; setAttributeClass needs an open
// set only; getProject and isOpen need nothing.
//
// The set keeps an indexing table over itself, rebuilt at the end of every
// create, open and update and whenever a descendant marks it open with
// setIsOpen() (as after restoring it from a message buffer), through which
// it serves reads and writes by groups and by keys, distinct values and group
// sizes (unless a descendant overrides those hooks).
//
// A range read with last instance 0 reads to the end: the hooks get the
// instance count as the last instance, never 0.
class CapiAttributeSet : public AttributeSet {
 public:
  // Closed and not writeable, without an indexing table.
  explicit CapiAttributeSet(hHandle<Project> const& project);
  // Shares the other's project, copies both flags and all its properties
  // (into a list of its own); an open copy gets an indexing table of its own.
  CapiAttributeSet(CapiAttributeSet const& other);
  CapiAttributeSet& operator=(CapiAttributeSet const&) = delete;
  // Does not close the set.
  ~CapiAttributeSet() override;

  bool isOpen() const override;
  // Refused on an open set, with a blank name, class or subclass, or with a
  // subclass but no class. The pre-hook runs first; the set is then marked
  // open and writeable and the post-hook runs: when it fails the set is left
  // closed (a UtlExcept passes on, anything else becomes a fatal report).
  void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  // create with the full name's store name.
  void create(FullStoreName const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  // As create, without the class tests; the set is open read-only.
  void open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  // open with the full name's store name and version.
  void open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  // As open; the set is open and writeable.
  void update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  void update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  unsigned int getNInstances() const override;
  hLCString getClass() const override;
  hLCString getSubClass() const override;
  hLCString getName() const override;
  int getVersion() const override;
  // A set that is not open is reported as an error (not fatal) and doClose
  // is still called. The set is closed afterwards, also when doClose fails.
  void close() override;
  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;
  void addInstances(unsigned int n) override;
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  // An empty list writes nothing; any other list goes to doWriteList as it
  // is (a contiguous list is not turned into a range).
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, KeyList const& keys) override;
  void addAttribute(Attribute const& description) override;
  void getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const override;
  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  // Last 0 reads to the last instance.
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  // An empty list leaves values with 0 instances; a contiguous list (such as
  // 4, 5, 6) is read as a range; any other list goes to doReadList as it is.
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, KeyList const& keys) const override;
  Attribute getAttribute(hUCString const& name) const override;
  bool hasAttribute(hUCString const& name) const override;
  void setAttributeClass(hUCString const& name, hUCString const& className) override;
  unsigned int getNAttributes() const override;
  void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                         hUtlSort::SortOrder::SortOrderType order) const override;
  // Works on a closed set.
  hHandle<Project> getProject() const override;

  // Needs an open set.
  virtual bool isWriteable() const;

 protected:
  virtual void doPreCreate(hLCString const& name, hLCString const& className, hLCString const& subClass,
                           KeyList const& keys, StoreCreationOptions const* options) = 0;
  virtual void doPostCreate(hLCString const& name, hLCString const& className, hLCString const& subClass,
                            KeyList const& keys, StoreCreationOptions const* options) = 0;
  virtual void doPreOpen(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                         StoreOpenOptions const* options) = 0;
  virtual void doPostOpen(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                          StoreOpenOptions const* options) = 0;
  virtual void doPreUpdate(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                           StoreOpenOptions const* options) = 0;
  virtual void doPostUpdate(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                            StoreOpenOptions const* options) = 0;
  virtual void doClose() = 0;
  virtual unsigned int doGetNInstances() const = 0;
  virtual hLCString doGetClass() const = 0;
  virtual hLCString doGetSubClass() const = 0;
  // Also called by the checks: must work on a closed set.
  virtual hLCString doGetName() const = 0;
  virtual int doGetVersion() const = 0;
  virtual KeyList doGetKeyList() const = 0;
  // Assigns doGetKeyList() to keys.
  virtual void doGetKeyList(KeyList& keys) const;
  virtual void doAddInstances(unsigned int n) = 0;
  virtual void doAddAttribute(Attribute const& description) = 0;
  // Also called by the checks: must work on a closed set.
  virtual bool doHasAttribute(hUCString const& name) const = 0;
  virtual std::list<Attribute> doGetAttributeList() const = 0;
  // Assigns doGetAttributeList() to list.
  virtual void doGetAttributeList(std::list<Attribute>& list) const;
  // The descriptions of doGetAttributeList() of the class (and of a blank
  // class with CLASS_OR_BLANK), in its order.
  virtual std::list<Attribute> doGetMatchingAttributeList(hUCString const& className,
                                                          AttributeMatch::AttributeMatchType mode) const;
  virtual Attribute doGetAttribute(hUCString const& name) const = 0;
  virtual void doSetAttributeClass(hUCString const& name, hUCString const& className) = 0;
  virtual unsigned int doGetNAttributes() const = 0;
  // The indexing table's answer.
  virtual void doGetGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                   hUtlSort::SortOrder::SortOrderType order) const;
  // first to last lie within 1 to the instance count.
  virtual void doReadRange(Attribute& values, unsigned int first, unsigned int last) const = 0;
  // A non-empty list of instances within 1 to the instance count.
  virtual void doReadList(Attribute& values, std::vector<unsigned int> const& instances) const = 0;
  // The indexing table's answer.
  virtual void doGetUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const;
  // A copy of the project handle.
  virtual hHandle<Project> doGetProject() const;
  // values holds last - first + 1 instances.
  virtual void doWriteRange(Attribute const& values, unsigned int first, unsigned int last) = 0;
  // values holds as many instances as the (non-empty) list, whose elements
  // are at most the instance count (a 0 is not tested for here).
  virtual void doWriteList(Attribute const& values, std::vector<unsigned int> const& instances) = 0;
  // The list write of the instances of the groups, located through the
  // indexing table; their number must be the number of values.
  virtual void doWriteGroups(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last);
  // The list write of the instances of the key rows, located through the
  // indexing table; every row must match one instance.
  virtual void doWriteKeys(Attribute const& values, KeyList const& keys);

  // Marks the set open and gives it a fresh indexing table.
  void setIsOpen();
  void setIsNotOpen();
  void setIsWriteable();
  void setIsNotWriteable();

 private:
  // Which of the three opening sequences runs.
  enum class Opening { Create, Open, Update };

  void myMustBeOpen(char const* origin) const;
  void myMustNotBeOpen(char const* origin) const;
  void myCheckNameAndClass(char const* origin, hLCString const& name, hLCString const& className,
                           hLCString const& subClass) const;
  void myMustBeModifiable(char const* origin) const;
  void myMustHaveAttribute(char const* origin, hUCString const& name) const;
  void myMustNotHaveAttribute(char const* origin, hUCString const& name) const;
  static void myCheckFirstLast(unsigned int first, unsigned int last, unsigned int n);
  // The last instance of a range: last, or the instance count for 0.
  unsigned int myCheckRange(char const* origin, Attribute const& values, unsigned int first, unsigned int last) const;
  void myCheckListBound(char const* origin, Attribute const& values, std::vector<unsigned int> const& instances) const;
  // The number of instances of the first key.
  unsigned int myKeysCheck(KeyList const& keys) const;
  void myCheckNotSameObject(char const* origin, Attribute const& values, Attribute const& groups) const;

  // Steps 3 to 5 of create, open and update: flags, the guarded post-hook,
  // a fresh indexing table.
  template <class PostHook>
  void myFinishOpening(Opening opening, char const* origin, hLCString const& name, PostHook postHook);
  void myNewIndexingTable();

  void myReadList(char const* origin, Attribute& values, std::vector<unsigned int> const& instances) const;
  void myWriteList(char const* origin, Attribute const& values, std::vector<unsigned int> const& instances);

  hHandle<Project> myProject;
  bool myIsOpen;
  bool myIsWriteable;
  hHandle<AttributeSetIndexingTable> myIndexingTable;
};

#endif
