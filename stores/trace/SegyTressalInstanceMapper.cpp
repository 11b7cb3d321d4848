/*
 * Turns a blocked SEG-Y file's size, data traces per record and trace length into a block layout,
 * then maps trace numbers from 1 to the byte offsets of their trace records. calculateNBlocks must
 * run first: it sets traces per block, trace length and block length, which myPosition and
 * doConvert read. doConvert refuses while the block length is still 0. It walks each instance
 * range block by block, so a run never spans a block header.
 */
#include "stores/trace/SegyTressalInstanceMapper.h"

#include <algorithm>
#include <climits>

#include "utility/Message.h"
#include "utility/hString.h"

const long long SegyTressalInstanceMapper::FILE_HEADER_LENGTH = 3600;
const long long SegyTressalInstanceMapper::BLOCK_HEADER_LENGTH = 2048;

namespace {

// Origin given with every report made while working out the layout.
char const* const countOrigin = "SegyTressalInstanceMapper::calculateNBlocks";

// A trace record is at least its trace header.
const long long traceHeaderLength = 240;

}  // namespace

SegyTressalInstanceMapper::SegyTressalInstanceMapper()
    : myNBlocks(0), myTracesPerBlock(0), myTraceLength(0), myRecordLength(0), myNInstances(0) {}

SegyTressalInstanceMapper::~SegyTressalInstanceMapper() = default;

void SegyTressalInstanceMapper::calculateNBlocks(char const* fileName, long long fileSize,
                                                 long long dataTracesPerRecord, long long traceLength) {
  long long const d = dataTracesPerRecord;
  long long const t = traceLength;
  if (d < 1 || d > INT_MAX) {
    Message::fatal(countOrigin, 0, "The file '%s' has %s data traces per record; a blocked file needs at least one.",
                   fileName, hString::number(d).c_str());
  }
  // The upper bound lets t pass through the int cast that the size reports below print with %d.
  if (t < traceHeaderLength || t > INT_MAX) {
    Message::fatal(countOrigin, 0, "The file '%s' cannot have trace records of %s bytes.",
                   fileName, hString::number(t).c_str());
  }
  // Negative when the file is shorter than its file header; such a file gets no blocks.
  long long const data = fileSize - FILE_HEADER_LENGTH;

  // Blocks of D - 1 traces, the layout the binary header describes, unless
  // the size fits blocks of all D traces exactly (or D - 1 is no layout).
  // A size that fits neither is a file of the first layout with a partial
  // last block: its whole blocks are read and the tail is reported, never
  // re-read with blocks of another size, which would take block headers
  // for traces.
  long long const shortLength = (d - 1) * t + BLOCK_HEADER_LENGTH;
  // With D = 10 and T = 4240, short blocks are 40208 bytes and whole blocks 44448; data of 3 *
  // 40208 bytes fits only the short layout, so blocks hold 9 traces.
  long long const wholeLength = d * t + BLOCK_HEADER_LENGTH;
  bool const fitsShort = d > 1 && data >= 0 && data % shortLength == 0;
  bool const fitsWhole = data >= 0 && data % wholeLength == 0;
  long long perBlock = d - 1;
  long long recordLength = shortLength;
  // D == 1 always takes whole blocks, since fitsShort is false then and blocks of 0 traces are no
  // layout.
  if (d == 1 || (!fitsShort && fitsWhole)) {
    perBlock = d;
    recordLength = wholeLength;
  }
  // Integer division keeps only whole blocks: data of 121324 = 3 * 40208 + 700 bytes gives 3
  // blocks and a 700-byte tail.
  long long const nBlocks = data > 0 ? data / recordLength : 0;
  long long const expected = nBlocks * recordLength + FILE_HEADER_LENGTH;
  // Reached for a tail and for a file shorter than its header; a size of 1000 gives data -2600, no
  // blocks and no tail, so the shorter report is made. Both reports are errors, so the whole
  // blocks are still stored.
  if (expected != fileSize) {
    long long const tail = data > 0 ? data - nBlocks * recordLength : 0;
    hString const size = hString::number(fileSize), whole = hString::number(expected);
    if (tail > 0)
      Message::error(countOrigin, 0,
                     "The file '%s' is either incomplete or corrupt.\nFilesize is %s bytes but we expect %s when the "
                     "tracelength is %d\nThe last %s bytes do not make a whole block of %s traces and are not read.",
                     fileName, size.c_str(), whole.c_str(), static_cast<int>(t), hString::number(tail).c_str(),
                     hString::number(perBlock).c_str());
    else
      Message::error(countOrigin, 0,
                     "The file '%s' is either incomplete or corrupt.\nFilesize is %s bytes but we expect %s when the "
                     "tracelength is %d",
                     fileName, size.c_str(), whole.c_str(), static_cast<int>(t));
  }
  long long const nInstances = nBlocks * perBlock;
  // myNInstances is unsigned int, so a count above UINT_MAX cannot be held.
  if (nInstances > static_cast<long long>(UINT_MAX)) {
    Message::fatal(countOrigin, 0, "The file '%s' holds %s traces, more than instance numbers can count.", fileName,
                   hString::number(nInstances).c_str());
  }

  // Assigned only after every check; when a fatal report ends the call, the block length stays 0
  // and conversions keep refusing.
  myNBlocks = nBlocks;
  myTracesPerBlock = perBlock;
  myTraceLength = t;
  myRecordLength = recordLength;
  myNInstances = static_cast<unsigned int>(nInstances);
}

