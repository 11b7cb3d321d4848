/*
 * Reads, writes and queries a list of project entries kept one per line. parse trims and filters
 * the lines, load wraps it with the file checks, and text and save write the entries back one per
 * line. projectOf and siteOf split an entry at its first '@'.
 */
#include "qvd/QvdSiteConfig.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

QvdSiteConfig QvdSiteConfig::parse(std::string const& text) {
  QvdSiteConfig config;
  std::size_t start = 0;
  // Using <= lets the last segment after the final newline be read; a text ending in '\n' yields
  // one more, empty segment, which is skipped.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    std::size_t const first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos) {
      std::size_t const last = line.find_last_not_of(" \t\r");
      line = line.substr(first, last - first + 1);
      // The '#' test comes after trimming, so an indented "#..." line is a comment too; blanks
      // inside an entry are kept.
      if (line[0] != '#') config.entries.push_back(line);
    }
    start = end + 1;
  }
  return config;
}

bool QvdSiteConfig::load(std::string const& path, QvdSiteConfig& config, std::string& why) {
  // Cleared first, so a missing file leaves none of the earlier entries behind.
  config.entries.clear();
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return true;
    why = "cannot reach the site configuration " + path + ": " + std::strerror(errno);
    return false;
  }
  // A folder is refused here rather than left to the stream to open.
  if (S_ISDIR(status.st_mode)) {
    why = "the site configuration " + path + " is a folder";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot open the site configuration " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    why = "cannot read the site configuration " + path;
    return false;
  }
  config = parse(text.str());
  return true;
}

std::string QvdSiteConfig::text() const {
  std::string text;
  for (std::string const& entry : entries) text += entry + "\n";
  return text;
}

bool QvdSiteConfig::save(std::string const& path, std::string& why) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text();
  // Closing before the check lets a failed flush of buffered data show in the stream's state.
  out.close();
  if (!out) {
    why = "cannot write the site configuration " + path;
    return false;
  }
  return true;
}

std::string QvdSiteConfig::projectOf(std::string const& entry) { return entry.substr(0, entry.find('@')); }

std::string QvdSiteConfig::siteOf(std::string const& project) const {
  for (std::string const& entry : entries) {
    if (projectOf(entry) != project) continue;
    std::size_t const at = entry.find('@');
    // The first entry of the project decides, even when a later entry names a site.
    return at == std::string::npos ? std::string() : entry.substr(at + 1);
  }
  return std::string();
}
