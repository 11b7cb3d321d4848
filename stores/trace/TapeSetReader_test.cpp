// The tape-set reader over variable-length-record tape images written by the
// file system (labels, initial skips, tape marks, empty blocks, several
// images, reads and skips of any length), over the file system's tape open
// and the stand-in drive, and over a scripted stand-in of the file-system
// calls for drive types, option words and status handling.
#include "stores/trace/TapeSetReader.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "baselib/fs/testing/FsTestSupport.h"
#include "baselib/fs/testing/TapeTestSupport.h"
#include "stores/trace/testing/TapeTestSupport.h"
#include "utility/testing/TestSupport.h"

using tapetest::block;
using tapetest::label;
using tapetest::mark;
using tapetest::pattern;
using tapetest::ScriptedFileSystem;
using tapetest::TapeBlock;

namespace {

class TapeSetReaderTest : public QuietTest {
 protected:
  // A tape image of the directory.
  std::string image(std::string const& name, std::vector<TapeBlock> const& blocks) {
    std::string const path = directory.file(name);
    EXPECT_TRUE(tapetest::writeTapeImage(path, blocks)) << path;
    return path;
  }

  // The names as the reader takes them.
  static std::list<hString> names(std::vector<std::string> const& list) {
    std::list<hString> result;
    for (std::string const& name : list) result.push_back(hString(name.c_str()));
    return result;
  }

  // The next n bytes, or "<end>" and what there was when the set ended first.
  static std::string next(TapeSetReader& reader, uint32_t n) {
    std::string bytes(n, '\0');
    if (reader.read(&bytes[0], n)) return bytes;
    size_t const got = bytes.find_last_not_of('\0');
    return "<end>" + bytes.substr(0, got == std::string::npos ? 0 : got + 1);
  }

  // Everything left, up to 100000 bytes.
  static std::string rest(TapeSetReader& reader) {
    std::string all;
    char byte;
    while (all.size() < 100000 && reader.read(&byte, 1)) all += byte;
    return all;
  }

  TestDirectory directory;
};

}  // namespace

TEST_F(TapeSetReaderTest, LabelsArePassedOverOnlyAtTheStartOfATape) {
  std::string const hdr = label("HDR1 FILE");
  std::string const tape = image("t.vlr", {block(label("VOL1 T00001")), block(hdr), block(label("HDR2")),
                                           block(label("VOL2", 160)), block("data"), block(hdr), block(label("VOL3"))});
  TapeSetReader reader(names({tape}));
  EXPECT_EQ(rest(reader), "data" + hdr + label("VOL3"));
  // A block of another length is data even at the start.
  std::string const other =
      image("u.vlr", {block(label("HDR1", 160)), block("VOLUME"), block(label("HDR1", 81)), block(label("VOL1"))});
  TapeSetReader second(names({other}));
  EXPECT_EQ(rest(second), label("HDR1", 160) + "VOLUME" + label("HDR1", 81) + label("VOL1"));
}

TEST_F(TapeSetReaderTest, InitialSkipStartsInsideTheFirstDataBlock) {
  std::string const tape =
      image("t.vlr", {block(label("VOL1")), block(label("HDR1")), block(pattern(3600)), block(pattern(1000, 7))});
  TapeSetReader reader(names({tape}));
  reader.setInitialSkip(30);
  EXPECT_EQ(next(reader, 1), pattern(1, 30));  // byte 30 comes first
  EXPECT_EQ(rest(reader), pattern(3569, 31) + pattern(1000, 7));
}

TEST_F(TapeSetReaderTest, InitialSkipDropsBlocksItCoversWhole) {
  // A first block of exactly the skip is dropped; the next comes whole.
  std::string const exact = image("t.vlr", {block(pattern(30)), block("next block"), block("more")});
  TapeSetReader reader(names({exact}));
  reader.setInitialSkip(30);
  EXPECT_EQ(rest(reader), "next blockmore");
  // Shorter blocks are counted against the skip, which may end in a later block.
  std::string const shorter = image("u.vlr", {block(pattern(10)), block(pattern(10)), block(pattern(20, 100))});
  TapeSetReader second(names({shorter}));
  second.setInitialSkip(30);
  EXPECT_EQ(rest(second), pattern(10, 110));
  // Without a skip nothing is passed over; a skip set before the first read counts.
  TapeSetReader third(names({shorter}));
  EXPECT_EQ(rest(third).size(), 40u);
}

