/*
 * Tests the SEG-Y disk store against files the fixture builds byte by byte with SegyFileBytes,
 * writes into the current directory and opens through flat-file descriptions. makeFile puts known
 * header words and samples into every trace, so each test can compare what the store reads with
 * what was written. The fixture's MessageHandling records reported messages in log and raises
 * fatal ones, so raisedReason and expectUtlExcept can check their reasons, and an empty log means
 * nothing was reported. BlockedSegyTest lays out "*.dsegy" files by hand, with block headers and
 * optional stray bytes, to test the blocked instance mapping.
 */
#include "stores/trace/SegyDiskStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/Project.h"
#include "naming/StoreDescription.h"
#include "stores/trace/testing/SegyTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

using segytest::SegyFileBytes;

const std::uint32_t ibmOne = 0x41100000;        // 1.0
const std::uint32_t ibmMinusHalf = 0xC0800000;  // -0.5
const std::uint32_t ibmHundred = 0x42640000;    // 100.0

class SegyDiskStoreTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so log exists before handling hands it to the
  // recorder; the store is built last, after messages are already routed.
  SegyDiskStoreTest() : handling(MessageHandling::optionException, new MessageRecorder(log)) {}

  // A file of traces traces of 4 samples: CMP 100 + i, FFID -7 - i, shot x
  // 1000000 * (i + 1), samples i + 0.5, -i, 2.25, 100 (IEEE), or 1, -0.5,
  // 100, 0 (IBM, format 1).
  SegyFileBytes makeFile(bool bigEndian, int code, int traces) {
    // The arguments are byte order, sample format code, samples per trace and trace count; a test
    // that builds a 40000-sample file shows the third is the trace length.
    SegyFileBytes file(bigEndian, code, 4, traces);
    for (int i = 0; i < traces; ++i) {
      // Offsets are 0-based into the trace header: 20, 8 and 72 are the shot layout's bytes 21
      // (CMP), 9 (FFID) and 73 (SHOT.RW.X). For example, i = 2 (instance 3) gets CMP 102, FFID -9
      // and shot x 3000000.
      file.field(i, 20, 4, 100 + i).field(i, 8, 4, -7 - i).field(i, 72, 4, 1000000LL * (i + 1));
      if (code == 1) {
        // IBM samples are the same in every trace, so format-1 tests can tell traces apart only by
        // their header words.
        file.sample(i, 0, ibmOne).sample(i, 1, ibmMinusHalf).sample(i, 2, ibmHundred).sample(i, 3, 0u);
      } else {
        // Trace i = 1 (instance 2) holds 1.5, -1, 2.25 and 100, which is what a read of instances
        // 2..3 expects first.
        file.sample(i, 0, i + 0.5f).sample(i, 1, -static_cast<float>(i)).sample(i, 2, 2.25f).sample(i, 3, 100.0f);
      }
    }
    return file;
  }

  // The full path is used because the store's messages quote it, and the expected reasons are
  // built from it.
  std::string path(std::string const& name) { return std::filesystem::current_path().string() + "/" + name; }

  // Writes the file and opens a store on it through a flat-file description.
  void openOn(SegyDiskStore& store, SegyFileBytes const& file, std::string const& name, long long size = -1) {
    // The default size of -1 writes the whole file; tests pass smaller sizes to cut the file
    // short, for example to headers only or mid-trace.
    file.write(path(name), size);
    store.open(StoreDescription(hFilename(hString(path(name).c_str()))));
  }

  std::vector<int> ints(SegyDiskStore const& store, char const* name, std::vector<unsigned int> const& list) {
    Attribute a = store.getAttribute(name);
    store.read(a, list);
    // An empty list still goes through read, so the call itself is checked; returning early skips
    // taking a pointer into an attribute with no instances.
    if (list.empty()) return {};
    return std::vector<int>(a.getInt32Pointer(1), a.getInt32Pointer(1) + list.size());
  }

  // Attribute pointers are 1-based by instance. The count of 4 per trace matches makeFile only, so
  // call this just on its files.
  std::vector<float> samples(SegyDiskStore const& store, unsigned int first, unsigned int last) {
    Attribute trace = store.getAttribute("TRACE");
    store.read(trace, first, last);
    float const* p = trace.getFloat32Pointer(1);
    return std::vector<float>(p, p + 4 * (last - first + 1));
  }

  segytest::SegyRelease release;
  std::vector<std::string> log;
  MessageHandling handling;
  // Flat files need no project, hence the empty handle.
  SegyDiskStore store{hHandle<Project>()};
};

