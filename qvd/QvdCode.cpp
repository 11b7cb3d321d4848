/*
 * Converts between texts of up to four characters and 32-bit codes, with the first character in
 * the most significant byte. It also builds dictionary keys that drop the characters other than
 * ASCII letters and digits, or cut the text at the first of them.
 */
#include "qvd/QvdCode.h"

namespace qvd {

namespace {

// Joins four bytes big-endian. A first byte of 0x80 or more gives a value above INT_MAX, which the
// cast turns negative.
int fromBytes(unsigned char const* bytes) {
  std::uint32_t const value = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
                              (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
  return static_cast<int>(value);
}

bool isAsciiLetterOrDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

int packCode(char const* text) {
  unsigned char bytes[4] = {0, 0, 0, 0};
  if (text != nullptr)
    for (int i = 0; i < 4 && text[i] != '\0'; ++i) bytes[i] = static_cast<unsigned char>(text[i]);
  return fromBytes(bytes);
}

std::string codeText(int code) {
  std::uint32_t const value = static_cast<std::uint32_t>(code);
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    char const c = static_cast<char>((value >> shift) & 0xFF);
    // Stops at the first zero byte, so 0x41004200 gives "A" and the later 0x42 is dropped.
    if (c == '\0') break;
    text += c;
  }
  return text;
}

std::string quotedCode(int code) { return "'" + codeText(code) + "'"; }

int dictionaryKey(char const* text, bool cut) {
  unsigned char bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  if (text != nullptr)
    for (int i = 0; i < 7 && text[i] != '\0'; ++i) bytes[i] = static_cast<unsigned char>(text[i]);
  for (int i = 0; i < 8; ++i) {
    if (bytes[i] == 0 || isAsciiLetterOrDigit(bytes[i])) continue;
    // For "A-B", cut keeps only 0x41 (0x41000000); without cut only the '-' becomes zero
    // (0x41004200).
    if (cut) {
      for (int j = i; j < 8; ++j) bytes[j] = 0;
      break;
    }
    bytes[i] = 0;
  }
  return fromBytes(bytes);
}

}  // namespace qvd
