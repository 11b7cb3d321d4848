#include "model/Packer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <utility>
#include <vector>

#include "client/CommChan.h"
#include "utility/ByteSwap.h"
#include "utility/DataType.h"
#include "utility/UtlExcept.h"
#include "utility/hDate.h"
#include "utility/hString.h"

const short Packer::STLPackMagic = 67;
const short Packer::STLPackVersion = 1;
const std::int64_t Packer::placedArrayBytes = 65536;

namespace {

const std::int32_t kHeaderBytes = 16;
const std::int32_t kMagic = 40506070;
const std::int32_t kVersion = 1;
// The largest message or buffer, short of the signed 32-bit limit.
const std::int64_t kLimit = 2100000000;
// An address-of entry keeps, after its count, the address and a byte count;
// on the wire the values take their place.
const std::int64_t kAddressExtra = std::int64_t(sizeof(void const*)) + 4;
// Bytes of a date record: invalid flag, then the 32-bit seconds.
const std::int64_t kDateBytes = 5;
// Received payloads above this are taken in growing pieces, so that a header
// announcing more than the peer sends does not commit that much memory.
const std::int64_t kReceiveStep = std::int64_t(16) << 20;
const int kDrainPiece = 65536;
// Bytes taken from the channel at a time while a payload is received entry by
// entry: small enough that a piece converted to this byte order is still in
// the cache.
const std::int64_t kEntryPiece = std::int64_t(256) << 10;
// Bytes of the reference that stands in a received message for an array
// placed in a target's memory: tag, count, address and byte count.
const std::int64_t kPlacedReference = 5 + kAddressExtra;

// State machine: the state after each operation code (100 + column).
// 0: illegal; -1: the state stays; -2: "No more data to unpack."; -3: the
// information that a message was destroyed half done, then PACKDELETED.
const int kTransitions[6][8] = {
    // 100 101 102 103 104 105 106 107
    {2, 0, 4, 0, 0, 6, 0, 0},    // PACKINIT
    {2, 3, 0, 0, 0, -3, 0, 0},   // PACKPACKING
    {2, 3, 4, 4, 0, 6, 0, -1},   // PACKSENT
    {0, 4, 0, 4, 5, -3, 4, -1},  // PACKUNPACKING
    {2, 5, 4, -2, 5, 6, 4, -1},  // PACKUNPACKED
    {0, 0, 0, 0, 0, 0, 0, 0},    // PACKDELETED
};

char const* const kStateNames[6] = {"PACKINIT",      "PACKPACKING",  "PACKSENT",
                                    "PACKUNPACKING", "PACKUNPACKED", "PACKDELETED"};

enum Operation {
  opWrite = 100,
  opPrepare = 101,
  opReceive = 102,
  opRead = 103,
  opDiscard = 104,
  opDestroy = 105,
  opFirst = 106,
  opTag = 107
};

int clampInt(std::int64_t v) {
  if (v > 2147483647) return 2147483647;
  if (v < -2147483647 - 1) return -2147483647 - 1;
  return int(v);
}

std::int32_t get32(unsigned char const* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

std::int32_t reversed(std::int32_t v) {
  int r = v;
  hUtl::swapBytes(r);
  return r;
}

}  // namespace

// One entry as it stands in the buffer.
struct Packer::Entry {
  int tag = 0;
  int base = 0;  // type code without the array and address flags
  bool isArray = false;
  bool isAddress = false;
  std::int64_t count = 0;         // elements
  std::int64_t data = 0;          // offset of the values in the buffer
  std::int64_t bytes = 0;         // bytes of the values in the buffer
  void const* address = nullptr;  // address-of entry: where the values are
  std::int64_t addressBytes = 0;
  std::int64_t next = 0;  // offset of the following entry
};

// Every read: announces it, finds the next entry (checked against the
// message), lets take check its tag and copy its values out, then stands
// after it. Returns what take returns.
template <class Take>
int Packer::myReadNext(bool addressHolder, char const* origin, Take&& take) {
  mySetMyState(opRead);
  Entry e = myPrepareNextEntry(addressHolder, origin);
  int result = take(e);
  myReadPosition = std::uint32_t(e.next);
  myEndCheck(origin);
  return result;
}

// --- construction -------------------------------------------------------------

Packer::Packer(int capacity) { setCapacity(capacity); }

Packer::Packer(int size, unsigned char const* buffer) : myState(PACKUNPACKING), myFromPeer(true) {
  if (buffer == nullptr || size < kHeaderBytes)
    myBadMessage("Packer::Packer", "Bad message: %d bytes cannot hold a message header (%d bytes).", size,
                 kHeaderBytes);
  std::int64_t bytes = (std::int64_t(size) + 3) & ~std::int64_t(3);
  myBuffer = static_cast<unsigned char*>(std::malloc(size_t(bytes)));
  if (myBuffer == nullptr) Message::fatal("Packer::Packer", 0, "Cannot allocate buffer of size %d.", size);
  myCapacity = std::int32_t(bytes);
  std::memcpy(myBuffer, buffer, size_t(size));
  try {
    myFromBytes(size, "Packer::Packer");
  } catch (...) {
    myFree();
    throw;
  }
}

Packer::Packer(int size, unsigned char* buffer)
    : myCapacity(size), myBuffer(buffer), myState(PACKUNPACKING), myFromPeer(true), myAdopted(buffer) {
  try {
    if (buffer == nullptr || size < kHeaderBytes)
      myBadMessage("Packer::Packer", "Bad message: %d bytes cannot hold a message header (%d bytes).", size,
                   kHeaderBytes);
    myFromBytes(size, "Packer::Packer");
  } catch (...) {
    myFree();
    throw;
  }
}

namespace {

// A malloc'ed buffer of capacity bytes holding the first used bytes of
// buffer; null when there is no buffer.
unsigned char* copiedBuffer(unsigned char const* buffer, std::int32_t capacity, std::int32_t used, char const* origin) {
  if (buffer == nullptr) return nullptr;
  unsigned char* copy = static_cast<unsigned char*>(std::malloc(size_t(capacity)));
  if (copy == nullptr) Message::fatal(origin, 0, "Cannot allocate buffer of size %d.", capacity);
  if (used > 0) std::memcpy(copy, buffer, size_t(used));
  return copy;
}

}  // namespace

// The copy carries everything that describes the message it holds, the
// address-of bookkeeping and its origin included, so that a copy sends and
// reads exactly what the original would.
Packer::Packer(Packer const& other)
    : myMessageLength(other.myMessageLength),
      myWritePosition(other.myWritePosition),
      myState(other.myState),
      myReadPosition(other.myReadPosition),
      myFrameDepth(other.myFrameDepth),  // the reader's place goes with the read position
      myNAddressEntries(other.myNAddressEntries),
      myAddressBytes(other.myAddressBytes),
      myNEntries(other.myNEntries),
      myLastTag(other.myLastTag),
      myDataEnd(other.myDataEnd),
      myFromPeer(other.myFromPeer),
      myPlacedAt(other.myPlacedAt),
      myPlacedBytes(other.myPlacedBytes) {
  myBuffer = copiedBuffer(other.myBuffer, other.myCapacity, std::max(other.myWritePosition, other.myDataEnd),
                          "Packer::Packer");
  myCapacity = myBuffer ? other.myCapacity : 0;
}

Packer& Packer::operator=(Packer const& other) {
  if (this == &other) return *this;
  unsigned char* copy = copiedBuffer(other.myBuffer, other.myCapacity, std::max(other.myWritePosition, other.myDataEnd),
                                     "Packer::operator=");
  myFree();
  myBuffer = copy;
  myCapacity = copy ? other.myCapacity : 0;
  myMessageLength = other.myMessageLength;
  myWritePosition = other.myWritePosition;
  myState = other.myState;
  myReadPosition = other.myReadPosition;
  myNAddressEntries = other.myNAddressEntries;
  myAddressBytes = other.myAddressBytes;
  myNEntries = other.myNEntries;
  myDataEnd = other.myDataEnd;
  myFromPeer = other.myFromPeer;
  myPlacedAt = other.myPlacedAt;
  myPlacedBytes = other.myPlacedBytes;
  // The reader's place goes with the read position: open frames and last tag.
  myFrameDepth = other.myFrameDepth;
  myLastTag = other.myLastTag;
  return *this;
}

// Takes the other's message as a copy would, and leaves the other without
// a buffer in its first state, so that its end says nothing.
Packer& Packer::operator=(Packer&& other) noexcept {
  if (this == &other) return *this;
  myFree();
  myBuffer = std::exchange(other.myBuffer, nullptr);
  myAdopted = std::exchange(other.myAdopted, nullptr);
  myCapacity = std::exchange(other.myCapacity, 0);
  myMessageLength = std::exchange(other.myMessageLength, 0);
  myWritePosition = std::exchange(other.myWritePosition, 0);
  myState = std::exchange(other.myState, int(PACKINIT));
  myReadPosition = std::exchange(other.myReadPosition, 0u);
  myFrameDepth = std::exchange(other.myFrameDepth, 0);
  mySwap = std::exchange(other.mySwap, false);
  myNAddressEntries = std::exchange(other.myNAddressEntries, 0);
  myAddressBytes = std::exchange(other.myAddressBytes, 0);
  myNEntries = std::exchange(other.myNEntries, 0);
  myLastTag = std::exchange(other.myLastTag, 0);
  myDataEnd = std::exchange(other.myDataEnd, 0);
  myFromPeer = std::exchange(other.myFromPeer, false);
  myPlacedAt = std::exchange(other.myPlacedAt, 0);
  myPlacedBytes = std::exchange(other.myPlacedBytes, 0);
  return *this;
}

Packer::~Packer() {
  try {
    mySetMyState(opDestroy);
  } catch (...) {
    // A handler that raises on the notice cannot leave a destructor.
  }
  myFree();
}

void Packer::myFree() {
  if (myAdopted != nullptr)
    delete[] myAdopted;
  else
    std::free(myBuffer);
  myBuffer = nullptr;
  myAdopted = nullptr;
  myCapacity = 0;
}

// --- state machine --------------------------------------------------------------

void Packer::mySetMyState(int operation) {
  if (myState < PACKINIT || myState > PACKDELETED)
    Message::fatal("Packer::mySetMyState", 0, "Unknown current state %d.", myState);
  int column = operation - opWrite;
  int next = (column >= 0 && column < 8) ? kTransitions[myState - 1][column] : 0;
  char const* name = kStateNames[myState - 1];
  switch (next) {
    case 0:
      Message::fatal("Packer::mySetMyState", 0, "Illegal operation %d for state %s.", operation, name);
    case -1:
      return;
    case -2:
      Message::fatal("Packer::mySetMyState", 0, "No more data to unpack.");
    case -3:
      myState = PACKDELETED;
      Message::info("Packer::mySetMyState", 0, "Packer object deleted while in %s state.", name);
      return;
    default:
      myState = next;
  }
}

// --- buffer -----------------------------------------------------------------------

void Packer::setCapacity(int capacity) {
  char const* origin = "Packer::setCapacity";
  if (capacity < 0) Message::fatal(origin, 0, "Capacity cannot be negative, %d was supplied.", capacity);
  std::int32_t used = myWritePosition != 0 ? myWritePosition : myDataEnd;
  if (myBuffer != nullptr && std::int64_t(capacity) + kHeaderBytes < used)
    Message::fatal(origin, 0, "Cannot set capacity to less than already used.Used=%d Supplied=%d.", used, capacity);
  if (capacity > kLimit) Message::fatal(origin, 0, "Cannot allocate buffer of size %d.", capacity);
  std::int64_t bytes = (std::int64_t(capacity) + kHeaderBytes + 3) & ~std::int64_t(3);
  unsigned char* grown = nullptr;
  if (myBuffer == nullptr) {
    grown = static_cast<unsigned char*>(std::malloc(size_t(bytes)));
  } else if (myAdopted != nullptr) {
    grown = static_cast<unsigned char*>(std::malloc(size_t(bytes)));
    if (grown != nullptr) {
      if (used > 0) std::memcpy(grown, myAdopted, size_t(used));
      delete[] myAdopted;
      myAdopted = nullptr;
      myBuffer = nullptr;
    }
  } else {
    // realloc can extend in place or move the pages of a large block
    // without copying them, so growth by steps stays cheap.
    grown = static_cast<unsigned char*>(std::realloc(myBuffer, size_t(bytes)));
  }
  if (grown == nullptr) Message::fatal(origin, 0, "Cannot allocate buffer of size %d.", capacity);
  myBuffer = grown;
  myCapacity = std::int32_t(bytes);
}

int Packer::getCapacity() const { return myCapacity - kHeaderBytes; }

void Packer::myCheckCapacity(std::int64_t bytes) {
  std::int64_t needed = std::int64_t(myWritePosition) + bytes + 5;
  // The message as sent must fit as well: address-of entries send their values.
  std::int64_t wireExtra = std::max<std::int64_t>(0, myAddressBytes - kAddressExtra * myNAddressEntries);
  if (needed > kLimit || needed + wireExtra > kLimit)
    Message::fatal("Packer::myCheckCapacity", 0, "Packer cannot handle >2gig. Has %d, wanted another %d.",
                   myWritePosition, clampInt(bytes));
  if (myCapacity >= needed) return;
  std::int64_t target = needed + std::min<std::int64_t>(needed / 2, 100000);
  if (target > kLimit) {
    target = needed + 1000;
    if (target > kLimit) target = needed;
  }
  setCapacity(int(target));
}

void Packer::getBuffer(unsigned char const** buffer, int& length, int tag) {
  myPrepare(tag, "Packer::getBuffer");
  if (myMessageLength == 0) {
    *buffer = nullptr;
    length = 0;
    return;
  }
  myFlattenAddresses();
  *buffer = myBuffer;
  length = myMessageLength;
}

std::ostream& Packer::dumpBytes(std::ostream& out) {
  myPrepare(0, "Packer::dumpBytes");
  myFlattenAddresses();
  for (std::int32_t i = 0; i < myMessageLength; ++i) {
    if (i % 10 == 0) out << '\n';
    out << " 0x" << std::hex << int(myBuffer[i]) << ",";
  }
  out << std::dec;
  return out;
}

// --- writing ------------------------------------------------------------------------

// Announces a new entry of the given payload bytes and makes room for it; the
// first entry after a send or a read starts a new message.
void Packer::myStartEntry(std::int64_t payloadBytes) {
  mySetMyState(opWrite);
  if (myWritePosition == 0) {
    myWritePosition = kHeaderBytes;
    myNAddressEntries = 0;
    myAddressBytes = 0;
    myNEntries = 0;
    myFrameDepth = 0;
    myFromPeer = false;
    myDataEnd = 0;
    myPlacedAt = 0;
    myPlacedBytes = 0;
  }
  myCheckCapacity(payloadBytes);
  ++myNEntries;
}

namespace {

void put8(unsigned char* buffer, std::int32_t& at, int value) { buffer[at++] = static_cast<unsigned char>(value); }

void put32(unsigned char* buffer, std::int32_t& at, std::int32_t value) {
  std::memcpy(buffer + at, &value, 4);
  at += 4;
}

void putBytes(unsigned char* buffer, std::int32_t& at, void const* values, std::int64_t n) {
  if (n > 0) std::memcpy(buffer + at, values, size_t(n));
  at += std::int32_t(n);
}

// A date record: the invalid flag, then the seconds.
void putDate(unsigned char* buffer, std::int32_t& at, hDate const& date) {
  put8(buffer, at, date.isValid() ? 0 : 1);
  put32(buffer, at, std::int32_t(date.getSeconds()));
}

// An array entry counts its elements in a signed 32-bit word.
void checkArrayCount(unsigned int n) {
  if (n > 2147483647u) Message::fatal("Packer::myAddData", 0, "Requested array count (%d) was invalid.", int(n));
}

}  // namespace

void Packer::myAddData(int type, void const* values, std::int64_t count, std::int64_t bytes) {
  char const* origin = "Packer::myAddData";
  if (bytes < 0 || bytes > 2147483647)
    Message::fatal(origin, 0, "Requested number of bytes (%d) was invalid.", clampInt(bytes < 0 ? bytes : -1));
  if (count < 0 || count > 2147483647)
    Message::fatal(origin, 0, "Requested array count (%d) was invalid.", clampInt(count < 0 ? count : -1));
  myStartEntry(bytes);
  if (count == 0 && bytes > 0) {
    put8(myBuffer, myWritePosition, type);
  } else {
    put8(myBuffer, myWritePosition, type | 128);
    put32(myBuffer, myWritePosition, std::int32_t(count));
  }
  putBytes(myBuffer, myWritePosition, values, bytes);
}

void Packer::myAddAddressOf(int type, void const* values, unsigned int n, int elementSize) {
  std::int64_t bytes = std::int64_t(n) * elementSize;
  if (bytes > 2147483647) Message::fatal("Packer::myAddData", 0, "Requested number of bytes (%d) was invalid.", -1);
  if (n > 2147483647u) Message::fatal("Packer::myAddData", 0, "Requested array count (%d) was invalid.", -1);
  myStartEntry(kAddressExtra);
  // The values as sent must fit in a message too.
  std::int64_t wire = std::int64_t(myWritePosition) + 5 + kAddressExtra - kAddressExtra * (myNAddressEntries + 1) +
                      myAddressBytes + bytes;
  if (wire > kLimit)
    Message::fatal("Packer::myCheckCapacity", 0, "Packer cannot handle >2gig. Has %d, wanted another %d.",
                   myWritePosition, clampInt(bytes));
  put8(myBuffer, myWritePosition, type | 192);
  put32(myBuffer, myWritePosition, std::int32_t(n));
  std::memcpy(myBuffer + myWritePosition, &values, sizeof values);
  myWritePosition += std::int32_t(sizeof values);
  put32(myBuffer, myWritePosition, std::int32_t(bytes));
  ++myNAddressEntries;
  myAddressBytes += bytes;
}

template <class T>
void Packer::myPackArray(int type, T const* values, unsigned int n) {
  checkArrayCount(n);
  myAddData(type, values, n, std::int64_t(n) * std::int64_t(sizeof(T)));
}

void Packer::pack(char value) { myAddData(hCHAR8, &value, 0, 1); }
void Packer::pack(signed char value) { myAddData(hINT8, &value, 0, 1); }
void Packer::pack(unsigned char value) { myAddData(hUINT8, &value, 0, 1); }
void Packer::pack(short value) { myAddData(hINT16, &value, 0, sizeof value); }
void Packer::pack(unsigned short value) { myAddData(hUINT16, &value, 0, sizeof value); }
void Packer::pack(int value) { myAddData(hINT32, &value, 0, sizeof value); }
void Packer::pack(unsigned int value) { myAddData(hUINT32, &value, 0, sizeof value); }
void Packer::pack(long long value) { myAddData(hINT64, &value, 0, sizeof value); }
void Packer::pack(unsigned long long value) { myAddData(hUINT64, &value, 0, sizeof value); }
void Packer::pack(float value) { myAddData(hFLOAT32, &value, 0, sizeof value); }
void Packer::pack(double value) { myAddData(hFLOAT64, &value, 0, sizeof value); }

void Packer::packBool(bool value) {
  unsigned char byte = value ? 1 : 0;
  myAddData(hBOOL8, &byte, 0, 1);
}

void Packer::pack(hString const& text) {
  int n = text.length();
  if (n == 0)
    myAddData(hCHAR8, nullptr, 0, 0);
  else
    myAddData(hCHAR8, text.c_str(), std::int64_t(n) + 1, std::int64_t(n) + 1);
}

void Packer::pack(hDate const& date) {
  unsigned char record[kDateBytes];
  std::int32_t at = 0;
  putDate(record, at, date);
  myAddData(hDATE, record, 0, kDateBytes);
}

void Packer::pack(Packable const& object) { object.pack(*this); }

void Packer::pack(char const* values, unsigned int n) { myPackArray(hCHAR8, values, n); }
void Packer::pack(signed char const* values, unsigned int n) { myPackArray(hINT8, values, n); }
void Packer::pack(unsigned char const* values, unsigned int n) { myPackArray(hUINT8, values, n); }
void Packer::pack(short const* values, unsigned int n) { myPackArray(hINT16, values, n); }
void Packer::pack(unsigned short const* values, unsigned int n) { myPackArray(hUINT16, values, n); }
void Packer::pack(int const* values, unsigned int n) { myPackArray(hINT32, values, n); }
void Packer::pack(unsigned int const* values, unsigned int n) { myPackArray(hUINT32, values, n); }
void Packer::pack(long long const* values, unsigned int n) { myPackArray(hINT64, values, n); }
void Packer::pack(unsigned long long const* values, unsigned int n) { myPackArray(hUINT64, values, n); }
void Packer::pack(float const* values, unsigned int n) { myPackArray(hFLOAT32, values, n); }
void Packer::pack(double const* values, unsigned int n) { myPackArray(hFLOAT64, values, n); }

void Packer::packBool(bool const* values, unsigned int n) {
  std::vector<unsigned char> bytes(n);
  for (unsigned int i = 0; i < n; ++i) bytes[i] = values[i] ? 1 : 0;
  myPackArray(hBOOL8, bytes.data(), n);
}

// Each text goes out up to its first NUL and a terminator, as a reader takes
// it back; a text holding a NUL would otherwise split into two.
void Packer::pack(hString const* texts, unsigned int n) {
  checkArrayCount(n);
  std::vector<std::int32_t> lengths(n);
  std::int64_t bytes = n;
  for (unsigned int i = 0; i < n; ++i) {
    lengths[i] = std::int32_t(std::strlen(texts[i].c_str()));
    bytes += lengths[i];
  }
  myStartEntry(bytes);
  put8(myBuffer, myWritePosition, hSTRING | 128);
  put32(myBuffer, myWritePosition, std::int32_t(n));
  for (unsigned int i = 0; i < n; ++i) {
    putBytes(myBuffer, myWritePosition, texts[i].c_str(), lengths[i]);
    put8(myBuffer, myWritePosition, 0);
  }
}

void Packer::pack(hDate const* dates, unsigned int n) {
  checkArrayCount(n);
  myStartEntry(kDateBytes * n);
  put8(myBuffer, myWritePosition, hDATE | 128);
  put32(myBuffer, myWritePosition, std::int32_t(n));
  for (unsigned int i = 0; i < n; ++i) putDate(myBuffer, myWritePosition, dates[i]);
}

void Packer::packAddressOf(char const* values, unsigned int n) { myAddAddressOf(hCHAR8, values, n, 1); }
void Packer::packAddressOf(signed char const* values, unsigned int n) { myAddAddressOf(hINT8, values, n, 1); }
void Packer::packAddressOf(unsigned char const* values, unsigned int n) { myAddAddressOf(hUINT8, values, n, 1); }
void Packer::packAddressOf(short const* values, unsigned int n) { myAddAddressOf(hINT16, values, n, 2); }
void Packer::packAddressOf(unsigned short const* values, unsigned int n) { myAddAddressOf(hUINT16, values, n, 2); }
void Packer::packAddressOf(int const* values, unsigned int n) { myAddAddressOf(hINT32, values, n, 4); }
void Packer::packAddressOf(unsigned int const* values, unsigned int n) { myAddAddressOf(hUINT32, values, n, 4); }
void Packer::packAddressOf(long long const* values, unsigned int n) { myAddAddressOf(hINT64, values, n, 8); }
void Packer::packAddressOf(unsigned long long const* values, unsigned int n) { myAddAddressOf(hUINT64, values, n, 8); }
void Packer::packAddressOf(float const* values, unsigned int n) { myAddAddressOf(hFLOAT32, values, n, 4); }
void Packer::packAddressOf(double const* values, unsigned int n) { myAddAddressOf(hFLOAT64, values, n, 8); }

void Packer::packFrame(short magic, short version) {
  myStartEntry(4);
  put8(myBuffer, myWritePosition, hPACKFRAME);
  std::memcpy(myBuffer + myWritePosition, &magic, 2);
  std::memcpy(myBuffer + myWritePosition + 2, &version, 2);
  myWritePosition += 4;
  ++myFrameDepth;
}

void Packer::endFrame() {
  char const* origin = "Packer::endFrame";
  if (myState == PACKPACKING) {
    myStartEntry(0);
    put8(myBuffer, myWritePosition, hENDFRAME);
    --myFrameDepth;
    return;
  }
  if (myState != PACKUNPACKING) Message::fatal(origin, 0, "State must be packing or unpacking");
  myReadNext(true, origin, [&](Entry const& e) {
    if (e.tag != hENDFRAME)
      Message::fatal(origin, 0, "Mismatched data type. Data is %d, asked for %d.", e.tag, int(hENDFRAME));
    --myFrameDepth;
    return 0;
  });
}

// --- preparing and sending ---------------------------------------------------------

void Packer::myWriteHeader(int tag) {
  std::int32_t words[4] = {kMagic, kVersion, myMessageLength - kHeaderBytes, tag};
  std::memcpy(myBuffer, words, sizeof words);
}

void Packer::myPrepare(int tag, char const* origin) {
  mySetMyState(opPrepare);
  if (myWritePosition == 0) return;
  if (myFrameDepth != 0) Message::fatal(origin, 0, "Number of packframes does not match endframes");
  myDataEnd = myWritePosition;
  myMessageLength = std::int32_t(std::int64_t(myWritePosition) - kAddressExtra * myNAddressEntries + myAddressBytes);
  myWritePosition = 0;
  myWriteHeader(tag);
}

// Rewrites the address-of entries of a prepared local message into ordinary
// arrays holding their values, so that the buffer is the message as sent.
void Packer::myFlattenAddresses() {
  if ((myNAddressEntries == 0 && myPlacedAt == 0) || myWritePosition != 0) return;
  std::int64_t bytes = (std::int64_t(myMessageLength) + 3) & ~std::int64_t(3);
  unsigned char* flat = static_cast<unsigned char*>(std::malloc(size_t(bytes)));
  if (flat == nullptr) Message::fatal("Packer::getBuffer", 0, "Cannot allocate buffer of size %d.", myMessageLength);
  std::memcpy(flat, myBuffer, kHeaderBytes);
  std::int32_t at = kHeaderBytes;
  std::int64_t from = kHeaderBytes;
  while (from < myDataEnd) {
    Entry e = myReadEntry(from, true, "Packer::getBuffer");
    if (e.isAddress) {
      put8(flat, at, e.tag & ~64);
      put32(flat, at, std::int32_t(e.count));
      putBytes(flat, at, e.address, e.addressBytes);
    } else {
      putBytes(flat, at, myBuffer + from, e.next - from);
    }
    from = e.next;
  }
  if (at != myMessageLength) {
    std::free(flat);
    Message::fatal("Packer::getBuffer", 0, "Amount of data processed does not equal the expected amount (%d:%d)!", at,
                   myMessageLength);
  }
  myFree();
  myBuffer = flat;
  myCapacity = std::int32_t(bytes);
  myDataEnd = myMessageLength;
  myNAddressEntries = 0;
  myAddressBytes = 0;
  myPlacedAt = 0;
  myPlacedBytes = 0;
}

int Packer::send(CommChan* channel, int tag) {
  myPrepare(tag, "Packer::send");
  if (channel == nullptr) return CommChan::OK;
  if (myNAddressEntries == 0 && myPlacedAt == 0) return channel->sendUInt8(myBuffer, myMessageLength);
  int status = channel->sendUInt8(myBuffer, kHeaderBytes);
  if (status != CommChan::OK) return status;
  return mySendWalk(*channel);
}

// Sends the entries of a message holding address-of entries: runs of
// ordinary entries as they stand, each address-of entry as an array whose
// values are read from the caller's memory.
int Packer::mySendWalk(CommChan& channel) {
  int status = CommChan::OK;
  std::int64_t at = kHeaderBytes;
  std::int64_t run = at;
  // A received message (with a placed array) is sent whole; a written one
  // entry by entry as counted.
  for (std::int32_t i = 0; (myFromPeer || i < myNEntries) && at < myDataEnd; ++i) {
    Entry e = myReadEntry(at, true, "Packer::send");
    if (e.isAddress) {
      if (at > run) {
        status = channel.sendUInt8(myBuffer + run, int(at - run));
        if (status != CommChan::OK) return status;
      }
      unsigned char head[5];
      std::int32_t n = 0;
      put8(head, n, e.tag & ~64);
      put32(head, n, std::int32_t(e.count));
      status = channel.sendUInt8(head, 5);
      if (status != CommChan::OK) return status;
      if (e.addressBytes > 0) {
        status = channel.sendUInt8(static_cast<unsigned char const*>(e.address), int(e.addressBytes));
        if (status != CommChan::OK) return status;
      }
      run = e.next;
    }
    at = e.next;
  }
  if (at > run) status = channel.sendUInt8(myBuffer + run, int(at - run));
  if (at != myDataEnd)
    Message::fatal("Packer::send", 0, "Amount of data processed does not equal the expected amount (%s:%d)!",
                   hString::number(static_cast<long long>(at)).c_str(), myDataEnd);
  return status;
}

// --- receiving -------------------------------------------------------------------------

int Packer::receive(CommChan& channel, ArrayTarget* target) {
  char const* origin = "Packer::receive";
  mySetMyState(opReceive);
  if (myCapacity < kHeaderBytes) setCapacity(1000);
  myMessageLength = 0;
  myDataEnd = 0;
  myWritePosition = 0;
  myFrameDepth = 0;
  myReadPosition = kHeaderBytes;
  myNAddressEntries = 0;
  myAddressBytes = 0;
  myNEntries = 0;
  myLastTag = 0;
  myFromPeer = true;
  myPlacedAt = 0;
  myPlacedBytes = 0;
  // A message that cannot be taken leaves nothing to read.
  auto failed = [this]() {
    myState = PACKUNPACKED;
    myMessageLength = 0;
    myDataEnd = 0;
    myPlacedAt = 0;
  };
  int words[4];
  int status = channel.receiveInt32(words, 4);
  if (status != CommChan::OK) {
    failed();
    return status;
  }
  if (words[0] == kMagic) {
    mySwap = false;
  } else if (reversed(words[0]) == kMagic) {
    mySwap = true;
  } else {
    failed();
    Message::fatal(origin, 0, "Bad message received. Magic was %d expected %d.", words[0], kMagic);
  }
  if (words[1] != kVersion && reversed(words[1]) != kVersion) {
    failed();
    Message::fatal(origin, 0, "Bad version received.");
  }
  std::int32_t payload = mySwap ? reversed(words[2]) : words[2];
  std::int32_t tag = mySwap ? reversed(words[3]) : words[3];
  // The whole message's length (header and payload) must fit its 32-bit field.
  if (payload < 0 || payload > std::numeric_limits<std::int32_t>::max() - kHeaderBytes) {
    failed();
    Message::fatal(origin, 0, "Bad message received. Payload length was %d.", payload);
  }
  myDataEnd = kHeaderBytes;
  // The channel reversed the header when the peer's order differs; a magic
  // still reversed after that means the message is in the order the channel
  // did not expect. Either way the entries are in the other order.
  bool const convert = channel.getSwap() != mySwap;
  // The header is there while the payload comes: a target may ask for the tag.
  myMessageLength = kHeaderBytes + payload;
  myWriteHeader(tag);

  if (payload <= kLimit && (convert || target != nullptr)) {
    try {
      status = myReceiveEntries(channel, payload, convert, target, origin);
    } catch (...) {
      failed();
      throw;
    }
    if (status != CommChan::OK) {
      failed();
      return status;
    }
  } else {
    // The payload: at once up to a step, else in pieces that double the
    // buffer, so that memory follows the bytes actually received. A payload
    // beyond what a buffer can hold is refused at once (and drained).
    std::int64_t got = 0;
    while (got < payload) {
      std::int64_t want;
      if (got == 0)
        want = payload > kLimit ? payload : std::min<std::int64_t>(payload, kReceiveStep);
      else
        want = std::min<std::int64_t>(payload, 2 * got);
      try {
        if (myCapacity < kHeaderBytes + want) setCapacity(int(want));
      } catch (UtlExcept const&) {
        failed();
        Message::info(origin, 0,
                      "Ran out of memory allocating buffer of %d bytes. Press OK, but it might take a while to tidy "
                      "up, be patient.",
                      payload);
        myDrain(channel, payload - got);
        throw;
      }
      status = channel.receiveUInt8(myBuffer + kHeaderBytes + got, int(want - got));
      if (status != CommChan::OK) {
        failed();
        return status;
      }
      got = want;
      myDataEnd = std::int32_t(kHeaderBytes + got);
    }
  }
  myMessageLength = kHeaderBytes + payload;
  // The buffer keeps the message and little more (a larger one from an
  // earlier message is given back).
  std::int64_t const held = std::max<std::int64_t>(myDataEnd, kHeaderBytes);
  if (myCapacity != ((held + 3) & ~std::int64_t(3)) && (myCapacity > 2 * held || held > myCapacity))
    setCapacity(int(held - kHeaderBytes));
  myWriteHeader(tag);
  myReadPosition = kHeaderBytes;
  return CommChan::OK;
}

void Packer::myGrowForReceive(std::int64_t bytes, std::int64_t limit, CommChan& channel, std::int32_t payload,
                              std::int64_t left, char const* origin) {
  if (myCapacity >= bytes) return;
  // Doubling, so that a payload that comes in many pieces is not copied
  // over and over, and never beyond what the message can still need.
  std::int64_t grown = std::min(std::max(bytes, 2 * std::int64_t(myCapacity)), limit);
  try {
    setCapacity(int(std::max(grown, bytes) - kHeaderBytes));
  } catch (UtlExcept const&) {
    Message::info(origin, 0,
                  "Ran out of memory allocating buffer of %d bytes. Press OK, but it might take a while to tidy up, "
                  "be patient.",
                  payload);
    myDrain(channel, left);
    throw;
  }
}

namespace {

// The bytes of one unit that the conversion to this byte order reverses in
// the values of an entry of the type; 0: none (bytes, texts, dates apart).
int swapUnit(int base) {
  switch (base) {
    case hINT16:
    case hUINT16:
    case hPACKFRAME:
      return 2;
    case hINT32:
    case hUINT32:
    case hFLOAT32:
      return 4;
    case hINT64:
    case hUINT64:
    case hFLOAT64:
      return 8;
    default:
      return 0;
  }
}

bool isNumber(int base) { return swapUnit(base) != 0 && base != hPACKFRAME; }

}  // namespace

// The payload is taken entry by entry as it arrives. The numbers of a
// message in the other byte order are reversed piece by piece while the
// piece is still in the cache. The first numeric array of at least
// placedArrayBytes for which target gives memory goes from the channel
// straight into that memory; a reference to it takes its place in the
// buffer. Offsets in the buffer then run behind those of the message by
// the bytes the reference saves (shift).
int Packer::myReceiveEntries(CommChan& channel, std::int64_t payload, bool convert, ArrayTarget* target,
                             char const* origin) {
  std::int64_t const wireEnd = kHeaderBytes + payload;
  std::int64_t wire = kHeaderBytes;   // the next byte of the message to come
  std::int64_t local = kHeaderBytes;  // the end of the bytes held
  std::int64_t shift = 0;             // message offset minus buffer offset
  std::int64_t at = kHeaderBytes;     // the next entry, in the buffer
  bool placed = target == nullptr;
  int status = CommChan::OK;
  char const* pastEnd = "Bad message: entry at byte %d runs past the end of the message (%d bytes).";

  // Takes up to n more bytes of the message into the buffer.
  auto take = [&](std::int64_t n) {
    n = std::min(n, wireEnd - wire);
    if (n <= 0) return true;
    myGrowForReceive(local + n, wireEnd - shift, channel, std::int32_t(payload), wireEnd - wire, origin);
    status = channel.receiveUInt8(myBuffer + local, int(n));
    if (status != CommChan::OK) return false;
    local += n;
    wire += n;
    myDataEnd = std::int32_t(local);
    return true;
  };
  // Holds the buffer up to end: false on a failed receive (status), fatal
  // when the message ends before.
  auto hold = [&](std::int64_t end, std::int64_t entry) {
    while (local < end) {
      if (wire >= wireEnd) myBadMessage(origin, pastEnd, entry + shift, wireEnd);
      if (!take(std::max(end - local, kEntryPiece))) return false;
    }
    return true;
  };

  while (at + shift < wireEnd) {
    if (!hold(at + 1, at)) return status;
    int const tag = myBuffer[at];
    if ((tag & 96) == 64)
      myBadMessage(origin, "Bad message: address-of entry at byte %d of a message of %d bytes.", at + shift, wireEnd);
    bool const isArray = (tag & 128) != 0;
    int const base = tag & 127;
    std::int64_t const head = isArray ? 5 : 1;
    if (!hold(at + head, at)) return status;
    std::int64_t count = base == hENDFRAME ? 0 : base == hPACKFRAME ? 2 : 1;
    if (isArray) {
      if (convert) hUtl::swapBytes(myBuffer + at + 1, 1, 4);
      count = get32(myBuffer + at + 1);
      if (count < 0) myBadMessage(origin, "Bad message: negative count %d at byte %d.", count, at + shift);
    }
    std::int64_t const data = at + head;
    if (isArray && base == hSTRING) {
      // Texts one after another, each ended by a NUL inside the message.
      std::int64_t p = data;
      for (std::int64_t i = 0; i < count; ++i) {
        for (;;) {
          void const* nul = p < local ? std::memchr(myBuffer + p, 0, size_t(local - p)) : nullptr;
          if (nul != nullptr) {
            p = static_cast<unsigned char const*>(nul) - myBuffer + 1;
            break;
          }
          if (!hold(local + 1, at)) return status;
        }
      }
      at = p;
      continue;
    }
    std::int64_t const size = myWireElementSize(base);
    if (isArray && size == 0 && count > 0)
      myBadMessage(origin, "Bad message: array of %d elements of a type without size at byte %d.", count, at + shift);
    std::int64_t const bytes = count * size;
    std::int64_t const end = data + bytes;
    if (end + shift > wireEnd) myBadMessage(origin, pastEnd, at + shift, wireEnd);

    if (isArray && !placed && bytes >= placedArrayBytes && isNumber(base)) {
      void* into = target->place(base, count);
      if (into != nullptr) {
        placed = true;
        unsigned char* to = static_cast<unsigned char*>(into);
        int const unit = convert ? swapUnit(base) : 0;
        std::int64_t got = std::min(local, end) - data;
        if (got > 0) std::memcpy(to, myBuffer + data, size_t(got));
        std::int64_t const tail = local - std::min(local, end);  // held bytes after the array
        std::int64_t swapped = 0;
        for (;;) {
          if (unit > 0) {
            std::int64_t const upTo = got / unit * unit;
            if (upTo > swapped) hUtl::swapBytes(to + swapped, int((upTo - swapped) / unit), unit);
            swapped = upTo;
          }
          if (got >= bytes) break;
          std::int64_t const n = unit > 0 ? std::min(bytes - got, kEntryPiece) : bytes - got;
          status = channel.receiveUInt8(to + got, int(n));
          if (status != CommChan::OK) return status;
          got += n;
          wire += n;
        }
        // The reference stands where the array began; what was read after the
        // array moves up behind it.
        std::int32_t put = std::int32_t(at);
        put8(myBuffer, put, base | 192);
        put32(myBuffer, put, std::int32_t(count));
        std::memcpy(myBuffer + put, &into, sizeof into);
        put += std::int32_t(sizeof into);
        put32(myBuffer, put, std::int32_t(bytes));
        if (tail > 0) std::memmove(myBuffer + put, myBuffer + end, size_t(tail));
        myPlacedAt = std::int32_t(at);
        myPlacedBytes = bytes;
        shift += end - put;
        at = put;
        local = at + tail;
        myDataEnd = std::int32_t(local);
        continue;
      }
    }

    // The entry in the buffer, its numbers converted piece by piece.
    int const unit = convert ? swapUnit(base) : 0;
    std::int64_t swapped = data;
    for (;;) {
      if (unit > 0) {
        std::int64_t const upTo = data + (std::min(local, end) - data) / unit * unit;
        if (upTo > swapped) hUtl::swapBytes(myBuffer + swapped, int((upTo - swapped) / unit), unit);
        swapped = upTo;
      }
      if (local >= end) break;
      if (!take(kEntryPiece)) return status;
    }
    if (convert && base == hDATE)
      for (std::int64_t i = 0; i < count; ++i) hUtl::swapBytes(myBuffer + data + kDateBytes * i + 1, 1, 4);
    at = end;
  }
  return CommChan::OK;
}

void Packer::myDrain(CommChan& channel, std::int64_t bytes) {
  std::vector<unsigned char> piece(kDrainPiece);
  while (bytes > 0) {
    int n = int(std::min<std::int64_t>(bytes, kDrainPiece));
    if (channel.receiveUInt8(piece.data(), n) != CommChan::OK) return;
    bytes -= n;
  }
}

// A message given as bytes: checks the header, converts a message of the
// other byte order and leaves it ready for reading with a native header.
void Packer::myFromBytes(int size, char const* origin) {
  std::int32_t words[4];
  std::memcpy(words, myBuffer, sizeof words);
  if (words[0] == kMagic)
    mySwap = false;
  else if (reversed(words[0]) == kMagic)
    mySwap = true;
  else
    Message::fatal(origin, 0, "Bad message received. Magic was %d expected %d.", words[0], kMagic);
  if (words[1] != kVersion && reversed(words[1]) != kVersion) Message::fatal(origin, 0, "Bad version received.");
  std::int32_t payload = mySwap ? reversed(words[2]) : words[2];
  if (payload < 0 || payload > size - kHeaderBytes)
    myBadMessage(origin, "Bad message: the header announces %d bytes of entries but %d follow.", payload,
                 size - kHeaderBytes);
  myMessageLength = kHeaderBytes + payload;
  myDataEnd = myMessageLength;
  myReadPosition = kHeaderBytes;
  myPlacedAt = 0;
  if (mySwap) {
    mySwapWalk(origin);
    myWriteHeader(reversed(words[3]));
  }
}

// Reverses in place every number of a message written in the other byte
// order: array counts, 16-, 32- and 64-bit values, frame magic and version,
// the seconds of dates. Texts and bytes stay as they are.
void Packer::mySwapWalk(char const* origin) {
  std::int64_t at = kHeaderBytes;
  while (at < myDataEnd) {
    int tag = myBuffer[at];
    if ((tag & 96) == 64)
      myBadMessage(origin, "Bad message: address-of entry at byte %d of a message of %d bytes.", at, myDataEnd);
    if (tag & 128) {
      if (at + 5 > myDataEnd)
        myBadMessage(origin, "Bad message: entry at byte %d runs past the end of the message (%d bytes).", at,
                     myDataEnd);
      hUtl::swapBytes(myBuffer + at + 1, 1, 4);
    }
    Entry e = myReadEntry(at, false, origin);
    unsigned char* values = myBuffer + e.data;
    switch (e.base) {
      case hINT16:
      case hUINT16:
      case hPACKFRAME:
        hUtl::swapBytes(values, int(e.bytes / 2), 2);
        break;
      case hINT32:
      case hUINT32:
      case hFLOAT32:
        hUtl::swapBytes(values, int(e.bytes / 4), 4);
        break;
      case hINT64:
      case hUINT64:
      case hFLOAT64:
        hUtl::swapBytes(values, int(e.bytes / 8), 8);
        break;
      case hDATE:
        for (std::int64_t i = 0; i < e.count; ++i) hUtl::swapBytes(values + kDateBytes * i + 1, 1, 4);
        break;
      default:
        break;
    }
    at = e.next;
  }
  myReadPosition = kHeaderBytes;
}

// --- reading -------------------------------------------------------------------------------

void Packer::myBadMessage(char const* origin, char const* format, std::int64_t a, std::int64_t b) const {
  Message::fatal(origin, 0, format, clampInt(a), clampInt(b));
}

std::int64_t Packer::myWireElementSize(int base) const {
  switch (base) {
    case hDATE:
      return kDateBytes;
    case hENDFRAME:
      return 0;
    case hPACKFRAME:
      return 2;
    default:
      return hUtl::dataTypeSize(static_cast<DataType>(base));
  }
}

// Parses the entry at offset at. Every part of it must lie inside the
// message; a message from outside may not hold address-of entries.
Packer::Entry Packer::myReadEntry(std::int64_t at, bool addressHolder, char const* origin) const {
  char const* pastEnd = "Bad message: entry at byte %d runs past the end of the message (%d bytes).";
  std::int64_t end = myDataEnd;
  if (at >= end) myBadMessage(origin, pastEnd, at, end);
  Entry e;
  e.tag = myBuffer[at];
  std::int64_t p = at + 1;
  e.isAddress = (e.tag & 96) == 64;
  if (e.isAddress) {
    // The one reference a message from outside may hold is the one receive
    // left for a placed array.
    if (myFromPeer && (myPlacedAt == 0 || at != myPlacedAt))
      myBadMessage(origin, "Bad message: address-of entry at byte %d of a message of %d bytes.", at, end);
    if (!addressHolder)
      Message::fatal("Packer::myPrepareNextEntry", 0, "Address of element found but no address holder supplied");
    if (p + 4 + kAddressExtra > end) myBadMessage(origin, pastEnd, at, end);
    e.isArray = true;
    e.base = e.tag & 63;
    e.count = get32(myBuffer + p);
    std::memcpy(&e.address, myBuffer + p + 4, sizeof e.address);
    e.addressBytes = get32(myBuffer + p + 4 + sizeof e.address);
    e.data = p + 4 + kAddressExtra;
    e.next = e.data;
    return e;
  }
  e.isArray = (e.tag & 128) != 0;
  e.base = e.tag & 127;
  if (e.isArray) {
    if (p + 4 > end) myBadMessage(origin, pastEnd, at, end);
    e.count = get32(myBuffer + p);
    if (e.count < 0) myBadMessage(origin, "Bad message: negative count %d at byte %d.", e.count, at);
    p += 4;
  } else {
    e.count = e.base == hENDFRAME ? 0 : e.base == hPACKFRAME ? 2 : 1;
  }
  e.data = p;
  if (e.isArray && e.base == hSTRING) {
    // Texts one after another, each ended by a NUL inside the message.
    if (e.count > end - p) myBadMessage(origin, pastEnd, at, end);
    for (std::int64_t i = 0; i < e.count; ++i) {
      void const* nul = std::memchr(myBuffer + p, 0, size_t(end - p));
      if (nul == nullptr) myBadMessage(origin, pastEnd, at, end);
      p = static_cast<unsigned char const*>(nul) - myBuffer + 1;
    }
    e.bytes = p - e.data;
  } else {
    std::int64_t size = myWireElementSize(e.base);
    // Elements of no size would let a count claim any number of values
    // that the message never has to carry.
    if (e.isArray && size == 0 && e.count > 0)
      myBadMessage(origin, "Bad message: array of %d elements of a type without size at byte %d.", e.count, at);
    e.bytes = e.count * size;
    if (e.bytes > end - p) myBadMessage(origin, pastEnd, at, end);
  }
  e.next = e.data + e.bytes;
  return e;
}

Packer::Entry Packer::myPrepareNextEntry(bool addressHolder, char const* origin) {
  if (myReadPosition == 0) myReadPosition = kHeaderBytes;
  if (std::int64_t(myReadPosition) >= myDataEnd) Message::fatal(origin, 0, "No more data to unpack.");
  Entry e = myReadEntry(myReadPosition, addressHolder, origin);
  myLastTag = static_cast<unsigned char>(e.tag);
  return e;
}

void Packer::myEndCheck(char const* origin) {
  if (std::int64_t(myReadPosition) < myDataEnd) return;
  myState = PACKUNPACKED;
  if (myFrameDepth != 0) Message::fatal(origin, 0, "Number of packframes does not match endframes");
}

namespace {

[[noreturn]] void mismatched(int found, int asked) {
  Message::fatal("Packer::myGetData", 0, "Mismatched data type. Data is %s, asked for %s.",
                 hUtl::dataTypeName(found).c_str(), hUtl::dataTypeName(asked).c_str());
}

// The tag of an entry read by type, its address flag aside.
void checkTag(int tag, int asked) {
  if ((tag & ~64) != asked) mismatched(tag, asked);
}

void getDate(unsigned char const* record, hDate& date) {
  date.setSeconds(get32(record + 1));
  if (record[0] & 1) date.setInvalid();
}

}  // namespace

template <class T>
void Packer::myUnpackScalar(int type, T& value) {
  myReadNext(true, "Packer::myGetData", [&](Entry const& e) {
    if ((e.tag & ~64) != type || e.bytes != std::int64_t(sizeof(T))) mismatched(e.tag, type);
    std::memcpy(&value, myBuffer + e.data, sizeof(T));
    return 0;
  });
}

template <class T>
int Packer::myUnpackArray(int type, T* values) {
  return myReadNext(true, "Packer::myGetData", [&](Entry const& e) {
    checkTag(e.tag, type | 128);
    std::int64_t bytes = e.count * std::int64_t(sizeof(T));
    void const* from = e.isAddress ? e.address : myBuffer + e.data;
    // Values that receive placed where they are asked for are there already.
    if (bytes > 0 && from != values) std::memcpy(values, from, size_t(bytes));
    return int(e.count);
  });
}

void Packer::unpack(char& value) { myUnpackScalar(hCHAR8, value); }
void Packer::unpack(signed char& value) { myUnpackScalar(hINT8, value); }
void Packer::unpack(unsigned char& value) { myUnpackScalar(hUINT8, value); }
void Packer::unpack(short& value) { myUnpackScalar(hINT16, value); }
void Packer::unpack(unsigned short& value) { myUnpackScalar(hUINT16, value); }
void Packer::unpack(int& value) { myUnpackScalar(hINT32, value); }
void Packer::unpack(unsigned int& value) { myUnpackScalar(hUINT32, value); }
void Packer::unpack(long long& value) { myUnpackScalar(hINT64, value); }
void Packer::unpack(unsigned long long& value) { myUnpackScalar(hUINT64, value); }
void Packer::unpack(float& value) { myUnpackScalar(hFLOAT32, value); }
void Packer::unpack(double& value) { myUnpackScalar(hFLOAT64, value); }

void Packer::unpackBool(bool& value) {
  unsigned char byte = 0;
  myUnpackScalar(hBOOL8, byte);
  value = byte == 1;
}

void Packer::unpack(hString& text) {
  char const* origin = "Packer::unpack(hString)";
  myReadNext(false, origin, [&](Entry const& e) {
    if (e.tag != (hCHAR8 | 128))
      Message::fatal(origin, 0, "Mismatched data type. Data is %d, should be hARRAYOF|hCHAR8.", e.tag);
    // The text ends at its first NUL, and at the latest with its count.
    char const* chars = reinterpret_cast<char const*>(myBuffer + e.data);
    void const* nul = e.count > 0 ? std::memchr(chars, 0, size_t(e.count)) : nullptr;
    std::int64_t n = nul ? static_cast<char const*>(nul) - chars : e.count;
    text = n > 0 ? hString(int(n), chars) : hString();
    return 0;
  });
}

void Packer::unpack(hDate& date) {
  myReadNext(true, "Packer::myGetData", [&](Entry const& e) {
    checkTag(e.tag, hDATE);
    getDate(myBuffer + e.data, date);
    return 0;
  });
}

void Packer::unpack(Packable& object) { object.unpack(*this); }

int Packer::unpack(char* values) { return myUnpackArray(hCHAR8, values); }
int Packer::unpack(signed char* values) { return myUnpackArray(hINT8, values); }
int Packer::unpack(unsigned char* values) { return myUnpackArray(hUINT8, values); }
int Packer::unpack(short* values) { return myUnpackArray(hINT16, values); }
int Packer::unpack(unsigned short* values) { return myUnpackArray(hUINT16, values); }
int Packer::unpack(int* values) { return myUnpackArray(hINT32, values); }
int Packer::unpack(unsigned int* values) { return myUnpackArray(hUINT32, values); }
int Packer::unpack(long long* values) { return myUnpackArray(hINT64, values); }
int Packer::unpack(unsigned long long* values) { return myUnpackArray(hUINT64, values); }
int Packer::unpack(float* values) { return myUnpackArray(hFLOAT32, values); }
int Packer::unpack(double* values) { return myUnpackArray(hFLOAT64, values); }

int Packer::unpackBool(bool* values) {
  return myReadNext(true, "Packer::myGetData", [&](Entry const& e) {
    checkTag(e.tag, hBOOL8 | 128);
    unsigned char const* bytes = myBuffer + e.data;
    for (std::int64_t i = 0; i < e.count; ++i) values[i] = bytes[i] == 1;
    return int(e.count);
  });
}

int Packer::unpack(hString* texts) {
  char const* origin = "Packer::unpack(string array)";
  return myReadNext(true, origin, [&](Entry const& e) {
    if (e.tag != (hSTRING | 128))
      Message::fatal(origin, 0, "Mismatched data type. Data is %s, asked for hSTRING|ARRAYOF.",
                     hUtl::dataTypeName(e.tag).c_str());
    // myReadEntry has found every terminator inside the message.
    char const* p = reinterpret_cast<char const*>(myBuffer + e.data);
    for (std::int64_t i = 0; i < e.count; ++i) {
      size_t n = std::strlen(p);
      texts[i] = n > 0 ? hString(int(n), p) : hString();
      p += n + 1;
    }
    return int(e.count);
  });
}

int Packer::unpack(hDate* dates) {
  char const* origin = "Packer::unpack(date array)";
  return myReadNext(true, origin, [&](Entry const& e) {
    if (e.tag != (hDATE | 128))
      Message::fatal(origin, 0, "Mismatched data type. Data is %s, asked for hDATE|ARRAYOF.",
                     hUtl::dataTypeName(e.tag).c_str());
    for (std::int64_t i = 0; i < e.count; ++i) getDate(myBuffer + e.data + kDateBytes * i, dates[i]);
    return int(e.count);
  });
}

void Packer::unpackFrame(short& magic, short& version) {
  char const* origin = "Packer::unpackFrame";
  myReadNext(true, origin, [&](Entry const& e) {
    if (e.tag != hPACKFRAME)
      Message::fatal(origin, 0, "Mismatched data type. Data is %d, asked for %d.", e.tag, int(hPACKFRAME));
    std::memcpy(&magic, myBuffer + e.data, 2);
    std::memcpy(&version, myBuffer + e.data + 2, 2);
    return 0;
  });
  ++myFrameDepth;
}

bool Packer::next() {
  if (myState == PACKUNPACKED) return false;
  myReadNext(true, "Packer::next", [&](Entry const& e) {
    if (e.tag == hPACKFRAME) ++myFrameDepth;
    if (e.tag == hENDFRAME) --myFrameDepth;
    return 0;
  });
  return myState == PACKUNPACKING;
}

// Skips the rest of the innermost frame being read, up to and including its
// frame end, nested frames included. The frames open at the call are counted
// by the reader's frame depth, so the skip ends at the right frame end also
// when the last entry read closed a nested frame. With no frame open, the
// next entry is skipped (a whole frame when it opens one).
void Packer::skipFrame() {
  try {
    if (myState == PACKUNPACKED) return;
    if (myFrameDepth <= 0) {
      next();
      if (myLastTag != hPACKFRAME) return;
    }
    int const target = myFrameDepth - 1;
    while (myState != PACKUNPACKED && myFrameDepth > target) next();
  } catch (UtlExcept const&) {
    // A read that fails (past the end of the message) ends the skip.
  }
}

int Packer::getNextDataType() {
  if (myState != PACKSENT && myState != PACKUNPACKING) return 0;
  std::int64_t at = myReadPosition == 0 ? kHeaderBytes : myReadPosition;
  if (at >= myDataEnd) return 0;
  // A placed array reads as the array it was.
  if (myFromPeer && at == myPlacedAt && myPlacedAt != 0) return myBuffer[at] & ~64;
  return myBuffer[at];
}

void const* Packer::getNextPlacedArray() {
  if (myState != PACKUNPACKING || myPlacedAt == 0) return nullptr;
  std::int64_t at = myReadPosition == 0 ? kHeaderBytes : myReadPosition;
  if (at != myPlacedAt) return nullptr;
  void const* address = nullptr;
  std::memcpy(&address, myBuffer + at + 5, sizeof address);
  return address;
}

int Packer::getNElements() {
  if (myState != PACKSENT && myState != PACKUNPACKING) return 0;
  std::int64_t at = myReadPosition == 0 ? kHeaderBytes : myReadPosition;
  if (at >= myDataEnd) return 0;
  return int(myReadEntry(at, true, "Packer::getNElements").count);
}

int Packer::getNRemainingBytes() {
  if (myState != PACKSENT && myState != PACKUNPACKING) return 0;
  std::int64_t at = myReadPosition == 0 ? kHeaderBytes : myReadPosition;
  if (at >= myDataEnd) return 0;
  std::int64_t left = myDataEnd - at;
  // A placed array still to come counts with the bytes it had in the message.
  if (myFromPeer && myPlacedAt != 0 && at <= myPlacedAt) left += myPlacedBytes + 5 - kPlacedReference;
  return clampInt(left);
}

void Packer::first() {
  mySetMyState(opFirst);
  myFrameDepth = 0;
  myReadPosition = kHeaderBytes;
  myLastTag = 0;
}

void Packer::discard() {
  mySetMyState(opDiscard);
  myFrameDepth = 0;
}

int Packer::getMessageTag() {
  mySetMyState(opTag);
  return get32(myBuffer + 12);
}
