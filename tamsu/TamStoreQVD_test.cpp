/*
 * Tests the life of a TamStoreQVD. The cases cover which adapter serves a dataset in each
 * data-conversion mode, and that values are fetched once, at the first access that needs them.
 * They also check that only a modifiable store is written back and then empties the project's
 * listing cache, and that a created store is written by flush and by close. The tests read their
 * effects from requestCount of "select", "replace" and "list" and from the project's store
 * listing. Refusals on a closed or already open store, and a store destroyed without close, are
 * covered too.
 */
#include "tamsu/TamStoreQVD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "geometry/CMPGrid.h"
#include "model/Property.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "tamsu/testing/TamStoreTest.h"
#include "utility/MessageHandling.h"
#include "utility/testing/TestSupport.h"

namespace {

using Row = QvdDatasetBuilder::Row;

class TamStoreQVDTest : public TamStoreTest {
 protected:
  static std::string text(hLCString const& s) { return s.c_str(); }
  // Asks the project for its store list; the count of list requests shows whether the answer came
  // from the cache.
  bool listed(char const* name) {
    hHandle<std::list<hLCString> > stores = tam->getStoreList("", "");
    return std::find(stores->begin(), stores->end(), hLCString(name)) != stores->end();
  }
};

TEST_F(TamStoreQVDTest, TheAdapterIsChosenByTypeAndDomain) {
  defineAttributes();
  QvdDictionary const& d = dictionary();
  server.put("line12", QvdDatasetBuilder::velocity(d, "v1", "alice", "2D", {{10, 0, 0, 1500}}));
  server.put("line12", QvdDatasetBuilder::mute(d, "v1", "alice", "2D", {{10, 0, 100, 20}}));
  server.put("line12", QvdDatasetBuilder::horizons(d, "v1", "alice", "2D", {{"TOP", {{10, 0, 500, 0}}}}));
  server.put("line12", QvdDatasetBuilder::grid(d, "v1", "alice", {0, 0, 0, 1.5707963, 25, 25, 1, 10, 1, 20}));
  server.put("line12", QvdDatasetBuilder::seismic(d, "v1", "alice", "2D", 1000, 4, "ok", "here", {{10, 0, 0, 0}}));
  server.put("line12", QvdDatasetBuilder::waterDepth(d, "v1", "alice", {{1, 2, 30, 0}}));
  server.put("line12", QvdDatasetBuilder(d, "FD", "v2", "alice").table("FD", "2D").column("CDP", {1}).column("FD", {3}));
  reopen();
  struct Case {
    int conversion;
    char const* name;
    char const* storeClass;  // the adapter's class; "generic" is the plain adapter's for these
  } const cases[] = {
      {1, "vi,v1,alice,2d", "velocity"}, {1, "mu,v1,alice,2d", "mute"},     {1, "hz,v1,alice,2d", "horizon"},
      {1, "sgd,v1,alice", "grid"},       {1, "seis,v1,alice,2d", "seismic"}, {1, "fd,v1,alice,3d", "mapdata"},
      {1, "fd,v2,alice,2d", "generic"},  {1, "tst,v1,alice,2d", "generic"}, {2, "hz,v1,alice,2d", "horizon"},
      {2, "sgd,v1,alice", "grid"},       {2, "seis,v1,alice,2d", "seismic"}, {2, "fd,v1,alice,3d", "generic"}, {2, "mu,v1,alice,2d", "generic"},
  };
  // Each case sets the process-wide mode before opening, so getClass names the adapter chosen in
  // that mode: in mode 2 mute and the mapdata table fall back to the plain adapter, while horizon,
  // grid and seismic keep theirs.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    TamStoreQVD::setDataConversion(Capi::eDataConversion(c.conversion));
    EXPECT_EQ(text(opened(c.name)->getClass()), c.storeClass);
  }
  // Mode 2 serves velocity tables as plain tables too: the plain adapter
  // looks for a table of the dataset's own type and finds none.
  EXPECT_EQ(TamStoreQVD::setDataConversion(Capi::eDataConversion(2)), 2);
  // The failure is raised in the plain adapter's init.
  EXPECT_EQ(quietlyRaisedBy([&] { opened("vi,v1,alice,2d"); }).method, "TamPlainAdaptor::doInit");
  EXPECT_EQ(TamStoreQVD::getDataConversion(), 2);
}

