#ifndef STORES_TRACE_SEGYSHOTFORMAT_H
#define STORES_TRACE_SEGYSHOTFORMAT_H

#include "stores/trace/SegyFormatBase.h"

// The fixed trace-header layout of shot-gather SEG-Y files, used when a
// store names no format file. Its fourteen attributes, in list order, with
// their offsets in the trace record: TRACE 240 (the samples, hFLOAT32), CMP
// 20, FFID 8, CHANNEL 12, SHOT.UNIQUE.ID 16, SHOT.RW.X 72, SHOT.RW.Y 76,
// RCVR.RW.X 80, RCVR.RW.Y 84, RCVR.LINE 197, RCVR.BIN 201, RCVR.UNIQUE.ID 201
// (the same bytes as RCVR.BIN), SEGY.REEL.COUNT 4 and CMP_NUMBER 24, all but
// TRACE 4-byte integers. The receiver line and bin lie unaligned in bytes
// that SEG-Y rev 0 leaves unassigned, where the files of this layout keep them.
class SegyShotFormat : public SegyFormatBase {
 public:
  SegyShotFormat();
  ~SegyShotFormat() override;

 protected:
  // The fourteen attributes, built anew on every call.
  std::list<Attribute> doGetAttributeList() const override;
  int doGetAttributeOffset(hUCString const& name) const override;
  DataType doGetSegyType(hUCString const& name) const override;
};

#endif
