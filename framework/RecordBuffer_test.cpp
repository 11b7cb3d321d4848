/*
 * Tests RecordBuffer through its public calls, reading and writing the block directly through
 * getBuffer(0, 0) with the helpers blockOf, fillBlock and readInt so every byte can be compared.
 * Fatal reports are caught with quietlyRaisedBy, and their method and reason are compared with the
 * origin and text passed to Message::fatal. The refusal tests are tables of cases. After each
 * refused call they also check that the block, the caller's array and the dirty flag are
 * unchanged, which holds only because every check in RecordBuffer runs before any byte or field
 * moves.
 */
#include "framework/RecordBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "utility/testing/TestSupport.h"

namespace {

using List = std::vector<std::uint32_t>;
using Bytes = std::vector<unsigned char>;

// The whole block as bytes.
Bytes blockOf(RecordBuffer const& b) {
  // An empty buffer gives no bytes here, since getBuffer would report a fatal error on it.
  if (b.isEmpty()) return {};
  auto const* p = static_cast<unsigned char const*>(b.getBuffer(0, 0));
  return Bytes(p, p + b.getBufferSize());
}

// Fills every byte of the block with its position (mod 251) so that fields can be told apart.
void fillBlock(RecordBuffer& b) {
  auto* p = static_cast<unsigned char*>(b.getBuffer(0, 0));
  // With 251 the pattern repeats only every 251 bytes, more than any block filled in these tests
  // (72 at most), so no two bytes of such a block share a value.
  for (std::int64_t i = 0; i < b.getBufferSize(); ++i) p[i] = static_cast<unsigned char>(i % 251);
}

int readInt(RecordBuffer const& b, unsigned int instance, int offset) {
  int v;
  // memcpy reads the four bytes whatever the alignment of the field.
  std::memcpy(&v, b.getBuffer(instance, offset), 4);
  return v;
}

// --- empty buffer, allocation --------------------------------------------------------------

TEST(RecordBuffer, NewBufferIsAnEmptyRange) {
  RecordBuffer b(12);
  EXPECT_TRUE(b.isEmpty());
  EXPECT_TRUE(b.isRange());
  EXPECT_FALSE(b.isDirty());
  EXPECT_EQ(b.getRecordLength(), 12);
  EXPECT_EQ(b.getNInstances(), 0u);
  EXPECT_EQ(b.getBufferSize(), 0);
  EXPECT_EQ(b.getFirstRecord(), 0u);
  EXPECT_EQ(b.getLastRecord(), 0u);
  List l = {1, 2};
  // The list starts non-empty to show that it is cleared even when nothing is held.
  EXPECT_EQ(b.getInstanceList(l), 0u);
  EXPECT_TRUE(l.empty());
  EXPECT_FALSE(b.hasInstanceFlags());
  // The empty range is 0 to 0, so instance 1 is outside.
  EXPECT_FALSE(b.inside(1u));

  int item = 0;
  // Refusals name the public operation, except getBuffer, whose report names the private helper.
  auto r = quietlyRaisedBy([&] { b.extractRange(&item, 4, 1, 0, 1); });
  EXPECT_EQ(r.method, "RecordBuffer::extractRange");
  EXPECT_EQ(r.reason, "buffer has not been allocated yet");
  r = quietlyRaisedBy([&] { b.getBuffer(0, 0); });
  EXPECT_EQ(r.method, "RecordBuffer::myGetBuffer()");
  EXPECT_EQ(r.reason, "Buffer has not been allocated yet.");
}

TEST(RecordBuffer, AllocateRange) {
  RecordBuffer b(12);
  void* block = b.allocate(5, 7);
  EXPECT_EQ(block, b.getBuffer(0, 0));
  // Three records of 12 bytes, all zero.
  EXPECT_EQ(b.getBufferSize(), 36);
  EXPECT_EQ(blockOf(b), Bytes(36, 0));
  EXPECT_EQ(b.getFirstRecord(), 5u);
  EXPECT_EQ(b.getLastRecord(), 7u);
  EXPECT_EQ(b.getNInstances(), 3u);
  EXPECT_TRUE(b.isRange());
  EXPECT_FALSE(b.isEmpty());
  for (unsigned int i = 5; i <= 7; ++i) EXPECT_TRUE(b.inside(i));
  EXPECT_FALSE(b.inside(4u));
  EXPECT_FALSE(b.inside(8u));
  EXPECT_TRUE(b.inside(5u, 7u));
  // Instance 8 lies past the end of the range.
  EXPECT_FALSE(b.inside(6u, 8u));
  EXPECT_FALSE(b.inside(4u, 5u));
  List l;
  EXPECT_EQ(b.getInstanceList(l), 3u);
  EXPECT_EQ(l, (List{5, 6, 7}));

  // A new allocation zeroes the records again.
  fillBlock(b);
  // The block was refilled with the position pattern first, so the 48 zero bytes show that the new
  // block was zeroed, not just resized.
  b.allocate(1, 4);
  EXPECT_EQ(blockOf(b), Bytes(48, 0));
  EXPECT_EQ(b.getFirstRecord(), 1u);
}

// An unfilled range is a range buffer like any other once its records are
// written; only the zeroing is left out. From any earlier state (a dirty
// list buffer with flags, say) it starts clean.
TEST(RecordBuffer, AllocateUnfilledRange) {
  RecordBuffer b(4);
  // Starts from a dirty list buffer with flag words, so the unfilled allocation is seen to clear
  // the list, the dirty flag and the flags.
  b.allocate(List{9, 3, 9});
  int v = 7;
  b.insertList(&v, 4, 1, 0, List{3});
  b.setInstanceFlag(3, 5);
  void* block = b.allocateUnfilled(5, 7);
  EXPECT_EQ(block, b.getBuffer(0, 0));
  EXPECT_EQ(b.getBufferSize(), 12);
  EXPECT_TRUE(b.isRange());
  EXPECT_FALSE(b.isDirty());
  EXPECT_FALSE(b.hasInstanceFlags());
  EXPECT_EQ(b.getFirstRecord(), 5u);
  EXPECT_EQ(b.getLastRecord(), 7u);
  EXPECT_EQ(b.getNInstances(), 3u);
  EXPECT_FALSE(b.inside(3u));
  int const filled[3] = {1, 2, 3};
  // Fills the records straight through the block, as a single file read would. Instance 6 is then
  // record 1, giving 2 and 3.
  std::memcpy(block, filled, sizeof filled);
  int out[2] = {0, 0};
  b.extractRange(out, 4, 2, 0, 6);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], 3);
}

