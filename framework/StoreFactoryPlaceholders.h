#ifndef FRAMEWORK_STOREFACTORYPLACEHOLDERS_H
#define FRAMEWORK_STOREFACTORYPLACEHOLDERS_H

// What the store factory needs of components that this build does not have
// yet: the Tamsu store factory, the flat-file stores of the ASCII,
// shapefile and FDM-grid formats and the recognition of ASCII formats.
// The makers and the lookups that need a missing component refuse with a
// fatal report that names it; the ASCII recognition answers "no match", so
// identification goes on as for a file of no known ASCII format. Each is
// replaced by the real component when it arrives.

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
hHandle<Store> openAsciiStore(StoreDescription const& description);
hHandle<Store> createAsciiStore(StoreDescription const& description);
hHandle<Store> openShapefileStore(StoreDescription const& description);
hHandle<Store> createShapefileStore(StoreDescription const& description, hLCString const& subClass);
hHandle<Store> openFdmStore(StoreDescription const& description);

// The predefined ASCII format file whose marker the first bytes of the file
// hold (AsciiFormat::getSpecification): blank, no format is known yet.
hString getAsciiSpecification(hFilename const& file);
// The store class of an ASCII format file (AsciiFormat::getStoreClass): not available.
hLCString getAsciiStoreClass(hString const& specification);

}  // namespace StoreFactoryPlaceholders

#endif
