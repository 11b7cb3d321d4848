#ifndef FRAMEWORK_STOREFACTORY_H
#define FRAMEWORK_STOREFACTORY_H

#include <list>

#include "framework/Store.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"

class KeyList;
class Project;
class StoreCreationOptions;
class StoreDescription;
class StoreOpenOptions;

// Where a store object is made for a project: create gives a new, unopened
// store of the class that serves the project's type (the caller opens or
// creates it). Static operations only.
//
// The description-based operations tell three kinds of description apart,
// in this order: an in-memory store (its own store is used), a store of a
// project (the project is opened through the project factory and the store
// made by create), and a flat file, which is a store of its own: the disk
// store of its file format, with no project. A flat file's format comes from
// the description, else from identifyFileFormat, else from its extension;
// format names are compared in lower case. The formats, their extensions and
// their stores are those of the table the store components fill
// (framework/StoreFormats.h). The caller's description is never changed.
//   hHandle<Store> segy = StoreFactory::openStore(StoreDescription(hFilename("/data/line7.sgy")),
//                                                 hLCString(), nullptr);
//
// Stores handed in by pushStore are returned by create first, oldest first,
// whatever project is passed (an empty handle included). The queue is
// process-wide and unguarded; it is released at exit.
class StoreFactory {
 public:
  // The oldest pushed store, else an in-memory store for a unit-test
  // project, a Tamsu store for a Tamsu project and the store core over
  // attribute sets for every other type. With nothing queued, an empty
  // project handle is fatal.
  static hHandle<Store> create(hHandle<Project> project);
  static void pushStore(hHandle<Store> store);
  // Releases every queued store.
  static void clearStores();

  // Fills in the file format, store class and format specification of a
  // flat file from its extension (shp, shx, dbf exactly; cst, zov, dat,
  // sgy in any case) or, when it has none of these and no specification,
  // from the ASCII format its first bytes match. False only when nothing
  // matched; options (may be null) may ask for a Zov specification.
  static bool identifyFileFormat(StoreDescription& description, StoreOpenOptions const* options);
  // The store the description names, opened (an in-memory store already
  // open is returned as it is). A flat file of a format no store serves,
  // or of no format at all, is fatal.
  static hHandle<Store> openStore(StoreDescription const& description, hLCString const& subClass,
                                  StoreOpenOptions const* options);
  // The store the description names, created: in memory, in a project, or
  // an ASCII, shapefile or Zov flat file (every other format is fatal). A
  // Tamsu store is made but not created.
  static hHandle<Store> createStore(StoreDescription const& description, hLCString const& subClass,
                                    KeyList const& keys, StoreCreationOptions const* options);
  // The store the description names, opened for update; fatal for a flat file.
  static hHandle<Store> updateStore(StoreDescription const& description, hLCString const& subClass,
                                    StoreOpenOptions const* options);
  // True for an in-memory description; the project's answer for a project
  // store; fatal for a flat file.
  static bool hasStore(StoreDescription const& description);

  StoreFactory() = delete;

 private:
  static std::list<hHandle<Store> > myPushedStores;
};

#endif
