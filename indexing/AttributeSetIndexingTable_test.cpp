/*
 * Checks the attribute-set index against two fake sources, a set and a file, which share one
 * column store that serves values kept as doubles and logs every range it reads. Tests can
 * therefore check both the answers and exactly which batches were read, in what order. The tests
 * cover batch sizing from the reported attribute count, group tables built once per name and type,
 * unique values and group sizes in each order with NaN handling, look-up by groups and by key
 * tuples, and the fatal checks. Fatal messages are caught through raisedBy and compared by method
 * and reason.
 */
#include "indexing/AttributeSetIndexingTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "model/KeyList.h"
#include "model/testing/AttributeSetTestStub.h"
#include "stores/offload/AttributeFile.h"
#include "utility/Message.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<unsigned int> List;
typedef hUtlSort::SortOrder Order;

// A quiet NaN put into float columns and keys: every NaN forms one group, and as a key it never
// matches.
double const nan = std::numeric_limits<double>::quiet_NaN();

// One logged read: the attribute name and its inclusive instance range, counted from 1.
struct Read {
  std::string name;
  unsigned int first;
  unsigned int last;
  // Lets whole vectors of reads be compared in EXPECT_EQ.
  bool operator==(Read const& o) const { return name == o.name && first == o.first && last == o.last; }
};

// The columns of a fake source: each attribute's description with its values
// (as doubles, converted to the type asked for by the reader).
struct Columns {
  // Keyed by the c_str of an hUCString made from the name, both in add and in find, so a look-up
  // finds a column only through that same conversion.
  std::map<std::string, std::pair<Attribute, std::vector<double>>> columns;
  // Each add sets this to the size of its values, so the last column added decides the count; the
  // columns of one test are given equal lengths.
  unsigned int nInstances = 0;
  // Mutable so the const read can log; it is never cleared, so counts add up over every call
  // within one test.
  mutable std::vector<Read> reads;
  // When set, called before each read; it may fail the read.
  std::function<void(Read const&)> onRead;

  // Adds an attribute of one value per instance (or of the given length).
  void add(char const* name, DataType type, std::vector<double> values, int length = 1) {
    nInstances = static_cast<unsigned int>(values.size());
    // The description carries the length given, 1 by default, which the index checks before
    // reading.
    columns[hUCString(name).c_str()] = {Attribute(name, "", type, length, 0.0, 0.0), values};
  }
  std::pair<Attribute, std::vector<double>> const* find(hUCString const& name) const {
    auto it = columns.find(name.c_str());
    return it == columns.end() ? nullptr : &it->second;
  }
  // Logs the range before onRead runs, so a read that onRead fails still shows in reads. It then
  // sizes values to last - first + 1 and copies column value i - 1 into position i - first + 1;
  // for example, 5001 to 10000 gives 5000 values.
  void read(Attribute& values, unsigned int first, unsigned int last) const {
    Read const r{values.getName().c_str(), first, last};
    reads.push_back(r);
    if (onRead) onRead(r);
    auto const* column = find(values.getName());
    // A name with no column is fatal here, which the attribute checks rely on never reaching.
    if (!column) Message::fatal("Columns::read", 0, "no column %s", values.getName().c_str());
    values.resize(last - first + 1, nullptr, nullptr, nullptr);
    for (unsigned int i = first; i <= last; ++i) values.setValue(i - first + 1, column->second[i - 1]);
  }
  // Keeps only the reads of one name, for tests that read two columns but check the batches of
  // one.
  std::vector<Read> readsOf(char const* name) const {
    std::vector<Read> out;
    for (Read const& r : reads)
      if (r.name == name) out.push_back(r);
    return out;
  }
};

// An attribute set over columns that records every read.
class FakeSet : public AttributeSetTestStub {
 public:
  Columns data;
  // The attribute count the set reports; the number of columns when negative.
  long long nAttributes = -1;

  // The name that shows in the "not in the AttributeSet" message.
  hLCString getName() const override { return hLCString("fakeset"); }
  unsigned int getNInstances() const override { return data.nInstances; }
  void read(Attribute& values, unsigned int first, unsigned int last) const override { data.read(values, first, last); }
  // Reports nAttributes when it is zero or more, otherwise the number of columns; tests set it to
  // 0, 1, 10 or 300000 to drive the batch size.
  unsigned int getNAttributes() const override {
    return nAttributes < 0 ? static_cast<unsigned int>(data.columns.size()) : static_cast<unsigned int>(nAttributes);
  }
  bool hasAttribute(hUCString const& name) const override { return data.find(name) != nullptr; }
  // Hands the index the stored description, so a column's length and type decide the checks made
  // before any read.
  Attribute getAttribute(hUCString const& name) const override {
    auto const* column = data.find(name);
    if (!column) Message::fatal("FakeSet::getAttribute", 0, "no column %s", name.c_str());
    return column->first;
  }
};

