/*
 * Tests for the in-memory store: further sets keep their data and are found by name, the
 * pack/unpack frame round-trips and refused frames leave the store unchanged, copies are
 * independent, the forwarded operations reach the active set, the attribute change number follows
 * only attribute changes, and ranges load from another store. The helpers build the same three-set
 * store with fill and render the active set as one line of text with contentOf, so each
 * expectation is a string compare. Frames are written by hand with storeFrame to feed unpack bad
 * or newer input.
 */
#include "framework/InMemoryStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/InMemoryAttributeSet.h"
#include "framework/Project.h"
#include "framework/testing/StoreTestStub.h"
#include "model/AttributeSetBuffer.h"
#include "model/Packer.h"
#include "model/Property.h"
#include "model/testing/AttributeTestSupport.h"
#include "model/testing/PackerTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

std::string text(hString const& s) { return testText(s); }

// Attribute copies carry no values, so the attributes that the tests fill
// live here and are handed out by reference.
Attribute& ints(char const* name, std::vector<int> const& values) {
  // A std::list keeps the address of every earlier element when another is added, so each returned
  // reference stays valid for the rest of the run.
  static std::list<Attribute> attributes;
  attributes.emplace_back(name, "", hINT32, 1, 0.0, 0.0);
  Attribute& a = attributes.back();
  a.resize(static_cast<unsigned int>(values.size()), nullptr, nullptr, nullptr);
  // Instances are numbered from 1, so value i goes to instance i + 1.
  for (unsigned int i = 0; i < values.size(); ++i) a.setInt32(i + 1, values[i]);
  return a;
}

// A one-element int32 attribute that carries no values, used as a key or attribute description.
Attribute description(char const* name) { return Attribute(name, "", hINT32, 1, 0.0, 0.0); }

KeyList keysNamed(std::vector<char const*> const& names) {
  KeyList keys;
  for (char const* n : names) keys.addKey(description(n));
  return keys;
}

// The active set's name, count, keys and attributes with values, as text.
std::string contentOf(Store const& store) {
  // For example, set b of fill renders as "b n=1 keys:Y |Y:21 ". The read is skipped when the set
  // has no instances, so an empty set shows "|K:" with no values.
  std::ostringstream out;
  out << text(store.getAttributeSetName()) << " n=" << store.getNInstances() << " keys:";
  for (Attribute const& k : store.getKeyList()) out << text(k.getName()) << " ";
  for (Attribute const& a : store.getAttributeList()) {
    Attribute values = a;
    if (store.getNInstances() > 0) store.read(values, 1, 0);
    out << "|" << text(a.getName()) << ":";
    for (double v : attributeValues(values)) out << v << " ";
  }
  return out.str();
}

// Names joined with a trailing space, e.g. "s a b ".
std::string setList(Store const& store) {
  std::string s;
  for (hLCString const& n : store.getAttributeSetList()) s += text(n) + " ";
  return s;
}

// Store s (class "seismic", subclass "3d") keyed by CDP with 3 instances and a
// property, further set a with 2 instances and further set b with 1, b active.
void fill(InMemoryStore& store) {
  // Each createAttributeSet makes the new set active, so the instances, writes and property that
  // follow it belong to that set: OF_A goes to a, not to s.
  store.create(hLCString("s"), hLCString("seismic"), hLCString("3d"), keysNamed({"CDP"}), nullptr);
  store.addInstances(3);
  store.write(ints("CDP", {7, 8, 9}), 1, 3);
  store.addProperty(Property("OWNER", hString("me")));
  store.createAttributeSet(hLCString("a"), keysNamed({"X"}));
  store.addInstances(2);
  store.write(ints("X", {11, 12}), 1, 2);
  store.addProperty(Property("OF_A", 1));
  store.createAttributeSet(hLCString("b"), keysNamed({"Y"}));
  store.addInstances(1);
  store.write(ints("Y", {21}), 1, 1);
}

class InMemoryStoreTest : public QuietTest {};

