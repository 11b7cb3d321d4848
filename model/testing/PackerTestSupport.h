#ifndef MODEL_TESTING_PACKERTESTSUPPORT_H
#define MODEL_TESTING_PACKERTESTSUPPORT_H

// Test support (included by tests only): messages written with a Packer and
// read back as bytes from a peer, and messages of a peer written by hand.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "model/Packer.h"
#include "utility/DataType.h"

// Golden byte arrays in tests are those of a little-endian sender.
inline bool littleEndianHost() {
  int one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// The whole message written into packer, prepared with tag; nothing when
// nothing was ever packed.
inline std::vector<unsigned char> messageBytes(Packer& packer, int tag = 0) {
  unsigned char const* buffer = nullptr;
  int length = 0;
  packer.getBuffer(&buffer, length, tag);
  return buffer ? std::vector<unsigned char>(buffer, buffer + length) : std::vector<unsigned char>();
}

// The entries of the message written into packer, without the header.
inline std::vector<unsigned char> payloadBytes(Packer& packer) {
  std::vector<unsigned char> all = messageBytes(packer);
  return std::vector<unsigned char>(all.begin() + 16, all.end());
}

// The message bytes of what fill packs into a new Packer.
template <class Fill>
std::vector<unsigned char> packedMessage(Fill fill) {
  Packer writer(64);
  fill(writer);
  return messageBytes(writer);
}

// A Packer reading a copy of the bytes (the constructor from a non-const
// buffer would adopt them).
inline Packer readerOf(std::vector<unsigned char> const& bytes) {
  return Packer(static_cast<int>(bytes.size()), static_cast<unsigned char const*>(bytes.data()));
}

// The message written into packer, read back as bytes received from a peer.
inline std::unique_ptr<Packer> received(Packer& packer) {
  unsigned char const* buffer = nullptr;
  int length = 0;
  packer.getBuffer(&buffer, length, 0);
  return std::make_unique<Packer>(length, buffer);
}

// The message (header and entries, as written in this host's byte order) as
// a peer of the other byte order writes it: every number reversed, texts and
// bytes as they are.
inline std::vector<unsigned char> inOtherOrder(std::vector<unsigned char> m) {
  auto reverse = [&m](std::size_t at, std::size_t size) {
    for (std::size_t i = 0; i < size / 2; ++i) std::swap(m[at + i], m[at + size - 1 - i]);
  };
  for (std::size_t word = 0; word < 4 && 4 * word + 4 <= m.size(); ++word) reverse(4 * word, 4);
  std::size_t at = 16;
  while (at < m.size()) {
    int const tag = m[at];
    bool const array = (tag & 128) != 0;
    int const base = tag & 127;
    std::int32_t count = base == hENDFRAME ? 0 : base == hPACKFRAME ? 2 : 1;
    std::size_t data = at + 1;
    if (array) {
      std::memcpy(&count, &m[at + 1], 4);
      reverse(at + 1, 4);
      data = at + 5;
    }
    if (array && base == hSTRING) {
      for (std::int32_t i = 0; i < count; ++i)
        data = std::size_t(std::find(m.begin() + long(data), m.end(), 0) - m.begin()) + 1;
      at = data;
      continue;
    }
    std::size_t const unit = base == hPACKFRAME ? 2 : base == hDATE ? 5 : std::size_t(hUtl::dataTypeSize(DataType(base)));
    for (std::int32_t i = 0; i < count; ++i) {
      if (base == hDATE)
        reverse(data + 5 * std::size_t(i) + 1, 4);
      else if (unit > 1)
        reverse(data + unit * std::size_t(i), unit);
    }
    at = data + unit * std::size_t(count);
  }
  return m;
}

// Writes entries by hand in either byte order, as a peer would, and wraps
// them in a header of the same order.
class PeerWriter {
 public:
  explicit PeerWriter(bool bigEndian) : myBig(bigEndian) {}
  // A writer in this host's byte order, or in the other one.
  static PeerWriter inHostOrder(bool otherOrder) { return PeerWriter(otherOrder == littleEndianHost()); }

  PeerWriter& u8(unsigned v) {
    myBytes.push_back(static_cast<unsigned char>(v));
    return *this;
  }
  PeerWriter& raw(std::vector<unsigned char> const& b) {
    myBytes.insert(myBytes.end(), b.begin(), b.end());
    return *this;
  }
  PeerWriter& text(char const* s) {
    for (; *s; ++s) u8(static_cast<unsigned char>(*s));
    return u8(0);
  }
  PeerWriter& n16(unsigned v) { return number(v, 2); }
  PeerWriter& n32(unsigned long long v) { return number(v, 4); }
  PeerWriter& n64(unsigned long long v) { return number(v, 8); }
  PeerWriter& f32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return number(v, 4);
  }
  PeerWriter& f64(double f) {
    std::uint64_t v;
    std::memcpy(&v, &f, 8);
    return number(v, 8);
  }
  std::vector<unsigned char> const& payload() const { return myBytes; }
  std::vector<unsigned char> message(int tag) const { return message(tag, myBytes.size()); }
  // A header announcing payloadLength bytes, whatever follows.
  std::vector<unsigned char> message(int tag, unsigned long long payloadLength) const {
    PeerWriter h(myBig);
    h.n32(40506070).n32(1).n32(payloadLength).n32(static_cast<unsigned>(tag));
    std::vector<unsigned char> all = h.myBytes;
    all.insert(all.end(), myBytes.begin(), myBytes.end());
    return all;
  }

 private:
  PeerWriter& number(unsigned long long v, int size) {
    for (int i = 0; i < size; ++i) {
      int shift = myBig ? 8 * (size - 1 - i) : 8 * i;
      myBytes.push_back(static_cast<unsigned char>(v >> shift));
    }
    return *this;
  }
  bool myBig;
  std::vector<unsigned char> myBytes;
};

#endif
