#include "baselib/base/SsFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/FsByName.h"
#include "baselib/base/SsCode.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsTreeReader.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/base/UtMemory.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsStream.h"

using namespace Fs;

namespace {

int64_t ceilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

uint32_t reversed(uint32_t value) { return __builtin_bswap32(value); }
uint64_t reversed(uint64_t value) { return __builtin_bswap64(value); }

// --- the attachment ---------------------------------------------------------------

// Elements of the attachment.
constexpr int32_t attachmentLength = 13;
constexpr int32_t attachmentCodes[2] = {0x11184111, 0x11111000};  // 4 text, 5 to 12 integers
constexpr int32_t elementName = 4;
constexpr int32_t elementReading = 5;
constexpr int32_t elementCache = 6;
constexpr int32_t elementWriting = 7;
constexpr int32_t elementOptions = 9;
constexpr int32_t elementTable = 11;  // a pointer: elements 11 and 12 in the 32-bit workspace

constexpr int32_t modeCreate = 1;
constexpr int32_t modeRead = 2;
constexpr int32_t modeUpdate = 4;
constexpr int32_t modeReadAll = 8;
constexpr int32_t optionBypass = 0x400000;
constexpr int32_t optionLayout32 = 0x10;

bool reads(int32_t mode) { return mode == modeRead || mode == modeUpdate || mode == modeReadAll; }
bool writes(int32_t mode) { return mode == modeCreate || mode == modeUpdate; }

// The structures read from one file: file position -> id.
struct PositionTable {
  std::unordered_map<int64_t, int64_t> ids;
};

template <typename Word>
void putPointer(Word id, int32_t k, void* pointer) {
  if constexpr (sizeof(Word) == 8)
    std::memcpy(&SsWorkspace<Word>::word(id + k), &pointer, sizeof pointer);
  else
    UT_putpoint(&SsWorkspace<Word>::word(id + k), pointer);
}

template <typename Word>
void* getPointer(Word id, int32_t k) {
  if constexpr (sizeof(Word) == 8) {
    void* pointer = nullptr;
    std::memcpy(&pointer, &SsWorkspace<Word>::word(id + k), sizeof pointer);
    return pointer;
  } else {
    return UT_getpoint(&SsWorkspace<Word>::word(id + k));
  }
}

template <typename Word>
PositionTable* tableOf(Word attachment) {
  return static_cast<PositionTable*>(getPointer<Word>(attachment, elementTable));
}

template <typename Word>
void freeTable(Word attachment) {
  delete tableOf<Word>(attachment);
  putPointer<Word>(attachment, elementTable, nullptr);
}

template <typename Word>
void checkAttachment(Word attachment, char const* routine) {
  using Ws = SsWorkspace<Word>;
  if (!Ws::valid(attachment) || Ws::word(attachment + 1) != attachmentLength)
    ErFacility::failCall(Ws::name(routine).c_str(), 0, "Bad attachment id");
}

// --- the file cache ---------------------------------------------------------------

// Elements of the cache: 4 (and 5) the stream, 6 the two byte buffers, 7 and
// 8 the first word each buffer holds (-1 empty), 9 the use clock, 10 and 11
// the buffers' last use, 12 and 13 the words each buffer holds.
constexpr int32_t cacheLength = 14;
constexpr int32_t cacheCodes[2] = {0x111811F1, 0x11111100};
constexpr int64_t windowWords = 8192;

template <typename Word>
struct Cache {
  using Ws = SsWorkspace<Word>;

  static Word open(Word parent, int32_t ident) {
    Word cache = Ws::define(parent, cacheLength, cacheCodes, "cacheopen");
    putPointer<Word>(cache, 4, FS_filep(ident));
    for (int32_t i = 1; i <= 2; ++i) Ws::balloc(cache, 6, i, static_cast<int32_t>(windowWords * sizeof(Word)));
    Ws::word(cache + 7) = -1;
    Ws::word(cache + 8) = -1;
    return cache;
  }

  static FILE* stream(Word cache) { return static_cast<FILE*>(getPointer<Word>(cache, 4)); }

  [[noreturn]] static void fail(char const* text) { ErFacility::failCall(Ws::name("cacheread").c_str(), 0, "%s", text); }

  static void seek(FILE* file, int64_t byte) {
    if (file == nullptr || fseeko(file, static_cast<off_t>(byte), SEEK_SET) != 0) fail("Error on SEEK");
  }

  static char* buffer(Word cache, int32_t b) {
    Word array = Ws::word(cache + 6);
    return reinterpret_cast<char*>(&Ws::word(Ws::word(array + b)));
  }

