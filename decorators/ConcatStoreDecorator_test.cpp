/*
 * Checks the concat view over a RecordingStore that is answered by a store built with
 * InMemoryStoreBuilder, so each test can compare both the values the view returns and the calls it
 * passes down. The fixture's over() gives every case a fresh decorator, and so a view not yet
 * walked. The read helpers go through valuesRead, and switchesAndReads keeps only the switches and
 * reads among the recorded calls. The tests cover how view numbers map onto sets, the generated
 * ATTRIBUTESET.SEQUENCE attribute and the keys, the refusals with their messages and origins, and
 * that the store is walked only once.
 */
#include "decorators/ConcatStoreDecorator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/RecordingStore.h"
#include "framework/testing/StoreValues.h"
#include "model/testing/AttributeTestSupport.h"
#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<double> Values;
typedef std::vector<unsigned int> List;
typedef std::vector<std::string> Calls;
typedef std::vector<std::string> Names;

// A store of three sets of 3, 0 and 2 instances: CDP (a key) and OFFSET,
// whose values tell the set (tens) and the instance (ones).
InMemoryStoreBuilder threeSets(char const* subClass = "3d") {
  // The first set is named shots and is the primary set; the subclass is a parameter so the
  // offload cases can reuse the same sets.
  InMemoryStoreBuilder builder("shots", "seismic", subClass);
  // Shots holds view instances 1 to 3, empty holds none, and third holds 4 and 5; for example view
  // instance 4 is third's instance 1, whose OFFSET is 31. The empty set still takes sequence
  // number 2.
  builder.key("CDP", hINT32, {1, 2, 3})
      .attribute("OFFSET", hFLOAT32, {11, 12, 13})
      .attributeSet("empty")
      .key("CDP", hINT32, {})
      .attribute("OFFSET", hFLOAT32, {})
      .attributeSet("third")
      .key("CDP", hINT32, {4, 5})
      .attribute("OFFSET", hFLOAT32, {31, 32});
  return builder;
}

// The calls that switch the store or read from it.
Calls switchesAndReads(RecordingStore& recording) {
  Calls kept;
  for (std::string const& call : recording.take()) {
    // Prefix tests: 16 is the length of openAttributeSet and 5 that of read(, so every form of
    // read is kept while other calls such as getNInstances are dropped.
    if (call.compare(0, 16, "openAttributeSet") == 0 || call.compare(0, 5, "read(") == 0) kept.push_back(call);
  }
  return kept;
}

class ConcatStoreDecoratorTest : public QuietTest {
 protected:
  ConcatStoreDecoratorTest() { files.releaseDefinitions(); }

  // A concat decorator over a recording store answered by the store built.
  ConcatStoreDecorator& over(InMemoryStoreBuilder const& builder) {
    // The decorator gets the store through its handle; the fixture keeps only a plain pointer, to
    // inspect and empty the recorded calls.
    recording = new RecordingStore;
    recording->answeredBy(builder.build());
    // Resetting drops the previous decorator, so a test that calls over() in a loop starts each
    // case with a view not yet walked.
    concat.reset(new ConcatStoreDecorator(hHandle<Store>(recording)));
    return *concat;
  }

  Values read(char const* name, unsigned int first, unsigned int last) {
    return valuesRead(*concat, name, first, last);
  }
  Values read(char const* name, List const& instances) { return valuesRead(*concat, name, instances); }

  TestSystemFiles files;
  NamingTablesReset tables;
  RecordingStore* recording = nullptr;
  std::unique_ptr<ConcatStoreDecorator> concat;
};

