#ifndef QVD_QVDFORMAT_H
#define QVD_QVDFORMAT_H

#include <cstddef>
#include <cstdint>
#include <string>

// A value format of the Qvd client: a format code with the width of one
// value. INT (32-bit integer), FLT (32-bit float) and DBL (64-bit float) are
// numbers, PAR marks an attribute held as a parameter set, and every other
// code is a fixed-width character field (CHAR, CH16, CH32, CH64, STR, with
// the widths the dictionary gives them). Stored values are little-endian;
// the caller's buffers hold native values, and character values are fields
// of exactly the format's width, padded with zero bytes (a full field has
// no terminating zero).
//
// Conversions: between the three numbers in any direction (a float becomes
// an integer to the nearest, halves away from zero, saturated at the int
// range, NaN giving 0; a double beyond the float range becomes an infinity),
// and between character formats of any widths (cut or zero-padded). Numbers
// and characters do not convert into each other.
//
//   QvdFormat stored = QvdFormat::number(qvd::formatINT);
//   QvdFormat caller = QvdFormat::number(qvd::formatDBL);
//   QvdFormat::load(stored, bytes, caller, doubles, n, why);
namespace qvd {

constexpr int code4(char a, char b, char c, char d) {
  return static_cast<int>((std::uint32_t(static_cast<unsigned char>(a)) << 24) |
                          (std::uint32_t(static_cast<unsigned char>(b)) << 16) |
                          (std::uint32_t(static_cast<unsigned char>(c)) << 8) |
                          std::uint32_t(static_cast<unsigned char>(d)));
}

constexpr int formatINT = code4('I', 'N', 'T', 0);
constexpr int formatFLT = code4('F', 'L', 'T', 0);
constexpr int formatDBL = code4('D', 'B', 'L', 0);
constexpr int formatPAR = code4('P', 'A', 'R', 0);

}  // namespace qvd

class QvdFormat {
 public:
  enum Kind { unknown, int32, float32, float64, characters, parameterSet };

  QvdFormat() = default;
  QvdFormat(int code, int width) : myCode(code), myWidth(width) {}
  // INT, FLT or DBL with its natural width; other codes give an unknown format.
  static QvdFormat number(int code);

  // The kind a code stands for: the three numbers and PAR by their codes,
  // 0 unknown, any other code characters.
  static Kind kindOf(int code);
  // The width a kind requires: 4, 4, 8 for the numbers, 0 for PAR, -1 for
  // characters (any width from 1 to maxCharacterWidth) and unknown.
  static int requiredWidth(Kind kind);
  static constexpr int maxCharacterWidth = 4096;
  // Whether width suits code (see requiredWidth).
  static bool widthFits(int code, int width);

  int code() const { return myCode; }
  int width() const { return myWidth; }
  Kind kind() const { return kindOf(myCode); }
  bool isNumber() const;
  bool isCharacters() const { return kind() == characters; }

  // Whether values of from can be converted into to (why says why not).
  static bool convertible(QvdFormat const& from, QvdFormat const& to, std::string& why);
  // Converts n stored (little-endian) values of from into the caller's buffer in to.
  static bool load(QvdFormat const& from, std::uint8_t const* stored, QvdFormat const& to, void* caller, std::size_t n,
                   std::string& why);
  // Converts n values of the caller's buffer in from into stored (little-endian) values of to.
  static bool store(QvdFormat const& from, void const* caller, QvdFormat const& to, std::uint8_t* stored,
                    std::size_t n, std::string& why);

 private:
  int myCode = 0;
  int myWidth = 0;
};

#endif
