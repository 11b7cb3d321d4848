/*
 * Runs the service side of the contact protocol. run establishes the service and loops over
 * accepts; contact reads one request, connects back to the client and sends the acknowledgement;
 * echo then sends every message back until the peer goes or the limit is reached. Messages are
 * received into one shared holder structure, and every step is written to the optional log file.
 */
#include "standins/ccservice/CcServiceStandin.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "baselib/base/FixedText.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcState.h"
#include "utility/UtlExcept.h"

namespace {

// The message codes of a local contact request, a remote contact request and the acknowledgement.
constexpr int32_t localContact = -1024, remoteContact = -1025, contacted = -1026;
constexpr int32_t bodyElement = 4;

// A structure with one integer array (element 4) that messages are received into.
int32_t holder() {
  // The holder structure is defined on first use and then reused by every receive in the process.
  static int32_t id = [] {
    int32_t parent = cc_common_.base, length = 5;
    SsCodeTable<2> codes({{4, 9}});
    return ss_define_(&parent, &length, codes.words);
  }();
  return id;
}

// Receives the next message on the object into the holder; its bytes.
std::string receiveOn(int32_t id, int32_t* code, int32_t* status) {
  int32_t target = holder(), element = bodyElement, scope = 0, nbytes = 0;
  cc_receive_(&id, &scope, code, &target, &element, &nbytes, status);
  // A receive that delivered no bytes, for example on a failed status, gives an empty string.
  if (nbytes <= 0) return std::string();
  char const* words = reinterpret_cast<char const*>(
      &Ss32::word(Ss32::arrayOf(Ss32::code(target, element), Ss32::word(target + element))));
  return std::string(words, static_cast<size_t>(nbytes));
}

std::string field(std::string const& body, size_t at, size_t width) {
  // A body too short for the field gives an empty string instead of reading past its end.
  if (body.size() < at + width) return std::string();
  return FixedText::trimmed(body.data() + at, static_cast<int32_t>(width));
}

std::string names(int32_t status) { return CcState::names(2, status, 128); }

}  // namespace

CcServiceStandin::CcServiceStandin(Options options) : myOptions(std::move(options)) {}

void CcServiceStandin::log(char const* format, ...) {
  if (myOptions.log.empty()) return;
  // The file is opened and closed for each line, so every line is written out before log returns.
  FILE* file = std::fopen(myOptions.log.c_str(), "a");
  if (file == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file, format, args);
  va_end(args);
  std::fputc('\n', file);
  std::fclose(file);
}

int CcServiceStandin::run() {
  try {
    // Milliseconds are turned into microseconds, for example 250 into 250000.
    if (myOptions.lateMs > 0) ::usleep(static_cast<useconds_t>(myOptions.lateMs) * 1000);
    int32_t scope = CcScope::establish | CcScope::noTwin | (myOptions.local ? CcScope::local : CcScope::remote);
    // Any file left at the local path is removed before the service is established there.
    if (myOptions.local) ::unlink(myOptions.service.c_str());
    int32_t service = 0, status = 0;
    cc_service_(myOptions.service.data(), " ", &scope, &service, &status,
                static_cast<int32_t>(myOptions.service.size()), 1);
    if (status != CcStatus::success) {
      log("establish failed %s", names(status).c_str());
      return 1;
    }
    int32_t socket = CcState::word(service, 8);
    log("listening %d", CcState::word(service, 7));
    for (;;) {
      int32_t none = 0, accepted = 0;
      cc_accept_(&socket, &none, &accepted);
      if (accepted != CcStatus::success) {
        log("accept failed %s", names(accepted).c_str());
        return 1;
      }
      int32_t connection = contact(socket);
      // The request connection goes; the service keeps listening.
      int32_t released = 0;
      cc_closes_(&socket, &none, &service, &released);
      // A request that gave no connection leads straight to the next accept.
      if (connection == 0) continue;
      bool more = echo(connection);
      int32_t closed = 0;
      cc_close_(&connection, &none, &closed);
      // echo returns true when the client went away, and the loop accepts the next request; false
      // means the message limit was reached, and the service exits with 0.
      if (!more) return 0;
    }
  } catch (UtlExcept const& e) {
    log("failed %s", e.getReason().c_str());
    return 1;
  }
}

