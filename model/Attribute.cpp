/*
 * Holds a named, typed array of values for a number of instances, as a column-like record. Each
 * instance has either the same fixed length or, with VARIABLE_LENGTH, its own length in myLengths
 * and a byte offset in myOffsets into one contiguous values buffer. Names and class names are
 * stripped and interned in a process-wide string table, and equality uses the resulting IDs.
 * Values are allocated, adopted, copied, moved or released through resize, copyData, transferData
 * and the release methods; when a DataHandler is attached, freeing only deletes the handler. pack
 * and unpack write and read one Packer frame tagged with Magic and Version.
 */
#include "model/Attribute.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "model/DataConversion.h"
#include "model/Packer.h"
#include "utility/LargePages.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"

// unpack refuses any frame whose magic differs from this value.
const short Attribute::Magic = 1241;
// pack writes this version; unpack reads older layouts field by field and skips trailing fields of
// newer ones.
const short Attribute::Version = 5;
// Sentinel stored in myLength for per-instance lengths. It is negative so that the length checks
// accept it as the one allowed negative value, and getNBytes returns it instead of a byte count
// for such attributes.
const int Attribute::VARIABLE_LENGTH = -111333111;
const int Attribute::VECTOR_LENGTH = 0;

namespace {

// Lists the six types that deleteValues, myAllocateMemory and the pack and unpack switches handle;
// other types are refused before any values are made.
bool isSupported(DataType type) {
  switch (type) {
    case hINT16:
    case hINT32:
    case hINT64:
    case hFLOAT32:
    case hFLOAT64:
    case hSTRING:
      return true;
    default:
      return false;
  }
}

// Deletes a values array made for the type; false for another type.
bool deleteValues(DataType type, void* values) {
  // The cast back to the element type makes delete[] match the new[] of myAllocateMemory or
  // unpack, and it runs the hString destructors for string arrays.
  switch (type) {
    case hINT16:
      delete[] static_cast<short*>(values);
      return true;
    case hINT32:
      delete[] static_cast<int*>(values);
      return true;
    case hINT64:
      delete[] static_cast<long long*>(values);
      return true;
    case hFLOAT32:
      delete[] static_cast<float*>(values);
      return true;
    case hFLOAT64:
      delete[] static_cast<double*>(values);
      return true;
    case hSTRING:
      delete[] static_cast<hString*>(values);
      return true;
    default:
      return false;
  }
}

// Values read from a frame, freed unless handed over.
struct ValuesGuard {
  // The element type decides how deleteValues frees the array, so it must match the type the array
  // was made with.
  DataType type;
  void* values;
  // If unpack leaves by an exception after allocating, the array is freed here; release hands it
  // to the attribute at commit.
  ~ValuesGuard() {
    if (values != nullptr) deleteValues(type, values);
  }
  void* release() {
    void* v = values;
    values = nullptr;
    return v;
  }
};

// Reads an array entry into dest; an empty array into a scratch element, so
// that no null pointer is handed on.
template <class T>
void readArray(Packer& packer, T* dest, long long n) {
  T scratch{};
  packer.unpack(n != 0 ? dest : &scratch);
}

template <class T>
void writeArray(Packer& packer, T const* values, long long n) {
  // As readArray: with a zero count the packer gets a pointer to one default element and a count
  // of 0, never a null pointer.
  T scratch{};
  packer.pack(n != 0 ? values : &scratch, static_cast<unsigned int>(n));
}

}  // namespace

// --- construction -------------------------------------------------------------

Attribute::Attribute()
    : myDataType(hNOTYPE),
      myOriginalDataType(hNOTYPE),
      myLength(0),
      mySampleRate(0.0),
      myFirstTime(0.0),
      myElementSize(0),
      myNInstances(0),
      myValues(nullptr),
      myLengths(nullptr),
      myOffsets(nullptr),
      myIsVector(true),
      myMinimum(0.0),
      myMaximum(0.0),
      myCount(0),
      myNameID(myBlankID()),
      myClassID(myBlankID()),
      myDataHandler(nullptr) {}

// Delegating to the default constructor gives every member a value before myInitialize runs, which
// may print getName in a message.
Attribute::Attribute(hUCString const& name, hUCString const& className, DataType type, int length,
                     double sampleRate, double firstTime)
    : Attribute() {
  myInitialize(name, className, type, length, sampleRate, firstTime);
}

// A null class name becomes an empty one.
Attribute::Attribute(hUCString const& name, char const* className, DataType type, int length,
                     double sampleRate, double firstTime)
    : Attribute() {
  myInitialize(name, hUCString(className != nullptr ? className : ""), type, length, sampleRate, firstTime);
}

// Null C strings for the name or class become empty strings before interning.
Attribute::Attribute(char const* name, char const* className, DataType type, int length, double sampleRate,
                     double firstTime)
    : Attribute() {
  myInitialize(hUCString(name != nullptr ? name : ""), hUCString(className != nullptr ? className : ""), type,
               length, sampleRate, firstTime);
}

// Copies the description only: operator= clears values and leaves the new attribute with zero
// instances. Use copyData to copy values.
Attribute::Attribute(Attribute const& other) : Attribute() { *this = other; }

// The description and values come from one frame read by unpack.
Attribute::Attribute(Packer& packer) : Attribute() { unpack(packer); }

Attribute::~Attribute() {
  // The values of a supported type are always freed; a destructor passes no
  // failure on.
  try {
    myClear();
  } catch (...) {
  }
}

void Attribute::myInitialize(hUCString const& name, hUCString const& className, DataType type, int length,
                             double sampleRate, double firstTime) {
  // Both names are stripped before interning, so surrounding blanks never reach the table.
  myNameID = myIntern(name);
  myClassID = myIntern(className);
  // The type is set first so that myElementSize is known before resize runs.
  mySetDataType(type, "Attribute::mySetDataType");
  myLength = length;
  mySampleRate = sampleRate;
  myFirstTime = firstTime;
  // VARIABLE_LENGTH is the only negative length allowed. Zero passes here, although setLength
  // refuses it.
  if (length < 0 && length != VARIABLE_LENGTH) {
    Message::fatal("Attribute::myContructorInitialize", 0,
                   "Attribute (%s) length was %d, it must be >=0 or Attribute::VARIABLE_LENGTH.",
                   getName().c_str(), length);
  }
  // A length-1 or variable-length attribute counts as a vector only if it has a nonzero sample
  // rate. For example, length 1 with rate 0 is a scalar, while length 3 is always a vector.
  if (length == 1 || length == VARIABLE_LENGTH) {
    myIsVector = sampleRate != 0.0;
  } else {
    myIsVector = true;
  }
  // Starts with zero instances and no buffers, through the same path that later sizes the
  // attribute.
  resize(0, nullptr, nullptr, nullptr);
}

// origin names the caller in the message. Existing values are not converted; only the type and
// element size change.
void Attribute::mySetDataType(DataType type, char const* origin) {
  if (!isSupported(type)) {
    Message::fatal(origin, 0, "Data Type %s is unsupported at this time for Attribute:%s.",
                   hUtl::dataTypeName(type).c_str(), getName().c_str());
  }
  myDataType = type;
  myElementSize = hUtl::dataTypeSize(type);
}

// --- names ----------------------------------------------------------------------

