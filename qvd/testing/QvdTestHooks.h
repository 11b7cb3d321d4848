#ifndef QVD_TESTING_QVDTESTHOOKS_H
#define QVD_TESTING_QVDTESTHOOKS_H

// Test support: scoped helpers around the Qvd client's hooks.
//  - QvdLogCapture: installs a print hook that keeps every printed text.
//  - QvdFaults: records every transport step and fails those the test names.
//  - QvdSavedPrintHook: puts the print hook back as it was at the end of a scope.
//
//   QvdLogCapture log;
//   QvdFaults faults;
//   faults.fail(QvdFaultPoint::receive, "info", 2);   // the second receive of "info" fails
//   ... EXPECT_EQ(log.lines().back(), "QVD %E ...\n");

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "qvd/Qvd.h"
#include "qvd/QvdHooks.h"

class QvdLogCapture {
 public:
  QvdLogCapture() : myPrevious(QvdPrintf) {
    texts().clear();
    QvdPrintf = &capture;
  }
  ~QvdLogCapture() { QvdPrintf = myPrevious; }
  QvdLogCapture(QvdLogCapture const&) = delete;
  QvdLogCapture& operator=(QvdLogCapture const&) = delete;

  // Every text printed through the hook, formatted, in order.
  std::vector<std::string> const& lines() const { return texts(); }
  // The printed texts without the "QVD " head and the line end.
  std::vector<std::string> logLines() const {
    std::vector<std::string> out;
    for (std::string const& t : texts()) {
      std::string s = t.compare(0, 4, "QVD ") == 0 ? t.substr(4) : t;
      if (!s.empty() && s.back() == '\n') s.pop_back();
      out.push_back(s);
    }
    return out;
  }
  void clear() { texts().clear(); }

 private:
  static std::vector<std::string>& texts() {
    static std::vector<std::string> all;
    return all;
  }
  static int capture(char const* format, ...) {
    char line[2048];
    va_list arguments;
    va_start(arguments, format);
    int const n = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    texts().push_back(line);
    return n;
  }

  int (*myPrevious)(char const*, ...);
};

class QvdSavedPrintHook {
 public:
  QvdSavedPrintHook() : myPrevious(QvdPrintf) {}
  ~QvdSavedPrintHook() { QvdPrintf = myPrevious; }
  QvdSavedPrintHook(QvdSavedPrintHook const&) = delete;
  QvdSavedPrintHook& operator=(QvdSavedPrintHook const&) = delete;

 private:
  int (*myPrevious)(char const*, ...);
};

class QvdFaults {
 public:
  QvdFaults() {
    qvd::setFaultHook([this](QvdFaultPoint point, std::string const& request) { return myStep(point, request); });
  }
  ~QvdFaults() { qvd::setFaultHook(nullptr); }
  QvdFaults(QvdFaults const&) = delete;
  QvdFaults& operator=(QvdFaults const&) = delete;

  // Fails the nth (from 1) step point of request ("" any request).
  void fail(QvdFaultPoint point, std::string const& request = "", int nth = 1) {
    myRules.push_back({point, request, nth, 0});
  }
  // Every step consulted, as "<connect|send|receive> <request>".
  std::vector<std::string> const& steps() const { return mySteps; }

 private:
  struct Rule {
    QvdFaultPoint point;
    std::string request;
    int nth;
    int seen;
  };
  bool myStep(QvdFaultPoint point, std::string const& request) {
    static char const* const names[] = {"connect", "send", "receive"};
    mySteps.push_back(std::string(names[static_cast<int>(point)]) + " " + request);
    bool fail = false;
    for (Rule& r : myRules)
      if (r.point == point && (r.request.empty() || r.request == request) && ++r.seen == r.nth) fail = true;
    return fail;
  }

  std::vector<Rule> myRules;
  std::vector<std::string> mySteps;
};

#endif
