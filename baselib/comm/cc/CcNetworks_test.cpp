// CC networks: a network of four members built by the test as its creator
// (member 1), the members forked processes that set up their ports, link
// up with each other and then talk over the network; the checks of the
// link-up message; finding a network by a padded name and removing it.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "baselib/base/ItemList.h"
#include "baselib/comm/cc/testing/CcFrames.h"

namespace {

using commtest::Outcome;
using commtest::say;
using commtest::Settings;
using namespace cctest;

constexpr int32_t kSuccess = CcStatus::success;
constexpr int32_t kMembers = 4;
constexpr int32_t kNetPorts = -1032, kLinkedUp = -1033;
// Network elements: name, layout, own number, scope; member: host, port.
constexpr int32_t kName = 5, kLayout = 6, kOwn = 8, kScope = 10, kHost = 8, kPort = 10;

Settings const kNoTwins = {{"CC_TWINNING", "no"}};

// The integers of an item list (which is removed).
std::string itemsOf(int32_t list) {
  if (list == 0) return "none";
  std::string text;
  for (int32_t n = ir_n_(&list), k = 0; k < n; ++k) text += (k == 0 ? "" : " ") + std::to_string(ir_geti_(&list));
  ss_remove_(&list);
  return text;
}

std::string info(int32_t network, int32_t about) { return itemsOf(cc_getinfo_(&network, " ", &about, 1)); }

// The network the creator describes: four members on this host, web layout.
int32_t describedNetwork(char const* name, int32_t layout = CcNet::web) {
  int32_t network = newone(CcKind::network);
  CcState::setText(network, kName, name);
  CcState::word(network, kLayout) = layout;
  CcState::word(network, kScope) = CcScope::remote | CcScope::noTwin;
  for (int32_t k = 1; k <= kMembers; ++k) CcState::setText(newone(CcKind::member, network), kHost, "localhost");
  return network;
}

// Sends the set-up message (-6): the member number, then the network.
int32_t sendSetUp(int32_t connection, int32_t me, int32_t network) {
  CcRecord::scratch(CcRecord::body + 1)[CcRecord::body] = me;
  int32_t scope = CcScope::internal, code = -6, none = 0, status = 0;
  cc_send_(&connection, &scope, &code, &network, &none, &status);
  return status;
}

// Sends a link-up message (-7): the name in 16 characters, then the pairs.
int32_t sendLinkUp(int32_t connection, std::string name, std::vector<int32_t> const& pairs) {
  name.resize(16, ' ');
  std::vector<char> buffer(CcRecord::bodyOffset + 16 + 4 * pairs.size());
  std::memcpy(buffer.data() + CcRecord::bodyOffset, name.data(), 16);
  if (!pairs.empty()) std::memcpy(buffer.data() + CcRecord::bodyOffset + 16, pairs.data(), 4 * pairs.size());
  int32_t scope = CcScope::internal, code = -7, n = static_cast<int32_t>(16 + 4 * pairs.size()), status = 0;
  cc_send_(&connection, &scope, &code, buffer.data(), &n, &status);
  return status;
}

// A member: connects to the creator, lets the set-up and link-up happen
// while it waits for the creator's go (code 1), then sends to the network,
// hears from every other member and removes the network.
int memberBody(int32_t creatorPort) {
  int32_t scope = CcScope::remote | CcScope::noTwin, network = 0, creator = 0, status = 0, port = creatorPort;
  cc_connect_(&scope, "localhost", &port, &network, &creator, &status, 9);
  if (status != kSuccess) return 1;
  Received go = receive(creator);
  std::string padded = "web" + std::string(13, ' ');
  int32_t net = cc_findnet_(padded.data(), 16);
  int32_t me = CcState::word(net, kOwn);
  say("member %d go %d state %d type %s number %s", me, go.code, CcState::word(net, 7),
      info(net, CcAbout::netType).c_str(), info(net, CcAbout::myNumber).c_str());
  // Every member's connection: the creator's for member 1, none for this member.
  std::vector<int32_t> ids;
  int32_t about = CcAbout::netIds, list = cc_getinfo_(&net, " ", &about, 1);
  for (int32_t n = ir_n_(&list), k = 0; k < n; ++k) ids.push_back(ir_geti_(&list));
  ss_remove_(&list);
  say("member %d ids first is creator %d own is none %d", me, ids.at(0) == creator, ids.at(me - 1) == 0);
  std::string hello = "from " + std::to_string(me);
  send(net, 100 + me, hello);
  std::string heard;
  for (int32_t k = 2; k <= kMembers; ++k) {
    if (k == me) continue;
    Received r = receive(ids.at(k - 1));
    heard += " " + std::to_string(r.code) + ":" + r.body;
  }
  say("member %d heard%s", me, heard.c_str());
  int32_t sockets = liveSockets();
  cc_remnet_(&net);
  say("member %d removed %d found %d released %d", me, net, cc_findnet_(padded.data(), 16), sockets - liveSockets());
  return 0;
}

TEST(CcNetworks, FourMembersLinkUpAndTalk) {
  Outcome o = commtest::runChild(kNoTwins, [] {
    start();
    std::map<int32_t, int32_t> creator;  // member -> the creator's connection to it
    std::vector<std::unique_ptr<commtest::Child>> members;
    for (int32_t k = 2; k <= kMembers; ++k) {
      Made m = makeSocket(CcScope::remote | CcScope::noTwin);
      members.push_back(std::make_unique<commtest::Child>([port = m.port] { return memberBody(port); }));
      int32_t id = m.id, scope = 0, status = 0;
      cc_accept_(&id, &scope, &status);
      creator[k] = id;
    }
    // Described once the members run: they learn of it only from the creator.
    int32_t network = describedNetwork("web");
    // Set-up: each member reports the ports it listens on for the later members.
    std::map<int32_t, std::map<int32_t, int32_t>> ports;
    for (int32_t k = 2; k <= kMembers; ++k) {
      int32_t status = sendSetUp(creator[k], k, network);
      Received r = receive(creator[k]);
      std::vector<int32_t> pairs(r.body.size() / 4);
      if (!pairs.empty()) std::memcpy(pairs.data(), r.body.data(), r.body.size());
      std::string text;
      for (size_t j = 0; j + 1 < pairs.size(); j += 2) {
        ports[k][pairs[j]] = pairs[j + 1];
        text += " " + std::to_string(pairs[j]);
      }
      say("set-up %d: %d reply %d bytes %d for%s", k, status, r.code, r.nbytes, text.c_str());
    }
    // Link-up: member m gets the ports the earlier members listen on for it.
    for (int32_t m = 2; m <= kMembers; ++m) {
      std::vector<int32_t> pairs;
      for (int32_t k = 2; k < m; ++k) pairs.insert(pairs.end(), {k, ports[k][m]});
      sendLinkUp(creator[m], "web", pairs);
    }
    std::string linked;
    for (int32_t k = 2; k <= kMembers; ++k) linked += " " + std::to_string(receive(creator[k]).code);
    say("linked up%s", linked.c_str());
    for (int32_t k = 2; k <= kMembers; ++k) send(creator[k], 1, "go");
    std::string heard;
    for (int32_t k = 2; k <= kMembers; ++k) {
      Received r = receive(creator[k]);
      heard += " " + std::to_string(r.code) + ":" + r.body;
    }
    say("creator heard%s", heard.c_str());
    for (auto& m : members) {
      Outcome p = m->finish();
      std::fputs(p.out.c_str(), stdout);
      if (!p.exited(0)) std::fputs(p.describe().c_str(), stderr);
    }
    return 0;
  });
  expectLines(o, {
                     // The last member makes no socket and answers with an empty body.
                     "set-up 2: 1 reply -1032 bytes 16 for 3 4", "set-up 3: 1 reply -1032 bytes 8 for 4",
                     "set-up 4: 1 reply -1032 bytes 0 for", "linked up -1033 -1033 -1033",
                     "creator heard 102:from 2 103:from 3 104:from 4",
                     "member 2 go 1 state 702 type 16 number 2", "member 3 go 1 state 702 type 16 number 3",
                     "member 4 go 1 state 702 type 16 number 4",
                     "member 2 ids first is creator 1 own is none 1", "member 3 ids first is creator 1 own is none 1",
                     "member 4 ids first is creator 1 own is none 1",
                     // Member 3 connected to member 2 and accepted member 4.
                     "member 2 heard 103:from 3 104:from 4", "member 3 heard 102:from 2 104:from 4",
                     "member 4 heard 102:from 2 103:from 3",
                     // The members' own connections go; the creator's stays.
                     "member 2 removed 0 found 0 released 2", "member 3 removed 0 found 0 released 2",
                     "member 4 removed 0 found 0 released 2",
                 });
}

// A connection over a socket pair, with the raw writer's end in peer.
int32_t pairedConnection(int* peer) {
  int ends[2];
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
  *peer = ends[1];
  return connectionOver(ends[0]);
}

// The body of a link-up message: the padded name, then the words.
std::string linkUpBody(std::string name, std::vector<int32_t> const& words) {
  name.resize(16, ' ');
  return name + std::string(reinterpret_cast<char const*>(words.data()), 4 * words.size());
}

struct FatalCase {
  char const* name;
  std::function<void()> scenario;
  char const* report;
};

TEST(CcNetworks, TheLinkUpChecksAreFatal) {
  // Member 3 of a network of four: one pair (for member 2) is expected.
  auto linkUp = [](std::vector<int32_t> words, std::string name = "web") {
    start();
    int32_t network = describedNetwork("web");
    CcState::word(network, kOwn) = 3;
    int peer = -1;
    int32_t id = pairedConnection(&peer);
    writeAll(peer, frameOf({.code = -7, .sequence = 1}, linkUpBody(name, words)));
    receive(id);
  };
  std::vector<FatalCase> const cases = {
      {"a pair too many", [&] { linkUp({2, 5000, 2, 5001}); }, "fatal:CC_linkup:5:Got message length of  4, expected  2."},
      {"no pair", [&] { linkUp({}); }, "fatal:CC_linkup:5:Got message length of  0, expected  2."},
      {"a pair for member 1", [&] { linkUp({1, 5000}); }, "fatal:CC_linkup:5:Member  3 got a port for member  1."},
      {"a pair for a later member", [&] { linkUp({4, 5000}); },
       "fatal:CC_linkup:5:Member  3 got a port for member  4."},
      {"an unknown network", [&] { linkUp({2, 5000}, "other"); },
       "fatal:CC_linkup:5:Link-up message for an unknown network (other)."},
      {"a layout other than the web",
       [] {
         start();
         int32_t network = describedNetwork("chain", CcNet::chain);
         int ends[2];
         ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
         int32_t creator = connectionOver(ends[0]), member = connectionOver(ends[1]);
         sendSetUp(creator, 2, network);
         receive(member);
       },
       "fatal:CC_netports:2:Need code for new network type."},
  };
  for (FatalCase const& c : cases) {
    Outcome o = commtest::runChild(kNoTwins, [&c] {
      c.scenario();
      return 0;
    });
    EXPECT_TRUE(o.exited(commtest::kRaised)) << c.name << "\n" << o.describe();
    EXPECT_TRUE(o.reported(c.report)) << c.name << "\n" << o.describe();
  }
}

TEST(CcNetworks, FindingAndRemovingANetwork) {
  Outcome o = commtest::runChild(kNoTwins, [] {
    start();
    int32_t first = describedNetwork("alpha"), second = describedNetwork("beta");
    std::string padded = "beta" + std::string(12, ' ');
    say("found beta %d alpha %d none %d", cc_findnet_(padded.data(), 16) == second,
        cc_findnet_("alpha", 5) == first, cc_findnet_("gamma", 5));
    // A member's connection is released with the network.
    int peer = -1;
    int32_t connection = pairedConnection(&peer);
    CcState::word(connection, 24) = CcKind::network;
    CcState::word(entry(second, 9, 2), 7) = connection;
    int32_t sockets = liveSockets();
    cc_remnet_(&second);
    say("removed %d found %d alpha %d released %d", second, cc_findnet_(padded.data(), 16),
        cc_findnet_("alpha", 5) == first, sockets - liveSockets());
    return 0;
  });
  expectLines(o, {"found beta 1 alpha 1 none 0", "removed 0 found 0 alpha 1 released 1"});
}

}  // namespace
