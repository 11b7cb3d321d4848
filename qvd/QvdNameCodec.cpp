/*
 * Encodes a name byte by byte, keeping plain bytes and turning each other byte into '%' and the
 * hex digits of its high and low four bits.
 */
#include "qvd/QvdNameCodec.h"

namespace {

bool plain(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
}

}  // namespace

std::string QvdNameCodec::encode(std::string const& name) {
  // No non-empty name encodes to a lone "%", since each '%' produced is followed by two digits.
  if (name.empty()) return "%";
  static char const digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(name.size());
  for (char c : name) {
    unsigned char const u = static_cast<unsigned char>(c);
    if (plain(u)) {
      text += c;
    } else {
      text += '%';
      text += digits[u >> 4];
      text += digits[u & 15];
    }
  }
  return text;
}
