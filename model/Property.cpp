#include "model/Property.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "model/Packer.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"

const short Property::Magic = 1301;
const short Property::Version = 1;

namespace {

[[noreturn]] void raise(hString const& reason, char const* origin, int line) {
  throw UtlExcept(reason, hString(origin), line, __FILE__);
}

hString formatted(char const* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::vector<char> text(size_t(n > 0 ? n : 0) + 1);
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  return hString(text.data());
}

// Bytes of one stored element; 0 for a type that cannot hold values.
size_t elementSize(DataType type) {
  switch (type) {
    case hINT16:
    case hUINT16:
      return 2;
    case hINT32:
    case hUINT32:
    case hFLOAT32:
      return 4;
    case hFLOAT64:
      return 8;
    case hBOOL8:
      return 1;
    case hSTRING:
      return sizeof(hString);
    default:
      return 0;
  }
}

// Floating values to integers: truncation toward zero; out of range (and
// NaN) the value the processor's truncating conversion gives.
int truncInt32(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT_MIN;
  return static_cast<int>(d);
}

short truncInt16(double d) {
  if (!(d > -32769.0 && d < 32768.0)) return SHRT_MIN;
  return static_cast<short>(static_cast<int>(d));
}

// Truncated to a signed 64-bit integer, low 32 bits kept; beyond the 64-bit
// range the integer indefinite, whose low 32 bits are 0.
unsigned int truncLow32(double d) {
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
  return static_cast<unsigned int>(static_cast<unsigned long long>(static_cast<long long>(d)));
}

short low16(unsigned int v) { return static_cast<short>(static_cast<unsigned short>(v)); }

hString conversionText(hString const& text, char const* type, hUCString const& name) {
  hString reason("Unable to convert string value (");
  reason += text;
  reason += ") to ";
  reason += type;
  reason += " in property ";
  reason += name;
  return reason;
}

// Reads a number from the start of a text with a C format; the rest of the
// text is ignored.
template <class T>
T parsed(hString const& text, char const* format, char const* type, hUCString const& name, char const* origin) {
  T value{};
  if (std::sscanf(text.c_str(), format, &value) != 1) raise(conversionText(text, type, name), origin, __LINE__);
  return value;
}

bool parsedBool(hString const& text, hUCString const& name, char const* origin) {
  if (text.length() == 4 && std::strcmp(text.c_str(), "true") == 0) return true;
  if (text.length() == 5 && std::strcmp(text.c_str(), "false") == 0) return false;
  raise(conversionText(text, "Bool8", name), origin, __LINE__);
}

}  // namespace

// --- construction ----------------------------------------------------------------

Property::Property() : myNElements(0), myDataType(hNOTYPE), myName(), myData(nullptr) {}

Property::Property(hUCString const& name, hString const& text) : Property() { redefine(name, text); }

Property::Property(hUCString const& name, double value) : Property() { redefine(name, hFLOAT64, 1, &value); }
Property::Property(hUCString const& name, float value) : Property() { redefine(name, hFLOAT32, 1, &value); }
Property::Property(hUCString const& name, int value) : Property() { redefine(name, hINT32, 1, &value); }
Property::Property(hUCString const& name, unsigned int value) : Property() { redefine(name, hUINT32, 1, &value); }
Property::Property(hUCString const& name, short value) : Property() { redefine(name, hINT16, 1, &value); }
Property::Property(hUCString const& name, unsigned short value) : Property() { redefine(name, hUINT16, 1, &value); }
Property::Property(hUCString const& name, unsigned char value) : Property() { redefine(name, hBOOL8, 1, &value); }

