/*
 * Tests the behaviour shared by channels through MemoryCommChan, an in-memory channel that records
 * sent bytes and serves fed bytes. The tests cover byte swapping under the swap flag, typed sends
 * and receives as single raw transfers, booleans, zero and negative counts, status texts and
 * stored time-outs. Subclasses intercept the virtual swapBytes and raw Char8 calls, to show that
 * unsigned swaps route through the signed ones and that huge transfers are split.
 */
#include "client/CommChan.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/testing/MemoryCommChan.h"

namespace {

// The byte reversals of a channel act only while its byte-order flag is set.
TEST(CommChan, SwapBytesFollowsTheByteOrderFlag) {
  // Each branch builds its own channel, so the results under both flag values are checked with the
  // same inputs.
  for (bool swap : {false, true}) {
    MemoryCommChan chan(swap);
    int one = 0x01020304;
    short shorts[] = {0x0102, 0x0304};
    int ints[] = {0x01020304};
    unsigned short ushorts[] = {0xA1B2};
    unsigned int uints[] = {0xA1B2C3D4u};
    long long longs[] = {0x0102030405060708LL};
    float floats[] = {1.0f};
    double doubles[] = {1.0};
    chan.swapBytes(one);
    chan.swapBytes(shorts, 2);
    chan.swapBytes(ints, 1);
    chan.swapBytes(ushorts, 1);
    chan.swapBytes(uints, 1);
    chan.swapBytes(longs, 1);
    chan.swapBytes(floats, 1);
    chan.swapBytes(doubles, 1);
    std::uint32_t floatBits;
    std::uint64_t doubleBits;
    std::memcpy(&floatBits, floats, 4);
    std::memcpy(&doubleBits, doubles, 8);
    if (swap) {
      EXPECT_EQ(one, 0x04030201);
      EXPECT_EQ(shorts[0], 0x0201);
      EXPECT_EQ(shorts[1], 0x0403);
      EXPECT_EQ(ints[0], 0x04030201);
      EXPECT_EQ(ushorts[0], 0xB2A1);
      EXPECT_EQ(uints[0], 0xD4C3B2A1u);
      EXPECT_EQ(longs[0], 0x0807060504030201LL);
      // The IEEE bit patterns of 1.0f (0x3F800000) and 1.0 (0x3FF0000000000000) read back
      // reversed.
      EXPECT_EQ(floatBits, 0x0000803Fu);
      EXPECT_EQ(doubleBits, 0x000000000000F03Full);
    } else {
      EXPECT_EQ(one, 0x01020304);
      EXPECT_EQ(shorts[1], 0x0304);
      EXPECT_EQ(ints[0], 0x01020304);
      EXPECT_EQ(ushorts[0], 0xA1B2);
      EXPECT_EQ(uints[0], 0xA1B2C3D4u);
      EXPECT_EQ(longs[0], 0x0102030405060708LL);
      EXPECT_EQ(floats[0], 1.0f);
      EXPECT_EQ(doubles[0], 1.0);
    }
  }
}

// The test channel: words reversed under the flag, pieces in order, short
// reads and chosen failures.
TEST(CommChan, MemoryChannelReceivesInOrder) {
  MemoryCommChan chan(true);
  unsigned char bytes[] = {1, 2, 3, 4, 5};
  chan.feed(bytes, 5);
  chan.feedZeros(3);
  int word = 0;
  // With the flag set, the wire bytes 1,2,3,4 are reversed in memory, which on a little-endian
  // host reads as 0x01020304.
  ASSERT_EQ(chan.receiveInt32(&word, 1), CommChan::OK);
  EXPECT_EQ(word, 0x01020304);
  unsigned char rest[4] = {9, 9, 9, 9};
  // The fifth fed byte and three of the zeros remain, so rest becomes 5,0,0,0.
  ASSERT_EQ(chan.receiveUInt8(rest, 4), CommChan::OK);
  EXPECT_EQ(rest[0], 5);
  EXPECT_EQ(rest[3], 0);
  // Nothing is left to read, so even one byte is INCOMPLETE.
  EXPECT_EQ(chan.receiveUInt8(rest, 1), CommChan::INCOMPLETE);
  // Failure 1 here is the second send, so the first still goes through and only its two bytes are
  // recorded.
  chan.failSend(1, CommChan::TIMEOUT);
  EXPECT_EQ(chan.sendUInt8(bytes, 2), CommChan::OK);
  EXPECT_EQ(chan.sendUInt8(bytes, 2), CommChan::TIMEOUT);
  EXPECT_EQ(chan.sent().size(), 2u);
}

TEST(CommChan, StatusTexts) {
  struct Case {
    int value;
    char const* text;
  };
  // Only 1 to 7 have names; 0, 8 and -1 all fall to the unknown text.
  Case cases[] = {{0, "CommChan::Unknown status"}, {1, "CommChan::OK"},      {2, "CommChan::INUSE"},
                  {3, "CommChan::BROKEN"},         {4, "CommChan::CLOSED"},  {5, "CommChan::INCOMPLETE"},
                  {6, "CommChan::NOTFOUND"},       {7, "CommChan::TIMEOUT"}, {8, "CommChan::Unknown status"},
                  {-1, "CommChan::Unknown status"}};
  for (Case const& c : cases) EXPECT_STREQ(CommChan::status(CommChan::StatusType(c.value)), c.text) << c.value;
  EXPECT_EQ(CommChan::UNUSED, -1);
  EXPECT_EQ(CommChan::FOREVER, -1.0f);
}

// A channel that shows the base's time-outs.
class TimeoutProbe : public MemoryCommChan {
 public:
  float receiveTimeout() const { return myReceiveTimeout; }
  float sendTimeout() const { return mySendTimeout; }
  float miscTimeout() const { return myMiscTimeout; }
};

TEST(CommChan, BaseTimeoutsAreOnlyStored) {
  TimeoutProbe chan;
  // The base starts every time-out at 10 seconds.
  EXPECT_EQ(chan.receiveTimeout(), 10.0f);
  EXPECT_EQ(chan.sendTimeout(), 10.0f);
  EXPECT_EQ(chan.miscTimeout(), 10.0f);
  chan.setReceiveTimeout(1.5f);
  chan.setSendTimeout(2.5f);
  chan.setMiscTimeout(CommChan::FOREVER);
  EXPECT_EQ(chan.receiveTimeout(), 1.5f);
  EXPECT_EQ(chan.sendTimeout(), 2.5f);
  EXPECT_EQ(chan.miscTimeout(), -1.0f);
  // Setting time-outs moves no data.
  EXPECT_EQ(chan.sendCalls() + chan.receiveCalls(), 0);
}

// Every typed transfer is one raw transfer of the elements' bytes, as they
// lie in memory.
TEST(CommChan, TypedSendsAreOneRawSendOfTheElements) {
  MemoryCommChan chan(true);  // the swap flag never touches what is sent
  short s[] = {0x0102};
  int i[] = {0x01020304};
  long long l[] = {0x0102030405060708LL};
  unsigned short us[] = {0xA1B2};
  unsigned int ui[] = {0xA1B2C3D4u};
  float f[] = {1.0f};
  double d[] = {2.0};
  signed char sc[] = {-1};
  unsigned char uc[] = {0xFE};
  char c[] = {'x'};
  bool b[] = {true, false, true};
  std::vector<unsigned char> expected;
  auto add = [&](void const* p, size_t n) {
    auto bytes = static_cast<unsigned char const*>(p);
    expected.insert(expected.end(), bytes, bytes + n);
  };
  EXPECT_EQ(chan.sendInt16(s, 1), CommChan::OK);
  add(s, 2);
  EXPECT_EQ(chan.sendInt32(i, 1), CommChan::OK);
  add(i, 4);
  EXPECT_EQ(chan.sendInt64(l, 1), CommChan::OK);
  add(l, 8);
  EXPECT_EQ(chan.sendUInt16(us, 1), CommChan::OK);
  add(us, 2);
  EXPECT_EQ(chan.sendUInt32(ui, 1), CommChan::OK);
  add(ui, 4);
  EXPECT_EQ(chan.sendFloat32(f, 1), CommChan::OK);
  add(f, 4);
  EXPECT_EQ(chan.sendFloat64(d, 1), CommChan::OK);
  add(d, 8);
  EXPECT_EQ(chan.sendInt8(sc, 1), CommChan::OK);
  add(sc, 1);
  EXPECT_EQ(chan.sendUInt8(uc, 1), CommChan::OK);
  add(uc, 1);
  EXPECT_EQ(chan.sendChar8(c, 1), CommChan::OK);
  add(c, 1);
  EXPECT_EQ(chan.sendBool(b, 3), CommChan::OK);
  // Booleans go out as 1 and 0, one byte each.
  expected.insert(expected.end(), {1, 0, 1});
  EXPECT_EQ(chan.sent(), expected);
  // Eleven typed sends give eleven raw sends.
  EXPECT_EQ(chan.sendCalls(), 11);
}

// The receiver reverses multi-byte elements when its flag is set, never
// single bytes.
TEST(CommChan, TypedReceivesFollowTheSwapFlag) {
  std::vector<unsigned char> wire = {1, 2, 3, 4, 5, 6, 7, 8};
  for (bool swap : {false, true}) {
    MemoryCommChan chan(swap);
    // The ten receives below take 8 bytes each, so 80 bytes are fed.
    for (int k = 0; k < 10; ++k) chan.feed(wire);
    short s[4];
    unsigned short us[4];
    int i[2];
    unsigned int ui[2];
    float f[2];
    long long l[1];
    double d[1];
    signed char sc[8];
    unsigned char uc[8];
    char c[8];
    ASSERT_EQ(chan.receiveInt16(s, 4), CommChan::OK);
    ASSERT_EQ(chan.receiveUInt16(us, 4), CommChan::OK);
    ASSERT_EQ(chan.receiveInt32(i, 2), CommChan::OK);
    ASSERT_EQ(chan.receiveUInt32(ui, 2), CommChan::OK);
    ASSERT_EQ(chan.receiveFloat32(f, 2), CommChan::OK);
    ASSERT_EQ(chan.receiveInt64(l, 1), CommChan::OK);
    ASSERT_EQ(chan.receiveFloat64(d, 1), CommChan::OK);
    ASSERT_EQ(chan.receiveInt8(sc, 8), CommChan::OK);
    ASSERT_EQ(chan.receiveUInt8(uc, 8), CommChan::OK);
    ASSERT_EQ(chan.receiveChar8(c, 8), CommChan::OK);
    struct Got {
      char const* name;
      void const* data;
      size_t size;
    };
    Got got[] = {{"Int16", s, 2}, {"UInt16", us, 2}, {"Int32", i, 4}, {"UInt32", ui, 4}, {"Float32", f, 4},
                 {"Int64", l, 8}, {"Float64", d, 8}, {"Int8", sc, 1}, {"UInt8", uc, 1},  {"Char8", c, 1}};
    for (Got const& g : got) {
      std::vector<unsigned char> want = wire;
      if (swap)
        for (size_t e = 0; e < 8; e += g.size) std::reverse(want.begin() + long(e), want.begin() + long(e + g.size));
      auto bytes = static_cast<unsigned char const*>(g.data);
      EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 8), want) << g.name << " swap " << swap;
    }
  }
}

