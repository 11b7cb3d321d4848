/*
 * Checks the C value entry points against the workspace they drive. Each test defines structures
 * under the 32- or 64-bit root and calls the entries with plain values and NUL-terminated texts.
 * It reads the outcome back through other entries or straight from the workspace words ih, i8h and
 * i4h. Text getters hand back allocator buffers, which taken frees after copying, and faults are
 * checked by the message that failure() collects.
 */
#include "baselib/base/SsValueEntries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/SsStructure.h"
#include "baselib/base/SsText.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/base/UtMemory.h"
#include "baselib/base/testing/SsTestSupport.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

using SsTest::codes;

// Defines a structure under the 32-bit root whose element k has code codeList[k]; the length
// passed is the number of codes.
int32_t define(std::initializer_list<int> codeList) {
  std::vector<int32_t> table = codes(codeList);
  return SS_define(ss_init_(), static_cast<int32_t>(codeList.size()), table.data());
}

// The same under the 64-bit root, answering a 64-bit id.
int64_t define64(std::initializer_list<int> codeList) {
  std::vector<int32_t> table = codes(codeList);
  return S8_define(s8_init_(), static_cast<int32_t>(codeList.size()), table.data());
}

// The text of a caller-owned buffer, which is freed.
std::string taken(char* buffer) {
  std::string text(buffer);
  std::free(buffer);
  return text;
}

TEST(SsValueEntries, ValuesReachTheRoutinesAndResultsComeBack) {
  // Element 4 is an int array (9), 5 a structure array (13), 8 has code 0 until puttype changes
  // it, and 9 is a buffer array (15).
  int32_t id = define({1, 1, 1, 8, 9, 13, 2, 3, 0, 15});
  EXPECT_EQ(SS_slength(id), 10);
  EXPECT_EQ(SS_parent(id), ss_init_());
  EXPECT_EQ(SS_getcode(id, 5), 13);
  // SS_alloc answers the array's address, which is also what element 4 now holds.
  int32_t array = SS_alloc(id, 4, 3);
  EXPECT_EQ(array, ih[id + 4]);
  EXPECT_EQ(SS_asize(id, 4), 3);
  EXPECT_EQ(SS_n(id, 4), 3);
  SS_putnth(id, 4, 2, 77);
  EXPECT_EQ(SS_getnth(id, 4, 2), 77);
  EXPECT_EQ(SS_getabuf(id, 4, 2), 77);
  // SS_calloc grows the array from 3 to 5 entries; the new entry 5 reads 0 and entry 2 keeps 77.
  EXPECT_EQ(SS_calloc(id, 4, 5), ih[id + 4]);
  EXPECT_EQ(SS_getnth(id, 4, 5), 0);
  EXPECT_EQ(SS_getnth(id, 4, 2), 77);
  // makenth inserts a blank entry 1, so 77 moves from entry 2 to 3; remnth of entry 1 moves it
  // back to 2.
  EXPECT_EQ(SS_makenth(id, 4, 1), ih[id + 4]);
  EXPECT_EQ(SS_getnth(id, 4, 3), 77);
  EXPECT_EQ(SS_remnth(id, 4, 1), ih[id + 4]);
  EXPECT_EQ(SS_getnth(id, 4, 2), 77);
  SS_puttype(id, 8, 1);
  EXPECT_EQ(SS_getcode(id, 8), 1);
  EXPECT_EQ(SS_gettype(id, 8), 1);

  int32_t sub = SS_defnth(id, 5, 2, 5, codes({1, 1, 1, 8, 1}).data());
  EXPECT_EQ(SS_getnth(id, 5, 2), sub);
  EXPECT_EQ(SS_parent(sub), id);
  // smatch answers -1 when the code table matches the structure's and 0 when one code differs.
  EXPECT_EQ(SS_smatch(sub, 5, codes({1, 1, 1, 8, 1}).data()), -1);
  EXPECT_EQ(SS_smatch(sub, 5, codes({1, 1, 1, 8, 2}).data()), 0);
  SS_delnth(id, 5, sub);
  EXPECT_EQ(SS_getnth(id, 5, 2), 0);

  int32_t other = define({1, 1, 1, 8, 9});
  // The array moves rather than copies: id's element 4 is cleared and other's element 4 holds the
  // 5 entries.
  SS_adoptarray(id, 4, other, 4);
  EXPECT_EQ(ih[id + 4], 0);
  EXPECT_EQ(SS_asize(other, 4), 5);
  SS_adopt(other, id);
  EXPECT_EQ(SS_parent(other), id);
  // relocate answers a new id under the root that still holds the 5-entry array.
  int32_t copy = SS_relocate(other, ss_init_());
  EXPECT_EQ(SS_asize(copy, 4), 5);
  EXPECT_GT(SS_size(copy), 9);
  SS_delete(copy, 4);
  EXPECT_EQ(ih[copy + 4], 0);
  SS_balloc(id, 9, 2, 12);
  EXPECT_EQ(SS_asize(id, 9), 2);
  // Entry 2 of the buffer array points to a block whose type word, three words before its data,
  // reads -7.
  EXPECT_EQ(ih[ih[ih[id + 9] + 1] - 3], -7);
  SS_remove(copy);
  EXPECT_FALSE(Ss32::valid(copy));
}

