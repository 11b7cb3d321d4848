// CC networks, the member's side: a network's description arrives from its
// creator (member 1) on the creator's connection; the member listens for
// the members after it and reports their ports, then connects to the
// members before it and accepts the members after it. Also finding a
// network by name, removing a network with its members' connections, and
// taking an object out of the groups it belongs to.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsImage.h"
#include "baselib/base/SsStructure.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcLayout.h"
#include "baselib/comm/cc/CcRecord.h"
#include "baselib/comm/cc/CcState.h"

namespace {

// Network elements: name, layout, state, own number, member list, scope;
// member: connection, host, port; group: members.
constexpr int32_t networkName = CcLayout::Network::name, networkLayout = CcLayout::Network::type,
                  networkState = CcLayout::Network::state, ownNumber = CcLayout::Network::ownNumber,
                  networkMembers = CcLayout::Network::members, networkScope = CcLayout::Network::memberScope,
                  memberConnection = CcLayout::Member::connection, memberHost = CcLayout::Member::host,
                  memberPort = CcLayout::Member::port, groupMembers = CcLayout::Group::members;
// Socket elements: user kinds, the networks it serves, switched byte order.
constexpr int32_t userKinds = CcLayout::Socket::userKinds, servedNetworks = CcLayout::Socket::networks,
                  switched = CcLayout::Socket::switched;
// Internal codes sent to the creator, and the network states.
constexpr int32_t netPortsReply = -1032, linkedUp = -1033, portsSetUp = CcLayout::Network::portsSetUp;
// Network names travel as exactly this many bytes at the head of a link-up message; cc_linkup_
// rejects shorter bodies and reads the member/port pairs only after these bytes.
constexpr int32_t nameBytes = 16;

// Returns a reference, so callers can assign to an object's element k through it.
int32_t& word(int32_t id, int32_t k) { return CcState::word(id, k); }
bool verbose() { return CcState::verbose(); }

// The member structure of number k (0 when there is none).
int32_t member(int32_t network, int32_t k) {
  int32_t list = networkMembers;
  // An out-of-range k returns 0 without reading the list. For example, with 4 slots, k = 0 and k =
  // 5 both give 0.
  if (k < 1 || k > ss_n_(&network, &list)) return 0;
  return ss_getnth_(&network, &list, &k);
}

// The number of members: the highest number that holds one.
int32_t memberCount(int32_t network) {
  int32_t list = networkMembers;
  for (int32_t n = ss_n_(&network, &list); n >= 1; --n)
    if (ss_getnth_(&network, &list, &n) != 0) return n;
  return 0;
}

// Records a connection as serving the network.
void serve(int32_t connection, int32_t network) {
  // Adds the network bit to the connection's user kinds and keeps any other bits.
  word(connection, userKinds) |= CcKind::network;
  int32_t k = servedNetworks;
  // cc_spare_ returns the first empty slot of the served-networks list, or grows the list when
  // none is free.
  int32_t slot = cc_spare_(&connection, &k);
  ss_putnth_(&connection, &k, &slot, &network);
}

// The body of the internal message just read: its words (from scratch word
// 7), each in this host's order.
std::vector<int32_t> bodyWords(int32_t connection) {
  // The byte count comes from the socket's record. Whole words only: 18 bytes give 4 words, and
  // zero or negative counts give none.
  int32_t n = CcRecord::ofSocket(connection)[CcRecord::nbytesWord];
  int32_t words = n > 0 ? n / 4 : 0;
  // The scratch record is asked for room for the header words plus the body; the copy starts at
  // word CcRecord::body.
  int32_t const* at = CcRecord::scratch(CcRecord::body + words) + CcRecord::body;
  return std::vector<int32_t>(at, at + words);
}

// Reverses the four bytes of a word: 0x01020304 becomes 0x04030201.
int32_t swapped(int32_t w) { return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(w))); }

// cc_fatal_ takes explicit lengths, so both texts are measured here. It ends in
// ErFacility::failCall with the status's names appended.
[[noreturn]] void failed(char const* module, char const* text, int32_t status) {
  int32_t number = 2;
  cc_fatal_(module, &number, &status, text, static_cast<int32_t>(std::strlen(module)),
            static_cast<int32_t>(std::strlen(text)));
}

}  // namespace

