// Tape drive control over the stand-in drive: operation codes, control and
// status requests, opening the device, rewinds, skips and tape marks.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mtio.h>

#include "baselib/fs/FsTape.h"
#include "baselib/fs/testing/TapeTestSupport.h"

using namespace FsTest;
using namespace TapeTest;

namespace {

// Seconds FS_tpopen asked to sleep, gathered through FsTape::setSleep and cleared per case.
std::vector<unsigned> sleeps;
void recordSleep(unsigned seconds) { sleeps.push_back(seconds); }

// status defaults to 0; a preset value shows which bits the rewind leaves alone.
int32_t rewind(int32_t ident, int32_t unload, int32_t wait, int32_t status = 0) {
  fs_trewind_(&ident, &unload, &status, &wait);
  return status;
}

int32_t skip(int32_t ident, int32_t direction) {
  int32_t status = 0;
  fs_tskipfile_(&ident, &direction, &status);
  return status;
}

int32_t tapeMark(int32_t ident) {
  int32_t status = 0;
  fs_weof_(&ident, &status);
  return status;
}

// Reads one block on the ident's own descriptor and returns only the status.
int32_t readBlock(int32_t ident) {
  char buffer[128];
  int32_t done = 0, status = 0;
  FS_ctread(ident, FsIdent::of(ident).unit, buffer, sizeof buffer, &done, &status);
  return status;
}

}  // namespace

TEST(FsTapeDrive, OperationCodesTranslate) {
  int32_t const expected[] = {MTWEOF, MTFSF, MTBSF, MTFSR, MTBSR, MTREW, MTOFFL, MTNOP, MTERASE};
  for (int32_t code = 0; code <= 8; ++code) EXPECT_EQ(FS_translateop(code), expected[code]) << code;
  EXPECT_EQ(FS_translateop(14), 101);
  EXPECT_EQ(FS_translateop(15), 102);
  // Codes between and beyond the table, and negatives, must fail with the code in the message.
  for (int32_t code : {9, 10, 11, 12, 13, 16, 40, -1})
    EXPECT_EQ(failure([&] { FS_translateop(code); }),
              "FS_translateop: Unknown FS_TO option (" + std::to_string(code) + "), cannot translate.");
}

TEST(FsTapeDrive, ControlRequestsGoOnlyToAnOpenDrive) {
  Drive drive({"a", "*"});
  // Before FS_tpopen the ident has no descriptor.
  int32_t ident = makeTape(drive.device);
  EXPECT_EQ(FS_mtop(ident, 5, 1), 0);  // no descriptor: nothing sent
  int32_t status = 0;
  FS_tpopen(ident, &status);
  ASSERT_EQ(status, 0);
  // Only calls from here on are checked.
  drive.clearCalls();
  EXPECT_EQ(FS_mtop(ident, 8, 1), 0);  // erase is never sent
  EXPECT_TRUE(drive.calls().empty());
  int32_t fd = FsIdent::of(ident).unit;
  EXPECT_EQ(FS_mtop(ident, 1, 1), 0);
  EXPECT_EQ(FS_mtop(ident, 14, 1), 0);
  // With reserveAccepted false, code 15 fails with EINVAL and the error text names the translated
  // operation 102, the descriptor and the pid.
  drive.change([](TapeMedium& m) { m.reserveAccepted = false; });
  EXPECT_EQ(FS_mtop(ident, 15, 1), -1);
  std::string const prefix = "FS_mtop: Operation 102 on unit " + std::to_string(fd) + " by pid " +
                             std::to_string(getpid()) + " failed: Invalid argument, errno = 22.\n";
  EXPECT_EQ(FsIdent::of(ident).errorText.substr(0, prefix.size()), prefix);
  std::string const f = std::to_string(fd);
  // Each logged request shows the descriptor, the translated operation and the count, then the
  // result and errno.
  EXPECT_EQ(drive.calls("mtop"), (std::vector<std::string>{"mtop " + f + " 1 1 -> 0 0", "mtop " + f + " 101 1 -> 0 0",
                                                           "mtop " + f + " 102 1 -> -1 22"}));
}

