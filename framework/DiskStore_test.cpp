/*
 * Exercises the disk-store base through in-memory derived stores that record every read and every
 * opening by file name as text. Each test checks both the values it gets back and which reads of
 * the derived store the base made. BareDiskStore supplies only what the base leaves to a derived
 * store. FakeDiskStore adds the attribute count that the indexing table needs and exposes the
 * cache reset. fill gives every store the same six instances, and take hands over the recorded
 * calls and clears them, so each check sees only the calls made since the one before.
 */
#include "framework/DiskStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "framework/ProjectCatalog.h"
#include "framework/UTProject.h"
#include "framework/UTProjectCatalog.h"
#include "model/AttributeHelper.h"
#include "model/Property.h"
#include "model/testing/AttributeTestSupport.h"
#include "naming/FullStoreName.h"
#include "utility/Message.h"
#include "utility/hFilename.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<std::string> Calls;

// Writes instance numbers as the recorded list reads show them: 5, 2, 3 gives "[5,2,3]", and an
// empty list gives "[]".
std::string listText(std::vector<unsigned int> const& instances) {
  std::string text = "[";
  for (std::size_t i = 0; i < instances.size(); ++i) text += (i ? "," : "") + std::to_string(instances[i]);
  return text + "]";
}

// A single-file store over columns held in memory that supplies exactly the
// operations the disk-store base leaves to each derived store, and records
// its reads and its opening by file name.
class BareDiskStore : public DiskStore {
 public:
  // The project handle defaults to empty, and getProject then hands back that empty handle.
  explicit BareDiskStore(hHandle<Project> project = hHandle<Project>()) : DiskStore(project) {}

  // Adds a column of n instances; its values are set by the caller.
  Attribute& addColumn(char const* name, DataType type, unsigned int n) {
    // Columns live in a std::list, so the reference returned here stays valid while more columns
    // are added; fill and the cache test set values through such references after later additions.
    myColumns.emplace_back(name, "", type, 1, 0.0, 0.0);
    myColumns.back().resize(n, nullptr, nullptr, nullptr);
    return myColumns.back();
  }

  // Hands back the calls recorded since the last take and leaves the record empty, so each
  // expectation covers only the calls between two takes.
  Calls take() {
    Calls calls;
    calls.swap(myCalls);
    return calls;
  }

  using DiskStore::open;
  // The only opening the base leaves to a derived store: it records the file name and marks the
  // store open, reading nothing.
  void open(hFilename const& file) override {
    myCalls.push_back("open(file) " + testText(file.getFilename()));
    myIsOpen = true;
  }
  bool isOpen() const override { return myIsOpen; }
  // The instance count is that of the first column; a store with no columns has none.
  unsigned int getNInstances() const override {
    return myColumns.empty() ? 0 : myColumns.front().getNInstances();
  }
  hLCString getName() const override { return hLCString("fake.dat"); }
  void close() override { myIsOpen = false; }
  using DiskStore::getKeyList;
  KeyList getKeyList() const override { return KeyList(); }
  using DiskStore::getAttributeList;
  // Copies of the columns with their values; the name-matching overload ignores its filter and
  // returns the same list.
  std::list<Attribute> getAttributeList() const override {
    std::list<Attribute> list;
    for (Attribute const& column : myColumns) list.push_back(Attribute(column));
    return list;
  }
  std::list<Attribute> getAttributeList(hUCString const&, AttributeMatch::AttributeMatchType) const override {
    return getAttributeList();
  }
  using DiskStore::read;
  // The call is recorded before the check, so a refused range still shows in the record. Instances
  // count from 1: 1 to 6 over fill's columns gives six values; first 0, first above last, or last
  // past the column's end is fatal.
  void read(Attribute& values, unsigned int first, unsigned int last) const override {
    myCalls.push_back("read(range) " + testText(values.getName()) + " " + std::to_string(first) + " " +
                      std::to_string(last));
    Attribute const& column = myColumn(values.getName());
    if (first < 1 || first > last || last > column.getNInstances())
      Message::fatal("BareDiskStore::read(range)", 0, "Bad range %d to %d.", first, last);
    values.resize(last - first + 1, nullptr, nullptr, nullptr);
    AttributeHelper::copyRange(column, first, last, values, 1);
  }
  // Every listed instance is checked before any value is copied; the result takes the list's order
  // and length, so an empty list gives an empty attribute.
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override {
    myCalls.push_back("read(list) " + testText(values.getName()) + " " + listText(instances));
    Attribute const& column = myColumn(values.getName());
    for (unsigned int instance : instances)
      if (instance < 1 || instance > column.getNInstances())
        Message::fatal("BareDiskStore::read(list)", 0, "Bad instance %d.", instance);
    values.resize(static_cast<unsigned int>(instances.size()), nullptr, nullptr, nullptr);
    AttributeHelper::copy(column, instances, values, 1);
  }
  // getAttribute goes through myColumn, so an unknown name is fatal there.
  Attribute getAttribute(hUCString const& name) const override { return Attribute(myColumn(name)); }
  bool hasAttribute(hUCString const& name) const override { return Capi::has(myColumns, name); }

