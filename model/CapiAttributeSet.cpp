/*
 * Implements the checking layer of an attribute set that holds its own data. Each public call
 * first runs the private checks (open state, writeable state, names, ranges, lists and keys) and
 * reports the first failure through Message::fatal. Only then does it forward the call to the
 * matching do-hook of a descendant. Create, open and update share one sequence: validate the
 * names, run the pre-hook, set the flags, run the post-hook under a guard that closes the set on
 * failure, and then rebuild the indexing table. That table, kept in myIndexingTable, turns group
 * and key selections into instance lists, which then take the same list read and write paths as
 * caller-given lists.
 */
#include "model/CapiAttributeSet.h"

#include <string>

#include "indexing/AttributeSetIndexingTable.h"
#include "naming/FullStoreName.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"

// Starts closed and read-only; myIndexingTable stays an empty handle until an opening or setIsOpen
// builds one.
CapiAttributeSet::CapiAttributeSet(hHandle<Project> const& project)
    : AttributeSet(project), myProject(project), myIsOpen(false), myIsWriteable(false) {}

// The base is built from the project, not copied: a copied PropertyI would
// share the other's list, while the copy gets a list of its own.
CapiAttributeSet::CapiAttributeSet(CapiAttributeSet const& other)
    : AttributeSet(other.myProject),
      myProject(other.myProject),
      myIsOpen(other.myIsOpen),
      myIsWriteable(other.myIsWriteable) {
  // Adds the other's properties to the list this object's base constructor has just made for it.
  PropertyI::addProperties(other);
  // The table is constructed over *this, so the copy indexes itself rather than sharing the
  // other's table.
  if (myIsOpen) myNewIndexingTable();
}

CapiAttributeSet::~CapiAttributeSet() {}

// --- checks ------------------------------------------------------------------

void CapiAttributeSet::myMustBeOpen(char const* origin) const {
  // origin names the public entry point, so the fatal message points at the caller rather than at
  // this helper.
  if (!isOpen()) Message::fatal(origin, 0, "AttributeSet is not open.");
}

void CapiAttributeSet::myMustNotBeOpen(char const* origin) const {
  // The name comes from doGetName, which is why that hook must answer on any state.
  if (isOpen()) Message::fatal(origin, 0, "AttributeSet is already open as '%s'.", doGetName().c_str());
}

void CapiAttributeSet::myCheckNameAndClass(char const* origin, hLCString const& name, hLCString const& className,
                                           hLCString const& subClass) const {
  // Runs before any pre-hook, so a second create, open or update on an open set stops here without
  // reaching the store.
  myMustNotBeOpen("CapiAttributeSet::myCheckNameAndClass()");
  if (name.isBlank()) Message::fatal(origin, 0, "A blank AttributeSet name is not allowed.");
  // A subclass with a blank class is refused. A class with a blank subclass passes here; create
  // alone refuses it later.
  if (!subClass.isBlank() && className.isBlank()) {
    Message::fatal(origin, 0,
                   "For AttributeSet '%s': A subClass of '%s' cannot be specified without also giving a class.",
                   name.c_str(), subClass.c_str());
  }
}

void CapiAttributeSet::myMustBeModifiable(char const* origin) const {
  myMustBeOpen(origin);
  // Open is tested first, so a closed set is reported as not open rather than as not modifiable.
  if (!isWriteable()) Message::fatal(origin, 0, "AttributeSet '%s' is not open for modification.", doGetName().c_str());
}

void CapiAttributeSet::myMustHaveAttribute(char const* origin, hUCString const& name) const {
  myMustBeOpen(origin);
  if (!doHasAttribute(name)) {
    Message::fatal(origin, 0, "Attribute %s is not in the AttributeSet %s.", name.c_str(), doGetName().c_str());
  }
}

// Has no open check of its own; addAttribute runs myMustBeModifiable before it.
void CapiAttributeSet::myMustNotHaveAttribute(char const* origin, hUCString const& name) const {
  if (doHasAttribute(name)) {
    Message::fatal(origin, 0, "The AttributeSet %s already has an Attribute called %s.", doGetName().c_str(),
                   name.c_str());
  }
}