TEST(RecordBuffer, AllocateList) {
  RecordBuffer b(8);
  b.allocate(List{9, 3, 5});
  EXPECT_FALSE(b.isRange());
  EXPECT_EQ(b.getNInstances(), 3u);
  EXPECT_EQ(b.getBufferSize(), 24);
  EXPECT_EQ(blockOf(b), Bytes(24, 0));
  EXPECT_EQ(b.getFirstRecord(), 9u);
  // First and last follow list order, not value.
  EXPECT_EQ(b.getLastRecord(), 5u);
  List l;
  EXPECT_EQ(b.getInstanceList(l), 3u);
  EXPECT_EQ(l, (List{9, 3, 5}));
  EXPECT_TRUE(b.inside(3u));
  EXPECT_FALSE(b.inside(4u));
  EXPECT_FALSE(b.inside(3u, 5u));  // 4 is missing
  // The hole 0 is skipped, and 5 and 9 are held.
  EXPECT_TRUE(b.inside(List{5, 0, 9}));
  EXPECT_FALSE(b.inside(List{5, 4}));

  // The field of instance 3 is in the second record.
  int value = 0x11223344;
  b.insertList(&value, 4, 1, 4, List{3});
  Bytes expected(24, 0);
  // Instance 3 is record 1 of 8 bytes, so offset 4 lands at byte 8 + 4 = 12.
  std::memcpy(expected.data() + 8 + 4, &value, 4);
  EXPECT_EQ(blockOf(b), expected);
  EXPECT_EQ(readInt(b, 3, 4), value);
}

TEST(RecordBuffer, RepeatedInstanceHasARecordButItsFirstEntryIsReached) {
  RecordBuffer b(4);
  b.allocate(List{4, 6, 4});
  EXPECT_EQ(b.getNInstances(), 3u);
  EXPECT_EQ(b.getBufferSize(), 12);
  int value = 77;
  // Instance 4 resolves to its first entry, record 0. Record 2, the second entry of 4, stays zero.
  b.insertList(&value, 4, 1, 0, List{4});
  EXPECT_EQ(b.getBuffer(4, 0), b.getBuffer(0, 0));
  Bytes expected(12, 0);
  std::memcpy(expected.data(), &value, 4);
  EXPECT_EQ(blockOf(b), expected);
  int both[2] = {0, 0};
  // Both entries of 4 read record 0.
  b.extractList(both, 4, 2, 0, List{4, 4});
  EXPECT_EQ(both[0], 77);
  EXPECT_EQ(both[1], 77);
}

