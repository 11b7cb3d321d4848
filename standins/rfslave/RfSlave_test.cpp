// The remote-file slave stand-in, driven over a real CC channel with request
// frames built from the protocol's byte layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "baselib/base/ItemList.h"
#include "baselib/fs/testing/FsTestSupport.h"
#include "baselib/fs/testing/TapeTestSupport.h"
#include "standins/rfslave/testing/RfSlaveRun.h"
#include "utility/testing/TestDirectory.h"

namespace {

using namespace Fs;

// Message codes as the protocol numbers them.
enum : int32_t {
  // The slave answers each request under the request's own code, so a READ is answered by a
  // message with code READ. A wrong value here shows up as a code mismatch in the checks, not as a
  // failed send.
  OPEN = 1, OPENED = 2, READ = 3, WRITE = 4, CLOSE = 5, EXIT = 6, DATA = 7, EXISTS = 8, SETINFO = 9,
  SKIPREC = 10, VLRREAD = 15, SYNC = 16, UNKNOWN = 19, RM = 21, MV = 25, INFO = 26, RESEND = 27, GETINFO = 28,
  LSINFO = 29, NOMORE = 30, LOCKIT = 33, UNLOCKIT = 34, MKDIR = 35, REOPEN = 39, DATAOK = 41, WAITIO = 42,
  ISLOCKED = 47, PARTIALR = 48, LSINFO2 = 49
};

// The open request: slot 0, path 4, option 132, record length 136, size 140, drive 144, status 148.
std::string openBody(int32_t slot, std::string const& path, int32_t option, int32_t recordLength = 0,
                     int32_t size = 0) {
  // The path field runs from byte 4 to byte 131, 128 bytes in all. The drive word is -1 unless a
  // test overwrites it, as the drive case does with 3. Word 148 stays zero in the request, and the
  // slave fills it with the open's status in its reply.
  return Body(152).word(0, slot).text(4, path).word(132, option).word(136, recordLength).word(140, size)
      .word(144, -1).bytes;
}
// Read and write: slot 0, record 4, count 8, done 12, option 16, status 20.
std::string transferBody(int32_t slot, int32_t record, int32_t count, int32_t option = 0) {
  // The done word at 12 and the status word at 20 are left zero. The slave's reply fills them: the
  // tests read word 12 as the bytes moved and word 20 as the status.
  return Body(24).word(0, slot).word(4, record).word(8, count).word(16, option).bytes;
}

// Opens the file in the slot and checks both replies; the OPENED structure's id.
int32_t openIn(RfSlaveRun& slave, int32_t slot, std::string const& path, int32_t option, int32_t recordLength = 0,
               int32_t size = 0) {
  // The slave first echoes the 152-byte request with its status at word 148. It then sends a
  // separate OPENED structure. That structure must be taken off the channel here, or the next
  // request's reply would be read in its place.
  cctest::Received r = slave.ask(OPEN, openBody(slot, path, option, recordLength, size));
  EXPECT_EQ(r.code, OPEN);
  EXPECT_EQ(r.nbytes, 152);
  EXPECT_EQ(Body(r.body).word(148), FS_SUCCESS) << slave.log();
  int32_t code = 0;
  // nextStructure sets code to the structure's message code. The returned id is what the tests
  // index with Ss32::word: element 4 holds the object image, element 5 the file type.
  int32_t opened = slave.nextStructure(code);
  EXPECT_EQ(code, OPENED);
  EXPECT_NE(opened, 0);
  return opened;
}

// The close body is three words with the slot at byte 0. The status comes back in word 8 of the
// echoed body and is returned so callers can compare it.
int32_t closeIn(RfSlaveRun& slave, int32_t slot) {
  cctest::Received r = slave.ask(CLOSE, Body(12).word(0, slot).bytes);
  EXPECT_EQ(r.code, CLOSE);
  return Body(r.body).word(8);
}

// Sends a write and its data in chunks of the size; the reply.
cctest::Received writeIn(RfSlaveRun& slave, int32_t slot, int32_t record, std::string const& data, size_t chunk,
                         int32_t option = 0) {
  // The WRITE announces the whole length, then the data follows as DATA messages of at most chunk
  // bytes each. For 2,500,000 bytes in chunks of 1,048,548 this gives three messages: 1,048,548,
  // 1,048,548 and 402,904.
  slave.send(WRITE, transferBody(slot, record, static_cast<int32_t>(data.size()), option));
  for (size_t at = 0; at < data.size(); at += chunk) slave.send(DATA, data.substr(at, chunk));
  // An asynchronous write gets no reply of its own. An empty Received is returned, and the status
  // arrives later in answer to a WAITIO.
  if ((option & FS_ASYNC) != 0) return cctest::Received();
  return slave.next();
}

// What a read gave: the data messages' codes and bytes, and the reply.
struct ReadOutcome {
  // Codes of every message received for the read, in order, including the final one.
  std::vector<int32_t> codes;
  std::string data;
  // Stays an empty Body when the read ends with DATAOK, because then no READ reply follows.
  Body reply{0};
};

// The loop keeps reading while messages are DATA or NOMORE, since after NOMORE the READ reply
// still follows. DATAOK and READ both end it. DATAOK carries the last bytes as well as ending the
// exchange, so its body is appended before the loop stops.
ReadOutcome readIn(RfSlaveRun& slave, int32_t slot, int32_t record, int32_t count, int32_t option = 0) {
  ReadOutcome o;
  slave.send(READ, transferBody(slot, record, count, option));
  for (;;) {
    cctest::Received r = slave.next();
    o.codes.push_back(r.code);
    if (r.code == DATA || r.code == DATAOK) o.data += r.body;
    if (r.code == READ) o.reply = Body(r.body);
    if (r.code != DATA && r.code != NOMORE) break;
    // A cap on the number of messages, so a slave that never ends the exchange fails the test
    // instead of hanging it.
    if (o.codes.size() > 1000) break;
  }
  return o;
}

// For stream files, records count bytes from 1. Record 1 with count 2,500,000 reads the whole
// file, and record 2,499,901 is the 100th byte from the end.
TEST(RfSlave, StreamFileIsWrittenInChunksAndReadBack) {
  TestDirectory dir;
  std::string path = dir.file("x.dat"), data = cctest::pattern(2500000);
  RfSlaveRun slave;
  ASSERT_EQ(slave.accepted, CcStatus::success);
  int32_t opened = openIn(slave, 1, path, FS_C | FS_CREATE);
  // Element 5 holds only the type bit FS_C, without the FS_CREATE that was also sent.
  EXPECT_EQ(Ss32::word(opened + 5), FS_C);
  cctest::Received w = writeIn(slave, 1, 0, data, 1048548);
  EXPECT_EQ(w.code, WRITE);
  EXPECT_EQ(Body(w.body).word(12), 2500000);
  EXPECT_EQ(Body(w.body).word(20), FS_SUCCESS);
  EXPECT_EQ(closeIn(slave, 1), FS_SUCCESS);
  EXPECT_EQ(FsTest::readFile(path), data);

  // Read back: a full read ends with FS_RF_DATAOK, in buffer-sized messages.
  opened = openIn(slave, 2, path, FS_C | FS_READONLY);
  // The size in the object image: elements 8 and 9.
  int32_t object = Ss32::word(opened + 4);
  ASSERT_NE(object, 0);
  // The size is split into a low word, element 8, and a high word, element 9. 2,500,000 fits in
  // the low word, so the high word is 0.
  EXPECT_EQ(Ss32::word(object + 8), 2500000);
  EXPECT_EQ(Ss32::word(object + 9), 0);
  ReadOutcome all = readIn(slave, 2, 1, 2500000);
  EXPECT_EQ(all.codes, (std::vector<int32_t>{DATA, DATA, DATAOK}));
  EXPECT_TRUE(all.data == data);
  // At the end: 100 of 300 bytes, FS_RF_NOMORE, and the reply says 100.
  ReadOutcome tail = readIn(slave, 2, 2500000 - 100 + 1, 300);
  EXPECT_EQ(tail.codes, (std::vector<int32_t>{DATA, NOMORE, READ}));
  EXPECT_EQ(tail.data, data.substr(2500000 - 100));
  EXPECT_EQ(tail.reply.word(12), 100);
  // A read of 0 bytes gets the reply alone.
  ReadOutcome none = readIn(slave, 2, 0, 0);
  EXPECT_EQ(none.codes, std::vector<int32_t>{READ});
  EXPECT_EQ(none.reply.word(12), 0);
  EXPECT_TRUE(slave.logged("FS_RF_OPEN slot=2 path=" + path)) << slave.log();
  EXPECT_TRUE(slave.logged("FS_RF_READ slot=2 record=2499901 count=300")) << slave.log();

  // EXIT is answered with EXIT, after which the slave process ends with status 0.
  cctest::Received bye = slave.ask(EXIT, "");
  EXPECT_EQ(bye.code, EXIT);
  EXPECT_EQ(slave.exitCode(), 0);
}


// Each request is answered with the same code and a body of the request's length. The result sits
// at a fixed offset of that body.
TEST(RfSlave, NameRequestsAnswerAsTheLocalRoutines) {
  TestDirectory dir;
  std::string file = dir.file("a.dat"), moved = dir.file("b.dat"), sub = dir.file("sub");
  FsTest::writeFile(file, "abcd");
  RfSlaveRun slave;
  struct Case {
    char const* what;
    int32_t code;
    std::string body;
    size_t resultAt;
    int32_t expected;
  };
  // The cases run in order and build on one another. The move needs the file that the first case
  // saw, and the removal needs the moved file. EXISTS reports -1 for a file that is there and 0
  // for one that is not.
  std::vector<Case> const cases = {
      {"exists", EXISTS, Body(132).text(0, file).bytes, 128, -1},
      {"does not exist", EXISTS, Body(132).text(0, dir.file("none")).bytes, 128, 0},
      {"mkdir", MKDIR, Body(132).text(0, sub).bytes, 128, FS_SUCCESS},
      {"move", MV, Body(264).word(0, 1).text(4, file).text(132, moved).bytes, 260, FS_SUCCESS},
      {"moved away", EXISTS, Body(132).text(0, file).bytes, 128, 0},
      {"moved there", EXISTS, Body(132).text(0, moved).bytes, 128, -1},
      {"not locked", ISLOCKED, Body(136).text(0, moved).word(128, 0).bytes, 132, 0},
      {"remove", RM, Body(136).text(0, moved).word(128, 1).bytes, 132, FS_SUCCESS},
      {"removed", EXISTS, Body(132).text(0, moved).bytes, 128, 0},
  };
  for (Case const& c : cases) {
    cctest::Received r = slave.ask(c.code, c.body);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(r.body.size(), c.body.size()) << c.what;
    // For MV, the scope word 1 sits at byte 0, the source path at 4 and the target at 132, so the
    // result lands at 260. RM carries its extra word at 128 and its result at 132.
    EXPECT_EQ(Body(r.body).word(c.resultAt), c.expected) << c.what << "\n" << slave.log();
  }
  EXPECT_TRUE(FsTest::fileSize(sub) >= 0);
  // The space of the file system, in kilobytes: whole numbers and as floats.
  cctest::Received ls = slave.ask(LSINFO, Body(140).text(0, dir.path()).bytes);
  EXPECT_EQ(ls.code, LSINFO);
  EXPECT_GT(Body(ls.body).word(128), 0);
  EXPECT_GT(Body(ls.body).word(132), 0);
  cctest::Received ls2 = slave.ask(LSINFO2, Body(152).text(0, dir.path()).bytes);
  EXPECT_EQ(ls2.code, LSINFO2);
  EXPECT_EQ(ls2.nbytes, 152);
  // LSINFO2 gives the same figure as a double at byte 128. It is allowed to differ by up to 1 from
  // LSINFO's whole number.
  EXPECT_NEAR(Body(ls2.body).real8(128), Body(ls.body).word(128), 1.0);
  EXPECT_GT(Body(ls2.body).real8(144), 0.0);
  EXPECT_TRUE(slave.logged("FS_RF_MV scope=1 from=" + file + " to=" + moved)) << slave.log();
  // Read locks switched off: no reply is awaited, the next request is served.
  slave.send(52, Body(4).word(0, 1).bytes);
  EXPECT_EQ(slave.ask(EXISTS, Body(132).text(0, dir.path()).bytes).code, EXISTS);
  EXPECT_TRUE(slave.logged("FS_RF_DISABLERL flag=1")) << slave.log();
}

TEST(RfSlave, PropertiesAreAskedAndSetByIdentOrName) {
  TestDirectory dir;
  std::string path = dir.file("p.dat");
  FsTest::writeFile(path, std::string(1000, 'x'));
  RfSlaveRun slave;
  int32_t opened = openIn(slave, 3, path, FS_C);
  EXPECT_EQ(Ss32::word(Ss32::word(opened + 4) + 8), 1000);
  // By ident: the reply announces the list, FS_RF_INFO carries it.
  cctest::Received r = slave.ask(GETINFO, Body(140).word(0, 3).text(4, " ").word(132, FS_SIZE).bytes);
  EXPECT_EQ(r.code, GETINFO);
  EXPECT_EQ(Body(r.body).word(136), 1);
  int32_t code = 0, list = slave.nextStructure(code);
  EXPECT_EQ(code, INFO);
  ASSERT_NE(list, 0);
  EXPECT_EQ(ir_geti_(&list), 1000);
  // By name.
  r = slave.ask(GETINFO, Body(140).word(0, 0).text(4, path).word(132, FS_EXISTS).bytes);
  EXPECT_EQ(Body(r.body).word(136), 1);
  list = slave.nextStructure(code);
  EXPECT_EQ(code, INFO);
  EXPECT_EQ(ir_getl_(&list), -1);
  // Setting the position: the request, the list, then the reply with the status first.
  slave.send(SETINFO, Body(140).word(0, 3).text(4, " ").word(132, FS_POSITION).word(136, 0).bytes);
  // The position property counts bytes from 1: byte 901 is offset 900.
  int32_t format = 9, two = 2, low = 901, high = 0;
  // The list gets two elements: the low word of the position, then the high word.
  int32_t position = ir_new_(&format);
  ir_setn_(&position, &two);
  ir_puti_(&position, &low);
  ir_puti_(&position, &high);
  slave.sendStructure(INFO, position);
  r = slave.next();
  EXPECT_EQ(r.code, SETINFO);
  EXPECT_EQ(Body(r.body).word(0), FS_SUCCESS) << slave.log();
  // Record 0 reads from the current position. Position 901 is byte offset 900, so only 1000 - 900
  // = 100 of the 500 bytes asked for come back.
  ReadOutcome rest = readIn(slave, 3, 0, 500);
  EXPECT_EQ(rest.data.size(), 100u);
  EXPECT_EQ(rest.reply.word(12), 100);
  // A list that is not one is refused.
  slave.send(SETINFO, Body(140).word(0, 3).text(4, " ").word(132, FS_POSITION).bytes);
  // A plain four-byte DATA-like body in place of a structure is refused with FS_BADPARAM. The
  // slave keeps serving after that.
  slave.send(INFO, "abcd");
  r = slave.next();
  EXPECT_EQ(Body(r.body).word(0), FS_BADPARAM);
  EXPECT_TRUE(slave.logged("error: FS_RF_SETINFO expected the item list")) << slave.log();
}

TEST(RfSlave, DiskFileRecordsLocksPartialReadsAndReopening) {
  TestDirectory dir;
  std::string path = dir.file("d.dat");
  // Records of 4,000 bytes; the slave's buffer holds two of them.
  std::string area = dir.file("data");
  ::mkdir(area.c_str(), 0755);
  // The environment points the slave's data directory at a fresh subdirectory. The 9000 sets the
  // buffer the comment above refers to.
  RfSlaveRun slave({{"SG_FS_DATADIR", area}}, 9000);
  // Record length 4000 and size 30 go in words 136 and 140 of the open body. Element 30 of OPENED
  // reports the record length back.
  int32_t opened = openIn(slave, 1, path, FS_DISK | FS_CREATE, 4000, 30);
  EXPECT_EQ(Ss32::word(opened + 5), FS_DISK);
  EXPECT_EQ(Ss32::word(opened + 30), 4000);
  // The object image holds the header's 64 words from element 4.
  int32_t object = Ss32::word(opened + 4);
  ASSERT_NE(object, 0);
  // Element 1 is 68, that is 4 plus the header's 64 words. Header word 3 holds the record length.
  EXPECT_EQ(Ss32::word(object + 1), 68);
  EXPECT_EQ(Ss32::word(object + 4 + 3), 4000);
  std::string data = cctest::pattern(20 * 4000, 3);
  // Writing from record 1 in chunks of 8000 bytes sends ten DATA messages. The reply's done word
  // must show all 80,000 bytes.
  cctest::Received w = writeIn(slave, 1, 1, data, 8000, FS_SYNC);
  EXPECT_EQ(Body(w.body).word(12), 80000);
  EXPECT_EQ(Body(w.body).word(20), FS_SUCCESS) << slave.log();
  // Records 3 to 7 come in messages of two records, the last as FS_RF_DATAOK.
  ReadOutcome r = readIn(slave, 1, 3, 5 * 4000, FS_SYNC);
  EXPECT_EQ(r.codes, (std::vector<int32_t>{DATA, DATA, DATAOK}));
  EXPECT_TRUE(r.data == data.substr(2 * 4000, 5 * 4000));
  // Partial: bytes 8 to 19 of records 2 to 4.
  slave.send(PARTIALR, Body(28).word(0, 1).word(4, 8).word(8, 12).word(12, 2).word(16, 4).bytes);
  cctest::Received p = slave.next();
  EXPECT_EQ(p.code, DATAOK) << slave.log();
  EXPECT_TRUE(p.body == data.substr(4008, 12) + data.substr(8008, 12) + data.substr(12008, 12));
  // Locks.
  cctest::Received l = slave.ask(LOCKIT, Body(8).word(0, 1).bytes);
  EXPECT_EQ(l.code, LOCKIT);
  EXPECT_EQ(Body(l.body).word(4), FS_SUCCESS) << slave.log();
  l = slave.ask(UNLOCKIT, Body(8).word(0, 1).bytes);
  EXPECT_EQ(l.code, UNLOCKIT);
  EXPECT_EQ(Body(l.body).word(4), FS_SUCCESS);
  EXPECT_EQ(closeIn(slave, 1), FS_SUCCESS);
  // Reopened in a slot at record 17: the next sequential read is record 17.
  cctest::Received o = slave.ask(REOPEN, Body(148).word(0, 4).text(4, path).word(132, FS_DISK).word(136, 4000)
                                              .word(144, 17).bytes);
  EXPECT_EQ(o.code, REOPEN);
  EXPECT_EQ(o.nbytes, 152);
  EXPECT_EQ(Body(o.body).word(148), FS_SUCCESS) << slave.log();
  // Record 0 reads from the reopened position, record 17. That is bytes 64,000 to 67,999 of the
  // data written earlier.
  ReadOutcome next = readIn(slave, 4, 0, 4000, FS_SYNC);
  EXPECT_TRUE(next.data == data.substr(16 * 4000, 4000));
  EXPECT_TRUE(slave.logged("FS_RF_REOPEN slot=4 name=" + path + " option=0x3 reclen=4000 position=17"));
}

// A batch as the protocol lays it out: the count, the records' bytes, and the
// (status, length) pairs from the end, record 1's last.
struct Batch {
  // Read from word 0 of the body. It can exceed the number of pairs actually parsed when the body
  // is too short.
  int32_t count = 0;
  std::vector<std::pair<int32_t, int32_t>> pairs;  // record 1 first
  // Each record's bytes, cut from the body's front in order, one per pair.
  std::vector<std::string> records;
};

// Records are taken one after another from byte 4. Record k's pair is read from bytes.size() - 8k
// as status then length. A negative length counts as 0 bytes. If the count is negative or the
// pairs cannot fit, only count is set. For example, three records of 10, 3 and 5 bytes plus one
// end pair give 4 + 18 + 32 = 54 bytes, with record 1's pair at byte 46.
Batch batchOf(std::string const& bytes) {
  Batch b;
  Body body(bytes);
  b.count = body.word(0);
  if (b.count < 0 || 4 + 8 * static_cast<size_t>(b.count) > bytes.size()) return b;
  size_t at = 4;
  for (int32_t k = 1; k <= b.count; ++k) {
    size_t pair = bytes.size() - 8 * static_cast<size_t>(k);
    b.pairs.push_back({body.word(pair), body.word(pair + 4)});
    int32_t length = std::max(0, body.word(pair + 4));
    b.records.push_back(bytes.substr(at, static_cast<size_t>(length)));
    at += static_cast<size_t>(length);
  }
  return b;
}

// Writes the records in order into a new variable-length-record file and closes it. Each write and
// the close must report FS_SUCCESS.
std::string makeVlr(TestDirectory const& dir, std::vector<std::string> const& records) {
  std::string path = dir.file("v.vlr");
  FsTest::Opened o = FsTest::openFile(path, FS_VLR | FS_CREATE | FS_STATUS);
  for (std::string const& r : records) {
    int32_t done = 0;
    EXPECT_EQ(FsTest::writeAt(o.ident, 0, r.data(), static_cast<int32_t>(r.size()), done), FS_SUCCESS);
  }
  EXPECT_EQ(FsTest::closeFile(o.ident), FS_SUCCESS);
  return path;
}

TEST(RfSlave, VariableLengthRecordsComeInBatches) {
  TestDirectory dir;
  std::string path = makeVlr(dir, {"0123456789", "abc", "vwxyz"});
  RfSlaveRun slave;
  int32_t opened = openIn(slave, 1, path, FS_VLR | FS_READONLY);
  EXPECT_EQ(Ss32::word(opened + 5), FS_VLR);
  // The header's 128 words from element 4; the longest record at byte 300.
  int32_t object = Ss32::word(opened + 4);
  ASSERT_NE(object, 0);
  // Element 1 is 132, the header's 128 words plus 4. Header word 75, byte 300, holds 10, the
  // length of the longest record.
  EXPECT_EQ(Ss32::word(object + 1), 132);
  EXPECT_EQ(Ss32::word(object + 4 + 75), 10);
  cctest::Received r = slave.ask(VLRREAD, transferBody(1, 0, 100, FS_SYNC));
  EXPECT_EQ(r.code, VLRREAD);
  Batch b = batchOf(r.body);
  // The three records are followed by a fourth pair with a failing status and a negative length,
  // which marks the end of the file.
  ASSERT_EQ(b.count, 4) << slave.log();
  EXPECT_EQ(b.pairs[0], std::make_pair(FS_SUCCESS, 10));
  EXPECT_EQ(b.pairs[1], std::make_pair(FS_SUCCESS, 3));
  EXPECT_EQ(b.pairs[2], std::make_pair(FS_SUCCESS, 5));
  EXPECT_NE(b.pairs[3].first, FS_SUCCESS);
  EXPECT_LT(b.pairs[3].second, 0);
  // The third record starts at byte 4 + 10 + 3.
  EXPECT_EQ(r.body.substr(17, 5), "vwxyz");
  // 4 bytes of count, 18 bytes of records and four 8-byte pairs: 54 bytes.
  EXPECT_EQ(r.nbytes, 4 + 18 + 4 * 8);
  // The same batch again.
  cctest::Received again = slave.ask(RESEND, Body(4).word(0, 1).bytes);
  EXPECT_EQ(again.code, VLRREAD);
  EXPECT_TRUE(again.body == r.body);
  // Giving back two records: the next batch starts at the second record.
  cctest::Received s = slave.ask(SYNC, Body(12).word(0, 1).word(4, -2).bytes);
  EXPECT_EQ(s.code, SYNC);
  EXPECT_EQ(Body(s.body).word(8), FS_SUCCESS);
  Batch next = batchOf(slave.ask(VLRREAD, transferBody(1, 0, 100, FS_SYNC)).body);
  ASSERT_GE(next.count, 2);
  EXPECT_EQ(next.records[0], "abc");
  // Records longer than the count asked for are cut and say so.
  slave.ask(SYNC, Body(12).word(0, 1).word(4, -3).bytes);
  Batch cut = batchOf(slave.ask(VLRREAD, transferBody(1, 0, 4, FS_SYNC)).body);
  ASSERT_GE(cut.count, 1);
  // With count 4, the 10-byte first record is cut to its first 4 bytes. Its status carries the
  // FS_OVERRUN bit.
  EXPECT_EQ(cut.records[0], "0123");
  EXPECT_NE(cut.pairs[0].first & FS_OVERRUN, 0) << cut.pairs[0].first;
  // The first VLRREAD was sent with FS_SYNC, which the log shows as option=0x2000.
  EXPECT_TRUE(slave.logged("FS_RF_VLRREAD slot=1 record=0 count=100 option=0x2000"));
}

TEST(RfSlave, AnAsynchronousWriteIsAnsweredByTheWait) {
  TestDirectory dir;
  std::string path = dir.file("a.dat");
  RfSlaveRun slave;
  openIn(slave, 1, path, FS_C | FS_CREATE);
  // No reply to the write itself: the next message answers the wait.
  writeIn(slave, 1, 0, "0123456789abcdef", 16, FS_ASYNC);
  // The wait body is three words with the slot at 0. Word 4 of the reply gives the 16 bytes
  // written, and word 8 gives the status.
  cctest::Received w = slave.ask(WAITIO, Body(12).word(0, 1).bytes);
  EXPECT_EQ(w.code, WAITIO);
  EXPECT_EQ(Body(w.body).word(4), 16);
  EXPECT_EQ(Body(w.body).word(8), FS_SUCCESS);
  // A second wait has nothing to wait for.
  w = slave.ask(WAITIO, Body(12).word(0, 1).bytes);
  // The one pending write was consumed by the first wait, so a second wait finds nothing and gets
  // FS_BADPARAM.
  EXPECT_EQ(Body(w.body).word(8), FS_BADPARAM);
  EXPECT_EQ(closeIn(slave, 1), FS_SUCCESS);
  EXPECT_EQ(FsTest::readFile(path), "0123456789abcdef");
}

TEST(RfSlave, MalformedRequestsAreRefusedAndServingGoesOn) {
  TestDirectory dir;
  std::string path = dir.file("m.dat");
  FsTest::writeFile(path, std::string(64, 'm'));
  std::string area = dir.file("data");
  ::mkdir(area.c_str(), 0755);
  // With 0 as the second argument, the first request the slave sees is EXISTS. The log line
  // checked at the end records that, and the request is still answered.
  RfSlaveRun slave({{"SG_FS_DATADIR", area}}, 0);
  // Not the parameters first: logged, and the request is served.
  cctest::Received r = slave.ask(EXISTS, Body(132).text(0, path).bytes);
  EXPECT_EQ(Body(r.body).word(128), -1);
  struct Case {
    char const* what;
    int32_t code;
    std::string body;
    int32_t replyCode;
    size_t at;           // a word of the reply
    int32_t expected;
    char const* logged;  // a line part of the slave's log
  };
  // A body of the wrong size, or a code the slave does not serve, gets an UNKNOWN reply whose word
  // 0 repeats the refused code. Requests on a bad slot are answered under their own code with the
  // status in place. The cases run in order: the failed open of slot 2 leaves it free for the
  // drive case.
  std::vector<Case> const cases = {
      {"a read body one word short", READ, transferBody(1, 0, 8).substr(0, 20), UNKNOWN, 0, READ,
       "error: FS_RF_READ with a body of 20 bytes, expected 24"},
      {"an open body too long", OPEN, openBody(1, path, FS_C) + "xxxx", UNKNOWN, 0, OPEN,
       "error: FS_RF_OPEN with a body of 156 bytes, expected 152"},
      {"a code outside the table", 99, "abcd", UNKNOWN, 0, 99, "code 99: not served"},
      {"a code without a layout", SKIPREC, "abcd", UNKNOWN, 0, SKIPREC, "FS_RF_SKIPREC: not served"},
      {"a read of a slot never opened", READ, transferBody(9, 0, 8), READ, 20, FS_BADPARAM,
       "error: FS_RF_READ for slot 9, which holds no open file"},
      {"a close of a slot never opened", CLOSE, Body(12).word(0, 9).bytes, CLOSE, 8, FS_BADPARAM,
       "error: FS_RF_CLOSE for slot 9"},
      {"an open of slot 0", OPEN, openBody(0, path, FS_C), OPEN, 148, FS_BADPARAM,
       "error: FS_RF_OPEN for slot 0, which is no slot"},
      {"an open of a missing file", OPEN, openBody(2, dir.file("none"), FS_C | FS_READONLY), OPEN, 148, FS_NOTFOUND,
       "FS_RF_OPEN: FS_NOTFOUND"},
      {"an open of a drive for a stream file", OPEN, Body(openBody(2, "/dev/nst0", FS_C)).word(144, 3).bytes, OPEN,
       148, FS_CANTUSE, "drive opens are not served but for tapes"},
      {"a partial read off the word grid", PARTIALR,
       Body(28).word(0, 1).word(4, 10).word(8, 10).word(12, 1).word(16, 1).bytes, PARTIALR, 24, FS_CANTUSE,
       "FS_RF_PARTIALR: FS_CANTUSE"},
      {"a sync that gives records", SYNC, Body(12).word(0, 1).word(4, 3).bytes, SYNC, 8, FS_BADPARAM,
       "error: FS_RF_SYNC with 3 records"},
  };
  // The partial-read and sync cases address slot 1, so a file must be open there first.
  openIn(slave, 1, path, FS_C);
  for (Case const& c : cases) {
    slave.send(c.code, c.body);
    cctest::Received reply = slave.next();
    // A refused partial read still sends a DATA message of 0 bytes before its PARTIALR reply. That
    // message is skipped here so the reply is what gets checked.
    if (c.code == PARTIALR) {
      EXPECT_EQ(reply.code, DATA) << c.what;
      EXPECT_EQ(reply.nbytes, 0) << c.what;
      reply = slave.next();
    }
    EXPECT_EQ(reply.code, c.replyCode) << c.what << "\n" << slave.log();
    EXPECT_EQ(Body(reply.body).word(c.at), c.expected) << c.what;
    EXPECT_TRUE(slave.logged(c.logged)) << c.what << "\n" << slave.log();
  }
  // Write data beyond the count, and a write cut short by another request.
  slave.send(WRITE, transferBody(1, 0, 4));
  slave.send(DATA, "12345678");
  r = slave.next();
  EXPECT_EQ(r.code, WRITE);
  EXPECT_EQ(Body(r.body).word(20), FS_ERROR);
  EXPECT_TRUE(slave.logged("error: FS_RF_WRITE got 8 bytes of data for 4"));
  // An EXISTS arriving before any data ends the write. The WRITE is answered with FS_ERROR first,
  // and then the EXISTS is served.
  slave.send(WRITE, transferBody(1, 0, 8));
  slave.send(EXISTS, Body(132).text(0, path).bytes);
  r = slave.next();
  EXPECT_EQ(r.code, WRITE);
  EXPECT_EQ(Body(r.body).word(20), FS_ERROR);
  r = slave.next();
  EXPECT_EQ(r.code, EXISTS);
  EXPECT_EQ(Body(r.body).word(128), -1);
  // Data outside an exchange is dropped.
  slave.send(DATA, "zz");
  EXPECT_EQ(slave.ask(EXIT, "").code, EXIT);
  EXPECT_EQ(slave.exitCode(), 0);
  EXPECT_TRUE(slave.logged("error: expected FS_RF_PARAMSS first, got FS_RF_EXISTS"));
  EXPECT_TRUE(slave.logged("error: FS_RF_DATA of 2 bytes outside an exchange, ignored"));
  EXPECT_EQ(FsTest::readFile(path), std::string(64, 'm'));
}

TEST(RfSlave, ParametersOfTheWrongShapeKeepTheDefaults) {
  TestDirectory dir;
  std::string path = dir.file("f");
  FsTest::writeFile(path, "f");
  RfSlaveRun slave({}, 0);
  // The first parameter message has 5 elements instead of 9, so it is logged and the defaults
  // stay. The second one, sent after it, is ignored as a repeat. EXISTS is served after each.
  slave.sendParams(4096, 5);
  cctest::Received r = slave.ask(EXISTS, Body(132).text(0, path).bytes);
  EXPECT_EQ(Body(r.body).word(128), -1);
  slave.sendParams(-5);
  r = slave.ask(EXISTS, Body(132).text(0, path).bytes);
  EXPECT_EQ(r.code, EXISTS);
  EXPECT_TRUE(slave.logged("error: FS_RF_PARAMSS of 5 elements, expected 9; defaults kept")) << slave.log();
  EXPECT_TRUE(slave.logged("error: FS_RF_PARAMSS again, ignored")) << slave.log();
}

// What the slave can be made to do wrong, as the client's tests need it.
TEST(RfSlave, ScriptedMisbehaviour) {
  TestDirectory dir;
  std::string path = dir.file("s.dat"), marker = dir.file("dropped");
  std::string data = cctest::pattern(1000, 5);
  FsTest::writeFile(path, data);
  std::string vlr = makeVlr(dir, {"0123456789", "abc"});
  using Env = std::map<std::string, std::string>;
  struct Case {
    char const* what;
    Env env;
    std::function<void(RfSlaveRun&)> check;
  };
  // Each case starts a fresh slave with its own environment, and SCOPED_TRACE names the case on
  // failure. The two drop-once cases share the marker path and must stay in this order: the first
  // slave drops after one message, and the next, with the same settings, answers.
  std::vector<Case> const cases = {
      {"drop after two messages", {{"KELVO_RFSLAVE_DROP_AFTER", "2"}},
       [&](RfSlaveRun& s) {
         cctest::Received r = s.ask(EXISTS, Body(132).text(0, path).bytes);
         // The first request already finds the connection closed or broken. The slave still exits
         // with status 0.
         EXPECT_NE(r.status & (CcStatus::closed | CcStatus::broken), 0) << cctest::names(2, r.status);
         EXPECT_EQ(s.exitCode(), 0);
         EXPECT_TRUE(s.logged("dropping the connection after 2 messages"));
       }},
      {"drop once: the first slave", {{"KELVO_RFSLAVE_DROP_AFTER", "1"}, {"KELVO_RFSLAVE_DROP_ONCE", marker}},
       [&](RfSlaveRun& s) {
         EXPECT_NE(s.ask(EXISTS, Body(132).text(0, path).bytes).status & (CcStatus::closed | CcStatus::broken), 0);
       }},
      {"drop once: the restarted slave", {{"KELVO_RFSLAVE_DROP_AFTER", "1"}, {"KELVO_RFSLAVE_DROP_ONCE", marker}},
       [&](RfSlaveRun& s) { EXPECT_EQ(s.ask(EXISTS, Body(132).text(0, path).bytes).code, EXISTS); }},
      {"FS_RF_UNKNOWN for an exists", {{"KELVO_RFSLAVE_ANSWER", "unknown"}, {"KELVO_RFSLAVE_ANSWER_ON", "FS_RF_EXISTS"}},
       [&](RfSlaveRun& s) {
         // The scripted answer hits only the first EXISTS. The MKDIR before it and the EXISTS
         // after it are served normally, and the UNKNOWN reply carries EXISTS in word 0.
         EXPECT_EQ(s.ask(MKDIR, Body(132).text(0, dir.file("d")).bytes).code, MKDIR);
         cctest::Received r = s.ask(EXISTS, Body(132).text(0, path).bytes);
         EXPECT_EQ(r.code, UNKNOWN);
         EXPECT_EQ(Body(r.body).word(0), EXISTS);
         EXPECT_EQ(s.ask(EXISTS, Body(132).text(0, path).bytes).code, EXISTS);
       }},
      {"FS_RF_EXIT for the first request", {{"KELVO_RFSLAVE_ANSWER", "exit"}},
       [&](RfSlaveRun& s) {
         EXPECT_EQ(s.ask(EXISTS, Body(132).text(0, path).bytes).code, EXIT);
         EXPECT_EQ(s.exitCode(), 0);
       }},
      {"an unexpected code", {{"KELVO_RFSLAVE_ANSWER", "unexpected:FS_RF_JUNK"}, {"KELVO_RFSLAVE_ANSWER_ON", "35"}},
       [&](RfSlaveRun& s) {
         // The answer is set for code 35, MKDIR. The reply comes back with code 32 but keeps the
         // request's 132-byte length.
         cctest::Received r = s.ask(MKDIR, Body(132).text(0, dir.file("e")).bytes);
         EXPECT_EQ(r.code, 32);
         EXPECT_EQ(r.nbytes, 132);
       }},
      {"short data", {{"KELVO_RFSLAVE_DATA", "short"}},
       [&](RfSlaveRun& s) {
         openIn(s, 1, path, FS_C | FS_READONLY);
         ReadOutcome o = readIn(s, 1, 1, 1000);
         // The whole 1000-byte read arrives as a single DATAOK. With short data it holds 999
         // bytes; with long data, below, it holds 1016.
         EXPECT_EQ(o.codes, std::vector<int32_t>{DATAOK});
         EXPECT_TRUE(o.data == data.substr(0, 999));
       }},
      {"long data", {{"KELVO_RFSLAVE_DATA", "long"}},
       [&](RfSlaveRun& s) {
         openIn(s, 1, path, FS_C | FS_READONLY);
         ReadOutcome o = readIn(s, 1, 1, 1000);
         EXPECT_EQ(o.codes, std::vector<int32_t>{DATAOK});
         EXPECT_EQ(o.data.size(), 1016u);
       }},
      {"a batch count out of range, resent the same", {{"KELVO_RFSLAVE_VLR", "count"}},
       [&](RfSlaveRun& s) {
         openIn(s, 1, vlr, FS_VLR | FS_READONLY);
         // Word 0 of the batch is 20,000 in the first reply and again in the resend.
         EXPECT_EQ(Body(s.ask(VLRREAD, transferBody(1, 0, 100, FS_SYNC)).body).word(0), 20000);
         EXPECT_EQ(Body(s.ask(RESEND, Body(4).word(0, 1).bytes).body).word(0), 20000);
       }},
      {"a batch count out of range, resent good", {{"KELVO_RFSLAVE_VLR", "count-once"}},
       [&](RfSlaveRun& s) {
         openIn(s, 1, vlr, FS_VLR | FS_READONLY);
         EXPECT_EQ(Body(s.ask(VLRREAD, transferBody(1, 0, 100, FS_SYNC)).body).word(0), 20000);
         // With count-once, only the first batch is bad; the resend is a proper batch with "abc"
         // as its second record.
         EXPECT_EQ(batchOf(s.ask(RESEND, Body(4).word(0, 1).bytes).body).records[1], "abc");
       }},
      {"a batch length past its data", {{"KELVO_RFSLAVE_VLR", "lengths"}},
       [&](RfSlaveRun& s) {
         openIn(s, 1, vlr, FS_VLR | FS_READONLY);
         cctest::Received r = s.ask(VLRREAD, transferBody(1, 0, 100, FS_SYNC));
         // The body's last word is record 1's length, per batchOf's layout. It reads 13 + 100 =
         // 113, although only 13 bytes of records were sent.
         EXPECT_EQ(Body(r.body).word(r.nbytes - 4), 13 + 100);
       }},
      {"a close that fails", {{"KELVO_RFSLAVE_FAILCLOSE", "1"}},
       [&](RfSlaveRun& s) {
         openIn(s, 1, path, FS_C | FS_READONLY);
         // The close reports FS_ERROR, yet slot 1 stays usable: a 10-byte read from record 1 still
         // comes back as one DATAOK.
         EXPECT_EQ(closeIn(s, 1), FS_ERROR);
         EXPECT_EQ(readIn(s, 1, 1, 10).codes, std::vector<int32_t>{DATAOK});
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    RfSlaveRun slave(c.env);
    c.check(slave);
  }
}

TEST(RfSlave, ATapeIsReadBlockByBlockOnAStandInDrive) {
  TapeTest::TapeSite site("drive 98\n", std::vector<std::string>{"first block", "second", "*", "*"}, {});
  RfSlaveRun slave({{"KELVO_RFSLAVE_TAPEDIR", site.drive.directory.path()}});
  // The tape is opened by the name T00123 with tape, drive-type, no-label and read-only options.
  // Its status comes in word 148, as for a file.
  cctest::Received r = slave.ask(OPEN, openBody(1, "T00123", FS_TAPE | FS_LTO2 | FS_NOLABEL | FS_READONLY));
  ASSERT_EQ(Body(r.body).word(148), FS_SUCCESS) << slave.log();
  int32_t code = 0, opened = slave.nextStructure(code);
  EXPECT_EQ(code, OPENED);
  EXPECT_EQ(Ss32::word(opened + 5), FS_TAPE);
  // One block per direct read: one data message and the reply.
  ReadOutcome one = readIn(slave, 1, 0, 100, FS_SYNC);
  EXPECT_EQ(one.codes, (std::vector<int32_t>{DATA, READ}));
  EXPECT_EQ(one.data, "first block");
  EXPECT_EQ(one.reply.word(12), 11);
  // The rest in a batch, up to the tape mark.
  Batch b = batchOf(slave.ask(VLRREAD, transferBody(1, 0, 100, FS_SYNC)).body);
  ASSERT_GE(b.count, 2) << slave.log();
  EXPECT_EQ(b.records[0], "second");
  EXPECT_EQ(b.pairs[0], std::make_pair(FS_SUCCESS, 6));
  EXPECT_NE(b.pairs.back().first, FS_SUCCESS);
  EXPECT_EQ(closeIn(slave, 1), FS_SUCCESS) << slave.log();
  EXPECT_TRUE(slave.logged("FS_RF_OPEN slot=1 path=T00123"));
}

}  // namespace
