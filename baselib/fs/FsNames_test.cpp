// Idents, file names, option words, callbacks and completed requests.
#include "baselib/fs/FsNames.h"

#include <gtest/gtest.h>

#include "baselib/fs/testing/FsTestSupport.h"

using namespace FsTest;

namespace {

// The completed name (or "<status>" names) of a check for an object type.
std::string checked(std::string name, int32_t type = FS_C) {
  // Makes a fresh ident of the given type only for this check and discards it afterwards, so the
  // ident table is left as it was; the check may rewrite the name in place.
  FsRoot& root = FsRoot::get();
  int32_t ident = fs_newcmn_(&root.id);
  FsIdent::of(ident).type = type;
  int32_t status = 0;
  FsNames::check(name, ident, status);
  FsIdents::discard(ident);
  // A failure gives the status names in angle brackets before the name, for example "<FS_BADNAME>
  // /", so each case compares with a single string.
  return status == 0 ? name : "<" + names(status) + "> " + name;
}

// Counts its calls across the tests that use it and answers 1, the same answer FS_callback gives
// when no registered callback matches.
int32_t callbackCount = 0;
int32_t countingCallback(int32_t, char const*, int32_t, int32_t, int32_t, int32_t) {
  ++callbackCount;
  return 1;
}
// Answers 7 so a test can see that FS_callback passes on the callback's own answer.
int32_t refusingCallback(int32_t, char const*, int32_t, int32_t, int32_t, int32_t) { return 7; }

}  // namespace

TEST(FsNames, IdentsAreChecked) {
  fs_preset_();
  FsRoot& root = FsRoot::get();
  // An ident of -1 raises nothing here, unlike every other bad ident below.
  FsIdents::check(-1, "FS_read");  // no file passes
  int32_t ident = fs_newcmn_(&root.id);
  FsIdents::check(ident, "FS_read");
  // Defines an object in an SS workspace so that a valid SS id exists that is not an FS file.
  int32_t workspace = ss_init_(), length = 5, codes[1] = {0x11181000};
  int32_t other = ss_define_(&workspace, &length, codes);
  // A valid SS id of another kind gives "Not an FS file id", while other + 1 and 0, which are not
  // SS ids at all, give "Bad SS id".
  EXPECT_EQ(failure([&] { FsIdents::check(other, "FS_read"); }), "FS_read: Not an FS file id. ident=" + std::to_string(other));
  EXPECT_EQ(failure([&] { FsIdents::check(other + 1, "FS_write"); }),
            "FS_write: Bad SS id. ident=" + std::to_string(other + 1));
  EXPECT_EQ(failure([] { FsIdents::check(0, "FS_close"); }), "FS_close: Bad SS id. ident=0");
  // The entry for callers with blank-padded fields trims the 11-byte routine name before it builds
  // the message.
  EXPECT_EQ(failure([&] { fs_chkid_(&other, "FS_lockit  ", 11); }),
            "FS_lockit: Not an FS file id. ident=" + std::to_string(other));
}

TEST(FsNames, NamesAreCompleted) {
  TestDirectory directory;
  directory.enter("a/b");
  std::string cwd = directory.path() + "/a/b";
  // The trailing slash of HOME is not doubled: "~/x" becomes "/home/u/x".
  setenv("HOME", "/home/u/", 1);
  fs_preset_();
  // Repeated slashes collapse, a drive prefix is dropped, and names ending in a slash, empty
  // names, names with '+' and names with non-ASCII bytes are refused. A single leading ".." is
  // resolved against the working directory, but a second one stays in the result as written.
  struct Case {
    char const* name;
    std::string completed;
  } const cases[] = {
      {"/x//y///z", "/x/y/z"},
      {"//x", "/x"},
      {"/", "<FS_BADNAME> /"},
      {"/d/", "<FS_BADNAME> /d/"},
      {"", "<FS_BADNAME> "},
      {"C:/data/f", "/data/f"},
      {"data/f+1", "<FS_BADNAME> data/f+1"},
      {"/d/caf\xc3\xa9", "<FS_BADNAME> /d/caf\xc3\xa9"},
      {"~/x", "/home/u/x"},
      {"../x", directory.path() + "/a/x"},
      {"../../x", directory.path() + "/a/../x"},
      {"./x", cwd + "/x"},
      {"x", cwd + "/x"},
      {"????", "<FS_BADNAME> ????"},  // a scratch name only for disk files and tapes
  };
  // The streamed name identifies the failing case.
  for (Case const& c : cases) EXPECT_EQ(checked(c.name), c.completed) << c.name;
  // HOME is read again at each check, so the new value takes effect without a fresh preset.
  setenv("HOME", "/home/v", 1);
  EXPECT_EQ(checked("~/x"), "/home/v/x");
  // An empty HOME is a bad name, while an unset one (next) is an operating-system failure that
  // also sets the root's error text.
  setenv("HOME", "", 1);
  EXPECT_EQ(checked("~/x"), "<FS_BADNAME> ~/x");
  unsetenv("HOME");
  EXPECT_EQ(checked("~/x"), "<FS_OSHIT> ~/x");
  EXPECT_EQ(FsRoot::get().errorText, "Could not get home directory.");
  directory.enter();
  // At the root directory ".." has no parent to go to, so "../x" becomes "/x".
  std::filesystem::current_path("/");
  EXPECT_EQ(checked("../x"), "/x");
}

