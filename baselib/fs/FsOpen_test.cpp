// Opening files, their properties and tape images.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "baselib/fs/FsStream.h"
#include "baselib/fs/testing/FsTestSupport.h"

using namespace FsTest;

namespace {

// A tape image: blocks of (length, status, data, trailer), native byte order.
std::string imageBlock(std::string const& data, int32_t status) {
  // The header is 8 bytes, the length and then the status, and a 4-byte zero trailer follows the
  // data: "tail" gives a 16-byte block.
  std::string block(8, '\0');
  int32_t length = static_cast<int32_t>(data.size());
  std::memcpy(&block[0], &length, 4);
  std::memcpy(&block[4], &status, 4);
  return block + data + std::string(4, '\0');
}

}  // namespace

TEST(FsOpen, ScratchNamesComeBack) {
  TestDirectory directory;
  // SG_FS_SCRATCH is read at the next preset; the scratch name must then lie directly in this
  // directory.
  setenv("SG_FS_SCRATCH", directory.path().c_str(), 1);
  Opened o = openFile("????", FS_DISK | FS_CREATE | FS_STATUS, 64);
  ASSERT_EQ(o.status, FS_SUCCESS);
  EXPECT_EQ(o.name.compare(0, directory.path().size() + 1, directory.path() + "/"), 0) << o.name;
  EXPECT_TRUE(exists(o.name));
  // Word 10 of the disk header must hold areaScratch for a scratch file.
  EXPECT_EQ(FsIdent::of(o.ident).disk()->header[10], areaScratch);
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  EXPECT_FALSE(exists(o.name));  // scratch files go at close

  // Only disk files and tapes take a scratch name.
  Opened c = openFile("????", FS_C | FS_CREATE | FS_STATUS);
  EXPECT_EQ(c.status, FS_BADNAME);
  // An 8-byte field cannot hold the directory, host and counter of the generated name, so the open
  // fails before any file is made.
  char small[8] = {'?', '?', '?', '?', ' ', ' ', ' ', ' '};
  int32_t option = FS_DISK | FS_CREATE | FS_STATUS, length = 64, size = 0, ident = 0, status = 0;
  fs_open_(&option, small, &length, &size, &ident, &status, sizeof small);
  EXPECT_EQ(status, FS_BADNAME);  // the chosen name would not fit the field
  char buffer[129] = "????";
  // The C-string entry writes the generated name back into the 129-byte buffer.
  EXPECT_EQ(FS_open(FS_DISK | FS_CREATE | FS_STATUS, buffer, 64, 0, &ident, &status), FS_SUCCESS);
  EXPECT_EQ(std::string(buffer).compare(0, directory.path().size(), directory.path()), 0);
  EXPECT_EQ(FS_close(ident, 0, &status), FS_SUCCESS);
}

