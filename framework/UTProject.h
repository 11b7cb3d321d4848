#ifndef FRAMEWORK_UTPROJECT_H
#define FRAMEWORK_UTPROJECT_H

#include "framework/Project.h"

// The project of the unit-test type: it holds no stores (every listing is
// empty, every look-up negative, nothing is deleted) and records the name of
// the last of its operations that was called, so that a test can see which
// project operation a component invoked. getLightStoreDetailsList, gift and
// rift are the base's and record nothing.
//
// It is named "unittest" and counts as open from construction; open takes a
// name (an open project is one whose name is not blank), close empties it.
class UTProject : public Project {
 public:
  explicit UTProject(hHandle<ProjectCatalog> catalog);
  ~UTProject() override;

  void open(hLCString const& name) override;
  void close() override;
  hLCString getName() const override;
  ProjectType::PROJECT_TYPE getProjectType() const override;
  bool isOpen() const override;
  hHandle<ProjectCatalog> getProjectCatalog() override;
  hHandle<std::list<hLCString> > getStoreList(hLCString const& storeClass, hLCString const& subClass) override;
  hHandle<std::list<StoreDetails> > getStoreDetailsList(hLCString const& storeClass,
                                                        hLCString const& subClass) override;
  hString getProjectHost() const override;
  hString getServerHost() const override;
  bool deleteStore(hLCString const& name, int version, hLCString const& storeClass, hLCString const& subClass) override;
  int purgeStore(int count, hLCString const& name, hLCString const& storeClass, hLCString const& subClass) override;
  bool hasStore(hLCString const& name, int version) override;
  StoreDetails getStoreDetails(hLCString const& name, int version) const override;
  // Records "getStoreAttributeSets", then asks hasStore (which records in
  // its turn): no entry when the store is absent, else one with 0 instances.
  std::list<AttributeSetDetails> getAttributeSetDetails(hLCString const& name, int version) override;

  // The operation called last; "UTPoject" before any.
  hString getLastCall() const;

 private:
  hHandle<ProjectCatalog> myCatalog;
  hLCString myName;
  mutable hString myLastCall;
};

#endif
