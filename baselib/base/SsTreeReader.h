#ifndef BASELIB_BASE_SSTREEREADER_H
#define BASELIB_BASE_SSTREEREADER_H

// Rebuilds a tree of structures from words in which every id has been
// replaced by the position of what it names: a structure image sent by
// another process (SsImage.h) or a structure file (SsFile.h). The words come
// from outside, so a checking pass first walks everything that will be built
// (every position inside the words, every block of the type its element asks
// for and used once, each structure owned once and the owners forming
// trees) without building anything; the building pass then makes the
// structures and blocks in the workspace. A bad source fails the call and
// nothing of it is built.
//
// One walk serves both forms; they differ where their formats do:
// - SD arrays: an image carries the members in the first half (the second
//   half is rebuilt as 0); a file keeps in the second half the positions of
//   members still in the file, and reads them (into the first half) only in
//   read-all mode.
// - buffer(*) arrays: an image carries them, entries empty (not in the other
//   byte order); a file carries none.
// - text(*) entries of an image are stored without trailing blanks (an empty
//   one stays 0), those of a file as they stand.
// - an element of code 8 in an image is announced on standard output, and in
//   an image whose root lies at offset 0 a reference of 0 names the root.
// - a file may be read into a workspace of wider words (the 4-byte layout
//   into the 64-bit workspace), and structures that an earlier read of the
//   same file made (known positions) are taken as they are.
//
// Word is the workspace's word, FileWord the source's. Source gives the words:
//   static constexpr bool image;  // a structure image, else a structure file
//   int64_t first() const;        // position of the first word (image 0, file 1)
//   int64_t words() const;        // how many words there are
//   bool swapped() const;         // in the other byte order
//   void read(int64_t position, int64_t count, void* destination);  // as they lie
//   [[noreturn]] void bad(char const* what);  // fails the call
//   char const* routine() const;  // the routine named when a structure cannot be defined
//
//   SsTreeReader<int32_t, int32_t, ImageWords> reader(source, nullptr, nullptr, false);
//   int32_t root = reader.run(0, parent);

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsCode.h"
#include "baselib/base/SsOwners.h"
#include "baselib/base/SsWorkspace.h"

template <typename Word, typename FileWord, typename Source>
class SsTreeReader {
 public:
  using Ws = SsWorkspace<Word>;
  // Positions read before, with the ids they were given.
  using Positions = std::unordered_map<int64_t, int64_t>;

  // Reads from the source. known: structures an earlier read made, taken as
  // they are (or null); entered: where each structure made is entered by its
  // position (or null); readAll: the members of SD arrays of a file are read.
  SsTreeReader(Source& source, Positions const* known, Positions* entered, bool readAll)
      : mySource(source), myKnown(known), myEntered(entered), myReadAll(readAll) {}

  // The tree whose top lies at the position, built under the parent: its id.
  Word run(int64_t top, Word parent) {
    check(top);
    return build(top, parent);
  }

  // The structures this reader made, with their positions.
  std::vector<std::pair<int64_t, Word>> const& created() const { return myCreated; }

 private:
  static constexpr bool image = Source::image;
  static constexpr bool wideSource = sizeof(FileWord) == 8;
  // The 4-byte layout read into the 64-bit workspace.
  static constexpr bool widening = sizeof(Word) == 8 && !wideSource;
  static constexpr int width = sizeof(FileWord);
  using Unsigned = typename std::conditional<wideSource, uint64_t, uint32_t>::type;
  using Signed = typename std::make_signed<Unsigned>::type;
  static_assert(!(image && widening), "an image has the workspace's words");

  // --- the words, never read outside the source ---

  [[noreturn]] void bad(char const* imageText, char const* fileText) { mySource.bad(image ? imageText : fileText); }
  [[noreturn]] void outside() { bad("an offset lies outside the image", "a position lies outside the file"); }
  [[noreturn]] void structureOutside() {
    bad("an offset lies outside the image", "a structure lies outside the file");
  }
  [[noreturn]] void badSize() { bad("a block has a bad size", "an array has a bad size"); }
  [[noreturn]] void unsupported(char const* routine, char const* text) { ErFacility::failCall(routine, 0, "%s", text); }

  int64_t first() const { return mySource.first(); }
  int64_t words() const { return mySource.words(); }

  // count words from position on, as they lie.
  void raw(int64_t position, int64_t count, void* destination) {
    if (position < first() || count < 0 || position - first() + count > words()) outside();
    if (count > 0) mySource.read(position, count, destination);
  }

  static Unsigned reversed(Unsigned value) {
    if constexpr (wideSource)
      return __builtin_bswap64(value);
    else
      return __builtin_bswap32(value);
  }

