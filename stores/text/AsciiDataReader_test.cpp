/*
 * Tests the reader over in-memory images: the fixture builds a format from a specification text,
 * copies the image into a string that a collator reads in place, and makes a reader over both, so
 * a test can change the image between reads. Test cases cover each reading strategy, the
 * conversion of item forms against the C library, a fold map read through its grid, int64 and
 * string items, number checking, over-long items, variable-length records and each refused read.
 * Messages go to the log, which a test takes and compares, so every test that reads without errors
 * also expects an empty log.
 */
#include "stores/text/AsciiDataReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "geometry/BinPos.h"
#include "stores/text/AsciiCollator.h"
#include "stores/text/AsciiFormat.h"
#include "stores/text/AsciiStrategicReader.h"
#include "stores/text/testing/AsciiTestRelease.h"
#include "utility/testing/MessageLog.h"
#include "utility/testing/TestSupport.h"

namespace {

class AsciiDataReaderTest : public ::testing::Test {
 protected:
  // A reader over the image by a format from a specification text.
  AsciiDataReader& reader(std::string const& specification, std::string const& image) {
    // The format file is released under the name spec.txf and parsed from it, so each call gives a
    // fresh format.
    return readerFor(new AsciiFormat(release.capi("spec.txf", specification)), image);
  }
  // The reader is rebuilt last because it refers to both the format and the collator; resetting
  // myFormat first would leave an earlier collator and reader pointing at the freed format until
  // they too are reset below.
  AsciiDataReader& readerFor(AsciiFormat* format, std::string const& image) {
    myFormat.reset(format);
    myImage = image;
    // The collator reads myImage in place, so tests that overwrite myImage change what a reparse
    // would see.
    myCollator.reset(new AsciiCollator(myImage.data(), static_cast<int>(myImage.size()), *myFormat));
    myReader.reset(new AsciiDataReader(*myCollator, *myFormat));
    return *myReader;
  }
  // Every record of the named attribute of the format, read as numbers.
  std::vector<double> values(char const* name) {
    // Attributes compare by name here, so the probe's float64 type finds the format's attribute of
    // any type, whose own type then passes the reader's type check.
    Attribute a = *std::find(myFormat->getAttributeList().begin(), myFormat->getAttributeList().end(),
                             Attribute(name, "", hFLOAT64, 1, 0.0, 0.0));
    unsigned int const n = static_cast<unsigned int>(myReader->getNumberOfRecords());
    myReader->read(a, 1, n);
    std::vector<double> v;
    for (unsigned int i = 1; i <= a.getNInstances(); ++i) v.push_back(a.getValue(i));
    return v;
  }

