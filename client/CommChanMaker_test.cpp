/*
 * Tests CommChanMaker against real sockets. Each listener is paired with a peer built by the
 * connect forms, and expectConversation checks that data flows both ways. The fatal paths are
 * caught as UtlExcept, and their method and reason texts are compared. A parameterized suite sets
 * SP_COMMCHAN_VERBOSE in the environment and checks whether the listener comes back traced and
 * where its trace lands. A final test sets a time-out on a traced listener and checks that the
 * wait beneath it ends with TIMEOUT.
 */
#include "client/CommChanMaker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>

#include "client/CommChanAddress.h"
#include "client/Socket.h"
#include "client/VerboseCommChan.h"
#include "client/testing/ChannelTestSupport.h"
#include "utility/MessageHandling.h"
#include "utility/hUtl.h"

namespace {

using namespace channeltest;

std::string str(hString const& s) { return s.c_str(); }

// A decorated channel is a VerboseCommChan, while a bare one is the Socket itself.
bool traced(hHandle<CommChan> const& h) { return dynamic_cast<VerboseCommChan*>(h.get()) != nullptr; }

// One word each way.
void expectConversation(CommChan& a, CommChan& b) {
  // Sending from a and then from b checks both directions of the pair.
  int out = 0x01020304, in = 0;
  ASSERT_EQ(a.sendInt32(&out, 1), CommChan::OK);
  ASSERT_EQ(b.receiveInt32(&in, 1), CommChan::OK);
  EXPECT_EQ(in, out);
  double d = 2.5, e = 0;
  ASSERT_EQ(b.sendFloat64(&d, 1), CommChan::OK);
  ASSERT_EQ(a.receiveFloat64(&e, 1), CommChan::OK);
  EXPECT_EQ(e, 2.5);
}

class CommChanMakerTest : public ::testing::Test {
 protected:
  Release myRelease;
};

TEST_F(CommChanMakerTest, LocalAndRemoteListenersAndTheirConnections) {
  // A null name lets the channel choose its socket file, and getName then gives that file to the
  // peer.
  hHandle<CommChan> local = CommChanMaker::local(nullptr);
  EXPECT_FALSE(traced(local));
  ASSERT_NE(dynamic_cast<Socket*>(local.get()), nullptr);
  hHandle<CommChan> localPeer = CommChanMaker::connect(local->getName());
  expectConversation(*local, *localPeer);

  int port = 0;
  hHandle<CommChan> remote = CommChanMaker::remote(port);
  // Port 0 asks the channel to choose, so a positive port proves the chosen number was written
  // back.
  ASSERT_GT(port, 0);
  hHandle<CommChan> remotePeer = CommChanMaker::connect("localhost", port);
  expectConversation(*remote, *remotePeer);
}

TEST_F(CommChanMakerTest, ConnectsToAddresses) {
  hHandle<CommChan> local = CommChanMaker::local(nullptr);
  hHandle<CommChan> localPeer = CommChanMaker::connect(local->getAddress());
  expectConversation(*local, *localPeer);

  int port = 0;
  hHandle<CommChan> remote = CommChanMaker::remote(port);
  hHandle<CommChan> remotePeer = CommChanMaker::connect(remote->getAddress());
  expectConversation(*remote, *remotePeer);

  // A host name this end cannot resolve: the IP address of the text is used.
  port = 0;
  hHandle<CommChan> second = CommChanMaker::remote(port);
  MessageHandling quiet(16, nullptr);
  CommChanAddress unresolved(hString(("Address:" + std::to_string(port) + ":127.0.0.1:no-such-host.invalid").c_str()));
  hHandle<CommChan> secondPeer = CommChanMaker::connect(unresolved);
  expectConversation(*second, *secondPeer);
}

TEST_F(CommChanMakerTest, ListenersThatCannotBindAreFatal) {
  hHandle<CommChan> owner = CommChanMaker::local(nullptr);
  std::string name = owner->getName();
  MessageHandling quiet(16, nullptr);
  // The fatal report's printed output is captured and dropped, and catchUtlExcept hands back what
  // Message::fatal raised.
  testing::internal::CaptureStdout();
  UtlExcept e = catchUtlExcept([&] { CommChanMaker::local(name.c_str()); });
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(str(e.getMethod()), "CommChanMaker::local");
  EXPECT_EQ(str(e.getReason()), "Cannot listen on the socket file " + name + ": CommChan::INUSE");
  // The other listener's file is left as it was.
  hHandle<CommChan> peer = CommChanMaker::connect(name.c_str());
  expectConversation(*owner, *peer);

  int port = 0;
  Fd holder = rawListen(port);
  int asked = port;
  testing::internal::CaptureStdout();
  // asked is a copy because remote writes to its argument, while port keeps the number held by
  // rawListen for the expected text.
  e = catchUtlExcept([&] { CommChanMaker::remote(asked); });
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(str(e.getMethod()), "CommChanMaker::remote");
  EXPECT_EQ(str(e.getReason()), "Cannot listen on port " + std::to_string(port) + ": CommChan::INUSE");
}

TEST_F(CommChanMakerTest, RefusedConnectStillGivesAChannel) {
  int port = 0;
  { Fd probe = rawListen(port); }
  // The listener made in the block above no longer exists, so this connect is refused, yet a
  // channel is still returned.
  hHandle<CommChan> channel = CommChanMaker::connect("127.0.0.1", port);
  testing::internal::CaptureStdout();
  int value = 1;
  // The failure shows only at the first transfer, and its printed report is captured.
  EXPECT_NE(channel->sendInt32(&value, 1), CommChan::OK);
  testing::internal::GetCapturedStdout();
}

// --- tracing ---------------------------------------------------------------------------------

struct Setting {
  char const* name;
  char const* value;  // of SP_COMMCHAN_VERBOSE; null: unset
  bool traced;
  char const* file;  // the trace file, relative to the test directory; "" for standard output
};

// Gives gtest a readable form of each case: its value, or "(unset)".
void PrintTo(Setting const& s, std::ostream* out) { *out << (s.value ? s.value : "(unset)"); }

class VerboseSetting : public CommChanMakerTest, public ::testing::WithParamInterface<Setting> {};

TEST_P(VerboseSetting, DecidesTracingAndItsFile) {
  Setting const& s = GetParam();
  std::string dir = myRelease.dir().path();
  if (s.value) {
    // DIR in a value stands for this test's directory, so the trace files land there.
    std::string value = std::regex_replace(std::string(s.value), std::regex("DIR"), dir);
    ASSERT_EQ(::setenv("SP_COMMCHAN_VERBOSE", value.c_str(), 1), 0);
  }
  testing::internal::CaptureStdout();
  std::string name;
  {
    // The block ends the listener and its peer before standard output is collected and any trace
    // file is read.
    hHandle<CommChan> listener = CommChanMaker::local(nullptr);
    EXPECT_EQ(traced(listener), s.traced);
    name = listener->getName();
    Socket peer;
    ASSERT_EQ(peer.connectLocal(name.c_str()), CommChan::OK);
    int value = 42;
    // A send with a connected peer gives the trace a sendInt32 entry after the getName entry.
    ASSERT_EQ(listener->sendInt32(&value, 1), CommChan::OK);
  }
  std::string out = testing::internal::GetCapturedStdout();
  // The trace is looked for in the captured output when the case names no file, and otherwise in
  // the file.
  std::string trace = std::string(s.file).empty() ? out : TestDirectory::read(dir + "/" + s.file);
  if (!s.traced) {
    EXPECT_EQ(out, "");
    return;
  }
  if (!std::string(s.file).empty()) {
    // A trace written to a file must leave standard output empty.
    EXPECT_EQ(out, "");
  }
  std::regex time("\\((Ex|In)\\.[-0-9.e+]+ sec\\.\\)");
  std::string p = "0x[0-9a-f]+";
  // Elapsed times vary from run to run, so each is replaced by T before matching. For example,
  // (Ex.1.2e-05 sec.) becomes (Ex.T sec.).
  std::string untimed = std::regex_replace(trace, time, "($1.T sec.)");
  // p matches any hexadecimal pointer, and name is the listener's socket file.
  std::regex expected("\nVerboseCommChan: wrapping " + p + "\n" +                           //
                      "CommChan::getName\\(\\) " + p + " \\(Ex.T sec.\\)\n" +               //
                      "  " + name + " \\(In.T sec.\\)\n" +                                  //
                      "CommChan::sendInt32\\(" + p + ",1\\) " + p + " \\(Ex.T sec.\\)\n" +  //
                      "\n" + std::string(39, ' ') + "array\\[0\\]:42\n" +                   //
                      "  CommChan::OK \\(In.T sec.\\)\n");
  EXPECT_TRUE(std::regex_match(untimed, expected)) << untimed;
}

// LowerCase shows that key matching ignores case and trailing blanks. FileFirst shows a blank
// before = is trimmed. FirstFileWins shows the earliest FILENAME is used. FileOnly and OtherKeys
// show that tracing needs the VERBOSE key.
INSTANTIATE_TEST_SUITE_P(Settings, VerboseSetting,
                         ::testing::Values(Setting{"Unset", nullptr, false, ""},
                                           Setting{"Verbose", "VERBOSE", true, ""},
                                           Setting{"LowerCase", "verbose ", true, ""},
                                           Setting{"ToAFile", "VERBOSE&FILENAME=DIR/chan.log", true, "chan.log"},
                                           Setting{"FileFirst", "FILENAME =DIR/a.log&verbose", true, "a.log"},
                                           Setting{"FirstFileWins",
                                                   "VERBOSE&FILENAME=DIR/first.log&FILENAME=DIR/second.log", true,
                                                   "first.log"},
                                           Setting{"FileOnly", "FILENAME=DIR/a.log", false, ""},
                                           Setting{"OtherKeys", "LEVEL=3&QUIET", false, ""}),
                         [](::testing::TestParamInfo<Setting> const& info) { return std::string(info.param.name); });

// A time-out set on a traced channel bounds the wait of the socket beneath.
TEST_F(CommChanMakerTest, TimeoutsOfATracedChannelReachTheSocket) {
  // The trace goes to a file so that nothing is written to the test's standard output.
  ASSERT_EQ(::setenv("SP_COMMCHAN_VERBOSE", ("VERBOSE&FILENAME=" + myRelease.dir().file("t.log")).c_str(), 1), 0);
  int port = 0;
  hHandle<CommChan> listener = CommChanMaker::remote(port);
  ASSERT_TRUE(traced(listener));
  // Should the time-out not arrive, a late peer ends the wait all the same.
  std::atomic<bool> done{false};
  // The thread polls done up to 100 times, 0.05 s apart, so a connect arrives only if the send is
  // still waiting after about 5 seconds.
  std::thread rescue([&] {
    for (int i = 0; i < 100 && !done; ++i) hUtl::sleep(0.05f);
    if (!done) {
      Socket late;
      late.connectRemote("127.0.0.1", port, 5.0f);
      hUtl::sleep(0.5f);
    }
  });
  // The listener has no peer, so the send must wait for one, and this bound should end the wait
  // after 0.2 s.
  listener->setMiscTimeout(0.2f);
  int value = 1;
  EXPECT_EQ(listener->sendInt32(&value, 1), CommChan::TIMEOUT);
  done = true;
  rescue.join();
}

}  // namespace
