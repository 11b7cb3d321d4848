#ifndef BASELIB_FS_FSREPORT_H
#define BASELIB_FS_FSREPORT_H

#include <cstdint>

// How every entry point of the file system ends: the last call and status
// recorded on the ident and, for callers that did not ask for statuses
// (FS_STATUS), every bit of a failing status reported through the error
// facility and the process stopped. Also the mount log, the serialised
// printing that the threads of the base library share and the last resort
// of a caller with a status it cannot handle.
extern "C" {

// A status of 0 becomes 1; records the routine code and status on the
// ident; reports a failing status fatally when the ident's fail mode is -1
// or when there is no ident (0).
void fs_finish_(int32_t* ident, int32_t* routine, int32_t* status);
// Reports each bit of the status under the ident's last routine (module
// "FS_report" without an ident); with bit 0 of the flag set, stops the process.
void fs_report_(int32_t* ident, int32_t* status, int32_t* flag);
// A line to the mount log when mount logging is on.
void fs_log_(char const* text, int32_t length);
void FS_log(char const* text);
// Serialised printing: 32768 write the text as a line on the unit, 2 flush
// it, 3 lock (and return holding the print mutex), 4 unlock, -1 destroy the
// mutex. Any other operation fails the call ("Invalid scope value:").
void fs_tprint_(int32_t* operation, int32_t* unit, char const* text, int32_t length);
// Reports the ident's unhandled status and stops the process.
[[noreturn]] void fs_terminate_(int32_t* ident);
}

namespace FsReport {
// fs_terminate_ for a caller inside the application's process, where a file
// that fails ends the call at hand, not the process: the same reports, then
// the same fatal report raised through the message facility (UtlExcept).
[[noreturn]] void failCall(int32_t ident);
}  // namespace FsReport

#endif
