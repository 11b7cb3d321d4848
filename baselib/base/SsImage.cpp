#include "baselib/base/SsImage.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsOwners.h"
#include "baselib/base/SsWorkspace.h"

namespace {

int64_t ceilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

uint32_t reversed(uint32_t value) { return __builtin_bswap32(value); }
uint64_t reversed(uint64_t value) { return __builtin_bswap64(value); }

// The type word of the block an element of this code holds.
template <typename Word>
Word blockType(int32_t code) {
  if (sizeof(Word) == 8 && code == 3) return -2;
  if (sizeof(Word) == 8 && code == 11) return -3;
  return -code;
}

// --- flattening -------------------------------------------------------------

template <typename Word>
class Flattener {
 public:
  using Ws = SsWorkspace<Word>;
  static constexpr bool wide = Ws::wide;

  Flattener(Word base, Word first) : myBase(base), myFirst(first), myNext(first) {}

  // The offset of the structure in the image, flattened now when it has not
  // been met yet.
  Word structure(Word id, Word parentOffset) {
    auto known = myOffsets.find(id);
    if (known != myOffsets.end()) return known->second;
    if (!Ws::valid(id)) fail("Bad struct id");
    Word length = Ws::word(id + 1);
    Word self = reserve(length);
    myOffsets.emplace(id, self);
    out(self) = self;
    out(self + 1) = length;
    out(self + 2) = parentOffset;
    out(self + 3) = Ws::word(id + 3) == 0 ? 0 : copyBlock(8, Ws::word(id + 3), self);
    for (int32_t k = 4; k < length; ++k) {
      int32_t code = Ws::code(id, k);
      Word value = Ws::word(id + k);
      if (code == 3 && !wide) {
        // A double: both words as they stand.
        out(self + k) = value;
        if (k + 1 < length) out(self + k + 1) = Ws::word(id + k + 1);
        ++k;
        continue;
      }
      out(self + k) = element(code, value, self);
    }
    return self;
  }

 private:
  [[noreturn]] void fail(char const* text) {
    ErFacility::failCall(Ws::name("unlocate").c_str(), 0, "%s", text);
  }

  Word& out(Word offset) {
    Word k = myBase + offset - myFirst;
    if (!Ws::inHeap(k)) fail("The image does not fit in the workspace.");
    return Ws::word(k);
  }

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
    if (value == 0) return 0;
    switch (code) {
      case 1:
      case 2:
        return value;
      case 3:  // i4(*) of the 64-bit workspace
      case 4:
      case 9:
      case 10:
      case 11: {
        Word p = Ws::arrayOf(code, value);
        if (!Ws::inHeap(p - 3, 3)) fail("Illegal array id");
        if (Ws::word(p - 3) == -7) return 0;  // byte buffers are not carried
        return Ws::valueOf(code, copyBlock(code, p, self));
      }
      case 5:
      case 6:
        return structure(value, self);
      case 12:
      case 13:
      case 14:
        return entries(code, value, self);
      default:
        return 0;  // 0, 7, 8 carry no value; buffer(*) arrays are not carried
    }
  }

  // A text(*), struct(*) or SD array: the entries first, then the array.
  Word entries(int32_t code, Word p, Word self) {
    if (!Ws::inHeap(p - 3, 3)) fail("Illegal array id");
    int64_t total = Ws::blockWords(code, p);
    if (total < 3 || !Ws::inHeap(p - 3, total)) fail("Illegal array id");
    std::vector<Word> data(static_cast<size_t>(total - 3), 0);
    int64_t n = Ws::entries(code, p);
    for (int64_t i = 0; i < n; ++i) {
      Word entry = Ws::word(static_cast<Word>(p + i));
      if (code == 14) {
        Word position = Ws::word(static_cast<Word>(p + n + i));
        if (entry == 0 && position != 0) fail("Cannot unlocate an un-imported SD array");
        if (entry == 0) continue;
        Word at = structure(entry, self);
        data[static_cast<size_t>(i)] = at;
        data[static_cast<size_t>(n + i)] = at;
      } else if (entry != 0) {
        data[static_cast<size_t>(i)] = code == 12 ? copyBlock(4, entry, self) : structure(entry, self);
      }
    }
    return placeArray(p, self, data);
  }

  Word myBase;
  Word myFirst;
  Word myNext;
  std::unordered_map<Word, Word> myOffsets;
};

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