// Scratch names can be foreseen: a link put at the next one must not make
// the scratch file's open truncate or write the file it points to.
TEST(FsOpen, AScratchFileNeverOpensAFileLaidInItsPlace) {
  TestDirectory directory;
  setenv("SG_FS_SCRATCH", directory.path().c_str(), 1);
  Opened first = openFile("????", FS_DISK | FS_CREATE | FS_STATUS, 64);
  ASSERT_EQ(first.status, FS_SUCCESS);
  EXPECT_EQ(closeFile(first.ident), FS_SUCCESS);
  // host + "%04d.%06d": the counter goes up by one for the next name.
  size_t dot = first.name.rfind('.');
  ASSERT_NE(dot, std::string::npos);
  // The counter is the four digits just before the last dot; the next name has the counter plus
  // one, padded to four digits.
  int counter = std::stoi(first.name.substr(dot - 4, 4));
  char next[16];
  std::snprintf(next, sizeof next, "%04d", counter + 1);
  std::string nextName = first.name.substr(0, dot - 4) + next + first.name.substr(dot);
  std::string victim = directory.file("victim");
  { std::ofstream(victim) << "keep me"; }
  // The link sits at the name the next scratch open will choose.
  ASSERT_EQ(::symlink(victim.c_str(), nextName.c_str()), 0);

  Opened o = openFile("????", FS_DISK | FS_CREATE | FS_STATUS, 64);
  ASSERT_EQ(o.status, FS_SUCCESS) << FsRoot::get().errorText;
  // The open still takes the foreseen name, but what lies there afterwards must be a regular file
  // and not the link, and the file the link pointed to keeps its text.
  EXPECT_EQ(o.name, nextName);
  struct stat info {};
  ASSERT_EQ(::lstat(o.name.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  std::ifstream in(victim);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep me");
}

TEST(FsOpen, FailuresComeBackAsStatusesWithTheNameOnce) {
  TestDirectory directory;
  catchReports();
  std::string missing = directory.file("missing");
  // The name appears once in the error text because the opener's message already holds it, and
  // FS_STATUS keeps the failure from being reported.
  Opened o = openFile(missing, FS_C | FS_READONLY | FS_STATUS);
  EXPECT_EQ(o.status, FS_NOTFOUND);
  EXPECT_EQ(o.ident, 0);
  EXPECT_EQ(FsRoot::get().errorText, "FS_copen:" + missing + ":");
  EXPECT_EQ(FsRoot::get().lastOpenStatus, FS_NOTFOUND);
  EXPECT_TRUE(reports().empty());
  Opened bad = openFile(directory.file("x"), FS_C | FS_READONLY | FS_CREATE | FS_STATUS);
  EXPECT_EQ(bad.status, FS_BADPARAM);
  // The option check's message does not hold the name, so fs_open_ adds it after a space.
  EXPECT_EQ(FsRoot::get().errorText, "FS_READONLY with FS_CREATE or FS_DELETE. " + directory.file("x"));
  // FS_KEEP is refused at open, and the refused disk open leaves no file behind.
  EXPECT_EQ(openFile(directory.file("v"), FS_VLR | FS_CREATE | FS_KEEP | FS_STATUS).status, FS_BADPARAM);
  EXPECT_EQ(openFile(directory.file("d"), FS_DISK | FS_CREATE | FS_KEEP | FS_STATUS).status, FS_BADPARAM);
  EXPECT_FALSE(exists(directory.file("d")));
  EXPECT_EQ(FsRoot::get().openCount, 0);
  // Failed opens leave neither an open count nor an ident: only the three idents every preset
  // makes remain.
  EXPECT_EQ(FsRoot::get().idents.size(), 3u);  // the name-check ident and the standard units
}

TEST(FsOpen, TooManyFilesFailsTheCall) {
  TestDirectory directory;
  setenv("SG_FS_MAXOPEN", "1", 1);
  Opened a = openFile(directory.file("a"), FS_C | FS_CREATE | FS_STATUS);
  ASSERT_EQ(a.status, FS_SUCCESS);
  // The second open passes the limit of 1 and raises, not a status, even with FS_STATUS.
  EXPECT_EQ(quietlyRaisedBy([&] { openFile(directory.file("b"), FS_C | FS_CREATE | FS_STATUS); }).reason,
            "Too many files open.");
  // Closing lowers the count, so the same open then succeeds.
  EXPECT_EQ(closeFile(a.ident), FS_SUCCESS);
  Opened b = openFile(directory.file("b"), FS_C | FS_CREATE | FS_STATUS);
  EXPECT_EQ(b.status, FS_SUCCESS);
}

TEST(FsOpen, TracedOpensAndCloses) {
  TestDirectory directory;
  // Any value of FSDEBUG turns on the trace.
  setenv("FSDEBUG", "dummy trace", 1);
  testing::internal::CaptureStdout();
  Opened o = openFile(directory.file("t"), FS_C | FS_CREATE | FS_STATUS);
  closeFile(o.ident);
  std::string out = testing::internal::GetCapturedStdout();
  std::string name = directory.file("t");
  // Each call prints its name on entry and its status on exit, open and close one after the other.
  EXPECT_NE(out.find("FS_open:" + name + "\nFS_open:Status-FS_SUCCESS\nFS_close:" + name + "\nFS_close:FS_SUCCESS\n"),
            std::string::npos)
      << out;
}

TEST(FsOpen, CloseOptionsAndOutstandingRequests) {
  TestDirectory directory;
  setenv("SG_FS_DATADIR", directory.path().c_str(), 1);
  Opened o = openFile(directory.file("d.mv"), FS_DISK | FS_CREATE | FS_STATUS, 16);
  ASSERT_EQ(o.status, FS_SUCCESS);
  // A refused close option leaves the file open, so the later closes still work on this ident.
  EXPECT_EQ(closeFile(o.ident, FS_KEEP | FS_DELETE), FS_BADPARAM);
  int32_t kind = 5, count = 16, status = 0;
  fs_dummyio_(&kind, &o.ident, &count, &status);
  // A close with a request outstanding gives FS_MUSTWAIT and keeps the ident, so the wait can
  // still be done on it.
  EXPECT_EQ(closeFile(o.ident), FS_MUSTWAIT);  // the ident stays for the wait
  int32_t done = 0;
  fs_waitio_(&o.ident, &done, &status);
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  EXPECT_EQ(FsRoot::get().openCount, 0);
}

TEST(FsInfo, PropertiesOfStreamFilesAndNames) {
  TestDirectory directory;
  std::string file = directory.write("s.dat", "0123456789");
  Opened o = openFile(file, FS_C | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS);
  EXPECT_EQ(infoIntegers(o.ident, FS_RECLEN), std::vector<int32_t>{0});
  EXPECT_EQ(infoIntegers(o.ident, FS_OPTIONS), std::vector<int32_t>{FS_C | FS_STATUS});
  EXPECT_EQ(infoIntegers(o.ident, FS_FAILMODE), std::vector<int32_t>{0});
  // FS_SIZE gives two integers, here 10 and 0 for the 10-byte file, for an ident and for a name
  // alike.
  EXPECT_EQ(infoIntegers(o.ident, FS_SIZE), (std::vector<int32_t>{10, 0}));
  EXPECT_EQ(infoIntegers(0, FS_SIZE, file), (std::vector<int32_t>{10, 0}));
  // FS_EXISTS gives -1 for a file that exists and 0 for one that does not.
  EXPECT_EQ(infoIntegers(0, FS_EXISTS, file), std::vector<int32_t>{-1});
  EXPECT_EQ(infoIntegers(0, FS_EXISTS, directory.file("none")), std::vector<int32_t>{0});
  EXPECT_EQ(infoIntegers(o.ident, FS_UNIT), std::vector<int32_t>{FsIdent::of(o.ident).unit});
  EXPECT_EQ(infoIntegers(o.ident, FS_POSITION), (std::vector<int32_t>{0, 0}));
  // FS_MATCHES expands the pattern, and a blank pattern matches nothing.
  EXPECT_EQ(infoTexts(0, FS_MATCHES, directory.path() + "/*.dat"), std::vector<std::string>{file});
  EXPECT_EQ(infoTexts(0, FS_MATCHES, " ").size(), 0u);
  EXPECT_EQ(infoTexts(0, FS_VOLUMES, file), std::vector<std::string>{"T"});
  EXPECT_FALSE(infoTexts(0, FS_OWNER, file).empty());
  EXPECT_EQ(infoIntegers(0, 13), std::vector<int32_t>{});  // no tape drives
  EXPECT_EQ(infoIntegers(0, 18), (std::vector<int32_t>{-1, -2}));
  closeFile(o.ident);
}

TEST(FsInfo, MisusesAreReportedAndUnknownCodesFailTheCall) {
  TestDirectory directory;
  Opened o = openFile(directory.write("s", "x"), FS_C | FS_STATUS);
  catchReports();
  // Each misuse is reported with its code and gives no values; the reports come back in call
  // order.
  EXPECT_EQ(infoIntegers(0, FS_FAILMODE), std::vector<int32_t>{});
  EXPECT_EQ(infoIntegers(o.ident, FS_RESIDENT), std::vector<int32_t>{});
  EXPECT_EQ(infoIntegers(0, FS_POSITION), std::vector<int32_t>{});
  EXPECT_EQ(infoIntegers(o.ident, FS_PARTNO), std::vector<int32_t>{});
  EXPECT_EQ(infoIntegers(o.ident, FS_DRIVEUNIT), std::vector<int32_t>{});
  EXPECT_EQ(infoIntegers(o.ident, FS_DEVICE), std::vector<int32_t>{});
  EXPECT_EQ(reportTexts(), (std::vector<std::string>{
                               "FS_getinfo:52:Ident argument is required for FS_FAILMODE.",
                               "FS_getinfo:10:Disk type objects only.",
                               "FS_getinfo:52:Ident is required for FS_POSITION.",
                               "FS_getinfo:10:FS_PARTNO can only be used on FS_VLR objects.",
                               "FS_getinfo:10:FS_DRIVEUNIT only works on FS_TAPE objects.",
                               "FS_getinfo:10:FS_DEVICE can only be used on FS_TAPE, FS_VLR or FS_TIMAGE objects."}));
  // Unknown codes and FS_ACCESS fail the call instead of being reported.
  EXPECT_EQ(failure([&] { infoIntegers(o.ident, 99); }), "FS_getinfo: Unknown or illegal about code (99).");
  EXPECT_EQ(failure([&] { infoIntegers(o.ident, FS_ACCESS); }), "FS_getinfo: Need code for FS_ACCESS.");
  closeFile(o.ident);
}

TEST(FsSetInfo, PropertiesOfIdentsAndTheFileSystem) {
  TestDirectory directory;
  Opened o = openFile(directory.write("s", "0123456789"), FS_C | FS_STATUS);
  catchReports();
  EXPECT_EQ(setInfo(o.ident, FS_FAILMODE, {-1}), FS_SUCCESS);
  EXPECT_EQ(FsIdent::of(o.ident).failMode, -1);
  EXPECT_EQ(setInfo(o.ident, FS_FAILMODE, {0}), FS_SUCCESS);
  // Position 5 of "0123456789" makes the next 3-byte read give "456".
  EXPECT_EQ(setInfo(o.ident, FS_POSITION, {5}), FS_SUCCESS);
  char buffer[4];
  int32_t done = 0;
  readAt(o.ident, 0, buffer, 3, done);
  EXPECT_EQ(std::string(buffer, 3), "456");
  // A refused code is still recorded as the ident's last operation and status.
  EXPECT_EQ(setInfo(o.ident, 99, {1}), FS_BADPARAM);
  EXPECT_EQ(FsIdent::of(o.ident).lastOp, FS_setinfoCode);
  EXPECT_EQ(FsIdent::of(o.ident).lastStatus, FS_BADPARAM);
  EXPECT_EQ(setInfo(0, FS_POSITION, {1}), FS_BADPARAM);
  // On a local stream file the remote and partial buffer settings give FS_CANTUSE.
  EXPECT_EQ(setInfo(o.ident, FS_REMOTEBUF, {0}), FS_CANTUSE);
  EXPECT_EQ(setInfo(o.ident, FS_PARTIALBUF, {1}), FS_CANTUSE);
  // FS_KEEPOPEN without an ident is reported but the call still gives FS_SUCCESS.
  EXPECT_EQ(setInfo(0, FS_KEEPOPEN, {}), FS_SUCCESS);  // reported, nothing changed
  EXPECT_EQ(reportTexts(), std::vector<std::string>{"FS_setinfo:52:Ident argument is required for FS_KEEPOPEN."});
  EXPECT_EQ(setInfo(o.ident, FS_KEEPSTATS, {}), FS_SUCCESS);
  EXPECT_TRUE(FsIdent::of(o.ident).statistics);
  EXPECT_EQ(setInfoTexts(0, FS_DATADIRS, {"/d1", "/d2"}), FS_SUCCESS);
  EXPECT_EQ(setInfoTexts(0, FS_SCRATCHDIRS, {"/d2", "/d3"}), FS_SUCCESS);
  // The data and scratch directories are kept in one list: "/d2", given for both, appears once and
  // carries both flags under code 17.
  EXPECT_EQ(infoTexts(0, 16), (std::vector<std::string>{"/d1", "/d2", "/d3"}));
  EXPECT_EQ(infoIntegers(0, 17), (std::vector<int32_t>{FS_DATA, FS_DATA | FS_SCR, FS_SCR}));
  // FS_NOBYTESWAP fails the call without an ident, and also when the ident's last call was not
  // FS_open; hence the fresh open below.
  EXPECT_EQ(failure([&] { setInfo(0, FS_NOBYTESWAP, {}); }),
            "FS_setinfo: Ident argument is required for FS_NOBYTESWAP.");
  EXPECT_EQ(failure([&] { setInfo(o.ident, FS_NOBYTESWAP, {}); }),
            "FS_setinfo: Can not set NOBYTESWAP unless last call is to FS_open.");
  closeFile(o.ident);
  Opened fresh = openFile(directory.file("s"), FS_C | FS_STATUS);
  EXPECT_EQ(setInfo(fresh.ident, FS_NOBYTESWAP, {}), FS_SUCCESS);
  EXPECT_TRUE(FsIdent::of(fresh.ident).noByteSwap);
  closeFile(fresh.ident);
  Opened readOnly = openFile(directory.file("s"), FS_C | FS_READONLY | FS_STATUS);
  // A size cannot be set on a file opened to be read only.
  EXPECT_EQ(setInfo(readOnly.ident, FS_SIZE, {2}), FS_PROTECTED);
  closeFile(readOnly.ident);
}

TEST(FsTapeImage, BlocksOverrunsFileMarksAndBadRecords) {
  TestDirectory directory;
  // The 5 zero bytes at the end are too short for an 8-byte header.
  std::string image = imageBlock(std::string(100, 'a'), FS_SUCCESS) + imageBlock("", FS_ENDFILE) +
                      imageBlock("tail", FS_SUCCESS) + std::string(5, '\0');
  std::string file = directory.write("tape.dat", image);
  Opened o = openFile(file, FS_TIMAGE | FS_READONLY | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS);
  EXPECT_EQ(FsIdent::of(o.ident).type, FS_TIMAGE);
  // A tape image reports the drive "disk", unit 99 and the largest 32-bit record length.
  EXPECT_EQ(infoTexts(o.ident, FS_DRIVENAME), std::vector<std::string>{"disk"});
  EXPECT_EQ(infoIntegers(o.ident, FS_DRIVEUNIT), std::vector<int32_t>{99});
  EXPECT_EQ(infoIntegers(o.ident, FS_MAXRECLEN), std::vector<int32_t>{2147483647});
  char buffer[40];
  int32_t done = 0;
  // The 100-byte record does not fit the 40-byte read: 40 bytes are given with FS_OVERRUN, and the
  // next read starts at the following block.
  EXPECT_EQ(readAt(o.ident, 0, buffer, 40, done), FS_OVERRUN);
  EXPECT_EQ(done, 40);
  EXPECT_EQ(readAt(o.ident, 0, buffer, 40, done), FS_ENDFILE);  // a file mark
  EXPECT_EQ(done, 0);
  EXPECT_EQ(readAt(o.ident, 0, buffer, 40, done), FS_SUCCESS);
  EXPECT_EQ(std::string(buffer, 4), "tail");
  // The short tail gives FS_OSHIT and the ident's error text, and the read after it finds the end
  // of the volume.
  EXPECT_EQ(readAt(o.ident, 0, buffer, 40, done), FS_OSHIT);  // five bytes cannot be a block
  EXPECT_EQ(FsIdent::of(o.ident).errorText, "Could not read image header.");
  EXPECT_EQ(readAt(o.ident, 0, buffer, 40, done), FS_ENDVOLUME);
  // An image opened to be read only refuses writes with both FS_PROTECTED and FS_CANTUSE.
  EXPECT_EQ(writeAt(o.ident, 0, buffer, 4, done), FS_PROTECTED | FS_CANTUSE);
  // Reading at a record position other than 0 fails the call.
  EXPECT_EQ(failure([&] {
              int32_t record = 3, count = 4, status = 0;
              fs_readti_(&o.ident, &record, buffer, &count, &done, &status);
            }),
            "FS_readti: Need code to set record position.");
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  EXPECT_TRUE(exists(file));  // opened to be read only: kept

  std::string spooled = directory.write("spooled.dat", imageBlock("x", FS_SUCCESS));
  // Opened without FS_READONLY, so the image is marked to go at close.
  Opened spool = openFile(spooled, FS_TIMAGE | FS_STATUS);
  EXPECT_EQ(closeFile(spool.ident), FS_SUCCESS);
  EXPECT_FALSE(exists(spooled));  // tape images go when they are closed
}
