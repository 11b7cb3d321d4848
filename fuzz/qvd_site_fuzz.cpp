// Feeds arbitrary bytes, as a Qvd server's site configuration, to its reader.
// Every entry must be a trimmed, non-empty line that is no comment, and the
// file form of the entries must read back to the same entries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "qvd/QvdSiteConfig.h"

using fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  QvdSiteConfig const config = QvdSiteConfig::parse(text);
  for (std::string const& entry : config.entries) {
    check(!entry.empty() && entry[0] != '#');
    check(entry.find('\n') == std::string::npos);
    check(entry.front() != ' ' && entry.front() != '\t' && entry.back() != ' ' && entry.back() != '\t');
    check(entry.back() != '\r' && entry.front() != '\r');
    config.siteOf(QvdSiteConfig::projectOf(entry));
  }
  check(QvdSiteConfig::parse(config.text()).entries == config.entries);
  return 0;
}