Property::Property(hUCString const& name, unsigned int n, hString const* values) : Property() {
  redefine(name, hSTRING, n, values);
}
Property::Property(hUCString const& name, unsigned int n, double const* values) : Property() {
  redefine(name, hFLOAT64, n, values);
}
Property::Property(hUCString const& name, unsigned int n, float const* values) : Property() {
  redefine(name, hFLOAT32, n, values);
}
Property::Property(hUCString const& name, unsigned int n, int const* values) : Property() {
  redefine(name, hINT32, n, values);
}
Property::Property(hUCString const& name, unsigned int n, unsigned int const* values) : Property() {
  redefine(name, hUINT32, n, values);
}
Property::Property(hUCString const& name, unsigned int n, short const* values) : Property() {
  redefine(name, hINT16, n, values);
}
Property::Property(hUCString const& name, unsigned int n, unsigned short const* values) : Property() {
  redefine(name, hUINT16, n, values);
}
Property::Property(hUCString const& name, unsigned int n, unsigned char const* values) : Property() {
  redefine(name, hBOOL8, n, values);
}

Property::Property(hUCString const& name, DataType type, unsigned int n) : Property() {
  redefine(name, type, n, nullptr);
}

Property::Property(Property const& other) : Property() {
  redefine(other.myName, other.myDataType, other.myNElements, other.myData);
}

Property& Property::operator=(Property const& other) {
  if (this != &other) redefine(other.myName, other.myDataType, other.myNElements, other.myData);
  return *this;
}

Property::~Property() { myFree(myDataType, myData); }

// A new array of n zero values (blank texts) of the type; null for none.
void* Property::myAllocate(DataType type, unsigned int n) {
  if (n == 0) return nullptr;
  size_t size = elementSize(type);
  if (size == 0) raise("Invalid datatype", "Property::resize()", __LINE__);
  if (type == hSTRING) return new hString[n];
  return new unsigned char[size * n]();
}

void Property::myFree(DataType type, void* data) {
  if (type == hSTRING)
    delete[] static_cast<hString*>(data);
  else
    delete[] static_cast<unsigned char*>(data);
}

void Property::redefine(hUCString const& name, hString const& text) {
  if (name.isBlank()) raise("Can't redefine with a blank name.", "Property::redefine(strings)", __LINE__);
  redefine(name, hSTRING, 1, &text);
}

// The new values are made before the old ones are let go of, so that a
// failure leaves the property as it was and the values may be its own.
void Property::redefine(hUCString const& name, DataType type, unsigned int n, void const* values) {
  if (name.isBlank()) raise("Can't redefine with a blank name.", "Property::redefine(generic)", __LINE__);
  void* data = myAllocate(type, n);
  if (values != nullptr && n > 0) {
    if (type == hSTRING) {
      hString const* texts = static_cast<hString const*>(values);
      hString* into = static_cast<hString*>(data);
      for (unsigned int i = 0; i < n; ++i) into[i] = texts[i];
    } else {
      std::memcpy(data, values, elementSize(type) * n);
    }
  }
  myName = name;
  myFree(myDataType, myData);
  myDataType = type;
  myData = data;
  myNElements = n;
}

void Property::resize(unsigned int n) {
  if (!isInitialized()) raise("Trying to resize an uninitialized Property.", "Property::resize()", __LINE__);
  if (n == myNElements) return;
  void* data = myAllocate(myDataType, n);
  unsigned int kept = n < myNElements ? n : myNElements;
  if (myDataType == hSTRING) {
    hString const* from = static_cast<hString const*>(myData);
    hString* into = static_cast<hString*>(data);
    for (unsigned int i = 0; i < kept; ++i) into[i] = from[i];
  } else if (kept > 0) {
    std::memcpy(data, myData, elementSize(myDataType) * kept);
  }
  myFree(myDataType, myData);
  myData = data;
  myNElements = n;
}

// --- accessors -------------------------------------------------------------------

hUCString Property::getName() const { return myName; }
DataType Property::getDataType() const { return myDataType; }
unsigned int Property::getNElements() const { return myNElements; }
void const* Property::getData() const { return myData; }
bool Property::isInitialized() const { return !myName.isBlank() && myDataType != hNOTYPE; }

// The index of element n (from 1), or the range error.
size_t Property::myGetOffset(unsigned int n) const {
  if (n < 1 || n > myNElements) {
    hString reason;
    reason = formatted("Requesting element %u in property %s ... valid range is 1..%u", n, myName.c_str(), myNElements);
    raise(reason, "Property::myGetOffset()", __LINE__);
  }
  return n - 1;
}

