#ifndef STORES_TRACE_YSTGIO_H
#define STORES_TRACE_YSTGIO_H

#include <cstdint>
#include <vector>

// The engine of the blocked trace files: a process-wide table of 255 units
// (0 to 254), each an open file with its layout, one block buffer and the
// record it touched last. Files are fixed-length trace records (64 header
// words, then the samples in the file's data format) grouped into blocks,
// in file format 2 (plain blocks, optionally behind a text header) or 1
// (control-word blocks behind a 38-byte file header and label blocks), in
// either byte order. Records in memory are 64 header words followed by the
// samples as 32-bit floats; the engine converts them to and from the file's
// data format (1 16-bit integers, 2 binary gain, 3 IBM floats, 7, 5 and 21
// IEEE floats, 17 and 18 the 8-bit floating codings, 19 offset bytes).
//
//   int32_t unit = Ystgcreate("line7.trc", 2, 21, 0);
//   Ystgwrite(unit, 0, 0, record);               // the next record
//   Ystgclose(unit, 1);
//   unit = Ystgopen("line7.trc", 0);
//   while (Ystgread(unit, 0, 0, record) == 1) ...
//
// A written record reaches the file when another block is needed, when the
// blocking factor changes and at close. File access goes through the
// POSIX-shaped file interface over the file system; positions are 64-bit.
// Diagnostics go to standard error. One thread at a time: the table, the
// scratch image and the default blocking factor are process-wide, unlocked.
extern "C" {

// Creates (or empties) the file in file format 1 or 2 (any other: 2), with
// the data format (below 1: 7; 5: 21) and blocking factor (below 1: the
// default): the unit, or -1. A name that a unit holds gives that unit, the
// file untouched.
int32_t Ystgcreate(char const* name, int32_t fileFormat, int32_t dataFormat, int32_t blockingFactor);
// Opens the file read-write (else read only) and recognises its layout: the
// unit; -2 it cannot be opened; -3 its format is not recognised. A name that
// a unit holds gives that unit.
int32_t Ystgopen(char const* name, int32_t blockingFactor);
// Ystgopen, then record 1 read into header with words words (0: 64); words
// becomes the record's sample count + 64 and the unit is left before record
// 1: 0, or -1 (the unit stays open when the record could not be read).
int32_t Ystggetfil(int32_t* unit, char const* name, int32_t* header, int32_t* words, int32_t blockingFactor);
// Writes out what is buffered, closes the file and frees the unit; without
// keep, deletes the file: 0; -1 the deletion or the write-out failed (the
// unit is free all the same); 1 unit not in use; 3 unit outside 0 to 254.
int32_t Ystgclose(int32_t unit, int32_t keep);
// Reads record (0: the one after the last accessed) into destination, words
// words of it (0: all; never more than the record holds): 1 read; 0 the
// record lies beyond the last or past the file's data; -1 an error.
int32_t Ystgread(int32_t unit, int32_t record, int32_t words, int32_t* destination);
// Ystgread, word 10 delivered as stored.
int32_t Ystgread_wrnet(int32_t unit, int32_t record, int32_t words, int32_t* destination);
// Reads count records from record first: the 64 header words of each, as
// Ystgread gives them, to headers + k * headerStride bytes (k from 0) and,
// when samples is not null, nSamples samples of each as floats to samples +
// k * sampleStride bytes (those of the record's sample count, zeros after
// them). Plain blocks are read several at a time. The records read (fewer
// at the last record or the end of the file's data; 0 for none), or -1 on
// an error; the unit is left at the last record read.
int32_t Ystgreadrun(int32_t unit, int32_t first, int32_t count, unsigned char* headers, int64_t headerStride,
                    unsigned char* samples, int64_t sampleStride, int32_t nSamples);
// Writes record (0: the next) from source, words words of it (0 or more
// than it holds: all) into the block buffer: 0, or -1 (unit not writable,
// no sample count, a failed write-out of the previous block, or a data
// format without a coding).
int32_t Ystgwrite(int32_t unit, int32_t record, int32_t words, int32_t const* source);
// The number of records in the file (those still buffered not counted), -1
// for a unit not in use.
int32_t Ystggetnor(int32_t unit);
// The highest record number, or -1.
int32_t Ystggethrn(int32_t unit);
// The file and data format; both -1 for a unit not in use.
void Ystggetunitinfo(int32_t unit, int32_t* fileFormat, int32_t* dataFormat);
// The pending blocking factor (handed out once), else the records per
// block of the layout, else -1.
int32_t Ystggetbf(int32_t unit);
// Sets the pending blocking factor (below 1: the default) and returns it;
// -1 for a unit outside 0 to 254.
int32_t Ystgsetbf(int32_t unit, int32_t blockingFactor);
// Sets the default blocking factor (below 1: 256); the previous one.
int32_t Ystgsetdefbf(int32_t blockingFactor);
// Re-blocks a file-format-2 unit (format 1 keeps its blocks): the previous
// blocking factor, or -1 (a failed write-out or re-read).
int32_t Ystgnewbf(int32_t unit, int32_t blockingFactor);
// The sample count of a trace header (words 8 and 9), or -1.
int32_t Ystggetnos(int32_t const* header);
// The data format a trace header records in the file format.
int32_t Ystggetdf(int32_t fileFormat, int32_t const* header);
// The lowest unit in use holding exactly this name, or -1.
int32_t Ystgfntounit(char const* name);
}

namespace Ystg {

// Units in the table.
constexpr int32_t UNITS = 255;
// Bytes of the scratch image of a file's start.
constexpr int32_t SCRATCH = 8192;

// One unit of the table.
struct Unit {
  char stgfn[256] = {};  // the file name
  int32_t stgfree = 0;   // 1 in use
  int32_t stgswap = 0;   // non-zero: the file is in the other byte order
  int32_t stgbf = 0;     // pending blocking factor
  int32_t stgfd = 0;     // file-interface handle
  int32_t stgrw = 0;     // 1 read only, 2 read-write
  int32_t stgcbhrw = 0;  // highest record written into the buffer since it was written out
  int32_t stgff = 0;     // file format
  int32_t stgdf = 0;     // data format
  int32_t stglra = 0;    // last record accessed, whose block the buffer holds
  int32_t stghrn = 0;    // highest record number
  int32_t stgfhl = 0;    // file header length
  int32_t stgfcwl = 0;   // leading control word length
  int32_t stglcwl = 0;   // trailing control word length
  int32_t stgbl = 0;     // block length
  int32_t stgbhl = 0;    // block header length
  int32_t stgrl = 0;     // record length
  std::vector<int32_t> stgbp;  // the block buffer; empty when there is none
};

// The unit when it is in use, else null.
Unit* unitInUse(int32_t unit);
// Records per block of the unit's layout (0 while it is not fixed).
int32_t recordsPerBlock(Unit const& u);
// The scratch image of SCRATCH bytes.
unsigned char* scratchImage();
// Reads up to count bytes at the handle's position, repeating short reads:
// the bytes read, or -1.
int32_t readFully(int32_t handle, void* buffer, int32_t count);

}  // namespace Ystg

#endif
