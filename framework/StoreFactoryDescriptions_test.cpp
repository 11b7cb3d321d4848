// The store factory's operations on store descriptions: identification of
// flat files, the flat-file stores by format, in-memory and project stores.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/StoreFactory.h"
#include "framework/StoreOpenOptions.h"
#include "framework/testing/FactoryQueues.h"
#include "framework/testing/ProjectFactoryDoubles.h"
#include "framework/testing/RecordingStore.h"
#include "model/KeyList.h"
#include "naming/StoreDescription.h"
#include "naming/testing/NamingTables.h"
#include "stores/text/AsciiDiskStore.h"
#include "stores/text/FdmDiskStore.h"
#include "stores/text/ShapefileDiskStore.h"
#include "stores/text/testing/FdmTestFiles.h"
#include "stores/text/testing/ShapefileTestSupport.h"
#include "stores/trace/SegdDiskStore.h"
#include "stores/trace/SegyDiskStore.h"
#include "stores/trace/testing/SegdTestSupport.h"
#include "stores/trace/testing/SegyTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

// Fixture for StoreFactory's description operations, working on files under the current directory.
class StoreFactoryDescriptionsTest : public QuietTest {
  // First made and last gone: the naming tables are fresh for the case.
  NamingTablesScope myNamingTables;

 protected:
  // Members are built before this body runs, so the naming tables and release already exist here.
  StoreFactoryDescriptionsTest() { release.system("SystemPropertyTable2.txt", ""); }
  // Clears the factory queues after each case, so queued stores do not carry over to the next one.
  void TearDown() override { clearFactoryQueues(); }

  // Absolute names, so expected messages built with path match the names the stores report.
  std::string path(std::string const& name) const {
    return std::filesystem::current_path().string() + "/" + name;
  }
  // With format and spec left blank, openStore and createStore must identify the file or fall back
  // to its extension.
  StoreDescription flat(std::string const& name, char const* format = "", char const* spec = "") const {
    StoreDescription d(hFilename(hString(path(name).c_str())));
    d.setFileFormat(format);
    d.setFormatSpec(spec);
    return d;
  }
  // A SEG-Y file of 2 traces under name.
  void writeSegy(std::string const& name) const { segytest::SegyFileBytes(true, 5, 3, 2).write(path(name)); }

  // Declared last, so it is built after myNamingTables and destroyed before it.
  segytest::SegyRelease release;
};

TEST_F(StoreFactoryDescriptionsTest, IdentifyFileFormat) {
  struct Case {
    char const* file;
    char const* spec;
    bool result;
    char const* format;
    char const* storeClass;
  };
  // Worked cases: "a.SHP" misses the exact shapefile extensions, has no spec, and the search finds
  // no file, so the result is false and nothing is set. "a.CST" matches case-insensitively and
  // gives zovcst. "a.segy" with spec "k" passes through the specification shortcut, so the result
  // is true with no format.
  Case const cases[] = {
      {"a.shp", "", true, "shapefile", "shapes"},
      {"a.shx", "", true, "shapefile", "shapes"},
      {"a.dbf", "k", true, "shapefile", "shapes"},
      // Only the lower-case shapefile extensions; these go on to the ASCII
      // recognition, which finds no file and so no format.
      {"a.SHP", "", false, "", ""},
      {"a.CST", "", true, "zovcst", "seismic"},
      {"a.zov", "k", true, "zovcst", "seismic"},
      {"a.Dat", "", true, "zovdat", "seismic"},
      {"a.SGY", "k", true, "segy", "seismic"},
      {"a.segy", "k", true, "", ""},
      {"a.segy", "", false, "", ""},
      {"a.segd", "", false, "", ""},
      {"noextension", "", false, "", ""},
  };
  // Default options, which ask for no Zov specification.
  StoreOpenOptions plain;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.file);
    StoreDescription d = flat(c.file, "", c.spec);
    EXPECT_EQ(StoreFactory::identifyFileFormat(d, &plain), c.result);
    EXPECT_EQ(testText(d.getFileFormat()), c.format);
    EXPECT_EQ(testText(d.getStoreClass()), c.storeClass);
    // In every case the specification is left as given.
    EXPECT_EQ(testText(d.getFormatSpec()), c.spec);
  }
}

