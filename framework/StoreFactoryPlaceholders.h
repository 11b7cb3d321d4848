#ifndef FRAMEWORK_STOREFACTORYPLACEHOLDERS_H
#define FRAMEWORK_STOREFACTORYPLACEHOLDERS_H

// What the store factory needs of components that this build does not have
// yet: the Tamsu store factory. Its makers refuse with a fatal report that
// names it; it replaces them when it arrives.

#include "framework/Store.h"
#include "utility/hFilename.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

class KeyList;
class Project;
class StoreCreationOptions;
class StoreDescription;

namespace StoreFactoryPlaceholders {

// A new, unopened Tamsu store on the project (CapiTamFactory::createStore):
// not available.
hHandle<Store> createTamsuStore(hHandle<Project> const& project);
// The Tamsu store of a description, made but not created
// (CapiTamFactory::createStore): not available.
hHandle<Store> createTamsuStore(StoreDescription const& description, hLCString const& subClass, KeyList const& keys,
                                StoreCreationOptions const* options);

}  // namespace StoreFactoryPlaceholders

#endif
