// The tape open: families, densities and drive lists from the site's
// overrides, the premount request to the operator or the scratch-tape
// command, and the open through the file system's entry point.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "baselib/fs/FsTape.h"
#include "baselib/fs/testing/TapeTestSupport.h"

using namespace FsTest;
using namespace TapeTest;

namespace {

// Each line of the file. A file that is missing gives an empty list.
std::vector<std::string> lines(std::string const& path) {
  std::vector<std::string> found;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) found.push_back(line);
  return found;
}

// A site with round, cartridge, DLT 7000 and LTO2 drives, cartridge at high
// density its default, labels off unless asked for.
void mixedSite() {
  std::vector<std::pair<char const*, char const*>> const settings = {
      {"FS_MAXTAPE", "2"},          {"FS_FROUND", "1"},          {"FS_TD6250", "r1@r2"},
      {"FS_TD1600", "r3"},          {"FS_TD800", "r4"},          {"FS_FCARTRIDGE", "20"},
      {"FS_TDLODENS", "l1"},        {"FS_TDHIDENS", "h1@h2@h3"}, {"FS_FDLT7000", "10"},
      {"FS_TDDLT7000U", "u1"},      {"FS_TDDLT7000C", "c1@c2"},  {"FS_FLTO2", "5"},
      {"FS_TDLTO2", "x1"},          {"FS_DEFTAPE", "FS_CARTRIDGE"}, {"FS_DEFDENS", "FS_HIDENSITY"},
      {"FS_TAPETYPES", "LTO2 xy"}, {"FS_USELABEL", "no"}};
  for (auto const& [name, value] : settings) ::setenv((std::string("SG_") + name).c_str(), value, 1);
}

struct Built {
  int32_t status = 0;
  int32_t ident = 0;
  std::string error;
};

// fs_opent_ on a prepared ident with the drive assigned (nothing mounted).
Built build(int32_t option, std::string const& name = "T00123") {
  FsRoot& root = FsRoot::get();
  int32_t prepared = fs_newcmn_(&root.id);
  FsIdent& p = FsIdent::of(prepared);
  p.type = FS_TAPE;
  p.scratch = name == "????";
  p.readOnly = (option & FS_READONLY) != 0;
  char field[20];
  FixedText::fill(field, sizeof field, name);
  Built b;
  int32_t assigned = -1, length = 0, size = 0;
  fs_opent_(&option, field, &length, &size, &prepared, &assigned, &b.status, &b.ident, sizeof field);
  b.error = b.ident != 0 ? FsIdent::of(b.ident).errorText : p.errorText;
  if (prepared != 0) FsIdents::discard(prepared);
  return b;
}

}  // namespace

