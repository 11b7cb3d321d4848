// PC twins: the second TCP connection of a socket that carries its large
// messages. The side that sends a large message asks for the twin (a
// listening socket on a free port, a request naming it on the main channel);
// the other side connects to it and answers.
#include <arpa/inet.h>
#include <errno.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/comm/pc/PcInterface.h"
#include "baselib/comm/pc/PcState.h"
#include "baselib/comm/pc/SocketCalls.h"

namespace {

using namespace PcFrame;

// The longest host name a request may carry (the longest name a resolver takes).
constexpr size_t longestTwinHost = 255;

// Sets up and removes a twin, which is a second TCP connection kept beside a socket's main channel
// for bodies of at least the socket's twin size. On the sending side, makeTwin opens a listener
// through remote and sends a twinRequest naming that port and this host on the main channel. It
// waits there for twinMade or twinRefused, then accepts the connection and sizes its buffers,
// making up to three tries per message. On the receiving side, makeSiam reads the request,
// connects to the named port, records the twin, answers twinMade and reads the next header from
// the twin. The twin record is a structure element that newTwin stores in the socket's twin word
// and dropTwin removes; killTwin also closes both of the twin's descriptors.
int32_t newTwin(int32_t id) {
  int32_t length = PcState::twinLength;
  // Element 4 text, elements 5 to 8 integers.
  int32_t codes[2] = {0x00004111, 0x10000000};
  // The new element's index goes into the socket's twin word, which later calls test against 0 to
  // know whether a twin exists. Both descriptors start at -1, which closeTwinListener, killTwin
  // and twinChannelOf read as none.
  int32_t twin = ss_define_(&id, &length, codes);
  PcState::word(id, PcState::twin) = twin;
  PcState::word(twin, PcState::twinListener) = -1;
  PcState::word(twin, PcState::twinChannel) = -1;
  return twin;
}

void dropTwin(int32_t id) {
  int32_t element = PcState::twin;
  ss_delete_(&id, &element);
}

void closeTwinListener(int32_t twin) {
  // The word is reset to -1 before the close, so a second call does nothing and killTwin will not
  // close the same listener again. A close error is only warned about.
  int fd = PcState::word(twin, PcState::twinListener);
  if (fd < 0) return;
  PcState::word(twin, PcState::twinListener) = -1;
  if (int e = PcState::closeDescriptor(fd)) ErFacility::warn("PC_maketwin", 14, "Error %d from close().", e);
}

std::string localHostName() {
  char name[256] = {};
  UT_hostname(name, sizeof name - 1);
  // The local name is cut to its first 20 characters; the twin suffix is appended by the caller.
  return std::string(name).substr(0, 20);
}

// Reads and drops a body the peer sent with a frame that is not wanted.
PcState::ReadResult skipBody(int32_t id, int fd, int32_t nbytes) {
  int32_t base = PcState::base();
  // The body lands in the base's request buffer and is then ignored. A negative announced size
  // reads nothing.
  return PcState::readBody(id, fd, base, PcState::requestBuffer, nbytes < 0 ? 0 : nbytes, 0);
}

}  // namespace

int PcState::twinChannelOf(int32_t id) {
  int32_t twin = word(id, PcState::twin);
  return twin == 0 ? -1 : word(twin, PcState::twinChannel);
}

int32_t PcState::sockSize(int fd, int32_t size, int32_t& obtained) {
  // Both the send and the receive buffer get the same size. ENOBUFS maps to noBuffers, which
  // makeTwin answers by asking for less; any other failure maps to interrupted.
  for (int option : {SO_SNDBUF, SO_RCVBUF}) {
    int value = size;
    if (::setsockopt(fd, SOL_SOCKET, option, &value, sizeof value) != 0)
      return errno == ENOBUFS ? PcStatus::noBuffers : PcStatus::interrupted;
  }
  int value = 0;
  socklen_t length = sizeof value;
  if (::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &value, &length) != 0) return PcStatus::interrupted;
  // Only the send buffer's granted size is reported back.
  obtained = value;
  return PcStatus::success;
}