  // count words of width bytes from word offset into the destination.
  static void read(Word cache, int64_t offset, int32_t count, void* destination, int width) {
    if (!Ws::valid(cache) || Ws::word(cache + 1) != cacheLength) ErFacility::failCall(Ws::name("cacheread").c_str(), 0, "Bad cache id");
    if (count <= 0) return;
    if (offset < 0) fail("Error on SEEK");
    FILE* file = stream(cache);
    if (count >= windowWords) {
      seek(file, offset * width);
      if (std::fread(destination, static_cast<size_t>(width), static_cast<size_t>(count), file) !=
          static_cast<size_t>(count))
        fail("Error on READ");
      return;
    }
    Word& clock = Ws::word(cache + 9);
    if (++clock >= 0x7fffffff) clock = Ws::word(cache + 10) = Ws::word(cache + 11) = 0;
    auto serves = [&](int32_t b) {
      Word start = Ws::word(cache + 7 + b);
      return start >= 0 && start <= offset && offset + count <= start + Ws::word(cache + 12 + b);
    };
    auto fill = [&](int32_t b) {
      seek(file, offset * width);
      size_t got = std::fread(buffer(cache, b), static_cast<size_t>(width), static_cast<size_t>(windowWords), file);
      if (got == 0) fail("Error on READ");
      Ws::word(cache + 7 + b) = static_cast<Word>(offset);
      Ws::word(cache + 12 + b) = static_cast<Word>(got);
    };
    auto serve = [&](int32_t b) {
      std::memcpy(destination, buffer(cache, b) + (offset - Ws::word(cache + 7 + b)) * width,
                  static_cast<size_t>(count) * width);
      Ws::word(cache + 10 + b) = clock;
    };
    for (int32_t b = 0; b < 2; ++b) {
      if (Ws::word(cache + 7 + b) == -1) fill(b);
      if (serves(b)) {
        serve(b);
        return;
      }
    }
    int32_t b = Ws::word(cache + 11) < Ws::word(cache + 10) ? 1 : 0;
    fill(b);
    if (!serves(b)) fail("Error on READ");
    serve(b);
  }
};

// The size of the file of the cache's stream in words of width bytes.
template <typename Word>
int64_t fileWords(Word cache, int width) {
  FILE* file = Cache<Word>::stream(cache);
  struct stat s;
  if (file == nullptr || fstat(fileno(file), &s) != 0) return 0;
  return static_cast<int64_t>(s.st_size) / width;
}

// Reads count words of the file layout (FileWord wide) through the cache.
template <typename Word, typename FileWord>
void cacheRead(Word cache, int64_t offset, int32_t count, void* destination) {
  if constexpr (sizeof(Word) == 4)
    SS_cacheread(cache, offset, count, destination);
  else if constexpr (sizeof(FileWord) == 8)
    S8_cacheread(cache, offset, count, destination);
  else
    S8_cacheread32(cache, offset, count, destination);
}

// --- reading -------------------------------------------------------------------------

// The words of a file for the tree reader: positions from 1, read through the
// file cache.
template <typename Word, typename FileWord>
class FileWords {
 public:
  static constexpr bool image = false;

  // The file of the cache (words of the layout), in the other byte order when swap.
  FileWords(Word cache, std::string name, int64_t words, bool swap)
      : myCache(cache), myName(std::move(name)), myWords(words), mySwap(swap) {}

  int64_t first() const { return 1; }
  int64_t words() const { return myWords; }
  bool swapped() const { return mySwap; }
  void read(int64_t position, int64_t count, void* destination) const {
    for (int64_t done = 0; done < count;) {
      int32_t n = static_cast<int32_t>(std::min<int64_t>(count - done, INT32_MAX));
      cacheRead<Word, FileWord>(myCache, position - 1 + done, n,
                                static_cast<char*>(destination) + done * static_cast<int64_t>(sizeof(FileWord)));
      done += n;
    }
  }
  [[noreturn]] void bad(char const* what) const {
    ErFacility::failCall(SsWorkspace<Word>::name("in").c_str(), 0, "Bad structure file %s (%s).", myName.c_str(),
                         what);
  }
  char const* routine() const { return "in"; }

