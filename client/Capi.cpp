/*
 * Holds the Capi process-wide settings in file-scope variables: the data-browser flag, the hiding
 * of synthetic end values and the horizon type, with the horizon name in a function-local static.
 * Tamsu settings pass straight through to TamBuildAttribute, TamStore and CapiTamFactory. The
 * default project and the project lists are files in the home directory. Reading goes through
 * readLine, which bounds each line, and listFile, which builds the list path and rejects names
 * that leave the home directory.
 */
#include "client/Capi.h"

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "baselib/base/FS.h"
#include "tamsu/TamBuildAttribute.h"
#include "tamsu/CapiTamFactory.h"
#include "tamsu/TamStore.h"
#include "utility/Message.h"
#include "utility/hFilename.h"
#include "utility/hUtl.h"

namespace Capi {

namespace {

bool localDataBrowserActive = false;
bool localFilterOutSyntheticEndData = false;
DataType localHorizonType = hINT32;
// The name lives in a function-local static, so it is built on the first call rather than
// depending on static initialization order.
hUCString& localHorizonName() {
  static hUCString name("HTIME");
  return name;
}

// The longest line read from the default-project and list files.
constexpr std::streamsize kLineLimit = 1023;

// One line of at most kLineLimit characters; the rest of a longer line is
// skipped, so that reading always moves on to the next line.
bool readLine(std::istream& in, std::string& line) {
  line.clear();
  if (!in.good()) return false;
  // Holds kLineLimit characters plus the terminating null that getline writes.
  char buffer[kLineLimit + 1];
  in.getline(buffer, kLineLimit + 1);
  // Nothing read at end of file means no more lines. A last line without a newline still counts,
  // and an empty line yields an empty string with true.
  if (in.gcount() == 0 && in.eof()) return false;
  line = buffer;
  // getline sets failbit when the buffer fills before a newline. Clearing it and skipping to the
  // newline drops the tail, so a 1500-character line yields its first 1023 characters and the next
  // call starts on the following line.
  if (in.fail() && !in.eof()) {
    in.clear();
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return true;
}

// The list file "~/.<listName>"; empty when HOME is missing or the name is
// blank, absolute or has a ".." component (it would leave the home
// directory).
std::string listFile(hString const& listName) {
  hString const home = hUtl::homeDirectory();
  // A home of at most one character counts as missing. The path is built as home + "." + name with
  // no separator added, so it relies on homeDirectory ending in one.
  if (home.length() <= 1 || listName.isBlank()) return std::string();
  std::string const name = listName.c_str();
  if (name[0] == '/') return std::string();
  std::istringstream parts(name);
  std::string part;
  // Each '/'-separated part is checked whole: "lists/../x" is rejected, while "a..b" is accepted.
  while (std::getline(parts, part, '/'))
    if (part == "..") return std::string();
  return std::string(home.c_str()) + "." + name;
}

// Blank means only spaces, tabs or carriage returns; the empty string is blank too.
bool isBlankText(std::string const& text) { return text.find_first_not_of(" \t\r") == std::string::npos; }

}  // namespace

bool disableKelvoDataServer() {
  static bool read = false;
  static bool value = false;
  if (!read) {
    read = true;
    hString text;
    // Base-10 strtol gives 0 for non-numeric text, so "1" or "12" switch the server off while
    // "yes" or "0" do not.
    if (hUtl::getenv("CAPI_DISABLEKELVODATASERVER", text) && text.length() > 0)
      value = std::strtol(text.c_str(), nullptr, 10) != 0;
  }
  return value;
}

void setDataBrowserActive(bool active) { localDataBrowserActive = active; }
bool isDataBrowserActive() { return localDataBrowserActive; }

bool haveCapiTam() { return true; }

bool haveCapiKelvo() {
  hString release;
  if (!hUtl::getenv("RELEASE", release)) return false;
  return FS::exists(hFilename(release));
}

bool haveAnyCapiKelvo() { return true; }
bool haveCapiHesk() { return false; }

void getCapiTamAvailableServers(std::list<hString>& servers) {
  CapiTamFactory::getAvailableServers(servers);
}

hString getDefaultCapiTamServer() { return CapiTamFactory::getDefaultServer(); }

eAttributeConversion setAttributeConversion(eAttributeConversion mode) {
  return TamBuildAttribute::setAttributeConversion(mode);
}
eAttributeConversion getAttributeConversion() { return TamBuildAttribute::getAttributeConversion(); }
eDataConversion setDataConversion(eDataConversion value) { return TamStore::setDataConversion(value); }
eDataConversion getDataConversion() { return TamStore::getDataConversion(); }

bool hideCapiTam9999(bool hide) {
  bool const previous = localFilterOutSyntheticEndData;
  localFilterOutSyntheticEndData = hide;
  return previous;
}
bool isCapiTam9999Hidden() { return localFilterOutSyntheticEndData; }

void setHorizonTimesType(DataType type) {
  if (type == hINT32) {
    localHorizonName() = hUCString("HTIME");
    localHorizonType = hINT32;
  } else if (type == hFLOAT32) {
    localHorizonName() = hUCString("HORIZONFLOATVALUES");
    localHorizonType = hFLOAT32;
  } else {
    Message::fatal("Capi:setHorizonTimesType", 0, "Illegal type %s, must be hINT32 or hFLAOT32.",
                   hUtl::dataTypeName(type).c_str());
  }
}
DataType getHorizonTimesType() { return localHorizonType; }
hUCString const& getHorizonTimeName() { return localHorizonName(); }

hString getDefaultProjectString() {
  std::string const home = hUtl::homeDirectory().c_str();
  // If ~/.hproject opens, its first line is the answer even when empty, and ~/.project is not
  // consulted.
  std::ifstream hproject(home + ".hproject");
  if (hproject.is_open()) {
    std::string line;
    readLine(hproject, line);
    return hString(line.c_str());
  }
  std::ifstream project(home + ".project");
  if (!project.is_open()) return hString();
  hString word;
  // Only the first whitespace-separated word of ~/.project is used.
  project >> word;
  std::string const text = word.c_str();
  // A word without ':' gets "k:::" and one with ':' gets "k::", so "alpha" becomes "k:::alpha" and
  // "a:b" becomes "k::a:b".
  return hString((text.find(':') == std::string::npos ? "k:::" + text : "k::" + text).c_str());
}

ProjectDescription getDefaultProjectName() {
  hString text = getDefaultProjectString();
  // Stripping first makes a file holding only whitespace give an empty description.
  text.strip();
  if (text.isBlank()) return ProjectDescription();
  ProjectDescription description(text);
  if (description.getProjectType() == ProjectType::NOTYPE) description.setDefaultProjectType();
  return description;
}

bool setHProjectList(std::vector<ProjectDescription> const& list, int const& maxCount, hString const& listName) {
  std::string const file = listFile(listName);
  if (file.empty()) return false;
  // The file is truncated on opening, so even a write of nothing clears the old list.
  std::ofstream out(file, std::ios::trunc);
  if (!out.is_open()) return false;
  // maxCount limits the entries examined, not those written: with maxCount 3 and one untyped entry
  // among the first three, only two lines are written. A maxCount of zero or less leaves the file
  // empty.
  std::size_t const n = maxCount <= 0 ? 0 : std::min(std::size_t(maxCount), list.size());
  for (std::size_t i = 0; i < n; ++i)
    if (list[i].getProjectType() != ProjectType::NOTYPE) out << list[i] << '\n';
  out.close();
  return true;
}

std::vector<ProjectDescription> getHProjectList(int const& maxCount, hString const& listName) {
  std::vector<ProjectDescription> result;
  std::string const file = listFile(listName);
  if (file.empty()) return result;
  std::ifstream in(file);
  if (!in.is_open()) return result;
  std::string line;
  // maxCount counts only the descriptions kept, so blank, untyped and duplicate lines do not use
  // it up; a maxCount of zero or less reads nothing.
  while (int(result.size()) < maxCount && readLine(in, line)) {
    if (isBlankText(line)) continue;
    ProjectDescription description{hString(line.c_str())};
    if (description.getProjectType() == ProjectType::NOTYPE) continue;
    bool seen = false;
    // The duplicate check compares with == against each kept entry, so the first occurrence wins
    // and file order is preserved.
    for (ProjectDescription const& taken : result) seen = seen || taken == description;
    if (!seen) result.push_back(description);
  }
  return result;
}

void setJobStageHook() {}

void getJobKeys(long long&, int&) {}

}  // namespace Capi
