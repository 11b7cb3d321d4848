// Stream files and Fortran-unit files through the general entry points.
#include "baselib/fs/FsStream.h"

#include <gtest/gtest.h>

#include "baselib/fs/FortranUnits.h"
#include "baselib/fs/testing/FsTestSupport.h"

using namespace FsTest;

TEST(FortranUnits, ConnectReadWriteAndDisconnect) {
  TestDirectory directory;
  std::string file = directory.file("unit.txt");
  EXPECT_EQ(FortranUnits::open(12, file, "old", "sequential", "formatted", 0, false), 2);  // missing
  EXPECT_EQ(FortranUnits::open(12, file, "new", "sequential", "formatted", 0, false), 0);
  // Opening a unit already connected gives 135; the read-only form below gives 131 instead.
  EXPECT_EQ(FortranUnits::open(12, file, "old", "sequential", "formatted", 0, false), 135);
  EXPECT_TRUE(FortranUnits::connected(12));
  EXPECT_EQ(FortranUnits::file(12), file);
  EXPECT_EQ(FortranUnits::writeLine(12, "first"), 0);
  EXPECT_EQ(FortranUnits::writeLine(12, "second"), 0);
  EXPECT_EQ(FortranUnits::close(12, "keep"), 0);
  EXPECT_EQ(readFile(file), "first\nsecond\n");
  EXPECT_EQ(FortranUnits::open(13, file, "old", "sequential", "formatted", 0, true), 0);
  EXPECT_EQ(FortranUnits::open(13, file, "old", "sequential", "formatted", 0, true), 131);
  std::string line;
  EXPECT_EQ(FortranUnits::readLine(13, line), 0);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(FortranUnits::readLine(13, line), 0);
  // -1 marks the end of the file after its two lines.
  EXPECT_EQ(FortranUnits::readLine(13, line), -1);
  EXPECT_EQ(FortranUnits::close(13, "delete"), 0);
  EXPECT_FALSE(exists(file));
  // Units 5 and 6 are connected from the start, and 7 is not.
  EXPECT_TRUE(FortranUnits::connected(5));
  EXPECT_TRUE(FortranUnits::connected(6));
  EXPECT_FALSE(FortranUnits::connected(7));
  EXPECT_EQ(FortranUnits::close(6, "delete"), 0);  // standard units stay
  EXPECT_TRUE(FortranUnits::connected(6));
}

TEST(FsStream, CreateWriteReadPositionsAndSize) {
  TestDirectory directory;
  std::string file = directory.file("s.dat");
  Opened o = openFile(file, FS_C | FS_CREATE | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS);
  int32_t done = 0;
  std::string hundred(100, 'a');
  EXPECT_EQ(writeAt(o.ident, 0, hundred.data(), 100, done), FS_SUCCESS);
  EXPECT_EQ(writeAt(o.ident, 0, hundred.data(), 100, done), FS_SUCCESS);
  FsStreamRecord* s = FsIdent::of(o.ident).stream();
  // Two sequential writes move both the position and the size to 200.
  EXPECT_EQ(s->position, 200);
  EXPECT_EQ(s->size, 200);
  EXPECT_EQ(writeAt(o.ident, 11, "XYZW", 4, done), FS_SUCCESS);  // bytes 10 to 13
  // The position is the byte after the last transfer, as low and high words: 14 after bytes 10 to
  // 13, while the size stays 200.
  EXPECT_EQ(infoIntegers(o.ident, FS_POSITION), (std::vector<int32_t>{14, 0}));
  EXPECT_EQ(infoIntegers(o.ident, FS_SIZE), (std::vector<int32_t>{200, 0}));
  char buffer[8] = {};
  // Record 10 is byte 9, the last 'a' before the four letters written above.
  EXPECT_EQ(readAt(o.ident, 10, buffer, 5, done), FS_SUCCESS);
  EXPECT_EQ(done, 5);
  EXPECT_EQ(std::string(buffer, 8), std::string("aXYZW\0\0\0", 8));  // the last word is padded with zeros
  // Record 201 is byte 200, the end of the file: with FS_STATUS the read gives FS_ENDVOLUME and
  // the count -3.
  EXPECT_EQ(readAt(o.ident, 201, buffer, 4, done), FS_ENDVOLUME);  // status mode
  EXPECT_EQ(done, -3);
  // A negative record is refused, and its number goes into the error text.
  EXPECT_EQ(readAt(o.ident, -4, buffer, 4, done), FS_BADRECNUM);
  EXPECT_EQ(FsIdent::of(o.ident).errorText, "Negative record number-4.");
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  EXPECT_EQ(fileSize(file), 200);
  EXPECT_EQ(FsRoot::get().openC, 0);
  EXPECT_EQ(FsRoot::get().openCount, 0);
}

