#ifndef BASELIB_COMM_CC_TESTING_CCFRAMES_H
#define BASELIB_COMM_CC_TESTING_CCFRAMES_H

// Test support of CC's message transport: the bytes of any CC frame (any
// header words, the type word's halves in either order, the whole header
// in this host's byte order or the other one), connection objects over
// descriptors a test made itself (the stand-in of connecting to a service),
// listening sockets with a connected peer, and receiving into an integer
// array element.
//
//   std::string bytes = cctest::frameOf({.code = 7, .sequence = 1}, "abc");
//   cctest::Pair p = cctest::localPair(path);          // CC socket + raw peer fd
//   cctest::Received r = cctest::receive(p.socket);

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/FixedText.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcRecord.h"
#include "baselib/comm/cc/testing/CcTestSupport.h"
#include "baselib/comm/testing/RawPeer.h"

namespace cctest {

inline int32_t reversed(int32_t w) { return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(w))); }

struct Header {
  int32_t magic = CcRecord::magic;
  int32_t nbytes = -1;  // -1: the body's length
  int32_t code = 1;
  int32_t sequence = 0;
  int32_t type = CcRecord::simple;
  bool otherOrder = false;
};

// The frame: each half of the type word written in the writer's order, the
// sequence half at the lower address; then the body.
inline std::string frameOf(Header h, std::string const& body = "") {
  auto half = [&h](int32_t value) {
    uint16_t v = static_cast<uint16_t>(value);
    if (h.otherOrder) v = static_cast<uint16_t>((v >> 8) | (v << 8));
    return v;
  };
  int32_t words[3] = {h.magic, h.nbytes == -1 ? static_cast<int32_t>(body.size()) : h.nbytes, h.code};
  if (h.otherOrder)
    for (int32_t& w : words) w = reversed(w);
  uint16_t halves[2] = {half(h.sequence), half(h.type)};
  std::string bytes(reinterpret_cast<char const*>(words), sizeof words);
  bytes.append(reinterpret_cast<char const*>(halves), sizeof halves);
  return bytes + body;
}

// A connection object of CC over a descriptor the test connected itself.
inline int32_t connectionOver(int fd) {
  int32_t id = newone(CcKind::connect);
  CcState::word(id, 11) = fd;
  return id;
}

// A descriptor connected to a local path or a TCP port of this host (-1 when refused).
inline int connectLocal(std::string const& path) { return commtest::RawPeer::local(path).release(); }
inline int connectTcp(int port) { return commtest::RawPeer::tcp(port).release(); }

// A listening CC socket on the local path (the path removed first), or on a TCP port when path is empty.
inline int32_t listening(std::string const& path, int32_t* port = nullptr) {
  int32_t scope = path.empty() ? CcScope::remote | CcScope::noTwin : CcScope::local;
  int32_t id = 0, status = 0, given = 0;
  std::string field = path;
  if (!path.empty()) ::unlink(path.c_str());
  field.resize(128, ' ');
  cc_socket_(&scope, &field[0], &given, &id, &status, 128);
  if (port != nullptr) *port = given;
  return id;
}

// A CC socket and a raw descriptor connected to it (not accepted yet).
struct Pair {
  int32_t socket = 0;
  int peer = -1;
};

inline Pair localPair(std::string const& path) {
  Pair p;
  p.socket = listening(path);
  p.peer = connectLocal(path);
  return p;
}

inline Pair tcpPair() {
  Pair p;
  int32_t port = 0;
  p.socket = listening("", &port);
  p.peer = connectTcp(port);
  return p;
}

inline bool writeAll(int fd, std::string const& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// A structure with one integer-array element (4) to receive bodies into.
inline int32_t holder() {
  int32_t parent = cc_common_.base, length = 5;
  SsCodeTable<2> codes({{4, 9}});
  return ss_define_(&parent, &length, codes.words);
}

// What one receive gave.
struct Received {
  int32_t code = 0;
  int32_t nbytes = 0;
  int32_t status = 0;
  std::string body;
};

// Receives into element 4 of a holder structure.
inline Received receive(int32_t id, int32_t scope = 0) {
  static int32_t target = holder();
  Received r;
  int32_t element = 4;
  cc_receive_(&id, &scope, &r.code, &target, &element, &r.nbytes, &r.status);
  if (r.nbytes > 0) {
    char const* words = reinterpret_cast<char const*>(
        &Ss32::word(Ss32::arrayOf(Ss32::code(target, element), Ss32::word(target + element))));
    r.body.assign(words, static_cast<size_t>(r.nbytes));
  }
  return r;
}

// Sends a body with the code to a CC object; the status.
inline int32_t send(int32_t id, int32_t code, std::string body, int32_t scope = 0) {
  int32_t status = 0, n = static_cast<int32_t>(body.size());
  cc_send_(&id, &scope, &code, body.empty() ? nullptr : &body[0], &n, &status);
  return status;
}

// A body of n bytes that differ from one position to the next.
inline std::string pattern(size_t n, int seed = 0) {
  std::string s(n, '\0');
  for (size_t k = 0; k < n; ++k) s[k] = static_cast<char>((k * 131 + static_cast<size_t>(seed) * 7 + k / 251) & 0xff);
  return s;
}

}  // namespace cctest

#endif
