#ifndef BASELIB_FS_FSTAPE_H
#define BASELIB_FS_FSTAPE_H

#include <cstdint>
#include <string>
#include <vector>

#include "baselib/fs/FsIdent.h"

// Tapes on drives: the type record of a tape ident with its drive status
// and end-of-volume counters; drive control (open, rewind, skip, tape
// marks, reserve and release, status); block transfers, synchronous or
// queued; the ANSI label groups; the open of a tape (its family, drive
// list and drive, the mount with the operator's help and the label
// dialogue), the dismount and the close. The drive is reached through
// TapeDevice, the operator through the operator communications.
//
//   FsTapeRecord* t = FsIdent::of(ident).tape();
//   fs_trewind_(&ident, &no, &status, &yes);   // rewind and wait
//   FS_ctread(ident, fd, buffer, 65536, &done, &status);

// The drive's state after the last status request.
struct FsTapeStatus {
  int32_t savedErrno = 0;  // errno before the request; after a failed one, its errno
  int32_t result = 0;      // 0, or -1 when the request failed twice
  int32_t driveType = 0;
  int32_t state = 0;  // FsTape::online ... endOfTape
  int32_t errorRegister = 0;
  int32_t residual = 0;
  int32_t fileNumber = 0;
  int32_t blockNumber = 0;
  int32_t requested = 0;    // byte count of the last transfer request
  int32_t transferred = 0;  // what that transfer returned
};

struct FsTapeRecord : FsTypeRecord {
  std::string device;  // the drive's device path
  int32_t drive = 0;   // drive number
  FsTapeStatus status;
  // End-of-volume bookkeeping.
  int32_t fileMarks = 0;         // tape marks read in a row
  int32_t afterMark = 0;         // 1 after a tape mark was read
  int32_t followingVolumes = 0;  // volumes still to come
  int32_t endOfDataMarks = 2;    // tape marks in a row that end the data
  int32_t endOfDataReported = 0;
  int32_t endOfTapeSeen = 0;
  int32_t endOfTapeReported = 0;
  double bytes = 0;               // bytes moved by synchronous transfers
  int32_t maxBlock = 2147483647;  // largest block read
  // Labels: -1 labelled, 0 not; the five 80-character images.
  int32_t labelled = 0;
  std::string vol1, hdr1, hdr2, eof1, eof2;
  // What the open chose: the family (its option bits), the drive-name list
  // of the family used, the family's drive numbers, its media code and
  // largest block.
  int32_t typeCode = 0;
  int32_t listIndex = 0;
  int32_t firstDrive = 0, lastDrive = 0;
  int32_t noRetry = 0;  // -1 with FS_NORETRY
  std::string mediaCode = "mt";
  int32_t maxRecordLength = 2147483647;
  // The mount: its name, when the tape was opened (seconds), whether the
  // open counted the tape, and the transfer rate set at close (MB/s).
  std::string mountName;
  int64_t mountTime = 0;
  bool counted = false;
  float rate = 0.0f;

  FsTapeRecord() { allowedModes = 0x2000; }
};

inline FsTapeRecord* tapeOf(FsIdent& i) { return i.record<FsTapeRecord>(); }

namespace FsTape {
// Drive state bits of FsTapeStatus::state.
constexpr int32_t online = 0x1, tapeMark = 0x8, writeProtected = 0x10, shortTransfer = 0x20, beginning = 0x40,
                  endOfTape = 0x80;

// The tape type record of the ident; an ident of another type fails the
// call ("Bad type of object.") under the routine's name.
FsTapeRecord& record(FsIdent& ident, char const* routine);
// The kind name of a family's option bits as the premount step (lower case,
// "lto2") or the drive assignment of an open tape ("LTO2") passes it to the
// operator; another value fails the call ("Bad type of tape.") under the routine's name.
std::string kindName(int32_t typeCode, bool premount, char const* routine);
// The tape branch of fs_open_: the tape premounted and opened on its drive
// (in a slave server, the drive asked for by the open itself). The name may
// be rewritten; the open is neither counted nor finished here.
void open(int32_t option, std::string& name, int32_t& prepared, int32_t& ident, int32_t& status);
// Opens the tape on a drive already chosen: the tape object of the prepared
// ident, the drive stored and the mount checked; the name may be rewritten.
// Neither counts the file nor finishes the open.
void openOnDrive(int32_t option, std::string& name, int32_t& prepared, int32_t drive, int32_t& ident,
                 int32_t& status);
// Runs the scratch-tape command (its words, no shell) and returns the first
// word of its output, at most 20 characters (blank when it printed none);
// FS_OSHIT when it could not be started.
std::string scratchLabel(std::vector<std::string> const& command, int32_t& status);
// The words of a command text (split at blanks and tabs).
std::vector<std::string> commandWords(std::string const& text);
// The clock of mount and close times (seconds); tests replace it, null restores the system's.
void setClock(int64_t (*clock)());
// The time by that clock.
int64_t now();
// How often a mount is asked again when no drive range holds the drive the
// operator named, before the open fails.
constexpr int32_t mountAttempts = 5;
// The label images of a tape that is about to be written, for the name and
// user given and the date DD-MM-YY: VOL1, HDR1, HDR2, EOF1, EOF2 in order.
void buildLabels(std::string const& name, std::string const& user, std::string const& date, std::string images[5]);
// The sleep before the one retry of an open that met EIO (seconds); tests
// replace it, null restores the system's.
void setSleep(void (*sleep)(unsigned seconds));
// Judges a completed queued transfer that moved count bytes (FS_checkt).
void checkTransfer(FsIdent& ident, FsRequest& request, int32_t& count);
}  // namespace FsTape