template <class T>
T Property::myGet(size_t index) const {
  T value;
  std::memcpy(&value, static_cast<unsigned char const*>(myData) + index * sizeof(T), sizeof(T));
  return value;
}

template <class T>
void Property::mySet(size_t index, T value) {
  std::memcpy(static_cast<unsigned char*>(myData) + index * sizeof(T), &value, sizeof(T));
}

// --- getters ---------------------------------------------------------------------

hString Property::getString(unsigned int n) const {
  size_t i = myGetOffset(n);
  switch (myDataType) {
    case hINT16:
      return formatted("%hd", myGet<short>(i));
    case hUINT16:
      return formatted("%hu", myGet<unsigned short>(i));
    case hINT32:
      return formatted("%d", myGet<int>(i));
    case hUINT32:
      return formatted("%u", myGet<unsigned int>(i));
    case hFLOAT32:
      return formatted("%f", double(myGet<float>(i)));
    case hFLOAT64:
      return formatted("%lf", myGet<double>(i));
    case hBOOL8:
      return hString(myGet<unsigned char>(i) ? "true" : "false");
    case hSTRING:
      return static_cast<hString const*>(myData)[i];
    default:
      raise("Invalid datatype", "Property::getString()", __LINE__);
  }
}

double Property::getFloat64(unsigned int n) const {
  size_t i = myGetOffset(n);
  switch (myDataType) {
    case hINT16:
      return myGet<short>(i);
    case hUINT16:
      return myGet<unsigned short>(i);
    case hINT32:
      return myGet<int>(i);
    case hUINT32:
      return myGet<unsigned int>(i);
    case hFLOAT32:
      return myGet<float>(i);
    case hFLOAT64:
      return myGet<double>(i);
    case hBOOL8:
      return myGet<unsigned char>(i);
    case hSTRING:
      return parsed<double>(static_cast<hString const*>(myData)[i], "%lf", "Float64", myName, "Property::getFloat64()");
    default:
      raise("Invalid datatype", "Property::getFloat64()", __LINE__);
  }
}

float Property::getFloat32(unsigned int n) const {
  size_t i = myGetOffset(n);
  switch (myDataType) {
    case hINT16:
      return myGet<short>(i);
    case hUINT16:
      return myGet<unsigned short>(i);
    case hINT32:
      return static_cast<float>(myGet<int>(i));
    case hUINT32:
      return static_cast<float>(myGet<unsigned int>(i));
    case hFLOAT32:
      return myGet<float>(i);
    case hFLOAT64:
      return static_cast<float>(myGet<double>(i));
    case hBOOL8:
      return myGet<unsigned char>(i);
    case hSTRING:
      return parsed<float>(static_cast<hString const*>(myData)[i], "%f", "Float32", myName, "Property::getFloat32()");
    default:
      raise("Invalid datatype", "Property::getFloat32()", __LINE__);
  }
}

int Property::getInt32(unsigned int n) const {
  size_t i = myGetOffset(n);
  switch (myDataType) {
    case hINT16:
      return myGet<short>(i);
    case hUINT16:
      return myGet<unsigned short>(i);
    case hINT32:
      return myGet<int>(i);
    case hUINT32:
      return static_cast<int>(myGet<unsigned int>(i));
    case hFLOAT32:
      return truncInt32(myGet<float>(i));
    case hFLOAT64:
      return truncInt32(myGet<double>(i));
    case hBOOL8:
      return myGet<unsigned char>(i);
    case hSTRING:
      return parsed<int>(static_cast<hString const*>(myData)[i], "%d", "Int32", myName, "Property::getInt32()");
    default:
      raise("Invalid datatype", "Property::getInt32()", __LINE__);
  }
}

