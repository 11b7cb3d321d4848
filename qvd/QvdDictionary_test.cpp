/*
 * Tests the QvdDictionary file codec and its building rules. A standard dictionary must survive
 * encode and decode byte for byte and still answer its look-ups, and a dictionary saved in a
 * release tree must load again. Every truncated, overlong or rule-breaking file must be refused
 * with the exact reason text. The helpers small and layoutAndSets write a minimal file field by
 * field, so each case changes one value; since why strings are compared verbatim, a changed
 * decoder message must be changed here too.
 */
#include "qvd/QvdDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvd/QvdByteWriter.h"
#include "qvd/QvdCode.h"
#include "qvd/testing/QvdReleaseTree.h"
#include "qvd/testing/QvdStandardDictionary.h"

namespace {

using qvd::packCode;

std::unique_ptr<QvdDictionary> decoded(std::vector<std::uint8_t> const& bytes, std::string& why) {
  return QvdDictionary::decode(bytes.data(), bytes.size(), why);
}

TEST(QvdDictionary, RoundTripKeepsEveryTable) {
  QvdDictionary const standard = qvdStandardDictionary();
  std::vector<std::uint8_t> const bytes = standard.encode();
  std::string why;
  std::unique_ptr<QvdDictionary> back = decoded(bytes, why);
  ASSERT_TRUE(back) << why;
  // Encoding the decoded dictionary again must give the same bytes, which shows that decode keeps
  // every entry and its order.
  EXPECT_EQ(back->encode(), bytes);
  EXPECT_EQ(back->types().size(), 8u);
  EXPECT_EQ(back->domains().size(), 4u);
  QvdDictAttribute const* time = back->findAttribute(packCode("TIME"));
  ASSERT_NE(time, nullptr);
  EXPECT_STREQ(time->code, "TIME");
  EXPECT_EQ(time->format, packCode("FLT"));
  EXPECT_EQ(time->name, "Time");
  // Widths come only from declared formats; the undeclared XXX gives 0, not a failure.
  EXPECT_EQ(back->formatWidth(packCode("CH64")), 64);
  EXPECT_EQ(back->formatWidth(packCode("STR")), 80);
  EXPECT_EQ(back->formatWidth(packCode("XXX")), 0);
  QvdDatasetLayout const* velocity = back->findLayout(packCode("VI"));
  ASSERT_NE(velocity, nullptr);
  ASSERT_EQ(velocity->tables.size(), 2u);
  EXPECT_EQ(velocity->tables[1].type, packCode("TV"));
  EXPECT_EQ(velocity->tables[1].domain, packCode("3D"));
  ASSERT_EQ(velocity->tables[1].arrays.size(), 4u);
  // Key flags are kept per array: in the second table of VI, array 1 is a key and array 2 is not.
  EXPECT_TRUE(velocity->tables[1].arrays[1].key);
  EXPECT_FALSE(velocity->tables[1].arrays[2].key);
  QvdParameterSetLayout const* sgd = back->findParameterSet(packCode("SGD"));
  ASSERT_NE(sgd, nullptr);
  EXPECT_EQ(sgd->parameters.size(), 10u);
  EXPECT_EQ(back->findAttributeByName("Shot Point")->value, packCode("SP"));
  // The name search is case-sensitive, so the lower-case spelling finds nothing.
  EXPECT_EQ(back->findAttributeByName("shot point"), nullptr);
  EXPECT_EQ(back->findType(packCode("XX")), nullptr);
}

TEST(QvdDictionary, SavedFileLoadsAgain) {
  QvdReleaseTree tree;
  std::string why;
  std::unique_ptr<QvdDictionary> loaded = QvdDictionary::load(tree.dictionaryPath(), why);
  ASSERT_TRUE(loaded) << why;
  EXPECT_EQ(loaded->encode(), tree.dictionary().encode());
  EXPECT_FALSE(QvdDictionary::load(tree.release() + "none.bin", why));
  // The refusal names the full path that could not be opened.
  EXPECT_EQ(why, "cannot open the dictionary " + tree.release() + "none.bin");
}

// Every prefix of a valid file is refused, none read past its end.
TEST(QvdDictionary, EveryTruncationIsRefused) {
  std::vector<std::uint8_t> const bytes = qvdStandardDictionary().encode();
  // n runs from 0 to size-1, so the empty file and every proper prefix are tried, and each one
  // must also explain itself through why.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::vector<std::uint8_t> const prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    std::string why;
    EXPECT_FALSE(decoded(prefix, why)) << n;
    EXPECT_FALSE(why.empty());
  }
  // One byte past the last parameter set is reported as a count of trailing bytes.
  std::vector<std::uint8_t> longer(bytes);
  longer.push_back(0);
  std::string why;
  EXPECT_FALSE(decoded(longer, why));
  EXPECT_EQ(why, "the dictionary has 1 bytes after its end");
}

// A file with one format, type, domain and attribute, then what the case adds.
std::vector<std::uint8_t> small(int formatWidth, char const* attributeFormat, std::vector<std::uint8_t> const& rest,
                                char const* magic = "QVDD", std::uint32_t version = 1) {
  // The fields follow the order of the file format: mark, version, formats, types, domains and
  // attributes; rest supplies the layouts and parameter sets.
  QvdByteWriter out;
  out.bytes(magic, 4);
  out.u32(version);
  out.u32(1);
  out.code(packCode("INT"));
  out.u32(static_cast<std::uint32_t>(formatWidth));
  out.u32(1);
  out.code(packCode("VI"));
  out.text("Velocity");
  out.u32(1);
  out.code(packCode("2D"));
  out.text("Two");
  out.u32(1);
  out.code(packCode("CDP"));
  out.code(packCode(attributeFormat));
  out.text("Cdp");
  out.bytes(rest.data(), rest.size());
  return out.take();
}

