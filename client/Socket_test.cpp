/*
 * Drives the Socket channel through gtest over loopback TCP and Unix-domain socket files, either
 * as a pair of channels or as one channel facing a raw descriptor made by the test support
 * helpers. The tests check the byte-order handshake, the refusal of unwanted peers, time-outs,
 * statuses, fatal reports, the port range and the naming of local files. Element types are
 * described once as TypeCase values, so one loop covers every type in both directions and in both
 * byte orders. Fatal reports are caught as UtlExcept and compared by method and reason, and
 * notices are gathered by a MessageHandling holding a MessageRecorder.
 */
#include "client/Socket.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "client/CommChanAddress.h"
#include "client/CommChanMaker.h"
#include "client/testing/ChannelTestSupport.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/hUtl.h"

namespace {

using namespace channeltest;
using Bytes = std::vector<unsigned char>;

// The reason is turned into std::string so that EXPECT_EQ compares text rather than pointers.
std::string reasonOf(UtlExcept const& e) { return e.getReason().c_str(); }
std::string methodOf(UtlExcept const& e) { return e.getMethod().c_str(); }

// One element type: native bytes of a few values and the typed calls.
struct TypeCase {
  std::string name;
  // Bytes per element; count() divides the byte total by it.
  size_t size;
  // The values in native representation, laid out as the element array is in memory.
  Bytes bytes;
  // Takes an untyped pointer and an element count, and casts back to the element type before the
  // typed call.
  std::function<CommChan::StatusType(CommChan&, void const*, int)> send;
  std::function<CommChan::StatusType(CommChan&, void*, int)> receive;
  // For example, three Int32 values are 12 bytes, and 12 / 4 gives 3 elements.
  int count() const { return int(bytes.size() / size); }
};

// Builds a case from typed values and a pair of CommChan member-function pointers. The values are
// copied with memcpy, so the checks compare bytes; that lets NaN and negative zero be checked,
// though NaN never equals itself as a value.
template <class T>
TypeCase typeCase(std::string name, std::vector<T> values, CommChan::StatusType (CommChan::*send)(T const*, int),
                  CommChan::StatusType (CommChan::*receive)(T*, int)) {
  TypeCase c;
  c.name = name;
  c.size = sizeof(T);
  c.bytes.resize(values.size() * sizeof(T));
  std::memcpy(c.bytes.data(), values.data(), c.bytes.size());
  // The member pointer is captured by value and called on the channel through .* with the pointer
  // cast back to T.
  c.send = [send](CommChan& chan, void const* data, int n) { return (chan.*send)(static_cast<T const*>(data), n); };
  c.receive = [receive](CommChan& chan, void* data, int n) { return (chan.*receive)(static_cast<T*>(data), n); };
  return c;
}

// Bool has its own case because sendBool and receiveBool take bool arrays, whose byte form is not
// fixed; the case keeps one byte per value, 1 or 0.
TypeCase boolCase() {
  TypeCase c;
  c.name = "Bool";
  c.size = 1;
  // Four one-byte values, so count() is 4.
  c.bytes = {1, 0, 0, 1};
  c.send = [](CommChan& chan, void const* data, int n) {
    std::vector<char> b(static_cast<char const*>(data), static_cast<char const*>(data) + n);
    // The local arrays hold 8 values, so a call with this case must stay at or below 8 elements;
    // the cases here use 4.
    bool values[8];
    for (int i = 0; i < n; ++i) values[i] = b[size_t(i)] != 0;
    return chan.sendBool(values, n);
  };
  c.receive = [](CommChan& chan, void* data, int n) {
    bool values[8];
    CommChan::StatusType status = chan.receiveBool(values, n);
    // Each received bool becomes the byte 1 or 0, so the result compares with c.bytes whatever the
    // bool representation is.
    for (int i = 0; i < n; ++i) static_cast<unsigned char*>(data)[i] = values[i] ? 1 : 0;
    return status;
  };
  return c;
}

// Every element type of the channel, with values whose bytes all differ.
std::vector<TypeCase> everyType() {
  // Element widths run from 1 to 8 bytes, so the swapping of every width is covered, with extremes
  // such as the minimum integers, infinity and NaN.
  return {
      boolCase(),
      typeCase<char>("Char8", {'a', char(0xFE), 0}, &CommChan::sendChar8, &CommChan::receiveChar8),
      typeCase<signed char>("Int8", {-128, 1, 127}, &CommChan::sendInt8, &CommChan::receiveInt8),
      typeCase<unsigned char>("UInt8", {0x01, 0x02, 0xFF}, &CommChan::sendUInt8, &CommChan::receiveUInt8),
      typeCase<short>("Int16", {0x0102, -2, SHRT_MIN}, &CommChan::sendInt16, &CommChan::receiveInt16),
      typeCase<unsigned short>("UInt16", {0xA1B2, 1, 0xFFFE}, &CommChan::sendUInt16, &CommChan::receiveUInt16),
      typeCase<int>("Int32", {0x01020304, -5, INT_MIN}, &CommChan::sendInt32, &CommChan::receiveInt32),
      typeCase<unsigned int>("UInt32", {0xA1B2C3D4u, 7u}, &CommChan::sendUInt32, &CommChan::receiveUInt32),
      typeCase<long long>("Int64", {0x0102030405060708LL, -9, LLONG_MIN}, &CommChan::sendInt64,
                          &CommChan::receiveInt64),
      typeCase<float>("Float32", {1.5f, -0.0f, FLT_MIN, std::numeric_limits<float>::infinity()}, &CommChan::sendFloat32,
                      &CommChan::receiveFloat32),
      typeCase<double>("Float64", {3.25, -1e300, DBL_MIN, std::nan("")}, &CommChan::sendFloat64,
                       &CommChan::receiveFloat64),
  };
}

// Sends every type from one end and checks it at the other.
void expectEveryTypeArrives(CommChan& from, CommChan& to) {
  // Each type is received right after it is sent; an ASSERT failure stops the loop and names the
  // case that failed.
  for (TypeCase const& c : everyType()) {
    ASSERT_EQ(c.send(from, c.bytes.data(), c.count()), CommChan::OK) << c.name;
    // The buffer is prefilled with 0xEE, so bytes the receive does not write show up as
    // differences.
    Bytes got(c.bytes.size(), 0xEE);
    ASSERT_EQ(c.receive(to, got.data(), c.count()), CommChan::OK) << c.name;
    EXPECT_EQ(got, c.bytes) << c.name;
  }
}

// The byte-order word that a TCP channel sent first on fd.
Bytes readWord(int fd) {
  // readBytes can return fewer bytes when the stream ends; EXPECT reports that without stopping
  // the caller.
  Bytes word = readBytes(fd, 4);
  EXPECT_EQ(word.size(), 4u);
  return word;
}

// Reverses a whole byte sequence, for example {1,2,3,4} becomes {4,3,2,1}, which is a 4-byte word
// in the other order.
Bytes reversed(Bytes b) { return Bytes(b.rbegin(), b.rend()); }

// A listener on a free port of this host and a client connected to it, the
// connection accepted.
void connectPair(Socket& listener, Socket& client) {
  // Port 0 lets createRemote choose the port and write it back.
  int port = 0;
  ASSERT_EQ(listener.createRemote(port), CommChan::OK);
  ASSERT_EQ(client.connectRemote("127.0.0.1", port, 5.0f), CommChan::OK);
  // This can run in one thread: the client sent its word inside connectRemote, so accept finds it
  // waiting, and the listener's own word sits in the client's receive buffer.
  ASSERT_EQ(listener.accept(), CommChan::OK);
}

// Connects client to a raw listener on a free port; peer is the raw end.
void connectToRawPeer(Socket& client, Fd& peer) {
  // Creating and connecting before rawAccept works because the connection waits in the listen
  // queue.
  int port = 0;
  Fd listener = rawListen(port);
  ASSERT_EQ(client.connectRemote("127.0.0.1", port, 5.0f), CommChan::OK);
  // The client's word is left unread on peer for the test to take.
  peer = rawAccept(listener.get());
}

// A handler of SIGUSR1 that does nothing, installed without restart: calls
// it interrupts fail with EINTR.
bool catchSigusr1() {
  // The structure is zeroed and sa_flags is 0, so SA_RESTART is not set and a blocked system call
  // fails with EINTR.
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  return ::sigaction(SIGUSR1, &action, nullptr) == 0;
}

class SocketTest : public ::testing::Test {
 protected:
  Release myRelease;
};

// --- TCP ---------------------------------------------------------------------------------------

TEST_F(SocketTest, TcpPairExchangesEveryTypeBothWays) {
  int port = 0;
  // CommChanMaker::remote writes the chosen port back through its argument.
  hHandle<CommChan> listener = CommChanMaker::remote(port);
  ASSERT_GT(port, 0);
  // The listening descriptor; after the first transfer getChannel gives the accepted connection
  // instead, which is a different descriptor.
  int listening = listener->getChannel();
  Socket client;
  ASSERT_EQ(client.connectRemote("localhost", port, 5.0f), CommChan::OK);
  // Nothing is accepted before the first transfer.
  EXPECT_EQ(listener->getChannel(), listening);
  // The listener's first send makes it accept, taking the client's word that was sent at connect
  // time.
  expectEveryTypeArrives(*listener, client);
  EXPECT_NE(listener->getChannel(), listening);
  expectEveryTypeArrives(client, *listener);
  // Both ends run on this host in the same order, so neither sets the swap flag.
  EXPECT_FALSE(listener->getSwap());
  EXPECT_FALSE(client.getSwap());
}

TEST_F(SocketTest, ListenerSendsItsWordBeforeReadingThePeers) {
  // The listener's send runs in its own thread because it blocks inside accept until the raw peer
  // answers its word.
  Socket listener;
  int port = 0;
  ASSERT_EQ(listener.createRemote(port), CommChan::OK);
  Fd peer = rawConnect(port);
  ASSERT_GE(peer.get(), 0);
  int value = 0x11223344;
  std::atomic<int> status{0};
  std::thread sender([&] { status = listener.sendInt32(&value, 1); });
  // The listener's word arrives although the peer has sent nothing yet.
  Bytes word = readWord(peer.get());
  // A word that read the same in both orders could not tell the peer's order apart.
  EXPECT_NE(word, reversed(word));  // the two orders can be told apart
  // Echoing the listener's own word back is how a peer of the same order answers.
  ASSERT_TRUE(writeAll(peer.get(), word));
  // After the handshake the value follows in native order, because no swap applies.
  Bytes data = readBytes(peer.get(), 4);
  sender.join();
  EXPECT_EQ(status, CommChan::OK);
  int got = 0;
  ASSERT_EQ(data.size(), 4u);
  std::memcpy(&got, data.data(), 4);
  EXPECT_EQ(got, value);
}

TEST_F(SocketTest, ConnectingEndSendsItsWordAtOnceAndReadsThePeersLazily) {
  Socket client;
  Fd peer;
  ASSERT_NO_FATAL_FAILURE(connectToRawPeer(client, peer));
  // The word the client sent while it connected.
  Bytes word = readWord(peer.get());
  // The client reads the peer's word with its first receive.
  Bytes reply = word;
  int value = 77;
  reply.resize(8);
  std::memcpy(reply.data() + 4, &value, 4);
  ASSERT_TRUE(writeAll(peer.get(), reply));
  int got = 0;
  ASSERT_EQ(client.receiveInt32(&got, 1), CommChan::OK);
  EXPECT_EQ(got, 77);
  EXPECT_FALSE(client.getSwap());
}

TEST_F(SocketTest, PeerOfTheOtherByteOrderGetsEveryTypeIntact) {
  Socket client;
  Fd peer;
  ASSERT_NO_FATAL_FAILURE(connectToRawPeer(client, peer));
  Bytes word = readWord(peer.get());
  // The reversed word makes the client treat the peer as the other byte order.
  ASSERT_TRUE(writeAll(peer.get(), reversed(word)));
  for (TypeCase const& c : everyType()) {
    // The peer writes each element in its order, the reverse of ours;
    // single bytes have no order.
    Bytes wire = reversedElements(c.bytes.data(), size_t(c.count()), c.size);
    ASSERT_TRUE(writeAll(peer.get(), wire)) << c.name;
    Bytes got(c.bytes.size(), 0xEE);
    ASSERT_EQ(c.receive(client, got.data(), c.count()), CommChan::OK) << c.name;
    EXPECT_EQ(got, c.bytes) << c.name;
  }
  EXPECT_TRUE(client.getSwap());
  // What the client sends leaves in its own order.
  int value = 0x01020304;
  // The swap applies to receives only: the client sends in native order, and the peer has to
  // convert.
  ASSERT_EQ(client.sendInt32(&value, 1), CommChan::OK);
  Bytes sent = readBytes(peer.get(), 4);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(std::memcmp(sent.data(), &value, 4), 0);
}

TEST_F(SocketTest, ListenerLearnsThePeersByteOrderInsideAccept) {
  // One round for each order; a new listener and port are made for each round.
  for (bool otherOrder : {false, true}) {
    Socket listener;
    int port = 0;
    ASSERT_EQ(listener.createRemote(port), CommChan::OK);
    Fd peer = rawConnect(port);
    // The answer comes from a thread because accept blocks until the peer's word arrives.
    std::thread answer([&] {
      Bytes word = readWord(peer.get());
      writeAll(peer.get(), otherOrder ? reversed(word) : word);
      int value = 0x0A0B0C0D;
      Bytes wire(4);
      std::memcpy(wire.data(), &value, 4);
      // The value is written in the peer's order, reversed in the second round.
      writeAll(peer.get(), otherOrder ? reversed(wire) : wire);
    });
    EXPECT_EQ(listener.accept(), CommChan::OK);
    answer.join();
    EXPECT_EQ(listener.getSwap(), otherOrder);
    int got = 0;
    // In the swapped round, the channel turns the reversed bytes back into the native value.
    ASSERT_EQ(listener.receiveInt32(&got, 1), CommChan::OK);
    EXPECT_EQ(got, 0x0A0B0C0D) << otherOrder;
  }
}

TEST_F(SocketTest, AWrongFirstWordIsFatal) {
  Socket client;
  Fd peer;
  ASSERT_NO_FATAL_FAILURE(connectToRawPeer(client, peer));
  readWord(peer.get());
  // Neither order of these bytes is the byte-order word.
  Bytes wrong = {1, 2, 3, 4};
  ASSERT_TRUE(writeAll(peer.get(), wrong));
  int value;
  // The expected report prints these bytes as the client would read them as a native int, in
  // decimal and in hex.
  std::memcpy(&value, wrong.data(), 4);
  MessageHandling quiet(16, nullptr);
  UtlExcept e = catchUtlExcept([&] { client.receiveInt32(&value, 1); });
  // The first receive reads the peer's word, so the fatal report comes from myReceiveMagic and
  // gives the 4 bytes it read.
  EXPECT_EQ(methodOf(e), "Socket::myReceiveMagic");
  char expected[200];
  std::snprintf(expected, sizeof expected,
                "Did not receive internal MAGIC number. Got %d (0x%x) instead. Read 4 bytes.\n", value,
                unsigned(value));
  EXPECT_EQ(reasonOf(e), expected);
}

TEST_F(SocketTest, AcceptingAgainDropsThePreviousPeer) {
  Socket listener;
  int port = 0;
  ASSERT_EQ(listener.createRemote(port), CommChan::OK);
  Socket first, second;
  ASSERT_EQ(first.connectRemote("127.0.0.1", port, 5.0f), CommChan::OK);
  ASSERT_EQ(listener.accept(), CommChan::OK);
  ASSERT_EQ(second.connectRemote("127.0.0.1", port, 5.0f), CommChan::OK);
  // The second accept takes the second client's connection and closes the first one.
  ASSERT_EQ(listener.accept(), CommChan::OK);
  int value = 5;
  ASSERT_EQ(listener.sendInt32(&value, 1), CommChan::OK);
  int got = 0;
  ASSERT_EQ(second.receiveInt32(&got, 1), CommChan::OK);
  EXPECT_EQ(got, 5);
  // After being dropped, the first client's end of the stream is reached, so its receive gives
  // CLOSED instead of blocking.
  ASSERT_TRUE(readable(first.getChannel()));
  EXPECT_EQ(first.receiveInt32(&got, 1), CommChan::CLOSED);
}

TEST_F(SocketTest, ListenerWithoutPeerTimesOut) {
  int port = 0;
  hHandle<CommChan> listener = CommChanMaker::remote(port);
  // A misc time-out of 0.2 s bounds the wait for a connection in send, in receive and in accept
  // alike.
  listener->setMiscTimeout(0.2f);
  int value = 1;
  EXPECT_EQ(listener->sendInt32(&value, 1), CommChan::TIMEOUT);
  EXPECT_EQ(listener->receiveInt32(&value, 1), CommChan::TIMEOUT);
  EXPECT_EQ(listener->accept(), CommChan::TIMEOUT);
  // The channel is still listening: a peer that comes is accepted.
  listener->setMiscTimeout(float(kWaitMs) / 1000);
  Socket client;
  ASSERT_EQ(client.connectRemote("127.0.0.1", port, 5.0f), CommChan::OK);
  // The client's word was sent while it connected, so the accept inside this send finishes without
  // more help.
  EXPECT_EQ(listener->sendInt32(&value, 1), CommChan::OK);
}

// --- peers that are not the server -----------------------------------------------------------

// What a peer does that connects before the server: it sends first (nothing
// when empty), then stays, hangs up at once or hangs up once the listener's
// word comes.
struct StrangerCase {
  // stays keeps the connection open, hangsUp closes right after sending, and hangsUpOnTheWord
  // closes once the listener's 4 bytes have come.
  enum Then { stays, hangsUp, hangsUpOnTheWord };
  char const* name;
  std::string sends;
  Then then;
};

// Gives gtest the case name when it prints the parameter.
void PrintTo(StrangerCase const& c, std::ostream* out) { *out << c.name; }

class Stranger : public SocketTest, public ::testing::WithParamInterface<StrangerCase> {};

// The stranger connects before the server, so a single send of the listener has to get past the
// stranger and reach the server.
TEST_P(Stranger, IsClosedAndTheServerAfterItIsTaken) {
  StrangerCase const& c = GetParam();
  int port = 0;
  hHandle<CommChan> listener = CommChanMaker::remote(port);
  listener->setMiscTimeout(float(kWaitMs) / 1000);
  Fd stranger = rawConnect(port);
  ASSERT_GE(stranger.get(), 0);
  // The stranger's bytes are written before the server connects, so they are in place when the
  // listener looks at the stranger.
  ASSERT_TRUE(writeAll(stranger.get(), c.sends.data(), c.sends.size()));
  if (c.then == StrangerCase::hangsUp) stranger.reset();
  std::thread hangUp;
  // This thread closes the stranger once it has read 4 bytes, the listener's word.
  if (c.then == StrangerCase::hangsUpOnTheWord) hangUp = std::thread([&] {
      readBytes(stranger.get(), 4);
      stranger.reset();
    });
  // The server connects second, so it waits behind the stranger in the listen queue.
  Fd server = rawConnect(port);
  std::thread answer([&] {
    Bytes word = readBytes(server.get(), 4);
    writeAll(server.get(), word);
  });
  std::vector<std::string> notices;
  // Records the notices of the refusals, so the test can check how many there were and their text.
  MessageHandling handling(16, new MessageRecorder(notices));
  int value = 9;
  CommChan::StatusType status = listener->sendInt32(&value, 1);
  answer.join();
  if (hangUp.joinable()) hangUp.join();
  ASSERT_EQ(status, CommChan::OK);
  int got = 0;
  ASSERT_TRUE(readAll(server.get(), &got, 4));
  EXPECT_EQ(got, 9);
  std::string notice;
  // In the hangsUp cases the notice is the other-user one. PortScanner sent at least 4 bytes, so
  // its first 4 bytes are printed as a native 32-bit value in 8 hex digits.
  // HalfAWordThenAwayOnTheWord sent only 2 bytes before hanging up, so it ended before its word.
  if (c.then == StrangerCase::hangsUp) {
    // A socket closed before the listener looked no longer tells its owner
    // (the kernel lists it as root's): it is refused before its bytes are read.
    notice = "INFO:Socket::accept:Refused a connection from 127.0.0.1, which belongs to another user.";
  } else if (c.sends.size() >= 4) {
    std::uint32_t word;
    std::memcpy(&word, c.sends.data(), 4);
    char text[200];
    std::snprintf(text, sizeof text,
                  "INFO:Socket::accept:Refused a connection from 127.0.0.1, whose first word 0x%08x is not the "
                  "byte-order word.",
                  unsigned(word));
    notice = text;
  } else {
    notice = "INFO:Socket::accept:Refused a connection from 127.0.0.1, which ended before its byte-order word.";
  }
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], notice);
  // Only a stranger that stays is still open, and it can be checked for what it got before the
  // end.
  if (c.then == StrangerCase::stays) {
    // It had the listener's word, then the end.
    size_t before = 0;
    EXPECT_TRUE(endsWithin(stranger.get(), before));
    EXPECT_EQ(before, 4u);
  }
}

