#include "framework/StoreFactory.h"

#include <initializer_list>

#include "decorators/AttributeMappingDecorator.h"
#include "framework/InMemoryStore.h"
#include "framework/Project.h"
#include "framework/ProjectFactory.h"
#include "framework/StoreImp.h"
#include "framework/StoreOpenOptions.h"
#include "naming/StoreDecoratorFactory.h"
#include "naming/StoreDescription.h"
#include "stores/offload/OffloadDiskStore.h"
#include "stores/text/AsciiDiskStore.h"
#include "stores/text/AsciiFormat.h"
#include "stores/text/FdmDiskStore.h"
#include "stores/text/ShapefileDiskStore.h"
#include "stores/trace/SegdDiskStore.h"
#include "stores/trace/SegyDiskStore.h"
#include "stores/trace/ZovDiskStore.h"
#include "stores/trace/ZovFormat.h"
#include "tamsu/CapiTamFactory.h"
#include "utility/Message.h"

std::list<hHandle<Store> > StoreFactory::myPushedStores;

hHandle<Store> StoreFactory::create(hHandle<Project> project) {
  if (!myPushedStores.empty()) {
    hHandle<Store> store = myPushedStores.front();
    myPushedStores.pop_front();
    return store;
  }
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

// The format names of the flat-file stores, in the order openStore tests them.
bool isOneOf(hLCString const& format, std::initializer_list<char const*> names) {
  for (char const* name : names)
    if (format == name) return true;
  return false;
}

bool isZovFormat(hLCString const& format) { return isOneOf(format, {"zov", "cst", "dat", "zovcst", "zovdat"}); }

// The format of a flat file as the flat-file branches use it: the
// description's own, else what identification gives, else the extension;
// all folded to lower case.
hLCString flatFileFormat(StoreDescription& copy, StoreOpenOptions const* options) {
  hLCString format(copy.getFileFormat());
  if (!format.isBlank()) return format;
  if (StoreFactory::identifyFileFormat(copy, options)) return hLCString(copy.getFileFormat());
  return hLCString(copy.getFlatFileName().getExtension());
}

// The fatal report of a flat file no store serves.
void refuseFormat(char const* origin, StoreDescription const& description, hLCString const& format) {
  hString const file = description.getFlatFileName().getFilename();
  if (format.isEmpty())
    Message::fatal(origin, 0, "We do not know the type of file '%s', therefore we cannot handle it!", file.c_str());
  Message::fatal(origin, 0, "The file '%s' is of a type '%s' which we cannot handle yet!", file.c_str(),
                 format.c_str());
}

// Puts the attribute-mapping decorator that the description's format
// specification names on a Zov trace-file store.
hHandle<Store> withAttributeMapping(hHandle<Store> store, StoreDescription const& description) {
  hString const specification = description.getFormatSpec();
  hFilename found;
  if (AttributeMappingDecorator::resolveMapFilename(description.getFlatFileName(), specification, found))
    return StoreDecoratorFactory::addAttributeMapping(store, found);
  if (!specification.isBlank())
    Message::fatal("StoreFactory::openStore", 0, "Could not find the attribute mapping file '%s'!",
                   specification.c_str());
  return store;
}

}  // namespace

bool StoreFactory::identifyFileFormat(StoreDescription& description, StoreOpenOptions const* options) {
  hFilename const file = description.getFlatFileName();
  hString const extension = file.getExtension();
  if (extension == "shp" || extension == "shx" || extension == "dbf") {
    description.setFileFormat("shapefile");
    description.setStoreClass(hLCString("shapes"));
    return true;
  }
  hLCString const lower(extension);
  if (lower == "cst" || lower == "zov" || lower == "dat") {
    description.setFileFormat(lower == "dat" ? "zovdat" : "zovcst");
    description.setStoreClass(hLCString("seismic"));
    if (description.getFormatSpec().isBlank() && options != nullptr && options->getAutoSpecifyCSTFiles()) {
      hString const specification = ZovFormat::getSpecification(description).getFilename();
      if (!specification.isBlank()) description.setFormatSpec(specification);
    }
    return true;
  }
  if (lower == "sgy") {
    description.setFileFormat("segy");
    description.setStoreClass(hLCString("seismic"));
    return true;
  }
  if (!description.getFormatSpec().isBlank()) return true;
  hFilename const specification = AsciiFormat::getSpecification(file);
  if (specification.getFilename().isBlank()) return false;
  description.setFileFormat("ascii");
  description.setFormatSpec(specification.getFilename());
  description.setStoreClass(AsciiFormat(specification).getStoreClass());
  return true;
}

