/*
 * Reads the data records of an ASCII text image into one array per attribute, using one strategy
 * per layout. The layouts are fixed columns cut from fixed-length or variable-length lines,
 * whitespace-separated words in fixed-length records, in lines or in one continuous stream, and
 * fold-map records of three separated fields. choose() picks the strategy from the format. Each
 * read() walks myN records, hands every item to storeItem (for words, first to readPlainDecimal),
 * and ends with report(). An item is a view (myWord, myWordLength) into the text until itemText()
 * copies it into the NUL-terminated myItem buffer. viewItem counts the items it cuts and checkItem
 * counts non-numbers, and report() reports both counts.
 */
#include "stores/text/AsciiStrategicReader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "geometry/BinPos.h"
#include "geometry/CMPBasicGrid.h"
#include "stores/text/AsciiCollator.h"
#include "stores/text/AsciiDataReader.h"
#include "stores/text/AsciiNumbers.h"
#include "stores/text/AsciiWords.h"
#include "utility/Message.h"
#include "utility/hString.h"

namespace {

// The origin passed with every message this file sends.
char const* const kOrigin = "AsciiDataReader";

// The length of a line without its line feed and a carriage return before it.
int contentLength(char const* start, int length) {
  // For example, the 12-byte line "abcdefghij\r\n" has content length 10; a lone '\r' at the end
  // is dropped too.
  if (length > 0 && start[length - 1] == '\n') --length;
  if (length > 0 && start[length - 1] == '\r') --length;
  return length;
}

}  // namespace

// ============================================================================================
// The strategy base
// ============================================================================================

AsciiStrategicReader::AsciiStrategicReader(AsciiDataReader& reader, unsigned int n)
    : myReader(reader),
      myCollator(reader.getCollator()),
      myFormat(reader.getFormat()),
      myN(n),
      myFastNumbers(AsciiNumbers::decimalPointHolds()) {
  // Starts with an empty item. myFastNumbers is taken once, when the strategy is built, so a later
  // change of locale or rounding mode is not seen by it.
  myItem[0] = '\0';
}

AsciiStrategicReader::~AsciiStrategicReader() {}

// Clamps the double to the element type's range before the cast, so finite values saturate:
// 40000.0 stored as hINT16 becomes 32767, and -1e10 as hINT32 becomes INT_MIN. data must point to
// an array of that type with an element at index.
void AsciiStrategicReader::storeNumber(DataType type, void* data, long long index, double value) {
  switch (type) {
    case hINT16:
      static_cast<short*>(data)[index] = static_cast<short>(std::max(-32768.0, std::min(32767.0, value)));
      break;
    case hINT32:
      static_cast<int*>(data)[index] =
          static_cast<int>(std::max(static_cast<double>(INT_MIN), std::min(static_cast<double>(INT_MAX), value)));
      break;
    case hINT64:
      // NaN reads as 0; the bounds stay inside what a 64-bit integer holds.
      static_cast<long long*>(data)[index] =
          std::isnan(value) ? 0 : static_cast<long long>(std::max(-9.2e18, std::min(9.2e18, value)));
      break;
    // 3.4e38 lies just inside the largest float, so every non-NaN double, infinities included,
    // ends up within ±3.4e38.
    case hFLOAT32:
      static_cast<float*>(data)[index] =
          std::isnan(value) ? NAN : static_cast<float>(std::max(-3.4e38, std::min(3.4e38, value)));
      break;
    case hFLOAT64:
      static_cast<double*>(data)[index] = value;
      break;
    case hSTRING:
      static_cast<hString*>(data)[index] = hString::number(value);
      break;
    // Any other type stops with a fatal message.
    default:
      Message::fatal(kOrigin, 0, "Unsupported attribute format.");
  }
}