TEST(SsValueEntries, DoublesPassByValue) {
  // Code 3 is a double spanning elements 4 and 5, so element 5 carries code 0; element 6 is a
  // double array (11).
  int32_t id = define({1, 1, 1, 8, 3, 0, 11});
  SS_putdouble(id, 4, -0.125);
  EXPECT_EQ(SS_getdouble(id, 4), -0.125);
  double out = 0;
  int32_t k4 = 4;
  ss_getdoublec_(&id, &k4, &out);
  EXPECT_EQ(out, -0.125);
  SS_alloc(id, 6, 2);
  SS_putadouble(id, 6, 2, 1e300);
  int32_t k6 = 6, two = 2;
  EXPECT_EQ(ss_getadouble_(&id, &k6, &two), 1e300);
  // Element 4 is the low half of the 64-bit value: 5 + (1 << 32).
  ih[id + 4] = 5;
  ih[id + 5] = 1;
  int64_t wide = 0;
  ss_getlongc_(&id, &k4, &wide);
  EXPECT_EQ(wide, (int64_t{1} << 32) + 5);
}

TEST(SsValueEntries, TextsGoInWithTheirLengthAndComeOutInCallerOwnedBuffers) {
  int32_t id = define({1, 1, 1, 8, 4, 12});
  // SS_puttext drops trailing blanks: 7 characters are passed and 5 are stored.
  SS_puttext(id, 4, "value  ");
  EXPECT_EQ(SS_lentext(id, 4), 5);
  EXPECT_EQ(taken(SS_gettext(id, 4)), "value");
  SS_puttext(id, 4, "");  // length 0: no text
  EXPECT_EQ(ih[id + 4], 0);
  // Even with no text stored, the getter returns a buffer holding just the NUL, which the caller
  // still frees.
  char* empty = SS_gettext(id, 4);
  EXPECT_EQ(empty[0], '\0');
  std::free(empty);
  SS_puttextc(id, 4, "kept  ");  // trailing blanks come back as stored
  EXPECT_EQ(taken(SS_gettext(id, 4)), "kept  ");

  SS_putatext(id, 5, 2, "entry ");
  EXPECT_EQ(SS_lenatext(id, 5, 2), 5);
  EXPECT_EQ(taken(SS_getatext(id, 5, 2)), "entry");
  // An entry never set and an entry beyond the array's size (7 of 2) both come back as empty
  // texts.
  EXPECT_EQ(taken(SS_getatext(id, 5, 1)), "");
  EXPECT_EQ(taken(SS_getatext(id, 5, 7)), "");

  int64_t id8 = define64({1, 1, 1, 8, 4, 12});
  S8_puttext(id8, 4, "sixty-four");
  EXPECT_EQ(taken(S8_gettext(id8, 4)), "sixty-four");
  int32_t k5 = 5, n = 3;
  // The by-reference routine takes the length explicitly rather than through strlen.
  s8_putatext_(&id8, &k5, &n, "third", 5);
  EXPECT_EQ(taken(S8_getatext(id8, 5, 3)), "third");
  EXPECT_EQ(taken(S8_getatext(id8, 5, 1)), "");
}

