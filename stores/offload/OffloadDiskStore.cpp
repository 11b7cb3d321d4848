/*
 * Presents a set of offload attribute files as one seismic store. Opening takes a single existing
 * file read-only, while create writes a header file and then one data file for each name the
 * header yields, each with the same attributes, grid and compression. Handles to the data files
 * are held in myAttributeFiles, and myCurrentFile points at one of them. Reads, writes, attribute
 * and key queries go to that current file, and openAttributeSet switches it by name, after guards
 * that report a fatal message when the store is closed, has no current file or was not created.
 * close flushes every held file before dropping them, and INLINE and CROSSLINE keys are answered
 * from grid properties rather than read from data.
 */
#include "stores/offload/OffloadDiskStore.h"

#include <exception>
#include <string>

#include "baselib/fs/FsEntries.h"
#include "framework/Project.h"
#include "framework/ProjectFactory.h"
#include "geometry/hCoordinate.h"
#include "indexing/AttributeSetIndexingTable.h"
#include "model/AttributeHelper.h"
#include "model/AttributeMatch.h"
#include "naming/FullStoreName.h"
#include "naming/StoreCreationOptions.h"
#include "naming/StoreDescription.h"
#include "stores/offload/OffloadHeaderFile.h"
#include "utility/DataType.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"

namespace {

// Message texts passed to refuse by the entry points this store does not support.
char const* const notWritten = "Code not written yet.";
char const* const notYet = "Not Yet Implemented";
// Origin and leading text of every failure reported by the requirement checks in create; each
// check appends its own clause to createPrefix.
char const* const createOrigin = "OffloadDiskStore::create";
char const* const createPrefix = "Creation of a seismic/offloadheader Store requires that ";

// Names compared byte for byte, whatever case folding either side has.
bool sameBytes(hString const& a, hString const& b) {
  // Builds std::string copies with explicit lengths, so every byte is compared, including embedded
  // zeros, and names of unequal length always differ.
  return std::string(a.c_str(), static_cast<std::size_t>(a.length())) ==
         std::string(b.c_str(), static_cast<std::size_t>(b.length()));
}

// Converts the text to hUCString, so the match follows that type's equality rather than the byte
// comparison of sameBytes.
bool isNamed(Attribute const& attribute, char const* name) { return attribute.getName() == hUCString(name); }

// The grid properties of one axis and the count of the other.
struct Axis {
  // Each field is a property name looked up through myGridNumber; otherNum gives the size of every
  // group along this axis in getGroupsAndSizes.
  char const* num;
  char const* increment;
  char const* first;
  char const* otherNum;
};
// For example, values named INLINE are built from NUM_INLINES, FIRST_INLINE and INLINE_INCREMENT,
// and each inline group holds NUM_CROSSLINES instances.
Axis const inlineAxis{"NUM_INLINES", "INLINE_INCREMENT", "FIRST_INLINE", "NUM_CROSSLINES"};
Axis const crosslineAxis{"NUM_CROSSLINES", "CROSSLINE_INCREMENT", "FIRST_CROSSLINE", "NUM_INLINES"};

// Chooses the axis by the attribute's name; a null result tells callers to fall back to the
// DiskStore behaviour.
Axis const* axisOf(Attribute const& attribute) {
  if (isNamed(attribute, "INLINE")) return &inlineAxis;
  if (isNamed(attribute, "CROSSLINE")) return &crosslineAxis;
  return nullptr;
}

}  // namespace

OffloadDiskStore::OffloadDiskStore(hHandle<Project> project) : DiskStore(project) {}

OffloadDiskStore::~OffloadDiskStore() {
  if (!myIsOpen) return;
  // The name is taken before close, because close resets myCurrentFilename to an empty hFilename.
  hString const name = myCurrentFilename.getFilename();
  try {
    // Exceptions from close are swallowed so that none leaves the destructor; the info message is
    // still written afterwards.
    close();
  } catch (...) {
    // The failed flush was reported when it was raised; a destructor goes on.
  }
  Message::info("OffloadDiskStore::~OffloadDiskStore", 0, "File %s was still open, closed it.", name.c_str());
}