TEST_F(TamStoreQVDTest, ValuesAreReadOnceAtTheFirstAccess) {
  std::unique_ptr<TamStoreQVD> s = opened("tst,v1,alice,2d");
  long const afterOpen = requestCount("select");
  // The attribute count comes from the structure read at open and issues no select.
  EXPECT_EQ(s->getNAttributes(), 2u);
  EXPECT_EQ(requestCount("select"), afterOpen);
  // The instance count needs the values, so exactly one select loads all attributes.
  EXPECT_EQ(s->getNInstances(), 4u);
  long const loaded = requestCount("select");
  EXPECT_EQ(loaded, afterOpen + 1);
  Attribute elevation = s->getAttribute("ELEVATION");
  // The read fills the description from memory with no further request.
  EXPECT_EQ(elevation.getNInstances(), 0u);  // a description only
  s->read(elevation, 2, 3);
  EXPECT_EQ(values(elevation), (std::vector<double>{2.5, 3.5}));
  EXPECT_EQ(requestCount("select"), loaded);
}

TEST_F(TamStoreQVDTest, OnlyAModifiableStoreIsWrittenAndEmptiesTheCache) {
  // open, close: nothing written, the listing is still the cached one.
  opened("tst,v1,alice,2d")->close();
  // Closing a read-only store leaves the cached listing: listed answers without a new list
  // request.
  long const lists = requestCount("list");
  EXPECT_TRUE(listed("tst,v1,alice,2d"));
  EXPECT_EQ(requestCount("list"), lists);
  // A change made after open is dropped at close.
  std::unique_ptr<TamStoreQVD> s = opened("tst,v1,alice,2d");
  // The read-only store takes the write in memory, but close does not write it back.
  s->write(holding("ELEVATION", hFLOAT32, {9}), 1, 1);
  s->close();
  EXPECT_EQ(requestCount("replace"), 0);
  // update, close without access: nothing written, but the cache is emptied.
  updated("tst,v1,alice,2d")->close();
  EXPECT_EQ(requestCount("replace"), 0);
  EXPECT_TRUE(listed("tst,v1,alice,2d"));
  EXPECT_GT(requestCount("list"), lists);
  // update, write, close: the dataset is replaced.
  s = updated("tst,v1,alice,2d");
  // Only after a write does close of an updated store replace the dataset, once.
  s->write(holding("ELEVATION", hFLOAT32, {9}), 2, 2);
  s->close();
  EXPECT_FALSE(s->isOpen());
  EXPECT_EQ(requestCount("replace"), 1);
  // The closed store can be opened again; the version 7 given is not used, and getVersion answers
  // 1.
  s->open("tst,v1,alice,2d", 7, "", "", nullptr);
  Attribute elevation = s->getAttribute("ELEVATION");
  s->read(elevation, 1, 4);
  EXPECT_EQ(values(elevation), (std::vector<double>{1.5, 9, 3.5, 4.5}));
  EXPECT_EQ(s->getVersion(), 1);
  EXPECT_EQ(text(s->getName()), "tst,v1,alice,2d");
}

