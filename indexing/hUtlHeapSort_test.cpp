#include "indexing/hUtlHeapSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "indexing/testing/ReferenceHeapSort.h"

namespace {

struct TieCase {
  std::vector<int> values;
  std::vector<unsigned int> companions;
  std::vector<int> sortedValues;
  std::vector<unsigned int> sortedCompanions;
};

// The exact placement of equal values, worked through the heap by hand.
TEST(HeapSortTest, ExactOrderOfCompanions) {
  std::vector<TieCase> const cases = {
      {{3, 1, 2}, {10, 20, 30}, {1, 2, 3}, {20, 30, 10}},
      {{5, 5}, {1, 2}, {5, 5}, {2, 1}},
      {{1, 1, 1}, {1, 2, 3}, {1, 1, 1}, {2, 3, 1}},
      {{2, 1, 2, 1}, {1, 2, 3, 4}, {1, 1, 2, 2}, {2, 4, 3, 1}},
      {{4, 4, 4, 4, 4}, {1, 2, 3, 4, 5}, {4, 4, 4, 4, 4}, {2, 3, 4, 5, 1}},
      {{3, 1, 3, 2, 1, 3, 2}, {1, 2, 3, 4, 5, 6, 7}, {1, 1, 2, 2, 3, 3, 3}, {5, 2, 7, 4, 6, 3, 1}},
      {{1, 2, 3, 4}, {7, 8, 9, 10}, {1, 2, 3, 4}, {7, 8, 9, 10}},
      // Input in strict order, or its strict reverse, has only one sorted
      // order; one tie and the heap decides.
      {{9, 7, 4, 1}, {1, 2, 3, 4}, {1, 4, 7, 9}, {4, 3, 2, 1}},
      {{9, 7, 4, 4}, {1, 2, 3, 4}, {4, 4, 7, 9}, {4, 3, 2, 1}},
      {{1, 2, 2, 3}, {1, 2, 3, 4}, {1, 2, 2, 3}, {1, 3, 2, 4}},
  };
  for (auto c : cases) {
    hUtl::heapSort(static_cast<int>(c.values.size()), c.values.data(), c.companions.data());
    EXPECT_EQ(c.values, c.sortedValues);
    EXPECT_EQ(c.companions, c.sortedCompanions);
  }
}

TEST(HeapSortTest, FewerThanTwoChangeNothing) {
  int value = 7;
  unsigned int companion = 3;
  hUtl::heapSort(1, &value, &companion);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(companion, 3u);
  hUtl::heapSort(0, &value, &companion);
  hUtl::heapSort(-5, &value, &companion);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(companion, 3u);
  hUtl::heapSort<double>(0, nullptr, nullptr);
}

// A NaN is never moved in its own favour: it stays where the sift leaves it.
TEST(HeapSortTest, NaNStaysWhereTheSiftLeavesIt) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> d = {nan, 1.0, 0.0};
  std::vector<unsigned int> dc = {1, 2, 3};
  hUtl::heapSort(3, d.data(), dc.data());
  EXPECT_EQ(d[0], 0.0);
  EXPECT_EQ(d[1], 1.0);
  EXPECT_TRUE(std::isnan(d[2]));
  EXPECT_EQ(dc, (std::vector<unsigned int>{3, 2, 1}));

  std::vector<float> f = {2.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.5f};
  std::vector<unsigned int> fc = {1, 2, 3, 4};
  hUtl::heapSort(4, f.data(), fc.data());
  EXPECT_TRUE(std::isnan(f[0]));
  EXPECT_EQ(f[1], 1.0f);
  EXPECT_EQ(f[2], 0.5f);
  EXPECT_EQ(f[3], 2.0f);
  EXPECT_EQ(fc, (std::vector<unsigned int>{2, 3, 4, 1}));
}

template <class T>
class HeapSortTypedTest : public ::testing::Test {};
typedef ::testing::Types<short, int, long long, float, double> ValueTypes;
TYPED_TEST_SUITE(HeapSortTypedTest, ValueTypes);