TEST_F(ConcatStoreDecoratorTest, TheSetsFollowEachOtherWithTheirSequenceNumbers) {
  over(threeSets());
  // 3 + 0 + 2 instances.
  EXPECT_EQ(concat->getNInstances(), 5u);
  EXPECT_EQ(read("OFFSET", 1, 5), (Values{11, 12, 13, 31, 32}));
  // Sequence numbers come from the set each instance lies in; 2 never shows because the empty set
  // covers no view instance.
  EXPECT_EQ(read("ATTRIBUTESET.SEQUENCE", 1, 5), (Values{1, 1, 1, 3, 3}));

  // A range across sets is one read of each set it touches.
  recording->take();
  // View 3 is shots' instance 3 and view 4 is third's instance 1; the empty set lies between them
  // but is neither opened nor read.
  EXPECT_EQ(read("OFFSET", 3, 4), (Values{13, 31}));
  EXPECT_EQ(switchesAndReads(*recording), (Calls{"openAttributeSet shots", "read(range) OFFSET 3 3",
                                                 "openAttributeSet third", "read(range) OFFSET 1 1"}));
  // The generated values come from the set ranges found by the walk, so reading them reaches the
  // store not at all.
  EXPECT_EQ(read("ATTRIBUTESET.SEQUENCE", 3, 4), (Values{1, 3}));
  EXPECT_EQ(switchesAndReads(*recording), Calls{});
  // Keys are read across sets like any other attribute.
  EXPECT_EQ(read("CDP", 2, 5), (Values{2, 3, 4, 5}));
}

TEST_F(ConcatStoreDecoratorTest, AListIsReadRunByRunInListOrder) {
  InMemoryStoreBuilder builder;
  // A default builder's first set is named memory, as the expected switch to it below shows; each
  // set holds four instances.
  builder.attribute("OFFSET", hINT64, {11, 12, 13, 14}).attributeSet("more").attribute("OFFSET", hINT64,
                                                                                          {21, 22, 23, 24});
  over(builder);
  EXPECT_EQ(concat->getNInstances(), 8u);
  recording->take();
  // The list splits into the runs 5..7 and 3..3. The first lies in more (its instances 1 to 3) and
  // the second in memory, and they are read in list order, not sorted.
  EXPECT_EQ(read("OFFSET", List{5, 6, 7, 3}), (Values{21, 22, 23, 13}));
  EXPECT_EQ(switchesAndReads(*recording), (Calls{"openAttributeSet more", "read(range) OFFSET 1 3",
                                                 "openAttributeSet memory", "read(range) OFFSET 3 3"}));
  // Repeats and descending steps start new runs; a run may cross sets.
  EXPECT_EQ(read("OFFSET", List{8, 8, 4, 5, 1}), (Values{24, 24, 14, 21, 11}));
  EXPECT_EQ(read("ATTRIBUTESET.SEQUENCE", List{8, 1, 4, 5}), (Values{2, 1, 1, 2}));
  // An empty list over a view with instances gives no values and no error, unlike the view without
  // instances further down.
  EXPECT_EQ(read("OFFSET", List{}), Values{});
}

// Texts are copied as texts, set after set.
TEST_F(ConcatStoreDecoratorTest, TextsAreCopied) {
  InMemoryStoreBuilder builder;
  // Three texts across two sets: view 3 is more's only instance.
  builder.texts("LABEL", {"a", "b"}).attributeSet("more").texts("LABEL", {"c"});
  over(builder);
  Attribute labels = concat->getAttribute(hUCString("LABEL"));
  // The list puts the second set first, so the result must be c, a, b.
  concat->read(labels, List{3, 1, 2});
  ASSERT_EQ(labels.getNInstances(), 3u);
  EXPECT_EQ(testText(labels.getString(1)), "c");
  EXPECT_EQ(testText(labels.getString(2)), "a");
  EXPECT_EQ(testText(labels.getString(3)), "b");
}

