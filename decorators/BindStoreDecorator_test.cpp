/*
 * Tests BindStoreDecorator over two recording stores: a with three instances, and b with four plus
 * DEPTH. View instances 1-3 are therefore a's and 4-7 are b's. The recordings let each test check
 * which reads reach each store, as well as the values. Other cases bind stores built to differ in
 * keys, class, attributes or attribute sets, and one store whose answers have the wrong size.
 */
#include "decorators/BindStoreDecorator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/RecordingStore.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/MessageHandling.h"
#include "utility/NoValue.h"
#include "utility/testing/MessageRecorder.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<double> Values;
typedef std::vector<std::string> Texts;
typedef std::vector<unsigned int> List;

// Store a: three instances (ID 11..13); store b: four (ID 21..24) and DEPTH.
InMemoryStoreBuilder storeA() {
  InMemoryStoreBuilder builder("a");
  builder.key("CDP", hINT32, {1, 2, 3})
      .attribute("ID", hINT32, {11, 12, 13})
      .samples("TRACE", hFLOAT32, 2, 4.0, 0.0, {1.5, 1.25, 2.5, 2.25, 3.5, 3.25});
  return builder;
}

InMemoryStoreBuilder storeB() {
  InMemoryStoreBuilder builder("b");
  builder.key("CDP", hINT32, {1, 2, 3, 4})
      .attribute("ID", hINT32, {21, 22, 23, 24})
      .samples("TRACE", hFLOAT32, 2, 4.0, 0.0, {-1, -2, -3, -4, -5, -6, -7, -8})
      .attribute("DEPTH", hFLOAT64, {100, 200, 300, 400});
  return builder;
}

class BindStoreDecoratorTest : public QuietTest {
 protected:
  BindStoreDecoratorTest()
      : first(new RecordingStore), second(new RecordingStore), firstHandle(first), secondHandle(second) {
    // Each recording store answers from a built in-memory store and records the calls it gets.
    first->answeredBy(storeA().build());
    second->answeredBy(storeB().build());
  }

  void bindBoth() {
    bound.reset(new BindStoreDecorator(firstHandle));
    bound->addStore(secondHandle);
    // take clears the calls made while binding, so the tests compare only their own reads.
    first->take();
    second->take();
  }

  // Descriptions come from the bound view, so STORE.ID and DEPTH are found like any attribute.
  Attribute described(char const* name) const { return bound->getAttribute(hUCString(name)); }
  Values range(char const* name, unsigned int from, unsigned int to) {
    Attribute values = described(name);
    bound->read(values, from, to);
    return attributeValues(values);
  }
  Values listed(char const* name, List const& instances) {
    Attribute values = described(name);
    bound->read(values, instances);
    return attributeValues(values);
  }

  RecordingStore* first;
  RecordingStore* second;
  hHandle<Store> firstHandle;
  hHandle<Store> secondHandle;
  std::unique_ptr<BindStoreDecorator> bound;
};

TEST_F(BindStoreDecoratorTest, OneStoreReadsLikeItselfWithStoreIdOne) {
  bound.reset(new BindStoreDecorator(firstHandle));
  EXPECT_EQ(bound->getNInstances(), 3u);
  // STORE.ID follows the first store's attributes even when only one store is bound.
  EXPECT_EQ(elementNames(bound->getAttributeList()), (Texts{"CDP", "ID", "TRACE", "STORE.ID"}));
  EXPECT_EQ(bound->getNAttributes(), 4u);
  EXPECT_EQ(range("ID", 1, 3), (Values{11, 12, 13}));
  EXPECT_EQ(range("TRACE", 2, 3), (Values{2.5, 2.25, 3.5, 3.25}));
  EXPECT_EQ(listed("ID", {3, 1}), (Values{13, 11}));
  EXPECT_EQ(range("STORE.ID", 1, 3), (Values{1, 1, 1}));
  Attribute storeId = described("STORE.ID");
  EXPECT_EQ(storeId.getDataType(), hINT32);
  EXPECT_EQ(storeId.getLength(), 1);
  EXPECT_TRUE(storeId.getClass().isBlank());
  // A range of one store is read straight into the caller's attribute.
  first->take();
  range("ID", 2, 3);
  EXPECT_EQ(first->takeReads(), (Texts{"read(range) ID 2 3"}));
}

