// Files by name: existence, copies, moves, directories, removal and shutdown.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "baselib/comm/pc/PcInterface.h"
#include "baselib/comm/testing/RawPeer.h"
#include "baselib/fs/testing/FsTestSupport.h"

using namespace FsTest;

namespace {

// Passes the scope by address and each name as its bytes plus an explicit length, so neither
// string needs a terminator; the status starts at 0 and is returned as the call left it.
int32_t copy(int32_t scope, std::string const& from, std::string const& to) {
  int32_t status = 0;
  fs_cp_(&scope, from.data(), to.data(), &status, static_cast<int32_t>(from.size()), static_cast<int32_t>(to.size()));
  return status;
}

// Same calling form as copy, with one name and its length.
int32_t remove(int32_t scope, std::string const& name) {
  int32_t status = 0;
  fs_rm_(&scope, name.data(), &status, static_cast<int32_t>(name.size()));
  return status;
}

// Same calling form as copy: scope, both names, status, then the two lengths.
int32_t move(int32_t scope, std::string const& from, std::string const& to) {
  int32_t status = 0;
  fs_mv_(&scope, from.data(), to.data(), &status, static_cast<int32_t>(from.size()), static_cast<int32_t>(to.size()));
  return status;
}

}  // namespace

TEST(FsManage, Existence) {
  TestDirectory directory;
  directory.enter();
  std::string file = directory.write("e", "x");
  EXPECT_EQ(FS_exist(file.c_str()), -1);
  EXPECT_EQ(FS_exist("e"), -1);  // completed against the current directory
  EXPECT_EQ(FS_exist("????"), 0);
  EXPECT_EQ(FS_exist("nothere"), 0);
  EXPECT_EQ(FS_exist("bad+name"), 0);
  directory.write("closed/inside", "x");
  ::chmod(directory.file("closed").c_str(), 0111);  // may pass, not list
  // Runs in a child process, whose exit code comes back: 0 when the file is still found, 1 when
  // not, and 2 when privileges could not be dropped; without dropping them, permission bits may
  // not apply to the process.
  int code = inChild([&] {
    if (!dropPrivileges()) return 2;
    return FS_exist(directory.file("closed/inside").c_str()) == -1 ? 0 : 1;
  });
  ::chmod(directory.file("closed").c_str(), 0755);
  EXPECT_EQ(code, 0);
}

// The copy is expected to move the data in more than one transfer; markers at the start, at byte
// 10,000,000 and in the last four bytes show that each piece lands at its own offset.
TEST(FsManage, CopiesOfStreamFiles) {
  TestDirectory directory;
  std::string from = directory.file("big"), to = directory.file("copy");
  int fd = ::open(from.c_str(), O_WRONLY | O_CREAT, 0644);
  // Extends the file to 12,000,000 bytes without writing them, so apart from the markers it reads
  // as zeros.
  ASSERT_EQ(::ftruncate(fd, 12000000), 0);
  ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
  ASSERT_EQ(::pwrite(fd, "mid!", 4, 10000000), 4);  // the first byte of the second transfer
  ASSERT_EQ(::pwrite(fd, "tail", 4, 12000000 - 4), 4);
  ::close(fd);
  EXPECT_EQ(copy(1, from, to), FS_SUCCESS);
  EXPECT_EQ(fileSize(to), 12000000);
  std::string copied = readFile(to);
  EXPECT_EQ(copied.substr(0, 4), "head");
  EXPECT_EQ(copied.substr(10000000, 4), "mid!");
  EXPECT_EQ(copied.substr(12000000 - 4), "tail");
  // An empty source must still give an empty copy, not a failure.
  std::string empty = directory.write("empty", "");
  EXPECT_EQ(copy(1, empty, directory.file("empty2")), FS_SUCCESS);
  EXPECT_EQ(fileSize(directory.file("empty2")), 0);
  // Every descriptor the copies opened must be closed again.
  EXPECT_EQ(FsRoot::get().openCount, 0);
}

