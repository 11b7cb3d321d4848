#include "indexing/hUtlHeapSort.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace hUtl {

namespace {

// Whether one of the n values is a NaN.
template <class T>
bool anyNaN(T const* values, int n) {
  if constexpr (std::is_floating_point<T>::value) {
    for (int i = 0; i < n; ++i)
      if (std::isnan(values[i])) return true;
  } else {
    (void)values;
    (void)n;
  }
  return false;
}

// One element of the arrays being sorted, moved as a whole.
template <class T>
struct OneKey {
  T* values;
  unsigned int* companions;

  struct Held {
    T value;
    unsigned int companion;
  };
  Held take(long long p) const { return {values[p], companions[p]}; }
  void put(long long p, Held const& h) const {
    values[p] = h.value;
    companions[p] = h.companion;
  }
  void copy(long long to, long long from) const {
    values[to] = values[from];
    companions[to] = companions[from];
  }
  // Whether x comes after y in the order.
  static bool after(Held const& x, Held const& y) { return y.value < x.value; }
  // Whether the element at p follows the held one, and the element at p the
  // element at q.
  bool follows(long long p, Held const& h) const { return h.value < values[p]; }
  bool follows(long long p, long long q) const { return values[q] < values[p]; }
  // Asks the memory for the element at p, and its neighbours in the same lines.
  void prefetch(long long p) const {
    __builtin_prefetch(values + p);
    __builtin_prefetch(companions + p);
  }
  // Whether a value compares false both ways with everything (a NaN).
  bool hasUnordered(int n) const { return anyNaN(values, n); }
};

// x lies beyond y in the order: after it when ascending, before when descending.
template <int Order, class T>
inline bool beyond(T const& x, T const& y) {
  return Order == 1 ? y < x : x < y;
}

template <class P, class S, int PrimaryOrder, int SecondaryOrder>
struct TwoKeys {
  P* primary;
  S* secondary;
  unsigned int* companions;

  struct Held {
    P first;
    S second;
    unsigned int companion;
  };
  Held take(long long p) const { return {primary[p], secondary[p], companions[p]}; }
  void put(long long p, Held const& h) const {
    primary[p] = h.first;
    secondary[p] = h.second;
    companions[p] = h.companion;
  }
  void copy(long long to, long long from) const {
    primary[to] = primary[from];
    secondary[to] = secondary[from];
    companions[to] = companions[from];
  }
  static bool follows(P const& xp, S const& xs, P const& yp, S const& ys) {
    if (beyond<PrimaryOrder>(xp, yp)) return true;
    return xp == yp && beyond<SecondaryOrder>(xs, ys);
  }
  static bool after(Held const& x, Held const& y) { return follows(x.first, x.second, y.first, y.second); }
  bool follows(long long p, Held const& h) const { return follows(primary[p], secondary[p], h.first, h.second); }
  void prefetch(long long p) const {
    __builtin_prefetch(primary + p);
    __builtin_prefetch(secondary + p);
    __builtin_prefetch(companions + p);
  }
  bool follows(long long p, long long q) const { return follows(primary[p], secondary[p], primary[q], secondary[q]); }
  bool hasUnordered(int n) const { return anyNaN(primary, n) || anyNaN(secondary, n); }
};

// Whether the elements are already in strict order (each follows the one
// before it), or in strict reverse order, which is then turned round. Either
// way the order is the only sorted one, the very one the heap sort gives.
template <class Elements>
bool isStrictlyOrdered(int n, Elements const& e) {
  long long k = 1;
  while (k < n && e.follows(k, k - 1)) ++k;
  if (k == n) return true;
  if (k > 1) return false;
  while (k < n && e.follows(k - 1, k)) ++k;
  if (k < n) return false;
  for (long long i = 0, j = n - 1; i < j; ++i, --j) {
    typename Elements::Held hold = e.take(i);
    e.copy(i, j);
    e.put(j, hold);
  }
  return true;
}

// The sift of the sort-down phase from the top of a heap of the elements 1
// to size, from the bottom: the hole left at the top follows the larger
// children down to a leaf, each moving up one level, and then climbs back,
// each moving down again, while the element above does not follow the held
// one. The elements along that path do not rise as it goes down (the heap's
// order), so where the climb stops is where the sift from the top stops, and
// every element ends where that sift leaves it, ties included; the sift
// from the top would compare each level twice. Only for an order without
// NaN, in which the heap's order holds.
template <class Elements>
void siftFromTheBottom(Elements const& e, long long size, typename Elements::Held const& hold) {
  long long i = 1;
  for (long long j = 2; j <= size; j = i + i) {
    // The descent is bound by memory: the elements three levels below the
    // hole (8j to 8j + 7, side by side) are asked for ahead of their use.
    if (8 * j <= size) e.prefetch(8 * j - 1);
    if (j < size && e.follows(j, j - 1)) ++j;
    e.copy(i - 1, j - 1);
    i = j;
  }
  while (i > 1 && !e.follows(i / 2 - 1, hold)) {
    e.copy(i - 1, i / 2 - 1);
    i /= 2;
  }
  e.put(i - 1, hold);
}

// From this many elements on, elements without ties are sorted by std::sort.
int const withoutTiesFrom = 1 << 12;

// Whether none of the count elements at at, sorted, ties with the next.
template <class Elements>
bool noneTie(typename Elements::Held const* at, long long count) {
  for (long long k = 1; k < count; ++k)
    if (!Elements::after(at[k], at[k - 1])) return false;
  return true;
}

// Sorts the n elements, none unordered, when no two of them tie (neither
// comes after the other): their sorted order is then the only one, the very
// one the heap sort gives, and std::sort finds it faster. Every 16th element
// is looked at first, as a tie among them is a tie of the whole. False, with
// the elements as they were, when two tie (or the memory for a copy is not
// there).
template <class Elements>
bool sortedWithoutTies(int n, Elements const& e) {
  typedef typename Elements::Held Held;
  auto before = [](Held const& x, Held const& y) { return Elements::after(y, x); };
  long long const nSample = (static_cast<long long>(n) + 15) / 16;
  std::unique_ptr<Held[]> sorted(new (std::nothrow) Held[static_cast<std::size_t>(nSample)]);
  if (!sorted) return false;
  for (long long k = 0; k < nSample; ++k) sorted[k] = e.take(16 * k);
  std::sort(sorted.get(), sorted.get() + nSample, before);
  if (!noneTie<Elements>(sorted.get(), nSample)) return false;
  sorted.reset(new (std::nothrow) Held[static_cast<std::size_t>(n)]);
  if (!sorted) return false;
  for (long long p = 0; p < n; ++p) sorted[p] = e.take(p);
  std::sort(sorted.get(), sorted.get() + n, before);
  if (!noneTie<Elements>(sorted.get(), n)) return false;
  for (long long p = 0; p < n; ++p) e.put(p, sorted[p]);
  return true;
}

// The heap sort of the elements 1 to n (array positions 0 to n - 1). The
// positions are 64-bit so that 2 * i cannot overflow for any int count.
template <class Elements>
void sortElements(int n, Elements const& e) {
  if (n < 2 || isStrictlyOrdered(n, e)) return;
  bool const fromTheBottom = !e.hasUnordered(n);
  if (fromTheBottom && n >= withoutTiesFrom && sortedWithoutTies(n, e)) return;
  long long left = n / 2 + 1;
  long long right = n;
  for (;;) {
    typename Elements::Held hold;
    if (left > 1) {
      --left;
      hold = e.take(left - 1);
    } else {
      hold = e.take(right - 1);
      e.copy(right - 1, 0);
      if (--right == 1) {
        e.put(0, hold);
        return;
      }
      if (fromTheBottom) {
        siftFromTheBottom(e, right, hold);
        continue;
      }
    }
    long long i = left;
    long long j = left + left;
    while (j <= right) {
      if (j < right && e.follows(j, j - 1)) ++j;
      if (!e.follows(j - 1, hold)) break;
      e.copy(i - 1, j - 1);
      i = j;
      j += j;
    }
    e.put(i - 1, hold);
  }
}

}  // namespace

