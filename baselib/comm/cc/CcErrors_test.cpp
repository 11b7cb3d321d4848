// The failures and warnings of CC, one scenario each: the report (level,
// module, ER number, text) that the message facility receives. Failures
// fail the call and leave the process running.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "baselib/comm/cc/testing/CcFrames.h"
#include "baselib/comm/cc/testing/CcTestSupport.h"
#include "baselib/comm/testing/RawPeer.h"
#include "baselib/comm/testing/ScriptedCalls.h"

namespace {

using commtest::Outcome;
using commtest::RawPeer;
using commtest::Settings;
using namespace cctest;

// A TCP socket of CC with a raw peer connected to it (not yet accepted).
int32_t tcpSocketWithPeer(RawPeer& peer) {
  start();
  // With port 0, the port the new socket listens on comes back in port, and the raw peer connects
  // to it; the connection waits for cc_accept_.
  int32_t scope = CcScope::remote | CcScope::noTwin, port = 0, id = 0, status = 0;
  char blank = ' ';
  // The trailing 1 is the length of the one-character blank name, which is passed separately from
  // the pointer.
  cc_socket_(&scope, &blank, &port, &id, &status, 1);
  peer = RawPeer::tcp(port);
  return id;
}

void acceptOn(int32_t id) {
  int32_t scope = 0, status = 0;
  cc_accept_(&id, &scope, &status);
}

int32_t getinfoOf(int32_t id, int32_t about) {
  return cc_getinfo_(&id, " ", &about, 1);
}

void connectWith(int32_t scope, std::string name, int32_t port, int32_t network) {
  int32_t ident = 0, status = 0;
  // The name is passed with its length as the last argument, so it need not be terminated.
  cc_connect_(&scope, name.data(), &port, &network, &ident, &status, static_cast<int32_t>(name.size()));
}

// A started CC with a connection over one end of a socket pair (the other end in peer).
int32_t pairedConnection(int* peer = nullptr) {
  start();
  int ends[2];
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
  if (peer != nullptr) *peer = ends[1];
  return cctest::connectionOver(ends[0]);
}

void sendOn(int32_t id, int32_t code, std::string body, int32_t scope = 0) {
  int32_t n = static_cast<int32_t>(body.size()), status = 0;
  // An empty body is passed as a null pointer with a length of 0.
  cc_send_(&id, &scope, &code, body.empty() ? nullptr : &body[0], &n, &status);
}

void sendOnPair(int32_t code, std::string const& body, int32_t scope) { sendOn(pairedConnection(), code, body, scope); }

void waitOn(int32_t id, int32_t scope) {
  int32_t nbytes = 0, seconds = 0, micro = 0, ready = 0, object = 0;
  cc_waiton_(&id, &scope, &nbytes, &seconds, &micro, &ready, &object);
}

struct ErrorCase {
  char const* name;
  std::function<void()> scenario;
  // The expected report is matched as a prefix. A report that starts with "fatal:" means the child
  // must end with kRaised; a warning or error report means it must exit with 0.
  char const* report;  // the start of the report expected
  Settings settings = {};
};

std::vector<ErrorCase> const kErrors = {
    {"out of order", [] { CC_init(CcRoutine::send, -1); }, "fatal:CC_send:4:The CC routine was called out of order."},
    {"bad setting", [] { start(); }, "fatal:CC_init:7:The SG parameter CC_BUFFERSIZE must be zero or more.",
     {{"CC_BUFFERSIZE", "-4"}}},
    {"twin network required", [] { start(); }, "fatal:CC_init:6:The SG parameter \"CC_TWINNET\" is required.",
     {{"CC_TWINNING", "YES"}}},
    {"execution setting",
     [] {
       start();
       // A negative execution timeout is only a warning, and the default of 300 is used instead.
       cc_inite_();
     },
     "warning:CC_init:7:CC_EXTIMEOUT value must be greater than 0, default=300 used", {{"CC_EXTIMEOUT", "-3"}}},
    {"id zero",
     [] {
       start();
       int32_t routine = CcRoutine::close, id = 0, allowed = CcKind::socket;
       cc_chkobj_(&routine, &id, &allowed);
     },
     "fatal:CC_close:1:Object id is zero."},
    {"kind not allowed",
     [] {
       start();
       int32_t routine = CcRoutine::receive, id = newone(CcKind::group), allowed = CcKind::socket | CcKind::connect;
       cc_chkobj_(&routine, &id, &allowed);
     },
     "fatal:CC_receive:1:Bad object (CC_O_GROUP)."},
    {"closed object",
     [] {
       start();
       int32_t routine = CcRoutine::send, id = newone(CcKind::socket), allowed = CcKind::socket;
       // Word 4 holds the object's kind, and a negated kind marks a deleted object, as the
       // report's "Deleted" shows.
       CcState::word(id, 4) = -CcKind::socket;
       cc_chkobj_(&routine, &id, &allowed);
     },
     "fatal:CC_send:1:Bad object (Deleted CC_O_SOCKET)."},
    {"outside the workspace",
     [] {
       start();
       // With allowed at -1 every kind would pass, so only the id being outside the workspace is
       // reported, with kind 0.
       int32_t routine = CcRoutine::waiton, id = 2000000000, allowed = -1;
       cc_chkobj_(&routine, &id, &allowed);
     },
     "fatal:CC_waiton:1:Bad object (Bad object(0))."},
    {"kind zero",
     [] {
       start();
       newone(CcKind::execute);
       // The daemon object created for the command carries kind 0 in its kind word, so the check
       // reports it as a bad object.
       int32_t routine = CcRoutine::close, id = cc_common_.daemon, allowed = CcKind::socket;
       cc_chkobj_(&routine, &id, &allowed);
     },
     "fatal:CC_close:1:Bad object (Bad object(0))."},
    {"kind of two bits",
     [] {
       start();
       int32_t routine = CcRoutine::close, id = newone(CcKind::group), allowed = CcKind::socket;
       // A kind word with two bits set (3) is not a single kind, and the report shows the raw
       // value.
       CcState::word(id, 4) = 3;
       cc_chkobj_(&routine, &id, &allowed);
     },
     "fatal:CC_close:1:Bad object (Bad object(3))."},
    {"scope bit not allowed",
     [] {
       start();
       int32_t routine = CcRoutine::close, scope = 1, bits = CcScope::noWait | CcScope::end, allowed = CcScope::end;
       cc_chkscope_(&routine, &scope, &bits, &allowed);
     },
     "fatal:CC_close:1:Invalid (or bad combination of) scope bits:CC_NOWAIT"},
    {"execute option not allowed",
     [] {
       start();
       // The report names only the bits that are not allowed, joined by "+"; CC_BACKGROUND, which
       // is allowed, is left out.
       int32_t routine = CcRoutine::execute, scope = 5, bits = CcExec::kill | CcExec::orphan | CcExec::background,
               allowed = CcExec::background;
       cc_chkscope_(&routine, &scope, &bits, &allowed);
     },
     "fatal:CC_execute:1:Invalid (or bad combination of) scope bits:CC_KILL+CC_ORPHAN"},
    {"fatal with no status",
     [] {
       int32_t number = 3, status = 0;
       // The blank padding of the 12-character module name and of the 8-character text is dropped.
       // A status of 0 is shown as "( )".
       cc_fatal_("CC_connect  ", &number, &status, "Lost.   ", 12, 8);
     },
     "fatal:CC_connect:3:Lost. ( )"},
    {"fatal with a status",
     [] {
       int32_t number = 9, status = CcStatus::error;
       char const text[] = "Could not start rfslave.";
       // sizeof includes the terminating null, so 1 is subtracted to pass only the characters.
       cc_fatal_("FS_open", &number, &status, text, 7, static_cast<int32_t>(sizeof text - 1));
     },
     "fatal:FS_open:9:Could not start rfslave. (CC_ERROR)"},
    {"unknown kind",
     [] {
       start();
       // Kind 3 combines two kind bits, which the report spells as CC_O_SOCKET+CC_O_GROUP.
       newone(3);
     },
     "fatal:CC_newone:5:Unknown object type (CC_O_SOCKET+CC_O_GROUP)."},
    {"base kind",
     [] {
       start();
       newone(CcKind::base);
     },
     "fatal:CC_newone:5:Unknown object type (CC_O_BASE)."},
    {"control for a group",
     [] {
       start();
       newone(CcKind::control, newone(CcKind::group));
     },
     "fatal:CC_newone:5:Bad object type (CC_O_GROUP) cannot have control object."},
    {"member outside a network",
     [] {
       start();
       newone(CcKind::member, newone(CcKind::service));
     },
     "fatal:CC_newone:5:Bad object type (CC_O_SERVICE) cannot have member object."},
    {"record without bookkeeping",
     [] {
       start();
       // A pending record can only be created under the bookkeeping of a CC daemon, and none
       // exists here.
       newone(CcKind::pending);
     },
     "fatal:CC_newone:5:Object type (CC_O_PENDING) is kept only by a CC daemon."},
    {"object before start-up", [] { newone(CcKind::socket); },
     "fatal:CC_newone:4:The CC routine was called out of order."},
    {"unknown scope", [] { forward(9, 1, 16); }, "fatal:CC_translate:1:Unknown scope (9) flag."},
    {"daemon setting",
     [] {
       start();
       cc_initccd_();
     },
     "fatal:CC_initccd:7:SG parameter CC_USEDAEMON must be \"yes\" or \"no\".", {{"CC_USEDAEMON", "always"}}},
    {"daemon before start-up", [] { cc_initccd_(); }, "fatal:CC_initccd:4:The CC routine was called out of order."},
    {"daemon service name",
     [] {
       start();
       cc_initccd_();
       int32_t daemon = cc_common_.daemon, k = 6;
       cc_locald_(&daemon, &k);
     },
     "fatal:CC_locald:6:The SG parameter \"CC_LOCALD\" or \"RELEASE\" or required."},
    {"child not recorded",
     [] {
       start();
       // The process's own pid was never recorded as a child, so the wait for it fails.
       int32_t pid = static_cast<int32_t>(::getpid()), state = 0, value = 0;
       CC_findchild(&pid, &state, &value);
     },
     "fatal:CC_findchild:8:Error (10) from wait()."},
    {"blocking state", [] { CC_hang(0, 0, 110); }, "fatal:CC_hang:1:Bad state argument (110)."},
    {"flags not read", [] { CC_hang(0, -1, CcChild::hanging); }, "fatal:CC_hang:8:Error 9 from fcntl, F_GETFL."},
    {"flags not written",
     [] {
       int fds[2];
       if (::pipe(fds) != 0) return;
       commtest::useScript();
       // The first fcntl call (F_GETFL) succeeds and the second (F_SETFL) fails with EPERM,
       // reported as 1.
       commtest::script().fcntl = {0, EPERM};
       CC_hang(0, fds[0], CcChild::nonHanging);
     },
     "fatal:CC_hang:8:Error 1 from fcntl(), F_SETFL."},
    {"socket without a side",
     [] {
       start();
       int32_t scope = CcScope::queue, port = 0, id = 0, status = 0;
       char blank = ' ';
       cc_socket_(&scope, &blank, &port, &id, &status, 1);
     },
     "fatal:CC_socket:1:Bad scope parameters, CC_LOCAL or CC_REMOTE must be specified."},
    {"socket scope",
     [] {
       // There is no start() here: the scope bits are checked and rejected before the start-up
       // order is.
       int32_t scope = CcScope::local | CcScope::end, port = 0, id = 0, status = 0;
       char blank = ' ';
       cc_socket_(&scope, &blank, &port, &id, &status, 1);
     },
     "fatal:CC_socket:1:Invalid (or bad combination of) scope bits:CC_END"},
    {"service without a kind",
     [] {
       int32_t scope = CcScope::local, id = 0, status = 0;
       cc_service_("s", " ", &scope, &id, &status, 1, 1);
     },
     "fatal:CC_service:1:Either CC_ESTABLISH or CC_CONNECTION must be supplied."},
    {"service without a side",
     [] {
       int32_t scope = CcScope::establish, id = 0, status = 0;
       cc_service_("s", " ", &scope, &id, &status, 1, 1);
     },
     "fatal:CC_service:1:Either CC_LOCAL or CC_REMOTE must be supplied with CC_ESTABLISH."},
    {"contact without a side",
     [] {
       int32_t scope = CcScope::connection, id = 0, status = 0;
       cc_service_("s", "h", &scope, &id, &status, 1, 1);
     },
     "fatal:CC_service:1:Either CC_LOCAL or CC_REMOTE must be supplied with CC_CONNECTION."},
    {"service scope",
     [] {
       // CC_QUEUE is the only bit reported, because CC_CONNECTION with CC_LOCAL is an accepted
       // combination.
       int32_t scope = CcScope::connection | CcScope::local | CcScope::queue, id = 0, status = 0;
       cc_service_("s", "h", &scope, &id, &status, 1, 1);
     },
     "fatal:CC_service:1:Invalid (or bad combination of) scope bits:CC_QUEUE"},
    {"accept twice",
     [] {
       RawPeer peer;
       int32_t id = tcpSocketWithPeer(peer);
       acceptOn(id);
       // The first accept connects the socket, so the second is refused.
       acceptOn(id);
     },
     "fatal:CC_accept:1:Socket is already connected."},
    {"accept on a group",
     [] {
       start();
       acceptOn(newone(CcKind::group));
     },
     "fatal:CC_accept:1:Bad object (CC_O_GROUP)."},
    {"accept failing",
     [] {
       RawPeer peer;
       int32_t id = tcpSocketWithPeer(peer);
       commtest::useScript();
       commtest::script().accept = {EBADF};
       acceptOn(id);
     },
     "fatal:CC_doaccept:8:Error 9 from accept()."},
    {"peer name keeps failing",
     [] {
       RawPeer peer;
       int32_t id = tcpSocketWithPeer(peer);
       commtest::useScript();
       // All 11 lookups answer "try again", and CC gives up with a warning, which lets the process
       // exit 0.
       commtest::script().nameLookup.assign(11, EAI_AGAIN);
       acceptOn(id);
     },
     "warning:CC_doaccept:8:Giving up on gethostbyaddr() for 127.0.0.1 after 11 tries."},
    {"peer name unrecoverable",
     [] {
       RawPeer peer;
       int32_t id = tcpSocketWithPeer(peer);
       commtest::useScript();
       // A single unrecoverable answer ends the lookup at once with a fatal report.
       commtest::script().nameLookup = {EAI_FAIL};
       acceptOn(id);
     },
     "fatal:CC_doaccept:8:NO_RECOVERY returned from gethostbyaddr() for 127.0.0.1."},
    {"network name blank", [] { getinfoOf(0, CcAbout::netId); },
     "fatal:CC_getinfo:1:The name cannot be blank with CC_NETID."},
    {"network type without an id", [] { getinfoOf(0, CcAbout::netType); },
     "fatal:CC_getinfo:1:A ccid is required for CC_NETTYPE."},
    {"member number without an id", [] { getinfoOf(0, CcAbout::myNumber); },
     "fatal:CC_getinfo:1:A ccid is required for CC_MYNUMBER."},
    {"member ids without an id", [] { getinfoOf(0, CcAbout::netIds); },
     "fatal:CC_getinfo:1:A ccid is required for CC_NETIDS."},
    {"network information of a socket",
     [] {
       start();
       getinfoOf(newone(CcKind::connect), CcAbout::netType);
     },
     "fatal:CC_getinfo:1:Bad object (CC_O_CONNECT)."},
    {"socket size is not information", [] { getinfoOf(0, CcAbout::socketSize); },
     "fatal:CC_getinfo:1:CC_SOCKETSIZE about code."},
    {"unknown about code", [] { getinfoOf(0, 9); }, "fatal:CC_getinfo:1:Unknown(9) about code."},
    {"no about code", [] { getinfoOf(0, 0); }, "fatal:CC_getinfo:1:No about code."},
    {"peer of a group",
     [] {
       start();
       getinfoOf(newone(CcKind::group), CcAbout::peer);
     },
     "fatal:CC_getinfo:1:Bad object (CC_O_GROUP)."},
    {"only the socket size is set",
     [] {
       start();
       // cc_setinfo_ accepts only the socket-size about code, so CC_PEER is refused.
       int32_t id = newone(CcKind::connect), about = CcAbout::peer, list = 0, status = 0;
       cc_setinfo_(&id, &about, &list, &status);
     },
     "fatal:CC_setinfo:1:Unexpected about code (CC_PEER)."},
    {"close before start-up",
     [] {
       int32_t id = 1, scope = 0, status = 0;
       cc_close_(&id, &scope, &status);
     },
     "fatal:CC_close:4:The CC routine was called out of order."},
    {"close scope",
     [] {
       start();
       int32_t id = newone(CcKind::connect), scope = CcScope::noWait, status = 0;
       cc_close_(&id, &scope, &status);
     },
     "fatal:CC_close:1:Invalid (or bad combination of) scope bits:CC_NOWAIT"},
    {"close a group",
     [] {
       start();
       int32_t id = newone(CcKind::group), scope = 0, status = 0;
       cc_close_(&id, &scope, &status);
     },
     "fatal:CC_close:1:Bad object (CC_O_GROUP)."},
    {"port zero", [] { connectWith(CcScope::remote, "host", 0, 0); },
     "fatal:CC_connect:1:The port number must be greater than zero."},
    {"blank host", [] { connectWith(CcScope::remote, " ", 5000, 0); },
     "fatal:CC_connect:1:The host name cannot be blank."},
    {"bad network", [] { connectWith(CcScope::remote, "host", 5000, CcNet::loop); },
     "fatal:CC_connect:1:Bad network parameter - CC_LOOP"},
    {"neither local nor remote", [] { connectWith(CcScope::noWait, "host", 5000, 0); },
     "fatal:CC_connect:1:Bad scope parameters, CC_LOCAL or CC_REMOTE must be specified."},
    {"connect scope", [] { connectWith(CcScope::local | CcScope::multiple, "/tmp/x", 0, 0); },
     "fatal:CC_connect:1:Invalid (or bad combination of) scope bits:CC_MULTIPLE"},
    {"connect a group",
     [] {
       start();
       int32_t status = 0;
       CC_doremotec(newone(CcKind::group), &status);
     },
     "fatal:CC_doremotec:5:Bad object type."},
    {"invalid connect argument",
     [] {
       start();
       commtest::useScript();
       commtest::script().connect = {EINVAL};
       // The scripted EINVAL fails connect before any channel is kept, so the report shows chan=-1
       // along with the port 7 and errno 22.
       connectWith(CcScope::remote | CcScope::noTwin, "127.0.0.1", 7, 0);
     },
     "fatal:CC_doremotec:8:Invalid argument to connect(), chan=-1, port=7 errno=22"},
    {"connect fails",
     [] {
       start();
       commtest::useScript();
       commtest::script().connect = {EACCES};
       // A local connect goes through CC_dolocalc, which reports the scripted EACCES as 13.
       connectWith(CcScope::local, "/tmp/x", 0, 0);
     },
     "fatal:CC_dolocalc:8:Error 13 from connect()."},
    {"no socket of that kind",
     [] {
       start();
       int32_t id = newone(CcKind::group);
       cc_sockid_(&id);
     },
     "fatal:CC_sockid:1:Bad object (CC_O_GROUP)."},
    {"descriptor not closed",
     [] {
       int32_t slot = 1000;
       // Slot 1000 has no open descriptor, so close fails with 9. This is only a warning, and the
       // process exits 0.
       cc_doclose_(&slot);
     },
     "warning:CC_doclose:8:Error 9 from close()."},
    // Sending and receiving.
    {"message code", [] { sendOnPair(0, "", 0); }, "fatal:CC_send:1:The message code must be greater than zero."},
    {"negative length",
     [] {
       int32_t id = pairedConnection(), scope = 0, code = 1, n = -1, status = 0;
       cc_send_(&id, &scope, &code, nullptr, &n, &status);
     },
     "fatal:CC_send:1:Negative (-1) number of bytes."},
    {"send to a command without connection",
     [] {
       start();
       int32_t id = newone(CcKind::execute), scope = 0, code = 1, n = 0, status = 0;
       cc_send_(&id, &scope, &code, nullptr, &n, &status);
     },
     "fatal:CC_send:1:This command was not CC_executed with CC_CONNECTION set."},
    {"receive from a command without connection",
     [] {
       start();
       int32_t id = newone(CcKind::execute), scope = 0, code = 0, a = 0, b = 0, n = 0, status = 0;
       cc_receive_(&id, &scope, &code, &a, &b, &n, &status);
     },
     "fatal:CC_receive:1:This command was not CC_executed with CC_CONNECTION set."},
    {"queued message", [] { sendOnPair(1, "", CcScope::request); },
     "fatal:CC_construct:2:Need code to construct queued message."},
    {"unknown internal message", [] { sendOnPair(-2, "", CcScope::internal); },
     "fatal:CC_construct:5:Unknown internal message, (-2)."},
    {"unknown method",
     [] {
       int32_t id = pairedConnection(), sent = 0, status = 0;
       // Word 0 selects the send method, and 104 is not one CC_dosend knows. Word 3 carries
       // CcRecord::magic.
       int32_t record[7] = {104, 0, 0, CcRecord::magic, 0, 1, 0};
       CC_dosend(id, CcState::word(id, 11), record, &sent, &status);
     },
     "fatal:CC_dosend:5:Unknown method (104)."},
    {"nothing to write",
     [] {
       int32_t id = pairedConnection(), sent = 16, status = 0;
       // With sent already at 16, the count CC_dosend must send, nothing is left to write and it
       // refuses to try.
       int32_t record[7] = {103, 0, 0, CcRecord::magic, 0, 1, 0};
       CC_dosend(id, CcState::word(id, 11), record, &sent, &status);
     },
     "fatal:CC_dosend:5:Did not try - nsend 16, nsent 16."},
    {"write failing",
     [] {
       int32_t id = pairedConnection();
       commtest::useScript();
       commtest::script().writev = {EBADF};
       // The 17 bytes are the whole frame for the one-byte body, as CC_dosend counts it.
       // Error-level reports leave the exit code at 0.
       sendOn(id, 1, "a");
     },
     "error:CC_dosend:8:Error 9 from write(), 17 bytes nc=-1 fd="},
    {"write timing out",
     [] {
       int32_t id = pairedConnection();
       commtest::useScript();
       // After 11 timeouts in a row, CC_dosend gives up and treats the connection as broken.
       commtest::script().writev.assign(11, ETIMEDOUT);
       sendOn(id, 1, "a");
     },
     "error:CC_dosend:8:Connection timed out several times, assuming CC_BROKEN."},
    {"read failing",
     [] {
       int peer = -1;
       int32_t id = pairedConnection(&peer);
       cctest::writeAll(peer, cctest::frameOf({.code = 1, .sequence = 1}));
       commtest::useScript();
       // The frame is already waiting on the pair, so the scripted EBADF hits the read of it.
       commtest::script().read = {EBADF};
       cctest::receive(id);
     },
     "error:CC_doread:8:Error 9 from read(), chan="},
    {"bad channel choice",
     [] {
       int32_t id = pairedConnection(), scope = 0, choice = 5, channel = 0, bytes = 0, status = 0;
       // A choice of 5 is outside the values CC_readhead_ accepts for its "only" argument.
       cc_readhead_(&id, &scope, &choice, &channel, &bytes, &status);
     },
     "fatal:CC_readhead:5:Called with bad \"only\" argument."},
    {"internal message cut short",
     [] {
       int peer = -1;
       int32_t id = pairedConnection(&peer);
       // The header announces 10 bytes but only 3 follow before the peer closes, so the read ends
       // with CC_CLOSED.
       cctest::writeAll(peer, cctest::frameOf({.nbytes = 10, .code = -2, .sequence = 1}, "abc"));
       ::close(peer);
       cctest::receive(id);
     },
     "fatal:CC_readhead:2:Need code for error reading internal message. (CC_CLOSED)"},
    {"unknown internal message",
     [] {
       int peer = -1;
       int32_t id = pairedConnection(&peer);
       // An internal code of -2 is received in full but has no handler in CC_message.
       cctest::writeAll(peer, cctest::frameOf({.code = -2}));
       cctest::receive(id);
     },
     "fatal:CC_message:5:Unknown internal message (-2)."},
    // Waiting.
    {"next on a socket",
     [] {
       // CC_NEXT is accepted only with a group id.
       int32_t id = pairedConnection(), scope = CcScope::read | CcScope::next;
       waitOn(id, scope);
     },
     "fatal:CC_waiton:1:Cannot specify CC_NEXT with a socket id, only a group id."},
    {"wait on a command without connection",
     [] {
       start();
       waitOn(newone(CcKind::execute), CcScope::read);
     },
     "fatal:CC_waiton:1:This command was not CC_executed with CC_CONNECTION set."},
    {"select on a service",
     [] {
       start();
       int32_t ready = 0;
       CC_select(newone(CcKind::service), CcScope::read, 0, 0, 0, &ready);
     },
     "fatal:CC_selecet:1:Bad object type."},
    {"a group in a group",
     [] {
       start();
       // Word 5 of the outer group is given room and then gets the inner group as its member, so
       // setting up the select meets a group where only sockets may be.
       int32_t outer = newone(CcKind::group), inner = newone(CcKind::group), k = 5, one = 1, three = 3;
       ss_alloc_(&outer, &k, &three);
       ss_putnth_(&outer, &k, &one, &inner);
       waitOn(outer, CcScope::read);
     },
     "fatal:CC_setfd:5:Bad object type - CC_O_GROUP"},
    {"ready member of no kind served",
     [] {
       start();
       int32_t group = newone(CcKind::group), net = newone(CcKind::network), k = 5, one = 1, ready = 0, object = 0;
       ss_alloc_(&group, &k, &one);
       ss_putnth_(&group, &k, &one, &net);
       // Setting word 6 to 1 makes cc_ready_ reach the network member, and its kind has no
       // handling there.
       CcState::word(group, 6) = 1;
       cc_ready_(&group, &ready, &object);
     },
     "fatal:CC_ready:2:Need code for CC_O_NETWORK object type."},
    {"ready of a socket",
     [] {
       int32_t id = pairedConnection(), ready = 0, object = 0;
       cc_ready_(&id, &ready, &object);
     },
     "fatal:CC_ready:5:Bad object CC_O_CONNECT"},
    {"select failing",
     [] {
       start();
       // A connection over descriptor 1000, which is not open, makes select fail with 9.
       int32_t id = cctest::connectionOver(1000);
       waitOn(id, CcScope::read);
     },
     "fatal:CC_select:8:Error 9 from select()."},
};

TEST(CcErrors, NumbersAndTexts) {
  for (ErrorCase const& c : kErrors) {
    // Each scenario runs in its own child, so a fatal report or its settings cannot affect the
    // next case.
    Outcome o = commtest::runChild(c.settings, [&c] {
      c.scenario();
      return 0;
    });
    std::string report = c.report;
    // Fatal cases must end with kRaised, while warning and error cases must return normally with
    // 0.
    EXPECT_TRUE(o.exited(report.rfind("fatal:", 0) == 0 ? commtest::kRaised : 0)) << c.name << "\n" << o.describe();
    EXPECT_TRUE(o.reported(report)) << c.name << "\n" << o.describe();
  }
}

}  // namespace
