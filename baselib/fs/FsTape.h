#ifndef BASELIB_FS_FSTAPE_H
#define BASELIB_FS_FSTAPE_H

#include <cstdint>
#include <string>

#include "baselib/fs/FsIdent.h"

// Tapes on drives: the type record of a tape ident with its drive status
// and end-of-volume counters; drive control (open, rewind, skip, tape
// marks, reserve and release, status); block transfers, synchronous or
// queued; the ANSI label groups. The drive is reached through TapeDevice.
// The tape open, dismount and close and the tape items of the information
// entry points are not served yet: they answer through unavailable().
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
// ORs FS_BADPARAM into the status, with the reason in the ident's error text
// (the root's without an ident) and an error report under the routine's name.
void unavailable(char const* routine, int32_t ident, int32_t& status);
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
}

#endif
