/*
 * Reads one numeric element of raw attribute storage as a double, either at the cursor (moving it
 * on) or at a given instance. Both paths share one conversion that accepts only Int32, Int64,
 * Float32 and Float64.
 */
#include "decorators/Variable.h"

#include <cstdint>
#include <cstring>

namespace {

// The element at p as a double, for the four numeric types the mapping reads;
// false for any other type.
bool elementValue(DataType type, unsigned char const* p, double& value) {
  switch (type) {
    case hINT32: {
      std::int32_t v;
      // memcpy reads the element whatever the alignment of p.
      std::memcpy(&v, p, sizeof v);
      value = v;
      return true;
    }
    case hINT64: {
      std::int64_t v;
      std::memcpy(&v, p, sizeof v);
      // Magnitudes beyond 2^53 lose their low digits in this conversion.
      value = static_cast<double>(v);
      return true;
    }
    case hFLOAT32: {
      float v;
      std::memcpy(&v, p, sizeof v);
      value = v;
      return true;
    }
    case hFLOAT64:
      std::memcpy(&value, p, sizeof value);
      return true;
    default:
      return false;
  }
}

}  // namespace

void Variable::takeNext() {
  if (elementValue(myAttribute.getDataType(), myCursor, myValue)) myCursor += myAttribute.getElementNBytes();
}

void Variable::takeAt(Attribute const& values, unsigned int instance) {
  DataType type = values.getDataType();
  // The type is checked before getPointer is called, so an attribute of any other type is never
  // asked for a pointer.
  if (type != hINT32 && type != hINT64 && type != hFLOAT32 && type != hFLOAT64) return;
  elementValue(type, static_cast<unsigned char const*>(values.getPointer(instance)), myValue);
}
