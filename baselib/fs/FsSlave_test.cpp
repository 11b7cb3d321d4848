// Remote files against a slave played by the test over a real CC channel.
#include "baselib/fs/FsSlave.h"

#include <gtest/gtest.h>

#include "baselib/fs/FsRemote.h"
#include "baselib/fs/SiteParameters.h"
#include "baselib/fs/testing/FakeSlave.h"
#include "baselib/fs/testing/FsTestSupport.h"
#include "utility/UtlExcept.h"

using namespace FsTest;

namespace {

void startUp() {
  int32_t status = 0;
  sg_open_(" ", &status, 1);
  FsSlaves::setStarter(FakeSlave::start);
}

// The slave's side of an open: the parameters, the open request answered
// with status 1 and the path, then the ident image.
void serveOpen(SlavePeer& s, std::string const& image, int32_t recordLength = 0) {
  // Only suited to the first open on a slave: the parameters message comes before it, whereas a
  // later open on the same channel arrives alone (see the slot test).
  commtest::Frame params = s.next();
  commtest::Frame open = s.next();
  std::string reply = open.body;
  // The reply is the request sent back with two words patched: the record length at byte 136 and
  // the status at byte 148.
  reply.replace(136, 4, word(recordLength));
  reply.replace(148, 4, word(1));
  s.reply(FsSlave::open, reply);
  s.reply(FsSlave::opened, image, CcRecord::ss);
  (void)params;
}

// Answers a read request: the data in messages of the sizes given, then the reply.
void serveRead(SlavePeer& s, std::string const& data, int32_t status = 1) {
  commtest::Frame request = s.next();
  // An empty read gets no data message, only the reply.
  if (!data.empty()) s.reply(FsSlave::data, data);
  std::string reply = request.body;
  // The reply echoes the request, with the count delivered at byte 12 and the status at byte 20.
  reply.replace(12, 4, word(static_cast<int32_t>(data.size())));
  reply.replace(20, 4, word(status));
  // Byte 8 of the request is the count asked. Only a short delivery is followed by FS_RF_NOMORE
  // before the reply, such as 100 of 300 in the first test, or 0 of 300 on the second read.
  if (static_cast<int32_t>(data.size()) < wordAt(request.body, 8)) s.reply(FsSlave::nomore);
  s.reply(FsSlave::read, reply);
}

// Opens the stream file and reads 16 bytes from it: the reason the read failed, empty when it did not.
std::string failedRead(std::string const& name) {
  Opened o = openFile(name, FS_C | FS_STATUS);
  std::vector<char> buffer(16);
  int32_t done = 0;
  try {
    // Used where the slave goes away during the read, so the read throws UtlExcept and its reason
    // is returned.
    readAt(o.ident, 0, buffer.data(), 16, done);
  } catch (UtlExcept const& e) {
    return e.getReason().c_str();
  }
  return "";
}

// Replies to a request with the words given at their offsets.
void answer(SlavePeer& s, int32_t code, std::vector<std::pair<size_t, int32_t>> const& words) {
  // Takes the next request and sends it back under the given code with each (offset, value) word
  // overwritten. For example, {{8, 1}} answers a close with status 1 at byte 8.
  commtest::Frame f = s.next();
  std::string body = f.body;
  for (auto const& w : words) body.replace(w.first, 4, word(w.second));
  s.reply(code, body);
}

// Filled by the slave script on the FakeSlave side and read by the test only after
// FakeSlave::join.
struct Log {
  // Message codes the slave received, in order.
  std::vector<int32_t> codes;
  // Sizes of the data messages that carried the write.
  std::vector<int32_t> dataSizes;
  // The leading 128 bytes of a request body, the path field.
  std::vector<std::string> bodies;
};

}  // namespace

