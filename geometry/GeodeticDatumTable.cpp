#include "geometry/GeodeticDatumTable.h"

#include <algorithm>
#include <climits>
#include <string>

#include "baselib/base/FS.h"

void GeodeticDatumTable::read(hFilename const& name, std::vector<hString>& descriptions) {
  FS::iFile file = FS::open(name, Fs::FS_C, Fs::FS_STATUS, 0);
  file.setNoByteSwapping();
  long long const length = file.getNRecords();
  std::string text(static_cast<std::size_t>(std::max(length, 0LL)), '\0');
  long long got = length > 0 ? file.read(1, &text[0], length, Fs::FS_SYNC) : 0;
  file.close();
  parse(text.data(), std::max(got, 0LL), descriptions);
}

void GeodeticDatumTable::parse(char const* text, long long length, std::vector<hString>& descriptions) {
  char const* const end = text + length;
  char const* line = std::find(text, end, '\n');
  if (line == end) return;  // not even a whole header line
  for (++line; line < end;) {
    char const* const feed = std::find(line, end, '\n');
    if (feed == end) break;  // text after the last line feed is not a line
    // The character before the line feed goes, whatever it is; an empty
    // line stays empty.
    char const* const stop = feed > line ? feed - 1 : feed;
    std::string fields[4];
    char const* field = line;
    for (int i = 0; i < 4 && field <= stop; ++i) {
      char const* const comma = std::find(field, stop, ',');
      fields[i].assign(field, comma);
      field = comma + 1;
    }
    std::string const entry = "EPSG:" + fields[0] + " " + fields[1] + " (" + fields[3] + ")";
    descriptions.push_back(hString(static_cast<int>(std::min<std::size_t>(entry.size(), INT_MAX)), entry.data()));
    line = feed + 1;
  }
}
