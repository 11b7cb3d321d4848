// CC sockets: listening sockets on Unix-domain paths and TCP ports, their
// names and port ranges, accepting connections with their options and the
// peer's host name, host and service-port look-ups, and service objects.
#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcLayout.h"
#include "baselib/comm/cc/CcState.h"
#include "baselib/comm/cc/CcTwin.h"
#include "baselib/comm/pc/PcServiceFile.h"
#include "baselib/comm/pc/SocketCalls.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/SiteParameters.h"

namespace {

// Socket and control elements.
constexpr int32_t side = CcLayout::Socket::side, scopeWord = CcLayout::Socket::scope,
                  controlObject = CcLayout::Socket::control, pathText = CcLayout::Socket::path,
                  dataChannel = CcLayout::Socket::dataChannel, bufferSize = CcLayout::Socket::bufferSize,
                  boundPort = CcLayout::Socket::port, peerHost = CcLayout::Socket::peerHost,
                  twinning = CcLayout::Socket::twinning, twinObject = CcLayout::Socket::twin,
                  queueing = CcLayout::Socket::queueing, userKinds = CcLayout::Socket::userKinds,
                  sentNumber = CcLayout::Socket::lastSent, receivedNumber = CcLayout::Socket::lastReceived;
// Elements of the control object that holds the listening channel, and the twin's own channel
// element.
constexpr int32_t multipleFlag = CcLayout::Control::multiple, listening = CcLayout::Control::listening,
                  controlPath = CcLayout::Control::path, controlPort = CcLayout::Control::port;
constexpr int32_t twinChannel = CcTwin::channel;
// Service and contact elements.
constexpr int32_t serviceScope = CcLayout::Service::scope, serviceName = CcLayout::Service::name,
                  servicePort = CcLayout::Service::port, serviceSocket = CcLayout::Service::socket;
constexpr int32_t contactHost = CcLayout::Contact::host, contactPort = CcLayout::Contact::port,
                  contactConnection = CcLayout::Contact::socket;

// The longest local socket path: the address field holds 108 bytes with the terminator.
constexpr size_t longestPath = sizeof(sockaddr_un::sun_path) - 1;

int32_t& word(int32_t id, int32_t k) { return CcState::word(id, k); }

// errno is set back to e first, since calls such as close() made after the failure may have
// changed it; failCall does not return.
[[noreturn]] void systemFailure(char const* prefix, char const* module, char const* format, int e) {
  errno = e;
  CC_perror(prefix);
  ErFacility::failCall(module, 8, format, e);
}

// A unique local socket path: /tmp/CC_<job>_<pid>.<counter>, the counter
// advanced past paths that exist.
std::string uniqueName(int32_t base) {
  // The job name is trimmed; if it is blank, the job number is used, or the pid when the job
  // number is 0, as five digits. With no job name, job number 0 and pid 4321, the stem is
  // "/tmp/CC_04321_04321.".
  char job[129] = {};
  ut_jobname_(job, 128);
  std::string prefix = FixedText::trimmed(job, 128);
  int pid = static_cast<int>(::getpid());
  char digits[32];
  if (prefix.empty()) {
    int number = ut_jobnumber_();
    std::snprintf(digits, sizeof digits, "%05d", number == 0 ? pid : number);
    prefix = digits;
  }
  std::snprintf(digits, sizeof digits, "%05d", pid);
  std::string stem = "/tmp/CC_" + prefix + "_" + digits + ".";
  for (;;) {
    // The counter lives in the base object's nameCounter element and is raised before each try, so
    // names stay distinct across calls; the loop ends only when FS_exist reports 0 for the path.
    int32_t counter = ++word(base, CcState::nameCounter);
    std::string path = stem + std::to_string(counter);
    if (FS_exist(path.c_str()) == 0) return path;
  }
}

// The channel the option routines work on: a twin's own, else the data channel.
int channelOf(int32_t id) { return word(id, CcState::kind) == CcKind::twin ? word(id, twinChannel) : word(id, dataChannel); }

void setOption(int32_t id, int level, int option, void const* value, socklen_t length, char const* prefix,
               char const* module) {
  int fd = channelOf(id);
  // A channel below 0 means nothing is connected yet, and the option is then skipped without
  // error.
  if (fd < 0) return;
  if (::setsockopt(fd, level, option, value, length) < 0) {
    int e = errno;
    CC_perror(prefix);
    ErFacility::failCall(module, 8, "Error %d from setsockopt() chan %d.", e, fd);
  }
}

// The peer's host name by its address: the official name up to its first
// dot, "unknown" when it has none, nothing when the resolver keeps failing.
void recordPeer(int32_t id, sockaddr_in const& peer) {
  char dotted[INET_ADDRSTRLEN] = "";
  ::inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof dotted);
  // Only EAI_AGAIN retries, at once and without delay; after 11 such results a warning is given
  // and peerHost is left as it was.
  constexpr int attempts = 11;
  for (int k = 1; k <= attempts; ++k) {
    char host[NI_MAXHOST] = "";
    // NI_NAMEREQD makes an address without a name give EAI_NONAME rather than dotted text, so such
    // peers are recorded as "unknown".
    int code = SocketCalls::get().getnameinfo(reinterpret_cast<sockaddr const*>(&peer), sizeof peer, host,
                                              sizeof host, nullptr, 0, NI_NAMEREQD);
    if (code == 0) {
      std::string name = host;
      size_t dot = name.find('.');
      // Only the part before the first dot is kept: "alpha.beta.gamma" is stored as "alpha".
      CcState::setText(id, peerHost, dot == std::string::npos ? name : name.substr(0, dot));
      return;
    }
    if (code == EAI_NONAME) {
      CcState::setText(id, peerHost, "unknown");
      return;
    }
    if (code == EAI_AGAIN) continue;
    // EAI_FAIL and every other code end the call; the dotted address appears only in these
    // messages.
    if (code == EAI_FAIL) ErFacility::failCall("CC_doaccept", 8, "NO_RECOVERY returned from gethostbyaddr() for %s.", dotted);
    ErFacility::failCall("CC_doaccept", 8, "Error %d from gethostbyaddr() for %s.", code, dotted);
  }
  ErFacility::warn("CC_doaccept", 8, "Giving up on gethostbyaddr() for %s after %d tries.", dotted, attempts);
}