INSTANTIATE_TEST_SUITE_P(Tcp, Stranger,
                         ::testing::Values(StrangerCase{"PortScanner", "GET / HTTP/1.0\r\n\r\n", StrangerCase::stays},
                                           StrangerCase{"ScannerThatHangsUp", "HELO", StrangerCase::hangsUp},
                                           StrangerCase{"HangsUpAtOnce", "", StrangerCase::hangsUp},
                                           StrangerCase{"HalfAWordThenAway", "\x4B\x56", StrangerCase::hangsUp},
                                           StrangerCase{"HalfAWordThenAwayOnTheWord", "\x4B\x56",
                                                        StrangerCase::hangsUpOnTheWord}),
                         [](auto const& info) { return std::string(info.param.name); });

// The misc time-out here is 0.3 s; a peer that never finishes its word ends the send with TIMEOUT.
TEST_F(SocketTest, PeerWithoutItsWordEndsTheWaitAtTheDeadline) {
  int port = 0;
  hHandle<CommChan> listener = CommChanMaker::remote(port);
  listener->setMiscTimeout(0.3f);
  // Silent, or half a word and then silent: the deadline ends the wait, and
  // the peer is closed.
  for (std::string sends : {std::string(), std::string("\x4B\x56")}) {
    Fd hung = rawConnect(port);
    ASSERT_GE(hung.get(), 0);
    ASSERT_TRUE(writeAll(hung.get(), sends.data(), sends.size()));
    int value = 1;
    // The deadline holds although bytes arrive: two bytes of a word do not restart the wait.
    EXPECT_EQ(listener->sendInt32(&value, 1), CommChan::TIMEOUT) << sends.size();
    size_t before = 0;
    EXPECT_TRUE(endsWithin(hung.get(), before));
    // The hung peer had the listener's 4-byte word, then the end of the stream, so the listener
    // closed it.
    EXPECT_EQ(before, 4u);
  }
  // The channel still listens: the server that comes is taken.
  listener->setMiscTimeout(float(kWaitMs) / 1000);
  Socket client;
  ASSERT_EQ(client.connectRemote("127.0.0.1", port, 5.0f), CommChan::OK);
  int value = 2;
  EXPECT_EQ(listener->sendInt32(&value, 1), CommChan::OK);
  int got = 0;
  ASSERT_EQ(client.receiveInt32(&got, 1), CommChan::OK);
  EXPECT_EQ(got, 2);
}