unsigned int Property::getUInt32(unsigned int n) const {
  size_t i = myGetOffset(n);
  switch (myDataType) {
    case hINT16:
      return static_cast<unsigned int>(int(myGet<short>(i)));
    case hUINT16:
      return myGet<unsigned short>(i);
    case hINT32:
      return static_cast<unsigned int>(myGet<int>(i));
    case hUINT32:
      return myGet<unsigned int>(i);
    case hFLOAT32:
      return truncLow32(myGet<float>(i));
    case hFLOAT64:
      return truncLow32(myGet<double>(i));
    case hBOOL8:
      return myGet<unsigned char>(i);
    case hSTRING:
      return parsed<unsigned int>(static_cast<hString const*>(myData)[i], "%u", "UInt32", myName,
                                  "Property::getUInt32()");
    default:
      raise("Invalid datatype", "Property::getUInt32()", __LINE__);
  }
}

short Property::getInt16(unsigned int n) const {
  size_t i = myGetOffset(n);
  switch (myDataType) {
    case hINT16:
      return myGet<short>(i);
    case hUINT16:
      return low16(myGet<unsigned short>(i));
    case hINT32:
      return low16(static_cast<unsigned int>(myGet<int>(i)));
    case hUINT32:
      return low16(myGet<unsigned int>(i));
    case hFLOAT32:
      return truncInt16(myGet<float>(i));
    case hFLOAT64:
      return truncInt16(myGet<double>(i));
    case hBOOL8:
      return myGet<unsigned char>(i);
    case hSTRING:
      return parsed<short>(static_cast<hString const*>(myData)[i], "%hd", "Int16", myName, "Property::getInt16()");
    default:
      raise("Invalid datatype", "Property::getInt16()", __LINE__);
  }
}

unsigned short Property::getUInt16(unsigned int n) const {
  size_t i = myGetOffset(n);
  switch (myDataType) {
    case hINT16:
      return static_cast<unsigned short>(myGet<short>(i));
    case hUINT16:
      return myGet<unsigned short>(i);
    case hINT32:
      return static_cast<unsigned short>(myGet<int>(i));
    case hUINT32:
      return static_cast<unsigned short>(myGet<unsigned int>(i));
    case hFLOAT32:
      return static_cast<unsigned short>(truncInt32(myGet<float>(i)));
    case hFLOAT64:
      return static_cast<unsigned short>(truncInt32(myGet<double>(i)));
    case hBOOL8:
      return myGet<unsigned char>(i);
    case hSTRING:
      return parsed<unsigned short>(static_cast<hString const*>(myData)[i], "%hu", "UInt16", myName,
                                    "Property::getUInt16()");
    default:
      raise("Invalid datatype", "Property::getUInt16()", __LINE__);
  }
}

bool Property::getBool8(unsigned int n) const {
  size_t i = myGetOffset(n);
  switch (myDataType) {
    case hINT16:
      return (myGet<short>(i) & 0xFF) != 0;
    case hUINT16:
      return (myGet<unsigned short>(i) & 0xFF) != 0;
    case hINT32:
      return (myGet<int>(i) & 0xFF) != 0;
    case hUINT32:
      return (myGet<unsigned int>(i) & 0xFF) != 0;
    case hFLOAT32:
      return (truncInt16(myGet<float>(i)) & 0xFF) != 0;
    case hFLOAT64:
      return (truncInt16(myGet<double>(i)) & 0xFF) != 0;
    case hBOOL8:
      return myGet<unsigned char>(i) != 0;
    case hSTRING:
      return parsedBool(static_cast<hString const*>(myData)[i], myName, "Property::getBool8()");
    default:
      raise("Invalid datatype", "Property::getBool8()", __LINE__);
  }
}

// --- setters ---------------------------------------------------------------------