// An attribute file over columns: reads go only through extractRange.
class FakeFile : public AttributeFile {
 public:
  Columns data;
  // Counts readRange calls; the file test expects none, so the index reads a file only through
  // extractRange.
  int nReadRange = 0;

  // The name that shows in the message for a missing attribute over this file.
  hFilename getName() const override { return hFilename(hString("/data/line7.offload")); }
  int getOffset(Attribute const&) const override { return 0; }
  void writeRange(Attribute const&, unsigned int, unsigned int) override {}
  void readRange(Attribute&, unsigned int, unsigned int) override { ++nReadRange; }
  // Reads go to the shared column store, so they are logged the same way as over a set.
  void extractRange(Attribute& values, unsigned int first, unsigned int last) override {
    data.read(values, first, last);
  }
  void writeList(Attribute const&, std::vector<unsigned int> const&) override {}
  void readList(Attribute&, std::vector<unsigned int> const&) override {}
  unsigned int getNInstances() const override { return data.nInstances; }
  void flush() override {}
  AttributeFile* makeNew(hFilename const&, Attribute const&, OpenOptions) override { return nullptr; }
  bool deleteFile(hFilename const&) override { return false; }
  bool hasAttribute(hUCString const& name) const override { return data.find(name) != nullptr; }
  Attribute getAttribute(hUCString const& name) const override { return data.find(name)->first; }
  unsigned int getNAttributes() const override { return static_cast<unsigned int>(data.columns.size()); }
  bool prepareBuffer(AttributeSetBuffer&) const override { return false; }
  void readBufferRange(AttributeSetBuffer&, unsigned int, unsigned int) override {}
  long long getFileSize() override { return 0; }
  char const* getRegistrationName() override { return "fake"; }
};

// A description with no values: the attribute the index fills in, or an empty wanted list.
Attribute describe(char const* name, DataType type) { return Attribute(name, "", type, 1, 0.0, 0.0); }

// An attribute of one value per instance holding values. (Copying an attribute
// copies its description only: this relies on the named return being elided.)
Attribute holding(char const* name, DataType type, std::vector<double> const& values) {
  // Built in the named return so the values set below are not lost by a copy.
  Attribute a = describe(name, type);
  // Sized first so setValue can write positions 1 to n.
  a.resize(static_cast<unsigned int>(values.size()), nullptr, nullptr, nullptr);
  for (unsigned int i = 0; i < values.size(); ++i) a.setValue(i + 1, values[i]);
  return a;
}

// Values of positions 1 to n as doubles, for comparing with expected lists.
std::vector<double> valuesOf(Attribute const& a) {
  std::vector<double> out;
  for (unsigned int i = 1; i <= a.getNInstances(); ++i) out.push_back(a.getValue(i));
  return out;
}

// Keys with the requested tuples as their values (a key list copies
// descriptions only, so the values are given to its keys in place).
KeyList tuples(std::vector<std::pair<Attribute, std::vector<double>>> const& keys) {
  // All keys are added first; the loop below then walks them in the order they were added, giving
  // each its own values.
  KeyList list;
  for (auto const& k : keys) list.addKey(k.first);
  auto key = list.beginKey();
  for (auto const& k : keys) {
    // copyData puts the values into the key already in the list, because adding a key kept its
    // description only.
    key->copyData(holding(k.first.getName().c_str(), k.first.getDataType(), k.second));
    ++key;
  }
  return list;
}

// Checks that something was raised, then its method and its reason, each separately.
void expectRaised(Raised const& r, char const* method, char const* reason) {
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.method, method);
  EXPECT_EQ(r.reason, reason);
}

// A fresh fake set per test, so the read log starts empty.
class IndexingTableTest : public QuietTest {
 protected:
  FakeSet set;
};

// --- batches ------------------------------------------------------------------

TEST_F(IndexingTableTest, BatchOf5000WithoutAttributes) {
  // 12001 values with no attributes reported give batches of 5000: 1 to 5000, 5001 to 10000, and a
  // last batch of 2001 ending at 12001.
  std::vector<double> values(12001, 1.0);
  set.data.add("A", hINT32, values);
  set.nAttributes = 0;
  AttributeSetIndexingTable table(set);
  Attribute unique = describe("A", hINT32);
  table.getUnique(unique, Order::NONE);
  EXPECT_EQ(set.data.reads, (std::vector<Read>{{"A", 1, 5000}, {"A", 5001, 10000}, {"A", 10001, 12001}}));
}

