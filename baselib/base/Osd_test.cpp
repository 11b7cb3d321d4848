/*
 * Tests the system-dependent routines against real files, directories, links, pipes and
 * pseudo-terminals made in scratch directories. Each test builds its own fixture, calls the
 * routine through its by-reference interface with blank-padded fields where needed, and then
 * checks the file system or process state. Tests that need privileges or pseudo-terminals skip
 * themselves when the host cannot provide them.
 */
#include "baselib/base/Osd.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

// Uses lstat, so a symbolic link counts as present even when its target is gone, which lets the
// tests see whether a link itself was removed.
bool exists(std::string const& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

void makeFile(std::string const& path) { std::ofstream(path) << "x"; }

TEST(Osd, LengthWithoutTrailingBlanks) {
  struct Case {
    char const* text;
    int32_t length;
    int32_t expected;
  } const cases[] = {{"ab  ", 4, 2}, {"    ", 4, 0}, {" a b ", 5, 4}, {"abc", 3, 3}, {"", 0, 0}, {"x", -3, -3}};
  for (Case const& c : cases) EXPECT_EQ(lnblnk_(c.text, c.length), c.expected) << '"' << c.text << '"';
}

TEST(Osd, LastOccurrenceOfAPattern) {
  struct Case {
    char const* text;
    char const* pattern;
    int32_t expected;
  } const cases[] = {{"abcabc", "bc", 5}, {"abc", "x", 0}, {"ab", "abc", 0}, {"aaa", "aa", 2}, {"abc", "abc", 1}};
  for (Case const& c : cases)
    EXPECT_EQ(rindex_(c.text, c.pattern, static_cast<int32_t>(std::strlen(c.text)),
                      static_cast<int32_t>(std::strlen(c.pattern))),
              c.expected)
        << c.text << " " << c.pattern;
}

TEST(Osd, ErrnoRoutineWarnsAndAnswersMinus42) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(ierrno_(), -42);
  EXPECT_EQ(captured(testing::internal::GetCapturedStdout),
            " Warning - this function don't seem to exist in linux!\n");
  EXPECT_EQ(getpid_(), getpid());
}

TEST(Osd, UnlinkTakesTheNameUpToItsFirstBlank) {
  TestDirectory scratch;
  std::string directory = scratch.path();
  std::string file = directory + "/tmp1";
  makeFile(file);
  std::string text = file + " extra";
  EXPECT_EQ(unlink_(text.data(), static_cast<int32_t>(text.size())), 0);
  // unlink_ stores its own result in errno, so success leaves 0 there; the repeated call fails
  // because the file is already gone, and leaves -1.
  EXPECT_EQ(errno, 0);
  EXPECT_FALSE(exists(file));
  EXPECT_EQ(osd_dounlink_(text.data(), static_cast<int32_t>(text.size())), -1);
  EXPECT_EQ(errno, -1);
  rmdir(directory.c_str());
}

TEST(Osd, DirectoryTreeIsRemovedWithoutFollowingLinks) {
  TestDirectory scratch;
  std::string directory = scratch.path();
  // A tree deeper than 128 characters of name, with files, an empty
  // directory and a link to a directory outside it.
  std::string tree = directory + "/tree";
  ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
  std::string deep = tree;
  for (int i = 0; i < 12; ++i) {
    deep += "/level_" + std::to_string(i) + "_with_a_longish_name";
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    makeFile(deep + "/file");
  }
  // Each level adds 28 characters, so twelve levels add 336 and the deepest path passes 300.
  ASSERT_GT(deep.size(), 300u);
  ASSERT_EQ(mkdir((tree + "/empty").c_str(), 0755), 0);
  std::string outside = directory + "/outside";
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  makeFile(outside + "/keep");
  // The link points at a directory outside the tree; that directory's content must survive, which
  // shows the walk did not follow the link.
  ASSERT_EQ(symlink(outside.c_str(), (tree + "/link").c_str()), 0);
  // A dangling link at the deepest level must be removed like a file.
  ASSERT_EQ(symlink("/nonexistent/target", (deep + "/dangling").c_str()), 0);

  // Trailing blanks pad the field as a caller would; they are trimmed from the name.
  std::string field = tree + "     ";
  // Starts away from both 0 and -1, so a call that never sets the status is noticed.
  int32_t status = 99;
  osd_dormdirrec_(field.data(), &status, static_cast<int32_t>(field.size()));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(exists(tree));
  EXPECT_TRUE(exists(outside + "/keep"));

  // Nothing to remove is a failure, as is a blank name.
  osd_dormdirrec_(field.data(), &status, static_cast<int32_t>(field.size()));
  EXPECT_EQ(status, -1);
  osd_dormdirrec_("    ", &status, 4);
  EXPECT_EQ(status, -1);

  // A link given as the tree is removed itself, its target kept.
  std::string link = directory + "/alias";
  ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
  osd_dormdirrec_(link.data(), &status, static_cast<int32_t>(link.size()));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(exists(link));
  EXPECT_TRUE(exists(outside + "/keep"));

  // Removing the scratch directory itself leaves nothing behind.
  osd_dormdirrec_(directory.data(), &status, static_cast<int32_t>(directory.size()));
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(exists(directory));
}

