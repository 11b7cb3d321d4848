#ifndef FRAMEWORK_STOREFACTORYPLACEHOLDERS_H
#define FRAMEWORK_STOREFACTORYPLACEHOLDERS_H

// What the store factory needs of components that this build does not have
// yet: the Tamsu store factory, the flat-file stores of the Zov format, and
// the recognition of Zov format specifications. The makers and the lookups
// that need a missing component refuse with a fatal report that names it.
// Each is replaced by the real component when it arrives.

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

// The flat-file stores, opened or created on the description: not available.
hHandle<Store> openZovStore(StoreDescription const& description);
hHandle<Store> createZovStore(StoreDescription const& description);

// The name of the Zov format specification chosen for the description
// (ZovFormat::getSpecification): not available.
hString getZovSpecification(StoreDescription const& description);

}  // namespace StoreFactoryPlaceholders

#endif
