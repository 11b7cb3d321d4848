// The main of the JNI test programs. Each test case starts the one JVM that a
// process may hold, so CTest runs every case in a process of its own, selected
// with --gtest_filter; a filter that selects nothing (a test renamed since the
// build was configured) fails instead of passing quietly.
#include <gtest/gtest.h>

#include <cstdio>

#include "java/testing/EmbeddedJvm.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
  EmbeddedJvm::destroy();
  if (!::testing::GTEST_FLAG(list_tests) && ::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
    std::fprintf(stderr, "No test was selected.\n");
    return 1;
  }
  return status;
}
