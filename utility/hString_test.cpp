/*
 * Exercises hString through GoogleTest, one table of cases per behaviour, each case tagged with
 * SCOPED_TRACE so a failing row names itself. Two helpers underpin every check: bytes() reads a
 * string over its full length so embedded NULs take part in comparisons, and expectExactBlock()
 * checks the storage rule that a text owns exactly length + 1 bytes, or the shared empty block
 * when it has no characters. Failure paths are checked through catchUtlExcept, which hands back
 * the thrown UtlExcept so its reason and method text can be compared. The environment test sets
 * and clears process variables before it expands references.
 */
#include "utility/hString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"
#include "utility/testing/UtilityTables.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC signals AddressSanitizer through __SANITIZE_ADDRESS__, while Clang signals it only through
// __has_feature, so both branches can set the flag. Without the flag, expectExactBlock checks only
// the terminator and the shared-block pointer and skips the allocation size.
#define HSTRING_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HSTRING_TEST_ASAN 1
#endif
#endif
#ifdef HSTRING_TEST_ASAN
// The sanitizer's allocator reports the size that was asked for.
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace {

// The bytes of a string over its whole length (embedded NULs included).
std::string bytes(hString const& s) { return std::string(s.c_str(), size_t(s.length())); }

// The shared empty block, as every empty string shows it.
char const* emptyBlock() { return hString().c_str(); }

// The block must be exactly length + 1 bytes and terminated.
void expectExactBlock(hString const& s) {
  // ASSERT stops only this helper, not the calling test, so a missing terminator skips the pointer
  // and size checks that would otherwise give misleading follow-on failures.
  ASSERT_EQ(s.c_str()[s.length()], '\0');
  if (s.length() == 0) {
    // A string of length 0 must sit on the one shared block, so its pointer is compared for
    // identity; a private one-byte block would pass the size check and still break sharing.
    EXPECT_EQ(s.c_str(), emptyBlock());
    return;
  }
  EXPECT_NE(s.c_str(), emptyBlock());
#ifdef HSTRING_TEST_ASAN
  // The sanitizer reports the size that was requested, so "abc" must report 4: any slack the
  // allocation kept for later growth shows up here as a mismatch.
  EXPECT_EQ(__sanitizer_get_allocated_size(s.c_str()), size_t(s.length()) + 1);
#endif
}

// ---------------------------------------------------------------------------
// Blocks

TEST(hStringBlock, EmptyStringsShareOneBlock) {
  // Default-constructed strings, and the static blank, must all point at the same block, whose
  // single byte is the terminator.
  hString a, b;
  EXPECT_EQ(a.c_str(), b.c_str());
  EXPECT_EQ(a.c_str(), hString::blank.c_str());
  EXPECT_EQ(a.c_str()[0], '\0');

  // Each entry starts from "abc" and must end at length 0 on the shared block. This covers
  // assignment, truncation, erasing, whitespace trimming, removal of every character, pop without
  // a separator (which hands out the whole text) and replacing the whole text with nothing.
  std::vector<std::pair<char const*, std::function<void(hString&)>>> emptying = {
      {"assign empty hString", [](hString& s) { s = hString(); }},
      {"assign \"\"", [](hString& s) { s = ""; }},
      {"assign null", [](hString& s) { s = static_cast<char const*>(nullptr); }},
      {"truncate(0)", [](hString& s) { s.truncate(0); }},
      {"erase", [](hString& s) { s.erase(); }},
      {"strip of blanks", [](hString& s) {
         s = " \t ";
         s.strip();
       }},
      {"trimRight of white", [](hString& s) {
         s = " \n";
         s.trimRight();
       }},
      {"trimLeft of white", [](hString& s) {
         s = " \n";
         s.trimLeft();
       }},
      {"removeAll", [](hString& s) {
         s = "xxx";
         s.removeAll('x');
       }},
      {"pop without separator", [](hString& s) { s.pop(","); }},
      {"replace to nothing", [](hString& s) { s.replace(hString("abc"), hString()); }},
  };
  // A fresh "abc" for each entry keeps the routes independent: an earlier route that left the
  // string on the shared block cannot make a later one pass.
  for (auto const& e : emptying) {
    SCOPED_TRACE(e.first);
    hString s("abc");
    e.second(s);
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.c_str(), a.c_str());
  }

  // Constructed or extracted empties: negative counts, a zero count, get() starting past the end
  // (5 on a 3-character text), a zero-length substr and getRight(0) must all return to the shared
  // block, not allocate one byte.
  std::vector<hString> made = {hString(""), hString(static_cast<char const*>(nullptr)), hString(0, 'x'),
                               hString(-3, "ab"), hString(-1, 'x'), hString(a), hString("abc").get(5, 6),
                               hString("abc").substr(0, 0), hString("abc").getRight(0)};
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(made[i].length(), 0);
    EXPECT_EQ(made[i].c_str(), a.c_str());
  }
}

// Each call that grows or shrinks the text is followed by the block check, so a step that leaves
// the block larger than length + 1 fails at that step rather than later.
TEST(hStringBlock, BlocksAreExactlySized) {
  hString s("abc");
  expectExactBlock(s);
  s += "de";
  expectExactBlock(s);
  s += 'f';
  expectExactBlock(s);
  // Appending a string to itself reads from the block that is being resized; "abcdefabcdef" shows
  // the source was read whole before the old block was let go.
  s += s;
  expectExactBlock(s);
  EXPECT_EQ(bytes(s), "abcdefabcdef");
  s.truncate(4);
  expectExactBlock(s);
  s.extendTo(9, '-');
  expectExactBlock(s);
  EXPECT_EQ(bytes(s), "abcd-----");
  // setSize grows to 20 characters; only the length and block size are checked here, because the
  // content setSize leaves behind is covered in SizeTruncateFill.
  s.setSize(20);
  expectExactBlock(s);
  EXPECT_EQ(s.length(), 20);
  s.setSize(2);
  expectExactBlock(s);
  // fill(7, 'q') resizes a 2-character text to 7, so the fill variant with a count reallocates as
  // well as overwrites.
  s.fill(7, 'q');
  expectExactBlock(s);
  s = "a.b.c";
  s.replace(hString("."), hString("::"));
  expectExactBlock(s);
  s.removeAll(':');
  expectExactBlock(s);
  s.strip();
  expectExactBlock(s);
  hString n(5, "ab");
  expectExactBlock(n);
  s.printf("%d-%s", 12, "xy");
  expectExactBlock(s);
  // printf gave "12-xy"; replacing one character at 1 with the first two of "XYZ" gives "1XY-xy",
  // and center(11, '*') then pads those 6 characters to 11.
  s.replace(1u, 1u, hString("XYZ"), 0u, 2u);
  expectExactBlock(s);
  s.center(11, '*');
  expectExactBlock(s);
}

// ---------------------------------------------------------------------------
// Construction and number makers

TEST(hStringConstruct, Forms) {
  // Each case compares the raw bytes and the length, so a constructor that stopped at the first
  // NUL or padded wrongly is caught even where c_str() looks right.
  struct Case {
    char const* name;
    hString value;
    std::string expected;
  };
  Case cases[] = {
      {"default", hString(), ""},
      {"char", hString('x'), "x"},
      {"NUL char", hString('\0'), std::string(1, '\0')},
      {"C text", hString("abc"), "abc"},
      {"null C text", hString(static_cast<char const*>(nullptr)), ""},
      {"empty C text", hString(""), ""},
      {"count pads with NUL", hString(5, "ab"), std::string("ab\0\0\0", 5)},
      {"count cuts", hString(2, "abcdef"), "ab"},
      {"count with null text", hString(3, static_cast<char const*>(nullptr)), std::string(3, '\0')},
      {"negative count", hString(-1, "ab"), ""},
      {"count of char", hString(3, 'z'), "zzz"},
      {"zero count of char", hString(0, 'z'), ""},
      {"negative count of char", hString(-2, 'z'), ""},
      {"copy keeps NULs", hString(hString(4, "a")), std::string("a\0\0\0", 4)},
  };
  // expectExactBlock runs for each form, including the NUL-padded ones, whose block must still be
  // length + 1 bytes.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.length(), int(c.expected.size()));
    EXPECT_EQ(bytes(c.value), c.expected);
    expectExactBlock(c.value);
  }
  // C-string views stop at the first NUL, so c_str() reads "ab", while size() and getSize() report
  // the stored length of 5.
  hString five(5, "ab");
  EXPECT_STREQ(five.c_str(), "ab");
  EXPECT_EQ(five.size(), 5);
  EXPECT_EQ(five.getSize(), 5);

  // Writing through copy[0] must leave the original untouched, so a copy owns its own block
  // instead of sharing the source's.
  hString original("deep");
  hString copy(original);
  copy[0] = 'k';
  EXPECT_EQ(bytes(original), "deep");
  EXPECT_EQ(bytes(copy), "keep");
}

// Integers print in full, INT_MIN and both long long limits included. A double shows up to 15
// significant digits and a float up to 7 (1/3 gives 15 and 7 threes); very large or small
// magnitudes switch to an upper-case exponent with at least two digits, as 1E+20 and 2.5E-07.
TEST(hStringConstruct, NumberMakers) {
  EXPECT_EQ(bytes(hString::number(-5)), "-5");
  EXPECT_EQ(bytes(hString::number(INT_MIN)), "-2147483648");
  EXPECT_EQ(bytes(hString::number(0.1)), "0.1");
  EXPECT_EQ(bytes(hString::number(1e20)), "1E+20");
  EXPECT_EQ(bytes(hString::number(1.0 / 3.0)), "0.333333333333333");
  EXPECT_EQ(bytes(hString::number(1.0f / 3.0f)), "0.3333333");
  EXPECT_EQ(bytes(hString::number(2.5e-7f)), "2.5E-07");
  EXPECT_EQ(bytes(hString::number(LLONG_MIN)), "-9223372036854775808");
  EXPECT_EQ(bytes(hString::number(LLONG_MAX)), "9223372036854775807");
  EXPECT_EQ(bytes(hString::number(0LL)), "0");
}

