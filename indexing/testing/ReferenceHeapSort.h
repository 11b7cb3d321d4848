#ifndef INDEXING_TESTING_REFERENCEHEAPSORT_H
#define INDEXING_TESTING_REFERENCEHEAPSORT_H

// Test support: the heap sort in its plain textbook form, every sift from
// the top comparing both children and then the held element, over parallel
// arrays; the order of ties it leaves is the one hUtl::heapSort and
// hUtl::heapSort2Key must give. after(p, q) tells whether the element at
// position p (from 0) comes after the element at q; after(p, -1) compares
// with the held one, which move(-1, p) takes and move(p, -1) puts back.

#include <functional>

inline void referenceHeapSort(long long n, std::function<bool(long long, long long)> const& after,
                              std::function<void(long long, long long)> const& move) {
  if (n < 2) return;
  long long left = n / 2 + 1;
  long long right = n;
  for (;;) {
    if (left > 1) {
      --left;
      move(-1, left - 1);
    } else {
      move(-1, right - 1);
      move(right - 1, 0);
      if (--right == 1) {
        move(0, -1);
        return;
      }
    }
    long long i = left;
    long long j = left + left;
    while (j <= right) {
      if (j < right && after(j, j - 1)) ++j;
      if (!after(j - 1, -1)) break;
      move(i - 1, j - 1);
      i = j;
      j += j;
    }
    move(i - 1, -1);
  }
}

#endif
