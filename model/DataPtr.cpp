/*
 * Implements the typed value buffer, whose values and lengths arrays are each tracked by an
 * ownership flag. Allocation and freeing go through one switch over the ten allocatable types, so
 * an array is always freed as the element type it was made as. Copying moves the arrays, and
 * prepare lets a conversion target take over its source's arrays. The two release calls make the
 * arrays the buffer's own, copying borrowed ones, before handing them out. Misuse is reported
 * through raise, and an unsupported type through Message::fatal.
 */
#include "model/DataPtr.h"

#include <cstring>

#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/hString.h"
#include "utility/hUtl.h"

namespace {

// The types the buffer can allocate, and the element type each is
// allocated as.
bool isAllocatable(DataType type) {
  // This list has the same ten cases as newArray and deleteArray, so every type that passes
  // allocateValues can also be freed by myDeallocData.
  switch (type) {
    case hINT8:
    case hUINT8:
    case hBOOL8:
    case hINT16:
    case hUINT16:
    case hINT32:
    case hUINT32:
    case hFLOAT32:
    case hINT64:
    case hFLOAT64:
      return true;
    default:
      return false;
  }
}

// A new array of n elements of the type (uninitialised); null for another type.
void* newArray(DataType type, unsigned long long n) {
  switch (type) {
    case hINT8:
      return new signed char[n];
    case hUINT8:
      return new unsigned char[n];
    case hBOOL8:
      return new bool[n];
    case hINT16:
      return new short[n];
    case hUINT16:
      return new unsigned short[n];
    case hINT32:
      return new int[n];
    case hUINT32:
      return new unsigned int[n];
    case hFLOAT32:
      return new float[n];
    case hINT64:
      return new long long[n];
    case hFLOAT64:
      return new double[n];
    default:
      return nullptr;
  }
}

// Frees an array made by newArray; false for a type it cannot make.
bool deleteArray(DataType type, void* p) {
  // The stored data type picks the cast, because delete[] must see the element type the array was
  // allocated as.
  switch (type) {
    case hINT8:
      delete[] static_cast<signed char*>(p);
      return true;
    case hUINT8:
      delete[] static_cast<unsigned char*>(p);
      return true;
    case hBOOL8:
      delete[] static_cast<bool*>(p);
      return true;
    case hINT16:
      delete[] static_cast<short*>(p);
      return true;
    case hUINT16:
      delete[] static_cast<unsigned short*>(p);
      return true;
    case hINT32:
      delete[] static_cast<int*>(p);
      return true;
    case hUINT32:
      delete[] static_cast<unsigned int*>(p);
      return true;
    case hFLOAT32:
      delete[] static_cast<float*>(p);
      return true;
    case hINT64:
      delete[] static_cast<long long*>(p);
      return true;
    case hFLOAT64:
      delete[] static_cast<double*>(p);
      return true;
    default:
      return false;
  }
}

// Usage errors carry line -1 and no file name; the tests check both.
[[noreturn]] void raise(char const* reason, char const* method) {
  throw UtlExcept(reason, method, -1, nullptr);
}

// A new values array for the total length of the given shape.
void* allocateValues(DataType type, unsigned long long totalLength) {
  // The report names the constructor whichever caller is allocating, so failures in myAllocData
  // and myTakeOwnership also read DataPtr::DataPtr().
  if (!isAllocatable(type)) {
    Message::fatal("DataPtr::DataPtr()", 0, "Unsupported data type %s.", hUtl::dataTypeName(type).c_str());
  }
  // When every length is zero the total is 0, and new[] still returns a non-null array of no
  // elements.
  return newArray(type, totalLength);
}

unsigned long long totalLengthOf(unsigned int const* lengths, unsigned int n) {
  // Without lengths each element holds one value, so the total is n. With lengths {2,0,3} and n 3
  // the sum is 5, taken in 64 bits so it does not wrap an unsigned int.
  if (lengths == nullptr) return n;
  unsigned long long total = 0;
  for (unsigned int i = 0; i < n; ++i) total += lengths[i];
  return total;
}

}  // namespace

