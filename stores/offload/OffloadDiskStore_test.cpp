/*
 * Exercises OffloadDiskStore through its public interface and through OffloadDiskStoreProbe, which
 * exposes the store's list of data files and its current file. The fixture builds single offload
 * data files on a test grid, with CDP values of 1000 plus the bin number, or builds full sets
 * through StoreCreationOptions, all in the scratch area that OffloadFileSystemFiles manages. Each
 * test opens or creates a store and then checks one area: reads, grid-key answers, switching the
 * current data file, refusals, property reports captured by MessageLog, or round trips through the
 * store factory. Failures are compared as text through failure(), so the exact wording and origin
 * of each report are part of what is tested.
 */
#include "stores/offload/OffloadDiskStore.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Project.h"
#include "framework/ProjectFactory.h"
#include "framework/StoreFactory.h"
#include "model/AttributeSetBuffer.h"
#include "naming/FullStoreName.h"
#include "naming/StoreCreationOptions.h"
#include "naming/StoreDescription.h"
#include "stores/offload/testing/OffloadFileTestSupport.h"
#include "stores/trace/SegyDiskStore.h"
#include "utility/DataType.h"
#include "utility/testing/MessageLog.h"
#include "utility/testing/TestSupport.h"

namespace {

using Probe = OffloadDiskStoreProbe;

// These are descriptions only and hold no values. TRACE has samples values per instance, so a data
// file built from setAttributes(4) holds four-sample traces and a set built from setAttributes(8)
// holds eight-sample traces.
Attribute int32Attribute(char const* name) { return Attribute(name, "", hINT32, 1, 0.0, 0.0); }
Attribute traceAttribute(int samples) { return Attribute("TRACE", "", hFLOAT32, samples, 4.0, 0.0); }

// Collects the int32 values of instances 1 to getNInstances() in order, so an attribute with no
// instances gives an empty vector. Instances are numbered from 1 here, as they are everywhere in
// the store.
std::vector<int> int32Of(Attribute const& a) {
  std::vector<int> v;
  for (unsigned int k = 1; k <= a.getNInstances(); ++k) v.push_back(a.getInt32(k));
  return v;
}

// Builds an inclusive sequence in either direction. steps(100, 110, 2) gives 100, 102, 104, 106,
// 108, 110, and steps(110, 100, -2) gives the same values reversed. The sign of by sets the
// direction, and by must not be zero.
std::vector<int> steps(int from, int to, int by) {
  std::vector<int> v;
  for (int k = from; by > 0 ? k <= to : k >= to; k += by) v.push_back(k);
  return v;
}

// Converts the names to std::string and keeps their list order, so comparing against an expected
// vector also checks the order.
std::vector<std::string> namesOf(std::list<hLCString> const& names) {
  std::vector<std::string> v;
  for (hLCString const& n : names) v.push_back(testText(n));
  return v;
}

// Returns the first string value of the named file property as text, or "<absent>" when the file's
// list has no such property. The end iterator is never dereferenced, and a failed expectation
// stays readable.
std::string propertyText(OffloadAttributeFile& file, char const* name) {
  PropertyList& list = file.getProperties();
  auto it = list.findProperty(hUCString(name));
  return it == list.endProperty() ? "<absent>" : testText(it->getString(1));
}

// The attributes of the data files below (ILINE is stored as SUBLINE, which
// every data file holds).
std::list<Attribute> setAttributes(int samples) {
  // There are six attributes: four int32 scalars, OFFSET as float32, and TRACE with samples
  // values. Creation of a set needs INLINE, CROSSLINE and TRACE to be among them.
  return {int32Attribute("ILINE"), int32Attribute("INLINE"), int32Attribute("CROSSLINE"), int32Attribute("CDP"),
          Attribute("OFFSET", "", hFLOAT32, 1, 0.0, 0.0), traceAttribute(samples)};
}

class OffloadDiskStoreTest : public QuietTest {
 protected:
  OffloadDiskStoreTest() {
    // Both variables are removed before every test, so settings left in the environment cannot
    // change how data files are read or written here.
    unsetenv("SP_OFFLOADATTRIBUTEFILE_USEGENERATEDATTRS");
    unsetenv("SP_OFFLOADATTRIBUTEFILE_USEGENERATEDCMP");
  }

  // A data file on a grid of crosslines x inlines (inline numbers from
  // firstInline by inlineInc) whose CDP of trace i is 1000 + i and whose
  // traces are all live.
  hFilename dataFile(std::string const& name, int crosslines = 50, int inlines = 6, int firstInline = 100,
                     int inlineInc = 2) {
    // The name is resolved inside the scratch area. The inner block destroys the file before the
    // path is returned, so a store or another OffloadAttributeFile can then open it.
    hFilename const path = OffloadFileSystemFiles::at(name);
    {
      OffloadAttributeFile file(path, AttributeFile::CREATE);
      for (Attribute const& a : setAttributes(4)) file.addAttribute(a);
      // Crosslines start at 1 and step by 1. With the defaults this gives 50 crosslines by 6
      // inlines, 300 bins in all, and inline numbers 100 to 110.
      file.setGrid(offloadTestGrid(crosslines, inlines, 1, firstInline, 1, inlineInc));
      file.setCompression(OffloadAttributeFile::NONE);
      // The attributes, grid and compression must all be set before create(). After it,
      // getNInstances counts the bins of the grid.
      file.create();
      unsigned int const n = file.getNInstances();
      Attribute cdp = file.getAttribute("CDP");
      // Bin i gets CDP 1000 + i. A read of bins 3 to 5 therefore gives 1003, 1004 and 1005, and
      // each bin can be identified from its CDP.
      file.writeRange(filled(cdp, n, [](unsigned int i) { return 1000 + int(i); }), 1, n);
      Attribute fold = file.getAttribute("CMP.FOLD");
      // Every bin gets fold 1. The summary in WritingGuardsAndTheSummary prints the fold of bin 1,
      // so it shows Fold=1 for files made here.
      file.writeRange(filled(fold, n, [](unsigned int) { return 1; }), 1, n);
      // The values are flushed while the file is still open; the file then closes at the end of
      // the block.
      file.flush();
    }
    return path;
  }
  // Attributes copy their descriptions only: values are set in place.
  static Attribute& filled(Attribute& a, unsigned int n, std::function<int(unsigned int)> value) {
    // Makes room for n instances. The lambda then maps each instance number, from 1, to its value.
    a.resize(n, nullptr, nullptr, nullptr);
    for (unsigned int i = 1; i <= n; ++i) a.setInt32(i, value(i));
    return a;
  }
  // Works like filled, but takes the values from an explicit vector: v[0] goes to instance 1. An
  // empty vector leaves the attribute with no instances, which ReadsByKeys uses to build a key
  // that has no values.
  static Attribute& values(Attribute& a, std::vector<int> const& v) {
    a.resize(static_cast<unsigned int>(v.size()), nullptr, nullptr, nullptr);
    for (std::size_t k = 0; k < v.size(); ++k) a.setInt32(static_cast<unsigned int>(k + 1), v[k]);
    return a;
  }

