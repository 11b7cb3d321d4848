// Queued tape transfers: the immediate path, the judgement of completed
// requests, the SIGIO handler and the background path that is not served.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>

#include "baselib/comm/pc/PcInterface.h"
#include "baselib/comm/pc/PcState.h"
#include "baselib/fs/FsDescriptor.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/testing/TapeTestSupport.h"

using namespace FsTest;
using namespace TapeTest;

namespace {

// A tape whose transfers go through the request queue.
int32_t queuedTape(Drive const& drive, int32_t option = FS_STATUS) {
  int32_t status = 0;
  // The last argument is 0 when the option word carries FS_STATUS and -1 otherwise; every test
  // here uses the default, FS_STATUS.
  int32_t ident = openTape(drive.device, status, "t", option, (option & FS_STATUS) != 0 ? 0 : -1);
  // Both transfer modes are allowed, so the same tape takes an FS_ASYNC read and then an FS_SYNC
  // read in the first test.
  tape(ident).allowedModes = FS_SYNC | FS_ASYNC;
  tape(ident).labelled = 0;
  return ident;
}

}  // namespace

TEST(FsAsync, QueuedReadCompletesAtOnceWithTheSiteSettingOff) {
  Drive drive({"0123456789", "*"});
  // The queued path completes at once only while the site setting is off; with it on, the open
  // itself fails, as BackgroundTransfersAreNotServed shows.
  ASSERT_FALSE(FsRoot::get().asyncIo);
  int32_t ident = queuedTape(drive);
  char buffer[12];
  int32_t done = 0;
  // From here on, only the drive calls made by the read below are logged.
  drive.clearCalls();
  EXPECT_EQ(readAt(ident, 0, buffer, 12, done, FS_ASYNC), FS_SUCCESS);
  EXPECT_EQ(done, 12);  // the count asked for, at once
  FsTapeRecord& t = tape(ident);
  EXPECT_EQ(t.inProgress, 0);
  EXPECT_EQ(t.finished, 1);
  ASSERT_EQ(t.requests.size(), 1u);
  // State 1 marks the request as already complete. It counts in finished, not in inProgress, and
  // stays in the queue until fs_waitio_ collects it.
  EXPECT_EQ(t.requests.front().state, 1);
  EXPECT_EQ(drive.calls("read").size(), 1u);
  // The drive log shows the buffer address, the 12 bytes asked for and the 10 bytes the record
  // held.
  EXPECT_NE(drive.calls("read")[0].find(formatted(" %p 12 -> 10 ", static_cast<void*>(buffer))), std::string::npos);
  int32_t status = 0;
  // Waiting hands back the real count, 10 rather than the 12 given at once. It also clears
  // finished and removes the request from the queue.
  fs_waitio_(&ident, &done, &status);
  EXPECT_EQ(done, 10);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(t.finished, 0);
  EXPECT_TRUE(t.requests.empty());
  // The two bytes past the 10-byte record come back as zeros.
  EXPECT_EQ(std::string(buffer, 12), std::string("0123456789\0\0", 12));
  // A synchronous read on the queued path waits at once.
  EXPECT_EQ(readAt(ident, 0, buffer, 12, done, FS_SYNC), FS_ENDFILE);
  // The next record, given as "*", is met as a file mark: done is -1 and one mark is counted.
  EXPECT_EQ(done, -1);
  EXPECT_EQ(t.fileMarks, 1);
  status = 0;
  fs_waitio_(&ident, &done, &status);
  // The synchronous read left nothing queued, so waiting reports FS_NOASYNC.
  EXPECT_EQ(status, FS_NOASYNC);
}

