#include "framework/StoreImp.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/Property.h"
#include "model/testing/AttributeSetTestStub.h"
#include "naming/FullStoreName.h"
#include "utility/Message.h"
#include "utility/testing/TestSupport.h"

namespace {

std::string text(hString const& s) { return testText(s); }

// A set that keeps its name, class, subclass, version and open state, logs
// the calls that the store core makes on it into a shared log, and refuses to
// be opened under the names in refused.
class FakeSet : public AttributeSetTestStub {
 public:
  FakeSet(std::vector<std::string>& log, std::set<std::string> const& refused, int id)
      : myLog(log), myRefused(refused), myId(id) {}

  int id() const { return myId; }

  bool isOpen() const override { return myOpen; }
  void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const*) override {
    log("create " + text(name) + " " + text(className) + " " + text(subClass) +
        " keys=" + std::to_string(keys.getNKeys()));
    setUp(name, className, subClass);
    myVersion = 10 + myId;
  }
  void open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const*) override {
    log("open " + text(name) + " " + std::to_string(version) + " " + text(className) + " " + text(subClass));
    if (myRefused.count(text(name))) Message::fatal("FakeSet::open", 0, "no set %s", name.c_str());
    setUp(name, className, subClass);
  }
  void update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const*) override {
    log("update " + text(name) + " " + std::to_string(version) + " " + text(className) + " " + text(subClass));
    if (myRefused.count(text(name))) Message::fatal("FakeSet::update", 0, "no set %s", name.c_str());
    setUp(name, className, subClass);
  }
  void close() override {
    log("close " + text(myName));
    myOpen = false;
  }
  hLCString getName() const override { return myName; }
  hLCString getClass() const override { return myClass; }
  hLCString getSubClass() const override { return mySubClass; }
  int getVersion() const override { return myVersion; }
  unsigned int getNInstances() const override { return 100 + static_cast<unsigned int>(myId); }
  void read(Attribute& values, unsigned int first, unsigned int last) const override {
    log("read " + text(values.getName()) + " " + std::to_string(first) + " " + std::to_string(last));
  }
  void write(Attribute const& values, unsigned int first, unsigned int last) override {
    log("write " + text(values.getName()) + " " + std::to_string(first) + " " + std::to_string(last));
  }

 private:
  void setUp(hLCString const& name, hLCString const& className, hLCString const& subClass) {
    myName = name;
    myClass = className;
    mySubClass = subClass;
    myOpen = true;
  }
  void log(std::string const& call) const { myLog.push_back("set" + std::to_string(myId) + " " + call); }

  std::vector<std::string>& myLog;
  std::set<std::string> const& myRefused;
  int myId;
  bool myOpen = false;
  hLCString myName, myClass, mySubClass;
  int myVersion = 0;
};

// A store whose sets are FakeSets, numbered in the order made (the first is
// 1). The first set made can be given properties before anyone uses it.
class TestStore : public StoreImp {
 public:
  TestStore() : StoreImp(hHandle<Project>()) {}

  mutable std::vector<std::string> log;
  std::set<std::string> refused;
  mutable std::vector<hHandle<AttributeSet> > made;
  std::vector<Property> firstSetProperties;

  FakeSet& set(int id) const { return dynamic_cast<FakeSet&>(*made.at(static_cast<std::size_t>(id - 1))); }
  int activeId() const { return dynamic_cast<FakeSet&>(*myActiveSet).id(); }
  int primeId() const { return dynamic_cast<FakeSet&>(*myPrimeSet).id(); }

  using StoreImp::doCreateAttributeSetClone;

 protected:
  hHandle<AttributeSet> doCreateAttributeSet(hHandle<Project> const&) const override {
    int id = static_cast<int>(made.size()) + 1;
    log.push_back("make set" + std::to_string(id));
    hHandle<AttributeSet> set(new FakeSet(log, refused, id));
    if (id == 1) {
      for (Property const& p : firstSetProperties) set->addProperty(p);
    }
    made.push_back(set);
    return set;
  }
  void doCreate() override { log.push_back("doCreate"); }
};

hString const* texts(std::vector<hString>& v) { return v.data(); }

Property namesProperty(std::vector<hString> names) {
  return Property(StoreImp::ATTRIBUTESET_NAMES, static_cast<unsigned int>(names.size()), texts(names));
}

Property versionsProperty(std::vector<int> versions) {
  return Property(StoreImp::ATTRIBUTESET_VERSIONS, static_cast<unsigned int>(versions.size()), versions.data());
}

