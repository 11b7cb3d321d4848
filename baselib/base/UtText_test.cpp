/*
 * Exercises the text routines on two kinds of text: fixed-length fields, whose length is passed as
 * a trailing argument and whose trailing blanks do not count, and NUL-terminated strings. The
 * cases cover the limits of a field's text, the bounds of its first word or token, case changes,
 * truncation, copies between fields and strings, tab expansion and glob matching. Positions come
 * back 1-based, with 0 when there is nothing to find. The matching routines return -1 for a match
 * and 0 for none.
 */
#include "baselib/base/UtText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The routines take 32-bit lengths, so each field's size is narrowed here.
int32_t len(std::string const& s) { return static_cast<int32_t>(s.size()); }

TEST(UtText, LimitsOfFields) {
  struct Case {
    std::string field;
    int32_t ltext, ljust, first, last;
  };
  // ltext is the position of the last non-blank and ljust that of the first, and both are 1 for a
  // blank or empty field, while strlimits gives 0 and 0 there. A tab is not a blank, so " \t "
  // gives 2 in all four.
  Case const cases[] = {
      {"abc  ", 3, 1, 1, 3}, {"  ab c  ", 6, 3, 3, 6}, {"     ", 1, 1, 0, 0},
      {"", 1, 1, 0, 0},      {"x", 1, 1, 1, 1},        {" \t ", 2, 2, 2, 2},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(ut_ltext_(c.field.data(), len(c.field)), c.ltext) << '"' << c.field << '"';
    EXPECT_EQ(ut_ljust_(c.field.data(), len(c.field)), c.ljust) << '"' << c.field << '"';
    // The -7 starting values show that strlimits writes both results even when it finds nothing.
    int32_t first = -7;
    int32_t last = -7;
    ut_strlimits_(c.field.data(), &first, &last, len(c.field));
    EXPECT_EQ(first, c.first) << '"' << c.field << '"';
    EXPECT_EQ(last, c.last) << '"' << c.field << '"';
  }
}

TEST(UtText, WordsOfFields) {
  struct Case {
    std::string field;
    char delimiter;
    int32_t start, end;
  };
  // For " ab," with ',' the token runs from 1 to 3, because only the delimiter separates tokens
  // and the leading blank belongs to the token. In the same way "ab cd" is one token, 1 to 5.
  // Leading delimiters are skipped, so ",,ab,c" gives 3 to 4.
  Case const cases[] = {
      {"  word rest", ' ', 3, 6}, {"word", ' ', 1, 4},   {"   w", ' ', 4, 4}, {"    ", ' ', 0, 0},  {"", ' ', 0, 0},
      {"a,b", ',', 1, 1},         {",,ab,c", ',', 3, 4}, {",,,", ',', 0, 0},  {"ab cd", ',', 1, 5}, {" ab,", ',', 1, 3},
  };
  for (Case const& c : cases) {
    int32_t start = -7;
    int32_t end = -7;
    // Only the blank-delimited cases go to strword, which splits at blanks.
    if (c.delimiter == ' ') {
      ut_strword_(c.field.data(), &start, &end, len(c.field));
      EXPECT_EQ(start, c.start) << '"' << c.field << '"';
      EXPECT_EQ(end, c.end) << '"' << c.field << '"';
    }
    // start and end still hold strword's results here, so strtok must overwrite them to pass. A
    // byte follows the delimiter and the call passes 1 as its last argument.
    char delimiter[] = {c.delimiter, 'x'};
    ut_strtok_(c.field.data(), delimiter, &start, &end, len(c.field), 1);
    EXPECT_EQ(start, c.start) << '"' << c.field << "\" delimiter " << c.delimiter;
    EXPECT_EQ(end, c.end) << '"' << c.field << "\" delimiter " << c.delimiter;
  }
}

