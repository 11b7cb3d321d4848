#ifndef QVD_QVDBYTEWRITER_H
#define QVD_QVDBYTEWRITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The writing twin of QvdByteReader: appends little-endian numbers and
// length-prefixed texts to a byte vector.
//
//   QvdByteWriter out;
//   out.u32(7);
//   out.text("rev2");
//   std::vector<std::uint8_t> bytes = out.take();
class QvdByteWriter {
 public:
  void u8(std::uint8_t v) { myBytes.push_back(v); }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) myBytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
  }
  void code(int v) { u32(static_cast<std::uint32_t>(v)); }
  // A 16-bit length, then the bytes; texts longer than 65535 bytes are cut.
  void text(std::string const& s) {
    std::size_t const length = s.size() > 0xFFFF ? 0xFFFF : s.size();
    myBytes.push_back(static_cast<std::uint8_t>(length & 0xFF));
    myBytes.push_back(static_cast<std::uint8_t>(length >> 8));
    myBytes.insert(myBytes.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(length));
  }
  void bytes(void const* data, std::size_t n) {
    std::uint8_t const* p = static_cast<std::uint8_t const*>(data);
    myBytes.insert(myBytes.end(), p, p + n);
  }
  // Overwrites 8 bytes at position with v (for lengths known only at the end).
  void patchU64(std::size_t position, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) myBytes[position + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }

  std::size_t size() const { return myBytes.size(); }
  std::vector<std::uint8_t>& bytes() { return myBytes; }
  std::vector<std::uint8_t> take() { return std::move(myBytes); }

 private:
  std::vector<std::uint8_t> myBytes;
};

#endif
