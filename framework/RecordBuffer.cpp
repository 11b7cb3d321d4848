/*
 * Keeps one block of fixed-length records and maps instance numbers to record indexes in one of
 * two ways. A range buffer takes the index as instance minus myFirstInstance, while a list buffer
 * looks it up in myInstanceToIndex, which is built from the entry list at allocation. Every public
 * transfer runs myCheckInputs and then myCheckRange or myCheckList before the matching do* hook
 * copies bytes one record stride apart, so a hook only sees requests that fit. Every size passes
 * through myBytes before any memory changes. The optional flag words sit beside the block:
 * myResizeRange sizes them with it and each new allocation frees them. Transfers, getBuffer and
 * addInstances all need a prior allocation.
 */
#include "framework/RecordBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "baselib/base/UtGuarded.h"
#include "utility/Message.h"

namespace {

// Upper bound for both a record count and a byte count in myBytes. It is the largest 32-bit value,
// so every accepted size fits the 32-bit result.
const std::uint64_t kLargestBlock = std::numeric_limits<std::uint32_t>::max();

// One field between an item and a record. Fields of 4 and 8 bytes, the common
// single values, are moved as one word.
inline void copyField(unsigned char* to, unsigned char const* from, int size) {
  switch (size) {
    case 4:
      std::memcpy(to, from, 4);
      break;
    case 8:
      std::memcpy(to, from, 8);
      break;
    default:
      // Every other size, including 0, which copies nothing, and odd sizes such as 3 or 12.
      std::memcpy(to, from, std::size_t(size));
  }
}

}  // namespace

// --- construction ------------------------------------------------------------------------

RecordBuffer::RecordBuffer(int recordLength)
    : myIsRange(true),
      myFirstInstance(0),
      myLastInstance(0),
      myInstanceToIndex(),
      myIndexToInstance(),
      myRecordLength(recordLength),
      myNInstances(0),
      myData(nullptr),
      myIsDirty(false),
      myNFlags(0),
      myInstanceFlags(nullptr) {
  // A length of 0 is accepted; every block then has 0 bytes whatever the number of records.
  if (recordLength < 0)
    Message::fatal("RecordBuffer::RecordBuffer", 0, "Record length must not be negative, value was %d.", recordLength);
}

// Delegates with the record length only: block, list, map and flags start empty, so the two
// objects never share memory that both destructors would free.
RecordBuffer::RecordBuffer(RecordBuffer const& other) : RecordBuffer(other.myRecordLength) {}

RecordBuffer::~RecordBuffer() {
  myFreeBlock();
  myFreeFlags();
}

void RecordBuffer::fixExternalData(void*, int, int) const {}

// Goes through the copy constructor, so the result is empty and has this buffer's record length.
RecordBuffer* RecordBuffer::createNew() const { return new RecordBuffer(*this); }

// --- allocation --------------------------------------------------------------------------

std::uint32_t RecordBuffer::myBytes(std::uint64_t nRecords, std::uint64_t perRecord, char const* origin) const {
  // Both factors are below 2^32, so the product cannot wrap.
  std::uint64_t bytes = nRecords * perRecord;
  // The count is tested on its own as well: with a record length of 0 the byte count is always 0,
  // but a list longer than the limit must still be refused. Example: 5000 records of 1048576 bytes
  // make 5242880000 bytes, past 4294967295, so the call is fatal.
  if (nRecords > kLargestBlock || bytes > kLargestBlock)
    Message::fatal(origin, 0, "%s records of %s bytes need more than the %s bytes of one allocation.",
                   std::to_string(nRecords).c_str(), std::to_string(perRecord).c_str(),
                   std::to_string(kLargestBlock).c_str());
  return static_cast<std::uint32_t>(bytes);
}

// myBytes runs before the block is touched, so a refused size leaves the old block and its
// contents in place.
void RecordBuffer::myAllocateBlock(std::uint32_t nRecords, bool zero, char const* origin) {
  std::uint32_t bytes = myBytes(nRecords, std::uint64_t(myRecordLength), origin);
  myData = static_cast<unsigned char*>(UT::realloc(myData, bytes));
  if (zero && bytes > 0) std::memset(myData, 0, bytes);
}