// The tests go from most to least specific. Fixed columns win over single-line records, and a
// format with neither single-line nor multi-record lines reads as one continuous stream of words.
// The strategy is allocated with new and handed to the caller.
AsciiStrategicReader* AsciiStrategicReader::choose(AsciiDataReader& reader, unsigned int n) {
  AsciiFormat const& f = reader.getFormat();
  if (f.hasFixedColumns() && f.hasFixedLengthLines()) return new AsciiFixedLengthColumnReader(reader, n);
  if (f.hasFixedColumns()) return new AsciiVariableLengthColumnReader(reader, n);
  if (f.areRecordsSingleLine() && f.hasFixedLengthLines()) return new AsciiFixedLengthDynamicReader(reader, n);
  if (f.areRecordsSingleLine()) return new AsciiVariableLengthDynamicReader(reader, n);
  if (f.areLinesMultiRecord()) return new AsciiTovrinFoldMapReader(reader, n);
  return new AsciiDynamicReader(reader, n);
}

void AsciiStrategicReader::checkItem(char const* item) {
  if (myFormat.isCheckingNumbers() && !AsciiFormat::isNumber(item)) ++myNonNumeric;
}

// Converts a NUL-terminated item the C library way and returns false when no character converts,
// leaving the element untouched. A hINT32 item is read as long long and then clamped, so
// "3000000000" stores INT_MAX. A hSTRING item is always accepted.
bool AsciiStrategicReader::scanItem(char const* item, DataType type, void* data, int index) {
  char* end = nullptr;
  switch (type) {
    case hINT32: {
      long long const v = std::strtoll(item, &end, 10);
      if (end == item) return false;
      static_cast<int*>(data)[index] = static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, v)));
      return true;
    }
    case hINT64: {
      long long const v = std::strtoll(item, &end, 10);
      if (end == item) return false;
      static_cast<long long*>(data)[index] = v;
      return true;
    }
    case hFLOAT32: {
      float const v = std::strtof(item, &end);
      if (end == item) return false;
      static_cast<float*>(data)[index] = v;
      return true;
    }
    case hFLOAT64: {
      double const v = std::strtod(item, &end);
      if (end == item) return false;
      static_cast<double*>(data)[index] = v;
      return true;
    }
    case hSTRING:
      static_cast<hString*>(data)[index] = hString(item);
      return true;
    default:
      Message::fatal(kOrigin, 0, "Unsupported attribute format.");
  }
}

// Called at the end of each read(). The counters are not reset here, so they add up over repeated
// reads by the same strategy.
void AsciiStrategicReader::report() {
  if (myNonNumeric != 0)
    Message::error(kOrigin, 0, "%d non-numerical items were encountered during the data input.", myNonNumeric);
  if (myCut != 0)
    Message::error(kOrigin, 0, "%d items longer than %d characters were cut to that length.", myCut, MAX_ITEM);
}

std::vector<DataType> AsciiStrategicReader::typesOf(std::list<Attribute> const& attributes) {
  std::vector<DataType> types;
  types.reserve(attributes.size());
  for (Attribute const& a : attributes) types.push_back(a.getDataType());
  return types;
}

// A null array means the attribute is not wanted, and its item is skipped.
void AsciiStrategicReader::storeItem(void* data, DataType type, int index) {
  if (data == nullptr) return;
  // itemText() moves the item into myItem and points myWord there, so the end pointer below must
  // be taken after this call, not before.
  if (myFormat.isCheckingNumbers()) checkItem(itemText());
  // Floating-point items convert where they stand in the text; those
  // that do not convert read as 0 (the elements are not cleared before).
  char const* const end = myWord + myWordLength;
  switch (type) {
    case hFLOAT64: {
      double v = 0.0;
      AsciiNumbers::toDouble(myWord, end, v, myFastNumbers);
      static_cast<double*>(data)[index] = v;
      break;
    }
    case hFLOAT32: {
      float v = 0.0f;
      AsciiNumbers::toFloat(myWord, end, v, myFastNumbers);
      static_cast<float*>(data)[index] = v;
      break;
    }
    default:
      // Integer types read from the NUL-terminated copy; an item that does not convert stores 0
      // through storeNumber. hSTRING never reaches storeNumber here, because scanItem accepts
      // every string.
      if (!scanItem(itemText(), type, data, index)) storeNumber(type, data, index, 0.0);
  }
}