// ---------------------------------------------------------------------------
// Assignment, appending, concatenation

TEST(hStringAssign, AssignmentForms) {
  // Self-assignment through a reference must keep the very same block pointer, not free and
  // reallocate it.
  hString s("abc");
  char const* before = s.c_str();
  hString& self = s;
  s = self;
  EXPECT_EQ(bytes(s), "abc");
  EXPECT_EQ(s.c_str(), before);

  s = 'q';
  EXPECT_EQ(bytes(s), "q");
  // Assigning the NUL character gives length 1, whereas appending '\0' adds nothing (see
  // AppendForms): the two char forms treat NUL differently.
  s = '\0';
  EXPECT_EQ(s.length(), 1);
  s = "hello";
  EXPECT_EQ(bytes(s), "hello");
  // The source points into the string's own block, two characters in; "llo" shows it is copied
  // before the old block is released.
  s = s.c_str() + 2;  // a piece of itself
  EXPECT_EQ(bytes(s), "llo");
  hString t(4, "x");
  // Assigning an hString copies its full length, so the three NULs after "x" come along.
  s = t;
  EXPECT_EQ(bytes(s), std::string("x\0\0\0", 4));
  s = static_cast<char const*>(nullptr);
  EXPECT_EQ(s.length(), 0);
}

TEST(hStringAssign, AppendForms) {
  hString s("ab");
  // Appending '\0', a null pointer, "" or an empty hString each leave "ab" at length 2, and the
  // block stays exactly sized.
  s += '\0';
  EXPECT_EQ(bytes(s), "ab");
  expectExactBlock(s);
  s += static_cast<char const*>(nullptr);
  EXPECT_EQ(bytes(s), "ab");
  s += "";
  EXPECT_EQ(bytes(s), "ab");
  s += hString();
  EXPECT_EQ(bytes(s), "ab");
  s += 'c';
  EXPECT_EQ(bytes(s), "abc");
  // s += s doubles to "abcabc"; s += s.c_str() + 4 then appends the "bc" at offset 4 of its own
  // block, and append(s) doubles the 8 characters to 16.
  s += s;  // itself
  EXPECT_EQ(bytes(s), "abcabc");
  s += s.c_str() + 4;  // a piece of itself, C text
  EXPECT_EQ(bytes(s), "abcabcbc");
  s.append(s);
  EXPECT_EQ(bytes(s), "abcabcbcabcabcbc");
  hString n(3, "x");
  s = "a";
  // hString appending goes by length, so "a" plus (3,"x") is 4 bytes with two NULs; appending its
  // c_str() instead stops at the first NUL and gives "ax".
  s += n;  // embedded NULs appended whole
  EXPECT_EQ(bytes(s), std::string("ax\0\0", 4));
  hString e;
  e += s.c_str();
  EXPECT_EQ(bytes(e), "ax");
}

TEST(hStringAssign, StreamAppendAndConcatenation) {
  hString s;
  // Each << goes through the matching number maker: 0.1f prints as "0.1" at float precision, the
  // long long prints in full and 1e100 becomes "1E+100".
  s << 1.5 << ' ' << 0.1f << ' ' << 7 << ' ' << -9000000000LL << ' ' << "x" << hString("yz") << 1e100;
  EXPECT_EQ(bytes(s), "1.5 0.1 7 -9000000000 xyz1E+100");
  s = "";
  // Streaming '\0' or a null C text adds nothing, so the string stays at length 0.
  s << '\0' << static_cast<char const*>(nullptr);
  EXPECT_EQ(s.length(), 0);

  hString a("ab");
  hString const b("cd");
  // Both operator+ forms build a new string and leave their operands unchanged; a + a reads the
  // same operand twice.
  EXPECT_EQ(bytes(a + b), "abcd");
  EXPECT_EQ(bytes(b + a), "cdab");
  EXPECT_EQ(bytes(a + a), "abab");
  EXPECT_EQ(bytes(a), "ab");
  EXPECT_EQ(bytes(b), "cd");

  hString x("x"), y(3, "y");
  // swapContents exchanges blocks and lengths, so x takes y's embedded NULs and y takes "x".
  x.swapContents(y);
  EXPECT_EQ(bytes(x), std::string("y\0\0", 3));
  EXPECT_EQ(bytes(y), "x");
}

// ---------------------------------------------------------------------------
// Size and access

TEST(hStringAccess, IndexOperatorOutOfRangeGivesFirstCharacter) {
  // Any index outside [0, length) lands on the first character, both for reading and writing: s[3]
  // and s[INT_MIN] read 'a', and s[-1] = 'z' rewrites the first character.
  hString s("abc");
  hString const& c = s;
  struct Case {
    int index;
    char expected;
  } cases[] = {{0, 'a'}, {2, 'c'}, {-1, 'a'}, {3, 'a'}, {100, 'a'}, {INT_MIN, 'a'}};
  for (auto const& k : cases) {
    SCOPED_TRACE(k.index);
    EXPECT_EQ(s[k.index], k.expected);
    EXPECT_EQ(c[k.index], k.expected);
  }
  s[-1] = 'z';
  EXPECT_EQ(bytes(s), "zbc");

  // On an empty string the only character is the shared terminator, so out-of-range indexes, index
  // 0 and spointer() must not let a write reach it; after writes through all three the shared
  // block still reads NUL and the length stays 0.
  hString empty;
  hString const& ce = empty;
  EXPECT_EQ(ce[0], '\0');
  EXPECT_EQ(ce[5], '\0');
  EXPECT_EQ(empty[0], '\0');
  empty[0] = 'x';  // must not reach the shared empty block
  empty[3] = 'y';
  EXPECT_EQ(empty.length(), 0);
  EXPECT_EQ(hString().c_str()[0], '\0');
  EXPECT_EQ(hString::blank.c_str()[0], '\0');
  *empty.spointer() = 'w';
  EXPECT_EQ(hString().c_str()[0], '\0');
}

// Non-const at() accepts index == length, the terminator slot, and a write there must not disturb
// the terminator, so strlen still gives 3; index 4 throws.
TEST(hStringAccess, AtBothForms) {
  hString s("abc");
  EXPECT_EQ(s.at(0), 'a');
  EXPECT_EQ(s.at(3), '\0');  // the terminator may be designated
  s.at(1) = 'B';
  s.at(3) = 'x';  // must not remove the terminator
  EXPECT_EQ(bytes(s), "aBc");
  EXPECT_EQ(std::strlen(s.c_str()), 3u);

  UtlExcept e = catchUtlExcept([&] { s.at(4); });
  EXPECT_EQ(bytes(e.getReason()), "Trying to index beyond end of string");
  EXPECT_EQ(bytes(e.getMethod()), "hString::at()");

  // The const at() is stricter: index == length is already out of range, with its own reason text,
  // and UINT_MAX is rejected instead of wrapping to a valid index.
  hString const& c = s;
  EXPECT_EQ(c.at(2), 'c');
  e = catchUtlExcept([&] { c.at(3); });
  EXPECT_EQ(bytes(e.getReason()), "Requested position is out of range.");
  EXPECT_EQ(bytes(e.getMethod()), "hString::at()");
  e = catchUtlExcept([&] { c.at(UINT_MAX); });
  EXPECT_EQ(bytes(e.getReason()), "Requested position is out of range.");

  // For an empty string, non-const at(0) gives a writable NUL that must not be the shared block,
  // while the const form throws because 0 is not below length 0.
  hString empty;
  EXPECT_EQ(empty.at(0), '\0');
  empty.at(0) = 'x';
  EXPECT_EQ(hString().c_str()[0], '\0');
  EXPECT_EQ(empty.length(), 0);
  hString const& ce = empty;
  e = catchUtlExcept([&] { ce.at(0); });
  EXPECT_EQ(bytes(e.getReason()), "Requested position is out of range.");
}

// isBlank and isEmpty agree on every case: true for no characters or for only blanks, tabs and
// NULs (the padded counts count as blank), false for "\n" and "\r", which are not among those
// characters.
TEST(hStringAccess, BlankAndEmpty) {
  struct Case {
    hString text;
    bool blank;
  } cases[] = {
      {hString(), true},        {hString(" \t "), true}, {hString(" a"), false},
      {hString("\n"), false},   {hString(3, ""), true},  {hString(4, " "), true},
      {hString(" \t\r"), false}, {hString("x"), false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes(c.text)));
    EXPECT_EQ(c.text.isBlank(), c.blank);
    EXPECT_EQ(c.text.isEmpty(), c.blank);
  }
}

// print writes the C text in double quotes followed by a newline, so the NUL padding of (5, "ab")
// never reaches the output; the three pointer getters return the same block.
TEST(hStringAccess, PrintAndPointers) {
  hString s(5, "ab");
  testing::internal::CaptureStdout();
  s.print();
  hString().print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\"ab\"\n\"\"\n");
  EXPECT_EQ(s.pointer(), s.c_str());
  EXPECT_EQ(s.string(), s.c_str());
  EXPECT_EQ(s.spointer(), s.c_str());
}

// ---------------------------------------------------------------------------
// Comparison

TEST(hStringCompare, EqualityUsesLengthAndCText) {
  // Two hStrings are equal only when both the length and the C text match, so padded (length 5)
  // and plain (length 2) differ; against a C text only the C-string part is compared, so padded ==
  // "ab" holds.
  hString padded(5, "ab");
  hString plain("ab");
  EXPECT_FALSE(padded == plain);
  EXPECT_TRUE(padded != plain);
  EXPECT_TRUE(padded == "ab");  // C text: C-string comparison
  EXPECT_TRUE("ab" == padded);
  EXPECT_TRUE(plain == hString("ab"));
  EXPECT_FALSE(plain != "ab");
  EXPECT_TRUE(plain != "abc");
  EXPECT_FALSE("abd" == plain);
  // Same length, differing only after an embedded NUL: equal as C strings.
  hString x(3, "a"), y(3, "a");
  // Both have length 3 and differ only after the first NUL, which the C-text comparison never
  // reaches, so they compare equal.
  y[2] = 'z';
  EXPECT_TRUE(x == y);
}

