// The host configuration, cluster names and pools.
#include "baselib/fs/FsHostConfig.h"

#include <gtest/gtest.h>

#include "baselib/base/UtEnvironment.h"
#include "baselib/fs/FsRemote.h"
#include "baselib/fs/SiteParameters.h"
#include "baselib/fs/testing/FsTestSupport.h"
#include "utility/UtlExcept.h"

using namespace FsTest;

namespace {

// Cut to 20 characters, as read and fs_getclustername_ compare at most that much.
std::string thisHost() {
  char host[64];
  UT_hostname(host, 63);
  return std::string(host).substr(0, 20);
}

std::string clusterName(std::string const& host) {
  char cluster[20];
  fs_getclustername_(host.data(), cluster, static_cast<int32_t>(host.size()), sizeof cluster);
  return FixedText::trimmed(cluster, sizeof cluster);
}

// Unlike clusterName, this maps a member of this host's pool to this host's own name.
std::string clusterOf(std::string const& host) {
  char cluster[20];
  fs_getcluster_(host.data(), cluster, static_cast<int32_t>(host.size()), sizeof cluster);
  return FixedText::trimmed(cluster, sizeof cluster);
}

// Starts the file system in the working directory with the host configuration in it.
void startWith(TestDirectory const& directory, std::string const& text) {
  directory.enter();
  std::string file = directory.write("fs_hostconfig", text);
  // The start-up below reads the host configuration from this file.
  setenv("SG_FS_HOSTCONFIG", file.c_str(), 1);
  int32_t status = 0;
  sg_open_(" ", &status, 1);
}

}  // namespace

TEST(FsHostConfig, PoolsFromLines) {
  fs_preset_();
  catchReports();
  FsRoot& root = FsRoot::get();
  // "pool" alone, the descending range and the comment and blank lines add nothing; node[1-3] and
  // "host" warn, and 30 z's are cut to 20.
  FsHostConfig::read({"pool a b", "# pool c", "  ", "POOL node[008-011] # four nodes", "pool", "pool node[1-3]",
                      "pool node[005-003]", "host x y", "pool " + std::string(30, 'z')},
                     "cfg");
  EXPECT_EQ(root.poolMembers,
            (std::vector<std::string>{":a:b:", ":node008:node009:node010:node011:", ":" + std::string(20, 'z') + ":"}));
  EXPECT_EQ(root.poolNames, (std::vector<std::string>{"a", "node008", std::string(20, 'z')}));
  EXPECT_EQ(reportTexts(), (std::vector<std::string>{
                               "FS_hexpand:81:Error reading [xxx-yyy] part of hostname (node[1-3]).",
                               "FS_readconfig:81:The file cfg has an unexpected value \"host\" as the first word."}));
  // No pool holds this host, so it has no cluster members.
  EXPECT_EQ(root.clusterMembers, "");
  EXPECT_EQ(clusterName("node010"), "node008");
  EXPECT_EQ(clusterName("b"), "a");
  EXPECT_EQ(clusterName("Node010"), "");  // pool texts are lower case
  EXPECT_EQ(clusterName("elsewhere"), "");
}

TEST(FsHostConfig, ThisHostsPoolIsItsCluster) {
  fs_preset_();
  FsRoot& root = FsRoot::get();
  std::string self = thisHost();
  FsHostConfig::read({"pool a b", "pool other " + self + " third"}, "cfg");
  EXPECT_EQ(root.clusterMembers, ":other:" + self + ":third:");
  EXPECT_EQ(root.clusterName, "other");
  EXPECT_EQ(clusterOf("third"), root.thisHost);  // pool members count as this host
  EXPECT_EQ(clusterOf("a"), "a");
  EXPECT_EQ(clusterName(self), "other");
  // read without clearing the root first finds this host in a second pool.
  Raised twice = quietlyRaisedBy([&] { FsHostConfig::read({"pool again " + self}, "cfg"); });
  EXPECT_EQ(twice.method, "FS_readconfig");
  EXPECT_EQ(twice.reason, "Host \"" + self + "\" appears more than once as a pool machine in the host config file (cfg).");
}

TEST(FsHostConfig, PatternsWithoutClosingBracketFail) {
  fs_preset_();
  EXPECT_EQ(failure([] { FsHostConfig::read({"pool node[001"}, "cfg"); }),
            "FS_hexpand: If hostname contains a [, then it must contain a ]. node[001");
}

