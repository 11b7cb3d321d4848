/*
 * Checks the structure verifier through its by-reference entries. Each test builds structures,
 * damages header words by writing into ih or i8h, and compares the returned fault count together
 * with the exact printed lines. Blocks are reached through the element that holds them, with type,
 * size and owner in the three words before the data.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "baselib/base/SsStructure.h"
#include "baselib/base/testing/SsTestSupport.h"

namespace {

using SsTest::alloc;
using SsTest::codes;
using SsTest::define;

// The count and the printed lines of one check.
std::pair<int32_t, std::string> verify(int32_t id) {
  testing::internal::CaptureStdout();
  int32_t count = ss_verifyc_(&id);
  // Flushes stdout so the printf lines are in the capture before it is read.
  std::fflush(stdout);
  return {count, testing::internal::GetCapturedStdout()};
}

std::pair<int32_t, std::string> verify64(int64_t id) {
  testing::internal::CaptureStdout();
  int32_t count = s8_verifyc_(&id);
  std::fflush(stdout);
  return {count, testing::internal::GetCapturedStdout()};
}

// Decimal form of an id, for building the expected lines.
std::string n(int64_t value) { return std::to_string(value); }

TEST(SsVerify, SoundStructuresHaveNoFaults) {
  // Codes 1, 4, 9, 12, 13, 14 and 15 sit in elements 4 to 10; they give no faults while empty and
  // none once each is filled.
  int32_t id = define({1, 1, 1, 8, 1, 4, 9, 12, 13, 14, 15});
  EXPECT_EQ(verify(id), std::make_pair(0, std::string()));
  SS_puttextc(id, 5, "text");
  alloc(id, 6, 4);
  int32_t k = 7, two = 2;
  ss_putatext_(&id, &k, &two, "entry", 5);
  int32_t eight = 8, one = 1, length = 4, zero = 0;
  // Entry 1 of the structure array in element 8 gets a sub-structure.
  ss_defnth_(&id, &eight, &one, &length, &zero);
  alloc(id, 9, 3);  // an SD array whose members are all still in their file
  int32_t ten = 10, bytes = 9;
  ss_balloc_(&id, &ten, &one, &bytes);
  EXPECT_EQ(verify(id), std::make_pair(0, std::string()));
}

TEST(SsVerify, StructureHeadersThatCannotBeWalked) {
  EXPECT_EQ(verify(0), std::make_pair(1, std::string("NULL struct id at 0\n")));
  int32_t id = define({1, 1, 1, 8, 9});
  alloc(id, 4, 2);
  // The bad header stops the check before the elements, so this damaged array type adds nothing
  // and the count stays 1.
  ih[ih[id + 4] - 3] = -1;  // would be a fault if the elements were looked at
  ih[id] = -5;
  EXPECT_EQ(verify(id), std::make_pair(1, std::string("Positive struct id expected, found -5\n")));
  ih[id] = id + 1;
  EXPECT_EQ(verify(id), std::make_pair(1, "struct id mismatch " + n(id + 1) + " -- ih(" + n(id) + ")\n"));
}

TEST(SsVerify, ArrayFaultLinesByCode) {
  struct Case {
    int code;
    std::string name;
    std::string typeName;
  };
  Case const cases[] = {{4, "text", "FT_TEXTA"},     {9, "int(*)", "FT_INTA"},
                        {10, "float(*)", "FT_FLOATA"}, {11, "double(*)", "FT_DOUBLEA"},
                        {12, "text(*)", "FT_TEXTPA"},  {15, "buffer(*)", "FT_BUFFERA"}};
  for (Case const& c : cases) {
    int32_t id = define({1, 1, 1, 8, 1, c.code});
    int32_t other = define({1, 1, 1, 8});
    int32_t five = 5, two = 2;
    int32_t p = ss_calloc_(&id, &five, &two);  // cleared: a text's count reads 0, whatever the block held before
    // Type -1, size 2 and a foreign owner make three faults for every code; for text(*) the wrong
    // type also keeps its entries from being walked.
    ih[p - 3] = -1;
    ih[p - 2] = 2;
    ih[p - 1] = other;
    // The text(*) parent line reads just "text", as names32 has it.
    std::string parentName = c.code == 12 ? "text" : c.name;
    std::string expected = "[5] " + c.name + " - " + c.typeName + " expected, (-1) found\n" + "[5] " + c.name +
                           " - Bad array length = 2\n" + "[5] " + parentName + " - Parent should be " + n(id) +
                           ", found " + n(other) + "\n";
    EXPECT_EQ(verify(id), std::make_pair(3, expected)) << c.name;
  }
}

TEST(SsVerify, ByteBufferAndCodeTableLines) {
  int32_t id = define({1, 1, 1, 8, 7});
  int32_t words = 4;
  // b is the data address of a block whose first three words serve as its header.
  int32_t b = ut_walloc_(&words) + 3;
  // Element 4 has code 7, so -9 is a type fault, while size 4 and owner id pass.
  ih[b - 3] = -9;
  ih[b - 2] = 4;
  ih[b - 1] = id;
  ih[id + 4] = b;
  // Element 3 holds the code table, which is checked as the bitmap: -7 is the wrong type and 3 the
  // wrong owner. Its lines carry no element number and print first, since element 3 comes before
  // element 4.
  int32_t bitmap = ih[id + 3];
  ih[bitmap - 3] = -7;
  ih[bitmap - 1] = 3;
  EXPECT_EQ(verify(id), std::make_pair(3, std::string("bitmap - FT_BITMAPA expected, (-7) found\n"
                                                        "bitmap - Parent should be " + n(id) + ", found 3\n"
                                                        "[4] temp(*) - FT_INTA expected, (-9) found\n")));
}

TEST(SsVerify, TextCountsAndTextArrayEntries) {
  int32_t id = define({1, 1, 1, 8, 4, 12});
  SS_puttextc(id, 4, "abc");
  // The single text in element 4 gets a negative count: one fault.
  ih[ih[id + 4]] = -3;
  int32_t k = 5, one = 1, two = 2, three = 3;
  ss_putatext_(&id, &k, &one, "free", 4);
  ss_putatext_(&id, &k, &two, "bad", 3);
  ss_putatext_(&id, &k, &three, "foreign", 7);
  int32_t array = ih[id + 5];
  ih[ih[array] - 1] = -4997642;  // a free-standing text passes
  int32_t t = ih[array + 1];
  // Entry 2's type, size and count make three faults, and entry 3's foreign owner makes a fifth.
  ih[t - 3] = -12;
  ih[t - 2] = 1;
  ih[t] = -1;
  int32_t other = define({1, 1, 1, 8});
  ih[ih[array + 2] - 1] = other;
  EXPECT_EQ(verify(id), std::make_pair(5, std::string("[4] text - Illegal number of characters = -3\n"
                                                        "[5] text(*)text- FT_TEXTA expected, (-12) found\n"
                                                        "[5] text(*)text - Bad array length = 1\n"
                                                        "[5] text(*)text - Illegal number of characters = -1\n"
                                                        "[5] text(*)text - Parent should be " + n(id) + ", found " +
                                                        n(other) + "\n")));
}

TEST(SsVerify, BlocksTheAllocatorDoesNotConfirmArePrintedButNotCounted) {
  int32_t id = define({1, 1, 1, 8, 9, 12});
  int32_t p = alloc(id, 4, 2);
  ih[p + 2] = 0;  // the memory block's trailer, just past the array
  int32_t k = 5, one = 1;
  ss_putatext_(&id, &k, &one, "abcd", 4);
  int32_t t = ih[ih[id + 5]];
  ih[t + 2] = 0;  // the text block's trailer
  // Neither unconfirmed block adds to the count; the text line carries the entry number after the
  // element number.
  EXPECT_EQ(verify(id), std::make_pair(0, "Invalid memory for array at " + n(id) + " 4\n" +
                                              "Invalid memory for array at " + n(id) + " 5 1\n"));
  // With element 4 emptied, the array no longer prints, and only the structure's own block fails
  // confirmation.
  ih[id + 4] = 0;
  ih[id + 4 + 1 + 1] = 0;  // the structure block's trailer
  EXPECT_EQ(verify(id).second.substr(0, 31), "Invalid memory for structure id");
}

TEST(SsVerify, SubStructuresAreCheckedWhereTheyAreOwned) {
  int32_t owner = define({1, 1, 1, 8, 5, 13, 14});
  int32_t referrer = define({1, 1, 1, 8, 6});
  // sub hangs from both owner (code 5) and referrer (code 6), and its array claims referrer as
  // owner.
  int32_t sub = define({1, 1, 1, 8, 9});
  ih[owner + 4] = sub;
  ih[referrer + 4] = sub;
  alloc(sub, 4, 1);
  ih[ih[sub + 4] - 1] = referrer;
  // Code 6 is not followed, so sub's array is never checked from referrer.
  EXPECT_EQ(verify(referrer).first, 0);
  EXPECT_EQ(verify(owner), std::make_pair(1, "[4] int(*) - Parent should be " + n(sub) + ", found " +
                                                 n(referrer) + "\n"));
  int32_t five = 5, six = 6, one = 1, two = 2, length = 4, zero = 0;
  int32_t member = ss_defnth_(&owner, &five, &two, &length, &zero);
  alloc(owner, 6, 2);
  int32_t sdMember = ss_defnth_(&owner, &six, &one, &length, &zero);
  // Zeroing the self words of a code 13 member and a code 14 member makes each sub-check fail at
  // its header, one fault apiece.
  ih[member] = 0;
  ih[sdMember] = 0;
  EXPECT_EQ(verify(owner), std::make_pair(3, "[4] int(*) - Parent should be " + n(sub) + ", found " + n(referrer) +
                                                 "\nPositive struct id expected, found 0\n"
                                                 "Positive struct id expected, found 0\n"));
}

TEST(SsVerify, The64BitWorkspace) {
  int64_t root = s8_init_();
  int32_t length = 8;
  std::vector<int32_t> table = codes({1, 1, 1, 8, 3, 11, 9, 12});
  int64_t id = s8_define_(&root, &length, table.data());
  int32_t four = 4, five = 5, six = 6, seven = 7, two = 2;
  s8_alloc_(&id, &four, &two);
  s8_alloc_(&id, &five, &two);
  s8_alloc_(&id, &six, &two);
  s8_putatext_(&id, &seven, &two, "text", 4);
  EXPECT_EQ(verify64(id), std::make_pair(0, std::string()));
  // Elements 4 and 5 hold 32-bit word indexes, and (x + 1) / 2 turns each into the i8h index
  // written below; 101 becomes 51.
  int64_t i4 = (i8h[id + 4] + 1) / 2, r4 = (i8h[id + 5] + 1) / 2, ints = i8h[id + 6];
  // i4's size -1 and owner 5 are two faults, r4's type -2 is a third (it expects -3), and the int
  // array's owner 6 is the fourth.
  i8h[i4 - 2] = -1;
  i8h[i4 - 1] = 5;
  i8h[r4 - 3] = -2;
  i8h[r4 - 2] = 2;  // not a fault: the 64-bit size word holds entries
  i8h[ints - 1] = 6;
  EXPECT_EQ(verify64(id), std::make_pair(4, std::string("[4] i4(*) - Bad array length = -1\n"
                                                        "[4] i4(*) - Parent should be " + n(id) + ", found 5\n"
                                                        "[5] r4(*) - FT_R4A expected, (-2) found\n"
                                                        "[6] int(*) - Parent should be " + n(id) + ", found 6\n")));
}

}  // namespace
