/*
 * Checks how AsciiFormat reads a specification file: the tag grammar and its error reports, the
 * dynamic tag, a missing file, writing a specification and parsing it back, the setters that keep
 * layout, columns, formats and attributes in step, and the number test. Each test writes its
 * specifications through the release fixture and reads the reports from the message log, whose
 * take() also empties it, so each case compares only its own messages. The helpers turn attribute,
 * range and format lists into strings, so one EXPECT_EQ compares a whole list.
 */
#include "stores/text/AsciiFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stores/text/testing/AsciiTestRelease.h"
#include "utility/testing/MessageLog.h"
#include "utility/testing/TestDirectory.h"

namespace {

// Reported when the Columns count differs from the attribute count; the columns are then dropped,
// so the columns list stays empty.
std::string const kColumnsMessage =
    "ERROR:AsciiFormat::myParseRecordsTag:Format specification error: there should be the same number of columns "
    "as attributes.\nThe specification will be cleaned by ignoring the columns and reverting to dynamic reading.";
// Reported when the Formats count differs from the attribute count; the attributes still take the
// formats there are, in order, and the formats list is then emptied.
std::string const kFormatsMessage =
    "ERROR:AsciiFormat::myParseRecordsTag:Format specification error: there should be the same number of formats "
    "as attributes.\nThe specification will be cleaned by ignoring the formats and assuming defaults.";

// "NAME:type:length" for every attribute, blank-separated.
std::string attributes(AsciiFormat const& format) {
  std::string text;
  for (Attribute const& a : format.getAttributeList()) {
    if (!text.empty()) text += ' ';
    // VARIABLE_LENGTH prints as "var", so "X:12:var" is a variable-length float64 X.
    text += std::string(a.getName().c_str()) + ":" + std::to_string(a.getDataType()) + ":" +
            (a.getLength() == Attribute::VARIABLE_LENGTH ? std::string("var") : std::to_string(a.getLength()));
  }
  return text;
}

std::string ranges(AsciiFormat::RangeList const& list) {
  std::string text;
  // Each pair prints as "(first,last)", side by side, e.g. "(1,3)(10,12)"; an empty list gives an
  // empty string.
  for (auto const& r : list) text += "(" + std::to_string(r.first) + "," + std::to_string(r.second) + ")";
  return text;
}

std::string types(std::vector<DataType> const& list) {
  std::string text;
  // Every type number is followed by a blank, so two formats give "11 5 " and no formats give "".
  for (DataType t : list) text += std::to_string(t) + " ";
  return text;
}

// One parsing case: the specification text and the expected layout, fixed-length flag, attributes,
// columns, formats, header ranges and reports.
struct GrammarCase {
  char const* label;
  std::string specification;
  int layout;  // 0, 1, 2 as RecordLayout
  bool fixed;
  char const* attributes;
  char const* columns;
  char const* formats;
  char const* header;
  std::vector<std::string> messages;
};

// Maps the three layout predicates to their RecordLayout values; 0 means none holds, which is the
// repeating layout.
int layoutOf(AsciiFormat const& f) {
  if (f.areRecordsSingleLine()) return 1;
  if (f.areRecordsMultiLine()) return 2;
  if (f.areLinesMultiRecord()) return 3;
  return 0;
}

class AsciiFormatTest : public ::testing::Test {
 protected:
  AsciiTestRelease release;
  MessageLog log;
};

// The cases pin the edges of the grammar: tag names and keys match in any case, and a key may sit
// inside a longer word; FIXED must fill the quotes exactly; a records tag runs to the next tag or
// to the end; the last records tag wins, and one without arguments keeps the earlier fixed-length
// flag; text after a NUL is ignored.
TEST_F(AsciiFormatTest, ParsesSpecificationsByTheGrammar) {
  // Type numbers here: 12 is float64, both the default and what F64 gives, 11 is F32, 5 is I32 and
  // 7 is I64. "3-7" is (3,7), a lone "5" is (5,0) and "-4" is (0,4). An empty Lines value takes
  // the text up to the next quote, whose two words give (0,0) each. A defined name such as INLINE
  // keeps its own type and takes no format, so X gets the first one.
  std::vector<GrammarCase> const cases = {
      {"empty", "", 1, false, "", "", "", "", {}},
      {"no tags", "just some words", 1, false, "", "", "", "", {}},
      {"tag names and keys in any case", "<header LINES=\"1-3 10-12\"></HEADER><singlelinerecords>A B</singlelinerecords>",
       1, false, "A:12:1 B:12:1", "", "", "(1,3)(10,12)", {}},
      {"key anywhere in the tag", "<Header xlinesy=\"4\">", 1, false, "", "", "", "(4,0)", {}},
      {"ranges 3-7, 5 and -4", "<Header Lines=\"3-7 5 -4\">", 1, false, "", "", "", "(3,7)(5,0)(0,4)", {}},
      {"repeated Header tags accumulate", "<Header Lines=\"1\"><Header Lines=\"2-3\">", 1, false, "", "", "",
       "(1,0)(2,3)", {}},
      {"Header without arguments", "<Header>", 1, false, "", "", "", "", {}},
      {"an empty value is no value: the closing quote lies further on", "<Header Lines=\"\" x=\"7\">", 1, false, "",
       "", "", "(0,0)(0,0)", {}},
      {"an empty value without a further quote", "<Header Lines=\"\">", 1, false, "", "", "", "", {}},
      {"Length FIXED in any case", "<MultiLineRecords Length=\"fixed\">A</MultiLineRecords>", 2, true, "A:12:1", "",
       "", "", {}},
      {"Length with a blank before the closing quote",
       "<SingleLineRecords Length=\"FIXED \">A</SingleLineRecords>", 1, false, "A:12:1", "", "", "", {}},
      {"columns and formats", "<SingleLineRecords Columns=\"1-10 11-20\" Formats=\"f32 I32\">A B</SingleLineRecords>",
       1, false, "A:11:1 B:5:1", "(1,10)(11,20)", "11 5 ", "", {}},
      {"all four formats", "<RepeatingRecords Formats=\"F32 I32 F64 i64\">A B C D</RepeatingRecords>", 0, false,
       "A:11:1 B:5:1 C:12:1 D:7:1", "", "11 5 12 7 ", "", {}},
      {"unknown format", "<SingleLineRecords Formats=\"F32 Q8\">A B</SingleLineRecords>", 1, false, "A:11:1 B:12:1",
       "", "11 12 ", "", {"ERROR:AsciiFormat:Unknown format."}},
      {"variable length", "<MultiLineRecords>X ... Y</MultiLineRecords>", 2, false, "X:12:var Y:12:1", "", "", "",
       {}},
      {"repeated names become their ordinal", "<SingleLineRecords>X Y X</SingleLineRecords>", 1, false,
       "X:12:1 Y:12:1 3:12:1", "", "", "", {}},
      {"a defined name takes its definition and no format",
       "<SingleLineRecords Formats=\"f32 i32\">INLINE X</SingleLineRecords>", 1, false, "INLINE:5:1 X:11:1", "",
       "11 5 ", "", {}},
      {"column count mismatch", "<SingleLineRecords Columns=\"1-2 3-4 5-6\">A B</SingleLineRecords>", 1, false,
       "A:12:1 B:12:1", "", "", "", {kColumnsMessage}},
      {"format count mismatch", "<SingleLineRecords Formats=\"f32\">A B</SingleLineRecords>", 1, false,
       "A:11:1 B:12:1", "", "", "", {kFormatsMessage}},
      {"both mismatches", "<SingleLineRecords Columns=\"1-2\" Formats=\"i32\">A B</SingleLineRecords>", 1, false,
       "A:5:1 B:12:1", "", "", "", {kColumnsMessage, kFormatsMessage}},
      {"the last records tag wins; no arguments keep the fixed-length flag",
       "<SingleLineRecords Length=\"FIXED\" Columns=\"1-3\">A</SingleLineRecords>"
       "<MultiLineRecords>B C</MultiLineRecords>",
       2, true, "B:12:1 C:12:1", "", "", "", {}},
      {"comments and text outside tags", "note <!-- a Lines=\"9\" comment --> <Comment>Header Lines</Comment>"
       "<SingleLineRecords>A</SingleLineRecords> trailing words",
       1, false, "A:12:1", "", "", "", {}},
      {"a records tag without a later tag runs to the end", "<RepeatingRecords>A B", 0, false, "A:12:1 B:12:1", "",
       "", "", {}},
      {"a tag that never closes", "<SingleLineRecords>A</SingleLineRecords><Header Lines=\"2-5\"", 1, false,
       "A:12:1", "", "", "(2,5)", {}},
      {"the specification ends at a NUL", std::string("<SingleLineRecords>A</SingleLineRecords>\0<Header Lines=\"1\">", 59),
       1, false, "A:12:1", "", "", "", {}},
  };
  int n = 0;
  for (GrammarCase const& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case is written to a file of its own name before it is parsed.
    AsciiFormat format(release.capi("grammar" + std::to_string(n++) + ".txf", c.specification));
    EXPECT_EQ(layoutOf(format), c.layout);
    EXPECT_EQ(format.hasFixedLengthLines(), c.fixed);
    EXPECT_EQ(attributes(format), c.attributes);
    EXPECT_EQ(ranges(format.getColumnsList()), c.columns);
    EXPECT_EQ(format.hasFixedColumns(), std::string(c.columns) != "");
    EXPECT_EQ(types(format.getFormatsList()), c.formats);
    EXPECT_EQ(ranges(format.getHeaderRangesList()), c.header);
    EXPECT_FALSE(format.isDynamic());
    // take() hands over the reports made so far, so each case compares only what its own text
    // caused.
    EXPECT_EQ(log.take(), c.messages);
  }
}

// The first word is cut to 255 characters with one report, and the next word is parsed as usual.
TEST_F(AsciiFormatTest, LongWordsAreCutWithAReport) {
  AsciiFormat format(release.capi("long.txf", "<SingleLineRecords>" + std::string(300, 'A') + " B</SingleLineRecords>"));
  EXPECT_EQ(attributes(format), std::string(255, 'A') + ":12:1 B:12:1");
  EXPECT_EQ(log.take(), std::vector<std::string>{"ERROR:AsciiFormat:A word longer than 255 characters was cut to that length."});
}

// The dynamicformat tag matches in any case and its arguments are ignored; "X ..." makes X
// variable-length, which is what areRecordsVariableLength tests on the first attribute.
TEST_F(AsciiFormatTest, DynamicFormatTagAndVariableLength) {
  AsciiFormat format(release.capi("d.txf", "<dynamicformat with=\"args\"><MultiLineRecords>X ...</MultiLineRecords>"));
  EXPECT_TRUE(format.isDynamic());
  EXPECT_TRUE(format.areRecordsVariableLength());
  AsciiFormat plain(release.capi("p.txf", "<SingleLineRecords>X Y</SingleLineRecords>"));
  EXPECT_FALSE(plain.isDynamic());
  EXPECT_FALSE(plain.areRecordsVariableLength());
}

// A file that cannot be opened gives float64 X, Y and Z without any report, and the given name is
// kept.
TEST_F(AsciiFormatTest, AMissingSpecificationGivesXYZ) {
  AsciiFormat format(hFilename("/nonexistent/dir/none.txf"));
  EXPECT_EQ(attributes(format), "X:12:1 Y:12:1 Z:12:1");
  EXPECT_TRUE(format.getHeaderRangesList().empty());
  EXPECT_EQ(std::string(format.getFilename().c_str()), "/nonexistent/dir/none.txf");
  EXPECT_TRUE(log.take().empty());
}

// The record header item follows the specification's name alone: an empty SolvaneShapes.txf has
// one, and an empty file of another name has none.
TEST_F(AsciiFormatTest, TheShapesSpecificationHasOneRecordHeaderItem) {
  EXPECT_EQ(AsciiFormat(release.capi("SolvaneShapes.txf", "")).getNumberOfRecordHeaderItems(), 1);
  EXPECT_EQ(AsciiFormat(release.capi("Other.txf", "")).getNumberOfRecordHeaderItems(), 0);
}

// write puts each tag on its own line, closes Header, and writes Length, Columns and Formats in
// that order; parsing the written file gives back the same lists and flags.
TEST_F(AsciiFormatTest, WriteThenParseGivesTheSameDescription) {
  AsciiFormat format(release.capi(
      "w.txf", "<Header Lines=\"1-2\"></Header>\n<SingleLineRecords Length=\"FIXED\" Columns=\"1-10 11-20\" "
               "Formats=\"f64 i32\">A B</SingleLineRecords>\n"));
  hFilename const target(release.localPath("written.txf").c_str());
  format.write(target);
  // After write, the format's file name is the file just written.
  EXPECT_EQ(std::string(format.getFilename().c_str()), release.localPath("written.txf"));
  EXPECT_EQ(TestDirectory::read(release.localPath("written.txf")),
            "<Header Lines=\"1-2\"></Header>\n"
            "<SingleLineRecords Length=\"FIXED\" Columns=\"1-10 11-20\" Formats=\"f64 i32\">A B</SingleLineRecords>\n");
  AsciiFormat back(target);
  EXPECT_EQ(attributes(back), attributes(format));
  EXPECT_EQ(ranges(back.getColumnsList()), "(1,10)(11,20)");
  EXPECT_EQ(types(back.getFormatsList()), types(format.getFormatsList()));
  EXPECT_EQ(ranges(back.getHeaderRangesList()), "(1,2)");
  EXPECT_TRUE(back.hasFixedLengthLines());
  EXPECT_TRUE(back.areRecordsSingleLine());

  // A variable-length attribute is written with "..." after its name, and a layout without
  // arguments is written as a bare tag.
  AsciiFormat variable(release.capi("v.txf", "<MultiLineRecords>X Y ...</MultiLineRecords>"));
  variable.write(hFilename(release.localPath("v2.txf").c_str()));
  EXPECT_EQ(TestDirectory::read(release.localPath("v2.txf")), "<MultiLineRecords>X Y ...</MultiLineRecords>\n");
  AsciiFormat repeating(release.capi("r.txf", "<RepeatingRecords>X</RepeatingRecords>"));
  repeating.write(hFilename(release.localPath("r2.txf").c_str()));
  EXPECT_EQ(TestDirectory::read(release.localPath("r2.txf")), "<RepeatingRecords>X</RepeatingRecords>\n");
  EXPECT_TRUE(log.take().empty());
}

TEST_F(AsciiFormatTest, WritingToAFileThatCannotBeCreatedIsFatal) {
  AsciiFormat format(release.capi("x.txf", "<SingleLineRecords>A</SingleLineRecords>"));
  // A target that cannot be created raises UtlExcept.
  EXPECT_THROW(format.write(hFilename("/nonexistent/dir/out.txf")), UtlExcept);
}

TEST_F(AsciiFormatTest, LastHeaderLine) {
  // The last line of the last range is what counts: "1-3 10-12" gives 12, and no Header tag gives
  // 0.
  EXPECT_EQ(AsciiFormat(release.capi("h1.txf", "<Header Lines=\"1-3 10-12\">")).getLastHeaderLine(), 12);
  EXPECT_EQ(AsciiFormat(release.capi("h2.txf", "<SingleLineRecords>A</SingleLineRecords>")).getLastHeaderLine(), 0);
}

TEST_F(AsciiFormatTest, SetNumberOfAttributesCutsAndExtendsTogether) {
  AsciiFormat format(release.capi(
      "n.txf", "<SingleLineRecords Columns=\"1-4 5-8 9-12\" Formats=\"i32 i32 i32\">A B C</SingleLineRecords>"));
  // Cutting to 2 drops the third attribute, column pair and format together.
  format.setNumberOfAttributes(2);
  EXPECT_EQ(attributes(format), "A:5:1 B:5:1");
  EXPECT_EQ(ranges(format.getColumnsList()), "(1,4)(5,8)");
  EXPECT_EQ(types(format.getFormatsList()), "5 5 ");
  // Extending to 4 adds float64 attributes named 3 and 4, each with the column pair (n,n) of its
  // 1-based position and format 12.
  format.setNumberOfAttributes(4);
  EXPECT_EQ(attributes(format), "A:5:1 B:5:1 3:12:1 4:12:1");
  EXPECT_EQ(ranges(format.getColumnsList()), "(1,4)(5,8)(3,3)(4,4)");
  EXPECT_EQ(types(format.getFormatsList()), "5 5 12 12 ");

  // Without columns or formats, extending adds attributes only, and both lists stay empty.
  AsciiFormat loose(release.capi("m.txf", "<SingleLineRecords>A</SingleLineRecords>"));
  loose.setNumberOfAttributes(3);
  EXPECT_EQ(attributes(loose), "A:12:1 2:12:1 3:12:1");
  EXPECT_FALSE(loose.hasFixedColumns());
  EXPECT_TRUE(loose.getFormatsList().empty());
}

TEST_F(AsciiFormatTest, AttributeInitialForColumn) {
  // Column ranges are inclusive; column 5 lies between the two pairs and column 10 lies past the
  // last, so both give a blank. The initial is lower-cased from the name.
  AsciiFormat format(release.capi("i.txf", "<SingleLineRecords Columns=\"1-4 6-9\">Xval Yval</SingleLineRecords>"));
  EXPECT_EQ(format.getAttributeInitialForColumn(1), 'x');
  EXPECT_EQ(format.getAttributeInitialForColumn(4), 'x');
  EXPECT_EQ(format.getAttributeInitialForColumn(5), ' ');
  EXPECT_EQ(format.getAttributeInitialForColumn(9), 'y');
  EXPECT_EQ(format.getAttributeInitialForColumn(10), ' ');
  EXPECT_EQ(AsciiFormat(release.capi("j.txf", "<SingleLineRecords>A</SingleLineRecords>")).getAttributeInitialForColumn(1),
            ' ');
}

TEST_F(AsciiFormatTest, LayoutSettersKeepTheDescriptionConsistent) {
  AsciiFormat format(release.capi("s.txf", "<RepeatingRecords>A B</RepeatingRecords>"));
  // Fixed-length lines turn repeating records into single-line ones.
  format.setLinesAreFixedLength(true);
  EXPECT_TRUE(format.areRecordsSingleLine());
  format.setColumnsList({{1, 2}, {3, 4}});
  format.setColumns(1, 5, 6);
  // Position 7 has no pair, so this call changes nothing.
  format.setColumns(7, 1, 1);
  EXPECT_EQ(ranges(format.getColumnsList()), "(1,2)(5,6)");
  // Turning single-line off makes records multi-line and drops the fixed-length flag and the
  // columns.
  format.setRecordsAreSingleLine(false);
  EXPECT_TRUE(format.areRecordsMultiLine());
  EXPECT_FALSE(format.hasFixedLengthLines());
  EXPECT_FALSE(format.hasFixedColumns());
  format.setRecordsAreVariableLength(true);
  EXPECT_EQ(attributes(format), "A:12:var B:12:var");
  // The new name is stored upper-cased.
  format.setAttributeName(1, "other");
  EXPECT_EQ(attributes(format), "A:12:var OTHER:12:var");
}

// Points may appear any number of times and no digit is needed, so "1.2.3", "." and a lone sign
// pass; a blank is allowed only after the sign; tabs at the ends are stripped; exponents, doubled
// signs, empty or blank text and a null pointer fail.
TEST(AsciiFormatNumberTest, IsNumber) {
  struct Case {
    char const* text;
    bool number;
  };
  std::vector<Case> const cases = {{"12", true},   {"-3.5", true}, {"1.2.3", true}, {".", true},    {"-", true},
                                   {"+", true},    {"- 7", true},  {" 42 ", true},  {"3.", true},   {"\t8\t", true},
                                   {"4 2", false}, {"4\t2", false}, {"1e5", false}, {"abc", false}, {"", false},
                                   {"  ", false},  {"--1", false}, {nullptr, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "(null)" : c.text);
    EXPECT_EQ(AsciiFormat::isNumber(c.text), c.number);
  }
}

}  // namespace