  // Options of a set: offsets 100, 200, 3; grid of 4 inlines from 10 by 5
  // and 3 crosslines from 20 by 1, intervals 25 (crossline) and 12.5.
  void fullOptions(StoreCreationOptions& options, std::string const& header = "set") {
    // The three offsets are 100, 300 and 500, as the data-file names ending 00100, 00300 and 00500
    // show in the tests below.
    options.setOffsets(100.0, 200.0, 3);
    // The grid has 4 x 3 = 12 bins per data file. The last inline is 10 + 3 x 5 = 25 and the last
    // crossline is 22, which CreationWritesTheHeaderAndOneDataFilePerOffset checks.
    options.setGrid(4, 3, 10, 5, 20, 1, 25.0f, 12.5f);
    options.setAttributeList(setAttributes(8));
    // This is the header file name. Each data file is this name followed by the offset, in the
    // same directory, for example set00100.offload.
    options.setFilename(OffloadFileSystemFiles::at(header));
  }
  // Names the store set in the unit-test project survey. The creation overload that takes a
  // FullStoreName uses it together with an empty KeyList, which the store does not read.
  FullStoreName storeName() const {
    return FullStoreName(ProjectType::UNITTEST, hString(), hString(), hLCString("survey"), hLCString("set"), 0,
                         hLCString());
  }
  // A second call on the same store appends the new set's data files and leaves the current file
  // unchanged.
  void createSet(OffloadDiskStore& store, StoreCreationOptions const& options) {
    store.create(storeName(), hLCString("seismic"), hLCString("offloadheader"), KeyList(), &options);
  }