TEST(RecordBuffer, AllocationRefusals) {
  struct Case {
    char const* what;
    std::function<void(RecordBuffer&)> call;
    char const* origin;
    char const* reason;
  };
  // With records of 1048576 bytes, 5000 records need 5242880000 bytes and 4097 need 4296015872,
  // both past 4294967295; 4095 is the most that fits.
  std::vector<Case> cases = {
      {"first 0", [](RecordBuffer& b) { b.allocate(0, 3); }, "RecordBuffer::allocate(range)",
       "First instance must be >0, value was 0."},
      {"unfilled, first 0", [](RecordBuffer& b) { b.allocateUnfilled(0, 3); }, "RecordBuffer::allocate(range)",
       "First instance must be >0, value was 0."},
      {"unfilled, last before first", [](RecordBuffer& b) { b.allocateUnfilled(7, 5); },
       "RecordBuffer::allocate(range)", "First instance must be <= last, values given were 7 and 5."},
      {"last before first", [](RecordBuffer& b) { b.allocate(7, 5); }, "RecordBuffer::allocate(range)",
       "First instance must be <= last, values given were 7 and 5."},
      {"empty list", [](RecordBuffer& b) { b.allocate(List{}); }, "RecordBuffer::allocate(ilist)",
       "Instance list cannot be empty!"},
      {"range beyond 32 bits", [](RecordBuffer& b) { b.allocate(1, 5000); }, "RecordBuffer::allocate(range)",
       "5000 records of 1048576 bytes need more than the 4294967295 bytes of one allocation."},
      {"list beyond 32 bits", [](RecordBuffer& b) { b.allocate(List(4097, 1)); }, "RecordBuffer::allocate(ilist)",
       "4097 records of 1048576 bytes need more than the 4294967295 bytes of one allocation."},
  };
  for (Case const& c : cases) {
    RecordBuffer b(1 << 20);
    // Each case starts from an allocated buffer with byte 5 of instance 3's record set to 9, so
    // any change made by a refused call would show.
    b.allocate(2, 3);
    static_cast<unsigned char*>(b.getBuffer(3, 0))[5] = 9;
    auto r = quietlyRaisedBy([&] { c.call(b); });
    EXPECT_EQ(r.method, c.origin) << c.what;
    EXPECT_EQ(r.reason, c.reason) << c.what;
    // A refused allocation leaves the buffer as it was.
    EXPECT_EQ(b.getFirstRecord(), 2u) << c.what;
    EXPECT_EQ(b.getLastRecord(), 3u) << c.what;
    EXPECT_EQ(static_cast<unsigned char*>(b.getBuffer(3, 0))[5], 9) << c.what;
  }
  auto r = quietlyRaisedBy([] { RecordBuffer b(-1); });
  EXPECT_EQ(r.method, "RecordBuffer::RecordBuffer");
  EXPECT_EQ(r.reason, "Record length must not be negative, value was -1.");
}

TEST(RecordBuffer, EmptyFreesAndResets) {
  RecordBuffer b(4);
  // A dirty list buffer with flags, so empty() is seen to reset all of them.
  b.allocate(List{3, 1});
  int v = 1;
  b.insertList(&v, 4, 1, 0, List{1});
  b.setInstanceFlag(3, 5);
  b.empty();
  EXPECT_TRUE(b.isEmpty());
  EXPECT_TRUE(b.isRange());
  EXPECT_FALSE(b.isDirty());
  EXPECT_FALSE(b.hasInstanceFlags());
  EXPECT_EQ(b.getBufferSize(), 0);
  EXPECT_EQ(b.getFirstRecord(), 0u);
  EXPECT_EQ(b.getLastRecord(), 0u);
}

// --- transfers -------------------------------------------------------------------------

// Round trips of fields of several sizes and places, on a range and on a list
// buffer, each byte checked in the block.
TEST(RecordBuffer, RangeAndListTransfersPutEachFieldInItsRecord) {
  struct Field {
    int size;
    int offset;
  };
  // Sizes from 1 to 32 at various offsets, taking in the one-word copies of 4 and 8 bytes and a
  // field covering the whole 32-byte record.
  Field const fields[] = {{1, 0}, {2, 3}, {3, 5}, {4, 8}, {8, 12}, {12, 20}, {32, 0}};
  const int length = 32;
  for (bool listBuffer : {false, true}) {
    for (Field const& f : fields) {
      SCOPED_TRACE(std::to_string(f.size) + "@" + std::to_string(f.offset) + (listBuffer ? " list" : " range"));
      RecordBuffer b(length);
      // The list {20, 10, 11, 12, 13} keeps 10 to 13 in consecutive records 1 to 4, so range
      // transfers from 10 work on both kinds of buffer; 20 is the instance outside that run.
      if (listBuffer)
        b.allocate(List{20, 10, 11, 12, 13});
      else
        b.allocate(10, 14);
      unsigned int firstRecord = listBuffer ? 1 : 0;  // the record of instance 10
      unsigned int other = listBuffer ? 20 : 14;      // the instance outside 10 to 13
      Bytes items(4 * f.size);
      // Item bytes 1, 2, 3 and so on are all non-zero, so each can be told from the zeroed block.
      for (std::size_t i = 0; i < items.size(); ++i) items[i] = static_cast<unsigned char>(i + 1);
      b.insertRange(items.data(), f.size, 4, f.offset, 10);
      Bytes block = blockOf(b);
      // Item k must be at record firstRecord + k. For a 4-byte field at offset 8 on the list
      // buffer, item 1 starts at byte (1 + 1) * 32 + 8 = 72.
      for (int k = 0; k < 4; ++k)
        for (int j = 0; j < f.size; ++j)
          ASSERT_EQ(block[(firstRecord + k) * length + f.offset + j], items[k * f.size + j]) << k << "," << j;
      Bytes back(items.size(), 0);
      b.extractRange(back.data(), f.size, 4, f.offset, 10);
      EXPECT_EQ(back, items);

      // The same by list, in another order and with a hole.
      Bytes listed(4 * f.size, 0xEE);
      // Entry 13 gives item 3, the hole keeps its 0xEE bytes, and 10 and 11 give items 0 and 1.
      b.extractList(listed.data(), f.size, 4, f.offset, List{13, 0, 10, 11});
      for (int j = 0; j < f.size; ++j) {
        EXPECT_EQ(listed[j], items[3 * f.size + j]);
        EXPECT_EQ(listed[f.size + j], 0xEE);  // the hole leaves the item as it was
        EXPECT_EQ(listed[2 * f.size + j], items[j]);
        EXPECT_EQ(listed[3 * f.size + j], items[f.size + j]);
      }
      Bytes fresh(3 * f.size, 0x5A);
      // Only the middle entry is written; the holes in this list move nothing.
      b.insertList(fresh.data(), f.size, 3, f.offset, List{0, other, 0});
      Bytes got(f.size, 0);
      b.extractRange(got.data(), f.size, 1, f.offset, other);
      EXPECT_EQ(got, Bytes(f.size, 0x5A));
      // Instance 13, not in the list just written, keeps its old bytes.
      b.extractRange(got.data(), f.size, 1, f.offset, 13);
      EXPECT_EQ(got, Bytes(items.begin() + 3 * f.size, items.end()));
    }
  }
}