TEST(CommChan, BooleansAreTrueOnlyForOne) {
  MemoryCommChan chan(true);
  // 2 and 255 are neither 1 nor 0 and must read as false, so b starts with values that each differ
  // from the result.
  chan.feed({1, 0, 2, 255, 1});
  bool b[5] = {false, true, true, true, false};
  ASSERT_EQ(chan.receiveBool(b, 5), CommChan::OK);
  EXPECT_TRUE(b[0]);
  EXPECT_FALSE(b[1]);
  EXPECT_FALSE(b[2]);
  EXPECT_FALSE(b[3]);
  EXPECT_TRUE(b[4]);
}

TEST(CommChan, FailedReceivesPassTheStatusAndSwapNothing) {
  MemoryCommChan chan(true);
  chan.feed({1, 2, 3, 4});
  chan.failReceive(0, CommChan::CLOSED);
  int i = 7;
  // The raw receive fails first, so no swap is applied and i keeps its old value.
  EXPECT_EQ(chan.receiveInt32(&i, 1), CommChan::CLOSED);
  EXPECT_EQ(i, 7);
  // Only 4 fed bytes remain for the 8 asked, so the receive is short.
  EXPECT_EQ(chan.receiveInt32(&i, 2), CommChan::INCOMPLETE);
  chan.failSend(0, CommChan::BROKEN);
  // A send of zero elements still makes its raw call, so a chosen send failure is still passed on.
  EXPECT_EQ(chan.sendFloat64(nullptr, 0), CommChan::BROKEN);
}

