// CC message transport: frames between forked peers over local and TCP
// sockets with each send method, structures, direct buffers, sequence
// numbers and lost messages, headers of either byte order from a raw
// writer, broken and closed channels, interrupted and blocked writes, and
// the statistics.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "baselib/base/SsImage.h"
#include "baselib/comm/cc/testing/CcFrames.h"
#include "baselib/comm/testing/ScriptedCalls.h"

namespace {

using commtest::Outcome;
using commtest::say;
using commtest::Settings;
using namespace cctest;

constexpr int32_t kSuccess = CcStatus::success;

// Socket paths of this test process (children share it); removed when it ends.
pid_t const kOwner = ::getpid();
// Each path ends in the pid of the test process, taken once at start-up, so children forked later
// build the same names and parallel test runs do not share sockets; for pid 4321, pathFor("raw")
// gives "/tmp/cc_transfer_raw.4321".
std::string pathFor(char const* what) { return "/tmp/cc_transfer_" + std::string(what) + "." + std::to_string(kOwner); }

struct RemovePaths {
  // Static destruction also runs in forked children that exit normally, so only the owning pid
  // unlinks; otherwise a finishing child could remove a socket its parent still uses.
  ~RemovePaths() {
    if (::getpid() != kOwner) return;
    // Every name passed to pathFor must be listed here, including the three method names roundTrip
    // uses, or its socket file stays in /tmp.
    for (char const* name : {"writev", "single", "split", "ss", "ssother", "raw", "lying", "wrap", "eintr", "blocked",
                             "resumed", "stats", "bounded"})
      ::unlink(pathFor(name).c_str());
  }
} const kRemovePaths;

bool sawLine(Outcome const& o, std::string const& line) {
  // Putting a newline before the output and around the line makes this a whole-line match: "peer
  // 0" does not match "xpeer 0" or "peer 01". A line needs a newline after it to be found.
  return ("\n" + o.out).find("\n" + line + "\n") != std::string::npos;
}

void expectLines(Outcome const& o, std::vector<std::string> const& lines) {
  EXPECT_TRUE(o.exited(0)) << o.describe();
  for (std::string const& line : lines) EXPECT_TRUE(sawLine(o, line)) << line << "\n" << o.describe();
}

// Twinning is turned off in every test that uses these settings, and CC_METHOD picks the send
// method under test.
Settings noTwins(std::string const& method = "writev") { return {{"CC_TWINNING", "no"}, {"CC_METHOD", method}}; }

// A direct buffer: seven record words, then the body.
std::vector<char> directBuffer(std::string const& body) {
  // The record words before the body stay zero, and four spare bytes follow the body.
  std::vector<char> buffer(static_cast<size_t>(CcRecord::bodyOffset) + body.size() + 4);
  std::memcpy(buffer.data() + CcRecord::bodyOffset, body.data(), body.size());
  return buffer;
}

// The sizes cover an empty body, one byte, an odd size, 64 KiB and just over 1 MiB: (1 << 20) + 3
// is 1048579, the size seen in the expected line.
std::vector<size_t> const kSizes = {0, 1, 1023, 65536, (1u << 20) + 3};

// The peer connects, sends every size with code 10 + k, and checks each
// echo, received with CC_DIRECT; the listening side receives each into an
// element and echoes it with CC_DIRECT.
void roundTrip(bool tcp, std::string const& method) {
  // A local socket gets its own path for each method. A TCP socket gets an empty path, and
  // listening reports the chosen port through &port.
  std::string path = tcp ? "" : pathFor(method.c_str());
  Outcome o = commtest::runChild(noTwins(method), [path, tcp] {
    start();
    int32_t port = 0;
    int32_t socket = listening(path, &port);
    commtest::Child peer([&] {
      int fd = tcp ? connectTcp(port) : connectLocal(path);
      // The peer sends code 10 + k and expects the echo back with code 20 + k, so an echo of the
      // wrong message shows as a failure.
      int32_t connection = connectionOver(fd);
      int failures = 0;
      for (size_t k = 0; k < kSizes.size(); ++k) {
        std::string body = pattern(kSizes[k], static_cast<int>(k));
        failures += send(connection, static_cast<int32_t>(10 + k), body) != kSuccess;
        // Eight spare bytes give the direct receive room past the expected length.
        std::vector<char> echo(body.size() + 8);
        int32_t scope = CcScope::direct, code = 0, n = 0, status = 0, none = 0;
        cc_receive_(&connection, &scope, &code, &none, echo.data(), &n, &status);
        failures += status != kSuccess || code != static_cast<int32_t>(20 + k) ||
                    std::string(echo.data(), static_cast<size_t>(n)) != body;
      }
      // Every mismatch adds one, so any failure makes the peer's outcome nonzero and the test
      // prints "peer 1".
      return failures;
    });
    std::string results;
    for (size_t k = 0; k < kSizes.size(); ++k) {
      Received r = receive(socket);
      bool same = r.body == pattern(kSizes[k], static_cast<int>(k));
      // Each entry is code:nbytes:status, followed by "/" and the echo's send status. ":differs"
      // appears only when the body is wrong, so the expected line rules it out.
      results += " " + std::to_string(r.code) + ":" + std::to_string(r.nbytes) + ":" + std::to_string(r.status) +
                 (same ? "" : ":differs");
      // A direct send takes a buffer laid out as a record, with the body at bodyOffset, so the
      // received body is copied into one.
      std::vector<char> buffer = directBuffer(r.body);
      int32_t scope = CcScope::direct, code = static_cast<int32_t>(20 + k), n = r.nbytes, status = 0;
      cc_send_(&socket, &scope, &code, buffer.data(), &n, &status);
      results += "/" + std::to_string(status);
    }
    // The peer is finished before anything is printed, so its outcome is known when "peer" is
    // said.
    Outcome p = peer.finish();
    say("received%s", results.c_str());
    say("peer %d", p.exited(0) ? 0 : 1);
    // Word 27 is the connection's sent number and word 28 its received number; five messages each
    // way leave both at 5.
    say("numbers sent %d received %d", CcState::word(socket, 27), CcState::word(socket, 28));
    if (!path.empty()) ::unlink(path.c_str());
    return 0;
  });
  expectLines(o, {"received 10:0:1/1 11:1:1/1 12:1023:1/1 13:65536:1/1 14:1048579:1/1", "peer 0",
                  "numbers sent 5 received 5"});
}

TEST(CcTransfer, FramesBetweenPeersByEveryMethod) {
  // Every combination runs in its own child, and SCOPED_TRACE names the transport and method of
  // any failure.
  for (bool tcp : {false, true})
    for (std::string method : {"writev", "single", "split"}) {
      SCOPED_TRACE((tcp ? "tcp " : "local ") + method);
      roundTrip(tcp, method);
    }
}

TEST(CcTransfer, Structures) {
  Outcome o = commtest::runChild(noTwins(), [] {
    start();
    Pair p = localPair(pathFor("ss"));
    int32_t peer = connectionOver(p.peer);
    // A structure: 4 an integer, 5 a text.
    int32_t parent = cc_common_.base, length = 6;
    SsCodeTable<2> codes({{4, 1}, {5, 4}});
    int32_t sent = ss_define_(&parent, &length, codes.words);
    CcState::word(sent, 4) = 4242;
    CcState::setText(sent, 5, "velocity");
    int32_t scope = CcScope::ss, code = 3, zero = 0, status = 0;
    cc_send_(&peer, &scope, &code, &sent, &zero, &status);
    int32_t id = 0, n = 0, got = 0;
    // The received structure is created under parent, and its id is returned in id.
    cc_receive_(&p.socket, &scope, &got, &parent, &id, &n, &status);
    say("same order %d %d %d %s", status, got, CcState::word(id, 4), CcState::text(id, 5).c_str());
    // An empty body stands for structure 0.
    int32_t empty = 0;
    cc_send_(&peer, &scope, &code, &empty, &zero, &status);
    // id is set to -1 first, so reading back 0 shows that the receive itself wrote structure 0.
    id = -1;
    cc_receive_(&p.socket, &scope, &got, &parent, &id, &n, &status);
    say("empty %d %d id %d", status, n, id);
    return 0;
  });
  expectLines(o, {"same order 1 3 4242 velocity", "empty 1 0 id 0"});
}

TEST(CcTransfer, AStructureFromAPeerOfTheOtherByteOrder) {
  Outcome o = commtest::runChild(noTwins(), [] {
    start();
    Pair p = localPair(pathFor("ssother"));
    int32_t parent = cc_common_.base, length = 7;
    SsCodeTable<2> codes({{4, 1}, {5, 1}, {6, 9}});
    int32_t made = ss_define_(&parent, &length, codes.words);
    CcState::word(made, 4) = 77;
    CcState::word(made, 5) = -3;
    int32_t element = 6, three = 3;
    ss_alloc_(&made, &element, &three);
    // Elements 1 to 3 get 100, 111 and 122, since v grows by 11 at each step.
    for (int32_t k = 1, v = 100; k <= 3; ++k, v += 11) ss_putnth_(&made, &element, &k, &v);
    // Its image as a peer of the other byte order writes it.
    int32_t hold = holder(), k4 = 4, size = ss_size_(&made);
    // A block of the structure's size is allocated in the holder, and ss_unlocate_ writes the
    // structure's image into it.
    int32_t at = ss_alloc_(&hold, &k4, &size);
    ss_unlocate_(&made, &at);
    std::string image(reinterpret_cast<char const*>(&Ss32::word(at)), static_cast<size_t>(size) * 4);
    // Reversing each 4-byte word gives the image a writer of the other byte order would send. The
    // receiver must swap it back, and word 30 of the socket records that it switched.
    for (size_t k = 0; k + 4 <= image.size(); k += 4) std::reverse(image.begin() + static_cast<long>(k),
                                                                    image.begin() + static_cast<long>(k) + 4);
    writeAll(p.peer, frameOf({.code = 9, .sequence = 1, .type = CcRecord::ss, .otherOrder = true}, image));
    int32_t scope = CcScope::ss, code = 0, id = 0, n = 0, status = 0;
    cc_receive_(&p.socket, &scope, &code, &parent, &id, &n, &status);
    int32_t one = 1, two = 2, last = 3;
    say("rebuilt %d %d %d %d %d %d %d switched %d", status, code, CcState::word(id, 4), CcState::word(id, 5),
        ss_getnth_(&id, &element, &one), ss_getnth_(&id, &element, &two), ss_getnth_(&id, &element, &last),
        CcState::word(p.socket, 30));
    return 0;
  });
  expectLines(o, {"rebuilt 1 9 77 -3 100 111 122 switched 1"});
}

// Header cases from a raw writer, each on a fresh socket: the frames sent,
// then what each receive gives (code:nbytes:status) and the switched flag.
struct HeaderCase {
  char const* name;
  std::vector<std::string> frames;
  // When this is empty, all bytes are written at once.
  std::vector<size_t> pieces;  // the first bytes written in these pieces
  char const* expected;
};

std::vector<HeaderCase> headerCases() {
  using H = Header;
  // The expected strings show the rules: sequence 1, 3, 4 reports the gap on the second message
  // with status 1048576; after a bad magic number every later receive gives 4, even for a good
  // frame; end of file gives 2; a length larger than the bytes sent gives 1:5:2, keeping the five
  // bytes that came.
  return {
      {"same order", {frameOf(H{.code = 5, .sequence = 1}, "hello")}, {}, "5:5:1 switched 0"},
      {"other order", {frameOf(H{.code = 5, .sequence = 1, .otherOrder = true}, "hello")}, {}, "5:5:1 switched 1"},
      {"other order in pieces",
       {frameOf(H{.code = 6, .sequence = 1, .otherOrder = true}, "pieces"),
        frameOf(H{.code = 7, .sequence = 2, .otherOrder = true})},
       {1, 2, 3, 4, 5, 6},
       "6:6:1 7:0:1 switched 1"},
      // A writer that puts the type in the sequence half, or sends no number.
      {"type in the lower half", {frameOf(H{.code = 8, .sequence = 101, .type = 0}, "x")}, {}, "8:1:1 switched 0"},
      {"other order unnumbered",
       {frameOf(H{.code = 8, .sequence = 0, .type = 101, .otherOrder = true}, "y")},
       {},
       "8:1:1 switched 1"},
      {"a gap is lost",
       {frameOf(H{.code = 1, .sequence = 1}), frameOf(H{.code = 2, .sequence = 3}), frameOf(H{.code = 3, .sequence = 4})},
       {},
       "1:0:1 2:0:1048576 3:0:1 switched 0"},
      {"bad magic sticks",
       {frameOf(H{.magic = 1234, .code = 1}, "zz"), frameOf(H{.code = 2, .sequence = 1})},
       {},
       "0:0:4 0:0:4 switched 0"},
      {"end of file", {}, {}, "0:0:2 switched 0"},
      {"a header cut short", {frameOf(H{.code = 1, .sequence = 1}).substr(0, 9)}, {}, "0:0:2 switched 0"},
      {"a body longer than what comes", {frameOf(H{.nbytes = 1 << 30, .code = 1, .sequence = 1}, "short")}, {},
       "1:5:2 switched 0"},
      {"a negative length", {frameOf(H{.nbytes = -8, .code = 1, .sequence = 1})}, {}, "0:0:4 switched 0"},
  };
}

TEST(CcTransfer, HeadersFromARawWriter) {
  for (HeaderCase const& c : headerCases()) {
    // Every case reuses one path, since each runs in its own child and unlinks the path before it
    // returns.
    std::string path = pathFor("raw");
    Outcome o = commtest::runChild(noTwins(), [&c, path] {
      start();
      Pair p = localPair(path);
      commtest::Child writer([&] {
        commtest::RawPeer raw(p.peer);
        std::string all;
        for (std::string const& f : c.frames) all += f;
        raw.write(all, c.pieces);
        return 0;
      });
      ::close(p.peer);
      std::string line;
      // At least one receive is made, so the case with no frames still reads the end of file.
      size_t count = std::max<size_t>(c.frames.size(), 1);
      for (size_t k = 0; k < count; ++k) {
        Received r = receive(p.socket);
        line += std::to_string(r.code) + ":" + std::to_string(r.nbytes) + ":" + std::to_string(r.status) + " ";
      }
      writer.finish();
      say("%sswitched %d", line.c_str(), CcState::word(p.socket, 30));
      ::unlink(path.c_str());
      return 0;
    });
    EXPECT_TRUE(sawLine(o, c.expected)) << c.name << "\n" << o.describe();
    EXPECT_TRUE(o.exited(0)) << c.name << "\n" << o.describe();
    // The bad magic case also checks the header dump and the error report.
    if (std::string(c.name) == "bad magic sticks") {
      EXPECT_TRUE(o.saw(" CC_readhead: Dump of header.")) << o.describe();
      EXPECT_TRUE(o.saw(" CC_readhead: CC_MAGIC   1234 should be 1234554321")) << o.describe();
      EXPECT_TRUE(o.reported("error:CC_readhead:5:Bad magic number in message. Assuming CC_BROKEN")) << o.describe();
    }
  }
}

TEST(CcTransfer, ALyingLengthCommitsOnlyWhatArrives) {
  Outcome o = commtest::runChild(noTwins(), [] {
    start();
    Pair p = localPair(pathFor("lying"));
    // The header claims 1 << 30 bytes, but only the 10 bytes of "only these" follow.
    writeAll(p.peer, frameOf({.nbytes = 1 << 30, .code = 1, .sequence = 1}, "only these"));
    ::close(p.peer);
    static int32_t target = holder();
    int32_t element = 4, scope = 0, code = 0, n = 0, status = 0;
    cc_receive_(&p.socket, &scope, &code, &target, &element, &n, &status);
    // At most 16384 words held shows that the receive did not size its storage from the claimed
    // gigabyte. Status 2 is the end of file status, and n counts the 10 bytes that came.
    say("status %d bytes %d words held %s", status, n, ss_asize_(&target, &element) <= 65536 / 4 ? "few" : "many");
    return 0;
  });
  expectLines(o, {"status 2 bytes 10 words held few"});
}

// A bounded receive places at most its room (headers are never cut by it),
// drops the rest of a longer body and leaves the next message intact.
TEST(CcTransfer, ABoundedReceivePlacesNoByteBeyondItsRoom) {
  Outcome o = commtest::runChild(noTwins(), [] {
    start();
    Pair p = localPair(pathFor("bounded"));
    writeAll(p.peer, frameOf({.code = 7, .sequence = 1}, "0123456789") + frameOf({.code = 30, .sequence = 2}) +
                         frameOf({.code = 8, .sequence = 3}, "abc"));
    std::string line;
    for (int32_t room : {4, 0, 16}) {
      char buffer[24];
      // The dots show which bytes the receive left untouched. The buffer is larger than any room
      // used here.
      std::memset(buffer, '.', sizeof buffer);
      int32_t code = 0, n = 0, status = 0;
      CC_receivein(p.socket, 0, &code, buffer, room, &n, &status);
      line += std::to_string(code) + ":" + std::to_string(n) + ":" + std::to_string(status) + ":" +
              std::string(buffer, 12) + " ";
    }
    ::close(p.peer);
    say("%s", line.c_str());
    return 0;
  });
  // With room 4 only "0123" is placed, yet n reports all 10 bytes. The rest is dropped, so the
  // empty code 30 message and then "abc" come through intact.
  expectLines(o, {"7:10:1:0123........ 30:0:1:............ 8:3:1:abc......... "});
}

TEST(CcTransfer, SequenceNumbersWrapFrom32767To1) {
  Outcome o = commtest::runChild(noTwins(), [] {
    start();
    Pair p = localPair(pathFor("wrap"));
    int32_t peer = connectionOver(p.peer);
    int32_t none = 0, accepted = 0;
    cc_accept_(&p.socket, &none, &accepted);
    // Both sides near the end of the numbers.
    CcState::word(peer, 27) = 32765;
    CcState::word(p.socket, 28) = 32765;
    for (int k = 0; k < 3; ++k) send(peer, 1 + k, "n");
    std::string numbers;
    for (int k = 0; k < 3; ++k) {
      Received r = receive(p.socket);
      numbers += " " + std::to_string(r.code) + ":" + std::to_string(r.status) + ":" +
                 std::to_string(CcState::word(p.socket, 28));
    }
    say("received%s", numbers.c_str());
    // The frames on the wire carry 32767, then 1.
    int fd = CcState::word(p.socket, 11);
    // Starting from 32766, the next two sends put 32767 and then 1 on the wire.
    CcState::word(peer, 27) = 32766;
    send(peer, 7, "");
    send(peer, 8, "");
    std::string wire;
    for (int k = 0; k < 2; ++k) {
      char header[16];
      // Both bodies are empty, so each 16-byte read is exactly one header; MSG_WAITALL waits until
      // all 16 bytes are there.
      ssize_t got = ::recv(fd, header, 16, MSG_WAITALL);
      int32_t type;
      // Bytes 12 to 15 hold the word that carries the sequence half and the type half; type 101 is
      // expected in both.
      std::memcpy(&type, header + 12, 4);
      wire += " " + std::to_string(got) + ":" + std::to_string(CcRecord::sequence(type)) + ":" +
              std::to_string(CcRecord::typeHalf(type));
    }
    say("wire%s", wire.c_str());
    return 0;
  });
  expectLines(o, {"received 1:1:32766 2:1:32767 3:1:1", "wire 16:32767:101 16:1:101"});
}

TEST(CcTransfer, InterruptedWritesGoOn) {
  Outcome o = commtest::runChild(noTwins(), [] {
    start();
    Pair p = localPair(pathFor("eintr"));
    int32_t peer = connectionOver(p.peer);
    commtest::useScript();
    // The first three writev calls fail with EINTR; the send must retry each time and still
    // deliver the message.
    commtest::script().writev = {EINTR, EINTR, EINTR};
    int32_t status = send(peer, 4, pattern(100));
    Received r = receive(p.socket);
    say("status %d got %d:%d", status, r.code, r.nbytes);
    return 0;
  });
  // 116 is the 100-byte body plus the 16-byte header, and nothing was sent before the
  // interruptions.
  expectLines(o, {"status 1 got 4:100", " CC_dosend: Interupted: nbytes=116 nsent=0"});
  size_t interrupted = 0;
  // Each interruption is logged once, so exactly three lines are expected.
  for (size_t at = o.out.find("Interupted"); at != std::string::npos; at = o.out.find("Interupted", at + 1))
    ++interrupted;
  EXPECT_EQ(3u, interrupted);
}

// A peer that does not read, small buffers: a write that would block is
// tried three times, then the send is incomplete. A record resumed later
// keeps its number (the peer sees no gap), and a send that wrote nothing
// gives its number back.
TEST(CcTransfer, ABlockedSendIsIncompleteAndAResumedRecordKeepsItsNumber) {
  Outcome o = commtest::runChild(noTwins(), [] {
    start();
    std::string body = pattern(1 << 20);
    int32_t small = 4096, sizeStatus = 0, none = 0, accepted = 0;
    // Both ends get 4096-byte socket buffers after the accept, so a 1 MiB body cannot fit and
    // writes block unless the other side reads.
    auto blockingPair = [&](char const* name, int32_t& peer) {
      Pair p = localPair(pathFor(name));
      peer = connectionOver(p.peer);
      cc_accept_(&p.socket, &none, &accepted);
      CC_socksz(p.peer, small, &sizeStatus);
      CC_socksz(CcState::word(p.socket, 11), small, &sizeStatus);
      return p;
    };
    int32_t first = 0;
    blockingPair("blocked", first);
    commtest::useScript();
    // No one reads, so a no-wait send returns 16384, the incomplete status, and the sent number
    // stays 1.
    int32_t noWait = CcScope::noWait, status = send(first, 5, body, noWait);
    std::vector<size_t> const& sizes = commtest::script().writeSizes;
    size_t n = sizes.size();
    // The last three writes have the same size, smaller than the write before them: writing
    // stopped moving, and the same remainder was tried three times.
    bool threeAlike =
        n >= 4 && sizes[n - 1] == sizes[n - 2] && sizes[n - 2] == sizes[n - 3] && sizes[n - 4] > sizes[n - 3];
    say("send %d number %d three tries at the end %d", status, CcState::word(first, 27), threeAlike);

    // The record resumed until it is out, while the other side reads.
    int32_t peer = 0;
    Pair p = blockingPair("resumed", peer);
    cc_htoggle_(&peer, &noWait);
    int32_t scope = 0, code = 6, length = static_cast<int32_t>(body.size()), built = 0;
    // The record is built into scratch record 0 and then sent in parts by CC_dosend, which keeps
    // the running byte count in sent.
    cc_construct_(&peer, &scope, &code, &body[0], &length, &built);
    int32_t* record = CcRecord::scratch(0);
    int32_t sent = 0, one = 0;
    CC_dosend(peer, p.peer, record, &sent, &one);
    say("first part %d %s number %d", one, sent > 0 && sent < length ? "partly out" : "?", CcState::word(peer, 27));
    // The reader drains the socket in parallel, so the blocked record can finish; it expects the 1
    // MiB body and then the empty code 8 message.
    commtest::Child reader([&] {
      for (int k = 0; k < 2; ++k) {
        Received r = receive(p.socket);
        say("reader %d:%d:%d %s", r.code, r.nbytes, r.status, r.body == body || r.nbytes == 0 ? "whole" : "differs");
      }
      return 0;
    });
    // The loop runs until the body plus its 16-byte header is out, capped at a million calls. It
    // stops on any status other than 0 or incomplete.
    for (int calls = 0; sent < length + 16 && calls < 1000000; ++calls) {
      one = 0;
      CC_dosend(peer, p.peer, record, &sent, &one);
      if (one != 0 && one != CcStatus::incomplete) break;
    }
    // The number is still 1 after many partial sends, so the record kept the number it had when it
    // started.
    say("resumed %s number %d", sent == length + 16 ? "whole" : "not whole", CcState::word(peer, 27));
    // Nothing written: the number is given back.
    commtest::script().writev = {EAGAIN, EAGAIN, EAGAIN};
    int32_t seven = 7, zero = 0, blocked = 0;
    cc_construct_(&peer, &scope, &seven, nullptr, &zero, &built);
    sent = 0;
    CC_dosend(peer, p.peer, CcRecord::scratch(0), &sent, &blocked);
    say("nothing written %d number %d", blocked, CcState::word(peer, 27));
    int32_t wait = 0;
    cc_htoggle_(&peer, &wait);
    // Code 8 gets number 2, right after code 6, so the reader sees no gap and both messages report
    // status 1.
    int32_t last = send(peer, 8, "");
    say("next %d number %d", last, CcState::word(peer, 27));
    Outcome r = reader.finish();
    // The reader's lines are copied to this child's output, so expectLines can find them.
    std::fputs(r.out.c_str(), stdout);
    return 0;
  });
  expectLines(o, {"send 16384 number 1 three tries at the end 1", "first part 16384 partly out number 1",
                  "resumed whole number 1", "nothing written 16384 number 1", "next 1 number 2",
                  "reader 6:1048576:1 whole", "reader 8:0:1 whole"});
}

TEST(CcTransfer, StatisticsCarryAtAThousandMillion) {
  Outcome o = commtest::runChild({{"CC_TWINNING", "no"}, {"CC_STATISTICS", "yes"}}, [] {
    start();
    Pair p = localPair(pathFor("stats"));
    int32_t peer = connectionOver(p.peer);
    int32_t base = cc_common_.base;
    // The byte counters start just below a thousand million. Sent: 999999990 + (20+16) + (0+16) =
    // 1000000042, giving 42 with a carry of 1 in word 54. Read: 999999999 + 52 gives 51 with a
    // carry of 1 in word 60.
    CcState::word(base, 53) = 999999990;
    CcState::word(base, 59) = 999999999;
    send(peer, 1, pattern(20));
    receive(p.socket);
    send(peer, 2, "");
    receive(p.socket);
    say("sent messages %d bytes %d %d", CcState::word(base, 51), CcState::word(base, 53), CcState::word(base, 54));
    say("read messages %d bytes %d %d", CcState::word(base, 57), CcState::word(base, 59), CcState::word(base, 60));
    // With twinning off, the twin counters stay 0.
    say("twin %d %d %d %d", CcState::word(base, 52), CcState::word(base, 55), CcState::word(base, 58),
        CcState::word(base, 61));
    return 0;
  });
  expectLines(o, {"sent messages 2 bytes 42 1", "read messages 2 bytes 51 1", "twin 0 0 0 0"});
}

}  // namespace