TEST(FsAsync, QueueTimeStatusDecidesTheTransfer) {
  Drive drive({"abcd", "efgh"});
  int32_t ident = queuedTape(drive);
  char buffer[8];
  // Kind 4 is a read, as the kind == 4 test in ErrorTableOfFailedRequests also has it.
  int32_t kind = 4, count = 8, record = 0, done = 0;
  int32_t status = FS_ENDFILE;
  drive.clearCalls();
  // A status of FS_ENDFILE at queue time records the request as complete with that status, and the
  // drive is never read.
  fs_qio_(&kind, &ident, buffer, &count, &record, &done, &status);
  EXPECT_TRUE(drive.calls("read").empty());
  EXPECT_EQ(tape(ident).requests.back().status, FS_ENDFILE);
  EXPECT_EQ(tape(ident).requests.back().state, 1);
  status = FS_AFTEREND;
  // FS_AFTEREND does not stop the transfer: the drive is read once, the 4-byte record lands and
  // the status stays on the request.
  fs_qio_(&kind, &ident, buffer, &count, &record, &done, &status);
  EXPECT_EQ(drive.calls("read").size(), 1u);
  EXPECT_EQ(tape(ident).requests.back().status, FS_AFTEREND);
  EXPECT_EQ(tape(ident).requests.back().done, 4);
  // Both requests count as finished and neither is in flight.
  EXPECT_EQ(tape(ident).finished, 2);
  EXPECT_EQ(tape(ident).inProgress, 0);
}

TEST(FsAsync, JudgingCompletedRequests) {
  Drive drive({"abcdef", "*"});
  int32_t ident = queuedTape(drive);
  char buffer[8];
  // A fill of 0x55 makes any bytes that the check leaves untouched visible.
  std::memset(buffer, 0x55, sizeof buffer);
  FsRequest read;
  read.kind = 4;
  read.count = 8;
  read.buffer = buffer;
  std::memcpy(buffer, "abcdef", 6);
  int32_t count = 6;
  drive.clearCalls();
  // A read that moved 6 of its 8 bytes is judged good, and the two bytes beyond the count are
  // zeroed.
  FS_checkt(ident, &read, &count);
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(std::string(buffer, 8), std::string("abcdef\0\0", 8));
  FsRequest write;
  write.kind = 5;
  write.count = 8;
  count = 8;
  FS_checkt(ident, &write, &count);
  EXPECT_EQ(write.status, 0);
  EXPECT_TRUE(drive.calls().empty());  // whole transfers need no status request

  drive.change([](TapeMedium& m) { m.tapeMarkSeen = true; });
  count = 0;
  // With a tape mark seen, a read that moved nothing becomes a file mark: count turns to -1 and
  // the status is FS_ENDFILE.
  FS_checkt(ident, &read, &count);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(read.status, FS_ENDFILE);
  drive.change([](TapeMedium& m) { m.tapeMarkSeen = false; });
  // Without a mark, an empty read is an error. EINVAL gives FS_OSHIT and other values, 0 included,
  // give FS_ERROR; the text is both printed and kept on the ident.
  for (int e : {0, EAGAIN, EINVAL}) {
    read.status = 0;
    count = 0;
    testing::internal::CaptureStdout();
    errno = e;
    FS_checkt(ident, &read, &count);
    std::string const text = formatted("Error %d on FS_checkt async=0.", e);
    // Only the start of the output is compared: the prefix followed by the error text.
    EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 16 + text.size()), " FS Tape Status:" + text);
    EXPECT_EQ(read.status, e == EINVAL ? FS_OSHIT : FS_ERROR) << e;
    EXPECT_EQ(FsIdent::of(ident).errorText, text);
  }
  drive.change([](TapeMedium& m) { m.online = false; });
  read.status = 0;
  count = -1;
  // An offline drive gives FS_OFFLINE for both kinds when count is -1.
  FS_checkt(ident, &read, &count);
  EXPECT_EQ(read.status, FS_OFFLINE);
  write.status = 0;
  count = -1;
  FS_checkt(ident, &write, &count);
  EXPECT_EQ(write.status, FS_OFFLINE);
  drive.change([](TapeMedium& m) {
    m.online = true;
    m.capacity = 0;
  });
  write.status = 0;
  count = -1;
  errno = EIO;
  FS_checkt(ident, &write, &count);
  EXPECT_EQ(write.status, FS_ENDVOLUME);  // at the end of the tape, whatever the error
}

