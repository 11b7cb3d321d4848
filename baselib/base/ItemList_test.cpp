/*
 * Exercises the workspace item lists through their C-callable entry points: 32-bit lists (ir_
 * names, ids indexing ih) and 64-bit lists (i8_ names, ids indexing i8h). Small wrappers pass each
 * argument by address, as those entry points take them. The tests create lists, put values that
 * are converted into the list's format, and read them back through typed gets that convert again.
 * They also move the get and put cursors of array formats, and check single reads that remove the
 * list, text-array puts, unknown formats, and conversion between the two kinds. Several tests read
 * list words directly: word 4 holds the value or array index, 6 the get cursor, 7 the put cursor
 * and 9 the format word.
 */
#include "baselib/base/ItemList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "baselib/base/SsStructure.h"
#include "baselib/base/SsText.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/base/testing/SsTestSupport.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

// --- helpers on 32-bit lists ----------------------------------------------------

int32_t newList(int32_t format) { return ir_new_(&format); }
// The 64-bit constructor returns its id as int64_t, so 64-bit tests keep their ids in int64_t
// variables.
int64_t newList8(int32_t format) { return i8_new_(&format); }

void puti(int32_t list, int32_t v) { ir_puti_(&list, &v); }
void putf(int32_t list, float v) { ir_putf_(&list, &v); }
void putd(int32_t list, double v) { ir_putd_(&list, &v); }
void putl(int32_t list, int32_t v) { ir_putl_(&list, &v); }
// Texts go in as data plus an explicit length, so embedded or trailing blanks count.
void putt(int32_t list, std::string const& t) { ir_putt_(&list, t.data(), static_cast<int32_t>(t.size())); }
int32_t geti(int32_t list) { return ir_geti_(&list); }
float getf(int32_t list) { return ir_getf_(&list); }
double getd(int32_t list) { return ir_getd_(&list); }
int32_t getl(int32_t list) { return ir_getl_(&list); }
std::string gett(int32_t list) {
  // The field is pre-filled with '?' so that any character the get leaves unwritten shows up in a
  // comparison; the tests expect gets to blank-pad all 128.
  std::string field(128, '?');
  ir_gett_(&field[0], 128, &list);
  return field;
}
int32_t count(int32_t list) { return ir_n_(&list); }

void puti8(int64_t list, int32_t v) { i8_puti_(&list, &v); }
void putf8(int64_t list, float v) { i8_putf_(&list, &v); }
void putd8(int64_t list, double v) { i8_putd_(&list, &v); }
void putl8(int64_t list, int32_t v) { i8_putl_(&list, &v); }
void putt8(int64_t list, std::string const& t) { i8_putt_(&list, t.data(), static_cast<int32_t>(t.size())); }
int32_t geti8(int64_t list) { return i8_geti_(&list); }
float getf8(int64_t list) { return i8_getf_(&list); }
double getd8(int64_t list) { return i8_getd_(&list); }
std::string gett8(int64_t list) {
  std::string field(128, '?');
  i8_gett_(&field[0], 128, &list);
  return field;
}
int32_t count8(int64_t list) { return i8_n_(&list); }

// Both helpers need text of at most 128 characters; padded matches how gets hand a text out,
// rightJustified how numbers put into text lists are stored.
std::string padded(std::string const& text) { return text + std::string(128 - text.size(), ' '); }
std::string rightJustified(std::string const& text) { return std::string(128 - text.size(), ' ') + text; }

// The text stored in the value element of a 32-bit text list.
std::string storedText(int32_t list) {
  // Element code 4 is the value element, the one whose text is measured and read.
  int32_t k = 4;
  int32_t length = ss_lentext_(&list, &k);
  std::string text(static_cast<size_t>(length), '?');
  // An empty text skips the read and comes back as an empty string.
  if (length > 0) ss_gettext_(&text[0], length, &list, &k);
  return text;
}

// --- creation ------------------------------------------------------------------

TEST(ItemList, NewListsHaveTheirFormatCursorsAtOneAndLiveUnderOneRoot) {
  int32_t a = newList(9), b = newList(-4);
  EXPECT_EQ(ir_format_(&a), 9);
  EXPECT_EQ(ir_format_(&b), 4);  // a negative format gives its absolute value
  int32_t k4 = 4;
  EXPECT_EQ(ss_getcode_(&a, &k4), 9);
  // Words 6 and 7, the get and put cursors, both start at 1.
  EXPECT_EQ(ih[a + 6], 1);
  EXPECT_EQ(ih[a + 7], 1);
  EXPECT_EQ(ih[a + 1], 10);
  // Word 2 points to the parent; both new lists are expected under the same root block, whose word
  // 2 is the workspace root.
  int32_t root = ih[a + 2];
  EXPECT_EQ(ih[b + 2], root);
  EXPECT_EQ(ih[root + 1], 5);
  EXPECT_EQ(ih[root + 2], ss_init_());  // the root hangs under the workspace root
}