TEST_F(SegyDiskStoreTest, OpensAFileAndDescribesIt) {
  SegyFileBytes file = makeFile(true, 5, 3);
  // Only the first four bytes of the textual header are replaced; the rest stays as the builder
  // left it, and the checks at index 4 and index 3199 expect a space there.
  char const text[] = {static_cast<char>(0xC3), static_cast<char>(0xF1), 0x40, static_cast<char>(0xC1)};  // "C1 A"
  std::memcpy(file.bytes().data(), text, 4);
  openOn(store, file, "line7.sgy");
  EXPECT_TRUE(store.isOpen());
  EXPECT_EQ(store.getNInstances(), 3u);
  EXPECT_EQ(store.getLength(), 4);
  // The name and the attribute-set name are the file's base name without its extension.
  EXPECT_EQ(testText(store.getName()), "line7");
  EXPECT_EQ(testText(store.getAttributeSetName()), "line7");
  EXPECT_EQ(store.getAttributeSetList(), std::list<hLCString>(1, hLCString("line7")));
  EXPECT_EQ(testText(store.getClass()), "seismic");
  EXPECT_EQ(testText(store.getSubClass()), "segydisk");
  EXPECT_EQ(store.getVersion(), 1);
  EXPECT_EQ(std::string(store.getEBCDICHeaderInASCII(), 5), "C1 A ");
  EXPECT_EQ(store.getEBCDICHeaderInASCII()[3199], ' ');
  ASSERT_NE(store.getFormatFile(), nullptr);
  std::list<Attribute> const attributes = store.getAttributeList();
  EXPECT_EQ(attributes.size(), store.getNAttributes());
  EXPECT_EQ(attributes.front().getName(), "TRACE");
  EXPECT_EQ(attributes.front().getLength(), 4);
  // Attribute lookup ignores case: "cmp" finds CMP.
  EXPECT_TRUE(store.hasAttribute("cmp"));
  EXPECT_FALSE(store.hasAttribute("NOPE"));
  EXPECT_EQ(raisedReason([&] { store.getAttribute("NOPE"); }),
            "Attribute NOPE does not exist in file " + path("line7.sgy") + ".");
  KeyList const keys = store.getKeyList();
  ASSERT_EQ(keys.getNKeys(), 1u);
  EXPECT_EQ(keys.begin()->getName(), "CMP");
  // An empty set name and the set's own name in any case are both accepted; any other name is
  // fatal.
  store.openAttributeSet(hLCString());
  store.openAttributeSet(hLCString("LINE7"));
  EXPECT_EQ(raisedReason([&] { store.openAttributeSet(hLCString("other")); }),
            "File '" + path("line7.sgy") + "' does not have AttributeSet named 'other'.");
  // Opening a whole file reports nothing.
  EXPECT_TRUE(log.empty());
}

// Both byte orders (big-endian records are swapped on this host, or the
// other way round on a big-endian one) and the three accepted formats.
TEST_F(SegyDiskStoreTest, HeaderWordsAndSamplesInEveryByteOrderAndFormat) {
  for (bool big : {true, false}) {
    for (int code : {1, 5, 6}) {
      SCOPED_TRACE(std::string(big ? "big " : "little ") + std::to_string(code));
      // A new store for each case; the one file name is rewritten each time.
      SegyDiskStore s{hHandle<Project>()};
      openOn(s, makeFile(big, code, 3), "orders.sgy");
      EXPECT_EQ(ints(s, "CMP", {1, 2, 3}), (std::vector<int>{100, 101, 102}));
      EXPECT_EQ(ints(s, "FFID", {3, 1}), (std::vector<int>{-9, -7}));
      Attribute x = s.getAttribute("SHOT.RW.X");
      // The 4-byte integer field at byte 73 comes out as a 64-bit float, so x of instances 2 and 3
      // is 2000000 and 3000000.
      ASSERT_EQ(x.getDataType(), hFLOAT64);
      s.read(x, 2, 3);
      EXPECT_EQ(x.getFloat64Pointer(1)[0], 2000000.0);
      EXPECT_EQ(x.getFloat64Pointer(1)[1], 3000000.0);
      if (code == 1) {
        EXPECT_EQ(samples(s, 1, 2), (std::vector<float>{1.0f, -0.5f, 100.0f, 0.0f, 1.0f, -0.5f, 100.0f, 0.0f}));
      } else {
        EXPECT_EQ(samples(s, 2, 3), (std::vector<float>{1.5f, -1.0f, 2.25f, 100.0f, 2.5f, -2.0f, 2.25f, 100.0f}));
      }
    }
  }
}

