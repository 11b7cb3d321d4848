#include "model/Int32DataConverter.h"

#include "model/TypedDataConversion.h"
#include "utility/hUtl.h"

namespace {

// The conversions to hINT32, one per accepted input element type.
// The low-order 32 bits of an hINT64; floating-point values rounded to the
// nearest integer, halves away from zero.
struct ToInt32 {
  static constexpr DataType type = hINT32;
  using Value = int;
  static Value from(short v) { return v; }
  static Value from(long long v) { return static_cast<int>(static_cast<unsigned int>(v)); }
  static Value from(float v) { return hUtl::nint(v); }
  static Value from(double v) { return hUtl::nint(v); }
};

}  // namespace

Int32DataConverter::Int32DataConverter(hString const& args, hHandle<DataConverterI> inner)
    : DataConverterDecorator(args, inner) {}

Int32DataConverter::~Int32DataConverter() = default;

DataPtr Int32DataConverter::doConvertData(DataPtr& in) const {
  return DataConversion::convertTo<ToInt32>(in, "Int32DataConverter::doConvertData");
}

DataPtr Int32DataConverter::doConvertData(DataPtr const& in) const {
  return DataConversion::convertTo<ToInt32>(in, "Int32DataConverter::doConvertData(const)");
}

DataType Int32DataConverter::doGetOutputDT() const { return hINT32; }