// Random arrays with many repeats (and the extremes of the type) come out
// ascending, every value still paired with its own companion.
TYPED_TEST(HeapSortTypedTest, SortsAndKeepsPairs) {
  std::mt19937 random(42);
  for (int n : {2, 3, 17, 1000, 4097}) {
    std::vector<TypeParam> values(n);
    std::vector<unsigned int> companions(n);
    std::vector<std::pair<TypeParam, unsigned int>> pairs;
    for (int i = 0; i < n; ++i) {
      values[i] = static_cast<TypeParam>(static_cast<int>(random() % 50) - 25);
      companions[i] = static_cast<unsigned int>(i);
    }
    values[0] = std::numeric_limits<TypeParam>::max();
    values[n - 1] = std::numeric_limits<TypeParam>::lowest();
    for (int i = 0; i < n; ++i) pairs.emplace_back(values[i], companions[i]);
    hUtl::heapSort(n, values.data(), companions.data());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    std::vector<std::pair<TypeParam, unsigned int>> after;
    for (int i = 0; i < n; ++i) after.emplace_back(values[i], companions[i]);
    std::sort(pairs.begin(), pairs.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, pairs);
  }
}

TYPED_TEST(HeapSortTypedTest, SmallCases) {
  std::vector<TypeParam> values = {3, 1, 2};
  std::vector<unsigned int> companions = {10, 20, 30};
  hUtl::heapSort(3, values.data(), companions.data());
  EXPECT_EQ(values, (std::vector<TypeParam>{1, 2, 3}));
  EXPECT_EQ(companions, (std::vector<unsigned int>{20, 30, 10}));

  // The order of ties that the sort decorator's results depend on.
  values = {3, 1, 3, 2, 1};
  companions = {1, 2, 3, 4, 5};
  hUtl::heapSort(5, values.data(), companions.data());
  EXPECT_EQ(values, (std::vector<TypeParam>{1, 1, 2, 3, 3}));
  EXPECT_EQ(companions, (std::vector<unsigned int>{2, 5, 4, 3, 1}));
}

// --- two keys ---------------------------------------------------------------

typedef hUtlSort::SortOrder::SortOrderType Order;
Order const up = hUtlSort::SortOrder::ASCENDING;
Order const down = hUtlSort::SortOrder::DESCENDING;
Order const none = hUtlSort::SortOrder::NONE;

typedef std::vector<double> Keys;
typedef std::vector<unsigned int> Companions;

struct TwoKeyCase {
  Order primaryOrder;
  Order secondaryOrder;
  Keys primary;
  Keys secondary;
  Companions companions;
};

// Sorts the keys (converted to P and S) with companions 1, 2, ... and returns
// the keys and companions as they come out.
template <class P, class S>
TwoKeyCase sortTwoKeys(Keys const& primary, Keys const& secondary, Order primaryOrder, Order secondaryOrder) {
  std::vector<P> p(primary.begin(), primary.end());
  std::vector<S> s(secondary.begin(), secondary.end());
  Companions c;
  for (unsigned int i = 1; i <= primary.size(); ++i) c.push_back(i);
  hUtl::heapSort2Key(static_cast<int>(p.size()), p.data(), s.data(), c.data(), primaryOrder, secondaryOrder);
  return {primaryOrder, secondaryOrder, Keys(p.begin(), p.end()), Keys(s.begin(), s.end()), c};
}

Keys const primary5 = {3, 1, 3, 2, 1};
Keys const secondary5 = {1, 9, 0, 4, 9};

// The four order pairs over five elements, worked through the heap by hand;
// any other order value leaves the arrays as they were.
std::vector<TwoKeyCase> const fiveElementCases = {
    {up, up, {1, 1, 2, 3, 3}, {9, 9, 4, 0, 1}, {2, 5, 4, 3, 1}},
    {up, down, {1, 1, 2, 3, 3}, {9, 9, 4, 1, 0}, {2, 5, 4, 1, 3}},
    {down, up, {3, 3, 2, 1, 1}, {0, 1, 4, 9, 9}, {3, 1, 4, 5, 2}},
    {down, down, {3, 3, 2, 1, 1}, {1, 0, 4, 9, 9}, {1, 3, 4, 5, 2}},
    {none, up, primary5, secondary5, {1, 2, 3, 4, 5}},
    {up, none, primary5, secondary5, {1, 2, 3, 4, 5}},
    {down, static_cast<Order>(-2), primary5, secondary5, {1, 2, 3, 4, 5}},
};

