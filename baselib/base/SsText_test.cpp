/*
 * Tests of the SsText routines on both workspaces, reading the raw heaps ih and i8h directly. Each
 * test builds structures with the SsTest helpers, writes texts with the routines under test, then
 * checks the block words: type at id - 3, size at id - 2, owner at id - 1, and the count and
 * characters from id onward. Block leaks and frees are counted with SsTest::liveBlocks, and
 * failing calls are checked by the message that failure() captures. The helpers below read whole
 * arrays back as strings and build a text array with an integer companion for the sort tests.
 */
#include "baselib/base/SsText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "baselib/base/SsStructure.h"
#include "baselib/base/SsValueEntries.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/base/UtText.h"
#include "baselib/base/testing/SsTestSupport.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

using SsTest::codes;
using SsTest::define64;
using SsTest::define;
using SsTest::putatext8;
using SsTest::putatext;

// The entries of the text array of element k, whole.
std::vector<std::string> entries(int32_t id, int32_t k) {
  std::vector<std::string> list;
  // Goes through SsText::entry32, so an entry holding 0 comes back as "".
  for (int32_t i = 1, n = ss_asize_(&id, &k); i <= n; ++i) list.push_back(SsText::entry32(id, k, i, "test"));
  return list;
}
std::vector<std::string> entries64(int64_t id, int32_t k) {
  std::vector<std::string> list;
  for (int32_t i = 1, n = s8_asize_(&id, &k); i <= n; ++i) list.push_back(SsText::entry64(id, k, i, "test"));
  return list;
}

// A text array of element 4 holding the texts, and an integer array of element 5 holding 1 ... n.
int32_t textsWithCompanion(std::vector<std::string> const& texts) {
  // In the code list, 12 at position 4 makes element 4 a text array and 9 at position 5 gives the
  // companion element.
  int32_t id = define({1, 1, 1, 8, 12, 9});
  int32_t k5 = 5, n = static_cast<int32_t>(texts.size());
  ss_alloc_(&id, &k5, &n);
  for (int32_t i = 1; i <= n; ++i) {
    putatext(id, 4, i, texts[static_cast<size_t>(i - 1)]);
    // Word ih[id + 5] holds the companion array id; entry i records its own position i, so after a
    // sort the companion lists where each text came from.
    ih[ih[id + 5] + i - 1] = i;
  }
  return id;
}

std::vector<int32_t> companion(int32_t id) {
  int32_t k5 = 5;
  std::vector<int32_t> values;
  for (int32_t i = 1, n = ss_asize_(&id, &k5); i <= n; ++i) values.push_back(ih[ih[id + 5] + i - 1]);
  return values;
}

// --- free-standing texts -------------------------------------------------------

TEST(SsText, StoretextMakesAFreeStandingBlockWithoutTrailingBlanks) {
  ss_init_();
  int32_t t = ss_storetext_("hello   ", 8);
  EXPECT_EQ(ih[t - 3], -4);
  // Five characters on 4-byte words need 2 words, plus 3 header words and the count word.
  EXPECT_EQ(ih[t - 2], 6);  // ceil(5 / 4) + 4 words
  EXPECT_EQ(ih[t - 1], SsText::freeStandingOwner);
  EXPECT_EQ(ih[t], 5);
  EXPECT_EQ(std::memcmp(&ih[t + 1], "hello", 5), 0);
  int32_t blank = SS_storetext("    ");
  // An all-blank text is trimmed to count 0 yet still gets a block of 4 words: header plus count.
  EXPECT_EQ(ih[blank], 0);  // a block with count 0
  EXPECT_EQ(ih[blank - 2], 4);
}

