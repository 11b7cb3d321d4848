// Feeds arbitrary bytes, as a TCP table in the layout of /proc/net/tcp (first
// byte even) or /proc/net/tcp6 (odd), to the owner look-up of TCP peers,
// which looks for the connection of 127.0.0.1:40000 to 127.0.0.1:56129. A
// table that is there is never unavailable, and only an established socket
// that a process holds tells its owner.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "baselib/comm/pc/TcpPeerOwner.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFiles.h"

using fuzzing::check;

namespace {

sockaddr_in loopback(int port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  if (size < 1) return 0;
  int family = (data[0] & 1) == 0 ? AF_INET : AF_INET6;
  std::string path = FuzzFiles::instance().write("tcp", data + 1, size - 1);
  TcpPeerOwner::Entry entry;
  TcpPeerOwner::Lookup lookup = TcpPeerOwner::fromTable(path.c_str(), family, loopback(40000), loopback(56129), entry);
  check(lookup != TcpPeerOwner::unavailable);
  if (lookup == TcpPeerOwner::found && TcpPeerOwner::ownerKnown(entry))
    check(entry.state == TCP_ESTABLISHED && entry.inode != 0);
  return 0;
}
