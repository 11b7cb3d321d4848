#ifndef STORES_TEXT_ASCIISTRATEGICREADER_H
#define STORES_TEXT_ASCIISTRATEGICREADER_H

#include <list>
#include <vector>

#include "model/Attribute.h"
#include "stores/text/AsciiFormat.h"
#include "utility/DataType.h"

class AsciiCollator;
class AsciiDataReader;

// The reading strategies of AsciiDataReader: each takes one item per
// attribute for every record of the current set from the text where the
// format's layout puts it, and converts it into element i (from 0) of that
// attribute's values. The data pointers and attributes correspond by
// position; a null pointer (an attribute the pass does not fill) only
// consumes its item. A strategy lives for one pass; after the last record it
// reports how many items failed the number test (when the format checks
// numbers) and how many were cut to the item size.
//
//   std::unique_ptr<AsciiStrategicReader> s = AsciiStrategicReader::choose(reader, n);
//   s->read(pointers, format.getAttributeList());
class AsciiStrategicReader {
 public:
  // Items longer than this are cut to it.
  static constexpr int MAX_ITEM = 255;

  // Reads n records of the reader's collator by the reader's format.
  AsciiStrategicReader(AsciiDataReader& reader, unsigned int n);
  virtual ~AsciiStrategicReader();
  AsciiStrategicReader(AsciiStrategicReader const&) = delete;
  AsciiStrategicReader& operator=(AsciiStrategicReader const&) = delete;

  // The strategy the format's layout calls for.
  static AsciiStrategicReader* choose(AsciiDataReader& reader, unsigned int n);

  // Fills element i of every data pointer for each i below n.
  virtual void read(std::vector<void*> const& data, std::list<Attribute> const& attributes) = 0;
  // True when read() stores element i of every data pointer for every i
  // below n, an item that does not convert as 0, so that the elements need
  // not be cleared first; false when elements without an item keep what
  // they hold.
  virtual bool storesEveryElement() const { return true; }

  // Counts the item when numbers are checked and it is not one.
  void checkItem(char const* item);
  // Converts the item into element index of data by type: int32, int64,
  // float32 and float64 take the leading number (the element is unchanged
  // without one, and the answer false), a string takes the whole item;
  // fatal for any other type.
  static bool scanItem(char const* item, DataType type, void* data, int index);
  // Stores a number into element index of data by the element type
  // (integers clamped to their range, texts as "%.15G"); fatal for other types.
  static void storeNumber(DataType type, void* data, long long index, double value);
  // Reports the non-numeric and cut items of the pass.
  void report();

 protected:
  // The data types of the attributes, in their order.
  static std::vector<DataType> typesOf(std::list<Attribute> const& attributes);
  // Checks the current item and converts it into element index of data
  // (nothing for null data), as scanItem does; an item that does not
  // convert stores 0.
  void storeItem(void* data, DataType type, int index);
  // Makes the next whitespace-delimited word of [p, end) the current item
  // and moves p past it; false (the item unchanged) when only whitespace is left.
  bool nextWord(char const*& p, char const* end);
  // Reads one record of words from [p, end), moving p past them: skips headerItems words, then
  // one word per attribute (of the types given) into element i (a missing
  // word repeats the word read before it).
  void readWords(char const*& p, char const* end, int headerItems, std::vector<void*> const& data,
                 std::vector<DataType> const& types, int i);
  // The next word of [p, end) into element index of data (float32 or
  // float64) in one scan, when it is a plain decimal number of at most
  // MAX_ITEM characters and the numbers are not checked: it becomes the
  // current item, p moves past it, true. Else false, nothing changed: the
  // word takes nextWord and storeItem, which give it the same value.
  bool readPlainDecimal(char const*& p, char const* end, void* data, DataType type, int index);
  // Makes [begin, end), cut to MAX_ITEM characters, the current item,
  // without copying it: the text must stay until the next item is taken.
  void viewItem(char const* begin, char const* end);
  // As viewItem, and copies the item into myItem.
  void setItem(char const* begin, char const* end);
  // The current item in myItem, NUL-terminated.
  char const* itemText();

  AsciiDataReader& myReader;
  AsciiCollator& myCollator;
  AsciiFormat const& myFormat;
  unsigned int myN;
  int myNonNumeric = 0;
  int myCut = 0;
  bool myFastNumbers;           // plain decimal numbers may bypass strtod
  char myItem[MAX_ITEM + 1];
  char const* myWord = myItem;  // the current item: in the text or in myItem
  int myWordLength = 0;
};

// The column strategies: each item is the characters of the attribute's
// column pair (1-based, inclusive, blanks kept), cut within the record's
// line (without its line end).
class AsciiColumnReader : public AsciiStrategicReader {
 public:
  AsciiColumnReader(AsciiDataReader& reader, unsigned int n);
  ~AsciiColumnReader() override;
  // Makes the columns of range of the record [start, start + length) the current item.
  void cutItem(char const* start, int length, AsciiFormat::Range const& range);

 protected:
  // Reads every attribute's columns of one record into element i.
  void readRecord(char const* start, int length, std::vector<void*> const& data,
                  std::vector<DataType> const& types, int i);

  AsciiFormat::RangeList const* myColumns;
};

// Columns of fixed-length lines: record i is the i-th line length after the set's start.
class AsciiFixedLengthColumnReader : public AsciiColumnReader {
 public:
  using AsciiColumnReader::AsciiColumnReader;
  ~AsciiFixedLengthColumnReader() override;
  void read(std::vector<void*> const& data, std::list<Attribute> const& attributes) override;
};

// Columns of free lines: record i is the set's i-th line.
class AsciiVariableLengthColumnReader : public AsciiColumnReader {
 public:
  using AsciiColumnReader::AsciiColumnReader;
  ~AsciiVariableLengthColumnReader() override;
  void read(std::vector<void*> const& data, std::list<Attribute> const& attributes) override;
};

// Words of fixed-length lines, after the format's record-header words.
class AsciiFixedLengthDynamicReader : public AsciiStrategicReader {
 public:
  using AsciiStrategicReader::AsciiStrategicReader;
  ~AsciiFixedLengthDynamicReader() override;
  void read(std::vector<void*> const& data, std::list<Attribute> const& attributes) override;
};

// Words of free lines, after the format's record-header words.
class AsciiVariableLengthDynamicReader : public AsciiStrategicReader {
 public:
  using AsciiStrategicReader::AsciiStrategicReader;
  ~AsciiVariableLengthDynamicReader() override;
  void read(std::vector<void*> const& data, std::list<Attribute> const& attributes) override;
};

// One stream of words over the whole data; line ends are whitespace.
class AsciiDynamicReader : public AsciiStrategicReader {
 public:
  using AsciiStrategicReader::AsciiStrategicReader;
  ~AsciiDynamicReader() override;
  void read(std::vector<void*> const& data, std::list<Attribute> const& attributes) override;
};

// Fold-map records "crossline index,inline index,value": the first five
// attributes receive inline, crossline, x, y (through the format's grid)
// and the value, each stored by its attribute's own data type.
class AsciiTovrinFoldMapReader : public AsciiStrategicReader {
 public:
  using AsciiStrategicReader::AsciiStrategicReader;
  ~AsciiTovrinFoldMapReader() override;
  void read(std::vector<void*> const& data, std::list<Attribute> const& attributes) override;
  // Records missing from the record table and attributes past the fifth stay as they are.
  bool storesEveryElement() const override { return false; }
};

#endif
