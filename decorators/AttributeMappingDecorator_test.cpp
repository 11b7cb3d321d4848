/*
 * Tests AttributeMappingDecorator, which presents a store through a text map whose lines compute
 * new attributes from the store's own, pass chosen ones through, and set keys and class. In read
 * mode, processExpression compiles a map against an open store that has instances. The first read
 * validates the map, and after that no more lines are accepted until clearExpressions; close and
 * open both drop this state. Over a store with no instances the decorator is in write mode: it
 * shows the store's attributes, refuses reads, and create followed by writeIMSRange or
 * writeIMSList fills a deferred in-memory store with mapped values. The fixtures share a release
 * tree and a message handler that raises errors as exceptions and records INFO lines in log;
 * resolveMapFilename is tested separately for where map files are looked up.
 */
#include "decorators/AttributeMappingDecorator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "decorators/testing/MappingTestData.h"
#include "framework/InMemoryStore.h"
#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/RecordingStore.h"
#include "framework/testing/StoreValues.h"
#include "model/testing/AttributeTestSupport.h"
#include "naming/FullStoreName.h"
#include "naming/StoreDescription.h"
#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "utility/testing/TestSupport.h"

namespace {

// Values holds read results as doubles whatever the attribute type, Names holds attribute names or
// recorded calls, and List holds 1-based instance numbers.
typedef std::vector<double> Values;
typedef std::vector<std::string> Names;
typedef std::vector<unsigned int> List;

// The sample map of a shot-gather read mapping.
char const* const sampleMap =
    "; shot gathers\n"
    "!STORECLASS shot\n"
    "!KEYLIST ffid, channel\n"
    "!PRESERVE offset, sou_*\n"
    "ffid:int32 = fldr\n"
    "channel = tracf\n"
    "cdp_x:double = (sx + gx) / 2\n"
    "flags:i = (trid & $ff) | (#1 << 8)\n"
    "seq = internal.instance\n";

// A trace store of six instances: two shots of three channels.
hHandle<Store> traces() {
  // FLDR is the store's only key. SX and GX feed CDP_X: instance 1 gives (0+10)/2 = 5 and instance
  // 4 gives (100+110)/2 = 105. TX is the one Int16 input.
  return InMemoryStoreBuilder("line", "seismic", "raw")
      .key("FLDR", hINT32, {101, 101, 101, 102, 102, 102})
      .attribute("TRACF", hINT32, {1, 2, 3, 1, 2, 3})
      .attribute("SX", hFLOAT64, {0, 0, 0, 100, 100, 100})
      .attribute("GX", hFLOAT64, {10, 20, 30, 110, 120, 130})
      .attribute("TRID", hINT32, {1, 0x1ff, 2, 0x301, 1, 1})
      .attribute("OFFSET", hFLOAT32, {10, 20, 30, 10, 20, 30})
      .attribute("SOU_X", hFLOAT64, {1, 2, 3, 4, 5, 6})
      .attribute("SOU_Y", hFLOAT64, {7, 8, 9, 10, 11, 12})
      .attribute("TX", hINT16, {1, 2, 3, 4, 5, 6})
      .attribute(samples(6))
      .build();
}

// The release tree (attribute definitions, system properties) and a working
// directory for the map files.
class MappingTest : public ::testing::Test {
 protected:
  MappingTest() {
    // The release defines CHANNEL as hINT64, so a read mapping of CHANNEL takes that type even
    // when its expression reads an Int32 attribute.
    release.releaseDefinitions("CHANNEL HINT64 1\n");
    release.system("SystemPropertyTable2.txt", "");
  }

  // Writes a map file into the working directory; its full path.
  hFilename map(std::string const& name, std::string const& text) {
    // The map goes into the release's local directory, and processExpression receives its absolute
    // path.
    release.local(name, text);
    return hFilename(hString(release.localPath(name).c_str()));
  }

  TestSystemFiles release;
  NamingTablesReset tables;
  std::vector<std::string> log;
  // Errors become exceptions, which expectUtlExcept and raisedBy check by message and origin.
  // Other messages land in log, where write-mode tests look for INFO notes about directives that
  // mode ignores.
  MessageHandling handling{MessageHandling::optionException, new MessageRecorder(log)};
};

// The sample map over the trace store.
class SampleMapTest : public MappingTest {
 protected:
  SampleMapTest() : store(traces()), mapped(new AttributeMappingDecorator(store)) {
    // Compiling in the constructor leaves the mapping unvalidated, so tests can still add lines
    // until their first read.
    mapped->processExpression(map("shots.cstf", sampleMap));
  }

  hHandle<Store> store;
  hHandle<AttributeMappingDecorator> mapped;
};

// Presented names are sorted by name, while keys keep their !KEYLIST order. The class comes from
// !STORECLASS, the subclass passes through from the store, and the instance count is unchanged.
TEST_F(SampleMapTest, PresentsTheComputedAndPassedThroughAttributesInNameOrder) {
  EXPECT_EQ(elementNames(mapped->getAttributeList()),
            (Names{"CDP_X", "CHANNEL", "FFID", "FLAGS", "OFFSET", "SAMPLES", "SEQ", "SOU_X", "SOU_Y"}));
  std::list<Attribute> copied;
  mapped->getAttributeList(copied);
  EXPECT_EQ(elementNames(copied), elementNames(mapped->getAttributeList()));
  EXPECT_EQ(keyNames(mapped->getKeyList()), (Names{"FFID", "CHANNEL"}));
  KeyList keys;
  mapped->getKeyList(keys);
  EXPECT_EQ(keyNames(keys), (Names{"FFID", "CHANNEL"}));
  EXPECT_EQ(testText(mapped->getClass()), "shot");
  EXPECT_EQ(testText(mapped->getSubClass()), "raw");
  EXPECT_EQ(mapped->getNInstances(), 6u);

  struct Case {
    char const* name;
    // SEQ has no declared type and comes out hINT32, ":i" gives FLAGS hINT32, and the preserved
    // OFFSET keeps the store's hFLOAT32.
    DataType type;
  } const types[] = {{"FFID", hINT32},     {"CHANNEL", hINT64}, {"CDP_X", hFLOAT64}, {"FLAGS", hINT32},
                     {"SEQ", hINT32},      {"OFFSET", hFLOAT32}, {"SOU_Y", hFLOAT64}, {"SAMPLES", hFLOAT32}};
  for (Case const& c : types) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(mapped->hasAttribute(hUCString(c.name)));
    EXPECT_EQ(mapped->getAttribute(hUCString(c.name)).getDataType(), c.type);
  }
  // FLDR feeds expressions but is neither preserved nor a mapped name, so it is not presented.
  EXPECT_FALSE(mapped->hasAttribute(hUCString("FLDR")));
  // The padded class name still matches, and only SAMPLES carries that exact class.
  EXPECT_EQ(elementNames(mapped->getAttributeList(hUCString(" trace "), AttributeMatch::EXACT_CLASS)),
            (Names{"SAMPLES"}));
  // CHANNEL carries the class of its attribute definition.
  EXPECT_EQ(elementNames(mapped->getAttributeList(hUCString("TRACE"), AttributeMatch::CLASS_OR_BLANK)),
            (Names{"CDP_X", "FFID", "FLAGS", "OFFSET", "SAMPLES", "SEQ", "SOU_X", "SOU_Y"}));
}

