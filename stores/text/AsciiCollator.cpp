/*
 * Indexes a text image held in memory into lines, header and data sizes, separator-split records
 * and blank lines, and groups the data lines into named record sets as its AsciiFormat describes.
 * The constructor chooses between fixed-length lines, whose table is pure arithmetic, and free
 * lines, which are scanned once; it then selects record set 1. findRecordSet builds record sets
 * when they are first asked for and clears the record count, which getNumberOfDataRecords then
 * computes and caches for the current set. The collator only points into the image, so the image
 * must outlive it and every span it hands out.
 */
#include "stores/text/AsciiCollator.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "stores/text/AsciiWords.h"
#include "utility/AsciiCase.h"
#include "utility/LargePages.h"
#include "utility/Message.h"

namespace {

char const* const kOrigin = "AsciiCollator";
// Longest item copied for the number check in countItems; a longer item is judged on its first 255
// characters.
constexpr int kMaxItem = 255;
// Word limit passed to AsciiWords for each line it reads.
constexpr int kMaxName = 127;

}  // namespace

// A null image counts as empty and a negative size as zero, so every later scan can rely on mySize
// >= 0.
AsciiCollator::AsciiCollator(char const* image, int32_t size, AsciiFormat& format)
    : myImage(image), mySize(image == nullptr ? 0 : std::max(size, 0)), myFormat(format) {
  // A negative count of record sets sizes no table.
  myRecordSets.resize(static_cast<std::size_t>(std::max(myFormat.getNumberOfRecordSets(), 0)));
  // Fixed-length lines need a line feed to measure their length; an image
  // without one is read as free lines.
  myFixed = myFormat.hasFixedLengthLines() && getFixedLineLength() > 0;
  if (myFixed) {
    myArrangeFixedLines();
  } else {
    // Free lines are read here with full tables; in fixed mode the record and blank-line tables
    // wait for a later tables-only scan.
    myScanFreeLines(false);
  }
  // Selects the first set at once, so the getters give data lines before any caller picks a set;
  // with no record sets this reports an error and leaves no set selected.
  findRecordSet(1);
}

AsciiCollator::~AsciiCollator() {}

int AsciiCollator::getFixedLineLength() {
  // The length is that of the first line, line feed included: an image starting "ab\n" gives 3. It
  // is measured once; an image without a line feed keeps 0.
  if (myFixedLineLength == 0 && mySize > 0) {
    void const* newline = std::memchr(myImage, '\n', static_cast<std::size_t>(mySize));
    if (newline != nullptr) myFixedLineLength = static_cast<int32_t>(static_cast<char const*>(newline) - myImage + 1);
  }
  return myFormat.hasFixedLengthLines() ? myFixedLineLength : 0;
}

void AsciiCollator::myArrangeFixedLines() {
  int32_t const length = myFixedLineLength;
  // A trailing part line is not counted: 250 bytes of 80-byte lines give 3 lines.
  myNumberOfLines = mySize / length;
  myLines.reserve(static_cast<std::size_t>(myNumberOfLines));
  for (int32_t i = 0; i < myNumberOfLines; ++i) myLines.push_back(Span(myImage + static_cast<std::ptrdiff_t>(i) * length, length));
  myMaximumLineLength = length;
  // The header size is whole lines times the length, so 2 header lines of 80 bytes give 160 and
  // the data size is the rest.
  int const header = getLastHeaderLine();
  myHeaderSize = header * length;
  myDataSize = mySize - myHeaderSize;
}

inline void AsciiCollator::myAddLine(char const* start, int32_t length, int64_t position, bool tablesOnly) {
  // In tables-only mode (fixed-length lines) the line table, the sizes and
  // the line count are the arithmetic ones and stay as they are.
  bool const data = position > myLastHeaderLineOfFormat;
  if (!tablesOnly) {
    myLines.push_back(Span(start, length));
    if (length > myMaximumLineLength) myMaximumLineLength = length;
    if (data) {
      myDataSize += length;
    } else {
      myHeaderSize += length;
    }
  }
  // Only data lines are split into records, and only when the format names a separator.
  if (data && myRecordSeparator != '\0') mySplitRecords(start, length);
}

