/*
 * Checks that JITProjectDecorator opens its wrapped project only when first needed. open only
 * records the name, and the first store operation opens the wrapped project with that name before
 * forwarding the call. Under the decorator, CountingProject counts opens and closes, logs each
 * forwarded store call and checks that the project is open when the call arrives. FakeCatalog
 * answers the location questions, which the decorator serves without opening anything. The cases
 * cover when close reaches the wrapped project, a second open, a failed open that is retried,
 * unsupported operations and a null project.
 */
#include "naming/JITProjectDecorator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/ProjectCatalog.h"
#include "naming/AttributeSetDetails.h"
#include "naming/ProjectList.h"
#include "naming/StoreDetails.h"
#include "utility/Message.h"
#include "utility/testing/TestSupport.h"

namespace {

// Gives fixed host, server and project type, so location answers can be compared with exact
// strings; getProjectList hands out a new empty list on each call.
class FakeCatalog : public ProjectCatalog {
 public:
  hString getHost() const override { return "datahost"; }
  ProjectType::PROJECT_TYPE getProjectType() const override { return ProjectType::RULM; }
  hHandle<ProjectList> getProjectList() const override { return hHandle<ProjectList>(new ProjectList()); }
  hString getServer() const override { return "server"; }
};

// A project that counts its opens and closes, remembers the names it was
// opened with and the operations that reached it, and fails its next opens
// when asked to.
class CountingProject : public Project {
 public:
  explicit CountingProject(hHandle<ProjectCatalog> catalog) : Project(catalog), myCatalog(catalog) {}

  // The failing path raises before anything is recorded, so a failed open leaves openedWith and
  // the open flag as they were, and a retry is counted as the first real open.
  void open(hLCString const& name) override {
    if (failOpens > 0) {
      --failOpens;
      Message::fatal("CountingProject::open", 0, "Cannot open %s.", name.c_str());
    }
    openedWith.push_back(testText(name));
    myOpen = true;
  }
  void close() override {
    ++closes;
    myOpen = false;
  }
  // Reports the last name it was opened with, or an empty name before any open; close does not
  // clear it.
  hLCString getName() const override { return openedWith.empty() ? hLCString() : hLCString(openedWith.back().c_str()); }
  ProjectType::PROJECT_TYPE getProjectType() const override { return myCatalog->getProjectType(); }
  bool isOpen() const override { return myOpen; }
  hHandle<ProjectCatalog> getProjectCatalog() override { return myCatalog; }
  hHandle<std::list<hLCString> > getStoreList(hLCString const& storeClass, hLCString const& subClass) override {
    record("getStoreList " + testText(storeClass) + "/" + testText(subClass));
    hHandle<std::list<hLCString> > list(new std::list<hLCString>());
    list->push_back("store1");
    return list;
  }
  hHandle<std::list<StoreDetails> > getStoreDetailsList(hLCString const& storeClass,
                                                        hLCString const& subClass) override {
    record("getStoreDetailsList " + testText(storeClass) + "/" + testText(subClass));
    hHandle<std::list<StoreDetails> > list(new std::list<StoreDetails>());
    // The "full" and "light" names let a test tell which of the two detail lists was forwarded.
    list->push_back(StoreDetails(ProjectType::RULM, "h", "full", 1));
    return list;
  }
  hHandle<std::list<StoreDetails> > getLightStoreDetailsList(hLCString const& storeClass,
                                                             hLCString const& subClass) override {
    record("getLightStoreDetailsList " + testText(storeClass) + "/" + testText(subClass));
    hHandle<std::list<StoreDetails> > list(new std::list<StoreDetails>());
    list->push_back(StoreDetails(ProjectType::RULM, "h", "light", 1));
    return list;
  }
  hString getProjectHost() const override { return myCatalog->getHost(); }
  hString getServerHost() const override { return myCatalog->getServer(); }
  bool deleteStore(hLCString const& name, int version, hLCString const& storeClass,
                   hLCString const& subClass) override {
    record("deleteStore " + testText(name) + "." + std::to_string(version) + " " + testText(storeClass) + "/" +
           testText(subClass));
    return true;
  }
  int purgeStore(int count, hLCString const& name, hLCString const& storeClass, hLCString const& subClass) override {
    record("purgeStore " + std::to_string(count) + " " + testText(name) + " " + testText(storeClass) + "/" +
           testText(subClass));
    // A distinctive count, so a test can see that the decorator passes the wrapped result back
    // unchanged.
    return 42;
  }
  bool hasStore(hLCString const& name, int version) override {
    record("hasStore " + testText(name) + "." + std::to_string(version));
    return true;
  }
  StoreDetails getStoreDetails(hLCString const& name, int version) const override {
    record("getStoreDetails " + testText(name) + "." + std::to_string(version));
    return StoreDetails(ProjectType::RULM, "h", name, version);
  }
  std::list<AttributeSetDetails> getAttributeSetDetails(hLCString const& name, int version) override {
    record("getAttributeSetDetails " + testText(name) + "." + std::to_string(version));
    return {AttributeSetDetails(name, 7)};
  }

