/*
 * Reads attribute values for the records of the collator's current set, after checking that the
 * requested range is 1-based and within the record count and that the attribute matches the
 * format's own description. Fixed-length attributes are read together: the first read fills an
 * AttributeSetBuffer for all of them through a strategy that AsciiStrategicReader::choose picks,
 * and later reads only copy from it. Variable-length attributes are collected once into
 * per-attribute lists of doubles, one run of value groups per record started by a blank line, with
 * each record's length and offset; each read copies or converts a slice. Nothing in this file
 * resets either flag, so both caches stay as first filled.
 */
#include "stores/text/AsciiDataReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "stores/text/AsciiCollator.h"
#include "stores/text/AsciiFormat.h"
#include "stores/text/AsciiStrategicReader.h"
#include "stores/text/AsciiWords.h"
#include "utility/Message.h"
#include "utility/hString.h"

namespace {

// The origin name handed to AsciiWords.
char const* const kOrigin = "AsciiDataReader";

// Bytes of one element of a numeric type; 0 for other types.
std::size_t elementBytes(DataType type) {
  // Sizes the zero fill in myReadingPass: ten hFLOAT64 elements clear 80 bytes, and 0 skips the
  // fill for non-numeric types.
  switch (type) {
    case hINT16:
      return 2;
    case hINT32:
    case hFLOAT32:
      return 4;
    case hINT64:
    case hFLOAT64:
      return 8;
    default:
      return 0;
  }
}

}  // namespace

AsciiDataReader::AsciiDataReader(AsciiCollator& collator, AsciiFormat const& format)
    : myCollator(collator), myFormat(format) {}

AsciiDataReader::~AsciiDataReader() {}

int AsciiDataReader::getNumberOfRecords() { return myCollator.getNumberOfDataRecords(); }

void AsciiDataReader::read(Attribute& values, unsigned int first, unsigned int last) {
  // A negative record count becomes 0, so then every range fails.
  unsigned int const records = static_cast<unsigned int>(std::max(getNumberOfRecords(), 0));
  // The range is 1-based and inclusive: with 4 records, 1..4 passes, while 0..2, 3..2 and 2..5 are
  // fatal.
  if (first < 1 || first > last || last > records)
    Message::fatal("AsciiDataReader::read", 0, "Instance range %s,%s is bad, NInstances is %s",
                   hString::number(static_cast<long long>(first)).c_str(),
                   hString::number(static_cast<long long>(last)).c_str(),
                   hString::number(static_cast<long long>(records)).c_str());
  auto const described = std::find(myFormat.getAttributeList().begin(), myFormat.getAttributeList().end(), values);
  if (described == myFormat.getAttributeList().end())
    Message::fatal("AsciiDataReader::read", 0, "Attribute %s is not in the file format.", values.getName().c_str());
  // The copy goes by the caller's type and length: they must be the format's.
  if (described->getDataType() != values.getDataType() || described->isVariableLength() != values.isVariableLength() ||
      (!values.isVariableLength() && described->getLength() != values.getLength()))
    Message::fatal("AsciiDataReader::read", 0,
                   "Attribute %s is read as %s of length %d, but the file format holds it as %s of length %d.",
                   values.getName().c_str(), hUtl::dataTypeName(values.getDataType()).c_str(), values.getLength(),
                   hUtl::dataTypeName(described->getDataType()).c_str(), described->getLength());
  if (values.isVariableLength()) {
    myReadVariableLength(values, first, last);
    return;
  }
  // The first fixed-length read fills the buffer for every fixed-length attribute; later reads of
  // any of them only copy.
  if (!myDataRead) myReadingPass();
  Attribute& stored = myBuffer->readAttributeAndData(values.getName());
  // Copies last - first + 1 records starting at record first; no lengths, as the attribute is
  // fixed-length.
  values.copyData(last - first + 1, stored.getPointer(first), nullptr);
}

void AsciiDataReader::myReadingPass() {
  std::list<Attribute> const& attributes = myFormat.getAttributeList();
  unsigned int const n = static_cast<unsigned int>(std::max(getNumberOfRecords(), 0));
  // Made once, holding only the fixed-length attributes, each sized for n records.
  if (!myBuffer) {
    std::unique_ptr<AttributeSetBuffer> buffer(new AttributeSetBuffer);
    for (Attribute const& a : attributes)
      if (!a.isVariableLength()) buffer->addAttribute(a);
    buffer->setNInstances(n);
    myBuffer = std::move(buffer);
  }
  // Elements the strategy may leave as they are start from 0; a strategy
  // that stores every element (one per record) needs no clearing.
  std::unique_ptr<AsciiStrategicReader> strategy(AsciiStrategicReader::choose(*this, n));
  std::vector<void*> pointers;
  for (Attribute const& a : attributes) {
    // The pointer list stays parallel to the attribute list: null for each variable-length
    // attribute, and for all of them when there are no records.
    if (a.isVariableLength() || n == 0) {
      pointers.push_back(nullptr);
      continue;
    }
    Attribute& stored = myBuffer->readAttributeAndData(a.getName());
    void* data = stored.getPointer(1);
    std::size_t const bytes = elementBytes(a.getDataType());
    // Clearing is skipped only when the strategy stores every element and the attribute has one
    // element a record: with n = 10, a length-3 attribute holds 30 elements and is still cleared.
    bool const everyElement = strategy->storesEveryElement() && stored.getTotalLength() == static_cast<long long>(n);
    if (bytes != 0 && !everyElement) std::memset(data, 0, bytes * static_cast<std::size_t>(stored.getTotalLength()));
    pointers.push_back(data);
  }
  strategy->read(pointers, attributes);
  // Set after the read, so the pass runs once for this reader.
  myDataRead = true;
}