// Adds a record for the text before each separator; text after the last separator forms no record.
// For "a;b;c\n" with ';' it adds "a" and "b": after the second separator only two characters
// remain, so the loop stops. A separator followed by 'E', or by fewer than three characters, ends
// the splitting.
void AsciiCollator::mySplitRecords(char const* start, int32_t length) {
  char const separator = myRecordSeparator;
  int32_t recordStart = 0;
  int32_t offset = 0;
  while (offset < length) {
    void const* found = std::memchr(start + offset, separator, static_cast<std::size_t>(length - offset));
    if (found == nullptr) break;
    int32_t const p = static_cast<int32_t>(static_cast<char const*>(found) - start);
    myDataRecords.push_back(Span(start + recordStart, p - recordStart));
    recordStart = p + 1;
    if (!(p + 3 < length && start[p + 1] != 'E')) break;
    offset = p + 1;
  }
}

void AsciiCollator::myScanFreeLines(bool tablesOnly) {
  // The scan runs at most once: a second call, tables-only or not, finds the tables already
  // filled.
  if (myScanned) return;
  myScanned = true;
  char const* p = myImage;
  char const* const end = myImage + mySize;
  // The line table is sized from the lines of the first 64 KiB, so that it
  // seldom moves while it grows.
  if (!tablesOnly && mySize > 0) {
    std::ptrdiff_t const sample = std::min<std::ptrdiff_t>(end - p, 65536);
    // Example: 1023 line feeds in a 65536-byte sample give 1024/65536 lines per byte; for a 1 MiB
    // image the table reserves 1048576/64 × 1.1, that is 18022, plus 16 entries.
    double const perByte = static_cast<double>(std::count(p, p + sample, '\n') + 1) / static_cast<double>(sample);
    myLines.reserve(static_cast<std::size_t>(perByte * 1.1 * static_cast<double>(mySize)) + 16);
    LargePages::advise(myLines.data(), myLines.capacity() * sizeof(Span));
  }
  // Read before the loop because myAddLine uses both for every line, also in fixed mode, where the
  // constructor never set them.
  myLastHeaderLineOfFormat = myFormat.getLastHeaderLine();
  myRecordSeparator = myFormat.getRecordSeparator();
  bool lastBlank = false;
  int64_t position = 0;
  while (p < end) {
    ++position;
    char const* newline = static_cast<char const*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (newline == nullptr) {
      // Text after the last line feed forms a last line, never blank.
      myAddLine(p, static_cast<int32_t>(end - p), position, tablesOnly);
      lastBlank = false;
      break;
    }
    // A line with at most one character before its line feed, such as "\n" or "\r\n", counts as
    // blank.
    lastBlank = newline - p <= 1;
    if (lastBlank) myBlankLines.push_back(p);
    myAddLine(p, static_cast<int32_t>(newline - p + 1), position, tablesOnly);
    p = newline + 1;
  }
  // A blank last line starts no record.
  if (lastBlank) myBlankLines.pop_back();
}

int AsciiCollator::getNumberOfLines() {
  // The count is cached only once it is nonzero, so an empty image recomputes it on each call.
  if (myNumberOfLines == 0) myNumberOfLines = myFixed ? mySize / myFixedLineLength : static_cast<int32_t>(myLines.size());
  return myNumberOfLines;
}

int AsciiCollator::getLastHeaderLine() {
  if (myLastHeaderLine < 0) {
    // A file that holds its header and nothing more (or less) has no data lines.
    int const header = myFormat.getLastHeaderLine();
    // The header is clamped to 0 through the line count: a format claiming 5 header lines in a
    // 3-line file gives 3, and so no data lines.
    myLastHeaderLine = std::min(std::max(header, 0), getNumberOfLines());
  }
  return myLastHeaderLine;
}

int AsciiCollator::getHeaderSize() { return myHeaderSize; }

int AsciiCollator::getDataSize() { return myDataSize; }

int AsciiCollator::getLineLength(int line) {
  if (myFixed) return myFixedLineLength;
  // Lines are numbered from 1 here and out-of-range numbers give 0; in fixed mode every number
  // gives the fixed length.
  if (line < 1 || line > static_cast<int>(myLines.size())) return 0;
  return myLines[static_cast<std::size_t>(line - 1)].second;
}

int AsciiCollator::getMaximumLineLength() { return myFixed ? myFixedLineLength : myMaximumLineLength; }

