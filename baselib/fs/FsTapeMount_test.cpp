// Mounting tapes through the file system's open with the operator-daemon
// stand-in and stand-in drives: the mount loop, the label dialogue, the
// operator's drive requests, mount names and the mount log; then writing,
// reading and closing tapes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "baselib/fs/FsTape.h"
#include "baselib/fs/testing/TapeTestSupport.h"

using namespace FsTest;
using namespace TapeTest;

namespace {

// Joins lines, each ending in a newline, for failure messages.
std::string joined(std::vector<std::string> const& lines) {
  std::string all;
  for (std::string const& line : lines) all += line + "\n";
  return all;
}

std::string readBlock(int32_t ident, int32_t& done, int32_t& status) {
  std::vector<char> buffer(100, '\0');
  status = readAt(ident, 0, buffer.data(), 100, done);
  // done counts the bytes read; zero or less yields an empty block, and the read loop below looks
  // for -1 and -2 there.
  return done > 0 ? std::string(buffer.data(), static_cast<size_t>(done)) : std::string();
}

}  // namespace

TEST(FsTapeMount, TheRightLabelMountsOnceWithoutAnOperatorRequestAndTheCloseDismounts) {
  TapeSite site("drive 98\n", labelled("T00123", {"*", "data", "*", "*"}), {});
  Opened o = openFile("T00123", FS_TAPE | FS_LTO2 | FS_READONLY | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS) << FsRoot::get().errorText;
  EXPECT_EQ(o.name, "T00123");
  std::vector<std::string> requests = site.daemon.logged("request ");
  ASSERT_EQ(requests.size(), 1u) << joined(site.daemon.log());
  // Exactly one request, of kind 2; the correct label needs no dialogue.
  EXPECT_NE(requests[0].find("request 2 "), std::string::npos);
  EXPECT_EQ(infoTexts(o.ident, FS_DRIVENAME), std::vector<std::string>{"mt:098"});
  EXPECT_EQ(infoTexts(o.ident, FS_DEVICE), std::vector<std::string>{site.drive.device});
  // Rewound (the driver's operation 6) after the labels were checked.
  EXPECT_EQ(site.drive.calls("mtop").back().substr(site.drive.calls("mtop").back().find(' ', 5)), " 6 1 -> 0 0");
  // One tape open now; the close below must bring this back to 0.
  EXPECT_EQ(FsRoot::get().openTape, 1);

  site.drive.clearCalls();
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  // Rewound and unloaded, released, closed; no trailer labels on a read-only tape.
  std::vector<std::string> calls = site.drive.calls();
  EXPECT_TRUE(site.drive.calls("write").empty()) << joined(calls);
  std::vector<std::string> mtops = site.drive.calls("mtop");
  ASSERT_EQ(mtops.size(), 2u) << joined(calls);
  // Close issues operation 7 and then 102, and nothing else on the drive.
  EXPECT_EQ(mtops[0].substr(mtops[0].find(' ', 5)), " 7 1 -> 0 0");
  EXPECT_EQ(mtops[1].substr(mtops[1].find(' ', 5)), " 102 1 -> 0 0");
  EXPECT_EQ(site.drive.calls("close").size(), 1u);
  EXPECT_EQ(FsRoot::get().openTape, 0);

  std::vector<std::string> logged = site.daemon.awaited("log ", 2);
  ASSERT_EQ(logged.size(), 2u) << joined(site.daemon.log());
  EXPECT_NE(logged[0].find("file=/var/log/mounts text=Mount    " + site.mountName(98, "T00123", "RO")),
            std::string::npos)
      << logged[0];
  // Closed in the second it was opened: the rate is 0.
  EXPECT_NE(logged[1].find("text=Dismount " + site.mountName(98, "T00123", "RO") + " ("), std::string::npos)
      << logged[1];
  // The rate field shows 0.00Mb/s.
  EXPECT_NE(logged[1].find("@ 0.00Mb/s)"), std::string::npos) << logged[1];
  std::vector<std::string> told = site.daemon.awaited("message ");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("text=Dismount \"T00123\" from drive mt:098."), std::string::npos) << told[0];
}

