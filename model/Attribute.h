#ifndef MODEL_ATTRIBUTE_H
#define MODEL_ATTRIBUTE_H

#include <vector>

#include "model/AttributeDataHandler.h"
#include "model/Packable.h"
#include "utility/DataType.h"
#include "utility/hHandle.h"
#include "utility/hString.h"
#include "utility/hUCString.h"
#include "utility/hUCStringTable.h"

class Packer;

// One named, classed column of values over the instances (numbered from 1) of
// an attribute set: a description (name, class, data type, values per
// instance, time axis, statistics, original data type) and, once sized, the
// values of all its instances in one contiguous buffer.
//
// Data types: hINT16, hINT32, hINT64, hFLOAT32, hFLOAT64 (numbers) and
// hSTRING (hString objects). The length is the number of values per instance:
// positive (fixed), VECTOR_LENGTH (0, a vector whose length is not known yet)
// or VARIABLE_LENGTH (each instance has a length of its own, kept in a
// lengths array, with a byte-offset array to find each instance).
//
// Names and classes are interned in the process-wide attribute string table,
// stripped and upper case; equality is equality of the name identifiers.
// Copying an attribute copies its description only; values move with
// copyData, transferData, resize and the release operations. Values may
// belong to the attribute (allocated with new[] of the element type, hString
// objects for hSTRING) or to the object behind a data handler.
//
// Every refusal is a fatal report (Message::fatal), except the instance
// checks of getLength(instance), getNBytes(instance) and getPointer, which
// throw UtlExcept themselves. Checks come before any change.
class Attribute : public Packable {
 public:
  typedef hHandle<AttributeDataHandler> DataHandler;

  static const short Magic;
  static const short Version;
  static const int VARIABLE_LENGTH;
  static const int VECTOR_LENGTH;

  // Blank name and class, hNOTYPE, length 0, no instances, a vector.
  Attribute();
  Attribute(hUCString const& name, hUCString const& className, DataType type, int length, double sampleRate,
            double firstTime);
  Attribute(hUCString const& name, char const* className, DataType type, int length, double sampleRate,
            double firstTime);
  Attribute(char const* name, char const* className, DataType type, int length, double sampleRate,
            double firstTime);
  // The description only; the new attribute holds no instances.
  Attribute(Attribute const& other);
  // An attribute read from its frame.
  explicit Attribute(Packer& packer);
  ~Attribute() override;

  // The frame: magic 1241, version 5 (description, instance count, lengths,
  // values, statistics, original data type). unpack reads versions 1 to 5 and
  // skips what a newer version adds; a frame it cannot read leaves the
  // attribute as it was.
  void pack(Packer& packer) const override;
  void unpack(Packer& packer) override;
  // The frame pack() writes for an attribute holding only instances first to
  // last of this one (fixed length, numeric), with the values by reference
  // (Packer::packAddressOf): they must stay as they are until the message is
  // sent. A range outside the instances is fatal.
  void packRange(Packer& packer, unsigned int first, unsigned int last) const;

  // The description only; an attribute with instances is emptied first.
  virtual Attribute& operator=(Attribute const& other);
  // Equal names (identifiers), whatever else the attributes hold.
  virtual bool operator==(Attribute const& other) const;
  virtual bool operator!=(Attribute const& other) const;
  // By the sorted position of the names in the attribute string table.
  virtual bool operator<(Attribute const& other) const;

  virtual hUCString const& getName() const;
  virtual void setName(hUCString const& name);
  virtual void setName(char const* name);
  virtual hUCString const& getClass() const;
  virtual DataType getDataType() const;
  virtual int getLength() const;
  // Only for a vector (or to the length it has), without instances, to a
  // positive length or VARIABLE_LENGTH.
  virtual void setLength(int length);
  // Values of one instance.
  virtual int getLength(unsigned int instance) const;
  // Values of all instances.
  virtual long long getTotalLength() const;
  virtual double getSampleRate() const;
  virtual void setSampleRate(double rate);
  virtual unsigned int getNInstances() const;
  virtual bool isVariableLength() const;
  // Length exactly 1.
  virtual bool isSortable() const;
  // Bytes per instance; VARIABLE_LENGTH for a variable-length attribute.
  virtual int getNBytes() const;
  virtual int getNBytes(unsigned int instance) const;
  virtual long long getTotalNBytes() const;
  virtual void setFirstTime(double time);
  virtual double getFirstTime() const;
  virtual double getLastTime() const;