TEST(ItemList, SixtyFourBitNewMapsTheSpecialFormats) {
  struct Case {
    int32_t asked, format;
  } const cases[] = {{-2, 3}, {-3, 11}, {-4, 12}, {-1, 1}, {2, 2}, {3, 3}, {-9, 9}, {12, 12}};
  for (Case c : cases) {
    int64_t list = newList8(c.asked);
    EXPECT_EQ(i8_format_(&list), c.format) << c.asked;
    int32_t k4 = 4;
    EXPECT_EQ(s8_getcode_(&list, &k4), c.format) << c.asked;
  }
  // failure gives the message of the error a call raises; 16 is out of range for a 32-bit list.
  EXPECT_NE(failure([] { newList(16); }).find("Illegal format 16"), std::string::npos);
}

TEST(ItemList, FormatWordOutsideItsRangeGivesWayToTheElementCode) {
  int32_t list = newList(10);
  // 99 in the format word is out of range, so the format falls back to the element code set at
  // creation; -16 is returned as it stands.
  ih[list + 9] = 99;
  EXPECT_EQ(ir_format_(&list), 10);
  ih[list + 9] = -16;
  EXPECT_EQ(ir_format_(&list), -16);
}

// --- get conversions -------------------------------------------------------------

TEST(ItemList, GetConvertsEveryFormatOfTheThirtyTwoBitLists) {
  struct Case {
    char const* what;
    int32_t list;
    int32_t i;
    float f;
    double d;
    int32_t l;
    std::string t;
  };
  int32_t i42 = newList(1), i0 = newList(1), rHalf = newList(2), rNegHalf = newList(2), rThird = newList(2);
  int32_t dHalf = newList(3), dNegHalf = newList(3), dThird = newList(3), dBig = newList(3);
  int32_t tNum = newList(4), tYes = newList(4), tReal = newList(4), tEmpty = newList(4);
  puti(i42, 42);
  puti(i0, 0);
  putf(rHalf, 2.5f);
  putf(rNegHalf, -2.5f);
  putf(rThird, 1.0f / 3);
  putd(dHalf, 2.5);
  putd(dNegHalf, -2.5);
  putd(dThird, 1.0 / 3);
  putd(dBig, 1e20);
  putt(tNum, "  -17xyz");
  putt(tYes, "YES");
  putt(tReal, "1.5e2");
  // Integer reads of reals round half away from zero (2.5 to 3, -2.5 to -3) and give INT32_MAX for
  // 1e20. Logical reads give -1 for any nonzero number. Texts are read by their leading number, so
  // "1.5e2" gives integer 1 but real 150, and non-numeric text gives 0.
  Case const cases[] = {
      {"integer 42", i42, 42, 42.0f, 42.0, -1, padded("42")},
      {"integer 0", i0, 0, 0.0f, 0.0, 0, padded("0")},
      {"real 2.5", rHalf, 3, 2.5f, 2.5, -1, padded("2.5")},
      {"real -2.5", rNegHalf, -3, -2.5f, -2.5, -1, padded("-2.5")},
      {"real 1/3", rThird, 0, 1.0f / 3, static_cast<double>(1.0f / 3), -1, padded("0.3333333")},
      {"double 2.5", dHalf, 3, 2.5f, 2.5, -1, padded("2.5")},
      {"double -2.5", dNegHalf, -3, -2.5f, -2.5, -1, padded("-2.5")},
      {"double 1/3", dThird, 0, 1.0f / 3, 1.0 / 3, -1, padded("0.333333333333333")},
      {"double 1e20", dBig, INT32_MAX, 1e20f, 1e20, -1, padded("1E+20")},
      {"text -17xyz", tNum, -17, -17.0f, -17.0, 0, padded("  -17xyz")},
      {"text YES", tYes, 0, 0.0f, 0.0, -1, padded("YES")},
      {"text 1.5e2", tReal, 1, 150.0f, 150.0, 0, padded("1.5e2")},
      {"empty text", tEmpty, 0, 0.0f, 0.0, 0, padded("")},
  };
  // All five gets on one scalar list see the same value, so reading a scalar does not use it up.
  for (Case const& c : cases) {
    EXPECT_EQ(geti(c.list), c.i) << c.what;
    EXPECT_EQ(getf(c.list), c.f) << c.what;
    EXPECT_EQ(getd(c.list), c.d) << c.what;
    EXPECT_EQ(getl(c.list), c.l) << c.what;
    EXPECT_EQ(gett(c.list), c.t) << c.what;
  }
}

