// The reads of FdmDiskStore: keys, traces, ranges, lists, unique values
// and groups, over the file's own grid and interpolated ones.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "stores/text/FdmDiskStore.h"
#include "stores/text/testing/FdmStoreFixture.h"

namespace {

using fdmtest::Grid;

class FdmDiskStoreReadTest : public FdmStoreFixture {
 protected:
  // The file's trace of node (x, y).
  static std::vector<float> node(Grid const& g, int x, int y) {
    std::vector<float> t;
    for (int z = 0; z < g.nz; ++z) t.push_back(fdmtest::defaultValue(x, y, z));
    return t;
  }
  static std::vector<unsigned int> all(unsigned int n) {
    std::vector<unsigned int> v(n);
    std::iota(v.begin(), v.end(), 1u);
    return v;
  }
};

// Instance k is node ((k - 1) mod NX, (k - 1) div NX), in both byte orders.
TEST_F(FdmDiskStoreReadTest, FileGridInstancesAreTheNodesInFileOrder) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    Grid g = fdmtest::numberingGrid();
    g.reversed = reversed;
    g.nz = 3;
    auto store = open(g, "time_rms");
    unsigned int const n = store->getNInstances();
    ASSERT_EQ(n, 55u);
    std::vector<int> const inlines = keys(*store, "INLINE", all(n));
    std::vector<int> const crosslines = keys(*store, "CROSSLINE", all(n));
    std::vector<float> const t = rangeTraces(*store, 1, n);
    ASSERT_EQ(t.size(), 55u * 3);
    for (unsigned int k = 1; k <= n; ++k) {
      int const x = static_cast<int>((k - 1) % 11), y = static_cast<int>((k - 1) / 11);
      ASSERT_EQ(inlines[k - 1], 1 + 2 * y) << k;
      ASSERT_EQ(crosslines[k - 1], 100 + 10 * x) << k;
      ASSERT_EQ(std::vector<float>(t.begin() + 3 * (k - 1), t.begin() + 3 * k), node(g, x, y)) << k;
    }
  }
}

TEST_F(FdmDiskStoreReadTest, InterpolatedTracesRepeatTheNodesAndBlendBetween) {
  Grid const g = fdmtest::numberingGrid();  // X nodes 100 m apart, Y nodes 200 m apart
  auto store = open(g, "v/intrp/1");
  ASSERT_EQ(store->getNInstances(), 909u);
  // Instance k: inline 1 + (k - 1) div 101, crossline 100 + (k - 1) mod 101.
  auto instance = [](int inlineNumber, int crossline) {
    return static_cast<unsigned int>((inlineNumber - 1) * 101 + (crossline - 100) + 1);
  };
  EXPECT_EQ(rangeTraces(*store, 1, 1), node(g, 0, 0));
  EXPECT_EQ(rangeTraces(*store, instance(3, 120), instance(3, 120)), node(g, 2, 1));
  EXPECT_EQ(rangeTraces(*store, 909, 909), node(g, 10, 4));
  EXPECT_EQ(keys(*store, "INLINE", {instance(3, 120)}), std::vector<int>{3});
  EXPECT_EQ(keys(*store, "CROSSLINE", {instance(3, 120)}), std::vector<int>{120});
  // A whole inline between two inline nodes: every value is the plane's.
  std::vector<float> const t = rangeTraces(*store, instance(4, 100), instance(4, 200));
  ASSERT_EQ(t.size(), 101u * 2);
  for (int c = 0; c < 101; ++c)
    for (int z = 0; z < 2; ++z)
      ASSERT_NEAR(t[2 * c + z], 1000.0f * 1.5f + 100.0f * (c / 10.0f) + z, 0.01) << c << " " << z;
  // Across several inlines, list and range agree.
  std::vector<unsigned int> list;
  for (unsigned int k = instance(2, 195); k <= instance(5, 105); ++k) list.push_back(k);
  EXPECT_EQ(traces(*store, list), rangeTraces(*store, list.front(), list.back()));
}

