#include "framework/StoreOpenOptions.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "model/Packer.h"
#include "model/testing/PackerTestSupport.h"
#include "utility/DataType.h"
#include "utility/hString.h"
#include "utility/testing/TestSupport.h"

namespace {

// The six flags in frame order.
using Flags = std::array<bool, 6>;

Flags flagsOf(StoreOpenOptions const& o) {
  return {o.hasRulmCrossDomainAttributes(), o.hasHeskOnlyDealWithOneAttributeSet(), o.getSparseReadOfAttributes(),
          o.getAutoDecompress(),           o.getRestoreMute(),                     o.getAutoSpecifyCSTFiles()};
}

StoreOpenOptions allRaised() {
  StoreOpenOptions o;
  o.setRulmCrossDomainAttributes();
  o.setHeskOnlyDealWithOneAttributeSet();
  o.setSparseReadOfAttributes();
  o.setAutoDecompress(true);
  o.setRestoreMute(true);
  o.setAutoSpecifyCSTFiles(true);
  return o;
}

// A hand-written frame of the given magic and version carrying nFlags
// flags, all false, then (for a newer version) entries of a newer writer,
// and an Int32 99 after the frame.
std::unique_ptr<Packer> frame(short magic, short version, int nFlags, bool newerEntries) {
  Packer p(0);
  p.packFrame(magic, version);
  for (int i = 0; i < nFlags; ++i) p.packBool(false);
  if (newerEntries) {
    p.pack(hString("a newer entry"));
    p.packFrame(1, 1);
    p.pack(3.0);
    p.endFrame();
    p.packBool(true);
  }
  p.endFrame();
  p.pack(99);
  return received(p);
}

class StoreOpenOptionsTest : public QuietTest {};

TEST_F(StoreOpenOptionsTest, DefaultsHaveOnlyAutomaticDecompression) {
  StoreOpenOptions o;
  EXPECT_EQ(flagsOf(o), (Flags{false, false, false, true, false, false}));
}

TEST_F(StoreOpenOptionsTest, SettersAndCopies) {
  StoreOpenOptions o;
  o.setRulmCrossDomainAttributes();
  EXPECT_EQ(flagsOf(o), (Flags{true, false, false, true, false, false}));
  o.setHeskOnlyDealWithOneAttributeSet();
  o.setSparseReadOfAttributes();
  EXPECT_EQ(flagsOf(o), (Flags{true, true, true, true, false, false}));
  o.setAutoDecompress(false);
  o.setRestoreMute(true);
  o.setAutoSpecifyCSTFiles(true);
  EXPECT_EQ(flagsOf(o), (Flags{true, true, true, false, true, true}));
  o.setRestoreMute(false);
  o.setAutoSpecifyCSTFiles(false);
  EXPECT_EQ(flagsOf(o), (Flags{true, true, true, false, false, false}));

  StoreOpenOptions copy(o);
  EXPECT_EQ(flagsOf(copy), flagsOf(o));
  // Only assignment lowers the flags that have no lowering setter.
  copy = StoreOpenOptions();
  EXPECT_EQ(flagsOf(copy), flagsOf(StoreOpenOptions()));
}

TEST_F(StoreOpenOptionsTest, FrameRoundTrip) {
  StoreOpenOptions mixed;
  mixed.setHeskOnlyDealWithOneAttributeSet();
  mixed.setAutoDecompress(false);
  mixed.setAutoSpecifyCSTFiles(true);
  for (StoreOpenOptions const& sent : {StoreOpenOptions(), allRaised(), mixed}) {
    Packer p(0);
    p.pack(sent);
    p.pack(7);
    std::unique_ptr<Packer> in = received(p);
    StoreOpenOptions back = allRaised();
    back.setAutoDecompress(!sent.getAutoDecompress());
    in->unpack(back);
    EXPECT_EQ(flagsOf(back), flagsOf(sent));
    int after = 0;
    in->unpack(after);
    EXPECT_EQ(after, 7);
  }
}

TEST_F(StoreOpenOptionsTest, TheFrameHoldsSixBooleansAfterMagicAndVersion) {
  Packer p(0);
  p.pack(allRaised());
  std::unique_ptr<Packer> in = received(p);
  short magic = 0, version = 0;
  in->unpackFrame(magic, version);
  EXPECT_EQ(magic, 6673);
  EXPECT_EQ(version, 5);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(in->getNextDataType(), hBOOL8);
    bool flag = false;
    in->unpackBool(flag);
    EXPECT_TRUE(flag);
  }
  in->endFrame();
}

