// PC sockets: listening sockets (local and TCP), connections made and
// accepted, closing, ending, and the information about a socket.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/comm/pc/PcInterface.h"
#include "baselib/comm/pc/PcState.h"
#include "baselib/comm/pc/SocketCalls.h"
#include "baselib/fs/FsEntries.h"

namespace {

// The longest local socket path: the address field holds 108 bytes with the terminator.
constexpr size_t longestPath = sizeof(sockaddr_un::sun_path) - 1;

// The name is /tmp/PC_<prefix>_<UT_getpid()>.<counter>, the prefix being the job name without
// trailing blanks, else UT_jobnumber(), else UT_getpid() when that is 0; the counter lives in the
// base state and rises on every try, so with job "calc", 4711 and counter 0 the first try is
// /tmp/PC_calc_4711.0, and if that exists /tmp/PC_calc_4711.1 follows.
std::string generatedName() {
  int32_t base = PcState::base();
  char job[129] = {};
  UT_jobname(job, 128);
  std::string prefix = job;
  while (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
  if (prefix.empty()) {
    int32_t number = UT_jobnumber();
    if (number == 0) number = UT_getpid();
    prefix = std::to_string(number);
  }
  prefix += "_" + std::to_string(UT_getpid());
  for (;;) {
    int32_t& counter = PcState::word(base, PcState::nameCounter);
    std::string candidate = "/tmp/PC_" + prefix + "." + std::to_string(counter);
    ++counter;
    if (FS_exist(candidate.c_str()) == 0) return candidate;
  }
}

// The dotted form of an IPv4 address.
std::string dotted(sockaddr_in const& address) {
  char text[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

// The peer's name, cut at its first '.', into element 14; a warning and no
// name when the look-up fails.
void lookUpPeer(int32_t id, sockaddr_in const& address) {
  char host[NI_MAXHOST];
  int code = 0;
  int32_t const tries = 4;
  // getnameinfo is tried up to 4 times while it answers EAI_AGAIN, with no wait between tries.
  for (int32_t attempt = 1; attempt <= tries; ++attempt) {
    code = SocketCalls::get().getnameinfo(reinterpret_cast<sockaddr const*>(&address), sizeof address, host,
                                          sizeof host, nullptr, 0, NI_NAMEREQD);
    if (code != EAI_AGAIN) break;
  }
  // NI_NAMEREQD makes a host without a name an error (EAI_NONAME) rather than a dotted address; a
  // found name "host.example.org" is stored as "host".
  if (code == 0) {
    std::string name = host;
    PcState::setText(id, PcState::peer, name.substr(0, name.find('.')));
  } else if (code == EAI_NONAME) {
    ErFacility::warn("PC_doaccept", 4, "Could not translate host address %s into a name.", dotted(address).c_str());
  } else if (code == EAI_AGAIN) {
    ErFacility::warn("PC_doaccept", 4, "Giving up on gethostbyaddr() for %s after %d tries.",
                     dotted(address).c_str(), tries);
  } else {
    ErFacility::warn("PC_doaccept", 4, "Error %d from gethostbyaddr() for %s.", code, dotted(address).c_str());
  }
}

// Only local and TCP listeners pass; a connection made with PC_rconnect fails the call.
void mustListen(int32_t id, char const* routine) {
  int32_t kind = PcState::word(id, PcState::kind);
  if (kind != PcState::localListener && kind != PcState::tcpListener)
    ErFacility::failCall(routine, 3, "Id is not a socket.");
}

}  // namespace

int PcState::closeDescriptor(int fd) {
  if (::close(fd) == 0 || errno == EINTR) return 0;  // after EINTR the descriptor is closed all the same
  return errno;
}

int32_t PcState::remote(int32_t& portNumber, int32_t& fd) {
  fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) ErFacility::failCall("PC_remote", 4, "Error %d from socket().", errno);
  // SO_REUSEADDR is set only for a fixed port, so it can be bound again while earlier connections
  // on it linger; port 0 lets the system choose.
  if (portNumber != 0) {
    int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
      int e = errno;
      std::perror("PC_remote:setsockopt()");
      ::close(fd);
      ErFacility::failCall("PC_remote", 4, "Error %d from setsockopt().", e);
    }
  }
  sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(portNumber));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // A port already bound elsewhere is a status (inUse), not a failure of the call.
    if (errno == EADDRINUSE) return PcStatus::inUse;
    int e = errno;
    ::close(fd);
    ErFacility::failCall("PC_remote", 4, "Error %d from bind().", e);
  }
  // For port 0 the port the system chose is read back and returned through portNumber, which
  // PC_rsocket then stores in the socket.
  if (portNumber == 0) {
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      int e = errno;
      ::close(fd);
      ErFacility::failCall("PC_remote", 4, "Error %d from getsockname().", e);
    }
    portNumber = ntohs(address.sin_port);
  }
  if (::listen(fd, 5) != 0) {
    int e = errno;
    ::close(fd);
    ErFacility::failCall("PC_remote", 4, "Error %d from listen().", e);
  }
  return PcStatus::success;
}