void RecordBuffer::myFreeBlock() {
  if (myData != nullptr) {
    // myData is cleared before the free, so the object never keeps an address that has been
    // released.
    unsigned char* data = myData;
    myData = nullptr;
    UT::free(data);
  }
}

void RecordBuffer::myFreeFlags() {
  if (myInstanceFlags != nullptr) {
    std::uint32_t* flags = myInstanceFlags;
    myInstanceFlags = nullptr;
    myNFlags = 0;
    UT::free(flags);
  }
}

void* RecordBuffer::allocate(unsigned int first, unsigned int last) { return myAllocateRange(first, last, true); }

void* RecordBuffer::allocateUnfilled(unsigned int first, unsigned int last) {
  return myAllocateRange(first, last, false);
}

// Every check and the block sizing come before any field changes, so a refused call (first 0, last
// below first, too many bytes) leaves the previous records, list and flags as they were. Example:
// allocate(5, 7) gives a count of 3, and instance 6 then maps to record 6 - 5 = 1.
void* RecordBuffer::myAllocateRange(unsigned int first, unsigned int last, bool zero) {
  char const* origin = "RecordBuffer::allocate(range)";
  if (first == 0) Message::fatal(origin, 0, "First instance must be >0, value was %d.", 0);
  if (last < first)
    Message::fatal(origin, 0, "First instance must be <= last, values given were %d and %d.", int(first), int(last));
  // Counted in 64 bits. Since first is at least 1, the result is at most 4294967295 and fits the
  // 32-bit count.
  std::uint64_t count = std::uint64_t(last) - first + 1;
  myAllocateBlock(std::uint32_t(count), zero, origin);
  // The old flag words belong to the old records, so they are dropped; the next flag call makes
  // fresh zero words.
  myFreeFlags();
  myIsDirty = false;
  myIsRange = true;
  myFirstInstance = first;
  myLastInstance = last;
  myInstanceToIndex.clear();
  myIndexToInstance.clear();
  myNInstances = std::uint32_t(count);
  return myData;
}

void* RecordBuffer::allocate(std::vector<std::uint32_t> const& instances) {
  char const* origin = "RecordBuffer::allocate(ilist)";
  if (instances.empty()) Message::fatal(origin, 0, "Instance list cannot be empty!");
  // Clamped only so the loop below counts in 32 bits. The myBytes call on the next line refuses
  // any list longer than the limit before the loop runs.
  std::uint32_t count = std::uint32_t(std::min<std::uint64_t>(instances.size(), kLargestBlock));
  myBytes(instances.size(), std::uint64_t(myRecordLength), origin);
  // The first entry of a repeated instance keeps the mapping.
  std::map<std::uint32_t, std::int32_t> toIndex;
  // emplace leaves an existing key alone. For {9, 3, 9} the map holds 9 at 0 and 3 at 1, while all
  // three entries keep a record. A 0 entry is keyed like any other.
  for (std::uint32_t k = 0; k < count; ++k) toIndex.emplace(instances[k], std::int32_t(k));
  // The new map and vector are built in locals and swapped in only after the block has been sized,
  // so a failure here leaves the old list buffer whole.
  std::vector<std::uint32_t> toInstance(instances);
  myAllocateBlock(count, true, origin);
  myFreeFlags();
  myIsDirty = false;
  myIsRange = false;
  myFirstInstance = 0;
  myLastInstance = 0;
  myInstanceToIndex.swap(toIndex);
  myIndexToInstance.swap(toInstance);
  myNInstances = count;
  return myData;
}

void RecordBuffer::empty() {
  myIsDirty = false;
  myIsRange = true;
  myFirstInstance = 0;
  myLastInstance = 0;
  myInstanceToIndex.clear();
  myIndexToInstance.clear();
  myNInstances = 0;
  myFreeBlock();
  myFreeFlags();
}

