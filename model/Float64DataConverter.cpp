#include "model/Float64DataConverter.h"

#include "model/DataConversion.h"
#include "utility/Message.h"
#include "utility/hUtl.h"

namespace {

// The input types this converter accepts (besides hFLOAT64 itself, which is
// moved through); any other is a fatal error with the given origin.
void checkInputType(DataType type, char const* origin) {
  switch (type) {
    case hINT32:
    case hINT64:
    case hFLOAT32:
      return;
    default:
      Message::fatal(origin, 0, "Unexpected type '%s'.", hUtl::dataTypeName(type).c_str());
  }
}

// Converts every value of in into the same position of out.
void convertValues(DataPtr const& in, DataPtr const& out) {
  void const* from = in.getData();
  void* to = out.getData();
  unsigned long long n = in.getTotalLength();
  switch (in.getDataType()) {
    case hINT32:
      DataConversion::convert<int, double>(from, to, n, [](int v) { return static_cast<double>(v); });
      break;
    case hINT64:
      DataConversion::convert<long long, double>(from, to, n,
                                                 [](long long v) { return static_cast<double>(v); });
      break;
    case hFLOAT32:
      DataConversion::convert<float, double>(from, to, n, [](float v) { return static_cast<double>(v); });
      break;
    default:
      break;
  }
}

}  // namespace

Float64DataConverter::Float64DataConverter(hString const& args, hHandle<DataConverterI> inner)
    : DataConverterDecorator(args, inner) {}

Float64DataConverter::~Float64DataConverter() = default;

DataPtr Float64DataConverter::doConvertData(DataPtr& in) const {
  if (in.getDataType() == hFLOAT64) return DataPtr(in);
  checkInputType(in.getDataType(), "Float64DataConverter::doConvertData");
  DataPtr out(hFLOAT64, 0, nullptr, nullptr, DataPtr::Use);
  out.prepare(in);
  convertValues(in, out);
  return out;
}

DataPtr Float64DataConverter::doConvertData(DataPtr const& in) const {
  if (in.getDataType() == hFLOAT64) return DataPtr(in);
  checkInputType(in.getDataType(), "Float64DataConverter::doConvertData");
  DataPtr out = DataConversion::newShapedLike(in, hFLOAT64);
  convertValues(in, out);
  return out;
}

DataType Float64DataConverter::doGetOutputDT() const { return hFLOAT64; }