TEST_F(SegyDiskStoreTest, InstanceCounts) {
  SegyFileBytes const file = makeFile(true, 5, 3);
  // 3600 bytes is the 3200-byte textual header plus the 400-byte binary header. With no trace
  // bytes there are 0 instances and no message.
  openOn(store, file, "headers.sgy", 3600);
  EXPECT_EQ(store.getNInstances(), 0u);
  EXPECT_TRUE(log.empty());

  SegyDiskStore partial{hHandle<Project>()};
  // The file has 3 traces, cut 17 bytes into the third. That leaves 2 whole traces and a non-fatal
  // error giving both the actual and the expected size, and trace 2 still reads.
  openOn(partial, file, "partial.sgy", 3600 + 2 * file.traceLength() + 17);
  EXPECT_EQ(partial.getNInstances(), 2u);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "ERROR:SegyDiskStore::myGetNInstances:The file '" + path("partial.sgy") +
                        "' is either incomplete or corrupt.\nFilesize is " +
                        std::to_string(3600 + 2 * file.traceLength() + 17) + " bytes but we expect " +
                        std::to_string(3600 + 2 * file.traceLength()) + " when the tracelength is 4");
  EXPECT_EQ(ints(partial, "CMP", {2}), std::vector<int>{101});
}

// The samples field is 16 bits wide and counts above 32767 are kept.
TEST_F(SegyDiskStoreTest, SampleCountsAboveThe16BitSignedRange) {
  // 40000 is above 32767, so the 16-bit sample count has to be taken as unsigned for the length to
  // come out right.
  SegyFileBytes file(false, 5, 40000, 1);
  file.sample(0, 39999, 7.5f);
  openOn(store, file, "long.sgy");
  EXPECT_EQ(store.getLength(), 40000);
  EXPECT_EQ(store.getNInstances(), 1u);
  Attribute trace = store.getAttribute("TRACE");
  EXPECT_EQ(trace.getLength(), 40000);
  store.read(trace, 1, 1);
  EXPECT_EQ(trace.getFloat32Pointer(1)[39999], 7.5f);
  EXPECT_TRUE(log.empty());
}

TEST_F(SegyDiskStoreTest, ZeroSamplesGiveRecordsOfTheTraceHeaderOnly) {
  // With 0 samples each record is the 240-byte trace header alone, and the count still follows
  // from the file size.
  SegyFileBytes file(true, 5, 0, 2);
  file.field(1, 20, 4, 42);
  openOn(store, file, "empty.sgy");
  EXPECT_EQ(store.getNInstances(), 2u);
  EXPECT_EQ(ints(store, "CMP", {2}), std::vector<int>{42});
}