void Property::setString(hString const& value, unsigned int n) {
  char const* origin = "Property::setString()";
  size_t i = myGetOffset(n);
  switch (myDataType) {
    case hINT16:
      return mySet(i, parsed<short>(value, "%hd", "Int16", myName, origin));
    case hUINT16:
      return mySet(i, parsed<unsigned short>(value, "%hu", "UInt16", myName, origin));
    case hINT32:
      return mySet(i, parsed<int>(value, "%d", "Int32", myName, origin));
    case hUINT32:
      return mySet(i, parsed<unsigned int>(value, "%u", "UInt32", myName, origin));
    case hFLOAT32:
      return mySet(i, parsed<float>(value, "%f", "Float32", myName, origin));
    case hFLOAT64:
      return mySet(i, parsed<double>(value, "%lf", "Float64", myName, origin));
    case hBOOL8:
      return mySet(i, static_cast<unsigned char>(parsedBool(value, myName, origin) ? 1 : 0));
    case hSTRING:
      static_cast<hString*>(myData)[i] = value;
      return;
    default:
      raise("Invalid datatype", origin, __LINE__);
  }
}

// The conversions of the two floating setters differ only in the text form.
#define PROPERTY_SET_FLOATING(value, textFormat, origin)                                    \
  size_t i = myGetOffset(n);                                                                \
  switch (myDataType) {                                                                     \
    case hINT16:                                                                            \
      return mySet(i, truncInt16(value));                                                   \
    case hUINT16:                                                                           \
      return mySet(i, static_cast<unsigned short>(truncInt32(value)));                      \
    case hINT32:                                                                            \
      return mySet(i, truncInt32(value));                                                   \
    case hUINT32:                                                                           \
      return mySet(i, truncLow32(value));                                                   \
    case hFLOAT32:                                                                          \
      return mySet(i, static_cast<float>(value));                                           \
    case hFLOAT64:                                                                          \
      return mySet(i, static_cast<double>(value));                                          \
    case hBOOL8:                                                                            \
      return mySet(i, static_cast<unsigned char>((value) != 0.0 ? 1 : 0));                  \
    case hSTRING:                                                                           \
      static_cast<hString*>(myData)[i] = formatted(textFormat, static_cast<double>(value)); \
      return;                                                                               \
    default:                                                                                \
      raise("Invalid datatype", origin, __LINE__);                                          \
  }

void Property::setFloat64(double value, unsigned int n) {
  PROPERTY_SET_FLOATING(value, "%lf", "Property::setFloat64()")
}

void Property::setFloat32(float value, unsigned int n) { PROPERTY_SET_FLOATING(value, "%f", "Property::setFloat32()") }

#undef PROPERTY_SET_FLOATING

// Integer setters: bits is the value as the 32 bits it is widened to (sign-
// or zero-extended by the caller's type), number its value as a double.
#define PROPERTY_SET_INTEGER(bits, number, textFormat, origin)         \
  size_t i = myGetOffset(n);                                           \
  switch (myDataType) {                                                \
    case hINT16:                                                       \
      return mySet(i, low16(bits));                                    \
    case hUINT16:                                                      \
      return mySet(i, static_cast<unsigned short>(bits));              \
    case hINT32:                                                       \
      return mySet(i, static_cast<int>(bits));                         \
    case hUINT32:                                                      \
      return mySet(i, static_cast<unsigned int>(bits));                \
    case hFLOAT32:                                                     \
      return mySet(i, static_cast<float>(number));                     \
    case hFLOAT64:                                                     \
      return mySet(i, static_cast<double>(number));                    \
    case hBOOL8:                                                       \
      return mySet(i, static_cast<unsigned char>(value != 0 ? 1 : 0)); \
    case hSTRING:                                                      \
      static_cast<hString*>(myData)[i] = formatted(textFormat, value); \
      return;                                                          \
    default:                                                           \
      raise("Invalid datatype", origin, __LINE__);                     \
  }

void Property::setInt32(int value, unsigned int n) {
  PROPERTY_SET_INTEGER(static_cast<unsigned int>(value), value, "%d", "Property::setInt32()")
}

void Property::setUInt32(unsigned int value, unsigned int n) {
  PROPERTY_SET_INTEGER(value, value, "%u", "Property::setUInt32()")
}

void Property::setInt16(short value, unsigned int n) {
  PROPERTY_SET_INTEGER(static_cast<unsigned int>(int(value)), value, "%hd", "Property::setInt16()")
}

