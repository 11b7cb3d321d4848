/*
 * Wraps an inner converter as a DataConverterDecorator and gives its data as hFLOAT64 by handing
 * the ToFloat64 conversions to DataConversion::convertTo. The writable and const forms differ only
 * in which convertTo overload their argument selects.
 */
#include "model/Float64DataConverter.h"

#include "model/TypedDataConversion.h"
#include "utility/hUtl.h"

namespace {

// The conversions to hFLOAT64, one per accepted input element type.
struct ToFloat64 {
  static constexpr DataType type = hFLOAT64;
  using Value = double;
  static Value from(int v) { return static_cast<double>(v); }
  // A double keeps 53 significant bits, so larger values can round: 9007199254740993 becomes
  // 9007199254740992.
  static Value from(long long v) { return static_cast<double>(v); }
  // Every float value, infinities included, has an exact double.
  static Value from(float v) { return static_cast<double>(v); }
};

}  // namespace

Float64DataConverter::Float64DataConverter(hString const& args, hHandle<DataConverterI> inner)
    : DataConverterDecorator(args, inner) {}

Float64DataConverter::~Float64DataConverter() = default;

// Both forms report under the same origin.
DataPtr Float64DataConverter::doConvertData(DataPtr& in) const {
  return DataConversion::convertTo<ToFloat64>(in, "Float64DataConverter::doConvertData");
}

DataPtr Float64DataConverter::doConvertData(DataPtr const& in) const {
  return DataConversion::convertTo<ToFloat64>(in, "Float64DataConverter::doConvertData");
}

DataType Float64DataConverter::doGetOutputDT() const { return hFLOAT64; }
