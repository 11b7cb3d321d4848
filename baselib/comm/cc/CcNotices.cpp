// CC internal messages and notices: the internal messages that a header
// read hands over (a peer's twin request, the twin notices, the network
// set-up), and the two notices about twins ("kill twin" and "forget twin"),
// sent as one out-of-band byte when CC_OOB is on and otherwise as a
// header-only message of type 106 on the data channel.
#include <errno.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "baselib/base/ErFacility.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcLayout.h"
#include "baselib/comm/cc/CcRecord.h"
#include "baselib/comm/cc/CcState.h"
#include "baselib/comm/cc/CcTwin.h"
#include "baselib/comm/pc/SocketCalls.h"

namespace {

constexpr int32_t dataChannel = CcLayout::Socket::dataChannel, twinObject = CcLayout::Socket::twin;
// How often a notice whose urgent byte has not arrived yet is looked for,
// a second apart.
constexpr int urgentWaits = 30;

int32_t& word(int32_t id, int32_t k) { return CcState::word(id, k); }
bool verbose() { return CcState::verbose(); }
bool outOfBand() { return word(CcState::base(), CcState::outOfBand) != 0; }

// Kill twin: the twin being made stops listening and may be tried again
// later. It concerns a request: a twin already made (this side gave way to
// the peer's own request) stays.
void killTwin(int32_t id) {
  int32_t twin = word(id, twinObject);
  if (twin == 0) return;
  if (word(twin, CcTwin::state) == CcTwin::made && word(twin, CcTwin::channel) != -1) return;
  CcTwin::dropControl(twin);
  word(twin, CcTwin::state) = CcTwin::none;
}

}  // namespace

