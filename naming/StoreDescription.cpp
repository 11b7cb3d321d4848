/*
 * Holds the description of a store: a project description plus a store name, class, version and
 * attribute set, a file format and spec for flat files, or, for in-memory stores, the address of a
 * handle object and the store it held. A description can be built from parts, from a file, from a
 * FullStoreName or from text. myParse reads the text shapes that toString writes. In-memory
 * descriptions put a shared registration into a process-wide registry keyed by address, and every
 * copy keeps that registration alive. A description parsed back from text finds its store through
 * the registry through getStore.
 */
#include "naming/StoreDescription.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <ostream>
#include <vector>

#include "framework/InMemoryStore.h"
#include "utility/Message.h"

// The store that an in-memory description was built from, registered under
// the description's address while a description that shares the
// registration lives. A handle object that is given another store and
// described again registers that one too; a look-up takes the latest that
// is still described.
struct StoreDescriptionRegistration {
  StoreDescriptionRegistration(long long address, hHandle<Store> const& store) : address(address), store(store) {}
  ~StoreDescriptionRegistration();
  long long const address;
  hHandle<Store> const store;
};

namespace {

// The registrations under each address, oldest first. Kept on the heap for
// the life of the process, so that descriptions that outlive the static
// destructors can still leave it.
using Registrations = std::vector<std::weak_ptr<StoreDescriptionRegistration> >;
std::map<long long, Registrations>& registry() {
  static auto* map = new std::map<long long, Registrations>();
  return *map;
}

// hString's splits at the first or last c: true when c was found; else
// left takes the whole text and right is emptied.
bool splitFirst(hString const& text, char c, hString& left, hString& right) {
  return text.splitAtToken(left, right, c) >= 0;
}

bool splitLast(hString const& text, char c, hString& left, hString& right) {
  return text.splitAtLastToken(left, right, c) >= 0;
}

// Uses the location of the handle object itself, not of the store it points to, so descriptions
// made from one handle object share an address even after it is given another store.
long long addressOf(void const* handle) { return static_cast<long long>(reinterpret_cast<intptr_t>(handle)); }

}  // namespace

// Runs when the last description sharing this registration goes. Its own weak pointer has already
// expired, so the pruning drops it along with any other expired entries, and an address whose list
// empties leaves the map.
StoreDescriptionRegistration::~StoreDescriptionRegistration() {
  auto& map = registry();
  auto found = map.find(address);
  if (found == map.end()) return;
  Registrations& list = found->second;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](std::weak_ptr<StoreDescriptionRegistration> const& r) { return r.expired(); }),
             list.end());
  if (list.empty()) map.erase(found);
}

StoreDescription::StoreDescription() : myVersion(0), myAddress(0) {}

StoreDescription::StoreDescription(hFilename const& file) : StoreDescription() { setFlatFile(file); }

// Only project, name, version and attribute set are taken; the store class keeps its default.
StoreDescription::StoreDescription(FullStoreName const& name) : StoreDescription() {
  ProjectDescription::setCapi(name.getProjectType(), name.getServerName(), name.getHostName(), name.getProject());
  myStoreName = name.getStoreName();
  myVersion = name.getVersion();
  myAttributeSetName = name.myAttributeSetName;
}

StoreDescription::StoreDescription(ProjectType::PROJECT_TYPE type, hString const& server, hString const& dataHost,
                                   hString const& project, hString const& store, hLCString const& storeClass,
                                   int version, hLCString const& attributeSetName)
    : StoreDescription() {
  setCapi(type, server, dataHost, project, store, storeClass, version, attributeSetName);
}

StoreDescription::StoreDescription(ProjectDescription const& project, hString const& store,
                                   hLCString const& storeClass, int version, hLCString const& attributeSetName)
    : StoreDescription() {
  ProjectDescription::operator=(project);
  myStoreName = store;
  myStoreClass = storeClass;
  myVersion = version;
  myAttributeSetName = attributeSetName;
}

StoreDescription::StoreDescription(hString const& text) : StoreDescription() { myParse(text); }

// Dereferences store for its name, so the handle must hold a store; registration here is
// unconditional.
StoreDescription::StoreDescription(hHandle<Store>& store) : StoreDescription() {
  ProjectDescription::setCapi(ProjectType::INMEMORY, hString(), hString(), hLCString());
  myStoreName = store->getName();
  myAddress = addressOf(&store);
  myStore = store;
  myRegister();
}

// An empty handle still sets the address but registers nothing, so getStore can later find a store
// registered from the same handle object.
StoreDescription::StoreDescription(hHandle<InMemoryStore>& store, hString const& name) : StoreDescription() {
  ProjectDescription::setCapi(ProjectType::INMEMORY, hString(), hString(), hLCString());
  myStoreName = name;
  myAddress = addressOf(&store);
  if (!store.isEmpty()) {
    myStore.assign(store);
    myRegister();
  }
}

// Delegates to the default constructor so that operator= assigns over initialised fields.
StoreDescription::StoreDescription(StoreDescription const& other) : StoreDescription() { *this = other; }

