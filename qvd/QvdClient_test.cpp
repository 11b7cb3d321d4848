/*
 * Exercises the client's lifecycle through the C calls. QvdInit builds the root and main session
 * from the environment, a second call keeps them, and QvdExit discards them. Each missing or
 * broken input makes QvdInit return 1 with a logged line and error number 8. Further cases cover
 * the print hook, clearing of the error text, refusal of stale and foreign handles, handles never
 * being reused, sessions of other projects, nothing being committed at the process's end, the
 * job-mode banner and the debug log of requests. Environment variables are set per case, and the
 * fixture's counters record init and exit calls.
 */
#include "qvd/QvdClient.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "qvd/Qvd.h"
#include "qvd/QvdHooks.h"
#include "qvd/testing/QvdTestFixture.h"

namespace {

using QvdClientTest = QvdTest;

TEST_F(QvdClientTest, InitBuildsTheRootAndMainSessionFromTheEnvironment) {
  // The error number is preset to 7 to show that QvdInit clears it.
  qvdErrorNo = 7;
  start("Unlisted Project");
  ASSERT_NE(qvdRoot, nullptr);
  EXPECT_EQ(qvdErrorNo, 0);
  // The root is named after the last component of the server folder.
  EXPECT_STREQ(QvdName(qvdRoot), "main");
  ASSERT_NE(qvdSession, nullptr);
  EXPECT_EQ(QvdFirst(qvdRoot), qvdSession);
  char const* project = nullptr;
  ASSERT_EQ(QvdGet(qvdSession, QvdNproject, &project, 0), 0);
  EXPECT_STREQ(project, "Unlisted Project");
  ASSERT_NE(_QvdDtDict(), nullptr);
  EXPECT_EQ(QvdDtTyp("VI"), code("VI"));

  // A second call keeps the root; only QvdExit discards it.
  QvdObject const root = qvdRoot;
  qvdErrorNo = 7;
  EXPECT_EQ(QvdInit(), 0);
  EXPECT_EQ(qvdRoot, root);
  EXPECT_EQ(qvdErrorNo, 0);
  // Two init calls but only one build: the second call found the root in place.
  EXPECT_EQ(counted().initCalls, 2);
  EXPECT_EQ(counted().rootsBuilt, 1);
  EXPECT_TRUE(requests().empty());  // nothing is asked of the server yet

  EXPECT_EQ(QvdExit(), 0);
  EXPECT_EQ(qvdRoot, nullptr);
  EXPECT_EQ(qvdSession, nullptr);
  EXPECT_EQ(_QvdDtDict(), nullptr);
  EXPECT_EQ(QvdDtTyp("VI"), 0);
  // A second exit with no root returns 0 and adds to the exit count but not to the discard count.
  EXPECT_EQ(QvdExit(), 0);
  EXPECT_EQ(counted().exitCalls, 2);
  EXPECT_EQ(counted().rootsDiscarded, 1);
  // After an exit the next init builds a fresh root, so the build count reaches 2.
  ASSERT_EQ(QvdInit(), 0);
  EXPECT_NE(qvdRoot, nullptr);
  EXPECT_EQ(counted().rootsBuilt, 2);
}

TEST_F(QvdClientTest, InitFailsWithoutWhatItNeeds) {
  struct Case {
    char const* root;
    char const* project;
    char const* dictionary;  // relative to the release
    char const* line;
  };
  // Cases follow the order in which QvdInit checks its inputs, and each sets the earlier inputs
  // correctly so that only the intended check fails. plain.txt exists but is a file rather than a
  // folder, and broken.bin is rejected for its version.
  std::string const release = tree.release();
  std::ofstream(release + "broken.bin") << "QVDDxxxx";
  std::ofstream(release + "plain.txt") << "x";
  Case const cases[] = {
      {nullptr, "p", "SupportFiles/CapiTam/QvdDict.bin", "%E Environment variable QVDROOT is not set"},
      {"plain.txt", "p", "SupportFiles/CapiTam/QvdDict.bin", "%E The Qvd root <root> is not a folder"},
      {"SupportFiles/CapiTam/main", nullptr, "SupportFiles/CapiTam/QvdDict.bin",
       "%E Environment variable QVDPROJ is not set"},
      {"SupportFiles/CapiTam/main", "p", "none.bin",
       "%E Unable to load the dictionary: cannot open the dictionary <dictionary>"},
      {"SupportFiles/CapiTam/main", "p", "broken.bin",
       "%E Unable to load the dictionary: <dictionary>: unknown dictionary version 2021161080"},
  };
  for (Case const& c : cases) {
    std::string const root = c.root == nullptr ? "" : release + c.root;
    std::string const dictionary = release + c.dictionary;
    if (c.root == nullptr)
      unsetenv("QVDROOT");
    else
      setenv("QVDROOT", root.c_str(), 1);
    if (c.project == nullptr)
      unsetenv("QVDPROJ");
    else
      setenv("QVDPROJ", c.project, 1);
    setenv("QVDDICT", dictionary.c_str(), 1);
    EXPECT_EQ(QvdInit(), 1) << c.line;
    EXPECT_EQ(qvdRoot, nullptr);
    std::string expected = c.line;
    // The log carries the real paths, so the placeholders are replaced with the paths this case
    // set.
    if (expected.find("<root>") != std::string::npos) expected.replace(expected.find("<root>"), 6, root);
    if (expected.find("<dictionary>") != std::string::npos)
      expected.replace(expected.find("<dictionary>"), 12, dictionary);
    EXPECT_EQ(lastLine(), expected);
    EXPECT_EQ(qvdErrorNo, 8);
  }
  // No failing case got as far as building a root.
  EXPECT_EQ(counted().rootsBuilt, 0);
}

// With QVDDICT unset the dictionary is taken from beside the server folder. Removing that file
// makes init fail with a message naming it.
TEST_F(QvdClientTest, DictionaryDefaultsToTheOneBesideTheServerFolder) {
  tree.useServer("main", "p");
  unsetenv("QVDDICT");
  ASSERT_EQ(QvdInit(), 0) << qvdErrorString;
  EXPECT_NE(QvdDtAtt("TIME"), 0);
  QvdExit();
  std::filesystem::remove(tree.dictionaryPath());
  EXPECT_EQ(QvdInit(), 1);
  EXPECT_EQ(lastLine(), "%E Unable to load the dictionary: cannot open the dictionary " + tree.dictionaryPath());
}

// Without the fixture's log capture: the case sets the print hook itself.
class QvdPrintHook : public testing::Test {
 protected:
  void TearDown() override { QvdExit(); }
  QvdSavedPrintHook const savedHook;
  QvdReleaseTree tree;
};

// With no printer set, QvdInit installs the client's own, which writes to standard output with a
// "QVD " prefix, while qvdErrorString keeps the text without the prefix.
TEST_F(QvdPrintHook, InitInstallsTheClientsPrinterOnlyWhenNone) {
  tree.useServer("main", "p");
  tree.server("main");
  QvdPrintf = nullptr;
  ASSERT_EQ(QvdInit(), 0);
  ASSERT_NE(QvdPrintf, nullptr);
  testing::internal::CaptureStdout();
  QvdRead(qvdSession, 1);
  std::string const printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "QVD %E QvdRead : the Session object p cannot be read\n");
  EXPECT_STREQ(qvdErrorString, "%E QvdRead : the Session object p cannot be read");
  QvdExit();

