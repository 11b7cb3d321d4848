/*
 * Tests how FdmDiskStore opens a file and what it offers once open. The format and specification
 * words pick the subclass, the trace attribute and the interpolation step. The tests also cover
 * the attributes, keys and grid properties, the single attribute set, close and reopen, opens that
 * are refused, and calls the store does not support. Each test writes a grid file through the
 * fixture, opens a store on it from a description or a bare filename, and checks refusals by the
 * "reason|method" text that reasonAndMethod returns.
 */
#include "stores/text/FdmDiskStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "geometry/CMPGrid.h"
#include "model/AttributeMatch.h"
#include "model/Property.h"
#include "stores/text/testing/FdmStoreFixture.h"

namespace {

using fdmtest::Grid;

// Adds nothing to FdmStoreFixture; the tests only need its writing, describing and reading
// helpers.
class FdmDiskStoreTest : public FdmStoreFixture {};

// Every case uses the same 11 x 5 numbering file, so only the format and specification decide the
// results.
TEST_F(FdmDiskStoreTest, SpecificationChoosesSubclassTraceAndInterpolation) {
  struct Case {
    char const* format;
    char const* spec;
    char const* subclass;
    char const* trace;
    unsigned int instances;
  };
  // The numbering grid: 11 x 5 nodes, crosslines 100..200 by 10, inlines 1..9 by 2.
  Case const cases[] = {
      {"fdm", "time_rms", "gridded_time_rms", "VELTRACE.RMS", 55},
      {"fdm", "time_interval", "gridded_time_interval", "VELTRACE.INTERVAL", 55},
      {"fdm", "time_foc", "gridded_time_foc", "VELTRACE.FOCONSTANTS", 55},
      {"fdm", "depth_interval", "gridded_depth_interval", "VELTRACE.DEFAULT", 55},
      {"fdm", "", "gridded_default", "VELTRACE.DEFAULT", 55},
      {"fdm", "x/asis", "x", "VELTRACE.DEFAULT", 55},
      {"fdm", "x/intrp/2", "x", "VELTRACE.DEFAULT", 51 * 5},
      {"fdm", "x/intrp", "x", "VELTRACE.DEFAULT", 55},
      {"fdm", "x/intrp/abc", "x", "VELTRACE.DEFAULT", 101 * 9},
      {"fdm", "x/intrp/+3", "x", "VELTRACE.DEFAULT", 34 * 3},
      {"fdm", "x/other/3", "x", "VELTRACE.DEFAULT", 55},
      {"fdm", "time_rms/intrp/1/more", "time_rms", "VELTRACE.DEFAULT", 909},
      // Kept whole only for the format "fdm".
      {"FDM", "time_rms", "gridded_default", "VELTRACE.DEFAULT", 55},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.spec);
    FdmDiskStore store{hHandle<Project>()};
    store.open(describe(write("velo.fdm", fdmtest::numberingGrid()), c.format, c.spec));
    EXPECT_TRUE(store.isOpen());
    // The class is "velocity" for every case, whatever the specification.
    EXPECT_EQ(testText(store.getClass()), "velocity");
    EXPECT_EQ(testText(store.getSubClass()), c.subclass);
    EXPECT_EQ(store.getNInstances(), c.instances);
    std::list<Attribute> const attributes = store.getAttributeList();
    // There are three attributes: INLINE, CROSSLINE, and the trace attribute last, which is why
    // back() is the trace.
    ASSERT_EQ(attributes.size(), 3u);
    EXPECT_EQ(testText(attributes.back().getName()), c.trace);
    EXPECT_EQ(testText(attributes.back().getClass()), c.trace);
  }
}

TEST_F(FdmDiskStoreTest, InterpolatedGridOfTheNumberingFile) {
  struct Case {
    char const* spec;
    unsigned int instances;
    int lastCrossline;
    int lastInline;
  };
  // Step 3 stops at the last multiple below the end: crossline 100 + 33 * 3 = 199 and inline 1 + 2
  // * 3 = 7, giving 34 x 3 = 102 instances. Step 1000 keeps only the first node.
  for (Case const c : {Case{"v/intrp/1", 909, 200, 9}, Case{"v/intrp/3", 102, 199, 7},
                       Case{"v/intrp/10", 11, 200, 1}, Case{"v/intrp/1000", 1, 100, 1}}) {
    SCOPED_TRACE(c.spec);
    auto store = open(fdmtest::numberingGrid(), c.spec);
    unsigned int const n = store->getNInstances();
    EXPECT_EQ(n, c.instances);
    EXPECT_EQ(keys(*store, "CROSSLINE", {1, n}), (std::vector<int>{100, c.lastCrossline}));
    EXPECT_EQ(keys(*store, "INLINE", {1, n}), (std::vector<int>{1, c.lastInline}));
  }
}

