#ifndef BASELIB_FS_FSDISK_H
#define BASELIB_FS_FSDISK_H

#include <cstdint>
#include <string>

#include "baselib/fs/FsIdent.h"

// Disk files of the file system: files of fixed-size records numbered from
// 1, stored as a header file (the MV header and one volume record per data
// volume) and data volumes (each with its DV header) spread over the site's
// disk areas, or as one plain file (FS_NOHEADER). The layouts:
//
//   MV header (256 bytes, 32-bit words in the writer's byte order)
//     0 magic 0x80000002   4 version 2   8 header length 256   12 record size
//     16 lockable   20 no-extend   24 fixed size   28 lowest record written
//     32 highest record written   36 records per volume   40 area code
//     44 volume record length 256   48 file name (128)   176 zero fill
//   volume record (256 bytes, the n-th at header length + (n-1) x length)
//     0 volume number   4 version 2   8 first record   12 last record
//     16 lowest record   20 volume name (128)
//   DV header (256 bytes at offset 0 of a data volume)
//     0 magic 0x80000001   4 version 2   8 header length (records start)
//     12 record size   16 lockable   20 no-extend   24 fixed size
//     28 first record   32 last record   36 volume number   40 lowest record
//     44 header file name (128)   172 zero fill
//
// Every routine takes the ident by reference and ORs its outcome into an FS
// status word; texts of failures go to the ident's error text.
//
//   int32_t option = FS_DISK | FS_CREATE | FS_STATUS, length = 400, size = 0, ident, status;
//   fs_open_(&option, name, &length, &size, &ident, &status, sizeof name);
//   fs_write_(&ident, &record, buffer, &bytes, &done, &sync, &status);
extern "C" {

// --- headers (Part of the format) -------------------------------------------------
void fs_readmvh_(int32_t* ident, int32_t* status);
void fs_writemvh_(int32_t* ident, int32_t* status);
int32_t FS_writemvh(int32_t ident, int32_t* status);
void fs_mvwrite_(int32_t* ident, int32_t* status);
void fs_dvhread_(int32_t* ident, int32_t* status);
void fs_dvhwrite_(int32_t* ident, int32_t* status);
// Version 1 to 2 of 256-byte images, in place.
void fs_mv1to2_(int32_t* header);
void fs_vr1to2_(int32_t* record);
void fs_dv1to2_(int32_t* header, int32_t* volumeNumber);
// Records per volume: FS_DVSIZE / record size (a record larger than a volume fails the call).
int32_t fs_rpv_(int32_t* recordSize);

// --- opening and closing ------------------------------------------------------------
void fs_opend_(int32_t* option, char const* name, int32_t* recordSize, int32_t* fileSize, int32_t* prepared,
               int32_t* status, int32_t* ident, int32_t nameLength);
void fs_nhopen_(int32_t* ident, int32_t* recordSize, int32_t* fileSize, int32_t* noExtend, int32_t* lock,
                int32_t* area, int32_t* status);
void fs_openmv_(int32_t* ident, char const* name, int32_t* status, int32_t nameLength);
void fs_mvcorrect_(int32_t* ident, char const* name, int32_t* status, int32_t nameLength);
void fs_makemv_(int32_t* ident, int32_t* noExtend, int32_t* fileSize, int32_t* recordSize, int32_t* lock,
                int32_t* area, int32_t* status);
void fs_makecache_(int32_t* ident);
void fs_dvopen_(int32_t* ident, int32_t* position, int32_t* status);
int32_t FS_dvopen(int32_t ident, int32_t position, int32_t* status);
void fs_dvcreate_(int32_t* ident, int32_t* firstRecord, int32_t* position, int32_t* status);
int32_t fs_nextvol_(int32_t* ident, int32_t* firstRecord, int32_t* status);
void fs_dvclose_(int32_t* ident, int32_t* status);
void fs_keepdv_(int32_t* ident);
void fs_dvall_(int32_t* ident, int32_t* position, int32_t* status);
void fs_closed_(int32_t* ident, int32_t* status);

// --- reading and writing ------------------------------------------------------------
void fs_readd_(int32_t* ident, int32_t* record, void* buffer, int32_t* bytes, int32_t* done, int32_t* options,
               int32_t* status);
void fs_writed_(int32_t* ident, int32_t* record, void const* buffer, int32_t* bytes, int32_t* done, int32_t* options,
                int32_t* status);
// The record check of a disk read: the record to read (0 gives the next).
int32_t fs_rrc_(int32_t* ident, int32_t* record, int32_t* actual, int32_t* bytes, int32_t* done, int32_t* status);
void fs_domvi_(int32_t* ident, int32_t* record, void* buffer, int32_t* bytes, int32_t* done, int32_t* status);
void fs_domvo_(int32_t* ident, int32_t* record, void const* buffer, int32_t* bytes, int32_t* done, int32_t* status);
// The position of the volume that holds the record; 0 for none.
int32_t fs_whichv_(int32_t* ident, int32_t* record);
int32_t FS_whichv(int32_t ident, int32_t record);
void fs_firstvol_(int32_t* ident, int32_t* record, int32_t* bytes, int32_t* status);
void fs_forward_(int32_t* ident, int32_t* toRecord, int32_t* status);
void fs_backward_(int32_t* ident, int32_t* toRecord, int32_t* status);
void fs_padout_(int32_t* ident, int32_t* record, void const* buffer, int32_t* bytes, int32_t* status);
void fs_roundoff_(int32_t* ident, int32_t* status);
void fs_written_(int32_t* ident, int32_t* first, int32_t* last);
void fs_fromcache_(int32_t* ident, int32_t* record, void* buffer, int32_t* bytes, int32_t* done, int32_t* status);
// 64-bit values held as two words, low word first.
void fs_64add_(int32_t* value, int32_t* n);
void fs_64set_(int32_t* value, int32_t* low, int32_t* high);
void fs_64split_(int32_t* value, int32_t* low, int32_t* high);
void fs_64max_(int32_t* result, int32_t* a, int32_t* b);

// --- removing, renaming, sizes ------------------------------------------------------
void fs_unlink_(int32_t* ident, int32_t* status);
void fs_remove_(char const* name, int32_t* type, int32_t* status, int32_t nameLength);
int32_t FS_remove(char const* name, int32_t type, int32_t* status);
void fs_rmmv_(char const* name, int32_t* status, int32_t nameLength);
void fs_rename_(char const* oldName, char const* newName, int32_t* status, int32_t oldLength, int32_t newLength);
int32_t FS_rename(char const* oldName, char const* newName, int32_t* status);
void fs_chgvol_(char const* newName, char const* oldVolume, char* newVolume, int32_t newNameLength,
                int32_t oldVolumeLength, int32_t newVolumeLength);
void fs_mvdv_(char const* oldVolume, char const* newVolume, int32_t* status, int32_t oldLength, int32_t newLength);
int32_t fs_fsize64_(int32_t* ident, char const* name, int32_t* high, int32_t nameLength);
void fs_expand_(int32_t* ident, int32_t* record, int32_t* bytes, int32_t* status);
void fs_highrec_(int32_t* ident, int32_t* record, int32_t* flag);

// --- record helpers -----------------------------------------------------------------
void fs_prec_(int32_t* ident, int32_t* record, int32_t* wide, int32_t* status);
void fs_pad_(void* buffer, int32_t* bytes);
void fs_fixnread_(int32_t* ident, int32_t* count, int32_t* status);
void fs_wrc_(int32_t* ident, int32_t* record, int32_t* recordOut, int32_t* bytes, int32_t* done, int32_t* status);
void fs_partialrd_(int32_t* ident, int32_t* offset, int32_t* bytes, int32_t* first, int32_t* last, void* buffer,
                   int32_t* done, int32_t* status);
}

