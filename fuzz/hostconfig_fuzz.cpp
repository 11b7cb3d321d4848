// Feeds arbitrary text to the reader of the host configuration (pools of
// hosts with patterns such as node[001-003]), which comes from the site.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "baselib/fs/FsHostConfig.h"
#include "baselib/fs/FsRoot.h"
#include "fuzz/FuzzLines.h"
#include "utility/UtlExcept.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  fuzzQuietReports();
  fs_preset_();
  FsRoot& root = FsRoot::get();
  root.clusterMembers.clear();
  root.clusterName.clear();
  root.poolMembers.clear();
  root.poolNames.clear();
  std::vector<std::string> lines = fuzzLines(data, size);
  try {
    FsHostConfig::read(lines, "fuzz");
  } catch (UtlExcept const&) {
  }
  return 0;
}