// --- properties ------------------------------------------------------------------

void OffloadDiskStore::addProperty(Property const& property) {
  static char const* const origin = "OffloadDiskStore::addProperty()";
  // The property list is not changed: the call only reports whether the current data file already
  // has the named property, as info when it does and as an error when it does not.
  myMustBeOpen(origin);
  // With no current file there is nothing to compare against, so the call returns silently.
  if (myCurrentFile == nullptr) return;
  hString text;
  if (myCurrentFile->getProperties().hasProperty(property.getName())) {
    text = hString(" Offload DiskStore ") + myCurrentFilename.getFilename() + " already contains property " +
           property.getName();
    Message::info(origin, 0, "%s", text.c_str());
  } else {
    text = hString(" Offload DiskStore does not have property ") + property.getName();
    Message::error(origin, 0, "%s", text.c_str());
  }
}

void OffloadDiskStore::addProperties(PropertyI const& other) {
  // Each property goes through addProperty, so this only reports, one message per property.
  for (auto p = other.beginProperty(); p != other.endProperty(); ++p) addProperty(*p);
}

// Removal is refused with an error message; the property list stays as it is.
void OffloadDiskStore::removeProperty(hUCString const& name) {
  hString const text = hString(" OffloadDiskStore cannot remove property ") + name;
  Message::error("OffloadDiskStore::removeProperty()", 0, "%s", text.c_str());
}

void OffloadDiskStore::removeProperty(iterator) {
  Message::error("OffloadDiskStore::removeProperty()", 0, "%s", " OffloadDiskStore cannot remove property ");
}

// Clearing or replacing the whole list is refused through refuse with the notWritten text.
void OffloadDiskStore::clearProperties() { refuse("OffloadDiskStore::", notWritten); }

void OffloadDiskStore::setPropertyList(PropertyI const&) { refuse("OffloadDiskStore::", notWritten); }

// Assignment from a property list changes nothing and returns this store.
Store& OffloadDiskStore::operator=(PropertyI const&) { return *this; }

// Copies the current data file's properties into the store's own PropertyI list; open calls it
// only after myCurrentFile is set, since the pointer is used unchecked here.
void OffloadDiskStore::mySetupProperties() {
  PropertyList const& properties = myCurrentFile->getProperties();
  for (auto p = properties.beginProperty(); p != properties.endProperty(); ++p) myAddProperty(*p);
}

// A store opened again takes the new file's values instead of refusing the
// names it already holds.
void OffloadDiskStore::myAddProperty(Property const& property) {
  if (PropertyI::hasProperty(property.getName())) PropertyI::removeProperty(property.getName());
  PropertyI::addProperty(property);
}

// --- opening and closing --------------------------------------------------------------

bool OffloadDiskStore::isOpen() const { return myIsOpen; }

// Opening by store name or full store name is refused; only a StoreDescription with a flat file,
// or a file name given directly, opens this store.
void OffloadDiskStore::open(hLCString const&, int, hLCString const&, hLCString const&, StoreOpenOptions const*) {
  refuse("OffloadDiskStore::open(StoreName, version, StoreClass, StoreSubClass, StoreOpenOptions)", notYet);
}

void OffloadDiskStore::open(FullStoreName const&, hLCString const&, hLCString const&, StoreOpenOptions const*) {
  refuse("OffloadDiskStore::open(FullStoreName, version, StoreClass, StoreSubClass, StoreOpenOptions)", notYet);
}

// Opening for update is refused the same way, so these overloads never set myCreateOrUpdate.
void OffloadDiskStore::update(hLCString const&, int, hLCString const&, hLCString const&, StoreOpenOptions const*) {
  refuse("OffloadDiskStore::update", notWritten);
}

void OffloadDiskStore::update(FullStoreName const&, hLCString const&, hLCString const&, StoreOpenOptions const*) {
  refuse("OffloadDiskStore::update", notWritten);
}

