#ifndef BASELIB_BASE_FIXEDTEXT_H
#define BASELIB_BASE_FIXEDTEXT_H

#include <cstdint>
#include <cstring>
#include <string>

// Helpers for the blank-padded, unterminated texts that the by-reference
// routines of the base library take: a pointer and a length passed apart.
namespace FixedText {

// The length without trailing blanks; 0 for a null pointer or a length <= 0.
inline int32_t trimmedLength(char const* text, int32_t length) {
  if (text == nullptr || length <= 0) return 0;
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

// The text without its trailing blanks.
inline std::string trimmed(char const* text, int32_t length) {
  return std::string(text ? text : "", static_cast<size_t>(trimmedLength(text, length)));
}

// The first length characters as they stand (nothing for a length <= 0).
inline std::string whole(char const* text, int32_t length) {
  if (text == nullptr || length <= 0) return std::string();
  return std::string(text, static_cast<size_t>(length));
}

// Copies value into the field, cut to it or blank padded.
inline void fill(char* field, int32_t fieldLength, char const* value, size_t valueLength) {
  if (field == nullptr || fieldLength <= 0) return;
  size_t n = valueLength < static_cast<size_t>(fieldLength) ? valueLength : static_cast<size_t>(fieldLength);
  if (n > 0) std::memcpy(field, value, n);
  std::memset(field + n, ' ', static_cast<size_t>(fieldLength) - n);
}

inline void fill(char* field, int32_t fieldLength, std::string const& value) {
  fill(field, fieldLength, value.data(), value.size());
}

}  // namespace FixedText

#endif