TEST_F(SegyDiskStoreTest, RefusedFiles) {
  struct Case {
    char const* name;
    int code;
    long long size;
    char const* prefix;
    std::string reason;
  };
  std::string const onlyRead = "Only read ";
  // Formats 2, 3, 4 and 8 are refused. The four-byte prefix makes the file refused as VLR. A size
  // of 3500 leaves 300 of the 400 binary-header bytes (3500 - 3200), and 100 leaves only 100 bytes
  // of the textual header.
  Case const cases[] = {
      {"ibm2.sgy", 2, -1, nullptr, "Can only read IEEE and IBM format files at present."},
      {"ibm3.sgy", 3, -1, nullptr, "Can only read IEEE and IBM format files at present."},
      {"ibm4.sgy", 4, -1, nullptr, "Can only read IEEE and IBM format files at present."},
      {"ibm8.sgy", 8, -1, nullptr, "Can only read IEEE and IBM format files at present."},
      {"vlr.sgy", 5, -1, "=)=)", "VLR datafiles not supported yet!"},
      {"short.sgy", 5, 3500, nullptr, "Only read 300 bytes from header of file " + path("short.sgy") + "."},
      {"tiny.sgy", 5, 100, nullptr, "Only read 100 bytes from header of file " + path("tiny.sgy") + "."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    SegyFileBytes file = makeFile(true, c.code, 1);
    if (c.prefix) std::memcpy(file.bytes().data(), c.prefix, 4);
    SegyDiskStore s{hHandle<Project>()};
    EXPECT_EQ(raisedReason([&] { openOn(s, file, c.name, c.size); }), c.reason);
    // A refused open leaves the store closed.
    EXPECT_FALSE(s.isOpen());
  }
  SegyDiskStore s{hHandle<Project>()};
  // A file that is not there is fatal in the file layer, before the store's own checks.
  EXPECT_EQ(raisedBy([&] { s.open(hFilename(hString(path("missing.sgy").c_str()))); }).method, "iFile::terminate");
  EXPECT_FALSE(s.isOpen());
}

TEST_F(SegyDiskStoreTest, DescriptionsAndFormatFiles) {
  // A project description is refused, and the reporting function is checked as well.
  StoreDescription project(hString("unittest:::survey:stack.1/traces#seismic#"));
  expectUtlExcept([&] { store.open(project); }, "StoreDescription must contain a flat file.",
                  "SegyDiskStore::open(StoreDescription)");

  // A spec named that does not exist fails before the data file is looked at.
  StoreDescription named(hFilename(hString(path("absent.sgy").c_str())));
  // absent.sgy does not exist either, yet the reason names the spec, which shows the spec is
  // checked first.
  named.setFormatSpec(path("nothere.syf").c_str());
  EXPECT_EQ(raisedReason([&] { store.open(named); }),
            "Store format spec file '" + path("nothere.syf") + "' doesn't exist.");

  // A format file beside the data file is used when none is named.
  release.local("gathers.syf", "FORMAT RULM\nSTORECLASS prestack\nSTORESUBCLASS gathers\nKEYNAMES ILINE XLINE\n"
                               "ILINE il trace 189 int4\nXLINE xl trace 193 int4\n");
  SegyFileBytes file = makeFile(false, 5, 2);
  // 0-based offsets 188 and 192 are the format file's bytes 189 and 193: trace 1 gets 1200, trace
  // 2 gets 1201 and 3401.
  file.field(0, 188, 4, 1200).field(1, 188, 4, 1201).field(1, 192, 4, 3401);
  openOn(store, file, "gathers.sgy");
  EXPECT_EQ(testText(store.getClass()), "prestack");
  EXPECT_EQ(testText(store.getSubClass()), "gathers");
  EXPECT_EQ(ints(store, "INLINE", {2, 1}), (std::vector<int>{1201, 1200}));
  KeyList const keys = store.getKeyList();
  EXPECT_EQ(elementNames(keys), (std::vector<std::string>{"INLINE", "CROSSLINE"}));
  // The format file replaces the shot layout, so shot-layout words such as FFID are gone.
  EXPECT_FALSE(store.hasAttribute("FFID"));
}

TEST_F(SegyDiskStoreTest, QueriesBeforeOpenAndAfterClose) {
  // Before open, name and attribute queries are fatal with one message, while counts are 0 and the
  // two pointers are null.
  std::string const notOpen = "Segy Disk File has not been opened yet!";
  EXPECT_EQ(raisedReason([&] { store.getName(); }), notOpen);
  EXPECT_EQ(raisedReason([&] { store.getAttributeList(); }), notOpen);
  EXPECT_EQ(raisedReason([&] { store.getAttributeList(hUCString("x"), AttributeMatch::EXACT_CLASS); }), notOpen);
  EXPECT_EQ(store.getNInstances(), 0u);
  EXPECT_EQ(store.getFormatFile(), nullptr);
  EXPECT_EQ(store.getEBCDICHeaderInASCII(), nullptr);
  Attribute cmp("CMP", "", hINT32, 1, 0.0, 0.0);
  // The list is checked against 0 instances, so its first element is already bad.
  EXPECT_EQ(raisedReason([&] { store.read(cmp, std::vector<unsigned int>{2, 1}); }),
            "Instance 2 is bad, NInstances is 0");

  openOn(store, makeFile(true, 5, 2), "closing.sgy");
  store.close();
  EXPECT_FALSE(store.isOpen());
  EXPECT_EQ(store.getFormatFile(), nullptr);
  EXPECT_EQ(raisedReason([&] { store.getName(); }), notOpen);
  // After close the layout is dropped, so the class falls back to "seismic".
  EXPECT_EQ(testText(store.getClass()), "seismic");
}

// Opening the same object again starts from an empty key list.
TEST_F(SegyDiskStoreTest, ReopeningTheSameStore) {
  openOn(store, makeFile(true, 5, 2), "first.sgy");
  // The second file differs in byte order, format and count; the key list staying at one key shows
  // it is rebuilt, not appended.
  openOn(store, makeFile(false, 1, 3), "second.sgy");
  EXPECT_EQ(store.getKeyList().getNKeys(), 1u);
  EXPECT_EQ(store.getNInstances(), 3u);
  EXPECT_EQ(testText(store.getName()), "second");
  EXPECT_EQ(samples(store, 3, 3), (std::vector<float>{1.0f, -0.5f, 100.0f, 0.0f}));
}

TEST_F(SegyDiskStoreTest, AttributeListsByClass) {
  openOn(store, makeFile(true, 5, 1), "classes.sgy");
  std::list<Attribute> const all = store.getAttributeList();
  std::list<Attribute> listed;
  store.getAttributeList(listed);
  EXPECT_EQ(elementNames(listed), elementNames(all));
  hUCString const someClass = all.front().getClass();
  // Selecting by class must agree with AttributeMatch::select applied to the full list.
  EXPECT_EQ(elementNames(store.getAttributeList(someClass, AttributeMatch::EXACT_CLASS)),
            elementNames(AttributeMatch::select(all, someClass, AttributeMatch::EXACT_CLASS)));
  EXPECT_TRUE(store.getAttributeList(hUCString("NO.SUCH.CLASS"), AttributeMatch::EXACT_CLASS).empty());
}

TEST_F(SegyDiskStoreTest, BadRangesAndLists) {
  openOn(store, makeFile(true, 5, 3), "ranges.sgy");
  Attribute cmp = store.getAttribute("CMP");
  struct Case {
    unsigned int first, last;
  };
  // The four bad ranges are: first after last, last past the count, instance 0, and a range wholly
  // past the count.
  for (Case c : {Case{3, 2}, Case{1, 4}, Case{0, 1}, Case{4, 4}}) {
    EXPECT_EQ(raisedReason([&] { store.read(cmp, c.first, c.last); }),
              "Instance range " + std::to_string(c.first) + "," + std::to_string(c.last) +
                  " is bad, NInstances is 3");
  }
  // Every element of a list is checked, not only those of a run.
  EXPECT_EQ(raisedReason([&] { store.read(cmp, std::vector<unsigned int>{2, 4}); }),
            "Instance 4 is bad, NInstances is 3");
  EXPECT_EQ(raisedReason([&] { store.read(cmp, std::vector<unsigned int>{3, 0}); }),
            "Instance 0 is bad, NInstances is 3");
  // {4, 5} is a gapless ascending run, so it is checked as a range and reported as one.
  EXPECT_EQ(raisedReason([&] { store.read(cmp, std::vector<unsigned int>{4, 5}); }),
            "Instance range 4,5 is bad, NInstances is 3");
  EXPECT_EQ(ints(store, "CMP", {}), std::vector<int>{});
  // An empty list reads nothing; repeats and any order are allowed.
  EXPECT_EQ(ints(store, "CMP", {3, 3, 1}), (std::vector<int>{102, 102, 100}));
}

// A narrower attribute type than the file's is refused before any value
// is placed in the attribute's storage.
TEST_F(SegyDiskStoreTest, UnconvertibleAttributeTypesAreRefusedBeforeReading) {
  openOn(store, makeFile(true, 5, 2), "types.sgy");
  Attribute narrow("CMP", "", hINT16, 1, 0.0, 0.0);
  // A narrower type is refused by its pair of file and attribute types before any value moves.
  EXPECT_EQ(raisedReason([&] { store.read(narrow, 1, 2); }), "Cannot convert from Int32 to hINT16 for Attribute CMP.");
  Attribute trace("TRACE", "", hINT16, 4, 0.0, 0.0);
  EXPECT_EQ(raisedReason([&] { store.read(trace, std::vector<unsigned int>{2, 1}); }),
            "Cannot convert from Float32 to hINT16 for Attribute TRACE.");
  Attribute wide("CMP", "", hINT64, 1, 0.0, 0.0);
  // A wider integer type is accepted: instance 2 reads 101 as a 64-bit value.
  store.read(wide, 1, 2);
  EXPECT_EQ(wide.getInt64Pointer(1)[1], 101);
}

// The record window: reads inside the records held do not touch the file,
// so bytes changed in the file behind the store's back are not seen until
// a read outside the window.
TEST_F(SegyDiskStoreTest, ReadsInsideTheWindowReadNothing) {
  SegyFileBytes file = makeFile(true, 5, 6);
  openOn(store, file, "window.sgy");
  // {2,3,4,5} is a gapless run, so the window becomes the range 2..5. Instance 3 is then set to -1
  // and instance 1 to -2 in the file.
  EXPECT_EQ(ints(store, "CMP", {2, 3, 4, 5}), (std::vector<int>{101, 102, 103, 104}));
  file.field(2, 20, 4, -1).field(0, 20, 4, -2);
  file.write(path("window.sgy"));
  // Both lists lie inside 2..5, so the old values 102, 103 and 104 come back.
  EXPECT_EQ(ints(store, "CMP", {3, 4}), (std::vector<int>{102, 103}));
  EXPECT_EQ(ints(store, "CMP", {5, 3}), (std::vector<int>{104, 102}));
  // Instance 1 is outside the window, so this read goes to the file and sees both changes.
  EXPECT_EQ(ints(store, "CMP", {1, 3}), (std::vector<int>{-2, -1}));
  // The list window, likewise.
  file.field(0, 20, 4, -3);
  file.write(path("window.sgy"));
  // The window now holds the list {1, 3}, so the -3 written to instance 1 is not seen.
  EXPECT_EQ(ints(store, "CMP", {3, 1}), (std::vector<int>{-1, -2}));
  // A range over instances a list window holds out of order is read afresh.
  EXPECT_EQ(ints(store, "CMP", {3, 1, 2}), (std::vector<int>{-1, -3, 101}));
  // The file and the window agree here, so this only checks that a range over the reordered window
  // comes back in range order.
  EXPECT_EQ(ints(store, "CMP", {1, 2, 3}), (std::vector<int>{-3, 101, -1}));
}

TEST_F(SegyDiskStoreTest, FailedReadsAreFatalAndLeaveNoStaleWindow) {
  SegyFileBytes const file = makeFile(true, 5, 4);
  openOn(store, file, "shrinking.sgy");
  // The file now holds 2 of its 4 traces, so instance 4 lies past the end although the count is
  // still 4.
  std::filesystem::resize_file(path("shrinking.sgy"), 3600 + 2 * file.traceLength());
  Attribute cmp = store.getAttribute("CMP");
  expectUtlExcept([&] { store.read(cmp, 2, 4); }, "Failed to read instances 2:4",
                  "SegyDiskStore::myAllocateRecordBuffer(range)");
  expectUtlExcept([&] { store.read(cmp, std::vector<unsigned int>{1, 4}); }, "Failed to read instance 4",
                  "SegyDiskStore::myAllocateRecordBuffer(ilist)");
  // After the failures, instances still in the file read their true values.
  EXPECT_EQ(ints(store, "CMP", {2, 1}), (std::vector<int>{101, 100}));
}

// Blocked files: 3 data traces per record give blocks of 2 traces behind a
// 2048-byte block header.
class BlockedSegyTest : public SegyDiskStoreTest {
 protected:
  // Blocks of perRecord - 1 traces, then stray bytes; trace k (from 0) has
  // CMP 10 + k and first sample k. By default two blocks of two traces.
  void writeBlocked(std::string const& name, bool big, int blocks = 2, int perRecord = 3, int stray = 0) {
    // The binary-header word at 0-based offset 12 (2 bytes) holds perRecord; each block holds one
    // fewer trace. By default that is 2 blocks of 2 traces of 240 + 4*4 = 256 bytes each.
    int const perBlock = perRecord - 1;
    SegyFileBytes traces = makeFile(big, 5, blocks * perBlock);
    traces.binary(12, 2, perRecord);
    for (int k = 0; k < blocks * perBlock; ++k) traces.field(k, 20, 4, 10 + k).sample(k, 0, static_cast<float>(k));
    std::vector<unsigned char> out(traces.bytes().begin(), traces.bytes().begin() + 3600);
    long long const t = traces.traceLength();
    for (int b = 0; b < blocks; ++b) {
      // Each block header is 2048 bytes of 0xEE, so reading one as a trace would show up as wrong
      // CMP values.
      out.insert(out.end(), 2048, 0xEE);
      for (int j = 0; j < perBlock; ++j)
        out.insert(out.end(), traces.record(perBlock * b + j), traces.record(perBlock * b + j) + t);
    }
    out.insert(out.end(), static_cast<size_t>(stray), 0xEE);
    std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<char const*>(out.data()), out.size());
  }
};