TEST(FsHostConfig, ExpansionIntoAField) {
  fs_preset_();
  char text[40];
  FixedText::fill(text, sizeof text, std::string(":a:"));
  fs_hexpand_(text, "n[002-004]x", sizeof text, 11);
  EXPECT_EQ(FixedText::trimmed(text, sizeof text), ":a:n002x:n003x:n004x:");
  std::string big;
  // Each name "host000:" is 8 characters, so 128 fit exactly in 1024 and the 129th stops the call.
  EXPECT_EQ(failure([&] {
              FsHostConfig::expand(big, "host[000-999]");
            }),
            "FS_hexpand: Length of tex variable needs increasing.");
  EXPECT_LE(big.size(), 1024u);
}

TEST(FsHostConfig, ReadThroughTheFileSystemAtStartUp) {
  TestDirectory directory;
  startWith(directory, "pool alpha " + thisHost() + " node[001-002]\n");
  FsRoot& root = FsRoot::get();
  EXPECT_EQ(root.clusterName, "alpha");
  EXPECT_EQ(root.clusterMembers, ":alpha:" + thisHost() + ":node001:node002:");
  // The configuration file is closed after being read.
  EXPECT_EQ(root.openFortran, 0);
  // A second re-initialisation reads the same pools again, without finding this host twice.
  fs_reinit_();
  EXPECT_EQ(root.clusterName, "alpha");
  EXPECT_EQ(root.poolNames, std::vector<std::string>{"alpha"});
  EXPECT_EQ(clusterOf("node002"), root.thisHost);
}

TEST(FsHostConfig, ClusterParameterWhenThePoolsDoNotHoldThisHost) {
  TestDirectory directory;
  setenv("SG_FS_CLUSTER", "c1@c2", 1);
  startWith(directory, "pool a b\n");
  FsRoot& root = FsRoot::get();
  // With no pool holding this host, the cluster comes from the FS_CLUSTER parameter; the pools
  // still answer clusterName.
  EXPECT_EQ(root.clusterMembers, ":c1::c2:");
  EXPECT_EQ(root.clusterName, "c1");
  EXPECT_EQ(clusterName("b"), "a");
}

TEST(FsHostConfig, MissingFileOrReleaseMeansNoPools) {
  TestDirectory directory;
  directory.enter();
  // Without RELEASE the default path cannot be formed; once set but with no file there, the
  // reading is silent.
  unsetenv("RELEASE");
  int32_t status = 0;
  sg_open_(" ", &status, 1);
  FsRoot& root = FsRoot::get();
  EXPECT_TRUE(root.poolMembers.empty());
  EXPECT_EQ(root.clusterName, root.thisHost);
  setenv("RELEASE", directory.path().c_str(), 1);
  catchReports();
  fs_reinit_();
  EXPECT_TRUE(root.poolMembers.empty());
  EXPECT_TRUE(reports().empty());
  directory.write("rdw/fs_hostconfig", "pool r1 r2\n");
  fs_reinit_();
  EXPECT_EQ(root.poolNames, std::vector<std::string>{"r1"});
}

TEST(FsHostConfig, AnUnreadableFileFailsTheStartUp) {
  TestDirectory directory;
  std::string file = directory.write("fs_hostconfig", "pool a\n");
  ::chmod(file.c_str(), 0);
  ::chmod(directory.path().c_str(), 0755);
  int code = inChild([&] {
    if (!dropPrivileges()) return 2;
    setenv("SG_FS_HOSTCONFIG", file.c_str(), 1);
    catchReports();
    Raised r = quietlyRaisedBy([] {
      int32_t status = 0;
      sg_open_(" ", &status, 1);
    });
    return r.raised && r.reason == "Cannot open the host configuration file " + file + "." &&
                   reported("File protected.") == false && reported(file)
               ? 0
               : 1;
  });
  EXPECT_EQ(code, 0);
}

TEST(FsHostConfig, ClusterNameIntoABuffer) {
  fs_preset_();
  FsHostConfig::read({"pool " + std::string(20, 'p') + " member"}, "cfg");
  char buffer[20];
  std::memset(buffer, 'x', sizeof buffer);
  FS_getclustername("member", buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), std::string(19, 'p'));
  FS_getclustername("nobody", buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), "");
}

TEST(FsHostConfig, ByteOrderOfHosts) {
  fs_preset_();
  catchReports();
  EXPECT_EQ(fs_hostswaps_(" ", 1), 0);
  std::string self = FsRoot::get().thisHost;
  EXPECT_EQ(fs_hostswaps_(self.data(), static_cast<int32_t>(self.size())), 0);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(fs_hostswaps_("faraway", 7), 0);
  // A host other than this one is refused while remote access is disabled, with a report and
  // answer 0.
  EXPECT_TRUE(reported("Remote access disabled."));  // before the site parameters allow it
  // Allowed, the slave of the host is asked: an unknown host fails the call.
  FsRoot::get().allowRemote = true;
  EXPECT_THROW(fs_hostswaps_("faraway.invalid", 15), UtlExcept);
}