// A Zov specification is asked for only when the options ask for one and
// the description has none; for a file that does not exist it is blank.
TEST_F(StoreFactoryDescriptionsTest, ZovSpecificationOnlyWhenAsked) {
  // Three cases: a description with its own spec, null options, and options that ask; only the
  // last could gain a spec, and for a missing a.cst it stays blank.
  StoreOpenOptions automatic;
  automatic.setAutoSpecifyCSTFiles(true);
  StoreDescription withSpec = flat("a.cst", "", "mine");
  EXPECT_TRUE(StoreFactory::identifyFileFormat(withSpec, &automatic));
  StoreDescription noOptions = flat("a.cst");
  EXPECT_TRUE(StoreFactory::identifyFileFormat(noOptions, nullptr));
  StoreDescription asked = flat("a.cst");
  EXPECT_TRUE(StoreFactory::identifyFileFormat(asked, &automatic));
  EXPECT_EQ(testText(asked.getFormatSpec()), "");
  EXPECT_EQ(testText(asked.getFileFormat()), "zovcst");
}

TEST_F(StoreFactoryDescriptionsTest, OpensSegyFilesByFormatOrExtension) {
  struct Case {
    char const* file;
    char const* format;
  };
  // "sgy" and "SGY" match the case-insensitive extension; "line.segy" is not identified and opens
  // through the extension fallback "segy"; "line.bin" opens by its named format, with "SEGY"
  // folded to "segy".
  Case const cases[] = {{"line.sgy", ""}, {"line.SGY", ""}, {"line.segy", ""}, {"line.bin", "SEGY"},
                        {"line.bin", "sgy"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.format);
    // Rewritten for each case, so every case opens a 2-trace file.
    writeSegy(c.file);
    StoreDescription const d = flat(c.file, c.format);
    hHandle<Store> store = StoreFactory::openStore(d, hLCString(), nullptr);
    SegyDiskStore* segy = dynamic_cast<SegyDiskStore*>(store.get());
    ASSERT_NE(segy, nullptr);
    EXPECT_TRUE(segy->isOpen());
    EXPECT_EQ(segy->getNInstances(), 2u);
    // A flat-file store belongs to no project.
    EXPECT_TRUE(store->getProject().isEmpty());
    // The caller's description is left as it was.
    EXPECT_EQ(testText(d.getFileFormat()), c.format);
    EXPECT_EQ(testText(d.getStoreClass()), "");
  }
}

// The blocked layout is chosen by the file's extension, whichever name of
// the format chose the store.
TEST_F(StoreFactoryDescriptionsTest, BlockedSegyByItsExtension) {
  // The test file is built from a plain 4-trace file: its first 3600 bytes, then two blocks, each
  // 2048 zero bytes followed by two traces.
  segytest::SegyFileBytes file(true, 5, 3, 4);
  file.binary(12, 2, 3);
  std::vector<unsigned char> bytes(file.bytes().begin(), file.bytes().begin() + 3600);
  for (int b = 0; b < 2; ++b) {
    bytes.insert(bytes.end(), 2048, 0);
    bytes.insert(bytes.end(), file.record(2 * b), file.record(2 * b) + 2 * file.traceLength());
  }
  std::ofstream(path("blocked.dsegy"), std::ios::binary)
      .write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Only the ".dsegy" extension tells the store to read the blocked layout; 4 instances means
  // every trace was found.
  hHandle<Store> store = StoreFactory::openStore(flat("blocked.dsegy"), hLCString(), nullptr);
  EXPECT_EQ(store->getNInstances(), 4u);
}

// SEG-D files have no extension that identification knows: they are
// opened by the extension itself, or by the format named.
TEST_F(StoreFactoryDescriptionsTest, OpensSegdFiles) {
  // One image with two records; each case writes it under its own name.
  segdtest::FileImage image(8058, 5, 5, 2);
  image.add({12, 1, 1, false, std::vector<float>(128, 1.5f)}).add({12, 1, 2, true, std::vector<float>(128, 0.0f)});
  struct Case {
    char const* file;
    char const* format;
  };
  // "segd", "SGD" and "dsegd" open through the extension fallback; "shot.raw" opens by its named
  // format, folded to "segd".
  for (Case const& c : {Case{"shot.segd", ""}, Case{"shot.SGD", ""}, Case{"shot.dsegd", ""}, Case{"shot.raw", "SegD"}}) {
    SCOPED_TRACE(c.file);
    std::vector<unsigned char> bytes = image.bytes();
    // The blocked case inserts 2048 zero bytes at offset 96 of the image.
    if (std::string(c.file) == "shot.dsegd") bytes.insert(bytes.begin() + 96, 2048, 0);
    std::ofstream(path(c.file), std::ios::binary)
        .write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    hHandle<Store> store = StoreFactory::openStore(flat(c.file, c.format), hLCString(), nullptr);
    ASSERT_NE(dynamic_cast<SegdDiskStore*>(store.get()), nullptr);
    EXPECT_EQ(store->getNInstances(), 2u);
    // Every way of reaching the SEG-D store gives the same subclass.
    EXPECT_EQ(testText(store->getSubClass()), "segddisk");
  }
}