TEST_F(BlockedSegyTest, ReadsRangesAcrossBlocks) {
  // The blocked path is chosen by extension, in either case.
  for (char const* name : {"blocked.dsegy", "BLOCKED.DSEGY"}) {
    SCOPED_TRACE(name);
    writeBlocked(name, true);
    SegyDiskStore s{hHandle<Project>()};
    s.open(StoreDescription(hFilename(hString(path(name).c_str()))));
    EXPECT_EQ(s.getNInstances(), 4u);
    // Instances 2 and 3 lie in different blocks, so this range spans a block header.
    EXPECT_EQ(ints(s, "CMP", {2, 3}), (std::vector<int>{11, 12}));
    EXPECT_EQ(ints(s, "CMP", {1, 2, 3, 4}), (std::vector<int>{10, 11, 12, 13}));
    std::vector<float> const all = samples(s, 1, 4);
    EXPECT_EQ((std::vector<float>{all[0], all[4], all[8], all[12]}), (std::vector<float>{0, 1, 2, 3}));
    EXPECT_EQ(all[2], 2.25f);
    Attribute cmp = s.getAttribute("CMP");
    // Lists are refused on blocked files, even a short one.
    expectUtlExcept([&] { s.read(cmp, std::vector<unsigned int>{3, 1}); }, "Tressal format not supported!",
                    "SegyDiskStore::myAllocateRecordBuffer(ilist)");
  }
  EXPECT_TRUE(log.empty());
}