TEST_F(TapeSetReaderTest, TapeMarksAndEmptyBlocksArePassedOver) {
  std::string const tape = image("t.vlr", {block("abc"), mark(), block("def"), block(""), block("ghi"), mark(), mark(),
                                           block("after the end of data")});
  TapeSetReader reader(names({tape}));
  EXPECT_EQ(rest(reader), "abcdefghiafter the end of data");
}

TEST_F(TapeSetReaderTest, ReadsAndSkipsRunAcrossBlocksAndImages) {
  std::string const first = image("a.vlr", {block(label("VOL1")), block(pattern(40)), block(pattern(25, 50))});
  std::string const second = image("b.vlr", {block(label("HDR1")), block(pattern(40, 200)), mark(), block("tail")});
  TapeSetReader reader(names({first, second}));
  reader.setInitialSkip(30);  // at the start of every tape
  EXPECT_EQ(next(reader, 15), pattern(10, 30) + pattern(5, 50));
  EXPECT_TRUE(reader.skip(20));  // to the end of the first image
  EXPECT_EQ(next(reader, 4), pattern(4, 230));
  EXPECT_TRUE(reader.skip(0));
  EXPECT_TRUE(reader.skip(7));  // into the next block
  EXPECT_EQ(next(reader, 3), "ail");
  EXPECT_FALSE(reader.skip(1));  // the set has ended
  EXPECT_FALSE(reader.read(nullptr, 1));
  EXPECT_TRUE(reader.read(nullptr, 0));

  // Without a skip only the labels are passed over.
  TapeSetReader exact(names({first, second}));
  EXPECT_EQ(next(exact, 40 + 25 + 40 + 4), pattern(40) + pattern(25, 50) + pattern(40, 200) + "tail");
  EXPECT_EQ(next(exact, 1), "<end>");
}

TEST_F(TapeSetReaderTest, BackwardSkipsStayInsideTheBlock) {
  std::string const tape = image("t.vlr", {block(pattern(2000)), block(pattern(100, 17))});
  TapeSetReader reader(names({tape}));
  EXPECT_TRUE(reader.skip(512));
  EXPECT_TRUE(reader.skip(-256));
  EXPECT_EQ(next(reader, 1), pattern(1, 256));
  EXPECT_TRUE(reader.skip(-257));
  EXPECT_EQ(next(reader, 1), pattern(1, 0));
  EXPECT_EQ(failure([&] { reader.skip(-2); }),
            "TapeSetReader::skip: Cannot skip backwards beyond the beginning of the buffer (2000:1:-2)!");
  EXPECT_TRUE(reader.skip(1999));  // the end of the first block
  EXPECT_TRUE(reader.skip(-2000));
  EXPECT_EQ(next(reader, 2001), pattern(2000) + pattern(1, 17));
  EXPECT_EQ(failure([&] { reader.skip(-2); }),  // never into an earlier block
            "TapeSetReader::skip: Cannot skip backwards beyond the beginning of the buffer (100:1:-2)!");
  EXPECT_EQ(failure([&] { reader.skip(INT32_MIN); }),
            "TapeSetReader::skip: Cannot skip backwards beyond the beginning of the buffer (100:1:-2147483648)!");
}

TEST_F(TapeSetReaderTest, TenEmptyBlocksInARowAreFatal) {
  std::vector<TapeBlock> nine(9, block(""));
  nine.push_back(block("data"));
  TapeSetReader patient(names({image("nine.vlr", nine)}));
  EXPECT_EQ(rest(patient), "data");

  std::vector<TapeBlock> ten(10, block(""));
  ten.push_back(block("data"));
  std::string const tape = image("ten.vlr", ten);
  TapeSetReader reader(names({tape}));
  EXPECT_EQ(failure([&] { next(reader, 1); }),
            "TapeSetReader::myReadNext: Problems reading tape " + tape + ", keep getting blank.");
}

