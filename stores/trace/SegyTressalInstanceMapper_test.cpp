#include "stores/trace/SegyTressalInstanceMapper.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "utility/MessageHandling.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<std::tuple<unsigned int, long long, long long>> Runs;

Runs runsOf(SegyTressalInstanceMapper::MappedRanges const& ranges) {
  Runs out;
  for (auto const& r : ranges) out.emplace_back(r.count, r.first, r.last);
  return out;
}

// 10 data traces per record, 1000 samples: T = 4240; blocks of 9 traces are
// 40208 bytes, blocks of 10 traces 44448.
const long long T = 4240;
const long long B9 = 9 * T + 2048;
const long long B10 = 10 * T + 2048;

class SegyTressalTest : public ::testing::Test {
 protected:
  // Counts a file of that size; the error reports it made go to log.
  SegyTressalInstanceMapper count(long long size, long long perRecord = 10, long long traceLength = T) {
    SegyTressalInstanceMapper mapper;
    MessageHandling recording(MessageHandling::optionException, new MessageRecorder(log));
    mapper.calculateNBlocks("data.dsegy", size, perRecord, traceLength);
    return mapper;
  }

  std::vector<std::string> log;
};

TEST_F(SegyTressalTest, BlocksOneTraceShortOfTheRecord) {
  SegyTressalInstanceMapper mapper = count(3600 + 3 * B9);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(mapper.getTracesPerBlock(), 9);
  EXPECT_EQ(mapper.getRecordLength(), 40208);
  EXPECT_EQ(mapper.getTraceLength(), T);
  EXPECT_EQ(mapper.getNBlocks(), 3);
  EXPECT_EQ(mapper.getNInstances(), 27u);

  EXPECT_EQ(runsOf(mapper.convert(1u, 1u)), (Runs{{1, 5648, 5648}}));
  EXPECT_EQ(runsOf(mapper.convert(9u, 9u)), (Runs{{1, 5648 + 8 * T, 39568}}));
  EXPECT_EQ(runsOf(mapper.convert(10u, 10u)), (Runs{{1, 45856, 45856}}));
  // Ranges are split at every block end, never covering a block header.
  EXPECT_EQ(runsOf(mapper.convert(8u, 11u)), (Runs{{2, 5648 + 7 * T, 39568}, {2, 45856, 45856 + T}}));
  EXPECT_EQ(runsOf(mapper.convert(1u, 27u)),
            (Runs{{9, 5648, 39568}, {9, 45856, 45856 + 8 * T}, {9, 45856 + B9, 45856 + B9 + 8 * T}}));
  // The last trace ends where the file does.
  auto last = mapper.convert(27u, 27u).front();
  EXPECT_EQ(last.last + T, 3600 + 3 * B9);
}

TEST_F(SegyTressalTest, RangesAndLists) {
  SegyTressalInstanceMapper mapper = count(3600 + 3 * B9);
  EXPECT_TRUE(mapper.convert(5u, 4u).empty());
  // A list is cut into runs of consecutive numbers, mapped in list order.
  std::vector<unsigned int> const list = {10, 11, 2, 3, 9, 10};
  EXPECT_EQ(runsOf(mapper.convert(list)), (Runs{{2, 45856, 45856 + T},
                                                {2, 5648 + T, 5648 + 2 * T},
                                                {1, 39568, 39568},
                                                {1, 45856, 45856}}));
}

// Blocks of 3 data traces per record with T = 1240: 2 traces and 4528 bytes a block.
TEST_F(SegyTressalTest, SmallBlocks) {
  SegyTressalInstanceMapper mapper = count(3600 + 2 * 4528, 3, 1240);
  EXPECT_EQ(mapper.getNInstances(), 4u);
  EXPECT_EQ(runsOf(mapper.convert(2u, 3u)), (Runs{{1, 5648 + 1240, 5648 + 1240}, {1, 3600 + 4528 + 2048, 3600 + 4528 + 2048}}));
  EXPECT_EQ(runsOf(mapper.convert(1u, 2u)), (Runs{{2, 5648, 5648 + 1240}}));
}

// Blocks holding all D traces of a record: the file size tells, and every
// counted trace lies inside the file.
TEST_F(SegyTressalTest, BlocksOfWholeRecords) {
  for (long long blocks : {1, 3, 20, 1000}) {
    log.clear();
    long long const size = 3600 + blocks * B10;
    SegyTressalInstanceMapper mapper = count(size);
    EXPECT_TRUE(log.empty()) << blocks << ": " << ::testing::PrintToString(log);
    EXPECT_EQ(mapper.getTracesPerBlock(), 10) << blocks;
    EXPECT_EQ(mapper.getRecordLength(), B10);
    EXPECT_EQ(mapper.getNBlocks(), blocks);
    EXPECT_EQ(mapper.getNInstances(), static_cast<unsigned int>(10 * blocks)) << blocks;
    auto runs = mapper.convert(1u, mapper.getNInstances());
    EXPECT_EQ(runs.size(), static_cast<std::size_t>(blocks));
    EXPECT_EQ(runs.back().last + T, size) << blocks;
  }
}

