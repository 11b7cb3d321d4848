#ifndef STORES_TEXT_ASCIIFORMAT_H
#define STORES_TEXT_ASCIIFORMAT_H

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "baselib/base/FS.h"
#include "geometry/CMPBasicGrid.h"
#include "model/Attribute.h"
#include "utility/DataType.h"
#include "utility/hFilename.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hString.h"
#include "utility/hUCString.h"

class StoreDescription;

// The layout of an ASCII data file: header lines, how records lie over
// lines, the attributes of a record (names, types, values per instance),
// fixed character columns, and what map and grid formats add (value
// attribute, record sets, separators, CMP bin grid). Built from a format
// specification file (".txf", a small tag language), from a store
// description (completed from the data file's own header when the
// format file declares DYNAMICFORMAT), or inferred from a data image. It also
// recognises the predefined formats of the specification directory
// (SupportFiles/Capi/) by marker texts and tells their store class, subclass
// and identification line. The collator and readers read files through it.
//
//   AsciiFormat format(AsciiFormat::getSpecification(hFilename("/data/wells.dat")));
//   format.getStoreClass();       // "generic" for an XYZ file
//   format.getAttributeList();    // X, Y, Z
class AsciiFormat {
 public:
  // How records lie over lines.
  enum RecordLayout : int32_t {
    REPEATING_RECORDS = 0,    // records follow each other regardless of line ends
    SINGLE_LINE_RECORDS = 1,  // one record a line
    MULTI_LINE_RECORDS = 2,   // one record over several lines, started by blank lines
    MULTI_RECORD_LINES = 3    // several records a line, cut at the separators
  };
  typedef std::pair<int32_t, int32_t> Range;  // first, last (1-based, inclusive)
  typedef std::vector<Range> RangeList;

  // --- construction ---------------------------------------------------------------------
  // From a specification file; a file that cannot be opened gives X, Y, Z.
  explicit AsciiFormat(hFilename const& specification);
  // From the description's specification, completed from its flat file when
  // dynamic; a refused data header raises UtlExcept.
  explicit AsciiFormat(StoreDescription const& description);
  // Inferred from a data image (lines ended by line feeds, NUL-terminated).
  explicit AsciiFormat(char const* image);
  virtual ~AsciiFormat();
  AsciiFormat(AsciiFormat const&) = delete;
  AsciiFormat& operator=(AsciiFormat const&) = delete;

  // --- accessors ------------------------------------------------------------------------
  hFilename const& getFilename() const { return myFilename; }
  bool isDynamic() const { return myDynamic; }
  hUCString const& getZAttributeName() const { return myZAttributeName; }
  std::list<Attribute> const& getAttributeList() const { return myAttributeList; }
  std::list<hUCString> const& getKeyNames() const { return myKeyNames; }
  void setNumberOfRecordSets(int count) { myNumberOfRecordSets = count; }
  int getNumberOfRecordSets() const { return myNumberOfRecordSets; }
  bool hasFixedColumns() const { return !myColumnsList.empty(); }
  RangeList const& getColumnsList() const { return myColumnsList; }
  std::vector<DataType> const& getFormatsList() const { return myFormatsList; }
  RangeList const& getHeaderRangesList() const { return myHeaderRangesList; }
  int getNumberOfRecordHeaderItems() const { return myNumberOfRecordHeaderItems; }
  void setCheckingNumbers(bool on) { myCheckingNumbers = on; }
  bool isCheckingNumbers() const { return myCheckingNumbers; }
  bool areRecordsSingleLine() const { return myRecordLayout == SINGLE_LINE_RECORDS; }
  bool areRecordsMultiLine() const { return myRecordLayout == MULTI_LINE_RECORDS; }
  bool areLinesMultiRecord() const { return myRecordLayout == MULTI_RECORD_LINES; }
  char getRecordSeparator() const { return myRecordSeparator; }
  char getItemSeparator() const { return myItemSeparator; }
  bool hasFixedLengthLines() const { return myFixedLengthLines; }
  // True when the first attribute is of variable length.
  bool areRecordsVariableLength() const;
  // The last line of the last header range; 0 without ranges.
  int getLastHeaderLine() const;
  // Renames the attribute at the 0-based position (kept in range by the caller).
  void setAttributeName(int position, char const* name);
  // Replaces the column pair at the 0-based position when there is one.
  void setColumns(int position, int first, int last);

