#include "client/UnreachableServers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

std::string since(char const* host) { return UnreachableServers::sinceCallBegan(hString(host)).c_str(); }

void recordOnAnotherThread(char const* host, char const* reason) {
  std::thread([&] { UnreachableServers::record(hString(host), hString(reason)); }).join();
}

// The hosts are this test's own: no other test records them.
TEST(UnreachableServers, AFailureFailsTheCallsBegunBeforeItForItsHostOnly) {
  char const* const host = "unreachable-test-a.invalid";
  char const* const other = "unreachable-test-b.invalid";
  recordOnAnotherThread(host, "first");
  // Outside a call nothing is a failure of the call.
  EXPECT_EQ(since(host), "");
  {
    UnreachableServers::Call call;
    // Recorded before the call began: the call starts afresh.
    EXPECT_EQ(since(host), "");
    recordOnAnotherThread(host, "second");
    EXPECT_EQ(since(host), "second");
    EXPECT_EQ(since(other), "");
    {
      // A nested mark keeps the call's start, and its end does not end the call.
      UnreachableServers::Call nested;
      EXPECT_EQ(since(host), "second");
    }
    EXPECT_EQ(since(host), "second");
    recordOnAnotherThread(host, "third");
    EXPECT_EQ(since(host), "third");
  }
  EXPECT_EQ(since(host), "");
  // A call that begins after the failure starts afresh; another thread's
  // call that began before it fails.
  UnreachableServers::Call later;
  EXPECT_EQ(since(host), "");
  std::string seen;
  std::thread([&] {
    UnreachableServers::Call earlier;
    recordOnAnotherThread(other, "fourth");
    seen = since(other);
  }).join();
  EXPECT_EQ(seen, "fourth");
  EXPECT_EQ(since(other), "fourth");  // began before it too
  EXPECT_EQ(since(host), "");
}

}  // namespace