TEST_F(SocketTest, TcpListenerRefusesALocalPeerOfAnotherUser) {
  // Running a peer as another user needs root, so the test is skipped otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  int port = 0;
  hHandle<CommChan> listener = CommChanMaker::remote(port);
  listener->setMiscTimeout(float(kWaitMs) / 1000);
  // A peer that would pass for the server: it answers the listener's word.
  pid_t child = forkAsNobody([port] {
    Fd fd = rawConnect(port);
    if (fd.get() < 0) return 11;
    Bytes word = readBytes(fd.get(), 4);
    if (word.size() == 4) writeAll(fd.get(), word);
    size_t before = 0;
    // The value 3 also needs word to be empty: the listener refused the connection before sending
    // its own word.
    return endsWithin(fd.get(), before) && word.empty() ? 3 : 13;
  });
  // A peer of this user comes once the other has had its answer.
  int status = -1;
  Fd ours;
  std::thread server([&] {
    // The server thread waits for the child to exit before connecting, so the refused peer is
    // always first in the queue.
    status = exitStatusOf(child);
    ours = rawConnect(port);
    Bytes word = readBytes(ours.get(), 4);
    writeAll(ours.get(), word);
  });
  std::vector<std::string> notices;
  MessageHandling handling(16, new MessageRecorder(notices));
  // One accept refuses the other user's connection and takes the next one, within the misc
  // time-out.
  EXPECT_EQ(listener->accept(), CommChan::OK);
  server.join();
  EXPECT_EQ(status, 3);  // hung up on without a word
  EXPECT_EQ(notices, std::vector<std::string>{
                         "INFO:Socket::accept:Refused a connection from 127.0.0.1, which belongs to another user."});
  int value = 5;
  ASSERT_EQ(listener->sendInt32(&value, 1), CommChan::OK);
  int got = 0;
  ASSERT_TRUE(readAll(ours.get(), &got, 4));
  EXPECT_EQ(got, 5);
}

