// Information about CC objects, the one property that can be set (the
// socket buffer size), and closing. Sockets and connections are shared by
// their users (the base object, services, contacts, clients, executed
// commands, networks), each holding a kind bit in the socket's user kinds:
// closing one user releases only its hold, and the socket goes with its last
// user. A socket made with CC_MULTIPLE keeps listening until it is closed
// with CC_END.
#include <unistd.h>

#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcLayout.h"
#include "baselib/comm/cc/CcState.h"
#include "baselib/comm/cc/CcTwin.h"

namespace {

// Socket and connection elements.
constexpr int32_t side = CcLayout::Socket::side, scopeWord = CcLayout::Socket::scope,
                  controlObject = CcLayout::Socket::control, pathText = CcLayout::Socket::path,
                  dataChannel = CcLayout::Socket::dataChannel, groupList = CcLayout::Socket::groups,
                  peerHost = CcLayout::Socket::peerHost, twinObject = CcLayout::Socket::twin,
                  networkList = CcLayout::Socket::networks, userKinds = CcLayout::Socket::userKinds,
                  switched = CcLayout::Socket::switched;
// Control, twin, network elements.
constexpr int32_t multipleFlag = CcLayout::Control::multiple, listening = CcLayout::Control::listening;
// Elements of the twin object, read through the socket's twin element.
constexpr int32_t twinChannel = CcTwin::channel, twinSize = CcTwin::size;
constexpr int32_t networkType = CcLayout::Network::type, ownNumber = CcLayout::Network::ownNumber,
                  networkMembers = CcLayout::Network::members, memberConnection = CcLayout::Member::connection;

// Answers a reference, so callers can also write the element in place.
int32_t& word(int32_t id, int32_t k) { return CcState::word(id, k); }

// Answers 0 for anything that is not an object. Objects given back by discard or cc_closes_ carry
// a negated kind, so a result of 0 or less means gone.
int32_t kindOf(int32_t id) { return CcState::isObject(id) ? word(id, CcState::kind) : 0; }

// The name of an about code for a message; "No" for a code without one.
std::string aboutName(int32_t about) {
  // About 0 skips the look-up; a blank or single-space name also gives "No".
  std::string name = about == 0 ? std::string() : CcState::names(4, about, 40);
  return name.empty() || name == " " ? "No" : name;
}

// The socket or connection carrying an object's traffic, for information.
int32_t connectionOf(int32_t id) {
  // Sockets and connections carry their own traffic; clients, contacts and executed commands point
  // to theirs; other kinds give 0.
  switch (word(id, CcState::kind)) {
    case CcKind::socket:
    case CcKind::connect: return id;
    case CcKind::client: return word(id, CcLayout::Client::connection);
    case CcKind::contact: return word(id, CcLayout::Contact::socket);
    case CcKind::execute: return word(id, CcLayout::Execute::socket);
    default: return 0;
  }
}

// Gives an object of a base list back to the workspace, marked closed.
void discard(int32_t list, int32_t id) {
  // The kind is negated before the object leaves the list, so a stale reference reads as closed
  // (kindOf at most 0); kind 8 becomes -8.
  int32_t base = CcState::base();
  word(id, CcState::kind) = -word(id, CcState::kind);
  ss_delnth_(&base, &list, &id);
}

// Releases the owner's hold on the socket in element k of the owner.
void release(int32_t owner, int32_t k, int32_t scope) {
  // Element 0 means the owner holds no socket. The close status is dropped.
  int32_t socket = word(owner, k);
  if (socket == 0) return;
  int32_t status = 0;
  cc_closes_(&socket, &scope, &owner, &status);
}

void leaveGroups(int32_t id, int32_t k) { cc_nogroups_(&id, &k); }

void trace(char const* what, int32_t id, int32_t k) {
  if (CcState::verbose()) CcState::trace("CC_close: %s%s", what, CcState::text(id, k).c_str());
}

}  // namespace