hHandle<Store> StoreFactory::openStore(StoreDescription const& description, hLCString const& subClass,
                                       StoreOpenOptions const* options) {
  if (description.isInMemory()) {
    hLCString name;
    hHandle<Store> store = description.getAddressAndName(name);
    if (!store->isOpen()) store->open(name, 0, hLCString(), hLCString(), nullptr);
    return store;
  }
  if (description.isCapi()) {
    FullStoreName const name = description.getFullStoreName();
    hHandle<Store> store = create(ProjectFactory::openProject(name));
    store->open(name, description.getStoreClass(), subClass, options);
    hLCString const wanted = description.getAttributeSetName();
    if (wanted != store->getAttributeSetName()) store->openAttributeSet(wanted);
    return store;
  }
  StoreDescription copy(description);
  hLCString const format = flatFileFormat(copy, options);
  if (isOneOf(format, {"segy", "sgy", "dsegy"})) {
    SegyDiskStore* segy = new SegyDiskStore(hHandle<Project>());
    hHandle<Store> store(segy);
    segy->open(copy);
    return store;
  }
  if (isOneOf(format, {"segd", "sgd", "dsegd"})) {
    SegdDiskStore* segd = new SegdDiskStore(hHandle<Project>());
    hHandle<Store> store(segd);
    segd->open(copy);
    return store;
  }
  if (isOneOf(format, {"ascii", "txt"})) {
    AsciiDiskStore* ascii = new AsciiDiskStore(hHandle<Project>());
    hHandle<Store> store(ascii);
    ascii->open(copy);
    return store;
  }
  if (isOneOf(format, {"shapefile", "shp"})) {
    ShapefileDiskStore* shapefile = new ShapefileDiskStore(hHandle<Project>());
    hHandle<Store> store(shapefile);
    shapefile->open(copy);
    return store;
  }
  if (format == "fdm") {
    FdmDiskStore* fdm = new FdmDiskStore(hHandle<Project>());
    hHandle<Store> store(fdm);
    fdm->open(copy);
    return store;
  }
  if (format == "offload") {
    OffloadDiskStore* offload = new OffloadDiskStore(hHandle<Project>());
    hHandle<Store> store(offload);
    offload->open(copy);
    return store;
  }
  if (isZovFormat(format)) {
    ZovDiskStore* zov = new ZovDiskStore(hHandle<Project>());
    hHandle<Store> store(zov);
    zov->open(copy);
    return withAttributeMapping(store, copy);
  }
  refuseFormat("StoreFactory::openStore", description, format);
  return hHandle<Store>();
}

hHandle<Store> StoreFactory::createStore(StoreDescription const& description, hLCString const& subClass,
                                         KeyList const& keys, StoreCreationOptions const* options) {
  if (description.isInMemory()) {
    FullStoreName const name = description.getFullStoreName();
    hLCString storeName;
    hHandle<Store> store = description.getAddressAndName(storeName);
    store->create(name, description.getStoreClass(), subClass, keys, options);
    return store;
  }
  if (description.getProjectType() == ProjectType::TAM)
    return CapiTamFactory::createStore(description, description.getStoreClass(), keys, options);
  if (description.isCapi()) {
    FullStoreName const name = description.getFullStoreName();
    hHandle<Store> store = create(ProjectFactory::openProject(name));
    store->create(name, description.getStoreClass(), subClass, keys, options);
    return store;
  }
  StoreDescription copy(description);
  hLCString const format = flatFileFormat(copy, nullptr);
  if (isOneOf(format, {"ascii", "txt"})) {
    AsciiDiskStore* ascii = new AsciiDiskStore(hHandle<Project>());
    hHandle<Store> store(ascii);
    ascii->create(copy);
    return store;
  }
  if (isOneOf(format, {"shapefile", "shp"})) {
    ShapefileDiskStore* shapefile = new ShapefileDiskStore(hHandle<Project>());
    hHandle<Store> store(shapefile);
    shapefile->create(copy, subClass);
    return store;
  }
  if (isZovFormat(format)) {
    ZovDiskStore* zov = new ZovDiskStore(hHandle<Project>());
    hHandle<Store> store(zov);
    zov->create(copy);
    return store;
  }
  refuseFormat("StoreFactory::createStore", description, format);
  return hHandle<Store>();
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
  Message::fatal("StoreFactory::updateStore", 0, "Cannot handle file names yet.%s",
                 description.getFlatFileName().getFilename().c_str());
}

bool StoreFactory::hasStore(StoreDescription const& description) {
  if (description.isInMemory()) return true;
  if (description.isCapi()) {
    FullStoreName const name = description.getFullStoreName();
    return ProjectFactory::openProject(name)->hasStore(name.getStoreName(), name.getVersion());
  }
  Message::fatal("StoreFactory::hasStore", 0, "Cannot handle file names yet.%s",
                 description.getFlatFileName().getFilename().c_str());
}
