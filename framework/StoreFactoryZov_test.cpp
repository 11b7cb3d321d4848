// Zov trace files through the store factory: identification in any letter
// case, the plain trace-file store, the automatic choice of a format
// specification only when the open options ask for it, named
// specifications, and created trace files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "decorators/AttributeMappingDecorator.h"
#include "framework/StoreFactory.h"
#include "framework/StoreOpenOptions.h"
#include "model/KeyList.h"
#include "naming/StoreDescription.h"
#include "stores/trace/ZovDiskStore.h"
#include "stores/trace/testing/ZovFormatMaps.h"
#include "stores/trace/testing/ZovStoreFixture.h"
#include "utility/testing/TestSupport.h"

namespace {

class StoreFactoryZovTest : public ZovStoreFixture {
 protected:
  // Builds a description of the flat file at path with a format name and a format specification;
  // the empty defaults leave both for the factory to identify or choose.
  static StoreDescription flat(std::string const& path, char const* format = "", char const* spec = "") {
    StoreDescription d{hFilename(path.c_str())};
    d.setFileFormat(format);
    d.setFormatSpec(spec);
    return d;
  }
};

// Every case must open, through the factory alone, as an opened ZovDiskStore of no project with
// the expected number of traces. The cases cover extensions in upper, lower and mixed case with no
// format given, and .bin files, whose extension no format lists, opened by the format names
// "ZovCst" and "zov".
TEST_F(StoreFactoryZovTest, IdentifiedInAnyLetterCaseAndOpenedAsThePlainStore) {
  zovtest::Layout l;
  // The tape image of the .DaT case is made from this layout; that case expects 6 instances.
  l.traces = zovtest::traces(6, 4, 5, [](int, int) { return 0u; });
  struct Case {
    std::string path;
    char const* format;
    unsigned instances;
  };
  std::vector<Case> const cases = {
      {traceFile("line.CST", 7, 3, 4), "", 3},
      {traceFile("line.cst", 7, 4, 4), "", 4},
      {traceFile("line.Zov", 7, 5, 4), "", 5},
      {file("image.DaT", zovtest::tapeImage(l)), "", 6},
      {traceFile("named.bin", 7, 2, 4), "ZovCst", 2},
      {traceFile("zov.bin", 7, 7, 4), "zov", 7},
  };
  for (Case const& c : cases) {
    StoreDescription const d = flat(c.path, c.format);
    hHandle<Store> store = StoreFactory::openStore(d, hLCString(), nullptr);
    // A null result means the factory gave another store class or put the disk store under a
    // decorator.
    ZovDiskStore* zov = dynamic_cast<ZovDiskStore*>(store.get());
    ASSERT_NE(zov, nullptr) << c.path;
    EXPECT_TRUE(zov->isOpen());
    EXPECT_EQ(zov->getNInstances(), c.instances) << c.path;
    // The factory's disk stores are made with an empty project handle, so the opened store reports
    // none.
    EXPECT_TRUE(store->getProject().isEmpty());
    EXPECT_EQ(testText(d.getFileFormat()), c.format);  // the caller's description is unchanged
    store->close();
  }
  // The failure comes from ZovDiskStore::open rather than from the factory, so the .cst extension
  // alone identified the missing file and the disk store was reached.
  expectUtlExcept([&] { StoreFactory::openStore(flat(directory.file("missing.cst")), hLCString(), nullptr); },
                  "The file '" + directory.file("missing.cst") + "' does not exist!", "ZovDiskStore::open");
}

// Only a description with no format of its own, identified with options that call
// setAutoSpecifyCSTFiles(true), gets a chosen specification. Only then does the factory put the
// opened trace file under an AttributeMappingDecorator.
TEST_F(StoreFactoryZovTest, TheAutomaticChoiceOnlyWhenTheOptionsAskForIt) {
  // The maps written here are the ones among which the chosen "3dShotGathers" and the named
  // "2dStack" of the next case are looked up.
  zovtest::writeFormatMaps(directory.file("rel/SystemFiles/"));
  std::string const path = traceFile("shots_3d_gth.cst", 7, 30, 4);  // one shot (WORD02 0) of 30 traces
  StoreOpenOptions plain;
  StoreOpenOptions automatic;
  automatic.setAutoSpecifyCSTFiles(true);
  // Without the request, or with a format of its own, nothing is chosen.
  for (StoreOpenOptions const* options : std::vector<StoreOpenOptions const*>{nullptr, &plain}) {
    StoreDescription d = flat(path);
    // identifyFileFormat works on d in place and returns true when the file is identified, while
    // the specification stays empty.
    EXPECT_TRUE(StoreFactory::identifyFileFormat(d, options));
    EXPECT_EQ(testText(d.getFormatSpec()), "");
    // A fresh description is passed, so identification inside openStore starts again from nothing
    // rather than from what identifyFileFormat left in d.
    hHandle<Store> store = StoreFactory::openStore(flat(path), hLCString(), options);
    EXPECT_NE(dynamic_cast<ZovDiskStore*>(store.get()), nullptr);
    store->close();
  }
  // A format named in the description ("zovcst", lower case here) keeps the plain store even with
  // the automatic options.
  hHandle<Store> named = StoreFactory::openStore(flat(path, "zovcst"), hLCString(), &automatic);
  EXPECT_NE(dynamic_cast<ZovDiskStore*>(named.get()), nullptr);
  named->close();
  // Asked for: the shot gathers group the traces; their map gives the keys.
  StoreDescription asked = flat(path);
  EXPECT_TRUE(StoreFactory::identifyFileFormat(asked, &automatic));
  EXPECT_EQ(testText(asked.getFormatSpec()), "3dShotGathers");
  // Opening repeats the choice on a fresh description. The decorator keeps the 30 traces of the
  // file and takes its key list from the chosen map, whose first key is SHOT.
  hHandle<Store> mapped = StoreFactory::openStore(flat(path), hLCString(), &automatic);
  ASSERT_NE(dynamic_cast<AttributeMappingDecorator*>(mapped.get()), nullptr);
  EXPECT_EQ(testText(mapped->getKeyList().findName(1, nullptr)), "SHOT");
  EXPECT_EQ(mapped->getNInstances(), 30u);
  mapped->close();
}

// A format specification is looked up as an attribute-mapping file. An unknown name fails in
// StoreFactory::openStore, a single blank counts as no specification and opens the plain store,
// and "2dStack" opens mapped.
TEST_F(StoreFactoryZovTest, ANamedSpecificationNeedsItsMappingFile) {
  zovtest::writeFormatMaps(directory.file("rel/SystemFiles/"));
  std::string const path = traceFile("line.cst", 7, 3, 4);
  expectUtlExcept([&] { StoreFactory::openStore(flat(path, "", "nosuch"), hLCString(), nullptr); },
                  "Could not find the attribute mapping file 'nosuch'!", "StoreFactory::openStore");
  hHandle<Store> blank = StoreFactory::openStore(flat(path, "", " "), hLCString(), nullptr);
  EXPECT_NE(dynamic_cast<ZovDiskStore*>(blank.get()), nullptr);
  blank->close();
  hHandle<Store> stack = StoreFactory::openStore(flat(path, "", "2dStack"), hLCString(), nullptr);
  ASSERT_NE(dynamic_cast<AttributeMappingDecorator*>(stack.get()), nullptr);
  Attribute cdp = stack->getAttribute("CDP");
  // Reads CDP for instances 1 to 3, so instance 1 of the attribute holds the first; the map turns
  // them into 100, 101 and 102.
  stack->read(cdp, 1, 3);
  EXPECT_EQ(std::vector<int>(cdp.getInt32Pointer(1), cdp.getInt32Pointer(1) + 3), (std::vector<int>{100, 101, 102}));
  stack->close();
}

// A trace file with a map of its own name beside it opens mapped, without a specification.
TEST_F(StoreFactoryZovTest, AMapBesideTheTraceFileIsApplied) {
  std::string const path = traceFile("line.cst", 7, 4, 4);
  // The map is named after the trace file with an "f" appended and lies beside it; its key list
  // names ffid, which the store reports in upper case as FFID.
  file("line.cstf", "!KEYLIST ffid\nffid:int32 = word01 * 10 + word19\n");
  hHandle<Store> store = StoreFactory::openStore(flat(path), hLCString(), nullptr);
  ASSERT_NE(dynamic_cast<AttributeMappingDecorator*>(store.get()), nullptr);
  EXPECT_EQ(testText(store->getKeyList().findName(1, nullptr)), "FFID");
  Attribute ffid = store->getAttribute("FFID");
  store->read(ffid, 1, 4);
  EXPECT_EQ(std::vector<int>(ffid.getInt32Pointer(1), ffid.getInt32Pointer(1) + 4),
            (std::vector<int>{11, 21, 31, 41}));
  Attribute trace = store->getAttribute("TRACE");  // passed through from the trace file
  // Reading only instance 4 puts that trace at instance 1 of the attribute, so [2] is its third
  // sample.
  store->read(trace, 4, 4);
  EXPECT_EQ(trace.getFloat32Pointer(1)[2], 42.0f);
  store->close();
}

// Creating through the factory a file with a .CST extension gives a ZovDiskStore in its creating
// state, and what is written opens again through the factory by the same extension.
TEST_F(StoreFactoryZovTest, CreatingACstFileWritesAPlainTraceFile) {
  std::string const path = directory.file("new.CST");
  // No format is given; the subclass "sub" and an empty key list are passed on.
  hHandle<Store> store = StoreFactory::createStore(flat(path), hLCString("sub"), KeyList(), nullptr);
  ZovDiskStore* zov = dynamic_cast<ZovDiskStore*>(store.get());
  ASSERT_NE(zov, nullptr);
  EXPECT_TRUE(zov->isCreating());
  EXPECT_TRUE(store->getProject().isEmpty());
  store->addAttribute(Attribute("TRACE", "TRACE", hFLOAT32, 4, 2.0, 0.0));
  store->addInstances(3);
  Attribute trace("TRACE", "TRACE", hFLOAT32, 4, 2.0, 0.0);
  trace.resize(3, nullptr, nullptr, nullptr);
  // Instances count from 1 and samples from 0: trace k, sample j holds k * 10 + j, so trace 3,
  // sample 3 holds 33.
  for (unsigned k = 1; k <= 3; ++k)
    for (int j = 0; j < 4; ++j) trace.getFloat32Pointer(k)[j] = static_cast<float>(k * 10 + j);
  store->write(trace, 1, 3);
  store->close();
  hHandle<Store> back = StoreFactory::openStore(flat(path), hLCString(), nullptr);
  ZovDiskStore* read = dynamic_cast<ZovDiskStore*>(back.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->getNInstances(), 3u);
  // The length read back is the 4 samples the TRACE attribute was added with.
  EXPECT_EQ(read->getLength(), 4);
  Attribute values = back->getAttribute("TRACE");
  // Instance 3 alone lands at instance 1 of values; its sample 3 is 3 * 10 + 3 = 33, as written
  // above.
  back->read(values, 3, 3);
  EXPECT_EQ(values.getFloat32Pointer(1)[3], 33.0f);
  back->close();
}

}  // namespace
