// The batching of index records: full batches of 16,384 records go out as
// they fill, starting at record 2, and the rest after the last record.
#include "stores/trace/ZovIndexWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

struct Write {
  long long record;
  int records;
  int firstWord;  // word 0 of the batch's first record
  bool operator==(Write const& o) const {
    return record == o.record && records == o.records && firstWord == o.firstWord;
  }
};

// Feeds n records (word 0 = the instance) and returns the writes made.
std::vector<Write> batches(int n) {
  std::vector<Write> writes;
  ZovIndexWriter w([&](long long record, void const* data, int bytes) {
    int word;
    std::memcpy(&word, data, 4);
    writes.push_back({record, bytes / 256, word});
    return true;
  });
  for (int k = 1; k <= n; ++k) {
    std::memcpy(w.nextSlot(), &k, 4);
    EXPECT_TRUE(w.writeIfFull());
  }
  EXPECT_TRUE(w.writeRest());
  return writes;
}

TEST(ZovIndexWriterTest, RecordsGoOutInBatchesOf16384FromRecordTwo) {
  struct Case {
    int n;
    std::vector<Write> writes;
  };
  std::vector<Case> const cases = {
      {0, {}},
      {1, {{2, 1, 1}}},
      {16383, {{2, 16383, 1}}},
      {16384, {{2, 16384, 1}}},
      {16385, {{2, 16384, 1}, {16386, 1, 16385}}},
      {32769, {{2, 16384, 1}, {16386, 16384, 16385}, {32770, 1, 32769}}},
  };
  for (Case const& c : cases) EXPECT_EQ(batches(c.n), c.writes) << c.n;
}

TEST(ZovIndexWriterTest, AFailingWriteKeepsTheBatchRecord) {
  int calls = 0;
  ZovIndexWriter w([&](long long, void const*, int) { return ++calls == 1; });
  for (int k = 0; k < 16384; ++k) w.nextSlot();
  EXPECT_TRUE(w.writeIfFull());
  EXPECT_EQ(w.batchRecord(), 16386);
  w.nextSlot();
  EXPECT_FALSE(w.writeRest());
  EXPECT_EQ(w.batchRecord(), 16386);
}

}  // namespace
