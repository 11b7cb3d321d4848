/*
 * Turns a tree in the 32-bit or 64-bit workspace into one contiguous image of words (unlocate),
 * and builds trees back from such an image (locate). Flattener walks the tree depth first, in
 * three steps. It reserves each structure's full block at the next free offset before it visits
 * the elements, so whatever a structure owns lands after it. It copies arrays with their headers,
 * rewriting each owner word to the owner's offset in the image. It remembers each structure it has
 * placed, so a second reference reuses the first offset. Rebuilding is left to SsTreeReader, with
 * ImageWords presenting the image as words numbered from 0. ss_locate_ guesses the byte order from
 * the root's length word, while the locates entry points take the order from the caller.
 */
#include "baselib/base/SsImage.h"

#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsCode.h"
#include "baselib/base/SsTreeReader.h"
#include "baselib/base/SsWorkspace.h"

namespace {

// Byte reversal through the GCC/Clang builtins, one overload for each word width.
uint32_t reversed(uint32_t value) { return __builtin_bswap32(value); }
uint64_t reversed(uint64_t value) { return __builtin_bswap64(value); }

// --- flattening -------------------------------------------------------------

template <typename Word>
class Flattener {
 public:
  using Ws = SsWorkspace<Word>;
  // In the 32-bit workspace a double takes two words, and structure() copies those two words as
  // they stand.
  static constexpr bool wide = Ws::wide;

  // Offsets count from first, so an image whose root is at 1 has its word 1 stored at base.
  Flattener(Word base, Word first) : myBase(base), myFirst(first), myNext(first) {}

  // The offset of the structure in the image, flattened now when it has not
  // been met yet.
  Word structure(Word id, Word parentOffset) {
    auto known = myOffsets.find(id);
    if (known != myOffsets.end()) return known->second;
    if (!Ws::valid(id)) fail("Bad struct id");
    Word length = Ws::word(id + 1);
    Word self = reserve(length);
    // The offset is recorded before the elements are visited. A reference that leads back to this
    // structure then gets its offset instead of flattening it again.
    myOffsets.emplace(id, self);
    // Header words of the image block: its own offset, its length, its owner's offset, and the
    // bitmap copy or 0.
    out(self) = self;
    out(self + 1) = length;
    out(self + 2) = parentOffset;
    out(self + 3) = Ws::word(id + 3) == 0 ? 0 : copyBlock(SsCode::FT_BITMAPA, Ws::word(id + 3), self);
    for (int32_t k = 4; k < length; ++k) {
      int32_t code = Ws::code(id, k);
      Word value = Ws::word(id + k);
      if (code == SsCode::FT_DOUBLE && !wide) {
        // A double: both words as they stand.
        out(self + k) = value;
        // The bound keeps a double that ends the block from writing past it, and ++k then skips
        // the second word.
        if (k + 1 < length) out(self + k + 1) = Ws::word(id + k + 1);
        ++k;
        continue;
      }
      out(self + k) = element(code, value, self);
    }
    return self;
  }

 private:
  // Reports under the workspace's "unlocate" name and never returns, so callers need no error
  // path.
  [[noreturn]] void fail(char const* text) {
    ErFacility::failCall(Ws::name("unlocate").c_str(), 0, "%s", text);
  }

  // Maps an image offset to a workspace index. With base 5000 and first 1, offset 9 lands at 5008.
  // Writes that fall outside the heap fail instead of being made.
  Word& out(Word offset) {
    Word k = myBase + offset - myFirst;
    if (!Ws::inHeap(k)) fail("The image does not fit in the workspace.");
    return Ws::word(k);
  }

  // Only moves the next free offset forward. The bounds of each word are checked later, when out
  // writes it.
  Word reserve(int64_t words) {
    Word at = myNext;
    myNext = static_cast<Word>(myNext + words);
    return at;
  }

  // Copies the whole block whose first data word is p; the offset of the
  // copy's first data word.
  Word copyBlock(int32_t code, Word p, Word owner) {
    if (!Ws::inHeap(p - 3, 3)) fail("Illegal array id");
    int64_t total = Ws::blockWords(code, p);
    if (total < 3 || !Ws::inHeap(p - 3, total)) fail("Illegal array id");
    Word at = reserve(total);
    out(at) = Ws::word(p - 3);
    out(at + 1) = Ws::word(p - 2);
    out(at + 2) = owner;
    for (int64_t i = 0; i < total - 3; ++i) out(static_cast<Word>(at + 3 + i)) = Ws::word(static_cast<Word>(p + i));
    return at + 3;
  }

