/*
 * Checks the unit-test project and catalog through their public calls: what each one answers,
 * which name each leaves in getLastCall, and that operations inherited from Project leave that
 * name unchanged. Each project is built on a fresh UTProjectCatalog from unitTestCatalog.
 * StockedProject overrides hasStore to reach the branch of getAttributeSetDetails that finds a
 * store. The last case uses the reference count to check that a project destroyed through a
 * Project handle releases its catalog.
 */
#include "framework/UTProject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/UTProjectCatalog.h"
#include "naming/AttributeSetDetails.h"
#include "naming/ProjectList.h"
#include "naming/StoreDetails.h"
#include "utility/testing/TestSupport.h"

namespace {

hHandle<ProjectCatalog> unitTestCatalog() {
  return hHandle<ProjectCatalog>(new UTProjectCatalog("TestHost", ProjectType::UNITTEST));
}

TEST(UTProjectCatalog, AnswersWhatItWasMadeWith) {
  UTProjectCatalog catalog("TestHost", ProjectType::UNITTEST);
  EXPECT_EQ(testText(catalog.getHost()), "TestHost");
  EXPECT_EQ(catalog.getProjectType(), 4);
  EXPECT_EQ(testText(catalog.getServer()), "");
  hHandle<ProjectList> first = catalog.getProjectList();
  hHandle<ProjectList> second = catalog.getProjectList();
  ASSERT_FALSE(first.isEmpty());
  EXPECT_EQ(first->size(), 0u);
  // Distinct handles show that each call allocates its own list rather than sharing one.
  EXPECT_NE(first, second);

  // The catalog keeps whatever type it is given, NOTYPE included.
  UTProjectCatalog selfTest("unittest", ProjectType::NOTYPE);
  EXPECT_EQ(selfTest.getProjectType(), ProjectType::NOTYPE);
}

TEST(UTProject, StartsNamedUnittestAndOpen) {
  UTProject project(unitTestCatalog());
  // Before any operation, getLastCall reports the value set by the constructor.
  EXPECT_EQ(testText(project.getLastCall()), "UTPoject");
  EXPECT_EQ(testText(project.getName()), "unittest");
  EXPECT_EQ(testText(project.getLastCall()), "getName");
  EXPECT_TRUE(project.isOpen());
  EXPECT_EQ(testText(project.getLastCall()), "isOpen");
  // Asking for the last call records nothing.
  EXPECT_EQ(testText(project.getLastCall()), "isOpen");
}

TEST(UTProject, OpenAndClose) {
  UTProject project(unitTestCatalog());
  project.close();
  EXPECT_EQ(testText(project.getLastCall()), "close");
  EXPECT_FALSE(project.isOpen());
  EXPECT_EQ(testText(project.getName()), "");
  project.open("Mixed_Case");
  EXPECT_EQ(testText(project.getLastCall()), "open");
  EXPECT_TRUE(project.isOpen());
  // The name comes back lowercased, as the hLCString it is stored in gives it.
  EXPECT_EQ(testText(project.getName()), "mixed_case");
  // A blank name leaves it closed.
  project.open(" \t");
  EXPECT_FALSE(project.isOpen());
}

TEST(UTProject, DescribesItselfFromItsCatalogOpenOrNot) {
  hHandle<ProjectCatalog> catalog = unitTestCatalog();
  UTProject project(catalog);
  // The second round runs after close, showing that host, type, server and catalog do not depend
  // on the project being open.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(testText(project.getProjectHost()), "TestHost");
    EXPECT_EQ(testText(project.getLastCall()), "getProjectHost");
    EXPECT_EQ(project.getProjectType(), ProjectType::UNITTEST);
    EXPECT_EQ(testText(project.getLastCall()), "getProjectType");
    EXPECT_EQ(testText(project.getServerHost()), "");
    EXPECT_EQ(testText(project.getLastCall()), "getServerHost");
    // The handle returned is the same one the project was built with.
    EXPECT_EQ(project.getProjectCatalog(), catalog);
    EXPECT_EQ(testText(project.getLastCall()), "getProjectCatalog");
    project.close();
  }
}

