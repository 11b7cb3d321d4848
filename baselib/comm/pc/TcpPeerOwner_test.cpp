#include "baselib/comm/pc/TcpPeerOwner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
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

sockaddr_in farEnd(int fd) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  socklen_t n = sizeof a;
  ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return a;
}

// The owner of the connecting end as each lookup finds it from the accepted
// end; -1 for a lookup that did not find it or whose entry does not tell the
// owner.
struct Owners {
  long diagnostics = -1;
  long tables = -1;
};

long ownerOf(TcpPeerOwner::Lookup lookup, TcpPeerOwner::Entry const& entry) {
  return lookup == TcpPeerOwner::found && TcpPeerOwner::ownerKnown(entry) ? long(entry.owner) : -1;
}

Owners ownersSeenFrom(int accepted) {
  sockaddr_in local = ownEnd(accepted);
  sockaddr_in peer = farEnd(accepted);
  Owners owners;
  TcpPeerOwner::Entry entry;
  owners.diagnostics = ownerOf(TcpPeerOwner::fromDiagnostics(peer, local, entry), entry);
  entry = TcpPeerOwner::Entry();
  owners.tables = ownerOf(TcpPeerOwner::fromProcTables(peer, local, entry), entry);
  return owners;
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
  TcpPeerOwner::Entry entry;
  entry.owner = 12345;
  EXPECT_EQ(TcpPeerOwner::fromProcTables(stranger, local, entry), TcpPeerOwner::notFound);
  EXPECT_NE(TcpPeerOwner::fromDiagnostics(stranger, local, entry), TcpPeerOwner::found);
  EXPECT_EQ(entry.owner, 12345u);
}

// A peer that sent its bytes and closed before the listener looked: its
// socket, no longer held by a process, is listed with owner 0 and tells
// nothing of who sent them. It is refused whoever it was, over IPv4 and as an
// IPv4-mapped IPv6 socket.
TEST(TcpPeerOwner, PeerThatClosedBeforeTheCheckIsRefused) {
  int port = 0;
  Fd listener = rawListen(port);
  ASSERT_GE(listener.get(), 0);
  for (bool asNobody : {false, true}) {
    if (asNobody && ::geteuid() != 0) continue;  // needs root to run a peer as another user
    for (bool mapped : {false, true}) {
      SCOPED_TRACE(std::string(asNobody ? "nobody" : "this user") + (mapped ? ", mapped" : ""));
      // 3 sent and closed, 4 no IPv6 on this host.
      auto sendAndClose = [port, mapped] {
        Fd fd = mapped ? connectMapped(port) : rawConnect(port);
        if (fd.get() < 0) return mapped ? 4 : 11;
        return writeAll(fd.get(), "hello", 5) && closeOnceEndTaken(fd) ? 3 : 13;
      };
      int status = asNobody ? exitStatusOf(forkAsNobody(sendAndClose)) : sendAndClose();
      if (status == 4) continue;
      ASSERT_EQ(status, 3);
      Fd accepted = rawAccept(listener.get());
      ASSERT_GE(accepted.get(), 0);
      sockaddr_in local = ownEnd(accepted.get());
      sockaddr_in peer = farEnd(accepted.get());
      TcpPeerOwner::Entry entry;
      ASSERT_EQ(TcpPeerOwner::fromDiagnostics(peer, local, entry), TcpPeerOwner::found);
      EXPECT_EQ(entry.state, TCP_FIN_WAIT2);
      EXPECT_FALSE(TcpPeerOwner::ownerKnown(entry));
      entry = TcpPeerOwner::Entry();
      ASSERT_EQ(TcpPeerOwner::fromProcTables(peer, local, entry), TcpPeerOwner::found);
      EXPECT_EQ(entry.state, TCP_FIN_WAIT2);
      EXPECT_FALSE(TcpPeerOwner::ownerKnown(entry));
      EXPECT_FALSE(TcpPeerOwner::mayTake(accepted.get()));
      EXPECT_FALSE(TcpPeerOwner::mayTake(accepted.get(), 0));
      // The bytes are there all the same: only the check keeps them out.
      char got[5];
      EXPECT_TRUE(readAll(accepted.get(), got, 5));
    }
  }
}

// A table in the layout of /proc/net/tcp or /proc/net/tcp6 with the lines a
// listener on 127.0.0.1:56129 may meet: the address words as this host
// writes them (IPv4, or IPv4-mapped IPv6 for tcp6).
std::string tableLine(int family, int slot, int ownPort, int remotePort, char const* rest) {
  unsigned char const loopbackBytes[4] = {127, 0, 0, 1};
  unsigned char const mappedBytes[4] = {0, 0, 0xFF, 0xFF};
  std::uint32_t address;
  std::uint32_t mappedWord;
  std::memcpy(&address, loopbackBytes, 4);
  std::memcpy(&mappedWord, mappedBytes, 4);
  char hex[40];
  if (family == AF_INET)
    std::snprintf(hex, sizeof hex, "%08X", unsigned(address));
  else
    std::snprintf(hex, sizeof hex, "0000000000000000%08X%08X", unsigned(mappedWord), unsigned(address));
  char line[256];
  std::snprintf(line, sizeof line, "%4d: %s:%04X %s:%04X %s\n", slot, hex, ownPort, hex, remotePort, rest);
  return line;
}

