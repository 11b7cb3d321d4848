#include "utility/LargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// Advice over buffers of every kind leaves their bytes as they were.
TEST(LargePages, AdviceKeepsTheContents) {
  std::size_t const n = (LargePages::threshold * 3) / sizeof(std::uint32_t) + 13;
  std::vector<std::uint32_t> values(n);
  std::iota(values.begin(), values.end(), 7u);
  // Unaligned starts and ends, a buffer below the threshold, and none.
  LargePages::advise(values.data() + 1, (n - 2) * sizeof(std::uint32_t));
  LargePages::advise(values.data(), 4096);
  LargePages::advise(nullptr, LargePages::threshold * 2);
  LargePages::advise(values.data(), 0);
  for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(values[k], static_cast<std::uint32_t>(k + 7)) << k;
  // Fresh memory advised before its first touch takes writes as any other.
  std::unique_ptr<double[]> fresh(new double[n]);
  LargePages::advise(fresh.get(), n * sizeof(double));
  for (std::size_t k = 0; k < n; ++k) fresh[k] = double(k);
  EXPECT_EQ(fresh[n - 1], double(n - 1));
}

}  // namespace
