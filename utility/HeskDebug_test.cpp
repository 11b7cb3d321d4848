/*
 * Tests HeskDebug against real files in a scratch directory. Each test sets up a release with an
 * empty property table, turns tracing on through the SP_SHAPEFILE_* environment variables or
 * through initializeDirect, writes through the trace and reads the file back. The helpers check
 * and strip the nine-character time stamp, so the expectations compare only the mark, the indent
 * and the text. The cases cover switching on and off, file name suffixes, the open-per-line and
 * held-open modes, truncating and appending, nesting marks, hex dumps, the fatal exception path,
 * cutting of long texts and lines written from several threads.
 */
#include "utility/HeskDebug.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "utility/testing/TestSupport.h"
#include "utility/testing/UtilityTables.h"

namespace {

// Copies by length, so a NUL inside the hString does not end the copy.
std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

// A release with an empty property table; the test directory is the current one.
void makeRelease(TestDirectory const& dir) {
  // The ini file named here does not exist and the property table is empty, so the tests control
  // the settings themselves; entering the directory makes relative trace file names land in it.
  useTestRelease(dir, "missing.ini");
  dir.write("rel/SystemFiles/SystemPropertyTable2.txt", "");
  dir.enter();
}

std::vector<std::string> lines(std::string const& file) {
  std::vector<std::string> out;
  std::istringstream in(TestDirectory::read(file));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The lines of the file without their time stamps, which are checked.
std::vector<std::string> untimed(std::string const& file) {
  // The pattern checks the shape of the stamp, not that it is a real time of day.
  static std::regex const clock("[0-2][0-9]:[0-5][0-9]:[0-6][0-9] ");
  std::vector<std::string> out;
  for (std::string const& line : lines(file)) {
    // Each line must start with the stamp; what follows from column 9 is the mark, the indent and
    // the text.
    EXPECT_TRUE(std::regex_match(line.substr(0, 9), clock)) << line;
    out.push_back(line.substr(9));
  }
  return out;
}

// A file counts as present when it can be opened for reading.
bool exists(std::string const& file) {
  std::FILE* f = std::fopen(file.c_str(), "r");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

class HeskDebugTest : public UtilityTablesTest {};

TEST_F(HeskDebugTest, OffWithoutTheOutputProperty) {
  TestDirectory dir;
  makeRelease(dir);
  ::unsetenv("SP_SHAPEFILE_HESKDEBUGOUTPUT");
  HeskDebug trace;
  // There is no output property, so tracing stays off and the output calls below must neither
  // write nor fail.
  trace.initialize("Shapefile", "", false);
  EXPECT_FALSE(trace.isEnabled());
  EXPECT_STREQ(trace.getFilename(), "");
  unsigned char bytes[4] = {1, 2, 3, 4};
  trace.entry("e");
  trace.printf("p");
  trace.exit();
  trace.dump(bytes, 4, "title");

  // A trace that is on stays on.
  trace.initializeDirect(true, "direct.log", HeskDebug::flagNone);
  // initialize finds no file name here and changes nothing, so the direct settings made just
  // before stay in force.
  trace.initialize("Shapefile", "_x", true);
  EXPECT_TRUE(trace.isEnabled());
  EXPECT_STREQ(trace.getFilename(), "direct.log");

  // A name that starts with '#' or ';' is no name.
  for (char const* name : {"#trace.log", ";trace.log"}) {
    // Across these tests the package is given as "Shapefile", "SHAPEFILE" and "shapefile" with the
    // same variable, so the tests expect the lookup to ignore case.
    ASSERT_EQ(::setenv("SP_SHAPEFILE_HESKDEBUGOUTPUT", name, 1), 0);
    HeskDebug off;
    off.initialize("SHAPEFILE", "", false);
    EXPECT_FALSE(off.isEnabled()) << name;
    off.printf("nothing");
    // dir.file(name) is the path the name would have produced; no file may appear there.
    EXPECT_FALSE(exists(dir.file(name)));
  }
}

TEST_F(HeskDebugTest, SuffixesAndFlagsFromTheProperties) {
  TestDirectory dir;
  makeRelease(dir);
  struct Case {
    char const* name;
    char const* suffix;
    bool insert;
    char const* expected;
  };
  // With insert, the suffix goes before the last dot of the file part: "a.b.log" becomes
  // "a.b_x.log". A dot that is only in a directory ("sub.d/trace") counts as no extension, so the
  // suffix goes at the end. Without insert, the suffix is simply appended.
  Case const cases[] = {
      {"trace.log", "_2", true, "trace_2.log"},   {"trace.log", "_2", false, "trace.log_2"},
      {"a.b.log", "_x", true, "a.b_x.log"},       {"trace", "_2", true, "trace_2"},
      {"sub.d/trace", "_2", true, "sub.d/trace_2"}, {"trace.log", "", true, "trace.log"},
  };
  for (Case const& c : cases) {
    ASSERT_EQ(::setenv("SP_SHAPEFILE_HESKDEBUGOUTPUT", c.name, 1), 0);
    HeskDebug trace;
    trace.initialize("shapefile", c.suffix, c.insert);
    EXPECT_TRUE(trace.isEnabled());
    EXPECT_STREQ(trace.getFilename(), c.expected) << c.name;
    // The flags property is not set yet, and the flags come out as flagAppend alone.
    EXPECT_EQ(trace.getFlags(), HeskDebug::flagAppend);
  }

  ASSERT_EQ(::setenv("SP_SHAPEFILE_HESKDEBUGOUTPUT", "flags.log", 1), 0);
  ASSERT_EQ(::setenv("SP_SHAPEFILE_HESKDEBUGFLAGS", "3", 1), 0);
  ASSERT_EQ(::setenv("SP_SHAPEFILE_HESKDEBUGLEVEL", "2", 1), 0);
  HeskDebug trace;
  trace.initialize("Shapefile", "", false);
  // The property value 3 is read as a bit set, flagNoCommit | flagODS, so flagAppend is absent.
  EXPECT_EQ(trace.getFlags(), HeskDebug::flagNoCommit | HeskDebug::flagODS);
  trace.printf("kept open");
  // The file is still held open, yet the line can already be read here: each line reaches the file
  // before printf returns. The two leading blanks are the empty mark at level 0.
  EXPECT_EQ(untimed(dir.file("flags.log")), std::vector<std::string>{"  kept open"});
}

TEST_F(HeskDebugTest, WithoutFlagsEachLineIsAppendedToAFreshFile) {
  TestDirectory dir;
  makeRelease(dir);
  std::string file = dir.write("trace.log", "old line\n");
  ASSERT_EQ(::setenv("SP_SHAPEFILE_HESKDEBUGOUTPUT", file.c_str(), 1), 0);
  HeskDebug trace;
  trace.initialize("Shapefile", "", false);
  // Right after initialize the old file is gone, so "old line" never shows up below.
  EXPECT_FALSE(exists(file));
  trace.printf("one %d", 1);
  // A newline at the end of the text does not produce an empty line of its own.
  trace.printf("two\n");
  EXPECT_EQ(untimed(file), (std::vector<std::string>{"  one 1", "  two"}));
  // The file is not held open: a line after its removal makes a new one.
  std::remove(file.c_str());
  // Because the file is opened again for this line, it is created anew.
  trace.printf("three");
  EXPECT_EQ(untimed(file), std::vector<std::string>{"  three"});
}

TEST_F(HeskDebugTest, NoCommitTruncatesOnceAndKeepsTheFileOpen) {
  TestDirectory dir;
  makeRelease(dir);
  std::string file = dir.write("trace.log", "old line\n");
  HeskDebug trace;
  // Without flagAppend the file is emptied, and flagNoCommit opens it at once, so it exists and is
  // empty before any line is written.
  trace.initializeDirect(true, file.c_str(), HeskDebug::flagNoCommit);
  EXPECT_TRUE(exists(file));
  EXPECT_EQ(TestDirectory::read(file), "");
  trace.printf("a");
  trace.printf("b");
  std::string moved = dir.file("moved.log");
  // The open stream still refers to the renamed file, so "c" lands in moved.log and no new
  // trace.log appears.
  ASSERT_EQ(std::rename(file.c_str(), moved.c_str()), 0);
  trace.printf("c");
  EXPECT_FALSE(exists(file));
  EXPECT_EQ(untimed(moved), (std::vector<std::string>{"  a", "  b", "  c"}));

  // terminate() closes it and switches tracing off.
  trace.terminate();
  EXPECT_FALSE(trace.isEnabled());
  EXPECT_STREQ(trace.getFilename(), "");
  EXPECT_EQ(trace.getFlags(), HeskDebug::flagNone);
  // After terminate this call returns at once, and moved.log keeps its three lines.
  trace.printf("d");
  EXPECT_EQ(untimed(moved).size(), 3u);
}

TEST_F(HeskDebugTest, AppendKeepsTheExistingFile) {
  TestDirectory dir;
  makeRelease(dir);
  std::string file = dir.write("trace.log", "old line\n");
  HeskDebug trace;
  // flagAppend keeps "old line", and new lines are written after it.
  trace.initializeDirect(true, file.c_str(), HeskDebug::flagAppend | HeskDebug::flagNoCommit);
  trace.printf("new");
  std::vector<std::string> got = lines(file);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "old line");
  EXPECT_EQ(got[1].substr(9), "  new");

  // Switched off directly: nothing more is written.
  trace.initializeDirect(false, file.c_str(), HeskDebug::flagAppend);
  trace.printf("not written");
  EXPECT_EQ(lines(file).size(), 2u);
}

TEST_F(HeskDebugTest, EntryAndExitLinesShowTheNesting) {
  TestDirectory dir;
  makeRelease(dir);
  std::string file = dir.file("trace.log");
  HeskDebug trace;
  trace.initializeDirect(true, file.c_str(), HeskDebug::flagNone);
  trace.entry("f");
  trace.printf("x");
  // The exit line is written at the level inside the entry, and only then does the level drop:
  // here from 1 to 0.
  trace.exit();
  trace.entry("outer %s", "call");
  trace.entry("inner");
  trace.printf("deep");
  trace.exit("done %d", 7);
  // An empty text prints "(exit)", just as exit() with no text does.
  trace.exit("");
  trace.exit();  // never below 0
  trace.printf("top");
  // Each line is a two-character mark ("> ", "< " or blanks), then two blanks per level, then the
  // text. For example, "      deep" is the blank mark at level 2.
  EXPECT_EQ(untimed(file), (std::vector<std::string>{
                               "> f",
                               "    x",
                               "<   (exit)",
                               "> outer call",
                               ">   inner",
                               "      deep",
                               "<     done 7",
                               "<   (exit)",
                               "< (exit)",
                               "  top",
                           }));
}

TEST_F(HeskDebugTest, IndentSetters) {
  TestDirectory dir;
  makeRelease(dir);
  std::string file = dir.file("trace.log");
  HeskDebug trace;
  trace.initializeDirect(true, file.c_str(), HeskDebug::flagNone);
  // At 0, indentDown leaves the level at 0, because its compare-and-swap loop runs only while the
  // level is above zero.
  trace.indentDown();
  trace.printf("a");
  // A negative indent is clamped to 0.
  trace.setIndent(-3);
  trace.printf("b");
  trace.indentUp();
  // trace++ acts like indentUp, so the level is now 2 and "c" gets the blank mark plus four
  // blanks.
  trace++;
  trace.printf("c");
  trace--;
  trace.printf("d");
  // setIndent sets the level itself: 3 gives the mark plus six blanks.
  trace.setIndent(3);
  trace.printf("e");
  EXPECT_EQ(untimed(file), (std::vector<std::string>{"  a", "  b", "      c", "    d", "        e"}));
}

TEST_F(HeskDebugTest, HexDump) {
  TestDirectory dir;
  makeRelease(dir);
  std::string file = dir.file("trace.log");
  HeskDebug trace;
  trace.initializeDirect(true, file.c_str(), HeskDebug::flagNone);
  unsigned char bytes[20];
  // Values of i*13 wrap when cast; for example, 19*13 = 247 = 0xf7. The first byte is 'A', so the
  // character column shows a printable byte next to non-printable ones.
  for (int i = 0; i < 20; ++i) bytes[i] = static_cast<unsigned char>(i == 0 ? 'A' : i * 13);
  trace.dump(bytes, 20, "block %d", 1);
  // A dump of length 0 or less still writes the column header. An empty title, as in the next
  // call, writes no title line.
  trace.dump(bytes, 0);
  trace.dump(bytes, -4, "");
  std::string header = "Offset   -----------------  Hex Codes  -----------------  --ASCII Values--";
  // Layout: offset in six hex digits and ':', two blanks, then sixteen pairs each followed by a
  // blank, one more blank so the characters start at column 58, sixteen characters (bytes outside
  // printable ASCII shown as '.'), and blanks to 79.
  std::string full =
      "000000:  41 0d 1a 27 34 41 4e 5b 68 75 82 8f 9c a9 b6 c3  A..'4AN[hu......     ";
  // A short line keeps the character column at 58.
  std::string part = "000010:  d0 dd ea f7" + std::string(38, ' ') + "...." + std::string(17, ' ');
  ASSERT_EQ(full.size(), 79u);
  ASSERT_EQ(part.size(), 79u);
  EXPECT_EQ(untimed(file), (std::vector<std::string>{"  block 1", "  " + header, "  " + full, "  " + part,
                                                     "  " + header, "  " + header}));
  EXPECT_EQ(part.find("...."), 58u);
}

TEST_F(HeskDebugTest, ExceptionIsFatalEvenWhenOff) {
  TestDirectory dir;
  makeRelease(dir);
  HeskDebug off;
  // The trace is off, yet the call still raises; the raised reason carries "  [file:line]" after
  // the given reason.
  UtlExcept e = catchUtlExcept([&] { off.exception("IO", "Store::read", "bad block", "store.cpp", 12); });
  EXPECT_EQ(str(e.getMethod()), "Store::read");
  EXPECT_EQ(str(e.getReason()), "bad block  [store.cpp:12]");

  std::string file = dir.file("trace.log");
  HeskDebug on;
  on.initializeDirect(true, file.c_str(), HeskDebug::flagNone);
  on.indentUp();
  // A reason containing '%' is written and raised as it stands, not used as a format.
  UtlExcept again = catchUtlExcept([&] { on.exception("IO", "Store::read", "100%s", "store.cpp", 13); });
  EXPECT_EQ(str(again.getReason()), "100%s  [store.cpp:13]");
  // The error mark is " !", and the line keeps the indent of 1 set just before.
  EXPECT_EQ(untimed(file), std::vector<std::string>{" !  *IO EXCEPTION* Store::read - 100%s  [store.cpp:13]"});
}

TEST_F(HeskDebugTest, LongTextsAreCut) {
  TestDirectory dir;
  makeRelease(dir);
  std::string file = dir.file("trace.log");
  HeskDebug trace;
  trace.initializeDirect(true, file.c_str(), HeskDebug::flagNone);
  std::string text(10000, 'x');
  // The text is cut to 8191 characters: the line is the 9-character stamp, the 2-character mark
  // and 8191 x.
  trace.printf("%s", text.c_str());
  trace.setIndent(5000);
  // The expected 8214 characters are fewer than 9 + 2 + 10000 + 1, so a deep indent is cut as
  // well.
  trace.printf("y");
  std::vector<std::string> got = lines(file);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].size(), 9u + 2u + 8191u);
  EXPECT_EQ(got[1].size(), 8214u);
}

