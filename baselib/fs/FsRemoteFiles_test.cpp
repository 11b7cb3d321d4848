// Remote files end to end: the slave stand-in started through CC command
// execution and the remote-shell stand-in for localhost, serving files of
// a temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

#include "baselib/fs/FsDirectory.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsRemote.h"
#include "baselib/fs/FsSlave.h"
#include "baselib/fs/SiteParameters.h"
#include "baselib/fs/testing/FsTestSupport.h"
#include "baselib/fs/testing/TapeTestSupport.h"
#include "utility/UtlExcept.h"

using namespace FsTest;

namespace {

// The other host: a loopback name that is not this host's.
std::string otherHost() {
  char name[256] = {0};
  ::gethostname(name, sizeof name - 1);
  return std::string(name) == "localhost" ? "127.0.0.1" : "localhost";
}

// Settings and environment of a remote-file run; the slave logs to log.
using Environment = std::vector<std::pair<std::string, std::string>>;

// A disk file opened with a record length and a size (records); the ident, 0 on failure.
int32_t openDisk(std::string const& name, int32_t option, int32_t recordLength, int32_t size, int32_t& status) {
  std::vector<char> field(4096, ' ');
  std::memcpy(field.data(), name.data(), name.size());
  int32_t ident = 0;
  fs_open_(&option, field.data(), &recordLength, &size, &ident, &status, static_cast<int32_t>(field.size()));
  return ident;
}

struct RemoteRun {
  TestDirectory directory;
  std::string log;
  explicit RemoteRun(Environment const& env = Environment()) {
    std::string path = std::string(KELVO_RSH_STANDIN_DIR) + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    ::setenv("PATH", path.c_str(), 1);
    ::setenv("SG_REMOTE_SHELL", "rsh", 1);
    // The slave connects back within this time (the wait ends when it does):
    // generous, as a loaded machine may need to start it.
    ::setenv("SG_CC_EXTIMEOUT", "60", 1);
    ::setenv("SG_FS_RFSLAVE", KELVO_RFSLAVE_STANDIN, 1);
    log = directory.path() + "/slave.log";
    // Disk files take their data volumes from a data area.
    std::string area = directory.path() + "/area";
    ::mkdir(area.c_str(), 0755);
    ::setenv("SG_FS_DATADIR", area.c_str(), 1);
    ::setenv("KELVO_RFSLAVE_LOG", log.c_str(), 1);
    for (auto const& e : env) ::setenv(e.first.c_str(), e.second.c_str(), 1);
    int32_t status = 0;
    sg_open_(" ", &status, 1);
  }
  std::string remote(std::string const& file) const { return otherHost() + ":" + directory.path() + "/" + file; }
  std::string local(std::string const& file) const { return directory.path() + "/" + file; }
};

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t k = 0; k < n; ++k) s[k] = static_cast<char>('a' + (k * 7 + k / 251) % 26);
  return s;
}

}  // namespace

TEST(FsRemoteFiles, StreamFileWrittenReadAndQueriedThroughTheSlave) {
  RemoteRun run;
  std::string name = run.remote("x.dat");
  // The host in mixed case names the same slave.
  std::string mixed = name;
  mixed[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[0])));
  Opened o = openFile(mixed, FS_C | FS_CREATE | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS) << names(o.status) << " " << FsRoot::get().errorText;
  std::string data = pattern(2500000);
  int32_t done = 0;
  EXPECT_EQ(writeAt(o.ident, 0, data.data(), static_cast<int32_t>(data.size()), done), FS_SUCCESS);
  EXPECT_EQ(done, 2500000);
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  EXPECT_EQ(readFile(run.local("x.dat")), data);

  o = openFile(name, FS_C | FS_READONLY | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS) << names(o.status);
  std::vector<char> back(3000000, '\0');
  int32_t status = readAt(o.ident, 0, back.data(), 3000000, done);
  EXPECT_EQ(done, 2500000) << names(status);
  EXPECT_EQ(std::string(back.data(), 2500000), data);
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);

  EXPECT_EQ(fs_exist_(name.c_str(), static_cast<int32_t>(name.size())), -1);
  std::string missing = run.remote("none");
  EXPECT_EQ(fs_exist_(missing.c_str(), static_cast<int32_t>(missing.size())), 0);
  std::string dir = run.remote("sub");
  int32_t st = 0;
  fs_mkdir_(dir.c_str(), &st, static_cast<int32_t>(dir.size()));
  EXPECT_EQ(st, FS_SUCCESS);
  EXPECT_TRUE(exists(run.local("sub")));
  std::string moved = run.remote("y.dat");
  int32_t scope = 1;
  fs_mv_(&scope, name.c_str(), moved.c_str(), &st, static_cast<int32_t>(name.size()),
         static_cast<int32_t>(moved.size()));
  EXPECT_EQ(st, FS_SUCCESS);
  EXPECT_TRUE(exists(run.local("y.dat")));
  double size = 0, used = 0, available = 0;
  fs_lsinfo2(moved.c_str(), &size, &used, &available);
  EXPECT_GT(size, 0);
  fs_rm_(&scope, moved.c_str(), &st, static_cast<int32_t>(moved.size()));
  EXPECT_EQ(st, FS_SUCCESS);
  EXPECT_FALSE(exists(run.local("y.dat")));
  ASSERT_EQ(FsSlave::all().size(), 1u);
  EXPECT_EQ(FsSlave::all()[0]->askedHost, otherHost());
  EXPECT_EQ(FsRoot::get().remoteCount, 0);
}

