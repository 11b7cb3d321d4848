#ifndef MODEL_PROPERTY_H
#define MODEL_PROPERTY_H

#include <cstddef>
#include <iosfwd>

#include "model/Packable.h"
#include "utility/DataType.h"
#include "utility/hString.h"
#include "utility/hUCString.h"

// A named, typed array value: an upper-case name, one of eight element types
// (Int16, UInt16, Int32, UInt32, Float32, Float64, Bool8, String) and a number
// of elements counted from 1. Any element can be read or written as any of
// the eight types; the property converts between its stored type and the
// type asked for, formatting and parsing text with the C formats where one
// side is text. Serialised as a frame of its own (magic 1301, version 1).
//
// Its own errors (range, conversion, blank name, invalid type) are raised
// directly as UtlExcept; those of compare and unpack go through the message
// facility.
class Property : public Packable {
 public:
  static const short Magic;
  static const short Version;

  // An unset property: blank name, hNOTYPE, no elements.
  Property();
  Property(hUCString const& name, hString const& text);
  Property(hUCString const& name, double value);
  Property(hUCString const& name, float value);
  Property(hUCString const& name, int value);
  Property(hUCString const& name, unsigned int value);
  Property(hUCString const& name, short value);
  Property(hUCString const& name, unsigned short value);
  // A Bool8 property holding the byte unchanged.
  Property(hUCString const& name, unsigned char value);
  Property(hUCString const& name, unsigned int n, hString const* values);
  Property(hUCString const& name, unsigned int n, double const* values);
  Property(hUCString const& name, unsigned int n, float const* values);
  Property(hUCString const& name, unsigned int n, int const* values);
  Property(hUCString const& name, unsigned int n, unsigned int const* values);
  Property(hUCString const& name, unsigned int n, short const* values);
  Property(hUCString const& name, unsigned int n, unsigned short const* values);
  Property(hUCString const& name, unsigned int n, unsigned char const* values);
  // n elements of the type, all zero (blank texts).
  Property(hUCString const& name, DataType type, unsigned int n);
  Property(Property const& other);
  Property& operator=(Property const& other);
  ~Property() override;

  // A one-element String property holding the text.
  void redefine(hUCString const& name, hString const& text);
  // Name, type and n elements, copied from values when not null (texts for
  // hSTRING, raw values of the type's size otherwise), else zero.
  void redefine(hUCString const& name, DataType type, unsigned int n, void const* values);
  // Keeps the first min(old, n) elements; new ones are zero (blank texts).
  void resize(unsigned int n);

  hUCString getName() const;
  DataType getDataType() const;
  unsigned int getNElements() const;
  // The raw values (an array of hString for hSTRING); null when there are none.
  void const* getData() const;
  // True when the name is not blank and the type is not hNOTYPE.
  bool isInitialized() const;

  // Element n (from 1) converted to the type asked for.
  hString getString(unsigned int n) const;
  double getFloat64(unsigned int n) const;
  float getFloat32(unsigned int n) const;
  int getInt32(unsigned int n) const;
  unsigned int getUInt32(unsigned int n) const;
  short getInt16(unsigned int n) const;
  unsigned short getUInt16(unsigned int n) const;
  bool getBool8(unsigned int n) const;

  // Element n (from 1) set from a value converted into the stored type.
  void setString(hString const& value, unsigned int n);
  void setFloat64(double value, unsigned int n);
  void setFloat32(float value, unsigned int n);
  void setInt32(int value, unsigned int n);
  void setUInt32(unsigned int value, unsigned int n);
  void setInt16(short value, unsigned int n);
  void setUInt16(unsigned short value, unsigned int n);
  void setBool8(unsigned char value, unsigned int n);

  // By name only.
  bool operator<(Property const& other) const;
  bool operator==(Property const& other) const;
  bool operator!=(Property const& other) const;
  // Name, type, count and every value equal (floating values by bit pattern).
  virtual bool compare(Property const& other) const;

  void pack(Packer& packer) const override;
  void unpack(Packer& packer) override;

 private:
  std::size_t myGetOffset(unsigned int n) const;
  static void* myAllocate(DataType type, unsigned int n);
  static void myFree(DataType type, void* data);
  template <class T>
  T myGet(std::size_t offset) const;
  template <class T>
  void mySet(std::size_t offset, T value);
  // Element n converted from its stored type to To, or from value to the
  // stored type; errors name the public method origin.
  template <class To>
  To myGetAs(unsigned int n, char const* origin) const;
  template <class From>
  void mySetFrom(From const& value, unsigned int n, char const* origin);

  unsigned int myNElements;
  DataType myDataType;
  hUCString myName;
  void* myData;
};

// Name, " (Type= ", type name, ", NElem= ", count, ") = ", then the values
// separated by ", " (no line end), or "<UNSET>" and a line end.
std::ostream& operator<<(std::ostream& out, Property const& property);

#endif
