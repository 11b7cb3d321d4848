/*
 * Tests flattening structure trees into images and rebuilding them, on both the 32-bit (ih) and
 * 64-bit (i8h) workspaces. Each test builds a tree with the SsTest helpers, flattens it into
 * freshly allocated workspace words, rebuilds it under a new parent and compares the two trees
 * through Describer, which prints a tree as text with structures named in the order they are met.
 * The refusal tests spoil a good image one field at a time and check both the failure text and,
 * through UT_meminfo, that nothing was allocated. The byte-order test builds the image a machine
 * of the other order would send and checks that it is detected from the root's length word.
 */
#include "baselib/base/SsImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/base/SsStructure.h"
#include "baselib/base/UtMemory.h"
#include "baselib/base/testing/SsTestSupport.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

using SsTest::alloc8;
using SsTest::alloc;
using SsTest::codes;
using SsTest::define64;
using SsTest::define;
using SsTest::putatext8;
using SsTest::putatext;
using SsTest::puttext8;
using SsTest::puttext;

// --- building trees -------------------------------------------------------------

int32_t floatBits(float value) {
  // Copies the float's bit pattern into an int through memcpy, so the tests can store reals in
  // integer words without breaking aliasing rules.
  int32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}
int64_t doubleBits(double value) {
  int64_t bits;
  std::memcpy(&bits, &value, 8);
  return bits;
}

// --- describing trees, so that a rebuilt tree can be compared with its
// original: every structure is named by the order in which it is met ---

template <typename Word>
struct Describer {
  // The workspace array that ids and offsets index; a structure's words are words[id] to words[id
  // + L - 1].
  Word* words;  // ih or i8h
  // Maps each structure id already printed to its ordinal, so a shared structure is printed in
  // full once and as "S<n>" after that.
  std::map<Word, int> names;
  std::ostringstream out;

  int32_t code(Word id, int32_t k) {
    uint32_t codeWord;
    // Word 3 of a structure holds the offset of its code table; each 32-bit word of the table
    // packs eight 4-bit codes, highest nibble first.
    Word bitmap = words[id + 3];
    // The table is read in 4-byte units through a char pointer, so the same arithmetic works when
    // Word is 8 bytes wide; for k = 9 it takes the second 32-bit unit and shifts by 28 - 4 = 24.
    std::memcpy(&codeWord, reinterpret_cast<char*>(&words[bitmap]) + 4 * (k / 8), 4);
    return static_cast<int32_t>((codeWord >> (28 - 4 * (k % 8))) & 0xF);
  }

  std::string text(Word p) {
    // A text block holds its character count at p and its characters from p + 1 on.
    return std::string(reinterpret_cast<char const*>(&words[p + 1]), static_cast<size_t>(words[p]));
  }

  int64_t entries(int32_t c, Word p) {
    // words[p - 2] is the block's size word.
    Word size = words[p - 2];
    if (sizeof(Word) == 8) return size;
    // In the 32-bit workspace the size counts three more words than the entries occupy, and codes
    // 11 and 14 take two words per entry, so a size of 7 gives 2 entries for those codes and 4 for
    // the others.
    return (c == 11 || c == 14) ? (size - 3) / 2 : size - 3;
  }