TEST(FsStream, EndOfFileWithoutStatusIsOnlyACount) {
  TestDirectory directory;
  std::string file = directory.write("e", "ab");
  Opened o = openFile(file, FS_C | FS_READONLY);
  ASSERT_EQ(o.status, FS_SUCCESS);
  char buffer[4];
  int32_t done = 0;
  EXPECT_EQ(readAt(o.ident, 0, buffer, 4, done), FS_SUCCESS);
  EXPECT_EQ(done, 2);
  // Without FS_STATUS, the end of the file shows only as the count -3.
  EXPECT_EQ(readAt(o.ident, 0, buffer, 4, done), FS_SUCCESS);
  EXPECT_EQ(done, -3);
  closeFile(o.ident);
  Opened status = openFile(file, FS_C | FS_READONLY | FS_STATUS);
  // Writing to a file opened read-only fails with both bits and leaves its bytes alone.
  EXPECT_EQ(writeAt(status.ident, 0, "x", 1, done), FS_PROTECTED | FS_OSHIT);
  closeFile(status.ident);
  EXPECT_EQ(readFile(file), "ab");
}

TEST(FsStream, PositionsPastTwoGigabytesOnASparseFile) {
  TestDirectory directory;
  std::string file = directory.file("big.sgy");
  Opened o = openFile(file, FS_C | FS_CREATE | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS);
  int64_t far = (int64_t(1) << 31) + 100;  // byte offset
  int32_t done = 0;
  // Record far + 1 is byte far, so the file ends at far + 4 = 2147483752.
  EXPECT_EQ(writeAt64(o.ident, far + 1, "tail", 4, done), FS_SUCCESS);
  EXPECT_EQ(fileSize(file), far + 4);
  std::vector<int32_t> position = infoIntegers(o.ident, FS_POSITION);
  // The low word of 2147483752 has its top bit set; casting it to uint32_t before the OR keeps it
  // from sign-extending over the high word.
  EXPECT_EQ((int64_t(position[1]) << 32) | uint32_t(position[0]), far + 4);
  std::vector<int32_t> size = infoIntegers(o.ident, FS_SIZE);
  EXPECT_EQ((int64_t(size[1]) << 32) | uint32_t(size[0]), far + 4);
  char buffer[4];
  EXPECT_EQ(readAt64(o.ident, far + 1, buffer, 4, done), FS_SUCCESS);
  EXPECT_EQ(std::string(buffer, 4), "tail");
  // The bytes before the write are a hole and read back as zeros.
  EXPECT_EQ(readAt64(o.ident, 1, buffer, 4, done), FS_SUCCESS);
  EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
  // The position is given through its low word alone, a value beyond INT32_MAX, with 0 as the high
  // word; the read at record 0 that follows starts at byte far + 1.
  EXPECT_EQ(setInfo(o.ident, FS_POSITION, {static_cast<int32_t>(static_cast<uint32_t>(far + 2)), 0}), FS_SUCCESS);
  EXPECT_EQ(readAt(o.ident, 0, buffer, 3, done), FS_SUCCESS);
  EXPECT_EQ(std::string(buffer, 3), "ail");
  closeFile(o.ident);
}