std::vector<AsciiCollator::Span> const& AsciiCollator::getDataRecords() {
  // Records and blank lines come only from the line scan, which the constructor skips for
  // fixed-length lines; asking for them then reports an error and runs a tables-only scan that
  // leaves the arithmetic line table as it is.
  if (myFixed && !myScanned) {
    Message::error(kOrigin, 0,
                   "Programming Reality Check: The format specifies fixed line lengths, but the code is doing an "
                   "expensive search for line boundaries.");
    myScanFreeLines(true);
  }
  return myDataRecords;
}

std::vector<char const*> const& AsciiCollator::getBlankLines() {
  // Called for its side effect: it runs the scan that fills the blank-line table.
  getDataRecords();
  return myBlankLines;
}

// --------------------------------------------------------------------------------------------
// Record sets
// --------------------------------------------------------------------------------------------

void AsciiCollator::findRecordSet(int set) {
  // An out-of-range set is reported and the current set stays as it was.
  int const count = myFormat.getNumberOfRecordSets();
  if (set < 1 || set > count) {
    Message::error(kOrigin, 0, "Program asked for record set %d but file contains record sets 1-%d.", set, count);
    return;
  }
  std::size_t const slot = static_cast<std::size_t>(set - 1);
  // A set is built the first time it is asked for and reused after that.
  if (slot >= myRecordSets.size() || !myRecordSets[slot]) {
    int const header = getLastHeaderLine();
    if (!myFormat.isDynamic()) {
      if (set != 1) {
        Message::error(kOrigin, 0, "There is no support yet for multiple record sets in static formats.");
        return;
      }
      if (myRecordSets.empty()) myRecordSets.resize(1);
      // Line indices here count from 0: the set runs from the first line after the header to the
      // last line of the file, with the data size found earlier.
      myRecordSets[0].reset(new AsciiRecordSet("DataRecords", header, getNumberOfLines() - 1, myDataSize));
    } else {
      // Dynamic formats are told apart by the root of the file name.
      std::string const root = myFormat.getFilename().getRoot().c_str();
      // The horizon and shape scans build every set of the file at once, so they run once.
      if (root == "SolvaneHorizon2") {
        if (!mySetsScanned) myFindSolvaneHorizonSurfaces();
        mySetsScanned = true;
      } else if (root == "TovrinFoldMap") {
        if (myRecordSets.size() <= slot) myRecordSets.resize(slot + 1);
        myRecordSets[slot].reset(new AsciiRecordSet("coverage", header, getNumberOfLines() - 1, myDataSize));
      } else if (root == "SolvaneShapes") {
        if (!mySetsScanned) myFindSolvaneShapeSets();
        mySetsScanned = true;
      } else {
        Message::error(kOrigin, 0, "There is no support yet for multiple record sets in %s format.", root.c_str());
        return;
      }
    }
    // A scan may stop early or find fewer sets than asked for, so the slot is checked again after
    // building.
    if (slot >= myRecordSets.size() || !myRecordSets[slot]) {
      Message::error(kOrigin, 0, "Record set %d is not in the file.", set);
      return;
    }
  }
  myCurrentRecordSet = set;
  // A new current set makes the cached record count stale.
  myRecordCountCached = false;
  myNumberOfDataRecords = 0;
}

hString AsciiCollator::getRecordSetName() const {
  if (myCurrentRecordSet < 1) return hString();
  return myRecordSets[static_cast<std::size_t>(myCurrentRecordSet - 1)]->getName();
}

int AsciiCollator::getFirstDataLine() const {
  if (myCurrentRecordSet < 1) return 0;
  return myRecordSets[static_cast<std::size_t>(myCurrentRecordSet - 1)]->getFirstLine();
}

int AsciiCollator::getLastDataLine() const {
  if (myCurrentRecordSet < 1) return -1;
  return myRecordSets[static_cast<std::size_t>(myCurrentRecordSet - 1)]->getLastLine();
}

char const* AsciiCollator::getFirstDataRecord() const {
  int const first = getFirstDataLine();
  // With no current set or no data lines it returns the end of the image, an empty range.
  if (first < 0 || first >= static_cast<int>(myLines.size())) return myImage + mySize;
  return myLines[static_cast<std::size_t>(first)].first;
}

