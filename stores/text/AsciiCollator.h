#ifndef STORES_TEXT_ASCIICOLLATOR_H
#define STORES_TEXT_ASCIICOLLATOR_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "stores/text/AsciiFormat.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

// Arranges the in-memory image of one ASCII data file by its AsciiFormat,
// without copying text: tables of lines, of records cut at the record
// separator and of blank lines (which start multi-line records), the sizes
// of header and data, and the record sets (named ranges of lines) that the
// ASCII store offers as attribute sets: one for plain files, one per
// surface of a horizon file, one per run of shapes of a shape file. The
// image and the format stay the caller's and must outlive the collator.
//
//   AsciiCollator collator(image.data(), size, format);   // selects set 1
//   int records = collator.getNumberOfDataRecords();
//   collator.findRecordSet(2);                            // the next surface
class AsciiCollator {
 public:
  // One named range of lines (0-based, inclusive) with its size in bytes.
  class AsciiRecordSet {
   public:
    AsciiRecordSet(hString const& name, int32_t firstLine, int32_t lastLine, int32_t size)
        : myName(name), myFirstLine(firstLine), myLastLine(lastLine), mySize(size) {}
    virtual ~AsciiRecordSet() {}
    hString const& getName() const { return myName; }
    int32_t getFirstLine() const { return myFirstLine; }
    int32_t getLastLine() const { return myLastLine; }
    int32_t getSize() const { return mySize; }

   private:
    hString myName;
    int32_t myFirstLine;
    int32_t myLastLine;
    int32_t mySize;
  };
  typedef std::pair<char const*, int32_t> Span;  // start, length

  // Arranges the lines and selects record set 1.
  AsciiCollator(char const* image, int32_t size, AsciiFormat& format);
  virtual ~AsciiCollator();
  AsciiCollator(AsciiCollator const&) = delete;
  AsciiCollator& operator=(AsciiCollator const&) = delete;

  // Builds the 1-based set if needed and makes it current; errors keep the selection.
  void findRecordSet(int set);
  // The 1-based current set; 0 when none is current.
  int getCurrentRecordSet() const { return myCurrentRecordSet; }
  // The current set's name; empty when none is current.
  hString getRecordSetName() const;
  int getNumberOfLines();
  // Header lines: the format's last header line, 0 when not below the line count.
  int getLastHeaderLine();
  int getHeaderSize();
  int getDataSize();
  // The fixed line length (bytes up to and including the first line feed),
  // 0 for free lines or an image without a line feed.
  int getFixedLineLength();
  // Length of the 1-based line (the fixed length for fixed-length lines); 0 outside the file.
  int getLineLength(int line);
  int getMaximumLineLength();
  std::vector<Span> const& getLines() const { return myLines; }
  // Records cut at the separator; blank-line starts (scanned on demand for fixed-length lines).
  std::vector<Span> const& getDataRecords();
  std::vector<char const*> const& getBlankLines();
  // First and last line index of the current set (0 and -1 when none is current).
  int getFirstDataLine() const;
  int getLastDataLine() const;
  // The start of the current set's first line (the end of the image when it has none).
  char const* getFirstDataRecord() const;
  // The image's last byte.
  char const* getEndOfData() const { return myImage + mySize - 1; }
  // Records of the current set, cached until the next selection.
  int getNumberOfDataRecords();
  // The format's columns, or columns derived from the words of the first data line.
  AsciiFormat::RangeList getColumnsList();

  // Whitespace-delimited items of [begin, end), only those passing the
  // number test when checkNumbers is set.
  static int countItems(char const* begin, char const* end, bool checkNumbers);

 private:
  void myArrangeFixedLines();
  void myScanFreeLines(bool tablesOnly);
  void myAddLine(char const* start, int32_t length, int64_t position, bool tablesOnly);
  void mySplitRecords(char const* start, int32_t length);
  void myFindSolvaneHorizonSurfaces();
  void myFindSolvaneShapeSets();
  void myCloseShapeSet(int first, int last, int& counter);
  int32_t mySumOfLengths(int first, int last) const;
  std::string myFirstWord(int line, std::string const& previous) const;

  char const* myImage;
  int32_t mySize;
  AsciiFormat& myFormat;
  bool myFixed = false;
  bool myScanned = false;
  bool mySetsScanned = false;
  int myLastHeaderLineOfFormat = 0;  // the format's, during the scan
  char myRecordSeparator = '\0';     // the format's, during the scan
  int32_t myNumberOfLines = 0;
  int32_t myFixedLineLength = 0;
  int32_t myMaximumLineLength = 0;
  std::vector<Span> myLines;
  std::vector<Span> myDataRecords;
  std::vector<char const*> myBlankLines;
  int32_t myLastHeaderLine = -1;
  int32_t myHeaderSize = 0;
  int32_t myDataSize = 0;
  std::vector<std::unique_ptr<AsciiRecordSet>> myRecordSets;
  int32_t myCurrentRecordSet = 0;
  int32_t myNumberOfDataRecords = 0;
  bool myRecordCountCached = false;
  hLCString myShapeType;
  float myShapeSize = 1.0f;
  float myOpacity = 1.0f;
  float myRed = 0.0f;
  float myGreen = 0.0f;
  float myBlue = 0.0f;
};

#endif
