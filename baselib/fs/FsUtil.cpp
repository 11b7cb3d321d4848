// Small helpers the file system's sources share.
#include "baselib/fs/FsUtil.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>

#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"

namespace Fs {

// Output longer than 1023 characters is cut by vsnprintf, which always ends the buffer with a
// terminator, so the returned string stops there.
std::string formatted(char const* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::vector<std::string> listTexts(int32_t list) {
  std::vector<std::string> values;
  // List 0 yields an empty vector without calling the list routines.
  if (list == 0) return values;
  int32_t n = ir_n_(&list);
  std::vector<char> field(4096);
  for (int32_t k = 0; k < n; ++k) {
    ir_gett_(field.data(), static_cast<int32_t>(field.size()), &list);
    // Each field is read into the same 4096-byte buffer and stored with its trailing blanks cut.
    values.push_back(FixedText::trimmed(field.data(), static_cast<int32_t>(field.size())));
  }
  return values;
}

// Only the space character counts as a blank; an empty text gives npos and so true.
bool blank(std::string const& text) { return text.find_first_not_of(' ') == std::string::npos; }

std::string trimmedRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool pathExists(std::string const& path) {
  struct stat s;
  return ::stat(path.c_str(), &s) == 0;
}

bool entryExists(std::string const& path) {
  struct stat s;
  return ::lstat(path.c_str(), &s) == 0;
}

}  // namespace Fs