 protected:
  Attribute const& myColumn(hUCString const& name) const {
    auto it = Capi::find(myColumns, name);
    if (it == myColumns.end()) Message::fatal("BareDiskStore::myColumn", 0, "No attribute %s.", name.c_str());
    return *it;
  }

  std::list<Attribute> myColumns;
  // Mutable because the reads that record themselves are const.
  mutable Calls myCalls;
  bool myIsOpen = false;
};

// The bare store with the attribute count, which the indexing table asks
// for to size its batches.
class FakeDiskStore : public BareDiskStore {
 public:
  using BareDiskStore::BareDiskStore;
  // Answers what DiskStore refuses; BareDiskStore keeps the refusal, and the refusal test relies
  // on that.
  unsigned int getNAttributes() const override { return static_cast<unsigned int>(myColumns.size()); }
  using DiskStore::resetGroupCaches;
};

// Six instances: LINE 1 1 2 2 3 3, CDP 10 11 10 11 10 11, X 0.5 ... 5.5,
// AMP 100 ... 600, NAME a ... f.
void fill(BareDiskStore& store) {
  Attribute& line = store.addColumn("LINE", hINT32, 6);
  Attribute& cdp = store.addColumn("CDP", hINT32, 6);
  Attribute& x = store.addColumn("X", hFLOAT64, 6);
  Attribute& amp = store.addColumn("AMP", hFLOAT32, 6);
  Attribute& name = store.addColumn("NAME", hSTRING, 6);
  // For instance i, LINE is (i+1)/2 and CDP is 10 for odd i and 11 for even i, so each LINE and
  // CDP pair is held by one instance: (3,10) by instance 5, for example.
  for (unsigned int i = 1; i <= 6; ++i) {
    line.setInt32(i, static_cast<int>((i + 1) / 2));
    cdp.setInt32(i, i % 2 ? 10 : 11);
    x.setFloat64(i, i - 0.5);
    amp.setFloat32(i, 100.0f * i);
    name.setString(i, hString(std::string(1, static_cast<char>('a' + i - 1)).c_str()));
  }
}

// A key list of LINE and CDP holding the given tuples.
KeyList lineCdpKeys(std::vector<std::pair<int, int>> const& tuples) {
  // LINE is the first key and CDP the second, both int32 like the stored columns; tuple i becomes
  // instance i+1 of each key.
  KeyList keys;
  keys.addKey(Attribute("LINE", "", hINT32, 1, 0.0, 0.0));
  keys.addKey(Attribute("CDP", "", hINT32, 1, 0.0, 0.0));
  auto line = keys.beginKey();
  auto cdp = line + 1;
  unsigned int const n = static_cast<unsigned int>(tuples.size());
  line->resize(n, nullptr, nullptr, nullptr);
  cdp->resize(n, nullptr, nullptr, nullptr);
  for (unsigned int i = 0; i < n; ++i) {
    line->setInt32(i + 1, tuples[i].first);
    cdp->setInt32(i + 1, tuples[i].second);
  }
  return keys;
}

Attribute groupValues(char const* name, DataType type, std::vector<double> const& values) {
  Attribute groups(name, "", type, 1, 0.0, 0.0);
  groups.resize(static_cast<unsigned int>(values.size()), nullptr, nullptr, nullptr);
  // Values are set as doubles through setValue, so the same helper fills int and float group
  // attributes.
  for (unsigned int i = 0; i < values.size(); ++i) groups.setValue(i + 1, values[i]);
  return groups;
}