TEST_F(TapeSetReaderTest, OpeningPrintsTheNameAndCloseMovesOn) {
  std::string const first = image("a.vlr", {block("first")});
  std::string const second = image("b.vlr", {block("second")});
  testing::internal::CaptureStdout();
  TapeSetReader reader(names({first, second}));
  EXPECT_FALSE(reader.isOpen());
  EXPECT_EQ(next(reader, 2), "fi");
  EXPECT_TRUE(reader.isOpen());
  reader.close();  // the rest of the first tape is dropped
  EXPECT_FALSE(reader.isOpen());
  EXPECT_EQ(rest(reader), "second");
  EXPECT_FALSE(reader.isOpen());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Open vlr:" + first + "\nOpen vlr:" + second + "\n");
}

TEST_F(TapeSetReaderTest, DevicesAndUpperCaseImagesGoToTheTapeOpen) {
  // This site has no 3490 drives: the tape open refuses the mount.
  std::string const upper = image("T.VLR", {block("data")});
  for (std::string const& name : {std::string("/dev/nst0"), upper}) {
    testing::internal::CaptureStdout();
    TapeSetReader reader(names({"f3490", name}));
    EXPECT_EQ(failure([&] { next(reader, 1); }), "FS_premount: Bad range of tape drives - check SG database.");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Open tape: '" + name + "'\n");
    EXPECT_FALSE(reader.isOpen());
  }
}

TEST_F(TapeSetReaderTest, ATapeSetIsReadFromTheDriveItsLabelsSkipped) {
  // An LTO2 tape mounted through the operator daemon on the stand-in drive.
  TapeTest::TapeSite site("drive 98\n", TapeTest::labelled("T00123", {"*", "trace", "data", "*", "*"}), {});
  testing::internal::CaptureStdout();
  {
    TapeSetReader reader(names({"flto2", "T00123"}));
    EXPECT_EQ(rest(reader), "tracedata");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Open tape: 'T00123'\n");
  EXPECT_EQ(site.daemon.logged("request 2 ").size(), 1u);
  EXPECT_EQ(TapeTest::openDescriptors(site.drive), 0);
}

TEST_F(TapeSetReaderTest, MissingImagesAreReportedByTheFileSystem) {
  FsTest::catchReports();
  std::string const missing = directory.file("missing.vlr");
  TapeSetReader reader(names({missing}));
  EXPECT_EQ(failure([&] { next(reader, 1); }), "FS_terminate: Called after successful operation, file unknown.");
  EXPECT_TRUE(FsTest::reported(missing));
}

// --- through the scripted file system ----------------------------------------------------

TEST_F(TapeSetReaderTest, DriveTypeWordsSetTheDeviceBitsAndAreNeverOpened) {
  struct Case {
    char const* word;
    uint32_t bits;
  };
  Case const cases[] = {
      {"f3490", 0x20000000},    {"F3590", 0x40000000},    {"f3590e", 0x60000000},   {"FDLT", 0x04800000},
      {"fdlt4000", 0x24000000}, {"FDLT7000", 0x44000000}, {"Fdlt8000", 0x04080000}, {"FSDLT600", 0x64800000},
      {"flto", 0x60080000},     {"FLTO2", 0x60800000},    {"fLTO3", 0x64000000},    {"F3592", 0x20080000},
  };
  for (Case const& c : cases) {
    ScriptedFileSystem fs;
    fs.tapes = {{ScriptedFileSystem::data("x")}};
    testing::internal::CaptureStdout();
    TapeSetReader reader({c.word, "/dev/rmt0"}, fs);
    EXPECT_EQ(next(reader, 1), "x");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fs.log.front(), "open " + ScriptedFileSystem::hex(static_cast<int32_t>(0xC04 + c.bits)) + " /dev/rmt0")
        << c.word;
  }
  // Without a drive word the bits are those of F3590; an image takes none;
  // words in a row: the last holds; a name starting with F is a device.
  ScriptedFileSystem fs;
  testing::internal::CaptureStdout();
  TapeSetReader reader({"/dev/rmt0", "flto", "image.vlr", "f3490", "FLTO3", "/dev/rmt1", "F3490X"}, fs);
  EXPECT_EQ(next(reader, 1), "<end>");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(fs.log, (std::vector<std::string>{"open 0x40000C04 /dev/rmt0", "read 1", "close 1", "open 0xC06 image.vlr",
                                              "read 2", "close 2", "open 0x64000C04 /dev/rmt1", "read 3", "close 3",
                                              "open 0x64000C04 F3490X", "read 4", "close 4"}));
}