extern "C" {

// Handles the set-up message from the creator. Word 0 is this member's number and the rest is an
// image of the network structure. The message is rebuilt into a network, registered, checked, and
// the creator's connection is bound to it; then the ports are set up by layout.
void cc_netports_(int32_t* connection, int32_t* handled) {
  std::vector<int32_t> body = bodyWords(*connection);
  if (body.size() < 2)
    ErFacility::failCall("CC_netports", 5, "The network set-up message holds no network (%d bytes).",
                         static_cast<int>(4 * body.size()));
  // The member number is taken as delivered; only the image words after it are put back in the
  // sender's order.
  int32_t me = body[0];
  // The structure's image goes back to the sender's order, which the
  // rebuilding undoes element by element.
  int32_t flip = word(*connection, switched) != 0 ? 1 : 0;
  if (flip != 0)
    for (size_t k = 1; k < body.size(); ++k) body[k] = swapped(body[k]);
  // The image is every word after the number word: a 10-word body gives a 9-word image. flip tells
  // ss_locates_ to undo the swap element by element.
  int32_t base = CcState::base(), offset = 0, words = static_cast<int32_t>(body.size()) - 1;
  int32_t network = ss_locates_(&body[1], &offset, &base, &flip, &words);
  // The rebuilt id must be a live object of network kind before any of its elements are written.
  if (network == 0 || !CcState::isObject(network) || word(network, CcState::kind) != CcKind::network)
    ErFacility::failCall("CC_netports", 5, "The network set-up message holds no network.");
  // Set before anything reads it: cc_netweb_ and later cc_linkup_ both take this member's number
  // from here.
  word(network, ownNumber) = me;
  int32_t list = CcState::networks;
  // Registers the network in the base's list, so the later link-up message can find it by name
  // through cc_findnet_.
  int32_t slot = cc_spare_(&base, &list);
  ss_putnth_(&base, &list, &slot, &network);
  int32_t n = memberCount(network);
  // Member 1 is the creator, so a member's number must be between 2 and n. With four members, only
  // 2, 3 and 4 pass.
  if (me < 2 || me > n)
    ErFacility::failCall("CC_netports", 5, "Member number %d is not one of the %d members.", me, n);
  if (verbose())
    CcState::trace("CC_netports: Name-%s  Me-%3d  #Members-%4d", CcState::text(network, networkName).c_str(), me, n);
  // Member 1's connection is the creator's; all others, this member's own included, start at 0.
  // cc_netweb_ fills those of later members and cc_linkup_ fills those of earlier ones; this
  // member's own stays 0.
  for (int32_t k = 1; k <= n; ++k) {
    int32_t m = member(network, k);
    if (m != 0) word(m, memberConnection) = k == 1 ? *connection : 0;
  }
  serve(*connection, network);
  // Only the web layout is handled; any other layout fails with number 2.
  if ((word(network, networkLayout) & CcNet::web) == 0)
    ErFacility::failCall("CC_netports", 2, "Need code for new network type.");
  cc_netweb_(connection, &network, handled);
}

// Opens one listening socket for each later member and records its connection and port. It reports
// (member, port) pairs to the creator, then marks the network portsSetUp. For example, member 2 of
// 4 sends 3,p3,4,p4 (16 bytes), and member 4 sends an empty body.
void cc_netweb_(int32_t* connection, int32_t* network, int32_t* handled) {
  (void)handled;
  int32_t n = memberCount(*network), me = word(*network, ownNumber);
  // The network's own scope, with the remote bit always added.
  int32_t scope = word(*network, networkScope) | CcScope::remote;
  std::vector<int32_t> pairs;
  for (int32_t k = me + 1; k <= n; ++k) {
    int32_t m = member(*network, k);
    if (m == 0) ErFacility::failCall("CC_netweb", 5, "The network has no member %d.", k);
    char blank = ' ';
    int32_t port = 0, socket = 0, status = 0;
    // The blank host and port 0 go in; the port and socket that come back are the values recorded
    // below.
    cc_socket_(&scope, &blank, &port, &socket, &status, 1);
    if (status != CcStatus::success) failed("CC_netweb", "Need code for bad socket creation.", status);
    if (verbose()) CcState::trace("CC_netweb: Created %d for member %d", port, k);
    m = member(*network, k);
    word(m, memberConnection) = socket;
    // Clears the kinds the new socket carried, so serve leaves it marked for network use only.
    word(socket, userKinds) = 0;
    serve(socket, *network);
    word(m, memberPort) = port;
    pairs.push_back(k);
    pairs.push_back(port);
  }
  int32_t* record = CcRecord::scratch(CcRecord::body + static_cast<int32_t>(pairs.size()));
  // The copy is skipped for an empty list, when this member is the last.
  if (!pairs.empty()) std::memcpy(record + CcRecord::body, pairs.data(), 4 * pairs.size());
  int32_t sendScope = CcScope::internal | CcScope::noTwin, code = netPortsReply;
  int32_t bytes = static_cast<int32_t>(4 * pairs.size()), status = 0;
  cc_send_(connection, &sendScope, &code, record + CcRecord::body, &bytes, &status);
  if (status != CcStatus::success) failed("CC_netweb", "Need code for bad send.", status);
  // Set only after the reply was sent; a failed send has already ended the call.
  word(*network, networkState) = portsSetUp;
}

// Handles the link-up message: 16 name bytes, then one (member, port) pair for each earlier member
// 2..me-1. This member connects to those members in order, accepts the later members on the
// sockets cc_netweb_ opened, then tells the creator it is linked.
void cc_linkup_(int32_t* connection, int32_t* handled) {
  (void)handled;
  std::vector<int32_t> body = bodyWords(*connection);
  int32_t nbytes = CcRecord::ofSocket(*connection)[CcRecord::nbytesWord];
  if (nbytes < nameBytes)
    ErFacility::failCall("CC_linkup", 5, "Got message length of%3d, expected at least the network's name.", nbytes);
  // The name's bytes stand as the sender wrote them.
  if (word(*connection, switched) != 0)
    for (int k = 0; k < nameBytes / 4; ++k) body[static_cast<size_t>(k)] = swapped(body[static_cast<size_t>(k)]);
  // The name is copied as raw bytes without a terminator; its length goes with it, and cc_findnet_
  // trims the padding.
  char name[nameBytes];
  std::memcpy(name, body.data(), nameBytes);
  int32_t network = cc_findnet_(name, nameBytes);
  if (network == 0)
    ErFacility::failCall("CC_linkup", 5, "Link-up message for an unknown network (%s).",
                         FixedText::trimmed(name, nameBytes).c_str());
  int32_t me = word(network, ownNumber), n = memberCount(network);
  // One pair per member 2..me-1, so member 2 expects 0 words, member 3 expects 2 and member 4
  // expects 4.
  int32_t found = (nbytes - nameBytes) / 4, expected = 2 * me - 4;
  // A trailing partial word also fails. For example, 22 bytes give found 1 and a remainder of 2.
  if (found != expected || (nbytes - nameBytes) % 4 != 0)
    ErFacility::failCall("CC_linkup", 5, "Got message length of%3d, expected%3d.", found, expected);
  for (int32_t j = 0; j < found; j += 2) {
    int32_t k = body[static_cast<size_t>(nameBytes / 4 + j)], port = body[static_cast<size_t>(nameBytes / 4 + j + 1)];
    if (verbose()) CcState::trace("CC_linkup: Use port %d for member %d", port, k);
    // Only earlier members other than the creator may be named; a repeated k simply overwrites the
    // earlier port.
    if (k < 2 || k > me - 1) ErFacility::failCall("CC_linkup", 5, "Member%3d got a port for member%3d.", me, k);
    word(member(network, k), memberPort) = port;
  }
  // The earlier members listen already (they reported their ports before
  // this message was sent): a refused connection fails at once instead of
  // being waited for without end.
  int32_t scope = word(network, networkScope) | CcScope::remote | CcScope::noWait;
  for (int32_t k = 2; k <= me - 1; ++k) {
    int32_t m = member(network, k);
    // At most 20 characters of the host text are used.
    std::string host = CcState::text(m, memberHost).substr(0, 20);
    int32_t port = word(m, memberPort);
    if (verbose()) CcState::trace("CC_linkup: Connect to member %d Host:%s Port:%d", k, host.c_str(), port);
    int32_t none = 0, made = 0, status = 0;
    cc_connect_(&scope, host.c_str(), &port, &none, &made, &status, static_cast<int32_t>(host.size()));
    if (status != CcStatus::success) failed("CC_linkup", "Need code for bad network connect.", status);
    m = member(network, k);
    word(m, memberConnection) = made;
    word(made, userKinds) = 0;
    serve(made, network);
  }
  for (int32_t k = me + 1; k <= n; ++k) {
    int32_t m = member(network, k);
    if (verbose())
      CcState::trace("CC_linkup: Accept member %d Host:%s Port:%d", k, CcState::text(m, memberHost).c_str(),
                     word(m, memberPort));
    // socket is the listening socket cc_netweb_ stored for member k; the accepts run in member
    // order.
    int32_t socket = word(m, memberConnection), waiting = 0, status = 0;
    cc_accept_(&socket, &waiting, &status);
    if (status != CcStatus::success) failed("CC_linkup", "Need code for bad network accept.", status);
  }
  // The empty reply is sent only after every connect and accept has succeeded.
  int32_t sendScope = CcScope::internal | CcScope::noTwin, code = linkedUp, none = 0, status = 0;
  cc_send_(connection, &sendScope, &code, nullptr, &none, &status);
}

// Returns the first network in the base's list whose trimmed name matches, or 0. There is no base
// before start-up, and empty slots are skipped. Trailing padding does not matter: "web" padded to
// 16 bytes finds "web".
int32_t cc_findnet_(char const* name, int32_t length) {
  int32_t base = CcState::base();
  if (base == 0) return 0;
  std::string wanted = FixedText::trimmed(name, length);
  int32_t k = CcState::networks;
  for (int32_t n = 1, count = ss_n_(&base, &k); n <= count; ++n) {
    int32_t network = ss_getnth_(&base, &k, &n);
    if (network != 0 && CcState::text(network, networkName) == wanted) return network;
  }
  return 0;
}

// Closes every member connection that is set, giving each close the network's id. Each member's
// word is cleared before its close. The kind is then negated and the network is deleted from the
// base's list; the caller's id ends as 0.
void cc_remnet_(int32_t* network) {
  int32_t id = *network, k = networkMembers;
  for (int32_t n = 1, count = ss_n_(&id, &k); n <= count; ++n) {
    int32_t member = ss_getnth_(&id, &k, &n);
    if (member == 0 || word(member, memberConnection) == 0) continue;
    int32_t connection = word(member, memberConnection);
    word(member, memberConnection) = 0;
    int32_t scope = 0, status = 0;
    cc_closes_(&connection, &scope, &id, &status);
  }
  int32_t base = CcState::base(), list = CcState::networks;
  // A negated kind no longer matches CcKind::network, so kind checks stop treating the id as a
  // live network.
  word(id, CcState::kind) = -CcKind::network;
  ss_delnth_(&base, &list, &id);
  *network = 0;
}

// For each group object in the given list element of id, sets to 0 every member slot that holds
// id. Slots are cleared rather than removed, so the other members keep their slots. Entries that
// are 0, not objects, or not groups are skipped.
void cc_nogroups_(int32_t* id, int32_t* element) {
  for (int32_t n = 1, count = ss_n_(id, element); n <= count; ++n) {
    int32_t group = ss_getnth_(id, element, &n);
    if (group == 0 || !CcState::isObject(group) || word(group, CcState::kind) != CcKind::group) continue;
    int32_t k = groupMembers;
    for (int32_t m = 1, members = ss_n_(&group, &k); m <= members; ++m) {
      if (ss_getnth_(&group, &k, &m) != *id) continue;
      int32_t none = 0;
      ss_putnth_(&group, &k, &m, &none);
    }
  }
}
}