TEST_F(FdmDiskStoreTest, AttributesKeysAndGridProperties) {
  Grid g = fdmtest::numberingGrid();
  // Non-default z and origin values, so that the trace attribute and the survey origin can be
  // traced back to the header.
  g.zOrigin = 8.0f;
  g.zIncrement = 2.0f;
  g.xOrigin = 1000.0f;
  g.yOrigin = 2000.0f;
  auto store = open(g, "time_rms");
  EXPECT_EQ(store->getVersion(), 1);
  EXPECT_EQ(store->getNAttributes(), 3u);
  std::vector<std::string> names;
  for (Attribute const& a : store->getAttributeList()) names.push_back(testText(a.getName()));
  EXPECT_EQ(names, (std::vector<std::string>{"INLINE", "CROSSLINE", "VELTRACE.RMS"}));
  Attribute const trace = store->getAttribute("VELTRACE.RMS");
  EXPECT_EQ(trace.getDataType(), hFLOAT32);
  // The trace length is the number of samples per trace (the numbering grid's two). The sample
  // rate and first time come from zIncrement and zOrigin.
  EXPECT_EQ(trace.getLength(), 2);
  EXPECT_EQ(trace.getSampleRate(), 2.0);
  EXPECT_EQ(trace.getFirstTime(), 8.0);
  EXPECT_EQ(store->getAttribute("INLINE").getDataType(), hINT32);
  EXPECT_TRUE(store->hasAttribute("CROSSLINE"));
  EXPECT_FALSE(store->hasAttribute("CMP"));
  EXPECT_TRUE(store->getAttributeList("INLINE", AttributeMatch::EXACT_CLASS).empty());
  KeyList const keys = store->getKeyList();
  ASSERT_EQ(keys.getNKeys(), 2u);
  EXPECT_EQ(testText(keys.findName(1, nullptr)), "INLINE");
  EXPECT_EQ(testText(keys.findName(2, nullptr)), "CROSSLINE");

  // The CMPGrid is built from the store's properties, so these checks show that the header's
  // numbering, spacing and origin reach those properties.
  CMPGrid grid(*store);
  EXPECT_EQ(grid.getFirstCrossline(), 100);
  EXPECT_EQ(grid.getCrosslineInc(), 10);
  EXPECT_EQ(grid.getNumCrosslines(), 11);
  EXPECT_EQ(grid.getFirstInline(), 1);
  EXPECT_EQ(grid.getInlineInc(), 2);
  EXPECT_EQ(grid.getNumInlines(), 5);
  // These are the node spacings of the numbering grid: X nodes 100 m apart and Y nodes 200 m
  // apart.
  EXPECT_EQ(grid.getCrosslineInterval(), 100.0f);
  EXPECT_EQ(grid.getInlineInterval(), 200.0f);
  EXPECT_EQ(grid.getSurveyOrigin().getX(), 1000.0);
  EXPECT_EQ(grid.getSurveyOrigin().getY(), 2000.0);
  EXPECT_EQ(grid.getUnits(), CMPBasicGrid::METERS);
  EXPECT_EQ(grid.getOrdering(), CMPBasicGrid::ALONG_INLINES);
  auto units = store->findProperty(hUCString("VELOCITY_UNITS"));
  ASSERT_NE(units, store->endProperty());
  EXPECT_EQ(testText(units->getString(1)), "METERS");
  // All 20 properties are present; VELOCITY_UNITS is the one checked by value.
  EXPECT_EQ(store->getNProperties(), 20u);
}