void AsciiDataReader::myCollectVariableLengthRecords() {
  std::list<Attribute> const& attributes = myFormat.getAttributeList();
  int const n = std::max(getNumberOfRecords(), 0);
  myRecordLengths.clear();
  myRecordOffsets.clear();
  myValueLists.clear();
  myRecordLengths.reserve(static_cast<std::size_t>(n));
  myRecordOffsets.reserve(static_cast<std::size_t>(n));
  // About ten bytes of text a value; at least five values a record.
  std::size_t perRecord = 5;
  if (n > 0 && !attributes.empty()) {
    // With 12000 data bytes, 10 records and 3 attributes the estimate is 12000 / 10 / 10 / 3 = 40
    // values a record, so each list reserves 400.
    double const estimate =
        std::ceil(static_cast<double>(myCollator.getDataSize()) / 10.0 / n / static_cast<double>(attributes.size()));
    perRecord = std::max<std::size_t>(5, static_cast<std::size_t>(std::max(0.0, std::round(estimate))));
  }
  for (Attribute const& a : attributes) {
    std::vector<double>& list = myValueLists[a.getName()];
    list.reserve(static_cast<std::size_t>(n) * perRecord);
  }
  // Record r runs from the r-th blank-line start to one byte past the next one's start, the last
  // to the end of the image; records without a blank line get no groups.
  std::vector<char const*> const& blanks = myCollator.getBlankLines();
  char const* const endOfData = myCollator.getEndOfData() + 1;
  int total = 0;
  std::string word;
  for (int r = 0; r < n; ++r) {
    int groups = 0;
    if (static_cast<std::size_t>(r) < blanks.size()) {
      char const* const start = blanks[static_cast<std::size_t>(r)];
      char const* const end =
          static_cast<std::size_t>(r) + 1 < blanks.size() ? blanks[static_cast<std::size_t>(r) + 1] + 1 : endOfData;
      // max keeps the range from running backwards.
      AsciiWords words(start, std::max(start, end), AsciiStrategicReader::MAX_ITEM, kOrigin);
      bool more = words.next(word);
      double value = 0.0;
      while (more) {
        // One group: a value for every attribute in the order of their names.
        for (auto& entry : myValueLists) {
          double converted = 0.0;
          // A word that is no number repeats the previous value, 0.0 before the first.
          if (AsciiWords::toDouble(word, converted)) value = converted;
          entry.second.push_back(value);
          // The loop still finishes the group when words run out, so every list grows by the same
          // count and one set of lengths and offsets fits them all.
          if (!words.next(word)) more = false;
        }
        ++groups;
      }
    }
    // Offsets are running totals: groups 2, 0 and 3 give offsets 0, 2 and 2.
    myRecordLengths.push_back(groups);
    myRecordOffsets.push_back(total);
    total += groups;
  }
  myRecordsCollected = true;
}

void AsciiDataReader::myReadVariableLength(Attribute& values, unsigned int first, unsigned int last) {
  if (!myRecordsCollected) myCollectVariableLengthRecords();
  auto const list = myValueLists.find(values.getName());
  if (list == myValueLists.end())
    Message::fatal("AsciiDataReader::read", 0, "Attribute %s is not in the file format.", values.getName().c_str());
  unsigned int const n = last - first + 1;
  // Records first..last lie back to back in every list, so one offset and a slice of lengths
  // describe them.
  int const* lengths = &myRecordLengths[first - 1];
  std::size_t const offset = static_cast<std::size_t>(myRecordOffsets[first - 1]);
  double const* source = list->second.data() + offset;
  // hFLOAT64 values copy straight from the list.
  if (values.getDataType() == hFLOAT64) {
    values.copyData(n, source, lengths);
    return;
  }
  // Other types take the values converted.
  values.copyData(n, nullptr, lengths);
  long long const total = values.getTotalLength();
  // A slice whose records are all empty has nothing to convert.
  if (total == 0) return;
  void* data = values.getPointer(1);
  for (long long k = 0; k < total; ++k) AsciiStrategicReader::storeNumber(values.getDataType(), data, k, source[k]);
}