StoreDescription::~StoreDescription() = default;

// Copies share myRegistration, so an in-memory store stays registered until the last copy is
// destroyed.
StoreDescription& StoreDescription::operator=(StoreDescription const& other) {
  if (this == &other) return *this;
  ProjectDescription::operator=(other);
  myStoreName = other.getStoreName();
  myStoreClass = other.getStoreClass();
  myVersion = other.getVersion();
  myAttributeSetName = other.getAttributeSetName();
  myFileFormat = other.myFileFormat;
  myFormatSpec = other.myFormatSpec;
  myAddress = other.myAddress;
  myStore = other.myStore;
  myRegistration = other.myRegistration;
  return *this;
}

// Appended newest last, since getStore searches from the back.
void StoreDescription::myRegister() {
  myRegistration = std::make_shared<StoreDescriptionRegistration>(myAddress, myStore);
  registry()[myAddress].push_back(myRegistration);
}

void StoreDescription::setCapi(ProjectType::PROJECT_TYPE type, hString const& server, hString const& dataHost,
                               hString const& project, hString const& store, hLCString const& storeClass, int version,
                               hLCString const& attributeSetName) {
  ProjectDescription::setCapi(type, server, dataHost, hLCString(project));
  myStoreName = store;
  myStoreClass = storeClass;
  myVersion = version;
  myAttributeSetName = attributeSetName;
}

// The attribute set, file format and spec are left as they were.
void StoreDescription::setFlatFile(hFilename const& file) {
  ProjectDescription::setFlatFile(file);
  myStoreName = file.getName();
  myStoreClass.erase();
  myVersion = 0;
}

void StoreDescription::myParse(hString const& text) {
  hLCString word;
  hString rest;
  // The word before the first colon picks the kind; with no colon the whole text is the word and
  // rest is empty.
  text.splitAtToken(word, rest, ':');
  if (word == "file" || word == "f" || word == "flatfile") {
    hString a = rest;
    hString b;
    hString tail;
    // For "file:data.txt#csv:x#" the last '#' leaves "data.txt#csv:x", the one before it gives b =
    // "csv:x", and a becomes "data.txt". With a single '#', b stays empty.
    if (splitLast(rest, '#', a, tail)) {
      hString front;
      if (splitLast(a, '#', front, b)) a = front;
    }
    if (a.length() > 0 && a[a.length() - 1] == ':') a.truncate(a.length() - 1);
    *this = StoreDescription(hFilename(a));
    // Without a colon, all of b becomes the format and the spec is emptied.
    splitFirst(b, ':', myFileFormat, myFormatSpec);
    return;
  }
  if (word == "inmemory" || word == "i") {
    // The address follows the last point, so that a store name may hold
    // points of its own.
    hString name = rest;
    hString front;
    hString addressText;
    splitLast(text, '.', front, addressText);
    // For "inmemory:grid.12345", rest has 10 characters and the address text has 5, so keep is 4
    // and the name is "grid"; a negative keep clamps to an empty name.
    int const keep = name.length() - (addressText.length() + 1);
    name.truncate(keep > 0 ? keep : 0);
    ProjectDescription::setCapi(ProjectType::INMEMORY, hString(), hString(), hLCString());
    myStoreName = name;
    myAddress = addressText.readi64();
    // Address zero would never match a registration, so it is rejected outright.
    if (myAddress == 0)
      Message::fatal("StoreDescription::StoreDescription", 0, "An InMemoryStore must have an address!");
    return;
  }
  hString p;
  hString r;
  // With no colon the whole text is the store part and the project is built from empty text.
  if (!splitLast(text, ':', p, r)) {
    p.erase();
    r = text;
  }
  ProjectDescription const project(p);
  ProjectDescription::setCapi(project.getProjectType(), project.getServerHost(), project.getDataHost(),
                              project.getProjectName());
  hString x = r;
  hString after;
  // For "wells.3/set#grid#", the trailing '#' leaves "wells.3/set#grid", and the second '#' from
  // the end yields class "grid" and x = "wells.3/set". With only one '#', the class is left
  // unchanged.
  if (splitLast(r, '#', x, after)) {
    hString front;
    hString storeClass;
    if (splitLast(x, '#', front, storeClass)) {
      myStoreClass = storeClass;
      x = front;
    }
  }
  hString front;
  hString attributeSet;
  // Without a slash the attribute set is cleared, so an earlier value does not survive.
  if (splitLast(x, '/', front, attributeSet)) {
    myAttributeSetName = attributeSet;
    x = front;
  } else {
    myAttributeSetName.erase();
  }
  hString versionText;
  myStoreName = x;
  myVersion = 0;
  // "wells.v2" fails isInteger, so the name stays "wells.v2" with version 0; "wells.3" gives
  // "wells" and 3.
  if (splitLast(x, '.', front, versionText) && versionText.isInteger()) {
    long long const version = versionText.readi64();
    // A number beyond 32 bits is no version: the whole text is the name.
    if (version >= INT_MIN && version <= INT_MAX) {
      myStoreName = front;
      myVersion = static_cast<int>(version);
    }
  }
}