// Removes an object from a list of the base object and gives it back.
void discard(int32_t k, int32_t id) {
  int32_t base = CcState::base();
  // Negating the kind marks the object as given back, the same marking used before ss_delete_ in
  // cc_accept_ and CC_reachable.
  word(id, CcState::kind) = -word(id, CcState::kind);
  ss_delnth_(&base, &k, &id);
}

int32_t serviceFilePort(std::string const& service, std::string const& file) {
  return PcServiceFile::fromFile(file, service);
}

}  // namespace

extern "C" {

void CC_doclose(int32_t* slot) {
  // -1 marks a closed slot, so a second call does nothing; after a failed close the slot is still
  // set to -1 and only a warning is given.
  if (*slot == -1) return;
  if (::close(*slot) != 0) {
    int e = errno;
    CC_perror(" CC_doclose");
    ErFacility::warn("CC_doclose", 8, "Error %d from close().", e);
  }
  *slot = -1;
}

void cc_doclose_(int32_t* slot) { CC_doclose(slot); }

int32_t cc_sockid_(int32_t* id) {
  // Ids that are not objects count as kind 0 and fail like any other kind; socket and connect
  // objects are their own socket, and execute objects name theirs.
  int32_t kind = CcState::isObject(*id) ? word(*id, CcState::kind) : 0;
  if (kind == CcKind::socket || kind == CcKind::connect) return *id;
  if (kind == CcKind::execute) return word(*id, CcLayout::Execute::socket);
  ErFacility::failCall("CC_sockid", 1, "Bad object (%s).", CcState::names(6, *id, 40).c_str());
}

void cc_putname_(int32_t* id, char const* name, int32_t length) {
  // A blank name gets a generated /tmp path; the path is stored both on the socket and on its
  // control object, where CC_dolocals reads it.
  std::string path = FixedText::trimmed(name, length);
  if (path.empty()) path = uniqueName(CcState::base());
  CcState::setText(*id, pathText, path);
  CcState::setText(word(*id, controlObject), controlPath, path);
}

void CC_dolocals(int32_t id, int32_t* status) {
  int32_t control = word(id, controlObject);
  std::string path = CcState::text(control, controlPath);
  // A path cut to fit would name another file: it is refused instead.
  if (path.size() > longestPath) {
    ErFacility::error("CC_dolocals", 8, "Socket path is longer than %d characters: %s", static_cast<int>(longestPath),
                      path.c_str());
    *status |= CcStatus::error;
    return;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) systemFailure(" CC_dolocals", "CC_dolocals", "Error %d from socket().", errno);
  sockaddr_un address;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The address was zeroed and the path is at most 107 bytes, so the byte after it stays 0 as the
  // terminator.
  std::memcpy(address.sun_path, path.data(), path.size());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
    int e = errno;
    ::close(fd);
    // A path already bound elsewhere sets inUse and returns; other bind errors end the call. The
    // channel is closed either way.
    if (e == EADDRINUSE) {
      *status |= CcStatus::inUse;
      return;
    }
    systemFailure(" CC_dolocals", "CC_dolocals", "Error %d from bind().", e);
  }
  // If listen fails, the path just bound is unlinked so no socket file stays behind.
  if (::listen(fd, 5) < 0) {
    int e = errno;
    ::unlink(path.c_str());
    ::close(fd);
    systemFailure(" CC_dolocals", "CC_dolocals", "Error %d from listen().", e);
  }
  // The control object's listening element holds the channel that CC_doaccept accepts on.
  word(control, listening) = fd;
}

