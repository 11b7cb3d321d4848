// Remote and nearline names, classified with the controls set through "SG_" overrides.
#include "baselib/fs/FsRemote.h"

#include <gtest/gtest.h>

#include "baselib/fs/SiteParameters.h"
#include "baselib/fs/testing/FsTestSupport.h"
#include "utility/UtlExcept.h"

using namespace FsTest;

namespace {

// Opens the site-parameter layer with a blank name and a status out-argument. Each test calls it
// after its setenv calls, so the "SG_" values set just before are already in the environment when
// it runs.
void startUp() {
  int32_t status = 0;
  sg_open_(" ", &status, 1);
}

// The name as classified: "remote " or "local " and the name as rewritten.
std::string classified(std::string name) {
  // isRemote may rewrite its argument: for example, "host:/tmp/f" for this host becomes "/tmp/f".
  // The returned string therefore shows the name as rewritten, not as passed.
  bool remote = FsRemote::isRemote(name);
  return (remote ? "remote " : "local ") + name;
}

std::string nearline(std::string name) {
  int32_t status = 0;
  // isNearline rewrites the name and sets status. A nonzero status is shown first in angle
  // brackets by its symbolic name, so a test can check the status and the rewritten name in one
  // string.
  bool is = FsRemote::isNearline(name, status);
  return (status != 0 ? "<" + names(status) + "> " : "") + (is ? "nearline " : "plain ") + name;
}

}  // namespace

TEST(FsRemote, NamesOfThisHostItsPoolAndOthers) {
  // The cluster control joins two hosts with '@'. Because "member" is in this host's pool,
  // "member:/tmp/f" below classifies as local.
  setenv("SG_FS_CLUSTER", "poolhead@member", 1);
  startUp();
  std::string self = FsRoot::get().thisHost;
  EXPECT_EQ(classified("/tmp/f"), "local /tmp/f");
  EXPECT_EQ(classified("C:/tmp/f"), "local C:/tmp/f");
  // A prefix naming this host is stripped. A relative path after it becomes relative to "~/".
  EXPECT_EQ(classified(self + ":/tmp/f"), "local /tmp/f");
  EXPECT_EQ(classified(self + ":data/f"), "local ~/data/f");
  EXPECT_EQ(classified(self + ":~/f"), "local ~/f");
  EXPECT_EQ(classified("member:/tmp/f"), "local /tmp/f");
  // A slash before the colon means the colon is part of the path, not a host separator.
  EXPECT_EQ(classified("a/b:c"), "local a/b:c");
  // A 21-character prefix is not taken as a host, so the name stays local and unchanged.
  EXPECT_EQ(classified(std::string(21, 'h') + ":/x"), "local " + std::string(21, 'h') + ":/x");
  EXPECT_EQ(classified("run1:final.sgy"), "remote run1:final.sgy");
  // A backslash share name is rewritten to "host:path" with forward slashes, and it counts as
  // remote.
  EXPECT_EQ(classified("\\\\server\\dir\\file"), "remote server:dir/file");
  EXPECT_EQ(classified("nearline:/x"), "local nearline:/x");
  char field[32];
  // The fixed-length field variant rewrites the blank-padded field in place and returns 0 for a
  // local name. The C-string variant below returns -1 for a remote one.
  FixedText::fill(field, sizeof field, self + ":/tmp/f");
  int32_t none = 0;
  EXPECT_EQ(fs_isremote_(&none, field, sizeof field), 0);
  EXPECT_EQ(FixedText::trimmed(field, sizeof field), "/tmp/f");
  char value[32] = "run1:final.sgy";
  EXPECT_EQ(FS_isremote(0, value), -1);
  char cluster[20];
  // The 6 is the length of "member". A member of this pool maps to this host's own name.
  fs_getcluster_("member", cluster, 6, sizeof cluster);
  EXPECT_EQ(FixedText::trimmed(cluster, sizeof cluster), self);
}