  // Relative paths such as "sets" or "d" and names resolved through OffloadFileSystemFiles::at
  // refer to the same place, since the tests check created files with std::filesystem::exists on
  // the relative name.
  OffloadFileSystemFiles files;
};

TEST_F(OffloadDiskStoreTest, OpensOneDataFileByNameOrFlatFileDescription) {
  std::filesystem::create_directories("sets");
  hFilename const name = dataFile("sets/line7_00100.offload");
  OffloadDiskStore store{hHandle<Project>()};
  EXPECT_FALSE(store.isOpen());
  // While the store is closed, getName answers an empty name, whereas most other queries are
  // refused.
  EXPECT_EQ(testText(store.getName()), "");
  store.open(StoreDescription(name));
  EXPECT_TRUE(store.isOpen());
  EXPECT_TRUE(store.getCurrentFilename() == name);
  EXPECT_EQ(testText(store.getName()), "line7_00100");
  EXPECT_EQ(testText(store.getAttributeSetName()), "line7_00100");
  EXPECT_EQ(namesOf(store.getAttributeSetList()), std::vector<std::string>{"line7_00100"});
  // getAttributeSetList(list) replaces whatever the list held, so the two old names disappear and
  // only the current file's root remains.
  std::list<hLCString> filledList{hLCString("old"), hLCString("older")};
  store.getAttributeSetList(filledList);
  EXPECT_EQ(namesOf(filledList), std::vector<std::string>{"line7_00100"});
  EXPECT_EQ(testText(store.getClass()), "seismic");
  EXPECT_EQ(testText(store.getSubClass()), "offloaddisk");
  EXPECT_EQ(store.getVersion(), 1);
  // The store was built with an empty project handle, and opening a data file does not set one.
  EXPECT_TRUE(store.getProject().isEmpty());
  EXPECT_EQ(store.getNInstances(), 300u);
  // Opening by file reads only that file, so the store holds a single data file and the set list
  // has one entry.
  EXPECT_EQ(Probe::files(store).size(), 1u);

  // The store's properties are the data file's, copied once.
  OffloadAttributeFile& file = *Probe::current(store);
  // When the store opens, every property of the data file is copied once into the store's own
  // list, so the two counts match.
  EXPECT_EQ(store.getNProperties(), file.getProperties().getNProperties());
  EXPECT_EQ(store.findProperty(hUCString("FIRST_INLINE"))->getInt32(1), 100);

  // Attributes and keys are the data file's.
  EXPECT_EQ(store.getNAttributes(), file.getNAttributes());
  EXPECT_EQ(store.getAttributeList().size(), file.getNAttributes());
  EXPECT_TRUE(store.hasAttribute("CDP"));
  EXPECT_FALSE(store.hasAttribute("NOPE"));
  EXPECT_EQ(testText(store.getAttribute("CDP").getName()), "CDP");
  // An absent attribute is fatal under the getAttribute origin, while hasAttribute only answers
  // false for it.
  EXPECT_EQ(failure([&] { store.getAttribute("NOPE"); }), "OffloadDiskStore::getAttribute: Attribute NOPE was not found.");
  KeyList keys = store.getKeyList();
  EXPECT_EQ(elementNames(keys), (std::vector<std::string>{"INLINE", "CROSSLINE"}));
}

TEST_F(OffloadDiskStoreTest, OpeningIsRefusedForOtherDescriptionsAndMissingFiles) {
  OffloadDiskStore store{hHandle<Project>()};
  StoreDescription const notFlat(FullStoreName(ProjectType::UNITTEST, hString(), hString(), hLCString("survey"),
                                               hLCString("stack"), 0, hLCString()));
  // A description that does not name a flat file is refused before any file is touched, and the
  // refusal quotes the description's store name.
  EXPECT_EQ(failure([&] { store.open(notFlat); }),
            "OffloadDiskStore::open(StoreDescription): StoreDescription \"stack\" must contain a flat file.");

  // A missing file leaves the store closed, even when it was open on another.
  store.open(dataFile("a.offload"));
  hFilename const missing = OffloadFileSystemFiles::at("missing.offload");
  // The text names the full filename of the missing path. Probe::files then shows that a.offload,
  // which was open before, has been released as well.
  EXPECT_EQ(failure([&] { store.open(missing); }),
            "OffloadDiskStore::open: File " + testText(missing.getFilename()) + " does not exist.");
  EXPECT_FALSE(store.isOpen());
  EXPECT_EQ(testText(store.getName()), "");
  EXPECT_TRUE(Probe::files(store).empty());

  // A file that is not an offload data file is refused by the data file and
  // leaves the store closed.
  std::ofstream("text.offload") << "not an offload data file\n";
  // The rejection text comes from the data file itself, so this only checks that some failure was
  // raised.
  EXPECT_NE(failure([&] { store.open(OffloadFileSystemFiles::at("text.offload")); }), "<nothing raised>");
  EXPECT_FALSE(store.isOpen());

  // Opened again on another file, the store takes that file's properties.
  store.open(dataFile("b.offload", 10, 3, 7, 1));
  EXPECT_TRUE(store.isOpen());
  // b.offload has 10 crosslines by 3 inlines starting at inline 7, so it has 30 bins and
  // FIRST_INLINE 7. The properties of a.offload were replaced, not merged with the new ones.
  EXPECT_EQ(store.findProperty(hUCString("FIRST_INLINE"))->getInt32(1), 7);
  EXPECT_EQ(store.getNInstances(), 30u);
}

// Each guarded operation reports under its own origin, including the decorated forms such as
// "getGroupsAndSizes()", "read(byKeys)" and "openAttributeSet(x)". The table pins every one of
// these texts.
TEST_F(OffloadDiskStoreTest, OperationsOnAClosedStoreAreRefusedUnderTheirOwnOrigin) {
  OffloadDiskStore store{hHandle<Project>()};
  Attribute cdp = int32Attribute("CDP");
  Attribute inl = int32Attribute("INLINE");
  std::vector<unsigned int> sizes;
  std::list<Attribute> list;
  KeyList keys;
  struct Case {
    char const* origin;
    std::function<void()> call;
  };
  Case const cases[] = {
      {"OffloadDiskStore::getNInstances", [&] { store.getNInstances(); }},
      {"OffloadDiskStore::getAttributeList", [&] { store.getAttributeList(); }},
      {"OffloadDiskStore::getAttributeList", [&] { store.getAttributeList(list); }},
      {"OffloadDiskStore::getAttributeList", [&] { store.getAttributeList("", AttributeMatch::CLASS_OR_BLANK); }},
      {"OffloadDiskStore::getNAttributes", [&] { store.getNAttributes(); }},
      {"OffloadDiskStore::hasAttribute", [&] { store.hasAttribute("CDP"); }},
      {"OffloadDiskStore::getAttribute", [&] { store.getAttribute("CDP"); }},
      {"OffloadDiskStore::getKeyList", [&] { store.getKeyList(); }},
      {"OffloadDiskStore::getKeyList", [&] { store.getKeyList(keys); }},
      {"OffloadDiskStore::getUnique", [&] { store.getUnique(inl, hUtlSort::SortOrder::NONE); }},
      {"OffloadDiskStore::getGroupsAndSizes()", [&] { store.getGroupsAndSizes(inl, sizes, hUtlSort::SortOrder::NONE); }},
      {"OffloadDiskStore::read", [&] { store.read(cdp, 1, 1); }},
      {"OffloadDiskStore::read", [&] { store.read(cdp, std::vector<unsigned int>{1}); }},
      {"OffloadDiskStore::read(byKeys)", [&] { store.read(cdp, keys); }},
      {"OffloadDiskStore::read(byGroups)", [&] { store.read(cdp, inl, 1, 1); }},
      {"OffloadDiskStore::openAttributeSet(x)", [&] { store.openAttributeSet("x"); }},
      {"OffloadDiskStore::createAttributeSet(x)", [&] { store.createAttributeSet("x", keys); }},
      {"OffloadDiskStore::flush", [&] { store.flush(); }},
      {"OffloadDiskStore::addProperty()", [&] { store.addProperty(Property(hUCString("P"), 1)); }},
      {"OffloadDiskStore::write(first, last)", [&] { store.write(cdp, 1, 1); }},
      {"OffloadDiskStore::write(instanceList)", [&] { store.write(cdp, std::vector<unsigned int>{1}); }},
  };
  for (Case const& c : cases) {
    // The trace names the case's origin, so a mismatch shows which operation failed.
    SCOPED_TRACE(c.origin);
    EXPECT_EQ(failure(c.call), std::string(c.origin) + ": OffloadDiskStore is not open.");
  }
  store.close();  // closing a closed store says nothing
  EXPECT_FALSE(store.isOpen());
}

// On an open store, unsupported operations fail with fixed texts. The store stays open and its
// property list is unchanged by every refusal.
TEST_F(OffloadDiskStoreTest, RefusedOperations) {
  std::filesystem::create_directories("r");
  OffloadDiskStore store{hHandle<Project>()};
  store.open(dataFile("r/a.offload"));
  Attribute cdp = store.getAttribute("CDP");
  Attribute inl = store.getAttribute("INLINE");
  PropertyI properties;
  properties.addProperty(Property(hUCString("ZZ"), 1));
  AttributeSetBuffer buffer;
  struct Case {
    std::function<void()> call;
    std::string outcome;
  };
  // Several of the refused operations share this exact text, so a single string serves all of
  // them.
  std::string const notWritten = "OffloadDiskStore::: Code not written yet.";
  Case const cases[] = {
      {[&] { store.open(hLCString("s"), 1, hLCString("seismic"), hLCString(), nullptr); },
       "OffloadDiskStore::open(StoreName, version, StoreClass, StoreSubClass, StoreOpenOptions): Not Yet Implemented"},
      {[&] { store.open(FullStoreName(hString("s")), hLCString("seismic"), hLCString(), nullptr); },
       "OffloadDiskStore::open(FullStoreName, version, StoreClass, StoreSubClass, StoreOpenOptions): Not Yet "
       "Implemented"},
      {[&] { store.update(hLCString("s"), 1, hLCString(), hLCString(), nullptr); },
       "OffloadDiskStore::update: Code not written yet."},
      {[&] { store.update(FullStoreName(hString("s")), hLCString(), hLCString(), nullptr); },
       "OffloadDiskStore::update: Code not written yet."},
      {[&] { store.setAttributeClass("CDP", "x"); }, notWritten},
      {[&] { store.clearProperties(); }, notWritten},
      {[&] { store.setPropertyList(PropertyI()); }, notWritten},
      {[&] { store.write(cdp, inl, 1, 1); }, notWritten},
      {[&] { store.write(cdp, KeyList()); }, notWritten},
  };
  for (Case const& c : cases) EXPECT_EQ(failure(c.call), c.outcome);
  // These three are not declared by OffloadDiskStore. The first two only need to raise something,
  // and prepareBuffer answers false without raising.
  EXPECT_NE(failure([&] { store.getPrimaryAttributeSetName(); }), "<nothing raised>");
  EXPECT_NE(failure([&] { store.readBufferRange(buffer, 1, 1); }), "<nothing raised>");
  EXPECT_FALSE(store.prepareBuffer(buffer));
  EXPECT_TRUE(store.isOpen());
  EXPECT_GT(store.getNProperties(), 0u);
  EXPECT_EQ(&(store = properties), &store);  // assignment does nothing
  // The ZZ property was not copied into the store by the assignment.
  EXPECT_FALSE(store.hasProperty(hUCString("ZZ")));
}

TEST_F(OffloadDiskStoreTest, SwitchingAndTestingDataFilesByName) {
  std::filesystem::create_directories("sets");
  OffloadDiskStore store{hHandle<Project>()};
  hFilename const name = dataFile("sets/line7_00100.offload");
  store.open(name);
  // MessageLog captures every report from this point on. The final check shows that none of the
  // switches or key checks reported anything.
  MessageLog log;
  OffloadAttributeFile* const only = Probe::current(store);
  store.openAttributeSet("line7_00100");  // the root alone names no file
  EXPECT_EQ(Probe::current(store), only);
  store.openAttributeSet("line7_00100.offload");
  EXPECT_EQ(Probe::current(store), only);
  store.updateAttributeSet("nothing.offload");
  EXPECT_EQ(Probe::current(store), only);
  EXPECT_TRUE(store.getCurrentFilename() == name);

  KeyList keys = store.getKeyList();
  // When the matching file holds every key, createAttributeSet returns quietly and changes
  // nothing.
  store.createAttributeSet("line7_00100.offload", keys);
  store.createAttributeSet("other.offload", keys);  // no such file: silent
  keys.addKey(int32Attribute("NOPE"));
  // A key that the file lacks is fatal, and the set name appears in the origin text.
  EXPECT_EQ(failure([&] { store.createAttributeSet("line7_00100.offload", keys); }),
            "OffloadDiskStore::createAttributeSet(line7_00100.offload):  Named Store does NOT contain key NOPE");
  EXPECT_EQ(Probe::current(store), only);
  EXPECT_TRUE(log.take().empty());
}

TEST_F(OffloadDiskStoreTest, OfTwoDataFilesOfOneNameTheLastWins) {
  std::filesystem::create_directories("d1");
  std::filesystem::create_directories("d2");
  // Creating a set needs a real project, so the unit-test project survey is opened here.
  OffloadDiskStore store(ProjectFactory::openProject(ProjectType::UNITTEST, "", "", "survey"));
  StoreCreationOptions first, second;
  fullOptions(first, "d1/set");
  fullOptions(second, "d2/set");
  createSet(store, first);
  createSet(store, second);  // appended; the current file stays
  std::vector<OffloadAttributeFile*> const all = Probe::files(store);
  // Each set has three offsets: indexes 0 to 2 come from d1 and indexes 3 to 5 from d2.
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(Probe::current(store), all[0]);
  // set00300.offload matches both all[1] and all[4]. The search keeps the last match, so the file
  // from d2 becomes current.
  store.openAttributeSet("set00300.offload");
  EXPECT_EQ(Probe::current(store), all[4]);
  EXPECT_TRUE(store.getCurrentFilename() == OffloadFileSystemFiles::at("d2/set00300.offload"));
  EXPECT_EQ(testText(store.getName()), "set00300");
}

// The grid keys come from the grid numbers: no record is read.
TEST_F(OffloadDiskStoreTest, GridKeysAnswerFromTheGridNumbers) {
  OffloadDiskStore store{hHandle<Project>()};
  store.open(dataFile("grid.offload"));  // 6 inlines 100..110 by 2, 50 crosslines 1..50
  struct Case {
    char const* name;
    hUtlSort::SortOrder::SortOrderType order;
    std::vector<int> unique;
  };
  // NONE and ASCENDING give the same ascending list. DESCENDING starts from the last grid number
  // and walks down.
  Case const cases[] = {
      {"INLINE", hUtlSort::SortOrder::NONE, steps(100, 110, 2)},
      {"INLINE", hUtlSort::SortOrder::ASCENDING, steps(100, 110, 2)},
      {"INLINE", hUtlSort::SortOrder::DESCENDING, steps(110, 100, -2)},
      {"CROSSLINE", hUtlSort::SortOrder::ASCENDING, steps(1, 50, 1)},
      {"CROSSLINE", hUtlSort::SortOrder::DESCENDING, steps(50, 1, -1)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.order));
    Attribute a = store.getAttribute(c.name);
    store.getUnique(a, c.order);
    EXPECT_EQ(int32Of(a), c.unique);

    // Groups ascend whatever order is asked; each holds the other axis's count.
    Attribute groups = store.getAttribute(c.name);
    // sizes starts with ten 7s, to show that the call replaces the vector's contents rather than
    // appending to them.
    std::vector<unsigned int> sizes(10, 7);
    store.getGroupsAndSizes(groups, sizes, c.order);
    bool const isInline = std::string(c.name) == "INLINE";
    EXPECT_EQ(int32Of(groups), isInline ? steps(100, 110, 2) : steps(1, 50, 1));
    // The answer is 6 inline groups of 50 bins each, or 50 crossline groups of 6 bins each.
    EXPECT_EQ(sizes, std::vector<unsigned int>(isInline ? 6 : 50, isInline ? 50u : 6u));
  }
  // A record-read count of zero confirms that the grid keys were answered from the grid numbers
  // without reading any data.
  EXPECT_EQ(OffloadAttributeFileProbe::recordReads(*Probe::current(store)), 0);

