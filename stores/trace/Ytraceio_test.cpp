// The trace-file interface: -4 and -5 with their status words, the unit
// result of the format-choosing create, dispositions on close, blocking
// factors, and the by-reference entry points with blank-padded names.
#include "stores/trace/Ytraceio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "stores/trace/YstgDiagnostics.h"
#include "stores/trace/Ystgio.h"
#include "stores/trace/testing/TraceFileImage.h"
#include "utility/testing/TestSupport.h"

namespace {

// True when stat succeeds on the path; the close tests use it to tell keep from delete.
bool exists(std::string const& path) {
  struct stat s;
  return ::stat(path.c_str(), &s) == 0;
}

class YtraceioTest : public QuietTest {
 protected:
  // Closes every unit after each test, so a unit left open by a failed assertion does not carry
  // into the next test.
  void TearDown() override { tracetest::closeEveryUnit(); }

  // A test trace of 8 samples.
  static std::vector<int32_t> trace() {
    // Holds 64 header words followed by 8 samples, the 72 words that Ygetfil later reports for one
    // record.
    std::vector<int32_t> t(64 + 8, 0);
    Ystgcreatrace(32, 4, 1, t.data());
    return t;
  }

  TestDirectory directory;
};

}  // namespace

TEST_F(YtraceioTest, CreateWriteReadAndClose) {
  std::string const path = directory.file("trc");
  // Status starts at 7, so each expectation shows that the call really set it.
  int32_t status = 7, unit = 0;
  ASSERT_EQ(Ycrefil(&status, &unit, path.c_str()), -4);
  EXPECT_EQ(status, 0);
  int32_t ff = 0, df = 0;
  YgetUnitInfo(unit, &ff, &df);
  EXPECT_EQ(ff, 2);
  EXPECT_EQ(df, 7);
  std::vector<int32_t> t = trace();
  // Record 0 appends, so these two writes become records 1 and 2, and record 3 lies past the last.
  EXPECT_EQ(Ywritetr(&status, unit, t.data(), 0, 0), -4);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Ywritetr(&status, unit, t.data(), 0, 0), -4);
  std::vector<int32_t> back(72, 0);
  EXPECT_EQ(Yreadtr(&status, unit, back.data(), 0, 2), -4);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(back[64], t[64]);
  EXPECT_EQ(WRreadtr(&status, unit, back.data(), 0, 1), -4);
  EXPECT_EQ(back[10], 0x300007);
  EXPECT_EQ(Yreadtr(&status, unit, back.data(), 0, 3), -5);  // beyond the last
  EXPECT_EQ(status, -1);

  // Another disposition: refused, the unit stays open.
  EXPECT_EQ(Yclosefil(&status, unit, "XKEEP"), -5);
  EXPECT_EQ(status, -1);
  // The refused close must leave the unit registered with the engine.
  EXPECT_NE(Ystg::unitInUse(unit), nullptr);
  EXPECT_EQ(Yclosefil(&status, unit, "keep"), -4);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(exists(path));
  // A second close of the same unit reaches the engine, which reports status 1, so the result is
  // -5.
  EXPECT_EQ(Yclosefil(&status, unit, "KEEP"), -5);  // not in use
  EXPECT_EQ(status, 1);

  std::vector<int32_t> header(64, 0);
  int32_t words = 0;
  ASSERT_EQ(Ygetfil(&status, &unit, path.c_str(), header.data(), &words), -4);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(words, 72);
  EXPECT_EQ(Yclosefil(&status, unit, "delete"), -4);
  EXPECT_FALSE(exists(path));
  // Reopening after a delete disposition fails because the file is gone.
  EXPECT_EQ(Ygetfil(&status, &unit, path.c_str(), header.data(), &words), -5);
  EXPECT_EQ(status, 1);
}

TEST_F(YtraceioTest, TheFormatChoosingCreateReturnsTheUnit) {
  int32_t status = 7, unit = 0;
  // Asks for file format 1, data format 3 and blocking factor 10; YgetUnitInfo must read both
  // formats back.
  int32_t const u = Ycrefil_ff(&status, &unit, directory.file("ff").c_str(), 0, 1, 3, 10);
  EXPECT_EQ(u, unit);
  EXPECT_GE(u, 0);
  EXPECT_EQ(status, 0);
  int32_t ff = 0, df = 0;
  YgetUnitInfo(u, &ff, &df);
  EXPECT_EQ(ff, 1);
  EXPECT_EQ(df, 3);
  // A path inside a directory that does not exist makes the create fail. The result is the
  // negative unit, while status stays 0.
  EXPECT_EQ(Ycrefil_ff(&status, &unit, (directory.file("no") + "/x").c_str(), 0, 2, 7, 0), -1);
  EXPECT_EQ(status, 0);
}

