// The exchange with the operator daemon: handshake, sends, requests and
// replies, log lines, SS requests and the mode switches.
#include "baselib/comm/oc/OcDaemon.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsCode.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsImage.h"
#include "baselib/base/SsStructure.h"
#include "baselib/comm/oc/OcConnect.h"
#include "baselib/comm/oc/OcRequests.h"
#include "baselib/comm/oc/OcState.h"
#include "baselib/comm/pc/PcInterface.h"
#include "baselib/comm/pc/PcState.h"
#include "baselib/comm/pc/TcpPeerOwner.h"
#include "baselib/fs/SiteParameters.h"

namespace {

using Clock = std::chrono::steady_clock;

// Message codes of this file: connectionMessage goes out in the handshake, connectionAccepted is
// the only answer that lets it go on, logLine carries oc_logfile_ lines, and ssRequestCode and
// ssRequestType are the send and expected reply codes of oc_sendss_.
constexpr int32_t connectionMessage = 24, connectionAccepted = 1001, logLine = 21, requestCode = 11,
                  ssRequestCode = 27, ssRequestType = 26;
// Connection messages a handshake tries before it starts over, and the
// handshakes tried before the request fails (a daemon that keeps dropping
// the connection must not hold the caller for ever).
constexpr int32_t attempts = 10, rounds = 3;
// Re-establishments of one send before the request fails.
constexpr int32_t resends = 10;

// Returns a reference, so callers can assign state words in place.
int32_t& word(int32_t id, int32_t k) { return PcState::word(id, k); }

// Forgets a connection made to the daemon's port.
void dropConnection(int32_t connection) {
  // The connection is removed from the socket table either way; PC_close runs only while its
  // channel is 0 or above.
  if (word(connection, PcState::channel) >= 0) PC_close(connection);
  PcState::removeSocket(connection);
}

// Ends the process's listening socket (and its channel) once.
void endListener(int32_t process) {
  int32_t& socket = word(process, OcState::listener);
  int32_t id = socket;
  // The word is zeroed before PC_end, so a second call finds 0 and does nothing, and sendOn sees a
  // 0 listener as "establish first".
  socket = 0;
  if (id != 0) PC_end(id);
}

// Waits until fd can be read, at most until the time; false when it runs out.
bool readable(int fd, Clock::time_point until) {
  // The time left is worked out again on each pass, so a poll cut short by a signal (EINTR)
  // resumes with what remains; a deadline already past polls once with 0.
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left < 0) left = 0;
    pollfd p{fd, POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(left));
    if (n > 0) return true;
    // A timeout and any other poll error both return false.
    if (n == 0 || errno != EINTR) return false;
  }
}

// Compares addresses only, not ports: getaddrinfo entries carry port 0, while the peer has its own
// port.
bool sameAddress(sockaddr_storage const& a, sockaddr const* b) {
  if (a.ss_family != b->sa_family) return false;
  if (a.ss_family == AF_INET)
    return std::memcmp(&reinterpret_cast<sockaddr_in const&>(a).sin_addr,
                       &reinterpret_cast<sockaddr_in const*>(b)->sin_addr, sizeof(in_addr)) == 0;
  if (a.ss_family == AF_INET6)
    return std::memcmp(&reinterpret_cast<sockaddr_in6 const&>(a).sin6_addr,
                       &reinterpret_cast<sockaddr_in6 const*>(b)->sin6_addr, sizeof(in6_addr)) == 0;
  // Families other than IPv4 and IPv6 never match.
  return false;
}

bool loopback(sockaddr const* a) {
  if (a->sa_family == AF_INET)
    return (ntohl(reinterpret_cast<sockaddr_in const*>(a)->sin_addr.s_addr) >> 24) == 127;
  if (a->sa_family == AF_INET6) return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<sockaddr_in6 const*>(a)->sin6_addr);
  return false;
}