// For FLAGS, TRID 0x1ff keeps its low byte and gains bit 8, giving 511; for 0x301 the high bits
// drop and the result is 257.
TEST_F(SampleMapTest, ComputesEachInstance) {
  struct Case {
    char const* name;
    Values values;
  } const cases[] = {
      {"FFID", {101, 101, 101, 102, 102, 102}},
      {"CHANNEL", {1, 2, 3, 1, 2, 3}},
      {"CDP_X", {5, 10, 15, 105, 110, 115}},
      {"FLAGS", {257, 511, 258, 257, 257, 257}},  // the low byte of TRID with bit 8 set
      {"SEQ", {1, 2, 3, 4, 5, 6}},
      {"OFFSET", {10, 20, 30, 10, 20, 30}},
      {"SOU_Y", {7, 8, 9, 10, 11, 12}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(valuesRead(*mapped, c.name, 1, 6), c.values);
  }
  // A list read returns values in the requested order. For CDP_X, instance 5 is (100+120)/2 = 110
  // and instance 1 is 5.
  EXPECT_EQ(valuesRead(*mapped, "SEQ", List{6, 2}), (Values{6, 2}));
  EXPECT_EQ(valuesRead(*mapped, "CDP_X", List{5, 1}), (Values{110, 5}));
  // The trace samples as the store holds them.
  EXPECT_EQ(valuesRead(*mapped, "SAMPLES", 2, 3), valuesRead(*store, "SAMPLES", 2, 3));
  EXPECT_EQ(valuesRead(*mapped, "SAMPLES", List{6, 1}), valuesRead(*store, "SAMPLES", List{6, 1}));
}

TEST_F(SampleMapTest, ReadsByKeysGroupsAndUniqueValuesGoThroughThePresentedView) {
  // Two key entries are built: (102, 3) names instance 6 and (101, 2) names instance 2, so SEQ
  // reads 6 then 2.
  Attribute ffid("FFID", "", hINT32, 1, 0.0, 0.0);
  Attribute channel("CHANNEL", "", hINT64, 1, 0.0, 0.0);
  ffid.resize(2, nullptr, nullptr, nullptr);
  channel.resize(2, nullptr, nullptr, nullptr);
  ffid.setValue(1, 102);
  channel.setValue(1, 3);
  ffid.setValue(2, 101);
  channel.setValue(2, 2);
  KeyList keys;
  keys.addKey(ffid);
  keys.addKey(channel);
  // The key list's own entries receive the values set on ffid and channel.
  keys.beginKey()->copyData(ffid);
  (keys.beginKey() + 1)->copyData(channel);
  Attribute seq = mapped->getAttribute(hUCString("SEQ"));
  mapped->read(seq, keys);
  EXPECT_EQ(attributeValues(seq), (Values{6, 2}));

  Attribute groups("FFID", "", hINT32, 1, 0.0, 0.0);
  groups.resize(1, nullptr, nullptr, nullptr);
  groups.setValue(1, 102);
  Attribute cdp = mapped->getAttribute(hUCString("CDP_X"));
  // Group 1 of FFID value 102 covers instances 4 to 6, whose CDP_X values are 105, 110 and 115.
  mapped->read(cdp, groups, 1, 1);
  EXPECT_EQ(attributeValues(cdp), (Values{105, 110, 115}));
  // Reading into the very attribute that names the groups is refused.
  expectUtlExcept([&] { mapped->read(groups, groups, 1, 1); },
                  "The address of the Attrbiute 'FFID' being read, cannot be the same as the groups Attribute.",
                  "AttributeMappingDecorator::read(groups)");

  Attribute unique = mapped->getAttribute(hUCString("FLAGS"));
  // The four instances with FLAGS 257 collapse into one value.
  mapped->getUnique(unique, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(attributeValues(unique), (Values{257, 258, 511}));
  Attribute shots = mapped->getAttribute(hUCString("FFID"));
  std::vector<unsigned int> sizes;
  // Descending order puts 102 first, and each shot has three channels.
  mapped->getGroupsAndSizes(shots, sizes, hUtlSort::SortOrder::DESCENDING);
  EXPECT_EQ(attributeValues(shots), (Values{102, 101}));
  EXPECT_EQ(sizes, (List{3, 3}));
}

TEST_F(SampleMapTest, ARunOfInstancesIsReadAsARange) {
  // The recording store answers from the trace store and keeps a log of the calls made on it.
  RecordingStore* recording = new RecordingStore;
  recording->answeredBy(traces());
  hHandle<Store> recorded(recording);
  AttributeMappingDecorator over(recorded);
  over.processExpression(map("shots.cstf", sampleMap));
  // take discards the calls made while compiling, so only the reads below are compared.
  recording->take();
  // FFID reads go to FLDR, as the map says. An ascending run of consecutive instances becomes one
  // range read, while the descending list is passed on as a list.
  EXPECT_EQ(valuesRead(over, "FFID", List{4, 5, 6}), (Values{102, 102, 102}));
  EXPECT_EQ(valuesRead(over, "FFID", List{6, 5, 4}), (Values{102, 102, 102}));
  EXPECT_EQ(valuesRead(over, "SAMPLES", List{4, 5}), valuesRead(*store, "SAMPLES", 4, 5));
  EXPECT_EQ(valuesRead(over, "SAMPLES", List{5, 4}), valuesRead(*store, "SAMPLES", List{5, 4}));
  EXPECT_EQ(recording->takeReads(), (Names{"read(range) FLDR 4 6", "read(list) FLDR [6,5,4]",
                                           "read(range) SAMPLES 4 5", "read(list) SAMPLES [5,4]"}));
}

TEST_F(SampleMapTest, ExpressionsAreAddedUntilTheFirstReadAndAgainAfterClearing) {
  // A second file before any read adds its lines.
  mapped->processExpression(map("more.cstf", "double_seq = internal.instance * 2\n"));
  mapped->processExpression(hString("TRIPLE = internal.instance * 3"));
  // DOUBLE_SEQ is the instance times two: instances 2 and 3 give 4 and 6. This first read
  // validates the mapping, so the additions below are refused.
  EXPECT_EQ(valuesRead(*mapped, "DOUBLE_SEQ", 2, 3), (Values{4, 6}));
  EXPECT_TRUE(mapped->hasAttribute(hUCString("FFID")));

  expectUtlExcept([&] { mapped->processExpression(map("late.cstf", "late = fldr\n")); },
                  "Cannot add an expression once we have validated the store!",
                  "AttributeMappingDecorator::processExpression(filename)");
  expectUtlExcept([&] { mapped->processExpression(hString("late = fldr")); },
                  "Cannot add an expression once we have validated the store!",
                  "AttributeMappingDecorator::processExpression(expr)");

  // Clearing reopens the mapping to new lines.
  mapped->clearExpressions();
  mapped->processExpression(hString("late = fldr - 100"));
  // LATE is FLDR minus 100: instance 3 gives 101 - 100 = 1 and instance 4 gives 102 - 100 = 2.
  EXPECT_EQ(valuesRead(*mapped, "LATE", 3, 4), (Values{1, 2}));
  // Keys, class and pass-through attributes stay; the expressions went.
  EXPECT_EQ(elementNames(mapped->getAttributeList()), (Names{"LATE", "OFFSET", "SAMPLES", "SOU_X", "SOU_Y"}));
  EXPECT_EQ(testText(mapped->getClass()), "shot");
}

TEST_F(SampleMapTest, ClosingDropsTheStateAndItsFlags) {
  // The read validates the mapping, so the case below shows that close also dropped that flag.
  valuesRead(*mapped, "FFID", 1, 2);
  // Closing the decorator closes the decorated store too.
  mapped->close();
  EXPECT_FALSE(store->isOpen());
  EXPECT_FALSE(mapped->isOpen());
  Attribute ffid("FFID", "", hINT32, 1, 0.0, 0.0);
  struct Case {
    char const* origin;
    std::function<void()> call;
  } const cases[] = {
      {"AttributeMappingDecorator::getNInstances", [&] { mapped->getNInstances(); }},
      {"AttributeMappingDecorator::getClass", [&] { mapped->getSubClass(); }},
      {"AttributeMappingDecorator::getKeyList", [&] { mapped->getKeyList(); }},
      {"AttributeMappingDecorator::hasAttribute", [&] { mapped->hasAttribute(hUCString("FFID")); }},
      {"AttributeMappingDecorator::clearExpressions", [&] { mapped->clearExpressions(); }},
      // Not "validated": that flag went with the state.
      {"AttributeMappingDecorator::processExpression(expr)", [&] { mapped->processExpression(hString("a = 1")); }},
      {"AttributeMappingDecorator::read(range)", [&] { mapped->read(ffid, 1, 1); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.origin);
    expectUtlExcept(c.call, "Store not open yet!", c.origin);
  }
}

// A store with no instances puts the decorator in write mode, so addAttribute is accepted until
// close.
TEST_F(SampleMapTest, ClosingClearsWriteMode) {
  hHandle<Store> empty = InMemoryStoreBuilder("empty").attribute(samples(0)).build();
  AttributeMappingDecorator writing(empty);
  writing.addAttribute(Attribute("X", "", hINT32, 1, 0.0, 0.0));
  writing.close();
  expectUtlExcept([&] { writing.addAttribute(Attribute("X", "", hINT32, 1, 0.0, 0.0)); },
                  "Store not opened for create!", "AttributeMappingDecorator::addAttribute");
}

TEST_F(MappingTest, TheSampleMapInWriteModeTakesTheTypesOfTheStoreBeingWritten) {
  // The store being written already has FFID, CDP_X, CHANNEL and SAMPLES with no instances, which
  // puts the decorator in write mode.
  hHandle<Store> empty = InMemoryStoreBuilder("empty", "shot", "raw")
                             .attribute("FFID", hINT32, {})
                             .attribute("CDP_X", hFLOAT64, {})
                             .attribute("CHANNEL", hFLOAT64, {})
                             .attribute(samples(0))
                             .build();
  AttributeMappingDecorator writing(empty);
  // In write mode !PRESERVE only logs an INFO note, and the remaining lines are compiled.
  writing.processExpression(map("shots.cstf", sampleMap));
  EXPECT_EQ(log, (Names{"INFO:AttributeMappingDecorator::myAddExpressionForWrite:The !PRESERVE keyword is not "
                        "supported for write!"}));
  // Attribute queries are the store's in write mode.
  EXPECT_EQ(elementNames(writing.getAttributeList()), (Names{"FFID", "CDP_X", "CHANNEL", "SAMPLES"}));

  hHandle<InMemoryStore> target(new InMemoryStore(hHandle<Project>()));
  // The deferred description points at target; the name passed here does not appear in the checks
  // below.
  writing.create(StoreDescription(target, "deferred"), hLCString("ignored"), KeyList(), nullptr);
  hHandle<Store> source = InMemoryStoreBuilder("source")
                              .attribute("FLDR", hINT32, {7, 8})
                              .attribute("TRACF", hINT32, {1, 2})
                              .attribute("SX", hFLOAT64, {0, 10})
                              .attribute("GX", hFLOAT64, {5, 15})
                              .attribute("TRID", hINT32, {0x101, 3})
                              .attribute(samples(2))
                              .build();
  // Source instances 1 and 2 become target instances 1 and 2. CDP_X is (0+5)/2 = 2.5 and (10+15)/2
  // = 12.5. FLAGS maps 0x101 to 257 and 3 to 3 | 256 = 259.
  writing.writeIMSRange(dynamic_cast<InMemoryStore const&>(*source), 1, 2);
  EXPECT_EQ(target->getAttribute(hUCString("CHANNEL")).getDataType(), hFLOAT64);  // the store's, not the definition's
  // SEQ has no attribute in the store being written, so it takes the default hINT32.
  EXPECT_EQ(target->getAttribute(hUCString("SEQ")).getDataType(), hINT32);
  EXPECT_EQ(testText(target->getClass()), "shot");
  EXPECT_EQ(keyNames(target->getKeyList()), (Names{"FFID", "CHANNEL"}));
  EXPECT_EQ(valuesRead(*target, "FFID", 1, 2), (Values{7, 8}));
  EXPECT_EQ(valuesRead(*target, "CDP_X", 1, 2), (Values{2.5, 12.5}));
  EXPECT_EQ(valuesRead(*target, "FLAGS", 1, 2), (Values{257, 259}));
  // Instance 2 of the source's samples holds 200, 201 and 202.
  EXPECT_EQ(valuesRead(*target, "SAMPLES", 2, 2), (Values{200, 201, 202}));
}

// --- the line grammar ----------------------------------------------------------

// A read mapping over the trace store, compiling single lines.
class GrammarTest : public MappingTest {
 protected:
  // No map is compiled here; each test supplies its own lines.
  GrammarTest() : store(traces()), mapped(new AttributeMappingDecorator(store)) {}

  hHandle<Store> store;
  hHandle<AttributeMappingDecorator> mapped;
};

// Instances 1 and 4 have FLDR 101 and 102, so fldr / 4 gives 25.25 and 25.5 as floats and 25 for
// both as an int.
TEST_F(GrammarTest, LinesThatCompile) {
  struct Case {
    char const* line;
    char const* name;
    DataType type;
    Values values;  // instances 1 and 4
  } const cases[] = {
      {"x:float = fldr / 4", "X", hFLOAT32, {25.25, 25.5}},
      {"x:f=fldr / 4", "X", hFLOAT32, {25.25, 25.5}},
      {"X:Float32==  fldr / 4", "X", hFLOAT32, {25.25, 25.5}},
      {"x:d fldr / 4", "X", hFLOAT64, {25.25, 25.5}},
      {"x:hfloat64 = fldr / 4", "X", hFLOAT64, {25.25, 25.5}},
      {"x:i = fldr / 4", "X", hINT32, {25, 25}},
      {"x:int64 = fldr * 2", "X", hINT64, {202, 204}},
      {"=x\t= fldr", "X", hINT32, {101, 102}},
      {"tracf = tracf * 10", "TRACF", hINT32, {10, 10}},  // the store's own description
      {"channel = tracf", "CHANNEL", hINT64, {1, 1}},     // the definition's type
      {"x = tx", "X", hINT32, {0, 0}},                    // an Int16 input reads 0
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case uses a fresh decorator because several lines define the same name X and a
    // duplicate would be refused.
    hHandle<AttributeMappingDecorator> fresh(new AttributeMappingDecorator(traces()));
    fresh->processExpression(hString(c.line));
    ASSERT_TRUE(fresh->hasAttribute(hUCString(c.name)));
    EXPECT_EQ(fresh->getAttribute(hUCString(c.name)).getDataType(), c.type);
    EXPECT_EQ(valuesRead(*fresh, c.name, List{1, 4}), c.values);
  }
}

// The accepted formats tolerate a missing or doubled '=' but not spaces around the colon or a type
// without a name.
TEST_F(GrammarTest, LinesThatAreRefused) {
  char const* const read = "AttributeMappingDecorator::myAddExpressionForRead";
  struct Case {
    char const* line;
    char const* reason;  // null: a parser error, whose wording is the library's
    char const* origin;
  } const cases[] = {
      {"x : float = fldr", nullptr, read},
      {"x = fldr +", nullptr, read},
      {"!KEYLIST", "The expression '!keylist' is not in the correct format!", read},
      {"!keylist  = ", "The expression '!keylist  = ' is not in the correct format!", read},
      {"x", "The expression 'x' is not in the correct format!", read},
      {"x =  ==", "The expression 'x =  ==' is not in the correct format!", read},
      {" = ", "The expression ' = ' is not in the correct format!", read},
      {":f = fldr", "The expression ':f = fldr' is not in the correct format!", read},
      {":float=fldr", "The expression ':float=fldr' is not in the correct format!", read},
      {"x:int16 = fldr", "Did not understand the datatype INT16 in the expression 'x:int16 = fldr'!", read},
      {"x:hint16 = fldr", "An unsupported datatype for the attribute X was detected!", read},
      {"x:hstring = fldr", "An unsupported datatype for the attribute X was detected!", read},
      {"x = nothing", "The underlying store does not contain the attribute 'NOTHING' to satisfy the expression "
                      "'nothing' for the new attribute 'X'",
       "AttributeMappingDecorator::ParserInfo::setExpression"},
      {"ffid = fldr\nffid = tracf", "The attribute 'FFID' is already defined!",
       "AttributeMappingDecorator::LocalData::addVariable"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.line);
    hHandle<AttributeMappingDecorator> fresh(new AttributeMappingDecorator(traces()));
    std::string text(c.line);
    // For a two-line case, the first line is compiled beforehand and only the second is expected
    // to raise, as the duplicate FFID case needs.
    std::string::size_type split = text.find('\n');
    if (split != std::string::npos) {
      fresh->processExpression(hString(text.substr(0, split).c_str()));
      text = text.substr(split + 1);
    }
    Raised raised = raisedBy([&] { fresh->processExpression(hString(text.c_str())); });
    ASSERT_TRUE(raised.raised);
    EXPECT_EQ(raised.method, c.origin);
    if (c.reason != nullptr) {
      EXPECT_EQ(raised.reason, c.reason);
    } else {
      // Parser failures are checked only by their prefix and the presence of an error code, since
      // the rest of the wording comes from the parser.
      std::string const head = "Error while parsing the expression '" + text + "':\n\nMessage    - ";
      EXPECT_EQ(raised.reason.substr(0, head.size()), head);
      EXPECT_NE(raised.reason.find("Error Code - "), std::string::npos);
    }
    // A refused line adds nothing.
    EXPECT_FALSE(fresh->hasAttribute(hUCString("X")));
  }
}

TEST_F(GrammarTest, DirectivesAndComments) {
  // Lines starting with # or ;, blank lines and whitespace-only lines are skipped. The unknown
  // !FOO is ignored without a log entry, and CRLF endings are handled.
  mapped->processExpression(map("directives.cstf",
                                "# a comment\n"
                                ";another\n"
                                "\n"
                                "   \t\n"
                                "!FOO whatever\n"
                                "!storesubclass Wide Gathers\n"
                                "!ADD tr*\n"
                                "!Keylist fldr\r\n"
                                "seq:int64 = internal.instance\r\n"));
  EXPECT_TRUE(log.empty());
  // !ADD tr* presents TRACF and TRID; TX does not start with TR and stays hidden.
  EXPECT_EQ(elementNames(mapped->getAttributeList()), (Names{"SAMPLES", "SEQ", "TRACF", "TRID"}));
  // The !storesubclass text is lower-cased, and without !STORECLASS the class stays the store's.
  EXPECT_EQ(testText(mapped->getSubClass()), "wide gathers");
  EXPECT_EQ(testText(mapped->getClass()), "seismic");
  // FLDR is named as a key but is not presented.
  expectUtlExcept([&] { mapped->getKeyList(); }, "The definition for the key attribute FLDR has not been declared!",
                  "AttributeMappingDecorator::LocalData::getKeyList");
}

TEST_F(GrammarTest, AnIndentedCommentIsCompiled) {
  // Only a # in the first column marks a comment; once indented, the line is compiled as an
  // attribute named # reading NOTE.
  expectUtlExcept([&] { mapped->processExpression(map("indented.cstf", "  # note\n")); },
                  "The underlying store does not contain the attribute 'NOTE' to satisfy the expression 'note' for "
                  "the new attribute '#'",
                  "AttributeMappingDecorator::ParserInfo::setExpression");
}

TEST_F(GrammarTest, AFailingLineEndsTheFileAndKeepsTheLinesBefore) {
  // Compiling stops at the failing line, so A stays and C is never reached.
  expectUtlExcept([&] { mapped->processExpression(map("partly.cstf", "a = fldr\nb = nope\nc = fldr\n")); },
                  "The underlying store does not contain the attribute 'NOPE' to satisfy the expression 'nope' for "
                  "the new attribute 'B'",
                  "AttributeMappingDecorator::ParserInfo::setExpression");
  EXPECT_EQ(elementNames(mapped->getAttributeList()), (Names{"A", "SAMPLES"}));
}

TEST_F(GrammarTest, ALongLineIsOneExpression) {
  // The line is about 20000 characters long, and it must still be read as one expression with the
  // following line kept separate.
  std::string line = "long = fldr";
  while (line.size() < 20000) line += " + 0";
  mapped->processExpression(map("long.cstf", line + "\nnext = tracf\n"));
  EXPECT_EQ(valuesRead(*mapped, "LONG", 1, 1), (Values{101}));
  EXPECT_EQ(valuesRead(*mapped, "NEXT", 2, 2), (Values{2}));
  // The three attributes are LONG, NEXT and SAMPLES.
  EXPECT_EQ(mapped->getAttributeList().size(), 3u);
}

TEST_F(GrammarTest, AFileThatCannotBeOpenedIsRefused) {
  std::string const missing = release.localPath("absent.cstf");
  // The error message names the path that could not be opened.
  expectUtlExcept([&] { mapped->processExpression(hFilename(hString(missing.c_str()))); },
                  "Failed to open the file '" + missing + "'!",
                  "AttributeMappingDecorator::processExpression(filename)");
}

TEST_F(MappingTest, AWriteMappingChecksTypesAgainstTheStoreAndSkipsPassThroughs) {
  // The store has no instances, so the mapping is compiled in write mode against the store's CDP,
  // which is hINT32.
  hHandle<Store> empty = InMemoryStoreBuilder("empty").attribute("CDP", hINT32, {}).build();
  AttributeMappingDecorator writing(empty);
  // A declared type that differs from the store's attribute is refused.
  expectUtlExcept([&] { writing.processExpression(hString("cdp:float = offset")); },
                  "The map datatype for the attribute CDP differers from the deifnition in the store!",
                  "AttributeMappingDecorator::myAddExpressionForWrite");
  expectUtlExcept([&] { writing.processExpression(hString(":f = fldr")); },
                  "The expression ':f = fldr' is not in the correct format!",
                  "AttributeMappingDecorator::myAddExpressionForWrite");
  // !add only logs an INFO note. cdp:i matches the store. new = nowhere is accepted because write
  // mode does not look names up in the decorated store.
  writing.processExpression(map("write.cstf", "!add *\ncdp:i = offset\nnew = nowhere\n"));
  EXPECT_EQ(log, (Names{"INFO:AttributeMappingDecorator::myAddExpressionForWrite:The !ADD keyword is not supported "
                        "for write!"}));
  // A write mapping reads names the store lacks (from the in-memory stores).
  writing.processExpression(hString("cdp:i = other"));  // a second expression for a name is ignored
}

// --- finding the map file -----------------------------------------------------

class MapFileTest : public ::testing::Test {
 protected:
  void file(std::string const& path) {
    // Parent directories are created first, and each file holds a one-line map.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "seq = internal.instance\n";
  }
  // The file found for a data file and a map name; "<none>" when none is.
  std::string found(std::string const& dataFile, std::string const& mapName) {
    // The result is preset so a failed lookup can be shown to leave it untouched.
    hFilename result(hString("unchanged"));
    // An empty data file selects the overload that takes only a map name.
    bool ok = dataFile.empty()
                  ? AttributeMappingDecorator::resolveMapFilename(hString(mapName.c_str()), result)
                  : AttributeMappingDecorator::resolveMapFilename(hFilename(hString(dataFile.c_str())),
                                                                  hString(mapName.c_str()), result);
    if (!ok) {
      EXPECT_EQ(testText(result.getFilename()), "unchanged");
      return "<none>";
    }
    return testText(result.getFilename());
  }

  TestSystemFiles release;
  NamingTablesReset tables;
  std::string const work = release.localPath("");
  std::string const system = release.systemFilesDirectory();
};

// The lookup order traced here is: the bare name as given, then name.cstf in the working
// directory, then name.cstf in the system files. The relative results show that work is the
// current directory.
TEST_F(MapFileTest, ABareMapNameIsTriedAsItIsThenAsACstfFileHereThenInTheSystemFiles) {
  EXPECT_EQ(found("", "mymap"), "<none>");
  file(system + "mymap.cstf");
  EXPECT_EQ(found("", "mymap"), system + "mymap.cstf");
  file(work + "mymap.cstf");
  EXPECT_EQ(found("", "mymap"), "mymap.cstf");
  file(work + "mymap");
  EXPECT_EQ(found("", "mymap"), "mymap");
  EXPECT_EQ(found(work + "data/line.cst", "mymap"), "mymap");  // a map name wins over the data file
}

TEST_F(MapFileTest, AMapNameWithADirectoryIsTriedThereOnly) {
  // When the map name has a directory, a .cst name is tried as .cstf there and system-file copies
  // are never used. An exact file wins over the .cstf one, and an upper-case extension does not
  // match the existing files.
  std::string const maps = work + "maps/";
  file(system + "mymap.cstf");
  file(system + maps + "mymap.cstf");
  EXPECT_EQ(found("", maps + "mymap.cst"), "<none>");
  file(maps + "mymap.cstf");
  EXPECT_EQ(found("", maps + "mymap.cst"), maps + "mymap.cstf");
  file(maps + "mymap.cst");
  EXPECT_EQ(found("", maps + "mymap.cst"), maps + "mymap.cst");
  EXPECT_EQ(found("", maps + "mymap.CSTF"), "<none>");
  file("./" "relative.cstf");
  EXPECT_EQ(found("", "./relative"), "./relative.cstf");
}

// For a data file ending in .cst the map is the same path with .cstf, so line.cst gives line.cstf.
// Any other ending gets .cstf appended, so line.dat gives line.dat.cstf. The system files are not
// consulted.
TEST_F(MapFileTest, WithoutAMapNameTheDataFileGivesTheName) {
  std::string const data = work + "data/";
  file(system + "line.cstf");
  EXPECT_EQ(found(data + "line.cst", ""), "<none>");
  file(data + "line.cstf");
  EXPECT_EQ(found(data + "line.cst", ""), data + "line.cstf");
  file(data + "line.dat.cstf");
  EXPECT_EQ(found(data + "line.dat", ""), data + "line.dat.cstf");
  EXPECT_EQ(found("", ""), "<none>");
}

// --- the decorator ----------------------------------------------------------

TEST_F(MappingTest, OverAnEmptyStoreItShowsTheStoresAttributesAndRefusesReads) {
  hHandle<Store> empty = InMemoryStoreBuilder("empty").attribute("CDP", hINT32, {}).attribute(samples(0)).build();
  AttributeMappingDecorator writing(empty);
  // The expression compiles, but FFID is not presented because attribute queries in write mode
  // answer from the store.
  writing.processExpression(hString("ffid = fldr"));
  EXPECT_EQ(elementNames(writing.getAttributeList()), (Names{"CDP", "SAMPLES"}));
  EXPECT_TRUE(writing.hasAttribute(hUCString("CDP")));
  EXPECT_FALSE(writing.hasAttribute(hUCString("FFID")));
  writing.addAttribute(Attribute("X", "", hINT32, 1, 0.0, 0.0));  // ignored
  EXPECT_FALSE(empty->hasAttribute(hUCString("X")));

  Attribute cdp("CDP", "", hINT32, 1, 0.0, 0.0);
  std::vector<unsigned int> sizes;
  struct Case {
    char const* origin;
    std::function<void()> call;
  } const cases[] = {
      {"AttributeMappingDecorator::read(range)", [&] { writing.read(cdp, 1, 1); }},
      {"AttributeMappingDecorator::read(range)", [&] { writing.read(cdp, List{1, 2}); }},
      {"AttributeMappingDecorator::read(list)", [&] { writing.read(cdp, List{2, 1}); }},
      {"AttributeMappingDecorator::read(keys)", [&] { writing.read(cdp, KeyList()); }},
      {"AttributeMappingDecorator::read(groups)", [&] { writing.read(cdp, Attribute(), 1, 1); }},
      {"AttributeMappingDecorator::getGroupsAndSizes", [&] { writing.getGroupsAndSizes(cdp, sizes, {}); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.origin);
    expectUtlExcept(c.call, "Not supported by this decorator!", c.origin);
  }
}

TEST_F(MappingTest, OperationsItNeverOffersAreRefused) {
  // A decorator over the trace store is in read mode, so create-time operations are refused with a
  // different message.
  AttributeMappingDecorator mapped(traces());
  Attribute a("FLDR", "", hINT32, 1, 0.0, 0.0);
  FullStoreName fsn;
  struct Case {
    char const* origin;
    std::function<void()> call;
  } const cases[] = {
      {"AttributeMappingDecorator::update(name)", [&] { mapped.update(hLCString("x"), 1, {}, {}, nullptr); }},
      {"AttributeMappingDecorator::update(fsn)", [&] { mapped.update(fsn, {}, {}, nullptr); }},
      {"AttributeMappingDecorator::create(name)", [&] { mapped.create(hLCString("x"), {}, {}, KeyList(), nullptr); }},
      {"AttributeMappingDecorator::create(fsn)", [&] { mapped.create(fsn, {}, {}, KeyList(), nullptr); }},
      {"AttributeMappingDecorator::write(range)", [&] { mapped.write(a, 1, 1); }},
      {"AttributeMappingDecorator::write(list)", [&] { mapped.write(a, List{1}); }},
      {"AttributeMappingDecorator::write(groups)", [&] { mapped.write(a, a, 1, 1); }},
      {"AttributeMappingDecorator::write(keys)", [&] { mapped.write(a, KeyList()); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.origin);
    expectUtlExcept(c.call, "Not supported by this decorator!", c.origin);
  }
  struct ForCreate {
    char const* origin;
    std::function<void()> call;
  } const forCreate[] = {
      {"AttributeMappingDecorator::addAttribute", [&] { mapped.addAttribute(a); }},
      {"AttributeMappingDecorator::addInstances", [&] { mapped.addInstances(1); }},
      {"AttributeMappingDecorator::writeIMSRange(range)",
       [&] { mapped.writeIMSRange(dynamic_cast<InMemoryStore const&>(*traces()), 1, 1); }},
      {"AttributeMappingDecorator::writeIMSRange(list)",
       [&] { mapped.writeIMSList(dynamic_cast<InMemoryStore const&>(*traces()), List{1}); }},
  };
  for (ForCreate const& c : forCreate) {
    SCOPED_TRACE(c.origin);
    expectUtlExcept(c.call, "Store not opened for create!", c.origin);
  }
}

TEST_F(MappingTest, OverAClosedStoreItHasNoStateUntilOpened) {
  // A new InMemoryStore is not open, so the decorator builds no state for it.
  hHandle<Store> closed(new InMemoryStore(hHandle<Project>()));
  AttributeMappingDecorator mapped(closed);
  expectUtlExcept([&] { mapped.getSubClass(); }, "Store not open yet!", "AttributeMappingDecorator::getClass");
  expectUtlExcept([&] { mapped.getNInstances(); }, "Store not open yet!", "AttributeMappingDecorator::getNInstances");
  expectUtlExcept([&] { mapped.getDecoratedStore(); }, "Store not open yet!",
                  "AttributeMappingDecorator::getDecoratedStore");
  expectUtlExcept([&] { mapped.getAttributeList(hUCString("TRACE"), AttributeMatch::EXACT_CLASS); },
                  "Store not open yet!", "getAttributeList::getAttributeList(match)");
  // Opened from outside: still no state, refused rather than crashing.
  closed->create(hLCString("late"), hLCString("shot"), hLCString("raw"), KeyList(), nullptr);
  expectUtlExcept([&] { mapped.getNInstances(); }, "Store not open yet!", "AttributeMappingDecorator::getNInstances");
  Attribute a("X", "", hINT32, 1, 0.0, 0.0);
  expectUtlExcept([&] { mapped.read(a, 1, 1); }, "Store not open yet!", "AttributeMappingDecorator::read(range)");
  expectUtlExcept([&] { mapped.processExpression(hString("x = 1")); }, "Store not open yet!",
                  "AttributeMappingDecorator::processExpression(expr)");
  expectUtlExcept([&] { mapped.create(StoreDescription(), {}, KeyList(), nullptr); }, "Store not open yet!",
                  "AttributeMappingDecorator::create(description)");
}

TEST_F(MappingTest, OpeningDropsTheOldStateBeforeTheStoreIsOpened) {
  RecordingStore* recording = new RecordingStore;
  hHandle<Store> recorded(recording);
  AttributeMappingDecorator mapped(recorded);
  // A constant expression needs no store attribute, so reading instances 1 and 2 yields 1 twice.
  mapped.processExpression(hString("a:i = 1"));
  Attribute a("A", "", hINT32, 1, 0.0, 0.0);
  mapped.read(a, 1, 2);
  EXPECT_EQ(attributeValues(a), (Values{1, 1}));
  recording->take();
  // open must close the decorated store before reopening it; the recorded order is checked below.
  mapped.open(hLCString("line"), 2, hLCString("shot"), hLCString("raw"), nullptr);
  Names calls = recording->take();
  auto open = std::find(calls.begin(), calls.end(), "open(name) line 2 shot raw no-options");
  ASSERT_NE(open, calls.end());
  // A close must occur before the open, and none after it.
  EXPECT_NE(std::find(calls.begin(), open, "close"), open);
  EXPECT_EQ(std::find(open, calls.end(), "close"), calls.end());
  EXPECT_EQ(mapped.getNInstances(), recording->nInstancesAnswer);
  // A fresh state: the old expressions went, and a new map can be compiled.
  EXPECT_FALSE(mapped.hasAttribute(hUCString("A")));
  mapped.processExpression(hString("b:i = 2"));
  EXPECT_TRUE(mapped.hasAttribute(hUCString("B")));
}

TEST_F(MappingTest, OnlyThePrimaryAttributeSetIsMapped) {
  hHandle<Store> store = InMemoryStoreBuilder("line")
                             .attribute("FLDR", hINT32, {1, 2})
                             .attributeSet("gathers")
                             .attribute("GATHER", hINT32, {5})
                             .build();
  AttributeMappingDecorator mapped(store);
  // The primary set is accepted; any other set name is refused.
  mapped.openAttributeSet(store->getPrimaryAttributeSetName());
  expectUtlExcept([&] { mapped.openAttributeSet(hLCString("gathers")); },
                  "We only support mapping the primary attribute set!", "AttributeMappingDecorator::openAttributeSet");
  // The refused call leaves the store on its primary set.
  EXPECT_EQ(testText(store->getName()), testText(store->getPrimaryAttributeSetName()));
  EXPECT_EQ(store->getNInstances(), 2u);
}

TEST_F(MappingTest, PropertiesGoToTheDecoratedStoreOnlyWhileItIsOpen) {
  RecordingStore* recording = new RecordingStore;
  hHandle<Store> recorded(recording);
  AttributeMappingDecorator mapped(recorded);
  PropertyI properties;
  properties.addProperty(Property(hUCString("DONE"), 1));
  recording->take();
  // While the store reports itself open, property assignment is forwarded to it.
  mapped = properties;
  Names calls = recording->take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "operator=(properties)"), calls.end());
  // Once the store answers that it is not open, assignment raises and nothing reaches the store.
  recording->openAnswer = false;
  expectUtlExcept([&] { mapped = properties; }, "Store not open yet!", "AttributeMappingDecorator::operator=");
  calls = recording->take();
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "operator=(properties)"), calls.end());
}

// --- the write path ------------------------------------------------------------

// A decorator over an empty store, writing into a deferred in-memory store.
class WritePathTest : public MappingTest {
 protected:
  // The empty store puts the decorator in write mode. FFID doubles FLDR and SEQ is the target
  // instance as a double, and create with an empty name points the decorator at target.
  WritePathTest()
      : empty(InMemoryStoreBuilder("empty", "shot", "raw").attribute(samples(0)).build()),
        target(new InMemoryStore(hHandle<Project>())),
        writing(new AttributeMappingDecorator(empty)) {
    writing->processExpression(hString("ffid = fldr * 2"));
    writing->processExpression(hString("seq:d = internal.instance"));
    writing->create(StoreDescription(target, "deferred"), hLCString(), KeyList(), nullptr);
  }

  // An in-memory store of n instances to write from: FLDR 5, 6, ... and
  // trace samples.
  static hHandle<Store> chunk(unsigned int n) {
    // Instance i of the chunk holds FLDR 4 + i.
    std::vector<double> fldr;
    for (unsigned int i = 0; i < n; ++i) fldr.push_back(5 + i);
    return InMemoryStoreBuilder("source").attribute("FLDR", hINT32, fldr).attribute(samples(n)).build();
  }
  void write(unsigned int first, unsigned int last) {
    // Chunk instance k lands on target instance first + k - 1.
    writing->writeIMSRange(dynamic_cast<InMemoryStore const&>(*chunk(last - first + 1)), first, last);
  }

  hHandle<Store> empty;
  hHandle<InMemoryStore> target;
  hHandle<AttributeMappingDecorator> writing;
};

TEST_F(WritePathTest, RangesAppendOrWriteInPlaceIntoOneDeferredStore) {
  // The first write creates target with 10 instances, and the decorator then reports target as its
  // decorated store.
  write(1, 10);
  ASSERT_EQ(writing->getDecoratedStore().get(), static_cast<Store*>(target.get()));
  EXPECT_EQ(target->getNInstances(), 10u);
  // A range starting just past the end appends, taking the store to 20 instances.
  write(11, 20);
  EXPECT_EQ(writing->getDecoratedStore().get(), static_cast<Store*>(target.get()));
  EXPECT_EQ(target->getNInstances(), 20u);
  EXPECT_EQ(writing->getNInstances(), 20u);
  // The first write is still there: the store was created once.
  EXPECT_EQ(valuesRead(*target, "FFID", List{1, 10, 11, 20}), (Values{10, 28, 10, 28}));
  EXPECT_EQ(valuesRead(*target, "SEQ", List{1, 10, 11, 20}), (Values{1, 10, 11, 20}));
  // This range lies inside the store, so it writes in place. Instance 4 keeps 16 from FLDR 8,
  // instances 5 to 8 become 10, 12, 14 and 16, and instance 9 keeps 26 from FLDR 13.
  write(5, 8);
  EXPECT_EQ(target->getNInstances(), 20u);
  EXPECT_EQ(valuesRead(*target, "FFID", 4, 9), (Values{16, 10, 12, 14, 16, 26}));
  // Target instance 5 received chunk instance 1, whose samples are 100, 101 and 102.
  EXPECT_EQ(valuesRead(*target, "SAMPLES", 5, 5), (Values{100, 101, 102}));
  // A range that starts inside the store but runs past its end is refused, and the count stays 20.
  expectUtlExcept([&] { write(15, 25); }, "Invalid instance range 15:25 for a store that contains 20 instances!",
                  "AttributeMappingDecorator::LocalData::write(range)");
  EXPECT_EQ(target->getNInstances(), 20u);
  // The inherited operations reach the deferred store now.
  EXPECT_EQ(testText(writing->getName()), testText(target->getName()));
  // The mapping has been used.
  expectUtlExcept([&] { writing->processExpression(hString("late = fldr")); },
                  "Cannot add an expression once we have validated the store!",
                  "AttributeMappingDecorator::processExpression(expr)");
}

TEST_F(WritePathTest, ListsWriteExistingInstancesOnly) {
  // addInstances grows target itself, giving the list write instances to land on.
  writing->addInstances(3);
  EXPECT_EQ(target->getNInstances(), 3u);
  // Chunk instance 1 (FLDR 5) goes to target 3 and chunk instance 2 (FLDR 6) goes to target 1, so
  // FFID reads 12 and 10 and instance 1 gets the samples 200 to 202.
  writing->writeIMSList(dynamic_cast<InMemoryStore const&>(*chunk(2)), List{3, 1});
  EXPECT_EQ(target->getNInstances(), 3u);
  EXPECT_EQ(valuesRead(*target, "FFID", List{1, 3}), (Values{12, 10}));
  EXPECT_EQ(valuesRead(*target, "SEQ", List{1, 3}), (Values{1, 3}));  // the written store's instance
  EXPECT_EQ(valuesRead(*target, "SAMPLES", 1, 1), (Values{200, 201, 202}));
  EXPECT_EQ(writing->getDecoratedStore().get(), static_cast<Store*>(target.get()));
}

TEST_F(WritePathTest, DestroyingTheDecoratorClosesTheDeferredStore) {
  write(1, 2);
  // Releasing the only handle destroys the decorator, which is expected to close the deferred
  // store.
  writing = hHandle<AttributeMappingDecorator>();
  EXPECT_FALSE(target->isOpen());
}

}  // namespace
