// Feeds arbitrary bytes, as what a peer sends on a CC connection, to the
// receiving of messages: each input is written into a fresh socket pair
// whose other end a CC connection reads, the writing end closed, and
// messages received until the connection reports its end, breaks or a call
// fails. The first byte chooses the receive: into an integer array element,
// as a structure (rebuilt from the image the bytes hold, in either byte
// order), or without byte conversion. Headers in either byte order, bodies
// of any announced length, gaps in the numbers and internal codes all come
// from the bytes; twins are off, so nothing leaves the process. Inputs that
// hold the network set-up code (-6) are passed over: a network's member
// listens on TCP ports and waits for its peers, which is no reading of
// bytes (a link-up for a network never set up fails at once).
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcState.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

namespace {

void silent(char const*, int32_t*, char const*, int32_t, int32_t) {}

struct Receiver {
  int32_t connection = 0;
  int32_t target = 0;

  Receiver() {
    std::freopen("/dev/null", "w", stdout);  // the dumps CC prints
    er_seterror_(silent);
    er_setwarn_(silent);
    ::setenv("SG_CC_TWINNING", "no", 1);
    ::setenv("SG_CC_STATISTICS", "yes", 1);
    CC_init(CcRoutine::receive, 0);
    int32_t kind = CcKind::connect, none = 0;
    connection = cc_newone_(&kind, &none);
    int32_t base = cc_common_.base, length = 5;
    SsCodeTable<2> codes({{4, 9}});
    target = ss_define_(&base, &length, codes.words);
  }

  // A fresh channel under the same connection: numbers, flags and readiness reset.
  void reset(int fd) {
    for (int32_t k : {5, 27, 28, 29, 30, 31}) CcState::word(connection, k) = 0;
    CcState::word(connection, 11) = fd;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  // Fatal reports raise UtlExcept without printing; notices vanish.
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  static Receiver receiver;
  if (size < 1 || size > 65536) return 0;
  for (std::size_t k = 1; k + 4 <= size; ++k) {
    std::uint32_t w;
    std::memcpy(&w, data + k, 4);
    if (w == 0xFFFFFFFAu || w == 0xFAFFFFFFu) return 0;
  }
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
  int room = 1 << 20;
  ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  std::size_t done = 1;
  while (done < size) {
    ssize_t n = ::send(ends[1], data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(ends[1]);
  receiver.reset(ends[0]);
  int32_t scope = (data[0] & 1) != 0 ? CcScope::ss : 0;
  if ((data[0] & 2) != 0) scope |= CcScope::noByteSwap;
  for (int k = 0; k < 64; ++k) {
    int32_t code = 0, nbytes = 0, status = 0, element = 4, made = 0;
    int32_t parent = receiver.target;
    void* targetB = (scope & CcScope::ss) != 0 ? static_cast<void*>(&made) : static_cast<void*>(&element);
    try {
      cc_receive_(&receiver.connection, &scope, &code, &parent, targetB, &nbytes, &status);
    } catch (UtlExcept const&) {
      break;
    }
    if (made != 0) ss_remove_(&made);
    if ((status & (CcStatus::closed | CcStatus::broken | CcStatus::noMessage)) != 0) break;
  }
  ::close(ends[0]);
  CcState::word(receiver.connection, 11) = -1;
  return 0;
}
