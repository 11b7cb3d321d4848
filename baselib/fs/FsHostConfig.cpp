// The host configuration, cluster names and the byte order of hosts.
#include "baselib/fs/FsHostConfig.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/fs/FortranUnits.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsRemote.h"
#include "baselib/fs/FsReport.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/SiteParameters.h"
#include "utility/AsciiCase.h"

using namespace Fs;

namespace {

// The member text of one pool, its colons included, may hold at most this many characters; expand
// and read stop the call rather than append past it.
constexpr size_t memberTextLength = 1024;

// A number of three characters, blanks ignored; false when it is none.
bool number(std::string const& field, int& value) {
  // Blanks are dropped wherever they stand, so " 7 " gives 7 and "0 5" gives 5; an all-blank field
  // or any other non-digit character gives false and leaves value unchanged.
  std::string digits;
  for (char c : field)
    if (c != ' ') digits.push_back(c);
  if (digits.empty()) return false;
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  value = std::atoi(digits.c_str());
  return true;
}

}  // namespace

bool FsHostConfig::expand(std::string& text, std::string const& given) {
  // Only the first 20 characters are examined, so a '[' further on is not seen and the word counts
  // as no pattern.
  std::string word = given.substr(0, 20);
  size_t open = word.find('[');
  if (open == std::string::npos) return false;
  size_t close = word.find(']', open);
  if (close == std::string::npos)
    ErFacility::failCall("FS_hexpand", 81, "If hostname contains a [, then it must contain a ]. %s", word.c_str());
  std::string inside = word.substr(open + 1, close - open - 1);
  int first = 0, last = 0;
  // The bracketed part needs at least seven characters: three for the first number, one separator
  // (its character is not checked), three for the last; "node[008-011]" gives first 8, last 11,
  // while "node[1-3]" warns and appends nothing.
  if (inside.size() < 7 || !number(inside.substr(0, 3), first) || !number(inside.substr(4, 3), last)) {
    ErFacility::warn("FS_hexpand", 81, "Error reading [xxx-yyy] part of hostname (%s).", word.c_str());
    return false;
  }
  // A descending range such as [005-003] appends nothing and raises no warning.
  if (last < first) return false;
  std::string prefix = word.substr(0, open), suffix = word.substr(close + 1);
  for (int n = first; n <= last; ++n) {
    char digits[16];
    // Each number has at least three digits and is wrapped by prefix and suffix: "n[002-004]x"
    // appends "n002x:n003x:n004x:".
    std::snprintf(digits, sizeof digits, "%03d", n);
    std::string name = prefix + digits + suffix + ":";
    // The limit is checked before each name, so the text never passes 1024 characters; names
    // already appended stay when the call stops.
    if (text.size() + name.size() > memberTextLength)
      ErFacility::failCall("FS_hexpand", 42, "Length of tex variable needs increasing.");
    text += name;
  }
  return true;
}

void FsHostConfig::read(std::vector<std::string> const& lines, std::string const& file) {
  FsRoot& root = FsRoot::get();
  // Enclosing this host's name in colons makes the search below match whole members only: ":b:" is
  // found in ":a:b:" but not in ":ab:".
  std::string self = ":" + root.thisHost.substr(0, 19) + ":";
  for (std::string line : lines) {
    line = line.substr(0, 1024);
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    // The whole line is lower-cased, so "POOL" is accepted and members are stored in lower case;
    // later look-ups must pass lower-case names.
    std::istringstream words(AsciiCase::lowered(line));
    std::string word;
    words >> word;
    if (word != "pool") {
      ErFacility::warn("FS_readconfig", 81, "The file %s has an unexpected value \"%s\" as the first word.", file.c_str(),
                       word.c_str());
      continue;
    }
    // The pool name is its first member; for a pattern it is the first name the pattern produced.
    std::string members = ":", name;
    bool any = false;
    while (words >> word) {
      word = word.substr(0, 20);
      if (word.find('[') != std::string::npos) {
        size_t before = members.size();
        // A pattern that expands to nothing is skipped and does not by itself make the pool count.
        if (!expand(members, word)) continue;
        if (name.empty()) name = members.substr(before, members.find(':', before) - before);
      } else {
        if (members.size() + word.size() + 1 > memberTextLength)
          ErFacility::failCall("FS_reinit", 42, "Length of cluster variable needs increasing.");
        members += word + ":";
        if (name.empty()) name = word;
      }
      any = true;
    }
    // A "pool" line without usable members adds no pool at all.
    if (!any) continue;
    root.poolMembers.push_back(members);
    root.poolNames.push_back(name);
    if (members.find(self) == std::string::npos) continue;
    // A second pool holding this host stops the call, which is why fs_readconfig_ clears these
    // fields before reading again.
    if (!root.clusterMembers.empty())
      ErFacility::failCall("FS_readconfig", 81,
                           "Host \"%s\" appears more than once as a pool machine in the host config file (%s).",
                           root.thisHost.c_str(), file.c_str());
    root.clusterMembers = members;
    root.clusterName = name;
  }
}

