// Outgoing CC connections: to a local socket path, to a host and port, or
// to the parent process whose address came with the program arguments,
// with the waiting and retry rules of each (pauses through the SocketCalls
// sleep, so that tests need not wait).
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsStructure.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcLayout.h"
#include "baselib/comm/cc/CcState.h"
#include "baselib/comm/cc/CcTwin.h"
#include "baselib/comm/pc/SocketCalls.h"

namespace {

// Connection elements.
constexpr int32_t side = CcLayout::Socket::side, scopeWord = CcLayout::Socket::scope, target = CcLayout::Socket::path,
                  dataChannel = CcLayout::Socket::dataChannel, port = CcLayout::Socket::port,
                  peerHost = CcLayout::Socket::peerHost, twinning = CcLayout::Socket::twinning,
                  twinObject = CcLayout::Socket::twin, queueing = CcLayout::Socket::queueing,
                  networkType = CcLayout::Socket::networkType, suffixText = CcLayout::Socket::networkSuffix,
                  peerAddress = CcLayout::Socket::peerAddress;
// Twin elements.
constexpr int32_t twinHost = CcTwin::host, twinPort = CcTwin::port, twinChannel = CcTwin::channel;

// The pauses between attempts, in seconds.
constexpr unsigned missingPause = 5, timeoutPause = 1;
// Timeouts are counted before the limit is tested, so the fourth timeout gives up without
// sleeping: four scripted timeouts give CC_HOSTDOWN after 3 pauses, and three timeouts succeed
// after 3 pauses.
constexpr int timeoutsAllowed = 4;

// Returns a reference, so callers here both read and assign object elements through it.
int32_t& word(int32_t id, int32_t k) { return CcState::word(id, k); }

// errno is set from the saved code before CC_perror runs, because calls made in between (such as
// close) may have changed it; the function is declared noreturn, so callers put no code after it.
[[noreturn]] void systemFailure(char const* prefix, char const* module, char const* format, int e) {
  errno = e;
  CC_perror(prefix);
  ErFacility::failCall(module, 8, format, e);
}

// A dotted IPv4 address (a suffix names hosts, never addresses).
bool isAddress(std::string const& host) {
  // Only the success of inet_aton matters; the converted address is thrown away.
  in_addr ignored;
  return ::inet_aton(host.c_str(), &ignored) != 0;
}

}  // namespace

