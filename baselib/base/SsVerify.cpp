// The consistency check of a structure tree: every structure header, every
// block its elements point to and every text of its text arrays, one printed
// line per fault. It only reads.
#include <cstdio>

#include "baselib/base/SsWorkspace.h"
#include "baselib/base/UtMemory.h"

namespace {

// The three fault formats of one element code: the header's type word, length word and owner word.
// Every format takes the element number first, except those of code 8.
struct ArrayNames {
  int32_t code;
  char const* type;
  char const* length;
  char const* parent;
};

// The fault lines by element code (the bitmap lines carry no element number;
// the type line of the 64-bit i4(*) and r4(*) arrays follows the others).
ArrayNames const names32[] = {
    {4, "[%d] text - FT_TEXTA expected, (%lld) found\n", "[%d] text - Bad array length = %lld\n",
     "[%d] text - Parent should be %lld, found %lld\n"},
    {7, "[%d] temp(*) - FT_INTA expected, (%lld) found\n", "[%d] temp(*) - Bad array length = %lld\n",
     "[%d] temp(*) - Parent should be %lld, found %lld\n"},
    {8, "bitmap - FT_BITMAPA expected, (%lld) found\n", "bitmap - Bad array length = %lld\n",
     "bitmap - Parent should be %lld, found %lld\n"},
    {9, "[%d] int(*) - FT_INTA expected, (%lld) found\n", "[%d] int(*) - Bad array length = %lld\n",
     "[%d] int(*) - Parent should be %lld, found %lld\n"},
    {10, "[%d] float(*) - FT_FLOATA expected, (%lld) found\n", "[%d] float(*) - Bad array length = %lld\n",
     "[%d] float(*) - Parent should be %lld, found %lld\n"},
    {11, "[%d] double(*) - FT_DOUBLEA expected, (%lld) found\n",
     "[%d] double(*) - Bad array length = %lld\n", "[%d] double(*) - Parent should be %lld, found %lld\n"},
    {12, "[%d] text(*) - FT_TEXTPA expected, (%lld) found\n", "[%d] text(*) - Bad array length = %lld\n",
     "[%d] text - Parent should be %lld, found %lld\n"},
    {15, "[%d] buffer(*) - FT_BUFFERA expected, (%lld) found\n",
     "[%d] buffer(*) - Bad array length = %lld\n", "[%d] buffer(*) - Parent should be %lld, found %lld\n"},
};

// In the 64-bit workspace, codes 3 and 11 name arrays of 32-bit entries, i4 and r4, with their own
// lines; namesFor looks here before it looks in names32.
ArrayNames const packed64[] = {
    {3, "[%d] i4(*) - FT_I4A expected, (%lld) found\n", "[%d] i4(*) - Bad array length = %lld\n",
     "[%d] i4(*) - Parent should be %lld, found %lld\n"},
    {11, "[%d] r4(*) - FT_R4A expected, (%lld) found\n", "[%d] r4(*) - Bad array length = %lld\n",
     "[%d] r4(*) - Parent should be %lld, found %lld\n"},
};

// Answers the formats for code, or nullptr when the code holds no checked array; verifyc uses
// nullptr to skip the element. In the 64-bit workspace code 11 is found in packed64 and so never
// reaches double(*).
ArrayNames const* namesFor(int32_t code, bool wide) {
  if (wide)
    for (ArrayNames const& n : packed64)
      if (n.code == code) return &n;
  for (ArrayNames const& n : names32)
    if (n.code == code) return &n;
  return nullptr;
}

// Widens a workspace word for the %lld conversions.
long long ll(int64_t value) { return static_cast<long long>(value); }

// Prints one fault line; the bitmap lines have no element number.
void report(int32_t code, char const* format, int32_t j, long long a, long long b = 0) {
  // printf ignores the unused trailing argument of the type and length lines.
  if (code == 8)
    std::printf(format, a, b);
  else
    std::printf(format, j, a, b);
}

}  // namespace

// Checks one text of a text array: t points at its count word, with type, size and owner in the
// three words before it. A block outside the heap is reported and not counted, and an unconfirmed
// block is printed but still checked. Each of the four header faults adds one to count.
template <typename Word>
void SsWorkspace<Word>::verifyTextEntry(Word id, int32_t j, int64_t entry, Word t, int32_t& count) {
  if (!inHeap(t - 3, 4)) {
    std::printf("Invalid memory for array at %lld %d %lld\n", ll(id), j, ll(entry));
    return;
  }
  if (UT_memvalid(&word(t - 3)) == 0) std::printf("Invalid memory for array at %lld %d %lld\n", ll(id), j, ll(entry));
  if (word(t - 3) != -4) {
    std::printf("[%d] text(*)text- FT_TEXTA expected, (%lld) found\n", j, ll(word(t - 3)));
    ++count;
  }
  // The 32-bit size word also counts the three header words, so a value below 3 is a fault; the
  // 64-bit one counts entries, so only negative values are faults.
  if (wide ? word(t - 2) < 0 : word(t - 2) < 3) {
    std::printf("[%d] text(*)text - Bad array length = %lld\n", j, ll(word(t - 2)));
    ++count;
  }
  // A text may be owned by the free-standing marker instead of by the structure.
  if (word(t - 1) != id && word(t - 1) != freeStandingOwner) {
    std::printf("[%d] text(*)text - Parent should be %lld, found %lld\n", j, ll(id), ll(word(t - 1)));
    ++count;
  }
  if (word(t) < 0) {
    std::printf("[%d] text(*)text - Illegal number of characters = %lld\n", j, ll(word(t)));
    ++count;
  }
}