hUCStringTable& Attribute::getStringTable() {
  // Kept for the life of the process: attributes held by other process-wide
  // objects may outlive any destruction order.
  static hUCStringTable* table = new hUCStringTable;
  return *table;
}

// Works on a stripped copy, so the caller's text is left unchanged.
hUCStringTable::ID Attribute::myIntern(hUCString const& text) {
  hUCString stripped(text);
  stripped.strip();
  return getStringTable().add(stripped);
}

hUCStringTable::ID Attribute::myBlankID() {
  // The blank entry is added once, on first use. The default constructor relies on it so that both
  // IDs point to a valid entry before any name is set.
  static hUCStringTable::ID blank = getStringTable().add(hUCString(""));
  return blank;
}

// Unlike myIntern, this does not strip the name, so a name with surrounding blanks is added as it
// is.
hUCStringTable::ID Attribute::getNameID(hUCString const& name) { return getStringTable().add(name); }

hUCStringTable::ID Attribute::getClassID(hUCString const& className) {
  return getStringTable().add(className);
}

// The reference points into the table entry, which lives as long as the process-wide table.
hUCString const& Attribute::getName() const { return myNameID->text; }

void Attribute::setName(hUCString const& name) { myNameID = myIntern(name); }

void Attribute::setName(char const* name) { myNameID = myIntern(hUCString(name != nullptr ? name : "")); }

hUCString const& Attribute::getClass() const { return myClassID->text; }

hUCStringTable::ID Attribute::getNameID() const { return myNameID; }

hUCStringTable::ID Attribute::getClassID() const { return myClassID; }

// --- description ------------------------------------------------------------------

Attribute& Attribute::operator=(Attribute const& other) {
  // The self-check is needed because myClear would otherwise free this attribute's own description
  // source before the copy.
  if (this == &other) return *this;
  // Values, lengths and any handler of this attribute are dropped. Only the description is copied
  // below, and the instance count stays zero.
  myClear();
  myDataType = other.myDataType;
  myOriginalDataType = other.myOriginalDataType;
  myLength = other.myLength;
  mySampleRate = other.mySampleRate;
  myFirstTime = other.myFirstTime;
  myElementSize = other.myElementSize;
  myIsVector = other.myIsVector;
  myMinimum = other.myMinimum;
  myMaximum = other.myMaximum;
  myCount = other.myCount;
  // IDs are shared table entries, so copying them copies the name and class without touching the
  // table.
  myNameID = other.myNameID;
  myClassID = other.myClassID;
  return *this;
}

// Equality is by name ID alone; type, class and length are ignored here. compare checks those too.
bool Attribute::operator==(Attribute const& other) const { return myNameID == other.myNameID; }

bool Attribute::operator!=(Attribute const& other) const { return myNameID != other.myNameID; }

// Orders by table index, that is, by the order in which names entered the table, not
// alphabetically.
bool Attribute::operator<(Attribute const& other) const { return myNameID->index < other.myNameID->index; }

bool Attribute::compare(Attribute const& other) const {
  if (myNameID != other.myNameID || myClassID != other.myClassID) return false;
  if (myDataType != other.myDataType || myLength != other.myLength) return false;
  // Original types are compared only when both are set, so hNOTYPE on either side matches any
  // original type.
  if (myOriginalDataType != hNOTYPE && other.myOriginalDataType != hNOTYPE &&
      myOriginalDataType != other.myOriginalDataType) {
    return false;
  }
  return true;
}

DataType Attribute::getDataType() const { return myDataType; }

DataType Attribute::getOriginalDataType() const { return myOriginalDataType; }

void Attribute::setOriginalDataType(DataType type) { myOriginalDataType = type; }

int Attribute::getLength() const { return myLength; }

void Attribute::setLength(int length) {
  static char const* const origin = "Attribute::setLength";
  // A non-vector attribute may only be set to the length it already has.
  if (!myIsVector && length != myLength) {
    Message::fatal(origin, 0, "Cannot setLength of non vector Attributes, %s is not a vector type.",
                   getName().c_str());
  }
  // Changing the length would change the layout of the existing buffers, so it is allowed only
  // with zero instances.
  if (myNInstances != 0) {
    Message::fatal(origin, 0,
                   "Not allowed to change the length os an Attribute '%s' with existing instances.",
                   getName().c_str());
  }
  // Zero is refused here, although the constructors accept it.
  if (length <= 0 && length != VARIABLE_LENGTH) {
    Message::fatal(origin, 0,
                   "Length must be a positive, non-zero number or Attribute::VARIABLE_LENGTH - not %d, for "
                   "Attribute %s.",
                   length, getName().c_str());
  }
  // Without instances no lengths are needed; a released buffer's leftovers go.
  myClear();
  myLength = length;
}

double Attribute::getSampleRate() const { return mySampleRate; }

void Attribute::setSampleRate(double rate) { mySampleRate = rate; }

void Attribute::setFirstTime(double time) { myFirstTime = time; }

double Attribute::getFirstTime() const { return myFirstTime; }

unsigned int Attribute::getNInstances() const { return myNInstances; }

bool Attribute::isVariableLength() const { return myLength == VARIABLE_LENGTH; }

bool Attribute::isSortable() const { return myLength == 1; }

bool Attribute::isVector() const { return myIsVector; }

bool Attribute::hasDataHandler() const { return myDataHandler != nullptr; }

int Attribute::getElementNBytes() const { return myElementSize; }

int Attribute::getDataTypeSize() const { return myElementSize; }

void Attribute::getStatisticValues(double& minimum, double& maximum, long long& count) const {
  minimum = myMinimum;
  maximum = myMaximum;
  count = myCount;
}

void Attribute::setStatisticValues(double const& minimum, double const& maximum, long long const& count) {
  myMinimum = minimum;
  myMaximum = maximum;
  myCount = count;
}

// --- sizes ------------------------------------------------------------------------

int Attribute::getLength(unsigned int instance) const {
  // Instances are numbered from 1. A number of 0 or above the count raises a UtlExcept.
  myCheckInstanceRaised(instance, "Attribute::getLength(atInstance)", __LINE__);
  if (isVariableLength()) return myLengths[instance - 1];
  return myLength;
}

long long Attribute::getTotalLength() const {
  // Fixed length multiplies in 64 bits: length 3 with 4 instances gives 12 elements.
  if (!isVariableLength()) return static_cast<long long>(myLength) * myNInstances;
  // Without instances, offsets or an element size there is nothing to count, and the result is 0.
  if (myNInstances == 0 || myOffsets == nullptr || myElementSize == 0) return 0;
  // The last offset in elements plus the last length gives the total. With lengths {2,0,5} and
  // 4-byte elements the offsets are {0,8,8}, and 8/4+5 = 7 = 2+0+5.
  return myOffsets[myNInstances - 1] / myElementSize + myLengths[myNInstances - 1];
}

int Attribute::getNBytes() const {
  // Variable-length attributes return the sentinel, not a size; use getNBytes(instance) or
  // getTotalNBytes.
  if (isVariableLength()) return VARIABLE_LENGTH;
  return myElementSize * myLength;
}

