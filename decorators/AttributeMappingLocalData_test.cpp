/*
 * Checks the mapping state with gtest against in-memory stores. The read fixture maps a
 * nine-instance store through expressions and pass-through patterns. It compares presented lists,
 * keys, read values, and fatal messages with their origins. The write fixture compiles two
 * expressions over an empty store, creates a deferred in-memory target, and checks appended,
 * in-place and listed writes value by value. As the expectations show, SAMPLES row i holds 100·i,
 * 100·i+1, 100·i+2.
 */
#include "decorators/AttributeMappingLocalData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "decorators/testing/MappingTestData.h"
#include "framework/InMemoryStore.h"
#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/RecordingStore.h"
#include "framework/testing/StoreValues.h"
#include "model/testing/AttributeTestSupport.h"
#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<double> Values;
typedef std::vector<std::string> Names;
typedef std::vector<unsigned int> List;

// A store of 9 instances with trace samples.
hHandle<Store> traces() {
  // FLDR is the only key. SAMPLES, from samples(9), is the TRACE attribute that passes through on
  // its own.
  return InMemoryStoreBuilder("shots")
      .key("FLDR", hINT32, {1, 1, 1, 2, 2, 2, 3, 3, 3})
      .attribute("TRACF", hINT32, {1, 2, 3, 1, 2, 3, 1, 2, 3})
      .attribute("OFFSET", hFLOAT32, {10, 20, 30, 40, 50, 60, 70, 80, 90})
      .attribute("SOU_X", hFLOAT64, {1, 2, 3, 4, 5, 6, 7, 8, 9})
      .attribute("CDP", hINT32, {11, 12, 13, 14, 15, 16, 17, 18, 19})
      .attribute(samples(9))
      .build();
}

// A compiled expression computing name (of type) over store.
hHandle<ParserInfo> expression(hHandle<Store> const& store, char const* name, char const* text,
                               DataType type = hINT32, bool forRead = true) {
  // ParserInfo gets the whole line "NAME = text". The output attribute, one value of the given
  // type, is set apart from the expression.
  hHandle<ParserInfo> info(new ParserInfo(store, hString(name) + " = " + text, forRead));
  info->setAttribute(new Attribute(name, "", type, 1, 0.0, 0.0));
  info->setExpression(text);
  return info;
}

class AttributeMappingLocalDataTest : public QuietTest {
 protected:
  // A read mapping over the trace store.
  AttributeMappingLocalDataTest() : store(traces()), data(new AttributeMappingLocalData(store, *store, true)) {}

  // As the compile step files an expression line: the presented list is
  // emptied first.
  void add(char const* name, char const* text, DataType type = hINT32) {
    // addVariable does not clear the cached presented list, so without this step a new expression
    // would be missing from it.
    data->clearNewAttributes();
    data->addVariable(expression(store, name, text, type));
  }
  Values read(char const* name, unsigned int first, unsigned int last) {
    // The copy from getAttribute carries the presented type and length into read.
    Attribute values = data->getAttribute(hUCString(name));
    data->read(values, first, last);
    return attributeValues(values);
  }
  Values read(char const* name, List const& instances) {
    Attribute values = data->getAttribute(hUCString(name));
    data->read(values, instances);
    return attributeValues(values);
  }

  hHandle<Store> store;
  std::unique_ptr<AttributeMappingLocalData> data;
};

// D is the fourth expression, past the three default keys.
TEST_F(AttributeMappingLocalDataTest, WithoutAKeyListTheFirstThreeExpressionsAreTheKeys) {
  add("A", "fldr");
  add("B", "tracf");
  add("C", "cdp");
  add("D", "offset");
  EXPECT_EQ(keyNames(data->getKeyList()), (Names{"A", "B", "C"}));
}

TEST_F(AttributeMappingLocalDataTest, TheKeyListNamesPresentedAttributesInItsOrder) {
  // The key names come before their definitions and resolve only at the query. The list follows
  // the order of the names, not of the declarations.
  data->saveKeyNames("channel,\tffid  sou_x");
  add("FFID", "fldr");
  add("CHANNEL", "tracf");
  data->addExistingAttributes("sou_x");
  EXPECT_EQ(keyNames(data->getKeyList()), (Names{"CHANNEL", "FFID", "SOU_X"}));
  // Built once: later expressions change nothing.
  add("OTHER", "cdp");
  EXPECT_EQ(keyNames(data->getKeyList()), (Names{"CHANNEL", "FFID", "SOU_X"}));
}