  // The word at position, in this machine's order, sign-extended.
  int64_t at(int64_t position) {
    Unsigned value;
    raw(position, 1, &value);
    if (mySource.swapped()) value = reversed(value);
    return static_cast<Signed>(value);
  }

  // Words as raw bytes.
  std::vector<char> bytes(int64_t position, int64_t count) {
    std::vector<char> result(static_cast<size_t>(count * width));
    raw(position, count, result.data());
    return result;
  }

  static void reverseUnits(void* data, int64_t count, int unit) {
    auto* p = static_cast<unsigned char*>(data);
    for (int64_t i = 0; i + unit <= count; i += unit) std::reverse(p + i, p + i + unit);
  }

  bool known(int64_t position, Word* id = nullptr) {
    if (myKnown == nullptr) return false;
    auto found = myKnown->find(position);
    if (found == myKnown->end() || !Ws::valid(static_cast<Word>(found->second))) return false;
    if (id != nullptr) *id = static_cast<Word>(found->second);
    return true;
  }

  struct Block {
    int64_t q;        // position of the first data word
    int64_t size;     // the size word
    int64_t data;     // data words
    int64_t entries;  // entries of an array
  };

  // The block (array record) that an element of the code refers to by the
  // position of its first data word, checked to be of the type the code asks
  // for and to lie in the source; in the checking pass each may be claimed
  // once. (An empty array at the end has its first data position just past
  // the last word.)
  Block block(int64_t q, int32_t code, bool claim) {
    if (q < first() + 3 || q > first() + words())
      bad("a block lies outside the image", "an array lies outside the file");
    if (at(q - 3) != SsWorkspace<FileWord>::typeWord(code)) {
      if (widening) unsupported("S8_ain32", "Unknown array format");
      bad("a block has the wrong type", "an array has the wrong type");
    }
    Block b{q, at(q - 2), 0, 0};
    if (b.size < 0 || b.size > words()) badSize();
    // Double(*) and SD arrays of the 4-byte layout take two words an entry.
    bool twoWords = !wideSource && (code == SsCode::FT_DOUBLEA || code == SsCode::FT_SDA);
    if (wideSource) {
      // The size word counts entries.
      b.data = SsCode::packs32(code) ? (b.size + 1) / 2 : (code == SsCode::FT_SDA ? 2 * b.size : b.size);
      b.entries = b.size;
    } else {
      // The size word counts the block's words, its header included.
      if (b.size < 3) badSize();
      b.data = b.size - 3;
      b.entries = twoWords ? b.data / 2 : b.data;
    }
    if (b.data > first() + words() - q)
      bad("a block reaches past the end of the image", "an array reaches past the end of the file");
    if ((code == SsCode::FT_TEXTA || code == SsCode::FT_BITMAPA) && b.data < 1) badSize();
    if (!image && twoWords && b.data % 2 != 0) badSize();
    if (claim && !myClaimed.insert(q).second) bad("a block is used twice", "an array is used twice");
    return b;
  }

  // The position of the first data word of an array an element refers to
  // (the packed arrays of the 64-bit layout are referred to in 32-bit units).
  int64_t arrayPosition(int32_t code, int64_t value) {
    if (wideSource && SsCode::packs32(code)) {
      if (value < 1 || value % 2 == 0)
        bad("an array position is not a 32-bit position", "an array reference is not a 32-bit position");
      return value / 2 + 1;
    }
    return value;
  }

  int64_t textLength(Block const& b) {
    int64_t length = at(b.q);
    if (length < 0 || length > (b.data - 1) * width) bad("a text has a bad length", "a text has a bad length");
    return length;
  }

  struct Header {
    int32_t length;
    std::vector<uint32_t> codes;
    int32_t code(int32_t k) const { return SsCode::of(codes.data(), k); }
  };

  Header header(int64_t position, bool claim) {
    if (position < first() || position >= first() + words()) structureOutside();
    if (at(position) != position)
      bad("a structure does not name its own offset", "a structure does not name its own position");
    int64_t length = at(position + 1);
    if (length < 4 || length > INT32_MAX || length > words() - (position - first()))
      bad("a structure has a bad length", "a structure has a bad length");
    Block table = block(at(position + 3), SsCode::FT_BITMAPA, claim);
    // The code words stay 32 bits wide, two a word of the 8-byte layout.
    int64_t codeWords = (length + 7) / 8;
    if (codeWords > (wideSource ? 2 * table.data : table.data))
      bad("a code table is too short", "a code table is too short");
    std::vector<char> held = bytes(table.q, (codeWords * 4 + width - 1) / width);
    Header h{static_cast<int32_t>(length), std::vector<uint32_t>(static_cast<size_t>(codeWords))};
    std::memcpy(h.codes.data(), held.data(), static_cast<size_t>(codeWords) * 4);
    if (mySource.swapped()) reverseUnits(h.codes.data(), codeWords * 4, 4);
    if (h.code(0) != SsCode::FT_INT || h.code(1) != SsCode::FT_INT || h.code(2) != SsCode::FT_INT ||
        h.code(3) != SsCode::FT_BITMAPA)
      bad("a structure's header codes are not 1, 1, 1, 8", "a structure's header codes are not 1, 1, 1, 8");
    return h;
  }

