// The translating decorator over an in-memory set of a Kelvo-typed unit-test
// project (every call to it recorded), with a translation table that renames
// ILINE to INLINE and OFFS to OFFSET and turns the 64-bit floats of CDP_NO
// into the 32-bit integers of CDP.
#include "naming/TranslatingAttributeSetDecorator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/InMemoryAttributeSet.h"
#include "framework/UTProject.h"
#include "framework/UTProjectCatalog.h"
#include "model/KeyList.h"
#include "model/testing/AttributeTestSupport.h"
#include "model/testing/RecordingAttributeSet.h"
#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "utility/testing/TestSupport.h"

namespace {

// Released definitions of the Hesk-side attributes. ELEV and CROSSLINE have no translation line,
// so the tests expect them listed as KELVO.ELEV and KELVO.CROSSLINE; NOTE is not defined and keeps
// its name.
char const* const definitions =
    "CDP HINT32 1\nOFFSET HFLOAT32 1\nELEV HFLOAT32 1\nINLINE HINT32 1\nCROSSLINE HINT32 1\n";
// Each line pairs a Hesk name and type with a local name and type: CDP changes type as well as
// name, so its writes are converted, while OFFSET and INLINE change name only, so theirs are
// renamed.
char const* const translations =
    "CDP Hesk(int32()) Local(float64()) CDP_NO HFLOAT64 1\n"
    "OFFSET Hesk(float32()) Local(float32()) OFFS HFLOAT32 1\n"
    "INLINE Hesk(int32()) Local(int32()) ILINE HINT32 1\n";

// A recording set that also keeps the address of the values each write got.
class WriteRecorder : public RecordingAttributeSet {
 public:
  // Addresses let a test tell whether the caller's own object or a converted copy reached the set;
  // names show under which name it came.
  mutable std::vector<Attribute const*> written;
  mutable std::vector<std::string> writtenNames;

  void write(Attribute const& values, unsigned int first, unsigned int last) override {
    // The write is noted before it is forwarded, so even a write the recording set refuses leaves
    // its address and name behind.
    note(values);
    RecordingAttributeSet::write(values, first, last);
  }
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override {
    note(values);
    RecordingAttributeSet::write(values, instances);
  }
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override {
    note(values);
    RecordingAttributeSet::write(values, groups, first, last);
  }
  void write(Attribute const& values, KeyList const& keys) override {
    note(values);
    RecordingAttributeSet::write(values, keys);
  }

 private:
  void note(Attribute const& values) const {
    written.push_back(&values);
    writtenNames.push_back(testText(values.getName()));
  }
};

// A project of type KELVO, whose type name selects the Kelvo translation table.
hHandle<Project> kelvoProject() {
  return hHandle<Project>(new UTProject(hHandle<ProjectCatalog>(new UTProjectCatalog("host", ProjectType::KELVO))));
}

// A description with one value per instance and no values; scalars gives attributes that carry
// values.
Attribute described(char const* name, DataType type, char const* className = "") {
  return Attribute(name, className, type, 1, 0.0, 0.0);
}

KeyList keysOf(std::vector<Attribute> const& keys) {
  KeyList list;
  for (Attribute const& key : keys) list.addKey(key);
  return list;
}

// The Hesk-side keys of one instance: INLINE and KELVO.CROSSLINE with a value.
KeyList lineKeys(int inlineValue, int crosslineValue) {
  KeyList keys = keysOf({described("INLINE", hINT32), described("KELVO.CROSSLINE", hINT32)});
  int const values[] = {inlineValue, crosslineValue};
  int const* value = values;
  // The key iterator and the value pointer step together, so INLINE takes the first value and
  // KELVO.CROSSLINE the second.
  for (KeyList::iterator key = keys.beginKey(); key != keys.endKey(); ++key, ++value) {
    key->resize(1, nullptr, nullptr, nullptr);
    key->setValue(1, *value);
  }
  return keys;
}

std::vector<std::string> keyNames(KeyList const& keys) {
  std::vector<std::string> names;
  for (KeyList::const_iterator key = keys.beginKey(); key != keys.endKey(); ++key)
    names.push_back(testText(key->getName()));
  return names;
}

// The recorded calls that begin with prefix.
std::vector<std::string> callsOf(std::vector<std::string> const& calls, std::string const& prefix) {
  std::vector<std::string> found;
  for (std::string const& call : calls)
    if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
  return found;
}

class TranslatingAttributeSetDecoratorTest : public QuietTest {
  // First made and last gone: the naming tables are fresh for the case.
  NamingTablesScope myNamingTables;

