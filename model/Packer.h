#ifndef MODEL_PACKER_H
#define MODEL_PACKER_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <type_traits>

#include "model/Packable.h"
#include "utility/Message.h"

class CommChan;
class hDate;
class hString;

// The typed message buffer: a growable byte buffer of self-describing
// entries behind a 16-byte header. Every request to and reply from the data
// server is one Packer message, and every serialisable object writes itself
// into one as a frame (see Packable).
//
// Header: four 32-bit words in the sender's byte order: magic 40506070,
// version 1, payload length (bytes after the header), message tag.
// Entries follow back to back. Each starts with a tag byte, the DataType code
// of its values; 128 marks an array (a signed 32-bit count follows), 192 an
// address-of entry of a local buffer (count, address, byte count: the values
// are read from the caller's memory when the message is sent). Numbers are
// in the sender's byte order; a receiver of the other order converts the
// whole message in place once.
//
// Messages that came from outside (received, or given to a constructor as
// bytes) are checked as they are read: every entry must lie inside the
// message and may not be an address-of entry; a bad message is a fatal
// report, never a read past the buffer.
//
// A receiver may name memory of its own for the one large array it expects
// (an ArrayTarget): the array's bytes then go from the channel straight into
// that memory, and the message keeps a reference to it in the array's place,
// which reads as the array did (a read into that same memory copies
// nothing). A message of the other byte order is converted while it
// arrives, each piece while it is still in the cache.
//
// Every operation is first announced to a state machine of six states (see
// the .cpp); an operation the current state does not allow is fatal.
class Packer {
 public:
  enum PackerState { PACKINIT = 1, PACKPACKING, PACKSENT, PACKUNPACKING, PACKUNPACKED, PACKDELETED };

  // Where receive puts a large array of a message instead of the message's
  // own buffer. It is asked once for each numeric array of at least
  // placedArrayBytes bytes until it gives memory; the memory must stay valid
  // while the message is read.
  class ArrayTarget {
   public:
    virtual ~ArrayTarget() = default;
    // Memory for count elements of type (a DataType code), or null to leave
    // the array in the message.
    virtual void* place(int type, std::int64_t count) = 0;
  };
  // The smallest array that receive offers to a target.
  static const std::int64_t placedArrayBytes;

  // The frame of the range operations pack(packer, first, last) and
  // unpack(packer, inserter).
  static const short STLPackMagic;
  static const short STLPackVersion;

  // An empty message with room for capacity bytes of entries.
  explicit Packer(int capacity);
  // A copy of the complete message of size bytes, ready for reading.
  Packer(int size, unsigned char const* buffer);
  // The same, adopting buffer (allocated with new[]; freed by this Packer,
  // also when the constructor fails).
  Packer(int size, unsigned char* buffer);
  Packer(Packer const& other);
  Packer& operator=(Packer const& other);
  ~Packer();
  // Takes the other's message, state and reading place as the copy would,
  // without copying its bytes; the other is left empty in its first state.
  Packer& operator=(Packer&& other) noexcept;

  void setCapacity(int capacity);
  // Bytes of entries the buffer can take without growing.
  int getCapacity() const;
  // Prepares the message with the tag and hands out the buffer and the
  // message length (null and 0 when nothing was ever packed).
  void getBuffer(unsigned char const** buffer, int& length, int tag);
  // Prepares the message with tag 0 and prints its bytes, ten a line.
  std::ostream& dumpBytes(std::ostream& out);

  // --- writing --------------------------------------------------------------
  void pack(char value);
  void pack(signed char value);
  void pack(unsigned char value);
  void pack(short value);
  void pack(unsigned short value);
  void pack(int value);
  void pack(unsigned int value);
  void pack(long long value);
  void pack(unsigned long long value);
  void pack(float value);
  void pack(double value);
  void packBool(bool value);
  void pack(hString const& text);
  void pack(hDate const& date);
  void pack(Packable const& object);

  void pack(char const* values, unsigned int n);
  void pack(signed char const* values, unsigned int n);
  void pack(unsigned char const* values, unsigned int n);
  void pack(short const* values, unsigned int n);
  void pack(unsigned short const* values, unsigned int n);
  void pack(int const* values, unsigned int n);
  void pack(unsigned int const* values, unsigned int n);
  void pack(long long const* values, unsigned int n);
  void pack(unsigned long long const* values, unsigned int n);
  void pack(float const* values, unsigned int n);
  void pack(double const* values, unsigned int n);
  void packBool(bool const* values, unsigned int n);
  void pack(hString const* texts, unsigned int n);
  void pack(hDate const* dates, unsigned int n);