  // --- the checking pass: every structure reachable from the top, with the
  // structure that owns it; nothing is built ---

  void link(int64_t position, int64_t owner) {
    if (known(position)) return;
    if (position < first() || position >= first() + words()) structureOutside();
    SsOwners::Link linked = myOwners.link(position, owner);
    if (linked == SsOwners::ownedTwice) bad("a structure is owned twice", "a structure is owned twice");
    if (linked == SsOwners::added) myQueue.push_back(position);
  }

  // Whether an element of the code refers to something the walk follows.
  static bool refers(int32_t code) {
    switch (code) {
      case SsCode::FT_UNDEF:
      case SsCode::FT_INT:
      case SsCode::FT_REAL:
      case SsCode::FT_TEMPA:
      case SsCode::FT_BITMAPA:
        return false;
      case SsCode::FT_BUFFERA:
        return image;
      default:
        return true;
    }
  }

  void check(int64_t top) {
    myOwners.link(top, SsOwners::caller);
    myQueue.push_back(top);
    while (!myQueue.empty()) {
      int64_t position = myQueue.front();
      myQueue.pop_front();
      Header h = header(position, true);
      for (int32_t k = 4; k < h.length; ++k) {
        int32_t code = h.code(k);
        if (code == SsCode::FT_DOUBLE && !wideSource) {
          ++k;  // a double takes two words
          continue;
        }
        if (!refers(code)) continue;
        int64_t value = at(position + k);
        if (value == 0) continue;
        switch (code) {
          case SsCode::FT_DOUBLEA:
            if (widening) unsupported("S8_in32", "A double(*) array cannot be read into the 64-bit workspace.");
            block(arrayPosition(code, value), code, true);
            break;
          case SsCode::FT_I4A:
          case SsCode::FT_INTA:
          case SsCode::FT_FLOATA:
            block(arrayPosition(code, value), code, true);
            break;
          case SsCode::FT_TEXTA:
            textLength(block(value, SsCode::FT_TEXTA, true));
            break;
          case SsCode::FT_STRUCT:
            link(value, position);
            break;
          case SsCode::FT_REF:
            link(value, SsOwners::none);
            break;
          case SsCode::FT_SDA:
            if (!image) {
              checkDeferred(value, position);
              break;
            }
            [[fallthrough]];  // an image carries the members in the first half
          case SsCode::FT_TEXTPA:
          case SsCode::FT_STRUCTA: {
            Block array = block(value, code, true);
            for (int64_t i = 0; i < array.entries; ++i) {
              int64_t entry = at(array.q + i);
              if (entry == 0) continue;
              if (code == SsCode::FT_TEXTPA)
                textLength(block(entry, SsCode::FT_TEXTA, true));
              else
                link(entry, position);
            }
            break;
          }
          case SsCode::FT_BUFFERA:  // (images only: files carry none)
            if (mySource.swapped()) mySource.bad("buffer arrays of swapped images are not handled yet");
            block(value, SsCode::FT_BUFFERA, true);
            break;
          default:
            break;
        }
      }
    }
    // Each structure has one owner at most (see link), and following the
    // owners always ends.
    SsOwners::Shape shape = myOwners.shape();
    if (shape == SsOwners::cycle) bad("structures own each other", "structures own each other");
    if (shape == SsOwners::tooDeep) bad("structures are nested too deeply", "structures are nested too deeply");
    myClaimed.clear();
  }

  // The SD array of a file: the second half holds the members' positions.
  void checkDeferred(int64_t value, int64_t owner) {
    if (widening) unsupported("S8_ain32", "SD arrays are not supported in the 32-bit layout.");
    Block array = block(value, SsCode::FT_SDA, true);
    for (int64_t i = 0; i < array.entries; ++i) {
      int64_t member = at(array.q + array.entries + i);
      if (member == 0) continue;
      if (member < 0 || member > words()) mySource.bad("a deferred member lies outside the file");
      if (myReadAll) link(member, owner);
    }
  }

