// The message buffer over real sockets: what the message-buffer tests do
// over the in-memory channel, here over TCP and Unix-domain channel pairs,
// with peers of both byte orders.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/CommChanMaker.h"
#include "client/Socket.h"
#include "client/testing/ChannelTestSupport.h"
#include "model/Packer.h"
#include "model/testing/PackerTestSupport.h"
#include "utility/hString.h"

namespace {

using namespace channeltest;
using Bytes = std::vector<unsigned char>;

// Entries of the kinds a peer sends: a frame, scalars, arrays and texts.
Bytes peerMessage(bool otherOrder, int tag) {
  PeerWriter w = PeerWriter::inHostOrder(otherOrder);
  w.u8(0x7F).n16(1241).n16(5);  // frame
  w.u8(0x03).n16(0xFFFE);       // short -2
  w.u8(0x05).n32(0xFFFFFFF9u);  // int -7
  w.u8(0x07).n64(0x0102030405060708ull);
  w.u8(0x0B).f32(1.5f);
  w.u8(0x0C).f64(-2.25);
  w.u8(0x01).u8(0xFE);  // signed char -2
  w.u8(0x85).n32(2).n32(5).n32(0xFFFFFFFFu);
  w.u8(0x8B).n32(2).f32(0.5f).f32(-4.0f);
  w.u8(0x8C).n32(1).f64(1e-300);
  w.u8(0x8E).n32(3).text("AB");
  w.u8(0x7E);  // frame end
  return w.message(tag);
}

void expectPeerValues(Packer& r) {
  short magic, version;
  r.unpackFrame(magic, version);
  EXPECT_EQ(magic, 1241);
  EXPECT_EQ(version, 5);
  short s;
  int i;
  long long ll;
  float f;
  double d;
  signed char sc;
  r.unpack(s);
  r.unpack(i);
  r.unpack(ll);
  r.unpack(f);
  r.unpack(d);
  r.unpack(sc);
  EXPECT_EQ(s, -2);
  EXPECT_EQ(i, -7);
  EXPECT_EQ(ll, 0x0102030405060708LL);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, -2.25);
  EXPECT_EQ(sc, -2);
  int ints[2];
  float floats[2];
  double doubles[1];
  char chars[3];
  EXPECT_EQ(r.unpack(ints), 2);
  EXPECT_EQ(r.unpack(floats), 2);
  EXPECT_EQ(r.unpack(doubles), 1);
  EXPECT_EQ(r.unpack(chars), 3);
  r.endFrame();
  EXPECT_EQ(ints[1], -1);
  EXPECT_EQ(floats[1], -4.0f);
  EXPECT_EQ(doubles[0], 1e-300);
  EXPECT_STREQ(chars, "AB");
}

// A message of this process, with an address-of entry of n floats.
void packRequest(Packer& p, std::vector<float> const& floats) {
  double values[] = {1.5, 2.5, 3.5};
  bool flags[] = {true, false, true};
  p.packFrame(1301, 1);
  p.pack(hString("DEPTH"));
  p.pack(values, 3);
  p.pack(-17);
  p.packBool(flags, 3);
  p.packAddressOf(floats.data(), unsigned(floats.size()));
  p.endFrame();
}

void expectRequest(Packer& r, std::vector<float> const& floats) {
  short magic, version;
  hString name;
  double values[3];
  int i;
  bool flags[3];
  r.unpackFrame(magic, version);
  r.unpack(name);
  EXPECT_EQ(r.unpack(values), 3);
  r.unpack(i);
  EXPECT_EQ(r.unpackBool(flags), 3);
  ASSERT_EQ(r.getNElements(), int(floats.size()));
  std::vector<float> got(floats.size());
  EXPECT_EQ(r.unpack(got.data()), int(floats.size()));
  r.endFrame();
  EXPECT_EQ(magic, 1301);
  EXPECT_STREQ(name.c_str(), "DEPTH");
  EXPECT_EQ(values[2], 3.5);
  EXPECT_EQ(i, -17);
  EXPECT_TRUE(flags[2]);
  EXPECT_FALSE(flags[1]);
  EXPECT_TRUE(got == floats);
}

std::vector<float> ramp(size_t n) {
  std::vector<float> v(n);
  for (size_t k = 0; k < n; ++k) v[k] = float(k) * 0.25f - 7.0f;
  return v;
}

// A listener made by the maker and a socket connected to it.
struct ChannelPair {
  hHandle<CommChan> listener;
  Socket client;
};

enum class Kind { tcp, unixDomain };

void PrintTo(Kind kind, std::ostream* out) { *out << (kind == Kind::tcp ? "TCP" : "Unix domain"); }

void connectPair(Kind kind, ChannelPair& pair) {
  if (kind == Kind::tcp) {
    int port = 0;
    pair.listener = CommChanMaker::remote(port);
    ASSERT_EQ(pair.client.connectRemote("127.0.0.1", port, 5.0f), CommChan::OK);
  } else {
    pair.listener = CommChanMaker::local(nullptr);
    ASSERT_EQ(pair.client.connectLocal(pair.listener->getName()), CommChan::OK);
  }
}

class PackerOverSocket : public ::testing::TestWithParam<Kind> {
 protected:
  Release myRelease;
};

