#ifndef NAMING_JITPROJECTDECORATOR_H
#define NAMING_JITPROJECTDECORATOR_H

#include "framework/Project.h"

// A project in front of another, not yet opened project, which it opens only
// when an operation needs it open. open only records the name; the
// descriptions of where the project lives (type, catalog, hosts) are answered
// by the wrapped project at once; the store operations open the wrapped
// project first, once, with the recorded name. close closes the wrapped
// project only when this decorator opened it.
class JITProjectDecorator : public Project {
 public:
  // An empty handle is fatal.
  explicit JITProjectDecorator(hHandle<Project> project);
  // Does not close the wrapped project.
  ~JITProjectDecorator() override;

  // Records the name; the wrapped project is opened again, under this name,
  // by the next store operation.
  void open(hLCString const& name) override;
  void close() override;
  hLCString getName() const override;
  ProjectType::PROJECT_TYPE getProjectType() const override;
  // Whether open has been called (and close not since).
  bool isOpen() const override;
  hHandle<ProjectCatalog> getProjectCatalog() override;
  hHandle<std::list<hLCString> > getStoreList(hLCString const& storeClass, hLCString const& subClass) override;
  hHandle<std::list<StoreDetails> > getStoreDetailsList(hLCString const& storeClass,
                                                        hLCString const& subClass) override;
  hHandle<std::list<StoreDetails> > getLightStoreDetailsList(hLCString const& storeClass,
                                                             hLCString const& subClass) override;
  hString getProjectHost() const override;
  hString getServerHost() const override;
  bool deleteStore(hLCString const& name, int version, hLCString const& storeClass, hLCString const& subClass) override;
  int purgeStore(int count, hLCString const& name, hLCString const& storeClass, hLCString const& subClass) override;
  bool hasStore(hLCString const& name, int version) override;
  StoreDetails getStoreDetails(hLCString const& name, int version) const override;
  std::list<AttributeSetDetails> getAttributeSetDetails(hLCString const& name, int version) override;

  // Whether the wrapped project has been opened through this decorator.
  virtual bool isReallyOpen() const;
  // Opens the wrapped project if it is not open yet; fatal when open has not
  // been called, since then there is no name to open.
  virtual void makeSureIsOpen();

  // The wrapped project, not opened by asking.
  hHandle<Project> getDecoratedProject() const;

 private:
  // Opens the wrapped project under the recorded name; the flag is set only
  // when that succeeds, so a failed open is tried again next time.
  void myOpen() const;

  hHandle<Project> myProject;
  hLCString myName;
  bool myOpenRequested;
  mutable bool myReallyOpen;
};

#endif
