#include "baselib/comm/pc/TcpPeerOwner.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "utility/LineReader.h"

namespace {

// How long the kernel's answer to a diagnostics request may take.
constexpr int kDiagnosticsWaitMs = 1000;

// The 16 bytes of an IPv4 address in its IPv4-mapped IPv6 form.
void mapped(struct in_addr address, unsigned char out[16]) {
  std::memset(out, 0, 16);
  out[10] = 0xFF;
  out[11] = 0xFF;
  std::memcpy(out + 12, &address, 4);
}

// Whether the 16 bytes (IPv4 when family is AF_INET: the first 4 only) are
// the address.
bool sameAddress(int family, void const* bytes, struct in_addr address) {
  if (family == AF_INET) return std::memcmp(bytes, &address, 4) == 0;
  unsigned char v6[16];
  mapped(address, v6);
  return family == AF_INET6 && std::memcmp(bytes, v6, 16) == 0;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : myFd(fd) {}
  ~Descriptor() {
    if (myFd >= 0) ::close(myFd);
  }
  Descriptor(Descriptor const&) = delete;
  Descriptor& operator=(Descriptor const&) = delete;
  int get() const { return myFd; }

 private:
  int myFd;
};

}  // namespace

// Lines are "sl: own:port remote:port state tx:rx timer:when retransmits uid
// timeout inode ..." after one line of headings. Addresses are written as
// groups of eight hex digits, each the 32-bit word of the address as this
// host stores it, ports and states as hex digits in host order.
TcpPeerOwner::Lookup TcpPeerOwner::fromTable(char const* path, int family, struct sockaddr_in const& peer,
                                             struct sockaddr_in const& local, Entry& entry) {
  std::FILE* table = std::fopen(path, "re");
  if (table == nullptr) return unavailable;
  LineReader lines(table, 511);
  std::string line;
  Lookup result = notFound;
  int const hexDigits = family == AF_INET ? 8 : 32;
  while (lines.next(line)) {
    // The first line holds the headings; a line longer than any of the
    // kernel's is none of its.
    if (lines.number() == 1 || lines.cut()) continue;
    char ownText[40] = "";
    char remoteText[40] = "";
    unsigned ownPort = 0;
    unsigned remotePort = 0;
    unsigned state = 0;
    unsigned owner = 0;
    unsigned long long inode = 0;
    if (std::sscanf(line.c_str(), " %*d: %39[0-9A-Fa-f]:%x %39[0-9A-Fa-f]:%x %x %*x:%*x %*x:%*x %*x %u %*d %llu",
                    ownText, &ownPort, remoteText, &remotePort, &state, &owner, &inode) != 7)
      continue;
    if (int(std::strlen(ownText)) != hexDigits || int(std::strlen(remoteText)) != hexDigits) continue;
    if (ownPort != ntohs(peer.sin_port) || remotePort != ntohs(local.sin_port)) continue;
    unsigned char own[16];
    unsigned char remote[16];
    for (int word = 0; word < hexDigits / 8; ++word) {
      char group[9];
      std::memcpy(group, ownText + 8 * word, 8);
      group[8] = '\0';
      std::uint32_t value = std::uint32_t(std::strtoul(group, nullptr, 16));
      std::memcpy(own + 4 * word, &value, 4);
      std::memcpy(group, remoteText + 8 * word, 8);
      value = std::uint32_t(std::strtoul(group, nullptr, 16));
      std::memcpy(remote + 4 * word, &value, 4);
    }
    if (sameAddress(family, own, peer.sin_addr) && sameAddress(family, remote, local.sin_addr)) {
      entry.state = int(state);
      entry.owner = uid_t(owner);
      entry.inode = std::uint64_t(inode);
      result = found;
      break;
    }
  }
  std::fclose(table);
  return result;
}

bool TcpPeerOwner::isThisHost(struct in_addr address) {
  if ((ntohl(address.s_addr) >> 24) == 127) return true;
  struct ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) return false;
  bool here = false;
  for (struct ifaddrs* a = all; a != nullptr && !here; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    struct sockaddr_in own;
    std::memcpy(&own, a->ifa_addr, sizeof own);
    here = own.sin_addr.s_addr == address.s_addr;
  }
  ::freeifaddrs(all);
  return here;
}