void cc_dolocals_(int32_t* id, int32_t* status) { CC_dolocals(*id, status); }

void CC_doremotes(int32_t id, int32_t control, int32_t* status) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) systemFailure(" CC_doremotes", "CC_doremotes", "Error %d from socket().", errno);
  CC_closeexec(fd);
  sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  int32_t base = CcState::base();
  int32_t requested = word(control, controlPort);
  // The base object's port range, used only when the caller asks for port 0 and both ends are
  // nonzero.
  int32_t first = word(base, CcState::portFirst), last = word(base, CcState::portLast);
  int one = 1;
  bool readBack = requested == 0;
  // Ports are tried from first to last, and the first bind that succeeds stops the loop: with
  // range 5000 to 5002 and 5000 taken, the socket binds 5001. If none binds, inUse is set.
  if (requested == 0 && first != 0 && last != 0) {
    bool bound = false;
    for (int32_t port = first; port <= last && !bound; ++port) {
      address.sin_port = htons(static_cast<uint16_t>(port));
      bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    if (!bound) {
      ::close(fd);
      *status |= CcStatus::inUse;
      return;
    }
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  } else {
    // A named port gets SO_REUSEADDR before bind; port 0 with no range binds port 0 and the system
    // picks one.
    if (requested != 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) < 0)
      systemFailure(" CC_doremotes:setsockopt()", "CC_doremotes", "Error %d from setsockopt().", errno);
    address.sin_port = htons(static_cast<uint16_t>(requested));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
      int e = errno;
      ::close(fd);
      if (e == EADDRINUSE) {
        *status |= CcStatus::inUse;
        return;
      }
      systemFailure(" CC_doremotes", "CC_doremotes", "Error %d from bind().", e);
    }
  }
  // When 0 was asked for, the chosen port is read back with getsockname and stored on both the
  // control object and the socket, so cc_socket_ can hand it to the caller.
  if (readBack) {
    sockaddr_in bound;
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) < 0) {
      int e = errno;
      ::close(fd);
      systemFailure(" CC_doremotes", "CC_doremotes", "Error %d from getsockname().", e);
    }
    word(control, controlPort) = ntohs(bound.sin_port);
    word(id, boundPort) = ntohs(bound.sin_port);
  } else {
    word(id, boundPort) = requested;
  }
  if (::listen(fd, 5) < 0) {
    int e = errno;
    ::close(fd);
    systemFailure(" CC_doremotes", "CC_doremotes", "Error %d from listen().", e);
  }
  // A configured buffer size is applied to the listening channel only when it is above 0;
  // CC_setsize failures only add bits to status.
  if (word(id, bufferSize) > 0) {
    int32_t size = word(id, bufferSize);
    CC_setsize(id, fd, size, status);
  }
  word(control, listening) = fd;
}

