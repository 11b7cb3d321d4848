// Tape block transfers over the stand-in drive, the end-of-volume counters
// and the tape branches of the read and write entry points.
#include <errno.h>
#include <gtest/gtest.h>

#include <cstring>

#include "baselib/fs/FsTape.h"
#include "baselib/fs/testing/TapeTestSupport.h"

using namespace FsTest;
using namespace TapeTest;

namespace {

// Holds what a transfer call returns through its two out-arguments.
struct Read {
  int32_t done = 0, status = 0;
};

// Calls FS_ctread with the ident's own unit as the descriptor, as the entry points do.
Read ctread(int32_t ident, void* buffer, int32_t count) {
  Read r;
  FS_ctread(ident, FsIdent::of(ident).unit, buffer, count, &r.done, &r.status);
  return r;
}

Read ctwrite(int32_t ident, void const* buffer, int32_t count) {
  Read r;
  FS_ctwrite(ident, FsIdent::of(ident).unit, buffer, count, &r.done, &r.status);
  return r;
}

// Pointer text in the same %p form that the drive's call log is compared against.
std::string address(void const* p) { return formatted("%p", p); }

}  // namespace

TEST(FsTapeTransfer, ABlockIsReadStraightIntoTheCallersBuffer) {
  // A data block followed by a "*" entry, which the second read returns as a tape mark.
  Drive drive({"0123456789", "*"});
  int32_t status = 0;
  int32_t ident = openTape(drive.device, status, "t", FS_READONLY);
  char buffer[12];
  // The 0x55 fill makes the word padding visible: bytes 10 and 11 must come back zero.
  std::memset(buffer, 0x55, sizeof buffer);
  drive.clearCalls();
  Read r = ctread(ident, buffer, 12);
  EXPECT_EQ(r.done, 10);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(std::string(buffer, 12), std::string("0123456789\0\0", 12));
  // One device call, into the caller's buffer itself; no status request.
  std::string const fd = std::to_string(FsIdent::of(ident).unit);
  EXPECT_EQ(drive.calls(), std::vector<std::string>{"read " + fd + " " + address(buffer) + " 12 -> 10 0"});
  // The second read meets the mark and gives done -1 with FS_ENDFILE.
  r = ctread(ident, buffer, 12);
  EXPECT_EQ(r.done, -1);
  EXPECT_EQ(r.status, FS_ENDFILE);
}

TEST(FsTapeTransfer, FailedReadsAreJudged) {
  // Each case opens a fresh drive and checks done, status and the text left on the ident.
  struct Case {
    char const* name;
    std::string call;  // scripted read error, else a condition
    int32_t error, result;
    int32_t done, status;
    std::string text;  // %d stands for the descriptor
  } const cases[] = {
      {"end of the tape", "read", ENXIO, -1, -1, FS_ENDVOLUME, ""},
      {"EIO that moved nothing", "read", EIO, -1, 0, 0, ""},
      {"ENODATA", "read", ENODATA, -1, -1, FS_OSHIT, "FS_ctread: Error ENODATA(61) fd=%d nbytes=12."},
      {"ENODATA at the end of the tape", "eot", ENODATA, -1, -1, FS_ENDVOLUME, ""},
      {"EFAULT", "read", EFAULT, 0, 0, FS_OSHIT, "FS_ctread: Error 14. Buffer too small? (nbytes=12)."},
      {"nothing read, no mark", "read", EIO, 0, 0, FS_OSHIT, "Error 5 in FS_ctread."},
      {"other error", "read", EINVAL, -1, -1, FS_OSHIT, "FS_ctread: Error 22 fd=%d nbytes=12."},
      {"block longer than the read", "long", 0, 0, -1, FS_OSHIT, "FS_ctread: Error 12 fd=%d nbytes=12."},
      {"offline", "offline", 0, 0, -1, FS_OFFLINE, ""},
  };
  for (Case const& c : cases) {
    // The "long" case holds a 16-byte block for a 12-byte read, and every other case a one-byte
    // block.
    Drive drive({c.call == "long" ? "0123456789abcdef" : "x"});
    int32_t status = 0;
    int32_t ident = openTape(drive.device, status, "t", FS_READONLY);
    if (c.call == "read") drive.script("read", c.error, 1, c.result);
    // "eot" puts the drive at end of tape and scripts the error, so ENODATA arrives with end of
    // tape already flagged and gives FS_ENDVOLUME only.
    if (c.call == "eot")
      drive.change([&](TapeMedium& m) {
        m.capacity = 0;
        m.scripts.push_back({"read", c.error, 1, c.result});
      });
    if (c.call == "offline") drive.change([](TapeMedium& m) { m.online = false; });
    // Clearing the text means only this read's text is compared. Cases with no text expect it to
    // stay empty.
    FsIdent::of(ident).setError("");
    char buffer[12];
    Read r = ctread(ident, buffer, 12);
    EXPECT_EQ(r.done, c.done) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
    std::string const fd = std::to_string(FsIdent::of(ident).unit);
    std::string text = c.text;
    // The descriptor is known only after the open, so its "%d" is filled in here.
    if (text.find("%d") != std::string::npos) text.replace(text.find("%d"), 2, fd);
    EXPECT_EQ(FsIdent::of(ident).errorText, text) << c.name;
    // The ident is forgotten so the next case opens a fresh one.
    forgetTape(ident);
  }
}