TEST(FsRemote, NearlineNames) {
  TestDirectory directory;
  std::string near = directory.path() + "/near";
  setenv("SG_FS_NEARLINE", near.c_str(), 1);
  startUp();
  std::string cluster = FsRoot::get().clusterName;
  // "nearline:" and "++++" both map into the nearline root under the cluster's name.
  EXPECT_EQ(nearline("nearline:/a/b"), "nearline " + near + "/" + cluster + "/a/b");
  EXPECT_EQ(nearline("++++a/b"), "nearline " + near + "/" + cluster + "/a/b");
  // A second colon is rejected with FS_BADNAME, and the name is left as given.
  EXPECT_EQ(nearline("nearline:x:y"), "<FS_BADNAME> plain nearline:x:y");
  EXPECT_EQ(nearline(near + "/h/f"), "nearline " + near + "/h/f");
  EXPECT_EQ(nearline("/elsewhere/f"), "plain /elsewhere/f");
  ::mkdir(near.c_str(), 0755);
  ::mkdir((near + "/farhost").c_str(), 0755);
  // "host:nearline:" maps under the root only when that host's directory exists. "farhost" was
  // just made and "otherhost" was not.
  EXPECT_EQ(nearline("farhost:nearline:data/f"), "nearline " + near + "/farhost/data/f");
  EXPECT_EQ(nearline("otherhost:nearline:data/f"), "plain otherhost:nearline:data/f");
}

TEST(FsRemote, NoNearlineSystem) {
  startUp();
  // This test sets no nearline root. The classification and an open of the same name both give
  // FS_NONEARLINE.
  EXPECT_EQ(nearline("nearline:/a/b"), "<FS_NONEARLINE> plain nearline:/a/b");
  catchReports();
  Opened o = openFile("nearline:/a/b", FS_C | FS_READONLY | FS_STATUS);
  EXPECT_EQ(o.status, FS_NONEARLINE);
}

TEST(FsRemote, RemoteNamesOfUnknownHostsFailTheCallNotTheProcess) {
  startUp();
  catchReports();
  bool failed = false;
  try {
    // An unknown remote host raises UtlExcept instead of stopping the process. The counts below
    // show nothing was left open.
    openFile("run1:final.sgy", FS_C | FS_READONLY | FS_STATUS);
  } catch (UtlExcept const&) {
    failed = true;
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(FsRoot::get().openCount, 0);
  EXPECT_EQ(FsRoot::get().remoteCount, 0);
}

TEST(FsRemote, RemoteAccessSwitchedOff) {
  setenv("SG_FS_ALLOWRF", "no", 1);
  startUp();
  catchReports();
  // With remote access switched off, a remote name is a bad name and gets one report.
  EXPECT_EQ(openFile("run1:final.sgy", FS_C | FS_READONLY | FS_STATUS).status, FS_BADNAME);
  EXPECT_EQ(reportTexts(), std::vector<std::string>{"FS_open:71:Remote access disabled."});
}

TEST(FsRemote, NearlineFilesGetTheirDirectories) {
  TestDirectory directory;
  std::string near = directory.path() + "/near";
  setenv("SG_FS_NEARLINE", near.c_str(), 1);
  // The two directories are joined by '@'. Each one gets the cluster name appended, as the check
  // on nearlineDirs shows.
  setenv("SG_FS_NEARDIR", (directory.path() + "/nd1@" + directory.path() + "/nd2").c_str(), 1);
  startUp();
  std::string cluster = FsRoot::get().clusterName;
  Opened o = openFile("nearline:sub/f.dat", FS_C | FS_CREATE | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS);
  FsIdent& i = FsIdent::of(o.ident);
  EXPECT_EQ(i.name, near + "/" + cluster + "/sub/f.dat");
  EXPECT_TRUE(i.nearline);
  EXPECT_EQ(i.nearlineHost, cluster);
  EXPECT_EQ(i.nearlineDirs,
            (std::vector<std::string>{directory.path() + "/nd1/" + cluster, directory.path() + "/nd2/" + cluster}));
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  EXPECT_TRUE(exists(near + "/" + cluster + "/sub/f.dat"));
  // A nearline name cannot be opened as a tape; this gives FS_BADPARAM.
  EXPECT_EQ(openFile("nearline:f", FS_TAPE | FS_STATUS).status, FS_BADPARAM);
}