TEST(UTProject, StoreOperationsFindNothingAndRecordTheirNames) {
  UTProject project(unitTestCatalog());
  // Each entry pairs a call with the name it is expected to leave last; the loop below runs them
  // in order.
  struct Call {
    char const* recorded;
    std::function<void()> call;
  } const calls[] = {
      {"getStoreList",
       [&] {
         hHandle<std::list<hLCString> > first = project.getStoreList("seismic", "");
         hHandle<std::list<hLCString> > second = project.getStoreList("seismic", "");
         // ASSERT inside the lambda returns only from the lambda, and the loop still checks the
         // recorded name.
         ASSERT_FALSE(first.isEmpty());
         EXPECT_TRUE(first->empty());
         EXPECT_NE(first, second);
       }},
      {"getStoreDetailsList",
       [&] {
         hHandle<std::list<StoreDetails> > first = project.getStoreDetailsList("", "sub");
         hHandle<std::list<StoreDetails> > second = project.getStoreDetailsList("", "sub");
         ASSERT_FALSE(first.isEmpty());
         EXPECT_TRUE(first->empty());
         EXPECT_NE(first, second);
       }},
      {"deleteStore", [&] { EXPECT_FALSE(project.deleteStore("s", 1, "c", "d")); }},
      {"purgeStore", [&] { EXPECT_EQ(project.purgeStore(0, "s", "c", "d"), 0); }},
      {"hasStore", [&] { EXPECT_FALSE(project.hasStore("s", 0)); }},
      {"getStoreDetails", [&] { EXPECT_EQ(project.getStoreDetails("s", 2), StoreDetails()); }},
      // It asks its own hasStore, which records last.
      {"hasStore", [&] { EXPECT_TRUE(project.getAttributeSetDetails("s", 0).empty()); }},
  };
  // SCOPED_TRACE labels any failure with the expected name, since two entries share "hasStore".
  for (Call const& c : calls) {
    SCOPED_TRACE(c.recorded);
    c.call();
    EXPECT_EQ(testText(project.getLastCall()), c.recorded);
  }
}

// A unit-test project that says it holds every store.
class StockedProject : public UTProject {
 public:
  using UTProject::UTProject;
  // Calling the base keeps the recording; only the answer changes.
  bool hasStore(hLCString const& name, int version) override {
    UTProject::hasStore(name, version);
    return true;
  }
};

TEST(UTProject, AttributeSetDetailsOfAStoreThatExistsHaveOneEntry) {
  StockedProject project(unitTestCatalog());
  // The base getAttributeSetDetails reaches this override through the virtual hasStore and so
  // takes the branch that adds one entry.
  std::list<AttributeSetDetails> details = project.getAttributeSetDetails("Velocity", 3);
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(testText(details.front().getName()), "velocity");
  EXPECT_EQ(details.front().getNInstances(), 0u);
}

TEST(UTProject, BaseOperationsRecordNothing) {
  UTProject project(unitTestCatalog());
  // Setting a known last call first lets the later checks show that the base operations overwrite
  // nothing.
  project.getName();
  hHandle<std::list<StoreDetails> > light = project.getLightStoreDetailsList("seismic", "");
  ASSERT_FALSE(light.isEmpty());
  EXPECT_TRUE(light->empty());
  EXPECT_EQ(testText(project.getLastCall()), "getName");

  // Under this MessageHandling object, the base gift and rift are expected to raise an exception
  // whose reason catchUtlExcept returns.
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  EXPECT_EQ(testText(catchUtlExcept([&] { project.gift(0, "s", 0); }).getReason()),
            "Function not supported by this project!");
  EXPECT_EQ(testText(catchUtlExcept([&] { project.rift(0, "s", 0, "t"); }).getReason()),
            "Function not supported by this project!");
  EXPECT_EQ(testText(project.getLastCall()), "getName");
}

TEST(UTProject, ReleasesTheLastReferenceToItsCatalog) {
  hHandle<ProjectCatalog> catalog = unitTestCatalog();
  {
    hHandle<Project> project(new UTProject(catalog));
    // Two references are expected while the project lives and one after it, so destroying it
    // through a Project handle drops every reference it took.
    EXPECT_EQ(catalog.getMasterReferenceCount(), 2);
  }
  EXPECT_EQ(catalog.getMasterReferenceCount(), 1);
}

}  // namespace
