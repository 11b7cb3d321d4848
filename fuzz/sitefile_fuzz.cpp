// Feeds arbitrary text to the parser of site-parameter files (".sg"), which
// come from the site's release: the bytes are split into lines and loaded;
// a look-up of a parameter named by the first line follows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/fs/SiteParameters.h"
#include "fuzz/FuzzLines.h"
#include "utility/UtlExcept.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  fuzzQuietReports();
  std::vector<std::string> lines = fuzzLines(data, size);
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