  // --- setters that keep the layout consistent --------------------------------------------
  // Non-empty columns make records single-line unless they are single- or multi-line.
  void setColumnsList(RangeList const& columns);
  // True: single-line. False: multi-line, without fixed-length lines or columns.
  void setRecordsAreSingleLine(bool on);
  // True: multi-line. False: single-line, without fixed-length lines or columns.
  void setRecordsAreMultiLine(bool on);
  // Fixed-length lines make records single-line unless they are single- or multi-line.
  void setLinesAreFixedLength(bool on);
  // Rebuilds every attribute with variable length (true) or one value (false).
  void setRecordsAreVariableLength(bool on);
  // Cuts or extends attributes, column pairs and formats to count; new
  // attributes are named by their position and are float64.
  void setNumberOfAttributes(int count);
  // The lower-cased initial of the attribute whose columns hold the 1-based
  // column; a blank when none does.
  char getAttributeInitialForColumn(int column) const;

  // Writes the description as a specification file (never DYNAMICFORMAT).
  void write(hFilename const& specification);

  // The number test: digits with points anywhere, one leading sign, blanks
  // only between a sign and the digits; the ends are stripped first.
  static bool isNumber(char const* text);

  // --- predefined formats -----------------------------------------------------------------
  // The specification directory: the support files followed by "Capi/".
  static hString const& getDirectory();
  // The specification of the first predefined format whose marker the text
  // holds; an empty name when none does.
  static hFilename getSpecification(char const* text);
  // The same over the first 256 bytes of a file; empty when it cannot be opened.
  static hFilename getSpecification(hFilename const& dataFile);
  // The non-dynamic specification files of the directory (listed once).
  static std::vector<hFilename> const& getSpecifications();
  // Identification text, store class and subclass by the specification's root.
  hString getFormatIdentifier() const;
  hLCString getStoreClass() const;
  hLCString getStoreSubClass() const;
  bool hasClass() const { return true; }
  bool hasSubClass() const { return true; }
  // For the shapes format, replaces the attributes by those of the shape
  // type; returns the attribute list in every case.
  std::list<Attribute> const& getAttributeList(hString const& shapeType);

  // --- dynamic formats and grids ----------------------------------------------------------
  // "NUMATTR n" (horizon and map-data formats) and one "ATTRIBUTE name" line
  // an attribute, each ended by a line feed.
  hString getAttributeDescriptions(std::list<Attribute> const& attributes) const;
  hString getAttributeDescriptions() const { return getAttributeDescriptions(myAttributeList); }
  // The grid, made as a 1 x 1 default when there is none.
  CMPBasicGrid& getCMPBasicGrid();
  // The grid; UtlExcept "Attempt to access empty grid." when there is none.
  CMPBasicGrid const& getCMPBasicGrid() const;

 private:
  friend class AsciiFormatProbe;

  // The specification directory and the list of its specifications, each
  // built on first use and kept for the rest of the process.
  struct ProcessLists {
    bool directoryBuilt = false;
    hString directory;
    bool specificationsListed = false;
    std::vector<hFilename> specifications;
  };
  static ProcessLists& myProcessLists();

  void myConstructFromFilename(hFilename const& specification);
  void myParseFormatSpecification(std::string const& text);
  std::size_t myParseRecordsTag(std::string const& text, std::size_t open, std::size_t close, bool hasArguments,
                                RecordLayout layout);
  static std::string myGetValue(std::string const& tag, char const* key);
  static Range myParseRange(std::string const& word);
  static RangeList myParseRanges(std::string const& value);
  void myAddAttribute(std::string const& word, int ordinal, std::size_t& formatsTaken);

  hFilename myMatchPredefinedFormat(int itemCount) const;
  static bool myIsPureNumericRecord(char const* begin, char const* end);
  static char const* myFindPureNumericRecord(char const* text, int& lineCounter);
  void myConstructFromData(char const* line);
  void myConstructDynamicFormat(FS::iFile* file);
  void myConstructFoldMap(char const* text, long long size);
  void myConstructHorizon(char const* text, long long size, long long fileSize);
  static Attribute myDefinition(hUCString const& name);
  static Attribute myPlainAttribute(hUCString const& name, DataType type);

  hFilename myEmptyFilename;
  hFilename myFilename;
  std::list<hUCString> myKeyNames;
  std::list<Attribute> myAttributeList;
  RangeList myColumnsList;
  std::vector<DataType> myFormatsList;
  RangeList myHeaderRangesList;
  int32_t myNumberOfRecordHeaderItems = 0;
  std::unique_ptr<FS::iFile> myFile;
  std::string myAsciiData;
  bool myCheckingNumbers = false;
  int32_t myRecordLayout = SINGLE_LINE_RECORDS;
  char myRecordSeparator = '\0';
  char myItemSeparator = '\0';
  bool myFixedLengthLines = false;
  bool myDynamic = false;
  int32_t myNumberOfRecordSets = 1;
  hUCString myZAttributeName;
  hHandle<CMPBasicGrid> myGrid;
};

#endif