// The tests run in order on unsigned values. With n 10: first 0 fails the first test, first 3 with
// last 2 fails the second, and last 12 fails the third.
void CapiAttributeSet::myCheckFirstLast(unsigned int first, unsigned int last, unsigned int n) {
  char const* origin = "CapiAttributeSet::myCheckFirstLast()";
  if (first == 0) Message::fatal(origin, 0, "first instance must be >0, yours was %u", first);
  if (first > last) Message::fatal(origin, 0, "first instance %u must be <= last instance %u.", first, last);
  if (last > n) Message::fatal(origin, 0, "last instance %u must be <= number of instances %u.", last, n);
}

unsigned int CapiAttributeSet::myCheckRange(char const* origin, Attribute const& values, unsigned int first,
                                            unsigned int last) const {
  myMustHaveAttribute(origin, values.getName());
  unsigned int n = getNInstances();
  // Example: with n 10, first 3 and last 0 give effectiveLast 10, so the range 3..10 is checked
  // and a hook never sees 0.
  unsigned int effectiveLast = last == 0 ? n : last;
  myCheckFirstLast(first, effectiveLast, n);
  return effectiveLast;
}

void CapiAttributeSet::myCheckListBound(char const* origin, Attribute const& values,
                                        std::vector<unsigned int> const& instances) const {
  if (instances.empty()) return;
  // Only the largest element is compared with the instance count. Zeros, order and repeats are not
  // tested here.
  unsigned int largest = 0;
  for (unsigned int instance : instances) {
    if (instance > largest) largest = instance;
  }
  unsigned int n = doGetNInstances();
  if (largest > n) {
    Message::fatal(origin, 0, "Instance numbers must be <%u, list for '%s' contained %u.", n,
                   values.getName().c_str(), largest);
  }
}

unsigned int CapiAttributeSet::myKeysCheck(KeyList const& keys) const {
  char const* origin = "CapiAttributeSet::myKeysCheck()";
  if (keys.getNKeys() == 0) Message::fatal(origin, 0, "KeyList must have at lease one key Attribute.");
  unsigned int expected = 0;
  for (KeyList::const_iterator key = keys.beginKey(); key != keys.endKey(); ++key) {
    if (!doHasAttribute(key->getName())) {
      Message::fatal(origin, 0, "Attribute %s of the KeyList is not a memeber of the AttributeSet %s.",
                     key->getName().c_str(), doGetName().c_str());
    }
    // The first key fixes the expected row count. Refusing a zero count keeps 0 free as the
    // not-yet-set marker for later keys. Example: keys with 4, 4 and 3 values fail on the third.
    if (expected == 0) {
      expected = key->getNInstances();
      if (expected == 0) {
        Message::fatal(origin, 0, "Attribute %s of the KeyList does not have any values with it.",
                       key->getName().c_str());
      }
    } else if (key->getNInstances() != expected) {
      Message::fatal(origin, 0, "Attribute %s of the KeyList does not have %u values.", key->getName().c_str(),
                     expected);
    }
  }
  return expected;
}

void CapiAttributeSet::myCheckNotSameObject(char const* origin, Attribute const& values,
                                            Attribute const& groups) const {
  // Compares addresses, not names. values is filled while groups drives the lookup, so one object
  // cannot serve as both; two distinct objects with the same name pass.
  if (&values == &groups) {
    Message::fatal(origin, 0,
                   "The address of the Attrbiute '%s' being read, cannot be the same as the groups Attribute.",
                   values.getName().c_str());
  }
}

// --- state -------------------------------------------------------------------

bool CapiAttributeSet::isOpen() const { return myIsOpen; }

bool CapiAttributeSet::isWriteable() const {
  // On a closed set this is fatal, not false.
  myMustBeOpen("CapiAttributeSet::isWriteable");
  return myIsWriteable;
}

// A set restored from a message buffer is marked open this way; it gets an
// indexing table like any opened set, so that its group and key operations
// work.
void CapiAttributeSet::setIsOpen() {
  myIsOpen = true;
  myNewIndexingTable();
}
// Neither the writeable flag nor the indexing table is touched; the next opening replaces the
// table.
void CapiAttributeSet::setIsNotOpen() { myIsOpen = false; }
void CapiAttributeSet::setIsWriteable() { myIsWriteable = true; }
void CapiAttributeSet::setIsNotWriteable() { myIsWriteable = false; }

void CapiAttributeSet::myNewIndexingTable() {
  // Replaces any previous table with one built over the set as it stands at this call.
  myIndexingTable = hHandle<AttributeSetIndexingTable>(new AttributeSetIndexingTable(*this));
}

