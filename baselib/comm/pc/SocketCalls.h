#ifndef BASELIB_COMM_PC_SOCKETCALLS_H
#define BASELIB_COMM_PC_SOCKETCALLS_H

#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <string>

// The system calls through which the communication libraries reach their
// peers, gathered in one process-wide table so that tests can script what a
// peer or the network answers where loopback cannot produce it (a host that
// is unreachable, a connect that is interrupted, a read that times out, a
// resolver that finds nothing). The table holds the system's own calls
// until something replaces an entry; the library never changes it.
//
//   ssize_t n = SocketCalls::get().read(fd, buffer, count);
struct SocketCalls {
  int (*connect)(int fd, sockaddr const* address, socklen_t length);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*writev)(int fd, iovec const* pieces, int count);
  int (*accept)(int fd, sockaddr* address, socklen_t* length);
  int (*getaddrinfo)(char const* host, char const* service, addrinfo const* hints, addrinfo** result);
  int (*getnameinfo)(sockaddr const* address, socklen_t length, char* host, socklen_t hostLength, char* service,
                     socklen_t serviceLength, int flags);
  // Waits the seconds (the library's pauses between retries).
  void (*sleep)(unsigned seconds);
  // Reads or changes a descriptor's flags (fcntl with an integer argument).
  int (*fcntl)(int fd, int command, int argument);
  // Sends with flags (a piece that more data is to follow, say).
  ssize_t (*sendmsg)(int fd, msghdr const* message, int flags);

  // The process's table.
  static SocketCalls& get();
  // The system's own calls.
  static SocketCalls const& system();

  // Resolves a host name to its first IPv4 address through the table's
  // getaddrinfo; 0 on success, else the resolver's code.
  static int resolve(std::string const& host, sockaddr_in& address);
};

#endif
