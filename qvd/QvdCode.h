#ifndef QVD_QVDCODE_H
#define QVD_QVDCODE_H

#include <cstdint>
#include <string>

// Qvd codes: types, domains, attributes and formats are texts of up to four
// characters packed into a 32-bit integer, the first character in the most
// significant byte and missing characters as zero bytes ("TIME" is
// 0x54494D45, "INT" 0x494E5400, the wildcard "*" 0x2A000000). These helpers
// pack and unpack without consulting the dictionary (QvdDtTyp and its twins
// in Qvd.h do).
//
//   int code = qvd::packCode("TIME");      // 0x54494D45
//   std::string text = qvd::codeText(code); // "TIME"
namespace qvd {

// The first four characters of text (fewer when it is shorter), packed; 0 for null.
int packCode(char const* text);
inline int packCode(std::string const& text) { return packCode(text.c_str()); }

// The characters of code, most significant byte first, up to its first zero byte.
std::string codeText(int code);

// The text of code between single quotes, for messages ("'TIME'").
std::string quotedCode(int code);

// The wildcard code "*".
constexpr int wildcardCode = 0x2A000000;

// The packed form of a text whose first seven characters are copied into a
// zeroed eight-byte buffer; with cut, the text ends at its first character
// that is not an ASCII letter or digit, else every such character becomes a
// zero byte. The first four bytes form the code.
int dictionaryKey(char const* text, bool cut);

}  // namespace qvd

#endif