int Attribute::getNBytes(unsigned int instance) const {
  myCheckInstanceRaised(instance, "Attribute::getNBytes(byInstanceNumber)", __LINE__);
  // For variable length this is the instance's own length times the element size.
  return myElementSize * getLength(instance);
}

long long Attribute::getTotalNBytes() const { return getTotalLength() * myElementSize; }

double Attribute::getLastTime() const {
  // Fixed length uses the per-instance length; variable length uses the element total over all
  // instances. With first time 10, rate 0.5 and length 5, the last time is 10+0.5*4 = 12.
  double n = isVariableLength() ? static_cast<double>(getTotalLength()) : static_cast<double>(myLength);
  return myFirstTime + mySampleRate * (n - 1);
}

// --- checks ------------------------------------------------------------------------

void Attribute::myCheckInstanceRaised(unsigned int instance, char const* origin, int line) const {
  // Valid instances run from 1 to the count. This variant throws UtlExcept, while
  // myCheckInstanceReported reports through Message::fatal.
  if (instance != 0 && instance <= myNInstances) return;
  hString text;
  text.printf("Instance %lld is out of range 1:%lld for %s (%s - line %d)", instance, myNInstances,
              getName().c_str(), __FILE__, line);
  throw UtlExcept(text, hString(origin), line, __FILE__);
}

void Attribute::myCheckInstanceReported(unsigned int instance, char const* origin, int line) const {
  if (instance != 0 && instance <= myNInstances) return;
  Message::fatal(origin, 0, "Instance %lld is out of range 1:%lld for %s (%s - line %d)", instance,
                 myNInstances, getName().c_str(), __FILE__, line);
}

// Guards the typed getters and setters so that myValues is never read as the wrong element type.
void Attribute::myCheckType(DataType type, char const* origin) const {
  if (myDataType == type) return;
  Message::fatal(origin, 0, "Data type of Attribute %s is not %s, it's %s. Not allowed to call this method",
                 getName().c_str(), hUtl::dataTypeName(type).c_str(), hUtl::dataTypeName(myDataType).c_str());
}

void Attribute::myCheckLengthOne(char const* origin) const {
  if (myLength == 1) return;
  // Two messages tell the variable-length case apart from a fixed vector length.
  if (isVariableLength()) {
    Message::fatal(origin, 0, "Can't call this method on variable length attribute: %s.", getName().c_str());
  }
  Message::fatal(origin, 0, "Can't use this method on vector type attribute: %s.", getName().c_str());
}

void Attribute::myScalarChecks(DataType type, unsigned int instance, char const* origin) const {
  // The scalar accessors index myValues by instance - 1, which is right only for the matching
  // type, a valid instance and one element per instance; these three checks establish that.
  myCheckType(type, origin);
  myCheckInstanceReported(instance, "Attribute::getPointer()", __LINE__);
  myCheckLengthOne(origin);
}

// --- values -------------------------------------------------------------------------

long long Attribute::myGetOffset(unsigned int instance) const {
  // Fixed length gives a byte offset of (instance - 1) * bytes per instance; for int32 of length
  // 3, instance 4 starts at 3*12 = 36. Instance must be at least 1.
  if (!isVariableLength()) return static_cast<long long>(instance - 1) * getNBytes();
  if (myOffsets == nullptr) {
    Message::fatal(
        "Attribute::myGetOffset", 0,
        "Offsets array not initialized in variable length Attribute %s... supplied a lengths array?",
        getName().c_str());
  }
  // Variable-length offsets come from the table that myBuildOffsets filled.
  return myOffsets[instance - 1];
}

unsigned char* Attribute::myAddress(unsigned int instance, char const* origin) const {
  // An attribute without instances is reported first, so instance 1 needs no further range check.
  if (myNInstances == 0) Message::fatal(origin, 0, "Attribute %s has no data", getName().c_str());
  if (instance != 1) myCheckInstanceRaised(instance, origin, __LINE__);
  // A buffer can be null with instances present, for example variable length with all lengths
  // zero. Null is returned then, never an offset added to null.
  if (myValues == nullptr) return nullptr;
  return static_cast<unsigned char*>(myValues) + myGetOffset(instance);
}

void* Attribute::getPointer(unsigned int instance) {
  return myAddress(instance, "Attribute::getPointer(atInstance)");
}

void const* Attribute::getPointer(unsigned int instance) const {
  return myAddress(instance, "Attribute::getPointer(atInstance) const");
}

short* Attribute::getInt16Pointer(unsigned int instance) {
  // The type check comes before the address, so a pointer is only handed out as its real element
  // type. It points at the first value of that instance.
  myCheckType(hINT16, "Attribute::getInt16Pointer()");
  return static_cast<short*>(getPointer(instance));
}

short const* Attribute::getInt16Pointer(unsigned int instance) const {
  myCheckType(hINT16, "Attribute::getInt16Pointer()const");
  return static_cast<short const*>(getPointer(instance));
}

int* Attribute::getInt32Pointer(unsigned int instance) {
  myCheckType(hINT32, "Attribute::getInt32Pointer()");
  return static_cast<int*>(getPointer(instance));
}

int const* Attribute::getInt32Pointer(unsigned int instance) const {
  myCheckType(hINT32, "Attribute::getInt32Pointer()const");
  return static_cast<int const*>(getPointer(instance));
}

long long* Attribute::getInt64Pointer(unsigned int instance) {
  myCheckType(hINT64, "Attribute::getInt64Pointer()");
  return static_cast<long long*>(getPointer(instance));
}

long long const* Attribute::getInt64Pointer(unsigned int instance) const {
  myCheckType(hINT64, "Attribute::getInt64Pointer()const");
  return static_cast<long long const*>(getPointer(instance));
}

float* Attribute::getFloat32Pointer(unsigned int instance) {
  myCheckType(hFLOAT32, "Attribute::getFloat32Pointer()");
  return static_cast<float*>(getPointer(instance));
}

float const* Attribute::getFloat32Pointer(unsigned int instance) const {
  myCheckType(hFLOAT32, "Attribute::getFloat32Pointer()const");
  return static_cast<float const*>(getPointer(instance));
}

double* Attribute::getFloat64Pointer(unsigned int instance) {
  myCheckType(hFLOAT64, "Attribute::getFloat64Pointer()");
  return static_cast<double*>(getPointer(instance));
}

double const* Attribute::getFloat64Pointer(unsigned int instance) const {
  myCheckType(hFLOAT64, "Attribute::getFloat64Pointer()const");
  return static_cast<double const*>(getPointer(instance));
}

hString* Attribute::getStringPointer(unsigned int instance) {
  myCheckType(hSTRING, "Attribute::getStringPointer()");
  return static_cast<hString*>(getPointer(instance));
}

hString const* Attribute::getStringPointer(unsigned int instance) const {
  myCheckType(hSTRING, "Attribute::getStringPointer()const");
  return static_cast<hString const*>(getPointer(instance));
}

// This is null for fixed-length attributes. The array stays owned by the attribute unless
// releaseLengths hands it over.
int* Attribute::getLengthsPointer() { return myLengths; }

int const* Attribute::getLengthsPointer() const { return myLengths; }

short Attribute::getInt16(unsigned int instance) const {
  myScalarChecks(hINT16, instance, "Attribute::getInt16");
  return static_cast<short const*>(myValues)[instance - 1];
}