TEST(FsManage, CopiesOfDiskFiles) {
  TestDirectory directory;
  // The data directory and the volume size are read from the environment; with 1000 here, 1500
  // bytes of records make two volumes.
  setenv("SG_FS_DATADIR", directory.path().c_str(), 1);
  setenv("SG_FS_DVSIZE", "1000", 1);
  Opened o = openFile(directory.file("d.mv"), FS_DISK | FS_CREATE | FS_STATUS, 100);
  std::string bytes;
  // Fifteen records of 100 bytes, record r filled with the letter 'a' + r, so any record copied to
  // the wrong place shows up in the comparison.
  for (int r = 0; r < 15; ++r) bytes += std::string(100, static_cast<char>('a' + r));
  int32_t done = 0;
  ASSERT_EQ(writeAt(o.ident, 1, bytes.data(), 1500, done), FS_SUCCESS);
  closeFile(o.ident);
  // With scope 0x102 the copy must keep the record size of 100 and the split into two volumes.
  EXPECT_EQ(copy(0x102, directory.file("d.mv"), directory.file("c.mv")), FS_SUCCESS);
  Opened c = openFile(directory.file("c.mv"), FS_DISK | FS_READONLY | FS_STATUS);
  ASSERT_EQ(c.status, FS_SUCCESS);
  EXPECT_EQ(FsIdent::of(c.ident).disk()->recordSize(), 100);
  std::string back(1500, '?');
  EXPECT_EQ(readAt(c.ident, 1, &back[0], 1500, done), FS_SUCCESS);
  EXPECT_EQ(back, bytes);
  EXPECT_TRUE(FsIdent::of(c.ident).disk()->volumes.size() == 2u);
  closeFile(c.ident);
  Opened empty = openFile(directory.file("e.mv"), FS_DISK | FS_CREATE | FS_STATUS, 100);
  closeFile(empty.ident);
  // Copying a disk file that has no records gives a header file of 256 bytes.
  EXPECT_EQ(copy(2, directory.file("e.mv"), directory.file("f.mv")), FS_SUCCESS);
  EXPECT_EQ(fileSize(directory.file("f.mv")), 256);
}

TEST(FsManage, DiskCopiesKeepTheRecordNumbersAndAFailedCopyLeavesNothing) {
  TestDirectory directory;
  catchReports();
  setenv("SG_FS_DATADIR", directory.path().c_str(), 1);
  setenv("SG_FS_DVSIZE", "1000", 1);
  // Makes the layer read the environment settings just set.
  fs_reinit_();
  // Records 5 to 15 only: the file's first record is 5.
  Opened o = openFile(directory.file("late.mv"), FS_DISK | FS_CREATE | FS_STATUS, 100);
  std::string bytes;
  // Records 5 to 15 are filled with 'f' to 'p', 1100 bytes in all.
  for (int r = 5; r <= 15; ++r) bytes += std::string(100, static_cast<char>('a' + r));
  int32_t done = 0;
  ASSERT_EQ(writeAt(o.ident, 5, bytes.data(), 1100, done), FS_SUCCESS);
  std::vector<std::string> volumes;
  // The volume names are taken while the ident is open, since it is gone after the close.
  for (FsDiskRecord::Volume const& v : FsIdent::of(o.ident).disk()->volumes) volumes.push_back(v.name);
  closeFile(o.ident);
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_EQ(copy(2, directory.file("late.mv"), directory.file("copy.mv")), FS_SUCCESS);
  Opened c = openFile(directory.file("copy.mv"), FS_DISK | FS_READONLY | FS_STATUS);
  ASSERT_EQ(c.status, FS_SUCCESS);
  // Header words 7 and 8 of the copy must still hold 5 and 15, the first and last record numbers
  // of the source.
  EXPECT_EQ(FsIdent::of(c.ident).disk()->header[7], 5);
  EXPECT_EQ(FsIdent::of(c.ident).disk()->header[8], 15);
  std::string back(1100, '?');
  EXPECT_EQ(readAt(c.ident, 5, &back[0], 1100, done), FS_SUCCESS);
  EXPECT_EQ(back, bytes);
  closeFile(c.ident);

  // The source's second volume made unreadable: the copy fails and removes
  // the header and the volumes it made.
  std::string dv = readFile(volumes[1]);
  writeFile(volumes[1], "not a volume");
  // Collects every entry whose name contains "failed.mv-V", the form the test expects a volume of
  // the new copy to have.
  auto copyVolumes = [&] {
    std::vector<std::string> found;
    for (auto const& e : std::filesystem::directory_iterator(directory.path()))
      if (e.path().filename().string().find("failed.mv-V") != std::string::npos) found.push_back(e.path());
    return found;
  };
  // Only the FS_ERROR bit is tested, since the status may carry other bits with it.
  EXPECT_EQ(copy(2, directory.file("late.mv"), directory.file("failed.mv")) & FS_ERROR, FS_ERROR);
  EXPECT_FALSE(exists(directory.file("failed.mv")));
  EXPECT_EQ(copyVolumes(), std::vector<std::string>{});
  writeFile(volumes[1], dv);
  EXPECT_EQ(FsRoot::get().openCount, 0);
}