  // Any other attribute goes through the indexing table, which reads it.
  Attribute cdp = store.getAttribute("CDP");
  // CDPs 1001 to 1300 are all distinct, so the descending unique list has 300 values, starting at
  // 1300.
  store.getUnique(cdp, hUtlSort::SortOrder::DESCENDING);
  EXPECT_EQ(int32Of(cdp), steps(1300, 1001, -1));
  std::vector<unsigned int> sizes;
  Attribute groups = store.getAttribute("CDP");
  store.getGroupsAndSizes(groups, sizes, hUtlSort::SortOrder::ASCENDING);
  // Each CDP occurs in exactly one bin, so every group has size 1.
  EXPECT_EQ(sizes, std::vector<unsigned int>(300, 1u));
  // An attribute that the file lacks is fatal under the getGroupsAndSizes() origin.
  EXPECT_EQ(failure([&] {
              Attribute nope = int32Attribute("NOPE");
              store.getGroupsAndSizes(nope, sizes, hUtlSort::SortOrder::NONE);
            }),
            "OffloadDiskStore::getGroupsAndSizes(): Attribute NOPE is not in the OffloadDiskStore grid.");
}

// A last number that disagrees with first, increment and count never walks
// past the count.
TEST_F(OffloadDiskStoreTest, GridKeysKeepToTheCountWhenTheLastNumberDisagrees) {
  hFilename const name = dataFile("odd.offload");
  // Last-inline values of 200, 104 and 99 all disagree with 6 inlines from 100 by 2, whose true
  // last inline is 110. In each case the answers still follow first + i x increment for i below
  // the count.
  for (int last : {200, 104, 99}) {
    SCOPED_TRACE(last);
    // Each pass rewrites only the last-inline word in the stored file. The other grid numbers stay
    // as dataFile wrote them.
    RawOffloadFile raw(name);
    raw.setWord(20, last);  // the last inline
    raw.write();
    OffloadDiskStore store{hHandle<Project>()};
    store.open(name);
    // The store does see the edited value in its properties, so the checks that follow show that
    // this value does not drive the grid keys.
    ASSERT_EQ(store.findProperty(hUCString("LAST_INLINE"))->getInt32(1), last);
    Attribute a = store.getAttribute("INLINE");
    store.getUnique(a, hUtlSort::SortOrder::ASCENDING);
    EXPECT_EQ(int32Of(a), steps(100, 110, 2));
    store.getUnique(a, hUtlSort::SortOrder::DESCENDING);
    EXPECT_EQ(int32Of(a), steps(110, 100, -2));
  }
}

