// Information about CC objects, the socket buffer size, and closing with
// the shared-socket rules.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/base/ItemList.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/comm/cc/testing/CcTestSupport.h"
#include "baselib/comm/testing/RawPeer.h"

namespace {

using commtest::Outcome;
using commtest::RawPeer;
using commtest::say;
using namespace cctest;

// The answer of cc_getinfo_ as a text: "none", or the items joined by commas.
std::string info(int32_t id, int32_t about, std::string const& name = " ") {
  // The name's byte count goes along as a separate length argument, so the name needs no
  // terminating zero; the default blank name serves the about codes that need no name.
  int32_t list = cc_getinfo_(&id, name.data(), &about, static_cast<int32_t>(name.size()));
  // A list id of 0 means no answer, and the expected lines compare against this "none" (for
  // example "netid before start none").
  if (list == 0) return "none";
  std::string items;
  // One format covers the whole list: format 4 reads every item as text through IR_gett, and any
  // other format reads them as integers.
  int32_t format = ir_format_(&list);
  // No index is passed to the getters, so the loop only supplies the count and lets each pass
  // fetch the next item in turn.
  for (int32_t n = ir_n_(&list), k = 0; k < n; ++k) {
    if (k > 0) items += ",";
    if (format == 4) {
      char text[129];
      items += IR_gett(list, text);
    } else {
      items += std::to_string(ir_geti_(&list));
    }
  }
  return items;
}

// The name is read into a 20-byte blank-padded buffer and trimmed; tests compare peer answers with
// it instead of spelling out the machine's name.
std::string hostName() {
  char host[20];
  ut_hostname_(host, sizeof host);
  return FixedText::trimmed(host, sizeof host);
}

// id is taken by reference because cc_close_ may write back into it; the network case below prints
// that id after closing and expects 0.
int32_t closeIt(int32_t& id, int32_t scope = 0) {
  int32_t status = 0;
  cc_close_(&id, &scope, &status);
  return status;
}

// fcntl with F_GETFD fails on a descriptor that is not open, and a negative descriptor counts as
// closed without a system call.
bool isOpen(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) >= 0; }

