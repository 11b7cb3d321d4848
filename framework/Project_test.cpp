/*
 * Checks what Project and ProjectCatalog supply themselves for operations a subclass need not
 * override. A minimal catalog and a minimal project implement only what is required, returning
 * empty, false or zero values elsewhere. Each test therefore sees the base classes' own results.
 */
#include "framework/Project.h"

#include <gtest/gtest.h>

#include "framework/ProjectCatalog.h"
#include "naming/AttributeSetDetails.h"
#include "naming/ProjectList.h"
#include "naming/StoreDetails.h"
#include "utility/testing/TestSupport.h"

namespace {

// A catalog that overrides only what it must.
class MinimalCatalog : public ProjectCatalog {
 public:
  // getServer is left to the base class, whose result the first test reads.
  hString getHost() const override { return "host"; }
  ProjectType::PROJECT_TYPE getProjectType() const override { return ProjectType::KELVO; }
  hHandle<ProjectList> getProjectList() const override { return hHandle<ProjectList>(new ProjectList()); }
};

// A project that overrides only the pure operations.
class MinimalProject : public Project {
 public:
  // Hands the catalog to Project's constructor and keeps no copy itself.
  explicit MinimalProject(hHandle<ProjectCatalog> catalog) : Project(catalog) {}
  void open(hLCString const&) override {}
  void close() override {}
  hLCString getName() const override { return hLCString(); }
  ProjectType::PROJECT_TYPE getProjectType() const override { return ProjectType::KELVO; }
  bool isOpen() const override { return false; }
  // Unrelated to the constructor's catalog; no test calls it.
  hHandle<ProjectCatalog> getProjectCatalog() override { return hHandle<ProjectCatalog>(); }
  hHandle<std::list<hLCString> > getStoreList(hLCString const&, hLCString const&) override {
    return hHandle<std::list<hLCString> >();
  }
  hHandle<std::list<StoreDetails> > getStoreDetailsList(hLCString const&, hLCString const&) override {
    return hHandle<std::list<StoreDetails> >();
  }
  hString getProjectHost() const override { return hString(); }
  hString getServerHost() const override { return hString(); }
  bool deleteStore(hLCString const&, int, hLCString const&, hLCString const&) override { return false; }
  int purgeStore(int, hLCString const&, hLCString const&, hLCString const&) override { return 0; }
  bool hasStore(hLCString const&, int) override { return false; }
  StoreDetails getStoreDetails(hLCString const&, int) const override { return StoreDetails(); }
  std::list<AttributeSetDetails> getAttributeSetDetails(hLCString const&, int) override { return {}; }
};

TEST(ProjectCatalog, ServerIsEmptyByDefault) {
  MinimalCatalog catalog;
  // An empty text, not a failure, when a catalog does not override getServer.
  EXPECT_EQ(testText(catalog.getServer()), "");
}

TEST(Project, KeepsNothingOfItsCatalog) {
  hHandle<ProjectCatalog> catalog(new MinimalCatalog());
  MinimalProject project(catalog);
  // Only the test's handle remains after construction, so Project's constructor kept no reference.
  EXPECT_EQ(catalog.getMasterReferenceCount(), 1);
}

TEST(Project, LightStoreDetailsListIsANewEmptyListByDefault) {
  MinimalProject project{hHandle<ProjectCatalog>(new MinimalCatalog())};
  // The two calls pass different arguments, showing that they do not change the result.
  hHandle<std::list<StoreDetails> > first = project.getLightStoreDetailsList("seismic", "");
  hHandle<std::list<StoreDetails> > second = project.getLightStoreDetailsList("", "any");
  ASSERT_FALSE(first.isEmpty());
  ASSERT_FALSE(second.isEmpty());
  EXPECT_TRUE(first->empty());
  EXPECT_TRUE(second->empty());
  // Each call gives a list of its own.
  first->push_back(StoreDetails());
  EXPECT_TRUE(second->empty());
}

TEST(Project, GlobalStoreDetailsListIsEmptiedAndFalse) {
  // Three elements beforehand make the emptying visible.
  std::list<StoreDetails> list(3);
  // Static, so no project is needed.
  EXPECT_FALSE(Project::getGlobalStoreDetailsList(ProjectType::KELVO, "seismic", "", list, "text"));
  EXPECT_TRUE(list.empty());
}

TEST(Project, GiftAndRiftAreNotSupported) {
  MinimalProject project{hHandle<ProjectCatalog>(new MinimalCatalog())};
  // Both operations fail with the same reason, each naming itself as the method.
  UtlExcept e = catchQuietUtlExcept([&] { project.gift(1, "name", 2); });
  EXPECT_EQ(testText(e.getMethod()), "Project::gift");
  EXPECT_EQ(testText(e.getReason()), "Function not supported by this project!");
  e = catchQuietUtlExcept([&] { project.rift(1, "name", 2, "other"); });
  EXPECT_EQ(testText(e.getMethod()), "Project::rift");
  EXPECT_EQ(testText(e.getReason()), "Function not supported by this project!");
}

}  // namespace