extern "C" {

// Answers a new item list, or 0 when there is nothing to tell: an unknown network name, or an
// object whose connection is missing or closed.
int32_t cc_getinfo_(int32_t* ccid, char const* name, int32_t* about, int32_t nameLength) {
  int32_t routine = CcRoutine::getinfo, status = 0, list = 0;
  char const* module = "CC_getinfo";
  switch (*about) {
    case CcAbout::netId: {
      std::string wanted = FixedText::trimmed(name, nameLength);
      if (wanted.empty()) ErFacility::failCall(module, 1, "The name cannot be blank with CC_NETID.");
      int32_t network = cc_findnet_(name, nameLength);
      if (network != 0) {
        int32_t format = 1;
        list = ir_new_(&format);
        ir_puti_(&list, &network);
      }
      break;
    }
    case CcAbout::netType:
    case CcAbout::myNumber:
    case CcAbout::netIds: {
      if (*ccid == 0) ErFacility::failCall(module, 1, "A ccid is required for %s.", aboutName(*about).c_str());
      int32_t allowed = CcKind::network;
      cc_chkobj_(&routine, ccid, &allowed);
      int32_t format = *about == CcAbout::netIds ? 9 : 1;
      list = ir_new_(&format);
      if (*about == CcAbout::netType) {
        // Only the loop, chain and web bits of the type word are answered.
        int32_t type = word(*ccid, networkType) & (CcNet::loop | CcNet::chain | CcNet::web);
        ir_puti_(&list, &type);
      } else if (*about == CcAbout::myNumber) {
        ir_puti_(&list, &word(*ccid, ownNumber));
      } else {
        // One entry per member slot, 0 for an empty slot, so position n of the list matches slot
        // n.
        int32_t k = networkMembers;
        for (int32_t n = 1, count = ss_n_(ccid, &k); n <= count; ++n) {
          int32_t member = ss_getnth_(ccid, &k, &n);
          int32_t connection = member == 0 ? 0 : word(member, memberConnection);
          ir_puti_(&list, &connection);
        }
      }
      break;
    }
    case CcAbout::peer:
    case CcAbout::switched: {
      int32_t allowed = CcKind::socket | CcKind::connect | CcKind::execute | CcKind::contact | CcKind::client;
      cc_chkobj_(&routine, ccid, &allowed);
      // An object without a connection has nothing to tell.
      int32_t connection = connectionOf(*ccid);
      if (connection == 0 || kindOf(connection) <= 0) break;
      if (*about == CcAbout::peer) {
        int32_t format = 4;
        list = ir_new_(&format);
        // For side 1 the local host's name is answered, in a 20-character buffer; otherwise the
        // peer host recorded on the connection.
        if (word(connection, side) == 1) {
          char host[20];
          ut_hostname_(host, sizeof host);
          ir_putt_(&list, host, sizeof host);
        } else {
          std::string peer = CcState::text(connection, peerHost);
          ir_putt_(&list, peer.data(), static_cast<int32_t>(peer.size()));
        }
      } else {
        int32_t format = 1, value = word(connection, switched) != 0 ? CcState::yes : CcState::no;
        list = ir_new_(&format);
        ir_putl_(&list, &value);
      }
      break;
    }
    default: ErFacility::failCall(module, 1, "%s about code.", aboutName(*about).c_str());
  }
  cc_finish_(&routine, &status);
  return list;
}

void cc_setinfo_(int32_t* ccid, int32_t* about, int32_t* list, int32_t* status) {
  *status = 0;
  int32_t routine = CcRoutine::setinfo, yes = CcState::yes;
  cc_init_(&routine, &yes);
  if (*about != CcAbout::socketSize)
    ErFacility::failCall("CC_setinfo", 1, "Unexpected about code (%s).", aboutName(*about).c_str());
  int32_t socket = cc_sockid_(ccid);
  ir_n_(list);
  // The asked size plus 16: 4096 sets 4112.
  int32_t size = ir_geti_(list) + 16;
  if (socket == 0) {
    // An executed command without a connection has no channel to size.
    *status |= CcStatus::error;
  } else {
    CC_setsize(socket, word(socket, dataChannel), size, status);
    int32_t twin = word(socket, twinObject);
    // The twin's channel is resized only when it exists, is open (not -1) and the new size is
    // larger than the twin's recorded size.
    if (twin != 0 && word(twin, twinChannel) != -1 && size > word(twin, twinSize))
      CC_setsize(socket, word(twin, twinChannel), size, status);
  }
  cc_finish_(&routine, status);
}

void cc_close_(int32_t* ccid, int32_t* scope, int32_t* status) {
  *status = 0;
  int32_t routine = CcRoutine::close, yes = CcState::yes;
  cc_init_(&routine, &yes);
  // CC_END is the only scope bit accepted here; it is passed on to cc_closes_.
  int32_t scopeBits = 1, allowedBits = CcScope::end;
  cc_chkscope_(&routine, &scopeBits, scope, &allowedBits);
  int32_t allowed = CcKind::socket | CcKind::network | CcKind::connect | CcKind::execute | CcKind::service |
                    CcKind::contact | CcKind::client;
  cc_chkobj_(&routine, ccid, &allowed);
  int32_t id = *ccid;
  // Each owner kind leaves its groups and gives up its hold on the socket kept in its own element,
  // then leaves its base list. A network is handed to cc_remnet_.
  switch (word(id, CcState::kind)) {
    case CcKind::execute:
      trace("Execute ", id, 7);
      leaveGroups(id, 28);
      release(id, 21, *scope);
      discard(CcState::executes, id);
      break;
    case CcKind::network:
      trace("Network ", id, 5);
      cc_remnet_(ccid);
      break;
    case CcKind::contact:
      trace("Contact to ", id, 6);
      release(id, 11, *scope);
      leaveGroups(id, 12);
      discard(CcState::services, id);
      break;
    case CcKind::client:
      trace("Client process ", id, 9);
      release(id, 7, *scope);
      leaveGroups(id, 10);
      discard(CcState::clients, id);
      break;
    case CcKind::service:
      trace("Service ", id, 6);
      release(id, 8, *scope);
      leaveGroups(id, 9);
      discard(CcState::services, id);
      break;
    // Sockets and connections: the base object is the owner. The status is set back to 0
    // afterwards, so the caller sees success.
    default: {
      trace("Socket ", id, pathText);
      int32_t base = CcState::base(), socket = id;
      cc_closes_(&socket, scope, &base, status);
      *status = 0;
    }
  }
  cc_finish_(&routine, status);
}

// Takes the owner's kind bit out of the socket's user kinds. Only when no users are left does it
// close the channels and give the socket back.
void cc_closes_(int32_t* slot, int32_t* scope, int32_t* owner, int32_t* status) {
  (void)status;
  int32_t socket = *slot;
  int32_t ownerKind = word(*owner, CcState::kind);
  if (ownerKind == CcKind::network) {
    // A network owner clears each of its own entries in the socket's network list; the network bit
    // goes only when cc_clear_ answers nonzero.
    int32_t k = networkList;
    for (int32_t n = 1, count = ss_n_(&socket, &k); n <= count; ++n) {
      if (ss_getnth_(&socket, &k, &n) != *owner) continue;
      int32_t none = 0;
      ss_putnth_(&socket, &k, &n, &none);
    }
    if (cc_clear_(&socket, &k) != 0) word(socket, userKinds) &= ~CcKind::network;
  } else {
    word(socket, userKinds) &= ~ownerKind;
  }
  int32_t left = word(socket, userKinds);
  if (CcState::verbose()) {
    CcState::trace("CC_closes: Close socket for object %s", CcState::names(6, *owner, 40).c_str());
    if (left != 0) CcState::trace("CC_closes: Leaving objects %s", CcState::names(7, left, 128).c_str());
  }
  // Other users still hold the socket, which stays as it is.
  if (left != 0) return;
  if (CcState::verbose()) CcState::trace("CC_closes: Remove socket.");
  int32_t groups = groupList;
  cc_nogroups_(&socket, &groups);
  // -1 marks a closed data channel; linger is set only on an open one.
  if (word(socket, dataChannel) != -1) {
    if (CcState::verbose()) CcState::trace("CC_closes: Issuing linger.");
    CC_linger(socket, 0);
  }
  CC_doclose(&word(socket, dataChannel));
  if (word(socket, twinObject) != 0) {
    int32_t drop = 1000;
    cc_droptwin_(&socket, &drop);
  }
  int32_t control = word(socket, controlObject);
  if (control != 0) {
    // A socket made with the multiple flag and closed without CC_END returns here, keeping its
    // listening channel and its place in the socket list, though its data channel is already
    // closed.
    if ((*scope & CcScope::end) == 0 && word(control, multipleFlag) != 0) return;
    CC_doclose(&word(control, listening));
  }
  // Only a local-scope socket of kind socket has a path to unlink; an empty path is left alone.
  if (word(socket, CcState::kind) == CcKind::socket && (word(socket, scopeWord) & CcScope::local) != 0) {
    std::string path = CcState::text(socket, pathText);
    if (CcState::verbose()) CcState::trace("CC_closes: remove %s", path.c_str());
    if (!path.empty()) ::unlink(path.c_str());
  }
  int32_t base = CcState::base(), list = CcState::sockets;
  // Negated like discarded objects, so later look-ups read the socket as closed, then it leaves
  // the base's socket list.
  word(socket, CcState::kind) = -word(socket, CcState::kind);
  ss_delnth_(&base, &list, &socket);
}
}