// Each row gives the option word, the expected status and, on success, the drive range, list index
// and label setting of the tape record.
TEST(FsTapeOpen, FamiliesDensitiesAndDriveListsFromTheOptionWord) {
  mixedSite();
  startUp();
  struct Case {
    int32_t option;
    int32_t status;
    int32_t first, last, list, labelled;
  };
  // FS_TAPE alone takes cartridge at high density: list 1, with three drives from 20, giving
  // 20..22. FS_ROUND alone takes high density, which reels do not have, so it gets BADPARAM.
  // NOREWIND, NOUNLOAD and KEEP are outside the bits an open takes.
  Case const cases[] = {
      {FS_TAPE | FS_ROUND | FS_6250, 0, 1, 2, 0, 0},
      {FS_TAPE | FS_ROUND | FS_800, 0, 1, 1, 2, 0},
      {FS_TAPE | FS_ROUND | FS_LODENSITY, FS_BADPARAM, 0, 0, 0, 0},  // reels take only the three reel densities
      {FS_TAPE | FS_ROUND, FS_BADPARAM, 0, 0, 0, 0},
      {FS_TAPE, 0, 20, 22, 1, 0},  // the site's family and density
      {FS_TAPE | FS_CARTRIDGE | FS_LODENSITY, 0, 20, 20, 0, 0},
      {FS_TAPE | FS_DLT7000 | FS_HIDENSITY, 0, 10, 11, 1, 0},  // the compressed list
      {FS_TAPE | FS_DLT7000 | FS_LODENSITY, 0, 10, 10, 0, 0},
      {FS_TAPE | FS_LTO2 | FS_LABEL, 0, 5, 5, 0, -1},
      {FS_TAPE | FS_LTO2 | FS_NOLABEL | FS_LABEL, FS_BADPARAM, 0, 0, 0, 0},
      {FS_TAPE | FS_LTO2 | FS_SYNC | FS_ASYNC, FS_BADPARAM, 0, 0, 0, 0},
      {FS_TAPE | FS_LTO2 | FS_NOREWIND, FS_BADPARAM, 0, 0, 0, 0},
      {FS_TAPE | FS_LTO2 | FS_NOUNLOAD, FS_BADPARAM, 0, 0, 0, 0},
      {FS_TAPE | FS_LTO2 | FS_KEEP, FS_BADPARAM, 0, 0, 0, 0},
  };
  for (Case const& c : cases) {
    Built b = build(c.option);
    EXPECT_EQ(b.status, c.status) << std::hex << c.option;
    if (c.status != 0) {
      EXPECT_EQ(b.ident, 0) << std::hex << c.option;
      continue;
    }
    ASSERT_NE(b.ident, 0) << std::hex << c.option;
    FsTapeRecord& t = tape(b.ident);
    EXPECT_EQ(t.firstDrive, c.first) << std::hex << c.option;
    EXPECT_EQ(t.lastDrive, c.last) << std::hex << c.option;
    EXPECT_EQ(t.listIndex, c.list) << std::hex << c.option;
    EXPECT_EQ(t.labelled, c.labelled) << std::hex << c.option;
    // Each successful tape is released, so the open count stays under the limit of two.
    forgetTape(b.ident);
  }
}

TEST(FsTapeOpen, FamiliesWithoutDrivesAndTooManyTapes) {
  mixedSite();
  startUp();
  // 3590E has no drives and no remote host, and its message uses the family's plain "3590"
  // spelling.
  Built none = build(FS_TAPE | FS_3590E);
  EXPECT_EQ(none.status, FS_BADPARAM);
  EXPECT_EQ(none.error, "There are no 3590 tapes on this system.");
  EXPECT_EQ(build(FS_TAPE | FS_DLT4000).error, "There are no DLT 4000 tapes on this system.");

  // Two may be open at once; the third is refused.
  Built first = build(FS_TAPE | FS_LTO2), second = build(FS_TAPE | FS_LTO2);
  ASSERT_EQ(first.status, 0);
  ASSERT_EQ(second.status, 0);
  Built third = build(FS_TAPE | FS_LTO2);
  EXPECT_EQ(third.status, FS_OSHIT);
  EXPECT_EQ(FsRoot::get().errorText, "Too many tape files open.");

  // The drive name: the family's media code and the drive in three digits.
  tape(first.ident).drive = 7;
  // "xy" is the media code given to LTO2 by FS_TAPETYPES, and drive 7 is written as "007".
  EXPECT_EQ(infoTexts(first.ident, FS_DRIVENAME), std::vector<std::string>{"xy:007"});
  EXPECT_EQ(infoIntegers(first.ident, FS_DRIVEUNIT), std::vector<int32_t>{7});
  EXPECT_EQ(infoIntegers(first.ident, FS_MAXRECLEN), std::vector<int32_t>{2147483647});
  EXPECT_EQ(setInfo(first.ident, FS_TAPENDEOF, {3}), FS_SUCCESS);
  EXPECT_EQ(infoIntegers(first.ident, FS_TAPENDEOF), std::vector<int32_t>{3});
  tape(first.ident).drive = 5;
  EXPECT_EQ(infoTexts(first.ident, 49), std::vector<std::string>{"x1"});
}

