/*
 * Checks StoreCreationOptions: its defaults and the fatal getters of absent groups, its setters,
 * the clamp on the Rulm type, the exact entries of a packed frame, a full round trip, and the
 * reading of hand-written frames of versions 0 to 6. writeFrame builds frames entry by entry in
 * the order unpack reads them, so the layout is pinned apart from pack. Each packed buffer is read
 * back through received, and rewound with first() where the same bytes are read twice.
 * quietlyRaisedBy catches a fatal message and gives its method and reason for comparison.
 */
#include "naming/StoreCreationOptions.h"

#include <gtest/gtest.h>

#include <iterator>
#include <list>
#include <string>

#include "model/Packer.h"
#include "model/testing/PackerTestSupport.h"
#include "utility/DataType.h"
#include "utility/testing/TestSupport.h"

namespace {

// Each call gives new copies, so a test can compare unpacked attributes against a list that never
// went through a Packer.
std::list<Attribute> twoAttributes() {
  return {Attribute("CDP", "header", hINT32, 1, 0.0, 0.0), Attribute("TRACE", "data", hFLOAT32, 250, 4.0, 0.0)};
}

// Writes a frame of the given version by hand: the entries that version has,
// with a grid of 1..6 / 7.5, 8.5, offsets 100, 25, 12, compressed, the
// attributes when withAttributes, the file name "/data/x.off" and Rulm type 2.
void writeFrame(Packer& p, short version, bool withAttributes) {
  // Magic 6653 is the one unpack accepts; the version decides which entries follow.
  p.packFrame(6653, version);
  // A version-0 frame holds no entries at all, so unpack has nothing to read for any field.
  if (version >= 1) p.pack(hString("Prime"));
  // Version 2 adds one block in this order: has grid, six grid integers, two grid floats, has
  // offsets, first offset, increment, count, compressed.
  if (version >= 2) {
    p.packBool(true);
    for (int i = 1; i <= 6; ++i) p.pack(i);
    p.pack(7.5f);
    p.pack(8.5f);
    p.packBool(true);
    p.pack(100.0);
    p.pack(25.0);
    p.pack(12);
    p.packBool(true);
  }
  if (version >= 3) {
    // The attribute container follows only when this flag is true;
    // VersionThreeWithoutAttributesReadsNoContainer checks that unpack reads no container after a
    // false flag.
    p.packBool(withAttributes);
    if (withAttributes) {
      std::list<Attribute> attributes = twoAttributes();
      // The free pack function writes the whole list inside a container frame of its own.
      pack(p, attributes.begin(), attributes.end());
    }
  }
  if (version >= 4) {
    p.packBool(true);
    p.pack(hString("/data/x.off"));
  }
  if (version >= 5) p.pack(2);
  // Version 6 is newer than the class's version 5: a string and a nested frame that unpack does
  // not know, which it has to skip to stay aligned.
  if (version >= 6) {
    p.pack(hString("a newer entry"));
    p.packFrame(1, 1);
    p.pack(3.0);
    p.endFrame();
  }
  p.endFrame();
  // Reading 99 right after unpack proves that the reader stopped exactly at the end of the frame,
  // whatever the version wrote inside it.
  p.pack(99);  // the entry after the frame
}

void expectGrid(StoreCreationOptions const& o, char const* what) {
  int v[6] = {};
  float xi = 0.0f;
  float ii = 0.0f;
  // The outputs come back in the order of the setGrid arguments: six integers, then the crossline
  // interval (7.5) and the inline interval (8.5).
  o.getGrid(v[0], v[1], v[2], v[3], v[4], v[5], xi, ii);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], i + 1) << what;
  EXPECT_EQ(xi, 7.5f) << what;
  EXPECT_EQ(ii, 8.5f) << what;
}

