/*
 * Tests the wrapper by deriving from it so that each real set the in-process maker would give is a
 * recording set, whose call log (emptied by take()) shows what the wrapper forwarded. The forwards
 * table pairs each forwarding operation with its fatal origin and the first line the real set
 * should log, so one list drives both the test without a real set and the test with one. The other
 * cases cover close, finding the stored class through a temporary set, full store names, the
 * shared property list and a failed open.
 */
#include "client/CapiAttributeSetW.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/testing/ProjectTestStub.h"
#include "model/Property.h"
#include "model/testing/RecordingAttributeSet.h"
#include "naming/FullStoreName.h"
#include "naming/testing/TestSystemFiles.h"
#include "utility/MessageHandling.h"
#include "utility/testing/MessageRecorder.h"
#include "utility/testing/TestSupport.h"

namespace {

// Compared as whole vectors: a recording set's log, the maker's asks and the recorded message
// lines.
typedef std::vector<std::string> Lines;

// The wrapper over a stand-in of the in-process maker: every set it makes is
// a recording set, kept in made; asks are logged as "make <class>/<subclass>".
class WrapperOverDouble : public CapiAttributeSetW {
 public:
  // Only the project is passed on; nothing is made until create, open or update.
  explicit WrapperOverDouble(hHandle<Project> const& project) : CapiAttributeSetW(project) {}
  using CapiAttributeSetW::operator=;

  // Set per case: with "Tamsu" or "Rulm" an open takes the class as given, while any other name
  // (Kelvo in the cases) makes open find it as update does.
  hString dataBaseName = "Tamsu";
  // The sets made, in order; kept, so that each outlives the wrapper's hold on it.
  mutable std::vector<RecordingAttributeSet*> made;
  // Holding a handle to each set keeps it and its log alive after the wrapper lets go of it; the
  // counts at 256 and 260 are 2 while both hold it and 1 after.
  mutable std::vector<hHandle<AttributeSet>> kept;
  // Mutable because myNewAttributeSet is const; blank class and subclass log as "make /", which is
  // how a temporary set shows up.
  mutable Lines asked;
  // Given to the next set made: its record refuses calls beginning so.
  mutable std::string nextFailsOn;

  // The newest set, which after a successful make is the wrapper's real set; call it only once
  // made is non-empty.
  RecordingAttributeSet& last() const { return *made.back(); }

 protected:
  hHandle<AttributeSet> myNewAttributeSet(hHandle<Project> const&, hLCString const& className,
                                          hLCString const& subClass) const override {
    asked.push_back(std::string("make ") + className.c_str() + "/" + subClass.c_str());
    RecordingAttributeSet* set = new RecordingAttributeSet;
    // failOn goes to this one set and is cleared, so only the next set refuses and later ones
    // accept.
    set->failOn = nextFailsOn;
    nextFailsOn.clear();
    made.push_back(set);
    // made keeps plain pointers for inspection; the handle kept here is what owns the set.
    kept.push_back(hHandle<AttributeSet>(set));
    return kept.back();
  }
  hString myDataBaseName() const override { return dataBaseName; }
};

class CapiAttributeSetWTest : public QuietTest {
 protected:
  // Declared before wrapper so that it is built first and the wrapper's constructor gets a live
  // handle.
  hHandle<Project> project{new ProjectTestStub(ProjectType::TAM, "here", "here")};
  WrapperOverDouble wrapper{project};

