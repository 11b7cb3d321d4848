// Status words to names and option names to option words.
#include "baselib/fs/FsDecode.h"

#include <gtest/gtest.h>

#include "baselib/fs/testing/FsTestSupport.h"

using namespace FsTest;

namespace {

std::string statusText(uint32_t status, int32_t length = 512) {
  // Prefilling with 'x' shows that every character of the field is overwritten.
  std::vector<char> text(static_cast<size_t>(length), 'x');
  int32_t mode = 0, word = static_cast<int32_t>(status);
  fs_decode_(&mode, &word, text.data(), length);
  return std::string(text.data(), text.size());
}

int32_t optionWord(std::string const& text) {
  // The word starts at -1 so that a decoded 0 is seen to be written.
  int32_t mode = 1, word = -1;
  std::string field = text;
  // The text is copied because fs_decode_ takes a writable field.
  fs_decode_(&mode, &word, &field[0], static_cast<int32_t>(field.size()));
  return word;
}

}  // namespace

TEST(FsDecode, StatusWordsToNames) {
  struct Case {
    uint32_t status;
    char const* names;
  } const cases[] = {
      {0x1, "FS_SUCCESS"},
      {0x10000000, "FS_NONEARLINE"},
      {0x3, "FS_SUCCESS+FS_PROTECTED"},
      {0x21, "FS_SUCCESS+FS_ERROR"},
      {0x80000005, "FS_SUCCESS+FS_INUSE (80000000x)"},
      {0x12, "FS_PROTECTED+FS_NOTFOUND"},
      {0x20000000, "(20000000x)"},
      {0x0, ""},
  };
  for (Case const& c : cases) {
    std::string text = statusText(c.status);
    // The field is trimmed before the comparison, so each case states only the names.
    EXPECT_EQ(FixedText::trimmed(text.data(), static_cast<int32_t>(text.size())), c.names) << std::hex << c.status;
  }
}

TEST(FsDecode, StatusNamesAreCutAtTheFieldAndTheFieldIsBlankPadded) {
  // Names are cut at the field end, not dropped: 0x1001 in 16 characters stops partway through
  // FS_AFTEREND, and a zero status leaves only blanks.
  EXPECT_EQ(statusText(1, 8), "FS_SUCCE");
  EXPECT_EQ(statusText(0, 4), "    ");
  EXPECT_EQ(statusText(0x1001, 16), "FS_SUCCESS+FS_AF");
}

TEST(FsDecode, OptionNamesToOptionWords) {
  struct Case {
    char const* text;
    uint32_t word;
  } const cases[] = {
      {"fs_disk fs_create fs_data", 3 + 0x100 + 0x40000},
      {"FS_TAPE FS_3590E", 4 + 0x60000000},
      {"FS_VLR FS_LTO2", 6 + 0x60800000},
      {"FS_CREATE", 0x102},
      {"1A03", 0x1A03},
      {" 1a 03   ", 0x1A03},
      {"xyz", 0},
      {"", 0},
      {"FS_FORTRAN FS_UNFORMATTED FS_ZERO", 1 + 0x2000},
      {"FS_C FS_ZERO FS_BYPASS FS_STATUS", 2 + 0x200000 + 0x800000 + 0x400},
      {"FS_TAPE FS_DLT4000 FS_DLT", 4 + 0x24000000},
      {"FS_TIMAGE FS_ZERO", 5},
  };
  for (Case const& c : cases) EXPECT_EQ(static_cast<uint32_t>(optionWord(c.text)), c.word) << c.text;
}

TEST(FsDecode, OtherModesDoNothing) {
  int32_t mode = 2, word = 77;
  char text[4] = {'a', 'b', 'c', 'd'};
  fs_decode_(&mode, &word, text, 4);
  // Neither the word nor the text is touched.
  EXPECT_EQ(word, 77);
  EXPECT_EQ(std::string(text, 4), "abcd");
}