// Both ownership flags start true, so an array that myAllocData sets later counts as owned. With
// both pointers null, destruction frees nothing.
DataPtr::DataPtr()
    : myLengthsReleased(false),
      myDataReleased(false),
      myOwnsData(true),
      myOwnsLengths(true),
      myAllocatedHere(false),
      nElements(0),
      myDataType(hNOTYPE),
      myOriginalDataType(hNOTYPE),
      myLength(nullptr),
      mData(nullptr) {}

DataPtr::DataPtr(DataType type, void const* data, unsigned int const* lengths, unsigned int n,
                 TransferMethodType method)
    : DataPtr() {
  myDataType = type;
  if (method != Use && method != Copy) {
    Message::fatal("DataPtr::DataPtr()", 0, "Unsupported TransferMethodType %s.",
                   hString::number(static_cast<int>(method)).c_str());
  }
  // Use keeps the caller's pointers. Because the buffer owns neither, the destructor and myMove
  // leave them alone, and a later release copies them first (myTakeOwnership).
  if (method == Use) {
    if (n == 0 && (data != nullptr || lengths != nullptr)) {
      raise("Given nElements=0, but mData or myLength!=0", "DataPtr::DataPtr(...)");
    }
    nElements = n;
    myLength = const_cast<unsigned int*>(lengths);
    myOwnsLengths = false;
    if (data != nullptr) {
      mData = const_cast<void*>(data);
      myOwnsData = false;
    } else {
      // Values allocated here belong to the buffer.
      myAllocData();
    }
    return;
  }
  // Copy refuses only lengths at zero elements. Values with n 0 are ignored, because nothing is
  // allocated and the memcpy below is skipped.
  if (n == 0 && lengths != nullptr)
    raise("Given nElements=0, but mData or myLength!=0", "DataPtr::DataPtr(...)");
  void* values = nullptr;
  if (n != 0) values = allocateValues(type, totalLengthOf(lengths, n));
  // The values are not stored in the buffer yet, so if copying the lengths throws, the destructor
  // could not free them; the handler frees them instead.
  try {
    myLength = myCopyLengths(lengths, n);
  } catch (...) {
    deleteArray(type, values);
    throw;
  }
  nElements = n;
  mData = values;
  // Marks values this buffer allocated, so that releaseData hands them out without a second copy.
  myAllocatedHere = values != nullptr;
  // getTotalNBytes reads nElements, myLength and myDataType, so the copy must follow their
  // assignment. For example, lengths {2,1} of hFLOAT32 copy 3 × 4 = 12 bytes.
  if (data != nullptr && values != nullptr) std::memcpy(mData, data, getTotalNBytes());
}

DataPtr::DataPtr(DataType type, unsigned int n, void* data, unsigned int* lengths, TransferMethodType method)
    : DataPtr() {
  // Copy is delegated to the read-only constructor and its result is moved in, so the buffer owns
  // copies and the caller keeps the arrays it passed.
  if (method == Copy) {
    DataPtr copy(type, static_cast<void const*>(data), static_cast<unsigned int const*>(lengths), n, Copy);
    myMove(copy);
    return;
  }
  // The type is set only here, because in the Copy branch myMove sets it.
  myDataType = type;
  if (method != Use) {
    Message::fatal("DataPtr::DataPtr()", 0, "Unsupported TransferMethodType %s.",
                   hString::number(static_cast<int>(method)).c_str());
  }
  if (n == 0 && (data != nullptr || lengths != nullptr)) {
    raise("Given nElements=0, but mData or myLength!=0", "DataPtr::DataPtr(...)");
  }
  // The arrays are adopted only when the buffer can free (or allocate) values
  // of the type.
  if (n != 0 && !isAllocatable(type)) {
    Message::fatal("DataPtr::DataPtr()", 0, "Unsupported data type %s.", hUtl::dataTypeName(type).c_str());
  }
  // The Use ownership flags stay true from the default constructor, so both adopted arrays are
  // freed with the buffer. myAllocData only allocates when data is null and there are elements.
  nElements = n;
  myLength = lengths;
  mData = data;
  myAllocData();
}

