// Index files of the Zov store: generation for tape images in either byte
// order and for trace files, the replacement of an old index, the header
// record, automatic generation at opening, a creation that fails, and the
// refusal of tape sets; the new index serves the header reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/fs/testing/FsTestSupport.h"
#include "stores/trace/ZovDiskStore.h"
#include "stores/trace/testing/ZovStoreFixture.h"

namespace {

using zovtest::Layout;

// Builds tape images and trace files in a scratch directory and reads index files back byte for
// byte; record r of an index starts at byte 256 * (r - 1).
class ZovDiskStoreIndexTest : public ZovStoreFixture {
 protected:
  // n traces of 4 IEEE samples, 3 a block; WORD19 = 1 + t / 5, WORD04 = 100 + t, WORD20 = 7 * t.
  static Layout image(int n, bool otherOrder = false) {
    Layout l;
    l.otherOrder = otherOrder;
    l.tracesPerBlock = 3;
    l.traces = zovtest::traces(n, 4, 5, [](int t, int j) { return zovtest::floatBits(float(t * 10 + j)); });
    // header[19] is WORD20, so WORD20 of instances 1 to 3 reads 0, 7, 14.
    for (int t = 0; t < n; ++t) l.traces[static_cast<size_t>(t)].header[19] = 7 * t;
    return l;
  }
  static std::string bytesOf(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The word number is 0-based: wordOf(bytes, 2, 19) is WORD20 of instance 1.
  static int32_t wordOf(std::string const& bytes, size_t record, int word) {
    int32_t w;
    std::memcpy(&w, bytes.data() + 256 * (record - 1) + 4 * static_cast<size_t>(word), 4);
    return w;
  }
  // The header record: version 1, marker 1, 248 zero bytes.
  static void expectHeaderRecord(std::string const& index) {
    ASSERT_GE(index.size(), 256u);
    EXPECT_EQ(wordOf(index, 1, 0), 1);
    EXPECT_EQ(wordOf(index, 1, 1), 1);
    EXPECT_EQ(index.substr(8, 248), std::string(248, '\0'));
  }
};

TEST_F(ZovDiskStoreIndexTest, TapeImagesInEitherByteOrderGiveNativeRecords) {
  // The swapped image must give the same index bytes as the native one, because generation
  // reverses what it reads from a swapped file.
  for (bool other : {false, true}) {
    Layout const l = image(7, other);
    std::string const path = file(other ? "swapped.dat" : "native.dat", zovtest::tapeImage(l));
    ZovDiskStore store;
    store.open(hFilename(path.c_str()));
    EXPECT_FALSE(store.hasIndexFile());
    store.generateIndexFile();
    EXPECT_TRUE(store.hasIndexFile());
    std::string const index = bytesOf(path + ".idx");
    // Seven traces give the header record plus seven records.
    ASSERT_EQ(index.size(), 256u * 8);
    expectHeaderRecord(index);
    for (size_t k = 1; k <= 7; ++k)
      for (int w = 0; w < 64; ++w) EXPECT_EQ(wordOf(index, k + 1, w), l.traces[k - 1].header[static_cast<size_t>(w)]);
    store.close();
  }
}

TEST_F(ZovDiskStoreIndexTest, TraceFileRecordsAreTheHeadersTheStoreReads) {
  std::string const path = traceFile("line.cst", 7, 6, 10);
  std::vector<std::vector<int>> words;
  {
    // Headers are read through a store without an index first, so the index is compared with what
    // reads from the data file give.
    ZovDiskStore plain;
    plain.open(hFilename(path.c_str()));
    for (int w = 1; w <= 64; ++w) {
      // WORD14 is a float attribute and is left out of the integer reads.
      if (w == 14) continue;
      char name[8];
      std::snprintf(name, sizeof name, "WORD%02d", w);
      words.push_back(ints(plain, name, 1, 6));
    }
    plain.close();
  }
  // Static generation opens and closes its own store; an empty project handle is enough here.
  ZovDiskStore::generateIndexFile(hHandle<Project>(), hFilename(path.c_str()));
  std::string const index = bytesOf(path + ".idx");
  ASSERT_EQ(index.size(), 256u * 7);
  expectHeaderRecord(index);
  size_t at = 0;
  for (int w = 1; w <= 64; ++w) {
    if (w == 14) continue;
    for (size_t k = 1; k <= 6; ++k) EXPECT_EQ(wordOf(index, k + 1, w - 1), words[at][k - 1]) << w << " " << k;
    ++at;
  }
  EXPECT_EQ(wordOf(index, 2, 8), 4000);  // WORD09 as the trace-file layer's read adjusts it
  // The index is adopted by the next opening, whose header reads it serves.
  ZovDiskStore store;
  store.open(hFilename(path.c_str()));
  EXPECT_TRUE(store.hasIndexFile());
  EXPECT_EQ(ints(store, "WORD01", 1, 6), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  store.close();
}

TEST_F(ZovDiskStoreIndexTest, RegenerationReplacesALongerIndexCompletely) {
  std::string const path = file("old.dat", zovtest::tapeImage(image(3)));
  // A stale index of ten 0x7f-filled records for three instances; the opening refuses it by its
  // record count.
  std::ofstream(path + ".idx", std::ios::binary) << std::string(256 * 10, '\x7f');
  ZovDiskStore store;
  store.open(hFilename(path.c_str()));  // the old index is refused: 10 records for 3 instances
  // Auto-generation is off, so the opening adopted nothing and left the old file on disk.
  EXPECT_FALSE(ZovDiskStore::myAutoGenerateIndex());
  store.generateIndexFile();
  std::string const index = bytesOf(path + ".idx");
  // Four records, not ten: the old file was removed before the new one was made.
  ASSERT_EQ(index.size(), 256u * 4);
  expectHeaderRecord(index);
  // Record 4 holds instance 3, whose WORD01 is 3.
  EXPECT_EQ(wordOf(index, 4, 0), 3);
  // These reads are served by the new index.
  EXPECT_EQ(ints(store, "WORD20", 1, 3), (std::vector<int>{0, 7, 14}));
  store.close();
}

TEST_F(ZovDiskStoreIndexTest, NoInstancesGiveTheHeaderRecordAlone) {
  Layout l = image(1);
  l.cutLastBlock = 1;  // the only trace is short: no whole trace
  std::string const path = file("empty.dat", zovtest::tapeImage(l));
  ZovDiskStore store;
  store.open(hFilename(path.c_str()));
  ASSERT_EQ(store.getNInstances(), 0u);
  store.generateIndexFile();
  std::string const index = bytesOf(path + ".idx");
  // Zero instances: only the header record is written.
  EXPECT_EQ(index.size(), 256u);
  expectHeaderRecord(index);
  store.close();
}

// 16,385 traces fill one batch of 16,384 records and start another, so the last record is 16386;
// the reads straddle the batch boundary.
TEST_F(ZovDiskStoreIndexTest, OneMoreThanABatchEndsInRecord16386) {
  Layout l;
  l.tracesPerBlock = 100;
  l.traces = zovtest::traces(16385, 1, 5, [](int t, int) { return zovtest::floatBits(float(t)); });
  std::string const path = file("big.dat", zovtest::tapeImage(l));
  ZovDiskStore store;
  store.open(hFilename(path.c_str()));
  ASSERT_EQ(store.getNInstances(), 16385u);
  store.generateIndexFile();
  std::string const index = bytesOf(path + ".idx");
  ASSERT_EQ(index.size(), 256u * 16386);
  EXPECT_EQ(wordOf(index, 16385, 0), 16384);
  EXPECT_EQ(wordOf(index, 16386, 0), 16385);
  EXPECT_EQ(ints(store, "WORD01", 16384, 16385), (std::vector<int>{16384, 16385}));
  store.close();
}

TEST_F(ZovDiskStoreIndexTest, GeneratedAtOpeningWhenAskedAndThenServesHeaderReads) {
  std::vector<std::string> log;
  // The recorder collects info and error messages; none may appear.
  MessageHandling recording(MessageHandling::optionException, new MessageRecorder(log));
  ::setenv("SP_ZOVDISKSTORE_DEBUG", "1", 1);
  ::setenv("SP_ZOVDISKSTORE_AUTOGENERATEINDEX", "true", 1);
  std::string const path = file("auto.dat", zovtest::tapeImage(image(9)));
  // With DEBUG on, each position lookup prints its instance; generation at opening looks up
  // instances 1 to 9.
  testing::internal::CaptureStdout();
  ZovDiskStore store;
  store.open(hFilename(path.c_str()));
  std::string const opening = capturedStdout();
  // The reads after opening must print no lookup, showing that the headers came from the index.
  testing::internal::CaptureStdout();
  std::vector<int> const inlines = ints(store, "INLINE", 1, 9);
  std::vector<int> const offsets = ints(store, "WORD20", 2, 4);
  std::string const reading = capturedStdout();
  ::unsetenv("SP_ZOVDISKSTORE_AUTOGENERATEINDEX");
  ::unsetenv("SP_ZOVDISKSTORE_DEBUG");
  EXPECT_EQ(log, std::vector<std::string>{});
  EXPECT_TRUE(store.hasIndexFile());
  // Nine traces, ten records.
  EXPECT_EQ(bytesOf(path + ".idx").size(), 256u * 10);
  EXPECT_NE(opening.find("myGetBytePositionOfInstance 9 "), std::string::npos);  // generation read the data file
  EXPECT_EQ(inlines, (std::vector<int>{1, 1, 1, 1, 1, 2, 2, 2, 2}));
  EXPECT_EQ(offsets, (std::vector<int>{7, 14, 21}));
  EXPECT_EQ(reading.find("myGetBytePositionOfInstance"), std::string::npos);  // all from the index
  store.close();
}

TEST_F(ZovDiskStoreIndexTest, ACreationThatFailsIsAnErrorAndReadsGoToTheDataFile) {
  // The index cannot be created in a directory without write permission; the error and the
  // fallback reads are checked in a child process.
  std::string const path = directory.file("ro/line.dat");
  ASSERT_EQ(::mkdir(directory.file("ro").c_str(), 0755), 0);
  file("ro/line.dat", zovtest::tapeImage(image(4)));
  // The scratch directory stays writable and only ro is made read-only.
  ASSERT_EQ(::chmod(directory.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(directory.file("ro").c_str(), 0555), 0);
  int const result = FsTest::inChild([&] {
    // Privileges are dropped so that the permission bits are enforced; each nonzero return names
    // the check that failed.
    if (!FsTest::dropPrivileges()) return 10;
    std::vector<std::string> log;
    MessageHandling recording(MessageHandling::optionException, new MessageRecorder(log));
    ZovDiskStore store;
    store.open(hFilename(path.c_str()));
    store.generateIndexFile();
    if (log != std::vector<std::string>{"ERROR:ZovDiskStore::generateIndexFile:Failed to create the index file '" +
                                        path + ".idx'!"})
      return 11;
    if (store.hasIndexFile()) return 12;
    // Header reads still work, now from the data file.
    if (ints(store, "WORD20", 1, 4) != std::vector<int>{0, 7, 14, 21}) return 13;
    store.close();
    return 0;
  });
  ::chmod(directory.file("ro").c_str(), 0755);
  EXPECT_EQ(result, 0);
}

TEST_F(ZovDiskStoreIndexTest, TapeSetsHaveNoIndex) {
  // A tape set has no index; generation is fatal and the store can still be closed.
  std::string const names = tapeSet("t", image(4));
  ZovDiskStore store;
  store.open(hFilename(names.c_str()));
  expectUtlExcept([&] { store.generateIndexFile(); }, "Cannot generate an index file for tapes!",
                  "ZovDiskStore::generateIndexFile");
  store.close();
}

}  // namespace