// One slave serves three spellings of one host: the open names Localhost, the exists call names
// LOCALHOST, and the slave ends up recorded under localhost.
TEST(FsSlave, OpenReadWriteCloseAndQueriesGoToTheSlaveOfTheLowerCaseHost) {
  startUp();
  std::string image = FakeSlave::identImage(FS_C, FS_C);
  Log log;
  FakeSlave::scripts().push_back([&](SlavePeer& s) {
    serveOpen(s, image);
    serveRead(s, std::string(100, 'r'));  // 100 of 300 bytes, then FS_RF_NOMORE
    serveRead(s, "");                      // nothing left
    commtest::Frame w = s.next();
    int32_t total = 0;
    // Byte 8 of the write request is the count to come; data messages are taken until that many
    // bytes have arrived.
    while (total < wordAt(w.body, 8)) {
      commtest::Frame d = s.next();
      log.dataSizes.push_back(d.nbytes());
      total += d.nbytes();
    }
    std::string reply = w.body;
    reply.replace(12, 4, word(total));
    reply.replace(20, 4, word(1));
    s.reply(FsSlave::write, reply);
    commtest::Frame e = s.next();
    // The first 128 bytes of the exists request are the path without its host, padded out as
    // field() pads it.
    log.bodies.push_back(e.body.substr(0, 128));
    std::string exists = e.body;
    // A word of -1 at byte 128 is what fs_exist_ hands back to its caller below.
    exists.replace(128, 4, word(-1));
    s.reply(FsSlave::exists, exists);
    commtest::Frame c = s.next();
    std::string closed = c.body;
    closed.replace(8, 4, word(1));
    s.reply(FsSlave::close, closed);
    // s.codes holds every code the slave received on this channel.
    log.codes = s.codes;
  });
  std::string name = "Localhost:/data/x";
  Opened o = openFile(name, FS_C | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS) << names(o.status);
  std::vector<char> buffer(300);
  int32_t done = 0;
  EXPECT_EQ(readAt(o.ident, 0, buffer.data(), 300, done), FS_SUCCESS);
  EXPECT_EQ(done, 100);
  EXPECT_EQ(std::string(buffer.data(), 100), std::string(100, 'r'));
  EXPECT_EQ(readAt(o.ident, 0, buffer.data(), 300, done), FS_SUCCESS);
  EXPECT_EQ(done, 0);
  // 2500000 bytes are more than one data message holds, so the write goes out in pieces.
  std::vector<char> out(2500000, 'w');
  EXPECT_EQ(writeAt(o.ident, 0, out.data(), static_cast<int32_t>(out.size()), done), FS_SUCCESS);
  EXPECT_EQ(done, 2500000);
  EXPECT_EQ(fs_exist_("LOCALHOST:/data/y", 17), -1);
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  FakeSlave::join();
  // Parameters 43, open 1, two reads 3, write 4, three data messages 7, exists 8 and close 5.
  EXPECT_EQ(log.codes, (std::vector<int32_t>{43, 1, 3, 3, 4, 7, 7, 7, 8, 5}));
  // Pieces of at most 1048548 bytes: 2 × 1048548 = 2097096, which leaves 402904 for the last
  // piece.
  EXPECT_EQ(log.dataSizes, (std::vector<int32_t>{1048548, 1048548, 402904}));
  EXPECT_EQ(log.bodies, (std::vector<std::string>{field("/data/y", 128)}));
  // Closing the only remote file leaves no remote count behind.
  EXPECT_EQ(FsRoot::get().remoteCount, 0);
  EXPECT_EQ(FsSlave::all().size(), 1u);
  // All three spellings reached this one slave, recorded in lower case.
  EXPECT_EQ(FsSlave::all()[0]->askedHost, "localhost");
}