void OffloadDiskStore::open(StoreDescription const& description) {
  // A description without a flat file is reported as fatal before its flat file name is used.
  if (!description.isFlatFile())
    Message::fatal("OffloadDiskStore::open(StoreDescription)", 0, "StoreDescription \"%s\" must contain a flat file.",
                   description.getStoreName().c_str());
  open(description.getFlatFileName());
}

void OffloadDiskStore::open(hFilename const& file) {
  // Closing first drops files from an earlier open or create, so the reopened store holds exactly
  // one data file; if a flush fails there, close rethrows and this open stops.
  close();
  hString const name = file.getFilename();
  if (fs_exist_(name.c_str(), name.length()) == 0)
    Message::fatal("OffloadDiskStore::open", 0, "File %s does not exist.", name.c_str());
  // The file is opened read-only; the handle kept in myAttributeFiles owns it while myCurrentFile
  // holds only its raw pointer.
  hHandle<OffloadAttributeFile> data(new OffloadAttributeFile(file, AttributeFile::READONLY));
  myAttributeFiles.push_back(data);
  // The current file must be set before mySetupProperties, which reads properties through
  // myCurrentFile.
  mySetCurrentFile(data.get(), file);
  myIsOpen = true;
  // The data file reads itself here: a file it refuses leaves the store closed.
  try {
    mySetupProperties();
  } catch (...) {
    close();
    throw;
  }
}