TEST(FsAsync, ErrorTableOfFailedRequests) {
  Drive drive({"x"});
  int32_t ident = queuedTape(drive);
  catchReports();
  enum { None = 0, Text = -1 };
  // Each row gives an errno and, for a read and for a write, the expected status and what should
  // be reported. nullptr means nothing is reported, "" means an error text is set and printed, and
  // any other string is the report the error facility should receive.
  struct Row {
    int error;
    int32_t readStatus;
    char const* readReport;  // a report of the error facility, or "" for an error text ("Read error %d ...")
    int32_t writeStatus;
    char const* writeReport;
  } const rows[] = {
      {0, FS_ERROR, "Unknown read error", FS_ERROR, "Unknown write error"},
      {EINTR, FS_OSHIT, "", FS_ERROR, "Link has been severed during write"},
      {EPIPE, FS_OSHIT, "", FS_ERROR, "Link has been severed during write"},
      {EIO, 0, nullptr, FS_ERROR, nullptr},
      {ENXIO, FS_ENDVOLUME, nullptr, FS_OSHIT, ""},
      {ENODATA, FS_ENDVOLUME, nullptr, FS_OSHIT, ""},
      {EBADF, FS_ERROR, "Link has been severed during read", FS_ERROR, "Link has been severed during write"},
      {EAGAIN, FS_ERROR, "Link has been severed during read", FS_ERROR, "Link has been severed during write"},
      {EFAULT, FS_ERROR, "Link has been severed during read", FS_ERROR, "Link has been severed during write"},
      {EINVAL, FS_ERROR, "Link has been severed during read", FS_ERROR, "Link has been severed during write"},
      {ENOLINK, FS_ERROR, "Link has been severed during read", FS_ERROR, "Link has been severed during write"},
      {EISDIR, FS_ERROR, "Link has been severed during read", FS_OSHIT, ""},
      {EBUSY, FS_ERROR, "Device busy", FS_ERROR, "Device busy"},
      {EFBIG, FS_OSHIT, "", FS_NOSPACE, nullptr},
      {ENOSPC, FS_OSHIT, "", FS_ENDVOLUME, nullptr},
      {EPERM, FS_OSHIT, "", FS_OSHIT, ""},
  };
  for (Row const& row : rows) {
    // Every errno is tried as a read (kind 4) and as a write (kind 5), each with count -1.
    for (int kind : {4, 5}) {
      bool const reading = kind == 4;
      FsRequest request;
      request.kind = kind;
      request.count = 8;
      int32_t count = -1;
      // Reports and the ident's error text are cleared so that each case sees only its own output.
      reports().clear();
      FsIdent::of(ident).setError("");
      testing::internal::CaptureStdout();
      errno = row.error;
      FS_checkt(ident, &request, &count);
      std::string const printed = testing::internal::GetCapturedStdout();
      char const* report = reading ? row.readReport : row.writeReport;
      EXPECT_EQ(request.status, reading ? row.readStatus : row.writeStatus) << row.error << " kind " << kind;
      std::string const text =
          formatted(reading ? "Read error %d in FS_checkt." : "Write error %d in FS_checkt.", row.error);
      if (report != nullptr && *report != '\0') {
        EXPECT_EQ(reportTexts(), std::vector<std::string>{std::string("FS_checkt:54:") + report}) << row.error;
      } else {
        EXPECT_TRUE(reports().empty()) << row.error << " kind " << kind;
      }
      // An empty report string means the case goes through the error text, which is kept on the
      // ident and printed with the " FS Tape Status:" prefix. In every other case neither happens.
      bool const textual = report != nullptr && *report == '\0';
      EXPECT_EQ(FsIdent::of(ident).errorText, textual ? text : "") << row.error << " kind " << kind;
      EXPECT_EQ(printed.find(" FS Tape Status:" + text) == 0, textual) << row.error << " kind " << kind;
      // EIO on a read is the one row whose status stays 0, and count becomes 0.
      if (reading && row.error == EIO) {
        EXPECT_EQ(count, 0);  // nothing moved: no status bit
      }
    }
  }
}