TEST(FsNames, ScratchNamesOfDiskFilesAndTapes) {
  // JOB_NUMBER is set before the preset so the scratch names below pick it up.
  setenv("JOB_NUMBER", "4711", 1);
  fs_preset_();
  FsRoot& root = FsRoot::get();
  std::string prefix = root.scratchDirectory + root.thisHost;
  // A scratch name is the scratch directory, this host, a four-digit counter, a dot and the job
  // number padded to six digits; each check takes the next counter value, 0001 and then 0002.
  EXPECT_EQ(checked("????", FS_DISK), prefix + "0001.004711");
  EXPECT_EQ(checked("????", FS_DISK), prefix + "0002.004711");
  EXPECT_EQ(checked("????" "/work/x", FS_DISK), root.scratchDirectory + "work/x");
  EXPECT_EQ(checked("????", FS_TAPE), "????");
  EXPECT_EQ(checked("????1", FS_TAPE), "<FS_BADNAME> ????1");
  EXPECT_EQ(checked("????", FS_C), "<FS_BADNAME> ????");

  // Checked by hand so the ident can be inspected: a disk scratch name marks the file to go when
  // it is closed.
  int32_t ident = fs_newcmn_(&root.id);
  FsIdent::of(ident).type = FS_DISK;
  std::string name = "????";
  int32_t status = 0;
  FsNames::check(name, ident, status);
  EXPECT_TRUE(FsIdent::of(ident).deleteOnClose);
}

// The completed name is written back only when it fits the caller's field; otherwise the field
// keeps what it held.
TEST(FsNames, CompletedNamesNeverCutTheField) {
  TestDirectory directory;
  directory.enter();
  fs_preset_();
  FsRoot& root = FsRoot::get();
  int32_t ident = root.nameCheckIdent, status = 0;
  char field[10];
  FixedText::fill(field, sizeof field, std::string("relative"));
  // The 10-byte field cannot hold the working directory plus "/relative", so the status is
  // FS_BADNAME and the field stays "relative" padded with blanks.
  fs_chkname_(field, &ident, &status, sizeof field);
  EXPECT_EQ(status, FS_BADNAME);
  EXPECT_EQ(std::string(field, sizeof field), "relative  ");
  char full[4096];
  FixedText::fill(full, sizeof full, std::string("relative"));
  status = 0;
  fs_chkname_(full, &ident, &status, sizeof full);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(FixedText::trimmed(full, sizeof full), directory.path() + "/relative");

  // FS_fullname completes the name in the caller's 129-byte buffer, and a name it refuses is left
  // as given.
  char buffer[129] = "rel";
  EXPECT_EQ(std::string(FS_fullname(buffer)), directory.path() + "/rel");
  char bad[129] = "a+b";
  EXPECT_EQ(std::string(FS_fullname(bad)), "a+b");
}

TEST(FsNames, OpenOptionsAreChecked) {
  fs_preset_();
  FsRoot& root = FsRoot::get();
  struct Case {
    int32_t option, size, status;
    char const* text;
  } const cases[] = {
      {FS_C, 0, 0, ""},
      {7, 0, FS_BADPARAM, "Bad object type for file"},
      {0, 0, FS_BADPARAM, "Bad object type for file"},
      {FS_C | FS_READONLY | FS_CREATE, 0, FS_BADPARAM, "FS_READONLY with FS_CREATE or FS_DELETE."},
      {FS_C | FS_READONLY | FS_DELETE, 0, FS_BADPARAM, "FS_READONLY with FS_CREATE or FS_DELETE."},
      {FS_C | FS_READONLY, 10, FS_BADPARAM, "Can only give fsize when creating a file."},
      {FS_C | FS_CREATE, 10, 0, ""},
  };
  for (Case const& c : cases) {
    // Cleared before each case so that text left by an earlier case cannot pass for this one's.
    root.errorText.clear();
    int32_t option = c.option, size = c.size, status = 0;
    // Type 7 and type 0 are not object types; FS_READONLY cannot go with FS_CREATE or FS_DELETE; a
    // size is taken only with FS_CREATE.
    fs_chkopts_(&option, &size, &status);
    EXPECT_EQ(status, c.status) << c.text;
    EXPECT_EQ(root.errorText, c.text);
  }
}

