// Matching names, listing directories, space, directories, renaming and status.
#include "baselib/fs/FsDirectory.h"

#include <gtest/gtest.h>

#include "baselib/fs/FsAreas.h"
#include "baselib/fs/testing/FsTestSupport.h"

using namespace FsTest;

namespace {

std::vector<std::string> listed(int32_t list) {
  if (list == 0) return {"<none>"};
  std::vector<std::string> names = Fs::listTexts(list);
  ss_remove_(&list);
  return names;
}

// Runs FS_glob without an error function and copies the count paths. A nonzero return gives
// "<failed>". The FsGlob is freed only after its paths have been copied into strings.
std::vector<std::string> globbed(std::string const& pattern, int32_t flags) {
  FsGlob g;
  std::vector<std::string> paths;
  if (FS_glob(pattern.c_str(), flags, nullptr, &g) != 0) return {"<failed>"};
  // Paths start after the g.offset leading empty slots, so indexing starts there and not at 0.
  for (int32_t k = 0; k < g.count; ++k) paths.push_back(g.paths[g.offset + k]);
  FS_globfree(&g);
  return paths;
}

}  // namespace

TEST(FsDirectory, MatchingNames) {
  TestDirectory directory;
  std::string d = directory.path();
  for (char const* name : {"b.dat", "a.dat", "c.txt", ".hidden", "x1", "x2", "y1"}) directory.write(name, "");
  directory.write("sub/in.dat", "");
  fs_preset_();
  // b.dat was written before a.dat, yet a.dat comes first, because the list is sorted.
  EXPECT_EQ(listed(FS_filel((d + "/*.dat").c_str())), (std::vector<std::string>{d + "/a.dat", d + "/b.dat"}));
  EXPECT_EQ(listed(FS_filel((d + "/*.none").c_str())), std::vector<std::string>{"<none>"});
  // A leading '!' inverts the whole pattern, so every name that does not end in .dat is listed,
  // including the directory sub; .hidden is not, because '*' does not match a leading dot.
  EXPECT_EQ(listed(FS_filel((d + "/!*.dat").c_str())),
            (std::vector<std::string>{d + "/c.txt", d + "/sub", d + "/x1", d + "/x2", d + "/y1"}));
  // A leading dot is matched only when the pattern spells it out.
  EXPECT_EQ(listed(FS_filel((d + "/.*").c_str())), std::vector<std::string>{d + "/.hidden"});
  // Inside brackets '!' negates the class and does not invert the pattern, so x2 is left out while
  // x1 and y1 match.
  EXPECT_EQ(listed(FS_filel((d + "/[xy][!2]").c_str())), (std::vector<std::string>{d + "/x1", d + "/y1"}));
  EXPECT_EQ(listed(FS_filel((d + "/?1").c_str())), (std::vector<std::string>{d + "/x1", d + "/y1"}));
  EXPECT_EQ(listed(FS_filel((d + "/*/*.dat").c_str())), std::vector<std::string>{d + "/sub/in.dat"});
  // FS_dirl keeps only directories and adds the '/'; x* matches plain files only, so the second
  // call gets 0.
  EXPECT_EQ(listed(FS_dirl((d + "/*").c_str())), std::vector<std::string>{d + "/sub/"});
  EXPECT_EQ(listed(FS_dirl((d + "/x*").c_str())), std::vector<std::string>{"<none>"});
  std::string pattern = d + "/*.dat   ";
  // The length-taking entry trims the trailing blanks, so the padded pattern still finds both .dat
  // files.
  EXPECT_EQ(listed(fs_filel_(pattern.data(), static_cast<int32_t>(pattern.size()))).size(), 2u);
  // With slave set, each name comes back as "host:path".
  FsRoot::get().slave = true;  // a slave names its files with its host
  EXPECT_EQ(listed(FS_filel((d + "/a.*").c_str())),
            std::vector<std::string>{FsRoot::get().thisHost + ":" + d + "/a.dat"});
}

