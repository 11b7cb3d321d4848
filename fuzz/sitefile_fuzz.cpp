// Feeds arbitrary text to the parser of site-parameter files (".sg"), which
// come from the site's release: the bytes are split into lines and loaded;
// a look-up of a parameter named by the first line follows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/fs/SiteParameters.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

namespace {
void silent(char const*, int32_t*, char const*, int32_t, int32_t) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  // Fatal reports raise UtlExcept without printing; notices vanish.
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  er_seterror_(silent);
  er_setwarn_(silent);
  std::vector<std::string> lines(1);
  for (std::size_t k = 0; k < size; ++k) {
    if (data[k] == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(static_cast<char>(data[k]));
  }
  std::fflush(stdout);
  try {
    SiteParameters::load(lines);
  } catch (UtlExcept const&) {
  }
  std::string name = lines.front().substr(0, 64);
  int32_t list = sg_getinfo_(name.data(), static_cast<int32_t>(name.size()));
  if (list != 0) ss_remove_(&list);
  return 0;
}