// --- receive time-out ------------------------------------------------------------------------

TEST_F(SocketTest, ReceiveTimeOutBoundsEveryWaitForData) {
  // The same checks run over TCP and then over a Unix-domain file; each round makes new channels.
  for (bool local : {false, true}) {
    Socket listener, client;
    if (local) {
      ASSERT_EQ(listener.createLocal(nullptr), CommChan::OK);
      ASSERT_EQ(client.connectLocal(listener.getName()), CommChan::OK);
      ASSERT_EQ(listener.accept(), CommChan::OK);
    } else {
      ASSERT_NO_FATAL_FAILURE(connectPair(listener, client));
    }
    // Only the client has a receive time-out; the listener's calls keep the default of no limit.
    client.setReceiveTimeout(0.2f);
    int value = 0;
    // Nothing comes.
    EXPECT_EQ(client.receiveInt32(&value, 1), CommChan::TIMEOUT) << local;
    // What comes in time is received.
    int sent[] = {6, 7};
    ASSERT_EQ(listener.sendInt32(sent, 2), CommChan::OK);
    int got[2] = {0, 0};
    // Data already waiting is received within the time-out.
    ASSERT_EQ(client.receiveInt32(got, 2), CommChan::OK) << local;
    EXPECT_EQ(got[1], 7);
    // Half a value, and nothing more: the wait for the rest ends as well.
    ASSERT_EQ(listener.sendInt16(reinterpret_cast<short const*>(sent), 1), CommChan::OK);
    EXPECT_EQ(client.receiveInt32(&value, 1), CommChan::TIMEOUT) << local;
  }
}

TEST_F(SocketTest, ConnectToAFullBacklogTimesOut) {
  int port = 0;
  // The raw listener never accepts, so its small queue fills up.
  Fd listener = rawListen(port, 1);
  // The listener never accepts: once its queue is full, connects are not
  // answered.
  std::vector<std::unique_ptr<Socket>> clients;
  CommChan::StatusType status = CommChan::OK;
  // The loop stops at the first status other than OK, and after 32 tries at most.
  for (int i = 0; i < 32 && status == CommChan::OK; ++i) {
    clients.push_back(std::make_unique<Socket>());
    status = clients.back()->connectRemote("127.0.0.1", port, 0.3f);
  }
  EXPECT_EQ(status, CommChan::TIMEOUT);
  // At least one connect succeeded before a later one ran into the 0.3 s bound.
  EXPECT_GE(clients.size(), 2u);
}

TEST_F(SocketTest, ConnectWhereNobodyListensIsNotFound) {
  int port = 0;
  {
    // The probe's socket closes at the end of the block, which leaves a port nobody listens on.
    Fd probe = rawListen(port);  // a port that was free a moment ago
  }
  // A refusal comes at once, so the result is NOTFOUND with no limit, with a bound, and with a
  // negative value alike.
  for (float timeout : {0.0f, 2.0f, -1.0f}) {
    Socket client;
    EXPECT_EQ(client.connectRemote("127.0.0.1", port, timeout), CommChan::NOTFOUND) << timeout;
  }
}

TEST_F(SocketTest, ConnectFaultsAreFatal) {
  MessageHandling quiet(16, nullptr);
  Socket client;
  // Hosts under .invalid never resolve, so the lookup failure is a fatal report of connectRemote.
  UtlExcept e = catchUtlExcept([&] { client.connectRemote("no-such-host.invalid", 80, 1.0f); });
  EXPECT_EQ(methodOf(e), "Socket::connectRemote");
  // rfind with start 0 checks that the reason begins with the prefix.
  EXPECT_EQ(reasonOf(e).rfind("gethostbyname error: ", 0), 0u) << reasonOf(e);
  // Ports above 65535 are rejected before any connect is tried.
  e = catchUtlExcept([&] { client.connectRemote("127.0.0.1", 70000, 1.0f); });
  EXPECT_EQ(reasonOf(e), "Invalid port 70000");
  int port = -1;
  // A negative port for a listener is fatal as well, with the same form of reason.
  e = catchUtlExcept([&] { client.createRemote(port); });
  EXPECT_EQ(reasonOf(e), "Invalid port -1");
}