// Makes the file impossible to remove: an immutable file for the
// super-user, a file in a read-only directory for anyone else. False when
// neither can be done here.
bool pin(std::string const& directory, std::string const& file, bool on) {
  // Without root, a 0555 directory forbids removing its entries; 0755 allows it again.
  if (geteuid() != 0) return chmod(directory.c_str(), on ? 0555 : 0755) == 0;
  int fd = open(file.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  // The current flags are read first so that only the immutable bit changes.
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

TEST(Osd, DirectoryTreeThatCannotBeRemovedWhollyIsAFailure) {
  TestDirectory scratch;
  std::string directory = scratch.path();
  std::string locked = directory + "/locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  makeFile(locked + "/file");
  makeFile(directory + "/loose");
  if (!pin(locked, locked + "/file", true)) GTEST_SKIP() << "no file can be made unremovable here";
  int32_t status = 0;
  osd_dormdirrec_(directory.data(), &status, static_cast<int32_t>(directory.size()));
  EXPECT_EQ(status, -1);
  EXPECT_FALSE(exists(directory + "/loose"));  // what could go is gone
  EXPECT_TRUE(exists(locked + "/file"));
  // Once unpinned, the second removal takes the whole tree, which also cleans up the scratch
  // directory.
  pin(locked, locked + "/file", false);
  osd_dormdirrec_(directory.data(), &status, static_cast<int32_t>(directory.size()));
  EXPECT_EQ(status, 0);
}

TEST(Osd, ArgumentsComeFromTheProcessCommandLine) {
  int32_t count = osd_iargc_();
  ASSERT_GE(count, 1);  // CTest names the test to run
  char text[4096];
  int32_t zero = 0;
  osd_getarg_(&zero, text, sizeof text);
  std::string program = program_invocation_name;
  // Argument 0 matches the name the process was started with and is blank padded after it.
  EXPECT_EQ(std::string(text, program.size()), program);
  EXPECT_EQ(text[program.size()], ' ');
  // An argument past the count yields an all-blank field of the given length.
  int32_t beyond = count + 1;
  osd_getarg_(&beyond, text, 8);
  EXPECT_EQ(std::string(text, 8), "        ");
}

TEST(Osd, TerminalTestOfADescriptor) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // A pipe end is not a terminal, so the answer is 0.
  EXPECT_EQ(isatty_(&pipeEnds[0]), 0);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  // The slave side of a pseudo-terminal is a terminal, so the answer is 1.
  EXPECT_EQ(isatty_(&terminal), 1);
  close(terminal);
  close(master);
}

TEST(Osd, SetenvAlwaysReplaces) {
  // Overwrite 0 is passed both times; the second call still replaces the value.
  EXPECT_EQ(Osd::setenv("OSD_TEST_VARIABLE", "first", 0), 0);
  EXPECT_STREQ(std::getenv("OSD_TEST_VARIABLE"), "first");
  EXPECT_EQ(Osd::setenv("OSD_TEST_VARIABLE", "second", 0), 0);
  EXPECT_STREQ(std::getenv("OSD_TEST_VARIABLE"), "second");
}

TEST(Osd, ConversionsOfAnotherMachineAreRefused) {
  int32_t word = 5;
  // Both conversions must throw with this reason and leave the word untouched, which is checked
  // after the loop.
  for (auto convert : {ircvtr_, rcvtir_}) {
    try {
      convert(&word);
      ADD_FAILURE() << "no exception";
    } catch (UtlExcept const& e) {
      EXPECT_EQ(e.getReason(), "Untested routine for SX4refer to support group");
    }
  }
  EXPECT_EQ(word, 5);
}

}  // namespace
