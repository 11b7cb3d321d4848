/*
 * Exercises AsciiCollator on small in-memory images, each read with a format that the fixture
 * builds from a short specification string through AsciiTestRelease. The tests check the line,
 * record and blank-line tables, the header and data sizes, the record counts, record-set selection
 * for plain, horizon and shape files, item counting and derived columns. Errors are logged, not
 * thrown: MessageLog collects them, and each take() returns and clears what was logged since the
 * previous call, so a test can expect an exact list of messages or none.
 */
#include "stores/text/AsciiCollator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "stores/text/testing/AsciiTestRelease.h"
#include "utility/testing/MessageLog.h"

namespace {

// The message getBlankLines logs once when a fixed-length format forces a scan of the image for
// line boundaries.
std::string const kRealityCheck =
    "ERROR:AsciiCollator:Programming Reality Check: The format specifies fixed line lengths, but the code is doing "
    "an expensive search for line boundaries.";

// Renders a column list as "(first,last)" pairs so a whole list compares as one string, e.g.
// "(1,4)(5,10)".
std::string ranges(AsciiFormat::RangeList const& list) {
  std::string text;
  for (auto const& r : list) text += "(" + std::to_string(r.first) + "," + std::to_string(r.second) + ")";
  return text;
}

// Renders each span's bytes in brackets; line spans include their line feed, so fixed lines print
// as "[hdr  \n][1 2  \n]".
std::string spans(std::vector<AsciiCollator::Span> const& list) {
  std::string text;
  for (auto const& s : list) text += "[" + std::string(s.first, static_cast<std::size_t>(s.second)) + "]";
  return text;
}

// The fixture owns every format it makes, because a collator keeps its format by reference and the
// format must outlive it.
class AsciiCollatorTest : public ::testing::Test {
 protected:
  // A format from a specification file of that name.
  AsciiFormat& format(std::string const& name, std::string const& specification) {
    // Each call adds a fresh format; the vector holds pointers, so references handed out earlier
    // stay valid when it grows.
    myFormats.emplace_back(new AsciiFormat(release.capi(name, specification)));
    return *myFormats.back();
  }
  // Two attributes A and B, one record per line; header text such as a Header element goes before
  // the record element.
  AsciiFormat& singleLine(std::string const& header = "") {
    return format("single.txf", header + "<SingleLineRecords>A B</SingleLineRecords>");
  }

