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

hHandle<Store> openZovStore(StoreDescription const&) {
  missing("StoreFactory::openStore", "Zov trace files (ZovDiskStore)");
}

hHandle<Store> createZovStore(StoreDescription const&) {
  missing("StoreFactory::createStore", "Zov trace files (ZovDiskStore)");
}

hString getZovSpecification(StoreDescription const&) {
  missing("StoreFactory::identifyFileFormat", "Zov format specifications (ZovFormat::getSpecification)");
}

}  // namespace StoreFactoryPlaceholders
