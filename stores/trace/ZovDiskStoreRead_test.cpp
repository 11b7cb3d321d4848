// Reading the Zov store: ranges and lists from trace files of every data
// format, the sample decodings of tape images in both byte orders, trace
// positions in blocks, header reads through the index, the record buffer,
// and tape sets read strictly forward.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "stores/trace/Ytraceio.h"
#include "stores/trace/ZovDiskStore.h"
#include "stores/trace/testing/ZovStoreFixture.h"
#include "utility/testing/VectorExtensions.h"

namespace {

using zovtest::Layout;

// The fixture's helpers build tape images whose sample values are known in advance, read them back
// through ZovDiskStore and parse the store's debug output. The tests then compare what the store
// returns with values worked out apart from it.
class ZovDiskStoreReadTest : public ZovStoreFixture {
 protected:
  // n traces of the given samples in the data format, every trace the same
  // units, WORD13 the gain.
  static Layout coded(int df, std::vector<uint32_t> const& units, int32_t gain, int n = 2) {
    Layout l;
    l.dataFormat = df;
    l.traces = zovtest::traces(n, static_cast<int>(units.size()), df,
                               [&](int, int j) { return units[static_cast<size_t>(j)]; });
    // Index 12 is the thirteenth header word, the WORD13 of the comment above. Every trace gets
    // the same gain, so with the default n = 2 an expectation simply lists one trace's values
    // twice.
    for (auto& t : l.traces) t.header[12] = gain;
    return l;
  }
  // The samples of instance 1..n as the store decodes them.
  std::vector<float> decoded(Layout const& l, std::string const& name = "d.dat") {
    ZovDiskStore store;
    store.open(hFilename(file(name, zovtest::tapeImage(l)).c_str()));
    Attribute trace = store.getAttribute("TRACE");
    // Reads instances 1 through getNInstances() as one range, so the result holds every trace's
    // samples back to back in instance order.
    store.read(trace, 1, store.getNInstances());
    return samples(trace);
  }
  // n traces of 10 IEEE samples, sample j of trace t being t * 100 + j.
  static Layout ieee(int n, int perBlock = 1) {
    Layout l;
    l.tracesPerBlock = perBlock;
    l.traces =
        zovtest::traces(n, 10, 5, [](int t, int j) { return zovtest::floatBits(static_cast<float>(t * 100 + j)); });
    return l;
  }
  static std::vector<float> expectedIeee(std::vector<int> const& instances) {
    std::vector<float> out;
    for (int i : instances)
      for (int j = 0; j < 10; ++j) out.push_back(static_cast<float>((i - 1) * 100 + j));
    return out;
  }
  // The positions the store reports reading, from its debug output.
  static std::vector<int> positionsRead(std::string const& out) {
    std::vector<int> instances;
    std::string const key = "myGetBytePositionOfInstance ";
    // Searching again from one past each match finds every occurrence in order; std::stoi parses
    // the digits after the key and stops at the first non-digit.
    for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1))
      instances.push_back(std::stoi(out.substr(at + key.size())));
    return instances;
  }
};

