#include "stores/trace/SegyValueConversion.h"

#include "baselib/base/FcConvert.h"
#include "utility/ByteSwap.h"
#include "utility/Message.h"
#include "utility/hUCString.h"
#include "utility/hUtl.h"
#include "utility/hUtlConvertInPlace.h"

namespace {

char const* const origin = "SegyDiskFile::local_doConversion";

void convertSamples(Attribute& attribute, SegyBinaryHeader& header) {
  int const code = header.getFormatCode();
  if (code == 5 || code == 6) return;
  if (code != 1) Message::fatal(origin, 0, "Cannot convert traces of type %d.", code);
  int const n = static_cast<int>(attribute.getTotalLength());
  if (n <= 0) return;
  float* samples = attribute.getFloat32Pointer(1);
  // The samples are in the file's byte order; the IBM conversion reads
  // big-endian words, so a little-endian file's words are reversed first.
  bool const fileIsLittleEndian = hUtl::isLittleEndian() != header.isByteSwapped();
  if (fileIsLittleEndian) hUtl::swapBytes(samples, n);
  FC_ibmtoieee(n, samples, samples);
}

// The in-place conversion from the file's element type From into the
// attribute's type to, or null when the pair is not converted (narrowing,
// non-numeric types). The caller never asks for to equal to From.
template <typename From>
void (*conversionFrom(DataType to))(void*, int) {
  switch (to) {
    case hINT32:
      return [](void* p, int n) { hUtl::convertInPlace(static_cast<int*>(p), n, From()); };
    case hINT64:
      return [](void* p, int n) { hUtl::convertInPlace(static_cast<long long*>(p), n, From()); };
    case hFLOAT32:
      return [](void* p, int n) { hUtl::convertInPlace(static_cast<float*>(p), n, From()); };
    case hFLOAT64:
      return [](void* p, int n) { hUtl::convertInPlace(static_cast<double*>(p), n, From()); };
    default:
      return nullptr;
  }
}

// The conversion of a header field of fileType into the attribute's type
// (null when the types are the same); a pair that is not converted is fatal.
void (*headerConversion(Attribute const& attribute, DataType fileType))(void*, int) {
  DataType const to = attribute.getDataType();
  if (to == fileType) return nullptr;
  void (*conversion)(void*, int) = nullptr;
  char const* fromName = nullptr;
  switch (fileType) {
    case hINT16:
      conversion = conversionFrom<short>(to);
      fromName = "Int16";
      break;
    case hINT32:
      conversion = conversionFrom<int>(to);
      fromName = "Int32";
      break;
    case hFLOAT32:
      conversion = conversionFrom<float>(to);
      fromName = "Float32";
      break;
    default:
      Message::fatal(origin, 0, "Cannot convert from %s to %s for Attribute %s.",
                     hUtl::dataTypeName(fileType).c_str(), hUtl::dataTypeName(to).c_str(),
                     attribute.getName().c_str());
  }
  if (!conversion)
    Message::fatal(origin, 0, "Cannot convert from %s to %s for Attribute %s.", fromName,
                   hUtl::dataTypeName(to).c_str(), attribute.getName().c_str());
  return conversion;
}

bool isTrace(Attribute const& attribute) {
  static const hUCString nameTRACE("TRACE");
  return attribute.getName() == nameTRACE;
}

}  // namespace

void SegyValueConversion::check(Attribute const& attribute, DataType fileType) {
  if (!isTrace(attribute)) {
    headerConversion(attribute, fileType);
  } else if (attribute.getDataType() != hFLOAT32) {
    Message::fatal(origin, 0, "Cannot convert from Float32 to %s for Attribute %s.",
                   hUtl::dataTypeName(attribute.getDataType()).c_str(), attribute.getName().c_str());
  }
}

void SegyValueConversion::convert(Attribute& attribute, DataType fileType, SegyBinaryHeader& header) {
  if (isTrace(attribute)) {
    convertSamples(attribute, header);
    return;
  }
  void (*conversion)(void*, int) = headerConversion(attribute, fileType);
  long long const n = attribute.getTotalLength();
  if (conversion && n > 0) conversion(attribute.getPointer(1), static_cast<int>(n));
}
