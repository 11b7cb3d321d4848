// A Tamsu project reached like any other: through the project and store
// factories, store descriptions, the Tamsu factory and the in-process maker,
// and through a deferred-open project.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/ProjectFactory.h"
#include "framework/StoreFactory.h"
#include "naming/FullStoreName.h"
#include "naming/JITProjectDecorator.h"
#include "naming/StoreDescription.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "tamsu/CapiMaker.h"
#include "tamsu/CapiTamFactory.h"
#include "tamsu/TamProject.h"
#include "tamsu/TamStore.h"
#include "tamsu/hQvdActivate.h"
#include "tamsu/hQvdProject.h"
#include "tamsu/testing/TamStoreTest.h"
#include "utility/MessageHandling.h"
#include "utility/testing/TestSupport.h"

namespace {

class TamsuStoresTest : public TamStoreTest {
 protected:
  void SetUp() override {
    TamStoreTest::SetUp();
    defineAttributes();
    server.addProject("other");
    QvdDictionary const& d = dictionary();
    // Each put adds one dataset kind at v1; the "FD" v2 dataset is a 2-D table of CDP and FD
    // columns, not the crossline/inline layout.
    server.put("line12", QvdDatasetBuilder::velocity(d, "v1", "alice", "2D", {{10, 0, 0, 1500}, {20, 0, 5, 1600}}));
    server.put("line12", QvdDatasetBuilder::mute(d, "v1", "alice", "3D", {{1, 2, 100, 20}, {1, 3, 200, 30}}));
    server.put("line12", QvdDatasetBuilder::horizons(d, "v1", "alice", "2D", {{"TOP", {{10, 0, 500, 0}}}}));
    server.put("line12", QvdDatasetBuilder::grid(d, "v1", "alice", {0, 0, 0, 1.5707963, 25, 25, 1, 10, 1, 20}));
    server.put("line12", QvdDatasetBuilder::seismic(d, "v1", "alice", "2D", 1000, 4, "ok", "here", {{10, 0, 0, 0}}));
    server.put("line12", QvdDatasetBuilder::waterDepth(d, "v1", "alice", {{1, 2, 30, 0}, {1, 3, 31, 0}}));
    server.put("line12", QvdDatasetBuilder(d, "FD", "v2", "alice").table("FD", "2D").column("CDP", {7, 8}).column("FD", {5, 6}));
    reopen();
  }
  void TearDown() override {
    // The factory caches opened projects; emptying it keeps one test's projects out of the next.
    ProjectFactory::emptyCache();
    TamStoreTest::TearDown();
  }

