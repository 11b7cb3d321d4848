/*
 * Exercises SegdDiskStore on SEG-D files that segdtest::FileImage builds in memory and that are
 * then written to the working directory. The fixture installs exception handling for messages with
 * a recorder, so fatal calls surface as exceptions and are checked with raisedReason or
 * expectUtlExcept, while errors land in log. The tests cover every layout (each format, block 2,
 * and blocked by name or by size), the store's self-description and keys, sample counts, refusals,
 * trace headers that announce an extension, and files whose size does not fit whole records. The
 * ints helper goes through the list read and the trace helper through the range read.
 */
#include "stores/trace/SegdDiskStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/Project.h"
#include "naming/StoreDescription.h"
#include "stores/trace/testing/SegdTestSupport.h"
#include "stores/trace/testing/SegyTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

using segdtest::FileImage;
using segdtest::Trace;

// Gives n values centred on zero: for n = 4 and scale 3 it yields −6, −3, 0, 3.
std::vector<float> ramp(int n, float scale) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(scale * static_cast<float>(i - n / 2));
  return v;
}

// Four traces of n samples: live, dead, extended file and channel-set
// numbers, near the 16-bit limits of 8015.
std::vector<Trace> fourTraces(int n) {
  // The second trace is dead, so its expected TRACE is all zeros, whatever samples it carries.
  return {
      {1234, 2, 1, false, ramp(n, 3.0f)},
      {1234, 2, 2, true, ramp(n, 0.0f)},
      {123456, 258, 9999, false, ramp(n, -7.0f)},
      {5, 3, 4, false, ramp(n, 500.0f)},
  };
}

class SegdDiskStoreTest : public ::testing::Test {
 protected:
  // optionException makes fatal messages throw; the recorder collects the messages in log, where
  // an error reads "ERROR:origin:text".
  SegdDiskStoreTest() : handling(MessageHandling::optionException, new MessageRecorder(log)) {}

  // Files live in the current directory; the full path also appears inside the expected messages.
  std::string path(std::string const& name) const { return std::filesystem::current_path().string() + "/" + name; }

  // A negative size writes every byte; a smaller size cuts the image short, as short.segd and
  // cut.segd need.
  void write(std::string const& name, std::vector<unsigned char> const& bytes, long long size = -1) const {
    std::ofstream(path(name), std::ios::binary)
        .write(reinterpret_cast<char const*>(bytes.data()),
               static_cast<std::streamsize>(size < 0 ? static_cast<long long>(bytes.size()) : size));
  }
  void openOn(SegdDiskStore& store, std::string const& name) {
    store.open(StoreDescription(hFilename(hString(path(name).c_str()))));
  }
  // An image of the traces with the given layout.
  static FileImage image(int format, int r, int intervalBit, std::vector<Trace> const& traces, bool block2 = false,
                         bool blocked = false) {
    FileImage file(format, r, intervalBit, 2);
    if (block2) file.withBlock2(3, 1);
    if (blocked) file.withBlock();
    for (Trace const& t : traces) file.add(t);
    return file;
  }

  // Reads through the list overload; a gapless run such as {3, 4} is forwarded to the range read,
  // so both paths are exercised.
  static std::vector<int> ints(SegdDiskStore const& store, char const* name, std::vector<unsigned int> const& list) {
    Attribute a = store.getAttribute(name);
    store.read(a, list);
    if (list.empty()) return {};
    return std::vector<int>(a.getInt32Pointer(1), a.getInt32Pointer(1) + list.size());
  }
  // A one-instance range read; the result holds getLength() + 1 values, the trailing 0.0 included.
  static std::vector<float> trace(SegdDiskStore const& store, unsigned int instance) {
    Attribute a = store.getAttribute("TRACE");
    store.read(a, instance, instance);
    return std::vector<float>(a.getFloat32Pointer(1), a.getFloat32Pointer(1) + a.getLength());
  }
  // Mirrors the 0.0 the store appends behind the samples of every live trace.
  static std::vector<float> withZero(std::vector<float> v) {
    v.push_back(0.0f);
    return v;
  }

  segytest::SegyRelease release;
  std::vector<std::string> log;
  MessageHandling handling;
  SegdDiskStore store{hHandle<Project>()};
};