int Attribute::getInt32(unsigned int instance) const {
  myScalarChecks(hINT32, instance, "Attribute::getInt32");
  return static_cast<int const*>(myValues)[instance - 1];
}

long long Attribute::getInt64(unsigned int instance) const {
  myScalarChecks(hINT64, instance, "Attribute::getInt64");
  return static_cast<long long const*>(myValues)[instance - 1];
}

float Attribute::getFloat32(unsigned int instance) const {
  myScalarChecks(hFLOAT32, instance, "Attribute::getFloat32");
  return static_cast<float const*>(myValues)[instance - 1];
}

double Attribute::getFloat64(unsigned int instance) const {
  myScalarChecks(hFLOAT64, instance, "Attribute::getFloat64");
  return static_cast<double const*>(myValues)[instance - 1];
}

hString Attribute::getString(unsigned int instance) const {
  myScalarChecks(hSTRING, instance, "Attribute::getString");
  return static_cast<hString const*>(myValues)[instance - 1];
}

// index counts elements across the whole buffer, not instances. Strings have no numeric value and
// give 0.0; callers refuse hSTRING first.
double Attribute::myGetAsDouble(long long index) const {
  switch (myDataType) {
    case hINT16:
      return static_cast<short const*>(myValues)[index];
    case hINT32:
      return static_cast<int const*>(myValues)[index];
    case hINT64:
      // The explicit cast marks the conversion from int64, which rounds above 2^53.
      return static_cast<double>(static_cast<long long const*>(myValues)[index]);
    case hFLOAT32:
      return static_cast<float const*>(myValues)[index];
    case hFLOAT64:
      return static_cast<double const*>(myValues)[index];
    default:
      return 0.0;
  }
}

double Attribute::getValue(unsigned int instance) const {
  static char const* const origin = "Attribute::getValue";
  if (myDataType == hSTRING) {
    Message::fatal(origin, 0, "Unsupported data type %s for %s.", hUtl::dataTypeName(myDataType).c_str(),
                   getName().c_str());
  }
  myCheckInstanceReported(instance, "Attribute::getPointer()", __LINE__);
  myCheckLengthOne(origin);
  // With length 1 the element index equals instance - 1.
  return myGetAsDouble(instance - 1);
}

double Attribute::getValue(unsigned int instance, int position) const {
  static char const* const origin = "Attribute::getValue(inst,pos)";
  if (myDataType == hSTRING) {
    Message::fatal(origin, 0, "Unsupported data type %s for %s.", hUtl::dataTypeName(myDataType).c_str(),
                   getName().c_str());
  }
  myCheckInstanceReported(instance, "Attribute::myGetChecks2()", __LINE__);
  // The per-instance length also covers variable-length attributes, where each instance has its
  // own range.
  int length = getLength(instance);
  if (position < 1 || position > length) {
    Message::fatal(origin, 0, "Position %d is out of range 1 - %d for Attribute %s.", position, length,
                   getName().c_str());
  }
  // Position is 1-based within the instance. For fixed int32 of length 3, instance 2 position 3
  // gives 12/4+3-1 = element 5.
  return myGetAsDouble(myGetOffset(instance) / myElementSize + position - 1);
}

void Attribute::setInt16(unsigned int instance, short value) {
  myScalarChecks(hINT16, instance, "Attribute::setInt16");
  static_cast<short*>(myValues)[instance - 1] = value;
}

void Attribute::setInt32(unsigned int instance, int value) {
  myScalarChecks(hINT32, instance, "Attribute::setInt32");
  static_cast<int*>(myValues)[instance - 1] = value;
}

void Attribute::setInt64(unsigned int instance, long long value) {
  myScalarChecks(hINT64, instance, "Attribute::setInt64");
  static_cast<long long*>(myValues)[instance - 1] = value;
}

void Attribute::setFloat32(unsigned int instance, float value) {
  myScalarChecks(hFLOAT32, instance, "Attribute::setFloat32");
  static_cast<float*>(myValues)[instance - 1] = value;
}

void Attribute::setFloat64(unsigned int instance, double value) {
  myScalarChecks(hFLOAT64, instance, "Attribute::setFloat64");
  static_cast<double*>(myValues)[instance - 1] = value;
}

void Attribute::setString(unsigned int instance, hString const& value) {
  myScalarChecks(hSTRING, instance, "Attribute::setString");
  static_cast<hString*>(myValues)[instance - 1] = value;
}

void Attribute::setValue(unsigned int instance, double value) {
  static char const* const origin = "Attribute::setValue";
  if (myDataType == hSTRING) {
    Message::fatal(origin, 0, "Unsupported data type %s for %s.", hUtl::dataTypeName(myDataType).c_str(),
                   getName().c_str());
  }
  myCheckInstanceReported(instance, "Attribute::getPointer()", __LINE__);
  myCheckLengthOne(origin);
  unsigned int i = instance - 1;
  switch (myDataType) {
    case hINT16:
      // Integer types go through DataConversion::truncated; float32 is a narrowing cast; float64
      // is stored as is.
      static_cast<short*>(myValues)[i] = DataConversion::truncated<short>(value);
      break;
    case hINT32:
      static_cast<int*>(myValues)[i] = DataConversion::truncated<int>(value);
      break;
    case hINT64:
      static_cast<long long*>(myValues)[i] = DataConversion::truncated<long long>(value);
      break;
    case hFLOAT32:
      static_cast<float*>(myValues)[i] = static_cast<float>(value);
      break;
    case hFLOAT64:
      static_cast<double*>(myValues)[i] = value;
      break;
    default:
      break;
  }
}

void Attribute::setValue(unsigned int instance, hString const& value) {
  static char const* const origin = "Attribute::setValue";
  // Numeric attributes take the double overload.
  if (myDataType != hSTRING) {
    Message::fatal(origin, 0,
                   "Unsupported data type %s - This is the overloaded String version! Attribute:%s.",
                   hUtl::dataTypeName(myDataType).c_str(), getName().c_str());
  }
  myCheckInstanceReported(instance, "Attribute::getPointer()", __LINE__);
  myCheckLengthOne(origin);
  static_cast<hString*>(myValues)[instance - 1] = value;
}

void Attribute::getValues(std::vector<double>& values) const {
  if (myDataType == hSTRING) {
    Message::fatal("Attribute::getValues", 0, "Unexpected DataType %s for Attribute %s.",
                   hUtl::dataTypeName(myDataType).c_str(), getName().c_str());
  }
  // Flattens the values of all instances, in instance order, into one vector resized to the
  // element total.
  long long total = getTotalLength();
  values.resize(static_cast<size_t>(total));
  for (long long i = 0; i < total; ++i) values[static_cast<size_t>(i)] = myGetAsDouble(i);
}

void Attribute::copyStrings(hString* destination, hString const* source, unsigned int n) {
  // Strings are assigned element by element because hString is a class type, not raw bytes.
  for (unsigned int i = 0; i < n; ++i) destination[i] = source[i];
}

// --- time axis ------------------------------------------------------------------------