// Both sizes are checked with myBytes before anything is allocated. The new flag array is zeroed
// and then takes the first min(old, new) words: growing 4 words to 6 keeps words 0 to 3 and zeroes
// 4 and 5. The old array is replaced only after the block resize succeeds. If that resize raises,
// the new array is freed and the old block and flags stay.
void RecordBuffer::myResizeRange(std::uint32_t nRecords, char const* origin) {
  std::uint32_t bytes = myBytes(nRecords, std::uint64_t(myRecordLength), origin);
  std::uint32_t* flags = nullptr;
  if (myInstanceFlags != nullptr) {
    std::uint32_t flagBytes = myBytes(nRecords, sizeof(std::uint32_t), origin);
    flags = static_cast<std::uint32_t*>(UT::malloc(flagBytes));
    if (flagBytes > 0) std::memset(flags, 0, flagBytes);
    std::uint32_t kept = std::min(myNFlags, nRecords);
    if (kept > 0) std::memcpy(flags, myInstanceFlags, std::size_t(kept) * sizeof(std::uint32_t));
  }
  try {
    myData = static_cast<unsigned char*>(UT::realloc(myData, bytes));
  } catch (...) {
    if (flags != nullptr) UT::free(flags);
    throw;
  }
  if (flags != nullptr) {
    myFreeFlags();
    myInstanceFlags = flags;
    myNFlags = nRecords;
  }
}

void RecordBuffer::addInstances(unsigned int n) {
  char const* origin = "RecordBuffer::addInstances";
  if (!myIsRange) Message::fatal(origin, 0, "Not supported for instance list type record buffers!");
  if (isEmpty()) Message::fatal(origin, 0, "buffer has not been allocated yet");
  // Summed in 64 bits so a range ending at 4294967295 cannot wrap: adding 1 there makes
  // 4294967296, which is refused.
  if (std::uint64_t(myLastInstance) + n > kLargestBlock)
    Message::fatal(origin, 0, "Adding %u instances after instance %u passes the largest instance number.", n,
                   myLastInstance);
  // The block is resized before the counts change, so a size refusal leaves the range as it was.
  // Example: one record of 1048576 bytes plus 5000 makes 5001 records, which is past the limit.
  // The dirty flag is left alone.
  myResizeRange(myNInstances + n, origin);
  myLastInstance += n;
  myNInstances += n;
}

void RecordBuffer::deleteInstances(unsigned int n) {
  char const* origin = "RecordBuffer::deleteInstances";
  if (!myIsRange) Message::fatal(origin, 0, "Not supported for instance list type record buffers!");
  // Checked before the n = 0 shortcut, so any count above the records held is fatal, even on an
  // empty buffer.
  if (n > myNInstances)
    Message::fatal(origin, 0, "Cannot delete %u instances, the buffer holds only %u.", n, myNInstances);
  if (n == 0) return;
  if (n == myNInstances) {
    // Nothing left: the empty state, with the dirty flag kept.
    myFirstInstance = 0;
    myLastInstance = 0;
    myNInstances = 0;
    myFreeBlock();
    myFreeFlags();
    return;
  }
  // Keeps the leading records: deleting 3 from 1 to 5 leaves 1 to 2 with their data and flag
  // words.
  myResizeRange(myNInstances - n, origin);
  myLastInstance -= n;
  myNInstances -= n;
}

// --- queries -----------------------------------------------------------------------------

bool RecordBuffer::isEmpty() const { return myNInstances == 0; }
bool RecordBuffer::isRange() const { return myIsRange; }
bool RecordBuffer::isDirty() const { return myIsDirty; }
int RecordBuffer::getRecordLength() const { return myRecordLength; }
unsigned int RecordBuffer::getNInstances() const { return myNInstances; }

std::int64_t RecordBuffer::getBufferSize() const { return std::int64_t(myNInstances) * myRecordLength; }

