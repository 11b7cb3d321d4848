/*
 * These tests drive a VerboseCommChan over Probe, a memory channel that exposes its stored
 * time-outs, records the peer addresses it is given and can make accept throw. The fixture traces
 * into an ostringstream. take() returns the text written since the last call and clears it, with
 * every time replaced by T through untimed, so whole traces can be compared exactly. head() builds
 * the expected head line, which ends with the probe's address and the Ex time. Beyond the text
 * formats, the tests check which operations are left untraced, how the trace file is opened, and
 * that the wrapper keeps the wrapped channel alive.
 */
#include "client/VerboseCommChan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "client/CommChanAddress.h"
#include "client/testing/MemoryCommChan.h"
#include "utility/testing/TestDirectory.h"

namespace {

// A memory channel that shows its time-outs and can fail its accept.
class Probe : public MemoryCommChan {
 public:
  // The fixture passes true, so the probe swaps the bytes of what it receives.
  explicit Probe(bool swap = false) : MemoryCommChan(swap) {}
  // These read back the time-outs the channel stored, so a test can see that a setter reached the
  // wrapped channel.
  float miscTimeout() const { return myMiscTimeout; }
  float receiveTimeout() const { return myReceiveTimeout; }
  float sendTimeout() const { return mySendTimeout; }
  StatusType accept() override {
    // Throwing from accept shows that the head is written before the wrapped call runs.
    if (raise) throw UtlExcept("accept failed", "Probe::accept", __LINE__, __FILE__);
    return OK;
  }
  void setPeerAddresses(std::vector<hString> const& addresses) override { peers = addresses; }
  bool raise = false;
  std::vector<hString> peers;
};

// The wrapper writes pointers as void const*, so formatting them the same way here gives matching
// text.
std::string pointer(void const* p) {
  std::ostringstream out;
  out << p;
  return out.str();
}

// The trace with every time replaced by T.
std::string untimed(std::string const& trace) {
  // The number pattern also accepts a sign and an exponent, because the stream prints small
  // durations in scientific notation. "(Ex.3.2e-06 sec.)" becomes "(Ex.T sec.)".
  static std::regex const time("\\((Ex|In)\\.[-0-9.e+]+ sec\\.\\)");
  return std::regex_replace(trace, time, "($1.T sec.)");
}

class VerboseCommChanTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so myOut and myHandle exist before myTrace uses
  // them. myTrace's constructor writes the banner, which is why most tests start with take().
  VerboseCommChanTest() : myProbe(new Probe(true)), myHandle(myProbe), myTrace(myHandle, myOut, hString()) {}

  // The trace written since the last call.
  std::string take() {
    std::string all = untimed(myOut.str());
    // Setting the string to empty clears what was written, so the next take() returns only newer
    // text.
    myOut.str("");
    return all;
  }
  // The address in every head line is the wrapped probe's, not the wrapper's.
  std::string chan() const { return pointer(myProbe); }
  // A head line completed by the external time.
  std::string head(std::string const& text) const { return text + chan() + " (Ex.T sec.)\n"; }

  Probe* myProbe;
  std::ostringstream myOut;
  hHandle<CommChan> myHandle;
  VerboseCommChan myTrace;
};

TEST_F(VerboseCommChanTest, ConstructionWritesTheWrappedChannel) {
  EXPECT_EQ(take(), "\nVerboseCommChan: wrapping " + chan() + "\n");
}

