#ifndef BASELIB_BASE_FSBYNAME_H
#define BASELIB_BASE_FSBYNAME_H

#include <cstdint>
#include <string>

#include "baselib/base/BaseSeams.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"

// Opening and closing through the file system's by-reference routines with
// a whole name (never cut to a field), for the base library's own users of
// files (structure files, usage accounting).
namespace FsByName {

// Opens the file with the option word (record length and size 0): its
// ident, or 0 when the status (given back) is not 1.
inline int32_t open(std::string const& name, int32_t option, int32_t& status) {
  std::string field = name.empty() ? std::string(" ") : name;
  int32_t length = 0, size = 0, ident = 0;
  status = 0;
  BaseSeams::current().fileOpen(&option, &field[0], &length, &size, &ident, &status,
                                static_cast<int32_t>(field.size()));
  return status == Fs::FS_SUCCESS ? ident : 0;
}

// Closes the ident, keeping the file: the status of the close.
inline int32_t closeKeeping(int32_t ident) {
  int32_t option = Fs::FS_KEEP, status = 0;
  fs_close_(&ident, &option, &status);
  return status;
}

}  // namespace FsByName

#endif