void OffloadDiskStore::close() {
  // Every data file is flushed while it is still held, so that a failed write
  // reaches the caller; the store ends closed either way.
  std::exception_ptr failure;
  for (hHandle<OffloadAttributeFile> const& file : myAttributeFiles) {
    try {
      file->flush();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  // The raw pointer is cleared before the handles that own the files are released.
  myCurrentFile = nullptr;
  myIsOpen = false;
  myAttributeFiles.clear();
  myHeaderFilename = hFilename();
  myCurrentFilename = hFilename();
  // Rethrown only after all state is reset, so the caller sees a closed store together with the
  // first flush error.
  if (failure) std::rethrow_exception(failure);
}

void OffloadDiskStore::mySetCurrentFile(OffloadAttributeFile* file, hFilename const& name) {
  // Caches are reset only when the pointer changes; choosing the same file again, as
  // openAttributeSet does when no name matches, keeps them.
  bool const changed = file != myCurrentFile;
  myCurrentFile = file;
  myCurrentFilename = name;
  if (changed) resetGroupCaches();
}

// --- guards ------------------------------------------------------------------------------

void OffloadDiskStore::myMustBeOpen(char const* origin) const {
  // Each guard reports a fatal message that carries the caller's origin text when its condition
  // fails.
  if (!myIsOpen) Message::fatal(origin, 0, "OffloadDiskStore is not open.");
}

void OffloadDiskStore::myMustHaveAttribute(char const* origin, hUCString const& name) const {
  // myFile runs the open and pointer guards first, so the attribute check works on a valid current
  // file.
  OffloadAttributeFile& file = myFile(origin);
  if (!file.hasAttribute(name))
    Message::fatal(origin, 0, "Attribute %s is not in the OffloadDiskStore %s.", name.c_str(), getName().c_str());
}

void OffloadDiskStore::myMustBeCreateOrUpdate(char const* origin) const {
  if (!myCreateOrUpdate) Message::fatal(origin, 0, "OffloadDiskStore is not created or opened for update.");
}

void OffloadDiskStore::myMustHaveValidAttributeFilePtr(char const* origin) const {
  if (myCurrentFile == nullptr) Message::fatal(origin, 0, "Do not have valid pointer to OffloadAttributeFile");
}

// Shared entry for queries: checks that the store is open and has a current file, then returns
// that file.
OffloadAttributeFile& OffloadDiskStore::myFile(char const* origin) const {
  myMustBeOpen(origin);
  myMustHaveValidAttributeFilePtr(origin);
  return *myCurrentFile;
}

// --- answers about the store ---------------------------------------------------------------

unsigned int OffloadDiskStore::getNInstances() const {
  return myFile("OffloadDiskStore::getNInstances").getNInstances();
}

// Class, subclass and version are constants, independent of any open file.
hLCString OffloadDiskStore::getClass() const { return hLCString("seismic"); }

hLCString OffloadDiskStore::getSubClass() const { return hLCString("offloaddisk"); }

int OffloadDiskStore::getVersion() const { return 1; }

// The store name is the root of the current file's name, and that name is also the only attribute
// set the store reports.
hLCString OffloadDiskStore::getName() const { return hLCString(myCurrentFilename.getRoot()); }

hLCString OffloadDiskStore::getAttributeSetName() const { return getName(); }

std::list<hLCString> OffloadDiskStore::getAttributeSetList() const { return std::list<hLCString>{getName()}; }

// Clears the caller's list first, so it ends with exactly one name.
void OffloadDiskStore::getAttributeSetList(std::list<hLCString>& names) const {
  names.clear();
  names.push_back(getName());
}

hFilename OffloadDiskStore::getCurrentFilename() const { return myCurrentFilename; }

bool OffloadDiskStore::operator==(Store const& other) const {
  // Equal only when the other store is also an OffloadDiskStore and the current file names match;
  // any other Store type compares unequal.
  OffloadDiskStore const* offload = dynamic_cast<OffloadDiskStore const*>(&other);
  return offload != nullptr && getCurrentFilename() == offload->getCurrentFilename();
}

bool OffloadDiskStore::operator!=(Store const& other) const {
  // Written as the exact negation of operator==.
  OffloadDiskStore const* offload = dynamic_cast<OffloadDiskStore const*>(&other);
  return offload == nullptr || getCurrentFilename() != offload->getCurrentFilename();
}

// --- attributes and keys --------------------------------------------------------------------

std::list<Attribute> OffloadDiskStore::getAttributeList() const {
  return myFile("OffloadDiskStore::getAttributeList").getAttributeList();
}

void OffloadDiskStore::getAttributeList(std::list<Attribute>& list) const {
  myFile("OffloadDiskStore::getAttributeList").getAttributeList(list);
}

std::list<Attribute> OffloadDiskStore::getAttributeList(hUCString const& className,
                                                        AttributeMatch::AttributeMatchType mode) const {
  // Selects from the current file's full list using AttributeMatch with the given class name and
  // mode.
  return AttributeMatch::select(getAttributeList(), className, mode);
}

unsigned int OffloadDiskStore::getNAttributes() const {
  return myFile("OffloadDiskStore::getNAttributes").getNAttributes();
}

bool OffloadDiskStore::hasAttribute(hUCString const& name) const {
  return myFile("OffloadDiskStore::hasAttribute").hasAttribute(name);
}

Attribute OffloadDiskStore::getAttribute(hUCString const& name) const {
  static char const* const origin = "OffloadDiskStore::getAttribute";
  OffloadAttributeFile& file = myFile(origin);
  // Unlike hasAttribute, a missing name is reported as fatal before the file is asked for it.
  if (!file.hasAttribute(name)) Message::fatal(origin, 0, "Attribute %s was not found.", name.c_str());
  return file.getAttribute(name);
}

KeyList OffloadDiskStore::getKeyList() const { return myFile("OffloadDiskStore::getKeyList").getKeyList(); }

void OffloadDiskStore::getKeyList(KeyList& keys) const { myFile("OffloadDiskStore::getKeyList").getKeyList(keys); }

void OffloadDiskStore::setAttributeClass(hUCString const&, hUCString const&) {
  refuse("OffloadDiskStore::", notWritten);
}

// --- attribute sets --------------------------------------------------------------------------

void OffloadDiskStore::openAttributeSet(hLCString const& name) {
  // The origin text carries the requested set name, so guard messages show it.
  std::string const origin = "OffloadDiskStore::openAttributeSet(" + std::string(name.c_str()) + ")";
  myMustBeOpen(origin.c_str());
  // Defaults to the current file, so an unknown name leaves the store as it is.
  OffloadAttributeFile* chosen = myCurrentFile;
  hFilename chosenName = myCurrentFilename;
  for (hHandle<OffloadAttributeFile> const& file : myAttributeFiles) {
    hFilename const fileName = file->getName();
    // Matched byte for byte against each data file's name; the loop does not stop, so when several
    // match, the last one wins.
    if (sameBytes(fileName.getName(), name)) {
      chosen = file.get();
      chosenName = fileName;
    }
  }
  mySetCurrentFile(chosen, chosenName);
}

// Update performs the same switch as open; whether writes are allowed depends on myCreateOrUpdate,
// not on this call.
void OffloadDiskStore::updateAttributeSet(hLCString const& name) { openAttributeSet(name); }

// Nothing is created: the call only checks that the data file with this name holds every key
// attribute, and does nothing when no file matches.
void OffloadDiskStore::createAttributeSet(hLCString const& name, KeyList const& keys) {
  std::string const origin = "OffloadDiskStore::createAttributeSet(" + std::string(name.c_str()) + ")";
  myMustBeOpen(origin.c_str());
  for (hHandle<OffloadAttributeFile> const& file : myAttributeFiles) {
    if (!sameBytes(file->getName().getName(), name)) continue;
    // Keys are looked up by one-based position, 1 through getNKeys.
    for (unsigned int i = 1; i <= keys.getNKeys(); ++i) {
      hUCString const key = keys.findName(i, nullptr);
      if (!file->hasAttribute(key))
        Message::fatal(origin.c_str(), 0, "%s", (hString(" Named Store does NOT contain key ") + key).c_str());
    }
    // Only the first file whose name matches is checked.
    return;
  }
}

// --- reading ----------------------------------------------------------------------------------

void OffloadDiskStore::read(Attribute& values, unsigned int first, unsigned int last) const {
  // The range form goes straight to the file; unlike the list forms, it does not check the
  // attribute name first.
  myFile("OffloadDiskStore::read").readRange(values, first, last);
}

void OffloadDiskStore::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  myMustHaveAttribute("OffloadDiskStore::read", values.getName());
  myDoReadList(values, instances);
}

// Shared by the list and key reads; their callers have passed myMustHaveAttribute, which ensures
// myCurrentFile is set.
void OffloadDiskStore::myDoReadList(Attribute& values, std::vector<unsigned int> const& instances) const {
  myCurrentFile->readList(values, instances);
}

// Validates the key list and returns the instance count every key must share: at least one key,
// each in the current set, all with the same nonzero number of values, all Int32. Keys with 5, 5
// and 5 values return 5; 5 then 4 is fatal at the second key.
long long OffloadDiskStore::myKeysCheck(KeyList const& keys) const {
  static char const* const origin = "OffloadDiskStore::myKeysCheck()";
  if (keys.getNKeys() == 0) Message::fatal(origin, 0, "KeyList must have at lease one key Attribute.");
  long long n = 0;
  bool firstKey = true;
  for (auto key = keys.beginKey(); key != keys.endKey(); ++key) {
    char const* const name = key->getName().c_str();
    if (!myCurrentFile->hasAttribute(key->getName()))
      Message::fatal(origin, 0, "Attribute %s of the KeyList is not a memeber of the AttributeSet %s.", name,
                     getName().c_str());
    long long const count = key->getNInstances();
    if (firstKey) {
      n = count;
      if (n == 0) Message::fatal(origin, 0, "Attribute %s of the KeyList does not have any values with it.", name);
      firstKey = false;
    } else if (count != n) {
      Message::fatal(origin, 0, "Attribute %s of the KeyList does not have %s values.", name,
                     std::to_string(n).c_str());
    }
    if (key->getDataType() != hINT32)
      Message::fatal(origin, 0, "Can only function with Int32 keys at the moment. Your Attribute %s is of type %s.",
                     name, hUtl::dataTypeName(key->getDataType()).c_str());
  }
  return n;
}

void OffloadDiskStore::read(Attribute& values, KeyList const& keys) const {
  static char const* const origin = "OffloadDiskStore::read(byKeys)";
  myMustHaveAttribute(origin, values.getName());
  long long const wanted = myKeysCheck(keys);
  std::vector<unsigned int> instances;
  // locateByKeys fills instances and returns how many it found; a count different from the key
  // length means some key tuple matched twice or not at all.
  long long const found = indexingTable().locateByKeys(keys, instances, false);
  if (found != wanted)
    Message::fatal(origin, 0,
                   "Key list has duplicate or missing values in OffloadDiskStore %s. Wanted %s value(s) but found "
                   "%s.",
                   getName().c_str(), std::to_string(wanted).c_str(), std::to_string(found).c_str());
  myDoReadList(values, instances);
}

// Reads values for groups first through last of the groups attribute; a last of zero means through
// the final group.
void OffloadDiskStore::read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const {
  static char const* const origin = "OffloadDiskStore::read(byGroups)";
  static char const* const rangeOrigin = "OffloadDiskStore::read(groups)";
  myMustHaveAttribute(origin, values.getName());
  myMustHaveAttribute(origin, groups.getName());
  // values is written while groups is read, so one object cannot serve as both.
  if (&groups == &values)
    Message::fatal(origin, 0,
                   "The address of the Attrbiute '%s' being read, cannot be the same as the groups Attribute.",
                   values.getName().c_str());
  long long const nGroups = groups.getNInstances();
  // Example: with 12 group instances, first 3 and last 0 read groups 3 through 12, while first 13
  // is fatal because 12 < 13.
  if (last == 0) last = static_cast<unsigned int>(nGroups);
  if (nGroups < first)
    Message::fatal(rangeOrigin, 0, "FirstGroup (%u) must be <= N instances (%s) in the groups Attribute(%s).", first,
                   std::to_string(nGroups).c_str(), groups.getName().c_str());
  if (first > last)
    Message::fatal(rangeOrigin, 0, "FirstGroup (%u) must be less than lastGroup (%u).", first, last);
  std::vector<unsigned int> instances;
  // The data file is asked first; the indexing table locates the instances only when the file
  // returns false.
  if (!myCurrentFile->locateByGroups(groups, first, last, instances))
    indexingTable().locateByGroups(groups, first, last, instances);
  myDoReadList(values, instances);
}

// --- grid keys ------------------------------------------------------------------------------------

int OffloadDiskStore::myGridNumber(char const* origin, char const* name) const {
  hUCString const key(name);
  auto const own = PropertyI::findProperty(key);
  if (own != PropertyI::endProperty()) return own->getInt32(1);
  // A created store has no properties of its own: its data files share the grid.
  PropertyList const& fileProperties = myFile(origin).getProperties();
  auto const inFile = fileProperties.findProperty(key);
  if (inFile == fileProperties.endProperty())
    Message::fatal(origin, 0, "Property %s is not in the OffloadDiskStore %s.", name, getName().c_str());
  return inFile->getInt32(1);
}

bool OffloadDiskStore::myGridKeyValues(char const* origin, Attribute& values,
                                       hUtlSort::SortOrder::SortOrderType order) const {
  Axis const* axis = axisOf(values);
  if (axis == nullptr) return false;
  // first and increment are held as long long, so first + step * increment is computed in long
  // long before being narrowed to an Int32 value.
  int const num = myGridNumber(origin, axis->num);
  long long const first = myGridNumber(origin, axis->first);
  long long const increment = myGridNumber(origin, axis->increment);
  // Exactly num values, whatever the last number says.
  unsigned int const n = num > 0 ? static_cast<unsigned int>(num) : 0u;
  // A nonpositive count gives an empty attribute.
  values.resize(n, nullptr, nullptr, nullptr);
  bool const descending = order == hUtlSort::SortOrder::DESCENDING;
  for (unsigned int i = 0; i < n; ++i) {
    // Only DESCENDING counts from the far end; any other order, NONE included, ascends. With num
    // 4, first 100 and increment 2, this gives 100, 102, 104, 106, or 106, 104, 102, 100 when
    // descending.
    long long const step = descending ? static_cast<long long>(n) - 1 - i : i;
    values.setInt32(i + 1, static_cast<int>(first + step * increment));
  }
  return true;
}

void OffloadDiskStore::getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  static char const* const origin = "OffloadDiskStore::getUnique";
  myMustBeOpen(origin);
  // INLINE and CROSSLINE are generated from grid properties rather than scanned; other attributes
  // use the DiskStore implementation.
  if (!myGridKeyValues(origin, values, order)) DiskStore::getUnique(values, order);
}

