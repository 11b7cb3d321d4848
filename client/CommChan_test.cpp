#include "client/CommChan.h"

#include <gtest/gtest.h>

#include <cstring>

#include "client/testing/MemoryCommChan.h"

namespace {

// The byte reversals of a channel act only while its byte-order flag is set.
TEST(CommChan, SwapBytesFollowsTheByteOrderFlag) {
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
  ASSERT_EQ(chan.receiveInt32(&word, 1), CommChan::OK);
  EXPECT_EQ(word, 0x01020304);
  unsigned char rest[4] = {9, 9, 9, 9};
  ASSERT_EQ(chan.receiveUInt8(rest, 4), CommChan::OK);
  EXPECT_EQ(rest[0], 5);
  EXPECT_EQ(rest[3], 0);
  EXPECT_EQ(chan.receiveUInt8(rest, 1), CommChan::INCOMPLETE);
  chan.failSend(1, CommChan::TIMEOUT);
  EXPECT_EQ(chan.sendUInt8(bytes, 2), CommChan::OK);
  EXPECT_EQ(chan.sendUInt8(bytes, 2), CommChan::TIMEOUT);
  EXPECT_EQ(chan.sent().size(), 2u);
}

}  // namespace
