// CC objects: creation of every kind, free slots, array blocks, the checks
// of ids and scope bits, and the common error and exit routines.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "baselib/comm/cc/testing/CcTestSupport.h"

namespace {

using commtest::Outcome;
using commtest::say;
using commtest::Settings;
using namespace cctest;

// The output gets a newline in front and the sought line gets one on each side, so only a whole
// line matches. "status 1" will not match inside "status 16", and the first output line can match
// too. A line matches only if a newline follows it in the output.
bool sawLine(Outcome const& o, std::string const& line) { return ("\n" + o.out).find("\n" + line + "\n") != std::string::npos; }

// The child must exit with status 0, and each listed line must appear somewhere in its output, in
// any order. Each missing line is reported with the outcome's description.
void expectLines(Outcome const& o, std::vector<std::string> const& lines) {
  EXPECT_TRUE(o.exited(0)) << o.describe();
  for (std::string const& line : lines) EXPECT_TRUE(sawLine(o, line)) << line << "\n" << o.describe();
}

// Where an object sits: its container's list element and slot.
std::string placeOf(int32_t id, int32_t container, int32_t k) {
  // Scans slots 1 through the list's count and returns the first slot holding id. An empty list,
  // or no match, gives "nowhere".
  for (int32_t n = 1; n <= count(container, k); ++n)
    if (entry(container, k, n) == id) return "list " + std::to_string(k) + " slot " + std::to_string(n);
  return "nowhere";
}

// One row per listed kind: the base object's list that newone is expected to file the object in,
// and the length ss_slength_ should report.
struct KindCase {
  int32_t kind;
  int32_t list;    // the base object's list that holds it
  int32_t length;  // words
};

TEST(CcObjects, ListedKindsGoIntoTheirBaseLists) {
  KindCase const cases[] = {{CcKind::socket, 15, 34},  {CcKind::connect, 15, 34}, {CcKind::group, 16, 7},
                            {CcKind::network, 27, 13}, {CcKind::service, 18, 10}, {CcKind::contact, 18, 13},
                            {CcKind::client, 19, 11},  {CcKind::execute, 38, 29}};
  for (KindCase const& c : cases) {
    // Each kind runs in its own child after a fresh start(), which is why every new object is
    // expected in slot 1 of its list.
    Outcome o = commtest::runChild([c] {
      int32_t base = start();
      int32_t id = newone(c.kind);
      say("kind %d", element(id, 4));
      say("length %d", ss_slength_(&id));
      say("parent %s", ss_parent_(&id) == base ? "base" : "other");
      say("%s", placeOf(id, base, c.list).c_str());
      return 0;
    });
    expectLines(o, {"kind " + std::to_string(c.kind), "length " + std::to_string(c.length), "parent base",
                    "list " + std::to_string(c.list) + " slot 1"});
  }
}

TEST(CcObjects, SocketsAndConnectionsStartClosedAndHanging) {
  // With a buffer size of 32768, a socket (kind 1) is expected to have 32768 in element 14 and a
  // control object of kind 64. A connection (kind 8) gets size 0 and no control. Both start with
  // channel, twinning and hanging at -1, queueing 0 and users 32.
  Outcome o = commtest::runChild({{"CC_BUFFERSIZE", "32768"}, {"CC_TWINNING", "yes"}, {"CC_TWINNET", "-f"}}, [] {
    start();
    for (int32_t kind : {CcKind::socket, CcKind::connect}) {
      int32_t id = newone(kind);
      // records is the element number 33, passed by pointer so ss_asize_ can report that block's
      // size, expected as 7.
      int32_t control = element(id, 8), records = 33;
      say("%d: channel %d twinning %d hanging %d queueing %d users %d broken %d size %d record %d", kind,
          element(id, 11), element(id, 19), element(id, 21), element(id, 22), element(id, 24), element(id, 31),
          element(id, 14), ss_asize_(&id, &records));
      // A zero in element 8 means the object has no control object, so nothing of it is printed.
      if (control != 0)
        say("%d: control kind %d listening %d parent %s", kind, element(control, 4), element(control, 7),
            ss_parent_(&control) == id ? "socket" : "other");
      else
        say("%d: no control", kind);
    }
    return 0;
  });
  expectLines(o, {"1: channel -1 twinning -1 hanging -1 queueing 0 users 32 broken 0 size 32768 record 7",
                  "1: control kind 64 listening -1 parent socket",
                  "8: channel -1 twinning -1 hanging -1 queueing 0 users 32 broken 0 size 0 record 7", "8: no control"});
}

TEST(CcObjects, TwinsOnlyWithTwinning) {
  // Without the twinning settings, newone for a twin returns 0 and the connection's element 20
  // stays 0.
  Outcome off = commtest::runChild([] {
    start();
    int32_t connection = newone(CcKind::connect);
    int32_t twin = newone(CcKind::twin, connection);
    say("twin %d held %d", twin, element(connection, 20));
    return 0;
  });
  expectLines(off, {"twin 0 held 0"});

  // The expected twin takes its threshold from CC_TRIGGER (7000), not CC_THRESHOLD (6000). Its
  // size comes from CC_TWINSIZE, its suffix from CC_TWINNET, its first and retries from
  // CC_FIRSTFEW and CC_TRYAGAIN, and CC_DELAY 3 is expected to read back as 180.
  Settings twinning = {{"CC_TWINNING", "yes"},  {"CC_TWINNET", "-hippi"}, {"CC_THRESHOLD", "6000"},
                       {"CC_TRIGGER", "7000"},  {"CC_TWINSIZE", "80000"}, {"CC_DELAY", "3"},
                       {"CC_TRYAGAIN", "4"},    {"CC_FIRSTFEW", "2"}};
  Outcome on = commtest::runChild(twinning, [] {
    start();
    int32_t connection = newone(CcKind::connect);
    int32_t twin = newone(CcKind::twin, connection);
    // The twin's element 12 holds its own control object, expected with kind 64 and listening -1.
    int32_t control = element(twin, 12);
    // The twin must be nonzero as well as stored in element 20, so a failed creation returning 0
    // cannot pass by matching an empty element.
    say("held %s", element(connection, 20) == twin && twin != 0 ? "yes" : "no");
    say("twin kind %d threshold %d size %d suffix %s first %d retries %d delay %d channel %d state %d hanging %d",
        element(twin, 4), element(twin, 6), element(twin, 11), text(twin, 7).c_str(), element(twin, 14),
        element(twin, 18), element(twin, 16), element(twin, 10), element(twin, 19), element(twin, 21));
    say("twin control kind %d listening %d", element(control, 4), element(control, 7));
    return 0;
  });
  expectLines(on, {"held yes",
                   "twin kind 16 threshold 7000 size 80000 suffix -hippi first 2 retries 4 delay 180 channel -1 "
                   "state 1000 hanging -1",
                   "twin control kind 64 listening -1"});
}

TEST(CcObjects, ControlObjectsAndMembers) {
  Outcome o = commtest::runChild([] {
    start();
    int32_t connection = newone(CcKind::connect);
    // A control object made for a connection is expected in the connection's element 8.
    int32_t control = newone(CcKind::control, connection);
    say("connection control %s", element(connection, 8) == control ? "held" : "lost");
    int32_t network = newone(CcKind::network);
    // Members are numbered 1 and 2 in element 5 in creation order and take slots 1 and 2 of the
    // network's list 9. A new network is expected in state 701.
    int32_t first = newone(CcKind::member, network), second = newone(CcKind::member, network);
    say("network state %d", element(network, 7));
    say("members %d %d at %s and %s", element(first, 5), element(second, 5), placeOf(first, network, 9).c_str(),
        placeOf(second, network, 9).c_str());
    return 0;
  });
  expectLines(o, {"connection control held", "network state 701", "members 1 2 at list 9 slot 1 and list 9 slot 2"});
}

TEST(CcObjects, DaemonRecordsLiveInTheBookkeeping) {
  Outcome o = commtest::runChild([] {
    start();
    // Local records are filed in list 12, remote ones in list 11 and pending ones in list 18 of
    // the bookkeeping object. Element 17 counts the pending records, 2 after two.
    int32_t books = makeBookkeeping();
    int32_t local = newone(CcKind::local), remote = newone(CcKind::remote);
    int32_t pending = newone(CcKind::pending), again = newone(CcKind::pending);
    say("%s; %s; %s; %s; pending %d", placeOf(local, books, 12).c_str(), placeOf(remote, books, 11).c_str(),
        placeOf(pending, books, 18).c_str(), placeOf(again, books, 18).c_str(), element(books, 17));
    return 0;
  });
  expectLines(o, {"list 12 slot 1; list 11 slot 1; list 18 slot 1; list 18 slot 2; pending 2"});
}

TEST(CcObjects, AnExecutedCommandMakesTheDaemonDescriptionOnce) {
  Outcome o = commtest::runChild([] {
    int32_t base = start();
    // cc_common_.daemon is 0 until the first execute object. A second execute must leave it
    // unchanged, and the base's daemonId element must hold the same id.
    say("before %d", cc_common_.daemon);
    newone(CcKind::execute);
    int32_t daemon = cc_common_.daemon;
    newone(CcKind::execute);
    say("daemon %s, base %s, same %d, use %d, kind %d", daemon != 0 ? "made" : "missing",
        element(base, CcState::daemonId) == daemon ? "holds it" : "differs", cc_common_.daemon == daemon,
        element(daemon, 5), element(daemon, 4));
    return 0;
  });
  expectLines(o, {"before 0", "daemon made, base holds it, same 1, use 0, kind 0"});
}

TEST(CcObjects, FreeSlotsAreFoundAndTheListGrows) {
  Outcome o = commtest::runChild([] {
    int32_t base = start();
    int32_t k = CcState::groups;
    // The groups list (list 16) is empty, and cc_clear_ returns -1 for it. With ten groups filling
    // its ten slots, it returns 0.
    say("empty %d", cc_clear_(&base, &k));
    std::vector<int32_t> groups;
    for (int n = 0; n < 10; ++n) groups.push_back(newone(CcKind::group));
    say("ten: room %d clear %d", count(base, k), cc_clear_(&base, &k));
    // The eleventh group finds no free slot, so the list grows from room 10 to room 20 and the
    // group goes into slot 11.
    int32_t eleventh = newone(CcKind::group);
    say("eleventh %s room %d", placeOf(eleventh, base, k).c_str(), count(base, k));
    // A closed object's slot is free again.
    int32_t slot = 3, none = 0;
    // Zeroing slot 3 frees it the way a closed object would. The next group takes slot 3 ahead of
    // the free slot 12.
    ss_putnth_(&base, &k, &slot, &none);
    int32_t next = newone(CcKind::group);
    say("next %s", placeOf(next, base, k).c_str());
    int32_t sockets = CcState::sockets;
    // cc_spare_ on the empty sockets list is expected to give it room for 10 and return slot 1.
    int32_t spare = cc_spare_(&base, &sockets);
    say("spare of an empty list %d room %d", spare, count(base, sockets));
    return 0;
  });
  expectLines(o, {"empty -1", "ten: room 10 clear 0", "eleventh list 16 slot 11 room 20", "next list 16 slot 3",
                  "spare of an empty list 1 room 10"});
}

TEST(CcObjects, ArrayBlocksAreKeptOrRemade) {
  Outcome o = commtest::runChild([] {
    int32_t base = start();
    int32_t k = CcState::internalBuffer, five = 5, nine = 9;
    int32_t before = element(base, k);
    // The internal buffer already holds a block of size 7. Asking for 5 keeps that block, while
    // asking for 9 makes a new block of size 9, which the base's element then holds.
    int32_t same = cc_alloc_(&base, &k, &five);
    say("five %s size %d", same == before ? "same" : "new", ss_asize_(&base, &k));
    int32_t grown = cc_alloc_(&base, &k, &nine);
    say("nine %s size %d held %d", grown == before ? "same" : "new", ss_asize_(&base, &k), element(base, k) == grown);
    int32_t empty = CcState::contactBuffer, three = 3;
    // The contact buffer starts empty, so cc_alloc_ makes a block of exactly 3.
    int32_t made = cc_alloc_(&base, &empty, &three);
    say("made %d size %d", made != 0, ss_asize_(&base, &empty));
    return 0;
  });
  expectLines(o, {"five same size 7", "nine new size 9 held 1", "made 1 size 3"});
}

// One scenario of a passing check or the common exit, with a line it prints.
struct CheckCase {
  char const* name;
  // Runs inside the child. The line field is the whole output line it must print.
  std::function<void()> scenario;
  char const* line;
};

std::vector<CheckCase> const kCheckCases = {
    {"allowed kind",
     [] {
       start();
       // The allowed mask ORs the accepted kinds. A socket is among them, so reaching "passed"
       // shows the check returned instead of ending the child.
       int32_t routine = CcRoutine::close, id = newone(CcKind::socket), allowed = CcKind::socket | CcKind::service;
       cc_chkobj_(&routine, &id, &allowed);
       say("passed");
     },
     "passed"},
    {"scope logged",
     [] {
       start();
       // With logging on, the check is expected to print the routine and the set scope bits joined
       // by "+", as in " CC_waiton: Scope-CC_READ+CC_NEXT".
       cc_common_.log = -1;
       int32_t routine = CcRoutine::waiton, scope = 1, bits = CcScope::read | CcScope::next,
               allowed = CcScope::read | CcScope::write | CcScope::next;
       cc_chkscope_(&routine, &scope, &bits, &allowed);
     },
     " CC_waiton: Scope-CC_READ+CC_NEXT"},
    {"finish success",
     [] {
       int32_t routine = CcRoutine::send, status = 0;
       // A zero status is expected to come back as 1.
       cc_finish_(&routine, &status);
       say("status %d", status);
     },
     "status 1"},
    {"finish keeps a status",
     [] {
       int32_t routine = CcRoutine::send, status = CcStatus::running;
       // A nonzero status such as running (64) is expected to be kept as it is.
       cc_finish_(&routine, &status);
       say("status %d", status);
     },
     "status 64"},
    {"finish logged",
     [] {
       cc_common_.log = -1;
       // With logging on, error|exited is expected to print as " CC_execute:
       // Status-CC_ERROR+CC_EXITED".
       int32_t routine = CcRoutine::execute, status = CcStatus::exited | CcStatus::error;
       cc_finish_(&routine, &status);
     },
     " CC_execute: Status-CC_ERROR+CC_EXITED"},
};

TEST(CcObjects, PassingChecksAndTheCommonExit) {
  for (CheckCase const& c : kCheckCases) {
    Outcome o = commtest::runChild([&c] {
      c.scenario();
      return 0;
    });
    // Each case must exit with status 0 and print its line. Its name heads any failure message.
    EXPECT_TRUE(o.exited(0)) << c.name << "\n" << o.describe();
    EXPECT_TRUE(sawLine(o, c.line)) << c.name << "\n" << o.describe();
  }
}

}  // namespace