// The expected results come from strcmp on the same C texts, in both the hString and the char
// pointer form; the case with a byte above 127 requires the same unsigned byte order that strcmp
// uses.
TEST(hStringCompare, Ordering) {
  struct Case {
    char const* a;
    char const* b;
  } cases[] = {{"abc", "abd"}, {"ab", "abc"}, {"", "a"}, {"B", "a"}, {"a", "\xe9"}, {"same", "same"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    int r = std::strcmp(c.a, c.b);
    hString a(c.a), b(c.b);
    EXPECT_EQ(a < b, r < 0);
    EXPECT_EQ(a < c.b, r < 0);
    EXPECT_EQ(a <= b, r <= 0);
    EXPECT_EQ(a <= c.b, r <= 0);
    EXPECT_EQ(a > b, r > 0);
    EXPECT_EQ(a > c.b, r > 0);
    EXPECT_EQ(a >= b, r >= 0);
    EXPECT_EQ(a >= c.b, r >= 0);
  }
}

// stricmp returns the folded character of the second text minus that of the first at the first
// difference, the opposite sign to strcmp: "abc" against "ABD" gives 'd' - 'c' = 1. A shorter
// first text meets the other's next character, so "ab" against "abc" gives 'c'. Only letters fold:
// '[' against 'Z' compares with 'z', giving 31.
TEST(hStringCompare, StricmpSignIsReverseOfStrcmp) {
  struct Case {
    char const* a;
    char const* b;
    int expected;
  } cases[] = {
      {"abc", "ABD", 'd' - 'c'}, {"ABD", "abc", 'c' - 'd'}, {"Hello", "hELLO", 0}, {"", "", 0},
      {"ab", "abc", 'c'},        {"abc", "ab", -'c'},       {"[", "Z", 'z' - '['},  // only letters fold
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(hString::stricmp(c.a, c.b), c.expected);
    EXPECT_EQ(hString(c.a).stricmp(c.b), c.expected);
    EXPECT_EQ(hString(c.a).stricmp(hString(c.b)), c.expected);
  }
  EXPECT_GT(hString::stricmp("abc", "ABD"), 0);
  EXPECT_LT(std::strcmp("abc", "abd"), 0);
}

// ---------------------------------------------------------------------------
// Search and count

TEST(hStringSearch, CharacterSearchAndCount) {
  // search returns the first index or -1. count scans the full length, past NULs: (6,"ab") with
  // [4] = 'b' holds 'b' at 1 and 4 and NULs at 2, 3 and 5.
  hString s("a.b.c");
  EXPECT_EQ(s.search('.'), 1);
  EXPECT_EQ(s.search('x'), -1);
  EXPECT_EQ(hString().search('a'), -1);
  EXPECT_EQ(s.count('.'), 2);
  EXPECT_EQ(s.count('x'), 0);
  hString n(6, "ab");
  n[4] = 'b';
  EXPECT_EQ(n.count('b'), 2);     // over the whole length
  EXPECT_EQ(n.count('\0'), 3);
  EXPECT_EQ(n.search('b'), 1);

  // searchForLast reports success as 0 with the last index in pos, and a miss as -1 with pos set
  // to 0; pos is written in both cases, so callers cannot rely on its old value.
  int pos = 99;
  EXPECT_EQ(s.searchForLast('.', pos), 0);
  EXPECT_EQ(pos, 3);
  pos = 99;
  EXPECT_EQ(s.searchForLast('x', pos), -1);
  EXPECT_EQ(pos, 0);
  pos = 99;
  EXPECT_EQ(hString().searchForLast('x', pos), -1);
  EXPECT_EQ(pos, 0);
}

// search gives the absolute index of the first match at or after start; a negative start, a start
// at or past the length, and an empty or null needle all give -1. In the embedded text the 'b' at
// 4 lies beyond the NUL at 3, so a search from 2 finds nothing.
TEST(hStringSearch, TextSearch) {
  hString embedded(7, "abc");
  embedded[4] = 'b';
  struct Case {
    hString text;
    char const* needle;
    int start;
    int expected;
  } cases[] = {
      {"abcabc", "bc", 0, 1},  {"abcabc", "bc", 1, 1}, {"abcabc", "bc", 2, 4}, {"abcabc", "bc", 5, -1},
      {"abcabc", "bc", 6, -1}, {"abcabc", "bc", -1, -1}, {"abcabc", "", 0, -1}, {"abcabc", nullptr, 0, -1},
      {"", "a", 0, -1},        {"abc", "abcd", 0, -1},  {"abcabc", "abc", 0, 0}, {embedded, "b", 2, -1},
      {embedded, "b", 4, -1},  // past the first NUL the text is not searched
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes(c.text)) + " / " + (c.needle ? c.needle : "null") + " @" +
                 std::to_string(c.start));
    EXPECT_EQ(c.text.search(c.needle, c.start), c.expected);
    if (c.needle) {
      EXPECT_EQ(c.text.search(hString(c.needle), c.start), c.expected);
    }
  }
}

// searchInteger accepts a match only where no digit touches it on either side: "123" and "1212"
// fail, "912x12" skips the first 12 and returns 4, and "12a" matches at 0 because letters are
// allowed neighbours. "012 12" skips the 12 after the 0 and returns 4.
TEST(hStringSearch, WholeNumberSearch) {
  struct Case {
    char const* text;
    char const* needle;
    int start;
    int expected;
  } cases[] = {
      {"x12y", "12", 0, 1}, {"123", "12", 0, -1},    {"1212", "12", 0, -1},   {"12", "12", 0, 0},
      {"a12", "12", 0, 1},  {"912x12", "12", 0, 4},  {"12 12", "12", 1, 3},   {"012 12", "12", 0, 4},
      {"x12", "12", 2, -1}, {"x12y", "12", -5, -1},  {"x12y", "", 0, -1},     {"", "12", 0, -1},
      {"12a", "12", 0, 0},  {"1123", "12", 0, -1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.needle + " @" + std::to_string(c.start));
    EXPECT_EQ(hString(c.text).searchInteger(hString(c.needle), c.start), c.expected);
  }
}

// Matches may overlap, and the last starting position wins: "aa" in "aaa" reports 1; an empty
// needle is a miss with pos 0.
TEST(hStringSearch, LastOccurrenceOfText) {
  struct Case {
    char const* text;
    char const* needle;
    int result;
    int pos;
  } cases[] = {
      {"a.b.c", ".", 0, 3}, {"aaa", "aa", 0, 1}, {"abc", "x", -1, 0},
      {"abc", "", -1, 0},   {"", "a", -1, 0},    {"abcabc", "abc", 0, 3},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.needle);
    int pos = 77;
    EXPECT_EQ(hString(c.text).searchForLast(hString(c.needle), pos), c.result);
    EXPECT_EQ(pos, c.pos);
  }
}

// From start, find_first_of gives the first index whose character is in the set, and
// find_first_not_of the first whose character is not; a start at or past the length gives -1 for
// both, including UINT_MAX. The embedded rows show that both scans end at the first NUL: the 'x'
// at 4 is never found, and the NUL at 2 is not reported as outside the set.
TEST(hStringSearch, SpanSearches) {
  hString embedded(6, "ab");
  embedded[4] = 'x';
  struct Case {
    hString text;
    char const* set;
    unsigned start;
    int firstOf;
    int firstNotOf;
  } cases[] = {
      {"  ab c", " ", 0, 0, 2},   {"  ab c", " ", 2, 4, 2},     {"  ab c", " ", 5, -1, 5},
      {"  ab c", " ", 6, -1, -1}, {"  ab c", " ", UINT_MAX, -1, -1}, {"abc", "", 0, -1, 0},
      {"abc", "xyz", 0, -1, 0},   {"abc", "cba", 0, 0, -1},     {"", " ", 0, -1, -1},
      {embedded, "x", 0, -1, 0},  {embedded, "ab", 0, 0, -1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes(c.text)) + " / " + c.set + " @" + std::to_string(c.start));
    EXPECT_EQ(c.text.find_first_of(hString(c.set), c.start), c.firstOf);
    EXPECT_EQ(c.text.find_first_not_of(hString(c.set), c.start), c.firstNotOf);
  }
}

// ---------------------------------------------------------------------------
// Pieces and splitting

TEST(hStringPieces, GetRange) {
  // get(from, to) includes both ends and cuts to at the last character: 2..100 on "abcdef" gives
  // "cdef", and a from at the length gives an empty piece. On the padded text it copies all five
  // characters, NULs included.
  hString padded(5, "ab");
  struct Case {
    hString text;
    int from;
    int to;
    std::string expected;
  } cases[] = {
      {"abcdef", 1, 3, "bcd"},   {"abcdef", 0, 0, "a"}, {"abcdef", 2, 100, "cdef"},
      {"abcdef", 6, 9, ""},      {"abcdef", 5, 5, "f"}, {padded, 0, 4, std::string("ab\0\0\0", 5)},
      {"", 0, 3, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes(c.text)) + " " + std::to_string(c.from) + ".." + std::to_string(c.to));
    hString piece = c.text.get(c.from, c.to);
    EXPECT_EQ(bytes(piece), c.expected);
    expectExactBlock(piece);
  }
  // The piece is built from the C text: characters after an embedded NUL come out as NULs.
  hString embedded(5, "ab");
  // The piece comes from the C text and is padded to the requested length, so the 'z' at 3 comes
  // out as NUL.
  embedded[3] = 'z';
  EXPECT_EQ(bytes(embedded.get(0, 4)), std::string("ab\0\0\0", 5));
}