  // A hook set before QvdInit stays.
  QvdLogCapture capture;
  auto* const mine = QvdPrintf;
  ASSERT_EQ(QvdInit(), 0);
  EXPECT_EQ(QvdPrintf, mine);
  QvdRead(qvdSession, 1);
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"QVD %E QvdRead : the Session object p cannot be read\n"}));
  QvdExit();
}

// Each logged line rewrites the first 128 bytes of qvdErrorString, the text followed by zeros
// through byte 127. Filling the buffer with 'x' first shows where that clearing stops.
TEST_F(QvdClientTest, LogLinesClearTheStartOfTheErrorText) {
  start();
  std::memset(qvdErrorString, 'x', sizeof qvdErrorString);
  QvdIsKey(qvdSession);
  EXPECT_STREQ(qvdErrorString, "%E QvdIsKey : line12 is not an array");
  EXPECT_EQ(qvdErrorString[127], '\0');
  EXPECT_EQ(qvdErrorString[128], 'x');  // only the first 128 bytes are cleared
}

// A stale handle (after QvdRemove or QvdExit) or a foreign pointer is refused by every call.
TEST_F(QvdClientTest, StaleAndForeignHandlesAreRefused) {
  start();
  QvdObject dataset = QvdCreate(qvdSession, QvdNtype, code("VI"), QvdNversion, "v", QvdNident, "i", 0);
  ASSERT_NE(dataset, nullptr);
  QvdObject table = QvdCreate(dataset, QvdNtype, code("TV"), QvdNdomain, code("2D"), 0);
  ASSERT_NE(table, nullptr);
  // Removing the dataset also makes its table a stale handle.
  ASSERT_EQ(QvdRemove(dataset), 0);
  _QvdObjectRec foreign;
  int number = 0;
  // Four kinds of bad handle: a removed object, a child of a removed object, a record never made
  // by the library, and null.
  for (QvdObject bad : {dataset, table, static_cast<QvdObject>(&foreign), static_cast<QvdObject>(nullptr)}) {
    EXPECT_EQ(QvdGet(bad, QvdNlength, &number, 0), 8);
    EXPECT_EQ(lastLine(), "%E QvdGet : not a Qvd object");
    EXPECT_EQ(QvdSet(bad, QvdNname, "x", 0), 8);
    EXPECT_EQ(QvdRead(bad, 1), -1);
    EXPECT_EQ(QvdWrite(bad, 1), -1);
    EXPECT_EQ(QvdName(bad), nullptr);
    EXPECT_EQ(QvdFirst(bad), nullptr);
    EXPECT_EQ(QvdNext(bad), nullptr);
    EXPECT_EQ(QvdType(bad), 8);
    EXPECT_EQ(QvdIsKey(bad), 8);
    EXPECT_EQ(QvdClose(bad), 8);
    EXPECT_EQ(QvdRemove(bad), 8);
    EXPECT_EQ(QvdReplace(bad), 8);
    EXPECT_EQ(QvdDelete(bad), 8);
    EXPECT_EQ(_QvdSetSession(bad), 8);
    EXPECT_EQ(QvdDup(bad, "a", "b"), nullptr);
    EXPECT_EQ(QvdCreate(bad, QvdNtype, code("TIME"), 0), nullptr);
    EXPECT_EQ(QvdFind(bad, QvdNtype, code("TIME"), 0), nullptr);
    EXPECT_EQ(QvdOpen(bad, QvdNtype, code("VI"), QvdNversion, "v", 0), nullptr);
    EXPECT_EQ(GetParamSGD(bad, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr),
              8);
    EXPECT_EQ(GetParamSEIS(bad, nullptr, nullptr, nullptr, nullptr), 8);
    // Every refusal leaves the error number at 8.
    EXPECT_EQ(qvdErrorNo, 8);
  }
  QvdObject session = qvdSession;
  QvdExit();
  ASSERT_EQ(QvdInit(), 0);
  EXPECT_EQ(QvdName(session), nullptr);  // the old session died with its root (the new one may share its address)
}