int32_t AsciiCollator::mySumOfLengths(int first, int last) const {
  int64_t sum = 0;
  for (int i = std::max(first, 0); i <= last && i < static_cast<int>(myLines.size()); ++i)
    sum += myLines[static_cast<std::size_t>(i)].second;
  // Lines first to last are 0-based and inclusive; the sum is capped at INT32_MAX.
  return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

void AsciiCollator::myFindSolvaneHorizonSurfaces() {
  int const lines = getNumberOfLines();
  int c = getLastHeaderLine();
  int const count = myFormat.getNumberOfRecordSets();
  for (int i = 0; i < count; ++i) {
    if (c >= lines) {
      Message::error(kOrigin, 0, "The horizon file ends before surface %d of %d.", i + 1, count);
      return;
    }
    Span const& line = myLines[static_cast<std::size_t>(c)];
    AsciiWords words(line.first, line.first + line.second, kMaxName, kOrigin);
    std::string keyword, name;
    int k = 0;
    if (!words.next(keyword) || !words.nextInt(k) || k < 0) {
      Message::error(kOrigin, 0, "Line %d of the horizon file is no surface line with a line count.", c + 1);
      return;
    }
    words.next(name);
    // A count running past the end is reported and cut to the lines left, so the set never reaches
    // beyond myLines.
    if (k > lines - 1 - c) {
      Message::error(kOrigin, 0, "Surface %d claims %d lines, but only %d are left in the file.", i + 1, k,
                     lines - 1 - c);
      k = lines - 1 - c;
    }
    if (myRecordSets.size() <= static_cast<std::size_t>(i)) myRecordSets.resize(static_cast<std::size_t>(i) + 1);
    myRecordSets[static_cast<std::size_t>(i)].reset(
        new AsciiRecordSet(hString(static_cast<int>(name.size()), name.data()), c + 1, c + k, mySumOfLengths(c + 1, c + k)));
    c += 1 + k;
  }
}

std::string AsciiCollator::myFirstWord(int line, std::string const& previous) const {
  Span const& span = myLines[static_cast<std::size_t>(line)];
  AsciiWords words(span.first, span.first + span.second, kMaxName, kOrigin);
  std::string word;
  // A line with no word keeps the previous word, so it stays in the current shape's set.
  return words.next(word) ? word : previous;
}

void AsciiCollator::myCloseShapeSet(int first, int last, int& counter) {
  // The name is the 1-based set number, the shape type and the size, opacity and colour then in
  // force, each formatted by hString::number.
  std::string name = std::to_string(counter + 1) + " " + myShapeType.c_str();
  for (float value : {myShapeSize, myOpacity, myRed, myGreen, myBlue}) {
    name += " ";
    name += hString::number(value).c_str();
  }
  std::size_t const slot = static_cast<std::size_t>(counter);
  if (myRecordSets.size() <= slot) myRecordSets.resize(slot + 1);
  myRecordSets[slot].reset(new AsciiRecordSet(hString(static_cast<int>(name.size()), name.data()), first, last,
                                               mySumOfLengths(first, last)));
  ++counter;
}

// A new set starts at each line whose first word differs from the current shape type. Property
// lines (size, opacity, colour or color, in any case) before it set the values that the following
// set's name carries; the set ending there is closed first, so its name keeps the values it was
// read with.
void AsciiCollator::myFindSolvaneShapeSets() {
  int const lines = getNumberOfLines();
  myShapeType = hLCString();
  int k = 0;
  int s = getLastHeaderLine();
  int j = s;
  std::string w;
  bool endsInProperty = false;
  while (j < lines) {
    w = myFirstWord(j, w);
    if (w != myShapeType.c_str()) {
      if (j - 1 > 0) {
        myCloseShapeSet(s, j - 1, k);
        s = j;
      }
      for (std::string keyword = AsciiCase::lowered(w);
           keyword == "size" || keyword == "opacity" || keyword == "colour" || keyword == "color";
           keyword = AsciiCase::lowered(w)) {
        Span const& line = myLines[static_cast<std::size_t>(j)];
        AsciiWords words(line.first, line.first + line.second, kMaxName, kOrigin);
        std::string skipped;
        words.next(skipped);
        if (keyword == "size") {
          words.nextFloat(myShapeSize);
        } else if (keyword == "opacity") {
          words.nextFloat(myOpacity);
        } else {
          words.nextFloat(myRed) && words.nextFloat(myGreen) && words.nextFloat(myBlue);
        }
        ++j;
        // The set's first line moves past each property line, so property lines belong to no set.
        s = j;
        if (j >= lines) {
          Message::error(kOrigin, 0, "The shape file ends with a property line.");
          endsInProperty = true;
          break;
        }
        w = myFirstWord(j, w);
      }
      if (endsInProperty) break;
      myShapeType = hLCString(w.c_str());
    }
    ++j;
  }
  // The open set; a file ending in property lines adds no empty set after others.
  if (!(endsInProperty && k > 0)) myCloseShapeSet(s, j - 1, k);
  // Drops any slots past the sets found, and the format's set count is made to match, so the range
  // check in findRecordSet uses it.
  myRecordSets.resize(static_cast<std::size_t>(k));
  myFormat.setNumberOfRecordSets(k);
}

// --------------------------------------------------------------------------------------------
// Counts and columns
// --------------------------------------------------------------------------------------------

int AsciiCollator::getNumberOfDataRecords() {
  // Cached until findRecordSet selects a set; the case is chosen by the format's record layout.
  if (myRecordCountCached) return myNumberOfDataRecords;
  int count = 0;
  if (myCurrentRecordSet >= 1) {
    AsciiRecordSet const& set = *myRecordSets[static_cast<std::size_t>(myCurrentRecordSet - 1)];
    if (myFixed && myFormat.areRecordsSingleLine()) {
      // Example: a set of 800 bytes of 80-byte lines holds 10 records.
      count = set.getSize() / myFixedLineLength;
    } else if (myFormat.areRecordsSingleLine()) {
      count = set.getLastLine() - set.getFirstLine() + 1;
    } else if (myFormat.areRecordsMultiLine()) {
      // Multi-line records are counted by the blank lines between them, which forces the line
      // scan.
      count = static_cast<int>(getBlankLines().size());
    } else if (myFormat.areLinesMultiRecord()) {
      count = static_cast<int>(getDataRecords().size());
    } else {
      // Otherwise records are runs of items, one per attribute: 12 items with 3 attributes give 4
      // records, and a part record is dropped.
      std::size_t const attributes = myFormat.getAttributeList().size();
      char const* start = getFirstDataRecord();
      char const* end = std::min(start + set.getSize(), myImage + mySize);
      // Without attributes a record has no items, so there are no records.
      count = attributes == 0 ? 0
                              : countItems(start, end, myFormat.isCheckingNumbers()) / static_cast<int>(attributes);
    }
  }
  myNumberOfDataRecords = std::max(count, 0);
  myRecordCountCached = true;
  return myNumberOfDataRecords;
}

// Counts runs of non-space characters between begin and end; with checkNumbers only those
// AsciiFormat::isNumber accepts.
int AsciiCollator::countItems(char const* begin, char const* end, bool checkNumbers) {
  int count = 0;
  char const* p = begin;
  std::string item;
  while (p < end) {
    while (p < end && AsciiWords::isSpace(*p)) ++p;
    if (p >= end) break;
    char const* start = p;
    while (p < end && !AsciiWords::isSpace(*p)) ++p;
    if (!checkNumbers) {
      ++count;
      continue;
    }
    item.assign(start, static_cast<std::size_t>(std::min<std::ptrdiff_t>(p - start, kMaxItem)));
    if (AsciiFormat::isNumber(item.c_str())) ++count;
  }
  return count;
}

AsciiFormat::RangeList AsciiCollator::getColumnsList() {
  // Without fixed columns, the columns are read from the first data line: each runs from just
  // after the previous word to the last character of its own word, counted from 1, so leading
  // blanks belong to the column. For "  12 345" the ranges are 1 to 4 and 5 to 8.
  if (myFormat.hasFixedColumns()) return myFormat.getColumnsList();
  AsciiFormat::RangeList columns;
  int const header = getLastHeaderLine();
  // A file with no data line has no columns.
  if (header >= static_cast<int>(myLines.size())) return columns;
  Span const& line = myLines[static_cast<std::size_t>(header)];
  char const* p = line.first;
  char const* const end = line.first + line.second;
  int32_t from = 1;
  while (p < end) {
    while (p < end && AsciiWords::isSpace(*p)) ++p;
    if (p >= end) break;
    while (p < end && !AsciiWords::isSpace(*p)) ++p;
    int32_t const last = static_cast<int32_t>(p - line.first);
    columns.push_back(AsciiFormat::Range(from, last));
    from = last + 1;
  }
  return columns;
}