TEST(FsTapeDrive, StatusRequestsGiveStateBitsAndResidual) {
  Drive drive({"0123456789", "*", "x"});
  int32_t status = 0;
  int32_t ident = openTape(drive.device, status);
  ASSERT_EQ(status, 0);
  FsTapeStatus& s = tape(ident).status;
  FS_tstatus(ident, &status);
  EXPECT_EQ(status, 0);
  // Freshly opened: online at the beginning of the tape.
  EXPECT_EQ(s.state, FsTape::online | FsTape::beginning);
  EXPECT_EQ(s.driveType, MT_ISSCSI2);
  EXPECT_EQ(readBlock(ident), 0);
  // The second read meets the tape mark: FS_ENDFILE, and the drive is in file 1 at block 0.
  EXPECT_EQ(readBlock(ident), FS_ENDFILE);
  EXPECT_EQ(s.state, FsTape::online | FsTape::tapeMark);
  EXPECT_EQ(s.fileNumber, 1);
  EXPECT_EQ(s.blockNumber, 0);
  // Protection, a driver residual of 4 and a capacity of 2 turn on writeProtected, shortTransfer
  // and endOfTape, checked after the loop.
  drive.change([](TapeMedium& m) {
    m.protect = true;
    m.tapeMarkSeen = false;
    m.residual = 4;
    m.capacity = 2;
  });
  struct Case {
    int32_t requested, transferred, residual;
  } const cases[] = {{10, 4, 6}, {10, -1, 10}, {0, 5, 0}, {-3, 2, 0}};
  for (Case const& c : cases) {
    s.requested = c.requested;
    s.transferred = c.transferred;
    FS_tstatus(ident, &status);
    EXPECT_EQ(s.residual, c.residual) << c.requested << " " << c.transferred;
    // requested is cleared by every status request.
    EXPECT_EQ(s.requested, 0);
  }
  EXPECT_EQ(s.state, FsTape::online | FsTape::writeProtected | FsTape::shortTransfer | FsTape::endOfTape);
  EXPECT_EQ(s.errorRegister, 0);
  EXPECT_EQ(status, 0);
}

TEST(FsTapeDrive, StatusRequestIsRetriedOnce) {
  Drive drive({"a"});
  int32_t status = 0;
  int32_t ident = openTape(drive.device, status);
  FsTapeStatus& s = tape(ident).status;
  // One scripted EIO: the retry inside FS_tstatus succeeds, so no bit is set.
  drive.script("mtget", EIO, 1);
  FS_tstatus(ident, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.state, FsTape::online | FsTape::beginning);
  struct Case {
    int32_t error, status;
  } const cases[] = {{EIO, FS_ERROR}, {EACCES, FS_PROTECTED}, {EINVAL, FS_OSHIT}};
  for (Case const& c : cases) {
    // Two failures use up the retry, so the errno decides the bit.
    drive.script("mtget", c.error, 2);
    s.state = 0x1234;
    status = 0;
    FS_tstatus(ident, &status);
    EXPECT_EQ(status, c.status) << c.error;
    EXPECT_EQ(s.result, -1);
    EXPECT_EQ(s.savedErrno, c.error);
    EXPECT_EQ(s.state, 0x1234);  // the record keeps its other fields
  }
  // The last case, EINVAL, leaves the error text with 22 and the descriptor.
  EXPECT_EQ(FsIdent::of(ident).errorText,
            "FS_tstatus: Error 22 getting status, fd=" + std::to_string(FsIdent::of(ident).unit) + ".");
}