class DiskStoreTest : public QuietTest {};

// Every operation that a single-file store need not support is refused with
// its own origin, whatever the derived store supplies besides.
TEST_F(DiskStoreTest, UnsupportedOperationsAreRefusedWithTheirOrigins) {
  // BareDiskStore rather than FakeDiskStore, so getNAttributes still falls to the base's refusal.
  BareDiskStore store;
  fill(store);
  KeyList keys;
  Attribute amp("AMP", "", hFLOAT32, 1, 0.0, 0.0);
  Attribute line = groupValues("LINE", hINT32, {1});
  std::vector<unsigned int> instances{1, 2};
  std::list<hLCString> names{hLCString("kept")};
  PropertyI properties;
  BareDiskStore other;
  FullStoreName fullName;
  char const* const needsCode = "Function not implemented in derived class -- needs code.";
  char const* const notYet = "Not Implement yet!";

  struct Case {
    char const* origin;
    char const* text;
    std::function<void(DiskStore&)> call;
  };
  std::vector<Case> cases = {
      {"DiskStore::Open", "Usage: open(filename)",
       [&](DiskStore& s) { s.open(hLCString("survey"), 1, hLCString("seismic"), hLCString(""), nullptr); }},
      {"DiskStore::Open", "Usage: open(filename)",
       [&](DiskStore& s) {
         s.open(fullName, hLCString("seismic"), hLCString(""), nullptr);
       }},
      {"DiskStore::create", notYet,
       [&](DiskStore& s) { s.create(hLCString("survey"), hLCString("seismic"), hLCString(""), keys, nullptr); }},
      {"DiskStore::create", notYet,
       [&](DiskStore& s) {
         s.create(fullName, hLCString("seismic"), hLCString(""), keys, nullptr);
       }},
      {"DiskStore::update", notYet,
       [&](DiskStore& s) { s.update(hLCString("survey"), 1, hLCString("seismic"), hLCString(""), nullptr); }},
      {"DiskStore::update", notYet,
       [&](DiskStore& s) {
         s.update(fullName, hLCString("seismic"), hLCString(""), nullptr);
       }},
      {"DiskStore::addAttribute", notYet, [&](DiskStore& s) { s.addAttribute(amp); }},
      {"DiskStore::createAttributeSet", needsCode, [&](DiskStore& s) { s.createAttributeSet(hLCString("b"), keys); }},
      {"DiskStore::openAttributeSet", needsCode, [&](DiskStore& s) { s.openAttributeSet(hLCString("b")); }},
      {"DiskStore::updateAttributeSet", needsCode, [&](DiskStore& s) { s.updateAttributeSet(hLCString("b")); }},
      {"DiskStore::getAttributeSetList", needsCode, [&](DiskStore const& s) { s.getAttributeSetList(); }},
      {"DiskStore::getAttributeSetList", needsCode, [&](DiskStore const& s) { s.getAttributeSetList(names); }},
      {"DiskStore::getAttributeSetName", needsCode, [&](DiskStore const& s) { s.getAttributeSetName(); }},
      {"DiskStore::getPrimaryAttributeSetName", needsCode,
       [&](DiskStore const& s) { s.getPrimaryAttributeSetName(); }},
      {"DiskStore::getClass", needsCode, [&](DiskStore const& s) { s.getClass(); }},
      {"DiskStore::getSubClass", needsCode, [&](DiskStore const& s) { s.getSubClass(); }},
      {"DiskStore::getVersion", needsCode, [&](DiskStore const& s) { s.getVersion(); }},
      {"DiskStore::addInstances", needsCode, [&](DiskStore& s) { s.addInstances(3); }},
      {"DiskStore::write", needsCode, [&](DiskStore& s) { s.write(amp, 1, 2); }},
      {"DiskStore::write", needsCode, [&](DiskStore& s) { s.write(amp, instances); }},
      {"DiskStore::write", needsCode, [&](DiskStore& s) { s.write(amp, line, 1, 1); }},
      {"DiskStore::write", needsCode, [&](DiskStore& s) { s.write(amp, keys); }},
      {"DiskStore::setAttributeClass", needsCode,
       [&](DiskStore& s) { s.setAttributeClass(hUCString("AMP"), hUCString("SEISMIC")); }},
      {"DiskStore::getNAttributes", needsCode, [&](DiskStore const& s) { s.getNAttributes(); }},
      {"DiskStore::operator==", needsCode, [&](DiskStore const& s) { (void)(s == other); }},
      {"DiskStore::operator!=", needsCode, [&](DiskStore const& s) { (void)(s != other); }},
      {"DiskStore::operator=", needsCode, [&](DiskStore& s) { s = properties; }},
  };
  // Every case runs on the same store; a refusal must leave it usable for the next case and for
  // the checks after the loop.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.origin);
    expectUtlExcept([&] { c.call(store); }, c.text, c.origin);
  }
  // Nothing was read, and the store still serves its own operations.
  EXPECT_EQ(store.take(), Calls{});
  // The refused list read leaves the caller's list as it was.
  EXPECT_EQ(names, std::list<hLCString>{hLCString("kept")});
  EXPECT_FALSE(store.isOpen());
  store.open(hFilename(hString("/data/fake.dat")));
  EXPECT_TRUE(store.isOpen());
  EXPECT_EQ(store.take(), Calls{"open(file) /data/fake.dat"});
}

