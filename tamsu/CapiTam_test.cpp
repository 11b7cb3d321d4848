#include "tamsu/CapiTam.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <string>

#include "tamsu/testing/TamsuProcessState.h"
#include "utility/testing/TestDirectory.h"

namespace {

// A release whose system-property table is empty.
class CapiTamTest : public testing::Test {
 protected:
  void SetUp() override {
    myDir.write("rel/SystemFiles/SystemPropertyTable2.txt", "");
    setenv("HREL", myDir.file("rel").c_str(), 1);
    unsetenv("SP_CAPITAM_TIMERS");
  }
  TamsuProcessState myState;  // the switch unread in every case
  TestDirectory myDir;
};

// The switch is read once per process; each case finds it unread.
TEST_F(CapiTamTest, TimersAreOffWithoutTheProperty) {
  EXPECT_EQ(std::string(CapiTam::getSystemPropertySection().c_str()), "CAPITAM");
  EXPECT_FALSE(CapiTam::timersEnabled());
  testing::internal::CaptureStdout();
  CapiTam::printTimer("TamProject::open", 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

class CapiTamTimersOn : public CapiTamTest, public testing::WithParamInterface<char const*> {};

TEST_P(CapiTamTimersOn, ThePropertyIsReadOnce) {
  setenv("SP_CAPITAM_TIMERS", GetParam(), 1);
  EXPECT_TRUE(CapiTam::timersEnabled());
  setenv("SP_CAPITAM_TIMERS", "no", 1);
  EXPECT_TRUE(CapiTam::timersEnabled());
}

INSTANTIATE_TEST_SUITE_P(TrueValues, CapiTamTimersOn, testing::Values("yes", "true", "1"));

TEST_F(CapiTamTest, EnableTimersWinsOverTheProperty) {
  setenv("SP_CAPITAM_TIMERS", "yes", 1);
  CapiTam::enableTimers(false);
  EXPECT_FALSE(CapiTam::timersEnabled());
}

// The month is written in English whatever locale the host program set.
TEST_F(CapiTamTest, TimingLineForm) {
  CapiTam::enableTimers(true);
  std::setlocale(LC_ALL, "C.UTF-8");
  testing::internal::CaptureStdout();
  CapiTam::printTimer("TamProject::open", 2);
  std::string const out = testing::internal::GetCapturedStdout();
  EXPECT_THAT(out, testing::MatchesRegex(
      "TamProject::open 2: [0-9]{2}-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-[0-9]{2} "
      "[0-9]{2}:[0-9]{2}:[0-9]{2}\n"))
      << out;
}

}  // namespace