  void structure(Word id, Word expectedParent) {
    auto known = names.find(id);
    if (known != names.end()) {
      out << "S" << known->second;
      return;
    }
    int name = static_cast<int>(names.size());
    names[id] = name;
    Word length = words[id + 1];
    // The parent word is compared with the expected owner instead of printed, so trees rebuilt
    // under a different parent still describe alike.
    out << "S" << name << "[L" << length << (words[id + 2] == expectedParent ? "" : " other-parent") << " codes";
    for (int32_t k = 0; k < length; ++k) out << " " << code(id, k);
    for (int32_t k = 4; k < length; ++k) {
      int32_t c = code(id, k);
      Word value = words[id + k];
      out << " | " << k << ":";
      // In the 32-bit workspace code 3 is a double spanning two words; both are printed and the
      // second position is skipped, which is why its code slot is 0.
      if (sizeof(Word) == 4 && c == 3) {
        out << value << "," << words[id + k + 1];
        ++k;
        continue;
      }
      // Scalars and empty elements print their raw value; every other code holds a position that
      // is followed below.
      if (c == 1 || c == 2 || value == 0) {
        out << value;
        continue;
      }
      // In the 64-bit workspace codes 3 and 11 hold 32-bit positions 2q - 1; (value + 1) / 2
      // recovers word q, so 9 becomes 5.
      Word p = (sizeof(Word) == 8 && (c == 3 || c == 11)) ? (value + 1) / 2 : value;
      switch (c) {
        case 3:
        case 11:
          if (sizeof(Word) == 8) {
            // The 64-bit size word is the entry count, and the entries are read as packed 32-bit
            // values.
            for (int64_t i = 0; i < words[p - 2]; ++i)
              out << " " << reinterpret_cast<int32_t*>(&words[p])[i];
            break;
          }
          // The 32-bit code 11 shares the array printing of codes 9 and 10, with twice as many
          // words as entries.
          [[fallthrough]];
        case 9:
        case 10: {
          int64_t n = sizeof(Word) == 4 && c == 11 ? 2 * entries(c, p) : entries(c, p);
          for (int64_t i = 0; i < n; ++i) out << " " << words[p + i];
          break;
        }
        case 4:
          out << "'" << text(p) << "'";
          break;
        case 5:
          // An owned sub-structure is expected to name this structure as its parent.
          structure(value, id);
          break;
        case 6:
          out << "ref ";
          // A reference is expected to keep whatever parent it already has, so references never
          // print "other-parent".
          structure(value, words[value + 2]);
          break;
        case 12:
          // Text array entries are positions of text blocks; an empty entry prints as '-'.
          for (int64_t i = 0; i < entries(c, p); ++i) out << " '" << (words[p + i] == 0 ? "-" : text(words[p + i])) << "'";
          break;
        case 13:
        case 14:
          for (int64_t i = 0; i < entries(c, p); ++i) {
            out << " ";
            if (words[p + i] == 0)
              out << "0";
            else
              structure(words[p + i], id);
          }
          break;
        default:
          out << "code " << c;
      }
    }
    out << "]";
  }
};

std::string describe(int32_t id) {
  Describer<int32_t> d{ih, {}, {}};
  // The root is compared with its own parent word, so the root's parent never shows in the
  // description.
  d.structure(id, ih[id + 2]);
  return d.out.str();
}

std::string describe8(int64_t id) {
  Describer<int64_t> d{i8h, {}, {}};
  d.structure(id, i8h[id + 2]);
  return d.out.str();
}

// The byte address of workspace word k, so that ih[base] is the first word of an image passed as
// address32(base).
void* address32(int32_t k) { return UtMemory::base32() + 4 * static_cast<int64_t>(k - 1); }
void* address64(int64_t k) { return UtMemory::base64() + 8 * (k - 1); }