TEST_F(TamStoreQVDTest, ACreatedStoreStartsWithItsKeysAndIsWrittenByFlushAndClose) {
  KeyList const keys = shotPointKey();
  std::unique_ptr<TamStoreQVD> s = store();
  s->create("tst,v7,alice,2d", "", "", keys, nullptr);
  EXPECT_EQ(s->getNInstances(), 0u);
  EXPECT_EQ(names(s->getAttributeList()), (std::vector<std::string>{"SHOT.POINT"}));
  EXPECT_EQ(s->getKeyList().getNKeys(), 1u);
  // ELEVATION is added before the instances, so both attributes grow by two in addInstances.
  s->addAttribute(Attribute("ELEVATION", "", hFLOAT32, 1, 0.0, 0.0));
  s->addInstances(2);
  s->write(holding("SHOT.POINT", hINT32, {11, 12}), 1, 2);
  s->write(holding("ELEVATION", hFLOAT32, {0.5, 0.75}), 1, 2);
  // Nothing reaches the server before flush, so the listing lacks the new store.
  EXPECT_FALSE(listed("tst,v7,alice,2d"));
  // flush writes the dataset and leaves the store open, so the next write still works.
  s->flush();
  EXPECT_TRUE(server.has("line12", "TST", "v7", "alice"));
  s->write(holding("ELEVATION", hFLOAT32, {1.25}), 2, 2);
  // close writes again, the second replace, and empties the cache so the listing shows the store.
  s->close();
  EXPECT_EQ(requestCount("replace"), 2);
  // The cache was emptied: the listing shows the new store.
  EXPECT_TRUE(listed("tst,v7,alice,2d"));
  s->open("tst,v7,alice,2d", 0, "", "", nullptr);
  Attribute elevation = s->getAttribute("ELEVATION");
  s->read(elevation, 1, 2);
  // The reopened store shows 0.5 from before flush and 1.25 written after it.
  EXPECT_EQ(values(elevation), (std::vector<double>{0.5, 1.25}));
}

// A dataset is not made under an ident that the project's listing could not
// hold: the write-back of such a store is refused and nothing is written.
TEST_F(TamStoreQVDTest, AnIdentTooLongToBeListedIsRefusedWhenTheDatasetIsMade) {
  KeyList const keys = shotPointKey();
  std::unique_ptr<TamStoreQVD> s = store();
  s->create("tst,v7,alice_has_a_long_ident,2d", "", "", keys, nullptr);
  s->addInstances(1);
  s->write(holding("SHOT.POINT", hINT32, {11}), 1, 1);
  {
    MessageHandling quiet(MessageHandling::optionException, nullptr);
    // The 22-character ident passes create and the writes in memory, and is refused only when
    // flush opens the dataset for writing.
    EXPECT_EQ(failure([&] { s->flush(); }),
              "TamAdapterBase::myOpenForWrite: Requested Store 'TST,v7,alice_has_a_long_ident,2D' could not be "
              "created.ERROR : Version - Ident are limited to 15 characters");
  }
  EXPECT_EQ(requestCount("replace"), 0);
  EXPECT_FALSE(server.has("line12", "TST", "v7", "alice_has_a_long_ident"));
}

TEST_F(TamStoreQVDTest, AChangedGridIsWrittenUnderItsNameWithoutTheTrailingComma) {
  server.put("line12", QvdDatasetBuilder::grid(dictionary(), "v1", "alice", {0, 0, 0, 1.5707963, 25, 25, 1, 10, 1, 20}));
  reopen();
  std::unique_ptr<TamStoreQVD> s = updated("sgd,v1,alice");
  // A grid name has no domain, yet getName keeps three commas and so ends in a comma.
  EXPECT_EQ(text(s->getName()), "sgd,v1,alice,");
  // addToStore changes the updated store, so its close writes the grid back.
  CMPGrid(100, 200, 0, 1.5707963, 12.5, 25, 1, 10, 1, 20).addToStore(*s);
  s->close();
  EXPECT_EQ(requestCount("replace"), 1);
  // Reopening under the name without the trailing comma finds the dataset that close wrote.
  s = opened("sgd,v1,alice");
  double x = 0, y = 0, ax = 0, ay = 0;
  float dx = 0, dy = 0;
  int fi = 0, li = 0, fc = 0, lc = 0;
  // fromProperties reads the grid from the reopened store; x and dx come back as the 100 and 12.5
  // given above.
  CMPGrid::fromProperties(*s, "sgd,v1,alice").getSGDGridValues(x, y, ax, ay, dx, dy, fi, li, fc, lc);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(dx, 12.5f);
}

