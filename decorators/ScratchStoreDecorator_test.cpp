/*
 * Tests that ScratchStoreDecorator deletes its store once, with the name and version taken before
 * closing. It also checks that failures in the destructor are reported rather than raised, and
 * that everything else is forwarded to the store.
 */
#include "decorators/ScratchStoreDecorator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/ProjectTestStub.h"
#include "framework/testing/RecordingStore.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/testing/MessageLog.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<std::string> Calls;

// A project that records every deletion asked of it.
class DeletingProject : public ProjectTestStub {
 public:
  DeletingProject() : ProjectTestStub(ProjectType::UNITTEST) {}

  // Records name, version, class and subclass; the empty class and subclass the decorator passes
  // show as ''.
  bool deleteStore(hLCString const& name, int version, hLCString const& storeClass,
                   hLCString const& subClass) override {
    deletions.push_back(std::string(name.c_str()) + " " + std::to_string(version) + " class='" + storeClass.c_str() +
                        "' subclass='" + subClass.c_str() + "'");
    // answer decides what the decorator is told; false makes it report an error.
    return answer;
  }

  std::vector<std::string> deletions;
  bool answer = true;
};

// A store that no longer knows its name and version once closed.
class ForgetfulStore : public RecordingStore {
 public:
  // Name and version change after the close, so a deletion of "forgotten 0" would show the
  // decorator asked too late.
  void close() override {
    RecordingStore::close();
    nameAnswer = hLCString("forgotten");
    versionAnswer = 0;
  }
};

class ScratchStoreDecoratorTest : public ::testing::Test {
 protected:
  ScratchStoreDecoratorTest() : project(new DeletingProject), store(new ForgetfulStore) {
    keepProject = hHandle<Project>(project);
    store->projectAnswer = keepProject;
    keep = hHandle<Store>(store);
    scratch.reset(new ScratchStoreDecorator(keep));
    // Drops the calls recorded so far, so each test sees only its own.
    store->take();
  }

  MessageLog log;
  DeletingProject* project;
  ForgetfulStore* store;
  hHandle<Project> keepProject;
  hHandle<Store> keep;  // keeps the store beyond the decorator
  std::unique_ptr<ScratchStoreDecorator> scratch;
};

TEST_F(ScratchStoreDecoratorTest, DestroyingAnUnclosedDecoratorClosesAndDeletesTheStoreOnce) {
  scratch.reset();
  EXPECT_EQ(store->take(), (Calls{"getProject", "getName", "getVersion", "close"}));
  // survey_b 7 is what the store answered before its close.
  EXPECT_EQ(project->deletions, (Calls{"survey_b 7 class='' subclass=''"}));
  EXPECT_EQ(log.take(), Calls{});
}

// The name and version are those the store gave before it was closed; a
// second close does nothing, so it never deletes a newer store of that name.
TEST_F(ScratchStoreDecoratorTest, CloseDeletesOnceWithTheNameTakenBeforeTheClose) {
  scratch->close();
  EXPECT_EQ(store->take(), (Calls{"getProject", "getName", "getVersion", "close"}));
  EXPECT_EQ(project->deletions, (Calls{"survey_b 7 class='' subclass=''"}));
  // The second close and the destruction reach neither the store nor the project.
  scratch->close();
  scratch.reset();
  EXPECT_EQ(store->take(), Calls{});
  EXPECT_EQ(project->deletions.size(), 1u);
}

TEST_F(ScratchStoreDecoratorTest, AStoreWithoutAProjectIsClosedButNotDeleted) {
  store->projectAnswer = hHandle<Project>();
  {
    MessageHandling quiet(MessageHandling::optionException, nullptr);
    // The project handle is null, so asking it to delete fails after the store was already closed.
    expectUtlExcept([&] { scratch->close(); }, "Trying to get a NULL pointer", "hHandle::get()");
  }
  EXPECT_EQ(store->take(), (Calls{"getProject", "getName", "getVersion", "close"}));
  // The close did not run to its end: destruction tries again and reports
  // the failure instead of raising it.
  scratch.reset();
  // The same four calls come again: the destructor repeats the close because the first one never
  // set the closed flag.
  EXPECT_EQ(store->take(), (Calls{"getProject", "getName", "getVersion", "close"}));
  EXPECT_EQ(log.take(), (Calls{"ERROR:ScratchStoreDecorator::~ScratchStoreDecorator:The scratch store could not be "
                               "closed and deleted: Trying to get a NULL pointer"}));
  EXPECT_EQ(project->deletions, Calls{});
}

TEST_F(ScratchStoreDecoratorTest, AFailingCloseInTheDestructorIsReported) {
  // The recording store's close fails with "refused close"; the destructor logs it, and no
  // deletion is asked.
  store->failOn = "close";
  scratch.reset();
  EXPECT_EQ(log.take(), (Calls{"ERROR:ScratchStoreDecorator::~ScratchStoreDecorator:The scratch store could not be "
                               "closed and deleted: refused close"}));
  EXPECT_EQ(project->deletions, Calls{});
}

TEST_F(ScratchStoreDecoratorTest, AStoreTheProjectDidNotDeleteIsReported) {
  project->answer = false;
  // The project refuses, yet the close counts as done: destruction asks no second deletion and
  // logs nothing.
  scratch->close();
  EXPECT_EQ(log.take(), (Calls{"ERROR:ScratchStoreDecorator::close:The project did not delete the scratch store "
                               "survey_b version 7."}));
  scratch.reset();
  EXPECT_EQ(project->deletions.size(), 1u);
  EXPECT_EQ(log.take(), Calls{});
}

// Until it is closed the decorator is the store.
TEST(ScratchStoreDecoratorForwardingTest, EverythingElseIsTheStores) {
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  RecordingStore* recording = new RecordingStore;
  recording->answeredBy(InMemoryStoreBuilder("scratch").key("CDP", hINT32, {4, 5, 6}).build());
  hHandle<Store> scratch(new ScratchStoreDecorator(hHandle<Store>(recording)));
  Attribute cdp = scratch->getAttribute(hUCString("CDP"));
  scratch->read(cdp, 2, 3);
  EXPECT_EQ(attributeValues(cdp), (std::vector<double>{5, 6}));
  // The write is forwarded to the store, and writing instance 1 leaves the count at 3.
  scratch->write(scalars("CDP", "", hINT32, {9}), 1, 1);
  EXPECT_EQ(scratch->getNInstances(), 3u);
  EXPECT_EQ(testText(scratch->getName()), "scratch");
}

}  // namespace
