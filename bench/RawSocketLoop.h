#ifndef BENCH_RAWSOCKETLOOP_H
#define BENCH_RAWSOCKETLOOP_H

// The baseline of the data-server read benchmarks: the same bytes moved
// between two processes over a Unix-domain socket pair with plain write and
// read calls. A child process writes the bytes it was given for every
// command byte it reads; this process reads them into the caller's buffer.
// Both ends have the socket buffers the data-server client gives its
// channels (Socket::getDefaultBufferSize), so that the loop and the client
// move the bytes through buffers of one size.

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

#include "bench/EchoPeer.h"
#include "client/Socket.h"

namespace benchsupport {

class RawSocketLoop {
 public:
  // The child sends data (which must stay as it is while the loop lives)
  // for each read.
  explicit RawSocketLoop(std::vector<char> const& data) : myBytes(data.size()) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
    int const size = Socket::getDefaultBufferSize();
    for (int fd : fds) {
      ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    myChild = ::fork();
    if (myChild == 0) {
      ::close(fds[0]);
      char command = 0;
      while (::read(fds[1], &command, 1) == 1 && command == 1)
        if (!writeAll(fds[1], data.data(), data.size())) break;
      ::_exit(0);
    }
    ::close(fds[1]);
    myFd = fds[0];
  }
  ~RawSocketLoop() {
    if (myFd >= 0) {
      char quit = 0;
      ssize_t w = ::write(myFd, &quit, 1);
      (void)w;
      ::close(myFd);
    }
    if (myChild > 0) ::waitpid(myChild, nullptr, 0);
  }
  RawSocketLoop(RawSocketLoop const&) = delete;
  RawSocketLoop& operator=(RawSocketLoop const&) = delete;

  // Has the child send its bytes and reads them into `into` (at least as
  // long as the data); false when the transfer failed.
  bool read(char* into) {
    char command = 1;
    return myFd >= 0 && ::write(myFd, &command, 1) == 1 && echopeer::readAll(myFd, into, myBytes);
  }

 private:
  static bool writeAll(int fd, char const* p, std::size_t n) {
    while (n > 0) {
      ssize_t w = ::write(fd, p, n);
      if (w <= 0) return false;
      p += w;
      n -= std::size_t(w);
    }
    return true;
  }

  std::size_t myBytes;
  int myFd = -1;
  pid_t myChild = -1;
};

}  // namespace benchsupport

#endif
