/*
 * Tests ByteSwappedRecordBuffer at the byte level. The helpers read and write a field's raw record
 * bytes directly, bypassing the swapping transfers, so each test can set the stored form and
 * compare it with what the transfers produce. Cases cover each element width on range and list
 * buffers, holes in instance lists, declarations and copies. They also cover refusals, where
 * neither the caller's data nor the records may change.
 */
#include "framework/ByteSwappedRecordBuffer.h"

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

// Reads size raw bytes of a field straight from the record, with no reversal.
Bytes field(RecordBuffer const& b, unsigned int instance, int offset, int size) {
  auto const* p = static_cast<unsigned char const*>(b.getBuffer(instance, offset));
  return Bytes(p, p + size);
}

void setField(RecordBuffer& b, unsigned int instance, int offset, Bytes const& bytes) {
  std::memcpy(b.getBuffer(instance, offset), bytes.data(), bytes.size());
}

// Each field is stored in the record with the bytes of every element reversed.
TEST(ByteSwappedRecordBuffer, FieldsOfEachWidth) {
  struct Case {
    char const* what;
    DataType type;
    int size;      // bytes of the field
    Bytes stored;  // as the record holds it
    Bytes native;  // as the caller sees it
  };
  // Each case pairs a stored pattern with the order a caller should see. Wider fields reverse each
  // element separately, so the three-element case keeps the elements in place and flips only the
  // bytes inside each one.
  std::vector<Case> cases = {
      {"8-bit, unchanged", hINT8, 3, {1, 2, 3}, {1, 2, 3}},
      {"16-bit", hINT16, 2, {1, 2}, {2, 1}},
      {"two 16-bit", hUINT16, 4, {1, 2, 3, 4}, {2, 1, 4, 3}},
      {"32-bit", hINT32, 4, {1, 2, 3, 4}, {4, 3, 2, 1}},
      {"32-bit float", hFLOAT32, 4, {0x3F, 0x80, 0, 0}, {0, 0, 0x80, 0x3F}},
      {"64-bit", hINT64, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
      {"64-bit float", hFLOAT64, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
      {"three 32-bit in order",
       hFLOAT32,
       12,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9}},
  };
  const int offset = 2;
  const int length = 16;
  for (Case const& c : cases) {
    for (bool listBuffer : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (listBuffer ? " list" : " range"));
      ByteSwappedRecordBuffer b(length);
      b.setType(offset, c.type);
      // One buffer holds the instances 8, 3, 4 and 5 as a list; the other covers the range 3 to 5.
      // The same transfers are checked over both layouts.
      if (listBuffer)
        b.allocate(List{8, 3, 4, 5});
      else
        b.allocate(3, 5);
      // Records 3 and 5 hold the stored form.
      setField(b, 3, offset, c.stored);
      setField(b, 5, offset, c.stored);

      Bytes out(3 * c.size, 0xEE);
      // Instances 3 to 5 are read. Record 4 was never set, so its slot comes back as zeros while 3
      // and 5 give the native form.
      b.extractRange(out.data(), c.size, 3, offset, 3);
      EXPECT_EQ(Bytes(out.begin(), out.begin() + c.size), c.native);
      EXPECT_EQ(Bytes(out.begin() + c.size, out.begin() + 2 * c.size), Bytes(c.size, 0));
      EXPECT_EQ(Bytes(out.begin() + 2 * c.size, out.end()), c.native);

      Bytes listed(3 * c.size, 0xEE);
      // The 0 in the middle is a hole, so that slot keeps its 0xEE filler.
      b.extractList(listed.data(), c.size, 3, offset, List{5, 0, 3});
      EXPECT_EQ(Bytes(listed.begin(), listed.begin() + c.size), c.native);
      EXPECT_EQ(Bytes(listed.begin() + c.size, listed.begin() + 2 * c.size), Bytes(c.size, 0xEE));  // hole
      EXPECT_EQ(Bytes(listed.begin() + 2 * c.size, listed.end()), c.native);

      // Inserting the native form stores the reversed form, by range and by list.
      Bytes items;
      for (int k = 0; k < 2; ++k) items.insert(items.end(), c.native.begin(), c.native.end());
      // Two native items written from instance 4 land in records 4 and 5 in the stored form.
      b.insertRange(items.data(), c.size, 2, offset, 4);
      EXPECT_EQ(field(b, 4, offset, c.size), c.stored);
      EXPECT_EQ(field(b, 5, offset, c.size), c.stored);
      setField(b, 3, offset, Bytes(c.size, 0));
      Bytes one(c.native);
      // The list's first entry is a hole, so the 0x77 item must reach no record; only record 3
      // gets the second item.
      one.insert(one.begin(), c.size, 0x77);  // the hole's item is not read
      b.insertList(one.data(), c.size, 2, offset, List{0, 3});
      EXPECT_EQ(field(b, 3, offset, c.size), c.stored);
      EXPECT_TRUE(b.isDirty());
      // The bytes around the field are not touched.
      EXPECT_EQ(field(b, 3, 0, offset), Bytes(offset, 0));
      EXPECT_EQ(field(b, 3, offset + c.size, length - offset - c.size), Bytes(length - offset - c.size, 0));
    }
  }
}

