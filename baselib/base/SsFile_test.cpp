// Structure files: writing trees and reading them back through attachments,
// files of the other byte order and of the other word width, deferred
// members of SD arrays, commits, the file cache, and files that are not
// what they claim to be.
#include "baselib/base/SsFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "baselib/base/ItemList.h"
#include "baselib/base/Kelvo.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtMemory.h"
#include "baselib/base/testing/SsFileImage.h"
#include "baselib/base/testing/SsTestSupport.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "utility/MessageHandling.h"
#include "utility/testing/TestSupport.h"

using SsTest::codes;

namespace {

// Tells whether anything exists at the path, as judged by stat succeeding. The tests use it to see
// whether the ".bak" or ".pre" sibling of a structure file is present.
bool exists(std::string const& path) {
  struct stat s;
  return ::stat(path.c_str(), &s) == 0;
}

// Replaces the whole file with the given bytes, unchanged. This is how hand-built images from
// SsFileImage are placed on disk before a reader is pointed at them.
void writeFile(std::string const& path, std::string const& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// --- 32-bit workspace helpers -------------------------------------------------------------

int32_t attach(int32_t parent, int32_t options, std::string const& name) {
  // Every argument goes by address, and the name's length is passed as the last argument. The
  // tests read a result of 0 as a refused attachment.
  return ss_attach_(&parent, &options, name.data(), static_cast<int32_t>(name.size()));
}
int32_t import(int32_t parent, int32_t attachment) { return ss_import_(&parent, &attachment); }
void exportTree(int32_t id, int32_t attachment) { ss_export_(&id, &attachment); }
void commit(int32_t attachment) { ss_commit_(&attachment); }
// The result starts at -1, so a call that never stores a value cannot be mistaken for the 0 that a
// failed read gives.
int32_t input(std::string const& name, int32_t options = 0) {
  int32_t result = -1;
  ss_inputopt_(name.data(), &options, &result, static_cast<int32_t>(name.size()));
  return result;
}
// The buffer holds at least one character, so a zero-length text still gets a usable buffer. The
// result is then cut to n, or is empty when n is 0.
std::string text(int32_t id, int32_t k) {
  int32_t n = ss_lentext_(&id, &k);
  std::string t(static_cast<size_t>(std::max(n, 1)), ' ');
  ss_gettext_(&t[0], static_cast<int32_t>(t.size()), &id, &k);
  return n == 0 ? std::string() : t.substr(0, static_cast<size_t>(n));
}
// Reads entry n of the text(*) array in element k through a 64-character field, then drops the
// trailing blanks. "first" padded to 64 comes back as "first". An all-blank field makes
// find_last_not_of give npos, and npos + 1 wraps to 0, so the result is empty.
std::string entryText(int32_t id, int32_t k, int32_t n) {
  std::string t = SsTest::entryField(id, k, n, 64);
  return t.substr(0, t.find_last_not_of(' ') + 1);
}
int32_t code(int32_t id, int32_t k) { return ss_getcode_(&id, &k); }
double getDouble(int32_t id, int32_t k) { return ss_getdouble_(&id, &k); }

// --- 64-bit workspace helpers -------------------------------------------------------------

int64_t attach8(int64_t parent, int32_t options, std::string const& name) {
  return s8_attach_(&parent, &options, name.data(), static_cast<int32_t>(name.size()));
}
// The buffer has a fixed 64 characters and trailing blanks are trimmed. A longer text would come
// back cut, and spaces at the end of a text are lost.
std::string text8(int64_t id, int32_t k) {
  std::string t(64, ' ');
  s8_gettext_(&t[0], 64, &id, &k);
  return t.substr(0, t.find_last_not_of(' ') + 1);
}
int32_t code8(int64_t id, int32_t k) { return s8_getcode_(&id, &k); }
// A real in the 64-bit workspace sits in an i8h word. Its bits are copied out with memcpy rather
// than read through a cast. The value is element k of the structure id.
double real8(int64_t id, int32_t k) {
  double value;
  std::memcpy(&value, &i8h[id + k], sizeof value);
  return value;
}
// The inverse of real8: it stores the double's bits in element k of the 64-bit structure id.
void putReal8(int64_t id, int32_t k, double value) { std::memcpy(&i8h[id + k], &value, sizeof value); }

// Each case runs in its own test directory. The base library is started in SetUp and shut down in
// TearDown, so no workspace state carries from one case to the next.
class StructureFiles : public testing::Test {
 protected:
  void SetUp() override {
    myDirectory.enter();
    unsetenv("RELEASE");
    Kelvo::initialise();
    // Both workspaces are started. Their roots are the parents under which the cases build and
    // read trees.
    myRoot = ss_init_();
    myRoot8 = s8_init_();
  }
  // The next case starts the base library anew.
  void TearDown() override { Kelvo::closedown(); }
  std::string path(std::string const& name) const { return myDirectory.file(name); }

  // A tree of every element code: top (L = 20) with a shared sub-structure.
  int32_t sample() {
    // The list has one code per word of the structure, and its first four entries cover the
    // header. The 22 entries therefore give the length of 22 that expectSample checks.
    int32_t top = SsTest::define({1, 1, 1, 8, 1, 2, 3, 3, 4, 4, 5, 6, 9, 10, 11, 12, 13, 7, 15, 8, 5, 14}, myRoot);
    ih[top + 4] = -123456;
    rh[top + 5] = 2.5f;
    double d = -1.0 / 3.0;
    // k6 exists only so that the literal 6 can be passed by address. The double takes words 6 and
    // 7, which is why the list repeats a code there.
    ss_putdouble_(&top, &(k6 = 6), &d);
    SsTest::puttext(top, 8, "a text of some length");
    int32_t sub = SsTest::define({1, 1, 1, 8, 1, 4}, top);
    ih[sub + 4] = 77;
    SsTest::puttext(sub, 5, "sub");
    ih[top + 10] = sub;
    ih[top + 11] = sub;  // a second reference to the same structure
    // alloc returns the index of the array's first data word, so the entries are ih[p], ih[p + 1]
    // and ih[p + 2].
    int32_t p = SsTest::alloc(top, 12, 3);
    ih[p] = 1, ih[p + 1] = -2, ih[p + 2] = 3;
    p = SsTest::alloc(top, 13, 2);
    rh[p] = 0.25f, rh[p + 1] = -8.0f;
    SsTest::alloc(top, 14, 2);
    // Doubles are stored by 1-based entry: entry 1 gets 1.5 and entry 2 gets 3.0.
    for (int32_t n = 1; n <= 2; ++n) {
      double v = n * 1.5;
      int32_t fourteen = 14;
      ss_putadouble_(&top, &fourteen, &n, &v);
    }
    // Entry 2 is left null on purpose; expectSample checks that it stays 0.
    SsTest::putatext(top, 15, 1, "first");
    SsTest::putatext(top, 15, 3, "third");
    p = SsTest::alloc(top, 16, 3);
    // Only the second of the three struct(*) entries is filled, leaving entries 1 and 3 null.
    ih[p + 1] = SsTest::define({1, 1, 1, 8, 1}, top);
    ih[ih[p + 1] + 4] = 9;
    // These blocks are allocated only to show that files drop them: expectSample expects elements
    // 17 to 19 to read back as 0.
    int32_t seventeen = 17, eighteen = 18, one = 1, bytes = 10;
    ss_allocb_(&top, &seventeen, &bytes);
    ss_balloc_(&top, &eighteen, &one, &bytes);
    SsTest::alloc(top, 19, 1);
    return top;
  }

  // Checks a tree read back against what sample built. It also checks that parent words now point
  // at the new top, not at the tree that was written, and that ss_verifyc_ finds nothing wrong.
  void expectSample(int32_t top) {
    ASSERT_NE(top, 0);
    EXPECT_EQ(ss_slength_(&top), 22);
    EXPECT_EQ(ih[top + 4], -123456);
    EXPECT_EQ(rh[top + 5], 2.5f);
    EXPECT_EQ(getDouble(top, 6), -1.0 / 3.0);
    EXPECT_EQ(text(top, 8), "a text of some length");
    EXPECT_EQ(ih[top + 9], 0);  // a null text reads back null
    int32_t sub = ih[top + 10];
    ASSERT_NE(sub, 0);
    EXPECT_EQ(ih[top + 11], sub);  // one structure, referenced twice
    // The sub-structure's word 2 holds its parent, which is the tree that was read, not the
    // original.
    EXPECT_EQ(ih[sub + 2], top);
    EXPECT_EQ(ih[sub + 4], 77);
    EXPECT_EQ(text(sub, 5), "sub");
    int32_t twelve = 12, thirteen = 13, fourteen = 14, fifteen = 15, sixteen = 16;
    EXPECT_EQ(ss_asize_(&top, &twelve), 3);
    int32_t p = ih[top + 12];
    EXPECT_EQ((std::vector<int32_t>{ih[p], ih[p + 1], ih[p + 2]}), (std::vector<int32_t>{1, -2, 3}));
    p = ih[top + 13];
    EXPECT_EQ(rh[p], 0.25f);
    EXPECT_EQ(rh[p + 1], -8.0f);
    EXPECT_EQ(ss_asize_(&top, &thirteen), 2);
    EXPECT_EQ(ss_asize_(&top, &fourteen), 2);
    // Entry n should read back as n * 1.5, which gives 1.5 and 3.0.
    for (int32_t n = 1; n <= 2; ++n) EXPECT_EQ(ss_getadouble_(&top, &fourteen, &n), n * 1.5);
    EXPECT_EQ(ss_asize_(&top, &fifteen), 3);
    EXPECT_EQ(entryText(top, 15, 1), "first");
    // The second entry of the text(*) array was never set and must still be null.
    EXPECT_EQ(ih[ih[top + 15] + 1], 0);
    EXPECT_EQ(entryText(top, 15, 3), "third");
    EXPECT_EQ(ss_asize_(&top, &sixteen), 3);
    p = ih[top + 16];
    // The first struct(*) entry was never set.
    EXPECT_EQ(ih[p], 0);
    ASSERT_NE(ih[p + 1], 0);
    EXPECT_EQ(ih[ih[p + 1] + 4], 9);
    EXPECT_EQ(ih[ih[p + 1] + 2], top);
    // Byte buffers, buffer arrays and extra bitmaps are not carried.
    EXPECT_EQ(ih[top + 17], 0);
    EXPECT_EQ(ih[top + 18], 0);
    EXPECT_EQ(ih[top + 19], 0);
    EXPECT_EQ(ih[top + 20], 0);  // a null sub-structure
    EXPECT_EQ(ih[top + 21], 0);  // a null SD array
    EXPECT_EQ(ss_verifyc_(&top), 0);
  }

  // Writes the tree as a new file through a create attachment.
  void create(int32_t top, std::string const& name) {
    // Mode 1 creates the file. The export writes the tree through the attachment, and the commit
    // completes the file.
    int32_t a = attach(myRoot, 1, name);
    ASSERT_NE(a, 0);
    exportTree(top, a);
    commit(a);
  }

  // Scratch storage, so a constant can be passed by address.
  int32_t k6 = 0;
  TestDirectory myDirectory;
  int32_t myRoot = 0;
  int64_t myRoot8 = 0;
};

}  // namespace

// --- the 32-bit workspace -------------------------------------------------------------------

TEST_F(StructureFiles, TreesRoundTrip) {
  int32_t top = sample();
  std::string file = path("tree.ss");
  create(top, file);
  EXPECT_TRUE(exists(file));
  EXPECT_FALSE(exists(file + ".bak"));
  // The block count is taken before the read. Removing the tree afterwards must bring the count
  // back exactly.
  int32_t blocks = SsTest::liveBlocks();
  int32_t back = input(file);
  expectSample(back);
  // The top read by input is placed under the 32-bit root.
  EXPECT_EQ(ih[back + 2], myRoot);
  ss_remove_(&back);
  EXPECT_EQ(SsTest::liveBlocks(), blocks);  // the attachment, its cache and table are gone too

  // A read attachment: import, commit; the file stays as it was.
  std::string before = TestDirectory::read(file);
  // Mode 2 is a read attachment. Importing and committing it must leave the file's bytes
  // unchanged.
  int32_t a = attach(myRoot, 2, file);
  ASSERT_NE(a, 0);
  int32_t again = import(myRoot, a);
  commit(a);
  expectSample(again);
  EXPECT_EQ(TestDirectory::read(file), before);
}

TEST_F(StructureFiles, TheLayoutIsADepthFirstWordImage) {
  int32_t top = SsTest::define({1, 1, 1, 8, 1, 4, 5, 6}, myRoot);
  ih[top + 4] = 42;
  SsTest::puttext(top, 5, "abc");
  int32_t sub = SsTest::define({1, 1, 1, 8, 2}, top);
  rh[sub + 4] = 1.5f;
  ih[top + 6] = sub;
  ih[top + 7] = sub;
  create(top, path("small.ss"));

  // The expected image uses 4-byte words in the machine's own byte order, with the top at position
  // 1. Items are added in the order the writer meets them: the top, its text, then the
  // sub-structure, which is written once although two elements refer to it.
  SsFileImage expected(4, false);
  int64_t t = expected.structure({1, 1, 1, 8, 1, 4, 5, 6}, 1);
  expected.element(t, 4, 42);
  expected.element(t, 5, expected.text("abc", t));
  int64_t s = expected.structure({1, 1, 1, 8, 2}, t);
  // bits places the float's bit pattern in the word, not a converted integer.
  expected.bits(s, 4, 1.5f);
  expected.element(t, 6, s);
  expected.element(t, 7, s);
  EXPECT_EQ(TestDirectory::read(path("small.ss")), expected.bytes());
}

TEST_F(StructureFiles, AReferenceMetFirstIsWrittenThere) {
  // The referenced structure is written where the reference meets it and
  // read back under its owner.
  int32_t top = SsTest::define({1, 1, 1, 8, 6, 5}, myRoot);
  int32_t sub = SsTest::define({1, 1, 1, 8, 1}, top);
  ih[sub + 4] = 5;
  ih[top + 4] = sub;
  ih[top + 5] = sub;
  create(top, path("ref.ss"));
  int32_t back = input(path("ref.ss"));
  ASSERT_NE(ih[back + 4], 0);
  EXPECT_EQ(ih[back + 4], ih[back + 5]);
  EXPECT_EQ(ih[ih[back + 5] + 2], back);
  EXPECT_EQ(ih[ih[back + 5] + 4], 5);
  // Removing the read tree must also free the shared sub-structure. ss_verifyc_ on the root then
  // confirms that no link is left pointing at freed blocks.
  int32_t blocks = SsTest::liveBlocks();
  ss_remove_(&back);
  EXPECT_LT(SsTest::liveBlocks(), blocks);
  EXPECT_EQ(ss_verifyc_(&myRoot), 0);
}

TEST_F(StructureFiles, UpdatesKeepTheOldVersionBeside) {
  int32_t top = sample();
  std::string file = path("up.ss");
  create(top, file);
  std::string old = TestDirectory::read(file);
  // Mode 4 updates an existing file. The ".bak" sibling is already there once the attachment is
  // made.
  int32_t a = attach(myRoot, 4, file);
  ASSERT_NE(a, 0);
  EXPECT_TRUE(exists(file + ".bak"));
  int32_t tree = import(myRoot, a);
  // A changed element shows that the new version, not the old one, is what input reads after the
  // commit.
  ih[tree + 4] = 99;
  exportTree(tree, a);
  commit(a);
  // The commit keeps the previous contents beside the file as ".pre" and removes the ".bak".
  EXPECT_EQ(TestDirectory::read(file + ".pre"), old);
  EXPECT_FALSE(exists(file + ".bak"));
  int32_t back = input(file);
  EXPECT_EQ(ih[back + 4], 99);
  EXPECT_EQ(text(back, 8), "a text of some length");
}

TEST_F(StructureFiles, NamesAreNeverCut) {
  // The directory name has 90 characters and the file name 63, so the path is well over 150
  // characters. The update and the later read must both find the full name, and so must the ".pre"
  // sibling built from it.
  std::string directory = path(std::string(90, 'd'));
  ::mkdir(directory.c_str(), 0755);
  std::string file = directory + "/" + std::string(60, 'f') + ".ss";
  int32_t top = sample();
  create(top, file);
  int32_t a = attach(myRoot, 4, file);
  ASSERT_NE(a, 0);
  exportTree(import(myRoot, a), a);
  commit(a);
  EXPECT_TRUE(exists(file + ".pre"));
  expectSample(input(file));
}

TEST_F(StructureFiles, DeferredMembersStayInTheFileUntilWritten) {
  // Top: an SD array of four members (the third empty) and a reference to
  // the second member.
  int32_t top = SsTest::define({1, 1, 1, 8, 14, 6, 1}, myRoot);
  // The SD array has 4 entries. Its data holds 2 × 4 words: structure ids at q to q + 3 and file
  // positions at q + 4 to q + 7.
  int32_t p = SsTest::alloc(top, 4, 4);
  for (int32_t i = 0; i < 4; ++i) {
    if (i == 2) continue;
    int32_t member = SsTest::define({1, 1, 1, 8, 1, 4, 5}, top);
    ih[member + 4] = 100 + i;
    SsTest::puttext(member, 5, "member " + std::to_string(i));
    int32_t inner = SsTest::define({1, 1, 1, 8, 1}, member);
    ih[inner + 4] = 200 + i;
    ih[member + 6] = inner;
    ih[p + i] = member;
  }
  // Element 5 refers to the second member, and element 6 is a plain integer used to tell the
  // versions apart.
  ih[top + 5] = ih[p + 1];
  ih[top + 6] = 7;
  std::string file = path("sd.ss");
  create(top, file);

  // Read: the members stay in the file (first half 0, second half positions).
  int32_t a = attach(myRoot, 2, file);
  int32_t tree = import(myRoot, a);
  commit(a);
  // The reference brought the second member into the workspace, yet its SD slot ih[q + 1] stays 0.
  // Only the positions in the second half record that the member exists.
  int32_t q = ih[tree + 4];
  EXPECT_EQ((std::vector<int32_t>{ih[q], ih[q + 1], ih[q + 2], ih[q + 3]}), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_NE(ih[q + 4], 0);
  EXPECT_NE(ih[q + 5], 0);
  // The third member was never defined, so it has no position either.
  EXPECT_EQ(ih[q + 6], 0);
  EXPECT_NE(ih[q + 7], 0);
  ASSERT_NE(ih[tree + 5], 0);  // the reference brought the second member in
  EXPECT_EQ(ih[ih[tree + 5] + 4], 101);

  // Update: the export copies the deferred members into the new version
  // and lets go of the temporary copies.
  a = attach(myRoot, 4, file);
  tree = import(myRoot, a);
  ih[tree + 6] = 8;
  // Equal block counts before and after the export show that every member read in only for the
  // copy was released again.
  int32_t blocks = SsTest::liveBlocks();
  exportTree(tree, a);
  EXPECT_EQ(SsTest::liveBlocks(), blocks);
  commit(a);

  // Read all: the members come in.
  int32_t all = input(file);
  EXPECT_EQ(ih[all + 6], 8);
  q = ih[all + 4];
  for (int32_t i = 0; i < 4; ++i) {
    if (i == 2) {
      EXPECT_EQ(ih[q + i], 0);
      EXPECT_EQ(ih[q + 4 + i], 0);
      continue;
    }
    // After a full input, every defined member is a real structure whose parent is the new top.
    int32_t member = ih[q + i];
    ASSERT_NE(member, 0) << i;
    EXPECT_EQ(ih[member + 4], 100 + i);
    EXPECT_EQ(text(member, 5), "member " + std::to_string(i));
    EXPECT_EQ(ih[ih[member + 6] + 4], 200 + i);
    EXPECT_EQ(ih[member + 2], all);
  }
  EXPECT_EQ(ih[all + 5], ih[q + 1]);  // still one structure for the member and the reference
  EXPECT_EQ(ss_verifyc_(&all), 0);
}

TEST_F(StructureFiles, FilesOfTheOtherByteOrder) {
  for (bool other : {false, true}) {
    // The same image is built in the native order and in the reversed order. Every check below
    // must hold for both, so the reader has to detect and undo the swap itself.
    SsFileImage image(4, other);
    int64_t t = image.structure({1, 1, 1, 8, 1, 2, 3, 3, 4, 9, 10, 11, 12, 5, 14}, 1);
    // Each byte of this value is different, so a wrong swap cannot go unnoticed.
    image.element(t, 4, 0x01020304);
    image.bits(t, 5, -2.75f);
    image.doubleElement(t, 6, 6.0221e23);
    image.element(t, 8, image.text("Bytes keep their order", t));
    // In the 4-byte layout an array's length counts its three header words, so three entries give
    // 3 + 3. The element holds the position of the first data word, which is the block position +
    // 3.
    image.element(t, 9, image.array(-9, 3 + 3, {7, -8, 0x7fffffff}, t) + 3);
    int64_t reals = image.packed(-10, 3 + 2, {0x3fc00000u, 0xc0000000u}, t);  // 1.5, -2.0
    image.element(t, 10, reals + 3);
    // The doubles array is made with zero data, and then 0.125 is written into its first data
    // word.
    int64_t doubles = image.array(-11, 3 + 2, {0, 0}, t);
    image.doubleElement(doubles + 3, 0, 0.125);
    image.element(t, 11, doubles + 3);
    int64_t first = image.text("one", t), second = image.text("two words", t);
    image.element(t, 12, image.array(-12, 3 + 2, {first, second}, t) + 3);
    int64_t s = image.structure({1, 1, 1, 8, 1}, t);
    image.element(s, 4, -5);
    image.element(t, 13, s);
    int64_t m = image.structure({1, 1, 1, 8, 1}, t);
    image.element(m, 4, 31);
    // Both halves of this one-entry SD array name the member: the id half and the position half.
    image.element(t, 14, image.array(-14, 3 + 2, {m, m}, t) + 3);
    writeFile(path("order.ss"), image.bytes());

    int32_t top = input(path("order.ss"));
    ASSERT_NE(top, 0) << other;
    EXPECT_EQ(ih[top + 4], 0x01020304) << other;
    EXPECT_EQ(rh[top + 5], -2.75f);
    EXPECT_EQ(getDouble(top, 6), 6.0221e23);
    EXPECT_EQ(text(top, 8), "Bytes keep their order");
    int32_t p = ih[top + 9];
    EXPECT_EQ((std::vector<int32_t>{ih[p], ih[p + 1], ih[p + 2]}), (std::vector<int32_t>{7, -8, 0x7fffffff}));
    p = ih[top + 10];
    EXPECT_EQ(rh[p], 1.5f);
    EXPECT_EQ(rh[p + 1], -2.0f);
    int32_t eleven = 11, one = 1;
    EXPECT_EQ(ss_getadouble_(&top, &eleven, &one), 0.125);
    EXPECT_EQ(entryText(top, 12, 1), "one");
    EXPECT_EQ(entryText(top, 12, 2), "two words");
    EXPECT_EQ(ih[ih[top + 13] + 4], -5);
    int32_t sd = ih[top + 14];
    ASSERT_NE(ih[sd], 0);
    EXPECT_EQ(ih[ih[sd] + 4], 31);
    EXPECT_EQ(ih[sd + 1], m);  // the file position stays in the second half
  }
}

TEST_F(StructureFiles, EmptyArraysReadBackEmpty) {
  // The 4-byte images give the length 3, just the header. The 8-byte images give 0, because there
  // the length holds only the data count.
  for (int width : {4, 8}) {
    SsFileImage image(width, false);
    int64_t t = image.structure({1, 1, 1, 8, 9, 10, 13}, 1);
    image.element(t, 4, image.array(-9, width == 4 ? 3 : 0, {}, t) + 3);
    image.element(t, 5, image.array(-10, width == 4 ? 3 : 0, {}, t) + 3);
    image.element(t, 6, image.array(-13, width == 4 ? 3 : 0, {}, t) + 3);
    writeFile(path("empty.ss"), image.bytes());
    std::string file = path("empty.ss");
    int32_t options = 0;
    if (width == 4) {
      int32_t top = input(file);
      for (int32_t k = 4; k <= 6; ++k) {
        // An empty array still reads back as an array with size 0, not as a null element.
        EXPECT_NE(ih[top + k], 0);
        EXPECT_EQ(ss_asize_(&top, &k), 0);
      }
    } else {
      int64_t top = -1;
      s8_inputopt_(file.data(), &options, &top, static_cast<int32_t>(file.size()));
      ASSERT_GT(top, 0);
      for (int32_t k = 4; k <= 6; ++k) EXPECT_EQ(s8_asize_(&top, &k), 0);
    }
  }
}

TEST_F(StructureFiles, AttachModes) {
  std::string file = path("modes.ss");
  create(sample(), file);
  // Mode 0 opens nothing: exporting through it has no stream.
  int32_t none = attach(myRoot, 0, file);
  ASSERT_NE(none, 0);
  // quietlyRaisedBy runs the call and hands back the method and reason of the error it raised.
  Raised raised = quietlyRaisedBy([&] { exportTree(sample(), none); });
  EXPECT_EQ(raised.method, "SS_export");
  EXPECT_EQ(raised.reason, "Cannot FDOPEN");
  // The mode-0 attachment is committed like any other.
  commit(none);
  // A read attachment of a missing file is 0; so is a create in a missing directory.
  EXPECT_EQ(attach(myRoot, 2, path("missing.ss")), 0);
  EXPECT_EQ(attach(myRoot, 1, path("nowhere/new.ss")), 0);
  // Mode 4 with an extra option bit still attaches the existing file.
  EXPECT_EQ(attach(myRoot, 4 | 0x400000, file) != 0, true);
  raised = quietlyRaisedBy([&] { input(path("missing.ss")); });
  EXPECT_EQ(raised.method, "SS_input");
  // The reason names the full path that was asked for.
  EXPECT_EQ(raised.reason, "problem opening " + path("missing.ss") + " - does this file exist?");
}

TEST_F(StructureFiles, ARenameThatFailsFailsTheCommit) {
  std::string file = path("busy.ss");
  create(sample(), file);
  // A directory with a file in it where the old version should go.
  ::mkdir((file + ".pre").c_str(), 0755);
  writeFile(file + ".pre/keep", "x");
  int32_t a = attach(myRoot, 4, file);
  exportTree(import(myRoot, a), a);
  int32_t blocks = SsTest::liveBlocks();
  Raised raised = quietlyRaisedBy([&] { commit(a); });
  EXPECT_EQ(raised.method, "SS_commit");
  EXPECT_EQ(raised.reason, "Cannot RENAME");
  // A lower block count after the failed commit shows that the attachment was freed anyway.
  EXPECT_LT(SsTest::liveBlocks(), blocks);  // the attachment went all the same
  expectSample(input(file));                // and the file was left as it was
}

TEST_F(StructureFiles, AWriteThatFailsFailsTheExport) {
  std::string file = path("full.ss");
  int32_t top = sample();
  // Buffered output is flushed before the fork, so the child does not write it a second time.
  std::fflush(nullptr);
  // The child alone sets the file-size limit and raises the error, so neither touches this
  // process. The child's exit status reports the result.
  pid_t pid = ::fork();
  if (pid == 0) {
    // A file-size limit stands in for a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int32_t a = attach(myRoot, 1, file);
    Raised raised = quietlyRaisedBy([&] { exportTree(top, a); });
    std::fprintf(stderr, "%s: %s\n", raised.method.c_str(), raised.reason.c_str());
    ::_exit(raised.method.substr(0, 3) == "SS_" && raised.reason == "Cannot WRITE" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(exists(file));  // nothing was committed
}

TEST_F(StructureFiles, LargeReadsBypassTheCache) {
  std::vector<int32_t> words(20000);
  // Word i holds 3i, so any word read back tells which position it came from.
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<int32_t>(i * 3);
  writeFile(path("words"), std::string(reinterpret_cast<char*>(words.data()), words.size() * 4));
  int32_t option = Fs::FS_C | Fs::FS_STATUS | Fs::FS_READONLY, length = 0, size = 0, ident = 0, status = 0;
  std::string name = path("words");
  fs_open_(&option, &name[0], &length, &size, &ident, &status, static_cast<int32_t>(name.size()));
  // A status of 1 is what this test requires before going on.
  ASSERT_EQ(status, 1);
  // Words 7 and 8 of the cache block hold the first word of each of its two windows, and -1 while
  // a window is unused.
  int32_t cache = SS_cacheopen(myRoot, ident);
  std::vector<int32_t> got(9000);
  // A 9000-word read is served without touching either window. got[0] is word 100, which is 300.
  SS_cacheread(cache, 100, 9000, got.data());
  EXPECT_EQ(got[0], 300);
  EXPECT_EQ(got[8999], 9099 * 3);
  EXPECT_EQ(ih[cache + 7], -1);  // neither window was used
  EXPECT_EQ(ih[cache + 8], -1);
  // An 8191-word read goes through the first window, which now starts at word 10. got[8190] is
  // word 8200, which is 24600.
  SS_cacheread(cache, 10, 8191, got.data());
  EXPECT_EQ(got[8190], 8200 * 3);
  EXPECT_EQ(ih[cache + 7], 10);
  // This read fills the second window at 19990.
  SS_cacheread(cache, 19990, 10, got.data());
  EXPECT_EQ(got[9], 19999 * 3);
  EXPECT_EQ(ih[cache + 8], 19990);
  SS_cacheread(cache, 12, 3, got.data());  // still in the first window
  EXPECT_EQ(got[0], 36);
  // The first window was used at the 12..14 read, more recently than the second at 19990. The
  // second window is therefore the one refilled, at 13192.
  SS_cacheread(cache, 5000 + 8192, 4, got.data());  // refills the window used longest ago
  EXPECT_EQ(ih[cache + 8], 5000 + 8192);
  // Words 19998 to 20001 run past the 20000 words in the file, so the read fails.
  Raised raised = quietlyRaisedBy([&] { SS_cacheread(cache, 19998, 4, got.data()); });
  EXPECT_EQ(raised.method, "SS_cacheread");
  EXPECT_EQ(raised.reason, "Error on READ");
  ss_remove_(&cache);
  int32_t none = 0;
  fs_close_(&ident, &none, &status);
}

// --- files that are not what they claim to be ---------------------------------------------------

TEST_F(StructureFiles, BadFilesAreRefusedAndNothingIsBuilt) {
  // A sound file: the top (position 1, its code table at 9, its text at 13)
  // owns a structure at 18 in element 5; elements 6 (a sub-structure) and 7
  // (a text) are empty.
  auto sound = [] {
    SsFileImage image(4, false);
    // The top is at position 1, and element 5 owns a structure that follows the top's text in the
    // image.
    int64_t t = image.structure({1, 1, 1, 8, 4, 5, 5, 4}, 1);
    image.element(t, 4, image.text("top", t));
    image.element(t, 5, image.structure({1, 1, 1, 8, 1}, t));
    return image;
  };
  struct Case {
    char const* what;
    std::function<void(SsFileImage&)> spoil;
    char const* reason;
  };
  // Each case spoils one aspect of the sound image: set(i, v) overwrites the word at position i,
  // and the other cases empty or shorten the bytes. Each case names the reason the reader must
  // give.
  std::vector<Case> cases{
      {"empty", [](SsFileImage& i) { i.image().clear(); }, "it is empty"},
      {"first word", [](SsFileImage& i) { i.set(1, 2); }, "its first word is not the top structure's position"},
      {"length", [](SsFileImage& i) { i.set(2, 5000); }, "a structure has a bad length"},
      {"code table", [](SsFileImage& i) { i.set(4, 16); }, "an array has the wrong type"},
      {"text length", [](SsFileImage& i) { i.set(16, 9999); }, "a text has a bad length"},
      {"outside", [](SsFileImage& i) { i.set(6, 100000); }, "a structure lies outside the file"},
      {"not itself", [](SsFileImage& i) { i.set(6, 19); }, "a structure does not name its own position"},
      {"owned twice", [](SsFileImage& i) { i.set(7, 18); }, "a structure is owned twice"},
      {"owns itself", [](SsFileImage& i) { i.set(7, 1); }, "a structure is owned twice"},
      {"text twice", [](SsFileImage& i) { i.set(8, 16); }, "an array is used twice"},
      {"truncated", [](SsFileImage& i) { i.image().resize(i.image().size() - 8); }, "an array lies outside the file"},
  };
  // The sound file reads.
  writeFile(path("bad.ss"), sound().bytes());
  int32_t top = input(path("bad.ss"));
  EXPECT_EQ(text(top, 4), "top");
  EXPECT_NE(ih[top + 5], 0);
  for (Case const& c : cases) {
    SsFileImage image = sound();
    c.spoil(image);
    writeFile(path("bad.ss"), image.bytes());
    int32_t blocks = SsTest::liveBlocks();
    Raised raised = quietlyRaisedBy([&] { input(path("bad.ss")); });
    EXPECT_EQ(raised.method, "SS_in") << c.what;
    EXPECT_EQ(raised.reason, "Bad structure file " + path("bad.ss") + " (" + c.reason + ").") << c.what;
    // An unchanged block count shows that a refused file leaves no partly built tree behind.
    EXPECT_EQ(SsTest::liveBlocks(), blocks) << c.what;
  }
}

TEST_F(StructureFiles, TreesNestedTooDeeplyAreRefused) {
  // A chain of structures, each owning the next: the top and 1000 below it
  // read; one more level is refused.
  for (int levels : {1000, 1001}) {
    SsFileImage image(4, false);
    int64_t above = image.structure({1, 1, 1, 8, 5}, 1);
    for (int i = 0; i < levels; ++i) {
      int64_t below = image.structure({1, 1, 1, 8, 5}, above);
      // Each structure's element 4 owns the next one in the chain.
      image.element(above, 4, below);
      above = below;
    }
    writeFile(path("deep.ss"), image.bytes());
    if (levels == 1000) {
      int32_t top = input(path("deep.ss"));
      ASSERT_NE(top, 0);
      ss_remove_(&top);
    } else {
      EXPECT_EQ(quietlyRaisedBy([&] { input(path("deep.ss")); }).reason,
                "Bad structure file " + path("deep.ss") + " (structures are nested too deeply).");
    }
  }
}

// --- the 64-bit workspace -------------------------------------------------------------------

TEST_F(StructureFiles, TreesOfThe64BitWorkspaceRoundTrip) {
  int64_t top = SsTest::define64({1, 1, 1, 8, 1, 2, 3, 11, 4, 9, 10, 12, 13, 5, 6, 14}, myRoot8);
  i8h[top + 4] = -(int64_t(1) << 40);
  putReal8(top, 5, 1e300);
  // Packed 4-byte arrays live in i4h and r4h, apart from the 8-byte words in i8h.
  int64_t i4 = SsTest::alloc8(top, 6, 3);
  i4h[i4] = -1, i4h[i4 + 1] = 2, i4h[i4 + 2] = 3;
  int64_t r4 = SsTest::alloc8(top, 7, 2);
  r4h[r4] = 0.5f, r4h[r4 + 1] = 4.0f;
  SsTest::puttext8(top, 8, "sixty-four");
  int64_t ints = SsTest::alloc8(top, 9, 2);
  i8h[ints] = int64_t(1) << 50, i8h[ints + 1] = -7;
  int64_t reals = SsTest::alloc8(top, 10, 1);
  putReal8(reals, 0, 2.0);
  SsTest::putatext8(top, 11, 2, "second");
  int64_t s = SsTest::define64({1, 1, 1, 8, 1}, top);
  i8h[s + 4] = 12;
  int64_t list = SsTest::alloc8(top, 12, 1);
  i8h[list] = s;
  i8h[top + 14] = s;
  int64_t sd = SsTest::alloc8(top, 15, 2);
  int64_t member = SsTest::define64({1, 1, 1, 8, 1}, top);
  i8h[member + 4] = 55;
  i8h[sd + 1] = member;

  std::string file = path("wide.s8");
  int64_t a = attach8(myRoot8, 1, file);
  ASSERT_NE(a, 0);
  s8_export_(&top, &a);
  s8_commit_(&a);
  {
    int32_t options = 0;
    int64_t back = -1;
    s8_inputopt_(file.data(), &options, &back, static_cast<int32_t>(file.size()));
    ASSERT_GT(back, 0);
    EXPECT_EQ(i8h[back + 4], -(int64_t(1) << 40));
    EXPECT_EQ(real8(back, 5), 1e300);
    // The element holds the 4-byte index of the first entry. (v + 1) / 2 gives the 8-byte word p,
    // and 2p - 1 gives v back. For example, v = 41 gives p = 21 and i4h[41].
    int64_t p = (i8h[back + 6] + 1) / 2;
    EXPECT_EQ(code8(back, 6), 3);
    EXPECT_EQ((std::vector<int32_t>{i4h[2 * p - 1], i4h[2 * p], i4h[2 * p + 1]}), (std::vector<int32_t>{-1, 2, 3}));
    p = (i8h[back + 7] + 1) / 2;
    EXPECT_EQ(r4h[2 * p - 1], 0.5f);
    EXPECT_EQ(r4h[2 * p], 4.0f);
    EXPECT_EQ(text8(back, 8), "sixty-four");
    p = i8h[back + 9];
    EXPECT_EQ(i8h[p], int64_t(1) << 50);
    EXPECT_EQ(i8h[p + 1], -7);
    EXPECT_EQ(real8(i8h[back + 10], 0), 2.0);
    int32_t eleven = 11, two = 2;
    std::string entry(64, ' ');
    s8_getatext_(&entry[0], 64, &back, &eleven, &two);
    EXPECT_EQ(entry.substr(0, 6), "second");
    // The first struct(*) entry and element 14 must be one and the same structure.
    int64_t shared = i8h[i8h[back + 12]];
    EXPECT_EQ(i8h[back + 14], shared);
    EXPECT_EQ(i8h[shared + 4], 12);
    int64_t q = i8h[back + 15];
    // The first SD entry was never set and stays null.
    EXPECT_EQ(i8h[q], 0);
    ASSERT_NE(i8h[q + 1], 0);
    EXPECT_EQ(i8h[i8h[q + 1] + 4], 55);
    EXPECT_EQ(s8_verifyc_(&back), 0);
  }
}

TEST_F(StructureFiles, FilesOfThe64BitLayoutInTheOtherByteOrder) {
  for (bool other : {false, true}) {
    SsFileImage image(8, other);
    int64_t t = image.structure({1, 1, 1, 8, 1, 2, 3, 11, 4, 9, 14}, 1);
    image.element(t, 4, -(int64_t(1) << 40) + 5);
    image.bits(t, 5, -0.0625);
    // The packed data holds the bit patterns of 1, -2 and 3. Here the length gives only the entry
    // count.
    int64_t i4 = image.packed(-2, 3, {1u, 0xfffffffeu, 3u}, t);
    // The element is the 4-byte index of the first data word, written as 2 × (its 8-byte position)
    // - 1.
    image.element(t, 6, 2 * (i4 + 3) - 1);
    int64_t r4 = image.packed(-3, 1, {0x40490fdbu}, t);  // pi
    image.element(t, 7, 2 * (r4 + 3) - 1);
    image.element(t, 8, image.text("eight bytes a word", t));
    image.element(t, 9, image.array(-9, 2, {int64_t(1) << 33, -1}, t) + 3);
    int64_t m = image.structure({1, 1, 1, 8, 1}, t);
    image.element(m, 4, 8);
    // An SD array with one entry: the id half and the position half both hold the member.
    image.element(t, 10, image.array(-14, 1, {m, m}, t) + 3);
    writeFile(path("order.s8"), image.bytes());
    int32_t options = 0;
    int64_t top = -1;
    std::string file = path("order.s8");
    s8_inputopt_(file.data(), &options, &top, static_cast<int32_t>(file.size()));
    ASSERT_GT(top, 0) << other;
    EXPECT_EQ(i8h[top + 4], -(int64_t(1) << 40) + 5);
    EXPECT_EQ(real8(top, 5), -0.0625);
    int64_t p = (i8h[top + 6] + 1) / 2;
    EXPECT_EQ((std::vector<int32_t>{i4h[2 * p - 1], i4h[2 * p], i4h[2 * p + 1]}), (std::vector<int32_t>{1, -2, 3}));
    p = (i8h[top + 7] + 1) / 2;
    EXPECT_FLOAT_EQ(r4h[2 * p - 1], 3.14159265f);
    EXPECT_EQ(text8(top, 8), "eight bytes a word");
    p = i8h[top + 9];
    EXPECT_EQ(i8h[p], int64_t(1) << 33);
    EXPECT_EQ(i8h[p + 1], -1);
    int64_t q = i8h[top + 10];
    EXPECT_EQ(i8h[i8h[q] + 4], 8);
  }
}

TEST_F(StructureFiles, The32BitLayoutFromThe64BitWorkspace) {
  int64_t top = SsTest::define64({1, 1, 1, 8, 1, 2, 3, 11, 4, 9, 10, 12, 13, 1}, myRoot8);
  i8h[top + 4] = (int64_t(5) << 32) | 17;  // written as its low 32 bits
  putReal8(top, 5, 0.1);
  int64_t i4 = SsTest::alloc8(top, 6, 2);
  i4h[i4] = 4, i4h[i4 + 1] = -4;
  int64_t r4 = SsTest::alloc8(top, 7, 1);
  r4h[r4] = 2.5f;
  SsTest::puttext8(top, 8, "narrow");
  int64_t ints = SsTest::alloc8(top, 9, 2);
  i8h[ints] = 1, i8h[ints + 1] = -(int64_t(1) << 31);
  int64_t reals = SsTest::alloc8(top, 10, 1);
  putReal8(reals, 0, -3.5);
  SsTest::putatext8(top, 11, 1, "entry");
  int64_t sub = SsTest::define64({1, 1, 1, 8, 1}, top);
  i8h[sub + 4] = 6;
  int64_t list = SsTest::alloc8(top, 12, 1);
  i8h[list] = sub;
  i8h[top + 13] = 3;
  std::string file = path("narrow.ss");
  int64_t a = attach8(myRoot8, 1, file);
  // s8_export32_ writes the 64-bit tree in the 4-byte layout, which the 32-bit input below reads.
  s8_export32_(&top, &a);
  s8_commit_(&a);

  // The 32-bit workspace reads it as its own.
  int32_t narrow = input(file);
  ASSERT_NE(narrow, 0);
  EXPECT_EQ(ih[narrow + 4], 17);
  // The file keeps the real as a float, so 0.1 comes back as 0.1f.
  EXPECT_EQ(rh[narrow + 5], 0.1f);
  EXPECT_EQ(code(narrow, 6), 9);  // the packed arrays became integer and real arrays
  EXPECT_EQ(code(narrow, 7), 10);
  int32_t p = ih[narrow + 6];
  EXPECT_EQ((std::vector<int32_t>{ih[p], ih[p + 1]}), (std::vector<int32_t>{4, -4}));
  EXPECT_EQ(rh[ih[narrow + 7]], 2.5f);
  EXPECT_EQ(text(narrow, 8), "narrow");
  p = ih[narrow + 9];
  // -(1 << 31) fits in 32 bits exactly, as INT32_MIN.
  EXPECT_EQ((std::vector<int32_t>{ih[p], ih[p + 1]}), (std::vector<int32_t>{1, INT32_MIN}));
  EXPECT_EQ(rh[ih[narrow + 10]], -3.5f);
  EXPECT_EQ(entryText(narrow, 11, 1), "entry");
  EXPECT_EQ(ih[ih[ih[narrow + 12]] + 4], 6);
  EXPECT_EQ(ih[narrow + 13], 3);

  // And the 64-bit workspace reads the 4-byte layout back.
  int32_t options = 0x10;
  int64_t wide = -1;
  s8_inputopt_(file.data(), &options, &wide, static_cast<int32_t>(file.size()));
  ASSERT_GT(wide, 0);
  EXPECT_EQ(i8h[wide + 4], 17);
  // Read back wide, the real is the float value widened to double, not the original 0.1.
  EXPECT_EQ(real8(wide, 5), static_cast<double>(0.1f));
  EXPECT_EQ(code8(wide, 6), 9);
  EXPECT_EQ(i8h[i8h[wide + 6] + 1], -4);
  EXPECT_EQ(real8(i8h[wide + 7], 0), 2.5);
  EXPECT_EQ(text8(wide, 8), "narrow");
  EXPECT_EQ(i8h[i8h[wide + 9] + 1], INT32_MIN);
  EXPECT_EQ(i8h[i8h[i8h[wide + 12]] + 4], 6);
  EXPECT_EQ(s8_verifyc_(&wide), 0);

  // SD arrays have no 4-byte form.
  int64_t sd = SsTest::define64({1, 1, 1, 8, 14}, myRoot8);
  SsTest::alloc8(sd, 4, 1);
  a = attach8(myRoot8, 1, path("sd32.ss"));
  Raised raised = quietlyRaisedBy([&] { s8_export32_(&sd, &a); });
  EXPECT_EQ(raised.method, "S8_out32");
  // The attachment is committed even though the export was refused.
  s8_commit_(&a);
}

TEST_F(StructureFiles, The4ByteLayoutIntoThe64BitWorkspace) {
  // A double of the 4-byte layout becomes a real; the word after it is cleared.
  SsFileImage image(4, false);
  int64_t t = image.structure({1, 1, 1, 8, 3, 3, 1}, 1);
  image.doubleElement(t, 4, 2.5e-3);
  image.element(t, 6, -9);
  writeFile(path("double.ss"), image.bytes());
  int32_t options = 0x10;
  int64_t wide = -1;
  std::string file = path("double.ss");
  s8_inputopt_(file.data(), &options, &wide, static_cast<int32_t>(file.size()));
  ASSERT_GT(wide, 0);
  // After the real, word 5 is 0, and element 6 keeps its value.
  EXPECT_EQ(code8(wide, 4), 2);
  EXPECT_EQ(real8(wide, 4), 2.5e-3);
  EXPECT_EQ(i8h[wide + 5], 0);
  EXPECT_EQ(i8h[wide + 6], -9);

  // A double(*) array and an SD array have no 64-bit counterpart.
  SsFileImage doubles(4, false);
  t = doubles.structure({1, 1, 1, 8, 11}, 1);
  doubles.element(t, 4, doubles.array(-11, 5, {0, 0}, t) + 3);
  writeFile(file, doubles.bytes());
  // A double(*) array in the 4-byte file stops the read inside S8_in32.
  EXPECT_EQ(quietlyRaisedBy([&] { s8_inputopt_(file.data(), &options, &wide, static_cast<int32_t>(file.size())); }).method,
            "S8_in32");
  SsFileImage deferred(4, false);
  t = deferred.structure({1, 1, 1, 8, 14}, 1);
  deferred.element(t, 4, deferred.array(-14, 5, {0, 0}, t) + 3);
  writeFile(file, deferred.bytes());
  // An SD array stops it in S8_ain32.
  EXPECT_EQ(quietlyRaisedBy([&] { s8_inputopt_(file.data(), &options, &wide, static_cast<int32_t>(file.size())); }).method,
            "S8_ain32");

  // A missing file is reported and gives 0.
  std::vector<std::string> log;
  // The recorder collects messages in log. A missing file is then logged as a single ERROR line
  // instead of being raised, and the call returns 0.
  MessageHandling recorder(16, new MessageRecorder(log));
  std::string missing = path("missing.s8");
  s8_inputopt_(missing.data(), &options, &wide, static_cast<int32_t>(missing.size()));
  EXPECT_EQ(wide, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"ERROR:SS_input:problem opening " + missing + " - does this file exist?"}));
}
