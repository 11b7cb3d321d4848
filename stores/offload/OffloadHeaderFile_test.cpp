/*
 * Tests OffloadHeaderFile end to end on real files. Each test works in a fresh directory fixture
 * with PWD pointing at it, builds or writes header files there, and compares both the bytes on
 * disk, record by record, and what open reads back. Expected names come from full, which joins
 * this host and the directory, matching how the constructors and open complete names. Refusals are
 * checked through the raised reason and method, and the message facility's fatal count tells
 * reported errors from directly raised ones.
 */
#include "stores/offload/OffloadHeaderFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "stores/offload/testing/OffloadHeaderText.h"
#include "utility/Message.h"
#include "utility/hUtl.h"
#include "utility/testing/TestSupport.h"

namespace {

// Converts a library string through the test support so it can be compared with std::string
// expectations.
std::string str(hString const& s) { return testText(s); }

// Flattens the header's data-file names to their full text, including any host and directory the
// header added, so tests compare lists of plain strings.
std::vector<std::string> namesOf(OffloadHeaderFile const& header) {
  std::vector<hFilename> names;
  header.getDataFilenames(names);
  std::vector<std::string> out;
  for (hFilename const& n : names) out.push_back(str(n.getFilename()));
  return out;
}

// The host part every completed name is expected to carry.
std::string host() { return str(hUtl::gethostname()); }

// A working directory of its own (also PWD, which names the current directory).
class OffloadHeaderFileTest : public QuietTest {
 protected:
  // Entering the directory and setting PWD make it the current directory used to complete names
  // that have none. Unsetting HESK_JOBNUMBER makes record 1 end in job number 0 unless a test sets
  // it.
  OffloadHeaderFileTest() {
    dir.enter();
    setenv("PWD", dir.path().c_str(), 1);
    unsetenv("HESK_JOBNUMBER");
  }
  // An absolute path inside the test directory, so the header needs to add only the host and,
  // where missing, the extension.
  hFilename at(std::string const& name) const { return hFilename(hString(dir.file(name).c_str())); }
  // The full name of a file of the directory as the header names it: with this host.
  std::string full(std::string const& name) const { return host() + ":" + dir.file(name); }
  // Raw bytes of the file, read without the header class, so the tests see exactly what create or
  // save wrote.
  std::string bytesOf(std::string const& name) const { return TestDirectory::read(dir.file(name)); }
  // The record (from 1) of a file, line feed included.
  std::string record(std::string const& name, int k) const { return bytesOf(name).substr((k - 1) * 80, 80); }

  TestDirectory dir;
};

}  // namespace

// The three names are made at construction, so they are checked before create. The file read back
// must match in every field, and a file written by create gives no offset limits.
TEST_F(OffloadHeaderFileTest, CreateThenOpen) {
  OffloadHeaderFile made(at("set.offload"), 100.0, 50.0, 3);
  EXPECT_EQ(namesOf(made), (std::vector<std::string>{full("set00100.offload"), full("set00150.offload"),
                                                      full("set00200.offload")}));
  made.create();
  EXPECT_EQ(made.getVersion(), 1);
  EXPECT_EQ(str(made.getOwner()), str(hUtl::username()));

  std::string const bytes = bytesOf("set.offload");
  // Three fixed records plus one name per offset, each exactly 80 bytes.
  ASSERT_EQ(bytes.size(), 6u * 80);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(bytes[k * 80 - 1], '\n') << k;
  EXPECT_EQ(record("set.offload", 2), headerRecords({"hesk_job"}));
  EXPECT_EQ(record("set.offload", 3), headerRecords({"100 50 3"}));
  EXPECT_EQ(record("set.offload", 4), headerRecords({full("set00100.offload")}));

  OffloadHeaderFile read(at("set.offload"));
  read.open();
  EXPECT_EQ(read.getFirstOffset(), 100.0);
  EXPECT_EQ(read.getOffsetIncrement(), 50.0);
  EXPECT_EQ(read.getNOffsets(), 3);
  EXPECT_EQ(read.getVersion(), 1);
  EXPECT_EQ(str(read.getJobName()), "hesk_job");
  EXPECT_EQ(str(read.getSubClass()), "offloadheader");
  EXPECT_EQ(str(read.getOwner()), str(hUtl::username()));
  EXPECT_TRUE(read.getOffsetLimits().empty());
  EXPECT_EQ(namesOf(read), namesOf(made));
}