TEST(FsTapeMount, AWrongLabelTheOperatorContinuesWith) {
  // "choice 16 1" makes the daemon reply with result 16 (user reply) and option 1, Continue.
  TapeSite site("drive 98\nchoice 16 1\n", labelled("OTHER1", {"*", "*"}), {});
  testing::internal::CaptureStdout();
  Opened o = openFile("T00123", FS_TAPE | FS_LTO2 | FS_STATUS);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(o.status, FS_SUCCESS) << FsRoot::get().errorText;
  // line() adds one blank, so the lines that already begin with a blank print with two.
  EXPECT_EQ(out,
            " Wanted tape \"T00123\".\n"
            "  but magnetic label on tape is \"OTHER1\".\n"
            "  Operator said to continue with this tape.\n"
            "  The tape label may be overwritten.\n");
  std::vector<std::string> menus = site.daemon.logged("request 22 ");
  ASSERT_EQ(menus.size(), 1u);
  // An LTO family has no media bit: both entries, no remount choice of the daemon.
  EXPECT_NE(menus[0].find("scope=260 brief= Wrong labeled tape mounted \"T00123\" mt:098"), std::string::npos)
      << menus[0];
  EXPECT_NE(menus[0].find("options=co:Continue with the tape.,rm:Remount the tape."), std::string::npos)
      << menus[0];
  EXPECT_EQ(closeFile(o.ident, FS_NOUNLOAD), FS_SUCCESS);
}

TEST(FsTapeMount, AWrongLabelRemountedGoesToDrive99) {
  // Option 2 remounts. fs_check_ then mounts on drive 99, whose medium carries the right label.
  TapeSite site("drive 98\nchoice 16 2\n", labelled("OTHER1", {"*", "*"}), labelled("T00123", {"*", "*"}));
  Opened o = openFile("T00123", FS_TAPE | FS_LTO2 | FS_READONLY | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS) << FsRoot::get().errorText;
  EXPECT_EQ(infoIntegers(o.ident, FS_DRIVEUNIT), std::vector<int32_t>{99});
  EXPECT_EQ(infoTexts(o.ident, FS_DEVICE), std::vector<std::string>{site.drive.directory.file("nst1")});
  std::vector<std::string> logged = site.daemon.awaited("log ", 3);
  ASSERT_EQ(logged.size(), 3u) << joined(site.daemon.log());
  // Mount on 98, dismount, then mount on 99, each under its own mount name.
  EXPECT_NE(logged[0].find("text=Mount    " + site.mountName(98, "T00123", "RO")), std::string::npos);
  EXPECT_NE(logged[1].find("text=Dismount " + site.mountName(98, "T00123", "RO")), std::string::npos);
  EXPECT_NE(logged[2].find("text=Mount    " + site.mountName(99, "T00123", "RO")), std::string::npos);
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
}

TEST(FsTapeMount, TheOperatorGivingUpTheTapeEndsTheOpenDismounted) {
  // Result 256 becomes FS_ABORTTAPE. Nothing was done with the tape, so it is dismounted (102
  // last) and no descriptor stays open.
  TapeSite site("drive 98\nchoice 256\n", labelled("OTHER1", {"*", "*"}), {});
  Opened o = openFile("T00123", FS_TAPE | FS_LTO2 | FS_READONLY | FS_STATUS);
  EXPECT_EQ(o.status, FS_ABORTTAPE);
  EXPECT_EQ(o.ident, 0);
  EXPECT_EQ(FsRoot::get().openTape, 0);
  std::vector<std::string> mtops = site.drive.calls("mtop");
  ASSERT_FALSE(mtops.empty());
  EXPECT_EQ(mtops.back().substr(mtops.back().find(' ', 5)), " 102 1 -> 0 0");
  EXPECT_EQ(openDescriptors(site.drive), 0);
}

TEST(FsTapeMount, AReplyTheDialogueCannotActOnEndsTheMount) {
  // No operator answers the menu (choice 0): the open fails, the process goes on.
  TapeSite site("drive 98\nchoice 0\n", {}, {});
  Opened o = openFile("T00123", FS_TAPE | FS_LTO2 | FS_READONLY | FS_STATUS);
  EXPECT_EQ(o.status, FS_OSHIT | FS_ERROR);
  EXPECT_EQ(o.ident, 0);
  // The ident's name follows the dialogue's error text.
  EXPECT_EQ(FsRoot::get().errorText, "Bad status from FS_interact (FS_NOTFOUND). T00123");
  EXPECT_EQ(openDescriptors(site.drive), 0);
}

TEST(FsTapeMount, TheOperatorMovesAProtectedTapeToAnotherDrive) {
  std::vector<std::string> const tape = labelled("T00123", {"*", "*"});
  {
    // The first daemon answer places the tape on 98; the second answers the write-ring request,
    // moving it to 99.
    TapeSite site("drive 98\ndrive 99\n", tape, tape);
    site.drive.change([](TapeMedium& m) { m.protect = true; });
    Opened o = openFile("T00123", FS_TAPE | FS_LTO2 | FS_STATUS);
    ASSERT_EQ(o.status, FS_SUCCESS) << FsRoot::get().errorText;
    EXPECT_EQ(infoIntegers(o.ident, FS_DRIVEUNIT), std::vector<int32_t>{99});
    std::vector<std::string> asked = site.daemon.logged("request 8 ");
    ASSERT_EQ(asked.size(), 1u) << joined(site.daemon.log());
    // The request carries the current drive, the label and the family's range of drives, 98 to 99.
    EXPECT_NE(asked[0].find("drive=98 label=T00123 a=98 b=99"), std::string::npos) << asked[0];
    EXPECT_EQ(closeFile(o.ident, FS_NOUNLOAD), FS_SUCCESS);
  }
}