void Property::setUInt16(unsigned short value, unsigned int n) {
  PROPERTY_SET_INTEGER(static_cast<unsigned int>(value), value, "%hu", "Property::setUInt16()")
}

#undef PROPERTY_SET_INTEGER

void Property::setBool8(unsigned char value, unsigned int n) {
  size_t i = myGetOffset(n);
  unsigned char one = value != 0 ? 1 : 0;
  switch (myDataType) {
    case hINT16:
      return mySet(i, short(one));
    case hUINT16:
      return mySet(i, static_cast<unsigned short>(one));
    case hINT32:
      return mySet(i, int(one));
    case hUINT32:
      return mySet(i, static_cast<unsigned int>(one));
    case hFLOAT32:
      return mySet(i, float(one));
    case hFLOAT64:
      return mySet(i, double(one));
    case hBOOL8:
      return mySet(i, value);
    case hSTRING:
      static_cast<hString*>(myData)[i] = one ? "true" : "false";
      return;
    default:
      raise("Invalid datatype", "Property::setBool8()", __LINE__);
  }
}

// --- comparison ----------------------------------------------------------------------

bool Property::operator<(Property const& other) const {
  int a = myName.length();
  int b = other.myName.length();
  int n = a < b ? a : b;
  int c = n > 0 ? std::memcmp(myName.pointer(), other.myName.pointer(), size_t(n)) : 0;
  return c < 0 || (c == 0 && a < b);
}

bool Property::operator==(Property const& other) const {
  return myName.length() == other.myName.length() &&
         std::memcmp(myName.pointer(), other.myName.pointer(), size_t(myName.length())) == 0;
}

bool Property::operator!=(Property const& other) const { return !(*this == other); }

bool Property::compare(Property const& other) const {
  if (!(*this == other) || myDataType != other.myDataType || myNElements != other.myNElements) return false;
  switch (myDataType) {
    case hINT8:
    case hUINT8:
    case hINT16:
    case hUINT16:
    case hINT32:
    case hUINT32:
    case hINT64:
    case hUINT64:
    case hFLOAT32:
    case hFLOAT64:
    case hCHAR8:
    case hUCHAR8:
    case hBOOL8:
      if (myNElements == 0) return true;
      return std::memcmp(myData, other.myData, size_t(hUtl::dataTypeSize(myDataType)) * myNElements) == 0;
    case hSTRING:
    case hDATE:
      for (unsigned int i = 1; i <= myNElements; ++i)
        if (getString(i) != other.getString(i)) return false;
      return true;
    default:
      Message::fatal("Property::compare", 0, "Don't know how to compare type %s",
                     hUtl::dataTypeName(myDataType).c_str());
  }
}

// --- serialisation -------------------------------------------------------------------

void Property::pack(Packer& packer) const {
  packer.packFrame(Magic, Version);
  packer.pack(static_cast<hString const&>(myName));
  packer.pack(static_cast<unsigned int>(myDataType));
  packer.pack(myNElements);
  if (myNElements == 0) {
    packer.endFrame();
    return;
  }
  switch (myDataType) {
    case hINT16:
      packer.pack(static_cast<short const*>(myData), myNElements);
      break;
    case hUINT16:
      packer.pack(static_cast<unsigned short const*>(myData), myNElements);
      break;
    case hINT32:
      packer.pack(static_cast<int const*>(myData), myNElements);
      break;
    case hUINT32:
      packer.pack(static_cast<unsigned int const*>(myData), myNElements);
      break;
    case hFLOAT32:
      packer.pack(static_cast<float const*>(myData), myNElements);
      break;
    case hFLOAT64:
      packer.pack(static_cast<double const*>(myData), myNElements);
      break;
    case hBOOL8: {
      unsigned char const* bytes = static_cast<unsigned char const*>(myData);
      std::unique_ptr<bool[]> flags(new bool[myNElements]);
      for (unsigned int i = 0; i < myNElements; ++i) flags[i] = bytes[i] != 0;
      packer.packBool(flags.get(), myNElements);
      break;
    }
    case hSTRING:
      for (unsigned int i = 0; i < myNElements; ++i) packer.pack(static_cast<hString const*>(myData)[i]);
      break;
    default:
      break;
  }
  packer.endFrame();
}