namespace {

// Waits for a connect begun without blocking, at most bound milliseconds:
// 0 when it completed, else the error of the connect (ETIMEDOUT when the
// bound ran out).
int finishConnect(int fd, int32_t bound) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound);
  for (;;) {
    // The time left is recomputed on each pass, so an EINTR or an empty poll never stretches the
    // wait beyond bound; when it reaches 0 the result is ETIMEDOUT.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) return ETIMEDOUT;
    pollfd p{fd, POLLOUT, 0};
    int n = ::poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) continue;
    int error = 0;
    socklen_t length = sizeof error;
    // Writable means the connect finished; SO_ERROR gives its outcome, 0 on success.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
  }
}

}  // namespace

int32_t PcState::connect(int32_t portNumber, std::string const& host, int32_t& result, int32_t bound) {
  SocketCalls& calls = SocketCalls::get();
  // Each attempt opens a new socket because a failed one is closed; only EINTR leads to another
  // attempt, after a one-second sleep, and the fourth EINTR gives interrupted.
  for (int32_t attempt = 1;; ++attempt) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) ErFacility::failCall("PC_connect", 4, "Error %d from socket().", errno);
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    // A name that does not resolve is a host that cannot be reached: it comes
    // from settings and peers, not from the program.
    if (SocketCalls::resolve(host, address) != 0) {
      ::close(fd);
      return PcStatus::unreachable;
    }
    address.sin_port = htons(static_cast<uint16_t>(portNumber));
    // With a bound the socket is made non-blocking for the connect and its original flags are
    // restored on success, so the returned channel blocks as a plain connect's would.
    int flags = bound > 0 ? calls.fcntl(fd, F_GETFL, 0) : 0;
    if (bound > 0) calls.fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int e = calls.connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    if (bound > 0 && e == EINPROGRESS) e = finishConnect(fd, bound);
    if (e == 0) {
      if (bound > 0) calls.fcntl(fd, F_SETFL, flags);
      result = fd;
      return PcStatus::success;
    }
    ::close(fd);
    // ETIMEDOUT also comes from finishConnect when the bound runs out, so an expired bound reads
    // as unreachable.
    switch (e) {
      case ENETUNREACH:
      case ETIMEDOUT:
      case EHOSTUNREACH: return PcStatus::unreachable;
      case ECONNREFUSED: return PcStatus::refused;
      case EINTR:
        if (attempt == 4) return PcStatus::interrupted;
        calls.sleep(1);
        break;
      case EINVAL: ErFacility::failCall("PC_connect", 4, "Connect error %d, chan=%d, port=%d", e, fd, portNumber);
      default: ErFacility::failCall("PC_connect", 4, "Error %d from connect(), chan=%d, port=%d", e, fd, portNumber);
    }
  }
}

int32_t PcState::doAccept(int32_t id, int32_t listeningFd, bool lookUp, int32_t& result) {
  sockaddr_storage address;
  int fd = -1;
  for (;;) {
    // length is reset on each try because accept overwrites it.
    socklen_t length = sizeof address;
    fd = SocketCalls::get().accept(listeningFd, reinterpret_cast<sockaddr*>(&address), &length);
    if (fd >= 0) break;
    if (errno == EINTR) continue;
    // EAGAIN comes from a non-blocking listener with nobody waiting, and is reported as
    // noConnection rather than a failure.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return PcStatus::noConnection;
    ErFacility::failCall("PC_doaccept", 4, "Error %d from accept().", errno);
  }
  result = fd;
  // With lookUp the socket takes the new connection: channel set, swapped and peer cleared, and
  // the peer's name looked up only for an IPv4 peer of a TCP listener.
  if (lookUp) {
    word(id, channel) = fd;
    word(id, swapped) = 0;
    setText(id, peer, "");
    if (word(id, kind) == tcpListener && address.ss_family == AF_INET)
      lookUpPeer(id, reinterpret_cast<sockaddr_in const&>(address));
  }
  return PcStatus::success;
}

