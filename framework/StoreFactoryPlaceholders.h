#ifndef FRAMEWORK_STOREFACTORYPLACEHOLDERS_H
#define FRAMEWORK_STOREFACTORYPLACEHOLDERS_H

// What the store factory needs of components that this build does not have
// yet: the Tamsu store factory. The maker here refuses with a fatal report
// that names what is missing; it is replaced by the real factory when the
// Tamsu component arrives.

#include "framework/Store.h"
#include "utility/hHandle.h"

class Project;

namespace StoreFactoryPlaceholders {

// A new, unopened Tamsu store on the project (CapiTamFactory::createStore):
// not available.
hHandle<Store> createTamsuStore(hHandle<Project> const& project);

}  // namespace StoreFactoryPlaceholders

#endif