  // An array whose entries have been translated, placed after them.
  Word placeArray(Word p, Word owner, std::vector<Word> const& data) {
    Word at = reserve(static_cast<int64_t>(data.size()) + 3);
    out(at) = Ws::word(p - 3);
    out(at + 1) = Ws::word(p - 2);
    out(at + 2) = owner;
    for (size_t i = 0; i < data.size(); ++i) out(static_cast<Word>(at + 3 + i)) = data[i];
    return at + 3;
  }

  Word element(int32_t code, Word value, Word self) {
    // A zero element is null whatever its code, and stays 0 in the image.
    if (value == 0) return 0;
    switch (code) {
      case SsCode::FT_INT:
      case SsCode::FT_REAL:
        // Scalars are held in the element word itself and copied unchanged.
        return value;
      case SsCode::FT_I4A:  // (a double of the 32-bit workspace is copied above)
      case SsCode::FT_TEXTA:
      case SsCode::FT_INTA:
      case SsCode::FT_FLOATA:
      case SsCode::FT_DOUBLEA: {
        // arrayOf turns the element value into the data pointer, and valueOf turns the copy's
        // offset back into an element value of the same form.
        Word p = Ws::arrayOf(code, value);
        if (!Ws::inHeap(p - 3, 3)) fail("Illegal array id");
        if (Ws::word(p - 3) == Ws::typeWord(SsCode::FT_TEMPA)) return 0;  // byte buffers are not carried
        return Ws::valueOf(code, copyBlock(code, p, self));
      }
      case SsCode::FT_STRUCT:
      case SsCode::FT_REF:
        // A structure that was already flattened, even one owned elsewhere, comes back as its
        // recorded offset.
        return structure(value, self);
      case SsCode::FT_TEXTPA:
      case SsCode::FT_STRUCTA:
      case SsCode::FT_SDA:
        return entries(code, value, self);
      default:
        return 0;  // none, byte buffer and bitmap carry no value; buffer(*) arrays are not carried
    }
  }

  // A text(*), struct(*) or SD array: the entries first, then the array.
  Word entries(int32_t code, Word p, Word self) {
    if (!Ws::inHeap(p - 3, 3)) fail("Illegal array id");
    int64_t total = Ws::blockWords(code, p);
    if (total < 3 || !Ws::inHeap(p - 3, total)) fail("Illegal array id");
    // Zero-filled, so null entries and absent SD members stay 0.
    std::vector<Word> data(static_cast<size_t>(total - 3), 0);
    int64_t n = Ws::entries(code, p);
    for (int64_t i = 0; i < n; ++i) {
      Word entry = Ws::word(static_cast<Word>(p + i));
      if (code == SsCode::FT_SDA) {
        Word position = Ws::word(static_cast<Word>(p + n + i));
        if (entry == 0 && position != 0) fail("Cannot unlocate an un-imported SD array");
        if (entry == 0) continue;
        Word at = structure(entry, self);
        data[static_cast<size_t>(i)] = at;
        data[static_cast<size_t>(n + i)] = at;
      } else if (entry != 0) {
        data[static_cast<size_t>(i)] =
            code == SsCode::FT_TEXTPA ? copyBlock(SsCode::FT_TEXTA, entry, self) : structure(entry, self);
      }
    }
    return placeArray(p, self, data);
  }

  Word myBase;
  Word myFirst;
  Word myNext;
  // Maps workspace ids to image offsets. It is what makes shared structures be written once.
  std::unordered_map<Word, Word> myOffsets;
};

// Entry points for both workspace widths. The root's owner word is set to first, which is the
// root's own offset. A bad_alloc from the map or the entry vectors is turned into a library error.
template <typename Word>
void unlocate(Word id, Word base, Word first) {
  try {
    Flattener<Word> flattener(base, first);
    flattener.structure(id, first);
  } catch (std::bad_alloc const&) {
    ErFacility::failCall(SsWorkspace<Word>::name("unlocate").c_str(), 0, "%s: malloc failed for oldids",
                         SsWorkspace<Word>::name("unlocate").c_str());
  }
}

// --- rebuilding ---------------------------------------------------------------

// The words of an image for the tree reader: offsets from 0, never read
// outside the image.
template <typename Word>
class ImageWords {
 public:
  // Marks this source as an image for SsTreeReader.
  static constexpr bool image = true;

  // A negative word count is treated as an empty image.
  ImageWords(void const* image, int64_t words, bool swap)
      : myImage(static_cast<unsigned char const*>(image)), myWords(words < 0 ? 0 : words), mySwap(swap) {}