TEST(ItemList, TextReadsAsLogicalOnlyForTheFourWordsOfYes) {
  struct Case {
    char const* text;
    int32_t logical;
  } const cases[] = {{"YES", -1},  {"yes", -1}, {"Y", -1},         {"t", -1},   {"True   ", -1},
                     {"TRUE", -1}, {"no", 0},   {"yes please", 0}, {" yes", 0}, {"F", 0}};
  // Text is true only when, with trailing blanks ignored, it is YES, Y, T or TRUE in any case; a
  // leading blank or extra words make it false.
  for (Case c : cases) {
    int32_t list = newList(4);
    putt(list, c.text);
    EXPECT_EQ(getl(list), c.logical) << c.text;
  }
}

TEST(ItemList, TextNumbersAreReadFromTheFirst128Characters) {
  int32_t list = newList(4);
  // A digit at position 129 is beyond the 128 characters that reads look at, so both the number
  // and the text read as blank.
  putt(list, std::string(128, ' ') + "7");
  EXPECT_EQ(geti(list), 0);
  EXPECT_EQ(gett(list), padded(""));
  // With 127 blanks then "75" only the 7 falls inside the first 128 characters, while the stored
  // text keeps all 129.
  putt(list, std::string(127, ' ') + "75");
  EXPECT_EQ(geti(list), 7);
  EXPECT_EQ(storedText(list).size(), 129u);  // stored whole
}

TEST(ItemList, SixtyFourBitGetsConvertEveryFormat) {
  int64_t big = newList8(1);
  int32_t k4 = 4;
  // Writes a value with bit 32 set straight into word 4: the integer and text gets see only the
  // low 32 bits, the double get all 64.
  i8h[big + 4] = (int64_t{1} << 32) + 5;
  EXPECT_EQ(geti8(big), 5);  // the low 32 bits
  EXPECT_EQ(gett8(big), padded("5"));
  EXPECT_EQ(getd8(big), 4294967301.0);

  int64_t dbl = newList8(2);
  putd8(dbl, -2.5);
  EXPECT_EQ(geti8(dbl), -3);
  EXPECT_EQ(gett8(dbl), padded("-2.5"));
  putd8(dbl, 1.0 / 3);
  EXPECT_EQ(gett8(dbl), padded("0.333333333333333"));  // the reals of 64-bit lists are doubles

  // Format -2 stores its entries as 32-bit integers in i4h, at the index held in word 4 of i8h.
  int64_t i4 = newList8(-2);
  puti8(i4, 11);
  puti8(i4, -12);
  EXPECT_EQ(s8_n_(&i4, &k4), 2);
  EXPECT_EQ(i4h[i8h[i4 + 4]], 11);  // 32-bit entries
  EXPECT_EQ(i4h[i8h[i4 + 4] + 1], -12);
  // Array gets advance the cursor: the integer get reads entry 1 (11), the double get entry 2
  // (-12).
  EXPECT_EQ(geti8(i4), 11);
  EXPECT_EQ(getd8(i4), -12.0);

  // Format -3 stores 32-bit reals: the double 0.1 is narrowed to 0.1f, and the second entry 2.5
  // reads as integer 3.
  int64_t r4 = newList8(-3);
  putd8(r4, 0.1);
  putf8(r4, 2.5f);
  float stored;
  std::memcpy(&stored, &i4h[i8h[r4 + 4]], sizeof stored);
  EXPECT_EQ(stored, 0.1f);
  EXPECT_EQ(gett8(r4), padded("0.1"));  // seven digits
  EXPECT_EQ(geti8(r4), 3);

  int64_t text = newList8(4);
  // Leading blanks are skipped and the number ends at the first non-digit, so " 12 apples" reads
  // as 12.
  putt8(text, " 12 apples");
  EXPECT_EQ(geti8(text), 12);
  EXPECT_EQ(getf8(text), 12.0f);
}

// --- put conversions -------------------------------------------------------------

TEST(ItemList, PutConvertsEveryGivenTypeIntoTheThirtyTwoBitFormats) {
  int32_t fromInt = newList(1), fromReal = newList(1), fromDouble = newList(1), fromNeg = newList(1);
  puti(fromInt, -42);
  putf(fromReal, 2.9f);
  putd(fromDouble, 2.9);
  putd(fromNeg, -2.9);
  EXPECT_EQ(ih[fromInt + 4], -42);
  EXPECT_EQ(ih[fromReal + 4], 2);  // truncated toward zero
  EXPECT_EQ(ih[fromDouble + 4], 2);
  EXPECT_EQ(ih[fromNeg + 4], -2);

  // A real list keeps a 32-bit float, so a double put is rounded and an integer put widened.
  int32_t real = newList(2);
  putd(real, 0.1);
  EXPECT_EQ(getf(real), 0.1f);  // rounded to 32 bits
  puti(real, 7);
  EXPECT_EQ(getf(real), 7.0f);

  int32_t dbl = newList(3);
  putf(dbl, 0.1f);
  EXPECT_EQ(getd(dbl), static_cast<double>(0.1f));
  putt(dbl, "0.1");
  EXPECT_EQ(getd(dbl), 0.1);  // read as a double

  struct LogicalCase {
    int32_t format, given;
    double read;
  } const logicals[] = {{1, -1, -1}, {1, 2, 0}, {1, 1, -1}, {2, -1, -1}, {3, 3, -1}, {3, 0, 0}};
  for (LogicalCase c : logicals) {
    int32_t list = newList(c.format);
    putl(list, c.given);
    EXPECT_EQ(getd(list), c.read) << c.format << " " << c.given;
  }

  int32_t fromText = newList(1);
  // An integer list stores text by its leading number, so "  42abc" gives 42.
  putt(fromText, "  42abc");
  EXPECT_EQ(geti(fromText), 42);
}