TEST(FsStream, SizesAndZeroFilling) {
  TestDirectory directory;
  Opened zeroWithoutSize = openFile(directory.file("z0"), FS_C | FS_CREATE | FS_ZERO | FS_STATUS);
  // FS_ZERO without a size is refused and no ident is made.
  EXPECT_EQ(zeroWithoutSize.status, FS_BADPARAM);
  EXPECT_EQ(zeroWithoutSize.ident, 0);
  Opened zero = openFile(directory.file("z"), FS_C | FS_CREATE | FS_ZERO | FS_STATUS, 0, 4096);
  ASSERT_EQ(zero.status, FS_SUCCESS);
  EXPECT_EQ(fileSize(directory.file("z")), 4096);
  EXPECT_EQ(FsIdent::of(zero.ident).stream()->size, 4096);
  int64_t size = 10;
  int32_t status = 0;
  // fs_setsize_ shrinks the file from 4096 to 10 bytes.
  fs_setsize_(&zero.ident, &size, &status);
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_EQ(fileSize(directory.file("z")), 10);
  status = 0;
  fs_setsize_(&zero.ident, &size, &status);  // the size it has: nothing to do
  EXPECT_EQ(status, FS_SUCCESS);
  // Setting FS_SIZE to 300 extends the file with zeros.
  EXPECT_EQ(setInfo(zero.ident, FS_SIZE, {300}), FS_SUCCESS);
  EXPECT_EQ(readFile(directory.file("z")), std::string(300, '\0'));
  size = -1;
  EXPECT_EQ(failure([&] { fs_setsize_(&zero.ident, &size, &status); }),
            "FS_setsize: Size must be greater than or equal to zero.");
  closeFile(zero.ident);
}

TEST(FsStream, SparseExtensionWritesTheLastByteOfEachBlock) {
  TestDirectory directory;
  Opened o = openFile(directory.file("sparse"), FS_C | FS_CREATE | FS_STATUS);
  int32_t fd = FsIdent::of(o.ident).unit;
  int64_t from = 0, to = 200000;
  int32_t zero = 0, status = 0;
  // With a zero flag of 0, the file grows from 0 to 200000 bytes without zeros being written over
  // the whole range.
  fs_zeroex_(&o.ident, &from, &to, &zero, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(fileSize(directory.file("sparse")), 200000);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);  // the descriptor is where it was
  struct stat s;
  ::fstat(fd, &s);
  // st_blocks counts 512-byte units; fewer than 200000 bytes allocated shows the range was left
  // sparse.
  EXPECT_LT(s.st_blocks * 512, 200000);  // holes
  closeFile(o.ident);
}

TEST(FsStream, OpenLimitAndLocksAtOpenAndClose) {
  TestDirectory directory;
  // Only two C files may be open at once, and files are locked.
  setenv("SG_FS_MAXC", "2", 1);
  setenv("SG_FS_LOCKING", "yes", 1);
  Opened a = openFile(directory.file("a"), FS_C | FS_CREATE | FS_STATUS);
  Opened b = openFile(directory.file("b"), FS_C | FS_CREATE | FS_STATUS);
  ASSERT_EQ(b.status, FS_SUCCESS);
  EXPECT_EQ(FsIdent::of(a.ident).stream()->lockState, -1);
  int32_t kind = 0;
  std::string name = directory.file("a");
  // fs_islocked_ is asked from a child process, which exits 0 when it reports the file locked.
  int code = inChild([&] { return fs_islocked_(name.data(), &kind, static_cast<int32_t>(name.size())) != 0 ? 0 : 1; });
  EXPECT_EQ(code, 0);  // another process sees the lock
  Opened c = openFile(directory.file("c"), FS_C | FS_CREATE | FS_STATUS);
  // The third open fails on the limit: the name is appended to the error text and no file is
  // created.
  EXPECT_EQ(c.status, FS_OSHIT);
  EXPECT_EQ(FsRoot::get().errorText, "Too many C files open. " + directory.file("c"));
  EXPECT_FALSE(exists(directory.file("c")));
  EXPECT_EQ(closeFile(a.ident), FS_SUCCESS);
  // After the close, the child sees no lock.
  code = inChild([&] { return fs_islocked_(name.data(), &kind, static_cast<int32_t>(name.size())) != 0 ? 0 : 1; });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(closeFile(b.ident), FS_SUCCESS);
}