TEST(FsTapeMount, TheOperatorRefusingTheWriteRingAbortsTheOpen) {
  // "status -1" makes the operator's answer set abort, so the protected tape is dismounted and the
  // open gives FS_ABORT.
  TapeSite site("drive 98\nstatus -1\n", labelled("T00123", {"*", "*"}), {});
  site.drive.change([](TapeMedium& m) { m.protect = true; });
  Opened o = openFile("T00123", FS_TAPE | FS_LTO2 | FS_STATUS);
  EXPECT_EQ(o.status, FS_ABORT);
  EXPECT_EQ(o.ident, 0);
  EXPECT_EQ(openDescriptors(site.drive), 0);
}

TEST(FsTapeMount, ARefusedReserveIsExactlyInUse) {
  Drive drive(labelled("T00123", {"*"}));
  // The drive refuses the reserve, so the mount must give exactly FS_INUSE, with no error bits
  // added.
  drive.change([](TapeMedium& m) { m.reserveAccepted = false; });
  startUp();
  int32_t ident = makeTape(drive.device, "T00123");
  int32_t status = 0;
  fs_mount_(&ident, &status);
  EXPECT_EQ(status, FS_INUSE);
  EXPECT_EQ(FsIdent::of(ident).unit, -1);
  EXPECT_EQ(openDescriptors(drive), 0);
  forgetTape(ident);
}

TEST(FsTapeMount, MountNamesTakeASequenceNumberWhenTheNameExists) {
  Drive drive;
  // Mount logging is off, so these mounts write no log.
  lto2Site(drive.directory.path(), true, {{"FS_LOGMOUNTS", "no"}});
  startUp();
  std::string const job = "tapetest" + std::to_string(::getpid());
  struct Case {
    std::string label;
    // Number of names that already exist.
    int taken;  // names that exist already
    std::string expected;
  };
  Case const cases[] = {
      {"T00123", 0, "T00123"},
      {"T00123", 1, "T0012301"},
      {"T00123", 2, "T0012302"},
      {"ABCDEFGHIJKLMNOPQRST", 1, "ABCDEFGHIJKLMNOPQR01"},  // within the label's 20 characters
  };
  for (Case const& c : cases) {
    std::vector<std::string> made;
    for (int k = 0; k < c.taken; ++k) {
      std::string label = c.label;
      // Entry 0 is the unnumbered name. Entry k from 1 on is the label cut to 18 characters plus k
      // in two digits, matching mountName.
      if (k > 0) label = c.label.substr(0, std::min<size_t>(c.label.size(), 18)) + (k < 10 ? "0" : "") + std::to_string(k);
      made.push_back("/tmp/mt:098-" + job + "-" + label + "-RW");
      writeFile(made.back(), "");
    }
    // A blank device makes fs_mount_ allocate and name the mount; labelled 0 skips reading the
    // labels.
    int32_t ident = makeTape("", c.label);
    FsTapeRecord& t = tape(ident);
    t.typeCode = FS_LTO2;
    t.drive = 98;
    t.labelled = 0;
    int32_t status = 0;
    fs_mount_(&ident, &status);
    EXPECT_EQ(status, 0) << c.label;
    EXPECT_EQ(t.mountName, "/tmp/mt:098-" + job + "-" + c.expected + "-RW") << c.label << " " << c.taken;
    int32_t off = 0;
    FS_dismount(ident, 0, 0, &off);
    forgetTape(ident);
    for (std::string const& name : made) ::unlink(name.c_str());
  }
}