TEST_F(AttributeMappingLocalDataTest, AnUndeclaredKeyIsRefusedAtTheFirstKeyListQuery) {
  // saveKeyNames accepts the unknown name. The failure comes at the first query, with the name
  // upper-cased.
  data->saveKeyNames("ffid nope");
  add("FFID", "fldr");
  expectUtlExcept([&] { data->getKeyList(); }, "The definition for the key attribute NOPE has not been declared!",
                  "AttributeMappingDecorator::LocalData::getKeyList");
}

TEST_F(AttributeMappingLocalDataTest, ThePresentedListIsInNameOrder) {
  add("ZED", "cdp");
  add("ALPHA", "fldr");
  // sou_* passes SOU_X through, and nothing* matches nothing without error. SAMPLES is listed as a
  // TRACE attribute. OFFSET is absent because it is neither passed through nor computed.
  data->addExistingAttributes("sou_*, nothing*");
  add("MID", "tracf");
  std::list<Attribute> const& presented = data->getAttributeList();
  EXPECT_EQ(elementNames(presented), (Names{"ALPHA", "MID", "SAMPLES", "SOU_X", "ZED"}));
  EXPECT_TRUE(data->hasAttribute(hUCString("SOU_X")));
  EXPECT_FALSE(data->hasAttribute(hUCString("OFFSET")));
  // Three samples per instance.
  EXPECT_EQ(data->getAttribute(hUCString("SAMPLES")).getLength(), 3);
  expectUtlExcept([&] { data->getAttribute(hUCString("OFFSET")); }, "The attribute 'OFFSET' was not found in the store!",
                  "AttributeMappingDecorator::LocalData::getAttribute(name)");
}

TEST_F(AttributeMappingLocalDataTest, APreservedNameWinsOverAnExpressionWhichIsNeverEvaluated) {
  RecordingStore* recording = new RecordingStore;
  recording->answeredBy(traces());
  hHandle<Store> recorded(recording);
  AttributeMappingLocalData over(recorded, *recorded, true);
  over.addExistingAttributes("offset");
  // OFFSET was passed through before its expression, and SAMPLES is a TRACE attribute. Both
  // expressions are filed, but the store's attributes win.
  over.addVariable(expression(recorded, "OFFSET", "cdp * 1000", hINT32));
  over.addVariable(expression(recorded, "SAMPLES", "cdp * 1000", hINT32));
  EXPECT_EQ(over.getAttribute(hUCString("OFFSET")).getDataType(), hFLOAT32);
  EXPECT_EQ(over.getAttribute(hUCString("SAMPLES")).getClass(), hUCString("TRACE"));
  recording->take();
  Attribute offset = over.getAttribute(hUCString("OFFSET"));
  over.read(offset, 2, 3);
  // These are the store's OFFSET values for instances 2 and 3, not cdp * 1000 (12000 and 13000).
  EXPECT_EQ(attributeValues(offset), (Values{20, 30}));
  Attribute traceValues = over.getAttribute(hUCString("SAMPLES"));
  over.read(traceValues, List{2});
  // Row 2 of the samples. A one-value INT32 expression could not give three values.
  EXPECT_EQ(attributeValues(traceValues), (Values{200, 201, 202}));
  // Both reads reach the store under their own names; no read of CDP shows that neither expression
  // ran.
  EXPECT_EQ(recording->takeReads(), (Names{"read(range) OFFSET 2 3", "read(list) SAMPLES [2]"}));
}

TEST_F(AttributeMappingLocalDataTest, PreservingAComputedNameIsRefused) {
  add("CDP", "cdp * 2");
  data->addExistingAttributes("nothing*");
  // tr* passes TRACF through, then c?p matches CDP, which is computed, so the line is refused.
  expectUtlExcept([&] { data->addExistingAttributes("tr*, c?p"); },
                  "Trying to repserve the attribute 'CDP' however it has already been declared as an expression!",
                  "AttributeMappingDecorator::LocalData::addExistingAttributes");
}

TEST_F(AttributeMappingLocalDataTest, ASecondExpressionForANameIsRefusedInAReadMapping) {
  add("A", "fldr");
  expectUtlExcept([&] { add("A", "cdp"); }, "The attribute 'A' is already defined!",
                  "AttributeMappingDecorator::LocalData::addVariable");
}