TEST(RecordBuffer, ListWithHolesAndItsLength) {
  RecordBuffer b(4);
  b.allocate(5, 7);
  int values[] = {50, 60, 70};
  b.insertRange(values, 4, 3, 0, 5);
  int out[3] = {-1, -2, -3};
  // The hole leaves out[1] at -2.
  b.extractList(out, 4, 3, 0, List{5, 0, 6});
  EXPECT_EQ(out[0], 50);
  EXPECT_EQ(out[1], -2);
  EXPECT_EQ(out[2], 60);
  // The count must equal the list's length, holes included.
  auto r = quietlyRaisedBy([&] { b.extractList(out, 4, 2, 0, List{5, 0, 6}); });
  EXPECT_EQ(r.method, "RecordBuffer::extractList");
  EXPECT_EQ(r.reason, "nElements (2) was not equal to size of list(3)");
}

TEST(RecordBuffer, RangeOnARangeBuffer) {
  RecordBuffer b(4);
  b.allocate(5, 7);
  int values[] = {50, 60, 70};
  b.insertRange(values, 4, 3, 0, 5);
  int out[2] = {};
  b.extractRange(out, 4, 2, 0, 6);
  EXPECT_EQ(out[0], 60);
  EXPECT_EQ(out[1], 70);
  // A count of 0 passes the range check because 7 is held, and it moves nothing.
  b.extractRange(out, 4, 0, 0, 7);  // nothing to move
}