  AsciiTestRelease release;
  MessageLog log;
  std::unique_ptr<AsciiFormat> myFormat;
  std::string myImage;
  std::unique_ptr<AsciiCollator> myCollator;
  std::unique_ptr<AsciiDataReader> myReader;
};

// Each reading strategy on a small file: the first read fills every
// attribute, a second read copies without parsing the text again (the
// image is overwritten between them).
TEST_F(AsciiDataReaderTest, EveryStrategyReadsEveryAttributeInOnePass) {
  struct Case {
    char const* label;
    std::string specification;
    std::string image;
    std::vector<double> a;
    std::vector<double> b;
  };
  std::string const columns = "Columns=\"1-4 5-9\" Formats=\"I32 F64\"";
  std::vector<Case> const cases = {
      {"fixed columns on fixed-length lines",
       "<Header Lines=\"1-1\"></Header><SingleLineRecords Length=\"FIXED\" " + columns + ">A B</SingleLineRecords>",
       "HEADER123\n  12  1.5\n  -3 22.0\n", {12, -3}, {1.5, 22}},
      {"fixed columns on free lines", "<SingleLineRecords " + columns + ">A B</SingleLineRecords>",
       "  12  1.5\n  -3 22.5 extra\n   7\n", {12, -3, 7}, {1.5, 22.5, 0}},
      {"words on fixed-length lines", "<SingleLineRecords Length=\"FIXED\">A B</SingleLineRecords>",
       "1 2.5   \n3  4    \n5       \n", {1, 3, 5}, {2.5, 4, 5}},
      {"words on free lines", "<SingleLineRecords>A B</SingleLineRecords>", "1 2\n30 40 50\n6\n", {1, 30, 6},
       {2, 40, 6}},
      {"records as a stream of items", "<RepeatingRecords>A B</RepeatingRecords>", "1 2 3\n\n4\n5 6\n", {1, 3, 5},
       {2, 4, 6}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    reader(c.specification, c.image);
    EXPECT_EQ(values("A"), c.a);
    // Every digit becomes 8 after the first read; the later reads still match the first values,
    // which proves they copy from the buffer filled by the first read instead of parsing the text
    // again.
    std::replace_if(myImage.begin(), myImage.end(), [](char ch) { return ch >= '0' && ch <= '9'; }, '8');
    EXPECT_EQ(values("B"), c.b);
    EXPECT_EQ(values("A"), c.a);
  }
  EXPECT_TRUE(log.take().empty());
}

// Items of every form through the word and the column strategies: as
// float64 and float32 each reads as strtod()/strtof() read it (bit for
// bit), as int32 as strtoll() reads it; an item that does not convert
// reads as 0. Columns keep their blanks, before and after the item.
TEST_F(AsciiDataReaderTest, NumberFormsReadAsTheCLibraryReadsThem) {
  std::vector<std::string> const items = {"1.5",      "+2",     "-.5",     "7.",    "1e400",    "-1e400",
                                          "1e-400",   "0x1p3",  "inf",     "-nan",  "x",        "-",
                                          "+-1",      "1d3",    "12abc",   "4.9e-324", "3.5e38", "1e-46",
                                          "400123.5", "6000999", "1" + std::string(300, '0')};
  // Word items are cut to the reader's item size before conversion, so the expected value of the
  // 301-character item comes from its first MAX_ITEM characters.
  auto cut = [](std::string const& item) { return item.substr(0, AsciiStrategicReader::MAX_ITEM); };
  // In columns: the item's first 12 characters, right-aligned in the first
  // column, left-aligned in the second.
  auto rightAligned = [](std::string const& item) { return std::string(12 - item.size(), ' ') + item; };
  std::string words, columns;
  for (std::string const& item : items) {
    words += item + " " + item + " " + item + "\n";
    std::string const c = item.substr(0, 12);
    // Column A and column C both read positions 1 to 12, the right-aligned copy, and column B
    // reads positions 13 to 24, the left-aligned copy with blanks after it.
    columns += rightAligned(c) + c + std::string(12 - c.size(), ' ') + "\n";
  }
  struct Case {
    char const* label;
    std::string specification;
    std::string image;
    bool inColumns;
  };
  std::vector<Case> const cases = {
      {"words", "<SingleLineRecords Formats=\"F64 F32 I32\">A B C</SingleLineRecords>", words, false},
      {"columns", "<SingleLineRecords Columns=\"1-12 13-24 1-12\" Formats=\"F64 F32 I32\">A B C</SingleLineRecords>",
       columns, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    reader(c.specification, c.image);
    unsigned int const n = static_cast<unsigned int>(items.size());
    ASSERT_EQ(myReader->getNumberOfRecords(), static_cast<int>(n));
    std::list<Attribute> attributes = myFormat->getAttributeList();
    for (Attribute& a : attributes) myReader->read(a, 1, n);
    Attribute const& a = attributes.front();
    Attribute const& b = *std::next(attributes.begin());
    Attribute const& i32 = attributes.back();
    for (unsigned int k = 0; k < n; ++k) {
      std::string const item = cut(items[k]);
      // Column items keep their blanks, so the expected value is converted from the same padded
      // text the column holds; strtod and strtoll skip the leading blanks.
      std::string const left = c.inColumns ? rightAligned(item.substr(0, 12)) : item;
      std::string const right = c.inColumns ? item.substr(0, 12) : item;
      SCOPED_TRACE(item);
      char* stop = nullptr;
      double d = std::strtod(left.c_str(), &stop);
      // strtod leaves stop at the start when nothing converts, as for "x" or "-", and the reader
      // stores 0 then.
      if (stop == left.c_str()) d = 0.0;
      float f = std::strtof(right.c_str(), &stop);
      if (stop == right.c_str()) f = 0.0f;
      long long i = std::strtoll(left.c_str(), &stop, 10);
      if (stop == left.c_str()) i = 0;
      double const gotD = a.getFloat64(k + 1);
      float const gotF = b.getFloat32(k + 1);
      // Bits are compared, so a NaN or a signed zero must match exactly, which == would not check.
      EXPECT_EQ(std::memcmp(&gotD, &d, sizeof d), 0) << gotD << " for " << d;
      EXPECT_EQ(std::memcmp(&gotF, &f, sizeof f), 0) << gotF << " for " << f;
      // The reader clamps to the int32 range; in columns the long item is cut to "100000000000",
      // which strtoll reads as 100000000000 and clamps to 2147483647.
      EXPECT_EQ(i32.getInt32(k + 1), static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, i))));
    }
  }
  // The long item's three words; its columns are short.
  EXPECT_EQ(log.take(), (std::vector<std::string>{
                            "ERROR:AsciiDataReader:3 items longer than 255 characters were cut to that length."}));
}