  // Sets the number of instances. Adopts values (and, for a variable length,
  // lengths) when given, else keeps the values of an unchanged count or
  // allocates new ones; takes a reference to a given data handler, which
  // then owns the values.
  virtual void resize(unsigned int nInstances, void* values, int* lengths, DataHandler const* dataHandler);
  // Moves source's description, lengths, values and data handler into this
  // attribute; source keeps its description and no instances.
  virtual void transferData(Attribute& source);
  // A deep copy of source's description, lengths and values.
  virtual void copyData(Attribute const& source);
  // Sizes the attribute to n instances (with a copy of the lengths for a
  // variable length) and copies the values in (none when values is null).
  virtual void copyData(unsigned int nInstances, void const* values, int const* lengths);

  // Hand the values buffer to the caller (who frees it with delete[]) and
  // leave 0 instances; refused while a data handler is present.
  virtual short* releaseInt16Data();
  virtual int* releaseInt32Data();
  virtual long long* releaseInt64Data();
  virtual float* releaseFloat32Data();
  virtual double* releaseFloat64Data();
  virtual hString* releaseStringData();
  virtual void* releaseData();
  // Hands the lengths array to the caller and leaves 0 instances.
  virtual int* releaseLengths();

  // The values of an instance (of any length), the data type checked.
  virtual short* getInt16Pointer(unsigned int instance);
  virtual short const* getInt16Pointer(unsigned int instance) const;
  virtual int* getInt32Pointer(unsigned int instance);
  virtual int const* getInt32Pointer(unsigned int instance) const;
  virtual long long* getInt64Pointer(unsigned int instance);
  virtual long long const* getInt64Pointer(unsigned int instance) const;
  virtual float* getFloat32Pointer(unsigned int instance);
  virtual float const* getFloat32Pointer(unsigned int instance) const;
  virtual double* getFloat64Pointer(unsigned int instance);
  virtual double const* getFloat64Pointer(unsigned int instance) const;
  virtual hString* getStringPointer(unsigned int instance);
  virtual hString const* getStringPointer(unsigned int instance) const;
  virtual void* getPointer(unsigned int instance);
  virtual void const* getPointer(unsigned int instance) const;
  // Null for a fixed length.
  virtual int* getLengthsPointer();
  virtual int const* getLengthsPointer() const;

  // Scalar access: length exactly 1.
  virtual short getInt16(unsigned int instance) const;
  virtual int getInt32(unsigned int instance) const;
  virtual long long getInt64(unsigned int instance) const;
  virtual float getFloat32(unsigned int instance) const;
  virtual double getFloat64(unsigned int instance) const;
  virtual hString getString(unsigned int instance) const;
  // Any numeric type as a double.
  virtual double getValue(unsigned int instance) const;
  // The value at a 1-based position within the instance, any length.
  virtual double getValue(unsigned int instance, int position) const;
  virtual void setInt16(unsigned int instance, short value);
  virtual void setInt32(unsigned int instance, int value);
  virtual void setInt64(unsigned int instance, long long value);
  virtual void setFloat32(unsigned int instance, float value);
  virtual void setFloat64(unsigned int instance, double value);
  virtual void setString(unsigned int instance, hString const& value);
  // Into any numeric type; integers by truncation toward zero.
  virtual void setValue(unsigned int instance, double value);
  virtual void setValue(unsigned int instance, hString const& value);