TEST(FsTapeDrive, StatusPrint) {
  Drive drive({"a"});
  int32_t status = 0;
  int32_t ident = openTape(drive.device, status);
  FsTapeStatus& s = tape(ident).status;
  // 0x41 prints as '   41x', the residual signed in eight columns.
  s.state = 0x41;
  s.residual = -12;
  s.fileNumber = 3;
  s.blockNumber = 17;
  testing::internal::CaptureStdout();
  FS_pstat(ident, "FS_weof");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " FS Tape Status:FS_weof\n  Dsreg:   41x  Erreg:    0x  Resid:     -12\n Fileno:    3  Blkno:    17\n");
}

TEST(FsTapeDrive, OpeningTheDevice) {
  // Sleeps are recorded instead of taken.
  FsTape::setSleep(recordSleep);
  // times is how often open fails, delay the offlineDelay in seconds, and sleeps the delays
  // FS_tpopen must ask for.
  struct Case {
    char const* name;
    int32_t error, times, delay;
    int32_t status;
    std::vector<unsigned> sleeps;
  } const cases[] = {
      {"EIO retried once after the delay", EIO, 1, 5, 0, {5}},
      {"EIO twice", EIO, 2, 5, FS_OFFLINE, {5}},
      {"EIO without a delay", EIO, 1, 0, FS_OFFLINE, {}},
      {"ENXIO", ENXIO, 1, 5, FS_OFFLINE, {}},
      {"EBUSY", EBUSY, 1, 5, FS_INUSE, {}},
      {"errno 0", 0, 1, 5, FS_INUSE, {}},
      {"EPERM", EPERM, 1, 5, FS_OSHIT, {}},
  };
  for (Case const& c : cases) {
    Drive drive({"a"});
    // A read-only ident, so each attempt is a single open.
    int32_t ident = makeTape(drive.device, "t1", FS_READONLY);
    FsRoot::get().offlineDelay = c.delay;
    drive.script("open", c.error, c.times);
    sleeps.clear();
    int32_t status = 0;
    FS_tpopen(ident, &status);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(sleeps, c.sleeps) << c.name;
    // A descriptor is kept exactly when the open succeeded.
    EXPECT_EQ(FsIdent::of(ident).unit >= 0, c.status == 0) << c.name;
    if (c.error == EPERM) {
      // EPERM reaches the error text as its number.
      EXPECT_EQ(FsIdent::of(ident).errorText, "FS_tpopen: Error 1 from open().");
    }
    // Each case releases its ident.
    forgetTape(ident);
  }
}

TEST(FsTapeDrive, WriteProtectedTapeRefusesAWritingOpen) {
  Drive drive({"a"});
  drive.change([](TapeMedium& m) { m.protect = true; });
  int32_t ident = makeTape(drive.device);
  int32_t status = FS_ENDFILE;
  FS_tpopen(ident, &status);
  EXPECT_EQ(status, FS_PROTECTED);  // assigned, not ORed
  EXPECT_EQ(FsIdent::of(ident).unit, -1);
  // The read-only open succeeds and is closed, then the read-write open fails: two opens, one
  // close.
  EXPECT_EQ(drive.calls("open").size(), 2u);
  EXPECT_EQ(drive.calls("close").size(), 1u);
  // EROFS is neither EIO nor EACCES, so the refused read-write open gives FS_OSHIT.
  drive.script("openrw", EROFS);
  status = FS_ENDFILE;
  drive.change([](TapeMedium& m) { m.protect = false; });
  FS_tpopen(ident, &status);
  EXPECT_EQ(status, FS_OSHIT);
}

