/*
 * Implements Property, a named array of elements of one stored type whose elements can be read or
 * written as any of eight types. Every constructor, copy and unpack ends in redefine, which
 * allocates fresh storage and then swaps it in. Storage is either an hString array or zeroed raw
 * bytes, and the type chooses which delete form frees it. Element access checks a 1-based index
 * with myGetOffset, picks the stored C++ type through withStoredType, and converts with converted.
 * pack and unpack write and read one frame in a fixed order, and unpack checks the declared count
 * before allocating anything.
 */
#include "model/Property.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "model/Packer.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"

// Every packed frame starts with this value and Version, and unpack treats any other pair as a
// fatal error.
const short Property::Magic = 1301;
const short Property::Version = 1;

namespace {

// Range, conversion, blank-name and invalid-type errors all leave through here. The thrown
// UtlExcept carries the caller's method name and line, plus this source file.
[[noreturn]] void raise(hString const& reason, char const* origin, int line) {
  throw UtlExcept(reason, hString(origin), line, __FILE__);
}

// printf-style formatting into an hString of any length. A first vsnprintf with a null buffer
// measures the text. The copied va_list is needed because that first pass consumes args. A buffer
// of n+1 bytes then receives the text and its terminator.
hString formatted(char const* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // A negative count, which vsnprintf returns on an encoding error, is clamped to 0, so the buffer
  // still holds an empty string.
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
      // For hSTRING the size only marks the type as storable: texts are copied by assignment,
      // never by memcpy.
      return sizeof(hString);
    // Every other DataType, hNOTYPE included, gives 0, which myAllocate turns into an
    // invalid-datatype error once elements are asked for.
    default:
      return 0;
  }
}

// Floating values to integers: truncation toward zero; out of range (and
// NaN) the value the processor's truncating conversion gives.
int truncInt32(double d) {
  // Both bounds are exclusive and lie one past the int range. So -2147483648.9 truncates to
  // INT_MIN and 2147483647.9 to INT_MAX, while NaN fails both comparisons and takes the early
  // return.
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT_MIN;
  return static_cast<int>(d);
}

short truncInt16(double d) {
  // The same scheme applies for 16 bits: 40000.0 is out of range and gives SHRT_MIN, while
  // -32768.5 truncates to -32768.
  if (!(d > -32769.0 && d < 32768.0)) return SHRT_MIN;
  return static_cast<short>(static_cast<int>(d));
}

// Truncated to a signed 64-bit integer, low 32 bits kept; beyond the 64-bit
// range the integer indefinite, whose low 32 bits are 0.
unsigned int truncLow32(double d) {
  // Example: 4294967301.0 becomes the 64-bit 4294967301, whose low 32 bits are 5, and -1.0 becomes
  // 4294967295. The lower bound is inclusive because -2^63 itself fits.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
  return static_cast<unsigned int>(static_cast<unsigned long long>(static_cast<long long>(d)));
}

// Builds the message for a text that cannot be read as the named type, e.g. "Unable to convert
// string value (abc) to Int32 in property X".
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
  // value starts zeroed, and sscanf must report exactly one assignment. So an empty text, or one
  // not starting with a number after leading blanks, raises, while "12abc" reads as 12.
  T value{};
  if (std::sscanf(text.c_str(), format, &value) != 1) raise(conversionText(text, type, name), origin, __LINE__);
  return value;
}

bool parsedBool(hString const& text, hUCString const& name, char const* origin) {
  // Only the exact lower-case words are accepted: "True", "1" or " true" raise a conversion error.
  if (text.length() == 4 && std::strcmp(text.c_str(), "true") == 0) return true;
  if (text.length() == 5 && std::strcmp(text.c_str(), "false") == 0) return false;
  // raise never returns, so no final return is needed.
  raise(conversionText(text, "Bool8", name), origin, __LINE__);
}

}  // namespace

// --- construction ----------------------------------------------------------------

Property::Property() : myNElements(0), myDataType(hNOTYPE), myName(), myData(nullptr) {}

// Each constructor first delegates to the default one, so redefine finds null data and hNOTYPE to
// free.
Property::Property(hUCString const& name, hString const& text) : Property() { redefine(name, text); }