// Makes [begin, end) the current item without copying it. An item longer than MAX_ITEM is cut to
// MAX_ITEM characters and counted in myCut for report().
void AsciiStrategicReader::viewItem(char const* begin, char const* end) {
  std::ptrdiff_t n = end - begin;
  if (n > MAX_ITEM) {
    n = MAX_ITEM;
    ++myCut;
  }
  // A reversed range becomes an empty item.
  if (n < 0) n = 0;
  myWord = begin;
  myWordLength = static_cast<int>(n);
}

void AsciiStrategicReader::setItem(char const* begin, char const* end) {
  viewItem(begin, end);
  itemText();
}

// Copies the current item into myItem with a NUL after it and points myWord at the copy, so a
// second call copies nothing.
char const* AsciiStrategicReader::itemText() {
  // memmove, since the item may already lie inside myItem.
  if (myWord != myItem) std::memmove(myItem, myWord, static_cast<std::size_t>(myWordLength));
  myItem[myWordLength] = '\0';
  myWord = myItem;
  return myItem;
}

// Skips blanks, then views the next run of non-blank characters and leaves p just past it. At end
// of range it returns false with p at end and the current item untouched.
bool AsciiStrategicReader::nextWord(char const*& p, char const* end) {
  while (p < end && AsciiWords::isSpace(*p)) ++p;
  if (p >= end) return false;
  char const* const start = p;
  while (p < end && !AsciiWords::isSpace(*p)) ++p;
  viewItem(start, p);
  return true;
}

// ============================================================================================
// Column strategies
// ============================================================================================

AsciiColumnReader::AsciiColumnReader(AsciiDataReader& reader, unsigned int n)
    : AsciiStrategicReader(reader, n), myColumns(&reader.getFormat().getColumnsList()) {}

AsciiColumnReader::~AsciiColumnReader() {}

// Columns are 1-based and inclusive. Range (3, 7) on "abcdefghij\r\n" gives from 2 and to 7, so
// "cdefg". A range starting past the content gives an empty item at its end.
void AsciiColumnReader::cutItem(char const* start, int length, AsciiFormat::Range const& range) {
  int const content = contentLength(start, length);
  int const from = std::min(std::max(range.first, 1) - 1, content);
  int const to = std::max(std::min(range.second, content), from);
  viewItem(start + from, start + to);
}

void AsciiColumnReader::readRecord(char const* start, int length, std::vector<void*> const& data,
                                   std::vector<DataType> const& types, int i) {
  // Attributes beyond the shorter of the two vectors are not read.
  std::size_t const n = std::min(types.size(), data.size());
  for (std::size_t k = 0; k < n; ++k) {
    if (k < myColumns->size()) {
      cutItem(start, length, (*myColumns)[k]);
    } else {
      viewItem(myItem, myItem);  // an attribute without columns has no item
    }
    storeItem(data[k], types[k], i);
  }
}

AsciiFixedLengthColumnReader::~AsciiFixedLengthColumnReader() {}

void AsciiFixedLengthColumnReader::read(std::vector<void*> const& data, std::list<Attribute> const& attributes) {
  std::vector<DataType> const types = typesOf(attributes);
  int const length = myCollator.getFixedLineLength();
  char const* const first = myCollator.getFirstDataRecord();
  char const* const end = myCollator.getEndOfData() + 1;
  for (unsigned int i = 0; i < myN; ++i) {
    // Record i starts i lines after the first. For example, with length 80 and 250 bytes of data,
    // record 3 starts at byte 240 and has 10 bytes available.
    char const* record = first + static_cast<std::ptrdiff_t>(i) * length;
    int const available = static_cast<int>(std::max<std::ptrdiff_t>(0, std::min<std::ptrdiff_t>(length, end - record)));
    // A record wholly past the data is read as empty at end, so no pointer moves beyond the image.
    readRecord(available > 0 ? record : end, available, data, types, static_cast<int>(i));
  }
  report();
}

AsciiVariableLengthColumnReader::~AsciiVariableLengthColumnReader() {}

