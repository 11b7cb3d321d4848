#ifndef STORES_TRACE_SEGYDISKSTORE_H
#define STORES_TRACE_SEGYDISKSTORE_H

#include <memory>
#include <vector>

#include "model/KeyList.h"
#include "stores/trace/FlatTraceStore.h"
#include "stores/trace/SegyBinaryHeader.h"
#include "stores/trace/SegyFormatBase.h"
#include "stores/trace/SegyTressalInstanceMapper.h"
#include "utility/hFilename.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

class RecordBuffer;
class StoreDescription;

// A read-only store over one SEG-Y disk file: each trace is one instance
// (numbered from 1 in file order), the attributes are the trace-header words
// a trace-header layout names plus "TRACE", the samples. The layout is the
// fixed shot layout, or a format file (".syf") named by the description or
// lying beside the data file. Files named "*.dsegy" hold their traces in
// blocks behind 2048-byte block headers and are read through the blocked
// instance mapping; only gapless runs of instances can be read from them.
//
//   SegyDiskStore store(hHandle<Project>());
//   store.open(description);                 // a flat-file description
//   Attribute trace = store.getAttribute("TRACE");
//   store.read(trace, 1, store.getNInstances());
//
// The store holds the last window of trace records it read and serves reads
// inside it without touching the file; a range is one file read (one per
// block part for blocked files). Values are converted in place to each
// attribute's type (IBM samples of format 1 to IEEE). Everything that would
// write is refused by DiskStore. One thread at a time: reads change the
// record window although they are const.
class SegyDiskStore : public FlatTraceStore {
 public:
  // An unopened store bound to the project (an empty handle for flat files).
  explicit SegyDiskStore(hHandle<Project> project);
  ~SegyDiskStore() override;

  // Opens the flat file of the description: fatal unless it is a flat file;
  // the layout is the description's format spec, else "<file>.syf" when it
  // exists, else the shot layout; a named spec that does not exist is fatal
  // before the data file is touched.
  void open(StoreDescription const& description);
  // Opens the file (closing one held before) and reads its headers; fatal
  // for a file that cannot be opened, is shorter than its headers, is a
  // variable-length-record file or has a sample format other than 1, 5, 6.
  // A size that leaves a partial trace is reported (not fatal) and the
  // whole traces are kept.
  void open(hFilename const& file) override;
  using DiskStore::open;

  // The number of traces (0 before open).
  unsigned int getNInstances() const override;
  // Samples per trace (0 before open).
  int getLength() const;
  // The layout's store class and subclass when it names them, else
  // "seismic" and "segydisk".
  hLCString getClass() const override;
  hLCString getSubClass() const override;
  int getVersion() const override;
  // Closes the file and drops the header and layout; attributes, keys and
  // the record window stay.
  void close() override;

  // The key attributes: the layout's key names, else "CMP".
  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;

  // Fills values (whose name selects the attribute) with instances first to
  // last; fatal for a range outside 1 .. getNInstances().
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  // Fills values with the listed instances, in list order; every element
  // must lie in 1 .. getNInstances(). A gapless ascending run reads as a range.
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  using DiskStore::read;

  // The trace-header layout (null before open).
  virtual SegyFormatBase const* getFormatFile() const;
  // The 3200 characters of the textual header in ASCII, no terminator
  // (null before open).
  virtual char const* getEBCDICHeaderInASCII() const;

 private:
  void myOpen(hFilename const& file);
  // Reads the 400 bytes at byte offset into the binary header (made on first use).
  void myCreateBinaryHeader(long long offset);
  void myGetNInstances();
  void myInitializeRecordBuffer();
  void myBuildKeyList();
  // Puts the records of first..last (or of the list) into the record window.
  void myAllocateRecordBuffer(unsigned int first, unsigned int last) const;
  // Reads the samples of instances first to last straight into the values
  // (sized already), a piece of the file at a time, in the conversion the
  // record buffer and SegyValueConversion would give; false when the layout
  // or the file's coding asks for the record buffer's path.
  bool myReadTraces(Attribute& values, DataType fileType, unsigned int first, unsigned int last) const;
  void myAllocateRecordBuffer(std::vector<unsigned int> const& instances) const;
  // The file type of the attribute values names, refusing before any byte
  // moves a pair the value conversion would refuse.
  DataType myCheckedFileType(Attribute const& values) const;

  unsigned int myNInstances;
  int mySamplesPerTrace;
  int myTraceSize;
  hHandle<SegyBinaryHeader> myBinaryHeader;
  hHandle<RecordBuffer> myRecordBuffer;
  KeyList myKeyList;
  std::unique_ptr<SegyFormatBase> myLayout;
  hString myLayoutSpecName;
  std::vector<char> myAsciiHeader;
  std::unique_ptr<SegyTressalInstanceMapper> myMapper;
  // The bytes of the file read for myReadTraces, kept from call to call.
  mutable std::vector<unsigned char> myStaging;
};

#endif
