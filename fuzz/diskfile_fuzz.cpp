// Feeds arbitrary bytes to the readers of the file system's own file
// formats: the first byte chooses the kind (0 a multi-volume disk file,
// 1 a variable-length-record file, 2 a tape image). For a disk file the next
// two bytes give the length of the header file, the rest is its one data
// volume; every volume name in the header is replaced by that volume's name,
// so that nothing outside the scratch directory is opened, and the header's
// own name by the header file's. Each file is
// opened read-only with statuses, read to its end (bounded) and closed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsRoot.h"
#include "fuzz/FuzzLines.h"
#include "utility/UtlExcept.h"

using namespace Fs;

namespace {

void readAll(std::string const& name, int32_t option) {
  std::vector<char> field(name.begin(), name.end());
  int32_t length = 0, size = 0, ident = 0, status = 0;
  fs_open_(&option, field.data(), &length, &size, &ident, &status, static_cast<int32_t>(field.size()));
  if (status != FS_SUCCESS) return;
  std::vector<int32_t> buffer(4096);
  try {
    for (int k = 0; k < 64; ++k) {
      bool disk = (option & typeMask) == FS_DISK;
      int32_t record = disk ? k + 1 : 0, count = 1024, done = 0, sync = FS_SYNC, got = 0;
      fs_read_(&ident, &record, buffer.data(), &count, &done, &sync, &got);
      if (!disk && (got & ~(FS_SUCCESS | FS_OVERRUN | FS_ENDFILE)) != 0) break;
    }
  } catch (UtlExcept const&) {
  }
  int32_t none = 0;
  fs_close_(&ident, &none, &status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  fuzzQuietReports();
  if (size < 1) return 0;
  int kind = data[0] % 3;
  ++data;
  --size;
  FuzzFiles const& files = FuzzFiles::instance();
  try {
    if (kind == 0) {
      if (size < 2) return 0;
      std::size_t headerLength = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
      std::string header(reinterpret_cast<char const*>(data + 2), headerLength);
      std::string volume = files.write("fuzz.vol", data + 2 + headerLength, size - 2 - headerLength);
      for (std::size_t at = 256; at + 148 <= header.size(); at += 256) {
        std::string field = volume;
        field.resize(128, ' ');
        std::memcpy(&header[at + 20], field.data(), 128);
      }
      std::string name = files.write("fuzz.mv", nullptr, 0);
      if (header.size() >= 176) {
        std::string field = name;
        field.resize(128, ' ');
        std::memcpy(&header[48], field.data(), 128);  // the header names itself
      }
      files.write("fuzz.mv", reinterpret_cast<std::uint8_t const*>(header.data()), header.size());
      readAll(name, FS_DISK | FS_READONLY | FS_STATUS);
    } else {
      std::string name = files.write(kind == 1 ? "fuzz.vlr" : "fuzz.tim", data, size);
      readAll(name, (kind == 1 ? FS_VLR : FS_TIMAGE) | FS_READONLY | FS_STATUS);
    }
  } catch (UtlExcept const&) {
  }
  return 0;
}