TEST_F(ZovDiskStoreReadTest, TraceFilesOfEveryDataFormat) {
  for (int df : {1, 2, 7, 17, 18, 19, 21}) {
    SCOPED_TRACE("data format " + std::to_string(df));
    // The 6 and 8 match the six instances and the length of eight samples asserted below.
    std::string const path = traceFile("f" + std::to_string(df) + ".cst", df, 6, 8);
    {
      // Traces of more than a physical record open too.
      ZovDiskStore big;
      // Each trace holds 300 samples, and WORD01 of instance 3 reads back as 3.
      big.open(hFilename(traceFile("g" + std::to_string(df) + ".cst", df, 3, 300).c_str()));
      EXPECT_EQ(big.getNInstances(), 3u);
      EXPECT_EQ(ints(big, "WORD01", 3, 3), std::vector<int>{3});
      big.close();
    }
    // What the trace-file layer delivers, record by record.
    std::vector<std::vector<int32_t>> records;
    int32_t status = 0, unit = -1, words = 0;
    std::vector<int32_t> first(64);
    // The trace-file layer is read directly, bypassing the store, to get a reference. Ygetfil
    // opens the file and reports the record length in words, and each Yreadtr fills one record for
    // trace t; the asserts require -4 from each call.
    ASSERT_EQ(Ygetfil(&status, &unit, path.c_str(), first.data(), &words), -4);
    for (int t = 1; t <= 6; ++t) {
      records.emplace_back(static_cast<size_t>(words));
      ASSERT_EQ(Yreadtr(&status, unit, records.back().data(), 0, t), -4);
    }
    Yclosefil(&status, unit, "KEEP");

    ZovDiskStore store;
    store.open(hFilename(path.c_str()));
    ASSERT_EQ(store.getNInstances(), 6u);
    ASSERT_EQ(store.getLength(), 8);
    EXPECT_EQ(ints(store, "WORD01", 2, 5), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(ints(store, "INLINE", 4, 6), (std::vector<int>{1, 1, 2}));
    Attribute trace = store.getAttribute("TRACE");
    // The list is out of order and repeats instance 3, so the store must return each listed
    // instance in list order, duplicates included.
    std::vector<unsigned> const list{6, 1, 3, 3};
    store.read(trace, list);
    std::vector<float> expected;
    for (unsigned i : list) {
      // Samples start at word 64 of each record and are taken as floats, so the reference is
      // whatever decoding the trace-file layer applies for this data format.
      float const* s = reinterpret_cast<float const*>(records[i - 1].data() + 64);
      expected.insert(expected.end(), s, s + 8);
    }
    EXPECT_EQ(samples(trace), expected);
    if (df != 19) {
      EXPECT_EQ(samples(trace)[8], 10.0f);  // trace 1, sample 0 (19 codes x + 127)
    }
    Attribute cmp = store.getAttribute("CMP");
    store.read(cmp, std::vector<unsigned>{6, 1});
    // CMP values for the list {6, 1} come back in list order, instance 6 first.
    EXPECT_EQ(cmp.getInt32Pointer(1)[0], 65536 + 105);
    EXPECT_EQ(cmp.getInt32Pointer(1)[1], 100);
    store.close();
  }
}

TEST_F(ZovDiskStoreReadTest, SixteenBitFloatSamples) {
  // Worked codes: 0x0010 has m = 1 and x = 0, giving 2^15 = 32768. 0x001F has m = 1 and x = 15,
  // giving 1. 0xFFF0 has m = -1, giving -32768. 0x000F has m = 0, and 0x7FF0 and 0x8000 give the
  // extremes 2047 and -2048 times 2^15.
  std::vector<uint32_t> const units{0x0010, 0x001F, 0xFFF0, 0x000F, 0x7FF0, 0x8000};
  for (bool other : {false, true}) {
    SCOPED_TRACE(other ? "other order" : "this order");
    Layout l = coded(2, units, 0);
    l.otherOrder = other;
    EXPECT_EQ(decoded(l), (std::vector<float>{32768.0f, 1.0f, -32768.0f, 0.0f, 2047.0f * 32768.0f,
                                              -2048.0f * 32768.0f, 32768.0f, 1.0f, -32768.0f, 0.0f,
                                              2047.0f * 32768.0f, -2048.0f * 32768.0f}));
    // A gain of -1 halves every value (32768 becomes 16384 and 1 becomes 0.5), and n = 1 keeps a
    // single trace.
    l = coded(2, units, -1, 1);
    l.otherOrder = other;
    EXPECT_EQ(decoded(l), (std::vector<float>{16384.0f, 0.5f, -16384.0f, 0.0f, 2047.0f * 16384.0f,
                                              -2048.0f * 16384.0f}));
  }
}

// The decoding of 16-bit samples has copies of its loops for AVX2: the cases
// over every code and every tail run with each copy the processor has,
// against the same values.
class ZovDiskStoreReadCopies : public WithVectorExtension<ZovDiskStoreReadTest> {};
KELVO_FOR_EACH_VECTOR_EXTENSION(ZovDiskStoreReadCopies);

// Every 16-bit code: the top 12 bits m (two's complement) and exponent x
// give m x 2^(15 - x), times the trace's gain 2^e, in both byte orders.
TEST_P(ZovDiskStoreReadCopies, EverySixteenBitFloatCode) {
  std::vector<uint32_t> units(65536);
  // All 65536 codes go into one trace.
  for (uint32_t u = 0; u < units.size(); ++u) units[u] = u;
  for (int32_t gain : {0, -3}) {
    std::vector<float> expected;
    for (uint32_t u : units) {
      // Masking off the exponent and reinterpreting the result as int16 keeps the sign of the top
      // 12 bits. Dividing by 16 is exact because the low four bits are zero: 0xFFF0 gives -16 / 16
      // = -1.
      int const m = static_cast<int16_t>(static_cast<uint16_t>(u & 0xFFF0u)) / 16;
      // Every value is exact in float: it has at most 12 significant bits, and its exponents run
      // from 15 - 15 - 3 = -3 up to 15. That makes the exact comparison below meaningful.
      expected.push_back(static_cast<float>(std::ldexp(double(m), 15 - int(u & 0xFu) + gain)));
    }
    for (bool other : {false, true}) {
      SCOPED_TRACE(std::string(other ? "other order" : "this order") + ", gain " + std::to_string(gain));
      Layout l = coded(2, units, gain, 1);
      l.otherOrder = other;
      std::vector<float> const got = decoded(l);
      ASSERT_EQ(got.size(), expected.size());
      // ASSERT stops at the first mismatching code and reports its index, rather than reporting up
      // to 65536 failures.
      for (size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], expected[k]) << "code " << k;
    }
  }
}

