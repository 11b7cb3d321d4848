#ifndef QVD_TESTING_QVDTESTFIXTURE_H
#define QVD_TESTING_QVDTESTFIXTURE_H

// Test support (GoogleTest): a fixture with a release tree holding the
// server folder "main", a captured print hook, a request log and helpers to
// start the client on a project and read the request log back. The client
// is closed at the end; the environment goes back with the release tree.
//
//   TEST_F(QvdTest, Something) {
//     server.addProject("line12");
//     start("line12");            // QvdInit on main/line12
//     ... requests() == std::vector<std::string>{"connect line12", ...}
//   }

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "qvd/Qvd.h"
#include "qvd/QvdCode.h"
#include "qvd/QvdHooks.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "qvd/testing/QvdReleaseTree.h"
#include "qvd/testing/QvdTestHooks.h"

// The lines of a request log (none when it is missing).
inline std::vector<std::string> qvdRequestLines(std::string const& requestLog) {
  std::vector<std::string> lines;
  std::ifstream in(requestLog);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class QvdTest : public ::testing::Test {
 protected:
  void TearDown() override {
    QvdExit();
    qvd::setClock(nullptr);
  }

  // Points the environment at main/project (with the request log) and runs QvdInit.
  void start(std::string const& project = "line12") {
    tree.useServer("main", project, requestLog());
    ASSERT_EQ(QvdInit(), 0) << qvdErrorString;
  }
  std::string requestLog() const { return tree.release() + "requests.log"; }
  // The lines of the request log so far.
  std::vector<std::string> requests() const { return qvdRequestLines(requestLog()); }
  void clearRequests() const { std::ofstream(requestLog(), std::ios::trunc); }
  // The last log line without its "QVD " head and line end.
  std::string lastLine() const {
    std::vector<std::string> const lines = log.logLines();
    return lines.empty() ? std::string() : lines.back();
  }

  // The client's counters since the case began (they count for the whole process).
  qvd::QvdCounters counted() const {
    qvd::QvdCounters const& now = qvd::counters();
    return {now.initCalls - myCountersAtStart.initCalls, now.rootsBuilt - myCountersAtStart.rootsBuilt,
            now.exitCalls - myCountersAtStart.exitCalls, now.rootsDiscarded - myCountersAtStart.rootsDiscarded};
  }

  QvdDictionary const& dictionary() const { return tree.dictionary(); }
  static int code(char const* text) { return qvd::packCode(text); }

  QvdReleaseTree tree;
  QvdServerFolder server = tree.server("main");
  QvdLogCapture log;

 private:
  qvd::QvdCounters const myCountersAtStart = qvd::counters();
};

#endif