TEST(FsManage, NoByteSwappingActsOnLocalFilesOfTheOtherByteOrder) {
  TestDirectory directory;
  setenv("SG_FS_DATADIR", directory.path().c_str(), 1);
  fs_reinit_();
  // One record of 8 bytes, two words.
  Opened o = openFile(directory.file("w.mv"), FS_DISK | FS_CREATE | FS_STATUS, 8);
  int32_t words[2] = {0x01020304, 0x05060708}, done = 0;
  ASSERT_EQ(writeAt(o.ident, 1, words, 8, done), FS_SUCCESS);
  std::string volume = FsIdent::of(o.ident).disk()->volumes[0].name;
  closeFile(o.ident);
  // The images rewritten as a host of the other byte order writes them.
  auto swapWords = [](std::string const& file, std::vector<std::pair<int, int>> const& ranges, int64_t at) {
    std::string bytes = readFile(file);
    for (auto range : ranges)
      for (int k = range.first; k <= range.second; ++k) {
        uint32_t w;
        std::memcpy(&w, &bytes[at + 4 * k], 4);
        w = __builtin_bswap32(w);
        std::memcpy(&bytes[at + 4 * k], &w, 4);
      }
    writeFile(file, bytes);
  };
  // The header file is rewritten in two 256-byte blocks, at offsets 0 and 256, each with its own
  // ranges; the volume is rewritten too, but the data bytes are never touched.
  swapWords(directory.file("w.mv"), {{0, 11}, {44, 63}}, 0);
  swapWords(directory.file("w.mv"), {{0, 4}, {37, 63}}, 256);
  swapWords(volume, {{0, 10}, {43, 63}}, 0);
  auto recordOf = [&](std::string const& name) {
    Opened r = openFile(directory.file(name), FS_DISK | FS_READONLY | FS_STATUS);
    int32_t got[2] = {0, 0}, n = 0;
    EXPECT_EQ(readAt(r.ident, 1, got, 8, n), FS_SUCCESS);
    closeFile(r.ident);
    return std::vector<int32_t>{got[0], got[1]};
  };
  // Since the data bytes kept this host's order while the header now claims the other one, reading
  // swaps each word: 0x01020304 comes back as 0x04030201.
  std::vector<int32_t> swapped = {static_cast<int32_t>(0x04030201), static_cast<int32_t>(0x08070605)};
  EXPECT_EQ(recordOf("w.mv"), swapped);
  // Scope 2 gives a copy that reads back the same swapped values as the source.
  EXPECT_EQ(copy(2, directory.file("w.mv"), directory.file("swapped.mv")), FS_SUCCESS);
  EXPECT_EQ(recordOf("swapped.mv"), swapped);
  // With scope 0x102 the copy reads back the words as they were first written.
  EXPECT_EQ(copy(0x102, directory.file("w.mv"), directory.file("as-stored.mv")), FS_SUCCESS);
  EXPECT_EQ(recordOf("as-stored.mv"), (std::vector<int32_t>{0x01020304, 0x05060708}));
}

TEST(FsManage, CopyFailures) {
  TestDirectory directory;
  catchReports();
  // A missing source gives FS_NOTFOUND and one report that names it.
  EXPECT_EQ(copy(1, directory.file("none"), directory.file("x")), FS_NOTFOUND);
  EXPECT_EQ(reportTexts(), std::vector<std::string>{"FS_cp:0:File not found : " + directory.file("none")});
  // Scope 3, the 1 and 2 bits together, and 0x201 are fatal; failure returns the fatal text, which
  // gives the scope in decimal (0x201 is 513).
  EXPECT_EQ(failure([&] { copy(3, "a", "b"); }), "FS_cp: Invalid scope flags supplied:3");
  EXPECT_EQ(failure([&] { copy(0x201, "a", "b"); }), "FS_cp: Invalid scope flags supplied:513");
  std::string source = directory.write("s", "data");
  // Cleared so that only the report of the next copy is compared.
  reports().clear();
  // A destination in a directory that does not exist is also FS_NOTFOUND, with a different report
  // text.
  EXPECT_EQ(copy(1, source, directory.file("no/dir/x")), FS_NOTFOUND);
  EXPECT_EQ(reportTexts(),
            std::vector<std::string>{"FS_cp:0:Error (FS_NOTFOUND) file: " + directory.file("no/dir/x")});
  EXPECT_EQ(FsRoot::get().openCount, 0);
}