TEST(FsTapeTransfer, WritesAndTheirFailures) {
  // Each case alters a fresh drive before one 4-byte write and gives the status that write must
  // report.
  struct Case {
    char const* name;
    std::function<void(Drive const&)> set;
    int32_t status;
  } const cases[] = {
      {"written", [](Drive const&) {}, 0},
      {"end of the tape", [](Drive const& d) { d.change([](TapeMedium& m) { m.capacity = 0; }); }, FS_ENDVOLUME},
      {"file too large", [](Drive const& d) { d.script("write", EFBIG); }, FS_NOSPACE},
      {"EIO", [](Drive const& d) { d.script("write", EIO); }, FS_ERROR},
      {"EIO at the end of the tape",
       [](Drive const& d) {
         d.change([](TapeMedium& m) {
           m.capacity = 0;
           m.scripts.push_back({"write", EIO, 1, -1});
         });
       },
       FS_ERROR | FS_ENDVOLUME},
      {"offline", [](Drive const& d) { d.change([](TapeMedium& m) { m.online = false; }); }, FS_OFFLINE},
      {"offline at the end of the tape",
       [](Drive const& d) {
         d.change([](TapeMedium& m) {
           m.online = false;
           m.capacity = 0;
         });
       },
       FS_OFFLINE | FS_ENDVOLUME},
      {"other error", [](Drive const& d) { d.script("write", EINVAL); }, FS_OSHIT},
      {"short write", [](Drive const& d) { d.script("write", 0, 1, 2); }, FS_OSHIT},
  };
  char const block[4] = {'a', 'b', 'c', 'd'};
  for (Case const& c : cases) {
    Drive drive;
    int32_t status = 0;
    int32_t ident = openTape(drive.device, status);
    c.set(drive);
    // Clearing the log after the open leaves only the calls the write makes.
    drive.clearCalls();
    Read r = ctwrite(ident, block, 4);
    EXPECT_EQ(r.status, c.status) << c.name;
    std::string const fd = std::to_string(FsIdent::of(ident).unit);
    EXPECT_EQ(drive.calls("write").size(), 1u) << c.name;
    // The write must go straight from the caller's block: the call's prefix is compared with the
    // descriptor and the block's address.
    EXPECT_EQ(drive.calls("write")[0].substr(0, 7 + fd.size() + address(block).size()),
              "write " + fd + " " + address(block))
        << c.name;
    if (c.status == 0) {
      EXPECT_EQ(r.done, 4);
      // A complete write must not fetch the drive status, so no mtget call is logged.
      EXPECT_TRUE(drive.calls("mtget").empty());
      EXPECT_EQ(drive.contents(), std::vector<std::string>{"abcd"});
    }
    // The expected text keeps the literal x after the hex address.
    if (std::string(c.name) == "other error") {
      EXPECT_EQ(FsIdent::of(ident).errorText,
                formatted("Error 22 in FS_ctwrite. fd=%s nbytes=4 buf=%lxx", fd.c_str(),
                          static_cast<unsigned long>(reinterpret_cast<uintptr_t>(block))));
    }
    forgetTape(ident);
  }
}