  AsciiTestRelease release;
  MessageLog log;
  std::vector<std::unique_ptr<AsciiFormat>> myFormats;
};

TEST_F(AsciiCollatorTest, FreeLines) {
  struct Case {
    char const* label;
    std::string image;
    int lines;
    int blanks;
    int maximum;
    std::vector<int> lengths;
  };
  // Lengths count the line feed. A line of one character plus its line feed, or a lone line feed,
  // counts as blank, but a blank last line starts no record, and a last "x" without a line feed is
  // no blank at all.
  std::vector<Case> const cases = {
      {"empty image", "", 0, 0, 0, {}},
      {"one unterminated line", "1 2", 1, 0, 3, {3}},
      {"last line without newline", "1 2\n3 4 5", 2, 0, 5, {4, 5}},
      {"one character counts as blank", "1 2\nx\n3 4\n", 3, 1, 4, {4, 2, 4}},
      {"two blank lines in a row", "1 2\n\n\n3 4\n", 4, 2, 4, {4, 1, 1, 4}},
      {"a blank last line starts no record", "1 2\n\n", 2, 0, 4, {4, 1}},
      {"a last line of one character without newline is no blank", "1 2\nx", 2, 0, 4, {4, 1}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    AsciiCollator collator(c.image.data(), static_cast<int>(c.image.size()), singleLine());
    EXPECT_EQ(collator.getNumberOfLines(), c.lines);
    EXPECT_EQ(collator.getBlankLines().size(), static_cast<std::size_t>(c.blanks));
    EXPECT_EQ(collator.getMaximumLineLength(), c.maximum);
    // Lines are 1-based here, and the line after the last one reports length 0.
    for (int k = 0; k < c.lines; ++k) EXPECT_EQ(collator.getLineLength(k + 1), c.lengths[static_cast<std::size_t>(k)]);
    EXPECT_EQ(collator.getLineLength(c.lines + 1), 0);
    EXPECT_EQ(collator.getFixedLineLength(), 0);
    // Header and data sizes together cover the image, and with no header every line, blank ones
    // included, is a single-line record.
    EXPECT_EQ(collator.getHeaderSize() + collator.getDataSize(), static_cast<int>(c.image.size()));
    EXPECT_EQ(collator.getNumberOfDataRecords(), c.lines);
  }
  EXPECT_TRUE(log.take().empty());
}

TEST_F(AsciiCollatorTest, HeaderLinesAndTheirClamp) {
  // "title\n" and "units\n" take six bytes each, so the header holds 12 bytes and the two data
  // lines the remaining 8.
  std::string const image = "title\nunits\n1 2\n3 4\n";
  AsciiCollator two(image.data(), static_cast<int>(image.size()), singleLine("<Header Lines=\"1-2\">"));
  EXPECT_EQ(two.getLastHeaderLine(), 2);
  EXPECT_EQ(two.getHeaderSize(), 12);
  EXPECT_EQ(two.getDataSize(), 8);
  EXPECT_EQ(two.getFirstDataLine(), 2);
  EXPECT_EQ(two.getLastDataLine(), 3);
  EXPECT_EQ(two.getFirstDataRecord(), image.data() + 12);
  EXPECT_EQ(two.getEndOfData(), image.data() + image.size() - 1);
  // A plain file has a single record set, named DataRecords.
  EXPECT_EQ(std::string(two.getRecordSetName().c_str()), "DataRecords");
  EXPECT_EQ(two.getNumberOfDataRecords(), 2);

  // A header as long as the file, or longer: every line is header, no record.
  for (char const* header : {"<Header Lines=\"1-4\">", "<Header Lines=\"1-6\">"}) {
    SCOPED_TRACE(header);
    AsciiCollator all(image.data(), static_cast<int>(image.size()), singleLine(header));
    // A header ending on the last line and one reaching past it both leave the last header line at
    // the line count, 4.
    EXPECT_EQ(all.getLastHeaderLine(), 4);
    EXPECT_EQ(all.getHeaderSize(), static_cast<int>(image.size()));
    EXPECT_EQ(all.getDataSize(), 0);
    EXPECT_EQ(all.getNumberOfDataRecords(), 0);
  }
}

TEST_F(AsciiCollatorTest, FixedLengthLines) {
  // Each line is six bytes with its line feed; the trailing "rest" has none, so it is no line, yet
  // it still counts toward the data size (28 - 6 = 22 bytes).
  std::string const image = "hdr  \n1 2  \n3 4  \n5 6  \nrest";
  AsciiFormat& fixed = format("fixed.txf", "<Header Lines=\"1-1\"><SingleLineRecords Length=\"FIXED\">A B</SingleLineRecords>");
  AsciiCollator collator(image.data(), static_cast<int>(image.size()), fixed);
  EXPECT_EQ(collator.getFixedLineLength(), 6);
  EXPECT_EQ(collator.getNumberOfLines(), 4);  // the bytes after the last whole line are no line
  EXPECT_EQ(collator.getLineLength(3), 6);
  EXPECT_EQ(collator.getMaximumLineLength(), 6);
  EXPECT_EQ(collator.getHeaderSize(), 6);
  EXPECT_EQ(collator.getDataSize(), static_cast<int>(image.size()) - 6);
  // Records come by arithmetic: 22 data bytes over 6-byte lines give 3 records, dropping the
  // partial tail.
  EXPECT_EQ(collator.getNumberOfDataRecords(), (static_cast<int>(image.size()) - 6) / 6);
  EXPECT_EQ(spans(collator.getLines()), "[hdr  \n][1 2  \n][3 4  \n][5 6  \n]");
  // Nothing has scanned the image yet, so nothing is logged.
  EXPECT_TRUE(log.take().empty());
  // Asking a fixed-length collator for blank lines triggers the scan and its one error message.
  EXPECT_TRUE(collator.getBlankLines().empty());
  EXPECT_EQ(log.take(), std::vector<std::string>{kRealityCheck});
  EXPECT_EQ(collator.getNumberOfLines(), 4);  // the search leaves the arithmetic tables alone
  // A second request reuses the scanned table and logs nothing.
  collator.getBlankLines();
  EXPECT_TRUE(log.take().empty());
}

TEST_F(AsciiCollatorTest, FixedLengthLinesWithoutANewlineAreReadAsFreeLines) {
  // Fixed-length lines need a line feed in the image; without one the image is read as a single
  // free line of seven bytes.
  std::string const image = "1 2 3 4";
  AsciiCollator collator(image.data(), static_cast<int>(image.size()),
                         format("fixed.txf", "<SingleLineRecords Length=\"FIXED\">A B</SingleLineRecords>"));
  EXPECT_EQ(collator.getFixedLineLength(), 0);
  EXPECT_EQ(collator.getNumberOfLines(), 1);
  EXPECT_EQ(collator.getLineLength(1), 7);
  EXPECT_EQ(collator.getNumberOfDataRecords(), 1);
  EXPECT_TRUE(log.take().empty());
}

TEST_F(AsciiCollatorTest, FoldMapRecordsSplitAtTheSeparator) {
  struct Case {
    char const* label;
    std::string data;
    char const* records;
  };
  // Records are the texts ending at each semicolon within a line; text after a line's last
  // semicolon, or a line without any, gives no record, so "1;2\n3;4\n" yields only [1] and [3].
  std::vector<Case> const cases = {
      {"the scan stops at E", "1 2;3 4;END\n", "[1 2][3 4]"},
      {"text after the last separator is no record", "1 2;3 4\n", "[1 2]"},
      {"no separator", "1 2\n", ""},
      {"the search never runs into the next line", "1,1,3;\n2,1,4;2,2,5;\n", "[1,1,3][2,1,4][2,2,5]"},
      {"a separator too close to the line end ends the line", "1;2\n3;4\n", "[1][3]"},
      {"a last line without newline", "1,1,3;2,1,4;", "[1,1,3][2,1,4]"},
  };
  // Makes the bundled specifications available, so describe can build formats from the fold map
  // specification.
  release.installSpecifications();
  int n = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    std::string const image = foldHeader() + c.data;
    // Builds the format for this case's image from the fold map specification under a file name of
    // its own.
    AsciiFormat fold(release.describe("fold" + std::to_string(n++) + ".dat", image, "TovrinFoldMap.txf"));
    AsciiCollator collator(image.data(), static_cast<int>(image.size()), fold);
    EXPECT_EQ(collator.getLastHeaderLine(), 15);
    EXPECT_EQ(spans(collator.getDataRecords()), c.records);
    EXPECT_EQ(std::string(collator.getRecordSetName().c_str()), "coverage");
    EXPECT_EQ(collator.getNumberOfDataRecords(), static_cast<int>(collator.getDataRecords().size()));
  }
  EXPECT_TRUE(log.take().empty());
}

TEST_F(AsciiCollatorTest, SelectingRecordSets) {
  std::string const image = "1 2\n3 4\n";
  AsciiFormat& plain = singleLine();
  AsciiCollator collator(image.data(), static_cast<int>(image.size()), plain);
  EXPECT_EQ(std::string(collator.getRecordSetName().c_str()), "DataRecords");
  // Set numbers are 1-based, so 0 and 2 are both out of range for a one-set file; each request
  // logs and leaves set 1 selected.
  collator.findRecordSet(0);
  collator.findRecordSet(2);
  // Raising the set count of a format without the DYNAMICFORMAT tag does not help: the collator
  // refuses a second set there.
  plain.setNumberOfRecordSets(3);
  collator.findRecordSet(2);
  EXPECT_EQ(log.take(), (std::vector<std::string>{
                            "ERROR:AsciiCollator:Program asked for record set 0 but file contains record sets 1-1.",
                            "ERROR:AsciiCollator:Program asked for record set 2 but file contains record sets 1-1.",
                            "ERROR:AsciiCollator:There is no support yet for multiple record sets in static formats."}));
  EXPECT_EQ(std::string(collator.getRecordSetName().c_str()), "DataRecords");
  EXPECT_EQ(collator.getNumberOfDataRecords(), 2);

  // A dynamic format whose name the collator does not recognise cannot select even set 1 at
  // construction, so no set is current afterwards.
  AsciiFormat& unknown = format("Mine.txf", "<DYNAMICFORMAT><SingleLineRecords>A</SingleLineRecords>");
  AsciiCollator other(image.data(), static_cast<int>(image.size()), unknown);
  EXPECT_EQ(log.take(), std::vector<std::string>{
                            "ERROR:AsciiCollator:There is no support yet for multiple record sets in Mine format."});
  EXPECT_EQ(std::string(other.getRecordSetName().c_str()), "");
  EXPECT_EQ(other.getNumberOfDataRecords(), 0);

  AsciiFormat& none = singleLine();
  // A negative set count makes the constructor's selection of set 1 fail, leaving the empty range
  // 0 to -1.
  none.setNumberOfRecordSets(-5);
  AsciiCollator empty(image.data(), static_cast<int>(image.size()), none);
  EXPECT_EQ(log.take(), std::vector<std::string>{
                            "ERROR:AsciiCollator:Program asked for record set 1 but file contains record sets 1--5."});
  EXPECT_EQ(empty.getFirstDataLine(), 0);
  EXPECT_EQ(empty.getLastDataLine(), -1);
}

TEST_F(AsciiCollatorTest, HorizonSurfaces) {
  // With a horizon format name and the DYNAMICFORMAT tag, each surface starts with a SURFACE line
  // giving its line count and an optional name.
  AsciiFormat& horizon = format("SolvaneHorizon2.txf", "<DYNAMICFORMAT><Header Lines=\"1-2\"><SingleLineRecords>A B C</SingleLineRecords>");
  horizon.setNumberOfRecordSets(2);
  // After two header lines, surface 1 claims three lines (indices 3 to 5), and the lower-case
  // surface line at index 6 starts surface 2 with one line and no name.
  std::string const image = "h\nh\nSURFACE 3 top\n1 2 3\n4 5 6\n7 8 9\nsurface 1\n1 1 1\n";
  AsciiCollator collator(image.data(), static_cast<int>(image.size()), horizon);
  EXPECT_EQ(std::string(collator.getRecordSetName().c_str()), "top");
  EXPECT_EQ(collator.getFirstDataLine(), 3);
  EXPECT_EQ(collator.getLastDataLine(), 5);
  EXPECT_EQ(collator.getNumberOfDataRecords(), 3);
  collator.findRecordSet(2);
  EXPECT_EQ(std::string(collator.getRecordSetName().c_str()), "");
  EXPECT_EQ(collator.getFirstDataLine(), 7);
  EXPECT_EQ(collator.getNumberOfDataRecords(), 1);
  EXPECT_TRUE(log.take().empty());
}

TEST_F(AsciiCollatorTest, HorizonSurfaceScansStopAtTheEndOfTheFile) {
  AsciiFormat& horizon = format("SolvaneHorizon2.txf", "<DYNAMICFORMAT><SingleLineRecords>A B C</SingleLineRecords>");
  horizon.setNumberOfRecordSets(3);
  // Surface 2 claims nine lines but only one follows, so its set is cut to that line with an
  // error; set 3 then lies beyond the file.
  std::string const image = "SURFACE 2 top\n1 2 3\n4 5 6\nSURFACE 9 base\n1 1 1\n";
  AsciiCollator collator(image.data(), static_cast<int>(image.size()), horizon);
  collator.findRecordSet(2);
  EXPECT_EQ(std::string(collator.getRecordSetName().c_str()), "base");
  EXPECT_EQ(collator.getNumberOfDataRecords(), 1);
  // The failed request keeps set 2 selected.
  collator.findRecordSet(3);
  EXPECT_EQ(std::string(collator.getRecordSetName().c_str()), "base");
  EXPECT_EQ(log.take(), (std::vector<std::string>{
                            "ERROR:AsciiCollator:Surface 2 claims 9 lines, but only 1 are left in the file.",
                            "ERROR:AsciiCollator:The horizon file ends before surface 3 of 3.",
                            "ERROR:AsciiCollator:Record set 3 is not in the file."}));

  horizon.setNumberOfRecordSets(1);
  // A surface line without a line count is rejected, so not even set 1 exists.
  std::string const broken = "SURFACE top\n";
  AsciiCollator bad(broken.data(), static_cast<int>(broken.size()), horizon);
  EXPECT_EQ(log.take(), (std::vector<std::string>{
                            "ERROR:AsciiCollator:Line 1 of the horizon file is no surface line with a line count.",
                            "ERROR:AsciiCollator:Record set 1 is not in the file."}));
}

TEST_F(AsciiCollatorTest, ShapeRuns) {
  // Each run of shape lines becomes a set, and property lines (size, colour, opacity, in any
  // letter case) set values carried into the names of later runs.
  AsciiFormat& shapes = format("SolvaneShapes.txf", "<DYNAMICFORMAT><SingleLineRecords>X Y Z</SingleLineRecords>");
  std::string const image = "SIZE 2\nColour 1 0 0\ncircle 1 2 3 4\ncircle 5 6 7 8\nopacity 0.5\nwell 1 2 3 4\n";
  AsciiCollator collator(image.data(), static_cast<int>(image.size()), shapes);
  // The collator writes the number of runs it found back into the format.
  EXPECT_EQ(shapes.getNumberOfRecordSets(), 2);
  // Names read index, shape, size, opacity, then red, green and blue: size 2 and colour 1 0 0 came
  // before the circles, opacity is still 1.
  EXPECT_EQ(std::string(collator.getRecordSetName().c_str()), "1 circle 2 1 1 0 0");
  EXPECT_EQ(collator.getFirstDataLine(), 2);
  EXPECT_EQ(collator.getLastDataLine(), 3);
  EXPECT_EQ(collator.getNumberOfDataRecords(), 2);
  collator.findRecordSet(2);
  // The second run keeps size and colour and takes the new opacity 0.5.
  EXPECT_EQ(std::string(collator.getRecordSetName().c_str()), "2 well 2 0.5 1 0 0");
  EXPECT_EQ(collator.getFirstDataLine(), 5);
  EXPECT_EQ(collator.getLastDataLine(), 5);
  EXPECT_TRUE(log.take().empty());
}

TEST_F(AsciiCollatorTest, ShapeFilesEndingWithAPropertyLine) {
  AsciiFormat& shapes = format("SolvaneShapes.txf", "<DYNAMICFORMAT><SingleLineRecords>X Y Z</SingleLineRecords>");
  // Property lines after the last run reach no run: the spheres keep the defaults size 1, opacity
  // 1 and colour 0 0 0, and an error is logged.
  std::string const image = "sphere 1 2 3\nsphere 4 5 6\ncolor 0 1 0\n";
  AsciiCollator collator(image.data(), static_cast<int>(image.size()), shapes);
  EXPECT_EQ(log.take(), std::vector<std::string>{"ERROR:AsciiCollator:The shape file ends with a property line."});
  EXPECT_EQ(shapes.getNumberOfRecordSets(), 1);
  EXPECT_EQ(std::string(collator.getRecordSetName().c_str()), "1 sphere 1 1 0 0 0");
  EXPECT_EQ(collator.getNumberOfDataRecords(), 2);

  AsciiFormat& only = format("SolvaneShapes.txf", "<DYNAMICFORMAT><SingleLineRecords>X Y Z</SingleLineRecords>");
  std::string const properties = "size 3\n";
  // A file of property lines alone still gets one set, with no records.
  AsciiCollator none(properties.data(), static_cast<int>(properties.size()), only);
  EXPECT_EQ(log.take(), std::vector<std::string>{"ERROR:AsciiCollator:The shape file ends with a property line."});
  EXPECT_EQ(only.getNumberOfRecordSets(), 1);
  EXPECT_EQ(none.getNumberOfDataRecords(), 0);
}

TEST_F(AsciiCollatorTest, RecordCountRules) {
  struct Case {
    char const* label;
    char const* specification;
    std::string image;
    int records;
  };
  // Multi-line records start at blank lines: indices 0 and 3 start records, the blank last line
  // does not. Repeating records count items over attributes, rounded down: 8 items over 3
  // attributes give 2, and no attributes give 0.
  std::vector<Case> const cases = {
      {"fixed-length single-line", "<SingleLineRecords Length=\"FIXED\">A</SingleLineRecords>", "1 \n2 \n3 \n", 3},
      {"single-line", "<SingleLineRecords>A B</SingleLineRecords>", "1 2\n3 4\n5 6\n7 8\n", 4},
      {"multi-line: the blank lines", "<MultiLineRecords>X Y ...</MultiLineRecords>", "\n1 2\n3 4\n\n5 6\n\n", 2},
      {"repeating: items over attributes", "<RepeatingRecords>A B C</RepeatingRecords>", "1 2 3 4\n5 6 7\n8", 2},
      {"repeating without attributes", "<RepeatingRecords></RepeatingRecords>", "1 2 3\n", 0},
  };
  int n = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    AsciiCollator collator(c.image.data(), static_cast<int>(c.image.size()),
                           format("count" + std::to_string(n++) + ".txf", c.specification));
    EXPECT_EQ(collator.getNumberOfDataRecords(), c.records);
  }
  AsciiFormat& checking = format("checking.txf", "<RepeatingRecords>A B</RepeatingRecords>");
  // With number checking only the four numeric items count, and four over two attributes gives 2.
  checking.setCheckingNumbers(true);
  std::string const image = "1 x 2 y 3 4\n";
  AsciiCollator collator(image.data(), static_cast<int>(image.size()), checking);
  EXPECT_EQ(collator.getNumberOfDataRecords(), 2);
  EXPECT_TRUE(log.take().empty());
}

