/*
 * Tests the store core by scripting the attribute sets it receives. Each test queues fake sets in
 * the attribute-set factory, which hands them out in queue order, and each fake set records the
 * calls that reach it in a shared log as "setN call ...". The fixture sets up fresh naming tables,
 * an empty system property table and a unit-test project, then builds a TestStore over them. Tests
 * check the log, which queued set is prime or active, and the exact text of each fatal report
 * caught by failure. StoreWithFurtherSetsTest starts from a created store with two further sets,
 * and the last tests queue nothing so the factory's own in-memory sets are used.
 */
#include "framework/StoreImp.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/Property.h"
#include "framework/testing/FactoryQueues.h"
#include "framework/testing/ProjectTestStub.h"
#include "model/testing/AttributeSetTestStub.h"
#include "naming/AttributeSetFactory.h"
#include "naming/FullStoreName.h"
#include "naming/testing/NamingTables.h"
#include "utility/Message.h"
#include "utility/testing/TestSupport.h"

namespace {

// Turns an hString into a std::string through testText, so names and report texts can be compared
// with literals and joined into log entries.
std::string text(hString const& s) { return testText(s); }

// A set that keeps its name, class, subclass, version and open state, logs
// the calls that the store core makes on it into a shared log, and refuses to
// be opened under the names in refused. It belongs to a unit-test project,
// which the attribute-set factory leaves undecorated.
class FakeSet : public AttributeSetTestStub {
 public:
  // The log and the refused names are the fixture's, held by reference, so a test can change
  // refused between calls and make later opens of a set fail.
  FakeSet(std::vector<std::string>& log, std::set<std::string> const& refused, int id, hHandle<Project> project)
      : myLog(log), myRefused(refused), myId(id), myProject(project) {}

  int id() const { return myId; }

  // The open state exists only in this fake: setUp turns it on and close turns it off, which lets
  // tests see whether a failed switch left a set open.
  bool isOpen() const override { return myOpen; }
  void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const*) override {
    // The key count is logged so tests can see which KeyList was passed down. The version is 10
    // plus the id, so a further set made from set 2 reports 12; the prime set then lists that
    // value in ATTRIBUTESET_VERSIONS.
    log("create " + text(name) + " " + text(className) + " " + text(subClass) +
        " keys=" + std::to_string(keys.getNKeys()));
    setUp(name, className, subClass);
    myVersion = 10 + myId;
  }
  void open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const*) override {
    log("open " + text(name) + " " + std::to_string(version) + " " + text(className) + " " + text(subClass));
    // The refusal comes after the log entry and before setUp. A refused attempt therefore still
    // appears in the log, and the set stays closed under its previous name.
    if (myRefused.count(text(name))) Message::fatal("FakeSet::open", 0, "no set %s", name.c_str());
    setUp(name, className, subClass);
  }
  void update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const*) override {
    log("update " + text(name) + " " + std::to_string(version) + " " + text(className) + " " + text(subClass));
    // Same order as in open: log first, then refuse, then mark the set open.
    if (myRefused.count(text(name))) Message::fatal("FakeSet::update", 0, "no set %s", name.c_str());
    setUp(name, className, subClass);
  }
  void close() override {
    // Logs the name the set was last opened or created under, so "close b_" shows the full set
    // name in use.
    log("close " + text(myName));
    myOpen = false;
  }
  hLCString getName() const override { return myName; }
  hLCString getClass() const override { return myClass; }
  hLCString getSubClass() const override { return mySubClass; }
  // Only create sets the version; open and update leave it at 0 or at the created value.
  int getVersion() const override { return myVersion; }
  // Each set reports a distinct count, 100 plus its id, so getNInstances shows which set answered:
  // set 1 gives 101 and set 3 gives 103.
  unsigned int getNInstances() const override { return 100 + static_cast<unsigned int>(myId); }
  void read(Attribute& values, unsigned int first, unsigned int last) const override {
    log("read " + text(values.getName()) + " " + std::to_string(first) + " " + std::to_string(last));
  }
  void write(Attribute const& values, unsigned int first, unsigned int last) override {
    log("write " + text(values.getName()) + " " + std::to_string(first) + " " + std::to_string(last));
  }
  hHandle<Project> getProject() const override { return myProject; }

 private:
  // The version is left alone, so reopening a created set keeps the version it was created with.
  void setUp(hLCString const& name, hLCString const& className, hLCString const& subClass) {
    myName = name;
    myClass = className;
    mySubClass = subClass;
    myOpen = true;
  }
  // Every entry is prefixed with "set" and the id, for example "set2 open a_ ...", so one log can
  // interleave calls to several sets.
  void log(std::string const& call) const { myLog.push_back("set" + std::to_string(myId) + " " + call); }

  std::vector<std::string>& myLog;
  std::set<std::string> const& myRefused;
  int myId;
  hHandle<Project> myProject;
  bool myOpen = false;
  hLCString myName, myClass, mySubClass;
  int myVersion = 0;
};

// The store core itself, its sets made by the attribute-set factory; this
// class only lets the tests see which set is active and which is prime.
class TestStore : public StoreImp {
 public:
  explicit TestStore(hHandle<Project> const& project) : StoreImp(project) {}

