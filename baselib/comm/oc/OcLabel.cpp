// Label lines of the operator daemon's label file.
#include "baselib/comm/oc/OcLabel.h"

#include <cstdio>
#include <string>

#include "baselib/base/FixedText.h"

namespace {

// The layout of a line: the third and fourth texts at most 12 characters,
// the fifth at most 20, the integers at most 3, 3 and 5 digits; every other
// text at most ocLabelTextWidth characters.
static_assert(ocLabelTextWidth == 128, "the width in the layouts");
// Every %s has a width so that a word can never overrun its buffer. 128 fits buffers of
// ocLabelTextWidth+1, 12 fits the third and fourth fields, and 20 fits the fifth. The widths on %d
// also split long digit runs: "123456789012345678901234" gives the fifth field 20 digits, 123 to
// the sixth and 4 to the seventh.
char const* const kEleven = "%128s %128s %12s %12s %20s %3d %128s %128s %3d %128s %128s";
char const* const kTwelve = "%128s %128s %12s %12s %20s %3d %128s %128s %3d %128s %128s %5d";

// The number of fields read (0 for a line without any).
int32_t scan(char const* line, char* t[9], int32_t* f6, int32_t* f9, int32_t* f12) {
  // sscanf returns EOF, which is negative, when the input ends before the first conversion, as on
  // an empty line. That is reported as 0 fields.
  int n = f12 == nullptr
              ? std::sscanf(line, kEleven, t[0], t[1], t[2], t[3], t[4], f6, t[5], t[6], f9, t[7], t[8])
              : std::sscanf(line, kTwelve, t[0], t[1], t[2], t[3], t[4], f6, t[5], t[6], f9, t[7], t[8], f12);
  return n < 0 ? 0 : n;
}

int32_t byValue(char const* line, char* f1, char* f2, char* f3, char* f4, char* f5, int32_t* f6, char* f7, char* f8,
                int32_t* f9, char* f10, char* f11, int32_t* f12) {
  // Zeroed first so that a line with fewer than twelve fields leaves the twelfth at 0.
  if (f12 != nullptr) *f12 = 0;
  char* t[9] = {f1, f2, f3, f4, f5, f7, f8, f10, f11};
  // A null line is read as empty, giving 0 fields and leaving every other output as it was.
  return scan(line == nullptr ? "" : line, t, f6, f9, f12);
}

// The field positions of the nine texts.
constexpr int32_t kTextPosition[9] = {1, 2, 3, 4, 5, 7, 8, 10, 11};

int32_t byReference(char const* line, int32_t lineLength, char* const fields[9], int32_t const lengths[9],
                    int32_t* f6, int32_t* f9, int32_t* f12) {
  if (f12 != nullptr) *f12 = 0;
  // Reading goes into zeroed buffers of the widest width rather than into the caller's fields,
  // whose lengths can be shorter (6 in the test). The result is copied back cut to length, so
  // "VOLUME-LONG" becomes "VOLUME".
  char read[9][ocLabelTextWidth + 1] = {};
  char* t[9];
  for (int k = 0; k < 9; ++k) t[k] = read[k];
  // The lineLength characters become a terminated string, which sscanf needs.
  std::string text = FixedText::whole(line, lineLength);
  int32_t n = scan(text.c_str(), t, f6, f9, f12);
  // Only texts at positions up to n are copied. With n 3, f1 to f3 are filled and f4 onward keep
  // their old contents.
  for (int k = 0; k < 9 && kTextPosition[k] <= n; ++k) FixedText::fill(fields[k], lengths[k], std::string(read[k]));
  return n;
}

}  // namespace

extern "C" {

int32_t OC_getlabel2(char const* line, char* f1, char* f2, char* f3, char* f4, char* f5, int32_t* f6, char* f7,
                     char* f8, int32_t* f9, char* f10, char* f11, int32_t* f12) {
  return byValue(line, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12);
}

int32_t OC_getlabel(char const* line, char* f1, char* f2, char* f3, char* f4, char* f5, int32_t* f6, char* f7,
                    char* f8, int32_t* f9, char* f10, char* f11) {
  return byValue(line, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, nullptr);
}

int32_t oc_getlabel2_(char const* line, char* f1, char* f2, char* f3, char* f4, char* f5, int32_t* f6, char* f7,
                      char* f8, int32_t* f9, char* f10, char* f11, int32_t* f12, int32_t lineLength, int32_t l1,
                      int32_t l2, int32_t l3, int32_t l4, int32_t l5, int32_t l7, int32_t l8, int32_t l10,
                      int32_t l11) {
  // The nine texts in field order, skipping the integer positions 6, 9 and 12, as scan expects.
  char* const fields[9] = {f1, f2, f3, f4, f5, f7, f8, f10, f11};
  int32_t const lengths[9] = {l1, l2, l3, l4, l5, l7, l8, l10, l11};
  return byReference(line, lineLength, fields, lengths, f6, f9, f12);
}

int32_t oc_getlabel_(char const* line, char* f1, char* f2, char* f3, char* f4, char* f5, int32_t* f6, char* f7,
                     char* f8, int32_t* f9, char* f10, char* f11, int32_t lineLength, int32_t l1, int32_t l2,
                     int32_t l3, int32_t l4, int32_t l5, int32_t l7, int32_t l8, int32_t l10, int32_t l11) {
  char* const fields[9] = {f1, f2, f3, f4, f5, f7, f8, f10, f11};
  int32_t const lengths[9] = {l1, l2, l3, l4, l5, l7, l8, l10, l11};
  return byReference(line, lineLength, fields, lengths, f6, f9, nullptr);
}

}  // extern "C"
