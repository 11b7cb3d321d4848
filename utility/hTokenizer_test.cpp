/*
 * Checks hTokenizer: splitting over a table of texts and delimiter sets, tail without moving, high
 * bytes as delimiters, replacing delimiters and text, and setCurrentPosition in range and fatally
 * out of range.
 */
#include "utility/hTokenizer.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

namespace {

// Built from the length, not the terminating NUL, so every byte of a token takes part in
// comparisons.
std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

std::vector<std::string> tokensOf(hTokenizer& tokenizer) {
  std::vector<std::string> tokens;
  hString token;
  while (tokenizer.next(token)) tokens.push_back(str(token));
  // After the loop, next must have left the token empty, since it clears it before reporting the
  // end.
  EXPECT_EQ(str(token), "");
  return tokens;
}

TEST(hTokenizer, SplitsAtAnyDelimiterAndSkipsRuns) {
  struct Case {
    char const* text;
    char const* delimiters;
    std::vector<std::string> tokens;
  };
  Case const cases[] = {
      {",,a,,b c,", ", ", {"a", "b", "c"}},
      {"one", ",", {"one"}},
      {"  lead and trail  ", " ", {"lead", "and", "trail"}},
      {"a\tb\nc", "\t\n", {"a", "b", "c"}},
      {"a,b", "", {"a,b"}},
      {"", ",", {}},
      {",,, ,", ", ", {}},
  };
  for (Case const& c : cases) {
    hTokenizer tokenizer{hString(c.text), hString(c.delimiters)};
    EXPECT_EQ(tokensOf(tokenizer), c.tokens) << c.text;
    hString token("x");
    EXPECT_FALSE(tokenizer.next(token)) << "stays at the end";
    std::list<hString> all;
    // The stale entry shows that getAllTokens empties the list. The rewind also matters, because
    // the tokenizer is already at the end here.
    all.push_back("stale");
    tokenizer.getAllTokens(all);
    std::vector<std::string> listed;
    for (hString const& t : all) listed.push_back(str(t));
    EXPECT_EQ(listed, c.tokens) << c.text;
  }
}

TEST(hTokenizer, TailIsTheRestFromTheNextTokenAndDoesNotMove) {
  hTokenizer tokenizer(",,a,,b c,", ", ");
  // From the start, tail skips the two leading commas but keeps the trailing one.
  EXPECT_EQ(str(tokenizer.tail()), "a,,b c,");
  hString token;
  ASSERT_TRUE(tokenizer.next(token));
  EXPECT_EQ(str(token), "a");
  // After "a" the position sits on the comma at 3, and tail skips ",,". The repeated call shows
  // that the position did not move.
  EXPECT_EQ(str(tokenizer.tail()), "b c,");
  EXPECT_EQ(str(tokenizer.tail()), "b c,");
  ASSERT_TRUE(tokenizer.next(token));
  EXPECT_EQ(str(token), "b");
  ASSERT_TRUE(tokenizer.next(token));
  EXPECT_EQ(str(token), "c");
  EXPECT_EQ(str(tokenizer.tail()), "");
}

TEST(hTokenizer, HighBytesAreDelimiters) {
  // The literal is split so that \xC3 does not take the following b as another hex digit.
  hTokenizer tokenizer(hString("a\xC3" "b\xFF" "c"), hString("\xFF\xC3"));
  EXPECT_EQ(tokensOf(tokenizer), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(hTokenizer, NewDelimitersReplaceTheOldAndNewTextRestarts) {
  hTokenizer tokenizer("a,b;c", ",");
  hString token;
  ASSERT_TRUE(tokenizer.next(token));
  // setString rewinds, and the comma is no longer a delimiter, so "a,b" comes back as one token.
  tokenizer.setDelimiters(";");
  tokenizer.setString("a,b;c");
  EXPECT_EQ(tokensOf(tokenizer), (std::vector<std::string>{"a,b", "c"}));

  // A default-constructed tokenizer has an empty text and value-initialised flags, so no byte is a
  // delimiter and "x y" stays whole.
  hTokenizer empty;
  EXPECT_FALSE(empty.next(token));
  empty.setString("x y");
  EXPECT_EQ(tokensOf(empty), (std::vector<std::string>{"x y"}));
}

TEST(hTokenizer, SetCurrentPositionMovesWithinTheText) {
  hTokenizer tokenizer("ab cd ef", " ");
  // Index 4 is the d inside "cd", so next returns the partial token "d".
  tokenizer.setCurrentPosition(4);
  hString token;
  ASSERT_TRUE(tokenizer.next(token));
  EXPECT_EQ(str(token), "d");
  tokenizer.setCurrentPosition(0);
  ASSERT_TRUE(tokenizer.next(token));
  EXPECT_EQ(str(token), "ab");

  hTokenizer empty("", " ");
  // 0 is the one position an empty text accepts.
  empty.setCurrentPosition(0);
  EXPECT_FALSE(empty.next(token));
}

TEST(hTokenizer, SetCurrentPositionOutsideTheTextIsFatal) {
  struct Case {
    char const* text;
    int position;
    char const* reason;
  };
  Case const cases[] = {
      {"abc", 3, "The supplied new position 3 is outwith the range of 0 ... 3"},
      {"abc", -1, "The supplied new position -1 is outwith the range of 0 ... 3"},
      {"", 1, "The supplied new position 1 is outwith the range of 0 ... 0"},
  };
  MessageHandling quiet(16, nullptr);
  for (Case const& c : cases) {
    hTokenizer tokenizer(c.text, " ");
    // A fatal report arrives as a UtlExcept carrying the method name and the formatted reason.
    try {
      tokenizer.setCurrentPosition(c.position);
      ADD_FAILURE() << "no exception for " << c.position;
    } catch (UtlExcept const& e) {
      EXPECT_EQ(str(e.getMethod()), "hTokenizer::setCurrentPosition");
      EXPECT_EQ(str(e.getReason()), c.reason);
    }
  }
}

}  // namespace