TEST(FsTapeDrive, DescriptorIsClosedOnExecExceptForAReadingSlave) {
  Drive drive({"a"});
  int32_t status = 0;
  int32_t writer = openTape(drive.device, status);
  ASSERT_EQ(status, 0);
  int fd = FsIdent::of(writer).unit;
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  // The writer's last open was read-write.
  EXPECT_EQ(drive.calls("open").back().substr(drive.calls("open").back().find(" rw ")), " rw -> " + std::to_string(fd) + " 0");
  // A slave with debug printing: a reading open reports that close-on-exec was skipped.
  FsRoot::get().slave = true;
  fsCommon().debugPrint = true;
  testing::internal::CaptureStdout();
  int32_t reader = openTape(drive.device, status, "t2", FS_READONLY);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " FS_tpopen:Close on exec not set for " + drive.device + "\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(::fcntl(FsIdent::of(reader).unit, F_GETFD) & FD_CLOEXEC, 0);
  // A writing open sets close-on-exec even in a slave.
  int32_t slaveWriter = openTape(drive.device, status, "t3");
  EXPECT_NE(::fcntl(FsIdent::of(slaveWriter).unit, F_GETFD) & FD_CLOEXEC, 0);
}

TEST(FsTapeDrive, Rewinding) {
  Drive drive({"a", "*", "b"});
  int32_t status = 0;
  int32_t ident = openTape(drive.device, status);
  readBlock(ident);
  // Rewinding after a read returns to position 0 with no bits.
  EXPECT_EQ(rewind(ident, 0, 1), 0);
  EXPECT_EQ(drive.medium().position, 0);

  drive.change([](TapeMedium& m) { m.online = false; });
  drive.clearCalls();
  EXPECT_EQ(rewind(ident, 0, 0, FS_ENDFILE), FS_ENDFILE);  // not waited for: nothing judged
  // Offline after the request: FS_OFFLINE, which is not retried, so the two rewinds make two
  // requests.
  EXPECT_EQ(rewind(ident, 0, 1), FS_OFFLINE);
  EXPECT_EQ(drive.calls("mtop").size(), 2u);  // reported once, no retries

  drive.change([](TapeMedium& m) { m.online = true; });
  // Each case scripts times failures of the rewind request: EBUSY, EIO and ENOLINK are retried
  // until the drive accepts (failures plus one requests) or eleven requests are spent; EACCES and
  // EINVAL stop at once.
  struct Case {
    int32_t error, times, status;
    size_t calls;
  } const cases[] = {{EBUSY, 11, FS_ERROR, 11}, {EBUSY, 2, 0, 3}, {EIO, 3, 0, 4}, {ENOLINK, 1, 0, 2},
                     {EACCES, 1, FS_OFFLINE, 1}, {EINVAL, 1, FS_OSHIT, 1}};
  for (Case const& c : cases) {
    drive.clearCalls();
    drive.script("mtop6", c.error, c.times);
    EXPECT_EQ(rewind(ident, 0, 1), c.status) << c.error << " x" << c.times;
    EXPECT_EQ(drive.calls("mtop").size(), c.calls) << c.error << " x" << c.times;
  }
  // The %3d fields pad errno and descriptor to three columns.
  EXPECT_EQ(FsIdent::of(ident).errorText, "FS_trewind: ioctl() failed. errno= 22 fd=" +
                                              formatted("%3d", FsIdent::of(ident).unit) + ".");
  drive.change([](TapeMedium& m) { m.scripts.clear(); });
  drive.clearCalls();
  EXPECT_EQ(rewind(ident, 1, 1), 0);  // unloaded: the drive is offline afterwards
  EXPECT_EQ(drive.calls("mtop").size(), 1u);
  // The one request is logged with the translation of code 6.
  EXPECT_EQ(drive.calls("mtop")[0].substr(drive.calls("mtop")[0].find(' ', 5)), " 7 1 -> 0 0");
  EXPECT_FALSE(drive.medium().online);
}

