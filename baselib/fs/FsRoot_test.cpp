// The preset of the file system: root, debug switches, valid characters,
// ident tables and listings.
#include "baselib/fs/FsRoot.h"

#include <gtest/gtest.h>

#include "baselib/fs/FortranUnits.h"
#include "baselib/fs/FsListing.h"
#include "baselib/fs/FsNames.h"
#include "baselib/fs/FsSlave.h"
#include "baselib/fs/testing/FsTestSupport.h"

using namespace FsTest;

namespace {

// The switches after a preset with FSDEBUG set to value (unset for null), in a child.
std::string switchesWith(char const* value) {
  // Runs in a child process because the preset happens only once per root and the environment
  // change must not leak into other cases.
  TestDirectory directory;
  std::string out = directory.file("switches");
  // The child's memory is lost when it exits, so its result is passed back through a file.
  int code = inChild([&] {
    if (value == nullptr)
      unsetenv("FSDEBUG");
    else
      setenv("FSDEBUG", value, 1);
    fs_preset_();
    FsCommon& c = fsCommon();
    // Each letter is upper case when its switch is on: D for debugPrint, T for testing, R for
    // trace, S for statistics.
    std::string text = std::string(c.debugPrint ? "D" : "d") + (c.testing ? "T" : "t") + (c.trace ? "R" : "r") +
                       (c.statistics ? "S" : "s");
    if (oc_common_.fake != 0) text += " fake";
    if (oc_common_.debug != 0) text += " ocdebug";
    writeFile(out, text);
    return 0;
  });
  EXPECT_EQ(code, 0);
  return readFile(out);
}

}  // namespace

TEST(FsRoot, PresetGivesTheFirstValuesOnce) {
  fs_preset_();
  FsRoot& root = FsRoot::get();
  int32_t id = root.id;
  EXPECT_NE(id, 0);
  EXPECT_EQ(fsCommon().root, id);
  EXPECT_EQ(fs_base, id);
  // The root structure is defined directly under the workspace, with the 200 elements of
  // rootLength.
  EXPECT_EQ(ss_parent_(&id), ss_init_());
  EXPECT_EQ(ss_slength_(&id), 200);
  EXPECT_EQ(root.maxOpen, 4);
  EXPECT_EQ(root.maxDisk, 4);
  EXPECT_EQ(root.maxFortran, 4);
  EXPECT_EQ(root.maxC, 4);
  EXPECT_EQ(root.maxVlr, 4);
  EXPECT_EQ(root.maxTape, 0);
  EXPECT_EQ(root.diskTable.size(), 4u);
  // The default maxFortran of 4 is too small to hold the standard units, which need entries 4 to
  // 6.
  EXPECT_EQ(root.fortranTable, std::vector<int32_t>(4, 0));  // no standard unit yet
  EXPECT_TRUE(root.tapeTable.empty());
  EXPECT_EQ(root.minHeaderSize, 256);
  EXPECT_EQ(root.cacheSize, 4096);
  EXPECT_EQ(root.cacheCount, 4);
  EXPECT_EQ(root.lockPattern, "/lock");
  EXPECT_FALSE(root.locking);
  EXPECT_FALSE(root.asyncIo);
  EXPECT_TRUE(root.holesForbidden);
  EXPECT_TRUE(root.diskMethodMost);
  EXPECT_TRUE(root.opDaemon);
  EXPECT_TRUE(root.doLabels);
  EXPECT_TRUE(root.doEofs);
  EXPECT_FALSE(root.allowRemote);
  EXPECT_EQ(root.scratchCounter, 0);
  EXPECT_EQ(root.remoteBufferSize, 128);
  EXPECT_EQ(root.remoteInitialised, -1);
  int32_t check = root.nameCheckIdent;
  EXPECT_NE(check, 0);
  // The name-check ident is a child of the root structure.
  EXPECT_EQ(ss_parent_(&check), id);

  // The second preset returns early because common.root is already set, so both ids stay the same.
  fs_preset_();
  EXPECT_EQ(FsRoot::get().id, id);
  EXPECT_EQ(FsRoot::get().nameCheckIdent, check);
}

TEST(FsRoot, FsdebugSetsTheSwitches) {
  // Unset gives all lower case. An empty value turns on only D. "dummy" turns D off, and "notrace"
  // still matches "trace".
  EXPECT_EQ(switchesWith(nullptr), "dtrs");
  EXPECT_EQ(switchesWith(""), "Dtrs");
  EXPECT_EQ(switchesWith("dummy trace"), "dtRs");
  EXPECT_EQ(switchesWith("notrace"), "DtRs");
  EXPECT_EQ(switchesWith("testing statistics"), "DTrS");
  EXPECT_EQ(switchesWith("fake"), "Dtrs fake");
  EXPECT_EQ(switchesWith("dummy ocdebug"), "dtrs ocdebug");
  EXPECT_EQ(switchesWith("TRACE"), "Dtrs");  // words are case-sensitive
}