 private:
  Word myCache;
  std::string myName;
  int64_t myWords;
  bool mySwap;
};

// Reads the structure at one position of a file, and what it holds, into the
// workspace: the file of the cache (words of the layout), in the other byte
// order when swap; readAll reads deferred members; known structures (ids by
// position, from an earlier read of the same file) are taken as they are;
// new ones are entered in table. The structures made, with their positions,
// go to created when there is one (also when the read fails).
template <typename Word, typename FileWord>
Word readTree(Word cache, std::string const& name, int64_t words, bool swap, bool readAll, PositionTable const* known,
              PositionTable& table, int64_t position, Word parent,
              std::vector<std::pair<int64_t, Word>>* created = nullptr) {
  FileWords<Word, FileWord> source(cache, name, words, swap);
  SsTreeReader<Word, FileWord, FileWords<Word, FileWord>> reader(source, known ? &known->ids : nullptr, &table.ids,
                                                                 readAll);
  try {
    Word id = reader.run(position, parent);
    if (created != nullptr) *created = reader.created();
    return id;
  } catch (...) {
    if (created != nullptr) *created = reader.created();
    throw;
  }
}

// The byte order of a file from its first word (the top structure's own
// position, 1): false for this machine's order, true for the other; a bad
// file fails the call.
template <typename Word, typename FileWord>
bool otherByteOrder(Word cache, int64_t words, std::string const& name) {
  using Unsigned = typename std::conditional<sizeof(FileWord) == 8, uint64_t, uint32_t>::type;
  if (words < 1)
    ErFacility::failCall(SsWorkspace<Word>::name("in").c_str(), 0, "Bad structure file %s (it is empty).",
                         name.c_str());
  Unsigned first = 0;
  cacheRead<Word, FileWord>(cache, 0, 1, &first);
  if (first == 1) return false;
  if (first == reversed(Unsigned(1))) return true;
  ErFacility::failCall(SsWorkspace<Word>::name("in").c_str(), 0,
                       "Bad structure file %s (its first word is not the top structure's position).", name.c_str());
}

// --- writing -------------------------------------------------------------------------

template <typename Word, typename FileWord>
class Writer {
 public:
  using Ws = SsWorkspace<Word>;
  static constexpr bool wideFile = sizeof(FileWord) == 8;
  // The 64-bit workspace written in the 4-byte layout.
  static constexpr bool narrowing = sizeof(Word) == 8 && !wideFile;
  using Unsigned = typename std::conditional<wideFile, uint64_t, uint32_t>::type;

  // Deferred members of SD arrays are read from the file of readCache
  // (0: none) with the structures of known taken as they are.
  Writer(FILE* out, Word readCache, std::string readName, PositionTable const* known)
      : myOut(out), myReadCache(readCache), myReadName(std::move(readName)), myKnown(known) {}

  // SS_out (S8_out, S8_out32): writes the structure (once) with the owner's
  // position; its position.
  int64_t SS_out(Word id, int64_t owner) {
    if (id == 0) return 0;
    int64_t key = keyOf(id);
    auto found = myPositions.find(key);
    if (found != myPositions.end()) return found->second;
    if (!Ws::valid(id)) fail("export", "Bad struct id");
    int32_t length = static_cast<int32_t>(Ws::word(id + 1));
    int64_t position = reserve(length);
    myPositions.emplace(key, position);
    std::vector<Unsigned> record(static_cast<size_t>(length), 0);
    record[0] = static_cast<Unsigned>(position);
    record[1] = static_cast<Unsigned>(length);
    record[2] = static_cast<Unsigned>(owner);
    std::vector<uint32_t> codes(static_cast<size_t>(ceilDiv(length, 8)), 0);
    Word bitmap = Ws::word(id + 3);
    if (bitmap != 0) {
      if (!Ws::inHeap(Ws::arrayOf(SsCode::FT_BITMAPA, bitmap) - 3, 3)) fail("export", "Illegal array id");
      for (size_t j = 0; j < codes.size(); ++j) codes[j] = Ws::codeWord(bitmap, static_cast<int32_t>(j));
    }
    if (narrowing) {
      // The packed 4-byte arrays of the 64-bit workspace are written as the
      // integer and real arrays of the 4-byte layout.
      for (int32_t k = 4; k < length; ++k) {
        int32_t c = SsCode::of(codes.data(), k);
        if (SsCode::packs32(c))
          SsCode::set(codes.data(), k, c == SsCode::FT_I4A ? SsCode::FT_INTA : SsCode::FT_FLOATA);
      }
    }
    record[3] = static_cast<Unsigned>(codeTable(codes, position));
    for (int32_t k = 4; k < length; ++k) {
      int32_t c = Ws::code(id, k);
      Word value = Ws::word(id + k);
      if (c == SsCode::FT_DOUBLE && !Ws::wide) {
        record[static_cast<size_t>(k)] = static_cast<Unsigned>(value);
        if (k + 1 < length) record[static_cast<size_t>(k + 1)] = static_cast<Unsigned>(Ws::word(id + k + 1));
        ++k;
        continue;
      }
      record[static_cast<size_t>(k)] = elementWord(c, value, id, position);
    }
    write("export", position, record.data(), length, "Error on SEEK");
    return position;
  }

 private:
  static constexpr int width = sizeof(FileWord);

  [[noreturn]] void fail(char const* routine, char const* text) {
    ErFacility::failCall(Ws::name(routine).c_str(), 0, "%s", text);
  }