void OffloadDiskStore::getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                         hUtlSort::SortOrder::SortOrderType order) const {
  static char const* const origin = "OffloadDiskStore::getGroupsAndSizes()";
  myMustHaveAttribute(origin, groups.getName());
  Axis const* axis = axisOf(groups);
  if (axis == nullptr) {
    DiskStore::getGroupsAndSizes(groups, sizes, order);
    return;
  }
  // Grid groups come out ascending whatever order was asked for. With NUM_INLINES 3 and
  // NUM_CROSSLINES 50, an INLINE request gives 3 groups of 50 instances each.
  myGridKeyValues(origin, groups, hUtlSort::SortOrder::NONE);
  int const other = myGridNumber(origin, axis->otherNum);
  // A nonpositive count makes every size zero.
  sizes.assign(groups.getNInstances(), other > 0 ? static_cast<unsigned int>(other) : 0u);
}

// --- creation and writing ---------------------------------------------------------------------------

void OffloadDiskStore::create(hLCString const& name, hLCString const& className, hLCString const& subClass,
                              KeyList const& keys, StoreCreationOptions const* options) {
  hHandle<Project> const project = getProject();
  // Builds a full name in the store's own project, with empty strings and version 0 for the other
  // parts; the key list is passed on, but the other overload does not use it.
  FullStoreName const full(project->getProjectType(), hString(), hString(), project->getName(), name, 0,
                           hLCString());
  create(full, className, subClass, keys, options);
}