  int64_t first() const { return 0; }
  int64_t words() const { return myWords; }
  bool swapped() const { return mySwap; }
  // Offsets and counts are in words of this width. No bounds are checked here.
  void read(int64_t offset, int64_t count, void* destination) const {
    std::memcpy(destination, myImage + offset * static_cast<int64_t>(sizeof(Word)),
                static_cast<size_t>(count) * sizeof(Word));
  }
  // Errors in an image are reported under the workspace's "locate" name.
  [[noreturn]] void bad(char const* what) const {
    ErFacility::failCall(SsWorkspace<Word>::name("locate").c_str(), 0, "Bad structure image (%s).", what);
  }
  char const* routine() const { return "locate"; }

 private:
  unsigned char const* myImage;
  int64_t myWords;
  bool mySwap;
};

// The 32-bit image is in the other byte order when the root's length,
// read as it stands, cannot be a length while its reversal can.
bool otherByteOrder(void const* image, int64_t words, int64_t rootOffset) {
  if (image == nullptr || rootOffset < 0 || rootOffset + 1 >= words) return false;
  int32_t length;
  std::memcpy(&length, static_cast<unsigned char const*>(image) + 4 * (rootOffset + 1), sizeof length);
  int32_t other = static_cast<int32_t>(reversed(static_cast<uint32_t>(length)));
  constexpr int32_t largest = 1000000;
  return length > largest || (length < 4 && other >= 4 && other <= largest);
}

template <typename Word>
Word locate(void const* image, Word rootOffset, Word parent, bool swap, int64_t words) {
  ImageWords<Word> source(image, words, swap);
  if (image == nullptr) source.bad("no image");
  SsTreeReader<Word, Word, ImageWords<Word>> reader(source, nullptr, nullptr, false);
  return reader.run(rootOffset, parent);
}

// A width of 4 reverses 32-bit words, and any other width reverses 64-bit words. Each word is read
// into a local before it is written, so source and destination may be the same buffer.
void reverseWords(void const* source, void* destination, int32_t count, size_t width) {
  auto const* from = static_cast<unsigned char const*>(source);
  auto* to = static_cast<unsigned char*>(destination);
  for (int32_t i = 0; i < count; ++i) {
    if (width == 4) {
      uint32_t value;
      std::memcpy(&value, from + 4 * i, 4);
      value = reversed(value);
      std::memcpy(to + 4 * i, &value, 4);
    } else {
      uint64_t value;
      std::memcpy(&value, from + 8 * i, 8);
      value = reversed(value);
      std::memcpy(to + 8 * i, &value, 8);
    }
  }
}

}  // namespace

extern "C" {

// The plain forms count offsets from 0, and the "1" forms count from 1.
void ss_unlocate_(int32_t* id, int32_t* base) { unlocate<int32_t>(*id, *base, 0); }
void s8_unlocate_(int64_t* id, int64_t* base) { unlocate<int64_t>(*id, *base, 0); }
void ss_unlocate1_(int32_t* id, int32_t* base) { unlocate<int32_t>(*id, *base, 1); }
void s8_unlocate1_(int64_t* id, int64_t* base) { unlocate<int64_t>(*id, *base, 1); }

// Only this entry point guesses the byte order. s8_locate_ always takes native order, and the
// locates forms use the caller's swap flag.
int32_t ss_locate_(void const* image, int32_t* rootOffset, int32_t* parent, int32_t* imageWords) {
  return locate<int32_t>(image, *rootOffset, *parent, otherByteOrder(image, *imageWords, *rootOffset), *imageWords);
}

int64_t s8_locate_(void const* image, int64_t* rootOffset, int64_t* parent, int64_t* imageWords) {
  return locate<int64_t>(image, *rootOffset, *parent, false, *imageWords);
}

int32_t ss_locates_(void const* image, int32_t* rootOffset, int32_t* parent, int32_t* swap, int32_t* imageWords) {
  return locate<int32_t>(image, *rootOffset, *parent, *swap != 0, *imageWords);
}

int64_t s8_locates_(void const* image, int64_t* rootOffset, int64_t* parent, int32_t* swap, int64_t* imageWords) {
  return locate<int64_t>(image, *rootOffset, *parent, *swap != 0, *imageWords);
}

// Reverses each 4-byte word in place.
void big2lit(void* words, int32_t count) { reverseWords(words, words, count, 4); }

void SS_big2lito(void const* source, void* destination, int32_t count) {
  reverseWords(source, destination, count, 4);
}

void SS_big2lit8o(void const* source, void* destination, int32_t count) {
  reverseWords(source, destination, count, 8);
}
}