// The reported indexes show how the helpers map onto get: getLeft(n) asks for 0..n-1 and getMid(p,
// n) for p..p+n-1, so getLeft(0) reports endIndex -1 and getMid(1, 0) reports 1 and 0. The reason
// quotes the text, and the method is always "hString::get".
TEST(hStringPieces, GetRangeFailures) {
  hString s("abc");
  struct Case {
    char const* name;
    std::function<hString()> call;
    char const* reason;
  } cases[] = {
      {"negative from", [&] { return s.get(-1, 2); }, "negative startIndex -1 for string abc"},
      {"from after to", [&] { return s.get(3, 1); }, "startIndex 3 greater than endIndex 1 for string abc"},
      {"getLeft(0)", [&] { return s.getLeft(0); }, "startIndex 0 greater than endIndex -1 for string abc"},
      {"getMid(p, 0)", [&] { return s.getMid(1, 0); }, "startIndex 1 greater than endIndex 0 for string abc"},
      {"getMid(negative)", [&] { return s.getMid(-2, 1); }, "negative startIndex -2 for string abc"},
      {"empty string", [&] { return hString().get(0, -1); }, "startIndex 0 greater than endIndex -1 for string "},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    UtlExcept e = catchUtlExcept([&] { c.call(); });
    EXPECT_EQ(bytes(e.getReason()), c.reason);
    EXPECT_EQ(bytes(e.getMethod()), "hString::get");
    // The failed call must leave the source as it was, because the exception is thrown before
    // anything is changed.
    EXPECT_EQ(bytes(s), "abc");
  }
}

TEST(hStringPieces, GetRangeFailureOnLongText) {
  // The report quotes the whole text; a text far beyond the message buffer
  // must still end in the exception.
  hString s(20000, 'x');
  UtlExcept e = catchUtlExcept([&] { s.get(-1, 0); });
  EXPECT_EQ(bytes(e.getMethod()), "hString::get");
  // Only the first 31 characters of the reason are fixed here; how much of the 20000-character
  // text the message keeps is left open, as long as the exception arrives.
  EXPECT_EQ(bytes(e.getReason()).compare(0, 31, "negative startIndex -1 for stri"), 0);
}

// getLeft and getMid cut n to what is left. getRight returns the whole text when n is at least the
// length or negative, and an empty piece for 0. substr cuts the count the same way and gives an
// empty piece once pos reaches the length.
TEST(hStringPieces, LeftRightMidSubstr) {
  hString s("abcdef");
  EXPECT_EQ(bytes(s.getLeft(2)), "ab");
  EXPECT_EQ(bytes(s.getLeft(10)), "abcdef");
  EXPECT_EQ(bytes(s.getMid(1, 3)), "bcd");
  EXPECT_EQ(bytes(s.getMid(4, 10)), "ef");
  EXPECT_EQ(bytes(s.getMid(6, 1)), "");
  struct {
    int n;
    char const* expected;
  } right[] = {{2, "ef"}, {6, "abcdef"}, {7, "abcdef"}, {-1, "abcdef"}, {0, ""}};
  for (auto const& r : right) {
    SCOPED_TRACE(r.n);
    EXPECT_EQ(bytes(s.getRight(r.n)), r.expected);
  }
  struct {
    unsigned pos, n;
    char const* expected;
  } sub[] = {{0, 3, "abc"}, {2, UINT_MAX, "cdef"}, {1, 0, ""}, {6, 1, ""}, {10, 2, ""}, {4, 100, "ef"}, {5, 1, "f"}};
  for (auto const& c : sub) {
    SCOPED_TRACE(std::to_string(c.pos) + "," + std::to_string(c.n));
    EXPECT_EQ(bytes(s.substr(c.pos, c.n)), c.expected);
  }
}

// get(a, b) returns what follows the first a up to the next b, or up to the end when no b follows;
// when a is missing or empty the result is empty, so "x12]" gives nothing.
TEST(hStringPieces, GetBetweenTexts) {
  struct Case {
    char const* text;
    char const* a;
    char const* b;
    char const* expected;
  } cases[] = {
      {"x[12]y", "[", "]", "12"}, {"x[12", "[", "]", "12"},     {"x12]", "[", "]", ""},
      {"[a][b]", "[", "]", "a"},  {"key=val;", "key=", ";", "val"}, {"ab", "", "]", ""},
      {"a[]", "[", "]", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    hString s(c.text);
    EXPECT_EQ(bytes(s.get(hString(c.a), hString(c.b))), c.expected);
    EXPECT_EQ(bytes(s), c.text);
  }
}

TEST(hStringPieces, GetIntoBuffer) {
  struct Case {
    hString text;
    int outlen;
    int offset;
    char const* expected;
  } cases[] = {
      {"abcdef", 3, 0, "abc"}, {"abcdef", 10, 2, "cdef"}, {"abcdef", 1, 5, "f"}, {"abcdef", 4, 6, ""},
      {"abcdef", 4, 60, ""},   {hString(5, "ab"), 4, 0, "ab"}, {"", 3, 0, ""},
  };
  // Each buffer starts filled with '#'; get copies at most outlen characters from offset and
  // terminates the copy, so every byte past index outlen must still be '#'. The function returns
  // buf itself, and an offset at or past the length gives an empty text.
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes(c.text)) + " " + std::to_string(c.outlen) + "@" + std::to_string(c.offset));
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(c.text.get(buf, c.outlen, c.offset), buf);
    EXPECT_STREQ(buf, c.expected);
    for (int i = c.outlen + 1; i < int(sizeof buf); ++i) EXPECT_EQ(buf[i], '#') << i;
  }
  // Outside the preconditions nothing may be written outside the buffer.
  char one[1] = {'#'};
  // With outlen 0 only the terminator goes into the one-byte buffer, and a negative offset must
  // not write outside it either.
  hString("abc").get(one, 0, 0);
  EXPECT_EQ(one[0], '\0');
  hString("abc").get(one, 1, -1);
}

// Both the text and, for single-character separators, the char overloads run on every row. The
// result is the separator's index or -1; on a miss left receives the whole text and right is
// emptied. "a:::b" split at the last "::" reports 2: overlapping matches count, and the one that
// starts last is used.
TEST(hStringSplit, SplitTables) {
  struct Case {
    char const* text;
    char const* sep;
    bool last;
    int result;
    char const* left;
    char const* right;
  } cases[] = {
      {"a.b.c", ".", false, 1, "a", "b.c"},  {"a.b.c", ".", true, 3, "a.b", "c"},
      {"a.b.c", "x", false, -1, "a.b.c", ""}, {"a.b.c", "x", true, -1, "a.b.c", ""},
      {".abc", ".", false, 0, "", "abc"},     {".abc", ".", true, 0, "", "abc"},
      {"abc.", ".", false, 3, "abc", ""},     {"abc.", ".", true, 3, "abc", ""},
      {".", ".", false, 0, "", ""},           {".", ".", true, 0, "", ""},
      {"a::b::c", "::", false, 1, "a", "b::c"}, {"a::b::c", "::", true, 4, "a::b", "c"},
      {"", ".", false, -1, "", ""},           {"abc", "", false, -1, "abc", ""},
      {"a:::b", "::", true, 2, "a:", "b"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + c.sep + (c.last ? " (last)" : ""));
    hString s(c.text);
    hString left("old"), right("old");
    int r = c.last ? s.splitAtLastToken(left, right, hString(c.sep)) : s.splitAtToken(left, right, hString(c.sep));
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(bytes(left), c.left);
    EXPECT_EQ(bytes(right), c.right);
    // Splitting is const, so the source text must come out unchanged on every row.
    EXPECT_EQ(bytes(s), c.text);
    if (std::strlen(c.sep) == 1) {
      hString l2("old"), r2("old");
      int r1 = c.last ? s.splitAtLastToken(l2, r2, c.sep[0]) : s.splitAtToken(l2, r2, c.sep[0]);
      EXPECT_EQ(r1, c.result);
      EXPECT_EQ(bytes(l2), c.left);
      EXPECT_EQ(bytes(r2), c.right);
    }
  }
}

// The targets may be the source itself, so the split has to read the whole text before it writes
// either target: s becomes its own left part and t its own right part.
TEST(hStringSplit, TargetsMayBeTheStringItself) {
  hString s("key=value");
  hString rest;
  EXPECT_EQ(s.splitAtToken(s, rest, '='), 3);
  EXPECT_EQ(bytes(s), "key");
  EXPECT_EQ(bytes(rest), "value");

  hString t("a/b/c");
  hString head;
  EXPECT_EQ(t.splitAtLastToken(head, t, '/'), 3);
  EXPECT_EQ(bytes(head), "a/b");
  EXPECT_EQ(bytes(t), "c");

  hString u("none");
  hString r("x");
  // On a miss the left target gets the whole text and the right is emptied, even when the right
  // target is the source itself.
  EXPECT_EQ(u.splitAtToken(r, u, ','), -1);
  EXPECT_EQ(bytes(r), "none");
  EXPECT_EQ(bytes(u), "");
}