TEST(ItemList, NumbersPutIntoTextListsAreStoredRightJustifiedIn128Characters) {
  int32_t list = newList(4);
  // A number put into a text list becomes a 128-character right-justified text, so the integer
  // reads back unchanged but the text get shows the leading blanks.
  puti(list, 42);
  EXPECT_EQ(storedText(list), rightJustified("42"));
  EXPECT_EQ(geti(list), 42);
  EXPECT_EQ(gett(list), rightJustified("42"));  // handed out as stored
  putf(list, 2.5f);
  EXPECT_EQ(storedText(list), rightJustified("2.5"));
  putd(list, 1.0 / 3);
  EXPECT_EQ(storedText(list), rightJustified("0.333333333333333"));
  // Logicals are stored as the single letter T or F.
  putl(list, -1);
  EXPECT_EQ(storedText(list), "T");
  putl(list, 0);
  EXPECT_EQ(storedText(list), "F");
  putt(list, "abc   ");
  EXPECT_EQ(storedText(list), "abc");  // no trailing blanks
}

TEST(ItemList, SixtyFourBitPutsWidenAndTruncateByFormat) {
  int64_t integer = newList8(1);
  puti8(integer, -5);
  EXPECT_EQ(i8h[integer + 4], -5);  // sign-extended
  putd8(integer, -7.9);
  // -7.9 is truncated toward zero, giving -7.
  EXPECT_EQ(i8h[integer + 4], -7);
  putl8(integer, 1);
  // A logical put of 1 stores -1, the true value.
  EXPECT_EQ(i8h[integer + 4], -1);

  int64_t dbl = newList8(2);
  putd8(dbl, 0.1);
  double stored;
  std::memcpy(&stored, &i8h[dbl + 4], sizeof stored);
  EXPECT_EQ(stored, 0.1);
  putf8(dbl, 0.1f);
  EXPECT_EQ(getd8(dbl), static_cast<double>(0.1f));  // widened
  putt8(dbl, "0.1");
  EXPECT_EQ(getd8(dbl), static_cast<double>(0.1f));  // read as a 32-bit real

  int64_t i4 = newList8(3);
  // Format 3 of a 64-bit list takes integers, so -3.7 is truncated to -3.
  putd8(i4, -3.7);
  EXPECT_EQ(geti8(i4), -3);

  int64_t text = newList8(12);
  puti8(text, 9);
  putl8(text, 0);
  int64_t id = text;
  int32_t k4 = 4;
  // SsText::entry64 reads entry n of element 4 as text: the integer 9 was stored right-justified
  // and the logical 0 as F.
  EXPECT_EQ(SsText::entry64(id, k4, 1, "t"), rightJustified("9"));
  EXPECT_EQ(SsText::entry64(id, k4, 2, "t"), "F");
}

TEST(ItemList, SixtyFourBitListsRefuseLogicalsForTheirThirtyTwoBitArrays) {
  int64_t i4 = newList8(-2), r4 = newList8(-3);
  // Integer and real puts are accepted; only the logical calls on these 32-bit arrays fail.
  puti8(i4, 1);
  putf8(r4, 1.0f);
  EXPECT_EQ(failure([&] { putl8(i4, -1); }), "I8_putl: Unknown type.");
  EXPECT_EQ(failure([&] { putl8(r4, -1); }), "I8_putl: Unknown type.");
  EXPECT_EQ(failure([&] { i8_getl_(&i4); }), "I8_getl: Unknown type.");
  EXPECT_EQ(failure([&] { i8_getl_(&r4); }), "I8_getl: Unknown type.");
}

// --- arrays and cursors -------------------------------------------------------------

