#include "tamsu/QvdHelper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// The sanitizers' leak check and double-free check do the verifying.
TEST(QvdHelper, FreesTheNamesAndTheArray) {
  char** names = static_cast<char**>(std::calloc(2, sizeof(char*)));
  names[0] = static_cast<char*>(std::calloc(80, 1));
  names[1] = static_cast<char*>(std::calloc(80, 1));
  std::strcpy(names[0], "alpha");
  QvdHelper::free(2, names);

  char** empty = static_cast<char**>(std::calloc(1, sizeof(char*)));
  QvdHelper::free(0, empty);
  QvdHelper::free(-1, static_cast<char**>(std::calloc(1, sizeof(char*))));
  QvdHelper::free(0, nullptr);
}

}  // namespace