TEST(SsValueEntries, TextRoutinesOfTheTextArrays) {
  int32_t a = define({1, 1, 1, 8, 12, 9}), b = define({1, 1, 1, 8, 12});
  SS_putatext(a, 4, 1, "pear");
  SS_putatext(a, 4, 2, "apple");
  SS_alloc(a, 5, 2);
  SS_putnth(a, 5, 1, 1);
  SS_putnth(a, 5, 2, 2);
  // Sorting element 4 moves the companion's entries with it: apple was entry 2, so the companion's
  // first entry becomes 2.
  SS_sortaitext(a, 4, a, 5);
  EXPECT_EQ(SS_getnth(a, 5, 1), 2);
  SS_textacopy(a, 4, b, 4);
  EXPECT_EQ(taken(SS_getatext(b, 4, 1)), "apple");
  SS_putatext(b, 4, 1, "zebra");
  // b holds zebra then pear before the sort, and pear then zebra after.
  SS_sortatext(b, 4);
  EXPECT_EQ(taken(SS_getatext(b, 4, 1)), "pear");
  int32_t t1 = SS_storetext("same"), t2 = SS_storetext("same  ");
  // Stored texts that differ only by trailing blanks compare equal.
  EXPECT_EQ(SS_textcmp(t1, t2), 0);
  int32_t location = 0;
  SS_storeatext(&location, 2, "x");
  // The location receives the new text's address; two words before it lies the block's size word.
  EXPECT_EQ(ih[location - 2], 5);
  int64_t location8 = 0;
  s8_init_();
  S8_storeatext(&location8, 1, "y");
  EXPECT_EQ(i8h[location8 - 2], 1);

  int32_t c = define({1, 1, 1, 8, 4}), d = define({1, 1, 1, 8, 4});
  SS_puttext(c, 4, "t");
  // texteq answers 0 while d's text is empty and -1 once both hold "t".
  EXPECT_EQ(SS_texteq(c, 4, d, 4), 0);
  SS_puttext(d, 4, "t");
  EXPECT_EQ(SS_texteq(c, 4, d, 4), -1);

  int32_t wrap = define({1, 1, 1, 8, 12});
  SS_putatext(wrap, 4, 1, "aaa bbb");
  int32_t k4 = 4, width = 4;
  // At width 4, "aaa bbb" breaks into two entries of the text array.
  ss_break_(&wrap, &k4, &width);
  EXPECT_EQ(SS_asize(wrap, 4), 2);
}

TEST(SsValueEntries, SixtyFourBitIdsPassThroughUnchanged) {
  // In the 64-bit workspace, element 6 (code 3) holds an array of 32-bit entries, and element 7
  // has code 0.
  int64_t id = define64({1, 1, 1, 8, 9, 13, 3, 0, 15});
  EXPECT_EQ(S8_parent(id), s8_init_());
  int64_t array = S8_alloc(id, 4, 2);
  EXPECT_EQ(array, i8h[id + 4]);
  EXPECT_EQ(S8_calloc(id, 4, 3), i8h[id + 4]);
  EXPECT_EQ(S8_n(id, 4), 3);
  // Entry 1 gets a value whose low half has its top bit set: getnth returns all 64 bits, while
  // getabuf returns only the low 32, which are negative as int32_t.
  i8h[i8h[id + 4]] = (int64_t{9} << 32) | 0x80000001u;
  EXPECT_EQ(S8_getnth(id, 4, 1), (int64_t{9} << 32) | 0x80000001u);
  EXPECT_EQ(S8_getabuf(id, 4, 1), static_cast<int32_t>(0x80000001u));  // the low 32 bits

  int64_t sub = S8_defnth(id, 5, 3, 5, codes({1, 1, 1, 8, 1}).data());
  EXPECT_EQ(S8_getnth(id, 5, 3), sub);
  EXPECT_EQ(S8_parent(sub), id);
  // Removing entry 3 of the structure array shortens it from 3 entries to 2.
  EXPECT_EQ(S8_remnth(id, 5, 3), i8h[id + 5]);
  EXPECT_EQ(S8_n(id, 5), 2);

  S8_alloc(id, 6, 3);  // 32-bit entries
  // Element 6 holds a 32-bit word index, so entry 3 lies two words past it in i4h.
  i4h[i8h[id + 6] + 2] = -7;
  EXPECT_EQ(S8_getabuf(id, 6, 3), -7);
  EXPECT_EQ(failure([&] { S8_getabuf(id, 6, 5); }), "S8_getabuf: Illegal nth value");

  S8_puttype(id, 7, 1);
  EXPECT_EQ(S8_getcode(id, 7), 1);
  S8_balloc(id, 8, 1, 16);
  EXPECT_EQ(i8h[i8h[i8h[id + 8]] - 3], -7);
  EXPECT_GT(S8_size(id), 8);
  S8_delete(id, 4);
  EXPECT_EQ(i8h[id + 4], 0);
  S8_remove(id);
  EXPECT_FALSE(Ss64::valid(id));
}