  // Every store operation must find the project open.
  void record(std::string const& call) const {
    // Failing as an expectation rather than throwing keeps the call logged, so the case can still
    // compare the whole call list.
    EXPECT_TRUE(myOpen) << call;
    calls.push_back(call);
  }

  // One entry per successful open, in order; its size is the number of real opens.
  std::vector<std::string> openedWith;
  int closes = 0;
  // Opens still to fail; each failing open uses up one.
  int failOpens = 0;
  // Mutable because the const getStoreDetails also logs through record.
  mutable std::vector<std::string> calls;

 private:
  hHandle<ProjectCatalog> myCatalog;
  bool myOpen = false;
};

class JITProjectDecoratorTest : public testing::Test {
 protected:
  // Members are initialised in declaration order, and each one is built from the one before it:
  // catalog, counting project, the handle that holds it, then the decorator.
  JITProjectDecoratorTest()
      : myCatalog(new FakeCatalog()),
        myFake(new CountingProject(myCatalog)),
        myWrapped(myFake),
        myDecorator(myWrapped) {}

  hHandle<ProjectCatalog> myCatalog;
  // Raw pointer into the project that myWrapped holds; it is kept only to read the counters and
  // logs.
  CountingProject* myFake;
  hHandle<Project> myWrapped;
  JITProjectDecorator myDecorator;
};

// open marks the decorator open and lower-cases the name ("Prj" becomes "prj"), yet nothing below
// is opened. Location queries come from the catalog, and the wrapped project sees no open.
TEST_F(JITProjectDecoratorTest, OpenOnlyRecordsTheName) {
  EXPECT_FALSE(myDecorator.isOpen());
  EXPECT_EQ(testText(myDecorator.getName()), "");
  myDecorator.open("Prj");
  EXPECT_TRUE(myDecorator.isOpen());
  EXPECT_FALSE(myDecorator.isReallyOpen());
  EXPECT_EQ(testText(myDecorator.getName()), "prj");

  // Where the project lives is answered without opening it.
  EXPECT_EQ(myDecorator.getProjectType(), ProjectType::RULM);
  EXPECT_EQ(testText(myDecorator.getProjectHost()), "datahost");
  EXPECT_EQ(testText(myDecorator.getServerHost()), "server");
  EXPECT_EQ(myDecorator.getProjectCatalog(), myCatalog);
  EXPECT_EQ(myDecorator.getDecoratedProject(), myWrapped);
  EXPECT_TRUE(myFake->openedWith.empty());
  EXPECT_FALSE(myDecorator.isReallyOpen());
}

// Two store calls after one open cause one real open, and both calls are forwarded in order.
TEST_F(JITProjectDecoratorTest, FirstStoreOperationOpensOnce) {
  myDecorator.open("prj");
  EXPECT_TRUE(myDecorator.hasStore("s", 2));
  EXPECT_TRUE(myDecorator.isReallyOpen());
  EXPECT_TRUE(myDecorator.hasStore("s", 3));
  EXPECT_EQ(myFake->openedWith, std::vector<std::string>{"prj"});
  EXPECT_EQ(myFake->calls, (std::vector<std::string>{"hasStore s.2", "hasStore s.3"}));
}

// Each operation runs on its own catalog, project and decorator, so every entry checks exactly one
// open with "prj" and exactly one logged call, spelled as in the call field.
TEST_F(JITProjectDecoratorTest, EveryStoreOperationIsForwardedAfterOpening) {
  struct Forwarded {
    char const* call;
    std::function<void(JITProjectDecorator&)> run;
  } const operations[] = {
      {"getStoreList seismic/sub",
       [](JITProjectDecorator& d) {
         // The class "Seismic" reaches the project as "seismic", as the expected call text shows.
         hHandle<std::list<hLCString> > list = d.getStoreList("Seismic", "sub");
         ASSERT_EQ(list->size(), 1u);
         EXPECT_EQ(testText(list->front()), "store1");
       }},
      {"getStoreDetailsList c/",
       [](JITProjectDecorator& d) {
         EXPECT_EQ(d.getStoreDetailsList("c", "")->front(), StoreDetails(ProjectType::RULM, "h", "full", 1));
       }},
      {"getLightStoreDetailsList c/d",
       [](JITProjectDecorator& d) {
         EXPECT_EQ(d.getLightStoreDetailsList("c", "d")->front(), StoreDetails(ProjectType::RULM, "h", "light", 1));
       }},
      {"deleteStore s.4 c/d", [](JITProjectDecorator& d) { EXPECT_TRUE(d.deleteStore("s", 4, "c", "d")); }},
      {"purgeStore 2 s c/d", [](JITProjectDecorator& d) { EXPECT_EQ(d.purgeStore(2, "s", "c", "d"), 42); }},
      {"hasStore s.1", [](JITProjectDecorator& d) { EXPECT_TRUE(d.hasStore("s", 1)); }},
      {"getStoreDetails s.5",
       [](JITProjectDecorator const& d) {
         // The lambda takes a const decorator, so this call also has to open the project from a
         // const method.
         EXPECT_EQ(d.getStoreDetails("s", 5), StoreDetails(ProjectType::RULM, "h", "s", 5));
       }},
      {"getAttributeSetDetails s.6",
       [](JITProjectDecorator& d) {
         std::list<AttributeSetDetails> details = d.getAttributeSetDetails("s", 6);
         ASSERT_EQ(details.size(), 1u);
         EXPECT_EQ(details.front().getNInstances(), 7u);
       }},
  };
  for (Forwarded const& op : operations) {
    SCOPED_TRACE(op.call);
    hHandle<ProjectCatalog> catalog(new FakeCatalog());
    CountingProject* fake = new CountingProject(catalog);
    // The handle takes the new project, so nothing here deletes fake.
    JITProjectDecorator decorator{hHandle<Project>(fake)};
    decorator.open("prj");
    op.run(decorator);
    EXPECT_EQ(fake->openedWith, std::vector<std::string>{"prj"});
    EXPECT_EQ(fake->calls, std::vector<std::string>{op.call});
    EXPECT_TRUE(decorator.isReallyOpen());
  }
}

// A close before any store operation clears the open state and the name but never reaches the
// wrapped project (closes stays 0). After a real open, close closes it once, and a second close
// changes nothing.
TEST_F(JITProjectDecoratorTest, CloseClosesTheWrappedProjectOnlyWhenItOpenedIt) {
  myDecorator.open("prj");
  myDecorator.close();
  EXPECT_EQ(myFake->closes, 0);
  EXPECT_FALSE(myDecorator.isOpen());
  EXPECT_EQ(testText(myDecorator.getName()), "");

  myDecorator.open("prj");
  myDecorator.getStoreList("c", "");
  myDecorator.close();
  EXPECT_EQ(myFake->closes, 1);
  EXPECT_FALSE(myDecorator.isReallyOpen());
  myDecorator.close();
  EXPECT_EQ(myFake->closes, 1);
}

// Destroying a decorator that really opened the project leaves it open: one open and no close are
// seen. myWrapped still holds the project, so myFake stays readable.
TEST_F(JITProjectDecoratorTest, DestructionDoesNotCloseTheWrappedProject) {
  {
    JITProjectDecorator decorator(myWrapped);
    decorator.open("prj");
    decorator.hasStore("s", 0);
  }
  EXPECT_EQ(myFake->openedWith.size(), 1u);
  EXPECT_EQ(myFake->closes, 0);
}

// Before open, makeSureIsOpen raises its own report and opens nothing. Afterwards, repeated calls
// and a later store operation add up to a single real open.
TEST_F(JITProjectDecoratorTest, MakeSureIsOpen) {
  {
    UtlExcept e = catchQuietUtlExcept([&] { myDecorator.makeSureIsOpen(); });
    EXPECT_EQ(testText(e.getMethod()), "JITProjectDecorator::makeSureIsOpen");
    EXPECT_EQ(testText(e.getReason()),
              "Cannot open the project since the open method has not been called so we don't know what to open!");
  }
  EXPECT_TRUE(myFake->openedWith.empty());

  myDecorator.open("prj");
  myDecorator.makeSureIsOpen();
  myDecorator.makeSureIsOpen();
  myDecorator.hasStore("s", 0);
  EXPECT_EQ(myFake->openedWith, std::vector<std::string>{"prj"});
  EXPECT_TRUE(myDecorator.isReallyOpen());
}

// A second open while really open neither closes the project nor reopens it at once; only the next
// store operation opens again, this time with "second".
TEST_F(JITProjectDecoratorTest, ASecondOpenTakesEffectAtTheNextStoreOperation) {
  myDecorator.open("first");
  myDecorator.hasStore("s", 0);
  myDecorator.open("second");
  EXPECT_FALSE(myDecorator.isReallyOpen());
  EXPECT_EQ(myFake->openedWith, std::vector<std::string>{"first"});
  EXPECT_EQ(myFake->closes, 0);
  myDecorator.hasStore("s", 0);
  EXPECT_EQ(myFake->openedWith, (std::vector<std::string>{"first", "second"}));
}

// A store operation without a prior open still opens the project, using the empty name. The
// decorator then counts as really open while isOpen stays false.
TEST_F(JITProjectDecoratorTest, StoreOperationsOpenEvenWithoutANameGiven) {
  myDecorator.hasStore("s", 0);
  EXPECT_EQ(myFake->openedWith, std::vector<std::string>{""});
  EXPECT_TRUE(myDecorator.isReallyOpen());
  EXPECT_FALSE(myDecorator.isOpen());
}

// The failed open propagates its report, forwards no call and leaves the decorator not really
// open. The next store operation retries: openedWith holds "prj" once, because the failed open
// logged nothing.
TEST_F(JITProjectDecoratorTest, AFailedOpenIsTriedAgain) {
  myDecorator.open("prj");
  myFake->failOpens = 1;
  {
    UtlExcept e = catchQuietUtlExcept([&] { myDecorator.hasStore("s", 0); });
    EXPECT_EQ(testText(e.getReason()), "Cannot open prj.");
  }
  EXPECT_FALSE(myDecorator.isReallyOpen());
  EXPECT_TRUE(myFake->calls.empty());
  EXPECT_TRUE(myDecorator.hasStore("s", 0));
  EXPECT_EQ(myFake->openedWith, std::vector<std::string>{"prj"});
  // Opened by the retry, so close closes it.
  myDecorator.close();
  EXPECT_EQ(myFake->closes, 1);
}

TEST_F(JITProjectDecoratorTest, GiftAndRiftAreNotSupported) {
  myDecorator.open("prj");
  // Keeps the option for this scope so that the reports from gift and rift reach catchUtlExcept as
  // exceptions.
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  // The reports come from Project's own methods, and neither call opens the wrapped project.
  EXPECT_EQ(testText(catchUtlExcept([&] { myDecorator.gift(0, "s", 0); }).getMethod()), "Project::gift");
  EXPECT_EQ(testText(catchUtlExcept([&] { myDecorator.rift(0, "s", 0, "t"); }).getMethod()), "Project::rift");
  EXPECT_TRUE(myFake->openedWith.empty());
}

// Constructing with a null handle fails with the handle's null-pointer report.
TEST(JITProjectDecorator, AnEmptyProjectIsFatal) {
  UtlExcept e = catchQuietUtlExcept([] { JITProjectDecorator decorator{hHandle<Project>()}; });
  EXPECT_EQ(testText(e.getReason()), "Trying to get a NULL pointer");
}

}  // namespace