TEST(FsManage, MovesAndDirectories) {
  TestDirectory directory;
  std::string file = directory.write("m", "x");
  EXPECT_EQ(move(1, file, directory.file("n")), FS_SUCCESS);
  // The source was already moved away, so a second move finds nothing.
  EXPECT_EQ(move(1, file, directory.file("n")), FS_NOTFOUND);
  EXPECT_EQ(move(7, directory.file("n"), directory.file("o")), FS_BADPARAM);
  catchReports();
  // Names on two different hosts are refused with FS_BADNAME and a report of code 63; with a local
  // source the same refusal is fatal.
  EXPECT_EQ(move(1, "hostA:/x", "hostB:/y"), FS_BADNAME);
  EXPECT_EQ(reportTexts(), std::vector<std::string>{"FS_mv:63:Cannot rename files across machines."});
  EXPECT_EQ(failure([&] { move(1, directory.file("n"), "hostB:/y"); }), "FS_mv: Cannot rename files across machines.");
  int32_t status = 0;
  std::string made = directory.file("made");
  fs_mkdir_(made.data(), &status, static_cast<int32_t>(made.size()));
  EXPECT_EQ(status, FS_SUCCESS);
  // Making a directory that already exists still succeeds.
  fs_mkdir_(made.data(), &status, static_cast<int32_t>(made.size()));
  EXPECT_EQ(status, FS_SUCCESS);
  std::string deep = directory.file("no/such");
  // Missing parents are not made, so this fails with FS_ERROR.
  fs_mkdir_(deep.data(), &status, static_cast<int32_t>(deep.size()));
  EXPECT_EQ(status, FS_ERROR);
}

TEST(FsManage, RemovalByNamePatternAndTree) {
  TestDirectory directory;
  EXPECT_EQ(remove(1, directory.file("missing")), FS_NOTFOUND);
  directory.write("a1.dat", "1");
  directory.write("a2.dat", "2");
  directory.write("b.dat", "3");
  // Scope 1 with a pattern removes every matching file (a1.dat and a2.dat) and leaves b.dat.
  EXPECT_EQ(remove(1, directory.file("a*.dat")), FS_SUCCESS);
  EXPECT_FALSE(exists(directory.file("a1.dat")));
  EXPECT_FALSE(exists(directory.file("a2.dat")));
  EXPECT_TRUE(exists(directory.file("b.dat")));
  // Scope 3 and scope 7 on a move are rejected with FS_BADPARAM.
  EXPECT_EQ(remove(3, directory.file("b.dat")), FS_BADPARAM);
  EXPECT_EQ(remove(4, directory.file("missing")), FS_NOTFOUND);
  // The name contains shell syntax; no file named pwned may appear afterwards, so the name must
  // reach the removal as a plain name.
  directory.write("tree/x/y/z; touch pwned", "deep");
  directory.write("tree/top", "t");
  // Scope 4 alone refuses a directory that is not empty; 12 (4 and 8 together) removes the whole
  // tree.
  EXPECT_EQ(remove(4, directory.file("tree")), FS_ERROR);  // not empty
  EXPECT_EQ(remove(12, directory.file("tree")), FS_SUCCESS);
  EXPECT_FALSE(exists(directory.file("tree")));
  EXPECT_FALSE(exists(directory.file("pwned")));
  ::mkdir(directory.file("emptydir").c_str(), 0755);
  // Scope 4 removes an empty directory.
  EXPECT_EQ(remove(4, directory.file("emptydir")), FS_SUCCESS);
}

TEST(FsManage, NearlineFilesAreRenamedWhenDeletesAreOff) {
  TestDirectory directory;
  std::string near = directory.path() + "/near";
  setenv("SG_FS_NEARLINE", near.c_str(), 1);
  // "nearline:f" is opened through SG_FS_NEARLINE; the ident's name holds the path actually used,
  // which the checks below need.
  Opened o = openFile("nearline:f", FS_C | FS_CREATE | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS);
  std::string name = FsIdent::of(o.ident).name;
  closeFile(o.ident);
  EXPECT_EQ(remove(1, "nearline:f"), FS_SUCCESS);
  EXPECT_FALSE(exists(name));
  // Removal must rename the file rather than delete it: exactly one match of name-DEL*, 14
  // characters longer than the name, which is "-DEL" and ten more.
  std::vector<std::string> renamed = infoTexts(0, FS_MATCHES, name + "-DEL*");
  ASSERT_EQ(renamed.size(), 1u);
  EXPECT_EQ(renamed[0].size(), name.size() + 14);
}