namespace {
// The lines of the slave's log that begin with the text.
int logged(std::string const& log, std::string const& start) {
  std::ifstream in(log);
  std::string line;
  int n = 0;
  while (std::getline(in, line))
    if (line.compare(0, start.size(), start) == 0) ++n;
  return n;
}
}  // namespace

TEST(FsRemoteFiles, DiskFileThroughTheReadAheadWindowPartialReadsLocksAndProperties) {
  RemoteRun run(Environment{{"SG_FS_REMBUF", "yes"}});
  std::string name = run.remote("d.dat");
  int32_t status = 0;
  int32_t ident = openDisk(name, FS_DISK | FS_CREATE | FS_STATUS, 4000, 30, status);
  ASSERT_EQ(status, FS_SUCCESS) << names(status) << " " << FsRoot::get().errorText;
  std::string data = pattern(20 * 4000);
  int32_t done = 0;
  EXPECT_EQ(writeAt(ident, 1, data.data(), static_cast<int32_t>(data.size()), done), FS_SUCCESS);
  EXPECT_EQ(done, 80000);
  // Record 5, then records 3 and 4 behind it: one request fills the window.
  std::vector<char> record(8000);
  EXPECT_EQ(readAt(ident, 5, record.data(), 4000, done), FS_SUCCESS);
  EXPECT_EQ(std::string(record.data(), 4000), data.substr(4 * 4000, 4000));
  EXPECT_EQ(readAt(ident, 3, record.data(), 8000, done), FS_SUCCESS);
  EXPECT_EQ(std::string(record.data(), 8000), data.substr(2 * 4000, 8000));
  EXPECT_EQ(logged(run.log, "FS_RF_READ"), 1);
  // A write over a held record patches the window.
  std::string fresh(4000, 'Z');
  EXPECT_EQ(writeAt(ident, 4, fresh.data(), 4000, done), FS_SUCCESS);
  EXPECT_EQ(readAt(ident, 4, record.data(), 4000, done), FS_SUCCESS);
  EXPECT_EQ(std::string(record.data(), 4000), fresh);
  EXPECT_EQ(logged(run.log, "FS_RF_READ"), 1);
  // Bytes 8 to 19 of records 2 to 4, answered with FS_RF_DATAOK.
  int32_t offset = 8, bytes = 12, first = 2, last = 4;
  char part[36];
  status = 0;
  fs_partialr_(&ident, &offset, &bytes, &first, &last, part, &done, &status);
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_EQ(done, 36);
  EXPECT_EQ(std::string(part, 12), data.substr(4008, 12));
  EXPECT_EQ(std::string(part + 24, 12), fresh.substr(8, 12));
  // Locks and properties.
  fs_lockit_(&ident, &status);
  EXPECT_EQ(status, FS_SUCCESS);
  fs_unlockit_(&ident, &status);
  EXPECT_EQ(status, FS_SUCCESS);
  int32_t kind = 0;
  EXPECT_EQ(fs_islocked_(name.c_str(), &kind, static_cast<int32_t>(name.size())), 0);
  EXPECT_EQ(infoIntegers(ident, FS_RECLEN), std::vector<int32_t>{4000});
  EXPECT_EQ(setInfo(ident, FS_POSITION, {17}), FS_SUCCESS);
  EXPECT_EQ(readAt(ident, 0, record.data(), 4000, done), FS_SUCCESS);
  EXPECT_EQ(std::string(record.data(), 4000), data.substr(16 * 4000, 4000));
  EXPECT_EQ(closeFile(ident), FS_SUCCESS);
}