long long SegyTressalInstanceMapper::getNBlocks() const { return myNBlocks; }
long long SegyTressalInstanceMapper::getTracesPerBlock() const { return myTracesPerBlock; }
long long SegyTressalInstanceMapper::getTraceLength() const { return myTraceLength; }
long long SegyTressalInstanceMapper::getRecordLength() const { return myRecordLength; }
unsigned int SegyTressalInstanceMapper::getNInstances() const { return myNInstances; }

long long SegyTressalInstanceMapper::myPosition(long long instance) const {
  // Instance 10 with 9 traces a block: block 1, trace 0, at 3600 + 40208 + 2048 = 45856.
  long long const block = (instance - 1) / myTracesPerBlock;
  long long const trace = (instance - 1) % myTracesPerBlock;
  return FILE_HEADER_LENGTH + block * myRecordLength + BLOCK_HEADER_LENGTH + trace * myTraceLength;
}

SegyTressalInstanceMapper::MappedRanges& SegyTressalInstanceMapper::doConvert(Ranges const& ranges,
                                                                              MappedRanges& out) {
  // A block length of 0 marks a mapper with no layout yet; without this check the divisions below
  // would divide by myTracesPerBlock, which is also 0 then.
  if (myRecordLength == 0) {
    Message::fatal("SegyTressalInstanceMapper::doConvert", 0,
                   "Record byte length is not set, object not properly initialised!");
  }
  for (auto const& range : ranges) {
    long long current = range.first;
    long long const last = range.second;
    // Only a non-empty range that starts at 0 is refused; a range whose first is after its last
    // adds nothing anyway.
    if (current == 0 && last >= current) {
      Message::fatal("SegyTressalInstanceMapper::doConvert", 0,
                     "Instance 0 has no position: instances are numbered from 1.");
    }
    while (current <= last) {
      long long const block = (current - 1) / myTracesPerBlock;
      // end is the last instance of current's block or of the range, whichever comes first: range
      // 8..11 with 9 traces a block gives runs 8..9 and 10..11, of 2 traces each.
      long long const end = std::min((block + 1) * myTracesPerBlock, last);
      out.push_back({static_cast<unsigned int>(end - current + 1), myPosition(current), myPosition(end)});
      current = end + 1;
    }
  }
  return out;
}