TEST_F(ZovDiskStoreReadTest, SixteenBitIntegerAndFourByteSamples) {
  float const ibmHalf = 0.5f;
  for (bool other : {false, true}) {
    SCOPED_TRACE(other ? "other order" : "this order");
    // With gain 2 each integer is multiplied by 4: -3 gives -12, 7 gives 28, and 0x8000, read as
    // int16 -32768, gives -131072.
    Layout l = coded(1, {static_cast<uint16_t>(-3), 7, 0x8000}, 2, 1);
    l.otherOrder = other;
    EXPECT_EQ(decoded(l), (std::vector<float>{-12.0f, 28.0f, -131072.0f}));
    l = coded(1, {static_cast<uint16_t>(-3)}, 0, 1);
    l.otherOrder = other;
    EXPECT_EQ(decoded(l), (std::vector<float>{-3.0f}));
    // IBM: 0x40800000 is 0.5, 0xC1100000 is -1.0, 0x42640000 is 100.0.
    l = coded(3, {0x40800000u, 0xC1100000u, 0x42640000u}, 0, 1);
    l.otherOrder = other;
    EXPECT_EQ(decoded(l), (std::vector<float>{ibmHalf, -1.0f, 100.0f}));
    for (int df : {5, 7}) {
      // The gain of 3 leaves these four-byte samples unchanged in both data formats 5 and 7, as
      // the expectation shows.
      l = coded(df, {zovtest::floatBits(1.5f), zovtest::floatBits(-2e30f)}, 3, 1);
      l.otherOrder = other;
      EXPECT_EQ(decoded(l), (std::vector<float>{1.5f, -2e30f})) << df;
    }
  }
}

TEST_F(ZovDiskStoreReadTest, OddSixteenBitTracesDoNotShiftTheTracesAfterThem) {
  for (bool other : {false, true}) {
    Layout l;
    l.otherOrder = other;
    l.dataFormat = 1;
    l.tracesPerBlock = 2;
    // Each trace has 1001 two-byte samples, and sample j of trace t (counted from 0) is t * 1000 +
    // j % 1000. The last sample therefore repeats the first, and each value shows both its trace
    // and its position.
    l.traces = zovtest::traces(5, 1001, 1, [](int t, int j) { return static_cast<uint32_t>(t * 1000 + j % 1000); });
    ZovDiskStore store;
    store.open(hFilename(file("odd.dat", zovtest::tapeImage(l)).c_str()));
    ASSERT_EQ(store.getNInstances(), 5u);
    EXPECT_EQ(ints(store, "WORD01", 1, 5), (std::vector<int>{1, 2, 3, 4, 5}));
    Attribute trace = store.getAttribute("TRACE");
    // With two traces per block, instance 4 is the second trace of block 2 and instance 5 is the
    // first of block 3.
    store.read(trace, 4, 5);
    std::vector<float> const s = samples(trace);
    EXPECT_EQ(s[0], 3000.0f);
    EXPECT_EQ(s[999], 3999.0f);
    // s[1000] is instance 4's last sample, 3000 + 1000 % 1000. s[1001] is instance 5's first,
    // 4000, which would come out wrong if the odd sample count misplaced the next trace.
    EXPECT_EQ(s[1000], 3000.0f);
    EXPECT_EQ(s[1001], 4000.0f);
    store.close();
  }
}

