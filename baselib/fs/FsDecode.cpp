// Status words to names, option names to option words.
#include "baselib/fs/FsDecode.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "baselib/base/FixedText.h"
#include "baselib/fs/FsConstants.h"

using namespace Fs;

namespace {

// Indexed by bit number: entry n names the status bit 1 << n, for bits 0 to 28.
char const* const statusBitNames[29] = {
    "FS_SUCCESS",  "FS_PROTECTED", "FS_INUSE",      "FS_BADNAME",  "FS_NOTFOUND", "FS_ERROR",
    "FS_BADPARAM", "FS_OSHIT",     "FS_NOSPACE",    "FS_CANTUSE",  "FS_BADRECNUM", "FS_ENDVOLUME",
    "FS_AFTEREND", "FS_PARITY",    "FS_OFFLINE",    "FS_OVERRUN",  "FS_NOASYNC",  "FS_BEFOREBEG",
    "FS_ENDFILE",  "FS_MUSTWAIT",  "FS_NOTLOCK",    "FS_BEGVOLUME", "FS_ABORT",   "FS_CHANGED",
    "FS_CONTINUE", "FS_USERREPLY", "FS_ABORTTAPE",  "FS_LOST",     "FS_NONEARLINE"};

// Indexed by routine code minus one, for codes 1 to 28.
char const* const routineNames[28] = {
    "FS_open",      "FS_write",     "FS_read",     "FS_wait",      "FS_writefile", "FS_erase",    "FS_skiprec",
    "FS_skipfile",  "FS_rewind",    "FS_getinfo",  "FS_setinfo",   "FS_terminate", "FS_close",    "FS_unwind",
    "FS_lockit",    "FS_unlockit",  "FS_junk",     "FS_putonline", "FS_remount",   "FS_readerror", "FS_checktape",
    "FS_wrongtape", "FS_interact",  "FS_needring", "FS_sread",     "FS_swrite",    "FS_confirm",  "FS_partialr"};

struct Named {
  char const* name;
  int32_t value;
};

// Writes a piece after the last non-blank character of the field, cut at its end.
void append(char* text, int32_t length, std::string const& piece) {
  // Once the trimmed text fills the field, nothing more is written.
  int32_t end = FixedText::trimmedLength(text, length);
  for (size_t i = 0; i < piece.size() && end < length; ++i) text[end++] = piece[i];
}

// This is a substring test, so a name also matches inside a longer one; for example "FS_CREATE"
// contains "FS_C".
bool has(std::string const& text, char const* name) { return text.find(name) != std::string::npos; }

int32_t optionWord(std::string const& given) {
  // At most 256 characters are read, and case does not matter.
  std::string text = given.substr(0, 256);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Without "FS_", the text is read as hexadecimal from its first 9 characters with blanks
  // removed. " 1a 03   " gives 0x1A03, while any other character, or nothing left after removing
  // blanks, gives 0.
  if (!has(text, "FS_")) {
    std::string digits;
    for (char c : text.substr(0, 9))
      if (c != ' ') digits.push_back(c);
    if (digits.empty()) return 0;
    unsigned long value = 0;
    for (char c : digits) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
      value = value * 16 + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'A' + 10);
    }
    // Only the low 32 bits of the value are kept.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  }
  uint32_t word = 0;
  // Each name found adds its value once.
  auto add = [&](std::vector<Named> const& names) {
    for (Named const& n : names)
      if (has(text, n.name)) word += static_cast<uint32_t>(n.value);
  };
  // Only the first match in the list counts, and longer names come first. So "FS_3590E" does not
  // also add FS_3590, and "FS_TAPE FS_DLT4000 FS_DLT" gives 4 + 0x24000000.
  auto firstOf = [&](std::vector<Named> const& names) -> bool {
    for (Named const& n : names)
      if (has(text, n.name)) {
        word += static_cast<uint32_t>(n.value);
        return true;
      }
    return false;
  };
  add({{"FS_CREATE", FS_CREATE}, {"FS_DELETE", FS_DELETE}, {"FS_STATUS", FS_STATUS}, {"FS_READONLY", FS_READONLY},
       {"FS_KEEP", FS_KEEP}});
  int32_t type = 0;
  // The first type found in this order wins. FS_C comes last because it is part of other names,
  // yet "FS_CREATE" alone still matches it, giving 0x100 + 2.
  for (Named const& n : std::vector<Named>{{"FS_FORTRAN", FS_FORTRAN}, {"FS_DISK", FS_DISK}, {"FS_TAPE", FS_TAPE},
                                           {"FS_TIMAGE", FS_TIMAGE}, {"FS_VLR", FS_VLR}, {"FS_C", FS_C}})
    if (has(text, n.name)) {
      type = n.value;
      word += static_cast<uint32_t>(type);
      break;
    }
  // Only options of the chosen type are looked for. "FS_FORTRAN FS_UNFORMATTED FS_ZERO" gives 1 +
  // 0x2000 with FS_ZERO ignored, and FS_TIMAGE takes no type options.
  switch (type) {
    case FS_FORTRAN:
      add({{"FS_UNFORMATTED", FS_UNFORMATTED}, {"FS_APPEND", FS_APPEND}, {"FS_PRINT", FS_PRINT}});
      break;
    case FS_DISK:
      add({{"FS_LOCK", FS_LOCK}, {"FS_NOEXTEND", FS_NOEXTEND}, {"FS_SYNC", FS_SYNC}, {"FS_ASYNC", FS_ASYNC},
           {"FS_NOHEADER", FS_NOHEADER}, {"FS_DATA", FS_DATA}, {"FS_SPOOL", FS_SPOOL}, {"FS_SCR", FS_SCR},
           {"FS_ZERO", FS_ZERO}, {"FS_CACHE", FS_CACHE}, {"FS_BYPASS", FS_BYPASS}});
      break;
    case FS_TAPE:
    case FS_VLR:
      add({{"FS_SYNC", FS_SYNC}, {"FS_ASYNC", FS_ASYNC}, {"FS_OVERRUN", FS_OVERRUN_OPTION},
           {"FS_NORETRY", FS_NORETRY}, {"FS_NOREWIND", FS_NOREWIND}, {"FS_NOUNLOAD", FS_NOUNLOAD},
           {"FS_ROUND", FS_ROUND}, {"FS_800", FS_800}, {"FS_1600", FS_1600}, {"FS_6250", FS_6250},
           {"FS_CARTRIDGE", FS_CARTRIDGE}, {"FS_LODENSITY", FS_LODENSITY}, {"FS_HIDENSITY", FS_HIDENSITY},
           {"FS_SQUARE", FS_SQUARE}, {"FS_NOLABEL", FS_NOLABEL}, {"FS_LABEL", FS_LABEL}, {"FS_3490", FS_3490}});
      firstOf({{"FS_3590E", FS_3590E}, {"FS_3590", FS_3590}});
      firstOf({{"FS_DLT4000", FS_DLT4000}, {"FS_DLT7000", FS_DLT7000}, {"FS_DLT8000", FS_DLT8000}, {"FS_DLT", FS_DLT}});
      add({{"FS_SDLT600", FS_SDLT600}});
      firstOf({{"FS_LTO2", FS_LTO2}, {"FS_LTO3", FS_LTO3}, {"FS_LTO", FS_LTO}});
      add({{"FS_3592", FS_3592}});
      break;
    case FS_C:
      add({{"FS_BYPASS", FS_BYPASS}, {"FS_ZERO", FS_ZERO}});
      break;
    default:
      break;
  }
  return static_cast<int32_t>(word);
}

}  // namespace

