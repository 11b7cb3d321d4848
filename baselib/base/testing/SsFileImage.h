#ifndef BASELIB_BASE_TESTING_SSFILEIMAGE_H
#define BASELIB_BASE_TESTING_SSFILEIMAGE_H

// Test support: builds structure files word by word, in either word width
// (4-byte layout of the 32-bit workspace, 8-byte layout of the 64-bit one)
// and either byte order, so that tests can read files written on a machine
// of the other byte order, compare the writer's output with a layout made
// by hand, and spoil files on purpose. Positions count words from 1.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class SsFileImage {
 public:
  // width 4 or 8; otherOrder writes every number in the other byte order.
  SsFileImage(int width, bool otherOrder) : myWidth(width), myOther(otherOrder) {}

  int width() const { return myWidth; }
  // The position the next record takes.
  int64_t next() const { return myNext; }

  // Reserves a structure record of length words with its own position, the
  // length and the owner's position; its code table follows at once.
  int64_t structure(std::vector<int> const& codes, int64_t owner) {
    int64_t length = static_cast<int64_t>(codes.size());
    int64_t at = reserve(length);
    set(at, at);
    set(at + 1, length);
    set(at + 2, owner);
    set(at + 3, codeTable(codes, at));
    return at;
  }

  // Element k of the structure at position.
  void element(int64_t structure, int32_t k, int64_t value) { set(structure + k, value); }

  // Element k as the raw bits of a value of that width (reals).
  template <typename T>
  void bits(int64_t structure, int32_t k, T value) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "4 or 8 bytes");
    uint64_t raw = 0;
    std::memcpy(&raw, &value, sizeof value);
    put(structure + k, 0, raw, sizeof(T));
  }

  // A double of the 4-byte layout over elements k and k + 1, its 8 bytes in the writer's order.
  void doubleElement(int64_t structure, int32_t k, double value) {
    uint64_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(raw >> (8 * (myOther ? 7 - i : i)));
    place(structure + k, 0, bytes, 8);
  }

  // An array record (type, size word, owner, data words): its position.
  int64_t array(int64_t type, int64_t size, std::vector<int64_t> const& data, int64_t owner) {
    int64_t at = reserve(static_cast<int64_t>(data.size()) + 3);
    set(at, type);
    set(at + 1, size);
    set(at + 2, owner);
    for (size_t i = 0; i < data.size(); ++i) set(at + 3 + static_cast<int64_t>(i), data[i]);
    return at;
  }

  // An array record of 4-byte items (the packed arrays of the 8-byte
  // layout, or any array of the 4-byte layout): its position.
  int64_t packed(int64_t type, int64_t size, std::vector<uint32_t> const& items, int64_t owner) {
    int64_t words = (static_cast<int64_t>(items.size()) * 4 + myWidth - 1) / myWidth;
    int64_t at = reserve(words + 3);
    set(at, type);
    set(at + 1, size);
    set(at + 2, owner);
    for (size_t i = 0; i < items.size(); ++i) put(at + 3, static_cast<int64_t>(4 * i), items[i], 4);
    return at;
  }

  // A text record: the reference to it (its first data word).
  int64_t text(std::string const& chars, int64_t owner) {
    int64_t words = (static_cast<int64_t>(chars.size()) + myWidth - 1) / myWidth + 1;
    int64_t at = reserve(words + 3);
    set(at, -4);
    set(at + 1, myWidth == 8 ? words : words + 3);
    set(at + 2, owner);
    set(at + 3, static_cast<int64_t>(chars.size()));
    place(at + 4, 0, chars.data(), chars.size());
    return at + 3;
  }

  // A word as a number in the image's order.
  void set(int64_t position, int64_t value) { put(position, 0, static_cast<uint64_t>(value), myWidth); }

  // The file's bytes.
  std::string const& bytes() const { return myBytes; }
  // Bytes of the file changed by hand (spoiling).
  std::string& image() { return myBytes; }

 private:
  int64_t reserve(int64_t words) {
    int64_t at = myNext;
    myNext += words;
    size_t needed = static_cast<size_t>((myNext - 1) * myWidth);
    if (myBytes.size() < needed) myBytes.resize(needed, '\0');
    return at;
  }

  int64_t codeTable(std::vector<int> const& codes, int64_t owner) {
    std::vector<uint32_t> words((codes.size() + 7) / 8, 0);
    for (size_t k = 0; k < codes.size(); ++k)
      words[k / 8] |= static_cast<uint32_t>(codes[k]) << (28 - 4 * (k % 8));
    int64_t data = myWidth == 8 ? (static_cast<int64_t>(words.size()) + 1) / 2 : static_cast<int64_t>(words.size());
    return packed(-8, myWidth == 8 ? data : data + 3, words, owner) + 3;
  }

  // width bytes of value at byte offset within the word at position.
  void put(int64_t position, int64_t offset, uint64_t value, int width) {
    unsigned char bytes[8];
    for (int i = 0; i < width; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * (myOther ? width - 1 - i : i)));
    place(position, offset, bytes, static_cast<size_t>(width));
  }

  void place(int64_t position, int64_t offset, void const* data, size_t count) {
    size_t at = static_cast<size_t>((position - 1) * myWidth + offset);
    if (myBytes.size() < at + count) myBytes.resize(at + count, '\0');
    std::memcpy(&myBytes[at], data, count);
  }

  int myWidth;
  bool myOther;
  int64_t myNext = 1;
  std::string myBytes;
};

#endif