TEST_F(AsciiCollatorTest, CountItems) {
  struct Case {
    std::string text;
    bool check;
    int items;
  };
  // Number checking drops words that are not numbers, such as "a" or a lone ".", while a 400-digit
  // word still counts as one number.
  std::vector<Case> const cases = {
      {"", false, 0},           {"   \n\t", false, 0},         {"1 2 3\n", false, 3},
      {"1 2 3", false, 3},      {"1 a 2 b\n", true, 2},        {"1 a 2 b\n", false, 4},
      {"1e5 -3.5 .\n", true, 2}, {std::string(400, '7') + " x", true, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AsciiCollator::countItems(c.text.data(), c.text.data() + c.text.size(), c.check), c.items);
  }
}

TEST_F(AsciiCollatorTest, ColumnsDerivedFromTheFirstDataLine) {
  // Columns come from the first line after the header: each ends with a word and starts one past
  // the previous word's end, 1-based, so "  12   345" gives 1-4 and 5-10.
  std::string const image = "header line\n  12   345\n1 2\n";
  AsciiCollator collator(image.data(), static_cast<int>(image.size()), singleLine("<Header Lines=\"1-1\">"));
  EXPECT_EQ(ranges(collator.getColumnsList()), "(1,4)(5,10)");
  std::string const last = "7  8";
  // The last word needs no line feed to end a column.
  AsciiCollator unterminated(last.data(), static_cast<int>(last.size()), singleLine());
  EXPECT_EQ(ranges(unterminated.getColumnsList()), "(1,1)(2,4)");
  // An empty image yields no columns.
  AsciiCollator empty("", 0, singleLine());
  EXPECT_EQ(ranges(empty.getColumnsList()), "");
  // Columns given by the format are returned unchanged.
  AsciiCollator given(image.data(), static_cast<int>(image.size()),
                      format("c.txf", "<SingleLineRecords Columns=\"1-3 4-9\">A B</SingleLineRecords>"));
  EXPECT_EQ(ranges(given.getColumnsList()), "(1,3)(4,9)");
}

}  // namespace
