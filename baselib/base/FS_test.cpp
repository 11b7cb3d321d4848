// The file-system face: opening, the handles and their uncleared-error rule,
// reads and writes of byte-stream and disk files, byte ranges over records,
// and the free functions.
#include "baselib/base/FS.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "baselib/base/FsByName.h"
#include "baselib/base/Kelvo.h"
#include "baselib/base/KelvoDiskFiles.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/fs/FsEntries.h"
#include "utility/testing/TestSupport.h"

using namespace Fs;

namespace {

// Converts an hString to std::string through testText, so that EXPECT_EQ can compare it with
// std::string values and print both sides when they differ.
std::string str(hString const& s) { return testText(s); }

// The face over a fresh directory: the base library started there, with a
// scratch area of its own.
class Face : public testing::Test {
 protected:
  void SetUp() override {
    // Every path in a case is built from this directory, so it is entered before anything is made
    // or named.
    myDirectory.enter();
    unsetenv("RELEASE");
    ::mkdir(myDirectory.file("scratch").c_str(), 0755);
    ::mkdir(myDirectory.file("data").c_str(), 0755);
    // The scratch and data variables are set before Kelvo::initialise and fs_reinit_, which read
    // them; ScratchDirectoriesAndTemporaryNames relies on the scratch directory being
    // path("scratch").
    setenv("SG_FS_SCRATCHDIR", myDirectory.file("scratch").c_str(), 1);
    setenv("SG_FS_DATADIR", myDirectory.file("data").c_str(), 1);
    Kelvo::initialise();
    fs_reinit_();  // the file system takes this case's directories (the start-up read them once per process)
  }
  // The next case starts the base library anew.
  void TearDown() override { Kelvo::closedown(); }
  // path gives the full name inside this case's directory; name wraps the same path as the
  // hFilename the FS functions take.
  std::string path(std::string const& name) const { return myDirectory.file(name); }
  hFilename name(std::string const& file) const { return hFilename(hString(path(file).c_str())); }
  // A repeatable pattern of letters: byte i is 'a' + (i * 7 + seed) % 26, so with seed 0 bytes 0,
  // 1 and 4 are 'a', 'h' and 'c'. As 7 and 26 share no factor, the pattern repeats only every 26
  // bytes, and a read from the wrong offset mostly shows up as a mismatch.
  static std::string bytes(size_t n, int seed = 0) {
    std::string b(n, '\0');
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<char>('a' + (i * 7 + static_cast<size_t>(seed)) % 26);
    return b;
  }
  // The status of a handle (0 when it is good); the status stays.
  static int status(FS::iFile& f) { return f.clear(0); }
  // Made for each case; SetUp enters it and every file of the case lies inside it.
  TestDirectory myDirectory;
};

// A byte-stream file of the given bytes.
void writeBytes(std::string const& file, std::string const& data) { std::ofstream(file, std::ios::binary) << data; }

}  // namespace

// --- opening and the uncleared-error rule -------------------------------------------------

