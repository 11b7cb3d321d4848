/*
 * Exercises SelectSet over connected Unix-domain socket pairs: an empty set is fatal, readiness is
 * reported per descriptor for reading and for writing, an unlimited wait ends when data arrives,
 * descriptors above 1024 are served, and a wait survives signals. Each test builds a set, adds
 * descriptors, calls waitOn and only then asks isChannelReady, the order the class needs. Writers
 * and signal senders run on a second thread so that the other thread is blocked in waitOn when
 * they act.
 */
#include "client/SelectSet.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "utility/MessageHandling.h"
#include "utility/hUtl.h"
#include "utility/testing/TestDirectory.h"

namespace {

// A connected pair of stream sockets, closed at the end of the scope.
struct Pair {
  // Bytes written to one end become readable on the other end.
  int fd[2];
  Pair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0); }
  ~Pair() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
};

TEST(SelectSet, WaitingOnNothingIsFatal) {
  MessageHandling quiet(16, nullptr);
  SelectSet set(CommChan::READ);
  // addChannel drops UNUSED, so the set stays empty and waitOn must take the fatal path.
  set.addChannel(CommChan::UNUSED);
  UtlExcept e = catchUtlExcept([&] { set.waitOn(0); });
  EXPECT_STREQ(e.getMethod().c_str(), "SelectSet::waitOn");
  EXPECT_STREQ(e.getReason().c_str(), "No channels have been added to the SelectSet.");
}

TEST(SelectSet, ReadinessForReadingAndWriting) {
  Pair p;
  Pair other;
  SelectSet reading(CommChan::READ);
  reading.addChannel(p.fd[0]);
  reading.addChannel(other.fd[0]);
  // Nothing has been written yet, so this is a time-out, which still returns true because only a
  // failed wait returns false.
  EXPECT_TRUE(reading.waitOn(0));  // time-out 0: returns at once
  EXPECT_FALSE(reading.isChannelReady(p.fd[0]));
  ASSERT_EQ(::write(p.fd[1], "x", 1), 1);
  EXPECT_TRUE(reading.waitOn(10));
  EXPECT_TRUE(reading.isChannelReady(p.fd[0]));
  EXPECT_FALSE(reading.isChannelReady(other.fd[0]));
  // A descriptor that was never added is always reported as not ready.
  EXPECT_FALSE(reading.isChannelReady(p.fd[1]));  // not in the set
  EXPECT_FALSE(reading.isChannelReady(CommChan::UNUSED));

  SelectSet writing(CommChan::WRITE);
  writing.addChannel(p.fd[1]);
  // The socket buffer is empty and so has room, which makes the write end ready at once.
  EXPECT_TRUE(writing.waitOn(10));
  EXPECT_TRUE(writing.isChannelReady(p.fd[1]));

  // A peer that went away makes the other end readable.
  ::shutdown(other.fd[1], SHUT_RDWR);
  EXPECT_TRUE(reading.waitOn(10));
  EXPECT_TRUE(reading.isChannelReady(other.fd[0]));

  // A set of neither kind waits for nothing.
  SelectSet neither(CommChan::WaitType(3));
  neither.addChannel(p.fd[0]);
  // No events are requested on the descriptor, so the wait lasts the full 0.01 s and still
  // succeeds.
  EXPECT_TRUE(neither.waitOn(0.01f));
  EXPECT_FALSE(neither.isChannelReady(p.fd[0]));
}

TEST(SelectSet, WaitsWithoutLimitUntilReady) {
  Pair p;
  SelectSet set(CommChan::READ);
  set.addChannel(p.fd[0]);
  // The 50 ms sleep lets waitOn block before the byte arrives.
  std::thread writer([&] {
    hUtl::sleep(0.05f);
    EXPECT_EQ(::write(p.fd[1], "x", 1), 1);
  });
  EXPECT_TRUE(set.waitOn(CommChan::FOREVER));
  writer.join();
  EXPECT_TRUE(set.isChannelReady(p.fd[0]));
}

// Descriptors above the 1024 that a select set holds are waited on as well.
TEST(SelectSet, HighDescriptors) {
  struct rlimit limit;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  // dup2 to 2000 needs a hard limit above it, and the soft limit is raised only when it is lower.
  if (limit.rlim_max < 2100) GTEST_SKIP() << "descriptor limit too low";
  if (limit.rlim_cur < 2100) {
    limit.rlim_cur = 2100;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  Pair p;
  int high = ::dup2(p.fd[0], 2000);
  ASSERT_EQ(high, 2000);
  SelectSet set(CommChan::READ);
  set.addChannel(high);
  EXPECT_TRUE(set.waitOn(0));
  EXPECT_FALSE(set.isChannelReady(high));
  ASSERT_EQ(::write(p.fd[1], "x", 1), 1);
  EXPECT_TRUE(set.waitOn(10));
  EXPECT_TRUE(set.isChannelReady(high));
  ::close(high);
}

// A signal during the wait does not end it.
TEST(SelectSet, WaitGoesOnAfterASignal) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  // memset left sa_flags at 0, so SA_RESTART is not set and the signal interrupts poll with EINTR
  // instead of ending the process.
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &action, nullptr), 0);
  Pair p;
  // started holds the signals back until the waiter is about to block. ready and waited are read
  // only after join, which orders them.
  std::atomic<bool> started{false};
  bool ready = false;
  bool waited = false;
  std::thread waiter([&] {
    SelectSet set(CommChan::READ);
    set.addChannel(p.fd[0]);
    started = true;
    waited = set.waitOn(CommChan::FOREVER);
    ready = set.isChannelReady(p.fd[0]);
  });
  while (!started) std::this_thread::yield();
  // Each of the three signals, 20 ms apart, interrupts the wait, which must go on without limit
  // until the byte is written.
  for (int i = 0; i < 3; ++i) {
    hUtl::sleep(0.02f);
    pthread_kill(waiter.native_handle(), SIGUSR1);
  }
  ASSERT_EQ(::write(p.fd[1], "x", 1), 1);
  waiter.join();
  EXPECT_TRUE(waited);
  EXPECT_TRUE(ready);
}

}  // namespace