TEST(FsTapeTransfer, EndOfDataCountersForStatusCallers) {
  Drive drive({"*", "*"});
  int32_t status = 0;
  // Opened for a status caller with fail mode 0, so fs_endchk_ returns actions and fs_endvol_
  // keeps FS_ENDVOLUME.
  int32_t ident = openTape(drive.device, status, "t", FS_STATUS, 0);
  FsTapeRecord& t = tape(ident);
  t.labelled = 0;
  // A nonzero starting action shows that fs_endchk_ resets it to 0.
  int32_t action = 7;
  status = 0;
  fs_endchk_(&ident, &action, &status);
  EXPECT_EQ(action, 0);
  // Two tape marks in a row, read from the medium.
  char buffer[8];
  int32_t done = 0;
  EXPECT_EQ(readAt(ident, 0, buffer, 8, done), FS_ENDFILE);
  // The second mark in a row reaches the end-of-data count and adds FS_ENDVOLUME.
  EXPECT_EQ(readAt(ident, 0, buffer, 8, done), FS_ENDFILE | FS_ENDVOLUME);
  EXPECT_EQ(t.fileMarks, 2);
  t.endOfTapeSeen = 0;  // the second mark told the end of the volume too; the counters alone are looked at here
  status = 0;
  // The first report of the end of data gives action -2 without FS_AFTEREND. The second call adds
  // FS_AFTEREND.
  fs_endchk_(&ident, &action, &status);
  EXPECT_EQ(action, -2);
  EXPECT_EQ(status, 0);
  fs_endchk_(&ident, &action, &status);
  EXPECT_EQ(action, -2);
  EXPECT_EQ(status, FS_AFTEREND);
  fs_twritend_(&ident, &status);  // a write starts the data again
  EXPECT_EQ(t.fileMarks, 0);
  status = 0;
  fs_endchk_(&ident, &action, &status);
  EXPECT_EQ(action, 0);

  status = FS_ENDVOLUME;
  fs_endvol_(&ident, &status);
  EXPECT_EQ(status, FS_ENDVOLUME);  // a status caller keeps it
  status = 0;
  fs_endchk_(&ident, &action, &status);
  // With end of tape seen, the action is -3. Reporting it again adds FS_AFTEREND.
  EXPECT_EQ(action, -3);
  EXPECT_EQ(status, 0);
  fs_endchk_(&ident, &action, &status);
  EXPECT_EQ(action, -3);
  EXPECT_EQ(status, FS_AFTEREND);
  // A negative endOfTapeSeen is cleared by fs_endvol_ when the status has no end of volume.
  t.endOfTapeSeen = -1;
  status = 0;
  fs_endvol_(&ident, &status);
  EXPECT_EQ(t.endOfTapeSeen, 0);
  EXPECT_EQ(t.endOfTapeReported, 0);
}

TEST(FsTapeTransfer, EndOfTapeForNormalCallersComesAsAfterEnd) {
  Drive drive({"x"});
  int32_t status = 0;
  int32_t ident = openTape(drive.device, status, "t", FS_READONLY);
  // ENXIO on a read reports end of volume.
  drive.script("read", ENXIO);
  char buffer[8];
  Read r = ctread(ident, buffer, 8);
  EXPECT_EQ(r.status, FS_ENDVOLUME);
  // A normal caller has the flag removed and learns of it from the next fs_endchk_ as FS_AFTEREND,
  // with action 0.
  fs_endvol_(&ident, &r.status);
  EXPECT_EQ(r.status, 0);
  int32_t action = 0;
  status = 0;
  fs_endchk_(&ident, &action, &status);
  EXPECT_EQ(action, 0);
  EXPECT_EQ(status, FS_AFTEREND);
  tape(ident).fileMarks = 2;  // normal callers learn the end of the data from the count alone
  status = 0;
  // With endOfTapeSeen cleared, a normal caller gets action 0 and no flag even at the mark count.
  tape(ident).endOfTapeSeen = 0;
  fs_endchk_(&ident, &action, &status);
  EXPECT_EQ(action, 0);
  EXPECT_EQ(status, 0);
}