TEST(hStringSplit, Pop) {
  // pop returns the text before the first separator and keeps what follows it; with no separator
  // it hands out everything, so the loop ends with the string back on the shared empty block.
  hString s("a,b,c");
  std::vector<std::string> popped;
  while (!s.isEmpty()) popped.push_back(bytes(s.pop(",")));
  EXPECT_EQ(popped, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(s.c_str(), emptyBlock());

  hString t("abc");
  EXPECT_EQ(bytes(t.pop(",")), "abc");
  EXPECT_EQ(bytes(t), "");
  hString u("a::b");
  EXPECT_EQ(bytes(u.pop("::")), "a");
  EXPECT_EQ(bytes(u), "b");
  hString v(",x");
  // A leading separator gives an empty pop, and the separator is removed from what remains.
  EXPECT_EQ(bytes(v.pop(",")), "");
  EXPECT_EQ(bytes(v), "x");
}

// ---------------------------------------------------------------------------
// Changing the characters

TEST(hStringChange, ReplaceCharacter) {
  // replace(char, char) returns 0 when at least one character was found and -1 otherwise;
  // replacing 'a' with 'a' still counts as found.
  struct Case {
    char const* text;
    char a, b;
    int result;
    char const* expected;
  } cases[] = {{"a.b.c", '.', '/', 0, "a/b/c"}, {"abc", 'x', 'y', -1, "abc"}, {"", 'x', 'y', -1, ""},
               {"aaa", 'a', 'a', 0, "aaa"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    hString s(c.text);
    EXPECT_EQ(s.replace(c.a, c.b), c.result);
    EXPECT_EQ(bytes(s), c.expected);
  }
}

// Matches are replaced left to right and the inserted text is never searched again, so "aaaa" with
// "aa" to "a" gives "aa", and "aaa" gives "ba". The call returns 0 on every row. In the padded
// text the tail after the first NUL is carried over, so 5 bytes become 6.
TEST(hStringChange, ReplaceText) {
  hString padded(5, "ab");
  struct Case {
    hString text;
    char const* from;
    char const* to;
    std::string expected;
  } cases[] = {
      {"aaaa", "aa", "a", "aa"},
      {"aaa", "aa", "b", "ba"},
      {"abc", "", "x", "abc"},
      {"a.b.c", ".", "::", "a::b::c"},
      {"abab", "ab", "abab", "abababab"},  // the inserted text is not searched again
      {"xyz", "q", "r", "xyz"},
      {"", "a", "b", ""},
      {"abcabc", "abc", "", ""},
      {"hello world", "o", "0", "hell0 w0rld"},
      {padded, "a", "zz", std::string("zzb\0\0\0", 6)},  // the tail after the NUL is kept
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes(c.text)) + ": " + c.from + " -> " + c.to);
    hString s(c.text);
    // Every row, including those with no match or an empty search text, returns 0, so the return
    // value gives no sign of whether anything changed.
    EXPECT_EQ(s.replace(hString(c.from), hString(c.to)), 0);
    EXPECT_EQ(bytes(s), c.expected);
    expectExactBlock(s);
  }
}

// The search text and the replacement may be the string itself: t.replace("b", t) inserts the old
// "abc" in place of 'b', giving "aabcc", so the replacement must be read before t changes.
TEST(hStringChange, ReplaceTextWithItselfOrLeadingNul) {
  hString s("abc");
  EXPECT_EQ(s.replace(s, hString("x")), 0);
  EXPECT_EQ(bytes(s), "x");
  hString t("abc");
  EXPECT_EQ(t.replace(hString("b"), t), 0);
  EXPECT_EQ(bytes(t), "aabcc");
  hString u("abc");
  EXPECT_EQ(u.replace(u, u), 0);
  EXPECT_EQ(bytes(u), "abc");
  // A search text that starts with NUL is empty as a C text: nothing changes.
  hString v("abc");
  EXPECT_EQ(v.replace(hString('\0'), hString("x")), 0);
  EXPECT_EQ(bytes(v), "abc");
}

// pos and count are cut to the text and the inserted piece is cut to its source; a textPos past
// the source gives an empty piece, so row "XYZ", 5, 1 just removes "cd". The call returns the
// string itself.
TEST(hStringChange, ReplaceRange) {
  struct Case {
    char const* text;
    unsigned pos, count;
    char const* insert;
    unsigned insertPos, insertCount;
    char const* expected;
  } cases[] = {
      {"abcdef", 1, 2, "XYZ", 0, UINT_MAX, "aXYZdef"},
      {"abcdef", 0, 0, "XY", 1, 1, "Yabcdef"},
      {"abcdef", 0, 6, "XY", 0, 2, "XY"},
      {"abcdef", 4, 10, "Z", 0, 1, "abcdZ"},
      {"abcdef", 4, UINT_MAX, "Z", 0, 1, "abcdZ"},
      {"abc", 3, 0, "Z", 0, 1, "abcZ"},
      {"abc", 5, 1, "Z", 0, 1, "abcZ"},
      {"abcdef", 2, 2, "XYZ", 5, 1, "abef"},  // an empty piece removes
      {"abcdef", 2, 0, "XYZ", 1, 0, "abcdef"},
      {"", 0, 0, "XYZ", 0, 2, "XY"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.pos) + "," + std::to_string(c.count));
    hString s(c.text);
    hString& r = s.replace(c.pos, c.count, hString(c.insert), c.insertPos, c.insertCount);
    EXPECT_EQ(&r, &s);
    EXPECT_EQ(bytes(s), c.expected);
    expectExactBlock(s);
  }
  hString self("abcdef");
  // The inserted piece comes from the string being changed: the first character of "abcdef" is
  // replaced by "bc" taken at offset 1, giving "bcbcdef".
  self.replace(0u, 1u, self, 1u, 2u);  // a piece of itself
  EXPECT_EQ(bytes(self), "bcbcdef");
}

TEST(hStringChange, RemoveAllAndReplaceNonAscii) {
  hString s("a-b--c-");
  // removeAll returns 0 whether or not the character occurs, unlike replace(char, char), which
  // reports -1 on a miss.
  EXPECT_EQ(s.removeAll('-'), 0);
  EXPECT_EQ(bytes(s), "abc");
  expectExactBlock(s);
  EXPECT_EQ(s.removeAll('x'), 0);
  EXPECT_EQ(bytes(s), "abc");

  // replaceNonAscii turns control bytes other than tab, newline, vertical tab and form feed, DEL
  // and bytes above 127 into blanks, but a carriage return becomes NUL with the length kept. The
  // work stops at the first NUL, so the 0x01 after it stays.
  hString afterNul(4, "a");
  afterNul[2] = '\x01';
  struct Case {
    hString text;
    std::string expected;
  } cases[] = {
      {hString("a\rb"), std::string("a\0b", 3)},
      {hString("\x01x\x7f\xe9\xff"), " x   "},
      {hString("\t\n\v\f ok"), "\t\n\v\f ok"},
      {hString("a\x1b[0m"), "a [0m"},
      {afterNul, std::string("a\0\x01\0", 4)},  // nothing after the first NUL changes
      {hString(), ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes(c.text)));
    hString t(c.text);
    EXPECT_EQ(t.replaceNonAscii(), 0);
    EXPECT_EQ(bytes(t), c.expected);
  }
  hString cr("a\rb");
  cr.replaceNonAscii();
  EXPECT_EQ(cr.length(), 3);
  EXPECT_STREQ(cr.c_str(), "a");
}

// setSize returns the new size, or -1 and no change for n of 0 or below. Shrinking "abcdef" to 3
// keeps 'b' and 'c' but puts NUL in the first character, and growing an empty string to 4 starts
// with NUL as well.
TEST(hStringChange, SizeTruncateFill) {
  hString s("abcdef");
  EXPECT_EQ(s.setSize(6), 6);
  EXPECT_EQ(bytes(s), "abcdef");
  EXPECT_EQ(s.setSize(0), -1);
  EXPECT_EQ(s.setSize(-3), -1);
  EXPECT_EQ(bytes(s), "abcdef");
  EXPECT_EQ(s.setSize(3), 3);
  EXPECT_EQ(s.length(), 3);
  EXPECT_EQ(s[0], '\0');
  EXPECT_EQ(s[1], 'b');
  EXPECT_EQ(s[2], 'c');
  expectExactBlock(s);
  hString e;
  EXPECT_EQ(e.setSize(4), 4);
  EXPECT_EQ(e.length(), 4);
  EXPECT_EQ(e[0], '\0');
  expectExactBlock(e);

  hString t("abcdef");
  // truncate returns -1 for a negative length and 0 otherwise; a length at or past the current one
  // changes nothing.
  EXPECT_EQ(t.truncate(-1), -1);
  EXPECT_EQ(t.truncate(6), 0);
  EXPECT_EQ(t.truncate(60), 0);
  EXPECT_EQ(bytes(t), "abcdef");
  EXPECT_EQ(t.truncate(2), 0);
  EXPECT_EQ(bytes(t), "ab");
  expectExactBlock(t);

  hString f("abc");
  // fill(c) overwrites the existing characters without changing the length, so on an empty string
  // it writes nothing and the shared block stays NUL. fill(n, c) returns -1 for n = 0 and
  // otherwise resizes to n copies of c.
  f.fill('x');
  EXPECT_EQ(bytes(f), "xxx");
  hString g;
  g.fill('x');
  EXPECT_EQ(g.length(), 0);
  EXPECT_EQ(hString().c_str()[0], '\0');
  EXPECT_EQ(f.fill(0, 'y'), -1);
  EXPECT_EQ(bytes(f), "xxx");
  EXPECT_EQ(f.fill(5, 'y'), 5);
  EXPECT_EQ(bytes(f), "yyyyy");
}

