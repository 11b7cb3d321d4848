#include "model/Int64DataConverter.h"

#include "model/TypedDataConversion.h"
#include "utility/hUtl.h"

namespace {

// The conversions to hINT64, one per accepted input element type.
// Floating-point values rounded to the nearest integer, halves away from zero.
struct ToInt64 {
  static constexpr DataType type = hINT64;
  using Value = long long;
  static Value from(int v) { return v; }
  static Value from(float v) { return hUtl::nint64(static_cast<double>(v)); }
  static Value from(double v) { return hUtl::nint64(v); }
};

}  // namespace

Int64DataConverter::Int64DataConverter(hString const& args, hHandle<DataConverterI> inner)
    : DataConverterDecorator(args, inner) {}

Int64DataConverter::~Int64DataConverter() = default;

DataPtr Int64DataConverter::doConvertData(DataPtr& in) const {
  return DataConversion::convertTo<ToInt64>(in, "Int64DataConverter::doConvertData");
}

DataPtr Int64DataConverter::doConvertData(DataPtr const& in) const {
  return DataConversion::convertTo<ToInt64>(in, "Int64DataConverter::doConvertData(const)");
}

DataType Int64DataConverter::doGetOutputDT() const { return hINT64; }
