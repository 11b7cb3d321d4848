/*
 * Exercises FdmDiskReader on small grids written by the fdmtest helpers, checking each section
 * layout, the lookup and load modes along each axis, bilinear and direct trace reads, buffer
 * lifetimes, and the refusal of bad headers and of sections lying outside the file. Each test
 * writes its files into the fixture's directory and reads them back through a fresh reader.
 * Expected samples come from fdmtest::defaultValue, which the interpolation checks treat as 1000 x
 * Y node + 100 x X node + Z node, so an interpolated value follows from fractional node positions.
 * The default grid, as the expectations show, has 3 crosslines, 2 inlines of 4 samples, Y nodes
 * from 20 at a step of 50 and a 512-byte header.
 */
#include "stores/text/FdmDiskReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "stores/text/testing/FdmTestFiles.h"
#include "utility/testing/TestSupport.h"

namespace {

using fdmtest::Grid;

// Fixture with a scratch directory and a message handler; the refusal tests compare what
// reasonAndMethod yields, a reason and a method joined by a bar.
class FdmDiskReaderTest : public ::testing::Test {
 protected:
  // With the exception option a reader's fatal reaches the test, where reasonAndMethod can catch
  // it, rather than ending the run; the recorder collects messages into log.
  FdmDiskReaderTest() : handling(MessageHandling::optionException, new MessageRecorder(log)) {}

  // Writes a whole grid file and hands its path back in the form a reader's constructor takes.
  hFilename write(std::string const& name, Grid const& g) const {
    return hFilename(fdmtest::write(dir.file(name), g).c_str());
  }
  // Writes the bytes exactly as given, for files that are empty, cut short or hold only a header.
  hFilename writeBytes(std::string const& name, std::vector<unsigned char> const& b) const {
    fdmtest::writeBytes(dir.file(name), b);
    return hFilename(dir.file(name).c_str());
  }
  // Spatial position of a node: origin plus index times increment, the positions on which nearest
  // loads land exactly.
  static float nodeX(Grid const& g, int x) { return g.xOrigin + x * g.xIncrement; }
  static float nodeY(Grid const& g, int y) { return g.yOrigin + y * g.yIncrement; }
  static float nodeZ(Grid const& g, int z) { return g.zOrigin + z * g.zIncrement; }

  TestDirectory dir;
  std::vector<std::string> log;
  MessageHandling handling;
};

// The three sections of every node, from files of both byte orders, with
// and without the marker.
TEST_F(FdmDiskReaderTest, SectionsHoldTheirLayouts) {
  struct Case {
    int nx, ny, nz;
    bool reversed;
    char const* marker;
  };
  // Both byte orders, with no marker and with either marker string; the 2x3x5 grids swap the NX
  // and NY counts, so a layout that confused the two axes would fail.
  Case const cases[] = {{3, 2, 4, false, ""}, {3, 2, 4, true, ""},       {3, 2, 4, false, "VFDM"},
                        {3, 2, 4, true, "MDFV"}, {2, 3, 5, false, "VFDM"}, {2, 3, 5, true, "VFDM"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny) + "x" + std::to_string(c.nz) +
                 (c.reversed ? " reversed " : " host ") + c.marker);
    Grid g;
    g.nx = c.nx;
    g.ny = c.ny;
    g.nz = c.nz;
    g.reversed = c.reversed;
    g.marker = c.marker;
    FdmDiskReader reader(write("grid.fdm", g));
    ASSERT_TRUE(reader.isValid());
    ASSERT_NE(reader.getHeader(), nullptr);
    // Whether the reader turned the file's bytes must match how the file was written; either way
    // the samples below compare equal in host order.
    EXPECT_EQ(reader.getHeader()->wasEndianChanged(), c.reversed);
    EXPECT_EQ(reader.getXNumberOfSamples(), c.nx);
    EXPECT_EQ(reader.getYNumberOfSamples(), c.ny);
    EXPECT_EQ(reader.getZNumberOfSamples(), c.nz);
    EXPECT_EQ(reader.getYIncrement(), g.yIncrement);
    EXPECT_EQ(reader.getFirstCrossline(), g.firstCrossline);
    // X section of node x: NY traces of NZ samples, sample (y, z) at y x NZ + z.
    for (int x = 0; x < c.nx; ++x) {
      reader.loadNearestToX(nodeX(g, x));
      float const* s = reader.getDataBufferX1();
      for (int y = 0; y < c.ny; ++y)
        for (int z = 0; z < c.nz; ++z) ASSERT_EQ(s[y * c.nz + z], fdmtest::defaultValue(x, y, z)) << x << y << z;
    }
    // Y section of node y: NX traces in file order, sample (x, z) at x x NZ + z.
    for (int y = 0; y < c.ny; ++y) {
      reader.loadNearestToY(nodeY(g, y));
      float const* s = reader.getDataBufferY1();
      for (int x = 0; x < c.nx; ++x)
        for (int z = 0; z < c.nz; ++z) ASSERT_EQ(s[x * c.nz + z], fdmtest::defaultValue(x, y, z)) << x << y << z;
    }
    // Z section of one sample: NX runs of NY values, so with NY = 2 the value of Y node 0 of X
    // node x sits at x x 2 + 1.
    for (int z = 0; z < c.nz; ++z) {
      reader.loadNearestToZ(nodeZ(g, z));
      float const* s = reader.getDataBufferZ1();
      // Y descending within each X node.
      for (int x = 0; x < c.nx; ++x)
        for (int y = 0; y < c.ny; ++y)
          ASSERT_EQ(s[x * c.ny + (c.ny - 1 - y)], fdmtest::defaultValue(x, y, z)) << x << y << z;
    }
  }
}

