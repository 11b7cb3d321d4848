// The remote-file slave stand-in, driven over a real CC channel with request
// frames built from the protocol's byte layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/base/ItemList.h"
#include "baselib/fs/testing/FsTestSupport.h"
#include "standins/rfslave/testing/RfSlaveRun.h"
#include "utility/testing/TestDirectory.h"

namespace {

using namespace Fs;

// Message codes as the protocol numbers them.
enum : int32_t {
  OPEN = 1, OPENED = 2, READ = 3, WRITE = 4, CLOSE = 5, EXIT = 6, DATA = 7, EXISTS = 8, SETINFO = 9,
  SKIPREC = 10, VLRREAD = 15, SYNC = 16, UNKNOWN = 19, RM = 21, MV = 25, INFO = 26, RESEND = 27, GETINFO = 28,
  LSINFO = 29, NOMORE = 30, LOCKIT = 33, UNLOCKIT = 34, MKDIR = 35, REOPEN = 39, DATAOK = 41, WAITIO = 42,
  ISLOCKED = 47, PARTIALR = 48, LSINFO2 = 49
};

// The open request: slot 0, path 4, option 132, record length 136, size 140, drive 144, status 148.
std::string openBody(int32_t slot, std::string const& path, int32_t option, int32_t recordLength = 0,
                     int32_t size = 0) {
  return Body(152).word(0, slot).text(4, path).word(132, option).word(136, recordLength).word(140, size)
      .word(144, -1).bytes;
}
// Read and write: slot 0, record 4, count 8, done 12, option 16, status 20.
std::string transferBody(int32_t slot, int32_t record, int32_t count, int32_t option = 0) {
  return Body(24).word(0, slot).word(4, record).word(8, count).word(16, option).bytes;
}

// Opens the file in the slot and checks both replies; the OPENED structure's id.
int32_t openIn(RfSlaveRun& slave, int32_t slot, std::string const& path, int32_t option, int32_t recordLength = 0,
               int32_t size = 0) {
  cctest::Received r = slave.ask(OPEN, openBody(slot, path, option, recordLength, size));
  EXPECT_EQ(r.code, OPEN);
  EXPECT_EQ(r.nbytes, 152);
  EXPECT_EQ(Body(r.body).word(148), FS_SUCCESS) << slave.log();
  int32_t code = 0;
  int32_t opened = slave.nextStructure(code);
  EXPECT_EQ(code, OPENED);
  EXPECT_NE(opened, 0);
  return opened;
}

int32_t closeIn(RfSlaveRun& slave, int32_t slot) {
  cctest::Received r = slave.ask(CLOSE, Body(12).word(0, slot).bytes);
  EXPECT_EQ(r.code, CLOSE);
  return Body(r.body).word(8);
}

// Sends a write and its data in chunks of the size; the reply.
cctest::Received writeIn(RfSlaveRun& slave, int32_t slot, int32_t record, std::string const& data, size_t chunk,
                         int32_t option = 0) {
  slave.send(WRITE, transferBody(slot, record, static_cast<int32_t>(data.size()), option));
  for (size_t at = 0; at < data.size(); at += chunk) slave.send(DATA, data.substr(at, chunk));
  if ((option & FS_ASYNC) != 0) return cctest::Received();
  return slave.next();
}

// What a read gave: the data messages' codes and bytes, and the reply.
struct ReadOutcome {
  std::vector<int32_t> codes;
  std::string data;
  Body reply{0};
};

ReadOutcome readIn(RfSlaveRun& slave, int32_t slot, int32_t record, int32_t count, int32_t option = 0) {
  ReadOutcome o;
  slave.send(READ, transferBody(slot, record, count, option));
  for (;;) {
    cctest::Received r = slave.next();
    o.codes.push_back(r.code);
    if (r.code == DATA || r.code == DATAOK) o.data += r.body;
    if (r.code == READ) o.reply = Body(r.body);
    if (r.code != DATA && r.code != NOMORE) break;
    if (o.codes.size() > 1000) break;
  }
  return o;
}

TEST(RfSlave, StreamFileIsWrittenInChunksAndReadBack) {
  TestDirectory dir;
  std::string path = dir.file("x.dat"), data = cctest::pattern(2500000);
  RfSlaveRun slave;
  ASSERT_EQ(slave.accepted, CcStatus::success);
  int32_t opened = openIn(slave, 1, path, FS_C | FS_CREATE);
  EXPECT_EQ(Ss32::word(opened + 5), FS_C);
  cctest::Received w = writeIn(slave, 1, 0, data, 1048548);
  EXPECT_EQ(w.code, WRITE);
  EXPECT_EQ(Body(w.body).word(12), 2500000);
  EXPECT_EQ(Body(w.body).word(20), FS_SUCCESS);
  EXPECT_EQ(closeIn(slave, 1), FS_SUCCESS);
  EXPECT_EQ(FsTest::readFile(path), data);

  // Read back: a full read ends with FS_RF_DATAOK, in buffer-sized messages.
  opened = openIn(slave, 2, path, FS_C | FS_READONLY);
  EXPECT_EQ(Ss32::word(opened + 31), 2500000);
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

  cctest::Received bye = slave.ask(EXIT, "");
  EXPECT_EQ(bye.code, EXIT);
  EXPECT_EQ(slave.exitCode(), 0);
}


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
  EXPECT_NEAR(Body(ls2.body).real8(128), Body(ls.body).word(128), 1.0);
  EXPECT_GT(Body(ls2.body).real8(144), 0.0);
  EXPECT_TRUE(slave.logged("FS_RF_MV scope=1 from=" + file + " to=" + moved)) << slave.log();
}

TEST(RfSlave, PropertiesAreAskedAndSetByIdentOrName) {
  TestDirectory dir;
  std::string path = dir.file("p.dat");
  FsTest::writeFile(path, std::string(1000, 'x'));
  RfSlaveRun slave;
  int32_t opened = openIn(slave, 3, path, FS_C);
  EXPECT_EQ(Ss32::word(opened + 31), 1000);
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
  int32_t position = ir_new_(&format);
  ir_setn_(&position, &two);
  ir_puti_(&position, &low);
  ir_puti_(&position, &high);
  slave.sendStructure(INFO, position);
  r = slave.next();
  EXPECT_EQ(r.code, SETINFO);
  EXPECT_EQ(Body(r.body).word(0), FS_SUCCESS) << slave.log();
  ReadOutcome rest = readIn(slave, 3, 0, 500);
  EXPECT_EQ(rest.data.size(), 100u);
  EXPECT_EQ(rest.reply.word(12), 100);
  // A list that is not one is refused.
  slave.send(SETINFO, Body(140).word(0, 3).text(4, " ").word(132, FS_POSITION).bytes);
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
  RfSlaveRun slave({{"SG_FS_DATADIR", area}}, 9000);
  int32_t opened = openIn(slave, 1, path, FS_DISK | FS_CREATE, 4000, 30);
  EXPECT_EQ(Ss32::word(opened + 5), FS_DISK);
  EXPECT_EQ(Ss32::word(opened + 30), 4000);
  std::string data = cctest::pattern(20 * 4000, 3);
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
  ReadOutcome next = readIn(slave, 4, 0, 4000, FS_SYNC);
  EXPECT_TRUE(next.data == data.substr(16 * 4000, 4000));
  EXPECT_TRUE(slave.logged("FS_RF_REOPEN slot=4 name=" + path + " option=0x3 reclen=4000 position=17"));
}

}  // namespace