template <typename Word>
class Rebuilder {
 public:
  using Ws = SsWorkspace<Word>;
  static constexpr bool wide = Ws::wide;
  using Unsigned = typename std::conditional<wide, uint64_t, uint32_t>::type;

  Rebuilder(void const* image, int64_t words, bool swap)
      : myImage(static_cast<unsigned char const*>(image)), myWords(words < 0 ? 0 : words), mySwap(swap) {}

  Word run(Word rootOffset, Word parent) {
    if (myImage == nullptr) bad("no image");
    check(rootOffset);
    return build(rootOffset, parent);
  }

 private:
  // --- reading the image, never outside it ---

  [[noreturn]] void bad(char const* what) {
    ErFacility::failCall(Ws::name("locate").c_str(), 0, "Bad structure image (%s).", what);
  }

  Unsigned raw(int64_t offset) {
    if (offset < 0 || offset >= myWords) bad("an offset lies outside the image");
    Unsigned value;
    std::memcpy(&value, myImage + offset * static_cast<int64_t>(sizeof(Word)), sizeof value);
    return value;
  }

  Word at(int64_t offset) {
    Unsigned value = raw(offset);
    return static_cast<Word>(mySwap ? reversed(value) : value);
  }

  // 32-bit item j counted from the start of data word q (code words, and
  // the entries of i4(*) and r4(*) arrays of the 64-bit image).
  uint32_t half(int64_t q, int64_t j) {
    int64_t byte = q * static_cast<int64_t>(sizeof(Word)) + 4 * j;
    if (q < 0 || j < 0 || byte + 4 > myWords * static_cast<int64_t>(sizeof(Word))) bad("an offset lies outside the image");
    uint32_t value;
    std::memcpy(&value, myImage + byte, sizeof value);
    return mySwap ? reversed(value) : value;
  }

  // The 64-bit word that holds the odd 32-bit position p: (p + 1) / 2,
  // computed without overflow.
  static Word wordOfPosition(Word p) { return p / 2 + 1; }

  struct Block {
    int64_t q;        // offset of the first data word
    int64_t size;     // the size word
    int64_t data;     // data words
    int64_t entries;  // entries of an array
  };

  // The block whose first data word is at q, checked to be of the type that
  // the element's code asks for and to lie in the image. In the checking
  // pass each block may be claimed once.
  Block block(Word q, int32_t code, bool claim) {
    if (q < 3 || q > myWords) bad("a block lies outside the image");
    if (at(q - 3) != blockType<Word>(code)) bad("a block has the wrong type");
    Block b{q, static_cast<int64_t>(at(q - 2)), 0, 0};
    if (b.size < 0 || b.size > myWords) bad("a block has a bad size");
    if (wide) {
      b.data = (code == 3 || code == 11) ? ceilDiv(b.size, 2) : (code == 14 ? 2 * b.size : b.size);
      b.entries = b.size;
    } else {
      if (b.size < 3) bad("a block has a bad size");
      b.data = b.size - 3;
      b.entries = (code == 11 || code == 14) ? b.data / 2 : b.data;
    }
    if (b.data > myWords - q) bad("a block reaches past the end of the image");
    if ((code == 4 || code == 8) && b.data < 1) bad("a block has a bad size");
    if (claim && !myClaimed.insert(q).second) bad("a block is used twice");
    return b;
  }

  // A text block: its length, checked against its data words.
  int64_t textLength(Block const& b) {
    int64_t length = at(b.q);
    if (length < 0 || length > (b.data - 1) * static_cast<int64_t>(sizeof(Word))) bad("a text has a bad length");
    return length;
  }

  char const* textChars(Block const& b) {
    return reinterpret_cast<char const*>(myImage + (b.q + 1) * static_cast<int64_t>(sizeof(Word)));
  }

  struct Header {
    int32_t length;
    std::vector<int32_t> codes;
    int32_t code(int32_t k) const { return static_cast<int32_t>((static_cast<uint32_t>(codes[k / 8]) >> (28 - 4 * (k % 8))) & 0xF); }
  };