TEST_F(ZovDiskStoreReadTest, PositionsOfTracesInBlocks) {
  Layout l = ieee(8, 3);
  l.longPrefix = true;
  ZovDiskStore store;
  store.open(hFilename(file("b.dat", zovtest::tapeImage(l)).c_str()));
  // Worked positions: start = 2346 and block = 40 + 888 + 8 = 936. Instance 4, first of the second
  // block, is at 3282, and instance 6, third in that block, is two records further on at 3874.
  uint64_t const start = 42 + 2256 + 8 + 40, record = 296, block = 40 + 3 * record + 8;
  EXPECT_EQ(store.myGetBytePositionOfInstance(1), start);
  EXPECT_EQ(store.myGetBytePositionOfInstance(4), start + block);
  EXPECT_EQ(store.myGetBytePositionOfInstance(6), start + block + 2 * record);
  Attribute trace = store.getAttribute("TRACE");
  // Blocks hold instances 1-3, 4-6 and 7-8, so the range 3..8 touches all three, ending in the
  // last, partly filled block.
  store.read(trace, 3, 8);
  EXPECT_EQ(samples(trace), expectedIeee({3, 4, 5, 6, 7, 8}));
}

TEST_F(ZovDiskStoreReadTest, HeadersThroughTheIndexThenOnlyTheTracesAsked) {
  ::setenv("SP_ZOVDISKSTORE_DEBUG", "1", 1);
  std::string const path = file("ix.dat", zovtest::tapeImage(ieee(12, 3)));
  std::vector<std::vector<int32_t>> headers(12, std::vector<int32_t>(64, 0));
  // Word 18 of each index header is set to 500 + i, so INLINE values taken from the index differ
  // from those in the data file's headers.
  for (int i = 0; i < 12; ++i) headers[static_cast<size_t>(i)][18] = 500 + i;
  indexFile(path, headers);
  testing::internal::CaptureStdout();
  ZovDiskStore store;
  store.open(hFilename(path.c_str()));
  // INLINE for instances 1..10 comes from the index alone: the position check at the end shows
  // none of these instances was positioned for it.
  std::vector<int> const inlines = ints(store, "INLINE", 1, 10);
  Attribute trace = store.getAttribute("TRACE");
  store.read(trace, 3, 5);
  std::vector<float> const s = samples(trace);
  std::vector<int> const repeated = ints(store, "INLINE", 4, 5);
  std::string const out = capturedStdout();
  ::unsetenv("SP_ZOVDISKSTORE_DEBUG");
  EXPECT_EQ(inlines, (std::vector<int>{500, 501, 502, 503, 504, 505, 506, 507, 508, 509}));
  EXPECT_EQ(s, expectedIeee({3, 4, 5}));
  // Only the three traces asked for are positioned.
  EXPECT_EQ(positionsRead(out), (std::vector<int>{3, 4, 5}));
  // The records now hold the data file's headers.
  EXPECT_EQ(repeated, (std::vector<int>{1, 1}));
}

