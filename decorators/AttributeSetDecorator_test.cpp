/*
 * Checks the forwarding decorator against a recording attribute set that logs each call it
 * receives as a text line. The tests cover the calls made at construction, the single forward made
 * by each operation with its arguments, the answers returned, and the property list shared and
 * then re-shared after open, create and update but kept when an open fails. They also cover
 * full-name forms reaching a derived decorator's plain forms, the base's buffer defaults, the
 * wrapped set's lifetime, and an empty handle. Each test builds its decorator on the fixture's
 * handle or on a fresh recording set, and clears the log with take() before the calls it checks.
 */
#include "decorators/AttributeSetDecorator.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "framework/ProjectCatalog.h"
#include "framework/StoreOpenOptions.h"
#include "framework/UTProject.h"
#include "model/AttributeSetBuffer.h"
#include "model/Property.h"
#include "model/testing/RecordingAttributeSet.h"
#include "naming/FullStoreName.h"
#include "naming/StoreCreationOptions.h"
#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "utility/testing/TestSupport.h"

namespace {

// The recording set's log as take() returns it, one entry per call received, so whole call
// sequences compare with one EXPECT_EQ.
typedef std::vector<std::string> Calls;

// A derived decorator that overrides only the plain-name forms of open,
// create and update, noting each before passing it on.
class NotingDecorator : public AttributeSetDecorator {
 public:
  using AttributeSetDecorator::AttributeSetDecorator;
  using AttributeSetDecorator::create;
  using AttributeSetDecorator::open;
  using AttributeSetDecorator::update;

  // Filled only by the three plain-name overrides below, so a full-name call shows up here only if
  // it went through the virtual plain form.
  std::vector<std::string> noted;

  void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override {
    noted.push_back(std::string("create ") + name.c_str());
    AttributeSetDecorator::create(name, className, subClass, keys, options);
  }
  void open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override {
    noted.push_back(std::string("open ") + name.c_str() + " " + std::to_string(version));
    AttributeSetDecorator::open(name, version, className, subClass, options);
  }
  void update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override {
    noted.push_back(std::string("update ") + name.c_str() + " " + std::to_string(version));
    AttributeSetDecorator::update(name, version, className, subClass, options);
  }
};

// A recording set that tells when it is destroyed.
class WatchedSet : public RecordingAttributeSet {
 public:
  // The flag is reset here, so a caller's stale value cannot make a later check pass.
  explicit WatchedSet(bool& destroyed) : myDestroyed(destroyed) { myDestroyed = false; }
  ~WatchedSet() override { myDestroyed = true; }

 private:
  // Refers to the caller's bool, which must outlive this set; the lifetime test keeps it on its
  // own stack.
  bool& myDestroyed;
};

class AttributeSetDecoratorTest : public QuietTest {
 protected:
  // recording is declared before set, so it is built first; the handle then owns the set, and
  // recording is a plain pointer kept to inspect it, valid as long as the handle lives.
  AttributeSetDecoratorTest() : recording(new RecordingAttributeSet), set(recording) {
    // Full store names read their rule from the release's system properties.
    release.system("SystemPropertyTable2.txt", "");
  }

