// Ending entry points, status reports, the mount log and serialised printing.
#include "baselib/fs/FsReport.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/fs/FortranUnits.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDecode.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/FsUtil.h"
#include "baselib/fs/FsNeighbours.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/comm/pc/PtThreads.h"

using namespace Fs;

namespace {

// The bits in the order they are reported, with their numbers and texts; a
// text that uses the message M says how.
enum class Use { plain, messageOr, quoted };
// One row per status bit: the bit tested, the report number passed to the error facility, the
// default text and how the ident's message is used.
struct Report {
  int32_t bit;
  int32_t number;
  char const* text;
  Use use;
};
// Rows are in report order, not number order: 22 comes before 18, and 16 comes after 21.
// fs_report_ walks this array, so a status with several bits is reported in this order. With
// messageOr, a non-blank message replaces the text. With quoted, the message is appended in quotes
// even when blank. The FS_SUCCESS row is reached only when other bits are set too, because a
// status equal to FS_SUCCESS returns early.
Report const reports[] = {
    {FS_SUCCESS, 1, "Success and other flags set, bad status.", Use::plain},
    {FS_PROTECTED, 2, "File protected.", Use::messageOr},
    {FS_INUSE, 3, "File in use.", Use::plain},
    {FS_BADNAME, 4, "Bad file name.", Use::quoted},
    {FS_NOTFOUND, 5, "File not found.", Use::quoted},
    {FS_ERROR, 6, "Error detected.", Use::messageOr},
    {FS_BADPARAM, 7, "Bad parameter(s).", Use::messageOr},
    {FS_OSHIT, 8, "Oshit detected.", Use::messageOr},
    {FS_NOSPACE, 9, "No space detected.", Use::plain},
    {FS_CANTUSE, 10, "Illegal type of object.", Use::plain},
    {FS_BADRECNUM, 11, "Bad record number detected.", Use::messageOr},
    {FS_ENDVOLUME, 12, "End of volume detected.", Use::plain},
    {FS_AFTEREND, 13, "After end of volume.", Use::plain},
    {FS_PARITY, 14, "Parity detected.", Use::plain},
    {FS_OFFLINE, 15, "Tape drive offline.", Use::plain},
    {FS_NOASYNC, 17, "No ASYNC pending.", Use::plain},
    {FS_BEGVOLUME, 22, "Beginning of volume.", Use::plain},
    {FS_BEFOREBEG, 18, "Before beginning of volume.", Use::plain},
    {FS_ENDFILE, 19, "End of file.", Use::plain},
    {FS_MUSTWAIT, 20, "Must wait for outstanding asynchronous I/O.", Use::plain},
    {FS_NOTLOCK, 21, "File cannot be locked.", Use::plain},
    {FS_OVERRUN, 16, "Record over ran expected number of bytes.", Use::plain},
    {FS_ABORT, 23, "Operator requested abort.", Use::messageOr},
    {FS_CHANGED, 24, "Operator changed tape drives.", Use::plain},
    {FS_CONTINUE, 25, "Operator requested process continue.", Use::plain},
    {FS_USERREPLY, 26, "The operator chose a application option.", Use::plain},
    {FS_ABORTTAPE, 27, "The operator request abort of tape processing.", Use::plain},
    {FS_LOST, 28, "Tape position lost.", Use::plain},
    {FS_NONEARLINE, 29, "This machine does not have a nearline system.", Use::plain},
};

// The print mutex of fs_tprint_, made on first use.
int64_t thePrintMutex = 0;

// The mutex is made on first lock while thePrintMutex is 0. A failure to make or lock it is fatal.
void lockPrint() {
  if (thePrintMutex == 0) {
    int64_t none = 0;
    if (int32_t e = pt_mutex_init_(&thePrintMutex, &none)) {
      pt_error_(&e);
      ErFacility::fatal("FS_tprint", 74, "Could not init the mutex.");
    }
  }
  if (int32_t e = pt_mutex_lock_(&thePrintMutex)) {
    pt_error_(&e);
    ErFacility::fatal("FS_tprint", 74, "Could not lock the mutex.");
  }
}

// A failure to unlock is only reported as an error, not a fatal one.
void unlockPrint() {
  if (int32_t e = pt_mutex_unlock_(&thePrintMutex)) {
    pt_error_(&e);
    ErFacility::error("FS_tprint", 74, "Could not unlock the mutex.");
  }
}

// The reports of fs_terminate_ for the ident (0 for none); the text of its
// fatal report.
std::string terminateReports(int32_t ident) {
  FsRoot& root = FsRoot::get();
  int32_t noFlag = 0;
  // Without an ident, the last open status is reported with flag 0, so fs_report_ does not stop
  // the process. The fatal report comes from the caller.
  if (ident == 0) {
    int32_t none = 0, status = root.lastOpenStatus;
    fs_report_(&none, &status, &noFlag);
    return "Called after successful operation, file unknown.";
  }
  FsIdent& i = FsIdent::of(ident);
  std::string name = trimmedRight(i.name);
  // When the last call succeeded, the last recorded failure is restored so that fs_report_ reports
  // it. The error names the failed routine, or "operation" when no failure was recorded.
  if (i.lastStatus == FS_SUCCESS) {
    std::string operation = i.lastFailOp != 0 ? FsDecode::routineName(i.lastFailOp) : "operation";
    ErFacility::error("FS_terminate", 59, "Called after successful %s on \"%s\".", operation.c_str(), name.c_str());
    i.lastStatus = i.lastFailStatus;
    i.lastOp = i.lastFailOp;
  }
  int32_t status = i.lastStatus;
  fs_report_(&ident, &status, &noFlag);
  // At most 128 characters: the opening and the name cut to 128, the closing
  // quote and full stop after the last non-blank character as far as they fit.
  std::string text = ("Called after successful operation on \"" + name).substr(0, 128);
  text = trimmedRight(text);
  if (text.size() < 128) text += '"';
  if (text.size() < 128) text += '.';
  return text;
}

}  // namespace