TEST(FsStream, FilesOpenedWithDeleteGoAtClose) {
  TestDirectory directory;
  Opened o = openFile(directory.file("temp"), FS_C | FS_CREATE | FS_DELETE | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS);
  EXPECT_TRUE(exists(directory.file("temp")));
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  EXPECT_FALSE(exists(directory.file("temp")));
  Opened kept = openFile(directory.file("kept"), FS_C | FS_CREATE | FS_DELETE | FS_STATUS);
  // FS_KEEP at close overrides the FS_DELETE given at open.
  EXPECT_EQ(closeFile(kept.ident, FS_KEEP), FS_SUCCESS);
  EXPECT_TRUE(exists(directory.file("kept")));
}

TEST(FsStream, StandardLibraryStream) {
  TestDirectory directory;
  Opened o = openFile(directory.file("p"), FS_C | FS_CREATE | FS_STATUS);
  FILE* stream = FS_filep(o.ident);
  ASSERT_NE(stream, nullptr);
  // A second call returns the same stream.
  EXPECT_EQ(FS_filep(o.ident), stream);
  std::fprintf(stream, "formatted %d\n", 7);
  // Until flushed, the formatted text may still sit in the stream's buffer.
  FS_flush(o.ident);
  EXPECT_EQ(readFile(directory.file("p")), "formatted 7\n");
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  Opened fortran = openFile(directory.file("f"), FS_FORTRAN | FS_CREATE | FS_STATUS);
  // A Fortran-unit ident has no stream record, so it gets null.
  EXPECT_EQ(FS_filep(fortran.ident), nullptr);
  closeFile(fortran.ident);
}

TEST(FsStream, PositionedReadsOfTheSegyPath) {
  TestDirectory directory;
  std::string bytes;
  // Byte k holds k % 251, so a read from a shifted offset would not match.
  for (int k = 0; k < 4000; ++k) bytes.push_back(static_cast<char>(k % 251));
  std::string file = directory.write("line.sgy", bytes);
  Opened o = openFile(file, FS_C | FS_READONLY | FS_STATUS);
  char buffer[240];
  int32_t done = 0;
  // Record 3601 is byte 3600, and the 240 bytes are read from there.
  EXPECT_EQ(readAt(o.ident, 3601, buffer, 240, done, FS_SYNC), FS_SUCCESS);
  EXPECT_EQ(done, 240);
  EXPECT_EQ(std::string(buffer, 240), bytes.substr(3600, 240));
  int32_t record = 3601, wide = 0, status = 0;
  // fs_prec_ moves the position back to byte 3600 after the read left it at 3840.
  fs_prec_(&o.ident, &record, &wide, &status);
  EXPECT_EQ(status, 0);
  record = 0;
  fs_prec_(&o.ident, &record, &wide, &status);  // 0 leaves the position
  // The read starts where fs_prec_ with 3601 put it, at byte 3600.
  EXPECT_EQ(readAt(o.ident, 0, buffer, 4, done), FS_SUCCESS);
  EXPECT_EQ(std::string(buffer, 4), bytes.substr(3600, 4));
  record = -5;
  fs_prec_(&o.ident, &record, &wide, &status);
  // The status was still 0 from the earlier calls, so only the refusal's bit is set.
  EXPECT_EQ(status, FS_BADRECNUM);
  EXPECT_EQ(FsIdent::of(o.ident).errorText, "Negative record number-5.");
  closeFile(o.ident);
}