TEST(hStringChange, ReverseAndCase) {
  struct Case {
    hString text;
    std::string reversed;
  } rev[] = {{"abc", "cba"}, {"ab", "ba"}, {"", ""}, {"a", "a"}, {hString(3, "\0"), std::string(3, '\0')}};
  // reverse returns the string itself; an all-NUL text comes out unchanged at its full length.
  for (auto const& c : rev) {
    hString s(c.text);
    EXPECT_EQ(&s.reverse(), &s);
    EXPECT_EQ(bytes(s), c.reversed);
  }
  hString leadingNul(3, "");
  leadingNul[1] = 'a';
  leadingNul.reverse();  // nothing when the first character is NUL
  EXPECT_EQ(bytes(leadingNul), std::string("\0a\0", 3));

  // The case changes stop at the first NUL, so the 'q' at 4 stays lower case; the byte above 127
  // is left alone by both.
  hString mixed(6, "aZ\xe9");
  mixed[4] = 'q';
  hString up(mixed), low(mixed);
  up.toUpperCase();
  low.toLowerCase();
  EXPECT_EQ(bytes(up), std::string("AZ\xe9\0q\0", 6));  // stops at the first NUL
  EXPECT_EQ(bytes(low), std::string("az\xe9\0q\0", 6));

  // capitalize puts the first character in upper case and every other letter in lower case, so a
  // leading blank means no capital. capitalizeEveryWord capitalizes each letter that follows a
  // character which is neither a letter nor a digit: the hyphen, apostrophe, whitespace and the
  // high byte all start a word, but "1st" keeps its 's' in lower case.
  struct {
    char const* text;
    char const* capitalized;
    char const* everyWord;
  } cap[] = {
      {"hello WORLD-wide web", "Hello world-wide web", "Hello World-Wide Web"},
      {" hello", " hello", " Hello"},
      {"mcDONALD's", "Mcdonald's", "Mcdonald'S"},
      {"x\xe9y z", "X\xe9y z", "X\xe9Y Z"},
      {"ALL\tCAPS\nHERE", "All\tcaps\nhere", "All\tCaps\nHere"},
      {"1st place", "1st place", "1st Place"},
      {"", "", ""},
  };
  for (auto const& c : cap) {
    SCOPED_TRACE(c.text);
    hString a(c.text), b(c.text);
    EXPECT_EQ(bytes(a.capitalize()), c.capitalized);
    EXPECT_EQ(bytes(b.capitalizeEveryWord()), c.everyWord);
  }
  hString afterNul(4, "aB");
  afterNul[3] = 'C';
  // The capitalizing loop stops at the NUL at 2, so the 'C' beyond it keeps its case and only "aB"
  // becomes "Ab".
  afterNul.capitalizeEveryWord();
  EXPECT_EQ(bytes(afterNul), std::string("Ab\0C", 4));
  hString leading(3, "");
  leading[1] = 'A';
  leading[2] = 'b';
  hString other(leading);
  leading.capitalize();
  other.capitalizeEveryWord();
  // Both capitalizers stop at once when the first character is NUL, so "Ab" after it is untouched.
  EXPECT_EQ(bytes(leading), std::string("\0Ab", 3));  // nothing follows a leading NUL
  EXPECT_EQ(bytes(other), std::string("\0Ab", 3));
}

// ---------------------------------------------------------------------------
// Trimming and filling

TEST(hStringTrim, StripAndTrims) {
  // strip removes only blanks and tabs at both ends, while trimRight and trimLeft remove all
  // whitespace, including newline, carriage return, vertical tab and form feed. The forms taking a
  // source put the trimmed copy of src into this string and leave src alone, even when src is this
  // string.
  struct Case {
    char const* text;
    char const* stripped;
    char const* trimmedRight;
    char const* trimmedLeft;
  } cases[] = {
      {"  ab c \t", "ab c", "  ab c", "ab c \t"},
      {"\n ab \r\n", "\n ab \r\n", "\n ab", "ab \r\n"},  // strip knows blanks and tabs only
      {" \t ", "", "", ""},
      {"", "", "", ""},
      {"abc", "abc", "abc", "abc"},
      {"\v\fx\v\f", "\v\fx\v\f", "\v\fx", "x\v\f"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    hString a(c.text), b(c.text), d(c.text);
    EXPECT_EQ(&a.strip(), &a);
    EXPECT_EQ(bytes(a), c.stripped);
    EXPECT_EQ(bytes(b.trimRight()), c.trimmedRight);
    EXPECT_EQ(bytes(d.trimLeft()), c.trimmedLeft);
    hString src(c.text), e("old"), f("old");
    EXPECT_EQ(bytes(e.trimRight(src)), c.trimmedRight);
    EXPECT_EQ(bytes(f.trimLeft(src)), c.trimmedLeft);
    EXPECT_EQ(bytes(src), c.text);
    hString g(c.text), h(c.text);
    EXPECT_EQ(bytes(g.trimRight(g)), c.trimmedRight);
    EXPECT_EQ(bytes(h.trimLeft(h)), c.trimmedLeft);
  }
}

// center strips blanks first and then pads to n with the extra fill on the right, so "ab" in 7
// gets 2 before and 3 after; a text already at least n long is only stripped. A NUL fill or n = 0
// leaves the text as it was, not even stripped. right strips and pads on the left; extendTo pads
// on the right without stripping.
TEST(hStringTrim, CenterRightExtend) {
  struct Case {
    char const* name;
    char const* text;
    std::function<void(hString&)> op;
    char const* expected;
  } cases[] = {
      {"center 7", "ab", [](hString& s) { s.center(7, '*'); }, "**ab***"},
      {"center 6", "ab", [](hString& s) { s.center(6, '*'); }, "**ab**"},
      {"center strips", " ab ", [](hString& s) { s.center(1, '*'); }, "ab"},
      {"center of stripped equal", " ab ", [](hString& s) { s.center(2, '*'); }, "ab"},
      {"center NUL fill", " ab ", [](hString& s) { s.center(7, '\0'); }, " ab "},
      {"center zero", " ab ", [](hString& s) { s.center(0, '*'); }, " ab "},
      {"center empty", "", [](hString& s) { s.center(3, '-'); }, "---"},
      {"right strips", " ab ", [](hString& s) { s.right(5, '*'); }, "***ab"},
      {"right 2", "ab", [](hString& s) { s.right(2, '*'); }, "ab"},
      {"right NUL fill", " ab", [](hString& s) { s.right(5, '\0'); }, " ab"},
      {"right negative", " ab", [](hString& s) { s.right(-5, '*'); }, " ab"},
      {"right blank fill", "x", [](hString& s) { s.right(3, ' '); }, "  x"},
      {"extend", " ab", [](hString& s) { s.extendTo(6, '.'); }, " ab..."},
      {"extend shorter", "abc", [](hString& s) { s.extendTo(2, '.'); }, "abc"},
      {"extend empty", "", [](hString& s) { s.extendTo(2, '.'); }, ".."},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    hString s(c.text);
    c.op(s);
    EXPECT_EQ(bytes(s), c.expected);
    expectExactBlock(s);
  }
}

// ---------------------------------------------------------------------------
// Numeric reading

TEST(hStringNumbers, ReadInteger) {
  // readi reads base-10 digits after leading whitespace and saturates at LONG_MAX or LONG_MIN.
  // readi64 does not skip blanks, so " 42" gives 0, and it lets digits wrap modulo 2^64: 10^20 - 1
  // minus 5 x 2^64 leaves 7766279631452241919. "0x1A" gives 0 because only base 10 is read.
  struct Case {
    char const* text;
    long readi;
    long long readi64;
  } cases[] = {
      {"", 0, 0},
      {"42", 42, 42},
      {" 42", 42, 0},
      {"-42abc", -42, -42},
      {"+7", 7, 7},
      {"abc", 0, 0},
      {"-", 0, 0},
      {"12 34", 12, 12},
      {"99999999999999999999", LONG_MAX, static_cast<long long>(7766279631452241919ULL)},  // wraps
      {"-99999999999999999999", LONG_MIN, -static_cast<long long>(7766279631452241919ULL)},
      {"-9223372036854775808", LONG_MIN, LLONG_MIN},
      {"0x1A", 0, 0},
      {"007", 7, 7},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    hString s(c.text);
    EXPECT_EQ(s.readi(), c.readi);
    EXPECT_EQ(s.readi64(), c.readi64);
  }
}

// Leading whitespace is skipped and reading stops at the first character that cannot continue the
// number; "inf" and "nan" are accepted, and 1e300 overflows the float form to infinity.
TEST(hStringNumbers, ReadFloatingPoint) {
  struct Case {
    char const* text;
    double value;
  } cases[] = {
      {"", 0.0}, {"1.5", 1.5}, {"  -2.5e3x", -2500.0}, {"abc", 0.0}, {".25", 0.25}, {"1e-2", 0.01},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(hString(c.text).readd(), c.value);
    EXPECT_FLOAT_EQ(hString(c.text).readf(), float(c.value));
  }
  EXPECT_TRUE(std::isinf(hString("inf").readd()));
  EXPECT_TRUE(std::isnan(hString("nan").readd()));
  EXPECT_TRUE(std::isinf(hString("1e300").readf()));
  EXPECT_FLOAT_EQ(hString("0.1").readf(), 0.1f);
}

// readb gives false for an empty text and for the listed words after surrounding whitespace is
// dropped, in any case; anything else reads as true, including an all-blank text and "nope".
TEST(hStringNumbers, ReadTruthValue) {
  char const* falseTexts[] = {"f", "F", "N", "n", "0", "No", " FALSE ", "negative", "Disabled", "\tno\n", "false"};
  for (char const* t : falseTexts) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(hString(t).readb());
  }
  EXPECT_FALSE(hString().readb());
  char const* trueTexts[] = {"y", "1", "t", "yes", "e", "   ", "true", "nope", "2", " x "};
  for (char const* t : trueTexts) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(hString(t).readb());
  }
}

// isInteger requires an optional sign followed by digits, and nothing else over the full length: a
// lone sign passes, an empty text fails, and so do surrounding blanks and the NUL padding of (3,
// "1").
TEST(hStringNumbers, IsInteger) {
  struct Case {
    hString text;
    bool expected;
  } cases[] = {
      {"+", true},    {"-", true},    {"007", true},  {"-12", true},  {"+3", true},
      {"", false},    {"  ", false},  {" 12", false}, {"12 ", false}, {"1.0", false},
      {"1-2", false}, {"--1", false}, {"12a", false}, {hString(3, "1"), false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes(c.text)));
    EXPECT_EQ(c.text.isInteger(), c.expected);
  }
}

// ---------------------------------------------------------------------------
// Formatted output