TEST_F(FdmDiskReaderTest, NearestLoadTakesTheUpperNodeAtATieAndClamps) {
  Grid g;
  g.ny = 4;  // Y nodes at 20, 70, 120, 170
  FdmDiskReader reader(write("grid.fdm", g));
  struct Case {
    float y;
    int node;
  };
  // With increment 50, 44.9 is nearer 20 while 45.0 is exactly halfway and takes node 1 at 70;
  // 95.0, halfway between 70 and 120, takes node 2; -1000 and 1e9 clamp to the first and last
  // node.
  for (Case const c : {Case{-1000.0f, 0}, Case{20.0f, 0}, Case{44.9f, 0}, Case{45.0f, 1}, Case{45.1f, 1},
                       Case{95.0f, 2}, Case{169.0f, 3}, Case{170.0f, 3}, Case{1e9f, 3}}) {
    SCOPED_TRACE(c.y);
    reader.loadNearestToY(c.y);
    // The Y position is the chosen node's position, not the requested one.
    EXPECT_EQ(reader.getYPosition(), nodeY(g, c.node));
    EXPECT_EQ(reader.getDataBufferY1()[0], fdmtest::defaultValue(0, c.node, 0));
    // The positions of the either-side buffers are left alone.
    EXPECT_EQ(reader.getY1Position(), -1.0f);
    EXPECT_EQ(reader.getY2Position(), -1.0f);
  }
}

TEST_F(FdmDiskReaderTest, SectionLookupSnapsWithinTheTolerance) {
  Grid g;
  g.ny = 4;  // Y nodes at 20, 70, 120, 170, increment 50
  FdmDiskReader reader(write("grid.fdm", g));
  struct Case {
    float p;
    int i1, i2;
    float d1, d2;
  };
  // Tolerance 0.001 x increment 50 is 0.05, so 20.04 and 69.96 land on nodes 0 and 1; 30 lies 10
  // above node 0 and 40 below node 1; positions before the first or past the last node give that
  // node twice; NaN gives node 0 with zero distances.
  Case const cases[] = {
      {10.0f, 0, 0, 0, 0},        {20.0f, 0, 0, 0, 0},   {20.04f, 0, 0, 0, 0},  {30.0f, 0, 1, 10, 40},
      {69.96f, 1, 1, 0, 0},       {95.0f, 1, 2, 25, 25}, {170.0f, 3, 3, 0, 0},  {500.0f, 3, 3, 0, 0},
      {NAN, 0, 0, 0, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.p);
    // Seeded with 99 so that an output the lookup leaves unwritten shows up.
    int i1 = 99, i2 = 99;
    float d1 = 99, d2 = 99;
    reader.getNearestYSectionNumbers(c.p, 0.001f, i1, d1, i2, d2);
    EXPECT_EQ(i1, c.i1);
    EXPECT_EQ(i2, c.i2);
    EXPECT_NEAR(d1, c.d1, 1e-3);
    EXPECT_NEAR(d2, c.d2, 1e-3);
  }
}