TEST_F(SocketTest, PeerThatClosesGivesClosed) {
  // A channel's own close resets the connection; a plain close ends it.
  for (bool reset : {true, false}) {
    Socket listener;
    int port = 0;
    ASSERT_EQ(listener.createRemote(port), CommChan::OK);
    Fd peer = rawConnect(port);
    std::thread answer([&] {
      Bytes word = readWord(peer.get());
      writeAll(peer.get(), word);
    });
    ASSERT_EQ(listener.accept(), CommChan::OK);
    answer.join();
    if (reset) {
      // SO_LINGER with linger on and a time of 0 makes the close that follows reset the connection
      // instead of ending it normally.
      linger l{1, 0};
      ::setsockopt(peer.get(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    peer.reset();
    // The receive starts only once the reset or the end has arrived.
    ASSERT_TRUE(readable(listener.getChannel()));
    int value = 0;
    // A reset and a normal end both give CLOSED.
    EXPECT_EQ(listener.receiveInt32(&value, 1), CommChan::CLOSED) << reset;
  }
}

TEST_F(SocketTest, SendToAResetPeerGivesClosedWithoutSignal) {
  Socket listener, client;
  ASSERT_NO_FATAL_FAILURE(connectPair(listener, client));
  client.close();  // linger 0: a reset
  ASSERT_TRUE(readable(listener.getChannel()));
  int value = 1;
  // The first send after the reset reports CLOSED.
  EXPECT_EQ(listener.sendInt32(&value, 1), CommChan::CLOSED);
  // Later sends find the connection gone.
  EXPECT_EQ(listener.sendInt32(&value, 1), CommChan::BROKEN);
}

TEST_F(SocketTest, SendOnAShutDownConnectionGivesBrokenWithoutSignal) {
  Socket listener, client;
  ASSERT_NO_FATAL_FAILURE(connectPair(listener, client));
  // The client shuts down its own write side, so its send fails with EPIPE; the process gets no
  // SIGPIPE.
  ASSERT_EQ(::shutdown(client.getChannel(), SHUT_WR), 0);
  int value = 1;
  EXPECT_EQ(client.sendInt32(&value, 1), CommChan::BROKEN);  // EPIPE, and the process lives
}

TEST_F(SocketTest, ClosedChannelTransfersGiveClosed) {
  Socket never;
  int value = 0;
  // A channel that was never set up gives CLOSED without any system call.
  EXPECT_EQ(never.sendInt32(&value, 1), CommChan::CLOSED);
  int port = 0;
  Socket listener;
  ASSERT_EQ(listener.createRemote(port), CommChan::OK);
  listener.close();
  EXPECT_EQ(listener.receiveInt32(&value, 1), CommChan::CLOSED);
  // After close the channel reports UNUSED instead of a descriptor.
  EXPECT_EQ(listener.getChannel(), CommChan::UNUSED);
  listener.close();  // a second close does nothing
}

TEST_F(SocketTest, TransfersGoOnAfterAnInterruptingSignal) {
  ASSERT_TRUE(catchSigusr1());
  Socket listener, client;
  ASSERT_NO_FATAL_FAILURE(connectPair(listener, client));
  std::atomic<bool> started{false};
  std::atomic<int> status{0};
  std::vector<int> got(4, 0);
  // The reader blocks receiving 4 ints while the main thread sends signals at it.
  std::thread reader([&] {
    started = true;
    status = client.receiveInt32(got.data(), 4);
  });
  while (!started) std::this_thread::yield();
  for (int i = 0; i < 5; ++i) {
    hUtl::sleep(0.02f);
    pthread_kill(reader.native_handle(), SIGUSR1);
  }
  int values[] = {1, 2, 3, 4};
  // Half the data is sent, then another signal comes while the receive waits for the rest, and
  // then the other half.
  ASSERT_EQ(listener.sendInt32(values, 2), CommChan::OK);
  hUtl::sleep(0.02f);
  pthread_kill(reader.native_handle(), SIGUSR1);
  ASSERT_EQ(listener.sendInt32(values + 2, 2), CommChan::OK);
  reader.join();
  EXPECT_EQ(status, CommChan::OK);
  // The signals lost no data, and no data came twice.
  EXPECT_EQ(got, std::vector<int>({1, 2, 3, 4}));
}

// Sends of more than the socket buffers take, and a wait for a connection,
// while signals keep coming.
TEST_F(SocketTest, SendAndAcceptGoOnAfterInterruptingSignals) {
  ASSERT_TRUE(catchSigusr1());
  Socket listener;
  ASSERT_EQ(listener.createLocal(nullptr), CommChan::OK);
  // 8 MiB of doubles is more than the socket buffers hold, so the send blocks while the client is
  // still reading.
  std::vector<double> values(1 << 20);  // 8 MiB
  // Each element holds its own index, so a lost or repeated chunk shows in the comparison.
  for (size_t i = 0; i < values.size(); ++i) values[i] = double(i);
  std::atomic<bool> started{false};
  std::atomic<int> status{0};
  std::thread sender([&] {
    started = true;
    status = listener.sendFloat64(values.data(), int(values.size()));  // accepts first
  });
  while (!started) std::this_thread::yield();
  auto interrupt = [&] {
    for (int i = 0; i < 5; ++i) {
      hUtl::sleep(0.02f);
      pthread_kill(sender.native_handle(), SIGUSR1);
    }
  };
  interrupt();  // while it waits in accept
  Socket client;
  // The connect lets the accept inside the send finish; the send then fills the buffers and waits.
  ASSERT_EQ(client.connectLocal(listener.getName()), CommChan::OK);
  interrupt();  // while the send waits for room
  std::vector<double> got(values.size());
  // The client reads everything, which lets the blocked send finish.
  ASSERT_EQ(client.receiveFloat64(got.data(), int(got.size())), CommChan::OK);
  sender.join();
  EXPECT_EQ(status, CommChan::OK);
  EXPECT_TRUE(got == values);
}

TEST_F(SocketTest, AddressesOfTcpChannels) {
  Socket listener;
  int port = 0;
  ASSERT_EQ(listener.createRemote(port), CommChan::OK);
  CommChanAddress address = listener.getAddress();
  hString host = hUtl::gethostname();
  // A listener's address text is "Address:" followed by the port, the IP address of this host's
  // name, and the host name, joined by colons.
  std::string expected =
      "Address:" + std::to_string(port) + ":" + hUtl::getIPAddress(host).c_str() + ":" + host.c_str();
  EXPECT_EQ(std::string(address.getAddress().c_str()), expected);
  EXPECT_STREQ(listener.getName(), "");

  Socket client;
  ASSERT_EQ(client.connectRemote("localhost", port, 5.0f), CommChan::OK);
  CommChanAddress peer = client.getAddress();
  // A connecting end reports the port and the host exactly as it was given, here "localhost".
  EXPECT_EQ(peer.getPort(), port);
  EXPECT_STREQ(peer.getHost().c_str(), "localhost");
}

TEST_F(SocketTest, BufferSizes) {
  Socket listener;
  int port = 0;
  ASSERT_EQ(listener.createRemote(port), CommChan::OK);
  Socket client;
  ASSERT_EQ(client.connectRemote("127.0.0.1", port, 5.0f), CommChan::OK);
  EXPECT_GT(client.getSize(), 0);
  // After setSize, getSize gives back exactly the size that was set.
  client.setSize(65536);
  EXPECT_EQ(client.getSize(), 65536);
  // The default buffer size is checked as the process starts with it, so this expectation holds
  // only where no other code in this process has changed it.
  EXPECT_EQ(Socket::getDefaultBufferSize(), 1048576);
}

TEST_F(SocketTest, WaitOnFollowsTheData) {
  Socket listener;
  int port = 0;
  ASSERT_EQ(listener.createRemote(port), CommChan::OK);
  // With a time-out of 0 it checks once: nobody has connected, so there is nothing to read.
  EXPECT_FALSE(listener.waitOn(0.0f, CommChan::READ));  // nobody has connected
  Socket client;
  ASSERT_EQ(client.connectRemote("127.0.0.1", port, 5.0f), CommChan::OK);
  // A listener becomes readable when a connection waits to be accepted.
  EXPECT_TRUE(listener.waitOn(5.0f, CommChan::READ));  // a connection to accept
  ASSERT_EQ(listener.accept(), CommChan::OK);
  EXPECT_TRUE(client.waitOn(5.0f, CommChan::READ));  // the listener's word
  int value = 3;
  // A count of 0 still reads the peer's byte-order word, and nothing more.
  ASSERT_EQ(client.receiveInt32(&value, 0), CommChan::OK);  // reads the word only
  EXPECT_FALSE(client.waitOn(0.05f, CommChan::READ));
  // A connected socket with free buffer room is writable at once.
  EXPECT_TRUE(client.waitOn(5.0f, CommChan::WRITE));
  ASSERT_EQ(listener.sendInt32(&value, 1), CommChan::OK);
  EXPECT_TRUE(client.waitOn(CommChan::FOREVER, CommChan::READ));
}

// --- port range ----------------------------------------------------------------------------
// The range is read at the first TCP listen of the process: the cases that
// set it run in processes of their own (client/CMakeLists.txt).

// Three consecutive ports that are free now, the first two held by the
// caller's sockets.
int threeFreePorts(Fd& first, Fd& second) {
  // The search starts at 20000 plus ten times the process id modulo 2000, for example id 12345
  // starts at 23450, then steps by 7 below 60000. Processes running side by side therefore tend to
  // start on different ports.
  for (int base = 20000 + (hUtl::getpid() % 2000) * 10; base < 60000; base += 7) {
    Fd a = rawBind(base), b = rawBind(base + 1), c = rawBind(base + 2);
    // If any of the three ports cannot be bound, the search moves on; the sockets that were bound
    // close as they go out of scope.
    if (a.get() < 0 || b.get() < 0 || c.get() < 0) continue;
    first = std::move(a);
    second = std::move(b);
    // The third socket closes on return, so base + 2 is free while base and base + 1 stay held by
    // the caller.
    return base;
  }
  // -1 when no run of three free ports was found.
  return -1;
}

TEST_F(SocketTest, PortRangeGivesTheFirstFreePortAndIsReadOnce) {
  Fd first, second;
  int base = threeFreePorts(first, second);
  ASSERT_GT(base, 0);
  // The range is written as first&last, here base&base+2.
  std::string range = std::to_string(base) + "&" + std::to_string(base + 2);
  ASSERT_EQ(::setenv("SP_COMMCHAN_USE_PORT_RANGE", range.c_str(), 1), 0);
  Socket listener;
  int port = 0;
  ASSERT_EQ(listener.createRemote(port), CommChan::OK);
  // base and base + 1 are held, so the first free port of the range is base + 2.
  EXPECT_EQ(port, base + 2);
  // A changed setting is not looked at again; the first port is free now.
  ASSERT_EQ(::setenv("SP_COMMCHAN_USE_PORT_RANGE", "40000&40010", 1), 0);
  first.reset();
  Socket again;
  port = 0;
  // The range still applies from the first reading, and base is free again, so it is taken.
  ASSERT_EQ(again.createRemote(port), CommChan::OK);
  EXPECT_EQ(port, base);
  // A port asked for is bound as it is.
  second.reset();
  Socket asked;
  port = base + 1;
  // A port that is asked for is bound as it is.
  ASSERT_EQ(asked.createRemote(port), CommChan::OK);
  EXPECT_EQ(port, base + 1);
}

TEST_F(SocketTest, PortRangeWithEveryPortTakenIsFatal) {
  Fd first, second;
  int base = threeFreePorts(first, second);
  ASSERT_GT(base, 0);
  // With the third port held as well, no port of the range is free.
  Fd third = rawBind(base + 2);
  ASSERT_GE(third.get(), 0);
  std::string range = std::to_string(base) + "&" + std::to_string(base + 2);
  ASSERT_EQ(::setenv("SP_COMMCHAN_USE_PORT_RANGE", range.c_str(), 1), 0);
  MessageHandling quiet(16, nullptr);
  Socket listener;
  int port = 0;
  UtlExcept e = catchUtlExcept([&] { listener.createRemote(port); });
  EXPECT_EQ(methodOf(e), "Socket::myBind");
  EXPECT_EQ(reasonOf(e),
            "No free ports available in the range " + std::to_string(base) + " to " + std::to_string(base + 2) + "!");
  // The failed listen leaves no descriptor open.
  EXPECT_EQ(listener.getChannel(), CommChan::UNUSED);  // nothing left open
}

TEST_F(SocketTest, SocketsOfSeveralThreadsAtOnce) {
  // The port range, read by whichever thread comes first: a stretch that
  // starts at a port the system has free.
  int base = 0;
  { Fd probe = rawListen(base); }
  // Lowers base so that base + 63 stays at or below 65535.
  if (base > 65535 - 64) base -= 64;
  std::string range = std::to_string(base) + "&" + std::to_string(base + 63);
  ASSERT_EQ(::setenv("SP_COMMCHAN_USE_PORT_RANGE", range.c_str(), 1), 0);
  constexpr int kThreads = 8;
  constexpr int kEach = 3;
  std::atomic<int> started{0};
  std::atomic<int> made{0};
  std::vector<std::vector<std::string>> names(kThreads);
  std::vector<std::vector<int>> ports(kThreads);
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread waits until all 8 have started, so their set-ups overlap.
      ++started;
      while (started < kThreads) std::this_thread::yield();
      std::vector<std::unique_ptr<Socket>> mine;
      // A failure is recorded as text per thread and checked after the join.
      try {
        for (int i = 0; i < kEach; ++i) {
          mine.push_back(std::make_unique<Socket>());
          if (mine.back()->createLocal(nullptr) != CommChan::OK) failures[size_t(t)] += "local ";
          names[size_t(t)].push_back(mine.back()->getName());
          mine.push_back(std::make_unique<Socket>());
          int port = 0;
          // Each thread makes 3 Unix-domain and 3 TCP listeners, one of each kind per round.
          if (mine.back()->createRemote(port) != CommChan::OK) failures[size_t(t)] += "remote ";
          ports[size_t(t)].push_back(port);
        }
      } catch (UtlExcept const& e) {
        failures[size_t(t)] += reasonOf(e);
      }
      // All stay open until every thread has made its own.
      ++made;
      while (made < kThreads) std::this_thread::yield();
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> distinctNames;
  std::set<int> distinctPorts;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[size_t(t)], "") << t;
    distinctNames.insert(names[size_t(t)].begin(), names[size_t(t)].end());
    for (int port : ports[size_t(t)]) {
      EXPECT_GE(port, base);
      EXPECT_LE(port, base + 63);
      distinctPorts.insert(port);
    }
  }
  // 8 threads times 3 gives 24 listeners of each kind, and no name or port may be given twice.
  EXPECT_EQ(distinctNames.size(), size_t(kThreads * kEach));
  EXPECT_EQ(distinctPorts.size(), size_t(kThreads * kEach));
}

// A port-range setting that is rejected, with the fatal reason expected for it.
struct BadRange {
  char const* name;
  char const* setting;
  char const* reason;
};

// Prints the setting text when gtest shows a parameter.
void PrintTo(BadRange const& range, std::ostream* out) { *out << range.setting; }

class InvalidPortRange : public SocketTest, public ::testing::WithParamInterface<BadRange> {};

TEST_P(InvalidPortRange, IsFatalAtEveryTcpListen) {
  ASSERT_EQ(::setenv("SP_COMMCHAN_USE_PORT_RANGE", GetParam().setting, 1), 0);
  MessageHandling quiet(16, nullptr);
  Socket listener;
  int port = 0;
  // The bad setting makes createRemote end in a fatal report of myBind.
  UtlExcept e = catchUtlExcept([&] { listener.createRemote(port); });
  EXPECT_EQ(methodOf(e), "Socket::myBind");
  EXPECT_EQ(reasonOf(e), GetParam().reason);
  // The setting was read once: mending the variable changes nothing.
  ASSERT_EQ(::setenv("SP_COMMCHAN_USE_PORT_RANGE", "40000&40010", 1), 0);
  // The same reason comes again, because the range is not read a second time.
  e = catchUtlExcept([&] { listener.createRemote(port); });
  EXPECT_EQ(reasonOf(e), GetParam().reason);
  // A Unix-domain listener does not look at it.
  Socket local;
  // The port range applies only to TCP listeners.
  EXPECT_EQ(local.createLocal(nullptr), CommChan::OK);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, InvalidPortRange,
    ::testing::Values(BadRange{"FirstTooLow", "1024&2000", "Invalid port range specified (1024:2000)!"},
                      BadRange{"Reversed", "3000&2000", "Invalid port range specified (3000:2000)!"},
                      BadRange{"LastTooLow", "3000&1000", "Invalid port range specified (3000:1000)!"},
                      BadRange{"LastTooHigh", "60000&70000", "Invalid port range specified (60000:70000)!"}),
    [](::testing::TestParamInfo<BadRange> const& info) { return std::string(info.param.name); });

TEST_F(SocketTest, TakenPortGivesInUse) {
  int port = 0;
  // The raw listener holds the port that the channel then asks for.
  Fd holder = rawListen(port);
  Socket listener;
  // The bind failure is printed to stdout; the test captures it to check the text.
  testing::internal::CaptureStdout();
  CommChan::StatusType status = listener.createRemote(port);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, CommChan::INUSE);
  EXPECT_EQ(out, "Socket::myBind error 98\n");
}

