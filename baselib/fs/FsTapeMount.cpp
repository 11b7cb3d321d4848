// Mounting a tape on its drive and the dialogue with the operator until the
// right tape is there or the operator gives up.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDescriptor.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsNeighbours.h"
#include "baselib/fs/FsReport.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/FsUtil.h"

using namespace Fs;

namespace {

// Dismounts with logging on; the dismount's status.
int32_t dismount(int32_t ident) {
  // Starts at 0, so a nonzero return comes from FS_dismount. fs_check_ stops on a nonzero return;
  // the other callers go on regardless.
  int32_t status = 0;
  FS_dismount(ident, 0, -1, &status);
  return status;
}

// The name of the mount: media code, drive, job, label (with a sequence
// number while a file of the name exists) and access.
std::string mountName(FsIdent& i, FsTapeRecord& t, std::string const& label) {
  char field[21];
  // The job field is the job name; if that is blank, the job number is used, and if that is 0, the
  // process id, printed in five digits (42 gives "00042").
  ut_jobname_(field, 20);
  std::string job = FixedText::trimmed(field, 20);
  if (job.empty()) {
    int32_t number = ut_jobnumber_();
    if (number == 0) number = static_cast<int32_t>(::getpid());
    job = formatted("%05d", number);
  }
  // For example, media code "mt" and drive 98 give "/tmp/mt:098-" followed by the job and a dash.
  std::string const head = formatted("/tmp/%s:%03d-", t.mediaCode.c_str(), t.drive) + job + "-";
  std::string const tail = i.readOnly ? "-RO" : "-RW";
  // The label is cut to 20 characters and trimmed on the right, so blanks in its padding never
  // reach the name.
  std::string own = trimmedRight(label.substr(0, 20));
  std::string name = head + own + tail;
  // Tries sequence numbers 1 to 99 while the candidate name exists on disk. If "T00123" is taken,
  // "T0012301" is tried next, then "T0012302".
  for (int32_t sequence = 1; entryExists(name) && sequence <= 99; ++sequence) {
    // The number follows the label's characters within its 20-character
    // field; a label of 19 or 20 characters gives up its last ones for it.
    std::string numbered = own.substr(0, std::min<size_t>(own.size(), 18)) + formatted("%02d", sequence);
    name = head + numbered + tail;
  }
  // The whole name is capped at 128 characters.
  return name.substr(0, 128);
}

// A structure holding the message lines as a text array in element 4.
int32_t messageLines(std::vector<std::string> const& lines) {
  // Builds a new structure and returns its handle. The caller must release it with ss_remove_, as
  // labelDialogue does once fs_act_ returns.
  int32_t workspace = ss_init_();
  int32_t length = 5;
  int32_t codes[1] = {0x1118C000};  // element 4: text(*)
  int32_t message = ss_define_(&workspace, &length, codes);
  int32_t element = 4;
  for (size_t k = 0; k < lines.size(); ++k) {
    // Text array entries are numbered from 1.
    int32_t n = static_cast<int32_t>(k) + 1;
    ss_putatext_(&message, &element, &n, lines[k].data(), static_cast<int32_t>(lines[k].size()));
  }
  return message;
}

// Prefixes one blank and flushes at once. A text that already starts with a blank therefore prints
// with two, as the mount tests expect.
void line(std::string const& text) {
  std::printf(" %s\n", text.c_str());
  std::fflush(stdout);
}

// The operator's drive requests of the mount loop, by the status that calls for them.
typedef void (*DriveRequest)(int32_t*, char const*, int32_t*, int32_t*, int32_t*, int32_t);
// Returns nullptr for any status without an operator drive request. fs_check_ then goes on to the
// label dialogue or to failure.
DriveRequest driveRequest(int32_t status) {
  switch (status) {
    case FS_PROTECTED:
      return oc_needring_;
    case FS_OFFLINE:
      return oc_putonline_;
    case FS_INUSE:
      return oc_inuse_;
    case FS_ERROR:
      return oc_remount_;
    default:
      return nullptr;
  }
}

// accepted keeps the mounted tape, again makes fs_check_ mount once more, and done means status is
// already set and the mount stops.
enum class Outcome { accepted, again, done };

// The dialogue over a wrong label (missing false) or a missing one: the
// operator continues with the tape, has it remounted, moves it, or gives up.
Outcome labelDialogue(int32_t ident, bool missing, std::string const& label, int32_t& remembered, int32_t& status) {
  FsRoot& root = FsRoot::get();
  FsIdent& i = FsIdent::of(ident);
  FsTapeRecord& t = *tapeOf(i);
  // The wanted label is shown upper-cased, like the label read from VOL1.
  std::string upper = label;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A family without a media bit cannot be offered the daemon's remount: the
  // dialogue then takes the form used without the daemon.
  bool mediaBit = t.typeCode == FS_ROUND || t.typeCode == FS_SQUARE || t.typeCode == FS_CARTRIDGE;
  bool daemonForm = root.opDaemon && mediaBit;
  // 0x10c has bit 8 set, so fs_act_ adds a family bit to it. 0x104 (260, as the LTO test expects)
  // does not. The daemon form offers only the first option; the other form offers both.
  int32_t request = daemonForm ? 0x10c : 0x104, count = daemonForm ? 1 : 2;
  std::vector<std::string> lines = {"Wanted tape \"" + trimmedRight(upper) + "\"."};
  if (missing)
    lines.push_back("The given tape does not have an ANSI label.");
  else
    lines.push_back(" but magnetic label on tape is \"" + t.vol1.substr(4, 6) + "\".");
  int32_t messages = messageLines(lines), element = 4;
  char responses[4];
  // Two-character response codes, "co" and "rm", one for each option, matching the response length
  // of 2 passed below.
  std::memcpy(responses, "corm", 4);
  char options[160];
  FixedText::fill(options, 80, std::string("Continue with the tape."));
  FixedText::fill(options + 80, 80, std::string("Remount the tape."));
  char title[28];
  FixedText::fill(title, sizeof title, std::string(" Wrong labeled tape mounted"));
  int32_t remount = 0, answer = 0, reply = 0;
  // remount 0 keeps fs_act_ from remounting on FS_CHANGED itself; the new drive comes back in
  // answer for this function to use.
  fs_act_(&ident, &request, title, &messages, &element, responses, options, &count, &remount, &answer, &reply,
          sizeof title, 2, 80);
  ss_remove_(&messages);
  if (reply == FS_USERREPLY) {
    // Option 1 is "Continue", option 2 is "Remount".
    int32_t chosen = answer != 0 ? ir_getisr_(&answer) : 0;
    if (chosen == 1) {
      for (std::string const& text : lines) line(trimmedRight(text));
      line(" Operator said to continue with this tape.");
      if (!i.readOnly) line(missing ? " The tape may be overwritten." : " The tape label may be overwritten.");
      return Outcome::accepted;
    }
    if (chosen == 2) {
      // Drive 99 goes into both the record and remembered, because fs_check_ copies remembered
      // back into t.drive at the top of each pass.
      dismount(ident);
      t.drive = 99;
      remembered = 99;
      return Outcome::again;
    }
    // Any other choice number ends the mount as a failure.
    status |= FS_OSHIT;
    i.setError(missing ? "Bad return from FS_interact (FS_NOTFOUND)." : "Bad return from FS_interact.");
    return Outcome::done;
  }
  // The FS_CHANGED branch below still reads answer, so the list is released here only for other
  // replies.
  if (answer != 0 && reply != FS_CHANGED) ss_remove_(&answer);
  if (reply == FS_ABORT || reply == FS_ABORTTAPE) {
    // The tape is dismounted only when nothing has been done with it yet (lastOp 0).
    if (i.lastOp == 0) dismount(ident);
    status |= reply;
    return Outcome::done;
  }
  if (reply == FS_CHANGED) {
    dismount(ident);
    // Takes the drive the operator named; with no list, the drive from before is kept.
    remembered = answer != 0 ? ir_getisr_(&answer) : remembered;
    return Outcome::again;
  }
  // A reply the dialogue cannot act on (no operator could be asked, say)
  // ends the mount with it.
  i.setError(missing ? "Bad status from FS_interact (FS_NOTFOUND)." : "Bad status from FS_interact.");
  // For example, an unanswered menu makes fs_act_ return FS_ERROR, so the open fails with FS_OSHIT
  // | FS_ERROR.
  status |= FS_OSHIT | reply;
  return Outcome::done;
}

}  // namespace

