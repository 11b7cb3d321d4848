/*
 * Wraps a RecordingStore, which logs each call it receives as a text entry, in StoreDecorator and
 * checks four things: every operation lands on the decorated store exactly once with the caller's
 * arguments, answers and failures come back unchanged, only flush and the property-list operations
 * are forwarded while isSet and packing stay the decorator's own, and master references are taken,
 * released and replaced as the header states. take() returns the entries logged since the previous
 * take, so cases call it first to drop what construction or setup logged. Each fixture case starts
 * from a fresh recording store held by one master handle.
 */
#include "framework/StoreDecorator.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "framework/ProjectCatalog.h"
#include "framework/StoreOpenOptions.h"
#include "framework/UTProject.h"
#include "framework/testing/RecordingStore.h"
#include "model/AttributeSetBuffer.h"
#include "model/Packer.h"
#include "model/Property.h"
#include "naming/FullStoreName.h"
#include "naming/StoreCreationOptions.h"
#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "utility/testing/TestSupport.h"

namespace {

// The form take() returns its entries in, so a whole record is compared with one expected vector.
typedef std::vector<std::string> Calls;

// A recording store that tells when it is destroyed.
class WatchedStore : public RecordingStore {
 public:
  // Clearing the flag here lets one bool watch several stores in turn. The referenced bool must
  // outlive the store.
  explicit WatchedStore(bool& destroyed) : myDestroyed(destroyed) { myDestroyed = false; }
  // Set only when the last master handle lets the store go, which is what the reference-count
  // cases check.
  ~WatchedStore() override { myDestroyed = true; }

 private:
  bool& myDestroyed;
};

// Fixture giving each case a raw view of the recording store and the single master handle that
// owns it.
class StoreDecoratorTest : public QuietTest {
  // First made and last gone: the naming tables are fresh for the case.
  NamingTablesScope myNamingTables;

 protected:
  // recording is declared before store, so it is set first and then handed to the handle. The raw
  // pointer stays valid while any master handle of the store lives.
  StoreDecoratorTest() : recording(new RecordingStore), store(recording) {}