unsigned int RecordBuffer::getFirstRecord() const {
  if (isEmpty()) return 0;
  // For a list these are the first and last entries, not the smallest and largest: {9, 3, 5} gives
  // 9 and 5.
  return myIsRange ? myFirstInstance : myIndexToInstance.front();
}

unsigned int RecordBuffer::getLastRecord() const {
  if (isEmpty()) return 0;
  return myIsRange ? myLastInstance : myIndexToInstance.back();
}

unsigned int RecordBuffer::getInstanceList(std::vector<std::uint32_t>& instances) const {
  instances.clear();
  if (isEmpty()) return 0;
  if (myIsRange) {
    instances.reserve(myNInstances);
    for (std::uint64_t i = myFirstInstance; i <= myLastInstance; ++i) instances.push_back(std::uint32_t(i));
  } else {
    instances = myIndexToInstance;
  }
  return myNInstances;
}

// --- membership --------------------------------------------------------------------------

bool RecordBuffer::inside(unsigned int instance) const {
  if (instance == 0) Message::fatal("RecordBuffer::inside(instance)", 0, "Instance %d was less than 1.", 0);
  // An empty range buffer holds 0 to 0, so every instance from 1 up is outside.
  if (myIsRange) return myFirstInstance <= instance && instance <= myLastInstance;
  return myInstanceToIndex.count(instance) != 0;
}

bool RecordBuffer::inside(unsigned int first, unsigned int last) const {
  char const* origin = "RecordBuffer::inside(range)";
  if (first == 0) Message::fatal(origin, 0, "first instance %d was less than 1.", 0);
  if (first > last) Message::fatal(origin, 0, "first instance %d was greater than last %d.", int(first), int(last));
  if (myIsRange) return myFirstInstance <= first && last <= myLastInstance;
  // On a list buffer each instance of the range is looked up, so the cost grows with last - first.
  // The 64-bit counter lets last be 4294967295.
  for (std::uint64_t i = first; i <= last; ++i)
    if (myInstanceToIndex.count(std::uint32_t(i)) == 0) return false;
  return true;
}

bool RecordBuffer::inside(std::vector<std::uint32_t> const& instances) const {
  if (instances.empty()) Message::fatal("RecordBuffer::inside(instance)", 0, "Instance list is empty!");
  for (std::uint32_t instance : instances) {
    if (instance == 0) continue;
    bool held = myIsRange ? (myFirstInstance <= instance && instance <= myLastInstance)
                          : myInstanceToIndex.count(instance) != 0;
    if (!held) return false;
  }
  return true;
}

// --- checks ------------------------------------------------------------------------------

void RecordBuffer::myCheckInputs(char const* origin, int elementSize, int offset) const {
  // The empty check comes first, so an unallocated buffer reports that rather than a size fault.
  if (isEmpty()) Message::fatal(origin, 0, "buffer has not been allocated yet");
  if (offset < 0) Message::fatal(origin, 0, "offset(%d) value less than zero.", offset);
  if (elementSize < 0) Message::fatal(origin, 0, "elementSize(%d) value less than zero.", elementSize);
  // Summed in 64 bits: offset 1 with size 2147483647 is compared as 2147483648 and refused instead
  // of wrapping negative. A size of 0 passes.
  if (std::int64_t(offset) + elementSize > myRecordLength)
    Message::fatal(origin, 0, "offset(%d)+elementSize(%d)>myRecordLength(%d)", offset, elementSize, myRecordLength);
}

