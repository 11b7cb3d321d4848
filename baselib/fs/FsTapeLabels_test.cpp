// ANSI label groups on the stand-in drive: the label images, writing the
// header and trailer groups, reading and checking the header group.
#include <gtest/gtest.h>

#include "baselib/base/UtDate.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/testing/TapeTestSupport.h"

using namespace FsTest;
using namespace TapeTest;

namespace {

// Returns n spaces; the expected label images below are built from fixed-width fields padded with
// these.
std::string blanks(size_t n) { return std::string(n, ' '); }

// Expected VOL1 image for the label "abc1234": the label upper-cased and cut to six characters at
// offset 4, the owner in a 20-character field at offset 37, and a final "3" as byte 80 (4 + 6 + 27
// + 20 + 22 + 1).
std::string const vol1 = "VOL1ABC123" + blanks(27) + "jdoe" + blanks(16) + blanks(22) + "3";
// The 76 characters that follow "HDR1" or "EOF1", since both labels carry the same tail. The label
// sits at offset 21 of the full image, and the year and day of the year at offset 42: "14-12-26"
// gives "26348", because 14 December is day 334 + 14 = 348.
std::string const hdr1Tail = "KELVO" + blanks(12) + "ABC123" + "00010001000100" + " 26348" + " 00001" + " 000000" +
                             "ZOVSOLVANE" + blanks(10);
// The 76 characters that follow "HDR2" or "EOF2", which also share their tail.
std::string const hdr2Tail = "U0000000000" + blanks(65);

// Passes every argument by pointer and returns the status the entry leaves, starting from 0. In
// these tests, which = 2 asks for the trailer group.
int32_t writeGroup(int32_t ident, int32_t which) {
  int32_t status = 0;
  fs_wansi_(&ident, &which, &status);
  return status;
}

// Reads the header group into the tape record and returns the resulting status.
int32_t readGroup(int32_t ident) {
  int32_t status = 0;
  fs_ransi_(&ident, &status);
  return status;
}

// Compares the header group just read against the ident's name and returns the resulting status.
int32_t check(int32_t ident) {
  int32_t status = 0;
  fs_chkansi_(&ident, &status);
  return status;
}

}  // namespace

TEST(FsTapeLabels, LabelImages) {
  std::string images[5];
  // The date is read as day-month-year, so the header's date field comes out as "26348".
  FsTape::buildLabels("abc1234", "jdoe", "14-12-26", images);
  EXPECT_EQ(images[0], vol1);
  EXPECT_EQ(images[1], "HDR1" + hdr1Tail);
  EXPECT_EQ(images[2], "HDR2" + hdr2Tail);
  EXPECT_EQ(images[3], "EOF1" + hdr1Tail);
  EXPECT_EQ(images[4], "EOF2" + hdr2Tail);
  // Every label image is a fixed 80-byte record.
  for (std::string const& image : images) EXPECT_EQ(image.size(), 80u);
  // A short label is blank-padded to six characters, and an owner longer than 20 characters is
  // cut. A date with blanks in place of leading zeros still parses: " 5- 1-99" gives year 99 and
  // day 005.
  FsTape::buildLabels("ab", "an-owner-name-longer-than-twenty", " 5- 1-99", images);
  EXPECT_EQ(images[0].substr(4, 6), "AB    ");
  EXPECT_EQ(images[0].substr(37, 20), "an-owner-name-longer");
  EXPECT_EQ(images[1].substr(21, 6), "AB    ");
  EXPECT_EQ(images[1].substr(42, 5), "99005");
}

TEST(FsTapeLabels, DayOfTheYear) {
  struct Case {
    char const* date;
    int32_t day;
  } const cases[] = {{"01-01-26", 1}, {"31-12-24", 366}, {"01-03-00", 60}, {"01-03-24", 61}, {" 5- 2-26", 36}};
  for (Case const& c : cases) EXPECT_EQ(FS_julian(c.date), c.day) << c.date;
  // The underscore entry takes a blank-padded field with its length, here 12 characters holding an
  // 8-character date.
  EXPECT_EQ(fs_julian_("01-03-00    ", 12), 60);
}