// A tree of the 32-bit workspace with every kind of element that images carry.
int32_t richTree() {
  // Element 6 is a double that occupies 6 and 7 (hence code 0 at 7); elements 15 to 18 are one
  // sub-structure slot and three references.
  int32_t root = define({1, 1, 1, 8, 1, 2, 3, 0, 4, 9, 10, 11, 12, 13, 14, 5, 6, 6, 6, 1});
  ih[root + 4] = -123456;
  ih[root + 5] = floatBits(2.5f);
  int32_t k = 6;
  double pi = 3.14159265358979;
  ss_putdouble_(&root, &k, &pi);
  puttext(root, 8, "a text of some length");
  int32_t p = alloc(root, 9, 4);
  for (int i = 0; i < 4; ++i) ih[p + i] = 1000 * i - 7;
  p = alloc(root, 10, 2);
  ih[p] = floatBits(-1.25f);
  ih[p + 1] = floatBits(1e30f);
  p = alloc(root, 11, 2);
  int32_t eleven = 11;
  for (int32_t n = 1; n <= 2; ++n) {
    double value = n * -1.5e-200;
    // Both entries of the double array at element 11 are written through the library call rather
    // than by raw words.
    ss_putadouble_(&root, &eleven, &n, &value);
  }
  putatext(root, 12, 1, "first");
  putatext(root, 12, 3, "third entry");  // entry 2 stays 0
  int32_t thirteen = 13, length = 5, n = 2;
  std::vector<int32_t> subCodes = codes({1, 1, 1, 8, 4});
  int32_t a = ss_defnth_(&root, &thirteen, &n, &length, subCodes.data());
  puttext(a, 4, "in the struct array");
  // An SD array: entries 1 and 3 in memory, entry 2 never read.
  int32_t fourteen = 14;
  // Allocated with three entries before any entry is defined, so entry 2 stays 0.
  alloc(root, 14, 3);
  n = 1;
  int32_t sd1 = ss_defnth_(&root, &fourteen, &n, &length, subCodes.data());
  puttext(sd1, 4, "sd one");
  n = 3;
  ss_defnth_(&root, &fourteen, &n, &length, subCodes.data());
  // A sub-structure, with a text of its own, referenced twice more.
  int32_t sub = define({1, 1, 1, 8, 4, 1}, root);
  ih[root + 15] = sub;
  puttext(sub, 4, "shared");
  ih[sub + 5] = 77;
  ih[root + 16] = sub;
  ih[root + 17] = sub;
  // Rebuilding turns this empty reference into the new root's id, which the tree test undoes
  // before comparing.
  ih[root + 18] = 0;  // a reference to nothing: the root of the rebuilt tree
  ih[root + 19] = 99;
  return root;
}

// --- the tests ---------------------------------------------------------------------

TEST(SsImage, SmallStructureFlattensToItsWordsAndItsCodeTable) {
  int32_t id = define({1, 1, 1, 8, 1, 0});
  ih[id + 4] = 42;
  // Six structure words plus a four-word code-table block: type, size, parent and one data word.
  ASSERT_EQ(ss_size_(&id), 10);
  int32_t n = 11;
  int32_t base = ut_walloc_(&n);
  // A sentinel one word past the image, checked after flattening to show nothing is written beyond
  // ss_size_ words.
  ih[base + 10] = -1;  // past the image
  ss_unlocate_(&id, &base);
  std::vector<int32_t> image(&ih[base], &ih[base] + 10);
  // Root at offset 0 naming itself and its parent, L = 6, code table at offset 9, elements 42 and
  // 0; then the table block of type -8, workspace size 4 (three more than its one data word),
  // parent offset 0, and the codes 1, 1, 1, 8, 1, 0 packed in nibbles.
  EXPECT_EQ(image, (std::vector<int32_t>{0, 6, 0, 9, 42, 0, -8, 4, 0, static_cast<int32_t>(0x11181000)}));
  EXPECT_EQ(ih[base + 10], -1);

  int32_t parent = define({1, 1, 1, 8});
  int32_t offset = 0, words = 10;
  int32_t copy = ss_locate_(address32(base), &offset, &parent, &words);
  EXPECT_NE(copy, id);
  EXPECT_EQ(ih[copy], copy);
  EXPECT_EQ(ih[copy + 1], 6);
  EXPECT_EQ(ih[copy + 2], parent);
  EXPECT_EQ(ih[copy + 4], 42);
  EXPECT_EQ(describe(copy), describe(id));

  // One-based offsets: offset o at word base - 1 + o.
  ss_unlocate1_(&id, &base);
  std::vector<int32_t> oneBased(&ih[base], &ih[base] + 10);
  // Each offset is one greater than in the 0-based image; the length, the block type and size, and
  // the code word are unchanged.
  EXPECT_EQ(oneBased, (std::vector<int32_t>{1, 6, 1, 10, 42, 0, -8, 4, 1, static_cast<int32_t>(0x11181000)}));
  offset = 1;
  words = 11;
  // Passing base - 1 makes that word offset 0, so the root at offset 1 is ih[base] and 11 words
  // reach the image's last word.
  int32_t fromOne = ss_locate_(address32(base - 1), &offset, &parent, &words);
  EXPECT_EQ(describe(fromOne), describe(id));
  ut_wfree_(&base);
}