TEST(FsTapeMount, OpeningOnANamedDriveAsksNoMount) {
  // The first drive is empty and the tape sits on drive 99, which fs_opendrv_ names directly.
  TapeSite site("drive 98\n", {}, labelled("T00123", {"*", "*"}));
  char name[20];
  FixedText::fill(name, sizeof name, std::string("t00123"));
  int32_t option = FS_TAPE | FS_LTO2 | FS_READONLY | FS_STATUS, length = 0, size = 0, drive = 99, ident = 0,
          status = 0;
  int32_t const before = FsRoot::get().openCount;
  fs_opendrv_(&option, name, &length, &size, &drive, &ident, &status, sizeof name);
  ASSERT_EQ(status, FS_SUCCESS) << FsRoot::get().errorText;
  EXPECT_EQ(FsRoot::get().openCount, before + 1);
  // The caller's name field is left as given, lower case included.
  EXPECT_EQ(FixedText::trimmed(name, sizeof name), "t00123");
  // Opening on a named drive sends no mount request to the daemon.
  EXPECT_TRUE(site.daemon.logged("request ").empty());
  EXPECT_EQ(infoIntegers(ident, FS_DRIVEUNIT), std::vector<int32_t>{99});
  EXPECT_EQ(closeFile(ident), FS_SUCCESS);
  EXPECT_EQ(FsRoot::get().openCount, before);
}

TEST(FsTapeMount, WriteALabelledTapeCloseReopenAndReadIt) {
  TapeSite site("drive 98\n", labelled("T00123", {"*", "old", "*", "*"}), {});
  Opened o = openFile("T00123", FS_TAPE | FS_LTO2 | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS) << FsRoot::get().errorText;
  int32_t done = 0;
  EXPECT_EQ(writeAt(o.ident, 0, "first", 5, done), FS_SUCCESS);
  EXPECT_EQ(writeAt(o.ident, 0, "second", 6, done), FS_SUCCESS);
  EXPECT_EQ(closeFile(o.ident, FS_NOUNLOAD), FS_SUCCESS);
  std::vector<std::string> contents = site.drive.contents();
  // The header group was written in front of the data, replacing the old contents: 3 labels, a
  // mark, 2 blocks, a mark, 2 labels and 2 marks.
  ASSERT_EQ(contents.size(), 11u) << joined(contents);
  EXPECT_EQ(contents[0].substr(0, 10), "VOL1T00123");
  EXPECT_EQ(contents[1].substr(0, 4), "HDR1");
  EXPECT_EQ(contents[2].substr(0, 4), "HDR2");
  EXPECT_EQ((std::vector<std::string>{contents[3], contents[4], contents[5], contents[6]}),
            (std::vector<std::string>{"*", "first", "second", "*"}));
  EXPECT_EQ(contents[7].substr(0, 4), "EOF1");
  EXPECT_EQ(contents[8].substr(0, 4), "EOF2");
  EXPECT_EQ((std::vector<std::string>{contents[9], contents[10]}), (std::vector<std::string>{"*", "*"}));
  // No operator message when the tape stays loaded.
  EXPECT_TRUE(site.daemon.logged("message ").empty());

  Opened r = openFile("T00123", FS_TAPE | FS_LTO2 | FS_READONLY | FS_STATUS);
  ASSERT_EQ(r.status, FS_SUCCESS) << FsRoot::get().errorText;
  std::vector<std::string> seen;
  // Reads at most 20 blocks, stopping early at the end of volume (done -2).
  for (int k = 0; k < 20; ++k) {
    int32_t status = 0;
    std::string block = readBlock(r.ident, done, status);
    seen.push_back(done > 0 ? block.substr(0, 4) : std::to_string(done) + " " + names(status));
    if (done == -2) break;
  }
  // The labels come back as blocks; tape marks end files, two in a row the data.
  EXPECT_EQ(seen, (std::vector<std::string>{"VOL1", "HDR1", "HDR2", "-1 FS_ENDFILE", "firs", "seco", "-1 FS_ENDFILE",
                                            "EOF1", "EOF2", "-1 FS_ENDFILE", "-2 FS_ENDVOLUME+FS_ENDFILE"}));
  EXPECT_EQ(closeFile(r.ident), FS_SUCCESS);
}

TEST(FsTapeMount, WithoutTheDaemonTheTapeGoesOnTheDriveTheOperatorLoads) {
  // The operator is told which tape to load on drive 99, which the site's list names.
  TapeSite site("", {}, labelled("T00123", {"*", "*"}), false);
  Opened o = openFile("T00123", FS_TAPE | FS_LTO2 | FS_READONLY | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS) << FsRoot::get().errorText;
  EXPECT_EQ(infoTexts(o.ident, FS_DRIVENAME), std::vector<std::string>{"mt:099"});
  EXPECT_TRUE(site.daemon.logged("request ").empty());
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  std::vector<std::string> told = site.daemon.awaited("message ", 2);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_NE(told[0].find("text=Mount tape \"T00123\" (lto2)."), std::string::npos) << told[0];
  EXPECT_NE(told[1].find("text=Dismount \"T00123\" from drive mt:099."), std::string::npos) << told[1];
}