// r = 5 is 256 ms: 128 samples at 2 ms (a multiple of 4 for 8015).
TEST_F(SegdDiskStoreTest, ReadsEveryLayout) {
  struct Layout {
    char const* name;
    int format;
    bool block2;
    bool blocked;
  };
  // sized.segd carries the block under a plain name, so only the size reveals it; plain.sgd is
  // unblocked, because only "dsegd" marks a blocked file.
  Layout const layouts[] = {
      {"plain.segd", 8015, false, false}, {"plain.sgd", 8058, false, false},
      {"two.segd", 8058, true, false},    {"blocked.dsegd", 8015, true, true},
      {"sized.segd", 8058, false, true},  // the block found from the size
  };
  // 128 is a multiple of 4, so format 8015 packs it without a remainder.
  int const n = 128;
  std::vector<Trace> const traces = fourTraces(n);
  for (Layout const& l : layouts) {
    SCOPED_TRACE(l.name);
    write(l.name, image(l.format, 5, 5, traces, l.block2, l.blocked).bytes());
    SegdDiskStore s{hHandle<Project>()};
    openOn(s, l.name);
    EXPECT_EQ(s.getNInstances(), 4u);
    EXPECT_EQ(s.getLength(), n);
    EXPECT_EQ(ints(s, "FFID", {1, 2, 3, 4}), (std::vector<int>{1234, 1234, 123456, 5}));
    // A non-ascending list reads each record separately and still returns values in list order.
    EXPECT_EQ(ints(s, "CHANNELSET", {4, 3, 1}), (std::vector<int>{3, 258, 2}));
    EXPECT_EQ(ints(s, "TRACENUMBER", {2, 3}), (std::vector<int>{2, 9999}));
    EXPECT_EQ(ints(s, "CHANNEL", {3, 4}), (std::vector<int>{3, 4}));
    // CHANNEL echoes the instance numbers, repeats included.
    EXPECT_EQ(ints(s, "CHANNEL", {4, 2, 4}), (std::vector<int>{4, 2, 4}));
    for (unsigned int i = 1; i <= 4; ++i) {
      SCOPED_TRACE(i);
      // A dead trace is expected as n + 1 zeros; a live one as its samples plus the trailing 0.0.
      std::vector<float> const expected =
          traces[i - 1].dead ? std::vector<float>(n + 1, 0.0f) : withZero(traces[i - 1].samples);
      EXPECT_EQ(trace(s, i), expected);
    }
    Attribute all = s.getAttribute("TRACE");
    // The list {3, 1} is out of order, so the values of trace 3 come first, then those of trace 1.
    s.read(all, std::vector<unsigned int>{3, 1});
    std::vector<float> const both(all.getFloat32Pointer(1), all.getFloat32Pointer(1) + 2 * (n + 1));
    std::vector<float> expected = withZero(traces[2].samples);
    std::vector<float> const first = withZero(traces[0].samples);
    expected.insert(expected.end(), first.begin(), first.end());
    EXPECT_EQ(both, expected);
  }
  // No layout may produce an error message.
  EXPECT_TRUE(log.empty());
}

