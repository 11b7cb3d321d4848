// The services beside the trace-file records: text-header interpretation,
// the unit dump, the version banner and the test-trace generator.
#include "stores/trace/YstgDiagnostics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stores/trace/Ystgio.h"
#include "stores/trace/testing/TraceFileImage.h"
#include "utility/testing/TestSupport.h"

namespace {

// Counts newline characters, that is, the complete lines printed.
size_t lines(std::string const& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

class YstgDiagnosticsTest : public QuietTest {
 protected:
  void TearDown() override { tracetest::closeEveryUnit(); }

  // A text-header file with the fields, of header length 3300.
  int32_t headerFile(std::vector<std::pair<int, std::string>> fields) {
    // Fields 0, 1 and 3 are always set: the HEADER tag that Ystggethd requires, the format name
    // IEEE, and the header length 3300, which both Ystggethd and recognition read from field 3.
    fields.push_back({0, "HEADER"});
    fields.push_back({1, "IEEE"});
    fields.push_back({3, "3300"});
    std::string const text = tracetest::textFields(fields, 3300);
    // When Ystgopen looks for the first trace header, it rounds the header length up to a multiple
    // of 512, which is 3584 here.
    std::string const path = directory.write("header", tracetest::plainFile(21, {tracetest::record(1, 1, 0x800007, {0})}, 512, false, text));
    // Kept so it can be compared with the text that Ystggethd copies out.
    myText = text;
    return Ystgopen(path.c_str(), 0);
  }

  TestDirectory directory;
  std::string myText;
};

}  // namespace

TEST_F(YstgDiagnosticsTest, TextHeaderFieldsByTheSurveyKind) {
  struct Case {
    std::string kind;
    int32_t expected;
  };
  // A bare "2D" is kind 3, because only a field beginning "2D SEQ" is kind 2.
  for (Case const& c : std::vector<Case>{{"3D LAND", 1}, {"2D SEQ", 2}, {"2D", 3}}) {
    SCOPED_TRACE(c.kind);
    // Field 78 begins with '*' and is skipped, and field 83 does not scan. Fields 394-397 carry
    // three letters before their digits, so reading from the fourth character shows in the
    // results.
    int32_t const unit = headerFile({{42, "17"},
                                     {47, c.kind},
                                     {52, "2.5"},
                                     {70, "-3"},
                                     {73, "73"},
                                     {78, "*78"},
                                     {83, "x"},
                                     {388, "388"},
                                     {394, "ABC1234"},
                                     {395, "SEQ395"},
                                     {396, "DEF396"},
                                     {397, "GHI397"},
                                     {398, "398"},
                                     {401, "4.25"},
                                     {405, "0.5"}});
    ASSERT_GE(unit, 0);
    std::vector<char> text(4000, '\0');
    // -7 marks the entries that Ystggethd leaves alone.
    std::vector<int32_t> ints(406, -7);
    std::vector<float> reals(406, -7.0f);
    // Capacity 4000 covers the 3300-byte header, so the call is accepted.
    ASSERT_EQ(Ystggethd(unit, text.data(), 4000, ints.data(), reals.data()), 0);
    EXPECT_EQ(std::string(text.data(), 3300), myText);
    EXPECT_EQ(ints[3], 3300);
    EXPECT_EQ(ints[42], 17);
    EXPECT_EQ(ints[47], c.expected);
    EXPECT_EQ(reals[52], 2.5f);
    EXPECT_EQ(ints[70], -3);
    EXPECT_EQ(ints[73], 73);
    EXPECT_EQ(ints[78], -7);  // "*": left alone
    EXPECT_EQ(ints[83], -7);  // does not scan
    EXPECT_EQ(ints[388], 388);
    EXPECT_EQ(ints[394], 1234);  // from the fourth character
    // Kind 2 reads 396 from its fourth character but never reads 395 or 405. Kind 3 reads 395 and
    // 397 from their fourth character and nothing from 398 on.
    if (c.expected == 2) {
      EXPECT_EQ(ints[396], 396);
      EXPECT_EQ(ints[395], -7);
      EXPECT_EQ(ints[398], 398);
      EXPECT_EQ(reals[401], 4.25f);
      EXPECT_EQ(reals[405], -7.0f);
    } else if (c.expected == 3) {
      EXPECT_EQ(ints[395], 395);
      EXPECT_EQ(ints[397], 397);
      EXPECT_EQ(ints[398], -7);
      EXPECT_EQ(reals[401], -7.0f);
    } else {
      EXPECT_EQ(ints[396], -7);  // "DEF396" read whole does not scan
      EXPECT_EQ(ints[398], 398);
      EXPECT_EQ(reals[401], 4.25f);
      EXPECT_EQ(reals[405], 0.5f);
    }
    // Ystgopen hands back the unit already holding a name, so the file rewritten in the next
    // iteration is recognised afresh only after this close.
    Ystgclose(unit, 1);
  }
}

TEST_F(YstgDiagnosticsTest, TextHeaderRefusals) {
  int32_t const unit = headerFile({});
  std::vector<char> text(100);
  std::vector<int32_t> ints(406);
  std::vector<float> reals(406);
  // A destination too small for the header length: refused, nothing written past it.
  EXPECT_EQ(Ystggethd(unit, text.data(), 100, ints.data(), reals.data()), 4);
  // Unit 200 is not in use, which gives 1 before anything is read.
  EXPECT_EQ(Ystggethd(200, text.data(), 100, ints.data(), reals.data()), 1);
  // This file has no text header, since its first bytes are neither HEADER nor ERROR, so Ystggethd
  // gives 4.
  std::string const plain =
      directory.write("plain", tracetest::plainFile(21, {tracetest::record(1, 1, 0x800007, {0})}, 512, false));
  int32_t const other = Ystgopen(plain.c_str(), 0);
  EXPECT_EQ(Ystggethd(other, text.data(), 100, ints.data(), reals.data()), 4);
}

TEST_F(YstgDiagnosticsTest, DumpOfAUnit) {
  // File format 1, data format 21 and blocking factor 4; Ystgcreate fixes a 38-byte file header
  // and 4-byte control words, which the lines below check.
  int32_t const unit = Ystgcreate(directory.file("dump").c_str(), 1, 21, 4);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Ystgdumptbl(unit, 1), 0);
  std::string const short_ = capturedStderr();
  EXPECT_EQ(lines(short_), 9u) << short_;
  EXPECT_NE(short_.find("|  File Format     = 1 (TRENN) Data Format = 21\n"), std::string::npos) << short_;
  EXPECT_NE(short_.find("|  File Header Length  = 38 bytes \n"), std::string::npos);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Ystgdumptbl(unit, 2), 0);
  std::string const long_ = capturedStderr();
  // Option 2 adds six lines to the nine printed by option 1.
  EXPECT_EQ(lines(long_), 15u) << long_;
  EXPECT_NE(long_.find("|  First Control Word Length = 4 bytes\n"), std::string::npos);
  // Units that are not in use give -1.
  EXPECT_EQ(Ystgdumptbl(300, 1), -1);
  EXPECT_EQ(Ystgdumptbl(3, 1), -1);
}