void expectCase(TwoKeyCase const& got, TwoKeyCase const& want) {
  SCOPED_TRACE(std::to_string(want.primaryOrder) + "," + std::to_string(want.secondaryOrder));
  EXPECT_EQ(got.primary, want.primary);
  EXPECT_EQ(got.secondary, want.secondary);
  EXPECT_EQ(got.companions, want.companions);
}

TEST(HeapSort2KeyTest, FiveElementsInEveryOrderPair) {
  for (TwoKeyCase const& want : fiveElementCases)
    expectCase(sortTwoKeys<int, int>(primary5, secondary5, want.primaryOrder, want.secondaryOrder), want);
}

// Elements already in strict order stay; in strict reverse order they turn
// round; with one pair equal in both keys the heap decides.
TEST(HeapSort2KeyTest, StrictlyOrderedInputHasOneResult) {
  expectCase(sortTwoKeys<int, double>({1, 1, 2}, {3, 2, 9}, up, down), {up, down, {1, 1, 2}, {3, 2, 9}, {1, 2, 3}});
  expectCase(sortTwoKeys<int, double>({1, 1, 2}, {3, 2, 9}, down, up), {down, up, {2, 1, 1}, {9, 2, 3}, {3, 2, 1}});
  expectCase(sortTwoKeys<int, double>({1, 1, 2}, {3, 3, 9}, down, up), {down, up, {2, 1, 1}, {9, 3, 3}, {3, 2, 1}});
  expectCase(sortTwoKeys<int, double>({2, 1, 1}, {9, 3, 3}, down, up), {down, up, {2, 1, 1}, {9, 3, 3}, {1, 3, 2}});
}

TEST(HeapSort2KeyTest, ElementsEqualInBothKeysComeOutReversedHere) {
  expectCase(sortTwoKeys<int, int>({2, 1, 2}, {5, 5, 5}, up, up), {up, up, {1, 2, 2}, {5, 5, 5}, {2, 3, 1}});
}

// The same tie order as the one-key sort when the secondary keys are all equal.
TEST(HeapSort2KeyTest, EqualSecondaryKeysGiveTheOneKeyOrder) {
  std::mt19937 random(5);
  Keys primary(300);
  for (double& v : primary) v = static_cast<double>(random() % 20);
  std::vector<int> oneKey(primary.begin(), primary.end());
  Companions companions;
  for (unsigned int i = 1; i <= primary.size(); ++i) companions.push_back(i);
  hUtl::heapSort(static_cast<int>(oneKey.size()), oneKey.data(), companions.data());
  TwoKeyCase got = sortTwoKeys<int, float>(primary, Keys(primary.size(), 7.0), up, down);
  EXPECT_EQ(got.companions, companions);
}

TEST(HeapSort2KeyTest, FewerThanTwoElementsChangeNothing) {
  short p = 4;
  double s = 2.5;
  unsigned int c = 9;
  for (Order order : {up, down, none}) {
    hUtl::heapSort2Key(1, &p, &s, &c, order, down);
    hUtl::heapSort2Key(0, &p, &s, &c, up, order);
    hUtl::heapSort2Key(-3, &p, &s, &c, down, order);
  }
  EXPECT_EQ(p, 4);
  EXPECT_EQ(s, 2.5);
  EXPECT_EQ(c, 9u);
  hUtl::heapSort2Key<int, int>(0, nullptr, nullptr, nullptr, up, up);
}