TEST(SsText, StoreatextCreatesAndGrowsAFreeStandingArray) {
  ss_init_();
  int32_t location = 0, three = 3;
  // Location 0 means no array yet: one of 3 entries is created, and entry 3 gets "third" trimmed
  // to 5.
  ss_storeatext_(&location, &three, "third  ", 7);
  ASSERT_NE(location, 0);
  EXPECT_EQ(ih[location - 3], -12);
  // On the 32-bit workspace the size word is 3 header words plus 3 entries.
  EXPECT_EQ(ih[location - 2], 6);  // three entries
  EXPECT_EQ(ih[location - 1], SsText::freeStandingOwner);
  EXPECT_EQ(ih[location], 0);
  EXPECT_EQ(ih[location + 1], 0);
  int32_t t = ih[location + 2];
  EXPECT_EQ(ih[t], 5);
  EXPECT_EQ(ih[t - 1], SsText::freeStandingOwner);

  int32_t before = location;
  SS_storeatext(&location, 1, "first");
  EXPECT_EQ(location, before);  // room enough: the array stays
  SS_storeatext(&location, 5, "fifth");
  EXPECT_NE(location, before);
  EXPECT_EQ(ih[location - 2], 8);
  // Entries 3 and 1 of the old array are carried into the grown one.
  EXPECT_EQ(ih[ih[location + 2]], 5);  // old entries carried over
  EXPECT_EQ(ih[ih[location]], 5);

  int32_t blocks = SsTest::liveBlocks();
  SS_storeatext(&location, 1, "   ");
  EXPECT_EQ(ih[location], 0);  // an all-blank text clears the entry
  // Clearing frees the text block, so one block fewer is live.
  EXPECT_EQ(SsTest::liveBlocks(), blocks - 1);
  int32_t zero = 0;
  EXPECT_EQ(failure([&] { ss_storeatext_(&location, &zero, "x", 1); }), "SS_storeatext: Illegal nth value");

  s8_init_();
  int64_t location8 = 0;
  S8_storeatext(&location8, 2, "wide");
  ASSERT_NE(location8, 0);
  EXPECT_EQ(i8h[location8 - 3], -12);
  // On the 64-bit workspace the size word holds 2 for 2 entries, with no header words added,
  // unlike the 32-bit size of 6 for 3.
  EXPECT_EQ(i8h[location8 - 2], 2);
  EXPECT_EQ(i8h[location8], 0);
  EXPECT_EQ(i8h[i8h[location8 + 1]], 4);
  EXPECT_EQ(i8h[i8h[location8 + 1] - 1], SsText::freeStandingOwner);
}

TEST(SsText, FreeStandingTextsPassTheConsistencyCheck) {
  int32_t id = define({1, 1, 1, 8, 12});
  int32_t location = 0, one = 1;
  ss_storeatext_(&location, &one, "free", 4);
  // A structure element may take a free-standing array; the consistency check still returns 0, and
  // unalloc clears the element.
  ih[id + 4] = location;  // a structure may take a free-standing array in
  EXPECT_EQ(ss_verifyc_(&id), 0);
  int32_t k4 = 4;
  ss_unalloc_(&id, &k4);
  EXPECT_EQ(ih[id + 4], 0);
}

// --- value put and get, lengths ---------------------------------------------------------

