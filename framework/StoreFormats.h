#ifndef FRAMEWORK_STOREFORMATS_H
#define FRAMEWORK_STOREFORMATS_H

#include <vector>

#include "framework/Project.h"
#include "framework/Store.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"

class StoreDescription;
class StoreOpenOptions;

// One file format that a flat-file store serves: the names a description may
// give it, the extensions that identify it, and how its store is opened and
// created. The store components fill the table with their formats.
struct StoreFormat {
  // An extension that identifies the format, and the format name it gives.
  struct Extension {
    char const* extension;
    char const* format;
  };
  // The format names served (compared in lower case).
  std::vector<char const*> names;
  // The extensions that identify a file of the format, compared in lower
  // case unless exactExtensions; a file so identified gets the storeClass.
  std::vector<Extension> extensions;
  bool exactExtensions = false;
  char const* storeClass = "";
  // Run after an extension matched (may be null): fills in what else the
  // description needs, options (may be null) saying what is asked for.
  void (*completeIdentification)(StoreDescription& description, StoreOpenOptions const* options) = nullptr;
  // Identifies a file that no extension and no specification of its own
  // identified (may be null): sets the format name and specification and,
  // withClass, the store class; false when the file is not of the format.
  bool (*search)(StoreDescription& description, bool withClass) = nullptr;
  // The store of a flat file of the format, opened.
  hHandle<Store> (*open)(StoreDescription const& description) = nullptr;
  // A store opened this way is put under the attribute-mapping decorator
  // its format specification names.
  bool attributeMapping = false;
  // The store of a flat file of the format, created (null: the format cannot be created).
  hHandle<Store> (*create)(StoreDescription const& description, hLCString const& subClass) = nullptr;
};

// The table of the flat-file formats that the store factory serves. It is
// filled at its first use by the registration function of each store
// component (registerTraceStoreFormats and the others below), which the
// table calls itself: no format depends on a store's object being kept by the
// linker for a reason of its own, in the shared library and in a static test
// program alike.
//
//   StoreFormat const* format = StoreFormats::table().find(hLCString("sgy"));
//   if (format != nullptr) store = format->open(description);
class StoreFormats {
 public:
  // The table, filled on first use (safe under concurrent first calls).
  static StoreFormats const& table();
  // Adds a format; a name that another format already serves is fatal.
  void add(StoreFormat const& format);
  // The format that serves the name; null when none does.
  StoreFormat const* find(hLCString const& name) const;
  std::vector<StoreFormat> const& formats() const { return myFormats; }

 private:
  StoreFormats() = default;
  std::vector<StoreFormat> myFormats;
};

// The open and create of a format whose disk store takes the description:
// a new store of no project, opened or created.
template <class DiskStore>
hHandle<Store> openDiskStore(StoreDescription const& description) {
  DiskStore* disk = new DiskStore(hHandle<Project>());
  hHandle<Store> store(disk);
  disk->open(description);
  return store;
}
template <class DiskStore>
hHandle<Store> createDiskStore(StoreDescription const& description, hLCString const&) {
  DiskStore* disk = new DiskStore(hHandle<Project>());
  hHandle<Store> store(disk);
  disk->create(description);
  return store;
}

// The registrations of the store components, each defined in its component.
void registerTraceStoreFormats(StoreFormats& formats);
void registerTextStoreFormats(StoreFormats& formats);
void registerOffloadStoreFormats(StoreFormats& formats);

#endif