// --- Unix domain -------------------------------------------------------------------------------

bool isSocketFile(std::string const& name, mode_t* mode = nullptr) {
  struct stat s;
  // lstat does not follow a symbolic link, so only a socket file itself counts; the mode is masked
  // to its permission bits.
  if (::lstat(name.c_str(), &s) != 0) return false;
  if (mode) *mode = s.st_mode & 0777;
  return S_ISSOCK(s.st_mode);
}

TEST_F(SocketTest, LocalListenersNameTheirFilesAfterProcessAndSequence) {
  Socket a, b;
  ASSERT_EQ(a.createLocal(nullptr), CommChan::OK);
  // A null name and an empty name both make a name of the channel's choosing.
  ASSERT_EQ(b.createLocal(""), CommChan::OK);
  std::smatch ma, mb;
  std::string na = a.getName(), nb = b.getName();
  std::regex form("/tmp/Socket_" + std::to_string(hUtl::getpid()) + "\\.([0-9]+)");
  ASSERT_TRUE(std::regex_match(na, ma, form)) << na;
  ASSERT_TRUE(std::regex_match(nb, mb, form)) << nb;
  // Two listeners made one after the other in this thread take consecutive sequence numbers.
  EXPECT_EQ(std::stoi(mb[1]), std::stoi(ma[1]) + 1);
  mode_t mode = 0;
  ASSERT_TRUE(isSocketFile(na, &mode));
  // Only the owner may read and write the socket file.
  EXPECT_EQ(mode, 0600u);  // the owner's only
  EXPECT_TRUE(isSocketFile(nb));
  // A local address is "Address:" followed by the file name.
  EXPECT_EQ(std::string(a.getAddress().getAddress().c_str()), "Address:" + na);
  EXPECT_EQ(std::string(a.getAddress().getFilename().c_str()), na);
}