TEST_F(InMemoryStoreTest, FurtherSetsKeepTheirDataAndAreFoundByName) {
  InMemoryStore store{hHandle<Project>()};
  fill(store);
  // The prime set comes first, then the further sets in the order they were created.
  EXPECT_EQ(setList(store), "s a b ");
  EXPECT_EQ(contentOf(store), "b n=1 keys:Y |Y:21 ");
  store.openAttributeSet(hLCString("a"));
  EXPECT_EQ(contentOf(store), "a n=2 keys:X |X:11 12 ");
  EXPECT_TRUE(store.hasProperty(hUCString("OF_A")));
  store.openAttributeSet(hLCString("s"));
  EXPECT_EQ(contentOf(store), "s n=3 keys:CDP |CDP:7 8 9 ");
  EXPECT_TRUE(store.hasProperty(hUCString("OWNER")));
  EXPECT_FALSE(store.hasProperty(hUCString("OF_A")));
  store.close();

  // Opened again under any name, the same content.
  store.open(hLCString("anything"), 3, hLCString(), hLCString(), nullptr);
  EXPECT_EQ(text(store.getName()), "s");
  store.openAttributeSet(hLCString("b"));
  EXPECT_EQ(contentOf(store), "b n=1 keys:Y |Y:21 ");
  EXPECT_EQ(failure([&] { store.addInstances(1); }),
            "StoreImp::addInstances: The store 's' has not been opened for modification!");
}

// A store that lets the tests call the look-up of sets directly.
class FindingStore : public InMemoryStore {
 public:
  // Brings the protected look-up into public view for the tests.
  FindingStore() : InMemoryStore(hHandle<Project>()) {}
  using InMemoryStore::doFindAttributeSet;
};

// The look-up opens a closed set only long enough to read its name, so a and b must still be
// closed afterwards, and the store itself stays open. An unknown name ends in the fatal message.
TEST_F(InMemoryStoreTest, FindingASetLeavesClosedSetsClosed) {
  FindingStore store;
  fill(store);
  store.openAttributeSet(hLCString("s"));
  hHandle<AttributeSet> a = store.doFindAttributeSet(hLCString("a"));
  EXPECT_TRUE(dynamic_cast<InMemoryAttributeSet&>(*a).hasAttribute(hUCString("X")));
  EXPECT_FALSE(a->isOpen());
  hHandle<AttributeSet> b = store.doFindAttributeSet(hLCString("b"));
  EXPECT_FALSE(b->isOpen());
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(store.isOpen());
  EXPECT_EQ(failure([&] { store.doFindAttributeSet(hLCString("zz")); }),
            "InMemoryStore::doFindAttributeSet: AttributeSet zz not found in Store s");
}

// A store frame written by hand around the given set frames.
std::unique_ptr<Packer> storeFrame(short magic, short version, char const* className, int nSets,
                                   std::vector<InMemoryAttributeSet const*> const& sets, bool extra) {
  // The same field order that InMemoryStore::pack writes. nSets may differ from the number of set
  // frames, and extra adds a trailing string inside the frame, so tests can build frames that
  // unpack must refuse or skip.
  Packer p(0);
  p.packFrame(magic, version);
  p.pack(hString("s"));
  p.pack(hString(className));
  p.pack(hString("3d"));
  p.pack(nSets);
  for (InMemoryAttributeSet const* set : sets) p.pack(*set);
  if (extra) p.pack(hString("from a newer writer"));
  p.endFrame();
  // The bytes written are handed to received, whose result the tests unpack.
  return received(p);
}

// The store lists its sets from the prime set's bookkeeping properties, so zz is listed. Yet no
// set in the store has that name, so the look-up fails when zz is opened.
TEST_F(InMemoryStoreTest, ListedSetThatTheStoreDoesNotHoldIsNotFound) {
  // A prime set whose bookkeeping names a set zz that no frame carries.
  InMemoryAttributeSet prime{hHandle<Project>()};
  prime.create(hLCString("s"), hLCString("seismic"), hLCString("3d"), KeyList(), nullptr);
  prime.addProperty(Property(StoreImp::ATTRIBUTESET_NAMES, hString("zz")));
  prime.addProperty(Property(StoreImp::ATTRIBUTESET_VERSIONS, 0));
  std::unique_ptr<Packer> in = storeFrame(3063, 1, "seismic", 1, {&prime}, false);
  InMemoryStore store{hHandle<Project>()};
  store.unpack(*in);
  EXPECT_EQ(setList(store), "s zz ");
  EXPECT_EQ(failure([&] { store.openAttributeSet(hLCString("zz")); }),
            "InMemoryStore::doFindAttributeSet: AttributeSet zz not found in Store s");
}