TEST_F(FdmDiskReaderTest, EitherSideLoadOnANodeGivesOneSection) {
  Grid g;
  g.ny = 3;
  FdmDiskReader reader(write("grid.fdm", g));
  // Each of these positions is taken as on node 1 at 70; the recorded positions are the requested
  // ones, and buffer 2 answers buffer 1.
  for (float y : {70.0f, 70.02f, 69.98f}) {
    SCOPED_TRACE(y);
    reader.loadEitherSideOfY(y);
    EXPECT_EQ(reader.getY1Position(), y);
    EXPECT_EQ(reader.getY2Position(), y);
    EXPECT_EQ(reader.getDataBufferY2(), reader.getDataBufferY1());
    EXPECT_EQ(reader.getDataBufferY1()[0], fdmtest::defaultValue(0, 1, 0));
  }
  // A position that is not a number loads the first section alone.
  reader.loadEitherSideOfY(NAN);
  EXPECT_EQ(reader.getDataBufferY2(), reader.getDataBufferY1());
  EXPECT_EQ(reader.getDataBufferY1()[0], fdmtest::defaultValue(0, 0, 0));
  std::vector<float> out(4, -1.0f);
  // The bilinear load at NaN yields the first inline's first trace, defaultValue(0, 0, z), which
  // is z.
  reader.biLinearLoadOntoY(NAN, g.xOrigin, g.xIncrement, 1, out.data());
  EXPECT_EQ(out, (std::vector<float>{0, 1, 2, 3}));
  // 80 lies between Y nodes 70 and 120, so the buffers differ; index 5 is X node 1, sample 1 (1 x
  // NZ 4 + 1).
  reader.loadEitherSideOfY(80.0f);
  EXPECT_EQ(reader.getY1Position(), 70.0f);
  EXPECT_EQ(reader.getY2Position(), 120.0f);
  ASSERT_NE(reader.getDataBufferY2(), reader.getDataBufferY1());
  EXPECT_EQ(reader.getDataBufferY1()[5], fdmtest::defaultValue(1, 1, 1));
  EXPECT_EQ(reader.getDataBufferY2()[5], fdmtest::defaultValue(1, 2, 1));
}

TEST_F(FdmDiskReaderTest, LinearLoadInterpolatesBetweenTwoSections) {
  Grid g;
  FdmDiskReader reader(write("grid.fdm", g));
  // A quarter of the way from X node 1 to node 2; Y and Z likewise.
  reader.loadOntoX(nodeX(g, 1) + 0.25f * g.xIncrement);
  reader.loadOntoY(nodeY(g, 0) + 0.5f * g.yIncrement);
  reader.loadOntoZ(nodeZ(g, 2) + 0.75f * g.zIncrement);
  for (int y = 0; y < g.ny; ++y)
    for (int z = 0; z < g.nz; ++z)
      EXPECT_FLOAT_EQ(reader.getDataBufferX1()[y * g.nz + z], 1000.0f * y + 125.0f + z);
  for (int x = 0; x < g.nx; ++x)
    for (int z = 0; z < g.nz; ++z) EXPECT_FLOAT_EQ(reader.getDataBufferY1()[x * g.nz + z], 500.0f + 100.0f * x + z);
  for (int x = 0; x < g.nx; ++x)
    for (int y = 0; y < g.ny; ++y)
      EXPECT_FLOAT_EQ(reader.getDataBufferZ1()[x * g.ny + (g.ny - 1 - y)], 1000.0f * y + 100.0f * x + 2.75f);
  // On a node: the node's section.
  reader.loadOntoY(nodeY(g, 1));
  EXPECT_EQ(reader.getDataBufferY1()[0], fdmtest::defaultValue(0, 1, 0));
}