TEST(SsValueEntries, DirectReaders) {
  int32_t id = define({1, 1, 1, 8, 9, 1});
  EXPECT_EQ(SS_first(), 4);
  EXPECT_EQ(SS_slength(id), 6);
  EXPECT_EQ(SS_slength(0), 0);
  SS_alloc(id, 4, 2);
  ih[ih[id + 4] + 1] = 31;
  EXPECT_EQ(SS_getabuf(id, 4, 2), 31);
  // Entry 3 of a 2-entry array, element 5 (code 1, no array) and an id outside any structure each
  // fail with their own message.
  EXPECT_EQ(failure([&] { SS_getabuf(id, 4, 3); }), "SS_getabuf: Illegal nth value");
  EXPECT_EQ(failure([&] { SS_getabuf(id, 5, 1); }), "SS_getabuf: Illegal array id");
  EXPECT_EQ(failure([&] { SS_getabuf(12345678, 4, 1); }), "SS_getabuf: Bad struct id");
}

TEST(SsValueEntries, ImagesAndStructureFilesPassThrough) {
  int32_t id = define({1, 1, 1, 8, 1});
  ih[id + 4] = 31;
  // The image is built in a block of exactly the structure's size in words.
  int32_t size = ss_size_(&id);
  int32_t base = ut_walloc_(&size);
  SS_unlocate(id, base);
  // SS_locate takes a byte address: word base, counted from 1, lies 4 * (base - 1) bytes past
  // base32().
  int32_t copy = SS_locate(UtMemory::base32() + 4 * (base - 1), 0, id, size);
  EXPECT_EQ(ih[copy + 4], 31);
  // Word 2 of the located copy holds its parent, the id passed to SS_locate.
  EXPECT_EQ(ih[copy + 2], id);
  ut_wfree_(&base);
  int32_t image[8] = {};
  // An all-zero image fails its length check in both workspaces.
  EXPECT_EQ(failure([&] { SS_locate(image, 0, id, 8); }), "SS_locate: Bad structure image (a structure has a bad length).");
  EXPECT_EQ(failure([&] { S8_locate(image, 0, 0, 4); }), "S8_locate: Bad structure image (a structure has a bad length).");
  EXPECT_EQ(failure([&] { S8_unlocate(0, 1); }), "S8_unlocate: Bad struct id");
  // An attachment that opens nothing (mode 0) keeps the name; the structure
  // files themselves are tested over the real file system.
  int32_t attachment = SS_attach(id, 0, "tree.ss");
  ASSERT_NE(attachment, 0);
  char name[16];
  // The attachment's element 4 holds the file name.
  SS_gettextc(attachment, 4, name);
  EXPECT_STREQ(name, "tree.ss");
  EXPECT_EQ(failure([&] { SS_import(id, attachment); }), "SS_import: The attachment of tree.ss has no file to read.");
  EXPECT_EQ(failure([&] { SS_export(id, attachment); }), "SS_export: Cannot FDOPEN");
  SS_commit(attachment);
  // A committed attachment is gone, so a second commit fails as a bad attachment id, as does
  // importing through a structure id that is no attachment.
  EXPECT_EQ(failure([&] { SS_commit(attachment); }), "SS_commit: Bad attachment id");
  EXPECT_EQ(failure([&] { SS_import(id, id); }), "SS_import: Bad attachment id");
}

}  // namespace
