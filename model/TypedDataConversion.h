#ifndef MODEL_TYPEDDATACONVERSION_H
#define MODEL_TYPEDDATACONVERSION_H

#include <type_traits>

#include "model/DataConversion.h"
#include "model/DataPtr.h"
#include "utility/Message.h"
#include "utility/hUtl.h"

// The conversion body shared by the converters to one numeric type
// (Int32DataConverter, Int64DataConverter, Float32DataConverter,
// Float64DataConverter). Each describes its target with a rule type:
//   static constexpr DataType type;   // the output type
//   using Value = ...;                // its C++ element type
//   static Value from(Src v);         // one per accepted input element type
// An input of the output type itself is moved through unchanged; an input
// type without a from() is the fatal "Unexpected type '%s'.".
namespace DataConversion {

// True when the rule To has a from() taking exactly Src.
template <class To, class Src, class = void>
struct Accepts : std::false_type {};
template <class To, class Src>
struct Accepts<To, Src, std::void_t<decltype(static_cast<typename To::Value (*)(Src)>(&To::from))>>
    : std::true_type {};

// Calls f with a value of the element type of the numeric type t (for its
// type only); false when t is not one of the numeric types converted here.
template <class F>
bool withElementType(DataType t, F&& f) {
  switch (t) {
    case hINT16:
      f(short());
      return true;
    case hINT32:
      f(int());
      return true;
    case hINT64:
      f(static_cast<long long>(0));
      return true;
    case hFLOAT32:
      f(float());
      return true;
    case hFLOAT64:
      f(double());
      return true;
    default:
      return false;
  }
}

// Checks that the rule To converts from type; a fatal error with origin when not.
template <class To>
void checkInputType(DataType type, char const* origin) {
  bool accepted = false;
  withElementType(type, [&](auto v) { accepted = Accepts<To, decltype(v)>::value; });
  if (!accepted) Message::fatal(origin, 0, "Unexpected type '%s'.", hUtl::dataTypeName(type).c_str());
}

// Converts every value of in into the same position of out with To::from.
template <class To>
void convertValues(DataPtr const& in, DataPtr const& out) {
  withElementType(in.getDataType(), [&](auto v) {
    using Src = decltype(v);
    if constexpr (Accepts<To, Src>::value)
      convert<Src, typename To::Value>(in.getData(), out.getData(), in.getTotalLength(),
                                       [](Src x) { return To::from(x); });
  });
}

// The writable form: converts in place when in owns its values and the
// element size stays the same.
template <class To>
DataPtr convertTo(DataPtr& in, char const* origin) {
  if (in.getDataType() == To::type) return DataPtr(in);
  checkInputType<To>(in.getDataType(), origin);
  DataPtr out(To::type, 0, nullptr, nullptr, DataPtr::Use);
  out.prepare(in);
  convertValues<To>(in, out);
  return out;
}

// The read-only form: converts into a new buffer shaped like in.
template <class To>
DataPtr convertTo(DataPtr const& in, char const* origin) {
  if (in.getDataType() == To::type) return DataPtr(in);
  checkInputType<To>(in.getDataType(), origin);
  DataPtr out = newShapedLike(in, To::type);
  convertValues<To>(in, out);
  return out;
}

}  // namespace DataConversion

#endif