// Name roots follow "%.15G" padded to five characters with '0's: 12.5 gives "12.5", padded to
// "012.5"; -5 gives "000-5"; 100000 has six characters and is not cut. Record 3 is version 1, so
// 12.5 is written truncated as 12. Zero offsets give no names and only the three fixed records.
TEST_F(OffloadHeaderFileTest, DataFileNamesOfANewSet) {
  struct Case {
    double first, increment;
    int n;
    std::vector<std::string> roots;
    char const* offsets;  // record 3
  } const cases[] = {
      {100, 50, 3, {"set00100", "set00150", "set00200"}, "100 50 3"},
      {12.5, 50, 2, {"set012.5", "set062.5"}, "12 50 2"},
      {100000, 50, 2, {"set100000", "set100050"}, "100000 50 2"},
      {-5, 5, 2, {"set000-5", "set00000"}, "-5 5 2"},
      {0, 50, 0, {}, "0 50 0"},
  };
  for (Case const& c : cases) {
    OffloadHeaderFile made(at("set.offload"), c.first, c.increment, c.n);
    std::vector<std::string> expected;
    for (std::string const& root : c.roots) expected.push_back(full(root + ".offload"));
    EXPECT_EQ(namesOf(made), expected) << c.offsets;
    made.create();
    std::string const bytes = bytesOf("set.offload");
    EXPECT_EQ(bytes.size(), (3u + c.roots.size()) * 80) << c.offsets;
    EXPECT_EQ(record("set.offload", 3), headerRecords({c.offsets}));
  }
}

// A foreign extension is replaced by "offload", a bare name gets host, directory and extension,
// and a name that already has a host is left as it is.
TEST_F(OffloadHeaderFileTest, TheHeaderNameIsCompleted) {
  OffloadHeaderFile other(at("set.dat"));
  EXPECT_EQ(str(other.getHeaderFilename().getFilename()), full("set.offload"));
  OffloadHeaderFile bare(hFilename(hString("bare")));
  EXPECT_EQ(str(bare.getHeaderFilename().getFilename()), full("bare.offload"));
  OffloadHeaderFile remote(hFilename(hString("elsewhere:/data/set.offload")));
  EXPECT_EQ(str(remote.getHeaderFilename().getFilename()), "elsewhere:/data/set.offload");
  // A name that would reach 72 characters with the host keeps none.
  std::string const longName = "/" + std::string(71 - host().size(), 'd') + ".offload";
  // With h the host's length, longName has 80−h characters, so host and name together pass 72 and
  // no host is added. shortName has 71−h, giving 71 with the host, which is below 72, so the host
  // is added. The third name has 72−h, reaching 72, so it keeps no host.
  std::string const shortName = "/" + std::string(70 - host().size() - 8, 'd') + ".offload";
  EXPECT_EQ(str(OffloadHeaderFile(hFilename(hString(longName.c_str()))).getHeaderFilename().getFilename()),
            longName);
  EXPECT_EQ(str(OffloadHeaderFile(hFilename(hString(shortName.c_str()))).getHeaderFilename().getHost()), host());
  EXPECT_EQ(str(OffloadHeaderFile(hFilename(hString(("/" + std::string(63 - host().size(), 'd') + ".offload").c_str())))
                    .getHeaderFilename()
                    .getHost()),
            "");
}

// Record 1 must begin with a local time stamp and then hold only the job number. The expected
// values show job numbers wrapping to 32 bits: 4294967297 is 2^32+1 and prints as 1, 4294967295 is
// 2^32−1 and prints as −1. An unset variable prints 0.
TEST_F(OffloadHeaderFileTest, TheCreationLineAndTheJobNumber) {
  std::regex const line(
      "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] "
      "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}");
  struct Case {
    char const* jobNumber;  // nullptr: unset
    char const* printed;
  } const cases[] = {{nullptr, "0"}, {"0", "0"}, {"42", "42"}, {"4294967297", "1"}, {"4294967295", "-1"}};
  for (Case const& c : cases) {
    setOrUnsetEnv("HESK_JOBNUMBER", c.jobNumber);
    OffloadHeaderFile(at("set.offload"), 1, 1, 0).create();
    std::string first = record("set.offload", 1);
    ASSERT_EQ(first.back(), '\n');
    // Drops the line feed and the blank padding so the text after the time stamp can be compared
    // exactly.
    first = first.substr(0, first.find_last_not_of(" \n") + 1);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(first, m, line)) << first;
    EXPECT_EQ(m.position(0), 0) << first;
    EXPECT_EQ(first.substr(static_cast<std::size_t>(m.length(0))), c.printed) << first;
  }
}