 protected:
  // The recorder answers from the in-memory set; the handle recorded holds it, and the raw pointer
  // stays for the tests to inspect.
  TranslatingAttributeSetDecoratorTest() : stored(new InMemoryAttributeSet(kelvoProject())) {
    // The table files are written before any decorator exists, so its first conversion reads them.
    files.releaseDefinitions(definitions);
    files.system("KelvoAttributeTranslations3.txt", translations);
    recorder = new WriteRecorder;
    recorder->answeringSet = stored.get();
    recorded = hHandle<AttributeSet>(recorder);
  }

  // The stored set "lines", keyed by ILINE and CROSSLINE, with 6 instances
  // of CDP_NO, OFFS, ELEV and NOTE (class SEISMIC).
  void fill() {
    InMemoryAttributeSet& set = *stored;
    set.create(hLCString("lines"), hLCString("seismic"), hLCString("3d"),
               keysOf({described("ILINE", hINT32), described("CROSSLINE", hINT32)}), nullptr);
    set.addInstances(6);
    set.addAttribute(described("CDP_NO", hFLOAT64));
    set.addAttribute(described("OFFS", hFLOAT32));
    set.addAttribute(described("ELEV", hFLOAT32));
    set.addAttribute(described("NOTE", hINT32, "SEISMIC"));
    // With ILINE 1,1,1,2,2,2 and CROSSLINE 10,20,30,10,20,30, the instance keyed by ILINE 2 and
    // CROSSLINE 20 is the fifth, whose CDP_NO is 105.
    set.write(scalars("ILINE", "", hINT32, {1, 1, 1, 2, 2, 2}), 1, 6);
    set.write(scalars("CROSSLINE", "", hINT32, {10, 20, 30, 10, 20, 30}), 1, 6);
    set.write(scalars("CDP_NO", "", hFLOAT64, {101, 102, 103, 104, 105, 106}), 1, 6);
    set.write(scalars("OFFS", "", hFLOAT32, {5, 15, 25, 35, 45, 55}), 1, 6);
    set.write(scalars("ELEV", "", hFLOAT32, {-1, -2, -3, -4, -5, -6}), 1, 6);
    set.write(scalars("NOTE", "SEISMIC", hINT32, {7, 7, 8, 8, 9, 9}), 1, 6);
  }

  // A decorator over the recording set.
  hHandle<AttributeSet> decorator() const {
    return hHandle<AttributeSet>(new TranslatingAttributeSetDecorator(recorded));
  }

  // The stored values of a Capi-side attribute.
  std::vector<double> storedValues(char const* name) const {
    // Read straight from the stored set, bypassing the decorator and the recorder; 1 to 0 reads
    // every instance.
    Attribute values = stored->getAttribute(hUCString(name));
    stored->read(values, 1, 0);
    return attributeValues(values);
  }

