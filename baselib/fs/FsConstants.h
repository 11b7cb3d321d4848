#ifndef BASELIB_FS_FSCONSTANTS_H
#define BASELIB_FS_FSCONSTANTS_H

#include <cstdint>

// The vocabulary of the base library's file system: object types, the bits
// of the option word and of the status word, the about codes of the property
// query and setter, and the routine codes recorded on an ident.
namespace Fs {

// Object types: the low three bits of an option word.
constexpr int32_t FS_FORTRAN = 1;
constexpr int32_t FS_C = 2;
constexpr int32_t FS_DISK = 3;
constexpr int32_t FS_TAPE = 4;
constexpr int32_t FS_TIMAGE = 5;
constexpr int32_t FS_VLR = 6;
constexpr int32_t typeMask = 7;

// Option bits common to all types.
constexpr int32_t FS_CREATE = 0x100;
constexpr int32_t FS_DELETE = 0x200;
constexpr int32_t FS_STATUS = 0x400;
constexpr int32_t FS_READONLY = 0x800;
constexpr int32_t FS_KEEP = 0x1000;

// Option bits by type (one bit means different things for different types).
constexpr int32_t FS_UNFORMATTED = 0x2000;  // Fortran
constexpr int32_t FS_APPEND = 0x4000;
constexpr int32_t FS_PRINT = 0x8000;
constexpr int32_t FS_DIRECT = 0x10000;  // Fortran direct access
constexpr int32_t FS_SYNC = 0x2000;     // disk, tape, VLR
constexpr int32_t FS_ASYNC = 0x4000;
constexpr int32_t FS_LOCK = 0x8000;  // disk
constexpr int32_t FS_NOEXTEND = 0x10000;
constexpr int32_t FS_NOHEADER = 0x20000;
constexpr int32_t FS_DATA = 0x40000;
constexpr int32_t FS_SPOOL = 0x80000;
constexpr int32_t FS_SCR = 0x100000;
constexpr int32_t FS_ZERO = 0x200000;
constexpr int32_t FS_CACHE = 0x400000;
constexpr int32_t FS_BYPASS = 0x800000;
constexpr int32_t FS_NEARLINEAREA = 0x4000000;  // the nearline "area" of space requests
constexpr int32_t FS_OVERRUN_OPTION = 0x8000;   // tape and VLR
constexpr int32_t FS_NORETRY = 0x10000;
constexpr int32_t FS_NOREWIND = 0x20000;
constexpr int32_t FS_NOUNLOAD = 0x40000;
constexpr int32_t FS_ROUND = 0x80000;
constexpr int32_t FS_800 = 0x100000;
constexpr int32_t FS_1600 = 0x200000;
constexpr int32_t FS_6250 = 0x400000;
constexpr int32_t FS_CARTRIDGE = 0x800000;
constexpr int32_t FS_LODENSITY = 0x1000000;
constexpr int32_t FS_HIDENSITY = 0x2000000;
constexpr int32_t FS_SQUARE = 0x4000000;
constexpr int32_t FS_NOLABEL = 0x8000000;
constexpr int32_t FS_LABEL = 0x10000000;
constexpr int32_t FS_3490 = 0x20000000;
constexpr int32_t FS_3590 = 0x40000000;
constexpr int32_t FS_3590E = 0x60000000;
constexpr int32_t FS_DLT = 0x04800000;
constexpr int32_t FS_DLT4000 = 0x24000000;
constexpr int32_t FS_DLT7000 = 0x44000000;
constexpr int32_t FS_DLT8000 = 0x04080000;
constexpr int32_t FS_SDLT600 = 0x64800000;
constexpr int32_t FS_LTO = 0x60080000;
constexpr int32_t FS_LTO2 = 0x60800000;
constexpr int32_t FS_LTO3 = 0x64000000;
constexpr int32_t FS_3592 = 0x20080000;
// The option bit of a read or write that says the record is a 64-bit pair.
constexpr int32_t FS_POSITION64 = 0x10000;

// Status bits.
constexpr int32_t FS_SUCCESS = 0x1;
constexpr int32_t FS_PROTECTED = 0x2;
constexpr int32_t FS_INUSE = 0x4;
constexpr int32_t FS_BADNAME = 0x8;
constexpr int32_t FS_NOTFOUND = 0x10;
constexpr int32_t FS_ERROR = 0x20;
constexpr int32_t FS_BADPARAM = 0x40;
constexpr int32_t FS_OSHIT = 0x80;
constexpr int32_t FS_NOSPACE = 0x100;
constexpr int32_t FS_CANTUSE = 0x200;
constexpr int32_t FS_BADRECNUM = 0x400;
constexpr int32_t FS_ENDVOLUME = 0x800;
constexpr int32_t FS_AFTEREND = 0x1000;
constexpr int32_t FS_PARITY = 0x2000;
constexpr int32_t FS_OFFLINE = 0x4000;
constexpr int32_t FS_OVERRUN = 0x8000;
constexpr int32_t FS_NOASYNC = 0x10000;
constexpr int32_t FS_BEFOREBEG = 0x20000;
constexpr int32_t FS_ENDFILE = 0x40000;
constexpr int32_t FS_MUSTWAIT = 0x80000;
constexpr int32_t FS_NOTLOCK = 0x100000;
constexpr int32_t FS_BEGVOLUME = 0x200000;
constexpr int32_t FS_ABORT = 0x400000;
constexpr int32_t FS_CHANGED = 0x800000;
constexpr int32_t FS_CONTINUE = 0x1000000;
constexpr int32_t FS_USERREPLY = 0x2000000;
constexpr int32_t FS_ABORTTAPE = 0x4000000;
constexpr int32_t FS_LOST = 0x8000000;
constexpr int32_t FS_NONEARLINE = 0x10000000;

// About codes of fs_getinfo_ and fs_setinfo_.
constexpr int32_t FS_ACCESS = 1;
constexpr int32_t FS_RECLEN = 2;
constexpr int32_t FS_OPTIONS = 3;
constexpr int32_t FS_FAILMODE = 4;
constexpr int32_t FS_SIZE = 5;
constexpr int32_t FS_EXISTS = 6;
constexpr int32_t FS_UNIT = 7;
constexpr int32_t FS_RESIDENT = 8;
constexpr int32_t FS_DRIVENAME = 9;
constexpr int32_t FS_POSITION = 10;
constexpr int32_t FS_DRIVEUNIT = 12;
constexpr int32_t FS_FIXOPTS = 15;
constexpr int32_t FS_SCRATCHDIRS = 21;
constexpr int32_t FS_DATADIRS = 22;
constexpr int32_t FS_PARTNO = 23;
constexpr int32_t FS_TAPENAME = 24;
constexpr int32_t FS_PREVIOUS = 25;
constexpr int32_t FS_NEXT = 26;
constexpr int32_t FS_LASTSTATUS = 27;
constexpr int32_t FS_NOREADCACHE = 28;
constexpr int32_t FS_KEEPOPEN = 29;
constexpr int32_t FS_KEEPSTATS = 30;
constexpr int32_t FS_MATCHES = 31;
constexpr int32_t FS_DIRECTORY = 32;
constexpr int32_t FS_VOLUMES = 34;
constexpr int32_t FS_DEVICE = 35;
constexpr int32_t FS_MAXRECLEN = 37;
constexpr int32_t FS_TAPENDEOF = 39;
constexpr int32_t FS_NOBYTESWAP = 40;
constexpr int32_t FS_DATASPACE = 41;
constexpr int32_t FS_PARTIALBUF = 46;
constexpr int32_t FS_REMOTEBUF = 47;
constexpr int32_t FS_OWNER = 48;

// Routine codes recorded on an ident (fs_finish_).
constexpr int32_t FS_openCode = 1;
constexpr int32_t FS_writeCode = 2;
constexpr int32_t FS_readCode = 3;
constexpr int32_t FS_waitCode = 4;
constexpr int32_t FS_getinfoCode = 10;
constexpr int32_t FS_setinfoCode = 11;
constexpr int32_t FS_closeCode = 13;
constexpr int32_t FS_lockitCode = 15;
constexpr int32_t FS_unlockitCode = 16;
constexpr int32_t FS_partialrCode = 28;

// Disk areas: area codes of the multi-volume header and the root's lists.
constexpr int32_t areaData = 1;
constexpr int32_t areaSpool = 2;
constexpr int32_t areaScratch = 3;
constexpr int32_t areaNearline = 4;

// Ident tables of the root, by the element numbers that name them.
constexpr int32_t tableDisk = 6;
constexpr int32_t tableTape = 9;
constexpr int32_t tableFortran = 12;
constexpr int32_t tableC = 15;
constexpr int32_t tableVlr = 18;
constexpr int32_t tableRemote = 106;

// Directory lists of the root, by the element numbers that name them.
constexpr int32_t listData = 58;
constexpr int32_t listSpool = 59;
constexpr int32_t listScratch = 60;
constexpr int32_t listNearlineHosts = 61;
constexpr int32_t listFileNearline = 43;

constexpr int32_t optimalTransfer = 65536;

}  // namespace Fs

#endif