// A TCP peer is the daemon when it comes from an address of the daemon
// host; a daemon host that names this machine (a loopback address) admits
// every address of this machine.
bool daemonAddress(int fd, std::string const& host) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
  if (peer.ss_family == AF_INET6) {
    auto& six = reinterpret_cast<sockaddr_in6&>(peer);
    // An IPv4-mapped IPv6 peer (::ffff:a.b.c.d) is rewritten as plain IPv4 from the last 4 of its
    // 16 bytes, so it can match the host's IPv4 entries.
    if (IN6_IS_ADDR_V4MAPPED(&six.sin6_addr)) {
      sockaddr_in four{};
      four.sin_family = AF_INET;
      std::memcpy(&four.sin_addr, six.sin6_addr.s6_addr + 12, 4);
      std::memset(&peer, 0, sizeof peer);
      std::memcpy(&peer, &four, sizeof four);
    }
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // A host that does not resolve admits no peer.
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
  bool allowed = false, local = false;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (sameAddress(peer, a->ai_addr)) allowed = true;
    if (loopback(a->ai_addr)) local = true;
  }
  ::freeaddrinfo(found);
  // A direct match admits the peer; a mismatch rejects it unless some address of the host is a
  // loopback one, the only case that goes on to the local checks.
  if (allowed || !local) return allowed;
  // For a host that names this machine, a loopback peer is admitted at once; any other peer must
  // hold one of this machine's interface addresses.
  if (loopback(reinterpret_cast<sockaddr*>(&peer))) return true;
  ifaddrs* interfaces = nullptr;
  if (::getifaddrs(&interfaces) != 0) return false;
  for (ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next)
    if (i->ifa_addr != nullptr && sameAddress(peer, i->ifa_addr)) allowed = true;
  ::freeifaddrs(interfaces);
  return allowed;
}

// The user that OPDAEMON_USER names: false when it names none; found false
// when it names a user this host does not know.
bool daemonUserId(uid_t& uid, bool& found) {
  std::string user;
  // Unset or blank OPDAEMON_USER returns false, so each caller applies its own default; the name
  // is trimmed before lookup.
  if (!SiteParameters::text("OPDAEMON_USER", user) || FixedText::trimmed(user.data(), int32_t(user.size())).empty())
    return false;
  passwd entry{}, *result = nullptr;
  // getpwnam_r writes the entry's strings into this buffer; an error, such as a buffer too small,
  // counts as not found.
  std::vector<char> buffer(16384);
  std::string name = FixedText::trimmed(user.data(), int32_t(user.size()));
  found = ::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr;
  // uid is left unchanged when the user is unknown.
  if (found) uid = result->pw_uid;
  return true;
}

// A local peer is the daemon unless OPDAEMON_USER names another user.
bool daemonUser(int fd) {
  uid_t uid = 0;
  bool known = false;
  // With no user named, any local peer is accepted.
  if (!daemonUserId(uid, known)) return true;
  ucred credentials{};
  socklen_t length = sizeof credentials;
  // SO_PEERCRED gives the credentials of the peer process; failing to read them rejects the peer,
  // and so does a named user this host does not know.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return known && credentials.uid == uid;
}

// A TCP peer on this host is the daemon when its socket belongs to the user
// that OPDAEMON_USER names, else to this process's user; a peer of another
// host is not looked up.
bool daemonOwner(int fd) {
  // Starts from this process's effective uid, which daemonUserId replaces only when OPDAEMON_USER
  // names a known user; known stays true when the setting is unset.
  uid_t uid = ::geteuid();
  bool known = true;
  daemonUserId(uid, known);
  return known && TcpPeerOwner::mayTake(fd, uid);
}

// Accepts the daemon's connection on the process's listening socket within
// the bound; other peers are closed and the wait goes on.
bool acceptDaemon(int32_t process) {
  int32_t base = oc_common_.base;
  int32_t socket = word(process, OcState::listener);
  bool remote = word(process, OcState::remote) != 0;
  // Checks against the secondary host while it is in use, matching the host oc_connect_ reached.
  std::string host = PcState::text(base, word(base, OcState::usingSecondary) != 0 ? OcState::secondaryHost
                                                                                   : OcState::daemonHost);
  // One deadline covers the whole loop, so a run of rejected peers cannot stretch the wait past
  // connectBackLimit.
  Clock::time_point until = Clock::now() + OcDaemon::connectBackLimit();
  for (;;) {
    // Stays noConnection when the wait runs out, so a timeout and a failed accept both give
    // warning 2 and end the listener.
    int32_t status = PcStatus::noConnection;
    if (readable(word(socket, PcState::listener), until)) PC_accept(socket, &status);
    if (status != PcStatus::success) {
      ErFacility::warn("OC_establish", 2, "Opdaemon did not make connection.%8d", status);
      endListener(process);
      return false;
    }
    int fd = word(socket, PcState::channel);
    // A remote peer must come from the daemon host and be owned by the daemon's user; a local peer
    // must have the right user. A rejected peer is closed and the wait goes on.
    if (remote ? daemonAddress(fd, host) && daemonOwner(fd) : daemonUser(fd)) break;
    PC_close(socket);
  }
  // The local listening path is unlinked once the daemon is accepted.
  if (!remote) ::unlink(PcState::text(socket, PcState::path).c_str());
  return true;
}

