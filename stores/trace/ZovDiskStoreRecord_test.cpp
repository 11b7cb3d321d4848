// The layout record: lengths by data format, instance counts of trace files
// and tape images, the calculation error, unsupported codes and the buffer.
#include "stores/trace/ZovDiskStoreRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "utility/testing/TestSupport.h"

namespace {

class ZovDiskStoreRecordTest : public QuietTest {};

TEST_F(ZovDiskStoreRecordTest, LengthsAndCountsOfTheLayouts) {
  struct Case {
    int ff, df;
    unsigned int samples;
    uint64_t size, start;
    int blockSize;
    int64_t perBlock;
    int intTraceB, intRecordB, extRecordB, physicalB;
    uint32_t instances;
  };
  std::vector<Case> const cases = {
      {0, 7, 1001, 46080, 0, 0, 1, 4004, 4260, 4260, 4608, 10},
      {2, 1, 1001, 2560 * 3, 0, 0, 1, 2000, 2256, 4260, 2560, 3},
      {2, 19, 10, 512, 0, 0, 1, 8, 264, 296, 512, 1},
      // Samples of 17 and 18 are bytes, as the trace-file layer stores them.
      {2, 17, 300, 3 * 1024, 0, 0, 1, 300, 556, 1456, 1024, 3},
      {2, 18, 301, 1024, 0, 0, 1, 300, 556, 1460, 1024, 1},
      {2, 21, 10, 0, 0, 0, 1, 40, 296, 296, 512, 0},
      // Tape images without a block size: blocks of K traces behind 40-byte headers.
      {-1, 7, 1001, 1000 + 42960, 1000, 0, 1, 4004, 4260, 4260, 256, 10},
      {-1, 7, 1001, 1000 + 42959, 1000, 0, 1, 4004, 4260, 4260, 256, 9},
      // With a block size: whole blocks, then the traces of the partial one.
      {-1, 7, 1001, 500 + 250000, 500, 100000, 20, 4004, 4260, 4260, 256, 51},
      {-2, 5, 1001, 0, 0, 0, 1, 4004, 4260, 4260, 256, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE("ff " + std::to_string(c.ff) + " df " + std::to_string(c.df) + " size " + std::to_string(c.size));
    ZovDiskStore::Record r;
    r.initialise();
    r.validateHeader(c.ff, c.df, c.samples, c.size, c.start, c.blockSize, c.perBlock);
    EXPECT_EQ(r.myIntTraceLengthB, c.intTraceB);
    EXPECT_EQ(r.myIntTraceLengthW, c.intTraceB / 4);
    EXPECT_EQ(r.myIntRecordLengthB, c.intRecordB);
    EXPECT_EQ(r.myExtRecordLengthB, c.extRecordB);
    EXPECT_EQ(r.myExtTraceLengthW, static_cast<int>(c.samples));
    EXPECT_EQ(r.myPhysicalRecordLengthB, c.physicalB);
    if (c.ff != -2) {
      EXPECT_EQ(r.myNInstances, c.instances);
    }
    EXPECT_EQ(r.myAllocatedLengthB, c.extRecordB);
    float word14 = 0;
    std::memcpy(&word14, r.myData + 52, 4);
    EXPECT_EQ(word14, -1.0f);
  }
}

TEST_F(ZovDiskStoreRecordTest, ATraceFileOfPartRecordsIsACalculationError) {
  ZovDiskStore::Record r;
  r.initialise();
  expectUtlExcept([&] { r.validateHeader(0, 7, 1001, 46081, 0, 0, 1); },
                  "Calculation error, physical file size 46081 != calculated size 46080!",
                  "ZovDiskStore::Record::validateHeader");
  EXPECT_EQ(r.myNInstances, 10u);
}

TEST_F(ZovDiskStoreRecordTest, UnsupportedDataFormats) {
  for (int df : {-1, 0, 4, 6, 8, 9, 16, 20, 22}) {
    ZovDiskStore::Record r;
    r.initialise();
    expectUtlExcept([&] { r.validateHeader(0, df, 10, 0, 0, 0, 1); },
                    "Data format " + std::to_string(df) + " is unsupported!", "ZovDiskStore::Record::validateHeader");
    EXPECT_EQ(r.myDataFormat, df);
    EXPECT_EQ(r.myNSamplesPerTrace, 10u);
  }
}

TEST_F(ZovDiskStoreRecordTest, TheBufferIsResizedKeepingTheHeader) {
  ZovDiskStore::Record r;
  r.initialise();
  EXPECT_EQ(r.myAllocatedLengthB, 256);
  r.myData[0] = 42;
  r.validateHeader(-1, 5, 100, 0, 0, 0, 1);
  EXPECT_EQ(r.myData[0], 42);
  EXPECT_EQ(r.myAllocatedLengthB, 656);
  // A copy owns its own buffer; a borrowed one is shared.
  ZovDiskStore::Record copy(r);
  EXPECT_NE(copy.myData, r.myData);
  EXPECT_EQ(copy.myData[0], 42);
  std::vector<unsigned char> outside(656, 7);
  copy.borrow(outside.data());
  ZovDiskStore::Record shared(copy);
  EXPECT_EQ(shared.myData, outside.data());
}

TEST_F(ZovDiskStoreRecordTest, TooManySamplesForTheLengthsAreRefused) {
  ZovDiskStore::Record r;
  r.initialise();
  EXPECT_EQ(raisedReason([&] { r.validateHeader(0, 5, 0xFFFFFF00u, 1 << 20, 0, 0, 1); }),
            "A trace of 4294967040 samples is too long!");
  // A tape image's block header declares at most MAX_TAPE_SAMPLES.
  r.validateHeader(-1, 5, ZovDiskStore::MAX_TAPE_SAMPLES, 0, 0, 0, 1);
  EXPECT_EQ(r.myExtTraceLengthW, 1 << 24);
  EXPECT_EQ(raisedReason([&] { r.validateHeader(-2, 1, ZovDiskStore::MAX_TAPE_SAMPLES + 1, 0, 0, 0, 1); }),
            "A trace of 16777217 samples is too long!");
}

}  // namespace