// Checks the header of the array block at p held in element j, adding one to count per fault.
// verifyc passes only codes that namesFor knows, so names is not null here.
template <typename Word>
void SsWorkspace<Word>::verifyArray(Word id, int32_t j, int32_t code, Word p, int32_t& count) {
  ArrayNames const* names = namesFor(code, wide);
  if (!inHeap(p - 3, 3)) {
    std::printf("Invalid memory for array at %lld %d\n", ll(id), j);
    return;
  }
  if (UT_memvalid(&word(p - 3)) == 0) std::printf("Invalid memory for array at %lld %d\n", ll(id), j);
  Word type = word(p - 3), length = word(p - 2), owner = word(p - 1);
  // The expected type is minus the code, except for the 64-bit i4 and r4 arrays: int(*) (9)
  // expects -9, while a 64-bit r4(*) (11) expects -3.
  Word expected = wide && code == 3 ? -2 : (wide && code == 11 ? -3 : -code);
  if (type != expected) {
    report(code, names->type, j, ll(type));
    ++count;
  }
  if (wide ? length < 0 : length < 3) {
    report(code, names->length, j, ll(length));
    ++count;
  }
  // Only texts and text arrays may belong to the free-standing marker.
  bool freeStanding = (code == 4 || code == 12) && owner == freeStandingOwner;
  if (owner != id && !freeStanding) {
    report(code, names->parent, j, ll(id), ll(owner));
    ++count;
  }
  // A single text's count word is the first word of its data.
  if (code == 4 && inHeap(p) && word(p) < 0) {
    std::printf("[%d] text - Illegal number of characters = %lld\n", j, ll(word(p)));
    ++count;
  }
  // Entries are walked only when the type word matched. A 32-bit size word of 5 gives 5 - 3 = 2
  // entries, empty (0) entries are skipped, and the walk stops at the first entry outside the
  // heap.
  if (code == 12 && type == expected) {
    int64_t entryCount = wide ? length : length - 3;
    for (int64_t i = 1; i <= entryCount && inHeap(p + i - 1); ++i)
      if (word(p + i - 1) != 0) verifyTextEntry(id, j, i, word(p + i - 1), count);
  }
}

// Answers the number of faults in structure id and in everything it owns, printing one line for
// each. A header that cannot be walked counts as one fault and ends the check before any element
// is read.
template <typename Word>
int32_t SsWorkspace<Word>::verifyc(Word id) {
  if (id == 0) {
    std::printf("NULL struct id at %d\n", 0);
    return 1;
  }
  if (!inHeap(id, 4)) {
    std::printf("Invalid memory for structure id=%lld\n", ll(id));
    return 1;
  }
  if (word(id) < 1) {
    std::printf("Positive struct id expected, found %lld\n", ll(word(id)));
    return 1;
  }
  // An unconfirmed block is printed, but it is neither counted nor a reason to stop.
  if (UT_memvalid(&word(id)) == 0) std::printf("Invalid memory for structure id=%lld\n", ll(id));
  if (word(id) != id) {
    std::printf("struct id mismatch %lld -- ih(%lld)\n", ll(word(id)), ll(id));
    return 1;
  }
  int32_t count = 0;
  Word length = word(id + 1);
  // The length word must keep the whole structure inside the heap before its elements are read.
  if (!inHeap(id, length)) {
    std::printf("Invalid memory for structure id=%lld\n", ll(id));
    return count + 1;
  }
  // First pass: the arrays of this structure itself, so their lines print before any
  // sub-structure's lines.
  for (int32_t j = 3; j < length; ++j) {
    int32_t c = code(id, j);
    // A 32-bit double takes two elements, so its second word is skipped rather than read as an
    // element with its own code.
    if (c == 3 && !wide) {
      ++j;
      continue;
    }
    Word value = word(id + j);
    if (value == 0 || namesFor(c, wide) == nullptr) continue;
    verifyArray(id, j, c, arrayOf(c, value), count);
  }
  // Second pass: recurse into owned sub-structures, code 5 for a single one and 13 or 14 for
  // arrays of them; other codes, such as 6, are not followed.
  for (int32_t j = 3; j < length; ++j) {
    int32_t c = code(id, j);
    if (c == 3 && !wide) {
      ++j;
      continue;
    }
    Word value = word(id + j);
    if (value == 0) continue;
    if (c == 5) {
      count += verifyc(value);
    } else if (c == 13 || c == 14) {
      if (!inHeap(value - 3, 3)) continue;
      // The member count is the 64-bit size word as it stands; in 32-bit it is the size word less
      // 3 header words, halved for code 14, so a size word of 9 gives 3 members.
      int64_t members = wide ? word(value - 2) : (c == 14 ? (word(value - 2) - 3) / 2 : word(value - 2) - 3);
      for (int64_t i = 1; i <= members && inHeap(value + i - 1); ++i)
        if (word(value + i - 1) != 0) count += verifyc(word(value + i - 1));
    }
  }
  return count;
}

// Instantiated for the 32- and 64-bit workspaces.
template void SsWorkspace<int32_t>::verifyTextEntry(int32_t, int32_t, int64_t, int32_t, int32_t&);
template void SsWorkspace<int64_t>::verifyTextEntry(int64_t, int32_t, int64_t, int64_t, int32_t&);
template void SsWorkspace<int32_t>::verifyArray(int32_t, int32_t, int32_t, int32_t, int32_t&);
template void SsWorkspace<int64_t>::verifyArray(int64_t, int32_t, int32_t, int64_t, int32_t&);
template int32_t SsWorkspace<int32_t>::verifyc(int32_t);
template int32_t SsWorkspace<int64_t>::verifyc(int64_t);