TEST(CommChan, EmptyAndNegativeCountsMoveNothing) {
  MemoryCommChan chan(true);
  chan.feed({1, 2, 3, 4});
  int i = 5;
  bool b = true;
  EXPECT_EQ(chan.sendInt32(&i, 0), CommChan::OK);
  EXPECT_EQ(chan.sendBool(&b, -3), CommChan::OK);
  EXPECT_EQ(chan.receiveInt64(nullptr, 0), CommChan::OK);
  EXPECT_EQ(chan.receiveBool(&b, -1), CommChan::OK);
  EXPECT_EQ(chan.receiveInt16(nullptr, -4), CommChan::OK);
  EXPECT_TRUE(chan.sent().empty());
  // All four fed bytes remain unread after the zero and negative receives.
  EXPECT_EQ(chan.unread(), 4);
  // Only the two sends reached the raw layer, and they carried no bytes.
  EXPECT_EQ(chan.sendCalls(), 2);
  EXPECT_EQ(i, 5);
}

// The unsigned swaps hand on to the signed ones of the same width, through
// the channel, so an override sees them.
class SwapRecorder : public MemoryCommChan {
 public:
  // The flag is set so that receives call the swaps.
  SwapRecorder() : MemoryCommChan(true) {}
  void swapBytes(short* data, int n) override {
    calls.push_back("short");
    MemoryCommChan::swapBytes(data, n);
  }
  void swapBytes(int* data, int n) override {
    calls.push_back("int");
    MemoryCommChan::swapBytes(data, n);
  }
  using MemoryCommChan::swapBytes;
  std::vector<std::string> calls;
};