TEST_F(FdmDiskReaderTest, BilinearLoadAlongAnInline) {
  Grid g;
  g.nx = 4;
  g.ny = 3;
  FdmDiskReader reader(write("grid.fdm", g));
  struct Case {
    char const* what;
    float yNode;   // in Y nodes
    float xStart;  // in X nodes
    float xStep;   // in X nodes
    int count;
  };
  // Positions are in node units, turned into coordinates through origin and increment; the last
  // case steps from X node -2 by 2, giving -2, 0, 2, 4 and 6, which clamp to 0, 0, 2, 3 and 3 when
  // NX is 4.
  Case const cases[] = {
      {"on an inline, on crossline nodes", 1.0f, 0.0f, 1.0f, 4},
      {"on an inline, between crosslines", 2.0f, 0.5f, 0.25f, 8},
      {"between inlines, on crossline nodes", 0.5f, 0.0f, 1.0f, 4},
      {"between inlines and crosslines", 1.25f, 0.1f, 0.7f, 5},
      {"beyond the first and last crossline", 0.75f, -2.0f, 2.0f, 5},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // Prefilled with -1 so that any sample the load does not write fails the comparison.
    std::vector<float> out(static_cast<std::size_t>(c.count * g.nz), -1.0f);
    float const y = g.yOrigin + c.yNode * g.yIncrement;
    reader.biLinearLoadOntoY(y, g.xOrigin + c.xStart * g.xIncrement, c.xStep * g.xIncrement, c.count, out.data());
    for (int i = 0; i < c.count; ++i) {
      float x = c.xStart + i * c.xStep;
      x = std::min(std::max(x, 0.0f), float(g.nx - 1));  // clamped to the first and last node
      for (int z = 0; z < g.nz; ++z)
        EXPECT_NEAR(out[i * g.nz + z], 1000.0f * c.yNode + 100.0f * x + z, 0.02) << i << " " << z;
    }
  }
  // On nodes the file's traces come unchanged.
  std::vector<float> out(static_cast<std::size_t>(4 * g.nz));
  // On Y node 2 with whole X steps from the origin every weight is whole, so the traces compare
  // exactly.
  reader.biLinearLoadOntoY(nodeY(g, 2), g.xOrigin, g.xIncrement, 4, out.data());
  for (int x = 0; x < 4; ++x)
    for (int z = 0; z < g.nz; ++z) EXPECT_EQ(out[x * g.nz + z], fdmtest::defaultValue(x, 2, z));
}

TEST_F(FdmDiskReaderTest, TracesOfAnInlineReadStraightIntoTheCaller) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    Grid g;
    g.ny = 3;
    g.reversed = reversed;
    FdmDiskReader reader(write("grid.fdm", g));
    // With NY = 3 the Y nodes are 20, 70 and 120, and 95 lies halfway between the last two;
    // nearestYNode also records the node's position as the Y position.
    EXPECT_EQ(reader.nearestYNode(95.0f), 2);  // halfway: the upper node
    EXPECT_EQ(reader.getYPosition(), 120.0f);
    EXPECT_EQ(reader.nearestYNode(-5.0f), 0);
    std::vector<float> out(8, -1.0f);
    // Y node 2, X nodes 1 and 2: two traces of NZ 4 floats fill all 8 slots of out.
    reader.readYTraces(2, 1, 2, out.data());
    std::vector<float> expected;
    for (int x : {1, 2})
      for (int z = 0; z < 4; ++z) expected.push_back(fdmtest::defaultValue(x, 2, z));
    EXPECT_EQ(out, expected);
    // Past the inline's last trace, past the last inline.
    EXPECT_EQ(reasonAndMethod([&] { reader.readYTraces(2, 2, 2, out.data()); }),
              "Request to read 32 bytes from file offset 641 failed|FdmDiskReader::readSection");
    EXPECT_EQ(reasonAndMethod([&] { reader.readYTraces(3, 0, 1, out.data()); }),
              "Request to read 16 bytes from file offset 657 failed|FdmDiskReader::readSection");
  }
  // A reader with no file answers -1.
  FdmDiskReader none;
  EXPECT_EQ(none.nearestYNode(1.0f), -1);
}