// Appends to the project text: the format and spec for flat files, name and address for in-memory
// stores, or the name, version, optional attribute set and class for other stores.
hString StoreDescription::toString() const {
  hString text = ProjectDescription::toString();
  if (isFlatFile()) {
    // Without a format only the project text is written, which parses back with an empty format
    // and spec.
    if (myFileFormat.isBlank()) return text;
    text << "#" << myFileFormat;
    if (myFormatSpec.isBlank())
      text << "#";
    else
      text << ":" << myFormatSpec << "#";
  } else if (isInMemory()) {
    text << myStoreName << "." << myAddress;
  } else {
    // Version and both class markers are always written, so an empty class gives "wells.3##",
    // which parses back to an empty class.
    text << ":" << myStoreName << "." << myVersion;
    if (myAttributeSetName.length() > 0) text << "/" << myAttributeSetName;
    text << "#" << myStoreClass << "#";
  }
  return text;
}

// Like toString but without the store class or file format; for in-memory stores it shows the
// version instead of the address.
hString StoreDescription::getTitle() const {
  hString text = ProjectDescription::toString();
  if (isFlatFile()) {
    hString before;
    hString after;
    splitFirst(text, ':', before, after);
    // For flat files the title is the project text after its first colon, minus its last
    // character.
    if (after.length() > 0) after.truncate(after.length() - 1);
    return after;
  }
  text << ":" << myStoreName << "." << myVersion;
  if (myAttributeSetName.length() > 0) text << "/" << myAttributeSetName;
  return text;
}

bool StoreDescription::isEmpty() const { return ProjectDescription::isEmpty() && myStoreName.isBlank(); }

hString StoreDescription::getStoreName() const { return myStoreName; }

void StoreDescription::setStoreName(hString const& name) { myStoreName = name; }

int StoreDescription::getVersion() const { return myVersion; }

void StoreDescription::setVersion(int version) { myVersion = version; }

hLCString StoreDescription::getStoreClass() const { return myStoreClass; }

void StoreDescription::setStoreClass(hLCString const& storeClass) { myStoreClass = storeClass; }

FullStoreName StoreDescription::getFullStoreName() const {
  return FullStoreName(ProjectType::getProjectTypeName(getProjectType()), getServerHost(), getDataHost(),
                       getProjectName(), myStoreName, myVersion, myAttributeSetName);
}

hLCString StoreDescription::getAttributeSetName() const { return myAttributeSetName; }

void StoreDescription::setAttributeSetName(hLCString const& name) { myAttributeSetName = name; }

void StoreDescription::setFileFormat(hString const& format) { myFileFormat = format; }

hString StoreDescription::getFileFormat() const { return myFileFormat; }

void StoreDescription::setFormatSpec(hString const& spec) { myFormatSpec = spec; }

hString StoreDescription::getFormatSpec() const { return myFormatSpec; }

// A description built from a handle returns its own store. One parsed from text looks up the
// registry newest first and takes the first registration still alive, so a handle object given
// another store and described again wins.
hHandle<Store> StoreDescription::getStore() const {
  if (!myStore.isEmpty()) return myStore;
  if (myAddress != 0) {
    auto const& map = registry();
    auto found = map.find(myAddress);
    if (found != map.end()) {
      // The latest store registered under the address that is still described.
      for (auto r = found->second.rbegin(); r != found->second.rend(); ++r) {
        std::shared_ptr<StoreDescriptionRegistration> registration = r->lock();
        if (registration) return registration->store;
      }
    }
  }
  // Reached with an empty handle when nothing is found under the address.
  return myStore;
}

hHandle<Store> StoreDescription::getAddressAndName(hLCString& name) const {
  name = myStoreName;
  return getStore();
}

// Compares the address but not the store handle, so a parsed in-memory description equals the one
// it was written from.
bool StoreDescription::operator==(StoreDescription const& other) const {
  return ProjectDescription::operator==(other) && myStoreName == other.myStoreName &&
         myStoreClass == other.myStoreClass && myVersion == other.myVersion &&
         myAttributeSetName == other.myAttributeSetName && myFileFormat == other.myFileFormat &&
         myFormatSpec == other.myFormatSpec && myAddress == other.myAddress;
}

// Orders by project, then store name, class, version and attribute set; file format, spec and
// address take no part.
bool StoreDescription::operator<(StoreDescription const& other) const {
  if (ProjectDescription::operator<(other)) return true;
  if (!ProjectDescription::operator==(other)) return false;
  if (myStoreName != other.myStoreName) return myStoreName < other.myStoreName;
  if (myStoreClass != other.myStoreClass) return myStoreClass < other.myStoreClass;
  if (myVersion != other.myVersion) return myVersion < other.myVersion;
  return myAttributeSetName < other.myAttributeSetName;
}

std::ostream& operator<<(std::ostream& out, StoreDescription const& description) {
  hString const text = description.toString();
  // An empty text writes nothing to the stream.
  if (!text.isEmpty()) out << text.c_str();
  return out;
}