void OffloadDiskStore::create(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                              KeyList const&, StoreCreationOptions const* options) {
  hHandle<Project> const project = ProjectFactory::openProject(name);
  // Each failed requirement reports a fatal message made of createPrefix followed by the clause.
  auto require = [](bool holds, char const* what) {
    if (!holds) Message::fatal(createOrigin, 0, "%s%s", createPrefix, what);
  };
  require(className == "seismic", "class is seismic.");
  require(subClass == "offloadheader", "subClass is offloadhesder.");
  require(options != nullptr, "StoreCreationOptions are supplied.");
  require(options->hasOffsets(), "StoreCreationOptions offsets are supplied.");
  require(options->hasGrid(), "StoreCreationOptions grid parameters are supplied.");
  std::list<Attribute> const& attributes = options->getAttributeList();
  require(!attributes.empty(), "StoreCreationOptions AttributeList is supplied.");
  // All three key attributes must appear in the options' attribute list, each checked with
  // Capi::has.
  for (char const* key : {"INLINE", "CROSSLINE", "TRACE"}) {
    std::string const what = std::string("StoreCreationOptions AttributeList has a ") + key + " Attribute.";
    require(Capi::has(attributes, hUCString(key)), what.c_str());
  }
  require(options->hasFilename(), "StoreCreationOptions has a filename supplied.");

  // Kept in myHeaderFilename for printing; the header is built from the offsets and supplies the
  // data file names.
  myHeaderFilename = options->getFilename();
  double firstOffset = 0.0, increment = 0.0;
  int nOffsets = 0;
  options->getOffsets(firstOffset, increment, nOffsets);
  std::vector<hFilename> names;
  {
    // The header object is scoped, so it is destroyed once it is created and its data file names
    // are taken.
    OffloadHeaderFile header(myHeaderFilename, firstOffset, increment, nOffsets);
    header.create();
    header.getDataFilenames(names);
  }
  // Compressed options store data as INT16; otherwise no compression is used.
  OffloadAttributeFile::CompressionType const compression =
      options->isCompressed() ? OffloadAttributeFile::INT16 : OffloadAttributeFile::NONE;
  int nInlines, nCrosslines, firstInline, inlineIncrement, firstCrossline, crosslineIncrement;
  float crosslineInterval, inlineInterval;
  options->getGrid(nInlines, nCrosslines, firstInline, inlineIncrement, firstCrossline, crosslineIncrement,
                   crosslineInterval, inlineInterval);
  // One grid built from the options is shared by every data file, with zero coordinates and metres
  // as units.
  myGrid = hHandle<CMPBasicGrid>(new CMPBasicGrid(
      1, nCrosslines, nInlines, 1, firstCrossline, crosslineIncrement, firstInline, inlineIncrement,
      hCoordinate(0.0, 0.0), crosslineInterval, inlineInterval, hCoordinate(0.0, 0.0), 0.0, CMPBasicGrid::METERS, 0.0,
      0.0, CMPBasicGrid::ALONG_INLINES));

  // sequence is one-based, so the k-th data file name from the header is told it is position k
  // among nOffsets offsets.
  int sequence = 0;
  for (hFilename const& dataName : names) {
    ++sequence;
    hHandle<OffloadAttributeFile> file(new OffloadAttributeFile(dataName, AttributeFile::CREATE));
    for (Attribute const& attribute : attributes) file->addAttribute(attribute);
    file->setGrid(*myGrid);
    file->setCompression(compression);
    file->setOffset(firstOffset, increment, sequence, nOffsets);
    file->create();
    myAttributeFiles.push_back(file);
    // The first created file becomes current only when no file is current yet; create does not
    // close first, so files from an earlier open stay in the list.
    if (myCurrentFile == nullptr) mySetCurrentFile(file.get(), file->getName());
  }
  // Setting myCreateOrUpdate is what allows the write overloads to pass their guard.
  myCreateOrUpdate = true;
  myIsOpen = true;
}

