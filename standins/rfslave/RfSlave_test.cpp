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

ReadOutcome readIn(RfSlaveRun& slave, int32_t slot, int32_t record, int32_t count) {
  ReadOutcome o;
  slave.send(READ, transferBody(slot, record, count));
  for (;;) {
    cctest::Received r = slave.next();
    o.codes.push_back(r.code);
    if (r.code == DATA || r.code == DATAOK) o.data += r.body;
    if (r.code == READ) o.reply = Body(r.body);
    if (r.code != DATA && r.code != NOMORE) break;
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
  EXPECT_EQ(all.data, data);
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

}  // namespace