  int64_t reserve(int64_t words) {
    int64_t at = myNext;
    myNext += words;
    return at;
  }

  void write(char const* routine, int64_t position, void const* data, int64_t words, char const* seekText) {
    // What is still buffered goes out first, so that a write that fails is
    // told apart from a seek that fails.
    if (std::fflush(myOut) != 0) fail(routine, "Cannot WRITE");
    if (fseeko(myOut, static_cast<off_t>((position - 1) * width), SEEK_SET) != 0) fail(routine, seekText);
    if (std::fwrite(data, static_cast<size_t>(width), static_cast<size_t>(words), myOut) != static_cast<size_t>(words))
      fail(routine, "Cannot WRITE");
  }

  // A temporary structure read from the file is known by its position there.
  int64_t keyOf(Word id) {
    auto temporary = myTemporaries.find(id);
    return temporary != myTemporaries.end() ? -temporary->second : static_cast<int64_t>(id);
  }

  // An array record: header (type, size word, owner's position) and data;
  // the position of the record.
  int64_t arrayRecord(char const* routine, int64_t type, int64_t size, std::vector<Unsigned> const& data,
                      int64_t owner) {
    int64_t at = reserve(static_cast<int64_t>(data.size()) + 3);
    std::vector<Unsigned> record;
    record.reserve(data.size() + 3);
    record.push_back(static_cast<Unsigned>(type));
    record.push_back(static_cast<Unsigned>(size));
    record.push_back(static_cast<Unsigned>(owner));
    record.insert(record.end(), data.begin(), data.end());
    write(routine, at, record.data(), static_cast<int64_t>(record.size()),
          std::strcmp(routine, "aout") == 0 ? "Error on SEEK!" : "Error on SEEK");
    return at;
  }

  // Raw bytes as file words (the last one padded with zeros).
  static std::vector<Unsigned> wordsOf(void const* bytes, int64_t count) {
    std::vector<Unsigned> words(static_cast<size_t>(ceilDiv(count, width)), 0);
    if (count > 0) std::memcpy(words.data(), bytes, static_cast<size_t>(count));
    return words;
  }

  // The code table, written as SS_aout writes a bitmap.
  int64_t codeTable(std::vector<uint32_t> const& codes, int64_t owner) {
    int64_t words = wideFile ? ceilDiv(static_cast<int64_t>(codes.size()), 2) : static_cast<int64_t>(codes.size());
    std::vector<Unsigned> data = wordsOf(codes.data(), static_cast<int64_t>(codes.size()) * 4);
    data.resize(static_cast<size_t>(words), 0);
    return arrayRecord("aout", SsWorkspace<FileWord>::typeWord(SsCode::FT_BITMAPA), wideFile ? words : words + 3, data,
                       owner) + 3;
  }

  // The block of an element, checked to lie in the workspace.
  Word checkedBlock(int32_t code, Word value) {
    Word p = Ws::arrayOf(code, value);
    if (!Ws::inHeap(p - 3, 3)) fail("aout", "Illegal array id");
    Word type = Ws::word(p - 3);
    if (type == Ws::typeWord(SsCode::FT_TEMPA)) return p;  // a byte buffer: never written
    int64_t total = Ws::blockWords(code, p);
    if (type != Ws::typeWord(code) || total < 3 || !Ws::inHeap(p - 3, total)) fail("aout", "Illegal array id");
    return p;
  }

  Unsigned elementWord(int32_t code, Word value, Word id, int64_t position) {
    if (code == SsCode::FT_INT) return static_cast<Unsigned>(value);
    if (code == SsCode::FT_REAL) {
      if constexpr (narrowing) {
        double real;
        std::memcpy(&real, &value, sizeof real);
        float single = static_cast<float>(real);
        uint32_t bits;
        std::memcpy(&bits, &single, sizeof bits);
        return bits;
      } else {
        return static_cast<Unsigned>(value);
      }
    }
    if (value == 0) return 0;
    switch (code) {
      case SsCode::FT_I4A:  // (a double of the 32-bit workspace is written above)
      case SsCode::FT_TEXTA:
      case SsCode::FT_INTA:
      case SsCode::FT_FLOATA:
      case SsCode::FT_DOUBLEA:
        return static_cast<Unsigned>(SS_aout(code, value, position));
      case SsCode::FT_STRUCT:
      case SsCode::FT_REF:
        return static_cast<Unsigned>(SS_out(value, position));
      case SsCode::FT_TEXTPA:
        return static_cast<Unsigned>(SS_taout(value, position));
      case SsCode::FT_STRUCTA:
        return static_cast<Unsigned>(SS_paout(value, position));
      case SsCode::FT_SDA:
        if (narrowing) ErFacility::failCall("S8_out32", 0, "An SD array cannot be written in the 32-bit layout.");
        return static_cast<Unsigned>(SS_sdout(value, id, position));
      default:
        return 0;  // none, byte buffers, bitmaps and buffer(*) arrays: nothing is written
    }
  }

