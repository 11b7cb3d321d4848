/*
 * Tests the by-reference routines by building structures with the SsTest helpers and then reading
 * the workspace words directly through ih, i4h and i8h. The checks rely on a layout the tests show
 * over and over. ih[id + 1] holds the element count and ih[id + 2] holds the parent. An array
 * block at p keeps its type at p - 3, its size at p - 2 and its owner at p - 1. Each test starts
 * from structures it defines itself, except the registry scan, which allows for structures made
 * earlier in the process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "baselib/base/SsStructure.h"
#include "baselib/base/testing/SsTestSupport.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

using SsTest::alloc;
using SsTest::asize;
using SsTest::codes;
using SsTest::define;
using SsTest::getnth;
using SsTest::putatext;
using SsTest::putnth;
using SsTest::reports;
using SsTest::slength;

// Reads a 20-wide field and cuts the trailing blanks. An all-blank field gives npos from
// find_last_not_of, and npos + 1 wraps to 0, so the result is the empty string.
std::string entry(int32_t id, int32_t k, int32_t n) {
  std::string text = SsTest::entryField(id, k, n, 20);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}
// These wrappers take values so that call sites can pass literals. The routines themselves need
// the addresses of the arguments.
int32_t makenth(int32_t id, int32_t k, int32_t n) { return ss_makenth_(&id, &k, &n); }
int32_t remnth(int32_t id, int32_t k, int32_t n) { return ss_remnth_(&id, &k, &n); }

TEST(SsOperations, AllocateTypesTheArrayByItsCode) {
  int32_t id = define({1, 1, 1, 8, 9, 10, 11, 4, 12, 8, 13, 14, 15, 1});
  struct Case {
    int32_t k, n, type, size;
  };
  // Each case gives the element, the entry count and the expected type and size words. With three
  // entries the size is 6 for most codes and 9 for codes 11 and 14.
  Case const cases[] = {{4, 3, -9, 6},  {5, 3, -10, 6}, {6, 3, -11, 9},  {7, 3, -4, 6},  {8, 3, -12, 6},
                        {9, 3, -8, 6},  {10, 3, -13, 6}, {11, 3, -14, 9}, {12, 3, -15, 6}};
  for (Case const& c : cases) {
    int32_t k = c.k, n = c.n, clear = 0;
    int32_t p = ss_allocate_(&id, &k, &n, &clear);
    EXPECT_EQ(ih[id + c.k], p);
    EXPECT_EQ(ih[p - 3], c.type) << c.k;
    EXPECT_EQ(ih[p - 2], c.size) << c.k;
    EXPECT_EQ(ih[p - 1], id) << c.k;
  }
  // A new code table starts with the header codes; arrays of ids start cleared.
  EXPECT_EQ(static_cast<uint32_t>(ih[ih[id + 9]]), 0x11180000u);
  EXPECT_EQ(getnth(id, 10, 3), 0);
  int32_t k = 13, n = 2, clear = 0;
  // Element 13 has code 1, and allocating on it is refused with the message shown.
  EXPECT_EQ(failure([&] { ss_allocate_(&id, &k, &n, &clear); }, ":"), "SS_allocate:Illegal allocate attempt");
  // The clear flag clears integers.
  int32_t fresh = define({1, 1, 1, 8, 9});
  int32_t four = 4, many = 50, yes = 1;
  int32_t p = ss_allocate_(&fresh, &four, &many, &yes);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ih[p + i], 0);

  // The 64-bit workspace is built with s8_init_ and s8_define_. The nested block lets the code
  // vector go out of scope once the structure exists.
  int64_t id64 = 0;
  {
    int64_t root = s8_init_();
    int32_t length = 6;
    std::vector<int32_t> table = codes({1, 1, 1, 8, 3, 11});
    id64 = s8_define_(&root, &length, table.data());
  }
  int32_t five = 5, three = 3;
  int64_t position = s8_allocate_(&id64, &five, &three, &yes);
  // The position returned is odd and counts 4-byte words. (position + 1) / 2 turns it into an
  // 8-byte index, so position 7 maps to i8h[4]. The type and size header sit 3 and 2 of those
  // 8-byte slots before it.
  EXPECT_EQ(position % 2, 1);
  EXPECT_EQ(i8h[(position + 1) / 2 - 3], -3);
  EXPECT_EQ(i8h[(position + 1) / 2 - 2], 3);
}

// Calloc with the same count returns the same block and keeps its values. A different count moves
// the array, keeps the old entries that still fit and zero-fills the rest.
TEST(SsOperations, CallocKeepsTheIdOnlyForTheSameCount) {
  int32_t id = define({1, 1, 1, 8, 9, 13, 14});
  int32_t k = 4, three = 3, five = 5, one = 1;
  int32_t p = ss_calloc_(&id, &k, &three);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ih[p + i], 0);
  putnth(id, 4, 1, 7);
  putnth(id, 4, 3, 9);
  EXPECT_EQ(ss_calloc_(&id, &k, &three), p);
  int32_t q = ss_calloc_(&id, &k, &five);
  EXPECT_NE(q, p);
  // Going from three entries to five copies 7, 0, 9 and appends two zeros.
  EXPECT_EQ(std::vector<int32_t>(ih + q, ih + q + 5), (std::vector<int32_t>{7, 0, 9, 0, 0}));
  int32_t r = ss_calloc_(&id, &k, &one);
  EXPECT_NE(r, q);
  // Shrinking to one entry gives a new block whose size word is 4. That matches the 6 seen for
  // three entries, so the size word counts three more words than there are entries here.
  EXPECT_EQ(ih[r - 2], 4);
  EXPECT_EQ(ih[r], 7);

  // Shrinking a structure array removes the dropped members.
  int32_t sk = 5, two = 2, length = 4, zero = 0;
  ss_calloc_(&id, &sk, &three);
  int32_t third = 3;
  int32_t member = ss_defnth_(&id, &sk, &third, &length, &zero);
  ss_calloc_(&id, &sk, &two);
  EXPECT_EQ(slength(member), 0);

  // An SD array keeps both halves in their new places.
  int32_t sd = 6;
  int32_t s = ss_calloc_(&id, &sd, &two);
  int32_t a = ss_defnth_(&id, &sd, &one, &length, &zero);
  // The array is read back from the element after ss_defnth_, not taken from the earlier calloc
  // result.
  s = ih[id + 6];
  ih[s + 2] = 501;
  ih[s + 3] = 502;
  s = ss_calloc_(&id, &sd, &three);
  EXPECT_EQ(std::vector<int32_t>(ih + s, ih + s + 6), (std::vector<int32_t>{a, 0, 0, 501, 502, 0}));

  // The 64-bit twin resizes where the block lies.
  int64_t root = s8_init_();
  int32_t len5 = 5;
  std::vector<int32_t> table = codes({1, 1, 1, 8, 9});
  int64_t id64 = s8_define_(&root, &len5, table.data());
  // Here i8h is indexed by the returned position itself. The value 5 written there must survive a
  // same-count call and a grow to five entries.
  int64_t p64 = s8_calloc_(&id64, &k, &three);
  i8h[p64] = 5;
  EXPECT_EQ(s8_calloc_(&id64, &k, &three), p64);
  p64 = s8_calloc_(&id64, &k, &five);
  EXPECT_EQ(i8h[p64], 5);
  EXPECT_EQ(i8h[p64 + 4], 0);
}

TEST(SsOperations, MakenthInsertsAndRemnthRemovesEntries) {
  int32_t id = define({1, 1, 1, 8, 12, 11, 9});
  putatext(id, 4, 1, "first");
  putatext(id, 4, 2, "second");
  makenth(id, 4, 3);  // at count + 1: one more entry at the end
  EXPECT_EQ(asize(id, 4), 3);
  EXPECT_EQ(getnth(id, 4, 3), 0);
  makenth(id, 4, 1);  // at the front: every entry moves up
  EXPECT_EQ(asize(id, 4), 4);
  EXPECT_EQ(getnth(id, 4, 1), 0);
  EXPECT_EQ(entry(id, 4, 2), "first");
  EXPECT_EQ(entry(id, 4, 3), "second");
  EXPECT_EQ(getnth(id, 4, 4), 0);

  int32_t blocks = SsTest::liveBlocks();
  int32_t p = ih[id + 4];
  // An n past the count changes nothing and still returns the array's current block.
  EXPECT_EQ(remnth(id, 4, 7), p);  // beyond the count: nothing
  remnth(id, 4, 2);  // the text goes with its entry
  // Removing a text entry gives back its text block, so the live block count drops by one.
  EXPECT_EQ(SsTest::liveBlocks(), blocks - 1);
  EXPECT_EQ(asize(id, 4), 3);
  EXPECT_EQ(entry(id, 4, 2), "second");

  // Element 5 has code 11, so both calls leave the array alone and return it unchanged. Each call
  // only records a warning, and the hook captures those warnings in the order they were raised.
  SsTest::hookReports();
  alloc(id, 5, 2);
  p = ih[id + 5];
  EXPECT_EQ(remnth(id, 5, 1), p);
  EXPECT_EQ(makenth(id, 5, 1), p);
  EXPECT_EQ(asize(id, 5), 2);
  EXPECT_EQ(reports(), (std::vector<std::string>{"W:SS_remnth:Illegal array format for operation",
                                                 "W:SS_makenth:Illegal array format for operation"}));

  alloc(id, 6, 3);
  for (int n = 1; n <= 3; ++n) putnth(id, 6, n, n * 100);
  // Removing entry 1 shifts 200 and 300 down. Removing the rest leaves a count of 0, yet the
  // element still points at a block.
  remnth(id, 6, 1);
  EXPECT_EQ(std::vector<int32_t>({getnth(id, 6, 1), getnth(id, 6, 2)}), (std::vector<int32_t>{200, 300}));
  remnth(id, 6, 2);
  remnth(id, 6, 1);
  EXPECT_EQ(asize(id, 6), 0);
  EXPECT_NE(ih[id + 6], 0);
}

TEST(SsOperations, RemnthOfAStructureEntryRemovesIt) {
  int32_t id = define({1, 1, 1, 8, 13});
  int32_t k = 4, n = 2, length = 4, zero = 0;
  int32_t member = ss_defnth_(&id, &k, &n, &length, &zero);
  remnth(id, 4, 2);
  EXPECT_EQ(slength(member), 0);
  EXPECT_EQ(asize(id, 4), 1);
}

// The relocated copy must get new blocks for every owned array, text and substructure, each with
// the copy as its owner. Element 12 is only a reference, so the copy keeps it unchanged. Byte
// buffers and the SD second half come across as 0.
TEST(SsOperations, RelocateCopiesTheTreeButNotReferences) {
  int32_t shared = define({1, 1, 1, 8, 1});
  int32_t id = define({1, 1, 1, 8, 1, 2, 3, 0, 4, 9, 11, 5, 6, 12, 13, 14, 15, 7});
  ih[id + 4] = 41;
  ih[id + 5] = 0x40490FDB;
  ih[id + 6] = 61;
  ih[id + 7] = 62;
  SS_puttextc(id, 8, "hello");
  alloc(id, 9, 3);
  for (int n = 1; n <= 3; ++n) putnth(id, 9, n, n);
  int32_t k = 10, n = 2;
  alloc(id, 10, 2);
  double value = 6.5;
  ss_putadouble_(&id, &k, &n, &value);
  int32_t sub = define({1, 1, 1, 8, 4}, id);
  SS_puttextc(sub, 4, "inner");
  ih[id + 11] = sub;
  ih[id + 12] = shared;
  putatext(id, 13, 2, "two");
  int32_t structs = 14, one = 1, length = 5, zero = 0;
  std::vector<int32_t> table = codes({1, 1, 1, 8, 1});
  int32_t member = ss_defnth_(&id, &structs, &one, &length, table.data());
  ih[member + 4] = 99;
  int32_t sd = 15, two = 2;
  alloc(id, 15, 2);
  int32_t sdMember = ss_defnth_(&id, &sd, &two, &length, table.data());
  ih[ih[id + 15] + 2] = 800;  // a file position in the second half
  int32_t buffers = 16, bytes = 12;
  ss_balloc_(&id, &buffers, &one, &bytes);
  ih[id + 17] = 12345;  // a byte buffer is never copied
  (void)zero;
  (void)sdMember;

  int32_t parent = define({1, 1, 1, 8});
  int32_t copy = ss_relocate_(&id, &parent);
  ASSERT_NE(copy, id);
  EXPECT_EQ(ih[copy + 2], parent);
  // The copy has the same 18 elements, 0 through 17, and the loop compares each element's code
  // with the original's.
  EXPECT_EQ(ih[copy + 1], 18);
  for (int k2 = 0; k2 < 18; ++k2) {
    int32_t a = k2, b = k2;
    EXPECT_EQ(ss_getcode_(&copy, &a), ss_getcode_(&id, &b)) << k2;
  }
  EXPECT_EQ(std::vector<int32_t>(ih + copy + 4, ih + copy + 8), (std::vector<int32_t>{41, 0x40490FDB, 61, 62}));
  char text[16];
  SS_gettextc(copy, 8, text);
  EXPECT_STREQ(text, "hello");
  // Elements 8 and 9 must point at new blocks rather than sharing the original's.
  EXPECT_NE(ih[copy + 8], ih[id + 8]);
  EXPECT_NE(ih[copy + 9], ih[id + 9]);
  EXPECT_EQ(getnth(copy, 9, 3), 3);
  EXPECT_EQ(ih[ih[copy + 9] - 1], copy);
  EXPECT_EQ(ss_getadouble_(&copy, &k, &n), 6.5);
  int32_t subCopy = ih[copy + 11];
  EXPECT_NE(subCopy, sub);
  EXPECT_EQ(ih[subCopy + 2], copy);
  SS_gettextc(subCopy, 4, text);
  EXPECT_STREQ(text, "inner");
  EXPECT_EQ(ih[copy + 12], shared);  // the reference, not a copy
  EXPECT_EQ(asize(copy, 13), 2);
  EXPECT_EQ(getnth(copy, 13, 1), 0);
  EXPECT_EQ(entry(copy, 13, 2), "two");
  EXPECT_EQ(ih[getnth(copy, 13, 2) - 1], copy);
  int32_t memberCopy = getnth(copy, 14, 1);
  EXPECT_NE(memberCopy, member);
  EXPECT_EQ(ih[memberCopy + 4], 99);
  EXPECT_EQ(ih[memberCopy + 2], copy);
  int32_t sdCopy = ih[copy + 15];
  EXPECT_EQ(ih[sdCopy], 0);
  EXPECT_NE(ih[sdCopy + 1], 0);
  EXPECT_EQ(ih[sdCopy + 3], 0);  // the second half stays 0
  EXPECT_EQ(asize(copy, 16), 1);
  EXPECT_EQ(getnth(copy, 16, 1), 0);
  EXPECT_EQ(ih[copy + 17], 0);

  // Removing the copy leaves the original whole.
  int32_t blocks = SsTest::liveBlocks();
  ss_remove_(&copy);
  EXPECT_LT(SsTest::liveBlocks(), blocks);
  EXPECT_EQ(slength(shared), 5);
  // The 12345 placed in element 17 is cleared before verifyc runs on the original.
  ih[id + 17] = 0;
  EXPECT_EQ(ss_verifyc_(&id), 0);
  // Relocating id 0, or a structure that has already been removed, returns 0 and makes no copy.
  int32_t zeroId = 0;
  EXPECT_EQ(ss_relocate_(&zeroId, &parent), 0);
  int32_t gone = sub;
  ss_remove_(&gone);
  ih[id + 11] = 0;
  EXPECT_EQ(ss_relocate_(&gone, &parent), 0);
}

// Entry 3 of the packed array is read through i4h at position + 2, because positions count 4-byte
// words from the array start.
TEST(SsOperations, RelocateOfThe64BitWorkspaceCopiesPackedArrays) {
  int64_t root = s8_init_();
  int32_t length = 6;
  std::vector<int32_t> table = codes({1, 1, 1, 8, 3, 12});
  int64_t id = s8_define_(&root, &length, table.data());
  int32_t k = 4, three = 3;
  int64_t position = s8_alloc_(&id, &k, &three);
  i4h[position + 2] = -77;
  int32_t five = 5, two = 2;
  s8_putatext_(&id, &five, &two, "texts", 5);
  int64_t copy = s8_relocate_(&id, &root);
  int64_t copied = i8h[copy + 4];
  EXPECT_NE(copied, position);
  EXPECT_EQ(copied % 2, 1);
  EXPECT_EQ(i4h[copied + 2], -77);
  std::string field(5, '?');
  s8_getatext_(&field[0], 5, &copy, &five, &two);
  EXPECT_EQ(field, "texts");
  EXPECT_EQ(s8_verifyc_(&copy), 0);
}

TEST(SsOperations, AdoptarrayMovesTheArrayAndItsMembers) {
  int32_t source = define({1, 1, 1, 8, 9, 13, 12});
  int32_t target = define({1, 1, 1, 8, 9, 13, 12});
  alloc(source, 4, 3);
  putnth(source, 4, 2, 22);
  alloc(target, 4, 10);
  int32_t blocks = SsTest::liveBlocks();
  int32_t p = ih[source + 4];
  int32_t sk = 4, tk = 4;
  // The block itself moves to the target element, and the source element is zeroed. The owner word
  // becomes the target. The target's own ten-entry array is freed first, so one block fewer is
  // live.
  ss_adoptarray_(&source, &sk, &target, &tk);
  EXPECT_EQ(ih[target + 4], p);
  EXPECT_EQ(ih[source + 4], 0);
  EXPECT_EQ(ih[p - 1], target);
  EXPECT_EQ(getnth(target, 4, 2), 22);
  EXPECT_EQ(SsTest::liveBlocks(), blocks - 1);  // the target's own array was freed first

  int32_t s5 = 5, one = 1, length = 4, zero = 0;
  int32_t member = ss_defnth_(&source, &s5, &one, &length, &zero);
  // For an array of structures, each member's parent word is rewritten to the target as well.
  ss_adoptarray_(&source, &s5, &target, &s5);
  EXPECT_EQ(ih[member + 2], target);
  EXPECT_EQ(getnth(target, 5, 1), member);

  // Element 6 holds a text array, which is refused. Pairing it with element 5 is refused for
  // mismatched codes, which is a different message.
  int32_t s6 = 6;
  putatext(source, 6, 1, "x");
  EXPECT_EQ(failure([&] { ss_adoptarray_(&source, &s6, &target, &s6); }, ":"),
            "SS_adoptarray:SS_adoptarray only works for int(*), float(*), double(*) and point(*).");
  EXPECT_EQ(failure([&] { ss_adoptarray_(&source, &s6, &target, &s5); }, ":"),
            "SS_adoptarray:The array codes for the adopter and adoptee do not match.");
  // Onto itself: nothing changes.
  ss_adoptarray_(&target, &tk, &target, &tk);
  EXPECT_EQ(ih[target + 4], p);
  EXPECT_EQ(ss_verifyc_(&target), 0);
}

// The first subdefine fills parent element 5. Each later one is hung from element link (4) of the
// previous structure, and its parent word names that previous structure rather than the parent.
TEST(SsOperations, SubdefineAppendsToTheChain) {
  int32_t parent = define({1, 1, 1, 8, 1, 5});
  int32_t k = 5, link = 4, length = 6;
  std::vector<int32_t> table = codes({1, 1, 1, 8, 5, 1});
  int32_t first = ss_subdefine_(&parent, &k, &link, &length, table.data());
  int32_t second = ss_subdefine_(&parent, &k, &link, &length, table.data());
  int32_t third = ss_subdefine_(&parent, &k, &link, &length, table.data());
  EXPECT_EQ(ih[parent + 5], first);
  EXPECT_EQ(ih[first + 4], second);
  EXPECT_EQ(ih[second + 4], third);
  EXPECT_EQ(ih[third + 4], 0);
  EXPECT_EQ(ih[first + 2], parent);
  EXPECT_EQ(ih[second + 2], first);
  EXPECT_EQ(ih[third + 2], second);
  EXPECT_EQ(ss_getcode_(&third, &link), 5);
  int32_t blocks = SsTest::liveBlocks();
  // Removing the parent reaches all three structures through their links, and the live count drops
  // by the eight blocks the test expects.
  ss_remove_(&parent);  // the chain is owned through its links
  EXPECT_EQ(SsTest::liveBlocks(), blocks - 8);
}

TEST(SsOperations, ByteBuffersOfABufferArray) {
  int32_t id = define({1, 1, 1, 8, 15});
  // 13 bytes round up to 4 words, and the size word adds 3 to give 7.
  int32_t k = 4, two = 2, bytes = 13;
  ss_balloc_(&id, &k, &two, &bytes);
  EXPECT_EQ(asize(id, 4), 2);
  int32_t b = getnth(id, 4, 2);
  EXPECT_EQ(ih[b - 3], -7);
  EXPECT_EQ(ih[b - 2], 4 + 3);
  EXPECT_EQ(ih[b - 1], id);
  int32_t blocks = SsTest::liveBlocks();
  // Calling balloc again for the same entry keeps the live block count unchanged.
  ss_balloc_(&id, &k, &two, &bytes);  // the old buffer of the entry is given back
  EXPECT_EQ(SsTest::liveBlocks(), blocks);
  EXPECT_NE(getnth(id, 4, 2), 0);
  EXPECT_EQ(ss_verifyc_(&id), 0);
}

TEST(SsOperations, CodeTablesLoadMatchAndTakeMoreCodes) {
  int32_t id = define({1, 1, 1, 8, 9, 9});
  std::vector<int32_t> same = codes({1, 1, 1, 8, 9, 9});
  std::vector<int32_t> other = codes({1, 1, 1, 8, 9, 10});
  int32_t six = 6, five = 5;
  // smatch returns -1 on a match and 0 otherwise. Comparing only the first five codes against a
  // six-code table counts as a mismatch.
  EXPECT_EQ(ss_smatch_(&id, &six, same.data()), -1);
  EXPECT_EQ(ss_smatch_(&id, &six, other.data()), 0);
  EXPECT_EQ(ss_smatch_(&id, &five, same.data()), 0);
  std::vector<int32_t> load = codes({0, 0, 0, 0, 4, 2});
  ss_bitload_(&id, load.data());
  EXPECT_EQ(ss_smatch_(&id, &six, codes({1, 1, 1, 8, 4, 2}).data()), -1);
  int32_t three = 3, j = 5, code = 1;
  ss_putcode_(&id, &three, &j, &code);  // or-ed in: 2 | 1
  int32_t element = 5;
  EXPECT_EQ(ss_getcode_(&id, &element), 3);
  // A table of its own in an element.
  int32_t holder = define({1, 1, 1, 8, 8});
  int32_t four = 4, two = 2;
  // The expected words fit 4-bit codes packed eight to a word from the high end. The 1, 1, 1, 8
  // header gives 0x11180000. j = 9 falls in word 1 at the second nibble, giving 0x07000000. Two
  // words hold codes 0 through 15, so j = 16 throws.
  int32_t table = ss_allocb_(&holder, &four, &two);
  EXPECT_EQ(ih[table - 3], -8);
  EXPECT_EQ(ih[table - 2], 5);
  EXPECT_EQ(static_cast<uint32_t>(ih[table]), 0x11180000u);
  EXPECT_EQ(ih[table + 1], 0);
  int32_t nine = 9, seven = 7;
  ss_putcode_(&holder, &four, &nine, &seven);
  EXPECT_EQ(static_cast<uint32_t>(ih[table + 1]), 0x07000000u);
  int32_t beyond = 16;
  EXPECT_THROW(ss_putcode_(&holder, &four, &beyond, &seven), UtlExcept);
  int32_t id2 = id;
  EXPECT_EQ(ss_smatch_(&id2, &six, codes({1, 1, 1, 8, 4, 3}).data()), -1);
}

TEST(SsOperations, AdoptChangesTheParentAndLeavesTheRegistry) {
  int32_t root = ss_init_();
  int32_t length = 4, zero = 0;
  int32_t top = ss_def_(&length, &zero);
  int32_t k = 5, n = 1;
  // The registry slot it took (earlier structures of the process hold others).
  while (n < ss_asize_(&root, &k) && ss_getnth_(&root, &k, &n) != top) ++n;
  EXPECT_EQ(ss_getnth_(&root, &k, &n), top);
  int32_t parent = define({1, 1, 1, 8});
  ss_adopt_(&top, &parent);
  EXPECT_EQ(ss_parent_(&top), parent);
  // After adopt, the registry slot is cleared and the parent word names the new owner.
  EXPECT_EQ(ss_getnth_(&root, &k, &n), 0);
  // Setting workspace word 2 turns on the checks behind the two failures below. It is reset right
  // after them.
  ih[2] = 1;  // debug checks
  int32_t bogus = parent + 1;
  EXPECT_EQ(failure([&] { ss_adopt_(&top, &bogus); }, ":"), "SS_adopt:Illegal new parent id");
  EXPECT_EQ(failure([&] { ss_adopt_(&bogus, &parent); }, ":"), "SS_adopt:Illegal struct id");
  ih[2] = 0;

  int64_t root64 = s8_init_();
  int64_t a = 0, b = 0;
  {
    std::vector<int32_t> table = codes({1, 1, 1, 8});
    a = s8_define_(&root64, &length, table.data());
    b = s8_define_(&root64, &length, table.data());
  }
  s8_adopt_(&a, &b);
  EXPECT_EQ(s8_parent_(&a), b);
  s8_null_(&a);
}

TEST(SsOperations, UnallocAcceptsTheOwnerOrTheFreeStandingMark) {
  int32_t id = define({1, 1, 1, 8, 9, 12});
  alloc(id, 4, 2);
  alloc(id, 5, 2);
  int32_t other = define({1, 1, 1, 8});
  // Writing a different owner into the array's owner word makes unalloc refuse the array.
  ih[ih[id + 4] - 1] = other;
  int32_t k = 4;
  EXPECT_EQ(failure([&] { ss_unalloc_(&id, &k); }, ":"), "SS_unalloc:Illegal array id");
  ih[ih[id + 4] - 1] = id;
  ss_unalloc_(&id, &k);
  EXPECT_EQ(ih[id + 4], 0);
  // With this owner mark, unalloc still frees the block.
  ih[ih[id + 5] - 1] = -4997642;
  int32_t five = 5;
  int32_t blocks = SsTest::liveBlocks();
  ss_unalloc_(&id, &five);
  EXPECT_EQ(ih[id + 5], 0);
  EXPECT_EQ(SsTest::liveBlocks(), blocks - 1);
}

TEST(SsOperations, DirectAccessToTheWorkspace) {
  int32_t root = ss_init_();
  ss_ih_();
  EXPECT_EQ(ss_base_(), root);
  EXPECT_EQ(ih[1], root);
  // ss_loc_ returns the base address, which ih + 1 must equal.
  EXPECT_EQ(reinterpret_cast<char*>(ih + 1), static_cast<char*>(ss_loc_()));
  int32_t id = define({1, 1, 1, 8, 2});
  // rh and ih view the same words, so a float written through rh reads back bit for bit through
  // ih.
  rh[id + 4] = 1.25f;
  float value;
  std::memcpy(&value, &ih[id + 4], 4);
  EXPECT_EQ(value, 1.25f);
  ih[id + 4] = 7;
  // The structure has elements 0 to 4, so word id + 5 is the block's trailer. Zeroing it makes
  // UT_memvalid return 0, and it is put back before anything else runs.
  ih[id + 5] = 0;  // not an element: the block's trailer follows
  EXPECT_EQ(UT_memvalid(&ih[id]), 0);
  ih[id + 5] = UtMemory::trailerWord;
  int64_t root64 = s8_init_();
  EXPECT_EQ(s8_base_(), root64);
  int64_t saved = i8h[1];
  // Passing the address of i8h[1] rebuilds the views on the same base. i8h[1] therefore reads the
  // same word afterwards.
  s8_ih_(&i8h[1]);
  EXPECT_EQ(i8h[1], saved);
}

}  // namespace