TEST(TcpPeerOwner, TableLinesGiveStateOwnerAndInodeOfThePeersSocketOnly) {
  TestDirectory directory;
  int const listenerPort = 56129;
  struct Case {
    int port;        // the peer's
    char const* rest;  // state and the rest as the kernel writes them
    int state;
    uid_t owner;
    std::uint64_t inode;
    bool ownerKnown;
  };
  Case const cases[] = {
      {40000, "01 00000000:00000000 00:00000000 00000000 65534        0 96000 1 0000000000000000 20 4 30 10 -1", 1,
       65534, 96000, true},
      // Closed by its process: FIN-WAIT-1 keeps the owner but has no file;
      // FIN-WAIT-2 and TIME-WAIT are listed with neither.
      {40001, "04 00000001:00000000 01:00000012 00000000 65534        0 0 2 0000000000000000 20 0 0 11 -1", 4, 65534,
       0, false},
      {40002, "05 00000000:00000000 03:0000173E 00000000     0        0 0 3 0000000000000000", 5, 0, 0, false},
      {40003, "06 00000000:00000000 03:00001000 00000000     0        0 0 3 0000000000000000", 6, 0, 0, false},
      // Held by a process but not established.
      {40004, "08 00000000:00000000 00:00000000 00000000 65534        0 97000 1 0000000000000000 20 4 31 10 -1", 8,
       65534, 97000, false},
      // Established, held by no process yet (in a listener's queue).
      {40005, "01 00000000:00000000 00:00000000 00000000     0        0 0 1 0000000000000000 20 4 30 10 -1", 1, 0, 0,
       false},
  };
  std::string const headings =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
  char const* const listening =
      "0A 00000000:00000000 00:00000000 00000000     0        0 95750 1 0000000000000000 100 0 0 10 0";
  for (int family : {AF_INET, AF_INET6}) {
    std::string table = headings + tableLine(family, 0, listenerPort, 0, listening);
    int slot = 1;
    for (Case const& c : cases) {
      table += tableLine(family, slot++, c.port, listenerPort, c.rest);
      // The accepted end of the same connection, owned by the listener's user.
      table += tableLine(family, slot++, listenerPort, c.port,
                         "08 00000000:00000006 00:00000000 00000000     0        0 95751 1 0000000000000000 20 4 "
                         "31 10 -1");
    }
    std::string path = directory.write(family == AF_INET ? "tcp" : "tcp6", table);
    sockaddr_in local = inet("127.0.0.1", listenerPort);
    for (Case const& c : cases) {
      SCOPED_TRACE(std::to_string(family == AF_INET ? 4 : 6) + " " + std::to_string(c.port));
      TcpPeerOwner::Entry entry;
      ASSERT_EQ(TcpPeerOwner::fromTable(path.c_str(), family, inet("127.0.0.1", c.port), local, entry),
                TcpPeerOwner::found);
      EXPECT_EQ(entry.state, c.state);
      EXPECT_EQ(entry.owner, c.owner);
      EXPECT_EQ(entry.inode, c.inode);
      EXPECT_EQ(TcpPeerOwner::ownerKnown(entry), c.ownerKnown);
    }
    // A peer the table does not list; the other family's table; no table.
    TcpPeerOwner::Entry entry;
    EXPECT_EQ(TcpPeerOwner::fromTable(path.c_str(), family, inet("127.0.0.1", 40009), local, entry),
              TcpPeerOwner::notFound);
    EXPECT_EQ(TcpPeerOwner::fromTable(path.c_str(), family == AF_INET ? AF_INET6 : AF_INET, inet("127.0.0.1", 40000),
                                      local, entry),
              TcpPeerOwner::notFound);
    EXPECT_EQ(TcpPeerOwner::fromTable(directory.file("none").c_str(), family, inet("127.0.0.1", 40000), local, entry),
              TcpPeerOwner::unavailable);
  }
  // A line longer than any of the kernel's, whose rest would read as the
  // peer's line: the rest is no line of its own.
  std::string padded = tableLine(AF_INET, 0, listenerPort, 0, listening);
  padded.pop_back();
  padded.resize(511, ' ');
  std::string path =
      directory.write("long", headings + padded + tableLine(AF_INET, 1, 40000, listenerPort, cases[0].rest));
  TcpPeerOwner::Entry entry;
  EXPECT_EQ(TcpPeerOwner::fromTable(path.c_str(), AF_INET, inet("127.0.0.1", 40000), inet("127.0.0.1", listenerPort),
                                    entry),
            TcpPeerOwner::notFound);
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