// Transfers refused by the checks, each with its message, leave the records
// and the caller's array untouched and the dirty flag as it was.
TEST(RecordBuffer, RefusedTransfers) {
  struct Case {
    char const* what;
    bool listBuffer;
    std::function<void(RecordBuffer&, void*)> call;
    char const* origin;
    char const* reason;
  };
  // xr, ir, xl and il build a call to extractRange, insertRange, extractList or insertList with
  // fixed arguments, applied to the case's buffer and data array.
  auto xr = [](int size, unsigned int n, int offset, unsigned int first) {
    return [=](RecordBuffer& b, void* d) { b.extractRange(d, size, n, offset, first); };
  };
  // On the range buffer, inserting 4294967295 items from 6 makes last 6 + 4294967295 - 1 =
  // 4294967300, which is past 7. The message prints that count as an int, -1.
  auto ir = [](int size, unsigned int n, int offset, unsigned int first) {
    return [=](RecordBuffer& b, void* d) { b.insertRange(d, size, n, offset, first); };
  };
  auto xl = [](int size, unsigned int n, int offset, List l) {
    return [=](RecordBuffer& b, void* d) { b.extractList(d, size, n, offset, l); };
  };
  // Size 2147483647 at offset 1 sums to 2147483648 in 64 bits and is refused as past the 12-byte
  // record, not wrapped.
  auto il = [](int size, unsigned int n, int offset, List l) {
    return [=](RecordBuffer& b, void* d) { b.insertList(d, size, n, offset, l); };
  };
  // The range buffer holds 5 to 7; the list buffer 5, 9, 7, 6, 8, 10 (records of 12 bytes).
  std::vector<Case> cases = {
      // input checks, for each of the four operations
      {"negative offset", false, xr(4, 1, -1, 5), "RecordBuffer::extractRange", "offset(-1) value less than zero."},
      {"negative offset", false, ir(4, 1, -4, 5), "RecordBuffer::insertRange", "offset(-4) value less than zero."},
      {"negative offset", true, xl(4, 1, -1, {5}), "RecordBuffer::extractList", "offset(-1) value less than zero."},
      {"negative offset", true, il(4, 1, -1, {5}), "RecordBuffer::insertList", "offset(-1) value less than zero."},
      {"negative size", false, xr(-4, 1, 0, 5), "RecordBuffer::extractRange", "elementSize(-4) value less than zero."},
      {"negative size", true, il(-1, 1, 0, {5}), "RecordBuffer::insertList", "elementSize(-1) value less than zero."},
      {"field past the record", false, xr(8, 1, 8, 5), "RecordBuffer::extractRange",
       "offset(8)+elementSize(8)>myRecordLength(12)"},
      {"field past the record", false, ir(13, 1, 0, 5), "RecordBuffer::insertRange",
       "offset(0)+elementSize(13)>myRecordLength(12)"},
      {"field past the record", true, xl(4, 1, 9, {5}), "RecordBuffer::extractList",
       "offset(9)+elementSize(4)>myRecordLength(12)"},
      {"field past the record", true, il(2147483647, 1, 1, {5}), "RecordBuffer::insertList",
       "offset(1)+elementSize(2147483647)>myRecordLength(12)"},
      // range checks on a range buffer
      {"first before the range", false, xr(4, 1, 0, 4), "RecordBuffer::extractRange",
       "Location 4 is out of range (5,7)."},
      {"first after the range", false, ir(4, 1, 0, 8), "RecordBuffer::insertRange",
       "Location 8 is out of range (5,7)."},
      {"last past the range", false, xr(4, 2, 0, 7), "RecordBuffer::extractRange",
       "last record (7+2-1) beyond end of buffer (7)"},
      {"count wrapping past 32 bits", false, ir(4, 4294967295u, 0, 6), "RecordBuffer::insertRange",
       "last record (6+-1-1) beyond end of buffer (7)"},
      // range checks on a list buffer
      {"first not held", true, xr(4, 1, 0, 4), "RecordBuffer::extractRange", "Location 4 is not a valid location."},
      {"last not held", true, ir(4, 7, 0, 5), "RecordBuffer::insertRange", "Location 11 is not a valid location."},
      {"records too far apart", true, xr(4, 2, 0, 5), "RecordBuffer::extractRange",
       "Not enough instances in the record buffer ... wanted 2 but there are only 4"},
      {"records too close", true, xr(4, 2, 0, 6), "RecordBuffer::extractRange",
       "Not enough instances in the record buffer ... wanted 2 but there are only 0"},
      {"instances between not consecutive", true, xr(4, 3, 0, 5), "RecordBuffer::extractRange",
       "Instances 5 to 7 are not held in consecutive records of the buffer."},
      {"instances between not consecutive", true, ir(4, 3, 0, 5), "RecordBuffer::insertRange",
       "Instances 5 to 7 are not held in consecutive records of the buffer."},
      // list checks
      {"entry outside the range", false, xl(4, 3, 0, {5, 9, 0}), "RecordBuffer::extractList",
       "Location 9 is out of range (5,7)"},
      {"entry outside the range", false, il(4, 2, 0, {0, 4}), "RecordBuffer::insertList",
       "Location 4 is out of range (5,7)"},
      {"entry not in the list", true, xl(4, 2, 0, {5, 4}), "RecordBuffer::extractList",
       "Location 4 is not in the record buffer!"},
      {"entry not in the list", true, il(4, 2, 0, {11, 5}), "RecordBuffer::insertList",
       "Location 11 is not in the record buffer!"},
      {"list longer than nElements", true, il(4, 1, 0, {5, 9}), "RecordBuffer::insertList",
       "nElements (1) was not equal to size of list(2)"},
      {"entries are checked before the count", false, xl(4, 1, 0, {5, 8}), "RecordBuffer::extractList",
       "Location 8 is out of range (5,7)"},
  };
  // On the list {5, 9, 7, 6, 8, 10}, instance 5 is record 0, 7 is record 2 and 6 is record 3. Two
  // items from 5 end at record 3, three apart, hence "only 4". Two items from 6 end at record 2,
  // one before, hence "only 0". The range 5 to 7 has the right ends, but 6 is not at record 1.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    RecordBuffer b(12);
    if (c.listBuffer)
      b.allocate(List{5, 9, 7, 6, 8, 10});
    else
      b.allocate(5, 7);
    // Every byte gets its position pattern and the caller's 64 bytes are 0xAB, so any write by a
    // refused call would show. Nothing was inserted, so the buffer must still be clean.
    fillBlock(b);
    Bytes before = blockOf(b);
    Bytes data(64, 0xAB);
    auto r = quietlyRaisedBy([&] { c.call(b, data.data()); });
    EXPECT_EQ(r.method, c.origin);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(blockOf(b), before);
    EXPECT_EQ(data, Bytes(64, 0xAB));
    EXPECT_FALSE(b.isDirty());
  }
}

// On a list buffer a range moves only the instances first to last, held in
// consecutive records; instances elsewhere in the list are never returned in
// their place, and a range that cannot be written is not written at all.
TEST(RecordBuffer, RangesOnAListBuffer) {
  RecordBuffer b(4);
  // Instances 5 and 7 sit at records 0 and 2, the right distance for three items, but 6 is absent,
  // so the range is refused at 6 before any byte moves.
  b.allocate(List{5, 9, 7});
  int values[] = {50, 90, 70};
  b.insertList(values, 4, 3, 0, List{5, 9, 7});
  int out[3] = {-1, -1, -1};
  auto r = quietlyRaisedBy([&] { b.extractRange(out, 4, 3, 0, 5); });
  EXPECT_EQ(r.method, "RecordBuffer::extractRange");
  EXPECT_EQ(r.reason, "Location 6 is not a valid location.");
  EXPECT_EQ(out[0], -1);
  int in[3] = {1, 2, 3};
  r = quietlyRaisedBy([&] { b.insertRange(in, 4, 3, 0, 5); });
  EXPECT_EQ(r.method, "RecordBuffer::insertRange");
  EXPECT_EQ(r.reason, "Location 6 is not a valid location.");
  EXPECT_EQ(readInt(b, 5, 0), 50);  // nothing written

  // A repeated instance counts at its first entry.
  RecordBuffer d(4);
  // Here 6 maps to record 0, its first entry, while 5 and 7 are records 1 and 3. The ends fit, but
  // 6 is not in record 2.
  d.allocate(List{6, 5, 6, 7});
  r = quietlyRaisedBy([&] { d.extractRange(out, 4, 3, 0, 5); });
  EXPECT_EQ(r.reason, "Instances 5 to 7 are not held in consecutive records of the buffer.");

  // Consecutive instances in consecutive records move as a range.
  RecordBuffer c(4);
  // Instances 5 to 7 occupy records 1 to 3, so the range writes them and the records of 9 and 3
  // stay zero.
  c.allocate(List{9, 5, 6, 7, 3});
  int range[] = {55, 66, 77};
  c.insertRange(range, 4, 3, 0, 5);
  int list[5] = {};
  c.extractList(list, 4, 5, 0, List{9, 5, 6, 7, 3});
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 55);
  EXPECT_EQ(list[2], 66);
  EXPECT_EQ(list[3], 77);
  EXPECT_EQ(list[4], 0);
  int back[2] = {};
  c.extractRange(back, 4, 2, 0, 6);
  EXPECT_EQ(back[0], 66);
  EXPECT_EQ(back[1], 77);
}

