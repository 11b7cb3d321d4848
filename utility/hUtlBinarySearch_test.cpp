/*
 * The tests check hUtl::binarySearch on a table of Entry records that compare against a plain int
 * key through their own operators. They cover every table length from 0 to 9 against every key,
 * misses and the nulling of found, negative counts, writable results, and runs of equal keys.
 */
#include "utility/hUtlBinarySearch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A record searched by its key field alone.
struct Entry {
  int key;
  int payload;
  bool operator<(int k) const { return key < k; }
  bool operator==(int k) const { return key == k; }
};

}  // namespace

TEST(hUtlBinarySearchTest, FindsEveryEntryAndMissesTheGaps) {
  std::vector<Entry> table;
  // Keys 1, 3, ..., 17, with payload 100 plus the index.
  for (int k = 0; k < 9; ++k) table.push_back({2 * k + 1, 100 + k});  // keys 1, 3, ..., 17
  for (int n = 0; n <= 9; ++n) {
    for (int key = 0; key <= 19; ++key) {
      // found starts non-null so that a miss proves the search resets it.
      Entry const* found = &table[0];
      bool const hit = hUtl::binarySearch(n, static_cast<Entry const*>(table.data()), key, found);
      // The first n entries hold 1 to 2n - 1: for n 3, key 5 hits and key 7 misses.
      bool const expected = key % 2 == 1 && key < 2 * n;
      ASSERT_EQ(hit, expected) << "n " << n << " key " << key;
      if (expected) {
        // key / 2 is the entry's index: key 5 gives index 2 and payload 102.
        EXPECT_EQ(found->payload, 100 + key / 2);
      } else {
        EXPECT_EQ(found, nullptr);
      }
    }
  }
}

TEST(hUtlBinarySearchTest, GivesAWritableEntryAndOneOfEqualEntries) {
  Entry table[] = {{1, 0}, {4, 0}, {4, 0}, {4, 0}, {9, 0}};
  Entry* found = nullptr;
  ASSERT_TRUE(hUtl::binarySearch(5, table, 4, found));
  EXPECT_EQ(found->key, 4);
  found->payload = 7;  // the entry itself, not a copy
  // Only one of the three entries with key 4 received 7, so the sum is 7 whichever of them was
  // found.
  EXPECT_EQ(table[1].payload + table[2].payload + table[3].payload, 7);
  EXPECT_FALSE(hUtl::binarySearch(-1, table, 1, found));
  EXPECT_EQ(found, nullptr);
}