TEST_F(BindStoreDecoratorTest, ARangeAcrossStoresReadsEachStoresPiece) {
  bindBoth();
  EXPECT_EQ(bound->getNInstances(), 7u);
  // Instances 2-3 are a's and 4-6 are b's, so STORE.ID reads 1, 1, 2, 2, 2. That read reaches
  // neither store.
  EXPECT_EQ(range("STORE.ID", 2, 6), (Values{1, 1, 2, 2, 2}));
  EXPECT_TRUE(first->takeReads().empty());
  EXPECT_TRUE(second->takeReads().empty());
  EXPECT_EQ(range("ID", 2, 6), (Values{12, 13, 21, 22, 23}));
  // View 2-6 splits into a's 2-3 and b's 1-3, since view 4 is b's first instance.
  EXPECT_EQ(first->takeReads(), (Texts{"read(range) ID 2 3"}));
  EXPECT_EQ(second->takeReads(), (Texts{"read(range) ID 1 3"}));
  // Views 3 and 4 straddle the stores: a's last trace, then b's first.
  EXPECT_EQ(range("TRACE", 3, 4), (Values{3.5, 3.25, -1, -2}));
  EXPECT_EQ(range("ID", 5, 7), (Values{22, 23, 24}));
}

TEST_F(BindStoreDecoratorTest, AListIsReadStoreByStoreAndPutInListOrder) {
  bindBoth();
  // View 6 is b's third instance (ID 23), and a repeated entry is read each time.
  EXPECT_EQ(listed("ID", {6, 1, 6}), (Values{23, 11, 23}));
  EXPECT_EQ(listed("STORE.ID", {6, 1, 6}), (Values{2, 1, 2}));
  EXPECT_EQ(listed("TRACE", {4, 3}), (Values{-1, -2, 3.5, 3.25}));
  // Entries alternate between the stores, yet each value lands at its own list position.
  EXPECT_EQ(listed("ID", {7, 2, 4, 1, 7, 5}), (Values{24, 12, 21, 11, 24, 22}));
  first->take();
  second->take();
  // All in one store: one list read of that store, straight.
  EXPECT_EQ(listed("ID", {5, 7, 5}), (Values{22, 24, 22}));
  EXPECT_TRUE(first->takeReads().empty());
  // Views 5, 7, 5 are b's 2, 4, 2, asked for in one list read with the duplicate kept.
  EXPECT_EQ(second->takeReads(), (Texts{"read(list) ID [2,4,2]"}));
  // An empty list reads nothing and gives no values.
  EXPECT_TRUE(listed("ID", {}).empty());
}

TEST_F(BindStoreDecoratorTest, AnAttributeOnlyALaterStoreHasIsNoValueElsewhere) {
  bindBoth();
  // DEPTH, held only by b, comes after STORE.ID.
  EXPECT_EQ(elementNames(bound->getAttributeList()), (Texts{"CDP", "ID", "TRACE", "STORE.ID", "DEPTH"}));
  Values got = range("DEPTH", 2, 5);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_TRUE(hUtl::isNoValue(got[0]) && hUtl::isNoValue(got[1]));
  // Views 2-3 lie in a, which lacks DEPTH; views 4-5 are b's first two instances.
  EXPECT_EQ(Values(got.begin() + 2, got.end()), (Values{100, 200}));
  got = listed("DEPTH", {2, 4, 3, 5});
  ASSERT_EQ(got.size(), 4u);
  EXPECT_TRUE(hUtl::isNoValue(got[0]) && hUtl::isNoValue(got[2]));
  EXPECT_EQ(got[1], 100);
  EXPECT_EQ(got[3], 200);
  // a lacks DEPTH and is never read for it.
  EXPECT_TRUE(first->takeReads().empty());
  // Every byte of the store's instances is 0xFE.
  Attribute depth = described("DEPTH");
  bound->read(depth, 1, 1);
  unsigned char const* bytes = static_cast<unsigned char const*>(depth.getPointer(1));
  // DEPTH is float64, so one instance is 8 bytes.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(bytes[k], 0xFE);
  // Only in the first store's range: all no-value.
  EXPECT_TRUE(hUtl::isNoValue(range("DEPTH", 1, 3).back()));
  // Reads lying wholly inside a still give no-value.
  EXPECT_TRUE(hUtl::isNoValue(listed("DEPTH", {3, 1}).front()));
}