  // --- the building pass over the checked words ---

  Word define(int64_t position, Word parent) {
    Header h = header(position, false);
    if (widening) {
      // A double of the 4-byte layout becomes a real of the 64-bit workspace.
      for (int32_t k = 4; k < h.length; ++k)
        if (h.code(k) == SsCode::FT_DOUBLE) {
          SsCode::set(h.codes.data(), k, SsCode::FT_REAL);
          ++k;
        }
    }
    Word id = Ws::define(parent, h.length, reinterpret_cast<int32_t const*>(h.codes.data()), mySource.routine());
    myBuilt.emplace(position, id);
    if (myEntered != nullptr) (*myEntered)[position] = id;
    myCreated.emplace_back(position, id);
    myQueue.push_back(position);
    return id;
  }

  // SS_in (S8_in, S8_in32): the structure at the position, made under the
  // referrer unless it was made before (an image's structures alike).
  Word SS_in(int64_t position, Word referrer) {
    Word id = 0;
    if (known(position, &id)) return id;
    auto found = myBuilt.find(position);
    return found != myBuilt.end() ? found->second : define(position, referrer);
  }

  Word build(int64_t top, Word parent) {
    myTop = top;
    myRoot = define(top, parent);
    while (!myQueue.empty()) {
      int64_t position = myQueue.front();
      myQueue.pop_front();
      fill(position, myBuilt.find(position)->second);
    }
    // Every owned structure lives under its owner, wherever it was met first.
    for (auto const& entry : myOwners.owners())
      if (entry.second >= 0) Ws::word(myBuilt.find(entry.first)->second + 2) = myBuilt.find(entry.second)->second;
    return myRoot;
  }

  // A word of the source, in this machine's order.
  Unsigned inOrder(Unsigned value) const { return mySource.swapped() ? reversed(value) : value; }

  void fill(int64_t position, Word id) {
    Header h = header(position, false);
    std::vector<Unsigned> held(static_cast<size_t>(h.length - 4));
    raw(position + 4, h.length - 4, held.data());
    auto word = [&](int32_t k) { return held[static_cast<size_t>(k - 4)]; };
    for (int32_t k = 4; k < h.length; ++k) {
      int32_t code = h.code(k);
      if (code == SsCode::FT_DOUBLE && !wideSource) {
        // A double: the two words hold the 8 bytes in the writer's order.
        if (k + 1 >= h.length) {
          if (!widening) Ws::word(id + k) = static_cast<Word>(static_cast<int32_t>(inOrder(word(k))));
          continue;
        }
        uint32_t pair[2] = {static_cast<uint32_t>(word(k)), static_cast<uint32_t>(word(k + 1))};
        if (mySource.swapped()) reverseUnits(pair, 8, 8);
        if constexpr (widening) {
          double value;
          std::memcpy(&value, pair, sizeof value);
          std::memcpy(&Ws::word(id + k), &value, sizeof value);
          Ws::word(id + k + 1) = 0;
        } else {
          std::memcpy(&Ws::word(id + k), pair, sizeof pair);
        }
        ++k;
        continue;
      }
      if (code == SsCode::FT_UNDEF || code == SsCode::FT_TEMPA) continue;
      if (code == SsCode::FT_BITMAPA) {
        if (image) {
          std::printf("%s: Unknown structure element code - ignored\n", Ws::name("locate").c_str());
          std::fflush(stdout);
        }
        continue;
      }
      if (code == SsCode::FT_BUFFERA && !image) continue;
      Unsigned value = inOrder(word(k));
      if (code == SsCode::FT_INT) {
        Ws::word(id + k) = static_cast<Word>(static_cast<Signed>(value));
        continue;
      }
      if (code == SsCode::FT_REAL) {
        if constexpr (widening) {
          float single;
          std::memcpy(&single, &value, sizeof single);
          double real = single;
          std::memcpy(&Ws::word(id + k), &real, sizeof real);
        } else {
          std::memcpy(&Ws::word(id + k), &value, sizeof value);
        }
        continue;
      }
      int64_t reference = static_cast<Signed>(value);
      if (reference == 0) {
        // In the 0-based image offset 0 is the root.
        if (image && code == SsCode::FT_REF && myTop == 0) Ws::word(id + k) = myRoot;
        continue;
      }
      Ws::word(id + k) = code == SsCode::FT_STRUCT || code == SsCode::FT_REF ? SS_in(reference, id)
                                                                               : SS_ain(code, reference, id);
    }
  }

