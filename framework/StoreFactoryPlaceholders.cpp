#include "framework/StoreFactoryPlaceholders.h"

#include "utility/Message.h"

namespace StoreFactoryPlaceholders {

namespace {

[[noreturn]] void missing(char const* origin, char const* what) {
  Message::fatal(origin, 0, "%s are not available in this build.", what);
}

}  // namespace

hHandle<Store> createTamsuStore(hHandle<Project> const&) {
  missing("StoreFactory::create", "Tamsu stores (CapiTamFactory::createStore)");
}

hHandle<Store> createTamsuStore(StoreDescription const&, hLCString const&, KeyList const&,
                                StoreCreationOptions const*) {
  missing("StoreFactory::createStore", "Tamsu stores (CapiTamFactory::createStore)");
}

hHandle<Store> openAsciiStore(StoreDescription const&) {
  missing("StoreFactory::openStore", "ASCII files (AsciiDiskStore)");
}

hHandle<Store> createAsciiStore(StoreDescription const&) {
  missing("StoreFactory::createStore", "ASCII files (AsciiDiskStore)");
}

hHandle<Store> openShapefileStore(StoreDescription const&) {
  missing("StoreFactory::openStore", "Shapefiles (ShapefileDiskStore)");
}

hHandle<Store> createShapefileStore(StoreDescription const&, hLCString const&) {
  missing("StoreFactory::createStore", "Shapefiles (ShapefileDiskStore)");
}

hHandle<Store> openFdmStore(StoreDescription const&) {
  missing("StoreFactory::openStore", "FDM grid files (FdmDiskStore)");
}

hString getAsciiSpecification(hFilename const&) { return hString(); }

hLCString getAsciiStoreClass(hString const&) {
  missing("StoreFactory::identifyFileFormat", "ASCII format files (AsciiFormat)");
}

}  // namespace StoreFactoryPlaceholders