TEST_F(Face, OpeningGivesHandlesWithTheirStatus) {
  // With FS_STATUS a missing file gives a handle that is not good and carries FS_NOTFOUND, and
  // nothing is reported until terminate.
  FS::iFile missing = FS::open(name("missing"), FS_C, FS_STATUS, 0);
  EXPECT_FALSE(missing.isGood());
  EXPECT_EQ(status(missing), FS_NOTFOUND);
  // terminate raises under its own method name; the reason holds the file's path and the decoded
  // name of the status that was never cleared.
  Raised raised = raisedBy([&] { missing.terminate(); });
  EXPECT_EQ(raised.method, "iFile::terminate");
  EXPECT_EQ(raised.reason, "File-:" + path("missing") + " Last error (FS_NOTFOUND) has not been cleared. ");

  // A byte-stream file (FS_C) of size 0 in area 0; positions count from 1, so the write at 1
  // covers bytes 1 to 1000.
  FS::ioFile created = FS::create(name("c.dat"), FS_C, FS_STATUS, 0, 0, 0);
  ASSERT_TRUE(created.isGood());
  std::string data = bytes(1000);
  EXPECT_EQ(created.write(1, data.data(), 1000, FS_SYNC), 1000);
  created.close();
  // Closing a good handle leaves it good.
  EXPECT_TRUE(created.isGood());

  FS::iFile in = FS::open(name("c.dat"), FS_C, FS_STATUS, 0);
  ASSERT_TRUE(in.isGood());
  EXPECT_EQ(in.setNoByteSwapping(), 1);  // only directly after the open
  // A byte-stream file has record length 0, and its record count is its byte count.
  EXPECT_EQ(in.getNRecords(), 1000);
  EXPECT_EQ(in.getRecordLength(), 0);
  std::string back(10, '?');
  // Position 101 is data[100], so the ten bytes are data[100 ... 109]; afterwards the position is
  // that of the last byte read, 110.
  EXPECT_EQ(in.read(101, &back[0], 10, FS_SYNC), 10);
  EXPECT_EQ(back, data.substr(100, 10));
  EXPECT_EQ(in.getPosition(), 110);
  in.close();

  // A read-only handle cannot write; an update handle can.
  FS::ioFile update = FS::update(name("c.dat"), FS_C, FS_STATUS, 0);
  ASSERT_TRUE(update.isGood());
  // The update handle overwrites bytes 1 and 2 only; the check below shows that byte 3 is still
  // the original.
  EXPECT_EQ(update.write(1, "XY", 2, FS_SYNC), 2);
  update.close();
  EXPECT_EQ(TestDirectory::read(path("c.dat")).substr(0, 3), "XY" + data.substr(2, 1));

  // A copy shares the open file; destroying it closes nothing.
  FS::iFile reopened = FS::open(name("c.dat"), FS_C, FS_STATUS, 0);
  {
    // The copy reads bytes 1 and 2 through the shared open file, and leaving the block does not
    // close it.
    FS::iFile copy = reopened;
    EXPECT_EQ(copy.read(1, &back[0], 2, FS_SYNC), 2);
  }
  // Position 0 means "go on from the current position": after the copy's read of bytes 1 and 2
  // this reads bytes 3 and 4, data[2 ... 3].
  EXPECT_EQ(reopened.read(0, &back[0], 2, FS_SYNC), 2);  // goes on where the copy stopped
  EXPECT_EQ(back.substr(0, 2), data.substr(2, 2));
  reopened.close();

  // A size the file system's open cannot take.
  FS::ioFile huge = FS::create(name("huge"), FS_C, FS_STATUS, 0, 1LL << 33, 0);
  // 2^33 does not fit the 32 bits the file system's open takes, so the handle is not good and its
  // status is FS_BADPARAM.
  EXPECT_FALSE(huge.isGood());
  EXPECT_EQ(status(huge), FS_BADPARAM);
}

TEST_F(Face, AFailedLockMustBeClearedBeforeTheNextOperation) {
  FS::ioFile file = FS::create(name("s.dat"), FS_C, FS_STATUS, 0, 0, 0);
  ASSERT_TRUE(file.isGood());
  // A byte-stream file cannot be locked: lock answers FS::failed and leaves FS_CANTUSE on the
  // handle without clearing it.
  EXPECT_EQ(file.lock(), FS::failed);  // only disk files take locks
  EXPECT_EQ(status(file), FS_CANTUSE);
  // While the error stays, every later call raises under its own method name, and the reason ends
  // with the method that failed, here iFile::lock.
  Raised raised = raisedBy([&] { file.getRecordLength(); });
  EXPECT_EQ(raised.method, "iFile::getRecordLength");
  EXPECT_EQ(raised.reason, "File-:" + path("s.dat") + " Last error (FS_CANTUSE) has not been cleared. iFile::lock");
  EXPECT_EQ(raisedBy([&] { file.read(1, nullptr, 1, FS_SYNC); }).method, "iFile::read");
  EXPECT_EQ(raisedBy([&] { file.write(1, "x", 1, FS_SYNC); }).method, "ioFile::write");
  // clear with the status itself clears it and answers 0, whereas the status helper's clear(0)
  // leaves it in place; after this the handle is good again.
  EXPECT_EQ(file.clear(FS_CANTUSE), 0);
  EXPECT_TRUE(file.isGood());
  EXPECT_EQ(file.getRecordLength(), 0);
  file.close();

  // A default handle has no file and is not good, so any call on it raises.
  FS::iFile none;
  EXPECT_FALSE(none.isGood());
  EXPECT_EQ(raisedBy([&] { none.getNRecords(); }).method, "iFile::getNRecords");
}