DataPtr::DataPtr(DataPtr const& rhs) : DataPtr() { myMove(rhs); }

DataPtr& DataPtr::operator=(DataPtr const& rhs) {
  myMove(rhs);
  return *this;
}

// Each deallocation honours its own flag, so a Use buffer over the caller's arrays frees nothing.
DataPtr::~DataPtr() {
  myDeallocData();
  myDeallocLength();
}

unsigned int DataPtr::getNElements() const { return nElements; }

DataType DataPtr::getDataType() const { return myDataType; }

DataType DataPtr::getOriginalDataType() const { return myOriginalDataType; }

void DataPtr::setOriginalDataType(DataType type) { myOriginalDataType = type; }

bool DataPtr::isVariableLength() const { return myLength != nullptr; }

unsigned long long DataPtr::getTotalLength() const { return totalLengthOf(myLength, nElements); }

unsigned long long DataPtr::getTotalNBytes() const {
  unsigned long long total = getTotalLength();
  // Returning before the element size is looked up lets an empty hNOTYPE buffer report 0 bytes.
  if (total == 0) return 0;
  return total * static_cast<unsigned long long>(hUtl::dataTypeSize(myDataType));
}

// True after exactly one of the two release calls; the second call clears the flag again.
bool DataPtr::myIsHalfReleased() const { return myDataReleased || myLengthsReleased; }

void* DataPtr::getData() const {
  if (myIsHalfReleased()) raise("Illegal after releaseData!.", "DataPtr::getData()");
  return mData;
}

unsigned int* DataPtr::getLengths() const {
  if (myIsHalfReleased()) raise("Illegal after releaseLengths!.", "DataPtr::getLengths()");
  return myLength;
}

void DataPtr::myAllocData() {
  // An adopted or borrowed array is kept, and no elements means no array.
  if (mData != nullptr || nElements == 0) return;
  mData = allocateValues(myDataType, getTotalLength());
  myAllocatedHere = true;
  myOwnsData = true;
}

void DataPtr::myDeallocData() {
  if (mData == nullptr || !myOwnsData) return;
  if (!deleteArray(myDataType, mData)) {
    Message::fatal("DataPtr::myDeallocData()", 0, "Unsupported data type %s.",
                   hUtl::dataTypeName(myDataType).c_str());
  }
  // Nulling the pointer makes a repeated call a no-op; the ownership flag is left as it is.
  mData = nullptr;
}

void DataPtr::myDeallocLength() {
  if (myOwnsLengths) delete[] myLength;
  myLength = nullptr;
}

unsigned int* DataPtr::myCopyLengths(unsigned int const* lengths, unsigned int n) {
  if (lengths == nullptr) return nullptr;
  unsigned int* copy = new unsigned int[n];
  // The copy is guarded when n is 0, and new[] with 0 still yields an array that the buffer owns.
  if (n != 0) std::memcpy(copy, lengths, sizeof(unsigned int) * n);
  return copy;
}

void DataPtr::myMove(DataPtr const& rhs) {
  if (&rhs == this) return;
  // A half-released buffer cannot be moved; the report names operator= even when the copy
  // constructor was called.
  if (rhs.myIsHalfReleased()) raise("rhs is in the middle of releasing its data", "DataPtr::operator=()");
  // Arrays this buffer owns are freed, except one that rhs holds too (a
  // target of prepare takes over its source's arrays): that one stays owned.
  bool keepData = myOwnsData && mData != nullptr && mData == rhs.mData;
  bool keepLengths = myOwnsLengths && myLength != nullptr && myLength == rhs.myLength;
  if (!keepData) myDeallocData();
  if (!keepLengths) myDeallocLength();
  myDataType = rhs.myDataType;
  nElements = rhs.nElements;
  myLength = rhs.myLength;
  mData = rhs.mData;
  // A kept array stays owned even when rhs did not own it, because rhs loses its pointer below.
  myOwnsData = rhs.myOwnsData || keepData;
  myOwnsLengths = rhs.myOwnsLengths || keepLengths;
  myAllocatedHere = rhs.myAllocatedHere;
  // A buffer moved into is whole again, even if it was half-released before.
  myDataReleased = false;
  myLengthsReleased = false;
  // rhs keeps its type and ownership flags; with null pointers those flags free nothing.
  rhs.nElements = 0;
  rhs.myLength = nullptr;
  rhs.mData = nullptr;
}