// A refusal is a report of the message facility, printed by the default
// handlers before it is raised.
TEST(DiskStore, ARefusalIsPrintedAndRaisedByTheDefaultHandlers) {
  // A plain TEST outside the DiskStoreTest fixture; stderr is captured around the refused open,
  // and the printed text must carry origin and reason joined by a colon.
  BareDiskStore store;
  testing::internal::CaptureStderr();
  Raised raised = raisedBy([&] { store.open(hLCString("survey"), 0, hLCString(""), hLCString(""), nullptr); });
  std::string printed = capturedStderr();
  EXPECT_EQ(raised.method, "DiskStore::Open");
  EXPECT_EQ(raised.reason, "Usage: open(filename)");
  EXPECT_NE(printed.find("DiskStore::Open:Usage: open(filename)"), std::string::npos) << printed;
}

TEST_F(DiskStoreTest, ConstructionKeepsTheProjectAndReadsNothing) {
  hHandle<ProjectCatalog> catalog(new UTProjectCatalog(hString("host"), ProjectType::UNITTEST));
  hHandle<Project> project(new UTProject(catalog));
  {
    FakeDiskStore store(project);
    EXPECT_EQ(store.take(), Calls{});
    // The store holds one copy of the handle, so the count goes from 1 to 2. The handle returned
    // by getProject makes 3, and leaving the block drops both, back to 1.
    EXPECT_EQ(project.getMasterReferenceCount(), 2);
    hHandle<Project> got = store.getProject();
    EXPECT_TRUE(got == project);
    EXPECT_EQ(project.getMasterReferenceCount(), 3);
  }
  EXPECT_EQ(project.getMasterReferenceCount(), 1);

  FakeDiskStore without;
  EXPECT_TRUE(without.getProject().isEmpty());
}

// What each property change does to a holder: its listing afterwards, or
// the refusal.
std::string afterChange(std::function<void(PropertyI&)> const& change, PropertyI& holder) {
  // A refused change is shown by its reason ahead of the listing. A store and a plain holder
  // therefore match only if both refuse alike and end with the same properties, each listed by
  // name and first value, plus the total count.
  Raised r = raisedBy([&] { change(holder); });
  std::string text = r.raised ? "refused: " + r.reason + " | " : "";
  for (auto it = holder.beginProperty(); it != holder.endProperty(); ++it)
    text += testText(it->getName()) + "=" + testText(it->getString(1)) + " ";
  return text + "(" + std::to_string(holder.getNProperties()) + ")";
}