// Flattens the tree of a structure into element k of holder; its word count.
int32_t flatten(int32_t structure, int32_t holder, int32_t k) {
  int32_t size = ss_size_(&structure);
  // Reserves element k of holder with the structure's size and writes the flattened words there;
  // callers send 4 times the returned count in bytes.
  int32_t at = ss_alloc_(&holder, &k, &size);
  ss_unlocate_(&structure, &at);
  return size;
}

// One handshake: 1 established, 0 failed, -1 to start over.
int handshake(int32_t process) {
  int32_t base = oc_common_.base;
  bool remote = word(process, OcState::remote) != 0;
  int32_t socket = 0, status = 0, port = 0;
  std::string name;
  if (remote) {
    PC_rsocket(&port, &socket, &status);
    name = PcState::text(base, OcState::thisHost);
  } else {
    // 108 bytes is the size of a Unix socket path on Linux.
    char path[108] = "";
    PC_lsocket(path, &socket, &status);
    name = path;
  }
  if (status != PcStatus::success) {
    if (socket != 0) PC_end(socket);
    ErFacility::failCall("OC_establish", 2, "Could not create socket.");
  }
  // Stored before the flatten below, so the connection message carries the name and port the
  // daemon must connect back to.
  PcState::setText(process, OcState::connectBack, name);
  word(process, OcState::listener) = socket;
  word(process, OcState::port) = port;

  for (int32_t attempt = 1; attempt <= attempts; ++attempt) {
    int32_t connection = 0;
    // Each attempt opens a new connection to the daemon port, used for this one message only and
    // dropped whatever the answer.
    oc_connect_(&connection);
    if (connection == 0) {
      endListener(process);
      return 0;
    }
    int32_t words = flatten(process, base, OcState::messageBuffer);
    std::vector<int32_t> message(&ih[word(base, OcState::messageBuffer)],
                                 &ih[word(base, OcState::messageBuffer)] + words);
    PC_send(connection, connectionMessage, message.data(), 4 * words, &status);
    if (status != PcStatus::success) {
      dropConnection(connection);
      endListener(process);
      ErFacility::failCall("OC_establish", 2, "Could not send connection message.%8d", status);
    }
    // The whole answer, not only its first bytes, is due within the bound.
    int32_t code = PcStatus::noData, nbytes = 0;
    // The deadline is fixed once and each receive is given only what is left, so data that keeps
    // arriving slowly cannot extend the wait.
    Clock::time_point until = Clock::now() + OcDaemon::waitLimit();
    while (code == PcStatus::noData && readable(word(connection, PcState::channel), until)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      PC_receiveWithin(connection, &code, base, OcState::messageBuffer, &nbytes,
                       static_cast<int32_t>(std::max<long long>(left, 0)));
    }
    if (code == PcStatus::noData) {
      dropConnection(connection);
      ErFacility::warn("OC_establish", 2, "Opdaemon did not make connection.%8d", code);
      endListener(process);
      return 0;
    }
    dropConnection(connection);
    // The daemon closed before answering: another attempt uses the same listener; after 10
    // attempts the listener is ended and -1 asks establish for a new round.
    if (code == PcStatus::reset || code == PcStatus::endOfFile) continue;
    if (code != connectionAccepted) {
      endListener(process);
      ErFacility::failCall("OC_establish", 2, "Unexpected message from opdaemon.%8d", code);
    }
    // The daemon now connects back to the listener; acceptDaemon ends the listener itself when
    // that fails.
    return acceptDaemon(process) ? 1 : 0;
  }
  endListener(process);
  ErFacility::warn("OC_establish", 11, "Known connection to %s closed several times.",
                   PcState::text(base, OcState::daemonHost).c_str());
  return -1;
}

