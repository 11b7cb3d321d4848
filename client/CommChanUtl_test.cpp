/*
 * Tests CommChanUtl against the system's service data base and against listeners made with
 * rawListen. Each probe is expected to give true only when a connect succeeds. Blank service
 * names, unknown hosts, closed or out-of-range ports and full queues must each give false.
 */
#include "client/CommChanUtl.h"

#include <gtest/gtest.h>

#include <string>

#include "client/testing/ChannelTestSupport.h"
#include "utility/MessageHandling.h"

namespace {

using namespace channeltest;

TEST(CommChanUtl, ServicePorts) {
  // These expect the standard entries for shell and ssh in the service data base.
  EXPECT_EQ(CommChanUtl::getServicePort("shell", "tcp"), 514);
  EXPECT_EQ(CommChanUtl::getServicePort("ssh", "tcp"), 22);
  EXPECT_EQ(CommChanUtl::getServicePort("no-such-service", "tcp"), 0);
  MessageHandling quiet(16, nullptr);
  for (char const* blank : {static_cast<char const*>(nullptr), ""}) {
    UtlExcept e = catchUtlExcept([&] { CommChanUtl::getServicePort(blank, "tcp"); });
    EXPECT_STREQ(e.getMethod().c_str(), "CommChanUtl::getServicePort");
    EXPECT_STREQ(e.getReason().c_str(), "The service name cannot be blank!");
  }
}

TEST(CommChanUtl, PortsThatAnswer) {
  int port = 0;
  Fd listener = rawListen(port);
  EXPECT_TRUE(CommChanUtl::isPortConnectable("127.0.0.1", port, 2.0f));
  EXPECT_TRUE(CommChanUtl::isPortConnectable("localhost", port, 0.0f));
  // The probe connected, sent the byte-order word and reset.
  Fd probe = rawAccept(listener.get());
  // Four bytes from the probe precede the reset.
  EXPECT_EQ(readBytes(probe.get(), 4).size(), 4u);
  char byte;
  EXPECT_TRUE(readable(probe.get()));
  EXPECT_LE(::recv(probe.get(), &byte, 1, 0), 0);
}

TEST(CommChanUtl, EveryFailureIsFalse) {
  int closed = 0;
  { Fd probe = rawListen(closed); }
  // The port was listened on only inside the block above, so a connect to it is refused with a
  // time-out and without one.
  EXPECT_FALSE(CommChanUtl::isPortConnectable("127.0.0.1", closed, 2.0f));
  EXPECT_FALSE(CommChanUtl::isPortConnectable("127.0.0.1", closed, 0.0f));
  EXPECT_FALSE(CommChanUtl::isPortConnectable("127.0.0.1", "no-such-service", 2.0f));
  MessageHandling quiet(16, nullptr);
  EXPECT_FALSE(CommChanUtl::isPortConnectable("no-such-host.invalid", 80, 2.0f));
  // 70000 lies above the largest TCP port, 65535.
  EXPECT_FALSE(CommChanUtl::isPortConnectable("127.0.0.1", 70000, 2.0f));
  // A blank service is a fatal error inside getServicePort, and isPortConnectable turns it into
  // false.
  EXPECT_FALSE(CommChanUtl::isPortConnectable("127.0.0.1", "", 2.0f));
  // A listener that does not answer: its queue is full.
  int busy = 0;
  Fd full = rawListen(busy, 1);
  bool answered = true;
  // Connects that nobody accepts fill the listener's queue until one no longer completes within
  // 0.3 s, and the 32 tries bound the loop.
  for (int i = 0; i < 32 && answered; ++i) answered = CommChanUtl::isPortConnectable("127.0.0.1", busy, 0.3f);
  EXPECT_FALSE(answered);
}

TEST(CommChanUtl, RemoteShellProbe) {
  int port = 514;
  Fd shell = rawListen(port);
  // 514 is a privileged port, so the test cannot run where it cannot be taken.
  if (shell.get() < 0) GTEST_SKIP() << "the remote-shell port cannot be taken here";
  EXPECT_TRUE(CommChanUtl::rshAvailable("127.0.0.1", 2.0f));
  shell.reset();
  EXPECT_FALSE(CommChanUtl::rshAvailable("127.0.0.1", 2.0f));
  MessageHandling quiet(16, nullptr);
  EXPECT_FALSE(CommChanUtl::rshAvailable("no-such-host.invalid", 2.0f));
}

}  // namespace