TEST(FsRemoteFiles, ABrokenChannelStartsANewSlaveThatReopensEveryFileWhereItStood) {
  TestDirectory marks;
  RemoteRun run(Environment{{"KELVO_RFSLAVE_DROP_ONCE", marks.path() + "/dropped"}, {"KELVO_RFSLAVE_DROP_AFTER", "9"}});
  std::string disk = run.remote("d.dat"), stream = run.remote("s.dat");
  std::string data = pattern(20 * 4000);
  writeFile(run.local("s.dat"), data);
  int32_t status = 0;
  int32_t d = openDisk(disk, FS_DISK | FS_CREATE | FS_STATUS, 4000, 30, status);
  ASSERT_EQ(status, FS_SUCCESS) << names(status);
  Opened s = openFile(stream, FS_C | FS_READONLY | FS_STATUS);
  ASSERT_EQ(s.status, FS_SUCCESS);
  int32_t done = 0;
  EXPECT_EQ(writeAt(d, 1, data.data(), 16 * 4000, done), FS_SUCCESS);
  std::vector<char> buffer(4000);
  EXPECT_EQ(readAt(s.ident, 0, buffer.data(), 1000, done), FS_SUCCESS);
  // The slave drops the channel during these reads: the new slave reopens
  // the disk file at record 17 and the stream at byte 1000.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(readAt(s.ident, 0, buffer.data(), 1000, done), FS_SUCCESS);
    EXPECT_EQ(std::string(buffer.data(), 1000), data.substr(1000 * (k + 1), 1000)) << k;
  }
  EXPECT_EQ(writeAt(d, 0, data.data() + 16 * 4000, 4000, done), FS_SUCCESS);
  EXPECT_TRUE(exists(marks.path() + "/dropped"));
  EXPECT_EQ(FsSlave::all()[0]->restarts, 1);
  EXPECT_GE(logged(run.log, "FS_RF_REOPEN"), 2);
  EXPECT_EQ(closeFile(d), FS_SUCCESS);
  EXPECT_EQ(closeFile(s.ident), FS_SUCCESS);
  d = openDisk(disk, FS_DISK | FS_READONLY | FS_STATUS, 4000, 0, status);
  EXPECT_EQ(readAt(d, 17, buffer.data(), 4000, done), FS_SUCCESS);
  EXPECT_EQ(std::string(buffer.data(), 4000), data.substr(16 * 4000, 4000));
  EXPECT_EQ(closeFile(d), FS_SUCCESS);
}

TEST(FsRemoteFiles, ARemoteFortranUnitIsReadFromALocalCopyThatGoesAtTheClose) {
  RemoteRun run;
  writeFile(run.local("f.txt"), "line one\nline two\n");
  ::setenv("TMPDIR", run.directory.path().c_str(), 1);
  Opened o = openFile(run.remote("f.txt"), FS_FORTRAN | FS_READONLY | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS) << names(o.status) << " " << FsRoot::get().errorText;
  std::string copy = FsIdent::of(o.ident).name;
  EXPECT_EQ(copy.find(run.directory.path() + "/Fortan"), 0u) << copy;
  EXPECT_EQ(readFile(copy), "line one\nline two\n");
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  EXPECT_FALSE(exists(copy));
  EXPECT_EQ(openFile(run.remote("f.txt"), FS_FORTRAN | FS_STATUS).status, FS_CANTUSE);
  EXPECT_EQ(openFile(run.remote("none.txt"), FS_FORTRAN | FS_READONLY | FS_STATUS).status, FS_NOTFOUND);
}

TEST(FsRemoteFiles, AStreamBeyondFourGigabytesGoesOnWhereItStoodAfterARestart) {
  TestDirectory marks;
  RemoteRun run(Environment{{"KELVO_RFSLAVE_DROP_ONCE", marks.path() + "/dropped"}, {"KELVO_RFSLAVE_DROP_AFTER", "5"}});
  // A sparse file with a mark at byte offset 5,000,000,000.
  std::string local = run.local("big.dat");
  {
    std::FILE* f = std::fopen(local.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::ftruncate(::fileno(f), 5000001000LL), 0);
    ASSERT_EQ(::fseeko(f, 5000000000LL, SEEK_SET), 0);
    std::fputs("marker-one-marker-two", f);
    std::fclose(f);
  }
  Opened o = openFile(run.remote("big.dat"), FS_C | FS_READONLY | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS);
  // The position property counts from 1: byte offset 5,000,000,000 is 5,000,000,001.
  EXPECT_EQ(setInfo(o.ident, FS_POSITION, {705032705, 1}), FS_SUCCESS);
  char buffer[16] = {0};
  int32_t done = 0;
  EXPECT_EQ(readAt(o.ident, 0, buffer, 11, done), FS_SUCCESS);
  EXPECT_EQ(std::string(buffer, 11), "marker-one-");
  EXPECT_EQ(readAt(o.ident, 0, buffer, 10, done), FS_SUCCESS);
  EXPECT_EQ(std::string(buffer, 10), "marker-two");
  // The channel broke on the way: the new slave went on at the same byte.
  EXPECT_TRUE(exists(marks.path() + "/dropped"));
  EXPECT_EQ(FsSlave::all()[0]->restarts, 1);
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  ::unlink(local.c_str());
}

