/*
 * Tests hUCStringTable's interning: one identifier per name whatever its case, sorted order with
 * renumbering on insert, absent names, out-of-range at, clear, the dump format, and concurrent
 * adds. Fatal reports are checked through expectUtlExcept by reason and method.
 */
#include "utility/hUCStringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

TEST(hUCStringTable, OneIdentifierPerName) {
  hUCStringTable table;
  hUCStringTable::ID id = table.add("name");
  ASSERT_NE(id, hUCStringTable::invalidID);
  EXPECT_EQ(table.add("name"), id);
  // Mixed case folds to NAME, so it finds the entry made from "name".
  EXPECT_EQ(table.add(hUCString("NaMe")), id);
  EXPECT_EQ(table.add(hUCString("NAME")), id);
  EXPECT_EQ(std::string(id->text.c_str()), "NAME");
  EXPECT_EQ(table.size(), 1);
  EXPECT_EQ(table.getID(hUCString("name")), id);
}

TEST(hUCStringTable, EntriesAreSortedAndRenumbered) {
  hUCStringTable table;
  hUCStringTable::ID b = table.add("B");
  EXPECT_EQ(b->index, 0);
  // "A" is inserted before "B", so b's index moves from 0 to 1 while its address stays the same.
  hUCStringTable::ID a = table.add("A");
  hUCStringTable::ID c = table.add("C");
  EXPECT_EQ(table.add("B"), b);  // the same identifier before and after "A"
  EXPECT_EQ(a->index, 0);
  EXPECT_EQ(b->index, 1);
  EXPECT_EQ(c->index, 2);
  EXPECT_EQ(table.at(0), a);
  EXPECT_EQ(table.at(1), b);
  EXPECT_EQ(table.at(2), c);
  // Byte-wise order: "AA" between "A" and "B", "" first.
  hUCStringTable::ID aa = table.add("aa");
  hUCStringTable::ID empty = table.add("");
  EXPECT_EQ(table.size(), 5);
  std::vector<hUCStringTable::ID> expected = {empty, a, aa, b, c};
  // Both inserts renumbered the entries after them, so each index must equal its position.
  for (int i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table.at(i), expected[size_t(i)]) << i;
    EXPECT_EQ(table.at(i)->index, i);
  }
}

TEST(hUCStringTable, ExistsAndGetIDOfAbsentNames) {
  hUCStringTable table;
  table.add("KNOWN");
  hUCStringTable::ID id = table.add("OTHER");
  // id starts out valid, so its turning null shows that exists writes null for an absent name.
  EXPECT_FALSE(table.exists(hUCString("unknown"), &id));
  EXPECT_EQ(id, hUCStringTable::invalidID);
  EXPECT_FALSE(table.exists(hUCString("unknown"), nullptr));
  EXPECT_TRUE(table.exists(hUCString("known"), &id));
  EXPECT_EQ(id, table.getID(hUCString("KNOWN")));
  EXPECT_TRUE(table.exists(hUCString("known"), nullptr));
  // The reason shows UNKNOWN because the argument was folded before the look-up.
  expectUtlExcept([&] { table.getID(hUCString("unknown")); }, "The string 'UNKNOWN' is not within the table!",
                  "hUCStringTableIDTable::getID");
  // The failed getID added nothing.
  EXPECT_EQ(table.size(), 2);
  // The lock was given back: the table still works.
  EXPECT_TRUE(table.exists(hUCString("OTHER"), nullptr));
}

TEST(hUCStringTable, AtOutOfRangeIsFatal) {
  hUCStringTable table;
  // An empty table rejects even index 0.
  expectUtlExcept([&] { table.at(0); }, "Invalid index position 0 was given ... there are 0 entries in the table.",
                  "hUCStringTableIDTable::at");
  table.add("X");
  table.add("Y");
  // -1, 2 and 100 all lie outside 0 to 1, and each report gives the count 2.
  for (int bad : {-1, 2, 100}) {
    expectUtlExcept(
        [&] { table.at(bad); },
        "Invalid index position " + std::to_string(bad) + " was given ... there are 2 entries in the table.",
        "hUCStringTableIDTable::at");
  }
  // The table still answers after the fatal reports, so the lock was released each time.
  EXPECT_EQ(std::string(table.at(1)->text.c_str()), "Y");
}