TEST(SsImage, TreeRebuildsWithEveryElementAndASharedStructureOnce) {
  int32_t root = richTree();
  int32_t size = ss_size_(&root);
  int32_t n = size + 1;
  int32_t base = ut_walloc_(&n);
  // Sentinel just past ss_size_ words: a shared structure flattened twice would overrun into it.
  ih[base + size] = 0x5A5A5A5A;
  ss_unlocate_(&root, &base);
  // The shared sub-structure is carried once, so the image fits ss_size_.
  EXPECT_EQ(ih[base + size], 0x5A5A5A5A);
  // With the root at offset 0, image word k is element k, so these are the image offsets of the
  // owned slot and the two references.
  EXPECT_EQ(ih[base + 16], ih[base + 15]);
  EXPECT_EQ(ih[base + 17], ih[base + 15]);

  int32_t parent = define({1, 1, 1, 8});
  int32_t offset = 0;
  int32_t copy = ss_locate_(address32(base), &offset, &parent, &size);
  EXPECT_EQ(ih[copy + 2], parent);
  EXPECT_EQ(ih[copy + 15], ih[copy + 16]);  // one structure, referenced twice
  EXPECT_EQ(ih[ih[copy + 15] + 2], copy);   // owned by the new root
  EXPECT_EQ(ih[copy + 18], copy);           // the reference to nothing names the new root
  int32_t sd = ih[copy + 14];
  // sd is the SD array's first data word; word sd + 3 is the first of the second half, which
  // rebuilding leaves 0.
  EXPECT_EQ(ih[sd + 3], 0);  // the second half of an SD array is not carried
  // Apart from that reference, the trees are alike.
  ih[copy + 18] = 0;
  EXPECT_EQ(describe(copy), describe(root));
  ss_remove_(&copy);
  ss_remove_(&root);
  ut_wfree_(&base);
}

// The image as another machine of the other byte order would send it.
std::vector<int32_t> otherByteOrder(std::vector<int32_t> image, std::vector<int> charWords,
                                    std::vector<int> doubleWords) {
  // Reverses every word, then undoes it for character words, whose bytes are stored in order, and
  // exchanges the two halves of each double.
  big2lit(image.data(), static_cast<int32_t>(image.size()));
  for (int k : charWords) big2lit(&image[k], 1);  // characters are bytes
  for (int k : doubleWords) std::swap(image[k], image[k + 1]);
  return image;
}