  RecordingStore* recording;
  hHandle<Store> store;
};

// Construction logs a single entry because the store base is built on the decorated store's
// project.
TEST_F(StoreDecoratorTest, ConstructionAsksOnlyForTheProjectAndTakesAMasterReference) {
  StoreDecorator decorator(store);
  EXPECT_EQ(recording->take(), Calls{"getProject"});
  // Two masters: the fixture's handle plus the decorator's own copy.
  EXPECT_EQ(store.getMasterReferenceCount(), 2);
  EXPECT_TRUE(decorator.getDecoratedStore() == store);
}

// Every forwarded operation makes exactly one call, on the decorated store's
// overload of the same kind, with the caller's arguments.
TEST_F(StoreDecoratorTest, EachOperationReachesTheSameOverloadOfTheDecoratedStore) {
  // Full store names read their rule from the release's system properties.
  TestSystemFiles release;
  // The table must exist before fullName below is built from the release's rule.
  release.system("SystemPropertyTable2.txt", "");
  Attribute cdp("CDP", "", hINT32, 1, 0.0, 0.0);
  Attribute line("LINE", "", hINT32, 1, 0.0, 0.0);
  KeyList keys;
  keys.addKey(cdp);
  // Deliberately unsorted, so an entry of [4,2,9] shows the list is passed on in the caller's
  // order.
  std::vector<unsigned int> instances{4, 2, 9};
  FullStoreName fullName(hString("kelvo:server:host:survey:north.3"));
  StoreOpenOptions openOptions;
  StoreCreationOptions createOptions;
  Property grid(hUCString("GRID"), 3);
  PropertyI others;
  others.addProperty(Property(hUCString("OTHER"), 1));

  // The expected entry and the call that should produce it. A lambda taking StoreDecorator const&
  // still fits this std::function and so calls the const overload.
  struct Case {
    char const* expected;
    std::function<void(StoreDecorator&)> call;
  };
  // Paired entries call the non-const and const forms and expect the same entry. For example,
  // const beginProperty logs "beginProperty()", which shows it reaches the decorated store's
  // non-const form. Non-const hasProperty logs the "const" entry, matching the extra virtual
  // overloads in the header.
  std::vector<Case> cases = {
      {"addProperty SPACING", [&](StoreDecorator& d) { d.addProperty(Property(hUCString("SPACING"), 25)); }},
      {"addProperties", [&](StoreDecorator& d) { d.addProperties(others); }},
      {"removeProperty(name) GRID", [&](StoreDecorator& d) { d.removeProperty(hUCString("GRID")); }},
      {"beginProperty()", [&](StoreDecorator& d) { d.beginProperty(); }},
      {"beginProperty()", [&](StoreDecorator const& d) { d.beginProperty(); }},
      {"endProperty()", [&](StoreDecorator& d) { d.endProperty(); }},
      {"endProperty()", [&](StoreDecorator const& d) { d.endProperty(); }},
      {"findProperty(property) GRID", [&](StoreDecorator& d) { d.findProperty(grid); }},
      {"findProperty(property) GRID", [&](StoreDecorator const& d) { d.findProperty(grid); }},
      {"findProperty(name) GRID", [&](StoreDecorator& d) { d.findProperty(hUCString("GRID")); }},
      {"findProperty(name) GRID", [&](StoreDecorator const& d) { d.findProperty(hUCString("GRID")); }},
      {"clearProperties", [&](StoreDecorator& d) { d.clearProperties(); }},
      {"getNProperties", [&](StoreDecorator const& d) { d.getNProperties(); }},
      {"hasProperty(property) const GRID", [&](StoreDecorator const& d) { d.hasProperty(grid); }},
      {"hasProperty(property) const GRID", [&](StoreDecorator& d) { d.hasProperty(grid); }},
      {"hasProperty(name) const GRID", [&](StoreDecorator const& d) { d.hasProperty(hUCString("GRID")); }},
      {"hasProperty(name) const GRID", [&](StoreDecorator& d) { d.hasProperty(hUCString("GRID")); }},
      {"setPropertyList", [&](StoreDecorator& d) { d.setPropertyList(others); }},
      {"isOpen", [&](StoreDecorator const& d) { d.isOpen(); }},
      {"create(name) north shots raw keys=1 options",
       [&](StoreDecorator& d) { d.create(hLCString("north"), hLCString("shots"), hLCString("raw"), keys, &createOptions); }},
      {"create(fullName) north.3 shots raw keys=1 no-options",
       [&](StoreDecorator& d) { d.create(fullName, hLCString("shots"), hLCString("raw"), keys, nullptr); }},
      {"open(name) north 3 shots raw options",
       [&](StoreDecorator& d) { d.open(hLCString("north"), 3, hLCString("shots"), hLCString("raw"), &openOptions); }},
      {"open(fullName) north.3 shots raw no-options",
       [&](StoreDecorator& d) { d.open(fullName, hLCString("shots"), hLCString("raw"), nullptr); }},
      {"update(name) north 3 shots raw no-options",
       [&](StoreDecorator& d) { d.update(hLCString("north"), 3, hLCString("shots"), hLCString("raw"), nullptr); }},
      {"update(fullName) north.3 shots raw options",
       [&](StoreDecorator& d) { d.update(fullName, hLCString("shots"), hLCString("raw"), &openOptions); }},
      {"getNInstances", [&](StoreDecorator const& d) { d.getNInstances(); }},
      {"getClass", [&](StoreDecorator const& d) { d.getClass(); }},
      {"getSubClass", [&](StoreDecorator const& d) { d.getSubClass(); }},
      {"getName", [&](StoreDecorator const& d) { d.getName(); }},
      {"getVersion", [&](StoreDecorator const& d) { d.getVersion(); }},
      {"close", [&](StoreDecorator& d) { d.close(); }},
      {"getKeyList()", [&](StoreDecorator const& d) { d.getKeyList(); }},
      {"getKeyList(keys)", [&](StoreDecorator const& d) {
         // The out-parameter overload must be logged as a separate entry from the returning one.
         KeyList filled;
         d.getKeyList(filled);
       }},
      {"addInstances 5", [&](StoreDecorator& d) { d.addInstances(5); }},
      {"write(range) CDP 3 7", [&](StoreDecorator& d) { d.write(cdp, 3, 7); }},
      {"write(list) CDP [4,2,9]", [&](StoreDecorator& d) { d.write(cdp, instances); }},
      {"write(groups) CDP LINE 1 2", [&](StoreDecorator& d) { d.write(cdp, line, 1, 2); }},
      {"write(keys) CDP keys=1", [&](StoreDecorator& d) { d.write(cdp, keys); }},
      {"addAttribute LINE", [&](StoreDecorator& d) { d.addAttribute(line); }},
      {"getUnique CDP -1", [&](StoreDecorator const& d) { d.getUnique(cdp, hUtlSort::SortOrder::DESCENDING); }},
      {"getAttributeList()", [&](StoreDecorator const& d) { d.getAttributeList(); }},
      {"getAttributeList(list)", [&](StoreDecorator const& d) {
         std::list<Attribute> filled;
         d.getAttributeList(filled);
       }},
      {"getAttributeList(class) SEISMIC 0",
       [&](StoreDecorator const& d) { d.getAttributeList(hUCString("SEISMIC"), AttributeMatch::EXACT_CLASS); }},
      {"read(range) CDP 3 7", [&](StoreDecorator const& d) { d.read(cdp, 3, 7); }},
      {"read(list) CDP [4,2,9]", [&](StoreDecorator const& d) { d.read(cdp, instances); }},
      {"read(groups) CDP LINE 1 2", [&](StoreDecorator const& d) { d.read(cdp, line, 1, 2); }},
      {"read(keys) CDP keys=1", [&](StoreDecorator const& d) { d.read(cdp, keys); }},
      {"getAttribute TRACE", [&](StoreDecorator const& d) { d.getAttribute(hUCString("TRACE")); }},
      {"hasAttribute TRACE", [&](StoreDecorator const& d) { d.hasAttribute(hUCString("TRACE")); }},
      {"setAttributeClass CDP SEISMIC",
       [&](StoreDecorator& d) { d.setAttributeClass(hUCString("CDP"), hUCString("SEISMIC")); }},
      {"getNAttributes", [&](StoreDecorator const& d) { d.getNAttributes(); }},
      {"getGroupsAndSizes LINE 1",
       [&](StoreDecorator const& d) {
         std::vector<unsigned int> sizes;
         d.getGroupsAndSizes(line, sizes, hUtlSort::SortOrder::ASCENDING);
       }},
      {"getProject", [&](StoreDecorator const& d) { d.getProject(); }},
      {"createAttributeSet gathers keys=1", [&](StoreDecorator& d) { d.createAttributeSet(hLCString("gathers"), keys); }},
      {"openAttributeSet gathers", [&](StoreDecorator& d) { d.openAttributeSet(hLCString("gathers")); }},
      {"updateAttributeSet gathers", [&](StoreDecorator& d) { d.updateAttributeSet(hLCString("gathers")); }},
      {"flush", [&](StoreDecorator& d) { d.flush(); }},
      {"getAttributeSetList()", [&](StoreDecorator const& d) { d.getAttributeSetList(); }},
      {"getAttributeSetList(names)", [&](StoreDecorator const& d) {
         std::list<hLCString> names;
         d.getAttributeSetList(names);
       }},
      {"getAttributeSetName", [&](StoreDecorator const& d) { d.getAttributeSetName(); }},
      {"getPrimaryAttributeSetName", [&](StoreDecorator const& d) { d.getPrimaryAttributeSetName(); }},
      {"operator==", [&](StoreDecorator const& d) { (void)(d == d); }},
      {"operator!=", [&](StoreDecorator const& d) { (void)(d != d); }},
      {"operator=(properties)", [&](StoreDecorator& d) { d = others; }},
  };

  // Each case gets its own target, so no entry or property left by one case shows up in the next.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.expected);
    RecordingStore* target = new RecordingStore;
    target->addProperty(grid);  // so that removing by name finds it
    // The temporary handle is gone after this line, leaving the decorator as the only master. The
    // target therefore goes with the decorator at the end of each pass.
    StoreDecorator decorator{hHandle<Store>(target)};
    // Drops the addProperty and getProject entries from setup, so only the call under test
    // remains.
    target->take();
    c.call(decorator);
    // Exactly one entry: forwarding adds no second call before or after.
    EXPECT_EQ(target->take(), Calls{c.expected});
  }
}

