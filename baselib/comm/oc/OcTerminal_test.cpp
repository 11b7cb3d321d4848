// The operator's questions on the terminal, answered from a scripted input.
#include "baselib/comm/oc/OcTerminal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "baselib/base/FixedText.h"
#include "baselib/comm/oc/testing/OcTestSupport.h"
#include "baselib/comm/testing/CommChild.h"

namespace {

using commtest::Outcome;
using commtest::say;

// Runs body in a child through commtest::runChild, with standard input fed from input through
// octest::feedInput, so every read after the scripted lines meets the end of the input.
Outcome withInput(std::string const& input, std::function<int()> const& body) {
  return commtest::runChild({}, [input, body] {
    octest::feedInput(input);
    return body();
  });
}

TEST(OcTerminal, TextAnswers) {
  struct Case {
    char const* input;
    int32_t length;
    char const* shown;
  };
  // The default is "tape"; the answer stands between bars, then the line
  // read next.
  Case const cases[] = {
      {"\nnext\n", 10, " Enter label [tape] : |tape|\nnext\n"},
      {"reel\nnext\n", 10, " Enter label [tape] : |reel|\nnext\n"},
      {"\\\nnext\n", 10, " Enter label [tape] : ||\nnext\n"},
      // The rest of a long line is dropped: the next line is read next.
      {"abcdefgh\nnext\n", 4, " Enter label [tape] : |abcd|\nnext\n"},
      // The end of the input keeps the default.
      {"", 10, " Enter label [tape] : |tape|\n\n"},
  };
  // Each case makes two calls: the answer to the first is shown between bars, and the second call,
  // with an empty label and no prompt, shows which line is read next.
  for (Case const& c : cases) {
    Outcome o = withInput(c.input, [c] {
      char text[64] = "tape";
      oc_oienterc("label", text, c.length);
      say("|%s|", text);
      char next[64] = "";
      // next starts empty, so at the end of the input this prints an empty line, which gives the
      // trailing "\n\n" of the last case.
      oc_oienterc("", next, 10);
      say("%s", next);
      return 0;
    });
    EXPECT_TRUE(o.saw(c.shown)) << c.input << o.describe();
  }
}

TEST(OcTerminal, TextAnswersByReference) {
  Outcome o = withInput("\nlonger answer\n", [] {
    char field[8];
    // The field holds "disk    ", blank-padded to 8.
    FixedText::fill(field, 8, std::string("disk"));
    int32_t length = 20;
    // The label's 18 bytes include trailing blanks, which are trimmed away in the prompt; the
    // empty first line keeps "disk", and *length 20 is capped at the field's 8.
    oc_oienterc_("additional disk   ", field, &length, 18, 8);
    say("[%.8s]", field);
    // "longer answer" is cut to the 8 characters "longer a".
    oc_oienterc_("more", field, &length, 4, 8);
    say("[%.8s]", field);
    return 0;
  });
  EXPECT_TRUE(o.saw(" Enter additional disk [disk] : [disk    ]\n Enter more [disk] : [longer a]\n")) << o.describe();
}

TEST(OcTerminal, IntegerAnswers) {
  // "x1" is not an integer, so the first call asks again with the default still 7; "42" then sets
  // it, the empty line keeps it in the by-reference call, and the third call meets the end of the
  // input.
  Outcome o = withInput("x1\n42\n\n", [] {
    int32_t value = 7;
    oc_oienteri("drive", &value);
    say("=%d", value);
    oc_oienteri_("drive   ", &value, 8);
    say("=%d", value);
    // The end of the input keeps the value.
    oc_oienteri("drive", &value);
    say("=%d", value);
    return 0;
  });
  EXPECT_TRUE(o.saw(" Enter drive [7] :  Enter drive [7] : =42\n Enter drive [42] : =42\n Enter drive [42] : =42\n"))
      << o.describe();
}

TEST(OcTerminal, OneWordAnswers) {
  // "maybe" is rejected with the bell and "Bad option"; "YES please" gives "yes"; the empty line
  // gives the default "no".
  Outcome o = withInput("maybe\nYES please\n\n", [] {
    char answer[10];
    // The lengths 6, 6 and 2 are the field lengths of "Go on?", "yes no" and "no"; the answer
    // comes back padded to 10.
    oc_oigetresp_(answer, "Go on?", "yes no", "no", 10, 6, 6, 2);
    // %.10s stops after the 10 padded bytes, because fill leaves the field without a NUL.
    say("=%.10s|", answer);
    oc_oigetresp_(answer, "Again?", "yes no", "no", 10, 6, 6, 2);
    say("=%.10s|", answer);
    return 0;
  });
  EXPECT_TRUE(o.saw(" Go on? [no] : \a Bad option [maybe]\n Go on? [no] : =yes       |\n Again? [no] : =no        |\n"))
      << o.describe();
}

TEST(OcTerminal, OneWordQuestionsAreChecked) {
  struct Case {
    std::string allowed;
    std::string fallback;
    char const* report;
  };
  // Each case breaks one check: 81 characters against 80; a blank default that trimming leaves
  // empty; 11 characters against 10; a default that does not occur in allowed; and "ye", which
  // passes the substring test but can never match a word.
  Case const cases[] = {
      {std::string(81, 'y'), "y", "fatal:OC_oigetresp:3:Response string is to long."},
      {"y n", "  ", "fatal:OC_oigetresp:3:Default string must not be null or blank"},
      {"abcdefghijk", "abcdefghijk", "fatal:OC_oigetresp:3:Default string is to long."},
      {"y n", "x", "fatal:OC_oigetresp:3:Default string not contained in querry string."},
      // Nothing accepted before the input ends: the call fails rather than waits.
      {"yes no", "ye", "fatal:OC_oigetresp:3:No answer among \"yes no\" before the end of the input."},
  };
  for (Case const& c : cases) {
    // With empty input the last case reaches the end of the input at its first read.
    Outcome o = withInput("", [c] {
      char answer[10];
      oc_oigetresp_(answer, "Q", c.allowed.data(), c.fallback.data(), 10, 1, static_cast<int32_t>(c.allowed.size()),
                    static_cast<int32_t>(c.fallback.size()));
      return 0;
    });
    EXPECT_TRUE(o.reported(c.report)) << c.report << o.describe();
  }
}

TEST(OcTerminal, AbortConfirmation) {
  // In "x\nY\n", "x" is rejected and "Y" is lowered to "y"; an empty line gives the default "n".
  for (auto const& [input, shown] : {std::pair<char const*, char const*>{"y\n", "true"}, {"n\n", "false"},
                                     {"\n", "false"}, {"x\nY\n", "true"}}) {
    Outcome o = withInput(input, [] {
      say("%s", oc_oicheckab_() == -1 ? "true" : "false");
      return 0;
    });
    EXPECT_TRUE(o.saw("\a Do you really want to abort.\n Answer 'y' or 'n' [n] : ")) << o.describe();
    EXPECT_TRUE(o.saw(std::string(shown) + "\n")) << input << o.describe();
  }
}

TEST(OcTerminal, DriveNumbers) {
  // "9" lies outside 2..4 and "3" is accepted; the second call's empty line keeps 3; the third
  // call finds the input already ended.
  Outcome o = withInput("9\n3\n\n", [] {
    int32_t drive = 5, lowest = 2, highest = 4;
    oc_oigetdrive_(&drive, &lowest, &highest);
    say("=%d", drive);
    // An empty answer keeps a drive in range.
    oc_oigetdrive_(&drive, &lowest, &highest);
    say("=%d", drive);
    // At the end of the input a drive out of range becomes -1, the menu.
    drive = 8;
    oc_oigetdrive_(&drive, &lowest, &highest);
    say("=%d", drive);
    return 0;
  });
  // columns3 gives "  2-  4"; after the first refusal the label changes and the default becomes
  // -1.
  EXPECT_TRUE(o.saw(" Enter drive number  2-  4 [5] :  Bad drive number.\n\a Enter   2-  4 for valid tape drive or -1 "
                    "for menu. [-1] : =3\n Enter drive number  2-  4 [3] : =3\n"))
      << o.describe();
  EXPECT_TRUE(o.saw(" Enter drive number  2-  4 [8] :  Bad drive number.\n\a Enter   2-  4 for valid tape drive or -1 "
                    "for menu. [-1] : =-1\n"))
      << o.describe();
}

}  // namespace