TEST_F(VerboseCommChanTest, TypedTransfersAreTracedWithTheirStatus) {
  struct Case {
    char const* name;
    std::function<CommChan::StatusType(CommChan&, void*)> call;
  };
  std::vector<Case> cases = {
      {"sendBool", [](CommChan& c, void* p) { return c.sendBool(static_cast<bool*>(p), 1); }},
      {"receiveBool", [](CommChan& c, void* p) { return c.receiveBool(static_cast<bool*>(p), 1); }},
      {"sendChar8", [](CommChan& c, void* p) { return c.sendChar8(static_cast<char*>(p), 1); }},
      {"receiveChar8", [](CommChan& c, void* p) { return c.receiveChar8(static_cast<char*>(p), 1); }},
      {"sendInt8", [](CommChan& c, void* p) { return c.sendInt8(static_cast<signed char*>(p), 1); }},
      {"receiveInt8", [](CommChan& c, void* p) { return c.receiveInt8(static_cast<signed char*>(p), 1); }},
      {"sendInt16", [](CommChan& c, void* p) { return c.sendInt16(static_cast<short*>(p), 1); }},
      {"receiveInt16", [](CommChan& c, void* p) { return c.receiveInt16(static_cast<short*>(p), 1); }},
      {"sendUInt8", [](CommChan& c, void* p) { return c.sendUInt8(static_cast<unsigned char*>(p), 1); }},
      {"receiveUInt8", [](CommChan& c, void* p) { return c.receiveUInt8(static_cast<unsigned char*>(p), 1); }},
      {"sendUInt16", [](CommChan& c, void* p) { return c.sendUInt16(static_cast<unsigned short*>(p), 1); }},
      {"receiveUInt16", [](CommChan& c, void* p) { return c.receiveUInt16(static_cast<unsigned short*>(p), 1); }},
      {"sendUInt32", [](CommChan& c, void* p) { return c.sendUInt32(static_cast<unsigned int*>(p), 1); }},
      {"receiveUInt32", [](CommChan& c, void* p) { return c.receiveUInt32(static_cast<unsigned int*>(p), 1); }},
      {"sendFloat32", [](CommChan& c, void* p) { return c.sendFloat32(static_cast<float*>(p), 1); }},
      {"receiveFloat32", [](CommChan& c, void* p) { return c.receiveFloat32(static_cast<float*>(p), 1); }},
      {"sendFloat64", [](CommChan& c, void* p) { return c.sendFloat64(static_cast<double*>(p), 1); }},
      {"receiveFloat64", [](CommChan& c, void* p) { return c.receiveFloat64(static_cast<double*>(p), 1); }},
  };
  // This discards the construction banner.
  take();
  // An 8-byte aligned buffer can be viewed as one element of any of these types, up to double.
  alignas(8) unsigned char buffer[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  for (Case const& c : cases) {
    // Eight bytes are enough for any one-element receive in the table.
    myProbe->feed(buffer, 8);
    EXPECT_EQ(c.call(myTrace, buffer), CommChan::OK) << c.name;
    EXPECT_EQ(take(), head("CommChan::" + std::string(c.name) + "(" + pointer(buffer) + ",1) ") +
                          "  CommChan::OK (In.T sec.)\n")
        << c.name;
    myProbe->rewind();
  }
  // Failures are traced by their text.
  myProbe->failSend(0, CommChan::BROKEN);
  // The status is traced as the text CommChan::status gives, here "CommChan::BROKEN".
  EXPECT_EQ(myTrace.sendFloat64(reinterpret_cast<double*>(buffer), 1), CommChan::BROKEN);
  EXPECT_EQ(take(), head("CommChan::sendFloat64(" + pointer(buffer) + ",1) ") + "  CommChan::BROKEN (In.T sec.)\n");
}

TEST_F(VerboseCommChanTest, IntegerTransfersShowTheFirstElement) {
  take();
  int ints[] = {7, 8};
  long long longs[] = {-9000000000LL};
  EXPECT_EQ(myTrace.sendInt32(ints, 2), CommChan::OK);
  // These 39 blanks match the indent the wrapper writes before a sent element 0.
  std::string blanks(39, ' ');
  EXPECT_EQ(take(), head("CommChan::sendInt32(" + pointer(ints) + ",2) ") + "\n" + blanks +
                        "array[0]:7\n  CommChan::OK (In.T sec.)\n");
  EXPECT_EQ(myTrace.sendInt64(longs, 1), CommChan::OK);
  EXPECT_EQ(take(), head("CommChan::sendInt64(" + pointer(longs) + ",1) ") + "\n" + blanks +
                        "array[0]:-9000000000\n  CommChan::OK (In.T sec.)\n");
  // The probe swaps: the first element shown is the one received.
  myProbe->feed({0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 1});
  int words[2];
  EXPECT_EQ(myTrace.receiveInt32(words, 2), CommChan::OK);
  EXPECT_EQ(take(),
            head("CommChan::receiveInt32(" + pointer(words) + ",2) ") + "  CommChan::OK array[0]:5 (In.T sec.)\n");
  EXPECT_EQ(myTrace.receiveInt64(longs, 1), CommChan::OK);
  EXPECT_EQ(take(),
            head("CommChan::receiveInt64(" + pointer(longs) + ",1) ") + "  CommChan::OK array[0]:1 (In.T sec.)\n");
  // Without elements there is no element to show.
  EXPECT_EQ(myTrace.sendInt32(ints, 0), CommChan::OK);
  EXPECT_EQ(take(), head("CommChan::sendInt32(" + pointer(ints) + ",0) ") + "  CommChan::OK (In.T sec.)\n");
  // A null array with a count of 0 writes no element either.
  EXPECT_EQ(myTrace.receiveInt64(nullptr, 0), CommChan::OK);
  EXPECT_EQ(take(), head("CommChan::receiveInt64(" + pointer(nullptr) + ",0) ") + "  CommChan::OK (In.T sec.)\n");
}

TEST_F(VerboseCommChanTest, OtherOperations) {
  take();
  struct Case {
    std::function<void()> call;
    std::string trace;
  };
  // The order matters: setSize(5) must run before getSize reads 5, and close comes after the
  // traced queries.
  std::vector<Case> cases = {
      {[&] { EXPECT_EQ(myTrace.accept(), CommChan::OK); },
       head("CommChan::accept() ") + "  CommChan::OK (In.T sec.)\n"},
      {[&] { myTrace.setSize(5); }, head("CommChan::setSize(5) ") + " (In.T sec.)\n"},
      {[&] { EXPECT_EQ(myTrace.getSize(), 5); }, head("CommChan::getSize() ") + "  Size=5 (In.T sec.)\n"},
      {[&] { EXPECT_STREQ(myTrace.getName(), "memory"); }, head("CommChan::getName() ") + "  memory (In.T sec.)\n"},
      {[&] { EXPECT_EQ(myTrace.getChannel(), -1); }, head("CommChan::getChannel() ") + "  -1 (In.T sec.)\n"},
      {[&] { EXPECT_STREQ(myTrace.getAddress().getFilename().c_str(), "memory"); },
       head("CommChan::getAddress() ") + "  Address:memory (In.T sec.)\n"},
      {[&] { EXPECT_TRUE(myTrace.waitOn(0.5f, CommChan::READ)); },
       head("CommChan::waitOn(0.5,CommChan::READ) ") + "  true (In.T sec.)\n"},
      {[&] { myTrace.waitOn(-1.0f, CommChan::WRITE); },
       head("CommChan::waitOn(-1,CommChan::WRITE) ") + "  true (In.T sec.)\n"},
      {[&] { myTrace.waitOn(2.25f, CommChan::WaitType(3)); },
       head("CommChan::waitOn(2.25,Unknown) ") + "  true (In.T sec.)\n"},
      {[&] { myTrace.close(); }, head("CommChan::close() ") + " (In.T sec.)\n"},
      // Neither traced: the flag and the time-outs.
      {[&] { EXPECT_TRUE(myTrace.getSwap()); }, ""},
      {[&] { myTrace.setMiscTimeout(0.25f); }, ""},
  };
  for (Case const& c : cases) {
    c.call();
    EXPECT_EQ(take(), c.trace);
  }
}

TEST_F(VerboseCommChanTest, SwapsShowTheValueBeforeAndAfter) {
  take();
  // 0x01020304 is 16909060, and byte-swapped it becomes 0x04030201, which is 67305985.
  int one = 0x01020304;
  long long eight = 0x0102030405060708LL;
  myTrace.swapBytes(one);
  EXPECT_EQ(take(), head("CommChan::swapBytesInt32(16909060) ") + "  after swap:67305985 (In.T sec.)\n");
  myTrace.swapBytes(eight);
  EXPECT_EQ(take(),
            head("CommChan::swapBytesInt64(72623859790382856) ") + "  after swap:578437695752307201 (In.T sec.)\n");
  short s[] = {0x0102};
  unsigned short us[] = {0x0102};
  int i[] = {0x01020304};
  unsigned int ui[] = {0x01020304u};
  long long l[] = {0x0102030405060708LL};
  float f[] = {1.0f};
  double d[] = {1.0};
  struct Case {
    std::function<void()> call;
    std::string word;
    void const* data;
    char const* before;
    char const* after;
  };
  std::vector<Case> cases = {
      {[&] { myTrace.swapBytes(s, 1); }, "Int16", s, "258", "513"},
      {[&] { myTrace.swapBytes(us, 1); }, "UInt16", us, "258", "513"},
      {[&] { myTrace.swapBytes(i, 1); }, "Int32", i, "16909060", "67305985"},
      {[&] { myTrace.swapBytes(ui, 1); }, "UInt32", ui, "16909060", "67305985"},
      {[&] { myTrace.swapBytes(l, 1); }, "Int64", l, "72623859790382856", "578437695752307201"},
      // Floating-point values with the stream's default six significant digits.
      {[&] { myTrace.swapBytes(f, 1); }, "Float32", f, "1", "4.6006e-41"},
      {[&] { myTrace.swapBytes(d, 1); }, "Float64", d, "1", "3.03865e-319"},
  };
  for (Case const& c : cases) {
    c.call();
    std::string trace = take();
    EXPECT_EQ(trace, head("CommChan::swapBytes" + c.word + "s(" + pointer(c.data) + ",1) ") +
                         "  Before swap array[0]:" + c.before + "\n  After  swap array[0]:" + c.after +
                         " (In.T sec.)\n")
        << c.word;
  }
  // A count of 0 writes no before or after line.
  myTrace.swapBytes(s, 0);
  EXPECT_EQ(take(), head("CommChan::swapBytesInt16s(" + pointer(s) + ",0) ") + " (In.T sec.)\n");
}

TEST_F(VerboseCommChanTest, TimeoutsReachTheWrappedChannel) {
  take();
  myTrace.setMiscTimeout(1.5f);
  myTrace.setReceiveTimeout(2.5f);
  myTrace.setSendTimeout(3.5f);
  EXPECT_EQ(myProbe->miscTimeout(), 1.5f);
  EXPECT_EQ(myProbe->receiveTimeout(), 2.5f);
  EXPECT_EQ(myProbe->sendTimeout(), 3.5f);
  // Setting the time-outs writes nothing to the trace.
  EXPECT_EQ(take(), "");
}

TEST_F(VerboseCommChanTest, PeerAddressesReachTheWrappedChannelUntraced) {
  take();
  myTrace.setPeerAddresses({hString("10.1.2.3"), hString("127.0.0.1")});
  ASSERT_EQ(myProbe->peers.size(), 2u);
  EXPECT_STREQ(myProbe->peers[1].c_str(), "127.0.0.1");
  EXPECT_EQ(take(), "");
}

TEST_F(VerboseCommChanTest, RaisedErrorsPassAfterTheHead) {
  take();
  myProbe->raise = true;
  EXPECT_THROW(myTrace.accept(), UtlExcept);
  // The trace stops after the head line: no status and no In time are written.
  EXPECT_EQ(take(), head("CommChan::accept() "));
}

TEST(VerboseCommChan, TracesToAFileThatItEmptiesFirst) {
  TestDirectory dir;
  std::string file = dir.write("chan.log", "old contents\n");
  std::ostringstream unused;
  Probe* probe = new Probe();
  {
    hHandle<CommChan> handle(probe);
    {
      // The inner scope destroys the wrapper, which deletes and so flushes the file stream before
      // the file is read.
      VerboseCommChan trace(handle, unused, hString(file.c_str()));
      trace.close();
    }
    EXPECT_EQ(handle.getMasterReferenceCount(), 1);  // the decorator let go of its handle
  }
  std::string text = untimed(TestDirectory::read(file));
  EXPECT_EQ(text, "\nVerboseCommChan: wrapping " + pointer(probe) + "\nCommChan::close() " + pointer(probe) +
                      " (Ex.T sec.)\n (In.T sec.)\n");
  // When a file name is given, nothing goes to the stream that was passed in.
  EXPECT_EQ(unused.str(), "");
}

TEST(VerboseCommChan, AFileThatCannotBeOpenedLosesTheTrace) {
  std::ostringstream unused;
  hHandle<CommChan> handle(new Probe());
  // The open fails because the directory does not exist; the trace is not sent to the given stream
  // instead.
  VerboseCommChan trace(handle, unused, hString("/no-such-directory/chan.log"));
  trace.close();
  EXPECT_EQ(unused.str(), "");
}

TEST(VerboseCommChan, TraceFileIsTheOwnersAndNeverReachedThroughALink) {
  TestDirectory dir;
  std::ostringstream unused;
  hHandle<CommChan> handle(new Probe());
  std::string made = dir.file("made.log");
  {
    // With a umask of 0, the 0600 checked below comes only from the mode passed to open.
    mode_t old = ::umask(0);
    VerboseCommChan trace(handle, unused, hString(made.c_str()));
    ::umask(old);
    trace.close();
  }
  struct stat s;
  ASSERT_EQ(::lstat(made.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0600u);
  EXPECT_NE(TestDirectory::read(made), "");
  // A link in the file's place (to a file of someone else's, say) is not
  // followed: the file it names stays as it was, and nothing is traced.
  std::string target = dir.write("target", "keep\n");
  std::string link = dir.file("link.log");
  // O_NOFOLLOW makes the open of the link fail, so the wrapper traces into a failed stream and the
  // target file stays untouched.
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  {
    VerboseCommChan trace(handle, unused, hString(link.c_str()));
    trace.close();
  }
  EXPECT_EQ(TestDirectory::read(target), "keep\n");
  EXPECT_EQ(unused.str(), "");
}

TEST(VerboseCommChan, HoldsTheWrappedChannelAlive) {
  std::ostringstream out;
  Probe* probe = new Probe();
  hHandle<CommChan> outer;
  {
    hHandle<CommChan> handle(probe);
    // The wrapper keeps its own handle, so the probe is still usable after the local handle goes
    // out of scope.
    outer = hHandle<CommChan>(new VerboseCommChan(handle, out, hString()));
  }
  probe->feed({1, 2});
  unsigned char bytes[2];
  EXPECT_EQ(outer->receiveUInt8(bytes, 2), CommChan::OK);
  EXPECT_EQ(bytes[1], 2);
}

}  // namespace
