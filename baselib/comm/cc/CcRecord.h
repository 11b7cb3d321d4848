#ifndef BASELIB_COMM_CC_CCRECORD_H
#define BASELIB_COMM_CC_CCRECORD_H

// The CC message frame and the in-memory message record that describes one
// message being sent or read. On the wire a message is a 16-byte header in
// the sender's byte order (magic, body length, code, type word) followed by
// the body. The type word is two 16-bit halves, the sequence number at the
// lower address and the type above it, each in the sender's order.
//
// A record is seven 32-bit words: the send method, the body's address (a
// machine address kept in words 1 and 2), then the four header words, which
// are therefore contiguous and can be written as they stand; the body
// follows in word 7 for records built for the single method and for queue
// copies. Records live in the base object's scratch element, in each
// socket's own element 33, and at the start of a caller's buffer sent with
// CC_DIRECT (the body then from its 29th byte).
//
//   int32_t* r = CcRecord::scratch(8);                  // scratch record of 8 words
//   CcRecord::setBody(r, r + CcRecord::body);
//   int16_t n = CcRecord::sequence(r[CcRecord::typeWord]);

#include <cstdint>
#include <cstring>

class CcRecord {
 public:
  static constexpr int32_t magic = 1234554321;
  static constexpr int32_t headerBytes = 16;
  static constexpr int32_t words = 7;
  static constexpr int32_t bodyOffset = 28;  // bytes from the record's start to its body

  enum Word : int32_t { method = 0, address = 1, magicWord = 3, nbytesWord = 4, codeWord = 5, typeWord = 6, body = 7 };
  enum Method : int32_t { single = 103, direct = 104, split = 105, writev = 107 };
  enum Type : int32_t { simple = 101, ss = 102, notice = 106 };

  // The body address kept in words 1 and 2.
  static char* bodyOf(int32_t const* record) {
    char* p = nullptr;
    std::memcpy(&p, record + address, sizeof p);
    return p;
  }
  // Keeps the body address in words 1 and 2.
  static void setBody(int32_t* record, void const* where) {
    char const* p = static_cast<char const*>(where);
    std::memcpy(record + address, &p, sizeof p);
  }
  // The header words (magic first) as the bytes that go on the wire.
  static char* header(int32_t* record) { return reinterpret_cast<char*>(record + magicWord); }

  // The signed 16-bit halves of a type word: the sequence at the lower address, the type above it.
  static int16_t sequence(int32_t type) { return half(type, 0); }
  static int16_t typeHalf(int32_t type) { return half(type, 1); }
  static int32_t withSequence(int32_t type, int32_t value) { return withHalf(type, 0, value); }
  static int32_t withType(int32_t type, int32_t value) { return withHalf(type, 1, value); }

  // The base object's scratch record with room for at least the words (its
  // contents kept when it grows); the address changes when it grows.
  static int32_t* scratch(int32_t leastWords);
  // The same as the workspace index of its first word.
  static int32_t scratchAt(int32_t leastWords);
  // The socket's own seven-word record (element 33).
  static int32_t* ofSocket(int32_t socket);

 private:
  static int16_t half(int32_t type, int k) {
    int16_t halves[2];
    std::memcpy(halves, &type, sizeof halves);
    return halves[k];
  }
  static int32_t withHalf(int32_t type, int k, int32_t value) {
    int16_t halves[2];
    std::memcpy(halves, &type, sizeof halves);
    halves[k] = static_cast<int16_t>(value);
    std::memcpy(&type, halves, sizeof type);
    return type;
  }
};

#endif