TEST_F(AttributeMappingLocalDataTest, AWriteMappingKeepsTheFirstExpressionForAName) {
  // The fixture's store again, but in a write mapping.
  AttributeMappingLocalData writing(store, *store, false);
  writing.addVariable(expression(store, "A", "fldr", hINT32, false));
  writing.addVariable(expression(store, "A", "cdp", hFLOAT64, false));
  // Only A is a key, since the ignored duplicate added none. The attribute keeps the first
  // expression's INT32 type.
  EXPECT_EQ(keyNames(writing.getKeyList()), (Names{"A"}));
  EXPECT_EQ(writing.getAttribute(hUCString("A")).getDataType(), hINT32);
}

TEST_F(AttributeMappingLocalDataTest, ComputedReadsEvaluateTheInstancesInOrder) {
  add("SEQ", "internal.instance");
  add("SUM", "cdp + offset / 10", hFLOAT64);
  add("HALF", "-offset / 4", hINT32);
  // The range gives the instance numbers, and a list is evaluated in its own order, 9 then 3.
  EXPECT_EQ(read("SEQ", 5, 7), (Values{5, 6, 7}));
  EXPECT_EQ(read("SEQ", List{9, 3}), (Values{9, 3}));
  // Instance 9: 19 + 90 / 10 = 28; instance 3: 13 + 30 / 10 = 16.
  EXPECT_EQ(read("SUM", List{9, 3}), (Values{28, 16}));
  EXPECT_EQ(read("HALF", 1, 2), (Values{-2, -5}));  // -2.5 and -5 truncated toward zero
}

TEST_F(AttributeMappingLocalDataTest, ReadingANameNeitherPreservedNorComputedIsRefused) {
  add("SEQ", "internal.instance");
  // FLDR is in the store, but is neither passed through nor computed.
  Attribute values("FLDR", "", hINT32, 1, 0.0, 0.0);
  expectUtlExcept([&] { data->read(values, 1, 2); }, "This attribute does not exist in the parser list!",
                  "AttributeMappingDecorator::LocalData::read(range)");
  expectUtlExcept([&] { data->read(values, List{1}); }, "This attribute does not exist in the parser list!",
                  "AttributeMappingDecorator::LocalData::read(list)");
}

TEST_F(AttributeMappingLocalDataTest, ClearingTheExpressionsKeepsKeysAndPassThroughs) {
  // SAMPLES passes through as a TRACE attribute, so it can be named as a key.
  data->saveKeyNames("samples");
  add("SEQ", "internal.instance");
  data->setStoreClass(hLCString("shot"));
  // Drops SEQ but keeps the key names, the pass-through attributes and the class that was set.
  data->clearExpressions();
  EXPECT_EQ(elementNames(data->getAttributeList()), (Names{"SAMPLES"}));
  EXPECT_EQ(keyNames(data->getKeyList()), (Names{"SAMPLES"}));
  EXPECT_EQ(testText(data->getStoreClass()), "shot");
  // A new expression may reuse the cleared name: instance 2 times 3 gives 6.
  add("SEQ", "internal.instance * 3");
  EXPECT_EQ(read("SEQ", 2, 2), (Values{6}));
}

// --- the write path ----------------------------------------------------------

// An in-memory store of n instances to write from: FLDR 5, 6, ... and trace
// samples.
hHandle<Store> chunk(unsigned int n) {
  // FLDR runs 5, 6, and so on, so FFID = fldr * 2 gives 10 at position 1 and 12 at position 2.
  std::vector<double> fldr;
  for (unsigned int i = 0; i < n; ++i) fldr.push_back(5 + i);
  return InMemoryStoreBuilder("source").attribute("FLDR", hINT32, fldr).attribute(samples(n)).build();
}

// The cast throws std::bad_cast for a store that is not an InMemoryStore.
InMemoryStore const& ims(hHandle<Store> const& store) { return dynamic_cast<InMemoryStore const&>(*store); }

class AttributeMappingWriteTest : public QuietTest {
 protected:
  // The deferred store's name is checked against the release's system
  // properties.
  AttributeMappingWriteTest()
      : release(systemProperties()),
        empty(InMemoryStoreBuilder("empty", "shot", "raw").attribute(samples(0)).build()),
        target(new InMemoryStore(hHandle<Project>())),
        data(new AttributeMappingLocalData(empty, *empty, false)) {
    // Two expressions and no key names, so FFID and SEQ become the default keys.
    data->addVariable(expression(empty, "FFID", "fldr * 2", hINT32, false));
    data->addVariable(expression(empty, "SEQ", "internal.instance", hFLOAT64, false));
    // Null options, and none were given before, so the store is created without creation options.
    data->setDeferredStore(StoreDescription(target, "deferred"), nullptr);
  }

