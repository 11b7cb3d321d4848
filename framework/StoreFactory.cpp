/*
 * Builds Store objects for projects and for store descriptions. create hands out queued stores
 * first (pushStore appends, clearStores empties the queue) and otherwise picks a store class by
 * project type. The description operations sort a description in a fixed order: in memory, then
 * project store (opened through ProjectFactory::openProject and create), then flat file. Only
 * openStore and createStore serve flat files: they resolve a format name with flatFileFormat, look
 * it up in the StoreFormats table and report a fatal error when no entry serves it. Flat-file work
 * runs on a copy, so identification never changes the caller's description.
 */
#include "framework/StoreFactory.h"

#include "decorators/AttributeMappingDecorator.h"
#include "framework/InMemoryStore.h"
#include "framework/Project.h"
#include "framework/ProjectFactory.h"
#include "framework/StoreFormats.h"
#include "framework/StoreImp.h"
#include "framework/StoreOpenOptions.h"
#include "naming/StoreDecoratorFactory.h"
#include "naming/StoreDescription.h"
#include "tamsu/CapiTamFactory.h"
#include "utility/Message.h"

// First in, first out: pushStore appends at the back and create takes from the front.
std::list<hHandle<Store> > StoreFactory::myPushedStores;

hHandle<Store> StoreFactory::create(hHandle<Project> project) {
  // The queue is checked before project is touched, so a queued store is returned even for an
  // empty project handle; ProjectStores relies on this to receive its recording store.
  if (!myPushedStores.empty()) {
    hHandle<Store> store = myPushedStores.front();
    myPushedStores.pop_front();
    return store;
  }
  // With nothing queued, project is dereferenced here.
  switch (project->getProjectType()) {
    case ProjectType::UNITTEST:
      return hHandle<Store>(new InMemoryStore(project));
    case ProjectType::TAM:
      return CapiTamFactory::createStore(project);
    default:
      return hHandle<Store>(new StoreImp(project));
  }
}

void StoreFactory::pushStore(hHandle<Store> store) { myPushedStores.push_back(store); }

void StoreFactory::clearStores() { myPushedStores.clear(); }

namespace {

// Fills in the format of a flat file from the table: by extension, else (a
// description without its own specification) by the formats that search;
// withClass, the store class too.
bool identify(StoreDescription& description, StoreOpenOptions const* options, bool withClass) {
  StoreFormats const& table = StoreFormats::table();
  hString const extension = description.getFlatFileName().getExtension();
  hLCString const lower(extension);
  // First pass: the first format in table order that has a matching extension wins. An
  // exactExtensions format compares the extension as written; the others compare its lower-cased
  // form, so "a.CST" can match while "a.SHP" cannot.
  for (StoreFormat const& format : table.formats()) {
    for (StoreFormat::Extension const& e : format.extensions) {
      if (format.exactExtensions ? !(extension == e.extension) : !(lower == e.extension)) continue;
      description.setFileFormat(e.format);
      description.setStoreClass(hLCString(format.storeClass));
      // Optional hook that may adjust the description further, given options, which may be null.
      if (format.completeIdentification != nullptr) format.completeIdentification(description, options);
      return true;
    }
  }
  // A description with its own specification stops here and reports success even though no format
  // was set; for example "a.segy" with spec "k" returns true with a blank format.
  if (!description.getFormatSpec().isBlank()) return true;
  // Second pass: each format's search in table order; the first that answers true wins, and
  // withClass tells it whether to set the store class too.
  for (StoreFormat const& format : table.formats())
    if (format.search != nullptr && format.search(description, withClass)) return true;
  return false;
}

// The format of a flat file as openStore and createStore use it: the
// description's own, else what identification gives (the store class left
// to the store), else the extension; all folded to lower case.
hLCString flatFileFormat(StoreDescription& copy, StoreOpenOptions const* options) {
  // A format already on the description is used as it stands, apart from case folding.
  hLCString format(copy.getFileFormat());
  if (!format.isBlank()) return format;
  // When identify succeeded only through the specification shortcut, the format stays blank, so
  // openStore reports the type as unknown (as for "a.xyz" with spec "spec").
  if (identify(copy, options, false)) return hLCString(copy.getFileFormat());
  // Last resort: for example "a.xyz" gives "xyz", which the table does not hold, and "noextension"
  // gives an empty format.
  return hLCString(copy.getFlatFileName().getExtension());
}

// The fatal report of a flat file no store serves.
[[noreturn]] void refuseFormat(char const* origin, StoreDescription const& description, hLCString const& format) {
  hString const file = description.getFlatFileName().getFilename();
  // An empty format selects the unknown-type wording; any other format is named in the message.
  if (format.isEmpty())
    Message::fatal(origin, 0, "We do not know the type of file '%s', therefore we cannot handle it!", file.c_str());
  Message::fatal(origin, 0, "The file '%s' is of a type '%s' which we cannot handle yet!", file.c_str(),
                 format.c_str());
}

// Puts the attribute-mapping decorator that the description's format
// specification names on the store.
hHandle<Store> withAttributeMapping(hHandle<Store> store, StoreDescription const& description) {
  hString const specification = description.getFormatSpec();
  hFilename found;
  // A map file resolved from the flat file's name and the specification decorates the store;
  // otherwise a non-blank specification is fatal and a blank one leaves the store undecorated.
  if (AttributeMappingDecorator::resolveMapFilename(description.getFlatFileName(), specification, found))
    return StoreDecoratorFactory::addAttributeMapping(store, found);
  if (!specification.isBlank())
    Message::fatal("StoreFactory::openStore", 0, "Could not find the attribute mapping file '%s'!",
                   specification.c_str());
  return store;
}

}  // namespace

