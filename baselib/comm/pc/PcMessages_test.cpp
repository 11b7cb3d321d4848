// PC messages: frames between forked PC processes and from raw peers (any
// header bytes, either byte order, in pieces), the conditions that come back
// as codes, and the failures of a call that leave a connection broken.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/comm/pc/testing/PcTestSupport.h"

namespace {

using commtest::Outcome;
using commtest::RawPeer;
using commtest::say;
using namespace pctest;

// Sizes 0, 1, 1000 and 70000 take an empty body, one byte, a small body and one longer than 65535
// bytes through a whole round trip, and each echo is compared byte for byte with the pattern that
// was sent.
TEST(PcMessages, BodiesBetweenForkedPeers) {
  for (size_t size : {size_t(0), size_t(1), size_t(1000), size_t(70000)}) {
    Outcome o = runPc([size] {
      int32_t port = 0, id = 0, status = 0;
      PC_rsocket(&port, &id, &status);
      // The peer is started before PC_accept so that the accept finds a connection waiting; the
      // expected "echo 5 ..." line shows it returns each message with the same code.
      auto peer = pcPeer(port, echo);
      PC_accept(id, &status);
      std::string body = pattern(size);
      say("send %d", send(id, 5, body));
      int32_t target = newTarget();
      Received r = receive(id, target);
      say("echo %d %d %s", r.code, r.nbytes, r.body == body ? "same" : "different");
      send(id, 99, "");
      receive(id, target);
      Outcome p = peer->finish();
      say("peer %s", p.exited(0) ? "ok" : p.describe().c_str());
      return 0;
    });
    EXPECT_TRUE(o.exited(0)) << o.describe();
    // "send -1" is the status of a send that completed; for the 70000 case the line must read
    // "echo 5 70000 same".
    EXPECT_TRUE(o.saw("send -1\necho 5 " + std::to_string(size) + " same\npeer ok")) << size << o.describe();
  }
}

TEST(PcMessages, CodesZeroAndBelowComeWithoutABody) {
  Outcome o = runPc([] {
    RawPeer peer;
    int32_t id = acceptedLocal(peer);
    // Headers that announce bytes the receiver must not read, then a message.
    peer.write(commtest::frameBytes(commtest::kMagic, 5, 0, 1, "") + commtest::frameBytes(commtest::kMagic, 3, -7, 1, "") +
               commtest::frame(9, "xyz"));
    int32_t target = newTarget();
    // After a header with code 0 or below no body is read, whatever count it announces: had the 5
    // announced bytes been read, they would have eaten the second header and "-7 3" could not
    // appear.
    for (int k = 0; k < 3; ++k) {
      Received r = receive(id, target);
      say("%d %d %s", r.code, r.nbytes, r.body.c_str());
    }
    return 0;
  });
  EXPECT_TRUE(o.saw("0 5 \n-7 3 \n9 3 xyz\n")) << o.describe();
}

TEST(PcMessages, QuickSendsTheCallersHeader) {
  Outcome o = runPc([] {
    RawPeer peer;
    int32_t id = acceptedLocal(peer);
    for (int32_t code : {0, 12}) {
      // The caller's buffer is a 16-byte header followed by the body: the code sits in the third
      // word (bytes 8 to 11) and the body starts at byte 16.
      char buffer[16 + 4] = {};
      std::memcpy(buffer + 8, &code, 4);
      std::memcpy(buffer + 16, "body", 4);
      int32_t status = 0;
      // With PcCode::quick the header comes from the buffer itself; the expectation shows the send
      // filling in the other three words (the first word, the byte count 4 and a last word of 1)
      // and sending exactly those bytes.
      PC_send(id, PcCode::quick, buffer, 4, &status);
      int32_t words[4];
      std::memcpy(words, buffer, 16);
      commtest::Frame f;
      std::string raw;
      peer.read(20, raw);
      std::memcpy(f.words, raw.data(), 16);
      say("status %d header %d %d %d %d sent %d %d %d %d %s", status, words[0], words[1], words[2], words[3],
          f.words[0], f.words[1], f.words[2], f.words[3], raw.substr(16).c_str());
    }
    // A negative code placed in the header fails the call with the report the last expectation
    // looks for.
    char buffer[16] = {};
    int32_t negative = -1;
    std::memcpy(buffer + 8, &negative, 4);
    int32_t status = 0;
    PC_send(id, PcCode::quick, buffer, 0, &status);
    return 0;
  });
  EXPECT_TRUE(o.saw("status -1 header 1313131313 4 0 1 sent 1313131313 4 0 1 body\n"
                    "status -1 header 1313131313 4 12 1 sent 1313131313 4 12 1 body\n"))
      << o.describe();
  EXPECT_TRUE(o.reported("fatal:PC_send:8:Code at buf[PC_CODE] cannot be negative.")) << o.describe();
}

TEST(PcMessages, ArgumentsOfASendAreChecked) {
  struct Case {
    int32_t code, nbytes;
    char const* report;
  } const cases[] = {
      {0, 0, "fatal:PC_send:8:Code must be positive for PC_QUICK."},
      {-1000, 0, "fatal:PC_send:8:Code must be positive for PC_QUICK."},
      {3, -1, "fatal:PC_send:7:Number of bytes cannot be negative."},
  };
  // Each case runs on its own because the failed call ends the run with kRaised: codes 0 and -1000
  // give the PC_QUICK report, and code 3 with a byte count of -1 gives the byte-count report.
  for (Case const& c : cases) {
    Outcome o = runPc([&c] {
      RawPeer peer;
      int32_t id = acceptedLocal(peer);
      int32_t status = 0;
      PC_send(id, c.code, nullptr, c.nbytes, &status);
      return 0;
    });
    EXPECT_TRUE(o.exited(commtest::kRaised) && o.reported(c.report)) << c.report << o.describe();
  }
}

TEST(PcMessages, AHeaderInTheOtherByteOrderIsSwappedAndFlagged) {
  Outcome o = runPc([] {
    RawPeer peer;
    int32_t id = acceptedLocal(peer);
    // Five distinct bytes: any swapping of the body would change them, so "unconverted" shows that
    // only the header was swapped.
    std::string body("\x01\x02\x03\x04\x05", 5);
    peer.write(commtest::frame(9, body, commtest::kOtherOrder) + commtest::frame(8, "ab"));
    int32_t target = newTarget();
    Received r = receive(id, target);
    // Item 3 is the swapped element (PC_getinfo case 3): 1 after the swapped header and 0 again
    // after the native one, so it describes the last message received.
    say("%d %d %s swapped %d", r.code, r.nbytes, r.body == body ? "unconverted" : "converted", infoInteger(id, 3));
    r = receive(id, target);
    say("%d %d %s swapped %d", r.code, r.nbytes, r.body.c_str(), infoInteger(id, 3));
    return 0;
  });
  EXPECT_TRUE(o.saw("9 5 unconverted swapped 1\n8 2 ab swapped 0\n")) << o.describe();
}

TEST(PcMessages, FramesArriveInPieces) {
  for (size_t readPiece : {size_t(0), size_t(1), size_t(7)}) {
    Outcome o = runPc([readPiece] {
      commtest::useScript();
      commtest::script().readPiece = readPiece;
      char name[128] = "";
      int32_t id = 0, status = 0;
      PC_lsocket(name, &id, &status);
      std::string body = pattern(300);
      // The list given to write splits the two frames into pieces of those byte counts; for each
      // readPiece setting both 300-byte bodies, the second behind a swapped header, must come back
      // whole.
      auto peer = rawLocalPeer(name, [&body](RawPeer& p) {
        p.write(commtest::frame(4, body) + commtest::frame(6, body, commtest::kOtherOrder), {3, 5, 9, 100, 200});
      });
      PC_accept(id, &status);
      int32_t target = newTarget();
      for (int k = 0; k < 2; ++k) {
        Received r = receive(id, target);
        say("%d %d %s", r.code, r.nbytes, r.body == body ? "whole" : "damaged");
      }
      return peer->finish().exited(0) ? 0 : 1;
    });
    EXPECT_TRUE(o.exited(0) && o.saw("4 300 whole\n6 300 whole\n")) << readPiece << o.describe();
  }
}

TEST(PcMessages, AnEndOfFileGivesTheBytesThatCame) {
  struct Case {
    std::string bytes;
    char const* expected;
  } const cases[] = {
      {"", "-6 0 \n"},
      {commtest::frame(3, "abcdefghij").substr(0, 5), "-6 5 \n"},
      {commtest::frame(3, "abcdefghij").substr(0, 20), "-6 4 abcd\n"},
  };
  // The count on end of file is what came of the part being read: 5 of the 16 header bytes give
  // "-6 5", while a whole header and 4 of its 10 body bytes give "-6 4" with those 4 bytes.
  for (Case const& c : cases) {
    Outcome o = runPc([&c] {
      RawPeer peer;
      int32_t id = acceptedLocal(peer);
      peer.write(c.bytes);
      peer.close();
      int32_t target = newTarget();
      Received r = receive(id, target);
      say("%d %d %s", r.code, r.nbytes, r.code == -6 && r.nbytes == 4 ? r.body.c_str() : "");
      return 0;
    });
    EXPECT_TRUE(o.saw(c.expected)) << c.expected << o.describe();
  }
}

TEST(PcMessages, AResetGivesMinusFive) {
  Outcome o = runPc([] {
    RawPeer peer;
    int32_t id = acceptedTcp(peer);
    peer.reset();
    int32_t target = newTarget();
    Received r = receive(id, target);
    say("receive %d", r.code);
    // The peer is gone: a send finds the broken pipe (no signal ends the process).
    int32_t status = send(id, 3, pattern(100));
    // The first sends after the reset may still report success; up to three more are made, and by
    // then the status must be -5, with the process still alive to print it.
    for (int k = 0; k < 3 && status == PcStatus::success; ++k) status = send(id, 3, pattern(100));
    say("send %d", status);
    return 0;
  });
  EXPECT_TRUE(o.saw("receive -5\nsend -5\n")) << o.describe();
}

TEST(PcMessages, ANonBlockingChannelWithoutDataGivesMinusFour) {
  Outcome o = runPc([] {
    RawPeer peer;
    int32_t id = acceptedLocal(peer);
    // element(id, PcState::channel) is the connection's descriptor; once it is non-blocking, a
    // receive with nothing to read returns -4 with 0 bytes instead of waiting.
    setNonBlocking(element(id, PcState::channel));
    int32_t target = newTarget();
    Received r = receive(id, target);
    say("%d %d", r.code, r.nbytes);
    peer.write(commtest::frame(2, "ok"));
    r = receive(id, target);
    say("%d %d %s", r.code, r.nbytes, r.body.c_str());
    return 0;
  });
  EXPECT_TRUE(o.saw("-4 0\n2 2 ok\n")) << o.describe();
}

TEST(PcMessages, ABodyOnANonBlockingChannelIsWaitedFor) {
  Outcome o = runPc([] {
    commtest::useScript();
    RawPeer peer;
    int32_t id = acceptedLocal(peer);
    setNonBlocking(element(id, PcState::channel));
    peer.write(commtest::frame(6, "whole"));
    // The header comes; the body's first read finds nothing yet.
    commtest::script().read = {0, EAGAIN};
    int32_t target = newTarget();
    // The EAGAIN on the body does not give -4: the receive waits and returns the whole body,
    // whereas the previous test gets -4 when no header has come at all.
    Received r = receive(id, target);
    say("%d %d %s", r.code, r.nbytes, r.body.c_str());
    return 0;
  });
  EXPECT_TRUE(o.saw("6 5 whole\n")) << o.describe();
}

TEST(PcMessages, ABadMagicNumberInEitherOrderFailsTheCallAndBreaksTheConnection) {
  for (bool otherOrder : {false, true}) {
    Outcome o = runPc([otherOrder] {
      RawPeer peer;
      int32_t id = acceptedLocal(peer);
      peer.write(commtest::frameBytes(0x01020304, 2, 5, 1, "xy", otherOrder));
      int32_t target = newTarget();
      try {
        receive(id, target);
      } catch (UtlExcept const&) {
        say("failed");
      }
      try {
        receive(id, target);
      } catch (UtlExcept const&) {
        say("failed again");
      }
      // PC_close resets the channel and the broken flag, so after a new connection to the same
      // path is accepted the socket receives normally again.
      PC_close(id);
      int32_t status = 0;
      RawPeer again = RawPeer::local(PcState::text(id, PcState::path));
      PC_accept(id, &status);
      again.write(commtest::frame(4, "fine"));
      Received r = receive(id, target);
      say("after closing: %d %s", r.code, r.body.c_str());
      return 0;
    });
    int32_t shown = otherOrder ? 0x01020304 : 0x04030201;
    EXPECT_TRUE(o.saw("PC_receive: PC_N_MAGIC 1313131313\nPC_receive: PC_MAGIC " + std::to_string(shown) +
                      "\nPC_receive: PC_NBYTES ")) << o.describe();
    EXPECT_TRUE(o.saw("failed\nfailed again\nafter closing: 4 fine\n")) << o.describe();
    EXPECT_TRUE(o.reported("fatal:PC_receive:16:Bad magic number in messsage (" + std::to_string(shown) + ").")) << o.describe();
    EXPECT_TRUE(o.reported("fatal:PC_receive:6:Connection is broken by an earlier failure; it must be closed."))
        << o.describe();
  }
}

TEST(PcMessages, TenTimeoutsAreRetriedTheEleventhFails) {
  for (int timeouts : {10, 11}) {
    Outcome o = runPc([timeouts] {
      commtest::useScript();
      RawPeer peer;
      int32_t id = acceptedLocal(peer);
      peer.write(commtest::frame(7, "late"));
      // Every read before the real one fails with ETIMEDOUT: ten are retried and the frame
      // arrives, eleven fail the call, and the report names the 16-byte header read with code 0.
      commtest::script().read.assign(static_cast<size_t>(timeouts), ETIMEDOUT);
      int32_t target = newTarget();
      Received r = receive(id, target);
      say("%d %s", r.code, r.body.c_str());
      return 0;
    });
    if (timeouts == 10) {
      EXPECT_TRUE(o.saw("7 late\n")) << o.describe();
    } else {
      EXPECT_TRUE(o.exited(commtest::kRaised)) << o.describe();
      EXPECT_TRUE(o.reported("fatal:PC_doread:4:Multiple timeouts from read() fd=")) << o.describe();
      EXPECT_TRUE(o.reported(", nbytes=16, code 0.")) << o.describe();
    }
  }
}

TEST(PcMessages, ReadFailuresOtherThanThoseOfThePeerFailTheCall) {
  Outcome o = runPc([] {
    commtest::useScript();
    RawPeer peer;
    int32_t id = acceptedLocal(peer);
    peer.write(commtest::frame(7, "body"));
    commtest::script().read = {0, EIO};  // the header comes, the body read fails
    int32_t target = newTarget();
    receive(id, target);
    return 0;
  });
  // Error 5 is EIO: unlike a reset (-5) or an end of file (-6) it fails the call, and the report
  // names the 4-byte body read and the message's code 7.
  EXPECT_TRUE(o.reported("fatal:PC_doread:4:Error 5 from read() fd=")) << o.describe();
  EXPECT_TRUE(o.reported(", nbytes=4, body message code 7.")) << o.describe();
}

TEST(PcMessages, AnAnnouncedSizeCommitsOnlyWhatArrives) {
  Outcome o = runPc([] {
    RawPeer peer;
    int32_t id = acceptedLocal(peer);
    // The header announces 2147483647 bytes but only the 9 of "only this" follow before the close:
    // the receive reports -6 with those 9 bytes, and the array ends at 16384 words, nowhere near
    // the announced size.
    peer.write(commtest::frameBytes(commtest::kMagic, 2147483647, 5, 1, "only this"));
    peer.close();
    int32_t target = newTarget();
    Received r = receive(id, target);
    say("%d %d %s words %d", r.code, r.nbytes, r.body.c_str(), targetWords(target));
    return 0;
  });
  EXPECT_TRUE(o.saw("-6 9 only this words 16384\n")) << o.describe();
}

TEST(PcMessages, TheReceivingArrayIsKeptWhileLargeEnough) {
  Outcome o = runPc([] {
    RawPeer peer;
    int32_t id = acceptedLocal(peer);
    std::string big = pattern(100000), small = pattern(10);
    // The 100000-byte body needs 25000 four-byte words; the 10-byte message between the big ones
    // leaves the array at 25000 words, and the second big body fits in it again.
    peer.write(commtest::frame(1, big) + commtest::frame(2, small) + commtest::frame(3, big));
    int32_t target = newTarget();
    for (int k = 0; k < 3; ++k) {
      Received r = receive(id, target);
      say("%d %d %s words %d", r.code, r.nbytes, r.body == (k == 1 ? small : big) ? "same" : "different",
          targetWords(target));
    }
    return 0;
  });
  EXPECT_TRUE(o.saw("1 100000 same words 25000\n2 10 same words 25000\n3 100000 same words 25000\n"))
      << o.describe();
}

TEST(PcMessages, AChannelThatCannotTakeDataGivesMinusEight) {
  Outcome o = runPc([] {
    commtest::useScript();
    RawPeer peer;
    int32_t id = acceptedLocal(peer);
    commtest::script().writev = {EAGAIN};
    say("first %d", send(id, 3, "abc"));
    say("second %d", send(id, 3, "def"));
    commtest::Frame f;
    // The peer's first frame is "def": the refused send wrote nothing (ndone=0 in the printed
    // line, where 11 is EAGAIN), so no byte of "abc" is left on the channel.
    peer.readFrame(f);
    say("peer got %d %s", f.code(), f.body.c_str());
    return 0;
  });
  EXPECT_TRUE(o.saw("Errno: 11, nc=-1 ndone=0\n")) << o.describe();
  EXPECT_TRUE(o.saw("first -8\n")) << o.describe();
  EXPECT_TRUE(o.saw("second -1\npeer got 3 def\n")) << o.describe();
}

TEST(PcMessages, SendingAndReceivingNeedAConnection) {
  Outcome o = runPc([] {
    char name[128] = "";
    int32_t id = 0, status = 0;
    PC_lsocket(name, &id, &status);
    // A listener that has accepted nothing has no channel: the send fails and is caught so that
    // the receive can fail in turn and end the run with its own report.
    try {
      send(id, 1, "x");
    } catch (UtlExcept const&) {
    }
    int32_t target = newTarget();
    receive(id, target);
    return 0;
  });
  EXPECT_TRUE(o.reported("fatal:PC_send:6:Socket is not connected.")) << o.describe();
  EXPECT_TRUE(o.reported("fatal:PC_receive:6:Socket is not connected.")) << o.describe();
}

}  // namespace
