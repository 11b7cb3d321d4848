#ifndef CLIENT_CLIENTPROJECT_H
#define CLIENT_CLIENTPROJECT_H

#include <list>

#include "client/COB.h"
#include "framework/Project.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"

class ClientProjectCatalog;
class Packer;

// A project served by the data-server program of its catalog. It keeps only
// its name and whether it is open; every other operation is one request
// (codes 98, 99, 103 to 109) over the catalog's connection. After a lost
// connection an open project opens itself again under its name.
class ClientProject : public Project, public COB {
 public:
  // Registers under the catalog's client object; sends no request.
  explicit ClientProject(hHandle<ClientProjectCatalog> const& catalog);
  ~ClientProject() override;

  // Request 98; the name and the open state change on success only.
  void open(hLCString const& name) override;
  // Request 99, whatever the open state.
  void close() override;
  // The name of the open project; fatal when it is not open.
  hLCString getName() const override;
  ProjectType::PROJECT_TYPE getProjectType() const override;
  bool isOpen() const override;
  hHandle<ProjectCatalog> getProjectCatalog() override;
  // Request 103: the names of the stores of the class.
  hHandle<std::list<hLCString> > getStoreList(hLCString const& storeClass, hLCString const& subClass) override;
  // Request 104: the details of the stores of the class.
  hHandle<std::list<StoreDetails> > getStoreDetailsList(hLCString const& storeClass,
                                                        hLCString const& subClass) override;
  // The catalog's data host and server host.
  hString getProjectHost() const override;
  hString getServerHost() const override;
  // Request 105.
  bool deleteStore(hLCString const& name, int version, hLCString const& storeClass,
                   hLCString const& subClass) override;
  // Request 106.
  int purgeStore(int count, hLCString const& name, hLCString const& storeClass, hLCString const& subClass) override;
  // Request 107.
  bool hasStore(hLCString const& name, int version) override;
  // Request 108.
  StoreDetails getStoreDetails(hLCString const& name, int version) const override;
  // Request 109.
  std::list<AttributeSetDetails> getAttributeSetDetails(hLCString const& name, int version) override;

 protected:
  // Opens an open project again under its name.
  void doCommsReinitialize() override;

 private:
  void myGetOK(Packer& message, char const* origin, int expected) const;

  hHandle<ProjectCatalog> myProjectCatalog;
  bool myIsOpen;
  hHandle<hLCString> myName;
};

#endif
