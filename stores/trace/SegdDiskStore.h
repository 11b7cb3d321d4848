#ifndef STORES_TRACE_SEGDDISKSTORE_H
#define STORES_TRACE_SEGDDISKSTORE_H

#include <list>
#include <map>
#include <vector>

#include "baselib/base/FS.h"
#include "stores/trace/FlatTraceStore.h"
#include "model/KeyList.h"
#include "stores/trace/SegdGeneralHeader.h"
#include "utility/hFilename.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hUCString.h"

class RecordBuffer;
class StoreDescription;

// A read-only store over one SEG-D disk file of demultiplexed traces in
// sample format 8015 (20-bit binary) or 8058 (32-bit IEEE): each trace
// record is one instance, numbered from 1 in file order. Its attributes are
// FFID, CHANNELSET and TRACENUMBER (decoded from each trace header),
// CHANNEL (the instance number), SEQUENCE (listed, not readable) and TRACE
// (the samples, one 0.0 added behind them); its keys are FFID and CHANNEL,
// one key list shared by every SEG-D store of the process.
//
//   SegdDiskStore store(hHandle<Project>());
//   store.open(description);                 // a flat-file description
//   Attribute trace = store.getAttribute("TRACE");
//   store.read(trace, 1, store.getNInstances());
//
// Samples per trace are the record length over the sample interval of the
// general header (the record length itself when the header gives no
// interval). Files named "*.dsegd", and files whose size shows it, hold a
// 2048-byte block between the headers and the first trace record. The store
// keeps the last window of trace records it read and serves reads inside it
// without touching the file. Everything that would write is refused by
// DiskStore. One thread at a time.
class SegdDiskStore : public FlatTraceStore {
 public:
  explicit SegdDiskStore(hHandle<Project> project);
  ~SegdDiskStore() override;

  // Opens the flat file of the description; fatal unless it is a flat file.
  void open(StoreDescription const& description);
  // Opens the file (closing one held before) and reads its general header;
  // fatal for a file that cannot be opened, is shorter than a general
  // header or has a format other than 8015 and 8058. A size that leaves a
  // partial record is reported (not fatal) and the whole records are kept.
  void open(hFilename const& file) override;
  using DiskStore::open;

  unsigned int getNInstances() const override;
  // Samples per trace (without the 0.0 TRACE adds).
  int getLength() const;
  // "seismic", "segddisk", 1.
  hLCString getClass() const override;
  hLCString getSubClass() const override;
  int getVersion() const override;
  // Closes the file and drops the general header; attributes, count and
  // record window stay.
  void close() override;

  // The shared key list: FFID, CHANNEL.
  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;

  // Fills values (whose name selects the attribute) with instances first to
  // last; fatal for a range outside 1 .. getNInstances() and for SEQUENCE.
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  // The listed instances, in list order; every element must lie in
  // 1 .. getNInstances(). A gapless ascending run reads as a range.
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  using DiskStore::read;

 private:
  void myOpen(hFilename const& file);
  void myCreateBinaryHeader();
  void myBuildAttributeList();
  void myGetNInstances();
  // Byte offset of the first trace record.
  long long myDataOffset() const;
  // Writes the values of the instances (instance k's record is record k of
  // the window's records for the instances, in order) into values.
  void myExtractData(Attribute& values, std::vector<unsigned int> const& instances, char const* origin) const;

  unsigned int myNInstances;
  int mySamplesPerTrace;
  int myRecordSize;
  bool myIsBlocked;
  hHandle<SegdGeneralHeader> myGeneralHeader;
  hHandle<RecordBuffer> myRecordBuffer;
};

#endif