// At most 3 rounds of up to 10 attempts, so up to 30 connects before giving up; a 0 from handshake
// stops at once.
bool establish(int32_t process) {
  if (!OcState::start()) return false;
  // Any old channel is ended first, so each round starts with a new listener.
  endListener(process);
  for (int32_t round = 0; round < rounds; ++round) {
    int outcome = handshake(process);
    if (outcome >= 0) return outcome == 1;
  }
  return false;
}

// Sends on the process's channel, establishing it first when needed and
// again when it was lost; false when the daemon cannot be reached.
bool sendOn(int32_t process, int32_t code, void* buffer, int32_t nbytes) {
  int32_t base = oc_common_.base;
  // The secondary is kept only while staySecondary is set; otherwise its channel is ended and the
  // next establish goes to the primary.
  if (word(base, OcState::usingSecondary) != 0 && word(base, OcState::staySecondary) == 0) {
    endListener(process);
    word(base, OcState::usingSecondary) = 0;
  }
  // At most 11 sends; only a reset or end of file leads to re-establishing and sending again, any
  // other failure fails the call.
  for (int32_t tries = 0; tries <= resends; ++tries) {
    if (word(process, OcState::listener) == 0 && !establish(process)) return false;
    int32_t status = 0;
    PC_send(word(process, OcState::listener), code, buffer, nbytes, &status);
    if (status == PcStatus::success) return true;
    if (status != PcStatus::reset && status != PcStatus::endOfFile) {
      endListener(process);
      ErFacility::failCall("OC_send", 2, "Could not send message to opdaemon: code:%4d status:%5d", code, status);
    }
    endListener(process);
  }
  return false;
}

// The request in the process buffer (nbytes) sent with the code, and the
// reply of the expected code read into the buffer: its byte count, -1 when
// the daemon could not be reached.
int32_t sendAndReceive(int32_t process, int32_t code, int32_t nbytes, int32_t expected) {
  int32_t at = word(process, OcState::requestBuffer);
  // Copied out because the reply is received into this same request buffer, and a resend after a
  // lost connection still needs the request.
  std::vector<int32_t> work(&ih[at], &ih[at] + nbytes / 4);
  for (int32_t tries = 0; tries <= resends; ++tries) {
    if (!sendOn(process, code, work.data(), nbytes)) return -1;
    int32_t reply = PcStatus::noData, n = 0;
    // Waits with no bound until a message or a status other than noData arrives.
    while (reply == PcStatus::noData)
      PC_receive(word(process, OcState::listener), &reply, process, OcState::requestBuffer, &n);
    // The channel was lost before the reply, so the whole request is sent again on a new channel.
    if (reply == PcStatus::reset || reply == PcStatus::endOfFile) {
      endListener(process);
      continue;
    }
    if (reply != expected) ErFacility::failCall("OC_sendrec", 2, "Unexpected message code%6d.", reply);
    // The reply's byte count; the reply itself is now in the request buffer.
    return n;
  }
  return -1;
}

// The structure in the process buffer (words long) rebuilt under parent.
int32_t locate(int32_t process, int32_t parent, int32_t words) {
  int32_t list = PC_getinfo(word(process, OcState::listener), 3);
  int32_t swap = list != 0 ? ir_getisr_(&list) : 0;
  // Only a result of exactly 1 sets the flag; a listener with no list gives 0.
  swap = swap == 1 ? 1 : 0;
  int32_t offset = 0;
  int32_t at = word(process, OcState::requestBuffer);
  return ss_locates_(&ih[at], &offset, &parent, &swap, &words);
}

// Both bounds default to one minute and are returned by reference, so they can be changed at run
// time.
std::chrono::milliseconds theWaitLimit(60000);
std::chrono::milliseconds theConnectBackLimit(60000);

}  // namespace

std::chrono::milliseconds& OcDaemon::waitLimit() { return theWaitLimit; }

std::chrono::milliseconds& OcDaemon::connectBackLimit() { return theConnectBackLimit; }