  // SS_aout (S8_aout and S8_i4aout; S8_aout32 and S8_i4aout32): writes a
  // text, integer or real array; the reference to its record.
  int64_t SS_aout(int32_t code, Word value, int64_t owner) {
    Word p = checkedBlock(code, value);
    Word type = Ws::word(p - 3);
    if (type == Ws::typeWord(SsCode::FT_TEMPA)) return 0;  // byte buffers are never written
    int64_t total = Ws::blockWords(code, p);
    if constexpr (narrowing) {
      // The 64-bit workspace in the 4-byte layout.
      std::vector<Unsigned> data;
      if (code == SsCode::FT_TEXTA) {
        int64_t length = Ws::word(p);
        if (length < 0 || length > (total - 4) * 8) fail("aout32", "Illegal array id");
        data = wordsOf(&Ws::word(p + 1), length);
        data.insert(data.begin(), static_cast<Unsigned>(length));
        return arrayRecord("aout32", SsWorkspace<FileWord>::typeWord(SsCode::FT_TEXTA),
                           static_cast<int64_t>(data.size()) + 3, data, owner) + 3;
      }
      int64_t n = Ws::entries(code, p);
      data.resize(static_cast<size_t>(n));
      for (int64_t i = 0; i < n; ++i) {
        if (SsCode::packs32(code)) {
          data[static_cast<size_t>(i)] = static_cast<Unsigned>(Ws::half(2 * p - 1 + i));
        } else if (code == SsCode::FT_INTA) {
          data[static_cast<size_t>(i)] = static_cast<Unsigned>(Ws::word(static_cast<Word>(p + i)));
        } else {
          double real;
          std::memcpy(&real, &Ws::word(static_cast<Word>(p + i)), sizeof real);
          float single = static_cast<float>(real);
          std::memcpy(&data[static_cast<size_t>(i)], &single, sizeof single);
        }
      }
      int32_t as = (code == SsCode::FT_I4A || code == SsCode::FT_INTA) ? SsCode::FT_INTA : SsCode::FT_FLOATA;
      return arrayRecord(SsCode::packs32(code) ? "i4aout32" : "aout32", SsWorkspace<FileWord>::typeWord(as), n + 3,
                         data, owner) + 3;
    } else {
      std::vector<Unsigned> data = wordsOf(&Ws::word(p), (total - 3) * width);
      int64_t at = arrayRecord("aout", type, Ws::word(p - 2), data, owner);
      return wideFile && SsCode::packs32(code) ? 2 * (at + 3) - 1 : at + 3;
    }
  }

  // SS_taout (S8_taout, S8_taout32): writes a text(*) array, its texts first.
  int64_t SS_taout(Word value, int64_t owner) { return arrayOfEntries(SsCode::FT_TEXTPA, value, owner); }

  // SS_paout (S8_paout, S8_paout32): writes a struct(*) array, its structures first.
  int64_t SS_paout(Word value, int64_t owner) { return arrayOfEntries(SsCode::FT_STRUCTA, value, owner); }

  // A text(*) or struct(*) array: its entries first, then the array.
  int64_t arrayOfEntries(int32_t code, Word value, int64_t owner) {
    Word p = checkedBlock(code, value);
    int64_t n = Ws::entries(code, p);
    std::vector<Unsigned> data(static_cast<size_t>(n), 0);
    for (int64_t i = 0; i < n; ++i) {
      Word entry = Ws::word(static_cast<Word>(p + i));
      if (entry == 0) continue;
      data[static_cast<size_t>(i)] = static_cast<Unsigned>(
          code == SsCode::FT_TEXTPA ? SS_aout(SsCode::FT_TEXTA, entry, owner) : SS_out(entry, owner));
    }
    char const* routine = code == SsCode::FT_TEXTPA ? "taout" : "paout";
    int64_t size = wideFile ? n : n + 3;
    return arrayRecord(routine, SsWorkspace<FileWord>::typeWord(code), size, data, owner) + 3;
  }

