/*
 * Reads, parses and writes a small tag-based text specification describing the layout of ASCII
 * data files: header line ranges, record layout, optional fixed columns and numeric formats, and
 * the attribute names in each record. A format comes from a specification file, or from a store
 * description, or from an in-memory data image. A store description may also complete a dynamic
 * specification by reading the start of its data file and deriving a grid, header length and
 * attribute list from that header. For an image, the first purely numeric line is matched by item
 * count against the predefined specifications. Process-wide lists cache the support directory and
 * the sorted non-dynamic specifications. The setters keep layout, fixed-length lines and columns
 * consistent, and write emits the same grammar the parser reads.
 */
#include "stores/text/AsciiFormat.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

#include "model/AttributeHelper.h"
#include "naming/AttributeDefinition.h"
#include "naming/StoreDescription.h"
#include "stores/text/AsciiCollator.h"
#include "stores/text/AsciiWords.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/hUtl.h"

namespace {

// The line end of every text this format builds.
char const* const kNewline = "\n";

// Words of specifications, data lines and numeric tests; words of dynamic headers.
constexpr int kMaxWord = 255;
constexpr int kMaxHeaderWord = 127;
// Bytes of a data file read to complete a dynamic format; of a file read to recognise it.
constexpr long long kDynamicBytes = 10000;
constexpr long long kRecognitionBytes = 256;
// Fold maps: grid size, header lines; horizons: header lines before the attribute lines.
constexpr int kFoldMapLines = 40000;
constexpr int kFoldMapHeaderLines = 15;
constexpr int kHorizonHeaderLines = 9;

char const* const kParseOrigin = "AsciiFormat::myParseRecordsTag";
char const* const kDynamicOrigin = "AsciiFormat::myConstructDynamicFormat";

// Returns a folded copy so tag names, keys and format codes compare case-insensitively; the
// unsigned char cast keeps toupper defined for bytes above 127.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// Trims only spaces and tabs, not line ends, so " \tabc \n" becomes "abc \n".
std::string stripBlanks(std::string const& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && isBlankOrTab(text[first])) ++first;
  while (last > first && isBlankOrTab(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// The root is compared with the fixed names of the predefined specifications throughout this file.
std::string rootOf(hFilename const& name) { return std::string(name.getRoot().c_str()); }

// The whole of a byte-stream file (at most limit bytes from its start);
// false when nothing could be read.
bool readStart(FS::iFile& file, long long limit, std::string& bytes, long long& fileSize) {
  // The reported size is clamped to 0..limit, so a negative size reads nothing and still returns
  // true. fileSize is handed back unclamped so callers can tell whether the whole file was read.
  fileSize = file.getNRecords();
  // For example, a 300-byte file read with a limit of 256 yields 256 bytes; a short read then
  // shrinks the string to the count actually read.
  long long n = std::min(std::max(fileSize, 0LL), limit);
  bytes.assign(static_cast<std::size_t>(n), '\0');
  if (n == 0) return true;
  long long got = file.read(1, &bytes[0], n, Fs::FS_SYNC);
  if (got < 0) {
    bytes.clear();
    return false;
  }
  bytes.resize(static_cast<std::size_t>(got));
  return true;
}

}  // namespace

// ============================================================================================
// Construction
// ============================================================================================

AsciiFormat::AsciiFormat(hFilename const& specification) : myGrid(nullptr) {
  myConstructFromFilename(specification);
}

AsciiFormat::AsciiFormat(StoreDescription const& description) : myGrid(nullptr) {
  myConstructFromFilename(hFilename(description.getFormatSpec()));
  // Only a dynamic specification needs the data file; when that file cannot be opened, the format
  // stays exactly as the specification left it.
  if (!myDynamic) return;
  FS::iFile data = FS::open(description.getFlatFileName(), Fs::FS_C, Fs::FS_STATUS, 0);
  if (!data.isGood()) return;
  data.setNoByteSwapping();
  // The data file is closed on both paths, including when dynamic construction throws; the
  // exception is rethrown unchanged.
  try {
    myConstructDynamicFormat(&data);
  } catch (...) {
    data.close();
    throw;
  }
  data.close();
}

AsciiFormat::AsciiFormat(char const* image) : myGrid(nullptr) {
  // A null image leaves an empty format with no attributes.
  if (image == nullptr) return;
  int before = 0;
  char const* line = myFindPureNumericRecord(image, before);
  if (before > 0) myHeaderRangesList.push_back(Range(1, before));
  myConstructFromData(line);
}

AsciiFormat::~AsciiFormat() {
  // The specification file stays open from construction until here.
  if (myFile && myFile->isGood()) myFile->close();
}

void AsciiFormat::myConstructFromFilename(hFilename const& specification) {
  myFilename = specification;
  // Only for the shapes specification does each record carry one record header item.
  if (rootOf(specification) == "SolvaneShapes") myNumberOfRecordHeaderItems = 1;
  myFile.reset(new FS::iFile(FS::open(specification, Fs::FS_C, Fs::FS_STATUS, 0)));
  if (myFile->isGood()) {
    long long size = 0;
    // The whole specification is read, with no byte limit.
    readStart(*myFile, LLONG_MAX, myAsciiData, size);
    // The specification ends at its first NUL, if it holds one.
    std::size_t nul = myAsciiData.find('\0');
    myParseFormatSpecification(nul == std::string::npos ? myAsciiData : myAsciiData.substr(0, nul));
    return;
  }
  // When the specification cannot be opened, three double attributes X, Y and Z are appended, and
  // there are no columns, formats or header ranges.
  for (char const* name : {"X", "Y", "Z"}) myAttributeList.push_back(Attribute(name, "", hFLOAT64, 1, 0.0, 0.0));
  myColumnsList.clear();
  myFormatsList.clear();
  myHeaderRangesList.clear();
}

// ============================================================================================
// Specification grammar
// ============================================================================================

void AsciiFormat::myParseFormatSpecification(std::string const& text) {
  std::size_t position = 0;
  // Scans tag by tag until no '<' remains; position moves past each tag, or to where a records
  // tag's body ended.
  while (!text.empty() && position < text.size() - 1) {
    std::size_t open = text.find('<', position);
    if (open == std::string::npos) break;
    std::size_t close = text.find('>', open + 1);
    // An unclosed tag runs to the last character of the text.
    if (close == std::string::npos) close = text.size() - 1;
    // A closing tag such as "</Header>" yields the name "/HEADER", which matches no branch and is
    // skipped.
    std::string tag = stripBlanks(close > open ? text.substr(open + 1, close - open - 1) : std::string());
    std::size_t blank = tag.find(' ');
    bool const hasArguments = blank != std::string::npos;
    std::string const name = upper(tag.substr(0, blank));
    std::size_t end = close;
    if (name == "DYNAMICFORMAT") {
      myDynamic = true;
    } else if (name == "HEADER") {
      if (hasArguments) {
        // The whole tag, brackets included, is searched; the returned value ends in a blank.
        std::string const lines = myGetValue(text.substr(open, close - open + 1), "Lines");
        for (Range const& r : myParseRanges(lines)) myHeaderRangesList.push_back(r);
      }
    } else if (name == "REPEATINGRECORDS") {
      // Records tags consume their body up to the next '<'. They return that position, or npos
      // when the body runs to the end, which stops the loop below.
      end = myParseRecordsTag(text, open, close, hasArguments, REPEATING_RECORDS);
    } else if (name == "SINGLELINERECORDS") {
      end = myParseRecordsTag(text, open, close, hasArguments, SINGLE_LINE_RECORDS);
    } else if (name == "MULTILINERECORDS") {
      end = myParseRecordsTag(text, open, close, hasArguments, MULTI_LINE_RECORDS);
    }
    if (end == std::string::npos) break;
    // For "<Header Lines=\"1-3\">" end equals close, so scanning resumes after '>'. After a
    // records tag it resumes at the '<' of the closing tag, which is then skipped as an unknown
    // name.
    position = end == close ? close + 1 : end;
  }
}

std::string AsciiFormat::myGetValue(std::string const& tag, char const* key) {
  // The key is found case-insensitively anywhere in the tag; the value lies between the next quote
  // and the following quote, searched from one character past the first value character. For
  // example, Lines="1-3 7-9" gives "1-3 7-9 ".
  std::string const folded = upper(tag);
  std::size_t at = folded.find(upper(key));
  if (at == std::string::npos) return std::string();
  std::size_t open = tag.find('"', at);
  if (open == std::string::npos) return std::string();
  std::size_t close = tag.find('"', open + 2);
  if (close == std::string::npos) return std::string();
  return tag.substr(open + 1, close - open - 1) + " ";
}

AsciiFormat::Range AsciiFormat::myParseRange(std::string const& word) {
  // Skips leading spaces, then reads decimal digits up to the first non-digit, clamping at
  // INT_MAX; a side with no digits gives 0.
  auto convert = [](std::string const& side) {
    std::size_t i = 0;
    while (i < side.size() && AsciiWords::isSpace(side[i])) ++i;
    long long value = 0;
    for (; i < side.size() && std::isdigit(static_cast<unsigned char>(side[i])); ++i) {
      value = value * 10 + (side[i] - '0');
      if (value > INT_MAX) value = INT_MAX;
    }
    return static_cast<int32_t>(value);
  };
  std::size_t dash = word.find('-');
  // A single number gives a second value of 0: "7" becomes (7, 0), while "3-12" becomes (3, 12).
  if (dash == std::string::npos) return Range(convert(word), 0);
  return Range(convert(word.substr(0, dash)), convert(word.substr(dash + 1)));
}

AsciiFormat::RangeList AsciiFormat::myParseRanges(std::string const& value) {
  RangeList ranges;
  // Each blank-separated word becomes one range, in order.
  AsciiWords words(value.data(), value.data() + value.size(), kMaxWord, "AsciiFormat");
  std::string word;
  while (words.next(word)) ranges.push_back(myParseRange(word));
  return ranges;
}

std::size_t AsciiFormat::myParseRecordsTag(std::string const& text, std::size_t open, std::size_t close,
                                           bool hasArguments, RecordLayout layout) {
  // Every records tag replaces layout, columns, formats and attributes, so a later records tag
  // overrides an earlier one.
  myRecordLayout = layout;
  myColumnsList.clear();
  myFormatsList.clear();
  myAttributeList.clear();
  if (hasArguments) {
    std::string const tag = text.substr(open, close - open + 1);
    // Lines are fixed length only when the Length value is exactly FIXED, in any case; the
    // trailing blank comes from myGetValue.
    myFixedLengthLines = upper(myGetValue(tag, "Length")) == "FIXED ";
    std::string const columns = myGetValue(tag, "Columns");
    // A value of blanks only leaves the list empty rather than holding zero ranges.
    if (!stripBlanks(columns).empty()) myColumnsList = myParseRanges(columns);
    std::string const formats = myGetValue(tag, "Formats");
    if (!stripBlanks(formats).empty()) {
      AsciiWords words(formats.data(), formats.data() + formats.size(), kMaxWord, "AsciiFormat");
      std::string word;
      while (words.next(word)) {
        std::string const code = upper(word);
        if (code == "F32") {
          myFormatsList.push_back(hFLOAT32);
        } else if (code == "I32") {
          myFormatsList.push_back(hINT32);
        } else if (code == "F64") {
          myFormatsList.push_back(hFLOAT64);
        } else if (code == "I64") {
          myFormatsList.push_back(hINT64);
        } else {
          Message::error("AsciiFormat", 0, "Unknown format.");
          myFormatsList.push_back(hFLOAT64);
        }
      }
    }
  }
  std::size_t const bodyStart = std::min(close + 1, text.size());
  std::size_t next = text.find('<', bodyStart);
  // The body runs from after '>' to the next '<', or to the end of the text.
  std::string const body = text.substr(bodyStart, next == std::string::npos ? std::string::npos : next - bodyStart) + " ";
  AsciiWords words(body.data(), body.data() + body.size(), kMaxWord, "AsciiFormat");
  std::string word;
  int ordinal = 1;
  std::size_t formatsTaken = 0;
  while (words.next(word)) {
    // "..." is not an attribute and takes no ordinal. It marks only the attributes listed before
    // it as variable length.
    if (word == "...") {
      setRecordsAreVariableLength(true);
      continue;
    }
    myAddAttribute(word, ordinal, formatsTaken);
    ++ordinal;
  }
  // Counts are checked once all attributes are known; for example, Columns="1-5 6-10" with three
  // names drops the columns.
  if (!myColumnsList.empty() && myColumnsList.size() != myAttributeList.size()) {
    Message::error(kParseOrigin, 0,
                   "Format specification error: there should be the same number of columns as attributes.\n"
                   "The specification will be cleaned by ignoring the columns and reverting to dynamic reading.");
    myColumnsList.clear();
  }
  if (!myFormatsList.empty() && myFormatsList.size() != myAttributeList.size()) {
    Message::error(kParseOrigin, 0,
                   "Format specification error: there should be the same number of formats as attributes.\n"
                   "The specification will be cleaned by ignoring the formats and assuming defaults.");
    myFormatsList.clear();
  }
  return next;
}

void AsciiFormat::myAddAttribute(std::string const& word, int ordinal, std::size_t& formatsTaken) {
  hUCString name(word.c_str());
  // A name already in the list is replaced by its ordinal, so "X Y X" gives X, Y and 3.
  if (Capi::has(myAttributeList, Attribute(name, "", hFLOAT64, 1, 0.0, 0.0))) name = hUCString(hString::number(ordinal));
  // A known definition takes precedence and uses no format, so formats pair with the remaining
  // undefined attributes in order.
  if (AttributeDefinition::hasDefinition(name)) {
    myAttributeList.push_back(AttributeDefinition::getDefinition(name, 0, 0.0, 0.0));
    return;
  }
  DataType type = hFLOAT64;
  if (formatsTaken < myFormatsList.size()) type = myFormatsList[formatsTaken++];
  myAttributeList.push_back(Attribute(name, "", type, 1, 0.0, 0.0));
}

// ============================================================================================
// Accessors and setters
// ============================================================================================

bool AsciiFormat::areRecordsVariableLength() const {
  // Only the first attribute is checked, matching how "..." and setRecordsAreVariableLength set
  // lengths.
  return !myAttributeList.empty() && myAttributeList.front().getLength() == Attribute::VARIABLE_LENGTH;
}

// This is the second value of the last range, which is 0 when that range was a single number such
// as "7".
int AsciiFormat::getLastHeaderLine() const { return myHeaderRangesList.empty() ? 0 : myHeaderRangesList.back().second; }

void AsciiFormat::setAttributeName(int position, char const* name) {
  // Positions outside the list are ignored; the list is walked, since it has no indexing.
  if (position < 0 || static_cast<std::size_t>(position) >= myAttributeList.size()) return;
  auto at = myAttributeList.begin();
  std::advance(at, position);
  at->setName(name);
}

void AsciiFormat::setColumns(int position, int first, int last) {
  // The unsigned cast makes negative positions huge, so they fail the bound check as well.
  if (static_cast<unsigned int>(position) < myColumnsList.size()) myColumnsList[position] = Range(first, last);
}

void AsciiFormat::setColumnsList(RangeList const& columns) {
  // Columns need a line-based layout, so a repeating layout switches to single-line whenever
  // columns are set.
  myColumnsList = columns;
  if (!myColumnsList.empty() && myRecordLayout != SINGLE_LINE_RECORDS && myRecordLayout != MULTI_LINE_RECORDS)
    setRecordsAreSingleLine(true);
}

void AsciiFormat::setRecordsAreSingleLine(bool on) {
  // Turning this off selects multi-line and clears fixed length and columns; an empty column list
  // leaves the layout alone.
  if (on) {
    myRecordLayout = SINGLE_LINE_RECORDS;
    return;
  }
  myRecordLayout = MULTI_LINE_RECORDS;
  setLinesAreFixedLength(false);
  setColumnsList(RangeList());
}

void AsciiFormat::setRecordsAreMultiLine(bool on) {
  // Mirrors setRecordsAreSingleLine: turning it off selects single-line and clears fixed length
  // and columns.
  if (on) {
    myRecordLayout = MULTI_LINE_RECORDS;
    return;
  }
  myRecordLayout = SINGLE_LINE_RECORDS;
  setLinesAreFixedLength(false);
  setColumnsList(RangeList());
}

void AsciiFormat::setLinesAreFixedLength(bool on) {
  myFixedLengthLines = on;
  // Fixed-length lines need a line-based layout, so a repeating layout becomes single-line.
  if (on && myRecordLayout != SINGLE_LINE_RECORDS && myRecordLayout != MULTI_LINE_RECORDS)
    setRecordsAreSingleLine(true);
}

void AsciiFormat::setRecordsAreVariableLength(bool on) {
  // Each attribute is rebuilt from its name and data type alone, so any other settings it carried
  // are replaced by the defaults used here.
  for (Attribute& a : myAttributeList)
    a = Attribute(a.getName(), "", a.getDataType(), on ? Attribute::VARIABLE_LENGTH : 1, 0.0, 0.0);
}

void AsciiFormat::setNumberOfAttributes(int count) {
  // A negative count is treated as 0. All three lists are cut back first; then attributes are
  // added and named by position, so growing from 2 to 4 adds "3" and "4".
  std::size_t const n = static_cast<unsigned int>(std::max(count, 0));
  while (myAttributeList.size() > n) myAttributeList.pop_back();
  while (myColumnsList.size() > n) myColumnsList.pop_back();
  while (myFormatsList.size() > n) myFormatsList.pop_back();
  while (myAttributeList.size() < n)
    myAttributeList.push_back(
        Attribute(hString::number(static_cast<int>(myAttributeList.size() + 1)).c_str(), "", hFLOAT64, 1, 0.0, 0.0));
  // Columns and formats grow only when already in use; a new column k spans k..k, and new formats
  // are doubles.
  if (!myColumnsList.empty()) {
    while (myColumnsList.size() < n) {
      int32_t k = static_cast<int32_t>(myColumnsList.size() + 1);
      myColumnsList.push_back(Range(k, k));
    }
  }
  if (!myFormatsList.empty()) {
    while (myFormatsList.size() < n) myFormatsList.push_back(hFLOAT64);
  }
}

char AsciiFormat::getAttributeInitialForColumn(int column) const {
  // Columns and attributes are walked in step. The result is the lower-case initial of the
  // attribute whose range holds the column, so with 1-5 and 6-10 for X and Y, column 7 gives 'y'.
  // A blank is returned when nothing matches or the name is empty.
  auto attribute = myAttributeList.begin();
  for (Range const& r : myColumnsList) {
    if (attribute == myAttributeList.end()) break;
    if (r.first <= column && column <= r.second) {
      char const* name = attribute->getName().c_str();
      return name[0] == '\0' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    }
    ++attribute;
  }
  return ' ';
}

// ============================================================================================
// Writing a specification
// ============================================================================================

void AsciiFormat::write(hFilename const& specification) {
  myFilename = specification;
  // Every range is written as first-last, so a range parsed from "7" is written back as "7-0".
  auto ranges = [](RangeList const& list) {
    std::string text;
    for (Range const& r : list) {
      if (!text.empty()) text += ' ';
      text += std::to_string(r.first) + "-" + std::to_string(r.second);
    }
    return text;
  };
  std::string out;
  // The header tag is written only when header ranges exist.
  if (!myHeaderRangesList.empty()) out += "<Header Lines=\"" + ranges(myHeaderRangesList) + "\"></Header>" + kNewline;
  char const* tag = myRecordLayout == SINGLE_LINE_RECORDS  ? "SingleLineRecords"
                    : myRecordLayout == MULTI_LINE_RECORDS ? "MultiLineRecords"
                                                           : "RepeatingRecords";
  out += std::string("<") + tag;
  if (myFixedLengthLines) out += " Length=\"FIXED\"";
  if (!myColumnsList.empty()) out += " Columns=\"" + ranges(myColumnsList) + "\"";
  if (!myFormatsList.empty()) {
    std::string codes;
    for (DataType type : myFormatsList) {
      // A type outside the four codes is reported and left out, so fewer formats than attributes
      // may be written; on rereading, the count check drops them all.
      char const* code = type == hINT32 ? "i32" : type == hINT64 ? "i64" : type == hFLOAT32 ? "f32" : type == hFLOAT64 ? "f64" : nullptr;
      if (code == nullptr) {
        Message::error("AsciiFormat::write", 0, "Unknown data type.");
        continue;
      }
      if (!codes.empty()) codes += ' ';
      codes += code;
    }
    out += " Formats=\"" + codes + "\"";
  }
  out += ">";
  std::string names;
  for (Attribute const& a : myAttributeList) {
    if (!names.empty()) names += ' ';
    names += a.getName().c_str();
  }
  out += names;
  // Writing "..." after the names reproduces the variable-length flag on the next parse.
  if (areRecordsVariableLength()) out += " ...";
  out += std::string("</") + tag + ">" + kNewline;

  FS::ioFile file = FS::create(specification, Fs::FS_C, Fs::FS_STATUS, 0, 0, 0);
  if (!file.isGood()) file.terminate();
  file.setNoByteSwapping();
  // The whole specification is built first and written in one call.
  file.write(1, out.data(), static_cast<int>(out.size()), Fs::FS_SYNC);
  file.close();
}

// ============================================================================================
// The number test
// ============================================================================================

bool AsciiFormat::isNumber(char const* text) {
  // Accepts an optional sign, then digits, dots and blanks. Dots may appear anywhere and any
  // number of times, but a blank between two digit runs fails. So "+3.5" and "1.2.3" pass, "1 2"
  // and "1e5" fail, and a lone sign or dot passes because no digit is required.
  if (text == nullptr) return false;
  std::string const copy = stripBlanks(text);
  if (copy.empty()) return false;
  std::size_t i = 0;
  if (copy[0] == '-' || copy[0] == '+') i = 1;
  bool blankSeen = false, digitSeen = false, result = true;
  for (; i < copy.size(); ++i) {
    char const c = copy[i];
    if (c >= '0' && c <= '9') {
      if (blankSeen && digitSeen) result = false;
      digitSeen = true;
      blankSeen = false;
    } else if (c == '.') {
      continue;
    } else if (c == ' ') {
      blankSeen = true;
    } else {
      result = false;
    }
  }
  return result;
}

// ============================================================================================
// Predefined formats
// ============================================================================================

namespace {

// A null marker stands for the shapes format, recognised when both "size" and "colour" appear.
struct Predefined {
  char const* marker;  // null for the shapes format (two markers)
  char const* file;
};

// Order matters: recognise returns the first entry whose marker is found.
Predefined const kPredefined[] = {
    {"SOLVANE HORIZON V1.0", "SolvaneHorizon2.txf"},   {"SOLVANE POLYGONS V1.0", "SolvanePolygons.txf"},
    {"SOLVANE POLYLINES V1.0", "SolvanePolylines.txf"}, {nullptr, "SolvaneShapes.txf"},
    {"SOLVANE MAPDATA V1.0", "SolvaneMapData.txf"},     {"Quarnel XYZ", "Quarnel_XYZ.txf"},
    {"description:", "TovrinFoldMap.txf"}};

// Returns the matching file in the support directory, or an empty filename when no marker appears.
hFilename recognise(std::string const& text) {
  for (Predefined const& p : kPredefined) {
    bool const found = p.marker == nullptr
                           ? text.find("size") != std::string::npos && text.find("colour") != std::string::npos
                           : text.find(p.marker) != std::string::npos;
    if (found) return hFilename(AsciiFormat::getDirectory() + p.file);
  }
  return hFilename();
}

}  // namespace

AsciiFormat::ProcessLists& AsciiFormat::myProcessLists() {
  // A function-local static, created on first use and shared by every instance.
  static ProcessLists lists;
  return lists;
}

hString const& AsciiFormat::getDirectory() {
  ProcessLists& lists = myProcessLists();
  // Built once, so later changes to the support directory are not seen.
  if (!lists.directoryBuilt) {
    lists.directory = hUtl::supportFilesDirectory() + "Capi" + "/";
    lists.directoryBuilt = true;
  }
  return lists.directory;
}

hFilename AsciiFormat::getSpecification(char const* text) {
  return text == nullptr ? hFilename() : recognise(std::string(text));
}

// Only the first 256 bytes are examined; an unopenable or unreadable file gives an empty filename.
hFilename AsciiFormat::getSpecification(hFilename const& dataFile) {
  FS::iFile file = FS::open(dataFile, Fs::FS_C, Fs::FS_STATUS, 0);
  if (!file.isGood()) return hFilename();
  std::string bytes;
  long long size = 0;
  bool const read = readStart(file, kRecognitionBytes, bytes, size);
  file.close();
  return read ? recognise(bytes) : hFilename();
}

std::vector<hFilename> const& AsciiFormat::getSpecifications() {
  ProcessLists& lists = myProcessLists();
  // The first call opens and parses every .txf file in the support directory. Dynamic
  // specifications are left out, since they need a data file to be complete. Files added later are
  // not seen.
  if (!lists.specificationsListed) {
    std::vector<hFilename> files, kept;
    FS::getMatchingFiles(getDirectory() + "*.txf", files);
    // By name, whatever order the file system lists them in.
    std::sort(files.begin(), files.end(),
              [](hFilename const& a, hFilename const& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    for (hFilename const& f : files) {
      AsciiFormat format(f);
      if (!format.isDynamic()) kept.push_back(f);
    }
    lists.specifications = kept;
    lists.specificationsListed = true;
  }
  return lists.specifications;
}

hFilename AsciiFormat::myMatchPredefinedFormat(int itemCount) const {
  // The first specification in name order whose attribute count equals itemCount wins; a negative
  // count matches none.
  for (hFilename const& f : getSpecifications()) {
    AsciiFormat format(f);
    if (itemCount >= 0 && format.getAttributeList().size() == static_cast<std::size_t>(itemCount)) return f;
  }
  return myEmptyFilename;
}

// Each identifier contains the marker recognise looks for, so a data file written with it is
// recognised again. Only the shapes identifier has no line end.
hString AsciiFormat::getFormatIdentifier() const {
  std::string const root = rootOf(myFilename);
  if (root == "SolvaneHorizon2" || root == "SolvaneHorizon") return hString("SOLVANE HORIZON V1.0") + kNewline;
  if (root == "SolvanePolygons") return hString("SOLVANE POLYGONS V1.0") + kNewline;
  if (root == "SolvanePolylines") return hString("SOLVANE POLYLINES V1.0") + kNewline;
  if (root == "SolvaneShapes") return hString("size ");
  if (root == "SolvaneMapData") return hString("SOLVANE MAPDATA V1.0") + kNewline;
  if (root == "Quarnel_XYZ") return hString("Quarnel XYZ data file") + kNewline;
  return hString();
}

hLCString AsciiFormat::getStoreClass() const {
  std::string const root = rootOf(myFilename);
  // Roots not listed fall back to the generic class.
  if (root == "SolvaneHorizon2" || root == "TovrinFoldMap") return hLCString("horizon");
  if (root == "SolvanePolygons" || root == "SolvanePolylines" || root == "SolvaneShapes") return hLCString("shapes");
  return hLCString("generic");
}

hLCString AsciiFormat::getStoreSubClass() const {
  std::string const root = rootOf(myFilename);
  if (root == "SolvanePolygons") return hLCString("polygons");
  if (root == "SolvanePolylines") return hLCString("polylines");
  if (root == "SolvaneShapes") return hLCString("generic");
  return hLCString();
}

std::list<Attribute> const& AsciiFormat::getAttributeList(hString const& shapeType) {
  // Only the shapes specification has per-shape lists. A known shape type replaces the member
  // list; an unknown one leaves it unchanged. The reference returned is the member, so a later
  // call changes what earlier callers hold.
  if (rootOf(myFilename) != "SolvaneShapes") return myAttributeList;
  struct Shape {
    char const* type;
    std::vector<std::pair<char const*, DataType>> attributes;
  };
  static std::vector<Shape> const shapes = {
      {"line", {{"X1", hFLOAT64}, {"Y1", hFLOAT64}, {"Z1", hFLOAT64}, {"X2", hFLOAT64}, {"Y2", hFLOAT64}, {"Z2", hFLOAT64}}},
      {"triangle",
       {{"X1", hFLOAT64}, {"Y1", hFLOAT64}, {"Z1", hFLOAT64}, {"X2", hFLOAT64}, {"Y2", hFLOAT64}, {"Z2", hFLOAT64},
        {"X3", hFLOAT64}, {"Y3", hFLOAT64}, {"Z3", hFLOAT64}}},
      {"circle", {{"X", hFLOAT64}, {"Y", hFLOAT64}, {"Z", hFLOAT64}, {"RADIUS", hFLOAT32}}},
      {"sphere", {{"X", hFLOAT64}, {"Y", hFLOAT64}, {"Z", hFLOAT64}}},
      {"text", {{"X", hFLOAT64}, {"Y", hFLOAT64}, {"Z", hFLOAT64}, {"VALUE", hSTRING}}},
      {"well", {{"X", hFLOAT64}, {"Y", hFLOAT64}, {"Z", hFLOAT64}, {"HEIGHT", hFLOAT64}}}};
  for (Shape const& shape : shapes) {
    if (shapeType == shape.type) {
      myAttributeList.clear();
      for (auto const& a : shape.attributes) myAttributeList.push_back(Attribute(a.first, "", a.second, 1, 0.0, 0.0));
      break;
    }
  }
  return myAttributeList;
}

// ============================================================================================
// Data images and dynamic formats
// ============================================================================================

bool AsciiFormat::myIsPureNumericRecord(char const* begin, char const* end) {
  // True only when the line has at least one word and every word passes isNumber; a blank line is
  // false.
  AsciiWords words(begin, end, kMaxWord, "AsciiFormat");
  std::string word;
  bool any = false;
  while (words.next(word)) {
    if (!isNumber(word.c_str())) return false;
    any = true;
  }
  return any;
}

char const* AsciiFormat::myFindPureNumericRecord(char const* text, int& lineCounter) {
  lineCounter = 0;
  char const* line = text;
  for (;;) {
    // Only lines ending in a newline are examined, so a last line without one never matches.
    char const* newline = std::strchr(line, '\n');
    if (newline == nullptr) break;
    if (myIsPureNumericRecord(line, newline)) return line;
    if (lineCounter < INT_MAX) ++lineCounter;
    line = newline + 1;
  }
  // When no line matches, the count is reset and the start is returned, so the whole image is
  // treated as data with no header.
  lineCounter = 0;
  return text;
}

void AsciiFormat::myConstructFromData(char const* line) {
  char const* newline = std::strchr(line, '\n');
  if (newline == nullptr) return;
  // Items are counted on the first data line, including its newline.
  int const n = AsciiCollator::countItems(line, newline + 1, true);
  hFilename const match = myMatchPredefinedFormat(n);
  // With no predefined match, each item becomes a double attribute named by its position, from 1
  // to n.
  if (match.length() == 0) {
    for (int k = 1; k <= n; ++k) myAttributeList.push_back(myPlainAttribute(hUCString(hString::number(k)), hFLOAT64));
    myColumnsList.clear();
    myFormatsList.clear();
    myHeaderRangesList.clear();
    return;
  }
  // Header lines found in the image replace any the matched specification declares, and the
  // specification's columns are dropped.
  RangeList const header = myHeaderRangesList;
  myHeaderRangesList.clear();
  myConstructFromFilename(match);
  myHeaderRangesList = header;
  myColumnsList.clear();
}

Attribute AsciiFormat::myDefinition(hUCString const& name) { return AttributeDefinition::getDefinition(name, 0, 0.0, 0.0); }

Attribute AsciiFormat::myPlainAttribute(hUCString const& name, DataType type) {
  return Attribute(name, "", type, 1, 0.0, 0.0);
}

void AsciiFormat::myConstructDynamicFormat(FS::iFile* file) {
  std::string bytes;
  long long fileSize = 0;
  // At most 10000 bytes are read; fileSize tells the horizon parser whether that was the whole
  // file.
  readStart(*file, kDynamicBytes, bytes, fileSize);
  std::string const root = rootOf(myFilename);
  // Only the fold-map and horizon roots complete a dynamic format; other roots leave it unchanged.
  if (root == "TovrinFoldMap") {
    myConstructFoldMap(bytes.data(), static_cast<long long>(bytes.size()));
  } else if (root == "SolvaneHorizon2") {
    myConstructHorizon(bytes.data(), static_cast<long long>(bytes.size()), fileSize);
  }
}

void AsciiFormat::myConstructFoldMap(char const* text, long long size) {
  // Fold maps hold several records per line, with ';' between records and ',' between items.
  myRecordLayout = MULTI_RECORD_LINES;
  myRecordSeparator = ';';
  myItemSeparator = ',';
  myFixedLengthLines = false;
  myColumnsList.clear();
  myFormatsList.clear();

  AsciiWords words(text, text + size, kMaxHeaderWord, kDynamicOrigin);
  std::string word;
  bool found = false;
  while (!found && words.next(word)) found = word == "datatype:";
  if (!found)
    Message::fatal(kDynamicOrigin, 0, "The fold-map header holds no \"datatype:\" within its first %d bytes.",
                   static_cast<int>(kDynamicBytes));
  // Tokens after "datatype:", counted from 1.
  double value[46] = {};
  // Exactly 45 tokens must follow, and only the listed ones must parse as numbers. Each is stored
  // at its token number, so value[0] and the unlisted slots stay 0.
  for (int token = 1; token <= 45; ++token) {
    if (!words.next(word))
      Message::fatal(kDynamicOrigin, 0, "The fold-map header ends before token %d after \"datatype:\".", token);
    bool const wanted = token == 10 || token == 14 || token == 17 || token == 21 || token == 25 || token == 30 ||
                        token == 35 || token == 40 || token == 45;
    if (wanted && !AsciiWords::toDouble(word, value[token]))
      Message::fatal(kDynamicOrigin, 0, "Token %d after \"datatype:\" of the fold-map header is not a number.", token);
  }
  // These four values are rounded to the nearest integer through float.
  int const firstCrossline = hUtl::nint(static_cast<float>(value[30]));
  int const firstInline = hUtl::nint(static_cast<float>(value[35]));
  int const crosslineInc = hUtl::nint(static_cast<float>(value[40]));
  int const inlineInc = hUtl::nint(static_cast<float>(value[45]));
  // The grid is fixed at 40000 by 40000 lines. Tokens 21 and 25 fill the two float arguments, 10
  // and 14 the second coordinate, and 17 is converted from degrees to radians.
  myGrid = hHandle<CMPBasicGrid>(new CMPBasicGrid(
      1, kFoldMapLines, kFoldMapLines, 1, firstCrossline, crosslineInc, firstInline, inlineInc, hCoordinate(0, 0),
      static_cast<float>(value[21]), static_cast<float>(value[25]), hCoordinate(value[10], value[14]),
      hCoordinate::convertDegreesToRadians(value[17]), CMPBasicGrid::METERS, 0.0, 0.0, CMPBasicGrid::ALONG_INLINES));
  // The Z attribute name is also the last attribute of every record.
  myZAttributeName = hUCString("CMP.FOLD");
  myNumberOfRecordSets = 1;
  myAttributeList.push_back(myDefinition(hUCString("INLINE")));
  myAttributeList.push_back(myDefinition(hUCString("CROSSLINE")));
  myAttributeList.push_back(myPlainAttribute(hUCString("XCOORD"), hFLOAT64));
  myAttributeList.push_back(myPlainAttribute(hUCString("YCOORD"), hFLOAT64));
  myAttributeList.push_back(myDefinition(myZAttributeName));
  // The first 15 lines are always header.
  myHeaderRangesList.push_back(Range(1, kFoldMapHeaderLines));
}

void AsciiFormat::myConstructHorizon(char const* text, long long size, long long fileSize) {
  myRecordLayout = SINGLE_LINE_RECORDS;
  myFixedLengthLines = false;
  myColumnsList.clear();
  myFormatsList.clear();

  AsciiWords words(text, text + size, kMaxHeaderWord, kDynamicOrigin);
  std::string word;
  auto skip = [&](char const* what) {
    if (!words.next(word))
      Message::fatal(kDynamicOrigin, 0, "The horizon header ends before its %s.", what);
  };
  auto integer = [&](char const* what) {
    int v = 0;
    if (!words.nextInt(v)) Message::fatal(kDynamicOrigin, 0, "The horizon header's %s is missing or not a number.", what);
    return v;
  };
  auto real = [&](char const* what) {
    double v = 0;
    if (!words.nextDouble(v)) Message::fatal(kDynamicOrigin, 0, "The horizon header's %s is missing or not a number.", what);
    return v;
  };
  // The four words that come before the first crossline value are skipped.
  for (int k = 0; k < 4; ++k) skip("LINEX");
  // Values come in order first, increment, last: crosslines under LINEX, inlines under LINEY.
  int const a = integer("first crossline"), b = integer("crossline increment"), c = integer("last crossline");
  skip("LINEY");
  int const d = integer("first inline"), e = integer("inline increment"), f = integer("last inline");
  skip("STEPX");
  float const sx = static_cast<float>(real("STEPX value"));
  skip("STEPY");
  float const sy = static_cast<float>(real("STEPY value"));
  skip("ORIGIN");
  double const ox = real("ORIGIN x");
  double const oy = real("ORIGIN y");
  // Zero increments are rejected before they are used as divisors.
  if (b == 0 || e == 0)
    Message::fatal(kDynamicOrigin, 0, "The horizon header gives a crossline increment of %d and an inline increment of %d; neither may be 0.", b, e);
  // For example, a=100, b=2, c=120 gives 11 crosslines; with b=-2 the result is -9 and is rejected
  // below. Products are taken in long long so the subtraction cannot overflow.
  long long const numCrosslines = (static_cast<long long>(c) - a) / b + 1;
  long long const numInlines = (static_cast<long long>(f) - d) / e + 1;
  if (numCrosslines < 1 || numCrosslines > INT_MAX || numInlines < 1 || numInlines > INT_MAX)
    Message::fatal(kDynamicOrigin, 0, "The horizon header's LINEX and LINEY describe no grid.");
  // The spacing is increment times step, so b=2 and STEPX 12.5 give 25.
  myGrid = hHandle<CMPBasicGrid>(new CMPBasicGrid(
      1, static_cast<int>(numCrosslines), static_cast<int>(numInlines), 1, a, b, d, e, hCoordinate(ox, oy),
      static_cast<float>(b) * sx, static_cast<float>(e) * sy, hCoordinate(0, 0), 0.0, CMPBasicGrid::METERS, 0.0,
      0.0, CMPBasicGrid::ALONG_INLINES));

  skip("DOMAIN");
  skip("DOMAIN value");
  // A file written without a domain has the NUMSURFACES keyword next.
  if (word == "NUMSURFACES") {
    myZAttributeName = hUCString();
  } else {
    // The domain value becomes the Z attribute name; the NUMSURFACES keyword then still has to be
    // consumed.
    myZAttributeName = hUCString(word.c_str());
    skip("NUMSURFACES");
  }
  int const surfaces = integer("NUMSURFACES value");
  skip("NUMATTR");
  int const m = integer("NUMATTR value");
  if (m < 0) Message::fatal(kDynamicOrigin, 0, "The horizon header gives a negative attribute count, %d.", m);
  for (int k = 0; k < m; ++k) {
    // Each attribute line contributes two words, of which the second is the name.
    skip("ATTRIBUTE lines");
    skip("ATTRIBUTE names");
    hUCString const name(word.c_str());
    // Order of choice: a known definition, then XLINE read as the CROSSLINE definition, then the
    // domain name as a float, and anything else as a double.
    if (AttributeDefinition::hasDefinition(name)) {
      myAttributeList.push_back(myDefinition(name));
    } else if (word == "XLINE") {
      myAttributeList.push_back(myDefinition(hUCString("CROSSLINE")));
    } else if (word == myZAttributeName.c_str()) {
      myAttributeList.push_back(myPlainAttribute(name, hFLOAT32));
    } else {
      myAttributeList.push_back(myPlainAttribute(name, hFLOAT64));
    }
  }
  // The header has 9 fixed lines plus one line per attribute; NUMATTR 3 gives 12.
  int const headerLines = kHorizonHeaderLines + m;

  // Every surface needs at least its surface line: the count must fit in
  // the lines after the header. When the whole file was read they are
  // counted; otherwise the bytes after the header bound them.
  long long const bytesRead = size;
  long long offset = 0;
  int lines = 0;
  // Walks the read bytes newline by newline; offset ends just past the last header line found.
  while (lines < headerLines && offset < bytesRead) {
    char const* newline = static_cast<char const*>(std::memchr(text + offset, '\n', static_cast<std::size_t>(bytesRead - offset)));
    if (newline == nullptr) {
      offset = bytesRead;
      break;
    }
    offset = newline - text + 1;
    ++lines;
  }
  long long linesLeft = 0;
  // When the whole file was read, the lines after the header are counted, including an
  // unterminated last line. Otherwise each remaining byte is allowed to be at most one line: a
  // 50000-byte file whose header ends at byte 400 allows 49600.
  if (bytesRead >= fileSize) {
    for (long long k = offset; k < bytesRead; ++k)
      if (text[k] == '\n') ++linesLeft;
    if (bytesRead > offset && text[bytesRead - 1] != '\n') ++linesLeft;
  } else {
    linesLeft = fileSize - offset;
  }
  if (surfaces < 1 || surfaces > linesLeft)
    Message::fatal(kDynamicOrigin, 0, "The horizon header gives %d surfaces, but the file has room for 1 to %lld.",
                   surfaces, linesLeft);
  // Each surface becomes one record set.
  myNumberOfRecordSets = surfaces;
  myHeaderRangesList.push_back(Range(1, headerLines));
}

hString AsciiFormat::getAttributeDescriptions(std::list<Attribute> const& attributes) const {
  // Builds ATTRIBUTE lines; horizon and map-data files get a NUMATTR count line first.
  std::string const root = rootOf(myFilename);
  bool const horizon = root == "SolvaneHorizon2";
  hString text;
  if (horizon || root == "SolvaneMapData") {
    text += "NUMATTR ";
    text += hString::number(static_cast<int>(attributes.size()));
    text += kNewline;
  }
  for (Attribute const& a : attributes) {
    text += "ATTRIBUTE ";
    // CROSSLINE is written back as XLINE for horizons, the inverse of the mapping made when
    // reading.
    text += horizon && a.getName() == "CROSSLINE" ? hString("XLINE") : hString(a.getName());
    text += kNewline;
  }
  return text;
}

CMPBasicGrid& AsciiFormat::getCMPBasicGrid() {
  // The non-const accessor creates a default one-cell grid on first use, so it always returns a
  // grid.
  if (myGrid.isEmpty())
    myGrid = hHandle<CMPBasicGrid>(new CMPBasicGrid(1, 1, 1, 1, 1, 1, 1, 1, hCoordinate(0, 0), 1.0f, 1.0f,
                                                    hCoordinate(0, 0), 0.0, CMPBasicGrid::METERS, 0.0, 0.0,
                                                    CMPBasicGrid::ALONG_INLINES));
  return *myGrid;
}

CMPBasicGrid const& AsciiFormat::getCMPBasicGrid() const {
  // The const accessor cannot create a grid, so it throws instead when none exists.
  if (myGrid.isEmpty()) throw UtlExcept("Attempt to access empty grid.", "AsciiFormat::getCMPBasicGrid", -1, nullptr);
  return *myGrid;
}
