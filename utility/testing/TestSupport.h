#ifndef UTILITY_TESTING_TESTSUPPORT_H
#define UTILITY_TESTING_TESTSUPPORT_H

// Test support (included by tests only): the helpers that many tests share.
// Scratch directories and catchUtlExcept come from TestDirectory.h.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "utility/ErrorHandler.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/hString.h"
#include "utility/testing/MessageRecorder.h"
#include "utility/testing/TestDirectory.h"

// --- fatal reports ----------------------------------------------------------

// A fixture whose tests run in a quiet scope: a fatal report raises UtlExcept
// without printing, other reports are dropped.
class QuietTest : public ::testing::Test {
 protected:
  MessageHandling quiet{MessageHandling::optionException, nullptr};
};

// catchUtlExcept with f run in a quiet scope.
template <class F>
UtlExcept catchQuietUtlExcept(F f) {
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  return catchUtlExcept(f);
}

// The reason and origin of the UtlExcept that f raised; reason
// "<nothing raised>" and no method when it raised none.
struct Raised {
  bool raised = false;
  std::string reason = "<nothing raised>";
  std::string method;
};

inline std::string testText(hString const& s) { return std::string(s.c_str(), static_cast<size_t>(s.length())); }

template <class F>
Raised raisedBy(F f) {
  try {
    f();
  } catch (UtlExcept const& e) {
    return {true, testText(e.getReason()), testText(e.getMethod())};
  }
  return {};
}

// raisedBy with f run in a quiet scope.
template <class F>
Raised quietlyRaisedBy(F f) {
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  return raisedBy(f);
}

// "<method><separator><reason>" of the UtlExcept that f raises;
// "<nothing raised>" when it raises none.
template <class F>
std::string failure(F f, char const* separator = ": ") {
  Raised r = raisedBy(f);
  return r.raised ? r.method + separator + r.reason : r.reason;
}

// "<reason>|<method>" of the UtlExcept that f raises; nothing when it raises none.
template <class F>
std::string reasonAndMethod(F f, char const* nothing = "<nothing raised>") {
  Raised r = raisedBy(f);
  return r.raised ? r.reason + "|" + r.method : nothing;
}

// The reason of the UtlExcept that f raises; a test failure (and "") when it
// raises none.
template <class F>
std::string raisedReason(F f) {
  Raised r = raisedBy(f);
  if (!r.raised) ADD_FAILURE() << "no UtlExcept raised";
  return r.raised ? r.reason : "";
}

// Checks the reason and origin of an exception.
inline void expectRaised(UtlExcept const& e, std::string const& reason, std::string const& method) {
  EXPECT_EQ(testText(e.getReason()), reason);
  EXPECT_EQ(testText(e.getMethod()), method);
}

// Checks that f raises UtlExcept with this reason and origin.
template <class F>
void expectUtlExcept(F f, std::string const& reason, std::string const& method) {
  Raised r = raisedBy(f);
  if (!r.raised) {
    ADD_FAILURE() << "no UtlExcept raised; expected: " << reason;
    return;
  }
  EXPECT_EQ(r.reason, reason);
  EXPECT_EQ(r.method, method);
}

// --- values -----------------------------------------------------------------

// The names of the elements of a range (each with getName()), in order.
template <class Range>
std::vector<std::string> elementNames(Range const& range) {
  std::vector<std::string> names;
  for (auto const& item : range) names.push_back(testText(item.getName()));
  return names;
}

// The values of a system property (getNValues, getValue(i)) as texts.
template <class Property>
std::vector<std::string> propertyValues(Property const& p) {
  std::vector<std::string> out;
  for (int i = 0; i < p.getNValues(); ++i) out.push_back(testText(p.getValue(i)));
  return out;
}

// --- peer programs ----------------------------------------------------------

// Runs command through the shell, ended after 100 seconds; its exit status,
// -1 when it did not exit by itself.
inline int runBounded(std::string const& command) {
  int const status = std::system(("timeout 100 " + command).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// --- environment ------------------------------------------------------------

// Sets the environment variable name to value, or removes it for a null value.
inline void setOrUnsetEnv(char const* name, char const* value) {
  if (value != nullptr)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

// Points the release variables at a tree below dir: HREL is dir/rel,
// HESK_DOMAIN "example.org", and HDATABASES_DATABASECONFIG dir/databaseConfig
// (which need not exist).
inline void useTestRelease(TestDirectory const& dir, std::string const& databaseConfig) {
  ASSERT_EQ(::setenv("HREL", dir.file("rel").c_str(), 1), 0);
  ASSERT_EQ(::setenv("HESK_DOMAIN", "example.org", 1), 0);
  ASSERT_EQ(::setenv("HDATABASES_DATABASECONFIG", dir.file(databaseConfig).c_str(), 1), 0);
}

// --- standard output and error ----------------------------------------------

// What testing::internal::CaptureStdout or CaptureStderr caught, read with
// get once the C streams are flushed.
inline std::string captured(std::string (*get)()) {
  std::fflush(nullptr);
  return get();
}

inline std::string capturedStdout() { return captured(testing::internal::GetCapturedStdout); }
inline std::string capturedStderr() { return captured(testing::internal::GetCapturedStderr); }

// Standard output (or error) captured from construction until take(). A case
// that leaves early (a failed ASSERT, an exception) ends the capture on its
// way out, so that its failure is printed and the next case can capture.
//   StdoutCapture capture;
//   ASSERT_TRUE(work());          // printed even when it fails
//   EXPECT_EQ(capture.take(), "done\n");
class StdoutCapture {
 public:
  explicit StdoutCapture(bool standardError = false) : myError(standardError) {
    std::fflush(nullptr);
    if (myError)
      testing::internal::CaptureStderr();
    else
      testing::internal::CaptureStdout();
  }
  ~StdoutCapture() {
    if (!myTaken) take();
  }
  StdoutCapture(StdoutCapture const&) = delete;
  StdoutCapture& operator=(StdoutCapture const&) = delete;

  // What was written since construction; ends the capture (called once).
  std::string take() {
    myTaken = true;
    return myError ? capturedStderr() : capturedStdout();
  }

 private:
  bool myError;
  bool myTaken = false;
};

#endif