TEST(ByteSwappedRecordBuffer, RangeOnAListBufferMovesOnlyConsecutiveInstances) {
  ByteSwappedRecordBuffer b(4);
  b.setType(0, hINT32);
  b.allocate(List{5, 9, 7});
  Bytes items = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The buffer holds 5, 7 and 9 but not 6, so a range of three from 5 is refused before any record
  // is written, and the buffer stays clean.
  auto r = quietlyRaisedBy([&] { b.insertRange(items.data(), 4, 3, 0, 5); });
  EXPECT_EQ(r.method, "RecordBuffer::insertRange");
  EXPECT_EQ(r.reason, "Location 6 is not a valid location.");
  EXPECT_EQ(field(b, 9, 0, 4), Bytes(4, 0));  // nothing written
  EXPECT_FALSE(b.isDirty());
}

TEST(ByteSwappedRecordBuffer, DeclaredFields) {
  ByteSwappedRecordBuffer b(16);
  b.setType(4, hINT16);
  EXPECT_EQ(b.getSize(4), 2);
  b.setType(4, hFLOAT64);  // replaces the declaration
  EXPECT_EQ(b.getSize(4), 8);
  b.setType(0, hUINT8);
  EXPECT_EQ(b.getSize(0), 1);

  auto r = quietlyRaisedBy([&] { b.getSize(5); });
  EXPECT_EQ(r.method, "ByteSwappedRecordBuffer::getType");
  EXPECT_EQ(r.reason, "Offset (5) to attribute does not exist.");

  // hNOTYPE has no element size. The refusal leaves offset 8 undeclared, as the getSize check
  // after it shows.
  r = quietlyRaisedBy([&] { b.setType(8, hNOTYPE); });
  EXPECT_EQ(r.method, "ByteSwappedRecordBuffer::setType");
  EXPECT_EQ(r.reason, "Data type hNOTYPE has no element size (offset 8).");
  EXPECT_EQ(quietlyRaisedBy([&] { b.getSize(8); }).method, "ByteSwappedRecordBuffer::getType");

  // Declarations survive allocate and empty, and travel with copies.
  b.allocate(1, 2);
  b.empty();
  EXPECT_EQ(b.getSize(4), 8);
  ByteSwappedRecordBuffer copy(b);
  EXPECT_EQ(copy.getSize(4), 8);
  EXPECT_EQ(copy.getRecordLength(), 16);
  // createNew gives an empty buffer of the same kind that still holds the declarations.
  std::unique_ptr<RecordBuffer> made(b.createNew());
  auto* swapped = dynamic_cast<ByteSwappedRecordBuffer*>(made.get());
  ASSERT_NE(swapped, nullptr);
  EXPECT_EQ(swapped->getSize(0), 1);
  EXPECT_TRUE(swapped->isEmpty());
  // The copy's declarations are its own: declaring offset 12 on it leaves the source without one.
  copy.setType(12, hINT32);
  EXPECT_EQ(quietlyRaisedBy([&] { b.getSize(12); }).reason, "Offset (12) to attribute does not exist.");
}

