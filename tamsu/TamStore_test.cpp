/*
 * Tests of the TamStore facade over the fixture's project tam. A new facade answers isOpen, close,
 * flush, comparison and getProject, but refuses every data operation until a store is opened.
 * Opening, updating and creating refuse a store the project does not hold, and refuse any second
 * open while a store is held. Properties are passed through to the dataset store, which writes
 * them when it closes. Creating empties the project's cache, and a facade destroyed without close
 * keeps only what it flushed.
 */
#include "tamsu/TamStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "model/AttributeSetBuffer.h"
#include "model/Property.h"
#include "naming/FullStoreName.h"
#include "tamsu/testing/TamStoreTest.h"
#include "utility/MessageHandling.h"
#include "utility/testing/TestSupport.h"

namespace {

class TamStoreFacadeTest : public TamStoreTest {
 protected:
  // Each call makes a new, unopened facade on the shared project, so a test can hold several and
  // can destroy one without closing it.
  std::unique_ptr<TamStore> facade() { return std::make_unique<TamStore>(tam); }
};

TEST_F(TamStoreFacadeTest, ANewFacadeRefusesTheDataOperations) {
  std::unique_ptr<TamStore> s = facade();
  // close and flush run here before any exception handler is set up, so they are expected to
  // return quietly on an unopened facade.
  EXPECT_FALSE(s->isOpen());
  s->close();
  s->flush();
  AttributeSetBuffer buffer;
  EXPECT_FALSE(s->prepareBuffer(buffer));
  // A facade compared with itself is neither equal nor unequal while it is unopened.
  EXPECT_FALSE(*s == *s);
  EXPECT_FALSE(*s != *s);
  // The project given at construction is answered back as the same object.
  EXPECT_EQ(s->getProject().get(), tam.get());

  Attribute a("ELEVATION", "", hFLOAT32, 1, 0.0, 0.0);
  KeyList keys;
  std::vector<unsigned int> list{1};
  std::vector<unsigned int> sizes;
  std::list<Attribute> attributes;
  std::list<hLCString> names;
  // Each case pairs a call with the origin its refusal must name; overloads share one origin
  // unless a suffix such as "(list)" or "(byKeys)" tells them apart.
  struct Case {
    std::function<void()> run;
    char const* origin;
  } const cases[] = {
      {[&] { s->getNInstances(); }, "TamStore::getNInstances"},
      {[&] { s->getClass(); }, "TamStore::getClass"},
      {[&] { s->getSubClass(); }, "TamStore::getSubClass"},
      {[&] { s->getName(); }, "TamStore::getName"},
      {[&] { s->getVersion(); }, "TamStore::getVersion"},
      {[&] { s->getKeyList(); }, "TamStore::getKeyList"},
      {[&] { s->getKeyList(keys); }, "TamStore::getKeyList"},
      {[&] { s->addInstances(1); }, "TamStore::addInstances"},
      {[&] { s->write(a, 1, 1); }, "TamStore::write"},
      {[&] { s->write(a, list); }, "TamStore::write(list)"},
      {[&] { s->write(a, a, 1, 1); }, "TamStore::write(byGroups)"},
      {[&] { s->write(a, keys); }, "TamStore::write(byKeys)"},
      {[&] { s->addAttribute(a); }, "TamStore::addAttribute"},
      {[&] { s->getUnique(a, hUtlSort::SortOrder::NONE); }, "TamStore::getUnique"},
      {[&] { s->getAttributeList(); }, "TamStore::getAttributeList"},
      {[&] { s->getAttributeList(attributes); }, "TamStore::getAttributeList"},
      {[&] { s->getAttributeList("x", AttributeMatch::EXACT_CLASS); }, "TamStore::getAttributeList(match)"},
      {[&] { s->read(a, 1, 1); }, "TamStore::read(range)"},
      {[&] { s->read(a, list); }, "TamStore::read(list)"},
      {[&] { s->read(a, a, 1, 1); }, "TamStore::read(byGroups)"},
      {[&] { s->read(a, keys); }, "TamStore::read(byKeys)"},
      {[&] { s->getAttribute("X"); }, "TamStore::getAttribute"},
      {[&] { s->hasAttribute("X"); }, "TamStore::hasAttribute"},
      {[&] { s->setAttributeClass("X", "Y"); }, "TamStore::setAttributeClass"},
      {[&] { s->getNAttributes(); }, "TamStore::getNAttributes"},
      {[&] { s->getGroupsAndSizes(a, sizes, hUtlSort::SortOrder::NONE); }, "TamStore::getGroupsAndSizes"},
      {[&] { s->readBufferRange(buffer, 1, 1); }, "TamStore::readBufferRange"},
      {[&] { s->createAttributeSet("x", keys); }, "TamStore::createAttributeSet"},
      {[&] { s->openAttributeSet("x"); }, "TamStore::openAttributeSet"},
      {[&] { s->updateAttributeSet("x"); }, "TamStore::updateAttributeSet"},
      {[&] { s->getAttributeSetList(); }, "TamStore::getAttributeSetList"},
      {[&] { s->getAttributeSetList(names); }, "TamStore::getAttributeSetList"},
      {[&] { s->getAttributeSetName(); }, "TamStore::getAttributeSetName"},
      {[&] { s->getPrimaryAttributeSetName(); }, "TamStore::getPrimaryAttributeSetName"},
  };
  // With the exception option and no handler, each refusal is raised rather than printed, so
  // raisedBy can report its method and reason.
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  for (Case const& c : cases) {
    Raised const r = raisedBy(c.run);
    EXPECT_EQ(r.method, c.origin);
    // Streaming c.origin into the failure names the case that broke.
    EXPECT_EQ(r.reason, "The store has not been opened yet!") << c.origin;
  }
}

TEST_F(TamStoreFacadeTest, OpenUpdateCreateAndClose) {
  std::unique_ptr<TamStore> s = facade();
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  // Not held by the project: refused before anything is made; update goes on to the dataset store.
  EXPECT_EQ(failure([&] { s->open("tst,v9,alice,2d", 4, "", "", nullptr); }),
            "TamStore::open: The project line12 does not contain the store tst,v9,alice,2d.4!");
  EXPECT_EQ(failure([&] { s->open(FullStoreName(hString("tst,v9,alice,2d"), 7), "", "", nullptr); }),
            "TamStore::open: The project line12 does not contain the store tst,v9,alice,2d.0!");
  // update gets past the project check, so this refusal comes from TamAdapterBase::open, which
  // prints the name with its class and domain in upper case.
  EXPECT_EQ(failure([&] { s->update("tst,v9,alice,2d", 0, "", "", nullptr); }),
            "TamAdapterBase::open: Store not found TST,v9,alice,2D");
  // None of the three refusals left the facade open.
  EXPECT_FALSE(s->isOpen());

  s->open(FullStoreName(hString("tst,v1,alice,2d"), 3), "", "", nullptr);
  EXPECT_TRUE(s->isOpen());
  EXPECT_EQ(s->getVersion(), 1);
  EXPECT_EQ(std::string(s->getName().c_str()), "tst,v1,alice,2d");
  // The refusal depends only on a store already being held, whatever name the call gives.
  for (auto again : std::vector<std::function<void()>>{
           [&] { s->open("tst,v1,alice,2d", 0, "", "", nullptr); },
           [&] { s->update("tst,v1,alice,2d", 0, "", "", nullptr); },
           [&] { s->create("tst,v2,alice,2d", "", "", KeyList(), nullptr); }}) {
    Raised const r = raisedBy(again);
    EXPECT_EQ(r.reason, "The store has already been opened!");
  }
  // A refused create reports TamStore::create as its origin.
  EXPECT_EQ(raisedBy([&] { s->create("tst,v2,alice,2d", "", "", KeyList(), nullptr); }).method, "TamStore::create");
  EXPECT_EQ(s->getNInstances(), 4u);
  // close makes the facade reusable, so the same store can be opened again.
  s->close();
  EXPECT_FALSE(s->isOpen());
  s->open("tst,v1,alice,2d", 0, "", "", nullptr);
  EXPECT_TRUE(s->isOpen());
}

TEST_F(TamStoreFacadeTest, PropertiesAreSharedWhileOpen) {
  // The seismic dataset holds the SITE property that the facade reads below; reopen lets the
  // project see the new dataset.
  server.put("line12", QvdDatasetBuilder::seismic(dictionary(), "v1", "alice", "2D", 1000, 4, "ok", "here",
                                                  {{10, 0, 0, 0}}));
  reopen();
  std::unique_ptr<TamStore> s = facade();
  s->update("seis,v1,alice,2d", 0, "", "", nullptr);
  // The dataset store's properties are seen through the facade ...
  EXPECT_EQ(testText(s->findProperty(hUCString("SITE"))->getString(1)), "here");
  // ... and a change through the facade reaches the dataset store, which writes it at close.
  s->removeProperty(hUCString("SITE"));
  // The old SITE entry is removed before the new one is added, so only the new value remains.
  s->addProperty(Property(hUCString("SITE"), hString("there")));
  s->close();
  EXPECT_FALSE(s->isSet() && s->hasProperty("SITE"));
  // Exactly one replace request reaches the server, and it is made at close.
  EXPECT_EQ(requestCount("replace"), 1);
}

TEST_F(TamStoreFacadeTest, CreateEmptiesTheCacheAndDestroyingWritesNothing) {
  KeyList const keys = shotPointKey();
  {
    std::unique_ptr<TamStore> s = facade();
    s->create("tst,v5,alice,2d", "", "", keys, nullptr);
    // The new store gets one instance, and SHOT.POINT 8 is written to it.
    s->addInstances(1);
    s->write(holding("SHOT.POINT", hINT32, {8}), 1, 1);
    // The project's cache was emptied: its next listing reads the database again.
    long const lists = requestCount("list");
    tam->getStoreList("", "");
    EXPECT_GT(requestCount("list"), lists);
    // flush writes the created store to the server before any close.
    s->flush();
    EXPECT_TRUE(server.has("line12", "TST", "v5", "alice"));
    // This second value is never flushed, because the facade is destroyed without close when the
    // block ends.
    s->write(holding("SHOT.POINT", hINT32, {9}), 1, 1);
  }
  // Destroyed without close: the flushed value stays.
  std::unique_ptr<TamStore> s = facade();
  s->open("tst,v5,alice,2d", 0, "", "", nullptr);
  Attribute sp = s->getAttribute("SHOT.POINT");
  s->read(sp, 1, 1);
  // Only the flushed 8 is read back; the unflushed 9 was lost.
  EXPECT_EQ(values(sp), (std::vector<double>{8}));
}

}  // namespace
