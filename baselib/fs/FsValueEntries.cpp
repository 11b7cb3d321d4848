// The value entry points of the general routines.
#include <cstring>
#include <string>

#include "baselib/base/FixedText.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsTape.h"

extern "C" {

int32_t FS_open(int32_t option, char* name, int32_t recordLength, int32_t size, int32_t* ident, int32_t* status) {
  std::string given = name;
  // A name the file system chooses ("????") comes back in the caller's buffer of 129 bytes.
  bool chosen = given == "????";
  std::string field = given;
  if (chosen) field.resize(128, ' ');
  if (field.empty()) field = " ";
  fs_open_(&option, &field[0], &recordLength, &size, ident, status, static_cast<int32_t>(field.size()));
  if (chosen) {
    std::string result = FixedText::trimmed(field.data(), static_cast<int32_t>(field.size()));
    std::memcpy(name, result.c_str(), result.size() + 1);
  }
  return *status;
}

int32_t FS_read(int32_t ident, int32_t record, void* buffer, int32_t count, int32_t* done, int32_t options,
                int32_t* status) {
  int32_t pair[2] = {record, record < 0 ? -1 : 0};  // a 64-bit position when the options ask for one
  fs_read_(&ident, pair, buffer, &count, done, &options, status);
  return *status;
}

int32_t FS_write(int32_t ident, int32_t record, void const* buffer, int32_t count, int32_t* done, int32_t options,
                 int32_t* status) {
  int32_t pair[2] = {record, record < 0 ? -1 : 0};
  fs_write_(&ident, pair, buffer, &count, done, &options, status);
  return *status;
}

void FS_pstat(int32_t ident, char const* title) {
  std::string const heading = title != nullptr ? title : "";
  fs_pstat_(&ident, heading.data(), static_cast<int32_t>(heading.size()));
}
}