namespace FsDecode {

std::string statusNames(int32_t status) {
  char text[512];
  int32_t mode = 0;
  // Mode 0 fills the whole 512-character field, blank-padded, before it is trimmed.
  fs_decode_(&mode, &status, text, sizeof text);
  return FixedText::trimmed(text, sizeof text);
}

std::string routineName(int32_t code) {
  if (code < 1 || code > 28) return routineNames[0];
  return routineNames[code - 1];
}

}  // namespace FsDecode

extern "C" {

void fs_decode_(int32_t* mode, int32_t* word, char* text, int32_t length) {
  // In mode 1 the whole field, trailing blanks included, is the option text.
  if (*mode == 1) {
    *word = optionWord(FixedText::whole(text, length));
    return;
  }
  if (*mode != 0) return;
  // The field is blanked first, so earlier content never shows around the names.
  if (length > 0) std::memset(text, ' ', static_cast<size_t>(length));
  uint32_t status = static_cast<uint32_t>(*word);
  for (int bit = 0; bit <= 28; ++bit) {
    uint32_t mask = uint32_t(1) << bit;
    if ((status & mask) == 0) continue;
    // A "+" goes before every name but the first.
    bool first = FixedText::trimmedLength(text, length) == 0;
    append(text, length, std::string(first ? "" : "+") + statusBitNames[bit]);
    status &= ~mask;
  }
  // Bits 29 to 31 that remain are shown together as one hexadecimal number with an x suffix, after
  // a space if names came first. 0x80000005 gives "FS_SUCCESS+FS_INUSE (80000000x)", and
  // 0x20000000 alone gives "(20000000x)".
  if (status != 0) {
    char number[16];
    std::snprintf(number, sizeof number, "(%08Xx)", status);
    append(text, length, std::string(FixedText::trimmedLength(text, length) == 0 ? "" : " ") + number);
  }
}
}