void RecordBuffer::myCheckRange(char const* origin, unsigned int nElements, unsigned int first) const {
  // Computed in 64 bits. With nElements 0 it is first - 1, and a count of 4294967295 from first 6
  // gives 4294967300, beyond any range end.
  std::int64_t last = std::int64_t(first) + nElements - 1;
  if (myIsRange) {
    if (first < myFirstInstance || first > myLastInstance)
      Message::fatal(origin, 0, "Location %d is out of range (%d,%d).", int(first), int(myFirstInstance),
                     int(myLastInstance));
    if (last > std::int64_t(myLastInstance))
      Message::fatal(origin, 0, "last record (%d+%d-1) beyond end of buffer (%d)", int(first), int(nElements),
                     int(myLastInstance));
    return;
  }
  // On a list buffer both ends must be keyed, their records must be exactly nElements - 1 apart,
  // and each instance between must sit in the next record. Example with {5, 9, 7, 6, 8, 10}: 5 and
  // 6 are records 0 and 3, so 2 items from 5 are refused. The range 5 to 7 spans records 0 to 2,
  // but 6 is at record 3, not 1.
  auto firstAt = myInstanceToIndex.find(first);
  if (firstAt == myInstanceToIndex.end()) Message::fatal(origin, 0, "Location %d is not a valid location.", int(first));
  // A last below 0 or above the largest 32-bit value cannot be keyed, and is reported as not
  // found.
  auto lastAt = last >= 0 && last <= std::int64_t(kLargestBlock) ? myInstanceToIndex.find(std::uint32_t(last))
                                                                 : myInstanceToIndex.end();
  if (lastAt == myInstanceToIndex.end()) Message::fatal(origin, 0, "Location %d is not a valid location.", int(last));
  std::int64_t apart = std::int64_t(lastAt->second) - firstAt->second;
  if (apart != std::int64_t(nElements) - 1)
    Message::fatal(origin, 0, "Not enough instances in the record buffer ... wanted %d but there are only %d",
                   int(nElements), int(apart + 1));
  // The records between must hold the instances between, in order: a range
  // transfer walks the records one after the other.
  std::int64_t start = firstAt->second;
  for (std::int64_t k = 1; k + 1 < std::int64_t(nElements); ++k) {
    auto at = myInstanceToIndex.find(std::uint32_t(first + k));
    if (at == myInstanceToIndex.end())
      Message::fatal(origin, 0, "Location %d is not a valid location.", int(first + k));
    if (at->second != start + k)
      Message::fatal(origin, 0, "Instances %d to %d are not held in consecutive records of the buffer.", int(first),
                     int(last));
  }
}

void RecordBuffer::myCheckList(char const* origin, unsigned int nElements,
                               std::vector<std::uint32_t> const& instances) const {
  // Entries are checked before the length, so a bad entry is reported even when the count is also
  // wrong; holes (0) are skipped.
  for (std::uint32_t instance : instances) {
    if (instance == 0) continue;
    if (myIsRange) {
      if (instance < myFirstInstance || instance > myLastInstance)
        Message::fatal(origin, 0, "Location %d is out of range (%d,%d)", int(instance), int(myFirstInstance),
                       int(myLastInstance));
    } else if (myInstanceToIndex.count(instance) == 0) {
      Message::fatal(origin, 0, "Location %d is not in the record buffer!", int(instance));
    }
  }
  if (instances.size() != nElements)
    Message::fatal(origin, 0, "nElements (%d) was not equal to size of list(%d)", int(nElements),
                   int(instances.size()));
}

// --- field transfers ---------------------------------------------------------------------

void RecordBuffer::extractRange(void* data, int elementSize, unsigned int nElements, int offset,
                                unsigned int first) const {
  char const* origin = "RecordBuffer::extractRange";
  myCheckInputs(origin, elementSize, offset);
  // The checks come first, so a refused call moves no bytes in either direction.
  myCheckRange(origin, nElements, first);
  doExtractRange(data, elementSize, nElements, offset, first);
}

void RecordBuffer::insertRange(void const* data, int elementSize, unsigned int nElements, int offset,
                               unsigned int first) {
  char const* origin = "RecordBuffer::insertRange";
  myCheckInputs(origin, elementSize, offset);
  myCheckRange(origin, nElements, first);
  doInsertRange(data, elementSize, nElements, offset, first);
  // Set only after the hook has returned; a refused call leaves the flag as it was.
  myIsDirty = true;
}

void RecordBuffer::extractList(void* data, int elementSize, unsigned int nElements, int offset,
                               std::vector<std::uint32_t> const& instances) const {
  char const* origin = "RecordBuffer::extractList";
  myCheckInputs(origin, elementSize, offset);
  myCheckList(origin, nElements, instances);
  doExtractList(data, elementSize, nElements, offset, instances);
}