  // The time axis of a vector; samples are numbered from 1.
  virtual int getSampleAtTime(double time) const;
  virtual double getTimeAtSample(int sample) const;
  virtual int getSamplesInGate(double gate) const;
  virtual double getTimeLengthOfGate(int nSamples) const;

  // All values of all instances, in order, as doubles (numbers only).
  virtual void getValues(std::vector<double>& values) const;
  // Changes the length of one instance of a variable-length attribute,
  // moving the values behind it; new values are uninitialised (blank texts).
  virtual void setInstanceLength(unsigned int instance, int length);
  virtual int getElementNBytes() const;
  virtual int getDataTypeSize() const;
  // Same name, class, data type and length, and the same original data type
  // when both have one. Values are not compared.
  virtual bool compare(Attribute const& other) const;
  virtual void getStatisticValues(double& minimum, double& maximum, long long& count) const;
  virtual void setStatisticValues(double const& minimum, double const& maximum, long long const& count);
  virtual hUCStringTable::ID getNameID() const;
  virtual hUCStringTable::ID getClassID() const;

  DataType getOriginalDataType() const;
  void setOriginalDataType(DataType type);
  bool isVector() const;
  // Whether the values belong to the object behind a data handler.
  bool hasDataHandler() const;
  // Hands the data handler (a heap-held handle the caller then deletes) to
  // the caller and leaves the attribute without values and instances.
  DataHandler* releaseDataHandler();

  static hUCStringTable& getStringTable();
  static hUCStringTable::ID getNameID(hUCString const& name);
  static hUCStringTable::ID getClassID(hUCString const& className);
  static void copyStrings(hString* destination, hString const* source, unsigned int n);

 private:
  void myInitialize(hUCString const& name, hUCString const& className, DataType type, int length,
                    double sampleRate, double firstTime);
  static hUCStringTable::ID myIntern(hUCString const& text);
  static hUCStringTable::ID myBlankID();
  // Checks the type and sets it with its element size.
  void mySetDataType(DataType type, char const* origin);
  void myCheckInstanceRaised(unsigned int instance, char const* origin, int line) const;
  void myCheckInstanceReported(unsigned int instance, char const* origin, int line) const;
  void myCheckType(DataType type, char const* origin) const;
  // Type, instance and length 1: the checks of the scalar accessors.
  void myScalarChecks(DataType type, unsigned int instance, char const* origin) const;
  void myCheckLengthOne(char const* origin) const;
  long long myGetOffset(unsigned int instance) const;
  unsigned char* myAddress(unsigned int instance, char const* origin) const;
  void* myAllocateMemory(long long nElements) const;
  void myDeleteValues(void* values) const;
  void myFreeData();
  void myFreeLengths();
  // Frees values, lengths and offsets: no instances afterwards.
  void myClear();
  // The frame of n instances whose total values start at values; the
  // numbers by reference when byAddress.
  void myPackFrame(Packer& packer, unsigned int n, void const* values, long long total, bool byAddress) const;
  // Offsets for the lengths, or fatal when the values would not fit in the
  // 32-bit byte offsets.
  int* myBuildOffsets(int const* lengths, unsigned int n, char const* origin) const;
  void myRebuildOffsets(unsigned int fromInstance);
  void myTakeDataHandler(DataHandler const* dataHandler);
  void myCheckCanReleaseData() const;
  void* myReleaseData();
  template <class T>
  T* myReleaseTyped(DataType type, char const* origin);
  double myGetAsDouble(long long index) const;

  DataType myDataType;
  DataType myOriginalDataType;
  int myLength;
  double mySampleRate;
  double myFirstTime;
  int myElementSize;
  unsigned int myNInstances;
  void* myValues;
  int* myLengths;
  int* myOffsets;
  bool myIsVector;
  double myMinimum;
  double myMaximum;
  long long myCount;
  hUCStringTable::ID myNameID;
  hUCStringTable::ID myClassID;
  DataHandler* myDataHandler;
};

#endif