bool exists(std::string const& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The objects are built by hand in a child process, and only the answers of cc_getinfo_ are
// checked against the expected lines.
TEST(CcClose, InformationByAboutCode) {
  Outcome o = commtest::runChild([] {
    int32_t none = 0;
    say("netid before start %s", info(none, CcAbout::netId, "net1").c_str());
    start();
    Made local = makeSocket(CcScope::local);
    int32_t far = newone(CcKind::connect);
    // These words give far a peer text and other state without any real channel; the expected
    // lines show its peer answer is exactly the text set here and its switched answer is -1, while
    // a real local socket answers 0.
    CcState::word(far, 6) = 2;
    CcState::setText(far, 18, "farhost");
    CcState::word(far, 30) = 1;
    int32_t contact = newone(CcKind::contact), command = newone(CcKind::execute);
    say("local peer %s", info(local.id, CcAbout::peer) == hostName() ? "this host" : "?");
    say("far peer %s switched %s, local switched %s", info(far, CcAbout::peer).c_str(),
        info(far, CcAbout::switched).c_str(), info(local.id, CcAbout::switched).c_str());
    // A contact that is not linked to a connection answers none for both peer and switched.
    say("contact without connection %s %s", info(contact, CcAbout::peer).c_str(),
        info(contact, CcAbout::switched).c_str());
    // Once the contact and the command point at connections, their peer answers come from those
    // connections: this host for the local socket, farhost for far.
    CcState::word(contact, 11) = local.id;
    CcState::word(command, 21) = far;
    say("contact peer %s, command peer %s", info(contact, CcAbout::peer) == hostName() ? "this host" : "?",
        info(command, CcAbout::peer).c_str());
    int32_t network = newone(CcKind::network);
    CcState::setText(network, 5, "net1");
    // The type is built from two flags, and the expected answer for it is 16; the number answer 2
    // comes back from the word set on the next line.
    CcState::word(network, 6) = CcNet::slow | CcNet::web;
    CcState::word(network, 8) = 2;
    // Two members are made, but only the first is pointed at far, so the ids answer lists far and
    // then 0 for the unlinked member.
    int32_t first = newone(CcKind::member, network);
    newone(CcKind::member, network);
    CcState::word(first, 7) = far;
    // The network is looked up by its name: "net1" returns the network's own id, and the unknown
    // "net2" returns none.
    say("netid %s other %s", info(none, CcAbout::netId, "net1") == std::to_string(network) ? "found" : "?",
        info(none, CcAbout::netId, "net2").c_str());
    // Only the start of the ids answer is compared, because the value of far differs from run to
    // run.
    say("type %s number %s ids %s", info(network, CcAbout::netType).c_str(),
        info(network, CcAbout::myNumber).c_str(),
        info(network, CcAbout::netIds).substr(0, std::to_string(far).size() + 2) == std::to_string(far) + ",0"
            ? "far,0"
            : "?");
    ::unlink(local.name.c_str());
    return 0;
  });
  expectLines(o, {"netid before start none", "local peer this host", "far peer farhost switched -1, local switched 0",
                  "contact without connection none none", "contact peer this host, command peer farhost",
                  "netid found other none", "type 16 number 2 ids far,0"});
}

TEST(CcClose, TheSocketSizeSetsBothBuffers) {
  Outcome o = commtest::runChild([] {
    start();
    // Port 0 asks cc_socket_ to choose a port and write it back, and the raw TCP peer then
    // connects to that port.
    int32_t scope = CcScope::remote | CcScope::noTwin, port = 0, id = 0, status = 0;
    char blank = ' ';
    cc_socket_(&scope, &blank, &port, &id, &status, 1);
    RawPeer peer = RawPeer::tcp(port);
    int32_t none = 0;
    cc_accept_(&id, &none, &status);
    // One integer list carries the requested size; the same list is later offered to a socket that
    // is not connected and to a command.
    int32_t format = 1, size = 65520, list = ir_new_(&format), about = CcAbout::socketSize;
    ir_puti_(&list, &size);
    cc_setinfo_(&id, &about, &list, &status);
    // Element 11 of the accepted connection is used as its descriptor, and the buffer sizes are
    // read straight from the system.
    int fd = element(id, 11), send = 0, receive = 0;
    // One length variable serves both getsockopt calls, because both options are plain ints.
    socklen_t length = sizeof send;
    ::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &send, &length);
    ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive, &length);
    // The system reports twice the size asked for (its bookkeeping).
    say("status %d send %d receive %d", status, send / 2, receive / 2);
    // A listening socket with no data connection and a command with no connection both refuse the
    // size with CC_ERROR.
    Made listening = makeSocket(CcScope::local);
    cc_setinfo_(&listening.id, &about, &list, &status);
    say("unconnected %s", names(2, status).c_str());
    int32_t command = newone(CcKind::execute);
    cc_setinfo_(&command, &about, &list, &status);
    say("command without connection %s", names(2, status).c_str());
    ::unlink(listening.name.c_str());
    return 0;
  });
  expectLines(o, {"status 1 send 65536 receive 65536", "unconnected CC_ERROR", "command without connection CC_ERROR"});
}

TEST(CcClose, AServicesSocketStaysUntilTheServiceIsClosed) {
  char directory[] = "/tmp/cc_close_XXXXXX";
  ASSERT_NE(::mkdtemp(directory), nullptr);
  std::string path = std::string(directory) + "/service";
  Outcome o = commtest::runChild([path] {
    start();
    // The service listens on a local path inside a fresh temporary directory, so the test can
    // check whether that file is still there after each close.
    int32_t scope = CcScope::establish | CcScope::local, service = 0, status = 0;
    cc_service_(path.data(), " ", &scope, &service, &status, static_cast<int32_t>(path.size()), 1);
    // The listening descriptor is reached through a chain: the service's socket, then that
    // socket's control object, then the descriptor stored in the control object.
    int32_t socket = element(service, 8), control = element(socket, 8);
    int listener = element(control, 7);
    int32_t live = liveSockets();
    // Closing the socket while the service still holds it succeeds with status 1, but the object
    // keeps its kind and lists the service as its only user.
    int32_t closed = closeIt(socket);
    say("own close %d kind %d users %s", closed, element(socket, 4), names(7, element(socket, 24)).c_str());
    RawPeer first = RawPeer::local(path);
    int32_t none = 0;
    cc_accept_(&socket, &none, &status);
    int fd = element(socket, 11);
    // Closing the service releases only the data connection: the listener stays open, the path
    // file stays, the socket stays listed, and its users word drops to 0.
    closed = closeIt(service);
    say("service close %d data open %d listening %d file %d listed %d users %d", closed, isOpen(fd),
        isOpen(listener), exists(path), liveSockets() == live, element(socket, 24));
    // The first peer sees end of stream because its data descriptor was closed when the service
    // closed.
    say("first peer ended %d", first.atEnd());
    // Several connections, one after the other, on the listening socket.
    RawPeer second = RawPeer::local(path);
    cc_accept_(&socket, &none, &status);
    say("second accepted %d", status);
    // Only a close with CcScope::end takes down the listener: the descriptor is closed, the file
    // is removed, and the live count drops by one against the baseline.
    closed = closeIt(socket, CcScope::end);
    say("end %d listening %d file %d listed %d", closed, isOpen(listener), exists(path),
        liveSockets() - live);
    return 0;
  });
  expectLines(o, {"own close 1 kind 1 users CC_O_SERVICE",
                  "service close 1 data open 0 listening 1 file 1 listed 1 users 0", "first peer ended 1",
                  "second accepted 1", "end 1 listening 0 file 0 listed -1"});
  ::rmdir(directory);
}

