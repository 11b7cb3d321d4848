#ifndef BASELIB_BASE_UTACCOUNTING_H
#define BASELIB_BASE_UTACCOUNTING_H

#include <cstdint>
#include <string>

// Usage accounting: when the site asks for it (site parameter UT_ACCTLOGON
// "YES", optionally limited to the programs named by UT_ACCTPROCESS), a
// process appends one line to the site's log (UT_ACCTLOGNAME, else
// "/usr/adm/log/KELVOACCNT") when it starts and one when it ends: process
// id, job number, program, job name, project, project host, host, start
// stamp, elapsed and processor minutes and the outcome. Each write holds the
// companion lock file (the log name + "_lock") around it. Accounting never
// stops a process: a log that cannot be written gives a notice on standard
// output. kelvoaccess switches it off at its start-up.
//
//   ut_initaccnt_();          // last step of the utility start-up
//   int32_t status = 0;
//   ut_endaccnt_(&status);    // from the exit routine: "SUCCESS" for 0
extern "C" {

// The accounting record (780 bytes); texts blank padded.
struct UtAccountRecord {
  int32_t clock;        // the timer clock of accounting (10 once started)
  char onSwitch[64];    // "YES" once the start line was written, else "NO"
  char logName[64];
  int32_t pid;
  int32_t jobNumber;
  char process[64];
  char jobName[64];
  char project[64];
  char projectHost[64];
  char host[64];
  char start[64];
  char elapsed[64];
  char processor[64];
  char outcome[64];
  char spare[64];
};
extern UtAccountRecord accnt_;

// Decides whether to account, fills the record, starts clock 10 and writes
// the start line.
void ut_initaccnt_();
// When the start line was written: the minutes, the outcome of the exit
// status ("SUCCESS" for 0, else "ERROR") and the end line.
void ut_endaccnt_(int32_t* status);
// Appends the record as one line under the lock file: 1, or the status of
// the open or close that failed.
void ut_writaccnt_(int32_t* status);
// The record's initial values are static: nothing to do at run time.
void utaccntblock_();
}

namespace UtAccounting {

// The program's name from argument 0: its last "/" part, up to its first
// "." and then up to its first "_" ("/opt/bin/tool_v2.exe" gives "tool").
std::string processName(std::string const& argument0);
// Seconds in whole minutes, halves away from zero.
int32_t minutes(double seconds);
// The log line of the record (without its line end).
std::string logLine(UtAccountRecord const& record);

}  // namespace UtAccounting

#endif