TEST(ItemList, ArrayPutsAppendAtThePutCursorAndGetsReadUntilTheEnd) {
  int32_t list = newList(9);
  // Each put appends at the put cursor and moves it on by one.
  for (int32_t v : {5, 6, 7}) puti(list, v);
  EXPECT_EQ(count(list), 3);
  EXPECT_EQ(geti(list), 5);
  EXPECT_EQ(geti(list), 6);
  EXPECT_EQ(geti(list), 7);
  // Reading past the last entry gives 0 rather than failing.
  EXPECT_EQ(geti(list), 0);
  EXPECT_EQ(ih[list + 6], 4);  // the cursor stays past the end
  EXPECT_EQ(count(list), 3);   // and n rewinds it
  EXPECT_EQ(geti(list), 5);

  int32_t p = 2;
  // ir_setput_ moves the put cursor back to 2, so the next put overwrites entry 2 without changing
  // the size and leaves the cursor at 3.
  ir_setput_(&list, &p);
  puti(list, 9);
  EXPECT_EQ(count(list), 3);
  EXPECT_EQ(geti(list), 5);
  EXPECT_EQ(geti(list), 9);
  EXPECT_EQ(ih[list + 7], 3);

  p = 6;
  // Putting at 6 on a 3-entry array grows it to 6 entries; the gap entries read as 0, as
  // ss_getnth_ shows for entry 5.
  ir_setput_(&list, &p);
  puti(list, 1);
  EXPECT_EQ(count(list), 6);  // resized to exactly the cursor
  int32_t k4 = 4, n5 = 5;
  EXPECT_EQ(ss_getnth_(&list, &k4, &n5), 0);

  p = 0;
  // Position 0 is refused with an error that names the position.
  ir_setput_(&list, &p);
  EXPECT_EQ(failure([&] { puti(list, 1); }), "IR_puti: Illegal put position 0");
}

TEST(ItemList, SetnSizesTheArrayOnceAndRewindsTheGetCursor) {
  int32_t list = newList(11);
  putd(list, 1.25);
  putd(list, 2.5);
  EXPECT_EQ(getd(list), 1.25);
  int32_t n = 4;
  // ir_setn_ sets the size to 4 and rewinds the get cursor; the two added entries read as 0.0.
  ir_setn_(&list, &n);
  EXPECT_EQ(ih[list + 6], 1);
  EXPECT_EQ(count(list), 4);
  EXPECT_EQ(getd(list), 1.25);
  EXPECT_EQ(getd(list), 2.5);
  EXPECT_EQ(getd(list), 0.0);
  n = 1;
  // The size can also shrink, here to a single entry.
  ir_setn_(&list, &n);
  EXPECT_EQ(count(list), 1);

  int32_t scalar = newList(1);
  puti(scalar, 3);
  n = 5;
  // A scalar format ignores setn: count stays 1 and the value is kept.
  ir_setn_(&scalar, &n);
  EXPECT_EQ(count(scalar), 1);
  EXPECT_EQ(geti(scalar), 3);
}

TEST(ItemList, EachArrayFormatConvertsItsEntries) {
  int32_t reals = newList(10), texts = newList(12);
  putd(reals, 2.5);
  puti(reals, -4);
  putt(texts, "3.5");
  puti(texts, 8);
  putl(texts, -1);
  // Format 10 stores reals, so 2.5 reads as integer 3 and the integer -4 comes back as text "-4".
  EXPECT_EQ(geti(reals), 3);
  EXPECT_EQ(gett(reals), padded("-4"));
  // Format 12 stores every put as text, so the three entries read back as 3.5, 8 and true.
  EXPECT_EQ(count(texts), 3);
  EXPECT_EQ(getf(texts), 3.5f);
  EXPECT_EQ(geti(texts), 8);
  EXPECT_EQ(getl(texts), -1);
  EXPECT_EQ(gett(texts), padded(""));  // exhausted

  // Format 9 of a 64-bit list holds 64-bit integers in i8h, so 1e10 fits as the integer
  // 10000000000.
  int64_t wide = newList8(9);
  puti8(wide, -1);
  putd8(wide, 1e10);
  EXPECT_EQ(i8h[i8h[wide + 4]], -1);
  EXPECT_EQ(i8h[i8h[wide + 4] + 1], 10000000000);
  EXPECT_EQ(count8(wide), 2);
  EXPECT_EQ(geti8(wide), -1);
  EXPECT_EQ(getd8(wide), 1e10);
}

TEST(ItemList, AppendingGrowsTheArrayByOneEntryPerPut) {
  int32_t list = newList(9);
  int32_t k4 = 4;
  for (int32_t i = 1; i <= 5; ++i) {
    puti(list, i);
    // Each append grows the array by exactly one entry, so ss_asize_ equals the number of puts so
    // far.
    EXPECT_EQ(ss_asize_(&list, &k4), i);
  }
}

// --- single reads -------------------------------------------------------------------

