/*
 * Exercises the structure system of both workspaces through its C entry points, and reads the
 * workspace words directly through ih and i8h to check headers, block layouts and registry
 * entries. The SsTest helpers build structures and code tables, and the small wrappers below pass
 * plain values by address as the entry points require. All cases share the process-wide
 * workspaces, so the root and its registry carry over from case to case. A case that changes
 * shared state, such as the debug word ih[2] or a block type word, puts it back before it ends.
 * Errors come back either as a thrown UtlExcept, whose method and reason are checked, or as report
 * lines captured after SsTest::hookReports.
 */
#include "baselib/base/SsStructure.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/testing/SsTestSupport.h"
#include "baselib/base/testing/TestDoubles.h"
#include "utility/UtlExcept.h"

namespace {

using SsTest::alloc;
using SsTest::asize;
using SsTest::codes;
using SsTest::define64;
using SsTest::define;
using SsTest::getnth;
using SsTest::putatext;
using SsTest::putnth;
using SsTest::puttext;
using SsTest::reports;
using SsTest::slength;

// The value every common-area word from 3 to 20 of both workspaces is expected to hold once the
// workspace has been initialized.
constexpr int32_t guard = 0x1DEADBAD;

// A structure under the root with one code per element (header codes included).

int32_t code(int32_t id, int32_t k) { return ss_getcode_(&id, &k); }
int32_t lentext(int32_t id, int32_t k) { return ss_lentext_(&id, &k); }
void del(int32_t id, int32_t k) { ss_delete_(&id, &k); }
void removeStructure(int32_t id) { ss_remove_(&id); }
// Builds a code table from the list and defines a new structure as entry n of array element k of
// id; the length passed is the number of codes.
int32_t defnth(int32_t id, int32_t k, int32_t n, std::initializer_list<int> codeList) {
  int32_t length = static_cast<int32_t>(codeList.size());
  std::vector<int32_t> table = codes(codeList);
  return ss_defnth_(&id, &k, &n, &length, table.data());
}

// --- the workspaces --------------------------------------------------------

TEST(SsStructure, InitStartsEachWorkspaceOnce) {
  // With MACHINE unset, the machine word at element 4 of the root is expected to read 0 further
  // down.
  unsetenv("MACHINE");
  int32_t root = ss_init_();
  // A second call starts nothing new and hands back the same root id.
  EXPECT_EQ(ss_init_(), root);
  ASSERT_NE(ih, nullptr);
  // Word 1 of the common area holds the root id and word 2 the debug word, which stays 0 unless a
  // case switches it on.
  EXPECT_EQ(ih[1], root);
  EXPECT_EQ(ih[2], 0);
  for (int i = 3; i <= 20; ++i) EXPECT_EQ(ih[i], guard) << i;
  // Every structure header starts with its own id, then its length in elements, then its parent;
  // the root has no parent, so word 2 is 0.
  EXPECT_EQ(ih[root], root);
  EXPECT_EQ(ih[root + 1], 7);
  EXPECT_EQ(ih[root + 2], 0);
  // Root codes: three integer header words, the code table, an integer machine word and two struct
  // arrays, the first of which is the registry.
  std::vector<int> expected = {1, 1, 1, 8, 1, 13, 13};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(code(root, k), expected[k]) << k;
  EXPECT_EQ(ih[root + 4], 0);
  // The registry array at element 5 starts out with room for 10 entries.
  EXPECT_EQ(asize(root, 5), 10);
  EXPECT_EQ(ss_base_(), root);
  // ss_loc_ yields the address of word 1 of the workspace, not of word 0.
  EXPECT_EQ(static_cast<char*>(ss_loc_()), reinterpret_cast<char*>(ih + 1));
  int32_t copy = 0;
  SS_initc(&copy);
  EXPECT_EQ(copy, root);

  // The 64-bit root gives its struct array at element 6 ten entries and leaves element 5
  // unallocated, which is why asize reports 0 there.
  int64_t root64 = s8_init_();
  EXPECT_EQ(s8_init_(), root64);
  ASSERT_NE(i8h, nullptr);
  EXPECT_EQ(i8h[1], root64);
  EXPECT_EQ(i8h[2], 0);
  for (int i = 3; i <= 20; ++i) EXPECT_EQ(i8h[i], guard) << i;
  EXPECT_EQ(s8_base_(), root64);
  int32_t six = 6, five = 5, four = 4;
  EXPECT_EQ(s8_getcode_(&root64, &six), 13);
  EXPECT_EQ(s8_asize_(&root64, &six), 10);
  EXPECT_EQ(s8_asize_(&root64, &five), 0);
  EXPECT_EQ(i8h[root64 + 4], 0);
  (void)four;
  // The 32-bit view of the 64-bit workspace: i8h(q) is i4h(2q - 1).
  EXPECT_EQ(reinterpret_cast<char*>(&i8h[root64]), reinterpret_cast<char*>(&i4h[2 * root64 - 1]));
  // The real and double views share storage with the integer views, so a word can be read either
  // way at the same index.
  EXPECT_EQ(reinterpret_cast<char*>(r8h), reinterpret_cast<char*>(i8h));
  EXPECT_EQ(reinterpret_cast<char*>(rh), reinterpret_cast<char*>(ih));
}

TEST(SsStructure, MachineSun4GivesOne) {
  // The MACHINE cases rely on each ss_init_ call rewriting the root's machine word from the
  // environment: sun4 gives 1, convex 2, anything else 0.
  setenv("MACHINE", "sun4", 1);
  int32_t root = ss_init_();
  EXPECT_EQ(ih[root + 4], 1);
}

TEST(SsStructure, MachineConvexGivesTwo) {
  setenv("MACHINE", "convex", 1);
  int32_t root = ss_init_();
  EXPECT_EQ(ih[root + 4], 2);
}

TEST(SsStructure, OtherMachinesGiveZero) {
  setenv("MACHINE", "linux", 1);
  int32_t root = ss_init_();
  EXPECT_EQ(ih[root + 4], 0);
}

TEST(SsStructure, DefineFillsTheHeaderAndTheHeaderCodes) {
  // All six codes are 0 here, so the checks below show the header codes that define supplies on
  // its own.
  int32_t id = define({0, 0, 0, 0, 0, 0});
  EXPECT_EQ(ih[id], id);
  EXPECT_EQ(ih[id + 1], 6);
  EXPECT_EQ(ih[id + 2], ss_init_());
  EXPECT_EQ(ss_parent_(&id), ss_init_());
  EXPECT_EQ(slength(id), 6);
  // Elements 0 to 2 read as integers and element 3 as the code table even though the table passed
  // in held 0 there.
  std::vector<int> expected = {1, 1, 1, 8, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(code(id, k), expected[k]) << k;
  EXPECT_EQ(ih[id + 4], 0);
  EXPECT_EQ(ih[id + 5], 0);
  // A table of 20 codes takes three code words.
  int32_t wide = define({1, 1, 1, 8, 9, 9, 9, 9, 10, 10, 10, 10, 12, 12, 12, 12, 2, 2, 2, 15});
  EXPECT_EQ(code(wide, 8), 10);
  EXPECT_EQ(code(wide, 16), 2);
  EXPECT_EQ(code(wide, 19), 15);
  // The word two before a block's data holds the data length plus the three header words (type,
  // length, owner), so the 20-code table's three code words give 3 + 3.
  EXPECT_EQ(ih[ih[wide + 3] - 2], 3 + 3);
}

TEST(SsStructure, ShortStructuresAndBadIdsFailTheCall) {
  int32_t root = ss_init_();
  int32_t three = 3, zero = 0;
  // Fewer than the four header elements cannot form a structure, so length 3 is refused.
  EXPECT_THROW(ss_define_(&root, &three, &zero), UtlExcept);
  int32_t id = define({1, 1, 1, 8, 1});
  // id + 1 does not hold its own index, so any call given it fails as a bad struct id, while
  // element 5 of a five-element structure is past its last element.
  int32_t bogus = id + 1, five = 5, four = 4;
  try {
    ss_getcode_(&bogus, &four);
    ADD_FAILURE();
  } catch (UtlExcept const& e) {
    EXPECT_STREQ(e.getMethod().c_str(), "SS_getcode");
    EXPECT_STREQ(e.getReason().c_str(), "Bad struct id");
  }
  try {
    ss_getcode_(&id, &five);
    ADD_FAILURE();
  } catch (UtlExcept const& e) {
    EXPECT_STREQ(e.getReason().c_str(), "Illegal element number 5");
  }
  // For an id far outside the workspace, text calls throw, but slength and size just report 0.
  int32_t far = 0x7FFFFFF0;
  EXPECT_THROW(ss_lentext_(&far, &four), UtlExcept);
  EXPECT_EQ(slength(far), 0);
  EXPECT_EQ(ss_size_(&far), 0);
}

// --- arrays ----------------------------------------------------------------

TEST(SsStructure, AllocKeepsTheIdForTheSameCountAndAThreeWordBlockForNone) {
  int32_t id = define({1, 1, 1, 8, 9});
  // For an int array, the three words before the data hold minus the code (-9), the entries plus
  // three (4 + 3 = 7) and the owning structure's id.
  int32_t p = alloc(id, 4, 4);
  EXPECT_EQ(ih[id + 4], p);
  EXPECT_EQ(ih[p - 3], -9);
  EXPECT_EQ(ih[p - 2], 7);
  EXPECT_EQ(ih[p - 1], id);
  EXPECT_EQ(alloc(id, 4, 4), p);
  // An empty array is a real block with no data words, so the element becomes non-zero while asize
  // and n both give 0.
  int32_t empty = alloc(id, 4, 0);
  EXPECT_NE(ih[id + 4], 0);
  EXPECT_EQ(ih[empty - 2], 3);
  EXPECT_EQ(asize(id, 4), 0);
  int32_t k = 4;
  EXPECT_EQ(ss_n_(&id, &k), 0);
  // asize accepts id 0 and answers 0 instead of failing; a negative count makes alloc throw.
  int32_t zero = 0;
  EXPECT_EQ(ss_asize_(&zero, &k), 0);
  int32_t negative = -1;
  EXPECT_THROW(ss_alloc_(&id, &k, &negative), UtlExcept);
}

TEST(SsStructure, GrowingAnIntArrayKeepsOldEntriesAndClearsNewOnes) {
  // Dirty memory first, so that clearing is visible.
  for (int i = 0; i < 50; ++i) {
    // Freed blocks full of -1 make it likely that the later allocation reuses dirty memory, so
    // zero entries after growing show real clearing.
    auto* junk = static_cast<int32_t*>(UT_alloc(8));
    for (int j = 0; j < 8; ++j) junk[j] = -1;
    UT_free(junk);
  }
  int32_t id = define({1, 1, 1, 8, 9});
  alloc(id, 4, 2);
  putnth(id, 4, 1, 11);
  putnth(id, 4, 2, 22);
  // Growing from 2 to 5 copies entries 1 and 2 into the new block and zeroes entries 3 to 5.
  alloc(id, 4, 5);
  std::vector<int32_t> entries;
  for (int n = 1; n <= 5; ++n) entries.push_back(getnth(id, 4, n));
  EXPECT_EQ(entries, (std::vector<int32_t>{11, 22, 0, 0, 0}));
  // Shrinking to one entry keeps entry 1; entry 2 then lies past the array and getnth gives 0 for
  // it without complaint.
  alloc(id, 4, 1);
  EXPECT_EQ(getnth(id, 4, 1), 11);
  EXPECT_EQ(getnth(id, 4, 2), 0);  // beyond the array
}

TEST(SsStructure, SdArrayHalvesMoveWithTheSize) {
  // An SD array keeps two halves of asize words each: structure ids first, then one word per entry
  // that is not a structure (here file positions).
  int32_t id = define({1, 1, 1, 8, 14});
  alloc(id, 4, 3);
  int32_t a = defnth(id, 4, 1, {1, 1, 1, 8, 1});
  int32_t b = defnth(id, 4, 2, {1, 1, 1, 8, 1});
  int32_t c = defnth(id, 4, 3, {1, 1, 1, 8, 1});
  int32_t p = ih[id + 4];
  // Three entries take six data words, so the length word reads 3 + 6.
  EXPECT_EQ(ih[p - 2], 3 + 6);
  ih[p + 3] = 101;  // second half: file positions x, y, z
  ih[p + 4] = 102;
  ih[p + 5] = 103;
  int32_t blocks = SsTest::liveBlocks();

  // Shrinking to 2 removes the structure in the dropped entry 3 and keeps the first two words of
  // each half, moving the second half down to follow the new first half.
  p = alloc(id, 4, 2);
  EXPECT_EQ(std::vector<int32_t>(ih + p, ih + p + 4), (std::vector<int32_t>{a, b, 101, 102}));
  EXPECT_EQ(slength(c), 0);  // removed
  EXPECT_EQ(SsTest::liveBlocks(), blocks - 2);
  EXPECT_EQ(asize(id, 4), 2);

  // Growing to 4 puts zeros after each half, so 101 and 102 now start at data word 4 instead of 2.
  p = alloc(id, 4, 4);
  EXPECT_EQ(std::vector<int32_t>(ih + p, ih + p + 8), (std::vector<int32_t>{a, b, 0, 0, 101, 102, 0, 0}));
  EXPECT_EQ(asize(id, 4), 4);
  int32_t k = 4;
  // ss_n_ counts data words, twice asize for an SD array, and the surviving member a stays whole.
  EXPECT_EQ(ss_n_(&id, &k), 8);
  EXPECT_EQ(slength(a), 5);
}

TEST(SsStructure, DoubleArraysCountTwoWordsPerEntry) {
  // Code 11 arrays hold two words per entry, and element 5 is a double element whose second word
  // is element 6.
  int32_t id = define({1, 1, 1, 8, 11, 3, 0});
  alloc(id, 4, 5);
  int32_t k = 4;
  // Five double entries take ten data words, while asize still counts entries.
  EXPECT_EQ(ss_n_(&id, &k), 10);
  EXPECT_EQ(asize(id, 4), 5);
  int32_t n = 3;
  double value = -2.75e100;
  ss_putadouble_(&id, &k, &n, &value);
  EXPECT_EQ(ss_getadouble_(&id, &k, &n), value);
  int32_t six = 6;
  // Entry 6 lies past the five allocated entries, so reading it throws instead of returning 0.
  EXPECT_THROW(ss_getadouble_(&id, &k, &six), UtlExcept);
  // A double element: the value's low word first.
  int32_t five = 5;
  double element = 1.5;
  ss_putdouble_(&id, &five, &element);
  EXPECT_EQ(ss_getdouble_(&id, &five), 1.5);
  uint64_t bits;
  std::memcpy(&bits, &element, 8);
  // The element word holds the low 32 bits of the double and the next element the high 32 bits.
  EXPECT_EQ(static_cast<uint32_t>(ih[id + 5]), static_cast<uint32_t>(bits));
  EXPECT_EQ(static_cast<uint32_t>(ih[id + 6]), static_cast<uint32_t>(bits >> 32));
  // ss_getlong_ joins the same two words into one 64-bit integer, low word first.
  EXPECT_EQ(ss_getlong_(&id, &five), static_cast<int64_t>(bits));
  // The element after a double is the last one: no room for the value.
  int32_t last = 6;
  EXPECT_THROW(ss_getdouble_(&id, &last), UtlExcept);

  int64_t id64 = define64({1, 1, 1, 8, 10});
  int32_t count = 5;
  s8_alloc_(&id64, &k, &count);
  // In the 64-bit workspace a float array of five entries reports five data words as well as five
  // entries.
  EXPECT_EQ(s8_n_(&id64, &k), 5);
  EXPECT_EQ(s8_asize_(&id64, &k), 5);
}

TEST(SsStructure, NthEntriesReportBadPositions) {
  // Captures report lines so that the checks below can tell errors and warnings apart from silent
  // zeros.
  SsTest::hookReports();
  int32_t id = define({1, 1, 1, 8, 9, 13});
  alloc(id, 4, 3);
  putnth(id, 4, 3, 33);
  EXPECT_EQ(getnth(id, 4, 3), 33);
  // Reading one past the end returns 0 with no report, unlike entry 0, which reports an illegal
  // nth value.
  EXPECT_EQ(getnth(id, 4, 4), 0);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(getnth(id, 4, 0), 0);
  EXPECT_EQ(reports(), (std::vector<std::string>{"E:SS_getnth:Illegal nth value"}));
  EXPECT_EQ(getnth(id, 5, 1), 0);  // empty element
  int32_t k = 4, n = 4, value = 1;
  // Storing past the end throws instead of growing an int array.
  EXPECT_THROW(ss_putnth_(&id, &k, &n, &value), UtlExcept);

  // Elements that hold no array: the code table, a sub-structure, a
  // reference, an integer that happens to hold an id, a text (its own, or a
  // word that holds another structure's id). The structures stay whole.
  int32_t holder = define({1, 1, 1, 8, 5, 6, 1, 4});
  // other, defined under holder, has its id placed in elements of holder whose codes are not
  // arrays, so each attempt below has a real block word to be tempted by.
  int32_t other = define({1, 1, 1, 8, 1}, holder);
  for (int32_t e : {4, 5, 6}) ih[holder + e] = other;
  puttext(holder, 7, "text");
  int32_t textHolder = define({1, 1, 1, 8, 4});
  ih[textHolder + 4] = other;
  struct Target {
    int32_t id, k;
  };
  for (Target t : {Target{holder, 3}, Target{holder, 4}, Target{holder, 5}, Target{holder, 6}, Target{holder, 7},
                   Target{textHolder, 4}}) {
    SCOPED_TRACE(t.k);
    int32_t one = 1;
    try {
      ss_putnth_(&t.id, &t.k, &one, &value);
      ADD_FAILURE() << "stored";
    } catch (UtlExcept const& x) {
      EXPECT_STREQ(x.getMethod().c_str(), "SS_putnth");
      EXPECT_STREQ(x.getReason().c_str(), "Illegal array id");
    }
    // Each refused store must leave other's first word intact, showing nothing was written into it
    // as if it were an array.
    EXPECT_EQ(ih[other], other);
  }
  ih[textHolder + 4] = 0;
  // The holder's first code word is still the one define wrote, so the refused stores into element
  // 3 did not touch the code table.
  EXPECT_EQ(static_cast<uint32_t>(ih[ih[holder + 3]]), 0x11185614u);

  int64_t id64 = define64({1, 1, 1, 8, 9});
  int32_t two = 2, one = 1, minusFive = -5;
  s8_alloc_(&id64, &k, &two);
  // The 32-bit value is stored in a 64-bit entry and comes back as -5, keeping its sign.
  s8_putnth_(&id64, &k, &one, &minusFive);
  EXPECT_EQ(s8_getnth_(&id64, &k, &one), -5);
  int64_t big = int64_t(1) << 40;
  // s8_putnth8_ stores a full 64-bit value, here 2 to the 40th, which a 32-bit entry could not
  // hold.
  s8_putnth8_(&id64, &k, &two, &big);
  EXPECT_EQ(s8_getnth_(&id64, &k, &two), big);
}

TEST(SsStructure, DefnthGrowsTheArrayAndRefusesATakenEntry) {
  int32_t id = define({1, 1, 1, 8, 13});
  // Defining entry 3 of an unallocated struct array allocates it with exactly three entries.
  int32_t a = defnth(id, 4, 3, {1, 1, 1, 8, 1});
  EXPECT_EQ(asize(id, 4), 3);
  EXPECT_EQ(getnth(id, 4, 3), a);
  // The new structure's parent word names the structure that owns the array, not the array block.
  EXPECT_EQ(ih[a + 2], id);
  try {
    defnth(id, 4, 3, {1, 1, 1, 8});
    ADD_FAILURE();
  } catch (UtlExcept const& e) {
    EXPECT_STREQ(e.getMethod().c_str(), "SS_defnth");
    EXPECT_STREQ(e.getReason().c_str(), "nth struct already defined");
  }
}

TEST(SsStructure, DelnthClearsEveryMatchAndRemovesTheStructureOnce) {
  int32_t id = define({1, 1, 1, 8, 13, 9});
  int32_t a = defnth(id, 4, 1, {1, 1, 1, 8});
  int32_t b = defnth(id, 4, 2, {1, 1, 1, 8});
  alloc(id, 4, 3);
  // Entry 3 is a second copy of a's id, so ss_delnth_ has two matches to clear.
  putnth(id, 4, 3, a);
  int32_t k = 4;
  // Every entry equal to a is cleared, but a itself is removed only once, after which slength
  // gives 0 for it.
  ss_delnth_(&id, &k, &a);
  EXPECT_EQ(getnth(id, 4, 1), 0);
  EXPECT_EQ(getnth(id, 4, 2), b);
  EXPECT_EQ(getnth(id, 4, 3), 0);
  EXPECT_EQ(slength(a), 0);
  // Other arrays: entries cleared, nothing removed.
  alloc(id, 5, 2);
  putnth(id, 5, 2, b);
  int32_t five = 5;
  // In an int array only the matching entries are cleared; b stays a four-element structure.
  ss_delnth_(&id, &five, &b);
  EXPECT_EQ(getnth(id, 5, 2), 0);
  EXPECT_EQ(slength(b), 4);
}

// --- texts -----------------------------------------------------------------

TEST(SsStructure, TextsAreStoredWithoutTrailingBlanks) {
  int32_t id = define({1, 1, 1, 8, 4, 4});
  // Trailing blanks are stripped before storing, so "abc  " keeps three characters.
  puttext(id, 4, "abc  ");
  EXPECT_EQ(lentext(id, 4), 3);
  // Reading pads the field with blanks up to its length and cuts the text off if the field is
  // shorter.
  EXPECT_EQ(SsTest::field(ss_gettext_, id, 4, 5), "abc  ");
  EXPECT_EQ(SsTest::field(ss_gettext_, id, 4, 2), "ab");
  EXPECT_EQ(SsTest::field(ss_gettextn_, id, 4, 4), "abc ");
  int32_t p = ih[id + 4];
  EXPECT_EQ(ih[p - 3], -4);
  EXPECT_EQ(ih[p - 2], 3 + 2);  // count word and one word of characters
  char buffer[8];
  SS_gettextc(id, 4, buffer);
  EXPECT_STREQ(buffer, "abc");

  puttext(id, 4, "a text of twenty-three!");
  EXPECT_EQ(SsTest::field(ss_gettext_, id, 4, 23), "a text of twenty-three!");
  // A text that is all blanks frees the element's block and leaves the element 0, and it reads
  // back as blanks.
  puttext(id, 4, "     ");
  EXPECT_EQ(ih[id + 4], 0);
  EXPECT_EQ(lentext(id, 4), 0);
  EXPECT_EQ(SsTest::field(ss_gettext_, id, 4, 3), "   ");
  SS_gettextc(id, 4, buffer);
  EXPECT_STREQ(buffer, "");

  // SS_puttextc keeps an empty text as a block with a zero count and one data word instead of
  // clearing the element.
  SS_puttextc(id, 5, "");
  EXPECT_NE(ih[id + 5], 0);
  EXPECT_EQ(lentext(id, 5), 0);
  EXPECT_EQ(ih[ih[id + 5] - 2], 4);  // one data word
  // Trailing blanks survive SS_puttextc, so "ab  " counts four characters.
  SS_puttextc(id, 5, "ab  ");
  EXPECT_EQ(lentext(id, 5), 4);
  SS_gettextc(id, 5, buffer);
  EXPECT_STREQ(buffer, "ab  ");

  int64_t id64 = define64({1, 1, 1, 8, 4});
  int32_t k = 4;
  std::string text = "nine char      ";
  s8_puttext_(&id64, &k, text.data(), static_cast<int32_t>(text.size()));
  EXPECT_EQ(s8_lentext_(&id64, &k), 9);
  // In the 64-bit workspace the length word leaves out the three header words: nine characters
  // take a count word and two eight-character data words, giving 3.
  int64_t p64 = i8h[id64 + 4];
  EXPECT_EQ(i8h[p64 - 2], 3);  // 64-bit: data words, eight characters each
  std::string field(12, '?');
  s8_gettext_(&field[0], 12, &id64, &k);
  EXPECT_EQ(field, "nine char   ");
  s8_gettextn_(&field[0], 4, &id64, &k);
  EXPECT_EQ(field.substr(0, 4), "nine");
  char buffer64[16];
  S8_puttextc(id64, 4, "x ");
  S8_gettextc(id64, 4, buffer64);
  EXPECT_STREQ(buffer64, "x ");
}

TEST(SsStructure, TextArrayEntriesGrowTheArrayAndFreeWhatTheyReplace) {
  int32_t id = define({1, 1, 1, 8, 12});
  // Storing into entry 5 of an unallocated text array allocates five entries; entries past the end
  // read as blank fields.
  putatext(id, 4, 5, "five  ");
  EXPECT_EQ(asize(id, 4), 5);
  // Entry 7 does not exist yet, so entryField returns four blanks for it.
  EXPECT_EQ(SsTest::entryField(id, 4, 7, 4), "    ");
  putatext(id, 4, 7, "seven");
  EXPECT_EQ(asize(id, 4), 7);
  EXPECT_EQ(getnth(id, 4, 6), 0);
  EXPECT_EQ(SsTest::entryField(id, 4, 7, 6), "seven ");
  EXPECT_EQ(SsTest::entryField(id, 4, 5, 3), "fiv");
  // Each text entry is its own block of type -4 whose owner is the structure, not the array, and
  // whose first data word holds the count, 4 for "five".
  int32_t text = getnth(id, 4, 5);
  EXPECT_EQ(ih[text - 3], -4);
  EXPECT_EQ(ih[text - 1], id);
  EXPECT_EQ(ih[text], 4);
  int32_t blocks = SsTest::liveBlocks();
  // An all-blank entry frees that entry's text block and sets the entry to 0, one block fewer.
  putatext(id, 4, 5, "   ");
  EXPECT_EQ(getnth(id, 4, 5), 0);
  EXPECT_EQ(SsTest::liveBlocks(), blocks - 1);
  // Replacing a text frees the old block and allocates a new one, so the live count stays as it
  // was.
  putatext(id, 4, 7, "again");
  EXPECT_EQ(SsTest::liveBlocks(), blocks - 1);
  std::string field(5, '?');
  int32_t k = 4, n = 7;
  ss_getatextn_(&field[0], 5, &id, &k, &n);
  EXPECT_EQ(field, "again");
  n = 0;
  // Entry numbers start at 1, so entry 0 is refused with a throw.
  EXPECT_THROW(ss_putatext_(&id, &k, &n, "x", 1), UtlExcept);

  int64_t id64 = define64({1, 1, 1, 8, 12});
  int32_t three = 3;
  // A 64-bit text array also grows to the entry stored, here 3, and keeps the 15 characters whole.
  s8_putatext_(&id64, &k, &three, "sixty-four bits", 15);
  EXPECT_EQ(s8_asize_(&id64, &k), 3);
  std::string wide(16, '?');
  s8_getatext_(&wide[0], 16, &id64, &k, &three);
  EXPECT_EQ(wide, "sixty-four bits ");
  s8_getatextn_(&wide[0], 5, &id64, &k, &three);
  EXPECT_EQ(wide.substr(0, 5), "sixty");
}

// --- codes and types -------------------------------------------------------

TEST(SsStructure, TypesComeFromCodesOrBlocks) {
  SsTest::hookReports();
  int32_t id = define({1, 1, 1, 8, 10, 10, 1, 2, 5, 6});
  int32_t k = 4;
  // Before allocation gettype answers with the element's code; after allocation it answers with
  // the block's type word, minus the code.
  EXPECT_EQ(ss_gettype_(&id, &k), 10);
  alloc(id, 4, 2);
  EXPECT_EQ(ss_gettype_(&id, &k), -10);
  int32_t five = 5;
  alloc(id, 5, 1);
  // The block type is overwritten to that of an int array so that it no longer matches element 5's
  // code.
  ih[ih[id + 5] - 3] = -9;
  EXPECT_EQ(ss_gettype_(&id, &five), -9);
  EXPECT_EQ(reports(), (std::vector<std::string>{"W:SS_gettype:Mis-matched array type"}));
  for (int32_t element = 6; element <= 9; ++element)
    EXPECT_EQ(ss_gettype_(&id, &element), (std::vector<int>{1, 2, 5, 6}[element - 6]));
  // The header codes are or-ed into whatever the table holds there.
  int32_t odd = define({0, 2, 0, 0});
  int32_t one = 1, three = 3;
  // Codes 1 and 8 are or-ed into the header elements: 2 or 1 gives 3, and 0 or 8 gives 8.
  EXPECT_EQ(ss_getcode_(&odd, &one), 3);
  EXPECT_EQ(ss_getcode_(&odd, &three), 8);
  int32_t code = -9;
  // A negative type is stored as its absolute value in the code table, while gettype still reads
  // -9 from the allocated block.
  ss_puttype_(&id, &five, &code);
  EXPECT_EQ(ss_getcode_(&id, &five), 9);
  EXPECT_EQ(ss_gettype_(&id, &five), -9);
  code = 16;
  // Codes run from 0 to 15, so 16 is refused.
  EXPECT_THROW(ss_puttype_(&id, &five, &code), UtlExcept);

  int64_t id64 = define64({1, 1, 1, 8, 3, 11});
  int32_t six = 6;
  EXPECT_EQ(s8_gettype_(&id64, &k), 3);
  // In the 64-bit workspace an i4 array's position is counted in 32-bit units and comes out odd,
  // since each 64-bit word q starts at 32-bit word 2q - 1.
  int64_t position = s8_alloc_(&id64, &k, &three);
  EXPECT_EQ(position % 2, 1);  // held in 32-bit units
  // The 64-bit i4 and r4 arrays carry block types -2 and -3, not minus their element codes.
  EXPECT_EQ(s8_gettype_(&id64, &k), -2);
  s8_alloc_(&id64, &five, &six);
  EXPECT_EQ(s8_gettype_(&id64, &five), -3);
  code = 9;
  s8_puttype_(&id64, &k, &code);
  EXPECT_EQ(s8_getcode_(&id64, &k), 9);
}

// --- deleting elements -----------------------------------------------------

TEST(SsStructure, DeleteFreesWhatTheElementHoldsByItsCode) {
  struct Case {
    int code;
    int blocksFreed;
    bool clearsNext;
  };
  // Each case gives the code of element 4, the blocks that deleting it must free, and whether the
  // following element 5 is cleared too, as it is for an undefined or double element that may span
  // two words.
  Case const cases[] = {{1, 0, false}, {2, 0, false},  {0, 0, true},   {3, 0, true},   {4, 1, false},
                        {9, 1, false}, {10, 1, false}, {11, 1, false}, {8, 1, false},  {5, 2, false},
                        {12, 3, false}, {13, 5, false}, {14, 3, false}, {15, 3, false}};
  for (Case const& c : cases) {
    int32_t id = define({1, 1, 1, 8, c.code, 1});
    // Element 5 gets a marker so that a delete reaching past element 4 would show up.
    ih[id + 5] = 77;
    switch (c.code) {
      case 0: case 1: case 2: case 3:
        ih[id + 4] = 55;
        break;
      case 5:
        ih[id + 4] = define({1, 1, 1, 8});
        // The sub-structure's parent word is pointed at id so that it counts as owned by id.
        ih[ih[id + 4] + 2] = id;
        break;
      case 12:
        putatext(id, 4, 1, "one");
        putatext(id, 4, 2, "two");
        break;
      case 13:
        defnth(id, 4, 1, {1, 1, 1, 8});
        defnth(id, 4, 2, {1, 1, 1, 8});
        break;
      case 14:
        alloc(id, 4, 2);
        defnth(id, 4, 2, {1, 1, 1, 8});
        ih[ih[id + 4] + 2] = 999;  // second half: a file position, not a structure
        break;
      case 15: {
        int32_t k = 4, one = 1, two = 2, bytes = 10;
        ss_balloc_(&id, &k, &one, &bytes);
        ss_balloc_(&id, &k, &two, &bytes);
        break;
      }
      default:
        alloc(id, 4, 3);
    }
    // From the expected counts, each four-code sub-structure frees two blocks, so a struct array
    // of two members frees 1 + 2 × 2 = 5.
    int32_t blocks = SsTest::liveBlocks();
    del(id, 4);
    EXPECT_EQ(ih[id + 4], 0) << c.code;
    // Only codes 0 and 3 also clear element 5; every other code leaves the marker 77.
    EXPECT_EQ(ih[id + 5], c.clearsNext ? 0 : 77) << c.code;
    EXPECT_EQ(SsTest::liveBlocks(), blocks - c.blocksFreed) << c.code;
  }
}

TEST(SsStructure, DeletingTheLastElementNeverClearsPastTheStructure) {
  for (int code : {0, 3}) {
    int32_t id = define({1, 1, 1, 8, code});
    // Element 4 is the last one, so the word after it belongs to the block trailer and must
    // survive the delete.
    int32_t after = ih[id + 5];  // the block's trailer
    ih[id + 4] = 12;
    del(id, 4);
    EXPECT_EQ(ih[id + 4], 0);
    EXPECT_EQ(ih[id + 5], after) << code;
    // UT_memvalid returning -1 shows the block around the structure was not damaged.
    EXPECT_EQ(UT_memvalid(&ih[id]), -1) << code;
  }
}

TEST(SsStructure, DeletingAReferenceOnlyWarns) {
  SsTest::hookReports();
  int32_t target = define({1, 1, 1, 8});
  int32_t id = define({1, 1, 1, 8, 6});
  // A reference names a structure owned elsewhere, so deleting it neither clears the element nor
  // removes the target.
  ih[id + 4] = target;
  del(id, 4);
  EXPECT_EQ(ih[id + 4], target);
  EXPECT_EQ(slength(target), 4);
  EXPECT_EQ(reports(), (std::vector<std::string>{"W:SS_delete:Illegal code"}));
}

// --- removing structures -----------------------------------------------------

TEST(SsStructure, RemoveFreesTheWholeTreeButNotReferences) {
  ss_init_();
  // Counts live blocks before and after shared is made, so the checks after removal can tell which
  // blocks went with the tree.
  int32_t before = SsTest::liveBlocks();
  int32_t shared = define({1, 1, 1, 8, 4});
  puttext(shared, 4, "shared");
  int32_t afterShared = SsTest::liveBlocks();

  int32_t id = define({1, 1, 1, 8, 1, 3, 0, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15});
  puttext(id, 7, "text");
  ih[id + 8] = define({1, 1, 1, 8, 9});
  alloc(ih[id + 8], 4, 8);
  // Element 9 is a reference to shared, which removal must pass over.
  ih[id + 9] = shared;
  int32_t bufferWords = 5;
  // ut_walloc_ returns the start of the block; the three words after it are filled as type, length
  // and owner by hand, just as an allocated byte buffer would have them.
  int32_t buffer = ut_walloc_(&bufferWords) + 3;  // a byte buffer made by hand
  ih[buffer - 3] = -7;
  ih[buffer - 2] = 5;
  ih[buffer - 1] = id;
  ih[id + 10] = buffer;
  alloc(id, 11, 4);
  alloc(id, 12, 4);
  alloc(id, 13, 4);
  putatext(id, 14, 2, "entry");
  defnth(id, 15, 3, {1, 1, 1, 8, 4});
  puttext(getnth(id, 15, 3), 4, "deep");
  alloc(id, 16, 2);
  defnth(id, 16, 1, {1, 1, 1, 8});
  int32_t k = 17, one = 1, bytes = 100;
  ss_balloc_(&id, &k, &one, &bytes);
  EXPECT_GT(SsTest::liveBlocks(), afterShared + 10);

  // Removing id walks every element by its code and frees texts, arrays, buffers, sub-structures
  // and the members of struct and SD arrays, down to the text inside entry 3 of element 15.
  removeStructure(id);
  EXPECT_EQ(SsTest::liveBlocks(), afterShared);
  EXPECT_EQ(slength(id), 0);
  // The referenced structure is untouched and keeps its five elements.
  EXPECT_EQ(slength(shared), 5);
  removeStructure(shared);
  EXPECT_EQ(SsTest::liveBlocks(), before);
}

TEST(SsStructure, RemovingTwiceFailsAndIdZeroIsNothing) {
  int32_t id = define({1, 1, 1, 8});
  int32_t zero = 0;
  // Removing id 0 does nothing and throws nothing.
  ss_remove_(&zero);
  ss_remover_(&id);
  EXPECT_EQ(ss_size_(&zero), 0);
  EXPECT_EQ(slength(zero), 0);
  EXPECT_EQ(ss_size_(&id), 0);
  try {
    // The id now names freed words, so a second removal throws, and the reason names SS_remove.
    ss_remover_(&id);
    ADD_FAILURE();
  } catch (UtlExcept const& e) {
    EXPECT_STREQ(e.getMethod().c_str(), "SS_remove");
    EXPECT_STREQ(e.getReason().c_str(), "Illegal call to SS_remove!");
  }
  int64_t id64 = define64({1, 1, 1, 8});
  s8_remove_(&id64);
  try {
    s8_remover_(&id64);
    ADD_FAILURE();
  } catch (UtlExcept const& e) {
    EXPECT_STREQ(e.getMethod().c_str(), "S8_remove");
    EXPECT_STREQ(e.getReason().c_str(), "Illegal call to SS_remove!");
  }
}

TEST(SsStructure, RegistryGrowsByTenAndReusesFreedEntries) {
  int32_t root = ss_init_();
  std::vector<int32_t> made;
  int32_t length = 4, zero = 0;
  // Eleven structures from ss_def_ overflow the ten-entry registry, which then grows by ten to 20.
  for (int i = 0; i < 11; ++i) made.push_back(ss_def_(&length, &zero));
  EXPECT_EQ(asize(root, 5), 20);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(getnth(root, 5, i + 1), made[i]);
  // Removal clears the structure's registry entry.
  removeStructure(made[10]);
  EXPECT_EQ(getnth(root, 5, 11), 0);
  removeStructure(made[3]);
  EXPECT_EQ(getnth(root, 5, 4), 0);
  // A new structure takes the lowest free entry, here entry 4, before any entry further up.
  int32_t next = ss_def_(&length, &zero);
  EXPECT_EQ(getnth(root, 5, 4), next);
  // A structure defined under the root outside debug mode is not entered.
  int32_t plain = define({1, 1, 1, 8});
  for (int i = 1; i <= 20; ++i) EXPECT_NE(getnth(root, 5, i), plain);
  // ss_root_ enters the structure into the first free registry entry, which is 11 after the
  // earlier removal.
  ss_root_(&plain);
  EXPECT_EQ(getnth(root, 5, 11), plain);
  int64_t plain64 = define64({1, 1, 1, 8});
  s8_root_(&plain64);  // the 64-bit registry does nothing
}

TEST(SsStructure, SubremoveUnlinksFromTheChain) {
  int32_t owner = define({1, 1, 1, 8, 5});
  int32_t k = 4, link = 4, length = 5;
  std::vector<int32_t> table = codes({1, 1, 1, 8, 5});
  // Each ss_subdefine_ links the new structure through element 4 of the one before it, giving the
  // chain owner, a, b, c in that order.
  int32_t a = ss_subdefine_(&owner, &k, &link, &length, table.data());
  int32_t b = ss_subdefine_(&owner, &k, &link, &length, table.data());
  int32_t c = ss_subdefine_(&owner, &k, &link, &length, table.data());
  int32_t stranger = define({1, 1, 1, 8, 5});
  // A structure that is not in the chain, and id 0, leave the chain as it was.
  ss_subremove_(&owner, &k, &link, &stranger);
  EXPECT_EQ(ih[b + 4], c);
  int32_t zero = 0;
  ss_subremove_(&owner, &k, &link, &zero);

  // Unlinking b makes a point at c, removes b, and sets c's parent word to a, the structure now
  // before it in the chain.
  ss_subremove_(&owner, &k, &link, &b);
  EXPECT_EQ(ih[owner + 4], a);
  EXPECT_EQ(ih[a + 4], c);
  EXPECT_EQ(ih[c + 2], a);
  EXPECT_EQ(slength(b), 0);
  ss_subremove_(&owner, &k, &link, &a);
  EXPECT_EQ(ih[owner + 4], c);
  // With a gone, c comes straight after owner, and its parent word follows.
  EXPECT_EQ(ih[c + 2], owner);
  EXPECT_EQ(slength(c), 5);
  int32_t bogus = a;  // removed
  try {
    // a has already been removed, so its id is no longer a structure and the call throws.
    ss_subremove_(&owner, &k, &link, &bogus);
    ADD_FAILURE();
  } catch (UtlExcept const& e) {
    EXPECT_STREQ(e.getMethod().c_str(), "SS_subremove");
    EXPECT_STREQ(e.getReason().c_str(), "Illegal struct");
  }

  int64_t owner64 = define64({1, 1, 1, 8, 5});
  int64_t x = s8_subdefine_(&owner64, &k, &link, &length, table.data());
  int64_t y = s8_subdefine_(&owner64, &k, &link, &length, table.data());
  s8_subremove_(&owner64, &k, &link, &x);
  EXPECT_EQ(i8h[owner64 + 4], y);
  EXPECT_EQ(i8h[y + 2], owner64);
}

TEST(SsStructure, UntallocChecksTypeAndOwner) {
  int32_t id = define({1, 1, 1, 8, 7});
  int32_t other = define({1, 1, 1, 8});
  int32_t five = 5;
  // A hand-built block for element 4, with type -9 although element 4's code is 7.
  int32_t buffer = ut_walloc_(&five) + 3;
  ih[buffer - 3] = -9;
  ih[buffer - 2] = 5;
  ih[buffer - 1] = id;
  ih[id + 4] = buffer;
  int32_t k = 4;
  try {
    // untalloc checks that the block's type matches the element's code before freeing.
    ss_untalloc_(&id, &k);
    ADD_FAILURE();
  } catch (UtlExcept const& e) {
    EXPECT_STREQ(e.getMethod().c_str(), "SS_untalloc");
    EXPECT_STREQ(e.getReason().c_str(), "Bad array type");
  }
  ih[buffer - 3] = -7;
  ih[buffer - 1] = other;
  try {
    // With the type right but the owner word naming another structure, untalloc refuses the block.
    ss_untalloc_(&id, &k);
    ADD_FAILURE();
  } catch (UtlExcept const& e) {
    EXPECT_STREQ(e.getReason().c_str(), "Illegal array id");
  }
  ih[buffer - 1] = id;
  int32_t blocks = SsTest::liveBlocks();
  ss_untalloc_(&id, &k);
  EXPECT_EQ(ih[id + 4], 0);
  EXPECT_EQ(SsTest::liveBlocks(), blocks - 1);
}

TEST(SsStructure, SizeCountsTheStructureItsBlocksAndWhatItOwns) {
  int32_t id = define({1, 1, 1, 8, 9, 4, 0, 0, 0, 0});
  alloc(id, 4, 5);
  puttext(id, 5, "sixchr");
  EXPECT_EQ(ss_size_(&id), 29);  // 10 + 5 (code table) + 8 (array) + 6 (text)

  int32_t tree = define({1, 1, 1, 8, 5, 12, 13, 6, 15});
  ih[tree + 4] = id;
  putatext(tree, 5, 2, "abcde");  // array 3 + 2, text 3 + 3
  defnth(tree, 6, 1, {1, 1, 1, 8});  // array 3 + 1, structure 4 + 4
  ih[tree + 7] = id;  // a reference counts nothing
  int32_t k = 8, one = 1, bytes = 40;
  ss_balloc_(&tree, &k, &one, &bytes);  // the array counts (3 + 1), the buffer not
  EXPECT_EQ(ss_size_(&tree), 9 + 5 + 29 + 5 + 6 + 4 + 8 + 4);

  int64_t id64 = define64({1, 1, 1, 8, 9, 4, 0, 0, 0, 0});
  int32_t four = 4, five = 5;
  s8_alloc_(&id64, &four, &five);
  s8_puttext_(&id64, &five, "sixchr", 6);
  // The 64-bit sizes: ten structure words, four for the code table, 5 + 3 for the array and five
  // for the text.
  EXPECT_EQ(s8_size_(&id64), 10 + 4 + 8 + 5);
  int64_t zero = 0;
  EXPECT_EQ(s8_size_(&zero), 0);
  EXPECT_EQ(s8_slength_(&id64), 10);
}

// --- the 64-bit twins --------------------------------------------------------

TEST(SsStructure, PackedArraysOfThe64BitWorkspace) {
  s8_init_();
  int32_t start = SsTest::liveBlocks();
  int64_t id = define64({1, 1, 1, 8, 3, 11, 14});
  int32_t k = 4, three = 3, six = 6;
  int64_t position = s8_alloc_(&id, &k, &three);
  EXPECT_EQ(i8h[id + 4], position);
  // A 32-bit position p gives the 64-bit word index q = (p + 1) / 2, since q starts at 32-bit word
  // 2q - 1.
  int64_t q = (position + 1) / 2;
  EXPECT_EQ(i8h[q - 3], -2);
  EXPECT_EQ(i8h[q - 2], 3);
  EXPECT_EQ(i8h[q - 1], id);
  // Two 32-bit words before the type word, the block holds its size in 32-bit words: three header
  // words plus two data words is 5, times two is 10.
  EXPECT_EQ(reinterpret_cast<int32_t*>(&i8h[q - 3])[-2], 2 * (2 + 3));  // ceil(3 / 2) data words
  EXPECT_EQ(s8_asize_(&id, &k), 3);
  EXPECT_EQ(s8_n_(&id, &k), 3);
  for (int32_t n = 1; n <= 3; ++n) {
    int32_t value = -n * 10;
    s8_putnth_(&id, &k, &n, &value);
  }
  // Entries of an i4 array are 32-bit words counted from the position, so entry n is at
  // i4h[position + n - 1].
  EXPECT_EQ(i4h[position], -10);
  EXPECT_EQ(i4h[position + 2], -30);
  position = s8_alloc_(&id, &k, &six);
  std::vector<int64_t> entries;
  for (int32_t n = 1; n <= 6; ++n) entries.push_back(s8_getnth_(&id, &k, &n));
  EXPECT_EQ(entries, (std::vector<int64_t>{-10, -20, -30, 0, 0, 0}));

  int32_t five = 5;
  // Element 5 of code 11 is an r4 array; entry 2 sits at 32-bit word r4 + 1 and reads back through
  // r4h.
  int64_t r4 = s8_alloc_(&id, &five, &three);
  float value = 2.5f;
  std::memcpy(&i4h[r4 + 1], &value, 4);
  EXPECT_EQ(r4h[r4 + 1], 2.5f);
  // As with the i4 array, the block header is found through the 64-bit word index, and the type
  // word reads -3.
  EXPECT_EQ(i8h[(r4 + 1) / 2 - 3], -3);

  // SD arrays: two 64-bit halves.
  int32_t sd = 6, two = 2;
  s8_alloc_(&id, &sd, &three);
  int32_t length = 4, zero = 0, one = 1;
  int64_t a = s8_defnth_(&id, &sd, &one, &length, &zero);
  int64_t c = s8_defnth_(&id, &sd, &three, &length, &zero);
  int64_t p = i8h[id + 6];
  i8h[p + 3] = 7001;
  i8h[p + 5] = 7003;
  // Shrinking to 2 removes c, the structure in entry 3, and keeps words 1 and 2 of each half: a
  // and 0, then 7001 and 0.
  p = s8_alloc_(&id, &sd, &two);
  EXPECT_EQ(std::vector<int64_t>(i8h + p, i8h + p + 4), (std::vector<int64_t>{a, 0, 7001, 0}));
  EXPECT_EQ(s8_slength_(&c), 0);

  int64_t idCopy = id;
  s8_remover_(&idCopy);
  // Removing the owner frees every block made since start, a included.
  EXPECT_EQ(SsTest::liveBlocks(), start);  // a, the SD member, went with its array
  int64_t gone = id;
  EXPECT_EQ(s8_slength_(&gone), 0);
}

TEST(SsStructure, ArraysOfThe64BitWorkspaceHoldWholeWords) {
  int64_t id = define64({1, 1, 1, 8, 9, 13});
  int32_t k = 4, two = 2, five = 5;
  int64_t p = s8_alloc_(&id, &k, &two);
  EXPECT_EQ(i8h[p - 3], -9);
  EXPECT_EQ(i8h[p - 2], 2);
  // A 64-bit int array holds whole 64-bit words, so a value above 32 bits survives the copy when
  // the array grows.
  i8h[p] = int64_t(1) << 50;
  p = s8_alloc_(&id, &k, &five);
  EXPECT_EQ(i8h[p], int64_t(1) << 50);
  EXPECT_EQ(i8h[p + 4], 0);
  int32_t length = 5, one = 1;
  std::vector<int32_t> table = codes({1, 1, 1, 8, 4});
  int64_t sub = s8_defnth_(&id, &five, &one, &length, table.data());
  EXPECT_EQ(s8_getnth_(&id, &five, &one), sub);
  EXPECT_EQ(i8h[sub + 2], id);
  s8_delnth_(&id, &five, &sub);
  EXPECT_EQ(s8_slength_(&sub), 0);
  // Deleting the int array element clears it; the next store finds no array and throws.
  s8_delete_(&id, &k);
  EXPECT_EQ(i8h[id + 4], 0);
  int32_t fortyTwo = 42;
  EXPECT_THROW(s8_putnth_(&id, &k, &one, &fortyTwo), UtlExcept);
}

// --- debug checks -------------------------------------------------------------

TEST(SsStructure, DebugWordSwitchesOnTheParentAndIdChecks) {
  int32_t root = ss_init_();
  // Sets the debug word directly; with it on, define checks its parent and alloc checks that the
  // id names a structure.
  ih[2] = 1;
  int32_t length = 4, zero = 0, bogus = root + 1;
  try {
    ss_define_(&bogus, &length, &zero);
    ADD_FAILURE();
  } catch (UtlExcept const& e) {
    EXPECT_STREQ(e.getMethod().c_str(), "SS_define");
    EXPECT_STREQ(e.getReason().c_str(), "Illegal parent");
  }
  int32_t k = 4, n = 1;
  try {
    // In debug mode the bad id fails as an id mismatch instead of the usual bad struct id.
    ss_alloc_(&bogus, &k, &n);
    ADD_FAILURE();
  } catch (UtlExcept const& e) {
    EXPECT_STREQ(e.getMethod().c_str(), "SS_alloc");
    EXPECT_STREQ(e.getReason().c_str(), "id mismatch");
  }
  // In debug mode a structure defined under the root is registered.
  int32_t id = ss_define_(&root, &length, &zero);
  bool registered = false;
  for (int32_t n = 1; n <= asize(root, 5); ++n) registered = registered || getnth(root, 5, n) == id;
  EXPECT_TRUE(registered);
  // ss_ih_ copies the debug word into SSDEBUG, which then reads 1.
  ss_ih_();
  EXPECT_EQ(SSDEBUG, 1);
  removeStructure(id);
  ih[2] = 0;  // the debug word back off for the cases after this one
}

TEST(SsStructure, VerifyOnAFreshWorkspacePrintsHeapOk) {
  ss_init_();
  s8_init_();
  testing::internal::CaptureStdout();
  ss_verify_();
  s8_verify_();
  std::fflush(stdout);
  // Each workspace prints one line of its own when verify finds nothing wrong.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " SS heap OK\n S8 heap OK\n");
}

TEST(SsStructure, VerifyCountsFaultsOfRegisteredStructures) {
  int32_t length = 5;
  std::vector<int32_t> table = codes({1, 1, 1, 8, 9});
  int32_t id = ss_def_(&length, table.data());
  alloc(id, 4, 2);
  int32_t& type = ih[ih[id + 4] - 3];
  int32_t const kept = type;
  // The type of element 4's int array block is changed to that of a float array so that verify of
  // the registered structure reports one fault.
  type = -10;
  testing::internal::CaptureStdout();
  ss_verify_();
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[4] int(*) - FT_INTA expected, (-10) found\n 1 Errors found\n");
  // The type is restored before removal, so that removal finds a block matching its code.
  type = kept;
  removeStructure(id);
}

TEST(SsStructureDeathTest, DamagedCommonAreaEndsTheProcess) {
  int32_t root = ss_init_();
  int64_t root64 = s8_init_();
  // Each damage is done inside the death test's child process, so the shared workspaces stay
  // intact; dup2 sends the printed message to stderr, where EXPECT_EXIT matches it.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        ih[7] = 0;
        ss_verify_();
      },
      testing::ExitedWithCode(1), "^ Heap magic numbers corrupted\n$");
  // The root's first word no longer holds its own id.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        ih[root] = 5;
        ss_verify_();
      },
      testing::ExitedWithCode(1), "^ Root struct corrupted\n$");
  // Word 1 no longer holds the root id.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        ih[1] = 0;
        ss_verify_();
      },
      testing::ExitedWithCode(1), "^ Heap base corrupted\n$");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        i8h[1] = 0;
        s8_verify_();
      },
      testing::ExitedWithCode(1), "^ Heap base corrupted\n$");
  // Word 20 lies in the guarded range of the 64-bit common area, so changing it breaks the magic
  // numbers.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        i8h[20] = 1;
        s8_verify_();
      },
      testing::ExitedWithCode(1), "^ Heap magic numbers corrupted\n$");
  (void)root64;
}

}  // namespace