// Ten attributes give 25,000 instances per batch, fixed at the first use.
TEST_F(IndexingTableTest, BatchFromTheAttributeCountFixedAtFirstUse) {
  // 1,000,000 / (4 x 10) = 25000: 60000 instances read as 25000, 25000 and 10000.
  std::vector<double> values(60000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = double(i % 7);
  set.data.add("A", hINT32, values);
  set.data.add("B", hINT32, values);
  set.nAttributes = 10;
  AttributeSetIndexingTable table(set);
  Attribute unique = describe("A", hINT32);
  table.getUnique(unique, Order::NONE);
  EXPECT_EQ(set.data.readsOf("A"), (std::vector<Read>{{"A", 1, 25000}, {"A", 25001, 50000}, {"A", 50001, 60000}}));
  // One attribute would give 250000 if the size were worked out again, but B still reads in three
  // batches starting 1 to 25000.
  set.nAttributes = 1;
  Attribute other = describe("B", hINT32);
  table.getUnique(other, Order::NONE);
  EXPECT_EQ(set.data.readsOf("B").size(), 3u);
  EXPECT_EQ(set.data.readsOf("B")[0], (Read{"B", 1, 25000}));
}

// Above 250,000 attributes the rule gives 0: one instance per read, and the
// build ends.
TEST_F(IndexingTableTest, HugeAttributeCountReadsOneInstanceAtATime) {
  set.data.add("A", hINT32, {4, 5, 4});
  // 1,000,000 / (4 x 300000) is 0 by integer division, raised to 1: each instance is read alone.
  set.nAttributes = 300000;
  AttributeSetIndexingTable table(set);
  Attribute unique = describe("A", hINT32);
  table.getUnique(unique, Order::NONE);
  EXPECT_EQ(set.data.reads, (std::vector<Read>{{"A", 1, 1}, {"A", 2, 2}, {"A", 3, 3}}));
  // NONE keeps the order of first appearance: 4 from instance 1, then 5; the second 4 adds
  // nothing.
  EXPECT_EQ(valuesOf(unique), (std::vector<double>{4, 5}));
}

// --- group tables -------------------------------------------------------------

TEST_F(IndexingTableTest, GroupTableBuiltOncePerNameAndType) {
  // Unique values, groups and look-up by groups on CDP as hINT32 all share one table, so only one
  // read happens.
  set.data.add("CDP", hINT32, {3, 1, 3, 2});
  AttributeSetIndexingTable table(set);
  Attribute unique = describe("CDP", hINT32);
  table.getUnique(unique, Order::NONE);
  Attribute groups = describe("CDP", hINT32);
  List sizes;
  table.getGroupsAndSizes(groups, sizes, Order::ASCENDING);
  List list;
  table.locateByGroups(holding("CDP", hINT32, {2}), 1, 0, list);
  EXPECT_EQ(set.data.reads.size(), 1u);

  // The same attribute as float64: a second, independent table.
  Attribute asDouble = describe("CDP", hFLOAT64);
  // The same name asked as hFLOAT64 builds its own table and reads again.
  table.getUnique(asDouble, Order::ASCENDING);
  EXPECT_EQ(set.data.reads.size(), 2u);
  EXPECT_EQ(valuesOf(asDouble), (std::vector<double>{1, 2, 3}));

  // Later changes of the source are not seen.
  set.data.columns["CDP"].second = {9, 9, 9, 9};
  // After the column changes, the hINT32 table still answers from the old values 3, 1, 3, 2 and
  // reads nothing.
  Attribute again = describe("CDP", hINT32);
  table.getUnique(again, Order::NONE);
  EXPECT_EQ(valuesOf(again), (std::vector<double>{3, 1, 2}));
  EXPECT_EQ(set.data.reads.size(), 2u);
}

TEST_F(IndexingTableTest, UniqueInEachOrder) {
  // Each order is asked of the same table, so this also checks that one table serves every order.
  set.data.add("V", hINT64, {3, 1, 3, 2});
  AttributeSetIndexingTable table(set);
  struct Case {
    int order;
    std::vector<double> expected;
  };
  // The expected lists fit 0 as NONE (first appearance 3, 1, 2) and 1 as ascending; -1 and the
  // undefined 7 both give descending.
  for (Case const& c : std::vector<Case>{{0, {3, 1, 2}}, {1, {1, 2, 3}}, {-1, {3, 2, 1}}, {7, {3, 2, 1}}}) {
    Attribute values = describe("V", hINT64);
    table.getUnique(values, static_cast<Order::SortOrderType>(c.order));
    EXPECT_EQ(valuesOf(values), c.expected) << "order " << c.order;
  }
}

TEST_F(IndexingTableTest, GroupsAndSizesInEachOrder) {
  // Groups -1 (instances 2 and 5), 2.5 (1, 3, 6) and 7 (4); these values are exact in float32.
  set.data.add("V", hFLOAT32, {2.5, -1, 2.5, 7, -1, 2.5});
  AttributeSetIndexingTable table(set);
  struct Case {
    int order;
    std::vector<double> groups;
    List sizes;
  };
  // Unlike getUnique, NONE and the undefined 5 sort ascending here; descending reverses groups and
  // sizes together.
  std::vector<Case> const cases = {{0, {-1, 2.5, 7}, {2, 3, 1}},
                                   {1, {-1, 2.5, 7}, {2, 3, 1}},
                                   {-1, {7, 2.5, -1}, {1, 3, 2}},
                                   {5, {-1, 2.5, 7}, {2, 3, 1}}};
  for (Case const& c : cases) {
    Attribute groups = describe("V", hFLOAT32);
    // Filled beforehand to show that sizes is replaced, not appended to.
    List sizes = {99};
    table.getGroupsAndSizes(groups, sizes, static_cast<Order::SortOrderType>(c.order));
    EXPECT_EQ(valuesOf(groups), c.groups) << "order " << c.order;
    EXPECT_EQ(sizes, c.sizes) << "order " << c.order;
  }
}

// NaN values make one group, ordered above every number.
TEST_F(IndexingTableTest, NaNGroupOrderedAboveNumbers) {
  // Groups -3 (instance 4), 2 (2, 5) and NaN (1, 3): sizes 1, 2, 2 ascending.
  set.data.add("V", hFLOAT64, {nan, 2, nan, -3, 2});
  AttributeSetIndexingTable table(set);
  Attribute groups = describe("V", hFLOAT64);
  List sizes;
  table.getGroupsAndSizes(groups, sizes, Order::ASCENDING);
  ASSERT_EQ(groups.getNInstances(), 3u);
  EXPECT_EQ(groups.getValue(1), -3);
  EXPECT_EQ(groups.getValue(2), 2);
  EXPECT_TRUE(std::isnan(groups.getValue(3)));
  EXPECT_EQ(sizes, (List{1, 2, 2}));

  // The same groups attribute is reused: its three values are overwritten in descending order, NaN
  // first.
  table.getGroupsAndSizes(groups, sizes, Order::DESCENDING);
  EXPECT_TRUE(std::isnan(groups.getValue(1)));
  EXPECT_EQ(groups.getValue(3), -3);
  EXPECT_EQ(sizes, (List{2, 2, 1}));

  Attribute unique = describe("V", hFLOAT64);
  table.getUnique(unique, Order::ASCENDING);
  EXPECT_TRUE(std::isnan(unique.getValue(3)));
  table.getUnique(unique, Order::DESCENDING);
  EXPECT_TRUE(std::isnan(unique.getValue(1)));
  EXPECT_EQ(unique.getValue(2), 2);
  // NONE gives first appearance: NaN from instance 1, 2 from instance 2, -3 from instance 4.
  table.getUnique(unique, Order::NONE);
  EXPECT_TRUE(std::isnan(unique.getValue(1)));
  EXPECT_EQ(unique.getValue(3), -3);

  List list;
  // Unlike key look-up, look-up by groups does find the NaN group: instances 1 and 3.
  table.locateByGroups(holding("V", hFLOAT64, {nan}), 1, 0, list);
  EXPECT_EQ(list, (List{1, 3}));
}

TEST_F(IndexingTableTest, EmptySource) {
  // A column of no values: each output is left as given (42, 43), sizes is emptied, and no read is
  // made at all.
  set.data.add("V", hINT32, {});
  AttributeSetIndexingTable table(set);
  Attribute unique = holding("V", hINT32, {42});
  table.getUnique(unique, Order::ASCENDING);
  EXPECT_EQ(valuesOf(unique), (std::vector<double>{42}));
  Attribute groups = holding("V", hINT32, {43});
  List sizes = {1, 2};
  table.getGroupsAndSizes(groups, sizes, Order::DESCENDING);
  EXPECT_EQ(valuesOf(groups), (std::vector<double>{43}));
  EXPECT_TRUE(sizes.empty());
  List list = {5};
  // Two tuples give a list of two zeros, replacing the earlier {5}, and a count of 0.
  KeyList wanted = tuples({{describe("V", hINT32), {1, 2}}});
  EXPECT_EQ(table.locateByKeys(wanted, list, false), 0u);
  EXPECT_EQ(list, (List{0, 0}));
  EXPECT_TRUE(set.data.reads.empty());
}

// --- look-up by groups --------------------------------------------------------

TEST_F(IndexingTableTest, LocateByGroups) {
  // Groups: 5 at instances 1, 3, 6; 7 at 2, 5; 9 at 4.
  set.data.add("G", hINT32, {5, 7, 5, 9, 7, 5});
  AttributeSetIndexingTable table(set);
  struct Case {
    std::vector<double> wanted;
    unsigned int first, last;
    List expected;
  };
  // Each wanted value adds its group's instances in ascending order, one value after another; for
  // example, 7 then 5 gives 2, 5, then 1, 3, 6.
  std::vector<Case> const cases = {
      {{7, 5}, 1, 0, {2, 5, 1, 3, 6}},  // last 0: every value, in position order
      {{7, 5, 9}, 2, 3, {1, 3, 6, 4}},  // positions 2 to 3
      {{8, 9}, 1, 2, {4}},              // a value without instances adds nothing
      {{9, 9}, 1, 0, {4, 4}},           // a value given twice adds its instances twice
      {{8}, 1, 1, {}},
  };
  for (Case const& c : cases) {
    // Filled beforehand to show each call replaces the list.
    List list = {77};
    table.locateByGroups(holding("G", hINT32, c.wanted), c.first, c.last, list);
    EXPECT_EQ(list, c.expected);
  }
  // All five look-ups share one table built by one read.
  EXPECT_EQ(set.data.reads.size(), 1u);
}

TEST_F(IndexingTableTest, LocateByGroupsRangeChecks) {
  // The range checks use n, the number of wanted values (here 2), not the number of instances of
  // the source.
  set.data.add("G", hINT32, {5, 7});
  AttributeSetIndexingTable table(set);
  char const* origin = "AttributeSetIndexingTable::myCheckFirstLast()";
  List list;
  Attribute wanted = holding("G", hINT32, {5, 7});
  expectRaised(raisedBy([&] { table.locateByGroups(wanted, 0, 0, list); }), origin,
               "first instance must be >0, yours was 0");
  expectRaised(raisedBy([&] { table.locateByGroups(wanted, 2, 1, list); }), origin,
               "first instance 2 must be <= last instance 1.");
  expectRaised(raisedBy([&] { table.locateByGroups(wanted, 1, 3, list); }), origin,
               "last instance 3 must be <= number of instances 2.");
  // With no wanted values, last 0 stands for the last value, which is 0, so first 1 exceeds it.
  expectRaised(raisedBy([&] { table.locateByGroups(describe("G", hINT32), 1, 0, list); }), origin,
               "first instance 1 must be <= last instance 0.");
  // Every range failure comes before any table is built, so nothing is read.
  EXPECT_TRUE(set.data.reads.empty());
}

// --- failures of the attribute and its type ---------------------------------

TEST_F(IndexingTableTest, AttributeChecks) {
  set.data.add("VAR", hINT32, {1, 2});
  // The description is replaced by a variable-length one while the values stay, so only the length
  // check can refuse it.
  set.data.columns["VAR"].first = Attribute("VAR", "", hINT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  // A column whose description has length 3.
  set.data.add("VEC", hINT32, {1, 2}, 3);
  AttributeSetIndexingTable table(set);
  char const* origin = "AttributeSetIndexingTable::myBuildAndGetGroupSize";
  struct Case {
    char const* name;
    char const* reason;
  };
  // A missing name, a variable length and a length other than 1 are each refused from the source's
  // description.
  std::vector<Case> const cases = {{"MISSING", "Attribute MISSING is not in the AttributeSet 'fakeset'."},
                                   {"VAR", "Attribute VAR is variable lenght: must be 1."},
                                   {"VEC", "Attribute VEC has lenght 3: must be 1."}};
  for (Case const& c : cases) {
    Attribute values = describe(c.name, hINT32);
    expectRaised(raisedBy([&] { table.getUnique(values, Order::NONE); }), origin, c.reason);
  }
  // The caller's attribute must describe one value per instance too.
  set.data.add("OK", hINT32, {1, 2});
  // The source column OK has length 1, but the caller's attribute of length 2 is refused all the
  // same.
  Attribute vector("OK", "", hINT32, 2, 0.0, 0.0);
  List sizes;
  expectRaised(raisedBy([&] { table.getGroupsAndSizes(vector, sizes, Order::NONE); }), origin,
               "Attribute OK has lenght 2: must be 1.");
  // Every refusal comes before a read.
  EXPECT_TRUE(set.data.reads.empty());
}

TEST_F(IndexingTableTest, UnsupportedTypes) {
  // hINT16 is refused by whichever entry method is called, each naming itself in the message.
  set.data.add("S", hINT16, {1, 2});
  AttributeSetIndexingTable table(set);
  List list, sizes;
  Attribute values = holding("S", hINT16, {1});
  expectRaised(raisedBy([&] { table.locateByGroups(values, 1, 0, list); }), "AttributeSetIndexingTable::myBuildList",
               "Can only function with Int32, Int64, Float32 and Float64 groups at the moment. Your Attribute S is "
               "of type hINT16.");
  expectRaised(raisedBy([&] { table.getGroupsAndSizes(values, sizes, Order::NONE); }),
               "AttributeSetIndexingTable::doGetGroupsAndSizes",
               "Can only function with Int32, Int64, Float32 and Float64 groups at the moment. Your Attribute S is "
               "of type hINT16.");
  // A string attribute is refused by type before its description in the source is looked at.
  Attribute text("S", "", hSTRING, 1, 0.0, 0.0);
  expectRaised(raisedBy([&] { table.getUnique(text, Order::NONE); }), "AttributeSetIndexingTable::doGetUnique",
               "Can only function with Int32, Int64, Float32 and Float64 groups at the moment. Your Attribute S is "
               "of type hSTRING.");
}

// A read that fails part-way leaves no table behind: the next question builds
// a complete one. A source that gives fewer values than asked is refused.
TEST_F(IndexingTableTest, FailedBuildKeepsNoTable) {
  std::vector<double> values(12000);
  // 12000 values cycling 0, 1, 2: 4000 instances in each group.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = double(i % 3);
  set.data.add("A", hINT32, values);
  set.nAttributes = 0;
  bool fail = true;
  // With no attributes reported, batches are 5000 long: the first batch succeeds and the read
  // starting at 5001 fails.
  set.data.onRead = [&](Read const& r) {
    if (fail && r.first > 1) Message::fatal("FakeSet::read", 0, "disk gone");
  };
  AttributeSetIndexingTable table(set);
  Attribute groups = describe("A", hINT32);
  List sizes;
  expectRaised(raisedBy([&] { table.getGroupsAndSizes(groups, sizes, Order::NONE); }), "FakeSet::read", "disk gone");
  fail = false;
  // Once reads succeed, a full table is built; counts of 4000 each show that nothing from the
  // failed build was kept.
  table.getGroupsAndSizes(groups, sizes, Order::NONE);
  EXPECT_EQ(sizes, (List{4000, 4000, 4000}));

  struct ShortReader : FakeSet {
    void read(Attribute& values, unsigned int first, unsigned int last) const override {
      FakeSet::read(values, first, last);
      // Gives one value fewer than asked: 1 to 3 returns 2 values, which the index refuses.
      values.resize(last - first, nullptr, nullptr, nullptr);
    }
  } shortReader;
  shortReader.data.add("B", hINT32, {1, 2, 3});
  AttributeSetIndexingTable shortTable(shortReader);
  Attribute b = describe("B", hINT32);
  expectRaised(raisedBy([&] { shortTable.getUnique(b, Order::NONE); }),
               "AttributeSetIndexingTable::myBuildAndGetGroupSize",
               "Reading B over instances 1 to 3 gave 2 values of type hINT32.");
}

// --- look-up by keys ----------------------------------------------------------

class KeyLookupTest : public IndexingTableTest {
 protected:
  void SetUp() override {
    // Instance tuples: 1 (10, 0.5), 2 (10, 1.5), 3 (11, 0.5), 4 (12, 2.0), 5 (10, 0.5), 6 (11,
    // NaN), 7 (13, 0.5), 8 (12, 2.5), 9 (12, 2.0). So 1 and 5 share a tuple, as do 4 and 9.
    set.data.add("INLINE", hINT32, {10, 10, 11, 12, 10, 11, 13, 12, 12});
    set.data.add("OFFSET", hFLOAT64, {0.5, 1.5, 0.5, 2.0, 0.5, nan, 0.5, 2.5, 2.0});
  }
  // Two keys, INLINE as hINT32 and OFFSET as hFLOAT64; tuple j pairs inlines[j] with offsets[j].
  KeyList inlineOffset(std::vector<double> inlines, std::vector<double> offsets) {
    return tuples({{describe("INLINE", hINT32), inlines}, {describe("OFFSET", hFLOAT64), offsets}});
  }
};

TEST_F(KeyLookupTest, EachTupleGetsItsInstance) {
  AttributeSetIndexingTable table(set);
  List list;
  // Instances 2, 3, 8; none for (13, 2.5); exact float equality; NaN never matches.
  KeyList keys = inlineOffset({12, 10, 11, 13, 11, 10}, {2.5, 1.5, 0.5, 2.5, nan, 1.5000001});
  // (11, NaN) misses instance 6 and (10, 1.5000001) misses instance 2, so only three tuples match.
  EXPECT_EQ(table.locateByKeys(keys, list, false), 3u);
  EXPECT_EQ(list, (List{8, 2, 3, 0, 0, 0}));
  // Each key is read over all instances, in one batch here.
  EXPECT_EQ(set.data.reads, (std::vector<Read>{{"INLINE", 1, 9}, {"OFFSET", 1, 9}}));
  // No table is kept: the next look-up reads again.
  table.locateByKeys(keys, list, false);
  // A second call reads both keys again: four reads in all.
  EXPECT_EQ(set.data.reads.size(), 4u);
}

// Instances 1 and 5 both carry (10, 0.5).
TEST_F(KeyLookupTest, DuplicateInstances) {
  AttributeSetIndexingTable table(set);
  List list;
  KeyList keys = inlineOffset({10}, {0.5});
  // Instance 1 takes (10, 0.5); instance 5 then matches only that taken tuple, which is fatal, and
  // the message spells out each key and its value.
  expectRaised(raisedBy([&] { table.locateByKeys(keys, list, false); }),
               "AttributeSetIndexingTable::myBuildListByKeys()", "Duplicate keys found:INLINE(10)OFFSET(0.5)");
  // With duplicates allowed, the tuple takes the last instance, 5, and both instances count as
  // matches.
  EXPECT_EQ(table.locateByKeys(keys, list, true), 2u);
  EXPECT_EQ(list, (List{5}));
}

// Instances 4 and 9 both carry (12, 2.0), asked for twice.
TEST_F(KeyLookupTest, TupleRequestedTwice) {
  AttributeSetIndexingTable table(set);
  List list;
  KeyList keys = inlineOffset({12, 12}, {2.0, 2.0});
  // The first tuple takes instance 4 and the second takes 9, so no instance is left matching only
  // taken tuples.
  EXPECT_EQ(table.locateByKeys(keys, list, false), 2u);
  EXPECT_EQ(list, (List{4, 9}));
  // Each tuple takes the last instance, 9, and each of the two instances matches each of the two
  // tuples: 4 matches.
  EXPECT_EQ(table.locateByKeys(keys, list, true), 4u);
  EXPECT_EQ(list, (List{9, 9}));
  // Requested twice, carried once: the second entry stays 0.
  KeyList once = inlineOffset({13, 13}, {0.5, 0.5});
  // Instance 7 fills the first tuple; nothing is left for the second.
  EXPECT_EQ(table.locateByKeys(once, list, false), 1u);
  EXPECT_EQ(list, (List{7, 0}));
}

// Keys compare as numbers: 0.0 and -0.0 are one value.
TEST_F(KeyLookupTest, ZeroAndNegativeZeroMatch) {
  // Replaces the fixture's columns with two instances whose offsets are -0.0 and 0.0.
  set.data.columns.clear();
  set.data.add("INLINE", hINT32, {1, 2});
  set.data.add("OFFSET", hFLOAT64, {-0.0, 0.0});
  AttributeSetIndexingTable table(set);
  List list;
  // (2, -0.0) finds instance 2, whose offset is 0.0, because the two compare equal as numbers.
  EXPECT_EQ(table.locateByKeys(inlineOffset({2, 1}, {-0.0, 0.0}), list, false), 2u);
  EXPECT_EQ(list, (List{2, 1}));
}

TEST_F(KeyLookupTest, ReadsInBatches) {
  std::vector<double> inlines(12000), offsets(12000, 1.0);
  // INLINE is i and OFFSET is 1, so instance i + 1 carries (i, 1).
  for (std::size_t i = 0; i < inlines.size(); ++i) inlines[i] = double(i);
  set.data.columns.clear();
  set.data.add("INLINE", hINT32, inlines);
  set.data.add("OFFSET", hFLOAT64, offsets);
  set.nAttributes = 0;
  AttributeSetIndexingTable table(set);
  List list;
  // 5000 maps to instance 5001, the first of the second batch, showing that each batch's positions
  // are offset by where it starts.
  EXPECT_EQ(table.locateByKeys(inlineOffset({11999, 0, 5000}, {1, 1, 1}), list, false), 3u);
  EXPECT_EQ(list, (List{12000, 1, 5001}));
  EXPECT_EQ(set.data.readsOf("OFFSET"),
            (std::vector<Read>{{"OFFSET", 1, 5000}, {"OFFSET", 5001, 10000}, {"OFFSET", 10001, 12000}}));
}

// Thousands of tuples, a fifth of them carried by no instance and some
// asked for twice: each finds the instance that carries it.
TEST_F(KeyLookupTest, ManyTuples) {
  std::vector<double> inlines(6000), offsets(6000);
  for (std::size_t i = 0; i < inlines.size(); ++i) {
    // Inline i % 100 with offset i / 100 + 0.25 gives every instance its own tuple.
    inlines[i] = double(i % 100);
    offsets[i] = double(i / 100) + 0.25;
  }
  set.data.columns.clear();
  set.data.add("INLINE", hINT32, inlines);
  set.data.add("OFFSET", hFLOAT64, offsets);
  std::vector<double> wantedInlines, wantedOffsets;
  List expected;
  for (unsigned int t = 0; t < 5000; ++t) {
    // 7919 shares no factor with 7500, so t from 0 to 4999 gives distinct instances; those from
    // 6000 up are carried by none.
    unsigned int const instance = (t * 7919u) % 7500u;  // beyond 6000: carried by none
    wantedInlines.push_back(double(instance % 100));
    wantedOffsets.push_back(double(instance / 100) + 0.25);
    expected.push_back(instance < 6000 ? instance + 1 : 0);
  }
  // The first tuple asked again, which needs allowDuplicates to pass.
  wantedInlines.push_back(wantedInlines[0]);
  wantedOffsets.push_back(wantedOffsets[0]);
  expected.push_back(expected[0]);
  AttributeSetIndexingTable table(set);
  List list;
  // Every nonzero expected entry is one match, the repeated tuple included.
  auto const found = static_cast<unsigned int>(expected.size() - std::count(expected.begin(), expected.end(), 0u));
  EXPECT_EQ(table.locateByKeys(inlineOffset(wantedInlines, wantedOffsets), list, true), found);
  EXPECT_EQ(list, expected);
}

TEST_F(KeyLookupTest, RefusedKeyLists) {
  AttributeSetIndexingTable table(set);
  List list;
  char const* origin = "AttributeSetIndexingTable::myBuildListByKeys";
  // An empty key list, value counts of 2 and 1, a key of length 2, and a key of type hINT16 are
  // each refused before any read.
  expectRaised(raisedBy([&] { table.locateByKeys(KeyList(), list, false); }), origin, "The key list holds no keys.");
  expectRaised(raisedBy([&] {
                 table.locateByKeys(inlineOffset({10, 11}, {0.5}), list, false);
               }),
               origin, "Key OFFSET holds 1 values but key INLINE holds 2: every key needs one per tuple.");
  KeyList vector;
  vector.addKey(Attribute("INLINE", "", hINT32, 2, 0.0, 0.0));
  expectRaised(raisedBy([&] { table.locateByKeys(vector, list, false); }), origin,
               "Can only function with Attributes of length=1. Your Attribute INLINE has a length of 2.");
  KeyList shorts = tuples({{describe("INLINE", hINT16), {10}}});
  expectRaised(raisedBy([&] { table.locateByKeys(shorts, list, false); }), origin,
               "Can only function with Int32, Int64, Float32 and Float64 groups at the moment. Your Attribute "
               "INLINE is of type hINT16.");
  EXPECT_TRUE(set.data.reads.empty());
}

// --- over an attribute file ---------------------------------------------------

TEST_F(IndexingTableTest, OverAnAttributeFile) {
  // The same grouping over an attribute file: descending gives 6 (one instance) then 4 (two).
  FakeFile file;
  file.data.add("CMP", hINT32, {4, 4, 6});
  AttributeSetIndexingTable table(&file);
  Attribute groups = describe("CMP", hINT32);
  List sizes;
  table.getGroupsAndSizes(groups, sizes, Order::DESCENDING);
  EXPECT_EQ(valuesOf(groups), (std::vector<double>{6, 4}));
  EXPECT_EQ(sizes, (List{1, 2}));
  // One read, logged through extractRange, with readRange never called.
  EXPECT_EQ(file.data.reads, (std::vector<Read>{{"CMP", 1, 3}}));
  EXPECT_EQ(file.nReadRange, 0);
  Attribute missing = describe("FOLD", hINT32);
  // The missing-attribute message names the file where a set would be named.
  expectRaised(raisedBy([&] { table.getUnique(missing, Order::NONE); }),
               "AttributeSetIndexingTable::myBuildAndGetGroupSize",
               "Attribute FOLD is not in the AttributeSet '/data/line7.offload'.");
}

}  // namespace
