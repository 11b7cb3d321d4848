#ifndef BASELIB_COMM_PC_TCPPEEROWNER_H
#define BASELIB_COMM_PC_TCPPEEROWNER_H

#include <netinet/in.h>
#include <sys/types.h>

// Tells who owns the far end of an accepted TCP connection when that end is
// on this host, so that a listener can refuse a local process of another
// user as a Unix-domain listener does (whose kernel gives the peer's
// credentials directly).
//
// The owner is read from the kernel: the socket diagnostics (sock_diag
// netlink) look the one connection up; the TCP tables under /proc
// ("/proc/net/tcp" and "/proc/net/tcp6") serve when the diagnostics do not
// find it. A peer on another host has no socket here and is never looked up.
class TcpPeerOwner {
 public:
  enum Lookup { found, notFound, unavailable };

  // Whether the peer of the connected IPv4 descriptor may be taken: a peer
  // on this host (a loopback address or one of this host's interface
  // addresses) whose socket belongs to this process's effective user, or a
  // peer of another host. A local peer whose socket cannot be found (it went
  // away, or the kernel would not tell) is not taken.
  static bool mayTake(int descriptor);
  // The same with the local peer's socket owned by the user given.
  static bool mayTake(int descriptor, uid_t owner);

  // Whether the address is one of this host's: loopback (127/8) or the
  // address of one of its interfaces.
  static bool isThisHost(struct in_addr address);

  // The owner of the socket whose own end is peer and whose far end is local
  // (both IPv4), through the socket diagnostics.
  static Lookup fromDiagnostics(struct sockaddr_in const& peer, struct sockaddr_in const& local, uid_t& uid);
  // The same through the TCP tables under /proc (IPv4 and IPv4-mapped IPv6
  // sockets).
  static Lookup fromProcTables(struct sockaddr_in const& peer, struct sockaddr_in const& local, uid_t& uid);
};

#endif
