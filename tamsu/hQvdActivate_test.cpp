/*
 * Exercises hQvdActivate::project on the temporary release tree of TamsuTest, whose process state
 * is reset around each case. The cases count the Qvd client's init, exit and root-building calls
 * through qvd::counters() and read QVDROOT, QVDPROJ and QVDDICT to see which server and project
 * the client runs on. Further cases check restarts after a failed start or an outside close, the
 * refusal of bad server names, and how the installed print hook reports or drops client lines.
 */
#include "tamsu/hQvdActivate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvd/Qvd.h"
#include "qvd/QvdHooks.h"
#include "tamsu/hQvdProject.h"
#include "tamsu/testing/TamsuTest.h"
#include "utility/MessageHandling.h"
#include "utility/testing/MessageRecorder.h"
#include "utility/testing/TestDirectory.h"

namespace {

using hQvdActivateTest = TamsuTest;

TEST_F(hQvdActivateTest, TheSameProjectTwiceInitialisesOnce) {
  server.addProject("line12");
  qvd::QvdCounters const before = qvd::counters();
  hQvdProject p("line12", "main");
  // A project that was never activated holds number 0; an activation gives it a positive one.
  EXPECT_EQ(p.getActivation(), 0);
  hQvdActivate::project(p);
  hQvdActivate::project(p);
  // The second call finds p already active, so the client is neither closed nor started again.
  EXPECT_EQ(qvd::counters().initCalls - before.initCalls, 1);
  EXPECT_EQ(qvd::counters().exitCalls - before.exitCalls, 0);
  EXPECT_NE(qvdRoot, nullptr);
  EXPECT_GT(p.getActivation(), 0);
  EXPECT_EQ(env("QVDROOT"), capiTam() + "main");
  EXPECT_EQ(env("QVDPROJ"), "line12");
}

TEST_F(hQvdActivateTest, SwitchingProjectsClosesAndStartsTheClient) {
  server.addProject("alpha").addProject("beta");
  tree.server("other").addProject("beta");
  qvd::QvdCounters const before = qvd::counters();
  hQvdProject a("alpha", "main");
  hQvdProject b("beta", "other");
  hQvdActivate::project(a);
  int const first = a.getActivation();
  hQvdActivate::project(b);
  EXPECT_EQ(env("QVDROOT"), capiTam() + "other");
  EXPECT_EQ(env("QVDPROJ"), "beta");
  hQvdActivate::project(a);
  // a starts the client once; b and the return to a each close it and start it again, giving 3
  // inits, 2 exits and 3 roots.
  EXPECT_EQ(qvd::counters().initCalls - before.initCalls, 3);
  EXPECT_EQ(qvd::counters().exitCalls - before.exitCalls, 2);
  EXPECT_EQ(qvd::counters().rootsBuilt - before.rootsBuilt, 3);
  // Each activation draws a new number, so a's second number differs from its first and from b's.
  EXPECT_NE(a.getActivation(), first);
  EXPECT_NE(a.getActivation(), b.getActivation());
  EXPECT_EQ(env("QVDROOT"), capiTam() + "main");
  EXPECT_EQ(env("QVDPROJ"), "alpha");
}

TEST_F(hQvdActivateTest, ABlankServerIsTheDefaultEntry) {
  server.addProject("line12");
  hQvdProject p("line12", "  ");
  // The blank server is replaced by the default entry, which the fixture's DatabaseConfig.ini
  // names main.
  EXPECT_EQ(std::string(p.getServer().c_str()), "main");
  hQvdActivate::project(p);
  EXPECT_EQ(env("QVDROOT"), capiTam() + "main");
}

TEST_F(hQvdActivateTest, TheDictionaryIsSetOnceWithItsDoubleSlash) {
  server.addProject("alpha");
  tree.server("other").addProject("beta");
  // The dictionary is read through the path with two slashes in a row.
  hQvdProject a("alpha", "main");
  hQvdActivate::project(a);
  std::string const dictionary = capiTam() + "/QvdDict.bin";
  EXPECT_EQ(env("QVDDICT"), dictionary);
  hQvdProject b("beta", "other");
  hQvdActivate::project(b);
  // Activating on another server leaves QVDDICT as the first activation set it.
  EXPECT_EQ(env("QVDDICT"), dictionary);
}

TEST_F(hQvdActivateTest, AUsersDictionaryIsKept) {
  server.addProject("alpha");
  // A QVDDICT set before the first activation is not overwritten.
  setenv("QVDDICT", tree.dictionaryPath().c_str(), 1);
  hQvdProject a("alpha", "main");
  hQvdActivate::project(a);
  EXPECT_EQ(env("QVDDICT"), tree.dictionaryPath());
}

// After a failed start nothing counts as active: the next activation of any
// project, the failed one included, starts the client again.
TEST_F(hQvdActivateTest, AFailedStartLeavesNoProjectActive) {
  server.addProject("alpha");
  hQvdProject a("alpha", "main");
  hQvdProject lost("alpha", "missing");
  hQvdActivate::project(a);
  // The server missing has no folder in the tree, so the client cannot start there.
  UtlExcept e = catchUtlExcept([&] { hQvdActivate::project(lost); });
  EXPECT_EQ(std::string(e.getMethod().c_str()), "QvdActivate::project");
  EXPECT_EQ(qvdRoot, nullptr);

  // The project that was active before the failure is started again.
  qvd::QvdCounters const before = qvd::counters();
  hQvdActivate::project(a);
  EXPECT_NE(qvdRoot, nullptr);
  // One new root: a is started afresh even though it was the project active before the failure.
  EXPECT_EQ(qvd::counters().rootsBuilt - before.rootsBuilt, 1);
  EXPECT_EQ(env("QVDROOT"), capiTam() + "main");

  tree.server("missing").addProject("alpha");
  // With the folder now present, the project that failed before starts.
  hQvdActivate::project(lost);
  EXPECT_EQ(qvd::counters().rootsBuilt - before.rootsBuilt, 2);
  EXPECT_EQ(env("QVDROOT"), capiTam() + "missing");
}

// A client closed behind the switch's back is started again.
TEST_F(hQvdActivateTest, AClosedClientIsStartedAgain) {
  server.addProject("alpha");
  hQvdProject a("alpha", "main");
  hQvdActivate::project(a);
  // Closes the client directly, so the switch still records a as active.
  QvdExit();
  hQvdActivate::project(a);
  EXPECT_NE(qvdRoot, nullptr);
}

TEST_F(hQvdActivateTest, ServersOutsideCapiTamAreRefused) {
  server.addProject("alpha");
  hQvdProject a("alpha", "main");
  hQvdActivate::project(a);
  // The parent, the folder itself, a path with a slash and an absolute path are each refused while
  // the active project stays running.
  for (char const* name : {"..", ".", "../main", "main/sub", "/tmp"}) {
    hQvdProject p("alpha", name);
    UtlExcept e = catchUtlExcept([&] { hQvdActivate::project(p); });
    EXPECT_EQ(std::string(e.getMethod().c_str()), "hQvdActivate::project") << name;
    EXPECT_EQ(std::string(e.getReason().c_str()),
              std::string("Invalid Qvd server name '") + name + "': it must name a folder of CapiTam/");
    // The active project is untouched.
    EXPECT_EQ(env("QVDROOT"), capiTam() + "main");
    EXPECT_NE(qvdRoot, nullptr);
  }
}

struct FilterCase {
  char const* line;
  char const* expected;  // "" when dropped
};

TEST_F(hQvdActivateTest, TheClientsLinesAreFiltered) {
  server.addProject("alpha");
  hQvdProject a("alpha", "main");
  hQvdActivate::project(a);
  std::vector<FilterCase> const cases = {
      {"%I dataset read successfully", ""},
      {"%I No data selected in database", ""},
      {"%I 3 tables read", "INFO:CapiTam:QVD  3 tables read\n"},
      {"%W table reorganised", "ERROR:CapiTam:QVD  table reorganised\n"},
      {"%W done successfully", "ERROR:CapiTam:QVD  done successfully\n"},
      {"%E Not existing version : v1", ""},
      {"%E Dataset may not be replaced", "ERROR:CapiTam:QVD  Dataset may not be replaced\n"},
      {"Deleting version : v1", ""},
      {"Closing VI v1 alice", "ERROR:CapiTam:QVD Closing VI v1 alice\n"},
      {"%E 100% sure %s %d", "ERROR:CapiTam:QVD  100% sure %s %d\n"},
  };
  for (FilterCase const& c : cases) {
    std::vector<std::string> log;
    {
      // The handler lives only for this block, so log holds just the messages of this one line.
      MessageHandling handling(MessageHandling::optionException, new MessageRecorder(log));
      // The line goes in as an argument, so its own percent signs, as in the last case, are
      // printed as they stand.
      QvdPrintf("QVD %s\n", c.line);
    }
    std::vector<std::string> const expected =
        *c.expected == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.expected};
    EXPECT_EQ(log, expected) << c.line;
  }
}