TEST_F(SocketTest, LocalListenerTakesTheNextNameWhenOneIsTaken) {
  Socket first;
  ASSERT_EQ(first.createLocal(nullptr), CommChan::OK);
  std::string name = first.getName();
  // The stem runs up to and including the last '.', so a name ending in ".12" gives number 12.
  std::string stem = name.substr(0, name.rfind('.') + 1);
  int number = std::stoi(name.substr(stem.size()));
  // The names the next two sockets would take exist already, one of them
  // another user's.
  std::string taken1 = stem + std::to_string(number + 1);
  std::string taken2 = stem + std::to_string(number + 2);
  // Plain files in place of the next two names make the channel skip both, so the next name takes
  // number + 3.
  std::ofstream(taken1) << "x";
  std::ofstream(taken2) << "y";
  // Only root can give a file to another user, so the other-user case runs only under root.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(taken2.c_str(), kNobody, kNobody), 0);
  }
  {
    hHandle<CommChan> next = CommChanMaker::local(nullptr);
    EXPECT_EQ(std::string(next->getName()), stem + std::to_string(number + 3));
    EXPECT_TRUE(isSocketFile(next->getName()));
    Socket client;
    // The channel's file accepts connections; the block ends with both channels closed.
    EXPECT_EQ(client.connectLocal(next->getName()), CommChan::OK);
  }
  // The files of those names are left as they were.
  EXPECT_EQ(TestDirectory::read(taken1), "x");
  EXPECT_EQ(TestDirectory::read(taken2), "y");
  ::unlink(taken1.c_str());
  ::unlink(taken2.c_str());
  // A name given by the caller is never replaced.
  testing::internal::CaptureStdout();
  Socket named;
  // A name given by the caller that already exists gives INUSE instead of the next free name.
  EXPECT_EQ(named.createLocal(name.c_str()), CommChan::INUSE);
  testing::internal::GetCapturedStdout();
}

TEST_F(SocketTest, LocalChannelsHaveNoHandshake) {
  Socket listener;
  ASSERT_EQ(listener.createLocal(nullptr), CommChan::OK);
  // A raw local peer sends nothing before data, and none is needed.
  Fd peer = rawConnectLocal(listener.getName());
  ASSERT_GE(peer.get(), 0);
  int value = 0x01020304;
  ASSERT_EQ(listener.sendInt32(&value, 1), CommChan::OK);
  Bytes got = readBytes(peer.get(), 4);
  ASSERT_EQ(got.size(), 4u);
  // The listener's data comes first on the stream, with no word before it.
  EXPECT_EQ(std::memcmp(got.data(), &value, 4), 0);  // the data, no word before it
  // Nothing else comes within 50 ms.
  EXPECT_FALSE(readable(peer.get(), 50));
  ASSERT_TRUE(writeAll(peer.get(), got));
  int back = 0;
  ASSERT_EQ(listener.receiveInt32(&back, 1), CommChan::OK);
  EXPECT_EQ(back, value);

  // The connecting end sends nothing of its own either.
  Socket client;
  ASSERT_EQ(client.connectLocal(listener.getName()), CommChan::OK);
  // This accept replaces the raw peer with the client.
  ASSERT_EQ(listener.accept(), CommChan::OK);
  ASSERT_EQ(client.sendInt32(&value, 1), CommChan::OK);
  ASSERT_EQ(listener.receiveInt32(&back, 1), CommChan::OK);
  EXPECT_EQ(back, value);
  expectEveryTypeArrives(client, listener);
  expectEveryTypeArrives(listener, client);
}

TEST_F(SocketTest, ClosingALocalListenerRemovesItsFileOnce) {
  Socket listener;
  ASSERT_EQ(listener.createLocal(nullptr), CommChan::OK);
  std::string name = listener.getName();
  Socket client;
  ASSERT_EQ(client.connectLocal(name.c_str()), CommChan::OK);
  // Only the channel that bound the file removes it, and a connecting end did not bind it.
  client.close();  // the connecting end leaves the listener's file alone
  EXPECT_TRUE(isSocketFile(name));
  listener.close();
  EXPECT_FALSE(isSocketFile(name));
  // A file made under the same name afterwards is not the channel's.
  std::ofstream(name) << "x";
  // A second close after the first has removed the file leaves the new file alone.
  listener.close();
  EXPECT_TRUE(hUtl::fileExists(name.c_str()));
  ::unlink(name.c_str());
}

TEST_F(SocketTest, LocalListenerOnAnExistingFileIsInUseAndLeavesItAlone) {
  Socket owner;
  ASSERT_EQ(owner.createLocal(nullptr), CommChan::OK);
  {
    Socket second;
    testing::internal::CaptureStdout();
    // Binding a second listener to the owner's existing file gives INUSE and prints the bind
    // error.
    CommChan::StatusType status = second.createLocal(owner.getName());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, CommChan::INUSE);
    EXPECT_EQ(out, "Socket::createLocal-bind error 98\n");
  }
  // The failed listener leaves the owner's file in place, and it still takes connections.
  EXPECT_TRUE(isSocketFile(owner.getName()));
  Socket client;
  EXPECT_EQ(client.connectLocal(owner.getName()), CommChan::OK);
}

TEST_F(SocketTest, LocalNamesMustFitASocketAddress) {
  // "/tmp/" is 5 characters and 102 more make 107, which leaves room in a sun_path of 108 bytes
  // for the terminating NUL.
  std::string longest = "/tmp/" + std::string(102, 'n');  // 107 characters
  ::unlink(longest.c_str());
  {
    Socket listener;
    ASSERT_EQ(listener.createLocal(longest.c_str()), CommChan::OK);
    Socket client;
    EXPECT_EQ(client.connectLocal(longest.c_str()), CommChan::OK);
  }
  std::string tooLong = longest + "x";
  MessageHandling quiet(16, nullptr);
  Socket listener;
  UtlExcept e = catchUtlExcept([&] { listener.createLocal(tooLong.c_str()); });
  EXPECT_EQ(methodOf(e), "Socket::createLocal");
  // One character more is fatal, and the reason gives the limit.
  EXPECT_EQ(reasonOf(e), "The socket name " + tooLong + " is too long (at most 107 characters).");
  e = catchUtlExcept([&] { listener.connectLocal(tooLong.c_str()); });
  EXPECT_EQ(methodOf(e), "Socket::connectLocal");
  // A connecting end needs a name; an empty one is fatal.
  e = catchUtlExcept([&] { listener.connectLocal(""); });
  EXPECT_EQ(reasonOf(e), "A name must be given for the local connection");
  // Connecting to a file that does not exist is fatal, with the connect error number in the
  // reason.
  e = catchUtlExcept([&] { listener.connectLocal("/tmp/no-such-socket-file"); });
  EXPECT_EQ(reasonOf(e), "Error 2 from connect");
  // The name that was too long never became a file.
  EXPECT_FALSE(hUtl::fileExists(tooLong.c_str()));
}

