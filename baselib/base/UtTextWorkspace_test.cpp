// The text routines that work on the base library's workspace: copies in
// workspace blocks, the rewriting of text arrays and the order of 64-bit
// workspace texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/SsStructure.h"
#include "baselib/base/UtMemory.h"
#include "baselib/base/UtText.h"
#include "baselib/base/testing/SsTestSupport.h"

namespace {

TEST(UtTextWorkspace, StrdupCopiesIntoAWorkspaceBlock) {
  struct Case {
    std::string field;
    int32_t n;
    int32_t trim;
    char const* copy;
  };
  Case const cases[] = {
      {"ab  ", 4, 0, "ab  "},  {"ab  ", 4, -1, "ab"},
      {"ab  ", 4, 1, "ab"},    {std::string("a\0bc", 4), 4, 0, "a"},  // stops early at a NUL
      {"abcdef", 3, 0, "abc"}, {"    ", 4, -1, ""},
      {"xyz", 0, 0, ""},       {"abcdefgh", 8, 0, "abcdefgh"},
  };
  int32_t const blocksBefore = SsTest::liveBlocks();
  for (Case const& c : cases) {
    char* copy = UT_strdup(c.field.data(), c.n, c.trim);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, c.copy) << '"' << c.field << "\" n " << c.n << " trim " << c.trim;
    EXPECT_EQ(UT_memvalid(copy), -1);
    int32_t sizeWord;
    std::memcpy(&sizeWord, copy - 8, 4);  // the block's size word precedes its state word
    EXPECT_EQ(sizeWord, (c.n + 4) / 4) << "words for n " << c.n;
    UT_free(copy);
  }
  EXPECT_EQ(SsTest::liveBlocks(), blocksBefore);
}

// A structure under the root with a text array in element 4.
int32_t textArrayStructure() {
  int32_t root = ss_init_();
  int32_t length = 6;
  std::vector<int32_t> table = SsTest::codes({1, 1, 1, 8, 12, 1});
  return ss_define_(&root, &length, table.data());
}

void putatext(int32_t id, int32_t n, std::string const& text) {
  int32_t k = 4;
  ss_putatext_(&id, &k, &n, text.data(), static_cast<int32_t>(text.size()));
}

int32_t entryId(int32_t id, int32_t n) {
  int32_t k = 4;
  return ss_getnth_(&id, &k, &n);
}

TEST(UtTextWorkspace, FormatTurnsHashesIntoBlanksInEveryText) {
  int32_t const id = textArrayStructure();
  std::string longText;
  for (int i = 0; i < 200; ++i) longText += i % 10 == 9 ? '#' : static_cast<char>('a' + i % 26);
  std::string const texts[] = {"a#b", "##", "", "plain", "x#  ", "#lead", longText};
  for (int32_t n = 1; n <= 7; ++n) putatext(id, n, texts[n - 1]);
  int32_t const blocksBefore = SsTest::liveBlocks();

  UT_format(id, 4);

  int32_t k = 4;
  int32_t copy = id;
  EXPECT_EQ(ss_asize_(&copy, &k), 7) << "the list keeps its entries";
  std::string expectedLong = longText;
  for (char& c : expectedLong) {
    if (c == '#') c = ' ';
  }
  while (expectedLong.back() == ' ') expectedLong.pop_back();
  std::string const expected[] = {"a b", "", "", "plain", "x", " lead", expectedLong};
  for (int32_t n = 1; n <= 7; ++n) {
    std::string const& e = expected[n - 1];
    int32_t const textId = entryId(id, n);
    if (e.empty()) {
      EXPECT_EQ(textId, 0) << "entry " << n << " is left without a text";
      continue;
    }
    ASSERT_NE(textId, 0) << "entry " << n;
    EXPECT_EQ(ih[textId], static_cast<int32_t>(e.size())) << "entry " << n << " is stored at its length";
    EXPECT_EQ(SsTest::entryField(id, 4, n, static_cast<int32_t>(e.size()) + 2), e + "  ") << "entry " << n;
  }
  // Each rewritten text replaced its old block; the all-hash text left none.
  EXPECT_EQ(SsTest::liveBlocks(), blocksBefore - 1);

  int32_t element = 4;
  int32_t sid = id;
  ut_format_(&sid, &element);  // nothing left to rewrite
  EXPECT_EQ(SsTest::entryField(id, 4, 1, 3), "a b");
}

TEST(UtTextWorkspace, FormatOfAnEmptyElementDoesNothing) {
  int32_t const id = textArrayStructure();
  int32_t const blocksBefore = SsTest::liveBlocks();
  UT_format(id, 4);
  EXPECT_EQ(ih[id + 4], 0);
  EXPECT_EQ(SsTest::liveBlocks(), blocksBefore);
}

// The id of a text of the 64-bit workspace holding the characters (a text
// element's block: its length word, then its characters).
int64_t text64(int64_t structure, int32_t k, std::string const& characters) {
  S8_puttextc(structure, k, characters.c_str());
  return i8h[structure + k];
}

TEST(UtTextWorkspace, OrderOfSixtyFourBitTexts) {
  int64_t root = s8_init_();
  int32_t length = 6;
  std::vector<int32_t> table = SsTest::codes({1, 1, 1, 8, 4, 4});
  int64_t const id = s8_define_(&root, &length, table.data());
  struct Case {
    std::string a, b;
    int sign;
  };
  Case const cases[] = {
      {"ab", "abc", -1},
      {"abc", "ab", 1},
      {"abd", "abc", 1},
      {"abc", "abd", -1},
      {"abc", "abc", 0},
      {"", "", 0},
      {"", "a", -1},
      {"B", "ABC", 1},
      {"\xE9", "z", 1},  // bytes compare unsigned
      {"a longer text of many words", "a longer text of many wordz", -1},
      {std::string("a\0x", 3), std::string("a\0y", 3), 0},   // a NUL ends the comparison ...
      {std::string("a\0xy", 4), std::string("a\0y", 3), 1},  // ... and the lengths decide
  };
  for (Case const& c : cases) {
    // Stored through the element, then the length word and characters set
    // directly for texts that hold a NUL.
    int64_t const a = text64(id, 4, std::string(c.a.size(), 'q'));
    int64_t const b = text64(id, 5, std::string(c.b.size(), 'q'));
    std::memcpy(i8h + a + 1, c.a.data(), c.a.size());
    std::memcpy(i8h + b + 1, c.b.data(), c.b.size());
    ASSERT_EQ(i8h[a], static_cast<int64_t>(c.a.size()));
    int32_t const order = S8_textcmp(a, 0, b);
    int const sign = order > 0 ? 1 : order < 0 ? -1 : 0;
    EXPECT_EQ(sign, c.sign) << '"' << c.a << "\" against \"" << c.b << '"';
    bool const prefix = c.a.size() < c.b.size() ? c.b.compare(0, c.a.size(), c.a) == 0
                                                : c.a.size() > c.b.size() && c.a.compare(0, c.b.size(), c.b) == 0;
    if (prefix) {
      EXPECT_EQ(order, c.sign) << "a prefix gives -1 or 1";
    }
  }
  int64_t const abd = text64(id, 4, "abd");
  int64_t const abc = text64(id, 5, "abc");
  EXPECT_EQ(S8_textcmp(abd, 12345, abc), 1) << "the difference of the first differing bytes";
}

}  // namespace