  // SS_sdout (S8_sdout): writes an SD array: each member (in memory, or read
  // from the file being read for the while), then the array with the
  // members' new positions in both halves.
  int64_t SS_sdout(Word value, Word id, int64_t owner) {
    Word p = checkedBlock(SsCode::FT_SDA, value);
    int64_t m = Ws::entries(SsCode::FT_SDA, p);
    std::vector<Unsigned> data(static_cast<size_t>(2 * m), 0);
    PositionTable scratch;
    std::vector<Word> read;
    try {
      for (int64_t i = 0; i < m; ++i) {
        Word member = Ws::word(static_cast<Word>(p + i));
        int64_t old = static_cast<int64_t>(Ws::word(static_cast<Word>(p + m + i)));
        int64_t at = 0;
        if (member != 0) {
          at = SS_out(member, owner);
        } else if (old != 0) {
          at = fromFile(old, id, owner, scratch, read);
        }
        data[static_cast<size_t>(i)] = data[static_cast<size_t>(m + i)] = static_cast<Unsigned>(at);
      }
    } catch (...) {
      release(read);
      throw;
    }
    int64_t size = wideFile ? m : 2 * m + 3;
    int64_t at = arrayRecord("sdout", SsWorkspace<FileWord>::typeWord(SsCode::FT_SDA), size, data, owner);
    release(read);
    return at + 3;
  }

  // A member that is only in the file being read: written from a temporary copy.
  int64_t fromFile(int64_t old, Word holder, int64_t owner, PositionTable& scratch, std::vector<Word>& read) {
    if (myKnown != nullptr) {
      auto known = myKnown->ids.find(old);
      if (known != myKnown->ids.end() && Ws::valid(static_cast<Word>(known->second)))
        return SS_out(static_cast<Word>(known->second), owner);
    }
    auto written = myPositions.find(-old);
    if (written != myPositions.end()) return written->second;
    auto scratchId = scratch.ids.find(old);
    if (scratchId != scratch.ids.end()) return SS_out(static_cast<Word>(scratchId->second), owner);
    if (myReadCache == 0) fail("sdout", "A deferred member cannot be read: the attachment has no file being read.");
    if (!myReadOpened) {
      myReadWords = fileWords<Word>(myReadCache, sizeof(FileWord));
      myReadSwap = otherByteOrder<Word, FileWord>(myReadCache, myReadWords, myReadName);
      myReadOpened = true;
    }
    std::vector<std::pair<int64_t, Word>> created;
    Word temporary = 0;
    try {
      temporary = readTree<Word, FileWord>(myReadCache, myReadName, myReadWords, myReadSwap, true, myKnown, scratch,
                                           old, holder, &created);
    } catch (...) {
      // What the failed read made is removed with the other temporaries.
      for (auto const& made : created) read.push_back(made.second);
      throw;
    }
    for (auto const& made : created) {
      myTemporaries.emplace(made.second, made.first);
      read.push_back(made.second);
    }
    return SS_out(temporary, owner);
  }

  // Removes the temporary structures: links they own to structures that are
  // not temporary are cut first, then the temporaries that no temporary owns
  // are removed with what they own.
  void release(std::vector<Word> const& read) {
    if (read.empty()) return;
    // (Every temporary is a valid structure: the reader made it.)
    std::unordered_set<Word> temporary(read.begin(), read.end()), owned;
    for (Word id : read) {
      int32_t length = static_cast<int32_t>(Ws::word(id + 1));
      for (int32_t k = 4; k < length; ++k) {
        int32_t c = Ws::code(id, k);
        if (c == SsCode::FT_DOUBLE && !Ws::wide) {
          ++k;
          continue;
        }
        Word& value = Ws::word(id + k);
        if (value == 0) continue;
        auto claim = [&](Word& target) {
          if (target == 0) return;
          if (temporary.count(target) == 0)
            target = 0;
          else
            owned.insert(target);
        };
        if (c == SsCode::FT_STRUCT) {
          claim(value);
        } else if (c == SsCode::FT_STRUCTA || c == SsCode::FT_SDA) {
          Word p = Ws::arrayOf(c, value);
          int64_t n = Ws::entries(c, p);
          for (int64_t i = 0; i < n; ++i) claim(Ws::word(static_cast<Word>(p + i)));
        }
      }
    }
    for (Word id : read) myTemporaries.erase(id);
    for (Word id : read)
      if (owned.count(id) == 0) Ws::remove(id);
  }