namespace FsDisk {
// Why the DV header image dv (this host's order, version 2) shows a volume
// that the file does not own: a header length that is not the format's, or
// another owner (the header file's name as the MV header records it) or
// volume number than the volume record's; empty when the volume is the file's.
std::string volumeOwnerProblem(FsDiskRecord const& d, FsDiskRecord::Volume const& v, int32_t const* dv);
// The same check of the DV header read from the volume's file (not through
// the ident), magic and version first; empty when the volume is the file's.
std::string foreignVolume(FsDiskRecord const& d, FsDiskRecord::Volume const& v);
// The name of a volume after its header file was renamed to newName.
std::string changedVolumeName(std::string const& newName, std::string const& oldVolume);
// The text of a 128-byte field of an image at a byte offset, without trailing blanks.
std::string textOf(int32_t const* image, int32_t offset);
// Puts a text into a 128-byte field of an image, blank-padded.
void putText(int32_t* image, int32_t offset, std::string const& text);
// Writes zeros over [from, to) of the descriptor in pieces; whole pieces, or
// only the last byte of each piece (and of the range) when sparse.
void writeZeros(int32_t ident, int fd, int64_t from, int64_t to, bool sparse, int64_t piece, int32_t& status,
                int64_t& reached);
}  // namespace FsDisk

#endif