std::vector<std::string> elementsOf(PropertyI const& owner, hUCString const& name) {
  std::vector<std::string> elements;
  PropertyI::const_iterator p = owner.findProperty(name);
  if (p == owner.endProperty()) return elements;
  for (unsigned int i = 1; i <= p->getNElements(); ++i) {
    elements.push_back(p->getDataType() == hSTRING ? text(p->getString(i)) : std::to_string(p->getInt32(i)));
  }
  return elements;
}

// A store s (class "seismic", subclass "3d") with further sets a and b, made
// by create and createAttributeSet.
void createWithTwoFurtherSets(TestStore& store) {
  store.create(hLCString("s"), hLCString("seismic"), hLCString("3d"), KeyList(), nullptr);
  store.createAttributeSet(hLCString("a"), KeyList());
  store.createAttributeSet(hLCString("b"), KeyList());
  store.log.clear();
}

class StoreImpTest : public QuietTest {};

TEST_F(StoreImpTest, NewStoreMakesItsPrimeSetOnFirstUseAndRefusesWhileClosed) {
  TestStore store;
  EXPECT_TRUE(store.log.empty());
  EXPECT_FALSE(store.isOpen());
  EXPECT_EQ(failure([&] { store.getName(); }), "StoreImp::getName: The store has not been opened yet!");
  EXPECT_EQ(store.log, std::vector<std::string>{"make set1"});

  Attribute v("V%D", "", hINT32, 1, 0.0, 0.0);
  std::vector<unsigned int> sizes;
  std::list<Attribute> list;
  KeyList keys;
  struct Case {
    std::function<void()> call;
    char const* expected;
  };
  std::string const notOpen = "The store has not been opened yet";
  std::vector<Case> const cases = {
      {[&] { store.getNInstances(); }, "StoreImp::getNInstances: The store has not been opened yet!"},
      {[&] { store.getClass(); }, "StoreImp::getClass: The store has not been opened yet!"},
      {[&] { store.getSubClass(); }, "StoreImp::getSubClass: The store has not been opened yet!"},
      {[&] { store.getVersion(); }, "StoreImp::getVersion: The store has not been opened yet!"},
      {[&] { store.getKeyList(); }, "StoreImp::getKeyList: The store has not been opened yet!"},
      {[&] { store.getKeyList(keys); }, "StoreImp::getKeyList: The store has not been opened yet!"},
      {[&] { store.getNAttributes(); }, "StoreImp::getNAttributes: The store has not been opened yet!"},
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
      {[&] { store.clearProperties(); },
       "StoreImp::clearProperties: The store '' has not been opened for modification!"},
      {[&] { store.updateAttributeSet(hLCString("a")); },
       "StoreImp::updateAttributeSet: The store '' has not been opened for modification!"},
      {[&] { store.createAttributeSet(hLCString("a"), KeyList()); },
       "StoreImp::createAttributeSet: The store '' has not been opened for modification!"},
  };
  for (Case const& c : cases) EXPECT_EQ(failure(c.call), c.expected);
  EXPECT_EQ(store.log, std::vector<std::string>{"make set1"});
  EXPECT_TRUE(store.getProject().isEmpty());
}

TEST_F(StoreImpTest, OpenAndUpdateGoToThePrimeSet) {
  TestStore store;
  store.open(hLCString("abc"), 4, hLCString("seismic"), hLCString("3d"), nullptr);
  EXPECT_TRUE(store.isOpen());
  EXPECT_EQ(failure([&] { store.open(hLCString("abc"), 4, hLCString(), hLCString(), nullptr); }),
            "StoreImp::open: The store 'abc' has already been opened!");
  EXPECT_EQ(failure([&] { store.update(hLCString("abc"), 4, hLCString(), hLCString(), nullptr); }),
            "StoreImp::update: The store 'abc' has already been opened!");
  EXPECT_EQ(failure([&] { store.create(hLCString("abc"), hLCString("c"), hLCString("d"), KeyList(), nullptr); }),
            "StoreImp::create: Store is already open as abc");
  EXPECT_EQ(failure([&] { store.addInstances(1); }),
            "StoreImp::addInstances: The store 'abc' has not been opened for modification!");
  EXPECT_EQ(text(store.getName()), "abc");
  EXPECT_EQ(text(store.getClass()), "seismic");
  EXPECT_EQ(text(store.getSubClass()), "3d");
  EXPECT_EQ(store.getNInstances(), 101u);
  store.close();
  store.update(hLCString("abc"), 5, hLCString(), hLCString(), nullptr);
  store.addInstances(1);
  store.close();
  // Closed and opened again: the same prime set.
  std::vector<std::string> const expected = {"make set1", "set1 open abc 4 seismic 3d", "set1 close abc",
                                             "set1 update abc 5  ", "set1 close abc"};
  EXPECT_EQ(store.log, expected);
  EXPECT_EQ(store.made.size(), 1u);
}