int Attribute::getSampleAtTime(double time) const {
  // Adding 0.5 before truncation rounds to the nearest sample. With first time 0 and rate 2, time
  // 3.2 gives 2.1, which is sample 3 at time 4.
  double k = (time - myFirstTime) / mySampleRate + 0.5;
  // k truncated toward zero must lie in 0 ... length - 1.
  if (!(k > -1.0 && k < static_cast<double>(myLength))) {
    Message::fatal("Attribute::getSampleAtTime", 0, "Time %g is outside the range %g - %g for Attribute %s.",
                   time, myFirstTime, myFirstTime + (myLength - 1) * mySampleRate, getName().c_str());
  }
  return static_cast<int>(k) + 1;
}

double Attribute::getTimeAtSample(int sample) const {
  if (sample < 1 || sample > myLength) {
    Message::fatal("Attribute::getTimeAtSample", 0, "Sample %d outside the range 1 - %d for Attribute %s.",
                   sample, myLength, getName().c_str());
  }
  // The inverse of getSampleAtTime: with first time 0 and rate 2, sample 3 maps back to time 4.
  return myFirstTime + (sample - 1) * mySampleRate;
}

int Attribute::getSamplesInGate(double gate) const {
  // Adds 0.5 to the gate measured in samples before DataConversion::truncated.
  return DataConversion::truncated<int>(gate / mySampleRate + 0.5);
}

double Attribute::getTimeLengthOfGate(int nSamples) const { return nSamples * mySampleRate; }

// --- memory -----------------------------------------------------------------------------

void* Attribute::myAllocateMemory(long long n) const {
  // A zero count gives null, which the rest of the class treats as no buffer.
  if (n == 0) return nullptr;
  // The count comes from the data: an allocation that fails fails the call
  // through the message facility, as other bad data does.
  // Numbers of a long range are mostly filled at once: large pages spare
  // the first touch most of its page faults.
  auto numbers = [n](auto* values) {
    LargePages::advise(values, static_cast<std::size_t>(n) * sizeof(*values));
    return static_cast<void*>(values);
  };
  try {
    switch (myDataType) {
      case hINT16:
        return numbers(new short[n]);
      case hINT32:
        return numbers(new int[n]);
      case hINT64:
        return numbers(new long long[n]);
      case hFLOAT32:
        return numbers(new float[n]);
      case hFLOAT64:
        return numbers(new double[n]);
      case hSTRING:
        // Strings are made with new[] and are not advised.
        return new hString[n];
      default:
        break;
    }
  } catch (std::bad_alloc const&) {
    Message::fatal("Attribute::myAllocateMemory", 0, "Attribute '%s(Class:%s)': no memory for %s values of %s.",
                   getName().c_str(), getClass().c_str(), std::to_string(n).c_str(),
                   hUtl::dataTypeName(myDataType).c_str());
  }
  // Reached only for a type outside the six supported ones.
  Message::fatal("Attribute::myAllocateMemory", 0, "Attribute '%s(Class:%s)' has an unsupported data type '%s'.",
                 getName().c_str(), getClass().c_str(), hUtl::dataTypeName(myDataType).c_str());
}

void Attribute::myDeleteValues(void* values) const {
  // The current myDataType decides the delete, so the type must not change while values are held.
  if (values == nullptr) return;
  if (!deleteValues(myDataType, values)) {
    Message::fatal("Attribute::myFreeData", 0, "Unsupported data type %s for Attribute %s.",
                   hUtl::dataTypeName(myDataType).c_str(), getName().c_str());
  }
}

void Attribute::myFreeData() {
  if (myDataHandler != nullptr) {
    // The values belong to the handler's object: drop this attribute's reference.
    DataHandler* handler = myDataHandler;
    myDataHandler = nullptr;
    myValues = nullptr;
    myNInstances = 0;
    delete handler;
    return;
  }
  // The members are cleared before the delete, so a failure there leaves no pointer to freed
  // memory; the destructor catches such failures.
  void* values = myValues;
  myValues = nullptr;
  myNInstances = 0;
  myDeleteValues(values);
}

void Attribute::myFreeLengths() {
  // Lengths and offsets always go together; offsets are only meaningful with their lengths.
  delete[] myLengths;
  myLengths = nullptr;
  delete[] myOffsets;
  myOffsets = nullptr;
}

void Attribute::myClear() {
  // Leaves no lengths, no offsets, no values, no handler and zero instances.
  myFreeLengths();
  myFreeData();
}

int* Attribute::myBuildOffsets(int const* lengths, unsigned int n, char const* origin) const {
  long long bytes = 0;
  for (unsigned int k = 0; k < n; ++k) {
    // Every length is validated, and the 64-bit byte sum is checked against INT_MAX, before the
    // int offsets are allocated, so the offsets cannot overflow.
    if (lengths[k] < 0) {
      Message::fatal(origin, 0, "Instance %d of Attribute %s has the negative length %d.",
                     static_cast<int>(k + 1), getName().c_str(), lengths[k]);
    }
    bytes += static_cast<long long>(myElementSize) * lengths[k];
    if (bytes > INT_MAX) {
      Message::fatal(origin, 0, "Values of variable length Attribute %s exceed %d bytes.", getName().c_str(),
                     INT_MAX);
    }
  }
  int* offsets = new int[n];
  // The caller must pass n >= 1; resize and unpack call this only with instances. With 8-byte
  // elements and lengths {3,1,4} the offsets are {0,24,32}.
  offsets[0] = 0;
  for (unsigned int k = 1; k < n; ++k) offsets[k] = offsets[k - 1] + myElementSize * lengths[k - 1];
  return offsets;
}

void Attribute::myRebuildOffsets(unsigned int fromInstance) {
  // Instance 1 always starts at 0. Each later offset builds on the one before it, so recomputation
  // starts at fromInstance and runs to the last instance.
  if (fromInstance < 2) fromInstance = 2;
  myOffsets[0] = 0;
  for (unsigned int k = fromInstance; k <= myNInstances; ++k) {
    myOffsets[k - 1] = myElementSize * myLengths[k - 2] + myOffsets[k - 2];
  }
}

void Attribute::myTakeDataHandler(DataHandler const* dataHandler) {
  // A null handler keeps any existing handler.
  if (dataHandler == nullptr) return;
  // The new reference is taken before an old one is given up.
  DataHandler* handler = new DataHandler(*dataHandler);
  DataHandler* old = myDataHandler;
  myDataHandler = handler;
  delete old;
}

// --- sizing ---------------------------------------------------------------------------------