template <class PostHook>
void CapiAttributeSet::myFinishOpening(Opening opening, char const* origin, hLCString const& name, PostHook postHook) {
  myIsOpen = true;
  // Only open gives a read-only set; create and update give a writeable one. Both flags are set
  // before the post-hook, so isOpen() is already true while it runs.
  myIsWriteable = opening != Opening::Open;
  try {
    // postHook is the lambda from create, open or update, which captures their arguments by
    // reference.
    postHook();
  } catch (UtlExcept const& e) {
    // Only the open flag is reset. myIsWriteable keeps its value, but isWriteable refuses a closed
    // set anyway.
    myIsOpen = false;
    // Throws a new UtlExcept built from the caught one.
    throw UtlExcept(e);
  } catch (...) {
    myIsOpen = false;
    // The message names the sequence that failed, chosen from opening.
    char const* format = opening == Opening::Create ? "Unknown exception thrown during creation of AttributeSet '%s'."
                         : opening == Opening::Open ? "Unknown exception thrown during open of AttributeSet '%s'."
                                                    : "Unknown exception thrown during update of AttributeSet '%s'.";
    Message::fatal(origin, 0, format, name.c_str());
  }
  // Reached only when the post-hook returned normally, so the table is built after the post-hook's
  // work.
  myNewIndexingTable();
}

void CapiAttributeSet::create(hLCString const& name, hLCString const& className, hLCString const& subClass,
                              KeyList const& keys, StoreCreationOptions const* options) {
  char const* origin = "CapiAttributeSet::create()";
  myCheckNameAndClass(origin, name, className, subClass);
  // Unlike open and update, create needs both a class and a subclass.
  if (className.isBlank())
    Message::fatal(origin, 0, "When creating AttributeSet '%s', the class cannot be blank.", name.c_str());
  if (subClass.isBlank())
    Message::fatal(origin, 0, "When creating AttributeSet '%s', the subclass cannot be blank.", name.c_str());
  // The pre-hook runs while the set is still marked closed, so a throw from it leaves both flags
  // as they were.
  doPreCreate(name, className, subClass, keys, options);
  myFinishOpening(Opening::Create, origin, name, [&] { doPostCreate(name, className, subClass, keys, options); });
}

void CapiAttributeSet::create(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                              KeyList const& keys, StoreCreationOptions const* options) {
  // The full name's version is not used, since create takes none.
  create(name.getStoreName(), className, subClass, keys, options);
}

void CapiAttributeSet::open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                            StoreOpenOptions const* options) {
  char const* origin = "CapiAttributeSet::open";
  myCheckNameAndClass(origin, name, className, subClass);
  doPreOpen(name, version, className, subClass, options);
  myFinishOpening(Opening::Open, origin, name, [&] { doPostOpen(name, version, className, subClass, options); });
}

void CapiAttributeSet::open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                            StoreOpenOptions const* options) {
  open(name.getStoreName(), name.getVersion(), className, subClass, options);
}

void CapiAttributeSet::update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                              StoreOpenOptions const* options) {
  char const* origin = "CapiAttributeSet::update";
  myCheckNameAndClass(origin, name, className, subClass);
  doPreUpdate(name, version, className, subClass, options);
  myFinishOpening(Opening::Update, origin, name, [&] { doPostUpdate(name, version, className, subClass, options); });
}

void CapiAttributeSet::update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                              StoreOpenOptions const* options) {
  update(name.getStoreName(), name.getVersion(), className, subClass, options);
}

void CapiAttributeSet::close() {
  char const* origin = "CapiAttributeSet::close";
  // A closed set is only reported as an error here, and the code still goes on to doClose.
  if (!isOpen()) {
    // The name is put into the text first, so a '%' in it is not a format.
    hString text;
    text.printf("AttributeSet %s is not open", doGetName().c_str());
    Message::error(origin, 0, "%s", text.c_str());
  }
  // Every path leaves the open flag false: both handlers reset it before passing the failure on,
  // and the normal path resets it after doClose.
  try {
    doClose();
  } catch (UtlExcept const& e) {
    myIsOpen = false;
    throw UtlExcept(e);
  } catch (...) {
    myIsOpen = false;
    Message::fatal(origin, 0, "Unknown exception thrown during close of AttributeSet '%s'.", doGetName().c_str());
  }
  myIsOpen = false;
}