void AsciiVariableLengthColumnReader::read(std::vector<void*> const& data, std::list<Attribute> const& attributes) {
  std::vector<DataType> const types = typesOf(attributes);
  std::vector<AsciiCollator::Span> const& lines = myCollator.getLines();
  std::size_t const first = static_cast<std::size_t>(std::max(myCollator.getFirstDataLine(), 0));
  for (unsigned int i = 0; i < myN; ++i) {
    std::size_t const line = first + i;
    if (line < lines.size()) {
      readRecord(lines[line].first, lines[line].second, data, types, static_cast<int>(i));
    } else {
      // A record with no line reads empty, so each attribute gets 0 (or an empty string).
      readRecord(myItem, 0, data, types, static_cast<int>(i));
    }
  }
  report();
}

// ============================================================================================
// Word strategies
// ============================================================================================

void AsciiStrategicReader::readWords(char const*& p, char const* end, int headerItems, std::vector<void*> const& data,
                                     std::vector<DataType> const& types, int i) {
  // Header words are skipped, and a record that runs out of words leaves nextWord returning false.
  for (int h = 0; h < headerItems; ++h) nextWord(p, end);
  std::size_t const n = std::min(types.size(), data.size());
  // The direct path skips the NUL-terminated copy that checkItem needs, so it is taken only when
  // numbers are not being checked.
  bool const direct = myFastNumbers && !myFormat.isCheckingNumbers();
  for (std::size_t k = 0; k < n; ++k) {
    if (direct && readPlainDecimal(p, end, data[k], types[k], i)) continue;
    nextWord(p, end);
    storeItem(data[k], types[k], i);
  }
}

// Converts the next word in place when it is a float attribute and the word starts with a plain
// decimal number, and returns false otherwise, with p unchanged so the caller's nextWord reads the
// same word. For "12abc 5" the value is 12 and p ends before " 5".
bool AsciiStrategicReader::readPlainDecimal(char const*& p, char const* end, void* data, DataType type, int index) {
  if (data == nullptr || (type != hFLOAT64 && type != hFLOAT32)) return false;
  char const* start = p;
  while (start < end && AsciiWords::isSpace(*start)) ++start;
  // The number is read up to where it stops, and the word then to its end:
  // each character once, where nextWord and the conversion would take the
  // number's twice.
  double d = 0.0;
  float f = 0.0f;
  char const* word = type == hFLOAT64 ? AsciiNumbers::plainDecimal(start, end, d) : AsciiNumbers::plainDecimal(start, end, f);
  if (word == nullptr) return false;
  while (word < end && !AsciiWords::isSpace(*word)) ++word;
  // A longer word goes the other way, where viewItem cuts it to MAX_ITEM characters and counts the
  // cut before conversion.
  if (word - start > MAX_ITEM) return false;
  viewItem(start, word);
  p = word;
  if (type == hFLOAT64)
    static_cast<double*>(data)[index] = d;
  else
    static_cast<float*>(data)[index] = f;
  return true;
}

AsciiFixedLengthDynamicReader::~AsciiFixedLengthDynamicReader() {}

void AsciiFixedLengthDynamicReader::read(std::vector<void*> const& data, std::list<Attribute> const& attributes) {
  std::vector<DataType> const types = typesOf(attributes);
  int const length = myCollator.getFixedLineLength();
  char const* const first = myCollator.getFirstDataRecord();
  char const* const end = myCollator.getEndOfData() + 1;
  int const header = myFormat.getNumberOfRecordHeaderItems();
  for (unsigned int i = 0; i < myN; ++i) {
    // Both ends are clamped to the data, so records past it are empty ranges and their attributes
    // read nothing.
    char const* record = std::min(first + static_cast<std::ptrdiff_t>(i) * length, end);
    char const* recordEnd = std::min(record + length, end);
    readWords(record, recordEnd, header, data, types, static_cast<int>(i));
  }
  report();
}

AsciiVariableLengthDynamicReader::~AsciiVariableLengthDynamicReader() {}