 public:
  // The arguments of the forwarded calls.
  Attribute cdp{"CDP", "", hINT32, 1, 0.0, 0.0};
  // The groups argument of the grouped write and read and of getGroupsAndSizes.
  Attribute line{"LINE", "", hINT32, 1, 0.0, 0.0};
  // Starts empty, so create logs keys=0; in the open-set test the getKeyList(keys) forward fills
  // it from the real set first, so the later write and read by keys log keys=1.
  KeyList keys{};
  // Deliberately not ascending; the logs show [5,4], so the list is passed on in the order given.
  std::vector<unsigned int> instances{5, 4};
  std::list<Attribute> list;
  // Filled by getGroupsAndSizes from the real set and checked as {3, 4} at 246.
  std::vector<unsigned int> sizes;
};

// One forwarding operation: its origin and what the real set records of it.
struct Forward {
  // The fatal's method is "CapiAttributeSetW::" followed by origin; record is the first line the
  // real set logs for the call.
  char const* origin;
  std::function<void(CapiAttributeSetW&)> call;
  char const* record;
};

// Takes the fixture so its lambdas can reach the fixture's arguments by reference.
std::vector<Forward> forwards(CapiAttributeSetWTest& t);

TEST_F(CapiAttributeSetWTest, WithoutARealSetEveryForwardIsFatalAndCloseAnError) {
  // Both answer without a real set: isOpen gives false and getProject the constructor's handle.
  EXPECT_FALSE(wrapper.isOpen());
  EXPECT_EQ(wrapper.getProject(), project);
  for (Forward const& f : forwards(*this)) {
    // Each forward is run on its own, so every one of them must raise before touching anything.
    Raised const r = quietlyRaisedBy([&] { f.call(wrapper); });
    EXPECT_EQ(r.method, std::string("CapiAttributeSetW::") + f.origin) << f.record;
    EXPECT_EQ(r.reason, "The AttributeSet has not been opened yet.") << f.record;
  }
  std::vector<std::string> log;
  {
    // While this handler is in scope, an error is logged as "ERROR:method:reason" rather than
    // raised; the block ends it before the log is compared.
    MessageHandling recording(MessageHandling::optionException, new MessageRecorder(log));
    wrapper.close();
  }
  EXPECT_EQ(log, (Lines{"ERROR:CapiAttributeSetW::close:The AttributeSet has not been opened yet."}));
  // None of the failed calls asked the maker for a set.
  EXPECT_TRUE(wrapper.made.empty());
}

TEST_F(CapiAttributeSetWTest, OnceOpenEveryOperationReachesTheRealSet) {
  // Class and subclass are given and the maker is Tamsu, so only one set is made and no temporary
  // open happens.
  wrapper.open(hLCString("north"), 3, hLCString("shots"), hLCString("raw"), nullptr);
  ASSERT_EQ(wrapper.made.size(), 1u);
  RecordingAttributeSet& real = wrapper.last();
  EXPECT_EQ(real.take(), (Lines{"open(name) north 3 shots raw no-options"}));
  for (Forward const& f : forwards(*this)) {
    f.call(wrapper);
    Lines const calls = real.take();
    // Only the first logged line is compared; "(none)" marks a call that did not reach the real
    // set.
    EXPECT_EQ(calls.empty() ? "(none)" : calls.front(), f.record) << f.origin;
  }
  // Answers and filled arguments come back from the real set.
  EXPECT_TRUE(wrapper.isOpen());
  // 42, "survey_b", 7, two attributes and one key are the recording set's fixed answers, so
  // matching them shows the values come back unchanged.
  EXPECT_EQ(wrapper.getNInstances(), 42u);
  EXPECT_EQ(std::string(wrapper.getName().c_str()), "survey_b");
  EXPECT_EQ(std::string(wrapper.getSubClass().c_str()), "raw");
  EXPECT_EQ(wrapper.getVersion(), 7);
  EXPECT_EQ(wrapper.getNAttributes(), 2u);
  EXPECT_TRUE(wrapper.hasAttribute(hUCString("CDP")));
  EXPECT_EQ(wrapper.getKeyList().getNKeys(), 1u);
  EXPECT_EQ(sizes, (std::vector<unsigned int>{3, 4}));
  // The read by keys is the last filling call in the table and leaves one instance in cdp.
  EXPECT_EQ(cdp.getNInstances(), 1u);  // the last read was by keys
  EXPECT_EQ(wrapper.getProject(), project);
  EXPECT_EQ(wrapper.made.size(), 1u);
}

TEST_F(CapiAttributeSetWTest, CloseLetsGoOfTheRealSet) {
  // Create never looks up the stored class: the blank subclass goes to the maker as given ("make
  // shots/").
  wrapper.create(hLCString("north"), hLCString("shots"), hLCString(), keys, nullptr);
  EXPECT_EQ(wrapper.asked, (Lines{"make shots/"}));
  RecordingAttributeSet* real = &wrapper.last();
  // Two holders, kept and the wrapper.
  EXPECT_EQ(wrapper.kept.back().getMasterReferenceCount(), 2);
  EXPECT_EQ(real->take(), (Lines{"create(name) north shots  keys=0 no-options"}));
  wrapper.close();
  EXPECT_EQ(real->take(), (Lines{"close"}));
  // Back to 1: close let go of the set as well as closing it.
  EXPECT_EQ(wrapper.kept.back().getMasterReferenceCount(), 1);
  EXPECT_FALSE(wrapper.isOpen());
  EXPECT_EQ(wrapper.getProject(), project);
  // With the hold gone, forwards are fatal again under their own origin.
  EXPECT_EQ(quietlyRaisedBy([&] { wrapper.getName(); }).method, "CapiAttributeSetW::getName()");
  std::vector<std::string> log;
  {
    MessageHandling recording(MessageHandling::optionException, new MessageRecorder(log));
    wrapper.close();
  }
  EXPECT_EQ(log.size(), 1u);
  // The second close reached no set, so the old set logs no second close.
  EXPECT_TRUE(real->take().empty());
}

TEST_F(CapiAttributeSetWTest, TheStoredClassIsFoundWhenNoneIsGiven) {
  struct Case {
    char const* what;
    char const* database;
    bool update;
    char const* className;
    char const* subClass;
    Lines asked;       // of the maker
    Lines temporary;   // what a temporary set was asked, if one was made
    std::string real;  // what the real set was asked
  };
  // When the class is found, a temporary set is made blank, opened with blank class and subclass,
  // asked for both (the recording set answers shots and raw) and closed, and then the real set is
  // made for shots/raw. "seismic" without a subclass counts as blank for update with any maker,
  // but for open only with makers other than Tamsu and Rulm.
  std::vector<Case> const cases = {
      {"update without a class", "Tamsu", true, "", "", {"make /", "make shots/raw"},
       {"open(name) north 3   no-options", "getClass", "getSubClass", "close"},
       "update(name) north 3 shots raw no-options"},
      {"update of seismic without a subclass", "Tamsu", true, "seismic", "", {"make /", "make shots/raw"},
       {"open(name) north 3   no-options", "getClass", "getSubClass", "close"},
       "update(name) north 3 shots raw no-options"},
      {"update with a class", "Tamsu", true, "velocity", "", {"make velocity/"}, {},
       "update(name) north 3 velocity  no-options"},
      {"update with a subclass", "Tamsu", true, "", "raw", {"make /raw"}, {}, "update(name) north 3  raw no-options"},
      {"open of seismic by the Tamsu maker", "Tamsu", false, "seismic", "", {"make seismic/"}, {},
       "open(name) north 3 seismic  no-options"},
      {"open without a class by the Rulm maker", "Rulm", false, "", "", {"make /"}, {},
       "open(name) north 3   no-options"},
      {"open of seismic by another maker", "Kelvo", false, "seismic", "", {"make /", "make shots/raw"},
       {"open(name) north 3   no-options", "getClass", "getSubClass", "close"},
       "open(name) north 3 shots raw no-options"},
      {"open with a class by another maker", "Kelvo", false, "seismic", "stack", {"make seismic/stack"}, {},
       "open(name) north 3 seismic stack no-options"},
  };
  for (Case const& c : cases) {
    // A fresh wrapper per case, so asked and made start empty.
    WrapperOverDouble w(project);
    w.dataBaseName = c.database;
    if (c.update)
      w.update(hLCString("north"), 3, hLCString(c.className), hLCString(c.subClass), nullptr);
    else
      w.open(hLCString("north"), 3, hLCString(c.className), hLCString(c.subClass), nullptr);
    EXPECT_EQ(w.asked, c.asked) << c.what;
    // Two sets made means the first was the temporary one.
    if (w.made.size() == 2) {
      EXPECT_EQ(w.made.front()->take(), c.temporary) << c.what;
    }
    EXPECT_EQ(w.last().take(), (Lines{c.real})) << c.what;
  }
}

TEST_F(CapiAttributeSetWTest, FullNamesGiveTheirStoreAndVersion) {
  // Set up before the full name is built and kept for the whole test.
  TestSystemFiles release;
  release.system("SystemPropertyTable2.txt", "");
  // Its store name is "north" and its version 3, as the logs show; create passes no version.
  FullStoreName name(hString("kelvo:server:host:survey:north.3"));
  wrapper.create(name, hLCString("shots"), hLCString("raw"), keys, nullptr);
  EXPECT_EQ(wrapper.last().take(), (Lines{"create(name) north shots raw keys=0 no-options"}));
  wrapper.open(name, hLCString("shots"), hLCString("raw"), nullptr);
  EXPECT_EQ(wrapper.last().take(), (Lines{"open(name) north 3 shots raw no-options"}));
  wrapper.update(name, hLCString("shots"), hLCString("raw"), nullptr);
  EXPECT_EQ(wrapper.last().take(), (Lines{"update(name) north 3 shots raw no-options"}));
  // Each made a new real set, and the one before was let go without a close.
  EXPECT_EQ(wrapper.made.size(), 3u);
  // Only kept still holds the first set once the second replaced it.
  EXPECT_EQ(wrapper.kept[0].getMasterReferenceCount(), 1);
  // The second set logs nothing after its update, so replacing it did not close it.
  EXPECT_TRUE(wrapper.made[1]->take().empty());
}

TEST_F(CapiAttributeSetWTest, ThePropertiesAreTheRealSets) {
  wrapper.open(hLCString("north"), 3, hLCString("shots"), hLCString("raw"), nullptr);
  RecordingAttributeSet& real = wrapper.last();
  wrapper.addProperty(Property(hUCString("GAIN"), 2));
  // PropertyI:: on the real set skips its recording override and reads the list itself, showing
  // wrapper and real set hold one list.
  EXPECT_TRUE(wrapper.hasProperty(hUCString("GAIN")));
  EXPECT_TRUE(real.PropertyI::hasProperty(hUCString("GAIN")));
  real.PropertyI::addProperty(Property(hUCString("DATUM"), 1));
  EXPECT_EQ(wrapper.getNProperties(), 2u);

  // A new list given through the wrapper is the one both see.
  PropertyI other;
  other.addProperty(Property(hUCString("OTHER"), 1));
  // Both now see only OTHER; GAIN went with the old list.
  wrapper.setPropertyList(other);
  EXPECT_TRUE(wrapper.hasProperty(hUCString("OTHER")));
  EXPECT_FALSE(wrapper.hasProperty(hUCString("GAIN")));
  EXPECT_TRUE(real.PropertyI::hasProperty(hUCString("OTHER")));
  PropertyI third;
  third.addProperty(Property(hUCString("THIRD"), 1));
  // Goes the same way as setPropertyList, so the wrapper now shares third's list.
  wrapper = third;
  EXPECT_TRUE(wrapper.hasProperty(hUCString("THIRD")));
  other.addProperty(Property(hUCString("LATE"), 1));
  // LATE was added to other after the wrapper moved to third's list, so it does not appear.
  EXPECT_FALSE(wrapper.hasProperty(hUCString("LATE")));

  // After close the wrapper still sees the list of its last set.
  wrapper.close();
  // Close lets go of the set but not of the list it shared.
  EXPECT_TRUE(wrapper.hasProperty(hUCString("THIRD")));
}

TEST_F(CapiAttributeSetWTest, AFailedOpenLeavesTheNewSetHeld) {
  wrapper.open(hLCString("north"), 3, hLCString("shots"), hLCString("raw"), nullptr);
  // Makes the second set, the one this open creates, refuse the open.
  wrapper.nextFailsOn = "open";
  Raised const r = quietlyRaisedBy(
      [&] { wrapper.open(hLCString("south"), 1, hLCString("shots"), hLCString("raw"), nullptr); });
  // The refusal is "refused " followed by the logged call.
  EXPECT_EQ(r.reason, "refused open(name) south 1 shots raw no-options");
  ASSERT_EQ(wrapper.made.size(), 2u);
  // The new set now answers that it is not open.
  wrapper.last().openAnswer = false;
  EXPECT_FALSE(wrapper.isOpen());
  EXPECT_EQ(std::string(wrapper.getName().c_str()), "survey_b");
  // Both calls went to the failed new set, not the first one, and the name is that set's fixed
  // answer.
  EXPECT_EQ(wrapper.last().take(), (Lines{"isOpen", "getName"}));
  // The maker's refusal (this project is no Tamsu project) reaches the caller unchanged.
  CapiAttributeSetW plain(project);
  Raised const refused =
      quietlyRaisedBy([&] { plain.open(hLCString("north"), 3, hLCString("shots"), hLCString("raw"), nullptr); });
  // The method is the handle's own assign, not a CapiAttributeSetW origin.
  EXPECT_EQ(refused.method, "hHandle::assign");
  EXPECT_EQ(refused.reason, "Could not convert class with dynamic_cast.");
}

std::vector<Forward> forwards(CapiAttributeSetWTest& t) {
  using W = CapiAttributeSetW;
  auto const order = hUtlSort::SortOrder::ASCENDING;
  // Order matters: getKeyList(keys) comes before the write and read by keys, which then see its
  // filled list.
  return {
      {"addProperty()", [](W& w) { w.addProperty(Property(hUCString("GAIN"), 2)); }, "addProperty GAIN"},
      {"addProperties()", [](W& w) { w.addProperties(PropertyI()); }, "addProperties"},
      {"removeProperty()", [](W& w) { w.removeProperty(hUCString("GAIN")); }, "removeProperty(name) GAIN"},
      {"removeProperty()",
       [](W& w) {
         // Added through PropertyI:: so no forward runs; without a real set this is the wrapper's
         // own list, with one it is the shared list, so the iterator is valid either way.
         w.PropertyI::addProperty(Property(hUCString("GONE"), 1));
         w.removeProperty(w.findProperty(hUCString("GONE")));
       },
       "removeProperty(iterator)"},
      {"clearProperties()", [](W& w) { w.clearProperties(); }, "clearProperties"},
      {"setPropertyList()", [](W& w) { w.setPropertyList(PropertyI()); }, "setPropertyList"},
      {"getNInstances()", [](W& w) { w.getNInstances(); }, "getNInstances"},
      {"getClass()", [](W& w) { w.getClass(); }, "getClass"},
      {"getSubClass()", [](W& w) { w.getSubClass(); }, "getSubClass"},
      {"getName()", [](W& w) { w.getName(); }, "getName"},
      {"getVersion()", [](W& w) { w.getVersion(); }, "getVersion"},
      {"getKeyList()", [](W& w) { w.getKeyList(); }, "getKeyList()"},
      {"getKeyList()", [&t](W& w) { w.getKeyList(t.keys); }, "getKeyList(keys)"},
      {"addInstances()", [](W& w) { w.addInstances(4); }, "addInstances 4"},
      {"write(range)", [&t](W& w) { w.write(t.cdp, 1, 2); }, "write(range) CDP 1 2"},
      {"write(list)", [&t](W& w) { w.write(t.cdp, t.instances); }, "write(list) CDP [5,4]"},
      {"write(group)", [&t](W& w) { w.write(t.cdp, t.line, 1, 3); }, "write(groups) CDP LINE 1 3"},
      {"write(keys)", [&t](W& w) { w.write(t.cdp, t.keys); }, "write(keys) CDP keys=1"},
      {"addAttribute()", [&t](W& w) { w.addAttribute(t.line); }, "addAttribute LINE"},
      {"getUnique()", [&t](W& w) { w.getUnique(t.cdp, order); }, "getUnique CDP 1"},
      {"getAttributeList()", [](W& w) { w.getAttributeList(); }, "getAttributeList()"},
      {"getAttributeList()", [&t](W& w) { w.getAttributeList(t.list); }, "getAttributeList(list)"},
      {"getAttributeList(class)",
       [](W& w) { w.getAttributeList(hUCString("SEISMIC"), AttributeMatch::CLASS_OR_BLANK); },
       "getAttributeList(class) SEISMIC 1"},
      {"read(range)", [&t](W& w) { w.read(t.cdp, 2, 4); }, "read(range) CDP 2 4"},
      {"read(list)", [&t](W& w) { w.read(t.cdp, t.instances); }, "read(list) CDP [5,4]"},
      {"read(group)", [&t](W& w) { w.read(t.cdp, t.line, 1, 2); }, "read(groups) CDP LINE 1 2"},
      {"read(keys)", [&t](W& w) { w.read(t.cdp, t.keys); }, "read(keys) CDP keys=1"},
      {"getAttribute()", [](W& w) { w.getAttribute(hUCString("TRACE")); }, "getAttribute TRACE"},
      {"hasAttribute()", [](W& w) { w.hasAttribute(hUCString("CDP")); }, "hasAttribute CDP"},
      {"setAttributeClass()", [](W& w) { w.setAttributeClass(hUCString("CDP"), hUCString("GEOM")); },
       "setAttributeClass CDP GEOM"},
      {"getNAttributes()", [](W& w) { w.getNAttributes(); }, "getNAttributes"},
      {"getGroupsAndSizes()", [&t](W& w) { w.getGroupsAndSizes(t.line, t.sizes, order); },
       "getGroupsAndSizes LINE 1"},
      {"operator=()", [](W& w) { w = PropertyI(); }, "setPropertyList"},
  };
}

}  // namespace