TEST_F(Face, DiskFilesLockAndUnlock) {
  // A disk file (FS_DISK) of 100-byte records, created with a size of 2, which shows up below as
  // two records.
  FS::ioFile file = FS::create(name("d.mv"), FS_DISK, FS_STATUS, 100, 2, 0);
  ASSERT_TRUE(file.isGood()) << status(file);
  EXPECT_EQ(file.lock(), 1);
  EXPECT_EQ(file.unlock(), 1);
  EXPECT_EQ(file.getRecordLength(), 100);
  EXPECT_EQ(file.getNRecords(), 2);
  file.close();
  // The first four bytes of the closed file are read raw and passed to
  // KelvoDiskFiles::getFileType, which gives kind 1 for them.
  EXPECT_EQ(KelvoDiskFiles::getFileType([&] {
              int32_t word = 0;
              int fd = ::open(path("d.mv").c_str(), O_RDONLY);
              EXPECT_EQ(::read(fd, &word, 4), 4);
              ::close(fd);
              return word;
            }()),
            1);
}

// --- positions and sizes beyond 32 bits (sparse files) -----------------------------------------

TEST_F(Face, ByteStreamPositionsAndSizesBeyond32Bits) {
  // The sparse file is built with zero-based offsets: "EDGE" at 2147483646 is position 2^31 - 1
  // for the handle, and "FAR" at 2^31 + 10 is position far + 1.
  std::string file = path("sparse");
  int fd = ::open(file.c_str(), O_CREAT | O_RDWR, 0644);
  ASSERT_GE(fd, 0);
  long long const far = (1LL << 31) + 10;
  ASSERT_EQ(::pwrite(fd, "FAR", 3, far), 3);
  ASSERT_EQ(::pwrite(fd, "EDGE", 4, 2147483646), 4);
  // Truncating to 2^32 + 5 sets the size to 4294967301 bytes without writing them, which is the
  // record count expected below.
  ASSERT_EQ(::ftruncate(fd, (1LL << 32) + 5), 0);
  ::close(fd);

  FS::ioFile f = FS::update(name("sparse"), FS_C, FS_STATUS, 0);
  ASSERT_TRUE(f.isGood());
  EXPECT_EQ(f.getNRecords(), 4294967301LL);
  char got[4] = {};
  // Position 2^31 - 1 goes to the file system as it stands.
  EXPECT_EQ(f.read(2147483647, got, 4, FS_SYNC), 4);
  EXPECT_EQ(std::string(got, 4), "EDGE");
  // Beyond it the position is set first.
  EXPECT_EQ(f.read(far + 1, got, 3, FS_SYNC), 3);
  EXPECT_EQ(std::string(got, 3), "FAR");
  // After bytes far + 1 to far + 3 are read, the position is far + 3, beyond what 32 bits can
  // hold.
  EXPECT_EQ(f.getPosition(), far + 3);
  // The write at position 2^32 + 1 lies inside the file, so the size does not change.
  EXPECT_EQ(f.write((1LL << 32) + 1, "END!", 4, FS_SYNC), 4);
  EXPECT_EQ(f.getNRecords(), 4294967301LL);
  EXPECT_EQ(f.read((1LL << 32) + 1, got, 4, FS_SYNC), 4);
  EXPECT_EQ(std::string(got, 4), "END!");
  f.close();
}