extern "C" {

void PC_lsocket(char* name, int32_t* id, int32_t* status) {
  PcState::init();
  *status = PcStatus::success;
  *id = 0;
  // A null or empty name asks for a generated path, which is written back into a non-null name;
  // that buffer must then hold the path and its terminator.
  bool generate = name == nullptr || name[0] == '\0';
  std::string path = generate ? generatedName() : std::string(name);
  // A path cut to fit would name another file: it is refused instead.
  if (path.size() > longestPath) {
    // With the usual 108-byte sun_path longestPath is 107: a 107-character path is bound, a
    // 108-character one ends here with tooLong and no socket.
    ErFacility::error("PC_lsocket", 4, "Socket path is longer than %d characters: %s", static_cast<int>(longestPath),
                      path.c_str());
    *status = PcStatus::tooLong;
    return;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) ErFacility::failCall("PC_lsocket", 4, "Error %d from socket().", errno);
  sockaddr_un address;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The memset above leaves the rest of sun_path zero, so a path of at most longestPath bytes is
  // terminated.
  std::memcpy(address.sun_path, path.data(), path.size());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    int e = errno;
    ::close(fd);
    if (e == EADDRINUSE) {
      *status = PcStatus::inUse;
      return;
    }
    ErFacility::failCall("PC_lsocket", 4, "Error %d from bind().", e);
  }
  // bind has already created the socket file, so a failed listen unlinks it before failing the
  // call.
  if (::listen(fd, 5) != 0) {
    int e = errno;
    ::unlink(path.c_str());
    ::close(fd);
    ErFacility::failCall("PC_lsocket", 4, "Error %d from listen().", e);
  }
  int32_t socket = PcState::newSocket(PcState::localListener);
  PcState::word(socket, PcState::listener) = fd;
  PcState::setText(socket, PcState::path, path);
  if (generate && name != nullptr) std::memcpy(name, path.c_str(), path.size() + 1);
  *id = socket;
}

void pc_lsocket_(char* name, int32_t* id, int32_t* status, int32_t nameLength) {
  std::string given = FixedText::trimmed(name, nameLength);
  // sun_path's size plus one, zeroed, so a copied name of at most longestPath bytes stays
  // terminated and a generated path fits.
  char path[sizeof(sockaddr_un::sun_path) + 1] = {};
  bool generate = given.empty();
  if (!generate && given.size() > longestPath) {
    // Too long for the address: refused without copying.
    PcState::init();
    ErFacility::error("PC_lsocket", 4, "Socket path is longer than %d characters: %s", static_cast<int>(longestPath),
                      given.c_str());
    *id = 0;
    *status = PcStatus::tooLong;
    return;
  }
  std::memcpy(path, given.data(), given.size());
  PC_lsocket(path, id, status);
  // The generated path is copied back into the caller's fixed-length field of nameLength
  // characters.
  if (generate && *id != 0) FixedText::fill(name, nameLength, std::string(path));
}

void PC_rsocket(int32_t* port, int32_t* id, int32_t* status) {
  PcState::init();
  *status = PcStatus::success;
  *id = 0;
  int32_t fd = -1;
  *status = PcState::remote(*port, fd);
  int32_t base = PcState::base();
  int32_t socket = PcState::newSocket(PcState::tcpListener);
  PcState::word(socket, PcState::listener) = fd;
  PcState::word(socket, PcState::port) = *port;
  // The twinning settings are copied from the base state when the socket is made, so later changes
  // there do not reach this socket.
  PcState::word(socket, PcState::socketTwinning) = PcState::word(base, PcState::twinning);
  PcState::word(socket, PcState::socketTwinSize) = PcState::word(base, PcState::twinSize);
  *id = socket;
}

void pc_rsocket_(int32_t* port, int32_t* id, int32_t* status) { PC_rsocket(port, id, status); }

void PC_rconnect(int32_t port, char const* host, int32_t* id, int32_t* status) {
  PC_rconnectWithin(port, host, 0, id, status);
}

// A bound of 0 or less leaves the connect blocking; only a positive number of milliseconds limits
// it.
void PC_rconnectWithin(int32_t port, char const* host, int32_t milliseconds, int32_t* id, int32_t* status) {
  PcState::init();
  *id = 0;
  int32_t channel = -1;
  std::string name = host == nullptr ? "" : host;
  *status = PcState::connect(port, name, channel, milliseconds);
  // Any status other than success leaves *id at 0 and adds no socket to the state.
  if (*status != PcStatus::success) return;
  int32_t base = PcState::base();
  int32_t socket = PcState::newSocket(PcState::connection);
  PcState::word(socket, PcState::channel) = channel;
  PcState::word(socket, PcState::port) = port;
  PcState::setText(socket, PcState::path, name);
  PcState::setText(socket, PcState::peer, name);
  PcState::word(socket, PcState::socketTwinning) = PcState::word(base, PcState::twinning);
  PcState::word(socket, PcState::socketTwinSize) = PcState::word(base, PcState::twinSize);
  *id = socket;
}

void pc_rconnect_(int32_t* port, char const* host, int32_t* id, int32_t* status, int32_t hostLength) {
  PC_rconnect(*port, FixedText::trimmed(host, hostLength).c_str(), id, status);
}