// A point in record 3 makes the file version 2, and save keeps version 2 and writes the offsets
// with two decimals. Without a point the file is version 1. Listed names that already carry an
// extension, such as "a.b.c", keep it and get only the host and directory.
TEST_F(OffloadHeaderFileTest, VersionsByThePointOfTheOffsetsRecord) {
  dir.write("two.offload", headerRecords({"Mon Jan  5 10:00:00 2026 7", "job", "100.0 25.0 2", "a", "b"}));
  OffloadHeaderFile two(at("two.offload"));
  two.open();
  EXPECT_EQ(two.getVersion(), 2);
  EXPECT_EQ(two.getFirstOffset(), 100.0);
  EXPECT_EQ(two.getOffsetIncrement(), 25.0);
  EXPECT_EQ(two.getNOffsets(), 2);
  two.save();  // keeps its encoding
  EXPECT_EQ(record("two.offload", 3), headerRecords({"100.00 25.00 2"}));

  dir.write("one.offload", headerRecords({"Mon Jan  5 10:00:00 2026 7", "job", "100 25 2", "a.b.c", "d.e"}));
  OffloadHeaderFile one(at("one.offload"));
  one.open();
  EXPECT_EQ(one.getVersion(), 1);
  EXPECT_EQ(namesOf(one), (std::vector<std::string>{full("a.b.c"), full("d.e")}));
}

// The copy must differ byte for byte from the original yet give the same fields and names.
TEST_F(OffloadHeaderFileTest, AFileReversedInFoursReadsTheSame) {
  OffloadHeaderFile(at("set.offload"), 100, 50, 3).create();
  std::string const bytes = bytesOf("set.offload");
  dir.write("copy.offload", reversedInFours(bytes));
  ASSERT_NE(bytesOf("copy.offload"), bytes);
  OffloadHeaderFile straight(at("set.offload")), reversed(at("copy.offload"));
  straight.open();
  reversed.open();
  EXPECT_EQ(reversed.getFirstOffset(), 100.0);
  EXPECT_EQ(reversed.getNOffsets(), 3);
  EXPECT_EQ(reversed.getVersion(), 1);
  EXPECT_EQ(str(reversed.getJobName()), "hesk_job");
  EXPECT_EQ(namesOf(reversed), namesOf(straight));
  // Record 1 as read: a save writes the same first record.
  reversed.save();
  // Record 1 is kept as read, that is, in forward order, so saving the reversed copy restores the
  // original first record exactly.
  EXPECT_EQ(bytesOf("copy.offload").substr(0, 80), bytes.substr(0, 80));
}

// The file is written without padding, and open splits records at line feeds rather than every 80
// bytes. The first record has 80 characters, and save writes only its first 79. The job name stops
// at its first blank, giving "job".
TEST_F(OffloadHeaderFileTest, ASavedFileKeepsItsFirstRecord) {
  std::string const first = "written elsewhere, " + std::string(61, 'x');  // 80 characters before its line feed
  dir.write("set.offload", first + "\njob rest of record\n100 50 1\nold\n");
  OffloadHeaderFile header(at("set.offload"));
  ASSERT_EQ(failure([&] { header.open(); }), "<nothing raised>");
  EXPECT_EQ(str(header.getJobName()), "job");
  std::vector<hFilename> names{hFilename(hString("new"))};
  header.setDataFilenames(names);
  EXPECT_EQ(namesOf(header), (std::vector<std::string>{"new"}));  // not completed
  header.save();
  EXPECT_EQ(bytesOf("set.offload"), first.substr(0, 79) + "\n" + headerRecords({"job", "100 50 1", "new"}));
}

