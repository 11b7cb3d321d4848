#include "naming/DataTranslator.h"

#include <climits>
#include <cstring>
#include <memory>

#include "model/DataPtr.h"
#include "naming/OriginalDataConverter.h"
#include "utility/Message.h"
#include "utility/hUtl.h"

namespace {

char const* const convertOrigin = "DataTranslator::myConvertData";

bool isNumber(DataType type) {
  switch (type) {
    case hINT16:
    case hINT32:
    case hINT64:
    case hFLOAT32:
    case hFLOAT64:
      return true;
    default:
      return false;
  }
}

void deleteValues(DataType type, void* values) {
  switch (type) {
    case hINT16:
      delete[] static_cast<short*>(values);
      break;
    case hINT32:
      delete[] static_cast<int*>(values);
      break;
    case hINT64:
      delete[] static_cast<long long*>(values);
      break;
    case hFLOAT32:
      delete[] static_cast<float*>(values);
      break;
    case hFLOAT64:
      delete[] static_cast<double*>(values);
      break;
    default:
      break;
  }
}

// A values array (of one of the number types) freed unless handed on.
struct OwnedValues {
  DataType type;
  void* values;
  ~OwnedValues() { deleteValues(type, values); }
  void* release() {
    void* v = values;
    values = nullptr;
    return v;
  }
};

// The first step of every conversion: the target takes the parts of the
// description that belong to the values. The length is set only when it
// differs, so that equal lengths (a vector's 0 among them) never fail.
void takeValueDescription(Attribute const& source, Attribute& target) {
  if (target.getLength() != source.getLength()) target.setLength(source.getLength());
  target.setSampleRate(source.getSampleRate());
  target.setFirstTime(source.getFirstTime());
}

void checkSource(Attribute const& source) {
  if (!isNumber(source.getDataType())) {
    Message::fatal(convertOrigin, 0, "Cannot convert the values of Attribute %s of data type %s.",
                   source.getName().c_str(), hUtl::dataTypeName(source.getDataType()).c_str());
  }
}

// Values handed to the converter: one element per instance for a variable
// length (the lengths array gives their sizes), else every value.
unsigned int elementCount(Attribute const& source) {
  long long count = source.isVariableLength() ? source.getNInstances() : source.getTotalLength();
  if (count > static_cast<long long>(UINT_MAX)) {
    Message::fatal(convertOrigin, 0, "Attribute %s has too many values (%s) to convert.",
                   source.getName().c_str(), hString::number(count).c_str());
  }
  return static_cast<unsigned int>(count);
}

// A copy of an attribute's lengths in the converters' form; null for a fixed length.
unsigned int* copyLengths(Attribute const& source) {
  int const* lengths = source.getLengthsPointer();
  if (!source.isVariableLength() || lengths == nullptr) return nullptr;
  unsigned int n = source.getNInstances();
  unsigned int* copy = new unsigned int[n];
  for (unsigned int i = 0; i < n; ++i) copy[i] = static_cast<unsigned int>(lengths[i]);
  return copy;
}

void checkResult(DataPtr const& result, Attribute const& target) {
  if (result.getDataType() != target.getDataType()) {
    Message::fatal(convertOrigin, 0, "The converter gives %s values for Attribute %s of data type %s.",
                   hUtl::dataTypeName(result.getDataType()).c_str(), target.getName().c_str(),
                   hUtl::dataTypeName(target.getDataType()).c_str());
  }
}

// Hands the converted values (and lengths) to n instances of target.
void adopt(DataPtr& result, unsigned int n, Attribute& target) {
  checkResult(result, target);
  OwnedValues values{result.getDataType(), result.releaseData()};
  std::unique_ptr<unsigned int[]> resultLengths(result.releaseLengths());
  std::unique_ptr<int[]> lengths;
  if (resultLengths && target.isVariableLength()) {
    lengths.reset(new int[n]);
    for (unsigned int i = 0; i < n; ++i) lengths[i] = static_cast<int>(resultLengths[i]);
  }
  // resize refuses before it adopts anything.
  target.resize(n, values.values, lengths.get(), nullptr);
  values.release();
  lengths.release();
}

}  // namespace

DataTranslator::DataTranslator(Attribute const& capiAttribute, hHandle<DataConverterI> toHeskConverter,
                               hHandle<DataConverterI> toCapiConverter, Attribute const& heskAttribute)
    : myHeskAttribute(new Attribute(heskAttribute)),
      myCapiAttribute(new Attribute(capiAttribute)),
      myToCapiConverter(toCapiConverter),
      myToHeskConverter(toHeskConverter) {}

DataTranslator::DataTranslator(DataTranslator const& other)
    : myHeskAttribute(new Attribute(*other.myHeskAttribute)),
      myCapiAttribute(new Attribute(*other.myCapiAttribute)),
      myToCapiConverter(other.myToCapiConverter),
      myToHeskConverter(other.myToHeskConverter) {}

DataTranslator::~DataTranslator() = default;

DataType DataTranslator::getCapiType() const { return myCapiAttribute->getDataType(); }

DataType DataTranslator::getHeskType() const { return myHeskAttribute->getDataType(); }

hUCString DataTranslator::getCapiName() const { return myCapiAttribute->getName(); }

hUCString DataTranslator::getHeskName() const { return myHeskAttribute->getName(); }

