// OC's start-up with its settings, the process structure and the request
// structure with its text prefix.
#include "baselib/comm/oc/OcState.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "baselib/comm/pc/PcState.h"
#include "baselib/comm/oc/testing/OcTestSupport.h"
#include "baselib/comm/testing/CommChild.h"
#include "baselib/base/UtEnvironment.h"

namespace {

using commtest::Outcome;
using commtest::say;

using octest::thisHost;

// Starts OC and shows the base structure's settings.
int showStart() {
  // Runs start-up and prints the base structure's settings, or "not started" when base stayed 0.
  oc_start_();
  int32_t base = oc_common_.base;
  if (base == 0) {
    say("not started");
    return 0;
  }
  say("host=|%s| remote=%d title=|%s| file=|%s| format=|%s| secondary=%d|%s|",
      PcState::text(base, OcState::daemonHost).c_str(), PcState::word(base, OcState::daemonRemote),
      PcState::text(base, OcState::labelTitle).c_str(), PcState::text(base, OcState::labelFile).c_str(),
      PcState::text(base, OcState::tapeFormat).c_str(), PcState::word(base, OcState::secondaryConfigured),
      PcState::text(base, OcState::secondaryHost).c_str());
  return 0;
}

// Each case starts OC in a child with only the listed settings. The cases check the daemon host
// cut to 20, the local/remote flag, case-insensitive "yes", format lower-casing, and which missing
// setting is reported first. Cases with a secondary host also check when it is accepted.
TEST(OcState, StartUpSettings) {
  std::string self = thisHost();
  struct Case {
    commtest::Settings settings;
    std::string shown;
    std::string report;  // "" when none
  };
  Case const cases[] = {
      {{{"OPDAEMON_HOST", "ophost"}, {"OPDAEMON_LOGLABEL", "no"}},
       "host=|ophost| remote=-1 title=|| file=|| format=|| secondary=0||", ""},
      {{{"OPDAEMON_HOST", self}, {"OPDAEMON_LOGLABEL", "YES"}, {"OPDAEMON_LABELFILE", "/var/labels"},
        {"OC_LABELTITLE", "Site 4"}, {"FS_TAPEFORMAT", "ANSI"}},
       "host=|" + self + "| remote=0 title=|Site 4| file=|/var/labels| format=|ansi| secondary=0||", ""},
      // The host is cut to 20 characters.
      {{{"OPDAEMON_HOST", "a-rather-long-daemon-host-name"}, {"OPDAEMON_LOGLABEL", "no"}},
       "host=|a-rather-long-daemon| remote=-1", ""},
      // A missing required setting fails the start (not the process).
      {{{"OPDAEMON_LOGLABEL", "no"}}, "not started", "error:OC_start:2:Symbol OPDAEMON_HOST missing from SG database."},
      {{{"OPDAEMON_HOST", "ophost"}}, "not started",
       "error:OC_start:2:Symbol OPDAEMON_LOGLABEL missing from SG database."},
      {{{"OPDAEMON_HOST", "ophost"}, {"OPDAEMON_LOGLABEL", "Yes"}}, "not started",
       "error:OC_start:2:Symbol OPDAEMON_LABELFILE missing from SG database."},
      // The secondary host counts only for a remote daemon and another host.
      {{{"OPDAEMON_HOST", "ophost"}, {"OPDAEMON_LOGLABEL", "no"}, {"OC_SECONDARY", "sparehost"}},
       "secondary=-1|sparehost|", ""},
      {{{"OPDAEMON_HOST", "ophost"}, {"OPDAEMON_LOGLABEL", "no"}, {"OC_SECONDARY", "ophost"}}, "secondary=0||",
       "warning:OC_start:14:OPDAEMON_HOST and OC_SECONDARY have the same value ophost, ignored."},
      {{{"OPDAEMON_HOST", self}, {"OPDAEMON_LOGLABEL", "no"}, {"OC_SECONDARY", "sparehost"}}, "secondary=0||", ""},
  };
  // The child exits 0 even when start fails, because a missing setting is an error report rather
  // than a fatal one.
  for (Case const& c : cases) {
    Outcome o = commtest::runChild(c.settings, showStart);
    EXPECT_TRUE(o.exited(0)) << o.describe();
    EXPECT_TRUE(o.saw(c.shown)) << c.shown << o.describe();
    if (c.report.empty())
      EXPECT_TRUE(o.reports.empty()) << o.describe();
    else
      EXPECT_TRUE(o.reported(c.report)) << c.report << o.describe();
  }
}

// The first start fails for want of OPDAEMON_HOST. Setting SG_OPDAEMON_HOST in the environment
// then lets the second start succeed, which shows that a failed start leaves nothing behind.
TEST(OcState, MissingSettingIsRetriedNextTime) {
  Outcome o = commtest::runChild({{"OPDAEMON_LOGLABEL", "no"}}, [] {
    oc_start_();
    say("first=%d", oc_common_.base != 0);
    ::setenv("SG_OPDAEMON_HOST", "ophost", 1);
    oc_start_();
    say("second=%d", oc_common_.base != 0);
    return 0;
  });
  EXPECT_TRUE(o.saw("first=0")) << o.describe();
  EXPECT_TRUE(o.saw("second=1")) << o.describe();
}

// Runs in the test process without starting OC, so base is still 0. "Abort the process." has 18
// characters, so the last non-blank index in its 132-character field is 17.
TEST(OcState, SharedBlockDefaults) {
  EXPECT_EQ(oc_common_.base, 0);
  EXPECT_EQ(oc_common_.optionBits[0], 4);
  EXPECT_EQ(oc_common_.optionBits[1], 256);
  EXPECT_EQ(oc_common_.optionBits[2], 8);
  EXPECT_EQ(std::string(oc_common_.mnemonics[1], 2), "at");
  EXPECT_EQ(std::string(oc_common_.optionTexts[2], 14), "Remount tape. ");
  EXPECT_EQ(std::string(oc_common_.optionTexts[0], 132).find_last_not_of(' '), 17u);
}

// Makes the process structure and a request of type 2 and shows them.
int showRequest(std::string const& host) {
  // The second call with a blank host must return the same id, since the slot is already filled.
  int32_t process = OcState::makeProcess(0, host);
  if (OcState::makeProcess(0, "") != process) say("made twice");
  int32_t base = oc_common_.base, type = 2;
  int32_t request = oc_req_(&base, &type);
  // The pid and host checks print 1 when the values match, so the output does not depend on the
  // actual pid or host name.
  say("pid=%d remote=%d/%d flag=%d program=%s", PcState::word(process, OcState::pid) == ::getpid(),
      PcState::word(process, OcState::remote), PcState::word(base, OcState::daemonRemote),
      PcState::word(process, OcState::secondFlag), PcState::text(process, OcState::program).empty() ? "none" : "set");
  say("type=%d rpid=%d number=%d project=|%s| host=%d",
      PcState::word(request, OcState::requestType),
      PcState::word(request, OcState::requestPid) == ::getpid(), PcState::word(request, OcState::requestJobNumber),
      PcState::text(request, OcState::requestJobProject).c_str(),
      PcState::text(request, OcState::requestHost) == PcState::text(base, OcState::thisHost));
  say("text=[%s]", PcState::text(request, OcState::requestText).c_str());
  say("daemon=|%s|", PcState::text(base, OcState::daemonHost).c_str());
  return 0;
}

TEST(OcState, RequestCarriesTheJobAndItsPrefix) {
  commtest::Settings settings = {{"OPDAEMON_HOST", "ophost"}, {"OPDAEMON_LOGLABEL", "no"}};
  // Reads the user the same way makeProcess does, as 8 characters, so the expected prefix can be
  // built.
  std::string user(8, ' ');
  {
    char field[8];
    ut_getuser_(field, 8);
    user.assign(field, 8);
  }
  // ophost is not this host, so both remote flags are -1. The prefix traces as 8 user characters,
  // a blank, "jobhost-wit" (cut to 11), a blank, "nightly" padded to 18, then "::".
  Outcome named = commtest::runChild(settings, [] {
    ::setenv("JOB_NAME", "nightly", 1);
    ::setenv("JOB_NUMBER", "4711", 1);
    ::setenv("JOB_PROJECT", "north", 1);
    ::setenv("JOB_HOST", "jobhost-with-a-long-name", 1);
    return showRequest("");
  });
  EXPECT_TRUE(named.saw("pid=1 remote=-1/-1 flag=0 program=set")) << named.describe();
  EXPECT_TRUE(named.saw("type=2 rpid=1 number=4711 project=|north| host=1")) << named.describe();
  EXPECT_TRUE(named.saw("text=[" + user + " jobhost-wit nightly           ::]")) << named.describe();

  // Without a job name: the job number in 6 columns; a host argument
  // replaces the daemon host.
  Outcome numbered = commtest::runChild(settings, [] {
    ::setenv("JOB_NAME", "jobs/", 1);
    ::setenv("JOB_NUMBER", "42", 1);
    ::setenv("JOB_HOST", "jh", 1);
    ::unsetenv("JOB_PROJECT");
    return showRequest(thisHost());
  });
  EXPECT_TRUE(numbered.saw("remote=0/0")) << numbered.describe();
  EXPECT_TRUE(numbered.saw("project=||")) << numbered.describe();
  EXPECT_TRUE(numbered.saw("text=[" + user + " jh             42       ::]")) << numbered.describe();
  EXPECT_TRUE(numbered.saw("daemon=|" + thisHost().substr(0, 20) + "|")) << numbered.describe();
  EXPECT_FALSE(numbered.saw("made twice")) << numbered.describe();
}

}  // namespace
