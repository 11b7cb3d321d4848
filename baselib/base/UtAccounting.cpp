/*
 * Keeps a single process-wide accounting record, accnt_. It is set up statically with "-" texts
 * and the default log name, then filled by ut_initaccnt_ from site parameters, job routines and
 * the environment. ut_writaccnt_ appends the record as one line under a lock file. ut_endaccnt_
 * completes the record and writes the line again. onSwitch links the two calls: only a successful
 * start write sets it to "YES", and ut_endaccnt_ does nothing without that. Every text field is a
 * blank-padded 64-column field, read and written through get and put.
 */
#include "baselib/base/UtAccounting.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/base/FixedText.h"
#include "baselib/base/FsByName.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtDate.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/base/UtNumbers.h"
#include "baselib/base/UtTimer.h"
#include "baselib/fs/FortranUnits.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/SiteParameters.h"

using namespace Fs;

namespace {

// Timer clock that measures the process for accounting.
constexpr int32_t accountingClock = 10;
constexpr int32_t field = 64;

// Numbers start at zero and texts at "-"; spare starts blank. So the initial line shows "-" for
// every text field except spare, which shows as an extra blank.
UtAccountRecord initialRecord() {
  UtAccountRecord r;
  std::memset(&r, 0, sizeof r);
  FixedText::fill(r.logName, field, std::string("/usr/adm/log/KELVOACCNT"));
  for (char* text : {r.process, r.jobName, r.project, r.projectHost, r.host, r.start, r.elapsed, r.processor,
                     r.outcome})
    FixedText::fill(text, field, std::string("-"));
  FixedText::fill(r.spare, field, std::string());
  return r;
}

void put(char* text, std::string const& value) { FixedText::fill(text, field, value); }

std::string get(char const* text) { return FixedText::trimmed(text, field); }

// A notice of this facility: one list-directed line on standard output.
void notice(std::string const& text) {
  // Flushed at once, so the notice is on standard output before the call returns.
  std::printf(" %s\n", text.c_str());
  std::fflush(stdout);
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Empty when the text holds only blanks.
std::string firstWord(std::string const& text) {
  std::istringstream words(text);
  std::string word;
  words >> word;
  return word;
}

// A right-justified integer of seven columns (stars when it does not fit) and a blank.
std::string column7(int32_t value) {
  char text[32];
  int length = std::snprintf(text, sizeof text, "%7d", value);
  return (length > 7 ? std::string(7, '*') : std::string(text)) + " ";
}

// An empty field still gives one blank, so spare adds "  " between the processor and outcome
// fields, as in "-   - ".
std::string fieldText(char const* text) {
  std::string value = get(text);
  return value.empty() ? std::string(" ") : value;
}

using FsByName::closeKeeping;

}  // namespace

extern "C" {

UtAccountRecord accnt_ = initialRecord();

void utaccntblock_() {}

void ut_initaccnt_() {
  UtAccountRecord& r = accnt_;
  // Set to "NO" first, so every early return leaves accounting off.
  put(r.onSwitch, "NO");
  std::vector<std::string> values;
  if (!SiteParameters::list("UT_ACCTLOGON", values) || values.empty()) return;
  // Only the first word counts, in any case: "yes please" gives YES and "yess" does not.
  if (firstWord(upper(values[0].substr(0, field))) != "YES") return;

  char argument[field];
  int32_t zero = 0;
  ut_getarg_(&zero, argument, field);
  std::string process = UtAccounting::processName(FixedText::trimmed(argument, field));
  put(r.process, process);

  // When the parameter exists, the process name must match one of its words exactly, case
  // included. A parameter holding only blanks allows every program.
  if (SiteParameters::list("UT_ACCTPROCESS", values)) {
    std::vector<std::string> names;
    for (std::string const& value : values) {
      std::istringstream words(value);
      std::string word;
      while (words >> word) names.push_back(word);
    }
    bool named = names.empty();
    for (std::string const& name : names) named = named || name == process;
    if (!named) return;
  }
  // The log name changes only for a non-empty first value.
  if (SiteParameters::list("UT_ACCTLOGNAME", values) && !values.empty() && !values[0].empty()) put(r.logName, values[0]);

  r.pid = ut_getpid_();
  r.jobNumber = ut_jobnumber_();
  // Without a job number, the process id stands in.
  if (r.jobNumber == 0) r.jobNumber = r.pid;
  ut_jobname_(r.jobName, field);
  ut_hostname_(r.host, field);

  // The project comes from the job project, then the project, then the user name (8 columns).
  char project[field];
  ut_jobproject_(project, field);
  if (FixedText::trimmedLength(project, field) == 0) ut_project_(project, field);
  if (FixedText::trimmedLength(project, field) == 0) {
    int32_t uid = ut_getuid_();
    char user[8];
    std::memset(user, ' ', sizeof user);
    ut_username_(user, sizeof user, &uid);
    FixedText::fill(project, field, FixedText::trimmed(user, sizeof user));
  }
  std::string text = FixedText::trimmed(project, field);
  size_t colon = text.find(':');
  // Splits only when something follows the colon: "host7:seis" gives host7 and seis, while "seis:"
  // stays whole with this host as its project host.
  if (colon != std::string::npos && colon + 1 < text.size()) {
    put(r.projectHost, text.substr(0, colon));
    put(r.project, text.substr(colon + 1));
  } else {
    put(r.projectHost, get(r.host));
    put(r.project, text);
  }

  char date[field], time[field];
  ut_date_(date, time, "REGULAR", "REGULAR", field, field, 7, 7);
  // Time, a colon, then the date, with every blank removed.
  std::string stamp = FixedText::trimmed(time, field) + ":" + FixedText::trimmed(date, field), compact;
  for (char c : stamp)
    if (c != ' ') compact.push_back(c);
  put(r.start, compact);

  r.clock = accountingClock;
  // The clock starts before the start line is written, so elapsed time counts from here.
  UT_tminit(accountingClock);
  int32_t status = 0;
  // The start line goes out with elapsed, processor and outcome still at "-".
  ut_writaccnt_(&status);
  if (status == FS_SUCCESS)
    put(r.onSwitch, "YES");
  else
    notice("UT_INITACCNT:Accounting not enabled for this process");
}

void ut_endaccnt_(int32_t* exitStatus) {
  UtAccountRecord& r = accnt_;
  // Without a written start line, no end line is written either.
  if (get(r.onSwitch) != "YES") return;
  double elapsed = 0.0, processor = 0.0;
  UT_tmtime(r.clock, &elapsed, &processor);
  UT_tmstop(r.clock);
  // Whole minutes, e.g. 90 seconds gives 2.
  int32_t minutes = UtAccounting::minutes(elapsed);
  ut_litoa_(&minutes, r.elapsed, field);
  minutes = UtAccounting::minutes(processor);
  ut_litoa_(&minutes, r.processor, field);
  put(r.outcome, *exitStatus == 0 ? "SUCCESS" : "ERROR");
  int32_t status = 0;
  ut_writaccnt_(&status);
  if (status != FS_SUCCESS) notice("UT_ENDACCNT:Unable to write final accounting statistics");
}

void ut_writaccnt_(int32_t* status) {
  std::string log = get(accnt_.logName);
  int32_t opened = 0;
  // The lock file is opened first, and created only when it is not found. It stays open while the
  // log is written.
  int32_t lock = FsByName::open(log + "_lock", FS_C | FS_STATUS, opened);
  if (opened == FS_NOTFOUND) lock = FsByName::open(log + "_lock", FS_C | FS_STATUS | FS_CREATE, opened);
  if (opened != FS_SUCCESS) {
    notice("UT_WRITACCNT:Cannot open lockfile");
    *status = opened;
    return;
  }
  int32_t ident = FsByName::open(log, FS_FORTRAN | FS_STATUS | FS_APPEND, opened);
  if (opened == FS_NOTFOUND) ident = FsByName::open(log, FS_FORTRAN | FS_CREATE | FS_STATUS, opened);
  if (opened != FS_SUCCESS) {
    notice("UT_WRITACCNT:Cannot open " + log);
    // The lock file is not left open (and held) when the log cannot be had.
    closeKeeping(lock);
    *status = opened;
    return;
  }
  // Finds the Fortran unit of the open log through its info list, for the line write.
  int32_t about = FS_UNIT;
  int32_t list = fs_getinfo_(" ", &ident, &about, 1);
  int32_t unit = ir_getisr_(&list);
  FortranUnits::writeLine(unit, UtAccounting::logLine(accnt_));
  int32_t logClosed = closeKeeping(ident);
  if (logClosed != FS_SUCCESS) notice("UT_WRITACCNT:Cannot close " + log);
  int32_t lockClosed = closeKeeping(lock);
  if (lockClosed != FS_SUCCESS) notice("UT_WRITACCNT:Cannot close lockfile");
  *status = logClosed > lockClosed ? logClosed : lockClosed;
}
}

namespace UtAccounting {

// Truncated to 64 first; "./a.b_c" gives "a.b_c", then "a".
std::string processName(std::string const& argument0) {
  std::string name = argument0.substr(0, field);
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  return name.substr(0, name.find('_'));
}

// std::lround rounds halves away from zero: 30 seconds gives 1.
int32_t minutes(double seconds) { return static_cast<int32_t>(std::lround(seconds / 60.0)); }

std::string logLine(UtAccountRecord const& r) {
  std::string line = column7(r.pid) + column7(r.jobNumber);
  // spare comes before outcome in the line.
  for (char const* text : {r.process, r.jobName, r.project, r.projectHost, r.host, r.start, r.elapsed, r.processor,
                           r.spare, r.outcome})
    line += fieldText(text) + " ";
  return line;
}

}  // namespace UtAccounting
