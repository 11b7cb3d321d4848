#ifndef FRAMEWORK_RECORDBUFFER_H
#define FRAMEWORK_RECORDBUFFER_H

#include <cstdint>
#include <map>
#include <vector>

// A block of fixed-length records, one per instance, held for a contiguous
// range of instance numbers (first to last) or for an explicit list of them.
// Callers move one field at a time, a run of bytes at a fixed offset in every
// record, between the records and a packed array of their own, for a range or
// a list of instances. The file-based stores read runs of records into it and
// move each attribute out by offset.
//
// Instance numbers start at 1; an entry 0 in an instance list is a hole that
// transfers skip. In a list buffer an instance that appears more than once
// has a record per entry, but every access by its number reaches the record
// of its first entry.
//
// Every transfer is checked before any byte moves (buffer allocated, offset
// and size inside the record, instances held; a range in a list buffer must
// be held in consecutive records in ascending order), so a refused transfer
// changes neither the records nor the caller's array. Every failure is a
// fatal report (Message::fatal) naming the public operation.
//
// The record block and the instance-flag words come from the base library's
// guarded allocator. Sizes are computed in 64 bits; a block larger than the
// allocator can give (4 GiB - 1) is refused.
class RecordBuffer {
 public:
  // An empty range buffer for records of recordLength bytes (not negative).
  explicit RecordBuffer(int recordLength);
  // An empty buffer with the same record length; nothing else is copied.
  RecordBuffer(RecordBuffer const& other);
  RecordBuffer& operator=(RecordBuffer const& other) = delete;
  virtual ~RecordBuffer();

  // Nothing here: records are in this machine's byte order.
  virtual void fixExternalData(void* data, int n, int elementSize) const;
  // A new empty buffer of the same class and record length, owned by the caller.
  virtual RecordBuffer* createNew() const;

  // Makes this a range buffer of first to last, all records zero; the block.
  void* allocate(unsigned int first, unsigned int last);
  // As allocate, for a caller that fills every record at once (one file
  // read of the whole range): the records are not zeroed first. A caller
  // that fails to fill them must empty the buffer before any transfer.
  void* allocateUnfilled(unsigned int first, unsigned int last);
  // Makes this a list buffer with one zero record per entry, in list order
  // (zeros and repeats included); the block.
  void* allocate(std::vector<std::uint32_t> const& instances);
  // Back to the empty range state; block and flags freed.
  void empty();
  // Range buffers only: grow or shrink the range at its end. Added records
  // are not zeroed; the leading records are kept.
  virtual void addInstances(unsigned int n);
  virtual void deleteInstances(unsigned int n);

  bool isEmpty() const;
  bool isRange() const;
  bool isDirty() const;
  int getRecordLength() const;
  unsigned int getNInstances() const;
  std::int64_t getBufferSize() const;
  // The first and last instance held (first and last entry of a list); 0 when empty.
  unsigned int getFirstRecord() const;
  unsigned int getLastRecord() const;
  // Fills instances with the instances held, in order; their number.
  unsigned int getInstanceList(std::vector<std::uint32_t>& instances) const;

  bool inside(unsigned int instance) const;
  // Every instance from first to last is held.
  bool inside(unsigned int first, unsigned int last) const;
  // Every non-zero entry is held.
  bool inside(std::vector<std::uint32_t> const& instances) const;

  // Field transfers: data holds nElements items of elementSize bytes; item k
  // belongs to instance first + k, or to entry k of the list (holes included:
  // nElements must equal the list's length). offset is the field's place in
  // the record. The inserts mark the buffer dirty.
  void extractRange(void* data, int elementSize, unsigned int nElements, int offset, unsigned int first) const;
  void insertRange(void const* data, int elementSize, unsigned int nElements, int offset, unsigned int first);
  void extractList(void* data, int elementSize, unsigned int nElements, int offset,
                   std::vector<std::uint32_t> const& instances) const;
  void insertList(void const* data, int elementSize, unsigned int nElements, int offset,
                  std::vector<std::uint32_t> const& instances);

  // The address of byte offset of the instance's record; instance 0 gives the
  // start of the block whatever the offset. Writing through it does not mark
  // the buffer dirty.
  void* getBuffer(unsigned int instance, int offset);
  void const* getBuffer(unsigned int instance, int offset) const;

  // One 32-bit word per record for the owner's use, allocated (zeroed) on
  // first use.
  virtual bool hasInstanceFlags() const;
  virtual unsigned int getInstanceFlag(unsigned int instance);
  virtual void setInstanceFlag(unsigned int instance, unsigned int flag);

 protected:
  // The transfers after the checks; they only look instances up.
  virtual void doInsertRange(void const* data, int elementSize, unsigned int nElements, int offset, unsigned int first);
  virtual void doInsertList(void const* data, int elementSize, unsigned int nElements, int offset,
                            std::vector<std::uint32_t> const& instances);
  virtual void doExtractRange(void* data, int elementSize, unsigned int nElements, int offset,
                              unsigned int first) const;
  virtual void doExtractList(void* data, int elementSize, unsigned int nElements, int offset,
                             std::vector<std::uint32_t> const& instances) const;

 private:
  void myCheckInputs(char const* origin, int elementSize, int offset) const;
  void myCheckRange(char const* origin, unsigned int nElements, unsigned int first) const;
  void myCheckList(char const* origin, unsigned int nElements, std::vector<std::uint32_t> const& instances) const;
  // The bytes of n records of perRecord bytes, fatal with origin when they
  // do not fit in one allocation.
  std::uint32_t myBytes(std::uint64_t nRecords, std::uint64_t perRecord, char const* origin) const;
  // Sizes the block for n records (reallocating it) and, when zero is set, zeroes it.
  void myAllocateBlock(std::uint32_t nRecords, bool zero, char const* origin);
  // Makes this a range buffer of first to last.
  void* myAllocateRange(unsigned int first, unsigned int last, bool zero);
  // Resizes block and flags of a range buffer to n records, keeping the leading ones.
  void myResizeRange(std::uint32_t nRecords, char const* origin);
  void myFreeBlock();
  void myFreeFlags();
  // The record index of an instance of a list buffer, or fatal with origin.
  std::uint32_t myListIndex(unsigned int instance, char const* origin) const;
  unsigned char* myGetBuffer(unsigned int instance, int offset) const;
  // The flag record of an instance held, or fatal with origin.
  std::uint32_t myFlagRecord(unsigned int instance, char const* origin) const;
  // Allocates one zero word per record when there are none yet.
  void myMakeFlags(char const* origin);

  bool myIsRange;
  std::uint32_t myFirstInstance;
  std::uint32_t myLastInstance;
  std::map<std::uint32_t, std::int32_t> myInstanceToIndex;
  std::vector<std::uint32_t> myIndexToInstance;  // the list as allocated
  std::int32_t myRecordLength;
  std::uint32_t myNInstances;
  unsigned char* myData;
  bool myIsDirty;
  std::uint32_t myNFlags;
  std::uint32_t* myInstanceFlags;
};

#endif
