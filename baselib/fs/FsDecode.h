#ifndef BASELIB_FS_FSDECODE_H
#define BASELIB_FS_FSDECODE_H

#include <cstdint>
#include <string>

// Status words to names and option names to option words.
extern "C" {
// Mode 0: the names of the bits of the status word, joined by "+", into the
// text (bits 29 to 31 as " (XXXXXXXXx)"); mode 1: the option word named by
// the text (names in any case, or a hexadecimal number without "FS_") into
// the word. Any other mode does nothing.
void fs_decode_(int32_t* mode, int32_t* word, char* text, int32_t length);
}

namespace FsDecode {
// The names of a status word (mode 0 into a 512-character text), trimmed.
std::string statusNames(int32_t status);
// The name of a routine code ("FS_open" for 0 and unknown codes).
std::string routineName(int32_t code);
}  // namespace FsDecode

#endif