TEST(RecordBuffer, DirtyFlag) {
  RecordBuffer b(4);
  b.allocate(1, 3);
  EXPECT_FALSE(b.isDirty());
  *static_cast<unsigned char*>(b.getBuffer(2, 0)) = 1;  // writes through getBuffer are not tracked
  EXPECT_FALSE(b.isDirty());
  int v = 3;
  b.insertRange(&v, 4, 1, 0, 2);
  EXPECT_TRUE(b.isDirty());
  // Growing or shrinking keeps the dirty flag; only a new allocation or empty() clears it.
  b.addInstances(1);
  EXPECT_TRUE(b.isDirty());
  b.deleteInstances(2);
  EXPECT_TRUE(b.isDirty());
  b.allocate(1, 3);
  EXPECT_FALSE(b.isDirty());
  b.insertList(&v, 4, 1, 0, List{3});
  EXPECT_TRUE(b.isDirty());
  b.empty();
  EXPECT_FALSE(b.isDirty());
  b.allocate(List{4});
  b.insertList(&v, 4, 1, 0, List{4});
  EXPECT_TRUE(b.isDirty());
  b.allocate(List{4});
  EXPECT_FALSE(b.isDirty());
}

// --- direct access -----------------------------------------------------------------------

TEST(RecordBuffer, GetBuffer) {
  RecordBuffer b(20);
  b.allocate(5, 7);
  auto* start = static_cast<unsigned char*>(b.getBuffer(0, 16));
  EXPECT_EQ(start, b.getBuffer(0, 0));  // instance 0 ignores the offset
  // Instance 6 is record 1: 1 * 20 + 3 = 23.
  EXPECT_EQ(static_cast<unsigned char*>(b.getBuffer(6, 3)), start + 23);
  RecordBuffer const& constant = b;
  // An offset equal to the record length is allowed: 2 * 20 + 20 = 60, the end of the block.
  EXPECT_EQ(static_cast<unsigned char const*>(constant.getBuffer(7, 20)), start + 60);

  auto r = quietlyRaisedBy([&] { b.getBuffer(8, 0); });
  EXPECT_EQ(r.method, "RecordBuffer::myGetBuffer()");
  EXPECT_EQ(r.reason, "Location 8 is not within the range 5 to 7!");
  r = quietlyRaisedBy([&] { b.getBuffer(5, 21); });
  EXPECT_EQ(r.reason, "offset(21) is outside the record of 20 bytes.");
  r = quietlyRaisedBy([&] { b.getBuffer(5, -1); });
  EXPECT_EQ(r.reason, "offset(-1) is outside the record of 20 bytes.");

  b.allocate(List{8, 2});
  // Instance 2 is the second entry: 20 + 1 = 21.
  EXPECT_EQ(static_cast<unsigned char*>(b.getBuffer(2, 1)), static_cast<unsigned char*>(b.getBuffer(0, 0)) + 21);
  r = quietlyRaisedBy([&] { b.getBuffer(5, 0); });
  EXPECT_EQ(r.method, "RecordBuffer::myGetBuffer()");
  EXPECT_EQ(r.reason, "Instance 5 not found!");
}

// --- growing and shrinking ---------------------------------------------------------------