// Random keys with many ties: the result is ordered by the two keys and keeps
// every element whole.
TEST(HeapSort2KeyTest, SortsLargeArraysAndKeepsElementsWhole) {
  std::mt19937 random(17);
  for (int n : {2, 3, 64, 5000}) {
    Keys primary(n);
    Keys secondary(n);
    for (int i = 0; i < n; ++i) {
      primary[i] = static_cast<double>(random() % 10) - 5;
      secondary[i] = static_cast<double>(random() % 7);
    }
    for (Order po : {up, down}) {
      for (Order so : {up, down}) {
        TwoKeyCase got = sortTwoKeys<long long, double>(primary, secondary, po, so);
        for (int i = 1; i < n; ++i) {
          double a = got.primary[i - 1] * po;
          double b = got.primary[i] * po;
          ASSERT_LE(a, b);
          if (a == b) {
            ASSERT_LE(got.secondary[i - 1] * so, got.secondary[i] * so);
          }
        }
        for (int i = 0; i < n; ++i) {
          ASSERT_EQ(got.primary[i], primary[got.companions[i] - 1]);
          ASSERT_EQ(got.secondary[i], secondary[got.companions[i] - 1]);
        }
      }
    }
  }
}

template <class P, class S>
struct KeyPair {
  typedef P Primary;
  typedef S Secondary;
};

template <class T>
class HeapSort2KeyTypedTest : public ::testing::Test {};

#define KEY_PAIRS_OF(P) KeyPair<P, short>, KeyPair<P, int>, KeyPair<P, long long>, KeyPair<P, float>, KeyPair<P, double>
typedef ::testing::Types<KEY_PAIRS_OF(short), KEY_PAIRS_OF(int), KEY_PAIRS_OF(long long), KEY_PAIRS_OF(float),
                         KEY_PAIRS_OF(double)>
    KeyPairs;
#undef KEY_PAIRS_OF
TYPED_TEST_SUITE(HeapSort2KeyTypedTest, KeyPairs);

// Every pair of key types gives the same permutation of the same data.
TYPED_TEST(HeapSort2KeyTypedTest, EveryKeyTypePairSortsAlike) {
  typedef typename TypeParam::Primary P;
  typedef typename TypeParam::Secondary S;
  for (TwoKeyCase const& want : fiveElementCases)
    expectCase(sortTwoKeys<P, S>(primary5, secondary5, want.primaryOrder, want.secondaryOrder), want);
  expectCase(sortTwoKeys<P, S>({2, 1, 2}, {5, 5, 5}, up, up), {up, up, {1, 2, 2}, {5, 5, 5}, {2, 3, 1}});
}

// The textbook heap sort's companions for the keys (one key when secondary is
// empty), with companions 1, 2, ... going in.
template <class P, class S>
Companions referenceCompanions(std::vector<P> rp, std::vector<S> rs, Order po, Order so) {
  bool const twoKeys = !rs.empty();
  long long const n = static_cast<long long>(rp.size());
  Companions want(rp.size());
  for (long long i = 0; i < n; ++i) want[i] = static_cast<unsigned int>(i + 1);
  P hp = P();
  S hs = S();
  unsigned int hc = 0;
  auto beyond = [](auto x, auto y, Order order) { return order == up ? y < x : x < y; };
  referenceHeapSort(
      n,
      [&](long long a, long long b) {
        P const bp = b < 0 ? hp : rp[b];
        if (!twoKeys) return bp < rp[a];
        S const bs = b < 0 ? hs : rs[b];
        return beyond(rp[a], bp, po) || (rp[a] == bp && beyond(rs[a], bs, so));
      },
      [&](long long to, long long from) {
        P const vp = from < 0 ? hp : rp[from];
        S const vs = !twoKeys ? S() : from < 0 ? hs : rs[from];
        unsigned int const c = from < 0 ? hc : want[from];
        if (to < 0) {
          hp = vp;
          hs = vs;
          hc = c;
        } else {
          rp[to] = vp;
          if (twoKeys) rs[to] = vs;
          want[to] = c;
        }
      });
  return want;
}

