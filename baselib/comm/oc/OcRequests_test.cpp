// The operator's requests in fake mode, held on the terminal, and the
// argument checks of the space request.
#include "baselib/comm/oc/OcRequests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/base/FixedText.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/comm/oc/OcDaemon.h"
#include "baselib/comm/oc/OcState.h"
#include "baselib/comm/oc/testing/OcTestSupport.h"
#include "baselib/comm/testing/CommChild.h"

namespace {

using commtest::Outcome;
using commtest::say;

// A fake-mode scenario with the terminal's input (no daemon is configured).
Outcome faked(std::string const& input, std::function<int()> const& body) {
  return commtest::runChild({}, [input, body] {
    oc_fake_();
    octest::feedInput(input);
    return body();
  });
}

// Builds a structure under a fresh root whose element 4 has the given code, and stores the entries
// as texts 1..n of element 4. Entries are written only with the default code 12. With any other
// code the element stays without entries, so the space request sees it as not a text array.
int32_t textList(std::vector<std::string> const& entries, int32_t code = 12) {
  int32_t root = ss_init_(), length = 5, k = 4;
  SsCodeTable<1> codes({{4, code}});
  int32_t id = ss_define_(&root, &length, codes.words);
  for (size_t i = 0; i < entries.size() && code == 12; ++i) {
    int32_t n = static_cast<int32_t>(i) + 1;
    ss_putatext_(&id, &k, &n, entries[i].data(), static_cast<int32_t>(entries[i].size()));
  }
  return id;
}

TEST(OcRequests, FakeMountAsksTheLabelOnlyForANamedTape) {
  struct Case {
    char const* label;
    char const* input;
    char const* shown;
  };
  Case const cases[] = {
      {"????", "4\n", " Enter OC_mnttape: drive [-1] : \ndrive=4 label=????\n"},
      {"T00001", "5\n\n", " Enter OC_mnttape: drive [-1] :  Enter OC_mnttape: label [T00001] : \n"
                          "drive=5 label=T00001\n"},
      {"T00001", "5\nT00002\n", " Enter OC_mnttape: drive [-1] :  Enter OC_mnttape: label [T00001] : \n"
                                "drive=5 label=T00002\n"},
  };
  // Each case runs in its own fake-mode child, so the input fed to one case is never read by
  // another.
  for (Case const& c : cases) {
    Outcome o = faked(c.input, [c] {
      char label[20];
      FixedText::fill(label, 20, std::string(c.label));
      // The incoming drive 7 is not offered as the default: the prompt shows [-1] whatever drive
      // holds.
      int32_t access = -1, a = 0, b = 0, drive = 7;
      oc_mnttape_(label, &access, "cart", &a, &b, &drive, 20, 4);
      // The prompts end without a newline, so the leading "\n" closes the prompt line before the
      // result is printed.
      say("\ndrive=%d label=%s", drive, FixedText::trimmed(label, 20).c_str());
      return 0;
    });
    EXPECT_TRUE(o.saw(c.shown)) << c.label << o.describe();
  }
}

// Each drive request asks for the drive with the incoming 9 as its default, and in fake mode
// leaves status as it was.
TEST(OcRequests, FakeDriveRequestsAskTheDriveAndLeaveTheStatus) {
  // The third input line is blank, so oc_putonline_ keeps drive 9 while the others take 1, 2 and
  // 4.
  Outcome o = faked("1\n2\n\n4\n", [] {
    using Request = void (*)(int32_t*, char const*, int32_t*, int32_t*, int32_t*, int32_t);
    for (Request r : {oc_inuse_, oc_needring_, oc_putonline_, oc_remount_}) {
      int32_t drive = 9, status = 5, a = 0, b = 0;
      r(&drive, "T1", &status, &a, &b, 2);
      say("|drive=%d status=%d", drive, status);
    }
    return 0;
  });
  EXPECT_TRUE(o.saw(" Enter OC_inuse: drive [9] : |drive=1 status=5\n"
                    " Enter OC_needring: drive [9] : |drive=2 status=5\n"
                    " Enter OC_putonline: drive [9] : |drive=9 status=5\n"
                    " Enter OC_remount: drive [9] : |drive=4 status=5\n"))
      << o.describe();
}

// Covers the list form, which shows the areas, asks for an additional disk and appends the answer,
// and the single-area form, which waits for a return.
TEST(OcRequests, FakeSpaceRequestsInBothForms) {
  Outcome o = faked("/added\n\n", [] {
    int32_t list = textList({"/d1", "/d2"}), k = 4, megabytes = 10, status = 9;
    // A blank area of length 1 together with a list and element 4 selects the list form. The input
    // "/added" becomes entry 3 and status becomes 0.
    oc_makespace_(&megabytes, &list, &k, " ", &status, 1);
    say("|status=%d entries=%d", status, ss_asize_(&list, &k));
    char last[64];
    int32_t n = 3;
    ss_getatext_(last, sizeof last, &list, &k, &n);
    say("added=%s", FixedText::trimmed(last, sizeof last).c_str());
    int32_t none = 0, zero = 0;
    status = 9;
    // With list 0 and element 0 only the area counts. Its trailing blanks are dropped in the
    // prompt "Make space on: /scratch".
    oc_makespace_(&megabytes, &none, &zero, "/scratch  ", &status, 10);
    say("|status=%d", status);
    return 0;
  });
  EXPECT_TRUE(o.saw("Make space on:\n   /d1\n   /d2\n Enter additional disk [] : |status=0 entries=3\n"
                    "added=/added\nMake space on: /scratch\n Enter return when space available [] : |status=0\n"))
      << o.describe();
}

// oc_opmessage_ keeps leading blanks and drops trailing ones. With flags 2, oc_log_ prints the
// message and file with a time-stamp note. With flags 1 it prints no time stamp and is expected to
// show the text as an operator message as well.
TEST(OcRequests, FakeMessagesAndLogLinesArePrinted) {
  Outcome o = faked("", [] {
    oc_opmessage_("  Tape ready  ", 14);
    int32_t flags = 2;
    oc_log_(&flags, "Mounted T1  ", "/var/log/mounts ", 12, 16);
    flags = 1;
    oc_log_(&flags, "Plain", "/var/log/ops", 5, 12);
    return 0;
  });
  EXPECT_TRUE(o.saw("OC_opmessage:  Tape ready\n"
                    " Message: Mounted T1\n Will be printed in file: /var/log/mounts\n **With a time stamp.**\n"
                    " Message: Plain\n Will be printed in file: /var/log/ops\n With no time stamp.\n"
                    "OC_opmessage:Plain\n"))
      << o.describe();
  EXPECT_TRUE(o.reports.empty()) << o.describe();
}

// Every case is a fatal report: "returned" must never appear, so the report ends the child before
// oc_makespace_ returns. Error 4 covers neither form, a list with element 0, or an area together
// with a list. Error 5 covers an empty list and error 6 an element that is not a text array.
TEST(OcRequests, SpaceRequestArguments) {
  struct Case {
    char const* name;
    char const* area;
    int list;  // 0 none, 1 two entries, 2 empty, 3 not a text array
    int32_t element;
    char const* report;
  };
  char const* const either = "fatal:OC_makespace:4:Either \"specific\" or \"id\" and \"off\" arguments are required.";
  Case const cases[] = {
      {"neither", " ", 0, 4, either},
      {"no element", " ", 1, 0, either},
      {"both", "/scratch", 1, 4, either},
      {"empty list", " ", 2, 4, "fatal:OC_makespace:5:No entries in list."},
      {"not a text array", " ", 3, 4,
       "fatal:OC_makespace:6:\"id\" and \"off\" do not point to a text(*) entry."},
  };
  for (Case const& c : cases) {
    Outcome o = faked("", [c] {
      int32_t list = 0;
      if (c.list == 1) list = textList({"/d1", "/d2"});
      if (c.list == 2) list = textList({});
      if (c.list == 3) list = textList({}, 9);
      int32_t k = c.element, megabytes = 1, status = 9;
      // The area length comes from the string, so " " is a blank area of length 1 rather than a
      // zero-length one.
      oc_makespace_(&megabytes, &list, &k, c.area, &status, static_cast<int32_t>(std::string(c.area).size()));
      say("returned");
      return 0;
    });
    EXPECT_FALSE(o.saw("returned")) << c.name << o.describe();
    EXPECT_TRUE(o.reported(c.report)) << c.name << o.describe();
  }
}

}  // namespace
