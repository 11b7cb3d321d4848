// CC waiting and readiness: listening sockets, groups with CC_NEXT, the
// write channel chosen by size, time limits, the interrupt flag, accepting
// without waiting, the channel limit and descriptors above 1023.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "baselib/comm/cc/testing/CcFrames.h"

namespace {

using commtest::Outcome;
using commtest::say;
using commtest::Settings;
using namespace cctest;

Settings const kNoTwins = {{"CC_TWINNING", "no"}};

pid_t const kOwner = ::getpid();
std::string pathFor(char const *what) { return "/tmp/cc_wait_" + std::string(what) + "." + std::to_string(kOwner); }

struct RemovePaths {
  ~RemovePaths() {
    if (::getpid() == kOwner) ::unlink(pathFor("listen").c_str());
  }
} const kRemovePaths;

bool sawLine(Outcome const &o, std::string const &line) {
  return ("\n" + o.out).find("\n" + line + "\n") != std::string::npos;
}

void expectLines(Outcome const &o, std::vector<std::string> const &lines) {
  EXPECT_TRUE(o.exited(0)) << o.describe();
  for (std::string const &line : lines) EXPECT_TRUE(sawLine(o, line)) << line << "\n" << o.describe();
}

struct Wait {
  int32_t ready = 0;
  int32_t object = 0;
};

Wait waitOn(int32_t id, int32_t scope, int32_t seconds, int32_t nbytes = 0) {
  Wait w;
  int32_t micro = 0;
  cc_waiton_(&id, &scope, &nbytes, &seconds, &micro, &w.ready, &w.object);
  return w;
}

// A connection over one end of a fresh socket pair; the other end in peer.
int32_t pairedConnection(int &peer) {
  int ends[2];
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
  peer = ends[1];
  return connectionOver(ends[0]);
}

void addMember(int32_t group, int32_t member) {
  int32_t k = 5, slot = cc_spare_(&group, &k);
  ss_putnth_(&group, &k, &slot, &member);
}

TEST(CcWait, AListeningSocketIsReadyWhenAPeerConnects) {
  std::string path = pathFor("listen");
  Outcome o = commtest::runChild(kNoTwins, [path] {
    start();
    int32_t socket = listening(path);
    Wait idle = waitOn(socket, CcScope::read, 0);
    int fd = connectLocal(path);
    Wait pending = waitOn(socket, CcScope::read, -1);
    say("idle %d %d pending %d %s", idle.ready, idle.object, pending.ready, pending.object == socket ? "socket" : "?");
    // Accepting without waiting: nobody there gives no connection after a
    // second (the bound only tells that wait from an endless one: a loaded
    // machine may stretch the second).
    int32_t scope = CcScope::noWait, status = 0;
    cc_accept_(&socket, &scope, &status);
    say("accept %d", status);
    int32_t other = listening(path + "b");
    auto begin = std::chrono::steady_clock::now();
    cc_accept_(&other, &scope, &status);
    auto spent = std::chrono::steady_clock::now() - begin;
    say("nobody %d within bounds %d", status, spent < std::chrono::seconds(20));
    ::unlink((path + "b").c_str());
    ::close(fd);
    return 0;
  });
  expectLines(o, {"idle 0 0 pending 524288 socket", "accept 1", "nobody 32 within bounds 1"});
}

TEST(CcWait, GroupsGiveEachReadyMemberInTurn) {
  Outcome o = commtest::runChild(kNoTwins, [] {
    start();
    int32_t group = newone(CcKind::group);
    int peers[3];
    int32_t members[3];
    for (int k = 0; k < 3; ++k) addMember(group, members[k] = pairedConnection(peers[k]));
    writeAll(peers[0], "a");
    writeAll(peers[2], "c");
    std::string order;
    int32_t next = CcScope::read | CcScope::next;
    for (int k = 0; k < 3; ++k) {
      Wait w = waitOn(group, next, 0);
      order += " " + std::to_string(w.object == members[0]   ? 1
                                    : w.object == members[1] ? 2
                                    : w.object == members[2] ? 3
                                                             : 0);
    }
    say("order%s", order.c_str());
    // After the last ready member the next wait polls again and starts from
    // the first. Without CC_NEXT every wait starts again from the first member.
    Wait again = waitOn(group, CcScope::read, 0);
    say("again %d", again.object == members[0]);
    // A socket refuses CC_NEXT.
    try {
      waitOn(members[0], next, 0);
    } catch (...) {
      say("refused");
    }
    return 0;
  });
  expectLines(o, {"order 1 3 1", "again 1", "refused"});
  EXPECT_TRUE(
      o.reported("fatal:CC_waiton:1:Cannot specify CC_NEXT with a "
                 "socket id, only a group id."))
      << o.describe();
}

TEST(CcWait, TheWriteChannelFollowsTheMessageSize) {
  Outcome o = commtest::runChild(
      {{"CC_TWINNING", "yes"}, {"CC_TWINNET", "-fast"}, {"CC_TRIGGER", "1000"}, {"CC_THRESHOLD", "1000"}}, [] {
        start();
        int peer = -1, twinPeer = -1;
        int32_t connection = pairedConnection(peer);
        int32_t twin = newone(CcKind::twin, connection);
        int ends[2];
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
        twinPeer = ends[1];
        CcState::word(twin, 10) = ends[0];
        // The twin channel is full: it cannot take more.
        ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
        std::string chunk(65536, 'x');
        while (::send(ends[0], chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
        }
        Wait small = waitOn(connection, CcScope::write, 0, 100);
        Wait large = waitOn(connection, CcScope::write, 0, 2000);
        say("small %d large %d threshold %d", small.ready, large.ready, CcState::word(twin, 6));
        (void)twinPeer;
        return 0;
      });
  expectLines(o, {"small 1048576 large 0 threshold 1000"});
}

TEST(CcWait, TimeLimitsAndTheInterruptFlag) {
  Outcome o = commtest::runChild(kNoTwins, [] {
    start();
    int peer = -1;
    int32_t connection = pairedConnection(peer);
    Wait polled = waitOn(connection, CcScope::read, 0);
    // A wait without a limit ends when a handler sets the interrupt flag.
    struct sigaction action = {};
    action.sa_handler = [](int) { CcState::word(cc_common_.base, CcState::interrupt) = 1; };
    ::sigaction(SIGALRM, &action, nullptr);
    itimerval timer = {{0, 0}, {0, 50000}};
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    Wait interrupted = waitOn(connection, CcScope::read, -1);
    // A signal that does not set it only repeats the wait.
    action.sa_handler = [](int) {};
    ::sigaction(SIGALRM, &action, nullptr);
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    commtest::Child writer([peer] {
      ::usleep(200000);
      writeAll(peer, "late");
      return 0;
    });
    Wait repeated = waitOn(connection, CcScope::read, 20);
    writer.finish();
    say("polled %d interrupted %d repeated %d", polled.ready, interrupted.ready, repeated.ready);
    return 0;
  });
  expectLines(o, {"polled 0 interrupted 0 repeated 524288"});
}

TEST(CcWait, ManyChannelsAndHighDescriptors) {
  Outcome o = commtest::runChild(kNoTwins, [] {
    start();
    // A descriptor above 1023.
    rlimit limit;
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 2048 && limit.rlim_max >= 2048) {
      limit.rlim_cur = 2048;
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    int ends[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
    int high = ::dup2(ends[0], 1500);
    int32_t highConnection = connectionOver(high);
    writeAll(ends[1], "x");
    Wait w = waitOn(highConnection, CcScope::read, 0);
    say("high %d %d", high, w.ready);
    // 1023 channels in one wait; the 1024th is refused.
    int32_t group = newone(CcKind::group);
    for (int k = 0; k < 1023; ++k) addMember(group, connectionOver(ends[0]));
    Wait all = waitOn(group, CcScope::read, 0);
    say("1023 %d", all.ready);
    addMember(group, connectionOver(ends[0]));
    try {
      waitOn(group, CcScope::read, 0);
    } catch (...) {
      say("1024 refused");
    }
    return 0;
  });
  expectLines(o, {"high 1500 524288", "1023 524288", "1024 refused"});
  EXPECT_TRUE(o.reported("fatal:CC_findslot:1:Need more free slots, limit is 1024.")) << o.describe();
}

}  // namespace