TEST_F(StoreFactoryDescriptionsTest, ShapefilesOpenByExtensionOrFormat) {
  // "roads" holds one arc, "PLACES" holds two points.
  shapetest::writeShapes(path("roads"), SHPT_ARC, {shapetest::vertices({0, 0, 1, 1, 2, 0})});
  shapetest::writeShapes(path("PLACES"), SHPT_POINT, {shapetest::point(1, 2), shapetest::point(3, 4)});
  struct Case {
    char const* file;
    char const* format;
    char const* name;
    unsigned int instances;
  };
  // Upper-case extensions are not identified but fall back to the extension as format.
  for (Case const& c : {Case{"roads.shp", "", "roads", 1}, Case{"roads.dbf", "", "roads", 1},
                        Case{"roads.shx", "", "roads", 1}, Case{"roads", "SHP", "roads", 1},
                        Case{"PLACES.SHP", "", "places", 2}, Case{"PLACES", "shapefile", "places", 2}}) {
    SCOPED_TRACE(c.file);
    hHandle<Store> store = StoreFactory::openStore(flat(c.file, c.format), hLCString(), nullptr);
    ASSERT_NE(dynamic_cast<ShapefileDiskStore*>(store.get()), nullptr);
    ASSERT_TRUE(store->isOpen());
    EXPECT_EQ(testText(store->getName()), c.name);
    EXPECT_EQ(store->getNInstances(), c.instances);
  }
  // A missing shapefile still yields a store, just not an open one, rather than a fatal error.
  hHandle<Store> missing = StoreFactory::openStore(flat("absent.shp"), hLCString(), nullptr);
  ASSERT_NE(dynamic_cast<ShapefileDiskStore*>(missing.get()), nullptr);
  EXPECT_FALSE(missing->isOpen());
}

TEST_F(StoreFactoryDescriptionsTest, ShapefilesAreCreatedWithTheSubclass) {
  // The subclass argument reaches the shapefile maker; the class comes from the format table.
  hHandle<Store> store = StoreFactory::createStore(flat("made.shp"), hLCString("polylines"), KeyList(), nullptr);
  ASSERT_NE(dynamic_cast<ShapefileDiskStore*>(store.get()), nullptr);
  EXPECT_EQ(testText(store->getClass()), "shapes");
  EXPECT_EQ(testText(store->getSubClass()), "polylines");
  Attribute x = store->getAttribute("X");
  EXPECT_TRUE(x.isVariableLength());
  // One instance whose X and Y each hold 2 vertices, as lengths {2} says.
  store->addInstances(1);
  int const lengths[] = {2};
  double const xs[] = {1, 2};
  double const ys[] = {3, 4};
  x.copyData(1, xs, lengths);
  Attribute y = store->getAttribute("Y");
  y.copyData(1, ys, lengths);
  store->write(x, 1, 1);
  store->write(y, 1, 1);
  // Closed before reopening, so the data is on disk.
  store->close();
  hHandle<Store> back = StoreFactory::openStore(flat("made.shp"), hLCString(), nullptr);
  // The subclass survives the round trip through the file.
  EXPECT_EQ(testText(back->getSubClass()), "polylines");
  EXPECT_EQ(back->getNInstances(), 1u);
}