  Header header(int64_t o, bool claim) {
    if (at(o) != o) bad("a structure does not name its own offset");
    int64_t length = at(o + 1);
    if (length < 4 || length > myWords - o || length > INT32_MAX) bad("a structure has a bad length");
    Block bitmap = block(at(o + 3), 8, claim);
    int64_t codeWords = ceilDiv(length, 8);
    if (codeWords > (wide ? 2 * bitmap.data : bitmap.data)) bad("a code table is too short");
    Header h{static_cast<int32_t>(length), std::vector<int32_t>(static_cast<size_t>(codeWords))};
    for (int64_t j = 0; j < codeWords; ++j)
      h.codes[static_cast<size_t>(j)] = static_cast<int32_t>(wide ? half(bitmap.q, j) : static_cast<uint32_t>(at(bitmap.q + j)));
    // Every structure's own words are of codes 1, 1, 1, 8.
    if (h.code(0) != 1 || h.code(1) != 1 || h.code(2) != 1 || h.code(3) != 8)
      bad("a structure's header codes are not 1, 1, 1, 8");
    return h;
  }

  // --- the checking pass: every structure reachable from the root, with
  // the structure that owns it; nothing is built ---

  void link(int64_t target, int64_t owner) {
    if (target < 0 || target >= myWords) bad("an offset lies outside the image");
    SsOwners::Link linked = myOwners.link(target, owner);
    if (linked == SsOwners::ownedTwice) bad("a structure is owned twice");
    if (linked == SsOwners::added) myQueue.push_back(target);
  }

  void check(Word rootOffset) {
    // The root's length decides the byte order before this pass reads it.
    myOwners.link(rootOffset, SsOwners::caller);
    myQueue.push_back(rootOffset);
    while (!myQueue.empty()) {
      int64_t o = myQueue.front();
      myQueue.pop_front();
      Header h = header(o, true);
      for (int32_t k = 4; k < h.length; ++k) {
        int32_t code = h.code(k);
        if (code == 3 && !wide) {
          ++k;  // a double takes two words
          continue;
        }
        if (code == 0 || code == 1 || code == 2 || code == 7 || code == 8) continue;
        Word value = at(o + k);
        if (value == 0) continue;
        switch (code) {
          case 3:
          case 11:
            if (wide) {
              if (value < 0 || value % 2 == 0) bad("an array position is not a 32-bit position");
              block(wordOfPosition(value), code, true);
            } else {
              block(value, code, true);
            }
            break;
          case 4:
            textLength(block(value, 4, true));
            break;
          case 9:
          case 10:
            block(value, code, true);
            break;
          case 5:
            link(value, o);
            break;
          case 6:
            link(value, SsOwners::none);
            break;
          case 12:
          case 13:
          case 14: {
            Block array = block(value, code, true);
            for (int64_t i = 0; i < array.entries; ++i) {
              Word entry = at(array.q + i);
              if (entry == 0) continue;
              if (code == 12)
                textLength(block(entry, 4, true));
              else
                link(entry, o);
            }
            break;
          }
          case 15:
            if (mySwap) bad("buffer arrays of swapped images are not handled yet");
            block(value, 15, true);
            break;
          default:
            break;
        }
      }
    }
    // Ownership must form trees: each structure has one owner at most (see
    // link), and following the owners always ends.
    SsOwners::Shape shape = myOwners.shape();
    if (shape == SsOwners::cycle) bad("structures own each other");
    if (shape == SsOwners::tooDeep) bad("structures are nested too deeply");
  }

  // --- the building pass over the checked image ---

  Word define(int64_t o, Word parent) {
    Header h = header(o, false);
    Word id = Ws::define(parent, h.length, h.codes.data(), "locate");
    myBuilt.emplace(o, id);
    myQueue.push_back(o);
    return id;
  }

  Word structureAt(int64_t o, Word referrer) {
    auto found = myBuilt.find(o);
    return found != myBuilt.end() ? found->second : define(o, referrer);
  }

  Word build(Word rootOffset, Word parent) {
    Word root = define(rootOffset, parent);
    while (!myQueue.empty()) {
      int64_t o = myQueue.front();
      myQueue.pop_front();
      fill(o, myBuilt.find(o)->second, rootOffset, root);
    }
    // Every owned structure lives under its owner, wherever it was met first.
    for (auto const& entry : myOwners.owners())
      if (entry.second >= 0) Ws::word(myBuilt.find(entry.first)->second + 2) = myBuilt.find(entry.second)->second;
    return root;
  }