void Attribute::resize(unsigned int n, void* values, int* lengths, DataHandler const* dataHandler) {
  static char const* const origin = "Attribute::resize";
  // The type is checked only when a buffer is supplied; allocation checks it otherwise.
  if (values != nullptr && !isSupported(myDataType)) {
    Message::fatal(origin, 0, "Unsupported data type %s for Attribute %s.",
                   hUtl::dataTypeName(myDataType).c_str(), getName().c_str());
  }
  if (isVariableLength()) {
    if (dataHandler != nullptr) {
      // Variable-length attributes take no data handler.
      Message::fatal(origin, 0, "Cannot resize a variable length attribute with a lengths parameter!");
    }
    int* newLengths = nullptr;
    int* newOffsets = nullptr;
    void* newValues = values;
    if (n > 0) {
      std::unique_ptr<int[]> made;
      // Without given lengths, n instances of length zero are made, zero-initialised.
      if (lengths == nullptr) made.reset(new int[n]());
      int const* use = lengths != nullptr ? lengths : made.get();
      // Offsets are built, and all lengths validated, before anything is freed, so a refusal
      // leaves the attribute as it was.
      newOffsets = myBuildOffsets(use, n, origin);
      if (values == nullptr) {
        // The element total is the last offset in elements plus the last length; the division
        // guard only avoids dividing by zero.
        long long total = newOffsets[n - 1] / (myElementSize != 0 ? myElementSize : 1) + use[n - 1];
        // If allocation fails, the new offsets are freed before the failure passes on.
        try {
          newValues = myAllocateMemory(total);
        } catch (...) {
          delete[] newOffsets;
          throw;
        }
      }
      // Given lengths are adopted and freed by the attribute from now on.
      newLengths = lengths != nullptr ? lengths : made.release();
    }
    // Arrays given back to the attribute are not freed under it.
    bool sameLengths = lengths != nullptr && lengths == myLengths;
    if (sameLengths) myLengths = nullptr;
    // A buffer handed back to its owner is detached, so myFreeData does not free what is about to
    // be stored again.
    if (values != nullptr && values == myValues && myDataHandler == nullptr) myValues = nullptr;
    myFreeData();
    myFreeLengths();
    // With n zero, adopted lengths have no instances to describe and are freed at once.
    if (n == 0 && lengths != nullptr) delete[] lengths;
    myNInstances = n;
    myLengths = newLengths;
    myOffsets = newOffsets;
    myValues = newValues;
    return;
  }
  // Fixed-length attributes keep no lengths.
  if (lengths != nullptr) {
    Message::fatal(origin, 0, "You must not supply a list of lengths for fixed length attribute:'%s'.",
                   getName().c_str());
  }
  if (dataHandler != nullptr && values == nullptr) {
    Message::fatal(origin, 0, "Cannot specify an attribute data handler without data on a resize!");
  }
  myFreeLengths();
  // With an unchanged count and no new buffer, the existing values are kept and nothing is
  // reallocated. A different buffer replaces and frees the old one.
  if (n != 0 && n == myNInstances) {
    if (values != nullptr && values != myValues) {
      myFreeData();
      myValues = values;
      myNInstances = n;
    }
    myTakeDataHandler(dataHandler);
    return;
  }
  void* newValues = values;
  // Allocates length times count elements: length 4 with 10 instances gives 40.
  if (values == nullptr && n != 0) newValues = myAllocateMemory(static_cast<long long>(myLength) * n);
  // Adopting the buffer the attribute already holds must not free it.
  if (values != nullptr && values == myValues && myDataHandler == nullptr) myValues = nullptr;
  myFreeData();
  myTakeDataHandler(dataHandler);
  myNInstances = n;
  myValues = newValues;
}

void Attribute::setInstanceLength(unsigned int instance, int length) {
  static char const* const origin = "Attribute::setInstanceLength";
  if (!isVariableLength()) {
    Message::fatal(origin, 0, "Attribute '%s' must be variable length to use this function.",
                   getName().c_str());
  }
  myCheckInstanceReported(instance, origin, __LINE__);
  if (length < 0) {
    Message::fatal(origin, 0, "Instance %d of Attribute %s cannot have the negative length %d.",
                   static_cast<int>(instance), getName().c_str(), length);
  }
  // An unchanged length needs no work.
  int old = myLengths[instance - 1];
  if (length == old) return;
  long long total = getTotalLength();
  long long newTotal = total - old + length;
  // The same byte limit as myBuildOffsets keeps the int offsets valid after the change.
  if (newTotal * myElementSize > INT_MAX) {
    Message::fatal(origin, 0, "Values of variable length Attribute %s exceed %d bytes.", getName().c_str(),
                   INT_MAX);
  }
  long long before = myOffsets[instance - 1] / myElementSize;  // values of the instances before this one
  long long after = total - before - old;                      // values of the instances after it
  // Example: lengths {2,3,1} with instance 2 growing to 5 give before 2, old 3, after 1, and a new
  // total of 8. Elements 0..4 stay in place, the last one moves to index 7, and 5..6 are new.
  if (length > old) {
    void* grown = myAllocateMemory(newTotal);
    if (myDataType == hSTRING) {
      hString* from = static_cast<hString*>(myValues);
      hString* to = static_cast<hString*>(grown);
      // Swapping moves string contents without copying them; the old buffer is then freed holding
      // what was swapped out.
      for (long long j = 0; j < before + old; ++j) to[j].swapContents(from[j]);
      for (long long j = 0; j < after; ++j) to[before + length + j].swapContents(from[before + old + j]);
    } else {
      unsigned char const* from = static_cast<unsigned char const*>(myValues);
      unsigned char* to = static_cast<unsigned char*>(grown);
      if (before + old > 0) std::memcpy(to, from, static_cast<size_t>((before + old) * myElementSize));
      if (after > 0) {
        std::memcpy(to + (before + length) * myElementSize, from + (before + old) * myElementSize,
                    static_cast<size_t>(after * myElementSize));
      }
    }
    // The count is saved because myFreeData resets it to zero.
    unsigned int n = myNInstances;
    myFreeData();
    myNInstances = n;
    myValues = grown;
  } else if (myDataType == hSTRING) {
    hString* values = static_cast<hString*>(myValues);
    for (long long j = before + length; j < before + old; ++j) values[j] = hString();
    for (long long j = 0; j < after; ++j) values[before + length + j].swapContents(values[before + old + j]);
  } else if (after > 0) {
    unsigned char* values = static_cast<unsigned char*>(myValues);
    std::memmove(values + (before + length) * myElementSize, values + (before + old) * myElementSize,
                 static_cast<size_t>(after * myElementSize));
  }
  myLengths[instance - 1] = length;
  // Only offsets after this instance change.
  myRebuildOffsets(instance + 1);
}

void Attribute::copyData(Attribute const& source) {
  if (&source == this) return;
  // The type is checked only when there are values to copy.
  if (source.myNInstances != 0 && !isSupported(source.myDataType)) {
    Message::fatal("Attribute::copyData", 0, "Unsupported data type %s for %s.",
                   hUtl::dataTypeName(source.myDataType).c_str(), source.getName().c_str());
  }
  *this = source;
  int* lengths = nullptr;
  // resize adopts the lengths array, so the source's own array is copied first.
  if (source.myLengths != nullptr && source.myNInstances != 0) {
    lengths = new int[source.myNInstances];
    std::memcpy(lengths, source.myLengths, sizeof(int) * source.myNInstances);
  }
  // A fresh buffer of the source's layout is allocated; the source's handler is not shared.
  resize(source.myNInstances, nullptr, lengths, nullptr);
  long long total = getTotalLength();
  if (total == 0 || source.myValues == nullptr) return;
  // Strings are assigned one by one; numbers are copied as raw bytes of the same total size.
  if (myDataType == hSTRING) {
    hString* to = static_cast<hString*>(myValues);
    hString const* from = static_cast<hString const*>(source.myValues);
    for (long long i = 0; i < total; ++i) to[i] = from[i];
  } else {
    std::memcpy(myValues, source.myValues, static_cast<size_t>(getTotalNBytes()));
  }
}