void PcState::makeTwin(int32_t id, int32_t nbytes, int32_t& channelOut, int32_t& status) {
  int32_t kindOfSocket = word(id, kind);
  // Other kinds of socket, and bodies under the twin size, return with status and channelOut
  // untouched.
  if (kindOfSocket != tcpListener && kindOfSocket != connection) return;
  if (nbytes < word(id, socketTwinSize)) return;
  int main = word(id, channel);
  if (word(id, twin) != 0) {
    // An existing twin is reused: the onTwin header on the main channel announces the body, and
    // the twin's descriptor is handed back.
    int32_t st = sendHeader(id, main, PcCode::onTwin, nbytes);
    if (st != PcStatus::success) {
      status = st;
      return;
    }
    channelOut = twinChannelOf(id);
    return;
  }
  int32_t base = PcState::base();
  // Twinning must be on both for the process (base) and for this socket. The socket's flag is
  // cleared below by a host that does not resolve, a host name that is too long, or too many
  // failures.
  if (word(base, twinning) == 0 || word(id, socketTwinning) == 0) return;
  std::string suffix = text(base, twinNet);
  sockaddr_in address;
  // If the peer's name with the twin network suffix does not resolve, twinning is off for this
  // socket for good. This is not counted in failures.
  if (SocketCalls::resolve(text(id, peer) + suffix, address) != 0) {
    word(id, socketTwinning) = 0;
    return;
  }
  // The request carries this host's name as the peer must reach it; one
  // that no resolver takes is refused rather than cut.
  std::string local = localHostName() + suffix;
  if (local.size() > longestTwinHost) {
    ErFacility::warn("PC_maketwin", 17, "Twin host name is longer than %d characters: %s",
                     static_cast<int>(longestTwinHost), local.c_str());
    word(id, socketTwinning) = 0;
    return;
  }
  // From here on the twin record exists, and every path that ends without a twin removes it with
  // dropTwin.
  int32_t twin = newTwin(id);
  setText(twin, twinName, suffix);
  word(twin, twinBufferSize) = word(base, twinBuffer);
  int32_t result = PcStatus::success;
  // Each refusal or lost accept moves on to the next try, which gets a fresh listener and port
  // from remote.
  for (int32_t attempt = 0; attempt < 3; ++attempt) {
    int32_t twinPortNumber = 0, listening = -1;
    int32_t st = remote(twinPortNumber, listening);
    if (st != PcStatus::success) {
      if (listening >= 0) closeDescriptor(listening);
      if (st == PcStatus::inUse) ErFacility::failCall("PC_maketwin", 9, "Got PC_INUSE status, should not have happened.");
      ErFacility::failCall("PC_maketwin", 9, "Unexpected status %d from PC_remote.", st);
    }
    std::printf("PC_maketwin: try=%d port=%d\n", attempt, twinPortNumber);
    std::fflush(stdout);
    word(twin, twinPort) = twinPortNumber;
    word(twin, twinListener) = listening;
    word(twin, PcState::twinChannel) = -1;

    // The request: header, port, then the host name without a terminator,
    // in the base's request buffer sized to it.
    int32_t bodyBytes = 4 + static_cast<int32_t>(local.size());
    // The word count is 4 header words plus the body rounded up to whole words. For example, a
    // 24-byte host gives bodyBytes 28 and words 4 + 7 = 11.
    int32_t words = 4 + (bodyBytes + 3) / 4, element = requestBuffer;
    ss_alloc_(&base, &element, &words);
    char* request = reinterpret_cast<char*>(&Ss32::word(Ss32::word(base + requestBuffer)));
    int32_t header[4] = {magic, bodyBytes, PcCode::twinRequest, 1};
    std::memcpy(request, header, headerBytes);
    std::memcpy(request + headerBytes, &twinPortNumber, 4);
    std::memcpy(request + headerBytes + 4, local.data(), local.size());
    // If the send fails, the listener is closed and the twin removed, and the function returns
    // before the failure count is raised.
    st = doSend(id, main, header, request + headerBytes);
    if (st != PcStatus::success) {
      closeTwinListener(twin);
      dropTwin(id);
      status = st;
      return;
    }

    bool ended = false, answered = false;
    // Main-channel headers are read until the answer arrives. answered means twinMade came; ended
    // means the peer is gone or a skipped body failed to read.
    while (!answered && !ended) {
      int32_t reply[4];
      ReadResult r = readHeader(id, main, reply, false);
      int32_t code = reply[codeWord];
      // A refusal closes this try's listener and leaves the loop with answered false, so the next
      // try begins. result stays success, so three refusals return success but still count one
      // failure.
      if (code == PcCode::twinRefused) {
        ErFacility::warn("PC_maketwin", 17, "Making twin failed on port %d to host %s.", twinPortNumber,
                         local.c_str());
        closeTwinListener(twin);
        result = PcStatus::success;
        break;
      }
      if (code == PcCode::twinMade) {
        answered = true;
      } else if (r.code == PcStatus::endOfFile || r.code == PcStatus::reset) {
        // The peer is gone: no reply will come.
        result = r.code;
        ended = true;
      } else if (code > 0) {
        failBroken(id, "PC_maketwin", 13, "Need code - user message while twinning.");
      } else if (code == PcCode::twinRequest) {
        // The peer asks for a twin of its own at the same time: it is refused,
        // so that neither side waits for the other.
        ReadResult skipped = skipBody(id, main, reply[nbytesWord]);
        if (skipped.code != 0) {
          result = skipped.code;
          ended = true;
        } else {
          sendHeader(id, main, PcCode::twinRefused, 0);
        }
      } else {
        // Any other non-positive code counts as no reply yet and is read again after a one-second
        // sleep.
        std::printf("PC_maketwin: No response yet - retrying %d\n", code);
        std::fflush(stdout);
        SocketCalls::get().sleep(1);
      }
    }
    // Once the peer is gone no further try is made; the code falls through to the drop and the
    // failure count.
    if (ended) {
      closeTwinListener(twin);
      break;
    }
    if (!answered) continue;

    int32_t twinFd = -1;
    st = doAccept(id, word(twin, twinListener), false, twinFd);
    // noConnection closes the listener and goes on to the next try, with that status kept as the
    // result.
    if (st == PcStatus::noConnection) {
      closeTwinListener(twin);
      result = st;
      continue;
    }
    if (st != PcStatus::success) ErFacility::failCall("PC_maketwin", 9, "Unexpected status %d from PC_doaccept.", st);
    word(twin, PcState::twinChannel) = twinFd;

    int32_t asked = word(twin, twinBufferSize), size = asked, obtained = 0;
    st = sockSize(twinFd, size, obtained);
    // On noBuffers the size drops by 1000 while the new size stays above 1000. For example, an ask
    // of 4500 tries 3500, 2500 and 1500, then stops.
    while (st == PcStatus::noBuffers && size - 1000 > 1000) {
      size -= 1000;
      st = sockSize(twinFd, size, obtained);
    }
    if (st != PcStatus::success)
      ErFacility::warn("PC_maketwin", 14, "Bad status %d setting twin buffer size.", st);
    else if (obtained < asked)
      ErFacility::warn("PC_maketwin", 15, "Buffer size %d too large, set to %d.", asked, obtained);

    std::printf("PC_maketwin: Made twin on port %d to %s.\n", twinPortNumber, local.c_str());
    std::fflush(stdout);
    // After the accept only the connected descriptor is kept; the listener is no longer needed.
    closeTwinListener(twin);
    status = PcStatus::success;
    channelOut = twinFd;
    return;
  }
  dropTwin(id);
  status = result;
  // failures rises once per message that ends without a twin, so the fourth such message turns
  // twinning off for this socket.
  if (++word(id, failures) > 3) word(id, socketTwinning) = 0;
}