// The close option alone decides deleteOnClose: FS_KEEP clears it, FS_DELETE sets it, 0 leaves
// what the open set, and a refused option leaves it unchanged.
TEST(FsNames, CloseOptionsAreCheckedAndRecordKeepOrDelete) {
  fs_preset_();
  FsRoot& root = FsRoot::get();
  int32_t ident = fs_newcmn_(&root.id);
  FsIdent& i = FsIdent::of(ident);
  i.type = FS_C;
  struct Case {
    int32_t option;
    bool readOnly, before;
    int32_t status;
    bool after;
  } const cases[] = {
      {0, false, true, 0, true},  // keeps what the open gave
      {FS_KEEP, false, true, 0, false},
      {FS_DELETE, false, false, 0, true},
      {FS_DELETE | FS_KEEP, false, false, FS_BADPARAM, false},
      {FS_DELETE, true, false, FS_PROTECTED, false},
      {FS_NOREWIND, false, false, FS_BADPARAM, false},
      {FS_CREATE, false, true, FS_BADPARAM, true},
  };
  for (Case const& c : cases) {
    i.readOnly = c.readOnly;
    // Set before every case so each starts from its own before value, not from what the previous
    // case left.
    i.deleteOnClose = c.before;
    int32_t option = c.option, status = 0;
    fs_clsopt_(&ident, &option, &status);
    EXPECT_EQ(status, c.status) << std::hex << c.option;
    EXPECT_EQ(i.deleteOnClose, c.after) << std::hex << c.option;
  }
  // FS_NOUNLOAD is refused by none of the shown cases and is accepted on a variable-length-record
  // object.
  i.type = FS_VLR;
  int32_t option = FS_NOUNLOAD, status = 0;
  fs_clsopt_(&ident, &option, &status);
  EXPECT_EQ(status, 0);
}

TEST(FsNames, OpenCallbacks) {
  fs_preset_();
  // Reset here because the counter is a global shared by every run.
  callbackCount = 0;  // counted afresh when the case runs again in the process
  FsRoot& root = FsRoot::get();
  EXPECT_EQ(FS_callback(FS_C, "/d/x.dat", 0, 0, 1, 1), 1);  // an empty list
  root.callbacks.push_back({FS_C, "*.dat", countingCallback});
  root.callbacks.push_back({FS_DISK, "*", refusingCallback});
  // The FS_C entry matches even with FS_CREATE added to the type, and "*.dat" matches x.dat but
  // not x.txt, so only one of the two calls is counted.
  EXPECT_EQ(FS_callback(FS_C | FS_CREATE, "/d/x.dat", 0, 0, 1, 1), 1);
  EXPECT_EQ(FS_callback(FS_C, "/d/x.txt", 0, 0, 1, 1), 1);
  EXPECT_EQ(callbackCount, 1);
  int32_t option = FS_DISK, zero = 0, one = 1;
  // The blank-padded 7-byte name is matched by the FS_DISK entry, whose callback answers 7.
  EXPECT_EQ(fs_callback_(&option, "/d/y   ", &zero, &zero, &one, &one, 7), 7);
  // After the list is cleared no callback refuses, and the answer is 1 again.
  fs_clearcallbacks_();
  EXPECT_EQ(FS_callback(FS_DISK, "/d/y", 0, 0, 1, 1), 1);
}

TEST(FsNames, CompletedRequestsOfFailedAsynchronousCalls) {
  TestDirectory directory;
  Opened vlr = openFile(directory.file("v.vlr"), FS_VLR | FS_CREATE | FS_STATUS);
  ASSERT_EQ(vlr.status, FS_SUCCESS);
  // A dummy request of kind 5 stands for a failed asynchronous transfer of 12 bytes with status
  // FS_ENDVOLUME.
  int32_t kind = 5, count = 12, status = FS_ENDVOLUME;
  fs_dummyio_(&kind, &vlr.ident, &count, &status);
  int32_t done = 0, waited = 0;
  // The wait returns the recorded count and status.
  fs_waitio_(&vlr.ident, &done, &waited);
  EXPECT_EQ(done, 12);
  EXPECT_EQ(waited, FS_ENDVOLUME);
  waited = 0;
  // The request is used up by the first wait, so a second wait finds no request and gives
  // FS_NOASYNC.
  fs_waitio_(&vlr.ident, &done, &waited);
  EXPECT_EQ(waited, FS_NOASYNC);
  EXPECT_EQ(closeFile(vlr.ident), FS_SUCCESS);
}

TEST(FsNamesDeathTest, CompletedRequestsOnlyForDiskTapeAndVlr) {
  TestDirectory directory;
  Opened c = openFile(directory.file("c"), FS_C | FS_CREATE | FS_STATUS);
  // stdout is sent to stderr, where EXPECT_EXIT looks for the message; a stream file may not take
  // a dummy request, and the process ends with code 1.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        int32_t kind = 4;
        int32_t count = 1;
        int32_t status = 0;
        fs_dummyio_(&kind, &c.ident, &count, &status);
      },
      testing::ExitedWithCode(1), "FATAL:FS_dummyio:Bad type of object\\.");
}

TEST(FsNames, TextsForASlaveAreBlankPadded) {
  fs_preset_();
  char words[12];
  int32_t ident = 0, bytes = 12;
  // The 5-byte text is blank-padded to the 12 bytes asked for.
  fs_getstr_(&ident, words, "abcde", &bytes, 5);
  EXPECT_EQ(std::string(words, 12), "abcde       ");
}
