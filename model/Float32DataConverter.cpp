#include "model/Float32DataConverter.h"

#include "model/DataConversion.h"
#include "utility/Message.h"
#include "utility/hUtl.h"

namespace {

// The input types this converter accepts (besides hFLOAT32 itself, which is
// moved through); any other is a fatal error with the given origin.
void checkInputType(DataType type, char const* origin) {
  switch (type) {
    case hINT32:
    case hINT64:
    case hFLOAT64:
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
      DataConversion::convert<int, float>(from, to, n, [](int v) { return static_cast<float>(v); });
      break;
    case hINT64:
      DataConversion::convert<long long, float>(from, to, n,
                                                [](long long v) { return static_cast<float>(v); });
      break;
    case hFLOAT64:
      DataConversion::convert<double, float>(from, to, n, [](double v) { return static_cast<float>(v); });
      break;
    default:
      break;
  }
}

}  // namespace

Float32DataConverter::Float32DataConverter(hString const& args, hHandle<DataConverterI> inner)
    : DataConverterDecorator(args, inner) {}

Float32DataConverter::~Float32DataConverter() = default;

DataPtr Float32DataConverter::doConvertData(DataPtr& in) const {
  if (in.getDataType() == hFLOAT32) return DataPtr(in);
  checkInputType(in.getDataType(), "Float32DataConverter::doConvertData");
  DataPtr out(hFLOAT32, 0, nullptr, nullptr, DataPtr::Use);
  out.prepare(in);
  convertValues(in, out);
  return out;
}

DataPtr Float32DataConverter::doConvertData(DataPtr const& in) const {
  if (in.getDataType() == hFLOAT32) return DataPtr(in);
  checkInputType(in.getDataType(), "Float32DataConverter::doConvertData(const)");
  DataPtr out = DataConversion::newShapedLike(in, hFLOAT32);
  convertValues(in, out);
  return out;
}

DataType Float32DataConverter::doGetOutputDT() const { return hFLOAT32; }