TEST_F(ZovDiskStoreReadTest, WithoutAnIndexRepeatsComeFromTheBuffer) {
  ::setenv("SP_ZOVDISKSTORE_DEBUG", "1", 1);
  std::string const path = file("buf.dat", zovtest::tapeImage(ieee(12, 3)));
  testing::internal::CaptureStdout();
  ZovDiskStore store;
  store.open(hFilename(path.c_str()));
  // Without an index the headers of instances 1..10 are read from the data file, and each of those
  // instances is positioned once.
  std::vector<int> const inlines = ints(store, "INLINE", 1, 10);
  Attribute trace = store.getAttribute("TRACE");
  store.read(trace, 3, 5);
  std::vector<float> const s = samples(trace);
  // Instances 9 and 2 lie inside 1..10, as does the repeat of the list below, so both reads are
  // served without new positions: the positions stay exactly 1 to 10.
  store.read(trace, std::vector<unsigned>{9, 2});
  std::vector<float> const listed = samples(trace);
  store.read(trace, std::vector<unsigned>{9, 2});
  std::string const out = capturedStdout();
  ::unsetenv("SP_ZOVDISKSTORE_DEBUG");
  EXPECT_EQ(inlines, (std::vector<int>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2}));
  EXPECT_EQ(s, expectedIeee({3, 4, 5}));
  EXPECT_EQ(listed, expectedIeee({9, 2}));
  // The repeated list leaves the same samples as its first read.
  EXPECT_EQ(samples(trace), expectedIeee({9, 2}));
  EXPECT_EQ(positionsRead(out), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(ZovDiskStoreReadTest, RangesAndListsOutsideTheInstancesAreRefused) {
  ZovDiskStore store;
  store.open(hFilename(file("r.dat", zovtest::tapeImage(ieee(4))).c_str()));
  Attribute a = store.getAttribute("WORD01");
  struct Case {
    std::function<void()> call;
    std::string reason;
  };
  // Each bad request is refused with the range it failed on. A list is checked entry by entry and
  // reports a bad entry as a one-element range, so {2, 5, 1} names 5,5 and {3, 0} names 0,0.
  std::vector<Case> const cases = {
      {[&] { store.read(a, 0, 2); }, "Instance range 0,2 is bad, NInstances is 4"},
      {[&] { store.read(a, 3, 2); }, "Instance range 3,2 is bad, NInstances is 4"},
      {[&] { store.read(a, 2, 5); }, "Instance range 2,5 is bad, NInstances is 4"},
      {[&] { store.read(a, std::vector<unsigned>{2, 5, 1}); }, "Instance range 5,5 is bad, NInstances is 4"},
      {[&] { store.read(a, std::vector<unsigned>{3, 0}); }, "Instance range 0,0 is bad, NInstances is 4"},
  };
  for (Case const& c : cases) EXPECT_EQ(raisedReason(c.call), c.reason);
  // WORD01 asked for as hFLOAT64 is refused; the test checks only that something is raised.
  Attribute wrongType("WORD01", "", hFLOAT64, 1, 0.0, 0.0);
  EXPECT_TRUE(raisedBy([&] { store.read(wrongType, 1, 2); }).raised);
  Attribute unknown("FOLD", "", hINT32, 1, 0.0, 0.0);
  EXPECT_EQ(raisedReason([&] { store.read(unknown, 1, 2); }), "Unsupported attribute 'FOLD'!");
  EXPECT_EQ(raisedReason([&] { store.read(unknown, std::vector<unsigned>{2, 1}); }), "Unsupported attribute 'FOLD'!");
  // A TRACE of length 4 does not match the store's length of 10 samples and is refused.
  Attribute shortTrace("TRACE", "", hFLOAT32, 4, 1.0, 0.0);
  EXPECT_TRUE(raisedBy([&] { store.read(shortTrace, 1, 1); }).raised);
  // After all the refusals the store still reads normally.
  EXPECT_EQ(ints(store, "WORD01", 1, 4), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ZovDiskStoreReadTest, ATruncatedTapeImageIsFatalWhenRead) {
  std::string bytes = zovtest::tapeImage(ieee(3));
  // A block count of more than the file holds: the last trace is cut.
  ZovDiskStore store;
  // Cutting 100 bytes, less than one 296-byte record, off the end leaves two complete traces, and
  // only those are counted.
  store.open(hFilename(file("t.dat", bytes.substr(0, bytes.size() - 100)).c_str()));
  ASSERT_EQ(store.getNInstances(), 2u);
  EXPECT_EQ(ints(store, "WORD01", 1, 2), (std::vector<int>{1, 2}));
}

TEST_F(ZovDiskStoreReadTest, ATapeSetIsReadForwardInOrder) {
  for (bool other : {false, true}) {
    for (int history : {0, 2}) {
      SCOPED_TRACE(std::string(other ? "other order" : "this order") + ", history " + std::to_string(history));
      // The 25 traces come in blocks of 4. The history traces and the skipped block come before
      // instance 1, because the samples read back start at instance 1's values.
      Layout l = ieee(25, 4);
      l.otherOrder = other;
      l.historyTraces = history;
      l.skippedBlocks = 1;
      std::string const name = tapeSet("set", l, 2);
      testing::internal::CaptureStdout();
      ZovDiskStore store;
      store.open(hFilename(name.c_str()));
      Attribute trace = store.getAttribute("TRACE");
      std::vector<unsigned> counts;
      store.read(trace, 1, 10);
      counts.push_back(trace.getNInstances());
      EXPECT_EQ(samples(trace), expectedIeee({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
      // 5..10 lies inside the last read and is served again without moving on.
      store.read(trace, 5, 10);  // from the buffer
      EXPECT_EQ(samples(trace), expectedIeee({5, 6, 7, 8, 9, 10}));
      // After 1..10 the next read must start at 11, so 12..20 is refused and the message names
      // both numbers.
      Raised const back = raisedBy([&] { store.read(trace, 12, 20); });
      EXPECT_EQ(back.reason, "Only sequential reading is supported by tapes (12 != 11)");
      // A list is refused when it is not consecutive from the next instance, even if it holds that
      // instance.
      EXPECT_EQ(raisedReason([&] { store.read(trace, std::vector<unsigned>{12, 11}); }),
                "Tape reading via instance list is not supported!");
      // A list of consecutive instances starting at the next one is accepted as the range 11..13.
      store.read(trace, std::vector<unsigned>{11, 12, 13});  // a range
      counts.push_back(trace.getNInstances());
      store.read(trace, 14, 20);
      counts.push_back(trace.getNInstances());
      // Only 25 instances exist, so 21..30 returns the five that remain.
      store.read(trace, 21, 30);
      counts.push_back(trace.getNInstances());
      EXPECT_EQ(samples(trace), expectedIeee({21, 22, 23, 24, 25}));
      store.read(trace, 23, 25);  // what was read is still served
      counts.push_back(trace.getNInstances());
      // Once the end has been reached, requests past it are refused, whether they start right
      // after the end or further on.
      EXPECT_EQ(raisedReason([&] { store.read(trace, 26, 30); }), "Requesting data after hitting the end-of-tape!");
      EXPECT_EQ(raisedReason([&] { store.read(trace, 31, 40); }), "Requesting data after hitting the end-of-tape!");
      // The counts follow the reads: 10, then 3 for 11..13, 7 for 14..20, 5 cut off at 25, and 3
      // for 23..25.
      EXPECT_EQ(counts, (std::vector<unsigned>{10, 3, 7, 5, 3}));
      // Ends this iteration's capture of stdout and discards the output before the next iteration
      // starts its own.
      capturedStdout();
    }
  }
}

TEST_F(ZovDiskStoreReadTest, TheFirstTapeReadStartsAtOne) {
  std::string const name = tapeSet("one", ieee(3));
  ZovDiskStore store;
  store.open(hFilename(name.c_str()));
  Attribute a = store.getAttribute("WORD01");
  // The first read of a tape set must begin at instance 1.
  EXPECT_EQ(raisedReason([&] { store.read(a, 2, 3); }), "The first read must be from instance 1 ... not 2!");
  // The request runs past the three traces, and the read returns the three that exist.
  store.read(a, 1, 10);
  EXPECT_EQ(a.getNInstances(), 3u);
  // INLINE for 1..3, which the first read already covered, is served without error.
  EXPECT_EQ(ints(store, "INLINE", 1, 3), (std::vector<int>{1, 1, 1}));
}

TEST_F(ZovDiskStoreReadTest, ATapeSetInTensGivesTenTenAndFive) {
  Layout l = ieee(25, 10);
  std::string const name = tapeSet("tens", l);
  ZovDiskStore store;
  store.open(hFilename(name.c_str()));
  Attribute a = store.getAttribute("WORD01");
  std::vector<unsigned> counts;
  for (unsigned first : {1u, 11u, 21u}) {
    // Each request asks for ten instances; the third, 21..30, gets only the five left.
    store.read(a, first, first + 9);
    counts.push_back(a.getNInstances());
  }
  EXPECT_EQ(counts, (std::vector<unsigned>{10, 10, 5}));
  // The fifth value of the last read is WORD01 of instance 25.
  EXPECT_EQ(a.getInt32Pointer(1)[4], 25);
  EXPECT_EQ(raisedReason([&] { store.read(a, 31, 40); }), "Requesting data after hitting the end-of-tape!");
}

TEST_F(ZovDiskStoreReadTest, ABlockHeaderWithoutItsMarkerIsFatal) {
  Layout l = ieee(4, 2);
  std::string stream = zovtest::tapeStream(l);
  // The byte offset of the second block's header within the stream: 30 + 2256 + 40 + 2 * 296 =
  // 2918.
  size_t const secondBlock = 30 + 2256 + 40 + 2 * 296;
  // Overwriting that byte with 11 spoils the marker, and the message must give both the offset and
  // the byte found.
  stream[secondBlock] = 11;
  std::vector<tapetest::TapeBlock> blocks{tapetest::block(stream)};
  std::string const path = directory.file("m.vlr");
  ASSERT_TRUE(tapetest::writeTapeImage(path, blocks));
  ZovDiskStore store;
  store.open(hFilename(("TAPE=" + path).c_str()));
  Attribute a = store.getAttribute("WORD01");
  EXPECT_EQ(raisedReason([&] { store.read(a, 1, 4); }),
            "Internal error, read a block header but it contains the wrong marker! (" +
                std::to_string(secondBlock) + ":11)");
}

TEST_F(ZovDiskStoreReadTest, TapeImagePositionsBeyondFourGigabytes) {
  // A skipped block of two traces of 2 GiB each puts the seismic traces past 4 GiB (a sparse file).
  zovtest::Writer head(false);
  head.word(1);
  head.zeros(26 + 2256);
  // Per the comment above, this block header stands for two traces of 2 GiB each, which the store
  // has to skip.
  head.blockHeader(2, 10, 15, 0x7FFFFFF0u);
  Layout l = ieee(3, 2);
  zovtest::Writer rest(false);
  zovtest::blocks(rest, l, 0);
  // 2 * 0x7FFFFFF0 = 4294967264, which is 32 bytes short of 2^32, so the longer head puts the
  // seismic blocks past 4 GiB.
  uint64_t const seismic = head.bytes.size() + 2ull * 0x7FFFFFF0u;
  std::string const path = directory.file("far.dat");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(head.bytes.data(), static_cast<std::streamsize>(head.bytes.size()));
    // Seeking past the written head leaves the gap unwritten rather than writing 4 GiB of zeros.
    out.seekp(static_cast<std::streamoff>(seismic));
    out.write(rest.bytes.data(), static_cast<std::streamsize>(rest.bytes.size()));
    ASSERT_TRUE(out.good());
  }
  ZovDiskStore store;
  store.open(hFilename(path.c_str()));
  ASSERT_EQ(store.getNInstances(), 3u);
  EXPECT_EQ(store.myGetBytePositionOfInstance(1), seismic + 40);
  // Instance 3 is the first trace of the second block: 40 + 2 * 296 + 40 = 672 bytes after the
  // seismic start.
  EXPECT_EQ(store.myGetBytePositionOfInstance(3), seismic + 40 + 2 * 296 + 40);
  Attribute trace = store.getAttribute("TRACE");
  store.read(trace, 1, 3);
  EXPECT_EQ(samples(trace), expectedIeee({1, 2, 3}));
}

TEST_F(ZovDiskStoreReadTest, CloseClosesTheFileOfTheLastUnit) {
  // The trace-file layer hands out units from 254 down; the 255th file open at once gets unit 0.
  std::vector<int32_t> units;
  // The 254 files are created and kept open, so the trace-file layer has only unit 0 left for the
  // store's file.
  for (int k = 0; k < 254; ++k) {
    int32_t status = 0, unit = -1;
    units.push_back(Ycrefil_ff(&status, &unit, directory.file("u" + std::to_string(k)).c_str(), 0, 2, 7, 0));
    ASSERT_GE(units.back(), 1);
  }
  std::string const path = traceFile("last.cst", 7, 2, 8);
  ZovDiskStore store;
  store.open(hFilename(path.c_str()));
  int32_t ff = 0, df = 0;
  YgetUnitInfo(0, &ff, &df);
  // Unit 0 reports a value of 2 while the store holds the file open.
  ASSERT_EQ(ff, 2);
  EXPECT_EQ(ints(store, "WORD01", 1, 2), (std::vector<int>{1, 2}));
  store.close();
  YgetUnitInfo(0, &ff, &df);
  // After close, unit 0 reports -1 for both values, so close released the store's unit even though
  // it is unit 0.
  EXPECT_EQ(ff, -1);
  EXPECT_EQ(df, -1);
}

}  // namespace

TEST_F(ZovDiskStoreReadTest, LongRangesReadInPiecesAsSingleInstancesDo) {
  // More than a mebibyte of traces, in blocks of 7, so that a range takes
  // several reads; the list in reverse order reads one instance at a time.
  constexpr int n = 600;
  for (int df : {5, 2}) {
    for (bool other : {false, true}) {
      SCOPED_TRACE("data format " + std::to_string(df) + (other ? ", other byte order" : ""));
      Layout l;
      l.dataFormat = df;
      l.otherOrder = other;
      l.tracesPerBlock = 7;
      l.traces = zovtest::traces(n, 1000, df, [df](int t, int j) {
        // For data format 2 the code puts a positive 11-bit m = (t + j) & 0x7FF in the top bits
        // and the exponent (t + j) & 7 in the low four, so every value is finite.
        return df == 2 ? static_cast<uint32_t>(((t + j) & 0x7FF) << 4 | ((t + j) & 7))
                       : zovtest::floatBits(static_cast<float>(t * 1000 + j));
      });
      for (int t = 0; t < n; ++t) {
        l.traces[static_cast<size_t>(t)].header[18] = 5000 + t;
        // Gains cycle -1, 0, 1 across the traces, starting with -1 for trace 0, so neighbouring
        // traces decode with different factors.
        l.traces[static_cast<size_t>(t)].header[12] = t % 3 - 1;
      }
      ZovDiskStore store;
      store.open(hFilename(file("long.dat", zovtest::tapeImage(l)).c_str()));
      ASSERT_EQ(store.getNInstances(), static_cast<unsigned>(n));
      Attribute trace = store.getAttribute("TRACE");
      store.read(trace, 1, n);
      std::vector<float> const ranged = samples(trace);
      std::vector<int> const inlines = ints(store, "INLINE", 1, n);
      std::vector<unsigned> reversed;
      for (int i = n; i >= 1; --i) reversed.push_back(static_cast<unsigned>(i));
      // Listing every instance from n down to 1 reads them one at a time, in the opposite
      // direction to the range.
      store.read(trace, reversed);
      std::vector<float> const listed = samples(trace);
      ASSERT_EQ(ranged.size(), size_t(n) * 1000);
      ASSERT_EQ(listed.size(), ranged.size());
      std::vector<int> expectedInlines;
      std::vector<float> unreversed;
      for (int i = 0; i < n; ++i) {
        expectedInlines.push_back(5000 + i);
        // Rebuilds forward order: output trace i is listed block n - 1 - i, since the list starts
        // with instance n.
        unreversed.insert(unreversed.end(), listed.begin() + (n - 1 - i) * 1000, listed.begin() + (n - i) * 1000);
      }
      EXPECT_EQ(inlines, expectedInlines);
      // memcmp compares bit patterns, so the range and the list must decode identically, not just
      // compare equal as floats.
      EXPECT_EQ(std::memcmp(ranged.data(), unreversed.data(), ranged.size() * 4), 0);
      if (df == 5) {
        // Trace 599 has gain 599 % 3 - 1 = 1, yet its IEEE sample stays 599003, as in the
        // four-byte test above where the gain left values unchanged.
        EXPECT_EQ(ranged[size_t(n - 1) * 1000 + 3], static_cast<float>((n - 1) * 1000 + 3));
      }
      store.close();
    }
  }
}

// Traces of 1 to 19 16-bit samples (every tail of the wide decoding loops),
// in both byte orders, with gains that multiply, divide and leave the float
// range, read as a range and as a list, against the values worked out one
// at a time.
TEST_P(ZovDiskStoreReadCopies, SixteenBitTracesOfEveryTailLength) {
  for (int df : {1, 2}) {
    for (int32_t gain : {0, -3, 5, 200, -200}) {
      for (bool other : {false, true}) {
        for (int n = 1; n <= 19; ++n) {
          SCOPED_TRACE("data format " + std::to_string(df) + ", gain " + std::to_string(gain) + ", " +
                       std::to_string(n) + " samples" + (other ? ", other order" : ""));
          std::vector<uint32_t> units;
          std::vector<float> expected;
          for (int j = 0; j < n; ++j) {
            // The multiplier spreads codes over all 16 bits. For n = 1 and j = 0, u = 977 = 0x3D1:
            // as data format 1 that is 977 x 2^gain, and as data format 2 it has m = 0x3D0 / 16 =
            // 61 and x = 1, giving 61 x 2^(14 + gain).
            uint32_t const u = static_cast<uint32_t>((j * 40503 + n * 977) & 0xFFFF);
            units.push_back(u);
            // The expectation rounds the double result to float, so with gains of 200 and -200 it
            // holds infinities and zeros that the store must reproduce.
            double const value = df == 1 ? std::ldexp(double(static_cast<int16_t>(u)), gain)
                                         : std::ldexp(double(static_cast<int16_t>(u & 0xFFF0u) / 16),
                                                      15 - int(u & 0xFu) + gain);
            expected.push_back(static_cast<float>(value));
          }
          Layout l = coded(df, units, gain, 2);
          l.otherOrder = other;
          // Both traces carry the same codes, so the expectation is one trace twice, and the list
          // {2, 1} expects the same values despite its order.
          expected.insert(expected.end(), expected.begin(), expected.end());
          // A range decodes into the values, a list in the records.
          ZovDiskStore store;
          store.open(hFilename(file("tail.dat", zovtest::tapeImage(l)).c_str()));
          Attribute trace = store.getAttribute("TRACE");
          store.read(trace, 1, 2);
          std::vector<float> const ranged = samples(trace);
          store.read(trace, std::vector<unsigned>{2, 1});
          std::vector<float> const listed = samples(trace);
          store.close();
          ASSERT_EQ(ranged.size(), expected.size());
          ASSERT_EQ(listed.size(), expected.size());
          // Range and list are checked sample by sample against the same values, stopping at the
          // first mismatch.
          for (size_t k = 0; k < ranged.size(); ++k) {
            ASSERT_EQ(ranged[k], expected[k]) << "sample " << k;
            ASSERT_EQ(listed[k], expected[k]) << "sample " << k;
          }
        }
      }
    }
  }
}