TEST(FsShutdown, UnwindBeforeAnyCall) {
  int32_t status = 0;
  // Unwinding before the layer was ever used must succeed and must not create the root.
  fs_unwind_(&status);
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_EQ(FsRoot::find(), nullptr);
}

TEST(FsShutdown, UnwindClosesEverything) {
  TestDirectory directory;
  setenv("SG_FS_DATADIR", directory.path().c_str(), 1);
  Opened disk = openFile(directory.file("d.mv"), FS_DISK | FS_CREATE, 100);
  Opened c = openFile(directory.file("c"), FS_C | FS_CREATE);
  Opened vlr = openFile(directory.file("v.vlr"), FS_VLR | FS_CREATE);
  Opened fortran = openFile(directory.file("f"), FS_FORTRAN | FS_CREATE);
  int32_t done = 0;
  writeAt(disk.ident, 1, std::string(100, 'x').data(), 100, done);
  int32_t on = -1;
  // -1 switches thread safety on, so the check below shows that unwind switches it off again.
  fs_threadsafe_(&on);
  int32_t status = 0;
  fs_unwind_(&status);
  EXPECT_EQ(status, FS_SUCCESS);
  FsRoot& root = FsRoot::get();
  EXPECT_EQ(root.openCount, 0);
  EXPECT_FALSE(root.threadSafe);
  EXPECT_EQ(FsIdent::find(disk.ident), nullptr);
  EXPECT_EQ(FsIdent::find(c.ident), nullptr);
  // Unwind closes every file and ident, but the Fortran unit table keeps its entry at index 4, the
  // standard input.
  EXPECT_NE(root.fortranTable[4], 0);  // standard input stays
  // The disk header is written out at unwind: 512 bytes.
  EXPECT_EQ(fileSize(directory.file("d.mv")), 512);
}

TEST(FsShutdown, SpoolsAreEnded) {
  TestDirectory directory;
  fs_preset_();
  FsRoot& root = FsRoot::get();
  std::string spooled = directory.write("spool1", "x");
  // Two consumers, each a process-communication socket with a peer connected.
  std::vector<commtest::RawPeer> peers(2);
  std::vector<std::string> paths;
  FsRoot::Spool spool;
  spool.id = 7;
  for (commtest::RawPeer& peer : peers) {
    char name[128] = "";
    int32_t id = 0, status = 0;
    PC_lsocket(name, &id, &status);
    ASSERT_EQ(status, PcStatus::success);
    peer = commtest::RawPeer::local(name);
    PC_accept(id, &status);
    ASSERT_EQ(status, PcStatus::success);
    spool.consumers.push_back(id);
    paths.push_back(name);
  }
  // One real spooled file and one entry with a blank name.
  spool.files = {{spooled, 1, 0}, {"   ", 2, 0}};
  root.spools.push_back(spool);
  FsRoot::Spool empty;
  empty.id = 8;
  root.spools.push_back(empty);
  int32_t id = 8;
  // Ending spool 8, which has no consumers or files, removes it and leaves spool 7 for unwind.
  fs_spoolend_(&id);
  EXPECT_EQ(root.spools.size(), 1u);
  int32_t status = 0;
  fs_unwind_(&status);
  for (size_t k = 0; k < peers.size(); ++k) {
    // Each consumer is told that the spool ends, then its connection and its socket go.
    commtest::Frame notice;
    ASSERT_TRUE(peers[k].readFrame(notice)) << k;
    EXPECT_EQ(notice.words[0], commtest::kMagic);
    EXPECT_EQ(notice.code(), 1004);
    EXPECT_EQ(notice.nbytes(), 0);
    EXPECT_TRUE(peers[k].atEnd()) << k;
    EXPECT_FALSE(exists(paths[k])) << paths[k];
  }
  EXPECT_FALSE(exists(spooled));
  EXPECT_TRUE(root.spools.empty());
}

// Ending a spool id that is not in the list is fatal and exits with code 1.
TEST(FsShutdownDeathTest, AnUnknownSpoolIsAProgramError) {
  fs_preset_();
  FsRoot::Spool spool;
  spool.id = 1;
  FsRoot::get().spools.push_back(spool);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        int32_t id = 2;
        fs_spoolend_(&id);
      },
      testing::ExitedWithCode(1), "FATAL:FS_spoolend:Could not find spool structure\\.");
}
