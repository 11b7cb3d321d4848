/*
 * Tests that hLCString keeps its text lower case through construction, assignment, appending,
 * streaming, edits, printf and stream input, including writes through an hString reference.
 * Searches and splits fold their arguments, so upper-case targets still match, while non-ASCII
 * bytes and the digits of numbers pass unchanged.
 */
#include "utility/hLCString.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "utility/hUCString.h"
#include "utility/UtlExcept.h"

namespace {

// Copies by length, not up to the first NUL, so embedded zero bytes show up in comparisons.
std::string text(hString const& s) { return std::string(s.c_str(), size_t(s.length())); }

TEST(hLCString, ConstructionFolds) {
  EXPECT_EQ(text(hLCString("MiXeD")), "mixed");
  EXPECT_EQ(text(hLCString(hString("ABC-1"))), "abc-1");
  EXPECT_EQ(text(hLCString('Q')), "q");
  EXPECT_EQ(text(hLCString(3, 'Q')), "qqq");
  // Four characters from a two-letter text: the two extra characters are zero bytes, as the
  // expected string shows.
  EXPECT_EQ(text(hLCString(4, "AB")), std::string("ab\0\0", 4));
  EXPECT_EQ(text(hLCString(static_cast<char const*>(nullptr))), "");
  EXPECT_EQ(text(hLCString("\xC3\x84")), "\xC3\x84");  // non-ASCII bytes stay
  hLCString original("AbC");
  EXPECT_EQ(text(hLCString(original)), "abc");
  EXPECT_TRUE(hLCString::blank.isEmpty());
  EXPECT_EQ(hLCString::blank.length(), 0);
}

TEST(hLCString, AssignmentAndAppendFold) {
  struct Case {
    char const* name;
    std::function<void(hLCString&)> op;
    char const* expected;
  };
  // Each op runs on a fresh hLCString("A"), held as "a". An append therefore shows as "a" plus the
  // folded argument, an assignment replaces the text, and appending NUL leaves it unchanged.
  Case cases[] = {
      {"= hString", [](hLCString& s) { s = hString("XY"); }, "xy"},
      {"= C text", [](hLCString& s) { s = "XY"; }, "xy"},
      {"= null", [](hLCString& s) { s = static_cast<char const*>(nullptr); }, ""},
      {"= char", [](hLCString& s) { s = 'X'; }, "x"},
      {"= hLCString", [](hLCString& s) { s = hLCString("XY"); }, "xy"},
      {"+= hString", [](hLCString& s) { s += hString("xY"); }, "axy"},
      {"+= C text", [](hLCString& s) { s += "xY"; }, "axy"},
      {"+= char", [](hLCString& s) { s += 'Y'; }, "ay"},
      {"+= NUL", [](hLCString& s) { s += '\0'; }, "a"},
      {"append", [](hLCString& s) { s.append(hString("xY")); }, "axy"},
      {"<< C text", [](hLCString& s) { s << "XY"; }, "axy"},
      {"<< char", [](hLCString& s) { s << 'Z'; }, "az"},
      {"<< hString", [](hLCString& s) { s << hString("Z"); }, "az"},
      {"<< double", [](hLCString& s) { s << 1.5e20; }, "a1.5e+20"},
      {"<< float", [](hLCString& s) { s << 1.5e10f; }, "a1.5e+10"},
      {"<< int", [](hLCString& s) { s << 42; }, "a42"},
      {"<< long long", [](hLCString& s) { s << -7000000000LL; }, "a-7000000000"},
      {"chained", [](hLCString& s) { s << "B" << 1 << 'C'; }, "ab1c"},
  };
  for (Case const& c : cases) {
    hLCString s("A");
    c.op(s);
    EXPECT_EQ(text(s), c.expected) << c.name;
  }
}

TEST(hLCString, AssignmentThroughABaseReferenceFolds) {
  hLCString lc;
  hString& base = lc;
  // Assignment, += and printf called through an hString& still fold here.
  base = "ABC";
  EXPECT_EQ(text(lc), "abc");
  base += hString("DEF");
  EXPECT_EQ(text(lc), "abcdef");
  base.printf("%s", "GHI");
  EXPECT_EQ(text(lc), "ghi");
}

TEST(hLCString, SearchesIgnoreCase) {
  hLCString s("aBcAbC");  // "abcabc"
  int pos = -5;
  // The text is stored folded and the argument is folded too, so 'B' is found at index 1, and "BC"
  // searched from 2 is found at 4.
  EXPECT_EQ(s.search('B'), 1);
  EXPECT_EQ(s.search("BC", 2), 4);
  EXPECT_EQ(s.search(hString("CA"), 0), 2);
  EXPECT_EQ(s.search(static_cast<char const*>(nullptr), 0), -1);
  EXPECT_EQ(s.count('C'), 2);
  // searchForLast answers 0 and puts the index in pos: the last "a" of "abcabc" is at 3.
  EXPECT_EQ(s.searchForLast('A', pos), 0);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(s.searchForLast(hString("AB"), pos), 0);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(s.find_first_of(hString("XC"), 0), 2);
  EXPECT_EQ(s.find_first_not_of(hString("AB"), 0), 2);
  EXPECT_EQ(s.searchInteger(hString("B"), 0), 1);  // inherited: goes through the folding search
  EXPECT_EQ(s.search('x'), -1);
}

TEST(hLCString, ChangesFoldTheirArguments) {
  struct Case {
    char const* name;
    std::function<void(hLCString&)> op;
    char const* expected;
  };
  // Each case starts from "ABCABC", held as "abcabc". Replacing 'B' folds both the old and the new
  // character, and toUpperCase and the capitalize calls leave the text lower case.
  Case cases[] = {
      {"replace chars", [](hLCString& s) { EXPECT_EQ(s.replace('B', 'X'), 0); }, "axcaxc"},
      {"replace texts", [](hLCString& s) { s.replace(hString("BC"), hString("YZ")); }, "ayzayz"},
      {"removeAll", [](hLCString& s) { s.removeAll('A'); }, "bcbc"},
      {"fill", [](hLCString& s) { s.fill('Q'); }, "qqqqqq"},
      {"fill n", [](hLCString& s) { EXPECT_EQ(s.fill(2, 'Q'), 2); }, "qq"},
      {"extendTo", [](hLCString& s) { s.extendTo(8, 'Z'); }, "abcabczz"},
      {"center", [](hLCString& s) { s.center(9, 'X'); }, "xabcabcxx"},
      {"right", [](hLCString& s) { s.right(8, 'X'); }, "xxabcabc"},
      {"replace piece", [](hLCString& s) { s.replace(1, 2, hString("QRST"), 1, 2); }, "arsabc"},
      {"pop", [](hLCString& s) { EXPECT_EQ(text(s.pop(hString("CA"))), "ab"); }, "bc"},
      {"swap",
       [](hLCString& s) {
         // swapContents hands the folded text to the plain string and folds what comes back,
         // leaving "xyz".
         hString plain("XYZ");
         s.swapContents(plain);
         EXPECT_EQ(text(plain), "abcabc");
       },
       "xyz"},
      {"toUpperCase", [](hLCString& s) { s.toUpperCase(); }, "abcabc"},
      {"capitalize", [](hLCString& s) { s.capitalize(); }, "abcabc"},
      {"capitalizeEveryWord", [](hLCString& s) { s.capitalizeEveryWord(); }, "abcabc"},
  };
  for (Case const& c : cases) {
    hLCString s("ABCABC");
    c.op(s);
    EXPECT_EQ(text(s), c.expected) << c.name;
  }
}

TEST(hLCString, SplitsAndPiecesIgnoreCase) {
  hLCString s("Key.Sub.Name");  // "key.sub.name"
  hString left, right;
  // 'S' folds to 's', found at index 4 of "key.sub.name"; the token is dropped, leaving "key." and
  // "ub.name".
  EXPECT_EQ(s.splitAtToken(left, right, 'S'), 4);
  EXPECT_EQ(text(left), "key.");
  EXPECT_EQ(text(right), "ub.name");
  EXPECT_EQ(s.splitAtToken(left, right, hString(".SUB.")), 3);
  EXPECT_EQ(text(left), "key");
  EXPECT_EQ(text(right), "name");
  // "B.N" folds to "b.n", last found at 6, so left is "key.su" and right is "ame".
  EXPECT_EQ(s.splitAtLastToken(left, right, hString("B.N")), 6);
  EXPECT_EQ(text(left), "key.su");
  EXPECT_EQ(text(right), "ame");
  EXPECT_EQ(s.splitAtToken(left, right, 'X'), -1);
  EXPECT_EQ(text(left), "key.sub.name");

  // Upper-case targets of a split fold what they receive.
  hLCString lcLeft, lcRight;
  EXPECT_EQ(hString("AB=CD").splitAtToken(lcLeft, lcRight, '='), 2);
  EXPECT_EQ(text(lcLeft), "ab");
  EXPECT_EQ(text(lcRight), "cd");

  // get(4, 6) takes positions 4 to 6 inclusive, "sub"; the delimiter form folds its delimiters, so
  // "key" and "END" bracket "val".
  EXPECT_EQ(text(s.get(4, 6)), "sub");
  EXPECT_EQ(text(hLCString("A[Bc]D").get(hString("["), hString("]"))), "bc");
  EXPECT_EQ(text(hLCString("xKEYvalEndy").get(hString("key"), hString("END"))), "val");
  EXPECT_EQ(text(s.get(hString("NONE"), hString("."))), "");
  char buf[8];
  EXPECT_STREQ(s.get(buf, 3, 4), "sub");
  EXPECT_THROW(s.get(-1, 2), UtlExcept);
}

TEST(hLCString, WriteFoldsTheFillButNotTheNumber) {
  hLCString field("abcdef");
  // The folded fill 'x' pads the 7 at the front of "abcdef", giving "xx7def"; the rest of the text
  // is kept.
  EXPECT_EQ(field.write(7, 0, 2, 0, 'X', 5, 0), 0);
  EXPECT_EQ(text(field), "xx7def");
  hLCString whole("x");
  // The hex prefix and digits stay upper case as "0XFF", because the number's own text is not
  // folded.
  EXPECT_EQ(whole.write(255, 0, -1, 64 | 128 | 512, '\0', 0, 0), 0);
  EXPECT_EQ(text(whole), "0XFF");
  hLCString real("abcdefgh");
  // The float 1.5 is written with the fill folded to 'y', and the tail "gh" is kept.
  EXPECT_EQ(real.write(1.5f, 0, 5, 4096 | 2, 'Y', 1, 0), 0);
  EXPECT_EQ(text(real), "1.5yyygh");
}

TEST(hLCString, PrintfFoldsAndReportsUnderItsOwnOrigin) {
  hLCString s;
  s.printf("%s-%d", "AbC", 5);
  EXPECT_EQ(text(s), "abc-5");
  // A 10240-character argument overflows the printf buffer; the exception names hLCString::printf,
  // and the text keeps its earlier value.
  std::string tooLong(10240, 'A');
  try {
    s.printf("%s", tooLong.c_str());
    ADD_FAILURE() << "no UtlExcept";
  } catch (UtlExcept const& e) {
    EXPECT_STREQ(e.getReason().c_str(), "Message buffer overflow for format '%s'");
    EXPECT_STREQ(e.getMethod().c_str(), "hLCString::printf");
  }
  EXPECT_EQ(text(s), "abc-5");
}

TEST(hLCString, StreamInputFolds) {
  std::istringstream in("  'Quoted TEXT' Word\tNEXT");
  hLCString s;
  // The quotes are dropped and the quoted words stay together, folded; operator>> then reads the
  // next word.
  s.getQuotedString(in, false);
  EXPECT_EQ(text(s), "quoted text");
  in >> s;
  EXPECT_EQ(text(s), "word");
  hString& base = s;
  in >> base;
  EXPECT_EQ(text(s), "next");
}

TEST(hLCString, CaseChangesAfterARawCharacterWrite) {
  // A character written through operator[] is not folded: the text's own
  // case change refolds it, the other one changes nothing.
  hLCString s("abc");
  s[0] = 'X';
  s.toUpperCase();
  EXPECT_EQ(text(s), "Xbc");
  s.toLowerCase();
  EXPECT_EQ(text(s), "xbc");
  // The other folding text assigns folded this way.
  s = hUCString("AB");
  EXPECT_EQ(text(s), "ab");
}

}  // namespace