void RecordBuffer::insertList(void const* data, int elementSize, unsigned int nElements, int offset,
                              std::vector<std::uint32_t> const& instances) {
  char const* origin = "RecordBuffer::insertList";
  myCheckInputs(origin, elementSize, offset);
  myCheckList(origin, nElements, instances);
  doInsertList(data, elementSize, nElements, offset, instances);
  myIsDirty = true;
}

// The hooks repeat this look-up, so a hook called without the checks still reports a missing
// instance under the origin it is given.
std::uint32_t RecordBuffer::myListIndex(unsigned int instance, char const* origin) const {
  auto at = myInstanceToIndex.find(instance);
  if (at == myInstanceToIndex.end())
    Message::fatal(origin, 0, "Instance %d not found in the internal instance list!", int(instance));
  return std::uint32_t(at->second);
}

// A range occupies consecutive records from first's record on (the range
// check has made sure of that for a list buffer).
void RecordBuffer::doExtractRange(void* data, int elementSize, unsigned int nElements, int offset,
                                  unsigned int first) const {
  if (nElements == 0) return;
  // The start record comes from first alone, because the range check has vouched for the records
  // after it. Example: with record length 12, range 5 to 7, first 6 and offset 4, copying starts
  // at byte 1 * 12 + 4 = 16 and steps 12 bytes per item.
  std::uint32_t start = myIsRange ? first - myFirstInstance : myListIndex(first, "RecordBuffer::doExtractRange");
  std::size_t stride = std::size_t(myRecordLength);
  unsigned char const* record = myData + std::size_t(start) * stride + std::size_t(offset);
  unsigned char* item = static_cast<unsigned char*>(data);
  for (unsigned int k = 0; k < nElements; ++k, record += stride, item += elementSize)
    copyField(item, record, elementSize);
}

void RecordBuffer::doInsertRange(void const* data, int elementSize, unsigned int nElements, int offset,
                                 unsigned int first) {
  if (nElements == 0) return;
  std::uint32_t start = myIsRange ? first - myFirstInstance : myListIndex(first, "RecordBuffer::doInsertRange");
  std::size_t stride = std::size_t(myRecordLength);
  unsigned char* record = myData + std::size_t(start) * stride + std::size_t(offset);
  unsigned char const* item = static_cast<unsigned char const*>(data);
  for (unsigned int k = 0; k < nElements; ++k, record += stride, item += elementSize)
    copyField(record, item, elementSize);
}

void RecordBuffer::doExtractList(void* data, int elementSize, unsigned int, int offset,
                                 std::vector<std::uint32_t> const& instances) const {
  unsigned char* item = static_cast<unsigned char*>(data);
  for (std::uint32_t instance : instances) {
    // Holes are skipped, but the item pointer still advances for them below, so item k always
    // pairs with entry k and a hole leaves its item untouched.
    if (instance != 0) {
      std::uint32_t record =
          myIsRange ? instance - myFirstInstance : myListIndex(instance, "RecordBuffer::doExtractList");
      copyField(item, myData + std::size_t(record) * std::size_t(myRecordLength) + std::size_t(offset), elementSize);
    }
    item += elementSize;
  }
}

void RecordBuffer::doInsertList(void const* data, int elementSize, unsigned int, int offset,
                                std::vector<std::uint32_t> const& instances) {
  unsigned char const* item = static_cast<unsigned char const*>(data);
  for (std::uint32_t instance : instances) {
    // A hole leaves every record untouched, while its item is still stepped over.
    if (instance != 0) {
      std::uint32_t record =
          myIsRange ? instance - myFirstInstance : myListIndex(instance, "RecordBuffer::doInsertList");
      copyField(myData + std::size_t(record) * std::size_t(myRecordLength) + std::size_t(offset), item, elementSize);
    }
    item += elementSize;
  }
}