  TestSystemFiles release;
  // Resets the naming tables around each test, so the full store names parsed here start from the
  // same state.
  NamingTablesReset tables;
  RecordingAttributeSet* recording;
  hHandle<AttributeSet> set;
};

TEST_F(AttributeSetDecoratorTest, ConstructionAsksOnlyForTheProjectAndSharesTheSetsPropertyList) {
  recording->projectAnswer = hHandle<Project>(new UTProject(hHandle<ProjectCatalog>()));
  recording->PropertyI::addProperty(Property(hUCString("BEFORE"), 1));
  AttributeSetDecorator decorator(set);
  // The project is read once, through the wrapped set, and nothing else is called while building.
  EXPECT_EQ(recording->take(), Calls{"getProject"});
  // Two references: the fixture's handle and the decorator's member.
  EXPECT_EQ(set.getMasterReferenceCount(), 2);

  EXPECT_TRUE(decorator.hasProperty(hUCString("BEFORE")));
  recording->PropertyI::addProperty(Property(hUCString("AFTER"), 2));
  EXPECT_TRUE(decorator.hasProperty(hUCString("AFTER")));
  decorator.addProperty(Property(hUCString("THROUGH"), 3));
  EXPECT_TRUE(recording->PropertyI::hasProperty(hUCString("THROUGH")));
  decorator.removeProperty(hUCString("BEFORE"));
  EXPECT_FALSE(recording->PropertyI::hasProperty(hUCString("BEFORE")));
  // Two left, AFTER and THROUGH, once BEFORE is removed through the decorator.
  EXPECT_EQ(decorator.getNProperties(), 2u);
  // This getProject goes to the wrapped set too, which is why it shows up in the log after
  // addProperty.
  EXPECT_TRUE(decorator.getProject() == recording->projectAnswer);

  // Only addProperty went to the set; the rest worked on the shared list.
  EXPECT_EQ(recording->take(), (Calls{"addProperty THROUGH", "getProject"}));
}

TEST_F(AttributeSetDecoratorTest, ASetWithoutAListGetsOneToShare) {
  // The fresh recording set starts with no list, so this test covers the branch where the
  // constructor must make one.
  ASSERT_FALSE(recording->PropertyI::isSet());
  AttributeSetDecorator decorator(set);
  EXPECT_TRUE(recording->PropertyI::isSet());
  EXPECT_TRUE(decorator.isSet());
  recording->PropertyI::addProperty(Property(hUCString("LATER"), 1));
  EXPECT_TRUE(decorator.hasProperty(hUCString("LATER")));
}

// Every operation but the full-name forms makes one call on the wrapped set's
// overload of the same kind, with the caller's arguments; the full-name forms
// arrive as the plain-name forms with the name's store and version.
TEST_F(AttributeSetDecoratorTest, EachOperationReachesTheSameOverloadOfTheWrappedSet) {
  Attribute cdp("CDP", "", hINT32, 1, 0.0, 0.0);
  Attribute line("LINE", "", hINT32, 1, 0.0, 0.0);
  KeyList keys;
  keys.addKey(cdp);
  std::vector<unsigned int> instances{4, 2, 9};
  // Its store name and version show up below as "north" and 3 in the expected log lines.
  FullStoreName fullName(hString("kelvo:server:host:survey:north.3"));
  StoreOpenOptions openOptions;
  StoreCreationOptions createOptions;

  struct Case {
    char const* expected;
    std::function<void(AttributeSetDecorator&)> call;
  };
  // Each case pairs an expected log line with one call on the decorator; the text carries the
  // overload kind and the arguments, so a call that reached the wrong overload or changed an
  // argument fails the match.
  std::vector<Case> cases = {
      {"addProperty GRID", [&](AttributeSetDecorator& d) { d.addProperty(Property(hUCString("GRID"), 3)); }},
      {"isOpen", [&](AttributeSetDecorator const& d) { d.isOpen(); }},
      {"create(name) north shots raw keys=1 options",
       [&](AttributeSetDecorator& d) {
         d.create(hLCString("north"), hLCString("shots"), hLCString("raw"), keys, &createOptions);
       }},
      {"create(name) north shots raw keys=1 no-options",
       [&](AttributeSetDecorator& d) { d.create(fullName, hLCString("shots"), hLCString("raw"), keys, nullptr); }},
      {"open(name) north 3 shots raw options",
       [&](AttributeSetDecorator& d) {
         d.open(hLCString("north"), 3, hLCString("shots"), hLCString("raw"), &openOptions);
       }},
      {"open(name) north 3 shots raw no-options",
       [&](AttributeSetDecorator& d) { d.open(fullName, hLCString("shots"), hLCString("raw"), nullptr); }},
      {"update(name) north 5 shots raw no-options",
       [&](AttributeSetDecorator& d) { d.update(hLCString("north"), 5, hLCString("shots"), hLCString("raw"), nullptr); }},
      {"update(name) north 3 shots raw options",
       [&](AttributeSetDecorator& d) { d.update(fullName, hLCString("shots"), hLCString("raw"), &openOptions); }},
      {"getNInstances", [&](AttributeSetDecorator const& d) { d.getNInstances(); }},
      {"getClass", [&](AttributeSetDecorator const& d) { d.getClass(); }},
      {"getSubClass", [&](AttributeSetDecorator const& d) { d.getSubClass(); }},
      {"getName", [&](AttributeSetDecorator const& d) { d.getName(); }},
      {"getVersion", [&](AttributeSetDecorator const& d) { d.getVersion(); }},
      {"close", [&](AttributeSetDecorator& d) { d.close(); }},
      {"getKeyList()", [&](AttributeSetDecorator const& d) { d.getKeyList(); }},
      {"getKeyList(keys)",
       [&](AttributeSetDecorator const& d) {
         KeyList filled;
         d.getKeyList(filled);
       }},
      {"addInstances 5", [&](AttributeSetDecorator& d) { d.addInstances(5); }},
      {"write(range) CDP 3 7", [&](AttributeSetDecorator& d) { d.write(cdp, 3, 7); }},
      {"write(list) CDP [4,2,9]", [&](AttributeSetDecorator& d) { d.write(cdp, instances); }},
      {"write(groups) CDP LINE 1 2", [&](AttributeSetDecorator& d) { d.write(cdp, line, 1, 2); }},
      {"write(keys) CDP keys=1", [&](AttributeSetDecorator& d) { d.write(cdp, keys); }},
      {"addAttribute LINE", [&](AttributeSetDecorator& d) { d.addAttribute(line); }},
      {"getUnique CDP -1",
       [&](AttributeSetDecorator const& d) { d.getUnique(cdp, hUtlSort::SortOrder::DESCENDING); }},
      {"getAttributeList()", [&](AttributeSetDecorator const& d) { d.getAttributeList(); }},
      {"getAttributeList(list)",
       [&](AttributeSetDecorator const& d) {
         std::list<Attribute> filled;
         d.getAttributeList(filled);
       }},
      {"getAttributeList(class) SEISMIC 1",
       [&](AttributeSetDecorator const& d) {
         d.getAttributeList(hUCString("SEISMIC"), AttributeMatch::CLASS_OR_BLANK);
       }},
      {"read(range) CDP 3 7", [&](AttributeSetDecorator const& d) { d.read(cdp, 3, 7); }},
      {"read(list) CDP [4,2,9]", [&](AttributeSetDecorator const& d) { d.read(cdp, instances); }},
      {"read(groups) CDP LINE 1 2", [&](AttributeSetDecorator const& d) { d.read(cdp, line, 1, 2); }},
      {"read(keys) CDP keys=1", [&](AttributeSetDecorator const& d) { d.read(cdp, keys); }},
      {"getAttribute TRACE", [&](AttributeSetDecorator const& d) { d.getAttribute(hUCString("TRACE")); }},
      {"hasAttribute TRACE", [&](AttributeSetDecorator const& d) { d.hasAttribute(hUCString("TRACE")); }},
      {"setAttributeClass CDP SEISMIC",
       [&](AttributeSetDecorator& d) { d.setAttributeClass(hUCString("CDP"), hUCString("SEISMIC")); }},
      {"getNAttributes", [&](AttributeSetDecorator const& d) { d.getNAttributes(); }},
      {"getGroupsAndSizes LINE 1",
       [&](AttributeSetDecorator const& d) {
         std::vector<unsigned int> sizes;
         d.getGroupsAndSizes(line, sizes, hUtlSort::SortOrder::ASCENDING);
       }},
      {"getProject", [&](AttributeSetDecorator const& d) { d.getProject(); }},
  };

  for (Case const& c : cases) {
    SCOPED_TRACE(c.expected);
    // A fresh set per case keeps each log down to that case's call; the handle below owns it and
    // frees it when the decorator goes out of scope.
    RecordingAttributeSet* target = new RecordingAttributeSet;
    AttributeSetDecorator decorator{hHandle<AttributeSet>(target)};
    // Clears the getProject logged while building, so only the case's own call is compared.
    target->take();
    c.call(decorator);
    EXPECT_EQ(target->take(), Calls{c.expected});
  }
}

// Every expected value is one of the recording set's canned answers, so a match means the
// decorator returned the wrapped set's answer unchanged.
TEST_F(AttributeSetDecoratorTest, AnswersAreTheWrappedSetsAnswers) {
  AttributeSetDecorator decorator(set);
  EXPECT_TRUE(decorator.isOpen());
  EXPECT_EQ(testText(decorator.getName()), "survey_b");
  EXPECT_EQ(testText(decorator.getClass()), "shots");
  EXPECT_EQ(testText(decorator.getSubClass()), "raw");
  EXPECT_EQ(decorator.getVersion(), 7);
  EXPECT_EQ(decorator.getNInstances(), 42u);
  EXPECT_EQ(decorator.getNAttributes(), 2u);
  EXPECT_TRUE(decorator.hasAttribute(hUCString("CDP")));
  EXPECT_EQ(decorator.getAttribute(hUCString("TRACE")).getLength(), 3);
  KeyList keys;
  decorator.getKeyList(keys);
  EXPECT_TRUE(keys == RecordingAttributeSet::keyListAnswer());
  EXPECT_TRUE(decorator.getKeyList() == RecordingAttributeSet::keyListAnswer());
  std::list<Attribute> attributes;
  decorator.getAttributeList(attributes);
  EXPECT_EQ(attributes, RecordingAttributeSet::attributeListAnswer());
  EXPECT_EQ(decorator.getAttributeList(), RecordingAttributeSet::attributeListAnswer());

  Attribute cdp("CDP", "", hINT32, 1, 0.0, 0.0);
  decorator.read(cdp, 3, 7);
  // The range is inclusive: 3 to 7 gives 3, 4, 5, 6 and 7, five instances.
  EXPECT_EQ(cdp.getNInstances(), 5u);
  decorator.read(cdp, std::vector<unsigned int>{8, 9});
  EXPECT_EQ(cdp.getNInstances(), 2u);
  std::vector<unsigned int> sizes;
  decorator.getGroupsAndSizes(cdp, sizes, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(sizes, (std::vector<unsigned int>{3, 4}));
}

TEST_F(AttributeSetDecoratorTest, OpenCreateAndUpdateShareTheSetsListAgain) {
  // Makes each open give the recording set a new list holding OPENED, in place of the one the
  // decorator shares.
  recording->newPropertiesOnOpen = true;
  AttributeSetDecorator decorator(set);
  decorator.addProperty(Property(hUCString("OLD"), 1));

  decorator.open(hLCString("north"), 0, hLCString("shots"), hLCString(), nullptr);
  EXPECT_TRUE(decorator.findProperty(hUCString("OPENED")) != decorator.endProperty());
  // OLD was on the list shared before the open, so its absence shows the decorator moved to the
  // new list.
  EXPECT_FALSE(decorator.hasProperty(hUCString("OLD")));

  // The set's list after a create or update is shared as well.
  PropertyI replacement;
  replacement.addProperty(Property(hUCString("CREATED"), 1));
  recording->PropertyI::setPropertyList(replacement);
  decorator.create(hLCString("north"), hLCString("shots"), hLCString(), KeyList(), nullptr);
  EXPECT_TRUE(decorator.hasProperty(hUCString("CREATED")));
  PropertyI another;
  another.addProperty(Property(hUCString("UPDATED"), 1));
  recording->PropertyI::setPropertyList(another);
  decorator.update(hLCString("north"), 0, hLCString("shots"), hLCString(), nullptr);
  EXPECT_TRUE(decorator.hasProperty(hUCString("UPDATED")));
  // After the update the decorator holds only the update's list; CREATED stays behind on the
  // earlier one.
  EXPECT_FALSE(decorator.hasProperty(hUCString("CREATED")));
}

TEST_F(AttributeSetDecoratorTest, AFailedOpenPassesThroughAndKeepsTheList) {
  AttributeSetDecorator decorator(set);
  decorator.addProperty(Property(hUCString("OLD"), 1));
  PropertyI replacement;
  // The set now holds another list, but the decorator still shares the old one holding OLD.
  recording->PropertyI::setPropertyList(replacement);  // the set moves on to a new list
  recording->failOn = "open";

  // The recording set's error reaches the caller unchanged, and the re-sharing after the forward
  // is skipped.
  expectUtlExcept([&] { decorator.open(hLCString("north"), 2, hLCString("shots"), hLCString(), nullptr); },
                  "refused open(name) north 2 shots  no-options", "RecordingOps");
  // Still on the old list, because the failed open stopped before the re-sharing.
  EXPECT_TRUE(decorator.hasProperty(hUCString("OLD")));
}

TEST_F(AttributeSetDecoratorTest, FullNameFormsReachADerivedDecoratorsPlainForms) {
  NotingDecorator decorator(set);
  FullStoreName fullName(hString("kelvo:server:host:survey:north.3"));
  decorator.open(fullName, hLCString("shots"), hLCString(), nullptr);
  decorator.create(fullName, hLCString("shots"), hLCString(), KeyList(), nullptr);
  decorator.update(fullName, hLCString("shots"), hLCString(), nullptr);
  // Each full-name call landed in the override, and open and update got version 3 from the name.
  EXPECT_EQ(decorator.noted, (Calls{"open north 3", "create north", "update north 3"}));
}

TEST_F(AttributeSetDecoratorTest, BufferReadsKeepTheDefaultsAndNameTheWrappedSet) {
  AttributeSetDecorator decorator(set);
  AttributeSetBuffer buffer;
  recording->take();
  // Neither buffer method is overridden by the decorator, so the base's defaults run here.
  EXPECT_FALSE(decorator.prepareBuffer(buffer));
  Raised r = raisedBy([&] { decorator.readBufferRange(buffer, 1, 2); });
  EXPECT_EQ(r.reason, "This store 'survey_b' does not support this method.");
  EXPECT_EQ(r.method, "AttributeSet::readBufferRange");
  // The base's error text takes its name from getName, which the decorator forwards, so the
  // wrapped set's name appears in it.
  EXPECT_EQ(recording->take(), Calls{"getName"});
}

TEST_F(AttributeSetDecoratorTest, HoldsTheSetUntilDestroyedNotUntilClosed) {
  bool destroyed = false;
  // The decorator holds the only reference, so the set's life depends on the decorator alone.
  AttributeSetDecorator* decorator = new AttributeSetDecorator{hHandle<AttributeSet>(new WatchedSet(destroyed))};
  decorator->close();
  EXPECT_FALSE(destroyed);
  // A closed decorator still forwards, since the set is still held.
  EXPECT_EQ(testText(decorator->getName()), "survey_b");
  delete decorator;
  EXPECT_TRUE(destroyed);
}

TEST_F(AttributeSetDecoratorTest, AnEmptyHandleFailsAtConstruction) {
  // Fails inside the handle while the project is read for the base, before any member is built.
  expectUtlExcept([] { AttributeSetDecorator d{hHandle<AttributeSet>()}; }, "Trying to get a NULL pointer",
                  "hHandle::get()");
}

}  // namespace