TEST(SsImage, ImageOfTheOtherByteOrderIsRecognisedAndRestored) {
  for (int length : {9, 200}) {
    SCOPED_TRACE(length);
    std::vector<int> codeList = {1, 1, 1, 8, 1, 2, 4, 3, 0};
    // Pads with code 0 elements: 9 reversed is 0x09000000, above 1,000,000, while 200 (0xC8)
    // reversed is negative, below 4, with a reversal in range; each triggers the swap a different
    // way.
    codeList.resize(static_cast<size_t>(length), 0);
    int32_t id = define(codeList);
    ih[id + 4] = 0x01020304;
    ih[id + 5] = floatBits(-7.75f);
    puttext(id, 6, "hello");
    int32_t seven = 7;
    double value = 6.02214076e23;
    ss_putdouble_(&id, &seven, &value);
    int32_t size = ss_size_(&id);
    int32_t base = ut_walloc_(&size);
    ss_unlocate_(&id, &base);
    std::vector<int32_t> image(&ih[base], &ih[base] + size);
    // Element 6 holds the text's count word, so its five characters are the two words after it.
    int32_t text = image[6];
    std::vector<int32_t> foreign = otherByteOrder(image, {text + 1, text + 2}, {7});
    // The root's length reads as 150,994,944 for 9, and as a negative number for 200.
    EXPECT_EQ(foreign[1], length == 9 ? 150994944 : static_cast<int32_t>(0xC8000000));
    int32_t parent = ss_init_(), offset = 0;
    int32_t copy = ss_locate_(foreign.data(), &offset, &parent, &size);
    EXPECT_EQ(describe(copy), describe(id));
    // The restored text still has length 5, so the count word was swapped back while its
    // characters were not.
    EXPECT_EQ(ss_lentext_(&copy, &(seven = 6)), 5);
    int32_t yes = 1;
    // The same image with the swap requested explicitly rebuilds alike.
    int32_t again = ss_locates_(foreign.data(), &offset, &parent, &yes, &size);
    EXPECT_EQ(describe(again), describe(id));
    // The image itself is left as it came.
    EXPECT_EQ(foreign, otherByteOrder(image, {text + 1, text + 2}, {7}));
    ut_wfree_(&base);
  }
}

TEST(SsImage, WideTreeRebuildsWithPackedArraysAndSdEntries) {
  int64_t root = define64({1, 1, 1, 8, 1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 5, 6, 0});
  i8h[root + 4] = -(int64_t(1) << 40);
  i8h[root + 5] = doubleBits(-2.75);
  // alloc8 returns the 32-bit position 2q - 1 of an i4(*) array; (position + 1) / 2 is the 64-bit
  // word q where its packed entries start.
  int64_t p = (alloc8(root, 6, 5) + 1) / 2;  // i4(*): five 32-bit entries
  for (int i = 0; i < 5; ++i) reinterpret_cast<int32_t*>(&i8h[p])[i] = -100 * i - 1;
  puttext8(root, 7, "a wide text, longer than one word");
  p = alloc8(root, 8, 3);
  for (int i = 0; i < 3; ++i) i8h[p + i] = (int64_t(1) << 50) + i;
  p = alloc8(root, 9, 2);
  i8h[p] = doubleBits(1e300);
  i8h[p + 1] = doubleBits(-0.5);
  p = (alloc8(root, 10, 3) + 1) / 2;  // r4(*)
  for (int i = 0; i < 3; ++i) reinterpret_cast<float*>(&i8h[p])[i] = 0.25f * static_cast<float>(i);
  putatext8(root, 11, 2, "second");
  int32_t twelve = 12, thirteen = 13, length = 5, n = 1;
  std::vector<int32_t> subCodes = codes({1, 1, 1, 8, 4});
  int64_t a = s8_defnth_(&root, &twelve, &n, &length, subCodes.data());
  puttext8(a, 4, "struct entry");
  // Two entries with only entry 2 defined, so the first stays empty.
  alloc8(root, 13, 2);
  n = 2;
  int64_t sd = s8_defnth_(&root, &thirteen, &n, &length, subCodes.data());
  puttext8(sd, 4, "sd entry");
  int64_t sub = define64({1, 1, 1, 8, 1}, root);
  i8h[root + 14] = sub;
  i8h[sub + 4] = 5;
  i8h[root + 15] = sub;

  int64_t size = s8_size_(&root);
  // The allocator takes a 32-bit count, so the 64-bit size is narrowed; this small tree fits.
  int32_t words = static_cast<int32_t>(size);
  int64_t base = ut_walloc64_(&words);
  s8_unlocate_(&root, &base);
  int64_t parent = s8_init_(), offset = 0;
  int64_t copy = s8_locate_(address64(base), &offset, &parent, &size);
  EXPECT_EQ(describe8(copy), describe8(root));
  // The owned slot 14 and the reference 15 name one rebuilt structure.
  EXPECT_EQ(i8h[copy + 14], i8h[copy + 15]);
  s8_remove_(&copy);
  s8_remove_(&root);
  ut_wfree64_(&base);
}