TEST(ItemList, SingleReadOfAScalarRemovesTheListAndClearsTheId) {
  int32_t blocks = SsTest::liveBlocks();
  int32_t list = newList(1);
  puti(list, 12);
  // liveBlocks counts allocated blocks, showing that the list takes storage.
  EXPECT_GT(SsTest::liveBlocks(), blocks);
  int32_t id = list;
  // A single read of a scalar returns the value, removes the list and zeroes the caller's id; a
  // read of id 0 then gives the default without failing.
  EXPECT_EQ(ir_getisr_(&id), 12);
  EXPECT_EQ(id, 0);
  EXPECT_FALSE(Ss32::valid(list));  // removed
  EXPECT_EQ(ir_getisr_(&id), 0);
  // Every kind of single read of id 0 gives its default.
  EXPECT_EQ(ir_getfsr_(&id), 0.0f);
  EXPECT_EQ(ir_getlsr_(&id), 0);
  std::string field(128, '?');
  ir_gettsr_(&field[0], 128, &id);
  EXPECT_EQ(field, padded(""));
  // The 64-bit single read also accepts id 0.
  int64_t id8 = 0;
  EXPECT_EQ(i8_getisr_(&id8), 0);
}

TEST(ItemList, SingleReadOfAnArrayRemovesItAfterItsLastItem) {
  int32_t list = newList(12);
  putt(list, "one");
  putt(list, "two");
  std::string field(128, '?');
  // On an array the single read advances through the entries and removes the list only after the
  // last one, so the id survives the first read.
  ir_gettsr_(&field[0], 128, &list);
  EXPECT_EQ(field, padded("one"));
  ASSERT_NE(list, 0);
  ir_gettsr_(&field[0], 128, &list);
  EXPECT_EQ(field, padded("two"));
  EXPECT_EQ(list, 0);

  int32_t reals = newList(10);
  putf(reals, 1.5f);
  EXPECT_EQ(ir_getfsr_(&reals), 1.5f);
  EXPECT_EQ(reals, 0);

  int32_t empty = newList(9);
  // An empty array has nothing to read: the read gives 0 and the list is removed.
  EXPECT_EQ(ir_getisr_(&empty), 0);
  EXPECT_EQ(empty, 0);  // nothing left to read

  int32_t unknown = newList(6);
  // Format 6 is unknown to 32-bit lists; the single read gives 0 and does not remove the list.
  EXPECT_EQ(ir_getlsr_(&unknown), 0);
  EXPECT_NE(unknown, 0);  // kept
}

TEST(ItemList, SixtyFourBitSingleReadsAndTheRemovalRuleAlone) {
  int64_t list = newList8(3);
  puti8(list, 4);
  puti8(list, 5);
  EXPECT_EQ(i8_getisr_(&list), 4);
  EXPECT_NE(list, 0);
  // i8_checksr_ applies the removal rule without reading: an array with an unread entry is kept, a
  // scalar is removed.
  i8_checksr_(&list);
  EXPECT_NE(list, 0);
  EXPECT_EQ(i8_getisr_(&list), 5);
  EXPECT_EQ(list, 0);

  int64_t scalar = newList8(2);
  putd8(scalar, 1.0);
  i8_checksr_(&scalar);
  EXPECT_EQ(scalar, 0);

  int64_t logical = newList8(4);
  putt8(logical, "y");
  // The text "y" reads as true, and the scalar is removed after the read.
  EXPECT_EQ(i8_getlsr_(&logical), -1);
  EXPECT_EQ(logical, 0);
}

// --- the value forms -------------------------------------------------------------------

TEST(ItemList, ValueFormsGiveTheTextWithoutTrailingBlanksIn129Bytes) {
  // The value forms write at most 128 characters and a terminator into the buffer, with trailing
  // blanks dropped, and return the buffer.
  char buffer[129];
  std::memset(buffer, '?', sizeof buffer);
  int32_t number = IR_new(1);
  puti(number, 42);
  EXPECT_EQ(IR_gett(number, buffer), buffer);
  EXPECT_STREQ(buffer, "42");

  int32_t blank = IR_new(4);
  std::memset(buffer, '?', sizeof buffer);
  // A blank text gives an empty string.
  IR_gett(blank, buffer);
  EXPECT_EQ(buffer[0], '\0');

  int32_t longText = IR_new(4);
  putt(longText, std::string(200, 'x'));
  // A 200-character text is cut to its first 128.
  IR_gett(longText, buffer);
  EXPECT_EQ(std::string(buffer), std::string(128, 'x'));

  int32_t single = IR_new(12);
  putt(single, "last ");
  IR_gettsr(single, buffer);
  EXPECT_STREQ(buffer, "last");
  EXPECT_FALSE(Ss32::valid(single));  // removed, though the caller's copy of the id is unchanged

  int64_t wide = I8_new(-4);
  // The single entry keeps its leading blank and loses its trailing one.
  putt8(wide, " a b ");
  EXPECT_STREQ(I8_gett(wide, buffer), " a b");
  EXPECT_STREQ(I8_gettsr(wide, buffer), "");  // past the end: blank, and the list goes
  EXPECT_FALSE(Ss64::valid(wide));
}

// --- putting text arrays --------------------------------------------------------------------