TEST_F(DiskStoreTest, PropertyChangesBehaveAsOnAnyPropertyHolder) {
  PropertyI others;
  others.addProperty(Property(hUCString("GRID"), 5));
  others.addProperty(Property(hUCString("UNITS"), hString("m")));
  std::vector<std::function<void(PropertyI&)>> changes = {
      [](PropertyI& p) { p.removeProperty(hUCString("SPACING")); },  // no list yet
      [](PropertyI& p) { p.clearProperties(); },
      [](PropertyI& p) { p.addProperty(Property(hUCString("SPACING"), 25)); },
      [](PropertyI& p) { p.addProperty(Property(hUCString("SPACING"), 30)); },  // present name
      [&](PropertyI& p) { p.addProperties(others); },
      [](PropertyI& p) { p.removeProperty(hUCString("ABSENT")); },
      [](PropertyI& p) { p.removeProperty(hUCString("GRID")); },
      [](PropertyI& p) { p.removeProperty(p.findProperty(hUCString("SPACING"))); },
      [](PropertyI& p) { p.clearProperties(); },
      [](PropertyI& p) { p.addProperty(Property(hUCString("AZIMUTH"), 45)); },
  };
  PropertyI plain;
  FakeDiskStore store;
  // Each change runs on the store and then on a plain PropertyI, and state carries over between
  // steps, so the listings must agree after every step of the sequence.
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(afterChange(changes[i], store), afterChange(changes[i], plain));
  }
  // changes[0] runs once more on the store: SPACING was removed during the sequence, so the
  // removal is refused, and the listing shows that only AZIMUTH is left.
  EXPECT_EQ(afterChange(changes[0], store), "refused: Error trying to remove a Property that doesn't exist | AZIMUTH=45 (1)")
      << "the listing of the last step is the check that the sequence ran";
}

TEST_F(DiskStoreTest, SetPropertyListSharesTheListAddPropertiesCopiesIt) {
  PropertyI others;
  others.addProperty(Property(hUCString("GRID"), 5));

  FakeDiskStore copying;
  // addProperties copies, so a property added to the source afterwards does not reach the store.
  copying.addProperties(others);
  others.addProperty(Property(hUCString("LATER"), 1));
  EXPECT_FALSE(copying.hasProperty(hUCString("LATER")));
  EXPECT_TRUE(copying.hasProperty(hUCString("GRID")));

  FakeDiskStore sharing;
  // setPropertyList shares, so additions on either side appear on both: sharing holds GRID, LATER,
  // AFTER and MINE, four in all.
  sharing.setPropertyList(others);
  others.addProperty(Property(hUCString("AFTER"), 2));
  sharing.addProperty(Property(hUCString("MINE"), 3));
  EXPECT_TRUE(sharing.hasProperty(hUCString("AFTER")));
  EXPECT_TRUE(others.hasProperty(hUCString("MINE")));
  EXPECT_EQ(sharing.getNProperties(), 4u);
}

TEST_F(DiskStoreTest, ReadByKeysReadsTheKeysThenTheListedInstances) {
  FakeDiskStore store;
  fill(store);
  KeyList keys = lineCdpKeys({{3, 10}, {1, 11}, {2, 10}});
  Attribute amp("AMP", "", hFLOAT32, 1, 0.0, 0.0);
  // With fill, (3,10) is instance 5, (1,11) is 2 and (2,10) is 3, giving AMP 500, 200, 300. Each
  // key column is read whole as one range before a single list read of the values in the keys'
  // order.
  store.read(amp, keys);
  EXPECT_EQ(attributeValues(amp), (std::vector<double>{500, 200, 300}));
  EXPECT_EQ(store.take(), (Calls{"read(range) LINE 1 6", "read(range) CDP 1 6", "read(list) AMP [5,2,3]"}));
}

TEST_F(DiskStoreTest, ReadByFloatKeysFindsExactValues) {
  FakeDiskStore store;
  fill(store);
  KeyList keys;
  keys.addKey(Attribute("X", "", hFLOAT64, 1, 0.0, 0.0));
  auto x = keys.beginKey();
  x->resize(2, nullptr, nullptr, nullptr);
  // The key values equal stored ones exactly: 5.5 is instance 6 and 0.5 is instance 1, so NAME
  // gives f, then a.
  x->setFloat64(1, 5.5);
  x->setFloat64(2, 0.5);
  Attribute name("NAME", "", hSTRING, 1, 0.0, 0.0);
  store.read(name, keys);
  ASSERT_EQ(name.getNInstances(), 2u);
  EXPECT_EQ(testText(name.getString(1)), "f");
  EXPECT_EQ(testText(name.getString(2)), "a");
}