void cc_doremotes_(int32_t* id, int32_t* control, int32_t* status) { CC_doremotes(*id, *control, status); }

void cc_socket_(int32_t* scope, char* name, int32_t* port, int32_t* ident, int32_t* status, int32_t nameLength) {
  *status = 0;
  int32_t routine = CcRoutine::socket, no = 0;
  cc_init_(&routine, &no);
  int32_t allowed = CcScope::local | CcScope::remote | CcScope::noTwin | CcScope::multiple | CcScope::queue;
  int32_t scopeBits = 1;
  cc_chkscope_(&routine, &scopeBits, scope, &allowed);
  int32_t base = CcState::base();
  int32_t kind = CcKind::socket, none = 0;
  // Local is checked first, so a scope with both CC_LOCAL and CC_REMOTE makes a local socket.
  if ((*scope & CcScope::local) != 0) {
    std::string given = FixedText::trimmed(name, nameLength);
    if (CcState::verbose()) CcState::trace("CC_socket: %s", given.c_str());
    int32_t id = cc_newone_(&kind, &none);
    *ident = id;
    // side is 1 for local sockets and 2 for remote ones.
    word(id, side) = 1;
    word(id, scopeWord) = *scope;
    word(id, twinning) = 0;
    // queueing holds -1 when CC_QUEUE was given, else 0; the multiple flag on the control object
    // follows the same rule.
    word(id, queueing) = (*scope & CcScope::queue) != 0 ? -1 : 0;
    word(word(id, controlObject), multipleFlag) = (*scope & CcScope::multiple) != 0 ? -1 : 0;
    cc_putname_(&id, name, nameLength);
    CC_dolocals(id, status);
    // When the caller gave no name, the generated path is copied back into the name field, but
    // only on success.
    if (given.empty() && *status == 0) FixedText::fill(name, nameLength, CcState::text(id, pathText));
    if (word(base, CcState::statistics) != 0) ++word(base, CcState::localSockets);
  } else if ((*scope & CcScope::remote) != 0) {
    if (CcState::verbose()) CcState::trace("CC_socket: %d", *port);
    int32_t id = cc_newone_(&kind, &none);
    *ident = id;
    word(id, side) = 2;
    // Without CC_NOTWIN a twin object is made with this socket as its parent; with it, twinning is
    // set to 0.
    if ((*scope & CcScope::noTwin) != 0) {
      word(id, twinning) = 0;
    } else {
      int32_t twin = CcKind::twin;
      cc_newone_(&twin, &id);
    }
    word(id, scopeWord) = *scope;
    word(id, queueing) = (*scope & CcScope::queue) != 0 ? -1 : 0;
    int32_t control = word(id, controlObject);
    word(control, multipleFlag) = (*scope & CcScope::multiple) != 0 ? -1 : 0;
    word(control, controlPort) = *port;
    CC_doremotes(id, control, status);
    // A port of 0 is replaced with the port actually bound.
    if (*port == 0 && *status == 0) *port = word(id, boundPort);
    if (word(base, CcState::statistics) != 0) ++word(base, CcState::remoteSockets);
  } else {
    ErFacility::failCall("CC_socket", 1, "Bad scope parameters, CC_LOCAL or CC_REMOTE must be specified.");
  }
  cc_finish_(&routine, status);
  // Any status other than CcStatus::success after cc_finish_ gives the socket back from the base
  // object's socket list and returns ident 0.
  if (*status != CcStatus::success) {
    discard(CcState::sockets, *ident);
    *ident = 0;
  }
}