bool StoreFactory::identifyFileFormat(StoreDescription& description, StoreOpenOptions const* options) {
  // Public form of identify that also sets the store class.
  return identify(description, options, true);
}

hHandle<Store> StoreFactory::openStore(StoreDescription const& description, hLCString const& subClass,
                                       StoreOpenOptions const* options) {
  // The description carries its own store. It is opened only when not already open, with 0, empty
  // class and subclass and no options; the subClass and options passed in are not used.
  if (description.isInMemory()) {
    hLCString name;
    hHandle<Store> store = description.getAddressAndName(name);
    if (!store->isOpen()) store->open(name, 0, hLCString(), hLCString(), nullptr);
    return store;
  }
  if (description.isCapi()) {
    FullStoreName const name = description.getFullStoreName();
    // Goes through create, so a store queued with pushStore is used.
    hHandle<Store> store = create(ProjectFactory::openProject(name));
    store->open(name, description.getStoreClass(), subClass, options);
    hLCString const wanted = description.getAttributeSetName();
    // The attribute set is switched only when it differs from the one open chose.
    if (wanted != store->getAttributeSetName()) store->openAttributeSet(wanted);
    return store;
  }
  // Identification writes into the description, so it works on this copy.
  StoreDescription copy(description);
  hLCString const format = flatFileFormat(copy, options);
  StoreFormat const* served = StoreFormats::table().find(format);
  // A format missing from the table, or present but without an open maker, is fatal.
  if (served == nullptr || served->open == nullptr) refuseFormat("StoreFactory::openStore", description, format);
  hHandle<Store> store = served->open(copy);
  return served->attributeMapping ? withAttributeMapping(store, copy) : store;
}

hHandle<Store> StoreFactory::createStore(StoreDescription const& description, hLCString const& subClass,
                                         KeyList const& keys, StoreCreationOptions const* options) {
  // Unlike openStore, create is called on the in-memory store every time.
  if (description.isInMemory()) {
    FullStoreName const name = description.getFullStoreName();
    hLCString storeName;
    hHandle<Store> store = description.getAddressAndName(storeName);
    store->create(name, description.getStoreClass(), subClass, keys, options);
    return store;
  }
  // Checked before isCapi, so a Tamsu description goes to CapiTamFactory without a project being
  // opened here, and no create is called on the result.
  if (description.getProjectType() == ProjectType::TAM)
    return CapiTamFactory::createStore(description, description.getStoreClass(), keys, options);
  if (description.isCapi()) {
    FullStoreName const name = description.getFullStoreName();
    hHandle<Store> store = create(ProjectFactory::openProject(name));
    store->create(name, description.getStoreClass(), subClass, keys, options);
    return store;
  }
  StoreDescription copy(description);
  // No open options exist here, so identification hooks receive null.
  hLCString const format = flatFileFormat(copy, nullptr);
  StoreFormat const* served = StoreFormats::table().find(format);
  if (served == nullptr || served->create == nullptr) refuseFormat("StoreFactory::createStore", description, format);
  // The maker receives the copy and subClass; keys and options are not passed on.
  return served->create(copy, subClass);
}

hHandle<Store> StoreFactory::updateStore(StoreDescription const& description, hLCString const& subClass,
                                         StoreOpenOptions const* options) {
  if (description.isInMemory()) {
    FullStoreName const name = description.getFullStoreName();
    hLCString storeName;
    hHandle<Store> store = description.getAddressAndName(storeName);
    store->update(name, description.getStoreClass(), subClass, options);
    return store;
  }
  if (description.isCapi()) {
    FullStoreName const name = description.getFullStoreName();
    hHandle<Store> store = create(ProjectFactory::openProject(name));
    store->update(name, description.getStoreClass(), subClass, options);
    return store;
  }
  // The file name follows "yet." directly, as the tests expect.
  Message::fatal("StoreFactory::updateStore", 0, "Cannot handle file names yet.%s",
                 description.getFlatFileName().getFilename().c_str());
}

bool StoreFactory::hasStore(StoreDescription const& description) {
  // Answered without asking the store.
  if (description.isInMemory()) return true;
  if (description.isCapi()) {
    FullStoreName const name = description.getFullStoreName();
    // The project decides by the store's name and version.
    return ProjectFactory::openProject(name)->hasStore(name.getStoreName(), name.getVersion());
  }
  Message::fatal("StoreFactory::hasStore", 0, "Cannot handle file names yet.%s",
                 description.getFlatFileName().getFilename().c_str());
}
