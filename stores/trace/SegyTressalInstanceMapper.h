#ifndef STORES_TRACE_SEGYTRESSALINSTANCEMAPPER_H
#define STORES_TRACE_SEGYTRESSALINSTANCEMAPPER_H

#include "utility/hInstanceMapper.h"

// The instance mapping of blocked SEG-Y files (extension "dsegy"): behind the
// usual 3600 bytes of textual and binary header the trace records lie in
// equal blocks, each a 2048-byte block header followed by a fixed number of
// trace records (a 240-byte trace header and the samples). Instances are the
// traces numbered 1, 2, 3 ... across the blocks.
//
// Two block layouts are known: blocks of one trace less than the binary
// header's data traces per record (D - 1), and blocks of all D traces,
// which a file has when its size fits them exactly and not the first. The conversions turn instance ranges
// into runs that lie inside one block, each with its count and the byte
// positions (0-based) of its first and last trace record, so that a run is
// read in one read of (last - first + trace length) bytes at first:
//
//   SegyTressalInstanceMapper mapper;
//   mapper.calculateNBlocks(name, fileSize, header.getNumberDataTracesPerRecord(), traceLength);
//   SegyTressalInstanceMapper::MappedRanges runs;
//   for (auto const& run : mapper.convert(first, last, runs)) read(run.first, run.count * traceLength);
class SegyTressalInstanceMapper : public hInstanceMapper<long long> {
 public:
  // Bytes before the first block, and of each block header.
  static const long long FILE_HEADER_LENGTH;
  static const long long BLOCK_HEADER_LENGTH;

  // Not usable before calculateNBlocks (the conversions refuse).
  SegyTressalInstanceMapper();
  ~SegyTressalInstanceMapper() override;

  // Works out the block layout of a file of fileSize bytes from the data
  // traces per record of its binary header and its trace record length in
  // bytes. Blocks of D - 1 traces, unless the size fits blocks of D traces
  // exactly and not those of D - 1 (or D is 1). Only whole blocks are
  // counted: a partial last block is reported with its size ("... is
  // either incomplete or corrupt ...", not fatal) and left unread. Fatal
  // for fewer than one data trace per record, a trace length below 240
  // bytes, and a file of more traces than instance numbers can count.
  void calculateNBlocks(char const* fileName, long long fileSize, long long dataTracesPerRecord,
                        long long traceLength);

  long long getNBlocks() const;
  long long getTracesPerBlock() const;
  long long getTraceLength() const;
  // Bytes per block: its header and its trace records.
  long long getRecordLength() const;
  // The number of traces, all of which lie inside the file.
  unsigned int getNInstances() const;

 protected:
  // Splits every range at the block ends; a range whose first is after its
  // last adds nothing. Fatal before calculateNBlocks and for instance 0.
  MappedRanges& doConvert(Ranges const& ranges, MappedRanges& out) override;

 private:
  // The byte position of the trace record of an instance (from 1).
  long long myPosition(long long instance) const;

  long long myNBlocks;
  long long myTracesPerBlock;
  long long myTraceLength;
  long long myRecordLength;
  unsigned int myNInstances;
};

#endif
