/*
 * The tests check that hUCString keeps its text upper case whichever way text enters it:
 * construction, assignment, append, streaming, printf, stream input and writes through a plain
 * hString reference. Only ASCII letters fold, and other bytes pass through unchanged. Searches,
 * splits and replacements fold their arguments, so lower-case arguments still match the stored
 * text. The table-driven tests start each case from a fresh string, so no case sees another's
 * result.
 */
#include "utility/hUCString.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "utility/hLCString.h"
#include "utility/UtlExcept.h"

namespace {

// Built from c_str() and length() together, so NUL bytes inside the text (as in the padded
// constructor case) take part in the comparison.
std::string text(hString const& s) { return std::string(s.c_str(), size_t(s.length())); }

TEST(hUCString, ConstructionFolds) {
  EXPECT_EQ(text(hUCString("a1-b")), "A1-B");
  EXPECT_EQ(text(hUCString(hString("abc-1"))), "ABC-1");
  EXPECT_EQ(text(hUCString('q')), "Q");
  EXPECT_EQ(text(hUCString(3, 'q')), "QQQ");
  // A length of 4 from two letters gives "AB" followed by two NUL bytes, which text() keeps.
  EXPECT_EQ(text(hUCString(4, "ab")), std::string("AB\0\0", 4));
  EXPECT_EQ(text(hUCString(static_cast<char const*>(nullptr))), "");
  // These two bytes are outside ASCII, and folding leaves them as they are.
  EXPECT_EQ(text(hUCString("\xC3\xA4")), "\xC3\xA4");  // non-ASCII bytes stay
  hUCString original("aBc");
  EXPECT_EQ(text(hUCString(original)), "ABC");
  EXPECT_TRUE(hUCString::blank.isEmpty());
  EXPECT_EQ(hUCString::blank.length(), 0);
}

TEST(hUCString, AssignmentAndAppendFold) {
  struct Case {
    char const* name;
    std::function<void(hUCString&)> op;
    char const* expected;
  };
  // Every case starts from hUCString("a"), stored as "A": appends expect a leading "A", while
  // assignments replace it.
  Case cases[] = {
      {"= hString", [](hUCString& s) { s = hString("xy"); }, "XY"},
      {"= C text", [](hUCString& s) { s = "xy"; }, "XY"},
      {"= null", [](hUCString& s) { s = static_cast<char const*>(nullptr); }, ""},
      {"= char", [](hUCString& s) { s = 'x'; }, "X"},
      {"= hUCString", [](hUCString& s) { s = hUCString("xy"); }, "XY"},
      {"+= hString", [](hUCString& s) { s += hString("Xy"); }, "AXY"},
      {"+= C text", [](hUCString& s) { s += "Xy"; }, "AXY"},
      {"+= char", [](hUCString& s) { s += 'y'; }, "AY"},
      {"+= NUL", [](hUCString& s) { s += '\0'; }, "A"},
      {"append", [](hUCString& s) { s.append(hString("Xy")); }, "AXY"},
      {"<< C text", [](hUCString& s) { s << "xy"; }, "AXY"},
      {"<< char", [](hUCString& s) { s << 'z'; }, "AZ"},
      {"<< hString", [](hUCString& s) { s << hString("z"); }, "AZ"},
      {"<< double", [](hUCString& s) { s << 1.5e20; }, "A1.5E+20"},
      {"<< float", [](hUCString& s) { s << 1.5e10f; }, "A1.5E+10"},
      {"<< int", [](hUCString& s) { s << 42; }, "A42"},
      {"<< long long", [](hUCString& s) { s << -7000000000LL; }, "A-7000000000"},
      {"chained", [](hUCString& s) { s << "b" << 1 << 'c'; }, "AB1C"},
  };
  for (Case const& c : cases) {
    hUCString s("a");
    c.op(s);
    // The case name labels a failure, since every case shares this one expectation line.
    EXPECT_EQ(text(s), c.expected) << c.name;
  }
}

// Assignment, append and printf made through an hString reference still fold, so callers holding
// only the base type keep the text upper case.
TEST(hUCString, AssignmentThroughABaseReferenceFolds) {
  hUCString uc;
  hString& base = uc;
  base = "abc";
  EXPECT_EQ(text(uc), "ABC");
  base += hString("def");
  EXPECT_EQ(text(uc), "ABCDEF");
  // printf replaces the whole content rather than appending, giving "GHI" and not "ABCDEFGHI".
  base.printf("%s", "ghi");
  EXPECT_EQ(text(uc), "GHI");
}

TEST(hUCString, SearchesIgnoreCase) {
  hUCString abc("ABC");
  EXPECT_EQ(abc.search("b", 0), 1);
  EXPECT_EQ(abc.count('c'), 1);

  // Stored as "ABCABC", so the lower-case search arguments below can only match if they are folded
  // first.
  hUCString s("AbCaBc");  // "ABCABC"
  // Starting pos at -5 shows that searchForLast overwrites it.
  int pos = -5;
  EXPECT_EQ(s.search('b'), 1);
  EXPECT_EQ(s.search("bc", 2), 4);
  EXPECT_EQ(s.search(hString("ca"), 0), 2);
  EXPECT_EQ(s.search(static_cast<char const*>(nullptr), 0), -1);
  EXPECT_EQ(s.count('c'), 2);
  // searchForLast returns 0 and reports the position in pos: the last 'A' in "ABCABC" is at index
  // 3.
  EXPECT_EQ(s.searchForLast('a', pos), 0);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(s.searchForLast(hString("ab"), pos), 0);
  EXPECT_EQ(pos, 3);
  // 'x' is absent and 'c' folds to 'C', found first at index 2.
  EXPECT_EQ(s.find_first_of(hString("xc"), 0), 2);
  // Indices 0 and 1 hold 'A' and 'B', both in the folded set, so the first other character is 'C'
  // at 2.
  EXPECT_EQ(s.find_first_not_of(hString("ab"), 0), 2);
  EXPECT_EQ(s.searchInteger(hString("b"), 0), 1);  // inherited: goes through the folding search
  EXPECT_EQ(s.search('X'), -1);
}

TEST(hUCString, ChangesFoldTheirArguments) {
  struct Case {
    char const* name;
    std::function<void(hUCString&)> op;
    char const* expected;
  };
  // Each case starts from "abcabc", stored "ABCABC". center(9) adds 3 fill characters, one before
  // and two after. replace(1, 2, "qrst", 1, 2) puts the folded "RS" over "BC". pop("ca") returns
  // the text before "CA" (index 2) and keeps the text after it. The case changes leave "ABCABC" as
  // it was.
  Case cases[] = {
      {"replace chars", [](hUCString& s) { EXPECT_EQ(s.replace('b', 'x'), 0); }, "AXCAXC"},
      {"replace texts", [](hUCString& s) { s.replace(hString("bc"), hString("yz")); }, "AYZAYZ"},
      {"removeAll", [](hUCString& s) { s.removeAll('a'); }, "BCBC"},
      {"fill", [](hUCString& s) { s.fill('q'); }, "QQQQQQ"},
      {"fill n", [](hUCString& s) { EXPECT_EQ(s.fill(2, 'q'), 2); }, "QQ"},
      {"extendTo", [](hUCString& s) { s.extendTo(8, 'z'); }, "ABCABCZZ"},
      {"center", [](hUCString& s) { s.center(9, 'x'); }, "XABCABCXX"},
      {"right", [](hUCString& s) { s.right(8, 'x'); }, "XXABCABC"},
      {"replace piece", [](hUCString& s) { s.replace(1, 2, hString("qrst"), 1, 2); }, "ARSABC"},
      {"pop", [](hUCString& s) { EXPECT_EQ(text(s.pop(hString("ca"))), "AB"); }, "BC"},
      {"swap",
       [](hUCString& s) {
         // swapContents hands the folded text to a plain hString, and the "abc" received in return
         // is folded.
         hString plain("abc");
         s.swapContents(plain);
         EXPECT_EQ(text(plain), "ABCABC");
       },
       "ABC"},
      {"toLowerCase", [](hUCString& s) { s.toLowerCase(); }, "ABCABC"},
      {"capitalize", [](hUCString& s) { s.capitalize(); }, "ABCABC"},
      {"capitalizeEveryWord", [](hUCString& s) { s.capitalizeEveryWord(); }, "ABCABC"},
  };
  for (Case const& c : cases) {
    hUCString s("abcabc");
    c.op(s);
    EXPECT_EQ(text(s), c.expected) << c.name;
  }
}

TEST(hUCString, SplitsAndPiecesIgnoreCase) {
  hString left("x"), right("y");
  // The result is the token's index. left gets the text before the token and right the text after
  // it.
  EXPECT_EQ(hUCString("ABC").splitAtToken(left, right, 'b'), 1);
  EXPECT_EQ(text(left), "A");
  EXPECT_EQ(text(right), "C");

  hUCString s("Key.Sub.Name");  // "KEY.SUB.NAME"
  EXPECT_EQ(s.splitAtToken(left, right, hString(".sub.")), 3);
  EXPECT_EQ(text(left), "KEY");
  EXPECT_EQ(text(right), "NAME");
  // In "KEY.SUB.NAME" the last "B.N" starts at index 6, so left is indices 0 to 5 and right starts
  // after the token at 9.
  EXPECT_EQ(s.splitAtLastToken(left, right, hString("b.n")), 6);
  EXPECT_EQ(text(left), "KEY.SU");
  EXPECT_EQ(text(right), "AME");
  // On a miss the result is -1, left takes the whole text and right is emptied.
  EXPECT_EQ(s.splitAtToken(left, right, 'x'), -1);
  EXPECT_EQ(text(left), "KEY.SUB.NAME");
  EXPECT_EQ(text(right), "");

  hUCString ucLeft, ucRight;
  // A plain hString splits into hUCString targets, and the targets fold what they receive.
  EXPECT_EQ(hString("ab=cd").splitAtToken(ucLeft, ucRight, '='), 2);
  EXPECT_EQ(text(ucLeft), "AB");
  EXPECT_EQ(text(ucRight), "CD");

  // Both indices are inclusive: 4 to 6 gives "SUB".
  EXPECT_EQ(text(s.get(4, 6)), "SUB");
  EXPECT_EQ(text(hUCString("a[bC]d").get(hString("["), hString("]"))), "BC");
  // Folded to "XKEYVALENDY": "KEY" ends at 3 and "END" starts at 7, leaving "VAL" between them.
  EXPECT_EQ(text(hUCString("XkeyVALeNDY").get(hString("KEY"), hString("end"))), "VAL");
  EXPECT_EQ(text(s.get(hString("none"), hString("."))), "");
  char buf[8];
  // Three characters starting at index 4 are copied into buf, and the call returns buf itself.
  EXPECT_STREQ(s.get(buf, 3, 4), "SUB");
  // A start after the end raises UtlExcept instead of giving an empty piece.
  EXPECT_THROW(s.get(3, 2), UtlExcept);
}

TEST(hUCString, WriteFoldsTheFillButNotTheNumber) {
  hUCString field("ABCDEF");
  EXPECT_EQ(field.write(7, 0, 2, 0, 'x', 5, 0), 0);
  // The fill 'x' is written as 'X'.
  EXPECT_EQ(text(field), "XX7DEF");
  hUCString whole("X");
  EXPECT_EQ(whole.write(255, 0, -1, 64 | 128, '\0', 0, 0), 0);
  // The digits and prefix produced by the number itself are not refolded, so "0xff" keeps its
  // lower case.
  EXPECT_EQ(text(whole), "0xff");
  hUCString real("ABCDEFGH");
  EXPECT_EQ(real.write(1.5f, 0, 5, 4096 | 2, 'y', 1, 0), 0);
  EXPECT_EQ(text(real), "1.5YYYGH");
}

TEST(hUCString, PrintfFoldsAndReportsUnderItsOwnOrigin) {
  hUCString s;
  s.printf("%s-%d", "aBc", 5);
  EXPECT_EQ(text(s), "ABC-5");
  // A 10240-character argument is too long for printf's message buffer, so the call throws.
  std::string tooLong(10240, 'a');
  try {
    s.printf("%s", tooLong.c_str());
    ADD_FAILURE() << "no UtlExcept";
  } catch (UtlExcept const& e) {
    EXPECT_STREQ(e.getReason().c_str(), "Message buffer overflow for format '%s'");
    EXPECT_STREQ(e.getMethod().c_str(), "hUCString::printf");
  }
  // The failed printf leaves the earlier content in place.
  EXPECT_EQ(text(s), "ABC-5");
}

TEST(hUCString, StreamInputFolds) {
  std::istringstream in("  \"quoted Text\" word\tnext");
  hUCString s;
  // Leading blanks are skipped and the text between the quotes is kept, inner blank included, then
  // folded.
  s.getQuotedString(in, false);
  EXPECT_EQ(text(s), "QUOTED TEXT");
  in >> s;
  EXPECT_EQ(text(s), "WORD");
  // Reading through an hString reference still folds.
  hString& base = s;
  in >> base;
  EXPECT_EQ(text(s), "NEXT");
}

TEST(hUCString, CaseChangesAfterARawCharacterWrite) {
  // A character written through operator[] is not folded: the text's own
  // case change refolds it, the other one changes nothing.
  hUCString s("ABC");
  // operator[] writes the character as given, bypassing folding.
  s[0] = 'x';
  s.toLowerCase();
  EXPECT_EQ(text(s), "xBC");
  s.toUpperCase();
  EXPECT_EQ(text(s), "XBC");
  // The other folding text assigns folded this way.
  s = hLCString("ab");
  EXPECT_EQ(text(s), "AB");
}

}  // namespace