// Returns true when header holds something for the caller. That is either a header made up from a
// failed read's code, or the first header read from the new twin. Returns false when the connect
// was refused or twinMade could not be sent.
bool PcState::makeSiam(int32_t id, int32_t header[4]) {
  int main = word(id, channel);
  int32_t nbytes = header[nbytesWord];
  // A body shorter than the 4-byte port means the stream is broken.
  if (nbytes < 4) failBroken(id, "PC_makesiam", 9, "Bad nbytes(%d) in message header.", nbytes);
  int32_t base = PcState::base();
  ReadResult r = readBody(id, main, base, requestBuffer, nbytes, PcCode::twinRequest);
  if (r.code != 0) {
    header[magicWord] = magic;
    header[nbytesWord] = r.bytes;
    header[codeWord] = r.code;
    header[typeWord] = 1;
    return true;
  }
  char const* body = reinterpret_cast<char const*>(&Ss32::word(Ss32::word(base + requestBuffer)));
  int32_t portNumber = 0;
  std::memcpy(&portNumber, body, 4);
  // The port arrives in the requester's byte order, and a swapped socket turns it back.
  if (word(id, swapped) == 1) portNumber = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(portNumber)));
  std::string host(body + 4, static_cast<size_t>(nbytes - 4));
  // The host is the rest of the body, cut at the first NUL if there is one. For example, a port
  // followed by "localhost" gives the host "localhost".
  host = host.substr(0, host.find('\0'));

  int32_t twinFd = -1;
  // Ports outside 1 to 65535 are refused without a connect.
  int32_t st = portNumber < 1 || portNumber > 65535 ? PcStatus::refused : connect(portNumber, host, twinFd);
  if (st != PcStatus::success) {
    ErFacility::warn("PC_makesiam", 17, "Failed connect on twin port %d to %s, status=%d.", portNumber,
                     host.substr(0, longestTwinHost).c_str(), st);
    // After a refusal any old twin is kept, and the requester may try again.
    sendHeader(id, main, PcCode::twinRefused, 0);
    return false;
  }
  // A twin already present is closed without a drop notice before the new one replaces it.
  if (word(id, twin) != 0) killTwin(id, false);
  int32_t twin = newTwin(id);
  word(twin, twinPort) = portNumber;
  word(twin, PcState::twinChannel) = twinFd;
  setText(twin, twinName, host);
  word(twin, twinBufferSize) = word(base, twinBuffer);
  // If twinMade cannot be sent, the connected descriptor is closed and the record is dropped.
  if (sendHeader(id, main, PcCode::twinMade, 0) != PcStatus::success) {
    word(twin, PcState::twinChannel) = -1;
    if (int e = closeDescriptor(twinFd)) ErFacility::warn("PC_makesiam", 14, "Error %d from close().", e);
    dropTwin(id);
    return false;
  }
  // The requester sends its message on the twin as soon as twinMade arrives, so the next header is
  // read from there.
  r = readHeader(id, twinFd, header, true);
  if (r.code == 0 && header[magicWord] != magic) {
    // Nothing announced the size of this one: it cannot be recovered.
    printHeader(header);
    failBroken(id, "PC_receive", 16, "Bad magic number in messsage (%d).", header[magicWord]);
  }
  return true;
}

void PcState::killTwin(int32_t id, bool notify) {
  int32_t twin = word(id, PcState::twin);
  // Nothing happens when the main channel is closed (below 0) or there is no twin.
  if (word(id, channel) < 0 || twin == 0) return;
  if (notify) {
    // With notify, a dropTwin header tells the peer first, so it drops its side as well.
    int32_t st = sendHeader(id, word(id, channel), PcCode::dropTwin, 0);
    if (st != PcStatus::success) ErFacility::warn("PC_killtwin", 14, "Bad status %d from PC_dosend.", st);
  }
  // Both descriptors are read before dropTwin removes the record, and each open one is closed
  // afterwards.
  int twinFd = word(twin, PcState::twinChannel), listening = word(twin, twinListener);
  dropTwin(id);
  if (twinFd >= 0) {
    if (int e = closeDescriptor(twinFd)) ErFacility::warn("PC_killtwin", 14, "Error %d from close() [twin-chan].", e);
  }
  if (listening >= 0) {
    if (int e = closeDescriptor(listening))
      ErFacility::warn("PC_killtwin", 14, "Error %d from close() [twin-sock].", e);
  }
}