TEST(SsText, ValuePutKeepsBlanksAndValueGetEndsWithANul) {
  int32_t id = define({1, 1, 1, 8, 12});
  // Writing entry 2 of an element without an array creates one of 2 entries; the blanks are kept,
  // giving a length of 6.
  SS_putatextc(id, 4, 2, " two  ");
  int32_t k4 = 4;
  EXPECT_EQ(ss_asize_(&id, &k4), 2);
  int32_t two = 2, one = 1;
  EXPECT_EQ(ss_lenatext_(&id, &k4, &two), 6);
  // Unlike free-standing texts, the owner word holds the structure id.
  EXPECT_EQ(ih[ih[ih[id + 4] + 1] - 1], id);  // owned by the structure
  char buffer[8];
  std::memset(buffer, '?', sizeof buffer);
  SS_getatextc(id, 4, 2, buffer);
  EXPECT_STREQ(buffer, " two  ");
  SS_getatextc(id, 4, 1, buffer);
  EXPECT_STREQ(buffer, "");
  // An empty C string still makes a count-0 block, not a 0 entry, while the length reads 0 either
  // way.
  SS_putatextc(id, 4, 1, "");
  EXPECT_NE(ih[ih[id + 4]], 0);  // a block of count 0
  EXPECT_EQ(ss_lenatext_(&id, &k4, &one), 0);
  int32_t blocks = SsTest::liveBlocks();
  SS_putatextc(id, 4, 2, "x");  // the old text is freed
  // Replacing a text frees the old block and makes a new one, so the live count is unchanged.
  EXPECT_EQ(SsTest::liveBlocks(), blocks);
  int32_t nine = 9;
  // An entry past the array size reads as length 0 rather than failing.
  EXPECT_EQ(ss_lenatext_(&id, &k4, &nine), 0);

  int32_t empty = define({1, 1, 1, 8, 12});
  EXPECT_EQ(ss_lenatext_(&empty, &k4, &one), 0);
  SS_getatextc(empty, 4, 1, buffer);
  EXPECT_STREQ(buffer, "");

  int64_t id8 = define64({1, 1, 1, 8, 12});
  putatext8(id8, 4, 1, "sixty four");
  EXPECT_EQ(s8_lenatext_(&id8, &k4, &one), 10);
}

// --- equality --------------------------------------------------------------------------------

TEST(SsText, TexteqComparesTextElements) {
  int32_t a = define({1, 1, 1, 8, 4, 4}), b = define({1, 1, 1, 8, 4, 4});
  int32_t k4 = 4, k5 = 5;
  EXPECT_EQ(ss_texteq_(&a, &k4, &b, &k4), -1);  // both empty
  SS_puttextc(b, 4, "");
  // No text against a count-0 text is unequal, because texteq tests for 0 before comparing counts.
  EXPECT_EQ(ss_texteq_(&a, &k4, &b, &k4), 0);  // no text against a text of length 0
  SS_puttextc(a, 4, "");
  EXPECT_EQ(ss_texteq_(&a, &k4, &b, &k4), -1);
  SS_puttextc(a, 5, "same");
  SS_puttextc(b, 5, "same");
  EXPECT_EQ(ss_texteq_(&a, &k5, &b, &k5), -1);
  EXPECT_EQ(SS_texteq(a, 5, a, 5), -1);
  SS_puttextc(b, 5, "same ");
  // A trailing blank makes the counts differ, since the value put keeps blanks.
  EXPECT_EQ(ss_texteq_(&a, &k5, &b, &k5), 0);
  SS_puttextc(b, 5, "sane");
  EXPECT_EQ(ss_texteq_(&a, &k5, &b, &k5), 0);

  int64_t c = define64({1, 1, 1, 8, 4}), d = define64({1, 1, 1, 8, 4});
  EXPECT_EQ(s8_texteq_(&c, &k4, &d, &k4), -1);
  S8_puttextc(c, 4, "eight");
  EXPECT_EQ(s8_texteq_(&c, &k4, &d, &k4), 0);
  S8_puttextc(d, 4, "eight");
  EXPECT_EQ(s8_texteq_(&c, &k4, &d, &k4), -1);
}

// --- copies -----------------------------------------------------------------------------------

TEST(SsText, TextacopyCopiesTheWholeArray) {
  int32_t source = define({1, 1, 1, 8, 12}), target = define({1, 1, 1, 8, 12});
  putatext(source, 4, 1, "one");
  putatext(source, 4, 3, "three");
  putatext(target, 4, 5, "old");
  int32_t old = ih[target + 4];
  // Target entry 5 ("old") goes with its array; the copy has exactly the source's 3 entries.
  int32_t copy = SS_textacopy(source, 4, target, 4);
  EXPECT_EQ(copy, ih[target + 4]);
  EXPECT_NE(ih[ih[source + 4]], ih[copy]);  // texts of their own
  EXPECT_EQ(entries(target, 4), (std::vector<std::string>{"one", "", "three"}));
  // Source entry 2 is empty, so the copy's entry 2 stays 0 rather than getting a count-0 text.
  EXPECT_EQ(ih[copy + 1], 0);
  EXPECT_EQ(ih[ih[copy] - 1], target);
  (void)old;
  // Copying an element onto itself keeps it.
  int32_t k4 = 4;
  // Copying an element onto itself returns its array unchanged instead of deleting it first.
  EXPECT_EQ(ss_textacopy_(&source, &k4, &source, &k4), ih[source + 4]);
  EXPECT_EQ(entries(source, 4), (std::vector<std::string>{"one", "", "three"}));
}