TEST_F(InMemoryStoreTest, PackAndUnpackIntoANewStore) {
  InMemoryStore single{hHandle<Project>()};
  single.create(hLCString("one"), hLCString("c"), hLCString("d"), keysNamed({"K"}), nullptr);
  single.addInstances(2);
  single.write(ints("K", {5, 6}), 1, 2);
  Packer p1(0);
  p1.pack(single);
  std::unique_ptr<Packer> in1 = received(p1);
  // The header is read by hand to check the layout: magic 3063, version 1, and a count of 1 for a
  // store with only its prime set.
  short magic = 0, version = 0;
  in1->unpackFrame(magic, version);
  hString name, className, subClass;
  in1->unpack(name);
  in1->unpack(className);
  in1->unpack(subClass);
  int nSets = 0;
  in1->unpack(nSets);
  EXPECT_EQ(magic, 3063);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(nSets, 1);

  InMemoryStore store{hHandle<Project>()};
  fill(store);
  Packer packer(0);
  packer.pack(store);
  std::unique_ptr<Packer> in = received(packer);
  InMemoryStore back{hHandle<Project>()};
  back.unpack(*in);
  EXPECT_TRUE(back.isOpen());
  EXPECT_EQ(text(back.getName()), "s");
  EXPECT_EQ(text(back.getClass()), "seismic");
  EXPECT_EQ(text(back.getSubClass()), "3d");
  EXPECT_EQ(setList(back), "s a b ");
  EXPECT_EQ(contentOf(back), "s n=3 keys:CDP |CDP:7 8 9 ");
  EXPECT_TRUE(back.hasProperty(hUCString("OWNER")));
  // The bookkeeping property that names the further sets must not be visible as an ordinary
  // property after unpack.
  EXPECT_FALSE(back.hasProperty(StoreImp::ATTRIBUTESET_NAMES));
  // After unpack the store is writable: 3 instances plus 1 gives 4.
  back.addInstances(1);
  EXPECT_EQ(back.getNInstances(), 4u);
  for (char const* further : {"a", "b"}) {
    store.openAttributeSet(hLCString(further));
    back.openAttributeSet(hLCString(further));
    EXPECT_EQ(contentOf(back), contentOf(store));
  }
  back.openAttributeSet(hLCString("a"));
  EXPECT_TRUE(back.hasProperty(hUCString("OF_A")));
}

// Each case must throw and leave the store's three sets and the content of set a as they were. The
// cases are: wrong magic; a store still open, which create refuses; a subclass without a class,
// refused by the scratch set's create before the store is touched; zero sets; a count of 2 with
// one set frame, which fails while reading; and trailing data in a version 1 frame, which the
// frame's end refuses. A null expected message accepts any failure.
TEST_F(InMemoryStoreTest, RefusedFramesLeaveTheStoreAsItWas) {
  InMemoryAttributeSet prime{hHandle<Project>()};
  prime.create(hLCString("other"), hLCString("c"), hLCString("d"), KeyList(), nullptr);
  struct Case {
    std::unique_ptr<Packer> in;
    bool closeFirst;
    char const* expected;
  };
  std::vector<Case> cases;
  cases.push_back({storeFrame(3064, 1, "seismic", 1, {&prime}, false), true,
                   "InMemoryStore::unpack(): Bad magic value, not an InMemoryStore."});
  cases.push_back(
      {storeFrame(3063, 1, "seismic", 1, {&prime}, false), false, "StoreImp::create: Store is already open as s"});
  cases.push_back({storeFrame(3063, 1, "", 1, {&prime}, false), true,
                   "CapiAttributeSet::create(): For AttributeSet 's': A subClass of '3d' cannot be specified without "
                   "also giving a class."});
  cases.push_back({storeFrame(3063, 1, "seismic", 0, {}, false), true,
                   "InMemoryStore::unpack(): Bad frame: 0 attribute sets in the "});
  cases.push_back({storeFrame(3063, 1, "seismic", 2, {&prime}, false), true, nullptr});
  cases.push_back({storeFrame(3063, 1, "seismic", 1, {&prime}, true), true, nullptr});
  for (Case& c : cases) {
    InMemoryStore store{hHandle<Project>()};
    fill(store);
    store.openAttributeSet(hLCString("a"));
    std::string const before = contentOf(store);
    if (c.closeFirst) store.close();
    Raised r = raisedBy([&] { store.unpack(*c.in); });
    ASSERT_TRUE(r.raised);
    if (c.expected != nullptr) {
      EXPECT_EQ((r.method + ": " + r.reason).substr(0, std::strlen(c.expected)), c.expected);
    }
    // A closed store is opened for update and set a made active again, so its content can be
    // compared with what it was before.
    if (c.closeFirst) {
      EXPECT_FALSE(store.isOpen());
      store.update(hLCString("s"), 0, hLCString(), hLCString(), nullptr);
      store.openAttributeSet(hLCString("a"));
    }
    EXPECT_EQ(setList(store), "s a b ");
    EXPECT_EQ(contentOf(store), before);
  }
}