TEST(FsTapeDrive, SkippingFiles) {
  Drive drive({"a", "*", "b", "*", "c"});
  int32_t status = 0;
  // The medium holds three blocks parted by two tape marks.
  int32_t ident = openTape(drive.device, status);
  EXPECT_EQ(skip(ident, 1), 0);  // over a tape mark
  EXPECT_EQ(drive.medium().position, 2);
  EXPECT_EQ(skip(ident, 1), 0);
  EXPECT_EQ(skip(ident, 1), 0);  // behind the data: EIO, neither end reported
  EXPECT_EQ(skip(ident, 2), 0);
  EXPECT_EQ(skip(ident, 2), 0);
  EXPECT_EQ(skip(ident, 2), FS_BEGVOLUME);  // EIO at the beginning of the tape
  EXPECT_EQ(rewind(ident, 0, 1), 0);
  EXPECT_EQ(readBlock(ident), 0);
  drive.script("mtop1", 0, 1, 0);  // succeeds without meeting a mark or an end
  EXPECT_EQ(skip(ident, 1), FS_OSHIT);
  EXPECT_EQ(FsIdent::of(ident).errorText, "Error in FS_tskipfile.");
  drive.script("mtop1", EINVAL);
  testing::internal::CaptureStdout();
  // EINVAL also prints the status block under the routine's title.
  EXPECT_EQ(skip(ident, 1), FS_OSHIT);
  EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 28), " FS Tape Status:FS_tskipfile");
  // %4d pads errno to four columns.
  EXPECT_EQ(FsIdent::of(ident).errorText, "FS_tskipfile error=  22.");
  drive.change([](TapeMedium& m) {
    m.position = 1;
    m.capacity = 2;
  });
  EXPECT_EQ(skip(ident, 1), FS_ENDVOLUME);  // a mark met at the end of the tape
  drive.change([](TapeMedium& m) { m.online = false; });
  // An offline drive reports FS_OFFLINE before the request's result is judged.
  EXPECT_EQ(skip(ident, 1), FS_OFFLINE);
}

TEST(FsTapeDrive, WritingTapeMarks) {
  Drive drive({"a"});
  int32_t status = 0;
  int32_t ident = openTape(drive.device, status);
  readBlock(ident);
  // A tape mark after the first block is appended behind it.
  EXPECT_EQ(tapeMark(ident), 0);
  EXPECT_EQ(drive.contents(), (std::vector<std::string>{"a", "*"}));
  drive.change([](TapeMedium& m) { m.capacity = 2; });
  EXPECT_EQ(tapeMark(ident), FS_ENDVOLUME);  // at the end of the tape: no failure
  drive.script("mtop5", EIO);
  // EIO while online gives FS_ERROR without printing.
  EXPECT_EQ(tapeMark(ident), FS_ERROR);
  drive.script("mtop5", EINVAL);
  testing::internal::CaptureStdout();
  // Any other errno online prints the status, sets the text and gives FS_OSHIT.
  EXPECT_EQ(tapeMark(ident), FS_OSHIT);
  EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 23), " FS Tape Status:FS_weof");
  EXPECT_EQ(FsIdent::of(ident).errorText, "Drive is online but write failed.");
  drive.change([](TapeMedium& m) { m.online = false; });
  EXPECT_EQ(tapeMark(ident), FS_OFFLINE);
  drive.script("mtop5", 0, 1, 0);
  // A request that succeeds on an offline drive is still a system failure.
  EXPECT_EQ(tapeMark(ident), FS_OSHIT);
  EXPECT_EQ(FsIdent::of(ident).errorText, "Offline but write successful.");
}

TEST(FsTapeDrive, MediumOutlivesTheProcessThatWroteIt) {
  Drive drive;
  std::string const device = drive.device;
  // The child writes a block and a tape mark and returns its status, which must be 0.
  EXPECT_EQ(inChild([&] {
              int32_t status = 0;
              int32_t ident = openTape(device, status);
              int32_t done = 0;
              FS_ctwrite(ident, FsIdent::of(ident).unit, "abcd", 4, &done, &status);
              fs_weof_(&ident, &status);
              return status;
            }),
            0);
  // The parent sees what the child wrote, and the position the child left.
  EXPECT_EQ(drive.contents(), (std::vector<std::string>{"abcd", "*"}));
  EXPECT_EQ(drive.medium().position, 2);
}