// The banner of a job step carries several texts; all are reported.
TEST_F(hQvdActivateTest, ABannerIsReportedWhole) {
  server.addProject("alpha");
  hQvdProject a("alpha", "main");
  hQvdActivate::project(a);
  std::vector<std::string> log;
  MessageHandling handling(MessageHandling::optionException, new MessageRecorder(log));
  // Four arguments make one formatted line, reported as a single message.
  QvdPrintf("QVD - project %s - site %s - base %s - host %s\n", "alpha", "oslo", "b1", "h1");
  EXPECT_EQ(log, std::vector<std::string>{"ERROR:CapiTam:QVD - project alpha - site oslo - base b1 - host h1\n"});
}

// The client's own failures reach the messages through the filter.
TEST_F(hQvdActivateTest, TheFilterIsTheClientsPrintHook) {
  server.addProject("alpha");
  hQvdProject a("alpha", "main");
  hQvdActivate::project(a);
  std::vector<std::string> log;
  MessageHandling handling(MessageHandling::optionException, new MessageRecorder(log));
  // QvdFirst on null fails, and its own error text reaches the recorder through the hook as one
  // message.
  EXPECT_EQ(QvdFirst(nullptr), nullptr);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("ERROR:CapiTam:QVD ", 0), 0u) << log[0];
}

}  // namespace