TEST_F(DiskStoreTest, DuplicateKeysAreRefusedBeforeAnyValuesAreRead) {
  FakeDiskStore store;
  fill(store);
  // LINE alone: each line is held by two instances.
  KeyList keys;
  keys.addKey(Attribute("LINE", "", hINT32, 1, 0.0, 0.0));
  keys.beginKey()->resize(1, nullptr, nullptr, nullptr);
  keys.beginKey()->setInt32(1, 2);
  Attribute amp("AMP", "", hFLOAT32, 1, 0.0, 0.0);
  Raised raised = raisedBy([&] { store.read(amp, keys); });
  ASSERT_TRUE(raised.raised);
  EXPECT_EQ(raised.reason.rfind("Duplicate keys found:", 0), 0u) << raised.reason;
  EXPECT_EQ(store.take(), Calls{"read(range) LINE 1 6"});
  EXPECT_EQ(amp.getNInstances(), 0u);
}

TEST_F(DiskStoreTest, KeyAttributesOfOtherTypesAreRefusedWithoutReading) {
  FakeDiskStore store;
  fill(store);
  KeyList keys;
  keys.addKey(Attribute("NAME", "", hSTRING, 1, 0.0, 0.0));
  keys.beginKey()->resize(1, nullptr, nullptr, nullptr);
  Attribute amp("AMP", "", hFLOAT32, 1, 0.0, 0.0);
  // No call is recorded, so the type is refused before even the key column is read.
  std::string reason = raisedReason([&] { store.read(amp, keys); });
  EXPECT_NE(reason.find("Can only function with Int32, Int64, Float32 and Float64"), std::string::npos) << reason;
  EXPECT_EQ(store.take(), Calls{});
}

TEST_F(DiskStoreTest, ReadByGroupsListsTheGroupsInTheOrderOfTheirValues) {
  FakeDiskStore store;
  fill(store);
  Attribute lines = groupValues("LINE", hINT32, {3, 1, 2});
  struct Case {
    unsigned int first;
    unsigned int last;
    char const* list;
    std::vector<double> amp;
  };
  std::vector<Case> cases = {
      {1, 0, "[5,6,1,2,3,4]", {500, 600, 100, 200, 300, 400}},
      {2, 2, "[1,2]", {100, 200}},
      {2, 3, "[1,2,3,4]", {100, 200, 300, 400}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.list);
    Attribute amp("AMP", "", hFLOAT32, 1, 0.0, 0.0);
    store.read(amp, lines, c.first, c.last);
    EXPECT_EQ(attributeValues(amp), c.amp);
    Calls calls = store.take();
    ASSERT_FALSE(calls.empty());
    // Only the last recorded call is checked, since whether the group column is read first depends
    // on whether the table already holds the groups.
    EXPECT_EQ(calls.back(), std::string("read(list) AMP ") + c.list);
  }
}

TEST_F(DiskStoreTest, ASecondReadByTheSameGroupsUsesTheTableBuiltForTheFirst) {
  FakeDiskStore store;
  fill(store);
  Attribute amp("AMP", "", hFLOAT32, 1, 0.0, 0.0);
  store.read(amp, groupValues("LINE", hINT32, {2}), 1, 0);
  EXPECT_EQ(store.take(), (Calls{"read(range) LINE 1 6", "read(list) AMP [3,4]"}));
  store.read(amp, groupValues("LINE", hINT32, {1}), 1, 0);
  EXPECT_EQ(store.take(), Calls{"read(list) AMP [1,2]"});
  // A group value no instance holds selects nothing.
  store.read(amp, groupValues("LINE", hINT32, {9}), 1, 0);
  EXPECT_EQ(store.take(), Calls{"read(list) AMP []"});
  EXPECT_EQ(amp.getNInstances(), 0u);
}

TEST_F(DiskStoreTest, GroupsAndValuesMayBeOneAttribute) {
  FakeDiskStore store;
  fill(store);
  Attribute cdp = groupValues("CDP", hINT32, {11});
  // One attribute serves as both: CDP 11 selects instances 2, 4 and 6, and the values read back
  // into it are their CDP values.
  store.read(cdp, cdp, 1, 0);
  EXPECT_EQ(attributeValues(cdp), (std::vector<double>{11, 11, 11}));
}