// findProperty is forwarded, so the iterator points into the recording store's list. Removing
// through it must empty that list, not the decorator's own.
TEST_F(StoreDecoratorTest, RemovingByIteratorReachesTheDecoratedStoresList) {
  StoreDecorator decorator(store);
  decorator.addProperty(Property(hUCString("GRID"), 3));
  StoreDecorator::iterator found = decorator.findProperty(hUCString("GRID"));
  recording->take();
  decorator.removeProperty(found);
  EXPECT_EQ(recording->take(), Calls{"removeProperty(iterator)"});
  // Counted on the recording store directly, bypassing the decorator.
  EXPECT_EQ(recording->getNProperties(), 0u);
}

// The recording store returns fixed answers, and each decorator result must equal them.
TEST_F(StoreDecoratorTest, AnswersAreTheDecoratedStoresAnswers) {
  // Set before the decorator is built, because construction already asks the store for its
  // project.
  recording->projectAnswer = hHandle<Project>(new UTProject(hHandle<ProjectCatalog>()));
  StoreDecorator decorator(store);

  EXPECT_TRUE(decorator.isOpen());
  EXPECT_EQ(testText(decorator.getName()), "survey_b");
  EXPECT_EQ(testText(decorator.getClass()), "shots");
  EXPECT_EQ(testText(decorator.getSubClass()), "raw");
  EXPECT_EQ(decorator.getVersion(), 7);
  EXPECT_EQ(decorator.getNInstances(), 42u);
  EXPECT_EQ(decorator.getNAttributes(), 2u);
  EXPECT_TRUE(decorator.hasAttribute(hUCString("CDP")));
  EXPECT_FALSE(decorator.hasAttribute(hUCString("TRACE")));
  // The decorator adds no checks of its own: hasAttribute said no for TRACE, yet getAttribute
  // still returns the recording store's attribute.
  Attribute trace = decorator.getAttribute(hUCString("TRACE"));
  EXPECT_EQ(testText(trace.getName()), "TRACE");
  EXPECT_EQ(trace.getLength(), 3);
  EXPECT_TRUE(decorator.getProject() == recording->projectAnswer);

  KeyList keys;
  decorator.getKeyList(keys);
  EXPECT_TRUE(keys == RecordingStore::keyListAnswer());
  EXPECT_TRUE(decorator.getKeyList() == RecordingStore::keyListAnswer());

  std::list<Attribute> attributes;
  decorator.getAttributeList(attributes);
  EXPECT_EQ(attributes, RecordingStore::attributeListAnswer());
  EXPECT_EQ(decorator.getAttributeList(), RecordingStore::attributeListAnswer());
  // The class name and match mode pass through, and the recording store's filtering leaves only
  // TRACE.
  std::list<Attribute> seismic = decorator.getAttributeList(hUCString("SEISMIC"), AttributeMatch::EXACT_CLASS);
  ASSERT_EQ(seismic.size(), 1u);
  EXPECT_EQ(testText(seismic.front().getName()), "TRACE");

  std::list<hLCString> names;
  decorator.getAttributeSetList(names);
  EXPECT_EQ(names, RecordingStore::attributeSetListAnswer());
  EXPECT_EQ(decorator.getAttributeSetList(), RecordingStore::attributeSetListAnswer());
  EXPECT_EQ(testText(decorator.getAttributeSetName()), "gathers");
  EXPECT_EQ(testText(decorator.getPrimaryAttributeSetName()), "prime");
}