TEST(RecordBuffer, AddAndDeleteInstances) {
  RecordBuffer b(4);
  b.allocate(1, 3);
  int values[] = {10, 20, 30};
  b.insertRange(values, 4, 3, 0, 1);
  // The range 1 to 3 grows to 1 to 5, 20 bytes, with the first three records kept.
  b.addInstances(2);
  EXPECT_EQ(b.getFirstRecord(), 1u);
  EXPECT_EQ(b.getLastRecord(), 5u);
  EXPECT_EQ(b.getNInstances(), 5u);
  EXPECT_EQ(b.getBufferSize(), 20);
  int out[3] = {};
  b.extractRange(out, 4, 3, 0, 1);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[2], 30);
  int more[] = {40, 50};
  b.insertRange(more, 4, 2, 0, 4);

  // Leaves 1 to 2, holding 10 and 20.
  b.deleteInstances(3);
  EXPECT_EQ(b.getLastRecord(), 2u);
  EXPECT_EQ(b.getNInstances(), 2u);
  b.extractRange(out, 4, 2, 0, 1);
  EXPECT_EQ(out[1], 20);
  // Deleting nothing changes nothing.
  b.deleteInstances(0);
  EXPECT_EQ(b.getNInstances(), 2u);

  auto r = quietlyRaisedBy([&] { b.deleteInstances(3); });
  EXPECT_EQ(r.method, "RecordBuffer::deleteInstances");
  EXPECT_EQ(r.reason, "Cannot delete 3 instances, the buffer holds only 2.");
  EXPECT_EQ(b.getNInstances(), 2u);

  b.deleteInstances(2);  // all of them: back to the empty state
  EXPECT_TRUE(b.isEmpty());
  EXPECT_TRUE(b.isRange());
  EXPECT_EQ(b.getFirstRecord(), 0u);
  EXPECT_EQ(b.getBufferSize(), 0);
  r = quietlyRaisedBy([&] { b.addInstances(1); });
  EXPECT_EQ(r.method, "RecordBuffer::addInstances");
  EXPECT_EQ(r.reason, "buffer has not been allocated yet");
}

TEST(RecordBuffer, AddAndDeleteRefusals) {
  RecordBuffer list(4);
  list.allocate(List{1, 2});
  auto r = quietlyRaisedBy([&] { list.addInstances(2); });
  EXPECT_EQ(r.method, "RecordBuffer::addInstances");
  EXPECT_EQ(r.reason, "Not supported for instance list type record buffers!");
  r = quietlyRaisedBy([&] { list.deleteInstances(1); });
  EXPECT_EQ(r.method, "RecordBuffer::deleteInstances");
  EXPECT_EQ(r.reason, "Not supported for instance list type record buffers!");

  RecordBuffer top(1);
  // Two one-byte records ending at the largest instance number; adding one more would make
  // 4294967296.
  top.allocate(4294967294u, 4294967295u);
  r = quietlyRaisedBy([&] { top.addInstances(1); });
  EXPECT_EQ(r.reason, "Adding 1 instances after instance 4294967295 passes the largest instance number.");
  EXPECT_EQ(top.getNInstances(), 2u);

  RecordBuffer big(1 << 20);
  big.allocate(1, 1);
  // Makes flag words, so the size refusal is seen with flags present.
  big.getInstanceFlag(1);
  // 1 + 5000 = 5001 records of 1048576 bytes are too many; the count and range stay as they were.
  r = quietlyRaisedBy([&] { big.addInstances(5000); });
  EXPECT_EQ(r.method, "RecordBuffer::addInstances");
  EXPECT_EQ(r.reason, "5001 records of 1048576 bytes need more than the 4294967295 bytes of one allocation.");
  EXPECT_EQ(big.getNInstances(), 1u);
  EXPECT_EQ(big.getLastRecord(), 1u);
}

// --- copies ------------------------------------------------------------------------------

TEST(RecordBuffer, CopiesAreEmptyWithTheSameRecordLength) {
  RecordBuffer b(16);
  b.allocate(List{3, 4});
  int v = 1;
  b.insertList(&v, 4, 1, 0, List{3});
  b.setInstanceFlag(4, 2);
  // Both the copy constructor and createNew start empty, with no list, dirty flag or flags taken
  // from b.
  RecordBuffer copy(b);
  std::unique_ptr<RecordBuffer> made(b.createNew());
  for (RecordBuffer const* c : {&copy, made.get()}) {
    EXPECT_EQ(c->getRecordLength(), 16);
    EXPECT_TRUE(c->isEmpty());
    EXPECT_TRUE(c->isRange());
    EXPECT_FALSE(c->isDirty());
    EXPECT_FALSE(c->hasInstanceFlags());
  }
}

// --- instance flags ----------------------------------------------------------------------