void AsciiVariableLengthDynamicReader::read(std::vector<void*> const& data, std::list<Attribute> const& attributes) {
  std::vector<DataType> const types = typesOf(attributes);
  std::vector<AsciiCollator::Span> const& lines = myCollator.getLines();
  std::size_t const first = static_cast<std::size_t>(std::max(myCollator.getFirstDataLine(), 0));
  int const header = myFormat.getNumberOfRecordHeaderItems();
  for (unsigned int i = 0; i < myN; ++i) {
    std::size_t const line = first + i;
    // A missing line gives an empty null range, on which nextWord at once returns false.
    char const* p = line < lines.size() ? lines[line].first : nullptr;
    char const* end = line < lines.size() ? p + lines[line].second : nullptr;
    readWords(p, end, header, data, types, static_cast<int>(i));
  }
  report();
}

AsciiDynamicReader::~AsciiDynamicReader() {}

void AsciiDynamicReader::read(std::vector<void*> const& data, std::list<Attribute> const& attributes) {
  std::vector<DataType> const types = typesOf(attributes);
  char const* p = myCollator.getFirstDataRecord();
  char const* const imageEnd = myCollator.getEndOfData() + 1;
  // The stream ends at the data size or at the end of the image, whichever comes first; a negative
  // size counts as 0.
  char const* const end = p + std::min<std::ptrdiff_t>(std::max(myCollator.getDataSize(), 0), imageEnd - p);
  // Records follow one another in the one stream with no header words; p carries on from where the
  // last record stopped.
  for (unsigned int i = 0; i < myN; ++i) readWords(p, end, 0, data, types, static_cast<int>(i));
  report();
}

// ============================================================================================
// Fold maps
// ============================================================================================

AsciiTovrinFoldMapReader::~AsciiTovrinFoldMapReader() {}

// Each record holds three fields split by the item separator: a crossline index, an inline index
// and a value. The records are turned into inline, crossline, x, y and the value through the
// format's grid, and the first attributes, up to five, receive them in that order.
void AsciiTovrinFoldMapReader::read(std::vector<void*> const& data, std::list<Attribute> const& attributes) {
  CMPBasicGrid const& grid = myFormat.getCMPBasicGrid();
  char const separator = myFormat.getItemSeparator();
  std::vector<AsciiCollator::Span> const& records = myCollator.getDataRecords();
  std::vector<DataType> const types = typesOf(attributes);
  // At most five values per record exist to store.
  std::size_t const filled = std::min<std::size_t>({data.size(), types.size(), 5});
  for (unsigned int i = 0; i < myN && i < records.size(); ++i) {
    char const* p = records[i].first;
    char const* const end = p + records[i].second;
    // Fields that are missing or not numbers read as 0, which the grid's
    // index checks refuse.
    int field[3] = {0, 0, 0};
    for (int f = 0; f < 3; ++f) {
      // The first two fields end at the next separator and the third at the end of the record. In
      // "12,40,7" with ',', the fields are 12, 40 and 7.
      char const* stop =
          f < 2 ? static_cast<char const*>(std::memchr(p, separator, static_cast<std::size_t>(end - p))) : end;
      if (stop == nullptr) stop = end;
      // setItem copies the field into the NUL-terminated myItem that AsciiWords::toInt reads.
      setItem(p, stop);
      int value = 0;
      if (AsciiWords::toInt(myItem, value)) field[f] = value;
      // Without a further separator, p stays at end, so the fields left are empty.
      p = stop < end ? stop + 1 : end;
    }
    // field[1] is the inline index and field[0] the crossline index.
    int const inlineNumber = grid.convertInlineIndexToInline(field[1]);
    int const crossline = grid.convertCrosslineIndexToCrossline(field[0]);
    hCoordinate const position = grid.convertBinToSurvey(BinPos(inlineNumber, crossline));
    double const values[5] = {static_cast<double>(inlineNumber), static_cast<double>(crossline), position.getX(),
                               position.getY(), static_cast<double>(field[2])};
    // Attributes with a null array are skipped.
    for (std::size_t k = 0; k < filled; ++k)
      if (data[k] != nullptr) storeNumber(types[k], data[k], i, values[k]);
  }
  report();
}
