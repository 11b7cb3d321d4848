// Feeds arbitrary bytes to the offload header-file reader: the input is the
// whole header file. A file that reads is saved again (the writer refuses
// texts too long for a record) and read once more; the second reading must
// give the same offsets, version and names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzLines.h"
#include "stores/offload/OffloadHeaderFile.h"
#include "utility/UtlExcept.h"

using fuzzing::check;

namespace {

std::vector<std::string> namesOf(OffloadHeaderFile const& header) {
  std::vector<hFilename> names;
  header.getDataFilenames(names);
  std::vector<std::string> out;
  for (hFilename const& n : names) out.push_back(n.getFilename().c_str());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  fuzzQuietReports();
  std::string const path = FuzzFiles::instance().write("fuzz.offload", data, size);
  hFilename const name{hString(path.c_str())};
  OffloadHeaderFile header(name);
  try {
    header.open();
  } catch (UtlExcept const&) {
    return 0;
  }
  header.getVersion();
  try {
    header.save();
  } catch (UtlExcept const&) {
    return 0;
  }
  OffloadHeaderFile again(name);
  again.open();
  check(again.getVersion() == header.getVersion());
  check(again.getNOffsets() == header.getNOffsets());
  check(again.getJobName() == header.getJobName());
  check(namesOf(again) == namesOf(header));
  return 0;
}
