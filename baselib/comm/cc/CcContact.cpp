// Contacting a named CC service: the client makes a private listening
// socket, sends the service a short request on a fresh connection naming
// that socket (CC_M_LCONTACT on this host, CC_M_RCONTACT across hosts),
// waits for the acknowledgement (CC_M_CONTACTED) and accepts the service's
// connection on the private socket, which becomes the client's connection
// to the service. Without CC_NOWAIT a contact waits for its service; the
// waits go through the SocketCalls sleep.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcLayout.h"
#include "baselib/comm/cc/CcRecord.h"
#include "baselib/comm/cc/CcState.h"
#include "baselib/comm/pc/SocketCalls.h"

namespace {

// Contact elements.
constexpr int32_t contactScope = CcLayout::Contact::scope, serviceName = CcLayout::Contact::service,
                  hostText = CcLayout::Contact::host, servicePort = CcLayout::Contact::port,
                  privatePath = CcLayout::Contact::replyPath, privatePort = CcLayout::Contact::replyPort,
                  privateSocket = CcLayout::Contact::socket;
// Socket elements.
constexpr int32_t pathText = CcLayout::Socket::path, boundPort = CcLayout::Socket::port,
                  peerHost = CcLayout::Socket::peerHost, userKinds = CcLayout::Socket::userKinds;

// Protocol codes and the sizes of the request bodies.
constexpr int32_t localContact = -1024, remoteContact = -1025, contacted = -1026;
constexpr int32_t localBytes = 260, remoteBytes = 176;
constexpr unsigned serviceWait = 10;
constexpr int32_t longestBackOff = 64;

int32_t& word(int32_t id, int32_t k) { return CcState::word(id, k); }
bool verbose() { return CcState::verbose(); }

// Puts a blank-padded text of the width at the byte offset.
void putText(char* body, int32_t at, int32_t width, std::string const& text) {
  FixedText::fill(body + at, width, text);
}

void putWord(char* body, int32_t at, int32_t value) { std::memcpy(body + at, &value, sizeof value); }

std::string programName() {
  char name[128];
  int32_t zero = 0;
  ut_getarg_(&zero, name, sizeof name);
  return FixedText::trimmed(name, sizeof name);
}

std::string thisHost() {
  char host[20];
  ut_hostname_(host, sizeof host);
  return FixedText::trimmed(host, sizeof host);
}

// The request area in the base object's second scratch array: seven record
// words, then room for a body of n bytes.
char* requestArea(int32_t n) {
  int32_t base = CcState::base(), k = CcState::contactBuffer, words = CcRecord::words + (n + 3) / 4;
  if (ss_asize_(&base, &k) < words) cc_alloc_(&base, &k, &words);
  return reinterpret_cast<char*>(&Ss32::word(Ss32::arrayOf(Ss32::code(base, k), Ss32::word(base + k))));
}

// A request body of n blanks in the request area.
char* blankRequest(int32_t n) {
  char* body = requestArea(n) + CcRecord::bodyOffset;
  std::memset(body, ' ', static_cast<size_t>(n));
  return body;
}

// Sends the request of the code with the body in the request area.
int32_t sendRequest(int32_t connection, int32_t code, int32_t n) {
  int32_t scope = CcScope::internal | CcScope::direct, status = 0;
  cc_send_(&connection, &scope, &code, requestArea(n), &n, &status);
  return status;
}

// Closes an object the contact no longer needs.
void let(int32_t& id, int32_t scope = 0) {
  if (id == 0) return;
  int32_t status = 0;
  cc_close_(&id, &scope, &status);
  id = 0;
}

// The private listening socket of an attempt, its path or port stored in the contact.
int32_t privateSocketFor(int32_t contact, int32_t scope, char const* module) {
  int32_t socketScope = scope | (word(contact, contactScope) & CcScope::noTwin), port = 0, socket = 0, status = 0;
  char name[128];
  std::memset(name, ' ', sizeof name);
  cc_socket_(&socketScope, name, &port, &socket, &status, sizeof name);
  if (status != CcStatus::success) {
    int32_t two = 2;
    cc_fatal_(module, &two, &status, "Need code for errors", static_cast<int32_t>(std::strlen(module)), 20);
  }
  word(contact, privateSocket) = socket;
  return socket;
}

// Waits for the acknowledgement on the request connection and accepts the
// service on the private socket; the structure of a remote acknowledgement
// (its text element 4: the service's host name) in answered.
bool acknowledged(int32_t connection, int32_t socket, std::string* answered) {
  int32_t scope = answered != nullptr ? CcScope::ss : 0, code = 0, nbytes = 0, status = 0;
  int32_t base = CcState::base(), target = answered != nullptr ? 0 : CcState::internalBuffer;
  cc_receive_(&connection, &scope, &code, &base, &target, &nbytes, &status);
  // A body that is no structure is not read as a name.
  if (code != contacted || (status & ~(CcStatus::success | CcStatus::notSs | CcStatus::queued)) != 0) return false;
  if (answered != nullptr && target != 0 && (status & CcStatus::notSs) == 0) {
    int32_t four = 4;
    if (Ss32::word(target + 1) > four && ss_getcode_(&target, &four) == 4)
      *answered = CcState::text(target, four).substr(0, 20);
    ss_remove_(&target);
  }
  int32_t noWait = CcScope::noWait, accepted = 0;
  cc_accept_(&socket, &noWait, &accepted);
  return accepted == CcStatus::success;
}

// Ends an attempt: a contact made, or (the private socket gone) given up
// with CC_NOTFOUND under CC_NOWAIT; false when another attempt follows.
bool settled(int32_t contact, int32_t socket, bool done, bool noWait, int32_t* status) {
  // The connection serves the contact alone (also when a broken one is made again).
  if (done) {
    word(socket, userKinds) = CcKind::contact;
    return true;
  }
  let(socket, CcScope::end);
  word(contact, privateSocket) = 0;
  if (!noWait) return false;
  *status |= CcStatus::notFound;
  return true;
}

}  // namespace

