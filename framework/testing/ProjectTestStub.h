/*
 * Acts as a Project whose open state lives only in the stored name, while the catalog and all
 * store queries give fixed empty or negative answers.
 */
#ifndef FRAMEWORK_TESTING_PROJECTTESTSTUB_H
#define FRAMEWORK_TESTING_PROJECTTESTSTUB_H

// For tests: a project of a chosen type, data host and server host, with no
// catalog and no stores. It records the names it was opened with; every store
// operation answers trivially (empty lists, nothing found, nothing deleted).

#include <list>
#include <string>
#include <vector>

#include "framework/Project.h"
#include "framework/ProjectCatalog.h"
#include "naming/AttributeSetDetails.h"
#include "naming/StoreDetails.h"

class ProjectTestStub : public Project {
 public:
  // The base gets an empty catalog handle, the same kind that getProjectCatalog returns.
  explicit ProjectTestStub(ProjectType::PROJECT_TYPE type, hString projectHost = "datahost",
                           hString serverHost = "serverhost")
      : Project(hHandle<ProjectCatalog>()), myType(type), myProjectHost(projectHost), myServerHost(serverHost) {}

  // Holds one entry per open call, in call order, and is kept across close; opening the same name
  // again adds a duplicate.
  std::vector<std::string> openedWith;

  void open(hLCString const& name) override {
    // Stored as a plain std::string, so tests can compare it with ordinary strings.
    openedWith.push_back(name.c_str());
    // Replaces any earlier name even without a close; isOpen and getName both read this field.
    myName = name;
  }
  // Erasing the name is what makes isOpen report false afterwards.
  void close() override { myName.erase(); }
  hLCString getName() const override { return myName; }
  ProjectType::PROJECT_TYPE getProjectType() const override { return myType; }
  bool isOpen() const override { return !myName.isBlank(); }
  hHandle<ProjectCatalog> getProjectCatalog() override { return hHandle<ProjectCatalog>(); }
  hHandle<std::list<hLCString> > getStoreList(hLCString const&, hLCString const&) override {
    // Builds a new empty list on each call, so a caller that fills one list cannot change later
    // answers.
    return hHandle<std::list<hLCString> >(new std::list<hLCString>());
  }
  hHandle<std::list<StoreDetails> > getStoreDetailsList(hLCString const&, hLCString const&) override {
    return hHandle<std::list<StoreDetails> >(new std::list<StoreDetails>());
  }
  hString getProjectHost() const override { return myProjectHost; }
  hString getServerHost() const override { return myServerHost; }
  // Reports nothing deleted, whatever the arguments; purgeStore likewise answers 0.
  bool deleteStore(hLCString const&, int, hLCString const&, hLCString const&) override { return false; }
  int purgeStore(int, hLCString const&, hLCString const&, hLCString const&) override { return 0; }
  bool hasStore(hLCString const&, int) override { return false; }
  StoreDetails getStoreDetails(hLCString const&, int) const override { return StoreDetails(); }
  std::list<AttributeSetDetails> getAttributeSetDetails(hLCString const&, int) override {
    return std::list<AttributeSetDetails>();
  }

 private:
  ProjectType::PROJECT_TYPE myType;
  hString myProjectHost;
  hString myServerHost;
  hLCString myName;
};

#endif