  // The project "line12" of the server "main" through the project factory.
  static hHandle<Project> factoryProject() { return ProjectFactory::openProject(ProjectType::TAM, "main", "host1", "line12"); }
  static FullStoreName fullName(char const* store) {
    return FullStoreName(ProjectType::TAM, "main", "host1", "line12", store, 0, "");
  }
  // Another project made the active one, so the next access activates "line12" afresh.
  static void activateAnother() {
    hQvdProject other("other", "");
    // Activating another project closes line12's session, so the next line12 access runs a fresh
    // client start and reads from the server.
    hQvdActivate::project(other);
  }
  // Every value of every attribute, then every property, as text.
  static std::vector<std::string> contents(AttributeSet const& set) {
    std::vector<std::string> out;
    unsigned int const n = set.getNInstances();
    // Taken by value, so reading into the copy leaves the set's own attributes untouched.
    for (Attribute a : set.getAttributeList()) {
      std::string line = a.getName().c_str();
      // Reads rows 1 to n into the copy; an empty set skips the read.
      if (n > 0) set.read(a, 1, n);
      for (unsigned int i = 1; i <= a.getNInstances(); ++i) {
        // A string attribute gives one text per instance; other types may hold several values per
        // instance, and each one is printed.
        if (a.getDataType() == hSTRING) {
          line += " '" + testText(a.getString(i)) + "'";
          continue;
        }
        for (int j = 1; j <= a.getLength(i); ++j) line += " " + testText(hString() << a.getValue(i, j));
      }
      out.push_back(line);
    }
    for (PropertyI::const_iterator p = set.beginProperty(); p != set.endProperty(); ++p)
      out.push_back(std::string(p->getName().c_str()) + "=" + testText(p->getString(1)));
    return out;
  }
};

// Each kind of dataset, each way in: updated, its first attribute written
// back as read, closed (the whole dataset written), and read again after
// another project was active.
TEST_F(TamsuStoresTest, EveryKindThroughEveryDoor) {
  using Make = std::function<hHandle<AttributeSet>()>;
  // Four ways of making a store; each case uses one of them, and byDeferred also empties the
  // factory's cache before opening.
  Make const byFactories = [] { hHandle<AttributeSet> s; s.assign(StoreFactory::create(factoryProject())); return s; };
  Make const byTamsu = [] {
    hHandle<AttributeSet> s;
    s.assign(CapiTamFactory::createStore(factoryProject()));
    return s;
  };
  Make const byMaker = [] { return CapiMaker::attributeSet(factoryProject(), "ignored", "ignored"); };
  // A project never opened yet: the factory's cache is emptied first.
  Make const byDeferred = [] {
    ProjectFactory::emptyCache();
    hHandle<AttributeSet> s;
    s.assign(CapiTamFactory::createStore(ProjectFactory::openProjectDeferred(ProjectType::TAM, "main", "host1", "line12")));
    return s;
  };
  struct Case {
    char const* name;
    Make make;
  } const cases[] = {
      {"vi,v1,alice,2d", byFactories}, {"mu,v1,alice,3d", byTamsu}, {"hz,v1,alice,2d", byMaker},
      {"sgd,v1,alice", byFactories},   {"seis,v1,alice,2d", byTamsu}, {"fd,v1,alice,3d", byDeferred},
      {"fd,v2,alice,2d", byFactories},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    hHandle<AttributeSet> s = c.make();
    ASSERT_NE(dynamic_cast<TamStore*>(s.get()), nullptr);
    EXPECT_FALSE(s->isOpen());
    s->update(c.name, 0, "", "", nullptr);
    // Contents are captured right after opening for update, so the comparison after reopening
    // shows the write-back changed nothing.
    std::vector<std::string> const before = contents(*s);
    std::list<Attribute> attributes = s->getAttributeList();
    // Empty stores skip the read-and-write round trip.
    if (!attributes.empty() && s->getNInstances() > 0) {
      Attribute first = attributes.front();
      s->read(first, 1, s->getNInstances());
      s->write(first, 1, first.getNInstances());
    }
    s->close();
    activateAnother();
    hHandle<AttributeSet> again = c.make();
    again->open(c.name, 0, "", "", nullptr);
    EXPECT_EQ(contents(*again), before);
  }
  // Seven cases, and each close sends one replace.
  EXPECT_EQ(requestCount("replace"), 7);
  // The deferred project was opened before its store was made.
  ProjectFactory::emptyCache();
  hHandle<Project> deferred = ProjectFactory::openProjectDeferred(ProjectType::TAM, "main", "host1", "line12");
  hHandle<Store> store = CapiTamFactory::createStore(deferred);
  // Making the store opens the project the deferred decorator wraps, and the store belongs to that
  // wrapped project, not to the decorator.
  EXPECT_TRUE(dynamic_cast<JITProjectDecorator&>(*deferred).getDecoratedProject()->isOpen());
  EXPECT_EQ(store->getProject(), dynamic_cast<JITProjectDecorator&>(*deferred).getDecoratedProject());
}

TEST_F(TamsuStoresTest, CreatedFilledAndReadBackThroughDescriptions) {
  KeyList keys;
  keys.addKey(Attribute("CDP", "", hINT32, 1, 0.0, 0.0));
  StoreDescription const description(fullName("fd,v4,alice,2d"));
  // Made, not created: the class, keys and options of the description form are not used.
  hHandle<Store> s = StoreFactory::createStore(description, "anything", keys, nullptr);
  EXPECT_FALSE(s->isOpen());
  // Creation needs only the full store name and the keys.
  s->create(description.getFullStoreName(), "", "", keys, nullptr);
  s->addAttribute(Attribute("WATER.DEPTH", "", hFLOAT32, 1, 0.0, 0.0));
  s->addInstances(2);
  // Writes rows 1 to 2; holding builds an attribute carrying these values.
  s->write(holding("CDP", hINT32, {3, 4}), 1, 2);
  s->write(holding("WATER.DEPTH", hFLOAT32, {0.25, 0.5}), 1, 2);
  s->close();
  activateAnother();
  EXPECT_TRUE(StoreFactory::hasStore(description));
  hHandle<Store> read = StoreFactory::openStore(description, "", nullptr);
  EXPECT_EQ(contents(*read), (std::vector<std::string>{"CDP 3 4", "WATER.DEPTH 0.25 0.5"}));
  hHandle<Store> updated = StoreFactory::updateStore(description, "", nullptr);
  // Writes 9 into row 2 only; row 1 keeps 0.25, as the last check shows.
  updated->write(holding("WATER.DEPTH", hFLOAT32, {9}), 2, 2);
  updated->close();
  read = CapiTamFactory::createStore(description, "ignored", keys, nullptr);
  read->open(description.getFullStoreName(), "", "", nullptr);
  EXPECT_EQ(contents(*read), (std::vector<std::string>{"CDP 3 4", "WATER.DEPTH 0.25 9"}));
}

TEST_F(TamsuStoresTest, TwoAttributeSetsAreIndependentAndOtherProjectsAreRefused) {
  hHandle<AttributeSet> a = CapiMaker::attributeSet(factoryProject(), "one", "x");
  hHandle<AttributeSet> b = CapiMaker::attributeSet(factoryProject(), "two", "y");
  EXPECT_NE(a.get(), b.get());
  // Each attribute set is held only by its own handle.
  EXPECT_EQ(a.getMasterReferenceCount(), 1);
  a->open("tst,v1,alice,2d", 0, "", "", nullptr);
  // Opening a does not open b; each set keeps its own name and open state.
  EXPECT_FALSE(b->isOpen());
  b->update("tst,v2,alice,2d", 0, "", "", nullptr);
  EXPECT_EQ(std::string(a->getName().c_str()), "tst,v1,alice,2d");
  EXPECT_EQ(std::string(b->getName().c_str()), "tst,v2,alice,2d");

  // A project that is not a Tamsu project, also behind a deferred open.
  hHandle<Project> other = ProjectFactory::openProject(ProjectType::UNITTEST, "", "", "survey");
  hHandle<Project> deferredOther = ProjectFactory::openProjectDeferred(ProjectType::UNITTEST, "", "", "survey2");
  // With optionException, reports raise exceptions whose text failure() returns.
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  for (hHandle<Project> const& p : {other, deferredOther}) {
    // Whether deferred or not, a project that is not a Tamsu project fails the handle's
    // dynamic_cast.
    EXPECT_EQ(failure([&] { CapiTamFactory::createStore(p); }), "hHandle::assign: Could not convert class with dynamic_cast.");
    EXPECT_EQ(failure([&] { CapiMaker::attributeSet(p, "", ""); }),
              "hHandle::assign: Could not convert class with dynamic_cast.");
  }
  // An empty handle fails on get, before any cast is tried.
  EXPECT_EQ(failure([&] { CapiTamFactory::createStore(hHandle<Project>()); }), "hHandle::get(): Trying to get a NULL pointer");
  EXPECT_EQ(failure([&] { CapiTamFactory::createProject(other->getProjectCatalog()); }),
            "hHandle::assign: Could not convert class with dynamic_cast.");
  // The project factory makes Tamsu projects, unopened, through the Tamsu factory and the maker.
  hHandle<Project> made = CapiMaker::project(tam->getProjectCatalog());
  ASSERT_NE(dynamic_cast<TamProject*>(made.get()), nullptr);
  // A project made through the maker starts unopened.
  EXPECT_FALSE(made->isOpen());
  EXPECT_NE(dynamic_cast<TamProject*>(factoryProject().get()), nullptr);
}

}  // namespace