// The name "moffld_job" makes the subclass "moffldheader". Blanks, tabs and line feeds after
// record 3 all separate entries: 100, 150, 200, 250 and 300 become the five limits for four
// offsets, while "0" is kept as a name. Each name is completed only in the parts it lacks:
// "sub/x.dat" gets only the host, and "3dserver:/data/x" gets only the extension.
TEST_F(OffloadHeaderFileTest, NamesAndLimitsAfterTheOffsetsRecord) {
  dir.write("set.offload", headerRecords({"Mon Jan  5 10:00:00 2026 7", "moffld_job", "100 50 4"}) +
                               "plain 100\tsub/x.dat\n150 0\n3dserver:/data/x 200 250 300");
  OffloadHeaderFile header(at("set.offload"));
  ASSERT_EQ(failure([&] { header.open(); }), "<nothing raised>");
  EXPECT_EQ(str(header.getSubClass()), "moffldheader");
  EXPECT_EQ(header.getOffsetLimits(), (std::vector<double>{100, 150, 200, 250, 300}));
  EXPECT_EQ(namesOf(header), (std::vector<std::string>{full("plain.offload"), host() + ":sub/x.dat", full("0.offload"),
                                                       "3dserver:/data/x.offload"}));
  // Open has decided the version, so this call does not raise.
  header.getVersion();
}

// The last record need not be 80 bytes long; the short "b\n" still yields a name.
TEST_F(OffloadHeaderFileTest, OpenReadsAPartRecordAtTheEnd) {
  dir.write("set.offload", headerRecords({"line", "job", "0 1 2", "a"}) + "b\n");
  OffloadHeaderFile header(at("set.offload"));
  header.open();
  EXPECT_EQ(namesOf(header), (std::vector<std::string>{full("a.offload"), full("b.offload")}));
}

// Records 1 to 3 must each end in a line feed, and an empty third record counts as missing. Errors
// found past record 3 are prefixed with the file's name. The quoted offsets records are padded to
// 79 characters: "100 50" plus 73 blanks. A count of 4294967296, which is 2^32 and outside 32
// bits, fails the scan rather than the negative-count check.
TEST_F(OffloadHeaderFileTest, RefusalsOfOpen) {
  std::string const f = "File-:" + full("set.offload") + " ";
  struct Case {
    char const* what;
    std::string bytes;
    std::string reason;
  } const cases[] = {
      {"no line feed", "just one line", "No <CR> found in offload file '" + full("set.offload") + "'."},
      {"no second", "line\njob", "No second <CR> found in offload file '" + full("set.offload") + "'."},
      {"no third", "line\njob\n100 50 1", "No third <CR> found in offload file '" + full("set.offload") + "'."},
      {"an empty third", "line\njob\n\n", "No third <CR> found in offload file '" + full("set.offload") + "'."},
      {"names", headerRecords({"line", "job", "100 50 3", "a", "b"}),
       f + "Number of offsets (3) does not match number of files listed (2)."},
      {"limits", headerRecords({"line", "job", "100 50 2", "a", "b", "100 150"}),
       f + "Number of offsets +1 (3) does not match number of offset limits (2)."},
      {"first limit", headerRecords({"line", "job", "100 50 1", "a", "101 150"}),
       f + "First offset (100.00) does not match the first offset limit (101.00)."},
      {"two numbers", headerRecords({"line", "job", "100 50", "a"}),
       f + "Offsets record '100 50" + std::string(73, ' ') + "' does not hold three numbers."},
      {"negative", headerRecords({"line", "job", "100 50 -1"}), f + "Number of offsets (-1) is negative."},
      {"out of range", headerRecords({"line", "job", "100 50 4294967296"}),
       f + "Offsets record '100 50 4294967296" + std::string(62, ' ') + "' does not hold three numbers."},
  };
  for (Case const& c : cases) {
    dir.write("set.offload", c.bytes);
    OffloadHeaderFile header(at("set.offload"));
    Raised r = raisedBy([&] { header.open(); });
    EXPECT_EQ(r.reason, c.reason) << c.what;
    EXPECT_EQ(r.method, "OffloadHeaderFile::open") << c.what;
  }
  // A first limit within half of the first offset matches it.
  dir.write("set.offload", headerRecords({"line", "job", "100 50 1", "a", "99.5 150"}));
  // 99.5 is 0.5 away from the first offset of 100 and passes, while 101 in the cases above was
  // refused.
  OffloadHeaderFile(at("set.offload")).open();
}

