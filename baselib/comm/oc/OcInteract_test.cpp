// The operator's menu on the terminal (fake mode) and its argument checks.
#include "baselib/comm/oc/OcInteract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/comm/oc/OcDaemon.h"
#include "baselib/comm/oc/testing/OcTestSupport.h"
#include "baselib/comm/testing/CommChild.h"

namespace {

using commtest::Outcome;
using commtest::say;

// Square tapes on drives 3 and 4.
commtest::Settings const kTapes = {{"FS_MAXTAPE", "4"}, {"FS_FSQUARE", "3"}, {"FS_TDSQUARE", "/dev/st0@/dev/st1"}};

// Builds a new structure of length 5 whose element 4 is a text array holding "line one" at
// position 1 and "line two" at position 2. The returned id and element 4 are what offer passes as
// idmessage and offmessage, so the menu shows these two lines first.
int32_t messageLines() {
  int32_t root = ss_init_(), length = 5, k = 4;
  SsCodeTable<1> codes({{4, 12}});
  int32_t id = ss_define_(&root, &length, codes.words);
  std::string const lines[] = {"line one", "line two"};
  for (int32_t n = 1; n <= 2; ++n)
    ss_putatext_(&id, &k, &n, lines[n - 1].data(), static_cast<int32_t>(lines[n - 1].size()));
  return id;
}

// The defaults: scope 4 offers only the process abort. n 2 with a mnemonic length of 2 splits
// "reco" into "re" and "co". The 12-character brief passes the check that it is longer than 3
// characters.
struct Menu {
  int32_t scope = 4;
  int32_t n = 2;
  std::string mnemonics = "reco";
  std::string brief = "Lock trouble";
};

// Offers the menu in fake mode with the input and prints the outcome.
Outcome offer(Menu const& m, std::string const& input) {
  // The dialogue runs under commtest::runChild with the square-tape settings. The lambda takes m
  // and input by value, so it holds its own copies. The Outcome carries what was printed and how
  // the run ended.
  return commtest::runChild(kTapes, [m, input] {
    oc_fake_();
    octest::feedInput(input);
    // choice and reply start at -9 so that the printed line shows that oc_interact_ wrote both of
    // them.
    int32_t message = messageLines(), k = 4, scope = m.scope, n = m.n, choice = -9, reply = -9;
    char options[40];
    // Each option text is blank-padded to 20 characters, matching optionLength 20. "Retry." is
    // option 1 and "Continue." is option 2, which is why choosing co gives reply=2.
    FixedText::fill(options, 20, std::string("Retry."));
    FixedText::fill(options + 20, 20, std::string("Continue."));
    oc_interact_(&scope, m.brief.data(), &message, &k, &n, m.mnemonics.data(), options, &choice, &reply,
                 static_cast<int32_t>(m.brief.size()), 2, 20);
    // reply is an integer item list or 0. Only a list is read with ir_geti_; with 0 the test
    // prints 0.
    int32_t value = reply != 0 ? ir_geti_(&reply) : 0;
    say("\nchoice=%d reply=%d", choice, value);
    return 0;
  });
}

// The part of the output every menu shares: the message lines, a blank line, the heading, mm, then
// the caller options in order. Each case's predefined options follow it.
std::string const kMenu =
    "\n line one\n line two\n\n Choose from: \n  mm. Return to main menu.\n  re. Retry.\n  co. Continue.\n";
std::string const kPrompt = " Enter  option [mm] : ";

TEST(OcInteract, TerminalMenu) {
  struct Case {
    char const* name;
    int32_t scope;
    char const* input;
    std::string shown;  // after the menu's caller options
  };
  std::string const ab = "  ab. Abort the process.\n";
  // An empty line and the end of the input both take the default [mm], giving choice 0. "x" in the
  // tape abort is neither y nor n, so the question is asked again, and the empty line then takes
  // its default [y]. In remount, 64 picks the square tape type, so the drives are 3 to 4; 9 is
  // refused and 3 is accepted. With every flag set, the predefined options are listed as rm, at,
  // ab.
  Case const cases[] = {
      {"main menu", 4, "mm\n", ab + kPrompt + "\nchoice=0 reply=0"},
      {"an empty line", 4, "\n", ab + kPrompt + "\nchoice=0 reply=0"},
      {"the end of the input", 4, "", ab + kPrompt + "\nchoice=0 reply=0"},
      {"a caller option", 4, "co\n", ab + kPrompt + " Response - \" Interact - Continue.\"\n\nchoice=16 reply=2"},
      {"upper case", 4, "RE\n", ab + kPrompt + " Response - \" Interact - Retry.\"\n\nchoice=16 reply=1"},
      {"a bad option", 4, "zz\nco\n",
       ab + kPrompt + "\a Bad option [zz]\n" + kPrompt + " Response - \" Interact - Continue.\"\n\nchoice=16 reply=2"},
      {"abort confirmed", 4, "ab\ny\n",
       ab + kPrompt + "\a Do you really want to abort.\n Answer 'y' or 'n' [n] : " +
           " Response - \" Interact - Abort the process.\"\n\nchoice=4 reply=0"},
      // Declining ends the dialogue; the menu is not shown again.
      {"abort declined", 4, "ab\nn\n",
       ab + kPrompt + "\a Do you really want to abort.\n Answer 'y' or 'n' [n] : \nchoice=0 reply=0"},
      {"tape abort", 256 + 4, "at\nx\n\n",
       "  at. Abort the tape.\n" + ab + kPrompt + "\a Do you really want to abort this tape. [y] : " +
           " Reply either \"y\" or \"n\".\n\a Do you really want to abort this tape. [y] : " +
           " Response - \" Interact - Abort the tape.\"\n\nchoice=256 reply=0"},
      {"tape abort declined", 256, "at\nn\n",
       "  at. Abort the tape.\n" + kPrompt + "\a Do you really want to abort this tape. [y] : \nchoice=0 reply=0"},
      {"remount", 8 + 64, "rm\n9\n3\n",
       "  rm. Remount tape.\n" + kPrompt + " Enter drive number  3-  4 [-1] :  Bad drive number.\n\a" +
           " Enter   3-  4 for valid tape drive or -1 for menu. [-1] : " +
           " Response - \" Interact - Remount tape on mt:  3\"\n\nchoice=8 reply=3"},
      {"remount declined", 8 + 64, "rm\n-1\n",
       "  rm. Remount tape.\n" + kPrompt + " Enter drive number  3-  4 [-1] : \nchoice=0 reply=0"},
      {"all three", 4 + 256 + 8 + 64, "mm\n",
       "  rm. Remount tape.\n  at. Abort the tape.\n" + ab + kPrompt + "\nchoice=0 reply=0"},
  };
  // Each case starts from a fresh default Menu, and only the scope differs.
  for (Case const& c : cases) {
    Menu m;
    m.scope = c.scope;
    Outcome o = offer(m, c.input);
    EXPECT_TRUE(o.exited(0)) << c.name << o.describe();
    // The whole expected text must appear contiguously: kMenu first, then the case's options,
    // prompts and result line.
    EXPECT_TRUE(o.saw(kMenu + c.shown)) << c.name << o.describe();
  }
}

TEST(OcInteract, NoCallerOptions) {
  Menu m;
  // n 0 is allowed here because the scope is not zero. The menu then goes straight from mm to the
  // predefined ab.
  m.n = 0;
  Outcome o = offer(m, "ab\ny\n");
  EXPECT_TRUE(o.saw("\n line one\n line two\n\n Choose from: \n  mm. Return to main menu.\n"
                    "  ab. Abort the process.\n" + kPrompt))
      << o.describe();
  EXPECT_TRUE(o.saw("choice=4 reply=0")) << o.describe();
}

// Each bad argument set must fail the call before it returns. The report carries the module name,
// 3 and the message.
TEST(OcInteract, ArgumentChecks) {
  struct Case {
    char const* name;
    Menu menu;
    int32_t idmessage;  // -1: the lines
    int32_t offmessage;
    char const* text;
  };
  auto menu = [](int32_t scope, int32_t n, std::string mnemonics, std::string brief) {
    Menu m;
    m.scope = scope;
    m.n = n;
    m.mnemonics = mnemonics;
    m.brief = brief;
    return m;
  };
  // 32 and 64 are both tape-type bits, so 8+32+64 sets two of them. "abc  " counts as three
  // characters because trailing blanks do not count. "AB" collides with the predefined ab
  // regardless of case.
  Case const cases[] = {
      {"two tape types", menu(8 + 32 + 64, 2, "reco", "Tapes"), -1, 4, "Only one bitflag for tape type may be set."},
      {"no tape type", menu(8, 2, "reco", "Tapes"), -1, 4, "Must set one bitflag for tape type."},
      {"a tape type without remount", menu(4 + 64, 2, "reco", "Tapes"), -1, 4,
       "Bitflags for tape type must not be set if OC_TAPEREMOUNT is not set"},
      {"a short brief", menu(4, 2, "reco", "abc  "), -1, 4, "Inadequate data in argument \"brief\""},
      {"no message structure", menu(4, 2, "reco", "Tapes"), 0, 4,
       "Arguments \"idmessage\" and \"offmessage\" must not be zero."},
      {"no message element", menu(4, 2, "reco", "Tapes"), -1, 0,
       "Arguments \"idmessage\" and \"offmessage\" must not be zero."},
      {"nothing to offer", menu(0, 0, "reco", "Tapes"), -1, 4,
       "If argument \"n\" is zero, then argument \"scope\" must not be zero."},
      {"uninitialised mnemonics", menu(4, 2, std::string(4, '\0'), "Tapes"), -1, 4,
       "Arrays mresp() and moption() must be initialized with data."},
      {"a blank mnemonic", menu(4, 2, "re  ", "Tapes"), -1, 4, "Response \"mresp\" array cannot have blank entries."},
      {"a predefined mnemonic", menu(4, 2, "reAB", "Tapes"), -1, 4,
       "Input mnemonic \"AB\" matches a mnemonic in one of your predefined options."},
  };
  for (Case const& c : cases) {
    Outcome o = commtest::runChild({}, [&c] {
      oc_fake_();
      // The input is empty, so any prompt that were reached would read the end of the input rather
      // than wait.
      octest::feedInput("");
      int32_t message = c.idmessage == -1 ? messageLines() : c.idmessage;
      int32_t k = c.offmessage, scope = c.menu.scope, n = c.menu.n, choice = -9, reply = -9;
      char options[40];
      FixedText::fill(options, 40, std::string("Option"));
      oc_interact_(&scope, c.menu.brief.data(), &message, &k, &n, c.menu.mnemonics.data(), options, &choice, &reply,
                   static_cast<int32_t>(c.menu.brief.size()), 2, 20);
      say("returned");
      return 0;
    });
    // Seeing "returned" would mean oc_interact_ came back despite the bad arguments.
    EXPECT_FALSE(o.saw("returned")) << c.name << o.describe();
    EXPECT_TRUE(o.reported(std::string("fatal:OC_interact:3:") + c.text)) << c.name << o.describe();
  }
  // A leading blank counts: four characters pass.
  Menu m;
  m.brief = " abc";
  EXPECT_TRUE(offer(m, "mm\n").saw("choice=0 reply=0"));
}

}  // namespace