TEST(ByteSwappedRecordBuffer, RefusedTransfers) {
  struct Case {
    char const* what;
    std::function<void(ByteSwappedRecordBuffer&, void*)> call;
    char const* origin;
    char const* reason;
  };
  // In the last case, the location refusal from RecordBuffer::extractRange wins over the
  // undeclared offset, so the location is checked before the swapping hook looks up the offset. At
  // offset 4 the size check passes, and swapBytes is what refuses the 16-byte elements.
  std::vector<Case> cases = {
      {"undeclared offset", [](ByteSwappedRecordBuffer& b, void* d) { b.extractRange(d, 4, 1, 8, 1); },
       "ByteSwappedRecordBuffer::doExtractRange", "Offset (8) to attribute does not exist."},
      {"undeclared offset", [](ByteSwappedRecordBuffer& b, void* d) { b.insertRange(d, 4, 1, 8, 1); },
       "ByteSwappedRecordBuffer::doInsertRange", "Offset (8) to attribute does not exist."},
      {"undeclared offset", [](ByteSwappedRecordBuffer& b, void* d) { b.extractList(d, 4, 1, 8, List{2}); },
       "ByteSwappedRecordBuffer::doExtractList", "Offset (8) to attribute does not exist."},
      {"undeclared offset", [](ByteSwappedRecordBuffer& b, void* d) { b.insertList(d, 4, 1, 8, List{2}); },
       "ByteSwappedRecordBuffer::doInsertList", "Offset (8) to attribute does not exist."},
      {"partial element", [](ByteSwappedRecordBuffer& b, void* d) { b.extractRange(d, 6, 1, 0, 1); },
       "ByteSwappedRecordBuffer::doExtractRange",
       "elementSize(6) is not a multiple of the element size 4 declared for offset 0."},
      {"partial element", [](ByteSwappedRecordBuffer& b, void* d) { b.insertList(d, 2, 1, 0, List{1}); },
       "ByteSwappedRecordBuffer::doInsertList",
       "elementSize(2) is not a multiple of the element size 4 declared for offset 0."},
      {"element size the reversal cannot handle",
       [](ByteSwappedRecordBuffer& b, void* d) { b.extractRange(d, 16, 1, 4, 1); }, "ByteSwap::swapBytes()",
       "Invalid datatype, datasize =16."},
      {"checks come first", [](ByteSwappedRecordBuffer& b, void* d) { b.extractRange(d, 4, 1, 8, 3); },
       "RecordBuffer::extractRange", "Location 3 is out of range (1,2)."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    ByteSwappedRecordBuffer b(24);
    b.setType(0, hINT32);
    b.setType(4, hINT128);
    b.allocate(1, 2);
    Bytes data(32, 0xAB);
    auto r = quietlyRaisedBy([&] { c.call(b, data.data()); });
    EXPECT_EQ(r.method, c.origin);
    EXPECT_EQ(r.reason, c.reason);
    // Every refusal leaves the caller's 32 bytes and the record's 24 bytes untouched.
    EXPECT_EQ(data, Bytes(32, 0xAB));
    EXPECT_EQ(field(b, 1, 0, 24), Bytes(24, 0));
  }
}

TEST(ByteSwappedRecordBuffer, FixExternalData) {
  ByteSwappedRecordBuffer b(4);
  Bytes words = {1, 2, 3, 4, 5, 6, 7, 8};
  b.fixExternalData(words.data(), 2, 4);
  EXPECT_EQ(words, (Bytes{4, 3, 2, 1, 8, 7, 6, 5}));
  // The second call reverses all eight bytes as one element: 4,3,2,1,8,7,6,5 becomes
  // 5,6,7,8,1,2,3,4.
  b.fixExternalData(words.data(), 1, 8);
  EXPECT_EQ(words, (Bytes{5, 6, 7, 8, 1, 2, 3, 4}));
  auto r = quietlyRaisedBy([&] { b.fixExternalData(words.data(), 1, 3); });
  EXPECT_EQ(r.method, "ByteSwap::swapBytes()");
  EXPECT_EQ(r.reason, "Invalid datatype, datasize =3.");
}

}  // namespace
