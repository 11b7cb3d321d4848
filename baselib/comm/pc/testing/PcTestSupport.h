#ifndef BASELIB_COMM_PC_TESTING_PCTESTSUPPORT_H
#define BASELIB_COMM_PC_TESTING_PCTESTSUPPORT_H

// Test support of PC: the structure that receives bodies, messages sent and
// received as texts, the elements of PC's structures, item lists read back,
// and the peers a scenario needs (a PC process at the other end of a TCP
// connection, raw peers on local and TCP sockets).

#include <fcntl.h>
#include <glob.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/comm/pc/PcInterface.h"
#include "baselib/comm/pc/PcState.h"
#include "baselib/comm/testing/CommChild.h"
#include "baselib/comm/testing/RawPeer.h"
#include "baselib/comm/testing/ScriptedCalls.h"

namespace pctest {

// Runs body in a child (commtest::runChild) and then removes the local
// socket files it generated and left ("/tmp/PC_<job>_<pid>.<n>").
inline commtest::Outcome runPc(commtest::Settings const& settings, std::function<int()> const& body) {
  commtest::Child child(body, settings);
  commtest::Outcome o = child.finish();
  glob_t found;
  std::string pattern = "/tmp/PC_*_" + std::to_string(child.pid()) + ".*";
  if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
    for (size_t k = 0; k < found.gl_pathc; ++k) ::unlink(found.gl_pathv[k]);
    ::globfree(&found);
  }
  return o;
}

inline commtest::Outcome runPc(std::function<int()> const& body) { return runPc({}, body); }

// A structure whose element 4 is an integer array, for received bodies.
inline int32_t newTarget() {
  int32_t root = ss_init_(), length = 5;
  int32_t codes[1] = {0x00009000};
  return ss_define_(&root, &length, codes);
}

// Words held by element 4 of a target.
inline int32_t targetWords(int32_t target) {
  int32_t element = 4;
  return ss_asize_(&target, &element);
}

// The first n bytes of the array in element 4 of a target.
inline std::string targetBytes(int32_t target, int32_t n) {
  int32_t words = targetWords(target);
  if (n <= 0 || words == 0) return "";
  if (n > words * 4) n = words * 4;
  int32_t p = Ss32::word(target + 4);
  return std::string(reinterpret_cast<char const*>(&Ss32::word(p)), static_cast<size_t>(n));
}

struct Received {
  int32_t code = 0;
  int32_t nbytes = 0;
  std::string body;  // the bytes that came (none for a code of 0 or below, but -4, -5, -6)
};

inline Received receive(int32_t id, int32_t target) {
  Received r;
  PC_receive(id, &r.code, target, 4, &r.nbytes);
  if (r.code > 0 || r.code == PcStatus::endOfFile || r.code == PcStatus::reset || r.code == PcStatus::noData)
    r.body = targetBytes(target, r.nbytes);
  return r;
}

inline int32_t send(int32_t id, int32_t code, std::string body) {
  int32_t status = 0;
  PC_send(id, code, body.empty() ? nullptr : &body[0], static_cast<int32_t>(body.size()), &status);
  return status;
}

// Word k of a PC structure (base, socket or twin).
inline int32_t element(int32_t id, int32_t k) { return PcState::word(id, k); }

inline int32_t twinOf(int32_t id) { return element(id, PcState::twin); }

// The item list of PC_getinfo read as an integer or a text; the list is removed.
inline int32_t infoInteger(int32_t id, int32_t about) {
  int32_t list = PC_getinfo(id, about);
  return list == 0 ? -999 : ir_getisr_(&list);
}

inline std::string infoText(int32_t id, int32_t about) {
  int32_t list = PC_getinfo(id, about);
  char field[256];
  ir_gettsr_(field, sizeof field, &list);
  return FixedText::trimmed(field, sizeof field);
}

inline void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A body of n bytes that shows where each byte belongs.
inline std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

// A local listening socket with a connected raw peer, accepted: the socket's
// id (0 on failure); the peer is connected to its path.
inline int32_t acceptedLocal(commtest::RawPeer& peer) {
  char name[128] = "";
  int32_t id = 0, status = 0;
  PC_lsocket(name, &id, &status);
  if (status != PcStatus::success) return 0;
  peer = commtest::RawPeer::local(name);
  PC_accept(id, &status);
  return status == PcStatus::success ? id : 0;
}

// A TCP listening socket with a connected raw peer, accepted.
inline int32_t acceptedTcp(commtest::RawPeer& peer) {
  int32_t port = 0, id = 0, status = 0;
  PC_rsocket(&port, &id, &status);
  if (status != PcStatus::success) return 0;
  peer = commtest::RawPeer::tcp(port);
  PC_accept(id, &status);
  return status == PcStatus::success ? id : 0;
}

// A raw peer process: connects to the local socket path and runs talk on
// the connection.
inline std::unique_ptr<commtest::Child> rawLocalPeer(std::string const& path,
                                                     std::function<void(commtest::RawPeer&)> talk) {
  return std::make_unique<commtest::Child>([path, talk] {
    commtest::RawPeer peer = commtest::RawPeer::local(path);
    if (peer.fd() < 0) return 1;
    talk(peer);
    return 0;
  });
}

// A PC peer process: connects to this host's TCP port and runs serve on the
// connection's id; its outcome comes with finish().
inline std::unique_ptr<commtest::Child> pcPeer(int32_t port, std::function<int(int32_t id)> serve) {
  return std::make_unique<commtest::Child>([port, serve] {
    int32_t id = 0, status = 0;
    PC_rconnect(port, "localhost", &id, &status);
    if (status != PcStatus::success) {
      commtest::say("peer: connect status %d", status);
      return 1;
    }
    return serve(id);
  });
}

// Serves a connection by sending every message back as it came, until a
// message of code 99 (answered too) or the end of the connection; a -1004
// is shown as "peer: twin dropped".
inline int echo(int32_t id) {
  int32_t target = newTarget();
  for (;;) {
    Received r = receive(id, target);
    if (r.code == PcCode::dropTwin) {
      commtest::say("peer: twin dropped, twin=%d", twinOf(id));
      continue;
    }
    if (r.code <= 0) {
      commtest::say("peer: ended with code %d", r.code);
      return 0;
    }
    int32_t status = send(id, r.code, r.body);
    if (status != PcStatus::success) {
      commtest::say("peer: send status %d", status);
      return 1;
    }
    if (r.code == 99) return 0;
  }
}

// The bytes of a twin request naming the port and host.
inline std::string twinRequest(int32_t port, std::string const& host) {
  std::string body(reinterpret_cast<char const*>(&port), 4);
  return commtest::frame(PcCode::twinRequest, body + host);
}

// Reads a twin request from a raw peer: the port and host it names.
inline bool readTwinRequest(commtest::RawPeer& peer, int32_t& port, std::string& host) {
  commtest::Frame f;
  if (!peer.readFrame(f, true) || f.code() != PcCode::twinRequest || f.body.size() < 4) return false;
  std::memcpy(&port, f.body.data(), 4);
  host = f.body.substr(4);
  return true;
}

}  // namespace pctest

#endif
