#include "baselib/comm/pc/TcpPeerOwner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "client/testing/ChannelTestSupport.h"

namespace {

using namespace channeltest;

sockaddr_in ownEnd(int fd) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return a;
}

sockaddr_in inet(char const* text, int port) {
  sockaddr_in a = loopback(port);
  ::inet_pton(AF_INET, text, &a.sin_addr);
  return a;
}

// The owner of the connecting end as each lookup finds it from the accepted
// end; -1 for a lookup that did not find it.
struct Owners {
  long diagnostics = -1;
  long tables = -1;
};

Owners ownersSeenFrom(int accepted) {
  sockaddr_in local = ownEnd(accepted);
  sockaddr_in peer;
  socklen_t n = sizeof peer;
  ::getpeername(accepted, reinterpret_cast<sockaddr*>(&peer), &n);
  Owners owners;
  uid_t uid = 0;
  if (TcpPeerOwner::fromDiagnostics(peer, local, uid) == TcpPeerOwner::found) owners.diagnostics = long(uid);
  uid = 0;
  if (TcpPeerOwner::fromProcTables(peer, local, uid) == TcpPeerOwner::found) owners.tables = long(uid);
  return owners;
}

// A dual-stack IPv6 socket connected to the IPv4 loopback port: the kernel
// keeps it in its IPv6 table.
Fd connectMapped(int port) {
  Fd fd(::socket(AF_INET6, SOCK_STREAM, 0));
  sockaddr_in6 a;
  std::memset(&a, 0, sizeof a);
  a.sin6_family = AF_INET6;
  a.sin6_port = htons(std::uint16_t(port));
  ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &a.sin6_addr);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return Fd();
  return fd;
}

TEST(TcpPeerOwner, ConnectionsOfThisUserAreFoundByBothLookups) {
  int port = 0;
  Fd listener = rawListen(port);
  long me = long(::geteuid());
  for (bool mapped : {false, true}) {
    Fd peer = mapped ? connectMapped(port) : rawConnect(port);
    if (mapped && peer.get() < 0) continue;  // no IPv6 on this host
    ASSERT_GE(peer.get(), 0);
    Fd accepted = rawAccept(listener.get());
    Owners owners = ownersSeenFrom(accepted.get());
    EXPECT_EQ(owners.tables, me) << mapped;
    EXPECT_EQ(owners.diagnostics, me) << mapped;
    EXPECT_TRUE(TcpPeerOwner::mayTake(accepted.get())) << mapped;
  }
}

TEST(TcpPeerOwner, ConnectionOfAnotherUserIsTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  int port = 0;
  Fd listener = rawListen(port);
  // The peer stays until the listener's end closes.
  pid_t child = forkAsNobody([port] {
    Fd fd = rawConnect(port);
    size_t before = 0;
    return fd.get() >= 0 && endsWithin(fd.get(), before) ? 3 : 13;
  });
  Fd accepted = rawAccept(listener.get());
  ASSERT_GE(accepted.get(), 0);
  Owners owners = ownersSeenFrom(accepted.get());
  EXPECT_EQ(owners.tables, long(kNobody));
  EXPECT_EQ(owners.diagnostics, long(kNobody));
  EXPECT_FALSE(TcpPeerOwner::mayTake(accepted.get()));
  accepted.reset();
  EXPECT_EQ(exitStatusOf(child), 3);
}

TEST(TcpPeerOwner, ConnectionThatDoesNotExistIsNotFound) {
  int port = 0;
  Fd listener = rawListen(port);
  Fd peer = rawConnect(port);
  Fd accepted = rawAccept(listener.get());
  sockaddr_in local = ownEnd(accepted.get());
  // The listener's own address and port, seen from a port nobody uses.
  int unused = 0;
  { Fd gone = rawListen(unused); }
  sockaddr_in stranger = inet("127.0.0.1", unused);
  uid_t uid = 12345;
  EXPECT_EQ(TcpPeerOwner::fromProcTables(stranger, local, uid), TcpPeerOwner::notFound);
  EXPECT_NE(TcpPeerOwner::fromDiagnostics(stranger, local, uid), TcpPeerOwner::found);
  EXPECT_EQ(uid, 12345u);
}

TEST(TcpPeerOwner, ThisHostIsLoopbackAndTheInterfaceAddresses) {
  EXPECT_TRUE(TcpPeerOwner::isThisHost(inet("127.0.0.1", 0).sin_addr));
  EXPECT_TRUE(TcpPeerOwner::isThisHost(inet("127.9.8.7", 0).sin_addr));
  EXPECT_FALSE(TcpPeerOwner::isThisHost(inet("192.0.2.1", 0).sin_addr));  // documentation range
  ifaddrs* all = nullptr;
  ASSERT_EQ(::getifaddrs(&all), 0);
  for (ifaddrs* a = all; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    sockaddr_in own;
    std::memcpy(&own, a->ifa_addr, sizeof own);
    EXPECT_TRUE(TcpPeerOwner::isThisHost(own.sin_addr)) << a->ifa_name;
  }
  ::freeifaddrs(all);
}

}  // namespace