TEST(FsTapeLabels, LabelsOfTheWriterAndToday) {
  Drive drive;
  int32_t ident = makeTape(drive.device, "run7");
  int32_t status = 0;
  fs_bansi_(&ident, &status);
  char user[21], date[9], timeOfDay[1];
  ut_getuser_(user, 20);
  ut_date_(date, timeOfDay, "WORLD", " ", 8, 1, 5, 1);
  FsTapeRecord& t = tape(ident);
  std::string owner = FixedText::trimmed(user, 20);
  // The owner field of VOL1 is the user name padded to exactly 20 characters.
  owner.resize(20, ' ');
  EXPECT_EQ(t.vol1.substr(37, 20), owner);
  EXPECT_EQ(t.vol1.substr(4, 6), "RUN7  ");
  // Expects the last two characters of today's dd-mm-yy date, followed by the day of the year in
  // three digits.
  EXPECT_EQ(t.hdr1.substr(42, 5), std::string(date + 6, 2) + formatted("%03d", FS_julian(std::string(date, 8).c_str())));
}

TEST(FsTapeLabels, GroupsAreWrittenWithTheirTapeMarks) {
  Drive drive;
  int32_t status = 0;
  int32_t ident = openTape(drive.device, status, "abc1234");
  ASSERT_EQ(status, 0);
  int32_t done = 0;
  EXPECT_EQ(writeAt(ident, 0, "data", 4, done), FS_SUCCESS);  // the first write puts the header group first
  EXPECT_EQ(writeAt(ident, 0, "more", 4, done), FS_SUCCESS);
  EXPECT_EQ(writeGroup(ident, 2), 0);
  FsTapeRecord& t = tape(ident);
  // In the drive's contents "*" is a tape mark: the header group and its mark, the data, a mark,
  // the trailer group, then two marks.
  EXPECT_EQ(drive.contents(),
            (std::vector<std::string>{t.vol1, t.hdr1, t.hdr2, "*", "data", "more", "*", t.eof1, t.eof2, "*", "*"}));
  EXPECT_EQ(t.vol1.substr(0, 10), "VOL1ABC123");
  EXPECT_EQ(t.eof1.substr(54, 6), "000000");  // whatever was written
  // The header and trailer share everything after their four-character identifiers.
  EXPECT_EQ(t.hdr1.substr(4), t.eof1.substr(4));

  // A tape mark written last: the trailer needs no mark of its own before it.
  Drive second;
  ident = openTape(second.device, status, "abc1234");
  EXPECT_EQ(writeAt(ident, 0, "data", 4, done), FS_SUCCESS);
  fs_weof_(&ident, &status);
  // The last operation is recorded as 5, which is what lets the trailer follow the mark fs_weof_
  // wrote without a second one: 10 blocks, with EOF1 at index 6.
  FsIdent::of(ident).lastOp = 5;
  EXPECT_EQ(writeGroup(ident, 2), 0);
  EXPECT_EQ(second.contents().size(), 10u);
  EXPECT_EQ(second.contents()[6].substr(0, 4), "EOF1");
}

TEST(FsTapeLabels, NoGroupsWhereNoneBelong) {
  Drive drive;
  int32_t status = 0;
  int32_t ident = openTape(drive.device, status, "abc1234");
  drive.clearCalls();
  // Each case below must leave the drive untouched; calls() is cleared first so only this
  // section's calls count.
  EXPECT_EQ(writeGroup(ident, 2), 0);  // opened and closed unwritten: no trailer
  EXPECT_TRUE(drive.calls().empty());
  FsIdent::of(ident).lastOp = 2;
  FsRoot::get().doEofs = false;
  EXPECT_EQ(writeGroup(ident, 2), 0);
  EXPECT_TRUE(drive.calls().empty());
  FsRoot::get().doEofs = true;
  tape(ident).labelled = 0;
  EXPECT_EQ(writeGroup(ident, 2), 0);
  EXPECT_TRUE(drive.calls().empty());
  // With doLabels off, writing, reading, checking and skipping labels all succeed without reaching
  // the drive.
  tape(ident).labelled = -1;
  FsIdent::of(ident).lastOp = 1;
  FsRoot::get().doLabels = false;
  // This VOL1 names another tape, to show the check passes anyway when labels are off.
  tape(ident).vol1 = "VOL1XYZ999";
  EXPECT_EQ(writeGroup(ident, 1), 0);
  EXPECT_EQ(readGroup(ident), 0);
  EXPECT_EQ(check(ident), 0);  // any tape is accepted
  int32_t skipStatus = 0;
  fs_skiplbl_(&ident, &skipStatus);
  EXPECT_TRUE(drive.calls().empty());
  int32_t done = 0;
  EXPECT_EQ(writeAt(ident, 0, "data", 4, done), FS_SUCCESS);
  // With labels off, the first data write lands at the very start of the tape, with no header
  // group before it.
  EXPECT_EQ(drive.contents(), std::vector<std::string>{"data"});
}