// Another user's process that sent the byte-order word and a message and
// closed before the listener looked: its socket is no longer listed with its
// owner, and the listener must not take the message (over IPv4 and from an
// IPv4-mapped IPv6 socket).
TEST_F(SocketTest, TcpListenerRefusesAPeerOfAnotherUserThatClosedBeforeTheCheck) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  // The IPv4 round and the mapped round each run with a new listener.
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped" : "IPv4");
    int port = 0;
    hHandle<CommChan> listener = CommChanMaker::remote(port);
    listener->setMiscTimeout(float(kWaitMs) / 1000);
    // 3 sent and closed, 4 no IPv6 on this host.
    int status = exitStatusOf(forkAsNobody([port, mapped] {
      Fd fd = mapped ? connectMapped(port) : rawConnect(port);
      // Exit status 4 means the host has no IPv6 for a mapped connect, so that round is skipped.
      if (fd.get() < 0) return mapped ? 4 : 11;
      std::int32_t const words[2] = {0x4B564C4F, 666};  // the byte-order word, then the message
      return writeAll(fd.get(), words, sizeof words) && closeOnceEndTaken(fd) ? 3 : 13;
    }));
    if (status == 4) continue;
    ASSERT_EQ(status, 3);
    // A peer of this user comes next.
    Fd ours = rawConnect(port);
    ASSERT_GE(ours.get(), 0);
    std::thread server([&] {
      Bytes word = readBytes(ours.get(), 4);
      writeAll(ours.get(), word);
      std::int32_t value = 5;
      writeAll(ours.get(), &value, 4);
    });
    std::vector<std::string> notices;
    MessageHandling handling(16, new MessageRecorder(notices));
    EXPECT_EQ(listener->accept(), CommChan::OK);
    server.join();
    EXPECT_EQ(notices, std::vector<std::string>{
                           "INFO:Socket::accept:Refused a connection from 127.0.0.1, which belongs to another user."});
    int got = 0;
    // The value received is 5 from this user's peer, not the 666 of the refused one.
    ASSERT_EQ(listener->receiveInt32(&got, 1), CommChan::OK);
    EXPECT_EQ(got, 5);
  }
}

TEST_F(SocketTest, LocalPeerThatClosesGivesClosedAndBroken) {
  Socket listener;
  ASSERT_EQ(listener.createLocal(nullptr), CommChan::OK);
  Socket client;
  ASSERT_EQ(client.connectLocal(listener.getName()), CommChan::OK);
  ASSERT_EQ(listener.accept(), CommChan::OK);
  client.close();
  int value = 0;
  // After the local peer closes, a receive gives CLOSED.
  EXPECT_EQ(listener.receiveInt32(&value, 1), CommChan::CLOSED);
  // A later send gives BROKEN.
  EXPECT_EQ(listener.sendInt32(&value, 1), CommChan::BROKEN);  // EPIPE, no signal
}

TEST_F(SocketTest, LocalListenerRefusesAPeerOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  Socket listener;
  ASSERT_EQ(listener.createLocal(nullptr), CommChan::OK);
  std::string name = listener.getName();
  // Another user cannot even reach the file ...
  auto peerAsNobody = [&](bool openFile) {
    // Opening the file to everyone lets the second child connect, so the refusal has to come from
    // the peer check.
    if (openFile) ::chmod(name.c_str(), 0666);
    return forkAsNobody([&] {
      Fd fd = rawConnectLocal(name);
      // Exit status 2 means the 0600 file kept the other user out with EACCES; 11 means the
      // connect failed for another reason.
      if (fd.get() < 0) return errno == EACCES ? 2 : 11;
      // The listener hangs up without a word.
      size_t before = 0;
      // Exit status 3 means the listener hung up having sent nothing.
      return endsWithin(fd.get(), before) && before == 0 ? 3 : 13;
    });
  };
  EXPECT_EQ(exitStatusOf(peerAsNobody(false)), 2);
  // ... and when it can, its connection is refused.
  pid_t child = peerAsNobody(true);
  // Its connection is waiting before the short wait begins, which only the
  // refusal may then end.
  ASSERT_TRUE(listener.waitOn(float(kWaitMs) / 1000, CommChan::READ));
  listener.setMiscTimeout(0.5f);
  MessageHandling quiet(16, nullptr);
  int value = 0;
  // The refused peer was the only one, so the accept inside the receive ends in TIMEOUT.
  EXPECT_EQ(listener.receiveInt32(&value, 1), CommChan::TIMEOUT);
  EXPECT_EQ(exitStatusOf(child), 3);
  // A peer of this user is taken.
  Socket client;
  ASSERT_EQ(client.connectLocal(name.c_str()), CommChan::OK);
  EXPECT_EQ(listener.accept(), CommChan::OK);
}

TEST_F(SocketTest, LocalListenerWithoutPeerTimesOut) {
  Socket listener;
  ASSERT_EQ(listener.createLocal(nullptr), CommChan::OK);
  listener.setMiscTimeout(0.2f);
  char c = 0;
  // A Unix-domain listener with no peer also ends its wait at the misc time-out.
  EXPECT_EQ(listener.sendChar8(&c, 1), CommChan::TIMEOUT);
}

TEST_F(SocketTest, NewSetUpClosesWhatWasOpen) {
  Socket s;
  ASSERT_EQ(s.createLocal(nullptr), CommChan::OK);
  std::string first = s.getName();
  int port = 0;
  // Making a TCP listener closes the earlier Unix-domain one and removes the file it owned.
  ASSERT_EQ(s.createRemote(port), CommChan::OK);
  EXPECT_FALSE(isSocketFile(first));
  // getName is empty for TCP.
  EXPECT_STREQ(s.getName(), "");
}

// --- expected peers ----------------------------------------------------------------------------

TEST_F(SocketTest, ListenerTakesOnlyTheExpectedPeers) {
  int port = 0;
  hHandle<CommChan> listener = CommChanMaker::remote(port);
  // The peer addresses are set after the listener is made, because every create and connect call
  // clears them.
  listener->setPeerAddresses({hString("127.0.0.9"), hString("127.0.0.10")});
  listener->setMiscTimeout(float(kWaitMs) / 1000);
  Fd stranger = connectFrom("127.0.0.5", port);
  ASSERT_GE(stranger.get(), 0);
  Fd expected = connectFrom("127.0.0.10", port);
  ASSERT_GE(expected.get(), 0);
  // The expected peer answers the listener's byte-order word with the same word.
  std::thread peer([&] {
    Bytes word = readBytes(expected.get(), 4);
    writeAll(expected.get(), word.data(), word.size());
  });
  std::vector<std::string> notices;
  MessageHandling handling(16, new channeltest::MessageRecorder(notices));
  int value = 7;
  // A single send refuses the stranger and takes the expected peer, which answers the word from
  // its thread.
  CommChan::StatusType status = listener->sendInt32(&value, 1);
  peer.join();
  ASSERT_EQ(status, CommChan::OK);
  EXPECT_EQ(notices,
            std::vector<std::string>{
                "INFO:Socket::accept:Refused a connection from 127.0.0.5, which is not an expected peer address."});
  // The stranger was closed without a word; the expected peer has the value.
  char c;
  ASSERT_TRUE(readable(stranger.get()));
  // The stranger gets the end of the stream or an error, and no word.
  EXPECT_LE(::recv(stranger.get(), &c, 1, 0), 0);
  int got = 0;
  ASSERT_TRUE(readAll(expected.get(), &got, 4));
  EXPECT_EQ(got, 7);
}

TEST_F(SocketTest, OnlyStrangersEndInATimeOut) {
  int port = 0;
  hHandle<CommChan> listener = CommChanMaker::remote(port);
  listener->setPeerAddresses({hString("127.0.0.9")});
  // Two strangers fill the 0.5 s wait, and neither is taken.
  listener->setMiscTimeout(0.5f);
  Fd first = connectFrom("127.0.0.5", port);
  Fd second = connectFrom("127.0.0.6", port);
  std::vector<std::string> notices;
  MessageHandling handling(16, new channeltest::MessageRecorder(notices));
  int value = 1;
  // Refusals do not end the wait; only the deadline does, after both strangers were turned away.
  EXPECT_EQ(listener->sendInt32(&value, 1), CommChan::TIMEOUT);
  EXPECT_EQ(notices.size(), 2u);
  // An empty list takes any peer again.
  listener->setPeerAddresses({});
  listener->setMiscTimeout(float(kWaitMs) / 1000);
  Fd third = connectFrom("127.0.0.5", port);
  std::thread peer([&] {
    Bytes word = readBytes(third.get(), 4);
    writeAll(third.get(), word.data(), word.size());
  });
  // The accept succeeds once the peer has echoed the listener's word.
  EXPECT_EQ(listener->accept(), CommChan::OK);
  peer.join();
}

}  // namespace