TEST_F(OffloadDiskStoreTest, ReadsByRangeAndList) {
  OffloadDiskStore store{hHandle<Project>()};
  store.open(dataFile("read.offload"));
  Attribute cdp = store.getAttribute("CDP");
  store.read(cdp, 3, 5);
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{1003, 1004, 1005}));
  // List reads keep the order and the repeats of the request: bins 7, 2, 7 give 1007, 1002, 1007.
  store.read(cdp, std::vector<unsigned int>{7, 2, 7});
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{1007, 1002, 1007}));
  Attribute nope = int32Attribute("NOPE");
  // An attribute that the file lacks is refused under the store's own read origin.
  EXPECT_EQ(failure([&] { store.read(nope, std::vector<unsigned int>{1}); }),
            "OffloadDiskStore::read: Attribute NOPE is not in the OffloadDiskStore read.");
  // The data file tests the range with its own texts.
  EXPECT_NE(failure([&] { store.read(cdp, 1, 301); }), "<nothing raised>");
}

// Each invalid key list is refused with its own text and leaves the values attribute with no
// instances.
TEST_F(OffloadDiskStoreTest, ReadsByKeys) {
  OffloadDiskStore store{hHandle<Project>()};
  store.open(dataFile("keys.offload", 5, 4, 10, 1));  // inlines 10..13, crosslines 1..5
  // Key lists enter descriptions: the values are set in the list's own keys
  // (a key of another type than int32 is only sized).
  using Keys = std::vector<std::pair<char const*, std::vector<int>>>;
  // A key the file knows takes the file's description, so its type matches; an unknown name
  // becomes an int32 key. findKey returns the list's own copy, and that copy is the one filled
  // with values.
  auto fill = [&](KeyList& list, Keys const& keys) {
    for (auto const& k : keys) {
      Attribute const key = store.hasAttribute(k.first) ? store.getAttribute(k.first) : int32Attribute(k.first);
      list.addKey(key);
      Attribute& held = *list.findKey(key);
      if (held.getDataType() == hINT32)
        values(held, k.second);
      else
        held.resize(static_cast<unsigned int>(k.second.size()), nullptr, nullptr, nullptr);
    }
  };
  // Checks on the key list itself report under the myKeysCheck origin, while a failed lookup of
  // combinations reports under read(byKeys).
  std::string const keysOrigin = "OffloadDiskStore::myKeysCheck(): ";
  struct Case {
    Keys keys;
    std::string outcome;
  };
  // The cases cover no keys, a key other than INLINE and CROSSLINE, a key without values, keys
  // with unequal counts, a float32 key, and inline 99, which is off the 10 to 13 grid, so only 2
  // of the 3 combinations are found.
  Case const cases[] = {
      {{}, keysOrigin + "KeyList must have at lease one key Attribute."},
      {{{"INLINE", {10}}, {"NOPE", {1}}},
       keysOrigin + "Attribute NOPE of the KeyList is not a memeber of the AttributeSet keys."},
      {{{"INLINE", {}}}, keysOrigin + "Attribute INLINE of the KeyList does not have any values with it."},
      {{{"INLINE", {10, 11, 12}}, {"CROSSLINE", {1, 2, 3, 4}}},
       keysOrigin + "Attribute CROSSLINE of the KeyList does not have 3 values."},
      {{{"INLINE", {10, 11, 12}}, {"OFFSET", {0, 0, 0}}},
       keysOrigin + "Can only function with Int32 keys at the moment. Your Attribute OFFSET is of type " +
           testText(hUtl::dataTypeName(hFLOAT32)) + "."},
      {{{"INLINE", {10, 99, 12}}, {"CROSSLINE", {1, 2, 3}}},
       "OffloadDiskStore::read(byKeys): Key list has duplicate or missing values in OffloadDiskStore keys. Wanted "
       "3 value(s) but found 2."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.outcome);
    KeyList keys;
    fill(keys, c.keys);
    Attribute cdp = store.getAttribute("CDP");
    EXPECT_EQ(failure([&] { store.read(cdp, keys); }), c.outcome);
    EXPECT_EQ(cdp.getNInstances(), 0u);  // nothing read
  }

  // Values come in the order of the key combinations: trace of (il, xl) is
  // (il - 10) x 5 + xl.
  KeyList keys;
  // (13, 5) is bin 3 x 5 + 5 = 20, (10, 1) is bin 1, and (11, 3) is bin 8. Their CDPs are
  // therefore 1020, 1001 and 1008.
  fill(keys, {{"INLINE", {13, 10, 11}}, {"CROSSLINE", {5, 1, 3}}});
  Attribute cdp = store.getAttribute("CDP");
  store.read(cdp, keys);
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{1020, 1001, 1008}));
}

TEST_F(OffloadDiskStoreTest, ReadsByGroups) {
  OffloadDiskStore store{hHandle<Project>()};
  // On this grid, inline il holds bins (il - 10) x 3 + 1 to + 3, and crossline xl holds bins xl,
  // xl + 3, xl + 6 and xl + 9.
  store.open(dataFile("groups.offload", 3, 4, 10, 1));  // inlines 10..13, crosslines 1..3
  Attribute inlines = store.getAttribute("INLINE");
  // Groups are taken by value in the order given, not sorted: group 1 is inline 12 and group 2 is
  // inline 10.
  values(inlines, {12, 10});
  Attribute crosslines = store.getAttribute("CROSSLINE");
  values(crosslines, {3});
  struct Case {
    Attribute const* groups;
    unsigned int first;
    unsigned int last;
    std::vector<int> cdp;
  };
  // With last set to 0, every group from first onward is read: inline 12's three bins, then inline
  // 10's three bins.
  Case const cases[] = {
      {&inlines, 1, 1, {1007, 1008, 1009}},
      {&inlines, 2, 2, {1001, 1002, 1003}},
      {&inlines, 1, 0, {1007, 1008, 1009, 1001, 1002, 1003}},
      {&crosslines, 1, 1, {1003, 1006, 1009, 1012}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testText(c.groups->getName()) + " " + std::to_string(c.first) + ".." + std::to_string(c.last));
    Attribute cdp = store.getAttribute("CDP");
    store.read(cdp, *c.groups, c.first, c.last);
    EXPECT_EQ(int32Of(cdp), c.cdp);
  }

  // Another group attribute goes through the indexing table.
  Attribute cdpGroups = store.getAttribute("CDP");
  // Here CDP values serve as groups. 1005 and 1011 each name a single bin, and they are resolved
  // through the indexing table.
  values(cdpGroups, {1005, 1011});
  Attribute offsetValues = store.getAttribute("CDP");
  store.read(offsetValues, cdpGroups, 1, 2);
  EXPECT_EQ(int32Of(offsetValues), (std::vector<int>{1005, 1011}));

  Attribute cdp = store.getAttribute("CDP");
  // Reading into the same attribute that supplies the groups is refused before anything else is
  // checked.
  EXPECT_EQ(failure([&] { store.read(inlines, inlines, 1, 1); }),
            "OffloadDiskStore::read(byGroups): The address of the Attrbiute 'INLINE' being read, cannot be the same "
            "as the groups Attribute.");
  // A first group of 3 lies beyond the two values held by inlines.
  EXPECT_EQ(failure([&] { store.read(cdp, inlines, 3, 3); }),
            "OffloadDiskStore::read(groups): FirstGroup (3) must be <= N instances (2) in the groups "
            "Attribute(INLINE).");
  // A first group after the last group is refused.
  EXPECT_EQ(failure([&] { store.read(cdp, inlines, 2, 1); }),
            "OffloadDiskStore::read(groups): FirstGroup (2) must be less than lastGroup (1).");
  Attribute nope = int32Attribute("NOPE");
  values(nope, {1});
  EXPECT_EQ(failure([&] { store.read(cdp, nope, 1, 1); }),
            "OffloadDiskStore::read(byGroups): Attribute NOPE is not in the OffloadDiskStore groups.");
  // None of the refused group reads left any values in cdp.
  EXPECT_EQ(cdp.getNInstances(), 0u);
}