TEST(StoreCreationOptions, DefaultsAndAbsentGroupsAreRefused) {
  StoreCreationOptions o;
  EXPECT_STREQ(o.getPrimaryAttributeSetName().c_str(), "");
  EXPECT_FALSE(o.isCompressed());
  EXPECT_FALSE(o.hasOffsets());
  EXPECT_FALSE(o.hasGrid());
  EXPECT_FALSE(o.hasFilename());
  EXPECT_TRUE(o.getAttributeList().empty());
  EXPECT_EQ(o.getRulmDataType(), StoreCreationOptions::NoRulmData);

  // Sentinels -1, -2 and -3 show that a failing getOffsets writes none of its outputs.
  double first = -1.0, increment = -2.0;
  int n = -3;
  auto r = quietlyRaisedBy([&] { o.getOffsets(first, increment, n); });
  EXPECT_EQ(r.method, "StoreCreationOptions::getOffsets");
  EXPECT_EQ(r.reason, "Offsets have not been set.");
  EXPECT_EQ(first, -1.0);  // outputs untouched
  EXPECT_EQ(increment, -2.0);
  EXPECT_EQ(n, -3);

  // All six integer outputs are the same variable; that is harmless here because getGrid fails
  // before it writes anything.
  int g = 0;
  float f = 0.0f;
  r = quietlyRaisedBy([&] { o.getGrid(g, g, g, g, g, g, f, f); });
  EXPECT_EQ(r.method, "StoreCreationOptions::getGrid");
  EXPECT_EQ(r.reason, "There is no grid to return. Use hasGrid().");

  r = quietlyRaisedBy([&] { o.getFilename(); });
  EXPECT_EQ(r.method, "StoreCreationOptions::getFilename");
  EXPECT_EQ(r.reason, "A filename has not been provided.");
}

TEST(StoreCreationOptions, SettersAndGetters) {
  StoreCreationOptions o;
  // hLCString stores the name in lower case, so "Headers" reads back as "headers".
  o.setPrimaryAttributeSetName(hLCString("Headers"));
  EXPECT_STREQ(o.getPrimaryAttributeSetName().c_str(), "headers");
  o.setCompressed();
  EXPECT_TRUE(o.isCompressed());
  o.setOffsets(100.0, 25.0, 12);
  double first = 0.0, increment = 0.0;
  int n = 0;
  o.getOffsets(first, increment, n);
  EXPECT_EQ(first, 100.0);
  EXPECT_EQ(increment, 25.0);
  EXPECT_EQ(n, 12);
  o.setGrid(1, 2, 3, 4, 5, 6, 7.5f, 8.5f);
  EXPECT_TRUE(o.hasGrid());
  expectGrid(o, "setGrid");
  o.setFilename(hFilename(hString("/a/b.off")));
  o.setFilename(hFilename(hString("/c/d.off")));  // replaces the one present
  EXPECT_STREQ(o.getFilename().c_str(), "/c/d.off");

  o.setAttributeList(twoAttributes());
  // Setting the same two attributes twice still leaves two, so the second call replaced the list.
  o.setAttributeList(twoAttributes());  // replaces, does not append
  ASSERT_EQ(o.getAttributeList().size(), 2u);
  EXPECT_STREQ(o.getAttributeList().front().getName().c_str(), "CDP");
}

TEST(StoreCreationOptions, RulmDataType) {
  struct Case {
    int given;
    StoreCreationOptions::RulmDataType stored;
  };
  Case const cases[] = {{0, StoreCreationOptions::NoRulmData}, {1, StoreCreationOptions::RulmData1},
                        {2, StoreCreationOptions::RulmData2},  {3, StoreCreationOptions::RulmData3},
                        {7, StoreCreationOptions::NoRulmData}, {-1, StoreCreationOptions::NoRulmData}};
  for (Case const& c : cases) {
    StoreCreationOptions o;
    // The enum has int as its underlying type, so 7 and -1 can be passed in; setRulmDataType
    // stores both as NoRulmData.
    o.setRulmDataType(StoreCreationOptions::RulmDataType(c.given));
    EXPECT_EQ(o.getRulmDataType(), c.stored) << c.given;
  }
  // A frame carrying 7 keeps 7 (and sends it on), but the getter answers 0.
  Packer q(0);
  // A hand-written version-5 frame with every group absent and Rulm type 7, a value that
  // setRulmDataType could never store.
  q.packFrame(6653, 5);
  q.pack(hString(""));
  q.packBool(false);
  for (int i = 0; i < 6; ++i) q.pack(0);
  q.pack(0.0f);
  q.pack(0.0f);
  q.packBool(false);
  q.pack(0.0);
  q.pack(0.0);
  q.pack(0);
  q.packBool(false);
  q.packBool(false);
  q.packBool(false);
  q.pack(7);
  q.endFrame();
  auto in7 = received(q);
  StoreCreationOptions o;
  in7->unpack(o);
  // The raw 7 is kept in the field, but the getter answers 0 for anything outside 1 to 3.
  EXPECT_EQ(o.getRulmDataType(), StoreCreationOptions::NoRulmData);
  Packer again(0);
  // Repacking sends on the stored 7, not the 0 that the getter reports.
  o.pack(again);
  auto reread = received(again);
  StoreCreationOptions copy;
  // Presetting 1 makes the final check meaningful: a 0 can only come from the 7 that was read,
  // since a kept 1 would read as RulmData1.
  copy.setRulmDataType(StoreCreationOptions::RulmData1);
  reread->unpack(copy);
  EXPECT_EQ(copy.getRulmDataType(), StoreCreationOptions::NoRulmData);  // 7 travelled, not 1
}

