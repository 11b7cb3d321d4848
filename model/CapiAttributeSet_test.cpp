/*
 * Tests CapiAttributeSet, the base class whose public calls check their arguments and the open
 * state before handing work to the do* hooks, by deriving RecordingSet. RecordingSet keeps
 * attributes and their values in memory, logs every hook call together with whether the set was
 * open at that moment, and can throw from one chosen hook. The helpers build attributes and key
 * lists whose values live in static lists, so references to them stay valid for the whole run.
 * Most tests call fill to create and populate a set, then drive public calls. They compare either
 * the hook log or the text that failure returns for a call, which is "<nothing raised>" when the
 * call succeeds. This shows which checks run before any hook, and whether a read or write reaches
 * the store as a range or as a list.
 */
#include "model/CapiAttributeSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Project.h"
#include "model/AttributeHelper.h"
#include "model/Property.h"
#include "naming/FullStoreName.h"
#include "utility/Message.h"
#include "utility/testing/TestSupport.h"

namespace {

// Converts an hString to std::string through testText, so log lines and expectations can be built
// and compared as plain strings.
std::string text(hString const& s) { return testText(s); }

// Joins instance numbers with commas and no trailing comma, for the hook log. For example {5, 6,
// 9} gives "5,6,9", and an empty list gives "".
std::string listText(std::vector<unsigned int> const& list) {
  std::string s;
  // The separator is chosen by whether s is still empty, so only the first number goes in without
  // a comma.
  for (unsigned int i : list) s += (s.empty() ? "" : ",") + std::to_string(i);
  return s;
}

// Attribute copies carry no values, so the attributes and key lists that the
// tests pass around live here and are handed out by reference.
Attribute& ints(char const* name, std::vector<int> const& values) {
  // A std::list keeps the address of each element as more are appended, so every reference handed
  // out earlier stays valid. Nothing is ever removed.
  static std::list<Attribute> made;
  // Each attribute is a one-component INT32 with an empty class, the same shape the tests use for
  // the attributes they read into.
  made.emplace_back(name, "", hINT32, 1, 0.0, 0.0);
  Attribute& a = made.back();
  a.resize(static_cast<unsigned int>(values.size()), nullptr, nullptr, nullptr);
  // Instances are numbered from 1, so values[0] becomes instance 1. For example {101, 102} stores
  // 101 at instance 1 and 102 at instance 2. An empty vector leaves zero instances.
  for (unsigned int i = 0; i < values.size(); ++i) a.setInt32(i + 1, values[i]);
  return a;
}

// One key of a key list: its attribute name and the values to search for.
struct Key {
  char const* name;
  std::vector<int> values;
};

// Builds a KeyList in static storage. It adds every key description first, then walks the list in
// step with keys to copy in values from ints, so it pairs them by position in insertion order. An
// empty vector gives a list with no keys. A key given {} gets no values. The tests use both to
// reach the key-list checks.
KeyList const& keysOf(std::vector<Key> const& keys) {
  static std::list<KeyList> made;
  made.emplace_back();
  KeyList& list = made.back();
  for (Key const& k : keys) list.addKey(Attribute(k.name, "", hINT32, 1, 0.0, 0.0));
  KeyList::iterator key = list.begin();
  for (Key const& k : keys) (key++)->copyData(ints(k.name, k.values));
  return list;
}

// Reads instances 1 to getNInstances into a vector, in instance order, so expectations can be
// written as plain int lists.
std::vector<int> valuesOf(Attribute const& a) {
  std::vector<int> v;
  for (unsigned int i = 1; i <= a.getNInstances(); ++i) v.push_back(a.getInt32(i));
  return v;
}

// A set that keeps its attributes (with values) in a list, records every
// hook call in calls, and can be told to fail in one hook, with a UtlExcept
// or with another exception.
class RecordingSet : public CapiAttributeSet {
 public:
  // None keeps every hook quiet. Utl makes the matching hook throw UtlExcept, and Other makes it
  // throw std::runtime_error. Together they let the tests see which exceptions the base class
  // passes on unchanged and which it rewraps.
  enum class Failure { None, Utl, Other };

  // Passes an empty project handle; the first test checks that getProject still reports it empty.
  RecordingSet() : CapiAttributeSet(hHandle<Project>()) {}
  // The attributes keep their values in the copy.
  RecordingSet(RecordingSet const& other)
      : CapiAttributeSet(other),
        name(other.name),
        className(other.className),
        subClass(other.subClass),
        keys(other.keys),
        nInstances(other.nInstances) {
    // push_back copies the description only, so copyData must follow. Without it, the copy's reads
    // and key lookups would find attributes with no values.
    for (Attribute const& a : other.attributes) {
      attributes.push_back(a);
      attributes.back().copyData(a);
    }
  }

  // Mutable because const hooks such as doReadRange log too. fill clears it, but valueCalls and
  // states are not cleared there.
  mutable std::vector<std::string> calls;
  // The calls that read V or write anything (the indexing table reads the
  // other attributes through the set).
  mutable std::vector<std::string> valueCalls;
  // Prefix matched against the start of each log line. An empty string never fails.
  std::string failIn;
  Failure failure = Failure::None;
  // Whether the set counted as open (and writeable) when the hook ran.
  mutable std::vector<std::string> states;

  // The values doGetName, doGetClass and doGetSubClass return. doPostCreate sets them, and tests
  // may set them directly. Opening or updating leaves them as they were.
  hLCString name, className, subClass;
  // The key list doGetKeyList hands back by value; doPostCreate fills it.
  KeyList keys;
  // Kept in the order attributes were added. doGetAttributeList returns that order, which is why
  // listings start with the key K.
  std::list<Attribute> attributes;
  // Row count of the set. put only ever raises it, and doAddInstances adds to it.
  unsigned int nInstances = 0;

  // Fills an attribute (added when absent) with values, growing the set.
  void put(Attribute const& values) {
    // The count never shrinks here: putting 3 values into a set of 10 keeps 10.
    if (values.getNInstances() > nInstances) nInstances = values.getNInstances();
    // An existing attribute is reused, so names stay unique in the list and copyData simply
    // replaces its values. put logs no hook, so filling a set leaves calls untouched.
    Attribute* stored = find(values.getName());
    if (stored == nullptr) {
      attributes.push_back(values);
      stored = &attributes.back();
    }
    stored->copyData(values);
  }

  using CapiAttributeSet::setIsOpen;
  using CapiAttributeSet::setIsWriteable;

