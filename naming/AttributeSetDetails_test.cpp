/*
 * Checks AttributeSetDetails copying and its Packer frame. Packing writes version 1 with a UInt32
 * count. Frames with other versions, written by hand, read back with their 64-bit count cut to 32
 * bits and any trailing entries skipped. Malformed frames raise without touching the object. Each
 * frame test packs into a Packer, turns it into a reader with received and unpacks from that; the
 * last test sends a list through the container helpers.
 */
#include "naming/AttributeSetDetails.h"

#include <gtest/gtest.h>

#include <iterator>
#include <list>

#include "model/Packer.h"
#include "model/testing/PackerTestSupport.h"
#include "utility/DataType.h"
#include "utility/testing/TestSupport.h"

namespace {

TEST(AttributeSetDetails, ConstructionCopyAndAssignment) {
  AttributeSetDetails empty;
  EXPECT_STREQ(empty.getName().c_str(), "");
  EXPECT_EQ(empty.getNInstances(), 0u);

  // The name is lower-cased on the way in, so "Prime" reads back as "prime".
  AttributeSetDetails details(hLCString("Prime"), 12);
  EXPECT_STREQ(details.getName().c_str(), "prime");
  EXPECT_EQ(details.getNInstances(), 12u);

  AttributeSetDetails copy(details);
  EXPECT_STREQ(copy.getName().c_str(), "prime");
  EXPECT_EQ(copy.getNInstances(), 12u);

  empty = details;
  EXPECT_STREQ(empty.getName().c_str(), "prime");
  EXPECT_EQ(empty.getNInstances(), 12u);
  // Assigning an object to itself through a reference must leave name and count intact.
  AttributeSetDetails& same = empty;
  empty = same;
  EXPECT_STREQ(empty.getName().c_str(), "prime");
  EXPECT_EQ(empty.getNInstances(), 12u);
}

TEST(AttributeSetDetails, FrameRoundTripWritesVersionOneAndAUInt32Count) {
  Packer packer(0);
  // 4000000000 is above the Int32 range, so it round-trips only if the count travels as an
  // unsigned 32-bit value.
  AttributeSetDetails(hLCString("Headers"), 4000000000u).pack(packer);
  auto in = received(packer);

  AttributeSetDetails back;
  in->unpack(back);
  EXPECT_STREQ(back.getName().c_str(), "headers");
  EXPECT_EQ(back.getNInstances(), 4000000000u);

  // Reads the frame again from the start to look at its raw header and at the type of the entry
  // after the name.
  in->first();
  short magic = 0;
  short version = 0;
  in->unpackFrame(magic, version);
  EXPECT_EQ(magic, 8765);
  EXPECT_EQ(version, 1);
  hString name;
  in->unpack(name);
  EXPECT_EQ(in->getNextDataType(), int(hUINT32));
}

// Frames of other versions, written by hand, each followed by an Int32 99 that
// must be the next entry after the frame.
TEST(AttributeSetDetails, ReadsOtherVersionsAndSkipsNewerEntries) {
  struct Case {
    char const* what;
    short version;
    long long count;
    bool extra;
    unsigned int expected;
  };
  // The third case packs 0x100000005, and only the low 32 bits survive, giving 5. Version 0 reads
  // an Int64 like the newer versions but must end right after it.
  Case const cases[] = {
      {"version 2 with an extra entry", 2, 70000, true, 70000u},
      {"version 3 without extras", 3, 5, false, 5u},
      {"version 2, count above 32 bits", 2, 0x100000005LL, true, 5u},
      {"version 0, Int64 count, no skipping", 0, 70000, false, 70000u},
  };
  for (Case const& c : cases) {
    Packer packer(0);
    packer.packFrame(8765, c.version);
    packer.pack(hString("MixedCase"));
    packer.pack(c.count);
    if (c.extra) {
      packer.pack(hString("newer entry"));
      packer.packFrame(1, 1);  // a nested frame of a newer writer
      packer.pack(7);
      packer.endFrame();
    }
    packer.endFrame();
    // Read after the frame, this is 99 only if unpack left the reader exactly past the frame's
    // end, extras included.
    packer.pack(99);
    auto in = received(packer);
    AttributeSetDetails back;
    in->unpack(back);
    EXPECT_STREQ(back.getName().c_str(), "mixedcase") << c.what;
    EXPECT_EQ(back.getNInstances(), c.expected) << c.what;
    int after = 0;
    in->unpack(after);
    EXPECT_EQ(after, 99) << c.what;
  }
}

TEST(AttributeSetDetails, VersionZeroNeedsItsEndAfterTheCount) {
  Packer packer(0);
  packer.packFrame(8765, 0);
  packer.pack(hString("a"));
  packer.pack(7LL);
  // The extra Int32 where version 0 expects the end of the frame makes endFrame raise after the
  // name and count are already read.
  packer.pack(1);  // not an end of frame
  packer.endFrame();
  auto in = received(packer);
  AttributeSetDetails back(hLCString("kept"), 3);
  auto r = quietlyRaisedBy([&] { in->unpack(back); });
  EXPECT_EQ(r.method, "Packer::endFrame");
  // A frame that cannot be read leaves the details as they were.
  EXPECT_STREQ(back.getName().c_str(), "kept");
  EXPECT_EQ(back.getNInstances(), 3u);
}

TEST(AttributeSetDetails, VersionOneNeedsAUInt32Count) {
  Packer packer(0);
  packer.packFrame(8765, 1);
  packer.pack(hString("a"));
  // An Int64 where version 1 expects a UInt32 makes the read raise, and the count keeps its
  // default of 0.
  packer.pack(7LL);
  packer.endFrame();
  auto in = received(packer);
  AttributeSetDetails back;
  auto r = quietlyRaisedBy([&] { in->unpack(back); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(back.getNInstances(), 0u);
}

TEST(AttributeSetDetails, WrongMagicIsRefused) {
  Packer packer(0);
  packer.packFrame(8766, 1);
  packer.pack(hString("a"));
  packer.pack(1u);
  packer.endFrame();
  auto in = received(packer);
  AttributeSetDetails back;
  auto r = quietlyRaisedBy([&] { in->unpack(back); });
  EXPECT_EQ(r.method, "AttributeSetDetails::unpack");
  EXPECT_EQ(r.reason, "Wrong magic number 8766, expected 8765.");

  // The magic is shown as the signed 16-bit value read.
  Packer negative(0);
  // A frame with nothing in it is enough, since the magic is checked before any entry is read.
  negative.packFrame(-2, 1);
  negative.endFrame();
  auto in2 = received(negative);
  EXPECT_EQ(quietlyRaisedBy([&] { in2->unpack(back); }).reason, "Wrong magic number -2, expected 8765.");
}

TEST(AttributeSetDetails, ListTravelsInTheContainerFrame) {
  std::list<AttributeSetDetails> sent = {AttributeSetDetails(hLCString("prime"), 10),
                                         AttributeSetDetails(hLCString("Second"), 0)};
  Packer packer(0);
  // The free pack and unpack over an iterator range carry the elements inside one container frame,
  // and the names come back lower-cased.
  pack(packer, sent.begin(), sent.end());
  auto in = received(packer);
  std::list<AttributeSetDetails> got;
  unpack(*in, std::back_inserter(got));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_STREQ(got.front().getName().c_str(), "prime");
  EXPECT_EQ(got.front().getNInstances(), 10u);
  EXPECT_STREQ(got.back().getName().c_str(), "second");
  EXPECT_EQ(got.back().getNInstances(), 0u);
}

}  // namespace