// An older writer's frame carries the flags of its version; every other flag
// keeps the value it had, except the Rulm flag, which is always cleared.
TEST_F(StoreOpenOptionsTest, OlderFramesReadTheFlagsTheyCarry) {
  struct Case {
    short version;
    int nFlags;
    Flags expected;  // read into options with all six flags raised
  };
  Case const cases[] = {
      {-3, 0, {false, true, true, true, true, true}},    {0, 0, {false, true, true, true, true, true}},
      {1, 1, {false, true, true, true, true, true}},     {2, 3, {false, false, false, true, true, true}},
      {3, 4, {false, false, false, false, true, true}},  {4, 5, {false, false, false, false, false, true}},
      {5, 6, {false, false, false, false, false, false}}};
  for (Case const& c : cases) {
    std::unique_ptr<Packer> in = frame(6673, c.version, c.nFlags, false);
    StoreOpenOptions o = allRaised();
    in->unpack(o);
    EXPECT_EQ(flagsOf(o), c.expected) << "version " << c.version;
    int after = 0;
    in->unpack(after);
    EXPECT_EQ(after, 99) << "version " << c.version;
  }

  // A version-2 frame read into defaults leaves the later flags at their defaults.
  Packer p(0);
  p.packFrame(6673, 2);
  for (int i = 0; i < 3; ++i) p.packBool(true);
  p.endFrame();
  std::unique_ptr<Packer> in = received(p);
  StoreOpenOptions o;
  in->unpack(o);
  EXPECT_EQ(flagsOf(o), (Flags{true, true, true, true, false, false}));
}

TEST_F(StoreOpenOptionsTest, NewerFramesHaveTheirExtraEntriesSkipped) {
  for (short version : {short(6), short(32767)}) {
    std::unique_ptr<Packer> in = frame(6673, version, 6, true);
    StoreOpenOptions o = allRaised();
    in->unpack(o);
    EXPECT_EQ(flagsOf(o), (Flags{false, false, false, false, false, false})) << version;
    int after = 0;
    in->unpack(after);
    EXPECT_EQ(after, 99) << version;
  }
}

TEST_F(StoreOpenOptionsTest, WrongMagicIsRefusedAndNothingChanges) {
  std::unique_ptr<Packer> in = frame(6654, 5, 6, false);
  StoreOpenOptions o = allRaised();
  Raised r = raisedBy([&] { in->unpack(o); });
  EXPECT_EQ(r.reason, "Bad magic number 6654,expected 6673.");
  EXPECT_EQ(r.method, "StoreOpenOptions::unpack");
  EXPECT_EQ(flagsOf(o), flagsOf(allRaised()));
}

// A peer's frame that ends before the flags its version promises, or holds
// another type where a flag belongs, is refused; the options stay as they were.
TEST_F(StoreOpenOptionsTest, ShortOrMistypedFramesFromAPeerChangeNothing) {
  std::unique_ptr<Packer> shortFrame = frame(6673, 5, 3, false);
  Packer p(0);
  p.packFrame(6673, 5);
  p.packBool(false);
  p.pack(0);  // an Int32 where the second flag belongs
  for (int i = 0; i < 4; ++i) p.packBool(false);
  p.endFrame();
  std::unique_ptr<Packer> mistyped = received(p);
  std::unique_ptr<Packer> bare = frame(6673, 3, 0, false);

  for (Packer* in : {shortFrame.get(), mistyped.get(), bare.get()}) {
    StoreOpenOptions o = allRaised();
    Raised r = raisedBy([&] { in->unpack(o); });
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(flagsOf(o), flagsOf(allRaised()));
  }
}

}  // namespace
