#include "model/AttributeChangeCount.h"

#include <atomic>

unsigned long long AttributeChangeCount::next() {
  // Starts at 1: 0 is the answer of a source that vouches for nothing.
  static std::atomic<unsigned long long> count{0};
  return count.fetch_add(1, std::memory_order_relaxed) + 1;
}