  // Writes instances first to last from a chunk of as many instances.
  void write(unsigned int first, unsigned int last) { data->write(ims(chunk(last - first + 1)), first, last); }

  static std::unique_ptr<TestSystemFiles> systemProperties() {
    std::unique_ptr<TestSystemFiles> files(new TestSystemFiles);
    files->system("SystemPropertyTable2.txt", "");
    return files;
  }

  // Members start in declaration order, so the system files and naming tables exist before the
  // stores. On teardown the mapping state, which closes its open store, goes first.
  std::unique_ptr<TestSystemFiles> release;
  NamingTablesReset tables;
  hHandle<Store> empty;
  hHandle<InMemoryStore> target;
  std::unique_ptr<AttributeMappingLocalData> data;
};

TEST_F(AttributeMappingWriteTest, TheDeferredStoreIsCreatedOnceWithTheMappedAttributes) {
  data->createDeferredStore();
  // The factory hands back the description's in-memory store, so the state now holds the target.
  ASSERT_EQ(data->getStore().get(), static_cast<Store*>(target.get()));
  EXPECT_TRUE(target->isOpen());
  // Class and subclass come from the empty source store. SAMPLES comes from its TRACE attribute.
  EXPECT_EQ(testText(target->getClass()), "shot");
  EXPECT_EQ(testText(target->getSubClass()), "raw");
  EXPECT_EQ(keyNames(target->getKeyList()), (Names{"FFID", "SEQ"}));
  EXPECT_TRUE(target->hasAttribute(hUCString("SAMPLES")));
  write(1, 2);
  data->createDeferredStore();  // nothing pending: the store stays as written
  EXPECT_EQ(target->getNInstances(), 2u);
}

TEST_F(AttributeMappingWriteTest, RangesAppendOrWriteInPlace) {
  data->createDeferredStore();
  // Appends 4 instances from a chunk with FLDR 5 to 8, giving FFID 10, 12, 14, 16.
  write(1, 4);
  EXPECT_EQ(target->getNInstances(), 4u);
  // Appends again: positions 1 and 2 give FFID 10 and 12 at instances 5 and 6. SEQ follows the
  // target instance, 5 and 6.
  write(5, 6);
  EXPECT_EQ(target->getNInstances(), 6u);
  EXPECT_EQ(valuesRead(*target, "FFID", 1, 6), (Values{10, 12, 14, 16, 10, 12}));
  EXPECT_EQ(valuesRead(*target, "SEQ", 1, 6), (Values{1, 2, 3, 4, 5, 6}));
  // Instance 5 holds the samples of chunk position 1.
  EXPECT_EQ(valuesRead(*target, "SAMPLES", 5, 5), (Values{100, 101, 102}));
  write(4, 4);  // in place, from position 1 of the source
  EXPECT_EQ(target->getNInstances(), 6u);
  // Only instance 4 changes, to 10.
  EXPECT_EQ(valuesRead(*target, "FFID", 1, 6), (Values{10, 12, 14, 10, 10, 12}));
  // 5 is not one past 6, and 9 lies beyond the 6 instances.
  expectUtlExcept([&] { write(5, 9); }, "Invalid instance range 5:9 for a store that contains 6 instances!",
                  "AttributeMappingDecorator::LocalData::write(range)");
  // Backwards by more than one: refused before anything is added.
  expectUtlExcept([&] { data->write(ims(chunk(1)), 7, 2); },
                  "Invalid instance range 7:2 for a store that contains 6 instances!",
                  "AttributeMappingDecorator::LocalData::write(range)");
  EXPECT_EQ(target->getNInstances(), 6u);
}

TEST_F(AttributeMappingWriteTest, ListsWriteExistingInstancesInListOrder) {
  data->createDeferredStore();
  write(1, 3);
  // Position 1 goes to instance 3 (FFID 10) and position 2 to instance 1 (FFID 12); instance 2
  // keeps 12.
  data->write(ims(chunk(2)), List{3, 1});
  EXPECT_EQ(target->getNInstances(), 3u);
  EXPECT_EQ(valuesRead(*target, "FFID", 1, 3), (Values{12, 12, 10}));
  // As expected here, SEQ takes the target instance, so it stays 1, 2, 3.
  EXPECT_EQ(valuesRead(*target, "SEQ", 1, 3), (Values{1, 2, 3}));
  // Instance 1 holds the samples of position 2.
  EXPECT_EQ(valuesRead(*target, "SAMPLES", 1, 1), (Values{200, 201, 202}));
}

}  // namespace