// A partial last block keeps the layout of the whole blocks: their traces
// are read, the tail is reported with its size, no block header is a trace.
TEST_F(BlockedSegyTest, APartialLastBlockKeepsTheLayoutOfTheWholeBlocks) {
  // 3 blocks with perRecord 4 give 3 traces per block, 9 in all, plus 700 stray bytes.
  writeBlocked("tail.dsegy", true, 3, 4, 700);
  store.open(StoreDescription(hFilename(hString(path("tail.dsegy").c_str()))));
  EXPECT_EQ(store.getNInstances(), 9u);
  EXPECT_EQ(ints(store, "CMP", {1, 2, 3, 4, 5, 6, 7, 8, 9}), (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18}));
  std::vector<float> const all = samples(store, 1, 9);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(all[static_cast<size_t>(4 * k)], static_cast<float>(k)) << k;
  long long const t = 240 + 16;
  // whole = 3600 + 3 * (3*256 + 2048) = 12048, and the file holds 12748 bytes.
  long long const whole = 3600 + 3 * (3 * t + 2048);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "ERROR:SegyTressalInstanceMapper::calculateNBlocks:The file '" + path("tail.dsegy") +
                     "' is either incomplete or corrupt.\nFilesize is " + std::to_string(whole + 700) +
                     " bytes but we expect " + std::to_string(whole) +
                     " when the tracelength is 256\nThe last 700 bytes do not make a whole block of 3 traces and "
                     "are not read."}));
}