TEST_F(TapeSetReaderTest, AListEndingInADriveWordEndsTheSet) {
  ScriptedFileSystem fs;
  fs.tapes = {{ScriptedFileSystem::data("only")}};
  testing::internal::CaptureStdout();
  TapeSetReader reader({"/dev/rmt0", "FDLT"}, fs);
  EXPECT_EQ(next(reader, 10), "<end>only");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Open tape: '/dev/rmt0'\n");
  EXPECT_EQ(fs.log, (std::vector<std::string>{"open 0x40000C04 /dev/rmt0", "read 1", "read 1", "close 1"}));
}

TEST_F(TapeSetReaderTest, EndStatusesMoveToTheNextTapeAndMarksAreReadOver) {
  using Fs::FS_AFTEREND;
  using Fs::FS_ENDFILE;
  using Fs::FS_ENDVOLUME;
  for (int32_t end : {FS_ENDVOLUME, FS_AFTEREND, FS_ENDFILE | FS_ENDVOLUME, FS_ENDVOLUME | 0x20}) {
    ScriptedFileSystem fs;
    fs.tapes = {{ScriptedFileSystem::data("ab"), ScriptedFileSystem::status(FS_ENDFILE), ScriptedFileSystem::data("c"),
                 ScriptedFileSystem::status(end), ScriptedFileSystem::data("never")},
                {ScriptedFileSystem::data("de")}};
    testing::internal::CaptureStdout();
    TapeSetReader reader({"/dev/rmt0", "/dev/rmt1"}, fs);
    EXPECT_EQ(rest(reader), "abcde") << std::hex << end;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fs.log, (std::vector<std::string>{"open 0x40000C04 /dev/rmt0", "read 1", "read 1", "read 1", "read 1",
                                                "close 1", "open 0x40000C04 /dev/rmt1", "read 2", "read 2", "close 2"}))
        << std::hex << end;
  }
}

TEST_F(TapeSetReaderTest, OtherStatusesGoToTheFileSystemsLastResort) {
  using Fs::FS_PARITY;
  // A failing read.
  ScriptedFileSystem reading;
  reading.tapes = {{ScriptedFileSystem::data("a"), ScriptedFileSystem::status(FS_PARITY)}};
  testing::internal::CaptureStdout();
  TapeSetReader reader({"/dev/rmt0"}, reading);
  EXPECT_EQ(next(reader, 1), "a");
  EXPECT_EQ(failure([&] { next(reader, 1); }), "ScriptedFileSystem::terminate: ident 1");
  EXPECT_EQ(reading.log.back(), "terminate 1");
  // A failing open: its ident 0; the name is tried again by a later read.
  ScriptedFileSystem opening;
  opening.openStatuses = {Fs::FS_NOTFOUND | Fs::FS_BADPARAM};
  opening.tapes = {{}, {ScriptedFileSystem::data("b")}};
  TapeSetReader second({"/dev/rmt0"}, opening);
  EXPECT_EQ(failure([&] { next(second, 1); }), "ScriptedFileSystem::terminate: ident 0");
  EXPECT_EQ(next(second, 1), "b");
  // A failing close, at the end of a tape, on close() and (reported, not raised) on destruction.
  ScriptedFileSystem closing;
  closing.tapes = {{ScriptedFileSystem::data("c")}, {ScriptedFileSystem::data("d")}};
  closing.closeStatus = Fs::FS_ERROR;
  {
    TapeSetReader third({"/dev/rmt0", "/dev/rmt1", "/dev/rmt2"}, closing);
    EXPECT_EQ(next(third, 1), "c");
    EXPECT_EQ(failure([&] { next(third, 1); }), "ScriptedFileSystem::terminate: ident 1");
    closing.closeStatus = 1;
    EXPECT_EQ(next(third, 1), "d");
    closing.closeStatus = Fs::FS_ERROR;
    EXPECT_EQ(failure([&] { third.close(); }), "ScriptedFileSystem::terminate: ident 2");
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(closing.log.back(), "terminate 2");  // the destructor tried again
}
