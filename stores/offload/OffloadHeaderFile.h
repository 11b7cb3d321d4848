#ifndef STORES_OFFLOAD_OFFLOADHEADERFILE_H
#define STORES_OFFLOAD_OFFLOADHEADERFILE_H

#include <memory>
#include <vector>

#include "stores/offload/OffloadVersionBits.h"
#include "utility/hDate.h"
#include "utility/hFilename.h"
#include "utility/hString.h"

// The header file of an offload data set: a text file of 80-byte records
// (a disk file of the base library's file system without volume header,
// read and written without byte swapping) that names one data file per
// offset, in offset order, and holds the offsets of the set:
//
//   record 1   creation line "%a %b %e %T %Y" (local time) and the job number
//   record 2   the job name (up to its first blank)
//   record 3   first offset, increment and number of offsets: "%d %d %d"
//              (version 1) or "%.2f %.2f %d" (version 2, told by a point)
//   record 4.. one data-file name a record; numbers among them are offset limits
//
// Each record is up to 79 characters padded with blanks and a line feed in
// its 80th byte. A copy whose bytes were reversed in groups of four (its
// creation line starting " nuS" rather than "Sun ") reads the same.
//
//   OffloadHeaderFile header(hFilename("/data/set.offload"), 100.0, 50.0, 3);
//   header.create();                          // names /data/set00100.offload ...
//   std::vector<hFilename> names;
//   header.getDataFilenames(names);
//
// The header file's name is completed by both constructors: extension
// "offload", the current directory when it has none, and this host's name
// when it has no host and the whole name stays below 72 characters. Fatal
// errors go through the message facility (origin the member); errors of the
// file layer through its terminate.
class OffloadHeaderFile {
 public:
  // An existing set, read by open: offsets 0, no names, no version yet,
  // subclass "offloadheader", created date the time of construction.
  explicit OffloadHeaderFile(hFilename const& name);
  // A new set of n offsets (n < 0 is fatal), written by create: the data-file
  // names are made at once (the header's root followed by each offset,
  // "%.15G" right-justified in 5 characters with '0's), job name "hesk_job".
  OffloadHeaderFile(hFilename const& name, double firstOffset, double offsetIncrement, int nOffsets);
  ~OffloadHeaderFile();
  OffloadHeaderFile(OffloadHeaderFile const&) = delete;
  OffloadHeaderFile& operator=(OffloadHeaderFile const&) = delete;

  // Writes the whole file from the object (version 1 unless open found
  // another); record 1 as read by open is kept. A text longer than 79
  // characters is refused before the file is touched.
  void create();
  // The same as create.
  void save();
  // Reads the whole file into the object; names listed without host,
  // directory or extension get this host, the current directory and
  // "offload". A file that starts with a file-system header word raises
  // UtlExcept directly (nothing printed).
  void open();

  // Replaces the names by copies of the list's, not completed; a list of
  // another length than the number of offsets is fatal.
  void setDataFilenames(std::vector<hFilename>& names);
  // Clears the list and appends copies of the names in order.
  void getDataFilenames(std::vector<hFilename>& names) const;

  hFilename getHeaderFilename() const;
  double getFirstOffset() const;
  double getOffsetIncrement() const;
  int getNOffsets() const;
  hString const& getJobName() const;
  hString const& getOwner() const;
  // "offloadheader", or "moffldheader" for a file read by open whose text holds "moffld".
  hString const& getSubClass() const;
  hDate getCreatedDate() const;
  // The offset limits read by open (one more than the offsets); empty otherwise.
  std::vector<double> const& getOffsetLimits() const;
  // 1 or 2; fatal before create or open decided it.
  int getVersion() const;

 private:
  // The record texts that create writes, checked against the record length.
  std::vector<hString> myRecords() const;

  hFilename myHeaderFilename;
  double myFirstOffset;
  double myOffsetIncrement;
  int myNOffsets;
  std::vector<hFilename> myDataFilenames;
  hString myJobName;
  hString myFirstRecord;
  std::unique_ptr<OffloadVersionBits> myVersionBits;
  hString myOwner;
  hDate myCreatedDate;
  hString mySubClass;
  std::vector<double> myOffsetLimits;
};

#endif