TEST(UtText, CaseChangesOnlyTheLettersAToZ) {
  // '@' and '[' sit on either side of 'A'-'Z', and '`' and '{' on either side of 'a'-'z', so the
  // test checks the edges of both ranges. The bytes above 127 must stay as they are.
  std::string field = "abz AZ{`@[1\xE9\xC9_";
  ut_up_(field.data(), len(field));
  EXPECT_EQ(field, "ABZ AZ{`@[1\xE9\xC9_");
  ut_lower_(field.data(), len(field));
  EXPECT_EQ(field, "abz az{`@[1\xE9\xC9_");
  // The field's length rules, NULs included.
  std::string withNul("aB\0cD", 5);
  ut_up_(withNul.data(), 5);
  EXPECT_EQ(withNul, std::string("AB\0CD", 5));

  // The routines without a length work up to the string's first NUL. The bytes after it are
  // checked to be unchanged.
  char text[] = "MiXeD 9\0tail";
  UT_lower(text);
  EXPECT_STREQ(text, "mixed 9");
  EXPECT_STREQ(text + 8, "tail") << "stops at the NUL";
  UT_up(text);
  EXPECT_STREQ(text, "MIXED 9");
  char empty[] = "";
  UT_up(empty);
  EXPECT_STREQ(empty, "");
}

TEST(UtText, TruncTurnsTrailingBlanksIntoNuls) {
  struct Case {
    char const* text;
    int32_t n;
    std::string after;  // the first 7 bytes afterwards
  };
  // n limits the bytes looked at, and 0 means the whole string. With n 4 only the fourth byte of
  // "abc   " turns into a NUL, and bytes 5 and 6 stay blank. A negative n changes nothing, and so
  // does an n of 2 whose bytes "ab" hold no blank. Blanks inside the text, as in "a b", are kept.
  Case const cases[] = {
      {"abc   ", 0, std::string("abc\0\0\0\0", 7)}, {"abc   ", 4, std::string("abc\0  \0", 7)},
      {"abc   ", 2, std::string("abc   \0", 7)},    {"a b   ", 100, std::string("a b\0\0\0\0", 7)},
      {"abc   ", -1, std::string("abc   \0", 7)},   {"      ", 0, std::string("\0\0\0\0\0\0\0", 7)},
  };
  for (Case const& c : cases) {
    char buffer[7];
    // The 6-character literal and its NUL exactly fill the 7-byte buffer.
    std::memcpy(buffer, c.text, 7);
    UT_trunc(buffer, c.n);
    EXPECT_EQ(std::string(buffer, 7), c.after) << '"' << c.text << "\" n " << c.n;
  }
}

TEST(UtText, NulltCopiesWithoutTrailingBlanks) {
  struct Case {
    char const* field;
    int32_t n;
    char const* copy;
  };
  // The first n bytes are copied with their trailing blanks dropped, so "ab  x" with n 4 gives
  // "ab". A zero or negative n gives an empty string. The result is heap memory that the caller
  // frees.
  Case const cases[] = {{"ab  x", 4, "ab"}, {"ab  x", 5, "ab  x"}, {"  ", 2, ""}, {"ab", 0, ""}, {"ab", -3, ""}};
  for (Case const& c : cases) {
    char* copy = UT_nullt(c.field, c.n);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, c.copy);
    std::free(copy);
  }
}

TEST(UtText, StrfortCopiesIntoABlankPaddedField) {
  struct Case {
    char const* text;
    int32_t n;
    std::string field;  // 6 bytes afterwards, starting from "######"
  };
  // The text is copied into the first n bytes and any bytes left over are padded with blanks, so
  // "abc" into 5 gives "abc  ". A text longer than n is cut. A zero or negative n, or a null text,
  // leaves the field untouched.
  Case const cases[] = {
      {"abc", 5, "abc  #"}, {"abcdef", 3, "abc###"}, {"", 4, "    ##"},
      {"abc", 0, "######"}, {"abc", -1, "######"},   {nullptr, 4, "######"},
  };
  for (Case const& c : cases) {
    std::string field = "######";
    UT_strfort(c.text, field.data(), c.n);
    EXPECT_EQ(field, c.field) << (c.text ? c.text : "(null)") << " into " << c.n;
  }
  UT_strfort("abc", nullptr, 3);  // nothing happens
}