// Property changes never alter the list. A property the file already has produces information
// naming the file, and any other property produces an error.
TEST_F(OffloadDiskStoreTest, PropertyChangesOnlyReport) {
  OffloadDiskStore store{hHandle<Project>()};
  hFilename const name = dataFile("props.offload");
  store.open(name);
  unsigned int const before = store.getNProperties();
  MessageLog log;
  // NUM_INLINES already exists with value 6. The attempt to set it to 3 is only reported, as the
  // final check confirms.
  store.addProperty(Property(hUCString("NUM_INLINES"), 3));
  store.addProperty(Property(hUCString("RATE%D"), 3));
  PropertyI more;
  more.addProperty(Property(hUCString("UNITS"), hString("FEET")));
  more.addProperty(Property(hUCString("ZZ"), 1));
  store.addProperties(more);
  store.removeProperty(hUCString("UNITS"));
  // Removal by position reports with an empty property name, as the last expected text shows.
  store.removeProperty(store.beginProperty());
  std::string const file = testText(name.getFilename());
  EXPECT_EQ(log.take(), (std::vector<std::string>{
                            "INFO:OffloadDiskStore::addProperty(): Offload DiskStore " + file +
                                " already contains property NUM_INLINES",
                            "ERROR:OffloadDiskStore::addProperty(): Offload DiskStore does not have property RATE%D",
                            "INFO:OffloadDiskStore::addProperty(): Offload DiskStore " + file +
                                " already contains property UNITS",
                            "ERROR:OffloadDiskStore::addProperty(): Offload DiskStore does not have property ZZ",
                            "ERROR:OffloadDiskStore::removeProperty(): OffloadDiskStore cannot remove property UNITS",
                            "ERROR:OffloadDiskStore::removeProperty(): OffloadDiskStore cannot remove property ",
                        }));
  EXPECT_EQ(store.getNProperties(), before);
  EXPECT_EQ(store.findProperty(hUCString("NUM_INLINES"))->getInt32(1), 6);
  EXPECT_FALSE(store.hasProperty(hUCString("ZZ")));
}

TEST_F(OffloadDiskStoreTest, ComparisonsAndTheDestructorReport) {
  hFilename const a = dataFile("a.offload");
  hFilename const b = dataFile("b.offload");
  // Equality compares the current data-file names of offload stores, so two stores opened on
  // a.offload are equal.
  OffloadDiskStore one{hHandle<Project>()}, same{hHandle<Project>()}, other{hHandle<Project>()};
  one.open(a);
  same.open(a);
  other.open(b);
  SegyDiskStore segy{hHandle<Project>()};
  // A store of another type is never equal to an offload store.
  EXPECT_FALSE(one == segy);
  EXPECT_TRUE(one != segy);
  EXPECT_TRUE(one == same);
  EXPECT_FALSE(one != same);
  EXPECT_FALSE(one == other);
  EXPECT_TRUE(one != other);

  MessageLog log;
  {
    // Only the store that is still open when destroyed reports; the closed one says nothing.
    OffloadDiskStore open{hHandle<Project>()};
    open.open(b);
    OffloadDiskStore closed{hHandle<Project>()};
  }
  EXPECT_EQ(log.take(), std::vector<std::string>{"INFO:OffloadDiskStore::~OffloadDiskStore:File " +
                                                 testText(b.getFilename()) + " was still open, closed it."});
}

