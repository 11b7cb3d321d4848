/*
 * Wraps an inner converter as a DataConverterDecorator and gives its data as hFLOAT32. The two
 * doConvertData forms hand the ToFloat32 conversions to DataConversion::convertTo and differ only
 * in the origin text they pass.
 */
#include "model/Float32DataConverter.h"

#include "model/TypedDataConversion.h"
#include "utility/hUtl.h"

namespace {

// The conversions to hFLOAT32, one per accepted input element type.
struct ToFloat32 {
  static constexpr DataType type = hFLOAT32;
  using Value = float;
  // A float keeps 24 significant bits, so larger ints can round: 16777217 becomes 16777216.
  static Value from(int v) { return static_cast<float>(v); }
  static Value from(long long v) { return static_cast<float>(v); }
  static Value from(double v) { return static_cast<float>(v); }
};

}  // namespace

Float32DataConverter::Float32DataConverter(hString const& args, hHandle<DataConverterI> inner)
    : DataConverterDecorator(args, inner) {}

Float32DataConverter::~Float32DataConverter() = default;

DataPtr Float32DataConverter::doConvertData(DataPtr& in) const {
  return DataConversion::convertTo<ToFloat32>(in, "Float32DataConverter::doConvertData");
}

DataPtr Float32DataConverter::doConvertData(DataPtr const& in) const {
  // The "(const)" suffix tells apart, in what convertTo reports, which of the two forms ran.
  return DataConversion::convertTo<ToFloat32>(in, "Float32DataConverter::doConvertData(const)");
}

DataType Float32DataConverter::doGetOutputDT() const { return hFLOAT32; }