TEST(ItemList, PutntTakesTheEntriesOfAStructuresTextArray) {
  int32_t root = ss_init_(), length = 5;
  std::vector<int32_t> table = SsTest::codes({1, 1, 1, 8, 12});
  int32_t id = ss_define_(&root, &length, table.data());
  int32_t k = 4;
  for (int32_t n = 1; n <= 2; ++n) {
    std::string text = n == 1 ? "12" : "text two";
    // Element 4 of the defined structure receives two text entries, "12" and "text two".
    ss_putatext_(&id, &k, &n, text.data(), static_cast<int32_t>(text.size()));
  }
  int32_t texts = newList(12);
  putt(texts, "first");
  int32_t three = 3;
  // ir_putnt_ takes 3 entries of element 4 of the structure and appends them after "first": the
  // list grows to 4 and the put cursor reaches 5, and the third entry, beyond the two texts,
  // arrives blank.
  ir_putnt_(&texts, &id, &k, &three);
  EXPECT_EQ(count(texts), 4);
  EXPECT_EQ(ih[texts + 7], 5);
  EXPECT_EQ(gett(texts), padded("first"));
  EXPECT_EQ(gett(texts), padded("12"));
  EXPECT_EQ(gett(texts), padded("text two"));
  EXPECT_EQ(gett(texts), padded(""));  // beyond the text array: blank

  int32_t numbers = newList(9);
  // An integer array takes the same entries as numbers: "12" reads as 12 and "text two" as 0.
  ir_putnt_(&numbers, &id, &k, &three);
  EXPECT_EQ(count(numbers), 3);
  EXPECT_EQ(geti(numbers), 12);
  EXPECT_EQ(geti(numbers), 0);

  int32_t scalar = newList(2);
  IR_putnt(scalar, id, k, 2);  // a scalar takes entry 1
  EXPECT_EQ(getf(scalar), 12.0f);

  int64_t root8 = s8_init_();
  std::vector<int32_t> table8 = SsTest::codes({1, 1, 1, 8, 12});
  int64_t id8 = s8_define_(&root8, &length, table8.data());
  int32_t one = 1;
  s8_putatext_(&id8, &k, &one, "x", 1);
  int64_t wide = newList8(12);
  I8_putnt(wide, id8, k, 2);
  EXPECT_EQ(count8(wide), 2);
  EXPECT_EQ(gett8(wide), padded("x"));
  int64_t i4 = newList8(3);
  // A 64-bit list of format 3 refuses text entries with an unknown-code error.
  EXPECT_EQ(failure([&] { I8_putnt(i4, id8, k, 1); }), "I8_putnt: Unknown code.");
}

// --- unknown formats ----------------------------------------------------------------------------

TEST(ItemList, ThirtyTwoBitListsOfAnUnknownFormatIgnoreEveryCall) {
  // Format 6 is unknown to 32-bit lists: puts store nothing, gets give defaults and count is 0,
  // and none of these calls fail.
  int32_t list = newList(6);
  puti(list, 5);
  putt(list, "x");
  EXPECT_EQ(ih[list + 4], 0);
  EXPECT_EQ(geti(list), 0);
  EXPECT_EQ(gett(list), padded(""));
  EXPECT_EQ(count(list), 0);
}

TEST(ItemList, SixtyFourBitListsOfAnUnknownFormatFailTheCall) {
  int64_t list = newList8(5);
  struct Case {
    char const* expected;
    std::function<void()> call;
  };
  float f = 1;
  double d = 1;
  int32_t i = 1, k = 4;
  char field[128];
  // Every call on a 64-bit list of format 5 fails; the messages differ between type and code and
  // in a trailing full stop, and the id survives each failure.
  Case const cases[] = {
      {"I8_geti: Unknown type", [&] { i8_geti_(&list); }},
      {"I8_gett: Unknown type", [&] { i8_gett_(field, 128, &list); }},
      {"I8_n: Unknown type", [&] { i8_n_(&list); }},
      {"I8_getd: Unknown type", [&] { i8_getd_(&list); }},
      {"I8_getf: Unknown type.", [&] { i8_getf_(&list); }},
      {"I8_getl: Unknown type.", [&] { i8_getl_(&list); }},
      {"I8_putt: Unknown type", [&] { i8_putt_(&list, "a", 1); }},
      {"I8_putl: Unknown type.", [&] { i8_putl_(&list, &i); }},
      {"I8_puti: Unknown code.", [&] { i8_puti_(&list, &i); }},
      {"I8_putd: Unknown code.", [&] { i8_putd_(&list, &d); }},
      {"I8_putf: Unknown code.", [&] { i8_putf_(&list, &f); }},
      {"I8_putnt: Unknown code.", [&] { i8_putnt_(&list, &list, &k, &i); }},
      {"IR_convert: Unknown type", [&] { ir_convert_(&list); }},
  };
  for (Case const& c : cases) EXPECT_EQ(failure(c.call), c.expected);
  EXPECT_NE(list, 0);
  int32_t unknown32 = newList(7);
  // ir_convert8_ fails the same way on a 32-bit format 7, and a number that names no list gives a
  // bad-list-id error.
  EXPECT_EQ(failure([&] { ir_convert8_(&unknown32); }), "IR_convert8: Unknown type");
  EXPECT_EQ(failure([&] { geti(12345678); }), "IR_geti: Bad list id");
}