hUCString DataTranslator::getAttributeClass() const { return myHeskAttribute->getClass(); }

hHandle<Attribute> DataTranslator::getCapiAttribute(Attribute const* attribute) const {
  if (attribute != nullptr && attribute->getNameID() != myHeskAttribute->getClassID()) {
    hHandle<Attribute> renamed(new Attribute(*myCapiAttribute));
    renamed->setName(attribute->getName());
    return renamed;
  }
  return myCapiAttribute;
}

hHandle<Attribute> DataTranslator::getHeskAttribute(Attribute const* attribute) const {
  if (attribute != nullptr && attribute->getNameID() != myCapiAttribute->getNameID()) {
    hHandle<Attribute> renamed(new Attribute(*myHeskAttribute));
    renamed->setName(attribute->getName());
    return renamed;
  }
  return myHeskAttribute;
}

bool DataTranslator::isCapiCompatible(Attribute const& attribute) const {
  if (myCapiAttribute.isEmpty()) return false;
  return attribute.isVariableLength() == myCapiAttribute->isVariableLength() &&
         attribute.isVector() == myCapiAttribute->isVector();
}

bool DataTranslator::isHeskCompatible(Attribute const& attribute) const {
  if (myHeskAttribute.isEmpty()) return false;
  return attribute.isVariableLength() == myHeskAttribute->isVariableLength() &&
         attribute.isVector() == myHeskAttribute->isVector();
}

namespace {

// The Capi-side result of a conversion of source: the description of that
// side, with the source's original data type when the to-Capi chain ends in
// an original-data converter and the source records one.
Attribute* newCapiResult(Attribute const& source, DataConverterI const& converter, Attribute const& description) {
  if (dynamic_cast<OriginalDataConverter const*>(&converter) != nullptr &&
      source.getOriginalDataType() != hNOTYPE) {
    return new Attribute(description.getName(), description.getClass(), source.getOriginalDataType(),
                         description.getLength(), description.getSampleRate(), description.getFirstTime());
  }
  return new Attribute(description);
}

}  // namespace

hHandle<Attribute> DataTranslator::convertToCapi(Attribute const& source) const {
  DataConverterI const& converter = *myToCapiConverter;
  hHandle<Attribute> result(newCapiResult(source, converter, *getCapiAttribute(&source)));
  myConvertData(source, converter, *result);
  return result;
}

hHandle<Attribute> DataTranslator::convertToCapi(Attribute& source) const {
  DataConverterI const& converter = *myToCapiConverter;
  hHandle<Attribute> result(newCapiResult(source, converter, *getCapiAttribute(&source)));
  myConvertData(source, converter, *result);
  return result;
}

hHandle<Attribute> DataTranslator::convertToHesk(Attribute& source) const {
  DataConverterI const& converter = *myToHeskConverter;
  hHandle<Attribute> result(new Attribute(*getHeskAttribute(&source)));
  myConvertData(source, converter, *result);
  return result;
}

void DataTranslator::myConvertData(Attribute const& source, DataConverterI const& converter,
                                   Attribute& target) const {
  takeValueDescription(source, target);
  unsigned int n = source.getNInstances();
  if (n == 0) return;
  checkSource(source);
  unsigned int count = elementCount(source);
  if (count == 0) {
    target.resize(n, nullptr, nullptr, nullptr);
    return;
  }
  std::unique_ptr<unsigned int[]> lengths(copyLengths(source));
  DataPtr in(source.getDataType(), source.getPointer(1), lengths.get(), count, DataPtr::Use);
  // The result's own type is asked for: with an original-data converter at
  // the end of the chain that is the source's original type where it has one.
  converter.setOutputDT(target.getDataType());
  DataPtr result = converter.convertData(static_cast<DataPtr const&>(in));
  adopt(result, n, target);
}

void DataTranslator::myConvertData(Attribute& source, DataConverterI const& converter, Attribute& target) const {
  takeValueDescription(source, target);
  unsigned int n = source.getNInstances();
  if (n == 0) return;
  checkSource(source);
  unsigned int count = elementCount(source);
  converter.setOutputDT(target.getDataType());
  if (count == 0) {
    target.resize(n, nullptr, nullptr, nullptr);
    source.resize(0, nullptr, nullptr, nullptr);
    return;
  }
  // The converter reads the values where they are and never converts them
  // in place, so that the source still holds them when anything fails.
  DataType type = source.getDataType();
  void* values = source.getPointer(1);
  std::unique_ptr<unsigned int[]> lengths(copyLengths(source));
  DataPtr in(type, static_cast<void const*>(values), lengths.get(), count, DataPtr::Use);
  DataPtr result = converter.convertData(in);
  checkResult(result, target);
  if (result.getData() != values) {
    adopt(result, n, target);
  } else if (source.hasDataHandler()) {
    // Passed through unchanged: the target shares the buffer and its handler.
    std::unique_ptr<Attribute::DataHandler> handler(source.releaseDataHandler());
    target.resize(n, values, nullptr, handler.get());
  } else {
    // Passed through unchanged: the buffers move over.
    std::unique_ptr<int[]> ownLengths(source.releaseLengths());
    OwnedValues ownValues{type, source.releaseData()};
    target.resize(n, ownValues.values, ownLengths.get(), nullptr);
    ownValues.release();
    ownLengths.release();
  }
  source.resize(0, nullptr, nullptr, nullptr);
}
