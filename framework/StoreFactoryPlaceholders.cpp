/*
 * Both Tamsu store makers refuse at once, each ending in a fatal report whose origin names the
 * StoreFactory operation and whose text says Tamsu stores are not available.
 */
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

}  // namespace StoreFactoryPlaceholders