// Writes need an open, created store with a current file; the range is passed unchanged to that
// file.
void OffloadDiskStore::write(Attribute const& values, unsigned int first, unsigned int last) {
  static char const* const origin = "OffloadDiskStore::write(first, last)";
  myMustBeOpen(origin);
  myMustHaveValidAttributeFilePtr(origin);
  myMustBeCreateOrUpdate(origin);
  myCurrentFile->writeRange(values, first, last);
}

void OffloadDiskStore::write(Attribute const& values, std::vector<unsigned int> const& instances) {
  static char const* const origin = "OffloadDiskStore::write(instanceList)";
  myMustBeOpen(origin);
  myMustHaveValidAttributeFilePtr(origin);
  myMustBeCreateOrUpdate(origin);
  myCurrentFile->writeList(values, instances);
}

void OffloadDiskStore::write(Attribute const&, Attribute const&, unsigned int, unsigned int) {
  refuse("OffloadDiskStore::", notWritten);
}

void OffloadDiskStore::write(Attribute const&, KeyList const&) { refuse("OffloadDiskStore::", notWritten); }

// Instance counts are not changed here; the call does nothing.
void OffloadDiskStore::addInstances(unsigned int) {}

void OffloadDiskStore::addAttribute(Attribute const&) {
  // On a created store, adding an attribute is reported as an error; otherwise the call does
  // nothing.
  if (myCreateOrUpdate)
    Message::error("OffloadDiskStore::addAttribute()", 0, "Cannot add attribute to created store");
}

// Flushes only the current file, whereas close flushes all of them.
void OffloadDiskStore::flush() {
  myMustBeOpen("OffloadDiskStore::flush");
  if (myCurrentFile != nullptr) myCurrentFile->flush();
}

// Prints the header name, then each data file's name, first fold value and attribute count; the
// fold is read only when the pointer is non-null and the file has instances, and 0 is printed
// otherwise.
std::ostream& operator<<(std::ostream& out, OffloadDiskStore const& store) {
  out << "OffloadDiskStore: headerFile is \"" << store.myHeaderFilename.getName().c_str() << "\"" << std::endl;
  for (hHandle<OffloadAttributeFile> const& file : store.myAttributeFiles) {
    int32_t const* fold = file->getFold();
    int const firstFold = fold != nullptr && file->getNInstances() > 0 ? fold[0] : 0;
    out << "  " << file->getName().getName().c_str() << " Fold=" << firstFold
        << " # attribs=" << file->getNAttributes() << std::endl;
  }
  out << std::endl;
  return out;
}