  // Records where the values are instead of copying them; they are read when
  // the message is sent and must stay valid and unchanged until then.
  void packAddressOf(char const* values, unsigned int n);
  void packAddressOf(signed char const* values, unsigned int n);
  void packAddressOf(unsigned char const* values, unsigned int n);
  void packAddressOf(short const* values, unsigned int n);
  void packAddressOf(unsigned short const* values, unsigned int n);
  void packAddressOf(int const* values, unsigned int n);
  void packAddressOf(unsigned int const* values, unsigned int n);
  void packAddressOf(long long const* values, unsigned int n);
  void packAddressOf(unsigned long long const* values, unsigned int n);
  void packAddressOf(float const* values, unsigned int n);
  void packAddressOf(double const* values, unsigned int n);

  void packFrame(short magic, short version);
  // Closes a frame while packing; reads a frame end while unpacking.
  void endFrame();

  // --- reading --------------------------------------------------------------
  // Scalars need a scalar entry of the same type.
  void unpack(char& value);
  void unpack(signed char& value);
  void unpack(unsigned char& value);
  void unpack(short& value);
  void unpack(unsigned short& value);
  void unpack(int& value);
  void unpack(unsigned int& value);
  void unpack(long long& value);
  void unpack(unsigned long long& value);
  void unpack(float& value);
  void unpack(double& value);
  void unpackBool(bool& value);
  void unpack(hString& text);
  void unpack(hDate& date);
  void unpack(Packable& object);

  // Arrays: write every element and return their number; the caller sizes
  // the destination first (getNElements()).
  int unpack(char* values);
  int unpack(signed char* values);
  int unpack(unsigned char* values);
  int unpack(short* values);
  int unpack(unsigned short* values);
  int unpack(int* values);
  int unpack(unsigned int* values);
  int unpack(long long* values);
  int unpack(unsigned long long* values);
  int unpack(float* values);
  int unpack(double* values);
  int unpackBool(bool* values);
  int unpack(hString* texts);
  int unpack(hDate* dates);

  void unpackFrame(short& magic, short& version);
  // Skips the rest of the frame being read, up to and including its end.
  void skipFrame();

  // Elements of the next entry (1 for a scalar, the count for an array).
  int getNElements();
  // Tag byte of the next entry; 0 when there is nothing to read.
  int getNextDataType();
  // Bytes of the message not yet read (0 when there is nothing to read);
  // readers of counts from a peer bound their reservations by it.
  int getNRemainingBytes();
  // Skips one entry; true while entries remain.
  bool next();
  // Rewinds to the first entry.
  void first();
  // Declares the message read.
  void discard();
  // The header's message tag.
  int getMessageTag();

  // --- channel --------------------------------------------------------------
  // Prepares and sends the message; answers the channel status (1 is
  // success). A null channel only prepares the message.
  int send(CommChan* channel, int tag);
  // Receives one message into this buffer; answers the channel status. With
  // a target, its large array may go straight into the target's memory (the
  // target may ask getMessageTag while it is asked for memory).
  int receive(CommChan& channel, ArrayTarget* target = nullptr);
  // The memory that receive put the next entry's values in (a target's), or
  // null when the next entry is not such an array.
  void const* getNextPlacedArray();

 private:
  struct Entry;

  void mySetMyState(int operation);
  void myCheckCapacity(std::int64_t bytes);
  void myAllocate(std::int64_t bytes, int requested);
  void myStartEntry(std::int64_t payloadBytes);
  void myAddData(int type, void const* values, std::int64_t count, std::int64_t bytes);
  void myAddAddressOf(int type, void const* values, unsigned int n, int elementSize);
  template <class T>
  void myPackArray(int type, T const* values, unsigned int n);
  template <class Take>
  int myReadNext(bool addressHolder, char const* origin, Take&& take);
  template <class T>
  void myUnpackScalar(int type, T& value);
  template <class T>
  int myUnpackArray(int type, T* values);
  void myPrepare(int tag, char const* origin);
  void myFlattenAddresses();
  void myWriteHeader(int tag);
  Entry myReadEntry(std::int64_t at, bool addressHolder, char const* origin) const;
  Entry myPrepareNextEntry(bool addressHolder, char const* origin);
  std::int64_t myWireElementSize(int base) const;
  void myEndCheck(char const* origin);
  void myFromBytes(int size, char const* origin);
  void mySwapWalk(char const* origin);
  // receive's payload taken entry by entry: numbers converted as they come,
  // one large array placed through the target.
  int myReceiveEntries(CommChan& channel, std::int64_t payload, bool convert, ArrayTarget* target,
                       char const* origin);
  // Makes room for bytes in all (header included) while receiving a payload
  // of payload bytes; on failure drains the rest of the payload (left bytes)
  // and raises.
  void myGrowForReceive(std::int64_t bytes, std::int64_t limit, CommChan& channel, std::int32_t payload,
                        std::int64_t left, char const* origin);
  int mySendWalk(CommChan& channel);
  void myDrain(CommChan& channel, std::int64_t bytes);
  void myFree();
  [[noreturn]] void myBadMessage(char const* origin, char const* format, std::int64_t a, std::int64_t b) const;