TEST(FsTapeOpen, SquareOutputDrivesLeaveOutThe3490Drives) {
  fs_preset_();
  FsRoot& root = FsRoot::get();
  struct Case {
    int32_t square, squares, c3490, count3490;
    int32_t first, count;
  };
  // Each row gives the square start and count, the 3490 start and count, and the expected first
  // and count. For example, 3490 at 3..4 trims the end, giving 1..2.
  Case const cases[] = {
      {1, 4, 1, 2, 3, 2},   // 3490 drives at the start
      {1, 4, 3, 2, 1, 2},   // at the end
      {1, 4, -1, 0, 0, 0},  // no 3490 drives: unchanged
  };
  for (Case const& c : cases) {
    root.family(FS_SQUARE)->firstDrive = c.square;
    root.family(FS_SQUARE)->lists = {std::vector<std::string>(static_cast<size_t>(c.squares), "d")};
    root.family(FS_3490)->firstDrive = c.c3490;
    root.family(FS_3490)->lists = {std::vector<std::string>(static_cast<size_t>(c.count3490), "d")};
    int32_t first = 0, count = 0;
    fs_nsquareout_(&first, &count);
    EXPECT_EQ(first, c.first) << c.c3490;
    EXPECT_EQ(count, c.count) << c.c3490;
  }
}

// The daemon answers drive 99. The request carries the lowercase premount spelling "lto2" and the
// range a=98 b=99 set up by lto2Site.
TEST(FsTapePremount, TheOperatorIsAskedForTheFamilysDrivesByItsName) {
  Drive drive;
  octest::StandinDaemon daemon("drive 99\n");
  useDaemon(daemon);
  lto2Site(drive.directory.path(), true);
  startUp();
  char host[20];
  int32_t kind = FS_LTO2, readOnly = -1, number = 0, status = 0;
  fs_premount_("T00123", &kind, &readOnly, &number, host, &status, 6, sizeof host);
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_EQ(number, 99);
  EXPECT_EQ(FixedText::trimmed(host, sizeof host), FsRoot::get().thisHost.substr(0, 20));
  std::vector<std::string> asked = daemon.logged("request 2 ");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("label=T00123 access=-1 type=lto2 a=98 b=99"), std::string::npos) << asked[0];
}

// No daemon is requested, so the only trace is the operator message, and drive 99 is returned
// without asking anyone.
TEST(FsTapePremount, WithoutTheDaemonTheOperatorIsToldAndTheDriveIs99) {
  Drive drive;
  octest::StandinDaemon daemon;
  useDaemon(daemon);
  lto2Site(drive.directory.path(), false);
  startUp();
  char host[20];
  int32_t kind = FS_LTO2, readOnly = 0, number = 0, status = 0;
  fs_premount_("T00123", &kind, &readOnly, &number, host, &status, 6, sizeof host);
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_EQ(number, 99);
  EXPECT_TRUE(daemon.logged("request ").empty());
  std::vector<std::string> told = daemon.awaited("message ");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].substr(0, told[0].find(" host=")), "message text=Mount tape \"T00123\" (lto2).");
}

// The log records the command's arguments: its own words as they stand, quotes included, then one
// argument per value. JOB_NAME is unset, so the job appears as the process id.
TEST(FsTapePremount, AScratchTapeComesFromTheSitesCommandRunWithoutAShell) {
  Drive drive;
  std::string const log = drive.directory.file("scratch.log");
  ::setenv("KELVO_SCRATCH_LOG", log.c_str(), 1);
  ::setenv("KELVO_SCRATCH_LABEL", "S00042", 1);
  ::setenv("JOB_PROJECT", "north sea", 1);
  lto2Site(drive.directory.path(), false, {{"FS_GETSCRATCH", std::string(KELVO_SCRATCH_STANDIN) + " --pool 'a;b'"}});
  ::unsetenv("JOB_NAME");
  startUp();
  char host[20];
  int32_t kind = FS_LTO2, readOnly = 0, number = 0, status = 0;
  testing::internal::CaptureStdout();
  fs_premount_("????", &kind, &readOnly, &number, host, &status, 4, sizeof host);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_EQ(number, 99);
  char user[21];
  ut_getuser_(user, 20);
  std::string const pid = "PID:" + std::to_string(::getpid());
  // Each value one argument, the command's own words as they stand.
  EXPECT_EQ(lines(log), (std::vector<std::string>{"--pool", "'a;b'", "-p", "north sea", "-j", pid, "-u",
                                                  FixedText::trimmed(user, 20), "-t", "lto2"}));
  EXPECT_NE(out.find("Get scratch tape:"), std::string::npos) << out;
  EXPECT_NE(out.find("Got scratch tape:S00042\n"), std::string::npos) << out;
}