extern "C" {

void fs_finish_(int32_t* ident, int32_t* routine, int32_t* status) {
  // The 1 is written back through the pointer, so the caller sees FS_SUCCESS.
  if (*status == 0) *status = FS_SUCCESS;
  int32_t flag = 1;
  if (*ident > 0) {
    FsIdent& i = FsIdent::of(*ident);
    i.lastOp = *routine;
    i.lastStatus = *status;
    // Failures are kept apart from the last call, so a later success does not erase them;
    // fs_terminate_ relies on that.
    if (*status != FS_SUCCESS) {
      i.lastFailOp = *routine;
      i.lastFailStatus = *status;
    }
    // Only fail mode -1 stops on a failing status. Without an ident, the flag is always set, so a
    // failing open with no ident stops the process.
    if (i.failMode == -1) fs_report_(ident, status, &flag);
  } else {
    int32_t none = 0;
    fs_report_(&none, status, &flag);
  }
}

void fs_report_(int32_t* ident, int32_t* status, int32_t* flag) {
  // Statuses 0 and FS_SUCCESS report nothing at all.
  if (*status == 0 || *status == FS_SUCCESS) return;
  FsRoot& root = FsRoot::get();
  // find, not of, so an unknown ident takes the no-ident path.
  FsIdent* i = *ident > 0 ? FsIdent::find(*ident) : nullptr;
  std::string message = i != nullptr ? i->errorText : std::string();
  // The ident's text is used, or the root's text when it is blank. It is cut to 512 characters and
  // then right-trimmed.
  if (blank(message)) message = root.errorText;
  message = trimmedRight(message.substr(0, 512));
  std::string module = i != nullptr ? FsDecode::routineName(i->lastOp) : "FS_report";
  for (Report const& r : reports) {
    if ((*status & r.bit) == 0) continue;
    std::string text = r.text;
    if (r.use == Use::messageOr && !blank(message)) text = message;
    if (r.use == Use::quoted) text += " \"" + message + "\"";
    ErFacility::error(module.c_str(), r.number, "%s", text.c_str());
  }
  // A tape ident that still has tape state is dismounted after its bits are reported.
  if (i != nullptr && i->type == FS_TAPE && tapeOf(*i) != nullptr) {
    int32_t dismounted = 0;
    FS_dismount(*ident, 0, -1, &dismounted);
  }
  // Bit 0 of the flag decides whether the process is stopped after the reports.
  if ((*flag & 1) == 0) return;
  std::string text;
  if (i == nullptr) {
    text = "Reported error status on open.";
  } else if (blank(i->name)) {
    std::string name = FsDecode::routineName(i->lastOp);
    // The routine name is blank-padded to 12 characters before the status names are appended.
    name.resize(12, ' ');
    text = "Reported error status, Last FS call " + name;
  } else {
    text = trimmedRight(i->name);
  }
  text += " Status=" + FsDecode::statusNames(*status);
  ErFacility::fatal(module.c_str(), 33, "%s", text.c_str());
}

void fs_log_(char const* text, int32_t length) {
  FsRoot& root = FsRoot::get();
  if (!root.mountLogging) return;
  int32_t flags = 2;
  // The line is trimmed, then passed with the mount file name as explicit lengths, not as C
  // strings.
  std::string line = FixedText::trimmed(text, length);
  oc_log_(&flags, line.data(), root.mountFile.data(), static_cast<int32_t>(line.size()),
          static_cast<int32_t>(root.mountFile.size()));
}

void FS_log(char const* text) { fs_log_(text, static_cast<int32_t>(std::strlen(text))); }

void fs_tprint_(int32_t* operation, int32_t* unit, char const* text, int32_t length) {
  switch (*operation) {
    case 32768:
      lockPrint();
      FortranUnits::writeLine(*unit, FixedText::trimmed(text, length));
      unlockPrint();
      return;
    case 2:
      lockPrint();
      // Unit 0 flushes stderr; any other unit flushes stdout.
      std::fflush(*unit == 0 ? stderr : stdout);
      unlockPrint();
      return;
    case 3:
      // Operation 3 returns with the mutex held. Output stays serialised until a matching 4.
      lockPrint();
      return;
    case 4:
      unlockPrint();
      return;
    case -1:
      // After destroying the mutex, the handle is zeroed. The next lock makes a new mutex, and a
      // second -1 does nothing.
      if (thePrintMutex != 0) {
        if (int32_t e = pt_mutex_destroy_(&thePrintMutex)) {
          pt_error_(&e);
          ErFacility::error("FS_tprint", 74, "Could not destroy the mutex.");
        }
        thePrintMutex = 0;
      }
      return;
    default:
      ErFacility::failCall("FS_tprint", 42, "Invalid scope value:%8d.", *operation);
  }
}

void fs_terminate_(int32_t* ident) {
  // The text is built first, because terminateReports emits the reports that must come before the
  // fatal one.
  std::string const text = terminateReports(*ident);
  ErFacility::fatal("FS_terminate", 42, "%s", text.c_str());
}
}

namespace FsReport {

// failCall builds the same reports and text as fs_terminate_, but raises through failCall instead
// of ending the process.
void failCall(int32_t ident) {
  std::string const text = terminateReports(ident);
  ErFacility::failCall("FS_terminate", 42, "%s", text.c_str());
}

}  // namespace FsReport
