// OC's process-wide state: the shared block, start-up with its settings, the
// process structure and the request structure.
#include "baselib/comm/oc/OcState.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsCode.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/comm/pc/PcState.h"
#include "baselib/fs/SiteParameters.h"
#include "utility/AsciiCase.h"

namespace {

// Short names for the field codes used in the code tables below.
constexpr int32_t anInteger = SsCode::FT_INT, aText = SsCode::FT_TEXTA, anOwned = SsCode::FT_STRUCT,
                  integers = SsCode::FT_INTA;

// The version mark the library carries.
[[gnu::used]] char const theVersion[] = "\\0OC Operator Communications Version (3.37)\\0               ";
// sizeof includes the terminating NUL, so the mark itself holds 60 characters. Any new text must
// keep that length. [[gnu::used]] keeps the unreferenced array in the object file.
static_assert(sizeof theVersion == 61, "the version mark is 60 characters");

// Builds the shared block's initial value. base, process and secondProcess are zero, so OC counts
// as not started. text and message are blank-filled fixed-width fields. Each of the three options
// gets its bit, a two-character mnemonic with no terminator, and its text blank-padded to 132
// characters.
OcCommon initialCommon() {
  OcCommon c{};
  std::memset(c.text, ' ', sizeof c.text);
  std::memset(c.message, ' ', sizeof c.message);
  int32_t const bits[3] = {4, 256, 8};
  char const* const mnemonics[3] = {"ab", "at", "rm"};
  char const* const texts[3] = {"Abort the process.", "Abort the tape.", "Remount tape."};
  for (int k = 0; k < 3; ++k) {
    c.optionBits[k] = bits[k];
    std::memcpy(c.mnemonics[k], mnemonics[k], 2);
    FixedText::fill(c.optionTexts[k], 132, std::string(texts[k]));
  }
  return c;
}

// Pads with blanks or cuts to width. For example, "a-rather-long-daemon-host-name" at width 20
// becomes "a-rather-long-daemon".
std::string padded(std::string value, size_t width) {
  value.resize(width, ' ');
  return value;
}

// Removes trailing blanks only; leading blanks stay.
std::string trimmedText(std::string value) {
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

std::string hostName() {
  char buffer[129] = "";
  // 128 is passed into a 129-byte buffer so a terminator always fits. A failing lookup gives an
  // empty name.
  if (UT_hostname(buffer, 128) != 0) buffer[0] = '\0';
  return buffer;
}

// A required setting; a missing one is reported and gives false.
bool required(char const* name, std::string& value) {
  if (SiteParameters::text(name, value)) return true;
  ErFacility::error("OC_start", 2, "Symbol %s missing from SG database.", name);
  return false;
}

// Returns a reference, so an assignment through word() writes into the structure's element.
int32_t& word(int32_t id, int32_t k) { return PcState::word(id, k); }

}  // namespace

extern "C" {
OcCommon oc_common_ = initialCommon();
}

// A non-zero base means OC has already started. Missing required settings return before any
// structure is made, which leaves base 0, so a later call tries again from scratch.
bool OcState::start() {
  if (oc_common_.base != 0) return true;
  std::string daemon, logLabel, labels;
  if (!required("OPDAEMON_HOST", daemon) || !required("OPDAEMON_LOGLABEL", logLabel)) return false;
  // The label file is needed only when the log label, with trailing blanks trimmed, is "yes" in
  // any letter case.
  bool withLabelFile = AsciiCase::lowered(trimmedText(logLabel)) == "yes";
  if (withLabelFile && !required("OPDAEMON_LABELFILE", labels)) return false;
  std::string title = " ", format = " ", secondary;
  // Optional settings: the title and format keep their blank default when absent, and only a
  // format that is present is lower-cased.
  SiteParameters::text("OC_LABELTITLE", title);
  if (SiteParameters::text("FS_TAPEFORMAT", format)) format = AsciiCase::lowered(format);

  // Defines the 17-word base structure under a new workspace root, with element codes from the
  // table.
  int32_t root = ss_init_(), length = baseLength;
  SsCodeTable<3> codes({{daemonHost, aText}, {thisHost, aText}, {daemonRemote, anInteger}, {processId, anInteger},
                        {messageBuffer, integers}, {labelTitle, aText}, {labelFile, aText}, {tapeFormat, aText},
                        {secondProcessId, anInteger}, {staySecondary, anInteger}, {secondaryConfigured, anInteger},
                        {secondaryHost, aText}, {usingSecondary, anInteger}});
  int32_t base = ss_define_(&root, &length, codes.words);
  std::string host = padded(daemon, 20);
  PcState::setText(base, daemonHost, host);
  if (withLabelFile) PcState::setText(base, labelFile, labels);
  PcState::setText(base, labelTitle, title.empty() ? " " : title);
  PcState::setText(base, tapeFormat, format.empty() ? " " : format);
  std::string self = hostName();
  PcState::setText(base, thisHost, self);
  // The daemon counts as remote when its 20-character host, trimmed, differs from this host's
  // name. The result is stored as -1 for remote and 0 for local.
  bool remote = trimmedText(host) != self;
  word(base, daemonRemote) = remote ? -1 : 0;
  word(base, secondaryConfigured) = 0;
  // A secondary host is considered only for a remote daemon and only when it is non-blank. If it
  // equals the daemon host it draws warning 14 and secondaryConfigured stays 0.
  if (remote && SiteParameters::text("OC_SECONDARY", secondary) && !trimmedText(secondary).empty()) {
    secondary = trimmedText(secondary);
    if (secondary != trimmedText(host)) {
      word(base, secondaryConfigured) = -1;
      PcState::setText(base, secondaryHost, secondary);
    } else {
      ErFacility::warn("OC_start", 14, "OPDAEMON_HOST and OC_SECONDARY have the same value %s, ignored.",
                       secondary.c_str());
    }
  }
  // base is set only after every element is filled, so a non-zero base always means a complete
  // structure.
  oc_common_.base = base;
  return true;
}

// Bit 0 of flag selects the secondProcess slot instead of process. An existing structure in that
// slot is returned at once, so each slot is made once and a later host argument is ignored.
int32_t OcState::makeProcess(int32_t flag, std::string const& host) {
  if (!start()) return 0;
  int32_t base = oc_common_.base;
  bool second = (flag & 1) != 0;
  int32_t& common = second ? oc_common_.secondProcess : oc_common_.process;
  if (common != 0) return common;

  // Defines the 18-word process structure under the base. Elements 4 and 7 are integers that stay
  // 0.
  int32_t length = processLength;
  SsCodeTable<3> codes({{4, anInteger}, {connectBack, aText}, {listener, anInteger}, {7, anInteger},
                        {requestBuffer, integers}, {userHost, aText}, {pid, anInteger}, {jobNumber, anInteger},
                        {jobName, aText}, {jobProject, aText}, {program, aText}, {port, anInteger},
                        {remote, anInteger}, {secondFlag, anInteger}});
  int32_t process = ss_define_(&base, &length, codes.words);
  word(process, pid) = static_cast<int32_t>(::getpid());

  std::string self = PcState::text(base, thisHost);
  std::string daemon = trimmedText(host);
  // A non-blank host replaces the daemon host and recomputes the remote flag. In both branches the
  // process structure copies the base's remote flag.
  if (!daemon.empty()) {
    PcState::setText(base, daemonHost, padded(daemon, 20));
    word(base, daemonRemote) = daemon.substr(0, 20) != self ? -1 : 0;
    word(process, remote) = word(base, daemonRemote);
  } else {
    word(process, remote) = word(base, daemonRemote);
  }
  char const* jobHost = std::getenv("JOB_HOST");
  // The job host comes from JOB_HOST, cut to 20 characters, or otherwise from this host's name.
  std::string where = jobHost != nullptr ? std::string(jobHost).substr(0, 20) : self;

  char user[8], field[128];
  ut_getuser_(user, 8);
  // 8 user characters, a blank, and the job host padded or cut to 11 make exactly 20. For example,
  // "jobhost-with-a-long-name" becomes "jobhost-wit".
  PcState::setText(process, userHost, padded(std::string(user, 8) + " " + padded(where, 11), 20));
  word(process, jobNumber) = ut_jobnumber_();
  ut_jobname_(field, sizeof field);
  std::string name = FixedText::trimmed(field, sizeof field);
  // The job name and project are stored only when non-blank. An unset name makes prefix fall back
  // to the job number.
  if (!name.empty()) PcState::setText(process, jobName, name);
  ut_jobproject_(field, sizeof field);
  std::string project = FixedText::trimmed(field, sizeof field);
  if (!project.empty()) PcState::setText(process, jobProject, project);
  word(process, secondFlag) = flag;
  int32_t zero = 0;
  // Argument 0 gives the program name.
  ut_getarg_(&zero, field, sizeof field);
  PcState::setText(process, program, FixedText::trimmed(field, sizeof field));

  // The id is recorded both in base element 7 or 12 and in the shared block's slot, and that slot
  // is what the early return above checks.
  word(base, second ? secondProcessId : processId) = process;
  common = process;
  return process;
}

// With a job name the prefix is the 20-character user/host, a blank, the name padded to 18, then
// "::". Without one it is the user/host, the job number (or the pid when the number is 0)
// right-aligned in 6 columns, 7 blanks, then "::". For example, job 42 gives "    42       ::".
std::string OcState::prefix(int32_t process) {
  std::string who = padded(PcState::text(process, userHost), 20);
  std::string name = PcState::text(process, jobName);
  if (name.empty()) {
    int32_t number = word(process, jobNumber);
    if (number == 0) number = word(process, pid);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%6d", static_cast<int>(number));
    return who + digits + "       ::";
  }
  return who + " " + padded(name, 18) + "::";
}

// Reads entries 1..ss_asize_ into a 256-character buffer and trims trailing blanks. An element
// with no entries gives an empty vector.
std::vector<std::string> OcState::textArray(int32_t id, int32_t k) {
  std::vector<std::string> lines;
  int32_t n = ss_asize_(&id, &k);
  for (int32_t i = 1; i <= n; ++i) {
    char line[256];
    ss_getatext_(line, sizeof line, &id, &k, &i);
    lines.push_back(FixedText::trimmed(line, sizeof line));
  }
  return lines;
}

extern "C" {

void oc_start_() { OcState::start(); }

// Always takes its job data from the first process structure, never from secondProcess.
int32_t oc_req_(int32_t* parent, int32_t* type) {
  int32_t process = oc_common_.process;
  int32_t length = OcState::requestLength;
  SsCodeTable<3> codes({{4, anInteger}, {OcState::requestType, anInteger}, {OcState::payload, anOwned},
                        {7, anInteger}, {OcState::requestPid, anInteger}, {OcState::requestUserHost, aText},
                        {OcState::requestText, aText}, {OcState::requestJobNumber, anInteger},
                        {OcState::requestJobName, aText}, {OcState::requestJobProject, aText}, {14, anInteger},
                        {OcState::requestHost, aText}, {OcState::refused, anInteger}, {OcState::refusal, aText},
                        {18, anInteger}, {19, anInteger}});
  // Defines the 20-word request under the given parent and stores the type.
  int32_t request = ss_define_(parent, &length, codes.words);
  word(request, OcState::requestType) = *type;
  // In fake mode there is no process structure: a request without job data.
  if (process == 0) return request;
  word(request, OcState::requestPid) = word(process, OcState::pid);
  PcState::setText(request, OcState::requestUserHost, padded(PcState::text(process, OcState::userHost), 20));
  // The request text starts as the prefix alone, ending in "::".
  PcState::setText(request, OcState::requestText, OcState::prefix(process));
  word(request, OcState::requestJobNumber) = word(process, OcState::jobNumber);
  PcState::setText(request, OcState::requestJobName, padded(PcState::text(process, OcState::jobName), 18));
  std::string project = PcState::text(process, OcState::jobProject);
  // The project is copied only when the process structure has a non-empty one, so it otherwise
  // stays empty.
  if (!project.empty()) PcState::setText(request, OcState::requestJobProject, project);
  // The request carries this host's name from the base structure.
  PcState::setText(request, OcState::requestHost, PcState::text(oc_common_.base, OcState::thisHost));
  return request;
}

}  // extern "C"