// --- description -------------------------------------------------------------

unsigned int CapiAttributeSet::getNInstances() const {
  // Each description getter is a guard and a forward, so the do-hooks may assume an open set.
  myMustBeOpen("CapiAttributeSet::getNInstances");
  return doGetNInstances();
}

hLCString CapiAttributeSet::getClass() const {
  myMustBeOpen("CapiAttributeSet::getClass");
  return doGetClass();
}

hLCString CapiAttributeSet::getSubClass() const {
  myMustBeOpen("CapiAttributeSet::getSubClass");
  return doGetSubClass();
}

hLCString CapiAttributeSet::getName() const {
  myMustBeOpen("CapiAttributeSet::getName");
  return doGetName();
}

int CapiAttributeSet::getVersion() const {
  myMustBeOpen("CapiAttributeSet::getVersion");
  return doGetVersion();
}

KeyList CapiAttributeSet::getKeyList() const {
  myMustBeOpen("CapiAttributeSet::getKeyList");
  return doGetKeyList();
}

void CapiAttributeSet::getKeyList(KeyList& keys) const {
  myMustBeOpen("CapiAttributeSet::getKeyList");
  doGetKeyList(keys);
}

unsigned int CapiAttributeSet::getNAttributes() const {
  myMustBeOpen("CapiAttributeSet::getNAttributes");
  return doGetNAttributes();
}

std::list<Attribute> CapiAttributeSet::getAttributeList() const {
  myMustBeOpen("CapiAttributeSet::getAttributeList()");
  return doGetAttributeList();
}

void CapiAttributeSet::getAttributeList(std::list<Attribute>& list) const {
  myMustBeOpen("CapiAttributeSet::getAttributeList()");
  doGetAttributeList(list);
}

std::list<Attribute> CapiAttributeSet::getAttributeList(hUCString const& className,
                                                        AttributeMatch::AttributeMatchType mode) const {
  myMustBeOpen("CapiAttributeSet::getAttributeList()");
  return doGetMatchingAttributeList(className, mode);
}

bool CapiAttributeSet::hasAttribute(hUCString const& name) const {
  myMustBeOpen("CapiAttributeSet::hasAttribute");
  return doHasAttribute(name);
}

Attribute CapiAttributeSet::getAttribute(hUCString const& name) const {
  // myMustHaveAttribute includes the open check, so no separate one is needed.
  myMustHaveAttribute("CapiAttributeSet::getAttribute", name);
  return doGetAttribute(name);
}

void CapiAttributeSet::setAttributeClass(hUCString const& name, hUCString const& className) {
  myMustHaveAttribute("CapiAttributeSet::setAttributeClass", name);
  // Needs only an open set, not a writeable one.
  doSetAttributeClass(name, className);
}

// No open check, because myProject is fixed at construction.
hHandle<Project> CapiAttributeSet::getProject() const { return doGetProject(); }

// --- changes of shape ----------------------------------------------------------

void CapiAttributeSet::addInstances(unsigned int n) {
  // n is passed on unchecked, so 0 reaches doAddInstances as it is.
  myMustBeModifiable("CapiAttributeSet::addInstances");
  doAddInstances(n);
}

void CapiAttributeSet::addAttribute(Attribute const& description) {
  char const* origin = "CapiAttributeSet::addAttribute";
  myMustBeModifiable(origin);
  // A duplicate name is refused before the hook runs.
  myMustNotHaveAttribute(origin, description.getName());
  doAddAttribute(description);
}

// --- grouping ------------------------------------------------------------------

void CapiAttributeSet::getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  // Only the name is checked. values is then filled by doGetUnique, which by default asks the
  // indexing table.
  myMustHaveAttribute("CapiAttributeSet::getUnique", values.getName());
  doGetUnique(values, order);
}

void CapiAttributeSet::getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                         hUtlSort::SortOrder::SortOrderType order) const {
  myMustHaveAttribute("CapiAttributeSet::getGroupsAndSizes()", groups.getName());
  doGetGroupsAndSizes(groups, sizes, order);
}

// --- reads ---------------------------------------------------------------------

void CapiAttributeSet::read(Attribute& values, unsigned int first, unsigned int last) const {
  // The hook gets effectiveLast, never the caller's 0.
  unsigned int effectiveLast = myCheckRange("CapiAttributeSet::read(range)", values, first, last);
  doReadRange(values, first, effectiveLast);
}