TEST(SsText, TxtacpyCopiesOneEntryWithTheTargetAsOwner) {
  int32_t source = define({1, 1, 1, 8, 12}), target = define({1, 1, 1, 8, 12});
  putatext(source, 4, 2, "entry");
  int32_t k4 = 4, n3 = 3, one = 1, two = 2;
  // The target needs its 3 entries beforehand, because txtacpy never grows an array.
  ss_alloc_(&target, &k4, &n3);
  putatext(target, 4, 1, "replaced");
  int32_t blocks = SsTest::liveBlocks();
  ss_txtacpy_(&source, &target, &k4, &two);
  ss_txtacpy_(&source, &target, &k4, &one);  // source entry empty: the target's becomes 0
  EXPECT_EQ(entries(target, 4), (std::vector<std::string>{"", "entry", ""}));
  // Copying "entry" adds a block and clearing "replaced" frees one, so the net count is unchanged.
  EXPECT_EQ(SsTest::liveBlocks(), blocks);  // one text made, one freed
  EXPECT_EQ(ih[ih[ih[target + 4] + 1] - 1], target);
  int32_t bad = 12345678;
  // 12345678 is no valid structure, so the check fails before any entry is read.
  EXPECT_EQ(failure([&] { ss_txtacpy_(&bad, &target, &k4, &one); }), "SS_txtacpy: Illegal requesting struct");
  int32_t four = 4;
  EXPECT_EQ(failure([&] { ss_txtacpy_(&source, &target, &k4, &four); }), "SS_txtacpy: Illegal nth value");

  int64_t source8 = define64({1, 1, 1, 8, 12}), target8 = define64({1, 1, 1, 8, 12});
  putatext8(source8, 4, 1, "wide");
  s8_alloc_(&target8, &k4, &one);
  s8_txtacpy_(&source8, &target8, &k4, &one);
  EXPECT_EQ(entries64(target8, 4), std::vector<std::string>{"wide"});
  // Id 0 is rejected on the 64-bit workspace too.
  int64_t bad8 = 0;
  EXPECT_EQ(failure([&] { s8_txtacpy_(&bad8, &target8, &k4, &one); }), "S8_txtacpy: Illegal requesting struct");
}

TEST(SsText, RelocateCopiesTextArraysEntryByEntry) {
  int32_t id = define({1, 1, 1, 8, 12});
  putatext(id, 4, 1, "a");
  putatext(id, 4, 3, "c");
  int32_t root = ss_init_();
  // The copy in the fresh workspace keeps the empty middle entry and passes the consistency check.
  int32_t copy = ss_relocate_(&id, &root);
  EXPECT_EQ(entries(copy, 4), (std::vector<std::string>{"a", "", "c"}));
  EXPECT_EQ(ss_verifyc_(&copy), 0);
  int64_t id8 = define64({1, 1, 1, 8, 12});
  putatext8(id8, 4, 2, "b");
  int64_t root8 = s8_init_();
  int64_t copy8 = s8_relocate_(&id8, &root8);
  EXPECT_EQ(entries64(copy8, 4), (std::vector<std::string>{"", "b"}));
}

// --- order and sorting ---------------------------------------------------------------------------