TEST_F(ConcatStoreDecoratorTest, TheGeneratedAttributeKeysTheViewUnlessOffsetBinIsThere) {
  struct Case {
    char const* what;
    InMemoryStoreBuilder builder;
    Names keys;
    Names attributes;
  };
  // Builds a one-set store of the given subclass whose OFFSET.BIN is either a key or a plain
  // attribute.
  auto withOffsetBin = [](bool isKey, char const* subClass) {
    InMemoryStoreBuilder builder("bins", "seismic", subClass);
    builder.key("CDP", hINT32, {1});
    if (isKey)
      builder.key("OFFSET.BIN", hINT32, {7});
    else
      builder.attribute("OFFSET.BIN", hINT32, {7});
    return builder;
  };
  // Without OFFSET.BIN the generated attribute comes first among the keys and last among the
  // attributes, and offload subclasses list it but keep their keys. OFFSET.BIN as a key leaves
  // everything as it is. OFFSET.BIN as a plain attribute is moved to the front of the keys, in an
  // offload store too, and no generated attribute appears.
  std::vector<Case> cases = {
      {"no OFFSET.BIN", threeSets(), {"ATTRIBUTESET.SEQUENCE", "CDP"}, {"CDP", "OFFSET", "ATTRIBUTESET.SEQUENCE"}},
      {"offload store", threeSets("offloadheader"), {"CDP"}, {"CDP", "OFFSET", "ATTRIBUTESET.SEQUENCE"}},
      {"other offload store", threeSets("moffldheader"), {"CDP"}, {"CDP", "OFFSET", "ATTRIBUTESET.SEQUENCE"}},
      {"OFFSET.BIN a key", withOffsetBin(true, "3d"), {"CDP", "OFFSET.BIN"}, {"CDP", "OFFSET.BIN"}},
      {"OFFSET.BIN an attribute", withOffsetBin(false, "3d"), {"OFFSET.BIN", "CDP"}, {"CDP", "OFFSET.BIN"}},
      {"OFFSET.BIN in an offload store", withOffsetBin(false, "offloadheader"), {"OFFSET.BIN", "CDP"},
       {"CDP", "OFFSET.BIN"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own decorator, so each walk sees only that case's store.
    over(c.builder);
    EXPECT_EQ(elementNames(concat->getKeyList()), c.keys);
    KeyList keys;
    concat->getKeyList(keys);
    EXPECT_EQ(elementNames(keys), c.keys);
    EXPECT_EQ(elementNames(concat->getAttributeList()), c.attributes);
    std::list<Attribute> filled;
    concat->getAttributeList(filled);
    EXPECT_EQ(elementNames(filled), c.attributes);
    bool const generated = c.attributes.back() == "ATTRIBUTESET.SEQUENCE";
    // The lower-case name still finds the generated attribute.
    EXPECT_EQ(concat->hasAttribute(hUCString("attributeset.sequence")), generated);
    // The store's own count leaves the generated attribute out.
    EXPECT_EQ(concat->getNAttributes(), static_cast<unsigned int>(c.attributes.size() - (generated ? 1 : 0)));
  }
}

TEST_F(ConcatStoreDecoratorTest, TheGeneratedAttributeIsDescribedByItsDefinition) {
  over(threeSets());
  Attribute sequence = concat->getAttribute(hUCString("ATTRIBUTESET.SEQUENCE"));
  // Type and length come from the attribute definition, not from any set.
  EXPECT_EQ(sequence.getDataType(), hINT32);
  EXPECT_EQ(sequence.getLength(), 1);
  EXPECT_EQ(concat->getAttribute(hUCString("OFFSET")).getDataType(), hFLOAT32);
  EXPECT_TRUE(concat->hasAttribute(hUCString("OFFSET")));
  EXPECT_FALSE(concat->hasAttribute(hUCString("NONE")));

  // Mode 1 with a blank class keeps the unclassed CDP and OFFSET but leaves the generated
  // attribute out.
  std::list<Attribute> unclassed = concat->getAttributeList(hUCString(""), AttributeMatch::AttributeMatchType(1));
  EXPECT_EQ(elementNames(unclassed), (Names{"CDP", "OFFSET"}));
  std::list<Attribute> own =
      concat->getAttributeList(hUCString("ATTRIBUTESET.SEQUENCE"), AttributeMatch::AttributeMatchType(1));
  // With the generated attribute's own name as class, mode 1 also keeps the unclassed attributes,
  // while mode 2 below keeps only the generated one.
  EXPECT_EQ(elementNames(own), (Names{"CDP", "OFFSET", "ATTRIBUTESET.SEQUENCE"}));
  own = concat->getAttributeList(hUCString("ATTRIBUTESET.SEQUENCE"), AttributeMatch::AttributeMatchType(2));
  EXPECT_EQ(elementNames(own), (Names{"ATTRIBUTESET.SEQUENCE"}));
}

TEST_F(ConcatStoreDecoratorTest, ThePrimarySetIsTheViewsOnlySet) {
  over(threeSets());
  EXPECT_EQ(testText(concat->getAttributeSetName()), "shots");
  std::list<hLCString> names = concat->getAttributeSetList();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(testText(names.front()), "shots");
  concat->getAttributeSetList(names);
  EXPECT_EQ(names.size(), 1u);

  recording->take();
  // Neither a blank name nor the primary name in other case reaches the store.
  concat->openAttributeSet(hLCString(""));
  concat->openAttributeSet(hLCString("SHOTS"));
  EXPECT_EQ(switchesAndReads(*recording), Calls{});
  // A later set's name is refused even though the store has that set.
  expectUtlExcept([&] { concat->openAttributeSet(hLCString("third")); }, "Invalid attribute set name!",
                  "ConcatStoreDecorator::openAttributeSet");
}

TEST_F(ConcatStoreDecoratorTest, RangesAndListsOutsideTheViewAreRefused) {
  over(threeSets());
  char const* const origin = "ConcatStoreDecorator::myValidateRange";
  // Each run of a list is checked as a range from its own first entry, so a lone bad entry is
  // reported as the first instance.
  std::vector<std::pair<std::function<void()>, std::string>> const refused = {
      {[&] { read("OFFSET", 0, 2); }, "The first instance (0) is out of range!   Valid values are 1 thru 5."},
      {[&] { read("OFFSET", 6, 6); }, "The first instance (6) is out of range!   Valid values are 1 thru 5."},
      {[&] { read("OFFSET", 1, 0); }, "The last instance (0) is out of range!   Valid values are 1 thru 5."},
      {[&] { read("OFFSET", 1, 6); }, "The last instance (6) is out of range!   Valid values are 1 thru 5."},
      {[&] { read("OFFSET", 4, 3); }, "The last instance (3) must be greater than or equal to the first (4)!"},
      {[&] { read("OFFSET", List{2, 6}); }, "The first instance (6) is out of range!   Valid values are 1 thru 5."},
      // An entry 0 anywhere in a list is refused, not dropped.
      {[&] { read("OFFSET", List{2, 0, 1}); }, "The first instance (0) is out of range!   Valid values are 1 thru 5."},
      {[&] { read("OFFSET", List{0, 1, 2}); }, "The first instance (0) is out of range!   Valid values are 1 thru 5."},
      {[&] { read("OFFSET", List{3, 0}); }, "The first instance (0) is out of range!   Valid values are 1 thru 5."},
  };
  for (auto const& r : refused) {
    recording->take();
    expectUtlExcept(r.first, r.second, origin);
    // The whole list is checked before anything is read: even for {2, 6} the valid run 2 is not
    // read.
    EXPECT_EQ(recording->takeReads(), Calls{}) << r.second;
  }
}

TEST_F(ConcatStoreDecoratorTest, ADescriptionUnlikeThePrimarySetsIsRefused) {
  over(threeSets());
  Attribute wider("OFFSET", "", hFLOAT64, 1, 0.0, 0.0);
  // OFFSET is FLOAT32 in the primary set; a FLOAT64 description of it counts as not found.
  expectUtlExcept([&] { concat->read(wider, 1, 1); }, "The attribute 'OFFSET' was not found!",
                  "ConcatStoreDecorator::myValidateAttribute");
  // A name the primary set does not have is the store's to answer.
  Attribute unknown("NONE", "", hINT32, 1, 0.0, 0.0);
  Raised raised = raisedBy([&] { concat->read(unknown, 1, 1); });
  EXPECT_TRUE(raised.raised);
  // A find result of 0 would mean the method is the decorator's own; any other result, npos
  // included, passes.
  EXPECT_NE(raised.method.find("ConcatStoreDecorator"), 0u) << raised.method;
}

TEST_F(ConcatStoreDecoratorTest, WritesAndReadsByGroupsOrKeysAreRefused) {
  over(threeSets());
  Attribute cdp = scalars("CDP", "", hINT32, {1});
  KeyList keys;
  std::vector<std::pair<std::string, std::function<void()>>> const refused = {
      {"ConcatStoreDecorator::write(range)", [&] { concat->write(cdp, 1, 1); }},
      {"ConcatStoreDecorator::write(list)", [&] { concat->write(cdp, List{1}); }},
      {"ConcatStoreDecorator::write(groups)", [&] { concat->write(cdp, cdp, 1, 1); }},
      {"ConcatStoreDecorator::write(keys)", [&] { concat->write(cdp, keys); }},
      {"ConcatStoreDecorator::addAttribute", [&] { concat->addAttribute(cdp); }},
      {"ConcatStoreDecorator::addInstances", [&] { concat->addInstances(1); }},
      {"ConcatStoreDecorator::read(groups)", [&] { concat->read(cdp, cdp, 1, 1); }},
      {"ConcatStoreDecorator::read(keys)", [&] { concat->read(cdp, keys); }},
  };
  recording->take();
  // Each refusal names its own origin, and none reaches the store, as the empty record after the
  // loop shows.
  for (auto const& r : refused) expectUtlExcept(r.second, "Has not been written yet!", r.first);
  EXPECT_EQ(recording->take(), Calls{});
}

TEST_F(ConcatStoreDecoratorTest, StoresTheViewCannotPresentAreRefused) {
  char const* const origin = "ConcatStoreDecorator::myValidateStore";
  InMemoryStoreBuilder otherKeys;
  // Same attribute name, but the key differs.
  otherKeys.key("CDP", hINT32, {1}).attributeSet("b").key("LINE", hINT32, {1});
  InMemoryStoreBuilder otherNames;
  otherNames.key("CDP", hINT32, {1}).attribute("A", hINT32, {1}).attribute("B", hINT32, {1});
  // The same names in another order are refused, so the order counts and not only the set of
  // names.
  otherNames.attributeSet("b").key("CDP", hINT32, {1}).attribute("B", hINT32, {1}).attribute("A", hINT32, {1});
  InMemoryStoreBuilder fewer;
  // A later set with fewer attributes is refused the same way.
  fewer.attribute("A", hINT32, {1}).attribute("B", hINT32, {1}).attributeSet("b").attribute("A", hINT32, {1});
  std::vector<std::pair<InMemoryStoreBuilder, std::string>> const refused = {
      {otherKeys, "The keys within attribute set b are different than the primary set's ones!"},
      {otherNames, "The attributes within attribute set b are different than the primary set's ones!"},
      {fewer, "The attributes within attribute set b are different than the primary set's ones!"},
  };
  for (auto const& r : refused) {
    over(r.first);
    // The check runs in the walk, which the first call needing the view starts.
    expectUtlExcept([&] { concat->getNInstances(); }, r.second, origin);
  }

  // Classes, types and lengths of a later set are not compared.
  InMemoryStoreBuilder otherTypes;
  // Set b's A differs only in type.
  otherTypes.attribute("A", hINT32, {1}).attributeSet("b").attribute("A", hFLOAT64, {2});
  over(otherTypes);
  EXPECT_EQ(concat->getNInstances(), 2u);
  // The view describes them as the primary set does, whichever set the
  // store stands switched to.
  EXPECT_EQ(concat->getAttribute(hUCString("A")).getDataType(), hINT32);
  EXPECT_EQ(elementNames(concat->getAttributeList()), (Names{"A", "ATTRIBUTESET.SEQUENCE"}));
  // Both sets' values come back, the second through the primary set's INT32 description.
  EXPECT_EQ(read("A", 1, 2), (Values{1, 2}));

  InMemoryStoreBuilder variable;
  // A variable-length attribute with one instance of length 2 makes the walk fail, whichever call
  // starts it (here getKeyList).
  Attribute texts("SEQ", "", hINT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  int const lengths[] = {2};
  texts.copyData(1, nullptr, lengths);
  over(variable.attribute(texts));
  expectUtlExcept([&] { concat->getKeyList(); }, "The attribute 'SEQ' is variable length ... not supported!", origin);
}

TEST_F(ConcatStoreDecoratorTest, AViewWithoutInstancesIsNotRead) {
  InMemoryStoreBuilder empty;
  empty.attribute("A", hINT32, {}).attributeSet("b").attribute("A", hINT32, {});
  over(empty);
  EXPECT_EQ(concat->getNInstances(), 0u);
  Attribute a = concat->getAttribute(hUCString("A"));
  // With a count of 0 even an empty list is refused, where a view with instances returns no
  // values.
  expectUtlExcept([&] { concat->read(a, 1, 1); }, "There are no instances within this store!",
                  "ConcatStoreDecorator::read(range)");
  expectUtlExcept([&] { concat->read(a, List{}); }, "There are no instances within this store!",
                  "ConcatStoreDecorator::read(list)");
}

// The store is walked once; a walk that failed is tried again.
TEST_F(ConcatStoreDecoratorTest, AFailedWalkIsTriedAgainAndASuccessfulOneKept) {
  recording = new RecordingStore;
  // Without a builder the recording store gives its own default answers; here it first reports the
  // store as closed.
  recording->openAnswer = false;
  concat.reset(new ConcatStoreDecorator(hHandle<Store>(recording)));
  expectUtlExcept([&] { concat->getNInstances(); }, "The store is not open!",
                  "ConcatStoreDecorator::myValidateStore");
  recording->openAnswer = true;
  recording->take();
  // The second call walks again: isOpen, the set list, then for each set (prime and gathers) a
  // switch, its name, count, keys and attributes, and last the subclass for the offload check.
  EXPECT_EQ(concat->getNInstances(), 84u);
  EXPECT_EQ(recording->take(),
            (Calls{"isOpen", "getAttributeSetList(names)", "openAttributeSet prime", "getAttributeSetName",
                   "getNInstances", "getKeyList(keys)", "getAttributeList(list)", "openAttributeSet gathers",
                   "getAttributeSetName", "getNInstances", "getKeyList(keys)", "getAttributeList(list)",
                   "getSubClass"}));
  // A successful walk is kept: neither this count nor the keys below reach the store.
  EXPECT_EQ(concat->getNInstances(), 84u);
  EXPECT_EQ(elementNames(concat->getKeyList()), (Names{"ATTRIBUTESET.SEQUENCE", "CDP"}));
  EXPECT_EQ(recording->take(), Calls{});
}

TEST_F(ConcatStoreDecoratorTest, WithoutTheDefinitionTheStoreIsNotWalked) {
  // The definitions table is replaced by one that knows only CDP, so the generated attribute
  // cannot be described and the walk fails with the table's own message.
  files.system("AttributeDefTable4.txt", "CDP HINT32 1\n");
  over(threeSets());
  Raised raised = raisedBy([&] { concat->getNInstances(); });
  EXPECT_EQ(raised.reason,
            "AttributeDefinitionTable::getDefinition() Attribute definition for 'ATTRIBUTESET.SEQUENCE' not found.");
}

// A store answering a piece with more than its place in the result holds.
class OverlongStore : public RecordingStore {
 public:
  // Every read returns one instance more than asked for, through a resize after the normal read.
  void read(Attribute& values, unsigned int first, unsigned int last) const override {
    RecordingStore::read(values, first, last);
    values.resize(values.getNInstances() + 1, nullptr, nullptr, nullptr);
  }
};

TEST_F(ConcatStoreDecoratorTest, APieceLongerThanItsPlaceIsRefused) {
  recording = new OverlongStore;
  concat.reset(new ConcatStoreDecorator(hHandle<Store>(recording)));
  Attribute cdp("CDP", "", hINT32, 1, 0.0, 0.0);
  // As the message shows, view instance 43 is gathers' instance 1; its two 4-byte CDP values
  // exceed the single 4-byte place left at the end of the result.
  expectUtlExcept([&] { concat->read(cdp, 40, 43); },
                  "Attribute CDP of attribute set gathers gives 8 bytes for instances 1 thru 1, more than the 4 bytes "
                  "left!",
                  "ConcatStoreDecorator::myAppend");
}

}  // namespace