TEST_F(BlockedSegyTest, AFailedBlockReadNamesBytesAndPosition) {
  writeBlocked("cut.dsegy", false);
  store.open(StoreDescription(hFilename(hString(path("cut.dsegy").c_str()))));
  long long const t = 240 + 16;
  // The first block is left whole, but the second keeps its header and one of its two traces.
  std::filesystem::resize_file(path("cut.dsegy"), 3600 + 2048 + 2 * t + 2048 + t);
  Attribute cmp = store.getAttribute("CMP");
  // Instances 3 and 4 form the second block, so one read of 2*256 = 512 bytes is needed. The
  // position in the message is 1-based: 3600 + 2048 + 512 + 2048 + 1 = 8209.
  expectUtlExcept([&] { store.read(cmp, 3, 4); },
                  "Failed to read " + std::to_string(2 * t) + " bytes at position " +
                      std::to_string(3600 + 2048 + 2 * t + 2048 + 1) + " in the tressal segy file",
                  "SegyDiskStore::myReadTressalData");
}

}  // namespace

TEST_F(SegyDiskStoreTest, LongTraceRangesReadInPiecesAsListsAndTheWindowDo) {
  // 6,000 traces: a range of them takes several reads of the file.
  constexpr unsigned int n = 6000;
  for (int code : {1, 5}) {
    for (bool bigEndian : {true, false}) {
      SCOPED_TRACE("format " + std::to_string(code) + (bigEndian ? ", big-endian" : ", little-endian"));
      SegyDiskStore reader{hHandle<Project>()};
      openOn(reader, makeFile(bigEndian, code, static_cast<int>(n)), "long.sgy");
      std::vector<float> const ranged = samples(reader, 1, n);
      std::vector<unsigned int> reversed;
      // Counting down ends when i reaches 0, so the unsigned count does not wrap.
      for (unsigned int i = n; i >= 1; --i) reversed.push_back(i);
      Attribute trace = reader.getAttribute("TRACE");
      // The reversed list is not an ascending run, so it goes through the record window.
      reader.read(trace, reversed);
      // A header read first puts the range in the window, which then serves the samples.
      EXPECT_EQ(ints(reader, "CMP", {1, 2, 3})[2], 102);
      Attribute cmp = reader.getAttribute("CMP");
      // This read makes 1..n the window, so the sample read after it is served from the window.
      reader.read(cmp, 1, n);
      std::vector<float> const windowed = samples(reader, 1, n);
      ASSERT_EQ(ranged.size(), 4u * n);
      EXPECT_EQ(windowed, ranged);
      std::vector<float> unreversed;
      for (unsigned int i = 1; i <= n; ++i)
        unreversed.insert(unreversed.end(), trace.getFloat32Pointer(n + 1 - i), trace.getFloat32Pointer(n + 1 - i) + 4);
      EXPECT_EQ(ranged, unreversed);
      // The last IEEE trace is i = 5999, so it holds 5999.5, -5999, 2.25 and 100.
      std::vector<float> const expected =
          code == 1 ? std::vector<float>{1.0f, -0.5f, 100.0f, 0.0f} : std::vector<float>{5999.5f, -5999.0f, 2.25f, 100.0f};
      EXPECT_EQ(std::vector<float>(ranged.end() - 4, ranged.end()), expected);
      reader.close();
    }
  }
}