namespace {
// fs_opent_ on a fresh prepared ident with no drive assigned; the name field
// is updated as the open leaves it.
int32_t openTapeOf(int32_t option, std::string& name, int32_t& status) {
  FsRoot& root = FsRoot::get();
  int32_t prepared = fs_newcmn_(&root.id);
  FsIdent& p = FsIdent::of(prepared);
  p.type = FS_TAPE;
  p.readOnly = (option & FS_READONLY) != 0;
  std::vector<char> field(128, ' ');
  std::copy(name.begin(), name.end(), field.begin());
  int32_t recordLength = 0, size = 0, assigned = 0, ident = 0;
  status = 0;
  fs_opent_(&option, field.data(), &recordLength, &size, &prepared, &assigned, &status, &ident,
            static_cast<int32_t>(field.size()));
  name = FixedText::trimmed(field.data(), static_cast<int32_t>(field.size()));
  return ident;
}


// A tape on the drives of the other host: this host's site given, the other
// host's the usual stand-in LTO2 site. A block is written through the
// opener, the tape closed, loaded again and the block read back; the
// slave is asked for the drive asked (-1 for none) at each open.
using Settings = std::vector<std::pair<std::string, std::string>>;
using TapeOpener = std::function<int32_t(int32_t, std::string&, int32_t&)>;
void writeAndReadRemoteTape(Settings const& here, TapeOpener const& open, int32_t asked) {
  TapeTest::Drive drive;
  TapeMedium::described({}).save(drive.directory.file("nst1"));
  octest::StandinDaemon daemon("drive 98\n");
  TapeTest::useDaemon(daemon);
  TapeTest::lto2Site(drive.directory.path(), true, here);
  RemoteRun run({{"KELVO_RFSLAVE_TAPEDIR", drive.directory.path()}});
  // The slave, started later, reads the other host's site.
  TapeTest::lto2Site(drive.directory.path(), true);
  ::unsetenv("SG_FS_REMOTETAPES");

  std::string name = "T00123";
  int32_t status = 0;
  int32_t ident = open(FS_TAPE | FS_LTO2 | FS_NOLABEL | FS_STATUS, name, status);
  ASSERT_EQ(status, 0) << names(status) << " " << FsRoot::get().errorText;
  EXPECT_EQ(name, otherHost() + ":T00123");
  EXPECT_TRUE(FsIdent::of(ident).remote);
  EXPECT_EQ(FsIdent::of(ident).type, FS_TAPE);
  std::string block = pattern(5000);
  int32_t done = 0;
  EXPECT_EQ(writeAt(ident, 0, block.data(), static_cast<int32_t>(block.size()), done), FS_SUCCESS);
  EXPECT_EQ(done, 5000);
  EXPECT_EQ(closeFile(ident), FS_SUCCESS) << FsRoot::get().errorText;
  std::vector<std::string> onTape = drive.contents();
  ASSERT_FALSE(onTape.empty());
  EXPECT_EQ(onTape[0], block);

  // The close unloaded the tape: the operator loads it again.
  drive.change([](TapeMedium& m) {
    m.online = true;
    m.position = 0;
  });
  name = "T00123";
  ident = open(FS_TAPE | FS_LTO2 | FS_NOLABEL | FS_READONLY | FS_STATUS, name, status);
  ASSERT_EQ(status, 0) << names(status) << " " << FsRoot::get().errorText;
  std::vector<char> back(8000, '\0');
  readAt(ident, 0, back.data(), 8000, done);
  EXPECT_EQ(done, 5000);
  EXPECT_EQ(std::string(back.data(), 5000), block);
  EXPECT_EQ(closeFile(ident), FS_SUCCESS);
  EXPECT_EQ(FsRoot::get().remoteCount, 0);
  std::ifstream in(run.log);
  int opens = 0;
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, 10, "FS_RF_OPEN") == 0) {
      ++opens;
      EXPECT_NE(line.find(" drive=" + std::to_string(asked)), std::string::npos) << line;
    }
  EXPECT_EQ(opens, 2);
}
}  // namespace

TEST(FsRemoteFiles, TapeOfAKindWithoutDrivesHereIsOpenedOnItsRemoteTapeHost) {
  writeAndReadRemoteTape({{"FS_FLTO2", "-1"}, {"FS_REMOTETAPES", "LTO2=" + otherHost()}}, openTapeOf, -1);
}

TEST(FsRemoteFiles, TapeMountedOnADriveOfAnotherHostIsOpenedThroughItsSlave) {
  writeAndReadRemoteTape({{"FS_TLTO2", otherHost() + "=98-99"}},
                         [](int32_t option, std::string& name, int32_t& status) {
                           Opened o = openFile(name, option);
                           status = o.status == FS_SUCCESS ? 0 : o.status;
                           name = o.name;
                           return o.ident;
                         },
                         98);
}
