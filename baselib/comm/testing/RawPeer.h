#ifndef BASELIB_COMM_TESTING_RAWPEER_H
#define BASELIB_COMM_TESTING_RAWPEER_H

// Test support of the base communication: a peer that speaks raw bytes on a
// stream socket, so that a test can send any header bytes, in either byte
// order, in pieces, and read exactly what the library wrote. Every wait is
// bounded.
//
//   commtest::RawPeer peer = commtest::RawPeer::local(path);
//   peer.write(commtest::frame(7, "abc", commtest::kOtherOrder), {5, 3});
//   commtest::Frame f;
//   peer.readFrame(f);

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace commtest {

constexpr int32_t kMagic = 1313131313;
constexpr bool kOtherOrder = true;
constexpr int kWaitMs = 20000;

inline int32_t byteSwapped(int32_t word) {
  return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(word)));
}

// The bytes of a frame: the four header words (in this host's order or the
// other one), then the body.
inline std::string frameBytes(int32_t magic, int32_t nbytes, int32_t code, int32_t type, std::string const& body,
                              bool otherOrder = false) {
  int32_t words[4] = {magic, nbytes, code, type};
  if (otherOrder)
    for (int32_t& w : words) w = byteSwapped(w);
  std::string bytes(reinterpret_cast<char const*>(words), sizeof words);
  return bytes + body;
}

// A well-formed frame of the code and body.
inline std::string frame(int32_t code, std::string const& body = "", bool otherOrder = false) {
  return frameBytes(kMagic, static_cast<int32_t>(body.size()), code, 1, body, otherOrder);
}

struct Frame {
  int32_t words[4] = {0, 0, 0, 0};
  std::string body;
  int32_t code() const { return words[2]; }
  int32_t nbytes() const { return words[1]; }
};

class RawPeer {
 public:
  RawPeer() = default;
  explicit RawPeer(int fd) : myFd(fd) {}
  RawPeer(RawPeer&& other) noexcept : myFd(other.myFd) { other.myFd = -1; }
  RawPeer& operator=(RawPeer&& other) noexcept {
    if (this != &other) {
      close();
      myFd = other.myFd;
      other.myFd = -1;
    }
    return *this;
  }
  ~RawPeer() { close(); }

  // Connected to a local socket path, or to a TCP port of this host; a peer
  // whose fd() is -1 when the connection failed.
  static RawPeer local(std::string const& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      fd = -1;
    }
    return RawPeer(fd);
  }

  static RawPeer tcp(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      fd = -1;
    }
    return RawPeer(fd);
  }

  int fd() const { return myFd; }

  // Gives up the descriptor to the caller, who closes it.
  int release() {
    int fd = myFd;
    myFd = -1;
    return fd;
  }

  // Writes the bytes, the first ones in writes of the given sizes, the rest
  // in one; waits after each piece until the other side has taken it, so
  // that each arrives alone.
  bool write(std::string const& bytes, std::vector<size_t> const& pieces = {}) {
    size_t at = 0;
    for (size_t piece : pieces) {
      if (at >= bytes.size()) break;
      size_t n = std::min(piece, bytes.size() - at);
      if (!writeAll(bytes.data() + at, n)) return false;
      at += n;
      drained();
    }
    return writeAll(bytes.data() + at, bytes.size() - at);
  }

  // Reads exactly n bytes; false at the end of the stream or when they do
  // not come in time.
  bool read(size_t n, std::string& bytes) {
    bytes.clear();
    while (bytes.size() < n) {
      pollfd p = {myFd, POLLIN, 0};
      if (::poll(&p, 1, kWaitMs) <= 0) return false;
      char buffer[65536];
      ssize_t got = ::read(myFd, buffer, std::min(sizeof buffer, n - bytes.size()));
      if (got <= 0) return false;
      bytes.append(buffer, static_cast<size_t>(got));
    }
    return true;
  }

  // Reads one frame in this host's byte order; a body follows a code above
  // 0, and any code when withBody is set.
  bool readFrame(Frame& f, bool withBody = false) {
    std::string head;
    if (!read(16, head)) return false;
    std::memcpy(f.words, head.data(), 16);
    if ((f.words[2] <= 0 && !withBody) || f.words[1] <= 0) {
      f.body.clear();
      return true;
    }
    return read(static_cast<size_t>(f.words[1]), f.body);
  }

  // True when the other side closed the stream (within the wait).
  bool atEnd() {
    pollfd p = {myFd, POLLIN, 0};
    if (::poll(&p, 1, kWaitMs) <= 0) return false;
    char c;
    return ::read(myFd, &c, 1) == 0;
  }

  void close() {
    if (myFd >= 0) ::close(myFd);
    myFd = -1;
  }

  // Closes with a reset instead of an orderly end.
  void reset() {
    linger l = {1, 0};
    ::setsockopt(myFd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close();
  }

 private:
  bool writeAll(char const* data, size_t n) {
    while (n > 0) {
      ssize_t done = ::send(myFd, data, n, MSG_NOSIGNAL);
      if (done <= 0) return false;
      data += done;
      n -= static_cast<size_t>(done);
    }
    return true;
  }

  // Waits (the tests' wait at most) until nothing written is left unread on
  // the other side.
  void drained() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    do {
      int queued = 0;
      if (::ioctl(myFd, TIOCOUTQ, &queued) != 0 || queued == 0) return;
      ::usleep(1000);
    } while (std::chrono::steady_clock::now() < deadline);
  }

  int myFd = -1;
};

// A raw TCP listening socket on a free port of this host.
class RawListener {
 public:
  RawListener() {
    myFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(myFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(myFd, reinterpret_cast<sockaddr*>(&address), &length);
    myPort = ntohs(address.sin_port);
    ::listen(myFd, 5);
  }
  ~RawListener() {
    if (myFd >= 0) ::close(myFd);
  }
  RawListener(RawListener const&) = delete;
  RawListener& operator=(RawListener const&) = delete;

  int port() const { return myPort; }

  // The next connection (a peer whose fd() is -1 when none comes in time).
  RawPeer accept() {
    pollfd p = {myFd, POLLIN, 0};
    if (::poll(&p, 1, kWaitMs) <= 0) return RawPeer();
    return RawPeer(::accept(myFd, nullptr, nullptr));
  }

 private:
  int myFd = -1;
  int myPort = 0;
};

}  // namespace commtest

#endif