TEST_F(Face, LargeReadsGoInChunksOf256Megabytes) {
  // One byte count above 2^28 (268435468 bytes) forces a second chunk; "border" starts 2 bytes
  // before the chunk edge and ends 4 bytes past it, so it checks that the two chunks join.
  long long const size = 268435456LL + 12;
  std::string file = path("big");
  int fd = ::open(file.c_str(), O_CREAT | O_RDWR, 0644);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
  ASSERT_EQ(::pwrite(fd, "border", 6, 268435456LL - 2), 6);
  ::close(fd);
  // An anonymous private mapping gives a buffer of about 256 MiB plus the extra 100 bytes the read
  // asks for.
  void* memory = ::mmap(nullptr, static_cast<size_t>(size) + 100, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  char* buffer = static_cast<char*>(memory);
  FS::iFile in = FS::open(name("big"), FS_C, FS_STATUS, 0);
  // Verbose mode prints each chunk and the final status; the output is captured and searched
  // below.
  in.setVerboseMode();
  testing::internal::CaptureStdout();
  long long got = in.read(1, buffer, size + 100, FS_SYNC);  // asks past the end
  std::string trace = capturedStdout();
  EXPECT_EQ(got, size);
  EXPECT_TRUE(in.isGood());
  EXPECT_EQ(std::string(buffer, 4), "head");
  EXPECT_EQ(std::string(buffer + 268435456LL - 2, 6), "border");
  // The first chunk is 2^28 of the 268435568 bytes asked; the second asks the remaining 112 and
  // gets 12, so 268435468 bytes are read in all.
  EXPECT_NE(trace.find("Reading:268435456   Remaining:268435568"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Reading:112   Remaining:112"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Status:1 nRead:268435468"), std::string::npos) << trace;
  ::munmap(memory, static_cast<size_t>(size) + 100);
  in.close();
}

// --- buffers are never overrun ---------------------------------------------------------------

TEST_F(Face, ReadsFillExactlyTheBytesAsked) {
  writeBytes(path("odd"), bytes(103));
  FS::iFile in = FS::open(name("odd"), FS_C, FS_STATUS, 0);
  // A heap buffer of exactly the count: the sanitizer sees any byte past it.
  for (int count : {1, 2, 3, 5, 7, 98}) {
    // The buffer is exactly the count, so a read that writes more would go past the heap block.
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(count)]);
    EXPECT_EQ(in.read(1, buffer.get(), count, FS_SYNC), count);
    EXPECT_EQ(std::string(buffer.get(), static_cast<size_t>(count)), bytes(103).substr(0, static_cast<size_t>(count)));
  }
  std::unique_ptr<char[]> tail(new char[5]);
  // Bytes 101 to 103 are all that is left, so 3 of the 5 come back, and the short read leaves the
  // handle good.
  EXPECT_EQ(in.read(101, tail.get(), 5, FS_SYNC), 3);  // the file ends first
  EXPECT_TRUE(in.isGood());
  in.close();

  // Disk files of odd records: small reads through the handle's words,
  // large ones straight into the buffer with only their last records aside.
  int const length = 3, records = 349526;
  std::string data = bytes(static_cast<size_t>(length) * records, 5);
  // A disk file of 3-byte records without a header, 349526 records (1048578 bytes), so its records
  // and their bytes meet at odd boundaries.
  FS::ioFile disk = FS::create(name("odd.dsk"), FS_DISK | FS_NOHEADER, FS_STATUS, length, 0, 0);
  ASSERT_TRUE(disk.isGood());
  EXPECT_EQ(disk.write(1, data.data(), static_cast<int>(data.size()), FS_SYNC), static_cast<int>(data.size()));
  for (long long count : {3LL, 9LL, static_cast<long long>(data.size()) - 3}) {
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(count)]);
    // Record 2 starts at byte offset 3, so each read is compared with data from offset 3; the
    // counts are one record, three records and every record but the first.
    EXPECT_EQ(disk.read(2, buffer.get(), count, FS_SYNC), count);
    EXPECT_EQ(std::string(buffer.get(), static_cast<size_t>(count)), data.substr(3, static_cast<size_t>(count)));
  }
  std::unique_ptr<char[]> all(new char[data.size()]);
  EXPECT_EQ(disk.read(1, all.get(), static_cast<long long>(data.size()), FS_SYNC), static_cast<long long>(data.size()));
  EXPECT_EQ(std::string(all.get(), data.size()), data);
  disk.close();
}