TEST_F(YstgDiagnosticsTest, VersionBanner) {
  struct Case {
    int32_t option;
    size_t lines;
  };
  // -1 prints nothing, 0 and 1 print only the banner, 2 adds the V9 line, and 3 adds the eight
  // older lines for ten in all.
  for (Case const& c : std::vector<Case>{{-1, 0}, {0, 1}, {1, 1}, {2, 2}, {3, 10}}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Ystgversion(c.option), 9);
    std::string const printed = capturedStderr();
    EXPECT_EQ(lines(printed), c.lines) << c.option << ": " << printed;
    if (c.lines > 0) {
      // rfind from position 0 checks that the banner is the first line.
      EXPECT_EQ(printed.rfind("KORSAB main version number 9\n", 0), 0u);
    }
  }
}

TEST_F(YstgDiagnosticsTest, TestTraces) {
  // Filled with -1 so that untouched words, such as word 4, stay visible.
  std::vector<int32_t> t(64 + 1000, -1);
  // 4000 / 4 gives 1000 samples, which fill words 64 to 1063.
  EXPECT_EQ(Ystgcreatrace(4000, 4, 12, t.data()), 0);
  EXPECT_EQ(t[0], 3996);
  // Words 1 and 2 count the test traces of the process, earlier cases' included.
  int32_t const made = t[1];
  EXPECT_GE(made, 1);
  EXPECT_EQ(t[2], made);
  EXPECT_EQ(t[3], 12);
  EXPECT_EQ(t[4], -1);
  EXPECT_EQ(t[8], 4);
  EXPECT_EQ(t[9], 4000);
  EXPECT_EQ(t[10], 0x300007);
  EXPECT_EQ(t[12], 0);
  float first, last;
  // The samples are float bit patterns held in int words, so they are copied out rather than
  // converted.
  std::memcpy(&first, &t[64], 4);
  std::memcpy(&last, &t[1063], 4);
  // For CMP 12 the samples run from 12 * 10000 + 1 to 12 * 10000 + 1000.
  EXPECT_EQ(first, 120001.0f);
  EXPECT_EQ(last, 121000.0f);
  // Word 8 is 4, below 65, so Ystggetnos gives 4000 / 4.
  EXPECT_EQ(Ystggetnos(t.data()), 1000);
  Ystgcreatrace(8, 4, 1, t.data());
  // A second trace advances the process-wide counter by exactly one.
  EXPECT_EQ(t[1], made + 1);
  // Interval 0 makes the sample count 0, so only header words are written.
  EXPECT_EQ(Ystgcreatrace(8, 0, 1, t.data()), 0);  // no sample interval: no samples
}
