#ifndef BASELIB_COMM_TESTING_COMMCHILD_H
#define BASELIB_COMM_TESTING_COMMCHILD_H

// Test support of the base communication (PC, OC, CC): runs a scenario in a
// forked child process. Their state is process-wide and read once (settings
// come from site parameters, overridden by "SG_" variables), and some
// failures end the process, so every scenario gets a process of its own with
// its settings, its standard output and error captured, the reports of the
// error facility and of the message facility recorded with their numbers,
// and a watchdog that kills it (and the peers it started) when it does not
// finish in time.
//
//   commtest::Outcome o = commtest::runChild({{"PC_TWINNING", "yes"}}, [] {
//     ...; commtest::say("status=%d", status); return 0;
//   });
//   EXPECT_TRUE(o.exited(0)) << o.describe();
//   EXPECT_TRUE(o.saw("status=-1"));
//
// A child may start children of its own (peers) with Child; they belong to
// the outermost child's process group and end with it.

#include <signal.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "utility/ErrorHandler.h"
#include "utility/ExceptionErrorHandler.h"
#include "utility/MessageHandling.h"
#include "utility/PrintErrorHandler.h"
#include "utility/UtlExcept.h"

namespace commtest {

// Site parameters of a scenario: name (without "SG_") and value.
using Settings = std::vector<std::pair<std::string, std::string>>;

constexpr std::chrono::seconds kDefaultBound(30);

// Exit codes of a child whose body did not return: UtlExcept escaped it
// (recorded as a report "raised:<method>:<reason>"), or another exception did.
constexpr int kRaised = 3;
constexpr int kOtherException = 4;

// What a child did.
struct Outcome {
  int status = -1;         // the wait status; -1 when the watchdog killed it
  bool timedOut = false;
  std::string out;         // standard output
  std::string err;         // standard error
  // Reports in order, "<level>:<module>:<number>:<text>" with level fatal,
  // error, warning or info, and "raised:<method>:<reason>" for a UtlExcept
  // that ended the body.
  std::vector<std::string> reports;

