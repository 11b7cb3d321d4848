#ifndef BASELIB_FS_FSUTIL_H
#define BASELIB_FS_FSUTIL_H

// Small helpers the file system's sources share: texts formatted as printf
// does (for error texts and generated names), the texts of an item list,
// and whether a path exists.

#include <cstdint>
#include <string>
#include <vector>

namespace Fs {

// The text printf would write for format and the arguments (up to 1023 characters).
std::string formatted(char const* format, ...) __attribute__((format(printf, 1, 2)));

// The texts of an item list from its next item on, trailing blanks cut
// (up to 4096 characters each); none for list 0. The list stays.
std::vector<std::string> listTexts(int32_t list);

// True when the text is empty or only blanks.
bool blank(std::string const& text);

// The text without its trailing blanks.
std::string trimmedRight(std::string text);

// True when the path names something stat() reaches (a link is followed).
bool pathExists(std::string const& path);

// True when the path names a directory entry, a dangling link included.
bool entryExists(std::string const& path);

}  // namespace Fs

#endif