// Descending numbers (negative increment words): the interpolated grid
// steps the way the file does and counts from the absolute increments.
TEST_F(FdmDiskStoreReadTest, InterpolationOverDescendingNumbers) {
  Grid g = fdmtest::numberingGrid();  // crosslines 200, 190, ..., 100; inlines 9, 7, ..., 1
  g.firstCrossline = 200.0f;
  g.crosslineIncrement = -10.0f;
  g.firstInline = 9.0f;
  g.inlineIncrement = -2.0f;
  auto plain = open(g, "v/asis", "plain.fdm");
  ASSERT_EQ(plain->getNInstances(), 55u);
  EXPECT_EQ(keys(*plain, "CROSSLINE", {1, 2, 11}), (std::vector<int>{200, 190, 100}));
  auto store = open(g, "v/intrp/1");
  ASSERT_EQ(store->getNInstances(), 909u);
  // Instance k: inline 9 - (k - 1) div 101, crossline 200 - (k - 1) mod 101.
  auto instance = [](int inlineNumber, int crossline) {
    return static_cast<unsigned int>((9 - inlineNumber) * 101 + (200 - crossline) + 1);
  };
  EXPECT_EQ(keys(*store, "INLINE", {1, instance(7, 180), 909}), (std::vector<int>{9, 7, 1}));
  EXPECT_EQ(keys(*store, "CROSSLINE", {1, instance(7, 180), 909}), (std::vector<int>{200, 180, 100}));
  EXPECT_EQ(rangeTraces(*store, 1, 1), node(g, 0, 0));
  EXPECT_EQ(rangeTraces(*store, instance(7, 180), instance(7, 180)), node(g, 2, 1));
  EXPECT_EQ(rangeTraces(*store, 909, 909), node(g, 10, 4));
  // A whole inline between two inline nodes.
  std::vector<float> const t = rangeTraces(*store, instance(6, 200), instance(6, 100));
  ASSERT_EQ(t.size(), 101u * 2);
  for (int c = 0; c < 101; ++c)
    for (int z = 0; z < 2; ++z)
      ASSERT_NEAR(t[2 * c + z], 1000.0f * 1.5f + 100.0f * (c / 10.0f) + z, 0.01) << c << " " << z;
  EXPECT_TRUE(log.empty());
}

TEST_F(FdmDiskStoreReadTest, InterpolatedAtTheNodeSpacingRepeatsTheFile) {
  Grid const g = fdmtest::numberingGrid();
  auto plain = open(g, "v/asis", "a.fdm");
  // Step 10 on crosslines numbered 10 apart: the node spacing (inlines
  // are 2 apart, so only every fifth inline node lies on this grid).
  auto interpolated = open(g, "v/intrp/10", "b.fdm");
  ASSERT_EQ(interpolated->getNInstances(), 11u);
  EXPECT_EQ(rangeTraces(*interpolated, 1, 11), rangeTraces(*plain, 1, 11));
}