// With version 2, unpack skips the rest of the frame instead of requiring its end, so the trailing
// string is ignored and the prime set is read.
TEST_F(InMemoryStoreTest, NewerStoreFrameIsReadAsFarAsThisVersionKnows) {
  InMemoryAttributeSet prime{hHandle<Project>()};
  prime.create(hLCString("s"), hLCString("c"), hLCString("d"), keysNamed({"K"}), nullptr);
  std::unique_ptr<Packer> in = storeFrame(3063, 2, "seismic", 1, {&prime}, true);
  InMemoryStore store{hHandle<Project>()};
  store.unpack(*in);
  EXPECT_EQ(contentOf(store), "s n=0 keys:K |K:");
}

// The copy starts open on the prime set and can be written. Writing 70 into its first CDP changes
// only the copy, and set a of the copy is a separate deep copy, so writes there leave the source's
// a at 11 12.
TEST_F(InMemoryStoreTest, CopyHoldsTheOpenPrimeCloneThenClosedCopies) {
  FindingStore store;
  fill(store);
  store.openAttributeSet(hLCString("s"));
  InMemoryStore copy(store);
  EXPECT_TRUE(copy.isOpen());
  EXPECT_EQ(contentOf(copy), contentOf(store));
  copy.write(ints("CDP", {70}), 1, 1);
  EXPECT_EQ(contentOf(store), "s n=3 keys:CDP |CDP:7 8 9 ");
  EXPECT_EQ(contentOf(copy), "s n=3 keys:CDP |CDP:70 8 9 ");
  copy.updateAttributeSet(hLCString("a"));
  EXPECT_EQ(contentOf(copy), "a n=2 keys:X |X:11 12 ");
  copy.write(ints("X", {-1, -2}), 1, 2);
  store.openAttributeSet(hLCString("a"));
  EXPECT_EQ(contentOf(store), "a n=2 keys:X |X:11 12 ");
}

// The const getAttributeAndData still gives update access: it marks CDP dirty in the buffer, and a
// value set through the reference (80 at instance 2) is what readAttributeAndData returns.
TEST_F(InMemoryStoreTest, ForwardedOperationsReachTheActiveSet) {
  InMemoryStore store{hHandle<Project>()};
  fill(store);
  store.openAttributeSet(hLCString("s"));
  InMemoryStore const& constStore = store;
  Attribute& cdp = constStore.getAttributeAndData(hUCString("CDP"));
  EXPECT_TRUE(store.getAttributeSetBuffer().isDirty(hUCString("CDP")));
  cdp.setInt32(2, 80);
  EXPECT_EQ(attributeValues(constStore.readAttributeAndData(Attribute::getNameID(hUCString("CDP")))),
            (std::vector<double>{7, 80, 9}));
  EXPECT_TRUE(store.hasAttribute(Attribute::getNameID(hUCString("CDP"))));
  EXPECT_TRUE(store.hasAttribute(hUCString("CDP")));
  store.addAttribute(description("E"));
  Attribute& e = ints("E", {1, 2, 3});
  store.setAttributeAndData(e);
  store.setKeyList(keysNamed({"E"}));
  // Instance 3 kept twice leaves two instances, both copies of it: CMP 9 9 and E 3 3.
  store.keepInstances({3, 3});
  store.renameAttribute(hUCString("CDP"), hUCString("CMP"));
  store.setClass(hLCString("Gridded"));
  store.setSubClass(hLCString("2D"));
  EXPECT_EQ(contentOf(store), "s n=2 keys:E |CMP:9 9 |E:3 3 ");
  // The class reads back in lower case.
  EXPECT_EQ(text(store.getClass()), "gridded");
  store.deleteAttribute(hUCString("E"));
  store.deleteInstances(1);
  // Deleting E also removes it from the key list, which leaves no keys.
  EXPECT_EQ(contentOf(store), "s n=1 keys:|CMP:9 ");
  EXPECT_EQ(failure([&] { store.deleteInstances(2); }),
            "InMemoryAttributeSet::deleteInstances: Cannot delete 2 instances from AttributeSet 's', which has 1.");
}

