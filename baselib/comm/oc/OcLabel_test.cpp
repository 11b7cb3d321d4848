// Label lines of the operator daemon's label file.
#include "baselib/comm/oc/OcLabel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Fields {
  char t[9][ocLabelTextWidth + 1];
  int32_t f6 = -7, f9 = -7, f12 = -7;
  Fields() {
    for (auto& text : t) std::strcpy(text, "-");
  }
  int32_t parse(char const* line) {
    return OC_getlabel2(line, t[0], t[1], t[2], t[3], t[4], &f6, t[5], t[6], &f9, t[7], t[8], &f12);
  }
  std::string shown() const {
    return std::string(t[0]) + "|" + t[1] + "|" + t[2] + "|" + t[3] + "|" + t[4] + "|" + std::to_string(f6) + "|" +
           t[5] + "|" + t[6] + "|" + std::to_string(f9) + "|" + t[7] + "|" + t[8] + "|" + std::to_string(f12);
  }
};

TEST(OcLabel, FieldsOfALine) {
  struct Case {
    char const* line;
    int32_t count;
    char const* shown;
  };
  Case const cases[] = {
      {"VOL001 ops 3590 hi  LABEL-A 2 host1 mt0 14 2026-12-14 03:00 12345", 12,
       "VOL001|ops|3590|hi|LABEL-A|2|host1|mt0|14|2026-12-14|03:00|12345"},
      // Fewer fields: the rest stay as they were, the twelfth 0.
      {"VOL001 ops 3590", 3, "VOL001|ops|3590|-|-|-7|-|-|-7|-|-|0"},
      {"", 0, "-|-|-|-|-|-7|-|-|-7|-|-|0"},
      // A field that is not a number ends the reading.
      {"a b c d e x f", 5, "a|b|c|d|e|-7|-|-|-7|-|-|0"},
      // A fifth field of more than 20 characters is cut there; the rest of
      // the word goes on into the next fields, as any width-bounded read does.
      {"a b c d 123456789012345678901234 77 g", 8, "a|b|c|d|12345678901234567890|123|4|77|-7|-|-|0"},
  };
  for (Case const& c : cases) {
    Fields f;
    EXPECT_EQ(f.parse(c.line), c.count) << c.line;
    EXPECT_EQ(f.shown(), c.shown) << c.line;
  }
}

TEST(OcLabel, EveryTextFieldIsBounded) {
  // Words far longer than any field: each field holds at most its width.
  std::string word(1000, 'w');
  std::string line;
  for (int k = 0; k < 12; ++k) line += word + " ";
  Fields f;
  f.parse(line.c_str());
  size_t const widths[9] = {128, 128, 12, 12, 20, 128, 128, 128, 128};
  for (int k = 0; k < 9; ++k) EXPECT_LE(std::strlen(f.t[k]), widths[k]) << k;
}

TEST(OcLabel, ElevenFieldsWithoutTheTwelfth) {
  Fields f;
  int32_t n = OC_getlabel("a b c d e 1 g h 2 j k 99", f.t[0], f.t[1], f.t[2], f.t[3], f.t[4], &f.f6, f.t[5], f.t[6],
                          &f.f9, f.t[7], f.t[8]);
  EXPECT_EQ(n, 11);
  EXPECT_EQ(f.shown(), "a|b|c|d|e|1|g|h|2|j|k|-7");
}

TEST(OcLabel, ByReferenceTheTextsReadComeBackBlankPadded) {
  char line[40];
  std::memset(line, ' ', sizeof line);
  std::memcpy(line, "VOLUME-LONG o t", 15);
  char f[9][6];
  std::memset(f, '.', sizeof f);
  int32_t f6 = -7, f9 = -7, f12 = -7;
  int32_t n = oc_getlabel2_(line, f[0], f[1], f[2], f[3], f[4], &f6, f[5], f[6], &f9, f[7], f[8], &f12, 40, 6, 6, 6,
                            6, 6, 6, 6, 6, 6);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::string(f[0], 6), "VOLUME");
  EXPECT_EQ(std::string(f[1], 6), "o     ");
  EXPECT_EQ(std::string(f[2], 6), "t     ");
  EXPECT_EQ(std::string(f[3], 6), "......");
  EXPECT_EQ(f12, 0);
  n = oc_getlabel_(line, f[0], f[1], f[2], f[3], f[4], &f6, f[5], f[6], &f9, f[7], f[8], 40, 6, 6, 6, 6, 6, 6, 6, 6,
                   6);
  EXPECT_EQ(n, 3);
}

}  // namespace