// Handles of earlier rounds (QvdRemove, or QvdExit and a new QvdInit) never
// name a later object, however many objects were made and freed since.
TEST_F(QvdClientTest, HandlesAreNeverReused) {
  start();
  std::set<QvdObject> seen;
  std::vector<QvdObject> stale;
  // 40 rounds of 25 dataset-table-array triples. Half are removed at once and the rest are freed
  // by QvdExit, which is followed by a fresh QvdInit.
  int const rounds = 40;
  for (int round = 0; round < rounds; ++round) {
    for (int n = 0; n < 25; ++n) {
      QvdObject dataset = QvdCreate(qvdSession, QvdNtype, code("VI"), QvdNversion, "v", QvdNident, "i", 0);
      QvdObject table = QvdCreate(dataset, QvdNtype, code("TV"), QvdNdomain, code("2D"), 0);
      QvdObject array = QvdCreate(table, QvdNtype, code("TIME"), 0);
      ASSERT_NE(array, nullptr) << qvdErrorString;
      for (QvdObject made : {dataset, table, array}) {
        EXPECT_TRUE(seen.insert(made).second) << "round " << round;
        stale.push_back(made);
      }
      // Even n removes the dataset (and its children) right away, while odd n leaves it for
      // QvdExit to free.
      if (n % 2 == 0) {
        ASSERT_EQ(QvdRemove(dataset), 0);
      }
    }
    stale.push_back(qvdSession);
    ASSERT_EQ(QvdExit(), 0);
    ASSERT_EQ(QvdInit(), 0);
    // Each new session is a new handle too, never one seen in an earlier round.
    EXPECT_TRUE(seen.insert(qvdSession).second);
  }
  int answered = 0;
  for (QvdObject old : stale)
    if (QvdName(old) != nullptr) ++answered;
  // Not one of the stale handles may still answer to QvdName.
  EXPECT_EQ(answered, 0) << "of " << stale.size() << " stale handles";
  EXPECT_EQ(qvdErrorNo, 8);
}

// The root can only go through QvdExit. Removing the session is allowed and clears qvdSession.
TEST_F(QvdClientTest, RootIsRemovedByExitOnly) {
  start();
  EXPECT_EQ(QvdRemove(qvdRoot), 8);
  EXPECT_EQ(lastLine(), "%E QvdRemove : the root is removed by QvdExit() only");
  EXPECT_NE(QvdName(qvdRoot), nullptr);
  ASSERT_EQ(QvdRemove(qvdSession), 0);
  EXPECT_EQ(qvdSession, nullptr);
  int count = 5;
  char** names = nullptr;
  // With the session removed, QvdListProjectSite returns 8.
  EXPECT_EQ(QvdListProjectSite(0, "*", &count, &names), 8);
}