extern "C" {

void fs_hexpand_(char* text, char const* pattern, int32_t textLength, int32_t patternLength) {
  // The text is trimmed first, so the names follow its last non-blank character; the result must
  // still fit the field.
  std::string out = FixedText::trimmed(text, textLength);
  FsHostConfig::expand(out, FixedText::trimmed(pattern, patternLength));
  if (static_cast<int32_t>(out.size()) > textLength)
    ErFacility::failCall("FS_hexpand", 42, "Length of tex variable needs increasing.");
  FixedText::fill(text, textLength, out);
}

void fs_readconfig_() {
  FsRoot& root = FsRoot::get();
  // A second reading starts from nothing, so that this host's pool is not
  // taken for a second one.
  root.clusterMembers.clear();
  root.clusterName.clear();
  root.poolMembers.clear();
  root.poolNames.clear();
  std::string file;
  // When the path names ${RELEASE} and that variable is unset, no file can be named and the pools
  // stay empty.
  if (!SiteParameters::text("FS_HOSTCONFIG", file)) file = "${RELEASE}/rdw/fs_hostconfig";
  size_t at = file.find("${RELEASE}");
  if (at != std::string::npos) {
    char const* release = std::getenv("RELEASE");
    if (release == nullptr) return;
    file.replace(at, 10, release);
  }
  std::vector<char> field(std::max<size_t>(file.size(), 1), ' ');
  std::memcpy(field.data(), file.data(), file.size());
  // With FS_STATUS a failing open comes back in status: a missing file means no pools, any other
  // failure is reported and stops the call.
  int32_t option = FS_FORTRAN | FS_READONLY | FS_STATUS, length = 0, size = 0, ident = 0, status = 0;
  fs_open_(&option, field.data(), &length, &size, &ident, &status, static_cast<int32_t>(field.size()));
  if (status == FS_NOTFOUND) return;
  if (status != FS_SUCCESS) {
    int32_t none = 0, noFlag = 0;
    fs_report_(&none, &status, &noFlag);
    ErFacility::failCall("FS_readconfig", 81, "Cannot open the host configuration file %s.", file.c_str());
  }
  std::vector<std::string> lines;
  std::string line;
  int32_t unit = fs_gunit_(&ident);
  while (FortranUnits::readLine(unit, line) == 0) lines.push_back(line);
  int32_t none = 0, closed = 0;
  // The file is closed whether read returns or throws; the close's own status is not examined.
  try {
    FsHostConfig::read(lines, file);
  } catch (...) {
    fs_close_(&ident, &none, &closed);
    throw;
  }
  fs_close_(&ident, &none, &closed);
}

void fs_getclustername_(char const* host, char* cluster, int32_t hostLength, int32_t clusterLength) {
  FsRoot& root = FsRoot::get();
  // The first pool in order whose member text holds ":name:" supplies the answer; without one the
  // field is blanked.
  std::string name = FixedText::trimmed(host, std::min(hostLength, 20));
  for (size_t k = 0; k < root.poolMembers.size(); ++k)
    if (root.poolMembers[k].find(":" + name + ":") != std::string::npos) {
      FixedText::fill(cluster, clusterLength, root.poolNames[k]);
      return;
    }
  FixedText::fill(cluster, clusterLength, std::string());
}

void FS_getclustername(char const* host, char* buffer, int32_t size) {
  if (size < 1) return;
  // A field of size - 1 blanks is filled, trimmed and copied with its terminator, so at most size
  // bytes are written: a 20-character pool name into 20 bytes gives 19 characters.
  std::string field(static_cast<size_t>(size - 1), ' ');
  fs_getclustername_(host, &field[0], static_cast<int32_t>(std::strlen(host)), size - 1);
  std::string result = FixedText::trimmed(field.data(), size - 1);
  std::memcpy(buffer, result.c_str(), result.size() + 1);
}

int32_t fs_hostswaps_(char const* host, int32_t hostLength) {
  FsRoot& root = FsRoot::get();
  std::string name = FixedText::trimmed(host, hostLength);
  if (name.empty() || name == root.thisHost) return 0;
  char cluster[21];
  fs_getcluster_(name.data(), cluster, static_cast<int32_t>(name.size()), 20);
  // A host in this host's own cluster counts as this host, so the same byte order is assumed.
  if (FixedText::trimmed(cluster, 20) == root.thisHost) return 0;
  // The byte order of another host is learnt from its remote-file slave.
  int32_t status = 0;
  // When remote access is not allowed the answer is 0; otherwise -1 means the other byte order.
  if (!FsRemote::allowed("FS_hostswaps", name + ":", 0, status)) return 0;
  return FsRemote::hostSwaps(name) ? -1 : 0;
}
}