TEST_F(StoreDecoratorTest, ReadsFillTheCallersAttributes) {
  StoreDecorator decorator(store);
  Attribute cdp("CDP", "", hINT32, 1, 0.0, 0.0);
  Attribute line("LINE", "", hINT32, 1, 0.0, 0.0);
  KeyList keys;
  keys.addKey(line);

  decorator.read(cdp, 3, 7);
  EXPECT_EQ(cdp.getNInstances(), 5u);
  decorator.read(cdp, std::vector<unsigned int>{1, 2});
  EXPECT_EQ(cdp.getNInstances(), 2u);
  decorator.read(cdp, line, 1, 3);
  EXPECT_EQ(cdp.getNInstances(), 3u);
  decorator.read(cdp, keys);
  EXPECT_EQ(cdp.getNInstances(), 1u);

  std::vector<unsigned int> sizes;
  // Both out-parameters are filled: line gets two groups, and sizes gets their instance counts of
  // 3 and 4.
  decorator.getGroupsAndSizes(line, sizes, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(sizes, (std::vector<unsigned int>{3, 4}));
  EXPECT_EQ(line.getNInstances(), 2u);
  decorator.getUnique(cdp, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(cdp.getNInstances(), 2u);
}

// Trying all four pairs, including the contradictory ones, shows that != is forwarded in its own
// right and not derived from ==.
TEST_F(StoreDecoratorTest, ComparisonsGiveTheDecoratedStoresOwnAnswers) {
  StoreDecorator decorator(store);
  for (bool equal : {false, true}) {
    for (bool notEqual : {false, true}) {
      recording->equalAnswer = equal;
      recording->notEqualAnswer = notEqual;
      EXPECT_EQ(decorator == *store, equal);
      EXPECT_EQ(decorator != *store, notEqual);
    }
  }
}

// Properties added through the decorator land in the recording store, and every property query is
// answered from there.
TEST_F(StoreDecoratorTest, PropertiesLiveInTheDecoratedStoreNotInTheDecorator) {
  StoreDecorator decorator(store);
  decorator.addProperty(Property(hUCString("GRID"), 3));

  // The PropertyI-qualified call reads the recording store's list without going through any Store
  // override.
  EXPECT_TRUE(recording->PropertyI::hasProperty(hUCString("GRID")));
  EXPECT_EQ(decorator.getNProperties(), 1u);
  // A lower-case name still finds GRID, because the lookup is the decorated store's.
  EXPECT_TRUE(decorator.hasProperty(hUCString("grid")));
  EXPECT_TRUE(decorator.findProperty(hUCString("GRID")) == recording->PropertyI::findProperty(hUCString("GRID")));
  // Iteration walks the decorated store's list.
  StoreDecorator const& constant = decorator;
  // Distance 1 shows the const begin and end both walk the decorated store's single-entry list.
  EXPECT_EQ(std::distance(constant.beginProperty(), constant.endProperty()), 1);

  // isSet, packing and unpacking are the decorator's own, over its own list.
  recording->take();
  // Still unset, because forwarding never fills the decorator's own list.
  EXPECT_FALSE(decorator.isSet());
  Packer packer(0);
  decorator.packProperties(packer);
  // No entries: isSet and packProperties never touched the decorated store.
  EXPECT_EQ(recording->take(), Calls{});
}

TEST_F(StoreDecoratorTest, PropertyAssignmentReturnsWhatTheDecoratedStoreReturns) {
  StoreDecorator decorator(store);
  PropertyI properties;
  properties.addProperty(Property(hUCString("OWNER"), hString("ops")));

  Store& result = (decorator = properties);
  // The reference returned is the recording store itself, not the decorator.
  EXPECT_EQ(&result, static_cast<Store*>(recording));
  EXPECT_TRUE(recording->PropertyI::hasProperty(hUCString("OWNER")));
  // The assignment filled only the decorated store's list.
  EXPECT_FALSE(decorator.isSet());
}

TEST_F(StoreDecoratorTest, BufferReadsKeepTheDefaultsAndNameTheDecoratedStore) {
  StoreDecorator decorator(store);
  AttributeSetBuffer buffer;
  recording->take();

  // The attribute-set default declines to prepare the buffer.
  EXPECT_FALSE(decorator.prepareBuffer(buffer));
  Raised r = raisedBy([&] { decorator.readBufferRange(buffer, 1, 2); });
  // The default's message takes the store's name through getName, which is forwarded, so it names
  // the decorated store.
  EXPECT_EQ(r.reason, "This store 'survey_b' does not support this method.");
  EXPECT_EQ(r.method, "AttributeSet::readBufferRange");
  // The name lookup for the message is the only thing the decorated store sees.
  EXPECT_EQ(recording->take(), Calls{"getName"});
}

TEST_F(StoreDecoratorTest, FlushReachesTheDecoratedStore) {
  StoreDecorator decorator(store);
  recording->take();
  // If flush stopped here, data the decorated store holds back would never be written.
  decorator.flush();
  EXPECT_EQ(recording->take(), Calls{"flush"});
}

TEST_F(StoreDecoratorTest, FailuresOfTheDecoratedStorePassThroughUnchanged) {
  StoreDecorator decorator(store);
  // Makes the recording store raise on this entry. The reason and method must reach the caller
  // unchanged.
  recording->failOn = "read(range)";
  Attribute cdp("CDP", "", hINT32, 1, 0.0, 0.0);
  expectUtlExcept([&] { decorator.read(cdp, 1, 2); }, "refused read(range) CDP 1 2", "RecordingOps");
  // The decorator keeps no state: the next call goes through as usual.
  recording->failOn.clear();
  decorator.read(cdp, 1, 2);
  EXPECT_EQ(cdp.getNInstances(), 2u);
}

// The constructor dereferences the handle it is given, so an empty master and a slave of an empty
// handle each fail with hHandle::get's own message.
TEST_F(StoreDecoratorTest, AnEmptyHandleFailsAtConstruction) {
  expectUtlExcept([] { StoreDecorator d{hHandle<Store>()}; }, "Trying to get a NULL pointer", "hHandle::get()");
  hHandle<Store> empty;
  // A slave of an empty master is itself empty, but it fails with the slave form of the message.
  hHandle<Store> slave = hHandle<Store>::slaveOf(empty);
  expectUtlExcept([&] { StoreDecorator d(slave); }, "A slave hHandle is trying to get a NULL pointer",
                  "hHandle::get()");
}

TEST_F(StoreDecoratorTest, TwoDecoratorsShareOneStore) {
  bool destroyed = false;
  // The test's own handle is the first master.
  hHandle<Store> watched(new WatchedStore(destroyed));
  {
    StoreDecorator* first = new StoreDecorator(watched);
    StoreDecorator second(watched);
    // Three masters: the test's handle and one in each decorator.
    EXPECT_EQ(watched.getMasterReferenceCount(), 3);
    delete first;
    // Deleting one decorator drops only its own master.
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(testText(second.getName()), "survey_b");
    // With the test's handle cleared, the second decorator is the last master.
    watched = hHandle<Store>();
    EXPECT_FALSE(destroyed);  // the second decorator keeps it alive
  }
  // The second decorator left scope and took the last master with it.
  EXPECT_TRUE(destroyed);  // it went with its last decorator
}

TEST_F(StoreDecoratorTest, ReleasingHandsTheStoreOverAndLeavesTheDecoratorEmpty) {
  bool destroyed = false;
  hHandle<Store> released;
  // Held by pointer, so deleting the decorator after the release can be checked separately.
  StoreDecorator* decorator = new StoreDecorator{hHandle<Store>(new WatchedStore(destroyed))};
  released = decorator->releaseDecoratedStore();
  // A count of 1 shows the decorator kept no master of its own after the release.
  EXPECT_EQ(released.getMasterReferenceCount(), 1);
  EXPECT_TRUE(decorator->getDecoratedStore().isEmpty());
  // Once released, forwarding fails on the empty handle, and flush fails the same way as the other
  // operations.
  expectUtlExcept([&] { decorator->getName(); }, "Trying to get a NULL pointer", "hHandle::get()");
  expectUtlExcept([&] { decorator->flush(); }, "Trying to get a NULL pointer", "hHandle::get()");
  delete decorator;
  // The decorator went without taking the store, which now lives only in released.
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(testText(released->getName()), "survey_b");
  released = hHandle<Store>();
  // Clearing the last master destroys the store.
  EXPECT_TRUE(destroyed);
}

TEST_F(StoreDecoratorTest, SettingTheDecoratedStore) {
  StoreDecorator decorator(store);
  // The very store it holds: nothing changes.
  decorator.setDecoratedStore(store);
  // Setting the handle it already holds takes no extra master.
  EXPECT_EQ(store.getMasterReferenceCount(), 2);

  // Another store: the old one is let go (and goes with its last master).
  bool destroyed = false;
  RecordingStore* other = new RecordingStore;
  other->nameAnswer = hLCString("other");
  decorator.setDecoratedStore(hHandle<Store>(other));
  // Back to the fixture's handle alone, so the decorator let the old store go.
  EXPECT_EQ(store.getMasterReferenceCount(), 1);
  EXPECT_EQ(testText(decorator.getName()), "other");

  // Held only by the decorator, so replacing it must destroy it.
  decorator.setDecoratedStore(hHandle<Store>(new WatchedStore(destroyed)));
  EXPECT_FALSE(destroyed);
  decorator.setDecoratedStore(hHandle<Store>());  // empty: forwarding fails
  // Setting an empty handle released the watched store's last master.
  EXPECT_TRUE(destroyed);
  expectUtlExcept([&] { decorator.isOpen(); }, "Trying to get a NULL pointer", "hHandle::get()");

  // A released decorator holds again once given a store.
  decorator.setDecoratedStore(store);
  // The fixture's store answers with its default name once it is held again.
  EXPECT_EQ(testText(decorator.getName()), "survey_b");
}

// inner is itself a decorator held by a master handle, so every call from outer passes through two
// forwarding layers.
TEST_F(StoreDecoratorTest, StackedDecoratorsReachTheInnermostStore) {
  hHandle<Store> inner(new StoreDecorator(store));
  StoreDecorator outer(inner);
  recording->take();
  // Written through outer, the call still reaches the recording store as a single write(range)
  // entry with its arguments intact.
  outer.write(Attribute("CDP", "", hINT32, 1, 0.0, 0.0), 1, 4);
  // The non-const hasProperty reaches the innermost store as its const form, through both layers.
  EXPECT_TRUE(outer.hasProperty(hUCString("NONE")) == false);
  // Only the innermost store logs entries, and each call yields one entry in call order.
  EXPECT_EQ(recording->take(), (Calls{"write(range) CDP 1 4", "hasProperty(name) const NONE"}));
  // Releasing strips the outer decorator only.
  EXPECT_TRUE(outer.releaseDecoratedStore() == inner);
}

}  // namespace