TEST(UtText, GetstrAndPutstrCopyTheShorterLengthAndPad) {
  struct Case {
    char const* source;
    int32_t m, n;
    std::string field;  // getstr: field of n from an area of m
    std::string area;   // putstr: area of m from a field of n
  };
  // The shorter of m and n bytes is copied, and the target is then blank-padded to its own length.
  // For m 2 and n 4, getstr writes "ab" and two blanks into the field of 4, while putstr writes
  // only "ab" into the area of 2.
  Case const cases[] = {
      {"abcdef", 6, 4, "abcd######", "abcd  ####"},
      {"abcdef", 2, 4, "ab  ######", "ab########"},
      {"abcdef", 0, 3, "   #######", "##########"},
      {"abcdef", 3, 0, "##########", "   #######"},
  };
  for (Case const& c : cases) {
    std::string field = "##########";
    UT_getstr(field.data(), c.source, c.m, c.n);
    EXPECT_EQ(field, c.field) << "m " << c.m << " n " << c.n;
    std::string field2 = "##########";
    // The lower-case variants take m by pointer and n by value. This copy serves both of them.
    int32_t m = c.m;
    ut_getstr_(field2.data(), c.source, &m, c.n);
    EXPECT_EQ(field2, c.field);

    std::string area = "##########";
    UT_putstr(area.data(), c.source, c.m, c.n);
    EXPECT_EQ(area, c.area) << "m " << c.m << " n " << c.n;
    std::string area2 = "##########";
    ut_putstr_(area2.data(), c.source, &m, c.n);
    EXPECT_EQ(area2, c.area);
  }
}

TEST(UtText, TabsExpandToEveryEighthColumn) {
  struct Case {
    std::string field;
    std::string expanded;
  };
  // A tab becomes blanks up to the next of columns 9, 17 and so on, and the rest of the field
  // shifts right. What moves past the field's end is lost. In the last case the tabs at columns 4
  // and 9 become 5 and 8 blanks, which puts 'c' at 17 and pushes 'd' out of the 20 bytes. A tab
  // whose next stop lies beyond the field stays a tab.
  Case const cases[] = {
      {"a\tb         ", "a       b   "},
      {"a\t\tb                ", "a               b   "},
      {"abcdefghij\tk        ", "abcdefghij      k   "},
      {"\tx          ", "        x   "},
      {"a\tbcd     ", "a       bc"},  // pushed past the end and lost
      {"a\tb  ", "a\tb  "},           // no stop inside the field
      {"ab\t         ", "ab          "},
      {"no tabs     ", "no tabs     "},
      {"a b\t\tc             d", "a b             c   "},
  };
  for (Case const& c : cases) {
    std::string field = c.field;
    ut_reptab_(field.data(), len(field));
    EXPECT_EQ(field, c.expanded) << '"' << c.field << '"';
  }
}

TEST(UtText, TabExpansionOfALongFieldMovesAllOfItsRest) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + i % 26);
  // The tab at column 2 becomes 7 blanks, so all 300 letters move right by 6. They then end at
  // column 308, and blanks fill the field to its 400 bytes.
  std::string field = "x\t" + text + std::string(98, ' ');
  ASSERT_EQ(field.size(), 400u);
  ut_reptab_(field.data(), len(field));
  std::string const expected = ("x" + std::string(7, ' ') + text + std::string(200, ' ')).substr(0, 400);
  EXPECT_EQ(field, expected);
}