// The attributes' change number (AttributeChangeCount): kept over reads,
// writes and changes of the instances, the class or the keys; a new one after
// every change of the active set's attributes and of the set presented, the
// earlier set's number again when it is presented again; 0 while closed.
TEST_F(InMemoryStoreTest, AttributeChangeNumberMovesOnWithTheAttributesOnly) {
  // seen holds every number met so far. unchangedBy requires the last one again, and changedBy
  // requires a nonzero number never seen before.
  InMemoryStore store{hHandle<Project>()};
  fill(store);
  store.openAttributeSet(hLCString("s"));
  std::vector<unsigned long long> seen = {store.attributeChanges()};
  ASSERT_NE(seen.back(), 0u);
  auto unchangedBy = [&](char const* what, std::function<void()> const& change) {
    change();
    EXPECT_EQ(store.attributeChanges(), seen.back()) << what;
  };
  auto changedBy = [&](char const* what, std::function<void()> const& change) {
    change();
    unsigned long long const now = store.attributeChanges();
    EXPECT_NE(now, 0u) << what;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), now), 0) << what << ": a number seen before";
    seen.push_back(now);
  };
  unchangedBy("a read", [&] {
    Attribute values = description("CDP");
    store.read(values, 1, 3);
  });
  unchangedBy("a write", [&] { store.write(ints("CDP", {1, 2, 3}), 1, 3); });
  unchangedBy("instances added and kept", [&] {
    store.addInstances(2);
    store.keepInstances({1, 2, 3});
  });
  unchangedBy("class and keys", [&] {
    store.setClass(hLCString("gridded"));
    store.setKeyList(keysNamed({"CDP"}));
  });
  changedBy("an attribute added", [&] { store.addAttribute(description("E")); });
  changedBy("an attribute replaced", [&] { store.setAttributeAndData(ints("E", {4, 5, 6})); });
  changedBy("an attribute renamed", [&] { store.renameAttribute(hUCString("E"), hUCString("F")); });
  changedBy("an attribute deleted", [&] { store.deleteAttribute(hUCString("F")); });
  unsigned long long const primeSet = seen.back();
  changedBy("another set active", [&] { store.openAttributeSet(hLCString("a")); });
  // Returning to s must give back its earlier number, not a new one.
  store.openAttributeSet(hLCString("s"));
  EXPECT_EQ(store.attributeChanges(), primeSet) << "the prime set again";
  store.close();
  EXPECT_EQ(store.attributeChanges(), 0u) << "closed";
  store.open(hLCString("s"), 0, hLCString(), hLCString(), nullptr);
  EXPECT_EQ(store.attributeChanges(), primeSet) << "opened again";

  // A copy has buffers of its own; a set without a buffer vouches for nothing.
  InMemoryStore copy(store);
  // The copy's number is nonzero and unlike any of the store's, and a set with no buffer reports
  // 0.
  EXPECT_NE(copy.attributeChanges(), 0u);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), copy.attributeChanges()), 0);
  EXPECT_EQ(InMemoryAttributeSet(hHandle<Project>()).attributeChanges(), 0u);
}