// Random arrays with many ties, some with NaNs, against the textbook heap
// sort: the same order, ties included, for one key and for two keys in every
// order pair.
TEST(HeapSortTest, TiesComeOutAsTheTextbookHeapSortLeavesThem) {
  std::mt19937 random(90);
  double const nan = std::numeric_limits<double>::quiet_NaN();
  for (int round = 0; round < 60; ++round) {
    long long const n = round % 6 == 0 ? 20000 : 1 + static_cast<long long>(random() % 600);
    int const spread = round % 3 == 0 ? 4 : 1000;
    bool const withNaN = round % 5 == 0;
    std::vector<double> primary(n), secondary(n);
    for (long long i = 0; i < n; ++i) {
      primary[i] = withNaN && random() % 30 == 0 ? nan : static_cast<double>(random() % spread);
      secondary[i] = static_cast<double>(random() % 5);
    }
    Companions companions(n);
    for (long long i = 0; i < n; ++i) companions[i] = static_cast<unsigned int>(i + 1);

    // One key.
    std::vector<double> values = primary;
    Companions got = companions;
    hUtl::heapSort(static_cast<int>(n), values.data(), got.data());
    Companions const want = referenceCompanions(primary, std::vector<double>(), up, up);
    ASSERT_EQ(got, want) << "round " << round;

    // Two keys.
    for (Order po : {up, down}) {
      for (Order so : {up, down}) {
        std::vector<double> p = primary, s = secondary;
        Companions got2 = companions;
        hUtl::heapSort2Key(static_cast<int>(n), p.data(), s.data(), got2.data(), po, so);
        Companions const want2 = referenceCompanions(primary, secondary, po, so);
        ASSERT_EQ(got2, want2) << "round " << round << " orders " << po << " " << so;
      }
    }
  }
}

// How the large inputs below are made: distinct values; distinct values but
// one pair equal, neither at a multiple of 16 (so the look at every 16th
// element misses it); distinct values but -0 and +0; few values; distinct
// values and a NaN.
enum class Ties { None, OneHidden, SignedZeros, Many, NaN };

template <class T>
std::vector<T> largeKeys(std::mt19937& random, int n, Ties ties) {
  std::vector<T> keys(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) keys[i] = static_cast<T>(ties == Ties::Many ? random() % 7 : i + 1);
  std::shuffle(keys.begin(), keys.end(), random);
  if (ties == Ties::OneHidden) keys[16 * (n / 32) + 5] = keys[16 * (n / 64) + 9];
  if constexpr (std::is_floating_point<T>::value) {
    if (ties == Ties::SignedZeros) {
      keys[16 * (n / 32) + 3] = T(-0.0);
      keys[n - 2] = T(0.0);
    }
    if (ties == Ties::NaN) keys[7] = std::numeric_limits<T>::quiet_NaN();
  }
  return keys;
}

template <class T>
class HeapSortLargeTest : public ::testing::Test {};
typedef ::testing::Types<int, float, double> LargeTypes;
TYPED_TEST_SUITE(HeapSortLargeTest, LargeTypes);

// From 4096 elements on, input without ties is sorted by another sort, and
// input with a tie (however hidden) or a NaN by the heap sort: around that
// size and above it, every kind of input comes out exactly as the textbook
// heap sort leaves it, one key and two.
TYPED_TEST(HeapSortLargeTest, TiesOrNoneComeOutAsTheTextbookHeapSortLeavesThem) {
  typedef TypeParam T;
  std::mt19937 random(4096);
  for (int n : {4095, 4096, 4097, 12345}) {
    for (Ties ties : {Ties::None, Ties::OneHidden, Ties::SignedZeros, Ties::Many, Ties::NaN}) {
      SCOPED_TRACE("n " + std::to_string(n) + " ties " + std::to_string(static_cast<int>(ties)));
      std::vector<T> keys = largeKeys<T>(random, n, ties);
      std::vector<T> values = keys;
      Companions got(keys.size());
      for (int i = 0; i < n; ++i) got[i] = static_cast<unsigned int>(i + 1);
      Companions const in = got;
      hUtl::heapSort(n, values.data(), got.data());
      ASSERT_EQ(got, (referenceCompanions<T, T>(keys, {}, up, up)));

      // Two keys: a primary of few values, broken by the keys above.
      std::vector<int> primary(keys.size());
      for (int& p : primary) p = static_cast<int>(random() % 5);
      for (Order po : {up, down}) {
        for (Order so : {up, down}) {
          std::vector<int> p = primary;
          std::vector<T> s = keys;
          Companions got2 = in;
          hUtl::heapSort2Key(n, p.data(), s.data(), got2.data(), po, so);
          ASSERT_EQ(got2, (referenceCompanions<int, T>(primary, keys, po, so))) << po << " " << so;
        }
      }
    }
  }
}

}  // namespace
