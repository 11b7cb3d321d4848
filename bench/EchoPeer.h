#ifndef BENCH_ECHOPEER_H
#define BENCH_ECHOPEER_H

// The far side of the message benchmarks: frames of a 16-byte header whose
// second word is the body length, written with writev and read with plain
// reads, an echoing child process, connecting to a local path or a TCP
// port of this host, and the check of what came back.

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/SsStructure.h"
#include "bench/BenchSupport.h"

namespace echopeer {

// Reads exactly n bytes; false at the end or on an error.
inline bool readAll(int fd, void* data, size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    ssize_t got = ::read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= size_t(got);
  }
  return true;
}

// Writes the header and its body with writev until all is out.
inline bool writeFrame(int fd, int32_t const header[4], void const* body) {
  char const* head = reinterpret_cast<char const*>(header);
  char const* rest = static_cast<char const*>(body);
  size_t total = 16 + size_t(header[1]), done = 0;
  while (done < total) {
    iovec pieces[2];
    int count = 0;
    if (done < 16) pieces[count++] = {const_cast<char*>(head + done), 16 - done};
    size_t from = done > 16 ? done - 16 : 0;
    if (total > 16) pieces[count++] = {const_cast<char*>(rest + from), total - 16 - from};
    ssize_t n = ::writev(fd, pieces, count);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Reads one frame into the buffer; false at the end.
inline bool readFrame(int fd, int32_t header[4], std::vector<char>& body) {
  if (!readAll(fd, header, 16)) return false;
  if (body.size() < size_t(header[1])) body.resize(size_t(header[1]));
  return readAll(fd, body.data(), size_t(header[1]));
}

// The child: echoes frames until the connection ends.
[[noreturn]] inline void serve(int fd) {
  std::vector<char> body;
  int32_t header[4];
  while (readFrame(fd, header, body) && writeFrame(fd, header, body.data())) {
  }
  ::_exit(0);
}

// A descriptor connected to the local path or TCP port; -1 when refused.
inline int connectLocal(std::string const& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a;
  std::memset(&a, 0, sizeof a);
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? fd : -1;
}

inline int connectTcp(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? fd : -1;
}

// A body whose bytes tell their places apart.
inline std::vector<char> patternedBody(size_t bytes) {
  std::vector<char> body(bytes);
  for (size_t k = 0; k < bytes; ++k) body[k] = char((k * 7 + k / 251) & 0xff);
  return body;
}

// "" when the words of element 4 of the workspace structure target (the
// body received through the library) and the raw path's echo back both hold
// the body sent; else what differs.
inline std::string differenceOfEchoes(int32_t target, std::vector<char> const& body, std::vector<char> const& back) {
  std::string const raw = benchsupport::firstDifference("the raw echo", back.data(), body.data(), body.size());
  if (!raw.empty()) return raw;
  int32_t element = 4;
  for (size_t n = 0; n < body.size() / 4; ++n) {
    int32_t place = int32_t(n + 1);
    int32_t const word = ss_getnth_(&target, &element, &place);
    int32_t sent;
    std::memcpy(&sent, body.data() + 4 * n, 4);
    if (word != sent) return benchsupport::differenceOf("word " + std::to_string(n) + " received", word, sent);
  }
  return std::string();
}

}  // namespace echopeer

#endif
