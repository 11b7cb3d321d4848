#include "tamsu/QvdHelper.h"

#include <cstdlib>

void QvdHelper::free(int n, char** names) {
  for (int i = 0; i < n && names != nullptr; ++i) std::free(names[i]);
  std::free(names);
}