TEST(RecordBuffer, InstanceFlags) {
  RecordBuffer b(4);
  b.allocate(1, 4);
  EXPECT_FALSE(b.hasInstanceFlags());
  // Reading a flag first allocates zeroed words.
  EXPECT_EQ(b.getInstanceFlag(3), 0u);
  EXPECT_TRUE(b.hasInstanceFlags());
  for (unsigned int i = 1; i <= 4; ++i) b.setInstanceFlag(i, 100 + i);
  // Growing keeps words 1 to 4 and adds zeroed words for 5 and 6.
  b.addInstances(2);
  for (unsigned int i = 1; i <= 4; ++i) EXPECT_EQ(b.getInstanceFlag(i), 100 + i);
  EXPECT_EQ(b.getInstanceFlag(5), 0u);
  EXPECT_EQ(b.getInstanceFlag(6), 0u);
  // Shrinking to 1 to 3 keeps word 3.
  b.deleteInstances(3);
  EXPECT_EQ(b.getInstanceFlag(3), 103u);
  // A new allocation drops the flag words.
  b.allocate(1, 4);
  EXPECT_FALSE(b.hasInstanceFlags());
  EXPECT_EQ(b.getInstanceFlag(2), 0u);

  RecordBuffer list(4);
  list.allocate(List{7, 3});
  list.setInstanceFlag(3, 9);  // allocates the words on first use
  EXPECT_TRUE(list.hasInstanceFlags());
  EXPECT_EQ(list.getInstanceFlag(3), 9u);
  EXPECT_EQ(list.getInstanceFlag(7), 0u);

  struct Case {
    RecordBuffer* buffer;
    bool set;
    unsigned int instance;
    char const* origin;
    char const* reason;
  };
  // A never-allocated buffer holds range 0:0, so its refusal reads 0:0 and must not allocate flag
  // words.
  RecordBuffer empty(4);
  Case const cases[] = {
      {&b, false, 0, "RecordBuffer::getInstanceFlag", "first instance 0 was less than 1."},
      {&b, true, 0, "RecordBuffer::setInstanceFlag", "first instance 0 was less than 1."},
      {&b, false, 5, "RecordBuffer::getInstanceFlag", "The instance 5 was outwith the range 1:4!"},
      {&b, true, 9, "RecordBuffer::setInstanceFlag", "The instance 9 was outwith the range 1:4!"},
      {&list, false, 2, "RecordBuffer::getInstanceFlag",
       "The instance 2 is not within this instance list record buffer!"},
      {&list, true, 8, "RecordBuffer::setInstanceFlag",
       "The instance 8 is not within this instance list record buffer!"},
      {&empty, false, 1, "RecordBuffer::getInstanceFlag", "The instance 1 was outwith the range 0:0!"},
  };
  for (Case const& c : cases) {
    auto r = quietlyRaisedBy([&] {
      if (c.set)
        c.buffer->setInstanceFlag(c.instance, 1);
      else
        c.buffer->getInstanceFlag(c.instance);
    });
    EXPECT_EQ(r.method, c.origin) << c.reason;
    EXPECT_EQ(r.reason, c.reason);
  }
  EXPECT_FALSE(empty.hasInstanceFlags());
}

// --- membership --------------------------------------------------------------------------

TEST(RecordBuffer, InsideRefusals) {
  RecordBuffer b(4);
  b.allocate(2, 5);
  struct Case {
    std::function<void()> call;
    char const* origin;
    char const* reason;
  };
  std::vector<Case> cases = {
      {[&] { b.inside(0u); }, "RecordBuffer::inside(instance)", "Instance 0 was less than 1."},
      {[&] { b.inside(0u, 3u); }, "RecordBuffer::inside(range)", "first instance 0 was less than 1."},
      {[&] { b.inside(5u, 3u); }, "RecordBuffer::inside(range)", "first instance 5 was greater than last 3."},
      {[&] { b.inside(List{}); }, "RecordBuffer::inside(instance)", "Instance list is empty!"},
  };
  for (Case const& c : cases) {
    auto r = quietlyRaisedBy(c.call);
    EXPECT_EQ(r.method, c.origin);
    EXPECT_EQ(r.reason, c.reason);
  }
  // Holes are skipped, so a list of holes alone counts as held.
  EXPECT_TRUE(b.inside(List{0, 2, 0, 5}));
  EXPECT_FALSE(b.inside(List{0, 6}));
  EXPECT_TRUE(b.inside(List{0}));
  // A one-instance range is allowed.
  EXPECT_TRUE(b.inside(3u, 3u));
}

// --- the hooks' own look-ups -------------------------------------------------------------

// Reaches the plain hooks directly, as a derived buffer may.
class HookCaller : public RecordBuffer {
 public:
  using RecordBuffer::doExtractList;
  using RecordBuffer::doExtractRange;
  using RecordBuffer::doInsertList;
  using RecordBuffer::doInsertRange;
  using RecordBuffer::RecordBuffer;
};

TEST(RecordBuffer, HooksReportInstancesMissingFromTheList) {
  HookCaller b(4);
  // Instance 4 is absent. The hooks skip the public checks, so each reports it from its own
  // look-up under its own name.
  b.allocate(List{3, 5});
  int data[2] = {};
  struct Case {
    std::function<void()> call;
    char const* origin;
  };
  std::vector<Case> cases = {
      {[&] { b.doExtractRange(data, 4, 1, 0, 4); }, "RecordBuffer::doExtractRange"},
      {[&] { b.doInsertRange(data, 4, 1, 0, 4); }, "RecordBuffer::doInsertRange"},
      {[&] {
         b.doExtractList(data, 4, 2, 0, List{3, 4});
       },
       "RecordBuffer::doExtractList"},
      {[&] {
         b.doInsertList(data, 4, 2, 0, List{4, 3});
       },
       "RecordBuffer::doInsertList"},
  };
  for (Case const& c : cases) {
    auto r = quietlyRaisedBy(c.call);
    EXPECT_EQ(r.method, c.origin);
    EXPECT_EQ(r.reason, "Instance 4 not found in the internal instance list!");
  }
}

TEST(RecordBuffer, FixExternalDataChangesNothing) {
  RecordBuffer b(4);
  unsigned char bytes[] = {1, 2, 3, 4};
  // The base class leaves the bytes as given.
  b.fixExternalData(bytes, 1, 4);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[3], 4);
}

}  // namespace