extern "C" {

void cc_message_(int32_t* id, int32_t* next, int32_t* status) {
  int32_t* r = CcRecord::ofSocket(*id);
  int32_t code = r[CcRecord::codeWord];
  *next = CcState::yes;
  switch (code) {
    case CcTwin::makeTwin: {
      int32_t type = r[CcRecord::typeWord];
      if (verbose()) CcState::trace("CC_message: Encoded CC_M_MAKETWIN port %d", type);
      // A port is 16 bits without sign: ports above 32767 stay as they are.
      int32_t port = static_cast<uint16_t>(CcRecord::typeHalf(type));
      if (verbose()) CcState::trace("CC_message: Extracted CC_M_MAKETWIN port %d", port);
      cc_betwin_(id, &port, status);
      return;
    }
    case CcTwin::forget:
      if (verbose()) CcState::trace("CC_message: Told to forget twin.");
      CcTwin::forgetTwin(*id);
      return;
    case CcTwin::killTwin:
      if (verbose()) CcState::trace("CC_message: Told to kill twin (will try later).");
      killTwin(*id);
      return;
    case CcTwin::netPorts:
      if (verbose()) CcState::trace("CC_message: Setup network ports.");
      cc_netports_(id, next);
      *next = CcState::yes;
      return;
    case CcTwin::linkUp:
      if (verbose()) CcState::trace("CC_message: Link up network ports.");
      cc_linkup_(id, next);
      *next = CcState::yes;
      return;
    default:
      if (code > -1024) ErFacility::failCall("CC_message", 5, "Unknown internal message (%d).", code);
      *next = CcState::no;
  }
}

void cc_except_(int32_t* id) {
  int32_t notice = 0, status = 0;
  CC_getnotice(*id, word(*id, dataChannel), &notice, &status);
  // A channel that ended or broke holds no notice; the wait that saw it fails its attempt.
  if (status != 0) return;
  if (notice == CcTwin::forget) {
    if (verbose()) CcState::trace("CC_except: Told to forget twin.");
    CcTwin::forgetTwin(*id);
  } else if (notice == CcTwin::killTwin) {
    if (verbose()) CcState::trace("CC_except: Told to kill twin (will try later).");
    int32_t twin = word(*id, twinObject);
    if (twin != 0) CcTwin::dropControl(twin);
  } else {
    ErFacility::failCall("CC_except", 5, "Unexpected notice (%d).", notice);
  }
}

void CC_notify(int32_t id, int32_t channel, int32_t notice, int32_t* status) {
  (void)id;
  char bytes[CcRecord::headerBytes];
  size_t length;
  int flags = MSG_NOSIGNAL;
  if (outOfBand()) {
    bytes[0] = static_cast<char>(notice);
    length = 1;
    flags |= MSG_OOB;
  } else {
    // The type word is the integer 106 as this host stores it.
    int32_t header[4] = {CcRecord::magic, 0, notice, CcRecord::notice};
    std::memcpy(bytes, header, sizeof header);
    length = sizeof header;
  }
  size_t done = 0;
  int tries = 0;
  while (done < length) {
    ++tries;
    ssize_t n = ::send(channel, bytes + done, length - done, flags);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    int e = n == 0 ? EAGAIN : errno;
    if (e == EINTR) continue;
    if (e == EAGAIN || e == EWOULDBLOCK) {
      *status |= CcStatus::incomplete;
      break;
    }
    if (e == EPIPE || e == ECONNRESET) {
      *status |= CcStatus::broken;
      break;
    }
    ErFacility::failCall("CC_notify", 8, "Fatal %d from send(), nc=%d fd=%d.", e, static_cast<int>(n), channel);
  }
  if (verbose()) CcState::trace("CC_notify: trys %d notice %d", tries, notice);
}

void cc_notify_(int32_t* id, int32_t* channel, int32_t* notice, int32_t* status) {
  CC_notify(*id, *channel, *notice, status);
}

void CC_getnotice(int32_t id, int32_t channel, int32_t* notice, int32_t* status) {
  (void)id;
  int tries = 0, waits = 0;
  for (;;) {
    ++tries;
    signed char byte = 0;
    ssize_t n = ::recv(channel, &byte, 1, MSG_OOB);
    if (n == 1) {
      *notice = byte;
      break;
    }
    int e = n == 0 ? EAGAIN : errno;
    if (e == EINTR) continue;
    if (e == EAGAIN || e == EWOULDBLOCK) {
      *status |= CcStatus::incomplete;
      break;
    }
    if (e == EINVAL) {
      // The urgent byte is announced but not here yet.
      if (++waits > urgentWaits) {
        ErFacility::error("CC_getnotice", 8, "No out-of-band notice on chan %d after %d seconds.", channel, urgentWaits);
        *status |= CcStatus::incomplete;
        break;
      }
      if (verbose()) CcState::trace("CC_getnotice: Waiting for OOB data.");
      SocketCalls::get().sleep(1);
      continue;
    }
    if (e == EPIPE || e == ECONNRESET) {
      *status |= CcStatus::broken;
      break;
    }
    errno = e;
    CC_perror(" CC_getnotice");
    ErFacility::failCall("CC_getnotice", 8, "Fatal %d from recv(), nc=%d fd=%d.", e, static_cast<int>(n), channel);
  }
  if (verbose()) CcState::trace("CC_getnotice: trys %d notice %d", tries, *notice);
}

void cc_getnotice_(int32_t* id, int32_t* channel, int32_t* notice, int32_t* status) {
  CC_getnotice(*id, *channel, notice, status);
}

void CC_urgent(int32_t id, int32_t channel, int32_t* status) {
  (void)id;
  if (!outOfBand()) return;
  int owner = static_cast<int>(::getpid());
  if (::ioctl(channel, SIOCSPGRP, &owner) == 0) return;
  int e = errno;
  CC_perror(" CC_urgent");
  ErFacility::warn("CC_urgent", 3, "Error %d from ioctl() on chan %d.", e, channel);
  *status |= CcStatus::error;
}

void cc_urgent_(int32_t* id, int32_t* channel, int32_t* status) { CC_urgent(*id, *channel, status); }

// An urgent byte only has to interrupt a blocking call; the next wait sees it.
void cc_sigurg_() {}

void CC_sigurg(int signal, int code, void* context) {
  (void)signal;
  (void)code;
  (void)context;
  cc_sigurg_();
}
}