extern "C" {

void fs_check_(int32_t* ident, int32_t* ignore, int32_t* success, int32_t* retry, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsTapeRecord& t = FsTape::record(i, "FS_check");
  // Holds the drive to use across passes of the loop; the operator's requests and the dialogue
  // change it.
  int32_t remembered = t.drive;
  *retry = 0;
  for (;;) {
    std::string label = i.name.substr(0, 20);
    t.drive = remembered;
    int32_t mounted = 0;
    // fs_mount_ writes the mount's status into mounted.
    fs_mount_(ident, &mounted);
    if (mounted == 0 || mounted == FS_SUCCESS) {
      *status = *success;
      return;
    }
    // If only ignored bits were set, status is left alone and retry = -1 asks the caller to try
    // again. fs_doremount_ uses this with FS_ERROR ignored.
    mounted &= ~*ignore;
    if (mounted == 0) {
      *retry = -1;
      return;
    }
    if (DriveRequest request = driveRequest(mounted)) {
      // After an FS_ERROR the tape is dismounted before the operator is asked to remount it.
      if (mounted == FS_ERROR) dismount(*ident);
      char field[20];
      FixedText::fill(field, sizeof field, label);
      int32_t drive = t.drive, abort = 0, first = t.firstDrive, last = t.lastDrive;
      // The operator gets the current drive, the label and the family's drive range, and may
      // answer with another drive or set abort.
      request(&drive, field, &abort, &first, &last, sizeof field);
      if (abort != 0) {
        // A protected or offline tape is still mounted at this point, so it is dismounted before
        // FS_ABORT is reported.
        if (mounted == FS_PROTECTED || mounted == FS_OFFLINE) dismount(*ident);
        *status |= FS_ABORT;
        return;
      }
      // Same drive: the operator fixed the tape in place (ring, online), so mount again without
      // dismounting.
      if (drive == t.drive) continue;
      // A move to another drive first dismounts from the old one; a failing dismount ends the
      // mount with its status.
      int32_t off = dismount(*ident);
      if (off != 0) {
        *status |= off;
        return;
      }
      remembered = drive;
      continue;
    }
    // A wrong or missing label leads to a dialogue only for labelled tapes. For any other status
    // the mount fails with FS_OSHIT plus that status.
    if (t.labelled != 0 && (mounted == FS_BADNAME || mounted == FS_NOTFOUND)) {
      Outcome o = labelDialogue(*ident, mounted == FS_NOTFOUND, label, remembered, *status);
      if (o == Outcome::again) continue;
      return;
    }
    *status |= FS_OSHIT | mounted;
    return;
  }
}

void fs_mount_(int32_t* ident, int32_t* status) {
  FsRoot& root = FsRoot::get();
  FsIdent& i = FsIdent::of(*ident);
  FsTapeRecord& t = FsTape::record(i, "FS_mount");
  // The drive is allocated and named only while the record has no device, and the device is
  // cleared again if allocation fails. A pass of fs_check_'s loop after a failed allocation
  // therefore retries it.
  if (blank(t.device)) {
    FsRoot::Family const* f = root.family(t.typeCode);
    if (f == nullptr) ErFacility::failCall("FS_mount", 42, "Unknown type of tape.");
    t.mediaCode = f->mediaCode;
    // The drive's entry of the family's drive-name list, blank when it has
    // none (so also for the drive the operator loads without the daemon,
    // unless the site's list names one for it).
    std::string path;
    if (t.listIndex >= 0 && t.listIndex < static_cast<int32_t>(f->lists.size())) {
      std::vector<std::string> const& names = f->lists[static_cast<size_t>(t.listIndex)];
      // The list is indexed from the family's first drive: drive 99 with first drive 98 is entry
      // 1.
      int32_t entry = t.drive - f->firstDrive;
      if (entry >= 0 && entry < static_cast<int32_t>(names.size())) path = names[static_cast<size_t>(entry)];
    }
    t.device = path;
    // The mount name depends on t.drive and t.mediaCode, so it is computed after both are set.
    t.mountName = mountName(i, t, i.name);
    FS_tpallop(*ident, status);
    if (*status != 0) {
      t.device.clear();
    } else {
      std::string text = "Mount    " + t.mountName;
      // "Mount" is padded to the width of "Dismount " so the two log lines align.
      fs_log_(text.data(), static_cast<int32_t>(text.size()));
    }
  }
  if (*status == 0) FS_tpopen(*ident, status);
  // If the drive refuses operation 14, the mount reports FS_INUSE and closes the descriptor it
  // just opened, leaving unit at -1.
  if (*status == 0 && root.driveRelease && FS_mtop(*ident, 14, 1) != 0) {
    *status = FS_INUSE;
    int32_t fd = i.unit, ignored = 0;
    FS_cclose(*ident, fd, &ignored);
    i.unit = -1;
  }
  if (t.labelled != 0) {
    // The labels are read and then checked, each step only if every step before it succeeded.
    if (*status == 0) fs_ransi_(ident, status);
    if (*status == 0) fs_chkansi_(ident, status);
  }
  if (*status == 0) {
    int32_t unload = 0, wait = 1;
    // Rewinds without unloading and waits for it to finish, so the tape is left at its start.
    fs_trewind_(ident, &unload, status, &wait);
  }
}

void fs_act_(int32_t* ident, int32_t* request, char const* title, int32_t* messages, int32_t* element,
             char const* responses, char const* options, int32_t* count, int32_t* remount, int32_t* answer,
             int32_t* reply, int32_t titleLength, int32_t responseLength, int32_t optionLength) {
  *answer = 0;
  *reply = 0;
  FsIdent& i = FsIdent::of(*ident);
  if (i.remote) ErFacility::failCall("FS_interact", 44, "Need code for remote file.");
  FsTapeRecord* t = tapeOf(i);
  // The problems are collected as bits and all reported together at the return below, which comes
  // before t is used.
  if (t == nullptr) *reply |= FS_CANTUSE;
  if (*count < 0) *reply |= FS_BADPARAM;
  int32_t scope = *request;
  // Bit 8 of the request asks for a family bit, chosen from the open's option bits. A family
  // outside the three gives FS_BADPARAM.
  if ((scope & 8) != 0) {
    int32_t family = i.option & 0x64880000;
    if (family == FS_SQUARE)
      scope |= 0x40;
    else if (family == FS_ROUND)
      scope |= 0x20;
    else if (family == FS_CARTRIDGE)
      scope |= 0x80;
    else
      *reply |= FS_BADPARAM;
  }
  if (*reply != 0) return;
  // For example: " Wrong labeled tape mounted \"T00123\" mt:098".
  std::string brief = FixedText::trimmed(title, titleLength) + " \"" + trimmedRight(i.name) + "\" " + t->mediaCode +
                      formatted(":%03d", t->drive);
  char field[128];
  FixedText::fill(field, sizeof field, brief);
  int32_t result = 0, list = 0;
  oc_interact_(&scope, field, messages, element, count, responses, options, &result, &list, sizeof field,
               responseLength, optionLength);
  switch (result) {
    case 8:
      *reply |= FS_CHANGED;
      // Bit 1 of remount makes this function remount itself, on the listed drive or else the
      // current one. A clean remount leaves exactly FS_CHANGED; otherwise the remount's bits are
      // added. Without the bit, the list is handed to the caller.
      if ((*remount & 1) != 0) {
        int32_t drive = list != 0 ? ir_getisr_(&list) : t->drive, again = 0;
        fs_doremount_(ident, &drive, &again);
        if (again == FS_SUCCESS)
          *reply = FS_CHANGED;
        else
          *reply |= again;
      } else {
        *answer = list;
      }
      return;
    // The caller receives the list and must release it.
    case 16:
      *answer = list;
      *reply |= FS_USERREPLY;
      return;
    case 4:
      *reply = FS_ABORT;
      break;
    case 256:
      *reply = FS_ABORTTAPE;
      break;
    default:
      *reply |= FS_ERROR;
      break;
  }
  // For abort and unknown results the list is released here, since no caller receives it.
  if (list != 0) ss_remove_(&list);
}

void fs_doremount_(int32_t* ident, int32_t* drive, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsTapeRecord& t = FsTape::record(i, "FS_doremount");
  // The drive passed in is used without asking on the first pass only, and only when it is not
  // negative. Every later pass asks the operator for a drive.
  for (bool first = true;; first = false) {
    int32_t off = dismount(*ident);
    // A failed dismount is only warned about; the remount goes on.
    if (off != 0)
      ErFacility::warn("FS_doremount", 54, "Error dismounting tape, status=%9x, error ignored.",
                       static_cast<unsigned>(off));
    int32_t number = t.drive, abort = 0;
    if (first && *drive >= 0) {
      number = *drive;
    } else {
      char field[20];
      FixedText::fill(field, sizeof field, i.name);
      int32_t lo = t.firstDrive, hi = t.lastDrive;
      oc_remount_(&number, field, &abort, &lo, &hi, sizeof field);
    }
    if (abort != 0) {
      *status = FS_ABORT;
      return;
    }
    t.drive = number;
    int32_t ignore = FS_ERROR, success = FS_SUCCESS, retry = 0;
    // With FS_ERROR ignored, a mount that fails only with FS_ERROR sets retry, and the loop
    // dismounts and asks again. Any other outcome returns with fs_check_'s status.
    fs_check_(ident, &ignore, &success, &retry, status);
    if (retry == 0) return;
  }
}

void FS_getscrt(int32_t ident, char* name, char const*, char const* command, int32_t* status) {
  std::vector<std::string> const words = FsTape::commandWords(command);
  int32_t local = 0;
  std::string got = FsTape::scratchLabel(words, local);
  // name must have room for the whole label; fs_getscrt_ passes 21 bytes.
  std::strcpy(name, got.c_str());
  if (local != 0) {
    // An ident of 0 has no record to carry the error text, but FS_OSHIT is still set.
    if (FsIdent* i = ident != 0 ? FsIdent::find(ident) : nullptr) i->setError("Could not get scratch tape.");
    *status |= FS_OSHIT;
  }
}

void fs_getscrt_(int32_t* ident, char* name, char const* type, char const* command, int32_t* status,
                 int32_t nameLength, int32_t typeLength, int32_t commandLength) {
  char got[21] = "";
  // Fixed-length fields are trimmed into C strings, and the result is blank-padded into the
  // caller's field of nameLength.
  std::string t = FixedText::trimmed(type, typeLength), c = FixedText::trimmed(command, commandLength);
  FS_getscrt(*ident, got, t.c_str(), c.c_str(), status);
  FixedText::fill(name, nameLength, std::string(got));
}

void FS_tpallop(int32_t, int32_t*) {}
void fs_tpallop_(int32_t*, int32_t*) {}
}
