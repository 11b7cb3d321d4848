// Feeds arbitrary bytes to the reader of the table of geographic systems
// (SupportFiles/Grid/gcs.csv). Every line after the first that ends in a
// line feed gives one entry beginning "EPSG:"; text after the last line feed
// changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "geometry/GeodeticDatumTable.h"

using fuzzing::check;

namespace {

std::vector<std::string> entries(std::string const& text) {
  std::vector<hString> out;
  GeodeticDatumTable::parse(text.data(), static_cast<long long>(text.size()), out);
  std::vector<std::string> texts;
  for (hString const& s : out) {
    check(s.length() >= 5 && std::string(s.c_str(), 5) == "EPSG:");
    texts.push_back(std::string(s.c_str(), static_cast<std::size_t>(s.length())));
  }
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  std::vector<std::string> const first = entries(text);
  std::size_t feeds = 0;
  for (char c : text) feeds += c == '\n' ? 1 : 0;
  check(first.size() == (feeds == 0 ? 0 : feeds - 1));
  check(entries(text + "trailing,text,without,feed") == first);
  return 0;
}