// Writes one layout with one table of type VI and one array. When sets is above 0, it also writes
// one parameter set classed CDP with no parameters, which is refused because CDP has format INT,
// not PAR.
std::vector<std::uint8_t> layoutAndSets(char const* layoutType, char const* domain, char const* attribute,
                                        std::uint8_t key, std::uint32_t sets = 0) {
  QvdByteWriter out;
  out.u32(1);
  out.code(packCode(layoutType));
  out.u32(1);
  out.code(packCode("VI"));
  out.code(packCode(domain));
  out.u32(1);
  out.code(packCode(attribute));
  out.u8(key);
  out.u32(sets);
  if (sets > 0) {
    out.code(packCode("CDP"));
    out.u32(0);
  }
  return out.take();
}

TEST(QvdDictionary, RefusesWhatBreaksItsRules) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    char const* why;
  };
  Case const cases[] = {
      {small(4, "INT", layoutAndSets("VI", "2D", "CDP", 1)), nullptr},
      {small(4, "INT", layoutAndSets("VI", "2D", "CDP", 1), "QVDX"), "not a Qvd dictionary (no QVDD mark)"},
      {small(4, "INT", layoutAndSets("VI", "2D", "CDP", 1), "QVDD", 2), "unknown dictionary version 2"},
      {small(8, "INT", layoutAndSets("VI", "2D", "CDP", 1)), "format 'INT' cannot have width 8"},
      {small(4, "FLT", layoutAndSets("VI", "2D", "CDP", 1)), "attribute 'CDP' has the undeclared format 'FLT'"},
      {small(4, "INT", layoutAndSets("MU", "2D", "CDP", 1)), "layout of the undeclared type 'MU'"},
      {small(4, "INT", layoutAndSets("VI", "3D", "CDP", 1)),
       "layout 'VI' has a table of the undeclared domain '3D'"},
      {small(4, "INT", layoutAndSets("VI", "2D", "INL", 1)), "layout 'VI' names the undeclared attribute 'INL'"},
      {small(4, "INT", layoutAndSets("VI", "2D", "CDP", 2)), "a layout array has the key flag 2"},
      {small(4, "INT", layoutAndSets("VI", "2D", "CDP", 0, 1)),
       "parameter set 'CDP' is not an attribute of format PAR"},
  };
  for (Case const& c : cases) {
    std::string why;
    std::unique_ptr<QvdDictionary> d = decoded(c.bytes, why);
    if (c.why == nullptr) {
      EXPECT_TRUE(d) << why;
    } else {
      EXPECT_FALSE(d) << c.why;
      EXPECT_EQ(why, c.why);
    }
  }
}

TEST(QvdDictionary, NamesWithZeroBytesAreRefused) {
  std::vector<std::uint8_t> bytes = small(4, "INT", layoutAndSets("VI", "2D", "CDP", 1));
  std::string const text(bytes.begin(), bytes.end());
  // The 'd' of "Cdp" becomes a zero byte while the length stays 3, so the decoder reaches the name
  // rule instead of running short.
  bytes[text.find("Cdp") + 1] = 0;
  std::string why;
  EXPECT_FALSE(decoded(bytes, why));
  EXPECT_EQ(why, "the dictionary holds a name longer than 255 bytes or with a zero byte");
}

TEST(QvdDictionary, HugeCountsAreRefusedBeforeAnythingIsReserved) {
  QvdByteWriter out;
  out.bytes("QVDD", 4);
  out.u32(1);
  // A count of 0xFFFFFFFF with nothing after it must be reported as an early end before any room
  // is reserved for the entries.
  out.u32(0xFFFFFFFFu);
  std::vector<std::uint8_t> const bytes = out.take();
  std::string why;
  EXPECT_FALSE(decoded(bytes, why));
  EXPECT_EQ(why, "the dictionary ends early");
}

TEST(QvdDictionary, BuildingRefusesDuplicatesAndBadCodes) {
  QvdDictionary d;
  std::string why;
  EXPECT_TRUE(d.addType("VI", "Velocity", why));
  EXPECT_FALSE(d.addType("VI", "Again", why));
  EXPECT_EQ(why, "type 'VI' is declared twice");
  EXPECT_FALSE(d.addDomain("", "None", why));
  EXPECT_EQ(why, "domain code '' is not a code");
  EXPECT_FALSE(d.addType("TV", std::string(256, 'x'), why));
  EXPECT_EQ(why, "type 'TV' has a name longer than 255 bytes");
  EXPECT_TRUE(d.addFormat("PAR", 0, why));
  EXPECT_TRUE(d.addFormat("INT", 4, why));
  EXPECT_TRUE(d.addAttribute("SGD", "PAR", "Grid", why));
  EXPECT_TRUE(d.addAttribute("XOR", "INT", "X", why));
  // A set may not name an attribute of format PAR as a parameter; XOR, of format INT, is accepted
  // next.
  EXPECT_FALSE(d.addParameterSet({packCode("SGD"), {packCode("SGD")}}, why));
  EXPECT_EQ(why, "parameter set 'SGD' names 'SGD', which is not an attribute of values");
  EXPECT_TRUE(d.addParameterSet({packCode("SGD"), {packCode("XOR")}}, why));
  // A second set with the same class is refused, even though it is empty.
  EXPECT_FALSE(d.addParameterSet({packCode("SGD"), {}}, why));
  EXPECT_EQ(why, "parameter set 'SGD' is declared twice");
}

}  // namespace
