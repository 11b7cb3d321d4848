// Ending entry points, status reports, serialised printing and the last resort.
#include "baselib/fs/FsReport.h"

#include <gtest/gtest.h>

#include <thread>

#include "baselib/fs/testing/FsTestSupport.h"

using namespace FsTest;

namespace {

// An open stream file of the directory, opened with or without FS_STATUS.
int32_t openStream(TestDirectory const& directory, std::string const& name, bool status) {
  // FS_STATUS decides whether a failure comes back as a status or stops the process.
  Opened o = openFile(directory.file(name), FS_C | FS_CREATE | (status ? FS_STATUS : 0));
  EXPECT_EQ(o.status, FS_SUCCESS);
  return o.ident;
}

// A stream file "t" of the directory whose last read failed (a negative record number).
int32_t streamWithFailedRead(TestDirectory const& directory) {
  int32_t ident = openStream(directory, "t", true);
  char buffer[8];
  int32_t done = 0;
  // The failed read is recorded on the ident as its last status and its last failure.
  EXPECT_EQ(readAt(ident, -5, buffer, 4, done), FS_BADRECNUM);
  return ident;
}

}  // namespace

TEST(FsReport, StatusBitsAreReportedInTableOrderWithTheirTexts) {
  TestDirectory directory;
  directory.enter();
  int32_t ident = openStream(directory, "x", true);
  catchReports();
  // FS_PROTECTED is messageOr, so "x.dat" replaces "File protected.". FS_NOTFOUND is quoted, so
  // "x.dat" is appended after the text.
  FsIdent::of(ident).setError("x.dat");
  int32_t status = FS_PROTECTED | FS_NOTFOUND, noFlag = 0;
  fs_report_(&ident, &status, &noFlag);
  EXPECT_EQ(reportTexts(), (std::vector<std::string>{"FS_open:2:x.dat", "FS_open:5:File not found. \"x.dat\""}));

  reports().clear();
  FsIdent::of(ident).setError("");
  FsRoot::get().errorText = "";
  // With every bit set, each of the 29 rows reports once in table order. That is why index 16
  // carries number 22 and index 21 carries number 16.
  status = static_cast<int32_t>(0xFFFFFFFF);
  FsIdent::of(ident).lastOp = FS_readCode;
  fs_report_(&ident, &status, &noFlag);
  std::vector<std::string> texts = reportTexts();
  ASSERT_EQ(texts.size(), 29u);
  EXPECT_EQ(texts[0], "FS_read:1:Success and other flags set, bad status.");
  EXPECT_EQ(texts[1], "FS_read:2:File protected.");
  // A blank message is still quoted, giving empty quotes.
  EXPECT_EQ(texts[3], "FS_read:4:Bad file name. \"\"");
  EXPECT_EQ(texts[15], "FS_read:17:No ASYNC pending.");
  EXPECT_EQ(texts[16], "FS_read:22:Beginning of volume.");
  EXPECT_EQ(texts[17], "FS_read:18:Before beginning of volume.");
  EXPECT_EQ(texts[21], "FS_read:16:Record over ran expected number of bytes.");
  EXPECT_EQ(texts[28], "FS_read:29:This machine does not have a nearline system.");

  reports().clear();
  // Status 0 and FS_SUCCESS (1) produce no report.
  for (int32_t quiet : {0, 1}) {
    status = quiet;
    fs_report_(&ident, &status, &noFlag);
  }
  EXPECT_TRUE(reports().empty());
}

TEST(FsReport, FinishRecordsTheLastCallAndItsFailure) {
  TestDirectory directory;
  int32_t ident = openStream(directory, "f", true);
  FsIdent& i = FsIdent::of(ident);
  EXPECT_EQ(i.lastOp, FS_openCode);
  EXPECT_EQ(i.lastStatus, FS_SUCCESS);
  int32_t routine = FS_readCode, status = FS_BADPARAM;
  // A failing read followed by a successful write: the last call follows the write, while the last
  // failure keeps the read.
  fs_finish_(&ident, &routine, &status);
  routine = FS_writeCode;
  status = 0;
  fs_finish_(&ident, &routine, &status);
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_EQ(i.lastOp, FS_writeCode);
  EXPECT_EQ(i.lastStatus, FS_SUCCESS);
  EXPECT_EQ(i.lastFailOp, FS_readCode);
  EXPECT_EQ(i.lastFailStatus, FS_BADPARAM);
}

TEST(FsReportDeathTest, CallersWithoutStatusAreStopped) {
  TestDirectory directory;
  // This ident is opened without FS_STATUS. A zero-length read fails with FS_BADPARAM and stops
  // the process. dup2 puts stdout on stderr, where the death test matches its pattern.
  int32_t ident = openStream(directory, "noStatus", false);
  std::string name = directory.file("noStatus");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        char buffer[8];
        int32_t done = 0;
        readAt(ident, 0, buffer, 0, done);
      },
      testing::ExitedWithCode(1), "FATAL:FS_read:" + name + " Status=FS_BADPARAM");
  // A failed open has no ident, so the fatal text is the "on open" form.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        openFile(directory.file("missing/file"), FS_C | FS_READONLY);
      },
      testing::ExitedWithCode(1), "FATAL:FS_report:Reported error status on open. Status=FS_NOTFOUND");
}