// Projects match case-sensitively. QvdCreate under the root makes another session, which must be
// given a project. _QvdSetSession switches qvdSession only to a session, and a refused switch
// leaves it unchanged.
TEST_F(QvdClientTest, SessionsOfOtherProjects) {
  start("line12");
  QvdObject main = qvdSession;
  EXPECT_EQ(QvdFind(qvdRoot, QvdNproject, "line12", 0), main);
  EXPECT_EQ(QvdFind(qvdRoot, QvdNproject, "LINE12", 0), nullptr);
  QvdObject other = QvdCreate(qvdRoot, QvdNproject, "line13", QvdNident, "alice", 0);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(QvdFind(qvdRoot, QvdNproject, "line13", 0), other);
  EXPECT_EQ(_QvdSetSession(other), 0);
  EXPECT_EQ(qvdSession, other);
  EXPECT_EQ(_QvdSetSession(qvdRoot), 8);
  EXPECT_EQ(lastLine(), "%E _QvdSetSession : main is not a session");
  EXPECT_EQ(qvdSession, other);
  EXPECT_EQ(QvdCreate(qvdRoot, QvdNident, "x", 0), nullptr);
  EXPECT_EQ(lastLine(), "%E resource QvdNproject is mandatory at creation of Session object");
}

// Nothing reaches the server at exit: the process's end frees the client without any save.
TEST_F(QvdClientTest, NothingIsCommittedAtExit) {
  server.addProject("line12");
  start();
  // The child process writes and then ends through std::exit, which runs the end routine that
  // discards without saving. A failed write ends with code 3 through _Exit, which skips atexit
  // routines.
  auto writeAndExit = [] {
    QvdObject d = QvdOpen(qvdSession, QvdNident, "i", QvdNtype, QvdDtTyp("TST"), QvdNversion, "v", QvdNmode, 2, 0);
    QvdObject t = QvdFirst(d);
    int values[2] = {1, 2};
    QvdSet(QvdFirst(t), QvdNvalues, values, 0);
    if (QvdWrite(t, 2) != 2) std::_Exit(3);
    std::exit(0);
  };
  EXPECT_EXIT(writeAndExit(), testing::ExitedWithCode(0), "");
  // The process's end left nothing on the server for that dataset.
  EXPECT_FALSE(server.has("line12", "TST", "v", "i"));
  QvdObject d = QvdOpen(qvdSession, QvdNident, "i", QvdNtype, QvdDtTyp("TST"), QvdNversion, "v", QvdNmode, 2, 0);
  int values[2] = {1, 2};
  QvdSet(QvdFirst(QvdFirst(d)), QvdNvalues, values, 0);
  ASSERT_EQ(QvdWrite(QvdFirst(d), 2), 2);
  // QvdExit runs the root's save, yet the dataset is still absent from the server; the last
  // request sent is maywrite for it.
  EXPECT_EQ(QvdExit(), 0);
  EXPECT_FALSE(server.has("line12", "TST", "v", "i"));
  std::vector<std::string> const sent = requests();
  EXPECT_EQ(sent.back(), "maywrite line12 TST v i");
}

// In job mode the banner names the site when the project has one and omits it otherwise. QvdClose
// logs a "Closing" line with the dataset's name.
TEST_F(QvdClientTest, JobModeBannerAndClosingLines) {
  server.addProject("line12", "oslo");
  setenv("JOBN", "17", 1);
  setenv("STEP", "AX2", 1);
  start("line12");
  char host[256] = "";
  gethostname(host, sizeof host - 1);
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines()[0], "QVD - project line12 - site oslo - base main - host " + std::string(host) + "\n");
  QvdObject d = QvdCreate(qvdSession, QvdNtype, code("VI"), QvdNversion, "v", QvdNident, "i", 0);
  EXPECT_EQ(QvdClose(d), 0);
  EXPECT_EQ(lastLine(), "Closing VI v i");
  QvdExit();
  log.clear();
  start("unlisted");
  EXPECT_EQ(log.lines()[0], "QVD - project unlisted - base main - host " + std::string(host) + "\n");
  // STEP is cleared before this exit, so the next start prints no banner and QvdClose logs
  // nothing.
  unsetenv("STEP");
  QvdExit();
  log.clear();
  start("unlisted");
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(QvdClose(QvdCreate(qvdSession, QvdNtype, code("VI"), QvdNversion, "v", QvdNident, "i", 0)), 0);
  EXPECT_TRUE(log.lines().empty());  // no job mode without STEP
}

TEST_F(QvdClientTest, DebugLevelLogsEveryRequest) {
  setenv("QVDDBG", "1", 1);
  start();
  int count = 0;
  char** names = nullptr;
  EXPECT_EQ(QvdListProjectSite(1, "*", &count, &names), 0);
  EXPECT_EQ(log.logLines(), (std::vector<std::string>{"%I Request sites for project line12"}));
}

}  // namespace