TEST_F(TamStoreQVDTest, DescriptionsAndRefusals) {
  std::unique_ptr<TamStoreQVD> s = opened("tst,v1,alice,2d");
  s->addAttribute(Attribute("VEL.A", "VEL", hFLOAT32, 1, 0.0, 0.0));
  s->addAttribute(Attribute("VEL.B", "OTHER", hFLOAT32, 1, 0.0, 0.0));
  // The table's own attributes have a blank class.
  EXPECT_EQ(names(s->getAttributeList(" vel ", AttributeMatch::CLASS_OR_BLANK)),
            (std::vector<std::string>{"SHOT.POINT", "ELEVATION", "VEL.A"}));
  EXPECT_EQ(names(s->getAttributeList("vel", AttributeMatch::EXACT_CLASS)), (std::vector<std::string>{"VEL.A"}));
  // A lower-case name finds ELEVATION.
  EXPECT_TRUE(s->hasAttribute("elevation"));
  EXPECT_EQ(texts(s->getAttributeSetList()), (std::vector<std::string>{"tst,v1,alice,2d"}));
  // No two stores compare equal, not even a store with itself.
  EXPECT_FALSE(*s == *s);
  EXPECT_TRUE(*s != *s);

  // Never opened; used for the refusals of a closed store.
  std::unique_ptr<TamStoreQVD> closed = store();
  struct Case {
    std::function<void()> run;
    char const* expected;
  } const cases[] = {
      {[&] { s->setAttributeClass("ELEVATION", "X"); }, "TamStoreQVD::setAttributeClass: Should not do this on a TamStoreQVD."},
      {[&] { s->getAttribute("NONE"); }, "TamStoreQVD::getAttribute: Store tst,v1,alice,2d does not have Attribute NONE."},
      {[&] { s->addAttribute(Attribute("ELEVATION", "", hINT32, 1, 0.0, 0.0)); },
       "TamStoreQVD::addAttribute: Attribute ELEVATION is already added to the Store tst,v1,alice,2d."},
      {[&] { s->createAttributeSet("x", KeyList()); }, "TamStoreQVD::createAttributeSet: Need code."},
      {[&] { s->open("tst,v1,alice,2d", 0, "", "", nullptr); }, "TamStoreQVD::open: The store has already been opened!"},
      {[&] { s->update("tst,v1,alice,2d", 0, "", "", nullptr); },
       "TamStoreQVD::update: The store has already been opened!"},
      {[&] { s->create("tst,v1,alice,2d", "", "", KeyList(), nullptr); },
       "TamStoreQVD::create: The store has already been opened!"},
      {[&] { closed->getName(); }, "TamStoreQVD::getName: The store has not been opened yet!"},
      {[&] { closed->getNInstances(); }, "TamStoreQVD::getNInstances: The store has not been opened yet!"},
      {[&] { closed->getAttributeList("", AttributeMatch::EXACT_CLASS); },
       "TamStoreQVD::getAttributeList(match): The store has not been opened yet!"},
      {[&] { closed->open("tst,v9,alice,2d", 0, "", "", nullptr); },
       "TamAdapterBase::open: Store not found TST,v9,alice,2D"},
  };
  {
    MessageHandling quiet(MessageHandling::optionException, nullptr);
    // With quiet in scope, each fatal report is caught by failure, which answers its text.
    for (Case const& c : cases) EXPECT_EQ(failure(c.run), c.expected);
  }
  // The refused second open left the store as it was; the refused open left the other closed.
  EXPECT_EQ(s->getNAttributes(), 4u);
  EXPECT_TRUE(s->isOpen());
  EXPECT_FALSE(closed->isOpen());
}

TEST_F(TamStoreQVDTest, AStoreDestroyedWithoutCloseWritesNothing) {
  {
    std::unique_ptr<TamStoreQVD> s = updated("tst,v1,alice,2d");
    // The write changes only memory; leaving the scope destroys the store without close.
    s->write(holding("ELEVATION", hFLOAT32, {9}), 1, 1);
  }
  EXPECT_EQ(requestCount("replace"), 0);
  std::unique_ptr<TamStoreQVD> s = opened("tst,v1,alice,2d");
  Attribute elevation = s->getAttribute("ELEVATION");
  s->read(elevation, 1, 1);
  // A fresh open reads the unchanged 1.5.
  EXPECT_EQ(values(elevation), (std::vector<double>{1.5}));
}

}  // namespace
