/*
 * Keeps a map from field offset to the element size of its declared type, filled by setType, and
 * uses it on every transfer between a caller's items and the records. Each transfer hook checks
 * the offset and the field size through mySizeFor. One-byte fields go to the plain RecordBuffer
 * copy; wider ones are copied by hUtl::swapBytes, which reverses each element during the same
 * pass. Copies and createNew carry the map, so a new buffer swaps the same fields.
 */
#include "framework/ByteSwappedRecordBuffer.h"

#include "utility/ByteSwap.h"
#include "utility/Message.h"

ByteSwappedRecordBuffer::ByteSwappedRecordBuffer(int recordLength) : RecordBuffer(recordLength), myOffsetToSize() {}

ByteSwappedRecordBuffer::ByteSwappedRecordBuffer(ByteSwappedRecordBuffer const& other)
    : RecordBuffer(other), myOffsetToSize(other.myOffsetToSize) {}

ByteSwappedRecordBuffer::~ByteSwappedRecordBuffer() = default;

// For data that reaches the caller without going through this buffer's transfers; swapBytes
// refuses element sizes it cannot reverse.
void ByteSwappedRecordBuffer::fixExternalData(void* data, int n, int elementSize) const {
  hUtl::swapBytes(data, n, elementSize);
}

RecordBuffer* ByteSwappedRecordBuffer::createNew() const { return new ByteSwappedRecordBuffer(*this); }

void ByteSwappedRecordBuffer::setType(int offset, DataType type) {
  // dataTypeSize gives no positive size for a type such as hNOTYPE; such a declaration is refused
  // and leaves the map unchanged.
  int size = hUtl::dataTypeSize(type);
  if (size <= 0)
    Message::fatal("ByteSwappedRecordBuffer::setType", 0, "Data type %s has no element size (offset %d).",
                   hUtl::dataTypeName(type).c_str(), offset);
  myOffsetToSize[offset] = size;
}

int ByteSwappedRecordBuffer::getSize(int offset) const {
  auto at = myOffsetToSize.find(offset);
  if (at == myOffsetToSize.end())
    Message::fatal("ByteSwappedRecordBuffer::getType", 0, "Offset (%d) to attribute does not exist.", offset);
  return at->second;
}

// Example: a field declared hFLOAT32 (size 4) and moved with elementSize 12 passes and holds 3
// elements per item; elementSize 6 fails because 6 % 4 is 2.
int ByteSwappedRecordBuffer::mySizeFor(int offset, int elementSize, char const* origin) const {
  auto at = myOffsetToSize.find(offset);
  if (at == myOffsetToSize.end()) Message::fatal(origin, 0, "Offset (%d) to attribute does not exist.", offset);
  int size = at->second;
  // A partial element would leave bytes of the field or of the item unmoved.
  if (elementSize % size != 0)
    Message::fatal(origin, 0, "elementSize(%d) is not a multiple of the element size %d declared for offset %d.",
                   elementSize, size, offset);
  return size;
}

void ByteSwappedRecordBuffer::doExtractRange(void* data, int elementSize, unsigned int nElements, int offset,
                                             unsigned int first) const {
  int size = mySizeFor(offset, elementSize, "ByteSwappedRecordBuffer::doExtractRange");
  if (size == 1) return RecordBuffer::doExtractRange(data, elementSize, nElements, offset, first);
  // An empty range returns before getBuffer is asked for the first record.
  if (nElements == 0) return;
  // Source records are getRecordLength() bytes apart and items in data are elementSize apart. Each
  // of the nElements items holds elementSize / size elements of size bytes, each reversed on the
  // way.
  hUtl::swapBytes(getBuffer(first, offset), elementSize / size, getRecordLength(), nElements, size, data, elementSize);
}

void ByteSwappedRecordBuffer::doInsertRange(void const* data, int elementSize, unsigned int nElements, int offset,
                                            unsigned int first) {
  int size = mySizeFor(offset, elementSize, "ByteSwappedRecordBuffer::doInsertRange");
  if (size == 1) return RecordBuffer::doInsertRange(data, elementSize, nElements, offset, first);
  if (nElements == 0) return;
  hUtl::swapBytes(data, elementSize / size, elementSize, nElements, size, getBuffer(first, offset), getRecordLength());
}

void ByteSwappedRecordBuffer::doExtractList(void* data, int elementSize, unsigned int nElements, int offset,
                                            std::vector<std::uint32_t> const& instances) const {
  int size = mySizeFor(offset, elementSize, "ByteSwappedRecordBuffer::doExtractList");
  if (size == 1) return RecordBuffer::doExtractList(data, elementSize, nElements, offset, instances);
  // Walks instances in order, one item slot per entry. An entry of 0 is a hole: its slot is
  // skipped but still advanced past, so the caller's bytes there stay as they were.
  unsigned char* item = static_cast<unsigned char*>(data);
  for (std::uint32_t instance : instances) {
    if (instance != 0) hUtl::swapBytes(getBuffer(instance, offset), elementSize / size, 0, 1, size, item, 0);
    item += elementSize;
  }
}

void ByteSwappedRecordBuffer::doInsertList(void const* data, int elementSize, unsigned int nElements, int offset,
                                           std::vector<std::uint32_t> const& instances) {
  int size = mySizeFor(offset, elementSize, "ByteSwappedRecordBuffer::doInsertList");
  if (size == 1) return RecordBuffer::doInsertList(data, elementSize, nElements, offset, instances);
  unsigned char const* item = static_cast<unsigned char const*>(data);
  for (std::uint32_t instance : instances) {
    // Only one item moves per record, so both strides are 0; a hole's item is never read.
    if (instance != 0) hUtl::swapBytes(item, elementSize / size, 0, 1, size, getBuffer(instance, offset), 0);
    item += elementSize;
  }
}