TEST(FsTapePremount, ABlankOrMissingScratchTapeFailsTheMount) {
  Drive drive;
  ::setenv("KELVO_SCRATCH_LABEL", "", 1);
  lto2Site(drive.directory.path(), false, {{"FS_GETSCRATCH", KELVO_SCRATCH_STANDIN}});
  startUp();
  char host[20];
  int32_t kind = FS_LTO2, readOnly = 0, number = 0, status = 0;
  testing::internal::CaptureStdout();
  // A command that prints nothing gives a blank label, which always fails. A command path that
  // does not exist fails exec, and fs_premount_ reports that as "Could not open scratch.".
  Raised blank = quietlyRaisedBy([&] { fs_premount_("????", &kind, &readOnly, &number, host, &status, 4, 20); });
  EXPECT_EQ(blank.method + ": " + blank.reason, "FS_premount: Got a blank scratch tape name.");
  FsRoot::get().scratchTapeCommand = drive.directory.file("no-such-command");
  Raised missing = quietlyRaisedBy([&] { fs_premount_("????", &kind, &readOnly, &number, host, &status, 4, 20); });
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(missing.method + ": " + missing.reason, "FS_premount: Could not open scratch.");

  // The command's output is read only to the end of its first word.
  int32_t st = 0;
  // Only the first 20 characters of the first word are kept.
  EXPECT_EQ(FsTape::scratchLabel({"/bin/echo", "  ABCDEFGHIJKLMNOPQRSTUVWXYZ rest"}, st), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(st, 0);
  // With about a megabyte of output, reading stops after the first word and the call still
  // returns.
  EXPECT_EQ(FsTape::scratchLabel({"/bin/sh", "-c", "yes T1 | head -c 1000000"}, st), "T1");
  EXPECT_EQ(st, 0);
}

// A stopped daemon answers no drive in any range. After the retries the open ends with FS_ERROR,
// nothing is counted and the drive is never touched.
TEST(FsTapeOpen, ADaemonThatIsNotRunningEndsTheOpenWithAnError) {
  Drive drive;
  octest::StandinDaemon daemon;
  useDaemon(daemon);
  daemon.stop();
  lto2Site(drive.directory.path(), true);
  catchReports();
  Opened o = openFile("T00123", FS_TAPE | FS_LTO2 | FS_READONLY | FS_STATUS);
  EXPECT_EQ(o.status, FS_ERROR);
  EXPECT_EQ(o.ident, 0);
  EXPECT_NE(FsRoot::get().errorText.find("No lto2 tape drive holds drive -1"), std::string::npos)
      << FsRoot::get().errorText;
  EXPECT_EQ(FsRoot::get().openTape, 0);
  EXPECT_TRUE(drive.calls().empty());
}

// assigned 0 makes fs_opent_ itself call fs_tdrive_. That asks with the open-tape spelling "LTO2",
// and the answer, drive 98, is stored on the record.
TEST(FsTapeOpen, WithoutADriveTheTapeObjectAsksForOneByTheFamilysOwnName) {
  TapeSite site("drive 98\n", labelled("T00123", {"*", "*"}), {});
  FsRoot& root = FsRoot::get();
  int32_t prepared = fs_newcmn_(&root.id);
  FsIdent::of(prepared).type = FS_TAPE;
  FsIdent::of(prepared).readOnly = true;
  char field[20];
  FixedText::fill(field, sizeof field, std::string("T00123"));
  int32_t option = FS_TAPE | FS_LTO2 | FS_READONLY, assigned = 0, length = 0, size = 0, status = 0, ident = 0;
  fs_opent_(&option, field, &length, &size, &prepared, &assigned, &status, &ident, sizeof field);
  ASSERT_EQ(status, 0) << FsRoot::get().errorText;
  EXPECT_EQ(tape(ident).drive, 98);
  EXPECT_EQ(FsIdent::of(ident).unit >= 0, true);
  std::vector<std::string> asked = site.daemon.logged("request 2 ");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("label=T00123 access=-1 type=LTO2 a=98 b=99"), std::string::npos) << asked[0];
  int32_t off = 0;
  FS_dismount(ident, 0, 0, &off);
  // Dismounting leaves the drive with no descriptors open.
  EXPECT_EQ(openDescriptors(site.drive), 0);
}