TEST_F(BindStoreDecoratorTest, ReadsOutsideTheViewAreRefused) {
  bindBoth();
  char const* range_ = "BindStoreDecorator::read(range)";
  // 8 is past the 7 instances, 0 is below the first, and 3-2 is reversed. STORE.ID is checked the
  // same way even though no store is read.
  expectUtlExcept([&] { range("ID", 1, 8); }, "Could not find instances 1-8, bound Store has 7 instances.", range_);
  expectUtlExcept([&] { range("ID", 0, 2); }, "Could not find instances 0-2, bound Store has 7 instances.", range_);
  expectUtlExcept([&] { range("ID", 3, 2); }, "Could not find instances 3-2, bound Store has 7 instances.", range_);
  expectUtlExcept([&] { range("STORE.ID", 6, 9); }, "Could not find instances 6-9, bound Store has 7 instances.",
                  range_);
  char const* list = "BindStoreDecorator::read(list)";
  // The message gives the smallest and largest entries as its range, and found counts the entries
  // in view: of 0 and 2, only 2 is.
  expectUtlExcept(
      [&] {
        listed("ID", {0, 2});
      },
      "Range of list was 0-2, bound Store has 7 instances, found 1 instance in list of 2.", list);
  // Of 8, 1 and 3, only 1 and 3 are in view, hence found 2.
  expectUtlExcept(
      [&] {
        listed("ID", {8, 1, 3});
      },
      "Range of list was 1-8, bound Store has 7 instances, found 2 instance in list of 3.", list);
  expectUtlExcept(
      [&] {
        listed("STORE.ID", {2, 0});
      },
      "Range of list was 0-2, bound Store has 7 instances, found 1 instance in list of 2.", list);
  expectUtlExcept([&] { listed("STORE.ID", {9}); },
                  "Range of list was 9-9, bound Store has 7 instances, found 0 instance in list of 1.", list);
  // Every refusal comes before any store is read.
  EXPECT_TRUE(first->takeReads().empty());
  EXPECT_TRUE(second->takeReads().empty());
}

// A store that gives one instance less than asked for by range, and one
// more by list.
class UnreliableStore : public RecordingStore {
 public:
  void read(Attribute& values, unsigned int from, unsigned int to) const override {
    // Asked for from-to, it reads one instance fewer, unless the range is a single instance.
    RecordingStore::read(values, from, to > from ? to - 1 : to);
  }
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override {
    std::vector<unsigned int> more(instances);
    // Every list read gets an extra instance 1 appended.
    more.push_back(1);
    RecordingStore::read(values, more);
  }
};