TEST_F(FdmDiskStoreReadTest, RangesAndLists) {
  Grid g;  // 3 x 2 nodes, 4 samples
  auto store = open(g, "time_rms");
  auto single = [&](unsigned int k) { return rangeTraces(*store, k, k); };
  auto joined = [&](std::vector<unsigned int> const& list) {
    std::vector<float> out;
    for (unsigned int k : list) {
      std::vector<float> const t = single(k);
      out.insert(out.end(), t.begin(), t.end());
    }
    return out;
  };
  // 5 to 3: instances 3, 4, 5 in ascending order; 3 to 5 spans two inlines.
  EXPECT_EQ(rangeTraces(*store, 5, 3), joined({3, 4, 5}));
  EXPECT_EQ(rangeTraces(*store, 6, 6), node(g, 2, 1));
  for (std::vector<unsigned int> const& list :
       {std::vector<unsigned int>{5, 6, 1}, {5, 6, 2}, {2, 1}, {5, 5}, {3, 4, 5}, {6, 1, 2, 3, 4, 5}, {4}}) {
    SCOPED_TRACE(::testing::PrintToString(list));
    EXPECT_EQ(traces(*store, list), joined(list));
    std::vector<int> inlines, crosslines;
    for (unsigned int k : list) {
      inlines.push_back(1 + static_cast<int>((k - 1) / 3));
      crosslines.push_back(100 + static_cast<int>((k - 1) % 3));
    }
    EXPECT_EQ(keys(*store, "INLINE", list), inlines);
    EXPECT_EQ(keys(*store, "CROSSLINE", list), crosslines);
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(FdmDiskStoreReadTest, ReadsThatAreRefused) {
  Grid g;
  auto store = open(g, "time_rms");
  Attribute trace = store->getAttribute("VELTRACE.RMS");
  std::string const range = "|FdmDiskStore::read(Attribute&,vInstance,vInstance)";
  std::string const list = "|FdmDiskStore::read(Attribute&,const vInstanceList&)";
  struct Case {
    std::function<void()> read;
    std::string expected;
  };
  Attribute other("A%SB%D", "", hINT32, 1, 0.0, 0.0);
  Attribute otherTrace("VELTRACE.DEFAULT", "VELTRACE.DEFAULT", hFLOAT32, 4, 0.0, 0.0);
  Case const cases[] = {
      {[&] { store->read(trace, 0, 2); }, "Instance range 0, 2 is incorrect, NInstances is 6" + range},
      {[&] { store->read(trace, 7, 2); }, "Instance range 2, 7 is incorrect, NInstances is 6" + range},
      {[&] { store->read(other, 1, 2); },
       "Reading of attribute name <A%SB%D> is not supported by FdmDiskStore" + range},
      {[&] { store->read(otherTrace, 1, 2); },
       "Reading of attribute name <VELTRACE.DEFAULT> is not supported by FdmDiskStore" + range},
      {[&] { store->read(other, std::vector<unsigned int>{1}); },
       "Reading of attribute name <A%SB%D> is not supported by FdmDiskStore|"
       "FdmDiskStore::read(Attribute&,vInstaceList&))"},
      {[&] { store->read(trace, std::vector<unsigned int>{2, 7, 1}); },
       "Instance 7 is beyond end of Store, which has 6 instances." + list},
      {[&] { store->read(trace, std::vector<unsigned int>{3, 0, 1}); },
       "Instance range 0, 3 is incorrect, NInstances is 6" + list},
  };
  store->read(trace, 6, 6);
  for (Case const& c : cases) {
    EXPECT_EQ(reasonAndMethod(c.read), c.expected);
    // The attribute is left as it was.
    ASSERT_EQ(trace.getNInstances(), 1u);
    EXPECT_EQ(trace.getValue(1, 1), 1200.0);
  }
  store->read(trace, 1, 6);  // the last instance itself is accepted
  store->read(trace, std::vector<unsigned int>());
  EXPECT_EQ(trace.getNInstances(), 6u);
  EXPECT_EQ(log, std::vector<std::string>{"INFO:FdmDiskStore::read(Attribute&,const vInstanceList&):"
                                          "List is empty - nothing to do"});
}

TEST_F(FdmDiskStoreReadTest, UniqueValuesAndGroups) {
  Grid g = fdmtest::numberingGrid();
  g.firstCrossline = -20.0f;  // crosslines -20 .. 80
  for (char const* spec : {"v/asis", "v/intrp/1"}) {
    SCOPED_TRACE(spec);
    bool const interpolating = std::string(spec) == "v/intrp/1";
    auto store = open(g, spec);
    Attribute crossline = store->getAttribute("CROSSLINE");
    store->getUnique(crossline, hUtlSort::SortOrder::ASCENDING);
    std::vector<int> expected;
    for (int c = -20; c <= 80; c += 10) expected.push_back(c);
    EXPECT_EQ(std::vector<int>(crossline.getInt32Pointer(1), crossline.getInt32Pointer(1) + 11), expected);
    Attribute inlines = store->getAttribute("INLINE");
    store->getUnique(inlines, hUtlSort::SortOrder::DESCENDING);
    EXPECT_EQ(std::vector<int>(inlines.getInt32Pointer(1), inlines.getInt32Pointer(1) + 5),
              (std::vector<int>{9, 7, 5, 3, 1}));
    std::vector<unsigned int> sizes{77, 88};
    store->getGroupsAndSizes(crossline, sizes, hUtlSort::SortOrder::NONE);
    EXPECT_EQ(crossline.getNInstances(), 11u);
    EXPECT_EQ(sizes, std::vector<unsigned int>(11, interpolating ? 9u : 5u));
    store->getGroupsAndSizes(inlines, sizes, hUtlSort::SortOrder::ASCENDING);
    EXPECT_EQ(sizes, std::vector<unsigned int>(5, interpolating ? 101u : 11u));
    Attribute trace = store->getAttributeList().back();
    EXPECT_EQ(reasonAndMethod([&] { store->getUnique(trace, hUtlSort::SortOrder::ASCENDING); }),
              "Attribute name VELTRACE.DEFAULT can't support this request|FdmDiskStore::getUnique");
  }
}

TEST_F(FdmDiskStoreReadTest, ReadsByGroupsAndKeysGoThroughTheIndex) {
  Grid const g = fdmtest::numberingGrid();
  auto store = open(g, "time_rms");
  Attribute groups = store->getAttribute("INLINE");
  groups.resize(1, nullptr, nullptr, nullptr);
  groups.setInt32(1, 5);
  Attribute trace = store->getAttribute("VELTRACE.RMS");
  store->read(trace, groups, 1, 1);
  ASSERT_EQ(trace.getNInstances(), 11u);
  for (int x = 0; x < 11; ++x) EXPECT_EQ(trace.getValue(static_cast<unsigned int>(x + 1), 2), node(g, x, 2)[1]);
  // After close and reopen on another file the index follows the new file.
  store->close();
  Grid other = fdmtest::numberingGrid();
  other.firstInline = 11.0f;
  store->open(describe(write("other.fdm", other), "fdm", "time_rms"));
  groups.setInt32(1, 15);
  store->read(trace, groups, 1, 1);
  ASSERT_EQ(trace.getNInstances(), 11u);
  EXPECT_EQ(trace.getValue(1, 1), node(other, 0, 2)[0]);
}

TEST_F(FdmDiskStoreReadTest, ATruncatedFileServesTheInlinesItHolds) {
  Grid g;  // 3 x 2 nodes of 4 samples: inline 2 starts at byte 560
  std::vector<unsigned char> bytes = fdmtest::bytes(g);
  bytes.resize(bytes.size() - 4);
  std::string const path = release.localPath("cut.fdm");
  fdmtest::writeBytes(path, bytes);
  for (char const* spec : {"v/asis", "v/intrp/1"}) {
    SCOPED_TRACE(spec);
    FdmDiskStore store{hHandle<Project>()};
    store.open(describe(path, "fdm", spec));
    EXPECT_EQ(rangeTraces(store, 1, 3), (std::vector<float>{0, 1, 2, 3, 100, 101, 102, 103, 200, 201, 202, 203}));
    Attribute trace = store.getAttributeList().back();
    store.read(trace, 2, 2);
    std::string const refused = "Request to read 48 bytes from file offset 561 failed|FdmDiskReader::readSection";
    EXPECT_EQ(reasonAndMethod([&] { store.read(trace, 1, 4); }), refused);
    EXPECT_EQ(reasonAndMethod([&] { store.read(trace, std::vector<unsigned int>{5, 1}); }), refused);
    EXPECT_EQ(trace.getNInstances(), 1u);
    EXPECT_EQ(keys(store, "INLINE", {6}), std::vector<int>{2});
  }
  // Samples a trace that the file cannot hold: refused before the attribute grows.
  g.nz = 100000000;
  std::string const huge = release.localPath("huge.fdm");
  fdmtest::writeBytes(huge, fdmtest::header(g));
  FdmDiskStore store{hHandle<Project>()};
  store.open(describe(huge));
  Attribute trace = store.getAttributeList().back();
  EXPECT_EQ(reasonAndMethod([&] { store.read(trace, 1, 1); }),
            "Request to read 1200000000 bytes from file offset 513 failed|FdmDiskReader::readSection");
  EXPECT_EQ(trace.getNInstances(), 0u);
}

}  // namespace