TEST_P(PackerOverSocket, MessagesGoBothWays) {
  ChannelPair pair;
  connectPair(GetParam(), pair);
  std::vector<float> floats = ramp(1000);
  Packer request(0);
  packRequest(request, floats);
  // The listener sends first (the server's first message), then the client
  // answers with two messages back to back.
  ASSERT_EQ(request.send(pair.listener.get(), 77), CommChan::OK);
  Packer got(0);
  ASSERT_EQ(got.receive(pair.client), CommChan::OK);
  EXPECT_EQ(got.getMessageTag(), 77);
  expectRequest(got, floats);

  Packer reply(0);
  reply.pack(12345);
  ASSERT_EQ(reply.send(&pair.client, -1), CommChan::OK);
  Packer again(0);
  packRequest(again, floats);
  ASSERT_EQ(again.send(&pair.client, 3), CommChan::OK);
  Packer first(0), second(0);
  ASSERT_EQ(first.receive(*pair.listener), CommChan::OK);
  ASSERT_EQ(second.receive(*pair.listener), CommChan::OK);
  int value = 0;
  first.unpack(value);
  EXPECT_EQ(value, 12345);
  EXPECT_EQ(first.getMessageTag(), -1);
  EXPECT_EQ(second.getMessageTag(), 3);
  expectRequest(second, floats);
}

// A message larger than the sockets' buffers, sent while the other end reads.
TEST_P(PackerOverSocket, LargeMessage) {
  ChannelPair pair;
  connectPair(GetParam(), pair);
  std::vector<float> floats = ramp(3 * 1024 * 1024);  // 12 MiB
  int sent = 0;
  std::thread sender([&] {
    Packer request(0);
    packRequest(request, floats);
    sent = request.send(&pair.client, 9);
  });
  Packer got(0);
  int status = got.receive(*pair.listener);
  sender.join();
  ASSERT_EQ(sent, CommChan::OK);
  ASSERT_EQ(status, CommChan::OK);
  expectRequest(got, floats);
}

TEST_P(PackerOverSocket, PeerThatGoesAwayMidMessage) {
  ChannelPair pair;
  connectPair(GetParam(), pair);
  Packer first(0);
  first.pack(1);
  ASSERT_EQ(first.send(pair.listener.get(), 1), CommChan::OK);  // accepts
  Packer r(0);
  ASSERT_EQ(r.receive(pair.client), CommChan::OK);
  // A header that announces more than comes.
  Bytes m = PeerWriter::inHostOrder(false).u8(0x05).n32(7).message(2);
  m.resize(m.size() - 2);
  ASSERT_EQ(pair.client.sendUInt8(m.data(), int(m.size())), CommChan::OK);
  pair.client.close();
  Packer cut(0);
  EXPECT_EQ(cut.receive(*pair.listener), CommChan::CLOSED);
  Packer none(0);
  EXPECT_EQ(none.receive(*pair.listener), CommChan::CLOSED);
}

INSTANTIATE_TEST_SUITE_P(Channels, PackerOverSocket, ::testing::Values(Kind::tcp, Kind::unixDomain),
                         [](::testing::TestParamInfo<Kind> const& info) {
                           return std::string(info.param == Kind::tcp ? "Tcp" : "UnixDomain");
                         });

class PackerPeerOrder : public ::testing::Test {
 protected:
  Release myRelease;
};

// A TCP peer of either byte order: its word tells the channel, and every
// message it sends arrives with its values intact; what this end sends
// leaves in this host's order.
TEST_F(PackerPeerOrder, TcpPeerOfEitherOrder) {
  for (bool otherOrder : {false, true}) {
    int port = 0;
    hHandle<CommChan> listener = CommChanMaker::remote(port);
    Fd peer = rawConnect(port);
    std::thread answer([&] {
      Bytes word = readBytes(peer.get(), 4);
      writeAll(peer.get(), otherOrder ? Bytes(word.rbegin(), word.rend()) : word);
      writeAll(peer.get(), peerMessage(otherOrder, 42));
      // A peer that says it is of the other order but sends a message in ours.
      writeAll(peer.get(), peerMessage(false, 43));
    });
    Packer r(0);
    ASSERT_EQ(r.receive(*listener), CommChan::OK) << otherOrder;
    answer.join();
    EXPECT_EQ(listener->getSwap(), otherOrder);
    EXPECT_EQ(r.getMessageTag(), 42);
    expectPeerValues(r);
    Packer r2(0);
    ASSERT_EQ(r2.receive(*listener), CommChan::OK);
    EXPECT_EQ(r2.getMessageTag(), 43);
    expectPeerValues(r2);

    Packer reply(0);
    reply.pack(-5);
    reply.pack(2.5);
    ASSERT_EQ(reply.send(listener.get(), 7), CommChan::OK);
    Bytes sent = messageBytes(reply, 7);
    Bytes wire = readBytes(peer.get(), sent.size());
    EXPECT_EQ(wire, sent);
  }
}

// A Unix-domain channel has no byte-order exchange: a message of the other
// order is recognised by its header and converted.
TEST_F(PackerPeerOrder, UnixDomainPeerOfTheOtherOrder) {
  hHandle<CommChan> listener = CommChanMaker::local(nullptr);
  Fd peer = rawConnectLocal(listener->getName());
  ASSERT_TRUE(writeAll(peer.get(), peerMessage(true, 42)));
  ASSERT_TRUE(writeAll(peer.get(), peerMessage(false, 43)));
  for (int tag : {42, 43}) {
    Packer r(0);
    ASSERT_EQ(r.receive(*listener), CommChan::OK);
    EXPECT_FALSE(listener->getSwap());
    EXPECT_EQ(r.getMessageTag(), tag);
    expectPeerValues(r);
  }
}

}  // namespace