void CC_doaccept(int32_t id, int32_t* status) {
  bool isTwin = word(id, CcState::kind) == CcKind::twin;
  // A twin keeps its control object in element 12; other objects use the socket's control element.
  int32_t control = word(id, isTwin ? 12 : controlObject);
  int listener = word(control, listening);
  sockaddr_in peer;
  socklen_t length = sizeof peer;
  int fd;
  // An accept cut short by a signal is retried.
  do fd = SocketCalls::get().accept(listener, reinterpret_cast<sockaddr*>(&peer), &length);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // EAGAIN or EWOULDBLOCK means no connection is waiting, and only noConnection is added; any
    // other error ends the call.
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      *status |= CcStatus::noConnection;
      return;
    }
    systemFailure(" CC_doaccept", "CC_doaccept", "Error %d from accept().", errno);
  }
  CC_closeexec(fd);
  // A twin only takes the new channel; no options are set and no peer name is recorded.
  if (isTwin) {
    word(id, twinChannel) = fd;
    return;
  }
  // An executed command's socket takes only the command's own connection back.
  if ((word(id, userKinds) & CcKind::execute) != 0 && cc_execpeer_(&id, &fd) == 0) {
    ::close(fd);
    *status |= CcStatus::noConnection;
    return;
  }
  word(id, dataChannel) = fd;
  // Local sockets stop here, because the TCP options and the peer's host name apply only to remote
  // sockets.
  if ((word(id, scopeWord) & CcScope::remote) == 0) return;
  CC_linger(id, 1);
  CC_nodelay(id, 1);
  CC_keepalive(id);
  // Only an IPv4 peer address is looked up.
  if (peer.sin_family == AF_INET) recordPeer(id, peer);
}

void cc_doaccept_(int32_t* id, int32_t* status) { CC_doaccept(*id, status); }

void cc_accept_(int32_t* ident, int32_t* scope, int32_t* status) {
  *status = 0;
  int32_t routine = CcRoutine::accept, yes = -1;
  cc_init_(&routine, &yes);
  int32_t allowed = CcKind::socket | CcKind::execute;
  cc_chkobj_(&routine, ident, &allowed);
  // An execute object is accepted on through its socket.
  int32_t id = word(*ident, CcState::kind) == CcKind::execute ? word(*ident, CcLayout::Execute::socket) : *ident;
  int32_t scopeBits = 1, allowedBits = CcScope::noWait | CcScope::makeTwin;
  cc_chkscope_(&routine, &scopeBits, scope, &allowedBits);
  // A socket whose data channel is not -1 is already connected, and the call fails.
  if (word(id, dataChannel) != -1) ErFacility::failCall("CC_accept", 1, "Socket is already connected.");
  if ((*scope & CcScope::noWait) != 0) {
    // With CC_NOWAIT the listener is first checked for readability through cc_waiton_ (1 second, 0
    // microseconds); if nothing is ready, the call ends with noConnection and no accept is made.
    int32_t waitScope = CcScope::read, bytes = 0, seconds = 1, micro = 0, ready = 0, object = 0;
    cc_waiton_(&id, &waitScope, &bytes, &seconds, &micro, &ready, &object);
    if (ready == 0) {
      *status = CcStatus::noConnection;
      cc_finish_(&routine, status);
      return;
    }
  }
  CC_doaccept(id, status);
  if (*status == 0) {
    // After a successful accept, the sent and received message numbers start again from 0.
    word(id, sentNumber) = 0;
    word(id, receivedNumber) = 0;
    int32_t control = word(id, controlObject);
    // A socket made without CC_MULTIPLE stops listening after its first connection: the listener
    // is closed and its control object is deleted, with its kind negated first.
    if (control != 0 && word(control, multipleFlag) == 0) {
      cc_doclose_(&word(control, listening));
      int32_t k = controlObject;
      word(control, CcState::kind) = -CcKind::control;
      ss_delete_(&id, &k);
    }
    // CC_MAKETWIN asks for the twin only once the connection exists.
    if ((*scope & CcScope::makeTwin) != 0) cc_mktwin_(&id, scope);
  }
  if (CcState::verbose() && !CcState::text(id, peerHost).empty())
    CcState::trace("CC_accept: Peer host %s", CcState::text(id, peerHost).c_str());
  cc_finish_(&routine, status);
}

void CC_linger(int32_t id, int32_t on) {
  linger value;
  value.l_onoff = on != 0 ? 1 : 0;
  // When SO_LINGER is on, a zero linger time makes close() discard unsent data and reset the
  // connection instead of waiting.
  value.l_linger = 0;
  setOption(id, SOL_SOCKET, SO_LINGER, &value, sizeof value, " CC_linger:setsockopt()", "CC_linger");
}

