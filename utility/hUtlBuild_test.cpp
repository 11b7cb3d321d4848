// The build stamp.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "utility/hUtl.h"

namespace {

// Checks the shape of the build stamp, not its values, since those are fixed by the build.
TEST(hUtlBuild, BuildNumberAndLinkDate) {
  std::string number = hUtl::getBuildNumber().c_str();
  EXPECT_TRUE(std::regex_match(number, std::regex("[0-9]+"))) << number;
  std::string linked = hUtl::getLinkDate().c_str();
  // The number is appended to the pattern as it stands, which works because the first check found
  // only digits in it.
  EXPECT_TRUE(std::regex_match(linked, std::regex("Linked on \\S+ for \\S+ by \\S+ on .+ using rel/lib from build " +
                                                  number)))
      << linked;
}

}  // namespace
