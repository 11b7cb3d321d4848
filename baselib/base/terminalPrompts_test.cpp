/*
 * Tests the terminal prompts by running each one in a child process and comparing everything it
 * printed with the exact expected text. runConsole cases write their whole input and then end it.
 * ConsoleChild cases keep the pipe open so that a SIGUSR1 can arrive while the child waits in
 * read, which checks an interruption before and during a line. Prompts that end the process (stop,
 * the 51st bad integer) run in gtest death tests, where feedStandardInput replaces standard input
 * inside the forked process. Expected texts are built from the prompt form " Enter <label>
 * [<default>] : ".
 */
#include "baselib/base/terminalPrompts.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/testing/ConsoleChild.h"

namespace {

// Prints an answer of the line readers: "=<text>|", or "<none>" for null.
void printAnswer(char* answer) {
  // Each non-null answer is freed here once it is printed, as the readers' caller must do.
  if (answer == nullptr) {
    std::printf("<none>");
  } else {
    std::printf("=%s|", answer);
    std::free(answer);
  }
}

// Makes standard input a pipe that holds input and then ends (for the
// prompts that end the process, run inside death tests).
void feedStandardInput(std::string const& input) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  // The whole input is written before anything reads it, so it has to fit in the pipe's buffer;
  // the inputs here are a few hundred bytes at most.
  if (write(fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::abort();
  // With the write end closed, the prompt sees the end of the input once the text is used up.
  close(fds[1]);
  dup2(fds[0], 0);
  close(fds[0]);
  // Death tests match what reaches standard error, so standard output is joined to it.
  dup2(2, 1);  // what the prompts print goes where the death test looks
}

std::string repeated(std::string const& text, int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all += text;
  return all;
}

std::string const kBadNumber = "Bad number, integer required, re-enter !\n";

// ---------------------------------------------------------------------------
// The line reader

TEST(terminalPrompts, ReadlineReadsLinesUntilTheInputEnds) {
  consoletest::Result r = consoletest::runConsole("abc\n\nlast", [] {
    // "abc\n\nlast" gives abc, an empty line, "last" without a newline, then the end; the fifth
    // call, with a null prompt, prints no prompt and also gets null.
    for (int i = 0; i < 4; ++i) printAnswer(baselib::readline("P> "));
    printAnswer(baselib::readline(nullptr));
  });
  EXPECT_TRUE(consoletest::exitedWith(r.status, 0));
  EXPECT_EQ(r.output, "P> =abc|P> =|P> =last|P> <none><none>");
}

TEST(terminalPrompts, ReadlineKeeps255CharactersOfALine) {
  std::string line(400, 'x');
  // Index 254 is the last character kept and index 255 the first dropped, so the expected text
  // proves the cut falls between them.
  line[254] = 'y';
  line[255] = 'z';
  consoletest::Result r = consoletest::runConsole(line + "\nnext\n", [] {
    char* first = baselib::readline("");
    std::printf("%zu|", std::strlen(first));
    printAnswer(first);
    // The 145 characters after the cut are read and dropped, so this call gets "next".
    printAnswer(baselib::readline(""));
  });
  EXPECT_TRUE(consoletest::exitedWith(r.status, 0));
  EXPECT_EQ(r.output, "255|=" + line.substr(0, 255) + "|=next|");
}

void ignoreSignal(int) {}

void catchSIGUSR1WithoutRestart() {
  struct sigaction action {};
  action.sa_handler = ignoreSignal;
  // Without SA_RESTART, a read blocked when the signal arrives fails with EINTR instead of being
  // restarted.
  action.sa_flags = 0;
  sigaction(SIGUSR1, &action, nullptr);
}

TEST(terminalPrompts, ReadlineReportsAnInterruptionBeforeTheLine) {
  consoletest::ConsoleChild child([] {
    catchSIGUSR1WithoutRestart();
    char* answer = baselib::readline("P> ");
    std::printf(answer == nullptr && errno == EINTR ? "<interrupted>" : "<other>");
    printAnswer(answer);
    printAnswer(baselib::readline("P> "));
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitForOutput("P> "));
  // The signal must land while the child sleeps in read; sent earlier, it would be caught before
  // the read began.
  ASSERT_TRUE(child.waitUntilReading());
  kill(child.pid(), SIGUSR1);
  // After the interrupted call returns null, the second readline prompts again and reads normally.
  ASSERT_TRUE(child.waitForOutput("<interrupted><none>P> "));
  child.write("ok\n");
  EXPECT_TRUE(consoletest::exitedWith(child.finish(), 0));
  EXPECT_EQ(child.output(), "P> <interrupted><none>P> =ok|");
}

TEST(terminalPrompts, ReadlineResumesALineInterruptedHalfway) {
  consoletest::ConsoleChild child([] {
    catchSIGUSR1WithoutRestart();
    printAnswer(baselib::readline("P> "));
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitForOutput("P> "));
  child.write("ab");
  ASSERT_TRUE(child.waitUntilReading());
  // "ab" is already consumed, so the interruption falls mid-line; the read is resumed and "c\n"
  // completes "abc".
  kill(child.pid(), SIGUSR1);
  child.write("c\n");
  EXPECT_TRUE(consoletest::exitedWith(child.finish(), 0));
  EXPECT_EQ(child.output(), "P> =abc|");
}

// ---------------------------------------------------------------------------
// One answer

TEST(terminalPrompts, UtReadlineAnswers) {
  struct Case {
    char const* input;
    char const* output;
  };
  // An empty line gives no answer here because UT_readline starts with an empty default.
  Case const cases[] = {
      {"abc\n", "? =abc|"},
      {"\\\n", "? =|"},          // a lone backslash is an explicitly empty answer
      {"\\\\\n", "? =\\\\|"},     // two are an answer like any other
      {"\n", "? <none>"},        // no default: no answer
      {"", "? <none>"},          // end of input: no answer, and the process goes on
  };
  for (Case const& c : cases) {
    consoletest::Result r = consoletest::runConsole(c.input, [] {
      printAnswer(UT_readline("? "));
      std::printf("!");
    });
    EXPECT_TRUE(consoletest::exitedWith(r.status, 0)) << c.input;
    EXPECT_EQ(r.output, std::string(c.output) + "!") << c.input;
  }
}

TEST(terminalPrompts, UtReadlineAsksAgainAfterAnInterruption) {
  consoletest::ConsoleChild child([] {
    catchSIGUSR1WithoutRestart();
    printAnswer(UT_readline("? "));
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitForOutput("? "));
  ASSERT_TRUE(child.waitUntilReading());
  kill(child.pid(), SIGUSR1);
  // Unlike readline, UT_readline does not return on an interruption: it shows its prompt a second
  // time and waits for a line.
  ASSERT_TRUE(child.waitForOutput("? ? "));
  child.write("late\n");
  EXPECT_TRUE(consoletest::exitedWith(child.finish(), 0));
  EXPECT_EQ(child.output(), "? ? =late|");
}

// ---------------------------------------------------------------------------
// Text prompt

TEST(terminalPrompts, TextPromptOnAField) {
  struct Case {
    char const* input;
    char const* field;
  };
  Case const cases[] = {
      {"\n", "tape1   "},               // the default
      {"\\\n", "        "},             // explicitly blank
      {"tape22\n", "tape22  "},
      {"averylongname\n", "averylon"},  // cut at the field's length
  };
  for (Case const& c : cases) {
    consoletest::Result r = consoletest::runConsole(c.input, [] {
      // The 8-byte field "tape1   " is shown as the default "tape1"; replies are padded with
      // blanks or cut to 8.
      char field[9] = "tape1   ";
      char label[] = "Label";
      ut_enterc_(label, field, 5, 8);
      std::printf("=%s|", field);
    });
    EXPECT_TRUE(consoletest::exitedWith(r.status, 0)) << c.input;
    EXPECT_EQ(r.output, std::string(" Enter Label [tape1] : =") + c.field + "|") << c.input;
  }
}

TEST(terminalPrompts, TextPromptShowsTheWholeLabelField) {
  consoletest::Result r = consoletest::runConsole("\n", [] {
    char field[5] = "    ";  // blank: no default
    // The first 5 characters "Lab  " are shown with their blanks kept; the blank field gives an
    // empty default, so an empty line gives no answer and the field stays blank.
    ut_enterc_("Lab  xx", field, 5, 4);
    std::printf("=%s|", field);
  });
  EXPECT_TRUE(consoletest::exitedWith(r.status, 0));
  EXPECT_EQ(r.output, " Enter Lab   [] : =    |");
}

TEST(terminalPrompts, TextPromptOnTerminatedTexts) {
  struct Case {
    char const* input;
    char const* answer;
  };
  Case const cases[] = {
      {"\n", "tape1"}, {"x\n", "x"}, {"\\\n", ""}, {"a b   \n", "a b"}, {"123456789\n", "12345678"},
  };
  for (Case const& c : cases) {
    consoletest::Result r = consoletest::runConsole(c.input, [] {
      char answer[9] = "tape1";
      UT_enterc("drive", answer, 8);
      std::printf("=%s|", answer);
    });
    EXPECT_TRUE(consoletest::exitedWith(r.status, 0)) << c.input;
    EXPECT_EQ(r.output, std::string(" Enter drive [tape1] : =") + c.answer + "|") << c.input;
  }
}

TEST(terminalPrompts, LongLabelsGrowThePromptArea) {
  consoletest::Result r = consoletest::runConsole("\nnew\n", [] {
    std::string label(300, 'L');
    // An 'E' at the end shows that the 300-character label is printed whole.
    label[299] = 'E';
    std::string defaultText(400, 'd');
    std::string field = defaultText + std::string(100, ' ');
    std::string fieldCopy = field;
    ut_enterc_(label.c_str(), &field[0], 300, 500);
    // An empty line takes the 400-character default, which is padded back with the same 100
    // blanks, so the field comes out unchanged.
    std::printf("=%s|", field == fieldCopy ? "same" : "changed");
    char answer[9] = "x";
    UT_enterc(label.c_str(), answer, 8);
    std::printf("=%s|", answer);
  });
  EXPECT_TRUE(consoletest::exitedWith(r.status, 0));
  std::string label(300, 'L');
  label[299] = 'E';
  EXPECT_EQ(r.output, " Enter " + label + " [" + std::string(400, 'd') + "] : =same|" + " Enter " + label +
                          " [x] : =new|");
}

// ---------------------------------------------------------------------------
// Integer prompt

TEST(terminalPrompts, IntegerPrompt) {
  struct Case {
    char const* input;
    int value;
    int bad;
  };
  // bad counts the rejected lines, each answered with the bad-number message before the prompt is
  // shown again.
  Case const cases[] = {
      {"\n", 7, 0},
      {"12\n", 12, 0},
      {"12 and more\n", 12, 0},
      {"  -4\n", -4, 0},
      {"+3\n", 3, 0},
      {"12abc\n5\n", 5, 1},
      {"12\t\n5\n", 5, 1},           // only a blank may follow the number
      {"stopp\n stop\n5\n", 5, 2},  // "stop" only when it is exactly that
      {"99999999999\n1\n", 1, 1},   // does not fit an int
      {"\\\n", 7, 0},  // an explicitly empty answer keeps the value
      {"-2147483648\n", INT_MIN, 0},
  };
  for (Case const& c : cases) {
    consoletest::Result r = consoletest::runConsole(c.input, [] {
      int value = 7;
      UT_enteri("count", &value);
      std::printf("=%d|", value);
    });
    EXPECT_TRUE(consoletest::exitedWith(r.status, 0)) << c.input;
    std::string prompt = " Enter count [7] : ";
    EXPECT_EQ(r.output, repeated(prompt + kBadNumber, c.bad) + prompt + "=" + std::to_string(c.value) + "|")
        << c.input;
  }
}

TEST(terminalPrompts, IntegerPromptWithAFieldLabel) {
  consoletest::Result r = consoletest::runConsole("9\n", [] {
    int value = -1;
    // Only the first labelLength = 3 characters "n  " are shown, which is why two blanks come
    // before " [".
    ut_enteri_("n  xyz", &value, 3);
    std::printf("=%d|", value);
  });
  EXPECT_TRUE(consoletest::exitedWith(r.status, 0));
  EXPECT_EQ(r.output, " Enter n   [-1] : =9|");
}

void askCount() {
  int value = 7;
  UT_enteri("count", &value);
  std::printf("=%d|", value);
}

// At the end of the input every prompt reports it, and the answer stays as
// it was.
TEST(terminalPrompts, PromptsReportTheEndOfTheInput) {
  struct Case {
    char const* name;
    char const* input;
    void (*ask)();
    char const* prompt;
    // The prompt's report block starts with a header line from the error facility, whose middle
    // varies; only its start and its tail are compared.
    char const* report;  // the report's main line and what the prompt left
  };
  Case const cases[] = {
      {"field", "",
       [] {
         char field[9] = "tape1   ";
         ut_enterc_("Label", field, 5, 8);
         std::printf("=%s|", field);
       },
       " Enter Label [tape1] : ", "   ERROR:UT_enterc:End of input.\n=tape1   |"},
      {"text", "",
       [] {
         char answer[9] = "tape1";
         UT_enterc("drive", answer, 8);
         std::printf("=%s|", answer);
       },
       " Enter drive [tape1] : ", "   ERROR:UT_enterc:End of input.\n=tape1|"},
      {"integer", "", askCount, " Enter count [7] : ", "   ERROR:UT_enteri:End of input.\n=7|"},
      {"integer after a bad line", "x\n", askCount,
       " Enter count [7] : Bad number, integer required, re-enter !\n Enter count [7] : ",
       "   ERROR:UT_enteri:End of input.\n=7|"},
      {"integer after a cut line", "x", askCount,
       " Enter count [7] : Bad number, integer required, re-enter !\n Enter count [7] : ",
       "   ERROR:UT_enteri:End of input.\n=7|"},
  };
  for (Case const& c : cases) {
    consoletest::Result r = consoletest::runConsole(c.input, c.ask);
    EXPECT_TRUE(consoletest::exitedWith(r.status, 0)) << c.name;
    // The base library's report block: its header line, then the level line.
    EXPECT_EQ(r.output.rfind(std::string(c.prompt) + "(Next error from ", 0), 0u) << r.output;
    std::string const report = c.report;
    ASSERT_GE(r.output.size(), report.size()) << c.name;
    EXPECT_EQ(r.output.substr(r.output.size() - report.size()), report) << c.name;
  }
}

TEST(terminalPrompts, IntegerPromptTakesFiftyBadAnswers) {
  // Fifty bad lines are still accepted; the next good line ends the prompt normally.
  consoletest::Result r = consoletest::runConsole(repeated("bad\n", 50) + "3\n", [] {
    int value = 7;
    UT_enteri("count", &value);
    std::printf("=%d|", value);
  });
  EXPECT_TRUE(consoletest::exitedWith(r.status, 0));
  std::string prompt = " Enter count [7] : ";
  EXPECT_EQ(r.output, repeated(prompt + kBadNumber, 50) + prompt + "=3|");
}

TEST(terminalPromptsDeathTest, TheFiftyFirstBadIntegerIsFatal) {
  // Fifty-one bad lines end the process with status 1 through the fatal-error report.
  EXPECT_EXIT(
      {
        feedStandardInput(repeated("bad\n", 51) + "3\n");
        int value = 7;
        UT_enteri("count", &value);
      },
      testing::ExitedWithCode(1), "re-enter !\n\\(Next fatal from [^\n]*\n   FATAL:UT_enteri:Bad integers entered.\n");
  // It goes out with error number 6.
  EXPECT_EXIT(
      {
        feedStandardInput(repeated("bad\n", 51));
        er_setfatal_([](char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                        int32_t textLength) {
          std::fprintf(stderr, "<%.*s> %d <%.*s>\n", moduleLength, module, *mnemonic, textLength, text);
        });
        int value = 7;
        UT_enteri("count", &value);
      },
      testing::ExitedWithCode(1), "re-enter !\n<UT_enteri> 6 <Bad integers entered.>\n");
}

TEST(terminalPromptsDeathTest, StopEndsTheProcess) {
  // "stop" after one bad line ends the process before "5" is read; the anchored pattern shows
  // nothing follows the second prompt.
  EXPECT_EXIT(
      {
        feedStandardInput("x\nstop\n5\n");
        int value = 7;
        UT_enteri("count", &value);
      },
      testing::ExitedWithCode(1), "^ Enter count \\[7\\] : Bad number, integer required, re-enter !\n Enter count \\[7\\] : $");
}

}  // namespace