TEST_F(SegyDiskStoreTest, LongTracesInSeveralReadsConvertAsTheRecordWindowDoes) {
  // 3,000 traces of 37 samples: a range takes two full reads of the file and
  // a shorter last one, and each trace's samples fill whole vectors and a
  // tail. The words are any bit patterns; the range read must give the bits
  // the record window's path gives to a list of the same traces.
  constexpr int traces = 3000;
  // 37 samples per trace is odd on purpose: as the test's own note says, each trace's samples then
  // fill whole vectors with a tail left over.
  constexpr int perTrace = 37;
  for (int code : {1, 5}) {
    for (bool bigEndian : {true, false}) {
      SCOPED_TRACE("format " + std::to_string(code) + (bigEndian ? ", big-endian" : ", little-endian"));
      SegyFileBytes file(bigEndian, code, perTrace, traces);
      std::uint32_t word = 12345u + static_cast<std::uint32_t>(code);
      for (int i = 0; i < traces; ++i)
        for (int k = 0; k < perTrace; ++k) file.sample(i, k, word = word * 1664525u + 1013904223u);
      SegyDiskStore reader{hHandle<Project>()};
      openOn(reader, file, "patterns.sgy");
      auto bits = [&](Attribute const& a, unsigned int n) {
        std::vector<std::uint32_t> out(static_cast<std::size_t>(n) * perTrace);
        std::memcpy(out.data(), a.getFloat32Pointer(1), out.size() * 4);
        return out;
      };
      for (auto const& [first, last] : {std::make_pair(1u, 3000u), std::make_pair(2u, 2999u)}) {
        Attribute ranged = reader.getAttribute("TRACE");
        reader.read(ranged, first, last);
        std::vector<unsigned int> list;
        for (unsigned int i = first; i <= last; ++i) list.push_back(i);
        // Only the first last - first + 1 instances are compared, so the extra element matters
        // only because it keeps the list from being a range.
        list.push_back(first);  // not a range: the record window's path
        Attribute listed = reader.getAttribute("TRACE");
        reader.read(listed, list);
        ASSERT_EQ(ranged.getNInstances(), last - first + 1);
        std::vector<std::uint32_t> const listedBits = bits(listed, last - first + 1);
        EXPECT_EQ(bits(ranged, last - first + 1), listedBits) << first << ".." << last;
      }
    }
  }
}

TEST_F(SegyDiskStoreTest, ATraceRangeThatRunsShortIsFatalAndTheStoreReadsOn) {
  // The file loses its last traces after the open: the second of the range's
  // reads falls short.
  SegyFileBytes file(true, 5, 37, 3000);
  for (int i = 0; i < 3000; ++i) file.sample(i, 36, static_cast<float>(i));
  openOn(store, file, "shrunk.sgy");
  // The file now holds 2000 of its 3000 traces, so the second of the range's reads falls short.
  std::filesystem::resize_file(path("shrunk.sgy"), 3600 + 2000 * file.traceLength());
  Attribute trace = store.getAttribute("TRACE");
  expectUtlExcept([&] { store.read(trace, 1, 3000); }, "Failed to read instances 1:3000",
                  "SegyDiskStore::myAllocateRecordBuffer(range)");
  store.read(trace, 1999, 2000);
  // Sample 36 of trace i holds i, so instances 1999 and 2000 give 1998 and 1999: the store still
  // reads after the fatal error.
  EXPECT_EQ(trace.getFloat32Pointer(1)[36], 1998.0f);
  EXPECT_EQ(trace.getFloat32Pointer(2)[36], 1999.0f);
}