template <class T>
void heapSort(int n, T* values, unsigned int* companions) {
  sortElements(n, OneKey<T>{values, companions});
}

template <class P, class S>
void heapSort2Key(int n, P* primary, S* secondary, unsigned int* companions,
                  hUtlSort::SortOrder::SortOrderType primaryOrder,
                  hUtlSort::SortOrder::SortOrderType secondaryOrder) {
  if (n < 2) return;
  int const up = hUtlSort::SortOrder::ASCENDING;
  int const down = hUtlSort::SortOrder::DESCENDING;
  // The pair is decided once; each pair compares without further tests.
  if (primaryOrder == up && secondaryOrder == up)
    sortElements(n, TwoKeys<P, S, 1, 1>{primary, secondary, companions});
  else if (primaryOrder == up && secondaryOrder == down)
    sortElements(n, TwoKeys<P, S, 1, -1>{primary, secondary, companions});
  else if (primaryOrder == down && secondaryOrder == up)
    sortElements(n, TwoKeys<P, S, -1, 1>{primary, secondary, companions});
  else if (primaryOrder == down && secondaryOrder == down)
    sortElements(n, TwoKeys<P, S, -1, -1>{primary, secondary, companions});
}

template void heapSort<short>(int, short*, unsigned int*);
template void heapSort<int>(int, int*, unsigned int*);
template void heapSort<long long>(int, long long*, unsigned int*);
template void heapSort<float>(int, float*, unsigned int*);
template void heapSort<double>(int, double*, unsigned int*);

#define HUTL_HEAPSORT2KEY(P, S)                                                                 \
  template void heapSort2Key<P, S>(int, P*, S*, unsigned int*, hUtlSort::SortOrder::SortOrderType, \
                                   hUtlSort::SortOrder::SortOrderType);
#define HUTL_HEAPSORT2KEY_ALL(P) \
  HUTL_HEAPSORT2KEY(P, short)    \
  HUTL_HEAPSORT2KEY(P, int)      \
  HUTL_HEAPSORT2KEY(P, long long) \
  HUTL_HEAPSORT2KEY(P, float)    \
  HUTL_HEAPSORT2KEY(P, double)

HUTL_HEAPSORT2KEY_ALL(short)
HUTL_HEAPSORT2KEY_ALL(int)
HUTL_HEAPSORT2KEY_ALL(long long)
HUTL_HEAPSORT2KEY_ALL(float)
HUTL_HEAPSORT2KEY_ALL(double)

#undef HUTL_HEAPSORT2KEY_ALL
#undef HUTL_HEAPSORT2KEY

}  // namespace hUtl
