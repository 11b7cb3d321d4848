#ifndef STORES_TEXT_ASCIIDATAREADER_H
#define STORES_TEXT_ASCIIDATAREADER_H

#include <map>
#include <memory>
#include <vector>

#include "model/Attribute.h"
#include "model/AttributeSetBuffer.h"
#include "utility/hUCString.h"

class AsciiCollator;
class AsciiFormat;

// Turns the text of the collator's current record set into attribute values.
// The first read of a fixed-length attribute parses every attribute of the
// format for every record into one in-memory buffer (by one reading strategy
// chosen from the format's layout); later reads only copy instance ranges
// out of it. Variable-length attributes (records as blocks of lines opened
// by blank lines) are collected once into float64 value lists instead.
// Values that do not convert, and items that are missing before any word
// was read, read as 0. Collator and format stay the caller's.
//
//   AsciiDataReader reader(collator, format);
//   Attribute z = format.getAttributeList().back();
//   reader.read(z, 1, reader.getNumberOfRecords());
class AsciiDataReader {
 public:
  // Stores both; reads nothing.
  AsciiDataReader(AsciiCollator& collator, AsciiFormat const& format);
  virtual ~AsciiDataReader();
  AsciiDataReader(AsciiDataReader const&) = delete;
  AsciiDataReader& operator=(AsciiDataReader const&) = delete;

  AsciiFormat const& getFormat() const { return myFormat; }
  AsciiCollator& getCollator() { return myCollator; }
  // The records of the collator's current set.
  int getNumberOfRecords();
  // Replaces the values of the attribute (its name selects the column) by
  // instances first to last (1-based, inclusive). Fatal for a range outside
  // 1 .. getNumberOfRecords(), a name the format lacks, or an attribute whose
  // data type or length differs from the format's.
  void read(Attribute& values, unsigned int first, unsigned int last);

  // Variable-length records: values per attribute of each record, and the
  // index of each record's first value (filled by the first such read).
  std::vector<int> const& getRecordLengths() const { return myRecordLengths; }
  std::vector<int> const& getRecordOffsets() const { return myRecordOffsets; }

 private:
  void myReadingPass();
  void myCollectVariableLengthRecords();
  void myReadVariableLength(Attribute& values, unsigned int first, unsigned int last);

  AsciiCollator& myCollator;
  AsciiFormat const& myFormat;
  std::unique_ptr<AttributeSetBuffer> myBuffer;
  bool myDataRead = false;
  bool myRecordsCollected = false;
  std::vector<int> myRecordLengths;
  std::vector<int> myRecordOffsets;
  std::map<hUCString, std::vector<double>> myValueLists;
};

#endif