// Reads a default object's frame entry by entry, so any change to the order or to the type of an
// entry fails here.
TEST(StoreCreationOptions, DefaultFrameEntries) {
  Packer p(0);
  StoreCreationOptions().pack(p);
  auto in = received(p);
  short magic = 0, version = 0;
  in->unpackFrame(magic, version);
  EXPECT_EQ(magic, 6653);
  EXPECT_EQ(version, 5);
  // Presetting "x", -1 and true before each read proves that every entry was actually read and
  // held the default value.
  hString name("x");
  in->unpack(name);
  EXPECT_STREQ(name.c_str(), "");
  bool flag = true;
  in->unpackBool(flag);
  EXPECT_FALSE(flag);
  for (int i = 0; i < 6; ++i) {
    int v = -1;
    in->unpack(v);
    EXPECT_EQ(v, 0);
  }
  for (int i = 0; i < 2; ++i) {
    float v = -1.0f;
    in->unpack(v);
    EXPECT_EQ(v, 0.0f);
  }
  in->unpackBool(flag);
  EXPECT_FALSE(flag);
  double d = -1.0;
  in->unpack(d);
  EXPECT_EQ(d, 0.0);
  in->unpack(d);
  EXPECT_EQ(d, 0.0);
  int n = -1;
  in->unpack(n);
  EXPECT_EQ(n, 0);
  // The compressed flag, the has-attributes flag and the has-file-name flag, all false; with both
  // has flags false, no container and no name follow.
  for (int i = 0; i < 3; ++i) {  // compressed, has attributes, has file name
    flag = true;
    in->unpackBool(flag);
    EXPECT_FALSE(flag);
  }
  in->unpack(n);
  EXPECT_EQ(n, 0);
  in->endFrame();
  // Nothing was written after the frame.
  EXPECT_EQ(in->getNRemainingBytes(), 0);

  // Rewinds the reader, so the same bytes now go through StoreCreationOptions::unpack.
  in->first();
  StoreCreationOptions back;
  in->unpack(back);
  EXPECT_FALSE(back.hasGrid());
  EXPECT_FALSE(back.hasOffsets());
  EXPECT_FALSE(back.isCompressed());
  EXPECT_FALSE(back.hasFilename());
  EXPECT_TRUE(back.getAttributeList().empty());
}

TEST(StoreCreationOptions, FullRoundTrip) {
  StoreCreationOptions o;
  o.setPrimaryAttributeSetName(hLCString("prime"));
  o.setCompressed();
  o.setOffsets(100.0, 25.0, 12);
  o.setGrid(1, 2, 3, 4, 5, 6, 7.5f, 8.5f);
  o.setAttributeList(twoAttributes());
  o.setFilename(hFilename(hString("/data/x.off")));
  o.setRulmDataType(StoreCreationOptions::RulmData3);
  Packer p(0);
  o.pack(p);
  auto in = received(p);
  StoreCreationOptions back;
  in->unpack(back);
  EXPECT_STREQ(back.getPrimaryAttributeSetName().c_str(), "prime");
  EXPECT_TRUE(back.isCompressed());
  expectGrid(back, "round trip");
  double first = 0.0, increment = 0.0;
  int n = 0;
  back.getOffsets(first, increment, n);
  EXPECT_EQ(first, 100.0);
  EXPECT_EQ(increment, 25.0);
  EXPECT_EQ(n, 12);
  ASSERT_EQ(back.getAttributeList().size(), 2u);
  // Compares against new copies of the attributes, so it tests what travelled through the frame.
  EXPECT_TRUE(back.getAttributeList().front().compare(twoAttributes().front()));
  EXPECT_TRUE(back.getAttributeList().back().compare(twoAttributes().back()));
  EXPECT_STREQ(back.getFilename().c_str(), "/data/x.off");
  EXPECT_EQ(back.getRulmDataType(), StoreCreationOptions::RulmData3);
}