int32_t CcServiceStandin::contact(int32_t socket) {
  int32_t code = 0, status = 0;
  std::string body = receiveOn(socket, &code, &status);
  log("request %d %zu %s", code, body.size(), names(status).c_str());
  if (status != CcStatus::success) return 0;
  // The request is read and logged before it is dropped; with refuse = 2, the first two requests
  // get no answer and the third is served.
  if (myOptions.refuse > 0) {
    --myOptions.refuse;
    log("refused");
    return 0;
  }
  int32_t connection = 0, port = 0, network = 0, found = 0, scope = 0;
  std::string to;
  // Only the exact sizes are accepted; a local request carries the 128-byte path at offset 4.
  if (code == localContact && body.size() == 260) {
    scope = CcScope::local | CcScope::noTwin | CcScope::noWait;
    to = field(body, 4, 128);
  } else if (code == remoteContact && body.size() == 176) {
    scope = CcScope::remote | CcScope::noTwin | CcScope::noWait;
    // The port is copied as raw bytes 4 to 7 of the body; the 20-byte address at offset 8 is used,
    // or the one at 156 when the first is blank.
    std::memcpy(&port, body.data() + 4, sizeof port);
    to = field(body, 8, 20);
    if (to.empty()) to = field(body, 156, 20);
  } else {
    log("unexpected request");
    return 0;
  }
  cc_connect_(&scope, to.data(), &port, &network, &connection, &found, static_cast<int32_t>(to.size()));
  if (found != CcStatus::success) {
    log("connect back to %s %d failed %s", to.c_str(), port, names(found).c_str());
    int32_t none = 0, closed = 0;
    // A connection left half made by the failed connect is closed before giving up.
    if (connection != 0) cc_close_(&connection, &none, &closed);
    return 0;
  }
  int32_t ackScope = CcScope::internal, ack = contacted, sent = 0, zero = 0;
  // Only a remote contact with a configured answer gets a structure; it is defined, filled, sent
  // with the ss scope added, and then removed.
  if (code == remoteContact && !myOptions.answer.empty()) {
    int32_t parent = cc_common_.base, length = 5;
    SsCodeTable<2> codes({{4, 4}});
    int32_t answer = ss_define_(&parent, &length, codes.words);
    CcState::setText(answer, 4, myOptions.answer);
    ackScope |= CcScope::ss;
    cc_send_(&socket, &ackScope, &ack, &answer, &zero, &sent);
    ss_remove_(&answer);
  } else {
    cc_send_(&socket, &ackScope, &ack, nullptr, &zero, &sent);
  }
  log("acknowledged %s", names(sent).c_str());
  return connection;
}

bool CcServiceStandin::echo(int32_t connection) {
  for (;;) {
    int32_t code = 0, status = 0;
    std::string body = receiveOn(connection, &code, &status);
    if (status != CcStatus::success) {
      log("ended %s", names(status).c_str());
      return true;
    }
    log("message %d %zu %s", code, body.size(), body.substr(0, 40).c_str());
    int32_t scope = 0, n = static_cast<int32_t>(body.size()), sent = 0;
    // The message is sent back with its own code and bytes; an empty body is sent as a null
    // pointer with length 0.
    cc_send_(&connection, &scope, &code, body.empty() ? nullptr : &body[0], &n, &sent);
    // The counter is a member that is never reset, so it counts across every connection. It is at
    // least 1 after the increment, so a limit of -1 or 0 never matches; with a limit of 3, the
    // third echo returns false.
    if (++myEchoed == myOptions.messages) {
      log("done");
      return false;
    }
  }
}