extern "C" {

// Connects to the path stored in the object's target text; on success the descriptor goes into the
// data channel, and every reported failure sets that channel to -1 and ORs a status bit.
void CC_dolocalc(int32_t id, int32_t* status) {
  std::string path = CcState::text(id, target);
  bool noWait = (word(id, scopeWord) & CcScope::noWait) != 0;
  // A path cut to fit would name another socket: it is refused instead.
  if (path.size() >= sizeof(sockaddr_un::sun_path)) {
    ErFacility::error("CC_dolocalc", 8, "Socket path is longer than %d characters: %s",
                      static_cast<int>(sizeof(sockaddr_un::sun_path) - 1), path.c_str());
    *status |= CcStatus::error;
    word(id, dataChannel) = -1;
    return;
  }
  sockaddr_un address;
  // Zeroing the whole address first leaves the byte after the copied path as the terminator.
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  for (;;) {
    // Each attempt makes a new socket, because the socket of a failed attempt is closed below.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) systemFailure(" CC_dolocalc", "CC_dolocalc", "Error %d from socket().", errno);
    if (SocketCalls::get().connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      word(id, dataChannel) = fd;
      return;
    }
    // errno is saved before close, which could overwrite it.
    int e = errno;
    ::close(fd);
    // An interrupted connect is retried at once, with no pause.
    if (e == EINTR) continue;
    // ENOENT (no file at the path) reports CC_NOTFOUND and ECONNREFUSED (a file with no listener)
    // reports CC_REFUSED under noWait; otherwise the code pauses missingPause seconds and retries
    // with no limit, so a socket made 12 s later is reached after 3 pauses.
    if (e == ENOENT || e == ECONNREFUSED) {
      if (noWait) {
        *status |= e == ENOENT ? CcStatus::notFound : CcStatus::refused;
        word(id, dataChannel) = -1;
        return;
      }
      if (CcState::verbose())
        CcState::trace("CC_dolocalc: %s %s sleeping.", path.c_str(), e == ENOENT ? "not found" : "refused");
      SocketCalls::get().sleep(missingPause);
      continue;
    }
    // A timeout while waiting is retried at once with no count, unlike the remote case.
    if (e == ETIMEDOUT) {
      if (noWait) {
        *status |= CcStatus::error;
        word(id, dataChannel) = -1;
        return;
      }
      if (CcState::verbose()) CcState::trace("CC_dolocalc: %s connection timed out.", path.c_str());
      continue;
    }
    systemFailure(" CC_dolocalc", "CC_dolocalc", "Error %d from connect().", e);
  }
}

void cc_dolocalc_(int32_t* id, int32_t* status) { CC_dolocalc(*id, status); }

// Accepts socket, connect and twin objects; an id that is not an object reads as kind 0 and is
// refused as a bad type.
void CC_doremotec(int32_t id, int32_t* status) {
  int32_t kind = CcState::isObject(id) ? word(id, CcState::kind) : 0;
  bool isTwin = kind == CcKind::twin;
  if (kind != CcKind::socket && kind != CcKind::connect && !isTwin)
    ErFacility::failCall("CC_doremotec", 5, "Bad object type.");
  // A twin keeps its own host, port and channel, but the network suffix is read from the object
  // that owns it.
  int32_t owner = isTwin ? ss_parent_(&id) : id;
  std::string suffix = CcState::text(owner, suffixText);
  std::string host;
  int32_t toPort;
  int32_t slot;
  if (isTwin) {
    host = CcState::text(id, twinHost);
    toPort = word(id, twinPort);
    slot = twinChannel;
  } else {
    // A stored peer address is preferred over the target name; the unreachable case below falls
    // back to the name.
    host = CcState::text(id, peerAddress);
    if (host.empty()) host = CcState::text(id, target);
    toPort = word(id, port);
    slot = dataChannel;
  }
  // Only names get the suffix: "peer" with the suffix "-slow" becomes "peer-slow", while a dotted
  // address is left as it is.
  if (!isAddress(host)) host += suffix;
  // The twin test always comes first, so a twin never reads the noWait bit from its scope;
  // ECONNREFUSED still ends a twin's attempt at once.
  bool noWait = !isTwin && (word(id, scopeWord) & CcScope::noWait) != 0;
  int timeouts = 0;
  for (;;) {
    sockaddr_in address;
    int32_t found = 0;
    // The host is resolved again on every pass, so the fallback name set below takes effect; a
    // failure code from resolution is returned as the status (the test's unresolvable host gives
    // CC_NOTFOUND).
    CC_hbyn(host.c_str(), &address, &found);
    if (found != 0) {
      *status |= found;
      return;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) systemFailure(" CC_doremotec", "CC_doremotec", "Error %d from socket().", errno);
    CC_closeexec(fd);
    // The port is written after CC_hbyn has filled in the address.
    address.sin_port = htons(static_cast<uint16_t>(toPort));
    if (SocketCalls::get().connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      // The descriptor is stored before the socket options are applied, because those calls take
      // the object id, not the descriptor.
      word(id, slot) = fd;
      CC_linger(id, 1);
      CC_nodelay(id, 1);
      CC_keepalive(id);
      return;
    }
    int e = errno;
    ::close(fd);
    switch (e) {
      case EINTR: continue;
      case ENETUNREACH:
      case EHOSTUNREACH:
        // An unreachable peer address is dropped and the target name tried at once, without a
        // pause; with no address to drop, the result is CC_HOSTDOWN straight away.
        if (!isTwin && !CcState::text(id, peerAddress).empty()) {
          if (CcState::verbose())
            CcState::trace("CC_doremotec: IPAddress '%s' is unreachable.", CcState::text(id, peerAddress).c_str());
          CcState::setText(id, peerAddress, "");
          host = CcState::text(id, target);
          if (CcState::verbose()) CcState::trace("CC_doremotec: trying host name '%s'.", host.c_str());
          continue;
        }
        *status |= CcStatus::hostDown;
        return;
      case ECONNREFUSED:
      case EADDRNOTAVAIL:
        // A twin or a noWait connection reports CC_NOTFOUND at the first refusal; any other
        // connection pauses missingPause seconds and tries again.
        if (isTwin || noWait) {
          *status |= CcStatus::notFound;
          word(id, slot) = -1;
          return;
        }
        if (CcState::verbose()) CcState::trace("CC_doremotec: %s port %d not found sleeping.", host.c_str(), toPort);
        SocketCalls::get().sleep(missingPause);
        continue;
      case ETIMEDOUT:
        if (CcState::verbose() && !noWait) CcState::trace("CC_doremotec: %s connection timed out.", host.c_str());
        // Under noWait the first timeout ends the attempt; otherwise the attempt ends at the
        // timeoutsAllowed-th timeout, with timeoutPause seconds between attempts.
        if (noWait || ++timeouts >= timeoutsAllowed) {
          *status |= CcStatus::hostDown;
          word(id, slot) = -1;
          return;
        }
        SocketCalls::get().sleep(timeoutPause);
        continue;
      case EINVAL:
        ErFacility::failCall("CC_doremotec", 8, "Invalid argument to connect(), chan=%d, port=%d errno=%d", -1, toPort,
                             e);
      default: systemFailure(" CC_doremotec", "CC_doremotec", "Error %d from connect().", e);
    }
  }
}

void cc_doremotec_(int32_t* id, int32_t* status) { CC_doremotec(*id, status); }

// status and ident are cleared first, so a return before any object is made reports nothing.
void cc_connect_(int32_t* scope, char const* name, int32_t* toPort, int32_t* network, int32_t* ident, int32_t* status,
                 int32_t nameLength) {
  *status = 0;
  *ident = 0;
  std::string to = FixedText::trimmed(name, nameLength);
  std::string address;
  int32_t bits = *scope, portNumber = *toPort;
  int32_t routine = CcRoutine::connect, no = 0;
  // The cc_init_ made here is paired with cc_finish_ both on the early return and at the end.
  cc_init_(&routine, &no);
  int32_t base = CcState::base();
  if ((bits & CcScope::parent) != 0) {
    if (CcState::verbose()) CcState::trace("CC_connect: Connecting to parent.");
    // The program arguments are searched only once; a flag in the base object records that the
    // search was done.
    if (word(base, CcState::argsSearched) == 0) {
      int32_t found = 0;
      cc_checkargs_(&found);
      if (found != CcStatus::success) *status = found;
    }
    if (*status == 0) {
      // A parent with no port is reached through a local socket named by the parent's name; a
      // parent with a port is reached remotely, with its address carried along. Both ways add
      // noWait, so a parent that has gone is reported at once rather than waited for.
      if (word(base, CcState::parentFound) == 0) {
        *status |= CcStatus::notFound;
      } else if (word(base, CcState::parentPort) == 0) {
        bits |= CcScope::local | CcScope::noWait;
        to = CcState::text(base, CcState::parentName);
      } else {
        bits |= CcScope::remote | CcScope::noWait;
        to = CcState::text(base, CcState::parentName);
        portNumber = word(base, CcState::parentPort);
        address = CcState::text(base, CcState::parentAddress);
      }
    }
  }
  if (*status != 0) {
    cc_finish_(&routine, status);
    return;
  }
  int32_t scopeBits = 1, kind = CcKind::connect, none = 0;
  if ((bits & CcScope::local) != 0) {
    // Each branch passes its own set of allowed bits to cc_chkscope_, which checks the requested
    // bits against it.
    int32_t allowed = CcScope::local | CcScope::noTwin | CcScope::queue | CcScope::noWait | CcScope::parent;
    cc_chkscope_(&routine, &scopeBits, &bits, &allowed);
    if (CcState::verbose()) CcState::trace("CC_connect: to %s", to.c_str());
    int32_t id = cc_newone_(&kind, &none);
    *ident = id;
    // Side 1 marks a local connection; the remote branch stores 2.
    word(id, side) = 1;
    word(id, twinning) = 0;
    word(id, queueing) = (bits & CcScope::queue) != 0 ? CcState::yes : CcState::no;
    CcState::setText(id, target, to);
    word(id, scopeWord) = bits;
    CC_dolocalc(id, status);
    // The statistics counters grow on every attempt, whether or not the connection was made.
    if (word(base, CcState::statistics) != 0) ++word(base, CcState::localConnections);
  } else if ((bits & CcScope::remote) != 0) {
    int32_t allowed = CcScope::remote | CcScope::noTwin | CcScope::queue | CcScope::noWait | CcScope::parent;
    cc_chkscope_(&routine, &scopeBits, &bits, &allowed);
    if (CcState::verbose()) CcState::trace("CC_connect: to %s %d %s", to.c_str(), portNumber, address.c_str());
    // The port and host are checked after the scope and before any object is made.
    if (portNumber <= 0) ErFacility::failCall("CC_connect", 1, "The port number must be greater than zero.");
    if (to.empty()) ErFacility::failCall("CC_connect", 1, "The host name cannot be blank.");
    std::string suffix;
    bool fast = false;
    // Network 0 counts as the slow network; the fast network uses the twin suffix only when
    // twinning is on in the base object, and otherwise falls back to the slow suffix.
    if (*network == 0 || *network == CcNet::slow) {
      suffix = CcState::text(base, CcState::slowNet);
    } else if (*network == CcNet::fast) {
      fast = word(base, CcState::twinning) != 0;
      suffix = CcState::text(base, fast ? CcState::twinNet : CcState::slowNet);
    } else {
      ErFacility::failCall("CC_connect", 1, "Bad network parameter - %s", CcState::names(3, *network, 40).c_str());
    }
    int32_t id = cc_newone_(&kind, &none);
    *ident = id;
    word(id, side) = 2;
    word(id, queueing) = (bits & CcScope::queue) != 0 ? CcState::yes : CcState::no;
    // The twin object is made as a child of the connection, which is where CC_doremotec later
    // finds its owner.
    if ((bits & CcScope::noTwin) != 0 || fast) {
      // The fast network itself needs no twin.
      word(id, twinning) = 0;
    } else {
      int32_t twin = CcKind::twin;
      cc_newone_(&twin, &id);
    }
    CcState::setText(id, target, to);
    CcState::setText(id, peerHost, to);
    // Outside the parent case the address is empty, so CC_doremotec connects by the target name.
    CcState::setText(id, peerAddress, address);
    word(id, port) = portNumber;
    word(id, scopeWord) = bits;
    word(id, networkType) = *network;
    if (!suffix.empty()) CcState::setText(id, suffixText, suffix);
    CC_doremotec(id, status);
    if (word(base, CcState::statistics) != 0) ++word(base, CcState::remoteConnections);
  } else {
    // A scope with neither CC_LOCAL nor CC_REMOTE set is a fatal call error.
    ErFacility::failCall("CC_connect", 1, "Bad scope parameters, CC_LOCAL or CC_REMOTE must be specified.");
  }
  cc_finish_(&routine, status);
}
}