void CapiAttributeSet::myReadList(char const* origin, Attribute& values,
                                  std::vector<unsigned int> const& instances) const {
  if (instances.empty()) {
    // An empty list resizes values to zero instances without calling any hook.
    values.resize(0, nullptr, nullptr, nullptr);
    return;
  }
  myCheckListBound(origin, values, instances);
  unsigned int first = instances.front();
  // A quick first test: a contiguous list must end at first + size - 1. Example 4,5,6: 6 equals
  // 4+2, and the loop then confirms 5 equals 4+1. The list 4,6,6 passes the first test but fails
  // the loop at 6; descending or repeated lists go to doReadList.
  bool contiguous = instances.back() == first + static_cast<unsigned int>(instances.size() - 1);
  for (std::vector<unsigned int>::size_type i = 1; contiguous && i < instances.size(); ++i) {
    contiguous = instances[i] == first + static_cast<unsigned int>(i);
  }
  if (contiguous)
    doReadRange(values, first, instances.back());
  else
    doReadList(values, instances);
}

void CapiAttributeSet::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  char const* origin = "CapiAttributeSet::read(byList)";
  myMustHaveAttribute(origin, values.getName());
  for (unsigned int instance : instances) {
    // Zeros are refused here because myCheckListBound tests only the upper bound.
    if (instance == 0) {
      Message::fatal(origin, 0, "Attribute '%s': the hInstanceList has a zero in it, coont read from instance 0.",
                     values.getName().c_str());
    }
  }
  myReadList(origin, values, instances);
}

void CapiAttributeSet::read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const {
  char const* origin = "CapiAttributeSet::read(byGroups)";
  myMustHaveAttribute(origin, values.getName());
  myMustHaveAttribute(origin, groups.getName());
  myCheckNotSameObject(origin, values, groups);
  std::vector<unsigned int> instances;
  // The indexing table turns groups first..last into instance numbers; an empty result leaves
  // values with zero instances.
  myIndexingTable->locateByGroups(groups, first, last, instances);
  myReadList(origin, values, instances);
}

void CapiAttributeSet::read(Attribute& values, KeyList const& keys) const {
  char const* origin = "CapiAttributeSet::read(byKeys)";
  myMustHaveAttribute(origin, values.getName());
  unsigned int expected = myKeysCheck(keys);
  std::vector<unsigned int> instances;
  // The third argument is false here and in doWriteKeys. When the count found differs from the
  // rows of the first key, the message reports duplicate or missing values. Example: 3 key rows
  // locating 4 instances is fatal.
  unsigned int matched = myIndexingTable->locateByKeys(keys, instances, false);
  if (matched != expected) {
    Message::fatal(origin, 0,
                   "Key list has duplicate or missing values in AttributeSet %s. Wanted %u value(s) but found %u.",
                   doGetName().c_str(), expected, matched);
  }
  myReadList(origin, values, instances);
}

// --- writes --------------------------------------------------------------------

void CapiAttributeSet::write(Attribute const& values, unsigned int first, unsigned int last) {
  char const* origin = "CapiAttributeSet::write(range)";
  // The range is checked before the writeable state, so a bad range on a read-only set is reported
  // as a range error.
  myCheckRange(origin, values, first, last);
  myMustBeModifiable(origin);
  // last - first + 1 as the caller gave them: a last of 0 is not a count.
  unsigned int count = last - first + 1;
  if (values.getNInstances() != count) {
    // The count is printed through a signed 64-bit value so that last - first + 1 is shown at its
    // full size.
    Message::fatal(origin, 0, "The Attribute '%s' to be written has %u instances, but last-first+1 is %s.",
                   values.getName().c_str(), values.getNInstances(),
                   std::to_string(static_cast<long long>(last) - first + 1).c_str());
  }
  doWriteRange(values, first, last);
}

void CapiAttributeSet::myWriteList(char const* origin, Attribute const& values,
                                   std::vector<unsigned int> const& instances) {
  // Returns without a hook call. write(list) reaches this point only when the sizes match, so an
  // empty list here pairs with values of 0 instances.
  if (instances.empty()) return;
  myCheckListBound(origin, values, instances);
  doWriteList(values, instances);
}