  // The core makes its first set lazily, so the active handle stays empty until an operation needs
  // a set.
  bool hasSets() const { return !myActiveSet.isEmpty(); }
  // The dynamic_cast to a reference throws std::bad_cast when the active set is not a FakeSet, for
  // example the factory's own in-memory set. It must only be used after a set exists.
  int activeId() const { return dynamic_cast<FakeSet&>(*myActiveSet).id(); }
  int primeId() const { return dynamic_cast<FakeSet&>(*myPrimeSet).id(); }

  using StoreImp::doCreateAttributeSetClone;
};

// Each test scripts the sets that the store is to get: fake sets, numbered 1,
// 2, ... in the order queued, handed to the attribute-set factory, which gives
// them out in that order. The system properties are an empty table, so the
// factory adds no decorator.
class StoreImpTest : public QuietTest {
  // First made and last gone: the naming tables are fresh for the case.
  NamingTablesScope myNamingTables;

 protected:
  // Points the test release at a directory whose ini file is missing and writes an empty system
  // property table, so the factory adds no decorator around the queued sets.
  void SetUp() override {
    useTestRelease(dir, "missing.ini");
    dir.write("rel/SystemFiles/SystemPropertyTable2.txt", "");
    ::unsetenv("SP_CAPI_ATTRIBUTESETDECORATORS");
    ::unsetenv("SP_CAPI_TRANSLATIONS");
  }
  // The fake sets log into this fixture: none may stay queued after it.
  void TearDown() override { clearFactoryQueues(); }

  // Queues n more fake sets; the first of them gets the properties.
  void queueSets(int n, std::vector<Property> const& firstProperties = {}) {
    // Ids continue from the number already queued: queueSets(2) followed by queueSets(1) gives
    // sets 1 and 2, then set 3. Only the first set of each batch gets the properties, because it
    // is the one that becomes prime when that batch starts a store.
    for (int i = 0; i < n; ++i) {
      int id = static_cast<int>(queued.size()) + 1;
      hHandle<AttributeSet> set(new FakeSet(log, refused, id, project));
      if (i == 0) {
        for (Property const& p : firstProperties) set->addProperty(p);
      }
      queued.push_back(set);
      // The fixture keeps its own handle as well as the factory's, so set(id) can still reach a
      // set after the store has released it.
      AttributeSetFactory::pushAttributeSet(set);
    }
  }
  // Ids are 1-based. at throws std::out_of_range for an id that was never queued.
  FakeSet& set(int id) { return dynamic_cast<FakeSet&>(*queued.at(static_cast<std::size_t>(id - 1))); }

  TestDirectory dir;
  std::vector<std::string> log;
  std::set<std::string> refused;
  std::vector<hHandle<AttributeSet> > queued;
  // Declared before store, so the project exists when the store is constructed from it, and the
  // store is destroyed first.
  hHandle<Project> project{new ProjectTestStub(ProjectType::UNITTEST)};
  TestStore store{project};
};

// The pointer stays valid only while v lives and is unchanged. The callers pass their own by-value
// parameter, which lives until the Property constructor returns.
hString const* texts(std::vector<hString>& v) { return v.data(); }

// Builds the names bookkeeping in the form the core keeps it, a string array, so a queued prime
// set can list further sets as if an earlier create had written them.
Property namesProperty(std::vector<hString> names) {
  return Property(StoreImp::ATTRIBUTESET_NAMES, static_cast<unsigned int>(names.size()), texts(names));
}

// The int array matches the names by position: the first version belongs to the first listed set.
Property versionsProperty(std::vector<int> versions) {
  return Property(StoreImp::ATTRIBUTESET_VERSIONS, static_cast<unsigned int>(versions.size()), versions.data());
}

// Gives an empty vector when the property is absent. Elements are read 1-based; strings go through
// text and other values through getInt32, so versions come back as decimal text such as "12".
std::vector<std::string> elementsOf(PropertyI const& owner, hUCString const& name) {
  std::vector<std::string> elements;
  PropertyI::const_iterator p = owner.findProperty(name);
  if (p == owner.endProperty()) return elements;
  for (unsigned int i = 1; i <= p->getNElements(); ++i) {
    elements.push_back(p->getDataType() == hSTRING ? text(p->getString(i)) : std::to_string(p->getInt32(i)));
  }
  return elements;
}

std::vector<std::string> namesOf(PropertyI const& owner) {
  std::vector<std::string> names;
  for (PropertyI::const_iterator p = owner.beginProperty(); p != owner.endProperty(); ++p)
    names.push_back(text(p->getName()));
  return names;
}

// The store s (class "seismic", subclass "3d") with further sets a and b, made
// by create and createAttributeSet from sets 1 to 3; more sets are queued.
class StoreWithFurtherSetsTest : public StoreImpTest {
 protected:
  // Six sets are queued. Create takes set 1, further set a takes set 2 (closed again when b is
  // created), and b takes set 3, which stays active. Sets 4 to 6 are left for later tests, and the
  // log is cleared so each test sees only its own calls.
  void SetUp() override {
    StoreImpTest::SetUp();
    queueSets(6);
    store.create(hLCString("s"), hLCString("seismic"), hLCString("3d"), KeyList(), nullptr);
    store.createAttributeSet(hLCString("a"), KeyList());
    store.createAttributeSet(hLCString("b"), KeyList());
    log.clear();
  }
};