// A prepared load takes the source's description as well as its values: the store takes the name
// "src" and the class "seismic", and the range 2 to 4 gives three instances, 2 3 4.
TEST_F(InMemoryStoreTest, PreparedLoadFromAnotherStoreTakesItsDescriptionAndRange) {
  hHandle<Store> source(new InMemoryStore(hHandle<Project>()));
  InMemoryStore& sourceStore = dynamic_cast<InMemoryStore&>(*source);
  sourceStore.create(hLCString("src"), hLCString("seismic"), hLCString("3d"), keysNamed({"CDP"}), nullptr);
  sourceStore.addInstances(5);
  sourceStore.write(ints("CDP", {1, 2, 3, 4, 5}), 1, 5);

  InMemoryStore store{hHandle<Project>()};
  store.create(hLCString("dst"), hLCString("c"), hLCString("d"), KeyList(), nullptr);
  EXPECT_TRUE(store.loadRangeFromStore(true, source, 2, 4));
  EXPECT_EQ(text(store.getName()), "src");
  EXPECT_EQ(text(store.getClass()), "seismic");
  EXPECT_EQ(contentOf(store), "src n=3 keys:CDP |CDP:2 3 4 ");

  // The store's data: a further set of the source.
  sourceStore.createAttributeSet(hLCString("f"), keysNamed({"F"}));
  sourceStore.addInstances(2);
  sourceStore.write(ints("F", {8, 9}), 1, 2);
  InMemoryStore other{hHandle<Project>()};
  other.create(hLCString("o"), hLCString("c"), hLCString("d"), KeyList(), nullptr);
  // The load follows the source's active set, now f. The range 0 to 0 brings both of its
  // instances, and the unprepared load of range 2 to 2 then leaves only instance 2, value 9.
  EXPECT_TRUE(other.loadRangeFromStore(true, source, 0, 0));
  EXPECT_EQ(text(other.getName()), "src");
  EXPECT_EQ(contentOf(other), "src n=2 keys:F |F:8 9 ");
  EXPECT_TRUE(other.loadRangeFromStore(false, source, 2, 2));
  EXPECT_EQ(contentOf(other), "src n=1 keys:F |F:9 ");
}

// A store that records the writes made on it.
class WriteRecorder : public StoreTestStub {
 public:
  // One line per write: the attribute name, the range or the list length, and the number of values
  // carried.
  std::vector<std::string> writes;
  void write(Attribute const& values, unsigned int first, unsigned int last) override {
    writes.push_back(text(values.getName()) + " range " + std::to_string(first) + "-" + std::to_string(last) +
                     " n=" + std::to_string(values.getNInstances()));
  }
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override {
    writes.push_back(text(values.getName()) + " list of " + std::to_string(instances.size()) +
                     " n=" + std::to_string(values.getNInstances()));
  }
};

// Each attribute is written once: keys first in key-list order (ZED before ALPHA, not sorted),
// then MID. The source's two instances go to range 4-5 and to the list 9, 7.
TEST_F(InMemoryStoreTest, InMemoryStoreIsCopiedIntoAnyStoreOneWritePerAttribute) {
  InMemoryStore source{hHandle<Project>()};
  source.create(hLCString("src"), hLCString("c"), hLCString("d"), keysNamed({"ZED", "ALPHA"}), nullptr);
  source.addInstances(2);
  source.addAttribute(description("MID"));
  source.write(ints("ZED", {1, 2}), 1, 2);
  source.write(ints("ALPHA", {3, 4}), 1, 2);
  source.write(ints("MID", {5, 6}), 1, 2);
  WriteRecorder recorder;
  recorder.writeIMSRange(source, 4, 5);
  recorder.writeIMSList(source, {9, 7});
  std::vector<std::string> const expected = {"ZED range 4-5 n=2", "ALPHA range 4-5 n=2", "MID range 4-5 n=2",
                                             "ZED list of 2 n=2", "ALPHA list of 2 n=2", "MID list of 2 n=2"};
  EXPECT_EQ(recorder.writes, expected);

  // Into an in-memory store: its own checks apply, then the values land.
  InMemoryStore target{hHandle<Project>()};
  target.create(hLCString("t"), hLCString("c"), hLCString("d"), keysNamed({"ZED", "ALPHA", "MID"}), nullptr);
  target.addInstances(4);
  target.writeIMSRange(source, 2, 3);
  target.writeIMSList(source, {4, 1});
  // Range 2-3 puts source values 1, 2 at instances 2 and 3, and the list 4, 1 puts 1 at instance 4
  // and 2 at instance 1, giving ZED 2 1 2 1.
  EXPECT_EQ(contentOf(target), "t n=4 keys:ZED ALPHA MID |ZED:2 1 2 1 |ALPHA:4 3 4 3 |MID:6 5 6 5 ");
  EXPECT_EQ(failure([&] { target.writeIMSRange(source, 3, 5); }),
            "CapiAttributeSet::myCheckFirstLast(): last instance 5 must be <= number of instances 4.");

  // A source with no attributes leads to no writes at all.
  InMemoryStore empty{hHandle<Project>()};
  empty.create(hLCString("e"), hLCString("c"), hLCString("d"), KeyList(), nullptr);
  WriteRecorder untouched;
  untouched.writeIMSRange(empty, 1, 1);
  EXPECT_TRUE(untouched.writes.empty());
}

}  // namespace