// Every version, written by hand, is read with the fields it has; the
// groups it lacks are absent, and an entry after the frame is read next.
TEST(StoreCreationOptions, ReadsEveryVersion) {
  // Versions 0 to 5 are the ones the class knows; 6 stands for a newer writer.
  for (short version = 0; version <= 6; ++version) {
    SCOPED_TRACE(version);
    Packer p(0);
    writeFrame(p, version, true);
    auto in = received(p);
    StoreCreationOptions o;
    // Every field is preset, so that the checks below show which fields a frame lacking them
    // keeps.
    o.setPrimaryAttributeSetName(hLCString("before"));
    o.setRulmDataType(StoreCreationOptions::RulmData1);
    o.setFilename(hFilename(hString("/old")));
    o.setCompressed();
    o.setAttributeList(twoAttributes());
    in->unpack(o);
    int after = 0;
    in->unpack(after);
    EXPECT_EQ(after, 99);

    // The name and the Rulm type keep their earlier values when the version lacks them, while
    // grid, offsets, compressed, attributes and file name are reset to absent: isCompressed is
    // false for versions 0 and 1 although setCompressed ran.
    EXPECT_STREQ(o.getPrimaryAttributeSetName().c_str(), version >= 1 ? "prime" : "before");
    EXPECT_EQ(o.hasGrid(), version >= 2);
    EXPECT_EQ(o.hasOffsets(), version >= 2);
    EXPECT_EQ(o.isCompressed(), version >= 2);
    if (version >= 2) expectGrid(o, "versioned");
    // The preset two attributes are gone below version 3, and are replaced by the frame's two from
    // version 3 on.
    EXPECT_EQ(o.getAttributeList().size(), version >= 3 ? 2u : 0u);
    EXPECT_EQ(o.hasFilename(), version >= 4);
    if (version >= 4) {
      EXPECT_STREQ(o.getFilename().c_str(), "/data/x.off");
    }
    EXPECT_EQ(o.getRulmDataType(), version >= 5 ? StoreCreationOptions::RulmData2 : StoreCreationOptions::RulmData1);
  }
}

// Reading a version-1 frame clears the grid flag, but the six grid integers remain in the object.
TEST(StoreCreationOptions, VersionOneKeepsGridValues) {
  StoreCreationOptions o;
  o.setGrid(1, 2, 3, 4, 5, 6, 7.5f, 8.5f);
  Packer p(0);
  writeFrame(p, 1, false);
  auto in = received(p);
  in->unpack(o);
  EXPECT_FALSE(o.hasGrid());
  // The values stay and travel with the next frame.
  Packer again(0);
  o.pack(again);
  auto reread = received(again);
  StoreCreationOptions back;
  reread->unpack(back);
  EXPECT_FALSE(back.hasGrid());
  // Rewinds and reads the raw entries: the name, the has-grid flag, then the grid integers, still
  // 1 to 6 even though the flag says there is no grid.
  reread->first();
  short magic = 0, version = 0;
  reread->unpackFrame(magic, version);
  hString name;
  reread->unpack(name);
  bool has = true;
  reread->unpackBool(has);
  int values[6] = {};
  for (int& v : values) reread->unpack(v);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(values[i], i + 1);
}

TEST(StoreCreationOptions, VersionThreeWithoutAttributesReadsNoContainer) {
  Packer p(0);
  writeFrame(p, 3, false);
  auto in = received(p);
  StoreCreationOptions o;
  in->unpack(o);
  EXPECT_TRUE(o.getAttributeList().empty());
  int after = 0;
  in->unpack(after);
  EXPECT_EQ(after, 99);
}

// Magic 6654 is one more than the class's magic, so unpack refuses the frame before reading any
// entry.
TEST(StoreCreationOptions, WrongMagicIsRefused) {
  Packer p(0);
  p.packFrame(6654, 5);
  p.endFrame();
  auto in = received(p);
  StoreCreationOptions o;
  auto r = quietlyRaisedBy([&] { in->unpack(o); });
  EXPECT_EQ(r.method, "StoreCreationOptions::unpack");
  // The reason text gives both the magic that was found and the one that was expected.
  EXPECT_EQ(r.reason, "Bad magic number 6654,expected 6653.");
}

TEST(StoreCreationOptions, BrokenAttributeContainerIsRefused) {
  Packer p(0);
  p.packFrame(6653, 3);
  p.pack(hString("n"));
  p.packBool(false);
  for (int i = 0; i < 6; ++i) p.pack(0);
  p.pack(0.0f);
  p.pack(0.0f);
  p.packBool(false);
  p.pack(0.0);
  p.pack(0.0);
  p.pack(0);
  p.packBool(false);
  p.packBool(true);
  // A container frame whose count of 2000000000 attributes far exceeds the bytes that follow.
  p.packFrame(67, 1);
  p.pack(2000000000);  // far more attributes than the message holds
  p.endFrame();
  p.endFrame();
  auto in = received(p);
  StoreCreationOptions o;
  auto r = quietlyRaisedBy([&] { in->unpack(o); });
  // Only the failure is pinned, not its method or reason.
  EXPECT_TRUE(r.raised);
}

}  // namespace