TEST_F(StoreImpTest, NewStoreTakesItsPrimeSetOnFirstUseAndRefusesWhileClosed) {
  queueSets(2);
  // isOpen needs no set, so even after it is called no set has been taken yet.
  EXPECT_FALSE(store.hasSets());
  EXPECT_FALSE(store.isOpen());
  EXPECT_FALSE(store.hasSets());
  // getName fails on the closed store, but only after making the first set: from then on set 1 is
  // both prime and active.
  EXPECT_EQ(failure([&] { store.getName(); }), "StoreImp::getName: The store has not been opened yet!");
  EXPECT_EQ(store.primeId(), 1);
  EXPECT_EQ(store.activeId(), 1);

  // The attribute's name shows up in the reports below as the " ... Attribute=" detail.
  Attribute v("V%D", "", hINT32, 1, 0.0, 0.0);
  std::vector<unsigned int> sizes;
  std::list<Attribute> list;
  KeyList keys;
  struct Case {
    std::function<void()> call;
    char const* expected;
  };
  // Reads report "not opened yet", adding the attribute, class or set name after " ... " when the
  // call has one. Changes report the writable check with a blank store name, because the closed
  // prime set cannot give one.
  std::vector<Case> const cases = {
      {[&] { store.getNInstances(); }, "StoreImp::getNInstances: The store has not been opened yet!"},
      {[&] { store.getClass(); }, "StoreImp::getClass: The store has not been opened yet!"},
      {[&] { store.getSubClass(); }, "StoreImp::getSubClass: The store has not been opened yet!"},
      {[&] { store.getVersion(); }, "StoreImp::getVersion: The store has not been opened yet!"},
      {[&] { store.getKeyList(); }, "StoreImp::getKeyList: The store has not been opened yet!"},
      {[&] { store.getKeyList(keys); }, "StoreImp::getKeyList: The store has not been opened yet!"},
      {[&] { store.getNAttributes(); }, "StoreImp::getNAttributes: The store has not been opened yet!"},
      {[&] { store.getAttributeList(); }, "StoreImp::getAttributeList: The store has not been opened yet!"},
      {[&] { store.getAttributeList(list); }, "StoreImp::getAttributeList: The store has not been opened yet!"},
      {[&] { store.getAttributeList(hUCString("SEIS%S"), AttributeMatch::EXACT_CLASS); },
       "StoreImp::getAttributeList(match): The store has not been opened yet ... Class=SEIS%S"},
      {[&] { store.getAttribute(hUCString("X")); },
       "StoreImp::getAttribute: The store has not been opened yet ... Attribute=X"},
      {[&] { store.hasAttribute(hUCString("X")); },
       "StoreImp::hasAttribute: The store has not been opened yet ... Attribute=X"},
      {[&] { store.setAttributeClass(hUCString("X"), hUCString("C")); },
       "StoreImp::setAttributeClass: The store has not been opened yet ... Attribute=X, Class=C"},
      {[&] { store.read(v, 1, 2); }, "StoreImp::read(range): The store has not been opened yet ... Attribute=V%D"},
      {[&] { store.read(v, std::vector<unsigned int>{1}); },
       "StoreImp::read(list): The store has not been opened yet ... Attribute=V%D"},
      {[&] { store.read(v, v, 1, 1); }, "StoreImp::read(groups): The store has not been opened yet ... Attribute=V%D"},
      {[&] { store.read(v, keys); }, "StoreImp::read(keys): The store has not been opened yet ... Attribute=V%D"},
      {[&] { store.getUnique(v, hUtlSort::SortOrder::NONE); },
       "StoreImp::getUnique: The store has not been opened yet ... Attribute=V%D"},
      {[&] { store.getGroupsAndSizes(v, sizes, hUtlSort::SortOrder::NONE); },
       "StoreImp::getGroupsAndSizes: The store has not been opened yet ... Attribute=V%D"},
      {[&] { store.openAttributeSet(hLCString("a")); },
       "StoreImp::openAttributeSet: The store has not been opened yet ... Store=a"},
      {[&] { store.getAttributeSetList(); }, "StoreImp::getAttributeSetList: The store has not been opened yet!"},
      {[&] { store.getAttributeSetName(); }, "StoreImp::getAttributeSetName: The store has not been opened yet!"},
      {[&] { store.getPrimaryAttributeSetName(); },
       "StoreImp::getPrimaryAttributeSetName: The store has not been opened yet!"},
      {[&] { store.close(); }, "StoreImp::close: The store has not been opened yet!"},
      // Changes check only that the store is writable.
      {[&] { store.addInstances(1); }, "StoreImp::addInstances: The store '' has not been opened for modification!"},
      {[&] { store.write(v, 1, 1); }, "StoreImp::write(range): The store '' has not been opened for modification!"},
      {[&] { store.write(v, std::vector<unsigned int>{1}); },
       "StoreImp::write(list): The store '' has not been opened for modification!"},
      {[&] { store.write(v, v, 1, 1); }, "StoreImp::write(groups): The store '' has not been opened for modification!"},
      {[&] { store.write(v, keys); }, "StoreImp::write(keys): The store '' has not been opened for modification!"},
      {[&] { store.addAttribute(v); }, "StoreImp::addAttribute: The store '' has not been opened for modification!"},
      {[&] { store.addProperty(Property("P", 1)); },
       "StoreImp::addProperty: The store '' has not been opened for modification!"},
      {[&] { store.addProperties(PropertyI()); },
       "StoreImp::addProperties: The store '' has not been opened for modification!"},
      {[&] { store.removeProperty(hUCString("P")); },
       "StoreImp::removeProperty: The store '' has not been opened for modification!"},
      {[&] { store.clearProperties(); },
       "StoreImp::clearProperties: The store '' has not been opened for modification!"},
      {[&] { store.setPropertyList(PropertyI()); },
       "StoreImp::setPropertyList: The store '' has not been opened for modification!"},
      {[&] { store.updateAttributeSet(hLCString("a")); },
       "StoreImp::updateAttributeSet: The store '' has not been opened for modification!"},
      {[&] { store.createAttributeSet(hLCString("a"), KeyList()); },
       "StoreImp::createAttributeSet: The store '' has not been opened for modification!"},
  };
  // Each call is checked on its own; none of them may leave the store changed.
  for (Case const& c : cases) EXPECT_EQ(failure(c.call), c.expected);
  // Nothing reached the set, and no further set was taken.
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(store.activeId(), 1);
  EXPECT_EQ(store.getProject(), project);
  EXPECT_EQ(store.getNProperties(), 0u);
}

