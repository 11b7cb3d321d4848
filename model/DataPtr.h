#ifndef MODEL_DATAPTR_H
#define MODEL_DATAPTR_H

#include "utility/DataType.h"

// The typed value buffer that data converters take and give: a data type, a
// number of elements, the values (contiguous, element after element) and, for
// variable-length data, the number of values of each element.
//
// The buffer decides who owns its two arrays. It may refer to arrays of
// somebody else, adopt arrays handed to it, or hold copies of its own.
// Copying a buffer moves the arrays (the source is left empty even though it
// is passed as const), so values travel through a converter chain without
// being copied. At the end releaseData and releaseLengths hand both arrays to
// the caller, who then owns them and frees them with delete[] of their type.
//
// Only ten types can be allocated: hINT8, hUINT8, hBOOL8, hINT16, hUINT16,
// hINT32, hUINT32, hFLOAT32, hINT64 and hFLOAT64.
class DataPtr {
 public:
  enum TransferMethodType { Use = 1, Copy = 2 };

  // Empty: no elements, hNOTYPE, no arrays.
  DataPtr();
  // From arrays the buffer must not change. Use: refers to them and owns
  // neither. Copy: holds copies of its own (values are copied only when data
  // is not null). A null data with elements allocates a values array, which
  // the buffer owns.
  DataPtr(DataType type, void const* data, unsigned int const* lengths, unsigned int nElements,
          TransferMethodType method);
  // From arrays handed over. Use: adopts both, frees them when destroyed.
  // Copy: as above.
  DataPtr(DataType type, unsigned int nElements, void* data, unsigned int* lengths,
          TransferMethodType method);
  // Moves rhs's arrays into the new buffer; rhs is left empty (its type stays).
  DataPtr(DataPtr const& rhs);
  // The same move into this buffer; the arrays this buffer owned are freed.
  DataPtr& operator=(DataPtr const& rhs);
  ~DataPtr();

  unsigned int getNElements() const;
  DataType getDataType() const;
  DataType getOriginalDataType() const;
  void setOriginalDataType(DataType type);
  bool isVariableLength() const;
  // Number of values: the sum of the lengths, or the number of elements.
  unsigned long long getTotalLength() const;
  // Total length times the element size of the data type.
  unsigned long long getTotalNBytes() const;
  // The arrays; refused after only one of the two release calls.
  void* getData() const;
  unsigned int* getLengths() const;

  // Makes this buffer (whose data type is the conversion's target type) the
  // target of a conversion from src: when src owns its values and the element
  // sizes agree, this buffer takes src's arrays over (src keeps pointing at
  // them) so that the conversion can run in place; otherwise it allocates its
  // own values and copies src's lengths.
  void prepare(DataPtr& src);
  // Hand the values and the lengths to the caller; call each once. The caller
  // always receives arrays of its own. The first call leaves 0 elements.
  void* releaseData();
  unsigned int* releaseLengths();
  // Frees this buffer's arrays and takes owned copies of src's.
  void deepCopy(DataPtr const& src);

 private:
  // Allocates the values array when there is none and there are elements.
  void myAllocData();
  void myDeallocData();
  void myDeallocLength();
  // Copies n lengths into a new array (null for none).
  static unsigned int* myCopyLengths(unsigned int const* lengths, unsigned int n);
  // Makes both arrays the buffer's own before they are released.
  void myTakeOwnership();
  bool myIsHalfReleased() const;
  // Moves rhs's arrays and flags into this buffer.
  void myMove(DataPtr const& rhs);

  bool myLengthsReleased;
  bool myDataReleased;
  bool myOwnsData;
  bool myOwnsLengths;
  bool myAllocatedHere;
  mutable unsigned int nElements;
  DataType myDataType;
  DataType myOriginalDataType;
  mutable unsigned int* myLength;
  mutable void* mData;
};

#endif
