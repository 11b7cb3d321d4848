#ifndef FRAMEWORK_BYTESWAPPEDRECORDBUFFER_H
#define FRAMEWORK_BYTESWAPPEDRECORDBUFFER_H

#include <cstdint>
#include <map>
#include <vector>

#include "framework/RecordBuffer.h"
#include "utility/DataType.h"

// A record buffer whose records are in the other byte order. Every field
// offset is declared with its data type (setType); a transfer reverses the
// bytes of each element of the field while it copies it, so callers see
// values in this machine's order. One-byte types are copied unchanged.
//
// A transfer at an undeclared offset, or with a field size that is not a
// whole number of the declared elements, is refused.
class ByteSwappedRecordBuffer : public RecordBuffer {
 public:
  explicit ByteSwappedRecordBuffer(int recordLength);
  // An empty buffer with the same record length and declared fields.
  ByteSwappedRecordBuffer(ByteSwappedRecordBuffer const& other);
  ByteSwappedRecordBuffer& operator=(ByteSwappedRecordBuffer const& other) = delete;
  ~ByteSwappedRecordBuffer() override;

  // Reverses in place the bytes of each of n elements of elementSize (2, 4 or 8).
  void fixExternalData(void* data, int n, int elementSize) const override;
  RecordBuffer* createNew() const override;

  // Declares the field at offset as elements of type (replacing an earlier
  // declaration); a type without an element size is refused.
  void setType(int offset, DataType type);
  // The element size declared for offset; fatal when none is.
  int getSize(int offset) const;

 protected:
  void doInsertRange(void const* data, int elementSize, unsigned int nElements, int offset,
                     unsigned int first) override;
  void doInsertList(void const* data, int elementSize, unsigned int nElements, int offset,
                    std::vector<std::uint32_t> const& instances) override;
  void doExtractRange(void* data, int elementSize, unsigned int nElements, int offset,
                      unsigned int first) const override;
  void doExtractList(void* data, int elementSize, unsigned int nElements, int offset,
                     std::vector<std::uint32_t> const& instances) const override;

 private:
  // The declared element size for offset, checked against the field size;
  // fatal with origin.
  int mySizeFor(int offset, int elementSize, char const* origin) const;

  std::map<std::int32_t, std::int32_t> myOffsetToSize;
};

#endif