TEST_F(FdmDiskReaderTest, CountSettersReleaseTheBuffersTheyShape) {
  Grid g;
  FdmDiskReader reader(write("grid.fdm", g));
  auto loadAll = [&] {
    reader.loadNearestToX(0);
    reader.loadNearestToY(0);
    reader.loadNearestToZ(0);
  };
  loadAll();
  // NX shapes the Y and Z sections, so only buffer X1 survives; the other two setters below follow
  // the same rule for their own axes.
  reader.setXNumberOfSamples(2);
  EXPECT_NE(reader.getDataBufferX1(), nullptr);
  EXPECT_EQ(reader.getDataBufferY1(), nullptr);
  EXPECT_EQ(reader.getDataBufferZ1(), nullptr);
  loadAll();
  reader.setYNumberOfSamples(1);
  EXPECT_EQ(reader.getDataBufferX1(), nullptr);
  EXPECT_NE(reader.getDataBufferY1(), nullptr);
  EXPECT_EQ(reader.getDataBufferZ1(), nullptr);
  loadAll();
  reader.setZNumberOfSamples(3);
  EXPECT_EQ(reader.getDataBufferX1(), nullptr);
  EXPECT_EQ(reader.getDataBufferY1(), nullptr);
  EXPECT_NE(reader.getDataBufferZ1(), nullptr);
  // Explicit allocation: false releases the buffer, true allocates it at the section size of the
  // current counts.
  reader.allocateDataBufferZ1(false);
  EXPECT_EQ(reader.getDataBufferZ1(), nullptr);
  reader.allocateDataBufferY1(true);
  EXPECT_NE(reader.getDataBufferY1(), nullptr);
  EXPECT_EQ(reader.getXNumberOfSamples(), 2);
}

TEST_F(FdmDiskReaderTest, CloseKeepsHeaderGeometryAndBuffers) {
  Grid g;
  FdmDiskReader reader(write("grid.fdm", g));
  reader.loadNearestToY(nodeY(g, 1));
  reader.close();
  // close drops only the file, so the buffer loaded before it still reads back.
  EXPECT_TRUE(reader.isValid());
  EXPECT_NE(reader.getHeader(), nullptr);
  EXPECT_EQ(reader.getDataBufferY1()[0], fdmtest::defaultValue(0, 1, 0));
  EXPECT_EQ(reader.getXNumberOfSamples(), 3);
  // A reader set on another file reads that one.
  Grid other;
  other.value = [](int x, int y, int z) { return -fdmtest::defaultValue(x, y, z); };
  // setFile on a closed reader opens the second file; its negated samples show that the reads come
  // from it.
  reader.setFile(write("other.fdm", other));
  reader.loadNearestToY(nodeY(g, 1));
  EXPECT_EQ(reader.getDataBufferY1()[1], -fdmtest::defaultValue(0, 1, 1));
}

TEST_F(FdmDiskReaderTest, AnInvalidHeaderLeavesAReaderOfNoUse) {
  Grid g;
  // The count word written raw as 0, an empty file and a 100-byte file of one repeated byte all
  // leave the reader without a usable grid: every count stays 0, and each load or bilinear read
  // returns without allocating a buffer or touching out.
  g.rawCount = true;
  g.countWord = 0.0f;
  std::vector<unsigned char> const empty;
  for (hFilename const& name : {write("zero.fdm", g), writeBytes("empty.fdm", empty),
                                writeBytes("short.fdm", std::vector<unsigned char>(100, 0x41))}) {
    SCOPED_TRACE(name.c_str());
    FdmDiskReader reader(name);
    EXPECT_EQ(reader.getXNumberOfSamples(), 0);
    EXPECT_EQ(reader.getYNumberOfSamples(), 0);
    EXPECT_EQ(reader.getZNumberOfSamples(), 0);
    reader.loadNearestToY(0.0f);
    reader.loadEitherSideOfX(0.0f);
    reader.loadOntoZ(0.0f);
    std::vector<float> out(4, 7.0f);
    reader.biLinearLoadOntoY(0.0f, 0.0f, 1.0f, 1, out.data());
    EXPECT_EQ(reader.getDataBufferY1(), nullptr);
    EXPECT_EQ(reader.getDataBufferX1(), nullptr);
    EXPECT_EQ(reader.getDataBufferZ1(), nullptr);
    EXPECT_EQ(out[0], 7.0f);
  }
  // A default-constructed reader has no header, and its lookups give -1 for both nodes with zero
  // distances.
  FdmDiskReader none;
  EXPECT_FALSE(none.isValid());
  EXPECT_EQ(none.getHeader(), nullptr);
  int i1 = 0, i2 = 0;
  float d1 = 1, d2 = 1;
  none.getNearestZSectionNumbers(5.0f, 0.001f, i1, d1, i2, d2);
  EXPECT_EQ(i1, -1);
  EXPECT_EQ(i2, -1);
  EXPECT_EQ(d1, 0.0f);
  none.loadNearestToY(1.0f);
  EXPECT_EQ(none.getDataBufferY1(), nullptr);
}