TEST_F(YtraceioTest, BlockingFactors) {
  int32_t status = 0, unit = 0;
  Ycrefil(&status, &unit, directory.file("bf").c_str());
  // A blocking factor of 0 resolves to the current default, here 256.
  EXPECT_EQ(Ysetbf(&status, unit, 0), -4);
  EXPECT_EQ(status, 256);
  EXPECT_EQ(Ysetbf(&status, 255, 4), -5);
  EXPECT_EQ(status, -1);
  int32_t bf = 32, previous = 0;
  // The default is set to 32, and the next line sets it to 0 and gets the 32 back. The unit's
  // factor 0 still resolves to 256 afterwards.
  EXPECT_EQ(ysetdefbff_(&bf, &previous), 256);
  EXPECT_EQ(previous, 256);
  EXPECT_EQ(Ysetdefbf(0), 32);
  int32_t value = 0;
  EXPECT_EQ(ysetbff_(&status, &unit, &value), -4);
  EXPECT_EQ(status, 256);
}

TEST_F(YtraceioTest, EntryPointsByReference) {
  std::string const dir = directory.file("");
  // A 12-character field holding a 9-character name and three blanks.
  std::string const field = "short.trc   ";
  // Moves into the test directory so that the bare relative name lands there.
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  int32_t status = 7, unit = 7, unused = 0;
  ASSERT_EQ(ycrefilf_(&status, &unit, field.data(), &unused, 12), -4);
  EXPECT_EQ(status, 0);
  // The engine's stored name shows that the three trailing blanks were dropped.
  EXPECT_STREQ(Ystg::unitInUse(unit)->stgfn, "short.trc");
  std::vector<int32_t> t = trace();
  int32_t words = 0, record = 0;
  EXPECT_EQ(ywritetrf_(&status, &unit, t.data(), &words, &record), -4);
  std::vector<int32_t> back(72, 0);
  record = 1;
  EXPECT_EQ(yreadtrf_(&status, &unit, back.data(), &words, &record), -4);
  EXPECT_EQ(back[64], t[64]);
  EXPECT_EQ(wrreadtrf_(&status, &unit, back.data(), &words, &record), -4);
  record = 9;
  EXPECT_EQ(yreadtrf_(&status, &unit, back.data(), &words, &record), -5);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(yclosefilf_(&status, &unit, "KEEP", 4), -4);
  EXPECT_TRUE(exists(dir + "/short.trc"));

  std::vector<int32_t> header(64);
  words = 64;
  // The 11-character field holds the same name followed by two blanks.
  ASSERT_EQ(ygetfilf_(&status, &unit, "short.trc  ", header.data(), &words, 11), -4);
  int32_t count = -1;
  // One write was made, so the record count is 1.
  EXPECT_EQ(ygetrecnf_(&unit, &count), 1);
  EXPECT_EQ(count, 1);
  int32_t length = 8, interval = 4, cmp = 3;
  EXPECT_EQ(ycreatetrf_(&length, &interval, &cmp, t.data()), 0);
  // Word 4 of the created trace holds the cmp argument, 3.
  EXPECT_EQ(t[3], 3);
  EXPECT_EQ(Ycreatetr(&length, &interval, &cmp, t.data()), 0);
  char text[16];
  int32_t ints[406];
  float reals[406];
  EXPECT_EQ(Ygethd(&status, &unit, text, 16, ints, reals), 4);  // no text header
  EXPECT_EQ(status, 4);
}

TEST_F(YtraceioTest, NamesTooLongForTheTable) {
  std::string const name(300, 'n');
  int32_t status = 7, unit = 7, unused = 0, ff = 2, df = 21, bf = 0;
  // A 300-character name has no blank, so nameOf fails at its 256th character in each entry point.
  EXPECT_EQ(ycrefilf_(&status, &unit, name.data(), &unused, 300), -5);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ycrefil_fff_(&status, &unit, name.data(), &unused, &ff, &df, &bf, 300), -1);
  EXPECT_EQ(unit, -1);
  EXPECT_EQ(status, 0);
  std::vector<int32_t> header(64);
  int32_t words = 0;
  EXPECT_EQ(ygetfilf_(&status, &unit, name.data(), header.data(), &words, 300), -5);
  EXPECT_EQ(status, 1);
  // A long field holding a short name is fine.
  std::string const padded = directory.file("p") + std::string(280, ' ');
  EXPECT_EQ(ycrefil_fff_(&status, &unit, padded.data(), &unused, &ff, &df, &bf, static_cast<int32_t>(padded.size())),
            unit);
  EXPECT_GE(unit, 0);
}