TEST_F(Face, AReadStopsAtAChunkThatBringsNothing) {
  // A file whose end is no failure (fail mode 1): the file system answers
  // the read at the end with no bytes and a good status.
  writeBytes(path("short"), "12345678");
  int32_t status = 0;
  // The file is opened through the file system directly, so that its fail mode can be set before
  // any handle wraps its ident.
  int32_t ident = FsByName::open(path("short"), FS_C | FS_STATUS | FS_READONLY, status);
  ASSERT_NE(ident, 0);
  int32_t mode = 1;
  fs_sfailmode_(&ident, &mode, &status);
  // The handle takes over the open ident with the status FS_SUCCESS, so it starts good.
  FS::iFile in(name("short"), ident, FS_C, FS_SUCCESS);
  char buffer[16];
  EXPECT_EQ(in.read(1, buffer, 16, FS_SYNC), 8);
  // At the end of the file the chunk brings no bytes and a good status: the read stops, answers 0
  // and leaves the handle good.
  EXPECT_EQ(in.read(0, buffer, 16, FS_SYNC), 0);
  EXPECT_TRUE(in.isGood());
  in.close();
}

// --- byte ranges over records ------------------------------------------------------------------

TEST_F(Face, ByteRangesOverRecords) {
  std::string data = bytes(1000, 3);
  // A byte-range handle over headerless disk records of 100 bytes; cread and cwrite take
  // zero-based byte offsets (offset 10 is data[10]).
  FS::ioCFile file = FS::ccreate(name("r.dsk"), FS_DISK | FS_NOHEADER, FS_STATUS, 100, 0, 0);
  ASSERT_TRUE(file.isGood());
  EXPECT_EQ(file.write(1, data.data(), 1000, FS_SYNC), 1000);
  struct Case {
    long long offset, count;
  };
  // The cases cover a range inside one record, across a boundary (90 to 110), one whole record,
  // the whole file, unaligned spans of many records, the last byte of a record and the rest of a
  // record.
  for (Case c : {Case{10, 5}, Case{90, 20}, Case{0, 100}, Case{0, 1000}, Case{37, 555}, Case{100, 300}, Case{99, 1},
                 Case{3, 97}, Case{250, 750}}) {
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(c.count)]);
    testing::internal::CaptureStdout();
    EXPECT_EQ(file.cread(c.offset, buffer.get(), c.count), c.count) << c.offset << " " << c.count;
    // A range that lies inside the file prints nothing.
    EXPECT_EQ(capturedStdout(), "");
    EXPECT_EQ(std::string(buffer.get(), static_cast<size_t>(c.count)),
              data.substr(static_cast<size_t>(c.offset), static_cast<size_t>(c.count)));
  }
  // Writes: whole records at once, partial ones by read-modify-write, and
  // records past the end start as zeros.
  std::string expected = data;
  struct Patch {
    long long offset;
    std::string text;
  };
  for (Patch p : {Patch{10, "ABCDE"}, Patch{95, std::string(10, 'W')}, Patch{150, std::string(300, 'Q')},
                  Patch{200, std::string(100, 'R')}, Patch{1210, "tail"}}) {
    EXPECT_EQ(file.cwrite(p.offset, p.text.data(), static_cast<long long>(p.text.size())),
              static_cast<long long>(p.text.size()));
    size_t end = static_cast<size_t>(p.offset) + p.text.size();
    // The expectation grows in whole records as the file does: an end of 1214 gives (1214 + 99) /
    // 100 * 100 = 1300 bytes.
    if (expected.size() < end) expected.resize((end + 99) / 100 * 100, '\0');
    expected.replace(static_cast<size_t>(p.offset), p.text.size(), p.text);
  }
  EXPECT_EQ(file.getNRecords(), 13);
  std::unique_ptr<char[]> whole(new char[1300]);
  EXPECT_EQ(file.cread(0, whole.get(), 1300), 1300);
  EXPECT_EQ(std::string(whole.get(), 1300), expected);
  file.close();
  // Without a header the file on disk is exactly the 13 records.
  EXPECT_EQ(TestDirectory::read(path("r.dsk")), expected);

  // A range past the end comes back short, with a line for the part.
  FS::iCFile in = FS::copen(name("r.dsk"), FS_DISK | FS_NOHEADER, FS_STATUS, 100);
  ASSERT_TRUE(in.isGood());
  std::unique_ptr<char[]> beyond(new char[200]);
  testing::internal::CaptureStdout();
  // Bytes 1250 to 1449 run past the 1300-byte file, so fewer than 200 come back, and a line
  // beginning "iCFile::cread() - stat != " is printed.
  long long got = in.cread(1250, beyond.get(), 200);
  std::string lines = capturedStdout();
  EXPECT_LT(got, 200);
  EXPECT_NE(lines.find("iCFile::cread() - stat != "), std::string::npos) << lines;
}

