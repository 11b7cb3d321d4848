#ifndef TAMSU_TAMPROJECT_H
#define TAMSU_TAMPROJECT_H

// The project of type 8 (Tamsu): one Qvd project of one Qvd server, served
// in process through the Qvd client. Its stores are the tables of the
// project's Qvd datasets, named "TYPE,version,ident,DOMAIN" (NameDetails).
// While open it holds its hQvdProject and a current Qvd session for the
// project, and answers store lists and details from its dataset cache,
// which reads the database lazily. The Qvd client serves one project per
// process, so every operation on the database makes this project the
// active one first (setSession). Made unopened by the Tamsu factory on a
// TamProjectCatalog; held through hHandle. Not for concurrent use.
//
//   TamProject project(catalog);
//   project.open("line12");
//   hHandle<std::list<hLCString> > stores = project.getStoreList("", "");

#include <list>
#include <memory>

#include "framework/Project.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

class AttributeSetDetails;
class StoreDetails;
class TamProjectCatalog;
class hQvdProject;

class TamProject : public Project {
 public:
  // The catalogue of the open project's datasets (TamProjectDatasetCache.h).
  class DatasetCache;

  // The character between the parts of a Tamsu store name.
  static constexpr char separator = ',';

  // Closed, with an empty name, no Qvd project and an empty dataset cache.
  explicit TamProject(hHandle<TamProjectCatalog> catalog);
  ~TamProject() override;
  TamProject(TamProject const&) = delete;
  TamProject& operator=(TamProject const&) = delete;

  // Opens the project of that name (closing first when open) on the
  // catalog's server, taking the server's spelling of the name when it lists
  // one, with a fresh dataset cache; fatal when no session can be set.
  void open(hLCString const& name) override;
  // Closed, with an empty name, no Qvd project and no cache; no Qvd call.
  void close() override;
  // The name in lower case; empty when closed.
  hLCString getName() const override;
  // 8.
  ProjectType::PROJECT_TYPE getProjectType() const override;
  bool isOpen() const override;
  // The catalog the project was made on.
  hHandle<ProjectCatalog> getProjectCatalog() override;
  // The stores that pass the class filter (blank: tables then grids; "grid":
  // grids; any other: tables), as a new list; the subclass is not used.
  hHandle<std::list<hLCString> > getStoreList(hLCString const& storeClass, hLCString const& subClass) override;
  // The same with the details of each store.
  hHandle<std::list<StoreDetails> > getStoreDetailsList(hLCString const& storeClass,
                                                        hLCString const& subClass) override;
  // getStoreDetailsList.
  hHandle<std::list<StoreDetails> > getLightStoreDetailsList(hLCString const& storeClass,
                                                             hLCString const& subClass) override;
  // The catalog's host.
  hString getProjectHost() const override;
  // The catalog's Qvd server (may be blank).
  hString getServerHost() const override;
  // Deletes the dataset of that store name on the server: true on success;
  // false when the cache does not know it or the deletion fails. The other
  // arguments are not used.
  bool deleteStore(hLCString const& name, int version, hLCString const& storeClass,
                   hLCString const& subClass) override;
  // deleteStore when count is 0; otherwise false and nothing done.
  int purgeStore(int count, hLCString const& name, hLCString const& storeClass, hLCString const& subClass) override;
  // Whether the project holds the store; read again once on a miss.
  bool hasStore(hLCString const& name, int version) override;
  // The store's details; fatal "The store '%s' does not exist!" when unknown.
  StoreDetails getStoreDetails(hLCString const& name, int version) const override;
  // One entry: the name as given with the store's number of instances.
  std::list<AttributeSetDetails> getAttributeSetDetails(hLCString const& name, int version) override;

  // Makes this project's Qvd project the active one of the process; no
  // client call when it is already.
  void setSession() const;
  // Forgets every dataset; the next query reads the database again.
  void emptyDatasetCache();
  // The dataset cache's locateNameComponents.
  bool locateNameComponents(hString& type, hString& version, hString& ident, hString& domain);
  // The dataset cache's findBestMatch.
  void findBestMatch(hString const& type, hString& version, hString& ident);

 private:
  // Fatal "Project is not open!" from origin when closed.
  void myCheckOpen(char const* origin) const;
  // getStoreDetails, also giving the store's number of instances.
  StoreDetails myStoreDetails(hLCString const& name, unsigned int* nInstances) const;

  hHandle<TamProjectCatalog> myCatalog;
  bool myIsOpen;
  hString myName;
  std::unique_ptr<hQvdProject> myQvdProject;
  std::unique_ptr<DatasetCache> myDatasetCache;
};

#endif
