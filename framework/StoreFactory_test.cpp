/*
 * Checks StoreFactory::create from four sides: which store class each project type gets, that
 * stores queued with pushStore are handed out first in push order whatever the project, that
 * clearStores drops the queue, and that a unit-test project's store works in memory without a
 * file. Each case runs with fresh naming tables, and TearDown clears the factory queues.
 */
#include "framework/StoreFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/InMemoryStore.h"
#include "framework/StoreImp.h"
#include "framework/testing/FactoryQueues.h"
#include "framework/testing/ProjectTestStub.h"
#include "framework/testing/StoreTestStub.h"
#include "naming/testing/NamingTables.h"
#include "utility/testing/TestSupport.h"

namespace {

using ProjectType::PROJECT_TYPE;

// A project stub of the given type, in a new handle, for StoreFactory::create.
hHandle<Project> projectOf(PROJECT_TYPE type) { return hHandle<Project>(new ProjectTestStub(type)); }

class StoreFactoryTest : public QuietTest {
  // First made and last gone: the naming tables are fresh for the case.
  NamingTablesScope myNamingTables;

 protected:
  // Stores pushed and not taken would otherwise reach the next case.
  void TearDown() override { clearFactoryQueues(); }
};

// UNITTEST projects get an InMemoryStore, and the other listed types get a StoreImp of another
// class. TAM fails because the result cannot be converted for a project of the wrong class.
TEST_F(StoreFactoryTest, TheProjectTypeChoosesTheStoreClass) {
  struct Case {
    PROJECT_TYPE type;
    char const* expected;  // "in-memory", "core" or the failure
  };
  std::vector<Case> const cases = {
      {ProjectType::UNITTEST, "in-memory"},
      {ProjectType::NOTYPE, "core"},
      {ProjectType::KELVO, "core"},
      {ProjectType::RULM, "core"},
      {ProjectType::HESK, "core"},
      {ProjectType::FLAT_FILE, "core"},
      {ProjectType::MEMORY, "core"},
      {ProjectType::INMEMORY, "core"},
      // The Tamsu factory's store wants a Tamsu project, which this one is not.
      {ProjectType::TAM, "hHandle::assign: Could not convert class with dynamic_cast."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testText(ProjectType::getProjectTypeName(c.type)));
    hHandle<Project> project = projectOf(c.type);
    hHandle<Store> store;
    // failure reports what the call threw; when a store was made, the outcome is replaced by the
    // kind of store.
    std::string outcome = failure([&] { store = StoreFactory::create(project); });
    if (!store.isEmpty()) {
      // A new store of which the caller is the only owner, not opened.
      EXPECT_EQ(store.getMasterReferenceCount(), 1);
      EXPECT_FALSE(store->isOpen());
      EXPECT_EQ(store->getProject(), project);
      ASSERT_NE(dynamic_cast<StoreImp*>(store.get()), nullptr);
      outcome = dynamic_cast<InMemoryStore*>(store.get()) != nullptr ? "in-memory" : "core";
    }
    EXPECT_EQ(outcome, c.expected);
  }
}

TEST_F(StoreFactoryTest, PushedStoresComeFirstInTheOrderPushedWhateverTheProject) {
  hHandle<Store> first(new StoreTestStub());
  hHandle<Store> second(new StoreTestStub());
  StoreFactory::pushStore(first);
  StoreFactory::pushStore(second);
  // Two owners: this handle and the factory's queue.
  EXPECT_EQ(first.getMasterReferenceCount(), 2);
  // A queued store is returned even for an empty project handle, which a made store cannot take
  // (see the failure at the end).
  EXPECT_EQ(StoreFactory::create(hHandle<Project>()), first);
  EXPECT_EQ(StoreFactory::create(projectOf(ProjectType::TAM)), second);
  // Handed out, no longer queued.
  EXPECT_EQ(first.getMasterReferenceCount(), 1);
  EXPECT_EQ(second.getMasterReferenceCount(), 1);
  hHandle<Store> made = StoreFactory::create(projectOf(ProjectType::KELVO));
  EXPECT_NE(made, first);
  EXPECT_NE(made, second);
  // With the queue empty the factory goes on to use the project, and an empty handle then fails.
  EXPECT_EQ(failure([&] { StoreFactory::create(hHandle<Project>()); }),
            "hHandle::get(): Trying to get a NULL pointer");
}

// The same handle pushed twice is queued twice, counting three owners. One clearStores drops both,
// and clearing an empty queue changes nothing.
TEST_F(StoreFactoryTest, ClearingReleasesTheQueuedStores) {
  StoreFactory::clearStores();
  hHandle<Store> pushed(new StoreTestStub());
  StoreFactory::pushStore(pushed);
  StoreFactory::pushStore(pushed);
  EXPECT_EQ(pushed.getMasterReferenceCount(), 3);
  StoreFactory::clearStores();
  EXPECT_EQ(pushed.getMasterReferenceCount(), 1);
  StoreFactory::clearStores();
  EXPECT_EQ(failure([&] { StoreFactory::create(hHandle<Project>()); }),
            "hHandle::get(): Trying to get a NULL pointer");
}

// A store that a unit-test project gets works in memory from the start.
TEST_F(StoreFactoryTest, AUnitTestProjectsStoreCanBeCreatedAndRead) {
  // The returned store can be created straight away under the name "mem" and given instances
  // without any file.
  hHandle<Store> store = StoreFactory::create(projectOf(ProjectType::UNITTEST));
  store->create(hLCString("mem"), hLCString("seismic"), hLCString("3d"), KeyList(), nullptr);
  store->addAttribute(Attribute("V", "", hINT32, 1, 0.0, 0.0));
  store->addInstances(2);
  EXPECT_EQ(store->getNInstances(), 2u);
  EXPECT_EQ(testText(store->getName()), "mem");
}

}  // namespace