TEST(SsImage, BuffersAreNotCarriedAndUnreadSdEntriesStopFlattening) {
  // Element 4 is a buffer(*) array and element 5 an SD array, left empty until the second half of
  // the test.
  int32_t id = define({1, 1, 1, 8, 15, 14});
  int32_t k = 4, i = 1, bytes = 10;
  ss_balloc_(&id, &k, &i, &bytes);
  int32_t size = ss_size_(&id);
  int32_t base = ut_walloc_(&size);
  ss_unlocate_(&id, &base);
  // The buffer array is not carried: its element is 0 in the image and in the rebuilt structure.
  EXPECT_EQ(ih[base + 4], 0);
  int32_t parent = ss_init_(), offset = 0;
  int32_t copy = ss_locate_(address32(base), &offset, &parent, &size);
  EXPECT_EQ(ih[copy + 4], 0);
  ut_wfree_(&base);

  int32_t p = alloc(id, 5, 2);
  // A nonzero word at p + 3 of the two-entry SD array makes flattening refuse the tree instead of
  // writing a partial image.
  ih[p + 3] = 12;  // entry 2 lies in the file, not in memory
  size = ss_size_(&id);
  base = ut_walloc_(&size);
  EXPECT_EQ(failure([&] { ss_unlocate_(&id, &base); }, ":"), "SS_unlocate:Cannot unlocate an un-imported SD array");
  ut_wfree_(&base);
}

TEST(SsImage, UnknownCodesAreIgnoredWithANotice) {
  int32_t id = define({1, 1, 1, 8, 8, 1});
  // Element 4 has code 8, so its word is written as 0 and dropped; element 5 is an ordinary
  // integer and survives.
  ih[id + 5] = 3;
  int32_t size = ss_size_(&id);
  int32_t base = ut_walloc_(&size);
  ss_unlocate_(&id, &base);
  int32_t parent = ss_init_(), offset = 0;
  testing::internal::CaptureStdout();
  int32_t copy = ss_locate_(address32(base), &offset, &parent, &size);
  // An unknown code is reported on standard output rather than failing the rebuild.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "SS_locate: Unknown structure element code - ignored\n");
  EXPECT_EQ(ih[copy + 4], 0);
  EXPECT_EQ(ih[copy + 5], 3);
  ut_wfree_(&base);
}