TEST(hStringPrintf, FormatsAndReplacesContent) {
  // printf replaces the whole content and returns the string itself; an empty result goes back to
  // the shared block. An argument may point into the string's own block, so the text must be
  // formatted before the old content is dropped.
  hString s("old content");
  EXPECT_EQ(&s.printf("%s=%d", "n", 5), &s);
  EXPECT_EQ(bytes(s), "n=5");
  s.printf("");
  EXPECT_EQ(s.length(), 0);
  EXPECT_EQ(s.c_str(), emptyBlock());
  s = "self";
  s.printf("[%s]", s.c_str());  // an argument inside this string
  EXPECT_EQ(bytes(s), "[self]");
  s.printf("%5.2f|%x|%%", 3.14159, 255);
  EXPECT_EQ(bytes(s), " 3.14|ff|%");
}

TEST(hStringPrintf, LongLongConversionsPrintA32BitValue) {
  struct Case {
    char const* format;
    char const* expected;
  } cases[] = {
      {"%lld", "42"},         {"%8lld", "      42"}, {"%-8lld|", "42      |"},
      {"n=%lld, m=%lld", "n=42, m=42"},
      {"%08lld", "00000042"},
  };
  // Each case passes a plain int for a %lld conversion and expects that value with the width and
  // flags applied, so these conversions read a 32-bit argument here.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.format);
    hString s;
    int value = 42;
    if (std::strstr(c.format, "m=")) {
      s.printf(c.format, value, value);
    } else {
      s.printf(c.format, value);
    }
    EXPECT_EQ(bytes(s), c.expected);
  }
  hString s;
  s.printf("%lld", -7);
  EXPECT_EQ(bytes(s), "-7");
  // Left as written: the unsigned and the i conversions, lld at the start or after a letter.
  s.printf("%llu", 5ULL);
  EXPECT_EQ(bytes(s), "5");
  s.printf("%lli", -5LL);
  EXPECT_EQ(bytes(s), "-5");
  s.printf("lld%d", 3);
  EXPECT_EQ(bytes(s), "lld3");
  s.printf("alld");
  EXPECT_EQ(bytes(s), "alld");
}

TEST(hStringPrintf, OutputErrorIsFatal) {
  // A wide character that the "C" locale cannot convert makes the formatting fail.
  hString s("kept");
  wchar_t const euro[] = {wchar_t(0x20AC), 0};
  UtlExcept e = catchUtlExcept([&] { s.printf("%ls", euro); });
  EXPECT_EQ(bytes(e.getReason()), "Error writing message with format '%ls'");
  EXPECT_EQ(bytes(e.getMethod()), "hStrinf::printf");
  // When the formatting fails, the reason quotes the format and the old content stays, so no
  // partial output reaches the string.
  EXPECT_EQ(bytes(s), "kept");
}

// 10238 'a's plus the "x" give 10239 characters, which still fits; one more character raises the
// overflow report, so the limit is 10239 characters of output. A width of 20000 fails the same
// way, and the old content stays.
TEST(hStringPrintf, BufferLimit) {
  hString fits(10238, 'a');
  hString s;
  s.printf("x%s", fits.c_str());
  EXPECT_EQ(s.length(), 10239);
  expectExactBlock(s);

  hString tooLong(10239, 'a');
  s = "kept";
  UtlExcept e = catchUtlExcept([&] { s.printf("x%s", tooLong.c_str()); });
  EXPECT_EQ(bytes(e.getReason()), "Message buffer overflow for format 'x%s'");
  EXPECT_EQ(bytes(e.getMethod()), "hString::printf");
  EXPECT_EQ(bytes(s), "kept");

  e = catchUtlExcept([&] { s.printf("%20000d", 1); });
  EXPECT_EQ(bytes(e.getReason()), "Message buffer overflow for format '%20000d'");
}

// ---------------------------------------------------------------------------
// Writing numbers

TEST(hStringWrite, WholeMode) {
  // With to = -1 the formatted number replaces the whole content and from is ignored. With fill
  // '0' the result is 50 characters: the digit followed by 49 fill characters. A float result too
  // long to produce returns -1 and keeps the old "xxxx".
  struct Case {
    char const* name;
    std::function<int(hString&)> op;
    int result;
    std::string expected;
  } cases[] = {
      {"int", [](hString& s) { return s.write(42, 0, -1, 0, '\0', 0, 0); }, 0, "42"},
      {"from ignored", [](hString& s) { return s.write(42, 7, -1, 0, '\0', 0, 0); }, 0, "42"},
      {"negative", [](hString& s) { return s.write(-5, 0, -1, 4 /*right is field mode only*/, '\0', 0, 0); }, 0, "-5"},
      {"fill kept up to first blank",
       [](hString& s) { return s.write(7, 0, -1, 0, '0', 0, 0); }, 0, "7" + std::string(49, '0')},
      {"hex", [](hString& s) { return s.write(255, 0, -1, 64 | 128, '\0', 0, 0); }, 0, "0xff"},
      {"float general", [](hString& s) { return s.write(1.5f, 0, -1, 0, '\0', 0, 0); }, 0, "1.5"},
      {"float fixed", [](hString& s) { return s.write(1.5f, 0, -1, 4096, '\0', 2, 0); }, 0, "1.50"},
      {"float scientific wins", [](hString& s) { return s.write(1.5f, 0, -1, 4096 | 2048, '\0', 2, 0); }, 0,
       "1.50e+00"},
      {"float upper scientific", [](hString& s) { return s.write(1.5f, 0, -1, 2048 | 512, '\0', 1, 0); }, 0,
       "1.5E+00"},
      {"float too long", [](hString& s) { return s.write(3e38f, 0, -1, 4096, '\0', 20, 0); }, -1, "xxxx"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    hString s("xxxx");
    EXPECT_EQ(c.op(s), c.result);
    EXPECT_EQ(bytes(s), c.expected);
    expectExactBlock(s);
  }
}

// In field mode the number goes into [from, to] inclusive without changing the length; a NUL fill
// pads with blanks. A number too wide returns -1 unless clip is set, which writes the largest
// all-nines value that fits: 1234 in 3 gives "999", -1234 gives "-99" and INT_MIN in 4 gives
// "-999". An invalid range (to at the length, from after to, from below 0, to below -1) or an
// empty text returns -1.
TEST(hStringWrite, FieldMode) {
  struct Case {
    char const* name;
    char const* text;
    std::function<int(hString&)> op;
    int result;
    char const* expected;
  } cases[] = {
      {"zero fill", "ab...cd", [](hString& s) { return s.write(7, 2, 4, 0, '0', 0, 0); }, 0, "ab007cd"},
      {"left, NUL fill is blank", "ab...cd", [](hString& s) { return s.write(7, 2, 4, 2, '\0', 0, 0); }, 0,
       "ab7  cd"},
      {"right wins over left", "ab...cd", [](hString& s) { return s.write(7, 2, 4, 2 | 4, '-', 0, 0); }, 0,
       "ab--7cd"},
      {"exact width", "abcdef", [](hString& s) { return s.write(123, 3, 5, 0, '\0', 0, 0); }, 0, "abc123"},
      {"too long", "abcdef", [](hString& s) { return s.write(1234, 0, 2, 0, '\0', 0, 0); }, -1, nullptr},
      {"clip", "abcdef", [](hString& s) { return s.write(1234, 0, 2, 0, '\0', 0, 1); }, 0, "999def"},
      {"clip negative", "abcdef", [](hString& s) { return s.write(-1234, 0, 2, 0, '\0', 0, 1); }, 0, "-99def"},
      {"clip not needed", "abcdef", [](hString& s) { return s.write(-12, 0, 2, 0, '\0', 0, 1); }, 0, "-12def"},
      {"clip INT_MIN", "abcdef", [](hString& s) { return s.write(INT_MIN, 0, 3, 0, '\0', 0, 1); }, 0, "-999ef"},
      {"no clip for hex", "abcdef", [](hString& s) { return s.write(0x1234, 0, 2, 64, '\0', 0, 1); }, -1, nullptr},
      {"to at length", "abcdef", [](hString& s) { return s.write(1, 0, 6, 0, '\0', 0, 0); }, -1, "abcdef"},
      {"from after to", "abcdef", [](hString& s) { return s.write(1, 3, 2, 0, '\0', 0, 0); }, -1, "abcdef"},
      {"negative from", "abcdef", [](hString& s) { return s.write(1, -1, 2, 0, '\0', 0, 0); }, -1, "abcdef"},
      {"to below -1", "abcdef", [](hString& s) { return s.write(1, 0, -2, 0, '\0', 0, 0); }, -1, "abcdef"},
      {"empty string", "", [](hString& s) { return s.write(1, 0, 0, 0, '\0', 0, 0); }, -1, ""},
      {"hex show base", "abcdef", [](hString& s) { return s.write(255, 0, 3, 64 | 128, '\0', 0, 0); }, 0,
       "0xffef"},
      {"hex upper", "abcdef", [](hString& s) { return s.write(255, 0, 3, 64 | 128 | 512, '\0', 0, 0); }, 0,
       "0XFFef"},
      {"octal wins", "abcdef", [](hString& s) { return s.write(8, 0, 3, 32 | 64 | 128, '\0', 0, 0); }, 0,
       " 010ef"},
      {"decimal over hex", "abcdef", [](hString& s) { return s.write(255, 0, 3, 16 | 64, '\0', 0, 0); }, 0,
       " 255ef"},
      {"hex of negative is unsigned", "abcdefghij",
       [](hString& s) { return s.write(-1, 0, 7, 64, '\0', 0, 0); }, 0, "ffffffffij"},
      {"plus", "abcdef", [](hString& s) { return s.write(5, 0, 2, 1024, '\0', 0, 0); }, 0, " +5def"},
      {"float fixed", "abcdefgh", [](hString& s) { return s.write(3.25f, 0, 5, 4096, '\0', 2, 0); }, 0,
       "  3.25gh"},
      {"float general precision", "abcdefgh",
       [](hString& s) { return s.write(3.14159f, 0, 5, 0, '\0', 3, 0); }, 0, "  3.14gh"},
      {"float point shown", "abcdefgh", [](hString& s) { return s.write(2.0f, 0, 3, 256, '\0', 1, 0); }, 0,
       "  2.efgh"},
      {"float left", "abcdefgh", [](hString& s) { return s.write(-0.5f, 1, 6, 2 | 4096, '_', 1, 0); }, 0,
       "a-0.5__h"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    hString s(c.text);
    EXPECT_EQ(c.op(s), c.result);
    if (c.expected) {
      EXPECT_EQ(bytes(s), c.expected);
    }
    // The length must be unchanged on every row, whether the write succeeded or not.
    EXPECT_EQ(s.length(), int(std::strlen(c.text)));
  }
}

TEST(hStringWrite, FloatClippingKeepsTheField) {
  struct Case {
    float value;
    int width;
    long flags;
    char const* expected;
  } cases[] = {
      {3.14159f, 5, 4096, "3.142"},   {123456.0f, 5, 4096, "99999"}, {-123456.0f, 5, 4096, "-9999"},
      {123456.0f, 5, 4096 | 256, "9999."}, {999.7f, 3, 4096, "999"},  {9.99f, 3, 4096, " 10"},
      {0.0001f, 4, 4096, "0.00"},     {-0.0001f, 5, 4096, " 0.00"},   {1.5f, 6, 4096 | 1024, "+1.500"},
      {123.4f, 4, 4096 | 256, "123."},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.width));
    hString s(c.width + 2, 'x');
    EXPECT_EQ(s.write(c.value, 1, c.width, c.flags, '\0', 0, 1), 0);
    EXPECT_EQ(bytes(s), std::string("x") + c.expected + "x");
  }
  hString narrow("xx");
  // A one-character field cannot hold the sign and a digit of -5, so even clipping fails with -1.
  EXPECT_EQ(narrow.write(-5.0f, 0, 0, 4096, '\0', 0, 1), -1);  // not even the sign and a digit fit
}