  bool exited(int code) const { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code; }
  // True when the output holds the text.
  bool saw(std::string const& text) const { return out.find(text) != std::string::npos; }
  // True when some report holds the text.
  bool reported(std::string const& text) const {
    for (std::string const& r : reports)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  // The reports of modules whose names begin with the prefix ("PC_").
  std::vector<std::string> reportsFrom(std::string const& prefix) const {
    std::vector<std::string> found;
    for (std::string const& r : reports) {
      size_t colon = r.find(':');
      if (colon != std::string::npos && r.compare(colon + 1, prefix.size(), prefix) == 0) found.push_back(r);
    }
    return found;
  }
  std::string describe() const {
    std::string text = "status " + std::to_string(status) + (timedOut ? " (timed out)" : "") + "\n--- out\n" + out +
                       "--- err\n" + err + "--- reports\n";
    for (std::string const& r : reports) text += r + "\n";
    return text;
  }
};

// Prints a line on standard output at once (for the parent to read).
inline void say(char const* format, ...) __attribute__((format(printf, 1, 2)));
inline void say(char const* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

namespace detail {

inline int& reportDescriptor() {
  static int fd = -1;
  return fd;
}

inline bool& insideChild() {
  static bool inside = false;
  return inside;
}

inline void record(std::string line) {
  int fd = reportDescriptor();
  if (fd < 0) return;
  for (char& c : line)
    if (c == '\n') c = ' ';
  line += '\n';
  ssize_t ignored = ::write(fd, line.data(), line.size());
  (void)ignored;
}

inline void recordFacility(char const* level, char const* module, int32_t* number, char const* text,
                           int32_t moduleLength, int32_t textLength) {
  record(std::string(level) + ":" + FixedText::trimmed(module, moduleLength) + ":" + std::to_string(*number) + ":" +
         std::string(text, static_cast<size_t>(textLength < 0 ? 0 : textLength)));
}

inline void recordError(char const* m, int32_t* n, char const* t, int32_t ml, int32_t tl) {
  recordFacility("error", m, n, t, ml, tl);
}
inline void recordWarning(char const* m, int32_t* n, char const* t, int32_t ml, int32_t tl) {
  recordFacility("warning", m, n, t, ml, tl);
}

// Records every message of the message facility, then passes it on.
class Recorder : public ErrorHandler {
 public:
  explicit Recorder(ErrorHandler* next) : ErrorHandler(next) {}

 protected:
  void doFatal(char const* origin, int code, char const* text) override { line("fatal", origin, code, text); }
  void doError(char const* origin, int code, char const* text) override { line("error", origin, code, text); }
  void doInfo(char const* origin, int code, char const* text) override { line("info", origin, code, text); }

 private:
  static void line(char const* level, char const* origin, int code, char const* text) {
    record(std::string(level) + ":" + (origin ? origin : "") + ":" + std::to_string(code) + ":" + (text ? text : ""));
  }
};

// The whole content of an open file.
inline std::string contentOf(FILE* file) {
  std::string text;
  if (file == nullptr) return text;
  int fd = fileno(file);
  char buffer[65536];
  off_t at = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  return text;
}

}  // namespace detail

// A child process running body with the settings; its output goes to files
// that finish() reads.
class Child {
 public:
  Child(std::function<int()> const& body, Settings const& settings = {},
        std::chrono::seconds bound = kDefaultBound)
      : myBound(bound) {
    myOut = std::tmpfile();
    myErr = std::tmpfile();
    myReports = std::tmpfile();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    myStart = std::chrono::steady_clock::now();
    myPid = ::fork();
    if (myPid != 0) return;
    // The child.
    if (!detail::insideChild()) ::setpgid(0, 0);
    detail::insideChild() = true;
    ::dup2(fileno(myOut), 1);
    ::dup2(fileno(myErr), 2);
    detail::reportDescriptor() = fileno(myReports);
    for (auto const& [name, value] : settings) ::setenv(("SG_" + name).c_str(), value.c_str(), 1);
    er_seterror_(detail::recordError);
    er_setwarn_(detail::recordWarning);
    int code = kOtherException;
    {
      // Recorded, printed, then raised: the chain of the message facility.
      MessageHandling chain(0, new detail::Recorder(new PrintErrorHandler(new ExceptionErrorHandler(nullptr))));
      try {
        code = body();
      } catch (UtlExcept const& e) {
        detail::record(std::string("raised:") + e.getMethod().c_str() + ":" + e.getReason().c_str());
        code = kRaised;
      } catch (...) {
        code = kOtherException;
      }
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(code);
  }

  ~Child() {
    if (myPid > 0 && !myReaped) {
      ::kill(myPid, SIGKILL);
      ::waitpid(myPid, nullptr, 0);
    }
    for (FILE* f : {myOut, myErr, myReports})
      if (f != nullptr) std::fclose(f);
  }

  Child(Child const&) = delete;
  Child& operator=(Child const&) = delete;

  pid_t pid() const { return myPid; }

  // Waits for the child within the bound (killing it, and every process of
  // its group, when it does not end) and collects what it did.
  Outcome finish() {
    Outcome o;
    if (myPid < 0) return o;
    auto deadline = myStart + myBound;
    while (!myReaped) {
      int status = 0;
      pid_t done = ::waitpid(myPid, &status, WNOHANG);
      if (done == myPid) {
        myReaped = true;
        o.status = status;
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(-myPid, SIGKILL);
        ::kill(myPid, SIGKILL);
        ::waitpid(myPid, nullptr, 0);
        myReaped = true;
        o.timedOut = true;
        o.status = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Peers left behind by a top-level child end with it.
    if (!detail::insideChild()) ::kill(-myPid, SIGKILL);
    o.out = detail::contentOf(myOut);
    o.err = detail::contentOf(myErr);
    std::string reports = detail::contentOf(myReports);
    size_t from = 0;
    while (from < reports.size()) {
      size_t end = reports.find('\n', from);
      if (end == std::string::npos) end = reports.size();
      o.reports.push_back(reports.substr(from, end - from));
      from = end + 1;
    }
    return o;
  }

 private:
  pid_t myPid = -1;
  bool myReaped = false;
  std::chrono::seconds myBound;
  std::chrono::steady_clock::time_point myStart;
  FILE* myOut = nullptr;
  FILE* myErr = nullptr;
  FILE* myReports = nullptr;
};

// Runs body in a child with the settings and waits for it.
inline Outcome runChild(Settings const& settings, std::function<int()> const& body,
                        std::chrono::seconds bound = kDefaultBound) {
  Child child(body, settings, bound);
  return child.finish();
}

inline Outcome runChild(std::function<int()> const& body) { return runChild({}, body); }

}  // namespace commtest

#endif