// One data trace per record leaves only blocks of one trace.
TEST_F(SegyTressalTest, OneTracePerRecord) {
  SegyTressalInstanceMapper mapper = count(3600 + 4 * (T + 2048), 1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(mapper.getTracesPerBlock(), 1);
  EXPECT_EQ(mapper.getNInstances(), 4u);
  EXPECT_EQ(runsOf(mapper.convert(1u, 2u)), (Runs{{1, 5648, 5648}, {1, 5648 + T + 2048, 5648 + T + 2048}}));
}

// A size that fits neither layout is a file of blocks of D - 1 traces with
// a partial last block: the whole blocks are counted, and the tail is
// reported with its size and left unread.
TEST_F(SegyTressalTest, APartialLastBlockKeepsTheLayoutOfTheWholeBlocks) {
  struct Case {
    long long size;
    long long blocks;
    long long tail;
  };
  Case const cases[] = {{3600 + 3 * B9 + 700, 3, 700},
                        {3600 + 20 * B9 + 1, 20, 1},
                        {3600 + 2 * B9 + 2048 + 3 * T + 5, 2, 2048 + 3 * T + 5},  // whole traces in the tail
                        {3600 + 5, 0, 5},
                        {1000, 0, 0},
                        {0, 0, 0}};
  for (Case const& c : cases) {
    log.clear();
    SegyTressalInstanceMapper mapper = count(c.size);
    std::string const expected = std::to_string(3600 + c.blocks * B9);
    std::string const tail = c.tail > 0 ? "\nThe last " + std::to_string(c.tail) +
                                              " bytes do not make a whole block of 9 traces and are not read."
                                        : "";
    EXPECT_EQ(log, (std::vector<std::string>{
                       "ERROR:SegyTressalInstanceMapper::calculateNBlocks:The file 'data.dsegy' is either "
                       "incomplete or corrupt.\nFilesize is " +
                       std::to_string(c.size) + " bytes but we expect " + expected +
                       " when the tracelength is 4240" + tail}))
        << c.size;
    EXPECT_EQ(mapper.getTracesPerBlock(), 9);
    EXPECT_EQ(mapper.getRecordLength(), B9);
    EXPECT_EQ(mapper.getNBlocks(), c.blocks) << c.size;
    EXPECT_EQ(mapper.getNInstances(), static_cast<unsigned int>(9 * c.blocks)) << c.size;
    // The last trace counted ends inside the file, at a whole block's end.
    if (c.blocks > 0) {
      unsigned int const last = static_cast<unsigned int>(9 * c.blocks);
      EXPECT_EQ(mapper.convert(last, last).front().last + T, 3600 + c.blocks * B9);
    }
  }
}

TEST_F(SegyTressalTest, UnusableHeadersAreRefused) {
  struct Case {
    long long perRecord;
    long long traceLength;
    std::string message;
  };
  Case const cases[] = {
      {0, T, "The file 'x.dsegy' has 0 data traces per record; a blocked file needs at least one."},
      {-3, T, "The file 'x.dsegy' has -3 data traces per record; a blocked file needs at least one."},
      {10, 239, "The file 'x.dsegy' cannot have trace records of 239 bytes."},
      {10, -4, "The file 'x.dsegy' cannot have trace records of -4 bytes."},
  };
  for (Case const& c : cases) {
    SegyTressalInstanceMapper mapper;
    Raised r = quietlyRaisedBy([&] { mapper.calculateNBlocks("x.dsegy", 3600 + 3 * B9, c.perRecord, c.traceLength); });
    EXPECT_EQ(r.reason, c.message);
    EXPECT_EQ(r.method, "SegyTressalInstanceMapper::calculateNBlocks");
    // Still unusable.
    EXPECT_EQ(quietlyRaisedBy([&] { mapper.convert(1u, 1u); }).reason,
              "Record byte length is not set, object not properly initialised!");
  }
  // More traces than instance numbers can count.
  long long const blocks = (1LL << 32) / 9 + 1;
  SegyTressalInstanceMapper mapper;
  EXPECT_EQ(quietlyRaisedBy([&] { mapper.calculateNBlocks("big.dsegy", 3600 + blocks * B9, 10, T); }).reason,
            "The file 'big.dsegy' holds " + std::to_string(blocks * 9) +
                " traces, more than instance numbers can count.");
}

TEST_F(SegyTressalTest, ConversionNeedsALayoutAndInstancesFromOne) {
  SegyTressalInstanceMapper empty;
  EXPECT_EQ(failure([&] { empty.convert(1u, 5u); }),
            "SegyTressalInstanceMapper::doConvert: Record byte length is not set, object not properly initialised!");

  SegyTressalInstanceMapper mapper = count(3600 + 3 * B9);
  EXPECT_EQ(quietlyRaisedBy([&] { mapper.convert(0u, 3u); }).reason,
            "Instance 0 has no position: instances are numbered from 1.");
  // Positions up to the largest instance number are computed in 64 bits:
  // 4294967294 and 4294967295 are traces 1 and 2 (from 0) of block 477218588.
  long long const block = 3600 + 477218588LL * B9 + 2048;
  EXPECT_EQ(runsOf(mapper.convert(UINT_MAX - 1, UINT_MAX)), (Runs{{2, block + T, block + 2 * T}}));
}

}  // namespace