TEST(SsText, TextcmpOrdersByBytesThenByLength) {
  ss_init_();
  int32_t ab = SS_storetext("AB"), abc = SS_storetext("ABC"), b = SS_storetext("B"), ab2 = SS_storetext("AB");
  int32_t high = SS_storetext("\xE9");
  // "AB" and "ABC" agree on their common bytes, so length decides and the result is exactly -1.
  EXPECT_EQ(SS_textcmp(ab, abc), -1);
  EXPECT_EQ(SS_textcmp(abc, ab), 1);
  // A byte difference returns the raw difference, so only its sign is tested.
  EXPECT_GT(SS_textcmp(b, abc), 0);
  EXPECT_EQ(SS_textcmp(ab, ab2), 0);
  EXPECT_GT(SS_textcmp(high, b), 0);  // bytes compare unsigned
  // Id 0 has count 0 against 2, giving -1.
  EXPECT_EQ(SS_textcmp(0, ab), -1);   // no text reads as empty
  EXPECT_EQ(SS_textcmp(0, 0), 0);
}

TEST(SsText, SortWithCompanionGivesThePermutation) {
  int32_t id = textsWithCompanion({"b", "a", "ab"});
  SS_sortaitext(id, 4, id, 5);
  EXPECT_EQ(entries(id, 4), (std::vector<std::string>{"a", "ab", "b"}));
  // "a" came from position 2, "ab" from 3 and "b" from 1.
  EXPECT_EQ(companion(id), (std::vector<int32_t>{2, 3, 1}));

  int32_t plain = textsWithCompanion({"b", "a", "ab"});
  SS_sortatext(plain, 4);
  EXPECT_EQ(entries(plain, 4), (std::vector<std::string>{"a", "ab", "b"}));
  // Without a companion the integer array keeps 1, 2, 3.
  EXPECT_EQ(companion(plain), (std::vector<int32_t>{1, 2, 3}));
}

TEST(SsText, SortLeavesShortArraysAlone) {
  int32_t one = textsWithCompanion({"only"});
  int32_t k4 = 4, k5 = 5;
  // With one entry the heap sort returns before moving anything.
  ss_sortaitext_(&one, &k4, &one, &k5);
  ss_sortatext_(&one, &k4);
  EXPECT_EQ(entries(one, 4), std::vector<std::string>{"only"});
  EXPECT_EQ(companion(one), std::vector<int32_t>{1});
  int32_t none = define({1, 1, 1, 8, 12});
  // With no array, sortaitext returns before any sorting.
  ss_sortatext_(&none, &k4);  // no array: nothing
  EXPECT_EQ(ih[none + 4], 0);
}

TEST(SsText, SortOrdersLargeArraysAsAStableReferenceDoes) {
  // A fixed seed gives the same 200 texts on every run.
  std::mt19937 random(7);
  std::vector<std::string> texts;
  for (int i = 0; i < 200; ++i) {
    std::string text;
    // Texts of 1 to 5 letters from a, b and c give many duplicates, which compare equal as
    // strings, so the order among them cannot change the expected list.
    for (int j = static_cast<int>(random() % 5); j >= 0; --j) text += static_cast<char>('a' + random() % 3);
    texts.push_back(text);
  }
  // However the empty entry is stored, compare reads it as count 0, so it sorts ahead of every
  // text.
  texts[17] = "";  // an empty entry sorts first
  int32_t id = textsWithCompanion(texts);
  SS_sortaitext(id, 4, id, 5);
  std::vector<std::string> expected = texts;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(id, 4), expected);
  // The companion names where each sorted text came from.
  std::vector<int32_t> order = companion(id);
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(texts[static_cast<size_t>(order[i] - 1)], expected[i]);
  std::vector<int32_t> sortedOrder = order;
  std::sort(sortedOrder.begin(), sortedOrder.end());
  // The sorted companion must be exactly 1 to 200, each position kept once.
  for (int32_t i = 0; i < 200; ++i) EXPECT_EQ(sortedOrder[static_cast<size_t>(i)], i + 1);
}