TEST_F(SegdDiskStoreTest, DescribesItself) {
  write("line.segd", image(8058, 5, 5, fourTraces(128)).bytes());
  openOn(store, "line.segd");
  EXPECT_EQ(elementNames(store.getAttributeList()),
            (std::vector<std::string>{"FFID", "CHANNELSET", "TRACENUMBER", "CHANNEL", "SEQUENCE", "TRACE"}));
  EXPECT_EQ(store.getNAttributes(), 6u);
  // The lookup finds "trace" for TRACE; its length is 128 samples plus the trailing slot.
  Attribute const traceAttribute = store.getAttribute("trace");
  EXPECT_EQ(traceAttribute.getLength(), 129);
  // Interval bit 5 selects 2.0 ms from the header's interval table.
  EXPECT_EQ(traceAttribute.getSampleRate(), 2.0);
  EXPECT_EQ(testText(store.getName()), "line");
  EXPECT_EQ(testText(store.getAttributeSetName()), "line");
  // getAttributeSetList replaces what the list held, so "old" disappears.
  std::list<hLCString> sets{hLCString("old")};
  store.getAttributeSetList(sets);
  EXPECT_EQ(sets, std::list<hLCString>(1, hLCString("line")));
  EXPECT_EQ(testText(store.getClass()), "seismic");
  EXPECT_EQ(testText(store.getSubClass()), "segddisk");
  EXPECT_EQ(store.getVersion(), 1);
  EXPECT_TRUE(store.hasAttribute("SEQUENCE"));
  EXPECT_EQ(elementNames(store.getAttributeList(hUCString(""), AttributeMatch::EXACT_CLASS)).size(),
            AttributeMatch::select(store.getAttributeList(), hUCString(""), AttributeMatch::EXACT_CLASS).size());
  store.openAttributeSet(hLCString("line"));
  EXPECT_EQ(raisedReason([&] { store.openAttributeSet(hLCString("x")); }),
            "File '" + path("line.segd") + "' does not have AttributeSet named 'x'.");
  EXPECT_EQ(raisedReason([&] { store.getAttribute("NOPE"); }),
            "Attribute NOPE does not exist in file " + path("line.segd") + ".");
  // One key list for every SEG-D store of the process.
  SegdDiskStore other{hHandle<Project>()};
  // This store opens after the key list is already filled and reuses it.
  openOn(other, "line.segd");
  EXPECT_EQ(elementNames(store.getKeyList()), (std::vector<std::string>{"FFID", "CHANNEL"}));
  KeyList keys;
  other.getKeyList(keys);
  EXPECT_EQ(elementNames(keys), (std::vector<std::string>{"FFID", "CHANNEL"}));
  store.close();
  EXPECT_FALSE(store.isOpen());
  // After close, members that need an open file raise the base class's reason.
  EXPECT_EQ(raisedReason([&] { store.getName(); }), "Segd Disk File has not been opened yet!");
  openOn(store, "line.segd");
  // Reopening after close still finds the shared keys, because close does not touch them.
  EXPECT_EQ(elementNames(store.getKeyList()), (std::vector<std::string>{"FFID", "CHANNEL"}));
}

