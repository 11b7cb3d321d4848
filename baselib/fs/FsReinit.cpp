// The file system's re-initialisation from the FS_* site parameters.
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/UtBits.h"
#include "baselib/base/UtProcess.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/SiteParameters.h"
#include "utility/AsciiCase.h"

using namespace Fs;


namespace {

// Returns an upper-cased copy. Each byte passes through unsigned char, so high bytes are valid
// input to toupper.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Reports under "FS_reinit" with number 46 and lets the start-up go on.
void warning(char const* text) { ErFacility::warn("FS_reinit", 46, "%s", text); }

// failCall does not return; callers depend on that, for instance by using an index right after the
// check that rejected it. The origin can be replaced, as the FS_ALLOWRF check does with
// "FS_rfinit".
[[noreturn]] void bad(int32_t number, std::string const& text, char const* origin = "FS_reinit") {
  ErFacility::failCall(origin, number, "%s", text.c_str());
}

bool integer(char const* name, int32_t& value) { return SiteParameters::integer(name, value); }
bool text(char const* name, std::string& value) { return SiteParameters::text(name, value); }

// The drive-list reader: replaces the list, or empties it when the parameter is absent.
void driveList(std::vector<std::string>& list, char const* name) {
  if (!SiteParameters::list(name, list)) list.clear();
}

// The directory-list reader: keeps the values that are not blank and do not
// begin with '#', and marks the all-disks entries that equal one.
void directoryList(FsRoot& root, char const* name, std::vector<std::string>& list, int32_t area) {
  // An absent parameter leaves the list as it was, while a present one replaces it. With area 0
  // the list is only filled. Marks go onto the FS_ALLDISKS entries read before, so that list and
  // areaWords must already be set up.
  std::vector<std::string> values;
  if (!SiteParameters::list(name, values)) return;
  list.clear();
  for (std::string const& v : values) {
    // An empty or all-blank value gives npos here, so v[0] is never read on an empty string.
    if (v.find_first_not_of(' ') == std::string::npos || v[0] == '#') continue;
    list.push_back(v);
    if (area == 0) continue;
    for (size_t k = 0; k < root.allDisks.size() && k < root.areaWords.size(); ++k)
      if (root.allDisks[k] == v) root.areaWords[k] |= area;
  }
}

// A "yes"/"no" parameter compared exactly: 1 yes, 0 no, -1 anything else, -2 absent.
int yesNo(char const* name, bool lowered) {
  // Without lowering, "YES" or "Yes" gives -1, not 1.
  std::string value;
  if (!text(name, value)) return -2;
  if (lowered) value = AsciiCase::lowered(value);
  return value == "yes" ? 1 : value == "no" ? 0 : -1;
}

// A uniform number in [0, 1) seeded from the day clock and the process.
float randomFraction() {
  // Takes the hundredths of a second within the day, modulo 100, and divides by the process id.
  // The float's bit pattern becomes the seed. For example, 43200.57 s gives 4320057 % 100 = 57,
  // and with pid 1000 the quotient is 0.057.
  double t = std::round(fs_seconds_() * 100.0);
  int64_t k = static_cast<int64_t>(t) % 100;
  float quotient = static_cast<float>(k) / static_cast<float>(getpid());
  int32_t seed;
  std::memcpy(&seed, &quotient, sizeof seed);
  float low = 0.0f, high = 1.0f, r = 0.0f;
  int32_t one = 1;
  ut_rand_(&low, &high, &seed, &one, &r);
  return r;
}

// The handler this start-up installs tells no descriptor (its code is 0),
// so the file system's handler passes the signal on to the
// process-communication handler.
void sigioHandler(int signal) { fs_sigc_(signal, 0, nullptr); }

// Family words of FS_TAPETYPES, FS_REMOTETAPES and FS_MAXRECLEN, in table order.
int familyIndex(FsRoot& root, std::string const& word, bool anyCase) {
  // Returns the first matching index in table order. With anyCase both sides are upper-cased.
  for (size_t k = 0; k < root.families.size(); ++k)
    if (anyCase ? upper(word) == upper(root.families[k].word) : word == root.families[k].word)
      return static_cast<int>(k);
  return -1;
}

// Drops every space, inner ones included, so " 1 2" reads as 12. The rest may be at most 10
// characters: an optional sign followed by digits only. The value must fit in int32_t; on failure
// value is untouched.
bool decimal(std::string const& text, int32_t& value) {
  std::string digits;
  for (char c : text)
    if (c != ' ') digits.push_back(c);
  if (digits.empty() || digits.size() > 10) return false;
  size_t start = digits[0] == '-' || digits[0] == '+' ? 1 : 0;
  if (start == digits.size()) return false;
  for (size_t k = start; k < digits.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(digits[k]))) return false;
  long long v = std::atoll(digits.c_str());
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// Checks the default density against the default tape and fails with 49 on a mismatch. FS_ROUND
// needs 800, 1600 or 6250, and FS_CARTRIDGE needs low or high. The FS_SQUARE group needs 0. The
// FS_DLT4000 group needs low or high, so 0 fails there too.
void densityCheck(FsRoot& root) {
  int32_t t = root.defaultTape, d = root.defaultDensity;
  bool lohi = d == FS_LODENSITY || d == FS_HIDENSITY;
  switch (t) {
    case FS_ROUND:
      if (d != FS_800 && d != FS_1600 && d != FS_6250) bad(49, "Density does not match FS_ROUND.");
      return;
    case FS_CARTRIDGE:
      if (!lohi) bad(49, "Density does not match FS_CARTRIDGE.");
      return;
    case FS_SQUARE:
    case FS_3490:
    case FS_3590:
    case FS_3590E:
    case FS_DLT:
      if (d != 0) bad(49, std::string("FS_DEFDENS must be blank for ") + root.family(t)->optionWord + " tapes.");
      return;
    case FS_DLT4000:
    case FS_DLT7000:
    case FS_DLT8000:
    case FS_SDLT600:
    case FS_LTO:
    case FS_LTO2:
    case FS_LTO3:
    case FS_3592: {
      if (lohi) return;
      std::string name = t == FS_DLT4000   ? "FS_DLT 4000"
                         : t == FS_DLT7000 ? "FS_DLT 7000"
                         : t == FS_DLT8000 ? "FS_DLT 8000"
                         : t == FS_SDLT600 ? "FS_SDLT 600"
                                           : root.family(t)->optionWord;
      bad(49, "Density does not match " + name + " tapes.");
    }
    // Any other tape, including none set, allows only density 0. Since bad does not return, the
    // case above never falls through to here.
    default:
      if (d != 0) bad(49, "Default density without default tape.");
      return;
  }
}

void tapeBlock(FsRoot& root) {
  // "yes" also requires FS_MOUNTFILE. If the parameter is absent (-2), mountLogging keeps its
  // previous value.
  int mounts = yesNo("FS_LOGMOUNTS", true);
  if (mounts == 0) {
    root.mountLogging = false;
  } else if (mounts == 1) {
    root.mountLogging = true;
    if (!text("FS_MOUNTFILE", root.mountFile)) bad(41, "Paremter FS_MOUNTFILE is required.");
  } else if (mounts == -1) {
    std::string value;
    text("FS_LOGMOUNTS", value);
    bad(46, "Parameter FS_LOGMOUNTS must be \"yes\" or \"no\", not" + value);
  }
  int32_t delay = 0;
  integer("FS_OFFLINEDELAY", delay);
  // The delay is clamped to 0..30, so 45 becomes 30 and -5 becomes 0.
  root.offlineDelay = std::min(std::max(delay, 0), 30);
  // Every family is reset to "mt" first. Each FS_TAPETYPES value is "family [code]" split on
  // spaces, and a family word with no code gets an empty code.
  for (FsRoot::Family& f : root.families) f.mediaCode = "mt";
  std::vector<std::string> types;
  if (SiteParameters::list("FS_TAPETYPES", types)) {
    for (std::string const& value : types) {
      std::vector<std::string> words;
      size_t at = 0;
      while (at < value.size()) {
        size_t start = value.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        size_t end = value.find(' ', start);
        words.push_back(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
        at = end == std::string::npos ? value.size() : end;
      }
      // Family words are matched with exact case here.
      int index = words.empty() ? -1 : familyIndex(root, words[0], false);
      if (index < 0) bad(46, "Parameter FS_TAPETYPES has a bad value. (" + value + ").");
      root.families[static_cast<size_t>(index)].mediaCode = words.size() > 1 ? words[1] : "";
    }
  }
  int label = yesNo("FS_USELABEL", true);
  if (label == -1) bad(46, "SG parameter FS_USELABEL must be \"yes\" or \"no\".");
  if (label >= 0) root.useLabel = label == 1;
  std::string standard;
  if (text("FS_LABEL", standard) && standard != "ansi") bad(46, "FS_LABEL: Only \"ansi\" labels are allowed.");
  int labels = yesNo("FS_DOLABELS", true);
  if (labels == -1) bad(46, "SG parameter FS_DOLABELS must be \"yes\" or \"no\".");
  // Labels are on unless the value is "no", so an absent parameter turns them on. FS_DOEOFS is
  // read only when labels are done.
  root.doLabels = labels != 0;
  if (root.doLabels) {
    int eofs = yesNo("FS_DOEOFS", true);
    if (eofs == -1) bad(46, "SG parameter FS_DOEOFS must be \"yes\" or \"no\".");
    root.doEofs = eofs != 0;
  }
  std::string command;
  // A blank command counts as absent and keeps the default scratch command.
  if (text("FS_GETSCRATCH", command) && command.find_first_not_of(' ') != std::string::npos) {
    root.scratchTapeCommand = command;
    root.scratchTapeDefault = false;
  } else {
    root.scratchTapeDefault = true;
  }
  std::string unused;
  // These two are read only, and their values are dropped.
  text("FS_BUFFERED", unused);
  text("FS_SETREADONLY", unused);
  for (int k = 0; k < 6; ++k) root.remoteTapeHosts[static_cast<size_t>(k)].clear();
  std::string remote;
  // Each word is "family=host". Bad words are reported and skipped, and host names are cut to 20
  // characters. A host equal to this host is not stored, so its slot stays empty.
  if (text("FS_REMOTETAPES", remote)) {
    size_t at = 0;
    while (at < remote.size()) {
      size_t start = remote.find_first_not_of(' ', at);
      if (start == std::string::npos) break;
      size_t end = remote.find(' ', start);
      std::string word = remote.substr(start, end == std::string::npos ? std::string::npos : end - start);
      at = end == std::string::npos ? remote.size() : end;
      size_t equals = word.find('=');
      int index = equals == std::string::npos ? -1 : familyIndex(root, word.substr(0, equals), false);
      if (index < 0) {
        ErFacility::error("FS_reinit", 46, "FS_REMOTETAPES has a bad value \"%s\".", word.c_str());
        continue;
      }
      std::string host = word.substr(equals + 1).substr(0, 20);
      if (host != root.thisHost.substr(0, 20))
        root.remoteTapeHosts[static_cast<size_t>(FsRoot::remoteField(root.families[static_cast<size_t>(index)].word))] = host;
    }
  } else {
    // Without FS_REMOTETAPES, at least one FS_TD* drive list must be non-empty. Lists exist only
    // for families whose FS_F* parameter was given.
    bool any = false;
    for (FsRoot::Family const& f : root.families)
      for (std::vector<std::string> const& list : f.lists)
        if (!list.empty()) any = true;
    if (!any) bad(41, "Tapes are allowed but no drives are given. (Parameters FS_MAXTAPE, FS_TD*.)");
  }
}

// Each value is "host=first-last", and anything from a comma on is ignored; "h1=1-4,x" gives h1
// with 1..4. A value missing '=' or '-', or with a bad number, ends that parameter's remaining
// values. Only a bad number is reported.
void driveRanges(FsRoot& root) {
  struct Parameter {
    char const* name;
    int32_t code;
  };
  static Parameter const parameters[] = {
      {"FS_TSQUARE", FS_SQUARE},   {"FS_TCARTRIDGE", FS_CARTRIDGE}, {"FS_T3490", FS_3490},
      {"FS_T3590", FS_3590},       {"FS_T3590E", FS_3590E},         {"FS_TDLT", FS_DLT},
      {"FS_TDLT4000", FS_DLT4000}, {"FS_TDLT7000", FS_DLT7000},     {"FS_TDLT8000", FS_DLT8000},
      {"FS_TSDLT600", FS_SDLT600}, {"FS_TLTO", FS_LTO},             {"FS_TLTO2", FS_LTO2},
      {"FS_TLTO3", FS_LTO3},       {"FS_T3592", FS_3592}};
  root.driveRanges.clear();
  for (Parameter const& p : parameters) {
    std::vector<std::string> values;
    if (!SiteParameters::list(p.name, values)) continue;
    for (std::string value : values) {
      size_t start = value.find_first_not_of(' ');
      value = start == std::string::npos ? std::string() : value.substr(start);
      size_t equals = value.find('=');
      if (equals == std::string::npos) break;
      size_t dash = value.find('-', equals);
      if (dash == std::string::npos) break;
      size_t comma = value.find(',', dash);
      FsRoot::DriveRange range;
      std::string host = value.substr(0, equals);
      while (!host.empty() && host.back() == ' ') host.pop_back();
      range.host = host.substr(0, 20);
      range.typeCode = p.code;
      if (!decimal(value.substr(equals + 1, dash - equals - 1), range.first) ||
          !decimal(value.substr(dash + 1, comma == std::string::npos ? std::string::npos : comma - dash - 1),
                   range.last)) {
        ErFacility::error("FS_reinit", 46, "%s has a bad value \"%s\".", p.name, value.c_str());
        break;
      }
      root.driveRanges.push_back(range);
    }
  }
}

void maxRecordLengths(FsRoot& root) {
  static int32_t const defaults[15] = {2147483647, 245760, 131067, 262144, 2147483647, 2147483647, 2147483647,
                                       2147483647, 2147483647, 2147483647, 2147483647, 2147483647, 2147483647,
                                       2147483647, 2147483647};
  // Defaults are taken by family index, so the family table must have at most 15 entries.
  for (size_t k = 0; k < root.families.size(); ++k) root.families[k].maxRecordLength = defaults[k];
  std::vector<std::string> values;
  if (!SiteParameters::list("FS_MAXRECLEN", values)) return;
  for (std::string const& value : values) {
    size_t equals = value.find('=');
    int index = equals == std::string::npos ? -1 : familyIndex(root, value.substr(0, equals), true);
    if (index < 0) {
      ErFacility::error("FS_reinit", 46, "FS_MAXRECLEN has a bad value \"%s\".", AsciiCase::lowered(value).c_str());
      continue;
    }
    std::string rest = value.substr(equals + 1);
    int32_t length = 0;
    // "none", in any case and with trailing spaces ignored, means the largest int32_t. Otherwise
    // the first 12 characters are parsed.
    if (AsciiCase::lowered(rest.substr(0, rest.find_last_not_of(' ') + 1)) == "none") {
      length = 2147483647;
    } else if (!decimal(rest.substr(0, 12), length)) {
      ErFacility::error("FS_reinit", 46, "FS_MAXRECLEN has a bad value \"%s\".", AsciiCase::lowered(value).c_str());
      continue;
    }
    root.families[static_cast<size_t>(index)].maxRecordLength = length;
  }
}

}  // namespace

extern "C" {

// Returns the seconds into the current UTC day, in [0, 86400), with microsecond fraction.
double fs_seconds_() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  double seconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1e6;
  return seconds - 86400.0 * std::floor(seconds / 86400.0);
}

// The order of steps matters. FS_ALLDISKS comes before the area lists, and the cluster name before
// the nearline directories. The directory lists come before the robin starts, and the FS_TD* lists
// before tapeBlock's drive check.
void fs_reinit_() {
  FsIdents::check(-1, "FS_reinit");
  FsRoot& root = FsRoot::get();
  int32_t value = 0;
  std::string word;

  // When a parameter is absent, integer leaves value as it was, and the default is used.
  root.maxOpen = integer("FS_MAXOPEN", value) ? value : 5000;
  root.maxDisk = integer("FS_MAXDISK", value) ? value : 5000;
  root.maxC = integer("FS_MAXC", value) ? value : 5000;
  root.maxFortran = integer("FS_MAXFORT", value) ? value : 1000;
  root.maxTape = integer("FS_MAXTAPE", value) ? value : 0;
  root.maxVlr = integer("FS_MAXVLR", value) ? value : 1000;
  // The header size can only be raised: a smaller value keeps the current size.
  if (integer("FS_SZHEAD", value)) root.minHeaderSize = std::max(root.minHeaderSize, value);
  // The comparison is exact-case. Any other value warns and turns locking off, and an absent
  // parameter keeps the previous setting.
  switch (yesNo("FS_LOCKING", false)) {
    case 1:
      root.locking = true;
      break;
    case 0:
      root.locking = false;
      break;
    case -1:
      warning("Parameter \"FS_LOCKING\". Locking disabled.");
      root.locking = false;
      break;
    default:
      break;
  }

  if (root.maxTape > 0) {
    // firsts and lists are indexed by family position, so they must follow the order of
    // root.families. A family without its FS_F* parameter is skipped and keeps its old lists.
    static char const* const firsts[15] = {"FS_FROUND",   "FS_FCARTRIDGE", "FS_FSQUARE",  "FS_F3490",   "FS_F3590",
                                           "FS_F3590E",   "FS_FDLT",       "FS_FDLT4000", "FS_FDLT7000", "FS_FDLT8000",
                                           "FS_FSDLT600", "FS_FLTO",       "FS_FLTO2",    "FS_FLTO3",   "FS_F3592"};
    static std::vector<std::vector<char const*>> const lists = {
        {"FS_TD6250", "FS_TD1600", "FS_TD800"}, {"FS_TDLODENS", "FS_TDHIDENS"}, {"FS_TDSQUARE"}, {"FS_TD3490"},
        {"FS_TD3590"}, {"FS_TD3590E"}, {"FS_TDDLT"}, {"FS_TDDLT4000U", "FS_TDDLT4000C"},
        {"FS_TDDLT7000U", "FS_TDDLT7000C"}, {"FS_TDDLT8000U", "FS_TDDLT8000C"}, {"FS_TDSDLT600"}, {"FS_TDLTO"},
        {"FS_TDLTO2"}, {"FS_TDLTO3"}, {"FS_TD3592"}};
    for (size_t k = 0; k < root.families.size(); ++k) {
      FsRoot::Family& f = root.families[k];
      f.firstDrive = integer(firsts[k], value) ? value : -1;
      if (f.firstDrive < 0) continue;
      f.lists.resize(lists[k].size());
      for (size_t l = 0; l < lists[k].size(); ++l) driveList(f.lists[l], lists[k][l]);
    }
  }

  switch (yesNo("FS_ASYNC", false)) {
    case 1:
      // The SIGIO handler is installed at most once per process, tracked by sigioInstalled. A
      // later "no" clears asyncIo but leaves the handler in place.
      if (!root.asyncIo) {
        root.asyncIo = true;
        if (!root.sigioInstalled) {
          int32_t signal = SIGIO, action = -1;
          ut_signal_(&signal, sigioHandler, &action);
          root.sigioInstalled = true;
        }
      }
      break;
    case 0:
      root.asyncIo = false;
      break;
    case -1:
      warning("Parameter \"FS_ASYNC\". No asyncronous I/O.");
      root.asyncIo = false;
      break;
    default:
      break;
  }

  if (root.maxTape != 0) {
    if (text("FS_DEFTAPE", word)) {
      int index = -1;
      for (size_t k = 0; k < root.families.size(); ++k)
        if (upper(word) == root.families[k].optionWord) index = static_cast<int>(k);
      if (index >= 0)
        root.defaultTape = root.families[static_cast<size_t>(index)].typeCode;
      else
        warning("Unknown value for FS_DEFTAPE.");
    }
    // The density is reset on every pass. A blank value counts as known and stays 0. Names are
    // compared exactly, so "fs_hidensity" warns and leaves 0.
    root.defaultDensity = 0;
    if (text("FS_DEFDENS", word)) {
      struct Density {
        char const* name;
        int32_t value;
      };
      static Density const densities[] = {{"FS_800", FS_800},           {"FS_1600", FS_1600},
                                          {"FS_6250", FS_6250},         {"FS_LODENSITY", FS_LODENSITY},
                                          {"FS_HIDENSITY", FS_HIDENSITY}, {"FS_UNCOMPRESSED", FS_LODENSITY},
                                          {"FS_COMPRESSED", FS_HIDENSITY}};
      bool known = word.find_first_not_of(' ') == std::string::npos;
      for (Density const& d : densities)
        if (word == d.name) {
          root.defaultDensity = d.value;
          known = true;
        }
      if (!known) warning("Unknown value for FS_DEFDENS.");
    }
    densityCheck(root);
  }

  directoryList(root, "FS_ALLDISKS", root.allDisks, 0);
  // areaWords is zeroed after FS_ALLDISKS and before the area lists, so the marks are rebuilt on
  // each pass.
  root.areaWords.assign(root.allDisks.size(), 0);
  directoryList(root, "FS_DATADIR", root.dataDirs, FS_DATA);
  directoryList(root, "FS_SPOOLDIR", root.spoolDirs, FS_SPOOL);
  directoryList(root, "FS_SCRATCHDIR", root.scratchDirs, FS_SCR);

  fs_readconfig_();
  // FS_CLUSTER is used only while clusterMembers is still empty after fs_readconfig_.
  if (root.clusterMembers.empty()) {
    std::vector<std::string> members;
    std::string text;
    if (SiteParameters::list("FS_CLUSTER", members)) {
      for (std::string const& m : members) {
        if (m.find_first_not_of(' ') == std::string::npos) continue;
        // Each member is wrapped in colons, so "a" and "b" give ":a::b:". The first non-blank
        // member, cut to 20 characters, names the cluster.
        text += ":" + m + ":";
        if (root.clusterName.empty()) root.clusterName = m.substr(0, 20);
      }
      if (text.size() > 1024) bad(42, "Length of cluster variable needs increasing.");
      if (!text.empty()) root.clusterMembers = text;
    }
  }
  if (root.clusterName.empty()) root.clusterName = root.thisHost;

  root.nearlineDelete = false;
  std::vector<std::string> nearline;
  if (SiteParameters::list("FS_NEARLINE", nearline)) {
    if (!nearline.empty()) {
      // Only the first FS_NEARLINE value is used, with a slash added when it is missing.
      std::string d = nearline.front();
      if (d.empty() || d.back() != '/') d += '/';
      root.nearlineRoot = d;
      root.nearlineDirectory = d + root.clusterName + "/";
      directoryList(root, "FS_NEARDIR", root.nearlineDirs, 63);
      root.nearlineHostDirs.clear();
      // Each nearline directory gets the cluster name appended, so /n1 with cluster a gives /n1/a.
      for (std::string const& n : root.nearlineDirs) root.nearlineHostDirs.push_back(n + "/" + root.clusterName);
    }
    // FS_NEARDELETE is read only when FS_NEARLINE is present. It is compared lowered, so "Delete"
    // is accepted.
    if (text("FS_NEARDELETE", word)) {
      std::string v = AsciiCase::lowered(word);
      if (v == "rename")
        root.nearlineDelete = false;
      else if (v == "delete")
        root.nearlineDelete = true;
      else
        bad(46, "SG parameter FS_NEARDELETE should be rename or delete, not " + word);
    }
  }

  root.nearlineCheck = true;
  if (text("FS_CHECKNEARLINE", word)) {
    std::string v = AsciiCase::lowered(word);
    if (v == "no")
      root.nearlineCheck = false;
    else if (v != "yes")
      bad(46, "SG parameter FS_CHECKNEARLINE should be yes or no, not " + word);
  }

  root.dvSize = integer("FS_DVSIZE", value) ? value : 1000000000;
  root.minDvSize = integer("FS_MINDVSIZE", value) ? value : 10000000;

  switch (yesNo("FS_CACHING", false)) {
    case 1:
      root.caching = true;
      if (integer("FS_CACHESIZE", value)) root.cacheSize = value;
      if (integer("FS_NCACHES", value)) root.cacheCount = value;
      break;
    case 0:
      root.caching = false;
      break;
    case -1:
      warning("Parameter \"FS_CACHING\". Caching disabled.");
      root.caching = false;
      break;
    default:
      break;
  }
  int spooling = yesNo("FS_SPOOLING", false);
  if (spooling == -1) warning("Parameter \"FS_SPOOLING\". Tape spooling disabled.");
  if (spooling >= 0) root.spooling = spooling == 1;

  if (!text("FS_SCRATCH", word)) {
    root.scratchDirectory = "/tmp/";
  } else {
    std::string v = word;
    // A value containing a slash is taken as a path: one trailing slash is removed and a single
    // one added back. A name with a colon fails. A plain name is accepted only if stat finds it
    // relative to the current directory; otherwise /tmp/ is used with a warning.
    bool slash = v.find('/') != std::string::npos;
    if (!v.empty() && v.back() == '/') v.pop_back();
    struct stat s;
    if (slash) {
      root.scratchDirectory = v + "/";
    } else if (v.find(':') != std::string::npos) {
      bad(44, "Need code for remote FS_SCRATCH directory.");
    } else if (::stat(v.c_str(), &s) == 0) {
      root.scratchDirectory = v + "/";
    } else {
      ErFacility::warn("FS_reinit", 46, "The directory %s for FS_SCRATCH does not exist, using /tmp", v.c_str());
      root.scratchDirectory = "/tmp/";
    }
  }

  root.allowRemote = true;
  if (text("FS_ALLOWRF", word)) {
    std::string v = AsciiCase::lowered(word);
    if (v == "no")
      root.allowRemote = false;
    else if (v != "yes")
      bad(46, "SG parameter FS_ALLOWRF must be yes or no.", "FS_rfinit");
  }

  // Holes stay forbidden unless the value is "yes".
  root.holesForbidden = true;
  if (text("FS_HOLES", word)) {
    std::string v = AsciiCase::lowered(word);
    if (v == "yes")
      root.holesForbidden = false;
    else if (v != "no")
      bad(46, "The SG parameter FS_HOLES must be \"yes\" or \"no\".");
  }
  // Read only; the value is dropped.
  text("FS_SPINPRIORITY", word);

  if (text("FS_DISKMETHOD", word)) {
    std::string v = AsciiCase::lowered(word);
    if (v == "most") {
      root.diskMethodMost = true;
    } else if (v == "robin") {
      root.diskMethodMost = false;
      // One random fraction serves all three lists. Each start falls in [0, size), and an empty
      // list gives 0.
      float r = randomFraction();
      root.scratchStart = static_cast<int32_t>(static_cast<float>(root.scratchDirs.size()) * r);
      root.spoolStart = static_cast<int32_t>(static_cast<float>(root.spoolDirs.size()) * r);
      root.dataStart = static_cast<int32_t>(static_cast<float>(root.dataDirs.size()) * r);
    } else {
      bad(46, "SG parameter FS_DISKMETHOD must be \"most\" or \"robin\".");
    }
  }
  // A separate draw gives a one-based start in [1, size]. It is set whatever the disk method.
  if (!root.nearlineHostDirs.empty())
    root.nearlineStart = static_cast<int32_t>(static_cast<float>(root.nearlineHostDirs.size()) * randomFraction()) + 1;

  root.diskPadFactor = integer("FS_DISKPADFACT", value) ? value : 1;
  // Statistics are off when the parameter is absent.
  root.statisticsFlag = text("FS_STATISTICS", word) && AsciiCase::lowered(word) == "yes";
  if (text("FS_OPDAEMON", word)) {
    std::string v = AsciiCase::lowered(word);
    if (v == "yes")
      root.opDaemon = true;
    else if (v == "no")
      root.opDaemon = false;
    else
      bad(46, "SG parameter FS_OPDAEMON must be \"yes\" or \"no\".");
  }

  // The tape block runs only with a positive maxTape. Drive ranges and record lengths are read on
  // every pass.
  if (root.maxTape > 0) tapeBlock(root);
  driveRanges(root);
  maxRecordLengths(root);

  root.driveRelease = true;
  if (text("FS_DRIVERESREL", word)) {
    // Exact case here, so "YES" fails the pass.
    if (word == "no")
      root.driveRelease = false;
    else if (word != "yes")
      bad(46, "SG parameter FS_DRIVERESREL must be \"yes\" or \"no\".");
  }
  root.lockInfo = integer("FS_LOCKINFO", value) ? value : 0;
  if (!text("FS_LOCKPATTERN", root.lockPattern)) root.lockPattern = "/lock";
  root.maxVlrSize = integer("FS_MAXVLRSIZE", value) ? value : 2000000000;
  // FS_PARTIALBUF is in bytes and is turned into words by integer division, so 10 gives 2.
  root.partialBufferWords = integer("FS_PARTIALBUF", value) ? value / 4 : 250000;
  int32_t reserve = 0;
  // A value outside 0..90 warns and is clamped, so 95 becomes 0.9 and -1 becomes 0.
  if (integer("FS_RESERVE", reserve) && (reserve < 0 || reserve > 90)) {
    warning("FS_RESERVE SG parameter must be between 0 and 90%");
    reserve = std::min(std::max(reserve, 0), 90);
  }
  root.reserve = static_cast<float>(reserve) / 100.0f;
  // Case-insensitive. A bad value only warns and keeps the previous setting.
  if (text("FS_KEEPOPEN", word)) {
    std::string v = upper(word);
    if (v == "YES")
      root.keepOpen = true;
    else if (v == "NO")
      root.keepOpen = false;
    else
      ErFacility::warn("FS_reinit", 46, "FS_KEEPOPEN should be yes or no, not %s.", word.c_str());
  }

  // Allocation comes after every size has been read. The two flags are passed on as -1 for set and
  // 0 for clear.
  fs_alloc_();
  FsCommon& common = fsCommon();
  int32_t debugPrint = common.debugPrint ? -1 : 0, testing = common.testing ? -1 : 0;
  fs_cpreset_(&root.id, &debugPrint, &testing);
}
}