void Attribute::copyData(unsigned int n, void const* values, int const* lengths) {
  static char const* const origin = "Attribute::copyData";
  // A lengths array is required for variable length and refused for fixed length.
  if (isVariableLength() && lengths == nullptr) {
    Message::fatal(origin, 0, "Cannot copy variable length Attribute '%s' without lengths array.",
                   getName().c_str());
  }
  if (!isVariableLength() && lengths != nullptr) {
    Message::fatal(origin, 0, "Can only give lengths array with a variable length Attribute (%s).",
                   getName().c_str());
  }
  int* copy = nullptr;
  // The caller's lengths are copied, so the caller keeps its array.
  if (lengths != nullptr && n != 0) {
    copy = new int[n];
    std::memcpy(copy, lengths, sizeof(int) * n);
  }
  try {
    resize(n, nullptr, copy, nullptr);
  } catch (...) {
    // resize refuses before adopting anything.
    delete[] copy;
    throw;
  }
  long long total = getTotalLength();
  // A null values pointer leaves the new buffer as allocated, with no values copied in.
  if (values == nullptr || total == 0) return;
  if (myDataType == hSTRING) {
    copyStrings(static_cast<hString*>(myValues), static_cast<hString const*>(values),
                static_cast<unsigned int>(total));
  } else {
    std::memcpy(myValues, values, static_cast<size_t>(getTotalNBytes()));
  }
}

void Attribute::transferData(Attribute& source) {
  // operator= below clears this attribute's own buffers before the source's are taken.
  if (&source == this) return;
  if (source.myNInstances != 0 && !isSupported(source.myDataType)) {
    Message::fatal("Attribute::transferData", 0, "Unsupported data type %s for %s.",
                   hUtl::dataTypeName(source.myDataType).c_str(), source.getName().c_str());
  }
  *this = source;
  // The source's buffers, handler and count move over as they are.
  myNInstances = source.myNInstances;
  myLengths = source.myLengths;
  myOffsets = source.myOffsets;
  myValues = source.myValues;
  myDataHandler = source.myDataHandler;
  // The source keeps its description but ends with no instances and no buffers.
  source.myNInstances = 0;
  source.myLengths = nullptr;
  source.myOffsets = nullptr;
  source.myValues = nullptr;
  source.myDataHandler = nullptr;
}

// --- releases --------------------------------------------------------------------------------

void Attribute::myCheckCanReleaseData() const {
  // Values held by a handler belong to it; handing them out raw would leave two owners.
  if (myDataHandler != nullptr) {
    Message::fatal("Attribute::myCheckCanReleaseData", 0,
                   "Attribute has a data handler, use releaseDataHandler instead!");
  }
}

void* Attribute::myReleaseData() {
  myCheckCanReleaseData();
  // The caller now owns the buffer and must delete[] it as the attribute's element type. Lengths
  // and offsets stay with the attribute.
  void* values = myValues;
  myValues = nullptr;
  myNInstances = 0;
  return values;
}

template <class T>
T* Attribute::myReleaseTyped(DataType type, char const* origin) {
  // The type check makes the returned pointer type match the buffer's real element type.
  myCheckType(type, origin);
  return static_cast<T*>(myReleaseData());
}

short* Attribute::releaseInt16Data() { return myReleaseTyped<short>(hINT16, "Attribute::releaseInt16Data"); }

int* Attribute::releaseInt32Data() { return myReleaseTyped<int>(hINT32, "Attribute::releaseInt32Data"); }

long long* Attribute::releaseInt64Data() {
  return myReleaseTyped<long long>(hINT64, "Attribute::releaseInt64Data");
}

float* Attribute::releaseFloat32Data() {
  return myReleaseTyped<float>(hFLOAT32, "Attribute::releaseFloat32Data");
}

double* Attribute::releaseFloat64Data() {
  return myReleaseTyped<double>(hFLOAT64, "Attribute::releaseFloat64Data");
}

hString* Attribute::releaseStringData() {
  return myReleaseTyped<hString>(hSTRING, "Attribute::releaseStringData");
}

void* Attribute::releaseData() { return myReleaseData(); }

int* Attribute::releaseLengths() {
  // The caller owns the returned lengths; the offsets derived from them are freed here.
  int* lengths = myLengths;
  myLengths = nullptr;
  delete[] myOffsets;
  myOffsets = nullptr;
  myNInstances = 0;
  return lengths;
}

Attribute::DataHandler* Attribute::releaseDataHandler() {
  if (myDataHandler == nullptr) {
    Message::fatal("Attribute::releaseDataHandler", 0, "Attribute does not have a data handler!");
  }
  // The handler and the values it owns pass to the caller together.
  DataHandler* handler = myDataHandler;
  myDataHandler = nullptr;
  myValues = nullptr;
  myNInstances = 0;
  return handler;
}

// --- frame ---------------------------------------------------------------------------------------

void Attribute::pack(Packer& packer) const {
  static char const* const origin = "Attribute::pack";
  // The element total is computed only with instances present; it is 0 otherwise.
  long long total = myNInstances != 0 ? getTotalLength() : 0;
  if (myNInstances != 0 && !isSupported(myDataType)) {
    Message::fatal(origin, 0, "Data Type %s is unsupported at this time for Attribute:%s.",
                   hUtl::dataTypeName(myDataType).c_str(), getName().c_str());
  }
  // Array counts travel as unsigned int, so larger totals are refused.
  if (total > INT_MAX) {
    Message::fatal(origin, 0, "Attribute %s holds %s values, more than a frame can carry.", getName().c_str(),
                   hString::number(total).c_str());
  }
  // Field order here must match unpack: name, class, type, length, rate, first time, vector flag,
  // count, lengths, values, statistics, original type.
  packer.packFrame(Magic, Version);
  packer.pack(getName());
  packer.pack(getClass());
  packer.pack(static_cast<unsigned int>(myDataType));
  // VARIABLE_LENGTH travels as its unsigned bit pattern; unpack casts it back to int.
  packer.pack(static_cast<unsigned int>(myLength));
  packer.pack(mySampleRate);
  packer.pack(myFirstTime);
  packer.packBool(myIsVector);
  // The count is written in 64 bits; unpack also accepts a 32-bit count.
  packer.pack(static_cast<long long>(myNInstances));
  if (myNInstances != 0) {
    if (isVariableLength()) writeArray(packer, static_cast<int const*>(myLengths), myNInstances);
    switch (myDataType) {
      case hINT16:
        writeArray(packer, static_cast<short const*>(myValues), total);
        break;
      case hINT32:
        writeArray(packer, static_cast<int const*>(myValues), total);
        break;
      case hINT64:
        writeArray(packer, static_cast<long long const*>(myValues), total);
        break;
      case hFLOAT32:
        writeArray(packer, static_cast<float const*>(myValues), total);
        break;
      case hFLOAT64:
        writeArray(packer, static_cast<double const*>(myValues), total);
        break;
      default:
        // The default branch can only be hSTRING, since the type was checked as supported above.
        writeArray(packer, static_cast<hString const*>(myValues), total);
        break;
    }
  }
  packer.pack(myMinimum);
  packer.pack(myMaximum);
  packer.pack(myCount);
  packer.pack(static_cast<unsigned int>(myOriginalDataType));
  packer.endFrame();
}

