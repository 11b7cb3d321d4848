// Feeds arbitrary text to the reader of the host configuration (pools of
// hosts with patterns such as node[001-003]), which comes from the site.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/fs/FsHostConfig.h"
#include "baselib/fs/FsRoot.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

namespace {
void silent(char const*, int32_t*, char const*, int32_t, int32_t) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  er_seterror_(silent);
  er_setwarn_(silent);
  fs_preset_();
  FsRoot& root = FsRoot::get();
  root.clusterMembers.clear();
  root.clusterName.clear();
  root.poolMembers.clear();
  root.poolNames.clear();
  std::vector<std::string> lines(1);
  for (std::size_t k = 0; k < size; ++k) {
    if (data[k] == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(static_cast<char>(data[k]));
  }
  try {
    FsHostConfig::read(lines, "fuzz");
  } catch (UtlExcept const&) {
  }
  return 0;
}