// Whether the file stays open or each line opens and closes it, every line
// of every thread arrives whole.
TEST_F(HeskDebugTest, LinesOfSeveralThreadsStayWholeAndNoneIsLost) {
  TestDirectory dir;
  makeRelease(dir);
  // The same run is made once with the file held open and once with it opened for each line.
  for (unsigned flags : {HeskDebug::flagNoCommit, HeskDebug::flagNone}) {
    SCOPED_TRACE(flags);
    std::string file = dir.file("trace" + std::to_string(flags) + ".log");
    HeskDebug trace;
    trace.initializeDirect(true, file.c_str(), flags);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&trace, t] {
        std::string filler(200, static_cast<char>('a' + t));
        // Each line is "t:" and 200 copies of one letter, so a torn or mixed line shows up as a
        // wrong length or a letter from another thread.
        for (int i = 0; i < 300; ++i) trace.printf("%d:%s", t, filler.c_str());
      });
    for (std::thread& thread : threads) thread.join();
    trace.terminate();
    std::vector<std::string> got = untimed(file);
    ASSERT_EQ(got.size(), 1200u);
    int perThread[4] = {0, 0, 0, 0};
    for (std::string const& line : got) {
      // Mark (2), "t:" (2) and the 200 letters.
      ASSERT_EQ(line.size(), 2u + 2u + 200u) << line;
      int t = line[2] - '0';
      ASSERT_TRUE(t >= 0 && t < 4) << line;
      ++perThread[t];
      EXPECT_EQ(line.substr(4), std::string(200, static_cast<char>('a' + t)));
    }
    // Each thread's 300 lines all arrived.
    for (int count : perThread) EXPECT_EQ(count, 300);
  }
}

// Entries and exits of several threads: each line carries one level, and
// when every entry has had its exit the trace is back at the first level.
TEST(HeskDebug, EntriesAndExitsOfSeveralThreadsComeBackToTheFirstLevel) {
  TestDirectory dir;
  makeRelease(dir);
  std::string file = dir.file("levels.log");
  HeskDebug trace;
  trace.initializeDirect(true, file.c_str(), HeskDebug::flagNoCommit);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&trace] {
      for (int i = 0; i < 300; ++i) {
        // The threads interleave, so the level on any one line varies; only the line count and the
        // final level are checked.
        trace.entry("in");
        trace++;
        trace--;
        trace.exit("out");
      }
    });
  for (std::thread& thread : threads) thread.join();
  trace.printf("last");
  trace.terminate();
  std::vector<std::string> got = untimed(file);
  // 4 threads × 300 rounds × (entry + exit) = 2400 lines, plus "last".
  ASSERT_EQ(got.size(), 2401u);
  // "last" sits at level 0 once every entry has had its exit.
  EXPECT_EQ(got.back(), "  last");
}

}  // namespace