TEST_F(AsciiDataReaderTest, FoldMapThroughItsGrid) {
  release.installSpecifications();
  StoreDescription const d =
      release.describe("fold.txt", foldHeader() + "1,1,5;2,1,7;3,2,9;\n", "TovrinFoldMap.txf");
  readerFor(new AsciiFormat(d), foldHeader() + "1,1,5;2,1,7;3,2,9;\n");
  ASSERT_EQ(myReader->getNumberOfRecords(), 3);
  // First crossline 11 by 2, first inline -11 by 1.
  EXPECT_EQ(values("INLINE"), (std::vector<double>{-11, -11, -10}));
  EXPECT_EQ(values("CROSSLINE"), (std::vector<double>{11, 13, 15}));
  EXPECT_EQ(values("CMP.FOLD"), (std::vector<double>{5, 7, 9}));
  CMPBasicGrid const& grid = static_cast<AsciiFormat const&>(*myFormat).getCMPBasicGrid();
  std::vector<double> x, y;
  for (auto const& bin : {BinPos(-11, 11), BinPos(-11, 13), BinPos(-10, 15)}) {
    x.push_back(grid.convertBinToSurvey(bin).getX());
    y.push_back(grid.convertBinToSurvey(bin).getY());
  }
  // Coordinates are compared with the grid's own conversion of the same bins, so they must match
  // it bit for bit.
  EXPECT_EQ(values("XCOORD"), x);
  EXPECT_EQ(values("YCOORD"), y);
}

TEST_F(AsciiDataReaderTest, Int64ItemsKeepEveryDigit) {
  // -9007199254740993 is minus (2^53 + 1), which a double cannot hold, so reading it exactly shows
  // int64 items do not pass through double.
  reader("<SingleLineRecords Formats=\"I64\">BIG</SingleLineRecords>", "12345678901234\n-9007199254740993\n");
  Attribute big = myFormat->getAttributeList().front();
  myReader->read(big, 1, 2);
  EXPECT_EQ(big.getInt64(1), 12345678901234LL);
  EXPECT_EQ(big.getInt64(2), -9007199254740993LL);
}

TEST_F(AsciiDataReaderTest, StringCutsKeepTheirBlanks) {
  release.releaseDefinitions("LABEL HSTRING 1\n");
  // Line one gives columns "  1" and " a  b ", the line end cutting the 4-10 column at position 9;
  // line two gives "xyz".
  reader("<SingleLineRecords Columns=\"1-3 4-10\">A LABEL</SingleLineRecords>", "  1 a  b \n  2xyz\n");
  Attribute label = myFormat->getAttributeList().back();
  ASSERT_EQ(label.getDataType(), hSTRING);
  myReader->read(label, 1, 2);
  EXPECT_EQ(testText(label.getString(1)), " a  b ");
  EXPECT_EQ(testText(label.getString(2)), "xyz");
}

// With number checking on, 12abc stores 12 and counts once; x5 does not
// convert and leaves 0. One report after the pass, none on later reads.
TEST_F(AsciiDataReaderTest, NumberCheckingCountsAndReportsAfterThePass) {
  reader("<SingleLineRecords Formats=\"I32 I32\">A B</SingleLineRecords>", "12abc 3\n4 x5\n");
  // Checking is switched on after the reader exists but before the first read, which is when the
  // pass counts.
  myFormat->setCheckingNumbers(true);
  EXPECT_EQ(values("A"), (std::vector<double>{12, 4}));
  EXPECT_EQ(log.take(), (std::vector<std::string>{
                            "ERROR:AsciiDataReader:2 non-numerical items were encountered during the data input."}));
  // B comes from the buffer filled by the first read, so x5 still reads 0 but the count is not
  // reported again.
  EXPECT_EQ(values("B"), (std::vector<double>{3, 0}));
  EXPECT_TRUE(log.take().empty());
}

