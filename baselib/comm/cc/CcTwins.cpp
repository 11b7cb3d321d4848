// CC twin connections: the second, fast TCP channel of a socket or
// connection that carries its large messages. The side about to send a
// large message makes the twin (listens on a free port, tells the peer with
// CC_M_MAKETWIN on the data channel and accepts the peer's connection); the
// peer answers the request by connecting. Failed attempts are spaced out by
// a first-few count, a count of twin-sized sends and a delay; a twin that
// breaks while in use is dropped and the operator asked whether to go on
// over the data channel alone.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/comm/cc/CcHosts.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcLayout.h"
#include "baselib/comm/cc/CcRecord.h"
#include "baselib/comm/cc/CcState.h"
#include "baselib/comm/cc/CcTwin.h"
#include "baselib/comm/oc/OcInteract.h"
#include "baselib/comm/pc/SocketCalls.h"
#include "baselib/fs/FsReport.h"

namespace {

// Socket and connection elements.
constexpr int32_t readiness = CcLayout::Socket::readiness, scopeWord = CcLayout::Socket::scope,
                  dataChannel = CcLayout::Socket::dataChannel, boundPort = CcLayout::Socket::port,
                  peerHost = CcLayout::Socket::peerHost, twinning = CcLayout::Socket::twinning,
                  twinObject = CcLayout::Socket::twin, hangingFlag = CcLayout::Socket::hanging;
// Control object elements.
constexpr int32_t listening = CcLayout::Control::listening, controlPort = CcLayout::Control::port;

int32_t& word(int32_t id, int32_t k) { return CcState::word(id, k); }
bool verbose() { return CcState::verbose(); }

int32_t systemClock() { return static_cast<int32_t>(std::time(nullptr)); }

void countTwinMade() {
  int32_t base = CcState::base();
  if (word(base, CcState::statistics) != 0) ++word(base, CcState::twinsMade);
}

// State 1000: whether an attempt is due now.
bool attemptDue(int32_t twin) {
  if (word(twin, CcTwin::firstFew) > 0) {
    --word(twin, CcTwin::firstFew);
    if (verbose()) CcState::trace("CC_mktwin: Try first few times.");
    return true;
  }
  if (word(twin, CcTwin::sendsSince) >= word(twin, CcTwin::retries)) {
    if (verbose()) CcState::trace("CC_mktwin: Trying again.");
    return true;
  }
  ++word(twin, CcTwin::sendsSince);
  int32_t elapsed = CcTwin::clock()() - word(twin, CcTwin::lastFailure);
  if (elapsed >= word(twin, CcTwin::delay)) {
    if (verbose()) CcState::trace("CC_mktwin: Trying after delay of %d seconds.", elapsed);
    return true;
  }
  if (verbose())
    CcState::trace("CC_mktwin: Don't bother trying yet. %d %d", word(twin, CcTwin::retries) - word(twin, CcTwin::sendsSince),
                   word(twin, CcTwin::delay) - elapsed);
  return false;
}

// A listening TCP socket on a free port for the twin's control object
// (made first when the twin has none); state 2000 on success.
bool listenForTwin(int32_t id, int32_t twin) {
  int32_t control = word(twin, CcTwin::control);
  if (control == 0) {
    int32_t kind = CcKind::control;
    control = cc_newone_(&kind, &twin);
  }
  CC_doclose(&word(control, listening));
  word(control, controlPort) = 0;
  // The socket's own port stays what it is: the free port is the twin's.
  int32_t ownPort = word(id, boundPort), status = 0;
  CC_doremotes(id, control, &status);
  word(id, boundPort) = ownPort;
  if (status != 0) {
    word(control, controlPort) = 0;
    CC_doclose(&word(control, listening));
    return false;
  }
  int32_t size = word(twin, CcTwin::size);
  if (size != 0) {
    int32_t ignored = 0;
    CC_setsize(id, word(control, listening), size, &ignored);
  }
  word(twin, CcTwin::state) = CcTwin::listening;
  return true;
}

// State 2000: the request with the port, written on the data channel.
bool sendRequest(int32_t id, int32_t twin) {
  int32_t port = word(word(twin, CcTwin::control), controlPort);
  if (verbose()) CcState::trace("CC_mktwin: Sending make twin request - port %d", port);
  int32_t scope = CcScope::internal, code = CcTwin::makeTwin, none = 0, status = 0;
  cc_construct_(&id, &scope, &code, &port, &none, &status);
  int32_t sent = 0;
  CC_dosend(id, word(id, dataChannel), CcRecord::ofSocket(id), &sent, &status);
  if (status != 0) return false;
  word(twin, CcTwin::state) = CcTwin::requested;
  return true;
}

// State 3000: waits for the peer's connection, reading ahead whatever
// arrives on the data channel meanwhile. True when the twin was made
// meanwhile (the peer's own request answered) or is ready to be accepted.
bool awaitPeer(int32_t id, int32_t twin) {
  for (;;) {
    if (verbose()) CcState::trace("CC_mktwin: Waiting for connection.");
    int32_t ready = 0;
    CC_select(twin, CcScope::read | CcScope::exception, 0, -1, 0, &ready);
    if ((word(twin, readiness) & CcScope::read) != 0) {
      word(twin, CcTwin::state) = CcTwin::connecting;
      return true;
    }
    if ((word(id, readiness) & CcScope::exception) != 0) {
      cc_except_(&id);
      return false;
    }
    if ((word(id, readiness) & CcScope::read) == 0) ErFacility::failCall("CC_mktwin", 2, "Need code here.");
    if (verbose()) CcState::trace("CC_mktwin: Got message on normal socket.");
    cc_mkread_(&id);
    if (word(id, twinning) == 0 || word(id, twinObject) != twin) return false;
    int32_t state = word(twin, CcTwin::state);
    if (state == CcTwin::requested) continue;
    // A connection that gave way to the peer's request has its twin now.
    return state == CcTwin::made;
  }
}

// True when the twin's connection comes from the peer: an address of its
// name on the fast network or of its own name, or the address its data
// channel comes from.
bool fromPeer(int32_t id, int32_t twin) {
  sockaddr_in peer;
  socklen_t length = sizeof peer;
  if (::getpeername(word(twin, CcTwin::channel), reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
      peer.sin_family != AF_INET)
    return false;
  sockaddr_in data;
  length = sizeof data;
  if (::getpeername(word(id, dataChannel), reinterpret_cast<sockaddr*>(&data), &length) == 0 &&
      data.sin_family == AF_INET && data.sin_addr.s_addr == peer.sin_addr.s_addr)
    return true;
  std::string host = CcState::text(id, peerHost);
  for (std::string const& name : {host + CcState::text(twin, CcTwin::suffix), host})
    for (in_addr_t address : CcHosts::addressesOf(name))
      if (address == peer.sin_addr.s_addr) return true;
  return false;
}

enum class Accepted { made, failed, stranger };

// State 4000: accepts the peer's connection into the twin; state 5000. A
// connection from another host is closed and the wait goes on.
Accepted acceptPeer(int32_t id, int32_t twin) {
  if (verbose()) CcState::trace("CC_mktwin: Accepting connection.");
  int32_t status = 0;
  CC_doaccept(twin, &status);
  if (status != 0) return Accepted::failed;
  if (!fromPeer(id, twin)) {
    if (verbose()) CcState::trace("CC_mktwin: Closed a twin connection from another host.");
    CC_doclose(&word(twin, CcTwin::channel));
    word(twin, CcTwin::state) = CcTwin::requested;
    return Accepted::stranger;
  }
  countTwinMade();
  if (word(id, hangingFlag) == 0) {
    int32_t noWait = CcScope::noWait;
    cc_htoggle_(&id, &noWait);
  }
  if (verbose()) CcState::trace("CC_mktwin: Made twin. chan %d", word(twin, CcTwin::channel));
  word(twin, CcTwin::state) = CcTwin::made;
  CcTwin::dropControl(twin);
  return Accepted::made;
}

std::string cut(std::string const& text, size_t n) { return text.size() > n ? text.substr(0, n) : text; }

}  // namespace

void CcTwin::dropControl(int32_t twin) {
  int32_t k = control, object = word(twin, k);
  if (object == 0) return;
  CC_doclose(&word(object, listening));
  word(object, CcState::kind) = -CcKind::control;
  ss_delete_(&twin, &k);
}

void CcTwin::forgetTwin(int32_t socket) {
  word(socket, twinning) = 0;
  int32_t k = twinObject, twin = word(socket, k);
  if (twin == 0) return;
  CC_doclose(&word(twin, channel));
  CcTwin::dropControl(twin);
  word(twin, CcState::kind) = -CcKind::twin;
  ss_delete_(&socket, &k);
}

CcTwin::Clock& CcTwin::clock() {
  static Clock current = systemClock;
  return current;
}

extern "C" {

void cc_onchan_(int32_t* id, int32_t* scope, int32_t* size, int32_t* record, int32_t* channel) {
  (void)record;
  *channel = word(*id, dataChannel);
  int32_t twin = word(*id, twinObject);
  if (word(*id, twinning) == 0 || (*scope & CcScope::noTwin) != 0 || twin == 0) return;
  if (*size < word(twin, CcTwin::threshold)) return;
  if (word(twin, CcTwin::channel) == -1) cc_mktwin_(id, scope);
  twin = word(*id, twinObject);
  if (word(*id, twinning) == 0 || twin == 0 || word(twin, CcTwin::channel) == -1) return;
  if (verbose()) CcState::trace("CC_onchan: Sending on twin.");
  *channel = word(twin, CcTwin::channel);
}

void cc_mktwin_(int32_t* id, int32_t* scope) {
  (void)scope;
  int32_t twin = word(*id, twinObject);
  if (word(*id, twinning) == 0 || twin == 0) return;
  int32_t state = word(twin, CcTwin::state);
  if (state == CcTwin::made) return;
  if (state == CcTwin::lost) {
    word(twin, CcTwin::state) = CcTwin::none;
    return;
  }
  if (word(twin, CcTwin::attempts) == 0) {
    CC_reachable(*id);
    if (word(*id, twinning) == 0) return;
    int32_t status = 0;
    CC_urgent(*id, word(*id, dataChannel), &status);
    if (status != 0)
      ErFacility::failCall("CC_mktwin", 2, "Need code for bad status (%s).", CcState::names(2, status, 128).c_str());
  }
  if (!attemptDue(twin)) return;
  ++word(twin, CcTwin::attempts);
  bool made = listenForTwin(*id, twin) && sendRequest(*id, twin);
  bool stillThere = true;
  while (made) {
    made = awaitPeer(*id, twin);
    // The twin may have gone while waiting (the peer does not twin).
    stillThere = word(*id, twinning) != 0 && word(*id, twinObject) == twin;
    if (!made || !stillThere || word(twin, CcTwin::state) != CcTwin::connecting) break;
    Accepted accepted = acceptPeer(*id, twin);
    if (accepted == Accepted::stranger) continue;
    made = accepted == Accepted::made;
    break;
  }
  stillThere = word(*id, twinning) != 0 && word(*id, twinObject) == twin;
  int32_t threshold = word(CcState::base(), CcState::threshold);
  if (stillThere) {
    if (verbose()) CcState::trace("CC_mktwin: Resetting threshold from %d to %d", word(twin, CcTwin::threshold), threshold);
    word(twin, CcTwin::threshold) = threshold;
  }
  if (made && stillThere) return;
  if (verbose()) CcState::trace("CC_mktwin: Failed.");
  if (!stillThere) return;
  // Nothing is left listening for a peer that will not come.
  CcTwin::dropControl(twin);
  word(twin, CcTwin::sendsSince) = 0;
  word(twin, CcTwin::lastFailure) = CcTwin::clock()();
  word(twin, CcTwin::state) = CcTwin::none;
}

void cc_betwin_(int32_t* id, int32_t* port, int32_t* status) {
  (void)status;
  int32_t twin = word(*id, twinObject);
  if (word(*id, twinning) == 0 || twin == 0) {
    if (verbose()) CcState::trace("CC_betwin: This end cannot be a twin.");
    int32_t sent = 0;
    CC_notify(*id, word(*id, dataChannel), CcTwin::forget, &sent);
    if (sent != 0)
      ErFacility::failCall("CC_betwin", 5, "Error sending CC_M_FORGET (%s)", CcState::names(2, sent, 128).c_str());
    return;
  }
  int32_t state = word(twin, CcTwin::state);
  // A twin lost here (and the operator told) may be made again at once.
  if (state == CcTwin::lost) state = word(twin, CcTwin::state) = CcTwin::none;
  if (state != CcTwin::none) {
    if (verbose()) CcState::trace("CC_betwin: Already making twin.");
    int32_t kind = word(*id, CcState::kind);
    if (kind == CcKind::socket) {
      if (verbose()) CcState::trace("CC_betwin: I am a socket therefore ignore.");
      int32_t sent = 0;
      CC_notify(*id, word(*id, dataChannel), CcTwin::killTwin, &sent);
      return;
    }
    if (kind != CcKind::connect)
      ErFacility::failCall("CC_betwin", 5, "Bad object type (%s).", CcState::names(6, *id, 40).c_str());
    if (verbose()) CcState::trace("CC_betwin: I am a connection therefore cancel my request.");
    CcTwin::dropControl(twin);
    // A twin channel still open is given up for the one the peer asks for.
    CC_doclose(&word(twin, CcTwin::channel));
    word(twin, CcTwin::state) = CcTwin::none;
  }
  if (word(twin, CcTwin::attempts) == 0) {
    int32_t urgent = 0;
    CC_urgent(*id, word(*id, dataChannel), &urgent);
    if (urgent != 0) ErFacility::failCall("CC_betwin", 2, "Need code to make urgent");
  }
  std::string host = cut(CcState::text(*id, peerHost) + CcState::text(twin, CcTwin::suffix), 28);
  CcState::setText(twin, CcTwin::host, host);
  if (verbose()) CcState::trace("CC_betwin: Connect to %s", host.c_str());
  word(twin, CcTwin::port) = *port;
  int32_t connected = 0;
  CC_doremotec(twin, &connected);
  if (connected == 0) {
    word(twin, CcTwin::state) = CcTwin::made;
    countTwinMade();
  } else {
    if (verbose()) CcState::trace("CC_betwin: Errors connecting to twin - %s", CcState::names(2, connected, 128).c_str());
    CC_doclose(&word(twin, CcTwin::channel));
    int32_t sent = 0;
    CC_notify(*id, word(*id, dataChannel), CcTwin::killTwin, &sent);
    word(twin, CcTwin::state) = CcTwin::none;
  }
  ++word(twin, CcTwin::attempts);
}

void cc_droptwin_(int32_t* id, int32_t* value) {
  int32_t twin = word(*id, twinObject);
  if (twin == 0) return;
  if (verbose()) CcState::trace("CC_droptwin: Drop twin connection.");
  CC_doclose(&word(twin, CcTwin::channel));
  // A channel made later starts blocking, as every new descriptor does.
  word(twin, CcTwin::hanging) = -1;
  int32_t control = word(twin, CcTwin::control);
  if (control != 0) CC_doclose(&word(control, listening));
  word(twin, CcTwin::state) = *value;
  ++word(twin, CcTwin::drops);
  if (*value == CcTwin::lost) cc_lostnet_(id);
}

void cc_lostnet_(int32_t* id) {
  if ((word(*id, scopeWord) & CcScope::parent) != 0) return;
  int32_t flush = 2, standardError = 0, standardOutput = 6;
  fs_tprint_(&flush, &standardError, " ", 1);
  fs_tprint_(&flush, &standardOutput, " ", 1);
  int32_t base = CcState::base(), twin = word(*id, twinObject);
  std::string name = cut(CcState::text(base, CcState::twinName), 20);
  char host[129] = "";
  if (UT_hostname(host, 128) != 0) host[0] = '\0';
  std::string suffix = twin != 0 ? CcState::text(twin, CcTwin::suffix) : CcState::text(base, CcState::twinNet);
  std::string lines[3] = {
      "The " + name + " connection has been lost.",
      "The connection was between " + cut(std::string(host) + suffix, 20) + " and " + CcState::text(*id, peerHost),
      "You should check that the network between these two machines is ok."};
  int32_t k = CcState::operatorLines;
  ss_delete_(&base, &k);
  for (int32_t n = 1; n <= 3; ++n) {
    std::string const& line = lines[n - 1];
    ss_putatext_(&base, &k, &n, line.data(), static_cast<int32_t>(line.size()));
  }
  CcState::trace("CC_execute: Requesting operator assistance - twin network down.");
  // The choice goes on over the data channel, whose network's display name
  // is the normal network's (the lost one is the twin network).
  std::string normal = cut(CcState::text(base, CcState::slowName), 20);
  std::string option = "Continue using only the " + (normal.empty() ? name : normal) + ".";
  std::string brief = " ATTENTION: Problems with network.";
  int32_t scope = 4, count = 1, choice = 0, reply = 0;
  oc_interact_(&scope, brief.data(), &base, &k, &count, "co", option.data(), &choice, &reply,
               static_cast<int32_t>(brief.size()), 2, static_cast<int32_t>(option.size()));
  int32_t picked = reply != 0 ? ir_getisr_(&reply) : 0;
  if (reply != 0) ss_remove_(&reply);
  if (choice == 4) ErFacility::failCall("CC_lostnet", 13, "The operator requested an abort.");
  if (choice == 0)
    ErFacility::failCall("CC_lostnet", 5,
                         "The %s connection to %s was lost and no operator could be asked whether to go on.",
                         name.c_str(), CcState::text(*id, peerHost).c_str());
  if (choice != 16) ErFacility::failCall("CC_lostnet", 5, "Unexpected return status from OC_interact.");
  if (picked != 1) ErFacility::failCall("CC_lostnet", 5, "Unexpected choice from OC_interact.");
  CcState::trace("CC_execute: Operator requested proces continue.");
}

void CC_lostnet(int32_t id) { cc_lostnet_(&id); }
}