TEST(FsRoot, ValidCharactersOfFileNames) {
  fs_preset_();
  FsCommon const& c = fsCommon();
  std::string valid;
  for (int k = 0; k < 128; ++k)
    if (c.validCharacter[k]) valid.push_back(static_cast<char>(k));
  // The characters are listed in ASCII order: letters, digits and the eight punctuation
  // characters. Space is absent on a machine other than NT.
  EXPECT_EQ(valid, "#-./0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ\\_abcdefghijklmnopqrstuvwxyz~");
  std::string name = "/tmp/a b";
  int32_t status = 0;
  // Space is not a valid character here, so the name "/tmp/a b" is rejected.
  FsNames::check(name, FsRoot::get().nameCheckIdent, status);
  EXPECT_EQ(status, FS_BADNAME);
}

TEST(FsRoot, TablesFollowTheLimitsAndTakeTheStandardUnits) {
  TestDirectory directory;
  directory.enter();
  fs_preset_();
  FsRoot& root = FsRoot::get();
  // Raising the limits and calling fs_alloc_ again resizes the tables to the new values.
  root.maxFortran = 1000;
  root.maxDisk = 2;
  fs_alloc_();
  ASSERT_EQ(root.fortranTable.size(), 1000u);
  EXPECT_EQ(root.diskTable.size(), 2u);
  EXPECT_EQ(FsIdent::of(root.fortranTable[4]).name, "Standard Input");
  EXPECT_EQ(FsIdent::of(root.fortranTable[5]).name, "Standard Output");
  EXPECT_EQ(FsIdent::of(root.fortranTable[5]).unit, 6);
  // Entry 6 stays free because unit 7 is not connected yet.
  EXPECT_EQ(root.fortranTable[6], 0);  // unit 7 is not connected
  EXPECT_FALSE(root.standardErrorRegistered);

  // Connecting unit 7 is what lets the next fs_alloc_ register Standard Error.
  ASSERT_EQ(FortranUnits::open(7, directory.file("seven"), "new", "sequential", "formatted", 0, false), 0);
  int32_t input = root.fortranTable[4];
  fs_alloc_();
  EXPECT_EQ(root.fortranTable[4], input);  // taken entries stay
  EXPECT_EQ(FsIdent::of(root.fortranTable[6]).name, "Standard Error");
  EXPECT_TRUE(root.standardErrorRegistered);
  EXPECT_EQ(FortranUnits::close(7, "keep"), 0);  // the unit table is the process's
}

TEST(FsRoot, ListingsOfOpenFiles) {
  TestDirectory directory;
  directory.enter();
  Opened c = openFile(directory.file("c.dat"), FS_C | FS_CREATE);
  ASSERT_EQ(c.status, FS_SUCCESS);
  testing::internal::CaptureStdout();
  fs_listc_();
  std::string listed = testing::internal::GetCapturedStdout();
  char expected[512];
  // The expected listing is built with the same formats as the listing, so only the values are
  // compared.
  std::snprintf(expected, sizeof expected,
                "\n Open C files.\n\n Name : %s\n Id        :%9X   Unit    :%9d\n Open opts :%9X   Last op :%9d\n"
                "   Status  :%9X   Report errors :T\n",
                directory.file("c.dat").c_str(), static_cast<unsigned>(c.ident), FsIdent::of(c.ident).unit, 0x102u, 1,
                1u);
  EXPECT_EQ(listed, expected);

  testing::internal::CaptureStdout();
  FS_listall();
  std::string all = testing::internal::GetCapturedStdout();
  EXPECT_NE(all.find("\nList of all open FS_DISK files on " + FsRoot::get().thisHost + ":\n"), std::string::npos);
  EXPECT_NE(all.find("\nList of all open FS_C files:\n " + directory.file("c.dat") + "\n"), std::string::npos);
  // In the Fortran listing, standard output comes before standard input.
  EXPECT_NE(all.find("\nList of all open FS_FORTRAN files:\n Standard Output\n Standard Input\n"), std::string::npos);
  EXPECT_EQ(closeFile(c.ident), FS_SUCCESS);
}

TEST(FsRoot, AnEndedRootStartsAgainAsInANewProcess) {
  // Each case begins without a root; the first call starts the file system
  // from the environment of that moment.
  ASSERT_EQ(FsRoot::find(), nullptr);
  setenv("SG_FS_MAXOPEN", "77", 1);
  EXPECT_EQ(FsRoot::get().maxOpen, 77);
  EXPECT_FALSE(FsRfSettings::get().remoteBuffering);
  int32_t status = 0;
  // fs_unwind_ must run before discard, which ends the root only after the shutdown.
  fs_unwind_(&status);
  FsRoot::discard();
  EXPECT_EQ(FsRoot::find(), nullptr);
  EXPECT_EQ(fsCommon().root, 0);
  // The next call takes the settings of now: the re-initialisation's and the
  // remote-file settings, which are read once per root.
  setenv("SG_FS_MAXOPEN", "78", 1);
  setenv("SG_FS_REMBUF", "yes", 1);
  EXPECT_EQ(FsRoot::get().maxOpen, 78);
  EXPECT_EQ(fsCommon().root, FsRoot::get().id);
  // The remote-file settings are read once per root, so the new root reads SG_FS_REMBUF again.
  EXPECT_TRUE(FsRfSettings::get().remoteBuffering);
}
