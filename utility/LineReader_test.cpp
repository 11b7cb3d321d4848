/*
 * Feeds texts through fmemopen to a LineReader and compares each line's number, text and cut mark.
 * A second test checks that a stream whose reads fail yields no lines.
 */
#include "utility/LineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every line of text as "number:line", with "+" after a cut one.
std::vector<std::string> linesOf(std::string text, std::size_t limit) {
  std::vector<std::string> got;
  std::FILE* stream = fmemopen(text.empty() ? nullptr : &text[0], text.size(), "r");
  if (stream == nullptr) return {"fmemopen failed"};
  LineReader lines(stream, limit);
  std::string line;
  while (lines.next(line)) got.push_back(std::to_string(lines.number()) + ":" + line + (lines.cut() ? "+" : ""));
  std::fclose(stream);
  return got;
}

TEST(LineReader, LinesComeWholeAndTheRestOfALongOneIsNoLineOfItsOwn) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::vector<std::string> lines;
  };
  std::string const huge(100000, 'x');
  // In these cases "\r" stays part of its line, a last line without a newline still counts, a NUL
  // byte is kept, and limit 0 keeps nothing and marks the line cut. A 31-character line with limit
  // 3 gives "#ab", and its rest is skipped rather than read as a second line.
  Case const cases[] = {
      {"", 3, {}},
      {"a\nbb\n", 3, {"1:a", "2:bb"}},
      {"abc\nabcd\n", 3, {"1:abc", "2:abc+"}},
      {"#abcdef ILINE a trace 189 int4\nnext", 3, {"1:#ab+", "2:nex+"}},
      {"\n\r\n\n", 3, {"1:", "2:\r", "3:"}},
      {"last without newline", 100, {"1:last without newline"}},
      {huge + "\n" + huge + "\nend\n", 10, {"1:xxxxxxxxxx+", "2:xxxxxxxxxx+", "3:end"}},
      {std::string("a\0b\n", 4), 3, {std::string("1:a\0b", 5)}},
      {"abc", 0, {"1:+"}},
  };
  for (Case const& c : cases) EXPECT_EQ(linesOf(c.text, c.limit), c.lines) << c.text.substr(0, 40);
}

TEST(LineReader, AReadErrorEndsTheLines) {
  std::FILE* stream = std::fopen("/", "r");  // a directory: opened, but every read fails
  ASSERT_NE(stream, nullptr);
  LineReader lines(stream, 10);
  std::string line = "old";
  EXPECT_FALSE(lines.next(line));
  EXPECT_EQ(line, "");
  // No line was read, so the number stays 0.
  EXPECT_EQ(lines.number(), 0);
  EXPECT_TRUE(std::ferror(stream));
  std::fclose(stream);
}

}  // namespace