Property::Property(hUCString const& name, double value) : Property() { redefine(name, hFLOAT64, 1, &value); }
Property::Property(hUCString const& name, float value) : Property() { redefine(name, hFLOAT32, 1, &value); }
Property::Property(hUCString const& name, int value) : Property() { redefine(name, hINT32, 1, &value); }
Property::Property(hUCString const& name, unsigned int value) : Property() { redefine(name, hUINT32, 1, &value); }
Property::Property(hUCString const& name, short value) : Property() { redefine(name, hINT16, 1, &value); }
Property::Property(hUCString const& name, unsigned short value) : Property() { redefine(name, hUINT16, 1, &value); }
// The byte is stored as given, so 2 stays 2, and getBool8 still reads it as true since only a zero
// low byte is false.
Property::Property(hUCString const& name, unsigned char value) : Property() { redefine(name, hBOOL8, 1, &value); }

// n may be 0, which gives no elements and null data, and values is then not read.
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

// An invalid type is accepted with n of 0, since nothing is allocated; with n above 0, myAllocate
// raises.
Property::Property(hUCString const& name, DataType type, unsigned int n) : Property() {
  redefine(name, type, n, nullptr);
}

// The copy owns its own array: redefine allocates fresh storage, copying texts by assignment and
// raw values by memcpy.
Property::Property(Property const& other) : Property() {
  redefine(other.myName, other.myDataType, other.myNElements, other.myData);
}

Property& Property::operator=(Property const& other) {
  // Self-assignment is skipped; redefine would also cope, as it copies before it frees.
  if (this != &other) redefine(other.myName, other.myDataType, other.myNElements, other.myData);
  return *this;
}

// The type picks the delete form: hString arrays need their destructors run, while other types
// were allocated as raw bytes.
Property::~Property() { myFree(myDataType, myData); }

// A new array of n zero values (blank texts) of the type; null for none.
void* Property::myAllocate(DataType type, unsigned int n) {
  // Zero elements never allocate, and myGetOffset rejects every index when there are none.
  if (n == 0) return nullptr;
  size_t size = elementSize(type);
  // The error names Property::resize() as origin even when reached from redefine or a constructor.
  if (size == 0) raise("Invalid datatype", "Property::resize()", __LINE__);
  if (type == hSTRING) return new hString[n];
  // The trailing () zero-initializes the bytes, which makes new numbers 0 and new Bool8 elements
  // false.
  return new unsigned char[size * n]();
}

void Property::myFree(DataType type, void* data) {
  // data must have been allocated by myAllocate with this same type, so the matching delete form
  // runs; null data is fine for either.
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
      // Each allocated blank hString is assigned its value instead of being overwritten bytewise.
      for (unsigned int i = 0; i < n; ++i) into[i] = texts[i];
    } else {
      // values must hold n elements of the type's size; for example, 3 Int32 values copy 12 bytes.
      std::memcpy(data, values, elementSize(type) * n);
    }
  }
  myName = name;
  // The old array is freed under the old type, before myDataType changes, so it is released the
  // way it was allocated.
  myFree(myDataType, myData);
  myDataType = type;
  myData = data;
  myNElements = n;
}

void Property::resize(unsigned int n) {
  // A property without a name or type has nothing to allocate with, so it must be defined first.
  if (!isInitialized()) raise("Trying to resize an uninitialized Property.", "Property::resize()", __LINE__);
  // The same size keeps the existing array and its values.
  if (n == myNElements) return;
  void* data = myAllocate(myDataType, n);
  // Example: 5 elements resized to 3 copy the first 3; resized to 8 they copy 5 and leave 3 zeroed
  // or blank.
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
  // n is 1-based: with 4 elements, 1..4 map to offsets 0..3, and 0 or 5 raises with the valid
  // range in the message.
  if (n < 1 || n > myNElements) {
    hString reason;
    reason = formatted("Requesting element %u in property %s ... valid range is 1..%u", n, myName.c_str(), myNElements);
    raise(reason, "Property::myGetOffset()", __LINE__);
  }
  return n - 1;
}

// Reads the element by memcpy at a stride of sizeof(T), which needs no alignment of the byte
// array. T must be the stored type, or the stride is wrong.
template <class T>
T Property::myGet(size_t index) const {
  T value;
  std::memcpy(&value, static_cast<unsigned char const*>(myData) + index * sizeof(T), sizeof(T));
  return value;
}

// Writes the element with the same stride rule as myGet.
template <class T>
void Property::mySet(size_t index, T value) {
  std::memcpy(static_cast<unsigned char*>(myData) + index * sizeof(T), &value, sizeof(T));
}

// --- conversions -------------------------------------------------------------------

