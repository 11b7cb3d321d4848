#include "model/Int64DataConverter.h"

#include "model/DataConversion.h"
#include "utility/Message.h"
#include "utility/hUtl.h"

namespace {

// The input types this converter accepts (besides hINT64 itself, which is
// moved through); any other is a fatal error with the given origin.
void checkInputType(DataType type, char const* origin) {
  switch (type) {
    case hINT32:
    case hFLOAT32:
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
      DataConversion::convert<int, long long>(from, to, n, [](int v) { return static_cast<long long>(v); });
      break;
    case hFLOAT32:
      DataConversion::convert<float, long long>(from, to, n,
                                                [](float v) { return hUtl::nint64(static_cast<double>(v)); });
      break;
    case hFLOAT64:
      DataConversion::convert<double, long long>(from, to, n, [](double v) { return hUtl::nint64(v); });
      break;
    default:
      break;
  }
}

}  // namespace

Int64DataConverter::Int64DataConverter(hString const& args, hHandle<DataConverterI> inner)
    : DataConverterDecorator(args, inner) {}

Int64DataConverter::~Int64DataConverter() = default;

DataPtr Int64DataConverter::doConvertData(DataPtr& in) const {
  if (in.getDataType() == hINT64) return DataPtr(in);
  checkInputType(in.getDataType(), "Int64DataConverter::doConvertData");
  DataPtr out(hINT64, 0, nullptr, nullptr, DataPtr::Use);
  out.prepare(in);
  convertValues(in, out);
  return out;
}

DataPtr Int64DataConverter::doConvertData(DataPtr const& in) const {
  if (in.getDataType() == hINT64) return DataPtr(in);
  checkInputType(in.getDataType(), "Int64DataConverter::doConvertData(const)");
  DataPtr out = DataConversion::newShapedLike(in, hINT64);
  convertValues(in, out);
  return out;
}

DataType Int64DataConverter::doGetOutputDT() const { return hINT64; }