TEST(UtText, GlobMatching) {
  struct Case {
    char const* text;
    char const* pattern;
    bool matches;
  };
  // "]" just after "[" closes an empty class, so "[]abc" matches nothing and "[^]bc" takes any
  // first character. A trailing '-' in a class is literal, and a reversed range such as z-a
  // matches nothing. Ranges compare signed bytes, so a byte above 127 is negative. It then falls
  // outside 1 to 127 but lies inside the range from 0x80 to 0xFF, which runs from -128 to -1.
  // Matching is case-sensitive.
  Case const cases[] = {
      {"abc", "a*", true},
      {"abc", "a?c", true},
      {"abc", "[a-c]bc", true},
      {"abc", "[^a]bc", false},
      {"xbc", "[^a]bc", true},
      {"", "*", true},
      {"", "", true},
      {"a", "", false},
      {"abc", "*", true},
      {"abc", "abc", true},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {"ab", "a?", true},
      {"a", "a?", false},  // "?" does not match the end of the text
      {"abc", "*c", true},
      {"abc", "*b", false},
      {"abcbc", "a*bc", true},
      {"abcbd", "a*bc", false},
      {"abc", "a**c", true},
      {"a", "a**", true},
      {"", "**", true},
      {"", "?", false},
      {"", "[a]", false},       // a class does not match the end of the text
      {"abc", "[]abc", false},  // "]" right after "[" closes an empty class
      {"xbc", "[^]bc", true},
      {"Abc", "abc", false},
      {"a*c", "a[*]c", true},
      {"aXc", "a[*]c", false},
      {"a-b", "a-b", true},
      {"]", "]", true},
      {"-", "[a-]", true},
      {"b", "[a-]", false},
      {"b", "[z-a]", false},
      {"5", "[0-9a-f]", true},
      {"e", "[0-9a-f]", true},
      {"g", "[0-9a-f]", false},
      {"\xE9", "[\x01-\x7F]", false},  // ranges compare signed bytes
      {"\xE9", "[\x80-\xFF]", true},
      {"a", "[abc", true},  // a class never closed runs to the pattern's end
      {"abc", "[abc", false},
      {"file.sgy", "*.sgy", true},
      {"file.sgy.bak", "*.sgy", false},
      {"aaaa", "*a*a*a*a", true},
      {"aaa", "*a*a*a*a", false},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(UT_match(c.text, c.pattern), c.matches ? -1 : 0) << '"' << c.text << "\" against \"" << c.pattern << '"';
  }
}

TEST(UtText, GlobMatchingOfManyStarsEndsQuickly) {
  // Thirteen stars against 200 'a's with no 'b' would make plain backtracking try very many
  // splits. The test passes only if the call returns, and then returns the right answer both
  // without and with the 'b'.
  std::string text(200, 'a');
  std::string const pattern = "*a*a*a*a*a*a*a*a*a*a*a*a*b";
  EXPECT_EQ(UT_match(text.c_str(), pattern.c_str()), 0);
  text += 'b';
  EXPECT_EQ(UT_match(text.c_str(), pattern.c_str()), -1);
}

TEST(UtText, GlobMatchingOfFieldsIgnoresTrailingBlanks) {
  std::string const text = "abc   ";
  // Trailing blanks are dropped from both the text and the pattern, so "a*    " is matched as
  // "a*".
  std::string const patterns[] = {"a*    ", "abc", "a?c ", "*"};
  for (std::string const& p : patterns) {
    EXPECT_EQ(ut_match_(text.data(), p.data(), len(text), len(p)), -1) << '"' << p << '"';
  }
  std::string const other = "ab? ";
  // Cut to 2 bytes the text is "ab", and "ab?" needs a third character.
  EXPECT_EQ(ut_match_(text.data(), other.data(), 2, len(other)), 0) << "the text is cut to its length";
  std::string const blank = "    ";
  // Both blank fields become empty texts, and an empty pattern matches an empty text.
  EXPECT_EQ(ut_match_(blank.data(), blank.data(), 4, 4), -1) << "empty against empty";
}

}  // namespace