TEST(FsTapeLabels, ReadingTheHeaderGroup) {
  std::string const hdr1 = "HDR1" + hdr1Tail, hdr2 = "HDR2" + hdr2Tail;
  // Runs once with failMode -1 and once with failMode 0, the second adding FS_STATUS to the open.
  for (int32_t failMode : {-1, 0}) {
    Drive drive({vol1, hdr1, hdr2, "*", "data"});
    int32_t status = 0;
    int32_t ident = openTape(drive.device, status, "abc1234", FS_READONLY | (failMode == 0 ? FS_STATUS : 0), failMode);
    EXPECT_EQ(readGroup(ident), 0) << failMode;
    // Position 4 is just past VOL1, HDR1, HDR2 and the tape mark.
    EXPECT_EQ(drive.medium().position, 4);  // behind the group's tape mark
    EXPECT_EQ(tape(ident).vol1, vol1);
    EXPECT_EQ(tape(ident).hdr1, hdr1);
    EXPECT_EQ(tape(ident).hdr2, hdr2);
    EXPECT_EQ(check(ident), 0);  // abc1234 is the tape ABC123
    // "abc124" upper-cases to ABC124, which differs from the ABC123 on the tape.
    FsIdent::of(ident).name = "abc124";
    EXPECT_EQ(check(ident), FS_BADNAME);
  }
}

TEST(FsTapeLabels, HeaderGroupsThatAreNotQuiteLabels) {
  std::string const hdr1 = "HDR1" + hdr1Tail, hdr2 = "HDR2" + hdr2Tail, user = label("UHL1 user label");
  {
    Drive drive({vol1, hdr1, hdr2, user, "*", "data"});
    int32_t status = 0;
    int32_t ident = openTape(drive.device, status, "abc1234", FS_READONLY);
    testing::internal::CaptureStdout();
    // A user label after HDR2 is reported on stdout as unknown, and the reader still skips to just
    // past the mark, at position 5.
    EXPECT_EQ(readGroup(ident), 0);  // four labels without a mark: skipped to behind the first mark
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " FS_ransi: Unknown label - " + user + " - End.\n");
    EXPECT_EQ(drive.medium().position, 5);
  }
  // Each case is a first block that is not a usable 80-byte VOL1, or a failing read; each must
  // give FS_NOTFOUND.
  struct Case {
    char const* name;
    std::vector<std::string> medium;
    std::string script;
  } const cases[] = {
      {"a 79-byte first block", {vol1.substr(0, 79), hdr1, hdr2, "*"}, ""},
      {"a longer first block", {vol1 + "x", hdr1, hdr2, "*"}, ""},
      {"a read error", {vol1, hdr1, hdr2, "*"}, "read"},
      {"an empty tape", {}, ""},
  };
  for (Case const& c : cases) {
    Drive drive(c.medium);
    int32_t status = 0;
    int32_t ident = openTape(drive.device, status, "abc1234", FS_READONLY | FS_STATUS, 0);
    // Scripts the named drive call to fail with EINVAL.
    if (!c.script.empty()) drive.script(c.script, EINVAL);
    EXPECT_EQ(readGroup(ident), FS_NOTFOUND) << c.name;
    forgetTape(ident);
  }
}
