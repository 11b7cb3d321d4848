#ifndef QVD_QVDBYTEREADER_H
#define QVD_QVDBYTEREADER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// A bounds-checked reader of the Qvd client's own little-endian files (the
// dictionary and the stored data sets). Every read checks what is left; the
// first short read sets the failure, after which every read gives zeros, so
// a decoder may read a whole record and test failed() once.
//
//   QvdByteReader in(data, size);
//   std::uint32_t n = in.u32();
//   if (in.failed()) ... // the bytes ended early
class QvdByteReader {
 public:
  QvdByteReader(std::uint8_t const* data, std::size_t size) : myData(data), mySize(size) {}

  // The next 1, 4 or 8 bytes as an unsigned little-endian number; 0 when they are missing.
  std::uint8_t u8() {
    std::uint8_t v = 0;
    take(&v, 1);
    return v;
  }
  std::uint32_t u32() {
    std::uint8_t b[4] = {0, 0, 0, 0};
    take(b, 4);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
  }
  std::uint64_t u64() {
    std::uint64_t const low = u32();
    std::uint64_t const high = u32();
    return low | (high << 32);
  }
  // A 32-bit code (stored as its unsigned bit pattern).
  int code() { return static_cast<int>(u32()); }
  // A 32-bit count or width that must fit an int; -1 (not a failure) when it does not.
  int size() {
    std::uint32_t const v = u32();
    return v > 0x7FFFFFFFu ? -1 : static_cast<int>(v);
  }
  // A 32-bit count of entries of at least minBytes each; false (failure) when
  // that many cannot fit in what remains, so nothing is reserved for them.
  bool count(std::size_t minBytes, std::uint32_t& n) {
    n = u32();
    if (myFailed || std::uint64_t(n) * minBytes > remaining()) {
      fail();
      return false;
    }
    return true;
  }
  // A text: a 16-bit length, then its bytes; refused (failure) when longer than
  // maxLength or holding a zero byte (texts are handed out as C strings).
  std::string text(std::size_t maxLength) {
    std::uint8_t b[2] = {0, 0};
    take(b, 2);
    std::size_t const length = std::size_t(b[0]) | (std::size_t(b[1]) << 8);
    if (myFailed) return std::string();
    if (length > remaining()) {
      fail();
      return std::string();
    }
    if (length > maxLength) {
      myBadText = true;
      fail();
      return std::string();
    }
    std::string s(reinterpret_cast<char const*>(myData + myPosition), length);
    if (s.find('\0') != std::string::npos) {
      myBadText = true;
      fail();
      return std::string();
    }
    myPosition += length;
    return s;
  }
  // Copies n bytes to target; fails (target zeroed) when fewer remain.
  void take(void* target, std::size_t n) {
    if (myFailed || n > remaining()) {
      fail();
      std::memset(target, 0, n);
      return;
    }
    if (n > 0) std::memcpy(target, myData + myPosition, n);
    myPosition += n;
  }
  // The address of the next n bytes, skipped; null (failure) when fewer remain.
  std::uint8_t const* skip(std::size_t n) {
    if (myFailed || n > remaining()) {
      fail();
      return nullptr;
    }
    std::uint8_t const* at = myData + myPosition;
    myPosition += n;
    return at;
  }

  std::size_t remaining() const { return myFailed ? 0 : mySize - myPosition; }
  std::size_t position() const { return myPosition; }
  bool failed() const { return myFailed; }
  // Whether the failure came from a text that was too long or held a zero byte.
  bool badText() const { return myBadText; }
  // Marks the input as refused (used for checks beyond lengths too).
  void fail() { myFailed = true; }

 private:
  std::uint8_t const* myData;
  std::size_t mySize;
  std::size_t myPosition = 0;
  bool myFailed = false;
  bool myBadText = false;
};

#endif
