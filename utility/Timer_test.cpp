/*
 * Checks Timer with gtest: the zero start values and text, how two measurements add up and
 * average, stop() without a running measurement, reset with and without the count, copying,
 * appending the totals to a file, and the error report for a file that cannot be opened. Measured
 * durations are only checked to be non-negative and consistent with the totals, since actual clock
 * readings vary.
 */
#include "utility/Timer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "utility/Message.h"

namespace {

// Builds the std::string with the explicit hString length so that comparisons use the full text.
std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

std::string readFile(std::string const& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Some processor work between start and stop.
double spin() {
  // volatile keeps the loop from being dropped, so some processor time passes between start and
  // stop.
  volatile double x = 0.0;
  for (int i = 0; i < 200000; ++i) x = x + i * 0.5;
  return x;
}

TEST(Timer, StartsAtZero) {
  Timer t("load");
  EXPECT_EQ(t.getTotalElapsedTime(), 0.0);
  EXPECT_EQ(t.getTotalCPUTime(), 0.0);
  EXPECT_EQ(t.getCurrentElapsedTime(), 0.0);
  EXPECT_EQ(t.getCurrentCPUTime(), 0.0);
  EXPECT_EQ(t.getAverageElapsedTime(), 0.0);
  EXPECT_EQ(t.getAverageCPUTime(), 0.0);
  EXPECT_EQ(str(t.getTotalTimes()), "load: CPU 0.000 Elapsed 0.000 (Called:0 times)");
  Timer u(hString("x"));
  EXPECT_EQ(str(u.getTotalTimes()), "x: CPU 0.000 Elapsed 0.000 (Called:0 times)");
}

TEST(Timer, MeasurementsAddUp) {
  Timer t("work");
  t.start();
  spin();
  t.stop();
  double firstElapsed = t.getCurrentElapsedTime();
  double firstCPU = t.getCurrentCPUTime();
  EXPECT_GE(firstElapsed, 0.0);
  EXPECT_GE(firstCPU, 0.0);
  EXPECT_EQ(t.getTotalElapsedTime(), firstElapsed);
  EXPECT_EQ(t.getTotalCPUTime(), firstCPU);
  std::string text = str(t.getTotalTimes());
  EXPECT_EQ(text.substr(0, 10), "work: CPU ");
  EXPECT_NE(text.find(" Elapsed "), std::string::npos);
  // "(Called:1 time)" is 15 characters and checks the singular form.
  EXPECT_EQ(text.substr(text.size() - 15), "(Called:1 time)");

  t.start();
  spin();
  t.stop();
  // The total is a sum of doubles, so it is compared with EXPECT_DOUBLE_EQ.
  EXPECT_DOUBLE_EQ(t.getTotalElapsedTime(), firstElapsed + t.getCurrentElapsedTime());
  EXPECT_DOUBLE_EQ(t.getTotalCPUTime(), firstCPU + t.getCurrentCPUTime());
  EXPECT_DOUBLE_EQ(t.getAverageElapsedTime(), t.getTotalElapsedTime() / 2);
  EXPECT_DOUBLE_EQ(t.getAverageCPUTime(), t.getTotalCPUTime() / 2);
  text = str(t.getTotalTimes());
  EXPECT_EQ(text.substr(text.size() - 16), "(Called:2 times)");
}

TEST(Timer, StopWithoutStartClearsOnlyTheCurrentTimes) {
  Timer t("idle");
  t.start();
  spin();
  t.stop();
  double total = t.getTotalElapsedTime();
  // This second stop() finds the start stamp already cleared by the first.
  t.stop();  // no measurement runs
  EXPECT_EQ(t.getCurrentElapsedTime(), 0.0);
  EXPECT_EQ(t.getCurrentCPUTime(), 0.0);
  EXPECT_EQ(t.getTotalElapsedTime(), total);
  std::string text = str(t.getTotalTimes());
  EXPECT_EQ(text.substr(text.size() - 15), "(Called:1 time)");
}

TEST(Timer, ResetAndCopy) {
  Timer t("r");
  t.start();
  t.stop();
  t.start();
  t.stop();
  // Uses the implicit copy. The copy keeps its count of 2 after t is reset below.
  Timer copy(t);
  EXPECT_EQ(str(copy.getTotalTimes()), str(t.getTotalTimes()));
  EXPECT_EQ(copy.getTotalElapsedTime(), t.getTotalElapsedTime());

  t.reset(false);
  EXPECT_EQ(t.getTotalElapsedTime(), 0.0);
  EXPECT_EQ(t.getTotalCPUTime(), 0.0);
  // reset(false) zeroes the times but keeps the count of 2.
  EXPECT_EQ(str(t.getTotalTimes()), "r: CPU 0.000 Elapsed 0.000 (Called:2 times)");
  t.stop();  // the stamps were cleared too: nothing is measured
  EXPECT_EQ(str(t.getTotalTimes()), "r: CPU 0.000 Elapsed 0.000 (Called:2 times)");
  t.reset(true);
  EXPECT_EQ(str(t.getTotalTimes()), "r: CPU 0.000 Elapsed 0.000 (Called:0 times)");
  EXPECT_EQ(str(copy.getTotalTimes()).substr(str(copy.getTotalTimes()).size() - 16), "(Called:2 times)");
}

TEST(Timer, TotalsAreAppendedToAFile) {
  // The process id in the directory name gives each test process its own directory.
  std::string dir = testing::TempDir() + "kelvo-timer-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::string file = dir + "/times.txt";
  Timer t("step");
  t.getTotalTimes(file.c_str());
  // Both overloads append, so the file must hold two identical lines.
  t.getTotalTimes(hString(file.c_str()));
  EXPECT_EQ(readFile(file),
            "step: CPU 0.000 Elapsed 0.000 (Called:0 times)\nstep: CPU 0.000 Elapsed 0.000 (Called:0 times)\n");
  std::filesystem::remove_all(dir);
}

TEST(Timer, UnopenableFileIsReported) {
  std::string dir = testing::TempDir() + "kelvo-timer-missing-" + std::to_string(getpid());
  // The subdirectories are never created, so fopen fails and no file appears.
  std::string file = dir + "/no/such/dir/times.txt";
  Timer t("step");
  int errorsBefore = Message::getNErrors();
  // Message::error output is captured from stderr to check the origin and text it prints.
  testing::internal::CaptureStderr();
  t.getTotalTimes(file.c_str());
  std::string printed = testing::internal::GetCapturedStderr();
  // A failed open must raise the error counter by exactly one.
  EXPECT_EQ(Message::getNErrors(), errorsBefore + 1);
  EXPECT_NE(printed.find("Timer::getTotalTimes"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Could not open the output file " + file + " ... !"), std::string::npos) << printed;
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