  FILE* myOut;
  Word myReadCache;
  std::string myReadName;
  PositionTable const* myKnown;
  bool myReadOpened = false;  // the size and byte order of the file read are taken at the first deferred member
  int64_t myReadWords = 0;
  bool myReadSwap = false;
  int64_t myNext = 1;
  std::unordered_map<int64_t, int64_t> myPositions;  // id (or -position in the file read) -> position
  std::unordered_map<Word, int64_t> myTemporaries;    // temporary id -> its position in the file read
};

// --- the routines ---------------------------------------------------------------------

template <typename Word>
std::string fileName(Word attachment) {
  return SsWorkspace<Word>::text(attachment, elementName);
}

int32_t openStream(std::string const& name, int32_t option) {
  int32_t status = 0;
  return FsByName::open(name, option, status);
}

using FsByName::closeKeeping;

template <typename Word>
Word attach(Word parent, int32_t options, std::string const& name) {
  using Ws = SsWorkspace<Word>;
  if (Ws::debug() && !Ws::valid(parent)) ErFacility::failCall(Ws::name("attach").c_str(), 0, "Bad parent struct id");
  Word attachment = Ws::define(parent, attachmentLength, attachmentCodes, "attach");
  Ws::puttext(attachment, elementName, name.data(), static_cast<int32_t>(name.size()), true);
  int32_t mode = options & 0xF, reading = 0, writing = 0;
  if (reads(mode)) {
    reading = openStream(name, FS_C | FS_STATUS | FS_READONLY | ((options & optionBypass) != 0 ? FS_BYPASS : 0));
    if (reading == 0) {
      Ws::remove(attachment);
      return 0;
    }
  }
  if (writes(mode)) {
    writing = openStream(name + ".bak", FS_C | FS_CREATE | FS_STATUS);
    if (writing == 0) {
      if (reading != 0) closeKeeping(reading);
      Ws::remove(attachment);
      return 0;
    }
  }
  Ws::word(attachment + elementReading) = reading;
  Ws::word(attachment + elementWriting) = writing;
  Ws::word(attachment + elementOptions) = options;
  return attachment;
}

template <typename Word, typename FileWord>
Word import(Word parent, Word attachment) {
  using Ws = SsWorkspace<Word>;
  checkAttachment(attachment, "import");
  int32_t ident = static_cast<int32_t>(Ws::word(attachment + elementReading));
  std::string name = fileName(attachment);
  if (ident == 0)
    ErFacility::failCall(Ws::name("import").c_str(), 0, "The attachment of %s has no file to read.", name.c_str());
  Word cache = Ws::word(attachment + elementCache);
  if (cache == 0) {
    cache = Cache<Word>::open(attachment, ident);
    Ws::word(attachment + elementCache) = cache;
  }
  freeTable(attachment);
  auto* table = new PositionTable;
  putPointer<Word>(attachment, elementTable, table);
  int64_t words = fileWords<Word>(cache, sizeof(FileWord));
  bool swap = otherByteOrder<Word, FileWord>(cache, words, name);
  int32_t mode = static_cast<int32_t>(Ws::word(attachment + elementOptions)) & 0xF;
  Word id = readTree<Word, FileWord>(cache, name, words, swap, mode == modeReadAll, nullptr, *table, 1, parent);
  if (!Ws::wide && parent == Ws::root() && !Ws::debug()) Ws::registerTop(id);
  return id;
}

template <typename Word, typename FileWord>
void exportTree(Word id, Word attachment) {
  using Ws = SsWorkspace<Word>;
  checkAttachment(attachment, "export");
  int32_t mode = static_cast<int32_t>(Ws::word(attachment + elementOptions)) & 0xF;
  int32_t reading = static_cast<int32_t>(Ws::word(attachment + elementReading));
  FILE* out = FS_filep(static_cast<int32_t>(Ws::word(attachment + elementWriting)));
  if (out == nullptr) ErFacility::failCall(Ws::name("export").c_str(), 0, "Cannot FDOPEN");
  Word cache = mode != modeCreate && reading != 0 ? Cache<Word>::open(attachment, reading) : 0;
  try {
    Writer<Word, FileWord> writer(out, cache, fileName(attachment), tableOf<Word>(attachment));
    writer.SS_out(id, 1);
  } catch (...) {
    if (cache != 0) Ws::remove(cache);
    throw;
  }
  if (cache != 0) Ws::remove(cache);
  if (std::fflush(out) != 0) ErFacility::failCall(Ws::name("export").c_str(), 0, "Cannot WRITE");
}

template <typename Word>
void commit(Word attachment) {
  using Ws = SsWorkspace<Word>;
  checkAttachment(attachment, "commit");
  int32_t mode = static_cast<int32_t>(Ws::word(attachment + elementOptions)) & 0xF;
  int32_t reading = static_cast<int32_t>(Ws::word(attachment + elementReading));
  int32_t writing = static_cast<int32_t>(Ws::word(attachment + elementWriting));
  std::string name = fileName(attachment), failure;
  if (reads(mode) && reading != 0) closeKeeping(reading);
  if (writes(mode) && writing != 0) {
    // The new version is closed (and so written out) before anything is
    // renamed: a version that could not be written never replaces the file.
    if (closeKeeping(writing) != FS_SUCCESS) {
      failure = "Cannot CLOSE";
    } else {
      auto rename = [](std::string const& from, std::string const& to) {
        int32_t scope = 1, status = 0;
        fs_mv_(&scope, from.data(), to.data(), &status, static_cast<int32_t>(from.size()),
               static_cast<int32_t>(to.size()));
        return status == FS_SUCCESS;
      };
      if ((mode == modeUpdate && !rename(name, name + ".pre")) || !rename(name + ".bak", name))
        failure = "Cannot RENAME";
    }
  }
  Word cache = Ws::word(attachment + elementCache);
  if (cache != 0) Ws::remove(cache);
  Ws::word(attachment + elementCache) = 0;
  freeTable(attachment);
  Ws::remove(attachment);
  if (!failure.empty()) ErFacility::failCall(Ws::name("commit").c_str(), 0, "%s", failure.c_str());
}

// Attach in read-all mode under the root, import, commit; 0 when the file did not open.
template <typename Word, typename FileWord>
Word input(std::string const& name, int32_t options, bool reportOnly) {
  using Ws = SsWorkspace<Word>;
  Word root = Ws::init();
  Word attachment = attach<Word>(root, (options & ~0xF) | modeReadAll, name);
  if (attachment == 0) {
    std::string stripped = name.substr(0, name.find_last_not_of(' ') + 1);
    stripped.erase(0, std::min(stripped.size(), stripped.find_first_not_of(' ')));
    if (reportOnly) {
      ErFacility::error("SS_input", 0, "problem opening %s - does this file exist?", stripped.c_str());
      return 0;
    }
    ErFacility::failCall("SS_input", 0, "problem opening %s - does this file exist?", stripped.c_str());
  }
  Word id = 0;
  try {
    id = import<Word, FileWord>(root, attachment);
  } catch (...) {
    commit<Word>(attachment);
    throw;
  }
  commit<Word>(attachment);
  return id;
}

}  // namespace