  void copyWords(Word target, int64_t q, int64_t count, bool eightByteItems) {
    for (int64_t i = 0; i < count; ++i) {
      if (!wide && eightByteItems) {
        // Two words make one 8-byte value, reversed as a whole.
        uint32_t low = static_cast<uint32_t>(raw(q + i)), high = static_cast<uint32_t>(raw(q + i + 1));
        if (mySwap) {
          uint32_t swappedLow = reversed(high);
          high = reversed(low);
          low = swappedLow;
        }
        Ws::word(static_cast<Word>(target + i)) = static_cast<Word>(low);
        Ws::word(static_cast<Word>(target + i + 1)) = static_cast<Word>(high);
        ++i;
      } else {
        Ws::word(static_cast<Word>(target + i)) = at(q + i);
      }
    }
  }

  void fill(int64_t o, Word id, Word rootOffset, Word root) {
    Header h = header(o, false);
    for (int32_t k = 4; k < h.length; ++k) {
      int32_t code = h.code(k);
      if (code == 3 && !wide) {
        if (k + 1 < h.length) {
          copyWords(id + k, o + k, 2, true);
          ++k;
        } else {
          Ws::word(id + k) = at(o + k);
        }
        continue;
      }
      if (code == 0 || code == 7) continue;
      if (code == 8) {
        std::printf("%s: Unknown structure element code - ignored\n", Ws::name("locate").c_str());
        std::fflush(stdout);
        continue;
      }
      Word value = at(o + k);
      if (code == 1 || code == 2) {
        Ws::word(id + k) = value;
        continue;
      }
      if (value == 0) {
        if (code == 6 && rootOffset == 0) Ws::word(id + k) = root;
        continue;
      }
      Ws::word(id + k) = element(code, value, id);
    }
  }

  Word element(int32_t code, Word value, Word id) {
    switch (code) {
      case 4: {
        Block b = block(value, 4, false);
        return Ws::newText(id, textChars(b), textLength(b));
      }
      case 9:
      case 10:
      case 11:
      case 3: {
        Block b = block(wide && (code == 3 || code == 11) ? wordOfPosition(value) : value, code, false);
        Word p = Ws::newArray(id, code, b.entries, false);
        if (wide && (code == 3 || code == 11)) {
          for (int64_t i = 0; i < b.entries; ++i) Ws::half(2 * p - 1 + i) = static_cast<int32_t>(half(b.q, i));
        } else {
          copyWords(p, b.q, !wide && code == 11 ? 2 * b.entries : b.entries, !wide && code == 11);
        }
        return Ws::valueOf(code, p);
      }
      case 5:
      case 6:
        return structureAt(value, id);
      case 12:
      case 13:
      case 14: {
        Block b = block(value, code, false);
        Word p = Ws::newArray(id, code, b.entries, true);
        for (int64_t i = 0; i < b.entries; ++i) {
          Word entry = at(b.q + i);
          if (entry == 0) continue;
          Word& slot = Ws::word(static_cast<Word>(p + i));
          if (code != 12) {
            slot = structureAt(entry, id);
            continue;
          }
          Block text = block(entry, 4, false);
          int64_t length = textLength(text);
          char const* chars = textChars(text);
          while (length > 0 && chars[length - 1] == ' ') --length;
          if (length > 0) slot = Ws::newText(id, chars, length);
        }
        return p;
      }
      case 15:
        return Ws::newArray(id, 15, block(value, 15, false).entries, true);
      default:
        return 0;
    }
  }

  unsigned char const* myImage;
  int64_t myWords;
  bool mySwap;
  SsOwners myOwners;
  std::unordered_set<int64_t> myClaimed;
  std::unordered_map<int64_t, Word> myBuilt;
  std::deque<int64_t> myQueue;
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
  Rebuilder<Word> rebuilder(image, words, swap);
  return rebuilder.run(rootOffset, parent);
}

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

void ss_unlocate_(int32_t* id, int32_t* base) { unlocate<int32_t>(*id, *base, 0); }
void s8_unlocate_(int64_t* id, int64_t* base) { unlocate<int64_t>(*id, *base, 0); }
void ss_unlocate1_(int32_t* id, int32_t* base) { unlocate<int32_t>(*id, *base, 1); }
void s8_unlocate1_(int64_t* id, int64_t* base) { unlocate<int64_t>(*id, *base, 1); }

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

void big2lit(void* words, int32_t count) { reverseWords(words, words, count, 4); }

void SS_big2lito(void const* source, void* destination, int32_t count) {
  reverseWords(source, destination, count, 4);
}

void SS_big2lit8o(void const* source, void* destination, int32_t count) {
  reverseWords(source, destination, count, 8);
}
}
