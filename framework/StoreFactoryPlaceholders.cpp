#include "framework/StoreFactoryPlaceholders.h"

#include "utility/Message.h"

namespace StoreFactoryPlaceholders {

hHandle<Store> createTamsuStore(hHandle<Project> const&) {
  Message::fatal("StoreFactory::create", 0, "Tamsu stores (CapiTamFactory::createStore) are not available in this build.");
}

}  // namespace StoreFactoryPlaceholders