TcpPeerOwner::Lookup TcpPeerOwner::fromDiagnostics(struct sockaddr_in const& peer, struct sockaddr_in const& local,
                                                   Entry& entry) {
  Descriptor netlink(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (netlink.get() < 0) return unavailable;
  struct {
    struct nlmsghdr header;
    struct inet_diag_req_v2 request;
  } message;
  std::memset(&message, 0, sizeof message);
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.header.nlmsg_seq = 1;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  // The socket to find: its own end is the peer's, its far end ours.
  message.request.id.idiag_sport = peer.sin_port;
  message.request.id.idiag_dport = local.sin_port;
  std::memcpy(&message.request.id.idiag_src[0], &peer.sin_addr, 4);
  std::memcpy(&message.request.id.idiag_dst[0], &local.sin_addr, 4);
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  struct sockaddr_nl kernel;
  std::memset(&kernel, 0, sizeof kernel);
  kernel.nl_family = AF_NETLINK;
  if (::sendto(netlink.get(), &message, sizeof message, 0, reinterpret_cast<struct sockaddr*>(&kernel),
               sizeof kernel) != ssize_t(sizeof message))
    return unavailable;
  struct pollfd wait = {netlink.get(), POLLIN, 0};
  if (::poll(&wait, 1, kDiagnosticsWaitMs) != 1) return unavailable;
  alignas(struct nlmsghdr) char reply[8192];
  ssize_t n = ::recv(netlink.get(), reply, sizeof reply, 0);
  if (n < ssize_t(sizeof(struct nlmsghdr))) return unavailable;
  struct nlmsghdr header;
  std::memcpy(&header, reply, sizeof header);
  if (header.nlmsg_len > std::uint32_t(n)) return unavailable;
  // An error answer (the socket is not there, or no handler of TCP sockets
  // is loaded: the kernel gives the same error for both) tells nothing.
  if (header.nlmsg_type != SOCK_DIAG_BY_FAMILY) return unavailable;
  if (header.nlmsg_len < NLMSG_LENGTH(sizeof(struct inet_diag_msg))) return unavailable;
  struct inet_diag_msg found;
  std::memcpy(&found, reply + NLMSG_HDRLEN, sizeof found);
  // The kernel may answer with a listener where no connection matches:
  // only the connection itself counts.
  if (found.id.idiag_sport != peer.sin_port || found.id.idiag_dport != local.sin_port ||
      !sameAddress(found.idiag_family, found.id.idiag_src, peer.sin_addr) ||
      !sameAddress(found.idiag_family, found.id.idiag_dst, local.sin_addr))
    return notFound;
  entry.state = int(found.idiag_state);
  entry.owner = uid_t(found.idiag_uid);
  entry.inode = std::uint64_t(found.idiag_inode);
  return TcpPeerOwner::found;
}

TcpPeerOwner::Lookup TcpPeerOwner::fromProcTables(struct sockaddr_in const& peer, struct sockaddr_in const& local,
                                                  Entry& entry) {
  Lookup v4 = fromTable("/proc/net/tcp", AF_INET, peer, local, entry);
  if (v4 == found) return found;
  Lookup v6 = fromTable("/proc/net/tcp6", AF_INET6, peer, local, entry);
  if (v6 == found) return found;
  return v4 == unavailable && v6 == unavailable ? unavailable : notFound;
}

bool TcpPeerOwner::mayTake(int descriptor) { return mayTake(descriptor, ::geteuid()); }

bool TcpPeerOwner::mayTake(int descriptor, uid_t allowed) {
  struct sockaddr_in peer;
  struct sockaddr_in local;
  socklen_t peerLength = sizeof peer;
  socklen_t localLength = sizeof local;
  std::memset(&peer, 0, sizeof peer);
  std::memset(&local, 0, sizeof local);
  if (::getpeername(descriptor, reinterpret_cast<struct sockaddr*>(&peer), &peerLength) != 0 ||
      ::getsockname(descriptor, reinterpret_cast<struct sockaddr*>(&local), &localLength) != 0 ||
      peer.sin_family != AF_INET || local.sin_family != AF_INET)
    return false;
  if (!isThisHost(peer.sin_addr)) return true;
  Entry entry;
  if (fromDiagnostics(peer, local, entry) != found && fromProcTables(peer, local, entry) != found) return false;
  return ownerKnown(entry) && entry.owner == allowed;
}

bool TcpPeerOwner::ownerKnown(Entry const& entry) { return entry.state == TCP_ESTABLISHED && entry.inode != 0; }
