// CC message queues: the order of entries and their reuse, sends finished
// from the queue before the next message, receives completed from the
// queue, and reading ahead.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/comm/cc/testing/CcFrames.h"
#include "baselib/comm/oc/OcDaemon.h"
#include "baselib/comm/oc/testing/OcTestSupport.h"
#include "baselib/comm/testing/ScriptedCalls.h"

namespace {

using commtest::Outcome;
using commtest::say;
using commtest::Settings;
using namespace cctest;

// Element numbers of a connection's send and receive queues, as read by the count and entry
// helpers.
constexpr int32_t sendQueue = 12, receiveQueue = 13;

// Child settings with CC_TWINNING set to no; every test here uses them except the twin-send one,
// which makes its twin by hand.
Settings const kNoTwins = {{"CC_TWINNING", "no"}};

// The keys of a queue in order, with the bytes done of its entries.
std::string keysOf(int32_t socket, int32_t queue) {
  std::string text;
  // Walks slots from 1 and stops at the element's size or at the first slot holding 0. Element 8
  // of each entry is the number printed, so keys 5, 7, 6, 6 added to the receive queue print as "5
  // 6 6 7".
  for (int32_t n = 1; n <= count(socket, queue) && entry(socket, queue, n) != 0; ++n)
    text += (text.empty() ? "" : " ") + std::to_string(element(entry(socket, queue, n), 8));
  return text;
}

// True when the receive queue holds an entry.
bool queued(int32_t socket) { return count(socket, receiveQueue) > 0 && entry(socket, receiveQueue, 1) != 0; }

// A connection over one end of a socket pair; the other end in peer.
int32_t paired(int& peer) {
  int ends[2];
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
  peer = ends[1];
  // The connection object takes ends[0]; the test writes raw frames to peer, or reads them from
  // it.
  return connectionOver(ends[0]);
}

TEST(CcQueues, EntriesAreOrderedByKeyAndReused) {
  Outcome o = commtest::runChild(kNoTwins, [] {
    start();
    int peer = -1;
    int32_t socket = paired(peer);
    // A single-method record with the magic word, zero body bytes and code 3; every add below
    // passes this same record to cc_newq_.
    int32_t record[CcRecord::words] = {CcRecord::single, 0, 0, CcRecord::magic, 0, 3, 0};
    auto add = [&](int32_t queue, int32_t key) { return cc_newq_(&socket, &queue, &key, record); };
    for (int32_t key : {5, 7, 6}) add(receiveQueue, key);
    // A second key 6 goes in front of the first: the expected line shows it in slot 2, ahead of
    // the earlier 6 in slot 3.
    int32_t again = add(receiveQueue, 6);
    say("by key %s, equal in front %d", keysOf(socket, receiveQueue).c_str(),
        entry(socket, receiveQueue, 2) == again);
    int32_t queue = receiveQueue;
    // Four frees of slot 1 empty the four-entry receive queue before the wrap check.
    for (int k = 0; k < 4; ++k) {
      int32_t first = 1;
      cc_freeq_(&socket, &queue, &first);
    }
    // Keys compare across the 16-bit wrap: 32765, added last, still goes first, and 1 and 2 stay
    // after 32767, giving "32765 32766 32767 1 2".
    for (int32_t key : {32766, 32767, 1, 2}) add(receiveQueue, key);
    int32_t wrapped = add(receiveQueue, 32765);
    say("across the wrap %s", keysOf(socket, receiveQueue).c_str());
    // The send queue keeps arrival order whatever the keys, so 3, 3, 2 stay "3 3 2".
    for (int32_t key : {3, 3, 2}) add(sendQueue, key);
    say("send order %s", keysOf(socket, sendQueue).c_str());
    // Released entries wait in the base object and are taken again.
    int32_t first = 1, base = cc_common_.base;
    int32_t released = entry(socket, receiveQueue, 1);
    cc_freeq_(&socket, &queue, &first);
    int32_t waiting = 0;
    // Counts the nonzero slots of the base object's element 21, where the freed entry is expected
    // to wait (1).
    for (int32_t n = 1; n <= count(base, 21); ++n) waiting += entry(base, 21, n) != 0;
    // The next add takes back the very entry that was freed, and its element 5 is nonzero again.
    int32_t reused = add(receiveQueue, 9);
    say("released %d waiting %d reused %d copy %d", released == wrapped, waiting, reused == released,
        element(reused, 5) != 0);
    // cc_emptyq_ gives 0 for the receive queue, which still holds key 9, and -1 for element 14,
    // which holds no entries.
    say("empty %d %d", cc_emptyq_(&socket, &queue), [&] {
      int32_t none = 14;
      return cc_emptyq_(&socket, &none);
    }());
    return 0;
  });
  expectLines(o, {"by key 5 6 6 7, equal in front 1", "across the wrap 32765 32766 32767 1 2", "send order 3 3 2",
                  "released 1 waiting 1 reused 1 copy 1", "empty 0 -1"});
}

TEST(CcQueues, AQueuedSendIsFinishedBeforeTheNextMessage) {
  Outcome o = commtest::runChild(kNoTwins, [] {
    start();
    int peerFd = -1;
    int32_t sender = paired(peerFd);
    int32_t receiver = connectionOver(peerFd);
    // Both ends get 4096-byte buffers, so a one-mebibyte body cannot be written at once.
    int32_t status = 0, small = 4096;
    CC_socksz(peerFd, small, &status);
    CC_socksz(CcState::word(sender, 11), small, &status);
    CcState::word(sender, 22) = -1;  // the sender queues
    commtest::useScript();
    std::string body = pattern(1 << 20);
    int32_t noWait = CcScope::noWait;
    int32_t first = send(sender, 5, body, noWait);
    int32_t head = entry(sender, sendQueue, 1);
    // Element 4 of the head entry counts the bytes already written; it is above 0 because part of
    // the body went out before the send returned.
    say("first %s partly out %d", names(2, first).c_str(), element(head, 4) > 0);
    // The flush of the queued message fails: the new one waits behind it, whole.
    commtest::script().writev = {EAGAIN, EAGAIN, EAGAIN, EAGAIN, EAGAIN, EAGAIN};
    int32_t second = send(sender, 9, "second", noWait);
    // The new message sits in slot 2 with element 4 still 0, and slot 1 still holds the same head
    // entry.
    say("second %s entries %d head kept %d behind from 0 %d", names(2, second).c_str(),
        entry(sender, sendQueue, 2) != 0, entry(sender, sendQueue, 1) == head,
        element(entry(sender, sendQueue, 2), 4));
    // The reader runs beside the parent, so the blocking third send can drain both queued
    // messages.
    commtest::Child reader([&] {
      for (int k = 0; k < 3; ++k) {
        Received r = receive(receiver);
        say("reader %d:%d %s", r.code, r.status,
            r.body == body ? "whole" : r.body.size() < 10 ? r.body.c_str() : "differs");
      }
      return 0;
    });
    // With the scripted EAGAIN results cleared, writev goes through again.
    commtest::script().writev.clear();
    int32_t wait = 0;
    cc_htoggle_(&sender, &wait);
    // Sent without noWait, it returns CC_SUCCESS with the queue empty, and the reader sees codes
    // 5, 9, 10 in that order, so the queued messages went first.
    int32_t third = send(sender, 10, "third");
    say("third %s queue empty %d", names(2, third).c_str(), [&] {
      int32_t q = sendQueue;
      return cc_emptyq_(&sender, &q);
    }());
    // The reader's lines are printed after the parent's own, which is why they come last in the
    // expected lines.
    Outcome r = reader.finish();
    std::fputs(r.out.c_str(), stdout);
    return 0;
  });
  expectLines(o, {"first CC_INCOMPLETE+CC_QUEUED partly out 1",
                  "second CC_INCOMPLETE+CC_QUEUED entries 1 head kept 1 behind from 0 0",
                  "third CC_SUCCESS queue empty -1", "reader 5:1 whole", "reader 9:1 second", "reader 10:1 third"});
}

TEST(CcQueues, AFailedTwinSendGoesAgainOnTheDataChannel) {
  Outcome o = commtest::runChild([] {
    ::signal(SIGPIPE, SIG_IGN);
    start();
    // The operator, asked about the lost twin, lets the process go on.
    oc_fake_();
    octest::feedInput("co\n");
    int peer = -1;
    int32_t socket = paired(peer);
    CcState::word(socket, 19) = -1;
    int32_t twin = newone(CcKind::twin, socket);
    // The twin's channel is one end of a pair whose other end is closed, and SIGPIPE is ignored,
    // so a write to it fails instead of ending the child.
    int gone[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, gone);
    ::close(gone[1]);
    CcState::word(twin, 10) = gone[0];
    int32_t scope = 0, code = 4, n = 5, built = 0;
    char body[] = "hello";
    cc_construct_(&socket, &scope, &code, body, &n, &built);
    int32_t* record = CcRecord::scratch(0);
    int32_t queue = sendQueue, key = 0;
    int32_t e = cc_newq_(&socket, &queue, &key, record);
    CC_saveq(socket, e, CcRecord::scratch(0));
    // Before the flush the entry's word 4 is set to 0 and word 7 to the twin's dead channel; the
    // expected line shows the whole message still reaching the data channel's peer.
    CcState::word(e, 4) = 0;
    CcState::word(e, 7) = gone[0];
    int32_t status = 0;
    cc_flushq_(&socket, &status);
    // 21 bytes are the 16-byte header plus the five body bytes; substr(16) leaves the body.
    std::string frame(21, '\0');
    ssize_t got = ::read(peer, &frame[0], frame.size());
    say("flush %d twin state %d channel %d peer got %zd %s", status, element(twin, 19), element(twin, 10), got,
        frame.substr(16).c_str());
    return 0;
  });
  expectLines(o, {"flush 0 twin state 6000 channel -1 peer got 21 hello"});
}

TEST(CcQueues, IncompleteReceivesAreCompletedFromTheQueue) {
  Outcome o = commtest::runChild(kNoTwins, [] {
    start();
    int peer = -1;
    int32_t socket = paired(peer);
    commtest::useScript();
    // The frame is 24 bytes: the 16-byte header and the eight-byte body.
    std::string frame = frameOf({.code = 7, .sequence = 1}, "abcdefgh");
    int32_t noWait = CcScope::noWait;
    auto show = [&](char const* what, Received const& r) {
      say("%s %d:%d %s %s queued %d", what, r.code, r.nbytes, names(2, r.status).c_str(), r.body.c_str(),
          queued(socket));
    };
    // Ten bytes stop inside the header, so the receive reports code 0 and leaves the partial
    // message queued.
    writeAll(peer, frame.substr(0, 10));
    show("part of the header", receive(socket, noWait));
    show("nothing more", receive(socket, noWait));
    // Bytes 10 to 18 complete the header and bring the first three body bytes, "abc".
    writeAll(peer, frame.substr(10, 9));
    show("part of the body", receive(socket, noWait));
    // The last five bytes finish the body, and the entry leaves the queue.
    writeAll(peer, frame.substr(19));
    show("the rest", receive(socket, noWait));
    // A message that is no structure stays queued for a receive that is not one.
    writeAll(peer, frameOf({.code = 8, .sequence = 2}, "wxyz"));
    int32_t ss = CcScope::ss, parent = cc_common_.base, id = -1, code = 0, nbytes = 0, status = 0;
    // The expected CC_NOTSS+CC_QUEUED shows the plain message is not taken and stays on the
    // receive queue.
    cc_receive_(&socket, &ss, &code, &parent, &id, &nbytes, &status);
    say("as a structure %d %s queued %d", code, names(2, status).c_str(), queued(socket));
    show("then plain", receive(socket));
    return 0;
  });
  expectLines(o, {"part of the header 0:0 CC_INCOMPLETE+CC_QUEUED  queued 1",
                  "nothing more 7:0 CC_INCOMPLETE+CC_QUEUED  queued 1",
                  "part of the body 7:3 CC_INCOMPLETE+CC_QUEUED abc queued 1",
                  "the rest 7:8 CC_SUCCESS abcdefgh queued 0", "as a structure 8 CC_NOTSS+CC_QUEUED queued 1",
                  "then plain 8:4 CC_SUCCESS wxyz queued 0"});
}

TEST(CcQueues, MessagesReadAheadAreDeliveredLater) {
  Outcome o = commtest::runChild(kNoTwins, [] {
    start();
    int peer = -1;
    int32_t socket = paired(peer);
    // With nothing on the channel, the read-ahead queues nothing.
    cc_mkread_(&socket);
    say("nothing %d", queued(socket));
    writeAll(peer, frameOf({.code = 3, .sequence = 1}, "ahead"));
    // The whole frame is now read onto the receive queue before any receive asks for it.
    cc_mkread_(&socket);
    say("read ahead %d", queued(socket));
    Received r = receive(socket);
    say("delivered %d:%d %s %s", r.code, r.nbytes, names(2, r.status).c_str(), r.body.c_str());
    // A closed data channel gives up the twin being made.
    CcState::word(socket, 19) = -1;
    int32_t twin = newone(CcKind::twin, socket);
    CcState::word(twin, 19) = 3000;  // being made
    ::close(peer);
    cc_mkread_(&socket);
    say("closed: twin state %d control %d", element(twin, 19), element(twin, 12));
    return 0;
  });
  expectLines(o, {"nothing 0", "read ahead 1", "delivered 3:5 CC_SUCCESS ahead", "closed: twin state 1000 control 0"});
}

}  // namespace