TEST_F(FdmDiskReaderTest, RefusedFilesAndSections) {
  struct Case {
    char const* what;
    std::function<void(Grid&)> change;
    std::string expected;
  };
  // Each file holds only a header whose counts the reader refuses when it opens the file.
  Case const cases[] = {
      {"no samples", [](Grid& g) { g.nz = 0; },
       "The file '$' has 2 inlines of 0 samples: both counts must be at least 1.|FdmDiskReader::setFile"},
      {"negative inlines", [](Grid& g) { g.ny = -2; },
       "The file '$' has -2 inlines of 4 samples: both counts must be at least 1.|FdmDiskReader::setFile"},
      {"beyond 64 bits",
       [](Grid& g) {
         // 100000 x 2e9 x 2e9 is 4e23 samples, far past the 2^63 that 64-bit offsets reach.
         g.nx = 100000;
         g.ny = 2000000000;
         g.nz = 2000000000;
       },
       "The grid of 100000 x 2000000000 x 2000000000 samples of file '$' is too large to address.|"
       "FdmDiskReader::setFile"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Grid g;
    c.change(g);
    std::string const path = dir.file("bad.fdm");
    fdmtest::writeBytes(path, fdmtest::header(g));
    std::string expected = c.expected;
    // The path goes in place of the $ in the expected message.
    expected.replace(expected.find('$'), 1, path);
    EXPECT_EQ(reasonAndMethod([&] { FdmDiskReader reader(hFilename(path.c_str())); }), expected);
  }
  // A missing file raises from the file layer; only the fact that something is raised is checked.
  EXPECT_NE(reasonAndMethod([&] { FdmDiskReader reader(hFilename(dir.file("missing.fdm").c_str())); }),
            "<nothing raised>");
}

TEST_F(FdmDiskReaderTest, ASectionOutsideTheFileIsRefusedBeforeItsBufferExists) {
  Grid g;
  std::vector<unsigned char> bytes = fdmtest::bytes(g);
  // The whole file is 512 + 3 x 2 x 4 x 4 = 608 bytes; cut to 604, the first inline (bytes 512 to
  // 560) stays whole.
  bytes.resize(bytes.size() - 4);  // the last sample is missing
  FdmDiskReader reader(writeBytes("cut.fdm", bytes));
  reader.loadNearestToY(nodeY(g, 0));  // the first inline is whole
  EXPECT_EQ(reader.getDataBufferY1()[0], fdmtest::defaultValue(0, 0, 0));
  // Y section 1: 48 bytes at offset 560 (position 561).
  EXPECT_EQ(reasonAndMethod([&] { reader.loadNearestToY(nodeY(g, 1)); }),
            "Request to read 48 bytes from file offset 561 failed|FdmDiskReader::readSection");
  // X section 2: its last trace, 16 bytes at offset 512 + 16 x 5.
  EXPECT_EQ(reasonAndMethod([&] { reader.loadNearestToX(nodeX(g, 2)); }),
            "Request to read 16 bytes from file offset 593 failed|FdmDiskReader::readSection");
  EXPECT_EQ(reader.getDataBufferX1(), nullptr);
  // Z section 3 ends with the sample of X node 2, Y node 1, at 592 + 12 = 604, where the cut file
  // ends, so its 4 bytes are refused at position 605 and buffer Z1 stays unallocated.
  EXPECT_EQ(reasonAndMethod([&] { reader.loadNearestToZ(nodeZ(g, 3)); }),
            "Request to read 4 bytes from file offset 605 failed|FdmDiskReader::readSection");
  EXPECT_EQ(reader.getDataBufferZ1(), nullptr);
  // A huge grid in a small file: refused, nothing allocated.
  Grid huge;
  // One Y section of 100000 x 100000 floats is 40000000000 bytes, refused against the header-only
  // file before any buffer exists.
  huge.nx = 100000;
  huge.nz = 100000;
  FdmDiskReader big(writeBytes("huge.fdm", fdmtest::header(huge)));
  EXPECT_EQ(reasonAndMethod([&] { big.loadNearestToY(0.0f); }),
            "Request to read 40000000000 bytes from file offset 513 failed|FdmDiskReader::readSection");
  EXPECT_EQ(big.getDataBufferY1(), nullptr);
  // An offset past 32 bits prints whole.
  Grid far;
  // A Y section is 100000 x 2200 x 4 = 880000000 bytes, so node 400 starts at 512 + 400 x
  // 880000000 = 352000000512, an offset that needs more than 32 bits.
  far.nx = 100000;
  far.ny = 500;
  far.nz = 2200;
  FdmDiskReader distant(writeBytes("far.fdm", fdmtest::header(far)));
  EXPECT_EQ(reasonAndMethod([&] { distant.loadNearestToY(nodeY(far, 400)); }),
            "Request to read 880000000 bytes from file offset 352000000513 failed|FdmDiskReader::readSection");
}

// A sparse file whose last inline starts past 2 GiB: 256 crosslines of 4096
// samples (4 MiB an inline), 514 inlines. Only the header, the last inline
// and one early trace hold data.
TEST_F(FdmDiskReaderTest, SectionsPastTwoGigabytes) {
  Grid g;
  g.nx = 256;
  g.ny = 514;
  g.nz = 4096;
  g.reversed = true;
  // X node 3 of Y node 0, plus every trace of the last inline.
  std::vector<std::pair<int, int>> traces{{3, 0}};
  for (int x = 0; x < g.nx; ++x) traces.emplace_back(x, g.ny - 1);
  std::string const path = dir.file("sparse.fdm");
  ASSERT_TRUE(fdmtest::writeSparse(path, g, traces));
  // 512 + 513 x 4194304 = 2151678464, past 2^31.
  ASSERT_GT(fdmtest::traceOffset(g, 0, g.ny - 1), 2147483648LL);
  FdmDiskReader reader(hFilename(path.c_str()));
  ASSERT_TRUE(reader.isValid());
  int const last = g.ny - 1;
  reader.loadNearestToY(nodeY(g, last));
  for (int x : {0, 17, 255})
    for (int z : {0, 4095}) EXPECT_EQ(reader.getDataBufferY1()[x * g.nz + z], fdmtest::defaultValue(x, last, z));
  reader.loadNearestToX(nodeX(g, 3));
  EXPECT_EQ(reader.getDataBufferX1()[0 * g.nz + 9], fdmtest::defaultValue(3, 0, 9));
  // The trace of Y node 1 was never written, so the hole reads back as zeros.
  EXPECT_EQ(reader.getDataBufferX1()[1 * g.nz + 9], 0.0f);
  EXPECT_EQ(reader.getDataBufferX1()[last * g.nz + 4095], fdmtest::defaultValue(3, last, 4095));
  reader.loadNearestToZ(nodeZ(g, 4095));
  // Y descends within a Z section, so index x x NY holds the last inline and 3 x NY + last holds Y
  // node 0 of X node 3.
  for (int x : {0, 3, 255}) EXPECT_EQ(reader.getDataBufferZ1()[x * g.ny], fdmtest::defaultValue(x, last, 4095));
  EXPECT_EQ(reader.getDataBufferZ1()[3 * g.ny + last], fdmtest::defaultValue(3, 0, 4095));
}

}  // namespace