TEST_F(StoreImpTest, OpenUpdateAndCloseGoToThePrimeSet) {
  queueSets(2);
  store.open(hLCString("abc"), 4, hLCString("seismic"), hLCString("3d"), nullptr);
  EXPECT_TRUE(store.isOpen());
  // A second open, an update and a create are all refused while the store is open. Create's report
  // has its own wording and names the open store.
  EXPECT_EQ(failure([&] { store.open(hLCString("abc"), 4, hLCString(), hLCString(), nullptr); }),
            "StoreImp::open: The store 'abc' has already been opened!");
  EXPECT_EQ(failure([&] { store.update(hLCString("abc"), 4, hLCString(), hLCString(), nullptr); }),
            "StoreImp::update: The store 'abc' has already been opened!");
  EXPECT_EQ(failure([&] { store.create(hLCString("abc"), hLCString("c"), hLCString("d"), KeyList(), nullptr); }),
            "StoreImp::create: Store is already open as abc");
  // A store opened by open is read-only, so changes are refused and the report names the store
  // 'abc'.
  EXPECT_EQ(failure([&] { store.addInstances(1); }),
            "StoreImp::addInstances: The store 'abc' has not been opened for modification!");
  EXPECT_EQ(text(store.getName()), "abc");
  EXPECT_EQ(text(store.getClass()), "seismic");
  EXPECT_EQ(text(store.getSubClass()), "3d");
  // 101 is set 1's count, which shows the query went to the prime set.
  EXPECT_EQ(store.getNInstances(), 101u);
  Attribute v("V", "", hINT32, 1, 0.0, 0.0);
  store.read(v, 2, 3);
  store.close();
  EXPECT_FALSE(store.isOpen());
  // Update after close reuses set 1. The blank class and subclass pass through unchanged, which
  // gives the two trailing spaces in the log entry "update abc 5  ".
  store.update(hLCString("abc"), 5, hLCString(), hLCString(), nullptr);
  store.write(v, 1, 1);
  store.close();
  // Closed and opened again: the same prime set.
  std::vector<std::string> const expected = {"set1 open abc 4 seismic 3d", "set1 read V 2 3", "set1 close abc",
                                             "set1 update abc 5  ",        "set1 write V 1 1", "set1 close abc"};
  EXPECT_EQ(log, expected);
  // The second queued set was never used.
  EXPECT_EQ(store.primeId(), 1);
}

TEST_F(StoreImpTest, OpenWithAFullStoreNameMakesItsAttributeSetActive) {
  // Set 1, the prime set, lists one further set, velocity, with version 4.
  queueSets(2, {namesProperty({"velocity"}), versionsProperty({4})});
  // The full name opens store abc at version 2, then opens its set velocity under the full set
  // name velocity_. The version 4 comes from the prime set's list, the class is attributeset and
  // the subclass is the store's class seismic.
  store.open(FullStoreName(hString("proj:abc.2/velocity")), hLCString("seismic"), hLCString("3d"), nullptr);
  std::vector<std::string> const expected = {"set1 open abc 2 seismic 3d", "set2 open velocity_ 4 attributeset seismic"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(store.activeId(), 2);
  EXPECT_EQ(text(store.getAttributeSetName()), "velocity");
  // The store's name stays the prime set's even while a further set is active.
  EXPECT_EQ(text(store.getName()), "abc");
  store.close();

  // Without an attribute-set name, only the store.
  queueSets(1);
  log.clear();
  // A second store on the same project takes set 3, the next one queued. Its full name names no
  // set, so only the prime set is updated.
  TestStore plain(project);
  plain.update(FullStoreName(hString("proj:abc.2")), hLCString("seismic"), hLCString("3d"), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"set3 update abc 2 seismic 3d"}));
  EXPECT_EQ(plain.activeId(), 3);
  EXPECT_TRUE(plain.isOpen());
}