TEST_F(StoreFactoryDescriptionsTest, FdmGridFiles) {
  struct Case {
    char const* file;
    char const* format;
    char const* spec;
    unsigned int instances;
    char const* subClass;
  };
  fdmtest::Grid grid;  // 3 x 2 nodes numbered 100.. and 1.. by 1
  grid.crosslineIncrement = 2.0f;
  // "a.fdm" and "a.FDM" open through the extension fallback; "grid.bin" opens by its named format;
  // the specification sets the subclass, and "rms/intrp/1" also changes the instance count to 10.
  Case const cases[] = {
      {"a.fdm", "", "", 6, "gridded_default"},
      {"a.FDM", "", "", 6, "gridded_default"},
      {"grid.bin", "fdm", "time_rms", 6, "gridded_time_rms"},
      {"grid.bin", "FDM", "rms/intrp/1", 10, "rms"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.format + " " + c.spec);
    fdmtest::write(path(c.file), grid);
    hHandle<Store> store = StoreFactory::openStore(flat(c.file, c.format, c.spec), hLCString(), nullptr);
    ASSERT_NE(dynamic_cast<FdmDiskStore*>(store.get()), nullptr);
    EXPECT_EQ(store->getNInstances(), c.instances);
    EXPECT_EQ(testText(store->getClass()), "velocity");
    EXPECT_EQ(testText(store->getSubClass()), c.subClass);
  }
  KeyList keys;
  // FDM opens but has no create maker, so createStore refuses it, naming the format in lower case.
  EXPECT_EQ(failure([&] { StoreFactory::createStore(flat("a.fdm", "fdm"), hLCString("sub"), keys, nullptr); }),
            "StoreFactory::createStore: The file '" + path("a.fdm") + "' is of a type 'fdm' which we cannot handle yet!");
}

TEST_F(StoreFactoryDescriptionsTest, FlatFileFormatsWithoutAStore) {
  struct Case {
    char const* file;
    char const* format;
    char const* spec;
    std::string outcome;
  };
  // offload is served, so its own store reports the missing file; "xyz" falls back to the
  // extension; "Nonsense" appears folded; a file with no extension, or with a spec but no format,
  // is of unknown type.
  Case const cases[] = {
      {"a.hdr", "offload", "", "OffloadDiskStore::open: File " + path("a.hdr") + " does not exist."},
      {"a.xyz", "", "", "StoreFactory::openStore: The file '" + path("a.xyz") +
                            "' is of a type 'xyz' which we cannot handle yet!"},
      {"a.xyz", "Nonsense", "", "StoreFactory::openStore: The file '" + path("a.xyz") +
                                    "' is of a type 'nonsense' which we cannot handle yet!"},
      {"noextension", "", "", "StoreFactory::openStore: We do not know the type of file '" + path("noextension") +
                                  "', therefore we cannot handle it!"},
      {"a.xyz", "", "spec", "StoreFactory::openStore: We do not know the type of file '" + path("a.xyz") +
                                "', therefore we cannot handle it!"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.format);
    EXPECT_EQ(failure([&] { StoreFactory::openStore(flat(c.file, c.format, c.spec), hLCString(), nullptr); }),
              c.outcome);
  }
}

TEST_F(StoreFactoryDescriptionsTest, CreatingFlatFiles) {
  KeyList keys;
  auto created = [&](char const* file, char const* format) {
    return failure([&] { StoreFactory::createStore(flat(file, format), hLCString("sub"), keys, nullptr); });
  };
  // SEG-Y and offload can be opened but not created; a name with no extension is of unknown type.
  EXPECT_EQ(created("a.sgy", ""), "StoreFactory::createStore: The file '" + path("a.sgy") +
                                      "' is of a type 'segy' which we cannot handle yet!");
  EXPECT_EQ(created("a.offload", "offload"), "StoreFactory::createStore: The file '" + path("a.offload") +
                                                 "' is of a type 'offload' which we cannot handle yet!");
  EXPECT_EQ(created("a", ""), "StoreFactory::createStore: We do not know the type of file '" + path("a") +
                                  "', therefore we cannot handle it!");
}

// ASCII files by extension or format name: a file that cannot be opened
// gives a store that is not open; a new file is created.
TEST_F(StoreFactoryDescriptionsTest, AsciiFilesByFormatOrExtension) {
  // "a.txt" opens through the extension and "a.data" through the named format; neither file
  // exists, so each store is made but not open.
  for (auto const& c : {std::make_pair("a.txt", ""), std::make_pair("a.data", "ASCII")}) {
    SCOPED_TRACE(c.first);
    hHandle<Store> store = StoreFactory::openStore(flat(c.first, c.second), hLCString(), nullptr);
    ASSERT_NE(dynamic_cast<AsciiDiskStore*>(store.get()), nullptr);
    EXPECT_FALSE(store->isOpen());
    EXPECT_TRUE(store->getProject().isEmpty());
  }
  KeyList keys;
  // "TXT" is folded before lookup; creating opens the new store, and closing it leaves the file on
  // disk.
  hHandle<Store> created = StoreFactory::createStore(flat("new.txt", "TXT"), hLCString("sub"), keys, nullptr);
  ASSERT_NE(dynamic_cast<AsciiDiskStore*>(created.get()), nullptr);
  EXPECT_TRUE(created->isOpen());
  created->close();
  EXPECT_TRUE(std::filesystem::exists(path("new.txt")));
}