namespace {

// The C++ type each storable data type is held as (Bool8 as one byte, String
// as hString), and the C format and type name its text form is written and
// read with.
template <class T>
struct Element;
template <>
struct Element<short> {
  static constexpr char const* format = "%hd";
  static constexpr char const* name = "Int16";
};
template <>
struct Element<unsigned short> {
  static constexpr char const* format = "%hu";
  static constexpr char const* name = "UInt16";
};
template <>
struct Element<int> {
  static constexpr char const* format = "%d";
  static constexpr char const* name = "Int32";
};
template <>
struct Element<unsigned int> {
  static constexpr char const* format = "%u";
  static constexpr char const* name = "UInt32";
};
template <>
struct Element<float> {
  // %f serves both ways: sscanf reads a float with it, while formatted receives the float promoted
  // to double and prints six decimals, e.g. 1.500000.
  static constexpr char const* format = "%f";
  static constexpr char const* name = "Float32";
};
template <>
struct Element<double> {
  // %lf reads a double with sscanf and prints the same as %f.
  static constexpr char const* format = "%lf";
  static constexpr char const* name = "Float64";
};

// An empty tag carrying a type, so a generic lambda learns T from its argument without needing a
// value of T.
template <class T>
struct Of {
  using type = T;
};

// Calls act with Of<T> for the C++ type that values of the data type are
// held as; any other data type is the invalid-datatype error of origin.
template <class Act>
decltype(auto) withStoredType(DataType type, char const* origin, Act&& act) {
  // Each case passes a different tag, so act must return one type for all eight for the return
  // type to be deduced.
  switch (type) {
    case hINT16:
      return act(Of<short>());
    case hUINT16:
      return act(Of<unsigned short>());
    case hINT32:
      return act(Of<int>());
    case hUINT32:
      return act(Of<unsigned int>());
    case hFLOAT32:
      return act(Of<float>());
    case hFLOAT64:
      return act(Of<double>());
    case hBOOL8:
      return act(Of<unsigned char>());
    case hSTRING:
      return act(Of<hString>());
    default:
      raise("Invalid datatype", origin, __LINE__);
  }
}

// The property and public method a text conversion error names.
struct Where {
  hUCString const& name;
  char const* origin;
};

// One value converted from the type it is held as (unsigned char being a
// Bool8) to the type asked for (bool for Bool8). Numbers convert as C does,
// floating values to integers by the truncations above; Bool8 is the low
// byte of the value as an Int16; texts are written and read with the type's
// C format, Bool8 as "true" or "false".
template <class To, class From>
To converted(From const& value, Where const& where) {
  // Text to a number uses the target's format, so "3.7" read as Int32 gives 3 and the rest is
  // ignored.
  if constexpr (std::is_same_v<From, hString>) {
    if constexpr (std::is_same_v<To, hString>)
      return value;
    else if constexpr (std::is_same_v<To, bool>)
      return parsedBool(value, where.name, where.origin);
    else
      return parsed<To>(value, Element<To>::format, Element<To>::name, where.name, where.origin);
  } else if constexpr (std::is_same_v<To, hString>) {
    // A Bool8 byte becomes "true" for any non-zero value. Numbers use their C format, e.g. Int32
    // 42 gives "42" and Float64 0.5 gives "0.500000".
    if constexpr (std::is_same_v<From, unsigned char>)
      return hString(value ? "true" : "false");
    else
      return formatted(Element<From>::format, value);
  } else if constexpr (std::is_same_v<To, bool>) {
    // Goes through Int16 first, so a Float64 of 256.0 becomes 256, whose low byte is 0, and reads
    // false. 1.9 truncates to 1 and reads true.
    return (converted<short>(value, where) & 0xFF) != 0;
  } else if constexpr (std::is_floating_point_v<To> || !std::is_floating_point_v<From>) {
    // Conversions from integers, and all conversions to float or double, are plain casts; for
    // example, Int32 70000 to UInt16 keeps the low 16 bits, 4464.
    return static_cast<To>(value);
  } else if constexpr (std::is_same_v<To, short>) {
    return truncInt16(value);
  } else if constexpr (std::is_same_v<To, unsigned short>) {
    // Takes the Int32 truncation, then its low 16 bits: -1.5 gives -1, then 65535.
    return static_cast<unsigned short>(truncInt32(value));
  } else if constexpr (std::is_same_v<To, int>) {
    return truncInt32(value);
  } else {
    static_assert(std::is_same_v<To, unsigned int>, "no conversion to this type");
    // UInt32 goes through 64 bits, so 4294967295.0 stays whole instead of taking the Int32
    // out-of-range value.
    return truncLow32(value);
  }
}

// The byte a Bool8 element is set to from a value: 1 for a non-zero number
// or the text "true", 0 for zero or "false".
template <class From>
unsigned char storedBool(From const& value, Where const& where) {
  if constexpr (std::is_same_v<From, hString>)
    return parsedBool(value, where.name, where.origin) ? 1 : 0;
  else
    return value != 0 ? 1 : 0;
}

}  // namespace