 protected:
  // Logs the name, class and subclass as the base class passes them. The state it records shows
  // the set still closed.
  void doPreCreate(hLCString const& n, hLCString const& c, hLCString const& s, KeyList const&,
                   StoreCreationOptions const*) override {
    hook("doPreCreate " + text(n) + " " + text(c) + " " + text(s));
  }
  // Records the description and the key list, and appends each key as an attribute without values.
  // put later fills those attributes, and the set also reports the keys among its attributes.
  void doPostCreate(hLCString const& n, hLCString const& c, hLCString const& s, KeyList const& k,
                    StoreCreationOptions const*) override {
    hook("doPostCreate " + text(n) + " " + text(c) + " " + text(s));
    name = n;
    className = c;
    subClass = s;
    keys = k;
    // The keys are appended before any put, so K comes before V in the attribute list.
    for (Attribute const& key : k) attributes.push_back(key);
  }
  // Logs the version as well. With a blank class and subclass the line ends in two spaces, for
  // example "doPreOpen s 1  ".
  void doPreOpen(hLCString const& n, int v, hLCString const& c, hLCString const& s, StoreOpenOptions const*) override {
    hook("doPreOpen " + text(n) + " " + std::to_string(v) + " " + text(c) + " " + text(s));
  }
  void doPostOpen(hLCString const& n, int v, hLCString const& c, hLCString const& s, StoreOpenOptions const*) override {
    hook("doPostOpen " + text(n) + " " + std::to_string(v) + " " + text(c) + " " + text(s));
  }
  // Logs only the name and version; the class arguments are ignored.
  void doPreUpdate(hLCString const& n, int v, hLCString const&, hLCString const&, StoreOpenOptions const*) override {
    hook("doPreUpdate " + text(n) + " " + std::to_string(v));
  }
  void doPostUpdate(hLCString const& n, int v, hLCString const&, hLCString const&, StoreOpenOptions const*) override {
    hook("doPostUpdate " + text(n) + " " + std::to_string(v));
  }
  // Logs and can be made to throw, which lets the tests see how close handles a failing hook.
  void doClose() override { hook("doClose"); }
  // Getters log nothing, so description reads never show up in calls.
  unsigned int doGetNInstances() const override { return nInstances; }
  hLCString doGetClass() const override { return className; }
  hLCString doGetSubClass() const override { return subClass; }
  hLCString doGetName() const override { return name; }
  // Always 7, whatever version was asked for when opening.
  int doGetVersion() const override { return 7; }
  KeyList doGetKeyList() const override { return keys; }
  // Only the count grows. Each stored attribute keeps its size until a write hook resizes it.
  void doAddInstances(unsigned int n) override {
    hook("doAddInstances " + std::to_string(n));
    nInstances += n;
  }
  // Appends the description with no values; the base class has already refused duplicate names
  // before this point.
  void doAddAttribute(Attribute const& description) override {
    hook("doAddAttribute " + text(description.getName()));
    attributes.push_back(description);
  }
  bool doHasAttribute(hUCString const& n) const override { return find(n) != nullptr; }
  std::list<Attribute> doGetAttributeList() const override {
    return std::list<Attribute>(attributes.begin(), attributes.end());
  }
  // Dereferences find's result, so this must only be reached for names the set holds. The tests
  // show the base class refusing unknown names before any hook runs.
  Attribute doGetAttribute(hUCString const& n) const override { return *find(n); }
  // Only logs; the stored attribute's class is left unchanged.
  void doSetAttributeClass(hUCString const& n, hUCString const& c) override {
    hook("doSetAttributeClass " + text(n) + " " + text(c));
  }
  unsigned int doGetNAttributes() const override { return static_cast<unsigned int>(attributes.size()); }
  // Sizes values to last - first + 1 and copies stored instances first..last into it starting at
  // 1. For example, first 8 and last 10 give three instances holding 8, 9 and 10.
  void doReadRange(Attribute& values, unsigned int first, unsigned int last) const override {
    hook("doReadRange " + text(values.getName()) + " " + std::to_string(first) + " " + std::to_string(last));
    Attribute const& stored = *find(values.getName());
    values.resize(last - first + 1, nullptr, nullptr, nullptr);
    // Copies only when the stored attribute already reaches last. Otherwise values keeps its new
    // size with nothing copied.
    if (stored.getNInstances() >= last) AttributeHelper::copyRange(stored, first, last, values, 1);
  }
  // Sizes values to the list length and copies the listed instances in list order. For example,
  // the list 5,2,3 of V yields 5, 2, 3.
  void doReadList(Attribute& values, std::vector<unsigned int> const& instances) const override {
    hook("doReadList " + text(values.getName()) + " " + listText(instances));
    Attribute const& stored = *find(values.getName());
    values.resize(static_cast<unsigned int>(instances.size()), nullptr, nullptr, nullptr);
    // Copies only when the stored attribute matches the set's row count, so an attribute not yet
    // grown after addInstances is read as sized but uncopied.
    if (stored.getNInstances() == nInstances) AttributeHelper::copy(stored, instances, values, 1);
  }
  // Resizes the stored attribute to the row count before copying, so a write after addInstances or
  // into a freshly added attribute has room. All of values then lands from first onward, so {-2,
  // -3, -4} at first 2 fills instances 2 to 4.
  void doWriteRange(Attribute const& values, unsigned int first, unsigned int last) override {
    hook("doWriteRange " + text(values.getName()) + " " + std::to_string(first) + " " + std::to_string(last));
    Attribute& stored = *find(values.getName());
    if (stored.getNInstances() != nInstances) stored.resize(nInstances, nullptr, nullptr, nullptr);
    AttributeHelper::copyRange(values, 1, values.getNInstances(), stored, first);
  }
  // Writes instance k of values to instances[k-1]. For example, {-9, -1} with the list 9,1 sets
  // instance 9 to -9 and instance 1 to -1.
  void doWriteList(Attribute const& values, std::vector<unsigned int> const& instances) override {
    hook("doWriteList " + text(values.getName()) + " " + listText(instances));
    Attribute& stored = *find(values.getName());
    if (stored.getNInstances() != nInstances) stored.resize(nInstances, nullptr, nullptr, nullptr);
    AttributeHelper::copy(values, 1, stored, instances);
  }

 private:
  // Linear search by name that returns the first match, or null when the name is absent. The
  // const_cast lets const readers and the write hooks share one lookup.
  Attribute* find(hUCString const& n) const {
    for (Attribute const& a : attributes) {
      if (a.getName() == n) return const_cast<Attribute*>(&a);
    }
    return nullptr;
  }