void PC_accept(int32_t id, int32_t* status) {
  PcState::check(id);
  *status = PcStatus::success;
  mustListen(id, "PC_accept");
  // A listener holds one connection at a time: PC_close must end the current one before another is
  // accepted.
  if (PcState::word(id, PcState::channel) >= 0) ErFacility::failCall("PC_accept", 5, "Socket is already connected.");
  int32_t channel = -1;
  *status = PcState::doAccept(id, PcState::word(id, PcState::listener), true, channel);
}

void pc_accept_(int32_t* id, int32_t* status) { PC_accept(*id, status); }

void PC_close(int32_t id) {
  PcState::check(id);
  int32_t channel = PcState::word(id, PcState::channel);
  if (channel < 0) ErFacility::failCall("PC_close", 6, "Socket is not connected.");
  int32_t twin = PcState::word(id, PcState::twin);
  // The twin's descriptors are read before ss_delete_ is called on the twin element, and closed
  // after it.
  if (twin != 0) {
    int twinChannel = PcState::word(twin, PcState::twinChannel);
    int twinListener = PcState::word(twin, PcState::twinListener);
    int32_t element = PcState::twin;
    ss_delete_(&id, &element);
    if (twinChannel >= 0) {
      if (int e = PcState::closeDescriptor(twinChannel))
        ErFacility::failCall("PC_close", 4, "Error %d from close() [twin-chan].", e);
    }
    if (twinListener >= 0) {
      if (int e = PcState::closeDescriptor(twinListener))
        ErFacility::failCall("PC_close", 4, "Error %d from close() [twin-sock].", e);
    }
  }
  // The state is reset before the channel is closed, so a failing close still leaves the socket
  // unconnected and no longer broken, ready for a new PC_accept.
  PcState::word(id, PcState::channel) = -1;
  PcState::word(id, PcState::broken) = 0;
  if (int e = PcState::closeDescriptor(channel)) ErFacility::failCall("PC_close", 4, "Error %d from close().", e);
}

void pc_close_(int32_t* id) { PC_close(*id); }

void PC_end(int32_t id) {
  PcState::check(id);
  mustListen(id, "PC_end");
  // An open connection is closed first; the state is removed before the listener is closed and a
  // local socket's path unlinked, and a path already gone (ENOENT) is no failure.
  if (PcState::word(id, PcState::channel) >= 0) PC_close(id);
  int listener = PcState::word(id, PcState::listener);
  std::string path = PcState::text(id, PcState::path);
  bool local = PcState::word(id, PcState::kind) == PcState::localListener;
  PcState::removeSocket(id);
  if (listener >= 0) {
    if (int e = PcState::closeDescriptor(listener)) ErFacility::failCall("PC_end", 4, "Error %d from close().", e);
  }
  if (local && ::unlink(path.c_str()) != 0 && errno != ENOENT)
    ErFacility::failCall("PC_end", 4, "Error %d from unlink().", errno);
}

void pc_end_(int32_t* id) { PC_end(*id); }

// Returns the handle of a new item list holding the value asked for, or 0 for item 1 when there is
// nothing to ask.
int32_t PC_getinfo(int32_t id, int32_t about) {
  PcState::check(id);
  int32_t list = 0;
  switch (about) {
    // Item 1 is the send buffer size less the 16 header bytes: SO_SNDBUF 212992 gives 212976; 0
    // when there is no descriptor or the query fails.
    case 1: {
      // A connection has no listening descriptor: its channel answers.
      int fd = PcState::word(id, PcState::kind) == PcState::connection ? PcState::word(id, PcState::channel)
                                                                       : PcState::word(id, PcState::listener);
      int size = 0;
      socklen_t length = sizeof size;
      if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, &length) != 0) return 0;
      int32_t format = 1, value = size - 16;
      list = ir_new_(&format);
      ir_puti_(&list, &value);
      return list;
    }
    case 3: {
      int32_t format = 1, value = PcState::word(id, PcState::swapped);
      list = ir_new_(&format);
      ir_puti_(&list, &value);
      return list;
    }
    case 4: {
      int32_t format = 4;
      std::string name = PcState::text(id, PcState::peer);
      list = ir_new_(&format);
      // An empty peer name is stored as a single blank.
      ir_putt_(&list, name.empty() ? " " : name.data(), name.empty() ? 1 : static_cast<int32_t>(name.size()));
      return list;
    }
    // Items other than 1, 3 and 4 fail the call.
    default: ErFacility::failCall("PC_getinfo", 10, "Info requested not available");
  }
}

int32_t pc_getinfo_(int32_t* id, int32_t* about) { return PC_getinfo(*id, *about); }
}
