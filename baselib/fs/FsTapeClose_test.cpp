// Dismounting and closing tapes over the stand-in drives and the
// operator-daemon stand-in; tape images telling their spool's consumer;
// every tape closed at shutdown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/comm/oc/OcRequests.h"
#include "baselib/comm/pc/PcInterface.h"
#include "baselib/comm/pc/PcState.h"
#include "baselib/comm/testing/RawPeer.h"
#include "baselib/fs/FsReport.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/testing/TapeTestSupport.h"

using namespace FsTest;
using namespace TapeTest;

namespace {

// The driver operations of the drive's control calls, in order.
std::vector<std::string> operations(Drive const& drive) {
  std::vector<std::string> found;
  for (std::string const& line : drive.calls("mtop")) {
    // The operation is the word that starts after the first blank at or past position 5 of each
    // call line.
    size_t op = line.find(' ', 5) + 1;
    found.push_back(line.substr(op, line.find(' ', op) - op));
  }
  return found;
}

// The operator messages up to now: a marker message is sent and waited for,
// so every message sent before it has been logged.
std::vector<std::string> messagesSoFar(octest::StandinDaemon const& daemon, size_t& markers) {
  std::string marker = "marker " + std::to_string(++markers);
  oc_opmessage_(marker.data(), static_cast<int32_t>(marker.size()));
  std::vector<std::string> texts;
  // This waits until the markers-th marker has been logged; the returned lines themselves are not
  // used.
  for (std::string const& line : daemon.awaited("message text=marker", markers)) (void)line;
  for (std::string const& line : daemon.logged("message ")) {
    // "message text=" is 13 characters, so the text runs from there to " host="; marker messages
    // are dropped.
    std::string text = line.substr(13, line.find(" host=") - 13);
    if (text.compare(0, 7, "marker ") != 0) texts.push_back(text);
  }
  return texts;
}

}  // namespace

TEST(FsTapeClose, TheCloseOptionsSayHowTheTapeMovesAndWhetherTheOperatorIsTold) {
  TapeSite site("drive 98\n", labelled("T00123", {"*", "*"}), {});
  struct Case {
    int32_t options;
    bool environment;  // FS_NOUNLOAD set in the environment
    std::vector<std::string> operations;
    bool told;
    int32_t optionsAfter;
  };
  // Codes 7 and 6 are the two rewinds; every case ends with 102, even the one with no motion.
  Case const cases[] = {
      {0, false, {"7", "102"}, true, 0},                                  // rewind and unload
      {FS_NOUNLOAD, false, {"6", "102"}, false, FS_NOUNLOAD},             // rewind only, nothing said
      {FS_NOREWIND, false, {"102"}, true, FS_NOREWIND},                   // no motion at all
      {FS_NOREWIND | FS_NOUNLOAD, false, {"102"}, false, FS_NOREWIND | FS_NOUNLOAD},
      {0, true, {"6", "102"}, false, FS_NOUNLOAD},  // the environment's word reaches the caller
  };
  size_t markers = 0, told = 0;
  for (Case const& c : cases) {
    // Each case starts from an online medium, whatever the previous close did.
    site.drive.change([](TapeMedium& m) { m.online = true; });
    Opened o = openFile("T00123", FS_TAPE | FS_LTO2 | FS_READONLY | FS_STATUS);
    ASSERT_EQ(o.status, FS_SUCCESS) << FsRoot::get().errorText;
    // The variable is set only after the open, so only the close reads it; it is unset right
    // after.
    if (c.environment) ::setenv("FS_NOUNLOAD", "", 1);
    // Calls are cleared after the open, so only the close's operations are compared.
    site.drive.clearCalls();
    int32_t options = c.options, status = 0;
    fs_close_(&o.ident, &options, &status);
    ::unsetenv("FS_NOUNLOAD");
    EXPECT_EQ(status, FS_SUCCESS) << std::hex << c.options;
    EXPECT_EQ(operations(site.drive), c.operations) << std::hex << c.options << " " << c.environment;
    EXPECT_EQ(options, c.optionsAfter) << std::hex << c.options << " " << c.environment;
    // messagesSoFar returns every message since the start, so the expected total grows by one for
    // each told case.
    if (c.told) ++told;
    std::vector<std::string> messages = messagesSoFar(site.daemon, markers);
    EXPECT_EQ(messages.size(), told) << std::hex << c.options << " " << c.environment;
  }
  // The two told cases, options 0 and FS_NOREWIND, each sent the same line, with drive 98 shown as
  // mt:098.
  EXPECT_EQ(messagesSoFar(site.daemon, markers),
            std::vector<std::string>(2, "Dismount \"T00123\" from drive mt:098."));
}

