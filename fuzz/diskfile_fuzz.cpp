// Feeds arbitrary bytes to the readers of the file system's own file
// formats: the first byte chooses the kind (0 a multi-volume disk file,
// 1 a variable-length-record file, 2 a tape image, 3 a multi-volume disk file
// acted on). For kind 0 the next two bytes give the length of the header
// file, the rest is its one data volume; every volume name in the header is
// replaced by that volume's name, so that nothing outside the scratch
// directory is opened, and the header's own name by the header file's. Each
// file is opened read-only with statuses, read to its end (bounded) and
// closed; a variable-length-record file is read once more without statuses,
// where its end codes come in the byte counts. Such a reader has asked that an
// error status end the process (the file system's "Reported error status"
// report): that report ends the reading instead, and any other fatal report
// ends the run.
//
// Kind 3 builds a header whose volume names and lengths the input chooses,
// in a scratch directory of its own that also holds the data area of new
// volumes and a bystander file, and then reads, updates, removes or renames
// the file. Every name the header can hold is a file of that directory (the
// volume, the bystander, the header itself, a missing name), and the record
// numbers and sizes stay small. Whatever the header says, the bystander is
// never changed, renamed or removed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "baselib/base/ErFacility.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsRoot.h"
#include "fuzz/FuzzLines.h"
#include "utility/UtlExcept.h"

using namespace Fs;