// Each word is copied into the first four bytes in host byte order and makes open refuse the file.
// The fatal count must not change because this refusal bypasses the message facility.
TEST_F(OffloadHeaderFileTest, AFileSystemFileIsNoHeaderFile) {
  for (uint32_t magic : {0x80000001u, 0x80000002u, 0x3d293d29u, 0x01000080u, 0x293d293du}) {
    std::string bytes = headerRecords({"line", "job", "0 1 0"});
    std::memcpy(&bytes[0], &magic, 4);
    dir.write("set.offload", bytes);
    int const fatals = Message::getNFatals();
    OffloadHeaderFile header(at("set.offload"));
    Raised r = raisedBy([&] { header.open(); });
    EXPECT_EQ(r.reason, "File '" + full("set.offload") + "' does not appear to be a header file") << magic;
    EXPECT_EQ(r.method, "OffloadHeaderFile::open");
    EXPECT_EQ(Message::getNFatals(), fatals);  // raised directly, not reported
  }
}

// Before create or open no version is known. A list of the wrong length is refused, and the two
// names made at construction stay.
TEST_F(OffloadHeaderFileTest, OtherRefusals) {
  OffloadHeaderFile header(at("set.offload"), 100, 50, 2);
  expectUtlExcept([&] { header.getVersion(); },
                  "Version is not known at this point. Application should open or create OffloadHeader file first.",
                  "OffloadHeaderFile::getVersion");
  std::vector<hFilename> three(3, hFilename(hString("x")));
  expectUtlExcept([&] { header.setDataFilenames(three); }, "Number of files (3) must match the number of offsets (2).",
                  "OffloadHeaderFile::setDataFilenames");
  EXPECT_EQ(namesOf(header).size(), 2u);
  expectUtlExcept([&] { OffloadHeaderFile(at("set.offload"), 100, 50, -1); },
                  "Number of offsets (-1) must not be negative.", "OffloadHeaderFile::OffloadHeaderFile");

  // A name too long for a record is refused, not cut, and nothing is written.
  std::string const longName = "/data/" + std::string(74, 'n');
  // The second name has 80 characters, one more than a record holds. It would be record 5, after
  // the three fixed records and the first name. Create refuses it before the file is opened, so no
  // file exists afterwards.
  std::vector<hFilename> names{hFilename(hString("/data/short")), hFilename(hString(longName.c_str()))};
  header.setDataFilenames(names);
  Raised r = raisedBy([&] { header.create(); });
  EXPECT_EQ(r.reason, "Record 5 of offload file '" + full("set.offload") + "' would hold 80 characters, more than 79: '" +
                          longName + "'.");
  EXPECT_EQ(r.method, "OffloadHeaderFile::create");
  EXPECT_FALSE(hUtl::fileExists(dir.file("set.offload").c_str()));

  // Version 1 offsets that no 32-bit integer holds.
  OffloadHeaderFile huge(at("set.offload"), 3e9, 1, 0);
  // 3e9 is above the largest 32-bit integer, 2147483647, so writing record 3 as version 1 is
  // refused.
  EXPECT_EQ(raisedBy([&] { huge.create(); }).reason, "Offset 3000000000.00 cannot be stored as a 32-bit integer.");
}

// Failures of the file layer end through its terminate. Reading a missing file names that file in
// the reason, and creating a file in a directory that does not exist raises too.
TEST_F(OffloadHeaderFileTest, FileLayerFailuresTerminate) {
  OffloadHeaderFile missing(at("missing.offload"));
  Raised r = raisedBy([&] { missing.open(); });
  EXPECT_TRUE(r.raised);
  EXPECT_NE(r.reason.find("missing.offload"), std::string::npos) << r.reason;
  OffloadHeaderFile nowhere(at("no/such/dir/set.offload"), 1, 1, 1);
  EXPECT_TRUE(raisedBy([&] { nowhere.create(); }).raised);
}
