#ifndef STANDINS_TAPE_TAPESTANDIN_H
#define STANDINS_TAPE_TAPESTANDIN_H

#include <string>

// The stand-in tape drive: answers the tape device calls for device paths
// under a directory with the Linux tape driver's interface over a medium
// file (TapeMedium) of the same path. No tape drive exists on this machine.
//
// What it does: one block per read or write; a tape mark reads 0 and sets
// GMT_EOF; BOT at the start; GMT_EOT from the capacity on, where writes fail
// with ENOSPC (tape marks still go); writes need an online, unprotected
// drive and a read-write open (a protected one refuses that open with
// EACCES); a block longer than the read fails with the medium's oversize
// error and is passed; as st(4), the end of the data reads 0 bytes once
// (GMT_EOD) and fails with EIO after that, and a close, rewind, unload or
// move after writes ends the data with a tape mark first; rewind,
// unload (offline until remounted), skips, tape marks, reserve and release
// (101, 102, accepted or refused with EINVAL); scripted errors first. Every
// call is appended to the file named by KELVO_TAPE_LOG, when set, as one
// line: the call, its arguments (buffers by address) and "-> result errno".
namespace TapeStandin {

// Device paths under directory reach the stand-in from now on.
void select(std::string const& directory);

}  // namespace TapeStandin

#endif