TEST_F(FdmDiskStoreTest, NamesAndTheOneAttributeSet) {
  FdmDiskStore store{hHandle<Project>()};
  // getName raises until a file is open, and the message names the method.
  EXPECT_EQ(reasonAndMethod([&] { store.getName(); }),
            "Fdm Disk File has not been opened yet!|FdmDiskStore::getName");
  EXPECT_FALSE(store.isOpen());
  store.open(describe(write("velo.fdm", Grid())));
  // The store name, the attribute set name and the primary set name are all the file name without
  // its extension.
  EXPECT_EQ(testText(store.getName()), "velo");
  EXPECT_EQ(testText(store.getAttributeSetName()), "velo");
  EXPECT_EQ(testText(store.getPrimaryAttributeSetName()), "velo");
  // The list starts with a stale entry to show that getAttributeSetList replaces the contents
  // rather than appending.
  std::list<hLCString> sets{hLCString("stale")};
  store.getAttributeSetList(sets);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(testText(sets.front()), "velo");
  EXPECT_EQ(store.getAttributeSetList().size(), 1u);
  // Only a blank name or the store's own name is accepted; any other name is refused.
  store.openAttributeSet(hLCString());
  store.openAttributeSet(hLCString("velo"));
  EXPECT_EQ(reasonAndMethod([&] { store.openAttributeSet(hLCString("other")); }),
            "Invalid attribute set name 'other', only blank or 'velo' acceptable!|FdmDiskStore::openAttributeSet");
  EXPECT_EQ(reasonAndMethod([&] { store.getAttribute("CMP"); }),
            "Attribute CMP does not exist in file " + release.localPath("velo.fdm") + ".|FdmDiskStore::getAttribute");
  // Both comparisons answer false, even for a store compared with itself.
  EXPECT_FALSE(store == store);
  EXPECT_FALSE(store != store);
  // setAttributeClass leaves the class of INLINE unchanged.
  store.setAttributeClass("INLINE", "other");
  EXPECT_EQ(testText(store.getAttribute("INLINE").getClass()), "INLINE");
  std::vector<std::string> types;
  // The subclass types are listed in alphabetical order; gridded_default is not among them.
  for (hLCString const& s : FdmDiskStore::getFDMSubclassTypes()) types.push_back(testText(s));
  EXPECT_EQ(types, (std::vector<std::string>{"gridded_depth_interval", "gridded_time_foc", "gridded_time_interval",
                                             "gridded_time_rms"}));
}

TEST_F(FdmDiskStoreTest, CloseThenReopenKeepsOnlyTheInterpolation) {
  FdmDiskStore store{hHandle<Project>()};
  std::string const path = write("velo.fdm", fdmtest::numberingGrid());
  // "rms" is not a subclass word, but the step 3 still applies: 34 x 3 = 102 instances.
  store.open(describe(path, "fdm", "rms/intrp/3"));
  EXPECT_EQ(store.getNInstances(), 102u);
  store.close();
  EXPECT_FALSE(store.isOpen());
  // Closing empties the attributes, the keys, the class and the subclass.
  EXPECT_EQ(store.getNAttributes(), 0u);
  EXPECT_EQ(store.getKeyList().getNKeys(), 0u);
  EXPECT_TRUE(store.getClass().isEmpty());
  EXPECT_TRUE(store.getSubClass().isEmpty());
  store.close();  // closing twice is harmless
  // Reopening by bare filename resets the subclass and trace to the defaults but keeps step 3.
  // That is why crossline 103 is the second instance.
  store.open(hFilename(path.c_str()));
  EXPECT_TRUE(store.isOpen());
  EXPECT_EQ(testText(store.getSubClass()), "gridded_default");
  EXPECT_EQ(testText(store.getAttributeList().back().getName()), "VELTRACE.DEFAULT");
  EXPECT_EQ(store.getNInstances(), 102u);
  EXPECT_EQ(keys(store, "CROSSLINE", {2}), std::vector<int>{103});
}

TEST_F(FdmDiskStoreTest, RefusedOpensLeaveTheStoreAsItWas) {
  auto store = open(Grid(), "time_rms");
  std::string const other = write("other.fdm", fdmtest::numberingGrid());
  // Opening a second file on an open store fails when its INLINE key is added again. The checks
  // below show that the first file, its 6 instances and its last trace stay served.
  EXPECT_EQ(reasonAndMethod([&] { store->open(hFilename(other.c_str())); }),
            "INLINE already exists in this KeyList.|KeyList::addKey()");
  EXPECT_TRUE(store->isOpen());
  EXPECT_EQ(store->getNInstances(), 6u);
  EXPECT_EQ(testText(store->getName()), "velo");
  EXPECT_EQ(rangeTraces(*store, 6, 6), (std::vector<float>{1200, 1201, 1202, 1203}));
}