TEST(FsTapeClose, ADismountWithoutADescriptorSendsNothingToTheDriveButFreesItAndLogs) {
  TapeSite site("drive 98\n", labelled("T00123", {"*", "*"}), {});
  Opened o = openFile("T00123", FS_TAPE | FS_LTO2 | FS_READONLY | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS) << FsRoot::get().errorText;
  int32_t status = 0;
  FS_dismount(o.ident, 0, -1, &status);  // releases and closes
  EXPECT_EQ(status, 0);
  EXPECT_EQ(FsIdent::of(o.ident).unit, -1);
  EXPECT_TRUE(tape(o.ident).device.empty());
  // The device path is restored while the unit stays -1, so the second dismount sends no control
  // request but still frees and logs.
  tape(o.ident).device = site.drive.device;
  site.drive.clearCalls();
  // A nonzero status passed in still comes back as 0.
  status = 7;
  FS_dismount(o.ident, 0, -1, &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(site.drive.calls().empty());
  EXPECT_TRUE(tape(o.ident).device.empty());
  std::vector<std::string> dismounts;
  // Of the first three log lines, the dismount lines are counted: one per call, since a device
  // path was stored both times.
  for (std::string const& line : site.daemon.awaited("log ", 3))
    if (line.find("text=Dismount ") != std::string::npos) dismounts.push_back(line);
  EXPECT_EQ(dismounts.size(), 2u);
}

TEST(FsTapeClose, ATapeImageTellsItsSpoolConsumerAndClosesAsAStreamFile) {
  TestDirectory directory;
  std::string const image = directory.write("spooled.dat", "x");
  std::string const other = directory.write("other.dat", "y");
  startUp();
  FsRoot& root = FsRoot::get();
  char name[128] = "";
  int32_t id = 0, status = 0;
  // The accepted connection id becomes the spool's only consumer, so the peer on the socket
  // receives the notice.
  PC_lsocket(name, &id, &status);
  ASSERT_EQ(status, PcStatus::success);
  commtest::RawPeer consumer = commtest::RawPeer::local(name);
  PC_accept(id, &status);
  ASSERT_EQ(status, PcStatus::success);
  FsRoot::Spool spool;
  spool.id = 3;
  spool.consumers = {id};
  spool.files = {{image, 1, 0}};
  root.spools.push_back(spool);

  // An image that no spool lists is just closed, and no notice is sent.
  Opened plain = openFile(other, FS_TIMAGE | FS_READONLY | FS_STATUS);
  ASSERT_EQ(plain.status, FS_SUCCESS);
  EXPECT_EQ(closeFile(plain.ident), FS_SUCCESS);  // in no spool: just closed
  Opened o = openFile(image, FS_TIMAGE | FS_READONLY | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS);
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  EXPECT_EQ(FsIdent::find(o.ident), nullptr);
  commtest::Frame notice;
  // The only frame expected is the notice for the spooled image, its body blank-padded to whole
  // 4-byte words.
  ASSERT_TRUE(consumer.readFrame(notice));
  EXPECT_EQ(notice.code(), 1005);
  std::string padded = image;
  padded.resize((image.size() + 3) / 4 * 4, ' ');
  EXPECT_EQ(notice.body, padded);
  EXPECT_EQ(root.spools[0].files[0].state, -1);
  EXPECT_TRUE(exists(image));  // read-only images stay
}

TEST(FsTapeClose, ShutdownClosesEveryTapeButDoesNotCountThem) {
  TapeSite site("drive 98\ndrive 99\n", labelled("T00123", {"*", "*"}), labelled("T00124", {"*", "*"}));
  Opened first = openFile("T00123", FS_TAPE | FS_LTO2 | FS_READONLY | FS_STATUS);
  Opened second = openFile("T00124", FS_TAPE | FS_LTO2 | FS_READONLY | FS_STATUS);
  ASSERT_EQ(first.status, FS_SUCCESS) << FsRoot::get().errorText;
  ASSERT_EQ(second.status, FS_SUCCESS) << FsRoot::get().errorText;
  int32_t status = 0, options = FS_NOUNLOAD;
  // With FS_NOUNLOAD both tapes are rewound but left loaded; both idents are freed and no drive
  // descriptor stays open.
  fs_unwindt_(&status, &options);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(FsIdent::find(first.ident), nullptr);
  EXPECT_EQ(FsIdent::find(second.ident), nullptr);
  EXPECT_EQ(FsRoot::get().openTape, 0);
  EXPECT_EQ(openDescriptors(site.drive), 0);

  Opened again = openFile("T00124", FS_TAPE | FS_LTO2 | FS_READONLY | FS_STATUS);
  ASSERT_EQ(again.status, FS_SUCCESS) << FsRoot::get().errorText;
  // fs_unwind_ returns FS_ERROR with a tape still open, yet the tape is closed and its descriptor
  // freed all the same.
  fs_unwind_(&status);
  EXPECT_EQ(status, FS_ERROR);
  EXPECT_EQ(FsIdent::find(again.ident), nullptr);
  EXPECT_EQ(openDescriptors(site.drive), 0);
}

TEST(FsTapeClose, AReportedStatusDismountsTheTape) {
  TapeSite site("drive 98\n", labelled("T00123", {"*", "*"}), {});
  Opened o = openFile("T00123", FS_TAPE | FS_LTO2 | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS) << FsRoot::get().errorText;
  catchReports();
  // FS_PARITY passed to fs_report_ gives one report text and leaves the tape dismounted: unit -1,
  // device cleared, no descriptor open.
  int32_t status = FS_PARITY, flag = 0;
  fs_report_(&o.ident, &status, &flag);
  EXPECT_EQ(reportTexts(), std::vector<std::string>{"FS_open:14:Parity detected."});
  EXPECT_EQ(FsIdent::of(o.ident).unit, -1);
  EXPECT_TRUE(tape(o.ident).device.empty());
  EXPECT_EQ(openDescriptors(site.drive), 0);
}

TEST(FsTapeClose, AnUnlabelledTapeGetsNoTrailerLabels) {
  TapeSite site("drive 98\n", {"*", "*"}, {});
  // FS_NOLABEL means fs_closet_ writes no trailer group, so only the drive's own tape mark follows
  // the data.
  Opened o = openFile("T00123", FS_TAPE | FS_LTO2 | FS_NOLABEL | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS) << FsRoot::get().errorText;
  int32_t done = 0;
  EXPECT_EQ(writeAt(o.ident, 0, "data", 4, done), FS_SUCCESS);
  EXPECT_EQ(closeFile(o.ident, FS_NOUNLOAD), FS_SUCCESS);
  // The drive ends the data with its tape mark, as a Linux tape drive does.
  EXPECT_EQ(site.drive.contents(), (std::vector<std::string>{"data", "*"}));
}

// Writes two blocks on the site's tape T00123 and closes it (rewound).
void writeTwoBlocks(int32_t labelOption) {
  // labelOption 0 opens the tape labelled, so the close writes the trailer group.
  Opened written = openFile("T00123", FS_TAPE | FS_LTO2 | labelOption | FS_STATUS);
  ASSERT_EQ(written.status, FS_SUCCESS) << FsRoot::get().errorText;
  int32_t done = 0;
  EXPECT_EQ(writeAt(written.ident, 0, "first", 5, done), FS_SUCCESS);
  EXPECT_EQ(writeAt(written.ident, 0, "second", 6, done), FS_SUCCESS);
  // FS_NOUNLOAD rewinds the tape but keeps it loaded for the read that follows.
  EXPECT_EQ(closeFile(written.ident, FS_NOUNLOAD), FS_SUCCESS);
}

// Reads the two blocks and then the end of the file.
void readTwoBlocksToTheEnd(int32_t ident) {
  char buffer[16];
  int32_t done = 0;
  std::memset(buffer, 0, sizeof buffer);
  // The 16-byte buffer is larger than either block, so each read returns one whole block.
  EXPECT_EQ(readAt(ident, 0, buffer, sizeof buffer, done), FS_SUCCESS);
  EXPECT_EQ(std::string(buffer, 5), "first");
  EXPECT_EQ(readAt(ident, 0, buffer, sizeof buffer, done), FS_SUCCESS);
  EXPECT_EQ(std::string(buffer, 6), "second");
  // The third read meets the tape mark after the data and reports FS_ENDFILE with done -1.
  EXPECT_EQ(readAt(ident, 0, buffer, sizeof buffer, done), FS_ENDFILE);
  EXPECT_EQ(done, -1);
}

// An unlabelled tape gets no tape mark from the file system: the drive
// writes one at the close, and the tape reads back to the end of its file.
TEST(FsTapeClose, AWrittenUnlabelledTapeReadsBackToTheEndOfItsFile) {
  TapeSite site("drive 98\n", {"*", "*"}, {});
  writeTwoBlocks(FS_NOLABEL);
  // After the close the tape holds the two blocks followed by a single tape mark.
  EXPECT_EQ(site.drive.contents(), (std::vector<std::string>{"first", "second", "*"}));
  site.drive.change([](TapeMedium& m) { m.online = true; });
  Opened read = openFile("T00123", FS_TAPE | FS_LTO2 | FS_NOLABEL | FS_READONLY | FS_STATUS);
  ASSERT_EQ(read.status, FS_SUCCESS) << FsRoot::get().errorText;
  readTwoBlocksToTheEnd(read.ident);
  EXPECT_EQ(closeFile(read.ident, FS_NOUNLOAD), FS_SUCCESS);
}

// A labelled tape ends its file with the trailer group the file system
// writes with its tape marks; read behind its header group it ends the same.
TEST(FsTapeClose, AWrittenLabelledTapeReadsBackToTheEndOfItsFile) {
  TapeSite site("drive 98\n", labelled("T00123", {"*", "*"}), {});
  writeTwoBlocks(0);
  std::vector<std::string> contents = site.drive.contents();
  // The 11 entries are three header blocks, a mark, the two data blocks, a mark, two trailer
  // blocks starting with EOF1 at index 7, and two closing marks.
  ASSERT_EQ(contents.size(), 11u);
  EXPECT_EQ(std::vector<std::string>(contents.begin() + 3, contents.begin() + 7),
            (std::vector<std::string>{"*", "first", "second", "*"}));
  EXPECT_EQ(contents[7].substr(0, 4), "EOF1");
  EXPECT_EQ(std::vector<std::string>(contents.begin() + 9, contents.end()), (std::vector<std::string>{"*", "*"}));
  site.drive.change([](TapeMedium& m) {
    m.online = true;
    // Position 0 puts the medium back at its start before it is read again.
    m.position = 0;
  });
  int32_t status = 0;
  // The tape is opened straight on the drive's device; fs_ransi_ then reads the header group, so
  // the read starts at the data.
  int32_t ident = openTape(site.drive.device, status, "T00123", FS_READONLY | FS_STATUS, 0);
  fs_ransi_(&ident, &status);
  EXPECT_EQ(status, 0);
  readTwoBlocksToTheEnd(ident);
  forgetTape(ident);
}