  // SS_ain (S8_ain and S8_i4ain, S8_ain32): the array an element of the
  // code refers to, made with the structure as its owner.
  Word SS_ain(int32_t code, int64_t reference, Word id) {
    switch (code) {
      case SsCode::FT_TEXTA:
        return text(reference, id, false);
      case SsCode::FT_I4A:  // (a double of the 4-byte layout is read above)
      case SsCode::FT_INTA:
      case SsCode::FT_FLOATA:
      case SsCode::FT_DOUBLEA:
        return numbers(code, reference, id);
      case SsCode::FT_SDA:
        if (!image) return deferred(reference, id);
        [[fallthrough]];  // an image carries the members in the first half
      case SsCode::FT_TEXTPA:
      case SsCode::FT_STRUCTA: {
        Block b = block(reference, code, false);
        Word p = Ws::newArray(id, code, b.entries, true);
        for (int64_t i = 0; i < b.entries; ++i) {
          int64_t entry = at(b.q + i);
          if (entry == 0) continue;
          Ws::word(static_cast<Word>(p + i)) =
              code == SsCode::FT_TEXTPA ? text(entry, id, image) : SS_in(entry, id);
        }
        return p;
      }
      case SsCode::FT_BUFFERA:
        return Ws::newArray(id, SsCode::FT_BUFFERA, block(reference, SsCode::FT_BUFFERA, false).entries, true);
      default:
        return 0;
    }
  }

  // A text; trimmed: without trailing blanks, and none (0) when empty.
  Word text(int64_t q, Word owner, bool trimmed) {
    Block b = block(q, SsCode::FT_TEXTA, false);
    int64_t length = textLength(b);
    std::vector<char> chars = bytes(b.q + 1, b.data - 1);
    if (trimmed) {
      while (length > 0 && chars[static_cast<size_t>(length - 1)] == ' ') --length;
      if (length == 0) return 0;
    }
    return Ws::newText(owner, chars.data(), length);
  }

  // The SD array of a file: the members' positions stay in the second half;
  // in read-all mode the members are read into the first.
  Word deferred(int64_t reference, Word id) {
    Block b = block(reference, SsCode::FT_SDA, false);
    Word p = Ws::newArray(id, SsCode::FT_SDA, b.entries, true);
    for (int64_t i = 0; i < b.entries; ++i) {
      int64_t member = at(b.q + b.entries + i);
      Ws::word(static_cast<Word>(p + b.entries + i)) = static_cast<Word>(member);
      if (member != 0 && myReadAll) Ws::word(static_cast<Word>(p + i)) = SS_in(member, id);
    }
    return p;
  }

  // An integer or real array.
  Word numbers(int32_t code, int64_t reference, Word id) {
    Block b = block(arrayPosition(code, reference), code, false);
    std::vector<char> data = bytes(b.q, b.data);
    Word p = Ws::newArray(id, code, b.entries, false);
    if constexpr (widening) {
      // 4-byte integers and reals widened entry by entry.
      for (int64_t i = 0; i < b.entries; ++i) {
        uint32_t item;
        std::memcpy(&item, data.data() + 4 * i, 4);
        if (mySource.swapped()) item = __builtin_bswap32(item);
        if (code == SsCode::FT_INTA) {
          Ws::word(static_cast<Word>(p + i)) = static_cast<int32_t>(item);
        } else {
          float single;
          std::memcpy(&single, &item, sizeof single);
          double real = single;
          std::memcpy(&Ws::word(static_cast<Word>(p + i)), &real, sizeof real);
        }
      }
      return p;
    } else {
      int64_t copied = std::min<int64_t>(static_cast<int64_t>(data.size()),
                                         Ws::dataWords(code, b.entries) * static_cast<int64_t>(sizeof(Word)));
      if (copied > 0) std::memcpy(&Ws::word(p), data.data(), static_cast<size_t>(copied));
      if (mySource.swapped()) {
        // 8-byte doubles of the 4-byte layout and the packed 4-byte entries
        // of the 8-byte layout keep their own width.
        int unit = wideSource ? (SsCode::packs32(code) ? 4 : 8) : (code == SsCode::FT_DOUBLEA ? 8 : 4);
        reverseUnits(&Ws::word(p), copied, unit);
      }
      return Ws::valueOf(code, p);
    }
  }

  Source& mySource;
  Positions const* myKnown;
  Positions* myEntered;
  bool myReadAll;
  int64_t myTop = 0;
  Word myRoot = 0;
  SsOwners myOwners;
  std::unordered_set<int64_t> myClaimed;
  std::unordered_map<int64_t, Word> myBuilt;
  std::deque<int64_t> myQueue;
  std::vector<std::pair<int64_t, Word>> myCreated;
};

#endif