// --- conversions between the two kinds ---------------------------------------------------------

TEST(ItemList, ConvertMapsEverySixtyFourBitFormat) {
  struct Case {
    int32_t from, to;
    std::string first, second;  // the items as texts
  } const cases[] = {
      {1, 1, "7", "7"},  {9, 9, "7", "-8"},        {2, 3, "2.25", "2.25"},   {10, 11, "2.25", "-0.5"},
      {3, 9, "7", "-8"}, {11, 10, "2.25", "-0.5"}, {4, 4, "seven", "seven"}, {12, 12, "seven", "eight"},
  };
  for (Case const& c : cases) {
    int64_t source = newList8(c.from);
    putt8(source, c.first);
    putt8(source, c.second);
    // Scalar formats keep only their last put, so the first text is put again to be the value
    // kept.
    if (c.from == 1 || c.from == 2 || c.from == 4) putt8(source, c.first);
    int64_t id = source;
    // ir_convert_ builds a new 32-bit list from the 64-bit one and returns its id.
    int32_t copy = ir_convert_(&source);
    EXPECT_EQ(source, id) << c.from;          // the caller's id stays
    EXPECT_FALSE(Ss64::valid(id)) << c.from;  // the list is removed
    EXPECT_EQ(ir_format_(&copy), c.to) << c.from;
    // Formats 1, 2 and 4 are scalars holding one item; the others are arrays of two.
    bool array = c.from != 1 && c.from != 2 && c.from != 4;
    EXPECT_EQ(count(copy), array ? 2 : 1) << c.from;
    EXPECT_EQ(gett(copy), padded(c.first)) << c.from;
    if (array) {
      EXPECT_EQ(gett(copy), padded(c.second)) << c.from;
    }
  }
  int64_t none = 0;
  // Id 0 converts to 0.
  EXPECT_EQ(ir_convert_(&none), 0);
}

TEST(ItemList, ConvertOfAThirtyTwoBitIntegerArrayKeepsItsEntries) {
  int64_t source = newList8(-2);
  for (int32_t v : {3, -4, 5}) puti8(source, v);
  // Format -2 holds 32-bit integers; the copy is a format 9 array with the same three entries in
  // the same order.
  int32_t copy = ir_convert_(&source);
  EXPECT_EQ(ir_format_(&copy), 9);
  int32_t k4 = 4;
  EXPECT_EQ(ss_asize_(&copy, &k4), 3);
  EXPECT_EQ(ih[ih[copy + 4]], 3);
  EXPECT_EQ(ih[ih[copy + 4] + 1], -4);
  EXPECT_EQ(ih[ih[copy + 4] + 2], 5);
}

TEST(ItemList, Convert8MapsEveryThirtyTwoBitFormatAndKeepsTheSource) {
  struct Case {
    int32_t from, to;
    std::string first, second;
  } const cases[] = {
      {1, 1, "7", "7"},     {9, 3, "7", "-8"},       {2, 2, "2.25", "2.25"},   {10, 11, "2.25", "-0.5"},
      {3, 2, "0.1", "0.1"}, {11, 10, "0.1", "-0.5"}, {4, 4, "seven", "seven"}, {12, 12, "seven", "eight"},
  };
  for (Case const& c : cases) {
    int32_t source = newList(c.from);
    putt(source, c.first);
    putt(source, c.second);
    // Formats up to 4 are scalars, so the first text is put again to be the value kept.
    if (c.from <= 4) putt(source, c.first);
    // ir_convert8_ returns a new 64-bit list and keeps the source; in the table 9 becomes 3 and 3
    // becomes 2.
    int64_t copy = ir_convert8_(&source);
    EXPECT_TRUE(Ss32::valid(source)) << c.from;
    EXPECT_EQ(i8_format_(&copy), c.to) << c.from;
    bool array = c.from > 4;
    EXPECT_EQ(count8(copy), array ? 2 : 1) << c.from;
    EXPECT_EQ(gett8(copy), padded(c.first)) << c.from;
    if (array) {
      EXPECT_EQ(gett8(copy), padded(c.second)) << c.from;
    }
  }
  // A double stays a double on the way.
  int32_t dbl = newList(3);
  putd(dbl, 0.1);
  int64_t copy = ir_convert8_(&dbl);
  // The copy reads back as exactly 0.1, not as the float 0.1f.
  EXPECT_EQ(getd8(copy), 0.1);
  int32_t none = 0;
  // Id 0 converts to 0.
  EXPECT_EQ(ir_convert8_(&none), 0);
}

}  // namespace