void Property::unpack(Packer& packer) {
  char const* origin = "Property::unpack()";
  short magic = 0;
  short version = 0;
  packer.unpackFrame(magic, version);
  if (magic != Magic) Message::fatal(origin, 0, "%s", "Bad magic value, not a Property.");
  if (version != Version) Message::fatal(origin, 0, "%s", "Bad Property Version, not supported.");
  hUCString name;
  unsigned int type = 0;
  unsigned int count = 0;
  packer.unpack(name);
  packer.unpack(type);
  packer.unpack(count);

  // The values of a message are checked against the count before anything
  // is allocated for them: one array entry of exactly count values, or count
  // texts of at least 5 bytes each.
  if (count > 0 && elementSize(static_cast<DataType>(type)) > 0) {
    if (type == hSTRING) {
      if (count > unsigned(packer.getNRemainingBytes()) / 5)
        Message::fatal(origin, 0, "Property %s declares %u texts, more than its message holds.", name.c_str(), count);
    } else if (packer.getNElements() < 0 || unsigned(packer.getNElements()) != count) {
      Message::fatal(origin, 0, "Property %s declares %u values but its value entry holds %d.", name.c_str(), count,
                     packer.getNElements());
    }
  }

  try {
    redefine(name, static_cast<DataType>(type), count, nullptr);
  } catch (UtlExcept const& e) {
    std::cerr << e << std::endl;
    Message::fatal(origin, 0, "%s", "Unable to redefine Property during unpack.");
  }
  if (myNElements > 0) {
    switch (myDataType) {
      case hINT16:
        packer.unpack(static_cast<short*>(myData));
        break;
      case hUINT16:
        packer.unpack(static_cast<unsigned short*>(myData));
        break;
      case hINT32:
        packer.unpack(static_cast<int*>(myData));
        break;
      case hUINT32:
        packer.unpack(static_cast<unsigned int*>(myData));
        break;
      case hFLOAT32:
        packer.unpack(static_cast<float*>(myData));
        break;
      case hFLOAT64:
        packer.unpack(static_cast<double*>(myData));
        break;
      case hBOOL8: {
        std::unique_ptr<bool[]> flags(new bool[myNElements]);
        packer.unpackBool(flags.get());
        unsigned char* bytes = static_cast<unsigned char*>(myData);
        for (unsigned int i = 0; i < myNElements; ++i) bytes[i] = flags[i] ? 1 : 0;
        break;
      }
      case hSTRING:
        for (unsigned int i = 0; i < myNElements; ++i) packer.unpack(static_cast<hString*>(myData)[i]);
        break;
      default:
        break;
    }
  }
  packer.endFrame();
}

// --- output ----------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& out, Property const& property) {
  if (!property.getName().isEmpty()) out << property.getName();
  out << " (Type= " << hUtl::dataTypeName(property.getDataType()) << ", NElem= " << property.getNElements() << ") = ";
  unsigned int n = property.getNElements();
  if (n == 0) return out << "<UNSET>" << std::endl;
  for (unsigned int i = 1; i <= n; ++i) {
    if (i > 1) out << ", ";
    switch (property.getDataType()) {
      case hINT16:
        out << property.getInt16(i);
        break;
      case hUINT16:
        out << property.getUInt16(i);
        break;
      case hINT32:
        out << property.getInt32(i);
        break;
      case hUINT32:
        out << property.getUInt32(i);
        break;
      case hFLOAT32:
        out << property.getFloat32(i);
        break;
      case hFLOAT64:
        out << property.getFloat64(i);
        break;
      case hBOOL8:
        out << (property.getBool8(i) ? "true" : "false");
        break;
      default:
        out << property.getString(i);
        break;
    }
  }
  return out;
}