namespace {

// The fatal report of an error status given to a reader without statuses.
constexpr int32_t reportedStatus = 33;

void raiseReportedStatus(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                         int32_t textLength) {
  if (*mnemonic == reportedStatus)
    throw UtlExcept(std::string(text, static_cast<std::size_t>(std::max(textLength, 0))).c_str(),
                    std::string(module, static_cast<std::size_t>(std::max(moduleLength, 0))).c_str(), __LINE__,
                    __FILE__);
}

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

// The scratch directory of kind 3, emptied for each input; new data volumes
// go there too.
std::string const& actedDirectory() {
  static std::string const directory = [] {
    std::string name = FuzzFiles::instance().write("disk-area", nullptr, 0);
    std::filesystem::remove(name);
    std::filesystem::create_directories(name);
    setenv("SG_FS_DATADIR", name.c_str(), 1);
    setenv("SG_FS_DVSIZE", "400", 1);
    return name;
  }();
  return directory;
}

void putWord(std::string& image, std::size_t offset, int32_t value) {
  if (offset + 4 <= image.size()) std::memcpy(&image[offset], &value, 4);
}

int32_t wordAt(std::string const& image, std::size_t offset) {
  int32_t value = 0;
  if (offset + 4 <= image.size()) std::memcpy(&value, &image[offset], 4);
  return value;
}

void putName(std::string& image, std::size_t offset, std::string const& name) {
  if (offset + 128 > image.size()) return;
  std::string field = name;
  field.resize(128, ' ');
  std::memcpy(&image[offset], field.data(), 128);
}

void writeBytes(std::string const& path, std::string const& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string contentsOf(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void actOn(std::uint8_t const* data, std::size_t size) {
  if (size < 4) return;
  int operation = data[0] % 4, names = data[1], lengths = data[2], dvChoice = data[3];
  data += 4;
  size -= 4;
  std::string const& directory = actedDirectory();
  for (auto const& e : std::filesystem::directory_iterator(directory)) std::filesystem::remove_all(e.path());
  std::string header = directory + "/fuzz.mv", volume = directory + "/fuzz.mv-V00001";
  std::string bystander = directory + "/bystander", missing = directory + "/missing";
  std::string const guarded = "bystander: not a volume of any file";
  { std::ofstream(bystander, std::ios::binary) << guarded; }

  // The header: the input's bytes, then the lengths the input chooses and
  // small record numbers, its own name and the volume names.
  static int32_t const headerLengths[] = {256, 0, 8, 100, 255, 257, 512, 1024};
  static int32_t const recordLengths[] = {256, 0, 8, 100, 255, 257, 512, 300};
  static int32_t const recordSizes[] = {100, 8, 1, 4096};
  int32_t headerLength = headerLengths[lengths & 7], recordLength = recordLengths[(lengths >> 3) & 7];
  std::size_t records = 1 + (names >> 6);  // one to four volume records
  std::size_t take = std::min<std::size_t>(size, 256 + 256 * records);
  std::string image(reinterpret_cast<char const*>(data), take);
  data += take;
  size -= take;
  std::size_t wanted = std::max<std::size_t>(256, static_cast<std::size_t>(std::max(headerLength, 0))) +
                       records * static_cast<std::size_t>(std::max(recordLength, 1));
  image.resize(std::min<std::size_t>(std::max(image.size(), wanted), 8192), '\0');
  putWord(image, 0, static_cast<int32_t>(0x80000002u));
  putWord(image, 4, 2);
  putWord(image, 8, headerLength);
  int32_t recordSize = recordSizes[(lengths >> 6) & 3];
  putWord(image, 12, recordSize);
  for (std::size_t at : {28, 32}) putWord(image, at, static_cast<int32_t>(static_cast<uint32_t>(wordAt(image, at)) % 64));
  putWord(image, 36, 1 + static_cast<int32_t>(static_cast<uint32_t>(wordAt(image, 36)) % 16));
  putWord(image, 44, recordLength);
  putName(image, 48, header);
  std::string const choices[] = {volume, bystander, header, missing};
  for (std::size_t n = 0; n < records && headerLength >= 0 && recordLength > 0; ++n) {
    std::size_t at = static_cast<std::size_t>(headerLength) + n * static_cast<std::size_t>(recordLength);
    putWord(image, at, static_cast<int32_t>(n + 1));
    putWord(image, at + 4, 2);
    for (std::size_t word : {8, 12, 16})
      putWord(image, at + word, static_cast<int32_t>(static_cast<uint32_t>(wordAt(image, at + word)) % 64));
    putName(image, at + 20, choices[(names >> (2 * (n % 3))) & 3]);
  }
  writeBytes(header, image);

  // The volume: the rest of the input, its DV header's length, owner and
  // number as the input chooses, small record numbers.
  std::string dv(reinterpret_cast<char const*>(data), std::min<std::size_t>(size, 65536 + 4 * 4096));
  if (dv.size() >= 256 && (dvChoice & 0x80) == 0) {
    static int32_t const dvLengths[] = {65536, 0, 100, 131072, 65537, 256, 65536, 65536};
    putWord(dv, 0, static_cast<int32_t>(0x80000001u));
    putWord(dv, 4, 2);
    putWord(dv, 8, dvLengths[dvChoice & 7]);
    putWord(dv, 12, recordSize);
    for (std::size_t at : {28, 32, 40})
      putWord(dv, at, static_cast<int32_t>(static_cast<uint32_t>(wordAt(dv, at)) % 64));
    putWord(dv, 36, (dvChoice & 0x10) != 0 ? 2 : 1);
    putName(dv, 44, (dvChoice & 0x20) != 0 ? bystander : header);
  }
  writeBytes(volume, dv);

  std::vector<char> field(header.begin(), header.end());
  int32_t status = 0;
  try {
    switch (operation) {
      case 0:
        readAll(header, FS_DISK | FS_READONLY | FS_STATUS);
        break;
      case 1: {
        int32_t option = FS_DISK | FS_STATUS, length = 0, fileSize = 0, ident = 0;
        fs_open_(&option, field.data(), &length, &fileSize, &ident, &status, static_cast<int32_t>(field.size()));
        if (status != FS_SUCCESS) break;
        std::vector<char> bytes(4096, 'w');
        int32_t record = 1 + (dvChoice & 0x40 ? 30 : 3), count = std::min(recordSize * 3, 4096), done = 0;
        int32_t sync = FS_SYNC, written = 0;
        try {
          fs_write_(&ident, &record, bytes.data(), &count, &done, &sync, &written);
        } catch (UtlExcept const&) {
        }
        int32_t none = 0;
        fs_close_(&ident, &none, &status);
        break;
      }
      case 2: {
        int32_t scope = 2;
        fs_rm_(&scope, field.data(), &status, static_cast<int32_t>(field.size()));
        break;
      }
      default: {
        int32_t scope = 2;
        std::string to = directory + "/renamed.mv";
        fs_mv_(&scope, header.data(), to.data(), &status, static_cast<int32_t>(header.size()),
               static_cast<int32_t>(to.size()));
        break;
      }
    }
  } catch (UtlExcept const&) {
  }
  // The bystander never belongs to the file: it is never acted on.
  if (contentsOf(bystander) != guarded) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  actedDirectory();  // before the file system starts: its data area is there
  fuzzQuietReports();
  if (size < 1) return 0;
  int kind = data[0] % 4;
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
    } else if (kind == 3) {
      actOn(data, size);
    } else {
      std::string name = files.write(kind == 1 ? "fuzz.vlr" : "fuzz.tim", data, size);
      readAll(name, (kind == 1 ? FS_VLR : FS_TIMAGE) | FS_READONLY | FS_STATUS);
      if (kind == 1) {
        struct RaisingReportedStatus {
          RaisingReportedStatus() { er_setfatal_(raiseReportedStatus); }
          ~RaisingReportedStatus() { er_unsetfatal_(); }
        } raising;
        readAll(name, FS_VLR | FS_READONLY);
      }
    }
  } catch (UtlExcept const&) {
  }
  return 0;
}
