// Linked into a test program, keeps the environment across its cases: each
// case ends with the variables as it found them, whatever it set or removed,
// and in the working directory it started in.
#include <gtest/gtest.h>

#include <memory>

#include "utility/testing/ScopedEnvironment.h"

namespace {

class KeptEnvironment : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(testing::TestInfo const&) override { mySaved = std::make_unique<ScopedEnvironment>(); }
  void OnTestEnd(testing::TestInfo const&) override { mySaved.reset(); }

 private:
  std::unique_ptr<ScopedEnvironment> mySaved;
};

bool const theEnvironmentIsKept = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new KeptEnvironment);
  return true;
}();

}  // namespace