TEST(hUCStringTable, ClearEmptiesTheTable) {
  hUCStringTable table;
  table.add("A");
  table.add("B");
  table.clear();
  EXPECT_EQ(table.size(), 0);
  EXPECT_FALSE(table.exists(hUCString("A"), nullptr));
  hUCStringTable::ID a = table.add("A");
  // Indexes restart from 0 after clear.
  EXPECT_EQ(a->index, 0);
  EXPECT_EQ(table.size(), 1);
}

TEST(hUCStringTable, DumpOfAnEmptyTable) {
  hUCStringTable table;
  testing::internal::CaptureStdout();
  table.dumpTable();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Dump of string table:\n\n\t<EMPTY>\n");
}

TEST(hUCStringTable, DumpListsEveryEntryWithItsFullAddress) {
  hUCStringTable table;
  hUCStringTable::ID beta = table.add("beta");
  // alpha is added second but sorts first, so the dump must list it at index 0.
  hUCStringTable::ID alpha = table.add("alpha");
  testing::internal::CaptureStdout();
  table.dumpTable();
  std::string out = testing::internal::GetCapturedStdout();

  std::string const header = "Dump of string table:\n\n";
  ASSERT_EQ(out.compare(0, header.size(), header), 0) << out;
  std::istringstream lines(out.substr(header.size()));
  struct Expected {
    hUCStringTable::ID id;
    char const* rest;
  };
  for (Expected e : {Expected{alpha, "\tContents: 'ALPHA' / 0"}, Expected{beta, "\tContents: 'BETA' / 1"}}) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << out;
    ASSERT_EQ(line.compare(0, 7, "\tID: 0x"), 0) << line;
    char* end = nullptr;
    // The hex address is read from after the 7-character "\tID: 0x" prefix, and the end pointer
    // marks the rest of the line for comparison.
    unsigned long long address = std::strtoull(line.c_str() + 7, &end, 16);
    EXPECT_EQ(address, reinterpret_cast<std::uintptr_t>(e.id)) << line;
    EXPECT_EQ(std::string(end), e.rest);
  }
  std::string extra;
  // No third line may follow: exactly two entries are listed.
  EXPECT_FALSE(std::getline(lines, extra)) << extra;
}

TEST(hUCStringTable, ConcurrentAddsGiveOneIdentifierPerName) {
  constexpr int threads = 8;
  constexpr int names = 300;
  hUCStringTable table;
  std::vector<std::vector<hUCStringTable::ID>> seen(threads, std::vector<hUCStringTable::ID>(names));
  std::atomic<bool> go(false);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::vector<int> order(names);
      for (int i = 0; i < names; ++i) order[size_t(i)] = i;
      // Each thread adds the names in its own seeded shuffle, so threads race on the same names in
      // different orders.
      std::shuffle(order.begin(), order.end(), std::mt19937(unsigned(t)));
      while (!go.load()) std::this_thread::yield();
      for (int i : order) {
        std::string name = "attr_" + std::to_string(i);
        // Odd threads use the char const* overload and even threads the hUCString one, so both
        // paths must agree.
        hUCStringTable::ID id = (t % 2) ? table.add(name.c_str()) : table.add(hUCString(name.c_str()));
        seen[size_t(t)][size_t(i)] = id;
        hUCStringTable::ID again = hUCStringTable::invalidID;
        EXPECT_TRUE(table.exists(hUCString(name.c_str()), &again));
        EXPECT_EQ(again, id);
        EXPECT_EQ(table.getID(hUCString(name.c_str())), id);
      }
    });
  }
  go = true;
  for (auto& w : workers) w.join();

  ASSERT_EQ(table.size(), names);
  for (int i = 0; i < names; ++i) {
    // Every thread must have received the same identifier for name i as thread 0.
    for (int t = 1; t < threads; ++t) EXPECT_EQ(seen[size_t(t)][size_t(i)], seen[0][size_t(i)]) << i;
    std::string expected = "ATTR_" + std::to_string(i);
    EXPECT_EQ(std::string(seen[0][size_t(i)]->text.c_str()), expected);
  }
  for (int i = 0; i < names; ++i) {
    EXPECT_EQ(table.at(i)->index, i);
    if (i > 0) {
      // Only the order is checked here, since the order is byte-wise: ATTR_10 sorts before ATTR_2,
      // so at(i) is generally not ATTR_i.
      EXPECT_TRUE(table.at(i - 1)->text < table.at(i)->text);
    }
  }
}

}  // namespace