TEST_F(AsciiDataReaderTest, ItemsLongerThanTheItemSizeAreCutAndReported) {
  reader("<SingleLineRecords>A</SingleLineRecords>", "1" + std::string(300, '0') + "\n");
  values("A");
  EXPECT_EQ(log.take(), (std::vector<std::string>{
                            "ERROR:AsciiDataReader:1 items longer than 255 characters were cut to that length."}));
}

// Blocks of lines opened by blank lines: values go to the attributes in the
// order of their names, a group cut short repeats its last word.
TEST_F(AsciiDataReaderTest, VariableLengthRecords) {
  struct Case {
    char const* label;
    std::string image;
    std::vector<int> lengths;
    std::vector<int> offsets;
    std::vector<double> x;
    std::vector<double> y;
  };
  // X takes the first value of each pair though the specification lists Y first; nine values in
  // the second block pair as 5,6 then 7,8 then 9,9, giving lengths 2 and 3 and offsets 0 and 2.
  std::vector<Case> const cases = {
      {"X before Y, five values give three groups", "HEAD\n\n1 2\n3 4\n\n5 6 7 8 9\n\n", {2, 3}, {0, 2},
       {1, 3, 5, 7, 9}, {2, 4, 6, 8, 9}},
      {"an empty record", "HEAD\n\n1 2 3 4\n\n\n1 2 3 4 5 6 7 8\n", {2, 0, 4}, {0, 2, 2}, {1, 3, 1, 3, 5, 7},
       {2, 4, 2, 4, 6, 8}},
      {"a last record without a line end", "HEAD\n\n1 2 3", {2}, {0}, {1, 3}, {2, 3}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    reader("<Header Lines=\"1-1\"></Header><MultiLineRecords>Y X ...</MultiLineRecords>", c.image);
    unsigned int const n = static_cast<unsigned int>(myReader->getNumberOfRecords());
    ASSERT_EQ(n, c.lengths.size());
    for (char const* name : {"X", "Y"}) {
      Attribute a(name, "", hFLOAT64, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
      myReader->read(a, 1, n);
      std::vector<double> all;
      a.getValues(all);
      EXPECT_EQ(all, std::string(name) == "X" ? c.x : c.y) << name;
      for (unsigned int i = 1; i <= n; ++i) EXPECT_EQ(a.getLength(i), c.lengths[i - 1]);
    }
    EXPECT_EQ(myReader->getRecordLengths(), c.lengths);
    EXPECT_EQ(myReader->getRecordOffsets(), c.offsets);
    // A range from the second record on.
    Attribute x("X", "", hFLOAT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
    // Reading from record 2 must skip the values of record 1, lengths[0] of them, which is where
    // the record offsets matter.
    if (n >= 2) {
      Attribute tail("X", "", hFLOAT64, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
      myReader->read(tail, 2, n);
      std::vector<double> all;
      tail.getValues(all);
      EXPECT_EQ(all, std::vector<double>(c.x.begin() + c.lengths[0], c.x.end()));
    }
  }
}

TEST_F(AsciiDataReaderTest, Refusals) {
  release.releaseDefinitions("SHORT HINT16 1\n");
  reader("<SingleLineRecords Formats=\"I32\">A SHORT</SingleLineRecords>", "1 2\n3 4\n");
  Attribute a = myFormat->getAttributeList().front();
  // Instance 0 is out of range like any instance past the record count.
  EXPECT_EQ(failure([&] { myReader->read(a, 0, 1); }),
            "AsciiDataReader::read: Instance range 0,1 is bad, NInstances is 2");
  EXPECT_EQ(failure([&] { myReader->read(a, 2, 3); }),
            "AsciiDataReader::read: Instance range 2,3 is bad, NInstances is 2");
  Attribute wide("A", "", hFLOAT64, 1, 0.0, 0.0);
  EXPECT_EQ(failure([&] { myReader->read(wide, 1, 2); }),
            "AsciiDataReader::read: Attribute A is read as hFLOAT64 of length 1, but the file format holds it as "
            "hINT32 of length 1.");
  Attribute missing("Q", "", hINT32, 1, 0.0, 0.0);
  EXPECT_EQ(failure([&] { myReader->read(missing, 1, 2); }),
            "AsciiDataReader::read: Attribute Q is not in the file format.");
  // A itself is valid here; the first full read parses every attribute of the format, and the
  // int16 attribute SHORT makes that pass refuse.
  EXPECT_EQ(failure([&] { myReader->read(a, 1, 2); }), "AsciiDataReader: Unsupported attribute format.");
}

}  // namespace