TEST(FsTapeTransfer, ReadEntryPointCountsTapeMarks) {
  Drive drive({"abcde", "*", "fg", "*", "*"});
  // Runs once as a normal caller (-1) and once as a status caller (0) over the same medium,
  // rewound each time.
  for (int32_t failMode : {-1, 0}) {
    drive.change([](TapeMedium& m) { m.position = 0; });
    int32_t status = 0;
    int32_t ident = openTape(drive.device, status, "t", failMode == 0 ? FS_READONLY | FS_STATUS : FS_READONLY,
                             failMode);
    tape(ident).labelled = 0;
    char buffer[8];
    std::memset(buffer, 0x55, sizeof buffer);
    int32_t done = 0;
    drive.clearCalls();
    EXPECT_EQ(readAt(ident, 0, buffer, 8, done), FS_SUCCESS);
    EXPECT_EQ(done, 5);
    EXPECT_EQ(std::string(buffer, 8), std::string("abcde\0\0\0", 8));  // word-rounded: the rest of the word zero
    EXPECT_EQ(drive.calls("read").size(), 1u);
    EXPECT_NE(drive.calls("read")[0].find(" " + address(buffer) + " 8 -> 5 "), std::string::npos);
    // A normal caller sees each mark as success with done -1, while a status caller gets
    // FS_ENDFILE.
    int32_t const mark = failMode == -1 ? FS_SUCCESS : FS_ENDFILE;
    EXPECT_EQ(readAt(ident, 0, buffer, 8, done), mark);
    EXPECT_EQ(done, -1);
    EXPECT_EQ(readAt(ident, 0, buffer, 8, done), FS_SUCCESS);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(readAt(ident, 0, buffer, 8, done), mark);
    EXPECT_EQ(done, -1);
    EXPECT_EQ(readAt(ident, 0, buffer, 8, done), failMode == -1 ? FS_SUCCESS : FS_ENDFILE | FS_ENDVOLUME);
    EXPECT_EQ(done, -2);  // the second mark in a row ends the data
    // Only data blocks are counted: 5 + 2 bytes.
    EXPECT_EQ(tape(ident).bytes, 7);
    if (failMode == 0) {
      // A nonzero record number is refused before anything is read.
      EXPECT_EQ(readAt(ident, 3, buffer, 8, done), FS_BADRECNUM);
      EXPECT_EQ(FsIdent::of(ident).errorText, "Record number must be zero.");
    }
    forgetTape(ident);
  }
}

TEST(FsTapeTransfer, WriteEntryPointWritesBlocks) {
  Drive drive;
  int32_t status = 0;
  int32_t ident = openTape(drive.device, status, "t", FS_STATUS, 0);
  tape(ident).labelled = 0;
  // A mark count of 1 that the write must reset.
  tape(ident).fileMarks = 1;
  int32_t done = 0;
  EXPECT_EQ(writeAt(ident, 0, "abcd", 4, done), FS_SUCCESS);
  EXPECT_EQ(done, 4);
  EXPECT_EQ(tape(ident).fileMarks, 0);
  EXPECT_EQ(writeAt(ident, 0, "efgh", 4, done), FS_SUCCESS);
  EXPECT_EQ(drive.contents(), (std::vector<std::string>{"abcd", "efgh"}));
  EXPECT_EQ(tape(ident).bytes, 8);
  // A mode that the tape does not allow queues a finished placeholder.
  EXPECT_EQ(writeAt(ident, 0, "ijkl", 4, done, FS_ASYNC), FS_BADPARAM);
  // The refused asynchronous write still queues a finished dummy request.
  EXPECT_EQ(tape(ident).finished, 1);
  int32_t wait = 0;
  status = 0;
  // Waiting collects the refused request's status, and no third block reached the tape.
  fs_waitio_(&ident, &wait, &status);
  EXPECT_EQ(status, FS_BADPARAM);
  EXPECT_EQ(drive.contents().size(), 2u);
}