extern "C" {
// Drive control.
// The driver operation of an FS_TO code; 9 to 13 and above 15 fail the call.
int32_t FS_translateop(int32_t code);
int32_t fs_translateop_(int32_t* code);
// One control request: 0 or -1 (code 8 and a closed drive send nothing, 0).
int32_t FS_mtop(int32_t ident, int32_t code, int32_t count);
int32_t fs_mtop_(int32_t* ident, int32_t* code, int32_t* count);
// One status request (retried once) into the tape status record.
void FS_tstatus(int32_t ident, int32_t* status);
void fs_tstatus_(int32_t* ident, int32_t* status);
// Prints the tape status record under the title.
void fs_pstat_(int32_t* ident, char const* title, int32_t titleLength);
void FS_pstat(int32_t ident, char const* title);
// Opens the drive's device: read-only, then read-write unless the ident is read-only.
void FS_tpopen(int32_t ident, int32_t* status);
void fs_tpopen_(int32_t* ident, int32_t* status);
// Rewinds (unload odd: and unloads); checks and retries only when wait is odd.
void fs_trewind_(int32_t* ident, int32_t* unload, int32_t* status, int32_t* wait);
// Skips one file, forward for direction 1, else backward.
void fs_tskipfile_(int32_t* ident, int32_t* direction, int32_t* status);
// Writes one tape mark.
void fs_weof_(int32_t* ident, int32_t* status);

// Block transfers and the end-of-volume counters.
void FS_ctread(int32_t ident, int32_t fd, void* buffer, int32_t count, int32_t* done, int32_t* status);
void fs_ctread_(int32_t* ident, int32_t* fd, void* buffer, int32_t* count, int32_t* done, int32_t* status);
void FS_ctwrite(int32_t ident, int32_t fd, void const* buffer, int32_t count, int32_t* done, int32_t* status);
void fs_ctwrite_(int32_t* ident, int32_t* fd, void const* buffer, int32_t* count, int32_t* done, int32_t* status);
// Before a transfer: action 0 go on, -2 end of data, -3 end of tape earlier.
void fs_endchk_(int32_t* ident, int32_t* action, int32_t* status);
// After a transfer, and after a write.
void fs_endvol_(int32_t* ident, int32_t* status);
void fs_twritend_(int32_t* ident, int32_t* status);
// The tape read and write under fs_read_ and fs_write_, and the bookkeeping after a read.
void fs_readt_(int32_t* ident, int32_t* record, void* buffer, int32_t* count, int32_t* done, int32_t* options,
               int32_t* status);
void fs_writet_(int32_t* ident, int32_t* record, void const* buffer, int32_t* count, int32_t* done,
                int32_t* options, int32_t* status);
void fs_treadend_(int32_t* ident, int32_t* done, int32_t* status);

// Queued transfers (kind 4 read, 5 write); done becomes the count at once.
void fs_qio_(int32_t* kind, int32_t* ident, void* buffer, int32_t* count, int32_t* record, int32_t* done,
             int32_t* status);
void FS_asstart(int32_t ident);
void fs_asstart_(int32_t* ident);
// The SIGIO handler: code is the signalling descriptor, 0 for none.
void fs_sigc_(int signal, int code, void* context);
void fs_sigio_(int32_t* signal, int32_t* code, void* context);
void fs_sigiot_(int32_t* ident, FsRequest* request);
// Transfers completed in the background are not served: with the site's
// asynchronous transfers on these fail the call ("**** Port code required ****").
void FS_asm(int32_t ident, int32_t fd, int32_t* status);
void fs_asm_(int32_t* ident, int32_t* fd, int32_t* status);
void FS_ast(int32_t ident);
void fs_ast_(int32_t* ident);
void FS_sigiod(int32_t ident, FsRequest* request);
void fs_sigiod_(int32_t* ident, FsRequest* request);
void FS_checkt(int32_t ident, FsRequest* request, int32_t* count);
void fs_checkt_(int32_t* ident, FsRequest* request, int32_t* count);

// Labels.
void fs_bansi_(int32_t* ident, int32_t* status);
// which odd: the header group; even: the trailer group.
void fs_wansi_(int32_t* ident, int32_t* which, int32_t* status);
void fs_ransi_(int32_t* ident, int32_t* status);
void fs_chkansi_(int32_t* ident, int32_t* status);
void fs_skiplbl_(int32_t* ident, int32_t* status);
// Day of the year (1 to 366) of a DD-MM-YY date, the year taken as 19YY.
int32_t FS_julian(char const* date);
int32_t fs_julian_(char const* date, int32_t dateLength);

// Opening. fs_opent_ builds the tape object of a prepared ident (the drive
// assigned: true when the caller chose and will mount it, else the drive is
// asked for here); fs_premount_ has the tape mounted before the object
// exists and answers its drive and the drive's host (status 1); fs_tdrive_
// has the tape of an open ident mounted and checks it; fs_opendrv_ opens a
// tape on a drive the caller names, as a complete open.
void fs_opent_(int32_t* option, char* name, int32_t* recordLength, int32_t* size, int32_t* prepared,
               int32_t* assigned, int32_t* status, int32_t* ident, int32_t nameLength);
void fs_premount_(char const* label, int32_t* kind, int32_t* readOnly, int32_t* drive, char* host, int32_t* status,
                  int32_t labelLength, int32_t hostLength);
void fs_tdrive_(int32_t* ident, int32_t* status);
void fs_opendrv_(int32_t* option, char* name, int32_t* recordLength, int32_t* size, int32_t* drive, int32_t* ident,
                 int32_t* status, int32_t nameLength);
// The first drive and the number of the square drives that are not also
// 3490 drives (unchanged without 3490 drives).
void fs_nsquareout_(int32_t* first, int32_t* count);
// Closes every open tape with the close options; a failure adds FS_ERROR.
void fs_unwindt_(int32_t* status, int32_t* options);

// Mounting. fs_check_ mounts until the tape is ready or the operator gives
// up (retry -1 when only ignored bits failed); fs_mount_ is one attempt;
// fs_act_ puts a menu to the operator and makes status bits of the answer;
// fs_doremount_ dismounts and mounts again on the drive the operator names.
void fs_check_(int32_t* ident, int32_t* ignore, int32_t* success, int32_t* retry, int32_t* status);
void fs_mount_(int32_t* ident, int32_t* status);
void fs_act_(int32_t* ident, int32_t* request, char const* title, int32_t* messages, int32_t* element,
             char const* responses, char const* options, int32_t* count, int32_t* remount, int32_t* answer,
             int32_t* reply, int32_t titleLength, int32_t responseLength, int32_t optionLength);
void fs_doremount_(int32_t* ident, int32_t* drive, int32_t* status);
// The scratch tape's name from the command (its words; the type is not used).
void FS_getscrt(int32_t ident, char* name, char const* type, char const* command, int32_t* status);
void fs_getscrt_(int32_t* ident, char* name, char const* type, char const* command, int32_t* status,
                 int32_t nameLength, int32_t typeLength, int32_t commandLength);
// Allocating and freeing a drive: nothing to do.
void FS_tpallop(int32_t ident, int32_t* status);
void fs_tpallop_(int32_t* ident, int32_t* status);
void FS_tpdealloc(int32_t ident, int32_t unload, int32_t* status);

// Dismounting and closing. The dismount releases the drive, closes the
// descriptor and frees the device path (status set: 0 or the close's);
// fs_closet_ writes the trailer labels, moves the tape as the close options
// say, dismounts and tells the operator; fs_closeti_ tells a spool's
// consumer that the tape image is complete and closes it as a stream file.
void FS_dismount(int32_t ident, int32_t unload, int32_t log, int32_t* status);
void fs_dismount_(int32_t* ident, int32_t* unload, int32_t* log, int32_t* status);
void fs_closet_(int32_t* ident, int32_t* options, int32_t* status);
}

#endif