void DataPtr::prepare(DataPtr& src) {
  if (&src == this) return;
  // The data type is kept, because it is the conversion's target type.
  myDeallocData();
  mData = nullptr;
  myDeallocLength();
  nElements = src.nElements;
  myOwnsData = true;
  myOwnsLengths = true;
  myAllocatedHere = false;
  // Takeover needs values owned by src (values borrowed from a caller must not change), a type
  // this buffer can free, and equal element sizes, so that elements fit in place. For example,
  // hINT32 to hFLOAT32 shares the arrays, while hINT32 to hFLOAT64 allocates.
  bool takeOver = src.myOwnsData && src.mData != nullptr && isAllocatable(myDataType) &&
                  hUtl::dataTypeSize(src.myDataType) == hUtl::dataTypeSize(myDataType);
  if (takeOver) {
    // The source keeps pointing at the arrays but no longer owns them; should
    // it be released later, it hands out copies.
    mData = src.mData;
    src.myOwnsData = false;
    // Clearing this flag makes a later releaseData on src copy, instead of handing out the array
    // the target now owns.
    src.myAllocatedHere = false;
    // Lengths are taken over only when src owned them; borrowed lengths are copied, so the target
    // never frees the caller's array.
    if (src.myOwnsLengths) {
      myLength = src.myLength;
      src.myOwnsLengths = false;
    } else {
      myLength = myCopyLengths(src.myLength, nElements);
    }
    return;
  }
  // The values are allocated uninitialised, for the converter to fill.
  myLength = myCopyLengths(src.myLength, nElements);
  myAllocData();
}

void DataPtr::myTakeOwnership() {
  if (!myOwnsData) {
    // A values array that is not owned is copied, unless this buffer allocated it. The copy uses
    // the current nElements and lengths, so this must run before a release zeroes them.
    if (mData != nullptr && !myAllocatedHere) {
      void* copy = allocateValues(myDataType, getTotalLength());
      std::memcpy(copy, mData, getTotalNBytes());
      mData = copy;
    }
    myOwnsData = true;
  }
  if (!myOwnsLengths) {
    myLength = myCopyLengths(myLength, nElements);
    myOwnsLengths = true;
  }
}

void* DataPtr::releaseData() {
  if (myDataReleased) raise("Illegal to make second call!.", "DataPtr::releaseData()");
  // The first release makes both arrays owned while nElements still holds the count. After
  // nElements is set to 0, copying the lengths would copy none.
  myTakeOwnership();
  nElements = 0;
  // The second, different call clears the first call's flag, which leaves a whole empty buffer
  // that can be moved again.
  if (myLengthsReleased) {
    myLengthsReleased = false;
  } else {
    myDataReleased = true;
  }
  void* data = mData;
  // The caller now owns the array; clearing the pointer keeps the destructor from freeing it.
  mData = nullptr;
  return data;
}

unsigned int* DataPtr::releaseLengths() {
  if (myLengthsReleased) raise("Illegal to make second call!.", "DataPtr::releaseLengths()");
  myTakeOwnership();
  nElements = 0;
  if (myDataReleased) {
    myDataReleased = false;
  } else {
    myLengthsReleased = true;
  }
  unsigned int* lengths = myLength;
  myLength = nullptr;
  return lengths;
}

void DataPtr::deepCopy(DataPtr const& src) {
  if (&src == this) return;
  myDeallocData();
  mData = nullptr;
  myDeallocLength();
  nElements = 0;
  myOwnsData = true;
  myOwnsLengths = true;
  myAllocatedHere = false;
  // The original data type is not copied.
  myDataType = src.myDataType;
  myLength = myCopyLengths(src.myLength, src.nElements);
  nElements = src.nElements;
  myAllocData();
  // Nothing is copied when src has no values.
  if (mData != nullptr && src.mData != nullptr) std::memcpy(mData, src.mData, getTotalNBytes());
}