// --- direct access -----------------------------------------------------------------------

unsigned char* RecordBuffer::myGetBuffer(unsigned int instance, int offset) const {
  char const* origin = "RecordBuffer::myGetBuffer()";
  if (isEmpty()) Message::fatal(origin, 0, "Buffer has not been allocated yet.");
  // Instance 0 returns the block start before the offset is looked at, so any offset is accepted
  // with it.
  if (instance == 0) return myData;
  std::uint32_t record = 0;
  if (myIsRange) {
    if (instance < myFirstInstance || instance > myLastInstance)
      Message::fatal(origin, 0, "Location %d is not within the range %d to %d!", int(instance), int(myFirstInstance),
                     int(myLastInstance));
    record = instance - myFirstInstance;
  } else {
    auto at = myInstanceToIndex.find(instance);
    if (at == myInstanceToIndex.end()) Message::fatal(origin, 0, "Instance %d not found!", int(instance));
    record = std::uint32_t(at->second);
  }
  // The address must stay inside the record (its end included).
  if (offset < 0 || offset > myRecordLength)
    Message::fatal(origin, 0, "offset(%d) is outside the record of %d bytes.", offset, myRecordLength);
  // An offset equal to the record length is allowed. For length 20 and range 5 to 7, getBuffer(7,
  // 20) is byte 2 * 20 + 20 = 60, the end of the block, and getBuffer(6, 3) is byte 23.
  return myData + std::size_t(record) * std::size_t(myRecordLength) + std::size_t(offset);
}

void* RecordBuffer::getBuffer(unsigned int instance, int offset) { return myGetBuffer(instance, offset); }

// Both overloads share the const helper, which returns a writable pointer; the non-const one hands
// it on as is.
void const* RecordBuffer::getBuffer(unsigned int instance, int offset) const { return myGetBuffer(instance, offset); }

// --- instance flags ----------------------------------------------------------------------

bool RecordBuffer::hasInstanceFlags() const { return myInstanceFlags != nullptr; }

std::uint32_t RecordBuffer::myFlagRecord(unsigned int instance, char const* origin) const {
  // The instance is resolved before myMakeFlags runs, so a refused get or set never allocates flag
  // words. An empty range holds 0:0 and refuses every instance.
  if (instance == 0) Message::fatal(origin, 0, "first instance %d was less than 1.", 0);
  if (myIsRange) {
    if (instance < myFirstInstance || instance > myLastInstance)
      Message::fatal(origin, 0, "The instance %d was outwith the range %d:%d!", int(instance), int(myFirstInstance),
                     int(myLastInstance));
    return instance - myFirstInstance;
  }
  auto at = myInstanceToIndex.find(instance);
  if (at == myInstanceToIndex.end())
    Message::fatal(origin, 0, "The instance %d is not within this instance list record buffer!", int(instance));
  return std::uint32_t(at->second);
}

void RecordBuffer::myMakeFlags(char const* origin) {
  // Made once; later calls keep the existing words. There is one word per record, so every entry
  // of a list with repeats gets a word, but a repeated instance reaches only its first entry's
  // word.
  if (myInstanceFlags != nullptr) return;
  std::uint32_t bytes = myBytes(myNInstances, sizeof(std::uint32_t), origin);
  myInstanceFlags = static_cast<std::uint32_t*>(UT::malloc(bytes));
  std::memset(myInstanceFlags, 0, bytes);
  myNFlags = myNInstances;
}

unsigned int RecordBuffer::getInstanceFlag(unsigned int instance) {
  char const* origin = "RecordBuffer::getInstanceFlag";
  std::uint32_t record = myFlagRecord(instance, origin);
  myMakeFlags(origin);
  return myInstanceFlags[record];
}

void RecordBuffer::setInstanceFlag(unsigned int instance, unsigned int flag) {
  char const* origin = "RecordBuffer::setInstanceFlag";
  std::uint32_t record = myFlagRecord(instance, origin);
  myMakeFlags(origin);
  myInstanceFlags[record] = flag;
}