TEST(SsImage, BadImagesAreRefusedWithNothingBuilt) {
  // root: 4 int, 5 text, 6 int(*), 7 sub-structure, 8 reference, 9 struct(*), 10 text
  int32_t root = define({1, 1, 1, 8, 1, 4, 9, 5, 6, 13, 4});
  // Eight characters fill the text's two data words exactly, leaving no slack for a larger count.
  puttext(root, 5, "abcdefgh");
  puttext(root, 10, "ijk");
  alloc(root, 6, 3);
  int32_t sub = define({1, 1, 1, 8, 5, 6}, root);
  ih[root + 7] = sub;
  // Owned at slot 7 and also referenced at slot 8, so the image holds the inner structure once.
  ih[root + 8] = sub;
  alloc(root, 9, 1);
  int32_t size = ss_size_(&root);
  int32_t base = ut_walloc_(&size);
  ss_unlocate_(&root, &base);
  std::vector<int32_t> const good(&ih[base], &ih[base] + size);
  ut_wfree_(&base);
  // Image offsets of the text's count word, the int(*) array's first data word and the inner
  // structure, each read from the root's elements since the root sits at offset 0.
  int32_t const text = good[5], array = good[6], inner = good[7];

  struct Case {
    char const* what;
    char const* reason;
    std::function<void(std::vector<int32_t>&, int32_t&)> spoil;
  } const cases[] = {
      {"image cut short", "a block lies outside the image", [](std::vector<int32_t>&, int32_t& words) { words -= 3; }},
      {"no image at all", "an offset lies outside the image", [](std::vector<int32_t>&, int32_t& words) { words = 1; }},
      {"root length past the end", "a structure has a bad length", [](std::vector<int32_t>& im, int32_t&) { im[1] = 5000; }},
      {"root length below four", "a structure has a bad length", [](std::vector<int32_t>& im, int32_t&) { im[1] = 2; }},
      {"root does not name itself", "a structure does not name its own offset", [](std::vector<int32_t>& im, int32_t&) { im[0] = 3; }},
      {"root header codes", "a structure's header codes are not 1, 1, 1, 8",
       [](std::vector<int32_t>& im, int32_t&) { im[im[3]] ^= 0x01000000; }},
      {"inner header codes", "a structure's header codes are not 1, 1, 1, 8",
       [inner](std::vector<int32_t>& im, int32_t&) { im[im[inner + 3]] &= 0x1110FFFF; }},
      {"code table outside", "a block lies outside the image", [](std::vector<int32_t>& im, int32_t&) { im[3] = 1 << 30; }},
      {"text longer than its block", "a text has a bad length", [text](std::vector<int32_t>& im, int32_t&) { im[text] = 400; }},
      {"text of negative length", "a text has a bad length", [text](std::vector<int32_t>& im, int32_t&) { im[text] = -1; }},
      {"block of the wrong type", "a block has the wrong type", [array](std::vector<int32_t>& im, int32_t&) { im[array - 3] = -10; }},
      {"block size past the end", "a block has a bad size", [array](std::vector<int32_t>& im, int32_t&) { im[array - 2] = 1 << 28; }},
      {"block size below its header", "a block has a bad size", [array](std::vector<int32_t>& im, int32_t&) { im[array - 2] = 1; }},
      {"block used twice", "a block is used twice", [text](std::vector<int32_t>& im, int32_t&) { im[10] = text; }},
      {"sub-structure outside", "an offset lies outside the image", [](std::vector<int32_t>& im, int32_t&) { im[7] = -20; }},
      {"sub-structure owned twice", "a structure is owned twice", [inner](std::vector<int32_t>& im, int32_t& words) {
         // Word 9 is the struct(*) array's block; its first entry now owns the inner structure
         // that slot 7 owns already.
         int32_t p = im[9];
         im[p] = inner;
         (void)words;
       }},
      {"structure owning itself as well", "a structure is owned twice", [inner](std::vector<int32_t>& im, int32_t&) { im[inner + 4] = inner; }},
      {"structures owning each other", "structures own each other", [inner](std::vector<int32_t>& im, int32_t&) {
         // The root only refers to the inner structure, which owns itself.
         im[7] = 0;
         im[inner + 4] = inner;
       }},
  };
  int32_t parent = ss_init_();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int32_t> image = good;
    int32_t words = size;
    c.spoil(image, words);
    // Counts live workspace allocations before the attempt; an equal count afterwards shows a
    // refused image built nothing.
    int32_t live = UT_meminfo(1);
    int32_t offset = 0;
    std::string reason = failure([&] { ss_locate_(image.data(), &offset, &parent, &words); }, ":");
    EXPECT_EQ(reason, std::string("SS_locate:Bad structure image (") + c.reason + ").");
    EXPECT_EQ(UT_meminfo(1), live);  // nothing was built
  }
  // A swapped image may not carry buffer(*) arrays.
  int32_t holder = define({1, 1, 1, 8, 15});
  int32_t hsize = ss_size_(&holder);
  base = ut_walloc_(&hsize);
  ss_unlocate_(&holder, &base);
  std::vector<int32_t> image(&ih[base], &ih[base] + hsize);
  // Four words appended after the flattened holder form a buffer(*) block: type -15, size 4,
  // parent 0 and one empty entry, which element 4 names.
  image.resize(static_cast<size_t>(hsize) + 4);
  image[4] = hsize + 3;  // a buffer(*) block of one entry after the image
  image[hsize] = -15;
  image[hsize + 1] = 4;
  image[hsize + 2] = 0;
  image[hsize + 3] = 0;
  int32_t words = hsize + 4, offset = 0, yes = 1, no = 0;
  int32_t rebuilt = ss_locates_(image.data(), &offset, &parent, &no, &words);
  // Unswapped, the appended block is accepted and rebuilds as a buffer array of one entry.
  EXPECT_EQ(ss_asize_(&rebuilt, &(yes = 4)), 1);
  // The whole image is reversed in place, and asking for the swap brings back the same words,
  // which are then refused.
  big2lit(image.data(), words);
  yes = 1;
  EXPECT_EQ(failure([&] { ss_locates_(image.data(), &offset, &parent, &yes, &words); }, ":"),
            "SS_locate:Bad structure image (buffer arrays of swapped images are not handled yet).");
  ut_wfree_(&base);
}