template <class To>
To Property::myGetAs(unsigned int n, char const* origin) const {
  // The index is checked before the type dispatch, so a bad n is reported even for an invalid
  // type.
  size_t i = myGetOffset(n);
  return withStoredType(myDataType, origin, [&](auto of) -> To {
    using T = typename decltype(of)::type;
    Where where{myName, origin};
    if constexpr (std::is_same_v<T, hString>)
      return converted<To>(static_cast<hString const*>(myData)[i], where);
    else
      return converted<To>(myGet<T>(i), where);
  });
}

template <class From>
void Property::mySetFrom(From const& value, unsigned int n, char const* origin) {
  size_t i = myGetOffset(n);
  // Bool8 targets use storedBool instead of converted, so a set always stores 0 or 1, never a
  // truncated or masked value.
  withStoredType(myDataType, origin, [&](auto of) {
    using T = typename decltype(of)::type;
    Where where{myName, origin};
    if constexpr (std::is_same_v<T, hString>)
      static_cast<hString*>(myData)[i] = converted<hString>(value, where);
    else if constexpr (std::is_same_v<T, unsigned char>)
      mySet(i, storedBool(value, where));
    else
      mySet(i, converted<T>(value, where));
  });
}

// --- getters ---------------------------------------------------------------------

hString Property::getString(unsigned int n) const { return myGetAs<hString>(n, "Property::getString()"); }
double Property::getFloat64(unsigned int n) const { return myGetAs<double>(n, "Property::getFloat64()"); }
float Property::getFloat32(unsigned int n) const { return myGetAs<float>(n, "Property::getFloat32()"); }
int Property::getInt32(unsigned int n) const { return myGetAs<int>(n, "Property::getInt32()"); }
unsigned int Property::getUInt32(unsigned int n) const { return myGetAs<unsigned int>(n, "Property::getUInt32()"); }
short Property::getInt16(unsigned int n) const { return myGetAs<short>(n, "Property::getInt16()"); }
unsigned short Property::getUInt16(unsigned int n) const { return myGetAs<unsigned short>(n, "Property::getUInt16()"); }
bool Property::getBool8(unsigned int n) const { return myGetAs<bool>(n, "Property::getBool8()"); }

// --- setters ---------------------------------------------------------------------

void Property::setString(hString const& value, unsigned int n) { mySetFrom(value, n, "Property::setString()"); }
void Property::setFloat64(double value, unsigned int n) { mySetFrom(value, n, "Property::setFloat64()"); }
void Property::setFloat32(float value, unsigned int n) { mySetFrom(value, n, "Property::setFloat32()"); }
void Property::setInt32(int value, unsigned int n) { mySetFrom(value, n, "Property::setInt32()"); }
void Property::setUInt32(unsigned int value, unsigned int n) { mySetFrom(value, n, "Property::setUInt32()"); }
void Property::setInt16(short value, unsigned int n) { mySetFrom(value, n, "Property::setInt16()"); }
void Property::setUInt16(unsigned short value, unsigned int n) { mySetFrom(value, n, "Property::setUInt16()"); }

// A Bool8 element keeps the byte unchanged; other types get 0 or 1 ("false"
// or "true").
void Property::setBool8(unsigned char value, unsigned int n) {
  // The Bool8 path still range-checks n through myGetOffset before writing the raw byte.
  if (myDataType == hBOOL8) return mySet(myGetOffset(n), value);
  mySetFrom(static_cast<unsigned char>(value != 0 ? 1 : 0), n, "Property::setBool8()");
}

// --- comparison ----------------------------------------------------------------------