extern "C" {

void cc_lcontact_(int32_t* contact, int32_t* status) {
  char const* module = "CC_lcontact";
  int32_t scope = word(*contact, contactScope);
  bool noWait = (scope & CcScope::noWait) != 0;
  std::string service = CcState::text(*contact, serviceName);
  for (;;) {
    int32_t socket = privateSocketFor(*contact, CcScope::local, module);
    std::string path = CcState::text(socket, pathText);
    CcState::setText(*contact, privatePath, path);
    if (verbose()) CcState::trace("CC_lcontact: Made unique local socket. %s", path.c_str());
    int32_t connection = 0;
    for (;;) {
      // The contact's CC_NOWAIT goes with the connect: a missing service is
      // then reported instead of waited for.
      int32_t connectScope = CcScope::local | (scope & (CcScope::noTwin | CcScope::noWait)), port = 0, network = 0;
      int32_t found = 0;
      cc_connect_(&connectScope, service.data(), &port, &network, &connection, &found,
                  static_cast<int32_t>(service.size()));
      if (found == CcStatus::success) break;
      // A failed attempt's connection is not kept.
      let(connection);
      if ((found & ~(CcStatus::notFound | CcStatus::refused)) != 0) {
        int32_t two = 2;
        cc_fatal_(module, &two, &found, "Need code for contact", 11, 21);
      }
      if (noWait) break;
      SocketCalls::get().sleep(serviceWait);
    }
    bool done = false;
    if (connection != 0) {
      std::string program = programName();
      char* body = blankRequest(localBytes);
      putWord(body, 0, static_cast<int32_t>(::getpid()));
      putText(body, 4, 128, path);
      putText(body, 132, 128, program);
      if (sendRequest(connection, localContact, localBytes) == CcStatus::success)
        done = acknowledged(connection, socket, nullptr);
      let(connection);
    }
    if (settled(*contact, socket, done, noWait, status)) return;
  }
}

void cc_rcontact_(int32_t* contact, int32_t* status) {
  char const* module = "CC_rcontact";
  int32_t scope = word(*contact, contactScope);
  bool noWait = (scope & CcScope::noWait) != 0;
  std::string service = CcState::text(*contact, serviceName);
  bool notRunningSaid = false, downSaid = false;
  int32_t backOff = 0;
  for (;;) {
    int32_t socket = privateSocketFor(*contact, CcScope::remote, module);
    word(*contact, privatePort) = word(socket, boundPort);
    if (verbose()) CcState::trace("CC_rcontact: Made unique remote socket. %d", word(socket, boundPort));
    std::string host = CcState::text(*contact, hostText).substr(0, 20);
    int32_t connection = 0;
    for (;;) {
      int32_t connectScope = CcScope::remote | CcScope::noWait | (scope & CcScope::noTwin);
      int32_t port = word(*contact, servicePort), network = 0, found = 0;
      cc_connect_(&connectScope, host.data(), &port, &network, &connection, &found,
                  static_cast<int32_t>(host.size()));
      if (found == CcStatus::success) {
        if (notRunningSaid)
          ErFacility::warn(module, 11, "The service \"%s\" on \"%s\" is now running.", service.c_str(), host.c_str());
        if (downSaid) {
          ErFacility::warn(module, 3, "Contact with previously unreachable/down host now established");
          backOff = 0;
          downSaid = false;
        }
        notRunningSaid = false;
        break;
      }
      let(connection);
      if ((found & ~(CcStatus::notFound | CcStatus::refused | CcStatus::hostDown)) != 0) {
        int32_t two = 2;
        cc_fatal_(module, &two, &found, "Need code for contact", 11, 21);
      }
      if (noWait) break;
      if ((found & CcStatus::hostDown) != 0) {
        if (backOff == 0) {
          ErFacility::warn(module, 11,
                           "The service \"%s\" on host \"%s\" cannot be contacted. Waiting for host or network to "
                           "come back up.",
                           service.c_str(), host.c_str());
          downSaid = true;
          backOff = 1;
        }
        SocketCalls::get().sleep(static_cast<unsigned>(backOff));
        if (backOff < longestBackOff) backOff *= 2;
        continue;
      }
      // The service may have moved to another port.
      int32_t now = 0;
      cc_getport_(service.data(), &now, static_cast<int32_t>(service.size()));
      if (now != 0 && now != word(*contact, servicePort)) {
        word(*contact, servicePort) = now;
        continue;
      }
      if (!notRunningSaid)
        ErFacility::warn(module, 11, "The service \"%s\" on \"%s\" is not running.", service.c_str(), host.c_str());
      notRunningSaid = true;
      SocketCalls::get().sleep(serviceWait);
    }
    bool done = false;
    if (connection != 0) {
      std::string me = thisHost();
      char address[16];
      CC_ipaddress(me.c_str(), address);
      std::string program = programName();
      char* body = blankRequest(remoteBytes);
      putWord(body, 0, static_cast<int32_t>(::getpid()));
      putWord(body, 4, word(socket, boundPort));
      putText(body, 8, 20, address);
      putText(body, 28, 128, program);
      putText(body, 156, 20, me);
      if (sendRequest(connection, remoteContact, remoteBytes) == CcStatus::success) {
        std::string answered;
        done = acknowledged(connection, socket, &answered);
        if (!answered.empty()) {
          if (verbose()) CcState::trace("CC_rcontact:Remote host ack'ed as %s", answered.c_str());
          CcState::setText(socket, peerHost, answered);
          CcState::setText(*contact, hostText, answered);
        }
      }
      let(connection);
    }
    if (settled(*contact, socket, done, noWait, status)) return;
  }
}

void cc_contact_() {
  if (cc_common_.daemon == 0) cc_initccd_();
  int32_t daemon = cc_common_.daemon;
  if (word(daemon, CcLayout::Daemon::contact) != 0) return;
  int32_t nameElement = 6;
  // The daemon's service name is found when it is first needed.
  if (CcState::text(daemon, nameElement).empty()) cc_locald_(&daemon, &nameElement);
  std::string service = CcState::text(daemon, nameElement);
  int32_t scope = CcScope::connection | CcScope::noTwin | CcScope::local, ident = 0, status = 0;
  char blank = ' ';
  cc_service_(service.data(), &blank, &scope, &ident, &status, static_cast<int32_t>(service.size()), 1);
  if (status != CcStatus::success)
    ErFacility::failCall("CC_contact", 5, "Errors (%s) Contacting CC daemon.", CcState::names(2, status, 128).c_str());
  word(cc_common_.daemon, 7) = ident;
}
}
