#include "indexing/InfillBuild.h"

unsigned int findGroupNumber(unsigned int position, std::vector<unsigned int> const& sizes) {
  unsigned long long total = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    total += sizes[i];
    if (total >= position) return static_cast<unsigned int>(i);
  }
  return 0xffffffffU;
}