void CapiAttributeSet::write(Attribute const& values, std::vector<unsigned int> const& instances) {
  char const* origin = "CapiAttributeSet::write(list)";
  myMustHaveAttribute(origin, values.getName());
  myMustBeModifiable(origin);
  // Unlike the list read, this path does not test for zeros or turn a contiguous list into a
  // range.
  if (values.getNInstances() != instances.size()) {
    Message::fatal(origin, 0, "The Attribute '%s' to be written has %u instances, but ilist.size() is %s.",
                   values.getName().c_str(), values.getNInstances(), std::to_string(instances.size()).c_str());
  }
  myWriteList(origin, values, instances);
}

void CapiAttributeSet::write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) {
  char const* origin = "CapiAttributeSet::write(byGroups)";
  myMustHaveAttribute(origin, values.getName());
  myMustHaveAttribute(origin, groups.getName());
  myMustBeModifiable(origin);
  myCheckNotSameObject(origin, values, groups);
  // The group lookup happens inside doWriteGroups, so a descendant overriding it replaces the
  // table-based lookup as well.
  doWriteGroups(values, groups, first, last);
}

void CapiAttributeSet::write(Attribute const& values, KeyList const& keys) {
  char const* origin = "CapiAttributeSet::write(byKeys)";
  myMustHaveAttribute(origin, values.getName());
  myMustBeModifiable(origin);
  // The returned count is not used here; doWriteKeys makes its own comparison.
  myKeysCheck(keys);
  doWriteKeys(values, keys);
}

// --- default hooks -------------------------------------------------------------

void CapiAttributeSet::doGetKeyList(KeyList& keys) const { keys = doGetKeyList(); }

void CapiAttributeSet::doGetAttributeList(std::list<Attribute>& list) const { list = doGetAttributeList(); }

std::list<Attribute> CapiAttributeSet::doGetMatchingAttributeList(hUCString const& className,
                                                                  AttributeMatch::AttributeMatchType mode) const {
  // Selection is left to AttributeMatch::select over the full attribute list.
  return AttributeMatch::select(doGetAttributeList(), className, mode);
}

void CapiAttributeSet::doGetGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                           hUtlSort::SortOrder::SortOrderType order) const {
  // Relies on the table built by the last opening or setIsOpen.
  myIndexingTable->getGroupsAndSizes(groups, sizes, order);
}

void CapiAttributeSet::doGetUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  myIndexingTable->getUnique(values, order);
}

hHandle<Project> CapiAttributeSet::doGetProject() const { return myProject; }

void CapiAttributeSet::doWriteGroups(Attribute const& values, Attribute const& groups, unsigned int first,
                                     unsigned int last) {
  char const* origin = "CapiAttributeSet::doWriteGroups";
  std::vector<unsigned int> instances;
  myIndexingTable->locateByGroups(groups, first, last, instances);
  // Example: groups selecting 5 instances with values holding 4 instances is fatal.
  if (instances.size() != values.getNInstances()) {
    Message::fatal(origin, 0,
                   "The number of instances (%s) with groups %s does not match the number of instances (%u) for "
                   "Attribute %s being written.",
                   std::to_string(instances.size()).c_str(), groups.getName().c_str(), values.getNInstances(),
                   values.getName().c_str());
  }
  myWriteList(origin, values, instances);
}

void CapiAttributeSet::doWriteKeys(Attribute const& values, KeyList const& keys) {
  char const* origin = "CapiAttributeSet::doWriteKeys";
  std::vector<unsigned int> instances;
  unsigned int matched = myIndexingTable->locateByKeys(keys, instances, false);
  if (matched != values.getNInstances()) {
    Message::fatal(origin, 0,
                   "The number of instances (%u) with keys does not match the number of instances (%u) for "
                   "Attribute %s being written.",
                   matched, values.getNInstances(), values.getName().c_str());
  }
  // The key found by findKey(1, nullptr) supplies the row count that is compared with matched.
  unsigned int firstKeyCount = keys.findKey(1, nullptr)->getNInstances();
  if (firstKeyCount != matched) {
    Message::fatal(origin, 0,
                   "Key list has duplicate or missing values in AttributeSet %s. Wanted %u value(s) but found %u.",
                   doGetName().c_str(), firstKeyCount,
                   matched);
  }
  // The located instances then take the same bound check and hook as a caller-given list.
  myWriteList(origin, values, instances);
}
