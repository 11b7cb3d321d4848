#include "utility/LargePages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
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

// Why the kernel offers no large pages to advice; empty when it does.
std::string noLargePages() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  if (!std::getline(in, modes)) return "the kernel has no transparent large pages";
  if (modes.find("[never]") != std::string::npos) return "transparent large pages are switched off (" + modes + ")";
  return std::string();
}

// The flags of the mapping that holds address, as /proc/self/smaps lists
// them ("rd wr mr mw me ac hg"); "-" when the kernel does not list them.
std::string mappingFlags(void const* address) {
  std::uintptr_t const a = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
      inside = from <= a && a < to;
    } else if (inside && line.compare(0, 8, "VmFlags:") == 0) {
      return line.substr(8) + " ";
    }
  }
  return "-";
}

bool hasFlag(std::string const& flags, char const* flag) {
  return flags.find(std::string(" ") + flag + " ") != std::string::npos;
}

// The advice reaches the kernel for the whole 2 MiB pages of a large buffer,
// and for nothing else: not for the partial pages at its ends, not for a
// buffer below the threshold.
TEST(LargePages, TheKernelTakesTheAdviceForWholeLargePagesOnly) {
  std::string const why = noLargePages();
  if (!why.empty()) GTEST_SKIP() << why;
  std::size_t const page = std::size_t(1) << 21;
  std::size_t const bytes = LargePages::threshold * 3;
  // Mappings of their own, so that no neighbour's flags are read.
  auto map = [](std::size_t size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
  };
  unsigned char* large = map(bytes);
  unsigned char* small = map(LargePages::threshold);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  if (mappingFlags(large) == "-") {
    munmap(large, bytes);
    munmap(small, LargePages::threshold);
    GTEST_SKIP() << "/proc/self/smaps lists no VmFlags";
  }

  // From one byte past the start to one byte before the end: the first and
  // the last whole 2 MiB pages inside are advised, the bytes outside not.
  LargePages::advise(large + 1, bytes - 2);
  std::uintptr_t const start = reinterpret_cast<std::uintptr_t>(large + 1);
  unsigned char* const first = large + (((start + page - 1) & ~(page - 1)) - reinterpret_cast<std::uintptr_t>(large));
  unsigned char* const end = large + (((start + bytes - 2) & ~(page - 1)) - reinterpret_cast<std::uintptr_t>(large));
  ASSERT_LT(first, end);
  EXPECT_TRUE(hasFlag(mappingFlags(first), "hg")) << mappingFlags(first);
  EXPECT_TRUE(hasFlag(mappingFlags(end - 1), "hg")) << mappingFlags(end - 1);
  EXPECT_FALSE(hasFlag(mappingFlags(large), "hg")) << mappingFlags(large);
  EXPECT_FALSE(hasFlag(mappingFlags(large + bytes - 1), "hg")) << mappingFlags(large + bytes - 1);

  // One byte below the threshold: no advice, though it spans a whole page.
  LargePages::advise(small, LargePages::threshold - 1);
  std::uintptr_t const smallStart = reinterpret_cast<std::uintptr_t>(small);
  unsigned char* const whole = small + (((smallStart + page - 1) & ~(page - 1)) - smallStart);
  EXPECT_FALSE(hasFlag(mappingFlags(whole), "hg")) << mappingFlags(whole);
  munmap(large, bytes);
  munmap(small, LargePages::threshold);
}

}  // namespace