  // Classifies, logs and records the state before deciding whether to throw. A failing hook
  // therefore still appears in calls and states, which the failure tests count on.
  void hook(std::string const& call) const {
    // Write hooks and any line containing " V " count as value calls. "doReadList V 1,3" counts,
    // but the indexing table's "doReadRange G 1 10" does not.
    if (call.compare(0, 7, "doWrite") == 0 || call.find(" V ") != std::string::npos) valueCalls.push_back(call);
    calls.push_back(call);
    // Pre hooks see the set closed and post hooks see it open, which
    // SequencesCallPreHookThenPostHookWithTheSetOpen checks.
    states.push_back(std::string(isOpen() ? "open" : "closed"));
    // A prefix match: failIn "doPostOpen" matches "doPostOpen s 0  ". An empty failIn returns
    // before any throw.
    if (call.compare(0, failIn.size(), failIn) != 0 || failIn.empty()) return;
    if (failure == Failure::Utl) throw UtlExcept("hook failed", "RecordingSet::hook", __LINE__, __FILE__);
    if (failure == Failure::Other) throw std::runtime_error("not a UtlExcept");
  }
};

// A created set "s" (class "c", subclass "d") with attribute V holding 1 to 10
// and the key K holding 101 to 110.
void fill(RecordingSet& set) {
  // The key K starts without values; doPostCreate adds it as an attribute and the second put fills
  // it.
  set.create(hLCString("s"), hLCString("c"), hLCString("d"), keysOf({{"K", {}}}), nullptr);
  set.put(ints("V", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  set.put(ints("K", {101, 102, 103, 104, 105, 106, 107, 108, 109, 110}));
  // Clears only calls, so each test's log starts with its own hooks. states and valueCalls still
  // hold entries from create.
  set.calls.clear();
}

class CapiAttributeSetTest : public QuietTest {};

// --- checks ----------------------------------------------------------------------

TEST_F(CapiAttributeSetTest, ClosedSetRefusesEveryOperationThatNeedsItOpen) {
  // A set that was never opened must refuse every call listed here, each one with its own origin
  // prefix. Some origins differ from the method name, such as "getAttributeList()" for all three
  // overloads.
  RecordingSet set;
  Attribute v("V", "", hINT32, 1, 0.0, 0.0);
  Attribute g("G", "", hINT32, 1, 0.0, 0.0);
  std::list<Attribute> list;
  KeyList keys;
  std::vector<unsigned int> sizes;
  struct Case {
    char const* origin;
    std::function<void()> call;
  };
  std::vector<Case> const cases = {
      {"CapiAttributeSet::getNInstances", [&] { set.getNInstances(); }},
      {"CapiAttributeSet::getClass", [&] { set.getClass(); }},
      {"CapiAttributeSet::getSubClass", [&] { set.getSubClass(); }},
      {"CapiAttributeSet::getName", [&] { set.getName(); }},
      {"CapiAttributeSet::getVersion", [&] { set.getVersion(); }},
      {"CapiAttributeSet::getKeyList", [&] { set.getKeyList(); }},
      {"CapiAttributeSet::getKeyList", [&] { set.getKeyList(keys); }},
      {"CapiAttributeSet::getNAttributes", [&] { set.getNAttributes(); }},
      {"CapiAttributeSet::getAttributeList()", [&] { set.getAttributeList(); }},
      {"CapiAttributeSet::getAttributeList()", [&] { set.getAttributeList(list); }},
      {"CapiAttributeSet::getAttributeList()",
       [&] { set.getAttributeList(hUCString("X"), AttributeMatch::EXACT_CLASS); }},
      {"CapiAttributeSet::hasAttribute", [&] { set.hasAttribute(hUCString("V")); }},
      {"CapiAttributeSet::getAttribute", [&] { set.getAttribute(hUCString("V")); }},
      {"CapiAttributeSet::setAttributeClass", [&] { set.setAttributeClass(hUCString("V"), hUCString("X")); }},
      {"CapiAttributeSet::isWriteable", [&] { set.isWriteable(); }},
      {"CapiAttributeSet::addInstances", [&] { set.addInstances(1); }},
      {"CapiAttributeSet::addAttribute", [&] { set.addAttribute(v); }},
      {"CapiAttributeSet::getUnique", [&] { set.getUnique(v, hUtlSort::SortOrder::NONE); }},
      {"CapiAttributeSet::getGroupsAndSizes()", [&] { set.getGroupsAndSizes(v, sizes, hUtlSort::SortOrder::NONE); }},
      {"CapiAttributeSet::read(range)", [&] { set.read(v, 1, 1); }},
      {"CapiAttributeSet::read(byList)", [&] { set.read(v, std::vector<unsigned int>{1}); }},
      {"CapiAttributeSet::read(byGroups)", [&] { set.read(v, g, 1, 1); }},
      {"CapiAttributeSet::read(byKeys)", [&] { set.read(v, keys); }},
      {"CapiAttributeSet::write(range)", [&] { set.write(v, 1, 1); }},
      {"CapiAttributeSet::write(list)", [&] { set.write(v, std::vector<unsigned int>{1}); }},
      {"CapiAttributeSet::write(byGroups)", [&] { set.write(v, g, 1, 1); }},
      {"CapiAttributeSet::write(byKeys)", [&] { set.write(v, keys); }},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(failure(c.call), std::string(c.origin) + ": AttributeSet is not open.");
  }
  // An empty log shows every refusal happened before any hook.
  EXPECT_TRUE(set.calls.empty());
  EXPECT_FALSE(set.isOpen());
  EXPECT_TRUE(set.getProject().isEmpty());
}

// Reopening with open gives a read-only set. Every changing call is refused with the set's name in
// the message, yet setAttributeClass still reaches its hook.
TEST_F(CapiAttributeSetTest, ReadOnlySetRefusesChangesButSetsAttributeClasses) {
  RecordingSet set;
  fill(set);
  set.close();
  // Version 0 and a blank class and subclass are accepted by open.
  set.open(hLCString("s"), 0, hLCString(), hLCString(), nullptr);
  // Drops the close and open hooks so the check below sees only what the cases caused.
  set.calls.clear();
  Attribute& v = ints("V", {1});
  Attribute k("K", "", hINT32, 1, 0.0, 0.0);
  KeyList const& keys = keysOf({{"K", {101}}});
  struct Case {
    char const* origin;
    std::function<void()> call;
  };
  std::vector<Case> const cases = {
      {"CapiAttributeSet::addInstances", [&] { set.addInstances(1); }},
      {"CapiAttributeSet::addAttribute", [&] { set.addAttribute(Attribute("NEW", "", hINT32, 1, 0.0, 0.0)); }},
      {"CapiAttributeSet::write(range)", [&] { set.write(v, 1, 1); }},
      {"CapiAttributeSet::write(list)", [&] { set.write(v, std::vector<unsigned int>{1}); }},
      {"CapiAttributeSet::write(byGroups)", [&] { set.write(v, k, 1, 1); }},
      {"CapiAttributeSet::write(byKeys)", [&] { set.write(v, keys); }},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(failure(c.call), std::string(c.origin) + ": AttributeSet 's' is not open for modification.");
  }
  EXPECT_TRUE(set.calls.empty());
  EXPECT_FALSE(set.isWriteable());
  set.setAttributeClass(hUCString("V"), hUCString("SEISMIC"));
  EXPECT_EQ(set.calls, std::vector<std::string>{"doSetAttributeClass V SEISMIC"});
}

// On a read-only set the first failing check of each write names the fault.
TEST_F(CapiAttributeSetTest, WriteChecksRunInTheirOrder) {
  RecordingSet set;
  fill(set);
  set.close();
  set.open(hLCString("s"), 0, hLCString(), hLCString(), nullptr);
  Attribute& missing = ints("MISSING", {1});
  Attribute& two = ints("V", {1, 2});
  struct Case {
    std::function<void()> call;
    char const* expected;
  };
  // For range writes, the first/last check fires before modifiability, so first 0 is reported even
  // on a read-only set. For list writes, modifiability fires before the bound, so instance 99 is
  // never reported.
  std::vector<Case> const cases = {
      // range: attribute, then first and last, then modifiable, then count
      {[&] { set.write(missing, 0, 1); },
       "CapiAttributeSet::write(range): Attribute MISSING is not in the AttributeSet s."},
      {[&] { set.write(two, 0, 1); }, "CapiAttributeSet::myCheckFirstLast(): first instance must be >0, yours was 0"},
      {[&] { set.write(two, 1, 1); }, "CapiAttributeSet::write(range): AttributeSet 's' is not open for modification."},
      // list: attribute, then modifiable, then count, then bound
      {[&] { set.write(missing, std::vector<unsigned int>{99}); },
       "CapiAttributeSet::write(list): Attribute MISSING is not in the AttributeSet s."},
      {[&] { set.write(two, std::vector<unsigned int>{99}); },
       "CapiAttributeSet::write(list): AttributeSet 's' is not open for modification."},
      // groups: values, then groups, then modifiable, then the same object
      {[&] { set.write(two, missing, 1, 1); },
       "CapiAttributeSet::write(byGroups): Attribute MISSING is not in the AttributeSet s."},
      {[&] { set.write(two, two, 1, 1); },
       "CapiAttributeSet::write(byGroups): AttributeSet 's' is not open for modification."},
      // keys: attribute, then modifiable, then the key list
      {[&] { set.write(two, keysOf({})); },
       "CapiAttributeSet::write(byKeys): AttributeSet 's' is not open for modification."},
      // addAttribute: modifiable before the name
      {[&] { set.addAttribute(two); },
       "CapiAttributeSet::addAttribute: AttributeSet 's' is not open for modification."},
  };
  for (Case const& c : cases) EXPECT_EQ(failure(c.call), c.expected);
  // No case got as far as a value hook.
  EXPECT_TRUE(set.valueCalls.empty());
}

// The existence check names both the attribute and the set. addAttribute refuses a name the set
// already has. None of these refusals reaches a hook, while adding the new W reaches
// doAddAttribute once and is then found by hasAttribute.
TEST_F(CapiAttributeSetTest, AttributeChecksNameTheAttributeAndTheSet) {
  RecordingSet set;
  fill(set);
  Attribute missing("MISSING", "", hINT32, 1, 0.0, 0.0);
  EXPECT_EQ(failure([&] { set.getAttribute(hUCString("MISSING")); }),
            "CapiAttributeSet::getAttribute: Attribute MISSING is not in the AttributeSet s.");
  EXPECT_EQ(failure([&] { set.read(missing, 1, 2); }),
            "CapiAttributeSet::read(range): Attribute MISSING is not in the AttributeSet s.");
  EXPECT_EQ(failure([&] { set.addAttribute(ints("V", {})); }),
            "CapiAttributeSet::addAttribute: The AttributeSet s already has an Attribute called V.");
  EXPECT_TRUE(set.calls.empty());
  set.addAttribute(Attribute("W", "", hFLOAT32, 1, 0.0, 0.0));
  EXPECT_EQ(set.calls, std::vector<std::string>{"doAddAttribute W"});
  EXPECT_TRUE(set.hasAttribute(hUCString("W")));
}

// --- create, open, update, close --------------------------------------------------------

TEST_F(CapiAttributeSetTest, NameAndClassChecksComeInTheirOrder) {
  // Checks blank names (including a name of one space), then a subclass without a class, then, for
  // create only, a blank class and a blank subclass. open with both blank succeeds.
  struct Case {
    char const* name;
    char const* className;
    char const* subClass;
    bool create;
    char const* expected;
  };
  std::vector<Case> const cases = {
      {"", "c", "d", true, "CapiAttributeSet::create(): A blank AttributeSet name is not allowed."},
      {" ", "c", "d", false, "CapiAttributeSet::open: A blank AttributeSet name is not allowed."},
      {"s", "", "d", true,
       "CapiAttributeSet::create(): For AttributeSet 's': A subClass of 'd' cannot be specified without also giving a "
       "class."},
      {"s", "", "d", false,
       "CapiAttributeSet::open: For AttributeSet 's': A subClass of 'd' cannot be specified without also giving a "
       "class."},
      {"s", "", "", true, "CapiAttributeSet::create(): When creating AttributeSet 's', the class cannot be blank."},
      {"s", "c", "", true, "CapiAttributeSet::create(): When creating AttributeSet 's', the subclass cannot be blank."},
      {"s", "", "", false, "<nothing raised>"},
  };
  for (Case const& c : cases) {
    RecordingSet set;
    std::string got = failure([&] {
      if (c.create)
        set.create(hLCString(c.name), hLCString(c.className), hLCString(c.subClass), KeyList(), nullptr);
      else
        set.open(hLCString(c.name), 0, hLCString(c.className), hLCString(c.subClass), nullptr);
    });
    EXPECT_EQ(got, c.expected) << c.name << "/" << c.className << "/" << c.subClass;
    // The set ends up open exactly when nothing was raised.
    EXPECT_EQ(set.isOpen(), std::string(c.expected) == "<nothing raised>");
  }
}

// open, update and create all share one refusal from myCheckNameAndClass. It names the current
// name 's', not the requested 't', and leaves the set open and writeable.
TEST_F(CapiAttributeSetTest, OpeningAnOpenSetIsRefused) {
  RecordingSet set;
  fill(set);
  std::string const expected = "CapiAttributeSet::myCheckNameAndClass(): AttributeSet is already open as 's'.";
  EXPECT_EQ(failure([&] { set.open(hLCString("t"), 0, hLCString(), hLCString(), nullptr); }), expected);
  EXPECT_EQ(failure([&] { set.update(hLCString("t"), 0, hLCString(), hLCString(), nullptr); }), expected);
  EXPECT_EQ(failure([&] { set.create(hLCString("t"), hLCString("c"), hLCString("d"), KeyList(), nullptr); }), expected);
  EXPECT_TRUE(set.calls.empty());
  EXPECT_TRUE(set.isWriteable());
}

// The hooks receive lower-case names ("S", "C", "D" reach them as "s c d"). A full store name
// reaches them as its store name and version, such as abc and 3. open leaves the set read-only,
// while update and create leave it writeable.
TEST_F(CapiAttributeSetTest, SequencesCallPreHookThenPostHookWithTheSetOpen) {
  // Full store names check their store names against the release's rule.
  TestDirectory dir;
  useTestRelease(dir, "missing.ini");
  dir.write("rel/SystemFiles/SystemPropertyTable2.txt", "");
  RecordingSet set;
  // The expected states below show each pre hook running closed and each post hook and doClose
  // running open.
  set.create(hLCString("S"), hLCString("C"), hLCString("D"), KeyList(), nullptr);
  EXPECT_TRUE(set.isOpen());
  EXPECT_TRUE(set.isWriteable());
  set.close();
  EXPECT_FALSE(set.isOpen());
  set.open(FullStoreName(hString("unittest:::proj:abc.3")), hLCString("C"), hLCString("D"), nullptr);
  EXPECT_FALSE(set.isWriteable());
  set.close();
  set.update(FullStoreName(hString("proj:xyz.2")), hLCString(), hLCString(), nullptr);
  EXPECT_TRUE(set.isWriteable());
  set.close();
  set.create(FullStoreName(hString("proj:new.5")), hLCString("C"), hLCString("D"), KeyList(), nullptr);
  std::vector<std::string> const expected = {
      "doPreCreate s c d", "doPostCreate s c d", "doClose", "doPreOpen abc 3 c d", "doPostOpen abc 3 c d", "doClose",
      "doPreUpdate xyz 2", "doPostUpdate xyz 2", "doClose", "doPreCreate new c d", "doPostCreate new c d"};
  EXPECT_EQ(set.calls, expected);
  std::vector<std::string> const states = {"closed", "open", "open", "closed", "open", "open",
                                           "closed", "open", "open", "closed", "open"};
  EXPECT_EQ(set.states, states);
}

// Both kinds of exception from a pre hook leave open unchanged, the set stays closed, and the post
// hook never runs.
TEST_F(CapiAttributeSetTest, FailingPreHookLeavesTheSetClosedAndPassesTheExceptionOn) {
  for (RecordingSet::Failure f : {RecordingSet::Failure::Utl, RecordingSet::Failure::Other}) {
    RecordingSet set;
    set.failIn = "doPreOpen";
    set.failure = f;
    bool utl = false, other = false;
    try {
      set.open(hLCString("s"), 1, hLCString(), hLCString(), nullptr);
    } catch (UtlExcept const& e) {
      utl = testText(e.getReason()) == "hook failed";
    } catch (std::runtime_error const&) {
      other = true;
    }
    EXPECT_EQ(utl, f == RecordingSet::Failure::Utl);
    EXPECT_EQ(other, f == RecordingSet::Failure::Other);
    EXPECT_FALSE(set.isOpen());
    // The two trailing spaces come from the blank class and subclass.
    EXPECT_EQ(set.calls, std::vector<std::string>{"doPreOpen s 1  "});
  }
}

// A failing post hook runs with the set already open, yet afterwards the set is closed. A
// UtlExcept passes on as it is, and any other exception becomes an "Unknown exception" error that
// names the set and the operation.
TEST_F(CapiAttributeSetTest, FailingPostHookLeavesTheSetClosed) {
  struct Case {
    char const* hook;
    RecordingSet::Failure failure;
    std::function<void(RecordingSet&)> call;
    char const* expected;
  };
  auto create = [](RecordingSet& s) { s.create(hLCString("s"), hLCString("c"), hLCString("d"), KeyList(), nullptr); };
  auto open = [](RecordingSet& s) { s.open(hLCString("s"), 0, hLCString(), hLCString(), nullptr); };
  auto update = [](RecordingSet& s) { s.update(hLCString("s"), 0, hLCString(), hLCString(), nullptr); };
  std::vector<Case> const cases = {
      {"doPostCreate", RecordingSet::Failure::Utl, create, "RecordingSet::hook: hook failed"},
      {"doPostOpen", RecordingSet::Failure::Utl, open, "RecordingSet::hook: hook failed"},
      {"doPostUpdate", RecordingSet::Failure::Utl, update, "RecordingSet::hook: hook failed"},
      {"doPostCreate", RecordingSet::Failure::Other, create,
       "CapiAttributeSet::create(): Unknown exception thrown during creation of AttributeSet 's'."},
      {"doPostOpen", RecordingSet::Failure::Other, open,
       "CapiAttributeSet::open: Unknown exception thrown during open of AttributeSet 's'."},
      {"doPostUpdate", RecordingSet::Failure::Other, update,
       "CapiAttributeSet::update: Unknown exception thrown during update of AttributeSet 's'."},
  };
  for (Case const& c : cases) {
    RecordingSet set;
    set.failIn = c.hook;
    set.failure = c.failure;
    EXPECT_EQ(failure([&] { c.call(set); }), c.expected);
    EXPECT_FALSE(set.isOpen()) << c.hook;
    // ASSERT rather than EXPECT, because states[1] below must exist.
    ASSERT_EQ(set.calls.size(), 2u);
    EXPECT_EQ(set.states[1], "open");
    // Closed again, the set opens normally once the hook works.
    set.failIn.clear();
    // Opening again succeeds, so the failure left nothing behind that would block a later open.
    open(set);
    EXPECT_TRUE(set.isOpen());
  }
}

// Closing a set that is not open reports an error through Message instead of throwing: the error
// count rises by one and the text is printed. doClose is still called. The name "s%d" appears
// literally in the printed text.
TEST_F(CapiAttributeSetTest, ClosingAClosedSetReportsAnErrorAndStillCallsTheHook) {
  MessageHandling printing(MessageHandling::optionPrint | MessageHandling::optionException, nullptr);
  RecordingSet set;
  set.name = hLCString("s%d");
  int errors = Message::getNErrors();
  testing::internal::CaptureStderr();
  set.close();
  std::string printed = capturedStderr();
  EXPECT_EQ(Message::getNErrors(), errors + 1);
  EXPECT_NE(printed.find("CapiAttributeSet::close:AttributeSet s%d is not open"), std::string::npos) << printed;
  EXPECT_EQ(set.calls, std::vector<std::string>{"doClose"});
  EXPECT_FALSE(set.isOpen());
}

// Whichever exception doClose throws, the set ends closed. As with the post hooks, only a
// non-UtlExcept is rewrapped with the set's name.
TEST_F(CapiAttributeSetTest, FailingCloseHookLeavesTheSetClosed) {
  for (RecordingSet::Failure f : {RecordingSet::Failure::Utl, RecordingSet::Failure::Other}) {
    RecordingSet set;
    fill(set);
    set.failIn = "doClose";
    set.failure = f;
    EXPECT_EQ(failure([&] { set.close(); }), f == RecordingSet::Failure::Utl
                                                 ? "RecordingSet::hook: hook failed"
                                                 : "CapiAttributeSet::close: Unknown exception thrown during close "
                                                   "of AttributeSet 's'.");
    EXPECT_FALSE(set.isOpen());
  }
}

// Attributes pushed straight into the list bypass addAttribute but are still counted, which makes
// five with K and V.
TEST_F(CapiAttributeSetTest, DescriptionComesFromTheHooks) {
  RecordingSet set;
  fill(set);
  set.attributes.push_back(Attribute("A", "SEISMIC", hFLOAT32, 1, 0.0, 0.0));
  set.attributes.push_back(Attribute("B", "OTHER", hFLOAT32, 1, 0.0, 0.0));
  set.attributes.push_back(Attribute("C", "SEISMIC", hFLOAT32, 1, 0.0, 0.0));
  EXPECT_EQ(text(set.getName()), "s");
  EXPECT_EQ(text(set.getClass()), "c");
  EXPECT_EQ(text(set.getSubClass()), "d");
  EXPECT_EQ(set.getVersion(), 7);
  EXPECT_EQ(set.getNInstances(), 10u);
  EXPECT_EQ(set.getNAttributes(), 5u);
  EXPECT_EQ(set.getKeyList().getNKeys(), 1u);
  auto names = [](std::list<Attribute> const& list) {
    std::string s;
    for (Attribute const& a : list) s += text(a.getName()) + " ";
    return s;
  };
  std::list<Attribute> all;
  set.getAttributeList(all);
  EXPECT_EQ(names(all), "K V A B C ");
  // EXACT_CLASS keeps only class SEISMIC. CLASS_OR_BLANK also keeps the blank-class K and V. The
  // out-of-range match value 5 gives the same result as EXACT_CLASS here.
  EXPECT_EQ(names(set.getAttributeList(hUCString("SEISMIC"), AttributeMatch::EXACT_CLASS)), "A C ");
  EXPECT_EQ(names(set.getAttributeList(hUCString("SEISMIC"), AttributeMatch::CLASS_OR_BLANK)), "K V A C ");
  EXPECT_EQ(names(set.getAttributeList(hUCString("SEISMIC"), static_cast<AttributeMatch::AttributeMatchType>(5))),
            "A C ");
  // Listed attributes are descriptions only and carry no instances.
  for (Attribute const& a : set.getAttributeList(hUCString("SEISMIC"), AttributeMatch::CLASS_OR_BLANK))
    EXPECT_EQ(a.getNInstances(), 0u);
}

// The copy starts open and writeable, shares no properties with the original, and looks keys up in
// its own data.
TEST_F(CapiAttributeSetTest, CopyOfAnOpenSetHasItsOwnPropertiesAndIndexingTable) {
  RecordingSet set;
  fill(set);
  set.addProperty(Property("P", 1));
  RecordingSet copy(set);
  EXPECT_TRUE(copy.isOpen());
  EXPECT_TRUE(copy.isWriteable());
  EXPECT_TRUE(copy.hasProperty(hUCString("P")));
  copy.addProperty(Property("Q", 2));
  EXPECT_FALSE(set.hasProperty(hUCString("Q")));
  // The copy's table reads the copy: change a value there only.
  copy.write(ints("K", {999}), 3, 3);
  Attribute v("V", "", hINT32, 1, 0.0, 0.0);
  copy.read(v, keysOf({{"K", {999}}}));
  EXPECT_EQ(valuesOf(v), std::vector<int>{3});
  EXPECT_EQ(failure([&] {
              set.read(v, keysOf({{"K", {999}}}));
            }),
            "CapiAttributeSet::read(byKeys): Key list has duplicate or missing values in AttributeSet s. Wanted 1 "
            "value(s) but found 0.");
}

// setIsOpen and setIsWriteable mark the set open without create or open, yet group reads still
// work. G value 5 sits at instances 1 and 3, which are not contiguous, so V is read as the list
// 1,3.
TEST_F(CapiAttributeSetTest, SetMarkedOpenByADescendantGetsAnIndexingTable) {
  RecordingSet set;
  set.name = hLCString("restored");
  set.put(ints("V", {1, 2, 1}));
  set.put(ints("G", {5, 6, 5}));
  set.setIsOpen();
  set.setIsWriteable();
  Attribute v("V", "", hINT32, 1, 0.0, 0.0);
  set.read(v, ints("G", {5}), 1, 1);
  EXPECT_EQ(valuesOf(v), (std::vector<int>{1, 1}));
  EXPECT_EQ(set.calls.back(), "doReadList V 1,3");
}

// --- reads -----------------------------------------------------------------------

TEST_F(CapiAttributeSetTest, RangeReadChecksAndLastZeroReadsToTheEnd) {
  // A last of 0 means up to the row count: 3,0 becomes 3 to 10. With 11,0, last resolves to 10 and
  // the check then fails on first 11 being greater than last 10.
  struct Case {
    unsigned int first, last;
    char const* expected;  // the hook call or the failure
  };
  std::vector<Case> const cases = {
      {3, 0, "doReadRange V 3 10"},
      {1, 10, "doReadRange V 1 10"},
      {10, 10, "doReadRange V 10 10"},
      {0, 5, "CapiAttributeSet::myCheckFirstLast(): first instance must be >0, yours was 0"},
      {0, 0, "CapiAttributeSet::myCheckFirstLast(): first instance must be >0, yours was 0"},
      {6, 5, "CapiAttributeSet::myCheckFirstLast(): first instance 6 must be <= last instance 5."},
      {11, 0, "CapiAttributeSet::myCheckFirstLast(): first instance 11 must be <= last instance 10."},
      {1, 11, "CapiAttributeSet::myCheckFirstLast(): last instance 11 must be <= number of instances 10."},
  };
  for (Case const& c : cases) {
    RecordingSet set;
    fill(set);
    Attribute v("V", "", hINT32, 1, 0.0, 0.0);
    std::string got = failure([&] { set.read(v, c.first, c.last); });
    if (got == "<nothing raised>") got = set.calls.at(0);
    EXPECT_EQ(got, c.expected);
  }
  RecordingSet set;
  fill(set);
  Attribute v("V", "", hINT32, 1, 0.0, 0.0);
  // From 8 to the end of 10 rows gives three values.
  set.read(v, 8, 0);
  EXPECT_EQ(valuesOf(v), (std::vector<int>{8, 9, 10}));
}

// With zero rows, last 0 resolves to 0, so first 1 is already past it.
TEST_F(CapiAttributeSetTest, RangeReadOfAnEmptySetToTheEndIsRefused) {
  RecordingSet set;
  set.create(hLCString("s"), hLCString("c"), hLCString("d"), keysOf({{"K", {}}}), nullptr);
  Attribute k("K", "", hINT32, 1, 0.0, 0.0);
  EXPECT_EQ(failure([&] { set.read(k, 1, 0); }),
            "CapiAttributeSet::myCheckFirstLast(): first instance 1 must be <= last instance 0.");
}

// Only a strictly ascending run with no gaps becomes a range. Descending lists, repeats and gaps
// stay lists. Instance 10 is accepted and 11 refused. A zero is refused with its own message.
TEST_F(CapiAttributeSetTest, ListReadTurnsAContiguousListIntoARange) {
  struct Case {
    std::vector<unsigned int> list;
    char const* expected;
  };
  std::vector<Case> const cases = {
      {{4, 5, 6}, "doReadRange V 4 6"},
      {{7}, "doReadRange V 7 7"},
      {{6, 5, 4}, "doReadList V 6,5,4"},
      {{4, 4, 5}, "doReadList V 4,4,5"},
      {{4, 6, 6}, "doReadList V 4,6,6"},
      {{2, 10}, "doReadList V 2,10"},
      {{9, 10, 11}, "CapiAttributeSet::read(byList): Instance numbers must be <10, list for 'V' contained 11."},
      {{2, 11}, "CapiAttributeSet::read(byList): Instance numbers must be <10, list for 'V' contained 11."},
      {{3, 0},
       "CapiAttributeSet::read(byList): Attribute 'V': the hInstanceList has a zero in it, coont read from instance "
       "0."},
  };
  for (Case const& c : cases) {
    RecordingSet set;
    fill(set);
    Attribute v("V", "", hINT32, 1, 0.0, 0.0);
    std::string got = failure([&] { set.read(v, c.list); });
    if (got == "<nothing raised>") {
      got = set.calls.at(0);
      std::vector<int> expected;
      // fill stores V at instance i as i, so the values read must equal the list itself.
      for (unsigned int i : c.list) expected.push_back(static_cast<int>(i));
      EXPECT_EQ(valuesOf(v), expected);
    }
    EXPECT_EQ(got, c.expected);
  }
}

// An empty list empties the target attribute (it had 2 instances) and reaches no hook.
TEST_F(CapiAttributeSetTest, EmptyListReadEmptiesTheValuesWithoutAHook) {
  RecordingSet set;
  fill(set);
  Attribute& v = ints("V", {5, 6});
  set.read(v, std::vector<unsigned int>());
  EXPECT_EQ(v.getNInstances(), 0u);
  EXPECT_TRUE(set.calls.empty());
}

// With groups {3, 1} and last 0, every listed group is read in the order listed. Group 3 has
// instances 5,6,9,10 and group 1 has instances 1,3,7, giving one list read. Reading group index 2
// to 2 picks only group 1.
TEST_F(CapiAttributeSetTest, GroupReadGoesThroughTheIndexingTable) {
  RecordingSet set;
  fill(set);
  set.put(ints("G", {1, 2, 1, 2, 3, 3, 1, 2, 3, 3}));
  Attribute& groups = ints("G", {3, 1});
  Attribute v("V", "", hINT32, 1, 0.0, 0.0);
  set.read(v, groups, 1, 0);
  EXPECT_EQ(valuesOf(v), (std::vector<int>{5, 6, 9, 10, 1, 3, 7}));
  EXPECT_EQ(set.calls.back(), "doReadList V 5,6,9,10,1,3,7");
  set.read(v, groups, 2, 2);
  EXPECT_EQ(valuesOf(v), (std::vector<int>{1, 3, 7}));

  // A group whose instances are contiguous is read as a range.
  set.put(ints("H", {1, 1, 1, 2, 2, 2, 2, 2, 2, 2}));
  // H value 2 covers instances 4 to 10 without a gap, so the read becomes a range.
  set.read(v, ints("H", {2}), 1, 1);
  EXPECT_EQ(set.calls.back(), "doReadRange V 4 10");

  Attribute& g = ints("G", {1});
  // Passing one object as both the target and the groups is refused, as is a groups attribute the
  // set lacks.
  EXPECT_EQ(failure([&] { set.read(g, g, 1, 1); }),
            "CapiAttributeSet::read(byGroups): The address of the Attrbiute 'G' being read, cannot be the same as the "
            "groups Attribute.");
  EXPECT_EQ(failure([&] { set.read(v, ints("NOGROUPS", {1}), 1, 1); }),
            "CapiAttributeSet::read(byGroups): Attribute NOGROUPS is not in the AttributeSet s.");
}

TEST_F(CapiAttributeSetTest, KeyReadChecksTheKeyList) {
  RecordingSet set;
  fill(set);
  set.put(ints("L", {1, 1, 1, 1, 1, 2, 2, 2, 2, 2}));
  Attribute v("V", "", hINT32, 1, 0.0, 0.0);
  // Keys 105,102,103 match rows 5,2,3 in key order, which is not contiguous, so they go as a list.
  // Keys 103,104 match rows 3 and 4 and go as a range.
  set.read(v, keysOf({{"K", {105, 102, 103}}}));
  EXPECT_EQ(valuesOf(v), (std::vector<int>{5, 2, 3}));
  EXPECT_EQ(set.calls.back(), "doReadList V 5,2,3");
  set.read(v, keysOf({{"K", {103, 104}}}));
  EXPECT_EQ(set.calls.back(), "doReadRange V 3 4");

  struct Case {
    KeyList const& keys;
    char const* expected;
  };
  // Covers an empty key list, a key the set lacks, a key with no values, a second key whose value
  // count differs from the first (L has 1, K has 2), and a value (555) that matches no row.
  std::vector<Case> const cases = {
      {keysOf({}), "CapiAttributeSet::myKeysCheck(): KeyList must have at lease one key Attribute."},
      {keysOf({{"NOKEY", {1}}}),
       "CapiAttributeSet::myKeysCheck(): Attribute NOKEY of the KeyList is not a memeber of the AttributeSet s."},
      {keysOf({{"K", {}}}),
       "CapiAttributeSet::myKeysCheck(): Attribute K of the KeyList does not have any values with it."},
      {keysOf({{"K", {101, 102}}, {"L", {1}}}),
       "CapiAttributeSet::myKeysCheck(): Attribute L of the KeyList does not have 2 values."},
      {keysOf({{"K", {101, 555}}}),
       "CapiAttributeSet::read(byKeys): Key list has duplicate or missing values in AttributeSet s. Wanted 2 "
       "value(s) but found 1."},
  };
  for (Case const& c : cases) {
    set.valueCalls.clear();
    EXPECT_EQ(failure([&] { set.read(v, c.keys); }), c.expected);
    // Each refusal comes before any read of V; the key lookup's own reads of K are not value
    // calls.
    EXPECT_TRUE(set.valueCalls.empty());
  }
}

// --- writes ------------------------------------------------------------------------

TEST_F(CapiAttributeSetTest, RangeWriteChecksTheCountAgainstTheRange) {
  // The number of values must equal last - first + 1, computed from the raw last, so a last of 0
  // is only resolved for the range check.
  struct Case {
    unsigned int first, last, n;
    char const* expected;
  };
  std::vector<Case> const cases = {
      {2, 4, 3, "doWriteRange V 2 4"},
      {1, 10, 9,
       "CapiAttributeSet::write(range): The Attribute 'V' to be written has 9 instances, but last-first+1 is 10."},
      // Last 0 passes the range check but is no count: the write is refused.
      {1, 0, 10,
       "CapiAttributeSet::write(range): The Attribute 'V' to be written has 10 instances, but last-first+1 is 0."},
      {3, 0, 8,
       "CapiAttributeSet::write(range): The Attribute 'V' to be written has 8 instances, but last-first+1 is -2."},
      {0, 1, 1, "CapiAttributeSet::myCheckFirstLast(): first instance must be >0, yours was 0"},
      {5, 11, 7, "CapiAttributeSet::myCheckFirstLast(): last instance 11 must be <= number of instances 10."},
  };
  for (Case const& c : cases) {
    RecordingSet set;
    fill(set);
    std::vector<int> values(c.n, -1);
    std::string got = failure([&] { set.write(ints("V", values), c.first, c.last); });
    if (got == "<nothing raised>") got = set.calls.at(0);
    EXPECT_EQ(got, c.expected);
  }
  RecordingSet set;
  fill(set);
  // Writing instances 2 to 4 leaves instances 1 and 5 untouched, as the read of 1 to 5 shows.
  set.write(ints("V", {-2, -3, -4}), 2, 4);
  Attribute v("V", "", hINT32, 1, 0.0, 0.0);
  set.read(v, 1, 5);
  EXPECT_EQ(valuesOf(v), (std::vector<int>{1, -2, -3, -4, 5}));
}

// Writes always go as lists, even for the contiguous 4,5,6. An empty list with no values returns
// without a hook. The list length must equal the number of values, and instance 11 is refused.
TEST_F(CapiAttributeSetTest, ListWriteKeepsTheListAsItIs) {
  struct Case {
    std::vector<unsigned int> list;
    unsigned int n;
    char const* expected;
  };
  std::vector<Case> const cases = {
      {{4, 5, 6}, 3, "doWriteList V 4,5,6"},
      {{6, 2}, 2, "doWriteList V 6,2"},
      {{}, 0, "<no hook>"},
      {{}, 2, "CapiAttributeSet::write(list): The Attribute 'V' to be written has 2 instances, but ilist.size() is 0."},
      {{1, 2},
       3,
       "CapiAttributeSet::write(list): The Attribute 'V' to be written has 3 instances, but ilist.size() is 2."},
      {{1, 11}, 2, "CapiAttributeSet::write(list): Instance numbers must be <10, list for 'V' contained 11."},
  };
  for (Case const& c : cases) {
    RecordingSet set;
    fill(set);
    std::vector<int> values(c.n, -1);
    std::string got = failure([&] { set.write(ints("V", values), c.list); });
    if (got == "<nothing raised>") got = set.calls.empty() ? "<no hook>" : set.calls.at(0);
    EXPECT_EQ(got, c.expected);
  }
}

// G value 2 sits at instances 2, 4 and 8, which receive -2, -4 and -8 in that order through one
// list write.
TEST_F(CapiAttributeSetTest, GroupWriteLocatesTheInstancesThroughTheIndexingTable) {
  RecordingSet set;
  fill(set);
  set.put(ints("G", {1, 2, 1, 2, 3, 3, 1, 2, 3, 3}));
  set.write(ints("V", {-2, -4, -8}), ints("G", {2}), 1, 1);
  EXPECT_EQ(set.calls.back(), "doWriteList V 2,4,8");
  Attribute v("V", "", hINT32, 1, 0.0, 0.0);
  set.read(v, 1, 0);
  EXPECT_EQ(valuesOf(v), (std::vector<int>{1, -2, 3, -4, 5, 6, 7, -8, 9, 10}));
  // Group 2 holds three rows, so two values are refused. The same-object check is worded as for a
  // read.
  EXPECT_EQ(failure([&] {
              set.write(ints("V", {1, 2}), ints("G", {2}), 1, 1);
            }),
            "CapiAttributeSet::doWriteGroups: The number of instances (3) with groups G does not match the number of "
            "instances (2) for Attribute V being written.");
  Attribute& g = ints("G", {1});
  EXPECT_EQ(failure([&] { set.write(g, g, 1, 1); }),
            "CapiAttributeSet::write(byGroups): The address of the Attrbiute 'G' being read, cannot be the same as the "
            "groups Attribute.");
}

// Keys 109,101 locate rows 9 and 1 in key order, so -9 goes to row 9 and -1 to row 1. Reading rows
// 1,9 then gives -1, -9.
TEST_F(CapiAttributeSetTest, KeyWriteNeedsEveryRowMatched) {
  RecordingSet set;
  fill(set);
  set.write(ints("V", {-9, -1}), keysOf({{"K", {109, 101}}}));
  EXPECT_EQ(set.calls.back(), "doWriteList V 9,1");
  Attribute v("V", "", hINT32, 1, 0.0, 0.0);
  set.read(v, std::vector<unsigned int>{1, 9});
  EXPECT_EQ(valuesOf(v), (std::vector<int>{-1, -9}));
  set.valueCalls.clear();
  // A count mismatch, an unmatched key (555) and an empty key list are all refused before any
  // value hook.
  EXPECT_EQ(failure([&] {
              set.write(ints("V", {1, 2, 3}), keysOf({{"K", {101, 102}}}));
            }),
            "CapiAttributeSet::doWriteKeys: The number of instances (2) with keys does not match the number of "
            "instances (3) for Attribute V being written.");
  EXPECT_EQ(failure([&] {
              set.write(ints("V", {1}), keysOf({{"K", {101, 555}}}));
            }),
            "CapiAttributeSet::doWriteKeys: Key list has duplicate or missing values in AttributeSet s. Wanted 2 "
            "value(s) but found 1.");
  EXPECT_EQ(failure([&] { set.write(ints("V", {1}), KeyList()); }),
            "CapiAttributeSet::myKeysCheck(): KeyList must have at lease one key Attribute.");
  EXPECT_TRUE(set.valueCalls.empty());
}

TEST_F(CapiAttributeSetTest, AddInstancesAndDistinctValues) {
  RecordingSet set;
  fill(set);
  // One hook call grows the set from 10 to 14 rows.
  set.addInstances(4);
  EXPECT_EQ(set.calls, std::vector<std::string>{"doAddInstances 4"});
  EXPECT_EQ(set.getNInstances(), 14u);

  RecordingSet other;
  fill(other);
  other.put(ints("G", {3, 2, 3, 2, 1, 1, 1, 2, 3, 3}));
  Attribute& unique = ints("G", {});
  // getUnique returns each distinct G value once, here sorted ascending.
  other.getUnique(unique, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(valuesOf(unique), (std::vector<int>{1, 2, 3}));
  Attribute& groups = ints("G", {});
  std::vector<unsigned int> sizes;
  // Sorted descending, group 3 occurs at rows 1,3,9,10 (4 rows), group 2 at rows 2,4,8 (3 rows),
  // and group 1 at rows 5,6,7 (3 rows).
  other.getGroupsAndSizes(groups, sizes, hUtlSort::SortOrder::DESCENDING);
  EXPECT_EQ(valuesOf(groups), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(sizes, (std::vector<unsigned int>{4, 3, 3}));
}

}  // namespace
