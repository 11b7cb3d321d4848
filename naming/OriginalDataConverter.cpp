/*
 * Turns Float32 or Float64 values back into the type set with setOutputDT. Both doConvertData
 * overloads first call myCheckTypes, which reports a fatal message for any other input or target
 * type and returns true when the input already has the target type; in that case the result is
 * built straight from the input. Otherwise the writable overload builds an output that prepare
 * fits to the input, the read-only overload gets new arrays shaped like the input, and
 * convertValues fills the output value by value.
 */
#include "naming/OriginalDataConverter.h"

#include "model/DataConversion.h"
#include "utility/Message.h"
#include "utility/hUtl.h"

namespace {

// Both fatal reports of myCheckTypes name this method, because it is reached only from the
// doConvertData overloads.
char const* const convertOrigin = "OriginalDataConverter::doConvertData";

// Converts every value of in (Float32 or Float64) into out's type.
template <class F>
void convertFrom(DataPtr const& in, DataPtr const& out) {
  void const* from = in.getData();
  void* to = out.getData();
  // Counts every value across all elements: a variable-length input with lengths {2, 3} gives n =
  // 5.
  unsigned long long n = in.getTotalLength();
  switch (out.getDataType()) {
    case hINT32:
      // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
      DataConversion::convert<F, int>(from, to, n, [](F v) { return DataConversion::truncated<int>(v); });
      break;
    case hINT64:
      DataConversion::convert<F, long long>(from, to, n,
                                            [](F v) { return DataConversion::truncated<long long>(v); });
      break;
    case hFLOAT32:
      DataConversion::convert<F, float>(from, to, n, [](F v) { return static_cast<float>(v); });
      break;
    case hFLOAT64:
      DataConversion::convert<F, double>(from, to, n, [](F v) { return static_cast<double>(v); });
      break;
    default:
      break;
  }
}

void convertValues(DataPtr const& in, DataPtr const& out) {
  // Any type other than Float32 is read as Float64; myCheckTypes has already refused every other
  // input type.
  if (in.getDataType() == hFLOAT32) {
    convertFrom<float>(in, out);
  } else {
    convertFrom<double>(in, out);
  }
}

}  // namespace

OriginalDataConverter::OriginalDataConverter(hString const& args, hHandle<DataConverterI> inner)
    : DataConverterDecorator(args, inner) {}

OriginalDataConverter::~OriginalDataConverter() = default;

bool OriginalDataConverter::myCheckTypes(DataPtr const& in) const {
  DataType input = in.getDataType();
  DataType target = myGetSetOutputDT();
  if (input != hFLOAT32 && input != hFLOAT64) {
    Message::fatal(convertOrigin, 0, "Unexpected attribute input data type '%s'.  Output data type is '%s'.",
                   hUtl::dataTypeName(input).c_str(), hUtl::dataTypeName(target).c_str());
  }
  if (target != hINT32 && target != hINT64 && target != hFLOAT32 && target != hFLOAT64) {
    Message::fatal(convertOrigin, 0, "Unexpected output type '%s'.", hUtl::dataTypeName(target).c_str());
  }
  return input == target;
}

DataPtr OriginalDataConverter::doConvertData(DataPtr& in) const {
  if (myCheckTypes(in)) return DataPtr(in);
  // Takes the input's storage over when the element size stays the same.
  DataPtr out(myGetSetOutputDT(), 0, nullptr, nullptr, DataPtr::Use);
  out.prepare(in);
  // For Float32 to Int32 or Float64 to Int64, in and out share one array here, so each value is
  // replaced by its converted form.
  convertValues(in, out);
  return out;
}

DataPtr OriginalDataConverter::doConvertData(DataPtr const& in) const {
  if (myCheckTypes(in)) return DataPtr(in);
  // A read-only input keeps its values: the result gets arrays of its own.
  DataPtr out = DataConversion::newShapedLike(in, myGetSetOutputDT());
  convertValues(in, out);
  return out;
}

DataType OriginalDataConverter::doGetOutputDT() const {
  Message::fatal("OriginalDataConverter::doGetOutputDT", 0, "Need code");
}