// ---------------------------------------------------------------------------
// Patterns and environment references

TEST(hStringMatch, GlobTable) {
  // '*' matches any run, '?' one character and [...] one character from a set with ranges, '^'
  // negating it; matching is case-sensitive and a backslash is an ordinary character. An unclosed
  // "[a-c" takes the rest of the pattern as its set, "[]" matches nothing, "[^]" any one
  // character, and "x[" never matches.
  struct Case {
    char const* pattern;
    char const* text;
    bool expected;
  } cases[] = {
      {"*.txt", "a.txt", true},   {"*.txt", ".txt", true},  {"*.txt", "a.TXT", false}, {"a?c", "abc", true},
      {"a?c", "ac", false},       {"[a-c]x", "bx", true},   {"[a-c]x", "dx", false},   {"[^a-c]x", "dx", true},
      {"[^a-c]x", "ax", false},   {"a*", "a", true},        {"", "", true},            {"", "a", false},
      {"*", "", true},            {"*", "anything", true},  {"?", "", false},          {"[]", "a", false},
      {"[]", "", false},          {"[^]", "a", true},       {"[^]", "", false},        {"[^]b", "ab", true},
      {"a\\b", "a\\b", true},     {"*a*b*c", "xaybzc", true}, {"*a*b*c", "xaybz", false},
      {"a*b", "ab", true},        {"a*b", "abab", true},    {"a*b", "aba", false},     {"abc", "abcd", false},
      {"abcd", "abc", false},     {"[abc]", "b", true},     {"[abc]", "d", false},     {"[a-]", "-", true},
      {"**x", "x", true},         {"*?", "", false},        {"*?", "a", true},         {"[a-c", "b", true},
      {"[a-c", "bb", false},      {"x[", "x", false},       {"*[0-9]", "abc7", true},  {"*[0-9]", "abc", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    EXPECT_EQ(hString(c.text).match(hString(c.pattern)), c.expected);
  }
  // The ranges compare signed bytes: a byte above 127 is below 'a'.
  EXPECT_FALSE(hString("\xe9").match(hString("[a-z]")));
  EXPECT_TRUE(hString("\xe9").match(hString("[\x80-a]")));
}

// With nine stars over 5000 characters, a matcher that tried every placement of every star would
// take far too long on the failing pattern, so the test relies on the matching finishing promptly
// either way.
TEST(hStringMatch, ManyStarsOnALongTextAnswerPromptly) {
  hString text(5000, 'a');
  EXPECT_FALSE(text.match(hString("*a*a*a*a*a*a*a*a*a*b")));
  EXPECT_TRUE(text.match(hString("*a*a*a*a*a*a*a*a*a")));
}

// An empty subclass, so the environment test runs under the UtilityTablesTest fixture.
class hStringEnvironmentTest : public UtilityTablesTest {};

TEST_F(hStringEnvironmentTest, Expansion) {
  // setenv with overwrite set makes sure each variable holds the expected value, and unsetenv
  // makes sure the unset name really is absent.
  ASSERT_EQ(setenv("HSTRING_TEST_HOME", "/u", 1), 0);
  ASSERT_EQ(setenv("HSTRING_TEST_EMPTY", "", 1), 0);
  ASSERT_EQ(setenv("HSTRING_TEST_NESTED", "${HSTRING_TEST_HOME}", 1), 0);
  unsetenv("HSTRING_TEST_UNSET");
  // Each ${NAME} is replaced by its value, and a name that is not set is left as written. An
  // unclosed reference at the end is expanded when the name is set. A '$' without a brace stays,
  // an empty value removes the reference, values are not scanned again, and "${}" is left alone.
  struct Case {
    char const* text;
    char const* expected;
  } cases[] = {
      {"${HSTRING_TEST_HOME}/x", "/u/x"},
      {"${HSTRING_TEST_UNSET}/x", "${HSTRING_TEST_UNSET}/x"},
      {"${HSTRING_TEST_HOME", "/u"},
      {"a/${HSTRING_TEST_UNSET", "a/${HSTRING_TEST_UNSET"},
      {"a$b", "a$b"},
      {"abc", "abc"},
      {"", ""},
      {"[${HSTRING_TEST_EMPTY}]", "[]"},
      {"${HSTRING_TEST_NESTED}", "${HSTRING_TEST_HOME}"},  // values are not scanned again
      {"${HSTRING_TEST_HOME}${HSTRING_TEST_HOME}", "/u/u"},
      {"$${HSTRING_TEST_HOME}}", "$/u}"},
      {"${}", "${}"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    hString s(c.text);
    EXPECT_EQ(&s.expandEnvironment(), &s);
    EXPECT_EQ(bytes(s), c.expected);
  }
  hString tail("${HSTRING_TEST_HOME}/x");
  tail += hString(3, "y");  // bytes after an embedded NUL are kept
  tail.expandEnvironment();
  // Bytes after an embedded NUL are kept: "/u/x" followed by "y" and two NULs gives 7 bytes.
  EXPECT_EQ(bytes(tail), std::string("/u/xy\0\0", 7));
}

// ---------------------------------------------------------------------------
// Stream input

TEST(hStringStream, QuotedAndWordReading) {
  // Leading whitespace is skipped. A quoted span, single or double, is read up to its closing
  // quote with newlines turned into blanks, and the closing quote is used up; a word runs to the
  // next whitespace, which is used up too. DEL removes the last stored character, but as the first
  // character of a word it is kept. With noQuotes a quote is an ordinary character.
  struct Case {
    char const* input;
    bool noQuotes;
    std::string expected;
    std::string rest;
  } cases[] = {
      {"  'a b\nc' rest", false, "a b c", " rest"},
      {"  'a b\nc' rest", true, "'a", "b\nc' rest"},
      {"\"x 'y' z\"tail", false, "x 'y' z", "tail"},
      {"'unclosed text", false, "unclosed text", ""},
      {"\t\n word\tnext", false, "word", "next"},
      {"ab\x7f\x7f\x7f" "c d", false, "c", "d"},  // DEL removes the last stored character
      {"\x7fx y", false, "\x7fx", "y"},          // not the first character of a word
      {"'a\x7f' b", false, "", " b"},
      {"last", false, "last", ""},
      {"a\rb c", false, "a\rb", "c"},
      {"''x", false, "", "x"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)) + (c.noQuotes ? " (no quotes)" : ""));
    std::istringstream in(c.input);
    hString s("old");
    EXPECT_EQ(&s.getQuotedString(in, c.noQuotes), &in);
    EXPECT_EQ(bytes(s), c.expected);
    EXPECT_FALSE(in.fail());
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rest, c.rest);
  }
  // Input of only whitespace empties the string and sets failbit on the stream.
  std::istringstream blank(" \t\n ");
  hString s("old");
  s.getQuotedString(blank, false);
  EXPECT_EQ(s.length(), 0);
  EXPECT_TRUE(blank.fail());
}

TEST(hStringStream, ExtractionLoopReadsEveryWord) {
  struct Case {
    char const* input;
    std::vector<std::string> words;
  } cases[] = {
      {"one two  three", {"one", "two", "three"}},
      {"one two\n", {"one", "two"}},
      {"  'quoted words' x", {"'quoted", "words'", "x"}},
      {"", {}},
      {" \n\t", {}},
      {"single", {"single"}},
  };
  // operator>> reads plain words, so quotes stay part of them; the loop ends when extraction fails
  // after the last word, and the guard stops it after 100 rounds if extraction never failed.
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    std::istringstream in(c.input);
    std::vector<std::string> words;
    hString w;
    int guard = 0;
    while (in >> w && ++guard < 100) words.push_back(bytes(w));
    EXPECT_EQ(words, c.words);
  }
}

}  // namespace