extern "C" {

int32_t ss_attach_(int32_t* parent, int32_t* options, char const* name, int32_t nameLength) {
  return attach<int32_t>(*parent, *options, FixedText::trimmed(name, nameLength));
}

int64_t s8_attach_(int64_t* parent, int32_t* options, char const* name, int32_t nameLength) {
  return attach<int64_t>(*parent, *options, FixedText::trimmed(name, nameLength));
}

int32_t ss_import_(int32_t* parent, int32_t* attachment) { return import<int32_t, int32_t>(*parent, *attachment); }

int64_t s8_import_(int64_t* parent, int64_t* attachment) { return import<int64_t, int64_t>(*parent, *attachment); }

int64_t s8_import32_(int64_t* parent, int64_t* attachment) {
  return import<int64_t, int32_t>(*parent, *attachment);
}

void ss_export_(int32_t* id, int32_t* attachment) { exportTree<int32_t, int32_t>(*id, *attachment); }

void s8_export_(int64_t* id, int64_t* attachment) { exportTree<int64_t, int64_t>(*id, *attachment); }

void s8_export32_(int64_t* id, int64_t* attachment) { exportTree<int64_t, int32_t>(*id, *attachment); }

void ss_commit_(int32_t* attachment) { commit<int32_t>(*attachment); }

void s8_commit_(int64_t* attachment) { commit<int64_t>(*attachment); }

void ss_inputopt_(char const* name, int32_t* options, int32_t* result, int32_t nameLength) {
  *result = input<int32_t, int32_t>(FixedText::trimmed(name, nameLength), *options, false);
}

void s8_inputopt_(char const* name, int32_t* options, int64_t* result, int32_t nameLength) {
  std::string file = FixedText::trimmed(name, nameLength);
  *result = (*options & optionLayout32) != 0 ? input<int64_t, int32_t>(file, *options & ~optionLayout32, true)
                                             : input<int64_t, int64_t>(file, *options, true);
}

void ss_rmdoloc_(int32_t* attachment) {
  checkAttachment<int32_t>(*attachment, "rmdoloc");
  freeTable<int32_t>(*attachment);
}

void s8_rmdoloc_(int64_t* attachment) {
  checkAttachment<int64_t>(*attachment, "rmdoloc");
  freeTable<int64_t>(*attachment);
}

int32_t SS_cacheopen(int32_t parent, int32_t ident) { return Cache<int32_t>::open(parent, ident); }

int64_t S8_cacheopen(int64_t parent, int32_t ident) { return Cache<int64_t>::open(parent, ident); }

void SS_cacheread(int32_t cache, int64_t offset, int32_t count, void* destination) {
  Cache<int32_t>::read(cache, offset, count, destination, 4);
}

void S8_cacheread(int64_t cache, int64_t offset, int32_t count, void* destination) {
  Cache<int64_t>::read(cache, offset, count, destination, 8);
}

void S8_cacheread32(int64_t cache, int64_t offset, int32_t count, void* destination) {
  Cache<int64_t>::read(cache, offset, count, destination, 4);
}
}