TEST_F(BindStoreDecoratorTest, WhatAStoreGivesIsCheckedBeforeItIsCopied) {
  UnreliableStore* unreliable = new UnreliableStore;
  unreliable->answeredBy(storeB().build());
  bound.reset(new BindStoreDecorator(firstHandle));
  // The unreliable store holds b's data and is bound second, so views 4-7 are its 1-4.
  bound->addStore(hHandle<Store>(unreliable));
  struct Case {
    std::function<void()> read;
    char const* text;
    char const* origin;
  };
  // Range 2-5 asks b for its 1-2 and gets 1. Range 4-6 lies wholly in b, asks for 1-3 and gets 2.
  // List 5, 7 asks for 2, 4 and gets 3. In the last case b's entries are its 4 and 1, and the
  // expected 3 of 4 matches their being asked for as its range 1-4, shortened by one.
  std::vector<Case> const cases = {
      {[&] { range("ID", 2, 5); },
       "The store 'b' gave 1 instances of 4 bytes of 'ID' where 2 instances of 4 bytes were asked for.",
       "BindStoreDecorator::read(range)"},
      // All in the store: straight into the caller's attribute.
      {[&] { range("ID", 4, 6); },
       "The store 'b' gave 2 instances of 4 bytes of 'ID' where 3 instances of 4 bytes were asked for.",
       "BindStoreDecorator::read(range)"},
      {[&] {
         listed("ID", {5, 7});
       },
       "The store 'b' gave 3 instances of 4 bytes of 'ID' where 2 instances of 4 bytes were asked for.",
       "BindStoreDecorator::read(list)"},
      {[&] {
         listed("ID", {1, 7, 4});
       },
       "The store 'b' gave 3 instances of 4 bytes of 'ID' where 4 instances of 4 bytes were asked for.",
       "BindStoreDecorator::read(list)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    // Each read must end in the store's size mismatch, reported under the read that asked.
    expectUtlExcept(c.read, c.text, c.origin);
  }
}

TEST_F(BindStoreDecoratorTest, AVariableLengthAttributeReadsFromOneStoreOnly) {
  Attribute picks("PICKS", "", hFLOAT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  // The lengths are 1, 2 and 3: instance 1 is 1; instance 2 is 2, 3; instance 3 is 4, 5, 6.
  picks.resize(3, new float[6]{1, 2, 3, 4, 5, 6}, new int[3]{1, 2, 3}, nullptr);  // adopted
  first->answeredBy(storeA().attribute(picks).build());
  bindBoth();
  // Views 2-3 are both a's, so the variable lengths come through: 2, 3 and then 4, 5, 6.
  EXPECT_EQ(range("PICKS", 2, 3), (Values{2, 3, 4, 5, 6}));
  EXPECT_EQ(attributeLengths([&] {
              Attribute values = described("PICKS");
              bound->read(values, std::vector<unsigned int>{3, 1});
              return values;
            }()),
            (std::vector<int>{3, 1}));
  // View 3-4 spans a and b, which is refused for a variable-length attribute.
  expectUtlExcept([&] { range("PICKS", 3, 4); },
                  "Attribute 'PICKS' is of variable length: it cannot be gathered from several stores.",
                  "BindStoreDecorator::read(range)");
}

TEST_F(BindStoreDecoratorTest, BindingSwitchesTheStoreToItsPrimarySetAndCountsAfresh) {
  hHandle<Store> b = storeB().attributeSet("gathers").build();
  b->openAttributeSet(hLCString("gathers"));
  // With its other set open, b counts no instances.
  EXPECT_EQ(b->getNInstances(), 0u);
  bound.reset(new BindStoreDecorator(firstHandle));
  bound->addStore(b);
  // addStore reopened the primary set, which is named b here.
  EXPECT_EQ(testText(b->getAttributeSetName()), "b");
  EXPECT_EQ(bound->getNInstances(), 7u);
  b->addInstances(2);
  // Instances added to b after binding show at once: 3 + 6 = 9.
  EXPECT_EQ(bound->getNInstances(), 9u);
}

TEST_F(BindStoreDecoratorTest, OtherKeyNamesAreReportedAndFewerKeysRefused) {
  std::vector<std::string> log;
  // Messages are recorded into log for the checks below.
  MessageHandling handling(MessageHandling::optionException, new MessageRecorder(log));
  bound.reset(new BindStoreDecorator(firstHandle));
  // shots has key SHOT where the first store has CDP: this is reported, and the store is bound.
  bound->addStore(InMemoryStoreBuilder("shots").key("SHOT", hINT32, {1}).attribute("ID", hINT32, {5}).build());
  // pairs has two keys against one: this is reported, the stores are compared on CDP only, and
  // pairs is bound.
  bound->addStore(InMemoryStoreBuilder("pairs")
                      .key("CDP", hINT32, {1})
                      .key("OFFSET", hINT32, {1})
                      .attribute("ID", hINT32, {6})
                      .build());
  EXPECT_EQ(log, (Texts{"INFO:BindStoreDecorator::addStore:Store shots does not have matching key CDP.",
                        "INFO:BindStoreDecorator::addStore:Store pairs has 2 keys while existing Store(s) in binding "
                        "have 1 keys."}));
  // 3 + 1 + 1 instances; views 4 and 5 are the one-instance stores shots and pairs.
  EXPECT_EQ(bound->getNInstances(), 5u);
  EXPECT_EQ(range("ID", 4, 5), (Values{5, 6}));

  log.clear();
  // The first store here has keys CDP and OFFSET and one instance.
  BindStoreDecorator twoKeys(InMemoryStoreBuilder("two").key("CDP", hINT32, {1}).key("OFFSET", hINT32, {1}).build());
  // a has one key where two are held: the count is reported, then findKey(2) on a's list refuses.
  expectUtlExcept([&] { twoKeys.addStore(storeA().build()); }, "Requested key number '2' outside valid range (1-1)",
                  "KeyList::findKey(int)");
  EXPECT_EQ(log, (Texts{"INFO:BindStoreDecorator::addStore:Store a has 1 keys while existing Store(s) in binding "
                        "have 2 keys."}));
  // The refused store was not bound, so the view keeps its one instance.
  EXPECT_EQ(twoKeys.getNInstances(), 1u);
}

TEST_F(BindStoreDecoratorTest, UnlikeStoresAreRefused) {
  bound.reset(new BindStoreDecorator(firstHandle));
  // Builds stores of one CDP and a TRACE of the given length, rate and first time. Each case
  // varies one thing from a's class seismic, subclass 3d, length 2, rate 4 and first time 0.
  auto withTrace = [](char const* className, char const* subClass, int length, double rate, double firstTime) {
    Values samples(static_cast<size_t>(length), 1.0);
    return InMemoryStoreBuilder("b", className, subClass)
        .key("CDP", hINT32, {1})
        .samples("TRACE", hFLOAT32, length, rate, firstTime, samples)
        .build();
  };
  struct Case {
    hHandle<Store> store;
    char const* text;
    char const* origin;
  };
  char const* classes = "BindStoreDecorator::myCheckClassOK";
  char const* attributes = "BindStoreDecorator::myCheckAttributesOK";
  // An ID of class SEISMIC, against a's ID of blank class.
  Attribute classed = scalars("ID", "SEISMIC", hINT32, {1});
  std::vector<Case> const cases = {
      {withTrace("shots", "3d", 2, 4.0, 0.0), "Store b(class:shots) does not match on class a(class:seismic).",
       classes},
      {withTrace("seismic", "2d", 2, 4.0, 0.0), "Store b(subclass:2d) does not match on subclass a(subclass:3d).",
       classes},
      {InMemoryStoreBuilder("b").key("CDP", hINT32, {1}).attribute(classed).build(),
       "The class (SEISMIC) of Attribute ID in Store b does not match the class () of the Attribute of the same name "
       "in a bound Store.",
       attributes},
      {withTrace("seismic", "3d", 2, 2.0, 0.0),
       "The sample rate (2.000000) of attribute 'TRACE' in store 'b' does not match the sample rate (4.000000) of the "
       "same attribute in the first store of this bound set.",
       attributes},
      {withTrace("seismic", "3d", 2, 4.0, 8.0),
       "The time of the first sample (8.000000) of attribute 'TRACE' in store 'b' does not match the time of the "
       "first sample (0.000000) of the same attribute in the first store of this bound set.",
       attributes},
      {withTrace("seismic", "3d", 3, 4.0, 0.0),
       "The length (3) of attribute 'TRACE' in store 'b' does not match the length (2) of the same attribute in the "
       "first store of this bound set.",
       attributes},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    expectUtlExcept([&] { bound->addStore(c.store); }, c.text, c.origin);
    // Each refusal leaves the view at a's three instances.
    EXPECT_EQ(bound->getNInstances(), 3u);
  }
  // On a single value the time axis is not compared.
  bound->addStore(InMemoryStoreBuilder("b").key("CDP", hINT32, {1}).samples("ID", hINT32, 1, 2.0, 5.0, {7}).build());
  // View 4 is the new store's one instance.
  EXPECT_EQ(range("ID", 3, 4), (Values{13, 7}));
}

TEST_F(BindStoreDecoratorTest, AttributeSetsAreTheFirstStoresOnly) {
  first->answeredBy(storeA().attributeSet("gathers").build());
  bound.reset(new BindStoreDecorator(firstHandle));
  bound->addStore(storeB().attributeSet("stacks").build());
  std::list<hLCString> names = bound->getAttributeSetList();
  ASSERT_EQ(names.size(), 2u);
  // Only a's set names are listed: its primary set, named a, then gathers. b's stacks is absent.
  EXPECT_EQ(testText(names.front()), "a");
  EXPECT_EQ(testText(names.back()), "gathers");
  std::list<hLCString> filled;
  bound->getAttributeSetList(filled);
  EXPECT_EQ(filled.size(), 2u);
  first->take();
  bound->openAttributeSet(hLCString(""));
  bound->openAttributeSet(hLCString("a"));
  // Accepted names reach no store.
  EXPECT_TRUE(first->take().empty());
  // gathers is listed, but only the first name is accepted.
  expectUtlExcept([&] { bound->openAttributeSet(hLCString("gathers")); }, "Attribute set 'gathers' does not exist!",
                  "BindStoreDecorator::openAttributeSet");
  expectUtlExcept([&] { bound->updateAttributeSet(hLCString("stacks")); }, "Attribute set 'stacks' does not exist!",
                  "BindStoreDecorator::updateAttributeSet");
  // A blank name passes the check and meets the refusal.
  expectUtlExcept([&] { bound->updateAttributeSet(hLCString("")); }, "Has not been written yet.",
                  "BindStoreDecorator::updateAttributeSet");
}

TEST_F(BindStoreDecoratorTest, DescriptionsAreTheBindsOwn) {
  bindBoth();
  // Lowercase depth finds DEPTH, which is held from b.
  EXPECT_TRUE(bound->hasAttribute(hUCString("depth")));
  EXPECT_TRUE(bound->hasAttribute(hUCString("STORE.ID")));
  EXPECT_FALSE(bound->hasAttribute(hUCString("NOPE")));
  expectUtlExcept([&] { bound->getAttribute(hUCString("NOPE")); }, "Attribute 'NOPE' is not in store.",
                  "BindStoreDecorator::getAttribute()");
  std::list<Attribute> list;
  bound->getAttributeList(list);
  EXPECT_EQ(list.size(), 5u);
  // Every attribute here has a blank class: none is exactly SEISMIC, while CLASS_OR_BLANK takes
  // all five.
  EXPECT_EQ(elementNames(bound->getAttributeList(hUCString("SEISMIC"), AttributeMatch::EXACT_CLASS)), Texts{});
  EXPECT_EQ(bound->getAttributeList(hUCString("SEISMIC"), AttributeMatch::CLASS_OR_BLANK).size(), 5u);
  // Name, class, keys and the rest are the first store's.
  EXPECT_EQ(testText(bound->getName()), "a");
  EXPECT_EQ(elementNames(bound->getKeyList()), (Texts{"CDP"}));
}

TEST_F(BindStoreDecoratorTest, WritesAndReadsByGroupsOrKeysAreRefused) {
  bindBoth();
  Attribute values = described("ID");
  values.resize(1, nullptr, nullptr, nullptr);
  Attribute groups = described("CDP");
  KeyList keys = bound->getKeyList();
  std::vector<unsigned int> list{1};
  first->take();
  struct Case {
    char const* origin;
    char const* text;
    std::function<void()> call;
  };
  char const* notWritten = "Has not been written yet.";
  std::vector<Case> const cases = {
      {"BindStoreDecorator::read", "Not implemented yet.", [&] { bound->read(values, groups, 1, 1); }},
      {"BindStoreDecorator::read", "Not implemented yet.", [&] { bound->read(values, keys); }},
      {"BindStoreDecorator::write(range)", notWritten, [&] { bound->write(values, 1, 1); }},
      {"BindStoreDecorator::write(list)", notWritten, [&] { bound->write(values, list); }},
      {"BindStoreDecorator::write(groups)", notWritten, [&] { bound->write(values, groups, 1, 1); }},
      {"BindStoreDecorator::write(keys)", notWritten, [&] { bound->write(values, keys); }},
      {"BindStoreDecorator::addAttribute", notWritten, [&] { bound->addAttribute(values); }},
      {"BindStoreDecorator::addInstances", notWritten, [&] { bound->addInstances(1); }},
  };
  for (Case const& c : cases) expectUtlExcept(c.call, c.text, c.origin);
  // Every refusal is made without a call reaching either store.
  EXPECT_TRUE(first->take().empty());
  EXPECT_TRUE(second->take().empty());
}

}  // namespace
