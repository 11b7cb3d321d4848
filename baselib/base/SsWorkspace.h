#ifndef BASELIB_BASE_SSWORKSPACE_H
#define BASELIB_BASE_SSWORKSPACE_H

#include <cstdint>
#include <string>

// The structure system on one of the two workspaces: Word is int32_t for the
// 32-bit workspace (the ss_ routines) and int64_t for the 64-bit workspace
// (the s8_ twins). The routines of SsStructure.h call these.
//
// A structure is a run of words: self id, length L, parent id, code-table
// id, then the user elements from 4. Arrays, texts, code tables and byte
// buffers are workspace blocks with a three-word header (type, size, owner)
// before their first data word p, which is the id an element holds (in the
// 64-bit workspace, elements of codes 3, 7 and 11 hold 2p - 1, the position
// in 32-bit units).
//
// Beyond the checks of the routines themselves (some only while the debug
// word is set), ids, element numbers and entry numbers that would make a
// routine read or write outside the structure or its blocks fail the call
// ("Bad struct id", "Illegal element number", "Illegal nth value",
// "Illegal array id"): the workspace is never damaged by a bad argument.
template <typename Word>
class SsWorkspace {
 public:
  static constexpr bool wide = sizeof(Word) == 8;
  static constexpr int32_t freeStandingOwner = -4997642;

  // Workspace access.
  static char* base();
  static Word& word(Word k);
  static int32_t& half(Word j);  // 32-bit view: i4h(j) of the 64-bit workspace
  static bool inHeap(Word k, int64_t count = 1);
  static bool valid(Word id);
  static bool debug();
  static Word root();
  static std::string name(char const* routine);  // "SS_" or "S8_" + routine

  // Blocks of words; the index of the first word.
  static Word allocWords(int64_t n, bool clear);
  static void freeWords(Word k);
  static Word reallocWords(Word k, int64_t n);

  // Codes.
  static int32_t code(Word id, int32_t k);
  static uint32_t& codeWord(Word bitmap, int32_t j);

  // Arrays by element code.
  static Word arrayOf(int32_t code, Word value);
  static Word valueOf(int32_t code, Word p);
  // The type word of the block held by an element of the code (-code; -2 and -3 for the
  // 64-bit workspace's packed 32-bit integer and real arrays).
  static Word typeWord(int32_t code);
  static int64_t dataWords(int32_t code, int64_t n);
  static int64_t entries(int32_t code, Word p);
  static int64_t blockWords(int32_t code, Word p);
  static Word newArray(Word owner, int32_t code, int64_t n, bool clear);
  static void freeArray(Word p);
  static Word newText(Word owner, char const* chars, int64_t length);

  // The routines (names as in the ss_ family, without prefix and underscore).
  static Word init();
  static Word define(Word parent, int32_t length, int32_t const* codes, char const* routine);
  static Word def(int32_t length, int32_t const* codes);
  static Word defnth(Word id, int32_t k, int32_t n, int32_t length, int32_t const* codes);
  static Word alloc(Word id, int32_t k, int32_t n);
  static int32_t asize(Word id, int32_t k);
  static int32_t n(Word id, int32_t k);
  static Word getnth(Word id, int32_t k, int32_t n);
  static void putnth(Word id, int32_t k, int32_t n, Word value);
  static void delnth(Word id, int32_t k, Word sub);
  static void puttext(Word id, int32_t k, char const* text, int32_t length, bool trimBlanks);
  static void gettext(char* field, int32_t fieldLength, Word id, int32_t k, char const* routine);
  static std::string text(Word id, int32_t k);
  static int32_t lentext(Word id, int32_t k);
  static void putatext(Word id, int32_t k, int32_t n, char const* text, int32_t length);
  static void getatext(char* field, int32_t fieldLength, Word id, int32_t k, int32_t n, char const* routine);
  static int32_t getcode(Word id, int32_t k);
  static int32_t gettype(Word id, int32_t k);
  static void puttype(Word id, int32_t k, int32_t code);
  static void del(Word id, int32_t k);
  static void remove(Word id);
  static void subremove(Word id, int32_t k, int32_t link, Word sub);
  static void untalloc(Word id, int32_t k);
  static Word size(Word id);
  static int32_t slength(Word id);
  static void registerTop(Word id);
  static void verify();
  static int32_t verifyc(Word id);

  static Word allocate(Word id, int32_t k, int32_t n, int32_t clear);
  static Word calloc(Word id, int32_t k, int32_t n);
  static void balloc(Word id, int32_t k, int32_t i, int32_t bytes);
  static Word allocb(Word id, int32_t k, int32_t n);
  static void bitload(Word id, int32_t const* codes);
  static void putcode(Word id, int32_t k, int32_t j, int32_t code);
  static void unalloc(Word id, int32_t k);
  static void adopt(Word id, Word parent);
  static void adoptarray(Word sourceId, int32_t sourceK, Word targetId, int32_t targetK);
  static Word relocate(Word id, Word parent);
  static Word makenth(Word id, int32_t k, int32_t n);
  static Word remnth(Word id, int32_t k, int32_t n);
  static Word subdefine(Word parent, int32_t k, int32_t link, int32_t length, int32_t const* codes);
  static int32_t smatch(Word id, int32_t length, int32_t const* codes);
  static Word parent(Word id);
  static void null(Word id);

 private:
  [[noreturn]] static void fail(char const* routine, int32_t mnemonic, char const* format, ...)
      __attribute__((format(printf, 3, 4)));
  static void warn(char const* routine, int32_t mnemonic, char const* text);
  static Word& element(char const* routine, Word id, int32_t k);
  static Word checkedArray(char const* routine, int32_t code, Word value);
  static void releaseEntries(int32_t code, Word p, int64_t from, int64_t to);
  static Word resizeArray(int32_t code, Word p, int64_t m, int64_t n);
  static void copyText(char* field, int32_t fieldLength, Word p);
  static void verifyArray(Word id, int32_t j, int32_t code, Word p, int32_t& count);
  static void verifyTextEntry(Word id, int32_t j, int64_t entry, Word t, int32_t& count);
};

extern template class SsWorkspace<int32_t>;
extern template class SsWorkspace<int64_t>;

using Ss32 = SsWorkspace<int32_t>;
using Ss64 = SsWorkspace<int64_t>;

#endif