// The i4(*) and r4(*) positions of a 64-bit image come from outside: any
// value is refused or followed without overflow.
TEST(SsImage, WideArrayPositionsAreChecked) {
  // Code 3 is i4(*) and code 11 is r4(*) here, so both elements hold 32-bit positions.
  int64_t root = define64({1, 1, 1, 8, 3, 11});
  alloc8(root, 4, 3);
  alloc8(root, 5, 1);
  int64_t size = s8_size_(&root);
  int32_t words = static_cast<int32_t>(size);
  int64_t base = ut_walloc64_(&words);
  s8_unlocate_(&root, &base);
  std::vector<int64_t> const good(&i8h[base], &i8h[base] + size);
  ut_wfree64_(&base);
  struct Case {
    int element;
    int64_t position;
    char const* reason;
  } const cases[] = {
      {4, INT64_MAX, "a block lies outside the image"},
      {5, INT64_MAX - 2, "a block lies outside the image"},
      {4, INT64_MIN + 1, "an array position is not a 32-bit position"},
      {5, 2, "an array position is not a 32-bit position"},
  };
  int64_t parent = s8_init_(), offset = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.position);
    std::vector<int64_t> image = good;
    image[static_cast<size_t>(c.element)] = c.position;
    std::string reason = failure([&] { s8_locate_(image.data(), &offset, &parent, &size); }, ":");
    EXPECT_EQ(reason, std::string("S8_locate:Bad structure image (") + c.reason + ").");
  }
  // After the refusals the unspoilt image, under the same parent, still rebuilds to a tree like
  // the original.
  std::vector<int64_t> image = good;
  int64_t copy = s8_locate_(image.data(), &offset, &parent, &size);
  EXPECT_EQ(describe8(copy), describe8(root));
}

TEST(SsImage, ByteReversalOfWords) {
  uint32_t words[2] = {0x01020304u, 0xA0B0C0D0u};
  big2lit(words, 2);
  EXPECT_EQ(words[0], 0x04030201u);
  EXPECT_EQ(words[1], 0xD0C0B0A0u);
  unsigned char source[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  unsigned char target[8] = {};
  // Starting at source + 1 tests an unaligned source: bytes 1 to 4 come out as 4, 3, 2, 1 and
  // bytes 5 to 8 as 8, 7, 6, 5.
  SS_big2lito(source + 1, target, 2);  // unaligned source
  EXPECT_EQ(std::vector<unsigned char>(target, target + 8), (std::vector<unsigned char>{4, 3, 2, 1, 8, 7, 6, 5}));
  // One 8-byte value reverses all eight bytes, 1 to 8 becoming 8 to 1.
  SS_big2lit8o(source + 1, target, 1);
  EXPECT_EQ(std::vector<unsigned char>(target, target + 8), (std::vector<unsigned char>{8, 7, 6, 5, 4, 3, 2, 1}));
}

}  // namespace