TEST(FsDirectory, GlobFlags) {
  TestDirectory directory;
  std::string d = directory.path();
  for (char const* name : {"b", "a", "^c"}) directory.write(name, "");
  directory.write("s/x", "");
  // 0x40 leaves the order open, so only the count is checked: b, a, ^c and the directory s.
  EXPECT_EQ(globbed(d + "/*", 0x40).size(), 4u);
  // In the sorted result '^' (0x5E) comes before 'a' (0x61), and 0x10 adds the '/' to s.
  EXPECT_EQ(globbed(d + "/*", 0x10), (std::vector<std::string>{d + "/^c", d + "/a", d + "/b", d + "/s/"}));
  EXPECT_EQ(globbed(d + "/q*", 0), std::vector<std::string>{});
  EXPECT_EQ(globbed(d + "/q*", 0x20), std::vector<std::string>{d + "/q*"});
  // 0x100 returns the pattern only when it has no wildcard: "q" comes back, but "q*" gives an
  // empty result.
  EXPECT_EQ(globbed(d + "/q", 0x100), std::vector<std::string>{d + "/q"});
  EXPECT_EQ(globbed(d + "/q*", 0x100), std::vector<std::string>{});
  // With 0x200, '^' negates, so ^[ab] lists every name that is not a or b. s has no '/' here
  // because 0x10 is not set.
  EXPECT_EQ(globbed(d + "/^[ab]", 0x200), (std::vector<std::string>{d + "/^c", d + "/s"}));
  FsGlob g;
  ASSERT_EQ(FS_glob((d + "/a").c_str(), 0, nullptr, &g), 0);
  // 0x1 adds to the result of the first call instead of replacing it, which gives a count of 2.
  ASSERT_EQ(FS_glob((d + "/b").c_str(), 0x1, nullptr, &g), 0);  // appended
  EXPECT_EQ(g.count, 2);
  FS_globfree(&g);
  ::chmod((d + "/s").c_str(), 0);
  // The unreadable directory is probed in a child that drops its privileges, since a privileged
  // process could still read a mode-0 directory. With 0x4 the call fails; without it the directory
  // is skipped, giving success and no paths. The child returns 2 when the privileges cannot be
  // dropped.
  int code = inChild([&] {
    if (!dropPrivileges()) return 2;
    FsGlob h;
    int32_t stopped = FS_glob((d + "/s/*").c_str(), 0x4, nullptr, &h);
    int32_t skipped = FS_glob((d + "/s/*").c_str(), 0, nullptr, &h);
    return stopped != 0 && skipped == 0 && h.count == 0 ? 0 : 1;
  });
  ::chmod((d + "/s").c_str(), 0755);
  EXPECT_EQ(code, 0);
}

TEST(FsDirectory, SpaceOfTheNearestExistingParent) {
  TestDirectory directory;
  fs_preset_();
  double size = 0, used = 0, available = 0, size2 = 0, used2 = 0, available2 = 0;
  fs_lsinfo2(directory.path().c_str(), &size, &used, &available);
  EXPECT_GT(size, 0);
  // A missing path is measured on its nearest existing parent, so the size is the same. Available
  // space may move while the test runs, hence the tolerance of 1% plus 1024 KB.
  fs_lsinfo2((directory.path() + "/not/there").c_str(), &size2, &used2, &available2);
  EXPECT_EQ(size2, size);
  EXPECT_NEAR(available2, available, available * 0.01 + 1024);
  FsRoot::get().reserve = 0.9f;
  fs_lsinfo2(directory.path().c_str(), &size2, &used2, &available2);
  // The reserve takes the truncated size × 0.9 off the available space, floored at 0. For example,
  // size 1000 and available 300 give 300 − 900, so the result is 0.
  EXPECT_DOUBLE_EQ(available2, std::max(0.0, available - static_cast<double>(static_cast<int64_t>(size * 0.9f))));
  int32_t total = 0, u = 0, a = 0;
  // The 32-bit FS_lsinfo also climbs to an existing parent and reports the same size truncated to
  // an integer.
  FS_lsinfo((directory.path() + "/x/y").c_str(), &total, &u, &a);
  EXPECT_EQ(total, static_cast<int32_t>(size));
}

TEST(FsDirectory, WalkingATreeKeepsTheCurrentDirectory) {
  TestDirectory directory;
  directory.write("a/f1", std::string(5000, 'x'));
  directory.write("a/b/f2", std::string(3000, 'y'));
  int64_t bytes = 0, blocks = 0, space = 0;
  std::string before = std::filesystem::current_path().string();
  FS_lsdoit(directory.file("a").c_str(), &bytes, &blocks, &space);
  EXPECT_EQ(std::filesystem::current_path().string(), before);
  // The two files alone hold 5000 + 3000 bytes.
  EXPECT_GE(bytes, 8000);  // the files and the directory b
  EXPECT_GE(space, bytes);
  fs_preset_();
  // FS_lsholes is called with holesForbidden cleared, and the current directory is checked
  // afterwards as well.
  FsRoot::get().holesForbidden = false;
  int32_t total = 0, used = 0, available = 0;
  FS_lsholes(directory.file("a").c_str(), &total, &used, &available);
  EXPECT_GT(total, 0);
  EXPECT_EQ(std::filesystem::current_path().string(), before);
  double s = 0, u = 0, a = 0;
  // When even the first component of the path is missing, the size comes back as 0.
  fs_lsinfo2("/nonexistent-top/x", &s, &u, &a);
  EXPECT_EQ(s, 0);
}