// The checks run in a fixed order: class, subclass, options, offsets, grid, attribute list, each
// required attribute, then filename. Each case breaks one item, and only the first failing check
// is reported.
TEST_F(OffloadDiskStoreTest, CreationChecksItsArgumentsInOrder) {
  OffloadDiskStore store{hHandle<Project>()};
  std::string const prefix =
      "OffloadDiskStore::create: Creation of a seismic/offloadheader Store requires that ";
  // Builds full options except the named item. The class and subclass cases also drop offsets,
  // which shows that class and subclass are checked before offsets.
  auto without = [&](char const* missing) {
    auto options = std::make_shared<StoreCreationOptions>();
    if (std::string(missing) != "offsets") options->setOffsets(100.0, 200.0, 3);
    if (std::string(missing) != "grid") options->setGrid(4, 3, 10, 5, 20, 1, 25.0f, 12.5f);
    std::list<Attribute> attributes;
    for (Attribute const& a : setAttributes(8))
      if (std::string(missing) != testText(a.getName())) attributes.push_back(a);
    if (std::string(missing) != "attributes") options->setAttributeList(attributes);
    if (std::string(missing) != "filename") options->setFilename(OffloadFileSystemFiles::at("set"));
    return options;
  };
  struct Case {
    char const* className;
    char const* subClass;
    char const* missing;
    std::string text;
  };
  Case const cases[] = {
      {"stack", "offloadheader", "offsets", "class is seismic."},
      {"seismic", "offloaddisk", "offsets", "subClass is offloadhesder."},
      {"seismic", "offloadheader", "options", "StoreCreationOptions are supplied."},
      {"seismic", "offloadheader", "offsets", "StoreCreationOptions offsets are supplied."},
      {"seismic", "offloadheader", "grid", "StoreCreationOptions grid parameters are supplied."},
      {"seismic", "offloadheader", "attributes", "StoreCreationOptions AttributeList is supplied."},
      {"seismic", "offloadheader", "INLINE", "StoreCreationOptions AttributeList has a INLINE Attribute."},
      {"seismic", "offloadheader", "CROSSLINE", "StoreCreationOptions AttributeList has a CROSSLINE Attribute."},
      {"seismic", "offloadheader", "TRACE", "StoreCreationOptions AttributeList has a TRACE Attribute."},
      {"seismic", "offloadheader", "filename", "StoreCreationOptions has a filename supplied."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    auto options = without(c.missing);
    // In the "options" case, no options are passed at all.
    StoreCreationOptions const* given = std::string(c.missing) == "options" ? nullptr : options.get();
    EXPECT_EQ(failure([&] {
                store.create(storeName(), hLCString(c.className), hLCString(c.subClass), KeyList(), given);
              }),
              prefix + c.text);
    EXPECT_FALSE(store.isOpen());
  }
  // None of the refused creations wrote the header file.
  EXPECT_FALSE(std::filesystem::exists("set.offload"));

  // Creation by store name needs the store's project.
  StoreCreationOptions options;
  fullOptions(options);
  // With an empty project handle, creation by store name fails when the project is dereferenced,
  // and the text is the handle's own.
  EXPECT_EQ(failure([&] {
              store.create(hLCString("set"), hLCString("seismic"), hLCString("offloadheader"), KeyList(), &options);
            }),
            "hHandle::get(): Trying to get a NULL pointer");
}

TEST_F(OffloadDiskStoreTest, CreationWritesTheHeaderAndOneDataFilePerOffset) {
  std::filesystem::create_directories("d");
  OffloadDiskStore store(ProjectFactory::openProject(ProjectType::UNITTEST, "", "", "survey"));
  StoreCreationOptions options;
  fullOptions(options, "d/line7");
  options.setCompressed();
  store.create(hLCString("line7"), hLCString("seismic"), hLCString("offloadheader"), KeyList(), &options);
  EXPECT_TRUE(store.isOpen());
  EXPECT_EQ(store.getNProperties(), 0u);  // creation copies no properties
  EXPECT_EQ(store.getNInstances(), 12u);  // 4 inlines x 3 crosslines
  EXPECT_TRUE(std::filesystem::exists("d/line7.offload"));
  std::vector<OffloadAttributeFile*> const files = Probe::files(store);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(Probe::current(store), files[0]);
  // The current file's root is line700100: the header name followed by offset 100.
  EXPECT_EQ(testText(store.getName()), "line700100");
  // Closing flushes every data file, so each can be reopened read-only below.
  store.close();

  struct Expected {
    char const* name;
    char const* sequence;
    double offset;
  };
  // OFFSET_SEQUENCE counts the data files from 1, and the offset bins are 100, 300 and 500.
  Expected const expected[] = {{"d/line700100.offload", "1", 100.0},
                               {"d/line700300.offload", "2", 300.0},
                               {"d/line700500.offload", "3", 500.0}};
  for (Expected const& e : expected) {
    SCOPED_TRACE(e.name);
    ASSERT_TRUE(std::filesystem::exists(e.name));
    OffloadAttributeFile file(OffloadFileSystemFiles::at(e.name), AttributeFile::READONLY);
    EXPECT_EQ(propertyText(file, "OFFSET_SEQUENCE"), e.sequence);
    EXPECT_EQ(file.getOffsetBin(), e.offset);
    EXPECT_EQ(propertyText(file, "COMPRESSED"), "yes");
    // The grid: 4 inlines from 10 by 5, 3 crosslines from 20 by 1.
    std::vector<std::pair<char const*, char const*>> const grid = {
        {"NUM_INLINES", "4"},     {"FIRST_INLINE", "10"},    {"INLINE_INCREMENT", "5"}, {"LAST_INLINE", "25"},
        {"NUM_CROSSLINES", "3"},  {"FIRST_CROSSLINE", "20"}, {"CROSSLINE_INCREMENT", "1"},
        {"LAST_CROSSLINE", "22"}, {"CROSSLINE_INTERVAL", "25.000000"}, {"INLINE_INTERVAL", "12.500000"}};
    // Grid numbers are read back as property text, and the two intervals print with six decimals.
    for (auto const& g : grid) EXPECT_EQ(propertyText(file, g.first), g.second) << g.first;
    for (Attribute const& a : setAttributes(8)) EXPECT_TRUE(file.hasAttribute(a.getName())) << testText(a.getName());
  }
}

// A store opened on a data file cannot write. A created store can write, but only into its current
// file.
TEST_F(OffloadDiskStoreTest, WritingGuardsAndTheSummary) {
  OffloadDiskStore opened{hHandle<Project>()};
  opened.open(dataFile("plain.offload"));
  Attribute cdp = opened.getAttribute("CDP");
  values(cdp, {5});
  EXPECT_EQ(failure([&] { opened.write(cdp, 1, 1); }),
            "OffloadDiskStore::write(first, last): OffloadDiskStore is not created or opened for update.");
  EXPECT_EQ(failure([&] { opened.write(cdp, std::vector<unsigned int>{1}); }),
            "OffloadDiskStore::write(instanceList): OffloadDiskStore is not created or opened for update.");
  MessageLog log;
  // On an opened store, addAttribute neither adds anything nor reports.
  opened.addAttribute(int32Attribute("NEW"));
  EXPECT_TRUE(log.take().empty());
  std::ostringstream openedSummary;
  openedSummary << opened;
  // An opened store has no header file, so the summary shows an empty quoted name. Fold=1 is bin
  // 1's fold as set by dataFile.
  EXPECT_EQ(openedSummary.str(), "OffloadDiskStore: headerFile is \"\"\n  plain.offload Fold=1 # attribs=" +
                                     std::to_string(opened.getNAttributes()) + "\n\n");

  OffloadDiskStore store(ProjectFactory::openProject(ProjectType::UNITTEST, "", "", "survey"));
  StoreCreationOptions options;
  fullOptions(options, "w");
  createSet(store, options);
  unsigned int const attributes = store.getNAttributes();
  // On a created store, addAttribute reports an error and the attribute count stays the same.
  store.addAttribute(int32Attribute("NEW"));
  EXPECT_EQ(log.take(),
            std::vector<std::string>{"ERROR:OffloadDiskStore::addAttribute():Cannot add attribute to created store"});
  EXPECT_EQ(store.getNAttributes(), attributes);
  // addInstances changes nothing: the store still has 4 x 3 bins.
  store.addInstances(10);
  EXPECT_EQ(store.getNInstances(), 12u);

  std::ostringstream summary;
  summary << store;
  std::string const a = " # attribs=" + std::to_string(attributes) + "\n";
  // Freshly created data files have fold 0 at bin 1.
  EXPECT_EQ(summary.str(), "OffloadDiskStore: headerFile is \"w\"\n  w00100.offload Fold=0" + a +
                               "  w00300.offload Fold=0" + a + "  w00500.offload Fold=0" + a + "\n");

  // Writes by range and by list go to the current file, which flush writes out.
  store.openAttributeSet("w00300.offload");
  Attribute written = store.getAttribute("CDP");
  // The range write fills bins 1 to 3. The list write puts 42 in bin 12 and 41 in bin 11, so
  // reading back in bin order gives 41, 42.
  store.write(values(written, {7, 8, 9}), 1, 3);
  store.write(values(written, {42, 41}), std::vector<unsigned int>{12, 11});
  Attribute fold = store.getAttribute("CMP.FOLD");
  store.write(values(fold, std::vector<int>(12, 1)), 1, 12);
  // flush writes the current file, w00300, so a separate read-only open sees the new values.
  store.flush();
  OffloadAttributeFile check(OffloadFileSystemFiles::at("w00300.offload"), AttributeFile::READONLY);
  Attribute back = check.getAttribute("CDP");
  check.readList(back, {1, 2, 3, 11, 12});
  EXPECT_EQ(int32Of(back), (std::vector<int>{7, 8, 9, 41, 42}));
  OffloadAttributeFile untouched(OffloadFileSystemFiles::at("w00100.offload"), AttributeFile::READONLY);
  // w00100 received none of these writes, so its fold at bin 1 is still 0.
  EXPECT_EQ(untouched.getFold()[0], 0);
}

// Each data file of a set has its own group caches: switching files never
// answers from the file before.
TEST_F(OffloadDiskStoreTest, SwitchingFilesRebuildsTheIndexingTable) {
  OffloadDiskStore store(ProjectFactory::openProject(ProjectType::UNITTEST, "", "", "survey"));
  StoreCreationOptions options;
  fullOptions(options, "ix");
  createSet(store, options);
  std::vector<int> live(12, 1);
  for (int k : {0, 1}) {
    store.openAttributeSet(k == 0 ? "ix00100.offload" : "ix00300.offload");
    Attribute fold = store.getAttribute("CMP.FOLD");
    store.write(values(fold, live), 1, 12);
    Attribute written = store.getAttribute("CDP");
    // Bin i gets CDP 100 x (k + 1) + i mod 3. The first file therefore holds 100 to 102 and the
    // second 200 to 202.
    store.write(filled(written, 12, [k](unsigned int i) { return 100 * (k + 1) + int(i % 3); }), 1, 12);
  }
  store.openAttributeSet("ix00100.offload");
  Attribute cdp = store.getAttribute("CDP");
  store.getUnique(cdp, hUtlSort::SortOrder::ASCENDING);
  // Back on the first file, getUnique answers that file's values and not the second file's.
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{100, 101, 102}));
  store.openAttributeSet("ix00300.offload");
  store.getUnique(cdp, hUtlSort::SortOrder::ASCENDING);
  EXPECT_EQ(int32Of(cdp), (std::vector<int>{200, 201, 202}));
  std::vector<unsigned int> sizes;
  store.getGroupsAndSizes(cdp, sizes, hUtlSort::SortOrder::ASCENDING);
  // Each of the three CDPs recurs every third bin, so it appears 4 times among the 12 bins.
  EXPECT_EQ(sizes, (std::vector<unsigned int>{4, 4, 4}));
}

