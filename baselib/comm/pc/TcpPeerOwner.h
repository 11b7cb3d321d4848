#ifndef BASELIB_COMM_PC_TCPPEEROWNER_H
#define BASELIB_COMM_PC_TCPPEEROWNER_H

#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>

// Tells who owns the far end of an accepted TCP connection when that end is
// on this host, so that a listener can refuse a local process of another
// user as a Unix-domain listener does (whose kernel gives the peer's
// credentials directly).
//
// The owner is read from the kernel: the socket diagnostics (sock_diag
// netlink) look the one connection up; the TCP tables under /proc
// ("/proc/net/tcp" and "/proc/net/tcp6") serve when the diagnostics do not
// find it. A peer on another host has no socket here and is never looked up.
// Only an established socket that a process holds tells its owner: a socket
// its process has closed (FIN-WAIT, TIME-WAIT and the like) is listed with
// owner 0, which would pass for root.
//
//   int fd = ::accept(listener, nullptr, nullptr);
//   if (!TcpPeerOwner::mayTake(fd)) ::close(fd);  // another user's process
class TcpPeerOwner {
 public:
  enum Lookup { found, notFound, unavailable };

  // What the kernel tells of one socket.
  struct Entry {
    int state = 0;            // TCP state as the kernel numbers it (TCP_ESTABLISHED, ...)
    uid_t owner = 0;          // owner as listed: 0 also for a socket no process holds
    std::uint64_t inode = 0;  // inode of the socket's file: 0 when no process holds it
  };

  // Whether the peer of the connected IPv4 descriptor may be taken: a peer
  // on this host (a loopback address or one of this host's interfaces)
  // whose socket is established and held by a process of this process's
  // effective user, or a peer of another host. A local peer whose socket
  // cannot be found (it went away, or the kernel would not tell) or whose
  // owner is not known is not taken.
  static bool mayTake(int descriptor);
  // The same with the local peer's socket owned by the user given.
  static bool mayTake(int descriptor, uid_t owner);

  // Whether the entry tells its socket's owner: an established connection
  // that a process holds.
  static bool ownerKnown(Entry const& entry);

  // Whether the address is one of this host's: loopback (127/8) or the
  // address of one of its interfaces.
  static bool isThisHost(struct in_addr address);

  // The socket whose own end is peer and whose far end is local (both
  // IPv4), through the socket diagnostics.
  static Lookup fromDiagnostics(struct sockaddr_in const& peer, struct sockaddr_in const& local, Entry& entry);
  // The same through the TCP tables under /proc (IPv4 and IPv4-mapped IPv6
  // sockets).
  static Lookup fromProcTables(struct sockaddr_in const& peer, struct sockaddr_in const& local, Entry& entry);
  // The same through one table in the layout of /proc/net/tcp (family
  // AF_INET) or /proc/net/tcp6 (AF_INET6).
  static Lookup fromTable(char const* path, int family, struct sockaddr_in const& peer,
                          struct sockaddr_in const& local, Entry& entry);
};

#endif
