#ifndef STORES_TRACE_TESTING_ZOVFORMATMAPS_H
#define STORES_TRACE_TESTING_ZOVFORMATMAPS_H

// Test support for the Zov format choice (included by tests only): an
// attribute-mapping file for each of the seven format-specification names,
// written into a directory (the release's system files, where the store
// factory finds a bare map name). Each map's first key comes from the
// trace-header words: CMP gathers by WORD19 * 100000 + WORD04, shot gathers
// by WORD02, inline stacks by WORD19, crossline stacks and 2-D stacks by
// WORD04.

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace zovtest {

inline std::vector<std::pair<std::string, std::string>> const& formatMaps() {
  static std::vector<std::pair<std::string, std::string>> const maps = {
      {"3dCMPGathers", "; 3-D CMP gathers\n!KEYLIST cdp, offset\ncdp:int32 = word19 * 100000 + word04\n"
                       "offset:int32 = word20\n"},
      {"3dShotGathers", "; 3-D shot gathers\n!KEYLIST shot, channel\nshot:int32 = word02\nchannel:int32 = word17\n"},
      {"3dInlineStacks", "; 3-D stacks by inline\n!KEYLIST inline, crossline\ninline:int32 = word19\n"
                         "crossline:int32 = word04\n"},
      {"3dCrosslineStacks", "; 3-D stacks by crossline\n!KEYLIST crossline, inline\ncrossline:int32 = word04\n"
                            "inline:int32 = word19\n"},
      {"2dCMPGathers", "; 2-D CMP gathers\n!KEYLIST cdp, offset\ncdp:int32 = word04\noffset:int32 = word20\n"},
      {"2dShotGathers", "; 2-D shot gathers\n!KEYLIST shot, channel\nshot:int32 = word02\nchannel:int32 = word17\n"},
      {"2dStack", "; 2-D stack\n!KEYLIST cdp\ncdp:int32 = word04\n"},
  };
  return maps;
}

// Writes "<name>.cstf" of every map into the directory (ending in "/").
inline void writeFormatMaps(std::string const& directory) {
  for (auto const& map : formatMaps()) std::ofstream(directory + map.first + ".cstf") << map.second;
}

}  // namespace zovtest

#endif