// --- free functions -------------------------------------------------------------------------------

TEST_F(Face, RemovingTestingAndMakingDirectories) {
  // Removing a file that was never there still answers 1.
  EXPECT_EQ(FS::rm(1, name("never-there")), 1);
  writeBytes(path("gone"), "x");
  EXPECT_TRUE(FS::exists(name("gone")));
  EXPECT_EQ(FS::rm(1, name("gone")), 1);
  EXPECT_FALSE(FS::exists(name("gone")));

  EXPECT_TRUE(FS::mkdir(name("a/b/c"), true));
  EXPECT_TRUE(FS::exists(name("a/b/c")));
  // The directory is also found under its name with a trailing "/".
  EXPECT_TRUE(FS::exists(hFilename(hString((path("a/b") + "/").c_str()))));
  // Without recursive, a missing parent "x" makes the call fail.
  EXPECT_FALSE(FS::mkdir(name("x/y"), false));
  // A name longer than any field is made whole.
  std::string deep = "d";
  while (deep.size() < 300) deep += "/abcdefghijklmnopqrstuvwxyz";
  // The loop makes a name of 325 characters ("d" and twelve 27-character parts), made whole with
  // its parents.
  EXPECT_TRUE(FS::mkdir(name(deep), true));
  struct stat s;
  EXPECT_EQ(::stat(path(deep).c_str(), &s), 0);

  EXPECT_EQ(FS::mv(1, name("a/b/c"), name("a/moved")), 1);
  EXPECT_TRUE(FS::exists(name("a/moved")));
  writeBytes(path("one.txf"), "1");
  writeBytes(path("two.txf"), "2");
  EXPECT_EQ(FS::cp(1, name("one.txf"), name("three.txf")), 1);
  EXPECT_EQ(TestDirectory::read(path("three.txf")), "1");
  // The list starts with a stale entry to show that getMatchingFiles empties it before filling it.
  std::vector<hFilename> found{hFilename(hString("stale"))};
  FS::getMatchingFiles(hString((path("") + "*.txf").c_str()), found);
  std::vector<std::string> names;
  for (hFilename const& f : found) names.push_back(str(f.getName()));
  // The test expects the three .txf files in name order.
  EXPECT_EQ(names, (std::vector<std::string>{"one.txf", "three.txf", "two.txf"}));
  // A pattern with no match leaves the list empty.
  FS::getMatchingFiles(hString((path("") + "*.none").c_str()), found);
  EXPECT_TRUE(found.empty());

  hString text;
  FS::decode(FS_NOTFOUND | FS_ERROR, text);
  EXPECT_EQ(str(text), "FS_NOTFOUND+FS_ERROR");
  int total = -1, used = -1, available = -1;
  // Reports for the file system holding the test directory; total must have been set from -1 to a
  // positive count.
  FS::lsInfo(name(""), total, used, available);
  EXPECT_GT(total, 0);
}