TEST(CommChan, UnsignedSwapsHandOnToTheSignedOnes) {
  SwapRecorder chan;
  chan.feed({1, 2, 3, 4, 5, 6});
  unsigned short us;
  unsigned int ui;
  ASSERT_EQ(chan.receiveUInt16(&us, 1), CommChan::OK);
  ASSERT_EQ(chan.receiveUInt32(&ui, 1), CommChan::OK);
  EXPECT_EQ(chan.calls, std::vector<std::string>({"short", "int"}));
  // With the swap, bytes 1,2 and 3,4,5,6 read as these values on a little-endian host.
  EXPECT_EQ(us, 0x0102);
  EXPECT_EQ(ui, 0x03040506u);
}

// Records the raw calls without touching the memory.
class PieceRecorder : public MemoryCommChan {
 public:
  StatusType sendChar8(char const* data, int count) override {
    pieces.push_back({data, count});
    return OK;
  }
  StatusType receiveChar8(char* data, int count) override {
    pieces.push_back({data, count});
    return OK;
  }
  std::vector<std::pair<char const*, int>> pieces;
};

// A transfer of more bytes than one raw call can take goes in pieces, in
// order, covering every byte once.
TEST(CommChan, TransfersBeyondTwoGibibytesGoInPieces) {
  // 300,000,000 elements × 8 bytes = 2,400,000,000 bytes, more than an int (at most 2,147,483,647)
  // can count, while the element count itself still fits.
  size_t const count = 300000000;  // 2.4 GB of Float64
  size_t const bytes = count * 8;
  // The region is only reserved and never readable, because PieceRecorder never touches the bytes.
  // MAP_NORESERVE keeps the 2.4 GB from being committed.
  void* region = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  for (bool receiving : {false, true}) {
    PieceRecorder chan;
    double* data = static_cast<double*>(region);
    EXPECT_EQ(receiving ? chan.receiveFloat64(data, int(count)) : chan.sendFloat64(data, int(count)), CommChan::OK);
    char const* at = static_cast<char const*>(region);
    size_t total = 0;
    for (auto const& piece : chan.pieces) {
      // Each piece must start where the last one ended and hold whole elements.
      EXPECT_EQ(piece.first, at);
      EXPECT_GT(piece.second, 0);
      EXPECT_EQ(piece.second % 8, 0);
      at += piece.second;
      total += size_t(piece.second);
    }
    EXPECT_EQ(total, bytes);
    EXPECT_EQ(chan.pieces.size(), 3u);
  }
  ::munmap(region, bytes);
}

}  // namespace
