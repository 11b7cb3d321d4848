#ifndef CLIENT_TESTING_CHANNELTESTSUPPORT_H
#define CLIENT_TESTING_CHANNELTESTSUPPORT_H

// Test support for the channel tests (included by tests only): a release
// with an empty system-property table, raw loopback peers made with plain
// system calls, and bounded reads and writes on them.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "utility/testing/TestDirectory.h"
#include "utility/testing/TestSupport.h"
#include "utility/testing/UtilityTables.h"

namespace channeltest {

// Waits of the tests, in milliseconds: long enough never to run out on a
// loaded machine (a stand-in started there may take seconds to run), short
// enough to end a test that went wrong.
constexpr int kWaitMs = 30000;

// A release directory with an empty system-property table, so that looking
// a property up finds only what the test puts into the environment. The
// utility tables are fresh while it lives, and the environment and the
// current directory are restored when it goes.
class Release {
 public:
  Release() {
    ::setenv("HREL", myDir.file("rel").c_str(), 1);
    ::setenv("HESK_DOMAIN", "example.org", 1);
    ::setenv("HDATABASES_DATABASECONFIG", myDir.file("missing.ini").c_str(), 1);
    ::unsetenv("SP_COMMCHAN_USE_PORT_RANGE");
    ::unsetenv("SP_COMMCHAN_VERBOSE");
    myDir.write("rel/SystemFiles/SystemPropertyTable2.txt", "");
    myDir.enter();
  }
  TestDirectory const& dir() const { return myDir; }

 private:
  UtilityTablesScope myTables;
  TestDirectory myDir;
};

// The shared recorder of errors and notices, under the name these tests use.
using ::MessageRecorder;

// A descriptor closed at the end of the scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : myFd(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : myFd(other.myFd) { other.myFd = -1; }
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      myFd = other.myFd;
      other.myFd = -1;
    }
    return *this;
  }
  int get() const { return myFd; }
  void reset() {
    if (myFd >= 0) ::close(myFd);
    myFd = -1;
  }

 private:
  int myFd;
};

inline sockaddr_in loopback(int port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(std::uint16_t(port));
  return a;
}

// A TCP listener on the loopback interface, on port (0: any); port comes
// back holding the port in use. -1 when the port cannot be bound.
inline Fd rawListen(int& port, int backlog = 5) {
  Fd fd(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in a = loopback(port);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return Fd();
  if (::listen(fd.get(), backlog) != 0) return Fd();
  socklen_t n = sizeof a;
  ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &n);
  port = ntohs(a.sin_port);
  return fd;
}

// A socket bound to port on any interface without listening (it takes the
// port); -1 when the port cannot be bound.
inline Fd rawBind(int port) {
  Fd fd(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in a = loopback(port);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return Fd();
  return fd;
}

inline Fd rawConnect(int port) {
  Fd fd(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in a = loopback(port);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return Fd();
  return fd;
}

// A dual-stack IPv6 socket connected to the IPv4 loopback port (the kernel
// keeps it in its IPv6 table); -1 when it cannot connect (no IPv6 here).
inline Fd connectMapped(int port) {
  Fd fd(::socket(AF_INET6, SOCK_STREAM, 0));
  sockaddr_in6 a;
  std::memset(&a, 0, sizeof a);
  a.sin6_family = AF_INET6;
  a.sin6_port = htons(std::uint16_t(port));
  ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &a.sin6_addr);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return Fd();
  return fd;
}

// A TCP connection to the loopback port from the loopback address source.
inline Fd connectFrom(char const* source, int port) {
  Fd fd(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in from = loopback(0);
  ::inet_pton(AF_INET, source, &from.sin_addr);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) return Fd();
  sockaddr_in to = loopback(port);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return Fd();
  return fd;
}

inline Fd rawConnectLocal(std::string const& name) {
  Fd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un a;
  std::memset(&a, 0, sizeof a);
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, name.c_str(), sizeof a.sun_path - 1);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return Fd();
  return fd;
}

// Accepts one connection within the tests' wait.
inline Fd rawAccept(int listener) {
  pollfd p{listener, POLLIN, 0};
  if (::poll(&p, 1, kWaitMs) != 1) return Fd();
  return Fd(::accept(listener, nullptr, nullptr));
}

// Whether fd becomes readable (data, end or error) within ms milliseconds.
inline bool readable(int fd, int ms = kWaitMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) == 1;
}

// Reads exactly n bytes, each wait bounded; false at the end of the data,
// on an error or when the wait ran out.
inline bool readAll(int fd, void* buffer, size_t n) {
  char* p = static_cast<char*>(buffer);
  while (n > 0) {
    if (!readable(fd)) return false;
    ssize_t got = ::recv(fd, p, n, 0);
    if (got <= 0) return false;
    p += got;
    n -= size_t(got);
  }
  return true;
}

inline std::vector<unsigned char> readBytes(int fd, size_t n) {
  std::vector<unsigned char> bytes(n);
  if (!readAll(fd, bytes.data(), n)) bytes.clear();
  return bytes;
}

inline bool writeAll(int fd, void const* buffer, size_t n) {
  char const* p = static_cast<char const*>(buffer);
  while (n > 0) {
    ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    p += sent;
    n -= size_t(sent);
  }
  return true;
}

// Reads until the connection ends; true when it ends within the tests'
// wait. before receives the number of bytes that came first.
inline bool endsWithin(int fd, size_t& before) {
  before = 0;
  char buffer[256];
  for (;;) {
    if (!readable(fd)) return false;
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return true;
    before += size_t(got);
  }
}

// Sends the end of the data and closes fd once the far end has taken the end
// (the connection is then in FIN-WAIT-2, where the kernel no longer lists
// the socket with its owner); false when that does not come within the
// tests' wait.
inline bool closeOnceEndTaken(Fd& fd) {
  if (::shutdown(fd.get(), SHUT_WR) != 0) return false;
  for (int waited = 0; waited < kWaitMs; ++waited) {
    tcp_info info;
    socklen_t n = sizeof info;
    if (::getsockopt(fd.get(), IPPROTO_TCP, TCP_INFO, &info, &n) != 0) return false;
    if (info.tcpi_state == TCP_FIN_WAIT2) {
      fd.reset();
      return true;
    }
    ::usleep(1000);
  }
  return false;
}

// The user and group of the peers that run as another user.
constexpr unsigned kNobody = 65534;

// Runs body in a child process as the user and group kNobody; the child's
// exit status is what body gives (100 when it cannot become that user).
// Needs root; gives the child's process id.
inline pid_t forkAsNobody(std::function<int()> const& body) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(100);
    ::_exit(body());
  }
  return child;
}

// Waits for the child; its exit status, or -1 when it did not exit.
inline int exitStatusOf(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline bool writeAll(int fd, std::vector<unsigned char> const& bytes) {
  return writeAll(fd, bytes.data(), bytes.size());
}

// The bytes of each element of size bytes in reverse order.
inline std::vector<unsigned char> reversedElements(void const* data, size_t count, size_t size) {
  std::vector<unsigned char> out(count * size);
  unsigned char const* in = static_cast<unsigned char const*>(data);
  for (size_t i = 0; i < count; ++i)
    for (size_t b = 0; b < size; ++b) out[i * size + b] = in[i * size + size - 1 - b];
  return out;
}

}  // namespace channeltest

#endif
