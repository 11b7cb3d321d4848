#ifndef FRAMEWORK_PROJECT_H
#define FRAMEWORK_PROJECT_H

#include <list>

#include "framework/ProjectType.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

class AttributeSetDetails;
class ProjectCatalog;
class StoreDetails;

// A named container of stores in a project catalog. Every project type brings
// its own implementation; projects are held through hHandle. The base holds
// no data; the order of the virtual operations is kept by every
// implementation.
//
// getProjectType, getProjectHost and getServerHost describe where the project
// lives and are answered before open. The store listings take a store class
// and subclass as filters.
class Project {
 public:
  // Keeps nothing of the catalog: each implementation stores its own.
  explicit Project(hHandle<ProjectCatalog> catalog);
  virtual ~Project();

  virtual void open(hLCString const& name) = 0;
  virtual void close() = 0;
  virtual hLCString getName() const = 0;
  virtual ProjectType::PROJECT_TYPE getProjectType() const = 0;
  virtual bool isOpen() const = 0;
  virtual hHandle<ProjectCatalog> getProjectCatalog() = 0;
  // The names of the stores of that class and subclass.
  virtual hHandle<std::list<hLCString> > getStoreList(hLCString const& storeClass, hLCString const& subClass) = 0;
  virtual hHandle<std::list<StoreDetails> > getStoreDetailsList(hLCString const& storeClass,
                                                                hLCString const& subClass) = 0;
  // The cheaper form of the details list; by default a new, empty list.
  virtual hHandle<std::list<StoreDetails> > getLightStoreDetailsList(hLCString const& storeClass,
                                                                     hLCString const& subClass);
  virtual hString getProjectHost() const = 0;
  virtual hString getServerHost() const = 0;
  virtual bool deleteStore(hLCString const& name, int version, hLCString const& storeClass,
                           hLCString const& subClass) = 0;
  virtual int purgeStore(int count, hLCString const& name, hLCString const& storeClass, hLCString const& subClass) = 0;
  virtual bool hasStore(hLCString const& name, int version) = 0;
  virtual StoreDetails getStoreDetails(hLCString const& name, int version) const = 0;
  // One entry per attribute set of the store.
  virtual std::list<AttributeSetDetails> getAttributeSetDetails(hLCString const& name, int version) = 0;
  // Supported by no project type: fatal "Function not supported by this
  // project!".
  virtual void gift(int, hLCString const&, int);
  virtual bool rift(int, hLCString const&, int, hLCString const&);

  // The stores of a type across its projects: none in this system; empties
  // the list and returns false.
  static bool getGlobalStoreDetailsList(ProjectType::PROJECT_TYPE projectType, hLCString const& storeClass,
                                        hLCString const& subClass, std::list<StoreDetails>& list, hString);
};

#endif