TEST_F(Face, ScratchDirectoriesAndTemporaryNames) {
  std::string scratch = str(FS::scratchDirectory());
  // The scratch directory is the one SetUp named, ending in the separator.
  EXPECT_EQ(scratch, path("scratch") + "/");
  // The names count on through the process: the next one holds the next number.
  std::string first = str(FS::getTempFilename("pre_"));
  int number = 0;
  char pid[16];
  std::snprintf(pid, sizeof pid, "%06d", UT_getpid());
  ASSERT_EQ(std::sscanf(first.c_str() + scratch.size(), ("pre_HESK" + std::string(pid) + "_%6d.tmp").c_str(), &number),
            1)
      << first;
  char expected[64];
  std::snprintf(expected, sizeof expected, "pre_HESK%s_%06d.tmp", pid, number);
  EXPECT_EQ(first, scratch + expected);
  std::snprintf(expected, sizeof expected, "HESK%s_%06d.tmp", pid, number + 1);
  // The next call holds the next number; the null prefix counts as empty.
  EXPECT_EQ(str(FS::getTempFilename(nullptr)), scratch + expected);
  // Asking the scratch area for size 0 gives the same scratch directory.
  EXPECT_EQ(str(FS::getSpace(FS_SCR, 0)), scratch);
}

TEST_F(Face, ReadLocksAndLockTests) {
  // Read locks start enabled in each case, and the two switches turn them off and on.
  EXPECT_FALSE(FS::areReadLocksDisabled());
  FS::disableReadLocks();
  EXPECT_TRUE(FS::areReadLocksDisabled());
  FS::enableReadLocks();
  EXPECT_FALSE(FS::areReadLocksDisabled());
  writeBytes(path("l"), "x");
  // A file that no other process has locked is not reported as locked.
  EXPECT_FALSE(FS::isLocked(name("l"), 0));
}

TEST_F(Face, OwnersAndDates) {
  writeBytes(path("mine"), "x");
  FS::iFile mine = FS::open(name("mine"), FS_C, FS_STATUS, 0);
  char user[64] = {};
  UT_getuser(user, 63);
  EXPECT_EQ(str(mine.getOwner()), user);
  // utimbuf holds the access time, then the modification time; getCreatedDate below gives the
  // second, 1234567890.
  utimbuf times{1000000000, 1234567890};
  ASSERT_EQ(::utime(path("mine").c_str(), &times), 0);
  EXPECT_EQ(mine.getCreatedDate().getSeconds(), 1234567890);
  mine.close();

  // A handle made around ident 0 with FS_NOTFOUND: its owner is "unknown" and its created date is
  // no earlier than the moment before the call.
  FS::iFile gone(name("not-there"), 0, FS_C, FS_NOTFOUND);
  EXPECT_EQ(str(gone.getOwner()), "unknown");
  long before = hDate::getNow();
  EXPECT_GE(gone.getCreatedDate().getSeconds(), before);

  // An owner id without a user (a file from another machine) is named by its number.
  if (::geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
  // The id 54321 is assumed to have no user, so the owner comes back as its number.
  ASSERT_EQ(::chown(path("mine").c_str(), 54321, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(str(mine.getOwner()), "54321");
}

TEST(KelvoDiskFiles, KindsByTheFirstWord) {
  struct Case {
    uint32_t word;
    int kind;
  };
  // Three words give kinds 1, 2 and 3; the others in the list, zero among them, give 0.
  for (Case c : {Case{0x80000002u, 1}, Case{0x80000001u, 2}, Case{0x3d293d29u, 3}, Case{0x02000080u, 0},
                 Case{0x01000080u, 0}, Case{0, 0}, Case{0x80000003u, 0}, Case{0x293d293du, 0}})
    EXPECT_EQ(KelvoDiskFiles::getFileType(static_cast<int32_t>(c.word)), c.kind) << std::hex << c.word;
}