  TestSystemFiles files;
  hHandle<InMemoryAttributeSet> stored;
  WriteRecorder* recorder;
  hHandle<AttributeSet> recorded;
};

TEST_F(TranslatingAttributeSetDecoratorTest, AttributesAreListedAndFoundUnderTheirHeskNames) {
  fill();
  hHandle<AttributeSet> set = decorator();
  // take empties what the recorder holds, so only the calls this test makes are counted below.
  recorder->take();
  std::list<Attribute> const list = set->getAttributeList();
  // The stored order is kept: the keys ILINE and CROSSLINE, then CDP_NO, OFFS, ELEV and NOTE, each
  // under its Hesk name; CDP's type becomes 32-bit integer.
  EXPECT_EQ(elementNames(list),
            (std::vector<std::string>{"INLINE", "KELVO.CROSSLINE", "CDP", "OFFSET", "KELVO.ELEV", "NOTE"}));
  std::vector<DataType> types;
  for (Attribute const& a : list) types.push_back(a.getDataType());
  EXPECT_EQ(types, (std::vector<DataType>{hINT32, hINT32, hINT32, hFLOAT32, hFLOAT32, hINT32}));

  struct Case {
    char const* name;
    bool listed;
  } const cases[] = {{"INLINE", true},     {"ILINE", false},      {"CDP", true},         {"CDP_NO", false},
                     {"OFFSET", true},     {"OFFS", false},       {"KELVO.ELEV", true},  {"ELEV", false},
                     {"NOTE", true},       {"KELVO.NOTE", false}, {"CROSSLINE", false}, {"KELVO.CROSSLINE", true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(set->hasAttribute(hUCString(c.name)), c.listed);
    // failure gives the raised message, or "<nothing raised>" when the call completes.
    std::string const outcome = failure([&] { EXPECT_EQ(testText(set->getAttribute(hUCString(c.name)).getName()), c.name); });
    EXPECT_EQ(outcome, c.listed ? "<nothing raised>"
                                : "TranslatingAttributeSetDecorator::getAttribute: Attrbute '" + std::string(c.name) +
                                      "' does not exist.");
  }
  EXPECT_EQ(testText(set->getAttribute(hUCString("CDP")).getName()), "CDP");
  EXPECT_EQ(set->getAttribute(hUCString("CDP")).getDataType(), hINT32);

  // Into a caller's list: its contents are replaced.
  std::list<Attribute> into{described("OLD", hINT32)};
  set->getAttributeList(into);
  EXPECT_EQ(elementNames(into), elementNames(list));

  // By class: the equal class, and with CLASS_OR_BLANK those of blank class too.
  EXPECT_EQ(elementNames(set->getAttributeList(hUCString("SEISMIC"), AttributeMatch::EXACT_CLASS)),
            std::vector<std::string>{"NOTE"});
  std::vector<std::string> blankOrSeismic;
  // The expectation is built from the list itself, so it follows list order.
  for (Attribute const& a : list)
    if (a.getClass().isBlank() || a.getClass() == hUCString("SEISMIC")) blankOrSeismic.push_back(testText(a.getName()));
  EXPECT_EQ(elementNames(set->getAttributeList(hUCString("SEISMIC"), AttributeMatch::CLASS_OR_BLANK)), blankOrSeismic);
  EXPECT_EQ(blankOrSeismic.back(), "NOTE");
  EXPECT_TRUE(elementNames(set->getAttributeList(hUCString("NONE"), AttributeMatch::EXACT_CLASS)).empty());

  // One request for the list however often it is asked; the count is the
  // stored set's own.
  EXPECT_EQ(callsOf(recorder->take(), "getAttributeList"), std::vector<std::string>{"getAttributeList()"});
  EXPECT_EQ(set->getNAttributes(), 6u);
}

TEST_F(TranslatingAttributeSetDecoratorTest, TwoAttributesListedUnderOneNameFindTheFirst) {
  stored->create(hLCString("lines"), hLCString("seismic"), hLCString("3d"), KeyList(), nullptr);
  stored->addAttribute(described("ELEV", hFLOAT32));
  stored->addAttribute(described("KELVO.ELEV", hINT32));
  hHandle<AttributeSet> set = decorator();
  // ELEV and KELVO.ELEV both translate to KELVO.ELEV; the index keeps the first, so the 32-bit
  // float is found.
  EXPECT_EQ(elementNames(set->getAttributeList()), (std::vector<std::string>{"KELVO.ELEV", "KELVO.ELEV"}));
  EXPECT_EQ(set->getAttribute(hUCString("KELVO.ELEV")).getDataType(), hFLOAT32);
}

TEST_F(TranslatingAttributeSetDecoratorTest, CloseForgetsTheListButNotTheDescriptionsRead) {
  fill();
  hHandle<AttributeSet> set = decorator();
  Attribute cdp = described("CDP", hINT32);
  // This read caches the wrapped set's description of CDP_NO; the close below does not empty that
  // cache.
  set->read(cdp, 1, 1);
  set->getAttributeList();
  recorder->take();
  set->close();
  set->open(hLCString("lines"), 0, hLCString("seismic"), hLCString("3d"), nullptr);
  EXPECT_TRUE(set->hasAttribute(hUCString("CDP")));
  set->read(cdp, 2, 2);
  // Instance 2 of CDP_NO is 102; the only call starting with getAttribute is the rebuild of the
  // list after the close.
  EXPECT_EQ(attributeValues(cdp), std::vector<double>{102});
  std::vector<std::string> calls = recorder->take();
  EXPECT_EQ(callsOf(calls, "getAttribute"), std::vector<std::string>{"getAttributeList()"});
  EXPECT_EQ(callsOf(calls, "close"), std::vector<std::string>{"close"});
  EXPECT_EQ(callsOf(calls, "open"), std::vector<std::string>{"open(name) lines 0 seismic 3d no-options"});
}

// A close that fails still forgets the list: the set may be closed anyway.
TEST_F(TranslatingAttributeSetDecoratorTest, AFailedCloseForgetsTheListToo) {
  fill();
  hHandle<AttributeSet> set = decorator();
  set->getAttributeList();
  // failOn makes the recorder refuse the named call with "RecordingOps: refused" and the call.
  recorder->failOn = "close";
  EXPECT_EQ(failure([&] { set->close(); }), "RecordingOps: refused close");
  recorder->failOn.clear();
  recorder->take();
  EXPECT_TRUE(set->hasAttribute(hUCString("CDP")));
  // The list was forgotten despite the failed close, so the query rebuilds it once.
  EXPECT_EQ(callsOf(recorder->take(), "getAttributeList"), std::vector<std::string>{"getAttributeList()"});
}

TEST_F(TranslatingAttributeSetDecoratorTest, AnEmptySetIsAskedAgain) {
  stored->create(hLCString("empty"), hLCString("seismic"), hLCString("3d"), KeyList(), nullptr);
  hHandle<AttributeSet> set = decorator();
  recorder->take();
  EXPECT_TRUE(set->getAttributeList().empty());
  EXPECT_FALSE(set->hasAttribute(hUCString("CDP")));
  // An empty list counts as not built, so the two queries made two requests.
  EXPECT_EQ(callsOf(recorder->take(), "getAttributeList").size(), 2u);
}

TEST_F(TranslatingAttributeSetDecoratorTest, KeysAreTranslatedBothWays) {
  fill();
  hHandle<AttributeSet> set = decorator();
  EXPECT_EQ(keyNames(set->getKeyList()), (std::vector<std::string>{"INLINE", "KELVO.CROSSLINE"}));
  // Into a caller's list: appended; a name already there is refused.
  KeyList keys = keysOf({described("FIRST", hINT32)});
  set->getKeyList(keys);
  EXPECT_EQ(keyNames(keys), (std::vector<std::string>{"FIRST", "INLINE", "KELVO.CROSSLINE"}));
  KeyList clash = keysOf({described("INLINE", hINT32)});
  // The clash comes from KeyList::addKey, which refuses a second key of the same name.
  EXPECT_EQ(failure([&] { set->getKeyList(clash); }), "KeyList::addKey(): INLINE already exists in this KeyList.");

  // Creating: the keys go to the stored set under their Capi names and
  // types; an untranslated 16-bit key becomes a 32-bit one.
  InMemoryAttributeSet& other = *stored;
  // The stored set is closed so that the decorator can create a new set, gathers, in it.
  other.close();
  hHandle<AttributeSet> fresh = decorator();
  fresh->create(hLCString("gathers"), hLCString("seismic"), hLCString("3d"),
                keysOf({described("INLINE", hINT32), described("KELVO.CROSSLINE", hINT32), described("SHORTS", hINT16)}),
                nullptr);
  EXPECT_EQ(testText(other.getName()), "gathers");
  KeyList made = other.getKeyList();
  EXPECT_EQ(keyNames(made), (std::vector<std::string>{"ILINE", "CROSSLINE", "SHORTS"}));
  EXPECT_EQ(made.findKey(3, nullptr)->getDataType(), hINT32);
  EXPECT_EQ(keyNames(fresh->getKeyList()), (std::vector<std::string>{"INLINE", "KELVO.CROSSLINE", "SHORTS"}));
}

TEST_F(TranslatingAttributeSetDecoratorTest, ReadsGiveTheHeskNameTypeAndValues) {
  fill();
  hHandle<AttributeSet> set = decorator();
  recorder->take();

  // The caller's description only names the attribute wanted.
  Attribute cdp("CDP", "", hFLOAT32, 1, 0.0, 0.0);
  set->read(cdp, 2, 4);
  EXPECT_EQ(testText(cdp.getName()), "CDP");
  EXPECT_EQ(cdp.getDataType(), hINT32);
  // The original data type records what the stored set holds, 64-bit floats for CDP_NO.
  EXPECT_EQ(cdp.getOriginalDataType(), hFLOAT64);
  EXPECT_EQ(attributeValues(cdp), (std::vector<double>{102, 103, 104}));

  Attribute offset = described("OFFSET", hFLOAT32);
  // Instances are read in the order given: 5 then 1, giving 45 and then 5.
  set->read(offset, std::vector<unsigned int>{5, 1});
  EXPECT_EQ(attributeValues(offset), (std::vector<double>{45, 5}));

  Attribute elev = described("KELVO.ELEV", hFLOAT32);
  set->read(elev, 6, 6);
  EXPECT_EQ(testText(elev.getName()), "KELVO.ELEV");
  EXPECT_EQ(attributeValues(elev), std::vector<double>{-6});

  Attribute note = described("NOTE", hINT32);
  set->read(note, 3, 4);
  EXPECT_EQ(testText(note.getClass()), "SEISMIC");
  EXPECT_EQ(attributeValues(note), (std::vector<double>{8, 8}));

  // By keys: the keys and their values are converted.
  KeyList const keys = lineKeys(2, 20);
  // Keys INLINE 2 and KELVO.CROSSLINE 20 become ILINE 2 and CROSSLINE 20, which pick the fifth
  // instance, 105.
  set->read(cdp, keys);
  EXPECT_EQ(attributeValues(cdp), std::vector<double>{105});

  EXPECT_EQ(recorder->takeReads(), (std::vector<std::string>{"read(range) CDP_NO 2 4", "read(list) OFFS [5,1]",
                                                              "read(range) ELEV 6 6", "read(range) NOTE 3 4",
                                                              "read(keys) CDP_NO keys=2"}));
  // The one request per attribute for its description.
  set->read(cdp, 1, 1);
  // CDP's description is cached, so this read asks for no description.
  EXPECT_EQ(callsOf(recorder->take(), "getAttribute"), std::vector<std::string>{});
}

TEST_F(TranslatingAttributeSetDecoratorTest, UniqueValuesAndGroupsAreConverted) {
  fill();
  hHandle<AttributeSet> set = decorator();
  recorder->take();
  Attribute inlines = described("INLINE", hINT32);
  // The distinct INLINE values 1 and 2 come back in descending order as the wrapped set gives
  // them.
  set->getUnique(inlines, hUtlSort::SortOrder::DESCENDING);
  EXPECT_EQ(testText(inlines.getName()), "INLINE");
  EXPECT_EQ(attributeValues(inlines), (std::vector<double>{2, 1}));

  Attribute crosslines = described("KELVO.CROSSLINE", hINT32);
  // The preset 99 is replaced: each of the crosslines 10, 20 and 30 occurs twice.
  std::vector<unsigned int> sizes{99};
  set->getGroupsAndSizes(crosslines, sizes, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(testText(crosslines.getName()), "KELVO.CROSSLINE");
  EXPECT_EQ(attributeValues(crosslines), (std::vector<double>{10, 20, 30}));
  EXPECT_EQ(sizes, (std::vector<unsigned int>{2, 2, 2}));
  std::vector<std::string> calls = recorder->take();
  // The sort order reaches the stored set as given, with only the name translated.
  EXPECT_EQ(callsOf(calls, "getUnique"), std::vector<std::string>{"getUnique ILINE " +
                                                                   std::to_string(int(hUtlSort::SortOrder::DESCENDING))});
  EXPECT_EQ(callsOf(calls, "getGroupsAndSizes"),
            std::vector<std::string>{"getGroupsAndSizes CROSSLINE " +
                                     std::to_string(int(hUtlSort::SortOrder::ASCENDING))});
}

TEST_F(TranslatingAttributeSetDecoratorTest, GroupSelectionsReachTheSetAsTheSelectedValues) {
  fill();
  hHandle<AttributeSet> set = decorator();
  recorder->take();
  // Values 2 to 3 of the group (last 0: to the end), renumbered from 1.
  Attribute offsets = described("OFFSET", hFLOAT32);
  // Group {9, 2, 1} from 2 to the end selects {2, 1}: instances 4 to 6 with ILINE 2 (35, 45, 55),
  // then 1 to 3 with ILINE 1 (5, 15, 25).
  set->read(offsets, scalars("INLINE", "", hINT32, {9, 2, 1}), 2, 0);
  EXPECT_EQ(attributeValues(offsets), (std::vector<double>{35, 45, 55, 5, 15, 25}));
  // Only value 2 of the group, ILINE 2: instances 4 to 6.
  set->read(offsets, scalars("INLINE", "", hINT32, {9, 2, 1}), 2, 2);
  EXPECT_EQ(attributeValues(offsets), (std::vector<double>{35, 45, 55}));
  // An untranslated 16-bit group is widened to the stored 32 bits.
  set->read(offsets, scalars("KELVO.CROSSLINE", "", hINT16, {30, 10}), 1, 0);
  EXPECT_EQ(attributeValues(offsets), (std::vector<double>{25, 55, 5, 35}));
  EXPECT_EQ(recorder->takeReads(), (std::vector<std::string>{"read(groups) OFFS ILINE 1 0",
                                                              "read(groups) OFFS ILINE 1 0",
                                                              "read(groups) OFFS CROSSLINE 1 0"}));
}

TEST_F(TranslatingAttributeSetDecoratorTest, GroupSelectionsOutsideTheGroupAreRefused) {
  fill();
  hHandle<AttributeSet> set = decorator();
  recorder->take();
  // Attributes copy their descriptions only: each case makes its group.
  struct Case {
    char const* what;
    Attribute (*groups)();
    unsigned int first;
    unsigned int last;
    std::string error;
  };
  auto const twoInlines = [] { return scalars("INLINE", "", hINT32, {1, 2}); };
  std::string const origin = "TranslatingAttributeSetDecorator::myConvertGroup: ";
  std::vector<Case> const cases = {
      {"last beyond the group", twoInlines, 1, 3,
       origin + "Group values 1 to 3 are outside the 2 values of group attribute INLINE."},
      {"last below first", twoInlines, 2, 1,
       origin + "Group values 2 to 1 are outside the 2 values of group attribute INLINE."},
      {"variable length",
       [] {
         Attribute variable("INLINE", "", hINT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
         variable.resize(2, nullptr, new int[2]{1, 2}, nullptr);
         return variable;
       },
       1, 0, origin + "The group attribute INLINE has a variable length and cannot select groups."},
      {"no values", [] { return described("INLINE", hINT32); }, 1, 0,
       "Attribute::getPointer(atInstance) const: Attribute INLINE has no data"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Attribute const groups = c.groups();
    Attribute offsets = described("OFFSET", hFLOAT32);
    EXPECT_EQ(failure([&] { set->read(offsets, groups, c.first, c.last); }), c.error);
    EXPECT_EQ(failure([&] { set->write(scalars("OFFSET", "", hFLOAT32, {1}), groups, c.first, c.last); }), c.error);
    // A refused read leaves the caller's attribute without instances.
    EXPECT_EQ(offsets.getNInstances(), 0u);
  }
  // The first value outside the group: the group's own instance check.
  Attribute offsets = described("OFFSET", hFLOAT32);
  // First 3 of two values and first 0 are refused by the group's own instance check; the message
  // is not pinned.
  EXPECT_NE(failure([&] { set->read(offsets, scalars("INLINE", "", hINT32, {1, 2}), 3, 0); }), "<nothing raised>");
  EXPECT_NE(failure([&] { set->read(offsets, scalars("INLINE", "", hINT32, {1, 2}), 0, 0); }), "<nothing raised>");
  // Neither refused reads nor refused writes reached the recording set.
  EXPECT_TRUE(recorder->takeReads().empty());
  EXPECT_TRUE(recorder->written.empty());
}

TEST_F(TranslatingAttributeSetDecoratorTest, WritesConvertRenameOrPassTheCallersValues) {
  fill();
  stored->close();
  // The stored set is opened for update so that the writes below are accepted.
  stored->update(hLCString("lines"), 0, hLCString("seismic"), hLCString("3d"), nullptr);
  hHandle<AttributeSet> set = decorator();

  // A translation that changes the type: converted values, the caller's untouched.
  Attribute cdp = scalars("CDP", "", hINT32, {7, 8});
  set->write(cdp, 1, 2);
  EXPECT_NE(recorder->written.back(), &cdp);
  EXPECT_EQ(recorder->writtenNames.back(), "CDP_NO");
  EXPECT_EQ(attributeValues(cdp), (std::vector<double>{7, 8}));
  // The converted copy wrote 7 and 8 over instances 1 and 2; the caller's values stay 7 and 8.
  EXPECT_EQ(storedValues("CDP_NO"), (std::vector<double>{7, 8, 103, 104, 105, 106}));

  // A name that changes alone: the caller's own object, renamed for the write.
  Attribute offset = scalars("OFFSET", "", hFLOAT32, {1, 2});
  set->write(offset, std::vector<unsigned int>{6, 5});
  EXPECT_EQ(recorder->written.back(), &offset);
  EXPECT_EQ(recorder->writtenNames.back(), "OFFS");
  EXPECT_EQ(testText(offset.getName()), "OFFSET");
  // Instances 6 and 5 take 1 and 2 in that order, so instance 5 holds 2 and instance 6 holds 1.
  EXPECT_EQ(storedValues("OFFS"), (std::vector<double>{5, 15, 25, 35, 2, 1}));

  // The prefixed name of an untranslated defined attribute loses its prefix.
  Attribute elev = scalars("KELVO.ELEV", "", hFLOAT32, {0.5, 1.5, 2.5});
  // Group INLINE {2} selects instances 4 to 6, which take 0.5, 1.5 and 2.5 under the name ELEV.
  set->write(elev, scalars("INLINE", "", hINT32, {2}), 1, 0);
  EXPECT_EQ(recorder->written.back(), &elev);
  EXPECT_EQ(recorder->writtenNames.back(), "ELEV");
  EXPECT_EQ(testText(elev.getName()), "KELVO.ELEV");
  EXPECT_EQ(storedValues("ELEV"), (std::vector<double>{-1, -2, -3, 0.5, 1.5, 2.5}));

  // No change at all: the caller's object as it is.
  Attribute note = scalars("NOTE", "SEISMIC", hINT32, {3});
  KeyList const keys = lineKeys(1, 30);
  // Keys INLINE 1 and KELVO.CROSSLINE 30 pick instance 3, which takes 3.
  set->write(note, keys);
  EXPECT_EQ(recorder->written.back(), &note);
  EXPECT_EQ(recorder->writtenNames.back(), "NOTE");
  EXPECT_EQ(storedValues("NOTE"), (std::vector<double>{7, 7, 3, 8, 9, 9}));
  EXPECT_EQ(callsOf(recorder->take(), "write"),
            (std::vector<std::string>{"write(range) CDP_NO 1 2", "write(list) OFFS [6,5]",
                                      "write(groups) ELEV ILINE 1 0", "write(keys) NOTE keys=2"}));
}

TEST_F(TranslatingAttributeSetDecoratorTest, ARenamedAttributeGetsItsNameBackWhenTheWriteFails) {
  fill();
  hHandle<AttributeSet> set = decorator();
  // The recorder refuses the forwarded write under the Capi name, so the rename path must restore
  // the name while unwinding.
  recorder->failOn = "write(range) OFFS";
  Attribute offset = scalars("OFFSET", "", hFLOAT32, {1, 2});
  EXPECT_EQ(failure([&] { set->write(offset, 1, 2); }), "RecordingOps: refused write(range) OFFS 1 2");
  EXPECT_EQ(testText(offset.getName()), "OFFSET");
  EXPECT_EQ(attributeValues(offset), (std::vector<double>{1, 2}));
  // The stored set refuses a write to a set open read-only: also restored.
  recorder->failOn.clear();
  stored->close();
  // Opened without update, the stored set itself refuses the write.
  stored->open(hLCString("lines"), 0, hLCString("seismic"), hLCString("3d"), nullptr);
  EXPECT_NE(failure([&] { set->write(offset, 1, 2); }), "<nothing raised>");
  EXPECT_EQ(testText(offset.getName()), "OFFSET");
}

// The mode of a name is chosen by its first write and kept, across close too.
TEST_F(TranslatingAttributeSetDecoratorTest, TheFirstWriteOfANameChoosesItsMode) {
  // With no answering set the recorder answers the project itself, and the writes reach no stored
  // data.
  recorder->answeringSet = nullptr;
  recorder->projectAnswer = kelvoProject();
  hHandle<AttributeSet> set = decorator();
  // CDP as 64-bit floats has the Capi type: a rename.
  Attribute asCapiType = scalars("CDP", "", hFLOAT64, {1});
  // 64-bit floats are CDP's Capi type, so only the name changes: a rename, and the mode stays
  // after the close even for 32-bit integers.
  set->write(asCapiType, 1, 1);
  EXPECT_EQ(recorder->written.back(), &asCapiType);
  EXPECT_EQ(recorder->writtenNames.back(), "CDP_NO");
  set->close();
  Attribute asHeskType = scalars("CDP", "", hINT32, {1});
  set->write(asHeskType, 1, 1);
  EXPECT_EQ(recorder->written.back(), &asHeskType);
  EXPECT_EQ(recorder->writtenNames.back(), "CDP_NO");

  // OFFSET first as 64-bit floats: a conversion, kept for the right type too.
  Attribute wide = scalars("OFFSET", "", hFLOAT64, {1});
  // 64-bit floats differ from OFFSET's type, so the values are converted, and the conversion is
  // kept for 32-bit floats as well.
  set->write(wide, 1, 1);
  EXPECT_NE(recorder->written.back(), &wide);
  Attribute right = scalars("OFFSET", "", hFLOAT32, {1});
  set->write(right, 1, 1);
  EXPECT_NE(recorder->written.back(), &right);
  EXPECT_EQ(recorder->writtenNames.back(), "OFFS");
}

TEST_F(TranslatingAttributeSetDecoratorTest, AddedAttributesAreListedAndClassedThroughTheirCapiNames) {
  fill();
  stored->close();
  stored->update(hLCString("lines"), 0, hLCString("seismic"), hLCString("3d"), nullptr);
  hHandle<AttributeSet> set = decorator();
  // Before any list: the list is built from the set, which now holds it.
  set->addAttribute(described("SHORTS", hINT16));
  // The stored set holds the 32-bit Capi form.
  EXPECT_EQ(stored->getAttribute(hUCString("SHORTS")).getDataType(), hINT32);
  EXPECT_EQ(set->getAttribute(hUCString("SHORTS")).getDataType(), hINT32);
  // Six stored attributes plus SHORTS.
  EXPECT_EQ(set->getAttributeList().size(), 7u);
  // After a list: appended as the caller passed it.
  set->addAttribute(described("KELVO.STATIC", hINT16));
  EXPECT_EQ(stored->getAttribute(hUCString("STATIC")).getDataType(), hINT32);
  // Listed as the caller passed it, 16-bit, while the stored set holds 32 bits.
  EXPECT_EQ(set->getAttribute(hUCString("KELVO.STATIC")).getDataType(), hINT16);
  EXPECT_EQ(elementNames(set->getAttributeList()).back(), "KELVO.STATIC");

  // The class goes to the stored attribute under its Capi name.
  recorder->take();
  // OFFSET's class goes to OFFS; the Capi name itself is not listed and is refused.
  set->setAttributeClass(hUCString("OFFSET"), hUCString("SPREAD"));
  EXPECT_EQ(failure([&] { set->setAttributeClass(hUCString("OFFS"), hUCString("SPREAD")); }),
            "TranslatingAttributeSetDecorator::getAttribute: Attrbute 'OFFS' does not exist.");
  EXPECT_EQ(callsOf(recorder->take(), "setAttributeClass"), std::vector<std::string>{"setAttributeClass OFFS SPREAD"});
}

// A list that fails half way is not kept: the next query asks again.
TEST_F(TranslatingAttributeSetDecoratorTest, AListThatFailsHalfWayIsNotKept) {
  files.releaseDefinitions(std::string(definitions) + "BROKEN HINT32 1\n");
  // The BROKEN line's conversion fails with a null-handle error while the list is built.
  files.system("KelvoAttributeTranslations3.txt", std::string(translations) + "BROKEN Hesk((x) Local(int32()) BRK HINT32 1\n");
  stored->create(hLCString("lines"), hLCString("seismic"), hLCString("3d"), KeyList(), nullptr);
  stored->addAttribute(described("NOTE", hINT32));
  stored->addAttribute(described("BRK", hINT32));
  hHandle<AttributeSet> set = decorator();
  recorder->take();
  std::string const broken = "hHandle::get(): Trying to get a NULL pointer";
  EXPECT_EQ(failure([&] { set->getAttributeList(); }), broken);
  EXPECT_EQ(failure([&] { set->hasAttribute(hUCString("NOTE")); }), broken);
  // The failed build was not kept, so the second query asked for the list again.
  EXPECT_EQ(callsOf(recorder->take(), "getAttributeList").size(), 2u);
}

// The table is the one of the set's project type: a Rulm set reads the Rulm file.
TEST_F(TranslatingAttributeSetDecoratorTest, TheTableIsTheOneOfTheProjectType) {
  // Under Rulm, CDP is stored as R_CDP.
  files.system("RulmAttributeTranslations3.txt", "CDP Hesk(int32()) Local(int32()) R_CDP HINT32 1\n");
  recorder->answeringSet = nullptr;
  recorder->projectAnswer =
      hHandle<Project>(new UTProject(hHandle<ProjectCatalog>(new UTProjectCatalog("host", ProjectType::RULM))));
  InMemoryAttributeSet rulm(recorder->projectAnswer);
  rulm.create(hLCString("lines"), hLCString("seismic"), hLCString("3d"), KeyList(), nullptr);
  rulm.addAttribute(described("R_CDP", hINT32));
  rulm.addAttribute(described("CDP_NO", hFLOAT64));
  rulm.addAttribute(described("ELEV", hFLOAT32));
  recorder->answeringSet = &rulm;
  hHandle<AttributeSet> set = decorator();
  // R_CDP becomes CDP; CDP_NO has no Rulm translation and is not defined, so it stays; ELEV is
  // defined and gains the RULM prefix.
  EXPECT_EQ(elementNames(set->getAttributeList()), (std::vector<std::string>{"CDP", "CDP_NO", "RULM.ELEV"}));
  // The local set is gone after the test, so the recorder must not keep answering from it.
  recorder->answeringSet = nullptr;
}

TEST_F(TranslatingAttributeSetDecoratorTest, TheSetMustHaveAProjectOfANamedType) {
  EXPECT_EQ(failure([] { TranslatingAttributeSetDecorator decorator{hHandle<AttributeSet>()}; }),
            "hHandle::get(): Trying to get a NULL pointer");
  recorder->answeringSet = nullptr;
  recorder->projectAnswer = hHandle<Project>();
  EXPECT_EQ(failure([&] { decorator(); }), "hHandle::get(): Trying to get a NULL pointer");
  recorder->projectAnswer = hHandle<Project>(new UTProject(
      hHandle<ProjectCatalog>(new UTProjectCatalog("host", static_cast<ProjectType::PROJECT_TYPE>(42)))));
  // A project type without a name is refused while the table name is taken.
  EXPECT_EQ(raisedBy([&] { decorator(); }).reason, "Unknown PROJECT_TYPE 42.");
}

}  // namespace
