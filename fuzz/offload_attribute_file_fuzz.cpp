// Feeds arbitrary bytes to the open of an offload attribute file: the input is
// the data of the file from record 1 on (header, attribute table, fold map,
// polygon mask, trace records). The record length is the one the header
// names when its word 7 is plausible in either byte order, else 64 words.
// A file that opens is asked for everything the open builds and reads its
// trace records; refusals are fatal reports, never a crash, a hang or a huge
// allocation.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <list>
#include <string>

#include "baselib/base/FS.h"
#include "baselib/base/Kelvo.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzLines.h"
#include "model/Attribute.h"
#include "model/PropertyList.h"
#include "stores/offload/OffloadAttributeFile.h"
#include "utility/UtlExcept.h"

using fuzzing::attempt;
using fuzzing::check;

namespace {

// The system files the open needs, and a data area for the file's volumes.
void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  FuzzFiles const& files = FuzzFiles::instance();
  files.writeSystemFile("AttributeDefTable4.txt",
                        "ATTRIBUTESET.SEQUENCE HINT32 1\nCDP HINT32 1\nOFFSET HFLOAT32 1\nILINE HINT32 1\n"
                        "INLINE HINT32 1\nCROSSLINE HINT32 1\nCMP HINT32 1\nCMP.FOLD HINT32 1\n"
                        "OFFSET.BIN HFLOAT64 1\nTRACE HFLOAT32 vector\n");
  files.writeSystemFile("KelvoAttributeTranslations3.txt",
                        "CDP Hesk(int32()) Local(int32()) CDP_NUMBER HINT32 1\n"
                        "OFFSET Hesk(float32()) Local(int32()) OFFSET HINT32 1\n"
                        "ILINE Hesk(int32()) Local(int32()) SUBLINE HINT32 1\n"
                        "TRACE Hesk(float32()) Local(float32()) TRACE HFLOAT32 vector\n");
  files.writeSystemFile("SystemPropertyTable2.txt", "");
  std::string const directory =
      (std::filesystem::path(files.write("probe", "")).parent_path() / "data").string();
  std::filesystem::create_directories(directory);
  setenv("SG_FS_DATADIR", directory.c_str(), 1);
  setenv("SG_FS_SCRATCHDIR", directory.c_str(), 1);
  Kelvo::initialise();
}

int recordLengthOf(std::uint8_t const* data, std::size_t size) {
  if (size < 32) return 256;
  std::uint32_t first, seventh;
  std::memcpy(&first, data, 4);
  std::memcpy(&seventh, data + 28, 4);
  if (first < 1 || first > 1000) seventh = __builtin_bswap32(seventh);
  return seventh >= 1 && seventh <= 4096 ? static_cast<int>(seventh) * 4 : 256;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  fuzzQuietReports();
  prepare();
  int const recordLength = recordLengthOf(data, size);
  std::string bytes(reinterpret_cast<char const*>(data), size);
  bytes.resize((bytes.size() + recordLength - 1) / recordLength * recordLength + recordLength, '\0');

  std::string const path = FuzzFiles::instance().write("fuzz.dat", "");
  std::filesystem::remove(path);
  hFilename const name{hString(path.c_str())};
  {
    FS::ioFile file = FS::create(name, Fs::FS_DISK, Fs::FS_STATUS, recordLength, 0, 0);
    if (!file.isGood()) return 0;
    file.setNoByteSwapping();
    file.write(1, bytes.data(), static_cast<int>(bytes.size()), Fs::FS_SYNC);
    file.close();
  }

  attempt([&] {
    OffloadAttributeFile file(name, AttributeFile::READONLY);
    unsigned int const n = file.getNInstances();
    check(n >= 1);
    std::list<Attribute> const attributes = file.getAttributeList();
    check(attributes.size() == file.getNAttributes());
    for (Attribute const& a : attributes) {
      check(file.hasAttribute(a.getName()));
      attempt([&] { file.getOffset(a); });
    }
    // The trace records: every attribute over a few traces at both ends, by
    // range, by list and by field.
    unsigned int const span = n < 8 ? n : 8;
    for (Attribute const& a : attributes) {
      Attribute values(a);
      attempt([&] { file.readRange(values, 1, span); });
      attempt([&] { file.readList(values, {span, 0, 1}); });
      attempt([&] { file.extractRange(values, n - span + 1, n); });
    }
    PropertyList& properties = file.getProperties();
    check(properties.hasProperty(hUCString("HAS_BEEN_FSCP")));
    int32_t const* fold = file.getFold();
    long long live = 0;
    for (unsigned int k = 0; k < n; ++k) live += fold[k] > 0;
    check(live >= 0);
    file.getPolygonMask();
    check(file.getGrid()->getNumBins() == static_cast<int>(n));
    attempt([&] {
      bool generated = false;
      file.getGrid(generated);
    });
  });
  return 0;
}
