#include "indexing/hUtlHeapSort.h"

namespace hUtl {

// Positions i and j below are 1-based, as in the classic formulation; they are
// 64-bit so that 2 * i cannot overflow for any int count.
template <class T>
void heapSort(int n, T* values, unsigned int* companions) {
  if (n < 2) return;
  long long l = n / 2 + 1;
  long long ir = n;
  for (;;) {
    T value;
    unsigned int companion;
    if (l > 1) {
      --l;
      value = values[l - 1];
      companion = companions[l - 1];
    } else {
      value = values[ir - 1];
      companion = companions[ir - 1];
      values[ir - 1] = values[0];
      companions[ir - 1] = companions[0];
      if (--ir == 1) {
        values[0] = value;
        companions[0] = companion;
        return;
      }
    }
    long long i = l;
    long long j = l + l;
    while (j <= ir) {
      if (j < ir && values[j - 1] < values[j]) ++j;
      if (!(value < values[j - 1])) break;
      values[i - 1] = values[j - 1];
      companions[i - 1] = companions[j - 1];
      i = j;
      j += j;
    }
    values[i - 1] = value;
    companions[i - 1] = companion;
  }
}

template void heapSort<int>(int, int*, unsigned int*);
template void heapSort<long long>(int, long long*, unsigned int*);
template void heapSort<float>(int, float*, unsigned int*);
template void heapSort<double>(int, double*, unsigned int*);

}  // namespace hUtl