// Samples per trace are the record length over the sample interval.
TEST_F(SegdDiskStoreTest, SampleCountsFromRecordLengthAndInterval) {
  struct Case {
    int r;          // record length in units of 51.2 ms
    int bit;        // interval bit of byte 22
    int samples;    // expected
  };
  // r = 2 gives 2/10 · 512 = 102.4 ms, truncated to 102, and 102 samples at 1 ms. Bit −1 sets no
  // interval bit, so the record length itself becomes the count.
  Case const cases[] = {
      {2, 4, 102},   // 102 ms at 1 ms
      {10, 5, 256},  // 512 ms at 2 ms
      {5, 3, 512},   // 256 ms at 0.5 ms
      {2, -1, 102},  // no interval: the record length
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.samples);
    std::vector<Trace> traces = {{7, 1, 1, false, ramp(c.samples, 2.0f)}, {7, 1, 2, false, ramp(c.samples, 1.0f)}};
    write("count.segd", image(8058, c.r, c.bit, traces).bytes());
    SegdDiskStore s{hHandle<Project>()};
    openOn(s, "count.segd");
    EXPECT_EQ(s.getLength(), c.samples);
    EXPECT_EQ(s.getNInstances(), 2u);
    EXPECT_EQ(trace(s, 2), withZero(traces[1].samples));
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(SegdDiskStoreTest, Refusals) {
  FileImage const good = image(8058, 5, 5, fourTraces(128));
  std::vector<unsigned char> bad = good.bytes();
  // Bytes 2–3 hold the format code as BCD digits, here decoding to 8036.
  bad[2] = 0x80;
  bad[3] = 0x36;
  write("bad.segd", bad);
  EXPECT_EQ(raisedReason([&] { openOn(store, "bad.segd"); }), "Unsupported file format 8036!");
  // Ten bytes are shorter than the 32-byte general header.
  write("short.segd", good.bytes(), 10);
  EXPECT_EQ(raisedReason([&] { openOn(store, "short.segd"); }),
            "Only read 10 bytes from header of file " + path("short.segd") + ".");
  // This description names no flat file, so open refuses it before touching any file.
  StoreDescription project(hString("unittest:::survey:stack.1/traces#seismic#"));
  expectUtlExcept([&] { store.open(project); }, "StoreDescription must contain a flat file.",
                  "SegdDiskStore::open(StoreDescription)");
  // A refused file leaves the store closed.
  EXPECT_FALSE(store.isOpen());
  EXPECT_EQ(raisedReason([&] { store.getAttributeList(); }), "Segd Disk File has not been opened yet!");

  write("good.segd", good.bytes());
  openOn(store, "good.segd");
  // SEQUENCE is listed yet unreadable, through both read paths, each with its own origin.
  Attribute sequence = store.getAttribute("SEQUENCE");
  expectUtlExcept([&] { store.read(sequence, 1, 2); }, "Unsupported attribute 'SEQUENCE' requested!",
                  "SegdDiskStore::myExtractData(range)");
  expectUtlExcept([&] { store.read(sequence, std::vector<unsigned int>{2, 1}); },
                  "Unsupported attribute 'SEQUENCE' requested!", "SegdDiskStore::myExtractData(ilist)");
  Attribute ffid = store.getAttribute("FFID");
  EXPECT_EQ(raisedReason([&] { store.read(ffid, 0, 2); }), "Instance range 0,2 is bad, NInstances is 4");
  EXPECT_EQ(raisedReason([&] { store.read(ffid, 3, 5); }), "Instance range 3,5 is bad, NInstances is 4");
  EXPECT_EQ(raisedReason([&] { store.read(ffid, std::vector<unsigned int>{2, 9}); }),
            "Instance 9 is bad, NInstances is 4");
  Attribute longer("TRACE", "", hFLOAT32, 200, 0.0, 0.0);
  EXPECT_EQ(raisedReason([&] { store.read(longer, 1, 1); }), "TRACE holds 199 samples a trace, the file 128.");
}

TEST_F(SegdDiskStoreTest, ExtendedTraceHeadersAreRefused) {
  FileImage const file = image(8015, 5, 5, fourTraces(128));
  std::vector<unsigned char> bytes = file.bytes();
  // Record size 128/4·10 + 20 = 340, so this offset lands on byte 9 of the last trace header.
  bytes[file.bytes().size() - (128 / 4 * 10 + 20) + 9] = 0x01;  // the last trace announces an extension
  write("extended.segd", bytes);
  openOn(store, "extended.segd");
  // CHANNEL never decodes a record, so it still reads for the flagged trace.
  EXPECT_EQ(ints(store, "CHANNEL", {4}), std::vector<int>{4});  // the records are not looked at
  // Reading FFID decodes the flagged header and is refused; the other traces stay readable.
  EXPECT_EQ(raisedReason([&] { ints(store, "FFID", {4}); }), "Extended trace headers is not supported!");
  EXPECT_EQ(ints(store, "FFID", {1}), std::vector<int>{1234});
}

TEST_F(SegdDiskStoreTest, SizesThatDoNotFit) {
  FileImage const file = image(8058, 5, 5, fourTraces(128));
  // An 8058 record of 128 samples: a 20-byte trace header plus 512 bytes.
  long long const record = 20 + 4 * 128;
  long long const size = static_cast<long long>(file.bytes().size()) - 100;
  write("cut.segd", file.bytes(), size);
  openOn(store, "cut.segd");
  // 2124 bytes hold three whole 532-byte records behind the 96-byte header; they are too few to
  // hold the 2048-byte block, so the size is reported.
  EXPECT_EQ(store.getNInstances(), 3u);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "ERROR:SegdDiskStore::myGetNInstances:The file '" + path("cut.segd") +
                        "' is either incomplete or corrupt.\nFilesize is " + std::to_string(size) +
                        " bytes but we expect " + std::to_string(96 + 3 * record) + " when the tracelength is 128");
  EXPECT_EQ(ints(store, "FFID", {3}), std::vector<int>{123456});
  // A file cut behind the store's back fails its reads.
  std::filesystem::resize_file(path("cut.segd"), 96 + record);
  Attribute ffid = store.getAttribute("FFID");
  // The range 2..3 and the list {1, 3} both need records that are gone; each path reports its own
  // origin.
  expectUtlExcept([&] { store.read(ffid, 2, 3); }, "Failed to read instances 2:3",
                  "SegdDiskStore::myAllocateRecordBuffer(range)");
  expectUtlExcept([&] { store.read(ffid, std::vector<unsigned int>{1, 3}); }, "Failed to read instance 3",
                  "SegdDiskStore::myAllocateRecordBuffer(ilist)");
}

}  // namespace