TEST_F(StoreImpTest, OpenWithAFullStoreNameMakesItsAttributeSetActive) {
  TestDirectory dir;
  useTestRelease(dir, "missing.ini");
  dir.write("rel/SystemFiles/SystemPropertyTable2.txt", "");
  TestStore store;
  store.firstSetProperties = {namesProperty({"velocity"}), versionsProperty({4})};
  store.open(FullStoreName(hString("proj:abc.2/velocity")), hLCString("seismic"), hLCString("3d"), nullptr);
  std::vector<std::string> const expected = {"make set1", "set1 open abc 2 seismic 3d", "make set2",
                                             "set2 open velocity_ 4 attributeset seismic"};
  EXPECT_EQ(store.log, expected);
  EXPECT_EQ(store.activeId(), 2);
  EXPECT_EQ(text(store.getAttributeSetName()), "velocity");
  store.close();

  TestStore plain;
  plain.update(FullStoreName(hString("proj:abc.2")), hLCString("seismic"), hLCString("3d"), nullptr);
  EXPECT_EQ(plain.log, (std::vector<std::string>{"make set1", "set1 update abc 2 seismic 3d"}));
  EXPECT_EQ(plain.activeId(), 1);
}

TEST_F(StoreImpTest, FurtherSetsAreListedInThePrimeSetOnly) {
  TestStore store;
  store.create(hLCString("s"), hLCString("seismic"), hLCString("3d"), KeyList(), nullptr);
  store.addProperty(Property("OWNER", hString("me")));
  store.createAttributeSet(hLCString("A"), KeyList());
  store.createAttributeSet(hLCString("b"), KeyList());
  std::vector<std::string> const expected = {"doCreate",
                                             "make set1",
                                             "set1 create s seismic 3d keys=0",
                                             "make set2",
                                             "set2 create a_ attributeset seismic keys=0",
                                             "set2 close a_",
                                             "make set3",
                                             "set3 create b_ attributeset seismic keys=0"};
  EXPECT_EQ(store.log, expected);
  std::list<hLCString> names = store.getAttributeSetList();
  std::vector<std::string> listed;
  for (hLCString const& n : names) listed.push_back(text(n));
  EXPECT_EQ(listed, (std::vector<std::string>{"s", "a", "b"}));
  EXPECT_EQ(elementsOf(store.set(1), StoreImp::ATTRIBUTESET_NAMES), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(elementsOf(store.set(1), StoreImp::ATTRIBUTESET_VERSIONS), (std::vector<std::string>{"12", "13"}));
  EXPECT_EQ(store.activeId(), 3);
  EXPECT_EQ(text(store.getAttributeSetName()), "b");
  // The store's name and class stay the prime set's; the rest is the active set's.
  EXPECT_EQ(text(store.getName()), "s");
  EXPECT_EQ(store.getNInstances(), 103u);

  store.openAttributeSet(hLCString("s"));
  EXPECT_EQ(store.activeId(), 1);
  EXPECT_FALSE(store.hasProperty(StoreImp::ATTRIBUTESET_NAMES));
  EXPECT_FALSE(store.hasProperty(StoreImp::ATTRIBUTESET_VERSIONS));
  EXPECT_TRUE(store.hasProperty(hUCString("OWNER")));
  EXPECT_TRUE(store.set(1).hasProperty(hUCString("OWNER")));
  EXPECT_EQ(text(store.getAttributeSetName()), "s");
}

TEST_F(StoreImpTest, CreatingAFurtherSetTwiceOrUnderTheStoreNameIsRefused) {
  TestStore store;
  createWithTwoFurtherSets(store);
  char const* origin = "StoreImp::createAttributeSet: ";
  EXPECT_EQ(failure([&] { store.createAttributeSet(hLCString("a"), KeyList()); }),
            std::string(origin) + "Cannot create an AttributeSet called 'a' in Store 's' because one already exists.");
  EXPECT_EQ(failure([&] { store.createAttributeSet(hLCString("s"), KeyList()); }),
            std::string(origin) + "Cannot create an AttributeSet that has that same name as the Store 's'.");
  EXPECT_EQ(failure([&] { store.createAttributeSet(hLCString(" "), KeyList()); }),
            std::string(origin) + "Cannot create an AttributeSet that has that same name as the Store 's'.");
  EXPECT_TRUE(store.log.empty());
  EXPECT_EQ(store.activeId(), 3);
}

TEST_F(StoreImpTest, SwitchingSetsClosesTheFurtherSetAndOpensByFullSetName) {
  TestStore store;
  createWithTwoFurtherSets(store);
  EXPECT_EQ(failure([&] { store.openAttributeSet(hLCString("zz")); }),
            "StoreImp::mySwitchActiveSet: The AttributeSet 'zz' is not a member of the Store 's'.");
  EXPECT_EQ(store.activeId(), 3);
  EXPECT_TRUE(store.log.empty());

  store.openAttributeSet(hLCString("a"));
  store.openAttributeSet(hLCString(""));
  store.updateAttributeSet(hLCString("b"));
  store.openAttributeSet(hLCString("s"));
  std::vector<std::string> const expected = {"set3 close b_", "make set4", "set4 open a_ 12 attributeset seismic",
                                             "set4 close a_", "make set5", "set5 update b_ 13 attributeset seismic",
                                             "set5 close b_"};
  EXPECT_EQ(store.log, expected);
  EXPECT_EQ(store.activeId(), 1);
}

TEST_F(StoreImpTest, FurtherSetUnderTheOlderNameOpensAtTheSecondAttempt) {
  TestStore store;
  createWithTwoFurtherSets(store);
  store.refused = {"a_"};
  store.openAttributeSet(hLCString("a"));
  EXPECT_EQ(store.log.back(), "set4 open aset_a 12 attributeset seismic");
  EXPECT_EQ(text(store.getAttributeSetName()), "a");

  store.refused = {"b_", "aset_b"};
  EXPECT_EQ(failure([&] { store.openAttributeSet(hLCString("b")); }), "FakeSet::open: no set b_");
  EXPECT_EQ(store.log.back(), "set5 open aset_b 13 attributeset seismic");
  EXPECT_EQ(store.activeId(), 5);
  EXPECT_FALSE(store.set(4).isOpen());
}

TEST_F(StoreImpTest, VersionLookUpNeedsBothBookkeepingProperties) {
  TestStore store;
  store.firstSetProperties = {namesProperty({"a"})};
  store.open(hLCString("s"), 0, hLCString("c"), hLCString("d"), nullptr);
  EXPECT_EQ(failure([&] { store.openAttributeSet(hLCString("a")); }),
            "StoreImp::myGetVersionOfSet: The required Property 'ATTRIBUTESET_VERSIONS' does not exist in Store 's'.");
  EXPECT_EQ(store.activeId(), 1);
}

TEST_F(StoreImpTest, SetNamesLoseTheirSuffixOrOlderPrefix) {
  struct Case {
    char const* store;
    char const* expected;
  };
  std::vector<Case> const cases = {{"aset_x", "x"}, {"t_", "t"}, {"plain", "plain"}, {"aset_y_", "aset_y"}};
  for (Case const& c : cases) {
    TestStore store;
    store.open(hLCString(c.store), 0, hLCString(), hLCString(), nullptr);
    EXPECT_EQ(text(store.getAttributeSetName()), c.expected);
    EXPECT_EQ(text(store.getPrimaryAttributeSetName()), c.expected);
  }
}

TEST_F(StoreImpTest, PropertyChangesNeedAWritableStoreAndReachThePrimeSet) {
  TestStore readOnly;
  readOnly.open(hLCString("s"), 0, hLCString(), hLCString(), nullptr);
  EXPECT_EQ(failure([&] { readOnly.addProperty(Property("P", 1)); }),
            "StoreImp::addProperty: The store 's' has not been opened for modification!");

  TestStore store;
  store.firstSetProperties = {Property("OLD", 1), namesProperty({"a"}), versionsProperty({3})};
  store.update(hLCString("s"), 0, hLCString(), hLCString(), nullptr);
  EXPECT_TRUE(store.hasProperty(hUCString("OLD")));
  EXPECT_FALSE(store.hasProperty(StoreImp::ATTRIBUTESET_NAMES));
  store.addProperty(Property("P", 1));
  EXPECT_TRUE(store.hasProperty(hUCString("P")));
  EXPECT_TRUE(store.set(1).hasProperty(hUCString("P")));
  store.removeProperty(hUCString("OLD"));
  EXPECT_FALSE(store.set(1).hasProperty(hUCString("OLD")));
  store.removeProperty(store.findProperty(hUCString("P")));
  EXPECT_FALSE(store.hasProperty(hUCString("P")));
  EXPECT_FALSE(store.set(1).hasProperty(hUCString("P")));
  store.addProperty(Property("Q", 2));
  store.clearProperties();
  EXPECT_EQ(store.getNProperties(), 0u);
  EXPECT_FALSE(store.set(1).hasProperty(hUCString("Q")));
  EXPECT_EQ(elementsOf(store.set(1), StoreImp::ATTRIBUTESET_NAMES), std::vector<std::string>{"a"});
  EXPECT_EQ(elementsOf(store.set(1), StoreImp::ATTRIBUTESET_VERSIONS), std::vector<std::string>{"3"});
  EXPECT_EQ(failure([&] { store.setPropertyList(PropertyI()); }), "StoreImp::setPropertyList: need code here");

  // With a further set active, properties are that set's.
  store.openAttributeSet(hLCString("a"));
  store.addProperty(Property("F", 1));
  EXPECT_TRUE(store.set(2).hasProperty(hUCString("F")));
  EXPECT_TRUE(store.hasProperty(hUCString("F")));
  EXPECT_FALSE(store.set(1).hasProperty(hUCString("F")));
  PropertyI other;
  other.addProperty(Property("G", 1));
  store.setPropertyList(other);
  EXPECT_TRUE(store.set(2).hasProperty(hUCString("G")));
}

TEST_F(StoreImpTest, ClosingAWritableStoreRewritesThePrimeSetProperties) {
  TestStore store;
  store.firstSetProperties = {Property("OLD", 1), namesProperty({"a"}), versionsProperty({3})};
  store.open(hLCString("s"), 0, hLCString(), hLCString(), nullptr);
  // Behind the store's back: not rewritten by closing a read-only store.
  store.set(1).addProperty(Property("EXTRA", 1));
  store.close();
  EXPECT_TRUE(store.set(1).hasProperty(hUCString("EXTRA")));

  store.update(hLCString("s"), 0, hLCString(), hLCString(), nullptr);
  store.set(1).addProperty(Property("EXTRA2", 1));
  store.addProperty(Property("NEW", 1));
  store.close();
  PropertyI const& prime = store.set(1);
  std::vector<std::string> names;
  for (PropertyI::const_iterator p = prime.beginProperty(); p != prime.endProperty(); ++p)
    names.push_back(text(p->getName()));
  EXPECT_EQ(names, (std::vector<std::string>{"ATTRIBUTESET_NAMES", "ATTRIBUTESET_VERSIONS", "EXTRA", "NEW", "OLD"}));
}

TEST_F(StoreImpTest, CloseClosesTheFurtherSetThenThePrimeSet) {
  TestStore store;
  createWithTwoFurtherSets(store);
  store.close();
  EXPECT_EQ(store.log, (std::vector<std::string>{"set3 close b_", "set1 close s"}));
  EXPECT_FALSE(store.isOpen());
  EXPECT_EQ(store.activeId(), 1);
}

TEST_F(StoreImpTest, CreateOnAClosedStoreStartsFromANewPrimeSet) {
  TestStore store;
  createWithTwoFurtherSets(store);
  store.close();
  store.log.clear();
  store.create(hLCString("t"), hLCString("c"), hLCString("d"), KeyList(), nullptr);
  EXPECT_EQ(store.log, (std::vector<std::string>{"doCreate", "make set4", "set4 create t c d keys=0"}));
  EXPECT_EQ(store.primeId(), 4);
  EXPECT_EQ(store.getAttributeSetList().size(), 1u);
}

TEST_F(StoreImpTest, ComparisonsAndCloningAreRefused) {
  TestStore store;
  TestStore other;
  EXPECT_EQ(failure([&] { (void)(store == other); }), "StoreImp::operator==(): Need code, what does this mean?");
  EXPECT_EQ(failure([&] { (void)(store != other); }), "StoreImp::operator!=(): Need code, what does this mean?");
  EXPECT_EQ(failure([&] { static_cast<Store&>(store) = PropertyI(); }),
            "StoreImp::operator=(): Need code, what does this mean?");
  FakeSet set(store.log, store.refused, 9);
  EXPECT_EQ(failure([&] { store.doCreateAttributeSetClone(set); }),
            "StoreImp::doCreateAttributeSetClone: Need code in derived class.");
}

}  // namespace