namespace {

// The next entry must be an array of exactly expected elements whose values
// can still be in the message (at least minBytes each): a frame that declares
// more than it carries is refused before anything is allocated.
void checkArray(Packer& packer, hString const& name, long long expected, int minBytes) {
  // The declared count must match the array's element count exactly.
  int found = packer.getNElements();
  if (found != expected) {
    Message::fatal("Attribute::unpack", 0,
                   "Attribute %s: the frame holds an array of %d elements where %s were declared.",
                   name.c_str(), found, hString::number(expected).c_str());
  }
  // Example: 1000 int64 values need at least 8000 bytes left in the message, or the frame is
  // refused.
  long long needed = expected * minBytes;
  int left = packer.getNRemainingBytes();
  if (needed > left) {
    Message::fatal("Attribute::unpack", 0,
                   "Attribute %s: the frame is truncated: %s bytes declared, %d left.", name.c_str(),
                   hString::number(needed).c_str(), left);
  }
}

}  // namespace

void Attribute::unpack(Packer& packer) {
  static char const* const origin = "Attribute::unpack";
  // Everything is read into locals first: a frame that cannot be read leaves
  // the attribute as it was.
  short magic = 0;
  short version = 0;
  // The version is read from the frame and decides below which fields are present.
  packer.unpackFrame(magic, version);
  if (magic != Magic) Message::fatal(origin, 0, "Bad magic value %d, expected %d.", int(magic), int(Magic));
  hString name;
  hString className;
  packer.unpack(name);
  packer.unpack(className);
  // The name is stripped as myIntern would do, so messages show the stored form.
  hUCString upperName(name);
  upperName.strip();
  unsigned int typeCode = 0;
  packer.unpack(typeCode);
  DataType type = static_cast<DataType>(typeCode);
  // The type is validated before its element size is used.
  if (!isSupported(type)) {
    Message::fatal("Attribute::mySetDataType", 0,
                   "Data Type %s is unsupported at this time for Attribute:%s.",
                   hUtl::dataTypeName(type).c_str(), upperName.c_str());
  }
  int elementSize = hUtl::dataTypeSize(type);
  unsigned int rawLength = 0;
  packer.unpack(rawLength);
  // Casting back to int restores VARIABLE_LENGTH from its bit pattern.
  int length = static_cast<int>(rawLength);
  if (length < 0 && length != VARIABLE_LENGTH) {
    Message::fatal(origin, 0, "Attribute (%s) length was %d, it must be >=0 or Attribute::VARIABLE_LENGTH.",
                   upperName.c_str(), length);
  }
  double sampleRate = 0.0;
  double firstTime = 0.0;
  packer.unpack(sampleRate);
  packer.unpack(firstTime);
  // Frames older than version 2 carry no vector flag; the default is true unless the length is 1
  // or variable.
  bool vector = length != 1 && length != VARIABLE_LENGTH;
  if (version >= 2) packer.unpackBool(vector);
  unsigned int n = 0;
  // A 32-bit count is read directly. A 64-bit count with any high bits set does not fit in
  // unsigned int and is refused.
  if (packer.getNextDataType() == hUINT32) {
    packer.unpack(n);
  } else {
    long long count = 0;
    packer.unpack(count);
    if ((static_cast<unsigned long long>(count) >> 32) != 0) {
      Message::fatal(origin, 0, "Number of instances is too large for this attribute (%s).",
                     hString::number(count).c_str());
    }
    n = static_cast<unsigned int>(count);
  }
  double minimum = 0.0;
  double maximum = 0.0;
  long long statCount = 0;
  // Version 3 frames carry the statistics before the arrays; later versions carry them after.
  if (version == 3) {
    packer.unpack(minimum);
    packer.unpack(maximum);
    packer.unpack(statCount);
  }
  std::unique_ptr<int[]> lengths;
  long long total = static_cast<long long>(length) * n;
  if (n != 0 && length == VARIABLE_LENGTH) {
    // Each length occupies at least 4 bytes, which bounds the allocation by the bytes actually
    // present.
    checkArray(packer, upperName, n, 4);
    lengths.reset(new int[n]);
    packer.unpack(lengths.get());
    total = 0;
    for (unsigned int k = 0; k < n; ++k) {
      if (lengths[k] < 0) {
        Message::fatal(origin, 0, "Attribute %s: instance %d has the negative length %d.", upperName.c_str(),
                       static_cast<int>(k + 1), lengths[k]);
      }
      total += lengths[k];
    }
    // The same limit as myBuildOffsets, so building the offsets at commit cannot fail.
    if (total * elementSize > INT_MAX) {
      Message::fatal(origin, 0, "Values of variable length Attribute %s exceed %d bytes.", upperName.c_str(),
                     INT_MAX);
    }
  }
  ValuesGuard values{type, nullptr};
  if (n != 0) {
    // For fixed length the total is length times count: length 3 with 2 instances expects 6
    // elements. Strings need at least 1 byte each.
    checkArray(packer, upperName, total, type == hSTRING ? 1 : elementSize);
    switch (type) {
      case hINT16:
        values.values = total != 0 ? new short[total] : nullptr;
        readArray(packer, static_cast<short*>(values.values), total);
        break;
      case hINT32:
        values.values = total != 0 ? new int[total] : nullptr;
        readArray(packer, static_cast<int*>(values.values), total);
        break;
      case hINT64:
        values.values = total != 0 ? new long long[total] : nullptr;
        readArray(packer, static_cast<long long*>(values.values), total);
        break;
      case hFLOAT32:
        values.values = total != 0 ? new float[total] : nullptr;
        readArray(packer, static_cast<float*>(values.values), total);
        break;
      case hFLOAT64:
        values.values = total != 0 ? new double[total] : nullptr;
        readArray(packer, static_cast<double*>(values.values), total);
        break;
      default:
        values.values = total != 0 ? new hString[total] : nullptr;
        readArray(packer, static_cast<hString*>(values.values), total);
        break;
    }
  }
  if (version > 3) {
    packer.unpack(minimum);
    packer.unpack(maximum);
    packer.unpack(statCount);
  }
  DataType originalType = hNOTYPE;
  // Only version 5 and later frames carry the original type; older frames leave it unset.
  if (version > 4) {
    unsigned int code = 0;
    packer.unpack(code);
    originalType = static_cast<DataType>(code);
  }
  // Fields added by newer versions are skipped unread.
  if (version > Version) {
    packer.skipFrame();
  } else {
    packer.endFrame();
  }

  // The commit starts here. Everything read so far is valid, and the old buffers are freed only
  // now.
  myClear();
  myNameID = myIntern(upperName);
  myClassID = myIntern(hUCString(className));
  myDataType = type;
  myElementSize = elementSize;
  myOriginalDataType = originalType;
  myLength = length;
  mySampleRate = sampleRate;
  myFirstTime = firstTime;
  myIsVector = vector;
  myMinimum = minimum;
  myMaximum = maximum;
  myCount = statCount;
  if (n != 0) {
    // Offsets are built only for variable length; the lengths were validated above.
    if (length == VARIABLE_LENGTH) myOffsets = myBuildOffsets(lengths.get(), n, origin);
    // For fixed length this stores null.
    myLengths = lengths.release();
    // The guard releases its array to the attribute, so it is not freed on return.
    myValues = values.release();
    myNInstances = n;
  }
}