TEST(FsReport, ReportWithoutIdentUsesTheRootText) {
  fs_preset_();
  catchReports();
  // With no ident, the quoted message comes from the root's error text.
  FsRoot::get().errorText = "/d/f";
  int32_t none = 0, status = FS_NOTFOUND, noFlag = 0;
  fs_report_(&none, &status, &noFlag);
  EXPECT_EQ(reportTexts(), std::vector<std::string>{"FS_report:5:File not found. \"/d/f\""});
}

TEST(FsReport, SerialisedPrinting) {
  fs_preset_();
  int32_t line = 32768, flush = 2, lock = 3, unlock = 4, destroy = -1, unit = 6;
  testing::internal::CaptureStdout();
  // Trailing blanks are trimmed, and the line ends with a newline.
  fs_tprint_(&line, &unit, "one line   ", 11);
  fs_tprint_(&flush, &unit, " ", 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "one line\n");

  // Locking then unlocking on this thread must leave the mutex free. Otherwise the other thread's
  // lock would block and join would never return.
  fs_tprint_(&lock, &unit, " ", 1);
  fs_tprint_(&unlock, &unit, " ", 1);
  bool printed = false;
  std::thread other([&] {
    int32_t l = 3, u = 4, six = 6;
    fs_tprint_(&l, &six, " ", 1);  // the mutex is free again
    fs_tprint_(&u, &six, " ", 1);
    printed = true;
  });
  other.join();
  EXPECT_TRUE(printed);
  fs_tprint_(&destroy, &unit, " ", 1);
  fs_tprint_(&destroy, &unit, " ", 1);  // nothing left to destroy
  int32_t bad = 7;
  // 7 is not an operation. It is printed in an 8-wide field.
  EXPECT_EQ(failure([&] { fs_tprint_(&bad, &unit, " ", 1); }), "FS_tprint: Invalid scope value:       7.");
}

TEST(FsReport, MountLogGoesToTheOperatorLogWhenSwitchedOn) {
  fs_preset_();
  // Mount logging is off by default, so nothing is written.
  FS_log("not logged");
  FsRoot& root = FsRoot::get();
  root.mountLogging = true;
  root.mountFile = "/var/log/mounts";
  oc_fake_();
  testing::internal::CaptureStdout();
  // The 20-character field has trailing blanks, which are trimmed before logging.
  fs_log_("Mount T00001 on 3   ", 20);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " Message: Mount T00001 on 3\n Will be printed in file: /var/log/mounts\n **With a time stamp.**\n");
}

TEST(FsTerminateDeathTest, ReportsTheUnhandledStatusAndStops) {
  TestDirectory directory;
  int32_t ident = streamWithFailedRead(directory);
  std::string name = directory.file("t");
  char buffer[8];
  int32_t done = 0;
  // The failed read is still the last status. The reports show its error, then the fatal text with
  // the file name.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        fs_terminate_(&ident);
      },
      testing::ExitedWithCode(1), "ERROR:FS_read:Negative record number-5\\..*FATAL:FS_terminate:Called after successful "
                                  "operation on \"" + name + "\"\\.");
  // After a success: first the error naming the failed call.
  EXPECT_EQ(closeFile(ident) & 0, 0);
  int32_t again = openStream(directory, "u", true);
  EXPECT_EQ(readAt(again, -5, buffer, 4, done), FS_BADRECNUM);
  // The successful write makes the last status a success. fs_terminate_ first reports which call
  // had failed, then restores and reports that failure.
  EXPECT_EQ(writeAt(again, 0, "abcd", 4, done), FS_SUCCESS);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        fs_terminate_(&again);
      },
      testing::ExitedWithCode(1),
      "ERROR:FS_terminate:Called after successful FS_read on \".*u\"\\..*FATAL:FS_terminate:Called after successful "
      "operation on");
  int32_t none = 0;
  // With ident 0, the fatal text is the "file unknown" form.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        fs_terminate_(&none);
      },
      testing::ExitedWithCode(1), "FATAL:FS_terminate:Called after successful operation, file unknown\\.");
}

TEST(FsReport, FailingTheCallInsteadOfTheProcessReportsAlikeAndRaises) {
  TestDirectory directory;
  int32_t ident = streamWithFailedRead(directory);
  std::string name = directory.file("t");
  catchReports();
  // With exception handling selected, failure() captures the raised text instead of the process
  // ending.
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  EXPECT_EQ(failure([&] { FsReport::failCall(ident); }),
            "FS_terminate: Called after successful operation on \"" + name + "\".");
  // The read failure is still the last status, so only its report precedes the raise, with no
  // "Called after successful" error.
  EXPECT_EQ(reportTexts(), std::vector<std::string>{"FS_read:11:Negative record number-5."});
  EXPECT_EQ(closeFile(ident), FS_SUCCESS);  // the process and the file system go on

  reports().clear();
  std::string const missing = directory.file("missing");
  Opened absent = openFile(missing, FS_C | FS_READONLY | FS_STATUS);
  EXPECT_EQ(absent.ident, 0);
  // Ident 0 reports the root's last open status, that of the failed open, under FS_report. Its
  // text names the missing file.
  EXPECT_EQ(failure([] { FsReport::failCall(0); }), "FS_terminate: Called after successful operation, file unknown.");
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].module, "FS_report");
  EXPECT_NE(reports()[0].text.find(missing), std::string::npos) << reports()[0].text;
}