void cc_linger_(int32_t* id, int32_t* on) { CC_linger(*id, *on); }

void CC_nodelay(int32_t id, int32_t on) {
  int32_t base = CcState::base();
  // The option is set only when the base object exists and its noDelay element is nonzero;
  // otherwise the call does nothing, whatever on is.
  if (base == 0 || word(base, CcState::noDelay) == 0) return;
  int value = on != 0 ? 1 : 0;
  setOption(id, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value, " CC_nodelay:setsockopt(TCP_NDELAY)", "CC_nodelay");
}

void cc_nodelay_(int32_t* id, int32_t* on) { CC_nodelay(*id, *on); }

void CC_keepalive(int32_t id) {
  int value = 1;
  setOption(id, SOL_SOCKET, SO_KEEPALIVE, &value, sizeof value, " CC_keepalive:setsockopt()", "CC_keepalive");
}

void cc_keepalive_(int32_t* id) { CC_keepalive(*id); }

void CC_hbyn(char const* name, sockaddr_in* address, int32_t* status) {
  // Up to 10 tries, one second apart, go on only while the resolver returns EAI_AGAIN; no such
  // host or no data sets notFound at once, and any other code ends the call.
  for (int left = 10; left >= 1; --left) {
    sockaddr_in found;
    int code = SocketCalls::resolve(name, found);
    if (code == 0) {
      // address may be null when the caller only needs to know whether the name resolves, as in
      // CC_reachable.
      if (address != nullptr) *address = found;
      return;
    }
    if (code == EAI_NONAME || code == EAI_NODATA) {
      *status |= CcStatus::notFound;
      return;
    }
    if (code != EAI_AGAIN) {
      std::fprintf(stderr, " CC_hbyn: %s\n", ::gai_strerror(code));
      ErFacility::failCall("CC_hbyn", 8, "Error %d from gethostbyname('%s').", code, name);
    }
    if (CcState::verbose()) CcState::trace("CC_hbyn: gethostbyname(%s) try again %d", name, left);
    SocketCalls::get().sleep(1);
  }
  // After 10 EAI_AGAIN results an error is reported and notFound is set; status bits are only
  // added, never cleared.
  ErFacility::error("CC_hbyn", 8, "gethostbyname(%s) failed multiple times.", name);
  *status |= CcStatus::notFound;
}

void CC_reachable(int32_t id) {
  int32_t base = CcState::base();
  // The twin's host name is the peer host with the base object's twinNet text appended: peer
  // "alpha" and twinNet "-t" give "alpha-t".
  std::string host = CcState::text(id, peerHost) + CcState::text(base, CcState::twinNet);
  int32_t status = 0;
  CC_hbyn(host.c_str(), nullptr, &status);
  // If that name does not resolve, twinning is switched off and the twin object, if any, is
  // deleted after its kind is negated.
  if (status == 0) return;
  word(id, twinning) = 0;
  int32_t k = twinObject;
  if (word(id, k) != 0) {
    word(word(id, k), CcState::kind) = -CcKind::twin;
    ss_delete_(&id, &k);
  }
}

void cc_reachable_(int32_t* id) { CC_reachable(*id); }

