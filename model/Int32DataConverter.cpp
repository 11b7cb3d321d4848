#include "model/Int32DataConverter.h"

#include "model/DataConversion.h"
#include "utility/Message.h"
#include "utility/hUtl.h"

namespace {

// The input types this converter accepts (besides hINT32 itself, which is
// moved through); any other is a fatal error with the given origin.
void checkInputType(DataType type, char const* origin) {
  switch (type) {
    case hINT16:
    case hINT64:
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
    case hINT16:
      DataConversion::convert<short, int>(from, to, n, [](short v) { return static_cast<int>(v); });
      break;
    case hINT64:
      DataConversion::convert<long long, int>(
          from, to, n, [](long long v) { return static_cast<int>(static_cast<unsigned int>(v)); });
      break;
    case hFLOAT32:
      DataConversion::convert<float, int>(from, to, n, [](float v) { return hUtl::nint(v); });
      break;
    case hFLOAT64:
      DataConversion::convert<double, int>(from, to, n, [](double v) { return hUtl::nint(v); });
      break;
    default:
      break;
  }
}

}  // namespace

Int32DataConverter::Int32DataConverter(hString const& args, hHandle<DataConverterI> inner)
    : DataConverterDecorator(args, inner) {}

Int32DataConverter::~Int32DataConverter() = default;

DataPtr Int32DataConverter::doConvertData(DataPtr& in) const {
  if (in.getDataType() == hINT32) return DataPtr(in);
  checkInputType(in.getDataType(), "Int32DataConverter::doConvertData");
  DataPtr out(hINT32, 0, nullptr, nullptr, DataPtr::Use);
  out.prepare(in);
  convertValues(in, out);
  return out;
}

DataPtr Int32DataConverter::doConvertData(DataPtr const& in) const {
  if (in.getDataType() == hINT32) return DataPtr(in);
  checkInputType(in.getDataType(), "Int32DataConverter::doConvertData(const)");
  DataPtr out = DataConversion::newShapedLike(in, hINT32);
  convertValues(in, out);
  return out;
}

DataType Int32DataConverter::doGetOutputDT() const { return hINT32; }
