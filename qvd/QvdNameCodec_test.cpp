/*
 * Checks encode against names that could climb out of a folder, hide a file, or carry blanks, zero
 * bytes and multi-byte characters, and checks that names differing only in escaping or case keep
 * distinct encodings.
 */
#include "qvd/QvdNameCodec.h"

#include <gtest/gtest.h>

namespace {

TEST(QvdNameCodec, NamesNeverLeaveTheirFolder) {
  struct Case {
    std::string name;
    char const* encoded;
  };
  Case const cases[] = {
      {"line12", "line12"},   {"Rev_2-b", "Rev_2-b"}, {"", "%"},
      {"..", "%2E%2E"},       {".hidden", "%2Ehidden"}, {"a/b", "a%2Fb"},
      {"../../etc", "%2E%2E%2F%2E%2E%2Fetc"}, {"50%", "50%25"}, {"a b", "a%20b"},
      {std::string("a\0b", 3), "a%00b"},      {"\xC3\xA9", "%C3%A9"},
  };
  for (Case const& c : cases) EXPECT_EQ(QvdNameCodec::encode(c.name), c.encoded) << c.encoded;
}

TEST(QvdNameCodec, DistinctNamesStayDistinct) {
  // "%" itself encodes to "%25", so it cannot meet the "%" of the empty name.
  EXPECT_NE(QvdNameCodec::encode("%"), QvdNameCodec::encode(""));
  EXPECT_NE(QvdNameCodec::encode("%2E"), QvdNameCodec::encode("."));
  // Letters are kept as they are, so case still separates names.
  EXPECT_NE(QvdNameCodec::encode("REV2"), QvdNameCodec::encode("rev2"));
}

}  // namespace