TEST(CcClose, EveryKindReleasesItsHold) {
  Outcome o = commtest::runChild([] {
    start();
    // The baseline count lets each later check report a difference, so sockets left from start()
    // do not affect the results.
    int32_t live = liveSockets();
    // A plain local socket: channels closed, file removed, unlisted.
    Made local = makeSocket(CcScope::local);
    int listener = element(element(local.id, 8), 7);
    // For a socket nobody else holds, a plain close releases everything at once: listener closed,
    // path removed, and the live count back to the baseline.
    int32_t closed = closeIt(local.id);
    say("socket %d listening %d file %d listed %d", closed, isOpen(listener), exists(local.name),
        liveSockets() - live);
    // A connection shared by a contact and a network.
    int32_t shared = newone(CcKind::connect);
    int pair[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
    // One end of a socketpair gives the hand-made connection a real descriptor, so its closing can
    // be observed through isOpen.
    CcState::word(shared, 11) = pair[0];
    CcState::word(shared, 24) = CcKind::contact | CcKind::network;
    int32_t network = newone(CcKind::network), member = newone(CcKind::member, network);
    CcState::word(member, 7) = shared;
    int32_t k = 23, one = 1;
    // A one-slot array at element 23 of the connection holds the network, which links the
    // connection back to the network that uses it.
    ss_calloc_(&shared, &k, &one);
    ss_putnth_(&shared, &k, &one, &network);
    int32_t contact = newone(CcKind::contact);
    CcState::word(contact, 11) = shared;
    // The group and the contact point at each other through one-slot arrays, so closing the
    // contact must also clear the group's entry.
    int32_t group = newone(CcKind::group);
    k = 5;
    ss_calloc_(&group, &k, &one);
    ss_putnth_(&group, &k, &one, &contact);
    k = 12;
    ss_calloc_(&contact, &k, &one);
    ss_putnth_(&contact, &k, &one, &group);
    // A copy is closed so that the write-back from cc_close_ lands in networkId while network
    // keeps the original id.
    int32_t networkId = network;
    // Closing the network only removes the network from the connection's users; the contact still
    // holds the channel, so the descriptor stays open.
    closed = closeIt(networkId);
    say("network %d id %d users %s open %d", closed, networkId, names(7, element(shared, 24)).c_str(),
        isOpen(pair[0]));
    // Closing the last user closes the descriptor, unlists the connection, zeroes the group's
    // entry, and leaves no nonzero entry in the base's services list.
    closed = closeIt(contact);
    int32_t contacts = 0;
    // Every slot of the services list is checked, because a closed entry is left as zero rather
    // than removed.
    for (int32_t n = 1; n <= count(cc_common_.base, CcState::services); ++n)
      contacts += entry(cc_common_.base, CcState::services, n) != 0;
    say("contact %d open %d listed %d group member %d contacts %d", closed, isOpen(pair[0]), liveSockets() - live,
        entry(group, 5, 1), contacts);
    // An executed command without a connection back.
    int32_t command = newone(CcKind::execute);
    // A command without a connection back closes with status 1 and leaves its executes slot at 0.
    closed = closeIt(command);
    say("command %d left %d", closed, entry(cc_common_.base, CcState::executes, 1));
    // A slot of -1 is left alone.
    int32_t slot = -1;
    cc_doclose_(&slot);
    say("slot %d", slot);
    ::close(pair[1]);
    return 0;
  });
  expectLines(o, {"socket 1 listening 0 file 0 listed 0", "network 1 id 0 users CC_O_CONTACT open 1",
                  "contact 1 open 0 listed 0 group member 0 contacts 0", "command 1 left 0", "slot -1"});
  // Besides the expected lines, the child must have raised no error reports.
  EXPECT_TRUE(o.reports.empty()) << o.describe();
}

}  // namespace