TEST(SsText, SixtyFourBitSortUsesTheSixtyFourBitOrder) {
  int64_t id = define64({1, 1, 1, 8, 12, 9});
  std::vector<std::string> texts = {"pear", "apple", "fig", "apple pie"};
  int32_t k5 = 5, n = 4;
  s8_alloc_(&id, &k5, &n);
  for (int32_t i = 1; i <= n; ++i) {
    putatext8(id, 4, i, texts[static_cast<size_t>(i - 1)]);
    i8h[i8h[id + 5] + i - 1] = 10 * i;
  }
  int32_t k4 = 4;
  s8_sortaitext_(&id, &k4, &id, &k5);
  // "apple" precedes "apple pie" because it is a prefix and shorter.
  EXPECT_EQ(entries64(id, 4), (std::vector<std::string>{"apple", "apple pie", "fig", "pear"}));
  std::vector<int64_t> moved;
  for (int32_t i = 0; i < n; ++i) moved.push_back(i8h[i8h[id + 5] + i]);
  // The companion values 10 * i follow their texts: apple 20, apple pie 40, fig 30, pear 10.
  EXPECT_EQ(moved, (std::vector<int64_t>{20, 40, 30, 10}));
  int64_t zero = 0;
  // A companion id of 0 sorts without a companion; the array is already in order, so "apple" stays
  // first.
  s8_sortaitext_(&id, &k4, &zero, &k5);
  s8_sortatext_(&id, &k4);
  EXPECT_EQ(entries64(id, 4)[0], "apple");
}

TEST(SsText, HeapSortChecksItsArrays) {
  int32_t id = textsWithCompanion({"b", "a"});
  int32_t texts = ih[id + 4];
  // n = 3 exceeds the 2 entries of the text array.
  EXPECT_EQ(failure([&] { SS_hsortaitext(3, texts, 0); }), "SS_hsortaitext: Illegal array id");
  // The companion array is not a type -12 block, so it is rejected as a text array.
  EXPECT_EQ(failure([&] { SS_hsortaitext(2, ih[id + 5], 0); }), "SS_hsortaitext: Illegal array id");
  int32_t n = 2, none = 0;
  // Through the by-reference wrapper with companion 0 the same array sorts.
  ss_hsortaitext_(&n, &texts, &none);
  EXPECT_EQ(entries(id, 4), (std::vector<std::string>{"a", "b"}));
}

// --- word wrap ------------------------------------------------------------------------------------

TEST(SsText, BreakWrapsEntriesToTheWidth) {
  // In "a blank just past the width", the blank after the ten b's sits one past the window, so
  // "bbbbbbbbbb" stays whole. In the tab case the first scan finds the tab at index 2 and keeps it
  // in "ab\t", then "cdef" breaks hard at 4.
  struct Case {
    char const* what;
    std::vector<std::string> texts;
    int32_t width;
    std::vector<std::string> wrapped;
  } const cases[] = {
      {"three words", {"abcd efgh ijkl"}, 10, {"abcd efgh", "ijkl"}},
      {"no blanks", {std::string(25, 'x')}, 10, {std::string(10, 'x'), std::string(10, 'x'), std::string(5, 'x')}},
      {"two long entries",
       {"one two three four", "short", "five six seven"},
       9,
       {"one two", "three", "four", "short", "five six", "seven"}},
      {"a blank just past the width", {"aaaa bbbbbbbbbb cccc"}, 10, {"aaaa", "bbbbbbbbbb", "cccc"}},
      {"short entries stay", {"fits", ""}, 4, {"fits", ""}},
      {"tab as white space", {"ab\tcdefgh"}, 4, {"ab\t", "cdef", "gh"}},
  };
  for (Case const& c : cases) {
    int32_t id = define({1, 1, 1, 8, 12});
    for (size_t i = 0; i < c.texts.size(); ++i) putatext(id, 4, static_cast<int32_t>(i + 1), c.texts[i]);
    int32_t k4 = 4, width = c.width;
    ss_break_(&id, &k4, &width);
    EXPECT_EQ(entries(id, 4), c.wrapped) << c.what;
  }
  int32_t id = define({1, 1, 1, 8, 12});
  // Width 0 fails before any entry is read.
  EXPECT_EQ(failure([&] { SS_break(id, 4, 0); }), "SS_break: Illegal width 0");
}

}  // namespace