TEST_F(StoreImpTest, FurtherSetsAreListedInThePrimeSetOnly) {
  queueSets(3);
  // Create takes set 1, and OWNER then goes onto that prime set.
  store.create(hLCString("s"), hLCString("seismic"), hLCString("3d"), KeyList(), nullptr);
  store.addProperty(Property("OWNER", hString("me")));
  // The set name "A" appears as a_ in the log. Creating b first closes a.
  store.createAttributeSet(hLCString("A"), KeyList());
  store.createAttributeSet(hLCString("b"), KeyList());
  std::vector<std::string> const expected = {"set1 create s seismic 3d keys=0",
                                             "set2 create a_ attributeset seismic keys=0", "set2 close a_",
                                             "set3 create b_ attributeset seismic keys=0"};
  EXPECT_EQ(log, expected);
  std::vector<std::string> listed;
  for (hLCString const& n : store.getAttributeSetList()) listed.push_back(text(n));
  EXPECT_EQ(listed, (std::vector<std::string>{"s", "a", "b"}));
  // Only the prime set lists the further sets. The versions 12 and 13 are sets 2 and 3 created
  // with the fake's 10 plus id.
  EXPECT_EQ(elementsOf(set(1), StoreImp::ATTRIBUTESET_NAMES), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(elementsOf(set(1), StoreImp::ATTRIBUTESET_VERSIONS), (std::vector<std::string>{"12", "13"}));
  // The further sets carry no bookkeeping of their own.
  EXPECT_EQ(namesOf(set(2)), std::vector<std::string>{});
  EXPECT_EQ(namesOf(set(3)), std::vector<std::string>{});
  EXPECT_EQ(store.activeId(), 3);
  EXPECT_EQ(text(store.getAttributeSetName()), "b");
  // The store's name stays the prime set's; the rest is the active set's.
  EXPECT_EQ(text(store.getName()), "s");
  // 103 comes from set 3, the active further set, while the name is still the prime set's.
  EXPECT_EQ(store.getNInstances(), 103u);

  // The store's own name switches back to the prime set.
  store.openAttributeSet(hLCString("s"));
  EXPECT_EQ(store.activeId(), 1);
  // The store shows only OWNER while the prime set holds the two bookkeeping properties as well.
  EXPECT_EQ(namesOf(store), std::vector<std::string>{"OWNER"});
  EXPECT_EQ(namesOf(set(1)), (std::vector<std::string>{"ATTRIBUTESET_NAMES", "ATTRIBUTESET_VERSIONS", "OWNER"}));
  EXPECT_EQ(text(store.getAttributeSetName()), "s");
}

TEST_F(StoreWithFurtherSetsTest, CreatingAFurtherSetTwiceOrUnderTheStoreNameIsRefused) {
  char const* origin = "StoreImp::createAttributeSet: ";
  // A further set name that already exists is refused. So is the store's own name, and so is a
  // blank name such as " ", which gets the same report.
  EXPECT_EQ(failure([&] { store.createAttributeSet(hLCString("a"), KeyList()); }),
            std::string(origin) + "Cannot create an AttributeSet called 'a' in Store 's' because one already exists.");
  EXPECT_EQ(failure([&] { store.createAttributeSet(hLCString("s"), KeyList()); }),
            std::string(origin) + "Cannot create an AttributeSet that has that same name as the Store 's'.");
  EXPECT_EQ(failure([&] { store.createAttributeSet(hLCString(" "), KeyList()); }),
            std::string(origin) + "Cannot create an AttributeSet that has that same name as the Store 's'.");
  // The refusals run before anything is changed: nothing was logged and b is still active.
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(store.activeId(), 3);
}

TEST_F(StoreWithFurtherSetsTest, SwitchingSetsClosesTheFurtherSetAndOpensByFullSetName) {
  // A name that the prime set does not list is refused before the active set is closed.
  EXPECT_EQ(failure([&] { store.openAttributeSet(hLCString("zz")); }),
            "StoreImp::mySwitchActiveSet: The AttributeSet 'zz' is not a member of the Store 's'.");
  EXPECT_EQ(store.activeId(), 3);
  EXPECT_TRUE(log.empty());

  // The store switches back to the further sets that it created itself.
  store.openAttributeSet(hLCString("a"));
  EXPECT_EQ(store.activeId(), 2);
  // An empty name means the prime set: a_ is closed but no open is logged for set 1.
  store.openAttributeSet(hLCString(""));
  EXPECT_EQ(store.activeId(), 1);
  // "B" reaches set 3 as b_, now opened by update.
  store.updateAttributeSet(hLCString("B"));
  EXPECT_EQ(store.activeId(), 3);
  store.openAttributeSet(hLCString("s"));
  // The prime set itself is never reopened by a switch.
  std::vector<std::string> const expected = {"set3 close b_", "set2 open a_ 12 attributeset seismic", "set2 close a_",
                                             "set3 update b_ 13 attributeset seismic", "set3 close b_"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(store.activeId(), 1);
}

// A store opened, not created here, lists further sets that it did not make:
// each switch to one opens a new set from the factory.
TEST_F(StoreImpTest, ListedSetsOfAnOpenedStoreAreNewSetsAtEachSwitch) {
  // The opened prime set lists a and b, but this store created neither, so each switch takes a new
  // set from the factory: sets 2, 3 and then 4 for the second switch to a.
  queueSets(4, {namesProperty({"a", "b"}), versionsProperty({12, 13})});
  store.open(hLCString("s"), 0, hLCString("seismic"), hLCString("3d"), nullptr);
  store.openAttributeSet(hLCString("a"));
  store.openAttributeSet(hLCString("b"));
  store.openAttributeSet(hLCString("a"));
  EXPECT_EQ(store.activeId(), 4);
  EXPECT_EQ(log, (std::vector<std::string>{"set1 open s 0 seismic 3d", "set2 open a_ 12 attributeset seismic",
                                           "set2 close a_", "set3 open b_ 13 attributeset seismic", "set3 close b_",
                                           "set4 open a_ 12 attributeset seismic"}));
}

TEST_F(StoreImpTest, FurtherSetUnderTheOlderNameOpensAtTheSecondAttempt) {
  queueSets(3, {namesProperty({"a", "b"}), versionsProperty({12, 13})});
  store.open(hLCString("s"), 0, hLCString("seismic"), hLCString("3d"), nullptr);
  log.clear();
  // The set refuses a_, so the core tries again on the same set under the older name aset_a, and
  // that attempt succeeds.
  refused = {"a_"};
  store.openAttributeSet(hLCString("a"));
  EXPECT_EQ(log, (std::vector<std::string>{"set2 open a_ 12 attributeset seismic",
                                           "set2 open aset_a 12 attributeset seismic"}));
  // The older prefix is removed from the active set's name, giving "a".
  EXPECT_EQ(text(store.getAttributeSetName()), "a");

  // Both names refused: the first failure is the one raised.
  refused = {"b_", "aset_b"};
  log.clear();
  // Both names are refused. The report raised is the first attempt's, after aset_a was closed and
  // both names were tried on set 3.
  EXPECT_EQ(failure([&] { store.openAttributeSet(hLCString("b")); }), "FakeSet::open: no set b_");
  EXPECT_EQ(log, (std::vector<std::string>{"set2 close aset_a", "set3 open b_ 13 attributeset seismic",
                                           "set3 open aset_b 13 attributeset seismic"}));
  // After the failure set 3 is the active set, while neither set 2 nor set 3 is open.
  EXPECT_EQ(store.activeId(), 3);
  EXPECT_FALSE(set(2).isOpen());
  EXPECT_FALSE(set(3).isOpen());
}

TEST_F(StoreImpTest, VersionLookUpNeedsBothBookkeepingProperties) {
  // The prime set lists a but has no versions property.
  queueSets(2, {namesProperty({"a"})});
  store.open(hLCString("s"), 0, hLCString("c"), hLCString("d"), nullptr);
  // The version look-up fails and names the missing property. The prime set stays active.
  EXPECT_EQ(failure([&] { store.openAttributeSet(hLCString("a")); }),
            "StoreImp::myGetVersionOfSet: The required Property 'ATTRIBUTESET_VERSIONS' does not exist in Store 's'.");
  EXPECT_EQ(store.activeId(), 1);
}

TEST_F(StoreImpTest, SetNamesLoseTheirSuffixOrOlderPrefix) {
  struct Case {
    char const* store;
    char const* expected;
  };
  // Worked cases: "aset_x" loses its prefix and becomes "x"; "t_" loses its suffix and becomes
  // "t"; "plain" stays as it is; "aset_y_" loses only the suffix and becomes "aset_y".
  std::vector<Case> const cases = {{"aset_x", "x"}, {"t_", "t"}, {"plain", "plain"}, {"aset_y_", "aset_y"}};
  for (Case const& c : cases) {
    queueSets(1);
    // Each case takes the one set queued just before it. The local store hides the fixture's
    // store.
    TestStore store(project);
    store.open(hLCString(c.store), 0, hLCString(), hLCString(), nullptr);
    EXPECT_EQ(text(store.getAttributeSetName()), c.expected);
    // With the prime set active, both names are the same.
    EXPECT_EQ(text(store.getPrimaryAttributeSetName()), c.expected);
  }
}

TEST_F(StoreImpTest, PropertyChangesNeedAWritableStoreAndReachThePrimeSet) {
  queueSets(1);
  TestStore readOnly(project);
  readOnly.open(hLCString("s"), 0, hLCString(), hLCString(), nullptr);
  EXPECT_EQ(failure([&] { readOnly.addProperty(Property("P", 1)); }),
            "StoreImp::addProperty: The store 's' has not been opened for modification!");
  // Even switching to the prime set by update needs a store opened for modification.
  EXPECT_EQ(failure([&] { readOnly.updateAttributeSet(hLCString("s")); }),
            "StoreImp::updateAttributeSet: The store 's' has not been opened for modification!");

  // Set 2 becomes the prime set, holding OLD and the bookkeeping for a at version 3. Set 3 will
  // serve the switch to a.
  queueSets(2, {Property("OLD", 1), namesProperty({"a"}), versionsProperty({3})});
  store.update(hLCString("s"), 0, hLCString(), hLCString(), nullptr);
  EXPECT_EQ(store.primeId(), 2);
  FakeSet& prime = set(2);
  // The store shows the prime set's properties without the bookkeeping.
  EXPECT_EQ(namesOf(store), std::vector<std::string>{"OLD"});
  store.addProperty(Property("P", 1));
  EXPECT_EQ(namesOf(store), (std::vector<std::string>{"OLD", "P"}));
  EXPECT_TRUE(prime.hasProperty(hUCString("P")));
  store.removeProperty(hUCString("OLD"));
  EXPECT_FALSE(prime.hasProperty(hUCString("OLD")));
  // Removal by position drops P from both the store's list and the prime set.
  store.removeProperty(store.findProperty(hUCString("P")));
  EXPECT_FALSE(store.hasProperty(hUCString("P")));
  EXPECT_FALSE(prime.hasProperty(hUCString("P")));
  PropertyI more;
  more.addProperty(Property("Q", 2));
  store.addProperties(more);
  EXPECT_TRUE(prime.hasProperty(hUCString("Q")));
  // Clearing empties the store's view but keeps the prime set's bookkeeping with its elements
  // unchanged.
  store.clearProperties();
  EXPECT_EQ(store.getNProperties(), 0u);
  EXPECT_EQ(namesOf(prime), (std::vector<std::string>{"ATTRIBUTESET_NAMES", "ATTRIBUTESET_VERSIONS"}));
  EXPECT_EQ(elementsOf(prime, StoreImp::ATTRIBUTESET_NAMES), std::vector<std::string>{"a"});
  EXPECT_EQ(elementsOf(prime, StoreImp::ATTRIBUTESET_VERSIONS), std::vector<std::string>{"3"});
  // With the prime set active, replacing the whole list is refused, with this exact report.
  EXPECT_EQ(failure([&] { store.setPropertyList(PropertyI()); }), "StoreImp::setPropertyList: need code here");

  // With a further set active, the properties are that set's.
  store.openAttributeSet(hLCString("a"));
  EXPECT_EQ(store.activeId(), 3);
  store.addProperty(Property("F", 1));
  EXPECT_TRUE(set(3).hasProperty(hUCString("F")));
  EXPECT_TRUE(store.hasProperty(hUCString("F")));
  EXPECT_FALSE(prime.hasProperty(hUCString("F")));
  PropertyI other;
  other.addProperty(Property("G", 1));
  // On a further set the whole list may be replaced, and the set and the store's view then hold
  // only G.
  store.setPropertyList(other);
  EXPECT_EQ(namesOf(set(3)), std::vector<std::string>{"G"});
  EXPECT_EQ(namesOf(store), std::vector<std::string>{"G"});
  store.clearProperties();
  EXPECT_EQ(set(3).getNProperties(), 0u);
  // Back on the prime set, its properties are shown again.
  store.openAttributeSet(hLCString(""));
  EXPECT_EQ(namesOf(store), std::vector<std::string>{});
  EXPECT_EQ(namesOf(prime), (std::vector<std::string>{"ATTRIBUTESET_NAMES", "ATTRIBUTESET_VERSIONS"}));
}

TEST_F(StoreImpTest, ClosingAfterUpdateRewritesThePrimeSetProperties) {
  queueSets(1, {Property("OLD", 1), namesProperty({"a"}), versionsProperty({3})});
  store.open(hLCString("s"), 0, hLCString(), hLCString(), nullptr);
  // Behind the store's back: not rewritten by closing a store opened to read.
  set(1).addProperty(Property("EXTRA", 1));
  store.close();
  EXPECT_EQ(namesOf(set(1)), (std::vector<std::string>{"ATTRIBUTESET_NAMES", "ATTRIBUTESET_VERSIONS", "EXTRA", "OLD"}));

  // Opened by update, the store's view replaces what the prime set holds,
  // keeping the bookkeeping.
  store.update(hLCString("s"), 0, hLCString(), hLCString(), nullptr);
  set(1).addProperty(Property("BEHIND", 1));
  store.removeProperty(hUCString("OLD"));
  store.addProperty(Property("NEW", 1));
  // Close replaces set 1's properties with the view, EXTRA and NEW, plus the kept bookkeeping, so
  // BEHIND and OLD are gone.
  store.close();
  EXPECT_EQ(namesOf(set(1)), (std::vector<std::string>{"ATTRIBUTESET_NAMES", "ATTRIBUTESET_VERSIONS", "EXTRA", "NEW"}));
  EXPECT_EQ(elementsOf(set(1), StoreImp::ATTRIBUTESET_NAMES), std::vector<std::string>{"a"});
  EXPECT_EQ(elementsOf(set(1), StoreImp::ATTRIBUTESET_VERSIONS), std::vector<std::string>{"3"});
}

TEST_F(StoreImpTest, ClosingAfterUpdateWithoutFurtherSetsRewritesOnlyTheStoreView) {
  queueSets(1, {Property("OLD", 1)});
  store.update(hLCString("s"), 0, hLCString(), hLCString(), nullptr);
  set(1).addProperty(Property("BEHIND", 1));
  store.close();
  EXPECT_EQ(namesOf(set(1)), std::vector<std::string>{"OLD"});
}

TEST_F(StoreWithFurtherSetsTest, CloseClosesTheFurtherSetThenThePrimeSet) {
  // Close first closes the active further set b_, then the prime set s, and makes the prime set
  // active again while keeping the listing.
  store.close();
  EXPECT_EQ(log, (std::vector<std::string>{"set3 close b_", "set1 close s"}));
  EXPECT_FALSE(store.isOpen());
  EXPECT_EQ(store.activeId(), 1);
  EXPECT_EQ(elementsOf(set(1), StoreImp::ATTRIBUTESET_NAMES), (std::vector<std::string>{"a", "b"}));
}

TEST_F(StoreWithFurtherSetsTest, CreateOnAClosedStoreStartsFromANewPrimeSet) {
  store.close();
  log.clear();
  // Create on the closed store takes set 4 as the new prime set, which lists only itself.
  store.create(hLCString("t"), hLCString("c"), hLCString("d"), KeyList(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"set4 create t c d keys=0"}));
  EXPECT_EQ(store.primeId(), 4);
  EXPECT_EQ(store.activeId(), 4);
  EXPECT_EQ(store.getAttributeSetList().size(), 1u);
  // The sets of the previous store are released: a further set a made now
  // is a new one.
  store.createAttributeSet(hLCString("a"), KeyList());
  store.openAttributeSet(hLCString("t"));
  store.openAttributeSet(hLCString("a"));
  EXPECT_EQ(store.activeId(), 5);
}

TEST_F(StoreImpTest, ComparisonsAssignmentAndCloningAreRefused) {
  queueSets(1);
  TestStore other(project);
  // Comparison, assignment from properties and cloning are all refused with these exact reports.
  // One set is queued only so that set(1) exists.
  EXPECT_EQ(failure([&] { (void)(store == other); }), "StoreImp::operator==(): Need code, what does this mean?");
  EXPECT_EQ(failure([&] { (void)(store != other); }), "StoreImp::operator!=(): Need code, what does this mean?");
  EXPECT_EQ(failure([&] { static_cast<Store&>(store) = PropertyI(); }),
            "StoreImp::operator=(): Need code, what does this mean?");
  EXPECT_EQ(failure([&] { store.doCreateAttributeSetClone(set(1)); }),
            "StoreImp::doCreateAttributeSetClone: Need code in derived class.");
  EXPECT_TRUE(log.empty());
}

// With nothing queued, a store on a unit-test project gets the factory's own
// set: an in-memory set, which the store creates and fills.
TEST_F(StoreImpTest, WithoutQueuedSetsTheFactoryMakesTheSets) {
  // With nothing queued, the unit-test project gets the factory's own set, which the store creates
  // and fills.
  store.create(hLCString("mem"), hLCString("seismic"), hLCString("3d"), KeyList(), nullptr);
  store.addAttribute(Attribute("V", "", hINT32, 1, 0.0, 0.0));
  store.addInstances(3);
  store.createAttributeSet(hLCString("extra"), KeyList());
  // The new further set extra is empty. Switching back to mem shows the three instances that were
  // added.
  EXPECT_EQ(store.getNInstances(), 0u);
  store.openAttributeSet(hLCString("mem"));
  EXPECT_EQ(store.getNInstances(), 3u);
  EXPECT_TRUE(store.hasAttribute(hUCString("V")));
}

// The factory gives in-memory sets to projects of these types too: the store
// keeps the further sets it made, so switching back reaches the data written,
// also after the store is closed and opened again. A store that was never
// created here holds nothing and is refused when opened.
TEST_F(StoreImpTest, StoresOverInMemorySetsKeepTheirFurtherSets) {
  // Each project type gets the factory's in-memory sets, shown by the counts and values that
  // survive the switches below.
  for (ProjectType::PROJECT_TYPE type : {ProjectType::NOTYPE, ProjectType::HESK, ProjectType::UNITTEST}) {
    SCOPED_TRACE(text(ProjectType::getProjectTypeName(type)));
    hHandle<Project> typed(new ProjectTestStub(type));
    StoreImp memory(typed);
    memory.create(hLCString("s"), hLCString("seismic"), hLCString("3d"), KeyList(), nullptr);
    memory.createAttributeSet(hLCString("a"), KeyList());
    memory.addAttribute(Attribute("V", "", hINT32, 1, 0.0, 0.0));
    memory.addInstances(2);
    Attribute values("V", "", hINT32, 1, 0.0, 0.0);
    values.resize(2, nullptr, nullptr, nullptr);
    values.setInt32(1, 7);
    values.setInt32(2, 9);
    // The values 7 and 9 go to further set a, which is active after createAttributeSet.
    memory.write(values, 1, 2);

    memory.openAttributeSet(hLCString("s"));
    // The prime set has no instances, so the data is only in a.
    EXPECT_EQ(memory.getNInstances(), 0u);
    memory.openAttributeSet(hLCString("a"));
    // The switch reaches the same set the store created, so the two instances are still there.
    EXPECT_EQ(memory.getNInstances(), 2u);
    memory.updateAttributeSet(hLCString("a"));
    // Updating a and adding one instance gives 3, and close keeps the set with the store.
    memory.addInstances(1);
    memory.close();

    memory.open(hLCString("s"), 0, hLCString("seismic"), hLCString("3d"), nullptr);
    memory.openAttributeSet(hLCString("a"));
    // Opened again, the store still reaches its created set a, with 3 instances and the values
    // written earlier.
    ASSERT_EQ(memory.getNInstances(), 3u);
    Attribute back("V", "", hINT32, 1, 0.0, 0.0);
    memory.read(back, 1, 2);
    EXPECT_EQ(back.getInt32(1), 7);
    EXPECT_EQ(back.getInt32(2), 9);

    // A new store has created nothing, so the in-memory set refuses to open s and the store stays
    // closed.
    StoreImp never(typed);
    EXPECT_EQ(failure([&] { never.open(hLCString("s"), 0, hLCString("seismic"), hLCString("3d"), nullptr); }),
              "InMemoryAttributeSet::open: The AttributeSet 's' does not exist in memory.");
    EXPECT_FALSE(never.isOpen());
  }
}

}  // namespace