void CC_ipaddress(char const* name, char* text) {
  int32_t routine = CcRoutine::ipaddress, no = 0;
  cc_init_(&routine, &no);
  // text must hold at least 16 bytes; it stays empty when the name does not resolve.
  text[0] = '\0';
  sockaddr_in found;
  if (SocketCalls::resolve(name, found) == 0) {
    unsigned char const* bytes = reinterpret_cast<unsigned char const*>(&found.sin_addr.s_addr);
    // s_addr is in network order, so its bytes print first to last as the dotted address, for
    // instance 10.0.0.1.
    std::snprintf(text, 16, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    if (CcState::verbose()) CcState::trace("CC_ipaddress: of %s is %s", name, text);
  } else if (CcState::verbose()) {
    CcState::trace("CC_ipaddress: of %s FAILED", name);
  }
}

void cc_ipaddress_(char const* name, char* text, int32_t nameLength, int32_t textLength) {
  // Room for the at most 15 characters of a dotted address and its terminator.
  char address[16];
  CC_ipaddress(FixedText::trimmed(name, nameLength).c_str(), address);
  FixedText::fill(text, textLength, std::string(address));
}

void CC_getport(char const* service, int32_t* port) {
  int32_t routine = CcRoutine::getport, no = 0;
  cc_init_(&routine, &no);
  if (CcState::verbose()) CcState::trace("CC_getport: %s", service);
  // Whether a service file is used is decided once, on the first call.
  static std::string const file = [] {
    if (CcState::verbose()) CcState::trace("CC_getport: Checking SG parameter CC_SERVICEFILE");
    std::string name;
    // The file is used only when the site parameter exists, is not empty and names an existing
    // file; otherwise the empty string sends every look-up to the services database.
    if (!SiteParameters::text("CC_SERVICEFILE", name) || name.empty() || FS_exist(name.c_str()) == 0) return std::string();
    if (CcState::verbose()) CcState::trace("CC_getport: Using service file %s", name.c_str());
    return name;
  }();
  *port = file.empty() ? PcServiceFile::fromDatabase(service) : serviceFilePort(service, file);
}

void cc_getport_(char const* service, int32_t* port, int32_t serviceLength) {
  CC_getport(FixedText::trimmed(service, serviceLength).c_str(), port);
}

void cc_getserv_(int32_t* contact, int32_t* status) {
  // Local is checked before remote, as in cc_socket_.
  int32_t scope = word(*contact, serviceScope);
  if ((scope & CcScope::local) != 0)
    cc_lcontact_(contact, status);
  else if ((scope & CcScope::remote) != 0)
    cc_rcontact_(contact, status);
  else
    ErFacility::failCall("CC_getserv", 1, "Either CC_LOCAL or CC_REMOTE must be supplied with CC_CONNECTION.");
}

void cc_service_(char const* service, char const* host, int32_t* scope, int32_t* ident, int32_t* status,
                 int32_t serviceLength, int32_t hostLength) {
  *status = 0;
  *ident = 0;
  int32_t routine = CcRoutine::service, no = 0;
  cc_init_(&routine, &no);
  std::string name = FixedText::trimmed(service, serviceLength);
  int32_t scopeBits = 1;
  if ((*scope & CcScope::establish) != 0) {
    int32_t allowed =
        CcScope::establish | CcScope::local | CcScope::remote | CcScope::noTwin | CcScope::queue | CcScope::noWait;
    cc_chkscope_(&routine, &scopeBits, scope, &allowed);
    if ((*scope & (CcScope::local | CcScope::remote)) == 0)
      ErFacility::failCall("CC_service", 1, "Either CC_LOCAL or CC_REMOTE must be supplied with CC_ESTABLISH.");
    int32_t kind = CcKind::service, none = 0;
    int32_t id = cc_newone_(&kind, &none);
    *ident = id;
    word(id, serviceScope) = *scope;
    CcState::setText(id, serviceName, name);
    // The service's socket always takes CC_MULTIPLE, so its listener stays open after each accept,
    // and it takes only CC_NOTWIN and CC_QUEUE from the caller's scope.
    int32_t socketScope = CcScope::multiple | (*scope & (CcScope::noTwin | CcScope::queue));
    int32_t port = 0, socket = 0;
    if ((*scope & CcScope::local) != 0) {
      socketScope |= CcScope::local;
      // The name is passed with a blank added; cc_socket_ trims it, so an empty service name
      // reaches it as a single blank and gets a generated path.
      std::vector<char> field(name.begin(), name.end());
      field.push_back(' ');
      cc_socket_(&socketScope, field.data(), &port, &socket, status, static_cast<int32_t>(field.size()));
    } else {
      // A remote service needs its port from CC_getport; a result of 0 sets notFound and no socket
      // is made.
      cc_getport_(name.data(), &port, static_cast<int32_t>(name.size()));
      if (port == 0) {
        *status = CcStatus::notFound;
      } else {
        word(id, servicePort) = port;
        socketScope |= CcScope::remote;
        char blank = ' ';
        cc_socket_(&socketScope, &blank, &port, &socket, status, 1);
      }
    }
    // socket stays 0 when none was made, and the service then records none.
    if (socket != 0) {
      word(id, serviceSocket) = socket;
      word(socket, userKinds) = CcKind::service;
    }
  } else if ((*scope & CcScope::connection) != 0) {
    int32_t allowed = CcScope::connection | CcScope::local | CcScope::remote | CcScope::noTwin | CcScope::noWait;
    cc_chkscope_(&routine, &scopeBits, scope, &allowed);
    if ((*scope & (CcScope::local | CcScope::remote)) == 0)
      ErFacility::failCall("CC_service", 1, "Either CC_LOCAL or CC_REMOTE must be supplied with CC_CONNECTION.");
    int32_t kind = CcKind::contact, none = 0;
    int32_t id = cc_newone_(&kind, &none);
    *ident = id;
    word(id, serviceScope) = *scope;
    CcState::setText(id, serviceName, name);
    CcState::setText(id, contactHost, FixedText::trimmed(host, hostLength));
    if ((*scope & CcScope::remote) != 0) {
      int32_t port = 0;
      cc_getport_(name.data(), &port, static_cast<int32_t>(name.size()));
      if (port == 0)
        *status = CcStatus::notFound;
      else
        word(id, contactPort) = port;
    }
    // The contact is tried only when the port look-up, if any, succeeded; on success status is set
    // to CcStatus::success directly.
    if (*status == 0) {
      cc_getserv_(&id, status);
      if (*status == 0) {
        int32_t connection = word(id, contactConnection);
        if (connection != 0) word(connection, userKinds) = CcKind::contact;
        *status = CcStatus::success;
      }
    }
  } else {
    ErFacility::failCall("CC_service", 1, "Either CC_ESTABLISH or CC_CONNECTION must be supplied.");
  }
  // A status of 0 is not treated as failure here; any value other than success or 0 gives the
  // object back from the base object's services list.
  if (*status != CcStatus::success && *status != 0 && *ident != 0) {
    discard(CcState::services, *ident);
    *ident = 0;
  }
  cc_finish_(&routine, status);
}

void CC_setsize(int32_t id, int32_t channel, int32_t size, int32_t* status) {
  (void)id;
  if (CcState::verbose()) CcState::trace("CC_setsize: Set size to %d.", size);
  int value = size;
  // A failed setsockopt adds the error bit to status and is traced only in verbose mode; the call
  // always goes on to the second option.
  if (::setsockopt(channel, SOL_SOCKET, SO_SNDBUF, &value, sizeof value) < 0) {
    int e = errno;
    *status |= CcStatus::error;
    if (CcState::verbose()) {
      CC_perror(" CC_setsize");
      CcState::trace("CC_setsize: Error %d setsockopt(SO_SNDBUF) chan %d size %d.", e, channel, size);
    }
  }
  if (::setsockopt(channel, SOL_SOCKET, SO_RCVBUF, &value, sizeof value) < 0) {
    int e = errno;
    *status |= CcStatus::error;
    if (CcState::verbose()) {
      CC_perror(" CC_setsize");
      CcState::trace("CC_setsize: Error %d setsockopt(SO_RCVBUF) chan %d size %d.", e, channel, size);
    }
  }
}

void cc_setsize_(int32_t* id, int32_t* channel, int32_t* size, int32_t* status) {
  CC_setsize(*id, *channel, *size, status);
}

void CC_socksz(int32_t channel, int32_t size, int32_t* status) {
  int value = size;
  // Unlike CC_setsize, a failure overwrites status with the error value instead of adding a bit,
  // and nothing is traced.
  if (::setsockopt(channel, SOL_SOCKET, SO_SNDBUF, &value, sizeof value) < 0) *status = CcStatus::error;
  if (::setsockopt(channel, SOL_SOCKET, SO_RCVBUF, &value, sizeof value) < 0) *status = CcStatus::error;
}

void cc_socksz_(int32_t* channel, int32_t* size, int32_t* status) { CC_socksz(*channel, *size, status); }
}