TEST(FsStream, PaddingAWordOfTheBuffer) {
  char buffer[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  int32_t five = 5, eight = 8;
  fs_pad_(buffer, &eight);
  EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
  // A count of 5 leaves bytes 5 to 7 zeroed; a count of 8 changes nothing.
  fs_pad_(buffer, &five);
  EXPECT_EQ(std::string(buffer, 8), std::string("abcde\0\0\0", 8));
}

TEST(FsFortran, UnitsFromTheTableAndTheirKeywords) {
  TestDirectory directory;
  std::string file = directory.file("f.txt");
  Opened o = openFile(file, FS_FORTRAN | FS_CREATE | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS);
  int32_t unit = fs_gunit_(&o.ident);
  EXPECT_EQ(unit, 1);  // the first entry the start-up left free
  EXPECT_EQ(fs_flun_(&o.ident), 1);
  EXPECT_EQ(FortranUnits::writeLine(unit, "line"), 0);
  char buffer[4];
  int32_t done = 0;
  // A Fortran-unit file cannot be read through the byte-transfer calls.
  EXPECT_EQ(readAt(o.ident, 0, buffer, 4, done), FS_CANTUSE);
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  EXPECT_EQ(readFile(file), "line\n");
  EXPECT_FALSE(FortranUnits::connected(unit));

  Opened again = openFile(file, FS_FORTRAN | FS_CREATE | FS_STATUS);  // the old file is replaced
  EXPECT_EQ(again.status, FS_SUCCESS);
  EXPECT_EQ(readFile(file), "");
  EXPECT_EQ(closeFile(again.ident), FS_SUCCESS);
  struct Case {
    int32_t option;
    int32_t status;
  } const refused[] = {
      {FS_FORTRAN | FS_APPEND | FS_CREATE | FS_STATUS, FS_BADPARAM},
      {FS_FORTRAN | FS_PRINT | FS_UNFORMATTED | FS_STATUS, FS_BADPARAM},
      {FS_FORTRAN | FS_DIRECT | FS_APPEND | FS_STATUS, FS_BADPARAM},
      {FS_FORTRAN | FS_ZERO | FS_STATUS, FS_BADPARAM},
  };
  // The refused options are append with create, print with unformatted, direct with append, and
  // FS_ZERO, which the Fortran open does not accept.
  for (Case const& c : refused) EXPECT_EQ(openFile(file, c.option).status, c.status) << std::hex << c.option;
  // A file that is not there cannot be opened without FS_CREATE.
  EXPECT_EQ(openFile(directory.file("none"), FS_FORTRAN | FS_STATUS).status, FS_NOTFOUND);
  Opened append = openFile(file, FS_FORTRAN | FS_APPEND | FS_STATUS);
  ASSERT_EQ(append.status, FS_SUCCESS);
  FortranUnits::writeLine(fs_gunit_(&append.ident), "more");
  // FS_DELETE given at close removes the file.
  EXPECT_EQ(closeFile(append.ident, FS_DELETE), FS_SUCCESS);
  EXPECT_FALSE(exists(file));
  EXPECT_EQ(FsRoot::get().openFortran, 0);
}

TEST(FsFortran, ReadOnlyUnitsOfAnUnprivilegedUser) {
  TestDirectory directory;
  std::string file = directory.write("secret.txt", "x\n");
  ::chmod(file.c_str(), 0);
  ::chmod(directory.path().c_str(), 0755);
  // Exit code 2 means privileges could not be dropped; a privileged user would not be stopped by
  // the mode 0 set above.
  int code = inChild([&] {
    if (!dropPrivileges()) return 2;
    Opened o = openFile(file, FS_FORTRAN | FS_READONLY | FS_STATUS);
    return o.status == FS_PROTECTED && o.ident == 0 && FsRoot::get().openFortran == 0 ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
}
