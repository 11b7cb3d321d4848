// The network and group lists that closing and information need: finding a
// network by name, removing a network with its members' connections, and
// taking an object out of the groups it belongs to.
#include <string>

#include "baselib/base/FixedText.h"
#include "baselib/base/SsStructure.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcState.h"

namespace {

// Network elements: name, member list; member: connection; group: members.
constexpr int32_t networkName = 5, networkMembers = 9, memberConnection = 7, groupMembers = 5;

int32_t& word(int32_t id, int32_t k) { return CcState::word(id, k); }

}  // namespace

extern "C" {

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
  word(id, CcState::kind) = -CcKind::network;
  ss_delnth_(&base, &list, &id);
  *network = 0;
}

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