// Each case runs in a death-test child, so a call that ended the process would show as a wrong
// exit code. The child exits 0 only when the read threw and nothing past the 16 bytes asked was
// written.
TEST(FsSlave, ProtocolViolationsFailTheCallNeverTheProcess) {
  struct Case {
    char const* what;
    std::function<void(SlavePeer&)> answer;
    char const* report;
  };
  std::vector<Case> cases = {
      {"data beyond the room left",
       [](SlavePeer& s) {
         s.next();
         // 64 bytes answer a read of 16.
         s.reply(FsSlave::data, std::string(64, 'x'));
       },
       "Rfslave sent 64 bytes of FS_RF_DATA where 16 fit."},
      {"an unknown request", [](SlavePeer& s) {
         s.next();
         // The unknown reply carries the code the slave did not recognize.
         s.reply(FsSlave::unknown, word(FsSlave::read));
       },
       "Rfslave did not recognize FS_RF_READ message."},
      {"a slave that aborts", [](SlavePeer& s) {
         s.next();
         // The abort message has no body.
         s.reply(FsSlave::exitCode);
       },
       "Rfslave had to abort."},
      {"a short count after no more data", [](SlavePeer& s) {
         commtest::Frame r = s.next();
         s.reply(FsSlave::data, std::string(8, 'x'));
         // 8 bytes arrive and FS_RF_NOMORE follows, but the reply below claims 7, so the count and
         // the data disagree.
         s.reply(FsSlave::nomore);
         std::string reply = r.body;
         reply.replace(12, 4, word(7));
         s.reply(FsSlave::read, reply);
       },
       "Need code bad nbytes."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // c.report must appear in the child's stderr for the case to pass.
    EXPECT_EXIT(
        {
          startUp();
          std::string image = FakeSlave::identImage(FS_C, FS_C);
          FakeSlave::scripts().push_back([&](SlavePeer& s) {
            serveOpen(s, image);
            c.answer(s);
            s.peer.atEnd();
          });
          Opened o = openFile("localhost:/data/x", FS_C | FS_STATUS);
          std::vector<char> buffer(16 + 64, 'b');
          int32_t done = 0;
          bool failed = false;
          try {
            // Only 16 bytes are asked while the 64 bytes after them are filled with 'b'; a change
            // in any of them would mean data was written beyond the room left.
            readAt(o.ident, 0, buffer.data(), 16, done);
          } catch (UtlExcept const&) {
            failed = true;
          }
          bool untouched = std::string(buffer.data() + 16, 64) == std::string(64, 'b');
          std::fprintf(stderr, "failed=%d untouched=%d\n", failed, untouched);
          FakeSlave::detach();
          std::exit(failed && untouched ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), c.report);
  }
}

// With SG_FS_REMBUF set, reads of a variable-length record file take a whole batch from one
// vlrread reply and serve its records one call at a time.
TEST(FsSlave, VlrBatchesAreCheckedBeforeAnyRecordIsServed) {
  setenv("SG_FS_REMBUF", "yes", 1);
  startUp();
  std::string image = FakeSlave::identImage(FS_VLR, FS_VLR);
  // Three records of lengths 10, -1 and 5: the third starts at byte 4 + 10.
  std::string batch = word(3) + "0123456789" + "ABCDE" + std::string(1, '\0');
  // The data part is 20 bytes: the count word, 10 + 5 record bytes and one pad byte, since the -1
  // record takes none. The table of (1, length) word pairs follows, the last record's pair first.
  batch.resize(20, '\0');
  batch += word(1) + word(5) + word(1) + word(-1) + word(1) + word(10);
  // The table claims a record of 500 bytes where only 4 bytes of data precede it.
  std::string bad = word(3) + std::string(4, 'x') + word(1) + word(500) + word(1) + word(-1) + word(1) + word(10);
  FakeSlave::scripts().push_back([&](SlavePeer& s) {
    serveOpen(s, image);
    // Only this one request is seen for the first three reads; the second and third records come
    // from the same batch.
    s.next();
    s.reply(FsSlave::vlrread, batch);
    s.next();
    s.reply(FsSlave::vlrread, bad);
    s.next();  // the resend
    s.reply(FsSlave::vlrread, bad);
    answer(s, FsSlave::close, {{8, 1}});
  });
  Opened o = openFile("localhost:/data/v.vlr", FS_VLR | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS) << names(o.status);
  char record[32] = {0};
  int32_t done = 0;
  readAt(o.ident, 0, record, 32, done);
  EXPECT_EQ(std::string(record, 10), "0123456789");
  readAt(o.ident, 0, record, 32, done);
  // The record of length -1 is passed on as a count of -1.
  EXPECT_EQ(done, -1);
  readAt(o.ident, 0, record, 32, done);
  EXPECT_EQ(done, 5);
  EXPECT_EQ(std::string(record, 5), "ABCDE");
  // A batch whose table points beyond its data is asked again, then refused.
  EXPECT_EQ(readAt(o.ident, 0, record, 32, done) & FS_ERROR, FS_ERROR);
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  FakeSlave::join();
}

TEST(FsSlave, SlotsGrowFailedClosesChangeNothingAndAsyncWritesReturnAtOnce) {
  startUp();
  std::string disk = FakeSlave::identImage(FS_DISK, FS_DISK, {{30, 4000}});
  std::string stream = FakeSlave::identImage(FS_C, FS_C);
  std::vector<std::string> writes;
  FakeSlave::scripts().push_back([&](SlavePeer& s) {
    serveOpen(s, disk, 4000);
    commtest::Frame o = s.next();  // the second open, in slot 2
    std::string reply = o.body;
    reply.replace(148, 4, word(1));
    s.reply(FsSlave::open, reply);
    s.reply(FsSlave::opened, stream, CcRecord::ss);
    // Byte 0 of an open request is the slot, expected to be 2 for this second file.
    writes.push_back(std::to_string(wordAt(o.body, 0)));
    commtest::Frame w = s.next();  // an asynchronous write of 4 records: no reply now
    // Byte 4 is the record and byte 16 the options; the test expects the FS_ASYNC bit set in them.
    writes.push_back(std::to_string(wordAt(w.body, 4)) + ":" + std::to_string(wordAt(w.body, 16) & FS_ASYNC));
    // The write's data arrives as one 16000-byte message.
    writes.push_back(std::to_string(s.next().nbytes()));
    // The slave sends no reply to the write itself; its outcome arrives as the answer to
    // fs_waitio_, with the count at byte 4 and the status at byte 8.
    answer(s, FsSlave::waitio, {{4, 16000}, {8, 1}});
    // The first close is refused; the next two succeed.
    answer(s, FsSlave::close, {{8, FS_ERROR}});
    answer(s, FsSlave::close, {{8, 1}});
    answer(s, FsSlave::close, {{8, 1}});
  });
  int32_t status = 0;
  // The name goes in as a 4096-byte blank-padded character field with its length, the way fs_open_
  // takes it.
  std::vector<char> field(4096, ' ');
  std::string name = "localhost:/data/d";
  std::memcpy(field.data(), name.data(), name.size());
  int32_t option = FS_DISK | FS_STATUS, recordLength = 4000, size = 0, d = 0;
  fs_open_(&option, field.data(), &recordLength, &size, &d, &status, 4096);
  ASSERT_EQ(status, FS_SUCCESS);
  FsSlave& slave = *FsSlave::all()[0];
  // One slot after the first open; opening a second file grows the table to seven.
  EXPECT_EQ(slave.slots.size(), 1u);
  Opened c = openFile("localhost:/data/c", FS_C | FS_STATUS);
  ASSERT_EQ(c.status, FS_SUCCESS);
  EXPECT_EQ(slave.slots.size(), 7u);
  std::vector<char> data(16000, 'q');
  int32_t done = 0;
  // The asynchronous write returns success and the full count although the slave has sent nothing
  // back yet.
  EXPECT_EQ(writeAt(d, 1, data.data(), 16000, done, FS_ASYNC), FS_SUCCESS);
  EXPECT_EQ(done, 16000);
  int32_t waited = 0;
  status = 0;
  fs_waitio_(&d, &waited, &status);
  EXPECT_EQ(waited, 16000);
  EXPECT_EQ(status, 1);
  // A close the slave refuses keeps the slot and the counts.
  int32_t before = FsRoot::get().openCount;
  // A refused close returns FS_ERROR and leaves the open count, the remote count and the ident's
  // file as they were, so the close can be tried again.
  EXPECT_EQ(closeFile(d) & FS_ERROR, FS_ERROR);
  EXPECT_EQ(FsRoot::get().openCount, before);
  EXPECT_EQ(FsRoot::get().remoteCount, 2);
  EXPECT_NE(FsSlave::fileOf(d), nullptr);
  EXPECT_EQ(closeFile(d), FS_SUCCESS);
  EXPECT_EQ(FsSlave::fileOf(d), nullptr);
  EXPECT_EQ(closeFile(c.ident), FS_SUCCESS);
  EXPECT_EQ(FsRoot::get().remoteCount, 0);
  FakeSlave::join();
  EXPECT_EQ(writes, (std::vector<std::string>{"2", "1:16384", "16000"}));
}

TEST(FsSlave, ARestartReopensFilesMarksTapesLostAndRepeatsTheRequest) {
  startUp();
  std::string disk = FakeSlave::identImage(FS_DISK, FS_DISK, {{30, 4000}});
  std::string tape = FakeSlave::identImage(FS_TAPE, FS_TAPE);
  std::vector<std::string> reopened;
  std::vector<int32_t> codes;
  FakeSlave::scripts().push_back([&](SlavePeer& s) {
    serveOpen(s, disk, 4000);
    commtest::Frame o = s.next();
    std::string reply = o.body;
    reply.replace(148, 4, word(1));
    s.reply(FsSlave::open, reply);
    s.reply(FsSlave::opened, tape, CcRecord::ss);
    // The script ends after taking the read, which breaks the channel; the next script plays the
    // restarted slave.
    s.next();  // the read that breaks the channel
  });
  FakeSlave::scripts().push_back([&](SlavePeer& s) {
    s.next();  // the parameters
    // One reopen for each file the lost slave had open, in slot order.
    for (int k = 0; k < 2; ++k) {
      commtest::Frame r = s.next();
      // Logged for each reopen: the slot at byte 0, the first 7 characters of the 128-byte path at
      // byte 4, the option word at 132 in hex, the record length at 136 and the next record at
      // 144.
      reopened.push_back(std::to_string(wordAt(r.body, 0)) + " " + r.body.substr(4, 128).substr(0, 7) + " 0x" +
                         [](int32_t v) { char b[16]; std::snprintf(b, sizeof b, "%x", v); return std::string(b); }(
                             wordAt(r.body, 132)) +
                         " " + std::to_string(wordAt(r.body, 136)) + " " + std::to_string(wordAt(r.body, 144)));
      std::string reply = r.body;
      // The reply is widened to 152 bytes so the status word at 148 fits.
      reply.resize(152, '\0');
      reply.replace(148, 4, word(1));
      s.reply(FsSlave::reopen, reply);
    }
    // The read that was lost is sent again and must be answered like the first one.
    serveRead(s, std::string(4000, 'n'));  // the repeated read
    answer(s, FsSlave::close, {{8, 1}});
    answer(s, FsSlave::close, {{8, 1}});
    codes = s.codes;
  });
  int32_t status = 0;
  std::vector<char> field(4096, ' ');
  std::string name = "localhost:/data/d";
  std::memcpy(field.data(), name.data(), name.size());
  int32_t option = FS_DISK | FS_CREATE | FS_DATA | FS_STATUS, recordLength = 4000, size = 0, d = 0;
  fs_open_(&option, field.data(), &recordLength, &size, &d, &status, 4096);
  ASSERT_EQ(status, FS_SUCCESS);
  // The disk's next record is set to 17 so the reopen can be seen carrying it.
  FsIdent::of(d).disk()->nextRecord = 17;
  Opened t = openFile("localhost:/dev/tape", FS_TAPE | FS_STATUS);
  ASSERT_EQ(t.status, FS_SUCCESS);
  std::vector<char> buffer(4000);
  int32_t done = 0;
  EXPECT_EQ(readAt(d, 0, buffer.data(), 4000, done), FS_SUCCESS);
  EXPECT_EQ(done, 4000);
  // The tape's next operation reports FS_LOST and goes nowhere.
  EXPECT_EQ(readAt(t.ident, 0, buffer.data(), 4000, done), FS_LOST);
  EXPECT_EQ(closeFile(d), FS_SUCCESS);
  EXPECT_EQ(closeFile(t.ident), FS_SUCCESS);
  FakeSlave::join();
  // The disk comes back with record length 4000 and next record 17, the tape with 0 and 0; the
  // tape still reports FS_LOST above.
  EXPECT_EQ(reopened, (std::vector<std::string>{"1 /data/d 0x403 4000 17", "2 /dev/ta 0x404 0 0"}));
  // Parameters, two reopens (39), the repeated read (3) and the two closes (5).
  EXPECT_EQ(codes, (std::vector<int32_t>{43, 39, 39, 3, 5, 5}));
  EXPECT_EQ(FsSlave::all()[0]->restarts, 1);
}

TEST(FsSlave, TheFifthRestartAsksTheOperatorAndNobodyAnswersFailsTheCall) {
  startUp();
  catchReports();
  std::string image = FakeSlave::identImage(FS_C, FS_C);
  FakeSlave::scripts().push_back([&](SlavePeer& s) {
    serveOpen(s, image);
    // The first slave ends on the read; each of the four scripts below ends after the first
    // message of its start.
    s.next();
  });
  for (int k = 0; k < 4; ++k) FakeSlave::scripts().push_back([](SlavePeer& s) { s.next(); });
  std::string text = failedRead("localhost:/data/x");
  EXPECT_NE(text.find("was lost 5 times and no operator could be asked"), std::string::npos) << text;
  EXPECT_EQ(FsSlave::all()[0]->restarts, 5);
  // The report is looked up among those caught since catchReports.
  EXPECT_TRUE(reported("Too many restarted rfslaves, seeking operator advice.")) << reportTexts().size();
  FakeSlave::detach();
}

TEST(FsSlave, AReopenAnsweredWithAnotherCodeEndsTheSlaveAndFailsTheCall) {
  startUp();
  std::string image = FakeSlave::identImage(FS_C, FS_C);
  std::vector<int32_t> codes;
  FakeSlave::scripts().push_back([&](SlavePeer& s) {
    serveOpen(s, image);
    s.next();
  });
  FakeSlave::scripts().push_back([&](SlavePeer& s) {
    // The restarted slave takes the parameters and the reopen, then answers the reopen under the
    // read code.
    s.next();
    s.next();
    s.reply(FsSlave::read, std::string(24, '\0'));
    // Code 6, the last message the slave sees, is sent as the client ends the slave.
    s.next();
    codes = s.codes;
  });
  std::string text = failedRead("localhost:/data/x");
  EXPECT_NE(text.find("Unexpected message from rfslave:FS_RF_READ"), std::string::npos) << text;
  FakeSlave::join();
  EXPECT_EQ(codes, (std::vector<int32_t>{43, 39, 6}));
}

TEST(FsSlave, EachThreadHasItsOwnSlaveOfAHost) {
  startUp();
  // Two scripts, because each of the two threads starts a slave of its own.
  FakeSlave::scripts().push_back([](SlavePeer& s) { s.next(); });
  FakeSlave::scripts().push_back([](SlavePeer& s) { s.next(); });
  FsSlave* mine = &fs_useslave_("LocalHost");
  FsSlave* other = nullptr;
  // Another thread asking for the same host gets a different slave.
  std::thread([&] { other = &fs_useslave_("localhost"); }).join();
  EXPECT_NE(mine, other);
  // Within one thread, the spelling of the host does not matter.
  EXPECT_EQ(&fs_useslave_("localhost"), mine);
  EXPECT_EQ(FsSlave::all().size(), 2u);
  EXPECT_NE(mine->thread, other->thread);
  FakeSlave::join();
}

TEST(FsSlave, SettingsAndOpensRefusedBeforeAnySlaveIsAsked) {
  struct Case {
    char const* what;
    std::vector<std::pair<char const*, char const*>> env;
    std::string name;
    int32_t option;
    int32_t status;       // the open's status when it returns
    char const* failure;  // the report when the call fails instead
  };
  std::vector<Case> cases = {
      {"FS_RFMAX of 0", {{"SG_FS_RFMAX", "0"}}, "localhost:/x", FS_C, 0,
       "SG parameter FS_RFMAX must be greater than 0."},
      {"a Fortran unit to write", {}, "localhost:/x", FS_FORTRAN | FS_STATUS, FS_CANTUSE, nullptr},
      {"an unknown host", {}, "no-such-host.invalid:/x", FS_C | FS_STATUS, 0, "is not a known host, check spelling."},
      {"a bad FS_REMBUF", {{"SG_FS_REMBUF", "maybe"}}, "localhost:/x", FS_C, 0, "FS_REMBUF"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case runs in its own child so its environment settings stay out of the others; the
    // empty stderr pattern accepts whatever the child printed.
    EXPECT_EXIT(
        {
          for (auto const& e : c.env) setenv(e.first, e.second, 1);
          startUp();
          std::string text;
          Opened o;
          try {
            // A case with a failure text passes when the open throws with that text. The others
            // must return the expected status and ident 0 without throwing, and every case must
            // leave the open count at 0.
            o = openFile(c.name, c.option);
          } catch (UtlExcept const& e) {
            text = e.getReason().c_str();
          }
          bool ok = c.failure != nullptr ? text.find(c.failure) != std::string::npos
                                         : text.empty() && o.status == c.status && o.ident == 0;
          std::fprintf(stderr, "status %d text %s\n", o.status, text.c_str());
          std::exit(ok && FsRoot::get().openCount == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(FsSlave, TheTransferBufferDoublesUnderFtinMuxOnlyWhileItFitsASignedCount) {
  // The buffer starts at 1 << 29. With FTIN_MUX set, the three opens, all failing at the unknown
  // host, leave it at 1 << 30: one doubling, since 1 << 31 does not fit a signed 32-bit count.
  setenv("SG_FS_RFBUFFER", "536870912", 1);
  setenv("FTIN_MUX", "1", 1);
  startUp();
  for (int k = 0; k < 3; ++k) {
    try {
      openFile("no-such-host.invalid:/x", FS_C | FS_STATUS);
    } catch (UtlExcept const&) {
    }
  }
  EXPECT_EQ(FsRfSettings::get().bufferSize, 1 << 30);
}

TEST(FsSlave, ReadsOfNothingAndTapeBlocksEndWithTheirFirstMessage) {
  startUp();
  std::string tape = FakeSlave::identImage(FS_TAPE, FS_TAPE);
  std::vector<int32_t> asked;
  FakeSlave::scripts().push_back([&](SlavePeer& s) {
    serveOpen(s, tape);
    // Nothing asked: no data, the reply's count.
    commtest::Frame r = s.next();
    // Byte 8 of the request is the count asked: 0 for the fs_rfread_ call below.
    asked.push_back(wordAt(r.body, 8));
    std::string reply = r.body;
    reply.replace(12, 4, word(0));
    reply.replace(20, 4, word(1));
    s.reply(FsSlave::read, reply);
    // A block of 40 bytes for 100 asked: one data message ends it.
    r = s.next();
    asked.push_back(wordAt(r.body, 8));
    // No FS_RF_NOMORE: for a tape, the one data message ends the block.
    s.reply(FsSlave::data, std::string(40, 't'));
    reply = r.body;
    reply.replace(12, 4, word(40));
    reply.replace(20, 4, word(1));
    s.reply(FsSlave::read, reply);
    // A block longer than the buffer is cut to it and reported.
    r = s.next();
    // 200 bytes for a read of 100.
    s.reply(FsSlave::data, std::string(200, 'u'));
    reply = r.body;
    reply.replace(12, 4, word(200));
    reply.replace(20, 4, word(1));
    s.reply(FsSlave::read, reply);
    answer(s, FsSlave::close, {{8, 1}});
  });
  Opened t = openFile("localhost:/dev/tape", FS_TAPE | FS_STATUS);
  ASSERT_EQ(t.status, FS_SUCCESS);
  std::vector<char> buffer(100 + 16, '.');
  int32_t record = 0, count = 0, done = 5, options = FS_SYNC, status = 0;
  done = 0;
  // A read of count 0 through fs_rfread_; it ends with done 0 and success.
  fs_rfread_(&t.ident, &record, buffer.data(), &count, &done, &options, &status);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_EQ(readAt(t.ident, 0, buffer.data(), 100, done), FS_SUCCESS);
  EXPECT_EQ(done, 40);
  status = readAt(t.ident, 0, buffer.data(), 100, done);
  // The block is cut to the 100 bytes asked and FS_OVERRUN is set; the 16 bytes past that room
  // keep their dots.
  EXPECT_EQ(status & FS_OVERRUN, FS_OVERRUN);
  EXPECT_EQ(done, 100);
  EXPECT_EQ(std::string(buffer.data() + 100, 16), std::string(16, '.'));
  EXPECT_EQ(closeFile(t.ident), FS_SUCCESS);
  FakeSlave::join();
  // The third request's count is not logged.
  EXPECT_EQ(asked, (std::vector<int32_t>{0, 100}));
}

TEST(FsSlave, TheShutdownClosesWhatItCanWhenASlaveCannotBeStartedAgain) {
  startUp();
  TestDirectory directory;
  Opened local = openFile(directory.file("local"), FS_C | FS_CREATE | FS_STATUS);
  ASSERT_EQ(local.status, FS_SUCCESS);
  std::string image = FakeSlave::identImage(FS_C, FS_C);
  // The slave serves the open and ends; no other slave can be started.
  FakeSlave::scripts().push_back([&](SlavePeer& s) { serveOpen(s, image); });
  Opened remote = openFile("localhost:/data/x", FS_C | FS_STATUS);
  ASSERT_EQ(remote.status, FS_SUCCESS);
  // The script has ended, and no script is left for a restart.
  FakeSlave::join();
  int32_t status = 0;
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  // fs_unwind_ reports the remote failure in the status without throwing, yet still closes the
  // local file and drops every slave.
  EXPECT_NO_THROW(fs_unwind_(&status));
  EXPECT_EQ(status & FS_ERROR, FS_ERROR);
  EXPECT_EQ(FsIdent::find(local.ident), nullptr);  // the local file was still closed
  EXPECT_TRUE(FsSlave::all().empty());
}