  std::int32_t myMessageLength = 0;  // header included, once prepared or received
  std::int32_t myWritePosition = 0;  // next free byte while packing; 0 when prepared
  std::int32_t myCapacity = 0;       // bytes allocated
  unsigned char* myBuffer = nullptr;
  int myState = PACKINIT;
  std::uint32_t myReadPosition = 0;  // next byte to read; 0 reads as 16
  std::int32_t myFrameDepth = 0;
  bool mySwap = false;
  std::int32_t myNAddressEntries = 0;
  std::int64_t myAddressBytes = 0;
  std::int32_t myNEntries = 0;
  unsigned char myLastTag = 0;
  // Bytes of the buffer that hold the message as stored: the message length,
  // or more when address-of entries are kept in their local form.
  std::int32_t myDataEnd = 0;
  // The message came from outside: address-of entries are refused.
  bool myFromPeer = false;
  // The buffer when it was adopted from the caller (new[]); null when the
  // buffer is malloc'ed.
  unsigned char* myAdopted = nullptr;
  // Where receive left the reference to a placed array (0: none), and the
  // array's bytes.
  std::int32_t myPlacedAt = 0;
  std::int64_t myPlacedBytes = 0;
};

// --- range operations: the container frame -----------------------------------
//
// pack(packer, first, last) writes a frame STLPackMagic/STLPackVersion
// holding the number of elements as an Int32 and each element in its own
// form; unpack(packer, inserter[, scratch]) reads it back through an insert
// iterator. The data server's list replies (store names, store details,
// attribute-set details) are such frames.

namespace PackerDetail {
inline void packOne(Packer& p, bool value) { p.packBool(value); }
template <class T>
void packOne(Packer& p, T const& value) {
  p.pack(value);
}
inline void unpackOne(Packer& p, bool& value) { p.unpackBool(value); }
template <class T>
void unpackOne(Packer& p, T& value) {
  p.unpack(value);
}
}  // namespace PackerDetail

template <class InputIterator>
void pack(Packer& packer, InputIterator first, InputIterator last) {
  auto n = std::distance(first, last);
  if (n < 0) Message::fatal("Packer::pack(STL)", 0, "InputIterators appear to be in the wrong order.");
  if (n > 2147483647) Message::fatal("Packer::pack(STL)", 0, "Requested array count (%d) was invalid.", -1);
  packer.packFrame(Packer::STLPackMagic, Packer::STLPackVersion);
  packer.pack(static_cast<int>(n));
  using Value = typename std::iterator_traits<InputIterator>::value_type;
  for (; first != last; ++first) PackerDetail::packOne(packer, static_cast<Value const&>(*first));
  packer.endFrame();
}

// Reads a container frame through an insert iterator: each element is read
// into scratch and a copy of it is inserted, so the elements keep the order
// of the frame. Returns the iterator, standing after the last element
// inserted. An element that does not read ends the frame with the buffer's
// (or the element's) own failure; the elements before it stay inserted.
template <class InsertIterator, class Value>
InsertIterator unpack(Packer& packer, InsertIterator inserter, Value& scratch) {
  short magic = 0;
  short version = 0;
  packer.unpackFrame(magic, version);
  if (magic != Packer::STLPackMagic)
    Message::fatal("Packer::unpack(STL)", 0, "Bad magic number %d, expected %d.", int(magic),
                   int(Packer::STLPackMagic));
  if (version != Packer::STLPackVersion)
    Message::fatal("Packer::unpack(STL)", 0, "Bad version number %d, expected %d.", int(version),
                   int(Packer::STLPackVersion));
  int n = 0;
  packer.unpack(n);
  if (n < 0) Message::fatal("Packer::unpack(STL)", 0, "Bad element count %d.", n);
  for (int i = 0; i < n; ++i) {
    PackerDetail::unpackOne(packer, scratch);
    *inserter = scratch;
    ++inserter;
  }
  packer.endFrame();
  return inserter;
}

// The same with a scratch element of the container's value type.
template <class InsertIterator>
void unpack(Packer& packer, InsertIterator inserter) {
  typename InsertIterator::container_type::value_type scratch{};
  unpack(packer, inserter, scratch);
}

#endif