bool Property::operator<(Property const& other) const {
  // Byte-wise order by name, with a prefix sorting first: "AB" < "ABC" < "AC".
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

// Equality of names comes first through operator==, then the type and count must match before any
// value is looked at.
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
      // Raw byte comparison: Float64 0.0 and -0.0 differ, while two NaNs with identical bits are
      // equal.
      return std::memcmp(myData, other.myData, size_t(hUtl::dataTypeSize(myDataType)) * myNElements) == 0;
    case hSTRING:
    case hDATE:
      // Texts are compared one by one through getString, using 1-based indices.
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
  // Frame layout: magic and version, the name as text, the type as unsigned int, the count, then
  // the values. unpack reads them in exactly this order.
  packer.packFrame(Magic, Version);
  packer.pack(static_cast<hString const&>(myName));
  packer.pack(static_cast<unsigned int>(myDataType));
  packer.pack(myNElements);
  // An empty property still writes a full frame, with count 0 and no values.
  if (myNElements == 0) {
    packer.endFrame();
    return;
  }
  // Only the eight storable types can have elements.
  withStoredType(myDataType, "Property::pack()", [&](auto of) {
    using T = typename decltype(of)::type;
    if constexpr (std::is_same_v<T, hString>) {
      // Each text is packed as its own entry, matching the per-text reads in unpack.
      for (unsigned int i = 0; i < myNElements; ++i) packer.pack(static_cast<hString const*>(myData)[i]);
    } else if constexpr (std::is_same_v<T, unsigned char>) {
      unsigned char const* bytes = static_cast<unsigned char const*>(myData);
      // Bytes are reduced to bool flags, so a stored 2 packs as true and comes back as 1.
      std::unique_ptr<bool[]> flags(new bool[myNElements]);
      for (unsigned int i = 0; i < myNElements; ++i) flags[i] = bytes[i] != 0;
      packer.packBool(flags.get(), myNElements);
    } else {
      // Numbers go as a single array entry of count values, which unpack checks against
      // getNElements.
      packer.pack(static_cast<T const*>(myData), myNElements);
    }
  });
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
  // is allocated for them: one array entry of exactly count values whose
  // bytes are still in the message, or count texts of at least 5 bytes each.
  std::uint64_t const size = elementSize(static_cast<DataType>(type));
  if (count > 0 && size > 0) {
    std::uint64_t const left = std::uint64_t(packer.getNRemainingBytes());
    if (type == hSTRING) {
      // Texts are separate entries, so only a lower bound of bytes per text is checked: with 100
      // bytes left, at most 20 texts pass.
      if (count > left / 5)
        Message::fatal(origin, 0, "Property %s declares %u texts, more than its message holds.", name.c_str(), count);
    } else if (packer.getNElements() < 0 || unsigned(packer.getNElements()) != count) {
      Message::fatal(origin, 0, "Property %s declares %u values but its value entry holds %d.", name.c_str(), count,
                     packer.getNElements());
    } else if (count * size > left) {
      Message::fatal(origin, 0, "Property %s: the frame is truncated: %s bytes declared, %d left.", name.c_str(),
                     std::to_string(count * size).c_str(), int(left));
    }
  }

  try {
    // Allocation comes only after the checks. A blank name, or an invalid type with a count above
    // 0, throws from redefine and becomes a fatal message.
    redefine(name, static_cast<DataType>(type), count, nullptr);
  } catch (UtlExcept const& e) {
    std::cerr << e << std::endl;
    Message::fatal(origin, 0, "%s", "Unable to redefine Property during unpack.");
  }
  // A zero count reads no values and only closes the frame.
  if (myNElements > 0) {
    withStoredType(myDataType, origin, [&](auto of) {
      using T = typename decltype(of)::type;
      if constexpr (std::is_same_v<T, hString>) {
        for (unsigned int i = 0; i < myNElements; ++i) packer.unpack(static_cast<hString*>(myData)[i]);
      } else if constexpr (std::is_same_v<T, unsigned char>) {
        std::unique_ptr<bool[]> flags(new bool[myNElements]);
        packer.unpackBool(flags.get());
        unsigned char* bytes = static_cast<unsigned char*>(myData);
        // Flags are stored back as bytes 0 or 1, the same normalization setBool8 applies to
        // non-Bool8 sources.
        for (unsigned int i = 0; i < myNElements; ++i) bytes[i] = flags[i] ? 1 : 0;
      } else {
        packer.unpack(static_cast<T*>(myData));
      }
    });
  }
  packer.endFrame();
}

// --- output ----------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& out, Property const& property) {
  // An empty name is left out, so the line starts with the type.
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
      // Only hSTRING reaches here with elements, since no other unlisted type can be allocated
      // any.
      default:
        out << property.getString(i);
        break;
    }
  }
  return out;
}
