#ifndef BASELIB_FS_TESTING_FAKESLAVE_H
#define BASELIB_FS_TESTING_FAKESLAVE_H

// Test support of remote files: a slave played by a thread of the test over
// a real CC channel. The starter makes a listening CC socket, runs the
// test's script on a raw peer connected to it and hands the accepted socket
// to the client as its slave channel. The script reads the client's frames
// and answers with frames of its own (sequence numbers kept here).
//
//   FsTest::FakeSlave::scripts().push_back([](FsTest::SlavePeer& s) { ... });
//   FsSlaves::setStarter(FsTest::FakeSlave::start);

#include <unistd.h>

#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcRecord.h"
#include "baselib/comm/cc/testing/CcFrames.h"
#include "baselib/comm/testing/RawPeer.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"

namespace FsTest {

// The slave's end of the channel.
struct SlavePeer {
  commtest::RawPeer peer;
  int32_t sequence = 0;
  std::vector<int32_t> codes;  // every code received, in order
  bool ended = false;          // the channel ended: replies go nowhere

  // The next frame from the client; code 0 when the channel ended.
  commtest::Frame next() {
    commtest::Frame f;
    if (ended || !peer.readFrame(f, true)) {
      ended = true;
      return commtest::Frame();
    }
    codes.push_back(f.code());
    return f;
  }
  void reply(int32_t code, std::string const& body = "", int32_t type = CcRecord::simple, int32_t nbytes = -1) {
    if (ended) return;
    if (++sequence > 32767) sequence = 1;
    cctest::Header h;
    h.code = code;
    h.sequence = sequence;
    h.type = type;
    h.nbytes = nbytes;
    peer.write(cctest::frameOf(h, body));
  }
};

inline std::string word(int32_t w) { return std::string(reinterpret_cast<char const*>(&w), 4); }
inline int32_t wordAt(std::string const& body, size_t at) {
  int32_t w = 0;
  if (at + 4 <= body.size()) std::memcpy(&w, body.data() + at, 4);
  return w;
}
inline std::string field(std::string const& text, size_t width) {
  std::string f = text;
  f.resize(width, ' ');
  return f;
}

class FakeSlave {
 public:
  using Script = std::function<void(SlavePeer&)>;
  // Scripts of the slaves to start, one per start, in order.
  static std::deque<Script>& scripts() {
    static std::deque<Script> s;
    return s;
  }
  static std::vector<std::thread>& threads() {
    static std::vector<std::thread> t;
    return t;
  }
  static void join() {
    for (std::thread& t : threads())
      if (t.joinable()) t.join();
    threads().clear();
  }

  // Lets the slave threads run on (a process that ends while they wait).
  static void detach() {
    for (std::thread& t : threads())
      if (t.joinable()) t.detach();
    threads().clear();
  }

  // The starter: a listening CC socket, the next script on a peer of it, the accepted socket.
  static int32_t start(std::string const&, std::string const&, int32_t* status) {
    if (scripts().empty()) {
      *status = CcStatus::error;
      return 0;
    }
    std::string path = "/tmp/fakeslave." + std::to_string(::getpid()) + "." + std::to_string(threads().size());
    int32_t socket = cctest::listening(path);
    Script script = scripts().front();
    scripts().pop_front();
    threads().emplace_back([path, script] {
      SlavePeer s;
      s.peer = commtest::RawPeer::local(path);
      // A script that meets an ended channel (its case failed) stops there.
      try {
        script(s);
      } catch (std::exception const&) {
      }
    });
    int32_t scope = 0, accepted = 0;
    cc_accept_(&socket, &scope, &accepted);
    ::unlink(path.c_str());
    *status = accepted == CcStatus::success ? CcStatus::running : accepted;
    return socket;
  }

  // The bytes of a structure image as CC sends it with CC_SS: the ident
  // image a slave sends after an open (44 integer elements; 5 the type, 9
  // the option word, then the elements given as element and value).
  static std::string identImage(int32_t type, int32_t option, std::vector<std::pair<int32_t, int32_t>> const& more = {}) {
    int32_t workspace = ss_init_(), length = 44;
    std::vector<int32_t> codes(6, 0x11111111);
    codes[0] = 0x11181111;
    int32_t id = ss_define_(&workspace, &length, codes.data());
    for (int32_t k = 4; k < 44; ++k) Ss32::word(id + k) = 0;
    Ss32::word(id + 5) = type;
    Ss32::word(id + 9) = option;
    for (auto const& m : more) Ss32::word(id + m.first) = m.second;
    std::string path = "/tmp/fakeimage." + std::to_string(::getpid());
    cctest::Pair p = cctest::localPair(path);
    int32_t scope = CcScope::ss, code = 2, n = 0, status = 0, acceptScope = 0, accepted = 0;
    cc_accept_(&p.socket, &acceptScope, &accepted);
    cc_send_(&p.socket, &scope, &code, &id, &n, &status);
    commtest::RawPeer raw(p.peer);
    commtest::Frame f;
    raw.readFrame(f, true);
    int32_t closeScope = 0, closed = 0;
    cc_close_(&p.socket, &closeScope, &closed);
    ::unlink(path.c_str());
    ss_remove_(&id);
    return f.body;
  }
};

}  // namespace FsTest

#endif
