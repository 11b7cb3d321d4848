// Remote files end to end: the slave stand-in started through CC command
// execution and the remote-shell stand-in for localhost, serving files of
// a temporary directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "baselib/fs/FsDirectory.h"
#include "baselib/fs/FsRemote.h"
#include "baselib/fs/FsSlave.h"
#include "baselib/fs/SiteParameters.h"
#include "baselib/fs/testing/FsTestSupport.h"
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
struct RemoteRun {
  TestDirectory directory;
  std::string log;
  explicit RemoteRun(std::vector<std::pair<std::string, std::string>> const& env = {}) {
    std::string path = std::string(KELVO_RSH_STANDIN_DIR) + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    ::setenv("PATH", path.c_str(), 1);
    ::setenv("SG_REMOTE_SHELL", "rsh", 1);
    ::setenv("SG_CC_EXTIMEOUT", "20", 1);
    ::setenv("SG_FS_RFSLAVE", KELVO_RFSLAVE_STANDIN, 1);
    log = directory.path() + "/slave.log";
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