TEST(FsDirectory, MakingAndRemovingDirectories) {
  TestDirectory directory;
  std::string d = directory.path();
  int32_t status = 0;
  // Only the directory part of the path, d/b/c, is made; "file" is not.
  FS_checkdir((d + "/b/c/file").c_str(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(std::filesystem::is_directory(d + "/b/c"));
  FS_checkdir("/file", &status);
  EXPECT_EQ(status, FS_ERROR);
  EXPECT_EQ(FS_domkdir((d + "/b").c_str()), 0);  // an existing directory counts as made
  // FS_domkdir does not make parents, unlike FS_checkdir, so a missing parent gives ENOENT.
  EXPECT_EQ(FS_domkdir((d + "/none/x").c_str()), ENOENT);
  // b still holds c, so it cannot be removed until c is gone.
  EXPECT_EQ(FS_dormdir((d + "/b").c_str()), ENOTEMPTY);
  EXPECT_EQ(FS_dormdir((d + "/b/c").c_str()), 0);
}

TEST(FsDirectory, RenamingWithinAndAcrossFileSystems) {
  TestDirectory directory;
  fs_preset_();
  std::string from = directory.write("from", "payload");
  int32_t status = 0;
  FS_dorename(from.c_str(), directory.file("to").c_str(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(directory.file("to")), "payload");
  // /dev/shm is normally a separate file system, so this rename takes the copy-and-remove path.
  // The process id keeps parallel runs apart.
  std::string shm = "/dev/shm/kelvo-fs-rename-" + std::to_string(getpid());
  FS_dorename(directory.file("to").c_str(), shm.c_str(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(shm), "payload");
  EXPECT_FALSE(exists(directory.file("to")));
  // The tree's file name holds a semicolon and blanks, and it must arrive in the copy unchanged as
  // one name.
  std::string tree = directory.write("tree/leaf; rm -rf x", "leaf");
  FS_dorename(directory.file("tree").c_str(), (shm + ".d").c_str(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(shm + ".d/leaf; rm -rf x"), "leaf");
  std::filesystem::remove_all(shm + ".d");
  ::unlink(shm.c_str());
  FS_dorename(directory.file("missing").c_str(), directory.file("x").c_str(), &status);
  EXPECT_EQ(status, FS_ERROR);
}

TEST(FsDirectory, StatusOfFiles) {
  TestDirectory directory;
  std::string file = directory.write("f", "12345");
  ::symlink(file.c_str(), directory.file("link").c_str());
  int32_t array[11] = {}, status = 0;
  FS_stat(directory.file("link").c_str(), array, &status);
  EXPECT_EQ(status, FS_SUCCESS);
  // FS_stat follows the link: word 6 holds the file's 5 bytes and word 2 a regular-file mode.
  // FS_lstat then reports the link itself.
  EXPECT_EQ(array[6], 5);
  EXPECT_TRUE(S_ISREG(array[2]));
  FS_lstat(directory.file("link").c_str(), array, &status);
  EXPECT_TRUE(S_ISLNK(array[2]));
  std::string name = directory.file("none") + "   ";
  array[6] = 77;
  // Trailing blanks of the name are trimmed. A missing file leaves the array untouched, which the
  // sentinel 77 shows.
  fs_stat_(name.data(), array, &status, static_cast<int32_t>(name.size()));
  EXPECT_EQ(status, FS_NOTFOUND);
  EXPECT_EQ(array[6], 77);  // left as it was
  int32_t information[6] = {}, st = 0;
  FS_statfs(directory.path().c_str(), information, &st);
  EXPECT_EQ(st, FS_SUCCESS);
  EXPECT_GT(information[3], 0);
  // Unlike fs_lsinfo2, FS_statfs does not climb to an existing parent, so it reports FS_NOTFOUND.
  FS_statfs(directory.file("none/deeper").c_str(), information, &st);
  EXPECT_EQ(st, FS_NOTFOUND);
}