TEST_F(FdmDiskStoreTest, FilesAndDescriptionsThatOpenNoStore) {
  struct Case {
    char const* what;
    std::function<void(Grid&)> change;
    char const* spec;
    std::string expected;
  };
  Case const cases[] = {
      {"invalid header", [](Grid& g) { g.rawCount = true, g.countWord = 0.0f; }, "",
       "Number of Crossline must be >0"},
      {"crossline increment below 1", [](Grid& g) { g.crosslineIncrement = 0.5f; }, "",
       "The crossline and inline number increments of file '$' (0.5 and 1) must not be 0.|"
       "FdmDiskStore::open(hFilename)"},
      {"inline increment 0", [](Grid& g) { g.inlineIncrement = 0.0f; }, "x/intrp/2",
       "The crossline and inline number increments of file '$' (1 and 0) must not be 0.|"
       "FdmDiskStore::open(hFilename)"},
      {"step 0", [](Grid&) {}, "x/intrp/0",
       "The interpolation step 0 for file '$' must be at least 1.|FdmDiskStore::open(hFilename)"},
      {"lone sign", [](Grid&) {}, "x/intrp/-",
       "The interpolation step 0 for file '$' must be at least 1.|FdmDiskStore::open(hFilename)"},
      {"negative step", [](Grid&) {}, "x/intrp/-2",
       "The interpolation step -2 for file '$' must be at least 1.|FdmDiskStore::open(hFilename)"},
      {"no samples", [](Grid& g) { g.nz = 0; }, "",
       "The file '$' has 2 inlines of 0 samples: both counts must be at least 1.|FdmDiskReader::setFile"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Grid g;
    c.change(g);
    std::string const path = write("bad.fdm", g);
    std::string expected = c.expected;
    // '$' stands for the path of the written file, which the messages quote.
    if (expected.find('$') != std::string::npos) expected.replace(expected.find('$'), 1, path);
    FdmDiskStore store{hHandle<Project>()};
    std::string const outcome = reasonAndMethod([&] { store.open(describe(path, "fdm", c.spec)); });
    // An expectation without '|' is compared only as a prefix of the outcome.
    if (expected.find('|') == std::string::npos)
      EXPECT_EQ(outcome.substr(0, expected.size()), expected);
    else
      EXPECT_EQ(outcome, expected);
    // Each refusal leaves the store closed with no attributes, and the same store object then
    // opens a good file.
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(store.getNAttributes(), 0u);
    // The store opens a good file afterwards (without interpolation: a
    // refused step stays with the store).
    store.open(describe(write("good.fdm", Grid()), "fdm", "x/asis"));
    EXPECT_TRUE(store.isOpen());
  }
  FdmDiskStore store{hHandle<Project>()};
  // More traces than a grid numbers: the count is given whole (a header
  // alone makes the file).
  Grid wide;
  // 100000 crosslines times 30000 inlines makes the 3000000000 traces that the message quotes.
  wide.nx = 100000;
  wide.ny = 30000;
  std::string const widePath = release.localPath("wide.fdm");
  std::vector<unsigned char> const header = fdmtest::header(wide);
  // Only the header is written. The refusal comes from the trace count alone, before any trace
  // data is needed.
  std::ofstream(widePath, std::ios::binary)
      .write(reinterpret_cast<char const*>(header.data()), static_cast<std::streamsize>(header.size()));
  EXPECT_EQ(reasonAndMethod([&] { store.open(describe(widePath)); }),
            "The file '" + widePath + "' holds 3000000000 traces, more than a grid can number.|"
            "FdmDiskStore::open(hFilename)");
  // A description with no flat file is refused in the description overload.
  EXPECT_EQ(reasonAndMethod([&] { store.open(StoreDescription()); }),
            "StoreDescription must contain a flat file.|FdmDiskStore::open(StoreDescription)");
  // The exact text depends on the failing file open, so it is only required that something was
  // raised.
  EXPECT_NE(reasonAndMethod([&] { store.open(hFilename(release.localPath("missing.fdm").c_str())); }),
            "<nothing raised>");
  EXPECT_FALSE(store.isOpen());
}

TEST_F(FdmDiskStoreTest, WritingAndStoreNamesAreRefused) {
  auto store = open(Grid());
  // The five-argument open that names a store is refused with a usage message.
  EXPECT_EQ(reasonAndMethod([&] { store->open(hLCString("a"), 1, hLCString(), hLCString(), nullptr); }),
            "Usage: open(filename)|DiskStore::Open");
  Attribute trace = store->getAttributeList().back();
  // The store reads a trace, while writing and adding instances both raise.
  store->read(trace, 1, 1);
  EXPECT_NE(reasonAndMethod([&] { store->write(trace, 1, 1); }), "<nothing raised>");
  EXPECT_NE(reasonAndMethod([&] { store->addInstances(1); }), "<nothing raised>");
}

}  // namespace
