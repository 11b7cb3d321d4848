// Opening the Zov store: the kind of source by its name, tape images in
// both byte orders with their prefixes, labels and skipped blocks, samples
// per trace by data format, the index file and its refusals, and a second
// opening.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "stores/trace/ZovDiskStore.h"
#include "stores/trace/testing/ZovStoreFixture.h"

namespace {

using zovtest::Layout;

// Tests of ZovDiskStore::open. Each test builds its inputs with the fixture's helpers (file,
// traceFile, tapeSet, indexFile), then checks the count, keys and values the store reports, or the
// fatal message and its origin.
class ZovDiskStoreOpenTest : public ZovStoreFixture {
 protected:
  // n traces of 10 IEEE samples, sample j of trace t being t * 100 + j.
  static Layout ieee(int n, int perBlock = 1) {
    Layout l;
    l.tracesPerBlock = perBlock;
    // The third argument of zovtest::traces is the data format; SamplesPerTraceByDataFormat passes
    // l.dataFormat in the same place. The lambda stores each sample as the bit pattern of its
    // float value.
    l.traces = zovtest::traces(n, 10, 5, [](int t, int j) { return zovtest::floatBits(static_cast<float>(t * 100 + j)); });
    return l;
  }
};

TEST_F(ZovDiskStoreOpenTest, TheKindOfSourceFollowsTheName) {
  std::string const image = zovtest::tapeImage(ieee(3));
  // A .DAT name in either case opens as a tape image. Its one key is CMP.
  for (char const* name : {"line.DAT", "line.dat"}) {
    ZovDiskStore store;
    store.open(hFilename(file(name, image).c_str()));
    EXPECT_EQ(store.getNInstances(), 3u) << name;
    EXPECT_EQ(elementNames(store.getKeyList()), std::vector<std::string>{"CMP"});
  }
  // A .cst name in either case, or a name with no extension, goes through the trace-file path.
  // getName returns the name without any extension.
  for (char const* name : {"line.cst", "line.CST", "line"}) {
    ZovDiskStore store;
    store.open(hFilename(traceFile(name, 7, 4, 8).c_str()));
    EXPECT_EQ(store.getNInstances(), 4u) << name;
    EXPECT_EQ(testText(store.getName()), "line");
  }
  // tapeSet writes ab0.vlr and ab1.vlr. Their paths are named here so the set's forms below can
  // list them.
  std::string const a = directory.file("ab0.vlr"), b = directory.file("ab1.vlr");
  tapeSet("ab", ieee(4), 2);  // two traces on each
  // The forms tried are "TAPE=" with a comma, lowercase "tapes=" with a colon, "TAPE" followed by
  // a space, and "T=" naming only the first tape.
  for (std::string const& name : {"TAPE=" + a + "," + b, "tapes=" + a + ":" + b, "TAPE " + a + "," + b, "T=" + a}) {
    SCOPED_TRACE(name);
    // The opening prints the instance count it sets and each tape it opens, so stdout is captured
    // to check both.
    testing::internal::CaptureStdout();
    ZovDiskStore store;
    Attribute first;
    Raised const r = raisedBy([&] {
      store.open(hFilename(name.c_str()));
      first = store.getAttribute("WORD01");
      store.read(first, 1, 4);
    });
    std::string const out = capturedStdout();
    ASSERT_FALSE(r.raised) << r.method << ": " << r.reason;
    // A tape set is not counted at opening, so the store reports the fixed 1,700,000,000 rather
    // than the four traces written.
    EXPECT_EQ(store.getNInstances(), 1700000000u);
    EXPECT_NE(out.find("********************ZovDiskStore: setting myNInstances=1,700,000,000\n"), std::string::npos);
    EXPECT_NE(out.find("Open vlr:" + a), std::string::npos) << out;
    // The second tape is opened only when the name lists it, which is every form except "T=".
    EXPECT_EQ(out.find("Open vlr:" + b) != std::string::npos, name.compare(0, 2, "T=") != 0) << out;
    EXPECT_EQ(elementNames(store.getKeyList()), (std::vector<std::string>{"INLINE", "CMP"}));
    // Asking for instances 1 to 4 from the first tape alone gives 2 values. myLoadTapeRange stops
    // at the end of the tape and cuts last back, and myExtractData resizes the attribute to match.
    EXPECT_EQ(first.getNInstances(), name.compare(0, 2, "T=") == 0 ? 2u : 4u);
  }
  // Too short or without the keyword's end: ordinary file names.
  ASSERT_EQ(::chdir(directory.path().c_str()), 0);
  for (char const* name : {"T=a", "TAPE", "TAPEX=a"}) {
    ZovDiskStore store;
    Raised const r = raisedBy([&] { store.open(hFilename(name)); });
    EXPECT_NE(r.reason.find("' does not exist!"), std::string::npos) << name << ": " << r.reason;
    EXPECT_EQ(r.method, "ZovDiskStore::open");
  }
  // A tape set over a device that is not there fails in the reader.
  ZovDiskStore store;
  // "T=abcd" is long enough to be read as a tape set. The failure therefore comes from the tape
  // reader, not from the existence check.
  Raised const r = raisedBy([&] { store.open(hFilename("T=abcd")); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.reason.find("does not exist"), std::string::npos) << r.reason;
}

TEST_F(ZovDiskStoreOpenTest, TapeImagesInEveryLayout) {
  for (bool other : {false, true})
    for (bool longPrefix : {false, true})
      for (bool label : {false, true})
        for (int skipped : {0, 2}) {
          SCOPED_TRACE(std::string(other ? "other order" : "this order") + (longPrefix ? ", 42" : ", 30") +
                       (label ? ", label" : "") + ", skipped " + std::to_string(skipped));
          // ieee(7, 3) writes blocks of 3, 3 and 1 traces, so reads cross block boundaries and end
          // on a partial block.
          Layout l = ieee(7, 3);
          l.otherOrder = other;
          l.longPrefix = longPrefix;
          l.label = label;
          l.skippedBlocks = skipped;
          ZovDiskStore store;
          store.open(hFilename(file("i.dat", zovtest::tapeImage(l)).c_str()));
          EXPECT_EQ(store.getNInstances(), 7u);
          EXPECT_EQ(store.getLength(), 10);
          // WORD01 holds 1 to 7 in order, so no trace was lost or repeated across blocks,
          // prefixes, labels or skipped blocks.
          EXPECT_EQ(ints(store, "WORD01", 1, 7), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
          Attribute trace = store.getAttribute("TRACE");
          // This list is not a range, so the store reads each instance on its own. Instance 7 is t
          // = 6, so its sample 0 is 600. Instance 2 is t = 1, so its sample 9 lands at index 19
          // and is 109.
          store.read(trace, std::vector<unsigned>{7, 2});
          EXPECT_EQ(samples(trace)[0], 600.0f);
          EXPECT_EQ(samples(trace)[19], 109.0f);
          // Closing lets the next layout open on a fresh store without raising the second-opening
          // fatal.
          store.close();
        }
}

TEST_F(ZovDiskStoreOpenTest, ALastPartialBlockCountsItsWholeTraces) {
  Layout l = ieee(8, 3);  // blocks of 3, 3 and 2 traces
  std::string const bytes = zovtest::tapeImage(l);
  // A trace here is 296 bytes: a 256-byte header plus 10 four-byte samples. Cutting 1 byte breaks
  // the last trace, leaving 7. Cutting 296 bytes removes exactly one trace, also leaving 7.
  // Cutting 297 bytes reaches into a sixth-to-last trace, leaving 6.
  for (auto const& c : {std::pair<size_t, unsigned>{0, 8}, {1, 7}, {296, 7}, {297, 6}}) {
    ZovDiskStore store;
    store.open(hFilename(file("p.dat", bytes.substr(0, bytes.size() - c.first)).c_str()));
    EXPECT_EQ(store.getNInstances(), c.second) << c.first;
    store.close();
  }
}

TEST_F(ZovDiskStoreOpenTest, SamplesPerTraceByDataFormat) {
  // Every case gives 1000-byte traces. Formats 1 and 2 use 2 bytes per sample: 256 + 372 × 2 =
  // 1000. Formats 3, 5 and 7 use 4 bytes per sample: 256 + 186 × 4 = 1000.
  for (auto const& c : {std::pair<int, int>{2, 372}, {1, 372}, {5, 186}, {7, 186}, {3, 186}}) {
    Layout l;
    l.dataFormat = c.first;
    l.traces = zovtest::traces(2, c.second, c.first, [](int, int) { return 0u; });
    ASSERT_EQ(zovtest::bytesPerTrace(l), 1000u);
    ZovDiskStore store;
    store.open(hFilename(file("s.dat", zovtest::tapeImage(l)).c_str()));
    EXPECT_EQ(store.getLength(), c.second) << c.first;
    EXPECT_EQ(store.getNInstances(), 2u);
    store.close();
  }
  // Formats 0, 4 and 6 cannot be completed.
  for (int df : {0, 4, 6}) {
    Layout l;
    l.dataFormat = df;
    l.traces = zovtest::traces(1, 4, df, [](int, int) { return 0u; });
    ZovDiskStore store;
    expectUtlExcept([&] { store.open(hFilename(file("u.dat", zovtest::tapeImage(l)).c_str())); },
                    "Data format " + std::to_string(df) + " is unsupported!", "ZovDiskStore::Record::validateHeader");
  }
}

TEST_F(ZovDiskStoreOpenTest, BrokenTapeImagesAreFatal) {
  std::string const good = zovtest::tapeImage(ieee(2));
  struct Case {
    std::string bytes, reason, origin;
  };
  std::string emptyBlock = good;
  // The first block header starts at byte 30 + 2256, which the truncated cases below confirm. Its
  // second word is the trace count that the block reading uses.
  emptyBlock[30 + 2256 + 4] = 0;  // no traces in the seismic block
  std::vector<Case> const cases = {
      {"", "Failed to read the initial part of the file!", "ZovDiskStore::myGetDatFileDetails"},
      {good.substr(0, 100), "Failed to read the initial part of the file!", "ZovDiskStore::myGetDatFileDetails"},
      {good.substr(0, 30 + 2256 + 20), "Failed to read block header from file!", "ZovDiskStore::myGetDatFileDetails"},
      {good.substr(0, 30 + 2256 + 40 + 100), "Failed to read trace header from file!",
       "ZovDiskStore::myGetDatFileDetails"},
      {emptyBlock, "Unusable block of seismic traces: 0 traces of 296 bytes!", "ZovDiskStore::myGetDatFileDetails"},
  };
  // The descriptors this process holds.
  auto descriptors = [] {
    int n = 0;
    // The iterator holds a descriptor of its own while it counts. It does so in both counts, so
    // the comparison is unaffected.
    for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      (void)entry;
      ++n;
    }
    return n;
  };
  for (Case const& c : cases) {
    ZovDiskStore store;
    std::string const path = file("b.dat", c.bytes);
    int const before = descriptors();
    expectUtlExcept([&] { store.open(hFilename(path.c_str())); }, c.reason, c.origin);
    // A refused file is let go at once: the store is closed and can open another.
    EXPECT_FALSE(store.isOpen()) << c.reason;
    // An unchanged count shows the refused file's descriptor was released before the fatal reached
    // the caller.
    EXPECT_EQ(descriptors(), before) << c.reason;
    store.open(hFilename(file("g.dat", good).c_str()));
    EXPECT_EQ(store.getNInstances(), 2u);
    store.close();
  }
  ZovDiskStore store;
  // The .cst path fails the existence check before any reader is involved.
  expectUtlExcept([&] { store.open(hFilename(directory.file("none.cst").c_str())); },
                  "The file '" + directory.file("none.cst") + "' does not exist!", "ZovDiskStore::open");
}

TEST_F(ZovDiskStoreOpenTest, ASecondOpeningIsFatal) {
  std::string const path = file("twice.dat", zovtest::tapeImage(ieee(2)));
  ZovDiskStore store;
  store.open(hFilename(path.c_str()));
  expectUtlExcept([&] { store.open(hFilename(path.c_str())); }, "A Zov disk file is already open '" + path + "'!",
                  "ZovDiskStore::open");
  // The refused second opening leaves the first one in place.
  EXPECT_EQ(store.getNInstances(), 2u);
}

TEST_F(ZovDiskStoreOpenTest, AValidIndexIsAdoptedInEitherByteOrder) {
  for (bool other : {false, true}) {
    std::string const path = file("x.dat", zovtest::tapeImage(ieee(4)));
    std::vector<std::vector<int32_t>> headers(4, std::vector<int32_t>(64, 0));
    // Zero-based index 18 is word 19, which extraction reads as INLINE.
    for (int i = 0; i < 4; ++i) headers[static_cast<size_t>(i)][18] = 70 + i;  // INLINE only in the index
    // The index is written as version 1, in this byte order or the other one.
    indexFile(path, headers, 1, other);
    std::vector<std::string> log;
    // The recorder collects every message raised during opening. An empty log shows the index was
    // adopted without comment.
    MessageHandling recording(MessageHandling::optionException, new MessageRecorder(log));
    ZovDiskStore store;
    store.open(hFilename(path.c_str()));
    EXPECT_EQ(log, std::vector<std::string>{});
    EXPECT_TRUE(store.hasIndexFile());
    EXPECT_TRUE(ZovDiskStore::hasIndexFile(hFilename(path.c_str())));
    EXPECT_EQ(ints(store, "INLINE", 1, 4), (std::vector<int>{70, 71, 72, 73}));
    store.close();
  }
}

TEST_F(ZovDiskStoreOpenTest, IndexRefusalsAreInformationAndTheOpeningGoesOn) {
  std::string const path = file("r.dat", zovtest::tapeImage(ieee(4)));
  std::string const index = path + ".idx";
  std::vector<std::vector<int32_t>> four(4, std::vector<int32_t>(64, 7)), three(3, std::vector<int32_t>(64, 7));
  struct Case {
    std::function<void()> make;
    std::string message;
  };
  std::vector<Case> const cases = {
      {[&] { indexFile(path, three); },
       "Index file '" + index + "' does not contain the right number of instances, expected 5 found 4!"},
      {[&] { indexFile(path, four, 2); },
       "Index file '" + index + "' is not the correct version, we only support version 1, not 2!"},
      {[&] {
         indexFile(path, four);
         std::ofstream(index, std::ios::app) << "tail";
       },
       "Index file '" + index + "' does not contain the right number of instances, expected 5 found 6!"},
      {[&] {
         // A socket exists but cannot be opened.
         std::remove(index.c_str());
         // Binding a Unix socket at the index path makes the file exist while opening it for
         // reading fails.
         int const s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, index.c_str(), sizeof address.sun_path - 1);
         ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(s);
       },
       "Failed to open the index file '" + index + "'!"},
  };
  for (Case const& c : cases) {
    // Each case rewrites the index file at the same path before the store opens the data file.
    c.make();
    std::vector<std::string> log;
    MessageHandling recording(MessageHandling::optionException, new MessageRecorder(log));
    ZovDiskStore store;
    store.open(hFilename(path.c_str()));
    EXPECT_EQ(store.getNInstances(), 4u);
    // Each refusal yields exactly one INFO message, and the opening still completes.
    EXPECT_EQ(log, std::vector<std::string>{"INFO:ZovDiskStore::open:" + c.message});
    // The values 1 to 4 come from the data file, not the 7s in the refused index.
    EXPECT_EQ(ints(store, "WORD01", 1, 4), (std::vector<int>{1, 2, 3, 4}));  // from the data file
    store.close();
  }
}

}  // namespace