bool OcDaemon::ready() {
  // With OCDEBUG set in the environment, the connect uses the opdebug port.
  if (std::getenv("OCDEBUG") != nullptr) oc_debug_();
  int32_t process = OcState::makeProcess(0, "");
  if (process == 0) return false;
  // True at once when the process already has a channel; otherwise a full establish.
  return word(process, OcState::listener) != 0 || establish(process);
}

int32_t OcDaemon::exchange(int32_t request, int32_t code) {
  int32_t process = oc_common_.process;
  int32_t type = word(request, OcState::requestType);
  // The request is flattened and then removed, so its id is gone after the call whatever the
  // outcome.
  int32_t words = flatten(request, process, OcState::requestBuffer);
  ss_remove_(&request);
  // The reply must carry the request's own type as its code; 0 is returned when the daemon cannot
  // be reached.
  int32_t n = sendAndReceive(process, code, 4 * words, type);
  if (n < 0) return 0;
  return locate(process, process, n / 4);
}

bool OcDaemon::post(int32_t structure, int32_t code) {
  int32_t process = oc_common_.process;
  int32_t words = flatten(structure, process, OcState::requestBuffer);
  int32_t at = word(process, OcState::requestBuffer);
  std::vector<int32_t> message(&ih[at], &ih[at] + words);
  // Sends without waiting for any reply; false when the daemon cannot be reached.
  return sendOn(process, code, message.data(), 4 * words);
}