TEST_F(DiskStoreTest, ReadByGroupsRefusesBadPositionsAndTypesBeforeReadingValues) {
  FakeDiskStore store;
  fill(store);
  Attribute lines = groupValues("LINE", hINT32, {1, 2});
  struct Case {
    char const* expected;
    std::function<void(Attribute&)> call;
  };
  // Positions index the two group values, so 0, first above last, and last past 2 are each
  // refused; no case reaches a read of the derived store.
  std::vector<Case> cases = {
      {"AttributeSetIndexingTable::myCheckFirstLast(): first instance must be >0, yours was 0",
       [&](Attribute& a) { store.read(a, lines, 0, 2); }},
      {"AttributeSetIndexingTable::myCheckFirstLast(): first instance 2 must be <= last instance 1.",
       [&](Attribute& a) { store.read(a, lines, 2, 1); }},
      {"AttributeSetIndexingTable::myCheckFirstLast(): last instance 3 must be <= number of instances 2.",
       [&](Attribute& a) { store.read(a, lines, 1, 3); }},
      {"AttributeSetIndexingTable::myBuildList: Can only function with Int32, Int64, Float32 and Float64 groups at "
       "the moment. Your Attribute NAME is of type hSTRING.",
       [&](Attribute& a) {
         Attribute names("NAME", "", hSTRING, 1, 0.0, 0.0);
         names.resize(1, nullptr, nullptr, nullptr);
         store.read(a, names, 1, 0);
       }},
  };
  for (Case const& c : cases) {
    Attribute amp("AMP", "", hFLOAT32, 1, 0.0, 0.0);
    EXPECT_EQ(failure([&] { c.call(amp); }), c.expected);
    EXPECT_EQ(store.take(), Calls{});
  }
}

TEST_F(DiskStoreTest, UniqueValuesAndGroupSizesComeFromTheIndexingTable) {
  FakeDiskStore store;
  fill(store);
  Attribute cdp("CDP", "", hINT32, 1, 0.0, 0.0);
  // CDP holds 10 and 11, listed descending; the column is read once as a range.
  store.getUnique(cdp, hUtlSort::SortOrder::DESCENDING);
  EXPECT_EQ(attributeValues(cdp), (std::vector<double>{11, 10}));
  EXPECT_EQ(store.take(), Calls{"read(range) CDP 1 6"});

  Attribute line("LINE", "", hINT32, 1, 0.0, 0.0);
  // sizes starts with a stale entry and comes back with one count per group: each LINE is held by
  // two instances.
  std::vector<unsigned int> sizes{99};
  store.getGroupsAndSizes(line, sizes, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(attributeValues(line), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(sizes, (std::vector<unsigned int>{2, 2, 2}));
  EXPECT_EQ(store.take(), Calls{"read(range) LINE 1 6"});
}

// A store that moves to other data drops its caches: distinct values and
// groups are worked out again from what it now holds.
TEST_F(DiskStoreTest, ResetGroupCachesMakesTheTableReadTheValuesAgain) {
  FakeDiskStore store;
  // One column whose three instances all hold 10; stored stays a reference into the store, so
  // later changes reach what the table would read.
  Attribute& stored = store.addColumn("CDP", hINT32, 3);
  for (unsigned int i = 1; i <= 3; ++i) stored.setInt32(i, 10);
  Attribute cdp("CDP", "", hINT32, 1, 0.0, 0.0);
  store.getUnique(cdp, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(store.take(), Calls{"read(range) CDP 1 3"});
  // The change to instance 1 is not seen: the second getUnique answers from the cache and reads
  // nothing.
  stored.setInt32(1, 7);
  store.getUnique(cdp, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(attributeValues(cdp), (std::vector<double>{10}));
  EXPECT_EQ(store.take(), Calls{});

  // After the reset, the column is read again and the changed value appears, sorted ascending as
  // 7, 10.
  store.resetGroupCaches();
  store.getUnique(cdp, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(attributeValues(cdp), (std::vector<double>{7, 10}));
  EXPECT_EQ(store.take(), Calls{"read(range) CDP 1 3"});
}

}  // namespace
