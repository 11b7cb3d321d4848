// Feeds arbitrary bytes, as what a peer sends on a PC connection, to the
// receiving of messages: each input is written into a fresh connection of a
// local listening socket, the sending end closed, and messages received
// until the connection reports its end or a call fails. Headers in either
// byte order, bodies of any announced size, twin requests and notices all
// come from the bytes; the resolver finds no host, so a twin request is
// answered with a refusal and nothing leaves the machine.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsStructure.h"
#include "baselib/comm/pc/PcInterface.h"
#include "baselib/comm/pc/SocketCalls.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

namespace {

void silent(char const*, int32_t*, char const*, int32_t, int32_t) {}

int noHost(char const*, char const*, addrinfo const*, addrinfo**) { return EAI_NONAME; }

struct Listener {
  std::string path;
  int32_t id = 0;
  int32_t target = 0;

  Listener() {
    std::freopen("/dev/null", "w", stdout);  // the diagnostics PC prints
    er_seterror_(silent);
    er_setwarn_(silent);
    SocketCalls::get().getaddrinfo = noHost;
    path = "/tmp/pc_receive_fuzz." + std::to_string(::getpid());
    ::unlink(path.c_str());
    char name[128];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    int32_t status = 0;
    PC_lsocket(name, &id, &status);
    int32_t root = ss_init_(), length = 5;
    int32_t codes[1] = {0x00009000};  // element 4: int(*)
    target = ss_define_(&root, &length, codes);
  }
  ~Listener() { ::unlink(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  // Fatal reports raise UtlExcept without printing; notices vanish.
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  static Listener listener;
  if (listener.id == 0 || size > 65536) return 0;

  int peer = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, listener.path.data(), listener.path.size());
  if (::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(peer);
    return 0;
  }
  int sendBuffer = 1 << 20;
  ::setsockopt(peer, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  int32_t status = 0;
  PC_accept(listener.id, &status);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::send(peer, data + done, size - done, MSG_NOSIGNAL);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::shutdown(peer, SHUT_WR);
  for (int k = 0; k < 64; ++k) {
    int32_t code = 0, nbytes = 0;
    try {
      PC_receive(listener.id, &code, listener.target, 4, &nbytes);
    } catch (UtlExcept const&) {
      break;
    }
    if (code == PcStatus::noData || code == PcStatus::reset || code == PcStatus::endOfFile) break;
  }
  try {
    PC_close(listener.id);
  } catch (UtlExcept const&) {
  }
  ::close(peer);
  return 0;
}