TEST(FsAsync, SigioWithoutADescriptorGoesToProcessCommunication) {
  // The lambda's result, compared with 2 below, is the signals word of the process communication
  // state.
  EXPECT_EQ(inChild([] {
              PC_init();
              // Unit 0 names no descriptor, so the signal goes to process communication. SIGIO
              // through fs_sigc_ and again through fs_sigio_ gives the 2 expected; SIGALRM adds
              // nothing.
              fs_sigc_(SIGIO, 0, nullptr);
              fs_sigc_(SIGALRM, 0, nullptr);  // any other signal is ignored
              int32_t signal = SIGIO, code = 0;
              fs_sigio_(&signal, &code, nullptr);
              return PcState::word(PcState::base(), PcState::signals);
            }),
            2);
}

TEST(FsAsync, SigioWakesADiskFileThatWaits) {
  fs_preset_();
  FsRoot& root = FsRoot::get();
  int32_t prepared = fs_newcmn_(&root.id);
  FsIdent& i = FsIdent::of(prepared);
  i.type = FS_DISK;
  // Unit 77 is the one the SIGIO below names.
  i.unit = 77;
  std::unique_ptr<FsDiskRecord> record(new FsDiskRecord);
  record->layout = 2;
  // A wait word of 2 marks the file as waiting, and the signal sets it to 1, which is also the
  // value FS_pause waits for.
  record->waitWord = 2;
  FsDiskRecord* disk = record.get();
  // The record moves into the disk table, and the raw pointer kept above stays usable while the
  // ident exists.
  int32_t ident = fs_newid_(prepared, tableDisk, std::move(record));
  // The open-disk count is raised by hand, as for a real open, and lowered again below.
  ++root.openDisk;
  fs_sigc_(SIGIO, 77, nullptr);
  EXPECT_EQ(disk->waitWord, 1);
  // Cleanup undoes each step so that later tests see the root as it was before.
  root.diskTable[0] = 0;
  --root.openDisk;
  FsIdents::discard(ident);
}

TEST(FsAsyncDeathTest, SigioForAnUnknownDescriptorEndsTheProcess) {
  fs_preset_();
  // EXPECT_EXIT matches its pattern against standard error, so inside the block standard output is
  // duplicated onto it.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        fs_sigc_(SIGIO, 4242, nullptr);
      },
      testing::ExitedWithCode(1), "FATAL:FS_sigio:Bad unit     4242 in FS_sigio\\.");
}

TEST(FsAsync, BackgroundTransfersAreNotServed) {
  Drive drive({"x"});
  // The site's asynchronous transfers on: an asynchronous open fails, the drive is closed again.
  int32_t ident = makeTape(drive.device, "t", FS_ASYNC);
  FsRoot::get().asyncIo = true;
  int32_t status = 0;
  // The failing open opens and closes the drive twice, and leaves the unit at -1.
  EXPECT_EQ(failure([&] { FS_tpopen(ident, &status); }), "FS_asm: **** Port code required ****");
  EXPECT_EQ(FsIdent::of(ident).unit, -1);
  EXPECT_EQ(drive.calls("open").size(), 2u);
  EXPECT_EQ(drive.calls("close").size(), 2u);
  // With the setting off the same open succeeds.
  FsRoot::get().asyncIo = false;
  // The same ident opens once the setting is off.
  FS_tpopen(ident, &status);
  EXPECT_EQ(status, 0);
  EXPECT_GE(FsIdent::of(ident).unit, 0);
  char buffer[4];
  int32_t done = 0;
  // A read with async set goes through FS_ast, which fails here.
  EXPECT_EQ(failure([&] { FS_cread(0, 0, buffer, 4, 1, &done, &status); }), "FS_asm: **** Port code required ****");
  EXPECT_EQ(failure([&] { FS_sigiod(ident, nullptr); }), "FS_sigiod: Need code for async disk io.");
  // Starting with nothing queued is a program error of the caller.
  testing::internal::CaptureStdout();
  EXPECT_EQ(failure([&] { FS_asstart(ident); }), "FS_asstart: Bug in FS_asstart, no pending asio.");
  // Before failing, FS_asstart prints that nothing is queued and that both counts are zero.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "No async structures.\nwaiting 0 done 0\n");
}