TEST_F(StoreFactoryDescriptionsTest, UpdatingAndAskingForFlatFilesAreRefused) {
  // Both operations refuse flat files of any format.
  EXPECT_EQ(failure([&] { StoreFactory::updateStore(flat("a.sgy"), hLCString(), nullptr); }),
            "StoreFactory::updateStore: Cannot handle file names yet." + path("a.sgy"));
  EXPECT_EQ(failure([&] { StoreFactory::hasStore(flat("a.sgy")); }),
            "StoreFactory::hasStore: Cannot handle file names yet." + path("a.sgy"));
}

TEST_F(StoreFactoryDescriptionsTest, InMemoryStores) {
  RecordingStore* recording = new RecordingStore;
  // With openAnswer false the store reports not open, so openStore opens it.
  recording->openAnswer = false;
  hHandle<Store> held(recording);
  StoreDescription const d(held);
  EXPECT_TRUE(StoreFactory::hasStore(d));
  StoreOpenOptions options;
  EXPECT_EQ(StoreFactory::openStore(d, hLCString("sub"), &options), held);
  std::vector<std::string> const calls = recording->calls;
  ASSERT_FALSE(calls.empty());
  // The open uses 0 and no options, even though options were passed.
  EXPECT_EQ(calls.back().rfind("open(name) ", 0), 0u) << calls.back();
  EXPECT_NE(calls.back().find(" 0   no-options"), std::string::npos) << calls.back();

  recording->openAnswer = true;
  recording->calls.clear();
  // Already open: only isOpen is asked and the same store comes back.
  EXPECT_EQ(StoreFactory::openStore(d, hLCString("sub"), &options), held);
  EXPECT_EQ(recording->calls, std::vector<std::string>{"isOpen"});

  recording->calls.clear();
  KeyList keys;
  // createStore calls create exactly once, with no isOpen check first.
  EXPECT_EQ(StoreFactory::createStore(d, hLCString("sub"), keys, nullptr), held);
  ASSERT_EQ(recording->calls.size(), 1u);
  EXPECT_EQ(recording->calls[0].rfind("create(fullName) ", 0), 0u) << recording->calls[0];
}

TEST_F(StoreFactoryDescriptionsTest, ProjectStores) {
  RecordingStore* recording = new RecordingStore;
  StoreFactory::pushStore(hHandle<Store>(recording));
  // A unittest project description naming store stack.3, attribute set traces and class seismic.
  StoreDescription const d(hString("unittest:::survey:stack.3/traces#seismic#"));
  StoreOpenOptions options;
  hHandle<Store> store = StoreFactory::openStore(d, hLCString("gathers"), &options);
  EXPECT_EQ(store.get(), recording);
  // The description's class and the subClass argument go to open; the attribute set is then
  // compared and switched to traces.
  EXPECT_EQ(recording->calls, (std::vector<std::string>{"open(fullName) stack.3 seismic gathers options",
                                                        "getAttributeSetName", "openAttributeSet traces"}));

  RecordingStore* created = new RecordingStore;
  StoreFactory::pushStore(hHandle<Store>(created));
  KeyList keys;
  hHandle<Store> made = StoreFactory::createStore(d, hLCString("gathers"), keys, nullptr);
  EXPECT_EQ(made.get(), created);
  // Keys (zero of them) and the null options are passed through to create.
  EXPECT_EQ(created->calls, (std::vector<std::string>{"create(fullName) stack.3 seismic gathers keys=0 no-options"}));

  // A Tamsu description goes to the Tamsu factory, which wants a Tamsu
  // project of the project factory and is given another kind here.
  ProjectFactoryDoubles::DoublesInPlace doubles;
  // A tam description, which createStore sends to CapiTamFactory before any project handling.
  StoreDescription const tamsu(hString("tam:srv:host:survey:stack.3/traces#seismic#"));
  EXPECT_EQ(failure([&] { StoreFactory::createStore(tamsu, hLCString(), keys, nullptr); }),
            "hHandle::assign: Could not convert class with dynamic_cast.");
}

}  // namespace