// A set written through the store reads back through the store factory.
TEST_F(OffloadDiskStoreTest, RoundTripThroughTheStoreFactory) {
  OffloadDiskStore store(ProjectFactory::openProject(ProjectType::UNITTEST, "", "", "survey"));
  StoreCreationOptions options;
  fullOptions(options, "trip");
  createSet(store, options);
  store.openAttributeSet("trip00300.offload");
  // TRACE has 8 samples per bin. Sample s of bin i is 10 x i + s, so every value is distinct and
  // exactly representable as a float.
  Attribute trace = store.getAttribute("TRACE");
  trace.resize(12, nullptr, nullptr, nullptr);
  for (unsigned int i = 1; i <= 12; ++i)
    for (int s = 0; s < trace.getLength(); ++s) trace.getFloat32Pointer(i)[s] = float(i) * 10.0f + float(s);
  Attribute written = store.getAttribute("CMP.FOLD");
  // Every bin gets fold 2, which is checked after reopening.
  store.write(values(written, std::vector<int>(12, 2)), 1, 12);
  store.write(trace, 1, 12);
  Attribute cdpWritten = store.getAttribute("CDP");
  store.write(filled(cdpWritten, 12, [](unsigned int i) { return 500 + int(i); }), 1, 12);
  // INLINE is generated from the grid: the grid's own numbers are written.
  Attribute inlines = store.getAttribute("INLINE");
  store.read(inlines, 1, 12);
  store.write(inlines, 1, 12);
  store.close();
  // After close, the current filename is empty.
  EXPECT_TRUE(store.getCurrentFilename() == hFilename());

  // For a flat data file, the factory returns an OffloadDiskStore opened by file, and its name is
  // the file's root.
  hHandle<Store> opened =
      StoreFactory::openStore(StoreDescription(OffloadFileSystemFiles::at("trip00300.offload")), hLCString(), nullptr);
  ASSERT_NE(dynamic_cast<OffloadDiskStore*>(opened.get()), nullptr);
  EXPECT_EQ(testText(opened->getName()), "trip00300");
  EXPECT_EQ(opened->getNInstances(), 12u);
  Attribute back = opened->getAttribute("TRACE");
  opened->read(back, 1, 12);
  for (unsigned int i = 1; i <= 12; ++i)
    for (int s = 0; s < trace.getLength(); ++s)
      ASSERT_EQ(back.getFloat32Pointer(i)[s], trace.getFloat32Pointer(i)[s]) << i << " " << s;
  Attribute cdp = opened->getAttribute("CDP");
  opened->read(cdp, 1, 12);
  EXPECT_EQ(int32Of(cdp), steps(501, 512, 1));
  Attribute lines = opened->getAttribute("INLINE");
  opened->read(lines, 1, 12);
  // INLINE read back after reopening equals the values that were read and written before close.
  EXPECT_EQ(int32Of(lines), int32Of(inlines));
  Attribute fold = opened->getAttribute("CMP.FOLD");
  opened->read(fold, 1, 12);
  EXPECT_EQ(int32Of(fold), std::vector<int>(12, 2));

  // A header-file name is refused by the data file's open.
  EXPECT_NE(failure([&] {
              StoreFactory::openStore(StoreDescription(OffloadFileSystemFiles::at("trip.offload")), hLCString(),
                                      nullptr);
            }),
            "<nothing raised>");
}

// A write that fails when the store is closed reaches the caller, also from
// a data file that is no longer current, and the store ends closed.
TEST_F(OffloadDiskStoreTest, CloseRaisesAFailedWriteBack) {
  OffloadDiskStore store(ProjectFactory::openProject(ProjectType::UNITTEST, "", "", "survey"));
  StoreCreationOptions options;
  fullOptions(options, "full");
  createSet(store, options);
  Attribute cdp = store.getAttribute("CDP");
  // full00100 receives a write and then stops being current, so close has to write it back as a
  // non-current file.
  store.write(values(cdp, {1, 2, 3}), 1, 3);
  store.openAttributeSet("full00300.offload");

  // Writes past the first byte of any file now fail (EFBIG).
  struct rlimit const saved = [] {
    struct rlimit r;
    getrlimit(RLIMIT_FSIZE, &r);
    return r;
  }();
  // Normally SIGXFSZ would end the process when a write exceeds the size limit. With the signal
  // ignored, the write fails with an error instead.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tiny = saved;
  tiny.rlim_cur = 1;
  // Only the soft limit is lowered, so the saved limits can be restored afterwards.
  setrlimit(RLIMIT_FSIZE, &tiny);
  std::string const raised = failure([&] { store.close(); });
  // The limits are restored right after the close, before any assertion, so that later tests can
  // write files.
  setrlimit(RLIMIT_FSIZE, &saved);
  // The raised text names full00100.offload, the file that was no longer current when the store
  // closed.
  EXPECT_NE(raised.find("full00100.offload"), std::string::npos) << raised;
  EXPECT_FALSE(store.isOpen());
  // close released every data file even though the write back failed.
  EXPECT_TRUE(Probe::files(store).empty());
}

}  // namespace