extern "C" {

void oc_init_() { OcDaemon::ready(); }

void oc_newone_(int32_t* flag, char const* host, int32_t hostLength) {
  int32_t process = OcState::makeProcess(*flag, FixedText::trimmed(host, hostLength));
  // Establishes only when the process has no channel yet.
  if (process != 0 && word(process, OcState::listener) == 0) establish(process);
}

void oc_establish_(int32_t* process) { establish(*process); }

void oc_send_(int32_t* process, int32_t* k, int32_t* code, void* buf, int32_t* nbytes) {
  // Only the listener element is accepted as k.
  if (*k != OcState::listener) ErFacility::failCall("OC_send", 2, "The socket is element %d of the process.", OcState::listener);
  std::vector<char> copy(static_cast<char*>(buf), static_cast<char*>(buf) + *nbytes);
  sendOn(*process, *code, copy.data(), *nbytes);
}

void oc_sendrec_(int32_t* process, int32_t* k, int32_t* buffer, int32_t* nbytes, int32_t* code, int32_t* replyBytes,
                 int32_t* expected) {
  // sendAndReceive always uses the listener and the request buffer, so other elements are refused;
  // replyBytes is -1 when the daemon cannot be reached.
  if (*k != OcState::listener || *buffer != OcState::requestBuffer)
    ErFacility::failCall("OC_sendrec", 2, "The socket and buffer are elements %d and %d of the process.",
                         OcState::listener, OcState::requestBuffer);
  *replyBytes = sendAndReceive(*process, *code, *nbytes, *expected);
}

int32_t oc_locate_(int32_t* buf, int32_t* parent) {
  int32_t process = oc_common_.process;
  int32_t k = OcState::requestBuffer;
  // buf must be the address of the request buffer's first word in ih; the words to rebuild come
  // from that element's size.
  if (process == 0 || buf != &ih[word(process, k)])
    ErFacility::failCall("OC_locate", 2, "The buffer is not the request buffer of the process.");
  return locate(process, *parent, ss_asize_(&process, &k));
}

void oc_log_(int32_t* flags, char const* message, char const* file, int32_t messageLength, int32_t fileLength) {
  oc_logfile_(flags, message, file, messageLength, fileLength);
  // Flag bit 1 also sends the line as an operator message; bit 2 asks for a time stamp.
  if ((*flags & 1) != 0) oc_opmessage_(message, messageLength);
}

void oc_logfile_(int32_t* flags, char const* message, char const* file, int32_t messageLength, int32_t fileLength) {
  std::string text = FixedText::trimmed(message, messageLength);
  std::string name = FixedText::trimmed(file, fileLength);
  bool stamped = (*flags & 2) != 0;
  // In fake mode the line is only printed, and no daemon is contacted.
  if (oc_common_.fake != 0) {
    std::printf(" Message: %s\n Will be printed in file: %s\n%s\n", text.c_str(), name.c_str(),
                stamped ? " **With a time stamp.**" : " With no time stamp.");
    std::fflush(stdout);
    return;
  }
  if (!OcDaemon::ready()) return;
  int32_t process = oc_common_.process, length = OcState::logLength;
  // Element 4 holds the text, 5 the stamp flag (-1 stamped, 0 not) and 6 the file name.
  SsCodeTable<1> codes({{4, SsCode::FT_TEXTA}, {5, SsCode::FT_INT}, {6, SsCode::FT_TEXTA}});
  int32_t log = ss_define_(&process, &length, codes.words);
  PcState::setText(log, 4, text);
  word(log, 5) = stamped ? -1 : 0;
  PcState::setText(log, 6, name);
  // The result is ignored: a daemon that cannot be reached loses the line with no report here.
  OcDaemon::post(log, logLine);
  ss_remove_(&log);
}

void oc_sendss_(int32_t* scope, int32_t* code, int32_t* structure, char const* text, int32_t* reply,
                int32_t textLength) {
  if (*scope != 0) ErFacility::failCall("OC_sendss", 3, "Scope parameter must be zero.");
  // The code must be ssRequestType (26).
  if (*code != ssRequestType) ErFacility::failCall("OC_sendss", 3, "An invalid message code (%12d) was given.", *code);
  *reply = 0;
  if (oc_common_.fake != 0) return;
  if (!OcState::start()) return;
  int32_t base = oc_common_.base;
  // Lets oc_connect_ fall back to the secondary for this request only; Clear resets the flag on
  // every return, provided the state base is still the same one.
  word(base, OcState::staySecondary) = word(base, OcState::secondaryConfigured);
  struct Clear {
    int32_t base;
    ~Clear() {
      if (oc_common_.base == base) PcState::word(base, OcState::staySecondary) = 0;
    }
  } clear{base};
  if (!OcDaemon::ready()) return;

  int32_t type = ssRequestType;
  int32_t request = oc_req_(&base, &type);
  // The caller's structure is moved under the request for flattening; the payload word is zeroed
  // before the request is removed, and the structure goes back under its former parent.
  int32_t former = *structure != 0 ? ss_parent_(structure) : 0;
  if (*structure != 0) {
    ss_adopt_(structure, &request);
    word(request, OcState::payload) = *structure;
  }
  // At most 128 characters of the caller's text are added, after a space.
  std::string caller = FixedText::trimmed(text, textLength < 128 ? textLength : 128);
  PcState::setText(request, OcState::requestText, PcState::text(request, OcState::requestText) + " " + caller);
  int32_t process = oc_common_.process;
  int32_t words = flatten(request, process, OcState::requestBuffer);
  word(request, OcState::payload) = 0;
  ss_remove_(&request);
  if (*structure != 0) ss_adopt_(structure, &former);

  int32_t n = sendAndReceive(process, ssRequestCode, 4 * words, ssRequestType);
  if (n < 0) return;
  int32_t answer = locate(process, process, n / 4);
  int32_t payload = word(answer, OcState::payload);
  // The reply payload is detached from the answer and put under a new root, so it survives the
  // removal of the answer and the caller gets its id; reply stays 0 otherwise.
  if (payload != 0) {
    int32_t root = ss_init_();
    word(answer, OcState::payload) = 0;
    ss_adopt_(&payload, &root);
    *reply = payload;
  }
  if (word(answer, OcState::refused) != 0) {
    // Copied, capped at 256 characters, before the answer holding it is removed.
    std::string refusal = PcState::text(answer, OcState::refusal).substr(0, 256);
    ss_remove_(&answer);
    ErFacility::failCall("OC_sendss", 12, "%s", refusal.c_str());
  }
  ss_remove_(&answer);
}

void OC_sendss(int32_t scope, int32_t code, int32_t structure, char const* text, int32_t* reply) {
  // The length comes from strlen, so text must end in a NUL.
  oc_sendss_(&scope, &code, &structure, text, reply, static_cast<int32_t>(std::strlen(text)));
}

// Takes effect at the next port lookup.
void oc_debug_() { oc_common_.debug = -1; }

// Makes oc_logfile_ print instead of sending and makes oc_sendss_ return a 0 reply at once.
void oc_fake_() { oc_common_.fake = -1; }

}  // extern "C"
